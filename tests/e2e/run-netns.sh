#!/usr/bin/env bash
# Two machines on one cable, made of namespaces, for the buddy tests: sides "a" and "b", each
# with its own network, mount and process namespace, joined by a veth pair (zy-a in a, zy-b in
# b) and nothing else: no route out, only 10.23.0.1/30 (a), 10.23.0.2/30 (b) and the link-local
# fe80::23:a and fe80::23:b. Each side has a private system bus and its own avahi-daemon
# (host names zy-a and zy-b) under a tmpfs of its own over /run, so the two daemons never meet
# there. The script is also how a program gets into a side:
#
#   tests/e2e/run-netns.sh PROGRAM [ARGUMENT...]
#       builds both sides, runs PROGRAM out here with the variables below, takes everything down
#       (also when PROGRAM fails or the script is killed) and exits with PROGRAM's status, or 77
#       when the machine cannot make namespaces or a tool is missing (the tests then skip)
#   tests/e2e/run-netns.sh --in SIDE PROGRAM [ARGUMENT...]
#       runs PROGRAM in side a or b, with DBUS_SYSTEM_BUS_ADDRESS set to that side's bus,
#       XDG_RUNTIME_DIR to a private folder and ZY_NETNS_SIDE to the side
#   tests/e2e/run-netns.sh --avahi SIDE stop|start
#       stops or starts that side's avahi-daemon, returning once it is off or on the bus
#
# PROGRAM gets ZY_NETNS_RIG (this script), ZY_NETNS_DIR (the rig's folder, which --in and
# --avahi need) and ZY_NETNS_IF_A/B, ZY_NETNS_IPV4_A/B, ZY_NETNS_LINK_LOCAL_A/B.
#
# ZY_NETNS_AVAHI_OBJECTS, when set, is the daemons' objects-per-client-max (1,024 by default):
# a test of what a client does at that limit reaches it with fewer services.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="$here/$(basename "${BASH_SOURCE[0]}")"
bus_socket=/run/dbus/system_bus_socket

skip() {
    echo "run-netns: $1" >&2
    exit 77
}

fail() {
    echo "run-netns: $1" >&2
    exit 1
}

side_pid() {
    local file="${ZY_NETNS_DIR:?run-netns: ZY_NETNS_DIR is not set}/$1/pid"
    [[ -s "$file" ]] || fail "no side '$1' in $ZY_NETNS_DIR"
    cat "$file"
}

# nsenter's arguments for everything of one side.
enter() {
    echo --target "$(side_pid "$1")" --net --mount --pid --wd="$PWD"
}

in_side() {
    local side="$1"
    shift
    # shellcheck disable=SC2046
    exec nsenter $(enter "$side") -- env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus_socket" \
        XDG_RUNTIME_DIR="/run/user/$(id -u)" ZY_NETNS_SIDE="$side" "$@"
}

# Up to ten seconds for a command to succeed.
wait_for() {
    for _ in $(seq 500); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.02
    done
    return 1
}

avahi_on_bus() {
    # shellcheck disable=SC2046
    nsenter $(enter "$1") -- env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus_socket" dbus-send --system --print-reply \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.Avahi 2>/dev/null | grep -q 'boolean true'
}

avahi_off_bus() {
    ! avahi_on_bus "$1"
}

avahi() {
    local side="$1" what="$2" dir="$ZY_NETNS_DIR/$1"
    case "$what" in
    start)
        # Its own root stays in there: --no-chroot and --no-drop-root, as the rig has no avahi user
        # set up for it; the log is the side's.
        # shellcheck disable=SC2046
        nsenter $(enter "$side") -- env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus_socket" \
            avahi-daemon --file="$dir/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits \
            >>"$dir/avahi.log" 2>&1 </dev/null &
        disown
        wait_for avahi_on_bus "$side" || { tail -n 20 "$dir/avahi.log" >&2; fail "avahi-daemon of side $side did not come up"; }
        ;;
    stop)
        # shellcheck disable=SC2046
        nsenter $(enter "$side") -- avahi-daemon --kill >/dev/null 2>&1
        wait_for avahi_off_bus "$side" || fail "avahi-daemon of side $side did not stop"
        ;;
    *)
        fail "--avahi SIDE stop|start"
        ;;
    esac
}

case "${1:-}" in
--in)
    [[ $# -ge 3 ]] || fail "usage: $0 --in SIDE PROGRAM [ARGUMENT...]"
    side="$2"
    shift 2
    in_side "$side" "$@"
    ;;
--avahi)
    [[ $# -eq 3 ]] || fail "usage: $0 --avahi SIDE stop|start"
    avahi "$2" "$3"
    exit 0
    ;;
"")
    echo "usage: $0 PROGRAM [ARGUMENT...] | --in SIDE PROGRAM... | --avahi SIDE stop|start" >&2
    exit 2
    ;;
esac

for tool in unshare nsenter setpriv ip dbus-daemon dbus-send avahi-daemon; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
[[ "$(id -u)" == "0" ]] || skip "not root: the veth pair between the two sides needs CAP_NET_ADMIN on this machine"
if ! error="$(unshare --net --mount --pid --fork --kill-child --mount-proc true 2>&1)"; then
    skip "may not make namespaces here (unshare: ${error:-failed})"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zy-netns.XXXXXX")"
export ZY_NETNS_DIR="$work"
holders=()

teardown() {
    # Ending a side's first process ends everything in its process namespace; its network
    # namespace, and the veth pair with it, goes with the last of them.
    for holder in "${holders[@]}"; do
        kill -KILL "$holder" 2>/dev/null
    done
    for holder in "${holders[@]}"; do
        wait "$holder" 2>/dev/null
    done
    if [[ "${ZY_NETNS_KEEP:-}" == "1" ]]; then
        echo "run-netns: logs kept in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

declare -A address=([a]=10.23.0.1 [b]=10.23.0.2)
declare -A link_local=([a]=fe80::23:a [b]=fe80::23:b)

make_side() {
    local side="$1" dir="$work/$1"
    mkdir -p "$dir"
    # The holder dies with this script even when it is killed (pdeathsig), and takes the side
    # with it (--kill-child ends the namespace's first process).
    setpriv --pdeathsig KILL unshare --net --mount --pid --fork --kill-child --mount-proc --propagation private \
        sleep infinity &
    local holder=$!
    holders+=("$holder")
    local child=""
    for _ in $(seq 250); do
        child="$(cat "/proc/$holder/task/$holder/children" 2>/dev/null | awk '{print $1}')"
        [[ -n "$child" ]] && break
        sleep 0.02
    done
    [[ -n "$child" ]] || fail "side $side did not start"
    echo "$child" >"$dir/pid"

    # A /run of its own: the bus socket, avahi-daemon's pid file and socket, a runtime folder.
    nsenter --target "$child" --mount -- mount -t tmpfs -o mode=0755 zy-run-"$side" /run \
        || fail "cannot mount a tmpfs over /run in side $side"
    nsenter --target "$child" --mount -- mkdir -p /run/dbus /run/avahi-daemon "/run/user/$(id -u)"
    nsenter --target "$child" --mount -- chmod 0700 "/run/user/$(id -u)"

    cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOF
    cat >"$dir/avahi-daemon.conf" <<EOF
[server]
host-name=zy-$side
domain-name=local
use-ipv4=yes
use-ipv6=yes
allow-interfaces=zy-$side
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
objects-per-client-max=${ZY_NETNS_AVAHI_OBJECTS:-1024}

[wide-area]
enable-wide-area=no

[publish]
publish-hinfo=no
publish-workstation=no
EOF
}

make_side a
make_side b
pid_a="$(cat "$work/a/pid")"
pid_b="$(cat "$work/b/pid")"

# The cable, made with its ends already inside: it never exists out here.
ip link add zy-a netns "$pid_a" type veth peer name zy-b netns "$pid_b" \
    || skip "cannot make a veth pair between the two sides"
for side in a b; do
    pid="$(cat "$work/$side/pid")"
    net=(nsenter --target "$pid" --net --)
    "${net[@]}" ip link set lo up || fail "side $side: lo"
    # Only the link-local address given here, with no duplicate detection to wait for.
    "${net[@]}" ip link set "zy-$side" addrgenmode none || fail "side $side: addrgenmode"
    "${net[@]}" ip addr add "${address[$side]}/30" dev "zy-$side" || fail "side $side: IPv4 address"
    "${net[@]}" ip -6 addr add "${link_local[$side]}/64" dev "zy-$side" nodad || fail "side $side: IPv6 address"
    "${net[@]}" ip link set "zy-$side" up || fail "side $side: link up"
done

for side in a b; do
    # shellcheck disable=SC2046
    nsenter $(enter "$side") -- dbus-daemon --config-file="$work/$side/bus.conf" --nofork --nopidfile \
        >>"$work/$side/bus.log" 2>&1 </dev/null &
    disown
    # shellcheck disable=SC2046
    wait_for nsenter $(enter "$side") -- test -S "$bus_socket" || fail "the bus of side $side did not come up"
    avahi "$side" start
done

export ZY_NETNS_RIG="$script"
export ZY_NETNS_IF_A=zy-a ZY_NETNS_IF_B=zy-b
export ZY_NETNS_IPV4_A="${address[a]}" ZY_NETNS_IPV4_B="${address[b]}"
export ZY_NETNS_LINK_LOCAL_A="${link_local[a]}" ZY_NETNS_LINK_LOCAL_B="${link_local[b]}"
# Told to end when this script is killed, like the sides.
setpriv --pdeathsig TERM "$@"
status=$?
if [[ $status -ne 0 ]]; then
    for log in "$work"/*/avahi.log; do
        echo "run-netns: end of $log:" >&2
        tail -n 15 "$log" | sed 's/^/  /' >&2
    done
fi
exit $status
