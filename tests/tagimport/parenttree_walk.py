#!/usr/bin/python3
"""Walks /ParentTree of a tagged PDF against the marked content of pages and form XObjects.

Reads the file through qpdf's JSON view (streams decoded). Every content stream with
/StructParents n (a page, or a form XObject its resources reach) has parent-tree entry n: an
array whose element i is the structure element owning MCID i of that stream, whose /K names
that MCID (a number for page content, an MCR whose /Stm is the XObject for form content;
a form's MCIDs are its own, whichever page draws it).
Every MCID used is covered, no entry names an unused MCID, and every MCID or MCR that an
element reachable from the StructTreeRoot names is found there, pointing back to the
element. Every /StructParent of an annotation leads to an element holding an OBJR of it.

Prints "ok streams=N mcids=M elements=E" or one "error: ..." line per fault; status 1 on
a fault.
"""
import os
import re
import sys

# the JSON view and its helpers are those of the page walk of tagged documents
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tagged"))
from parenttree_check import load, number_tree, stream_data as data, value  # noqa: E402


def forms(objs, resources, seen):
    """The form XObjects the resources reach (references only)."""
    res = value(objs, resources)
    if not isinstance(res, dict):
        return
    xo = value(objs, res.get("/XObject"))
    if not isinstance(xo, dict):
        return
    for ref in xo.values():
        if not isinstance(ref, str) or ref in seen or ref not in objs:
            continue
        d = value(objs, ref)
        if isinstance(d, dict) and d.get("/Subtype") == "/Form":
            seen.add(ref)
            yield ref, d
            yield from forms(objs, d.get("/Resources"), seen)


def main():
    doc, objs = load(sys.argv[1])
    errors = []
    root = value(objs, doc["qpdf"][1]["trailer"]["value"]["/Root"])
    sroot = value(objs, root.get("/StructTreeRoot"))
    tree = {}
    if isinstance(sroot, dict) and "/ParentTree" in sroot:
        number_tree(objs, sroot["/ParentTree"], tree)
    # (page, stream or None, mcid) -> element, from the parent tree
    owners = {}
    streams = total = 0
    seen = set()
    for number, page in enumerate(doc["pages"], 1):
        pref = page["object"]
        pdict = value(objs, pref)
        units = [(None, pdict.get("/StructParents"),
                  "".join(data(objs, c) for c in page["contents"]), "page %d" % number)]
        for ref, d in forms(objs, pdict.get("/Resources"), seen):
            units.append((ref, d.get("/StructParents"), data(objs, ref), "XObject %s" % ref))
        for stm, key, text, where in units:
            mcids = [int(m) for m in re.findall(r"/MCID\s+(\d+)", text)]
            if not mcids:
                continue
            streams += 1
            total += len(mcids)
            if len(mcids) != len(set(mcids)):
                errors.append("%s: an MCID is used twice" % where)
            arr = value(objs, tree.get(key)) if key is not None else None
            if not isinstance(arr, list):
                errors.append("%s: no parent-tree array (key %s)" % (where, key))
                continue
            for i, entry in enumerate(arr):
                if entry is None or value(objs, entry) is None:
                    continue
                if i not in mcids:
                    errors.append("%s: entry %d names no MCID" % (where, i))
                owners[(pref if stm is None else None, stm, i)] = entry
            for m in mcids:
                if (pref if stm is None else None, stm, m) not in owners:
                    errors.append("%s: MCID %d has no parent" % (where, m))
    # every reference of the elements, walked from the root
    elements = 0
    stack = []
    if isinstance(sroot, dict):
        k = sroot.get("/K")
        stack = [(kid, None) for kid in (k if isinstance(k, list) else [k])]
    visited = set()
    annots = {}
    while stack:
        ref, _ = stack.pop()
        if not isinstance(ref, str) or ref in visited:
            continue
        visited.add(ref)
        e = value(objs, ref)
        if not isinstance(e, dict):
            continue
        elements += 1
        k = e.get("/K")
        for kid in (k if isinstance(k, list) else [k]):
            if isinstance(kid, int):
                key = (e.get("/Pg"), None, kid)
            else:
                kv = value(objs, kid)
                if not isinstance(kv, dict):
                    continue
                if kv.get("/Type") == "/MCR":
                    # a form's MCIDs are its own, whichever page draws it
                    stm = kv.get("/Stm")
                    key = (kv.get("/Pg", e.get("/Pg")) if stm is None else None, stm,
                           kv.get("/MCID"))
                elif kv.get("/Type") == "/OBJR":
                    annots[kv.get("/Obj")] = ref
                    continue
                else:
                    stack.append((kid, ref))
                    continue
            if owners.get(key) != ref:
                errors.append("element %s %s: MCID %s of %s is not its own in the parent tree"
                              % (ref, e.get("/S"), key[2], key[1] or key[0]))
    for page in doc["pages"]:
        for a in value(objs, value(objs, page["object"]).get("/Annots")) or []:
            ad = value(objs, a)
            if isinstance(ad, dict) and "/StructParent" in ad:
                if tree.get(ad["/StructParent"]) != annots.get(a):
                    errors.append("annotation %s: /StructParent leads to no element holding it" % a)
    for e in errors:
        print("error: " + e)
    if not errors:
        print("ok streams=%d mcids=%d elements=%d" % (streams, total, elements))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
