// Handle checks with the client's numbering, and the error policy of one call.
#include "api_test_util.h"

#include "api/pdf_api.h"
#include "options/pdc_optlist.h"

namespace
{

using vtest::ApiTest;

TEST_F(ApiTest, HandlesOfUnbuiltKindsAreInvalid)
{
    struct
    {
        int handle, type, result;
    } rows[] = {
        {0, pdc_fonthandle, 1118},   {0, pdc_imagehandle, 1118},
        {-1, pdc_imagehandle, 1118}, {-1, pdc_stringhandle, 1118},
        {1, pdc_iccprofilehandle, 1118}, {0, pdc_stringhandle, 1118}, // no utility strings yet
        {0, 99, 0},                  {1, 99, 1118},                  // other kinds: only 0
    };
    for (const auto &r : rows)
        EXPECT_EQ(pdf_validate_handle(p, r.handle, r.type), r.result)
            << r.handle << " of type " << r.type;
    EXPECT_EQ(p->pdc->validator(p->pdc->validator_arg, 0, pdc_fonthandle), 1118)
        << "installed in the core";
}

TEST_F(ApiTest, HandleMessagesShowTheClientsNumbers)
{
    p->pdc->hastobepos = pdc_true;
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_check_handle(p, 4, pdc_fonthandle)), 1118);
    EXPECT_STREQ(PDF_get_errmsg(p), "Handle parameter or option of type 'font' has bad value 5");

    PDF_delete(p);
    p = env.New();
    p->pdc->hastobepos = pdc_true;
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_check_handle(p, 4, pdc_stringhandle)), 1118);
    EXPECT_STREQ(PDF_get_errmsg(p),
                 "Handle parameter or option of type 'string' has bad value 4")
        << "utility-string slots are never shifted";
}

// An option table holding only the error policy, as loading calls have it.
const pdc_keyword_entry policy_keys[] = {
    {"legacy", -1}, {"return", 0}, {"exception", 1}, {"exception_forced", 2}, {nullptr, 0}};
const pdc_option_def policy_options[] = {
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, policy_keys, 0},
    PDC_OPT_TERMINATE
};

TEST_F(ApiTest, ErrorPolicyOfOneCall)
{
    struct
    {
        int global;
        const char *optlist; // null: no option list
        int dflt, result;
    } rows[] = {
        {2, "errorpolicy=return", 0, 1}, // forced wins over the call's option
        {0, nullptr, 1, 0},              // the global policy applies
        {-1, nullptr, 1, 1},             // legacy: the call's default
        {-1, nullptr, 0, 0},
        {1, "errorpolicy=return", 1, 0}, // the call's option wins over the global one
        {0, "errorpolicy=legacy", 1, 1},
        {0, "", 1, 0},
    };
    for (const auto &r : rows)
    {
        p->errorpolicy = r.global;
        pdc_option_result *res = nullptr;
        if (r.optlist != nullptr)
            res = pdc_parse_optionlist(p->pdc, r.optlist, policy_options, pdc_true);
        EXPECT_EQ(pdf_get_errorpolicy(p, res, r.dflt), r.result)
            << r.global << " " << (r.optlist ? r.optlist : "(none)");
        pdc_cleanup_optionlist(p->pdc, res);
    }
}

} // namespace
