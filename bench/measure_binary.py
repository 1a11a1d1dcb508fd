#!/usr/bin/env python3
"""The real binary in a pseudo-terminal of 80 x 24, as a player would start
it: time to the first frame, CPU while the menu waits for a key, CPU and
bytes written during a paced bout at level 1 with no key pressed, peak
memory. Prints one line of "name value" pairs. ARGS go to the binary
(--versus: the same for the first bout of a versus match, whose bout screen
the second Enter passes as it passes the level screen).

usage: measure_binary.py PATH/TO/gronak [SECONDS [ARGS...]]
"""
import fcntl
import glob
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

FRAME_CORNER = "\u250c".encode()  # the frame's top-left corner: a frame is drawn


def cpu_ns(pid):
    """CPU time of every thread of pid, in nanoseconds (scheduler's count)."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        with open(path) as f:
            total += int(f.read().split()[0])
    return total


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


class Pty:
    def __init__(self, argv):
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("NO_COLOR", None)
        self.started = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
            os.execve(argv[0], argv, env)
        self.bytes = 0
        self.first_byte = None
        self.first_frame = None
        self.tail = b""
        self.seen = b""  # everything written since the last mark

    def drain(self, seconds):
        """Reads what the game writes for `seconds`; returns the byte count."""
        end = time.monotonic() + seconds
        got = 0
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return got
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return got
            if not data:
                return got
            now = time.monotonic()
            if self.first_byte is None:
                self.first_byte = now - self.started
            if self.first_frame is None and FRAME_CORNER in self.tail + data:
                self.first_frame = now - self.started
            self.tail = data[-8:]
            self.seen += data
            got += len(data)
            self.bytes += len(data)

    def send(self, keys):
        os.write(self.fd, keys)


def main():
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    game = Pty([binary, *sys.argv[3:]])
    out = {}
    # The intro plays for about 4 s, then waits for a key.
    game.drain(6.0)
    out["first_byte_ms"] = round(1000 * (game.first_byte or -1), 1)
    out["first_frame_ms"] = round(1000 * (game.first_frame or -1), 1)
    game.send(b"\r")  # past the intro: the main menu
    game.drain(1.0)
    out["menu_shown"] = int(b"GRONAK" in game.seen and b"Quitter" in game.seen)
    game.seen = b""
    c0 = cpu_ns(game.pid)
    menu_bytes = game.drain(seconds)
    out["menu_cpu_s"] = round((cpu_ns(game.pid) - c0) / 1e9, 5)
    out["menu_bytes"] = menu_bytes
    game.send(b"\r")  # "Fight !": the level screen
    game.drain(0.5)
    game.send(b"\r")  # any key: the bout
    game.drain(1.0)
    out["bout_shown"] = int(b"<<Health>>" in game.seen and b"ZZZZZZZZZZZZZZZZZZZZZ" in game.seen)
    c0 = cpu_ns(game.pid)
    bout_bytes = game.drain(seconds)
    cpu = (cpu_ns(game.pid) - c0) / 1e9
    out["bout_level1_cpu_s"] = round(cpu, 5)
    out["bout_level1_cpu_percent"] = round(100 * cpu / seconds, 3)
    out["bout_level1_bytes"] = bout_bytes
    out["peak_rss_kib"] = peak_rss_kib(game.pid)
    # [ESC] to the menu, [ESC] to the exit screen, a key to leave.
    for k in (b"\x1b", b"\x1b", b"x"):
        game.send(k)
        game.drain(0.5)
    pid, status = 0, 0
    for _ in range(30):  # a loaded machine may take a moment to exit
        pid, status = os.waitpid(game.pid, os.WNOHANG)
        if pid:
            break
        game.drain(0.1)
    if pid == 0:
        os.kill(game.pid, signal.SIGTERM)
        os.waitpid(game.pid, 0)
        out["exited_by_itself"] = 0
    else:
        out["exited_by_itself"] = 1
    print(" ".join(f"{k} {v}" for k, v in out.items()))


if __name__ == "__main__":
    main()
