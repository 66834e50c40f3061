#!/usr/bin/env python3
"""Half-open connections: many connections opened and abandoned half-way, in
turn of each kind:
  slow-headers     part of a request's headers, then nothing;
  partial-upgrade  part of a live feed upgrade request, then nothing;
  unread-upgrade   the whole upgrade request, then the connection is never read.
While they are open /healthz is probed again and again (its latency is
reported, not judged); then the server's open descriptors must return to their
baseline once the connections time out.

Two runs: with the connection and viewer caps raised above the count, every
connection must be held (none refused) and every probe answered 200; with the
default caps, all come from one address, so those over the per-address cap
must be refused with 503 "too many connections" while a probe from another
address is still answered 200 (probes from the crowded address are counted).
Exits 1 when a promise is broken.

    bench/faults/halfopen.py [--build build/release] [--connections 2000] [--kinds slow-headers,partial-upgrade,unread-upgrade]
"""
import argparse
import os
import socket
import sys
import tempfile
import threading
import time

from harness import HANDSHAKE, Server, open_descriptors

STARTS = {
    "slow-headers": b"GET /api/v1/bootstrap HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: applic",
    "partial-upgrade": HANDSHAKE[:len(HANDSHAKE) // 2],
    "unread-upgrade": HANDSHAKE,
}
REFUSED = b"too many connections"
# The feed's read deadline (70 s without a pong) is the longest wait, plus room.
SETTLE_SECONDS = 100
DEFAULT_PER_ADDRESS = 256
CROWDED, OTHER = "127.0.0.1", "127.0.0.2"


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class Probes:
    """/healthz on a fresh connection from `source`, again and again, each
    timed from connect to the last byte of the answer."""

    def __init__(self, address, source):
        host, port = address.split(":")
        self.target, self.source = (host, int(port)), source
        self.latencies, self.statuses = [], {}
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def once(self):
        started = time.monotonic()
        try:
            with socket.create_connection(self.target, timeout=10, source_address=(self.source, 0)) as probe:
                probe.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                answer = b""
                while chunk := probe.recv(65536):
                    answer += chunk
            status = answer.split(b" ", 2)[1].decode() if answer.startswith(b"HTTP/1.1 ") else "no answer"
        except OSError as error:
            status = type(error).__name__
        self.latencies.append(1000 * (time.monotonic() - started))
        self.statuses[status] = self.statuses.get(status, 0) + 1

    def run(self):
        while not self.stopped.is_set():
            self.once()
            self.stopped.wait(0.01)

    def stop(self):
        self.stopped.set()
        self.thread.join()

    def summary(self):
        if not self.latencies:
            return "no probes"
        return "%d probes %s, p50 %.1f ms, p99 %.1f ms, max %.1f ms" % (
            len(self.latencies), self.statuses, percentile(self.latencies, 0.5), percentile(self.latencies, 0.99),
            max(self.latencies))


def abandon(address, count, kinds):
    """`count` connections, the kinds in turn, each left after its first bytes.
    The connects are all started before any is waited for, so that the last
    is open before the first times out."""
    host, port = address.split(":")
    pending = []
    for index in range(count):
        connection = socket.socket()
        connection.setblocking(False)
        connection.connect_ex((host, int(port)))
        pending.append((kinds[index % len(kinds)], connection))
    for kind, connection in pending:
        connection.settimeout(10)
        connection.sendall(STARTS[kind])
    return pending


def answers(connections):
    """What the server has answered so far, counted per kind and status line
    (and "too many connections" when it says so), looked at without reading."""
    counted = {}
    for kind, connection in connections:
        try:
            waiting = connection.recv(4096, socket.MSG_PEEK | socket.MSG_DONTWAIT)
        except BlockingIOError:
            waiting = b""
        except OSError as error:
            waiting = type(error).__name__.encode()
        answer = waiting.split(b"\r\n", 1)[0].decode(errors="replace") or "nothing"
        if REFUSED in waiting:
            answer += " " + REFUSED.decode()
        counted[(kind, answer)] = counted.get((kind, answer), 0) + 1
    return counted


class Descriptors:
    """The server's open descriptors, counted every tenth of a second."""

    def __init__(self, pid):
        self.pid, self.counts = pid, []
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.stopped.is_set():
            self.counts.append((time.monotonic(), open_descriptors(self.pid)))
            self.stopped.wait(0.1)

    def settle(self, baseline, seconds):
        """The moment the count is back to `baseline`; None when it is not
        within `seconds`."""
        started = time.monotonic()
        while time.monotonic() - started < seconds:
            if self.counts and self.counts[-1][0] > started and self.counts[-1][1] <= baseline:
                return self.counts[-1][0]
            time.sleep(0.1)
        return None

    def stop(self):
        self.stopped.set()
        self.thread.join()
        return max(count for _, count in self.counts)


def run(build, folder, count, kinds, raised):
    """The problems of one run, with raised caps or the defaults."""
    name = "raised caps" if raised else "default caps"
    config = os.path.join(folder, "config-%s.yaml" % ("raised" if raised else "default"))
    with open(config, "w") as file:
        if raised:
            room = count + 100
            file.write("limits:\n  connections: %d\n  connections_per_address: %d\n  viewers: %d\n"
                       "  viewers_per_address: %d\n" % (room, room, room, room))
    server = Server(build, folder, config=config)
    problem = server.start()
    if problem:
        return ["%s: %s" % (name, problem)]
    problems = []
    connections = []
    try:
        time.sleep(1)
        baseline = open_descriptors(server.process.pid)
        probes = [Probes(server.http, CROWDED), Probes(server.http, OTHER)]
        watch = Descriptors(server.process.pid)
        started = time.monotonic()
        connections = abandon(server.http, count, kinds)
        opened = time.monotonic()
        time.sleep(0.5)
        answered = answers(connections)
        back = watch.settle(baseline, SETTLE_SECONDS)
        peak = watch.stop()
        for probe in probes:
            probe.stop()
        print("%s: %d connections opened in %.1f s; server descriptors %d at rest, %d at the peak (+%d), back to "
              "%d %s" % (name, count, opened - started, baseline, peak, peak - baseline, baseline,
                         "%.1f s after the last was opened" % (back - opened) if back is not None
                         else "NOT within %d s" % SETTLE_SECONDS))
        for (kind, answer), number in sorted(answered.items()):
            print("%s:   %-15s %5d  %s" % (name, kind, number, answer))
        # A 503 from the viewer cap also ends the connection, which frees its place.
        total_refused = sum(number for (_, answer), number in answered.items()
                            if answer.endswith(REFUSED.decode()) or " 503 " in answer)
        for probe in probes:
            print("%s: /healthz from %s: %s" % (name, probe.source, probe.summary()))
        if back is None:
            problems.append("%s: descriptors did not return to their baseline" % name)
        if server.process.poll() is not None:
            problems.append("%s: the server died" % name)
        other = probes[1]
        if set(other.statuses) != {"200"}:
            problems.append("%s: /healthz from another address was answered %s" % (name, other.statuses))
        if raised:
            if total_refused:
                problems.append("%s: %d connections refused under raised caps" % (name, total_refused))
            if set(probes[0].statuses) != {"200"}:
                problems.append("%s: /healthz was answered %s" % (name, probes[0].statuses))
        elif count - total_refused > DEFAULT_PER_ADDRESS:
            problems.append("%s: %d connections held from one address, over the cap of %d" % (
                name, count - total_refused, DEFAULT_PER_ADDRESS))
        elif count > DEFAULT_PER_ADDRESS and not total_refused:
            problems.append("%s: nothing refused over the per-address cap" % name)
    finally:
        for _, connection in connections:
            connection.close()
        server.stop()
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
    parser.add_argument("--connections", type=int, default=2000)
    parser.add_argument("--kinds", default=",".join(STARTS))
    options = parser.parse_args()
    kinds = options.kinds.split(",")
    if not set(kinds) <= set(STARTS):
        parser.error("kinds are among " + ", ".join(STARTS))
    build = os.path.abspath(options.build)
    problems = []
    with tempfile.TemporaryDirectory(prefix="wardmere-halfopen-") as folder:
        for raised in (True, False):
            problems += run(build, folder, options.connections, kinds, raised)
    for problem in problems:
        print("FAULT: " + problem)
    print("half-open: " + ("clean" if not problems else "%d problems" % len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
