#!/usr/bin/env python3
"""The real binary's window under Xvfb (X11), as a player would start it:
time to the first frame, CPU while the menu waits for a key, CPU of a paced
bout at level 1 with no key pressed, peak memory. Run it under xvfb-run.
Prints one line of "name value" pairs.

ARGS go to the binary after --window (--versus: a versus match's first bout).

usage: measure_window.py PATH/TO/gronak PATH/TO/gronak_window_probe [SECONDS [ARGS...]]
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_binary import cpu_ns, peak_rss_kib  # noqa: E402


def key(window, *names):
    subprocess.run(["xdotool", "key", "--window", window, "--delay", "50", *names], check=True)


def measure_cpu(out, name, pid, seconds):
    """CPU time the game takes over `seconds` of wall time, as NAME_cpu_s and NAME_cpu_percent."""
    c0 = cpu_ns(pid)
    time.sleep(seconds)
    cpu = (cpu_ns(pid) - c0) / 1e9
    out[f"{name}_cpu_s"] = round(cpu, 5)
    out[f"{name}_cpu_percent"] = round(100 * cpu / seconds, 3)


def main():
    binary, probe = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    env = dict(os.environ)
    for hint in ("SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION", "SDL_VIDEODRIVER"):
        env.pop(hint, None)  # the window's own choices
    line = subprocess.run([probe, binary, "--window", *sys.argv[4:]], env=env, capture_output=True, text=True,
                          check=True).stdout.split()
    probed = dict(zip(line[::2], line[1::2]))
    pid = int(probed["pid"])
    out = {"first_frame_ms": probed["glass_ms"], "first_picture_ms": probed["first_picture_ms"]}
    window = subprocess.run(["xdotool", "search", "--sync", "--name", "^GRONAK"], capture_output=True,
                            text=True, check=True).stdout.split()[0]
    time.sleep(5.0)  # the intro plays for about 4 s, then waits for a key
    key(window, "Return")  # past the intro: the main menu
    time.sleep(1.0)
    measure_cpu(out, "menu", pid, seconds)
    key(window, "Return")  # "Fight !": the level screen
    time.sleep(0.5)
    key(window, "Return")  # any key: the bout
    time.sleep(1.0)
    measure_cpu(out, "bout_level1", pid, seconds)
    out["peak_rss_kib"] = peak_rss_kib(pid)
    out["peak_rss_mib"] = round(out["peak_rss_kib"] / 1024, 1)
    os.kill(pid, signal.SIGTERM)
    print(" ".join(f"{k} {v}" for k, v in out.items()))


if __name__ == "__main__":
    main()
