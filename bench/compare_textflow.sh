#!/usr/bin/env bash
# compare_textflow.sh - instructions of fitting PAGES pages of 10 pt justified text box after
# box (a plain client, default options), side by side with showing the same lines with
# PDF_show_xy, and peak memory of both. The lines come from a separate fit that is not measured.
# The show run is made twice: plain (each line with natural word spacing, so its content is
# smaller than the fitted text's) and justified (each line with the word spacing that fills
# the box, so its content has the fitted text's form: TJ arrays with a number after every
# space).
# Besides the whole runs, "lib" counts only the library: the inclusive cost of the PDF_* calls
# the benchmark makes, without its own making and reading of the text (the library never calls
# PDF_* itself, so the sum counts nothing twice). Lines of a call inlined from a header stand
# without the object's name and count too: they are the same call's own cost.
#
#   compare_textflow.sh BENCH_TEXTFLOW_FIT [PAGES] [OUTDIR]
#
# BENCH_TEXTFLOW_FIT is the built bench_textflow_fit. Needs valgrind and GNU time.
set -euo pipefail
. "$(dirname "$0")/need.sh"
need valgrind:valgrind /usr/bin/time:time
[ $# -ge 1 ] || { sed -n '2,8p' "$0"; exit 2; }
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
read -r si sm < <(measure show "$bin" --show "$out/lines.txt" "$out/show.pdf")
read -r ji jm < <(measure showj "$bin" --show-justified "$out/lines.txt" "$out/showj.pdf")
# the analysis of the text when the textflow is created, counted apart
ci=$(callgrind_annotate --inclusive=yes --auto=no "$out/fit.cg" 2>/dev/null |
     awk '/:PDF_create_textflow / { gsub(",", "", $1); print $1; exit }' || true)
ci=${ci:-0}
# the library alone: the PDF_* calls of the benchmark, inclusive
# (callgrind_annotate may list a function twice, once by a path it found from the current
# folder: one of a name and count is counted).
lib() {
  (cd / && callgrind_annotate --inclusive=yes --threshold=100 --auto=no "$1" 2>/dev/null) |
    awk '$0 ~ /^ *[0-9,]+ +\([ 0-9.]+%\) +[^ ]*:PDF_[a-z0-9_]+( \[[^]]*\])?$/ {
           gsub(",", "", $1); match($0, /:PDF_[a-z0-9_]+/); f = substr($0, RSTART, RLENGTH)
           if (!((f, $1) in seen)) { seen[f, $1] = 1; s += $1 } } END { print s + 0 }'
}
fl=$(lib "$out/fit.cg"); sl=$(lib "$out/show.cg"); jl=$(lib "$out/showj.cg")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf '%-6s %12s %12s %12s %7s %12s %12s %7s %8s %9s %9s\n' pages fit_instr show_instr ratio \
  create fit_lib show_lib ratio fitonly fit_kb show_kb
printf '%-6s %12s %12s %12s %7s %12s %12s %7s %8s %9s %9s\n' "$pages" "$fi" "$si" "$(ratio "$fi" "$si")" \
  "$ci" "$fl" "$sl" "$(ratio "$fl" "$sl")" "$(ratio $((fl - ci)) "$sl")" "$fm" "$sm"
printf '%-6s %12s %12s %12s %7s %12s %12s %7s %8s %9s %9s\n' "justified" "$fi" "$ji" "$(ratio "$fi" "$ji")" \
  "$ci" "$fl" "$jl" "$(ratio "$fl" "$jl")" "$(ratio $((fl - ci)) "$jl")" "$fm" "$jm"
