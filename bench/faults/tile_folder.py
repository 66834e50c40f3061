#!/usr/bin/env python3
"""A hostile tile folder: beside a regular tile, a FIFO, a socket, links out of
the folder (to /etc/passwd, /dev/null, beside the folder), a link loop, and
names that are not plain (backslash, NUL, colon, control bytes). Many threads
ask for them again and again; every answer must be 404 except the real tile's
200, no request may hang, the server's open descriptors must come back to
their baseline, and an interrupt must then end it with status 0 within 10 s.
Exits 1 when a promise is broken.

    bench/faults/tile_folder.py [--build build/release] [--threads 16] [--requests 200]
"""
import argparse
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

from harness import Server, open_descriptors

TILE = b"\x89PNG tile"
HOSTILE = ["/tiles/fifo.png", "/tiles/fifo-link.png", "/tiles/socket.png", "/tiles/passwd.png",
           "/tiles/null.png", "/tiles/out.png", "/tiles/outset/secret.png", "/tiles/loop.png",
           "/tiles/a%5cb.png", "/tiles/a\\b.png", "/tiles/a.png%00.png", "/tiles/c:%2fa.png",
           "/tiles/a%01.png", "/tiles/folder.png"]


def make_folder(base):
    root = os.path.join(base, "tiles")
    os.makedirs(os.path.join(root, "folder.png"))
    with open(os.path.join(root, "a.png"), "wb") as file:
        file.write(TILE)
    with open(os.path.join(base, "secret.png"), "wb") as file:
        file.write(b"secret")
    os.mkfifo(os.path.join(root, "fifo.png"))
    for target, name in [("fifo.png", "fifo-link.png"), ("/etc/passwd", "passwd.png"), ("/dev/null", "null.png"),
                         ("../secret.png", "out.png"), ("..", "outset"), ("loop.png", "loop.png")]:
        os.symlink(target, os.path.join(root, name))
    with socket.socket(socket.AF_UNIX) as bound:
        bound.bind(os.path.join(root, "socket.png"))
    return root


def get(address, target):
    """The status and body of one GET on a fresh connection; raises on a hang."""
    host, port = address.split(":")
    with socket.create_connection((host, int(port)), timeout=10) as connection:
        connection.sendall(b"GET " + target.encode() + b" HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n")
        answer = b""
        while chunk := connection.recv(65536):
            answer += chunk
    head, _, body = answer.partition(b"\r\n\r\n")
    return int(head.split(b" ", 2)[1]), body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--threads", type=int, default=16)
    parser.add_argument("--requests", type=int, default=200, help="per thread")
    options = parser.parse_args()

    broken = []
    with tempfile.TemporaryDirectory() as folder:
        root = make_folder(folder)
        config = os.path.join(folder, "config.yaml")
        with open(config, "w") as file:
            file.write("map:\n  tiles: %s\n" % root)
        server = Server(os.path.abspath(options.build), folder, config=config, environment={"PZ_DEMO": "true"})
        failure = server.start()
        if failure:
            print(failure)
            return 1
        try:
            if get(server.http, "/tiles/a.png") != (200, TILE):
                broken.append("the real tile was not served")
            baseline = open_descriptors(server.process.pid)

            answers, lock = {}, threading.Lock()

            def ask(offset):
                for index in range(options.requests):
                    target = HOSTILE[(offset + index) % len(HOSTILE)]
                    try:
                        status = get(server.http, target)[0]
                    except OSError as error:
                        status = type(error).__name__
                    with lock:
                        answers[(target, status)] = answers.get((target, status), 0) + 1

            threads = [threading.Thread(target=ask, args=(offset,)) for offset in range(options.threads)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            wrong = {key: count for key, count in answers.items() if key[1] != 404}
            if wrong:
                broken.append("answers other than 404: %s" % wrong)
            if get(server.http, "/tiles/a.png") != (200, TILE):
                broken.append("the real tile was not served after the hostile requests")

            # Connections wind down on their own; give the count a few seconds.
            deadline = time.monotonic() + 10
            while open_descriptors(server.process.pid) > baseline and time.monotonic() < deadline:
                time.sleep(0.2)
            descriptors = open_descriptors(server.process.pid)
            if descriptors > baseline:
                broken.append("open descriptors %d after, %d before" % (descriptors, baseline))

            started = time.monotonic()
            server.process.send_signal(signal.SIGINT)
            try:
                status = server.process.wait(timeout=10)
                if status != 0:
                    broken.append("exit status %d after the interrupt" % status)
            except subprocess.TimeoutExpired:
                broken.append("still running 10 s after the interrupt")
            stop_seconds = time.monotonic() - started
            print("%d hostile requests, %d threads: %s; descriptors %d before, %d after; stopped in %.2f s" %
                  (sum(answers.values()), options.threads,
                   ", ".join("%s %d" % (status, sum(c for (t, s), c in answers.items() if s == status))
                             for status in sorted({s for _, s in answers}, key=str)),
                   baseline, descriptors, stop_seconds))
        finally:
            if server.process.poll() is None:
                server.kill()
    for promise in broken:
        print("BROKEN:", promise)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
