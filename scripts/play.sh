#!/usr/bin/env bash
# Sets everything up, builds the release game and starts it on the built-in
# default content. Extra arguments go to the game (for example --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/game/strumvale "$@"
