#!/usr/bin/env bash
# Builds the web page into build/web/: the WebAssembly module (web/, with
# emcmake into build-web/wasm), the page's own files, and the libraries it
# vendors from npm (libsamplerate-js, fflate; installed from web/package.json
# and its lock into build-web/npm, never committed). Open it through any
# static server, e.g.
#   python3 -m http.server -d build/web 8000   and visit http://127.0.0.1:8000/
# Usage: scripts/build-web.sh   (VOXKILN_JOBS=N: N parallel build jobs, default every core)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-web.sh

# Emscripten's tools load acorn and friends from Debian's Node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake -S web -B build-web/wasm -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web/wasm --target voxkiln_web -j"${VOXKILN_JOBS:-$(nproc)}"

npm_dir=build-web/npm
mkdir -p "$npm_dir"
cp web/package.json web/package-lock.json "$npm_dir/"
if ! cmp -s web/package-lock.json "$npm_dir/node_modules/.package-lock.json.source" 2>/dev/null; then
  (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp web/package-lock.json "$npm_dir/node_modules/.package-lock.json.source"
fi

out=build/web
rm -rf "$out.tmp"
mkdir -p "$out.tmp/js" "$out.tmp/wasm" "$out.tmp/vendor"
cp web/index.html web/style.css "$out.tmp/"
cp web/js/*.js "$out.tmp/js/"
cp build-web/wasm/voxkiln_web.js build-web/wasm/voxkiln_web.wasm "$out.tmp/wasm/"
cp build-web/wasm/encode-settings.js "$out.tmp/js/"
modules="$npm_dir/node_modules"
cp "$modules/@alexanderolsen/libsamplerate-js/dist/libsamplerate.js" "$out.tmp/vendor/libsamplerate.js"
cp "$modules/fflate/umd/index.js" "$out.tmp/vendor/fflate.js"
{
  echo "libsamplerate-js $(node -p "require('./$modules/@alexanderolsen/libsamplerate-js/package.json').version"):"
  cat "$modules/@alexanderolsen/libsamplerate-js/LICENSE.md"
  echo
  echo "fflate $(node -p "require('./$modules/fflate/package.json').version"):"
  cat "$modules/fflate/LICENSE"
} >"$out.tmp/vendor/LICENSES.txt"
rm -rf "$out"
mv "$out.tmp" "$out"
echo "web page: $out/index.html (serve the folder, e.g. python3 -m http.server -d $out 8000)"
