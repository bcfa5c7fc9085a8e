#!/usr/bin/env bash
# Runs a program (build/bench/BenchBuddyFlood) in a network namespace made for it alone and gone
# with it, for the buddy floods that need IPv6 addresses: a veth pair whose two ends are both in
# the namespace (zy-flood and zy-flood-end), zy-flood holding the link-local fe80::23:1 (the
# room and the buddy) and fe80::23:2 (another machine on the cable), and fd23::1 with 64 more
# addresses of its /64 (fd23::100 to fd23::13f). Nothing is routed out of the namespace.
#
#   bench/buddy-flood-netns.sh build/bench/BenchBuddyFlood [ARGUMENT...]
#
# Exit 77 when not root or when the namespace cannot be made.
set -euo pipefail

if [[ "${ZY_FLOOD_NETNS:-}" != 1 ]]; then
    [[ "$(id -u)" == 0 ]] || { echo "buddy-flood-netns: needs root" >&2; exit 77; }
    command -v unshare >/dev/null && command -v ip >/dev/null \
        || { echo "buddy-flood-netns: needs unshare and ip" >&2; exit 77; }
    exec unshare --net -- env ZY_FLOOD_NETNS=1 "$0" "$@"
fi

ip link set lo up
ip link add zy-flood type veth peer name zy-flood-end || { echo "buddy-flood-netns: no veth" >&2; exit 77; }
ip link set zy-flood up
ip link set zy-flood-end up
for address in fe80::23:1 fe80::23:2 fd23::1; do
    ip -6 addr add "$address/64" dev zy-flood nodad
done
for i in $(seq 256 319); do
    ip -6 addr add "fd23::$(printf %x "$i")/64" dev zy-flood nodad
done
exec "$@"
