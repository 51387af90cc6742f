#!/usr/bin/env bash
# Installs what the web page's build and its browser tests need, where
# missing: Debian's Emscripten (with the Node modules its tools load, from
# Debian's node-* packages), Chromium and sox for the tests (sox makes their
# sound files), and Node with npm for the vendored libraries (Debian's,
# unless a Node with npm is already there).
# Usage: scripts/setup-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
command -v node >/dev/null || extra+=(nodejs)
command -v npm >/dev/null || extra+=(npm)
scripts/setup.sh emscripten node-acorn chromium sox xz-utils "${extra[@]}"
