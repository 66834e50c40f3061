#!/usr/bin/env python3
"""A large catalog served by the real server: start and first answer, then four concurrent
anonymous full bootstraps (gzip) with the server's memory and /healthz latency meanwhile.

    serve_catalog.py <server binary> <catalog.json> [readers=4] [rate bytes/s per reader, 0 = as fast as it can]

Prints: the time from start to the first /healthz answer and to the first answer holding the
catalog; the resting RSS; per reader the status, the declared and received length and whether
the gzip body is whole; whether all bodies are identical; the peak RSS growth; /healthz p50/p99.
"""
import gzip
import hashlib
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zlib


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def get(port, path, headers=None, timeout=120):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    connection.request("GET", path, headers=headers or {})
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response, body


def main():
    server, catalog = sys.argv[1], sys.argv[2]
    readers = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    rate = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    work = tempfile.mkdtemp()
    port, ingest = free_port(), free_port()
    env = dict(os.environ, PZ_DEMO="true", PZ_DATABASE_PATH=f"{work}/wardmere.db", PZ_HTTP_LISTEN=f"127.0.0.1:{port}",
               PZ_INGEST_LISTEN=f"127.0.0.1:{ingest}", PZ_INGEST_KEY="0123456789abcdef0123456789abcdef",
               PZ_CATALOG=catalog, PZ_SERVER_BUILD="41")
    log = open(f"{work}/server.log", "w")
    # A first run stores the catalog in the database; the measured start is a restart.
    for run in ("first", "restart"):
        started = time.monotonic()
        process = subprocess.Popen([server], env=env, cwd=work, stdout=log, stderr=subprocess.STDOUT)
        first_health = None
        while first_health is None and time.monotonic() - started < 120:
            try:
                get(port, "/healthz", timeout=5)
                first_health = time.monotonic() - started
            except OSError:
                time.sleep(0.02)
        # What the page asks for first: the compact bootstrap, once it holds the catalog.
        while time.monotonic() - started < 120:
            _, body = get(port, "/api/v1/bootstrap?compactLoot=1", {"Accept-Encoding": "gzip, deflate, br"})
            if len(body) > 100000:
                break
            time.sleep(0.05)
        catalog_served = time.monotonic() - started
        if run == "first":
            process.terminate()
            process.wait()
    print(f"restart: first /healthz answer after {first_health * 1000:.0f} ms, "
          f"first compact bootstrap with the catalog after {catalog_served * 1000:.0f} ms")
    time.sleep(15)  # whatever the start makes behind the first answers
    resting = rss_kib(process.pid)
    print(f"resting RSS: {resting / 1024:.0f} MiB")

    peak = [resting]
    done = threading.Event()

    def sample():
        while not done.is_set():
            peak[0] = max(peak[0], rss_kib(process.pid))
            time.sleep(0.05)

    latencies = []

    def health():
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        while not done.is_set():
            before = time.monotonic()
            connection.request("GET", "/healthz")
            connection.getresponse().read()
            latencies.append(time.monotonic() - before)
            time.sleep(0.02)

    results = [None] * readers

    def read_bootstrap(i):
        began = time.monotonic()
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
        connection.request("GET", "/api/v1/bootstrap", headers={"Accept-Encoding": "gzip"})
        response = connection.getresponse()
        declared = int(response.getheader("Content-Length", "-1"))
        digest, received, chunk = hashlib.sha256(), 0, 65536
        unzip = zlib.decompressobj(31) if response.getheader("Content-Encoding") == "gzip" else None
        plain = 0
        whole = True
        try:
            while True:
                piece = response.read(chunk)
                if not piece:
                    break
                received += len(piece)
                digest.update(piece)
                if unzip:
                    plain += len(unzip.decompress(piece))
                if rate:
                    time.sleep(len(piece) / rate)
            if unzip:
                whole = unzip.eof
        except Exception as error:  # a cut connection
            whole = False
        results[i] = (response.status, declared, received, whole and received == declared, digest.hexdigest(), plain,
                      time.monotonic() - began)

    threads = [threading.Thread(target=sample), threading.Thread(target=health)]
    for thread in threads:
        thread.start()
    time.sleep(0.5)
    workers = [threading.Thread(target=read_bootstrap, args=(i,)) for i in range(readers)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    done.set()
    for thread in threads:
        thread.join()
    for i, (status, declared, received, whole, digest, plain, took) in enumerate(results):
        print(f"reader {i}: status {status}, declared {declared}, received {received}, whole {whole}, "
              f"{plain / 1e6:.0f} MB plain, {took:.1f} s, sha256 {digest[:12]}")
    print(f"all identical: {len({r[4] for r in results}) == 1}")
    print(f"peak RSS growth: {(peak[0] - resting) / 1024:.0f} MiB (peak {peak[0] / 1024:.0f} MiB)")
    latencies.sort()
    if latencies:
        print(f"/healthz meanwhile: {len(latencies)} requests, p50 {latencies[len(latencies) // 2] * 1000:.1f} ms, "
              f"p99 {latencies[int(len(latencies) * 0.99)] * 1000:.1f} ms")
    process.terminate()
    process.wait()
    log.close()
    cut = [line for line in open(f"{work}/server.log") if "cut" in line or "WARN" in line or "ERROR" in line]
    print("server warnings:", "".join(cut[:5]) or "none")
    shutil.rmtree(work)


main()
