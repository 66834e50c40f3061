#!/usr/bin/env python3
"""The Windows programs under Wine, driven from Linux over real HTTP.

Checks server.exe's version, demo mode (the page, the bootstrap, the live
feed), a snapshot posted to the ingest endpoint and seen on the feed, the
state-file road with a Windows path, the service actions under Wine's service
manager with logs/service.log beside the program, and indexer.exe giving the
Linux indexer's catalog byte for byte (but its time stamp).

Usage: wine_checks.py --windows build/windows --linux build/release
Prints "N passed, M failed" last; exits 1 when a check failed.
"""
import argparse
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE = os.path.join(REPO, "scripts", "windows", "wine-run.sh")
KEY = "0123456789abcdef0123456789abcdef"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def windows_path(path):
    """The path as a Windows program under Wine sees it (Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def fetch(url, body=None, headers=None, timeout=10):
    request = urllib.request.Request(url, data=body, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=timeout) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if condition():
                return
        except OSError:
            pass
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Feed:
    """A minimal WebSocket client: the handshake, then text frames."""

    def __init__(self, port, origin):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            ("GET /ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\nOrigin: %s\r\n\r\n" % (port, key, origin)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            piece = self.sock.recv(4096)
            check(piece, "the feed closed during its handshake")
            head += piece
        head, self.rest = head.split(b"\r\n\r\n", 1)
        check(head.startswith(b"HTTP/1.1 101"), "feed handshake answered " + head.split(b"\r\n")[0].decode())

    def _read(self, count):
        while len(self.rest) < count:
            piece = self.sock.recv(65536)
            check(piece, "the feed closed")
            self.rest += piece
        data, self.rest = self.rest[:count], self.rest[count:]
        return data

    def frame(self):
        first, second = self._read(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self._read(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self._read(8))[0]
        payload = self._read(length)
        return first & 0x0F, payload

    def until(self, predicate, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.1, deadline - time.monotonic()))
            opcode, payload = self.frame()
            if opcode == 1:
                event = json.loads(payload)
                if predicate(event):
                    return event
        raise AssertionError("no such feed event in %d s" % seconds)

    def close(self):
        self.sock.close()


class WindowsServer:
    """server.exe under Wine in its own folder, stopped by a console Ctrl+C."""

    def __init__(self, program, folder, environment, arguments=()):
        self.folder = folder
        self.http = free_port()
        env = dict(os.environ)
        env.update({"PZ_HTTP_LISTEN": "127.0.0.1:%d" % self.http, "PZ_INGEST_LISTEN": "127.0.0.1:%d" % free_port(),
                    "PZ_INGEST_KEY": KEY, "PZ_DATABASE_PATH": "data\\wardmere.db",
                    "PZ_PUBLIC_ORIGIN": "http://127.0.0.1:%d" % self.http})
        env.update(environment)
        self.ingest = int(env["PZ_INGEST_LISTEN"].rsplit(":", 1)[1])
        # Visitors see true positions, so that an anonymous feed shows players.
        with open(os.path.join(folder, "config.yaml"), "w") as config:
            config.write("privacy:\n  public_players: exact\n")
        self.log = open(os.path.join(folder, "console.log"), "w+b")
        self.process = subprocess.Popen([WINE, program, "-config", "config.yaml", *arguments], cwd=folder, env=env,
                                        stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        wait_until(lambda: fetch(self.url("/healthz"), timeout=2)[0] == 200, 90, "server.exe to serve")

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.http, path)

    def output(self):
        self.log.flush()
        with open(self.log.name, "rb") as log:
            return log.read().decode(errors="replace")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def install_programs(windows, folder):
    for name in ("server.exe", "indexer.exe"):
        shutil.copy(os.path.join(windows, "bin", name), folder)
    return os.path.join(folder, "server.exe")


def check_version(args, work):
    program = os.path.join(args.windows, "bin", "server.exe")
    windows = subprocess.run([WINE, program, "-version"], capture_output=True, text=True, timeout=60)
    linux = subprocess.run([os.path.join(args.linux, "bin", "server"), "-version"], capture_output=True, text=True)
    check(windows.returncode == 0, "server.exe -version exited %d: %s" % (windows.returncode, windows.stderr))
    check(windows.stdout.split(" (")[0] == linux.stdout.split(" (")[0],
          "versions differ: %r and %r" % (windows.stdout, linux.stdout))


def check_demo_and_ingest(args, work):
    folder = os.path.join(work, "demo")
    os.makedirs(folder)
    server = WindowsServer(install_programs(args.windows, folder), folder, {"PZ_DEMO": "true"})
    try:
        status, page = fetch(server.url("/"))
        check(status == 200 and b"<!doctype html>" in page.lower(), "the page was not served: %d" % status)
        # The demo players come with the background loop's first tick.
        wait_until(lambda: len(json.loads(fetch(server.url("/api/v1/bootstrap"))[1])["players"]) == 6, 20,
                   "the six demo players in the bootstrap")
        feed = Feed(server.http, "http://127.0.0.1:%d" % server.http)
        try:
            feed.until(lambda event: event["type"] == "player.position", 15)
            snapshot = {"players": [{"id": "wine-survivor", "username": "Wine Survivor", "x": 10600, "y": 9800, "z": 0,
                                     "alive": True, "sessionStart": "2027-01-01T00:00:00Z"}]}
            status, body = fetch("http://127.0.0.1:%d/internal/pz/state" % server.ingest, json.dumps(snapshot).encode(),
                                 {"X-PZ-Server-Key": KEY, "Content-Type": "application/json"})
            check(status == 200, "ingest answered %d: %s" % (status, body))
            feed.until(lambda event: "wine-survivor" in json.dumps(event), 15)
        finally:
            feed.close()
        check(os.path.exists(os.path.join(folder, "data", "wardmere.db")), "no database in data\\wardmere.db")
    finally:
        server.stop()


def check_state_file(args, work):
    folder = os.path.join(work, "state-file")
    os.makedirs(os.path.join(folder, "Zomboid", "Lua"))
    state = os.path.join(folder, "Zomboid", "Lua", "wardmere_state.txt")
    server = WindowsServer(install_programs(args.windows, folder), folder, {"PZ_STATE_FILE": windows_path(state)})
    try:
        now = int(time.time() * 1000)
        with open(state, "w") as file:
            json.dump({"generatedAtMs": now, "players": [
                {"id": "file-survivor", "username": "File Survivor", "x": 1, "y": 2, "z": 0, "alive": True,
                 "sessionStartMs": now, "updatedAtMs": now}]}, file)
        wait_until(lambda: b"file-survivor" in fetch(server.url("/api/v1/bootstrap"))[1], 20,
                   "the state file's player in the bootstrap")
        check('"msg":"game telemetry connected"' in server.output(), "no telemetry line:\n" + server.output())
    finally:
        server.stop()


def check_service(args, work):
    folder = os.path.join(work, "service")
    os.makedirs(folder)
    program = install_programs(args.windows, folder)
    http = free_port()
    config = os.path.join(folder, "config.yaml")
    with open(config, "w") as file:
        file.write("http:\n  listen: 127.0.0.1:%d\ningest:\n  listen: 127.0.0.1:%d\n  key: %s\n"
                   "database:\n  path: data/wardmere.db\ndemo: true\n" % (http, free_port(), KEY))

    def action(name, *rest):
        run = subprocess.run([WINE, program, "-service", name, *rest], capture_output=True, text=True, timeout=120)
        check(run.returncode == 0, "-service %s exited %d: %s%s" % (name, run.returncode, run.stdout, run.stderr))

    action("install", "-config", windows_path(config))
    try:
        action("start")
        wait_until(lambda: fetch("http://127.0.0.1:%d/healthz" % http, timeout=2)[0] == 200, 60, "the service to serve")
        started = time.monotonic()
        action("stop")
        check(time.monotonic() - started < 30, "the stop took longer than its budget")
        try:
            fetch("http://127.0.0.1:%d/healthz" % http, timeout=2)
            raise AssertionError("the stopped service still answers")
        except OSError:
            pass
    finally:
        action("remove")
    with open(os.path.join(folder, "logs", "service.log")) as log:
        lines = log.read()
    check('"msg":"server listening"' in lines, "logs\\service.log lacks the start line:\n" + lines)
    running = subprocess.run(["pgrep", "-f", folder], capture_output=True, text=True).stdout
    check(running == "", "the service's process outlived its stop: " + running)


def catalog_without_time(path):
    with open(path, "rb") as file:
        catalog = json.load(file)
    catalog["metadata"].pop("indexedAt", None)
    return catalog


def check_indexer(args, work):
    maps = os.path.join(work, "maps", "Town")
    os.makedirs(maps)
    subprocess.run([os.path.join(args.linux, "bin", "indexer_bench_map"), maps, "12", "0"], check=True,
                   capture_output=True)
    linux_out = os.path.join(work, "linux-catalog.json")
    subprocess.run([os.path.join(args.linux, "bin", "indexer"), "-input", os.path.dirname(maps), "-build", "41",
                    "-output", linux_out], check=True, capture_output=True)
    windows_out = os.path.join(work, "windows-catalog.json")
    run = subprocess.run([WINE, os.path.join(args.windows, "bin", "indexer.exe"), "-input",
                          windows_path(os.path.dirname(maps)), "-build", "41", "-output", windows_path(windows_out)],
                         capture_output=True, text=True, timeout=120)
    check(run.returncode == 0, "indexer.exe exited %d: %s" % (run.returncode, run.stderr))
    with open(linux_out, "rb") as linux, open(windows_out, "rb") as windows:
        linux_bytes, windows_bytes = linux.read(), windows.read()
    check(len(catalog_without_time(linux_out)["pois"]) > 100, "the generated map gave almost no POIs")
    check(catalog_without_time(linux_out) == catalog_without_time(windows_out),
          "the catalogs differ beyond their time stamps")
    stamp = json.loads(linux_bytes)["metadata"]["indexedAt"]
    windows_stamp = json.loads(windows_bytes)["metadata"]["indexedAt"]
    check(linux_bytes.replace(stamp.encode(), b"") == windows_bytes.replace(windows_stamp.encode(), b""),
          "the catalogs' bytes differ beyond their time stamps")


CHECKS = [check_version, check_demo_and_ingest, check_state_file, check_service, check_indexer]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows", required=True)
    parser.add_argument("--linux", required=True)
    args = parser.parse_args()
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="wardmere-wine-") as work:
        for run in CHECKS:
            started = time.monotonic()
            try:
                run(args, work)
                passed += 1
                print("ok   %s (%.1f s)" % (run.__name__, time.monotonic() - started), flush=True)
            except Exception:
                failed += 1
                print("FAIL %s\n%s" % (run.__name__, traceback.format_exc()), flush=True)
    # Nothing of Wine's (its service manager above all) outlives the checks.
    prefix = os.environ.get("WINEPREFIX", os.path.join(REPO, "build", "windows", "wine"))
    subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix), capture_output=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
