"""An X display of a scenario's own, for the windows it shows."""

import os
import socket
import subprocess
from pathlib import Path

from records import wait_for


class Display:
    """An Xvfb server of the scenario's own on a free display number. It never resets: a
    server resets when its last client leaves, and drops a client connecting meanwhile
    (Wine opens a connection per thread, so a program can be that client)."""

    def __init__(self, size="1024x768x24", log=None):
        """`log`: a file for what the server prints (why it went away, say)."""
        read_fd, write_fd = os.pipe()
        with open(log or os.devnull, "ab") as output:
            self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp",
                                          "-noreset"],
                                         pass_fds=(write_fd,), stdout=output, stderr=subprocess.STDOUT)
        os.close(write_fd)
        with os.fdopen(read_fd) as reader:
            number = reader.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def env(self):
        return {"DISPLAY": self.name}

    def screenshot(self, path, window="root"):
        subprocess.run(["import", "-display", self.name, "-window", window, str(path)], check=True, timeout=60)
        return Path(path)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, text=True, timeout=60)

    def visible_windows_named(self, pattern, timeout=10):
        """The visible windows whose name matches `pattern`, waited for: the program's
        taskbar window, which bears the caption, is shown just after its skinned window."""
        return wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", pattern).stdout.split(), timeout)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.proc.wait()

    def stop_for_good(self):
        """Stops the server, and returns a display name where no server can answer, to use
        in its place: the freed number could be taken over by a server started beside it,
        so the name is a port of 127.0.0.1 that this process holds bound but does not
        listen on (every connection is refused). Close the returned socket to free it."""
        self.stop()
        holder = socket.socket()
        holder.bind(("127.0.0.1", 0))
        return f"127.0.0.1:{holder.getsockname()[1] - 6000}", holder
