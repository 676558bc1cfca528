// Colour-space objects and the /ColorSpace resource entry as written into the file; spot
// colours with their alternate colours, the library lookup over a small test table, and
// the warnings they log.
#include <regex>
#include <vector>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "color/pdf_color_priv.h"
#include "color_test_util.h"
#include "icc_test_util.h"

namespace
{
using vtest::ColorTest;

// Number of the first object of an uncompressed PDF 1.4 file whose text begins with `head`.
int ObjectStartingWith(const std::string &raw, const std::string &head)
{
    std::smatch m;
    // Puts a backslash before each character that is special in a regular expression, so "[/Lab"
    // is searched for literally. The line break in front makes the match start at a whole object
    // number: without it, "12 0 obj" could also be found as "2 0 obj".
    std::string pattern = "\n([0-9]+) 0 obj\n" + std::regex_replace(head, std::regex(R"([\[\]/<>().+*?^$|{}\\])"), R"(\$&)");
    if (!std::regex_search(raw, m, std::regex(pattern)))
        return -1;
    return std::stoi(m[1]);
}

// The resource dictionaries of the pages in the order they were written (PDF 1.4: no
// object streams).
std::vector<std::string> AllPageResources(const std::string &raw)
{
    std::vector<std::string> out;
    // Relies on the exact key order in which page dictionaries are written. Group 1 is the object
    // number of the resource dictionary, which is then read separately.
    std::regex page("/Type/Page/Parent [0-9]+ 0 R/Contents [0-9]+ 0 R/Resources ([0-9]+) 0 R");
    for (std::sregex_iterator it(raw.begin(), raw.end(), page), end; it != end; ++it)
        out.push_back(vtest::RawObject(raw, std::stoi((*it)[1])));
    return out;
}

std::string PageResources(const std::string &raw)
{
    std::vector<std::string> all = AllPageResources(raw);
    return all.empty() ? "" : all[0];
}

// Checks the same colours at three places that must agree: the colour-space objects, the resource
// entry that names them and the operators in the page content. The resource names carry the slot
// number. Lab is the first space added, so it is C3, and the spot colour is C4.
TEST_F(ColorTest, LabAndSpotColoursAreListedAsPageResources)
{
    std::string path = DrawPage("resources",
                                [&]
                                {
                                    // Two Lab colours share one space: the resources list C3 once,
                                    // while the content selects it again for each colour. The red
                                    // fill set afterwards is a device colour with an operator of
                                    // its own, and it is still in effect when the spot colour is
                                    // made.
                                    PDF_setcolor(p, "fill", "lab", 50, 20, -30, 0);
                                    PDF_setcolor(p, "fill", "lab", 60, 0, 0, 0);
                                    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                                    int h = PDF_makespotcolor(p, "Deep Red", 0);
                                    PDF_setcolor(p, "fill", "spot", h, 0.3, 0, 0);
                                },
                                "compatibility=1.4");
    std::string raw = vtest::ReadFile(path);
    int lab = ObjectStartingWith(raw, "[/Lab");
    int sep = ObjectStartingWith(raw, "[/Separation");
    ASSERT_GT(lab, 0);
    ASSERT_GT(sep, 0);
    EXPECT_EQ("[/Lab<</WhitePoint[0.9642 1 0.8249]/Range[-128 127 -128 127]>>]",
              vtest::RawObject(raw, lab));
    // C0 is the colour at tint 0 and C1 the one at tint 1, with linear steps between them for N 1.
    // White to red means that the tint 0.3 used on this page is shown as 1 0.7 0.7 where the ink
    // is not available.
    EXPECT_EQ("[/Separation/Deep#20Red/DeviceRGB<</FunctionType 2/Domain[0 1]/N 1/Range[0 1 0 1 "
              "0 1]/C0[1 1 1]/C1[1 0 0]>>]",
              vtest::RawObject(raw, sep));
    std::string res = PageResources(raw);
    // Searched for as one string with both object numbers and the closing brackets, so an extra or
    // missing entry fails as well.
    EXPECT_NE(std::string::npos,
              res.find("/ColorSpace<</C3 " + std::to_string(lab) + " 0 R/C4 " + std::to_string(sep) +
                       " 0 R>>"))
        << res;
    EXPECT_EQ("/C3 cs 50 20 -30 scn\n/C3 cs 60 0 0 scn\n1 0 0 rg\n/C4 cs 0.3 scn\n",
              vtest::PageContent(path));
}

// Device colours are set by operators that name no resource, so the page dictionary must have no
// /ColorSpace entry at all.
TEST_F(ColorTest, DeviceColoursAddNoColourSpaceResources)
{
    std::string path = DrawPage("device",
                                [&]
                                {
                                    PDF_setcolor(p, "fillstroke", "cmyk", 0, 0, 0, 1);
                                    PDF_setcolor(p, "fill", "gray", 0.5, 0, 0, 0);
                                },
                                "compatibility=1.4");
    std::string res = PageResources(vtest::ReadFile(path));
    EXPECT_EQ(std::string::npos, res.find("/ColorSpace")) << res;
}

// A page only lists what it used; a spot colour defined on page 1 is still one object.
TEST_F(ColorTest, EachPageListsOnlyTheColourSpacesItUsed)
{
    std::string path = Path("two-pages.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "compatibility=1.4"));
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_setcolor(p, "fill", "lab", 50, 0, 0, 0);
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    int lab = ObjectStartingWith(raw, "[/Lab");
    ASSERT_GT(lab, 0);
    std::vector<std::string> res = AllPageResources(raw);
    ASSERT_EQ(2u, res.size());
    // The Lab space belongs to the document, but its resource entry goes to the first page, which
    // used it. The second page sets an RGB colour and must not inherit the entry.
    EXPECT_NE(std::string::npos, res[0].find("/ColorSpace<</C3 " + std::to_string(lab) + " 0 R>>"));
    EXPECT_EQ(std::string::npos, res[1].find("/ColorSpace")) << res[1];
}

// The fill function runs on the open page before the spot colour is made, because the alternate is
// taken from the fill colour at that moment. In object, %LAB% stands for a reference that is known
// only after the file has been written.
struct SpotCase
{
    const char *what;
    std::function<void(PDF *)> fill; // sets the fill colour in effect
    const char *name;
    const char *object;
};

TEST_F(ColorTest, CustomSpotColoursTakeTheFillColourAsAlternate)
{
    // The range has one pair for each component of the alternate, and C0 is its white: 0 0 0 0 for
    // CMYK, 1 for gray, 100 0 0 for Lab. C1 is left out for gray 1, since 1 is the default PDF
    // gives that key. "ALL" and "none" get a black gray alternate although the fill is red.
    const SpotCase cases[] = {
        {"CMYK alternate",
         [](PDF *q) { PDF_setcolor(q, "fill", "cmyk", 0.1, 0.2, 0.3, 0.4); }, "Ink",
         "[/Separation/Ink/DeviceCMYK<</FunctionType 2/Domain[0 1]/N 1/Range[0 1 0 1 0 1 0 "
         "1]/C0[0 0 0 0]/C1[0.1 0.2 0.3 0.4]>>]"},
        {"gray alternate 0.3", [](PDF *q) { PDF_setcolor(q, "fill", "gray", 0.3, 0, 0, 0); },
         "Ink", "[/Separation/Ink/DeviceGray<</FunctionType 2/Domain[0 1]/N 1/Range[0 1]/C0[1]/C1[0.3]>>]"},
        {"gray alternate 1 leaves C1 at its default",
         [](PDF *q) { PDF_setcolor(q, "fill", "gray", 1, 0, 0, 0); }, "White",
         "[/Separation/White/DeviceGray<</FunctionType 2/Domain[0 1]/N 1/Range[0 1]/C0[1]>>]"},
        // tint 0 of a Lab alternate is Lab white, not near black
        {"Lab alternate", [](PDF *q) { PDF_setcolor(q, "fill", "lab", 50, 20, -30, 0); }, "LabInk",
         "[/Separation/LabInk %LAB%<</FunctionType 2/Domain[0 1]/N 1/Range[0 100 -128 127 -128 "
         "127]/C0[100 0 0]/C1[50 20 -30]>>]"},
        {"reserved name keeps its spelling, gray 0 alternate",
         [](PDF *q) { PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0); }, "ALL",
         "[/Separation/ALL/DeviceGray<</FunctionType 2/Domain[0 1]/N 1/Range[0 1]/C0[1]/C1[0]>>]"},
        {"reserved none", [](PDF *q) { PDF_setcolor(q, "fill", "rgb", 1, 0, 0, 0); }, "none",
         "[/Separation/none/DeviceGray<</FunctionType 2/Domain[0 1]/N 1/Range[0 1]/C0[1]/C1[0]>>]"},
        {"name bytes outside the regular set are escaped",
         [](PDF *q) { PDF_setcolor(q, "fill", "rgb", 0, 0.5, 0, 0); }, "A/B (x)#",
         "[/Separation/A#2FB#20#28x#29#23/DeviceRGB<</FunctionType 2/Domain[0 1]/N 1/Range[0 1 0 1 "
         "0 1]/C0[1 1 1]/C1[0 0.5 0]>>]"},
    };
    for (const SpotCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Start values that differ from each other, so the comparison below fails if the page
        // function does not get to set both.
        int h1 = -2, h2 = -3;
        std::string path = DrawPage("spot",
                                    [&]
                                    {
                                        c.fill(p);
                                        h1 = PDF_makespotcolor(p, c.name, 0);
                                        // Changes the fill colour between the two calls. If the
                                        // second one defined a colour anew, it would take this
                                        // blue as its alternate and the handles would differ.
                                        PDF_setcolor(p, "fill", "rgb", 0, 0, 0.25, 0);
                                        // the same name is the same colour, whatever is in effect
                                        h2 = PDF_makespotcolor(p, c.name, 0);
                                    },
                                    "compatibility=1.4");
        EXPECT_EQ(h1, h2);
        std::string raw = vtest::ReadFile(path);
        int sep = ObjectStartingWith(raw, "[/Separation");
        ASSERT_GT(sep, 0);
        std::string expected = c.object;
        size_t at = expected.find("%LAB%");
        // The 5 is the length of the marker. After the replacement the expected text reads like
        // "[/Separation/LabInk 7 0 R<<...", with the number of the Lab object in this file.
        if (at != std::string::npos)
            expected.replace(at, 5, std::to_string(ObjectStartingWith(raw, "[/Lab")) + " 0 R");
        EXPECT_EQ(expected, vtest::RawObject(raw, sep));
    }
}

// ---- the library lookup over a test table -----------------------------------------------------

// Sample values: PANTONE 185 C is L* 49.41, a* 76, b* 43; HKS 13 K is Lab 132 202 185 or
// CMYK 0 100 95 0.
constexpr pdf_colortable_entry kPantone[] = {
    {"185 C", {126, 203, 170, 0}},
    {"999 U", {200, 127, 127, 0}},
    {"Process Black C", {40, 127, 127, 0}},
};
// The same name stands in both tables with different values, so the alternate found shows which
// table was used.
constexpr pdf_colortable_entry kHksLab[] = {{"13 K", {132, 202, 185, 0}}};
constexpr pdf_colortable_entry kHksCmyk[] = {{"13 K", {0, 100, 95, 0}}};
// Each of the five table pointers goes with the count at the same position in the second list, so
// an absent table is a null pointer with count 0. The Lab and CMYK tables follow, each with its
// own count. The object keeps a pointer to this record, so it has to outlive the documents that
// use it.
const pdf_spot_tables kTables = {{kPantone, nullptr, nullptr, nullptr, nullptr},
                                 {3, 0, 0, 0, 0},
                                 kHksLab,
                                 1,
                                 kHksCmyk,
                                 1};

// Runs spot-colour lookups against the small tables above and records the warnings in a log file
// of its own for each test. The tables are put into the colour state after the document has begun
// and before the spot colour is made.
struct LibraryTest : ColorTest
{
    std::string log;
    void SetUp() override
    {
        // The counter gives each test another file name, and the remove clears what an earlier run
        // left there, so a search in the log sees this test's messages alone.
        log = vtest::TempPath("spot-" + std::to_string(++count) + ".log");
        remove(log.c_str());
        // Lives until the end of this function, so the logging settings are in place while the
        // base class creates the object and are withdrawn afterwards.
        vtest::LoggingEnv logging("filename={" + log + "} flush classes={warning 1}");
        ColorTest::SetUp();
    }
    static inline int count = 0;

    // Begins a page with the test tables; returns the handle of `name`.
    int Make(const char *name, bool tables = true)
    {
        EXPECT_EQ(1, PDF_begin_document(p, "", 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        if (tables)
            pdf_color_state_of(p)->spot_tables = &kTables;
        return PDF_makespotcolor(p, name, 0);
    }
    const pdf_colorspace *Sep(int h) { return pdf_get_colorspace(p, h); }
    // Ends the life of the object and then reads the log. Call it last: p is null afterwards, and
    // the pointers obtained from Sep are no longer valid.
    std::string Log()
    {
        PDF_delete(p);
        p = nullptr;
        return vtest::ReadFile(log);
    }
};

TEST_F(LibraryTest, PantoneNamesFindTheirLabColour)
{
    int h = Make("PANTONE 185 C");
    const pdf_colorspace *cs = Sep(h);
    ASSERT_EQ(pdf_cs_separation, cs->type);
    EXPECT_STREQ("PANTONE 185 C", cs->u.sep.name);
    const pdf_color &alt = cs->u.sep.alternate;
    EXPECT_EQ(pdf_cs_lab, pdf_get_colorspace(p, alt.cs)->type);
    // The first byte is scaled to 0 to 100, so 126 gives 126 * 100 / 255 = 49.41. The other two
    // are shifted by 127: 203 becomes 76 and 170 becomes 43.
    EXPECT_NEAR(49.41, alt.v.val[0], 0.01);
    EXPECT_EQ(76, alt.v.val[1]);
    EXPECT_EQ(43, alt.v.val[2]);
    // blanks are normalised, so the second spelling is the same colour
    EXPECT_EQ(h, PDF_makespotcolor(p, "PANTONE   185 \t C", 0));
    EXPECT_EQ(std::string::npos, Log().find("Warning"));
}

// An old suffix is replaced before the lookup. For CV the coated form is tried first: "185 C" is
// in the table, while "999 C" is not, so the search goes on to "999 U".
TEST_F(LibraryTest, OldSuffixesAreRewritten)
{
    struct
    {
        const char *name;
        int preserve;
        const char *colorant;
    } cases[] = {
        {"PANTONE 185 CV", 0, "PANTONE 185 C"},
        {"PANTONE 185 CV", 1, "PANTONE 185 CV"},
        {"PANTONE 185 CVC", 0, "PANTONE 185 C"},
        // the coated form is not in the table, the uncoated one is
        {"PANTONE 999 CV", 0, "PANTONE 999 U"},
        {"PANTONE 999 CVU", 0, "PANTONE 999 U"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(1, PDF_begin_document(p, "", 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        // Set again in every round, since each one begins a new document.
        pdf_color_state_of(p)->spot_tables = &kTables;
        // With 1 the name is kept as the caller wrote it, but the colour is still found: the
        // alternate is Lab in both settings.
        p->preserveoldpantonenames = c.preserve;
        const pdf_colorspace *cs = Sep(PDF_makespotcolor(p, c.name, 0));
        EXPECT_STREQ(c.colorant, cs->u.sep.name);
        EXPECT_EQ(pdf_cs_lab, pdf_get_colorspace(p, cs->u.sep.alternate.cs)->type);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
}

TEST_F(LibraryTest, HksInPdfx1aTakesTheCmykTable)
{
    EXPECT_EQ(1, PDF_begin_document(p, "", 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    pdf_color_state_of(p)->spot_tables = &kTables;
    // Set on the object directly, which selects the table without making the rest of the page
    // follow the rules of that standard.
    p->pdfx = 1;
    const pdf_colorspace *cs = Sep(PDF_makespotcolor(p, "HKS 13 K", 0));
    const pdf_color &alt = cs->u.sep.alternate;
    // Compared as a number without a lookup, because a device space has the same slot as its type
    // constant. The Lab space in the other tests is an added one, so there the type has to be read
    // from the slot.
    EXPECT_EQ(pdf_cs_cmyk, alt.cs);
    EXPECT_EQ(0, alt.v.val[0]);
    EXPECT_EQ(1, alt.v.val[1]);
    // The CMYK table holds percentages, so 95 becomes 0.95.
    EXPECT_EQ(0.95, alt.v.val[2]);
    EXPECT_EQ(0, alt.v.val[3]);
}

TEST_F(LibraryTest, LibraryColoursNeedAnIccOutputIntentInPdfx3)
{
    EXPECT_EQ(1, PDF_begin_document(p, "", 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    pdf_color_state_of(p)->spot_tables = &kTables;
    // The document was begun without options and has no output intent, so the Lab alternate that
    // this name would bring raises the error.
    p->pdfx = 3;
    std::string msg;
    EXPECT_EQ(2714, Errnum([&] { PDF_makespotcolor(p, "HKS 13 K", 0); }, &msg));
    EXPECT_EQ("Pantone, HKS, ICC and Lab colors require an ICC profile as output intent in "
              "PDF/X-3/4/5",
              msg);
}

TEST_F(LibraryTest, LibraryColoursAreTakenWithAnIccOutputIntentInPdfx4)
{
    std::string icc = vtest::TempPath("spot-x4-press.icc");
    EXPECT_EQ(1, PDF_begin_document(p, "", 0, "pdfx=PDF/X-4"));
    // The output intent is loaded between the start of the document and the first page. The handle
    // 0 means success here, and on failure the library's message is printed.
    ASSERT_EQ(0, vtest::icc::LoadCmykOutputIntent(p, icc)) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 595, 842, "");
    pdf_color_state_of(p)->spot_tables = &kTables;
    const pdf_colorspace *cs = Sep(PDF_makespotcolor(p, "HKS 13 K", 0));
    EXPECT_EQ(pdf_cs_lab, pdf_get_colorspace(p, cs->u.sep.alternate.cs)->type);
}

// tables and lookup are switches for the set-up: whether the test tables are installed, and
// whether library names are searched at all.
struct CustomCase
{
    const char *what;
    const char *name;
    bool tables;
    int lookup;
    const char *warning; // expected in the log, "" for none
};

TEST_F(LibraryTest, NamesOutsideTheTablesBecomeCustomSpotColours)
{
    // A missed lookup is no error: the name becomes a custom colour with the current fill as
    // alternate, and a warning is logged. With the old suffix CVU the warning quotes the rewritten
    // name, while the colour keeps the spelling of the caller. A lower-case first word or a
    // switched-off lookup gives no warning, since nothing was searched for.
    const CustomCase cases[] = {
        {"lower-case first word", "pantone 185 C", true, 1, ""},
        {"unknown PANTONE colour", "PANTONE 1 X", true, 1,
         "[Warning message 2302: \"Color name '1 X' not found in PANTONE table\"]"},
        {"the shipped tables are empty", "PANTONE 185 C", false, 1,
         "[Warning message 2302: \"Color name '185 C' not found in PANTONE table\"]"},
        {"the rewritten name is reported", "PANTONE 185 CVU", false, 1,
         "[Warning message 2302: \"Color name '185 U' not found in PANTONE table\"]"},
        {"unknown HKS colour", "HKS 99 Z", true, 1,
         "[Warning message 2302: \"Color name '99 Z' not found in HKS table\"]"},
        {"lookup switched off", "HKS 13 K", true, 0, ""},
    };
    for (const CustomCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case gets its own log, because an absent warning can be proved only in a file that
        // no earlier case has written to.
        log = vtest::TempPath("custom-" + std::to_string(++count) + ".log");
        {
            // The object made in SetUp logs to another file, so it is replaced while these
            // settings are in force. The inner block ends them as soon as the new object exists.
            vtest::LoggingEnv logging("filename={" + log + "} flush classes={warning 1}");
            PDF_delete(p);
            p = env.New();
        }
        EXPECT_EQ(1, PDF_begin_document(p, "", 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        if (c.tables)
            pdf_color_state_of(p)->spot_tables = &kTables;
        p->spotcolorlookup = c.lookup;
        PDF_setcolor(p, "fill", "rgb", 0.2, 0.4, 0.6, 0);
        const pdf_colorspace *cs = Sep(PDF_makespotcolor(p, c.name, 0));
        EXPECT_STREQ(c.name, cs->u.sep.name);
        EXPECT_EQ(pdf_cs_rgb, cs->u.sep.alternate.cs);
        // Closes the object along with the log, so the checks on cs have to come before this line.
        std::string text = Log();
        if (*c.warning == 0)
            EXPECT_EQ(std::string::npos, text.find("Warning")) << text;
        else
            EXPECT_NE(std::string::npos, text.find(c.warning)) << text;
        // Log has left p null, and the next round starts by deleting p.
        p = env.New();
    }
}

TEST_F(LibraryTest, BlackOrWhiteAlternatesWarn)
{
    EXPECT_EQ(1, PDF_begin_document(p, "", 0, ""));
    PDF_begin_page_ext(p, 595, 842, "");
    // No colour has been set on the new page, so the alternate is the initial black fill, which is
    // enough to cause the warning. Slots 0 to 2 are taken from the start, so a new colour has a
    // handle of 3 or more.
    EXPECT_GE(PDF_makespotcolor(p, "Black Ink", 0), 3);
    PDF_setcolor(p, "fill", "cmyk", 0, 0, 0, 1);
    PDF_makespotcolor(p, "Key", 0);
    PDF_setcolor(p, "fill", "rgb", 1, 1, 1, 0);
    PDF_makespotcolor(p, "Paper", 0);
    // Half the blue is missing, so this colour is neither black nor white and its name must not
    // appear in the log.
    PDF_setcolor(p, "fill", "rgb", 1, 1, 0.5, 0);
    PDF_makespotcolor(p, "Cream", 0);
    // Read once after all four colours have been made, since the call deletes the object.
    std::string text = Log();
    for (const char *name : {"Black Ink", "Key", "Paper"})
        EXPECT_NE(std::string::npos,
                  text.find(std::string("[Warning message 2304: \"Alternate color for custom spot "
                                        "color '") +
                            name + "' is black or white\"]"))
            << name;
    EXPECT_EQ(std::string::npos, text.find("'Cream'"));
}

} // namespace
