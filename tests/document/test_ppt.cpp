// The content-state stack and the page services other subsystems call, driven inside a
// document begun through the C API.
#include "doc_test_util.h"
#include "../color/icc_test_util.h"

#include "color/pdf_cstate.h"
#include "document/pdf_doc_priv.h"
#include "text/pdf_tstate.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace
{
using vtest::DocTest;

TEST_F(DocTest, ResourceMarksGrowAndNeverShrink)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    PDF_begin_page_ext(p, 100, 100, "");
    pdf_ppt *ppt = pdf_current_ppt(p);
    pdf_set_resource_used(p, pdf_res_font, 0);
    EXPECT_EQ(1, pdc_bvtr_size(ppt->used[pdf_res_font]));
    pdf_set_resource_used(p, pdf_res_font, 70);
    EXPECT_EQ(71, pdc_bvtr_size(ppt->used[pdf_res_font]));
    pdf_set_resource_used(p, pdf_res_font, 3);
    EXPECT_EQ(71, pdc_bvtr_size(ppt->used[pdf_res_font]));
    EXPECT_TRUE(pdf_is_resource_used(ppt, pdf_res_font, 70));
    EXPECT_FALSE(pdf_is_resource_used(ppt, pdf_res_font, 69));
    EXPECT_EQ(nullptr, ppt->used[pdf_res_xobject]);

    // a pattern's state is its own: the page's level and marks stay as they were
    ppt->sl = 2;
    pdf_ppt *pattern = pdf_push_pattern_ppt(p, 1.0);
    EXPECT_EQ(0, pattern->sl);
    EXPECT_EQ(-1, pattern->owner);
    EXPECT_EQ(nullptr, pattern->used[pdf_res_font]);
    pdf_pop_ppt(p);
    EXPECT_EQ(ppt, pdf_current_ppt(p));
    EXPECT_EQ(2, ppt->sl);
    ppt->sl = 0;

    // suspended and resumed, the page keeps its state and its marks
    ppt->mc_level = 1;
    PDF_suspend_page(p, "");
    EXPECT_EQ(pdf_state_document, pdf_current_ppt(p) == nullptr ? 0 : pdf_get_state(p));
    EXPECT_EQ(0, pdf_get_mc_level(p));
    PDF_resume_page(p, "");
    EXPECT_EQ(ppt, pdf_current_ppt(p));
    EXPECT_EQ(1, pdf_get_mc_level(p));
    EXPECT_TRUE(pdf_is_resource_used(ppt, pdf_res_font, 70));
    ppt->mc_level = 0;
    pdf_mark_transparency(p);
    EXPECT_TRUE(p->document->pages->pages[1].usestransparency);
    PDF_end_page_ext(p, "");
    pdf_mark_transparency(p); // document scope: only traced
    PDF_end_document(p, "");
    EXPECT_EQ(0, pdf_get_mc_level(p));
}

TEST_F(DocTest, InitialStatesOfAContentStream)
{
    p->ydirection = -1.0; // as the global "topdown" parameter sets it
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    pdf_ppt *doc = pdf_current_ppt(p);
    EXPECT_EQ(-1.0, doc->ydir);
    PDF_begin_page_ext(p, 100, 100, "topdown=false");
    pdf_ppt *ppt = pdf_current_ppt(p);
    EXPECT_EQ(1.0, pdf_get_ydirection(p));
    const pdf_gstate *gs = pdf_current_gstate(p);
    EXPECT_EQ(1.0, gs->ctm.a);
    EXPECT_EQ(1.0, gs->lwidth);
    EXPECT_EQ(10.0, gs->miter);
    EXPECT_EQ(-1.0, gs->flatness);
    EXPECT_EQ(-1, gs->extgstate);
    EXPECT_EQ(-1, ppt->cliprule);
    EXPECT_EQ(0, ppt->fillrule);
    ASSERT_NE(nullptr, ppt->cstate);
    EXPECT_EQ(0, ppt->cstate[0].fill.cs);
    EXPECT_EQ(0.0, ppt->cstate[0].stroke.v.val[0]);
    const pdf_tstate *ts = pdf_current_tstate(p);
    EXPECT_EQ(-1, ts->font);
    EXPECT_EQ(-1e18, ts->fontsize);
    EXPECT_EQ(1.0, ts->horizscaling);
    EXPECT_EQ(1, ts->ydirflag);
    // an open text object is closed by the end of the content section
    ppt->in_text = 1;
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    long size = 0;
    const char *data = PDF_get_buffer(p, &size);
    std::string pdf(data, (size_t) size);
    std::string path = vtest::WriteTemp("et.pdf", pdf.data(), pdf.size());
    EXPECT_QPDF_OK(path);
    EXPECT_NE(std::string::npos, vtest::QdfText(path).find("stream\nET\n"));
}

TEST_F(DocTest, ForwardPageReferencesAreBounded)
{
    std::string msg;
    // a reference far past the last page fails clearly instead of growing the page array
    EXPECT_EQ(2132, Errnum([&] {
                  PDF_begin_document(p, "", 0, "");
                  pdf_get_page_id(p, 2147483647);
              }, &msg));
    EXPECT_EQ("Page number 2147483647 does not exist (give at most the number of the last page)",
              msg);
    // a reference to a page that never comes costs only itself: its object is null
    std::string never = Path("never-made.pdf");
    EXPECT_EQ(0, Errnum([&] {
                  PDF_begin_document(p, never.c_str(), 0, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  int id = pdf_get_page_id(p, 7);
                  EXPECT_EQ(id, pdf_get_page_id(p, 7));
                  EXPECT_EQ(-1, pdf_find_page_by_id(p, 1, id));
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }, &msg));
    EXPECT_QPDF_OK(never);
    EXPECT_EQ("1", vtest::PdfInfoField(never, "Pages"));
    // one that comes keeps its object number
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    int id = pdf_get_page_id(p, 2);
    for (int i = 0; i < 2; ++i)
    {
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_end_page_ext(p, "");
    }
    EXPECT_EQ(2, pdf_find_page_by_id_backwards(p, -1, id));
    PDF_end_document(p, "");
    EXPECT_EQ(1106, Errnum([&] { PDF_begin_document(p, "x.pdf", -1, ""); }, &msg));
    EXPECT_EQ("Integer parameter 'len' has bad value -1", msg);
}

// The names of every /XObject dictionary of a file's QDF form, one string per dictionary, in
// the order qpdf writes them.
std::vector<std::string> XObjectEntries(const std::string &path)
{
    std::vector<std::string> dicts;
    std::string qdf = vtest::QdfText(path);
    for (size_t at = qdf.find("/XObject <<"); at != std::string::npos; at = qdf.find("/XObject <<", at + 1))
    {
        std::string names;
        std::istringstream in(qdf.substr(at, qdf.find(">>", at) - at));
        std::string word;
        while (in >> word)
            if (word.size() > 2 && word.compare(0, 2, "/I") == 0)
                names += (names.empty() ? "" : " ") + word;
        dicts.push_back(names);
    }
    return dicts;
}

// A page lists each XObject it drew once, in the order of their slots, however often and in
// whatever order it drew them; a template's drawings stay its own.
TEST_F(DocTest, XObjectResourcesListWhatEachStreamDrew)
{
    struct Case
    {
        const char *what;
        std::vector<int> draws; // template handles, in drawing order
        const char *names;
    };
    const Case cases[] = {
        {"one drawn once", {2}, "/I2"},
        {"drawn out of order", {7, 0, 4}, "/I0 /I4 /I7"},
        {"repeated in a run", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1}, "/I1 /I3"},
        // more draws than the list first holds, most of them repeats
        {"alternating repeats", {5, 1, 5, 1, 5, 1, 5, 1, 5, 1, 5, 1, 6, 5, 1, 0, 9, 1}, "/I0 /I1 /I5 /I6 /I9"},
        {"every slot, backwards and again", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         "/I0 /I1 /I2 /I3 /I4 /I5 /I6 /I7 /I8 /I9"},
    };
    std::string path = Path("xobject-resources.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    int templates[10];
    for (int &t : templates)
    {
        t = PDF_begin_template_ext(p, 10, 10, "");
        PDF_rect(p, 0, 0, 10, 10);
        PDF_fill(p);
        PDF_end_template_ext(p, 0, 0);
    }
    // a template drawing two others: its dictionary holds those only
    int outer = PDF_begin_template_ext(p, 10, 10, "");
    PDF_fit_image(p, templates[8], 0, 0, "");
    PDF_fit_image(p, templates[2], 0, 0, "");
    PDF_end_template_ext(p, 0, 0);
    for (const Case &c : cases)
    {
        PDF_begin_page_ext(p, 100, 100, "");
        for (int t : c.draws)
            PDF_fit_image(p, templates[t], 0, 0, "");
        PDF_end_page_ext(p, "");
    }
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_fit_image(p, outer, 0, 0, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::vector<std::string> dicts = XObjectEntries(path);
    std::vector<std::string> want;
    for (const Case &c : cases)
        want.push_back(c.names);
    want.push_back("/I10");
    want.push_back("/I2 /I8");
    std::sort(dicts.begin(), dicts.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, dicts);
}

// Drawing one XObject of many costs a page no memory that grows with the others.
TEST_F(DocTest, XObjectMarksDoNotGrowWithTheDocument)
{
    ASSERT_EQ(1, PDF_begin_document_callback(p, [](PDF *, void *, size_t n) { return n; }, ""));
    int last = -1;
    for (int i = 0; i < 3000; ++i)
    {
        last = PDF_begin_template_ext(p, 10, 10, "");
        PDF_end_template_ext(p, 0, 0);
    }
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_fit_image(p, 0, 0, 0, "");
    long before = env.live;
    PDF_fit_image(p, last, 0, 0, "");
    EXPECT_LE(env.live - before, 1) << "blocks for marking the last of 3000 XObjects";
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
}

// Memory held while a long document is written grows only by the page records.
TEST(DocMemory, FlatInThePageCount)
{
    struct Peak
    {
        static long long Run(int pages)
        {
            vtest::ClientEnv env;
            PDF *p = env.New();
            long long peak = 0;
            PDF_begin_document_callback(p, [](PDF *, void *, size_t n) { return n; }, "");
            for (int i = 0; i < pages; ++i)
            {
                PDF_begin_page_ext(p, 595, 842, "");
                PDF_end_page_ext(p, "");
                peak = std::max(peak, (long long) env.live);
            }
            PDF_end_document(p, "");
            PDF_delete(p);
            return peak;
        }
    };
    // blocks, not bytes: each page may keep a few (its box), nothing that grows per object
    long long small = Peak::Run(500), large = Peak::Run(4000);
    EXPECT_LE(large - small, 3500LL * 2) << small << " " << large;
}

} // namespace

namespace
{
using vtest::DocTest;

TEST_F(DocTest, GroupPageReferencesReserveEntries)
{
    std::string path = Path("group-ref.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "groups={A B}"));
    PDF_begin_page_ext(p, 100, 100, "group=A");
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 300, 100, "group=B");
    PDF_end_page_ext(p, "");
    // a destination to page 2 of A before it exists: B moves up, its object id with it
    int b1 = pdf_get_page_id(p, 2);
    EXPECT_EQ(2, pdf_get_group_pagenumber(p, 2, "A"));
    EXPECT_EQ(3, pdf_find_page_by_id(p, 1, b1));
    int a2 = pdf_get_page_id(p, 2);
    PDF_begin_page_ext(p, 200, 100, "group=A");
    PDF_end_page_ext(p, "");
    EXPECT_EQ(2, pdf_find_page_by_id(p, 1, a2));
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string msg;
    EXPECT_EQ(2134, Errnum([&] {
                  PDF_begin_document(p, "", 0, "groups={A}");
                  pdf_get_group_pagenumber(p, 0, "A");
              }, &msg));
    EXPECT_EQ("Page number 0 in group 'A' does not exist", msg);
    // a reserved page that never comes leaves the page tree
    EXPECT_EQ(0, Errnum([&] {
                  PDF_begin_document(p, path.c_str(), 0, "groups={A}");
                  PDF_begin_page_ext(p, 100, 100, "group=A");
                  PDF_end_page_ext(p, "");
                  pdf_get_page_id(p, pdf_get_group_pagenumber(p, 3, "A"));
                  PDF_end_document(p, "");
              }));
    EXPECT_QPDF_OK(path);
    EXPECT_EQ("1", vtest::PdfInfoField(path, "Pages"));
}

TEST_F(DocTest, DefaultTransitionAndDuration)
{
    std::string path = Path("transition.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    pdf_set_transition(p, "Wipe");
    pdf_set_duration(p, 5);
    PDF_begin_page_ext(p, 100, 100, "");
    pdf_set_pagebox_coord(p, 2, 2, 90); // legacy "CropBox/urx": a box from the media box
    pdf_set_pagebox_coord(p, 2, 3, 80);
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 100, 100, "transition=split duration=1");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos, qdf.find("/S /Wipe"));
    EXPECT_NE(std::string::npos, qdf.find("/Dur 5"));
    EXPECT_NE(std::string::npos, qdf.find("/S /Split"));
    EXPECT_NE(std::string::npos, qdf.find("/CropBox [\n    0\n    0\n    90\n    80\n  ]"));
    std::string msg;
    EXPECT_EQ(1206, Errnum([&] {
                  PDF_begin_document(p, "", 0, "");
                  pdf_set_transition(p, "bogus");
              }, &msg));
    EXPECT_EQ(2152, Errnum([&] {
                  PDF_begin_document(p, "", 0, "compatibility=1.4");
                  pdf_set_transition(p, "FADE");
              }, &msg));
    EXPECT_EQ("Page transition 'FADE' requires PDF 1.5", msg);
}

} // namespace

namespace
{
using vtest::DocTest;

// Without output a PDF/X document runs its page rules.
TEST_F(DocTest, PdfxBoxRules)
{
    const std::string oi_path = vtest::TempPath("oi-cmyk.icc");
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "pdfx=PDF/X-4 createoutput=false"));
    ASSERT_EQ(0, vtest::icc::LoadCmykOutputIntent(p, oi_path));
    PDF_begin_page_ext(p, 200, 200, "cropbox={10 10 190 190}");
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_end_page_ext(p, "");
    const pdf_page *pages = p->document->pages->pages;
    ASSERT_NE(nullptr, pages[1].boxes[pdf_trimbox]);
    EXPECT_EQ(10.0, pages[1].boxes[pdf_trimbox]->llx) << "the TrimBox copies the CropBox";
    EXPECT_EQ(200.0, pages[2].boxes[pdf_trimbox]->urx) << "or the MediaBox";
    PDF_delete(p);
    p = env.New();

    struct Case
    {
        const char *options;
        int errnum;
        const char *msg;
    } cases[] = {
        {"trimbox={0 0 100 100} artbox={0 0 100 100}", 2700,
         "Setting both TrimBox and ArtBox not allowed in PDF/X"},
        {"cropbox={0 0 100 100} trimbox={10 10 200 90}", 2702,
         "TrimBox must not extend beyond CropBox in PDF/X"},
        {"bleedbox={0 0 100 100} artbox={10 10 110 90}", 2702,
         "ArtBox must not extend beyond BleedBox in PDF/X"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        EXPECT_EQ(c.errnum, Errnum([&] {
                      PDF_begin_document(p, "", 0, "pdfx=PDF/X-3:2003 createoutput=false");
                      vtest::icc::LoadCmykOutputIntent(p, oi_path);
                      PDF_begin_page_ext(p, 200, 200, c.options);
                      PDF_end_page_ext(p, "");
                  }, &msg))
            << c.options;
        EXPECT_EQ(c.msg, msg) << c.options;
    }
}

} // namespace

namespace
{
using vtest::DocTest;

TEST_F(DocTest, TransparencyGroupsFollowTheStandards)
{
    std::string msg;
    EXPECT_EQ(3340, Errnum([&] {
                  PDF_begin_document(p, "", 0, "pdfa=PDF/A-1b:2005 createoutput=false");
                  PDF_begin_page_ext(p, 100, 100, "transparencygroup={CS=DeviceRGB}");
              }, &msg));
    EXPECT_EQ("Option 'transparencygroup' not allowed in PDF/A-1", msg);
    EXPECT_EQ(2762, Errnum([&] {
                  PDF_begin_document(p, "", 0, "pdfx=PDF/X-3:2003 createoutput=false");
                  PDF_begin_page_ext(p, 100, 100, "transparencygroup={CS=DeviceCMYK}");
              }, &msg));
    EXPECT_EQ("Option 'transparencygroup' not allowed in PDF/X-1/2/3", msg);
    // "none" is no group and allowed everywhere
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "pdfa=PDF/A-1b:2005 createoutput=false"));
    PDF_begin_page_ext(p, 100, 100, "transparencygroup=none");
    PDF_end_page_ext(p, "");
}

} // namespace
