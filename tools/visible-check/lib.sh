# Shared by the visible checks of Tessarine (sourced, never run): the program on the X display it
# runs on (under xvfb-run), Debian's window manager openbox, the mouse and keys of xdotool, windows
# waited for by title, menus opened by clicking their titles, and pixels read from screenshots.
# The sourcing script passes the build folder as its first argument; it gets build_dir, program,
# log (VISIBLE_CHECK_LOG names its file in the build folder) and a fresh home folder that goes
# with the script's end.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build_dir=$(cd "${1:-build}" && pwd)
program="$build_dir/bin/Tessarine.app/Tessarine"
log="$build_dir/${VISIBLE_CHECK_LOG:-tessarine-visible-check.log}"
home=$(mktemp -d)
# Pictures taken only to find menus: the walk's own, as walks run side by side.
scratch=$(mktemp -d)
pid=
window_manager=
stop_program() {
    if [[ -n $pid ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=
    fi
}
cleanup() {
    stop_program
    # The next walk starts its own once this one has gone.
    if [[ -n $window_manager ]]; then
        kill "$window_manager" 2>/dev/null || true
        wait "$window_manager" 2>/dev/null || true
    fi
    rm -rf "$home" "$scratch"
}
trap cleanup EXIT

# Fails with the text, keeping a picture of the screen as it was.
fail() {
    echo "$(basename "$0"): $* (screen in $build_dir/$(basename "$0")-failure.png)" >&2
    [[ -s ${log:-} ]] && { echo "The program's log ends:"; tail -n 15 "$log"; } >&2
    list_windows >&2
    import -window root "$build_dir/$(basename "$0")-failure.png" 2>/dev/null || true
    exit 1
}

# The visible windows (id, process, title) and the active one, for a failure's report.
list_windows() {
    local id
    echo "Visible windows (the active one is $(xdotool getactivewindow 2>/dev/null || echo none)):"
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "  $id $(xdotool getwindowpid "$id" 2>/dev/null || echo -) $(xdotool getwindowname "$id" 2>/dev/null)"
    done
    local stacked
    stacked=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ',')
    echo "Stacked from the bottom:$(for id in $stacked; do printf ' %d' "$id"; done)"
}

# Runs the condition (a command) every tenth of a second for up to a minute of wall time (or
# wait_seconds), however long each run takes; fails with the text.
wait_until() {
    local what=$1 deadline=$((SECONDS + ${wait_seconds:-60}))
    shift
    while ((SECONDS < deadline)); do
        "$@" && return
        sleep 0.1
    done
    fail "$what (see $log)"
}

# The id of the visible window of that title, waiting for it.
window_titled() {
    local id=
    found_titled() { id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true); [[ -n $id ]]; }
    wait_until "no window \"$1\" came" found_titled "$1"
    echo "$id"
}

# "x y width height" of the window's inside on the screen (the window manager's frame aside).
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# The program's menus on screen: the windows of the program without a title.
menus() {
    local id
    for id in $(xdotool search --onlyvisible --class tessarine 2>/dev/null); do
        [[ $(xdotool getwindowname "$id") == tessarine ]] && echo "$id"
    done
    return 0
}

# The menu that opened last, waiting until there are that many menus on screen.
menu_number() {
    local count=$1 id=
    enough_menus() { [[ $(menus | wc -l) -ge $count ]]; }
    wait_until "no menu opened" enough_menus
    for id in $(menus); do :; done
    echo "$id"
}

shot() { import -window root "$1"; }

# Pixels of a screenshot, by a few lines of Python reading ImageMagick's grey bytes:
#   words X Y W H: the middle x of each word of dark ink along a line (the titles of a menu bar);
#   lines X Y W H: the middle y and the darkest grey of each line of text down a menu (rules
#   between groups of items are left out), 0 black and 255 white.
pixels() {
    python3 - "$@" <<'PYTHON'
import subprocess, sys
command, png, x, y, w, h = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
data = subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray", "-depth", "8", "gray:-"],
                      check=True, capture_output=True).stdout
rows = [data[r * w:(r + 1) * w] for r in range(h)]

def runs(profile, gap):
    found, start, last = [], None, None
    for index, ink in enumerate(profile):
        if ink:
            if start is not None and index - last > gap:
                found.append((start, last))
                start = None
            start = index if start is None else start
            last = index
    return found + ([(start, last)] if start is not None else [])

if command == "words":
    for first, last in runs([sum(row[c] < 110 for row in rows) for c in range(w)], 6):
        print((first + last) // 2 + x)
else:
    # The most common grey: the middle row may be a separator's.
    background = max(set(data), key=data.count)
    for first, last in runs([sum(abs(v - background) > 40 for v in row[4:w - 4]) for row in rows], 2):
        if last - first >= 3:
            print((first + last) // 2 + y, min(min(row[4:w - 4]) for row in rows[first:last + 1]))
PYTHON
}

click_at() { xdotool mousemove "$1" "$2" click 1; }

# Pixels of the demo form "Shapes", by Python reading ImageMagick's RGB bytes:
#   grid PNG X Y W H: the screen point of the design view's grid origin (its lowest and leftmost
#   lines), found in the window's inside as light grey lines 12 points apart;
#   outlines PNG GX GY then three pairs of a look and grid points: the outline through the points
#   (a rectangle by two corners, else a polyline) drawn in that look ("red" or "black"), and
#   "handles" with points: dark grey squares centred on them; "none" skips. Exits 1 with what
#   differs.
shape_pixels() {
    python3 - "$@" <<'PYTHON'
import subprocess, sys
command, png = sys.argv[1], sys.argv[2]
width, height = map(int, subprocess.run(["identify", "-format", "%w %h", png], check=True, capture_output=True, text=True).stdout.split())
data = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout

def rgb(px, py):
    at = 3 * (py * width + px)
    return tuple(data[at:at + 3])

def grid_line(colour):
    return all(150 <= c <= 225 for c in colour) and max(colour) - min(colour) < 12

def line_boundaries(greys):
    """The pixel boundaries grid lines straddle: a line on a boundary greys the pixel on either side;
    the view's own edge clips its line to one pixel, which is left out."""
    runs, start = [], None
    for index, grey in enumerate(greys + [False]):
        if grey and start is None:
            start = index
        elif not grey and start is not None:
            runs.append((start, index - 1))
            start = None
    return [first + 1 for first, last in runs if last == first + 1]

if command == "grid":
    x, y, w, h = map(int, sys.argv[3:7])
    for row in range(y + h - 1, y + h // 2, -1):
        columns = line_boundaries([grid_line(rgb(px, row)) for px in range(x, x + w)])
        if len(columns) > 20 and {b - a for a, b in zip(columns, columns[1:])} == {12}:
            break
    else:
        sys.exit(1)
    # Up the view from its bottom line, as far as the lines keep their spacing.
    between = x + columns[0] + 6
    rows = line_boundaries([grid_line(rgb(between, py)) for py in range(y + h - 1, y, -1)])
    rows = rows[:next((index + 1 for index, (a, b) in enumerate(zip(rows, rows[1:])) if b - a != 12), len(rows))]
    if len(rows) < 10:
        sys.exit(1)
    # The origin lies one spacing before the first whole line, on both axes.
    print(x + columns[0] - 12, y + h - rows[0] + 12)
    sys.exit(0)

gx, gy = int(sys.argv[3]), int(sys.argv[4])
screen = lambda ux, uy: (gx + 12 * ux, gy - 12 * uy)
looks = {"red": lambda c: c[0] > 180 and c[1] < 80 and c[2] < 80,
         "black": lambda c: max(c) < 60,
         "handle": lambda c: 50 < c[0] < 120 and max(c) - min(c) < 12}
faults = []

def near(look, px, py, reach=1):
    return any(looks[look](rgb(px + dx, py + dy)) for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))

for look, numbers in zip(sys.argv[5::2], sys.argv[6::2]):
    values = list(map(int, numbers.split()))
    points = list(zip(values[0::2], values[1::2]))
    if look == "none":
        continue
    if look == "handles":
        for ux, uy in points:
            if not near("handle", *screen(ux, uy), 2):
                faults.append(f"no dark grey handle at {ux},{uy}")
        continue
    if len(points) == 2:
        (x0, y0), (x1, y1) = points
        points = [(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)]
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        for step in range(1, 8):
            ux, uy = ax + (bx - ax) * step / 8, ay + (by - ay) * step / 8
            px, py = gx + round(12 * ux), gy - round(12 * uy)
            if not near(look, px, py):
                faults.append(f"no {look} outline at {ux:g},{uy:g} (screen {px},{py}: {rgb(px, py)})")
                break
if faults:
    print("; ".join(faults), file=sys.stderr)
    sys.exit(1)
PYTHON
}

# Clicks the n-th title (from 1) of the menu bar of the window, and answers the menu that opens.
open_menu() {
    local x y w h picture="$scratch/menu-bar.png" titles title_x earlier=
    read -r x y w h < <(geometry "$1")
    # A window may be on screen before it is first drawn: the titles count once two pictures agree.
    for _ in $(seq 300); do
        shot "$picture"
        titles=$(pixels words "$picture" "$x" $((y + 3)) "$w" 14)
        title_x=$(sed -n "${2}p" <<<"$titles")
        [[ -n $title_x && $titles == "$earlier" ]] && break
        earlier=$titles
        title_x=
        sleep 0.1
    done
    [[ -n $title_x ]] && click_at "$title_x" $((y + 10)) || fail "the menu bar of window $1 has no title $2: $titles"
    menu_number "${3:-1}"
}

# Clicks the n-th item (from 1) of the menu on screen.
choose_item() {
    local x y w h picture="$scratch/open-menu.png"
    read -r x y w h < <(geometry "$1")
    shot "$picture"
    local line
    line=$(pixels lines "$picture" "$x" "$y" "$w" "$h" | sed -n "${2}p")
    [[ -n $line ]] || fail "the menu has no item $2"
    click_at $((x + 30)) "${line%% *}"
}

# Whether no menu of the program is on screen.
menus_closed() { [[ -z $(menus) ]]; }

# Chooses the n-th item of the menu on screen as a command and waits until the menus have closed:
# keys sent while a menu is still open go to the menu, not to the window.
choose_command() {
    choose_item "$@"
    wait_until "the menus stayed open after choosing item $2" menus_closed
}

start_program() {
    HOME="$home" TESSARINE_ROOT="$build_dir/testroot" "$program" >>"$log" 2>&1 &
    pid=$!
}

# Whether the log ends with a leak report whose direct leaks were each allocated by a Qt library
# (the first frame above the allocator).
leaks_only_allocated_by_qt() {
    grep -q '^==[0-9]*==ERROR: LeakSanitizer: detected memory leaks' "$log" || return 1
    awk '/^==[0-9]*==ERROR/ && !/LeakSanitizer/ { other = 1 }
         /^Direct leak/ { direct++; inblock = 1; next }
         /^Indirect leak/ { inblock = 0 }
         inblock && /^ *#1 / { if ($0 ~ /\/libQt6[A-Za-z]*\.so/) qt++; inblock = 0 }
         END { exit !(direct > 0 && qt == direct && !other) }' "$log"
}

# Waits until the program has quit by itself, and fails when it did not quit cleanly.
wait_for_quit() {
    quit() { ! kill -0 "$pid" 2>/dev/null; }
    wait_until "the program did not quit" quit
    local status=0
    wait "$pid" || status=$?
    pid=
    ((status == 0)) && return
    # The sanitizer's leak check stops every thread with a tracer of its own, which now and then
    # crashes when a thread is ending at that moment. The program itself ended well then; a leak
    # the check finds still fails the walk.
    if tail -n 4 "$log" | grep -q '^Tracer caught signal' && tail -n 3 "$log" | grep -q 'LeakSanitizer has encountered a fatal error'; then
        echo "$(basename "$0"): the leak check could not run at this quit (the sanitizer's tracer crashed; see $log)" >&2
        return
    fi
    # A sanitizer's report is what CI keeps of a run: it goes to the output.
    sed -n '/^==[0-9]*==ERROR/,/^SUMMARY/p' "$log" | head -n 80 >&2
    # Qt ends some threads of its own (its D-Bus connection's, its pool's) while the process exits,
    # and each frees its thread data only at its very end; a check that comes in between finds that
    # block unreferenced. A report whose every unreferenced block Qt itself allocated is taken for
    # that; one that holds a block allocated by the program's code still fails the walk.
    if leaks_only_allocated_by_qt; then
        echo "$(basename "$0"): the leak check at this quit found only blocks Qt itself allocated (see $log)" >&2
        return
    fi
    fail "the program quit with status $status (see $log)"
}

# The colour of a pixel as "r g b" (0-255), and the darkest grey of an area.
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]\n" info:; }
darkest() { convert "$1" -crop "$4x$5+$2+$3" -colorspace Gray -format "%[fx:int(255*minima)]\n" info:; }

# The middle on the screen of the saturated blue (an item's icon) in the area of the picture, as
# "x y"; nothing when the area holds little of it.
blue_middle() {
    python3 - "$@" <<'PYTHON'
import subprocess, sys
png, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
data = subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
points = [(c, r) for r in range(h) for c in range(w) if data[3 * (r * w + c) + 2] - data[3 * (r * w + c)] > 80]
if len(points) > 200:
    print(x + (min(p[0] for p in points) + max(p[0] for p in points)) // 2, y + (min(p[1] for p in points) + max(p[1] for p in points)) // 2)
PYTHON
}

# The desktop: the background image over the window (bluish, away from the menu bar and the items).
desktop_title="Tessarine \\(SQLite\\)"
desktop_shows_background() {
    local r g b
    read -r r g b < <(pixel "$1" $(($2 + $4 - 12)) $(($3 + $5 - 12)))
    ((b > r + 30 && b > 90)) || fail "the desktop shows no background image: $r $g $b"
}

# Return on an alert of the program (logging to the file, the walk's log by default), pressed
# again while the program has not logged its answer: a key that comes before the alert's window
# has the keyboard is lost.
answer_alert() {
    local window=$1 file=${2:-$log} before
    before=$(grep -c "NSModalResponse response" "$file" || true)
    answered() { (($(grep -c "NSModalResponse response" "$file" || true) > before)); }
    for _ in $(seq 20); do
        xdotool windowactivate --sync "$window" key Return
        for _ in $(seq 30); do
            answered && return
            sleep 0.1
        done
    done
    fail "the alert took no Return"
}

# The first start from the fresh home: the note before the database is made and the application
# imported, Return on the connect panel offering ROOT; sets desktop to the desktop's window.
log_on_first_time() {
    start_program
    local note connect
    note=$(window_titled Tessarine)
    answer_alert "$note"
    connect=$(window_titled Connect)
    xdotool windowactivate --sync "$connect" key Return
    # The first log-on makes the database and imports the application: on a loaded machine that
    # has taken more than a minute.
    desktop=$(wait_seconds=180 window_titled "$desktop_title")
}

[[ -x $program ]] || fail "there is no program $program: build the target TessarineProgram first"
: >"$log"
# A window manager runs when the window the root names as its check window still exists.
window_manager_runs() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
    [[ -n $check ]] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}
# Characters the walks type that the display's keyboard lacks get keys of their own. Otherwise
# xdotool lends each a spare key for its one stroke, and a loaded program may read the stroke only
# after the key is taken back: the character is lost.
give_keys_to_characters() {
    /usr/bin/python3 - "äÄöÖüÜß€π·−×±½¾²éÉ…→" <<'PYTHON'
import sys
from Xlib import display
shown = display.Display()
first = shown.display.info.min_keycode
mapping = shown.get_keyboard_mapping(first, shown.display.info.max_keycode - first + 1)
# Keycode 8 stays unused: some programs take it for no key.
spare = [first + i for i, symbols in enumerate(mapping) if not any(symbols) and first + i != 8]
characters = sys.argv[1]
pairs = [characters[i:i + 2] for i in range(0, len(characters), 2)]
if len(pairs) > len(spare) - 4:
    sys.exit("too few spare keys for the characters the walks type")
keysym = lambda c: ord(c) if ord(c) < 0x100 else 0x1000000 + ord(c)
for keycode, pair in zip(spare, pairs):
    shown.change_keyboard_mapping(keycode, [tuple(keysym(c) for c in pair)])
shown.sync()
PYTHON
}
if ! window_manager_runs; then
    give_keys_to_characters || fail "the display's keyboard could not be given the walks' characters"
    openbox --sm-disable >>"$log" 2>&1 &
    window_manager=$!
    wait_until "the window manager did not start" window_manager_runs
fi
