#!/usr/bin/env python3
"""Storage that fails under load. The database sits on a disk of its own
while simulate posts 1000 players, and then the fault strikes:
  disk-full   a filler file fills a 4 MiB tmpfs;
  locked      another process holds an exclusive lock on the database;
  read-only   an ext4 image mounted errors=remount-ro gets an error and goes
              read-only under the open database (chmod or a read-only bind
              mount would not: the files the server has open stay writable).
Ingest must answer 500 with the fixed text; the API must keep showing the last
snapshot that was stored (the last one answered 200), never a later one; a
snapshot of newcomers is refused and neither the API nor a live feed viewer
ever hears of them; the bridge, fed a fresh state file it cannot store, warns
once and not on every retry. Once the fault is cleared the next snapshots are
stored without a restart and the feed goes on; a read-only ext4 stays so for
open files until it is unmounted, so that one is repaired with the server
stopped and must be served again after a restart. The database passes
integrity_check. Last, the server must refuse to start, with a clear error, on
a database it cannot write. Exits 1 when any promise is broken, 77 (skipped)
when not root, since it mounts file systems.

    bench/faults/storage.py [--build build/release] [--fault all|disk-full|locked|read-only|start-up]
"""
import argparse
import json
import os
import sqlite3
from contextlib import closing
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

from harness import HANDSHAKE, KEY, Server, finish, read_json, simulate

# Ids of players in snapshots that cannot be stored: no trace of them may
# reach the API or the live feed.
UNSTORED = (b"newcomer-", b"bridge-")
KINDS = ["disk-full", "locked", "read-only"]
BRIDGE_WARNING = '"msg":"game bridge waiting for a valid snapshot; retrying"'
# The bridge polls twice a second and warns at most once in 30 s.
BRIDGE_WAIT_SECONDS = 6


def positions(players):
    return {player["id"]: (player["x"], player["y"], player["z"]) for player in players}


def fill(folder):
    """Writes a filler file until the file system is full."""
    chunk = b"\0" * 65536
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(chunk)
        except OSError:
            pass


class Feed:
    """One live feed viewer that reads everything, counting the bytes that
    arrive after `mark()` and keeping any mention of an unstored player."""

    def __init__(self, address):
        host, port = address.split(":")
        self.connection = socket.create_connection((host, int(port)), timeout=30)
        self.connection.sendall(HANDSHAKE)
        self.total = self.since_mark = 0
        self.mentions = []
        self.closed = False
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        tail = b""
        while True:
            try:
                data = self.connection.recv(262144)
            except OSError:
                data = b""
            if not data:
                self.closed = True
                return
            self.total += len(data)
            self.since_mark += len(data)
            window = tail + data  # a mention may straddle two reads
            for marker in UNSTORED:
                at = window.find(marker)
                if at >= 0:
                    self.mentions.append(window[max(0, at - 40):at + 40])
            tail = data[-32:]

    def mark(self):
        self.since_mark = 0

    def close(self):
        self.connection.close()


def write_state_file(path, generated_ms, players):
    """The bridge's state file, replaced at once."""
    with open(path + ".tmp", "w") as file:
        json.dump({"generatedAtMs": generated_ms, "players": players}, file)
    os.replace(path + ".tmp", path)


def bridge_through_fault(server, state_file, attempt_seconds):
    """Problems of the bridge while the fault lasts: a fresh state file of
    players who cannot be stored, retried on every poll, is warned about once.
    An attempt can take `attempt_seconds`; the file is stale before the last
    one ends."""
    warnings = server.log().count(BRIDGE_WARNING)
    now = int(time.time() * 1000)
    write_state_file(state_file, now, [
        {"id": "bridge-%d" % n, "username": "B%d" % n, "x": 11000 + n, "y": 6000, "z": 0, "alive": True,
         "sessionStartMs": now, "updatedAtMs": now} for n in range(100)])
    time.sleep(BRIDGE_WAIT_SECONDS)
    # Stale again, so it is skipped without a word once the fault is cleared.
    write_state_file(state_file, 1, [])
    time.sleep(attempt_seconds)
    logged = [line for line in server.log().splitlines() if BRIDGE_WARNING in line][warnings:]
    print("bridge, %d s of a fresh state file it cannot store: %d warnings %s" % (
        BRIDGE_WAIT_SECONDS, len(logged), logged[0] if logged else ""))
    if len(logged) != 1:
        return ["the bridge logged %d warnings in %d s, not one" % (len(logged), BRIDGE_WAIT_SECONDS)]
    return []


class Unavailable(Exception):
    """The machine cannot make this kind of fault."""


class Fault:
    """One kind of storage failure on a disk of its own under `folder`: a
    4 MiB tmpfs, or for read-only a small ext4 image that goes read-only on an
    error, as a mount with errors=remount-ro does when the disk fails."""

    def __init__(self, kind, folder):
        self.kind, self.holder, self.device = kind, None, None
        self.disk = os.path.join(folder, kind)
        self.database = os.path.join(self.disk, "wardmere.db")
        os.mkdir(self.disk)
        if kind == "read-only":
            image = os.path.join(folder, "read-only.img")
            with open(image, "wb") as file:
                file.truncate(32 << 20)
            try:
                subprocess.run(["mkfs.ext4", "-q", image], check=True)
                self.device = subprocess.run(["losetup", "-f", "--show", image], check=True, capture_output=True,
                                             text=True).stdout.strip()
            except (OSError, subprocess.CalledProcessError) as error:
                raise Unavailable("no ext4 image on a loop device here: %s" % error) from error
            self.mount_image()
        else:
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", self.disk], check=True)
        # A write under a foreign lock waits out the 5 s busy time-out.
        self.attempt_seconds = 6 if kind == "locked" else 1
        # The kernel keeps a file system that went read-only on an error so
        # for the files already open, remounted or not: that one is repaired
        # with the server stopped, the others are cleared under it.
        self.in_place = kind != "read-only"

    def mount_image(self):
        subprocess.run(["mount", "-o", "errors=remount-ro", self.device, self.disk], check=True)

    def strike(self):
        if self.kind == "disk-full":
            fill(self.disk)
        elif self.kind == "locked":
            self.holder = sqlite3.connect(self.database, timeout=30, isolation_level=None)
            self.holder.execute("BEGIN EXCLUSIVE")
        else:
            with open("/sys/fs/ext4/%s/trigger_fs_error" % os.path.basename(self.device), "w") as trigger:
                trigger.write("storage fault run\n")

    def clear(self):
        if self.kind == "disk-full":
            os.remove(os.path.join(self.disk, "filler"))
        elif self.kind == "locked":
            self.holder.execute("ROLLBACK")
            self.holder.close()
        else:
            subprocess.run(["umount", self.disk], check=True)
            subprocess.run(["e2fsck", "-fy", self.device], capture_output=True, check=False)
            self.mount_image()

    def remove(self):
        subprocess.run(["umount", self.disk], check=False)
        if self.device:
            subprocess.run(["losetup", "-d", self.device], check=False)


def players_shown(server):
    return json.loads(urllib.request.urlopen("http://%s/api/v1/players" % server.http, timeout=10).read())


def post(server, body):
    req = urllib.request.Request("http://%s/internal/pz/state" % server.ingest, data=body.encode(),
                                 headers={"X-PZ-Server-Key": KEY, "Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=10) as reply:
            return reply.status, reply.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode()


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.2)
    return False


def feed_problems(kind, feed, after):
    """What the live feed viewer shows of unstored players, and whether it
    heard anything `after` the fault was cleared."""
    print("%s, live feed: %.1f MB in all, %.1f MB %s, %d mentions of unstored players%s" % (
        kind, feed.total / 1e6, feed.since_mark / 1e6, after, len(feed.mentions),
        ", closed by the server" if feed.closed else ""))
    problems = []
    if feed.mentions:
        problems.append("the live feed announced players that were never stored: %r" % feed.mentions[0])
    if feed.closed:
        problems.append("the live feed viewer was closed")
    elif feed.since_mark == 0:
        problems.append("the live feed sent nothing %s" % after)
    feed.close()
    return problems


def run_fault(build, folder, kind):
    """The problems found while `kind` strikes under load and is cleared."""
    problems = []
    fault = Fault(kind, folder)
    server = None
    try:
        # The bridge reads a state file beside the ingest road; it starts
        # stale, so that it is skipped without a word until the fault.
        state_file = os.path.join(folder, kind + "-state.json")
        write_state_file(state_file, 1, [])
        config = os.path.join(folder, "config.yaml")
        with open(config, "w") as file:
            file.write("privacy:\n  public_players: exact\ndatabase:\n  sample_seconds: 1\npz:\n  state_file: %s\n"
                       % state_file)
        server = Server(build, folder, database=fault.database, config=config)
        problem = server.start()
        if problem:
            return [problem]
        feed = Feed(server.http)
        last = os.path.join(folder, kind + "-last.json")

        # 1. Load, then the fault strikes under it.
        failures = server.log().count('"msg":"ingest failed"')
        load = simulate(build, server, 60, 1, last, 1000, 10)
        time.sleep(2)
        fault.strike()
        if not wait_for(lambda: server.log().count('"msg":"ingest failed"') > failures, 30):
            problems.append("ingest never failed")
        time.sleep(1)
        print("%s, while it lasts: %s" % (kind, finish(load)))
        stored = read_json(last)
        if stored is None or positions(players_shown(server)) != positions(stored["players"]):
            problems.append("the API does not show the last snapshot answered 200")

        # 2. A snapshot of newcomers cannot be stored: 500, and nothing of it shows.
        newcomers = {"players": [{"id": "newcomer-%d" % n, "username": "N%d" % n, "x": 12000 + n, "y": 6800,
                                  "z": 0, "alive": True} for n in range(1000)]}
        status, body = post(server, json.dumps(newcomers))
        if status != 500 or body.strip() != '{"error":"ingest persistence failed"}':
            problems.append("a snapshot that cannot be stored was answered %d %s" % (status, body.strip()))
        problems += bridge_through_fault(server, state_file, fault.attempt_seconds)
        if any(player["id"].encode().startswith(UNSTORED) for player in players_shown(server)):
            problems.append("the API shows players that were never stored")

        # 3. The fault is cleared: stored again and announced again, by the
        # same process unless the fault cannot be undone under it.
        if fault.in_place:
            fault.clear()
            after = "once cleared"
        else:
            problems += feed_problems(kind, feed, "while it lasted")
            if server.process.poll() is not None:
                problems.append("the server died while the disk was read-only")
            server.stop()
            fault.clear()
            problem = server.start()
            if problem:
                return problems + ["restarted on the repaired disk: " + problem]
            feed = Feed(server.http)
            after = "once repaired and restarted"
        feed.mark()
        load = simulate(build, server, 3, 2, last, 1000, 10)
        summary = load.communicate(timeout=30)[0].strip()
        print("%s, %s: %s" % (kind, after, summary))
        if ", refused 0, failed 0," not in summary or server.process.poll() is not None:
            problems.append("snapshots were not stored again %s" % after)
        stored = read_json(last)
        if stored is None or positions(players_shown(server)) != positions(stored["players"]):
            problems.append("the API does not show the snapshot stored %s" % after)
        problems += feed_problems(kind, feed, after)
        server.stop()
        server = None
        with closing(sqlite3.connect("file:%s?mode=ro" % fault.database, uri=True)) as db:
            integrity = db.execute("PRAGMA integrity_check").fetchall()
        if integrity != [("ok",)]:
            problems.append("integrity_check: %r" % integrity)
    finally:
        if server is not None and server.process is not None and server.process.poll() is None:
            server.kill()
        fault.remove()
    return problems


def refused_start(build, folder):
    """The problems found when the server starts on a database it cannot write."""
    disk = os.path.join(folder, "start-up")
    os.mkdir(disk)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", disk], check=True)
    try:
        database = os.path.join(disk, "wardmere.db")
        server = Server(build, folder, database=database)
        if server.start():
            return ["no database was made on a writable disk"]
        server.stop()
        subprocess.run(["mount", "-o", "remount,ro", disk], check=True)
        refused = Server(build, folder, database=database)
        problem = refused.start()
        if problem is None:
            refused.stop()
            return ["the server started on a read-only database"]
        error = [line for line in refused.log().splitlines() if '"level":"ERROR"' in line][-1:]
        print("start-up on a read-only database: %s; %s" % (problem, error[0] if error else "no error logged"))
        if not error or "read-only" not in error[0]:
            return ["no clear error logged when the database cannot be written"]
        return []
    finally:
        subprocess.run(["umount", disk], check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
    parser.add_argument("--fault", default="all", choices=["all"] + KINDS + ["start-up"])
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    if os.geteuid() != 0:
        print("storage faults: skipped, mounting a tmpfs needs root")
        return 77
    kinds = KINDS if options.fault == "all" else [kind for kind in KINDS if kind == options.fault]
    failed = 0
    with tempfile.TemporaryDirectory(prefix="wardmere-storage-") as folder:
        for kind in kinds:
            try:
                problems = run_fault(build, folder, kind)
            except Unavailable as reason:
                print("%s: skipped, %s" % (kind, reason))
                if options.fault == kind:
                    return 77
                continue
            for problem in problems:
                print("LOST (%s): %s" % (kind, problem))
            print("%s: %s" % (kind, "clean" if not problems else "%d problems" % len(problems)))
            failed += len(problems)
        if options.fault in ("all", "start-up"):
            problems = refused_start(build, folder)
            for problem in problems:
                print("FAULT (start-up): " + problem)
            failed += len(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
