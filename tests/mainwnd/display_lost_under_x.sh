#!/usr/bin/env bash
# The display going away under Hiyomi, as when an X server ends without a session manager to say so: the
# platform ends the process on its own, and the text typed into a day cell is saved on that way out.
# usage: display_lost_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"
xserver=${pids[0]}

prog=$work/prog
mkdir "$prog"
cp "$bin/Hiyomi" "$prog/"
# Settings and data file as the program writes them: CP932 with CR LF. The window at a known place.
printf '[Settings]\r\nNenkan=0\r\nWindowLeft=100\r\nWindowTop=100\r\nWindowWidth=720\r\nWindowHeight=480\r\n' \
    >"$prog/Hiyomi.INI"
printf '\x94N,\x8C\x8E,\x93\xFA,\x83v\x83\x8C\x81[\x83\x93\x8BL\x8E\x96,\x89\xE6\x91\x9C\x83p\x83X\r\n' >"$prog/Hiyomi.CSV"

export XDG_STATE_HOME=$work/state
(cd "$prog" && QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 exec ./Hiyomi >"$work/out.log" 2>&1) &
hiyomi=$!
pids+=($hiyomi)

shown() { xdotool search --onlyvisible --name '^ヒヨミ！ - ' >/dev/null 2>&1; }
waitfor shown || { cat "$work/out.log" >&2; fail "the main window did not show"; }
sleep 1

# The second row of the page holds days only, whatever the month: type into its first cell.
main=$(xdotool search --onlyvisible --name '^ヒヨミ！ - ' | head -1)
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 40)) $((Y + 74 + 90)) click 1
sleep 0.5
xdotool type --delay 60 'zqx'
sleep 0.5

kill "$xserver"
for _ in $(seq 150); do kill -0 "$hiyomi" 2>/dev/null || break; sleep 0.1; done
kill -0 "$hiyomi" 2>/dev/null && fail "the program did not end with its display"
wait "$hiyomi" || true
grep -q 'zqx' "$prog/Hiyomi.CSV" || fail "the typed text was not saved: $(cat "$prog/Hiyomi.CSV") / $(cat "$work/out.log")"
[ -z "$(ls -A "$work/state" 2>/dev/null)" ] || fail "a rescue copy was made although the save worked"
echo "display lost: the typed text was saved"
