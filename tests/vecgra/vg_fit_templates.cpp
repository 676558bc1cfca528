// Templates of graphics: none for a graphic never placed, one for a graphic placed any
// number of times, made again in every later document; and the handle a failed placement
// leaves to its owner.
#include "vg_shapes_pixels.h"
#include "vg_support.h"

#include "../color/icc_test_util.h"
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

    // A document `path` of one 200 x 200 page with `file` loaded with `loadopts`, placed at the
    // origin and closed; checked by qpdf.
    void PlaceOnce(const std::string &path, const std::string &file, const std::string &loadopts)
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 200, 200, "");
        int h = LoadSvg(file, loadopts);
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        PDF_fit_graphics(p, h, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        PDF_close_graphics(p, h);
        ASSERT_QPDF_OK(path);
    }

    // A PDF/VT document with a CMYK output intent and a record level, its first page open.
    void BeginVtPage(const std::string &path)
    {
        icc::Bytes b = icc::PressProfile("CMYK");
        std::string press = WriteTemp("vg-press.icc", (const char *)b.data(), b.size());
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0,
                                        "pdfvt=PDF/VT-1 nodenamelist={doc record} recordlevel=1"))
            << PDF_get_errmsg(p);
        PDF_set_info(p, "Title", "vt");
        PDF_set_info(p, "Creator", "vt test");
        ASSERT_GE(PDF_load_iccprofile(p, press.c_str(), 0, "usage=outputintent"), 0);
        PDF_begin_dpart(p, "");
        PDF_begin_dpart(p, "");
        PDF_begin_page_ext(p, 200, 200, "trimbox={0 0 200 200}");
    }
    void EndVtPage(const std::string &path)
    {
        PDF_end_page_ext(p, "");
        PDF_end_dpart(p, "");
        PDF_end_dpart(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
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

namespace vtest
{
namespace
{

// In a PDF/VT document the template of a graphic carries the identifier its options give,
// and PDF_info_graphics answers it.
TEST_F(VgTemplates, TheTemplateIdentifierInPdfVt)
{
    std::string path = Path("vt.pdf");
    ASSERT_NO_FATAL_FAILURE(BeginVtPage(path));
    int h = LoadSvg(svg, "templateoptions={pdfvt={scope=file xid={logo-1}}}");
    ASSERT_GE(h, 0) << PDF_get_errmsg(p);
    PDF_fit_graphics(p, h, 0, 0, "");
    int s = (int)PDF_info_graphics(p, h, "xid", "");
    ASSERT_GE(s, 0);
    EXPECT_STREQ("logo-1", PDF_get_string(p, s, 0));
    int plain = LoadSvg(svg);
    EXPECT_EQ(-1, PDF_info_graphics(p, plain, "xid", "")) << "no template, no identifier";
    EndVtPage(path);
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// The dictionaries of the form XObjects of a QDF text, in file order.
std::vector<std::string> FormDicts(const std::string &qdf)
{
    std::vector<std::string> out;
    for (size_t at = qdf.find("/Subtype /Form"); at != std::string::npos;
         at = qdf.find("/Subtype /Form", at + 1))
    {
        size_t start = qdf.rfind(" obj\n", at);
        size_t end = qdf.find("endobj", at);
        out.push_back(qdf.substr(start, end - start));
    }
    return out;
}

// The object number a dictionary's key refers to, -1 none.
int RefOf(const std::string &dict, const std::string &key)
{
    size_t at = dict.find(key + " ");
    return at == std::string::npos ? -1 : atoi(dict.c_str() + at + key.size() + 1);
}

// A graphic's own XMP becomes its template's metadata with keepxmp; a graphic without one
// keeps the warning that the suboption does nothing, and one whose metadata is no XMP gets
// its template all the same, with the refusal as a warning.
TEST_F(VgTemplates, KeepxmpTakesTheGraphicsMetadata)
{
    const std::string rdf =
        "<metadata><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><rdf:Description rdf:about=\"\">"
        "<dc:creator><rdf:Seq><rdf:li>Jane Drawer</rdf:li></rdf:Seq></dc:creator>"
        "</rdf:Description></rdf:RDF></metadata>";
    struct Row
    {
        const char *why;
        std::string body;
        bool metadata;
        const char *warning; // in the log
    } rows[] = {
        {"a graphic with XMP", rdf + "<rect width=\"10\" height=\"10\"/>", true, nullptr},
        {"a graphic without", "<rect width=\"10\" height=\"10\"/>", false,
         "Option 'keepxmp' ignored"},
        {"metadata that is no XMP", "<metadata>just words</metadata><rect width=\"10\"/>", false,
         "XMP metadata: "},
    };
    std::string log = Path("warnings.log");
    PDF_set_option(p, ("logging={filename={" + log + "} flush classes={warning=1}}").c_str());
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.why);
        remove(log.c_str());
        std::string file = SvgFile("meta.svg", SvgDoc("width=\"40\" height=\"20\"", r.body));
        std::string path = Path("keepxmp.pdf");
        ASSERT_NO_FATAL_FAILURE(PlaceOnce(path, file, "templateoptions={metadata={keepxmp}}"));
        std::string qdf = QdfText(path);
        std::vector<std::string> forms = FormDicts(qdf);
        ASSERT_EQ(1u, forms.size());
        int md = RefOf(forms[0], "/Metadata");
        std::string warnings = ReadFile(log);
        if (r.warning != nullptr)
            EXPECT_EQ(1, Count(warnings, r.warning)) << warnings;
        else
            EXPECT_EQ(0, Count(warnings, "[Warning message")) << warnings;
        if (!r.metadata)
        {
            EXPECT_EQ(-1, md) << forms[0];
            continue;
        }
        ASSERT_NE(-1, md) << forms[0];
        std::string xmp = Path("form.xmp");
        std::string out;
        ASSERT_EQ(0, RunCommand("qpdf --show-object=" + std::to_string(md) +
                                    " --filtered-stream-data " + ShellQuote(path + ".qdf") + " > " +
                                    ShellQuote(xmp),
                                &out))
            << out;
        EXPECT_EQ(0, RunCommand("xmllint --noout " + ShellQuote(xmp), &out)) << out;
        EXPECT_NE(std::string::npos, ReadFile(xmp).find("Jane Drawer")) << ReadFile(xmp);
    }
}

// A graphic's template draws the graphic's own coordinates and is no PostScript XObject:
// topdown and postscript are ignored with a warning, and the form is drawn as without them.
TEST_F(VgTemplates, TopdownAndPostscriptDoNothingForAGraphic)
{
    std::string log = Path("ignored.log");
    PDF_set_option(p, ("logging={filename={" + log + "} flush classes={warning=1}}").c_str());
    std::string ps = Path("never.ps");
    const struct
    {
        const char *option;
        std::string opts;
    } rows[] = {{"topdown", "topdown=true"},
                {"postscript", "postscript={filename={" + ps + "}}"}};
    std::string file = SvgFile("plain.svg", SvgDoc("width=\"40\" height=\"20\"",
                                                   "<rect width=\"30\" height=\"10\"/>"));
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.option);
        remove(log.c_str());
        std::string path = Path(std::string(r.option) + ".pdf");
        ASSERT_NO_FATAL_FAILURE(PlaceOnce(path, file, "templateoptions={" + r.opts + "}"));
        EXPECT_EQ(1, Count(ReadFile(log), "Option '" + std::string(r.option) + "' ignored"))
            << ReadFile(log);
        std::vector<std::string> forms = FormDicts(QdfText(path));
        ASSERT_EQ(1u, forms.size());
        EXPECT_EQ(std::string::npos, forms[0].find("/PS")) << forms[0];
        // drawn upright: the rectangle's ink lies in the top half of the 40 x 20 graphic,
        // which stands at the page's bottom left (rows 180 to 199 at 72 dpi)
        Image im = PdfPixels(path, 72, false);
        ASSERT_EQ(200, im.width);
        auto dark = [&](int x, int y) { return (unsigned char)im.rgb[(y * 200 + x) * 3] < 128; };
        EXPECT_TRUE(dark(5, 185));
        EXPECT_FALSE(dark(5, 195));
    }
}

// Under PDF/VT a graphic's template without an xid of its own is identified by what it was
// made from: the same file loaded the same way twice is the same XObject, another file or
// other template options another one.
TEST_F(VgTemplates, TheDigestIdentifiesAGraphicsTemplate)
{
    std::string other = SvgFile(
        "other.svg", SvgDoc("width=\"40\" height=\"20\"", "<circle cx=\"5\" cy=\"5\" r=\"5\"/>"));
    std::string log = Path("digest.log");
    remove(log.c_str());
    PDF_set_option(p, ("logging={filename={" + log + "} flush classes={image=2}}").c_str());
    std::string path = Path("vtdigest.pdf");
    ASSERT_NO_FATAL_FAILURE(BeginVtPage(path));
    struct Row
    {
        const char *why;
        const std::string *file;
        const char *opts;
        int sameas; // the row whose identifier this one repeats, -1 a new one
    } rows[] = {
        {"a file", &svg, "templateoptions={pdfvt={scope=file}}", -1},
        {"the same file again", &svg, "templateoptions={pdfvt={scope=file}}", 0},
        {"another file", &other, "templateoptions={pdfvt={scope=file}}", -1},
        {"a deferred template", &svg, "templateoptions={}", -1},
        {"other template options", &svg,
         "templateoptions={pdfvt={scope=file} boundingbox={0 0 20 10}}", -1},
    };
    std::vector<std::string> xids;
    for (const Row &r : rows)
    {
        int h = LoadSvg(*r.file, r.opts);
        ASSERT_GE(h, 0) << PDF_get_errmsg(p);
        PDF_fit_graphics(p, h, 0, 0, "");
        int s = (int)PDF_info_graphics(p, h, "xid", "");
        ASSERT_GE(s, 0) << r.why;
        xids.push_back(PDF_get_string(p, s, 0));
        EXPECT_EQ(0u, xids.back().find("uuid:")) << r.why << ": " << xids.back();
    }
    EndVtPage(path);
    std::string qdf = QdfText(path);
    for (size_t i = 0; i < xids.size(); ++i)
    {
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ((int)j == rows[i].sameas, xids[i] == xids[j])
                << rows[i].why << " against " << rows[j].why;
        EXPECT_NE(std::string::npos, qdf.find("/GTS_XID (" + xids[i] + ")")) << rows[i].why;
    }
    EXPECT_EQ((int)xids.size(),
              Count(ReadFile(log), "\tGTS_XID for graphics file will be calculated...\n"));
}

// The template made of a graphic fails as the graphic's load call says, whatever the global
// policy: here in a later document, where the template's XMP file is gone.
TEST_F(VgTemplates, TheGraphicsErrorPolicyGovernsItsTemplate)
{
    struct Row
    {
        const char *why;
        const char *global;
        const char *loadopts;
        bool raises;
    } rows[] = {
        {"the load call's default: exception", "errorpolicy=legacy", "", true},
        {"return at load wins over a global exception", "errorpolicy=exception",
         "errorpolicy=return", false},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.why);
        std::string xmp = Path("template.xmp");
        std::string packet =
            "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>"
            "<?xpacket end=\"w\"?>";
        WriteTemp("template.xmp", packet.data(), packet.size());
        PDF_set_option(p, r.global);
        std::string loadopts =
            std::string(r.loadopts) + " templateoptions={metadata={filename={" + xmp + "}}}";
        int h = -1;
        std::string first = Document("policy-first", 1, [&](int) {
            h = LoadSvg(svg, loadopts);
            ASSERT_GE(h, 0) << PDF_get_errmsg(p);
            PDF_fit_graphics(p, h, 0, 0, "");
        });
        EXPECT_EQ(1, Count(first, "/Subtype /Form"));
        remove(xmp.c_str());
        std::string path = Path("policy-second.pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 200, 200, "");
        int errnum = VTEST_PDF_ERRNUM(p, PDF_fit_graphics(p, h, 0, 0, ""));
        EXPECT_EQ(r.raises, errnum != 0) << PDF_get_errmsg(p);
        EXPECT_NE(0, PDF_get_errnum(p)) << "the failure stays readable";
        EXPECT_NE(std::string::npos, std::string(PDF_get_errmsg(p)).find("template.xmp"))
            << PDF_get_errmsg(p);
        if (r.raises)
        {
            // the object is in its error state: a fresh one for the next row
            Delete();
            p = env.New();
            continue;
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        EXPECT_EQ(0, Count(QdfText(path), "/Subtype /Form")) << "nothing was placed";
        PDF_close_graphics(p, h);
    }
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// A template made at load whose rendering fails, also inside what the rendering opens itself
// (a group, a mask, a pattern, a glyph of an SVG font): under errorpolicy=return the load
// returns -1 and leaves nothing behind; the template used to stay open and the page's end
// raised 2100.
TEST_F(VgTemplates, AFailedTemplateAtLoadLeavesNothingOpen)
{
    const std::string bad = "<a xlink:href=\"#none\"><rect width=\"5\" height=\"5\"/></a>";
    struct Row
    {
        const char *why;
        std::string body;
    } rows[] = {
        {"in the graphic itself", bad},
        {"in a group with opacity", "<g opacity=\"0.5\">" + bad + "</g>"},
        // links in a mask are never seen: a missing image fails there
        {"in a mask", "<mask id=\"m\"><image xlink:href=\"missing.png\" width=\"5\" "
                      "height=\"5\"/></mask><rect width=\"9\" height=\"9\" "
                      "mask=\"url(#m)\"/>"},
        {"in a pattern", "<pattern id=\"p\" width=\"5\" height=\"5\" "
                         "patternUnits=\"userSpaceOnUse\">" + bad + "</pattern>"
                         "<rect width=\"9\" height=\"9\" fill=\"url(#p)\"/>"},
        {"in a glyph of an SVG font",
         "<font id=\"f\"><font-face font-family=\"F\"/><glyph unicode=\"A\" "
         "horiz-adv-x=\"1000\">" + bad + "</glyph></font><text font-family=\"F\" y=\"10\" "
         "font-size=\"10\">A</text>"},
    };
    int n = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.why);
        std::string file =
            SvgFile("broken" + std::to_string(n) + ".svg", SvgDoc("width=\"40\" height=\"20\"", r.body));
        std::string qdf = Document("broken" + std::to_string(n++), 1, [&](int) {
            int h = LoadSvg(file, "templateoptions={boundingbox={0 0 40 20}} errorpolicy=return "
                                  "errorconditions={references={internal image}}");
            EXPECT_EQ(-1, h);
            if (r.body.find("missing.png") == std::string::npos)
                EXPECT_EQ(10012, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            else
                EXPECT_NE(std::string(PDF_get_errmsg(p)).find("missing.png"), std::string::npos)
                    << PDF_get_errmsg(p);
            EXPECT_STREQ("page", PDF_get_string(p, PDF_get_option(p, "scope", ""), ""));
            // the page goes on as the client left it
            PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
            PDF_rect(p, 0, 0, 10, 10);
            PDF_fill(p);
        });
        EXPECT_EQ(0, Count(qdf, "/Do")) << qdf;
    }
}

} // namespace
} // namespace vtest
