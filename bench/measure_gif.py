#!/usr/bin/env python3
"""The GIF of a whole game: how long `gronak --replay GAME --gif OUT` takes,
start to exit (the median, least and most of RUNS), against how long the
GIF lasts (its delays added up: the playback at 1x); its peak memory; its
size against what `gifsicle -O3` makes of the same GIF (when gifsicle is
there), at the default scale (2) and at 1.

usage: measure_gif.py GRONAK GAME.rec [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def gif_frames(path):
    """(frames, hundredths) of a GIF, read block by block."""
    data = open(path, "rb").read()
    assert data[:6] in (b"GIF87a", b"GIF89a"), path
    at = 13
    flags = data[10]
    if flags & 0x80:
        at += 3 << ((flags & 7) + 1)
    frames = hundredths = 0

    def skip_sub_blocks(at):
        while data[at]:
            at += data[at] + 1
        return at + 1

    while data[at] != 0x3B:
        if data[at] == 0x21:
            if data[at + 1] == 0xF9:
                hundredths += data[at + 4] | data[at + 5] << 8
            at = skip_sub_blocks(at + 2)
        elif data[at] == 0x2C:
            frames += 1
            local = data[at + 9]
            at += 10
            if local & 0x80:
                at += 3 << ((local & 7) + 1)
            at = skip_sub_blocks(at + 1)
        else:
            sys.exit(f"measure_gif: {path}: unknown block {data[at]:#x} at {at}")
    return frames, hundredths


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    binary, game = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 10
    work = tempfile.mkdtemp(prefix="gronak-gif-bench-")
    try:
        for scale in (2, 1):
            out = os.path.join(work, f"game-{scale}.gif")
            argv = [binary, "--replay", game, "--gif", out, "--force", "--screenshot-scale", str(scale)]
            times, rss_kib = [], 0
            for _ in range(runs):
                t0 = time.perf_counter()
                child = subprocess.Popen(argv, stdin=subprocess.DEVNULL)
                _, status, usage = os.wait4(child.pid, 0)
                times.append(time.perf_counter() - t0)
                if os.waitstatus_to_exitcode(status) != 0:
                    sys.exit(f"measure_gif: {' '.join(argv)} failed")
                rss_kib = max(rss_kib, usage.ru_maxrss)
            frames, hundredths = gif_frames(out)
            size = os.path.getsize(out)
            median = statistics.median(times)
            print(f"scale {scale}: {frames} frames, {hundredths / 100:.2f} s at 1x; written in "
                  f"{1000 * median:.0f} ms (median of {runs}; {1000 * min(times):.0f} to {1000 * max(times):.0f}), "
                  f"{hundredths / 100 / median:.0f} x faster than it plays; peak RSS {rss_kib / 1024:.1f} MiB")
            line = f"scale {scale}: {size} bytes"
            if shutil.which("gifsicle"):
                optimised = os.path.join(work, f"game-{scale}-O3.gif")
                subprocess.run(["gifsicle", "-O3", out, "-o", optimised], check=True)
                smallest = os.path.getsize(optimised)
                line += f"; gifsicle -O3: {smallest} bytes; ours / gifsicle's = {size / smallest:.3f}"
            else:
                line += " (no gifsicle here: nothing to compare with)"
            print(line)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
