#!/usr/bin/env bash
# table_fit_compare.sh - instructions and peak memory of a table of text-line cells (three
# columns, a header row, the grid) whose cells name their font, fitted page after page, side
# by side with the same texts and grid drawn directly with PDF_fit_textline and lines: with
# the cells' option list (direct), and with the font loaded once and given by its handle
# (directfont, the way a client drawing the texts itself does).
#
#   table_fit_compare.sh TABLE_FIT_DIRECT [OUTDIR [ROWS...]]
#
# TABLE_FIT_DIRECT is the built bench/table_fit_direct. ROWS are the row counts to run (65,
# 650 and 6500 when none is given: 1, 10 and 100 pages); per_cell is the table's cost of a
# cell. The documents are written in test-run mode, so that two trees can be compared by
# their bytes. Needs valgrind, qpdf, GNU time.
set -euo pipefail
. "$(dirname "$0")/need.sh"
need valgrind:valgrind qpdf:qpdf /usr/bin/time:time
[ $# -ge 1 ] || { sed -n '2,11p' "$0"; exit 2; }
prog=$(realpath "$1"); out=${2:-$(mktemp -d /tmp/table-compare.XXXXXX)}
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(65 650 6500)
mkdir -p "$out"
export VAZADURODUDA=1
measure() { # name args... -> "instructions peak_kb"
  local name=$1; shift
  /usr/bin/time -f '%M' -o "$out/$name.time" "$prog" "$@" >/dev/null
  valgrind --tool=callgrind --callgrind-out-file="$out/$name.cg" "$prog" "$@" >/dev/null \
    2>"$out/$name.cg.log"
  echo "$(grep -m1 '^summary:' "$out/$name.cg" | awk '{print $2}') $(cat "$out/$name.time")"
}
printf '%-6s %14s %9s %14s %7s %14s %7s %10s %10s\n' rows table_instr per_cell direct_instr \
  ratio font_instr ratio table_kb direct_kb
for n in "${counts[@]}"; do
  read -r ti tm < <(measure "table-$n" table "$n" "$out/table-$n.pdf")
  read -r di dm < <(measure "direct-$n" direct "$n" "$out/direct-$n.pdf")
  read -r fi _ < <(measure "directfont-$n" directfont "$n" "$out/directfont-$n.pdf")
  for k in table direct directfont; do qpdf --check "$out/$k-$n.pdf" >/dev/null; done
  printf '%-6s %14s %9s %14s %7s %14s %7s %10s %10s\n' "$n" "$ti" \
    "$(awk -v a="$ti" -v n="$n" 'BEGIN { printf "%.0f", a / (3 * n) }')" "$di" \
    "$(awk -v a="$ti" -v b="$di" 'BEGIN { printf "%.2f", a / b }')" "$fi" \
    "$(awk -v a="$ti" -v b="$fi" 'BEGIN { printf "%.2f", a / b }')" "$tm" "$dm"
done
