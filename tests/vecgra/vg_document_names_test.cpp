// Names of files that an SVG document gives (images, nested graphics, style sheets, fonts,
// colour profiles, with or without xml:base): a document no one here wrote reaches its own
// directory and the search path only, never a place above or outside them, nor a device or
// a pipe.
#include "vg_support.h"

#include <sys/stat.h>
#include <unistd.h>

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

// Every kind of reference under every way out of the directory. The graphic lies in doc/,
// the files it must not reach in outside/ beside it; a file beside the graphic and a link to
// one are read.
TEST_F(VgDocumentNames, EveryKindOfReferenceStaysInTheDirectory)
{
    std::string dir = TempDir();
    std::string doc = dir + "/doc", out = dir + "/outside";
    ASSERT_EQ(0, mkdir(doc.c_str(), 0700));
    ASSERT_EQ(0, mkdir(out.c_str(), 0700));
    std::string ttf = ReadFile(kDejaVuSans);
    std::string icc = ReadFile("/usr/share/color/icc/sRGB.icc");
    ASSERT_FALSE(ttf.empty());
    ASSERT_FALSE(icc.empty());
    ASSERT_EQ(0, symlink("../outside", (doc + "/updir").c_str()));
    struct Kind
    {
        const char *name;
        const char *ext;
        std::string bytes;
        std::string (*body)(const std::string &href);
        const char *strict; // the load options that make a refused file an error, or null
    } kinds[] = {
        {"image", "png", PngBytes(2, 2),
         [](const std::string &h)
         { return "<image width=\"10\" height=\"10\" xlink:href=\"" + h + "\"/>"; },
         "errorconditions={references={image}}"},
        {"nested graphic", "svg",
         SvgDoc("width=\"10\" height=\"10\"", "<rect width=\"10\" height=\"10\"/>"),
         [](const std::string &h)
         { return "<image width=\"10\" height=\"10\" xlink:href=\"" + h + "\"/>"; },
         "errorconditions={references={image}}"},
        {"colour profile", "icc", icc,
         [](const std::string &h)
         {
             return "<color-profile name=\"p\" xlink:href=\"" + h +
                    "\"/><rect width=\"10\" height=\"10\" color-profile=\"p\"/>";
         },
         "errorconditions={references={internal}}"},
        {"font", "ttf", ttf,
         [](const std::string &h)
         {
             return "<defs><font-face font-family=\"Mine\"><font-face-src><font-face-uri "
                    "xlink:href=\"" + h + "\"/></font-face-src></font-face></defs>";
         },
         "errorconditions={references={font}}"},
        {"style sheet", "css", "rect{fill:#00ff00}",
         [](const std::string &) { return std::string("<rect width=\"10\" height=\"10\"/>"); },
         nullptr},
    };
    for (const Kind &k : kinds)
    {
        SCOPED_TRACE(k.name);
        std::string file = std::string("t.") + k.ext;
        for (const std::string &d : {doc, out})
            WriteTemp(d.substr(dir.size() + 1) + "/" + file, k.bytes.data(), k.bytes.size());
        std::string pipe = doc + "/pipe." + k.ext;
        std::string links[][2] = {{"in." + std::string(k.ext), doc + "/" + file},
                                  {"out." + std::string(k.ext), out + "/" + file},
                                  {"zero." + std::string(k.ext), "/dev/zero"}};
        for (const auto &l : links)
            ASSERT_EQ(0, symlink(l[1].c_str(), (doc + "/" + l[0]).c_str()));
        ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
        struct Row
        {
            const char *why;
            std::string href;
            int errnum; // under the strict options; 0: the file is read
        } rows[] = {
            {"beside the graphic", file, 0},
            {"a link to a file beside it", links[0][0], 0},
            {"a parent step", "../outside/" + file, 1008},
            {"an absolute name", out + "/" + file, 1008},
            {"a file: URL", "file://" + out + "/" + file, 1008},
            {"a file: URL of the graphic's own directory", "file:" + file, 1008},
            {"a link out of the directory", links[1][0], 1008},
            {"a directory link out of it", "updir/" + file, 1008},
            {"a device by its name", "/dev/zero", 1008},
            {"a link to a device", links[2][0], 1016},
            {"a pipe", "pipe." + std::string(k.ext), 1016},
        };
        int n = 0;
        for (const Row &r : rows)
        {
            SCOPED_TRACE(r.why);
            bool sheet = k.strict == nullptr;
            std::string text = (sheet ? "<?xml-stylesheet type=\"text/css\" href=\"" + r.href +
                                            "\"?>"
                                      : std::string()) +
                               SvgDoc("width=\"20\" height=\"20\"", k.body(r.href));
            std::string svg = WriteTemp("doc/" + std::string(k.ext) + std::to_string(++n) + ".svg",
                                        text.data(), text.size());
            std::string pdf = TempPath(std::string(k.ext) + std::to_string(n) + ".pdf");
            Delete();
            p = env.New();
            ASSERT_NE(p, nullptr);
            std::string msg, fontfile;
            int fonterr = 0;
            // no text is made where a raise jumps
            std::string opts = std::string("devicergb ") + (sheet ? "" : k.strict);
            bool font = std::string(k.name) == "font";
            int errnum = VTEST_PDF_ERRNUM(p, {
                PDF_begin_document(p, pdf.c_str(), 0, "");
                PDF_begin_page_ext(p, 20, 20, "");
                int g = LoadSvg(svg, opts);
                if (g >= 0 && font)
                    fontfile = FontFile(g, 0, &fonterr, &msg);
                else if (g >= 0)
                    PDF_fit_graphics(p, g, 0, 0, "");
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            });
            if (errnum == 0)
                errnum = fonterr;
            if (fonterr == 0)
                msg = PDF_get_errmsg(p);
            if (sheet)
            {
                ASSERT_EQ(0, errnum) << msg;
                EXPECT_QPDF_OK(pdf);
                bool green = PageContent(pdf).find("0 1 0 rg") != std::string::npos;
                EXPECT_EQ(green, r.errnum == 0) << PageContent(pdf);
                continue;
            }
            EXPECT_EQ(r.errnum, errnum) << msg;
            if (r.errnum == 1008)
            {
                EXPECT_EQ("Bad file name '" + r.href + "'", msg);
            }
            else if (errnum == 0 && std::string(k.name) == "font")
            {
                EXPECT_EQ(doc + "/" + r.href, fontfile);
            }
            else if (errnum == 0)
            {
                EXPECT_QPDF_OK(pdf);
            }
        }
    }
}

} // namespace
} // namespace vtest
