#!/usr/bin/env bash
# compare_svg_pixels.sh - the SVG files Debian ships under /usr/share placed at their own size
# (the larger side at most 300 pixels) and drawn by pdftoppm, against rsvg-convert's picture
# of the same size: the share of files within 1 % and 5 % of rsvg-convert's pixels.
#
#   compare_svg_pixels.sh SVG_PIXELS [OUTDIR]
#
# SVG_PIXELS is the built svg_pixels (bench/svg_pixels.c). OUTDIR keeps the pictures and
# RESULTS (share and file, one a line). Needs rsvg-convert, ImageMagick's convert, pdftoppm.
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,9p' "$0"; exit 2; }
tool=$(realpath "$1"); out=${2:-$(mktemp -d /tmp/svg-pixels.XXXXXX)}
mkdir -p "$out"
one() { # tool svg outdir -> "share file", ERR or RSVGFAIL
  local tool=$1 svg=$2 d
  d=$3/$(printf '%s' "$svg" | md5sum | cut -c1-12); mkdir -p "$d"
  local z
  z=$(timeout 60 "$tool" place "$svg" "$d/o.pdf" 300 2>"$d/err") || { echo "ERR $svg"; return; }
  timeout 60 rsvg-convert -b white -z "$z" -o "$d/r.png" "$svg" >/dev/null 2>&1 ||
    { echo "RSVGFAIL $svg"; return; }
  /usr/bin/convert "$d/r.png" -background white -alpha remove -alpha off -depth 8 "$d/r.ppm"
  read -r W H < <(head -c 30 "$d/r.ppm" | sed -n 2p)
  timeout 60 pdftoppm -scale-to-x "$W" -scale-to-y "$H" -singlefile "$d/o.pdf" "$d/p" >/dev/null 2>&1 || true
  echo "$("$tool" compare "$d/p.ppm" "$d/r.ppm") $svg"
}
export -f one
find /usr/share -name '*.svg' -o -name '*.svgz' | sort |
  xargs -P 3 -I{} bash -c 'one "$0" "$1" "$2"' "$tool" {} "$out" > "$out/RESULTS"
awk '$1!="ERR" && $1!="RSVGFAIL" {n++; if ($1 < 0.01) a++; if ($1 < 0.05) b++}
     $1=="ERR" {e++} $1=="RSVGFAIL" {r++}
     END {printf "compared %d: within 1%% %d (%.1f%%), within 5%% %d (%.1f%%); load or placement errors %d, rsvg-convert failures %d\n",
          n, a, 100*a/n, b, 100*b/n, e, r}' "$out/RESULTS"
