#!/usr/bin/env python3
"""Soak: simulate posts 1000 players at 10 snapshots/s while live feed viewers
stay connected and a trickle of REST requests goes on. The server's resident
memory, open descriptors and threads are sampled; after the warm-up, memory
may not grow by more than 10 % and descriptors and threads not at all (their
floor over a few samples, so that a request in flight is not a leak).
Exits 1 otherwise.

    bench/faults/soak.py [--build build/release] [--seconds 600] [--warmup 60] [--sample 10] [--viewers 500]
"""
import argparse
import os
import selectors
import socket
import sys
import tempfile
import threading
import time
import urllib.request

from harness import HANDSHAKE, Server, finish, open_descriptors, simulate


# Descriptors and threads are compared by their floor over this many samples:
# a request in flight holds a descriptor and a busy moment adds a handler
# thread for a second, while a leak raises the floor.
FLOOR = 3


def floor(samples, name):
    return min(values[name] for values in samples)


def sample(pid):
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, rest = line.partition(":")
            if name in ("VmRSS", "Threads"):
                values[name] = int(rest.split()[0])
    values["fds"] = open_descriptors(pid)
    return values


# The server counts a viewer as gone when no pong came for a while; these
# viewers send an unsolicited pong (masked, empty) now and then instead of
# parsing the stream for pings.
PONG = b"\x8a\x80\x00\x00\x00\x00"
HEARTBEAT_SECONDS = 20


class Viewers:
    """Feed connections that read and drop every frame until stopped; each
    one's bytes, and when and after how much the server closed it."""

    def __init__(self, address, count):
        host, port = address.split(":")
        self.selector = selectors.DefaultSelector()
        self.started = time.monotonic()
        self.bytes = {}
        self.upgraded = 0
        self.closes = []  # (seconds in, bytes received) of each viewer the server closed
        for _ in range(count):
            viewer = socket.create_connection((host, int(port)))
            viewer.sendall(HANDSHAKE)
            viewer.setblocking(False)
            self.bytes[viewer] = 0
            self.selector.register(viewer, selectors.EVENT_READ)
        self.running = True
        self.thread = threading.Thread(target=self.read)
        self.thread.start()

    @property
    def received(self):
        return sum(self.bytes.values())

    def read(self):
        heartbeat = time.monotonic()
        while self.running:
            if time.monotonic() - heartbeat >= HEARTBEAT_SECONDS:
                heartbeat = time.monotonic()
                for key in list(self.selector.get_map().values()):
                    try:
                        key.fileobj.send(PONG)
                    except OSError:
                        pass  # a full send buffer skips one beat; a closed one shows as EOF below
            for key, _ in self.selector.select(timeout=0.5):
                viewer = key.fileobj
                try:
                    data = viewer.recv(262144)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
                if data:
                    if self.bytes[viewer] == 0 and data.startswith(b"HTTP/1.1 101"):
                        self.upgraded += 1
                    self.bytes[viewer] += len(data)
                else:
                    self.closes.append((time.monotonic() - self.started, self.bytes[viewer]))
                    self.selector.unregister(viewer)
                    viewer.close()

    def stop(self):
        self.running = False
        self.thread.join()
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()

    def report(self):
        amounts = sorted(self.bytes.values())
        line = "viewers: %d upgraded of %d; %.1f MB received (per viewer min %.1f, median %.1f, max %.1f MB); " % (
            self.upgraded, len(amounts), sum(amounts) / 1e6, amounts[0] / 1e6, amounts[len(amounts) // 2] / 1e6,
            amounts[-1] / 1e6)
        if not self.closes:
            return line + "none closed by the server"
        times = sorted(at for at, _ in self.closes)
        return line + "%d closed by the server, the first at %.0f s, the last at %.0f s, after %.1f MB median" % (
            len(self.closes), times[0], times[-1], sorted(amount for _, amount in self.closes)[len(self.closes) // 2] / 1e6)


def trickle(server, stop, counts):
    while not stop.is_set():
        for path in ("/api/v1/bootstrap", "/api/v1/players", "/healthz"):
            try:
                urllib.request.urlopen("http://%s%s" % (server.http, path), timeout=10).read()
                counts["ok"] += 1
            except OSError:
                counts["failed"] += 1
        stop.wait(0.2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "release"))
    parser.add_argument("--seconds", type=int, default=600)
    parser.add_argument("--warmup", type=int, default=60)
    parser.add_argument("--sample", type=int, default=10)
    parser.add_argument("--viewers", type=int, default=500)
    parser.add_argument("--players", type=int, default=1000)
    parser.add_argument("--rate", type=int, default=10)
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    with tempfile.TemporaryDirectory(prefix="wardmere-soak-") as folder:
        config = os.path.join(folder, "config.yaml")
        with open(config, "w") as file:
            file.write("privacy:\n  public_players: exact\nlimits:\n  viewers_per_address: %d\n"
                       "  connections_per_address: %d\n" % (options.viewers + 10, options.viewers + 100))
        server = Server(build, folder, config=config)
        problem = server.start()
        if problem:
            print(problem)
            return 1
        load = simulate(build, server, options.seconds + 30, 1, os.path.join(folder, "last.json"),
                        options.players, options.rate)
        viewers = Viewers(server.http, options.viewers)
        stop, counts = threading.Event(), {"ok": 0, "failed": 0}
        rest = threading.Thread(target=trickle, args=(server, stop, counts))
        rest.start()
        samples = []
        started = time.monotonic()
        last_received, last_at = 0, 0.0
        try:
            while time.monotonic() - started < options.seconds:
                time.sleep(options.sample)
                if server.process.poll() is not None:
                    break
                at = time.monotonic() - started
                values = sample(server.process.pid)
                samples.append((at, values))
                received = viewers.received
                print("%5.0f s  rss %6d KiB  fds %4d  threads %3d  viewers open %4d  feed %6.1f MB/s" % (
                    at, values["VmRSS"], values["fds"], values["Threads"], options.viewers - len(viewers.closes),
                    (received - last_received) / 1e6 / (at - last_at)), flush=True)
                last_received, last_at = received, at
        finally:
            stop.set()
            rest.join()
            viewers.stop()
            summary = finish(load)
            alive = server.process.poll() is None
            server.stop()
        print(summary)
        print(viewers.report())
        print("REST: %d answered, %d failed" % (counts["ok"], counts["failed"]))
        problems = [] if alive else ["the server died"]
        settled = [values for at, values in samples if at >= options.warmup]
        if len(settled) < 2 * FLOOR:
            problems.append("too few samples after the warm-up")
        else:
            base, last = settled[0], settled[-1]
            peak = max(values["VmRSS"] for values in settled)
            print("after the warm-up: rss %d -> %d KiB (peak %d), fds %d -> %d, threads %d -> %d" % (
                base["VmRSS"], last["VmRSS"], peak, base["fds"], last["fds"], base["Threads"], last["Threads"]))
            if peak > base["VmRSS"] * 1.10:
                problems.append("memory grew by %.1f %%" % (100.0 * peak / base["VmRSS"] - 100))
            for name in ("fds", "Threads"):
                before, after = floor(settled[:FLOOR], name), floor(settled[-FLOOR:], name)
                if after > before:
                    problems.append("%s grew: the floor of the first %d samples after the warm-up is %d, of the "
                                    "last %d is %d" % (name, FLOOR, before, FLOOR, after))
        if viewers.upgraded < options.viewers:
            problems.append("%d viewers were refused" % (options.viewers - viewers.upgraded))
        if viewers.closes:
            problems.append("%d viewers were closed by the server" % len(viewers.closes))
        for problem in problems:
            print("FAULT: " + problem)
        print("soak: " + ("clean" if not problems else "%d problems" % len(problems)))
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
