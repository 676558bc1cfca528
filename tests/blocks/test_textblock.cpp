// Text Blocks of imported pages filled as one line and as textflows: where the text lands,
// the frame drawn around it, the statuses, the errors with their texts, and Block data of
// files the library did not write.
#include "block_pages.h"

namespace
{

using btest::BlockDef;
using btest::FillPage;
using btest::Prop;
using btest::TextBlock;

// Base for the tests that go through p, which vtest::DocTest supplies. A test prepares a source
// page with Blocks, fills them through fp.page, calls fp.End() and then examines the finished file
// at `out`. The checks on `out` have to come after the end of the document, since they run on the
// written PDF and not on the state of p.
struct TextBlockTest : vtest::DocTest
{
    // Set by whichever helper opens the page: Prepare, TaggedFill or RawFill::Open. The error
    // tests also need `src`, because the messages quote the source file's name.
    std::string src, out;
    FillPage fp;

    // The source page with `blocks`, opened and placed on an output page of the same size.
    bool Prepare(const std::vector<BlockDef> &blocks, const std::string &fitopts = "",
                 double x = 0, double y = 0, double w = 400, double h = 300)
    {
        // Both names are fixed, so a test that calls Prepare once per table row overwrites the
        // files of the row before. A row therefore has to end its document and finish its checks
        // before the next call.
        src = Path("src.pdf");
        out = Path("out.pdf");
        // The source has to be on disk before Begin, which opens it by name. The result of Begin
        // goes back to the caller, who must stop on false because fp.page is used right
        // afterwards.
        btest::WriteBlockPage(src, blocks);
        return fp.Begin(p, src, out, w, h, fitopts, x, y);
    }

    // A tagged document `file`: a Block page with b1 (background and border) placed at x y
    // with `fitopts` as a Figure, b1 filled with `text` in a P, then `after` run. The QDF form
    // of the file, "" when the page could not be opened.
    template <typename F>
    std::string TaggedFill(const char *file, double x, double y, const char *fitopts,
                           const char *text, F &&after)
    {
        // Works without fp: the tagged document needs structure items opened around the placement
        // and around the fill, so the whole sequence from begin to end is written out here.
        src = Path("src.pdf");
        out = Path(file);
        btest::WriteBlockPage(src, {TextBlock("b1", 50, 100, 250, 130,
                                              {{"backgroundcolor", "type=color value={gray 0.8}"},
                                               {"bordercolor", "type=color value={gray 0}"}})});
        EXPECT_EQ(1, PDF_begin_document(p, out.c_str(), 0, "tagged=true"));
        PDF_set_option(p, "compress=0");
        int root = PDF_begin_item(p, "Document", "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        PDF_begin_page_ext(p, 400, 300, "");
        int page = PDF_open_wex_page(p, doc, 1, "usetags=false");
        EXPECT_GE(page, 0) << PDF_get_errmsg(p);
        // Leaves the document unfinished and hands back an empty string. Both callers search the
        // result and assert that something was found, so they stop there and don't go on to
        // examine an output that was never completed.
        if (page < 0)
            return "";
        // The Figure is closed before the P is opened, which makes them siblings under Document:
        // the placed page belongs to the Figure and the filled text to the P. Filling before the
        // end of the Figure would put the text into the wrong item.
        int fig = PDF_begin_item(p, "Figure", "Alt={the form}");
        PDF_fit_wex_page(p, page, x, y, fitopts);
        PDF_end_item(p, fig);
        int para = PDF_begin_item(p, "P", "");
        EXPECT_EQ(1, PDF_fill_textblock(p, page, "b1", text, 0, "")) << PDF_get_errmsg(p);
        PDF_end_item(p, para);
        // Runs after the P is closed but before the page ends, so whatever `after` writes follows
        // the fill in the same page content. The framing test relies on this to see which graphics
        // state holds once the fill is over.
        after();
        PDF_end_page_ext(p, "");
        PDF_end_item(p, root);
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(out);
        return btest::Qdf(out);
    }
};

// Covers the plain case: one line of text, with a box behind it and a line around it, on a page
// placed without scaling or offset, so Block coordinates and output coordinates are the same.
TEST_F(TextBlockTest, OneLineLandsInTheBlockWithBackgroundAndBorder)
{
    ASSERT_TRUE(Prepare({TextBlock("b1", 50, 100, 250, 130,
                                   {{"backgroundcolor", "type=color value={rgb 0 0 1}"},
                                    {"bordercolor", "type=color value={rgb 1 0 0}"},
                                    {"linewidth", "type=float value=2"}})}));
    EXPECT_EQ(1, PDF_fill_textblock(p, fp.page, "b1", "Hello Blocks", 0, "fillcolor={rgb 1 1 1}"))
        << PDF_get_errmsg(p);
    fp.End();
    EXPECT_TRUE(btest::WordsInside(out, "Hello Blocks", 50, 100, 250, 130, 300));
    // x 240 is 10 units from the right edge, beyond the short white text, so the sample shows the
    // background. The next sample, at x 50, sits on the left edge itself, where the 2 unit wide
    // red line runs.
    EXPECT_EQ(0x0000FFL, btest::PixelAt(out, 240, 115, 300)) << "background";
    EXPECT_EQ(0xFF0000L, btest::PixelAt(out, 50, 115, 300)) << "border";
}

} // namespace

namespace
{

// The source file name in a message: "$SRC" in the expected texts.
std::string WithSource(std::string text, const std::string &src)
{
    // Replaces the first "$SRC" and nothing after it, so a message may name the file once. A text
    // without the mark comes back unchanged, which lets messages that quote no file go through the
    // same call.
    size_t pos = text.find("$SRC");
    if (pos != std::string::npos)
        text.replace(pos, 4, src);
    return text;
}

// A plain text Block of a hand-made page, with `more` PDF entries.
std::string RawTextBlock(const std::string &name, const std::string &more = "")
{
    // `more` comes after the standard entries, and that order matters to one error row: "/FontSize
    // 0" given here is the second key after "/fontsize 12", and the row expects the first to win
    // and the fill to succeed.
    return "/" + name + " << /Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) " +
           "/fontsize 12 " + more + " >>";
}

// The Block's rectangle is stored in the coordinates of the source page, so the fill has to apply
// the scaling, turn and offset that the placement used. Four placements of the same Block check
// this against boxes worked out by hand.
TEST_F(TextBlockTest, ThePlacementOfThePageCarriesTheBlock)
{
    // Block b1 at [50 100 250 130] of a 400 x 300 page
    struct Row
    {
        const char *name;
        const char *fitopts;
        double x, y;
        // Left, bottom, right, top. Scaled by 0.5 at (100, 50): 100 + 0.5 * 50 = 125, 50 + 0.5 *
        // 100 = 100, 100 + 0.5 * 250 = 225 and 50 + 0.5 * 130 = 115. Rotated by 90 at (300, 0), a
        // point (x, y) goes to (300 - y, x), so y 100 to 130 becomes x 200 down to 170, and x 50
        // to 250 becomes y 50 to 250.
        double box[4]; // where the Block lies on the output page
    } rows[] = {
        {"at its own place", "", 0, 0, {50, 100, 250, 130}},
        {"moved", "", 60, -40, {110, 60, 310, 90}},
        {"scaled by 0.5", "scale=0.5", 100, 50, {125, 100, 225, 115}},
        {"rotated by 90", "rotate=90", 300, 0, {170, 50, 200, 250}},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Prepare({TextBlock("b1", 50, 100, 250, 130,
                                       {{"backgroundcolor", "type=color value={rgb 0 0 1}"}})},
                            row.fitopts, row.x, row.y));
        EXPECT_EQ(1, PDF_fill_textblock(p, fp.page, "b1", "Placed text", 0,
                                        "fillcolor={rgb 1 1 1}"))
            << PDF_get_errmsg(p);
        fp.End();
        EXPECT_TRUE(btest::WordsInside(out, "Placed text", row.box[0], row.box[1], row.box[2],
                                       row.box[3], 300));
        // the background fills the placed Block: blue inside, white beside it (poppler and MuPDF)
        double cy = (row.box[1] + row.box[3]) / 2;
        for (bool mupdf : {false, true})
        {
            // Samples 1.5 units inside the upper right corner of the expected box, so a background
            // that is too small or shifted to the left or down misses the point. The white sample
            // 4 units to the right of the box catches one that is too large or shifted to the
            // right.
            EXPECT_EQ(0x0000FFL, btest::PixelAt(out, row.box[2] - 1.5, row.box[3] - 1.5, 300, mupdf))
                << (mupdf ? "mutool" : "pdftoppm");
            EXPECT_EQ(0xFFFFFFL, btest::PixelAt(out, row.box[2] + 4, cy, 300, mupdf));
        }
    }
}

// The text is too long for t1, so its rest has to appear in t2. Both Blocks set textflow to true;
// on a single-line Block the textflowhandle option is refused with error 2279.
TEST_F(TextBlockTest, ATextflowContinuesFromOneBlockIntoTheNext)
{
    const std::string text =
        "One two three four five six seven eight nine ten eleven twelve thirteen fourteen "
        "fifteen sixteen seventeen eighteen nineteen twenty twentyone twentytwo twentythree "
        "twentyfour twentyfive twentysix twentyseven twentyeight lastword";
    ASSERT_TRUE(Prepare({TextBlock("t1", 40, 200, 190, 260, {{"textflow", "type=boolean value=true"}}),
                         TextBlock("t2", 210, 200, 360, 260, {{"textflow", "type=boolean value=true"}})}));
    // With textflowhandle=-1 the fill makes a new textflow and returns its handle in place of the
    // usual 1. Handle 0 is valid, hence the test for >= 0 and not for > 0.
    int h = PDF_fill_textblock(p, fp.page, "t1", text.c_str(), 0, "textflowhandle=-1");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    // The text is empty because the words come from the textflow behind the handle. The call
    // returns that same handle again, so a chain of Blocks can pass it on from one fill to the
    // next.
    EXPECT_EQ(h, PDF_fill_textblock(p, fp.page, "t2", "", 0,
                                    ("textflowhandle=" + std::to_string(h)).c_str()))
        << PDF_get_errmsg(p);
    // The handle belongs to the caller, who deletes it once the last Block is filled. Deleting it
    // between the two fills would leave the second without its text.
    PDF_delete_textflow(p, h);
    fp.End();
    // The first words in t1 and the last one in t2 together show that the flow began in the first
    // box and went on to its end in the second.
    EXPECT_TRUE(btest::WordsInside(out, "One two three", 40, 200, 190, 260, 300));
    EXPECT_TRUE(btest::WordsInside(out, "lastword", 210, 200, 360, 260, 300));
}

// An active Block shows the call's text and falls back on the default text when that is empty.
// "ignore" shows nothing, "static" shows the default text whatever the call passes, and
// "ignoredefault" shows the call's text without a fallback. Options win over the Block's own
// properties: defaulttext=Optional replaces Preset, and Status=ignore silences an active Block.
TEST_F(TextBlockTest, TheStatusDecidesWhatIsPlaced)
{
    struct Row
    {
        const char *status;      // null: none given (active)
        const char *blockdefault; // the Block's defaulttext, null none
        const char *text;        // the call's text
        const char *optlist;
        const char *shown; // "" for nothing
    } rows[] = {
        {nullptr, nullptr, "Called", "", "Called"},
        {nullptr, "Preset", "", "", "Preset"},
        {nullptr, nullptr, "", "", ""},
        {"ignore", "Preset", "Called", "", ""},
        {"static", "Preset", "Called", "", "Preset"},
        {"static", "Preset", "Called", "defaulttext=Optional", "Optional"},
        {"static", nullptr, "Called", "", ""},
        {"ignoredefault", "Preset", "", "", ""},
        {"ignoredefault", "Preset", "Called", "", "Called"},
        {"active", "Preset", "", "Status=ignore", ""},
    };
    for (const Row &row : rows)
    {
        // A null status becomes "-", since building a std::string from a null pointer is undefined
        // behaviour.
        SCOPED_TRACE(std::string(row.status ? row.status : "-") + " " + row.text + " " + row.optlist);
        std::vector<Prop> more;
        // A null entry leaves the property out of the Block altogether. That is a different case
        // from an empty value, and it is how the first three rows reach the status a Block has by
        // default.
        if (row.status != nullptr)
            more.push_back({"Status", std::string("type=name value=") + row.status});
        if (row.blockdefault != nullptr)
            more.push_back({"defaulttext", std::string("type=string value=") + row.blockdefault});
        ASSERT_TRUE(Prepare({TextBlock("b1", 50, 100, 250, 130, more)}));
        // The fill returns 1 even where the row expects nothing on the page: a Block silenced by
        // its status counts as a success, not as an error.
        EXPECT_EQ(1, PDF_fill_textblock(p, fp.page, "b1", row.text, 0, row.optlist))
            << PDF_get_errmsg(p);
        fp.End();
        EXPECT_EQ(row.shown, btest::Words(out));
    }
}

// The rows also fix the order of some checks. The "font size 0" Block has no fontname either, yet
// 2278 for the size is expected and not 2264 for the missing name. For colours, the components
// need an array of their own: [/DeviceRGB 1 0 0] is an invalid type, while [/DeviceRGB [0 0 1]] is
// accepted in the blind fill test below.
TEST_F(TextBlockTest, ErrorsReturnMinusOneWithTheirTexts)
{
    // One byte more than the maximum of 32763 that the expected message names. The fill is called
    // with length 0, so the library finds the length of the string by itself.
    const std::string longline(32764, 'x');
    struct Row
    {
        const char *fault;
        // Written in PDF syntax and put into the page as it stands. "null" stands for a page
        // without Blocks, since PDF treats a dictionary entry whose value is null as absent.
        std::string blocks; // the /Blocks dictionary of a hand-made page
        const char *version;
        const char *name;
        const char *text;
        const char *optlist;
        // False leaves the source page open but not placed on the output page, the state in which
        // error 2272 is expected.
        bool place;
        int errnum;
        const char *msg;
    } rows[] = {
        {"page not placed", "<< " + RawTextBlock("b1") + " >>", "10", "b1", "x", "", false, 2272,
         "Can't process Blocks before page has been placed (file '$SRC', page 1)"},
        {"no such Block", "<< " + RawTextBlock("b1") + " >>", "10", "x", "x", "", true, 2268,
         "Block 'x' not found on page 1 in file '$SRC'"},
        {"empty name", "<< " + RawTextBlock("b1") + " >>", "10", "", "x", "", true, 1100,
         "Parameter 'blockname' is empty"},
        {"format version 11", "<< " + RawTextBlock("b1") + " >>", "11", "b1", "x", "", true,
         2260, "Block format version 11 not supported (file '$SRC', page 1)"},
        {"format version not a number", "<< " + RawTextBlock("b1") + " >>", "/ten", "b1", "x",
         "", true, 2280, "Missing or invalid Block format version (file '$SRC', page 1)"},
        {"an image Block", "<< /img << /Subtype /Image /Rect [0 0 10 10] >> >>", "10", "img",
         "x", "", true, 2261,
         "This function can only fill Text Blocks, but the specified Block 'img' has type "
         "'Image'"},
        {"no Subtype", "<< /b1 << /Rect [0 0 10 10] >> >>", "10", "b1", "x", "", true, 2264,
         "Required property or option 'Subtype' missing in Block 'b1' (file '$SRC', page 1)"},
        {"no font size", "<< /b1 << /Subtype /Text /Rect [0 0 10 10] /fontname (Helvetica) >> >>",
         "10", "b1", "x", "", true, 2264,
         "Required property or option 'fontsize' missing in Block 'b1' (file '$SRC', page 1)"},
        {"no font name", "<< /b1 << /Subtype /Text /Rect [0 0 10 10] /fontsize 9 >> >>", "10",
         "b1", "x", "", true, 2264,
         "Required property or option 'fontname' missing in Block 'b1' (file '$SRC', page 1)"},
        {"a line of 32764 bytes", "<< " + RawTextBlock("b1") + " >>", "10", "b1",
         longline.c_str(), "", true, 1117,
         "String length has bad value 32764 (minimum 0, maximum 32763)"},
        {"textflowhandle on a single line", "<< " + RawTextBlock("b1") + " >>", "10", "b1", "x",
         "textflowhandle=-1", true, 2279,
         "Block 'b1' has invalid option combination 'textflow=false textflowhandle=-1' (file "
         "'$SRC', page 1)"},
        {"an option of no callee", "<< " + RawTextBlock("b1") + " >>", "10", "b1", "x",
         "nosuchoption=1", true, 1400, "Unknown option 'nosuchoption'"},
        {"three bare colour components", "<< " + RawTextBlock("b1", "/fillcolor [/DeviceRGB 1 0 0]") + " >>",
         "10", "b1", "x", "", true, 2262,
         "Invalid type for property 'fillcolor' of Block 'b1' (file '$SRC', page 1)"},
        {"a colour space name the Blocks lack", "<< " + RawTextBlock("b1", "/fillcolor [/CalRGB 1]") + " >>",
         "10", "b1", "x", "", true, 2270,
         "Invalid color in property 'fillcolor' of Block 'b1' (file '$SRC', page 1)"},
        {"an unknown spot colour", "<< " + RawTextBlock("b1", "/fillcolor [[/Separation /NoSuchSpot] 1]") + " >>",
         "10", "b1", "x", "", true, 2271,
         "Spot color 'NoSuchSpot' in Block 'b1' not defined (file '$SRC', page 1)"},
        {"a status keyword the Blocks lack", "<< " + RawTextBlock("b1", "/Status /sleeping") + " >>",
         "10", "b1", "x", "", true, 2278,
         "Block 'b1' has invalid value in property 'Status' (file '$SRC', page 1)"},
        {"font size 0", "<< /b1 << /Subtype /Text /Rect [0 0 9 9] /fontsize 0 >> >>", "10", "b1",
         "x", "", true, 2278,
         "Block 'b1' has invalid value in property 'fontsize' (file '$SRC', page 1)"},
        {"a second key of a property, in other case, is skipped",
         "<< " + RawTextBlock("b1", "/FontSize 0") + " >>", "10", "b1", "x", "", true, 0, ""},
        {"a key that is not a name", "<< /b1 << /Subtype /Text (Rect) [0 0 1 1] >> >>", "10",
         "b1", "x", "", true, 4302, nullptr},
        {"no Blocks at all", "null", "10", "b1", "x", "", true, 2266,
         "Page 1 in file '$SRC' doesn't contain any Block"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.fault);
        src = btest::WriteRawBlockPage("raw.pdf", row.blocks, row.version, row.errnum == 4302);
        out = Path("out.pdf");
        ASSERT_TRUE(fp.Begin(p, src, out, 400, 300, "", 0, 0, row.place));
        int result = PDF_fill_textblock(p, fp.page, row.name, row.text, 0, row.optlist);
        EXPECT_EQ(row.errnum == 0 ? 1 : -1, result);
        // After a success the expected 0 is compared with 0 and the library isn't asked, so the
        // check doesn't depend on what PDF_get_errnum gives when no call has failed.
        EXPECT_EQ(row.errnum, row.errnum == 0 ? 0 : PDF_get_errnum(p));
        // Two rows skip the text: the one with a null msg, where the number alone is checked, and
        // the successful one, whose msg is just an empty placeholder.
        if (row.msg != nullptr && row.errnum != 0)
        {
            EXPECT_EQ(WithSource(row.msg, src), PDF_get_errmsg(p));
        }
        if (row.place)
        {
            fp.End();
        }
        else
        {
            // Without a placement the document isn't ended. The object is thrown away with its
            // open document, and a new one takes its place so that the next row, and the fixture
            // after the last row, find a usable p.
            PDF_delete(p);
            p = env.New();
        }
    }
}

} // namespace

namespace
{

// Fills Block `name` of a hand-made page with `blocks` on a placed page; the result, and the
// error number and message in *err ("" after success). The output is left for the caller.
struct RawFill : TextBlockTest
{
    // A hand-made page with `blocks`, placed with `fitopts` at x y.
    bool Open(const std::string &blocks, const std::string &fitopts = "", double x = 0,
              double y = 0)
    {
        // Takes the Blocks as raw PDF syntax, where Prepare builds them from typed properties.
        // This lets a test write keys, strings and arrays in exact forms, such as #2F in a name or
        // a string with a byte order mark.
        src = btest::WriteRawBlockPage("raw.pdf", blocks);
        out = Path("out.pdf");
        return fp.Begin(p, src, out, 400, 300, fitopts, x, y);
    }

    int Fill(const std::string &blocks, const char *name, const char *text, const char *optlist,
             std::string *err)
    {
        // -2 is neither the 1 of a success nor the -1 of a refused fill, so a page that can't be
        // opened fails the caller's comparison whichever of the two it expects. *err is left as it
        // was in this case.
        if (!Open(blocks))
            return -2;
        int result = PDF_fill_textblock(p, fp.page, name, text, 0, optlist);
        *err = result == -1 ? std::to_string(PDF_get_errnum(p)) + " " + PDF_get_errmsg(p) : "";
        // Runs after a refused fill as well, so the output can be read in both cases. The error
        // number and message are fetched before it, because the calls that end the document could
        // replace them. An error raised inside the fill skips this line and reaches the caller,
        // which is why some tests wrap Fill in Errnum.
        fp.End();
        return result;
    }
};

// In a PDF name #2F is the escape for a slash, so /a#2Fb is the single key "a/b". The rows set it
// against "x/y" and "x[0]", where a lookup that split the name would find a complete text Block
// one level down.
TEST_F(RawFill, BlockNamesAreLiteralKeysNeverPaths)
{
    struct Row
    {
        const char *blocks;
        const char *name;
        int result;
    } rows[] = {
        // a key holding a slash is found as it stands
        {"<< /a#2Fb << /Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) /fontsize 12 "
         ">> >>",
         "a/b", 1},
        // nested dictionaries are not reached through a slash or brackets
        {"<< /x << /y << /Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) /fontsize 12 "
         ">> >> >>",
         "x/y", -1},
        {"<< /x [ << /Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) /fontsize 12 >> ] "
         ">>",
         "x[0]", -1},
        // a leading slash does not reach the trailer
        {"<< /b << /Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) /fontsize 12 >> >>",
         "/Root", -1},
        // a name written as a UTF-8 text string with its mark
        {"<< /#EF#BB#BFcaf#C3#A9 << /Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) "
         "/fontsize 12 >> >>",
         "caf\xC3\xA9", 1},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string err;
        EXPECT_EQ(row.result, Fill(row.blocks, row.name, "Found", "", &err)) << err;
        if (row.result == -1)
        {
            // Position 0 means that the message starts with this text. The name is quoted in it
            // exactly as the call gave it, slashes and brackets included.
            EXPECT_EQ(0u, err.find("2268 Block '" + std::string(row.name) + "' not found"));
        }
        // Compares all the words of the page, so a refused fill must also leave the page without
        // text.
        EXPECT_EQ(row.result == 1 ? "Found" : "", btest::Words(out));
    }
}

// Three kinds of value are tried: a font name, a locale and an entry of the features array. In
// each the brace would close an option value early if the text were copied into an option list
// unchanged, and the rest would be read as fillcolor, fontsize or leading.
TEST_F(RawFill, TextsOfTheFileCannotAddOptions)
{
    // each text would give a red, large line if its "}" ended the value
    struct Row
    {
        const char *property;
        const char *optlist;
    } rows[] = {
        {"/fontname (Helvetica} fillcolor={rgb 1 0 0} fontsize={40)", ""},
        {"/textflow true /locale (en} fillcolor={rgb 1 0 0} leading={90) /fontname (Helvetica)",
         ""},
        {"/fontname (Helvetica) /features [(liga} fillcolor={rgb 1 0 0)]", ""},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.property);
        std::string blocks = std::string("<< /b1 << /Subtype /Text /Rect [50 100 250 130] ") +
                             "/fontsize 12 " + row.property + " >> >>";
        std::string err, msg;
        // The fill may succeed, return -1 or raise an error, and the test accepts all three.
        // Errnum catches the raised case and puts its text in msg, while Fill puts the returned
        // case in err, so the checks look at both strings.
        int errnum = Errnum([&] { Fill(blocks, "b1", "Plain", row.optlist, &err); }, &msg);
        // refused as a value, never taken as options
        EXPECT_NE(1400, errnum) << msg << err;
        EXPECT_EQ(std::string::npos, (msg + err).find("Unknown option")) << msg << err;
        if (errnum == 0 && err.empty())
        {
            // "1 0 0 rg" sets pure red as the fill colour in page content. It is looked for only
            // when no error came up in either way, as there is a filled Block to examine only
            // then.
            EXPECT_EQ(std::string::npos, btest::Qdf(out).find("1 0 0 rg")) << "no red text";
        }
    }
}

TEST_F(RawFill, PercentagesOfTheFontSizeStayPercentages)
{
    // 10 % of the font size 20: 2 units, not 0.1
    std::string err;
    // textrendering 1 draws the outlines of the glyphs, which is what makes the stroke width
    // matter. The size of 20 differs from 1 and 100, so a percentage taken as a plain number or as
    // a fraction gives visibly different operands.
    ASSERT_EQ(1, Fill("<< /b1 << /Subtype /Text /Rect [50 100 250 160] /fontname (Helvetica) "
                      "/fontsize 20 /textrendering 1 /strokewidth [10 (%)] /underline true "
                      "/underlineposition [-20 (%)] /wordspacing [50 (%)] >> >>",
                      "b1", "Two words", "fitmethod=nofit", &err))
        << err;
    std::string qdf = btest::Qdf(out);
    EXPECT_NE(std::string::npos, qdf.find("\n2 w\n")) << "stroke width 2";
    // 50 % of 20 is 10 units of word spacing. Numbers in a TJ array are thousandths of the font
    // size and are subtracted from the position, so 10 units more are written as -10 / 20 * 1000 =
    // -500.
    EXPECT_NE(std::string::npos, qdf.find(")-500(")) << "word spacing 10 in the TJ array";
    // This is what would appear if 10 % were reduced to the fraction 0.1 and never multiplied by
    // the font size.
    EXPECT_EQ(std::string::npos, qdf.find("0.1 w"));
    // the text starts at the origin of the fill: 20 % of 20 below it, not 0.2
    EXPECT_NE(std::string::npos, qdf.find("\n0 0 Td\n"));
    EXPECT_NE(std::string::npos, qdf.find("\n0 -4 m\n")) << "underline 4 below the baseline";
}

TEST_F(RawFill, DefaultTextsAreReadAsPdfTextStrings)
{
    struct Row
    {
        const char *defaulttext;
        const char *shown;
    } rows[] = {
        {"(Caf\\351)", "Caf\xC3\xA9"},                     // PDFDocEncoding
        {"<EFBBBF4772C3BCC39F65>", "Gr\xC3\xBC\xC3\x9F" "e"}, // UTF-8 with its mark
        {"<FEFF004700720061007A>", "Graz"},                 // UTF-16BE with its mark
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.defaulttext);
        std::string err;
        // The call passes an empty text, so the active Block falls back on its defaulttext; any
        // other text would hide the string under test. The marks must be consumed as well: the
        // comparison below is with the bare words.
        ASSERT_EQ(1, Fill(std::string("<< /b1 << /Subtype /Text /Rect [50 100 250 130] /fontname "
                                      "(Helvetica) /fontsize 12 /defaulttext ") +
                              row.defaulttext + " >> >>",
                          "b1", "", "", &err))
            << err;
        EXPECT_EQ(row.shown, btest::Words(out));
    }
}

// One option list serves the font, the line or textflow, and the frame, so each option has to be
// passed to the calls that know it. Error 1400, "Unknown option", is what a list handed on whole
// would risk.
TEST_F(RawFill, OptionsReachOnlyTheCallsThatTakeThem)
{
    // textflow options on a line, line options on a textflow, font options: no 1400
    struct Row
    {
        // Empty for a Block filled as a single line, "/textflow true" for one filled as a
        // textflow.
        const char *block;
        const char *optlist;
    } rows[] = {
        {"", "leading=20 alignment=center fontsize=14 embedding=false"},
        {"/textflow true", "position=center stamp=ll2ur fontsize=10 kerning=true"},
        {"", "fontname=Courier encoding=winansi fillcolor={rgb 0 0 0} margin=2"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.optlist);
        std::string err;
        EXPECT_EQ(1, Fill(std::string("<< /b1 << /Subtype /Text /Rect [50 100 250 130] /fontname "
                                      "(Helvetica) /fontsize 12 ") +
                              row.block + " >> >>",
                          "b1", "Routed", row.optlist, &err))
            << err;
        EXPECT_TRUE(btest::WordsInside(out, "Routed", 50, 100, 250, 130, 300));
    }
}

// The Block has no textflow property, so passing a handle is an invalid combination and the fill
// is refused. The refusal must not delete the textflow or use up its text, since the caller still
// holds the handle.
TEST_F(RawFill, AFailedFillLeavesTheClientsTextflow)
{
    ASSERT_TRUE(Open("<< /b1 << /Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) "
                     "/fontsize 12 >> >>"));
    int tf = PDF_create_textflow(p, "Kept text", 0, "fontname=Helvetica encoding=unicode fontsize=10 textformat=bytes");
    ASSERT_GE(tf, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(-1, PDF_fill_textblock(p, fp.page, "b1", "", 0,
                                     ("textflowhandle=" + std::to_string(tf)).c_str()));
    EXPECT_EQ(2279, PDF_get_errnum(p));
    // still the client's: it fits and is deleted without an error
    EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 20, 20, 200, 60, ""));
    PDF_delete_textflow(p, tf);
    fp.End();
    EXPECT_TRUE(btest::WordsInside(out, "Kept text", 20, 20, 200, 60, 300));
}

TEST_F(RawFill, BlindFillsWriteNothingAndKeepTheMatrix)
{
    // The scaled and shifted placement, the turned Block and the translation that follows all give
    // the fill transformations to apply and undo. With the untouched matrix of a new page, a fill
    // that reset the matrix where it should restore it could pass unnoticed.
    ASSERT_TRUE(Open("<< /b1 << /Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) "
                     "/fontsize 12 /backgroundcolor [/DeviceRGB [0 0 1]] /rotate 30 >> >>",
                     "scale=0.8", 10, 10));
    PDF_translate(p, 5, 7);
    const char *keys[] = {"ctm_a", "ctm_b", "ctm_c", "ctm_d", "ctm_e", "ctm_f"};
    double before[6];
    // Read after the translation and before the fill, so the loop below compares with the caller's
    // own matrix and not with the one the page started with.
    for (int i = 0; i < 6; ++i)
        before[i] = PDF_get_option(p, keys[i], "");
    EXPECT_EQ(1, PDF_fill_textblock(p, fp.page, "b1", "Unseen", 0, "blind=true"))
        << PDF_get_errmsg(p);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(before[i], PDF_get_option(p, keys[i], "")) << keys[i];
    fp.End();
    EXPECT_EQ("", btest::Words(out));
    EXPECT_EQ(0xFFFFFFL, btest::PixelAt(out, 150, 100, 300)) << "no background";
}

} // namespace

namespace
{

TEST(TextBlockAlloc, EveryFailingAllocationOfAFillIsReleased)
{
    // The source page is written before the sweep starts, so the failing allocations fall in the
    // steps of the callback: opening, placing and filling. It holds one single-line and one
    // textflow Block so that both ways of filling are covered.
    std::string src = vtest::TempPath("alloc-src.pdf");
    btest::WriteBlockPage(src, {TextBlock("line", 50, 100, 250, 130,
                                          {{"backgroundcolor", "type=color value={gray 0.8}"},
                                           {"charspacing", "type=percentage value=5%"}}),
                                TextBlock("flow", 50, 150, 250, 250,
                                          {{"textflow", "type=boolean value=true"},
                                           {"leading", "type=percentage value=120%"}})});
    std::string path = vtest::TempPath("alloc-fill.pdf");
    int filled = 0; // fills of the last run that returned 1
    vtest::AllocationSweep(path, 60000, [&](PDF *p) {
        // The sweep calls this function many times, so the count has to start again in each run.
        // Otherwise fills from runs that failed later would add up, and the final comparison with
        // 2 would mean nothing.
        filled = 0;
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                // PDF_begin_document reports this failure by returning -1 and raises nothing, so
                // its number is handed to the sweep by hand. pdf_exit_try has to come before the
                // return, because leaving a try block early without it would leave the exception
                // handling of p out of step.
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
            PDF_begin_page_ext(p, 400, 300, "");
            int page = PDF_open_wex_page(p, doc, 1, "");
            PDF_fit_wex_page(p, page, 0, 0, "");
            filled += PDF_fill_textblock(p, page, "line", "A line", 0, "fontsize=10") == 1;
            filled += PDF_fill_textblock(p, page, "flow", "Some words that flow into the box", 0,
                                         "") == 1;
            PDF_end_page_ext(p, "");
            PDF_close_wex_document(p, doc);
            PDF_end_document(p, "");
        });
    });
    // the run without a failure filled both
    EXPECT_EQ(2, filled);
}

} // namespace

namespace
{

TEST_F(TextBlockTest, BackgroundAndBorderAreALayoutArtifactInTaggedPages)
{
    std::string qdf = TaggedFill("tagged.pdf", 0, 0, "", "Tagged", [] {});
    // The QDF text may write the dictionary with or without spaces, so both spellings are tried
    // before the test gives up.
    size_t art = qdf.find("/Artifact <</Type /Layout");
    if (art == std::string::npos)
        art = qdf.find("/Artifact<</Type/Layout");
    ASSERT_NE(std::string::npos, art) << qdf.substr(0, 4000);
    // Both searches start at the artifact, so they find the first filled rectangle and the first
    // EMC after it. A missing rectangle gives npos, the largest size_t, and the comparison below
    // then fails as it should.
    size_t fill = qdf.find(" re\nf\n", art), emc = qdf.find("EMC", art);
    EXPECT_LT(fill, emc) << "the background inside the artifact";
    EXPECT_EQ("Tagged", btest::Words(out));
}

} // namespace

namespace
{

TEST_F(TextBlockTest, APlacementWithAMatchboxMakesOneMatchbox)
{
    // the placement is measured again for the Blocks: that must not add a second matchbox
    ASSERT_TRUE(Prepare({TextBlock("b1", 50, 100, 250, 130)}, "matchbox={name=placed}"));
    // Counted before the fill, so the 1 speaks for the placement alone. The fill that follows
    // shows that the Block can still be filled on a page placed with a matchbox.
    EXPECT_EQ(1, PDF_info_matchbox(p, "placed", 0, 0, "count"));
    EXPECT_EQ(1, PDF_fill_textblock(p, fp.page, "b1", "Boxed", 0, "")) << PDF_get_errmsg(p);
    fp.End();
}

} // namespace

namespace
{

TEST_F(RawFill, UnderReturnOnlyErrorsBeforeThePlacementGiveMinusOne)
{
    // the font is loaded and the textflow made before the Block is placed: what they refuse
    // costs only the fill
    const std::string blocks = "<< /b1 << /Subtype /Text /Rect [50 100 250 130] /fontname "
                               "(Helvetica) /fontsize 12 /textflow true >> >>";
    std::string err;
    // An unknown font is found out while the font is loaded, before anything is placed, so the
    // fill returns -1 and the document stays usable: Fill still ends it normally afterwards.
    EXPECT_EQ(-1, Fill(blocks, "b1", "x", "fontname=NoSuchFontAtAll encoding=unicode", &err));
    EXPECT_NE(std::string::npos, err.find("NoSuchFontAtAll")) << err;
    std::string msg;
    // The same must hold for a locale that the textflow refuses. Errnum would report a raised
    // error, so its 0 together with the -1 inside shows that the failure came back as a return
    // value.
    int errnum = Errnum(
        [&] {
            EXPECT_EQ(-1, Fill(blocks, "b1", "x", "locale=abcdefghijklmnopqrstuvwxyz", &err));
        },
        &msg);
    EXPECT_EQ(0, errnum) << "raised to the client: " << msg;
    EXPECT_NE(std::string::npos, err.find("locale")) << err;
}

} // namespace

namespace
{

// The turn takes (x, y) to (50 - (y - 100), 100 + (x - 50)), so the upper right corner (250, 130)
// lands at (20, 300), the top edge of the page.
TEST_F(TextBlockTest, ABlockRotatedByItsPropertyTurnsAroundItsLowerLeftCorner)
{
    // [50 100 250 130] turned by 90 degrees around (50, 100): x 20 to 50, y 100 to 300
    ASSERT_TRUE(Prepare({TextBlock("b1", 50, 100, 250, 130,
                                   {{"backgroundcolor", "type=color value={rgb 0 0 1}"},
                                    {"rotate", "type=float value=90"}})}));
    EXPECT_EQ(1, PDF_fill_textblock(p, fp.page, "b1", "Up", 0, "fillcolor={rgb 1 1 1}"))
        << PDF_get_errmsg(p);
    fp.End();
    for (bool mupdf : {false, true})
    {
        // (35, 280) is the point (230, 115) of the unturned Block, close to its right end and
        // clear of the short text. The white sample at (200, 115) lies inside the box the Block
        // would cover without the turn.
        EXPECT_EQ(0x0000FFL, btest::PixelAt(out, 35, 280, 300, mupdf)) << "turned box";
        EXPECT_EQ(0xFFFFFFL, btest::PixelAt(out, 200, 115, 300, mupdf)) << "not where it was";
    }
    EXPECT_EQ("Up", btest::Words(out));
}

} // namespace

namespace
{

// The frame of a fill in the page's content: saved, moved into the placement, background and
// border inside the Layout artifact, then the text, and everything restored after it.
TEST_F(TextBlockTest, TheFillIsFramedBySaveTransformArtifactAndRestore)
{
    // a line width set after the fill: outside its frame again
    std::string qdf = TaggedFill("framed.pdf", 100, 50, "scale=0.5", "Framed",
                                 [&] { PDF_setlinewidth(p, 7); });
    // The placed page is painted by a Do operator. The search for the steps starts there, so a
    // save or a matrix that belongs to the placement itself isn't mistaken for the frame of the
    // fill.
    size_t at = qdf.find(" Do\n");
    ASSERT_NE(std::string::npos, at) << "the placed page";
    // In the order they must appear. The matrix is the placement's: scale 0.5 with the origin
    // moved to (100, 50). "amed)]TJ" is just the tail of "Framed", because kerning may split the
    // string inside the TJ array. The closing "7 w" is the line width the caller set, which has to
    // come after the restore.
    const char *steps[] = {"\nq\n",   "0.5 0 0 0.5 100 50 cm\n", "/Artifact", " re\nf\n",
                           " re\nS\n", "EMC",                     "BT",        "amed)]TJ",
                           "ET",       "\nQ\n",                   "7 w"};
    for (const char *step : steps)
    {
        size_t next = qdf.find(step, at);
        ASSERT_NE(std::string::npos, next) << "missing in order: " << step << "\n"
                                           << qdf.substr(at, 1500);
        // Moves on by one character and not by the length of the step, so two neighbouring steps
        // may share a newline.
        at = next + 1;
    }
    EXPECT_EQ("Framed", btest::Words(out));
}

} // namespace

namespace
{

// One object makes a Block page through the containers into memory, then places it from a
// virtual file and fills it: every failing allocation of the whole way is released.
TEST(TextBlockAlloc, MakingAndFillingInOneObjectReleasesEveryFailure)
{
    // This is the file of the second document. The first has an empty name, so it stays in memory,
    // and its bytes are fetched from there once it has ended.
    std::string path = vtest::TempPath("alloc-make-fill.pdf");
    int filled = 0;
    // The containers are built from the inside out: the Rect array goes into the Block's
    // dictionary, that one into the dictionary of all Blocks, and its handle into the page
    // options. The bytes of the ended document then become made.pdf, which the second document
    // opens by name, so PDF_create_lorv has to come before the open call.
    vtest::AllocationSweep(path, 80000, [&](PDF *p) {
        filled = 0;
        return VTEST_PDF_ERRNUM(p, {
            // option lists in plain buffers: a failing allocation unwinds these frames
            char list[96];
            int b = PDF_nubo_new(p, "containertype=dict usage=blocks");
            PDF_nubo_insert(p, b, "type=name key=Name value=b1");
            PDF_nubo_insert(p, b, "type=name key=Subtype value=Text");
            int rect = PDF_nubo_new(p, "containertype=array usage=blocks type=float "
                                       "values={50 100 250 130}");
            snprintf(list, sizeof list, "type=array key=Rect value=%d", rect);
            PDF_nubo_insert(p, b, list);
            PDF_nubo_insert(p, b, "type=string key=fontname value=Helvetica");
            PDF_nubo_insert(p, b, "type=float key=fontsize value=12");
            PDF_nubo_insert(p, b, "type=color key=backgroundcolor value={gray 0.8}");
            int all = PDF_nubo_new(p, "containertype=dict usage=blocks");
            snprintf(list, sizeof list, "type=dict key=b1 value=%d", b);
            PDF_nubo_insert(p, all, list);
            if (PDF_begin_document(p, "", 0, "") == -1)
            {
                // A failure at this point belongs to the document in memory, before made.pdf
                // exists. The second PDF_begin_document below needs the same treatment, as it too
                // can report by returning -1.
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            snprintf(list, sizeof list, "blocks=%d", all);
            PDF_begin_page_ext(p, 400, 300, list);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
            long size = 0;
            const char *data = PDF_get_buffer(p, &size);
            PDF_create_lorv(p, "made.pdf", 0, data, (size_t)size, "copy");
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            int doc = PDF_open_wex_document(p, "made.pdf", 0, "");
            PDF_begin_page_ext(p, 400, 300, "");
            int page = PDF_open_wex_page(p, doc, 1, "");
            PDF_fit_wex_page(p, page, 0, 0, "scale=0.5");
            filled += PDF_fill_textblock(p, page, "b1", "Made and filled", 0, "") == 1;
            PDF_end_page_ext(p, "");
            PDF_close_wex_document(p, doc);
            // before the end, so that a run failing after it leaves no file
            PDF_delete_lorv(p, "made.pdf", 0);
            PDF_end_document(p, "");
        });
    });
    // There is one Block here, so the last run of the sweep, with no allocation failing, has to
    // count exactly one successful fill.
    EXPECT_EQ(1, filled);
}

} // namespace
