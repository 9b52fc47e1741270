# Sourced by the tests that drive the built Hiyomi in a real X server beside a real tray host: a private work
# folder, runtime folder, session bus address and X server, a tray host, and the helpers that find the
# program's tray icon. Whatever the test starts goes into pids and is ended when it exits, however it exits.
work=$(mktemp -d)
pids=()
cleanup() {
    local p alive
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for _ in $(seq 30); do
        alive=0
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ "$alive" = 0 ] && break
        sleep 0.1
    done
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls a condition for up to 30 s: a loaded machine can be slow to start a server.
waitfor() { for _ in $(seq 300); do if eval "$1"; then return 0; fi; sleep 0.1; done; return 1; }

export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A session bus that does not exist: with none named, the bus library would start one for the display and
# leave it running after the test.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
unset WAYLAND_DISPLAY
# The user's own session manager is none of the tests' business: a program they start would register with it.
unset SESSION_MANAGER

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
waitfor '[ -s "$work/display" ]' || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# A window manager, as a desktop has one: minimising is a request the window manager carries out in its own time.
startwm() {
    # Its cache and configuration go to the test's folder, not the user's.
    XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    waitfor 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || fail "the window manager did not start"
}

starttray() {
    trayer --edge top --align right --widthtype request --height 32 --expand false >/dev/null 2>&1 &
    traypid=$!
    pids+=($traypid)
    waitfor 'xdotool search --class trayer >/dev/null 2>&1' || fail "the tray host did not start"
}

# The icon is a window of the program's that the tray host's panel has taken in as its child.
traypanel() {
    local w
    for w in $(xdotool search --class trayer 2>/dev/null); do
        xwininfo -tree -id "$w" 2>/dev/null | grep -q '"Hiyomi"' && { echo "$w"; return 0; }
    done
    return 1
}
icon() { traypanel >/dev/null; }
# Clicks the icon's middle, where the user clicks: iconclick COUNT BUTTON.
iconclick() {
    local w
    w=$(traypanel) || fail "no icon to click"
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat "$1" --delay 80 "$2"
}

# Starts the built Hiyomi (from folder $1) in a program folder of its own, with the settings lines $2 (each
# ending in \r\n), a data file that holds only its header and any further arguments on its command line:
# $prog is the folder, $hiyomi the process.
starthiyomi() {
    prog=$work/prog
    mkdir "$prog"
    cp "$1/Hiyomi" "$prog/"
    # Settings and data file as the program writes them: CP932 with CR LF.
    printf '[Settings]\r\n%b' "$2" >"$prog/Hiyomi.INI"
    printf '\x94N,\x8C\x8E,\x93\xFA,\x83v\x83\x8C\x81[\x83\x93\x8BL\x8E\x96,\x89\xE6\x91\x9C\x83p\x83X\r\n' >"$prog/Hiyomi.CSV"
    (cd "$prog" && QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 exec ./Hiyomi "${@:3}" >"$work/out.log" 2>&1) &
    hiyomi=$!
    pids+=($hiyomi)
}

# The same with its tray icon on, and with the next-month window when $2 is 1.
starttrayhiyomi() {
    starthiyomi "$1" "TrayIcon=1\r\nNenkan=0\r\nYokugetsu=${2:-0}\r\n"
}

# True while the main window is shown (its title names the data file; the next-month window's does not).
shown() { xdotool search --onlyvisible --name '^ヒヨミ！ - /' >/dev/null 2>&1; }

# Clicks into the first cell of the main window's second row, which holds days only whatever the month, and
# types $1 there.
typeinday() {
    local main
    main=$(xdotool search --onlyvisible --name '^ヒヨミ！ - /' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 40)) $((Y + 74 + 90)) click 1
    sleep 0.5
    xdotool type --delay 60 "$1"
    sleep 0.5
}
