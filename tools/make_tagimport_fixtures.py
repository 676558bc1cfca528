#!/usr/bin/env python3
"""Tagged sources for the structure import tests and the seeds of fuzz/fuzz_tagimport.

    python3 tools/make_tagimport_fixtures.py      (from the repository root)

Writes tests/fixtures/tagimport/ (each file shows one defect or shape) and, from the same
files, a role map that sends standard types to others and a few larger files, the seeds
fuzz/corpus/fuzz_tagimport/<name>-<mode> (the first byte is the fuzz target's mode: bit 0
PDF/UA output, bit 1 strict nesting checks, bit 2 object references kept by name).
Everything is written by the script; a rerun gives the same bytes.

  pg-names-another-page.pdf       page 2's content is given by its parent-tree entry to a P
                                  whose /Pg names page 1
  pg-names-another-page-kept.pdf  the P's MCID 0 is page 1's by page 1's entry too: it stays
                                  there, and page 2 has no element of its own
  pg-names-no-mcid-of-it.pdf      page 2's entry names a P that holds no MCID
  attribute-array.pdf             a P whose /A array holds 40 attribute dictionaries, most of
                                  them giving a name of their owner anew
  section-around-every-page.pdf   one Sect around the paragraphs of all six pages
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "tagimport")
SEEDS = os.path.join(ROOT, "fuzz", "corpus", "fuzz_tagimport")

FONT = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"


def pdf(objs):
    out = bytearray(b"%PDF-1.7\n")
    offs = []
    for i, body in enumerate(objs, 1):
        offs.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i, body.encode("latin-1"))
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for o in offs:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return bytes(out)


def stream(data, dict_=""):
    return "<< %s /Length %d >>\nstream\n%sendstream" % (dict_, len(data), data)


def texts(lines):
    """Content showing each text in a P marked-content sequence numbered from 0."""
    return "".join("/P <</MCID %d>> BDC BT /F1 10 Tf 20 %d Td (%s) Tj ET EMC\n" % (i, 250 - 20 * i, t)
                   for i, t in enumerate(lines))


def two_pages(elem_two, nums, elem_one="<< /Type /StructElem /S /P /P 8 0 R /Pg 3 0 R /K 0 >>",
              first=("Page one",)):
    """Pages 3 and 4 showing `first` and "Page two" from MCID 0 on; element 10 is
    `elem_one`, element 11 `elem_two`; the parent tree's /Nums are `nums`."""
    page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents %d 0 R " \
           "/StructParents %d /Resources << " + FONT + " >> >>"
    return pdf([
        "<< /Type /Catalog /Pages 2 0 R /Lang (en) /StructTreeRoot 5 0 R "
        "/MarkInfo << /Marked true >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        page % (6, 0),
        page % (7, 1),
        "<< /Type /StructTreeRoot /K [8 0 R] /ParentTree 9 0 R >>",
        stream(texts(list(first))),
        stream(texts(["Page two"])),
        "<< /Type /StructElem /S /Document /P 5 0 R /K [10 0 R 11 0 R] >>",
        "<< /Nums [%s] >>" % nums,
        elem_one,
        elem_two,
    ])


def one_page(tree, rootk, lines, rootextra=""):
    """One page showing `lines`; elements from object 6 on, the root's /K `rootk`."""
    return pdf([
        "<< /Type /Catalog /Pages 2 0 R /Lang (en) /StructTreeRoot 5 0 R "
        "/MarkInfo << /Marked true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
        "/Resources << " + FONT + " >> >>",
        stream(texts(lines)),
        "<< /Type /StructTreeRoot /K %s %s >>" % (rootk, rootextra),
    ] + tree)


def attribute_array(n):
    """A P whose /A array holds n dictionaries: Layout ones giving SpaceBefore anew, Table
    ones RowSpan, a List one of its own; the last of a name counts."""
    tree = ["<< /Type /StructElem /S /P /P 5 0 R /Pg 3 0 R /A [%s] /K 0 >>"
            % " ".join("%d 0 R" % (7 + i) for i in range(n))]
    tree += ["<< /O /Layout /SpaceBefore %d >>" % i if i % 2 == 0 else
             "<< /O /Table /RowSpan %d >>" % i for i in range(n - 1)]
    tree += ["<< /O /List /ListNumbering /Decimal >>"]
    return one_page(tree, "6 0 R", ["Attributed words"])


def section(pages, per=2):
    """One Sect around `per` paragraphs on every one of `pages` pages."""
    first = 4 + 2 * pages  # the Sect, then the paragraphs
    objs = ["<< /Type /Catalog /Pages 2 0 R /Lang (en) /StructTreeRoot 3 0 R "
            "/MarkInfo << /Marked true >> >>", "",
            "<< /Type /StructTreeRoot /K [%d 0 R] >>" % first]
    for pg in range(pages):
        objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents %d 0 R "
                    "/StructParents %d /Resources << %s >> >>" % (5 + 2 * pg, pg, FONT))
        objs.append(stream(texts(["Page %d paragraph %d" % (pg + 1, i + 1) for i in range(per)])))
    objs[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (
        " ".join("%d 0 R" % (4 + 2 * pg) for pg in range(pages)), pages)
    objs.append("<< /Type /StructElem /S /Sect /P 3 0 R /K [%s] >>" % " ".join(
        "%d 0 R" % (first + 1 + i) for i in range(pages * per)))
    for pg in range(pages):
        for i in range(per):
            objs.append("<< /Type /StructElem /S /P /P %d 0 R /Pg %d 0 R /K %d >>"
                        % (first, 4 + 2 * pg, i))
    return pdf(objs)


# A role map that sends standard types to others, a custom name to a mapped standard type
# and two custom names round in a circle.
ROLEMAP_SEED = one_page(
    ["<< /Type /StructElem /S /Document /P 5 0 R /K [7 0 R 8 0 R 9 0 R] >>",
     "<< /Type /StructElem /S /P /P 6 0 R /Pg 3 0 R /K 0 >>",
     "<< /Type /StructElem /S /Mine /P 6 0 R /Pg 3 0 R /K 1 >>",
     "<< /Type /StructElem /S /A /P 6 0 R /Pg 3 0 R /K 2 >>"],
    "[6 0 R]", ["Heading words", "Body words", "Circle words"],
    "/RoleMap << /P /H1 /Document /Art /Mine /P /A /B /B /A >>")

FIXTURE_FILES = {
    "pg-names-another-page.pdf": two_pages(
        "<< /Type /StructElem /S /P /P 8 0 R /Pg 3 0 R /K 0 >>", "0 [10 0 R] 1 [11 0 R]"),
    "pg-names-another-page-kept.pdf": two_pages(
        "<< /Type /StructElem /S /P /P 8 0 R /Pg 3 0 R /K 0 >>", "0 [11 0 R 10 0 R] 1 [11 0 R]",
        "<< /Type /StructElem /S /P /P 8 0 R /Pg 3 0 R /K 1 >>", ("Page one", "Page one end")),
    "pg-names-no-mcid-of-it.pdf": two_pages(
        "<< /Type /StructElem /S /P /P 8 0 R /Pg 3 0 R /K [] >>", "0 [10 0 R] 1 [11 0 R]"),
    "attribute-array.pdf": attribute_array(40),
    "section-around-every-page.pdf": section(6),
}

# name -> (bytes, modes)
SEED_FILES = {
    "pg-names-another-page": (FIXTURE_FILES["pg-names-another-page.pdf"], "07"),
    "pg-names-another-page-kept": (FIXTURE_FILES["pg-names-another-page-kept.pdf"], "0"),
    "pg-names-no-mcid-of-it": (FIXTURE_FILES["pg-names-no-mcid-of-it.pdf"], "2"),
    "rolemap-remaps-standard-types": (ROLEMAP_SEED, "01"),
    "attribute-array-of-two-thousand": (attribute_array(2000), "0"),
    "section-around-every-page": (FIXTURE_FILES["section-around-every-page.pdf"], "03"),
    "section-around-three-hundred-pages": (section(300), "0"),
}


def main():
    os.makedirs(FIXTURES, exist_ok=True)
    for name, data in FIXTURE_FILES.items():
        with open(os.path.join(FIXTURES, name), "wb") as f:
            f.write(data)
    for name, (data, modes) in SEED_FILES.items():
        for mode in modes:
            with open(os.path.join(SEEDS, "%s-%s" % (name, mode)), "wb") as f:
                f.write(mode.encode() + data)


if __name__ == "__main__":
    main()
