#!/usr/bin/env bash
# A main window without its caption, in a real X server with a window manager: it keeps a border to size
# it by. A drag from its lower right corner and one from its left edge size it, the way a framed window's
# border does; a click inside a cell still puts the caret there.
# usage: sizing_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"
startwm

# No caption, at a known place.
starthiyomi "$bin" 'TitleBar=1\r\nNenkan=0\r\nWindowLeft=100\r\nWindowTop=100\r\nWindowWidth=700\r\nWindowHeight=500\r\n'

waitfor shown || { cat "$work/out.log" >&2; fail "the main window did not show"; }
sleep 1
main=$(xdotool search --onlyvisible --name '^ヒヨミ！ - ' | head -1)
geometry() { eval "$(xdotool getwindowgeometry --shell "$main")"; }
drag() { # drag FROM_X FROM_Y BY_X BY_Y
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2))
    sleep 0.3
    xdotool mousemove $(($1 + $3)) $(($2 + $4))
    sleep 0.3
    xdotool mouseup 1
    sleep 0.8
}

geometry
w0=$WIDTH h0=$HEIGHT x0=$X
drag $((X + WIDTH - 2)) $((Y + HEIGHT - 2)) 120 80
geometry
[ "$WIDTH" -ge $((w0 + 100)) ] && [ "$HEIGHT" -ge $((h0 + 60)) ] \
    || fail "the lower right corner did not size the window: ${w0}x${h0} -> ${WIDTH}x${HEIGHT}"
w1=$WIDTH
drag $((X + 1)) $((Y + HEIGHT / 2)) -60 0
geometry
[ "$WIDTH" -ge $((w1 + 40)) ] && [ "$X" -le $((x0 - 40)) ] \
    || fail "the left edge did not size the window: x ${x0} -> ${X}, width ${w1} -> ${WIDTH}"
echo "the border sizes the window"

# A click inside a cell still puts the caret there.
typeinday 'zqx'
xdotool key F5
for _ in $(seq 50); do grep -q zqx "$prog/Hiyomi.CSV" && break; sleep 0.1; done
grep -q zqx "$prog/Hiyomi.CSV" || fail "a click inside a cell no longer puts the caret there"
echo "sizing: every step passed"
