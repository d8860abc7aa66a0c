#!/usr/bin/env bash
# Installs the Debian packages MELODRAXIUM needs to build, run and test, where they are missing.
# A machine that has them all is not touched (dpkg is asked first).
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libpng-dev libx11-dev zlib1g-dev
  console-data
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-xserver-utils x11-xkb-utils imagemagick
  zenity sox
  libaubio-dev librubberband-dev desktop-file-utils
  dpkg-dev
  clang libclang-rt-dev
  util-linux
  # only for the tests: voices to render (the voice-keeping render's session test): a formant
  # synthesiser, and a diphone voice cut from a real speaker's recordings
  espeak-ng festival festvox-kallpc16k
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Needs root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
