#!/usr/bin/env python3
"""Writes the committed recordings from plans of keys, asking the real game
where each key goes.

A plan says what the player does: press a key, or wait a number of ticks.
Whether a key is read by a blocking wait (a menu) or found by a poll (the
fight), and where the game reseeds, is the game's business: the composer
plays the recording so far back headless after each step and, when the game
asks for something else than the next event, gives it a seed or lets the
key wait where the game blocks. Run it on purpose, after a change of
behaviour, then `make replays` for the traces:

    python3 tests/replays/compose.py build/gronak
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Key codes, as waitkey returns them; arrows are the extended pairs.
ESC, EXE, CTRL, OPTN, F6, VARS, CARET = 1, 28, 29, 58, 64, 70, 94
UP, LEFT, RIGHT, DOWN = (0, 72), (0, 75), (0, 77), (0, 80)


class Composer:
    def __init__(self, binary, first_seed):
        self.binary = binary
        self.events = []  # ("seed"|"idle"|"key", value)
        self.next_seed = first_seed

    def text(self, events=None, comments=()):
        lines = ["gronak-replay 1"] + ["# " + c for c in comments]
        run = 0
        for kind, value in (self.events if events is None else events):
            if kind == "idle":
                run += value
                continue
            if run:
                lines.append("idle %d" % run)
                run = 0
            lines.append("%s %d" % (kind, value))
        if run:
            lines.append("idle %d" % run)
        return "\n".join(lines) + "\n"

    def play(self, events):
        """Plays events back; returns (status, index of the event out of sync)."""
        # One line per event, so that the line number names the event.
        body = "gronak-replay 1\n" + "".join("%s %d\n" % e for e in events)
        with tempfile.NamedTemporaryFile("w", suffix=".rec", delete=False) as f:
            f.write(body)
            path = f.name
        try:
            r = subprocess.run([self.binary, "--replay", path, "--headless"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60)
        finally:
            os.unlink(path)
        if r.returncode == 0:
            return 0, None
        if r.returncode == 3:
            return 3, int(r.stderr.strip().rsplit(" ", 1)[1]) - 2
        sys.exit("composer: playback failed: " + r.stderr)

    def state(self):
        """The fighters' fields where the recording so far ends."""
        body = "gronak-replay 1\n" + "".join("%s %d\n" % e for e in self.events)
        with tempfile.NamedTemporaryFile("w", suffix=".rec", delete=False) as f:
            f.write(body)
            path = f.name
        try:
            out = subprocess.run([self.binary, "--replay", path, "--headless"], capture_output=True,
                                 text=True, timeout=60).stdout
        finally:
            os.unlink(path)
        fighters = {}
        for line in out.splitlines()[-2:]:
            words = line.split()
            fighters[words[0]] = {words[i]: int(words[i + 1]) for i in range(1, len(words), 2)}
        return fighters

    def bout_over(self):
        """True when the game no longer polls: a screen waits for a key."""
        return self.play(self.events + [("idle", 1)])[0] == 3

    def seed_if_asked(self):
        """Adds a seed where the game asks for one next: the one thing a key
        cannot answer."""
        n = len(self.events)
        status, at = self.play(self.events + [("key", 255)])
        if status == 0 or at != n:
            return
        status, at = self.play(self.events + [("seed", self.next_seed)])
        if status == 0 or at != n:
            self.events.append(("seed", self.next_seed))
            self.next_seed += 1

    def press(self, *codes):
        """The player presses a key: read at once, by a poll or by a wait."""
        for code in codes:
            self.seed_if_asked()
            self.events.append(("key", code))
            status, at = self.play(self.events)
            if status == 3:
                sys.exit("composer: the game does not take key %d at event %d" % (code, at))
        return self

    def wait(self, ticks):
        """The player lets the game poll `ticks` times, or until it stops
        polling (it waits for a key, or asks for a seed)."""
        self.seed_if_asked()
        chunk = 1
        while ticks > 0:
            step = min(chunk, ticks)
            trial = self.events + [("idle", 1)] * step
            status, at = self.play(trial)
            if status == 3:
                self.events = trial[:at]
                return self
            self.events = trial
            ticks -= step
            chunk = min(chunk * 2, 4096)
        return self

    def strike(self, code, ticks=4):
        """A strike, then a few ticks for it to land."""
        return self.press(code).wait(ticks)

    def write(self, name, comments):
        with open(os.path.join(HERE, name + ".rec"), "w") as f:
            f.write(self.text(comments=comments))
        print("wrote", name + ".rec", "(%d events)" % len(self.events))


def into_bout(c):
    """From the intro to the first tick of the first bout."""
    return c.press(ord("x")).press(EXE).press(EXE)


def close_in_and_strike(c, strikes, ticks, rounds=600):
    """Follows the opponent and strikes in turn until the bout is over."""
    for i in range(rounds):
        f = c.state()
        if f["ennemi"]["posx"] - f["mon_perso"]["posx"] > 2:
            c.press(*RIGHT).wait(1)
        else:
            c.strike(strikes[i % len(strikes)], ticks)
        if c.bout_over():
            return


def stand_close(c, rounds=2000):
    """Follows the opponent without striking until the bout is over."""
    for _ in range(rounds):
        f = c.state()
        if f["ennemi"]["posx"] - f["mon_perso"]["posx"] > 1:
            c.press(*RIGHT)
        c.wait(8)
        if c.bout_over():
            return


def won_bout(binary):
    c = into_bout(Composer(binary, 7))
    close_in_and_strike(c, [OPTN], 2)
    c.press(EXE).press(EXE)  # the prompt, the winner's screen, on to the level 2 screen
    c.write("won_bout", ["Into the first bout, close in and punch until the opponent falls;",
                         "then on to the level 2 screen."])


def lost_game(binary):
    c = into_bout(Composer(binary, 11))
    for _ in range(3):
        stand_close(c)  # the player stays close and never strikes
        c.press(EXE)    # the end-of-bout prompt
        c.press(EXE)    # the bout's last words, then the next level screen
    c.press(EXE)        # GAME OVER: back to the menu
    c.press(ESC).press(ord("z"))
    c.write("lost_game", ["The player stays close and never strikes: three bouts lost, the game over,",
                          "the menu with Fight ! again, then the exit screen."])


def menus(binary):
    c = Composer(binary, 1)
    c.press(ord("x"))
    c.press(*UP).press(*DOWN).press(*DOWN).press(ord("k"))
    c.press(EXE)                              # Aide
    c.press(EXE).press(*DOWN).press(*UP).press(ESC)  # a help page, back to the help menu
    c.press(*DOWN).press(EXE).press(ESC).press(ESC)  # the next item, back, back to the main menu
    c.press(*DOWN).press(*DOWN).press(EXE)    # Credits: the intro first
    for _ in range(6):
        c.press(EXE)
    c.wait(50)
    c.press(ESC).press(ESC).press(ord("q"))
    c.write("menus", ["The menu's marker both ways, the help menu and a page,",
                      "the credits, the exit screen."])


def panic(binary):
    c = into_bout(Composer(binary, 21))
    c.wait(10).press(F6).press(ESC)  # Esc on the panic screen only closes it
    c.wait(10).press(F6).press(F6)
    c.wait(5).press(ESC)             # back to the menu, the bout kept
    c.press(EXE).press(EXE)          # Retour au jeu, its level screen
    c.wait(5).press(ESC).press(ESC).press(EXE)
    c.write("panic", ["The panic screen twice, closed by Esc and by F6; the bout goes on,",
                      "is left for the menu and resumed, then the exit screen."])


def special_moves(binary):
    c = into_bout(Composer(binary, 31))
    combos = [CTRL, CTRL, CTRL, CTRL, OPTN, VARS, CTRL, OPTN, CARET, OPTN, OPTN, CARET]
    close_in_and_strike(c, combos, 6, rounds=150)
    c.write("special_moves", ["The four combinations tried in turn, close to the opponent."])


PLANS = {"won_bout": won_bout, "lost_game": lost_game, "menus": menus, "panic": panic,
         "special_moves": special_moves}

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: compose.py path/to/gronak [plan...]")
    for name in sys.argv[2:] or PLANS:
        PLANS[name](sys.argv[1])
