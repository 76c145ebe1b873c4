"""A throwaway RFC 3161 time-stamp authority on 127.0.0.1 for the release's tests: a root
(tsa-ca.crt) and a time-stamping certificate it issued, made with openssl in a folder,
and an HTTP server that answers each time-stamp query with `openssl ts -reply`, or with
garbage when told to."""

import http.server
import subprocess
import tempfile
import threading
from pathlib import Path

TSA_CONFIG = """\
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = {folder}/serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def openssl(*arguments, data=None):
    return subprocess.run(["openssl", *arguments], input=data, check=True, capture_output=True, timeout=120).stdout


def make_authority(folder):
    """The root and its time-stamping certificate in `folder`; returns the root's path."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(folder / "tsa-ca.key"),
            "-out", str(folder / "tsa-ca.crt"), "-days", "30", "-subj", "/CN=Test Time-Stamp Root",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", str(folder / "tsa.key"), "-out", str(folder / "tsa.csr"),
            "-subj", "/CN=Test Time-Stamp Authority")
    (folder / "tsa.ext").write_text("basicConstraints = critical, CA:FALSE\n"
                                    "keyUsage = critical, digitalSignature\n"
                                    "extendedKeyUsage = critical, timeStamping\n")
    openssl("x509", "-req", "-in", str(folder / "tsa.csr"), "-CA", str(folder / "tsa-ca.crt"),
            "-CAkey", str(folder / "tsa-ca.key"), "-CAcreateserial", "-days", "30",
            "-extfile", str(folder / "tsa.ext"), "-out", str(folder / "tsa.crt"))
    (folder / "serial").write_text("01\n")
    (folder / "tsa.cnf").write_text(TSA_CONFIG.format(folder=folder))
    return folder / "tsa-ca.crt"


class TimestampServer:
    """Serves the authority in `folder` (see make_authority) on a free port of 127.0.0.1;
    with `garbage`, every answer is bytes that are no time-stamp reply."""

    def __init__(self, folder, garbage=False):
        self.folder = Path(folder)
        self.garbage = garbage
        self.queries = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                server.queries += 1
                body = b"not a time stamp\n" if server.garbage else server.reply(query)
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/tsa"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def reply(self, query):
        with tempfile.TemporaryDirectory() as scratch:
            (Path(scratch) / "query.tsq").write_bytes(query)
            openssl("ts", "-reply", "-config", str(self.folder / "tsa.cnf"), "-queryfile", str(Path(scratch) / "query.tsq"),
                    "-inkey", str(self.folder / "tsa.key"), "-signer", str(self.folder / "tsa.crt"),
                    "-chain", str(self.folder / "tsa-ca.crt"), "-out", str(Path(scratch) / "reply.tsr"))
            return (Path(scratch) / "reply.tsr").read_bytes()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(timeout=10)
