// The legacy parameter calls seen from a client: defaults, the exact errors of lookup,
// number check, modifier test and scope check, the parameter actions, the deprecation notes
// in the log and the version answers that need no library object.
#include "api_test_util.h"

#include <math.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "api/pdf_api.h"

namespace
{

using vtest::ApiTest;
using vtest::ClientEnv;
using vtest::TracedApiTest;

// Runs `call` on a fresh library object (an error leaves the object in the error state)
// and reports the error number and text; `prepare` runs first, outside the try level.
struct Outcome
{
    int errnum;
    // Held as a string of its own because the object that supplied the text is deleted before the
    // outcome is returned.
    std::string msg;
};

// Number and text are collected before PDF_delete, and the allocation balance is checked after it,
// so each caller also gets a leak check for its failing call.
Outcome RunFresh(const std::function<void(PDF *)> &call,
                 const std::function<void(PDF *)> &prepare = nullptr)
{
    ClientEnv env;
    PDF *p = env.New();
    // The ASSERT macros return without a value and cannot be used in a function that returns an
    // Outcome, hence EXPECT.
    EXPECT_NE(p, nullptr);
    if (prepare)
        prepare(p);
    Outcome o;
    o.errnum = VTEST_PDF_ERRNUM(p, call(p));
    o.msg = PDF_get_errmsg(p);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
    return o;
}

TEST_F(ApiTest, ParameterDefaults)
{
    const struct
    {
        const char *key;
        const char *value;
    } rows[] = {
        {"compatibility", "1.7"}, {"errorpolicy", "legacy"},  {"textformat", "auto"},
        {"hypertextformat", "auto"}, {"glyphcheck", "replace"}, {"scope", "object"},
        {"stringformat", "legacy"},  {"topdown", "false"},     {"kerning", "true"},
        {"charref", "false"},        {"usehypertextencoding", "false"},
        {"spotcolorlookup", "true"}, {"honoriccprofile", "true"}, {"renderingintent", "Auto"},
        {"configuration", "zrs"},    {"tagged", "false"},
        {"filenamehandling", "legacy"}, {"binding", ""},       {"wexusebox", ""},
        {"hypertextencoding", "auto"},
    };
    // Parameters that were never set, such as binding and wexusebox, answer with an empty string
    // and not with a null pointer or an error.
    for (const auto &r : rows)
        EXPECT_STREQ(PDF_get_parameter(p, r.key, 0), r.value) << r.key;
    EXPECT_EQ(PDF_get_value(p, "floatdigits", 0), 4);
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

// Each row is one fault and the exact message it must give.
TEST(Parameters, Errors)
{
    // Several rows fix which check wins. Infinity for floatdigits is stopped by the general number
    // check with 1108 before the parameter's own range gives 1208. A key without a set action
    // counts as unknown (1202), but one without a get action is unsupported (1220). A value that
    // does not fit an int is printed as a floating-point number, 1e17 as
    // 100000000000000000.000000, while 13 is printed as 13.
    const struct
    {
        const char *what;
        // Some rows need a setting before the call that fails, so the action is a whole function
        // and not just a key and a value.
        std::function<void(PDF *)> call;
        int errnum;
        const char *msg;
    } rows[] = {
        {"unknown key", [](PDF *p) { PDF_set_parameter(p, "nokey", "x"); }, 1202,
         "Unknown key 'nokey'"},
        {"unknown key, get", [](PDF *p) { PDF_get_parameter(p, "nokey", 0); }, 1202,
         "Unknown key 'nokey'"},
        {"empty key", [](PDF *p) { PDF_set_parameter(p, "", "x"); }, 1100,
         "Parameter 'key' is empty"},
        {"null key", [](PDF *p) { PDF_get_value(p, nullptr, 0); }, 1100,
         "Parameter 'key' is empty"},
        {"scope of set, key as written", [](PDF *p) { PDF_set_value(p, "Compress", 5); }, 2124,
         "Can't set option 'Compress' in 'object' scope"},
        {"scope of get", [](PDF *p) { PDF_get_value(p, "pagewidth", 0); }, 2122,
         "Can't get option 'pagewidth' in 'object' scope"},
        {"modifier refused", [](PDF *p) { PDF_get_value(p, "compress", 1); }, 1208,
         "Bad value 1.000000 for key 'compress'"},
        {"modifier out of int range",
         [](PDF *p) { PDF_get_value(p, "ascender", 1e12); }, 1208,
         "Bad value 1000000000000.000000 for key 'ascender'"},
        {"modifier not a number", [](PDF *p) { PDF_get_value(p, "ascender", NAN); }, 1208,
         "Bad value nan for key 'ascender'"},
        {"font metrics need fonts", [](PDF *p) { PDF_get_value(p, "ascender", 3); }, 1220,
         "Unknown or unsupported key 'ascender'"},
        {"floatdigits below", [](PDF *p) { PDF_set_value(p, "floatdigits", 2); }, 1208,
         "Bad value 2 for key 'floatdigits'"},
        {"floatdigits above", [](PDF *p) { PDF_set_value(p, "floatdigits", 13); }, 1208,
         "Bad value 13 for key 'floatdigits'"},
        {"integer parameter beyond int",
         [](PDF *p) { PDF_set_value(p, "floatdigits", 1e17); }, 1208,
         "Bad value 100000000000000000.000000 for key 'floatdigits'"},
        {"number check first", [](PDF *p) { PDF_set_value(p, "floatdigits", INFINITY); }, 1108,
         "Floating-point parameter 'value' has bad value inf"},
        {"relevantdigits", [](PDF *p) { PDF_set_value(p, "relevantdigits", 0); }, 1208,
         "Bad value 0 for key 'relevantdigits'"},
        {"no set action", [](PDF *p) { PDF_set_parameter(p, "asciifile", "true"); }, 1202,
         "Unknown key 'asciifile'"},
        {"no set action, object scope",
         [](PDF *p) { PDF_set_parameter(p, "maxfilehandles", "10"); }, 1202,
         "Unknown key 'maxfilehandles'"},
        {"no get action", [](PDF *p) { PDF_get_parameter(p, "asciifile", 0); }, 1220,
         "Unknown or unsupported key 'asciifile'"},
        {"boolean", [](PDF *p) { PDF_set_parameter(p, "charref", "yes"); }, 1104,
         "Boolean parameter 'charref' has bad value 'yes'"},
        {"utf32 only for apitextformat",
         [](PDF *p) { PDF_set_parameter(p, "textformat", "utf32"); }, 1414,
         "Option 'textformat' has bad keyword 'utf32'"},
        {"textformat keyword", [](PDF *p) { PDF_set_parameter(p, "hypertextformat", "x"); },
         1414, "Option 'hypertextformat' has bad keyword 'x'"},
        {"compatibility keyword",
         [](PDF *p) { PDF_set_parameter(p, "compatibility", "1.2"); }, 1206,
         "Bad parameter '1.2' for key 'compatibility'"},
        {"errorpolicy keyword", [](PDF *p) { PDF_set_parameter(p, "errorpolicy", "ignore"); },
         1414, "Option 'errorpolicy' has bad keyword 'ignore'"},
        {"renderingintent", [](PDF *p) { PDF_set_parameter(p, "renderingintent", "x"); }, 1206,
         "Bad parameter 'x' for key 'renderingintent'"},
        {"page box keyword", [](PDF *p) { PDF_set_parameter(p, "wexusebox", "paper"); }, 1206,
         "Bad parameter 'paper' for key 'wexusebox'"},
        {"viewer preference needs documents",
         [](PDF *p) { PDF_set_parameter(p, "viewarea", "crop"); }, 2124,
         "Can't set option 'viewarea' in 'object' scope"},
        {"flush keyword", [](PDF *p) { PDF_set_parameter(p, "flush", "often"); }, 1206,
         "Bad parameter 'often' for key 'flush'"},
        {"string slot never filled", [](PDF *p) { PDF_get_parameter(p, "string", 0); }, 1118,
         "Handle parameter or option of type 'string' has bad value 0"},
        {"trace file cannot break out of its option",
         [](PDF *p) { PDF_set_parameter(p, "tracefile", "x} remove {true"); }, 1206,
         "Bad parameter 'x} remove {true' for key 'tracefile'"},
        {"unicode-capable binding",
         [](PDF *p)
         {
             // This call must succeed, as an error here would end the row with another number.
             // Only the explicit byte format that follows conflicts with it.
             PDF_set_parameter(p, "unicaplang", "true");
             PDF_set_parameter(p, "hypertextformat", "bytes");
         },
         2650, "Option 'hypertextformat' not supported in Unicode-capable languages"},
        {"utf8 string format",
         [](PDF *p)
         {
             // Once stringformat is utf8, the separate text settings are refused with 2652 when a
             // client tries to set them.
             PDF_set_parameter(p, "stringformat", "utf8");
             PDF_set_parameter(p, "usehypertextencoding", "true");
         },
         2652, "Option 'usehypertextencoding' not supported if stringformat=utf8"},
        {"utf8 string format, text format",
         [](PDF *p)
         {
             PDF_set_parameter(p, "stringformat", "utf8");
             // Even "auto", the value a new object starts with, is refused: the error depends on
             // the option being set at all, not on the value.
             PDF_set_parameter(p, "textformat", "auto");
         },
         2652, "Option 'textformat' not supported if stringformat=utf8"},
    };
    for (const auto &r : rows)
    {
        Outcome o = RunFresh(r.call);
        EXPECT_EQ(o.errnum, r.errnum) << r.what;
        // One side is a std::string, so this compares the characters and not the pointers, and the
        // whole message has to match.
        EXPECT_EQ(o.msg, r.msg) << r.what;
    }
}

TEST_F(ApiTest, KeysIgnoreCase)
{
    for (const char *key : {"COMPATIBILITY", "Compatibility", "compatibility"})
        EXPECT_STREQ(PDF_get_parameter(p, key, 0), "1.7") << key;
    // Keywords ignore case as well as keys, and the answer comes in the library's spelling: RETURN
    // is read back as "return".
    PDF_set_parameter(p, "ERRORPOLICY", "RETURN");
    EXPECT_STREQ(PDF_get_parameter(p, "errorpolicy", 0), "return");
}

TEST_F(ApiTest, SettingsRoundTrip)
{
    PDF_set_parameter(p, "compatibility", "2.0");
    EXPECT_STREQ(PDF_get_parameter(p, "compatibility", 0), "2.0");
    PDF_set_parameter(p, "textformat", "utf8");
    EXPECT_STREQ(PDF_get_parameter(p, "textformat", 0), "utf8");
    PDF_set_parameter(p, "hypertextformat", "bytes");
    EXPECT_STREQ(PDF_get_parameter(p, "hypertextformat", 0), "bytes");
    // The getter returns the library's own spelling, not the client's: "Error" comes back as
    // "error", and further down "perceptual" as "Perceptual".
    PDF_set_parameter(p, "glyphcheck", "Error");
    EXPECT_STREQ(PDF_get_parameter(p, "glyphcheck", 0), "error");
    PDF_set_parameter(p, "renderingintent", "perceptual");
    EXPECT_STREQ(PDF_get_parameter(p, "renderingintent", 0), "Perceptual");
    PDF_set_parameter(p, "wexusebox", "trim");
    EXPECT_STREQ(PDF_get_parameter(p, "wexusebox", 0), "trim");
    PDF_set_parameter(p, "kerning", "false");
    EXPECT_STREQ(PDF_get_parameter(p, "kerning", 0), "false");
    PDF_set_parameter(p, "charref", "TRUE");
    EXPECT_STREQ(PDF_get_parameter(p, "charref", 0), "true");
    PDF_set_parameter(p, "hypertextencoding", "winansi");
    EXPECT_STREQ(PDF_get_parameter(p, "hypertextencoding", 0), "winansi");

    // 3 is the lowest value accepted, as the error table shows that 2 is refused.
    PDF_set_value(p, "floatdigits", 3);
    EXPECT_EQ(PDF_get_value(p, "floatdigits", 0), 3);
    // The limit at the top is 12. Rounding would turn 12.9 into 13, which is refused, so this
    // value passes only because the fraction is cut off before the range check.
    PDF_set_value(p, "floatdigits", 12.9); // truncated toward zero
    EXPECT_EQ(PDF_get_value(p, "floatdigits", 0), 12);
    PDF_set_value(p, "relevantdigits", 20);
    EXPECT_EQ(PDF_get_value(p, "relevantdigits", 0), 20);

    // the binding is named once
    PDF_set_parameter(p, "binding", "C++");
    // The second name is dropped without an error, so the first one stays for the life of the
    // object.
    PDF_set_parameter(p, "binding", "Java");
    EXPECT_STREQ(PDF_get_parameter(p, "binding", 0), "C++");

    // accepted only for the API text format; text results then come as UTF-32
    PDF_set_parameter(p, "apitextformat", "utf32");
    EXPECT_EQ(p->pdc->apitextformat, 10);
    const char *answer = PDF_get_parameter(p, "binding", 0);
    // The eight bytes are the first two characters, 'C' and '+', at four bytes each with the low
    // byte first. The length is given explicitly because the zero bytes would otherwise end both
    // strings early.
    EXPECT_EQ(std::string(answer, 8), std::string("C\0\0\0+\0\0\0", 8));
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST_F(ApiTest, ForcedErrorPolicyStaysForced)
{
    PDF_set_parameter(p, "errorpolicy", "exception_forced");
    // The attempt to leave the forced policy is ignored and raises no error. The option call below
    // goes another way to the same setting and must be ignored too.
    PDF_set_parameter(p, "errorpolicy", "return");
    EXPECT_STREQ(PDF_get_parameter(p, "errorpolicy", 0), "exception_forced");
    PDF_set_option(p, "errorpolicy=legacy");
    EXPECT_STREQ(PDF_get_parameter(p, "errorpolicy", 0), "exception_forced");
}

TEST_F(ApiTest, StringFormatSetsTheTextFormats)
{
    // Set first to a value other than the default, so the check for "unicode" below proves that
    // stringformat replaces an encoding the client chose.
    PDF_set_parameter(p, "hypertextencoding", "winansi");
    PDF_set_parameter(p, "stringformat", "utf8");
    EXPECT_STREQ(PDF_get_parameter(p, "stringformat", 0), "utf8");
    EXPECT_STREQ(PDF_get_parameter(p, "hypertextformat", 0), "utf8");
    EXPECT_STREQ(PDF_get_parameter(p, "textformat", 0), "utf8");
    EXPECT_STREQ(PDF_get_parameter(p, "hypertextencoding", 0), "unicode");
    // Going back does not bring winansi back. The text format returns to "auto", and the encoding
    // to -9, the value the next test also finds on a new object.
    PDF_set_parameter(p, "stringformat", "legacy");
    EXPECT_STREQ(PDF_get_parameter(p, "hypertextformat", 0), "auto");
    EXPECT_EQ(p->hypertextencoding, -9);
}

// A refused encoding leaves the stored one as it was.
TEST(Parameters, RefusedHypertextEncodingChangesNothing)
{
    ClientEnv env;
    PDF *p = env.New();
    // The order matters: with unicaplang on, setting an encoding is refused, so the value to be
    // preserved must be stored before that.
    PDF_set_parameter(p, "hypertextencoding", "winansi");
    int enc = p->hypertextencoding;
    PDF_set_parameter(p, "unicaplang", "true");
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_parameter(p, "hypertextencoding", "macroman")), 2650);
    // The field is read directly because the object is now in the error state, where
    // PDF_get_parameter would answer with an empty string whatever is stored.
    EXPECT_EQ(p->hypertextencoding, enc);
    PDF_delete(p);

    p = env.New();
    // The exact number is left open here; what counts is that an unknown encoding name fails and
    // the initial -9 survives.
    EXPECT_NE(VTEST_PDF_ERRNUM(p, PDF_set_parameter(p, "hypertextencoding", "no-such-enc")), 0);
    EXPECT_EQ(p->hypertextencoding, -9);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

TEST_F(ApiTest, CoreBooleans)
{
    const struct
    {
        const char *key;
        // Points into the fixture's object, so the table is valid only while p exists. It ties
        // each key to its storage, which can have another name: disablepool is kept in unpooled.
        const int *field;
    } rows[] = {
        {"escapesequence", &p->pdc->escapesequence}, {"honorlang", &p->pdc->honorlang},
        {"objorient", &p->pdc->objorient},           {"hastobepos", &p->pdc->hastobepos},
        {"ptfrun", &p->pdc->ptfrun},                 {"disablepool", &p->pdc->unpooled},
        {"usercoordinates", &p->usercoordinates},    {"autospace", &p->autospace},
        {"preserveoldpantonenames", &p->preserveoldpantonenames},
        {"wexstrict", &p->wexstrict},
    };
    for (const auto &r : rows)
    {
        // Each field is driven to 1 and then to 0, so at least one of the two steps has to change
        // it, whatever its default is. A setter that did nothing could not pass.
        PDF_set_parameter(p, r.key, "true");
        EXPECT_EQ(*r.field, 1) << r.key;
        EXPECT_STREQ(PDF_get_parameter(p, r.key, 0), "true") << r.key;
        PDF_set_parameter(p, r.key, "false");
        EXPECT_EQ(*r.field, 0) << r.key;
    }
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST_F(ApiTest, ResourceParameters)
{
    PDF_set_parameter(p, "FontOutline", "Foo=foo.ttf");
    // A second set with the same key adds a resource and does not replace the first, which is why
    // Bar becomes number 2.
    PDF_set_parameter(p, "FontOutline", "Bar=bar.ttf");
    EXPECT_STREQ(PDF_get_parameter(p, "FontOutline", 2), "Bar = bar.ttf");
    // For resource keys the modifier is the resource number, counted from 1. A number past the end
    // gives an empty string and no error; PDF_get_option reports the same case as -1.
    EXPECT_STREQ(PDF_get_parameter(p, "fontoutline", 3), "");
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

// Scopes the library enters only with documents, pushed here by hand.
TEST_F(ApiTest, ScopeRules)
{
    pdf_push_state(p, pdf_state_document);
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_parameter(p, "compatibility", "1.4")), 2124);
    EXPECT_STREQ(PDF_get_errmsg(p), "Can't set option 'compatibility' in 'document' scope");
    Delete();

    // The refused call has left p in the error state, so the remaining rules are checked on a
    // second object with its own allocation count.
    ClientEnv env2;
    PDF *q = env2.New();
    pdf_push_state(q, pdf_state_document);
    // Scopes are stacked: page lies on top of document, and "scope" reports only the topmost one.
    pdf_push_state(q, pdf_state_page);
    // getscope 0: readable everywhere
    EXPECT_STREQ(PDF_get_parameter(q, "compatibility", 0), "1.7");
    EXPECT_STREQ(PDF_get_parameter(q, "scope", 0), "page");
    // every parameter passes the scope check while glyphs are skipped
    pdf_push_state(q, pdf_state_glyphignore);
    // The document scope is still further down the stack, and there this same parameter was
    // refused with 2124. Only the topmost scope decides. The text "1.6" is stored as the number
    // 160.
    PDF_set_parameter(q, "compatibility", "1.6");
    EXPECT_EQ(q->compatibility, 160);
    EXPECT_EQ(PDF_get_errnum(q), 0);
    PDF_delete(q);
    EXPECT_EQ(env2.live, 0);
}

TEST(Parameters, PageSizeRefusedBeforeWarning)
{
    // Only warnings are logged, and logging is set up before the object is created, so a size
    // warning during the call would show up in the file.
    vtest::LoggingEnv logging("filename={" + vtest::TestTmpDir() +
                              "/pagesize.log} classes={warning=1}");
    ClientEnv env;
    PDF *p = env.New();
    pdf_push_state(p, pdf_state_document);
    pdf_push_state(p, pdf_state_page);
    // A width of 0 is an error of its own. The order is what matters: the value must be refused
    // before the check that warns about unusual sizes gets to see it.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_value(p, "pagewidth", 0)), 1208);
    EXPECT_STREQ(PDF_get_errmsg(p), "Bad value 0.000000 for key 'pagewidth'");
    PDF_delete(p);
    std::string log = vtest::ReadFile(vtest::TestTmpDir() + "/pagesize.log");
    EXPECT_EQ(log.find("2110"), std::string::npos) << "no size warning for a refused size";

    // topdown is a document setting; its coordinates keep the page size fixed
    p = env.New();
    pdf_push_state(p, pdf_state_document);
    // It has to be set between the two pushes: in object scope topdown is refused with 2124, and
    // the page below should already start with it.
    PDF_set_parameter(p, "topdown", "true");
    EXPECT_STREQ(PDF_get_parameter(p, "topdown", 0), "true");
    pdf_push_state(p, pdf_state_page);
    // The number tells the two refusals apart: 2114 comes from the topdown coordinates, while a
    // bad size would give 1208.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_value(p, "pageheight", 2)), 2114);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

TEST(Parameters, DeprecationNotesAndLogMessages)
{
    std::string logname = vtest::TestTmpDir() + "/deprecation.log";
    remove(logname.c_str());
    {
        // The inner block ends the life of the logging setup and the client before the log is
        // read.
        vtest::LoggingEnv logging("filename={" + logname +
                                  "} classes={api=2 user=1 warning=1}");
        ClientEnv env;
        PDF *p = env.New();
        PDF_set_parameter(p, "stringformat", "legacy");
        PDF_set_parameter(p, "honorlang", "true");
        PDF_set_parameter(p, "openwarning", "true");
        // The parameter is accepted but has no effect: the value set just above is not stored, and
        // the only trace is a logged warning with number 1202. Nothing is raised, so the calls
        // that follow still work.
        EXPECT_STREQ(PDF_get_parameter(p, "openwarning", 0), "false");
        PDF_set_parameter(p, "logmsg", "100%s done %d");
        // The call must succeed, so the missing password in the log cannot be explained by a
        // refused call.
        EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_parameter(p, "userpassword", "s3cret")), 0);
        PDF_delete(p);
    }
    std::string log = vtest::ReadFile(logname);
    // Three kinds of note are told apart: a parameter that is unsupported, parameters deprecated
    // since different major releases, and, further down, the deprecation of the function itself.
    EXPECT_NE(log.find("[Parameter \"stringformat\" is unsupported]\n"), std::string::npos);
    EXPECT_NE(log.find("[Parameter \"honorlang\" is deprecated since Vellox 8]\n"),
              std::string::npos);
    EXPECT_NE(log.find("[Parameter \"openwarning\" is deprecated since Vellox 6]\n"),
              std::string::npos);
    EXPECT_NE(log.find("[Warning message 1202: \"Unknown key 'openwarning'\"]"),
              std::string::npos);
    EXPECT_NE(log.find("[Function \"PDF_set_parameter\" is deprecated since Vellox 9]"),
              std::string::npos);
    EXPECT_NE(log.find("100%s done %d"), std::string::npos) << "written unchanged";
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "a password never reaches the log";
    // Shows that the calls are in the log at all; otherwise the search for the password would also
    // succeed on a log without any calls.
    EXPECT_NE(log.find("PDF_set_parameter(p_"), std::string::npos);
}

TEST_F(TracedApiTest, ParameterCallsInTheTrace)
{
    PDF_set_value(p, "floatdigits", 5);
    EXPECT_EQ(PDF_get_value(p, "floatdigits", 0), 5);
    EXPECT_STREQ(PDF_get_parameter(p, "compatibility", 0), "1.7");
    // kept for the next document, and never written to the trace
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_parameter(p, "userpassword", "s3cret")), 0);
    // The trace prints the address of the object, so the pointer is kept for the expected text
    // before Delete ends the object's life.
    void *pv = static_cast<void *>(p);
    Delete();
    char expected[512];
    // The three calls are searched as one block, so nothing may be written between them. A set
    // call gives one line, a get call adds its result in brackets, with quotes around a text. The
    // modifier 0 appears as 0.000000 because it is passed as a floating-point number.
    snprintf(expected, sizeof expected,
             "PDF_set_value(p_%p, \"floatdigits\", 5.000000)\n"
             "PDF_get_value(p_%p, \"floatdigits\", 0.000000)\n[5.000000]\n"
             "PDF_get_parameter(p_%p, \"compatibility\", 0.000000)\n[\"1.7\"]\n",
             pv, pv, pv);
    std::string log = Log();
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST(Parameters, VersionAnswers)
{
    EXPECT_EQ(PDF_get_value(nullptr, "major", 0), 9);
    EXPECT_EQ(PDF_get_value(nullptr, "MINOR", 0), 0);
    EXPECT_EQ(PDF_get_value(nullptr, "revision", 0), 5);
    // The text joins the three numbers checked above: 9, 0 and 5 give "9.0.5".
    EXPECT_STREQ(PDF_get_parameter(nullptr, "version", 0), "9.0.5");
    EXPECT_EQ(PDF_get_option(nullptr, "major", ""), 9);
    // Without an object there are no string slots, so the index 0 plays no part and the key in the
    // last argument selects the answer.
    EXPECT_STREQ(PDF_get_string(nullptr, 0, "Version"), "9.0.5");
    // PDF import is built: answered without a library object, any case, only as a
    // parameter or an option
    EXPECT_EQ(PDF_get_option(nullptr, "wex", ""), 1);
    EXPECT_EQ(PDF_get_option(nullptr, "WEX", ""), 1);
    EXPECT_STREQ(PDF_get_parameter(nullptr, "wex", 0), "true");
    // The same key is not known to PDF_get_value, which answers -1 here and raises nothing, as
    // there is no object to carry an error.
    EXPECT_EQ(PDF_get_value(nullptr, "wex", 0), -1);

    ClientEnv env;
    PDF *p = env.New();
    EXPECT_EQ(PDF_get_option(p, "MINOR", ""), 0);
    EXPECT_EQ(PDF_get_option(p, "wex", ""), 1);
    EXPECT_STREQ(PDF_get_parameter(p, "wex", 0), "true");
    EXPECT_EQ(PDF_get_value(p, "major", 0), 9);
    // A deliberate error that puts the object into the error state for the checks below.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_parameter(p, "nokey", "")), 1202);
    // in the error state only the version answers still come
    EXPECT_EQ(PDF_get_value(p, "revision", 0), 5);
    // An ordinary number now gives -1 and, two lines down, an ordinary text gives an empty string,
    // although both could be read before the error.
    EXPECT_EQ(PDF_get_value(p, "floatdigits", 0), -1);
    EXPECT_STREQ(PDF_get_parameter(p, "version", 0), "9.0.5");
    EXPECT_STREQ(PDF_get_parameter(p, "compatibility", 0), "");
    EXPECT_EQ(PDF_get_option(p, "revision", ""), 5);
    EXPECT_EQ(PDF_get_option(p, "wex", ""), 1);
    EXPECT_STREQ(PDF_get_parameter(p, "wex", 0), "true");
    EXPECT_STREQ(PDF_get_string(p, 0, "version"), "9.0.5");
    // None of the calls made since has cleared or replaced the first error, so a client can still
    // ask for its cause.
    EXPECT_EQ(PDF_get_errnum(p), 1202);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

} // namespace
