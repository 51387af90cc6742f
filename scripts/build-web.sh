#!/usr/bin/env bash
# Builds the web page into build/web/: the WebAssembly module (web/, with
# emcmake into build-web/wasm, over libsoxr built for it by
# build-web-soxr.sh), the page's own files, and the library it vendors from
# npm (fflate; installed from web/package.json
# and its lock into build-web/npm, never committed). Open it through any
# static server, e.g.
#   python3 -m http.server -d build/web 8000   and visit http://127.0.0.1:8000/
# Usage: scripts/build-web.sh   (VOXKILN_JOBS=N: N parallel build jobs, default every core;
# VOXKILN_WERROR=ON: warnings are errors)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-web.sh

# Emscripten's tools load acorn and friends from Debian's Node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

scripts/build-web-soxr.sh build-web/soxr-prefix
emcmake cmake -S web -B build-web/wasm -DCMAKE_BUILD_TYPE=Release -DVOXKILN_WEB_SOXR="$PWD/build-web/soxr-prefix" \
  -DVOXKILN_WERROR="${VOXKILN_WERROR:-OFF}" >/dev/null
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
cp web/index.html web/style.css web/manifest.webmanifest web/icon.svg "$out.tmp/"
cp web/js/*.js "$out.tmp/js/"
cp build-web/wasm/voxkiln_web.js build-web/wasm/voxkiln_web.wasm "$out.tmp/wasm/"
cp build-web/wasm/encode-settings.js "$out.tmp/js/"
modules="$npm_dir/node_modules"
cp "$modules/fflate/umd/index.js" "$out.tmp/vendor/fflate.js"
{
  echo "libsoxr $(cat build-web/soxr-prefix/version) (in wasm/voxkiln_web.wasm; its source is Debian's libsoxr source package):"
  cat build-web/soxr-prefix/LICENCE
  echo
  echo "fflate $(node -p "require('./$modules/fflate/package.json').version"):"
  cat "$modules/fflate/LICENSE"
} >"$out.tmp/vendor/LICENSES.txt"
# The service worker, with the list of the page's files it keeps and a hash
# of their contents (a new build, a new cache).
node - "$out.tmp" web/sw.js >"$out.tmp/sw.js" <<'NODE'
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const [root, template] = process.argv.slice(2);
const files = [];
const walk = (dir) => {
  for (const name of fs.readdirSync(path.join(root, dir)).sort()) {
    const rel = dir ? `${dir}/${name}` : name;
    if (fs.statSync(path.join(root, rel)).isDirectory()) walk(rel);
    else files.push(rel);
  }
};
walk('');
const hash = crypto.createHash('sha256');
for (const file of files) hash.update(file).update(fs.readFileSync(path.join(root, file)));
process.stdout.write(fs.readFileSync(template, 'utf8')
  .replace('@PAGE_VERSION@', hash.digest('hex').slice(0, 16))
  .replace("['@PAGE_FILES@']", JSON.stringify(['./', ...files])));
NODE
rm -rf "$out"
mv "$out.tmp" "$out"
echo "web page: $out/index.html (serve the folder, e.g. python3 -m http.server -d $out 8000)"
