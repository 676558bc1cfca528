#!/usr/bin/python3
# Prints the keys of a name tree of the catalog's /Names dictionary, in tree order, as qpdf's
# JSON shows the file: one key per line. Usage: qpdf_nametree.py FILE TREE
import json
import subprocess
import sys

doc = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]],
                                capture_output=True, check=True).stdout)
objs = doc["qpdf"][1]


def val(v):
    while isinstance(v, str) and v.endswith(" R"):
        v = objs["obj:" + v]["value"]
    return v


def text(s):
    return s[2:] if s.startswith("u:") or s.startswith("b:") else s


root = val(objs["trailer"]["value"]["/Root"])
tree = val(val(root.get("/Names", {})).get(sys.argv[2], {}))
seen = set()


def walk(node, depth):
    node = val(node)
    if depth > 64 or id(node) in seen:
        return
    seen.add(id(node))
    if "/Names" in node:
        names = val(node["/Names"])
        for i in range(0, len(names) - 1, 2):
            print(text(val(names[i])))
    elif "/Kids" in node:
        for kid in val(node["/Kids"]):
            walk(kid, depth + 1)


if tree:
    walk(tree, 0)
