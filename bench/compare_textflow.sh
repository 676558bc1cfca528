#!/usr/bin/env bash
# compare_textflow.sh - instructions of fitting PAGES pages of 10 pt text box after box (a
# plain client, default options, kerning on), side by side with showing the same lines with
# PDF_show_xy, and peak memory of both. The lines come from a separate fit that is not measured.
# Two pairs, each of the same content form:
#   left       the fit with every default (left aligned) against the plain show (goal 3);
#   justified  the fit with alignment=justify against the show with each line's word spacing
#              that fills the box: TJ arrays with a number after every space (goal 3.5).
# Besides the whole runs, "lib" counts only the library: the inclusive cost of the PDF_* calls
# the benchmark makes, without its own making and reading of the text (the library never calls
# PDF_* itself, so the sum counts nothing twice). Lines of a call inlined from a header stand
# without the object's name and count too: they are the same call's own cost.
#
#   compare_textflow.sh BENCH_TEXTFLOW_FIT [PAGES] [OUTDIR]
#
# BENCH_TEXTFLOW_FIT is the built bench_textflow_fit. Every document is checked with qpdf.
# Needs valgrind, GNU time and qpdf.
set -euo pipefail
. "$(dirname "$0")/need.sh"
need valgrind:valgrind /usr/bin/time:time qpdf:qpdf
[ $# -ge 1 ] || { sed -n '2,17p' "$0"; exit 2; }
bin=$(realpath "$1"); pages=${2:-200}; out=${3:-$(mktemp -d /tmp/textflow-compare.XXXXXX)}
mkdir -p "$out"; out=$(realpath "$out")
# the lines for the show run come from a fit that is not measured
"$bin" --lines "$pages" "$out/lines.txt"
measure() { # name cmd... -> "instructions peak_kb"
  local name=$1; shift
  /usr/bin/time -f '%M' -o "$out/$name.time" "$@" >/dev/null 2>&1 || true
  valgrind --tool=callgrind --callgrind-out-file="$out/$name.cg" "$@" >/dev/null 2>"$out/$name.cg.log" || true
  echo "$(grep -m1 '^summary:' "$out/$name.cg" | awk '{print $2}') $(cat "$out/$name.time")"
}
read -r fi fm < <(measure fit "$bin" --fit "$pages" "$out/fit.pdf")
read -r li lm < <(measure fitleft "$bin" --fit-left "$pages" "$out/fitleft.pdf")
read -r si sm < <(measure show "$bin" --show "$out/lines.txt" "$out/show.pdf")
read -r ji jm < <(measure showj "$bin" --show-justified "$out/lines.txt" "$out/showj.pdf")
for f in fit fitleft show showj; do qpdf --check "$out/$f.pdf" >/dev/null; done
# the analysis of the text when the textflow is created, counted apart
create() {
  local n; n=$(callgrind_annotate --inclusive=yes --auto=no "$1" 2>/dev/null |
     awk '/:PDF_create_textflow / { gsub(",", "", $1); print $1; exit }' || true)
  echo "${n:-0}"
}
ci=$(create "$out/fit.cg"); cl=$(create "$out/fitleft.cg")
# the library alone: the PDF_* calls of the benchmark, inclusive
# (callgrind_annotate may list a function twice, once by a path it found from the current
# folder: one of a name and count is counted).
lib() {
  (cd / && callgrind_annotate --inclusive=yes --threshold=100 --auto=no "$1" 2>/dev/null) |
    awk '$0 ~ /^ *[0-9,]+ +\([ 0-9.]+%\) +[^ ]*:PDF_[a-z0-9_]+( \[[^]]*\])?$/ {
           gsub(",", "", $1); match($0, /:PDF_[a-z0-9_]+/); f = substr($0, RSTART, RLENGTH)
           if (!((f, $1) in seen)) { seen[f, $1] = 1; s += $1 } } END { print s + 0 }'
}
fl=$(lib "$out/fit.cg"); ll=$(lib "$out/fitleft.cg"); sl=$(lib "$out/show.cg"); jl=$(lib "$out/showj.cg")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
echo "$pages pages"
row='%-9s %12s %12s %7s %5s %9s %12s %12s %7s %8s %9s %9s\n'
printf "$row" what fit_instr show_instr ratio goal create fit_lib show_lib ratio fitonly fit_kb show_kb
printf "$row" left "$li" "$si" "$(ratio "$li" "$si")" 3 \
  "$cl" "$ll" "$sl" "$(ratio "$ll" "$sl")" "$(ratio $((ll - cl)) "$sl")" "$lm" "$sm"
printf "$row" justified "$fi" "$ji" "$(ratio "$fi" "$ji")" 3.5 \
  "$ci" "$fl" "$jl" "$(ratio "$fl" "$jl")" "$(ratio $((fl - ci)) "$jl")" "$fm" "$jm"
