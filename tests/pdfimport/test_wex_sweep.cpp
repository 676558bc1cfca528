// Every allocation of opening a source, importing and placing a page with an embedded font
// subset, and closing both, failed in turn: each run ends in success or in the
// out-of-memory error, with every block released.
#include "../api/api_test_util.h"
#include "wex_test_util.h"

#include <stdio.h>

namespace
{

// The error number of the import with allocation `fail_at` failing, 0 for success.
int ImportOnce(vtest::ClientEnv &env, const std::string &src, long fail_at, std::string *msg,
               const std::string &pageopts = "", const std::string &fitopts = "scale=0.5",
               const std::string &tmplopts = "")
{
    env.fail_at = fail_at;
    PDF *p = env.New();
    if (p == nullptr)
        return 1000;
    volatile int errnum = 0;
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=exception");
        PDF_begin_document(p, "", 0, "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        PDF_begin_page_ext(p, 595, 842, "");
        int page = PDF_open_wex_page(p, doc, 1, pageopts.c_str());
        PDF_fit_wex_page(p, page, 0, 0, fitopts.c_str());
        if (!tmplopts.empty())
        {
            int t = PDF_begin_template_ext(p, 100, 100, tmplopts.c_str());
            PDF_end_template_ext(p, 0, 0);
            PDF_fit_image(p, t, 0, 0, "");
        }
        PDF_close_wex_page(p, page);
        PDF_end_page_ext(p, "");
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        errnum = PDF_get_errnum(p);
        *msg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return errnum;
}

TEST(WexSweep, EveryAllocationFailureIsOutOfMemoryAndLeaksNothing)
{
    std::string src = wtest::WriteSource("sweep-src.pdf", 2);
    std::string xmp = vtest::TempPath("sweep.xmp");
    FILE *f = fopen(xmp.c_str(), "wb");
    fputs("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>"
          "<?xpacket end=\"w\"?>",
          f);
    fclose(f);
    struct Case
    {
        const char *what;
        std::string pageopts, fitopts, tmplopts;
    };
    const std::string ref = "reference={filename={" + src + "} pagenumber=2}";
    const Case cases[] = {
        {"default options", "", "scale=0.5", ""},
        {"references, metadata and cloned boxes",
         "cloneboxes iconname=P transparencygroup={colorspace=DeviceRGB} metadata={filename={" +
             xmp + "}} " + ref,
         "cloneboxes", ref},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        vtest::ClientEnv env;
        std::string msg;
        ASSERT_EQ(ImportOnce(env, src, -1, &msg, c.pageopts, c.fitopts, c.tmplopts), 0) << msg;
        ASSERT_EQ(env.live, 0);
        long total = env.calls;
        ASSERT_GT(total, 100) << "the run allocates";
        for (long n = 0; n < total; ++n)
        {
            env.calls = 0;
            int err = ImportOnce(env, src, n, &msg, c.pageopts, c.fitopts, c.tmplopts);
            ASSERT_TRUE(err == 0 || err == 1000)
                << "allocation " << n << ": " << err << " " << msg;
            ASSERT_EQ(env.live, 0) << "allocation " << n << " leaks";
        }
    }
}

} // namespace
