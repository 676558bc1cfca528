#!/usr/bin/python3
"""The cascade of a style sheet over an XML tree as tinycss2 and cssselect2 see it.

Prints, for each element in document order, the matching rules (specificity and order,
highest precedence first) and the winning declaration of each property. With --final NAMES
(comma-separated property names) it prints instead, for each element with an id, the value
each of these properties ends with once the "style" attribute and the presentation
attributes join the cascade: important declarations of the attribute, then of the sheet,
then the attribute's other declarations, then the sheet's, then presentation attributes. A rule's order
counts the selectors of the rule sets that were kept (a valid selector list and at least
one declaration with a value); declarations with an empty value are dropped.
"""
import sys
import xml.etree.ElementTree as ET

import cssselect2
import tinycss2


def declarations(content):
    decls = []
    for d in tinycss2.parse_declaration_list(content, skip_whitespace=True, skip_comments=True):
        if d.type != "declaration":
            continue
        value = tinycss2.serialize(d.value).strip()
        if value:
            decls.append((d.name, value, d.important, len(decls)))
    return decls


def main(css_path, xml_path, final=None):
    css = open(css_path, encoding="utf-8").read()
    matcher = cssselect2.Matcher()
    order = 0
    for rule in tinycss2.parse_stylesheet(css, skip_whitespace=True, skip_comments=True):
        if rule.type != "qualified-rule":
            continue
        try:
            selectors = cssselect2.compile_selector_list(rule.prelude)
        except cssselect2.SelectorError:
            continue
        decls = declarations(rule.content)
        if not decls:
            continue
        for sel in selectors:
            matcher.add_selector(sel, (order, decls))
            order += 1
    root = ET.fromstring(open(xml_path, encoding="utf-8").read())
    for el in cssselect2.ElementWrapper.from_xml_root(root).iter_subtree():
        # pseudo-elements are not elements of the tree
        matches = [m for m in matcher.match(el) if m[2] is None]
        win = {}
        for weight, _, _, (o, decls) in matches:
            for name, value, imp, pos in decls:
                key = (imp, 0, weight, o, pos)
                if name not in win or key > win[name][0]:
                    win[name] = (key, value)
        if final is not None:
            element = el.etree_element
            if element.get("id") is None:
                continue
            for name, value, imp, pos in declarations(element.get("style", "")):
                key = (imp, 1, (0, 0, 0), 0, pos)
                if name not in win or key > win[name][0]:
                    win[name] = (key, value)
            for name in final:
                if name not in win and element.get(name) is not None:
                    win[name] = (None, element.get(name).strip())
            print(element.get("id") + ":" +
                  "".join(" %s=%s" % (n, win[n][1]) for n in sorted(win) if n in final))
            continue
        ranked = sorted(((weight, payload[0]) for weight, _, _, payload in matches), reverse=True)
        print(el.etree_element.get("n") + ":" +
              "".join(" %d,%d,%d/%d" % (s[0], s[1], s[2], o) for s, o in ranked))
        for name in sorted(win):
            print("  %s=%s%s" % (name, win[name][1], " !" if win[name][0][0] else ""))


if len(sys.argv) == 5 and sys.argv[1] == "--final":
    main(sys.argv[3], sys.argv[4], sys.argv[2].split(","))
else:
    main(sys.argv[1], sys.argv[2])
