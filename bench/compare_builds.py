#!/usr/bin/env python3
"""What the window costs those who do not open it: the same figures for the
build under test and for a build of the same sources without SDL2, run in
turn (A, B, A, B, ...) so that the machine's load weighs on both alike.

  start to exit of --version, --help and a tiny headless playback;
  a terminal game's first frame and peak memory (pseudo-terminal, 80 x 24);
  a headless playback of a whole game: time, and instructions under
  callgrind when valgrind is there.

Each figure is the median of the runs, with the least and the most.

usage: compare_builds.py GRONAK GRONAK_WITHOUT_SDL2 TINY.rec WHOLE.rec [RUNS]
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_binary import Pty, peak_rss_kib  # noqa: E402


def start_to_exit_ms(argv):
    """One run from spawn to exit, output thrown away."""
    with open(os.devnull, "wb") as null:
        t0 = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[
            (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
            (os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"compare_builds: {' '.join(argv)} failed")
    return 1000 * elapsed


def terminal_game(binary):
    """First frame after fork (ms), then peak RSS (KiB) once a bout is on."""
    game = Pty([binary])
    deadline = time.monotonic() + 5
    while game.first_frame is None and time.monotonic() < deadline:
        game.drain(0.05)
    first = 1000 * (game.first_frame or float("nan"))
    game.send(b"x")  # past the intro: the main menu
    game.drain(0.5)
    game.send(b"\r")  # Fight !
    game.drain(0.3)
    game.send(b"\r")  # the level screen: the bout
    game.drain(1.0)
    rss = peak_rss_kib(game.pid)
    os.kill(game.pid, signal.SIGTERM)
    os.waitpid(game.pid, 0)
    os.close(game.fd)
    return first, rss


def instructions(argv):
    """Instructions of one run under callgrind, or None without valgrind."""
    if not shutil.which("valgrind"):
        return None
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in r.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    return None


def spread(values, unit, digits=1):
    m = statistics.median(values)
    return m, f"{m:.{digits}f} {unit} ({min(values):.{digits}f} to {max(values):.{digits}f})"


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    ours, bare, tiny, whole = sys.argv[1:5]
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    builds = {"ours": ours, "bare": bare}
    print(f"measured: {ours} (the window as a module) against {bare} (no SDL2), "
          f"{runs} runs each, in turn")

    cases = [("--version", ["--version"]), ("--help", ["--help"]),
             ("a tiny headless playback", ["--replay", tiny, "--headless"])]
    for name, args in cases:
        times = {b: [] for b in builds}
        for _ in range(runs):
            for b, path in builds.items():
                times[b].append(start_to_exit_ms([path] + args))
        mo, so = spread(times["ours"], "ms", 2)
        mb, sb = spread(times["bare"], "ms", 2)
        print(f"{name}, start to exit: {so}; without SDL2 {sb}: {mo / mb:.2f} x (target: within 1.2 x)")

    frames = {b: [] for b in builds}
    rss = {b: [] for b in builds}
    for _ in range(max(3, runs // 4)):
        for b, path in builds.items():
            f, r = terminal_game(path)
            frames[b].append(f)
            rss[b].append(r / 1024)
    mo, so = spread(frames["ours"], "ms")
    mb, sb = spread(frames["bare"], "ms")
    print(f"terminal game, start to first frame: {so}; without SDL2 {sb}: {mo / mb:.2f} x (target: within 1.2 x)")
    _, so = spread(rss["ours"], "MiB")
    _, sb = spread(rss["bare"], "MiB")
    print(f"terminal game, peak RSS in a bout: {so}; without SDL2 {sb} (target: at most 5 MiB)")

    times = []
    for _ in range(max(3, runs // 2)):
        times.append(start_to_exit_ms([ours, "--replay", whole, "--headless"]))
    _, s = spread(times, "ms")
    print(f"headless playback of a whole game ({whole}), start to exit: {s}")
    n = instructions([ours, "--replay", whole, "--headless"])
    if n is None:
        print("instructions of that playback: valgrind is not installed")
    else:
        print(f"instructions of that playback (callgrind): {n / 1e6:.1f} million "
              "(target: within 1.05 x of 86.4 million, measured once on the same recording for the sources "
              "before the glyph table was shared, built without SDL2: see bench/README.md)")


if __name__ == "__main__":
    main()
