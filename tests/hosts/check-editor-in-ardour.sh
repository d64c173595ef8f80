#!/usr/bin/env bash
# The editor in Ardour's own window, as a musician meets it: Ardour's GUI under a virtual X
# server, a session whose plug-in window opens at load, driven with xdotool.
#   check-editor-in-ardour.sh 7 BUNDLE FRAME         Ardour 7 of this machine, the built bundle
#   check-editor-in-ardour.sh 8 PACKAGE_DIR FRAME    Ardour 8 in the Debian 13 root, the package
# FRAME is the recorded frame of the editor at rest (tests/reference/editor/settled.png).
# The checks, the numbered steps below: the view's size and pixels; a click on the switch, a menu
# choice and a drag on the Saturation knob reach the host (the saved session holds them); keys
# typed over the editor afterwards reach Ardour (its save key saves, space starts the transport)
# and change nothing in the plug-in; 50 closings and openings of the plug-in window leave Ardour
# running with bounded memory and X windows; at Ardour's GUI scale of 200 % the view is
# 1600 x 1000 and drawn at that size. X runs on this machine; Ardour 8 runs in the root and
# reaches it through its abstract socket. Judged by what Ardour saved and showed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

die() { echo "ardour editor: $*" >&2; exit 1; }
trap 'exit 1' INT TERM

for tool in Xvfb xdotool xwininfo import compare; do
  command -v "$tool" >/dev/null || die "$tool is missing: run scripts/setup.sh --ardour"
done
# Ardour 8 runs in the Debian 13 root: this part makes it and enters it, then runs this script
# again inside a mount namespace, where the root's mounts vanish with the namespace.
if [ "$1" = 8 ] && [ "${2:-}" != --inside ]; then
  [ $# -eq 3 ] || die "usage: check-editor-in-ardour.sh 8 PACKAGE_DIR FRAME"
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "needs root (or sudo) to enter a root"
    exec sudo --preserve-env=HOME,XDG_CACHE_HOME bash "$0" "$@"
  fi
  root=$(bash "$here/debian-root-with-package.sh" "$2") || die "no root with the package"
  trap 'rm -rf "$root"' EXIT
  bash "$source_dir/scripts/with-root-mounts.sh" "$root" bash "$0" 8 --inside "$root" "$(realpath "$3")"
  exit
fi

version=$1
if [ "$version" = 8 ]; then
  root=$3 frame=$4
  work="$root/check" inside=/check
  in_host() { chroot "$root" env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=/check/home "$@"; }
  plugin_bundle=/usr/lib/vst3/TarnhollowQuorby.vst3
else
  [ "$version" = 7 ] && [ $# -eq 3 ] || die "usage: check-editor-in-ardour.sh 7 BUNDLE FRAME | 8 PACKAGE_DIR FRAME"
  frame=$(realpath "$3")
  work=$(mktemp -d) inside=$work
  in_host() { env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" "$@"; }
  mkdir -p "$work/home/.vst3"
  cp -r "$2" "$work/home/.vst3/"
  # Ardour takes its scan cache only when it is newer than the module, to the second.
  find "$work/home/.vst3" -exec touch -h -d '1 minute ago' {} +
  plugin_bundle="$inside/home/.vst3/TarnhollowQuorby.vst3"
fi
host="Ardour $version"
failures=0
pass() { echo "ok   [$host editor] $*"; }
fail() { echo "FAIL [$host editor] $*"; failures=$((failures + 1)); }

xvfb= gui=
stop_all() {
  [ -z "$gui" ] || { pkill -KILL -P "$gui" 2>/dev/null || true; kill -KILL "$gui" 2>/dev/null || true; }
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  [ "$version" = 8 ] || rm -rf "$work"
}
trap stop_all EXIT
mkdir -p "$work/home/.config/ardour$version" "$work/out"

# A virtual X server, its screen large enough for Ardour's main window beside the plug-in's.
Xvfb -displayfd 3 -screen 0 2400x1600x24 -nolisten tcp 3>"$work/display" 2>"$work/out/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || die "Xvfb did not start: $(cat "$work/out/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

bash "$source_dir/scripts/ardour-gui-config.sh" "$work/home/.config/ardour$version" "$version"
in_host env LD_LIBRARY_PATH="/usr/lib/ardour$version" "/usr/lib/ardour$version/ardour-vst3-scanner" -q "$plugin_bundle" \
  || die "Ardour's scanner failed on the bundle"

# The session: one track with the plug-in at its defaults, made by the Lua host (whose runs may
# abort as they exit: judged by what they printed), its plug-in window marked open.
cp "$here/ardour-session.lua" "$work/"
session="$work/editor/editor.ardour"
lua() {
  local step=$1 attempt
  shift
  for attempt in 1 2 3; do
    in_host "ardour$version-lua" "$inside/ardour-session.lua" "$step" "$inside/editor" editor "$@" > "$work/out/$step.log" 2>&1 || true
    grep -qx "done $step" "$work/out/$step.log" && return 0
    echo "note [$host editor] ardour$version-lua $step, attempt $attempt: $(grep -v '^\s*$' "$work/out/$step.log" | tail -n 1)"
    [ "$step" != create ] || rm -rf "$work/editor"
  done
  return 1
}
lua create 48000 && lua set 3=0 || die "the Lua host could not make the session"
route=$(awk '/<Route / { r = $0 } /<Processor .*name="TarnhollowQuorby"/ { print r; exit }' "$session" | sed 's/.* id="\([0-9]*\)".*/\1/')
processor=$(sed -n 's/.*<Processor id="\([0-9]*\)" name="TarnhollowQuorby".*/\1/p' "$session")
[ -n "$route" ] && [ -n "$processor" ] || die "no plug-in in the session"
sed -i "s|</Session>|<Extra><UI><Window name=\"P-$route-$processor\" visible=\"1\" custom-ui=\"1\"/></UI></Extra></Session>|" "$session"
cp -r "$work/editor" "$work/editor-at-rest"

# Ardour's windows: the main one, the plug-in's, and the plug-in's view inside it (the largest,
# deepest window in its tree: the one the plug-in made).
main_window() { xdotool search --onlyvisible --name ' - Ardour' 2>/dev/null | head -n 1; }
plugin_window() { xdotool search --onlyvisible --name 'TarnhollowQuorby' 2>/dev/null | head -n 1; }
view_of() {
  xwininfo -id "$1" -tree | awk '$1 ~ /^0x/ {
    match($0, /[0-9]+x[0-9]+\+/); split(substr($0, RSTART, RLENGTH - 1), s, "x")
    depth = index($0, "0x"); area = s[1] * s[2]
    if (area > best || (area == best && depth > deepest)) { best = area; deepest = depth; view = $1 }
  } END { print view }'
}
size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
# Waits up to LIMIT tenths of a second for COMMAND to succeed.
wait_for() {
  local limit=$1 tenths=0
  shift
  until "$@"; do
    [ "$tenths" -lt "$limit" ] || return 1
    sleep 0.1
    tenths=$((tenths + 1))
  done
}
shown() { [ -n "$(plugin_window)" ]; }
hidden() { [ -z "$(plugin_window)" ]; }

# Starts Ardour on the session (a pending file from a killed run would ask for recovery) and
# waits for the plug-in window; Ardour is started again, up to three times, if it died first.
start_ardour() {
  local attempt
  for attempt in 1 2 3; do
    rm -f "$work/editor/editor.pending"
    # This machine's limit of locked memory cannot be raised; Ardour 8 warns of it in a dialog
    # that waits for a click, unless told (as a user would) not to show it again.
    echo '<?xml version="1.0" encoding="UTF-8"?><instant><no-memory-warning/></instant>' \
      > "$work/home/.config/ardour$version/instant.xml"
    in_host ardour -n -a "$inside/editor/editor.ardour" > "$work/out/ardour.log" 2>&1 &
    gui=$!
    if wait_for 900 shown_or_gone && shown; then
      sleep 2
      plugin=$(plugin_window) main=$(main_window) view=$(view_of "$(plugin_window)")
      # A busy machine may take longer to paint the view the first time (at 200 % above all).
      wait_for 150 painted || true
      return 0
    fi
    echo "note [$host editor] Ardour showed no plug-in window (attempt $attempt): $(tail -n 2 "$work/out/ardour.log")"
    stop_ardour
  done
  return 1
}
shown_or_gone() { shown || ! kill -0 "$gui" 2>/dev/null; }
stop_ardour() {
  pkill -KILL -P "$gui" 2>/dev/null || true
  kill -KILL "$gui" 2>/dev/null || true
  wait "$gui" 2>/dev/null || true
  gui=
}

# The plug-in's values in the saved session, as "ID=VALUE" lines: from the plug-in's own state
# (the chunk Ardour keeps) and, for the three the mouse sets, from Ardour's controls (normalised).
saved_values() {
  sed -n '/<Processor [^>]*name="TarnhollowQuorby"/,/<\/Processor>/p' "$session" > "$work/out/processor.xml"
  sed -n 's/.*<chunk>\([^<]*\)<\/chunk>.*/\1/p' "$work/out/processor.xml" | base64 -d 2>/dev/null \
    | grep -ao '<PARAM id="[A-Za-z]*" value="[^"]*"' | sed 's/<PARAM id="\([^"]*\)" value="\([^"]*\)"/\1=\2/'
  sed -n 's/.*<Controllable name="\(Bypass\|SaturationType\|Saturator\)" [^>]*value="\([^"]*\)" parameter="[123]".*/host \1=\2/p' \
    "$work/out/processor.xml"
}
value_of() { sed -n "s/^$1=//p" <<<"$2"; }
# Saves through Ardour's own key (Ctrl+S), typed where the focus is; waits for the file to change.
save() {
  local before
  before=$(stat -c %Y.%s "$session" 2>/dev/null || true)
  sleep 1.1
  xdotool key ctrl+s
  wait_for 100 saved_since "$before"
}
saved_since() { [ "$(stat -c %Y.%s "$session" 2>/dev/null)" != "$1" ]; }
# A window manager gives the keyboard focus to the window a user clicks; there is none here.
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }

# Ardour's resident memory in kB, and the windows on the X server.
ardour_rss() { ps -o rss= -p "$(pgrep -f "ardour-$version" | head -n 1)" | tr -d ' '; }
x_windows() { xwininfo -root -tree | grep -c '^ *0x'; }

# Colour of pixel X,Y of an image, as "R G B".
pixel() { convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:; }
# Whether two colours ("R G B") are within 3 of each other in every channel.
near() { paste <(tr ' ' '\n' <<<"$1") <(tr ' ' '\n' <<<"$2") | awk '{ d = $1 - $2; if (d > 3 || d < -3) exit 1 }'; }
# Whether the view has painted: its background at 10,10 has the recorded colour.
painted() { import -window "$view" "$work/out/painted.png" && near "$(pixel "$work/out/painted.png" 10 10)" "$(pixel "$frame" 10 10)"; }
# The view compared with the recorded frame: the named places within 3 of 255 in every channel,
# and (unless "places-only") at most 20 pixels of the whole frame off by more than 3 %.
places=("background 10 10" "Saturation knob 390 180" "switch thumb, off 365 428" "switch track 430 428")
compare_with_frame() {
  local shot=$1 place name x y got want off=0
  for place in "${places[@]}"; do
    read -r x y <<<"${place##*[a-z,] }"
    name=${place% "$x $y"}
    got=$(pixel "$shot" "$x" "$y") want=$(pixel "$frame" "$x" "$y")
    if ! near "$got" "$want"; then
      echo "  $name at $x,$y: $got, recorded $want"
      off=1
    fi
  done
  [ "${2:-}" != places-only ] || return "$off"
  local differing
  differing=$(compare -metric AE -fuzz 3% "$shot" "$frame" null: 2>&1 || true)
  [ "${differing%% *}" -le 20 ] 2>/dev/null || { echo "  $differing pixels differ from the recorded frame"; off=1; }
  return "$off"
}

if ! start_ardour; then
  fail "Ardour did not open the session's plug-in window"; exit 1
fi

# Clicks the "Saturation Type" box and prints the window of the menu it opens. On a busy
# machine a click may be lost: it clicks once more if no menu has come after 10 s.
open_menu() {
  local attempt menu
  for attempt in 1 2; do
    xdotool mousemove --window "$view" 136 96 click 1
    if wait_for 100 eval 'menu=$(xdotool search --onlyvisible --name "^menu$" 2>/dev/null | head -n 1); [ -n "$menu" ]'; then
      echo "$menu"
      return 0
    fi
    echo "note [$host editor] no menu 10 s after a click on its box (attempt $attempt)" >&2
  done
  return 1
}

# The steps: what is done, and what must follow from it.
# 1. The view as it opens.
size=$(size_of "$view")
import -window "$view" "$work/out/opened.png"
if [ "$size" = 800x500 ] && report=$(compare_with_frame "$work/out/opened.png"); then
  pass "the editor's view is 800 x 500 and shows the recorded frame (background, knob, switch off)"
else
  fail "the editor's view, $size:"; echo "${report:-}"
fi

# 2. Mouse: the switch, a menu choice ("Edge Fold", the 4th of 6), a drag up on the Saturation
# knob; then Ardour's save key in its main window.
focus "$plugin"
xdotool mousemove --window "$view" 400 428 click 1
sleep 0.5
menu=$(open_menu) || true
# A menu takes a click only once it has been shown for a moment, on the item under the pointer.
sleep 0.5
[ -z "$menu" ] || xdotool mousemove --window "$menu" 100 $((2 + 28 * 3 + 14)) sleep 0.3 click 1
sleep 0.5
xdotool mousemove --window "$view" 390 220 mousedown 1 mousemove --window "$view" 390 200 mousemove --window "$view" 390 160 mouseup 1
sleep 1
focus "$main"
save || true
by_mouse=$(saved_values)
saturator=$(value_of saturator "$by_mouse")
if [ -n "$menu" ] && [ "$(value_of bypass "$by_mouse")" = 1.0 ] && [ "$(value_of saturationType "$by_mouse")" = 3.0 ] \
    && awk -v s="$saturator" 'BEGIN { exit !(s > 3.5) }' \
    && [ "$(value_of "host Bypass" "$by_mouse")" = 1 ] \
    && awk -v t="$(value_of "host SaturationType" "$by_mouse")" 'BEGIN { exit !(t > 0.59999 && t < 0.60001) }'; then
  pass "a click on the switch, a menu choice and a drag on the knob reach Ardour: saved bypass on, Edge Fold, Saturation $saturator"
else
  fail "the mouse's changes in the saved session (menu window: ${menu:-none}):"; echo "$by_mouse" | sed 's/^/  /'
fi

# 3. Keys typed over the editor, as a musician types after those clicks: Ardour's window has the
# focus, the pointer rests on the editor. Space starts the transport, the others are Ardour's
# (or nobody's); Ctrl+S, typed there too, must save.
focus "$plugin"
xdotool mousemove --window "$view" 390 220 click 1
open_menu > /dev/null || true
xdotool key Escape
sleep 0.5
xdotool mousemove --window "$view" 300 300
xdotool key space Up Up Down Left Right Prior Next Tab Return
sleep 2
if save; then
  by_keys=$(saved_values)
  playhead=$(grep -o 'playhead="[0-9]*"' "$work/editor/instant.xml" | head -n 1 | tr -dc 0-9)
  if [ "$by_keys" = "$by_mouse" ] && [ "${playhead:-0}" -gt 0 ]; then
    pass "keys typed over the editor reach Ardour (Ctrl+S saved, space started the transport: playhead at $playhead) and change nothing in the plug-in"
  else
    fail "keys typed over the editor changed the plug-in or did not start the transport (playhead ${playhead:-none}):"
    diff <(echo "$by_mouse") <(echo "$by_keys") | sed 's/^/  /' || true
  fi
else
  fail "Ctrl+S typed over the editor did not reach Ardour: the session was not saved"
fi
xdotool key space

# 4. The plug-in window closed and opened 50 times, by a double-click on the plug-in's entry in
# the track's mixer strip (Alt+M shows the mixer; the entry's place in Ardour's main window).
# Ardour closes the window only when nothing covers it, else it raises it: it is moved clear of
# the main window first, as a user would.
focus "$main"
xdotool key alt+m
sleep 2
xdotool windowmove --sync "$plugin" 1500 0 2>/dev/null || xdotool windowmove "$plugin" 1500 0
sleep 0.5
declare -A mixer_entry=([7]="338 207" [8]="350 206")
# Apart from the last double-click by more than the toolkit's double-click time, so that the
# clicks do not run together.
toggle() { sleep 0.4; xdotool mousemove --window "$main" ${mixer_entry[$version]} sleep 0.1 click --repeat 2 --delay 80 1; }
errors_before=$(grep -c '\[ERROR\]' "$work/out/ardour.log" || true)
cycles=0 rss_first= windows_first=
for cycle in $(seq 50); do
  toggle && wait_for 50 hidden && toggle && wait_for 50 shown || break
  cycles=$cycle
  if [ "$cycle" -eq 1 ]; then rss_first=$(ardour_rss) windows_first=$(x_windows); fi
done
sleep 1
rss_last=$(ardour_rss) windows_last=$(x_windows)
errors_after=$(grep -c '\[ERROR\]' "$work/out/ardour.log" || true)
if [ "$cycles" -eq 50 ] && kill -0 "$gui" 2>/dev/null && [ -n "$rss_first" ] \
    && [ $((rss_last - rss_first)) -le 16384 ] && [ $((windows_last - windows_first)) -le 4 ] \
    && [ "$errors_after" -eq "$errors_before" ]; then
  pass "50 closings and openings: Ardour runs, resident memory $rss_first -> $rss_last kB (bound +16 MB), X windows $windows_first -> $windows_last (bound +4), no error in its log"
else
  fail "closing and opening: $cycles cycles of 50, memory ${rss_first:-?} -> ${rss_last:-?} kB, X windows ${windows_first:-?} -> ${windows_last:-?}, errors in the log $errors_before -> $errors_after"
  grep '\[ERROR\]' "$work/out/ardour.log" | tail -n 5 || true
fi
stop_ardour

# 5. At Ardour's GUI scale of 200 % (its font scaling), on the session as it was at first: the
# view is 1600 x 1000, halved it shows the recorded frame, and it is drawn at that size, not the
# 800 x 500 frame enlarged (which would equal itself halved and doubled again).
rm -rf "$work/editor" && cp -r "$work/editor-at-rest" "$work/editor"
cat > "$work/home/.config/ardour$version/ui_config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="font-scale" value="204800"/>
  </UI>
</Ardour>
EOF
if start_ardour; then
  size=$(size_of "$view")
  import -window "$view" "$work/out/scale2.png"
  convert "$work/out/scale2.png" -scale 50% "$work/out/scale2-halved.png"
  convert "$work/out/scale2.png" -sample 50% -sample 200% "$work/out/scale2-enlarged.png"
  enlarged=$(compare -metric AE "$work/out/scale2.png" "$work/out/scale2-enlarged.png" null: 2>&1 || true)
  places=("background 10 10" "Saturation knob 390 180" "switch track 430 428")
  if [ "$size" = 1600x1000 ] && report=$(compare_with_frame "$work/out/scale2-halved.png" places-only) \
      && [ "${enlarged%% *}" -gt 10000 ] 2>/dev/null; then
    pass "at a GUI scale of 200 % the view is 1600 x 1000 and drawn at that size (${enlarged%% *} pixels differ from its pixel-doubled copy)"
  else
    fail "at a GUI scale of 200 % the view is $size, ${enlarged%% *} pixels differ from its pixel-doubled copy:"; echo "${report:-}"
  fi
  stop_ardour
else
  fail "Ardour did not open the plug-in window at a GUI scale of 200 %"
fi

if [ "$failures" -gt 0 ]; then
  echo "[$host editor] $failures checks failed"
  exit 1
fi
echo "[$host editor] all checks passed"
