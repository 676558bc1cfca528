// Memory of tagged documents: flat in the page count apart from the tree records, and an
// allocation-failure sweep over a small tagged document that ends in success or the
// out-of-memory error with nothing leaked.
#include "tag_test_util.h"

#include <unistd.h>

#include <algorithm>

namespace
{

// One page of a long tagged document: a heading and paragraphs with content.
void TaggedPage(PDF *p)
{
    PDF_begin_page_ext(p, 595, 842, "");
    for (int k = 0; k < 6; ++k)
    {
        int id = PDF_begin_item(p, k == 0 ? "H1" : "P", "");
        PDF_begin_mc(p, "Span", "");
        PDF_end_mc(p);
        PDF_end_item(p, id);
    }
    PDF_end_page_ext(p, "");
}

// Blocks, not bytes: the elements of a page are written and released at its end, so
// what stays is a page's box and the few growing tree arrays.
TEST(TagMemory, FlatInThePageCount)
{
    struct Peak
    {
        static long long Run(int pages)
        {
            vtest::ClientEnv env;
            PDF *p = env.New();
            long long peak = 0;
            PDF_begin_document_callback(p, [](PDF *, void *, size_t n) { return n; },
                                        "tagged tag={tagname=Document}");
            for (int i = 0; i < pages; ++i)
            {
                TaggedPage(p);
                peak = std::max(peak, (long long) env.live);
            }
            PDF_end_document(p, "");
            EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            PDF_delete(p);
            return peak;
        }
    };
    long long small = Peak::Run(200), large = Peak::Run(1000);
    EXPECT_LE(large - small, 800LL * 2) << small << " " << large;
}

TEST(TagFaults, AllocationFailureSweepLeavesNothingBehind)
{
    std::string path = vtest::TempPath("tagsweep.pdf");
    long swept = vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0,
                                   "tagged rolemap={{Chapter Sect}} tag={tagname=Document Lang=en} "
                                   "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            int ch = PDF_begin_item(p, "Chapter", "");
            PDF_end_item(p, PDF_begin_item(p, "H1", "id=top"));
            int para = PDF_begin_item(p, "P", "E=x");
            PDF_begin_mc(p, "Span", "Lang=de ActualText=y");
            PDF_end_mc(p);
            int art = PDF_begin_item(p, "Artifact", "artifacttype=Pagination artifactsubtype=Footer");
            PDF_end_item(p, art);
            PDF_mc_point(p, "Vlox", "properties={{key=k type=string value=v}}");
            PDF_end_item(p, para);
            int table = PDF_begin_item(p, "Table", "Summary=s");
            int tr = PDF_begin_item(p, "TR", "");
            int th = PDF_begin_item(p, "TH", "id=h Scope=Column");
            PDF_begin_mc(p, "Span", "");
            PDF_end_mc(p);
            PDF_end_item(p, th);
            int td = PDF_begin_item(p, "TD", "Headers={h} ColSpan=2");
            PDF_begin_mc(p, "Span", "");
            PDF_end_mc(p);
            PDF_end_item(p, td);
            PDF_end_item(p, tr);
            PDF_end_item(p, table);
            PDF_end_page_ext(p, "");
            PDF_begin_page_ext(p, 595, 842, "");
            int fig = PDF_begin_item(p, "Figure", "Alt=a BBox={0 0 10 10}");
            PDF_begin_mc(p, "Span", "");
            PDF_end_mc(p);
            PDF_end_item(p, fig);
            PDF_end_item(p, ch);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(swept, 100) << "the sweep reached the document";
}

} // namespace
