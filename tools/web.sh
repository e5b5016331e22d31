#!/usr/bin/env bash
# Builds the core for the browser: installs what is missing (Debian's emscripten and node), builds
# zlib, libpng and giflib once from Debian's source packages of the versions the native build links into
# a cached sysroot, then the core libraries and the bridge over the session through emcmake into
# build-web/, and puts the site together in build-web/site/.
#   tools/web.sh            build
#   tools/web.sh --serve    build, then serve the site on 127.0.0.1 and print its address, with
#                           the headers of the site's _headers file (tools/web-serve.py)
# FSU_WEB_CACHE names the cache folder (default ~/.cache/fsuview-web).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
serve=0
case "${1:-}" in
--serve) serve=1 ;;
"") ;;
*) echo "usage: tools/web.sh [--serve]" >&2; exit 1 ;;
esac

./tools/deps.sh emscripten nodejs dpkg-dev
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

# emcc runs node scripts that need acorn, which Debian installs outside node's own search path.
acorn=$(dpkg -L node-acorn | grep '/acorn/package.json$' | head -n 1)
export NODE_PATH
NODE_PATH=$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}

version_of() { dpkg-query -W -f='${Version}' "$1"; }
zlib_version=$(version_of zlib1g-dev)
png_version=$(version_of libpng-dev)
gif_version=$(version_of libgif-dev)
emcc_version=$(version_of emscripten)
cache=${FSU_WEB_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/fsuview-web}
sysroot="$cache/sysroot-zlib_${zlib_version//:/_}-png_${png_version//:/_}-gif_${gif_version//:/_}-emcc_${emcc_version//:/_}"

# apt-get source with a source list of its own, so the machine's apt set-up is left untouched.
fetch_source() { # PACKAGE VERSION
  local apt=(-o "Dir::Etc::SourceParts=$work/apt/parts" -o "Dir::Etc::SourceList=$work/apt/list"
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
    -o APT::Sandbox::User=root)
  if [ ! -d "$work/apt" ]; then
    mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] && sed 's/^Types: *deb$/Types: deb-src/' "$f" > "$work/apt/parts/$(basename "$f")"
    done
    { grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
      sed 's/^deb /deb-src /' > "$work/apt/list"
    apt-get "${apt[@]}" update -qq
  fi
  # The exact revision first; the security suite's newest can be missing, so then the release's.
  (cd "$work" && { apt-get "${apt[@]}" source -qq "$1=$2" || apt-get "${apt[@]}" source -qq "$1/bookworm"; })
}

if [ ! -f "$sysroot/.built" ]; then
  echo "Building zlib $zlib_version, libpng $png_version and giflib $gif_version for WebAssembly into $sysroot"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  rm -rf "$sysroot"
  mkdir -p "$sysroot"
  fetch_source zlib "$zlib_version"
  fetch_source libpng1.6 "$png_version"
  fetch_source giflib "$gif_version"
  # The dfsg tarball has no win32/ folder, which zlib's CMake build needs: configure instead.
  (cd "$work"/zlib-*/ && emconfigure ./configure --static --prefix="$sysroot" >/dev/null &&
    emmake make -j "$jobs" libz.a >/dev/null && emmake make install >/dev/null)
  emcmake cmake -S "$(echo "$work"/libpng1.6-*/)" -B "$work/png-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" -DCMAKE_FIND_ROOT_PATH="$sysroot" \
    -DZLIB_ROOT="$sysroot" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
  cmake --build "$work/png-build" -j "$jobs" >/dev/null
  cmake --install "$work/png-build" >/dev/null
  # giflib has a plain Makefile: its static library only, with emscripten's compiler.
  (cd "$work"/giflib-*/ && emmake make -j "$jobs" CC=emcc AR=emar CFLAGS="-std=gnu99 -O2" libgif.a >/dev/null &&
    mkdir -p "$sysroot/include" "$sysroot/lib" && cp gif_lib.h "$sysroot/include/" &&
    cp libgif.a "$sysroot/lib/")
  # nlohmann-json is headers only: Debian's copy, reachable inside the sysroot.
  mkdir -p "$sysroot/include" "$sysroot/share/cmake"
  cp -r /usr/include/nlohmann "$sysroot/include/"
  cp -r "$(dirname "$(dpkg -L nlohmann-json3-dev | grep '/nlohmann_jsonConfig.cmake$' | head -n 1)")" \
    "$sysroot/share/cmake/"
  touch "$sysroot/.built"
  rm -rf "$work"
  trap - EXIT
fi

launcher=()
command -v ccache >/dev/null && [ -n "${CCACHE_DIR:-}" ] && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$sysroot" -DCMAKE_PREFIX_PATH="$sysroot" "${launcher[@]}" >/dev/null
cmake --build build-web -j "$jobs"

# The site: the page's own files, the module and its wasm.
site=build-web/site
rm -rf "$site"
mkdir -p "$site"
[ -d web/site ] && cp -r web/site/. "$site/"
cp web/bridge/fsu.js build-web/web/bridge/fsu_core.mjs build-web/web/bridge/fsu_core.wasm "$site/"
# The zip library, the icons and the service worker's list of files.
./tools/web-site.sh "$site" build
# Node takes the site's .js files as ES modules too (the tests import fsu.js from here).
echo '{"type": "module"}' > build-web/package.json
echo "Site: $root/$site"

if [ "$serve" = 1 ]; then
  exec ./tools/web-serve.py "$site"
fi
