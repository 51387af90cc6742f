#!/usr/bin/env bash
# How long voxkiln takes to end after SIGINT while blocked opening a FIFO no
# one writes (pdx list, pdx build), on a machine kept busy by one spinning
# process per core: RUNS runs of each, the slowest and the median in
# milliseconds, and the exit statuses seen (130 expected).
# Usage: bench/cli/interrupt_latency.sh [BUILD_DIR] [RUNS]   (default: build, 20)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-20}
program="$(pwd)/$build/bin/voxkiln"
[ -x "$program" ] || { echo "no $program: build the voxkiln_program target first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/voxkiln-bench-XXXXXX")
spinners=()
cleanup() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 "$(nproc)"); do
  (while :; do :; done) &
  spinners+=($!)
done

measure() {
  local name=$1; shift
  local times=() statuses=()
  for _ in $(seq 1 "$runs"); do
    rm -f "$work/fifo"; mkfifo "$work/fifo"
    "$program" "$@" 2>/dev/null &
    local pid=$!
    sleep 0.2
    local start end status=0
    start=$(date +%s%N)
    kill -INT "$pid"
    wait "$pid" || status=$?
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
    statuses+=("$status")
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  printf '%-10s slowest %4d ms, median %4d ms, exit %s\n' "$name" "$(tail -1 <<<"$sorted")" \
    "$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")" "$(printf '%s\n' "${statuses[@]}" | sort -u | tr '\n' ' ')"
}

cd "$work"
measure "pdx list" pdx list fifo
measure "pdx build" pdx build fifo -o bank.pdx
