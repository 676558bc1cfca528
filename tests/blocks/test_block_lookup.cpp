// Block lookups that a page remembers: many fills of one imported page in any order, names
// that are absent, a Blocks dictionary damaged after its first entry, and the page opened
// again in a later output document, each fill finding what a fresh search would.
#include <string>

#include "../pdfread/reader_test_util.h"
#include "blockfill_test_util.h"

namespace
{

struct BlockLookupTest : vtest::BlockFillTest
{
    struct Fill
    {
        const char *block;
        int errnum; // 0: the fill succeeds
    };

    // A one-page source written as it stands, its Blocks dictionary `blocks` (object 5).
    static std::string RawBlockPage(const std::string &file, const std::string &blocks)
    {
        std::string pdf = rtest::Classic(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
             "/LastModified (D:20260101000000Z) /PieceInfo << /Vellox << /LastModified "
             "(D:20260101000000Z) /Private << /Version 10 /Blocks 5 0 R >> >> >> >>",
             "<< /Length 0 >>\nstream\n\nendstream", blocks},
            "/Root 1 0 R");
        return vtest::WriteTemp(file, pdf.data(), pdf.size());
    }

    // Fills the rows on `page` under errorpolicy=return, each with its name as its text.
    void FillRows(int page, const Fill *rows, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            SCOPED_TRACE(std::string("fill ") + std::to_string(i) + " " + rows[i].block);
            std::string text = std::string("text-") + rows[i].block;
            int result =
                PDF_fill_textblock(p, page, rows[i].block, text.c_str(), 0, "errorpolicy=return");
            EXPECT_EQ(rows[i].errnum == 0 ? 1 : -1, result) << PDF_get_errmsg(p);
            if (rows[i].errnum != 0)
            {
                EXPECT_EQ(rows[i].errnum, PDF_get_errnum(p));
            }
        }
    }
};

TEST_F(BlockLookupTest, FillsInAnyOrderFindEachBlockAlsoInALaterDocument)
{
    std::vector<vtest::BlockDef> defs;
    for (int i = 0; i < 5; ++i)
        defs.push_back({"b" + std::to_string(i), "Text", {20, 20.0 + 50 * i, 280, 60.0 + 50 * i},
                        {{"fontname", "type=string value=Helvetica"},
                         {"fontsize", "type=float value=10"}}});
    std::string src = WriteBlockPage("lookup-src.pdf", defs);
    // an absent name walks the whole dictionary; the Blocks found before and after it stay
    const Fill first[] = {{"b3", 0}, {"b0", 0},    {"nope", 2268}, {"b4", 0},
                          {"b3", 0}, {"nope", 2268}, {"b1", 0},    {"b2", 0}};
    int page = PlacePage("lookup1.pdf", src);
    FillRows(page, first, sizeof first / sizeof *first);
    // the same page once more on a second output page
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 300, 300, "");
    PDF_fit_wex_page(p, page, 0, 0, "");
    const Fill again[] = {{"b4", 0}, {"b1", 0}};
    FillRows(page, again, sizeof again / sizeof *again);
    Finish();
    std::string text = vtest::PdfToText(path);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NE(std::string::npos, text.find("text-b" + std::to_string(i))) << text;
    }
    // a later document opens the page anew: its record starts without the earlier lookups
    page = PlacePage("lookup2.pdf", src);
    const Fill later[] = {{"b2", 0}, {"nope", 2268}, {"b0", 0}};
    FillRows(page, later, sizeof later / sizeof *later);
    PDF_close_wex_page(p, page);
    Finish();
    text = vtest::PdfToText(path);
    EXPECT_NE(std::string::npos, text.find("text-b2")) << text;
    EXPECT_NE(std::string::npos, text.find("text-b0")) << text;
    EXPECT_EQ(std::string::npos, text.find("text-b4")) << text;
}

TEST_F(BlockLookupTest, DamageAfterTheFirstBlockRaisesOnEveryLookupThatReachesIt)
{
    auto block = [](const std::string &name, int y) {
        return "<< /Type /Block /Name /" + name + " /Subtype /Text /Rect [20 " +
               std::to_string(y) + " 280 " + std::to_string(y + 30) +
               "] /fontname (Helvetica) /fontsize 10 >>";
    };
    std::string src = RawBlockPage("lookup-damaged.pdf", "<< /b1 " + block("b1", 200) + " 7 " +
                                                             block("x", 100) + " /b2 " +
                                                             block("b2", 50) + " >>");
    const Fill rows[] = {{"b1", 0},    {"b2", 4302}, {"b1", 0},
                         {"nope", 4302}, {"b2", 4302}, {"b1", 0}};
    int page = PlacePage("lookup3.pdf", src);
    FillRows(page, rows, sizeof rows / sizeof *rows);
    Finish();
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(std::string::npos, text.find("text-b1")) << text;
    EXPECT_EQ(std::string::npos, text.find("text-b2")) << text;
}



// A Block made through the object-creation calls under a name in the client's encoding is
// found by a fill with the same bytes: the key is stored in UTF-8, and the fill tries the
// name converted from the client's encoding after the bytes as given.
TEST_F(BlockLookupTest, NamesInEachEncodingAreFoundAgain)
{
    struct Row
    {
        const char *what;
        const char *encoding; // hypertextencoding of both
        const char *name;
    } rows[] = {
        {"Latin-1 bytes by default", "auto", "Gr\xFC\xDF" "e"},
        {"UTF-8 with its mark", "auto", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e"},
        {"ISO 8859-2", "iso8859-2", "\xB3\xF3" "d\xBC"},
        {"UTF-8 as unicode", "unicode", "Gr\xC3\xBC\xC3\x9F" "e"},
    };
    int i = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        PDF_set_option(p, (std::string("hypertextencoding=") + r.encoding).c_str());
        std::string src = WriteBlockPage(
            "names" + std::to_string(i) + ".pdf",
            {{r.name, "Text", {50, 50, 250, 100},
              {{"fontname", "type=string value=Helvetica"},
               {"fontsize", "type=integer value=12"},
               {"defaulttext", "type=string value=found"}}}});
        int page = PlacePage("filled" + std::to_string(i++) + ".pdf", src);
        EXPECT_EQ(1, PDF_fill_textblock(p, page, r.name, "", 0, "errorpolicy=return"))
            << PDF_get_errmsg(p);
        Finish();
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("found"));
    }
}

// A source whose Blocks dictionary stores a key as UTF-8 text, with or without its byte
// order mark: a client names the Block in its own encoding, as UTF-8 with or without the
// mark, and the fill finds it whichever form the file stores.
TEST_F(BlockLookupTest, KeysStoredAsUtf8TextAreFoundByTheirTextInAnyClientForm)
{
    struct Row
    {
        const char *what;
        const char *key;      // the key as the file stores it, in name syntax
        const char *encoding; // the client's hypertextencoding
        const char *name;     // the name the client passes
    } rows[] = {
        {"marked key, winansi name", "#EF#BB#BFcaf#C3#A9", "winansi", "caf\xE9"},
        {"marked key, UTF-8 name", "#EF#BB#BFcaf#C3#A9", "unicode", "caf\xC3\xA9"},
        {"marked key, marked name", "#EF#BB#BFcaf#C3#A9", "auto", "\xEF\xBB\xBF" "caf\xC3\xA9"},
        {"plain key, winansi name", "caf#C3#A9", "winansi", "caf\xE9"},
        {"plain key, marked name", "caf#C3#A9", "auto", "\xEF\xBB\xBF" "caf\xC3\xA9"},
    };
    int i = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string src = RawBlockPage(
            "keyform" + std::to_string(i) + ".pdf",
            std::string("<< /other << /Type /Block /Name /other /Subtype /Text /Rect [20 20 280 "
                        "50] /fontname (Helvetica) /fontsize 10 >> /") +
                r.key + " << /Type /Block /Name /" + r.key +
                " /Subtype /Text /Rect [20 200 280 230] /fontname (Helvetica) /fontsize 10 "
                "/defaulttext (found) >> >>");
        PDF_set_option(p, (std::string("hypertextencoding=") + r.encoding).c_str());
        int page = PlacePage("keyform-out" + std::to_string(i++) + ".pdf", src);
        EXPECT_EQ(1, PDF_fill_textblock(p, page, r.name, "", 0, "errorpolicy=return"))
            << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
        Finish();
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("found"));
    }
}

} // namespace
