// The transform option: operations in list order into one matrix, and the errors with the
// function prefix. Each failing case runs on the counting allocator, so a word list left
// behind by a raise shows as a leak when the object is deleted.
#include "gfx_test_util.h"

namespace vtest
{
namespace
{

using GfxTransform = GfxTest;

// The option value as the option parser hands it over: name, numbers, name, numbers ...
int Apply(PDF *p, std::vector<std::string> words, pdc_matrix *M)
{
    std::vector<char *> strings;
    for (std::string &w : words)
        strings.push_back(&w[0]);
    pdc_identity_matrix(M);
    return VTEST_PDF_ERRNUM(p, pdf_parse_transform_option(p, M, strings.data(), (int) strings.size()));
}

TEST_F(GfxTransform, OperationsInListOrder)
{
    const struct
    {
        std::vector<std::string> words;
        pdc_matrix m;
    } cases[] = {
        {{"translate", "100 0", "rotate", "90"}, {0, 1, -1, 0, 100, 0}},
        {{"translate", "5"}, {1, 0, 0, 1, 5, 0}},
        {{"scale", "2"}, {2, 0, 0, 2, 0, 0}},
        {{"scale", "2 3"}, {2, 0, 0, 3, 0, 0}},
        {{"rotate", "90"}, {0, 1, -1, 0, 0, 0}},
        {{"rotate", "450"}, {0, 1, -1, 0, 0, 0}},
        {{"rotate", ""}, {1, 0, 0, 1, 0, 0}},
        {{"align", "0 0"}, {1, 0, 0, 1, 0, 0}},
        {{"align", "0 2"}, {0, 1, -1, 0, 0, 0}},
        {{"skew", "0 0"}, {1, 0, 0, 1, 0, 0}},
        {{"matrix", "0 1 1 0 0 0"}, {0, 1, 1, 0, 0, 0}},
        {{"matrix", "1 1 1 1 0 0"}, {1, 1, 1, 1, 0, 0}},
        {{"scale", "2", "translate", "1 1"}, {2, 0, 0, 2, 2, 2}}, // the move happens in scaled units
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        pdc_matrix M;
        ASSERT_EQ(0, Apply(p, c.words, &M)) << PDF_get_errmsg(p);
        EXPECT_NEAR(c.m.a, M.a, 1e-12);
        EXPECT_NEAR(c.m.b, M.b, 1e-12);
        EXPECT_NEAR(c.m.c, M.c, 1e-12);
        EXPECT_NEAR(c.m.d, M.d, 1e-12);
        EXPECT_NEAR(c.m.e, M.e, 1e-12);
        EXPECT_NEAR(c.m.f, M.f, 1e-12);
    }
}

TEST_F(GfxTransform, ErrorsCarryTheFunctionPrefixAndLeakNothing)
{
    const struct
    {
        std::vector<std::string> words;
        int errnum;
        const char *msg;
    } cases[] = {
        {{"shear", "1"}, 1414, "Option 'transform' has bad keyword 'shear'"},
        {{"scale", "2 x"}, 1492, "Option 'transform', function 'scale': 2. argument 'x': number is illegal"},
        {{"translate", "1e19"}, 1492,
         "Option 'transform', function 'translate': 1. argument '1e19': number is illegal"},
        {{"rotate", "1 2"}, 1493,
         "Option 'transform', function 'rotate': illegal number of arguments (> 1)"},
        {{"translate", "1 2 3"}, 1493,
         "Option 'transform', function 'translate': illegal number of arguments (> 2)"},
        {{"skew", "45"}, 1493, "Option 'transform', function 'skew': illegal number of arguments (!= 2)"},
        {{"matrix", "1 0 0 1 0"}, 1493,
         "Option 'transform', function 'matrix': illegal number of arguments (!= 6)"},
        {{"matrix", "1 0 0 1 0 0 7"}, 1493,
         "Option 'transform', function 'matrix': illegal number of arguments (!= 6)"},
        {{"scale", "0 1"}, 1494,
         "Option 'transform', function 'scale': illegal matrix [0.000000 0.000000 0.000000 "
         "1.000000 0.000000 0.000000]"},
        {{"translate", "1", "rotate", "1 2"}, 1493, nullptr},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        pdc_matrix M;
        EXPECT_EQ(c.errnum, Apply(p, c.words, &M));
        if (c.msg != nullptr)
        {
            EXPECT_STREQ(c.msg, PDF_get_errmsg(p));
        }
        PDF_delete(p);
        EXPECT_EQ(0, env.live) << "the word list is freed when the option fails";
        p = env.New();
    }
    // A later error carries no prefix of an earlier one.
    pdc_matrix M;
    EXPECT_EQ(0, Apply(p, {"rotate", "90"}, &M));
    EXPECT_EQ(1100, VTEST_PDF_ERRNUM(p, PDF_setpolydash(p, nullptr, 0)));
    EXPECT_STREQ("Parameter 'darray' is empty", PDF_get_errmsg(p));
}

} // namespace
} // namespace vtest
