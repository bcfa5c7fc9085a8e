#!/usr/bin/env bash
# Runs every test program of one or more build folders again and again, to find the tests that
# fail now and then (a race, a bound a loaded machine misses, a wait that is really a sleep).
#
#   bash scripts/sweep-tests.sh [-n ROUNDS] [-j JOBS] [-R REGEX] [-E REGEX] [-o LOGS] BUILD_DIR...
#
#   -n ROUNDS  how many times each test runs (default 10)
#   -j JOBS    how many tests run at once (default 8)
#   -R REGEX   only the tests whose names match (as ctest -R), e.g. '^(TestFoo|TestBar)$'
#   -E REGEX   leave out the tests whose names match (as ctest -E)
#   -o LOGS    where the logs go (default: <build>/Testing/Sweep/<UTC time>/ for each build)
#
# Each round is one `ctest -j JOBS` over the chosen tests, so ctest's own time-outs, resource
# locks and skip codes hold as in an ordinary run, and a round goes on past a failure: every test
# runs ROUNDS times whatever happens. The build folders are swept one after the other and must be
# built already (`make test`, `make test-sanitize`); a folder being swept should not be tested by
# anything else meanwhile, since ctest keeps its last log in the folder.
#
# At the end it prints, per build folder, the number of rounds and runs, every test that failed
# with how many of its runs failed and how (Failed, SEGFAULT, Timeout…), and where each failed
# run's output is: LOGS/<Test>.round-<k>.log (the test's whole output from ctest's log), beside
# round-<k>.log (that round's ctest output) and round-<k>-LastTest.log (every test's output).
# It also writes LOGS/timings.txt: the test programs of the first round, most expensive first
# (seconds, from ctest). It exits 1 when any run failed, 2 on bad arguments, and 0 otherwise.
set -uo pipefail

rounds=10
jobs=8
include=""
exclude=""
logs_root=""

usage() {
    sed -n '5,11p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while getopts 'n:j:R:E:o:h' option; do
    case "$option" in
    n) rounds="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    R) include="$OPTARG" ;;
    E) exclude="$OPTARG" ;;
    o) logs_root="$OPTARG" ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -ge 1 ]] || usage
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$jobs" =~ ^[1-9][0-9]*$ ]] || usage

filters=()
[[ -n "$include" ]] && filters+=(-R "$include")
[[ -n "$exclude" ]] && filters+=(-E "$exclude")

# The section of ctest's LastTest.log that holds one test's output, from its "n/m Testing: Name"
# line up to the next test's.
extract() {
    local log="$1" name="$2"
    awk -v name="$name" '
        /^[0-9]+\/[0-9]+ Testing: / { inside = ($3 == name) }
        inside { print }' "$log"
}

any_failed=0
stamp="$(date -u +%Y%m%dT%H%M%SZ)"
for build in "$@"; do
    if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
        echo "sweep: $build is not a configured build folder" >&2
        exit 2
    fi
    build="$(cd "$build" && pwd)"
    if [[ -n "$logs_root" ]]; then
        logs="$logs_root/$(basename "$build")"
    else
        logs="$build/Testing/Sweep/$stamp"
    fi
    mkdir -p "$logs"
    logs="$(cd "$logs" && pwd)"

    declare -A failures=() kinds=() where=()
    runs=0
    for ((round = 1; round <= rounds; round++)); do
        echo "sweep: $build, round $round of $rounds" >&2
        (cd "$build" && ctest -j "$jobs" "${filters[@]}") >"$logs/round-$round.log" 2>&1
        cp "$build/Testing/Temporary/LastTest.log" "$logs/round-$round-LastTest.log" 2>/dev/null
        # ctest's lines of results: "  3/241 Test  #17: TestFoo ......***Failed    1.23 sec".
        while read -r name verdict; do
            runs=$((runs + 1))
            case "$verdict" in
            Passed | "Not Run"* | Skipped*) continue ;;
            esac
            failures[$name]=$((${failures[$name]:-0} + 1))
            kinds[$name]="${kinds[$name]:+${kinds[$name]}, }round $round: $verdict"
            extract "$logs/round-$round-LastTest.log" "$name" >"$logs/$name.round-$round.log"
            where[$name]="${where[$name]:+${where[$name]} }$name.round-$round.log"
        done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) [ .]*(\*\*\*)?(.*[^ ]) +[0-9.]+ sec.*$/\1 \3/p' \
            "$logs/round-$round.log")
        if [[ $round -eq 1 ]]; then
            sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec.*$/\2 \1/p' "$logs/round-1.log" |
                sort -rn >"$logs/timings.txt"
        fi
    done

    echo
    echo "$build: $rounds rounds, $runs runs, $jobs at once; logs in $logs"
    if [[ ${#failures[@]} -eq 0 ]]; then
        echo "  no run failed"
    else
        any_failed=1
        for name in $(printf '%s\n' "${!failures[@]}" | sort); do
            echo "  $name: ${failures[$name]} of $rounds runs failed (${kinds[$name]})"
            echo "    logs: ${where[$name]}"
        done
    fi
    echo "  the most expensive tests of round 1 (seconds): $logs/timings.txt"
    unset failures kinds where
done
exit "$any_failed"
