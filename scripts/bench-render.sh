#!/usr/bin/env bash
# Figures for quorby-render, never a test: peak memory of a 1-minute and a 30-minute render
# (48 kHz stereo 24-bit), and the throughput of a batch of 8 one-minute files with -j 1 and
# -j 2. The files loop the tool's own demo signal. Usage: scripts/bench-render.sh [--set ID=VALUE]...
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/configure.sh"
cmake --build "$root/build" --target quorby_render
tool="$root/build/tools/quorby-render"
settings=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The demo input: 4 s, 48 kHz, stereo, 24-bit. Its sample data follows the first "data" chunk id.
"$tool" "$work/demo.wav" >/dev/null
demo="$work/demo-input.wav"
offset=$(grep -obUa data "$demo" | head -n 1 | cut -d: -f1)
tail -c +"$((offset + 9))" "$demo" >"$work/demo.pcm"

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }

# make_wav FILE SECONDS: the demo's samples looped to SECONDS (a multiple of 4).
make_wav() {
  local loops=$(($2 / 4)) chunk size
  chunk=$(stat -c %s "$work/demo.pcm")
  size=$((chunk * loops))
  {
    printf RIFF; le32 $((36 + size)); printf WAVEfmt\ ; le32 16
    le16 1; le16 2; le32 48000; le32 $((48000 * 6)); le16 6; le16 24
    printf data; le32 "$size"
    for ((i = 0; i < loops; ++i)); do cat "$work/demo.pcm"; done
  } >"$1"
}

peak_memory() { # prints the peak resident memory of one render in MB
  local kilobytes
  kilobytes=$( { /usr/bin/time -f %M "$tool" "$1" "$work/out.wav" --force "${settings[@]}" >/dev/null; } 2>&1 | tail -n 1)
  echo $((kilobytes / 1024))
}

make_wav "$work/one-minute.wav" 60
make_wav "$work/thirty-minutes.wav" 1800
mkdir "$work/batch" "$work/out-1" "$work/out-2"
for n in 1 2 3 4 5 6 7 8; do cp "$work/one-minute.wav" "$work/batch/file-$n.wav"; done

batch() { # prints the total line of a batch render with -j $1
  "$tool" --out-dir "$work/out-$1" -j "$1" "${settings[@]}" "$work"/batch/*.wav | tail -n 1
}

echo "quorby-render on $(nproc) cores ($(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
echo "settings: ${settings[*]:-defaults}"
echo "peak memory, 1-minute file:   $(peak_memory "$work/one-minute.wav") MB"
echo "peak memory, 30-minute file:  $(peak_memory "$work/thirty-minutes.wav") MB"
one=$(batch 1)
two=$(batch 2)
echo "batch of 8 one-minute files, -j 1:  $one"
echo "batch of 8 one-minute files, -j 2:  $two"
speed() { sed -E 's/.* ([0-9.]+)x real time/\1/' <<<"$1"; }
echo "speed-up with -j 2: $(awk -v a="$(speed "$one")" -v b="$(speed "$two")" 'BEGIN { printf "%.2f", b / a }')x"
