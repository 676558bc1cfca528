#!/usr/bin/env bash
# compare_reader.sh - instructions and peak memory of reading every object and stream of two
# files with our reader, side by side with `qpdf --check` on the same files.
#
#   compare_reader.sh BENCH_PDF_READ [WORKLOAD_GENERATOR] [OUTDIR]
#
# BENCH_PDF_READ is the built bench_pdf_read; it writes the files (a 1000-page text
# document and the 1 000 000-object file). With the workload generator
# (bench/workload_generator) the text file is the
# text workload itself: 1000 pages of 60 lines. Needs valgrind, qpdf and GNU time.
# VELLOX_BENCH_SCALE divides the sizes (a quick run that only shows the command works).
set -euo pipefail
. "$(dirname "$0")/need.sh"
need valgrind:valgrind qpdf:qpdf /usr/bin/time:time
[ $# -ge 1 ] || { sed -n '2,10p' "$0"; exit 2; }
ours=$(realpath "$1"); gen=${2:-}; out=${3:-$(mktemp -d /tmp/reader-compare.XXXXXX)}
mkdir -p "$out"
"$ours" --make "$out"
[ -z "$gen" ] || "$gen" "$out/text.pdf" $((1000 / ${VELLOX_BENCH_SCALE:-1})) 60 0
measure() { # name file cmd... -> "instructions peak_kb"
  local name=$1; shift
  /usr/bin/time -f '%M' -o "$out/$name.time" "$@" >/dev/null 2>&1 || true
  valgrind --tool=callgrind --callgrind-out-file="$out/$name.cg" "$@" >/dev/null 2>"$out/$name.cg.log" || true
  echo "$(grep -m1 '^summary:' "$out/$name.cg" | awk '{print $2}') $(cat "$out/$name.time")"
}
printf '%-12s %16s %16s %8s %12s %12s\n' file ours_instr qpdf_instr ratio ours_kb qpdf_kb
for f in text million; do
  read -r oi om < <(measure "ours-$f" "$ours" --read "$out/$f.pdf")
  read -r qi qm < <(measure "qpdf-$f" qpdf --check "$out/$f.pdf")
  printf '%-12s %16s %16s %8s %12s %12s\n' "$f" "$oi" "$qi" "$(awk -v a="$oi" -v b="$qi" 'BEGIN { printf "%.3f", a / b }')" "$om" "$qm"
done
