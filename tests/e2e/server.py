"""A local HTTP server for the tests: scripted answers per path and a log of requests.

Python API (the end-to-end harness):

    with TestServer() as server:
        server.route("/pdrop2/pdrop.dat", body=b"[ui]\r\ncaption=x\r\n")
        server.route("/big", size=40000, throttle=20000)
        server.route("/flaky", sequence=[{"status": 404}, {"status": 200, "body": "ok"}])
        ... server.url("/big") ... server.port ...
        server.requests("/big")  # list of dicts: method, path, target, host, headers, time

Every answer closes its connection. A path without a route gets 404 with a small HTML body.
Requests in absolute form ("GET http://host/path HTTP/1.1", as sent to a proxy) are routed
by their path, and the log records the host that was asked for ("host", without a default
":80"; "target" keeps the request target as sent). So the server can stand in for the
built-in server when it is the proxy: Wine's WinInet takes it from the http_proxy
environment variable or from ProxyEnable/ProxyServer under HKCU Internet Settings.

Control interface over HTTP, for programs that cannot call Python (the Windows-side tests):

    POST /__control/route      JSON body: {"path": "/x", <answer fields>}
                               or {"path": "/x", "sequence": [{...}, {...}]}
    POST /__control/reset      forget all routes and requests, release hanging answers
    GET  /__control/requests   JSON list of logged requests; ?path=/x filters by path,
                               &format=text gives one line a request:
                               METHOD TAB PATH TAB TARGET TAB HOST
    GET  /__control/ping       "pong"

Answer fields (keyword arguments of route(), keys of the JSON objects):
    status          HTTP status code (default 200)
    body            text (encoded as UTF-8) or bytes
    body_b64        body bytes in base64 (JSON only)
    file            path of a file whose bytes are the body
    size            a generated body of that many bytes: byte i is i % 251 (see pattern())
    headers         dict of extra header lines
    content_length  None: the true length; "omit": no Content-Length header;
                    a number: announce that length (more than sent = cut short, then close)
    throttle        bytes per second while sending the body
    delay           seconds to wait before answering
    hang            true: never answer; the connection stays open until the server stops
                    or is reset
Command line: python3 server.py [--port N] [--port-file F]; prints "PORT <n>" when ready.
"""

import argparse
import base64
import http.server
import json
import os
import signal
import socketserver
import sys
import threading
import time
import urllib.parse

CONTROL_PREFIX = "/__control/"
NOT_FOUND_BODY = b"<html><body><h1>404 Not Found</h1></body></html>"


def pattern(size):
    """The generated body of `size` bytes that the `size` field stands for."""
    block = bytes(range(251))
    return (block * (size // 251 + 1))[:size]


class Answer:
    """One scripted answer, built from keyword arguments or a JSON object."""

    FIELDS = {"status", "body", "body_b64", "file", "size", "headers", "content_length",
              "throttle", "delay", "hang", "reason"}

    def __init__(self, status=200, body=b"", body_b64=None, file=None, size=None, headers=None,
                 content_length=None, throttle=None, delay=0, hang=False, reason=None):
        self.status = int(status)
        self.reason = reason
        if body_b64 is not None:
            body = base64.b64decode(body_b64)
        elif file is not None:
            with open(file, "rb") as f:
                body = f.read()
        elif size is not None:
            body = pattern(int(size))
        self.body = body.encode("utf-8") if isinstance(body, str) else bytes(body)
        self.headers = dict(headers or {})
        if content_length not in (None, "omit"):
            content_length = int(content_length)
        self.content_length = content_length
        self.throttle = int(throttle) if throttle else None
        self.delay = float(delay or 0)
        self.hang = bool(hang)

    @classmethod
    def from_json(cls, obj):
        unknown = set(obj) - cls.FIELDS
        if unknown:
            raise ValueError("unknown answer fields: %s" % ", ".join(sorted(unknown)))
        return cls(**obj)


class Route:
    """The answers for one path; successive requests take the next, the last one repeats."""

    def __init__(self, answers):
        if not answers:
            raise ValueError("a route needs at least one answer")
        self.answers = answers
        self.served = 0

    def next_answer(self):
        answer = self.answers[min(self.served, len(self.answers) - 1)]
        self.served += 1
        return answer


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TestServer/1"

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def _split_target(self):
        """(path with query, host asked for) of an origin-form or absolute-form target."""
        target = self.path
        host = self.headers.get("Host", "")
        if not target.startswith("/") and "://" in target:
            parts = urllib.parse.urlsplit(target)
            host = parts.netloc
            if parts.scheme == "http" and host.endswith(":80"):
                host = host[:-3]  # WinInet names the default port through a proxy
            target = parts.path or "/"
            if parts.query:
                target += "?" + parts.query
        return target, host

    def _handle(self):
        target, host = self._split_target()
        path = target.split("?", 1)[0]
        body = self._read_request_body()
        if path.startswith(CONTROL_PREFIX):
            return self._control(path[len(CONTROL_PREFIX):], target, body)
        self.server.owner._log(self.command, path, self.path, host, self.headers.items())
        self._answer(self.server.owner._next_answer(path))

    def _read_request_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = _handle

    def _answer(self, answer):
        owner = self.server.owner
        if answer.delay:
            owner._released().wait(answer.delay)
        if answer.hang:
            owner._released().wait()
            self.close_connection = True
            return
        self.send_response(answer.status, answer.reason)
        for name, value in answer.headers.items():
            self.send_header(name, str(value))
        if answer.content_length is None:
            self.send_header("Content-Length", str(len(answer.body)))
        elif answer.content_length != "omit":
            self.send_header("Content-Length", str(answer.content_length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if self.command != "HEAD":
            self._send_body(answer.body, answer.throttle)

    def _send_body(self, body, throttle):
        try:
            if not throttle:
                self.wfile.write(body)
                return
            piece = max(1, throttle // 20)
            started = time.monotonic()
            for offset in range(0, len(body), piece):
                self.wfile.write(body[offset:offset + piece])
                self.wfile.flush()
                due = started + (offset + piece) / throttle
                pause = due - time.monotonic()
                if pause > 0 and self.server.owner._released().wait(pause):
                    return
        except (BrokenPipeError, ConnectionResetError):
            pass

    def _control(self, command, target, body):
        owner = self.server.owner
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(target).query)
        try:
            if command == "ping":
                return self._reply(200, b"pong", "text/plain")
            if command == "reset" and self.command == "POST":
                owner.reset()
                return self._reply(200, b"ok", "text/plain")
            if command == "route" and self.command == "POST":
                request = json.loads(body.decode("utf-8"))
                path = request.pop("path")
                sequence = request.pop("sequence", None)
                owner.route(path, sequence=sequence, **request)
                return self._reply(200, b"ok", "text/plain")
            if command == "requests":
                entries = owner.requests(query.get("path", [None])[0])
                if query.get("format", [""])[0] == "text":
                    text = "".join("%s\t%s\t%s\t%s\n" % (e["method"], e["path"], e["target"], e["host"])
                                   for e in entries)
                    return self._reply(200, text.encode("utf-8"), "text/plain")
                return self._reply(200, json.dumps(entries).encode("utf-8"), "application/json")
        except (ValueError, KeyError, TypeError, OSError) as error:
            return self._reply(400, str(error).encode("utf-8"), "text/plain")
        return self._reply(404, b"unknown control command", "text/plain")

    def _reply(self, status, data, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        self.wfile.write(data)


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class TestServer:
    """The server on 127.0.0.1 with a free port; a context manager."""

    def __init__(self, port=0):
        self._lock = threading.Lock()
        self._routes = {}
        self._log_entries = []
        self._release = threading.Event()
        self._server = _Server(("127.0.0.1", port), _Handler)
        self._server.owner = self
        self.port = self._server.server_address[1]
        self._thread = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._released().set()
        self._server.shutdown()
        self._server.server_close()
        if self._thread:
            self._thread.join()

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def route(self, path, sequence=None, **answer):
        """Scripts the answers for `path` (exact match, query excluded)."""
        if sequence is not None:
            if answer:
                raise ValueError("give either a sequence or one answer")
            answers = [a if isinstance(a, Answer) else Answer.from_json(a) for a in sequence]
        else:
            answers = [Answer(**answer)]
        with self._lock:
            self._routes[path] = Route(answers)

    def reset(self):
        with self._lock:
            self._routes.clear()
            self._log_entries.clear()
            self._release.set()
            self._release = threading.Event()

    def requests(self, path=None):
        """The logged requests (control requests excluded), oldest first."""
        with self._lock:
            return [dict(e) for e in self._log_entries if path is None or e["path"] == path]

    def _released(self):
        with self._lock:
            return self._release

    def _next_answer(self, path):
        with self._lock:
            route = self._routes.get(path)
            return route.next_answer() if route else Answer(status=404, body=NOT_FOUND_BODY)

    def _log(self, method, path, target, host, headers):
        with self._lock:
            self._log_entries.append({"method": method, "path": path, "target": target,
                                      "host": host, "headers": [list(h) for h in headers],
                                      "time": time.time()})


def main():
    parser = argparse.ArgumentParser(description="Local HTTP server for the tests")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", help="write the port number to this file when ready")
    args = parser.parse_args()
    server = TestServer(args.port).start()
    stopped = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stopped.set())
    signal.signal(signal.SIGINT, lambda *_: stopped.set())
    if args.port_file:
        temp = args.port_file + ".part"
        with open(temp, "w") as f:
            f.write("%d\n" % server.port)
        os.replace(temp, args.port_file)
    print("PORT %d" % server.port, flush=True)
    while not stopped.wait(0.5):
        pass
    server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
