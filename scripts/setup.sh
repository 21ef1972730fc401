#!/usr/bin/env bash
# Installs the Debian packages Strumvale needs to build, test and run.
# Idempotent: only packages that are missing are installed. Works as root and
# uses sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format python3
  libsdl2-dev libepoxy-dev libegl-dev libx11-dev libgl1-mesa-dri libegl-mesa0
  libstb-dev libpng-dev libjpeg62-turbo-dev libsoundtouch-dev libvorbis-dev libogg-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libassimp-dev nlohmann-json3-dev
  libfreetype-dev libcairo2-dev fonts-dejavu-core fonts-liberation2
  fonts-league-spartan fonts-humor-sans
  xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev
  # free songs with human-made charts, imported into the game by the build
  fretsonfire-songs-muldjord
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
