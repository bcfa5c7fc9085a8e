#!/usr/bin/env bash
# Runs one program beside real browsers, cut off from every network but loopback, then stops
# everything, whatever happens. Used by the browser end-to-end tests and benchmarks:
#
#   tests/e2e/run-browsers.sh build/tests/TestBrowserRig
#
# It starts a private X server (Xvfb), then runs itself again inside new network, process and
# mount namespaces: the only network there is loopback, and when the script ends the kernel ends
# every process started in there, browsers included. Inside it starts openbox, a private session
# bus, the accessibility bus (switched on before any browser starts, unless ZY_BROWSER_A11Y=off)
# and a server for tests/e2e/pages on 127.0.0.1. Every socket in there is a file: the X server's
# and the buses' sockets in the abstract namespace would not reach across.
#
# The program gets DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, ZY_BROWSER_E2E=1,
# ZY_TEST_PAGE_A (http://127.0.0.1:PORT/a.html) and ZY_TEST_PAGE_B (http://localhost:PORT/b.html).
# The script exits with the program's status, or 77 when a tool is missing or the namespaces may
# not be made (the tests then skip).
set -uo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="$here/$(basename "${BASH_SOURCE[0]}")"

skip() {
    echo "run-browsers: $1" >&2
    exit 77
}

# Waits up to five seconds for a command to succeed while process $2 lives.
wait_for() {
    local check="$1" pid="$2"
    for _ in $(seq 250); do
        eval "$check" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.02
    done
    eval "$check"
}

fail() {
    echo "run-browsers: $1" >&2
    [[ -n "${2:-}" && -s "$work/$2" ]] && tail -n 40 "$work/$2" | sed 's/^/  /' >&2
    exit 1
}

if [[ "${ZY_BROWSER_NAMESPACE:-}" != "1" ]]; then
    for tool in unshare setpriv ip Xvfb openbox xprop xdotool dbus-daemon dbus-send python3; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps.sh installs it)"
    done
    [[ -x /usr/libexec/at-spi-bus-launcher ]] \
        || skip "/usr/libexec/at-spi-bus-launcher is missing (package at-spi2-core)"
    # Root makes the namespaces directly; anyone else through a user namespace, where allowed.
    namespaces=(--net --pid --fork --kill-child --mount-proc)
    [[ "$(id -u)" == "0" ]] || namespaces=(--user --map-root-user "${namespaces[@]}")
    if ! error="$(unshare "${namespaces[@]}" true 2>&1)"; then
        skip "may not make a network namespace here (unshare ${namespaces[*]}: ${error:-failed}); the browser tests need one so that nothing leaves the machine"
    fi

    # The X server stays out here. Servers pick their display number by the socket in the
    # abstract namespace, which belongs to a network namespace: started inside, this one would
    # take a number a server outside has, and remove that server's socket file. The programs
    # inside reach it through its socket file. It ends with this shell, even a killed one.
    work="$(mktemp -d "${TMPDIR:-/tmp}/zy-browsers-x.XXXXXX")"
    xvfb_pid=""
    display_number=""
    socket_id=""
    stop_x() {
        if [[ -n "$xvfb_pid" ]]; then
            kill "$xvfb_pid" 2>/dev/null
            for _ in $(seq 50); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.02; done
            kill -9 "$xvfb_pid" 2>/dev/null
            wait "$xvfb_pid" 2>/dev/null
        fi
        # A server killed outright leaves its socket behind. It goes, unless another server has
        # taken the number since: the inode alone does not tell (a socket made just after ours
        # went may get its number, and a program in a network namespace of its own reaches that
        # server through the file alone); the moment it was made, to the nanosecond, does.
        if [[ -n "$display_number" && -n "$socket_id" ]]; then
            local socket="/tmp/.X11-unix/X${display_number}"
            [[ "$(stat -c '%i %.9Z' "$socket" 2>/dev/null)" == "$socket_id" ]] && rm -f "$socket"
        fi
        rm -rf "$work"
    }
    trap stop_x EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for '[[ -s "$work/display" ]]' "$xvfb_pid" || fail "Xvfb did not start" xvfb.log
    display_number="$(head -n 1 "$work/display")"
    socket_id="$(stat -c '%i %.9Z' "/tmp/.X11-unix/X${display_number}" 2>/dev/null)"

    # Killed with this shell, unshare takes its namespaces down with it (--kill-child). Waited
    # for in the background, so that a signal to this shell acts at once.
    DISPLAY=":$display_number" ZY_BROWSER_NAMESPACE=1 setpriv --pdeathsig KILL \
        unshare "${namespaces[@]}" -- bash "$script" "$@" <&0 &
    wait $!
    exit $?
fi
unset ZY_BROWSER_NAMESPACE

# From here on this shell is process 1 of its own namespaces.
ip link set lo up || { echo "run-browsers: could not bring loopback up" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zy-browsers.XXXXXX")"
chmod 700 "$work"

stop() {
    # Everything but this shell: the program, the browsers, servers and buses. A friendly
    # request first, then no choice; the kernel would end them with this shell anyway.
    kill -TERM -1 2>/dev/null
    for _ in $(seq 100); do
        kill -0 -1 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL -1 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Runtime files (the accessibility bus's socket among them), the browsers' homes and every
# temporary file stay in here: a browser ended with no choice leaves its own behind.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$work/home"
mkdir -m 700 "$HOME"
export TMPDIR="$work/tmp"
mkdir -m 700 "$TMPDIR"

config=/etc/xdg/openbox/rc.xml
config_args=()
[[ -r "$config" ]] && config_args=(--config-file "$config")
openbox --sm-disable "${config_args[@]}" >"$work/openbox.log" 2>&1 &
wm_pid=$!
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' "$wm_pid" \
    || fail "openbox did not come up on $DISPLAY" openbox.log

# A session bus of our own, on a path.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session-bus"
dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$work/dbus.log" 2>&1 &
bus_pid=$!
wait_for 'dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1' \
    "$bus_pid" || fail "the session bus did not start" dbus.log

# The accessibility bus. With XDG_RUNTIME_DIR set, its launcher puts the bus on a path there.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
launcher_pid=$!
a11y_address() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null \
        | tr -d ' '
}
wait_for '[[ "$(a11y_address)" == unix:path=* ]]' "$launcher_pid" \
    || fail "the accessibility bus did not start on a path (address: $(a11y_address))" at-spi.log
if [[ "${ZY_BROWSER_A11Y:-on}" != "off" ]]; then
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null \
        || fail "could not switch accessibility on" at-spi.log
fi

# The two test pages, from one server on 127.0.0.1; "localhost" reaches it as another host.
python3 -u "$here/pages/serve.py" "$here/pages" "$work/port" >"$work/pages.log" 2>&1 &
pages_pid=$!
wait_for '[[ -s "$work/port" ]]' "$pages_pid" || fail "the page server did not start" pages.log
port="$(head -n 1 "$work/port")"
export ZY_TEST_PAGE_A="http://127.0.0.1:$port/a.html"
export ZY_TEST_PAGE_B="http://localhost:$port/b.html"

ZY_BROWSER_E2E=1 "$@"
status=$?
if [[ "$status" != 0 && "$status" != 77 && -n "${ZY_BROWSER_LOGS:-}" ]]; then
    for log in openbox dbus at-spi pages; do
        echo "--- $log.log" >&2
        tail -n 20 "$work/$log.log" >&2
    done
fi
exit "$status"
