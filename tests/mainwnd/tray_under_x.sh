#!/usr/bin/env bash
# Hiyomi with its tray icon on, in a real X server with a window manager beside a real tray host: the icon
# docks, a double click hides and shows the window, Ctrl+Q puts it into the tray and one double click brings
# it back, a window hidden when the tray host goes away comes back, the icon docks
# again when the host returns, and the tray menu's last item ends the program with its closing save.
# usage: tray_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"
startwm
starttray

starttrayhiyomi "$bin" 1

nextshown() { xdotool search --onlyvisible --name '翌月' >/dev/null 2>&1; }
# The first line of a window's icon property: its size.
iconsize() { xprop -id "$(xdotool search --onlyvisible --name "$1" | head -1)" _NET_WM_ICON | sed -n 2p; }

waitfor shown || { cat "$work/out.log" >&2; fail "the main window did not show"; }
waitfor nextshown || fail "the next-month window did not show"
# Both windows show the program's icon (the next-month window once took an empty one before it was drawn).
waitfor '[ -n "$(iconsize "^ヒヨミ！ - /")" ] && [ "$(iconsize "翌月")" = "$(iconsize "^ヒヨミ！ - /")" ]' \
    || fail "the next-month window's icon is not the program's: $(iconsize 翌月) / $(iconsize '^ヒヨミ！ - /')"
waitfor icon || { xwininfo -root -tree >&2; fail "the tray icon did not dock"; }
echo "icon docked"

iconclick 2 1
waitfor '! shown' || fail "a double click on the icon did not hide the window"
iconclick 2 1
waitfor shown || fail "a second double click did not show the window"
echo "double click hides and shows"

# The program's own minimise: it once hid the window before the window manager had minimised it, and the
# window came back minimised, so the double click showed nothing.
for round in 1 2 3; do
    xdotool search --onlyvisible --name '^ヒヨミ！ - /' windowactivate --sync 2>/dev/null || true
    xdotool key ctrl+q
    waitfor '! shown && ! nextshown' || fail "Ctrl+Q did not put the windows into the tray (round $round)"
    iconclick 2 1
    waitfor 'shown && nextshown' || fail "one double click after Ctrl+Q did not bring both windows back (round $round)"
done
echo "Ctrl+Q goes to the tray and one double click brings the window back"

iconclick 2 1
waitfor '! shown' || fail "the window did not hide again"
kill "$traypid"
waitfor shown || fail "the window stayed hidden after the tray host went away"
echo "the window came back when the tray went away"

starttray
waitfor icon || fail "the icon did not dock again when the tray host came back"
echo "icon docked again"

# Minimised while one of its dialogs is up, the window stays a minimised window: the dialog blocks the icon
# as it blocks the window, and a window hidden under it could be reached by nothing. Brought back, the
# dialog answers, and the icon works again.
wmstate() { xprop -id "$(xdotool search --name '^ヒヨミ！ - /' | head -1)" WM_STATE 2>/dev/null | sed -n 2p; }
xdotool search --onlyvisible --name '^ヒヨミ！ - /' windowactivate --sync 2>/dev/null || true
xdotool key ctrl+j
waitfor 'xdotool search --onlyvisible --name "バージョン情報" >/dev/null 2>&1' || fail "the version dialog did not open"
xdotool windowminimize "$(xdotool search --onlyvisible --name '^ヒヨミ！ - /' | head -1)"
waitfor '! shown' || fail "the window did not minimise"
sleep 0.5
case "$(wmstate)" in *Iconic*) ;; *) fail "minimised under a dialog, the window left the task bar: $(wmstate)" ;; esac
xdotool windowactivate --sync "$(xdotool search --name '^ヒヨミ！ - /' | head -1)" 2>/dev/null || true
waitfor 'shown && xdotool search --onlyvisible --name "バージョン情報" >/dev/null 2>&1' \
    || fail "the window and its dialog did not come back"
xdotool search --onlyvisible --name "バージョン情報" windowactivate --sync 2>/dev/null || true
xdotool key Escape
waitfor '! xdotool search --onlyvisible --name "バージョン情報" >/dev/null 2>&1' || fail "the dialog did not close"
iconclick 2 1
waitfor '! shown' || fail "after the dialog, a double click on the icon did not hide the window"
iconclick 2 1
waitfor shown || fail "after the dialog, a second double click did not show the window"
echo "minimised under a dialog, the window stays within reach"

# The tray menu: its last item ends the program, which saves and exits by itself.
iconclick 1 3
sleep 1
xdotool key Up Return
for _ in $(seq 150); do kill -0 "$hiyomi" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$hiyomi" 2>/dev/null; then fail "the menu's end item did not end the program"; fi
wait "$hiyomi" || fail "the program did not end cleanly: $(cat "$work/out.log")"
grep -qi 'TrayIcon=1' "$prog/Hiyomi.INI" || fail "the closing save did not keep the settings"
echo "tray: every step passed"
