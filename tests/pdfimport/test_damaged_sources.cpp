// Source files whose page tree or page contents are damaged (tests/fixtures/pdfimport, made by
// tools/make_hostile_pdfs.py --fixtures): every sound page is imported at its own number, a
// page that cannot be read fails each time it is asked for, no page is handed out for
// another, a stream length that is no number is measured, and a page whose contents inflate
// beyond the size limit fails without a long decode. Every output is checked by qpdf, the text of each of its pages by pdftotext,
// the pixels of sound pages by pdftoppm against the source; the object query answers for the
// same pages.
#include "wex_test_util.h"

#include <unistd.h>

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
                                             int upto, std::vector<int> *placed_out = nullptr)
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
    if (placed_out != nullptr)
        *placed_out = placed;
    return asks;
}

// Page `page` of `pdf` rendered by pdftoppm to a small gray map.
std::string Pixels(const std::string &pdf, int page)
{
    std::string base = pdf + "-px-" + std::to_string(page), log;
    vtest::RunCommand("pdftoppm -gray -r 30 -f " + std::to_string(page) + " -l " +
                          std::to_string(page) + " -singlefile " + vtest::ShellQuote(pdf) + " " +
                          vtest::ShellQuote(base),
                      &log);
    return vtest::ReadFile(base + ".pgm");
}

// What the object query answers for each path (a number), or "error N"; each asked in a
// library object of its own, so that one raise costs no other answer.
std::vector<std::string> QueryEach(const std::string &src, const std::vector<std::string> &paths)
{
    std::vector<std::string> answers;
    for (const std::string &path : paths)
    {
        PDF *p = PDF_new();
        PDF_TRY(p)
        {
            PDF_begin_document(p, "", 0, "");
            int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
            double v = PDF_korb_get_number(p, doc, "%s", path.c_str());
            char num[32];
            snprintf(num, sizeof num, "%g", v);
            answers.push_back(num);
        }
        PDF_CATCH(p) { answers.push_back("error " + std::to_string(PDF_get_errnum(p))); }
        PDF_delete(p);
    }
    return answers;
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
        // a damaged attribute fails the page that uses it, no other
        {"page2-mediabox-damaged.pdf", {p1, "error 4339", p3, "error 4100"}},
        {"page2-rotate-string.pdf", {p1, "error 4339", p3, "error 4100"}},
        {"page2-mediabox-loop.pdf", {p1, "error 4350", p3, "error 4100"}},
        {"root-mediabox-short.pdf", {p1, p2, p3, "error 4100"}},
        {"root-mediabox-string.pdf", {p1, p2, p3, "error 4100"}},
        // an entry that leads back into the tree is left out, so page 3 keeps its number
        {"kids-cycle-inside-node.pdf", {p1, p2, p3, "error 4100"}},
        // a node listed twice holds its pages twice; a page two nodes list has two numbers
        {"kids-node-twice.pdf", {p1, p2, p1, p2, "error 4100"}},
        {"kids-page-in-two-nodes.pdf", {p1, p2, p2, p3, "error 4100"}},
        // a /Kids array that never closes: what it read before the end stays
        {"kids-unclosed-into-xref.pdf",
         {p1, "error 4348", "error 4348", "error 4348", "error 4100"}},
        {"kids-unclosed.pdf", {p1, "error 4100"}},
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
        // the object query counts the pages a client can open, each at the import's number,
        // and fails only the sizes of the pages the import fails
        std::vector<std::string> paths = {"length:pages"};
        for (size_t i = 0; i + 1 < r.pages.size(); ++i)
            paths.push_back("pages[" + std::to_string(i) + "]/width");
        std::vector<std::string> answers = QueryEach(Fixture(r.file), paths);
        EXPECT_EQ(answers[0], std::to_string(r.pages.size() - 1)) << r.file;
        for (size_t i = 0; i + 1 < r.pages.size(); ++i)
        {
            bool fails = r.pages[i].rfind("error", 0) == 0;
            EXPECT_EQ(answers[i + 1].rfind("error", 0) == 0 ? "fails" : answers[i + 1],
                      fails ? "fails" : "300")
                << r.file << ", pages[" << i << "]/width";
        }
    }
}

// The sound pages of a source with a damaged page or with numbers no reader takes as 64-bit
// integers look as the source's pages do; qpdf passes every output (the numbers are written
// within the bound of the writer's own, with warning 1906).
TEST(DamagedPageTree, SoundPagesLookAsInTheSource)
{
    struct Row
    {
        const char *file;
        std::vector<int> pages; // the source page of each ask, 0 for one that fails
    } rows[] = {
        {"page2-mediabox-damaged.pdf", {1, 0, 3}},
        {"root-mediabox-short.pdf", {1, 2, 3}},
        {"kids-cycle-inside-node.pdf", {1, 2, 3}},
        {"font-numbers-exponent.pdf", {1, 2, 3}},
    };
    for (const Row &r : rows)
    {
        std::string out = vtest::TempPath(std::string("px-") + r.file);
        std::vector<int> placed;
        std::vector<std::string> got = ImportEachPageTwice(Fixture(r.file), out, (int)r.pages.size(), &placed);
        ASSERT_EQ(placed.size(), 2 * r.pages.size()) << r.file << ": " << got[0];
        for (size_t i = 0; i < r.pages.size(); ++i)
        {
            if (r.pages[i] == 0)
            {
                EXPECT_EQ(placed[i], 0) << r.file << ", page " << i + 1;
                continue;
            }
            ASSERT_NE(placed[i], 0) << r.file << ", page " << i + 1 << ": " << got[i];
            std::string want = Pixels(Fixture(r.file), r.pages[i]);
            ASSERT_FALSE(want.empty()) << r.file;
            EXPECT_EQ(Pixels(out, placed[i]), want) << r.file << ", page " << i + 1;
        }
    }
    std::string copied = vtest::ReadFile(vtest::TempPath("px-font-numbers-exponent.pdf"));
    EXPECT_EQ(copied.find("000000000000"), std::string::npos) << "no integer of 12 digits";
}

// Resources or fonts that are no dictionary: the page is imported as viewers show it, without
// the text they would name, and warning 4354 says why. Contents that are the page dictionary
// fail that page alone; the fonts the query finds on it are none, and the library object stays
// usable.
TEST(DamagedResources, ThePageIsImportedWithAWarningAndTheQueryAnswers)
{
    for (const char *file :
         {"resources-integer.pdf", "resources-array-inherited.pdf", "resources-font-array.pdf"})
    {
        std::string out = vtest::TempPath(std::string("res-") + file);
        std::string log = vtest::TempPath(std::string("res-") + file + ".log");
        unlink(log.c_str());
        PDF *p = PDF_new();
        int pg = -1;
        PDF_TRY(p)
        {
            PDF_set_option(p, ("logging={filename={" + log + "} classes={warning 1} flush}").c_str());
            PDF_begin_document(p, out.c_str(), 0, "");
            int doc = PDF_open_wex_document(p, Fixture(file).c_str(), 0, "");
            pg = PDF_open_wex_page(p, doc, 1, "errorpolicy=return");
            if (pg != -1)
            {
                PDF_begin_page_ext(p, 300, 200, "");
                PDF_fit_wex_page(p, pg, 0, 0, "");
                PDF_end_page_ext(p, "");
            }
            PDF_end_document(p, "");
        }
        PDF_CATCH(p) { ADD_FAILURE() << file << ": " << PDF_get_errmsg(p); }
        PDF_delete(p);
        ASSERT_NE(pg, -1) << file;
        EXPECT_QPDF_OK(out) << file;
        EXPECT_NE(vtest::ReadFile(log).find("4354"), std::string::npos) << file << ": " << vtest::ReadFile(log);
        EXPECT_EQ(Pixels(out, 1), Pixels(Fixture(file), 1)) << file;
    }
    std::string self = Fixture("contents-page-itself.pdf");
    std::vector<std::string> got = ImportEachPageTwice(self, vtest::TempPath("self.pdf"), 3);
    ASSERT_EQ(got.size(), 6u) << got[0];
    EXPECT_EQ(got[0], "error 4346");
    EXPECT_EQ(got[1], "Sound page 2");
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, "", 0, "");
        int doc = PDF_open_wex_document(p, self.c_str(), 0, "");
        EXPECT_EQ(PDF_korb_get_number(p, doc, "length:pages[0]/fonts"), 0);
        EXPECT_EQ(PDF_korb_get_number(p, doc, "length:pages[1]/fonts"), 1);
        EXPECT_EQ(PDF_korb_get_number(p, doc, "length:pages"), 3);
    }
    PDF_CATCH(p) { ADD_FAILURE() << PDF_get_errmsg(p); }
    PDF_delete(p);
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
