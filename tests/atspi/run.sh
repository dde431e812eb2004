#!/usr/bin/env bash
# Runs the reader on an X server and an accessibility bus of its own, beside a sample novel site, and
# walks it through AT-SPI as a screen reader does (probe.py).
#   tests/atspi/run.sh READER SAMPLE_SITE
set -euo pipefail
reader=$1
site=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
started=()

# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The X server names its display once it listens.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
started+=($!)
read -r display <"$work/display"
export DISPLAY=":$display"

# A session bus of its own; the accessibility bus is started on it by D-Bus activation, as on a desktop.
{ read -r DBUS_SESSION_BUS_ADDRESS && read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
started=("$bus_pid" "${started[@]}")
export DBUS_SESSION_BUS_ADDRESS

# The sample site on a port the system picks free.
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$site" "$port" >"$work/site.log" 2>&1 &
started=($! "${started[@]}")

mkdir -p "$work/config" "$work/data" "$work/runtime" "$work/books"
chmod 700 "$work/runtime"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$reader" >"$work/reader.log" 2>&1 &
reader_pid=$!
started=("$reader_pid" "${started[@]}")

status=0
# Ended well before the test's own time-out, so that the buses and servers started here are ended too.
timeout 100 /usr/bin/python3 "$here/probe.py" "http://127.0.0.1:$port/showchapter/table.html" "$work/books" || status=$?
if [ "$status" -eq 0 ]; then
    # The probe pressed the exit square and saw the reader leave the bus: it must have ended well.
    wait "$reader_pid" || { status=$?; echo "the reader ended with status $status" >&2; }
fi
if [ "$status" -ne 0 ]; then
    cat "$work/reader.log" >&2
fi
exit "$status"
