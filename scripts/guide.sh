#!/usr/bin/env bash
# Redraws every picture and figure of docs/guide.md from the built plug-in in one run: test
# signals rendered through the VST3 bundle by quorby-render, read by quorby-guide, drawn by gnuplot
# into docs/guide/*.png; the figures the guide quotes go to docs/guide/figures.md, and the CPU
# figures come from a short run of the processBlock benchmark. Fails if a picture is missing.
#   scripts/guide.sh                  set up, build the three tools it needs in build/, draw
#   scripts/guide.sh --no-build       use the tools already built (the CTest "Guide.Pictures")
#     [--build-dir DIR] [--out DIR]   another build tree; another folder than docs/guide
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
out="$root/docs/guide"
do_build=1

while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) do_build=0; shift ;;
    --build-dir) build=$(cd "${2:?--build-dir needs a folder}" && pwd); shift 2 ;;
    --out) out="${2:?--out needs a folder}"; shift 2 ;;
    *) echo "guide: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ "$do_build" -eq 1 ]; then
  [ "$build" != "$root/build" ] || bash "$root/scripts/configure.sh"
  cmake --build "$build" --target quorby_render quorby_guide quorby_bench
fi

render="$build/tools/quorby-render"
guide="$build/tools/guide/quorby-guide"
bench="$build/bench/quorby_bench"
for tool in "$render" "$guide" "$bench"; do
  [ -x "$tool" ] || { echo "guide: $tool is not built" >&2; exit 1; }
done
command -v gnuplot >/dev/null || { echo "guide: gnuplot is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/*.png
figures="$work/figures.md"

# through IN OUT [OPTION]...: renders a test signal through the bundle as 32-bit floats.
through() { "$render" "$work/$1" "$work/$2" --float "${@:3}" >/dev/null; }
# measured KEY < DATA: the figures quorby-guide prints on '# KEY v1 v2 ...' lines.
measured() { sed -n "s/^# $1[^0-9-]* //p"; }
note() { printf '%s\n' "$@" >> "$figures"; }
plot() { gnuplot 2> "$work/gnuplot.log" || { cat "$work/gnuplot.log" >&2; exit 1; }; }
# terminal HEIGHT: the gnuplot lines every picture starts with, README-wide.
terminal() { echo "set terminal pngcairo size 900,$1 font 'DejaVu Sans,10' linewidth 1.4; set grid lc rgb '#dddddd'"; }

"$guide" signal sine 100 0.5 1.5 "$work/sine100.wav"
"$guide" signal sine 7000 0.5 2 "$work/sine7k.wav"
"$guide" signal ramp "$work/ramp.wav"
"$guide" signal impulse "$work/impulse.wav"

note "# Figures measured for the guide" "" \
     "Written by \`scripts/guide.sh\` on $(date -u +%Y-%m-%d) from the built plug-in; docs/guide.md quotes these." ""

# --- The controls: what must leave the sound alone.
through sine100.wav plain.wav
through sine100.wav bypassed.wav --set bypass=on
through sine100.wav unused.wav --set tiltEQ=12 --set presets=3
difference() { "$guide" difference "$work/$1" "$work/$2" | measured "largest difference"; }
note "## The controls" "" "A 100 Hz sine at -6 dBFS; the largest sample difference (0: unchanged)." "" \
     "| setting | compared with | largest difference |" "|---|---|---|" \
     "| Bypass on | the input | $(difference sine100.wav bypassed.wav) |" \
     "| the host's bypass (in-process) | the input | $("$guide" host-bypass | measured "largest difference") |" \
     "| TiltEQ 12, Presets \"Preset 4\" | the defaults | $(difference plain.wav unused.wav) |" ""

# --- The six curves: transfer curve at three drives, spectrum of a 100 Hz sine at the defaults.
host=("tanh" "atan" "cubic soft clipper" "triangle wavefolding" "sine wavefolding" "BLAMP fold")
editor=("Soft Clip" "Warm Tube" "Medium Clip" "Edge Fold" "Soft fold" "Hard Fold")
name=(soft-clip warm-tube medium-clip edge-fold soft-fold hard-fold)

note "## The six curves" "" \
     "Transfer curves: a ramp from -1 to +1 at 1x, Dry/Wet 1; output range (lowest to highest) at three drives with Output 0.4, and at drive 3 with Output 0.1 and 0.6." \
     "Turns: how often the output changes direction on the way (a fold), at drive 1 / 3 / 30." \
     "Spectrum: a 100 Hz sine at -6 dBFS through the default settings; harmonic levels H1 to H5 in dBFS, and the output's mean (DC offset, full scale = 1)." "" \
     "| editor | host | drive 1 | drive 3 | drive 30 | drive 3, Output 0.1 | drive 3, Output 0.6 | Output 0.1 against 0.6: largest difference | turns | H1 | H2 | H3 | H4 | H5 | DC offset |" \
     "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"

# transfer TYPE DRIVE OUTPUT: renders the ramp, leaves transfer-TYPE-DRIVE-OUTPUT.dat.
transfer() {
  local data="$work/transfer-$1-$2-$3.dat"
  through ramp.wav "ramp-$1-$2-$3.wav" --set saturationType="$1" --set saturator="$2" --set output="$3" \
          --set oversampling=1x --set drywet=1
  "$guide" transfer "$work/ramp-$1-$2-$3.wav" > "$data"
}
range() { measured "output range" < "$work/transfer-$1.dat" | awk '{print $1 " to " $2}'; }
turns() { measured turns < "$work/transfer-$1.dat"; }

for type in 0 1 2 3 4 5; do
  for setting in 1:0.4 3:0.4 30:0.4 3:0.1 3:0.6; do
    transfer "$type" "${setting%:*}" "${setting#*:}"
  done
  through sine100.wav "sine100-$type.wav" --set saturationType="$type"
  "$guide" spectrum "$work/sine100-$type.wav" > "$work/spectrum-$type.dat"
  "$guide" harmonics "$work/sine100-$type.wav" 100 5 > "$work/harmonics-$type.dat"
  harmonics=$(awk '!/^#/ {printf "| %.1f ", $3}' "$work/harmonics-$type.dat")
  offset=$(measured mean < "$work/harmonics-$type.dat")
  note "| ${editor[$type]} | ${host[$type]} | $(range $type-1-0.4) | $(range $type-3-0.4) | $(range $type-30-0.4) | $(range $type-3-0.1) | $(range $type-3-0.6) | $(difference ramp-$type-3-0.1.wav ramp-$type-3-0.6.wav) | $(turns $type-1-0.4) / $(turns $type-3-0.4) / $(turns $type-30-0.4) $harmonics| $offset |"

  plot <<EOF
$(terminal 330)
set output '$out/curve-${name[$type]}.png'
set multiplot layout 1,2 title '${editor[$type]} (host: ${host[$type]})' font ',12'
set xlabel 'input (full scale = 1)'; set ylabel 'output (full scale = 1)'
set xrange [-1:1]; set yrange [-1.5:1.5]; set key top left box opaque
set title 'transfer curve, Output 0.4'
plot '$work/transfer-$type-1-0.4.dat' w l lw 1.5 lc rgb '#8c6bb1' t 'drive 1', \
     '$work/transfer-$type-3-0.4.dat' w l lw 2 lc rgb '#2b8cbe' t 'drive 3 (default)', \
     '$work/transfer-$type-30-0.4.dat' w l lw 1.5 lc rgb '#e34a33' t 'drive 30'
set title '100 Hz sine at -6 dBFS, default settings'
set logscale x; set xrange [50:24000]; set yrange [-140:0]; unset key
set xlabel 'frequency (Hz)'; set ylabel 'level (dBFS)'
plot '$work/spectrum-$type.dat' w l lc rgb '#2b8cbe'
unset multiplot
EOF
done

# --- Oversampling: what a 7 kHz sine at drive 30 leaves between its harmonics, per factor.
factors=(1x 2x 4x 8x)
declare -A share
note "" "## Oversampling" "" \
     "Aliasing: a 7 kHz sine at -6 dBFS, 48 kHz, Soft Clip (tanh), drive 30, Dry/Wet 1: energy away from 7, 14 and 21 kHz relative to the whole output." "" \
     "| factor | non-harmonic energy (dB) |" "|---|---|"
for factor in "${factors[@]}"; do
  through sine7k.wav "alias-$factor.wav" --set oversampling="$factor" --set saturator=30 --set drywet=1
  "$guide" spectrum "$work/alias-$factor.wav" > "$work/alias-$factor.dat"
  share[$factor]=$("$guide" aliasing "$work/alias-$factor.wav" 7000 | measured "non-harmonic energy")
  note "| $factor | ${share[$factor]} |"
done

plot <<EOF
$(terminal 600)
set output '$out/aliasing.png'
set multiplot layout 2,2 title '7 kHz sine, drive 30, Soft Clip, Dry/Wet 1, at 48 kHz: harmonics (dashed) and aliases' font ',12'
set xrange [0:24]; set yrange [-160:0]; set xtics 3; unset key
set xlabel 'frequency (kHz)'; set ylabel 'level (dBFS)'
set arrow from 7,-160 to 7,0 nohead dt 2 lc rgb '#888888'
set arrow from 14,-160 to 14,0 nohead dt 2 lc rgb '#888888'
set arrow from 21,-160 to 21,0 nohead dt 2 lc rgb '#888888'
set title '1x: non-harmonic energy ${share[1x]} dB'
plot '$work/alias-1x.dat' u (\$1/1000):2 w l lc rgb '#e34a33'
set title '2x: non-harmonic energy ${share[2x]} dB'
plot '$work/alias-2x.dat' u (\$1/1000):2 w l lc rgb '#e34a33'
set title '4x: non-harmonic energy ${share[4x]} dB'
plot '$work/alias-4x.dat' u (\$1/1000):2 w l lc rgb '#e34a33'
set title '8x: non-harmonic energy ${share[8x]} dB'
plot '$work/alias-8x.dat' u (\$1/1000):2 w l lc rgb '#e34a33'
unset multiplot
EOF

# The benchmark: CPU time of processBlock per second of stereo 48 kHz audio, 512-sample blocks.
"$bench" --benchmark_filter='processBlock' --benchmark_min_time=0.1 \
         --benchmark_out="$work/bench.csv" --benchmark_out_format=csv > "$work/bench.log" 2>&1 \
  || { cat "$work/bench.log" >&2; exit 1; }
note "" "CPU: processBlock at 48 kHz, stereo, 512-sample blocks, drive 6 (\`quorby_bench\`, 0.1 s per case) on $(nproc) cores of: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)." "" \
     "| factor | tanh: share of one core | tanh: times 1x | dearest curve | its share of one core |" "|---|---|---|---|---|"
awk -F, '/^"processBlock/ {
    split($8, label, " "); gsub(/"/, "", label[1]); gsub(/"/, "", label[2]); share = $NF * 100
    if (label[2] == "tanh") tanh[label[1]] = share
    if (share > most[label[1]]) { most[label[1]] = share; dearest[label[1]] = label[2] }
  }
  END { split("1x 2x 4x 8x", f, " ")
        for (i = 1; i <= 4; ++i)
          printf "| %s | %.2f %% | %.1f | %s | %.2f %% |\n", f[i], tanh[f[i]], tanh[f[i]] / tanh["1x"], dearest[f[i]], most[f[i]] }' \
    "$work/bench.csv" >> "$figures"

# --- Mixing: the response at the default settings per factor, from a -60 dBFS impulse.
note "" "## Mixing and latency" "" \
     "Response at the default settings (Dry/Wet 0.5, drive 3, Output 0.4, Soft Clip) to a -60 dBFS impulse; notches deeper than -10 dB." \
     "Wet delay: where the impulse's response peaks at Dry/Wet 1." \
     "Host blend: the plug-in at Dry/Wet 1 plus the dry track at the same level, the dry track not delayed (the host adds no delay: the plug-in reports none) or delayed by the wet delay; the gain's range from 20 Hz to 16 kHz." "" \
     "| factor | gain at 1 kHz (dB) | first 3 dB below the 100 Hz gain (Hz) | lowest gain 1-16 kHz (Hz at dB) | notches 1-20 kHz (Hz at dB) | notches at Dry/Wet 1 | wet peak after (samples) | host blend, dry not delayed (dB) | host blend, dry delayed (dB) |" \
     "|---|---|---|---|---|---|---|---|---|"
notches() {
  "$guide" notch "$work/$1" 1000 20000 | measured notch | awk '{printf "%s%.0f at %.1f", (NR > 1 ? ", " : ""), $1, $2}'
}
# blend FACTOR DELAY: the host blend's gain range, the dry track at unity delayed by DELAY samples.
blend() { "$guide" blend "$work/impulse-wet-$1.wav" "$2" 1 | measured "blend gain" | awk '{print $1 " to " $2}'; }
for factor in "${factors[@]}"; do
  through impulse.wav "impulse-$factor.wav" --set oversampling="$factor"
  through impulse.wav "impulse-wet-$factor.wav" --set oversampling="$factor" --set drywet=1
  "$guide" response "$work/impulse-$factor.wav" > "$work/response-$factor.dat"
  at1k=$(awk '$1 >= 1000 { print $2; exit }' "$work/response-$factor.dat")
  deepest=$(awk '$1 >= 1000 && $1 <= 16000 && (lowest == "" || $2 < lowest) { lowest = $2; at = $1 } END { printf "%.0f at %.1f", at, lowest }' \
            "$work/response-$factor.dat")
  down3=$(awk '$1 >= 100 && bass == "" { bass = $2 } bass != "" && $2 < bass - 3 { printf "%.0f", $1; exit }' \
          "$work/response-$factor.dat")
  notches=$(notches "impulse-$factor.wav")
  wet_notches=$(notches "impulse-wet-$factor.wav")
  delay=$("$guide" delay "$work/impulse-wet-$factor.wav" | measured "wet peak after")
  note "| $factor | $at1k | ${down3:-none} | $deepest | ${notches:-none} | ${wet_notches:-none} | $delay | $(blend "$factor" 0) | $(blend "$factor" "$delay") |"
done
note "" "Reported latency: $("$guide" latency | measured "reported latency") samples."

# The response picture is the renderer's own, drawn the same way for every user.
"$render" "$work/impulse.wav" "$work/response-render.wav" --plot-response "$out/response.png" >/dev/null

# --- Switching: a change of curve while a sine plays, at two mixes.
"$guide" switch 0.5 > "$work/switch-half.dat"
"$guide" switch 1 > "$work/switch-full.dat"
note "" "## Switching" "" \
     "A 220 Hz sine at -6 dBFS, default settings, the curve changed from Soft Clip to Hard Fold at the start of a 512-sample block." "" \
     "| Dry/Wet | largest step at the switch | largest step elsewhere |" "|---|---|---|" \
     "| 0.5 | $(measured "largest step" < "$work/switch-half.dat" | awk '{print $1 " | " $2}') |" \
     "| 1 | $(measured "largest step" < "$work/switch-full.dat" | awk '{print $1 " | " $2}') |"

plot <<EOF
$(terminal 520)
set output '$out/switch.png'
set multiplot layout 2,1 title 'Soft Clip to Hard Fold at 0 ms (220 Hz sine, 48 kHz, 512-sample blocks)' font ',12'
set xrange [-5.3:16]; set yrange [-1.4:1.4]; set key outside right box
set xlabel 'time from the change (ms)'; set ylabel 'amplitude'
set object 1 rect from 0,-1.4 to 10.667,1.4 behind fc rgb '#f3e6f7' fs solid 1.0 noborder
set label 1 'block after the change' at 5.33,1.2 center
set title 'Dry/Wet 0.5'
plot '$work/switch-half.dat' u 1:2 w l dt 2 lc rgb '#999999' t 'input', '' u 1:3 w l lw 1.5 lc rgb '#2b8cbe' t 'output'
set title 'Dry/Wet 1'
plot '$work/switch-full.dat' u 1:2 w l dt 2 lc rgb '#999999' t 'input', '' u 1:3 w l lw 1.5 lc rgb '#2b8cbe' t 'output'
unset multiplot
EOF

# --- The factory presets: a 100 Hz sine at -12 dBFS through each, its first ten harmonics.
"$guide" signal sine 100 0.25 1.5 "$work/sine100-12.wav"
mapfile -t presets < <("$render" --list-presets | sed -E 's/ {2,}.*//')
note "" "## The factory presets" "" \
     "A 100 Hz sine at -12 dBFS through each preset: the RMS level of the input and of the output (dBFS), and the levels of harmonics H1 to H5 (dBFS)." "" \
     "| preset | RMS in, out | H1 | H2 | H3 | H4 | H5 |" "|---|---|---|---|---|---|---|"
panels=()
for i in "${!presets[@]}"; do
  levels=$("$render" "$work/sine100-12.wav" "$work/preset-$i.wav" --float --preset "${presets[$i]}" \
           | sed -E 's/.*RMS ([-0-9.]+) dB -> ([-0-9.]+) dB.*/\1, \2/')
  "$guide" harmonics "$work/preset-$i.wav" 100 10 > "$work/preset-$i.dat"
  note "| ${presets[$i]} | $levels | $(awk '!/^#/ && $1 <= 5 {printf "%s%.1f", ($1 > 1 ? " | " : ""), $3}' "$work/preset-$i.dat") |"
  panels+=("set title '${presets[$i]}'; plot '$work/preset-$i.dat' u 1:(-120):(0):(\$3 < -120 ? 0 : \$3 + 120) w vectors nohead lw 6 lc rgb '#2b8cbe' notitle")
done
plot <<EOF
$(terminal 1100)
set output '$out/presets.png'
set multiplot layout 4,4 title 'The factory presets: harmonics 1 to 10 of a 100 Hz sine at -12 dBFS (dBFS)' font ',12' \
    margins 0.05,0.98,0.03,0.93 spacing 0.05,0.06
set xrange [0.5:10.5]; set yrange [-120:0]; set xtics 1 font ',8'; set ytics 20 font ',8'
$(printf '%s\n' "${panels[@]}")
unset multiplot
EOF

# --- The guide's quorby-render recipes, run as written, so that they stay true.
(
  cd "$work"
  mkdir stems processed warm
  cp sine100.wav stems/bass.wav && cp sine7k.wav stems/keys.wav
  cp sine100.wav bass.wav && cp sine100.wav take1.wav && cp sine7k.wav take2.wav
  "$render" bass.wav bass-folded.wav --set saturationType="sine wavefolding" --set saturator=8 --set drywet=1
  "$render" --out-dir processed -j 2 stems/*.wav --set saturator=6 --set oversampling=4x
  "$render" take1.wav take1-warm.wav --set saturationType=atan --set saturator=12 --set drywet=1 \
            --save-state warm.state
  "$render" take2.wav take2-warm.wav --load-state warm.state
  "$render" --out-dir warm --load-state warm.state stems/*.wav
  cp sine100.wav vocal.wav
  "$render" --list-presets
  "$render" vocal.wav vocal-warm.wav --preset "warm vocal" --set saturator=5
  "$render" --preset "Bus Glue" --set saturator=3 --save-preset "My Glue.vstpreset"
) > "$work/recipes.log" 2>&1 || { cat "$work/recipes.log" >&2; echo "guide: a recipe of section 6 or 7 failed" >&2; exit 1; }

cp "$figures" "$out/figures.md"

missing=0
for picture in "${name[@]/#/curve-}" aliasing response switch presets; do
  [ -s "$out/$picture.png" ] || { echo "guide: $out/$picture.png was not produced" >&2; missing=1; }
done
[ -s "$out/figures.md" ] || { echo "guide: $out/figures.md was not written" >&2; missing=1; }
[ "$missing" -eq 0 ] || exit 1
echo "guide: pictures and figures written to $out"
