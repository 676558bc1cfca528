#!/bin/sh
# Seed corpus of fuzz/fuzz_pdfread.cpp: the reader's fixtures (tools/make_reader_fixtures.py),
# each behind one mode byte (repair mode and password; see the target), plus a few inline
# files. Rerun after changing the fixtures and commit fuzz/corpus/fuzz_pdfread.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../fuzz/corpus/fuzz_pdfread"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/make_reader_fixtures.py" "$tmp"
rm -rf "$out"
mkdir -p "$out"
seed() { # mode byte, source, name
    { printf "\\$(printf %03o "$1")"; cat "$2"; } > "$out/$3"
}
for f in "$tmp"/*.pdf; do
    name=$(basename "$f" .pdf)
    case "$name" in
    enc-*) seed 4 "$f" "$name-user"; seed 8 "$f" "$name-owner" ;; # auto and user, none and owner
    damaged-*) seed 1 "$f" "$name-auto"; seed 0 "$f" "$name-force" ;;
    *) seed 2 "$f" "$name" ;; # repair none
    esac
done
printf '\002%%PDF-1.4\nxref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size 2147483647 /Root 1 0 R >>\nstartxref\n9\n%%%%EOF\n' > "$out/huge-size"
printf '\001%%PDF-1.4\n33554427 0 obj\n<< /Type /Catalog /Pages 33554427 0 R >>\nendobj\ntrailer\n<< /Root 33554427 0 R >>\n' > "$out/huge-object-number"
python3 "$here/make_stream_seeds.py" "$here/../fuzz/corpus"
