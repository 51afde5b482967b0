#!/usr/bin/env bash
# The live stream through the sound server, as an operator uses it: pelta-emu with its stream,
# mirel --headless setting both channels to pass a tone unchanged (MODE VF4, every impairment
# off), and scripts/sound-bridge on both sides between two null sinks of the server. A 1 kHz tone
# played into the "microphone" sink goes into side A; side B is played into the "loudspeaker"
# sink, whose monitor is recorded; the meter finds the tone in the recording at its level. The
# bridges then stop on SIGTERM and leave no stream behind; one refuses a path that is no socket.
# Usage: sound_test.sh PELTA_EMU MIREL PELTA_METER DEMO_FILES SOUND_BRIDGE. Exit code 77: skipped
# (no sound server, or its tools are missing).
set -euo pipefail
emu=$1 mirel=$2 meter=$3 demo=$4 bridge=$5
rate=8000  # the stream's rate: a common one of sound cards, converted by the stream

for tool in pactl pacat parec paplay socat; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (Debian packages pulseaudio-utils, socat)"
    exit 77
  fi
done
if ! pactl info >/dev/null 2>&1; then
  echo "skipped: no sound server answers (pactl info failed)"
  exit 77
fi

work=$(mktemp -d)
modules=() pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for module in "${modules[@]}"; do pactl unload-module "$module" || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# Waits up to a generous minute for a command to succeed.
eventually() {
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.2
  done
  return 1
}
cd "$work"

# Two null sinks at the channel's rate, with names of this run only.
mic=mirel_sound_test_mic_$$ ear=mirel_sound_test_ear_$$
for sink in "$mic" "$ear"; do
  modules+=("$(pactl load-module module-null-sink sink_name="$sink" rate=10000 channels=1)")
done

# The sockets' names, which the bridges give their streams, are this run's own too.
a=a-$$.sock b=b-$$.sock
cp "$demo"/mirel.ini "$demo"/sip4.cma "$demo"/sip4.cmd .
"$emu" --port-a 0 --port-b 0 --unpaced --audio-a "$a" --audio-b "$b" --audio-rate "$rate" \
  --seed 21 </dev/null >emu.log 2>&1 &
pids+=($!)
eventually grep -q '^pelta-emu: audio A on' emu.log || { cat emu.log; exit 1; }
port_a=$(sed -n 's|^pelta-emu: module A on ||p' emu.log)
port_b=$(sed -n 's|^pelta-emu: module B on ||p' emu.log)
sed -i "s|rfc2217://127.0.0.1:7001|$port_a|; s|rfc2217://127.0.0.1:7002|$port_b|" mirel.ini

"$mirel" --headless --remote 0 >mirel.log 2>&1 &
pids+=($!)
listening() { grep -q 'сервер SCPI запущен на 127.0.0.1:' mirel.log; }
eventually listening || { cat mirel.log; exit 1; }
remote=$(sed -n 's|.*сервер SCPI запущен на 127.0.0.1:\([0-9]*\).*|\1|p' mirel.log)
exec 3<>"/dev/tcp/127.0.0.1/$remote"
query() {
  echo "$1" >&3
  local answer
  read -r -t 60 answer <&3
  echo "${answer%$'\r'}"
}
started() { [[ $(query '*TST?') == 0 ]]; }
eventually started || { cat mirel.log; exit 1; }
settings='MODE VF4'
for channel in 1 2; do
  for setting in 'IMP:ATT 0' 'IMP:ATT:HIT 0' 'IMP:ATT:DRIF 0' 'IMP:NOIS:STAT OFF' \
    'IMP:HARM:STAT OFF' 'IMP:PULS:STAT OFF' 'IMP:JITT 0' 'IMP:PHAS:HIT 0' 'IMP:FREQ:OFFS 0' \
    'IMP:NONL 0' 'IMP:DEL 0.016' 'IMP:SECT 0' 'ATT:INP 0' 'ATT:OUTP 0' 'LINE 0' IMP:APPL ATT:APPL; do
    settings+=";:CHAN$channel:$setting"
  done
done
echo "$settings" >&3
errors=$(query 'SYST:ERR:ALL?')
[[ $errors == '0,"No error"' ]] || { echo "the settings failed: $errors"; exit 1; }

"$meter" --generate tone --frequency 1000 --seconds 3 tone.wav
"$bridge" --rate "$rate" --speak --source "$mic.monitor" "$a" 2>speak.log &
speak=$!
pids+=("$speak")
"$bridge" --rate "$rate" --listen --sink "$ear" "$b" 2>listen.log &
listen=$!
pids+=("$listen")
parec --device="$ear.monitor" --file-format=wav --format=s16le --channels=1 --rate=10000 \
  --latency-msec=40 heard.wav &
recording=$!
pids+=("$recording")
bridges() {
  { pactl list source-outputs; pactl list sink-inputs; } | grep -c -e "media.name = \"$a\"" \
    -e "media.name = \"$b\"" || true
}
both_bridges() { [[ $(bridges) == 2 ]]; }
eventually both_bridges || fail "the bridges' streams did not reach the server"
# The recording runs on the null sink's clock: it is done once it holds, after what it held before
# the tone, the tone's length (32-bit samples at 10000 Hz) and 2 s for the path and the buffers.
size() { stat -c %s heard.wav 2>/dev/null || echo 0; }
done_size=$(($(size) + ($(stat -c %s tone.wav) / 4 + 2 * 10000) * 2))
paplay --device="$mic" tone.wav
recorded() { (($(size) >= done_size)); }
eventually recorded || fail "the recording did not go on"
kill -TERM "$recording"
wait "$recording" || true

if report=$("$meter" tone.wav heard.wav --json); then
  level=$(python3 -c 'import json, sys; print(json.load(sys.stdin)["level_change_dB"])' <<<"$report")
  echo "level change through the sound server: $level dB"
  python3 -c "import sys; sys.exit(abs($level) > 3)" || fail "the tone arrived at $level dB"
else
  fail "the meter found no tone in what side B played"
fi

for pid in "$speak" "$listen"; do
  kill -TERM "$pid"
  wait "$pid" || fail "a bridge ended with code $? on SIGTERM"
done
no_bridge() { [[ $(bridges) == 0 ]]; }
eventually no_bridge || fail "a bridge's streams outlived it"

touch plain-file
if "$bridge" plain-file 2>refused.log; then
  fail "the bridge took a plain file for a socket"
fi
grep -q 'plain-file: not a socket' refused.log || fail "no clear error for a plain file: $(cat refused.log)"

exit $((failures > 0))
