#!/usr/bin/env python3
"""Markers at the cap. N accounts fill the map up to the cap on all markers
(public markers written straight into the database as the server writes
them), then the server is started and measured: anonymous bootstraps (time
and size, each after a new publication, and once more while nothing
changed), the time of an ingest snapshot while signed-in accounts keep trying
to place markers, and the time of those refusals. With --reference, an older
server binary is measured first in the same run. Last, under the default
caps, N accounts at their own cap must leave room for another account.
Exits 1 when a promise is broken: a bootstrap that does not list exactly the
stored markers, a refusal that is not 403 with its fixed text, or accounts at
their cap that fill the map under the defaults.

    bench/faults/marker_cap.py [--build build/release] [--reference DIR] [--accounts 40]
        [--per-account 500] [--description 2000] [--rounds 10] [--clients 8]
"""
import argparse
import gzip
import json
import os
import random
import secrets
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request
from contextlib import closing

from harness import ADMIN, KEY, Server, request

PASSWORD = "a long enough password"
ORIGIN = "http://localhost:3000"
# The defaults of the build under test.
DEFAULT_PER_ACCOUNT, DEFAULT_TOTAL = 100, 10000
WORDS = ("north", "road", "gun", "store", "locked", "crate", "zombies", "horde", "car", "keys", "water",
         "tower", "base", "loot", "farm", "seeds", "axe", "upstairs", "window", "broken", "safe")


def create_accounts(build, folder, names):
    """A database with the accounts, all with PASSWORD: the first made by the
    server's own command, the others given its hash (bcrypt costs a quarter
    of a second each)."""
    database = os.path.join(folder, "template.db")
    env = {"PATH": os.environ.get("PATH", ""), "PZ_DATABASE_PATH": database, "PZ_INGEST_KEY": KEY,
           "PZ_USER_PASSWORD": PASSWORD, "PZ_ADMIN_USERNAME": ADMIN[0], "PZ_ADMIN_PASSWORD": ADMIN[1]}
    subprocess.run([os.path.join(build, "bin", "server"), "-create-user", names[0]], env=env, cwd=folder,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with closing(sqlite3.connect(database)) as db:
        (hashed,) = db.execute("SELECT password_hash FROM users WHERE username=?", (names[0],)).fetchone()
        for name in names[1:]:
            db.execute("INSERT INTO users(id,username,password_hash,role) VALUES(?,?,?,'player')",
                       (secrets.token_hex(32), name, hashed))
        db.commit()
        return database, dict(db.execute("SELECT username,id FROM users"))


def fill(database, owners, per_account, description, seed):
    """Public markers, `per_account` for each owner id; their ids."""
    rng = random.Random(seed)
    ids = []
    with closing(sqlite3.connect(database)) as db:
        for owner in owners:
            for _ in range(per_account):
                marker_id = secrets.token_hex(32)
                text = ""
                while len(text) < description:
                    text += rng.choice(WORDS) + " "
                payload = json.dumps({"id": marker_id, "title": "Cache %d" % len(ids), "description": text[:description],
                                      "x": rng.randint(0, 20000), "y": rng.randint(0, 15000), "z": 0, "type": "loot",
                                      "visibility": "public"}, separators=(",", ":"))
                db.execute("INSERT INTO markers(id,owner_id,faction,visibility,payload) VALUES(?,?,'','public',?)",
                           (marker_id, owner, payload))
                ids.append(marker_id)
        db.commit()
    return ids


def sign_in(server, name):
    body = json.dumps({"username": name, "password": PASSWORD}).encode()
    _, headers, _ = request("http://%s/api/v1/auth/login" % server.http, body,
                            {"Origin": ORIGIN, "Content-Type": "application/json"})
    return headers["Set-Cookie"].split(";")[0]


def post(url, body, headers):
    """Status, body and seconds of one request; HTTP errors are answers too."""
    start = time.monotonic()
    try:
        status, _, data = request(url, body, headers)
    except urllib.error.HTTPError as error:
        status, data = error.code, error.read()
    return status, data, time.monotonic() - start


def remove(server, cookie, marker_id):
    start = time.monotonic()
    req = urllib.request.Request("http://%s/api/v1/markers/%s" % (server.http, marker_id), method="DELETE",
                                 headers={"Origin": ORIGIN, "Cookie": cookie})
    try:
        with urllib.request.urlopen(req, timeout=10) as reply:
            status, data = reply.status, reply.read()
    except urllib.error.HTTPError as error:
        status, data = error.code, error.read()
    return status, data, time.monotonic() - start


def new_marker(title):
    return json.dumps({"title": title, "description": "", "x": 1, "y": 2, "z": 0, "type": "pin",
                       "visibility": "public"}).encode()


def place(server, cookie, title):
    return post("http://%s/api/v1/markers" % server.http, new_marker(title),
                {"Origin": ORIGIN, "Content-Type": "application/json", "Cookie": cookie})


def ingest(server, step, players=100):
    """One snapshot; every other one swaps the players, so that each has
    sessions to close and open and so takes the write lock."""
    state = {"players": [{"id": "p%d-%d" % (step % 2, i), "username": "Survivor %d" % i, "x": 10000 + i + step,
                          "y": 8000 + i, "z": 0, "alive": True} for i in range(players)]}
    status, _, seconds = post("http://%s/internal/pz/state" % server.ingest, json.dumps(state).encode(),
                              {"X-PZ-Server-Key": KEY, "Content-Type": "application/json"})
    if status != 200:
        raise RuntimeError("ingest answered %d" % status)
    return seconds


def bootstrap(server, coding):
    start = time.monotonic()
    status, headers, data = request("http://%s/api/v1/bootstrap?compactLoot=1" % server.http,
                                    headers={"Accept-Encoding": coding})
    seconds = time.monotonic() - start
    if status != 200:
        raise RuntimeError("bootstrap answered %d" % status)
    return data, headers.get("Content-Encoding", ""), seconds


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0


def median_ms(values):
    return "%.1f" % (statistics.median(values) * 1000)


def max_ms(values):
    return "%.1f" % (max(values) * 1000)


class Attempts:
    """Accounts placing markers over and over until stopped, each in a thread."""

    def __init__(self, server, cookies):
        self.server, self.cookies = server, cookies
        self.results = []  # (cookie index, status, body, seconds)
        self.stop = threading.Event()
        self.threads = [threading.Thread(target=self.run, args=(i,)) for i in range(len(cookies))]

    def run(self, index):
        n = 0
        while not self.stop.is_set() and n < 2000:
            n += 1
            status, body, seconds = place(self.server, self.cookies[index], "again %d" % n)
            self.results.append((index, status, body, seconds))

    def __enter__(self):
        for thread in self.threads:
            thread.start()
        return self

    def __exit__(self, *_):
        self.stop.set()
        for thread in self.threads:
            thread.join()


def at_the_cap(build, folder, template, users, args):
    """Figures and problems for one binary with the map full."""
    database = os.path.join(folder, "wardmere.db")
    shutil.copy(template, database)
    names = sorted(name for name in users if name.startswith("filler"))
    stored = fill(database, [users[name] for name in names], args.per_account, args.description, args.seed)
    filled = len(stored)
    config = os.path.join(folder, "config.yaml")
    with open(config, "w") as file:
        file.write("limits: {markers_per_account: %d, markers: %d}\n" % (args.per_account, len(stored)))
    server = Server(build, folder, database=database, config=config)
    problem = server.start()
    if problem:
        return {}, [problem]
    problems, figures = [], {}
    try:
        # Accounts at their own cap and one without markers, all refused.
        trying = names[:args.clients - 1] + ["spare"]
        cookies = [sign_in(server, name) for name in trying]
        expected_text = {i: b'{"error":"marker limit reached for this account"}\n' for i in range(len(trying) - 1)}
        expected_text[len(trying) - 1] = b'{"error":"marker limit reached"}\n'
        ingest(server, 0)
        data, coding, _ = bootstrap(server, "gzip")
        listed = json.loads(gzip.decompress(data) if coding == "gzip" else data)["markers"]
        if sorted(m["id"] for m in listed) != sorted(stored):
            problems.append("the bootstrap lists %d markers, not the %d stored" % (len(listed), len(stored)))
        fresh = {"gzip": [], "identity": []}
        kept, sizes = [], {}
        for step in range(1, args.rounds + 1):
            ingest(server, step)  # a new publication: no whole answer is current
            for coding in ("gzip", "identity"):
                data, _, seconds = bootstrap(server, coding)
                fresh[coding].append(seconds)
                sizes[coding] = len(data)
            kept.append(bootstrap(server, "gzip")[2])
        quiet = [ingest(server, 100 + step) for step in range(args.rounds)]
        with Attempts(server, cookies) as attempts:
            time.sleep(0.5)
            busy = []
            for step in range(args.rounds * 2):
                busy.append(ingest(server, 200 + step))
                time.sleep(0.1)
        for index, status, body, _ in attempts.results:
            if status != 403 or body != expected_text[index]:
                problems.append("a marker over the cap was answered %d %r" % (status, body[:80]))
                break
        refusals = [seconds for _, _, _, seconds in attempts.results]
        # Last, a change of markers: the next answers make the markers part again.
        changed = []
        for step in range(min(args.rounds, 5)):
            status, _, _ = remove(server, cookies[0], stored.pop(0))
            if status != 204:
                problems.append("deleting a marker was answered %d" % status)
            changed.append(bootstrap(server, "gzip")[2])
        data, coding, _ = bootstrap(server, "gzip")
        listed = json.loads(gzip.decompress(data) if coding == "gzip" else data)["markers"]
        if sorted(m["id"] for m in listed) != sorted(stored):
            problems.append("after the deletions the bootstrap lists %d markers, not %d" % (len(listed), len(stored)))
        figures = {
            "markers": filled,
            "bootstrap gzip bytes": sizes["gzip"],
            "bootstrap plain bytes": sizes["identity"],
            "bootstrap gzip after a publication, median ms": median_ms(fresh["gzip"]),
            "bootstrap plain after a publication, median ms": median_ms(fresh["identity"]),
            "bootstrap gzip, nothing changed, median ms": median_ms(kept),
            "bootstrap gzip after a marker was deleted, median ms": median_ms(changed),
            "ingest, median / max ms": "%s / %s" % (median_ms(quiet), max_ms(quiet)),
            "ingest while markers are refused, median / max ms": "%s / %s" % (median_ms(busy), max_ms(busy)),
            "refused markers (%d clients)" % len(trying): "%d, median %s ms, max %s ms" % (
                len(refusals), median_ms(refusals), max_ms(refusals)),
            "server RSS MiB": "%.0f" % rss_mib(server.process.pid),
        }
    finally:
        server.stop()
    return figures, problems


def under_the_defaults(build, folder, template, users, args):
    """N accounts at the default per-account cap leave room for another."""
    database = os.path.join(folder, "wardmere.db")
    shutil.copy(template, database)
    names = sorted(name for name in users if name.startswith("filler"))
    fill(database, [users[name] for name in names], DEFAULT_PER_ACCOUNT, 20, args.seed)
    server = Server(build, folder, database=database)
    problem = server.start()
    if problem:
        return [problem]
    problems = []
    try:
        status, body, _ = place(server, sign_in(server, names[0]), "one more")
        if (status, body) != (403, b'{"error":"marker limit reached for this account"}\n'):
            problems.append("an account at the default cap was answered %d %r" % (status, body[:80]))
        status, body, _ = place(server, sign_in(server, "spare"), "room left")
        full = len(names) * DEFAULT_PER_ACCOUNT >= DEFAULT_TOTAL
        if not full and status != 201:
            problems.append("%d accounts at their cap left no room under the defaults: %d %r" %
                            (len(names), status, body[:80]))
    finally:
        server.stop()
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
    parser.add_argument("--reference", help="folder with bin/server of an older build, measured first")
    parser.add_argument("--accounts", type=int, default=40)
    parser.add_argument("--per-account", type=int, default=500)
    parser.add_argument("--description", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--clients", type=int, default=8, help="signed-in clients placing markers at the cap")
    parser.add_argument("--seed", type=int, default=29)
    args = parser.parse_args()

    problems = []
    with tempfile.TemporaryDirectory(prefix="wardmere-markers-") as root:
        names = ["filler%03d" % i for i in range(args.accounts)] + ["spare"]
        template, users = create_accounts(args.build, root, names)
        runs = ([("reference", args.reference)] if args.reference else []) + [("build", args.build)]
        table = {}
        for label, build in runs:
            folder = os.path.join(root, label)
            os.mkdir(folder)
            figures, found = at_the_cap(build, folder, template, users, args)
            table[label] = figures
            problems += ["%s: %s" % (label, problem) for problem in found if label == "build"]
            for problem in found:
                print("%s: %s" % (label, problem))
        folder = os.path.join(root, "defaults")
        os.mkdir(folder)
        problems += under_the_defaults(args.build, folder, template, users, args)

    print("%d accounts x %d public markers of %d-byte descriptions, %d rounds" %
          (args.accounts, args.per_account, args.description, args.rounds))
    print("| figure | " + " | ".join(label for label, _ in runs) + " |")
    print("|---|" + "---|" * len(runs))
    for key in table.get("build", {}):
        print("| %s | %s |" % (key, " | ".join(str(table[label].get(key, "")) for label, _ in runs)))
    for problem in problems:
        print("PROBLEM: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
