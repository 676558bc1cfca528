// The entry frame seen from a client: scope refusal, the error state, try levels opened
// from C, handle numbering for 1-based clients, wrapper errors and the unhandled-error path.
#include "api_test_util.h"

#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include "api/pdf_api.h"
#include "../support/pdf_check.h"
#include "options/pdc_virtfile.h"

namespace
{

using vtest::ApiTest;
using vtest::TracedApiTest;

// Enters `fn` as its entry would, with a trace of two numbers.
pdc_bool Enter(PDF *p, pdf_function fn)
{
    // Only the entry runs, not the body of the named function, so a test can try any function
    // without its real arguments. The cast is there because %p takes a void pointer.
    return pdf_enter_api(p, fn, "(p_%p, %f, %f)\n", static_cast<void *>(p), 1.0, 2.0);
}

TEST_F(ApiTest, ScopeMismatchRaisesWithTheCallsName)
{
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, Enter(p, pdf_fn_PDF_moveto)), 2100);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Function must not be called in 'object' scope (it belongs in 'page', 'pattern', 'template', 'path' or 'glyph' scope: call PDF_begin_document, then PDF_begin_page_ext)");
    EXPECT_STREQ(PDF_get_apiname(p), "PDF_moveto");
}

TEST_F(ApiTest, MasksAcceptTheirScopesOnly)
{
    struct
    {
        int scope;
        pdf_function fn;
        bool accepted;
    } rows[] = {
        {pdf_state_page, pdf_fn_PDF_moveto, true},       // 188 holds page
        {pdf_state_path, pdf_fn_PDF_lineto, true},       // 32
        {pdf_state_page, pdf_fn_PDF_lineto, false},      // no path open
        {pdf_state_glyph, pdf_fn_PDF_end_glyph, true},   // 384 takes both glyph scopes
        {pdf_state_document, pdf_fn_PDF_end_page_ext, false},
        {pdf_state_template, pdf_fn_PDF_end_template_ext, true},
        {pdf_state_font, pdf_fn_PDF_begin_glyph_ext, true},
    };
    for (const auto &r : rows)
    {
        // A refused row leaves its object in the error state, which would refuse the rows after
        // it, so every row gets a new one.
        ApiTest::TearDown();
        p = env.New();
        pdf_push_state(p, r.scope);
        // For a refused row the error jumps out before EXPECT_TRUE gets a value, so that check
        // applies to the accepted rows alone.
        int errnum = VTEST_PDF_ERRNUM(p, EXPECT_TRUE(Enter(p, r.fn)));
        EXPECT_EQ(errnum, r.accepted ? 0 : 2100) << pdf_functions[r.fn].name;
    }
}

TEST_F(ApiTest, GlyphIgnoreSkipsSilently)
{
    pdf_push_state(p, pdf_state_glyphignore);
    pdc_bool entered = pdc_true;
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, entered = Enter(p, pdf_fn_PDF_rect)), 0);
    EXPECT_FALSE(entered) << "a drawing call is skipped";
    // The call that closes the glyph must be let in, or the scope could never be left.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, entered = Enter(p, pdf_fn_PDF_end_glyph)), 0);
    EXPECT_TRUE(entered);
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST_F(TracedApiTest, ErrorStateRefusesAllButTheQueries)
{
    int mine = 7;
    // The fixture's object is replaced by one with a client pointer. The logging settings last
    // only for the block below, yet later calls are expected in the log, so they have to be taken
    // up when the object is created.
    PDF_delete(p);
    {
        vtest::LoggingEnv logging("filename={" + logname + "} flush");
        p = env.New(&mine);
    }
    ASSERT_EQ(VTEST_PDF_ERRNUM(p, Enter(p, pdf_fn_PDF_moveto)), 2100);

    // refused: failure values, and nothing done
    PDF_create_lorv(p, "vf", 0, "abc", 3, "");
    EXPECT_EQ(PDF_info_lorv(p, "vf", 0, "exists"), -1);
    EXPECT_EQ(PDF_delete_lorv(p, "vf", 0), -1);
    int size = -5;
    EXPECT_STREQ(PDF_utf8_to_utf16(p, "a", "", &size), "");
    EXPECT_EQ(size, -5) << "a refused conversion leaves the size alone";
    // Asked of the core directly, because PDF_info_lorv is itself refused and its -1 would prove
    // nothing.
    EXPECT_EQ(pdc_find_lorv(p->pdc, "vf", nullptr), nullptr);

    // still answered
    EXPECT_EQ(PDF_get_errnum(p), 2100);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Function must not be called in 'object' scope (it belongs in 'page', 'pattern', 'template', 'path' or 'glyph' scope: call PDF_begin_document, then PDF_begin_page_ext)");
    EXPECT_STREQ(PDF_get_apiname(p), "PDF_moveto");
    EXPECT_EQ(PDF_get_opaque(p), &mine);
    EXPECT_EQ(PDF_check_context(p), 1);
    pdf_throw(p, "C", "f", "boom");
    EXPECT_EQ(PDF_get_errnum(p), 2100) << "pdf_throw raises nothing in the error state";
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, (void)0), 0) << "a try level opens and closes";
    EXPECT_EQ(PDF_get_errnum(p), 2100) << "and the error state stays";

    std::string log = Log();
    EXPECT_EQ(log.find("PDF_create_lorv"), std::string::npos) << log;
    EXPECT_NE(log.find("[Last exception 2100 in PDF_moveto]"), std::string::npos) << log;
    // Four calls were refused before this query: create, info, delete and the conversion. Of the
    // five line ends, the first closes the exception line and the other four are theirs.
    EXPECT_NE(log.find("[2100]\n\n\n\n\nPDF_get_errnum(p_"), std::string::npos)
        << "each refused call writes an empty line\n"
        << log;
    EXPECT_NE(log.find("/* PDF_get_opaque(p_"), std::string::npos) << log;
}

TEST_F(TracedApiTest, ShowCallsWriteTheirArgumentsToTheTrace)
{
    // the show calls enter a shorter way while no trace is on; with one, it has them all
    std::string pdfname = vtest::TestTmpDir() + "/traced-show.pdf";
    ASSERT_EQ(PDF_begin_document(p, pdfname.c_str(), 0, ""), 1);
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 10);
    PDF_show_xy(p, "traced text", 20, 150);
    PDF_continue_text(p, "next line");
    PDF_show(p, "and more");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(pdfname);
    remove(pdfname.c_str());
    std::string log = Log();
    // Name and arguments are looked for separately, because the object's address stands between
    // them and differs between runs. The numbers appear as %f prints them, 20 as 20.000000.
    for (const char *call :
         {"PDF_show_xy(p_", "\"traced text\", 20.000000, 150.000000)", "PDF_continue_text(p_",
          "\"next line\")", "PDF_show(p_", "\"and more\")"})
        EXPECT_NE(log.find(call), std::string::npos) << call << "\n" << log;
}

TEST_F(ApiTest, OneBasedClientsSeeShiftedHandlesAndStatus)
{
    pdc_core *pdc = p->pdc;
    pdc->hastobepos = pdc_true;
    EXPECT_EQ(pdf_handle_arg(p, 1), 0);
    EXPECT_EQ(pdf_refused_int(p, pdf_fn_PDF_load_font), 0) << "handle failure -1 reads 0";
    EXPECT_EQ(pdf_refused_int(p, pdf_fn_PDF_begin_document), 0);
    EXPECT_EQ(pdf_refused_int(p, pdf_fn_PDF_create_bookmark), -1) << "not offset";

    // Handles move up by one, so 0 reads 1 and -1 reads 0. For the status of PDF_begin_document
    // only the failure changes, from -1 to 0, while 1 stays 1. The results of the last two
    // functions pass unchanged.
    struct
    {
        pdf_function fn;
        int value, client;
    } rows[] = {
        {pdf_fn_PDF_load_image, 0, 1},          {pdf_fn_PDF_load_image, -1, 0},
        {pdf_fn_PDF_begin_document, -1, 0},     {pdf_fn_PDF_begin_document, 1, 1},
        {pdf_fn_PDF_add_bookmark, 0, 0},        {pdf_fn_PDF_begin_item, 3, 3},
    };
    for (const auto &r : rows)
        EXPECT_EQ(pdf_exit_int_api(p, r.fn, r.value), r.client) << pdf_functions[r.fn].name;

    // a virtual file in use cannot be deleted: status -1 reads 0
    PDF_create_lorv(p, "vf", 0, "abc", 3, "");
    pdc_lock_lorv(pdc, "vf");
    EXPECT_EQ(PDF_delete_lorv(p, "vf", 0), 0);
    pdc_unlock_lorv(pdc, "vf");
    // A status of 1 stays 1; shifted like a handle it would read 2.
    EXPECT_EQ(PDF_delete_lorv(p, "vf", 0), 1);
}

TEST_F(ApiTest, WrapperErrorsAndNestedTryLevels)
{
    int outer = 0, inner = 0;
    // The steps of a try and its catch are written out here. Each pdf_jbuf opens a level and gives
    // its jump buffer, so the rethrow from the inner level must land in the pdf_catch at the end.
    if (setjmp(pdf_jbuf(p)->jbuf) == 0)
    {
        if (setjmp(pdf_jbuf(p)->jbuf) == 0)
        {
            pdf_throw(p, "C", "f", "boom");
            ADD_FAILURE() << "pdf_throw returned";
        }
        if (pdf_catch(p))
        {
            inner = PDF_get_errnum(p);
            pdf_rethrow(p);
        }
        ADD_FAILURE() << "rethrow returned";
    }
    if (pdf_catch(p))
        outer = PDF_get_errnum(p);
    EXPECT_EQ(inner, 2914);
    EXPECT_EQ(outer, 2914);
    EXPECT_STREQ(PDF_get_errmsg(p), "Error in Vellox C wrapper function f (boom)");
    EXPECT_STREQ(PDF_get_apiname(p), "pdf_throw");
}

TEST_F(ApiTest, TryLevelLeftWithoutError)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0)
    {
        PDF_create_lorv(p, "vf", 0, "abc", 3, "");
        // This path does not go through pdf_catch, so the level has to be closed by hand. If it
        // stayed open, a later error could jump back to this setjmp.
        pdf_exit_try(p);
    }
    EXPECT_EQ(PDF_info_lorv(p, "vf", 0, "size"), 3);
    EXPECT_EQ(PDF_get_errnum(p), 0);
}

TEST_F(ApiTest, SignedLengthsWithoutOverflow)
{
    EXPECT_EQ(pdf_length_magnitude(p, "length", -5), 5);
    EXPECT_EQ(pdf_length_magnitude(p, "length", LONG_MAX), LONG_MAX);
    EXPECT_EQ(pdf_length_magnitude(p, "length", -LONG_MAX), LONG_MAX);
    // A 64-bit long ends at 9223372036854775807, so the magnitude of LONG_MIN cannot be
    // represented and has to be refused before a negation that would overflow.
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_length_magnitude(p, "length", LONG_MIN)), 1106);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Integer parameter 'length' has bad value -9223372036854775808");
}

// Without a try level an error reaches the error handler; the process then exits with 99.
TEST(UnhandledErrors, DefaultHandlerPrintsAndExits)
{
    // The statement runs in a child process, so its exit leaves the test run alone. The pattern is
    // a regular expression matched against stderr, hence the escaped brackets.
    EXPECT_EXIT(
        {
            PDF *p = PDF_new();
            pdf_throw(p, "C", "f", "boom");
        },
        ::testing::ExitedWithCode(99),
        "fatal exception: \\[2914\\] pdf_throw: Error in Vellox C wrapper function f \\(boom\\)");
}

TEST(UnhandledErrors, ClientHandlerGetsTheMessageThenExit)
{
    // The handler returns after printing, so the exit with 99 has to come from the library. The
    // null size pointer is what raises 1100.
    EXPECT_EXIT(
        {
            PDF *p = PDF_new2(
                [](PDF *, int type, const char *msg)
                { fprintf(stderr, "handler %d: %s\n", type, msg); },
                nullptr, nullptr, nullptr, nullptr);
            int size;
            PDF_utf8_to_utf16(p, "a", nullptr, nullptr);
            (void)size;
        },
        ::testing::ExitedWithCode(99),
        "handler 12: \\[1100\\] PDF_utf8_to_utf16: Parameter 'size' is empty");
}

// The child of a death test runs the exit handlers of the process it copies: the scratch
// directory stays for the tests the parent runs after it.
TEST(UnhandledErrors, ADeathTestLeavesTheScratchDirectoryToItsParent)
{
    const std::string dir = vtest::TestTmpDir();
    // Runs between taking the name and the stat below, so the child's exit handlers have finished
    // by the time the parent looks.
    EXPECT_EXIT(exit(0), ::testing::ExitedWithCode(0), "");
    struct stat st;
    EXPECT_EQ(stat(dir.c_str(), &st), 0) << dir;
}

TEST(TryMacros, CatchReportsTheError)
{
    vtest::ClientEnv env;
    PDF *p = env.New();
    int caught = 0;
    PDF_TRY(p)
    {
        pdf_throw(p, "C", "f", "boom");
    }
    PDF_CATCH(p)
    {
        caught = PDF_get_errnum(p);
    }
    EXPECT_EQ(caught, 2914);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);

    p = env.New();
    // Starts at -1 because PDF_get_errnum gives 0 when there is no error. Had the catch block run
    // by mistake, a start value of 0 would look the same.
    caught = -1;
    PDF_TRY(p)
    {
        PDF_create_lorv(p, "vf", 0, "abc", 3, "");
    }
    PDF_CATCH(p)
    {
        caught = PDF_get_errnum(p);
    }
    EXPECT_EQ(caught, -1) << "no exception";
    EXPECT_EQ(PDF_get_errnum(p), 0);
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

} // namespace
