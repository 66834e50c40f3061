#!/usr/bin/env python3
"""A sign-in flood from rotating addresses (every attempt from another address
of 127.0.0.0/8, on a fresh connection), in two phases of `--seconds` each:
  one-account   wrong passwords at the administrator's name: how many get a
                password check (401) in a minute, how many wait (429);
  fresh-names   wrong passwords at a new name each time, so that every
                attempt the server takes costs a full password check.
Meanwhile GET /api/v1/server is probed from 127.0.0.1 again and again (p50,
p99, before and during the flood). After the first phase the administrator
signs in from the address he signed in from before the flood.

With --check (the short form in the test suite) it exits 1 unless: every
probe is answered 200, the administrator gets in from his address, and the
administrator's name got no more password checks than its pace allows (10,
then one per 10 seconds). With --reference a second build (an older server)
runs the same flood first, for figures side by side; nothing of it is checked.

    bench/faults/signin.py [--build build/release] [--reference DIR] [--seconds 60] [--threads 48] [--check]
"""
import argparse
import json
import multiprocessing
import os
import socket
import sys
import tempfile
import threading
import time

from harness import ADMIN, Server

ORIGIN = "http://localhost:3000"
HOME = "127.0.0.2"
PACE_BURST, PACE_SECONDS = 10, 10


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else float("nan")


def exchange(target, source, request):
    """The status of one request on a fresh connection from `source`."""
    try:
        with socket.create_connection(target, timeout=30, source_address=(source, 0)) as connection:
            connection.sendall(request)
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
        return answer.split(b" ", 2)[1].decode() if answer.startswith(b"HTTP/1.1 ") else "no answer"
    except OSError as error:
        return type(error).__name__


def sign_in_request(username, password):
    body = json.dumps({"username": username, "password": password}).encode()
    return (b"POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nOrigin: " +
            ORIGIN.encode() + b"\r\nContent-Type: application/json\r\nContent-Length: " +
            str(len(body)).encode() + b"\r\n\r\n" + body)


def rotating(index):
    """The index-th address of 127.1.0.1 onwards, never .0 or .255 in an octet."""
    index, low = divmod(index, 254)
    index, middle = divmod(index, 254)
    return "127.%d.%d.%d" % (1 + index % 200, 1 + middle, 1 + low)


class Flood:
    """`threads` threads sending wrong passwords until stopped, each from a new
    address; `name(i)` is the account name of the i-th attempt."""

    def __init__(self, target, threads, name, first_address):
        self.target, self.name = target, name
        self.statuses, self.lock = {}, threading.Lock()
        self.next, self.stopped = first_address, threading.Event()
        self.threads = [threading.Thread(target=self.run) for _ in range(threads)]
        for thread in self.threads:
            thread.start()

    def run(self):
        while not self.stopped.is_set():
            with self.lock:
                index, self.next = self.next, self.next + 1
            status = exchange(self.target, rotating(index), sign_in_request(self.name(index), "wrong %d" % index))
            with self.lock:
                self.statuses[status] = self.statuses.get(status, 0) + 1

    def stop(self):
        self.stopped.set()
        for thread in self.threads:
            thread.join()
        return self.next


def probe(target, stopped, results):
    """GET /api/v1/server from 127.0.0.1 every 20 ms until `stopped`, each timed
    from connect to the last byte; sent back as (start, milliseconds, status)."""
    request = b"GET /api/v1/server HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
    samples = []
    while not stopped.is_set():
        started = time.monotonic()
        status = exchange(target, "127.0.0.1", request)
        samples.append((started, 1000 * (time.monotonic() - started), status))
        stopped.wait(0.02)
    results.send(samples)


class Probes:
    """The probes in a process of their own, so that the flood's threads do not
    hold them up; `mark()` ends one series and begins the next."""

    def __init__(self, target):
        self.stopped = multiprocessing.Event()
        self.results, sending = multiprocessing.Pipe(duplex=False)
        self.process = multiprocessing.Process(target=probe, args=(target, self.stopped, sending))
        self.process.start()
        self.marks = [time.monotonic()]

    def mark(self):
        self.marks.append(time.monotonic())

    def stop(self):
        """Each series as latencies, and the statuses of all."""
        self.stopped.set()
        samples = self.results.recv()
        self.process.join()
        bounds = self.marks + [float("inf")]
        series = [[ms for started, ms, _ in samples if low <= started < high] for low, high in zip(bounds, bounds[1:])]
        statuses = {}
        for _, _, status in samples:
            statuses[status] = statuses.get(status, 0) + 1
        return series, statuses


def describe(latencies):
    return "p50 %.1f ms, p99 %.1f ms (%d probes)" % (percentile(latencies, 0.5), percentile(latencies, 0.99),
                                                     len(latencies))


def flood_one(build, seconds, threads):
    """Runs both phases against the server of `build`; the figures and whether the promises held."""
    with tempfile.TemporaryDirectory() as folder:
        server = Server(build, folder)
        problem = server.start()
        if problem:
            return None, [problem]
        host, port = server.http.split(":")
        target = (host, int(port))
        try:
            home = exchange(target, HOME, sign_in_request(*ADMIN))
            probes = Probes(target)
            time.sleep(min(5, seconds / 3))
            probes.mark()

            started = time.monotonic()
            flood = Flood(target, threads, lambda index: ADMIN[0], 0)
            time.sleep(seconds)
            next_address = flood.stop()
            one_elapsed = time.monotonic() - started
            probes.mark()
            owner = exchange(target, HOME, sign_in_request(*ADMIN))

            fresh = Flood(target, threads, lambda index: "nobody-%d" % index, next_address)
            time.sleep(seconds)
            fresh.stop()
            (quiet, one_probes, fresh_probes), statuses = probes.stop()
        finally:
            server.stop()
        figures = {
            "one-account": flood.statuses, "one-account seconds": one_elapsed, "fresh-names": fresh.statuses,
            "quiet": quiet, "during one-account": one_probes, "during fresh-names": fresh_probes,
            "home before": home, "home during": owner,
        }
        broken = []
        if set(statuses) != {"200"}:
            broken.append("/api/v1/server answered %s" % statuses)
        if home != "200" or owner != "200":
            broken.append("the administrator from his address: %s before, %s after the flood" % (home, owner))
        # The burst, one per spacing after it (the sign-in from home before the
        # flood took one of the burst, the last spacing may have just begun).
        allowed = PACE_BURST + int(one_elapsed // PACE_SECONDS)
        if flood.statuses.get("401", 0) > allowed:
            broken.append("%d password checks at one name in %.0f s, more than its pace of %d" % (
                flood.statuses.get("401", 0), one_elapsed, allowed))
        return figures, broken


def report(label, figures):
    one, fresh = figures["one-account"], figures["fresh-names"]
    per_minute = 60 * one.get("401", 0) / figures["one-account seconds"]
    print("%s: one account: %s, %.0f checked guesses a minute; fresh names: %s" % (label, one, per_minute, fresh))
    print("%s: /api/v1/server quiet %s; during the one-account flood %s; during the fresh-names flood %s" % (
        label, describe(figures["quiet"]), describe(figures["during one-account"]),
        describe(figures["during fresh-names"])))
    print("%s: administrator from his address: %s before, %s after the flood" % (
        label, figures["home before"], figures["home during"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
    parser.add_argument("--reference")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--threads", type=int, default=48)
    parser.add_argument("--check", action="store_true")
    options = parser.parse_args()
    if options.reference:
        figures, broken = flood_one(options.reference, options.seconds, options.threads)
        if figures:
            report("reference", figures)
        else:
            print("reference: %s" % broken)
    figures, broken = flood_one(options.build, options.seconds, options.threads)
    if figures:
        report("build", figures)
    for line in broken:
        print("BROKEN: " + line)
    return 1 if options.check and broken else 0


if __name__ == "__main__":
    sys.exit(main())
