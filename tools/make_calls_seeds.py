#!/usr/bin/env python3
"""Writes seeds of the call-sequence fuzz target (fuzz/fuzz_calls.cpp) that take it to the
shapes of late refusals: a value one call accepts and a later sound call would have raised
for, destinations to pages that never come, the library's own marked content inside the
client's, tagged tables and tagged source pages in templates.

Each seed is the bytes the target reads: the first says whether the document is tagged (a
multiple of 4) and which document options it gets, then each call is its operation's number
followed by the bytes its arguments take, in the order fuzz_calls.cpp reads them. The
operation numbers and list positions below follow that file; change both together. Items,
marked content and save levels that a seed opens are closed by the target at the end.

Usage: tools/make_calls_seeds.py [DIR]  (default fuzz/corpus/fuzz_calls)"""
import os
import sys

OPS = ["begin_page", "end_page", "load_font", "textline", "textflow", "table", "load_image",
       "fit_image", "load_graphics", "fit_graphics", "save_restore", "item", "mc", "template",
       "import", "fill_block", "set_value", "boxed_page", "annotation", "field", "gstate",
       "pattern", "shading", "destination", "text_state", "text_option", "tagged_import",
       "link_graphics"]
OP = {name: i for i, name in enumerate(OPS)}

UNTAGGED, TAGGED = 1, 0


def doc(tagged, docopt=0):
    """The first byte: tagged or not, and the index of the document options."""
    return 4 * docopt + tagged


def seq(first, *calls):
    out = [first]
    for call in calls:
        name, *args = call
        out.append(OP[name])
        out.extend(args)
    return bytes(out)


# a sound page: 595 x 842 (kSizes 0 and 2)
PAGE = ("begin_page", 0, 2)
END = ("end_page", 0)

SEEDS = {
    # text values accepted by one call and used by a sound one (kTextOpts 3..7, kinds 0..3)
    "late-wordspacing-text-option": seq(doc(UNTAGGED), PAGE, ("text_option", 3, 0), END),
    "late-wordspacing-textflow": seq(doc(UNTAGGED), PAGE, ("text_option", 4, 1), END),
    "late-charspacing-table-cell": seq(doc(UNTAGGED), PAGE, ("text_option", 5, 2), END),
    "late-matchbox-borderwidth": seq(doc(UNTAGGED), PAGE, ("text_option", 0, 3, 3), END),
    "late-textrise-textflow": seq(doc(UNTAGGED), PAGE, ("text_option", 6, 1), END),
    # page size and box parameters (kValueKeys, kValues)
    "late-pagewidth-value": seq(doc(UNTAGGED), ("set_value", 0, 4), PAGE, END),
    "late-cropbox-value": seq(doc(UNTAGGED), ("set_value", 2, 4), PAGE, END),
    "cropbox-given-in-part": seq(doc(UNTAGGED), PAGE, ("set_value", 2, 0), END),
    "late-mediabox-tiny-value": seq(doc(UNTAGGED), ("set_value", 7, 6), PAGE, END),
    # page boxes given at the page's begin or end (kBoxOpts 4..9)
    "inverted-mediabox": seq(doc(UNTAGGED), ("boxed_page", 4), END),
    "inverted-cropbox": seq(doc(UNTAGGED), ("boxed_page", 5), END),
    "inverted-bleedbox-at-end": seq(doc(UNTAGGED), PAGE, ("end_page", 6)),
    "empty-artbox-at-end": seq(doc(UNTAGGED), PAGE, ("end_page", 7)),
    "page-too-narrow": seq(doc(UNTAGGED), ("boxed_page", 8), END),
    "huge-cropbox": seq(doc(UNTAGGED), ("boxed_page", 9), END),
    # annotation rectangles and coordinates (kRects 2..4, kAnnotTypes, kAnnotOpts 4..6)
    "huge-text-annotation": seq(doc(UNTAGGED), PAGE, ("annotation", 2, 0, 0), END),
    "huge-link": seq(doc(UNTAGGED), PAGE, ("annotation", 3, 1, 0), END),
    "huge-line-coordinates": seq(doc(UNTAGGED), PAGE, ("annotation", 0, 3, 4), END),
    "huge-polyline": seq(doc(UNTAGGED), PAGE, ("annotation", 0, 4, 5), END),
    "usercoordinates-annotation": seq(doc(UNTAGGED), PAGE, ("annotation", 4, 2, 6), END),
    "huge-field": seq(doc(UNTAGGED), ("load_font", 0), PAGE, ("field", 2, 0), END),
    # text position and font size (kCoords 3, kFontSizes 3)
    "late-text-position": seq(doc(UNTAGGED), ("load_font", 0), PAGE, ("text_state", 0, 3, 0), END),
    "late-font-size": seq(doc(UNTAGGED), ("load_font", 0), PAGE, ("text_state", 3, 0, 0), END),
    # graphics states, patterns and shadings (kGstateOpts 3..6, kPatternOpts 3..6, kCoords 3)
    "late-gstate-linewidth": seq(doc(UNTAGGED), ("gstate", 3), PAGE, ("gstate", 0), END),
    "gstate-miterlimit-unused": seq(doc(UNTAGGED), ("gstate", 5), PAGE, END),
    "gstate-flatness": seq(doc(UNTAGGED), PAGE, ("gstate", 6), END),
    "pattern-box-top-down": seq(doc(UNTAGGED), ("pattern", 3, 3, 3), PAGE, ("pattern",), END),
    "pattern-box-flipped-y": seq(doc(UNTAGGED), ("pattern", 3, 3, 4), PAGE, ("pattern",), END),
    "pattern-huge-size": seq(doc(UNTAGGED), ("pattern", 4, 4, 0), PAGE, END),
    "shading-huge-end": seq(doc(UNTAGGED), ("shading", 3, 3), PAGE, ("shading",), END),
    # destinations to a page the document never gets (kDestOpts 2; bookmark, named, GoTo)
    "bookmark-to-missing-page": seq(doc(UNTAGGED), PAGE, ("destination", 2, 0), END),
    "nameddest-to-missing-page": seq(doc(UNTAGGED), PAGE, ("destination", 2, 1, 7), END),
    "goto-to-missing-page": seq(doc(UNTAGGED), PAGE, ("destination", 2, 2), END),
    "document-destination-missing-page": seq(doc(UNTAGGED, 1), PAGE, END),
    # import page numbers the source lacks (kPageNumbers 1..3)
    "import-page-zero": seq(doc(UNTAGGED), PAGE, ("import", 1, 0), END),
    "import-page-negative": seq(doc(UNTAGGED), PAGE, ("import", 2, 0), END),
    # the library's own marked content inside the client's (kTags 0 = P, kContentTags 1 = Span)
    "tagged-textline-span-in-client-mc": seq(
        doc(TAGGED), PAGE, ("item", 0), ("textline", 0, 0, 0), ("mc",), ("textline", 0, 0, 1)),
    "tagged-image-span-in-client-mc": seq(
        doc(TAGGED), ("load_image",), PAGE, ("item", 0), ("mc",), ("fit_image", 0, 1)),
    "tagged-link-graphics-in-client-mc": seq(
        doc(TAGGED), PAGE, ("item", 0), ("mc",), ("link_graphics", 0)),
    "tagged-textline-in-mc-in-save": seq(
        doc(TAGGED), PAGE, ("item", 0), ("save_restore",), ("mc",), ("textline", 0, 0, 1)),
    # tagged tables, one cell with a tag of its own fit (kContentTags 1), then more content
    "tagged-table-then-content": seq(
        doc(TAGGED), PAGE, ("item", 0), ("table", 0, 0, 0, 1), ("textline", 0, 0, 0)),
    "tagged-table-in-item": seq(doc(TAGGED), PAGE, ("item", 0), ("table", 1, 0, 0, 0, 1, 0)),
    # tagged source pages: opened and never placed, placed in a template, placed on a page
    "tagged-source-never-placed": seq(doc(TAGGED), ("tagged_import",), PAGE, END),
    "tagged-source-in-template": seq(
        doc(TAGGED), ("tagged_import",), ("template", 0, 2), ("tagged_import",), ("template",),
        PAGE, END),
    "tagged-source-on-page": seq(
        doc(TAGGED), ("tagged_import",), PAGE, ("tagged_import", 0), END),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "fuzz", "corpus",
                                                             "fuzz_calls")
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"make_calls_seeds: {len(SEEDS)} seeds in {out}")


if __name__ == "__main__":
    main()
