#!/usr/bin/env bash
# compare_svg.sh - instructions and peak memory of reading a generated SVG of paths and groups
# with our reader, side by side with `xmllint --noout` on the same file.
#
#   compare_svg.sh BENCH_SVG_PARSE [MB] [OUTDIR] [KIND]
#
# BENCH_SVG_PARSE is the built bench_svg_parse; it writes the document (20 MB by default;
# KIND paths, image for one long data URL, styled for a large style sheet) and parses it
# once. Needs valgrind, xmllint and GNU time.
set -euo pipefail
. "$(dirname "$0")/need.sh"
need valgrind:valgrind xmllint:libxml2-utils /usr/bin/time:time
[ $# -ge 1 ] || { sed -n '2,8p' "$0"; exit 2; }
ours=$(realpath "$1"); mb=${2:-20}; out=${3:-$(mktemp -d /tmp/svg-compare.XXXXXX)}
kind=${4:-paths}
mkdir -p "$out"
doc="$out/$kind.svg"
"$ours" --make "$doc" "$mb" "$kind"
measure() { # name cmd... -> "instructions peak_kb"
  local name=$1; shift
  /usr/bin/time -f '%M' -o "$out/$name.time" "$@" >"$out/$name.out" 2>&1 || true
  valgrind --tool=callgrind --callgrind-out-file="$out/$name.cg" "$@" >/dev/null 2>"$out/$name.cg.log" || true
  echo "$(grep -m1 '^summary:' "$out/$name.cg" | awk '{print $2}') $(cat "$out/$name.time")"
}
read -r oi om < <(measure ours "$ours" --parse "$doc")
read -r xi xm < <(measure xmllint xmllint --noout "$doc")
printf '%-10s %12s %16s %16s %8s %10s %10s\n' file bytes ours_instr xmllint_instr ratio ours_kb xmllint_kb
printf '%-10s %12s %16s %16s %8s %10s %10s\n' "$kind.svg" "$(stat -c %s "$doc")" "$oi" "$xi" \
  "$(awk -v a="$oi" -v b="$xi" 'BEGIN { printf "%.3f", a / b }')" "$om" "$xm"
cat "$out/ours.out"
