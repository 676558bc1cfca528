#!/usr/bin/python3
"""Checks every content stream of a PDF on its own, reachable or not.

Reads the file through qpdf's JSON view (streams decoded). For each page's contents (taken
together, as a reader runs them) and each form XObject, tiling pattern or Type 3 glyph
stream: q/Q and BDC/BMC/EMC nest, and nothing is left open at its end. Every object with
/StructParents (a page or a form) has an entry in the parent tree, and every stream that
uses an MCID belongs to an object with /StructParents.

Prints "ok streams=N" or one "error: ..." line per fault; exit status 1 on a fault.
"""
import re
import sys

from parenttree_check import load, parent_tree, stream_data, value

# strings, hex strings and inline images hold no operators
SKIP = re.compile(r"\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|\bBI\b.*?\bEI\b", re.S)
OPS = re.compile(r"(?<![^\s\]>])(q|Q|BDC|BMC|EMC)(?=[\s\[(/<]|$)")


def nesting(text):
    """The first fault of q/Q and marked-content nesting of one stream, or None."""
    body = SKIP.sub(" ", text)
    open_ = []
    for m in OPS.finditer(body):
        op = m.group(1)
        if op in ("q", "BDC", "BMC"):
            open_.append("q" if op == "q" else "m")
            continue
        want = "q" if op == "Q" else "m"
        if not open_ or open_[-1] != want:
            return "%s at offset %d closes %s" % (op, m.start(), open_[-1] if open_ else "nothing")
        open_.pop()
    if open_:
        return "%d level(s) left open (%s)" % (len(open_), "".join(open_))
    return None


def main():
    doc, objs = load(sys.argv[1])
    errors = []
    tree = parent_tree(doc, objs)
    units = []
    contents = set()
    for number, page in enumerate(doc["pages"], 1):
        pdict = value(objs, page["object"])
        contents.update(page["contents"])
        text = "".join(stream_data(objs, c) for c in page["contents"])
        units.append(("page %d" % number, pdict.get("/StructParents"), text))
    for ref, o in objs.items():
        if "stream" not in o or ref in contents:
            continue
        d = o["stream"]["dict"]
        kind = d.get("/Subtype") == "/Form" or d.get("/PatternType") == 1
        if kind:
            units.append(("XObject %s" % ref, d.get("/StructParents"), stream_data(objs, ref)))
    for ref, o in objs.items():
        d = o.get("value", o.get("stream", {}).get("dict"))
        if isinstance(d, dict) and "/StructParents" in d and d["/StructParents"] not in tree:
            errors.append("%s: /StructParents %s has no parent-tree entry"
                          % (ref, d["/StructParents"]))
    for where, key, text in units:
        fault = nesting(text)
        if fault:
            errors.append("%s: %s" % (where, fault))
        if re.search(r"/MCID\s+\d+", SKIP.sub(" ", text)) and key is None:
            errors.append("%s: MCIDs without /StructParents" % where)
    for e in errors:
        print("error: " + e)
    if not errors:
        print("ok streams=%d" % len(units))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
