#!/usr/bin/env python3
"""Time from `gronak --continue FILE` to its first frame, in a pseudo-terminal
of 80 x 24: the whole recording played back at speed 0 first, unseen. Prints
the median and the spread of RUNS runs.

usage: measure_continue.py PATH/TO/gronak FILE.rec [RUNS]
"""
import os
import statistics
import sys
import tempfile

from measure_binary import Pty


def main():
    binary, recording = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    times = []
    with tempfile.TemporaryDirectory() as state:
        os.environ["XDG_STATE_HOME"] = state  # never the user's own kept game
        for _ in range(runs):
            game = Pty([binary, "--continue", recording])
            while game.first_frame is None and game.drain(0.2):
                pass
            game.drain(0.1)
            times.append(1000 * (game.first_frame or -1))
            os.kill(game.pid, 15)
            os.waitpid(game.pid, 0)
    print(f"continue_first_frame_ms_median {statistics.median(times):.1f} "
          f"min {min(times):.1f} max {max(times):.1f} runs {runs}")


if __name__ == "__main__":
    main()
