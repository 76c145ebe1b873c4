"""The test server on the wire: each request routed by its path (a proxy's absolute form
too), answered as scripted, CONNECT tunnels to local servers, and the control interface.

Control interface over HTTP, for programs that cannot call Python (the Windows-side tests):

    POST /__control/route      JSON body: {"path": "/x", <answer fields>}
                               or {"path": "/x", "sequence": [{...}, {...}]}
    POST /__control/reset      forget all routes and requests, release hanging answers
    GET  /__control/requests   JSON list of logged requests; ?path=/x filters by path,
                               &format=text gives one line a request:
                               METHOD TAB PATH TAB TARGET TAB HOST
    GET  /__control/ping       "pong"
"""

import http.server
import json
import select
import socket
import socketserver
import ssl
import sys
import time
import urllib.parse

from server_answers import Answer, pattern

CONTROL_PREFIX = "/__control/"


class RequestHandler(http.server.BaseHTTPRequestHandler):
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
        owner = self.server.owner
        proxied = not self.path.startswith("/")
        if proxied and not owner._logged_on(self.headers.get("Proxy-Authorization")):
            owner._log(self.command, path, self.path, host, self.headers.items(), status=407)
            return self._answer(Answer(status=407, body=b"log on first",
                                       headers={"Proxy-Authenticate": 'Basic realm="test proxy"'}), path)
        owner._log(self.command, path, self.path, host, self.headers.items())
        self._answer(owner._next_answer(path).for_request(self.headers), path)

    def _read_request_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = _handle

    def do_CONNECT(self):
        """A tunnel to another local server, as a proxy gives an https client; logged with
        the method CONNECT and the "host:port" asked for as path, target and host."""
        owner = self.server.owner
        owner._log("CONNECT", self.path, self.path, self.path, self.headers.items())
        host, _, port = self.path.rpartition(":")
        self.close_connection = True
        if host not in ("127.0.0.1", "localhost") or not port.isdigit():
            self.send_error(403, "tunnels only to local servers")
            return
        try:
            upstream = socket.create_connection((host, int(port)), timeout=10)
        except OSError:
            self.send_error(502)
            return
        with upstream:
            self.send_response(200, "Connection established")
            self.end_headers()
            self.wfile.flush()
            self._relay(self.connection, upstream, owner._released())

    @staticmethod
    def _relay(client, upstream, released):
        ends = [client, upstream]
        while not released.is_set():
            readable, _, _ = select.select(ends, [], [], 0.5)
            for end in readable:
                try:
                    data = end.recv(65536)
                except OSError:
                    return
                if not data:
                    return
                (upstream if end is client else client).sendall(data)

    def _answer(self, answer, path):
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
            self._send_body(answer, path)

    def _send_body(self, answer, path):
        try:
            if answer.trickle:
                self._send_trickle(answer)
            elif answer.pause:
                after, seconds = answer.pause
                self._send_at(answer.body[:after], answer.throttle, path)
                self.wfile.flush()
                if not self.server.owner._released().wait(seconds):
                    self._send_at(answer.body[after:], answer.throttle, path)
            else:
                body = answer.body if answer.cut_at is None else answer.body[:answer.cut_at]
                self._send_at(body, answer.throttle, path)
                while answer.endless and not self.server.owner._released().is_set():
                    self._send_at(pattern(65536), answer.throttle)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def _send_trickle(self, answer):
        released = self.server.owner._released()
        body = answer.body
        offset = 0
        while offset < len(body) or answer.endless:
            self.wfile.write(body[offset:offset + 1] if offset < len(body) else b"x")
            self.wfile.flush()
            offset += 1
            if released.wait(answer.trickle):
                return

    def _send_at(self, body, throttle, path=None):
        if not throttle:
            self.wfile.write(body)
            self.server.owner._count(path, len(body))
            return
        piece = max(1, throttle // 20)
        started = time.monotonic()
        for offset in range(0, len(body), piece):
            self.wfile.write(body[offset:offset + piece])
            self.wfile.flush()
            self.server.owner._count(path, len(body[offset:offset + piece]))
            due = started + (offset + piece) / throttle
            pause = due - time.monotonic()
            if pause > 0 and self.server.owner._released().wait(pause):
                return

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


class ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    tls = None  # an ssl.SSLContext for https

    def get_request(self):
        connection, address = super().get_request()
        if self.tls:
            # The handshake runs on the request's own thread, so that a client that
            # never finishes it holds up no one else.
            connection = self.tls.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address

    def handle_error(self, request, client_address):
        # A client that refuses the certificate or goes away mid-answer is an outcome the
        # tests look for, not a fault of the server.
        if isinstance(sys.exc_info()[1], (ssl.SSLError, ConnectionError, OSError)):
            return
        super().handle_error(request, client_address)
