#!/usr/bin/env bash
# The display going away under Hiyomi, as when an X server ends without a session manager to say so: the
# platform ends the process on its own, and the text typed into a day cell is saved on that way out.
# usage: display_lost_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"
xserver=${pids[0]}

export XDG_STATE_HOME=$work/state
starthiyomi "$bin" 'Nenkan=0\r\nWindowLeft=100\r\nWindowTop=100\r\nWindowWidth=720\r\nWindowHeight=480\r\n'

waitfor shown || { cat "$work/out.log" >&2; fail "the main window did not show"; }
sleep 1
typeinday 'zqx'

kill "$xserver"
for _ in $(seq 150); do kill -0 "$hiyomi" 2>/dev/null || break; sleep 0.1; done
kill -0 "$hiyomi" 2>/dev/null && fail "the program did not end with its display"
wait "$hiyomi" || true
grep -q 'zqx' "$prog/Hiyomi.CSV" || fail "the typed text was not saved: $(cat "$prog/Hiyomi.CSV") / $(cat "$work/out.log")"
[ -z "$(ls -A "$work/state" 2>/dev/null)" ] || fail "a rescue copy was made although the save worked"
echo "display lost: the typed text was saved"
