#!/usr/bin/env bash
# compare_import.sh - instructions and peak memory of importing every page of the text
# workload's output (60 lines a page) into a new document, side by side with
# `qpdf --empty --pages in.pdf -- out.pdf` on the same file.
#
#   compare_import.sh IMPORT_PAGES WORKLOAD_GENERATOR [OUTDIR [PAGES...]]
#
# IMPORT_PAGES is the built bench/import_pages, WORKLOAD_GENERATOR bench's
# workload_generator. PAGES are the page counts to run
# (1000 when none is given); per_page is what a page costs beyond a run of one page.
# Needs valgrind, qpdf, GNU time.
set -euo pipefail
. "$(dirname "$0")/need.sh"
need valgrind:valgrind qpdf:qpdf /usr/bin/time:time
[ $# -ge 2 ] || { sed -n '2,11p' "$0"; exit 2; }
ours=$(realpath "$1"); gen=$(realpath "$2"); out=${3:-$(mktemp -d /tmp/import-compare.XXXXXX)}
shift $(($# < 3 ? $# : 3))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000)
mkdir -p "$out"
measure() { # name cmd... -> "instructions peak_kb"
  local name=$1; shift
  /usr/bin/time -f '%M' -o "$out/$name.time" "$@" >/dev/null 2>&1 || true
  valgrind --tool=callgrind --callgrind-out-file="$out/$name.cg" "$@" >/dev/null 2>"$out/$name.cg.log" || true
  echo "$(grep -m1 '^summary:' "$out/$name.cg" | awk '{print $2}') $(cat "$out/$name.time")"
}
"$gen" "$out/text-1.pdf" 1 60 0
read -r base _ < <(measure ours-1 "$ours" "$out/text-1.pdf" "$out/ours-1.pdf")
printf '%-6s %14s %9s %14s %8s %10s %10s %12s %12s\n' pages ours_instr per_page qpdf_instr ratio \
  ours_kb qpdf_kb ours_bytes qpdf_bytes
for n in "${counts[@]}"; do
  "$gen" "$out/text-$n.pdf" "$n" 60 0
  read -r oi om < <(measure "ours-$n" "$ours" "$out/text-$n.pdf" "$out/ours-$n.pdf")
  read -r qi qm < <(measure "qpdf-$n" qpdf --empty --pages "$out/text-$n.pdf" -- "$out/qpdf-$n.pdf")
  qpdf --check "$out/ours-$n.pdf" >/dev/null
  printf '%-6s %14s %9s %14s %8s %10s %10s %12s %12s\n' "$n" "$oi" \
    "$(awk -v a="$oi" -v b="$base" -v n="$n" 'BEGIN { printf "%.0f", (n > 1) ? (a - b) / (n - 1) : a }')" \
    "$qi" "$(awk -v a="$oi" -v b="$qi" 'BEGIN { printf "%.3f", a / b }')" "$om" "$qm" \
    "$(stat -c %s "$out/ours-$n.pdf")" "$(stat -c %s "$out/qpdf-$n.pdf")"
done
