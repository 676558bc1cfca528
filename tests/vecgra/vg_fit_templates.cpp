// Templates of graphics: none for a graphic never placed, one for a graphic placed any
// number of times, made again in every later document; and the handle a failed placement
// leaves to its owner.
#include "vg_support.h"

#include "core/pdc_core.h"

namespace vtest
{
namespace
{

struct VgTemplates : VgTest
{
    std::string svg = SvgFile("logo.svg", SvgDoc("width=\"40\" height=\"20\"", ""));

    // One document of `pages` pages on which `place` runs; its QDF text.
    template <typename F> std::string Document(const std::string &name, int pages, F &&place)
    {
        std::string path = Path(name + ".pdf");
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        for (int i = 0; i < pages; ++i)
        {
            PDF_begin_page_ext(p, 200, 200, "");
            place(i);
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        return QdfText(path);
    }
};

TEST_F(VgTemplates, OneFormForAnyNumberOfPlacements)
{
    struct Row
    {
        const char *why;
        const char *loadopts;
        int placements;
        int forms;
    } rows[] = {
        {"never placed: no template", "templateoptions={}", 0, 0},
        {"placed twice on each of two pages: one template", "templateoptions={}", 2, 1},
        {"a template made while loading", "templateoptions={iconname=logo}", 2, 1},
        {"without templateoptions every placement renders again", "", 2, 0},
    };
    for (const Row &r : rows)
    {
        int h = -1;
        std::string qdf = Document("forms", 2, [&](int page) {
            if (page == 0)
            {
                h = LoadSvg(svg, r.loadopts);
                ASSERT_GE(h, 0) << PDF_get_errmsg(p);
            }
            for (int i = 0; i < r.placements; ++i)
                PDF_fit_graphics(p, h, 10.0 * i, 0, "");
        });
        EXPECT_EQ(r.forms, Count(qdf, "/Subtype /Form")) << r.why;
        EXPECT_EQ(r.forms != 0 ? 2 * r.placements : 0, Count(qdf, " Do\n")) << r.why;
        EXPECT_EQ(*r.loadopts != 0, PDF_info_graphics(p, h, "istemplate", "") == 1) << r.why;
        PDF_close_graphics(p, h);
    }
}

TEST_F(VgTemplates, LaterDocumentsMakeTheirOwn)
{
    // a template made while loading belongs to its document; a later one makes it again
    // instead of referring to a dead object
    int atload = -1, deferred = -1;
    std::string first = Document("first", 1, [&](int) {
        atload = LoadSvg(svg, "templateoptions={iconname=logo}");
        deferred = LoadSvg(svg, "templateoptions={}");
        PDF_fit_graphics(p, atload, 0, 0, "");
        PDF_fit_graphics(p, deferred, 0, 0, "");
    });
    EXPECT_EQ(2, Count(first, "/Subtype /Form"));
    for (const char *name : {"second", "third"})
    {
        std::string later = Document(name, 1, [&](int) {
            PDF_fit_graphics(p, atload, 0, 0, "");
            PDF_fit_graphics(p, deferred, 50, 50, "");
            PDF_fit_graphics(p, deferred, 100, 100, "");
        });
        EXPECT_EQ(2, Count(later, "/Subtype /Form")) << name;
        EXPECT_EQ(3, Count(later, " Do\n")) << name;
    }
}

TEST_F(VgTemplates, AFailedPlacementKeepsTheHandle)
{
    // the caller (a table, a Block, the client) still owns the handle after the error and
    // closes it once
    int h = LoadSvg(svg);
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "tagged=true"));
    PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 200, 200, "");
    pdc_core *pdc = p->pdc;
    int errnum = 0;
    // the root item takes no content
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        pdf__fit_graphics(p, h, 0, 0, "tag={tagname=Document}");
    if (pdc_catch_intern(pdc))
        errnum = pdc_get_errnum(pdc);
    EXPECT_EQ(12208, errnum) << pdc_get_errmsg(pdc);
    EXPECT_TRUE(pdf_vecgra_is_valid(p, h));
    Delete();
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

TEST_F(VgTemplates, ATaggedPlacementIsOneFigure)
{
    std::string path = Path("tagged.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "tagged=true"));
    int doc = PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 200, 200, "");
    int h = LoadSvg(svg);
    PDF_fit_graphics(p, h, 10, 10, "tag={tagname=Figure Alt={A logo}}");
    PDF_fit_graphics(p, h, 60, 60, "tag={tagname=Figure Alt={The logo again}}");
    PDF_end_page_ext(p, "");
    PDF_end_item(p, doc);
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string tree = ToolOutput("pdfinfo -struct", path);
    EXPECT_EQ(2, Count(tree, "Figure")) << tree;
}

} // namespace
} // namespace vtest

#include "../color/icc_test_util.h"

namespace vtest
{
namespace
{

// In a PDF/VT document the template of a graphic carries the identifier its options give,
// and PDF_info_graphics answers it.
TEST_F(VgTemplates, TheTemplateIdentifierInPdfVt)
{
    icc::Bytes b = icc::PressProfile("CMYK");
    std::string press = WriteTemp("vg-press.icc", (const char *)b.data(), b.size());
    std::string path = Path("vt.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0,
                                    "pdfvt=PDF/VT-1 nodenamelist={doc record} recordlevel=1"))
        << PDF_get_errmsg(p);
    PDF_set_info(p, "Title", "vt");
    PDF_set_info(p, "Creator", "vt test");
    ASSERT_GE(PDF_load_iccprofile(p, press.c_str(), 0, "usage=outputintent"), 0);
    PDF_begin_dpart(p, "");
    PDF_begin_dpart(p, "");
    PDF_begin_page_ext(p, 200, 200, "trimbox={0 0 200 200}");
    int h = LoadSvg(svg, "templateoptions={pdfvt={scope=file xid={logo-1}}}");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    PDF_fit_graphics(p, h, 0, 0, "");
    int s = (int)PDF_info_graphics(p, h, "xid", "");
    ASSERT_GE(s, 0);
    EXPECT_STREQ("logo-1", PDF_get_string(p, s, 0));
    int plain = LoadSvg(svg);
    EXPECT_EQ(-1, PDF_info_graphics(p, plain, "xid", "")) << "no template, no identifier";
    PDF_end_page_ext(p, "");
    PDF_end_dpart(p, "");
    PDF_end_dpart(p, "");
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
}

} // namespace
} // namespace vtest
