#!/bin/sh
# Runs the real-window test binary on a virtual X display (Xvfb); further arguments go to the
# binary. Exits 77 (skipped) where Xvfb or xdotool are not installed.
binary=$1
shift
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    echo "SKIPPED: real-window test needs xvfb-run and xdotool"
    exit 77
fi
: "${SDL_AUDIODRIVER:=dummy}"
# There is no session bus on the virtual display. Pointing at none stops libdbus from trying
# to start one for SDL's input-method lookup (which fails and leaks).
: "${DBUS_SESSION_BUS_ADDRESS:=unix:path=/nonexistent/melodraxium-no-session-bus}"
export SDL_AUDIODRIVER DBUS_SESSION_BUS_ADDRESS
# Xvfb repeats held keys by itself; the key tests need them to stay single presses.
exec xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '
    if command -v xset >/dev/null 2>&1; then xset r off; else echo "note: xset missing, keys may auto-repeat"; fi
    exec "$@"' run_window_test "$binary" "$@"
