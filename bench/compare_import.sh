#!/usr/bin/env bash
# compare_import.sh - instructions and peak memory of importing every page of the text
# workload's output (1000 pages of 60 lines) into a new document, side by side with
# `qpdf --empty --pages in.pdf -- out.pdf` on the same file.
#
#   compare_import.sh IMPORT_PAGES WORKLOAD_GENERATOR [OUTDIR]
#
# IMPORT_PAGES is the built bench/import_pages, WORKLOAD_GENERATOR bench's
# workload_generator (built when ../shared/bench is there). Needs valgrind, qpdf, GNU time.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,9p' "$0"; exit 2; }
ours=$(realpath "$1"); gen=$(realpath "$2"); out=${3:-$(mktemp -d /tmp/import-compare.XXXXXX)}
mkdir -p "$out"
"$gen" "$out/text.pdf" 1000 60 0
measure() { # name cmd... -> "instructions peak_kb"
  local name=$1; shift
  /usr/bin/time -f '%M' -o "$out/$name.time" "$@" >/dev/null 2>&1 || true
  valgrind --tool=callgrind --callgrind-out-file="$out/$name.cg" "$@" >/dev/null 2>"$out/$name.cg.log" || true
  echo "$(grep -m1 '^summary:' "$out/$name.cg" | awk '{print $2}') $(cat "$out/$name.time")"
}
read -r oi om < <(measure ours "$ours" "$out/text.pdf" "$out/ours.pdf")
read -r qi qm < <(measure qpdf qpdf --empty --pages "$out/text.pdf" -- "$out/qpdf.pdf")
qpdf --check "$out/ours.pdf" >/dev/null
printf '%-8s %16s %16s %8s %12s %12s %12s %12s\n' file ours_instr qpdf_instr ratio ours_kb qpdf_kb ours_bytes qpdf_bytes
printf '%-8s %16s %16s %8s %12s %12s %12s %12s\n' text "$oi" "$qi" \
  "$(awk -v a="$oi" -v b="$qi" 'BEGIN { printf "%.3f", a / b }')" "$om" "$qm" \
  "$(stat -c %s "$out/ours.pdf")" "$(stat -c %s "$out/qpdf.pdf")"
