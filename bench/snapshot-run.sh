#!/usr/bin/env bash
# How long the whole screenshot run takes, off screen, into a fresh folder with its own settings:
#
#   bench/snapshot-run.sh [BUILD_DIR]          (default: build)
#
# Goal: under 60 s. Each picture waits 0.2 s for late work (0.3 s when it is refitted), so the
# floor is about a fifth of a second per picture. Prints the time, the pictures and the goal;
# exits 1 when it is missed.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
[[ -x "$build/zy" ]] || { echo "snapshot-run: $build/zy is not built" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zy-snapshot-run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
start=$(date +%s.%N)
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    QT_QPA_PLATFORM=offscreen "$build/zy" --snapshot "$work/shots" >/dev/null 2>"$work/errors" \
    || { cat "$work/errors" >&2; echo "snapshot-run: the run failed" >&2; exit 1; }
end=$(date +%s.%N)
pictures=$(find "$work/shots" -name '*.png' | wc -l)
awk -v start="$start" -v end="$end" -v pictures="$pictures" 'BEGIN {
    seconds = end - start
    printf "pictures                         %d\n", pictures
    printf "whole run, s (< 60)              %.1f\n", seconds
    printf "per picture, ms                  %.0f\n", 1000 * seconds / pictures
    exit (seconds < 60 ? 0 : 1)
}'
