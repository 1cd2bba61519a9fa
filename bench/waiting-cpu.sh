#!/usr/bin/env bash
# bench/waiting-cpu.sh <build dir> <case>...
# How much of a core a program uses while it waits, in a real window: the program runs
# on the sdl backend on a virtual display of its own (Xvfb), driven by a script into the
# state the case names, and its user and system time (all its threads) is read from
# /proc/<pid>/stat over 2-second windows. Cases: vantorix-splash vantorix-paused
# vantorix-keys vantorix-play quelldemo-title quelldemo-play quelldemo-options
# glim2dx-options.
# PERF=1 records the first window with perf (kept with KEEP=1).
# Prints one line a window: case, window start (s), share of a core (%), load average.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
hz=$(getconf CLK_TCK)

# Sum of utime and stime, in clock ticks, of process $1.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo -1; }

# measure <case> <program> <args> <script> <exit after ms> <window start s>...
measure() {
  local name=$1 program=$2 args=$3 script=$4 exitAfter=$5
  shift 5
  local work
  work=$(mktemp -d "/tmp/waiting-cpu-$name.XXXXXX")
  cp -r "$build/$program" "$work/prog"
  # What the window shows as each window starts, to check the state reached.
  { printf '%b' "$script"; for at in "$@"; do echo "$((at * 1000)) windowshot $work/shot-$at.bmp"; done; } >"$work/script.txt"
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
  local xvfb=$!
  while [ ! -s "$work/display" ]; do sleep 0.05; done
  local display
  display=$(head -1 "$work/display")
  local exe
  exe=$(find "$work/prog" -maxdepth 1 -type f -perm -u+x -name "$program" | head -1)
  (cd "$work/prog" && exec env DISPLAY=":$display" HOST_BACKEND=sdl SDL_AUDIODRIVER=dummy HOST_SCRIPT="$work/script.txt" \
    HOST_EXIT_AFTER_MS="$exitAfter" HOST_ATOM_DIR="$work/atoms" HOST_LOG="$work/log.txt" "$exe" $args \
    >"$work/stdout" 2>"$work/stderr") &
  local pid=$! start
  start=$(date +%s.%N)
  for at in "$@"; do
    while (($(echo "$(date +%s.%N) - $start < $at" | bc))); do sleep 0.02; done
    local before after load
    before=$(ticks "$pid")
    if [ -n "${PERF:-}" ] && [ ! -e "$work/perf.data" ]; then
      # PERF=1: the first window is also recorded by perf, with call graphs.
      perf record -q --call-graph dwarf,16384 -p "$pid" -o "$work/perf.data" -- sleep 2 >/dev/null 2>&1 || sleep 2
    else
      sleep 2
    fi
    after=$(ticks "$pid")
    load=$(cut -d' ' -f1 /proc/loadavg)
    if [ "$before" -lt 0 ] || [ "$after" -lt 0 ]; then
      echo "$name ${at}s gone"
    else
      echo "$name ${at}s $(echo "scale=1; ($after - $before) * 100 / $hz / 2" | bc)% load $load"
    fi
  done
  wait "$pid" || echo "$name exit code $?"
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "$name kept in $work" || rm -rf "$work"
}

# The intro slides clicked through from 9 s on; the match starts at the last.
clicks() {
  local s=""
  for ((i = 0; i < $2; ++i)); do s+="$((9000 + $1 * i)) click 300 300\n"; done
  printf '%s' "$s"
}

for c in "$@"; do
  case $c in
    vantorix-splash) measure "$c" vantorix "-w" "" 12000 1 4 7 ;;
    vantorix-play) measure "$c" vantorix "-w" "$(clicks 1000 16)" 40000 30 33 ;;
    vantorix-paused) measure "$c" vantorix "-w -k" "$(clicks 1000 16)27000 key Q\n" 42000 32 35 38 ;;
    vantorix-keys) measure "$c" vantorix "-w -k" "$(clicks 1000 16)27000 key Q\n28000 menu 106\n" 42000 32 35 38 ;;
    quelldemo-title) measure "$c" quelldemo "" "" 20000 ${TITLE_AT:-4 8 11 14} ;;
    quelldemo-play) measure "$c" quelldemo "" "2000 key ESC\n" 20000 8 11 14 ;;
    quelldemo-options) measure "$c" quelldemo "" "2000 key ESC\n9000 key RETURN\n12000 key F1\n" 24000 15 18 21 ;;
    glim2dx-options) measure "$c" glim2dx "" "12000 key F1\n" 24000 15 18 21 ;;
    *) echo "unknown case $c" >&2; exit 2 ;;
  esac
done
