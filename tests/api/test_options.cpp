// The global options seen from a client: PDF_set_option with its forwarding to the
// parameters, PDF_get_option with the utility-string slots read by PDF_get_string, and the
// resource file written by saveresources.
#include "api_test_util.h"

#include <unistd.h>

#include <functional>
#include <string>

#include "api/pdf_api.h"
#include "api/pdf_hypertext.h"
#include "options/pdc_optlist.h"
#include "options/pdc_resource.h"

namespace
{

using vtest::ApiTest;
using vtest::ClientEnv;

// Rows differ in where the refusal comes from. floatdigits=2 fails on the option table's own range
// with 1416, while PDF_set_value reports the same number as 1208. Forwarded keys such as compress
// fail with the parameter's own 2124 or 1202.
TEST(Options, Errors)
{
    const struct
    {
        const char *what;
        // The object arrives as an argument, so the lambdas capture nothing and the table can be
        // built before any object exists.
        std::function<void(PDF *)> call;
        int errnum;
        const char *msg;
    } rows[] = {
        {"resource pairs", [](PDF *p) { PDF_set_option(p, "FontOutline={a a.ttf b}"); }, 1442,
         "Option 'FontOutline' has odd number of values"},
        {"forwarded with the parameter's scope",
         [](PDF *p) { PDF_set_option(p, "compress=5"); }, 2124,
         "Can't set option 'compress' in 'object' scope"},
        {"forwarded parameter without set action",
         [](PDF *p) { PDF_set_option(p, "asciifile=true"); }, 1202, "Unknown key 'asciifile'"},
        {"maxfilehandles", [](PDF *p) { PDF_set_option(p, "maxfilehandles=10"); }, 1202,
         "Unknown key 'maxfilehandles'"},
        {"range of the option table", [](PDF *p) { PDF_set_option(p, "floatdigits=2"); }, 1416,
         "Value 2 for option 'floatdigits' is too small (minimum 3)"},
        {"topdown belongs to documents", [](PDF *p) { PDF_set_option(p, "topdown=true"); }, 2124,
         "Can't set option 'topdown' in 'object' scope"},
        {"profiles belong to a document",
         [](PDF *p) { PDF_set_option(p, "iccprofilergb=srgb"); }, 2100,
         "Function must not be called in 'object' scope (it belongs in 'document', 'page', 'pattern', 'template' or 'glyph' scope: call PDF_begin_document first)"},
        {"unknown key", [](PDF *p) { PDF_get_option(p, "nokey", ""); }, 1202,
         "Unknown key 'nokey'"},
        {"not among the readable keys", [](PDF *p) { PDF_get_option(p, "strokewidth", ""); },
         1220, "Unknown or unsupported key 'strokewidth'"},
        {"structure items need tagged output",
         [](PDF *p) { PDF_get_option(p, "activeitemid", ""); }, 12220,
         "Keyword 'activeitemid' can be retrieved only in Tagged PDF mode"},
        {"string slot never filled", [](PDF *p) { PDF_get_string(p, 5, ""); }, 1118,
         "Handle parameter or option of type 'string' has bad value 5"},
        {"resource number", [](PDF *p) { PDF_get_option(p, "SearchPath", "resourcenumber=0"); },
         1416, "Value 0 for option 'resourcenumber' is too small (minimum 1)"},
    };
    for (const auto &r : rows)
    {
        // A failed call leaves its object in the error state, where later calls no longer do their
        // normal work, so each row needs its own client and object.
        ClientEnv env;
        PDF *p = env.New();
        EXPECT_EQ(VTEST_PDF_ERRNUM(p, r.call(p)), r.errnum) << r.what;
        if (r.msg != nullptr)
        {
            EXPECT_STREQ(PDF_get_errmsg(p), r.msg) << r.what;
        }
        PDF_delete(p);
        // The balance must return to 0 even though the call was cut short by an error.
        EXPECT_EQ(env.live, 0);
    }
}

// The fixed order: errorpolicy takes effect before compress fails.
TEST_F(ApiTest, OptionsBeforeAFailureKeepTheirEffect)
{
    // The failing compress stands first in the string, yet errorpolicy has already been stored
    // when 2124 is raised. The order of processing is therefore not the order of writing.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_option(p, "compress=5 errorpolicy=exception")), 2124);
    EXPECT_EQ(p->errorpolicy, 1);
}

TEST_F(ApiTest, OptionsRoundTrip)
{
    PDF_set_option(p, "errorpolicy=return textformat=bytes glyphcheck=none charref=true "
                      "kerning=false usercoordinates=true autospace=true "
                      "floatdigits=5 relevantdigits=7 hypertextformat=utf8 "
                      "avoiddatestamp=true usehostfonts=false spotcolorlookup=false");
    EXPECT_STREQ(PDF_get_parameter(p, "errorpolicy", 0), "return");
    EXPECT_STREQ(PDF_get_parameter(p, "kerning", 0), "false");
    // Numbers and booleans come back directly as the result, with true as 1 and false as 0. Only
    // texts take the detour through a string slot.
    EXPECT_EQ(PDF_get_option(p, "floatdigits", ""), 5);
    EXPECT_EQ(PDF_get_option(p, "relevantdigits", ""), 7);
    EXPECT_EQ(PDF_get_option(p, "charref", ""), 1);
    EXPECT_EQ(PDF_get_option(p, "usercoordinates", ""), 1);
    EXPECT_EQ(PDF_get_option(p, "autospace", ""), 1);
    EXPECT_EQ(PDF_get_option(p, "spotcolorlookup", ""), 0);
    EXPECT_EQ(PDF_get_option(p, "avoiddatestamp", ""), 1);
    EXPECT_EQ(PDF_get_option(p, "usehostfonts", ""), 0);
    EXPECT_EQ(PDF_get_option(p, "tagged", ""), 0);

    const struct
    {
        // scope and stringformat are not set above, so their rows show the state of a new object;
        // the other rows show values from the option list.
        const char *key;
        const char *text;
    } texts[] = {
        {"textformat", "bytes"}, {"glyphcheck", "none"}, {"hypertextformat", "utf8"},
        {"scope", "object"},     {"errorpolicy", "return"}, {"stringformat", "legacy"},
    };
    for (const auto &t : texts)
    {
        int slot = (int) PDF_get_option(p, t.key, "");
        // A text result is an index from 0 upwards and -1 means there is no text, so the slot must
        // be checked before it is passed on.
        ASSERT_GE(slot, 0) << t.key;
        EXPECT_STREQ(PDF_get_string(p, slot, ""), t.text) << t.key;
    }
    // an empty text has no slot
    EXPECT_EQ(PDF_get_option(p, "resourcefile", ""), -1);
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST_F(ApiTest, ResourceOptions)
{
    PDF_set_option(p, "FontOutline={Foo foo.ttf Bar bar.ttf} FontAFM={Baz baz.afm}");
    // The list is read in pairs and resource numbers start at 1: {Foo foo.ttf Bar bar.ttf} gives
    // Foo as number 1 and Bar as number 2. Without the option, number 1 is returned, as for
    // FontAFM below.
    int slot = (int) PDF_get_option(p, "FontOutline", "resourcenumber=2");
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(PDF_get_string(p, slot, ""), "Bar = bar.ttf");
    EXPECT_STREQ(PDF_get_string(p, (int) PDF_get_option(p, "FontAFM", ""), ""), "Baz = baz.afm");
    // A number past the last resource is not an error, unlike resourcenumber=0, which is refused
    // with 1416.
    EXPECT_EQ(PDF_get_option(p, "FontAFM", "resourcenumber=2"), -1);

    // the SearchPath starts with the entries of the installation
    int before = pdc_get_resource_count(p->pdc, pdc_SearchPath);
    PDF_set_option(p, "SearchPath={/tmp/one {/tmp/two words}}");
    // New entries go behind the existing ones. With 3 entries before, the two added here are
    // numbers 4 and 5, so the string becomes "resourcenumber=5". The inner braces keep the path
    // with a space as one entry.
    std::string nr = "resourcenumber=" + std::to_string(before + 2);
    slot = (int) PDF_get_option(p, "SearchPath", nr.c_str());
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(PDF_get_string(p, slot, ""), "/tmp/two words");
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

// A slot is readable only until the ring of ten has wrapped past it.
TEST_F(ApiTest, StringSlotsWrap)
{
    int first = (int) PDF_get_option(p, "textformat", "");
    EXPECT_EQ(first, 0);
    // Asking for the same text again still takes a new slot, so these nine calls fill slots 1 to
    // 9.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(PDF_get_option(p, "glyphcheck", ""), i);
    EXPECT_EQ(PDF_get_option(p, "scope", ""), 0) << "the eleventh text reuses slot 0";
    EXPECT_STREQ(PDF_get_string(p, 0, ""), "object");
    // Slot 1 was filled in the previous round, but after the wrap only slots filled since then can
    // be read. It now gives the same 1118 as a slot that was never used.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_get_string(p, 1, "")), 1118);
}

TEST_F(ApiTest, SaveResourcesWritesTheResourceFile)
{
    std::string dir = vtest::TestTmpDir();
    std::string file = dir + "/saved.upr";
    // A file left by an earlier run could satisfy the searches below, so it is removed first.
    remove(file.c_str());
    PDF_set_option(p, "FontOutline={Foo foo.ttf} Encoding={myenc myenc.enc}");
    PDF_set_option(p, ("saveresources={filename={" + file + "}}").c_str());
    std::string text = vtest::ReadFile(file);
    // The file holds name=value without blanks, whereas PDF_get_option returns the pair as "Foo =
    // foo.ttf".
    EXPECT_NE(text.find("Foo=foo.ttf"), std::string::npos) << text;
    EXPECT_NE(text.find("myenc=myenc.enc"), std::string::npos) << text;

    // the default file of the product, in the current directory
    char cwd[4096];
    // The working directory belongs to the whole process. It is saved before the change and
    // restored before the content is checked, so a failed check cannot leave later tests in the
    // wrong directory.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    remove("vellox.upr");
    PDF_set_option(p, "saveresources={}");
    std::string dflt = vtest::ReadFile("vellox.upr");
    remove("vellox.upr");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(dflt.find("Foo=foo.ttf"), std::string::npos) << dflt;
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST_F(ApiTest, MemoryMappingLimitIn64Bits)
{
    // The limit is given in units of 1048576 bytes. 4096 * 1048576 is 2^32, which becomes 0 in 32
    // bits; the second value gives 2^48. The ull suffixes keep the expected products in 64 bits
    // too.
    PDF_set_option(p, "mmiolimit=4096");
    EXPECT_EQ(p->pdc->mmiolimit, 4096ull * 1048576ull) << "must not wrap to 0";
    PDF_set_option(p, "mmiolimit=268435456");
    EXPECT_EQ(p->pdc->mmiolimit, 268435456ull * 1048576ull);
}

TEST(Options, LoggingAndUserlog)
{
    std::string logname = vtest::TestTmpDir() + "/options.log";
    remove(logname.c_str());
    ClientEnv env;
    PDF *p = env.New();
    // The text contains %d on purpose: it must reach the log as plain text and not be used as a
    // format string.
    PDF_set_option(p, ("logging={filename={" + logname + "} classes={api=1 user=1}} "
                       "userlog={50%d done}")
                          .c_str());
    PDF_set_option(p, "SearchPath={/nowhere} errorpolicy=return");
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
    std::string log = vtest::ReadFile(logname);
    EXPECT_NE(log.find("50%d done"), std::string::npos) << log;
    EXPECT_NE(log.find("PDF_set_option(p_"), std::string::npos) << log;
}

// A list option of the test's own, so that the parser and pdf_get_opt_textlist can be run directly
// on a string list.
static constexpr pdc_option_def sweep_options[] = {
    {"texts", pdc_stringlist, 0, 1, 10, 0.0, 1024.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};

// Every allocation of the option and parameter calls fails once in turn: each run ends in
// success or in the out-of-memory error, and deleting the object frees everything.
TEST(Options, AllocationFailuresLeakNothing)
{
    std::string saved = "saveresources={filename={" + vtest::TestTmpDir() + "/sweep.upr}}";
    int succeeded = 0;
    for (long k = 0; k < 5000 && !succeeded; ++k)
    {
        ClientEnv env;
        PDF *p = env.New();
        ASSERT_NE(p, nullptr);
        // The count is taken after New, so creating the object always succeeds and k = 0 aims at
        // the start of the calls under test.
        env.fail_at = env.calls + k;
        // All calls share one try block, so a failure skips the rest, including
        // pdc_cleanup_optionlist; PDF_delete must then release the parse result as well. The
        // eleven reads of hypertextencoding go once round the ring of ten slots, which brings the
        // reuse of a filled slot into the sweep.
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_set_option(p, "FontOutline={a a.ttf b b.ttf} SearchPath={/tmp/x} charref=true");
            PDF_set_option(p, saved.c_str());
            PDF_set_parameter(p, "hypertextencoding", "winansi");
            PDF_get_string(p, (int) PDF_get_option(p, "FontOutline", "resourcenumber=2"), "");
            for (int i = 0; i < 11; ++i)
                PDF_get_option(p, "hypertextencoding", "");
            pdc_option_result *res =
                pdc_parse_optionlist(p->pdc, "texts={x y z}", sweep_options, pdc_true);
            pdf_get_opt_textlist(p, "texts", res, 0, 0, nullptr, nullptr, PDC_SAVE_ALLVALUES2);
            pdc_cleanup_optionlist(p->pdc, res);
        });
        EXPECT_TRUE(errnum == 0 || errnum == 1000) << "allocation " << k << ": " << errnum;
        succeeded = errnum == 0;
        PDF_delete(p);
        EXPECT_EQ(env.live, 0) << "allocation " << k;
    }
    // Without this check, a sweep that hit the bound of 5000 without one complete run would pass
    // unnoticed.
    EXPECT_TRUE(succeeded);
}

} // namespace
