# Sourced by slow-home-session.sh once Settings shows General: each pane in turn, then each file
# dialog, by the pointer and keys on the window's own places (the window opens at 780 x 580 at
# the same place on the private server; the places are its sidebar rows and the buttons of a
# fresh user's forms).
settings=$(xdotool getactivewindow)
row() { # the sidebar's row n (0: General)
    click_in "$settings" 60 $((8 + 21 * $1))
}
names=(General Shortcuts Focus Starting Workday Coaching Buddies Personality Voice Extras Privacy Advanced About)
for n in $(seq 1 12); do
    begun=$(now)
    row "$n"
    settled "$limit"
    step "pane ${names[$n]}" "$begun" "$(now)"
    screenshot "pane-${names[$n]}"
    sleep 1
done

# Waits for a window whose name starts with $1, then for Zy to answer; logs the step from $2.
dialog_step() {
    local title=$1 begun=$2 name=$3 found=
    for _ in $(seq $((limit * 5))); do
        found=$(xdotool search --name "^$title" 2>/dev/null | tail -1)
        [ -n "$found" ] && break
        sleep 0.2
    done
    settled "$limit"
    step "$name" "$begun" "$(now)" "${found:+shown}"
    screenshot "$(echo "$name" | tr ' “”…' '____')"
    sleep 1
    xdotool key Escape
    settled "$limit"
    sleep 1
}

# Focus → the relevant apps' "Add app…" → "Choose from Applications…" (the menu's last item).
row 2
settled "$limit"
xdotool mousemove --window "$settings" 500 400 click --repeat 15 --delay 50 5
settled "$limit"; sleep 1
begun=$(now)
click_in "$settings" 263 127
settled "$limit"
step "Add app… (menu)" "$begun" "$(now)"
screenshot add-app-menu
begun=$(now)
xdotool key Up Return
dialog_step "Open" "$begun" "Choose from Applications…"

# Workday → "Use my calendar" (no folder yet: the folder dialog).
row 4
settled "$limit"
xdotool mousemove --window "$settings" 500 400 click --repeat 25 --delay 50 5
settled "$limit"; sleep 1
begun=$(now)
click_in "$settings" 232 521
dialog_step "Choose the folder" "$begun" "calendar folder dialog"

# Privacy → "Export local data…".
row 10
settled "$limit"; sleep 1
begun=$(now)
click_in "$settings" 403 473
dialog_step "Export local data" "$begun" "export dialog"
