#!/usr/bin/env python3
"""Soak: simulate posts 1000 players at 10 snapshots/s while live feed viewers
stay connected and a trickle of REST requests goes on. The server's resident
memory, open descriptors and threads are sampled; after the warm-up, memory
may not grow by more than 10 % and descriptors and threads not at all.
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

from harness import Server, finish, simulate

HANDSHAKE = (b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
             b"Origin: http://localhost:3000\r\n\r\n")


def sample(pid):
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, rest = line.partition(":")
            if name in ("VmRSS", "Threads"):
                values[name] = int(rest.split()[0])
    values["fds"] = len(os.listdir("/proc/%d/fd" % pid))
    return values


class Viewers:
    """Feed connections that read and drop every frame until stopped."""

    def __init__(self, address, count):
        host, port = address.split(":")
        self.selector = selectors.DefaultSelector()
        self.received = self.closed = 0
        for _ in range(count):
            viewer = socket.create_connection((host, int(port)))
            viewer.sendall(HANDSHAKE)
            viewer.setblocking(False)
            self.selector.register(viewer, selectors.EVENT_READ)
        self.running = True
        self.thread = threading.Thread(target=self.read)
        self.thread.start()

    def read(self):
        while self.running:
            for key, _ in self.selector.select(timeout=0.5):
                try:
                    data = key.fileobj.recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
                if data:
                    self.received += len(data)
                else:
                    self.closed += 1
                    self.selector.unregister(key.fileobj)
                    key.fileobj.close()

    def stop(self):
        self.running = False
        self.thread.join()
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()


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
        try:
            while time.monotonic() - started < options.seconds:
                time.sleep(options.sample)
                if server.process.poll() is not None:
                    break
                at = time.monotonic() - started
                values = sample(server.process.pid)
                samples.append((at, values))
                print("%5.0f s  rss %6d KiB  fds %4d  threads %3d" % (at, values["VmRSS"], values["fds"],
                                                                   values["Threads"]), flush=True)
        finally:
            stop.set()
            rest.join()
            viewers.stop()
            summary = finish(load)
            alive = server.process.poll() is None
            server.stop()
        print(summary)
        print("viewers: %d bytes received, %d closed by the server; REST: %d answered, %d failed" % (
            viewers.received, viewers.closed, counts["ok"], counts["failed"]))
        problems = [] if alive else ["the server died"]
        settled = [values for at, values in samples if at >= options.warmup]
        if len(settled) < 2:
            problems.append("too few samples after the warm-up")
        else:
            base, last = settled[0], settled[-1]
            peak = max(values["VmRSS"] for values in settled)
            print("after the warm-up: rss %d -> %d KiB (peak %d), fds %d -> %d, threads %d -> %d" % (
                base["VmRSS"], last["VmRSS"], peak, base["fds"], last["fds"], base["Threads"], last["Threads"]))
            if peak > base["VmRSS"] * 1.10:
                problems.append("memory grew by %.1f %%" % (100.0 * peak / base["VmRSS"] - 100))
            if last["fds"] > base["fds"] or last["Threads"] > base["Threads"]:
                problems.append("descriptors or threads grew")
        if viewers.closed:
            problems.append("%d viewers were closed by the server" % viewers.closed)
        for problem in problems:
            print("FAULT: " + problem)
        print("soak: " + ("clean" if not problems else "%d problems" % len(problems)))
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
