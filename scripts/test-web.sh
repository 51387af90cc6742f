#!/usr/bin/env bash
# Builds the web page and the native programs it is compared with, then runs
# the page's tests in headless Chromium (tests/web/, node's test runner,
# puppeteer-core from npm into build-web/test-npm). Screenshots of the main
# states land in build/web-screenshots/.
# Usage: scripts/test-web.sh   (VOXKILN_JOBS=N: N parallel build jobs, default every core)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh

# The native voxkiln and voxkilnwin of this tree, in a build of their own.
scripts/setup.sh libsndfile1-dev libsoxr-dev libcli11-dev libcairo2-dev libkissfft-dev pkg-config
cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DVOXKILN_BUILD_TESTS=OFF \
      -DVOXKILN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-web/native --target voxkiln_program voxkilnwin voxkiln -j"${VOXKILN_JOBS:-$(nproc)}" >/dev/null
# Best mode's pipeline as a program of its own, while voxkiln has no best mode.
cmake -S tests/web/reference -B build-web/reference -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web/reference --target best_reference -j"${VOXKILN_JOBS:-$(nproc)}" >/dev/null

npm_dir=build-web/test-npm
mkdir -p "$npm_dir"
cp tests/web/package.json tests/web/package-lock.json "$npm_dir/"
if ! cmp -s tests/web/package-lock.json "$npm_dir/node_modules/.package-lock.json.source" 2>/dev/null; then
  (cd "$npm_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp tests/web/package-lock.json "$npm_dir/node_modules/.package-lock.json.source"
fi

export VOXKILN_WEB=build/web
export VOXKILN_BIN=build-web/native/bin
export VOXKILN_BEST_REFERENCE=build-web/reference/best_reference
export VOXKILN_TEST_NPM=$npm_dir
export VOXKILN_SHOTS=build/web-screenshots
export VOXKILN_WORK=build-web/test-work
node --test --test-concurrency=1 --test-reporter=spec tests/web/page_test.mjs
