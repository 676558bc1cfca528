// Output intents by standard name, with and without a profile, the profile references of
// PDF/X-4p and PDF/X-5pg, and the options embedprofile, urls and metadata.
#include <gtest/gtest.h>

#include <string>

#include "api/pdf_lib.h"
#include "color_test_util.h"
#include "icc_test_util.h"
#include "options/pdc_resource.h"

namespace
{

using namespace vtest::icc;

// The expected condition text, compared in full. It contains parentheses, so the tests pass it
// through Lit before searching for it.
const char *const kFogra39 =
    "ISO 12647-2:2004 / Amd 1, Offset commercial and specialty printing according to ISO "
    "12647-2, paper type 1 or 2 (gloss or matte coated offset, 115 g/m2), screen frequency "
    "60/cm.";

// Tests that inspect the finished file go through IntentDocument or open a named file themselves;
// those that look only at errors or the log begin a document with an empty name, which stays in
// memory.
struct IccIntentTest : vtest::ColorTest
{
    // Writes `b` as <dir>/<file> and makes <dir> the search path of the object.
    void ProvideProfile(const std::string &file, const Bytes &b)
    {
        std::string path = vtest::WriteTemp(file, (const char *)b.data(), b.size());
        // The folder is the path up to its last slash. Tests then load by bare name: FOGRA39.icc
        // is written and "FOGRA39" is loaded. The inner braces in the option keep a folder name
        // with blanks together as one list element.
        std::string dir = path.substr(0, path.rfind('/'));
        PDF_set_option(p, ("SearchPath={{" + dir + "}}").c_str());
    }

    // A one-page document of `level` whose output intent is `name` loaded with `options`.
    std::string IntentDocument(const std::string &file, const std::string &level,
                               const std::string &name, const std::string &options, int *handle)
    {
        std::string path = Path(file);
        // EXPECT is used because ASSERT cannot appear in a function that returns a value, so after
        // a failed begin the remaining calls still run. The returned handle is not checked here
        // either; callers do that through `handle`.
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ("pdfx=" + level).c_str()))
            << PDF_get_errmsg(p);
        // Title, Creator and the trim box below are there because PDF/X demands them. The intent
        // is loaded before the first page begins, so that it is known when the page's color is
        // checked.
        PDF_set_info(p, "Title", "intent");
        PDF_set_info(p, "Creator", "icc test");
        const std::string oi = "usage=outputintent " + options;
        *handle = PDF_load_iccprofile(p, name.c_str(), 0, oi.c_str());
        PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
        PDF_setcolor(p, "fill", "cmyk", 0, 0, 0, 1);
        PDF_rect(p, 10, 10, 20, 20);
        PDF_fill(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        return path;
    }
};

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A text string as qpdf prints it: parentheses escaped.
std::string Lit(const std::string &s)
{
    // Only parentheses are escaped, which is enough for the plain texts compared here: a(b)
    // becomes (a\(b\)).
    std::string out = "(";
    for (char ch : s)
    {
        if (ch == '(' || ch == ')')
            out += '\\';
        out += ch;
    }
    return out + ")";
}

// The output intent by standard name alone: identifier, condition, registry name and /Info,
// and no profile stream anywhere in the file.
TEST_F(IccIntentTest, StandardNameWithoutProfile)
{
    // The value -2 is neither the failure code -1 nor a handle. A loaded output intent is expected
    // to have handle 0 throughout these tests.
    int h = -2;
    std::string path = IntentDocument("oi-fogra39.pdf", "PDF/X-1a:2001", "FOGRA39", "", &h);
    EXPECT_EQ(h, 0);
    std::string qdf = vtest::QdfText(path);
    EXPECT_TRUE(Has(qdf, "/S /GTS_PDFX")) << qdf.substr(0, 3000);
    EXPECT_TRUE(Has(qdf, "/OutputConditionIdentifier (FOGRA39)"));
    // The blank after the key matters, since /OutputCondition is also the beginning of
    // /OutputConditionIdentifier.
    EXPECT_TRUE(Has(qdf, "/OutputCondition " + Lit(kFogra39)));
    EXPECT_TRUE(Has(qdf, "/Info " + Lit(kFogra39)));
    EXPECT_TRUE(Has(qdf, "/RegistryName (http://www.color.org)"));
    // Searched without a blank after it, so this also rules out /DestOutputProfileRef. /N 4 would
    // be the component count of an embedded CMYK profile.
    EXPECT_FALSE(Has(qdf, "/DestOutputProfile"));
    EXPECT_FALSE(Has(qdf, "/N 4")) << "no profile stream for a name alone";
    // Calling rfind with position 0 tests for a prefix. IntentDocument sets only the fill color,
    // so the stroke operator K shows that the page itself opens by setting both colors to CMYK
    // black.
    EXPECT_EQ(vtest::PageContent(path).rfind("0 0 0 1 K\n0 0 0 1 k\n", 0), 0u);
}

// The condition text of a table row or of a "StandardOutputIntent" resource, replaced by
// "description"; /Info only where the level wants it.
TEST_F(IccIntentTest, ConditionTexts)
{
    struct Case
    {
        const char *what;
        const char *level;
        const char *name;
        const char *options;
        const char *condition; // null: no /OutputCondition
        bool info;
        bool registry;
    };
    // The rows vary where the condition text comes from: the built-in table, the description
    // option, or nowhere. The flags are expected values in both directions, so an entry that
    // appears where it should not fails the row as well.
    const Case cases[] = {
        {"table text", "PDF/X-3:2002", "CGATS TR 001", "", "SWOP (Publication) printing in USA",
         true, true},
        {"X-3:2003 has no /Info", "PDF/X-3:2003", "CGATS TR 002", "", "SNAP printing in USA", false,
         true},
        {"description replaces the text", "PDF/X-1a:2003", "CGATS TR 006", "description={my press}",
         "my press", true, true},
        {"row without a text", "PDF/X-1a:2003", "IFRA26", "", nullptr, false, true},
        {"resource entry: a name without text", "PDF/X-3:2002", "HouseStandard", "", nullptr, false,
         false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The resource belongs to the object, and the object is replaced after each row, so it is
        // added anew each time. Its null value registers the name without a text: HouseStandard is
        // then accepted as an identifier but gets neither a condition nor a registry name.
        pdc_add_resource(p->pdc, pdc_StandardOutputIntent, "HouseStandard", nullptr);
        int h = -2;
        std::string path = IntentDocument("oi-cond.pdf", c.level, c.name, c.options, &h);
        EXPECT_EQ(h, 0) << PDF_get_errmsg(p);
        std::string qdf = vtest::QdfText(path);
        EXPECT_TRUE(Has(qdf, std::string("/OutputConditionIdentifier (") + c.name + ")"));
        if (c.condition != nullptr)
        {
            EXPECT_TRUE(Has(qdf, "/OutputCondition " + Lit(c.condition)));
            // Comparing with the flag covers presence and absence: the row for PDF/X-3:2003 has a
            // condition but must not repeat it as /Info.
            EXPECT_EQ(Has(qdf, "/Info " + Lit(c.condition)), c.info);
        }
        else
            EXPECT_FALSE(Has(qdf, "/OutputCondition ("));
        EXPECT_EQ(Has(qdf, "/RegistryName"), c.registry);
        // A fresh object keeps the options and resources of one row from reaching the next.
        PDF_delete(p);
        p = env.New();
    }
}

// A refused PDF/X output intent says what to give instead.
TEST_F(IccIntentTest, RefusedPdfxIntentsSayWhatToGive)
{
    // Number and message are both compared exactly, because the hint in parentheses depends on the
    // level and on the kind of name. The same error 2314 carries one hint for a standard name in
    // PDF/X-4 and another for an unknown name.
    struct Case
    {
        const char *fault;
        const char *docopts;
        const char *name;
        int errnum;
        const char *msg;
    } cases[] = {
        {"a display profile", "pdfx=PDF/X-4", "sRGB", 2734,
         "Device class 'mntr' in ICC profile 'sRGB' not allowed in PDF/X (a PDF/X output intent "
         "describes a printing device: load a CMYK or gray output profile, device class "
         "'prtr')"},
        {"a standard name without its profile in PDF/X-4", "pdfx=PDF/X-4", "FOGRA39", 2314,
         "Couldn't find resource for embedding ICC profile 'FOGRA39' (PDF/X-4 and PDF/X-5 take a "
         "standard output intent only with its profile: name the profile's file with option "
         "'ICCProfile', or load a CMYK or gray output profile)"},
        {"a name that is neither standard nor a file", "pdfx=PDF/X-3:2002", "fogra39", 2314,
         "Couldn't find resource for embedding ICC profile 'fogra39' (name its file with option "
         "'ICCProfile' or add its folder to 'SearchPath')"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        PDF_begin_document(p, "", 0, c.docopts);
        // With errorpolicy=return the refusal comes back as -1 and the number and text can be read
        // from the object afterwards.
        EXPECT_EQ(PDF_load_iccprofile(p, c.name, 0, "usage=outputintent errorpolicy=return"), -1);
        EXPECT_EQ(PDF_get_errnum(p), c.errnum);
        EXPECT_STREQ(PDF_get_errmsg(p), c.msg);
        // The document is still open here; the object is dropped without ending it.
        PDF_delete(p);
        p = env.New();
    }
}

// Refusals around standard names; errors marked always raised ignore errorpolicy=return.
TEST_F(IccIntentTest, StandardNameRefusals)
{
    struct Case
    {
        const char *fault;
        const char *docopts;
        const char *name;
        const char *options;
        int errnum;
        // True when the error is raised in spite of errorpolicy=return, false when the load
        // returns -1 instead.
        bool raised;
    };
    // The two numbers show how far a PDF/X-4p load gets. CGATS TR 001 has no publisher address and
    // stops at 2782 for want of urls, while FOGRA39 needs no urls, goes on to look for its profile
    // and stops at 2314. The last row differs from the standard name only in its lower-case
    // letters and is treated as an unknown file.
    const Case cases[] = {
        {"PDF/A needs a profile", "pdfa=PDF/A-1b:2005", "FOGRA39", "", 3318, true},
        {"X-4p intent without publisher needs urls", "pdfx=PDF/X-4p", "CGATS TR 001", "", 2782,
         false},
        {"X-5pg non-standard name needs urls", "pdfx=PDF/X-5pg", "MyPress", "", 2782, false},
        {"X-4p standard name, profile not found", "pdfx=PDF/X-4p", "FOGRA39", "", 2314, false},
        {"X-4 embeds: profile not found", "pdfx=PDF/X-4", "FOGRA39", "", 2314, false},
        {"embedprofile: profile not found", "pdfx=PDF/X-1a:2001", "FOGRA39", "embedprofile=true",
         2314, false},
        {"urls outside X-4p/5pg", "pdfx=PDF/X-4", "FOGRA39", "urls={http://x.test/a.icc}", 2778,
         false},
        {"identifiers are case-sensitive", "pdfx=PDF/X-3:2002", "fogra39", "", 2314, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string optlist = std::string("usage=outputintent errorpolicy=return ") + c.options;
        std::string msg;
        int h = -2;
        // A raised error leaves the lambda at the load, so h keeps -2 and only the number returned
        // by Errnum counts. A returned error lets the lambda run on; then h and the number read
        // inside it are checked, and whatever ending the document yields is ignored.
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, c.docopts);
                h = PDF_load_iccprofile(p, c.name, 0, optlist.c_str());
                msg = PDF_get_errmsg(p);
                EXPECT_EQ(PDF_get_errnum(p), c.errnum) << msg;
                PDF_end_document(p, "");
            });
        if (c.raised)
            EXPECT_EQ(errnum, c.errnum) << msg;
        else
            EXPECT_EQ(h, -1) << msg;
    }
    // The same missing-urls error once more, now with errorpolicy=exception, to compare the
    // message of the raised form.
    std::string msg;
    EXPECT_EQ(Errnum(
                  [&]
                  {
                      PDF_begin_document(p, "", 0, "pdfx=PDF/X-4p");
                      PDF_load_iccprofile(p, "CGATS TR 005", 0,
                                          "usage=outputintent errorpolicy=exception");
                  },
                  &msg),
              2782);
    EXPECT_EQ(msg, "PDF/X-4p/5pg require the 'urls' option if the output intent is not one of "
                   "the built-in standard output intents");
}

// An intent by standard name alone has no embedded profile: Lab and ICC-based colours are
// refused in PDF/X-3; with the profile embedded they pass.
TEST_F(IccIntentTest, NameAloneRefusesLabAndIccColours)
{
    std::string msg;
    // Lab goes in through PDF_setcolor and the ICC-based color through a graphics option, so both
    // ways of setting a color are covered. Nothing is painted, because setting the color must
    // already raise the error.
    for (const char *space : {"lab", "iccbased"})
    {
        SCOPED_TRACE(space);
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, "pdfx=PDF/X-3:2002");
                PDF_load_iccprofile(p, "FOGRA39", 0, "usage=outputintent");
                PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
                if (std::string(space) == "lab")
                    PDF_setcolor(p, "fill", "lab", 50, 0, 0, 0);
                else
                    PDF_set_graphics_option(p, "fillcolor={iccbased srgb 1 0 0}");
            },
            &msg);
        EXPECT_EQ(errnum, 2714) << msg;
    }
    // The second half loads the same name with embedprofile=true, which needs the profile as a
    // file on the search path. It does not use IntentDocument, since that paints in CMYK only and
    // the point here is that Lab passes.
    ProvideProfile("FOGRA39.icc", PressProfile());
    int h = -2;
    std::string path = Path("oi-embedded.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfx=PDF/X-3:2002"));
    PDF_set_info(p, "Title", "embedded");
    PDF_set_info(p, "Creator", "icc test");
    h = PDF_load_iccprofile(p, "FOGRA39", 0, "usage=outputintent embedprofile=true");
    ASSERT_EQ(h, 0) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
    // The call that raised 2714 above. A refusal here would stop the test before the file is
    // complete.
    PDF_setcolor(p, "fill", "lab", 50, 0, 0, 0);
    PDF_rect(p, 10, 10, 20, 20);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    EXPECT_TRUE(Has(qdf, "/OutputConditionIdentifier (FOGRA39)"))
        << "the name stays the identifier";
    EXPECT_TRUE(Has(qdf, "/RegistryName (http://www.color.org)"));
    // Without a blank this would also match a profile reference; in PDF/X-3 the embedded stream is
    // meant.
    EXPECT_TRUE(Has(qdf, "/DestOutputProfile"));
    // The blank and parenthesis select a text string. The trailer's own /Info is an object
    // reference such as "/Info 3 0 R" and does not match.
    EXPECT_FALSE(Has(qdf, "/Info (")) << "no condition without a description";
}

// PDF/X-4 embeds the profile of a standard name (found as a file), which stays the
// identifier with its registry name.
TEST_F(IccIntentTest, Pdfx4EmbedsTheProfileOfAStandardName)
{
    // No embedprofile option is given: PDF/X-4 embeds by itself, so the file must be on the search
    // path before the load.
    ProvideProfile("FOGRA39.icc", PressProfile());
    int h = -2;
    std::string path = IntentDocument("oi-x4.pdf", "PDF/X-4", "FOGRA39", "", &h);
    ASSERT_EQ(h, 0) << PDF_get_errmsg(p);
    std::string qdf = vtest::QdfText(path);
    EXPECT_TRUE(Has(qdf, "/OutputConditionIdentifier (FOGRA39)")) << qdf.substr(0, 3000);
    EXPECT_TRUE(Has(qdf, "/RegistryName (http://www.color.org)"));
    // The trailing blank tells the embedded profile apart from /DestOutputProfileRef, which must
    // not occur at this level.
    EXPECT_TRUE(Has(qdf, "/DestOutputProfile "));
    EXPECT_FALSE(Has(qdf, "/DestOutputProfileRef"));
    EXPECT_TRUE(Has(qdf, "/N 4"));
    EXPECT_FALSE(Has(qdf, "/Info (")) << "PDF/X-4 carries no /Info";
}

// PDF/X-4p and PDF/X-5pg refer to the output intent's profile: name, addresses, checksum,
// colour space and the header's version bytes; no profile stream.
TEST_F(IccIntentTest, ProfileReferenceOfPdfx4p)
{
    struct Case
    {
        const char *what;
        const char *level;
        const char *name;
        // Bytes of the profile header's version field. The second one holds two digits of four
        // bits each: 0x20 is minor version 2, fix level 0, and 0x2B is minor version 2, fix level
        // 11.
        unsigned char major, minor;
        const char *options;
        const char *urls;    // the /URLs array as qpdf prints it
        const char *version; // hex string of /ICCVersion
    };
    // The first three rows use a standard name, whose publisher address leads the list with any
    // given urls after it. The name "press" has no publisher, so its list holds just the option's
    // address. The third row asks for embedding and must still end up with a reference only.
    const Case cases[] = {
        {"publisher first, then urls", "PDF/X-4p", "FOGRA39", 2, 0x10, "urls={http://x.test/a.icc}",
         "/URLs [\n    (http://www.fogra.org)\n    (http://x.test/a.icc)\n  ]", "<02100000>"},
        {"version 4.2.0", "PDF/X-5pg", "FOGRA39", 4, 0x20, "",
         "/URLs [\n    (http://www.fogra.org)\n  ]", "<04200000>"},
        {"fix level 11 is kept as written", "PDF/X-4p", "FOGRA39", 4, 0x2B, "embedprofile=true",
         "/URLs [\n    (http://www.fogra.org)\n  ]", "<042b0000>"},
        {"own name with urls", "PDF/X-4p", "press", 2, 0x10, "urls={http://x.test/p.icc}",
         "/URLs [\n    (http://x.test/p.icc)\n  ]", "<02100000>"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes b = PressProfile("CMYK", "prtr", c.major, c.minor);
        // The file is named after the intent, so the load by name finds it; the profile is read
        // for its data although it is not embedded.
        ProvideProfile(std::string(c.name) + ".icc", b);
        int h = -2;
        std::string path = IntentDocument("oi-ref.pdf", c.level, c.name, c.options, &h);
        ASSERT_EQ(h, 0) << PDF_get_errmsg(p);
        std::string qdf = vtest::QdfText(path);
        EXPECT_TRUE(Has(qdf, "/DestOutputProfileRef")) << qdf.substr(0, 4000);
        // With the blank the search skips /DestOutputProfileRef, which is required just above.
        EXPECT_FALSE(Has(qdf, "/DestOutputProfile ")) << "nothing embedded";
        EXPECT_FALSE(Has(qdf, "/N 4"));
        // The same text is expected for FOGRA39 and for press, so it comes from the profile and
        // not from the name it was loaded by.
        EXPECT_TRUE(Has(qdf, "/ProfileName (Test press)"));
        EXPECT_TRUE(Has(qdf, c.urls)) << qdf.substr(0, 4000);
        EXPECT_TRUE(Has(qdf, "/ProfileCS (CMYK)"));
        EXPECT_TRUE(Has(qdf, std::string("/ICCVersion ") + c.version));
        // An independent tool computes the checksum over the file as written, header included. Its
        // output starts with the digest, 16 bytes or 32 hex digits, followed by the file name,
        // which substr cuts off.
        std::string md5 =
            vtest::ToolOutput("md5sum", vtest::TempPath(std::string(c.name) + ".icc"));
        EXPECT_TRUE(Has(qdf, "/CheckSum <" + md5.substr(0, 32) + ">")) << md5;
        PDF_delete(p);
        p = env.New();
    }
}

// A PDF/A-1b page coloured through a profile with its own metadata stream stays valid.
TEST_F(IccIntentTest, PdfaWithProfileMetadataPassesPreflight)
{
    const std::string packet = SourcePacket();
    std::string xmp = vtest::WriteTemp("pdfa-icc.xmp", packet.data(), packet.size());
    // The explicit length 10 keeps the closing null inside the string: nine letters and blanks
    // plus the null. Built from the literal alone, the string would end before it.
    Bytes gray = Profile({{"desc", Desc(std::string("Test gray\0", 10), 10, EmptyTail())},
                          {"wtpt", Body("XYZ ", Bytes(12, 0))}},
                         "mntr", "GRAY");
    std::string file = vtest::WriteTemp("pdfa-gray.icc", (const char *)gray.data(), gray.size());
    const std::string optlist = "metadata={filename={" + xmp + "}}";
    std::string path = Path("pdfa-icc-metadata.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfa=PDF/A-1b:2005"));
    // PDF/A needs the intent before a page uses color. It takes handle 0, so the gray profile
    // loaded next must get 1 or more.
    ASSERT_EQ(PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent"), 0);
    int h = PDF_load_iccprofile(p, file.c_str(), 0, optlist.c_str());
    ASSERT_GE(h, 1) << PDF_get_errmsg(p);
    PDF_begin_page_ext(p, 595, 842, "");
    // The handle is followed by one value because the profile has a single gray component: with
    // handle 1 this reads "iccbased 1 0.5".
    const std::string color = "fillcolor={iccbased " + std::to_string(h) + " 0.5}";
    PDF_set_graphics_option(p, color.c_str());
    PDF_rect(p, 10, 10, 20, 20);
    PDF_fill(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_TRUE(Has(vtest::QdfText(path), "/N 1\n  /Range [\n    0\n    1\n  ]\n"))
        << "the gray profile is embedded";
    std::string out;
    int valid = vtest::PreflightA1b(path, &out);
    // A negative result means the validator could not run. The skip comes last, so the checks on
    // the file itself have been made by then even where the tool is absent.
    if (valid < 0)
        GTEST_SKIP() << "PDFBox preflight or a JRE is not installed";
    EXPECT_EQ(valid, 1) << out;
}

// What loading says in the log: embedprofile forced or ignored, the description tag found.
TEST_F(IccIntentTest, LoadingLogLines)
{
    // A version 4 profile keeps its description as a multi-language text: one record of 12 bytes
    // that points to 4 bytes, two 16-bit letters, at offset 28, behind the 16 bytes of header and
    // the record itself.
    Bytes v4 = Profile({{"desc", Mluc(1, 12, {{{4, 28}}}, Be16({'A', 'B'}))},
                        {"wtpt", Body("XYZ ", Bytes(12, 0))}},
                       "mntr", "GRAY", 4, 0x20);
    std::string v4file = vtest::WriteTemp("log-v4.icc", (const char *)v4.data(), v4.size());
    struct Case
    {
        const char *what;
        const char *level;
        const char *name;
        const char *options;
        const char *expected; // null: neither embedprofile line
        bool v4;
    };
    // The first two rows load the press profile from the search path and expect its version 2
    // description tag. The last one takes the version 4 file through a null name and passes no
    // options, so neither message about embedprofile may appear.
    const Case cases[] = {
        {"forced in PDF/X-4", "PDF/X-4", "FOGRA39", "usage=outputintent",
         "\tOption 'embedprofile' forced to true for PDF/X-4 and PDF/X-5g\n", false},
        {"ignored in PDF/X-4p", "PDF/X-4p", "FOGRA39",
         "usage=outputintent embedprofile=true urls={http://x.test/a.icc}",
         "\tIgnoring option 'embedprofile' for PDF/X-4p and PDF/X-5pg\n", false},
        {"no option list, no line", "PDF/X-4", nullptr, "", nullptr, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        ProvideProfile("FOGRA39.icc", PressProfile());
        std::string log = vtest::TempPath("icc-load.log");
        // All rows write to the same log name, so lines left by an earlier row could satisfy the
        // checks of a later one.
        remove(log.c_str());
        PDF_set_option(
            p, ("logging={filename={" + log + "} flush classes={optlist 1 image 2}}").c_str());
        ASSERT_EQ(1, PDF_begin_document(p, "", 0, (std::string("pdfx=") + c.level).c_str()));
        const char *name = c.name != nullptr ? c.name : v4file.c_str();
        EXPECT_GE(PDF_load_iccprofile(p, name, 0, c.options), 0) << PDF_get_errmsg(p);
        // Logging is switched off before the file is read, so that later calls add nothing to it.
        PDF_set_option(p, "logging={disable}");
        std::string text = vtest::ReadFile(log);
        bool forced = Has(text, "forced to true"), ignored = Has(text, "Ignoring option");
        if (c.expected != nullptr)
        {
            EXPECT_TRUE(Has(text, c.expected)) << text;
        }
        else
        {
            // The two short phrases are searched for instead of the full lines, so that this row
            // rejects either message whatever level it names.
            EXPECT_FALSE(forced || ignored) << text;
        }
        EXPECT_TRUE(Has(text, c.v4 ? "\tfound ICC v4 profileDescriptionTag\n"
                                   : "\tfound ICC v2 profileDescriptionTag\n"))
            << text;
        PDF_delete(p);
        p = env.New();
    }
}

// The metadata option gives the profile stream its own metadata stream, well-formed XMP.
TEST_F(IccIntentTest, ProfileMetadata)
{
    const std::string packet = SourcePacket();
    std::string xmp = vtest::WriteTemp("icc.xmp", packet.data(), packet.size());
    const std::string optlist = "metadata={filename={" + xmp + "}}";
    int h = -2;
    std::string path =
        DrawPage("icc-metadata", [&] { h = PDF_load_iccprofile(p, "sRGB", 0, optlist.c_str()); });
    // A profile loaded for color, not as an output intent, must get a handle of at least 1; 0 is
    // what the intents get.
    ASSERT_GE(h, 1) << PDF_get_errmsg(p);
    // The file is read as written. A QDF copy numbers its objects anew and spaces its entries
    // differently, so neither this search text nor the object number would fit it.
    std::string raw = vtest::ToolOutput("cat", path);
    size_t at = raw.find("/N 3/Range[0 1 0 1 0 1 ]/Metadata ");
    ASSERT_NE(at, std::string::npos) << raw.substr(0, 3000);
    // The search text ends just before the reference, so atoi reads the number of the metadata
    // object: "12 0 R" gives 12.
    int obj = atoi(raw.c_str() + at + strlen("/N 3/Range[0 1 0 1 0 1 ]/Metadata "));
    std::string md = vtest::RawObject(raw, obj);
    // The first "stream" line opens the data and the last "endstream" closes it; searching
    // backwards keeps the data whole even if it contained that word.
    size_t s = md.find("stream\n"), e = md.rfind("endstream");
    ASSERT_NE(s, std::string::npos);
    ASSERT_NE(e, std::string::npos);
    // 7 is the length of "stream" with its newline. The text is searched as it stands, so the
    // metadata stream has to be stored uncompressed.
    std::string text = md.substr(s + 7, e - s - 7);
    EXPECT_TRUE(Has(text, "<dc:source>profile maker</dc:source>")) << text;
    std::string file = vtest::WriteTemp("icc-metadata.xml", text.data(), text.size());
    std::string out;
    // xmllint prints nothing for well-formed input, and its error output is merged in, so the
    // empty result checked below rules out warnings as well.
    EXPECT_EQ(vtest::RunCommand("xmllint --noout " + vtest::ShellQuote(file) + " 2>&1", &out), 0)
        << out;
    EXPECT_EQ(out, "");
}


} // namespace
