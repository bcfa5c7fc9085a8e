#!/usr/bin/env bash
# Installs the Debian packages that Zy needs for the purposes named, each listed in
# scripts/packages/<purpose>.txt: build, run, test, bench (all four when none is named).
#
#   scripts/install-deps.sh build run
#
# Idempotent and non-interactive: it does nothing when everything is present, and otherwise
# runs apt-get as root (directly, or through sudo for a normal user).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
purposes=("$@")
[[ ${#purposes[@]} -gt 0 ]] || purposes=(build run test bench)
lists=()
for purpose in "${purposes[@]}"; do
    list="$here/packages/$purpose.txt"
    if [[ ! -f "$list" ]]; then
        echo "No list of packages for \"$purpose\" (scripts/packages/$purpose.txt)" >&2
        exit 2
    fi
    lists+=("$list")
done
mapfile -t wanted < <(grep -h -v -E '^\s*(#|$)' "${lists[@]}" | awk '!seen[$0]++')

# One question to dpkg for all of them: a package it does not know is missing too.
declare -A installed=()
while read -r pkg state; do
    [[ "$state" == "install ok installed" ]] && installed["$pkg"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
    [[ -n "${installed[$pkg]:-}" ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
# What some of them set up for the whole machine when they are new to it (the README says how to
# undo it).
declare -A machine_wide=(
    [pulseaudio]="a PulseAudio server at every user's login"
    [avahi-daemon]="avahi-daemon, enabled at every boot"
    [openbox]="openbox as the session manager and window manager, where none ranks higher"
    [firefox-esr]="Firefox ESR as the default browser, where none ranks higher"
    [chromium]="Chromium as the default browser, where none ranks higher"
    [xterm]="xterm as the default terminal, where none ranks higher"
)
for pkg in "${missing[@]}"; do
    [[ -z "${machine_wide[$pkg]:-}" ]] || echo "  $pkg switches on, for the whole machine: ${machine_wide[$pkg]}"
done
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    # A terminal lets sudo ask for the password; without one it must not hang.
    if [[ -t 0 ]]; then as_root=(sudo); else as_root=(sudo -n); fi
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
