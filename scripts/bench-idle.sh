#!/usr/bin/env bash
# Figures for what an idle plug-in costs its host, never a test. Loads the built bundle into
# Ardour's headless session tool (Debian's ardour package, installed if missing) with 0, 1, 8 and
# 24 instances on one track at 2x and at 8x (dummy audio back end, transport stopped, so every
# instance gets silence), lets the session idle for 10 s and prints the host's CPU time and
# context switches over that time, all threads counted (voluntary switches are wake-ups), and
# what each instance adds to the CPU time of the session without one. Then the same for the
# plug-in's editor, open and idle in a host window under a virtual X server (quorby-editor-idle,
# which hosts the bundle through the framework's VST3 hosting), against the same host with the
# editor closed, alternating several runs: wake-ups vary little from run to run, CPU time a lot on a busy machine (take the least).
# The wake-ups of the host's GUI thread, which runs the editor, are shown apart. With
# --ardour-gui, also the editor in Ardour's own GUI under Xvfb, opened by simulated clicks
# (xdotool) at the places Ardour 7.3 shows its mixer strip on a 1280 x 1024 screen: closed against
# open, alternating. Figures only.
# Usage: scripts/bench-idle.sh [--plugin BUNDLE] [--seconds N] [--runs N] [--editor-only]
#                              [--ardour-gui] [--no-build]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bundle="$root/build/TarnhollowQuorby_artefacts/Release/VST3/TarnhollowQuorby.vst3"
seconds=10
runs=3
editor_only=0
ardour_gui=0
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --plugin) bundle=$(realpath "$2"); shift ;;
    --seconds) seconds=$2; shift ;;
    --runs) runs=$2; shift ;;
    --editor-only) editor_only=1 ;;
    --ardour-gui) ardour_gui=1 ;;
    --no-build) build=0 ;;
    *) echo "usage: scripts/bench-idle.sh [--plugin BUNDLE] [--seconds N] [--runs N] [--editor-only] [--ardour-gui] [--no-build]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" -eq 1 ]; then
  bash "$root/scripts/configure.sh"
  cmake --build "$root/build" --target TarnhollowQuorby_VST3 quorby_editor_idle
fi
# Installs Debian packages for the benchmark alone, as root or through sudo.
install_packages() {
  echo "bench-idle: installing $*"
  local sudo_or_not=(); [ "$(id -u)" -eq 0 ] || sudo_or_not=(sudo)
  "${sudo_or_not[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
# Ardour for its headless session tool; a small window manager, without which the framework's
# windows cannot set their properties on a bare X server.
if ! command -v ardour7-lua >/dev/null || ! command -v matchbox-window-manager >/dev/null; then
  install_packages ardour matchbox-window-manager
fi
if [ "$ardour_gui" -eq 1 ] && ! command -v xdotool >/dev/null; then
  install_packages xdotool
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own, so that Ardour finds this bundle and nothing else of the user's.
export HOME="$work/home"
mkdir -p "$HOME/.vst3"
cp -r "$bundle" "$HOME/.vst3/TarnhollowQuorby.vst3"
# Ardour takes its scan cache only when it is newer than the module, to the second.
find "$HOME/.vst3" -exec touch -h -d '1 minute ago' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/TarnhollowQuorby.vst3"

# CPU milliseconds and voluntary and involuntary context switches of a process, summed over its
# living threads, and the voluntary switches of its main thread (a GUI host's GUI thread). CPU
# time is the scheduler's count in nanoseconds (schedstat): the 10 ms ticks of /proc/PID/stat
# are too coarse for a thread that runs a few hundred microseconds at a time.
sample() {
  local pid=$1 ns=0 voluntary=0 involuntary=0 task main
  for task in /proc/"$pid"/task/*; do
    ns=$((ns + $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)))
    voluntary=$((voluntary + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null || echo 0)))
    involuntary=$((involuntary + $(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null || echo 0)))
  done
  main=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/task/$pid/status")
  echo "$((ns / 1000000)) $voluntary $involuntary $main"
}

# Runs a command that prints "ready PID" (the process to watch) once set up and then idles;
# prints the figures over the next $seconds seconds, with those of its GUI thread when asked.
measure() {
  local label=$1 gui=$2; shift 2
  local log="$work/out.txt" runner pid before after
  "$@" > "$log" 2>&1 &
  runner=$!
  for _ in $(seq 600); do grep -q '^ready' "$log" && break; sleep 0.1; done
  pid=$(sed -n 's/^ready \([0-9]*\).*/\1/p' "$log" | head -n 1)
  [ -n "$pid" ] || { cat "$log" >&2; kill "$runner"; echo "bench-idle: $label never got ready" >&2; exit 1; }
  sleep 1
  read -r -a before < <(sample "$pid")
  sleep "$seconds"
  read -r -a after < <(sample "$pid")
  # Only the host is stopped: xvfb-run then takes its X server down itself, which it does not do
  # when it is killed (that left a server and a window manager behind for every run).
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  if [ "$gui" = gui ]; then
    printf '| %s | %d ms | %d | %d | %d |\n' "$label" $((after[0] - before[0])) $((after[1] - before[1])) \
      $((after[3] - before[3])) $((after[2] - before[2]))
  else
    printf '| %s | %d ms | %d | %d |\n' "$label" $((after[0] - before[0])) $((after[1] - before[1])) $((after[2] - before[2]))
  fi
}

# Ardour's session tool with N instances at a factor, given as the "oversampling" parameter's
# normalised value (2x: 1/3, 8x: 1).
session() {
  local instances=$1 factor=$2
  rm -rf "$work/session"
  cat > "$work/idle.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session ("$work/session", "idle", 48000)
local track = s:new_audio_track (2, 2, nil, 1, "t", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
for i = 1, $instances do
  local p = ARDOUR.LuaAPI.new_plugin (s, "TarnhollowQuorby", ARDOUR.PluginType.VST3, "")
  assert (not p:isnil (), "the plug-in was not found")
  track:add_processor_by_index (p, 0, nil, true)
  assert (ARDOUR.LuaAPI.set_processor_param (p, 4, $factor))
end
print ("ready " .. io.open ("/proc/self/stat"):read ("*n"))
io.stdout:flush ()
ARDOUR.LuaAPI.usleep ($((seconds + 30)) * 1000000)
LUA
  ardour7-lua "$work/idle.lua"
}

# Ardour's GUI on a saved session with one instance: no first-run questions, the dummy back end
# started at once. Shows the mixer, opens the plug-in's window when asked (a double click on its
# entry in the track's strip), moves the pointer out of the way and prints "ready PID".
ardour_gui() {
  local state=$1
  if [ ! -d "$work/gui-session" ]; then
    cat > "$work/gui-session.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session ("$work/gui-session", "idle", 48000)
local track = s:new_audio_track (2, 2, nil, 1, "t", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local p = ARDOUR.LuaAPI.new_plugin (s, "TarnhollowQuorby", ARDOUR.PluginType.VST3, "")
assert (not p:isnil (), "the plug-in was not found")
track:add_processor_by_index (p, 0, nil, true)
s:save_state ("", false, false, false, false, false)
LUA
    ardour7-lua "$work/gui-session.lua" >/dev/null 2>&1
    bash "$root/scripts/ardour-gui-config.sh" "$HOME/.config/ardour7" 7
  fi
  # A run ends by killing Ardour: its crash-recovery state must not greet the next one.
  rm -f "$work/gui-session/"*.pending
  # shellcheck disable=SC2016 # expanded by the inner shell
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    matchbox-window-manager -use_titlebar no & sleep 0.5
    ardour -n -a "$1" >/dev/null 2>&1 & gui=$!
    sleep 20; xdotool key Escape; sleep 1
    xdotool mousemove 1258 72 click 1; sleep 3
    [ "$2" = open ] && { xdotool mousemove 326 207 click --repeat 2 --delay 80 1; sleep 4; }
    xdotool mousemove 1000 950; sleep 2
    echo "ready $gui"; wait "$gui"' _ "$work/gui-session/idle.ardour" "$state"
}

echo "Over $seconds s of idle, every thread of the host counted ($(basename "$bundle") from $(dirname "$bundle")):"
if [ "$editor_only" -eq 0 ]; then
  echo
  echo "| loaded in Ardour's session tool, on silence | CPU | voluntary switches (wake-ups) | involuntary switches | CPU per instance |"
  echo "|---|---|---|---|---|"
  for factor in 2x 8x; do
    normalised=$([ "$factor" = 2x ] && echo 0.3333333333 || echo 1)
    none=
    for n in 0 1 8 24; do
      label=$([ "$n" -eq 0 ] && echo "no plug-in" || echo "$n instance$([ "$n" -gt 1 ] && echo s) at $factor, editor closed")
      row=$(measure "$label" all session "$n" "$normalised")
      cpu=$(awk -F'|' '{ print $3 + 0 }' <<<"$row")
      [ -n "$none" ] || none=$cpu
      if [ "$n" -eq 0 ]; then echo "$row |"; else echo "$row $(awk -v c="$cpu" -v z="$none" -v n="$n" 'BEGIN { printf "%.1f ms", (c - z) / n }') |"; fi
    done
  done
fi

echo
echo "| host window under Xvfb | CPU | voluntary switches (wake-ups) | of which the GUI thread | involuntary switches |"
echo "|---|---|---|---|---|"
for run in $(seq "$runs"); do
  for state in closed open; do
    measure "editor $state, run $run" gui xvfb-run -a -s "-screen 0 1280x1024x24" \
      bash -c 'matchbox-window-manager -use_titlebar no & sleep 0.5; exec "$@"' _ \
      "$root/build/bench/quorby-editor-idle" --plugin "$HOME/.vst3/TarnhollowQuorby.vst3" --editor "$state"
  done
done

if [ "$ardour_gui" -eq 1 ]; then
  echo
  echo "| Ardour's GUI under Xvfb | CPU | voluntary switches (wake-ups) | of which the GUI thread | involuntary switches |"
  echo "|---|---|---|---|---|"
  for run in $(seq "$runs"); do
    for state in closed open; do
      measure "editor $state, run $run" gui ardour_gui "$state"
    done
  done
fi
