// Sources of other writers whose structure is shaped or damaged in ways the tree alone does
// not show (tests/fixtures/tagimport, made by tools/make_tagimport_fixtures.py): content the
// parent tree gives to elements whose /Pg names another page, elements with many attribute
// dictionaries, a section around every page.
#include "tagimport_util.h"

#include <regex>

namespace
{

std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/tagimport/" + name;
}

std::string Tree(const std::string &pdf)
{
    return itest::StructTree(pdf);
}

// Pages `pages` of `src` opened with errorpolicy=return and, when they open, placed each on
// a page of its own inside the client's Document; the error numbers of the openings.
std::vector<int> PlacePages(const std::string &out, const std::string &src,
                            const std::vector<int> &pages, std::string *msg)
{
    std::vector<int> errnums;
    itest::WriteDocument(out, "tagged=true",
                         [&](PDF *p)
                         {
                             int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
                             for (int n : pages)
                             {
                                 int pg = PDF_open_wex_page(p, doc, n, "errorpolicy=return");
                                 errnums.push_back(pg == -1 ? PDF_get_errnum(p) : 0);
                                 if (pg == -1)
                                 {
                                     *msg = PDF_get_errmsg(p);
                                     continue;
                                 }
                                 PDF_begin_page_ext(p, 300, 300, "");
                                 PDF_fit_wex_page(p, pg, 0, 0, "");
                                 PDF_end_page_ext(p, "");
                                 PDF_close_wex_page(p, pg);
                             }
                             PDF_close_wex_document(p, doc);
                         });
    return errnums;
}

// The parent tree names the elements a page's marked content belongs to: content it gives
// to an element whose /Pg names another page is that element's on the page it is on, so the
// page opens with its structure and its placement raises nothing. Where no reference can be
// moved (the element's MCID is its page's own by that page's entry, or it holds no such
// MCID) the page is refused at its opening, under its error policy, rather than placed as
// content of no element and refused where it is placed.
TEST(TagImportSources, ContentGoesWithThePageItIsOn)
{
    struct Case
    {
        const char *fixture;
        std::vector<int> errnums; // of opening pages 1 and 2
        const char *tree;
    };
    const char *both = "Document\n  P (block)\n    \"Page one\"\n  P (block)\n    \"Page two\"\n";
    const char *first =
        "Document\n  P (block)\n    \"Page one end\"\n  P (block)\n    \"Page one\"\n";
    const Case cases[] = {
        {"pg-names-another-page.pdf", {0, 0}, both},
        {"pg-names-another-page-kept.pdf", {0, 4302}, first},
        {"pg-names-no-mcid-of-it.pdf", {0, 4302}, "Document\n  P (block)\n    \"Page one\"\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const std::string src = Fixture(c.fixture);
        std::string out = vtest::TempPath("pg-out.pdf"), msg;
        EXPECT_EQ(PlacePages(out, src, {1, 2}, &msg), c.errnums) << msg;
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), c.tree);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
        if (c.errnums[1] != 0)
        {
            EXPECT_EQ(msg.rfind("PDF format error in file '" + src + "'", 0), 0u) << msg;
            EXPECT_NE(msg.find("(pdf_tagged_import 2)"), std::string::npos) << msg;
        }
    }
    // the moved content is the page's alone: page 2 by itself, and page 1 without it
    for (int n : {1, 2})
    {
        SCOPED_TRACE(n);
        std::string out = vtest::TempPath("pg-one-out.pdf"), msg;
        EXPECT_EQ(PlacePages(out, Fixture("pg-names-another-page.pdf"), {n}, &msg),
                  std::vector<int>{0})
            << msg;
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), n == 1 ? "Document\n  P (block)\n    \"Page one\"\n"
                                    : "Document\n  P (block)\n    \"Page two\"\n");
    }
}

// Every dictionary of an /A array comes along with its owner; of the entries of one owner
// that give a name anew, the last counts, since the item writes one dictionary an owner.
TEST(TagImportSources, AttributeArraysComeAlongWhole)
{
    const std::string src = Fixture("attribute-array.pdf");
    std::string out = vtest::TempPath("attribute-array-out.pdf"), msg;
    EXPECT_EQ(PlacePages(out, src, {1}, &msg), std::vector<int>{0}) << msg;
    ASSERT_QPDF_OK(out);
    // (qpdf --check above finds a name given twice in one dictionary)
    std::string p = vtest::QdfObjectWith(vtest::QdfText(out), "/RowSpan");
    std::vector<std::string> attrs;
    std::regex entry("/(SpaceBefore|RowSpan|ListNumbering) (\\S+)");
    for (auto e = std::sregex_iterator(p.begin(), p.end(), entry); e != std::sregex_iterator(); ++e)
        attrs.push_back((*e)[0].str());
    std::sort(attrs.begin(), attrs.end());
    EXPECT_EQ(attrs, (std::vector<std::string>{"/ListNumbering /Decimal", "/RowSpan 37",
                                               "/SpaceBefore 38"}))
        << p;
    for (const char *owner : {"/O /Table\\s+/RowSpan 37", "/ListNumbering /Decimal\\s+/O /List",
                              "/O /Layout\\s+/SpaceBefore 38"})
        EXPECT_TRUE(std::regex_search(p, std::regex(owner))) << owner << p;
}

// One Sect around the paragraphs of every page: each placed page gets a Sect of its own
// holding that page's paragraphs in their order, whichever pages are placed and in which
// order.
TEST(TagImportSources, ASectionAroundEveryPageIsPlacedPageByPage)
{
    const std::string src = Fixture("section-around-every-page.pdf");
    auto sect = [](int page)
    {
        std::string s = "  Sect\n";
        for (int i = 1; i <= 2; ++i)
            s += "    P (block)\n      \"Page " + std::to_string(page) + " paragraph " +
                 std::to_string(i) + "\"\n";
        return s;
    };
    const std::vector<int> orders[] = {{1, 2, 3, 4, 5, 6}, {5, 2}, {6}};
    for (const std::vector<int> &pages : orders)
    {
        std::string out = vtest::TempPath("section-out.pdf"), msg;
        EXPECT_EQ(PlacePages(out, src, pages, &msg), std::vector<int>(pages.size(), 0)) << msg;
        ASSERT_QPDF_OK(out);
        std::string expected = "Document\n";
        for (int n : pages)
            expected += sect(n);
        EXPECT_EQ(Tree(out), expected);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

} // namespace
