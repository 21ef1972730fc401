#!/bin/sh
# strumvale-tool on inputs a user or a broken asset can hand it:
#  - inspect prints valid JSON for file paths and names inside assets that
#    are not UTF-8 (invalid bytes become U+FFFD);
#  - simulate says when a chart's song lasts hours, and SIGINT / SIGTERM
#    stop it at once (SDL must not swallow them).
# usage: hostile_inputs_test.sh STRUMVALE_TOOL STRUMVALE_CONTENT WORK_DIR
set -u
tool=$1
content=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }

valid_json() {
  python3 -c 'import json, sys; json.load(sys.stdin)' <"$1" 2>/dev/null
}

# A 2 x 1 24-bit BMP under a name with bytes 0xFF and 0xC3 0x28 (not UTF-8).
name=$(printf 'pic\377\303(.bmp')
printf 'BM\076\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\002\0\0\0\001\0\0\0\001\0\030\0\0\0\0\0\010\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\063\042\021\146\125\104\0\0' >"$work/$name"
if "$tool" inspect "$work/$name" >"$work/image.json" 2>"$work/image.err"; then
  valid_json "$work/image.json" || bad "image inspector printed invalid JSON"
else
  bad "image inspector failed on a non-UTF-8 path: $(cat "$work/image.err")"
fi

# A generated model whose texture name is patched to hold a 0xFF byte.
"$content" "$work/content" --quiet --only models-hud >/dev/null 2>&1 || bad "content generator failed"
model=$(find "$work/content" -name '*.tmd' | head -n 1)
if [ -n "$model" ] && python3 - "$model" "$work/odd.tmd" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.find(b'.png')
if at < 1:
    sys.exit(1)
data[at - 1] = 0xFF
open(sys.argv[2], 'wb').write(data)
PY
then
  if "$tool" inspect "$work/odd.tmd" >"$work/model.json" 2>"$work/model.err"; then
    valid_json "$work/model.json" || bad "model inspector printed invalid JSON"
  else
    bad "model inspector failed on a non-UTF-8 name: $(cat "$work/model.err")"
  fi
else
  bad "no model with a texture name to patch"
fi

# A chart whose one note lies three hours into a silent song.
cat >"$work/long.sng" <<'SNG'
<BASE>:backing.ogg
<GUITAR>:guitar.ogg
<TRACK>:Long
<ARTIST>:Nobody
<CLICKS>:480
<TIMESIG>:4:4
<TEMPO>:0.000000:1.0:0:120.000000
[NOTE]
<DIFFICULTY>:3
<TIME>:10800.000000
<DURATION>:0.000000
<CLICKTIME>:10368000
<CLICKDURATION>:0
<TRACK>:0
[/NOTE]
SNG
for sig in INT TERM; do
  start=$(date +%s)
  timeout -s "$sig" 3 "$tool" simulate "$work/long.sng" --difficulty 3 --autoplay --fps 1000 \
    >"$work/sim.out" 2>"$work/sim.err"
  code=$?
  took=$(($(date +%s) - start))
  [ "$took" -le 10 ] || bad "simulate took ${took}s to stop on SIG$sig"
  [ "$code" -ne 0 ] || bad "simulate stopped by SIG$sig reported success"
  grep -q "the song lasts 3:00:" "$work/sim.err" || bad "simulate did not report the long song: $(cat "$work/sim.err")"
done

[ "$fail" = 0 ] && echo "hostile tool inputs handled"
exit "$fail"
