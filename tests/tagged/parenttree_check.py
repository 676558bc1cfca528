#!/usr/bin/python3
"""Walks the parent tree of a tagged PDF against the marked content of every page.

Reads the file through qpdf's JSON view (streams decoded), so nothing of the writer is
trusted. For every page with /StructParents n, entry n of the parent tree must be an array
whose element i is the structure element that owns MCID i of that page, and that element's
/K must name MCID i (as a number or a marked-content reference). Every MCID the content
streams use must be covered, and the array holds no entry for an MCID that is not used.

Prints "ok pages=N mcids=M" or one "error: ..." line per fault; exit status 1 on a fault.
"""
import base64
import json
import re
import subprocess
import sys


def load(path):
    out = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline",
                          "--decode-level=generalized", path],
                         check=True, capture_output=True).stdout
    doc = json.loads(out)
    objs = {}
    for key, val in doc["qpdf"][1].items():
        if key.startswith("obj:"):
            objs[key[4:]] = val
    return doc, objs


def value(objs, v):
    """Follows a reference to the object's value (stream dictionaries for streams)."""
    while isinstance(v, str) and v.endswith(" R") and v in objs:
        o = objs[v]
        v = o["value"] if "value" in o else o["stream"]["dict"]
    return v


def stream_data(objs, ref):
    s = objs[ref]["stream"]
    return base64.b64decode(s.get("data", "")).decode("latin-1")


def number_tree(objs, node, out, depth=0):
    node = value(objs, node)
    if depth > 32 or not isinstance(node, dict):
        return
    nums = node.get("/Nums", [])
    for i in range(0, len(nums) - 1, 2):
        out[nums[i]] = nums[i + 1]
    for kid in node.get("/Kids", []):
        number_tree(objs, kid, out, depth + 1)


def parent_tree(doc, objs):
    """Key -> entry of the document's parent tree ({} without one)."""
    root = value(objs, doc["qpdf"][1]["trailer"]["value"]["/Root"])
    sroot = value(objs, root.get("/StructTreeRoot"))
    tree = {}
    if isinstance(sroot, dict) and "/ParentTree" in sroot:
        number_tree(objs, sroot["/ParentTree"], tree)
    return tree


def kid_mcids(objs, elem, page_ref):
    """The MCIDs of page `page_ref` the element's /K names."""
    e = value(objs, elem)
    k = e.get("/K")
    kids = k if isinstance(k, list) else [k]
    found = set()
    for kid in kids:
        if isinstance(kid, int):
            if e.get("/Pg") == page_ref:
                found.add(kid)
            continue
        kv = value(objs, kid)
        if isinstance(kv, dict) and kv.get("/Type") == "/MCR":
            if kv.get("/Pg", e.get("/Pg")) == page_ref:
                found.add(kv.get("/MCID"))
    return found


def main():
    path = sys.argv[1]
    doc, objs = load(path)
    errors = []
    root = value(objs, doc["qpdf"][1]["trailer"]["value"]["/Root"])
    str_root = value(objs, root.get("/StructTreeRoot"))
    tree = {}
    if isinstance(str_root, dict) and "/ParentTree" in str_root:
        number_tree(objs, str_root["/ParentTree"], tree)
    total = 0
    for number, page in enumerate(doc["pages"], 1):
        ref = page["object"]
        pdict = value(objs, ref)
        text = "".join(stream_data(objs, c) for c in page["contents"])
        mcids = [int(m) for m in re.findall(r"/MCID\s+(\d+)", text)]
        if len(mcids) != len(set(mcids)):
            errors.append("page %d: an MCID is used twice" % number)
        if not mcids:
            continue
        total += len(mcids)
        key = pdict.get("/StructParents")
        if key is None:
            errors.append("page %d: marked content without /StructParents" % number)
            continue
        arr = value(objs, tree.get(key))
        if not isinstance(arr, list):
            errors.append("page %d: no parent-tree array for key %s" % (number, key))
            continue
        for m in mcids:
            if m >= len(arr) or value(objs, arr[m]) is None or arr[m] is None:
                errors.append("page %d: MCID %d has no parent" % (number, m))
                continue
            elem = value(objs, arr[m])
            if not isinstance(elem, dict) or elem.get("/Type", "/StructElem") != "/StructElem":
                errors.append("page %d: MCID %d points to no element" % (number, m))
                continue
            if m not in kid_mcids(objs, arr[m], ref):
                errors.append("page %d: MCID %d points to %s %s, which does not hold it"
                              % (number, m, arr[m], elem.get("/S")))
        for i, entry in enumerate(arr):
            if i not in mcids and entry is not None and value(objs, entry) is not None:
                errors.append("page %d: entry %d names no MCID of the page" % (number, i))
    for e in errors:
        print("error: " + e)
    if not errors:
        print("ok pages=%d mcids=%d" % (len(doc["pages"]), total))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
