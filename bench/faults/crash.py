#!/usr/bin/env python3
"""Power cuts under load: simulate posts snapshots to the real server, which is
killed with SIGKILL at a random moment and restarted on the same database, again
and again. After every restart the database must pass PRAGMA integrity_check and
hold what was acknowledged: the safehouses and factions of the last snapshot
answered 200 (or of the one in flight, which may have been stored before its
answer was lost), every death and every player of that snapshot, each player
with a session, none left open. Exits 1 when anything is lost.

    bench/faults/crash.py [--build build/release] [--rounds 10] [--players 500] [--rate 20]
"""
import argparse
import os
import random
import sqlite3
from contextlib import closing
import sys
import tempfile
import time

from harness import Server, finish, read_json, simulate

def check(server, database, acknowledged, candidates):
    """The problems found after a restart; empty when nothing was lost."""
    problems = []
    with closing(sqlite3.connect("file:%s?mode=ro" % database, uri=True)) as db:
        integrity = db.execute("PRAGMA integrity_check").fetchall()
        if integrity != [("ok",)]:
            problems.append("integrity_check: %r" % integrity)
        players = {row[0] for row in db.execute("SELECT id FROM players")}
        with_session = {row[0] for row in db.execute("SELECT DISTINCT player_id FROM player_sessions")}
        open_sessions = db.execute("SELECT count(*) FROM player_sessions WHERE ended_at IS NULL").fetchone()[0]
        stored_deaths = {row[0] for row in db.execute("SELECT id FROM player_deaths")}
    if acknowledged is None:
        return problems
    cookie = server.sign_in()
    held = {kind: server.get("/api/v1/" + kind, cookie) for kind in ("safehouses", "factions", "deaths")}
    if not any(held["safehouses"] == c["safehouses"] and held["factions"] == c["factions"] for c in candidates):
        problems.append("safehouses or factions differ from the last snapshot acknowledged and the one in flight")
    served_deaths = {death["id"] for death in held["deaths"]}
    for death in acknowledged["deaths"]:
        if death["id"] not in stored_deaths or death["id"] not in served_deaths:
            problems.append("acknowledged death %s is missing" % death["id"])
    for player in acknowledged["players"]:
        if player["id"] not in players:
            problems.append("acknowledged player %s has no row" % player["id"])
        if player["id"] not in with_session:
            problems.append("acknowledged player %s has no session" % player["id"])
    if open_sessions:
        problems.append("%d sessions left open after the restart" % open_sessions)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--players", type=int, default=500)
    parser.add_argument("--rate", type=int, default=20)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    chance = random.Random(options.seed)
    print("crash run: %d rounds, %d players, %d snapshots/s, seed %d" % (options.rounds, options.players,
                                                                       options.rate, options.seed))

    with tempfile.TemporaryDirectory(prefix="wardmere-crash-") as folder:
        database = os.path.join(folder, "wardmere.db")
        last = os.path.join(folder, "last.json")
        server = Server(build, folder)
        acknowledged, clean = None, 0
        problem = server.start()
        if problem:
            print(problem)
            return 1
        for round_number in range(1, options.rounds + 1):
            for path in (last, last + ".pending"):
                if os.path.exists(path):
                    os.remove(path)
            load = simulate(build, server, 120, round_number, last, options.players, options.rate)
            alive_for = chance.uniform(1.5, 6)
            time.sleep(alive_for)
            server.kill()
            summary = finish(load)
            acknowledged = read_json(last) or acknowledged
            candidates = [c for c in (acknowledged, read_json(last + ".pending")) if c is not None]

            # Restarted on the same database; the next round loads this one.
            problem = server.start()
            problems = [problem] if problem else check(server, database, acknowledged, candidates)
            verdict = "clean" if not problems else "LOST: " + "; ".join(problems[:5])
            print("round %d: killed after %.1f s (%s): %s" % (round_number, alive_for, summary, verdict))
            clean += 0 if problems else 1
            if problem:
                break
        server.stop()
        print("%d of %d clean" % (clean, options.rounds))
        if clean != options.rounds:
            print("server log: last lines\n" + server.log()[-2000:])
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
