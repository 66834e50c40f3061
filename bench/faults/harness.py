"""The real server and simulate driven from fault scripts: loopback ports,
start-up, kill, signed-in reads."""
import json
import os
import signal
import socket
import subprocess
import time
import urllib.request

KEY = "0123456789abcdef0123456789abcdef"
ADMIN = ("admin", "a long enough password")
HANDSHAKE = (b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
             b"Origin: http://localhost:3000\r\n\r\n")


def free_address():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return "127.0.0.1:%d" % probe.getsockname()[1]


def request(url, body=None, headers=None):
    req = urllib.request.Request(url, data=body, headers=headers or {})
    with urllib.request.urlopen(req, timeout=10) as reply:
        return reply.status, dict(reply.headers), reply.read()


class Server:
    """The server binary with its database and log in `folder`."""

    def __init__(self, build, folder, database=None, config=None, environment=None):
        self.build, self.folder = build, folder
        self.environment = environment or {}
        self.database = database or os.path.join(folder, "wardmere.db")
        self.config = config
        self.http, self.ingest = free_address(), free_address()
        self.process = None

    def start(self):
        """None once /healthz answers; else what went wrong."""
        env = {"PATH": os.environ.get("PATH", ""), "PZ_DATABASE_PATH": self.database,
               "PZ_HTTP_LISTEN": self.http, "PZ_INGEST_LISTEN": self.ingest, "PZ_INGEST_KEY": KEY,
               "PZ_ADMIN_USERNAME": ADMIN[0], "PZ_ADMIN_PASSWORD": ADMIN[1], **self.environment}
        # A sanitized build keeps the options its test run was given.
        env.update({name: value for name, value in os.environ.items()
                    if name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")})
        log = open(os.path.join(self.folder, "server.log"), "ab")
        arguments = [os.path.join(self.build, "bin", "server")] + (["-config", self.config] if self.config else [])
        self.process = subprocess.Popen(arguments, env=env, cwd=self.folder, stdout=log, stderr=log)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return "server exited with status %d at start-up" % self.process.returncode
            try:
                if request("http://%s/healthz" % self.http)[0] == 200:
                    return None
            except OSError:
                time.sleep(0.1)
        return "server did not answer /healthz within 30 s"

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            self.process.wait(timeout=15)

    def log(self):
        with open(os.path.join(self.folder, "server.log"), errors="replace") as file:
            return file.read()

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def get(self, path, cookie):
        return json.loads(request("http://%s%s" % (self.http, path), headers={"Cookie": cookie})[2])

    def sign_in(self):
        body = json.dumps({"username": ADMIN[0], "password": ADMIN[1]}).encode()
        _, headers, _ = request("http://%s/api/v1/auth/login" % self.http, body,
                                {"Origin": "http://localhost:3000", "Content-Type": "application/json"})
        return headers["Set-Cookie"].split(";")[0]


def open_descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def read_json(path):
    try:
        with open(path) as file:
            return json.load(file)
    except (OSError, ValueError):
        return None




def simulate(build, server, seconds, seed, last, players, rate):
    """simulate posting to `server` in the background, keeping `last`."""
    return subprocess.Popen(
        [os.path.join(build, "bin", "simulate"), "-ingest", "http://" + server.ingest, "-key", KEY,
         "-players", str(players), "-rate", str(rate), "-duration", str(seconds), "-seed", str(seed),
         "-deaths-per-hour", "3600", "-safehouses", "20", "-factions", "6", "-churn", "60", "-last-accepted", last],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def finish(process):
    """Stops a simulate run and returns its summary line."""
    process.send_signal(signal.SIGINT)
    return process.communicate(timeout=30)[0].strip()
