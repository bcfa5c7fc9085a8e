#!/usr/bin/env bash
# Builds one fuzzer with clang (libFuzzer, address and undefined-behaviour checks) and runs it for
# a bounded time: FuzzLinks (the link and quick-start parsers) or FuzzBuddyWire (the buddy wire).
#
#   scripts/run-fuzz.sh [build folder]      (default: build-fuzz at the top of the tree)
#
# ZY_FUZZ_TARGET picks the fuzzer (default FuzzLinks); ZY_FUZZ_SECONDS sets the time (default
# 20); ZY_FUZZ_CXX the compiler (default clang++). ZY_FUZZ_STEP=build builds both fuzzers and runs
# neither (the ordinary build does this, with ZY_FUZZ_JOBS jobs); ZY_FUZZ_STEP=run runs the fuzzer
# that step built and builds nothing (CTest does this); by default both.
# Exits with 77 when clang's libFuzzer runtime is not installed (0 for the build step, which then
# builds nothing), and non-zero otherwise when the build fails, when the run step finds no
# fuzzer built, or when the fuzzer finds a crash, a hang or broken invariant; the input that did
# it is left in the build folder as crash-*, timeout-* or leak-*.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${ZY_FUZZ_SECONDS:-20}"
cxx="${ZY_FUZZ_CXX:-clang++}"
target="${ZY_FUZZ_TARGET:-FuzzLinks}"
step="${ZY_FUZZ_STEP:-both}"
jobs="${ZY_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"
case "$step" in
    build | run | both) ;;
    *)
        echo "run-fuzz: ZY_FUZZ_STEP is build, run or both, not $step" >&2
        exit 1
        ;;
esac
case "$target" in
    FuzzLinks) seeds="$root/fuzz/corpus" dict="$root/fuzz/links.dict" corpus="$build/corpus" ;;
    FuzzBuddyWire) seeds="$root/fuzz/corpus-buddy" dict="$root/fuzz/buddy.dict" corpus="$build/corpus-buddy" ;;
    *)
        echo "run-fuzz: no fuzzer named $target" >&2
        exit 1
        ;;
esac

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "run-fuzz: $cxx not found (Debian: clang and libclang-rt-dev)" >&2
    exit 1
fi
# Asked for a file it does not have, clang echoes the bare name back. Without the runtime the
# fuzzer cannot be built: 77 tells CTest the test was skipped. The build step looks again each
# time, so a folder configured before the runtime was installed builds the fuzzers once it is.
runtime="$("$cxx" -print-file-name="libclang_rt.fuzzer-$(uname -m).a" 2>/dev/null || true)"
if [[ "$runtime" != /* || ! -f "$runtime" ]]; then
    echo "run-fuzz: clang's libFuzzer runtime is not installed (Debian: libclang-rt-dev)" >&2
    [[ "$step" == build ]] && exit 0
    exit 77
fi

if [[ "$step" != run ]]; then
    configure=(-S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # The generator can only be chosen when the folder is new.
    if [[ ! -f "$build/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
        configure+=(-G Ninja)
    fi
    if [[ -n "${ZY_FUZZ_LAUNCHER:-}" ]]; then
        configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$ZY_FUZZ_LAUNCHER")
    fi
    # Configured once: later builds only bring the fuzzers up to date.
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
        cmake "${configure[@]}" >/dev/null
    fi
    if [[ "$step" == build ]]; then
        exec cmake --build "$build" -j "$jobs"
    fi
    cmake --build "$build" --target "$target" -j "$jobs"
elif [[ ! -x "$build/$target" ]]; then
    echo "run-fuzz: $build/$target is not built: build the project first (cmake --build)" >&2
    exit 1
fi

# One seed file per line of the seed lists; the fuzzer adds what it finds next to them, so the
# source tree is never written to.
mkdir -p "$corpus"
n=0
for list in "$seeds"/*; do
    while IFS= read -r line || [[ -n "$line" ]]; do
        printf '%s' "$line" >"$corpus/seed-$n"
        n=$((n + 1))
    done <"$list"
done

# -timeout: one input that takes longer than this counts as a hang.
exec "$build/$target" \
    -max_total_time="$seconds" \
    -timeout=10 \
    -dict="$dict" \
    -artifact_prefix="$build/" \
    -print_final_stats=1 \
    "$corpus"
