#!/usr/bin/env bash
# Builds the web page and the native programs it is compared with, then runs
# the page's tests (tests/web/: its worker pool on stand-in workers, and the
# page itself in headless Chromium; node's test runner,
# puppeteer-core from npm into build-web/test-npm). Screenshots of the main
# states land in build/web-screenshots/.
# Usage: scripts/test-web.sh [NATIVE_BIN]   (VOXKILN_JOBS=N: N parallel build jobs, default every core)
#   NATIVE_BIN: a folder holding this tree's voxkiln, voxkilnwin and
#   libvoxkiln.so, already built (such as build/bin). Without it they are
#   built in build-web/native.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
jobs="${VOXKILN_JOBS:-$(nproc)}"

scripts/setup.sh libsndfile1-dev libsoxr-dev libcli11-dev libcairo2-dev libkissfft-dev pkg-config unzip
native_bin="${1:-}"
if [ -z "$native_bin" ]; then
  cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DVOXKILN_BUILD_TESTS=OFF \
        -DVOXKILN_BUILD_BENCHMARKS=OFF -DVOXKILN_WERROR="${VOXKILN_WERROR:-OFF}" >/dev/null
  cmake --build build-web/native --target voxkiln_program voxkilnwin voxkiln -j"$jobs" >/dev/null
  native_bin=build-web/native/bin
fi

npm_dir=build-web/test-npm
mkdir -p "$npm_dir"
cp tests/web/package.json tests/web/package-lock.json "$npm_dir/"
if ! cmp -s tests/web/package-lock.json "$npm_dir/node_modules/.package-lock.json.source" 2>/dev/null; then
  (cd "$npm_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp tests/web/package-lock.json "$npm_dir/node_modules/.package-lock.json.source"
fi

export VOXKILN_WEB=build/web
export VOXKILN_BIN=$native_bin
export VOXKILN_TEST_NPM=$npm_dir
export VOXKILN_SHOTS=build/web-screenshots
export VOXKILN_WORK=build-web/test-work
# The pool's test imports the page's worker-pool.js, which node reads as the
# ES module it is without being told (web/package.json names no type).
node --disable-warning=MODULE_TYPELESS_PACKAGE_JSON --test --test-concurrency=1 --test-reporter=spec \
  tests/web/worker_pool_test.mjs tests/web/downloads_test.mjs tests/web/page_test.mjs
