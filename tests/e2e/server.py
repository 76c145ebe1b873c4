"""A local HTTP server for the tests: scripted answers per path and a log of requests.

Python API (the end-to-end harness):

    with TestServer() as server:
        server.route("/pdrop2/pdrop.dat", body=b"[ui]\r\ncaption=x\r\n")
        server.route("/big", size=40000, throttle=20000)
        server.route("/flaky", sequence=[{"status": 404}, {"status": 200, "body": "ok"}])
        ... server.url("/big") ... server.port ...
        server.requests("/big")  # list of dicts: method, path, target, host, headers, time
        server.bytes_sent("/big")  # body bytes sent for that path, all answers together

With tls=(certificate file, key file) the server speaks https instead (url() says so);
a client that refuses the certificate gets no answer. Every answer closes its connection. A path without a route gets 404 with a small HTML body.
Requests in absolute form ("GET http://host/path HTTP/1.1", as sent to a proxy) are routed
by their path, and the log records the host that was asked for ("host", without a default
":80"; "target" keeps the request target as sent). So the server can stand in for the
built-in server when it is the proxy: Wine's WinInet takes it from the http_proxy
environment variable or from ProxyEnable/ProxyServer under HKCU Internet Settings. As a
proxy it also tunnels CONNECT requests, for https clients, to other local servers.
require_proxy_login(user, password) makes it a proxy that logs its users on: a request in
absolute form without that user's Basic "Proxy-Authorization" gets 407 (logged with
"status": 407); requests sent to it as the server itself are answered as ever.

The answer fields are listed in server_answers.py, the control interface over HTTP (for
programs that cannot call Python, the Windows-side tests) in server_handler.py.

Command line: python3 server.py [--port N] [--port-file F]; prints "PORT <n>" when ready.
"""

import argparse
import base64
import os
import signal
import ssl
import sys
import threading
import time

from server_answers import Answer, Route, pattern  # noqa: F401  (pattern: for the callers of the server)
from server_handler import RequestHandler, ThreadingServer

NOT_FOUND_BODY = b"<html><body><h1>404 Not Found</h1></body></html>"


class TestServer:
    """The server on 127.0.0.1 with a free port; a context manager."""

    def __init__(self, port=0, tls=None):
        self._lock = threading.Lock()
        self._routes = {}
        self._log_entries = []
        self._sent = {}
        self._release = threading.Event()
        self._proxy_login = None
        self._server = ThreadingServer(("127.0.0.1", port), RequestHandler)
        self._server.owner = self
        self.scheme = "https" if tls else "http"
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*tls)
            self._server.tls = context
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
        return "%s://127.0.0.1:%d%s" % (self.scheme, self.port, path)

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

    def require_proxy_login(self, user, password):
        """From now on every request must carry this Basic proxy logon."""
        token = base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
        with self._lock:
            self._proxy_login = "Basic " + token

    def _logged_on(self, authorization):
        with self._lock:
            return self._proxy_login is None or (authorization or "").strip() == self._proxy_login

    def reset(self):
        with self._lock:
            self._proxy_login = None
            self._routes.clear()
            self._log_entries.clear()
            self._sent.clear()
            self._release.set()
            self._release = threading.Event()

    def requests(self, path=None):
        """The logged requests (control requests excluded), oldest first."""
        with self._lock:
            return [dict(e) for e in self._log_entries if path is None or e["path"] == path]

    def bytes_sent(self, path):
        """Body bytes written to clients for `path`, all answers together."""
        with self._lock:
            return self._sent.get(path, 0)

    def _count(self, path, size):
        with self._lock:
            self._sent[path] = self._sent.get(path, 0) + size

    def _released(self):
        with self._lock:
            return self._release

    def _next_answer(self, path):
        with self._lock:
            route = self._routes.get(path)
            return route.next_answer() if route else Answer(status=404, body=NOT_FOUND_BODY)

    def _log(self, method, path, target, host, headers, status=None):
        with self._lock:
            self._log_entries.append({"method": method, "path": path, "target": target,
                                      "host": host, "headers": [list(h) for h in headers],
                                      "time": time.time(), "status": status})


def main():
    parser = argparse.ArgumentParser(description="Local HTTP server for the tests")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", help="write the port number to this file when ready")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="serve https with this certificate")
    args = parser.parse_args()
    server = TestServer(args.port, tls=args.tls).start()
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
