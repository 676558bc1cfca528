#!/bin/sh
# What linearization costs, in callgrind instructions: the text workload of bench/workloads
# written plain, written with linearize=true, and written plain and then linearized by
# `qpdf --linearize`. Speed is measured here, never asserted by a test.
#
#     bench/linearize_cost.sh BUILD_DIR [PAGES [LINES]]
#
# BUILD_DIR holds bench/workload_generator (scripts/bench builds build/bench). Run nothing
# else with it.
set -eu
[ $# -ge 1 ] || { sed -n '2,9p' "$0"; exit 2; }
. "$(dirname "$0")/need.sh"
need valgrind:valgrind qpdf:qpdf
gen="$1/bench/workload_generator"
[ -x "$gen" ] || { echo "linearize_cost: no $gen (build with -DVELLOX_BENCH=ON, or run scripts/bench micro first)" >&2; exit 2; }
pages="${2:-1000}"
lines="${3:-60}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Instructions of one command run under callgrind.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" > /dev/null 2> "$tmp/cg.log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$tmp/cg.log"
}

plain=$(count "$gen" "$tmp/plain.pdf" "$pages" "$lines" 0)
lin=$(VELLOX_BENCH_BEGIN_OPTIONS="linearize=true" count "$gen" "$tmp/lin.pdf" "$pages" "$lines" 0)
qpdf=$(count qpdf --linearize "$tmp/plain.pdf" "$tmp/qpdf.pdf")
qpdf --check-linearization "$tmp/lin.pdf" > /dev/null
awk -v p="$plain" -v l="$lin" -v q="$qpdf" -v pb="$(stat -c %s "$tmp/plain.pdf")" \
    -v lb="$(stat -c %s "$tmp/lin.pdf")" -v qb="$(stat -c %s "$tmp/qpdf.pdf")" 'BEGIN {
    printf "%-34s %15s %8s %12s\n", "run", "instructions", "ratio", "bytes"
    printf "%-34s %15d %8.3f %12d\n", "plain", p, 1, pb
    printf "%-34s %15d %8.3f %12d\n", "linearize=true", l, l / p, lb
    printf "%-34s %15d %8.3f %12d\n", "plain, then qpdf --linearize", p + q, (p + q) / p, qb
}'
