#!/usr/bin/env python3
"""Writes docs/options.md, the reference of every option list the C API takes, from the
library's own option tables, so that the reference cannot drift from the code.

    tools/gen_options_doc.py [--cxx COMPILER] [--check] [OUTPUT]

The option tables (pdc_option_def arrays) and keyword tables (pdc_keyword_entry arrays) are
read from the sources after the C preprocessor has expanded their macros. Which call parses
which table is found in the sources too: from the call's internal entry pdf__<call>, through
the functions it calls (a few levels deep), to the first option-list parse. Tables parsed
from the value of an option are listed once, after the calls. With --check nothing is
written; the exit status is 1 when OUTPUT differs from what would be written.

The default and the meaning of each option come from docs/option-notes.tsv (--notes), one
line per option: call<TAB>option<TAB>default<TAB>meaning; the call is * for a note that
holds wherever the option exists and no note of the call itself is given, and a list of
"Option lists inside options" is named by its heading. A note naming a call, list or option
that the tables do not have stops the run, so notes cannot outlive their options."""
import argparse
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TYPES = {
    "pdc_booleanlist": "boolean", "pdc_stringlist": "string", "pdc_keywordlist": "keyword",
    "pdc_integerlist": "integer", "pdc_floatlist": "number", "pdc_doublelist": "number",
    "pdc_scalarlist": "number", "pdc_unicharlist": "character", "pdc_polylinelist": "polyline",
    "pdc_novaluelist": "no value",
}
HANDLES = {
    "3ddata": "3D handle", "3dview": "3D view handle", "action": "action handle",
    "asset": "asset handle", "bookmark": "bookmark handle", "color": "colour handle",
    "document": "document handle", "folder": "folder handle", "font": "font handle",
    "graphics": "graphics handle", "gstate": "gstate handle", "iccprofile": "ICC profile handle",
    "image": "image handle", "layer": "layer handle", "page": "page handle",
    "path": "path handle", "pattern": "pattern handle", "container": "container handle",
    "shading": "shading handle", "string": "string handle", "table": "table handle",
    "template": "template handle", "textflow": "textflow handle",
}
FLAGS = [  # bit, note
    (0, "not 0"), (1, "no spaces"), (2, "required"), (3, "keywords combine"),
    (4, "keywords only"), (5, "ignored when the option above is given"),
    (6, "numbers may end in r (relative)"), (8, "not supported (1439)"),
    (9, "required when the option above is given"), (10, "deprecated"),
    (11, "an even number of values"), (12, "an odd number of values"), (13, "deprecated"),
    (14, "PDF 1.4"), (15, "PDF 1.5"), (16, "PDF 1.6"), (17, "PDF 1.7"),
    (18, "PDF 1.7 extension level 3"), (19, "PDF 2.0"), (20, "case-sensitive keywords"),
    (21, "numbers may end in %"), (24, "names"), (25, "a box"),
    (26, "percentages 0 to 100"), (27, "only the first value may be a keyword"),
    (28, "closed paths"), (29, "Bézier anchors"), (30, "a circle"), (31, "deprecated"),
]


def sources():
    for d, _, files in os.walk(os.path.join(ROOT, "src")):
        for f in sorted(files):
            if f.endswith((".cpp", ".h")):
                yield os.path.join(d, f)


def preprocess(cxx, path):
    flags = []
    for pkg in ("harfbuzz", "icu-uc"):
        r = subprocess.run(["pkg-config", "--cflags", pkg], capture_output=True, text=True)
        flags += r.stdout.split()
    r = subprocess.run([cxx, "-std=c++17", "-E", "-P", "-I" + os.path.join(ROOT, "src"),
                        "-I" + os.path.join(ROOT, "include")] + flags + [path],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"gen_options_doc: cannot preprocess {path}:\n{r.stderr[:2000]}")
    return r.stdout


def braced(text, start):
    """The text from the brace at `start` to its partner, strings skipped."""
    depth, i, n = 0, start, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            i += 1
            while text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return text[start:i + 1]
        i += 1
    raise ValueError("unbalanced braces")


def split_top(text, sep=","):
    parts, depth, cur, i = [], 0, "", 0
    while i < len(text):
        c = text[i]
        if c == '"':
            j = i + 1
            while text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            cur += text[i:j + 1]
            i = j + 1
            continue
        if c in "({":
            depth += 1
        elif c in ")}":
            depth -= 1
        if c == sep and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += c
        i += 1
    if cur.strip():
        parts.append(cur.strip())
    return parts


def number(expr, names=None):
    e = re.sub(r"static_cast<[^>]*>", "", " ".join(expr.split()))
    e = re.sub(r"\(\s*(double|int|unsigned|long|float|pdc_uint32)\s*\)", "", e)
    e = re.sub(r"\b0[xX]([0-9a-fA-F]+)[uUlL]*\b", lambda m: str(int(m.group(1), 16)), e)
    e = re.sub(r"(?<=[0-9.])(?:[uUlLfF]+)\b", "", e)
    # a flag macro given no extra flags leaves an empty operand behind
    e = re.sub(r"^\s*\|", "", re.sub(r"\|\s*(?=\||$)", "", e.strip()))
    return eval(e, {"__builtins__": {}}, names or {})


def constants(text):
    """The named numeric constants a file defines (constexpr and const scalars)."""
    names = {}
    for m in re.finditer(r"\b(?:constexpr|const)\s+(?:static\s+)?(?:unsigned\s+)?"
                         r"(?:double|float|int|long|size_t|pdc_uint32|short)\s+(\w+)\s*=\s*([^;{}]+);",
                         text):
        try:
            names[m.group(1)] = number(m.group(2), names)
        except Exception:
            pass
    return names


def cstring(lit):
    s = "".join(re.findall(r'"((?:\\.|[^"\\])*)"', lit))
    return bytes(s, "latin-1").decode("unicode_escape").encode("latin-1").decode("utf-8", "replace")


def read_tables(cxx):
    """Option tables by name, each row with the keyword table it names resolved as the
    compiler resolves it: in the file that defines the option table, with what it includes.
    Two files may define keyword tables of one name with other words."""
    options = {}
    for path in sources():
        raw = open(path, encoding="utf-8", errors="replace").read()
        if not re.search(r"pdc_option_def\s+\w+\s*\[", raw):
            continue
        text = preprocess(cxx, path)
        names = constants(text)
        keywords = {}
        for m in re.finditer(r"pdc_keyword_entry\s+(\w+)\s*\[\s*\w*\s*\]\s*=\s*\{", text):
            rows = []
            for row in split_top(braced(text, m.end() - 1)[1:-1]):
                f = split_top(row.strip()[1:-1])
                if len(f) >= 2 and f[0].startswith('"'):
                    rows.append((cstring(f[0]), f[1]))
            keywords[m.group(1)] = rows
        for m in re.finditer(r"pdc_option_def\s+(\w+)\s*\[\s*\]\s*=\s*\{", text):
            rows = []
            for row in split_top(braced(text, m.end() - 1)[1:-1]):
                f = split_top(row.strip()[1:-1])
                if len(f) < 8 or not f[0].startswith('"'):
                    continue
                rows.append({"name": cstring(f[0]), "type": f[1],
                             "flags": int(number(f[2], names)),
                             "minnum": int(number(f[3], names)), "maxnum": int(number(f[4], names)),
                             "minval": number(f[5], names), "maxval": number(f[6], names),
                             "keylist": None if f[7] in ("nullptr", "0", "NULL") else f[7]})
                kl = rows[-1]["keylist"]
                if kl is not None and kl not in keywords:
                    sys.exit(f"gen_options_doc: {path}: table {m.group(1)} names the keyword "
                             f"table {kl}, which the file does not define")
                rows[-1]["keywords"] = keywords.get(kl, [])
            if m.group(1) in options and options[m.group(1)] != rows:
                sys.exit(f"gen_options_doc: two option tables are named {m.group(1)}; "
                         "the reference could not tell which a call parses")
            options[m.group(1)] = rows
    return options


def code_only(text):
    """The text without comments and character literals, whose quotes and braces would
    mislead the brace matching; string literals stay."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif text[i] == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text[i] == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            out.append("0")
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def functions():
    """Function name -> body, for every function defined at the start of a line."""
    out = {}
    for path in sources():
        if not path.endswith(".cpp"):
            continue
        text = code_only(open(path, encoding="utf-8", errors="replace").read())
        for m in re.finditer(r"^[A-Za-z][^;{}()\n]*?\b(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?\n\{",
                             text, re.M):
            try:
                out.setdefault(m.group(1), braced(text, text.index("{", m.end() - 1)))
            except ValueError:
                pass
    return out


def aliases():
    out = {}
    for path in sources():
        text = open(path, encoding="utf-8", errors="replace").read()
        for m in re.finditer(r"const\s+(?:struct\s+)?pdc_option_def\s*\*\s*const\s+(\w+)\s*=\s*(\w+)\s*;",
                             text):
            out[m.group(1)] = m.group(2)
    return out


def api_calls():
    text = open(os.path.join(ROOT, "include", "vellox.h"), encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"^\s*#\s*define[^\n]*(\\\n[^\n]*)*", "", text, flags=re.M)
    return sorted({c for c, args in re.findall(r"(?<=[ *])(PDF_\w+)\s*\(([^;]*?)\)\s*;", text, re.S)
                   if re.search(r"\boptlist\b", args)})


# Calls whose tables the walk from their entry does not find first, each checked by hand in
# the sources: (heading, table) pairs, the first the call's own list.
OVERRIDES = {
    "PDF_end_document": [("", "end_document_options")],
    "PDF_load_asset": [("", "load_asset_options"),
                       ("with the type Attachment", "load_asset_attachment_options")],
    "PDF_load_image": [("", "pdf_load_image_options")],
    "PDF_fill_textblock": [("", "textblock_options")],
    "PDF_fill_imageblock": [("", "imageblock_options")],
    "PDF_fill_pdfblock": [("", "pdfblock_options")],
    "PDF_fill_graphicsblock": [("", "graphicsblock_options")],
    "PDF_create_lorv": [("", "pdc_create_lorv_options")],
    "PDF_set_layer_dependency": [("", "depending_options"), ("with the type Variant", "variant_options")],
    "PDF_add_path_point": [("with the type move", "movepoint_options"),
                           ("with the other types", "otherpoint_options")],
    "PDF_add_pdflink": [("", "destination_options")],
    "PDF_create_fieldgroup": [("", "create_field_options")],
    "PDF_open_wex": [("", "pdf_open_wex_options")],
    "PDF_fit_textline": [("", "pdf_fit_textline_options")],
    "PDF_info_wex_page": [("", "pdf_fit_xobject_options"),
                          ("with the keywords fittingpossible, lang, topleveltag and topleveltagcount",
                           "pdf_tagged_import_info_options")],
}

# What a Block fill hands the options of its list to, by the kind of the callee.
CALLEE_KINDS = {
    "pdf_bl_font": "loading the font", "pdf_bl_textline": "placing a text line",
    "pdf_bl_tfcreate": "creating a textflow", "pdf_bl_tffit": "fitting the textflow",
    "pdf_bl_xobject": "placing the content", "pdf_bl_imageload": "loading a default image",
}


def block_callees(funcs):
    """Fill table -> [(callee kind, table)]: the tables whose options a Block fill call also
    takes, from the fill records (pdf_block_fill) and their callee lists in the sources."""
    def resolve(expr):
        m = re.fullmatch(r"(\w+)\s*\(\s*\)", expr.strip())
        if not m:
            return expr.strip()
        r = re.search(r"return\s+(\w+)\s*;", funcs.get(m.group(1), ""))
        return r.group(1) if r else expr.strip()
    out = {}
    for path in sources():
        text = code_only(open(path, encoding="utf-8", errors="replace").read())
        arrays = {m.group(1): [(k, resolve(t)) for k, t in
                               re.findall(r"\{\s*(pdf_bl_\w+)\s*,\s*([\w()]+)\s*(?:,[^{}]*)?\}", braced(text, m.end() - 1))]
                  for m in re.finditer(r"pdf_block_callee\s+(\w+)\s*\[\s*\]\s*=\s*\{", text)}
        assigned = [(k, resolve(t)) for k, t in
                    re.findall(r"callees\s*\[\s*\d+\s*\]\s*=\s*\{\s*(pdf_bl_\w+)\s*,\s*([\w()]+)\s*(?:,[^{}]*)?\}", text)]
        for table, callees in re.findall(r"\{\s*pdf_block_\w+\s*,\s*\"[^\"]*\"\s*,\s*(\w+)\s*,\s*(\w+)\s*,", text):
            out[table] = arrays[callees] if callees in arrays else assigned
    for table, callees in out.items():
        for kind, t in callees:
            if kind not in CALLEE_KINDS:
                sys.exit(f"gen_options_doc: the Block fill of {table} hands options to {kind}, "
                         "which CALLEE_KINDS does not name")
    return out


PARSE = re.compile(r"pdc_parse_optionlist(?:_ext)?\s*\([^,]*,[^,]*,\s*(\w+)")


def tables_of(call, funcs, alias, options):
    """The tables the call parses: the first found from its internal entry, and the
    others reached below it."""
    start = "pdf__" + call[4:]
    if start not in funcs:
        return []
    seen, frontier, found = {start}, [start], []
    for _ in range(4):
        nxt = []
        for fn in frontier:
            body = funcs[fn]
            for t in PARSE.findall(body):
                t = alias.get(t, t)
                if t in options and t not in found:
                    found.append(t)
            # a function handed to another as an argument (a check run under a try level)
            # is a callee as well
            for callee in re.findall(r"\b(\w+)\s*\(|[(,]\s*(\w+)\s*[,)]", body):
                callee = callee[0] or callee[1]
                if callee in funcs and callee not in seen and not callee.startswith("pdf__"):
                    seen.add(callee)
                    nxt.append(callee)
        if found:
            return found
        frontier = nxt
    return found


def fmt_num(v):
    if abs(v) >= 1e15:
        return "%g" % v
    return ("%d" % v) if float(v).is_integer() else ("%g" % v)


def describe(row):
    t = row["type"]
    kind = TYPES.get(t)
    if kind is None and t.endswith("handle"):
        kind = HANDLES.get(t[4:-6], t[4:-6] + " handle")
    kind = kind or t
    lo, hi = row["minnum"], row["maxnum"]
    count = str(lo) if lo == hi else (f"{lo} to {hi}" if hi < 2 ** 31 - 1 else f"{lo} or more")
    rng = ""
    if kind in ("integer", "number") and not (row["minval"] == 0 and row["maxval"] == 0):
        rng = f"{fmt_num(row['minval'])} to {fmt_num(row['maxval'])}"
    elif kind == "string" and row["maxval"]:
        rng = f"{fmt_num(row['minval'])} to {fmt_num(row['maxval'])} bytes"
    words = ", ".join(f"`{w}`" for w, _ in row["keywords"]) if row["keylist"] else ""
    notes = [n for bit, n in FLAGS if row["flags"] & (1 << bit)]
    return kind, count, rng, words, "; ".join(dict.fromkeys(notes))


def read_notes(path):
    """(call, option) -> (default, meaning), the option in lower case."""
    notes = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            f4 = line.split("\t")
            if len(f4) != 4 or not f4[0] or not f4[1]:
                sys.exit(f"gen_options_doc: {path}:{n}: want call<TAB>option<TAB>default<TAB>meaning")
            key = (f4[0], f4[1].lower())
            if key in notes:
                sys.exit(f"gen_options_doc: {path}:{n}: a second note for {f4[0]} {f4[1]}")
            notes[key] = (f4[2].strip(), f4[3].strip())
    return notes


def cell(text):
    return text.replace("|", "\\|")


def table_md(owner, rows, notes, used):
    out = ["| option | type | values | range | keywords | notes | default | meaning |",
           "|---|---|---|---|---|---|---|---|"]
    for row in rows:  # in the table's order: some notes speak of the row above
        kind, count, rng, words, flags = describe(row)
        name = row["name"].lower()
        key = (owner, name) if (owner, name) in notes else ("*", name)
        default, meaning = notes.get(key, ("", ""))
        if key in notes:
            used.add(key)
        out.append(f"| `{row['name']}` | {kind} | {count} | {rng} | {words} | {flags} | "
                   f"{cell(default)} | {cell(meaning)} |")
    return "\n".join(out) + "\n"


def check_notes(notes, owners, used, path):
    """Every note must name an option of the tables; a * note must be used somewhere."""
    stale = []
    for (owner, option) in sorted(notes):
        if owner == "*":
            if ("*", option) not in used:
                stale.append(f"* {option}: no call takes this option without a note of its own")
        elif owner not in owners:
            stale.append(f"{owner} {option}: no call or list of this name")
        elif option not in owners[owner]:
            stale.append(f"{owner} {option}: {owner} has no such option")
    if stale:
        sys.exit(f"gen_options_doc: {path} has notes the tables do not match:\n  "
                 + "\n  ".join(stale))


def generate(cxx, notes_path):
    options = read_tables(cxx)
    notes = read_notes(notes_path)
    owners, used = {}, set()
    funcs, alias = functions(), aliases()
    doc = ["# Options of the Vellox calls", "",
           "Generated by `tools/gen_options_doc.py` from the library's own option tables;",
           "a test fails when this file and the tables differ. Each call's last argument is an",
           "option list (see the README's First document); this page lists, for each call, the",
           "options it takes: the type of their values, how many values an option takes, the",
           "range of numbers or the length of strings, the keywords it accepts and what else",
           "holds for it. Option names and keywords are matched without regard to case unless",
           "the notes say otherwise. An option whose value is itself an option list appears",
           "as a string; the lists that such options take follow the calls. The default is",
           "what holds when the option is not given; where none is shown, the option has no",
           "effect unless given, or its default depends on other options (see the meaning).", ""]
    listed, own, calls = set(), {}, []
    callees = block_callees(funcs)
    for call in api_calls():
        if call in OVERRIDES:
            parts = OVERRIDES[call]
            missing = [t for _, t in parts if t not in options]
            if missing:
                sys.exit(f"gen_options_doc: {call} names tables that are gone: {missing}")
        else:
            found = tables_of(call, funcs, alias, options)
            parts = [("", found[0])] if found else []
        if parts:
            own.setdefault(parts[0][1], []).append(call)
            calls.append((call, list(parts)))
    for call, parts in calls:
        # a Block fill also takes the options it hands on: the lists of other calls are
        # named, the slices that no call has of its own are listed here
        handed = callees.get(parts[0][1], [])
        parts += [(f"also takes, for {CALLEE_KINDS[k]}, these options", t)
                  for k, t in handed if t in options and t not in own]
        doc += [f"## {call}", ""]
        for label, t in parts:
            listed.add(t)
            if label:
                doc += [f"{call} {label}:", ""]
            owners.setdefault(call, set()).update(r["name"].lower() for r in options[t])
            doc += [table_md(call, options[t], notes, used)]
        # a list that a query shares with a placing call is named by the placing call
        names = [f"{' or '.join([c for c in own[t] if not c.startswith('PDF_info_')] or own[t])}"
                 f" ({CALLEE_KINDS[k]})" for k, t in handed if t in own]
        if names:
            doc += [f"{call} also takes the options of " + ", ".join(names) + ".", ""]
    # slices of a fill call's list that the Block code hands its callees, and the list of the
    # trial placement, which no client writes
    internal = re.compile(r"_callee_options$|^pdf_simulate_options$")
    rest = sorted(t for t in options if t not in listed and not internal.search(t))
    doc += ["## Option lists inside options", "",
            "These lists are the values of options of the calls above (the name of the list",
            "is that of the option, or close to it).", ""]
    for t in rest:
        name = re.sub(r"^(pdf|pdc|tf|tb)_", "", t)
        name = re.sub(r"_(options|optdefs|events)$", "", name)
        owners.setdefault(name, set()).update(r["name"].lower() for r in options[t])
        doc += [f"### {name}", "", table_md(name, options[t], notes, used)]
    check_notes(notes, owners, used, notes_path)
    return "\n".join(doc).rstrip() + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cxx", default=shutil.which("c++") or "g++")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--notes", default=os.path.join(ROOT, "docs", "option-notes.tsv"))
    ap.add_argument("output", nargs="?", default=os.path.join(ROOT, "docs", "options.md"))
    a = ap.parse_args()
    text = generate(a.cxx, a.notes)
    if a.check:
        old = open(a.output, encoding="utf-8").read() if os.path.exists(a.output) else ""
        if old != text:
            import difflib
            sys.stdout.writelines(list(difflib.unified_diff(
                old.splitlines(True), text.splitlines(True), a.output, "generated"))[:200])
            print("gen_options_doc: docs/options.md differs from the option tables; "
                  "run tools/gen_options_doc.py")
            sys.exit(1)
        print("gen_options_doc: docs/options.md matches the option tables")
        return
    with open(a.output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
