// Source files whose page tree or page contents are damaged (tests/fixtures/pdfimport, made by
// tools/make_hostile_pdfs.py --fixtures): every sound page is imported at its own number, a
// page that cannot be read fails each time it is asked for, no page is handed out for
// another, a stream length that is no number is measured, and a page whose contents inflate
// beyond the size limit fails without a long decode. Every output is checked by qpdf, the text of each of its pages by pdftotext.
#include "wex_test_util.h"

#include <string>
#include <vector>

namespace
{

std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_SOURCE_DIR) + "/tests/fixtures/pdfimport/" + name;
}

// The text pdftotext reads on page `page` of `pdf`, white space trimmed.
std::string PageText(const std::string &pdf, int page)
{
    std::string out;
    vtest::RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                          " " + vtest::ShellQuote(pdf) + " -",
                      &out);
    size_t b = out.find_first_not_of(" \n\f\r\t"), e = out.find_last_not_of(" \n\f\r\t");
    return b == std::string::npos ? "" : out.substr(b, e - b + 1);
}

// Asks for pages 1 to `upto` of `src` twice over under errorpolicy=return, each page that
// opens placed on an output page of its own in `out`; per ask the text of that output page,
// or "error N".
std::vector<std::string> ImportEachPageTwice(const std::string &src, const std::string &out,
                                             int upto)
{
    std::vector<std::string> asks;
    std::vector<int> placed; // the output page of each ask, 0 for an error
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "errorpolicy=exception");
        int outpage = 0;
        for (int round = 0; round < 2; ++round)
            for (int i = 1; i <= upto; ++i)
            {
                int pg = PDF_open_wex_page(p, doc, i, "errorpolicy=return");
                if (pg == -1)
                {
                    asks.push_back("error " + std::to_string(PDF_get_errnum(p)));
                    placed.push_back(0);
                    continue;
                }
                PDF_begin_page_ext(p, 300, 200, "");
                PDF_fit_wex_page(p, pg, 0, 0, "");
                PDF_end_page_ext(p, "");
                PDF_close_wex_page(p, pg);
                asks.push_back("");
                placed.push_back(++outpage);
            }
        if (outpage == 0)
        {
            PDF_begin_page_ext(p, 300, 200, "");
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        asks.assign(1, "raised " + std::to_string(PDF_get_errnum(p)) + " " + PDF_get_errmsg(p));
        PDF_delete(p);
        return asks;
    }
    PDF_delete(p);
    EXPECT_QPDF_OK(out) << src;
    for (size_t k = 0; k < asks.size(); ++k)
        if (placed[k] != 0)
            asks[k] = PageText(out, placed[k]);
    return asks;
}

TEST(DamagedPageTree, SoundPagesKeepTheirNumbersAndBadEntriesFailEveryTime)
{
    const std::string p1 = "Sound page 1", p2 = "Sound page 2", p3 = "Sound page 3";
    struct Row
    {
        const char *file;
        std::vector<std::string> pages; // for pages 1, 2, ...
    } rows[] = {
        // an unusable /Kids entry is a page of its own that fails; the pages after it stay
        {"kids-entry-integer.pdf", {p1, "error 4348", p2, p3, "error 4100"}},
        {"kids-entry-font.pdf", {p1, "error 4302", p2, p3, "error 4100"}},
        {"kids-entry-catalog.pdf", {p1, "error 4302", p2, p3, "error 4100"}},
        {"kids-entry-type-pagex.pdf", {p1, "error 4302", p2, p3, "error 4100"}},
        {"kids-entry-missing-object.pdf", {p1, "error 4348", p2, p3, "error 4100"}},
        // a /Count that cannot be right is replaced by the pages the tree holds
        {"count-zero.pdf", {p1, p2, p3, "error 4100"}},
        {"count-negative.pdf", {p1, p2, p3, "error 4100"}},
        {"count-below-kids.pdf", {p1, p2, p3, "error 4100"}},
        {"count-beyond-objects.pdf", {p1, p2, p3, "error 4100"}},
        {"count-missing.pdf", {p1, p2, p3, "error 4100"}},
        {"count-zero-inner-node.pdf", {p1, p2, p3, "error 4100"}},
    };
    for (const Row &r : rows)
    {
        std::string out = vtest::TempPath(std::string("out-") + r.file);
        std::vector<std::string> got =
            ImportEachPageTwice(Fixture(r.file), out, (int)r.pages.size());
        ASSERT_EQ(got.size(), 2 * r.pages.size()) << r.file << ": " << got[0];
        for (size_t i = 0; i < r.pages.size(); ++i)
        {
            EXPECT_EQ(got[i], r.pages[i]) << r.file << ", page " << i + 1;
            EXPECT_EQ(got[i + r.pages.size()], r.pages[i])
                << r.file << ", page " << i + 1 << " asked again";
        }
    }
}

TEST(DamagedContents, AnUnusableLengthIsMeasuredAndABombFailsAtTheSizeLimit)
{
    struct Row
    {
        const char *file;
        const char *page; // what page 1 shows, or its error
    } rows[] = {
        // /Length 1e30: one number that is no length, so the data end at endstream
        {"length-exponent.pdf", "Measured"},
        // a text stream, then 3 KB that inflate to 1 GB: the joined streams stop at the limit
        {"contents-array-bomb.pdf", "error 4204"},
    };
    for (const Row &r : rows)
    {
        std::string out = vtest::TempPath(std::string("out-") + r.file);
        std::vector<std::string> got = ImportEachPageTwice(Fixture(r.file), out, 1);
        ASSERT_EQ(got.size(), 2u) << r.file << ": " << got[0];
        EXPECT_EQ(got[0], r.page) << r.file;
        EXPECT_EQ(got[1], r.page) << r.file << " asked again";
        EXPECT_LT(vtest::ReadFile(out).size(), 4096u) << r.file << ": nothing of a bomb is written";
    }
}

} // namespace
