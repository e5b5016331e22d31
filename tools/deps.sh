#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Packages already present are
# left alone; apt-get runs only when something is missing, through sudo when not root.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libxkbcommon-dev
  # Core libraries: PNG writing, JSON, fsutool's command line; the decoder's peers in benchmarks.
  libpng-dev nlohmann-json3-dev libcli11-dev zlib1g-dev libgif-dev ncompress
  # The thumbnailer's peer in bench_thumbnail.
  libgdk-pixbuf2.0-bin
  # The animation benchmark's peer beside ImageMagick; the PNG benchmark's peer for --palette used.
  gifsicle optipng
  # The browser's build (tools/web.sh): Debian's emscripten; node runs the module's tests.
  emscripten nodejs
  # Checks of the installed files and the package; screenshots of the viewer under Xvfb.
  desktop-file-utils appstream man-db dpkg-dev file bash-completion xvfb xauth xdotool openbox
  imagemagick python3 x11-utils
  clang libclang-rt-14-dev
  # The web page's tests: a browser to drive (npm installs web/package-lock.json's packages);
  # Info-ZIP's unzip lists the page's zips as people's tools read them.
  chromium unzip
  # The viewer's font where Tahoma is missing (DejaVu Sans Condensed), also for offscreen tests.
  fonts-dejavu-core fonts-dejavu-extra
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
