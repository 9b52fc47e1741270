#!/usr/bin/env bash
# Hiyomi under a desktop's session manager (the tests' own): at a log-out it gives the manager a restart
# command that names the program by its full path, which the manager can run from any folder at the next
# login; started as "./Hiyomi" in its folder, it once gave "./Hiyomi".
# usage: session_restart_under_x.sh PROGRAM_FOLDER STUB_SESSION_MANAGER
set -euo pipefail
bin=$1
stub=$2
. "$(dirname "$0")/x_session.sh"
startwm

"$stub" 60 >"$work/sm.log" 2>&1 &
pids+=($!)
waitfor 'grep -q "^SESSION_MANAGER=" "$work/sm.log"' || fail "the session manager did not start: $(cat "$work/sm.log")"
SESSION_MANAGER=$(sed -n 's/^SESSION_MANAGER=//p' "$work/sm.log")
export SESSION_MANAGER

starthiyomi "$bin" "TrayIcon=0\r\nNenkan=0\r\n"
waitfor shown || { cat "$work/out.log" >&2; fail "the main window did not show"; }
# Asked to save its own state, and then the user's data.
waitfor '[ "$(grep -c "^end$" "$work/sm.log")" = 2 ]' || { cat "$work/sm.log" >&2; fail "no two restart commands came"; }
for first in $(sed -n '/^restart:$/{n;p}' "$work/sm.log"); do
    [ "$first" = "$(cd "$prog" && pwd -P)/Hiyomi" ] || { cat "$work/sm.log" >&2; fail "a restart command starts with '$first'"; }
done
echo "restart command: $first"
# The save request of a log-out ends nothing by itself: the program runs on until the session ends it.
sleep 1
shown || fail "the window went away at the save request"
