#!/bin/bash
# A working session of the real zy on a slow home: start, a session begun, a thought, Settings
# and each of its panes, each file dialog, the session stopped, the quit (SIGTERM). The home is
# a fresh folder whose every call takes --ms milliseconds (bench/slowhome/SlowHome.cpp,
# preloaded); zy runs on a private X server, window manager and session bus. A probe asks zy's
# main thread every 100 ms (probe.py). Printed per step: how long it took, the main thread's
# longest gap (the longest a probe waited) and the main thread's calls on the home.
#
# Usage: bench/slowhome/slow-home-session.sh --ms N [--zy build/zy] [--shim build/bench/libslowhome.so]
#        [--out DIR] [--backtrace]
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
ms=50
zy=$root/build/zy
shim=$root/build/bench/libslowhome.so
out=
backtrace=
settle=${SETTLE_SECONDS:-2}
while [ $# -gt 0 ]; do
    case $1 in
    --ms) ms=$2; shift 2 ;;
    --zy) zy=$2; shift 2 ;;
    --shim) shim=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --backtrace) backtrace=1; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
[ -n "$out" ] || out=$(mktemp -d /tmp/slow-home.XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in Xvfb openbox xdotool dbus-daemon gdbus python3; do
    command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[ -x "$zy" ] && [ -f "$shim" ] || { echo "needs $zy and $shim (cmake --build build --target zy SlowHome)" >&2; exit 2; }

home=$out/home
rm -rf "$home" "$out"/run "$out"/fb
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$out/run" "$out/fb"
chmod 700 "$out/run"
# A user past the first run who lets scripts drive Zy.
mkdir -p "$home/.config/Zy"
printf '{\n    "allowAutomation": true,\n    "hasOnboarded": true\n}\n' >"$home/.config/Zy/settings.json"
: >"$out/calls.log"
: >"$out/probe.log"
: >"$out/steps.log"

pids=()
pulsePid=
cleanup() {
    for pid in "${pids[@]}" $pulsePid; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp -fbdir "$out/fb" >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
# As a desktop session does: the X resources are on the root window (read once, not from a file
# in the home at each cursor library call).
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	96" 2>/dev/null
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
    read -r address
    read -r pid
    echo "export DBUS_SESSION_BUS_ADDRESS='$address'; busPid=$pid"
})"
pids+=("$busPid")
export XDG_RUNTIME_DIR=$out/run
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XAUTHORITY QT_QPA_PLATFORMTHEME QT_IM_MODULE PULSE_SERVER
# A sound server of the session's own with a null output, so that the session's first sound (the
# start of the focus session) connects to one as on a desktop; its own home is not the slow one.
# Started again later in the run, as a session's services restart it: up once it answers.
start_pulse() {
    HOME=$out/pulse-home pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        -Lmodule-null-sink -Lmodule-native-protocol-unix >/dev/null 2>&1 &
    pulsePid=$!
    for _ in $(seq 300); do HOME=$out/pulse-home pactl info >/dev/null 2>&1 && break; sleep 0.1; done
}
if command -v pulseaudio >/dev/null; then
    mkdir -p "$out/pulse-home"
    start_pulse
else
    echo "no pulseaudio: the session has no sound server, and no first sound" >&2
fi
export HOME=$home
export QT_QPA_PLATFORM=xcb

now() { date +%s.%N; }
step() { # name start end [note]
    printf '%s %s %s %s\n' "$1" "$2" "$3" "${4:-}" >>"$out/steps.log"
}
# Waits until zy answers a probe sent from now on within 0.5 s, for at most $1 seconds. The probe's
# own log tells: a call made here would count the start of its programs, seconds on a loaded
# machine.
settled() {
    local limit=$1 begun since
    begun=$(date +%s)
    since=$(now)
    while [ $(($(date +%s) - begun)) -lt "$limit" ]; do
        awk -v since="$since" '$1 >= since && $3 == "ok" && $2 < 0.5 { found = 1 } END { exit !found }' \
            "$out/probe.log" && return 0
        sleep 0.2
    done
    return 1
}
# Runs an automation command and logs it as a step.
command_step() {
    local name=$1 begun ended code
    shift
    begun=$(now)
    "$zy" "$@" >>"$out/commands.log" 2>&1
    code=$?
    ended=$(now)
    step "$name" "$begun" "$ended" "exit=$code"
}
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }
screenshot() { command -v convert >/dev/null && convert "xwd:$out/fb/Xvfb_screen0" "$out/$1.png" 2>/dev/null; }
# Clicks at x y inside window $1.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

limit=$((ms >= 1000 ? 3600 : 120))
python3 "$here/probe.py" "$out/probe.log" 0.1 &
probe=$!
pids+=($probe)

zyEnvironment=(LD_PRELOAD="$shim" SLOW_HOME_MS="$ms" SLOW_HOME_LOG="$out/calls.log")
[ -n "$backtrace" ] && zyEnvironment+=(SLOW_HOME_BACKTRACE=1)
begun=$(now)
# Started in the home, as the desktop starts programs.
(cd "$home" && exec env "${zyEnvironment[@]}" "$zy" >"$out/zy.log" 2>&1) &
zyPid=$!
pids+=($zyPid)
settled "$limit"
step start "$begun" "$(now)"
sleep "$settle"

# The session's start sound is the first sound of the run.
command_step "zy start (the first sound)" start "Write the report" 25
settled "$limit"; sleep "$settle"
command_step "zy jar" jar "Call the bank"
settled "$limit"; sleep "$settle"
command_step "zy break (a card)" break
settled "$limit"; sleep "$settle"

# Settings, from the popover (Activate shows it) with Ctrl+,.
begun=$(now)
gdbus call --session --dest app.zy.Zy --object-path /app/zy/Zy --method app.zy.Zy.Activate >/dev/null 2>&1
settled "$limit"; sleep 1
xdotool key --clearmodifiers ctrl+comma
for _ in $(seq $((limit * 5))); do settings=$(window_of '^General$'); [ -n "$settings" ] && break; sleep 0.2; done
settled "$limit"
step "Settings" "$begun" "$(now)" "window=$settings"
screenshot settings-general
sleep "$settle"

source "$here/session-steps.sh"

command_step "zy stop" stop
settled "$limit"; sleep "$settle"

# The sound server goes away and comes back, as when a session's services restart: the session's
# sounds while it is gone, then the first sound once it is back, which connects again and reads
# the client's configuration and cookie from the home.
if [ -n "$pulsePid" ]; then
    kill -KILL "$pulsePid"; wait "$pulsePid" 2>/dev/null; pulsePid=
    command_step "zy start (no sound server)" start "Write the report" 25
    settled "$limit"; sleep "$settle"
    command_step "zy stop (no sound server)" stop
    settled "$limit"; sleep "$settle"
    start_pulse
    command_step "zy start (the first sound once the server is back)" start "Write the report" 25
    settled "$limit"; sleep "$settle"
    command_step "zy stop (the server back)" stop
    settled "$limit"; sleep "$settle"
fi

# The quit with a save under way: a thought thrown in, and the quit asked for while its save is
# on the disk.
"$zy" jar "The last thought" >>"$out/commands.log" 2>&1 &
sleep 1
begun=$(now)
kill -TERM "$zyPid"
wait "$zyPid"
code=$?
step "quit (SIGTERM, a save under way)" "$begun" "$(now)" "exit=$code"
sleep 0.5
kill "$probe"; wait "$probe" 2>/dev/null

python3 "$here/summary.py" "$out" "$zyPid"
echo "logs in $out"
