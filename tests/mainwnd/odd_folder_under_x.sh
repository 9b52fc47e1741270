#!/usr/bin/env bash
# Both programs started from a folder whose name holds bytes that are no UTF-8 (a name from another system),
# in a real X server: no text can name a file there, so each says so and ends, writing nothing anywhere.
# (Once Hiyomi took "" for its folder: it wrote its settings, an empty data file and a lock into the root.)
# usage: odd_folder_under_x.sh PROGRAM_FOLDER (the folder that holds the built Hiyomi and Nenrin)
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"

prog=$work/$'\xe9t\xe9'
mkdir "$prog"
cp "$bin/Hiyomi" "$bin/Nenrin" "$prog/"
printf '\x94N,\x8C\x8E,\x93\xFA,\x83v\x83\x8C\x81[\x83\x93\x8BL\x8E\x96,\x89\xE6\x91\x9C\x83p\x83X\r\n2026,12,01,abc\r\n' \
    >"$prog/Hiyomi.CSV"
before=$(cd "$prog" && ls -A | sort | tr '\n' ' ')
sum=$(md5sum <"$prog/Hiyomi.CSV")

for program in Hiyomi Nenrin; do
    (cd "$prog" && QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 exec "./$program" >"$work/out.log" 2>&1) &
    pid=$!
    pids+=($pid)
    waitfor 'xdotool search --onlyvisible --name "^エラー$" >/dev/null 2>&1' \
        || fail "$program did not say that it cannot start there: $(cat "$work/out.log")"
    xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^エラー$' | head -1)" key Return 2>/dev/null \
        || xdotool key Return
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$program did not end after its message"
    wait "$pid" || true
    [ "$(cd "$prog" && ls -A | sort | tr '\n' ' ')" = "$before" ] || fail "$program wrote into its folder: $(ls -A "$prog")"
    [ "$(md5sum <"$prog/Hiyomi.CSV")" = "$sum" ] || fail "$program changed the data file"
done
echo "odd folder: both programs said so and wrote nothing"
