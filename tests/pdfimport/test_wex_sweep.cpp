// Every allocation of opening a source, importing and placing a page with an embedded font
// subset, and closing both, failed in turn: each run ends in success or in the
// out-of-memory error, with every block released. The same with references, metadata and
// cloned boxes, and for a PDF/X document that copies the source's output intent with its
// profile and passes the standards checks.
#include "../api/api_test_util.h"
#include "color/icc_test_util.h"
#include "wex_test_util.h"

#include <stdio.h>

namespace
{

// One scenario for the sweep, filled by position, so the field order must match the initialisers
// in the tests. The option lists built at run time from file paths are std::string. The others are
// plain pointers to literals and must not be null, since `docopts` is dereferenced.
struct ImportCase
{
    const char *what;
    std::string pageopts, fitopts, tmplopts;
    const char *docopts;
    bool copyintent;
};

// The error number of the import with allocation `fail_at` failing, 0 for success.
int ImportOnce(vtest::ClientEnv &env, const std::string &src, long fail_at, std::string *msg,
               const ImportCase &c)
{
    // Set before the object is created, so that allocations made during creation can fail as well.
    env.fail_at = fail_at;
    PDF *p = env.New();
    if (p == nullptr)
        return 1000;
    volatile int errnum = 0;
    PDF_TRY(p)
    {
        // Failed calls raise instead of returning an error value, which is why none of the handles
        // below is checked.
        PDF_set_option(p, "errorpolicy=exception");
        PDF_begin_document(p, "", 0, c.docopts);
        PDF_set_info(p, "Title", "sweep");
        PDF_set_info(p, "Creator", "sweep");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        // Needs the open source's handle and runs before the first page begins; -1 stands in place
        // of a page handle.
        if (c.copyintent)
            PDF_process_wex(p, doc, -1, "action=copyoutputintent");
        // PDF/X requires a TrimBox or ArtBox on each page, so a run with document options sets
        // one.
        PDF_begin_page_ext(p, 595, 842, *c.docopts != 0 ? "trimbox={0 0 595 842}" : "");
        int page = PDF_open_wex_page(p, doc, 1, c.pageopts.c_str());
        PDF_fit_wex_page(p, page, 0, 0, c.fitopts.c_str());
        // The template has no content of its own; it is placed so that its options take part in
        // the import.
        if (!c.tmplopts.empty())
        {
            int t = PDF_begin_template_ext(p, 100, 100, c.tmplopts.c_str());
            PDF_end_template_ext(p, 0, 0);
            PDF_fit_image(p, t, 0, 0, "");
        }
        PDF_close_wex_page(p, page);
        PDF_end_page_ext(p, "");
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
    }
    // A raise skips the remaining close and end calls, so PDF_delete has to release whatever is
    // still open.
    PDF_CATCH(p)
    {
        errnum = PDF_get_errnum(p);
        *msg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return errnum;
}

// Runs the import with each allocation failing in turn.
void Sweep(const std::string &src, const ImportCase &c)
{
    SCOPED_TRACE(c.what);
    vtest::ClientEnv env;
    std::string msg;
    // With -1 no allocation fails; this run must succeed, and its call count sets the length of
    // the sweep.
    ASSERT_EQ(ImportOnce(env, src, -1, &msg, c), 0) << msg;
    ASSERT_EQ(env.live, 0);
    long total = env.calls;
    ASSERT_GT(total, 100) << "the run allocates";
    for (long n = 0; n < total; ++n)
    {
        // The count restarts for each run, so `n` is relative to that run: with a total of 250,
        // runs 0 to 249 follow.
        env.calls = 0;
        int err = ImportOnce(env, src, n, &msg, c);
        // Success is accepted too, as the library may recover from a failed allocation.
        ASSERT_TRUE(err == 0 || err == 1000) << "allocation " << n << ": " << err << " " << msg;
        ASSERT_EQ(env.live, 0) << "allocation " << n << " leaks";
    }
}

TEST(WexSweep, EveryAllocationFailureIsOutOfMemoryAndLeaksNothing)
{
    // Two pages, because the reference option names page 2 while the import itself opens page 1.
    std::string src = wtest::WriteSource("sweep-src.pdf", 2);
    std::string xmp = vtest::TempPath("sweep.xmp");
    FILE *f = fopen(xmp.c_str(), "wb");
    fputs("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>"
          "<?xpacket end=\"w\"?>",
          f);
    fclose(f);
    const std::string ref = "reference={filename={" + src + "} pagenumber=2}";
    const ImportCase cases[] = {
        {"default options", "", "scale=0.5", "", "", false},
        {"references, metadata and cloned boxes",
         "cloneboxes iconname=P transparencygroup={colorspace=DeviceRGB} metadata={filename={" +
             xmp + "}} " + ref,
         "cloneboxes", ref, "", false},
    };
    for (const ImportCase &c : cases)
        Sweep(src, c);
}

TEST(WexSweep, StandardsChecksAndCopiedOutputIntent)
{
    const vtest::icc::Bytes b = vtest::icc::PressProfile();
    const std::string prof(b.begin(), b.end());
    const std::string content = "q /GS0 gs 0.2 0.3 0.4 0.1 k 20 20 100 100 re f Q";
    // Objects are numbered by their position from 1, so 4 is the content, 5 the info dictionary
    // and 6 the profile; reordering them breaks the references.
    std::string body = wtest::HandPdf(
        "1.3",
        {"<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX "
         "/OutputConditionIdentifier (Press) /DestOutputProfile 6 0 R >>] >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /TrimBox [0 0 200 200] "
         "/Group << /S /Transparency /CS /DeviceCMYK >> "
         "/Resources << /ExtGState << /GS0 << /LW 2 >> >> >> /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /GTS_PDFXVersion (PDF/X-3:2002) >>",
         "<< /N 4 /Length " + std::to_string(prof.size()) + " >>\nstream\n" + prof + "\nendstream"},
        "/Root 1 0 R /Info 5 0 R");
    const std::string src = vtest::TempPath("sweep-x3.pdf");
    // Binary mode keeps the profile bytes and the cross-reference offsets intact.
    FILE *f = fopen(src.c_str(), "wb");
    fwrite(body.data(), 1, body.size(), f);
    fclose(f);
    EXPECT_QPDF_OK(src);
    Sweep(src, {"PDF/X-3 with the copied output intent", "", "scale=0.5", "", "pdfx=PDF/X-3:2002",
                true});
}

} // namespace
