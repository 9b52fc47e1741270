#!/usr/bin/env bash
# A selection dragged up out of its cell, slowly, in a real X server: the pointer leaves the cell before the
# drag begins, so the cell's scrolling timer begins the drag, and the drop takes the button's release with
# it. The window then still takes clicks and keys. (The timer used to begin a second drag that waited for a
# release that never came: no click or key reached the window again, and an end request did not end it.)
# usage: drag_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"
startwm

# Rows 2 and 3 of a page hold days whatever the month: the drag goes from row 3 into row 2 of a column.
starthiyomi "$bin" "Nenkan=0\r\nWindowLeft=200\r\nWindowTop=200\r\nWindowWidth=1000\r\nWindowHeight=700\r\n"
waitfor shown || fail "the main window did not come up: $(cat "$work/out.log")"
sleep 1
xdotool mousemove 550 514 click 1
sleep 0.5
xdotool type --delay 60 dragme
# The typed line, selected, pressed on and drawn upward 2 px a step.
xdotool key End shift+Home
sleep 0.3
xdotool mousemove 532 514 sleep 0.3 mousedown 1 sleep 0.2
y=514
while [ $y -gt 440 ]; do y=$((y - 2)); xdotool mousemove 532 $y sleep 0.02; done
xdotool mousemove 540 440 sleep 0.4 mouseup 1
sleep 1
# A click into another day and what is typed there reach the window, and F5 saves them.
xdotool mousemove 946 560 sleep 0.5 click 1
sleep 0.5
xdotool type --delay 60 zqx
xdotool key F5
waitfor 'grep -q zqx "$prog/Hiyomi.CSV"' || fail "the window took no click or key after the drag: $(cat "$prog/Hiyomi.CSV")"
echo "drag: the window takes clicks and keys after a drag out of a cell"
