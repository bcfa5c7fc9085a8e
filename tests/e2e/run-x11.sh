#!/usr/bin/env bash
# Runs one program against a private X server (Xvfb) with the openbox window manager, then
# stops both, whatever happens. Used by the X11 end-to-end tests and the X11 poll benchmark:
#
#   tests/e2e/run-x11.sh build/bench/BenchX11Poll
#
# The program gets DISPLAY and ZY_X11_E2E=1; this script exits with the program's status,
# or 77 when Xvfb or openbox is missing (the tests then skip). With ZY_X11_TRAY=1 a tint2 panel
# with a system tray runs as well (77 without tint2).
set -uo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run-x11: $tool is not installed (scripts/install-deps.sh installs it)" >&2
        exit 77
    fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/zy-x11.XXXXXX")"
xvfb_pid=""
display_number=""
socket_id=""
wm_pid=""
tray_pid=""

stop() {
    local pid
    for pid in "$tray_pid" "$wm_pid" "$xvfb_pid"; do
        [[ -n "$pid" ]] || continue
        kill "$pid" 2>/dev/null
        # Give it a moment to go, then make sure.
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    # A server killed outright leaves its socket behind. It goes, unless another server has
    # taken the number since: that one's socket is another file. The inode alone does not
    # tell: a socket made just after ours was deleted may get its number; the moment it was
    # made, to the nanosecond, does.
    if [[ -n "$display_number" && -n "$socket_id" ]]; then
        local socket="/tmp/.X11-unix/X${display_number}"
        [[ "$(stat -c '%i %.9Z' "$socket" 2>/dev/null)" == "$socket_id" ]] && rm -f "$socket"
    fi
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "run-x11: $1" >&2
    [[ -s "$work/$2" ]] && sed 's/^/  /' "$work/$2" >&2
    exit 1
}

# -displayfd picks a free display number and writes it once the server is ready, so runs in
# parallel never meet.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# Each wait ends as soon as what it waits for is there; its bound is what a loaded 2-core machine
# may need, not what a quiet one does.
bound=$((SECONDS + 60))
while ((SECONDS < bound)); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start" xvfb.log
    sleep 0.02
done
[[ -s "$work/display" ]] || fail "Xvfb did not report its display" xvfb.log
display_number="$(head -n 1 "$work/display")"
export DISPLAY=":$display_number"
socket_id="$(stat -c '%i %.9Z' "/tmp/.X11-unix/X${display_number}" 2>/dev/null)"

# The packaged configuration, not the user's own, so every run behaves the same.
config=/etc/xdg/openbox/rc.xml
config_args=()
[[ -r "$config" ]] && config_args=(--config-file "$config")
openbox --sm-disable "${config_args[@]}" >"$work/openbox.log" 2>&1 &
wm_pid=$!
# openbox names itself on the root first and lists the windows it manages last, once its start
# is done: a window mapped before then may wait, unmanaged, while a test goes on with it.
wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
        && xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "window id"
}
bound=$((SECONDS + 60))
while ((SECONDS < bound)); do
    wm_ready && break
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start" openbox.log
    sleep 0.02
done
wm_ready || fail "openbox did not come up" openbox.log

# A system tray on request: a tint2 panel that is nothing but a tray (tests/e2e/tint2-tray.conf).
# It announces the tray once it owns the _NET_SYSTEM_TRAY_S0 selection.
if [[ "${ZY_X11_TRAY:-}" == "1" ]]; then
    if ! command -v tint2 >/dev/null 2>&1; then
        echo "run-x11: tint2 is not installed (scripts/install-deps.sh installs it)" >&2
        exit 77
    fi
    tint2 -c "$(dirname "${BASH_SOURCE[0]}")/tint2-tray.conf" >"$work/tint2.log" 2>&1 &
    tray_pid=$!
    bound=$((SECONDS + 60))
    while ((SECONDS < bound)); do
        grep -q "systray started" "$work/tint2.log" && break
        kill -0 "$tray_pid" 2>/dev/null || fail "tint2 did not start" tint2.log
        sleep 0.02
    done
    grep -q "systray started" "$work/tint2.log" || fail "tint2's tray did not come up" tint2.log
fi

ZY_X11_E2E=1 "$@"
status=$?
exit "$status"
