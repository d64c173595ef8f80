#!/usr/bin/env bash
# The plug-in in Qtractor, a third VST3 host, driven through its own window under Xvfb: Qtractor
# of Debian 13 in the root with the hosts (debian-root-with-package.sh) with the package installed
# there, on JACK's dummy driver.
#   check-in-qtractor.sh PACKAGE_DIR [SEQUENCER_STAND_IN]
# SEQUENCER_STAND_IN is the library quorby_sequencer_stand_in builds (SequencerStandIn.cpp says
# why Qtractor needs it); by default the one in build/, built when it is missing.
# The checks: a session written here with the plug-in on a track opens, and the plug-in's view
# in Qtractor's editor window is 800 x 500 and shows the recorded frame of the editor at rest
# (tests/reference/editor/settled.png); a click on its Bypass switch turns the switch on, Qtractor
# saves the session through its own key, the file holds the new value, and a new Qtractor
# process opening the file shows the switch on. Each step is judged by what Qtractor printed and
# saved and what the screen showed, never by an exit status.
# Needs root (or sudo): the root is entered in a mount namespace of its own, where its mounts
# vanish with the namespace. Xvfb, xdotool, xwininfo and ImageMagick run on this machine: X
# clients in the root reach Xvfb through its abstract socket.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
source "$source_dir/scripts/lap.sh"

die() { echo "qtractor: $*" >&2; exit 1; }
# Stopped from outside (a test's time limit), the script still cleans up on its way out.
trap 'exit 1' INT TERM

if [ "${1:-}" != --inside ]; then
  if [ $# -lt 1 ] || [ $# -gt 2 ]; then die "usage: check-in-qtractor.sh PACKAGE_DIR [SEQUENCER_STAND_IN]"; fi
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "needs root (or sudo) to enter a root"
    exec sudo --preserve-env=HOME,XDG_CACHE_HOME bash "$0" "$@"
  fi
  for tool in Xvfb xdotool xwininfo import convert compare python3; do
    command -v "$tool" >/dev/null || die "$tool is missing: run scripts/setup.sh --ardour"
  done
  stand_in=${2:-$source_dir/build/tests/hosts/libquorby_sequencer_stand_in.so}
  if [ ! -f "$stand_in" ] && [ $# -eq 1 ]; then
    lap "build the sequencer stand-in" quietly cmake --build "$source_dir/build" --target quorby_sequencer_stand_in \
      || die "could not build quorby_sequencer_stand_in in build/"
  fi
  [ -f "$stand_in" ] || die "no sequencer stand-in at $stand_in"
  root=$(lap "the Debian 13 root with the package" bash "$here/debian-root-with-package.sh" "$1") || die "no root with the package"
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/check/lib"
  cp "$stand_in" "$root/check/lib/libquorby_sequencer_stand_in.so"
  # Every step below has a time limit of its own; this one only stops a run that hangs anyway.
  status=0
  timeout --kill-after=20 600 bash "$source_dir/scripts/with-root-mounts.sh" "$root" bash "$0" --inside "$root" || status=$?
  [ "$status" -ne 124 ] || echo "FAIL [Qtractor] the checks ran longer than 600 s and were stopped"
  exit "$status"
fi

root=$2
work="$root/check"
reference="$source_dir/tests/reference/editor/settled.png"
mkdir -p "$work/home" "$work/out" "$work/sessions"
cd "$work"

# JACK keeps its sockets and shared memory in /dev/shm: a private one, so that no other server
# on this machine meets this one.
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"

pids=()
stop() {
  local pid=$1 tenths=0
  kill -TERM "$pid" 2>/dev/null || return 0
  while kill -0 "$pid" 2>/dev/null && [ "$tenths" -lt 50 ]; do sleep 0.1; tenths=$((tenths + 1)); done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
stop_all() {
  local pid process
  for pid in ${qtractor:-} "${pids[@]}"; do stop "$pid"; done
  # Whatever else still runs in this root (a child the host left behind) goes too.
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/root" 2>/dev/null)" != "$root" ] || kill -KILL "${process#/proc/}" 2>/dev/null || true
  done
}
trap stop_all EXIT

# A display of our own among :71 to :79, so that other runs on this machine keep theirs.
display=
for number in 71 72 73 74 75 76 77 78 79; do
  [ ! -e "/tmp/.X$number-lock" ] || continue
  Xvfb ":$number" -screen 0 1920x1200x24 -nolisten tcp > "$work/out/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    timeout 5 env DISPLAY=":$number" xwininfo -root > /dev/null 2>&1 && { display=":$number"; break; }
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -z "$display" ] || break
  stop "$xvfb"
done
[ -n "$display" ] || die "no Xvfb display free among :71 to :79"
pids+=("$xvfb")
# X tools on this machine, each with a time limit: none may wait forever for a window.
x() { timeout 10 env DISPLAY="$display" "$@"; }

# The host keeps its settings and caches under its own HOME, whatever XDG folders the caller set.
# A command, not a function, so that a program started in the background is the process whose
# id $! gives (chroot and env exec it), and stopping that id stops the program.
in_host=(chroot "$root" env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_RUNTIME_DIR
  HOME=/check/home DISPLAY="$display")

version=$("${in_host[@]}" timeout 20 qtractor -v 2>&1 | sed -n 's/^Qtractor \([0-9.]*[0-9]\).*/\1/p') || true
[ -n "$version" ] || die "qtractor does not run in the root"
host="Qtractor $version"
failures=0
pass() { echo "ok   [$host] $*"; }
fail() { echo "FAIL [$host] $*"; failures=$((failures + 1)); }
note() { echo "note [$host] $*"; }

# JACK with its dummy driver, verbose so that its clients say what they register and connect.
"${in_host[@]}" jackd -v --no-realtime -d dummy -r 48000 -p 512 > "$work/out/jackd.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do [ -S "$root/dev/shm/jack_default_0_0" ] && break; sleep 0.1; done
[ -S "$root/dev/shm/jack_default_0_0" ] || { tail -n 20 "$work/out/jackd.log"; die "jackd did not start"; }

# The session: one audio track on the master bus with the plug-in, as Qtractor saves one (the
# plug-in is found by its module and its class's index in it). No state: the plug-in starts at
# its defaults. Its editor opens at editor-pos, clear of the main window, so nothing covers it.
module=$(chroot "$root" dpkg -L tarnhollow-quorby | grep -x '/usr/lib/vst3/TarnhollowQuorby\.vst3/Contents/[^/]*-linux/TarnhollowQuorby\.so' | head -n 1)
[ -n "$module" ] || die "the package has no module in /usr/lib/vst3/TarnhollowQuorby.vst3"
session_name=quorby
session="/check/sessions/$session_name/$session_name.qtr"
mkdir -p "$work/sessions/$session_name"
sed -e "s|@NAME@|$session_name|g" -e "s|@DIRECTORY@|${session%/*}|g" -e "s|@MODULE@|$module|g" \
  > "$work${session#/check}" <<'EOF'
<!DOCTYPE qtractorSession>
<session name="@NAME@" version="Qtractor 1.5.4">
 <properties>
  <directory>@DIRECTORY@</directory>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <devices>
  <audio-engine>
   <audio-bus mode="duplex" name="Master">
    <channels>2</channels>
    <auto-connect>1</auto-connect>
    <output-connects>
     <connect index="0"><client>system</client><port>playback_1</port></connect>
     <connect index="1"><client>system</client><port>playback_2</port></connect>
    </output-connects>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track name="Track 1" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <plugins>
    <plugin type="VST3">
     <filename>@MODULE@</filename>
     <index>0</index>
     <activated>1</activated>
     <editor-pos>1080,40</editor-pos>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
EOF

# Qtractor's settings for each process, the same every time, so that its window is laid out the
# same: its messages go to a file of their own (not only to its window), its standard error to
# ours, and it saves nothing by itself.
settings() {
  mkdir -p "$work/home/.config/rncbc.org"
  cat > "$work/home/.config/rncbc.org/Qtractor.conf" <<EOF
[AutoSave]
Enabled=false

[Options]
Display\\StdoutCapture=false
Logging\\MessagesLog=true
Logging\\MessagesLogPath=$1
EOF
}

# The top-level windows and their children, one a line: "ID "NAME": ... WxH+X+Y ...".
windows() { x xwininfo -root -tree 2>/dev/null || true; }
window_named() { windows | grep -F "\"$1" | awk '{ print $1 }' | head -n 1 || true; }
park_pointer() { x xdotool mousemove 1915 1195 || true; }

# start_qtractor RUN: Qtractor on the session, until its main window shows the session; its
# messages in out/RUN.messages, its output in out/RUN.log. Sets $qtractor and $main_window.
start_qtractor() {
  local run=$1 attempt tenths status
  for attempt in 1 2 3; do
    settings "/check/out/$run.messages"
    rm -f "$work/out/$run.messages"
    "${in_host[@]}" LD_PRELOAD=/check/lib/libquorby_sequencer_stand_in.so qtractor "$session" > "$work/out/$run.log" 2>&1 &
    qtractor=$! main_window='' tenths=0
    while kill -0 "$qtractor" 2>/dev/null && [ "$tenths" -lt 300 ]; do
      main_window=$(window_named "$session")
      if [ -n "$main_window" ] && grep -q 'Open session: ' "$work/out/$run.messages" 2>/dev/null; then return 0; fi
      ! grep -q 'could not' "$work/out/$run.messages" 2>/dev/null || break
      sleep 0.1; tenths=$((tenths + 1))
    done
    if grep -q 'could not' "$work/out/$run.messages" 2>/dev/null; then
      # Its own verdict (as "The audio/MIDI engine could not be started"): no fault of the moment.
      echo "Qtractor's messages:"; cat "$work/out/$run.messages"
      stop "$qtractor"; qtractor=
      return 1
    elif kill -0 "$qtractor" 2>/dev/null; then
      note "Qtractor showed no window with the session after 30 s (its windows: $(windows | sed -n 's/^ *0x[0-9a-f]* "\([^"]*\)".*/\1/p' | paste -sd'|')): $(grep -v '^Jack: ' "$work/out/$run.log" | tail -n 1)"
    else
      wait "$qtractor" && status=0 || status=$?
      note "Qtractor ended ($status) before it showed the session: $(grep -v '^Jack: ' "$work/out/$run.log" | tail -n 1)"
    fi
    stop "$qtractor"; qtractor=
    [ "$attempt" -lt 3 ] && note "starting Qtractor once more"
  done
  return 1
}

# Opens the plug-in's editor as a user does: a double-click on the plug-in in the track's plug-in
# list (Qtractor keeps where an editor was, not whether it was open). Sets $editor_window, the
# frame Qtractor made, and $view, the plug-in's own X window inside it.
open_editor() {
  local attempt tenths children
  for attempt in 1 2 3; do
    # Where the plug-in's entry sits in the track list of a main window at its first size (1024 x
    # 768), which the same settings give every time.
    x xdotool mousemove --window "$main_window" 183 179 click --repeat 2 --delay 80 1 || true
    park_pointer
    for tenths in $(seq 50); do
      editor_window=$(window_named "TarnhollowQuorby - Track 1")
      [ -z "$editor_window" ] || break
      sleep 0.1
    done
    if [ -n "$editor_window" ]; then
      for tenths in $(seq 50); do
        children=$(x xwininfo -children -id "$editor_window" 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' || true)
        [ "$(wc -w <<<"$children")" -ne 1 ] || { view=$children; return 0; }
        sleep 0.1
      done
      note "the editor's frame holds $(wc -w <<<"$children") windows instead of the plug-in's one"
      return 1
    fi
    kill -0 "$qtractor" 2>/dev/null || { note "Qtractor ended as its editor was to open"; return 1; }
    [ "$attempt" -lt 3 ] && note "no editor after a double-click on the plug-in: once more"
  done
  return 1
}

# grab LOOK FILE: the view's picture in FILE once it has settled (two grabs 0.4 s apart alike)
# and LOOK (a command given FILE) finds it as it should be; the last picture after 10 s anyway.
# A view that has yet to paint, or that is still moving, is not judged.
grab() {
  local look=$1 file=$2
  x import -window "$view" "$file.before.png" 2>/dev/null || true
  for _ in $(seq 25); do
    sleep 0.4
    x import -window "$view" "$file" 2>/dev/null || continue
    if [ "$(differing "$file" "$file.before.png" 0)" = 0 ] && "$look" "$file"; then return 0; fi
    cp "$file" "$file.before.png"
  done
  [ -f "$file" ]
}
# differing A B FUZZ: how many pixels differ by more than FUZZ percent (all, if they cannot be
# compared).
differing() {
  local count
  count=$(compare -metric AE -fuzz "$3%" "$1" "$2" null: 2>&1 | awk '{ print $1 }' || true)
  [[ $count =~ ^[0-9]+$ ]] && echo "$count" || echo 400000
}
# colours FILE X,Y...: "X,Y R,G,B" for each point.
colours() {
  local file=$1 format='' point; shift
  for point in "$@"; do
    format+="$point %[fx:floor(255*p{$point}.r+0.5)],%[fx:floor(255*p{$point}.g+0.5)],%[fx:floor(255*p{$point}.b+0.5)]\n"
  done
  convert "$file" -alpha off -format "$format" info:
}
# The points where FILE differs from the reference frame by more than 3 of 255 in a channel:
# "X,Y seen R,G,B recorded R,G,B".
unlike_reference() {
  local file=$1; shift
  paste -d' ' <(colours "$file" "$@") <(colours "$reference" "$@") | awk '{
    split($2, a, ","); split($4, b, ",")
    for (i = 1; i <= 3; ++i) if ((a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]) > 3) { print $1, "seen", $2, "recorded", $4; break }
  }'
}
# The picture with the Bypass switch covered, for comparing the rest of the editor.
without_switch() { convert "$1" -fill black -draw 'rectangle 340,408 460,448' "$2"; }

# The background, the Saturation knob's body, and the Bypass switch's thumb and track.
# shellcheck disable=SC2054 # points, not lists
points=(10,10 390,180 365,428 430,428)
thumb=365,428 track_end=430,428
# The colour of a point in the reference frame.
recorded() { colours "$reference" "$1" | cut -d' ' -f2; }

# The looks the checks expect. At rest: the reference frame at the points, and all but a few
# pixels of it (3% apart at most).
at_rest() { [ -z "$(unlike_reference "$1" "${points[@]}")" ] && [ "$(differing "$1" "$reference" 3)" -le 20 ]; }
# The switch on: the thumb's colour at the track's right end, the track's colour at its left end
# (where the thumb is when off).
switch_on() {
  local seen_left seen_right
  seen_left=$(colours "$1" "$thumb" | cut -d' ' -f2) seen_right=$(colours "$1" "$track_end" | cut -d' ' -f2)
  [ "$seen_right" = "$(recorded "$thumb")" ] && [ "$seen_left" != "$(recorded "$thumb")" ]
}
# As saved: the editor as it was after the click, and the frame at rest but for the switch.
as_saved() {
  without_switch "$1" "$1.rest.png"
  switch_on "$1" && [ "$(differing "$1" "$work/out/clicked.png" 3)" -le 20 ] \
    && [ "$(differing "$1.rest.png" "$work/out/reference-rest.png" 3)" -le 20 ]
}

# What a saved session holds for the plug-in: "plugin TYPE FILE", "param INDEX NAME VALUE" and
# "state ID VALUE" for each value in the plug-in's own state (the framework's XML inside the
# state Qtractor keeps as base64 of zlib data behind a 4-byte big-endian size).
saved_values() {
  python3 - "$1" <<'EOF'
import base64, re, sys, zlib
import xml.etree.ElementTree as ET
for plugin in ET.parse(sys.argv[1]).iter("plugin"):
    print("plugin", plugin.get("type"), plugin.findtext("filename"))
    for param in plugin.iter("param"):
        print("param", param.get("index"), param.get("name"), (param.text or "").strip())
    for config in plugin.iter("config"):
        if config.get("key") != "state":
            continue
        data = base64.b64decode("".join((config.text or "").split()))
        state = zlib.decompress(data[4:])
        if int.from_bytes(data[:4], "big") != len(state):
            print("state-size-mismatch")
        for key, value in re.findall(rb'<PARAM id="([^"]*)" value="([^"]*)"', state):
            print("state", key.decode(), value.decode())
EOF
}

# The plug-in's parameters and their defaults, as it declares them; the view at rest shows these.
defaults=(tiltEQ=0 saturationType=0 saturator=3 bypass=0 oversampling=1 drywet=0.5 presets=0 output=0.4)

# 1. The session opens with the plug-in, and its editor shows the plug-in at rest.
lap_start=$SECONDS
editor_open=0
if start_qtractor first; then
  grep -q '^sequencer stand-in: no ALSA sequencer' "$work/out/first.log" \
    && note "no ALSA sequencer on this machine: Qtractor runs with the stand-in's client, which does nothing"
  # Qtractor connects its buses once the session is open.
  connected='Connect src = Qtractor:Master/out_1 dst = system:playback_1'
  for _ in $(seq 100); do grep -q "$connected" "$work/out/first.log" && break; sleep 0.1; done
  if grep -q 'Session started\.' "$work/out/first.messages" \
      && grep -q "Open session: \"$session\"" "$work/out/first.messages" \
      && grep -q "$connected" "$work/out/first.log" \
      && ! grep -qi 'could not\|error\|failed' "$work/out/first.messages"; then
    pass "the session opens: Qtractor's engines run on JACK, its master bus connected to the playback ports"
  else
    fail "the session did not open cleanly; Qtractor's messages, then the last of its output:"
    cat "$work/out/first.messages" || true
    grep -v '^Jack: ' "$work/out/first.log" | tail -n 10
  fi
  if open_editor; then
    editor_open=1
    size=$(x xwininfo -id "$view" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    grab at_rest "$work/out/opened.png" || true
    unlike=$(unlike_reference "$work/out/opened.png" "${points[@]}")
    off=$(differing "$work/out/opened.png" "$reference" 3)
    if [ "$size" = 800x500 ] && at_rest "$work/out/opened.png"; then
      pass "the editor opens: the plug-in's view is 800 x 500 and shows the recorded frame at rest (background, Saturation knob, Bypass off; $off pixels off)"
    else
      fail "the editor's view is $size; the points unlike the recorded frame: ${unlike:-none}; $off pixels differ"
    fi
  else
    fail "Qtractor did not open the plug-in's editor"
  fi
else
  fail "Qtractor did not open the session"; grep -v '^Jack: ' "$work/out/first.log" | tail -n 20
fi
echo "lap: Qtractor opens the session and the editor: $((SECONDS - lap_start)) s" >&2

# 2. A click on the Bypass switch, saved through Qtractor's own key, and found in the file.
saved_ok=0
if [ "$editor_open" = 1 ]; then
  x xdotool mousemove --window "$view" 400 428 click 1 || true
  park_pointer
  grab switch_on "$work/out/clicked.png" || true
  title=$(windows | grep "^ *$main_window " || true)
  if switch_on "$work/out/clicked.png" && grep -q '\[modified\]' <<<"$title"; then
    pass "a click on Bypass turns the switch on in the editor, and Qtractor marks the session modified"
  else
    fail "after a click on Bypass: switch at $(colours "$work/out/clicked.png" "$thumb" "$track_end" | tr '\n' ' '); main window: $title"
  fi
  before=$(md5sum < "$work${session#/check}")
  if x xdotool windowfocus --sync "$main_window"; then x xdotool key ctrl+s || true; fi
  for _ in $(seq 100); do
    if [ "$(md5sum < "$work${session#/check}")" != "$before" ] && ! windows | grep "^ *$main_window " | grep -q '\[modified\]'; then
      break
    fi
    sleep 0.1
  done
  sleep 0.5
  values=$(saved_values "$work${session#/check}" 2>&1 || true)
  expected_state=$(printf '%s\n' "${defaults[@]}" | sed 's/^bypass=0$/bypass=1/')
  state_off=$(paste -d' ' <(echo "$expected_state" | tr '=' ' ' | sort) <(sed -n 's/^state //p' <<<"$values" | sort) | awk '
    NF != 4 || $1 != $3 || ($2 > $4 ? $2 - $4 : $4 - $2) > 1e-6 { print }')
  if [ "$(md5sum < "$work${session#/check}")" != "$before" ] \
      && grep -qx "plugin VST3 $module" <<<"$values" \
      && grep -qx 'param 3 Bypass 1' <<<"$values" \
      && [ "$(grep -c '^state ' <<<"$values")" -eq 8 ] && [ -z "$state_off" ] && ! grep -q 'mismatch' <<<"$values"; then
    pass "Ctrl+S saves the session: the file holds Bypass on as Qtractor's parameter and in the plug-in's state, the other 7 values at their defaults"
    saved_ok=1
  else
    fail "the saved session's values for the plug-in (expected Bypass 1, the rest at their defaults):"; echo "$values"
  fi
  stop "$qtractor"; qtractor=
fi

# 3. The saved session in a new process: the editor shows the switch on, the rest as before.
lap_start=$SECONDS
if [ "$saved_ok" = 1 ]; then
  if start_qtractor reloaded && open_editor; then
    without_switch "$reference" "$work/out/reference-rest.png"
    grab as_saved "$work/out/reloaded.png" || true
    off_clicked=$(differing "$work/out/reloaded.png" "$work/out/clicked.png" 3)
    off_rest=$(differing "$work/out/reloaded.png.rest.png" "$work/out/reference-rest.png" 3)
    if as_saved "$work/out/reloaded.png"; then
      pass "the saved session reloaded in a new Qtractor shows Bypass on, as it was saved, and the rest of the editor at rest"
    else
      fail "after reloading: switch at $(colours "$work/out/reloaded.png" "$thumb" "$track_end" | tr '\n' ' '); $off_clicked pixels differ from the editor as saved, $off_rest from the rest of the frame at rest"
    fi
  else
    fail "the saved session did not reopen with the plug-in's editor"
  fi
  stop "$qtractor"; qtractor=
  echo "lap: Qtractor reopens the saved session: $((SECONDS - lap_start)) s" >&2
fi

if [ "$failures" -gt 0 ]; then
  echo "[$host] $failures checks failed"
  exit 1
fi
echo "[$host] all checks passed"
