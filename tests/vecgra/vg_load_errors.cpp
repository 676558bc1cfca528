// Loading graphics: the errors of the load call with their texts, the file search with its
// endings and its refusal of files that are not regular, the sizes a graphic settles on, the
// options kept in the record, and the handles.
#include "vg_support.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vtest
{
namespace
{

// Each test drives the library object p through loads and then reads the outcome in one of three
// ways: error number and text, the values of PDF_info_graphics, or the fields of the internal
// record that Record(h) returns.
struct VgLoad : VgTest
{
    // Written while the fixture is constructed, so the file exists before a test body runs. Its
    // width of 100 is what the handle test reads back as objectwidth.
    std::string plain = SvgFile("plain.svg", SvgDoc("width=\"100\" height=\"50\"", ""));
};

// Every failing load: raised, or -1 with the error readable under errorpolicy=return.
TEST_F(VgLoad, ErrorsWithTheirTexts)
{
    // The expected texts below are built from this directory, so they hold only as long as SvgFile
    // writes there too.
    std::string dir = TempDir();
    // a file beyond the size cap, sparse so that it costs no disk
    std::string huge = SvgFile("huge.svg", SvgDoc("", ""));
    // One byte over the cap, the smallest size that must be refused. The row expects the same 1016
    // and the same text as for a missing file.
    ASSERT_EQ(0, truncate(huge.c_str(), PDF_VG_MAX_FILE_SIZE + 1));
    // The rows are built once, before the loop, so the files they write exist before the first
    // load. The gzip bytes are passed with an explicit length of 14, as a string made from the
    // bare literal would end at its first zero byte, after three bytes.
    struct Row
    {
        const char *why;
        const char *type;
        std::string file;
        std::string opts;
        const char *docopts; // null: no document
        int errnum;
        // Empty where only the number is checked, as for the gzip row.
        std::string msg;
    } rows[] = {
        {"empty type", "", plain, "", "", 1100, "Parameter 'type' is empty"},
        {"not a graphics type", "png", plain, "", "", 1110,
         "String parameter 'type' has bad value 'png'"},
        {"PDF 1.3 raises whatever the policy", "svg", plain, "errorpolicy=return",
         "compatibility=1.3", 3800, "SVG import requires PDF 1.4"},
        {"a missing file names the name asked for", "svg", dir + "/nothing", "", "", 1016,
         "Couldn't open SVG file '" + dir + "/nothing' for reading (no such regular file)"},
        {"a device is no regular file", "svg", "/dev/zero", "", "", 1016,
         "Couldn't open SVG file '/dev/zero' for reading (no such regular file)"},
        {"a directory is refused", "svg", dir, "", "", 1028,
         "Couldn't open SVG file '" + dir + "' for reading (is a directory)"},
        {"a file beyond the size cap", "svg", huge, "", "", 1016,
         "Couldn't open SVG file '" + huge + "' for reading (no such regular file)"},
        {"a gzip stream with a broken header", "svg",
         SvgFile("broken.svgz", std::string("\x1f\x8b\x09\x00\x00\x00\x00\x00\x00\x03junk", 14)),
         "", "", 1059, ""},
        {"a blank template list outside a document", "svg", plain, "templateoptions={}", nullptr,
         2100,
         "Function must not be called in 'object' scope (it belongs in any scope but 'object': call PDF_begin_document first)"},
        {"not an SVG document", "svg", SvgFile("text.svg", "<html/>"), "", "", 10009,
         "File '" + dir + "/text.svg' does not seem to be an SVG file"},
        {"a bad option", "svg", plain, "fallbackwidth=0", "", 1416,
         "Value 0 for option 'fallbackwidth' is too small (minimum 1)"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        int errnum = Errnum(
            [&]
            {
                // Skipping this call leaves p in object scope, which the blank template list row
                // needs to get its 2100.
                if (r.docopts != nullptr)
                    PDF_begin_document(p, "", 0, r.docopts);
                PDF_load_graphics(p, r.type, r.file.c_str(), 0, r.opts.c_str());
            },
            &msg);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        if (!r.msg.empty())
        {
            EXPECT_EQ(msg, r.msg) << r.why;
        }
    }
}

// One document goes on through two failed loads, so a failure under this policy must leave both p
// and the document usable.
TEST_F(VgLoad, ReturnPolicyGivesMinusOneAndTheError)
{
    std::string missing = TempDir() + "/missing";
    PDF_begin_document(p, "", 0, "");
    EXPECT_EQ(-1, PDF_load_graphics(p, "svg", missing.c_str(), 0, "errorpolicy=return"));
    EXPECT_EQ(1016, PDF_get_errnum(p));
    EXPECT_EQ(std::string("Couldn't open SVG file '") + missing +
                  "' for reading (no such regular file)",
              PDF_get_errmsg(p));
    // a broken document under the same policy: -1 too, and the next load works
    std::string bad = SvgFile("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g>");
    EXPECT_EQ(-1, PDF_load_graphics(p, "svg", bad.c_str(), 0, "errorpolicy=return"));
    // The test asks only for some error here, and leaves open which number the unclosed elements
    // give.
    EXPECT_NE(0, PDF_get_errnum(p));
    // Handle 0 shows that neither failed load kept a slot: the first load that succeeds gets the
    // first number.
    EXPECT_EQ(0, PDF_load_graphics(p, "svg", plain.c_str(), 0, ""));
    // The document gets an empty page because PDF_end_document does not accept one without pages.
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

// A name that opens under none of its endings is searched once per candidate, and the error
// names the name asked for, not the last ending tried.
TEST_F(VgLoad, AMissingNameIsSearchedOncePerEnding)
{
    std::string missing = TempDir() + "/absent";
    std::string log = TempDir() + "/search.log";
    PDF_set_option(p, ("logging={filename={" + log + "} classes={filesearch=1}}").c_str());
    PDF_begin_document(p, "", 0, "");
    EXPECT_EQ(-1, PDF_load_graphics(p, "svg", missing.c_str(), 0, "errorpolicy=return"));
    EXPECT_EQ(1016, PDF_get_errnum(p));
    EXPECT_EQ("Couldn't open SVG file '" + missing + "' for reading (no such regular file)",
              std::string(PDF_get_errmsg(p)));
    // Logging ends before the log is read, so the library is no longer writing to the file.
    PDF_set_option(p, "logging={disable}");
    std::string text = vtest::ReadFile(log);
    for (const char *ending : {"", ".svg", ".svgz", ".SVG", ".SVGZ"})
    {
        // The closing quote and colon keep the candidates apart: without them the bare name would
        // also match the lines of its four endings, and ".svg" that of ".svgz".
        std::string line = "Searching for file \"" + missing + ending + "\":";
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        // Exactly one, so the test fails for a candidate that was skipped as well as for one
        // searched twice.
        EXPECT_EQ(n, 1u) << ending << "\n" << text;
    }
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

TEST_F(VgLoad, TypesAndEndings)
{
    // "drawing" finds drawing.svgz: neither drawing nor drawing.svg exists; the gzip
    // stream is read whatever the ending
    std::string svg = SvgDoc("width=\"30\" height=\"20\"", "<rect width=\"5\" height=\"5\"/>");
    std::string gz = GzipBytes(svg);
    // The size is passed along because gzip data can hold zero bytes.
    WriteTemp("drawing.svgz", gz.data(), gz.size());
    WriteTemp("packed.svg", gz.data(), gz.size());
    PDF_begin_document(p, "", 0, "");
    for (const char *type : {"svg", "AUTO", "Svg"})
    {
        int h = PDF_load_graphics(p, type, (TempDir() + "/drawing").c_str(), 0, "");
        ASSERT_GE(h, 0) << type << ": " << PDF_get_errmsg(p);
        EXPECT_EQ(30, PDF_info_graphics(p, h, "graphicswidth", ""));
        // Text values come back from PDF_info_graphics as a string index, which PDF_get_string
        // resolves. The name is the one that opened, with its ending, not the one asked for.
        EXPECT_EQ(std::string(TempDir() + "/drawing.svgz"),
                  PDF_get_string(p, (int)PDF_info_graphics(p, h, "filename", ""), 0));
        PDF_close_graphics(p, h);
    }
    int h = LoadSvg(TempDir() + "/packed.svg");
    EXPECT_EQ(20, PDF_info_graphics(p, h, "graphicsheight", ""));
    EXPECT_EQ(std::string("auto"), PDF_get_string(p, (int)PDF_info_graphics(p, h, "type", ""), 0));
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

TEST_F(VgLoad, HandlesAreReusedAndCheckedAcrossDocuments)
{
    int a = LoadSvg(plain);
    int b = LoadSvg(plain);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    PDF_close_graphics(p, a);
    // Handle 1 is still in use, so the new load has to take the freed 0 rather than go on to 2.
    EXPECT_EQ(a, LoadSvg(plain)) << "a freed number is handed out again";
    // handles outlive documents
    WritePages(Path("one.pdf"), 1);
    // b was loaded before WritePages wrote its document and must still answer afterwards.
    EXPECT_EQ(100, PDF_info_graphics(p, b, "objectwidth", ""));
    std::string msg;
    EXPECT_EQ(1118, Errnum([&] { PDF_info_graphics(p, 99, "objectwidth", ""); }, &msg));
    EXPECT_EQ("Handle parameter or option of type 'graphics' has bad value 99", msg);
    // -1 is what a failed load returns, so passing that result on unchecked ends in this error.
    EXPECT_EQ(1118, Errnum([&] { PDF_close_graphics(p, -1); }));
}

TEST_F(VgLoad, SizesWithoutAnOwnSize)
{
    std::string sizeless = SvgFile("sizeless.svg", SvgDoc("", ""));
    std::string boxed = SvgFile("boxed.svg", SvgDoc("viewBox=\"0 0 40 30\"", ""));
    struct Row
    {
        const char *why;
        std::string file;
        const char *opts;
        // The expected size, settled separately for each direction: fallbackwidth=200 changes the
        // width and leaves the height at 1000.
        double w, h;
    } rows[] = {
        {"no size at all: 1000 by 1000", sizeless, "", 1000, 1000},
        {"fallbackwidth", sizeless, "fallbackwidth=200", 200, 1000},
        {"the viewBox is the fallback", boxed, "", 40, 30},
        {"forced sizes win", boxed, "forcedwidth=70 forcedheight=80", 70, 80},
    };
    // The document has to be open before the loads, since templateoptions={} raises 2100 in object
    // scope.
    PDF_begin_document(p, Path("sizes.pdf").c_str(), 0, "");
    PDF_begin_page_ext(p, 595, 842, "");
    for (const Row &r : rows)
    {
        // the template is made with the size settled for it
        int h = LoadSvg(r.file, std::string(r.opts) + " templateoptions={}");
        ASSERT_GE(h, 0) << r.why;
        PDF_fit_graphics(p, h, 0, 0, "");
        EXPECT_EQ(r.w, PDF_info_graphics(p, h, "objectwidth", "")) << r.why;
        EXPECT_EQ(r.h, PDF_info_graphics(p, h, "objectheight", "")) << r.why;
        // graphicswidth reports only the width the file itself states, so it stays 0 whatever
        // fallback or forced size applies.
        EXPECT_EQ(0, PDF_info_graphics(p, h, "graphicswidth", "")) << r.why;
    }
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(Path("sizes.pdf"));
    std::string qdf = QdfText(Path("sizes.pdf"));
    // One form per row, and their sizes below come in row order.
    EXPECT_EQ(4, Count(qdf, "/Subtype /Form"));
    // The extra parentheses keep the commas of the list from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"1000 1000", "200 1000", "40 30", "70 80"}),
              FormSizes(qdf));
}

TEST_F(VgLoad, OptionsKeptInTheRecord)
{
    int h = LoadSvg(plain, "fallbackimage={gridsize=25% opacity=40%} "
                           "errorconditions={elements={rect circle a} references={image internal}}");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    const pdf_vecgra *vg = Record(h);
    ASSERT_NE(vg->fallbackimage, nullptr);
    // A percentage is kept as a count of cells, 100 / 25 = 4, with gridsize 0. A plain number, as
    // in the next load, is kept as gridsize with a count of 0, so just one of the two fields is
    // set.
    EXPECT_EQ(4, vg->fallbackimage->gridcount);
    EXPECT_EQ(0.0, vg->fallbackimage->gridsize);
    EXPECT_DOUBLE_EQ(0.4, vg->fallbackimage->opacity);
    ASSERT_EQ(3, vg->numerrelements);
    // The list was given as rect, circle, a. A lookup by bisection would miss names if the given
    // order were kept.
    EXPECT_STREQ("a", vg->errelements[0]) << "sorted by bytes for bisection";
    EXPECT_STREQ("rect", vg->errelements[2]);
    EXPECT_EQ(PDF_VG_ERR_IMAGE | PDF_VG_ERR_INTERNAL, vg->errreferences);
    int k = LoadSvg(plain, "fallbackimage={gridsize=20}");
    EXPECT_EQ(20.0, Record(k)->fallbackimage->gridsize);
    EXPECT_EQ(0, Record(k)->fallbackimage->gridcount);
    // a tiny share of the image saturates instead of overflowing the count
    int s = LoadSvg(plain, "fallbackimage={gridsize=0.0000000001%}");
    // 100 / 0.0000000001 is 10^12, far beyond a 32-bit int, so the count stops at 2147483647.
    EXPECT_EQ(2147483647, Record(s)->fallbackimage->gridcount);
}

TEST_F(VgLoad, LanguageFromTheEnvironment)
{
    struct Row
    {
        const char *lang;
        // The value is cut at the dot, and a long one to seven characters: the 22 letters leave
        // "abcdefg". An unset variable gives an empty string, not null.
        const char *want;
    } rows[] = {{"de_DE.UTF-8", "de_DE"}, {"abcdefghijklmnopqrstuv", "abcdefg"}, {nullptr, ""}};
    ScopedLang lang(nullptr);
    for (const Row &r : rows)
    {
        // Set before the load, because the record takes the language while loading.
        ScopedLang::Set(r.lang);
        int h = LoadSvg(plain);
        EXPECT_STREQ(r.want, Record(h)->lang) << (r.lang ? r.lang : "unset");
    }
    // The last row left the variable unset, so "fr" can come only from the option.
    int h = LoadSvg(plain, "lang=fr");
    EXPECT_STREQ("fr", Record(h)->lang);
}

} // namespace
} // namespace vtest
