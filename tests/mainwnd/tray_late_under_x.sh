#!/usr/bin/env bash
# Hiyomi with its tray icon on, started before any tray host, as at a login where the panel comes up
# later: the icon docks once the host appears, and the close box then hides the window into it instead of
# ending the program.
# usage: tray_late_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"
# A window manager gives the window its close box (its Alt+F4 presses it), with a configuration folder of
# the test's own.
XDG_CONFIG_HOME=$work/config openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# Until the window manager has taken the screen, nothing answers a request to raise the window.
waitfor 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || fail "openbox did not start"

starttrayhiyomi "$bin"


waitfor shown || { cat "$work/out.log" >&2; fail "the main window did not show"; }
sleep 2
starttray
waitfor icon || { xwininfo -root -tree >&2; fail "the icon did not dock when the tray host appeared"; }
echo "icon docked after the tray host started"

main=$(xdotool search --onlyvisible --name '^ヒヨミ！ - ' | head -1)
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
waitfor '! shown' || fail "the close box did not hide the window"
sleep 1
kill -0 "$hiyomi" 2>/dev/null || fail "the close box ended the program: $(cat "$work/out.log")"
icon || fail "the icon went away with the window"
echo "the close box hid the window into the tray"

iconclick 2 1
waitfor shown || fail "a double click on the icon did not show the window"
echo "tray started late: every step passed"
