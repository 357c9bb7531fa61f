#!/bin/bash
# CPU and memory of a real zintu window: a measured run on an X display (Xvfb will do).
#
#   DISPLAY=:95 bench/window/window-cpu.sh build/release/bin/zintu idle 20
#   DISPLAY=:95 bench/window/window-cpu.sh build/release/bin/zintu play 20
#
# idle: the first-start privacy question, then the table with nothing moving after it is
#       answered. play: the table while a card is tapped every two seconds (deal, throw and
#       capture animations, the computer's turns). Each phase prints the share of one core
#       (user + system time from /proc/PID/stat over the phase) and the resident memory.
# A fresh data folder each run; the window opens at the size it chooses for the screen.
set -euo pipefail
BIN=${1:?zintu binary}
MODE=${2:-idle}
SECS=${3:-20}
DATA=$(mktemp -d /tmp/zintu-window-cpu-XXXXXX)
trap 'kill $PID 2>/dev/null || true; wait $PID 2>/dev/null || true; rm -rf "$DATA"' EXIT

ZINTU_DATA_DIR=$DATA "$BIN" --scene Offline --lang en >/dev/null 2>&1 &
PID=$!
sleep 6

cpu() {  # cpu SECONDS LABEL
    local t0 t1 tck
    tck=$(getconf CLK_TCK)
    t0=$(awk '{print $14 + $15}' /proc/$PID/stat)
    sleep "$1"
    t1=$(awk '{print $14 + $15}' /proc/$PID/stat)
    printf '%-28s %6.2f %% of a core, %s\n' "$2" "$(echo "($t1 - $t0) * 100 / ($tck * $1)" | bc -l)" \
        "$(awk '/VmRSS/ {print "resident " $2 " kB"}' /proc/$PID/status)"
}

# A point of the 750 x 1334 layout (y down) on the screen, through the window's letterbox.
WIN=$(xdotool search --sync --name '^Zintu$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$WIN")"
tap() {
    local s ox oy
    s=$(echo "if ($WIDTH / 750 < $HEIGHT / 1334) $WIDTH / 750 else $HEIGHT / 1334" | bc -l)
    ox=$(echo "$X + ($WIDTH - 750 * $s) / 2 + $1 * $s" | bc -l)
    oy=$(echo "$Y + ($HEIGHT - 1334 * $s) / 2 + $2 * $s" | bc -l)
    xdotool mousemove "${ox%.*}" "${oy%.*}" click 1
}

echo "window ${WIDTH}x${HEIGHT}"
if [ "$MODE" = idle ]; then
    cpu "$SECS" "privacy question, still"
    tap 519 859  # agree
    sleep 4
    cpu "$SECS" "table, still"
else
    tap 519 859
    sleep 4
    (for i in $(seq 1 $((SECS / 2 + 1))); do tap $((300 + (i % 4) * 40)) 1120; sleep 2; done) &
    cpu "$SECS" "table, a card every 2 s"
fi
