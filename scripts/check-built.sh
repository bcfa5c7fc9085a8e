#!/usr/bin/env bash
# Before an install by someone other than the build folder's owner (sudo make install after a
# build by the user): checks, without writing anything, that the folder holds what the install
# copies, and says what to run when it does not. Nothing is built: what the owner built last is
# what gets installed.
#
#   scripts/check-built.sh BUILD_DIR
set -euo pipefail

build="$1"
owner="$(stat -c %U "$build")"

for file in cmake_install.cmake zy libzy_audio.so libzy_network.so zy-helper icons/hicolor/scalable/apps/zy.svg; do
    if [[ ! -f "$build/$file" ]]; then
        echo "$build/$file is missing, and an install by someone other than the owner of $build builds nothing there." >&2
        echo "Run \`make program\` as $owner first, then this install again." >&2
        exit 1
    fi
done
echo "Installing what $owner built in $build (an install by someone else builds nothing there)."
