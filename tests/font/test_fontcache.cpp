// The font cache: which option of a second request hands back the first font, makes a new
// one or a style copy, warns or fails; style copies and font metadata in written documents,
// read back by qpdf, pdffonts, pdftotext and xmllint.
#include "font_test_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

using vtest::FontTest;

namespace
{

// Runs repeated PDF_load_font calls against one PDF object and compares the handles, usage flags,
// error numbers and log text they give. A table of request pairs drives the first test: for each
// row Renew builds an object with its own log file, two requests are compared, and Log deletes the
// object so that its log can be read. The later tests keep one object and look at keepfont, reused
// slots, fallback lists and written files. The last one works without the fixture and repeats one
// load-and-write sequence under failing allocations.
const char *const kDejaVu = vtest::kDejaVuSans;

// The value picks the branch of the switch in the table test. `fresh` and `copied` share a branch,
// since both mean a handle other than the first; PDF_FONT_ZOMBIE and masterfont tell them apart.
// masterfont is -1 for `fresh` and the first handle for `copied`.
enum Outcome
{
    same,   // the first font's handle
    fresh,  // a font loaded anew
    copied, // a style copy of the first font
    failed, // the second load fails with `errnum`
};

// One pair of load requests, made in this order on a new object. The option strings may hold
// %XMP%, which the test replaces with the path of a temporary file, because that path is known
// only at run time.
struct CacheCase
{
    const char *what;
    const char *global; // global options set before the loads
    const char *name1, *enc1, *opts1;
    const char *name2, *enc2, *opts2;
    Outcome outcome;
    // Compared in `failed` rows only; the other rows hold 0.
    int errnum;          // of a failed load
    // A failure's text must match whole, while a warning need only occur somewhere in the log. The
    // warning rows can therefore stop at "cannot be fulfilled" and leave out the reason in
    // parentheses.
    const char *message; // of the failure, or the warning expected in the log ("" none)
};

// The complete error text, compared for equality. The row with the legacy policy expects the start
// of the same sentence inside a log line instead.
const char *const kConflict = "Font 'DejaVuSans' with encoding 'unicode': Option 'embedding' "
                              "cannot be fulfilled (same font already loaded with noembedding)";

// Rows don't depend on each other or on their order, as each gets a new object. Several pairs show
// that the comparison is not symmetric: a font loaded with embedding answers a plain request, but
// one loaded with embedding=false conflicts with a later request for embedding.
const CacheCase kCases[] = {
    {"the same request", "", "Helvetica", "winansi", "", "Helvetica", "winansi", "", same, 0, ""},
    {"another encoding", "", "Helvetica", "winansi", "", "Helvetica", "iso8859-2", "", fresh, 0,
     ""},
    {"a family name with a style finds the standard style font", "", "Helvetica-Bold", "winansi",
     "", "Helvetica", "winansi", "fontstyle=bold", same, 0, ""},
    {"another style of a font that is not embedded", "", "Helvetica", "winansi", "", "Helvetica",
     "winansi", "fontstyle=bold", fresh, 0, ""},
    {"another style of an embedded font", "", "DejaVuSans", "unicode", "embedding", "DejaVuSans",
     "unicode", "embedding fontstyle=italic", copied, 0, ""},
    {"vertical", "", "DejaVuSans", "unicode", "", "DejaVuSans", "unicode", "vertical", fresh, 0,
     ""},
    {"fieldfont", "", "Helvetica", "winansi", "", "Helvetica", "winansi", "fieldfont", fresh, 0,
     ""},
    {"a replacement character asks for that one", "", "Helvetica", "winansi", "", "Helvetica",
     "winansi", "replacementchar=U+002A", fresh, 0, ""},
    {"the same replacement character", "", "Helvetica", "winansi", "replacementchar=U+002A",
     "Helvetica", "winansi", "replacementchar=U+002A", same, 0, ""},
    {"auto takes any replacement character", "", "Helvetica", "winansi",
     "replacementchar=U+002A", "Helvetica", "winansi", "replacementchar=auto", same, 0, ""},
    {"the same fallback fonts", "", "Helvetica", "winansi",
     "fallbackfonts={{fontname=DejaVuSans encoding=unicode}}", "Helvetica", "winansi",
     "fallbackfonts={{fontname=DejaVuSans encoding=unicode}}", same, 0, ""},
    {"no fallback fonts", "", "Helvetica", "winansi",
     "fallbackfonts={{fontname=DejaVuSans encoding=unicode}}", "Helvetica", "winansi", "", fresh,
     0, ""},
    {"other fallback fonts", "", "Helvetica", "winansi",
     "fallbackfonts={{fontname=DejaVuSans encoding=unicode}}", "Helvetica", "winansi",
     "fallbackfonts={{fontname=DejaVuSans encoding=unicode fontsize=80%}}", fresh, 0, ""},
    {"embedding of a font loaded without", "errorpolicy=return", "DejaVuSans", "unicode",
     "embedding=false", "DejaVuSans", "unicode", "embedding", failed, 2569, kConflict},
    {"embedding of a font loaded without, legacy policy", "", "DejaVuSans", "unicode",
     "embedding=false", "DejaVuSans", "unicode", "embedding", same, 0,
     "[Warning message 2569: \"Font 'DejaVuSans' with encoding 'unicode': Option 'embedding' "
     "cannot be fulfilled"},
    {"forcecache skips the conflict", "errorpolicy=return", "DejaVuSans", "unicode",
     "embedding=false", "DejaVuSans", "unicode", "embedding forcecache", same, 0, ""},
    {"an embedded font answers a request without embedding", "errorpolicy=return", "DejaVuSans",
     "unicode", "embedding", "DejaVuSans", "unicode", "", same, 0, ""},
    {"kerning of a font loaded without", "", "DejaVuSans", "unicode", "readkerning=false",
     "DejaVuSans", "unicode", "readkerning", same, 0,
     "[Warning message 2569: \"Font 'DejaVuSans' with encoding 'unicode': Option 'readkerning' "
     "cannot be fulfilled"},
    {"standard fonts have their kerning built in", "", "Helvetica", "winansi",
     "readkerning=false", "Helvetica", "winansi", "readkerning", same, 0, ""},
    {"metadata of the request", "", "DejaVuSans", "unicode", "embedding", "DejaVuSans", "unicode",
     "embedding metadata={filename={%XMP%}}", fresh, 0, ""},
    {"the same metadata", "", "DejaVuSans", "unicode", "embedding metadata={filename={%XMP%}}",
     "DejaVuSans", "unicode", "embedding metadata={filename={%XMP%}}", same, 0, ""},
    {"a request without metadata", "", "DejaVuSans", "unicode",
     "embedding metadata={filename={%XMP%}}", "DejaVuSans", "unicode", "embedding", same, 0, ""},
};

// An array and not a pointer, so that sizeof gives its length; callers write sizeof kPacket - 1
// bytes to leave out the terminating zero. The metadata test later searches the font's stream for
// the dc:source text, so the two must agree.
const char kPacket[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "<dc:source>font licence text</dc:source>\n"
    "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";

// Replaces each occurrence of `from`, working on its own copy of `s`. `from` must not be empty:
// find would match at each position and the loop would never run out of matches.
std::string Replace(std::string s, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again. With "/t/x" for %XMP%, "{%XMP%}" matches at 1, becomes "{/t/x}", and the next search
    // starts at 1 + 4 = 5.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

} // namespace

// Adds a logged object to the fixture. Renew and Log both replace the fixture's `p`, so font
// handles obtained before either call must not be used after it.
struct FontCacheTest : FontTest
{
    // Path of the temporary file holding kPacket; a test that uses metadata sets it first.
    std::string xmp;
    // Path of the log that belongs to the latest Renew.
    std::string log;

    // A fresh object logging its warnings, in a document, DejaVu Sans known by name.
    void Renew(const std::string &global)
    {
        // Static, so the number keeps rising across table rows and tests in one process and no two
        // objects share a log: cache-1.log, cache-2.log and so on.
        static int count = 0;
        log = vtest::TempPath("cache-" + std::to_string(++count) + ".log");
        // A log left by an earlier run could hold a warning that the text searches would take for
        // this object's. The result is ignored because the file is usually not there.
        remove(log.c_str());
        // `p` already holds an object here, the fixture's own or the one Log put in place, and it
        // would leak if just overwritten.
        PDF_delete(p);
        {
            // The block ends the lifetime of `logging` right after env.New(), so the settings
            // surround the making of this one object.
            vtest::LoggingEnv logging("filename={" + log + "} flush classes={warning 1}");
            p = env.New();
        }
        // Has to come before the loads, which ask for the font by the name DejaVuSans. The file
        // itself is not checked here, so tests that load only standard fonts can call Renew
        // without it.
        PDF_set_option(p, (std::string("FontOutline={DejaVuSans {") + kDejaVu + "}}").c_str());
        // Global options such as errorpolicy=return must be in force before the first load of the
        // row.
        if (!global.empty())
            PDF_set_option(p, global.c_str());
        // ASSERT_EQ needs a function that returns void, and on failure it leaves Renew alone, not
        // the test that called it.
        ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    }
    // Ends the life of the current object and returns what it logged. Call it last in a round,
    // after all checks that use `p` or a font handle.
    std::string Log()
    {
        // The object is deleted before the file is read, so that output written up to its end is
        // in the text.
        PDF_delete(p);
        // Keeps `p` from pointing at a deleted object while the next two lines run.
        p = nullptr;
        std::string text = vtest::ReadFile(log);
        // Leaves the fixture with a live object, which the next Renew deletes.
        p = env.New();
        return text;
    }
};

// Each row loads a first font, sends the second request and checks handle, flags and log. A third
// request, equal to the second, shows that a new font or copy has itself entered the cache.
TEST_F(FontCacheTest, SecondRequestsAgainstTheFirst)
{
    if (!vtest::FileExists(kDejaVu))
        GTEST_SKIP() << kDejaVu << " missing (Debian package fonts-dejavu-core)";
    // Written once and used by all rows, since only the path goes into their options.
    xmp = vtest::WriteTemp("font.xmp", kPacket, sizeof kPacket - 1);
    for (const CacheCase &c : kCases)
    {
        SCOPED_TRACE(c.what);
        Renew(c.global);
        std::string o1 = Replace(c.opts1, "%XMP%", xmp), o2 = Replace(c.opts2, "%XMP%", xmp);
        int first = PDF_load_font(p, c.name1, 0, c.enc1, o1.c_str());
        ASSERT_GE(first, 0) << PDF_get_errmsg(p);
        // The first font has to be a real load, because a copy's masterfont is compared with its
        // handle below.
        ASSERT_EQ(0, Font(first)->usage & PDF_FONT_ZOMBIE);
        // Taken between the two requests, so the growth seen later comes from the second one and
        // its repetition.
        int count = p->fonts_number;
        // Neither a handle nor the failure value -1. It stays if the call throws before assigning,
        // which keeps an exception distinct from a returned failure.
        int second = -2;
        std::string msg;
        int errnum = Errnum(
            [&] { second = PDF_load_font(p, c.name2, 0, c.enc2, o2.c_str()); }, &msg);
        // Under errorpolicy=return a failed load returns -1 without throwing, so Errnum yields 0
        // and the number and text are fetched from the object. In the conflict row this turns 0
        // into 2569.
        if (errnum == 0 && second == -1)
        {
            errnum = PDF_get_errnum(p);
            msg = PDF_get_errmsg(p);
        }
        switch (c.outcome)
        {
        case same:
            EXPECT_EQ(first, second) << errnum << " " << msg;
            break;
        case fresh:
        case copied:
            // Must stop the test on a negative value, because Font(second) is dereferenced next.
            ASSERT_GE(second, 0) << msg;
            EXPECT_NE(first, second);
            EXPECT_EQ(c.outcome == copied, (Font(second)->usage & PDF_FONT_ZOMBIE) != 0);
            EXPECT_EQ(c.outcome == copied ? first : -1, Font(second)->masterfont);
            // a request like the second is answered by the second from now on
            EXPECT_EQ(second, PDF_load_font(p, c.name2, 0, c.enc2, o2.c_str()));
            if (c.outcome == copied)
            {
                // Checked after the third request, so a further copy made by that one would show
                // up too: with one font before, the count must be 2 and not 3.
                EXPECT_EQ(count + 1, p->fonts_number) << "one copy per style";
            }
            break;
        case failed:
            EXPECT_EQ(-1, second);
            EXPECT_EQ(c.errnum, errnum);
            EXPECT_EQ(c.message, msg);
            break;
        }
        // From here on `first` and `second` name nothing, as Log has replaced the object.
        std::string text = Log();
        // `failed` rows are left out of both log checks; their text was compared in the switch.
        if (c.outcome != failed && *c.message != 0)
        {
            EXPECT_NE(std::string::npos, text.find(c.message)) << text;
        }
        else if (c.outcome != failed)
        {
            // Only the conflict warning is ruled out. Other warnings in the log don't fail the
            // row.
            EXPECT_EQ(std::string::npos, text.find("Warning message 2569")) << c.what << text;
        }
    }
}

// A font loaded in a document without keepfont takes it over from a later request, so it
// outlives the document.
TEST_F(FontCacheTest, KeepfontIsInheritedByTheLoadedFont)
{
    Renew("");
    int h = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    EXPECT_FALSE(Font(h)->usage & PDF_FONT_KEPT);
    // The request is answered by the loaded font, yet its keepfont option still takes effect on
    // that font: same handle, flag now set.
    EXPECT_EQ(h, PDF_load_font(p, "Helvetica", 0, "winansi", "keepfont"));
    EXPECT_TRUE(Font(h)->usage & PDF_FONT_KEPT);
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_TRUE(pdf_font_is_valid(p, h)) << "kept past the document";
}

// Enough fonts that the name index is rebuilt several times: each request still finds its own
// font, a family name with a style finds the style font, and a closed font's reused slot
// answers only to the font now in it.
TEST_F(FontCacheTest, RequestsFindTheirFontAmongManyAndAfterClosing)
{
    Renew("");
    // The order of both arrays fixes the index into `handles`: 12 times the encoding's position
    // plus the name's. So 5 is Helvetica-Bold in winansi, 10 is Times-Italic in winansi and 12 is
    // Courier in macroman.
    const char *const names[] = {"Courier",        "Courier-Bold",    "Courier-Oblique",
                                 "Courier-BoldOblique", "Helvetica", "Helvetica-Bold",
                                 "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman",
                                 "Times-Bold",     "Times-Italic",    "Times-BoldItalic"};
    const char *const encs[] = {"winansi", "macroman", "iso8859-2", "iso8859-15", "iso8859-9",
                                "iso8859-4"};
    std::vector<int> handles;
    // Loads 6 * 12 = 72 fonts, and no request may be answered by a font already in the list.
    for (const char *enc : encs)
        for (const char *name : names)
        {
            int h = PDF_load_font(p, name, 0, enc, "");
            ASSERT_GE(h, 0) << name << " " << enc << ": " << PDF_get_errmsg(p);
            EXPECT_EQ(handles.end(), std::find(handles.begin(), handles.end(), h)) << name;
            handles.push_back(h);
        }
    // The second pass runs the loops in the same order, so `k` meets each handle at the request
    // that made it.
    size_t k = 0;
    for (const char *enc : encs)
        for (const char *name : names)
            EXPECT_EQ(handles[k++], PDF_load_font(p, name, 0, enc, "")) << name << " " << enc;
    EXPECT_EQ(handles[5], PDF_load_font(p, "Helvetica,Bold", 0, "winansi", ""));
    EXPECT_EQ(handles[10], PDF_load_font(p, "Times,Italic", 0, "winansi", ""));

    // the Courier fonts in winansi go; their slots take fonts of other names
    for (int i = 0; i < 4; ++i)
        PDF_close_font(p, handles[i]);
    int lower = PDF_load_font(p, "Symbol", 0, "builtin", "");
    // Slots are refilled from the lowest, so Symbol gets the first closed Courier's place.
    EXPECT_EQ(handles[0], lower) << "the first free slot";
    EXPECT_EQ(lower, PDF_load_font(p, "Symbol", 0, "builtin", ""));
    // Courier in winansi was closed, so a hit on the old entry would give handles[0], where Symbol
    // now lives.
    int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    EXPECT_EQ(handles[1], courier) << "loaded anew into the next free slot";
    EXPECT_EQ(courier, PDF_load_font(p, "Courier", 0, "winansi", ""));
    // Fonts that were not closed must still be found, among them Courier in another encoding,
    // which shares its name with a closed one.
    EXPECT_EQ(handles[4], PDF_load_font(p, "Helvetica", 0, "winansi", ""));
    EXPECT_EQ(handles[12], PDF_load_font(p, "Courier", 0, "macroman", ""));
}

// Fonts of one name that differ only in their fallback lists: each request finds the font of
// its own list among hundreds (the index is rebuilt on the way), never another's; after a
// fallback font is closed, no request finds the fonts that lent from it.
TEST_F(FontCacheTest, FallbackVariantsOfOneNameAreFoundByTheirList)
{
    Renew("");
    std::vector<int> handles;
    // The longest text, with macroman and a size of three digits, has 65 characters and fits with
    // room to spare.
    char opts[128];
    // The lists differ in the font size alone, from 100 to 399, so name and encoding cannot tell
    // these fonts apart.
    for (int i = 0; i < 300; ++i)
    {
        snprintf(opts, sizeof opts,
                 "fallbackfonts={{fontname=Courier encoding=winansi fontsize=%d}}", 100 + i);
        int h = PDF_load_font(p, "Helvetica", 0, "winansi", opts);
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(handles.end(), std::find(handles.begin(), handles.end(), h)) << i;
        handles.push_back(h);
    }
    // Samples nine fonts from the last one back: 299, 262, 225 and so on down to 3.
    for (int i = 299; i >= 0; i -= 37)
    {
        snprintf(opts, sizeof opts,
                 "fallbackfonts={{fontname=Courier encoding=winansi fontsize=%d}}", 100 + i);
        EXPECT_EQ(handles[(size_t)i], PDF_load_font(p, "Helvetica", 0, "winansi", opts)) << i;
        // Same size but another encoding of the fallback font, which must lead to a font outside
        // `handles`.
        snprintf(opts, sizeof opts,
                 "fallbackfonts={{fontname=Courier encoding=macroman fontsize=%d}}", 100 + i);
        EXPECT_EQ(handles.end(),
                  std::find(handles.begin(), handles.end(),
                            PDF_load_font(p, "Helvetica", 0, "winansi", opts)))
            << "another fallback font, another font: " << i;
    }
    // Asks for the fallback font as an ordinary one to get its handle, so that it can be closed.
    int courier = PDF_load_font(p, "Courier", 0, "winansi", "");
    PDF_close_font(p, courier);
    // Size 100 is the list of handles[0]. That font was not closed itself, but it must no longer
    // answer.
    snprintf(opts, sizeof opts, "fallbackfonts={{fontname=Courier encoding=winansi fontsize=%d}}",
             100);
    int again = PDF_load_font(p, "Helvetica", 0, "winansi", opts);
    ASSERT_GE(again, 0) << PDF_get_errmsg(p);
    EXPECT_NE(handles[0], again) << "its fallback font is gone";
    // The replacement is cached in its turn and answers its own list.
    EXPECT_EQ(again, PDF_load_font(p, "Helvetica", 0, "winansi", opts));
}

// A bold copy of an embedded font shows its text with the master's font program: one font
// in the file, both texts in it, the copy's text drawn bolder.
TEST_F(FontCacheTest, StyleCopyIsWrittenWithItsMastersFont)
{
    if (!vtest::FileExists(kDejaVu))
        GTEST_SKIP() << kDejaVu << " missing (Debian package fonts-dejavu-core)";
    std::string path = Path("zombie.pdf");
    PDF_set_option(p, (std::string("FontOutline={DejaVuSans {") + kDejaVu + "}}").c_str());
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 400, 200, "");
    // Loaded before the bold request so that it can serve as the master.
    int regular = PDF_load_font(p, "DejaVuSans", 0, "unicode", "embedding");
    int bold = PDF_load_font(p, "DejaVuSans", 0, "unicode", "embedding fontstyle=bold");
    ASSERT_GE(bold, 0) << PDF_get_errmsg(p);
    ASSERT_NE(regular, bold);
    PDF_fit_textline(p, "Regular", 0, 20, 120,
                     ("font=" + std::to_string(regular) + " fontsize=30 textformat=utf8").c_str());
    PDF_fit_textline(p, "Bold", 0, 20, 40, ("font=" + std::to_string(bold) + " fontsize=30 textformat=utf8").c_str());
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    // the copy's text names the master's font and is stroked as well as filled
    std::string qdf = vtest::QdfText(path);
    // Looks for the copy's own resource name, formed from its handle. The space at the end keeps
    // "/F1 " from matching "/F10 ".
    EXPECT_EQ(std::string::npos, qdf.find("/F" + std::to_string(bold) + " ")) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("2 Tr\n")) << qdf;
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    // pdffonts prints two header lines and then one line for each font, so three line ends mean a
    // single font.
    EXPECT_EQ(1u + 2u, (size_t) std::count(fonts.begin(), fonts.end(), '\n')) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("DejaVuSans")) << fonts;
    std::string text;
    // Both words must come out as text, which shows that the copy's codes can be read through the
    // shared font.
    EXPECT_EQ(0, vtest::RunCommand("pdftotext -layout " + vtest::ShellQuote(path) + " -", &text));
    EXPECT_NE(std::string::npos, text.find("Regular")) << text;
    EXPECT_NE(std::string::npos, text.find("Bold")) << text;
}

// The metadata option gives the embedded font program a metadata stream of well-formed XMP.
TEST_F(FontCacheTest, FontMetadataStreamOfTheFontProgram)
{
    if (!vtest::FileExists(kDejaVu))
        GTEST_SKIP() << kDejaVu << " missing (Debian package fonts-dejavu-core)";
    xmp = vtest::WriteTemp("font-md.xmp", kPacket, sizeof kPacket - 1);
    std::string path = Path("font-metadata.pdf");
    PDF_set_option(p, (std::string("FontOutline={DejaVuSans {") + kDejaVu + "}}").c_str());
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 400, 200, "");
    std::string opts = "embedding metadata={filename={" + xmp + "}}";
    int h = PDF_load_font(p, "DejaVuSans", 0, "unicode", opts.c_str());
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    PDF_fit_textline(p, "Licensed", 0, 20, 100, ("font=" + std::to_string(h) + " fontsize=20 textformat=utf8").c_str());
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    // /FontFile2 is the PDF key for an embedded TrueType program. Its value is a reference such as
    // "12 0 R", and atoi stops at the first space, giving 12.
    size_t ff = qdf.find("/FontFile2 ");
    ASSERT_NE(std::string::npos, ff) << qdf.substr(0, 3000);
    int program = atoi(qdf.c_str() + ff + strlen("/FontFile2 "));
    // the program's dictionary refers to the metadata stream
    std::string shown;
    // The object number was read from the QDF text, so it is looked up in the .qdf file; the
    // numbers in `path` itself may differ.
    ASSERT_EQ(0, vtest::RunCommand("qpdf --show-object=" + std::to_string(program) + " " +
                                       vtest::ShellQuote(path + ".qdf"),
                                   &shown));
    size_t md = shown.find("/Metadata ");
    ASSERT_NE(std::string::npos, md) << shown;
    int mdobj = atoi(shown.c_str() + md + strlen("/Metadata "));
    std::string packet;
    // Prints the stream with its filters undone, so the packet can be searched as plain text.
    ASSERT_EQ(0, vtest::RunCommand("qpdf --show-object=" + std::to_string(mdobj) +
                                       " --filtered-stream-data " + vtest::ShellQuote(path + ".qdf"),
                                   &packet));
    EXPECT_NE(std::string::npos, packet.find("font licence text")) << packet;
    std::string file = vtest::WriteTemp("font-md-out.xml", packet.data(), packet.size());
    std::string out;
    EXPECT_EQ(0, vtest::RunCommand("xmllint --noout " + vtest::ShellQuote(file) + " 2>&1", &out))
        << out;
    // With --noout xmllint prints nothing for well-formed input, and 2>&1 brings its error
    // messages into `out`.
    EXPECT_EQ("", out);
    // the metadata was loaded for a font program only
    std::string msg;
    // The file is the one accepted above, so embedding=false is the only cause of the refusal:
    // metadata is rejected, not silently dropped.
    EXPECT_EQ(2522, LoadErr("DejaVuSans", "unicode", "embedding=false metadata={filename={" + xmp + "}}", &msg));
    EXPECT_EQ("Font 'DejaVuSans' with encoding 'unicode': Metadata requires embedding", msg);
}

// Allocation failures while a font with metadata and its style copy are loaded and written:
// every run ends in success or the out-of-memory error, with nothing left behind.
TEST(FontCacheFaults, SweepOverMetadataAndStyleCopies)
{
    std::string path = vtest::TempPath("fontcache-sweep.pdf");
    std::string xmp = vtest::WriteTemp("fontcache-sweep.xmp", kPacket, sizeof kPacket - 1);
    std::string opts = "FontOutline={Small {" + std::string(VELLOX_FIXTURES) +
                       "/fontfile/cff-small.otf}}";
    // errorpolicy=exception makes a failed load throw, so the calls after it never receive -1 as a
    // font handle.
    std::string load = "embedding errorpolicy=exception metadata={filename={" + xmp + "}}";
    long swept = vtest::AllocationSweep(path, 40000, [&](PDF *q) {
        return VTEST_PDF_ERRNUM(q, {
            PDF_set_option(q, opts.c_str());
            if (PDF_begin_document(q, path.c_str(), 0, "removefragments") == -1)
            {
                // PDF_begin_document can report a failure by returning -1 without throwing, so its
                // error number is picked up by hand.
                int recorded = PDF_get_errnum(q);
                // Needed before a return from inside the try block, which would otherwise be left
                // without being closed.
                pdf_exit_try(q);
                return recorded;
            }
            PDF_begin_page_ext(q, 595, 842, "");
            int a = PDF_load_font(q, "Small", 0, "unicode", load.c_str());
            int b = PDF_load_font(q, "Small", 0, "unicode",
                                  "embedding errorpolicy=exception fontstyle=bold");
            pdf_get_code_for_gid(q, a, 1);
            pdf_mark_font_used(q, a);
            pdf_mark_font_used(q, b);
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        });
    });
    // A lower bound on the sweep's result, so that a sweep ending before the font code cannot
    // pass.
    EXPECT_GT(swept, 300) << "the sweep reached the fonts";
}
