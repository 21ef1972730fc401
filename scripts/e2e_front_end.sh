#!/usr/bin/env bash
# Drives the game headless through an input script and checks the outcome:
# the process exits 0, every screenshot the script asks for was written and
# config.dat holds the expected line.
# usage: scripts/e2e_front_end.sh STRUMVALE SCRIPT EXPECTED_CONFIG_LINE [DATA_DIR [SHOTS_DIR]]
# DATA_DIR (default: a fresh temporary folder) is the game's data; SHOTS_DIR
# keeps the screenshots as PNG files when ImageMagick is there. GAME_ARGS adds
# options to the game's command line (e.g. GAME_ARGS=--autoplay). CONTENT_DIR
# copies a data set (e.g. the generated default content) into the temporary
# data folder first; FIXED_DT sets the frame time (default 0.02 s);
# REQUIRE_NO_MISSING=1 fails the run when the game asked for a data file that
# is not there.
set -euo pipefail

game=${1:?usage: e2e_front_end.sh STRUMVALE SCRIPT EXPECTED_CONFIG_LINE [DATA_DIR [SHOTS_DIR]]}
script=${2:?script}
expected=${3:?expected config line}
data=${4:-}
shots=${5:-}
if [[ -z "$data" ]]; then
  data=$(mktemp -d)
  trap 'rm -rf "$data"' EXIT
fi
if [[ -n "${CONTENT_DIR:-}" ]]; then
  cp -r "$CONTENT_DIR"/. "$data"/
  rm -f "$data/strumvale" "$data/config.dat" "$data/.content-stamp"
fi
rm -rf "$data/SCREENSHOTS"
# A lock of its own, so another copy of the game running elsewhere on the
# machine does not stop this one.
export XDG_RUNTIME_DIR=$(mktemp -d)

report=$(mktemp)
extra=()
if [[ "${REQUIRE_NO_MISSING:-0}" == 1 ]]; then extra+=(--report-missing); fi
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 900 \
  "$game" --headless --data "$data" --fixed-dt "${FIXED_DT:-0.02}" --input-script "$script" --frames 200000 \
  ${GAME_ARGS:-} "${extra[@]}" | tee "$report"
echo "game exited 0"
if [[ "${REQUIRE_NO_MISSING:-0}" == 1 ]] && ! grep -qx "missing data files: 0" "$report"; then
  echo "the game asked for data files that are not there"
  exit 1
fi
rm -f "$report"

missing=0
for name in $(awk '!/^[[:space:]]*#/ && $2 == "screenshot" { print $3 }' "$script"); do
  if [[ ! -s "$data/SCREENSHOTS/$name.bmp" ]]; then
    echo "missing screenshot $name"
    missing=1
  elif [[ -n "$shots" ]] && command -v convert >/dev/null 2>&1; then
    mkdir -p "$shots"
    convert "$data/SCREENSHOTS/$name.bmp" "$shots/$name.png"
  fi
done
[[ $missing == 0 ]]
if ! grep -qx "$expected" "$data/config.dat"; then
  echo "config.dat lacks $expected"
  exit 1
fi
echo "config.dat holds $expected"
