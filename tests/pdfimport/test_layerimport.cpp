// Optional content of imported pages: the source's groups that placed pages use join the
// output's /OCProperties (their visibility as the source sets it, their /Order under a title
// or a parent layer), and only those.
#include "wex_test_util.h"

#include <initializer_list>

namespace
{

std::string Q(const std::string &s)
{
    return vtest::ShellQuote(s);
}

// Page 1 draws into layers Red (on) and Blue (off by default), page 2 into layer Other, page 3
// into no layer, page 4 places a template of layer Other.
const std::string &LayeredSource()
{
    static std::string path = []
    {
        std::string out = vtest::TempPath("layers-src.pdf");
        PDF *p = PDF_new();
        PDF_TRY(p)
        {
            PDF_begin_document(p, out.c_str(), 0, "");
            int red = PDF_define_layer(p, "Red", 0, "");
            int blue = PDF_define_layer(p, "Blue", 0, "defaultstate=false");
            int other = PDF_define_layer(p, "Other", 0, "");
            PDF_begin_page_ext(p, 200, 100, "");
            PDF_begin_layer(p, red);
            PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
            PDF_rect(p, 10, 10, 80, 80);
            PDF_fill(p);
            PDF_begin_layer(p, blue);
            PDF_setcolor(p, "fill", "rgb", 0, 0, 1, 0);
            PDF_rect(p, 110, 10, 80, 80);
            PDF_fill(p);
            PDF_end_layer(p);
            PDF_end_page_ext(p, "");
            PDF_begin_page_ext(p, 200, 100, "");
            PDF_begin_layer(p, other);
            PDF_rect(p, 10, 10, 20, 20);
            PDF_fill(p);
            PDF_end_layer(p);
            PDF_end_page_ext(p, "");
            PDF_begin_page_ext(p, 200, 100, "");
            PDF_rect(p, 10, 10, 20, 20);
            PDF_fill(p);
            PDF_end_page_ext(p, "");
            int t = PDF_begin_template_ext(p, 20, 20, ("layer=" + std::to_string(other)).c_str());
            PDF_rect(p, 0, 0, 20, 20);
            PDF_fill(p);
            PDF_end_template_ext(p, 0, 0);
            PDF_begin_page_ext(p, 200, 100, "");
            PDF_fit_image(p, t, 10, 10, "");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        }
        PDF_CATCH(p)
        {
            ADD_FAILURE() << PDF_get_errmsg(p);
        }
        PDF_delete(p);
        return out;
    }();
    return path;
}

// Imports page `page` with the open options; with `ownlayer` the output defines a layer Own
// first ("%L" in the open options stands for its handle).
std::string Import(const std::string &out, int page, std::string openopts, bool ownlayer)
{
    PDF *p = PDF_new();
    std::string err;
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, "");
        if (ownlayer)
        {
            int own = PDF_define_layer(p, "Own", 0, "");
            size_t at = openopts.find("%L");
            if (at != std::string::npos)
                openopts.replace(at, 2, std::to_string(own));
            PDF_begin_page_ext(p, 200, 100, "");
            PDF_begin_layer(p, own);
            PDF_rect(p, 0, 0, 1, 1);
            PDF_fill(p);
            PDF_end_layer(p);
            PDF_end_page_ext(p, "");
        }
        int doc = PDF_open_wex_document(p, LayeredSource().c_str(), 0, openopts.c_str());
        PDF_begin_page_ext(p, 200, 100, "");
        int pg = PDF_open_wex_page(p, doc, page, "");
        PDF_fit_wex_page(p, pg, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        err = std::to_string(PDF_get_errnum(p)) + " " + PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return err;
}

// The catalog's /OCProperties as mutool shows it, and the names of the groups in /OCGs.
std::string OCProperties(const std::string &pdf)
{
    std::string props;
    vtest::RunCommand("mutool show " + Q(pdf) + " trailer/Root/OCProperties", &props);
    std::string names;
    vtest::RunCommand("mutool show " + Q(pdf) + " trailer/Root/OCProperties/OCGs/*/Name", &names);
    return props + "\nnames: " + names;
}

TEST(LayerImport, UsedGroupsJoinTheOutputProperties)
{
    struct Case
    {
        const char *what;
        int page;
        std::string openopts;
        bool ownlayer;
        std::vector<std::string> expect, absent; // in the properties and group names
    };
    const Case cases[] = {
        {"the groups of the placed page", 1, "", false,
         {"/OFF [ 8 0 R ]", "/Order [ 7 0 R 8 0 R ]", "names: (Red)\n(Blue)\n"}, {"(Other)"}},
        {"another page: only its group", 2, "", false, {"names: (Other)\n"}, {"(Red)", "/OFF"}},
        {"a page without optional content", 3, "", false, {}, {"/OCGs"}},
        {"a form XObject of a group", 4, "", false, {"names: (Other)\n"}, {"(Red)"}},
        {"uselayers=false", 1, "uselayers=false", false, {}, {"/OCGs"}},
        {"under a title", 1, "parenttitle={From source}", false,
         {"/Order [ [ (From source) 7 0 R 8 0 R ] ]"}, {"(Other)"}},
        {"next to an own layer", 1, "", true,
         {"/Order [ 5 0 R 13 0 R 14 0 R ]", "names: (Own)\n(Red)\n(Blue)\n"}, {"(Other)"}},
        {"attached to an own layer", 1, "parentlayer=%L", true,
         {"/Order [ 5 0 R [ (Own) 13 0 R 14 0 R ] ]"}, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("layers-out.pdf");
        ASSERT_EQ(Import(out, c.page, c.openopts, c.ownlayer), "");
        EXPECT_QPDF_OK(out);
        std::string props = OCProperties(out);
        for (const std::string &e : c.expect)
            EXPECT_NE(props.find(e), std::string::npos) << e << "\n" << props;
        for (const std::string &e : c.absent)
            EXPECT_EQ(props.find(e), std::string::npos) << e << "\n" << props;
    }
}

TEST(LayerImport, VisibilityRendersAsInTheSource)
{
    std::string out = vtest::TempPath("layers-render.pdf");
    ASSERT_EQ(Import(out, 1, "", false), "");
    EXPECT_QPDF_OK(out);
    // Blue is off in both: the right half stays white, the red square shows
    for (const std::string &pdf : {LayeredSource(), out})
    {
        std::string base = pdf + "-r";
        wtest::Run("pdftoppm -r 36 -singlefile " + Q(pdf) + " " + Q(base));
        wtest::Run("mutool draw -q -c rgb -r 36 -o " + Q(base + "-mu.pnm") + " " + Q(pdf) + " 1");
        for (const std::string &f : {base + ".ppm", base + "-mu.pnm"})
        {
            std::string px;
            vtest::RunCommand("/usr/bin/convert " + Q(f) +
                                  " -format '%[pixel:p{25,25}] %[pixel:p{75,25}]' info:",
                              &px);
            EXPECT_EQ(px, "srgb(255,0,0) srgb(255,255,255)") << f;
        }
    }
}

TEST(LayerImport, AnOrderThatHoldsItselfTwiceStaysSmall)
{
    // each level of the array doubles the work of a reader that follows it without a bound
    std::string content = "/OC /P1 BDC 0 0 10 10 re f EMC";
    std::string src = wtest::WriteObjects(
        "layers-bomb.pdf", "1.5",
        {"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /Order 6 0 R >> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
         "/Resources << /Properties << /P1 5 0 R >> >> >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /OCG /Name (G) >>", "[5 0 R 6 0 R 6 0 R]"},
        "/Root 1 0 R");
    std::string out = vtest::TempPath("layers-bomb-out.pdf");
    ASSERT_EQ(wtest::PlaceOne(src, out, "", "", "", 100, 100), "");
    EXPECT_QPDF_OK(out);
    std::string props;
    vtest::RunCommand("mutool show " + Q(out) + " trailer/Root/OCProperties/OCGs/1/Name", &props);
    EXPECT_EQ(props, "(G)\n");
    EXPECT_LT(vtest::ReadFile(out).size(), 1000000u);
}

} // namespace
