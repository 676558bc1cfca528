// Reference XObjects: templates and imported pages that refer to a page of another file. The
// reference dictionary as qpdf reads it, the proxy content as both renderers draw it, the
// target box queries and the errors of the reference options.
#include "wex_test_util.h"

#include <stdio.h>

#include "color/icc_test_util.h"

#include <initializer_list>

namespace
{

std::string Q(const std::string &s)
{
    return vtest::ShellQuote(s);
}

// Three pages of 200 x 100 labelled i, ii, iii.
const std::string &Target()
{
    static std::string path = wtest::WriteSource("ref-target.pdf", 3, "", "width=200 height=100",
                                                 "width=200 height=100 label={style=r}");
    return path;
}

// A hand-made file without /ID in its trailer.
std::string TargetWithoutId()
{
    return wtest::WriteObjects("ref-noid.pdf", "1.4",
                               {"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"},
                               "/Root 1 0 R");
}

// The CMYK press profile that PDF/X documents and targets take as output intent.
const std::string &Press()
{
    static std::string path = [] {
        vtest::icc::Bytes b = vtest::icc::PressProfile();
        return wtest::WriteBytes("ref-press.icc", std::string(b.begin(), b.end()));
    }();
    return path;
}

const char xmpmm[] = "http://ns.adobe.com/xap/1.0/mm/";
const char xmpmm_props[] = "<xmpMM:DocumentID>uuid:a&amp;b</xmpMM:DocumentID>"
                           "<xmpMM:VersionID>7</xmpMM:VersionID>"
                           "<xmpMM:RenditionClass>proof:pdf</xmpMM:RenditionClass>";

// A hand-made target of 200 x 100 (crop box 10 10 110 60), with an /ID unless `noid`: `info`
// in its document information, `catalog` in its catalog and `metadata` as object 5 when not
// empty.
std::string X5Target(const std::string &name, const std::string &info, const std::string &catalog,
                     const std::string &metadata = "", bool noid = false)
{
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R " + catalog + (metadata.empty() ? "" : " /Metadata 5 0 R") +
            " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [10 10 110 60] "
        "/TrimBox [10 10 110 60] >>",
        "<< /Title (target) " + info + " >>"};
    if (!metadata.empty())
        objs.push_back(metadata);
    std::string path = wtest::WriteObjects(
        name, "1.6", objs,
        noid ? "/Root 1 0 R /Info 4 0 R"
             : "/Root 1 0 R /Info 4 0 R /ID [<00112233445566778899aabbccddeeff> "
               "<ffeeddccbbaa99887766554433221100>]");
    EXPECT_QPDF_OK(path);
    return path;
}

// A press output intent without a profile of its own counts as four components.
const char press_intent[] = "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX "
                            "/OutputConditionIdentifier (CGATS TR 001) >>]";

// The PDF/X-3:2003 target with everything a PDF/X-5 reference needs.
const std::string &X5GoodTarget()
{
    static std::string path =
        X5Target("ref-x5-good.pdf", "/GTS_PDFXVersion (PDF/X-3:2003)", press_intent,
                 wtest::Metadata("xmpMM", xmpmm, xmpmm_props));
    return path;
}

struct Made
{
    int errnum = 0;
    std::string msg;
    std::vector<double> info; // targetx1 .. targety4, targetbox
};

// A page of 200 x 100 holding a template of W x H with `tmplopts`, filled red all over, and
// placed at the origin. With `target`, the client's wex document is passed as "target".
Made MakeTemplate(const std::string &out, const std::string &docopts, const std::string &refopts,
                  double W = 400, double H = 200, bool target = false,
                  const std::string &targetopts = "",
                  const std::string &pageopts = "width=200 height=100")
{
    Made m;
    PDF *p = PDF_new();
    // strings live outside the try block: a raise skips destructors inside it
    std::string opts;
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, docopts.c_str());
        PDF_set_option(p, "compress=0");
        const bool pdfx = docopts.find("pdfx=") != std::string::npos;
        if (pdfx)
        {
            PDF_set_info(p, "Title", "reference test");
            PDF_set_info(p, "Creator", "reference test");
            PDF_load_iccprofile(p, Press().c_str(), 0, "usage=outputintent");
        }
        opts = "errorpolicy=exception reference={" + refopts;
        if (target)
        {
            int doc = PDF_open_wex_document(p, Target().c_str(), 0, targetopts.c_str());
            opts += " target=" + std::to_string(doc);
        }
        opts += "}";
        PDF_begin_page_ext(p, 0, 0, pageopts.c_str());
        int t = PDF_begin_template_ext(p, W, H, opts.c_str());
        if (pdfx)
            PDF_setcolor(p, "fill", "cmyk", 0, 1, 1, 0);
        else
            PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
        PDF_rect(p, 0, 0, W, H);
        PDF_fill(p);
        PDF_end_template_ext(p, 0, 0);
        for (const char *key : {"targetx1", "targety1", "targetx2", "targety2", "targetx3",
                                "targety3", "targetx4", "targety4", "targetbox"})
            m.info.push_back(PDF_info_image(p, t, key, ""));
        PDF_fit_image(p, t, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        m.errnum = PDF_get_errnum(p);
        m.msg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return m;
}

// The reference dictionary of the file as qpdf shows it, found through the XObject's /Ref.
std::string RefDict(const std::string &pdf)
{
    std::string json;
    EXPECT_EQ(vtest::RunCommand("qpdf --json=2 --json-key=qpdf " + Q(pdf), &json), 0);
    size_t at = json.find("\"/Ref\": \"");
    if (at == std::string::npos)
        return "";
    at += 9;
    std::string ref = json.substr(at, json.find('"', at) - at); // "12 0 R"
    std::string obj;
    vtest::RunCommand("qpdf --show-object=" + ref.substr(0, ref.find(' ')) + " " + Q(pdf), &obj);
    return obj;
}

// The trailer's /ID of a file as qpdf writes it.
std::string TrailerId(const std::string &pdf)
{
    std::string t;
    vtest::RunCommand("qpdf --show-object=trailer " + Q(pdf), &t);
    size_t at = t.find("/ID [");
    return at == std::string::npos ? "" : t.substr(at, t.find(']', at) - at + 1);
}

TEST(RefXObject, TemplateReferenceDictionaries)
{
    std::string id = TrailerId(Target());
    ASSERT_FALSE(id.empty());
    struct Case
    {
        const char *what;
        std::string docopts, refopts;
        std::vector<std::string> expect, absent;
    };
    const Case cases[] = {
        {"pagenumber 3 is page index 2", "", "pagenumber=3",
         {"/Page 2", "/Type /Filespec", "/UF", id}, {}},
        {"no page given: the first", "", "", {"/Page 0"}, {}},
        {"a page label", "", "pagelabel=iii", {"/Page (iii)"}, {"/Page 2"}},
        {"1.6 writes no /UF", "compatibility=1.6", "pagenumber=2", {"/Page 1", "/F ("}, {"/UF"}},
        {"strongref=false: no /ID", "", "strongref=false", {"/Page 0"}, {"/ID"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("ref-template.pdf");
        Made m = MakeTemplate(out, c.docopts, "filename={" + Target() + "} " + c.refopts);
        ASSERT_EQ(m.errnum, 0) << m.msg;
        EXPECT_QPDF_OK(out);
        std::string dict = RefDict(out);
        EXPECT_NE(dict.find("(" + Target() + ")"), std::string::npos) << dict;
        for (const std::string &e : c.expect)
            EXPECT_NE(dict.find(e), std::string::npos) << e << "\n" << dict;
        for (const std::string &e : c.absent)
            EXPECT_EQ(dict.find(e), std::string::npos) << e << "\n" << dict;
    }
}

TEST(RefXObject, TemplateTakesTheTargetSizeAndFitsTheProxy)
{
    std::string rotated = wtest::WriteSource("ref-rotated.pdf", 1, "",
                                             "width=200 height=100 rotate=90 cropbox={20 10 180 90}");
    struct Case
    {
        const char *what;
        std::string target;
        double W, H;          // the proxy as the client draws it
        std::string pageopts; // a page of the target's size as displayed
        std::vector<double> corners;
    };
    const Case cases[] = {
        {"a proxy twice the size", Target(), 400, 200, "width=200 height=100",
         {0, 0, 200, 0, 200, 100, 0, 100}},
        {"a turned target with a crop box", rotated, 160, 320, "width=80 height=160",
         {20, 10, 180, 10, 180, 90, 20, 90}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("ref-fit.pdf");
        Made m = MakeTemplate(out, "", "filename={" + c.target + "} strongref=false", c.W, c.H,
                              false, "", c.pageopts);
        ASSERT_EQ(m.errnum, 0) << m.msg;
        EXPECT_QPDF_OK(out);
        for (size_t i = 0; i < c.corners.size(); ++i)
            EXPECT_EQ(m.info[i], c.corners[i]) << i;
        EXPECT_GT(m.info[8], -1) << "targetbox gives a path handle";
        // red everywhere in both renderers: the proxy fills the target's box as displayed
        std::string base = out + "-r";
        wtest::Run("pdftoppm -r 36 -singlefile " + Q(out) + " " + Q(base));
        wtest::Run("mutool draw -q -c rgb -r 36 -o " + Q(base + "-mu.pnm") + " " + Q(out) + " 1");
        for (const std::string &f : {base + ".ppm", base + "-mu.pnm"})
        {
            std::string mean;
            vtest::RunCommand("/usr/bin/convert " + Q(f) +
                                  " -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:",
                              &mean);
            EXPECT_EQ(mean, "1 0 0") << f;
        }
    }
}

TEST(RefXObject, ImportedPageAsProxy)
{
    std::string out = vtest::TempPath("ref-page.pdf");
    std::string other =
        wtest::WriteSource("ref-other.pdf", 1, "", "width=300 height=200 cropbox={10 10 210 110}");
    struct Case
    {
        const char *what;
        std::string proxy;
        int errnum;
        std::string msg;
    };
    const Case cases[] = {
        {"the target's own page as proxy", Target(), 0, ""},
        {"a page of another size", other, 3210,
         "Geometry of page 1 of PDF document '" + other +
             "' used as proxy is incompatible with geometry of reference target page"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string err = wtest::PlaceOne(
            c.proxy, out, "", "reference={filename={" + Target() + "} pagenumber=3}", "", 200, 100);
        if (c.errnum != 0)
        {
            EXPECT_EQ(err, std::to_string(c.errnum) + " " + c.msg);
            continue;
        }
        ASSERT_EQ(err, "");
        EXPECT_QPDF_OK(out);
        std::string dict = RefDict(out);
        EXPECT_NE(dict.find("/Page 2"), std::string::npos) << dict;
        std::string json;
        vtest::RunCommand("qpdf --json=2 --json-key=qpdf " + Q(out), &json);
        EXPECT_NE(json.find("\"/Subtype\": \"/Form\""), std::string::npos);
    }
}

TEST(RefXObject, ErrorsOfTheReferenceOptions)
{
    std::string target = Target();
    std::string noid = TargetWithoutId();
    std::string enc = vtest::TempPath("ref-encrypted.pdf");
    wtest::Run("qpdf --encrypt '' m 256 -- " + Q(target) + " " + Q(enc));
    struct Case
    {
        const char *what;
        std::string docopts, refopts;
        bool target; // the client's wex document of Target(), opened with repair auto
        int errnum;
        std::string msg;
    };
    const Case cases[] = {
        {"page number and label", "", "filename={" + target + "} pagenumber=1 pagelabel=i", false,
         3500, "Options 'pagenumber' and 'pagelabel' are mutually exclusive"},
        {"page 9 of 3", "", "filename={" + target + "} pagenumber=9", false, 3502,
         "Referenced page with number '9' not found in target file '" + target + "'"},
        {"no such label", "", "filename={" + target + "} pagelabel=xx", false, 3503,
         "Referenced page with label 'xx' not found in target file '" + target + "'"},
        {"no page labels at all", "", "filename={" + noid + "} pagelabel=i strongref=false", false,
         3503, "Referenced page with label 'i' not found in target file '" + noid + "'"},
        {"no /ID", "", "filename={" + noid + "}", false, 3504,
         "File identifier not found in target file '" + noid + "'"},
        {"encrypted target", "", "filename={" + enc + "}", false, 3509,
         "Encrypted target file '" + enc + "' not allowed as reference target"},
        {"target opened with repair auto", "", "filename={" + target + "}", true, 3510,
         "Target PDF document handle was not created with option 'repair=none'"},
        {"PDF/A output", "pdfa=PDF/A-1b:2005", "filename={" + target + "}", false, 3511,
         "Option 'reference' not allowed in PDF/X-1/2/3/4, PDF/A and PDF/UA"},
        {"missing file", "", "filename={" + target + ".gone}", false, 1016, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("ref-errors.pdf");
        Made m = MakeTemplate(out, c.docopts, c.refopts, 400, 200, c.target);
        EXPECT_EQ(m.errnum, c.errnum) << m.msg;
        if (!c.msg.empty())
        {
            EXPECT_EQ(m.msg, c.msg);
        }
    }
    // the client's document opened with repair=none is taken as it is
    std::string out = vtest::TempPath("ref-target-none.pdf");
    Made ok = MakeTemplate(out, "", "", 400, 200, true, "repair=none");
    EXPECT_EQ(ok.errnum, 0) << ok.msg;
    EXPECT_QPDF_OK(out);
    EXPECT_NE(RefDict(out).find("/Page 0"), std::string::npos);
}

const char x5_page[] = "width=200 height=100 trimbox={0 0 200 100}";

TEST(RefXObject, PdfX5TargetsThatAreRefused)
{
    auto props = [](const std::string &drop) {
        std::string p = xmpmm_props;
        size_t a = p.find("<xmpMM:" + drop + ">");
        size_t b = p.find("</xmpMM:" + drop + ">") + drop.size() + 9;
        return wtest::Metadata("xmpMM", xmpmm, p.erase(a, b - a));
    };
    const std::string x3 = "/GTS_PDFXVersion (PDF/X-3:2003)";
    const std::string x2 = X5Target("ref-x5-x2.pdf", "/GTS_PDFXVersion (PDF/X-2:2003)",
                                    press_intent, wtest::Metadata("xmpMM", xmpmm, xmpmm_props));
    const std::string plain = X5Target("ref-x5-plain.pdf", "", press_intent,
                                       wtest::Metadata("xmpMM", xmpmm, xmpmm_props));
    const std::string nometa = X5Target("ref-x5-nometa.pdf", x3, press_intent);
    const std::string nodoc = X5Target("ref-x5-nodoc.pdf", x3, press_intent, props("DocumentID"));
    const std::string nover = X5Target("ref-x5-nover.pdf", x3, press_intent, props("VersionID"));
    const std::string noclass =
        X5Target("ref-x5-noclass.pdf", x3, press_intent, props("RenditionClass"));
    const std::string badxml = X5Target(
        "ref-x5-badxml.pdf", x3, press_intent,
        "<< /Type /Metadata /Subtype /XML /Length 24 >>\nstream\n<x:xmpmeta><rdf:RDF></x>\nendstream");
    const std::string nointent = X5Target("ref-x5-nointent.pdf", x3, "",
                                          wtest::Metadata("xmpMM", xmpmm, xmpmm_props));
    const std::string noid = X5Target("ref-x5-noid.pdf", x3, press_intent,
                                      wtest::Metadata("xmpMM", xmpmm, xmpmm_props), true);
    struct Case
    {
        const char *what;
        std::string docopts, refopts;
        int errnum;
        std::string msg;
    };
    const Case cases[] = {
        {"a PDF/X-2 target", "pdfx=PDF/X-5g", "filename={" + x2 + "}", 3512,
         "Target PDF document has PDF/X level 'PDF/X-2:2003' which is incompatible with PDF/X-5"},
        {"a target without PDF/X claim", "pdfx=PDF/X-5g", "filename={" + plain + "}", 3512,
         "Target PDF document has PDF/X level 'none' which is incompatible with PDF/X-5"},
        {"no XMP in the target", "pdfx=PDF/X-5g", "filename={" + nometa + "}", 3508,
         "XMP metadata stream not found in target file '" + nometa + "'"},
        {"no xmpMM:DocumentID", "pdfx=PDF/X-5g", "filename={" + nodoc + "}", 3505,
         "xmpMM:DocumentID not found in target file '" + nodoc + "'"},
        {"no xmpMM:VersionID", "pdfx=PDF/X-5g", "filename={" + nover + "}", 3506,
         "xmpMM:VersionID not found in target file '" + nover + "'"},
        {"no xmpMM:RenditionClass", "pdfx=PDF/X-5g", "filename={" + noclass + "}", 3507,
         "xmpMM:RenditionClass not found in target file '" + noclass + "'"},
        {"XMP that is no XML", "pdfx=PDF/X-5g", "filename={" + badxml + "}", 3501,
         "Invalid XMP metadata stream in target file '" + badxml + "'"},
        {"a target without output intent", "pdfx=PDF/X-5g", "filename={" + nointent + "}", 2717,
         "No output intent specified in PDF/X input document"},
        {"strongref=false does not spare the /ID", "pdfx=PDF/X-5g",
         "filename={" + noid + "} strongref=false", 3504,
         "File identifier not found in target file '" + noid + "'"},
        {"PDF/X-4 output", "pdfx=PDF/X-4", "filename={" + X5GoodTarget() + "}", 3511,
         "Option 'reference' not allowed in PDF/X-1/2/3/4, PDF/A and PDF/UA"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("ref-x5-errors.pdf");
        Made m = MakeTemplate(out, c.docopts, c.refopts, 400, 200, false, "", x5_page);
        EXPECT_EQ(m.errnum, c.errnum) << m.msg;
        if (!c.msg.empty())
        {
            EXPECT_EQ(m.msg, c.msg);
        }
    }
}

TEST(RefXObject, PdfX5ReferenceCarriesTheRendition)
{
    struct Case
    {
        const char *what;
        std::string docopts, refopts;
        bool media; // the target box is the media box
        std::string id;
    };
    const Case cases[] = {
        {"PDF/X-5g: /ID although strongref=false, media box although crop asked", "pdfx=PDF/X-5g",
         "filename={" + X5GoodTarget() + "} strongref=false wexusebox=crop", true,
         "/ID [ <00112233445566778899aabbccddeeff> <ffeeddccbbaa99887766554433221100> ]"},
        {"no standard: the crop box and no /ID", "",
         "filename={" + X5GoodTarget() + "} strongref=false wexusebox=crop", false, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("ref-x5.pdf");
        Made m = MakeTemplate(out, c.docopts, c.refopts, 400, 200, false, "", x5_page);
        ASSERT_EQ(m.errnum, 0) << m.msg;
        EXPECT_QPDF_OK(out);
        // targetx3/targety3: the upper right corner
        EXPECT_EQ(m.info[4], c.media ? 200 : 110);
        EXPECT_EQ(m.info[5], c.media ? 100 : 60);
        std::string dict = RefDict(out);
        EXPECT_NE(dict.find("/Page 0"), std::string::npos) << dict;
        EXPECT_EQ(dict.find("/ID") != std::string::npos, !c.id.empty()) << dict;
        if (!c.id.empty())
        {
            EXPECT_NE(dict.find(c.id), std::string::npos) << dict;
        }
        if (c.docopts.empty())
            continue;
        std::string json;
        vtest::RunCommand("qpdf --json=2 --json-key=qpdf " + Q(out), &json);
        EXPECT_NE(json.find("\"/OutputIntents\""), std::string::npos);
        EXPECT_NE(json.find("\"/S\": \"/GTS_PDFX\""), std::string::npos);
        // the XObject's metadata names the target's rendition, escaped again
        size_t at = json.find("\"/Ref\": \"");
        ASSERT_NE(at, std::string::npos);
        size_t start = json.rfind("\"obj:", at);
        size_t md = json.find("\"/Metadata\": \"", start);
        ASSERT_TRUE(md != std::string::npos && md < json.find("\"obj:", at)) << "no /Metadata";
        md += 14;
        std::string mdobj = json.substr(md, json.find(' ', md) - md);
        std::string xmp;
        vtest::RunCommand("qpdf --show-object=" + mdobj + " --filtered-stream-data " + Q(out),
                          &xmp);
        EXPECT_NE(xmp.find("xmpMM:RenditionOf"), std::string::npos) << xmp;
        EXPECT_NE(xmp.find("uuid:a&amp;b"), std::string::npos) << xmp;
        EXPECT_NE(xmp.find(">7<"), std::string::npos) << xmp;
        EXPECT_NE(xmp.find("proof:pdf"), std::string::npos) << xmp;
        std::string xmpfile = wtest::WriteBytes("ref-x5.xmp", xmp);
        std::string lint;
        EXPECT_EQ(vtest::RunCommand("xmllint --noout " + Q(xmpfile), &lint), 0) << lint;
    }
}

TEST(RefXObject, PdfX5ImportedPageMergesTheRenditionIntoItsMetadata)
{
    const std::string good = X5GoodTarget();
    std::string xmpfile = wtest::WriteBytes(
        "ref-x5-page.xmp",
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:source>proxy page</dc:source>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>");
    auto press = [](PDF *p) {
        PDF_set_info(p, "Title", "reference test");
        PDF_set_info(p, "Creator", "reference test");
        PDF_load_iccprofile(p, Press().c_str(), 0, "usage=outputintent");
        return std::string();
    };
    struct Case
    {
        const char *what;
        std::string pageopts;
        int errnum;
        std::string msg;
    };
    const Case cases[] = {
        // the reference takes the media box: a proxy measured by its crop box does not fit
        {"the proxy's crop box", "reference={filename={" + good + "}}", 3210,
         "Geometry of page 1 of PDF document '" + good +
             "' used as proxy is incompatible with geometry of reference target page"},
        {"the proxy's media box with metadata of its own",
         "wexusebox=media metadata={filename={" + xmpfile + "}} reference={filename={" + good + "}}",
         0, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("ref-x5-page.pdf");
        std::string err = wtest::PlaceOne(good, out, "pdfx=PDF/X-5g", c.pageopts, "", 200, 100, press);
        if (c.errnum != 0)
        {
            EXPECT_EQ(err, std::to_string(c.errnum) + " " + c.msg);
            continue;
        }
        ASSERT_EQ(err, "");
        EXPECT_QPDF_OK(out);
        EXPECT_NE(RefDict(out).find("/ID ["), std::string::npos);
        // the page's own property and the target's rendition in one packet, as qpdf writes it
        std::string raw;
        vtest::RunCommand("qpdf --qdf --object-streams=disable " + Q(out) + " -", &raw);
        size_t at = raw.find("<stRef:renditionClass>proof:pdf</stRef:renditionClass>");
        ASSERT_NE(at, std::string::npos);
        size_t own = raw.find("<dc:source>proxy page</dc:source>", raw.rfind("<?xpacket begin", at));
        EXPECT_LT(own, raw.find("<?xpacket end", at));
    }
}

} // namespace
