"""Hostile HTTP clients against the real server: a chunked sign-in with a huge
trailer, chunk-extension floods, idle keep-alive connections from a few
addresses at the cap, local scrapers holding the ingest listener and a
smuggled request behind an unknown transfer coding. The server must stay up,
keep its memory, and serve a newcomer and the game side."""
import argparse
import os
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def connect(address, source="127.0.0.1"):
    host, port = address.rsplit(":", 1)
    sock = socket.socket()
    sock.settimeout(10)
    sock.bind((source, 0))
    sock.connect((host, int(port)))
    return sock


def status_of(sock):
    """The status of the first answer, 0 when none came."""
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = sock.recv(4096)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    return int(data.split(b" ")[1]) if data.startswith(b"HTTP/1.1 ") else 0


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def chunked_login(address, chunks):
    sock = connect(address)
    sock.sendall(b"POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nOrigin: http://localhost:3000\r\n"
                 b"Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks)
    return sock


def flood_extension(address, seconds, sent):
    sock = chunked_login(address, b"3;")
    piece = b"e" * 65536
    until = time.monotonic() + seconds
    try:
        while time.monotonic() < until:
            sock.sendall(piece)
            sent.append(len(piece))
    except OSError:
        pass
    sock.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--floods", type=int, default=6)
    parser.add_argument("--seconds", type=float, default=1.0)
    parser.add_argument("--connections", type=int, default=200)
    options = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        config = os.path.join(folder, "limits.yaml")
        with open(config, "w") as file:
            file.write("limits:\n  connections: %d\n  connections_per_address: %d\n"
                       % (options.connections, options.connections // 3))
        server = harness.Server(options.build, folder, config=config)
        problem = server.start()
        if problem:
            print(problem)
            return 1
        pid = server.process.pid

        # A sign-in with a 70,000-byte trailer field.
        sock = chunked_login(server.http, b"2\r\n{}\r\n0\r\nX-Big: " + b"a" * 70000 + b"\r\n\r\n")
        print("70,000-byte trailer: answered %d" % status_of(sock))
        sock.close()

        # Chunk-extension floods, side by side.
        before = rss_mib(pid)
        sent = []
        floods = [threading.Thread(target=flood_extension, args=(server.http, options.seconds, sent))
                  for _ in range(options.floods)]
        for flood in floods:
            flood.start()
        peak = before
        while any(flood.is_alive() for flood in floods):
            peak = max(peak, rss_mib(pid))
            time.sleep(0.05)
        print("chunk-extension floods: %d connections, %.1f MiB offered, RSS %.1f -> peak %.1f MiB"
              % (options.floods, sum(sent) / 2**20, before, peak))
        if peak - before > 64:
            failures.append("memory grew by %.1f MiB under the floods" % (peak - before))

        # Idle keep-alive connections from three addresses fill the listener.
        idle = []
        per = options.connections // 3 + 1
        for address in ("127.0.0.2", "127.0.0.3", "127.0.0.4"):
            for _ in range(per):
                sock = connect(server.http, address)
                sock.sendall(b"GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n")
                idle.append((sock, status_of(sock)))
        held = sum(1 for _, status in idle if status == 200)
        newcomer = connect(server.http, "127.0.0.9")
        newcomer.sendall(b"GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n")
        answered = status_of(newcomer)
        print("idle lockout: %d idle keep-alive connections held from 3 addresses (cap %d), newcomer answered %d"
              % (held, options.connections, answered))
        if answered != 200:
            failures.append("a newcomer was answered %d with the listener full of idle connections" % answered)
        for sock, _ in idle:
            sock.close()
        newcomer.close()

        # Local scrapers hold every place of the ingest listener.
        scrapers = []
        for _ in range(options.connections + 20):
            try:
                sock = connect(server.ingest)
                sock.sendall(b"GET /metrics HTTP/1.1\r\nHost: t\r\n\r\n")
                scrapers.append(sock)
            except OSError:
                break
        time.sleep(0.5)
        game = connect(server.ingest)
        game.sendall(b"POST /internal/pz/state HTTP/1.1\r\nHost: t\r\nX-PZ-Server-Key: %s\r\n"
                     b"Content-Length: 2\r\n\r\n{}" % harness.KEY.encode())
        answered = status_of(game)
        print("ingest held by %d scrapers: the game side's snapshot answered %d" % (len(scrapers), answered))
        if answered in (0, 503):
            failures.append("the game side was answered %d behind the scrapers" % answered)
        for sock in scrapers:
            sock.close()
        game.close()

        # A request smuggled behind an unknown transfer coding.
        sock = connect(server.http)
        sock.sendall(b"POST /api/v1/auth/login HTTP/1.1\r\nHost: t\r\nOrigin: http://localhost:3000\r\n"
                     b"Transfer-Encoding: xchunked\r\n\r\nGET /healthz HTTP/1.1\r\nHost: t\r\n\r\n")
        time.sleep(0.5)
        data = b""
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        answers = data.count(b"HTTP/1.1 ")
        print("xchunked with a request behind it: %d answer(s), first %s" % (answers, data[:12].decode(errors="replace")))
        if answers != 1 or not data.startswith(b"HTTP/1.1 501"):
            failures.append("the smuggled request was answered")

        alive = server.process.poll() is None
        print("server %s" % ("still running" if alive else "exited with %s" % server.process.returncode))
        if not alive:
            failures.append("the server ended")
        server.stop()
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
