#!/usr/bin/env python3
"""Hostile catalogs under a running server: the catalog file is replaced by a
truncated one, then by a valid one far beyond memory sense (about 300 MB of
POIs). Each time the server must keep the catalog in force, keep answering,
and, for the enormous one, log a clear error instead of growing until it is
killed. Exits 1 when a promise is broken.

    bench/faults/catalog.py [--build build/release] [--megabytes 300]
"""
import argparse
import json
import os
import sys
import tempfile
import time
import urllib.request

from harness import Server

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def replace(path, write):
    """Writes the new file beside the old one, then renames it over it."""
    with open(path + ".new", "w") as file:
        write(file)
    os.replace(path + ".new", path)


def enormous(megabytes):
    poi = ('{"id":"huge:%d","name":"Warehouse","category":"Storage","subtype":"Warehouse","x":12000,'
           '"y":6800,"z":0,"source":"huge","rooms":["storage","office","hall"]}')

    def write(file):
        file.write('{"pois":[')
        written, index, batch = 0, 0, 10000
        while written < megabytes << 20:
            text = ",".join(poi % n for n in range(index, index + batch))
            file.write(("," if index else "") + text)
            written += len(text)
            index += batch
        file.write("]}")
    return write


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--megabytes", type=int, default=300)
    options = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix="wardmere-catalog-") as folder:
        catalog = os.path.join(folder, "catalog.json")
        with open(os.path.join(ROOT, "data", "demo-catalog.json")) as demo:
            good = demo.read()
        replace(catalog, lambda file: file.write(good))
        server = Server(os.path.abspath(options.build), folder, environment={"PZ_CATALOG": catalog})
        problem = server.start()
        if problem:
            print(problem)
            return 1
        try:
            def pois():
                url = "http://%s/api/v1/pois" % server.http
                return len(json.loads(urllib.request.urlopen(url, timeout=10).read()))
            expected = pois()
            print("catalog in force: %d POIs" % expected)
            for name, write in (("truncated", lambda file: file.write(good[:len(good) // 2])),
                                ("enormous", enormous(options.megabytes))):
                before = server.log().count("\n")
                replace(catalog, write)
                # The catalog is checked every 10 seconds.
                time.sleep(14)
                lines = server.log().splitlines()[before:]
                errors = [line for line in lines if '"level":"ERROR"' in line]
                alive = server.process.poll() is None
                shown = pois() if alive else -1
                peak = peak_memory_kib(server.process.pid) if alive else 0
                print("%s catalog (%d bytes): server %s, %d POIs served, peak RSS %d MiB, %s" % (
                    name, os.path.getsize(catalog), "alive" if alive else "DEAD", shown, peak >> 10,
                    errors[0] if errors else "no error logged"))
                if not alive or shown != expected:
                    problems.append("the %s catalog replaced the one in force or stopped the server" % name)
                if name == "enormous" and not any("catalog file too large" in line for line in errors):
                    problems.append("no clear error for the enormous catalog")
                # The demo catalog's server peaks at about 15 MiB; reading the file would cost hundreds.
                if peak > 128 << 10:
                    problems.append("the %s catalog took the server to %d MiB" % (name, peak >> 10))
        finally:
            server.stop()
    for problem in problems:
        print("FAULT: " + problem)
    print("catalog: " + ("clean" if not problems else "%d problems" % len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
