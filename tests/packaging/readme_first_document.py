#!/usr/bin/env python3
"""Runs a C program of the README exactly as the README prints it, with the command line the
README gives, in a directory laid out like the top of the tree (`include` and
`build/release` pointing at this build), and checks the PDF it writes with qpdf and
poppler: the "First document" program, or with `--pdfx` the program of "A PDF/X document".

Usage: readme_first_document.py [--pdfx] SOURCE_DIR BUILD_DIR [LINK_FLAG...]
The link flags are those a sanitized build hands every client; they go before `-o`."""
import json
import os
import re
import subprocess
import sys
import tempfile


def section(readme, title):
    start = readme.index("\n## " + title + "\n")
    end = readme.index("\n## ", start + 1)
    return readme[start:end]


def fenced(text, lang):
    m = re.search(r"^```" + lang + r"\n(.*?)^```$", text, re.S | re.M)
    if not m:
        sys.exit(f"readme: no {lang} program in the First document section")
    return m.group(1)


def main():
    args = sys.argv[1:]
    pdfx = args[:1] == ["--pdfx"]
    if pdfx:
        args = args[1:]
    src, build, flags = args[0], args[1], args[2:]
    title, name = ("A PDF/X document", "pdfx") if pdfx else ("First document", "first")
    text = section(open(os.path.join(src, "README.md"), encoding="utf-8").read(), title)
    program = fenced(text, "c")
    cmd = re.search(r"^    (cc " + name + r"\.c .*)$", text, re.M)
    if not cmd:
        sys.exit(f"readme: no command line for {name}.c")
    cmd = cmd.group(1)
    if flags:
        cmd = cmd.replace(" -o " + name, " " + " ".join(flags) + " -o " + name, 1)
    base = os.environ.get("VELLOX_TEST_TMP", tempfile.gettempdir())
    with tempfile.TemporaryDirectory(prefix="readme-", dir=base) as work:
        os.symlink(os.path.join(src, "include"), os.path.join(work, "include"))
        os.makedirs(os.path.join(work, "build"))
        os.symlink(os.path.abspath(build), os.path.join(work, "build", "release"))
        with open(os.path.join(work, name + ".c"), "w", encoding="utf-8") as f:
            f.write(program)
        run = subprocess.run(cmd, shell=True, cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"readme: `{cmd}` failed:\n{run.stdout}{run.stderr}")
        pdf = os.path.join(work, name + ".pdf")
        subprocess.run(["qpdf", "--check", pdf], check=True, capture_output=True)
        words = subprocess.run(["pdftotext", "-q", pdf, "-"], check=True, capture_output=True,
                               text=True).stdout
        lines = (("Grüße in CMYK",) if pdfx else
                 ("Grüße aus Vellox", "Café, naïve, Ærø: every text here is UTF-8."))
        for line in lines:
            if line not in words:
                sys.exit(f"readme: {name}.pdf does not show {line!r}; pdftotext gives:\n{words}")
        if pdfx:
            check_pdfx(pdf)
        else:
            check_hypertexts(pdf)
    print(f"readme: {name}.c builds as printed and writes {name}.pdf")


def check_pdfx(pdf):
    """The claim pdfinfo reads, the info entries PDF/X requires, and an output intent that
    embeds the CMYK printer profile."""
    info = subprocess.run(["pdfinfo", "-enc", "UTF-8", pdf], check=True, capture_output=True,
                          text=True).stdout
    for want in (r"^PDF subtype:\s*PDF/X-4$", r"^Title:\s*Grüße in CMYK$", r"^Creator:\s*pdfx\.c$"):
        if not re.search(want, info, re.M):
            sys.exit(f"readme: pdfx.pdf lacks {want}; pdfinfo gives:\n{info}")
    doc = json.loads(subprocess.run(["qpdf", "--json", "--json-key=qpdf", pdf], check=True,
                                    capture_output=True, text=True).stdout)
    objs = doc["qpdf"][1]
    root = objs["obj:" + objs["trailer"]["value"]["/Root"]]["value"]
    intent = root["/OutputIntents"][0]
    value = objs["obj:" + intent]["value"] if isinstance(intent, str) else intent
    if value.get("/S") != "/GTS_PDFX" or "/DestOutputProfile" not in value:
        sys.exit(f"readme: pdfx.pdf has the output intent {value!r}")
    profile = objs["obj:" + value["/DestOutputProfile"]]["stream"]["dict"]
    if profile.get("/N") != 4:
        sys.exit(f"readme: pdfx.pdf's output profile has {profile!r}")


def check_hypertexts(pdf):
    """The title as pdfinfo reads it, the bookmark and the field's tooltip and value as qpdf
    decodes them: the UTF-8 the program gave, not its bytes read as 8-bit text."""
    info = subprocess.run(["pdfinfo", "-enc", "UTF-8", pdf], check=True, capture_output=True,
                          text=True).stdout
    title = re.search(r"^Title:\s*(.*)$", info, re.M)
    if not title or title.group(1) != "Grüße: first document":
        sys.exit(f"readme: first.pdf has the wrong title; pdfinfo gives:\n{info}")
    doc = json.loads(subprocess.run(["qpdf", "--json", "--json-key=outlines",
                                     "--json-key=acroform", pdf],
                                    check=True, capture_output=True, text=True).stdout)
    titles = [o["title"] for o in doc["outlines"]]
    if titles != ["Grüße aus Vellox"]:
        sys.exit(f"readme: first.pdf has the bookmarks {titles!r}")
    fields = [(f["fullname"], f["alternativename"], f["value"])
              for f in doc["acroform"]["fields"]]
    if fields != [("greeting", "Ihr Gruß", "u:Grüß Gott")]:
        sys.exit(f"readme: first.pdf has the fields {fields!r}")


if __name__ == "__main__":
    main()
