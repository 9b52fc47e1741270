#!/usr/bin/env bash
# Ending Hiyomi as a user does, in a real X server beside a real tray host: text typed into a day cell, the
# data file unwritable, the tray menu's end item. The save fails, its box is answered, and "no" to ending
# without saving keeps the window shown and the tray icon docked. With the file writable again a SIGTERM
# (a log-out) ends the program with its save, no box waiting.
# usage: shutdown_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"
starttray

# The window at a known place.
starthiyomi "$bin" 'TrayIcon=1\r\nNenkan=0\r\nWindowLeft=100\r\nWindowTop=100\r\nWindowWidth=720\r\nWindowHeight=480\r\n'

# A box of the program's, found by its caption.
box() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

waitfor shown || { cat "$work/out.log" >&2; fail "the main window did not show"; }
waitfor icon || fail "the tray icon did not dock"
sleep 1

typeinday 'zqx'

# The data file turns into a folder: nothing can be written over it.
rm "$prog/Hiyomi.CSV"
mkdir "$prog/Hiyomi.CSV"

# The tray menu's last item ends the program; its save fails.
iconclick 1 3
sleep 1
xdotool key Up Return
waitfor '[ -n "$(box Hiyomi)" ]' || fail "no box said that the save failed"
xdotool windowactivate --sync "$(box Hiyomi)" key Return 2>/dev/null || xdotool key Return
sleep 1
# "保存せずに終了しますか？": Return, pressed out of habit, answers no.
waitfor '[ -n "$(box Hiyomi)" ]' || fail "the end did not ask before letting the text go"
xdotool windowactivate --sync "$(box Hiyomi)" key Return 2>/dev/null || xdotool key Return
sleep 1
kill -0 "$hiyomi" 2>/dev/null || fail "the program ended although the user kept it"
shown || fail "the kept window is not shown"
icon || fail "the kept window lost its tray icon"
echo "a kept window keeps its icon"

# The file can be written again; a log-out ends the program with its save and no box.
rmdir "$prog/Hiyomi.CSV"
kill -TERM "$hiyomi"
for _ in $(seq 150); do kill -0 "$hiyomi" 2>/dev/null || break; sleep 0.1; done
kill -0 "$hiyomi" 2>/dev/null && fail "SIGTERM did not end the program: $(cat "$work/out.log")"
wait "$hiyomi" || fail "the program did not end cleanly: $(cat "$work/out.log")"
grep -q 'zqx' "$prog/Hiyomi.CSV" || fail "the typed text was not saved: $(cat "$prog/Hiyomi.CSV")"
# The print keys: only the end writes them, the test did not.
grep -q 'HaishokuBango=' "$prog/Hiyomi.INI" || fail "the settings were not written"
echo "shutdown: every step passed"
