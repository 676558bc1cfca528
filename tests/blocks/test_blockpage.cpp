// Blocks as the contents of textflow variables (option blockpage): the Block's formatting and
// default text flow with the text, a text line, an image or a page of a PDF Block goes into
// the box the flow reserves, statuses decide what the Block gives, and a Block's error fails
// the variable with its message.
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../pdfread/reader_test_util.h"
#include "blockfill_test_util.h"

namespace
{
using vtest::BlockDef;

constexpr int kMid = 100;

struct BlockPageTest : vtest::BlockFillTest
{
    std::string dir; // the search path: mid.bmp and inner.pdf
    std::string source;

    void SetUp() override
    {
        BlockFillTest::SetUp();
        dir = vtest::TempPath("bpsearch");
        mkdir(dir.c_str(), 0700);
        std::string mid = vtest::SolidBmp("mid.bmp", kMid);
        rename(mid.c_str(), (dir + "/mid.bmp").c_str());
        WriteInner(dir + "/inner.pdf");
        const std::pair<std::string, std::string> helv = {"fontname", "type=string value=Helvetica"};
        auto size = [](int s) {
            return std::pair<std::string, std::string>{"fontsize",
                                                       "type=float value=" + std::to_string(s)};
        };
        auto text = [](const std::string &t) {
            return std::pair<std::string, std::string>{"defaulttext", "type=string value={" + t + "}"};
        };
        auto status = [](const std::string &s) {
            return std::pair<std::string, std::string>{"Status", "type=name value=" + s};
        };
        const std::pair<std::string, std::string> flows = {"textflow", "type=boolean value=true"};
        source = WriteBlockPage(
            "bpsource.pdf",
            {
                {"addr", "Text", {20, 200, 200, 280},
                 {flows, helv, size(14), {"fillcolor", "type=color value={rgb 1 0 0}"},
                  text("Default Street")}},
                {"greet", "Text", {20, 150, 200, 180}, {helv, size(24), text("Welcome")}},
                {"fixed", "Text", {20, 100, 200, 130}, {flows, helv, size(10), status("static"), text("Fixed")}},
                {"igndef", "Text", {20, 100, 200, 130},
                 {flows, helv, size(10), status("ignoredefault"), text("Unused")}},
                {"quiet", "Text", {20, 100, 200, 130},
                 {flows, helv, size(30), status("ignore"), text("Hidden")}},
                {"logo", "Image", {220, 220, 280, 280}, {{"defaultimage", "type=string value=mid.bmp"}}},
                {"logoigndef", "Image", {220, 220, 280, 280},
                 {status("ignoredefault"), {"defaultimage", "type=string value=mid.bmp"}}},
                {"inner", "PDF", {220, 150, 280, 210}, {{"defaultpdf", "type=string value=inner.pdf"}}},
                {"innerp5", "PDF", {220, 150, 280, 210},
                 {{"defaultpdf", "type=string value=inner.pdf"}, {"defaultpdfpage", "type=integer value=5"}}},
                {"badsize", "Text", {20, 20, 200, 50}, {flows, helv, {"fontsize", "type=string value=big"}}},
                {"badlang", "Text", {20, 20, 200, 50}, {flows, helv, size(10), {"language", "type=string value={en>x}"}}},
                {"nofont", "Text", {20, 20, 200, 50}, {flows, {"fontname", "type=string value=NoSuchFont"}, size(10)}},
                {"spaced", "Text", {20, 20, 200, 50},
                 {flows, helv, size(10), {"leading", "type=float value=40"},
                  text("one two three four five six seven eight nine ten eleven twelve thirteen "
                       "fourteen fifteen sixteen")}},
                {"gfx", "Graphics", {220, 20, 280, 80}, {{"defaultgraphics", "type=string value=none.svg"}}},
            });
        PDF_set_option(p, ("SearchPath={{" + dir + "}}").c_str());
    }
    // A 100 x 100 page painted mid grey.
    void WriteInner(const std::string &file)
    {
        ASSERT_EQ(1, PDF_begin_document(p, file.c_str(), 0, ""));
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_setcolor(p, "fill", "gray", kMid / 255.0, 0, 0, 0);
        PDF_rect(p, 0, 0, 100, 100);
        PDF_fill(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    static std::string On(int page, const std::string &more = "")
    {
        return "blockpage=" + std::to_string(page) + (more.empty() ? "" : " " + more);
    }
    // Fits `text` (variables substituted) in Helvetica 10 into 20 20 280 120; the words placed.
    void Flow(const std::string &text, const std::string &opts = "")
    {
        int tf = PDF_create_textflow(
            p, text.c_str(), 0, ("fontname=Helvetica encoding=unicode textformat=utf8 fontsize=10 substitute " + opts).c_str());
        ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
        PDF_fit_textflow(p, tf, 20, 20, 280, 120, "");
        PDF_delete_textflow(p, tf);
    }
    // Places page 1 of `src` in `out`, sets variable `block` from the Block of that name with
    // the call's text and options, fits `flow` and ends the document.
    void FillFlow(const std::string &out, const std::string &src, const char *block,
                  const char *text, const std::string &opts, const std::string &flow,
                  const std::string &flowopts = "")
    {
        int page = PlacePage(out, src);
        ASSERT_EQ(1, PDF_set_textflow_variable(p, block, 0, text, 0, On(page, opts).c_str()))
            << PDF_get_errmsg(p);
        Flow(flow, flowopts);
        Finish();
    }
    // Every word poppler finds lies in the box Flow fits into.
    void ExpectInFlowBox()
    {
        for (const vtest::PdfWord &w : vtest::PdfToTextWords(path, 1))
        {
            EXPECT_GE(w.x0, 19) << w.text;
            EXPECT_LE(w.x1, 281) << w.text;
            EXPECT_GE(300 - w.y1, 17) << w.text;
            EXPECT_LE(300 - w.y0, 121) << w.text;
        }
    }
    // How many pixels of poppler's rendering have grey level `level` (+-2): the edges of
    // text have a few.
    int CountGray(int level)
    {
        GrayAt(0, 0);
        int n = 0;
        for (unsigned char g : pixels)
            n += g >= level - 2 && g <= level + 2;
        return n;
    }
    // The images pdfimages lists in the document.
    int Images()
    {
        std::string out;
        vtest::RunCommand("pdfimages -list " + vtest::ShellQuote(path), &out);
        int lines = 0;
        for (char c : out)
            lines += c == '\n';
        return lines - 2;
    }
};

// The Block's font, size and colour apply to the variable's text, its default text is the
// variable's when the call gives none, and the text flows inside the fitted box.
TEST_F(BlockPageTest, TextflowBlockGivesFormattingAndDefaultText)
{
    FillFlow("flow.pdf", source, "addr", "", "", "To $(addr) now");
    ExpectInFlowBox();
    std::string all;
    double to = 0, street = 0;
    for (const vtest::PdfWord &w : vtest::PdfToTextWords(path, 1))
    {
        all += (all.empty() ? "" : " ") + w.text;
        if (w.text == "To")
            to = w.y1 - w.y0;
        if (w.text == "Street")
            street = w.y1 - w.y0;
    }
    EXPECT_EQ("To Default Street now", all);
    // 14 against 10 points
    EXPECT_GT(street, to * 1.25);
    EXPECT_NE(std::string::npos, vtest::QdfText(path).find("1 0 0 rg")) << "the Block's red";
}

// What the Block's status and the call's text give the variable: the words of "A $(v) B".
TEST_F(BlockPageTest, StatusDecidesBetweenCallTextAndDefaultText)
{
    struct Row
    {
        const char *fault, *block, *text, *words;
    } rows[] = {
        {"the call's text wins over the default", "addr", "Mine", "A Mine B"},
        {"static takes the default over the call's text", "fixed", "Mine", "A Fixed B"},
        {"ignoredefault never takes the default", "igndef", "", "A B"},
        {"ignoredefault keeps the call's text", "igndef", "Mine", "A Mine B"},
        {"ignore gives nothing: the call's text as it is", "quiet", "Mine", "A Mine B"},
        {"a Block the page does not have is no error", "absent", "Mine", "A Mine B"},
        // a variable places only images and imported pages: the default SVG is never opened
        {"a Graphics Block gives nothing: the call's text as it is", "gfx", "Mine", "A Mine B"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.fault);
        FillFlow(std::string(row.block) + ".pdf", source, row.block, row.text,
                 "deletepolicy=endpage", std::string("A $(") + row.block + ") B");
        EXPECT_EQ(row.words, vtest::PdfToText(path).substr(0, strlen(row.words)));
        pixels.clear();
    }
}

// The Block's leading spaces the lines of the variable's text as it would in a fill.
TEST_F(BlockPageTest, TheBlocksLeadingAppliesToTheVariable)
{
    FillFlow("spaced.pdf", source, "spaced", "", "", "$(spaced)");
    std::vector<double> lines; // the tops of the lines poppler finds, in reading order
    for (const vtest::PdfWord &w : vtest::PdfToTextWords(path, 1))
    {
        if (lines.empty() || w.y0 > lines.back() + 1)
            lines.push_back(w.y0);
    }
    ASSERT_GE(lines.size(), 2u) << "the text wraps";
    // 40 between baselines, not the font's 12 or so
    EXPECT_NEAR(40, lines[1] - lines[0], 1);
}

// A text Block without textflow is a text line placed into the box the flow reserves.
TEST_F(BlockPageTest, TextLineBlockGoesIntoTheReservedBox)
{
    FillFlow("line.pdf", source, "greet", "", "", "Hello $(greet) there", "fontsize=20");
    // poppler joins the words around the box the line fills
    EXPECT_EQ("HelloWelcomethere", vtest::PdfToText(path).substr(0, 17));
    ExpectInFlowBox();
}

// Image and PDF Blocks load their default files into the reserved box; the variable owns what
// it loaded: the document of a PDF Block is closed with the variable's page.
TEST_F(BlockPageTest, ImageAndPdfBlocksLoadTheirDefaults)
{
    for (const char *block : {"logo", "inner"})
    {
        SCOPED_TRACE(block);
        int page = PlacePage(std::string(block) + ".pdf", source);
        // the next document handle while only the source is open
        int probe = PDF_open_wex_document(p, source.c_str(), 0, "");
        PDF_close_wex_document(p, probe);
        ASSERT_EQ(1, PDF_set_textflow_variable(p, block, 0, "", 0,
                                               On(page, "deletepolicy=endpage").c_str()))
            << PDF_get_errmsg(p);
        Flow(std::string("Logo $(") + block + ") end", "fontsize=40");
        PDF_end_page_ext(p, "");
        // the variable went with the page, and so did what it opened
        EXPECT_EQ(probe, PDF_open_wex_document(p, source.c_str(), 0, ""));
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        EXPECT_GT(CountGray(kMid), 600) << "the default content fills the box";
        EXPECT_EQ(std::string(block) == "logo" ? 1 : 0, Images());
        pixels.clear();
    }
}

// A variable that outlives the document (deletepolicy endobj) keeps no document of a Block
// open beyond it, nor does one deleted with the document.
TEST_F(BlockPageTest, DefaultPdfOfAVariableEndsWithTheDocument)
{
    for (const char *policy : {"deletepolicy=endobj", "deletepolicy=enddoc"})
    {
        SCOPED_TRACE(policy);
        int page = PlacePage("enddoc.pdf", source);
        int probe = PDF_open_wex_document(p, source.c_str(), 0, "");
        PDF_close_wex_document(p, probe);
        ASSERT_EQ(1, PDF_set_textflow_variable(p, "inner", 0, "", 0, On(page, policy).c_str()))
            << PDF_get_errmsg(p);
        Flow("Logo $(inner) end", "fontsize=40");
        Finish();
        EXPECT_EQ(probe, PDF_open_wex_document(p, source.c_str(), 0, ""));
        PDF_close_wex_document(p, probe);
        pixels.clear();
    }
}

// Defining a variable again closes the document its earlier definition opened for a PDF
// Block; the new definition still places its page.
TEST_F(BlockPageTest, ARedefinedVariableClosesWhatItOpenedBefore)
{
    int page = PlacePage("redefined.pdf", source);
    int probe = PDF_open_wex_document(p, source.c_str(), 0, "");
    PDF_close_wex_document(p, probe);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(1, PDF_set_textflow_variable(p, "inner", 0, "", 0, On(page).c_str()))
            << PDF_get_errmsg(p);
    }
    // the first definition's document is closed: its handle is free again
    int next = PDF_open_wex_document(p, source.c_str(), 0, "");
    EXPECT_EQ(probe, next);
    PDF_close_wex_document(p, next);
    Flow("Logo $(inner) end", "fontsize=40");
    Finish();
    EXPECT_GT(CountGray(kMid), 600) << "the second definition's page fills the box";
}

// A default PDF whose page does not exist fails the fill and the variable and leaves no
// document open.
TEST_F(BlockPageTest, DefaultPdfWithoutItsPageIsClosedAgain)
{
    int page = PlacePage("nopage.pdf", source);
    int probe = PDF_open_wex_document(p, source.c_str(), 0, "");
    PDF_close_wex_document(p, probe);
    EXPECT_EQ(-1, PDF_fill_pdfblock(p, page, "innerp5", -1, "errorpolicy=return"));
    EXPECT_NE(0, PDF_get_errnum(p));
    EXPECT_EQ(-1, PDF_set_textflow_variable(p, "innerp5", 0, "", 0,
                                            On(page, "errorpolicy=return").c_str()));
    EXPECT_NE(0, PDF_get_errnum(p));
    EXPECT_EQ(probe, PDF_open_wex_document(p, source.c_str(), 0, ""));
    Finish();
}

// An image Block with ignoredefault and no content of the variable loads nothing, but the
// variable is set; ignore gives nothing at all.
TEST_F(BlockPageTest, ImageBlockWithoutContentLoadsNothing)
{
    FillFlow("noimage.pdf", source, "logoigndef", "", "", "Logo $(logoigndef) end",
             "fontsize=40");
    EXPECT_EQ(0, Images());
    EXPECT_LT(CountGray(kMid), 100);
}

// The PDFDocEncoding and UTF-8 marked default texts of a hand-made page both become the
// same UTF-8 text.
TEST_F(BlockPageTest, DefaultTextEncodingsAreHonoured)
{
    struct Row
    {
        const char *fault, *text;
    } rows[] = {
        {"PDFDocEncoding", "(M\\374ller)"},
        {"UTF-16BE with its mark", "<FEFF004D00FC006C006C00650072>"},
        {"UTF-8 with its mark", "<EFBBBF4DC3BC6C6C6572>"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.fault);
        std::string raw = Path("raw.pdf");
        std::string blocks = std::string("<< /v << /Subtype /Text /Rect [20 20 200 50] /textflow true "
                                         "/fontname (Helvetica) /fontsize 12 /defaulttext ") +
                             row.text + " >> >>";
        std::vector<std::string> objs = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << >>"
            " /PieceInfo << /Vellox << /LastModified (D:20260101000000Z) /Private << /Version 10"
            " /Blocks " + blocks + " >> >> >> >>",
            "<< /Length 0 >>\nstream\n\nendstream"};
        std::string doc = rtest::Classic(objs, "/Root 1 0 R", "", "1.7");
        FILE *f = fopen(raw.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(doc.data(), 1, doc.size(), f);
        fclose(f);
        EXPECT_QPDF_OK(raw);
        FillFlow("enc.pdf", raw, "v", "", "", "$(v)");
        EXPECT_EQ("M\xC3\xBCller", vtest::PdfToText(path).substr(0, 7));
    }
}

// A Block's error fails the variable with its message; a variable of that name stays as it
// was.
TEST_F(BlockPageTest, BlockErrorsFailTheVariable)
{
    struct Row
    {
        const char *fault, *block;
        bool place;
        int errnum;
        const char *msg; // "$SRC": the source's file name
    } rows[] = {
        {"the page is not placed", "addr", false, 2272,
         "Can't process Blocks before page has been placed (file '$SRC', page 1)"},
        {"a property of the wrong type", "badsize", true, 2262,
         "Invalid type for property 'fontsize' of Block 'badsize' (file '$SRC', page 1)"},
        {"a text from the file that would end the inline list", "badlang", true, 2278,
         "Block 'badlang' has invalid value in property 'language' (file '$SRC', page 1)"},
        {"the Block's font does not load", "nofont", true, 2516,
         "Font 'NoSuchFont' with encoding 'unicode': Font file (AFM, PFM, TTF, OTF etc.) or host "
         "font not found (name its file with option 'FontOutline', 'FontAFM' or 'FontPFM', or add "
         "its folder to 'SearchPath')"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.fault);
        path = Path("err.pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        int doc = PDF_open_wex_document(p, source.c_str(), 0, "");
        int page = PDF_open_wex_page(p, doc, 1, "");
        PDF_begin_page_ext(p, 300, 300, "");
        if (row.place)
            PDF_fit_wex_page(p, page, 0, 0, "");
        ASSERT_EQ(1, PDF_set_textflow_variable(p, row.block, 0, "Before", 0, ""));
        EXPECT_EQ(-1, PDF_set_textflow_variable(p, row.block, 0, "", 0,
                                                On(page, "errorpolicy=return").c_str()));
        EXPECT_EQ(row.errnum, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        {
            std::string msg = row.msg;
            size_t at = msg.find("$SRC");
            if (at != std::string::npos)
                msg.replace(at, 4, source);
            EXPECT_EQ(msg, PDF_get_errmsg(p));
        }
        Flow(std::string("$(") + row.block + ")");
        Finish();
        EXPECT_EQ("Before", vtest::PdfToText(path).substr(0, 6));
    }
}

// The hostile pages of the fill tests as variables: every Block of each page, by the keys
// the page has and by names that look like paths, sets its variable or fails with a numbered
// error, and a flow of all of them still makes a sound file.
TEST_F(BlockPageTest, HostileBlocksSetTheirVariablesOrFail)
{
    struct Row
    {
        const char *file, *block;
        int errnum; // of that Block's variable, 0 when it is set
    } checked[] = {
        {"valid-text-block", "b1", 0},
        {"version-11", "b1", 2260},
        {"blocks-is-array", "b1", 2266},
        {"brace-in-font-name", "b1", 2516},
        {"default-files-outside", "abs", 1008},
        {"default-files-outside", "up", 1008},
        {"names-with-path-characters", "/Root", 0},
        {"utf8-bom-strings", "b1", 0},
    };
    const char *files[] = {"bad-values", "block-is-its-own-dict", "blocks-is-array",
                           "blocks-is-integer", "blocks-is-string", "blocks-reference-loop",
                           "brace-in-font-name", "deep-nested-value", "default-files-outside",
                           "huge-strings", "key-not-a-name", "names-with-path-characters",
                           "rect-reference-loop", "truncated-in-blocks", "utf8-bom-strings",
                           "valid-text-block", "version-10-9", "version-11",
                           "version-is-string", "version-missing"};
    int n = 0;
    size_t seen = 0; // rows of `checked` met
    for (const char *file : files)
    {
        SCOPED_TRACE(file);
        std::string src = vtest::BlockFixtures() + "/" + file + ".pdf";
        path = Path("hostile" + std::to_string(n++) + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "errorpolicy=return");
        ASSERT_GE(doc, 0) << PDF_get_errmsg(p);
        int page = PDF_open_wex_page(p, doc, 1, "errorpolicy=return");
        ASSERT_GE(page, 0) << PDF_get_errmsg(p);
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_fit_wex_page(p, page, 0, 0, "");
        std::vector<std::string> names = {"b1", "a/b", "x[0]", "/Root", "Root"};
        const char *blocks = "pages[0]/PieceInfo/Vellox/Private/Blocks";
        // the keys of a /Blocks dictionary (6), where the page has one
        int keys = PDF_korb_get_number(p, doc, "type:%s", blocks) == 6
                       ? (int)PDF_korb_get_number(p, doc, "length:%s", blocks)
                       : 0;
        for (int i = 0; i < keys && i < 32; ++i)
        {
            const char *key = PDF_korb_get_string(p, doc, "%s[%d].key", blocks, i);
            if (key != nullptr && *key != 0)
                names.push_back(key);
        }
        std::string flow;
        for (const std::string &name : names)
        {
            SCOPED_TRACE(name);
            int r = PDF_set_textflow_variable(p, name.c_str(), 0, "", 0,
                                              On(page, "errorpolicy=return").c_str());
            EXPECT_TRUE(r == 1 || (r == -1 && PDF_get_errnum(p) != 0)) << r;
            for (const Row &row : checked)
                if (row.file == std::string(file) && row.block == name)
                {
                    ++seen;
                    EXPECT_EQ(row.errnum == 0 ? 1 : -1, r);
                    if (row.errnum != 0)
                    {
                        EXPECT_EQ(row.errnum, PDF_get_errnum(p)) << PDF_get_errmsg(p);
                    }
                }
            if (r == 1 && name.find_first_of("()$") == std::string::npos)
                flow += "$(" + name + ") ";
        }
        Flow(flow + "end", "fontsize=12");
        PDF_end_page_ext(p, "");
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
    }
    EXPECT_LE(sizeof checked / sizeof checked[0], seen);
}

// Every allocation of variables from text and image Blocks can fail: the run ends in 1000
// with nothing leaked and no descriptor left open.
TEST_F(BlockPageTest, EveryFailingAllocationOfABlockVariableIsReleased)
{
    // the sweep's objects count their own allocations: the fixture's goes first
    PDF_delete(p);
    p = nullptr;
    std::string out = Path("alloc.pdf");
    std::string search = "SearchPath={{" + dir + "}}";
    int set = 0; // variables of the last run that were set
    vtest::AllocationSweep(out, 100000, [&](PDF *q) {
        set = 0;
        return VTEST_PDF_ERRNUM(q, {
            PDF_set_option(q, search.c_str());
            if (PDF_begin_document(q, out.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(q);
                pdf_exit_try(q);
                return recorded;
            }
            int doc = PDF_open_wex_document(q, source.c_str(), 0, "");
            PDF_begin_page_ext(q, 300, 300, "");
            int page = PDF_open_wex_page(q, doc, 1, "");
            PDF_fit_wex_page(q, page, 0, 0, "");
            // no std::string in the frames an error jumps over
            char opts[64];
            snprintf(opts, sizeof opts, "blockpage=%d", page);
            set += PDF_set_textflow_variable(q, "addr", 0, "", 0, opts) == 1;
            snprintf(opts, sizeof opts, "blockpage=%d deletepolicy=endpage", page);
            set += PDF_set_textflow_variable(q, "logo", 0, "", 0, opts) == 1;
            int tf = PDF_create_textflow(q, "To $(addr) $(logo)", 0,
                                         "fontname=Helvetica encoding=unicode textformat=utf8 "
                                         "fontsize=20 substitute");
            PDF_fit_textflow(q, tf, 20, 20, 280, 120, "");
            PDF_end_page_ext(q, "");
            PDF_close_wex_document(q, doc);
            PDF_end_document(q, "");
        });
    });
    EXPECT_EQ(2, set);
}

} // namespace
