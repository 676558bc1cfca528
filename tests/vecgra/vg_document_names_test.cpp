// Names of files that an SVG document gives (font-face-uri, with or without xml:base): a
// document no one here wrote reaches its own directory and the search path only, never a
// place above or outside them.
#include "vg_support.h"

#include "../font/font_test_util.h"
#include "options/pdc_resource.h"
#include "vecgra/pdf_svg_svgfont.h"

namespace vtest
{
namespace
{

struct VgDocumentNames : VgTest
{
    // The font file the graphic's text would take for its SVG font face `index`: the file
    // registered for it, "" for none; the error of the request into *errnum and *msg.
    std::string FontFile(int graphics, int index, int *errnum, std::string *msg)
    {
        pdf_vecgra *vg = pdf_get_vecgra(p, graphics);
        pdf_svg_context *ctx = vg->context;
        node_pe st;
        pdf_svg_init_state(ctx, &st);
        std::string name;
        *errnum = VTEST_PDF_ERRNUM(p, {
            const char *n =
                pdf_svg_find_type3_font(ctx, &st, svg_font_get(ctx->parser, index, nullptr));
            name = n != nullptr ? n : "";
        });
        *msg = PDF_get_errmsg(p);
        if (name.empty())
            return "";
        const char *file = pdc_find_resource(p->pdc, pdc_FontOutline, name.c_str());
        return file != nullptr ? file : "";
    }
};

TEST_F(VgDocumentNames, FontFilesStayBelowTheGraphicsDirectory)
{
    std::string ttf = ReadFile(kDejaVuSans);
    ASSERT_FALSE(ttf.empty()) << kDejaVuSans;
    std::string dir = TempDir();
    WriteTemp("in.ttf", ttf.data(), ttf.size());
    // the test's directory seen from above: a way out of it and back in
    std::string self = dir.substr(dir.rfind('/') + 1);
    struct Row
    {
        const char *why;
        std::string attrs; // of font-face-uri
        std::string refused; // the name of the 1008 error, "" when the file is taken
    } rows[] = {
        {"beside the graphic", "xlink:href=\"in.ttf\"", ""},
        {"up and back in", "xlink:href=\"../" + self + "/in.ttf\"", "../" + self + "/in.ttf"},
        {"up through xml:base", "xml:base=\"../" + self + "\" xlink:href=\"in.ttf\"",
         "../" + self + "/in.ttf"},
        {"an absolute name", "xlink:href=\"" + std::string(kDejaVuSans) + "\"", kDejaVuSans},
        {"an absolute xml:base", "xml:base=\"" + dir + "\" xlink:href=\"in.ttf\"",
         dir + "/in.ttf"},
    };
    int n = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.why);
        std::string path = SvgFile(
            "names" + std::to_string(n++) + ".svg",
            SvgDoc("width=\"100\" height=\"50\"",
                   "<defs><font-face font-family=\"Mine\"><font-face-src><font-face-uri " +
                       r.attrs + "/></font-face-src></font-face></defs>"));
        for (bool strict : {false, true})
        {
            int errnum = -1;
            std::string msg, file;
            // a fresh object: a raised error leaves the one before to be deleted only
            Delete();
            p = env.New();
            ASSERT_NE(p, nullptr);
            PDF_begin_document(p, "", 0, "");
            PDF_begin_page_ext(p, 200, 200, "");
            int g = LoadSvg(path, strict ? "errorconditions={references={font}}" : "");
            ASSERT_GE(g, 0) << PDF_get_errmsg(p);
            file = FontFile(g, 0, &errnum, &msg);
            if (r.refused.empty())
            {
                EXPECT_EQ(0, errnum) << msg;
                EXPECT_EQ(dir + "/in.ttf", file);
            }
            else if (strict)
            {
                EXPECT_EQ(1008, errnum);
                EXPECT_EQ("Bad file name '" + r.refused + "'", msg);
            }
            else
            {
                // a warning: the text takes another font
                EXPECT_EQ(0, errnum) << msg;
                EXPECT_EQ("", file);
            }
        }
    }
}

} // namespace
} // namespace vtest
