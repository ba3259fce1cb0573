#!/usr/bin/env python3
"""A stand-in for the maker's web server, for the tests: serves what the test
puts on it, and answers as the test tells it to.

    maker_server.py PORT

Listens on 127.0.0.1:PORT. Control requests, all from the test:
    PUT /PATH                  the body becomes the resource at /PATH
    GET /__set?path=/PATH&...  how /PATH answers from now on:
        status=N      answer with status N (404, 500, ...) and a short page
        cut=N         announce the whole length but send only N bytes, then close
        nolength=1    send no Content-Length; the end of the body closes the connection
        hold=N        send N bytes, then wait for /__release before the rest
        chunk=N, delay_ms=M   send N bytes at a time, M ms apart
    GET /__release             lets held bodies go on
    GET /__keygen?key=NAME     makes an RSA 3072 key pair NAME (openssl genpkey)
                               and answers its public key (PEM)
    GET /__sign?key=NAME&version=N[&path=/PATH][&out=/PATH]
                               makes the signed manifest of the resource at path
                               (default the database) as version N with key NAME
                               and serves it at out (default vizuz.sig beside it)
    GET /__requests            the paths requested so far, one a line
    GET /__ping                answers "pong"
    GET /__quit                answers, then the server ends
The server also ends by itself after ten minutes without a request, so that a
test that dies never leaves it behind.
"""
import base64
import hashlib
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

IDLE_LIMIT = 600
DATABASE = "/live_update/wardendb/vizuz.dat"
KEYS = tempfile.mkdtemp(prefix="qx_maker_keys_")


def key_file(name, part):
    if not name.isalnum():
        raise ValueError("key names are letters and digits")
    return os.path.join(KEYS, "%s.%s.pem" % (name, part))


def keygen(name):
    private = key_file(name, "private")
    subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:3072",
                    "-out", private], check=True, capture_output=True)
    public = subprocess.run(["openssl", "pkey", "-in", private, "-pubout"], check=True,
                            capture_output=True).stdout
    with open(key_file(name, "public"), "wb") as f:
        f.write(public)
    return public


def manifest(name, version, body):
    """The release manifest of body, signed by key name (PKCS #1 v1.5, SHA-256)."""
    text = ("version %d\nsize %d\nsha256 %s\n" % (version, len(body), hashlib.sha256(body).hexdigest())).encode()
    signature = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key_file(name, "private")],
                               input=text, check=True, capture_output=True).stdout
    return text + b"signature " + base64.b64encode(signature) + b"\n"


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.resources = {}
        self.behaviour = {}
        self.requests = []
        self.release = threading.Event()
        self.last_request = time.monotonic()


STATE = State()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def log_error(self, fmt, *args):
        sys.stderr.write("maker_server: %s\n" % (fmt % args))

    def answer(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_PUT(self):
        STATE.last_request = time.monotonic()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with STATE.lock:
            STATE.resources[urllib.parse.urlsplit(self.path).path] = body
        self.answer(200, b"stored")

    def do_GET(self):
        STATE.last_request = time.monotonic()
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/__ping":
            return self.answer(200, b"pong")
        if url.path == "/__quit":
            self.answer(200, b"bye")
            threading.Thread(target=self.server.shutdown, daemon=True).start()
            return
        if url.path == "/__set":
            path = query.pop("path", "")
            with STATE.lock:
                STATE.behaviour[path] = {k: int(v) for k, v in query.items()}
                STATE.release.clear()
            return self.answer(200, b"set")
        if url.path == "/__release":
            STATE.release.set()
            return self.answer(200, b"released")
        if url.path == "/__keygen":
            return self.answer(200, keygen(query["key"]))
        if url.path == "/__sign":
            path = query.get("path", DATABASE)
            out = query.get("out", path.rsplit("/", 1)[0] + "/vizuz.sig")
            with STATE.lock:
                body = STATE.resources.get(path)
            if body is None:
                return self.answer(404, b"no such resource")
            signed = manifest(query["key"], int(query["version"]), body)
            with STATE.lock:
                STATE.resources[out] = signed
                STATE.behaviour.pop(out, None)
            return self.answer(200, signed)
        if url.path == "/__requests":
            with STATE.lock:
                text = "".join(p + "\n" for p in STATE.requests)
            return self.answer(200, text.encode())
        self.serve(url.path)

    def serve(self, path):
        with STATE.lock:
            STATE.requests.append(path)
            body = STATE.resources.get(path)
            how = dict(STATE.behaviour.get(path, {}))
        if body is None:
            return self.answer(404, b"<html>404 Not Found</html>", "text/html")
        if "status" in how:
            return self.answer(how["status"], b"<html>Server error</html>", "text/html")
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if how.get("nolength"):
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        send = body[:how["cut"]] if "cut" in how else body
        chunk = how.get("chunk") or len(send) or 1
        delay = how.get("delay_ms", 0) / 1000.0
        hold = how.get("hold")
        sent = 0
        try:
            while sent < len(send):
                end = min(len(send), sent + chunk)
                if hold is not None and sent < hold <= end:
                    end = hold
                self.wfile.write(send[sent:end])
                self.wfile.flush()
                sent = end
                if hold is not None and sent == hold:
                    STATE.release.wait(60)
                elif delay:
                    time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError):
            pass
        if "cut" in how or how.get("nolength"):
            self.close_connection = True


def main():
    port = int(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True

    def watch_idle():
        while True:
            time.sleep(5)
            if time.monotonic() - STATE.last_request > IDLE_LIMIT:
                server.shutdown()
                return

    threading.Thread(target=watch_idle, daemon=True).start()
    try:
        server.serve_forever()
    finally:
        shutil.rmtree(KEYS, ignore_errors=True)


if __name__ == "__main__":
    main()
