#!/usr/bin/env python3
"""A full disk under load: the database sits on a small tmpfs that a filler
file fills while simulate posts 1000 players. Ingest must answer 500 with the
fixed text; the API must keep showing the last snapshot that was stored (the
last one answered 200), never a later one; once the filler is removed the next
snapshots are stored without a restart, and the database passes
integrity_check. Exits 1 when any promise is broken, 77 (skipped) when not
root, since it mounts a tmpfs.

    bench/faults/disk_full.py [--build build/release] [--size-mb 4]
"""
import argparse
import json
import os
import sqlite3
from contextlib import closing
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from harness import KEY, Server, finish, read_json, simulate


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
    parser.add_argument("--size-mb", type=int, default=4)
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    problems = []
    if os.geteuid() != 0:
        print("disk full: skipped, mounting a tmpfs needs root")
        return 77

    with tempfile.TemporaryDirectory(prefix="wardmere-disk-full-") as folder:
        disk = os.path.join(folder, "disk")
        os.mkdir(disk)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm" % options.size_mb, "tmpfs", disk], check=True)
        server = None
        try:
            config = os.path.join(folder, "config.yaml")
            with open(config, "w") as file:
                file.write("privacy:\n  public_players: exact\ndatabase:\n  sample_seconds: 1\n")
            server = Server(build, folder, database=os.path.join(disk, "wardmere.db"), config=config)
            problem = server.start()
            if problem:
                print(problem)
                return 1
            last = os.path.join(folder, "last.json")

            # 1. Load, then the disk fills up under it.
            load = simulate(build, server, 60, 1, last, 1000, 10)
            time.sleep(2)
            fill(disk)
            if not wait_for(lambda: '"msg":"ingest failed"' in server.log(), 30):
                problems.append("ingest never failed although the disk is full")
            time.sleep(1)
            print("while the disk filled: " + finish(load))
            stored = read_json(last)
            served = json.loads(urllib.request.urlopen("http://%s/api/v1/players" % server.http, timeout=10).read())
            if stored is None or positions(served) != positions(stored["players"]):
                problems.append("the API does not show the last snapshot answered 200")

            # 2. A snapshot of newcomers cannot be stored: 500, and nothing of it shows.
            newcomers = {"players": [{"id": "newcomer-%d" % n, "username": "N%d" % n, "x": 12000 + n, "y": 6800,
                                      "z": 0, "alive": True} for n in range(1000)]}
            status, body = post(server, json.dumps(newcomers))
            if status != 500 or "ingest persistence failed" not in body:
                problems.append("a snapshot on a full disk was answered %d %s" % (status, body.strip()))
            served = json.loads(urllib.request.urlopen("http://%s/api/v1/players" % server.http, timeout=10).read())
            if any(player["id"].startswith("newcomer-") for player in served):
                problems.append("the API shows players that were never stored")

            # 3. Space comes back: stored again, same process.
            os.remove(os.path.join(disk, "filler"))
            pid = server.process.pid
            load = simulate(build, server, 3, 2, last, 1000, 10)
            summary = load.communicate(timeout=30)[0].strip()
            print("after space was freed: " + summary)
            if ", refused 0, failed 0," not in summary or server.process.poll() is not None or server.process.pid != pid:
                problems.append("snapshots were not stored again once space was freed")
            stored = read_json(last)
            served = json.loads(urllib.request.urlopen("http://%s/api/v1/players" % server.http, timeout=10).read())
            if stored is None or positions(served) != positions(stored["players"]):
                problems.append("the API does not show the snapshot stored after the disk was freed")
            server.stop()
            server = None
            with closing(sqlite3.connect("file:%s?mode=ro" % os.path.join(disk, "wardmere.db"), uri=True)) as db:
                integrity = db.execute("PRAGMA integrity_check").fetchall()
            if integrity != [("ok",)]:
                problems.append("integrity_check: %r" % integrity)
        finally:
            if server is not None and server.process is not None and server.process.poll() is None:
                server.kill()
            subprocess.run(["umount", disk], check=False)

    for problem in problems:
        print("LOST: " + problem)
    print("disk full: " + ("clean" if not problems else "%d problems" % len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
