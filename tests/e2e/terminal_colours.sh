#!/usr/bin/env bash
# With colours, the frame is in the LCD's and everything around it in the
# terminal's own, cell for cell; an update inside the frame (the menu's
# marker moving) writes no colour change at all; after the game, text in
# the pane has the terminal's colours again.
source "$(dirname "$0")/lib/tmux.bash"

new_server
$T new-session -d -s game -x 60 -y 16 \
  "while [ ! -e '$WORK/go' ]; do sleep 0.05; done; LC_ALL=C.UTF-8 TERM=tmux-256color '$BIN' --speed 0; echo \$? > '$WORK/status'; printf 'after\n'; sleep 600"
$T pipe-pane -t game -o "cat >> '$WORK/bytes'"
touch "$WORK/go"
past_intro "colours"

# Cell by cell, as the pane holds them: the frame's cells (the corners'
# box, 23 x 10) in the LCD's colours, every other cell with a character in
# the terminal's own; the legend is there.
$T capture-pane -e -p >"$WORK/menu"
python3 - "$WORK/menu" <<'PY' || fail "the colours are not where they belong: $(cat -v "$WORK/menu")"
import re, sys
LCD = ("236", "188")
fg = bg = None
grid = []
for line in open(sys.argv[1], encoding="utf-8").read().split("\n"):
    row = []
    for m in re.finditer(r"\x1b\[([0-9;]*)m|([^\x1b])", line):
        if m.group(2) is not None:
            row.append((m.group(2), (fg, bg)))
            continue
        codes = (m.group(1) or "0").split(";")
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == "0": fg = bg = None
            elif c == "39": fg = None
            elif c == "49": bg = None
            elif c in ("38", "48"):
                if c == "38": fg = codes[i + 2]
                else: bg = codes[i + 2]
                i += 2
            i += 1
    grid.append(row)
top = next(y for y, r in enumerate(grid) if any(ch == "\u250c" for ch, _ in r))
left = next(x for x, (ch, _) in enumerate(grid[top]) if ch == "\u250c")
legend = False
for y, row in enumerate(grid):
    for x, (ch, colours) in enumerate(row):
        inside = top <= y < top + 10 and left <= x < left + 23
        if inside and colours != LCD: sys.exit(f"frame cell {x},{y} {ch!r} is in {colours}")
        if not inside and ch != " " and colours != (None, None): sys.exit(f"cell {x},{y} {ch!r} is in {colours}")
    legend = legend or "c:CTRL" in "".join(ch for ch, _ in row)
sys.exit(0 if legend else "no legend")
PY

# The marker moves down a line: not one colour escape for it.
sleep 0.3
before=$(stat -c %s "$WORK/bytes")
$T send-keys Down
wait_for "* █ Aide            |" "marker"
sleep 0.3
tail -c +$((before + 1)) "$WORK/bytes" >"$WORK/update"
[ -s "$WORK/update" ] || fail "nothing was written for the marker"
grep -q $'\e\\[[0-9;]*m' "$WORK/update" && fail "the marker's update sets attributes: $(cat -v "$WORK/update")"

quit_from_menu "colours"
wait_for "after" "after the game"
$T capture-pane -e -p >"$WORK/after"
line=$(grep -F after "$WORK/after")
[ "$line" = after ] || fail "the text after the game is not in the terminal's colours: $(echo "$line" | cat -v)"
expect_clean_exit
echo "ok: terminal colours"
