"""The local test server's scripted answers, as the other tests rely on them."""

import json
import socket
import ssl
import threading
import time
import unittest
import urllib.error
import urllib.request

from harness import tls_dir, tls_files
from server import TestServer, pattern


def raw_get(port, target, timeout=5):
    """Sends one GET with `target` as written and returns (status line, head, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(("GET %s HTTP/1.1\r\nHost: ignored.example\r\n\r\n" % target).encode())
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode().split("\r\n")
    return lines[0], lines[1:], body


class TestServerTest(unittest.TestCase):
    def setUp(self):
        self.server = TestServer().start()
        self.addCleanup(self.server.stop)

    def test_sequence_then_last_answer_repeats_and_unknown_paths_are_404(self):
        self.server.route("/f", sequence=[{"status": 404}, {"body": "ok"}])
        statuses = [raw_get(self.server.port, "/f")[0] for _ in range(3)]
        self.assertEqual(statuses, ["HTTP/1.1 404 Not Found", "HTTP/1.1 200 OK", "HTTP/1.1 200 OK"])
        self.assertIn("404", raw_get(self.server.port, "/nothing")[0])

    def test_absolute_form_is_routed_by_path_and_logs_the_host(self):
        self.server.route("/software2.xml", body=b"list")
        status, _, body = raw_get(self.server.port, "http://update.example.com:80/software2.xml?x=1")
        self.assertEqual((status, body), ("HTTP/1.1 200 OK", b"list"))
        [entry] = self.server.requests("/software2.xml")
        self.assertEqual(entry["host"], "update.example.com")
        self.assertEqual(entry["target"], "http://update.example.com:80/software2.xml?x=1")

    def test_length_omitted_or_claiming_more_than_sent(self):
        self.server.route("/omit", size=1000, content_length="omit")
        self.server.route("/short", size=1000, content_length=5000)
        _, head, body = raw_get(self.server.port, "/omit")
        self.assertFalse(any(h.lower().startswith("content-length") for h in head))
        self.assertEqual(body, pattern(1000))
        _, head, body = raw_get(self.server.port, "/short")
        self.assertIn("Content-Length: 5000", head)
        self.assertEqual(body, pattern(1000))

    def test_throttle_and_delay_slow_the_answer(self):
        self.server.route("/slow", size=4000, throttle=8000, delay=0.3)
        started = time.monotonic()
        _, _, body = raw_get(self.server.port, "/slow")
        self.assertEqual(len(body), 4000)
        self.assertGreater(time.monotonic() - started, 0.7)

    def test_hang_answers_nothing_until_reset(self):
        self.server.route("/hang", hang=True)
        result = {}

        def client():
            result["answer"] = raw_get(self.server.port, "/hang", timeout=10)

        thread = threading.Thread(target=client)
        thread.start()
        thread.join(0.5)
        self.assertTrue(thread.is_alive(), "answered while it should hang")
        self.server.reset()
        thread.join(5)
        self.assertFalse(thread.is_alive())
        self.assertEqual(result["answer"][0], "", "the connection closes without an answer")

    def test_control_interface(self):
        def control(method, command, body=None):
            request = urllib.request.Request(self.server.url("/__control/" + command), method=method,
                                             data=json.dumps(body).encode() if body else None)
            with urllib.request.urlopen(request) as answer:
                return answer.read()

        control("POST", "route", {"path": "/x", "status": 201, "body_b64": "aGk=", "headers": {"X-A": "1"}})
        status, head, body = raw_get(self.server.port, "/x")
        self.assertEqual((status, body), ("HTTP/1.1 201 Created", b"hi"))
        self.assertIn("X-A: 1", head)
        self.assertEqual(control("GET", "requests?path=/x&format=text").decode(),
                         "GET\t/x\t/x\tignored.example\n")
        control("POST", "reset")
        self.assertEqual(json.loads(control("GET", "requests")), [])
        with self.assertRaises(urllib.error.HTTPError) as error:
            control("POST", "route", {"path": "/y", "colour": "red"})
        self.assertEqual(error.exception.code, 400)


class TlsTestServerTest(unittest.TestCase):
    """The https server: its answers reach a client that trusts the test web authority,
    and a client that refuses the certificate gets nothing and leaves no request."""

    def test_trusted_and_untrusted_certificates(self):
        trusting = ssl.create_default_context(cafile=str(tls_dir() / "tls-ca.crt"))
        for trusted in (True, False):
            with self.subTest(trusted=trusted), TestServer(tls=tls_files(trusted)) as server:
                server.route("/x", body=b"secret")
                self.assertTrue(server.url("/x").startswith("https://127.0.0.1:"))
                if trusted:
                    with urllib.request.urlopen(server.url("/x"), context=trusting) as answer:
                        self.assertEqual(answer.read(), b"secret")
                    self.assertEqual(len(server.requests("/x")), 1)
                else:
                    with self.assertRaises(urllib.error.URLError):
                        urllib.request.urlopen(server.url("/x"), context=trusting)
                    self.assertEqual(server.requests(), [])


if __name__ == "__main__":
    unittest.main()
