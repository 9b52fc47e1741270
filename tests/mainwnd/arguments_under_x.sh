#!/usr/bin/env bash
# Both programs started with Qt's own options on their command line, in a real X server: they read no
# command line, so the options change nothing and each window comes up on the desktop's display. (Qt used
# to take them: -platform offscreen kept the window off the display, -reverse turned the page around.)
# usage: arguments_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi and Nenrin)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"

starthiyomi "$bin" "Nenkan=0\r\n" -platform offscreen -reverse
waitfor shown || fail "Hiyomi's window did not come up on the display: $(cat "$work/out.log")"

year=$work/year
mkdir "$year"
cp "$bin/Nenrin" "$year/"
(cd "$year" && QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 exec ./Nenrin -platform offscreen >"$work/nenrin.log" 2>&1) &
nenrin=$!
pids+=($nenrin)
waitfor 'xdotool search --onlyvisible --pid "$nenrin" >/dev/null 2>&1' \
    || fail "Nenrin's window did not come up on the display: $(cat "$work/nenrin.log")"
echo "arguments: both programs came up on the display"
