#!/usr/bin/env bash
# Prepares Ardour's configuration folder for its GUI on a machine without audio hardware: the
# first-run dialogs are skipped by the marker of a configured installation, and the engine starts
# by itself on the dummy back end, which the GUI hides unless told otherwise.
# Usage: scripts/ardour-gui-config.sh CONFIG_DIR VERSION   (CONFIG_DIR: ~/.config/ardourVERSION)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: scripts/ardour-gui-config.sh CONFIG_DIR VERSION" >&2; exit 2; }
mkdir -p "$1"
touch "$1/.a$2"
cat > "$1/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
