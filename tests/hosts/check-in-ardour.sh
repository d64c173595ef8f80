#!/usr/bin/env bash
# The plug-in in a real host: Debian's Ardour, driven headless through its Lua host (ardourN-lua)
# and its export tool (ardourN-export), with the dummy audio back end.
#   check-in-ardour.sh 7 BUNDLE RENDER HOST_CHECK
#       Ardour 7 of this machine (Debian 12), the built bundle in a home of its own
#   check-in-ardour.sh 8 BUNDLE RENDER HOST_CHECK PACKAGE_DIR
#       Ardour 8 in a Debian 13 root (made by scripts/setup.sh --ardour), the package installed
#       there, its factory presets included
# RENDER (quorby-render) and HOST_CHECK (quorby-host-check) run on this machine with BUNDLE and
# give the expected audio. The checks: Ardour's scanner indexes the bundle and its Lua host
# lists the parameters; sessions with the plug-in, exported as float, equal quorby-render's
# renders of the same settings; a session's values and sound survive saving and reloading in a
# new process; automation moves the level; with Ardour 8 every factory preset loads by its
# label with the values of its source, and damaged presets leave Ardour running.
# Ardour's headless tools have faults of their own (see host_tool): a run is judged by what it
# printed and wrote, never by its exit status alone.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

die() { echo "ardour: $*" >&2; exit 1; }
# Stopped from outside (a test's time limit), the script still cleans up on its way out.
trap 'exit 1' INT TERM

# Ardour 8 runs in a root of its own: this part makes it and enters it, then runs this script
# again inside a mount namespace, where the root's mounts vanish with the namespace.
if [ "$1" = 8 ] && [ "${2:-}" != --inside ]; then
  [ $# -eq 5 ] || die "usage: check-in-ardour.sh 8 BUNDLE RENDER HOST_CHECK PACKAGE_DIR"
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "needs root (or sudo) to enter a root"
    exec sudo --preserve-env=HOME,XDG_CACHE_HOME bash "$0" "$@"
  fi
  root=$(bash "$here/debian-root-with-package.sh" "$5") || die "no root with the package"
  trap 'rm -rf "$root"' EXIT
  bash "$source_dir/scripts/with-root-mounts.sh" "$root" bash "$0" 8 --inside "$root" "$2" "$3" "$4"
  exit
fi

version=$1
if [ "$version" = 8 ]; then
  root=$3 bundle=$(realpath "$4") render=$(realpath "$5") host_check=$(realpath "$6")
  work="$root/check"
  inside=/check
  # The host keeps its caches and settings under its own HOME, where the checks read them,
  # whatever XDG folders the caller set.
  in_host() { chroot "$root" env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=/check/home "$@"; }
  trap kill_tool EXIT
else
  [ "$version" = 7 ] && [ $# -eq 4 ] || die "usage: check-in-ardour.sh 7|8 BUNDLE RENDER HOST_CHECK [PACKAGE_DIR]"
  bundle=$(realpath "$2") render=$(realpath "$3") host_check=$(realpath "$4")
  work=$(mktemp -d)
  trap 'kill_tool; rm -rf "$work"' EXIT
  inside=$work
  in_host() { env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" "$@"; }
fi
command -v "ardour$version-lua" >/dev/null || [ "$version" = 8 ] \
  || die "ardour$version-lua is missing: run scripts/setup.sh --ardour"
mkdir -p "$work/home" "$work/out"
cp "$here/ardour-session.lua" "$work/"
cd "$work"

# "ardour-lua version 7.3.0~ds0" names the host in every line of the log.
host="Ardour $(in_host "ardour$version-lua" --version 2>/dev/null | sed -n 's/^ardour-lua version \([0-9.]*[0-9]\).*/\1/p')"
[ "$host" != "Ardour " ] || die "ardour$version-lua does not run"
failures=0
pass() { echo "ok   [$host] $*"; }
fail() { echo "FAIL [$host] $*"; failures=$((failures + 1)); }

# The parameters as the plug-in declares them: host index, ID, name, minimum, maximum, default
# (a choice parameter's range is its choices' indices, which follow it).
parameters=(
  "0|tiltEQ|TiltEQ|-12|12|0"
  "1|saturationType|SaturationType|0|5|0|tanh|atan|cubic soft clipper|triangle wavefolding|sine wavefolding|BLAMP fold"
  "2|saturator|Saturator|1|30|3"
  "3|bypass|Bypass|0|1|0|off|on"
  "4|oversampling|Oversampling|0|3|1|1x|2x|4x|8x"
  "5|drywet|Dry/Wet|0|1|0.5"
  "6|presets|Presets|0|3|0|Preset 1|Preset 2|Preset 3|Preset 4"
  "7|output|Output|0|0.6|0.4"
)
# "ID=VALUE" as quorby-render's --set takes it, to "INDEX=NORMALISED" as Ardour sets it (nothing
# for another ID).
normalised() {
  printf '%s\n' "${parameters[@]}" | awk -F'|' -v id="${1%%=*}" -v value="${1#*=}" '$2 == id {
    v = value
    for (i = 7; i <= NF; ++i) if ($i == value) v = i - 7
    printf "%d=%.17g\n", $1, (v - $4) / ($5 - $4)
  }'
}
# "ID=VALUE;..." to the host's arguments (host_args) and quorby-render's (render_args).
arguments_for() {
  local pair pairs
  IFS=';' read -r -a pairs <<<"$1"
  host_args=() render_args=()
  for pair in "${pairs[@]}"; do
    host_args+=("$(normalised "$pair")")
    render_args+=(--set "$pair")
  done
}

# Runs one of Ardour's tools with a watchdog: its output goes to LOG, its exit status to $status
# (124 when it ran longer than LIMIT seconds; its threads' stacks are then in LOG.stacks).
run_tool() {
  local log=$1 limit=$2 tenths=0 pid; shift 2
  # Line by line, so that a tool that aborts as it exits has written all it printed.
  in_host stdbuf -oL -eL "$@" > "$log" 2>&1 &
  job=$!
  while kill -0 "$job" 2>/dev/null && [ "$tenths" -lt $((limit * 10)) ]; do sleep 0.1; tenths=$((tenths + 1)); done
  if kill -0 "$job" 2>/dev/null; then
    for pid in $(pgrep -P "$job"); do
      gdb -p "$pid" -batch -ex "set sysroot /proc/$pid/root" -ex "thread apply all bt" > "$log.stacks" 2>&1 || true
    done
    kill_tool
    status=124
  else
    status=0
    wait "$job" || status=$?
  fi
  job=
}
kill_tool() {
  [ -n "${job:-}" ] || return 0
  pkill -KILL -P "$job" 2>/dev/null || true
  wait "$job" 2>/dev/null || true
}

# Runs one of Ardour's tools and judges the run by its work: DONE (a command) tells from the log
# whether the work was done. Ardour's headless tools have faults of their own, seen as well in a
# session that never loads the plug-in (the control run): an abort as they exit ("FATAL:
# exception not rethrown"); an abort on a corrupted heap while or after exporting ("double free
# or corruption", "corrupted size vs. prev_size"), Ardour 7's export then sometimes holding
# damaged samples; and a hang as an export starts (the main thread waits in
# Session::start_audio_export for the butler thread, which waits for a lock). Ardour 8's export
# tool once crashed (SIGSEGV) as it exited. Ardour 7 now and then exports the expected samples 16
# frames early (host_fault, if set, recognises such a run and says so). A run that ended in one of
# these before its work was done is run again, up to six times, and the log says so. A crash is
# run again even after the work (each step can be): a crash that came every time must fail.
last_words() { grep -v -e '^\s*$' -e 'Aborted' "$1" | tail -n 1 | cut -c1-120; }
host_tool() {
  local log=$1 done=$2 limit=$3; shift 3
  local attempt tool=${1##*/}
  for attempt in 1 2 3 4 5 6; do
    "${before_each_attempt:-true}"
    run_tool "$log" "$limit" "$@"
    if [ "$status" -ne 139 ] && "$done" "$log"; then
      [ "$status" -eq 0 ] || echo "note [$host] $tool exited with $status after its work was done: $(last_words "$log")"
      return 0
    fi
    if [ "$status" -eq 134 ] || [ "$status" -eq 139 ]; then
      echo "note [$host] $tool $([ "$status" -eq 134 ] && echo aborted || echo crashed) ($status): $(last_words "$log")"
    elif [ "$status" -eq 124 ] && grep -A12 '^Thread 1 ' "$log.stacks" | grep -q 'Butler::wait_until_finished' \
        && grep -A12 '^Thread 1 ' "$log.stacks" | grep -q 'Session::start_audio_export'; then
      echo "note [$host] $tool hung as its export started (main thread in Session::start_audio_export, waiting for the butler)"
    elif [ "$status" -eq 0 ] && [ -n "${host_fault:-}" ] && "$host_fault"; then
      :
    else
      break
    fi
    [ "$attempt" -lt 6 ] && echo "note [$host] running $tool once more"
  done
  echo "$tool failed (status $status):"; grep -v '^\s*$' "$log" | tail -n 20
  [ "$status" -ne 124 ] || grep -A12 '^Thread 1 ' "$log.stacks" || true
  return 1
}

# A step of the Lua host (see ardour-session.lua) is done when it printed "done STEP". A session
# is created anew in each attempt.
lua_done() { grep -qx "done $step" "$1"; }
remove_session() { rm -rf "$work${session_dir#"$inside"}"; }
lua_step() {
  local log=$1 before_each_attempt=true; shift
  step=$1 session_dir=$2
  case $step in create | describe) before_each_attempt=remove_session ;; esac
  host_tool "$log" lua_done 120 "ardour$version-lua" "$inside/ardour-session.lua" "$@"
}

# Exports a session's range as 32-bit float; done when the file holds the whole range and the
# tool said so and exited cleanly, or aborted only as it exits (Ardour 8 often does, before it
# says so). An export whose tool aborted on a corrupted heap may hold damaged samples (Ardour 7).
export_done() {
  move=
  [ -s "$work/out/$out" ] && [ "$("$host_check" frames "$work/out/$out" 2>/dev/null)" = "$frames" ] || return 1
  ! moved_in_time || return 1
  if [ "$status" -eq 0 ]; then
    grep -q '^\* Done' "$1"
  else
    [ "$status" -eq 134 ] && grep -q 'FATAL: exception not rethrown' "$1" && ! grep -q 'corrupt\|double free\|free()' "$1"
  fi
}
# A fault of the host that only the file shows: the expected samples moved in time, with the
# plug-in bypassed too. What the comparison found stays in $move for the log.
moved_in_time() {
  [ -n "$expected" ] || return 1
  move=$("$host_check" same "${expected_from:-$first_block}" "$frames" "$expected" "$work/out/$out" | grep '^moved by' || true)
  [ -n "$move" ]
}
misplaced_export() {
  [ -n "$move" ] || return 1
  echo "note [$host] ardour$version-export wrote the expected samples moved in time: $move"
}
# export_session SESSION OUT [EXPECTED]: with EXPECTED, an export that holds its samples moved in
# time is run again (compared from frame $expected_from if set, as where the automation's level
# is constant, else from the first block's end).
export_session() {
  local session=$1 host_fault=misplaced_export move=
  out=$2 expected=${3:-}
  rm -f "$work/out/$out"
  host_tool "$work/out/$out.log" export_done 40 \
    "ardour$version-export" -b float -o "$inside/out/$out" "$inside/$session" "$session"
}

# quorby-render's render of the test signal with SETTINGS (--set ID=VALUE or --preset NAME).
reference() {
  local out=$1; shift
  "$render" --plugin "$bundle" "$work/signal.wav" "$work/out/$out" --float --force "$@" > /dev/null
}

# Ardour's first cycle (1024 frames with the dummy back end) may be the one in which a fresh
# instance passes only the dry part; the comparison starts after it.
first_block=1024
frames=$((4 * 48000))
same() { "$host_check" same "$@" > "$work/out/same.log" 2>&1; local s=$?; cat "$work/out/same.log"; return $s; }

# 1. Scan and describe.
if [ "$version" = 8 ]; then
  plugin_bundle=/usr/lib/vst3/TarnhollowQuorby.vst3
else
  mkdir -p "$work/home/.vst3"
  cp -r "$bundle" "$work/home/.vst3/"
  # Ardour takes its scan cache only when it is newer than the module, to the second.
  find "$work/home/.vst3" -exec touch -h -d '1 minute ago' {} +
  plugin_bundle="$inside/home/.vst3/TarnhollowQuorby.vst3"
fi
if in_host env LD_LIBRARY_PATH="/usr/lib/ardour$version" "/usr/lib/ardour$version/ardour-vst3-scanner" -q "$plugin_bundle" \
    && info=$(cat "$work"/home/.cache/ardour"$version"/vst/*.v3i 2>/dev/null) \
    && grep -q 'name="TarnhollowQuorby" vendor="Velmor" category="Fx"' <<<"$info" \
    && grep -q 'n_inputs="2" n_outputs="2"' <<<"$info"; then
  pass "the scanner indexes the bundle: TarnhollowQuorby by Velmor, category Fx, stereo in and out"
else
  fail "the scanner's index of the bundle: ${info:-none}"
fi

expected_description=$(
  echo "plugin|TarnhollowQuorby|Velmor|9"
  for row in "${parameters[@]}"; do
    IFS='|' read -r index id name _ _ default _ <<<"$row"
    printf 'parameter %d|%s|0|1|%.6f|%s\n' "$index" "$name" "$(normalised "$id=$default" | cut -d= -f2)" \
      "$([ "$id" = bypass ] && echo true || echo false)"
  done
  echo "parameter 8|Bypass|0|1|0.000000|true"
)
if lua_step "$work/out/describe.log" describe "$inside/describe" describe; then
  description=$(grep -E '^(plugin|parameter) ?' "$work/out/describe.log" \
    | awk -F'|' 'NF == 6 { printf "%s|%s|%s|%s|%.6f|%s\n", $1, $2, $3, $4, $5, $6; next } { print }')
  if [ "$description" = "$expected_description" ]; then
    pass "Ardour lists the 8 parameters with their names and defaults, then the host's bypass"
  else
    fail "the parameters as Ardour lists them:"; diff <(echo "$expected_description") <(echo "$description") || true
  fi
else
  fail "Ardour could not describe the plug-in"
fi

# A session on the test signal. Without the plug-in it is the control run: the export must be
# the signal itself, so that every difference later is the plug-in's.
"$host_check" signal "$work/signal.wav" "$work/left.wav" "$work/right.wav" >/dev/null
make_session() {
  local name=$1 sources
  lua_step "$work/out/$name.log" create "$inside/$name" "$name" "$frames" || return 1
  mapfile -t sources < <(sed -n 's/^source //p' "$work/out/$name.log")
  [ ${#sources[@]} -eq 2 ] || { echo "the region has ${#sources[@]} files"; return 1; }
  cp "$work/left.wav" "$work${sources[0]#"$inside"}"
  cp "$work/right.wav" "$work${sources[1]#"$inside"}"
  # The Lua host cannot mark the session's range: the range marker over the region becomes it.
  sed -i 's/\(<Location [^>]*\)name="range1"\([^>]*\)flags="IsRangeMarker"/\1name="session"\2flags="IsSessionRange"/' \
    "$work/$name/$name.ardour"
  grep -q 'flags="IsSessionRange"' "$work/$name/$name.ardour" || { echo "no session range"; return 1; }
}

if make_session control && export_session control control.wav "$work/signal.wav" && same 0 "$frames" "$work/signal.wav" "$work/out/control.wav"; then
  pass "control run without the plug-in: the export is the test signal, sample for sample"
else
  fail "control run without the plug-in: the export is not the test signal"
fi

# 2. Sound: a clipping and a folding curve, 1x to 8x, full and partial mixes.
settings=(
  "saturationType=tanh;oversampling=1x;saturator=5;drywet=1;output=0.5"
  "saturationType=BLAMP fold;oversampling=8x;saturator=7.5;drywet=1;output=0.3"
  "saturationType=cubic soft clipper;oversampling=8x;saturator=12;drywet=0.35"
  "saturationType=triangle wavefolding;oversampling=1x;saturator=4;drywet=0.6;output=0.45"
  "saturationType=sine wavefolding;oversampling=2x;saturator=2.5;drywet=1;output=0.2"
  "saturationType=atan;oversampling=4x;saturator=9;drywet=0.8;output=0.55"
)
n=0
for setting in "${settings[@]}"; do
  n=$((n + 1))
  arguments_for "$setting"
  name="sound$n"
  if make_session "$name" && lua_step "$work/out/$name-set.log" set "$inside/$name" "$name" "${host_args[@]}" \
      && reference "$name-expected.wav" "${render_args[@]}" \
      && export_session "$name" "$name.wav" "$work/out/$name-expected.wav" \
      && same "$first_block" "$frames" "$work/out/$name-expected.wav" "$work/out/$name.wav"; then
    pass "sound, ${setting//;/, }: the export equals quorby-render's after the first block"
  else
    fail "sound, ${setting//;/, }: the export differs from quorby-render's"
  fi
done

# 3. State through a saved session: every parameter away from its default, saved, reloaded in a
# new process, exported.
arguments_for "tiltEQ=-3.5;saturationType=sine wavefolding;saturator=6.25;bypass=on;oversampling=4x;drywet=0.8;presets=Preset 3;output=0.25"
if make_session state && lua_step "$work/out/state-set.log" set "$inside/state" state "${host_args[@]}" \
    && lua_step "$work/out/state-values.log" values "$inside/state" state; then
  # Ardour's controls hold doubles, the plug-in floats on the framework's 0.01 grid: a value set
  # by the host reads back, after reloading, as the float the plug-in holds (0.8 as 0.79999995).
  # Each must be what was asked to within one float step, and the sound below must be exact.
  set_values=$(sed -n 's/^value set //p' "$work/out/state-set.log")
  loaded_values=$(sed -n 's/^value loaded //p' "$work/out/state-values.log")
  asked=$(printf '%s\n' "${host_args[@]}" | tr '=' ' '; echo "8 0")
  off=$(paste -d' ' <(echo "$asked") <(echo "$set_values") <(echo "$loaded_values") | awk '
    function off(a, b) { return (a > b ? a - b : b - a) > 1.2e-7 }
    NF != 6 || $1 != $3 || $1 != $5 || off($2, $4) || off($2, $6) { print }')
  if [ -z "$off" ] && [ "$(wc -l <<<"$loaded_values")" -eq 9 ]; then
    pass "state: the 8 values set through the host come back from the saved session"
  else
    fail "state: index and value asked, set, loaded:"; paste -d' ' <(echo "$asked") <(echo "$set_values") <(echo "$loaded_values")
  fi
  if reference state-expected.wav "${render_args[@]}" && export_session state state.wav "$work/out/state-expected.wav" \
      && same "$first_block" "$frames" "$work/out/state-expected.wav" "$work/out/state.wav"; then
    pass "state: the reloaded session sounds as quorby-render with the same settings"
  else
    fail "state: the reloaded session's export differs from quorby-render's"
  fi
else
  fail "state: the session could not be set, saved and loaded"
fi

# 5. Automation: "output" from its minimum (until 1 s) to its maximum (from 3 s), on the clean
# tanh curve, where the level is proportional to it.
arguments_for "saturationType=tanh;oversampling=1x;drywet=1"
if make_session automation && lua_step "$work/out/automation-set.log" set "$inside/automation" automation "${host_args[@]}" \
    && lua_step "$work/out/automation-automate.log" automate "$inside/automation" automation 7 0=0 48000=0 144000=1 "$frames=1" \
    && reference automation-min.wav "${render_args[@]}" --set output=0 \
    && reference automation-max.wav "${render_args[@]}" --set output=0.6 \
    && expected_from=$((144000 + 2 * first_block)) export_session automation automation.wav "$work/out/automation-max.wav"; then
  if same "$first_block" 48000 "$work/out/automation-min.wav" "$work/out/automation.wav" \
      && "$host_check" follows 48000 144000 0 1 "$work/out/automation-max.wav" "$work/out/automation.wav" > "$work/out/follows.log" \
      && same $((144000 + 2 * first_block)) "$frames" "$work/out/automation-max.wav" "$work/out/automation.wav"; then
    pass "automation: the level follows \"output\" from its minimum to its maximum, and equals quorby-render where it is constant"
  else
    cat "$work/out/follows.log" 2>/dev/null || true
    fail "automation: the export does not follow \"output\""
  fi
else
  fail "automation: the session could not be automated and exported"
fi

# 4. Factory presets, found by their labels where the package installs them (Ardour 8 only:
# Ardour 7's headless preset loading deadlocks in the host). Two damaged presets in the user's
# preset folder must leave Ardour running, and a folding preset loaded after them must show its
# values and sound as quorby-render's.
if [ "$version" = 8 ]; then
  mapfile -t labels < <(sed -n 's/^\[\(.*\)\]$/\1/p' "$source_dir/presets/factory.presets")
  user_presets="$work/home/.vst3/presets/Velmor/TarnhollowQuorby"
  mkdir -p "$user_presets"
  cp "$source_dir/tests/hosted/damaged/preset-private-size-overflow.vstpreset" "$user_presets/Damaged Overflow.vstpreset"
  cp "$source_dir/tests/hosted/damaged/preset-private-size-segv.vstpreset" "$user_presets/Damaged Segv.vstpreset"
  rendered="Hard Fold Growl"
  if make_session presets \
      && lua_step "$work/out/presets.log" presets "$inside/presets" presets "${labels[@]}" "Damaged Overflow" "Damaged Segv" "$rendered"; then
    # The values each preset's source gives, normalised as the host shows them.
    expected=$(
      while IFS= read -r line; do
        case $line in
          '['*']') label=${line:1:-1} ;;
          *' = '*)
            entry=$(normalised "${line%% = *}=${line#* = }")
            [ -z "$entry" ] || printf '%s %d %.6f\n' "${label// /_}" "${entry%%=*}" "${entry#*=}" ;;
        esac
      done < "$source_dir/presets/factory.presets" | sort)
    shown=$(sed -n 's/^value //p' "$work/out/presets.log" | grep -v '^Damaged_' | awk '$2 < 8 { printf "%s %d %.6f\n", $1, $2, $3 }' | sort -u)
    found=$(grep -c '^loaded .* true$' "$work/out/presets.log" || true)
    if [ "$shown" = "$expected" ] && [ "$found" -eq $((${#labels[@]} + 3)) ] && ! grep -q '^nopreset' "$work/out/presets.log"; then
      pass "presets: all ${#labels[@]} factory presets load by their labels with the values of their source; after two damaged presets Ardour runs on and \"$rendered\" loads again as it should"
    else
      fail "presets: values of the source, then as shown:"; diff <(echo "$expected") <(echo "$shown") || true
      grep '^nopreset\|^loaded' "$work/out/presets.log" || true
    fi
    if reference presets-expected.wav --preset "$rendered" && export_session presets presets.wav "$work/out/presets-expected.wav" \
        && same "$first_block" "$frames" "$work/out/presets-expected.wav" "$work/out/presets.wav"; then
      pass "presets: \"$rendered\" loaded by its label sounds as quorby-render --preset \"$rendered\""
    else
      fail "presets: the export with \"$rendered\" differs from quorby-render's"
    fi
  else
    fail "presets: Ardour did not get through loading the presets by their labels"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "[$host] $failures checks failed"
  exit 1
fi
echo "[$host] all checks passed"
