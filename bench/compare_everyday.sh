#!/usr/bin/env bash
# compare_everyday.sh - the cost of the calls most clients use for layout against plain text,
# in callgrind instructions, each ratio beside its goal:
#   line    ROWS x 3 short texts with PDF_fit_textline and a font handle ("font=F fontsize=10")
#           against PDF_show_xy of the same texts at the same places (goal 3);
#   table   the table of table_fit_direct (cells with fittextline={fontname=Helvetica
#           encoding=winansi fontsize=10} margin=2, a header row, the grid) against the same
#           texts with PDF_show_xy and the grid as lines (goal 4);
#   lists   a table of 2 000 cells whose lists take 100 fill colours in turn against the same
#           table with one list (goal 1.5);
#   color   the texts of line with a fill colour set before each (PDF_setcolor) against the
#           texts of show with the same colour calls (goal 3);
#   alt     the texts of line with "font=F fontsize=10" and "fontsize=10 font=F" taking turns
#           against show (goal 3).
# color and alt measure the line with a call between two lines, as most clients draw.
# The textflow's goal (3) is measured by compare_textflow.sh.
#
#   compare_everyday.sh TABLE_FIT_DIRECT [OUTDIR [ROWS]]
#
# TABLE_FIT_DIRECT is the built bench/table_fit_direct; ROWS defaults to 6500 (19 500 texts,
# 100 pages). The documents are written in test-run mode and checked with qpdf. Needs
# valgrind and qpdf.
set -euo pipefail
. "$(dirname "$0")/need.sh"
need valgrind:valgrind qpdf:qpdf
[ $# -ge 1 ] || { sed -n '2,22p' "$0"; exit 2; }
prog=$(realpath "$1"); out=${2:-$(mktemp -d /tmp/everyday.XXXXXX)}; rows=${3:-6500}
mkdir -p "$out"
export VAZADURODUDA=1
instr() { # mode rows -> instructions
  valgrind --tool=callgrind --callgrind-out-file="$out/$1.cg" "$prog" "$1" "$2" "$out/$1.pdf" \
    >/dev/null 2>"$out/$1.cg.log"
  qpdf --check "$out/$1.pdf" >/dev/null
  grep -m1 '^summary:' "$out/$1.cg" | awk '{print $2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
show=$(instr directshow "$rows"); line=$(instr directline "$rows"); table=$(instr table "$rows")
# 2 000 cells, fewer when VELLOX_BENCH_SCALE makes the run tiny (still every colour)
lists_rows=$(( 667 / ${VELLOX_BENCH_SCALE:-1} ))
[ "$lists_rows" -ge 34 ] || lists_rows=34
one=$(instr tables1 "$lists_rows"); many=$(instr tables100 "$lists_rows")
printf '%-6s %14s %14s %7s %5s\n' what measured against ratio goal
printf '%-6s %14s %14s %7s %5s\n' line "$line" "$show" "$(ratio "$line" "$show")" 3
printf '%-6s %14s %14s %7s %5s\n' table "$table" "$show" "$(ratio "$table" "$show")" 4
printf '%-6s %14s %14s %7s %5s\n' lists "$many" "$one" "$(ratio "$many" "$one")" 1.5
color=$(instr linecolor "$rows"); showc=$(instr showcolor "$rows"); alt=$(instr linealt "$rows")
printf '%-6s %14s %14s %7s %5s\n' color "$color" "$showc" "$(ratio "$color" "$showc")" 3
printf '%-6s %14s %14s %7s %5s\n' alt "$alt" "$show" "$(ratio "$alt" "$show")" 3
