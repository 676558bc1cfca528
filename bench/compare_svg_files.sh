#!/usr/bin/env bash
# compare_svg_files.sh - instructions of turning 40 SVG files into PDF, ours (svg_pixels place:
# load, place at the file's own size, write) side by side with rsvg-convert -f pdf on the same
# files: 36 icons and logos Debian ships under /usr/share (every 19th in name order, and the
# one with an embedded PNG image) and the four logos of svg_embedded_png.py, whose nine
# 1024 x 800 PNG images each are embedded as data URLs.
#
#   compare_svg_files.sh SVG_PIXELS [OUTDIR]
#
# SVG_PIXELS is the built svg_pixels (bench/svg_pixels.c). Prints one line a file and the
# sums, the ratio ours / rsvg-convert; every PDF of ours passes qpdf --check. Needs valgrind,
# rsvg-convert, qpdf, python3.
set -euo pipefail
. "$(dirname "$0")/need.sh"
need valgrind:valgrind rsvg-convert:librsvg2-bin qpdf:qpdf /usr/bin/python3:python3
[ $# -ge 1 ] || { sed -n '2,12p' "$0"; exit 2; }
tool=$(realpath "$1"); out=${2:-$(mktemp -d /tmp/svg-files.XXXXXX)}
mkdir -p "$out/logos"
/usr/bin/python3 "$(dirname "$0")/svg_embedded_png.py" "$out/logos"
# VELLOX_BENCH_SCALE (a quick run): three icons and smaller pictures
icons=35; [ "${VELLOX_BENCH_SCALE:-1}" -gt 1 ] && icons=3
{
  find /usr/share -name '*.svg' | sort | awk 'NR % 19 == 1' | head -$icons
  grep -l 'data:image/png' -r /usr/share/icons --include='*.svg' | sort | head -1
  ls "$out"/logos/*.svg
} > "$out/FILES"
one() { # tool outdir svg -> "file ours rsvg"
  local tool=$1 out=$2 svg=$3 d
  d=$out/$(printf '%s' "$svg" | md5sum | cut -c1-12); mkdir -p "$d"
  valgrind --tool=callgrind --callgrind-out-file="$d/ours.cg" "$tool" place "$svg" "$d/o.pdf" 300 \
    >/dev/null 2>"$d/ours.log" || { echo "ERR $svg"; return; }
  valgrind --tool=callgrind --callgrind-out-file="$d/rsvg.cg" rsvg-convert -f pdf -o "$d/r.pdf" \
    "$svg" >/dev/null 2>"$d/rsvg.log" || { echo "RSVGFAIL $svg"; return; }
  qpdf --check "$d/o.pdf" >"$d/qpdf.log" 2>&1 || { echo "QPDFFAIL $svg"; return; }
  echo "$svg $(grep -m1 '^summary:' "$d/ours.cg" | awk '{print $2}')" \
    "$(grep -m1 '^summary:' "$d/rsvg.cg" | awk '{print $2}')"
}
export -f one
xargs -P 4 -I{} bash -c 'one "$0" "$1" "$2"' "$tool" "$out" {} < "$out/FILES" | sort > "$out/RESULTS"
awk '{printf "%-70s %14s %14s %7.3f\n", $1, $2, $3, $2 / $3}' "$out/RESULTS"
awk '$1=="ERR" || $1=="RSVGFAIL" || $1=="QPDFFAIL" {bad++; next}
     {n++; o += $2; r += $3; if ($1 ~ /logos/) {lo += $2; lr += $3}}
     END {printf "files %d (failures %d): ours %.0f, rsvg-convert %.0f, ratio %.3f; the four logos %.3f, the others %.3f\n",
          n, bad, o, r, o / r, lo / lr, (o - lo) / (r - lr)}' "$out/RESULTS"
