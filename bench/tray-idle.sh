#!/usr/bin/env bash
# Start-up time, idle cost and the cost of a running session of zy's tray program against a bare
# Qt tray program, under a private X server with a tray host (Xvfb, openbox, tint2) and a private
# session bus:
#
#   bench/tray-idle.sh [BUILD_DIR]          (default: build; a Release build measures best)
#
# Goals: exec to the embedded tray icon under 100 ms; resident memory after 30 s idle within
# 15 MB of the bare program; idle (no session) at most about one wake-up a second and under
# 0.02 % of a core; in a focus session, with an xterm in front, at most 0.03 % of a core and about
# one wake-up a second beyond the X server's reply to the poll (about two). Prints each figure with its
# goal; exits 1 when one is missed.
#
# Start-up is the median of several launches (ZY_BENCH_LAUNCHES, default 7) of each program, taken
# in turns. Beside the bare tray the idle figures of a yardstick are printed: the same bare tray
# with a one-second timer that does nothing ("bare_tick"), the least any program with a
# one-second heartbeat can cost on the machine at hand.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
settle="${ZY_BENCH_SETTLE:-30}"
watch="${ZY_BENCH_WATCH:-30}"
launches="${ZY_BENCH_LAUNCHES:-7}"
for program in "$build/zy" "$build/bench/TrayProbe" "$build/bench/BareTray"; do
    [[ -x "$program" ]] || { echo "tray-idle: $program is not built" >&2; exit 2; }
done
for tool in dbus-daemon xterm; do
    command -v "$tool" >/dev/null || { echo "tray-idle: $tool is missing" >&2; exit 2; }
done

home="$(mktemp -d "${TMPDIR:-/tmp}/zy-tray-idle.XXXXXX")"
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The user has been through onboarding, so nothing but the tray item comes up; automation is
# allowed, so a link can start the measured session.
mkdir -p "$XDG_CONFIG_HOME/Zy" && echo '{"hasOnboarded": true, "allowAutomation": true}' \
    >"$XDG_CONFIG_HOME/Zy/settings.json"

measure() {
    local label="$1"; shift
    # A session bus of its own without a StatusNotifier watcher: the icon docks in tint2's tray.
    ZY_X11_TRAY=1 dbus-run-session -- "$here/../tests/e2e/run-x11.sh" \
        "$build/bench/TrayProbe" --settle "$settle" --watch "$watch" -- "$@" 2>"$home/$label.err" |
        sed "s/^/$label /"
}

# A focus session: an xterm in front, then zy, and a few seconds after it a second launch that
# hands over a start link. The settle time lets the session's first seconds pass.
measure_session() {
    ZY_X11_TRAY=1 dbus-run-session -- "$here/../tests/e2e/run-x11.sh" bash -c '
        zy="$1"; probe="$2"; settle="$3"; watch="$4"
        xterm -geometry 80x24+100+100 &
        sleep 1
        ( sleep 4; "$zy" "zy://start?task=Measure%20the%20session&minutes=120" ) &
        exec "$probe" --settle "$settle" --watch "$watch" -- "$zy"' \
        session "$build/zy" "$build/bench/TrayProbe" "$settle" "$watch" 2>"$home/zy_session.err" |
        sed "s/^/zy_session /"
}

launch() { # label, program: one start-up time
    local label="$1"; shift
    ZY_X11_TRAY=1 dbus-run-session -- "$here/../tests/e2e/run-x11.sh" \
        "$build/bench/TrayProbe" --settle 1 --watch 0 -- "$@" 2>/dev/null |
        awk -v l="$label" '$1 == "startup_ms" { print l, $2 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "measuring (about $((4 * (settle + watch) + 4 * launches + 3)) s)…" >&2
# A first launch notes the install day and writes its files; the figures are for later ones.
launch first "$build/zy" >/dev/null
startups="$(for _ in $(seq "$launches"); do launch bare "$build/bench/BareTray"; launch zy "$build/zy"; done)"
results="$( (measure bare "$build/bench/BareTray"; measure bare_tick "$build/bench/BareTray" --tick
    measure zy "$build/zy"; measure_session) | grep -v '^[a-z_]* startup_ms ')"
# The session really ran: the link's start is booked in the day history zy wrote at the end.
started="$(grep -o '"sessionsStarted": *[0-9]*' "$XDG_DATA_HOME/Zy/history.json" 2>/dev/null | grep -o '[0-9]*$')"
results+=$'\n'"zy_session sessions_started ${started:-0}"
for label in bare zy; do
    results+=$'\n'"$label startup_ms $(awk -v l="$label" '$1 == l { print $2 }' <<<"$startups" | median)"
done
echo "$results"

value() { awk -v l="$1" -v k="$2" '$1 == l && $2 == k { print $3 }' <<<"$results"; }
failed=0
check() { # description, awk condition on x, value
    local verdict="ok"
    if [[ -z "$3" ]] || ! awk -v x="$3" "BEGIN { exit !($2) }"; then verdict="MISSED"; failed=1; fi
    printf '%-44s %-10s %s\n' "$1" "${3:-?}" "$verdict"
}
bare_rss="$(value bare rss_kb)"; zy_rss="$(value zy rss_kb)"
extra=""
[[ -n "$bare_rss" && -n "$zy_rss" ]] && extra=$((zy_rss - bare_rss))
check "start-up to tray icon, ms (< 100)" "x < 100" "$(value zy startup_ms)"
check "resident memory above bare tray, kB (<= 15360)" "x <= 15360" "$extra"
check "wake-ups per second when idle (<= ~1)" "x <= 1.5" "$(value zy wakeups_per_s)"
check "CPU when idle, % of a core (< 0.02)" "x < 0.02" "$(value zy cpu_percent)"
check "sessions started by the link (1)" "x == 1" "$(value zy_session sessions_started)"
check "wake-ups per second in a session (<= ~2: tick, poll)" "x <= 2.5" "$(value zy_session wakeups_per_s)"
check "CPU in a session, % of a core (<= 0.03)" "x <= 0.03" "$(value zy_session cpu_percent)"
for label in bare bare_tick zy zy_session; do
    # A private bus daemon run without root's limits says so on every start; that is not news.
    errors="$(grep -v 'Failed to set fd limit' "$home/$label.err" 2>/dev/null | head -20)"
    [[ -n "$errors" ]] && { echo "--- $label stderr:"; echo "$errors"; }
done
exit "$failed"
