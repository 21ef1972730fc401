#!/usr/bin/env bash
# Sets everything up, builds the test preset (sanitizers, warnings as errors)
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset test >/dev/null
cmake --build --preset test
ctest --preset test "$@"
