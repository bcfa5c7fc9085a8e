#!/usr/bin/env bash
# What one second of a focus session costs zy in instructions and allocations, counted by
# callgrind, so the figure does not move with the machine's load the way CPU percentages do:
#
#   bench/session-profile.sh [BUILD_DIR] [OUT_FILE]      (a Release build; needs valgrind)
#
# Under a private X server with a tray (as bench/tray-idle.sh), with an xterm in front, zy starts
# under callgrind with collection off; a second launch hands it a start link; after the settle
# time collection runs for the watch time. ZY_PROFILE_IDLE=1 leaves out the link (zy idle).
# Prints the instructions and the mallocs per tick; the callgrind file is kept for
# callgrind_annotate.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
out="${2:-${TMPDIR:-/tmp}/zy-session.callgrind}"
settle="${ZY_BENCH_SETTLE:-10}"
watch="${ZY_BENCH_WATCH:-30}"
for tool in valgrind callgrind_control callgrind_annotate dbus-run-session xterm; do
    command -v "$tool" >/dev/null || { echo "session-profile: $tool is missing" >&2; exit 2; }
done
[[ -x "$build/zy" ]] || { echo "session-profile: $build/zy is not built" >&2; exit 2; }

home="$(mktemp -d "${TMPDIR:-/tmp}/zy-session-profile.XXXXXX")"
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/Zy" && echo '{"hasOnboarded": true, "allowAutomation": true}' \
    >"$XDG_CONFIG_HOME/Zy/settings.json"

echo "profiling (about $((settle + watch + 20)) s)…" >&2
ZY_X11_TRAY=1 dbus-run-session -- "$here/../tests/e2e/run-x11.sh" bash -c '
    zy="$1"; out="$2"; settle="$3"; watch="$4"; idle="$5"
    xterm -geometry 80x24+100+100 &
    sleep 1
    valgrind --tool=callgrind --callgrind-out-file="$out" --instr-atstart=no "$zy" 2>"$out.log" &
    zpid=$!
    # zy under valgrind takes a while to come up and own its bus name.
    sleep 15
    [[ "$idle" == 1 ]] || "$zy" "zy://start?task=Measure%20the%20session&minutes=120"
    sleep "$settle"
    callgrind_control -i on "$zpid" >/dev/null
    sleep "$watch"
    callgrind_control -i off "$zpid" >/dev/null
    kill "$zpid"; wait "$zpid"' \
    profile "$build/zy" "$out" "$settle" "$watch" "${ZY_PROFILE_IDLE:-0}" >/dev/null 2>&1

[[ -s "$out" ]] || { echo "session-profile: callgrind wrote nothing" >&2; exit 1; }
# Ticks are counted by the model's own tick; mallocs by what called malloc and realloc.
callgrind_annotate --tree=caller "$out" 2>/dev/null | awk -v watch="$watch" '
    /^ *[0-9,]+ .*< / { calls = $0; sub(/.*\(/, "", calls); sub(/x\).*/, "", calls); gsub(",", "", calls); pending += calls; next }
    /PROGRAM TOTALS/ { total = $1; gsub(",", "", total) }
    /\*  .*malloc\.c:(malloc|realloc) \[/ { mallocs += pending }
    /\*  .*AppModel::tick\(\) \[/ { ticks = pending }
    { pending = 0 }
    END {
        if (!ticks) ticks = watch
        printf "ticks %d\ninstructions_per_tick %.0f\nmallocs_per_tick %.1f\n", ticks, total / ticks, mallocs / ticks
    }'
echo "callgrind file: $out (callgrind_annotate --inclusive=yes $out)"
