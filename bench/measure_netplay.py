#!/usr/bin/env python3
"""A key's way to the other side's screen in a network match: two real
binaries in pseudo-terminals of 80 x 24 on 127.0.0.1, the guest reaching the
host through the test relay at a fixed 80 ms each way (no loss, no jitter).
In a quiet bout the host's player steps right and back; the time from writing the key
to the host's terminal to the first byte the guest's terminal gets that lands
in the arena (the fighters' rows, not the line of the round trip under the
frame) is the key's way to the screen. Ten keys, a second apart. Also the
round trip the legend shows. Prints one line of "name value" pairs.

With --rollbacks DELAY JITTER DROP SECONDS instead: a bout over the relay
of DELAY +- JITTER ms each way losing DROP % of the packets, both players
stepping left or right at random moments (2 to 4 keys a second each), for
SECONDS; each side's rollbacks a minute from its GRONAK_NETPLAY_LOG, their
split, and the ticks each played again on average. STALL, if given:
nothing of the guest's reaches the host for 3 s first (the relay's
SIGUSR1; as a machine that hangs: SIGSTOP does not stop a process here),
and the seconds counted begin a second after.

usage: measure_netplay.py PATH/TO/gronak PATH/TO/gronak_relay
       measure_netplay.py PATH/TO/gronak PATH/TO/gronak_relay --rollbacks DELAY JITTER DROP SECONDS [STALL]
"""
import os
import random
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from measure_binary import Pty  # noqa: E402

DELAY_MS = 80
TICK_MS = 30


class Rows:
    """Follows where a terminal's cursor is, row by row, through what ncurses
    writes: enough to tell a write in the arena from one elsewhere."""

    SEQUENCE = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z@])|\x1b[78()][0-9A-Za-z]?|\x1b.|[\r\n\b]|[^\x1b\r\n\b]+")

    def __init__(self):
        self.row = 1
        self.saved = 1

    def rows_written(self, data):
        """The rows that printable text of `data` lands on, in order."""
        rows = []
        for m in self.SEQUENCE.finditer(data):
            text = m.group(0)
            if m.group(2):
                params = [int(p) if p.isdigit() else 0 for p in m.group(1).split(b";")] if m.group(1) else []
                final = m.group(2)
                first = params[0] if params and params[0] else 1
                if final in (b"H", b"f"):
                    self.row = first
                elif final == b"d":
                    self.row = first
                elif final == b"A":
                    self.row -= first
                elif final == b"B":
                    self.row += first
            elif text == b"\x1b7":
                self.saved = self.row
            elif text == b"\x1b8":
                self.row = self.saved
            elif text == b"\n":
                self.row += 1
            elif text[:1] not in (b"\x1b", b"\r", b"\b"):
                rows.append(self.row)
        return rows


def free_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Screen:
    """A side's pseudo-terminal, with its cursor's row followed through every
    byte it gets since the start, and the row the ground was drawn on."""

    def __init__(self, pty):
        self.pty = pty
        self.rows = Rows()
        self.ground = None
        self.fed = 0

    def drain(self, seconds):
        """Reads for `seconds`; the rows that the new text lands on."""
        self.pty.drain(seconds)
        data = self.pty.seen[self.fed:]
        self.fed = len(self.pty.seen)
        at = data.find(b"ZZZZZZZZZZZZZZZZZZZZZ")
        if at >= 0:
            written = self.rows.rows_written(data[:at])
            self.ground = self.rows.row
            return written + self.rows.rows_written(data[at:])
        return self.rows.rows_written(data)


ROLLBACK = re.compile(rb"^(\d+) rollback to tick (\d+) from tick (\d+)$", re.M)


def rollbacks(binary, relay_binary, delay, jitter, drop, seconds, stall=False):
    """Both sides' rollbacks in a bout of `seconds` where both players move."""
    work = tempfile.mkdtemp(prefix="gronak-netplay-rollbacks-")
    os.environ["XDG_STATE_HOME"] = work
    host_port = free_port()
    relay = subprocess.Popen([relay_binary, "0", str(host_port), "--delay", str(delay), "--jitter", str(jitter),
                              "--drop", str(drop), "--duplicate", "1"], stdout=subprocess.PIPE, text=True)
    relay_port = int(relay.stdout.readline().split()[-1])
    logs = {side: os.path.join(work, side + ".log") for side in ("host", "guest")}
    os.environ["GRONAK_NETPLAY_LOG"] = logs["host"]
    host = Pty([binary, "--host", str(host_port), "--seed", "3"])
    host.drain(0.5)
    os.environ["GRONAK_NETPLAY_LOG"] = logs["guest"]
    guest = Pty([binary, "--join", f"127.0.0.1:{relay_port}"])
    del os.environ["GRONAK_NETPLAY_LOG"]
    out = {"line": f"{delay}+-{jitter}ms_{drop}%"}
    try:
        def both(t):
            end = time.monotonic() + t
            while time.monotonic() < end:
                host.drain(0.01)
                guest.drain(0.01)
        both(3.0)
        host.send(b"x")
        for key in (b"\r", b"\r"):  # "Fight !", then the bout's screen
            both(1.5)
            host.send(key)
        both(2.0)
        shown = b"ZZZZZZZZZZZZZZZZZZZZZ"
        if shown not in guest.seen or shown not in host.seen:
            out["error"] = "no_bout"
            return out
        if stall:
            both(2.0)
            relay.send_signal(signal.SIGUSR1)
            both(4.0)
            out["stall_s"] = 3
        pick = random.Random(7)
        start_ms = time.monotonic()
        next_key = {"host": start_ms + pick.uniform(0.25, 0.5), "guest": start_ms + pick.uniform(0.25, 0.5)}
        sides = {"host": host, "guest": guest}
        started = {side: os.path.getsize(logs[side]) for side in sides}
        while time.monotonic() - start_ms < seconds:
            for side, pty_ in sides.items():
                if time.monotonic() >= next_key[side]:
                    pty_.send(pick.choice((b"\x1b[C", b"\x1b[D")))
                    next_key[side] = time.monotonic() + pick.uniform(0.25, 0.5)
            both(0.005)
        elapsed = time.monotonic() - start_ms
        counts = {}
        for side in sides:
            with open(logs[side], "rb") as f:
                f.seek(started[side])
                found = ROLLBACK.findall(f.read())
            counts[side] = len(found)
            out[side + "_rollbacks_per_minute"] = round(60 * len(found) / elapsed, 1)
            if found:
                out[side + "_ticks_again_mean"] = round(sum(int(b) + 1 - int(a) for _, a, b in found) / len(found), 2)
        total = counts["host"] + counts["guest"]
        out["together_per_minute"] = round(60 * total / elapsed, 1)
        if total:
            out["host_share_percent"] = round(100 * counts["host"] / total, 1)
        return out
    finally:
        for side in (host, guest):
            try:
                os.kill(side.pid, 15)
                os.waitpid(side.pid, 0)
            except OSError:
                pass
        relay.terminate()
        relay.wait()


def main():
    binary, relay_binary = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3 and sys.argv[3] == "--rollbacks":
        delay, jitter, drop, seconds = (int(v) for v in sys.argv[4:8])
        out = rollbacks(binary, relay_binary, delay, jitter, drop, seconds, "STALL" in sys.argv[8:])
        print(" ".join(f"{k} {v}" for k, v in out.items()))
        return
    work = tempfile.mkdtemp(prefix="gronak-netplay-bench-")
    os.environ["XDG_STATE_HOME"] = work
    host_port = free_port()
    relay = subprocess.Popen([relay_binary, "0", str(host_port), "--delay", str(DELAY_MS), "--jitter", "0",
                              "--drop", "0", "--duplicate", "0"], stdout=subprocess.PIPE, text=True)
    relay_port = int(relay.stdout.readline().split()[-1])
    host = Screen(Pty([binary, "--host", str(host_port), "--seed", "3"]))
    host.drain(0.5)
    guest = Screen(Pty([binary, "--join", f"127.0.0.1:{relay_port}"]))
    out = {}
    try:
        for _ in range(30):  # the intro, which waits for a key at its end
            host.drain(0.1)
            guest.drain(0.1)
        host.pty.send(b"x")
        for key in (b"\r", b"\r"):  # "Fight !", then the bout's screen
            for _ in range(10):
                host.drain(0.05)
                guest.drain(0.05)
            host.pty.send(key)
        for _ in range(20):
            host.drain(0.05)
            guest.drain(0.05)
        ping = re.findall(rb"ping:(\d+)ms", host.pty.seen + guest.pty.seen)
        out["round_trip_ms"] = int(ping[-1]) if ping else -1
        if guest.ground is None:
            out["error"] = "no_bout_on_the_guest"
            return
        arena = {guest.ground - 3, guest.ground - 2, guest.ground - 1}
        own_arena = {host.ground - 3, host.ground - 2, host.ground - 1} if host.ground else set()
        ways, own = [], []
        for i in range(10):
            for _ in range(10):
                host.drain(0.05)
                guest.drain(0.05)
            sent = time.monotonic()
            host.pty.send(b"\x1b[C" if i % 2 == 0 else b"\x1b[D")  # a step right, then back
            shown = mine = None
            while time.monotonic() - sent < 2.0 and (shown is None or mine is None):
                if shown is None and arena.intersection(guest.drain(0.001)):
                    shown = time.monotonic()
                if mine is None and own_arena.intersection(host.drain(0.0005)):
                    mine = time.monotonic()
            if shown is not None:
                ways.append(1000 * (shown - sent))
            if mine is not None:
                own.append(1000 * (mine - sent))
        ways.sort()
        own.sort()
        out["keys_seen"] = len(ways)
        if own:
            out["own_screen_median_ms"] = round(own[len(own) // 2], 1)
        if ways:
            out["key_to_screen_median_ms"] = round(ways[len(ways) // 2], 1)
            out["key_to_screen_most_ms"] = round(ways[-1], 1)
            out["beyond_the_delay_median_ms"] = round(ways[len(ways) // 2] - DELAY_MS, 1)
            out["beyond_the_delay_most_ms"] = round(ways[-1] - DELAY_MS, 1)
            out["tick_ms"] = TICK_MS
    finally:
        for side in (host, guest):
            try:
                os.kill(side.pty.pid, 15)
                os.waitpid(side.pty.pid, 0)
            except OSError:
                pass
        relay.terminate()
        relay.wait()

        print(" ".join(f"{k} {v}" for k, v in out.items()))


if __name__ == "__main__":
    main()
