// Client texts into the internal UTF-8 form: the text-format checks, hypertext and text-list
// options, API string arguments and container (folder) names.
#include "api_test_util.h"

#include <string>

#include "api/pdf_api.h"
#include "api/pdf_hypertext.h"
#include "options/pdc_optlist.h"

namespace
{

using vtest::ApiTest;
using vtest::ClientEnv;

TEST(Hypertext, FolderNames)
{
    // One character above the limit of 255; long255 is the longest name accepted.
    std::string long256(256, 'x');
    std::string long255(255, 'x');
    const struct
    {
        // The option name selects the rule as well as appearing in the message: "a/b" passes as
        // name and gives 1474 as foldername.
        const char *optname;
        std::string name;
        int errnum; // 0: valid
        const char *msg;
    } rows[] = {
        {"foldername", "Reports 2026", 0, nullptr},
        {"foldername", "\xC3\xBC" "bersicht", 0, nullptr},
        {"foldername", long255, 0, nullptr},
        {"name", "a/b", 0, nullptr}, // a slash only matters for folders
        {"foldername", "a/b", 1474,
         "Option 'foldername': Universal Container Format name must not contain any of the "
         "following characters in quotes: ':*\"<>|'"},
        {"name", "a\\b", 1474, nullptr},
        {"name", "a:b", 1474, nullptr},
        {"name", "a*b", 1474, nullptr},
        {"name", "a\"b", 1474, nullptr},
        {"foldername", "end.", 1478,
         "Option 'foldername': Last character of Universal Container Format name must not be a "
         "full stop"},
        {"foldername", long256, 1476,
         "Option 'foldername': Number of characters in Universal Container Format name must be "
         "between 1 and 255 (actual number is 256)"},
        {"foldername", std::string(2000, 'y'), 1476, nullptr},
        // few sequence starts in many bytes: no UTF-8, refused by the conversion
        {"foldername", "a" + std::string(1100, '\x80'), 1507, nullptr},
        {"foldername", "", 1476,
         "Option 'foldername': Number of characters in Universal Container Format name must be "
         "between 1 and 255 (actual number is 0)"},
    };
    for (const auto &r : rows)
    {
        ClientEnv env;
        // Each row needs an object of its own, because the raise at the end of a failing row
        // leaves the object unfit for further work.
        PDF *p = env.New();
        // recorded, not raised
        EXPECT_EQ(pdf_check_foldername(p, r.optname, r.name.c_str(), pdc_false),
                  r.errnum == 0 ? 1 : 0)
            << r.name;
        if (r.errnum != 0)
        {
            // The recorded error is read before the raising call, which would set the same number
            // and hide a failure to record it.
            EXPECT_EQ(PDF_get_errnum(p), r.errnum) << r.name;
            if (r.msg != nullptr)
            {
                EXPECT_STREQ(PDF_get_errmsg(p), r.msg) << r.name;
            }
            // and raised when asked to
            EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_check_foldername(p, r.optname, r.name.c_str(),
                                                              pdc_true)),
                      r.errnum)
                << r.name;
        }
        PDF_delete(p);
        EXPECT_EQ(env.live, 0);
    }
}

TEST(Hypertext, FormatChecks)
{
    ClientEnv env;
    PDF *p = env.New();
    EXPECT_EQ(pdf_check_textformat(p, 3), 3);
    PDF_set_parameter(p, "unicaplang", "true");
    EXPECT_EQ(pdf_check_hypertextformat(p, 2), 2) << "auto2 passes in a Unicode binding";
    EXPECT_EQ(pdf_check_hypertextencoding(p, -3), -3);
    PDF_set_parameter(p, "smokerun", "true");
    EXPECT_EQ(pdf_check_textformat(p, 3), 2) << "test runs substitute auto2";
    // 0 becomes -3 although unicaplang is still true, a setting under which 0 raises 2650 further
    // down. The test-run substitution therefore takes precedence over that check.
    EXPECT_EQ(pdf_check_hypertextencoding(p, 0), -3);
    PDF_delete(p);

    p = env.New();
    PDF_set_parameter(p, "stringformat", "utf8");
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_check_hypertextformat(p, 5)), 2652);
    EXPECT_STREQ(PDF_get_errmsg(p), "Option 'hypertextformat' not supported if stringformat=utf8");
    PDF_delete(p);

    p = env.New();
    PDF_set_parameter(p, "unicaplang", "true");
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_check_hypertextencoding(p, 0)), 2650);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Option 'hypertextencoding' not supported in Unicode-capable languages");
    PDF_delete(p);
    EXPECT_EQ(env.live, 0);
}

TEST_F(ApiTest, HypertextConversion)
{
    int len = 0;
    // Length 0 means that the text ends at its zero byte. The literal is split before the e, which
    // would otherwise be read as a further digit of \xDF.
    char *s = pdf_convert_hypertext(p, "Gr\xFC\xDF" "e", 0, 3, 0, 0, &len, pdc_true);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "Gr\xC3\xBC\xC3\x9F" "e") << "winansi bytes become UTF-8";
    // Five bytes go in and seven come out: G, r and e keep one byte, the two other letters take
    // two each.
    EXPECT_EQ(len, 7);
    pdc_free(p->pdc, s);

    // a byte-order mark is dropped
    s = pdf_convert_hypertext(p, "\xEF\xBB\xBF" "abc", 0, 5, -9, 0, &len, pdc_true);
    EXPECT_STREQ(s, "abc");
    pdc_free(p->pdc, s);

    // the global charref setting applies to hypertext
    PDF_set_parameter(p, "charref", "true");
    // The hexadecimal reference 41 is 65, the letter A. The setting stays on for the conversions
    // that follow in this test.
    s = pdf_convert_hypertext(p, "x&#x41;y", 0, 5, -9, 0, &len, pdc_true);
    EXPECT_STREQ(s, "xAy");
    pdc_free(p->pdc, s);

    // A null text is no error, yet its result is null as well, so a caller cannot tell it from a
    // failed conversion by the pointer alone.
    EXPECT_EQ(pdf_convert_hypertext(p, nullptr, 0, 5, -9, 0, &len, pdc_true), nullptr);
    EXPECT_EQ(len, 0);

    // the deprecated form takes the global settings: automatic encoding is resolved
    s = pdf_convert_hypertext_depr(p, "abc", 0, &len, pdc_true);
    EXPECT_STREQ(s, "abc");
    // The call writes the resolved encoding back into the object, replacing the creation value -9.
    EXPECT_NE(p->hypertextencoding, -9);
    pdc_free(p->pdc, s);

    // ill-formed UTF-8: null and the error recorded, raised when verbose
    EXPECT_EQ(pdf_convert_hypertext(p, "a\xFF\xFE\xFD", 0, 5, -9, 0, &len, pdc_false), nullptr);
    EXPECT_NE(PDF_get_errnum(p), 0);
    EXPECT_NE(VTEST_PDF_ERRNUM(p, pdf_convert_hypertext(p, "a\xFF\xFE\xFD", 0, 5, -9, 0, &len,
                                                        pdc_true)),
              0);
}

static constexpr pdc_option_def text_options[] = {
    {"texts", pdc_stringlist, 0, 1, 10, 0.0, 1024.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};

TEST_F(ApiTest, TextListOptions)
{
    pdc_core *pdc = p->pdc;
    // The list has three elements: abc, a byte-order mark followed by the UTF-8 form of a letter,
    // and the same letter as the single byte E4. Both spellings must come out as C3 A4.
    pdc_option_result *res =
        pdc_parse_optionlist(pdc, "texts={abc {\xEF\xBB\xBF\xC3\xA4} \xE4}", text_options, pdc_true);
    char *first = nullptr;
    char **list = nullptr;
    // Taken before the call, which adds one list to the object, so lists made earlier do not
    // disturb the comparison.
    int lists = p->stringlists_number;
    int n = pdf_get_opt_textlist(p, "texts", res, 0 /* winansi */, 0, &first, &list,
                                 PDC_SAVE_ALLVALUES2);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(first, "abc");
    EXPECT_STREQ(list[1], "\xC3\xA4") << "a string with EF BB BF is read as UTF-8";
    EXPECT_STREQ(list[2], "\xC3\xA4") << "other strings are bytes of the encoding";
    EXPECT_EQ(p->stringlists_number, lists + 1) << "kept until the document ends";
    // Releases the parse result alone; the string list stays with the object, so the test frees
    // neither first nor list.
    pdc_cleanup_optionlist(pdc, res);

    res = pdc_parse_optionlist(pdc, "", text_options, pdc_true);
    // An absent option gives the count 0, and a null list pointer is accepted in that case.
    EXPECT_EQ(pdf_get_opt_textlist(p, "texts", res, 0, 0, &first, nullptr, 0), 0);
    pdc_cleanup_optionlist(pdc, res);
}

TEST_F(ApiTest, ApiStringArguments)
{
    const char *t = nullptr;
    int len = 0, enc = 0, cp = 0;
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_prepare_api_string(p, "abc", -1, 32767, &t, &len, &enc,
                                                         &cp)),
              1117);
    EXPECT_STREQ(PDF_get_errmsg(p), "String length has bad value -1 (minimum 0, maximum 32767)");
    // The raise ended the use of the fixture's object, so it is deleted here and the rest runs on
    // q, under a count of its own.
    Delete();

    ClientEnv env;
    PDF *q = env.New();
    pdf_prepare_api_string(q, nullptr, 0, 1024, &t, &len, &enc, &cp);
    EXPECT_STREQ(t, "");
    EXPECT_EQ(enc, -9);
    // with usehypertextencoding a text without explicit length takes the hypertext encoding
    PDF_set_parameter(q, "hypertextencoding", "winansi");
    PDF_set_parameter(q, "usehypertextencoding", "true");
    pdf_prepare_api_string(q, "n\xE4me", 0, 1024, &t, &len, &enc, &cp);
    EXPECT_EQ(enc, 0);
    // The returned names are not freed here: they have to belong to q for the count to be 0 after
    // its deletion.
    EXPECT_STREQ(pdf_convert_name(q, "n\xE4me", 0, 0), "n\xC3\xA4me");
    EXPECT_STREQ(pdf_convert_filename(q, "dir/file.pdf", 0, 0), "dir/file.pdf");
    // The stated length 1025 has to be refused before the text is read, since the text has one
    // byte. This raise comes last because q does no further work after it.
    EXPECT_EQ(VTEST_PDF_ERRNUM(q, pdf_convert_filename(q, "x", 1025, 0)), 1117);
    PDF_delete(q);
    EXPECT_EQ(env.live, 0);
}

} // namespace
