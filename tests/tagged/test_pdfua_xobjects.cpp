// PDF/UA and placed XObjects: a template shows content tagged where it was drawn, so placing
// it inside any item is allowed; a raster image still needs a Figure, Formula or Artifact.
#include "tag_test_util.h"

namespace
{
using vtest::TagTest;

TEST_F(TagTest, TemplatesInAParagraphAreNoImagesInPdfUa)
{
    const std::string png = std::string(VELLOX_FIXTURES) + "/image/gray8.png";
    struct Row
    {
        const char *what;
        bool raster; // place the image itself, else a template
        const char *fitopts;
        int errnum;
    } rows[] = {
        {"a template in a paragraph", false, "", 0},
        {"a template tagged as a paragraph", false, "tag={tagname=P}", 0},
        {"a raster image in a paragraph", true, "", 12030},
        {"a raster image as a figure", true, "tag={tagname=Figure Alt={a grey square}}", 0},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string path = Path(std::string("ua-xobject-") + (r.raster ? "image" : "template") +
                                std::to_string(r.fitopts[0] != 0) + ".pdf");
        int errnum = Errnum([&] {
            Begin(path, "pdfua=PDF/UA-1 lang=en");
            PDF_set_info(p, "Title", "placed XObjects");
            int tmpl = -1, img = -1;
            if (r.raster)
                img = PDF_load_image(p, "auto", png.c_str(), 0, "");
            else
            {
                tmpl = PDF_begin_template_ext(p, 20, 20, "");
                PDF_rect(p, 0, 0, 20, 20);
                PDF_fill(p);
                PDF_end_template_ext(p, 0, 0);
            }
            PDF_begin_item(p, "Document", "");
            Page();
            int para = PDF_begin_item(p, "P", "");
            PDF_fit_image(p, r.raster ? img : tmpl, 100, 100, r.fitopts);
            PDF_end_item(p, para);
            EndPage();
            PDF_end_item(p, 0);
            End();
        });
        EXPECT_EQ(errnum, r.errnum);
        if (r.errnum == 0 && errnum == 0)
        {
            EXPECT_QPDF_OK(path);
            EXPECT_NE(StructText(path).find(r.raster ? "Figure" : "P"), std::string::npos);
        }
    }
}

} // namespace
