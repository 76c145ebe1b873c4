"""Bytes fetched to install after the server cuts the installer's answer once."""

from harness import EXE, GAME_NUMBER, Display, StandIns, gbk, signed_installer, wait_for
from scene import CAPTION, LATEST, SCREEN
from server import TestServer
from warm_prefix import WarmPrefix


def bench_resume(results):
    """The whole install path with the built-in installer address, whose answer the
    server cuts once; the next attempt may continue it (the server honours ranges)."""
    print("resume after one cut", flush=True)
    display = Display(f"{SCREEN[0]}x{SCREEN[1]}x24")
    warm = WarmPrefix("bench-resume", display)
    server = TestServer().start()
    installer = "/download/dazarad.exe"
    body = signed_installer("publisher").read_bytes()
    validator = {"ETag": '"bench"'}
    figures = []
    try:
        server.route("/pdrop2/pdrop.dat", body=gbk(f"[forceupdate]\nlatest={LATEST}\n[ui]\ncaption={CAPTION}\n"))
        server.route(f"/pdrop2/games/{GAME_NUMBER}.dat", status=404)
        server.route("/software2.xml", body=b"<software/>")
        standins = StandIns(warm.prefix)
        env = standins.env(main_options="exit_after_message=1")
        env["http_proxy"] = server.url("/")
        for share in (60, 95):
            standins.installer.path.unlink(missing_ok=True)
            server.route(installer, sequence=[
                {"body": body, "cut_at": len(body) * share // 100, "headers": validator, "ranges": True},
                {"body": body, "headers": validator, "ranges": True}])
            before = server.bytes_sent(installer)
            warm.run(EXE, [server.url("/pdrop2/")], extra_env=env, timeout=300)
            sent = server.bytes_sent(installer) - before
            figures.append((share, sent, standins.installer.values("args") == ["/S"]))
            wait_for(lambda: standins.main.values("exit"), 30, interval=0.1)
    finally:
        server.stop()
        warm.close()
        display.stop()
    for share, sent, installed in figures:
        ratio = sent / len(body)
        results.add(f"bytes fetched to install after one cut at {share} %",
                    f"{ratio:.3f} ({sent:,} for {len(body):,}{'' if installed else '; NOT installed'})",
                    "<= 1.02, installed", ratio <= 1.02 and installed)
