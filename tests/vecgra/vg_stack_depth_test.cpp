// The stack that reading and drawing the deepest document the reader accepts needs: it runs
// in a thread with the 256 KB stack of a Ruby thread or a server worker.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/pdf_check.h"
#include "svg/svg_parser.h"
#include "vecgra/pdf_svg_ctx.h"
#include "vellox.h"

#if defined(__SANITIZE_ADDRESS__)
#define VG_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VG_SANITIZED 1
#endif
#endif

namespace
{

// Sanitizers make frames several times larger: the stack grows with them, so that the test
// still shows a fault of ours and not of the instrumentation.
#ifdef VG_SANITIZED
const size_t kStack = (size_t)256 << 12;
#else
const size_t kStack = (size_t)256 << 10;
#endif

struct Job
{
    std::string svg, pdf;
    int errnum = -1;
    std::string errmsg;
};

void *Render(void *arg)
{
    Job *job = static_cast<Job *>(arg);
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, job->pdf.c_str(), 0, "");
        PDF_begin_page_ext(p, 200, 200, "");
        int g = PDF_load_graphics(p, "svg", job->svg.c_str(), 0, "");
        PDF_fit_graphics(p, g, 0, 0, "boxsize={200 200} fitmethod=meet");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        job->errnum = 0;
    }
    PDF_CATCH(p)
    {
        job->errnum = PDF_get_errnum(p);
        job->errmsg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return nullptr;
}

// Loads and draws `doc` in a thread with the small stack, writing the files under `base`
// (".svg", ".pdf"); the job's outcome.
Job RunSmallStack(const std::string &base, const std::string &doc)
{
    Job job;
    job.svg = base + ".svg";
    job.pdf = base + ".pdf";
    std::ofstream(job.svg) << doc;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStack);
    pthread_t t;
    if (pthread_create(&t, &attr, Render, &job) == 0)
        pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    return job;
}

std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// The svg element, `groups` nested groups (plain, with opacity, clipped by turns) and in the
// innermost text, a path and a use of a chain of `chain` nested groups kept in defs.
std::string Deep(int groups, int chain)
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' "
                    "xmlns:xlink='http://www.w3.org/1999/xlink' width='100' height='100'>"
                    "<defs><clipPath id='c'><rect width='50' height='50'/></clipPath>"
                    "<g id='chain'>" +
                    Repeat("<g>", chain - 1) + "<rect width='4' height='4' fill='blue'/>" +
                    Repeat("</g>", chain) + "</defs>";
    const char *opens[] = {"<g fill='red'>", "<g opacity='0.5'>", "<g clip-path='url(#c)'>"};
    for (int i = 0; i < groups; i++)
        s += opens[i % 3];
    s += "<text x='1' y='10' font-size='8'>deep</text><path d='M0 0L9 9' stroke='black'/>"
         "<use xlink:href='#chain'/>";
    return s + Repeat("</g>", groups) + "</svg>\n";
}

TEST(VgStackDepth, DeepestAcceptedDocumentDrawsOnASmallStack)
{
    // The reader used to accept 1 000 levels, and drawing 700 took more than 512 KB of
    // stack. Now the deepest document it accepts (the svg element, its groups, a use in the
    // innermost one) with a chain of references that takes drawing close to its own cap is
    // drawn on 256 KB. Run in a child, so that a stack overflow fails this test alone.
    const int groups = SVG_MAX_DEPTH - 2; // the use at the deepest level the reader takes
    const int chain = PDF_SVG_MAX_NESTING - SVG_MAX_DEPTH - 4;
    std::string doc = Deep(groups, chain), base = vtest::TempPath("stack-deepest");
    EXPECT_EXIT(
        {
            Job job = RunSmallStack(base, doc);
            fprintf(stderr, "%d %s\n", job.errnum, job.errmsg.c_str());
            _exit(job.errnum == 0 ? 0 : 1); // no exit handlers: the directory is the parent's
        },
        ::testing::ExitedWithCode(0), "^0 \n");
    EXPECT_QPDF_OK(base + ".pdf");
}

TEST(VgStackDepth, DeeperDocumentsEndWithTheirErrors)
{
    struct Row
    {
        const char *why;
        std::string doc;
        int errnum;
        std::string msg;
    } rows[] = {
        {"one level more than the reader takes", Deep(SVG_MAX_DEPTH - 1, 2), 1700,
         "Error parsing XML stream: elements nested deeper than " +
             std::to_string(SVG_MAX_DEPTH) + " levels in line 1, column "},
        // refused by its load, which counts the levels drawing would take
        {"references that take drawing past its cap", Deep(SVG_MAX_DEPTH - 2, 70), 3803,
         "Infinite loop threatens \\(elements and references nest " +
             std::to_string(PDF_SVG_MAX_NESTING) + " levels deep, more than the " +
             std::to_string(PDF_SVG_MAX_NESTING - 1) + " a graphic may\\)"},
    };
    std::string base = vtest::TempPath("stack-deeper");
    for (const Row &r : rows)
    {
        EXPECT_EXIT(
            {
                Job job = RunSmallStack(base, r.doc);
                fprintf(stderr, "%d %s\n", job.errnum, job.errmsg.c_str());
                _exit(0);
            },
            ::testing::ExitedWithCode(0),
            "^" + std::to_string(r.errnum) + " " + r.msg)
            << r.why;
    }
}

} // namespace
