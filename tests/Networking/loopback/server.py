#!/usr/bin/env python3
"""Loopback HTTPS peer of the networking tests (standard library only).

On start it makes, with the openssl tool in a temporary folder, a throwaway CA with a server
certificate for IP 127.0.0.1 and a client certificate, and a second, unknown CA with its own server
certificate. It listens on four ephemeral loopback ports (TLS with the test CA, TLS with the
unknown CA, plain TCP, TLS that requires a client certificate of the test CA) and prints one JSON
line: {"tls": port, "unknown": port, "plain": port, "mtls": port, "ca": path, "client_cert": path,
"client_key": path, "dir": folder}.

It stops on SIGTERM, when its standard input closes (the test process is gone), after --lifetime
seconds, or after --max-requests requests; the temporary folder is removed on the way out.

Routes (GET and POST alike unless noted; the query string carries options):
  /bytes/N                N bytes of the pattern i % 251; honours "Range: bytes=S-" with 206
  /status/N?retry=S       status N, with "Retry-After: S" when given
  /headers                200 with the transfer headers the engine reads
  /empty                  200 with headers and no body
  /silent?after=byte      no answer (or the header block and one body byte) until the client
                          goes away
  /trickle?n=N&ms=M       N body bytes, one every M ms
  /redirect/N             302 to /redirect/N-1; /redirect/0 answers "done"
  /to-http                302 to the plain port's /bytes/10 over http
  /close                  closes the connection without an answer
  /echo                   the request body back; "X-Echo-Content-Type" and "X-Echo-Length"
  /echo-headers           the request header block as the body
  /chunked?parts=a,b,...  the chunk container: each part "s<len>" (stored) or "z<len>" (LZMA)
  /stats                  {"connections": n, "requests": n, "resumed": n, "connects": n} of this
                          server (resumed: TLS connections that resumed an earlier session;
                          connects: proxy tunnels opened)
  /resupd/config (POST)   JSON list of {"path", "data" (base64), "digest" (optional)}
  /resupd/run (POST)      records the body, answers the configured files in the container
  /resupd/last            the body of the last /resupd/run, base64
  /script/set (POST)      JSON {"path", "replies": [{"status", "headers": [[name, value]],
                          "body" (base64)}]}: requests to that exact path get the replies in order,
                          the last one again and again; each request's headers and body are logged
  /script/log?path=P      one line per request to P so far: the body and the header block
                          ("name: value" lines, names lower-case), each base64 ("-" for an empty body), space-separated
  /tilemap_maps7/config (POST)  JSON {"tiles": {id: base64 part}, "s4": {id: base64 part},
                          "before": [base64 part], "after": [base64 part], "status": N,
                          "hold": bool}; replaces the map tile service's tiles and empties its log
  /tilemap_maps7 (POST)   the map tile service: reads the request (0x03, field 1 version, packed
                          fields 2 and 3 of tile ids, 0x04) and answers, in the chunk container,
                          "before", the part of every field-2 id it holds, the section-4 part of
                          every field-3 id it holds, then "after"; "status" other than 200 answers
                          that status, "hold" answers nothing until the client goes away
  /tilemap_maps7/log      one base64 line per request body so far
  CONNECT 127.0.0.1:port  (any server, used on the plain one) an HTTP proxy tunnel to a loopback
                          port; other hosts are refused with 403
"""
import argparse
import base64
import hashlib
import http.server
import json
import lzma
import os
import select
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
from urllib.parse import parse_qs, urlsplit


def run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(folder, name):
    """A self-signed CA (P-256) and a server certificate for IP 127.0.0.1 signed by it."""
    ca_key, ca_pem = f"{name}-ca.key", f"{name}-ca.pem"
    run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", ca_key, "-out", ca_pem, "-days", "2", "-subj", f"/CN=Tarvune {name} CA",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"], folder)
    srv_key, srv_csr, srv_pem = f"{name}-srv.key", f"{name}-srv.csr", f"{name}-srv.pem"
    run(["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", srv_key, "-out", srv_csr, "-subj", "/CN=127.0.0.1"], folder)
    ext = os.path.join(folder, f"{name}-ext.cnf")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
    run(["openssl", "x509", "-req", "-in", srv_csr, "-CA", ca_pem, "-CAkey", ca_key,
         "-CAcreateserial", "-out", srv_pem, "-days", "2", "-extfile", ext], folder)
    return (os.path.join(folder, ca_pem), os.path.join(folder, srv_pem),
            os.path.join(folder, srv_key))


def make_client(folder, name):
    """A client certificate signed by the named CA."""
    key, csr, pem = f"{name}-client.key", f"{name}-client.csr", f"{name}-client.pem"
    run(["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=Tarvune test client"], folder)
    ext = os.path.join(folder, f"{name}-client-ext.cnf")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=clientAuth\n")
    run(["openssl", "x509", "-req", "-in", csr, "-CA", f"{name}-ca.pem", "-CAkey", f"{name}-ca.key",
         "-CAcreateserial", "-out", pem, "-days", "2", "-extfile", ext], folder)
    return os.path.join(folder, pem), os.path.join(folder, key)


def pattern(n, start=0):
    return bytes((i % 251) for i in range(start, start + n))


def container_chunk(payload, mode):
    """One chunk of the container: "VENUS", length varint, mode varint, payload."""
    def varint(v):
        out = bytearray()
        while True:
            b = v & 0x7F
            v >>= 7
            if v:
                out.append(b | 0x80)
            else:
                out.append(b)
                return bytes(out)
    if mode:
        payload = lzma.compress(payload, format=lzma.FORMAT_ALONE)
    return b"VENUS" + varint(len(payload)) + varint(mode) + payload


def read_varint(data, pos):
    value = shift = 0
    while True:
        b = data[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, pos


def tilemap_request(body):
    """(version, tile ids, level-12 ids) of a map tile request body; ValueError when it is not
    one."""
    if len(body) < 2 or body[0] != 0x03 or body[-1] != 0x04:
        raise ValueError("not a framed record")
    pos, end, version, fields = 1, len(body) - 1, 0, {2: [], 3: []}
    while pos < end:
        tag, pos = read_varint(body, pos)
        if tag == 0x08:
            version, pos = read_varint(body, pos)
        elif tag in (0x12, 0x1A):
            n, pos = read_varint(body, pos)
            stop, values = pos + n, []
            while pos < stop:
                v, pos = read_varint(body, pos)
                values.append(v)
            fields[tag >> 3] = values
        else:
            raise ValueError("unknown field")
    return version, fields[2], fields[3]


def text_digest(data):
    """MD5 of the data with the CR of each CR LF dropped inside 64 KiB blocks, lower-case hex."""
    md5 = hashlib.md5()
    for i in range(0, len(data), 65536):
        md5.update(data[i:i + 65536].replace(b"\r\n", b"\n"))
    return md5.hexdigest()


class State:
    def __init__(self, limit):
        self.lock = threading.Lock()
        self.requests = 0
        self.limit = limit
        self.resupd_files = []
        self.resupd_last = b""
        self.scripts = {}
        self.script_log = {}
        self.tilemap = {}
        self.tilemap_log = []
        self.done = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 60  # an idle keep-alive connection ends after this

    def log_message(self, *args):
        pass

    def send_body(self, code, body, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def read_body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n > 0 else b""

    def wait_for_client_gone(self, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            r, _, _ = select.select([self.connection], [], [], 0.2)
            if r:
                try:
                    if not self.connection.recv(1024):
                        return
                except (OSError, ssl.SSLError):
                    return

    def do_GET(self):
        self.route(b"")

    def do_CONNECT(self):
        host, _, port = self.path.rpartition(":")
        if host != "127.0.0.1" or not port.isdigit():
            self.send_body(403, b"loopback only")
            return
        with self.server.state.lock:
            self.server.connects += 1
        try:
            upstream = socket.create_connection((host, int(port)), timeout=10)
        except OSError:
            self.send_body(502, b"no upstream")
            return
        self.send_response(200, "Connection Established")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        ends = [self.connection, upstream]
        deadline = time.monotonic() + 60
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select(ends, [], [], 0.5)
                for r in ready:
                    data = r.recv(65536)
                    if not data:
                        return
                    (upstream if r is self.connection else self.connection).sendall(data)
        except OSError:
            pass
        finally:
            upstream.close()

    def do_POST(self):
        self.route(self.read_body())

    def do_PUT(self):
        self.route(self.read_body())

    def route(self, body):
        state = self.server.state
        with state.lock:
            state.requests += 1
            self.server.requests += 1
            if state.requests >= state.limit:
                state.done.set()
        url = urlsplit(self.path)
        query = parse_qs(url.query)
        parts = [p for p in url.path.split("/") if p]
        name = parts[0] if parts else ""
        if self.scripted(url.path, body):
            return
        if name == "script" and len(parts) > 1:
            self.script(parts[1], query, body)
        elif name == "bytes":
            size = int(parts[1])
            rng = self.headers.get("Range")
            if rng and rng.startswith("bytes=") and rng.endswith("-"):
                start = int(rng[6:-1])
                if start >= size:
                    self.send_body(416, b"", [("Content-Range", f"bytes */{size}")])
                    return
                self.send_body(206, pattern(size - start, start),
                               [("Content-Range", f"bytes {start}-{size - 1}/{size}")])
                return
            self.send_body(200, pattern(size))
        elif name == "status":
            headers = []
            if "retry" in query:
                headers.append(("Retry-After", query["retry"][0]))
            self.send_body(int(parts[1]), b"status %d" % int(parts[1]), headers)
        elif name == "headers":
            self.send_body(200, b"ok", [("X-QV-ELAP_MS", "12"), ("X-QV-UP-ELAP_MS", "34"),
                                        ("X-T39-SESSION", "s-1"), ("X-T39-FILENAME", "f.bin"),
                                        ("X-T39-OFFSET", "5"), ("X-T39-FINAL-SIZE", "100"),
                                        ("x-t39-lower", "low")])
        elif name == "empty":
            self.send_body(200, b"", [("X-T39-SESSION", "empty")])
        elif name == "silent":
            if query.get("after") == ["byte"]:
                self.send_response(200)
                self.send_header("Content-Length", "100")
                self.end_headers()
                self.wfile.write(b"x")
                self.wfile.flush()
            self.wait_for_client_gone(30)
            self.close_connection = True
        elif name == "trickle":
            n, ms = int(query["n"][0]), int(query["ms"][0])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            try:
                for i in range(n):
                    self.wfile.write(bytes([i % 251]))
                    self.wfile.flush()
                    time.sleep(ms / 1000.0)
            except OSError:
                pass
            self.close_connection = True
        elif name == "redirect":
            n = int(parts[1])
            if n == 0:
                self.send_body(200, b"done")
            else:
                self.send_body(302, b"", [("Location", f"/redirect/{n - 1}")])
        elif name == "to-http":
            self.send_body(302, b"", [("Location",
                                       f"http://127.0.0.1:{self.server.plain_port}/bytes/10")])
        elif name == "close":
            self.close_connection = True
        elif name == "echo":
            self.send_body(200, body, [("X-Echo-Content-Type", self.headers.get("Content-Type", "")),
                                       ("X-Echo-Length", str(len(body)))])
        elif name == "echo-headers":
            self.send_body(200, str(self.headers).encode())
        elif name == "chunked":
            out = bytearray()
            seed = 0
            for spec in query.get("parts", [""])[0].split(","):
                if not spec:
                    continue
                length = int(spec[1:])
                out += container_chunk(pattern(length, seed), 0 if spec[0] == "s" else 1)
                seed += 7
            self.send_body(200, bytes(out), [("X-T39-ENCODING", "Chunked")])
        elif name == "tilemap_maps7":
            self.tilemap(parts[1] if len(parts) > 1 else "", body)
        elif name == "stats":
            self.send_body(200, json.dumps({"connections": self.server.connections,
                                            "requests": self.server.requests,
                                            "resumed": self.server.resumed,
                                            "connects": self.server.connects}).encode())
        elif name == "resupd" and len(parts) > 1:
            self.resupd(parts[1], body)
        else:
            self.send_body(404, b"not found")

    def tilemap(self, what, body):
        state = self.server.state
        if what == "config":
            with state.lock:
                state.tilemap = json.loads(body or b"{}")
                state.tilemap_log = []
            self.send_body(200, b"ok")
            return
        if what == "log":
            with state.lock:
                log = list(state.tilemap_log)
            self.send_body(200, "".join(line + "\n" for line in log).encode())
            return
        with state.lock:
            config = dict(state.tilemap)
            state.tilemap_log.append(base64.b64encode(body).decode() or "-")
        if config.get("hold"):
            self.wait_for_client_gone(30)
            self.close_connection = True
            return
        status = int(config.get("status", 200))
        if status != 200:
            self.send_body(status, b"status %d" % status)
            return
        try:
            _, ids, level12 = tilemap_request(body)
        except (ValueError, IndexError):
            self.send_body(400, b"bad request")
            return
        tiles, s4 = config.get("tiles", {}), config.get("s4", {})
        out = bytearray()
        parts = list(config.get("before", []))
        parts += [tiles[str(i)] for i in ids if str(i) in tiles]
        parts += [s4[str(i)] for i in level12 if str(i) in s4]
        parts += config.get("after", [])
        for part in parts:
            out += container_chunk(base64.b64decode(part), 0)
        self.send_body(200, bytes(out), [("X-T39-ENCODING", "Chunked")])

    def scripted(self, path, body):
        state = self.server.state
        with state.lock:
            replies = state.scripts.get(path)
            if not replies:
                return False
            reply = replies.pop(0) if len(replies) > 1 else replies[0]
            block = "".join(f"{k.lower()}: {v}\n" for k, v in self.headers.items())
            state.script_log.setdefault(path, []).append(
                (base64.b64encode(body).decode() or "-") + " " +
                base64.b64encode(block.encode()).decode())
        self.send_body(int(reply.get("status", 200)), base64.b64decode(reply.get("body", "")),
                       [tuple(h) for h in reply.get("headers", [])])
        return True

    def script(self, what, query, body):
        state = self.server.state
        if what == "set":
            config = json.loads(body)
            with state.lock:
                state.scripts[config["path"]] = list(config["replies"])
            self.send_body(200, b"ok")
        elif what == "log":
            with state.lock:
                log = list(state.script_log.get(query.get("path", [""])[0], []))
            self.send_body(200, "".join(line + "\n" for line in log).encode())
        else:
            self.send_body(404, b"not found")

    def resupd(self, what, body):
        state = self.server.state
        if what == "config":
            with state.lock:
                state.resupd_files = json.loads(body or b"[]")
            self.send_body(200, b"ok")
        elif what == "last":
            with state.lock:
                last = state.resupd_last
            self.send_body(200, base64.b64encode(last))
        elif what == "run":
            with state.lock:
                state.resupd_last = body
                files = list(state.resupd_files)
            out = bytearray()
            for f in files:
                data = base64.b64decode(f["data"])
                path = f["path"].encode()
                digest = f.get("digest") or text_digest(data)
                head = struct.pack("<I", len(path)) + path + struct.pack("<I", 32) + digest.encode()
                out += container_chunk(head + data, 1 if f.get("lzma") else 0)
            self.send_body(200, bytes(out), [("X-T39-ENCODING", "Chunked")])
        else:
            self.send_body(404, b"not found")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, state, context, plain_port_ref):
        super().__init__(("127.0.0.1", 0), Handler)
        self.state = state
        self.context = context
        self.connections = 0
        self.requests = 0
        self.resumed = 0
        self.connects = 0
        self.plain_port_ref = plain_port_ref

    @property
    def plain_port(self):
        return self.plain_port_ref[0]

    def finish_request(self, request, client_address):
        # The TLS handshake runs here, on the connection's own thread, so that a client that
        # never completes it does not hold up the accepting loop.
        with self.state.lock:
            self.connections += 1
        if self.context is None:
            super().finish_request(request, client_address)
            return
        try:
            request.settimeout(30)
            tls = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        if tls.session_reused:
            with self.state.lock:
                self.resumed += 1
        try:
            super().finish_request(tls, client_address)
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                tls.close()
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=900.0)
    parser.add_argument("--max-requests", type=int, default=200000)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="tarvune-loopback-")
    state = State(args.max_requests)

    def stop(*_):
        state.done.set()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    servers = []
    try:
        ca, cert, key = make_ca(folder, "test")
        _, ucert, ukey = make_ca(folder, "unknown")
        client_cert, client_key = make_client(folder, "test")
        plain_port = [0]

        def context(c, k, require_client=False):
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(c, k)
            if require_client:
                ctx.verify_mode = ssl.CERT_REQUIRED
                ctx.load_verify_locations(ca)
            return ctx

        servers = [Server(state, context(cert, key), plain_port),
                   Server(state, context(ucert, ukey), plain_port),
                   Server(state, None, plain_port),
                   Server(state, context(cert, key, True), plain_port)]
        plain_port[0] = servers[2].server_address[1]
        for s in servers:
            threading.Thread(target=s.serve_forever, args=(0.2,), daemon=True).start()

        def watch_stdin():
            try:
                while os.read(0, 4096):
                    pass
            except OSError:
                pass
            state.done.set()

        threading.Thread(target=watch_stdin, daemon=True).start()
        print(json.dumps({"tls": servers[0].server_address[1],
                          "unknown": servers[1].server_address[1],
                          "plain": plain_port[0], "mtls": servers[3].server_address[1],
                          "ca": ca, "client_cert": client_cert, "client_key": client_key,
                          "dir": folder}), flush=True)
        state.done.wait(args.lifetime)
    finally:
        for s in servers:
            s.shutdown()
            s.server_close()
        shutil.rmtree(folder, ignore_errors=True)
    # Daemon threads may still sit in a blocking call: leave without the interpreter's clean-up.
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
