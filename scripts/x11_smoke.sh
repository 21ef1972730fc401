#!/usr/bin/env bash
# Runs the game in a real X11 window under Xvfb for a few hundred frames on
# the main menu and checks that the screenshot it takes is not blank.
# usage: scripts/x11_smoke.sh PATH/TO/strumvale
# Exit code 77 (skipped) when Xvfb is not installed.
set -euo pipefail

game=${1:?usage: x11_smoke.sh PATH/TO/strumvale}
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found: skipped"
  exit 77
fi

data=$(mktemp -d)
export XDG_RUNTIME_DIR=$(mktemp -d) # a single-instance lock of its own
trap 'rm -rf "$data" "$XDG_RUNTIME_DIR"' EXIT
# A main-menu background picture so the menu has something to show.
mkdir -p "$data/MENUS"
python3 - "$data/MENUS/mainmenu.png" <<'PY'
import struct, sys, zlib
w = h = 64
rows = b"".join(b"\x00" + bytes((200, 120, 40)) * w for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

# The X server and GL driver keep allocations of their own past exit.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 120 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --data "$data" --frames 200 --screenshot-at 180

shot="$data/SCREENSHOTS/0.bmp"
if [[ ! -f "$shot" ]]; then
  echo "no screenshot was written"
  exit 1
fi
python3 - "$shot" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset = struct.unpack_from("<I", data, 10)[0]
step = struct.unpack_from("<H", data, 28)[0] // 8
pixels = data[offset:]
lit = sum(1 for i in range(0, len(pixels) - 2, step) if max(pixels[i:i + 3]) > 32)
total = len(pixels) // step
print(f"{lit} lit pixels of {total}")
sys.exit(0 if lit > total // 4 else 1)
PY
