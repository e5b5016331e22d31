#!/usr/bin/env bash
# Completes the built site in SITE (which holds web/site's files and the module): vendors the
# zip libraries from web/node_modules (installed from the committed lock file), draws the icons
# with the desktop's own icon code (mkicons of the native build in NATIVE, default build/) and
# writes files.json, the list the service worker keeps offline, with the version of its content
# stamped into sw.js (tools/site-version.py).
#   tools/web-site.sh SITE [NATIVE]
set -euo pipefail
cd "$(dirname "$0")/.."
site=$1
native=${2:-build}

# Debian's npm where node came without it.
command -v npm >/dev/null || ./tools/deps.sh npm
# npm ci again only when the lock file changed since the last install.
if ! cmp -s web/package-lock.json web/node_modules/.installed-lock.json 2>/dev/null; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-lock.json)
fi
mkdir -p "$site/vendor"
cp web/node_modules/fflate/esm/browser.js "$site/vendor/fflate.js"
cp web/node_modules/@zip.js/zip.js/dist/zip-core-external.min.js "$site/vendor/zip.js"

if [ ! -f "$native/build.ninja" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" --target mkicons >/dev/null
"$native/dist/mkicons" "$site/icons" 32 48 128 192 256 512

# The About box: the version, the build's date and the licences of what the page holds.
python3 - "$site/about.json" "$(sed -n 's/^project(fsuview VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" <<'EOF'
import datetime, json, os, sys
epoch = os.environ.get("SOURCE_DATE_EPOCH")
now = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch else datetime.datetime.now(datetime.timezone.utc)
sources = [("fflate", "web/node_modules/fflate/LICENSE"), ("zip.js", "web/node_modules/@zip.js/zip.js/LICENSE"),
           ("zlib", "/usr/share/doc/zlib1g/copyright"),
           ("libpng", "/usr/share/doc/libpng16-16/copyright"), ("giflib", "/usr/share/doc/libgif7/copyright"),
           ("nlohmann-json", "/usr/share/doc/nlohmann-json3-dev/copyright")]
licences = [{"name": name, "text": open(path, encoding="utf-8", errors="replace").read()} for name, path in sources]
json.dump({"version": sys.argv[2], "built": now.strftime("%Y-%m-%d"), "licences": licences},
          open(sys.argv[1], "w"), indent=1)
EOF

./tools/site-version.py "$site" >/dev/null
echo "Site files: $(wc -c < "$site/files.json") bytes of list, $(du -sb "$site" | cut -f1) bytes in all"
