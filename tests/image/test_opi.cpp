// OPI dictionaries of images: the checks of both versions and the objects written.
#include "image_test_util.h"

namespace vtest
{
namespace
{

// Loads a 2x2 gray raw image, or begins a template, with OPI or metadata options, and checks
// either the error raised or the objects that reach the PDF file. LoadOpi joins the image geometry
// with an OPI text that tests build from v13 and v20. Tests of written objects take an object
// number out of the image or form dictionary and follow it, with qpdf for OPI objects and
// ExpectMetadata for XMP. They set VELLOXCOMPRESS before their document begins.
struct OpiImage : ImageTest
{
    // One 8-bit sample for each pixel of the 2x2 geometry in LoadOpi; a larger width or height
    // there needs more bytes here.
    std::string gray = DataFile("opi.raw", std::string(4, '\x40'));
    // The list stays open: a caller may append suboptions and must then add the closing brace. The
    // position is four x y corners in order around the image, here (0,0), (100,0), (100,50) and
    // (0,50), so opposite sides have equal extent.
    const std::string v13 = "OPI-1.3={ALDImageFilename=hires.tif ALDImageDimensions={100 50} "
                            "ALDImageCropRect={0 0 100 50} ALDImagePosition={0 0 100 0 100 50 0 50}";
    // Left open in the same way. The crop covers the whole 100 by 200 image; a right edge of 101
    // already fails with 2437 in ChecksOfTheLists.
    const std::string v20 = "OPI-2.0={ImageFilename=hires.tif ImageDimensions={100 200} "
                            "ImageCropRect={0 0 100 200}";

    // An XMP packet whose dc:source is `source`.
    static std::string Packet(const char *source)
    {
        // The three bytes in begin are U+FEFF in UTF-8. The source text goes in unescaped, so it
        // must not hold an ampersand or a less-than sign.
        return std::string("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                           "<rdf:Description rdf:about=\"\" "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<dc:source>") +
               source +
               "</dc:source>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
    }

    // The metadata stream `md` of the file `raw` is XML that xmllint reads and holds `text`.
    void ExpectMetadata(const std::string &raw, int md, const char *name, const char *text)
    {
        std::string obj = RawObject(raw, md);
        // The first stream keyword opens the body and the last endstream ends it. The keyword and
        // its newline take 7 bytes, which leaves e - s - 7 for the XML.
        size_t s = obj.find("stream\n"), e = obj.rfind("endstream");
        ASSERT_NE(s, std::string::npos);
        std::string x = DataFile(name, obj.substr(s + 7, e - s - 7));
        std::string out;
        EXPECT_EQ(0, RunCommand("xmllint --noout " + ShellQuote(x), &out)) << out;
        // This is a plain byte search, so the stream must be stored uncompressed.
        EXPECT_NE(obj.find(text), std::string::npos);
    }

    // The OPI texts are named strings or literals: the load may raise.
    int LoadOpi(const std::string &opi, const char *more = "")
    {
        // Nothing separates opi from more, so more has to start with a blank. The joined string is
        // a temporary that dies with this statement, so no string of this frame is alive if Load
        // raises.
        const char *o = Keep("width=2 height=2 bpc=8 components=1 " + opi + more);
        return Load("raw", gray, o);
    }
};

TEST_F(OpiImage, BothVersionsGetAnObjectEach)
{
    setenv("VELLOXCOMPRESS", "0", 1);
    DrawPage("opi-both", [&] {
        // The first closing brace ends OPI-1.3; of the last two, one ends ImageInks and the other
        // OPI-2.0.
        int im = LoadOpi(v13 + " ALDImageTint=1 ALDImageColorType=Spot ALDImageTransparency} " +
                         v20 + " ImageInks={MONOCHROME Black 0.5}}");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        PDF_fit_image(p, im, 0, 0, "");
    });
    std::vector<std::string> d = ImageDicts(last_path);
    ASSERT_EQ(d.size(), 1u);
    int a = 0, b = 0;
    ASSERT_EQ(2, sscanf(d[0].c_str() + d[0].find("/OPI<<"), "/OPI<</1.3 %d 0 R/2.0 %d 0 R>>", &a, &b))
        << d[0];
    // qpdf prints an object in its own layout with blanks between tokens, so these patterns are
    // spaced while those for the raw dictionary are not.
    std::string o13 = ToolOutput("qpdf --show-object=" + std::to_string(a), last_path);
    std::string o20 = ToolOutput("qpdf --show-object=" + std::to_string(b), last_path);
    EXPECT_NE(o13.find("/Type /OPI"), std::string::npos) << o13;
    EXPECT_NE(o13.find("/Version 1.3"), std::string::npos) << o13;
    EXPECT_NE(o13.find("/F (hires.tif)"), std::string::npos) << o13;
    EXPECT_NE(o13.find("/Position [ 0 0 100 0 100 50 0 50 ]"), std::string::npos) << o13;
    // tint 1, colour type Spot and transparency true write nothing
    for (const char *absent : {"/Tint", "/ColorType", "/Transparency"})
        EXPECT_EQ(o13.find(absent), std::string::npos) << absent;
    EXPECT_NE(o20.find("/Version 2"), std::string::npos) << o20;
    EXPECT_NE(o20.find("/CropRect [ 0 0 100 200 ]"), std::string::npos) << o20;
    // the ink type as the client spelled it
    EXPECT_NE(o20.find("/Inks [ /MONOCHROME (Black) 0.5 ]"), std::string::npos) << o20;
}

// Each bad list is loaded twice: under the default policy it must return -1 without raising, with
// errorpolicy=exception it must raise its number and text. In the gray map row ALDImageType={1 1}
// means 1 bit, hence 2 levels, so a map of three values fails.
TEST_F(OpiImage, ChecksOfTheLists)
{
    struct Row
    {
        const char *why;
        std::string opi;
        int errnum;
        const char *msg;
    } rows[] = {
        {"crop inside the dimensions", v20 + "}", 0, ""},
        {"crop beyond the width", "OPI-2.0={ImageFilename=a ImageDimensions={100 200} ImageCropRect={0 0 101 200}}",
         2437, "Option 'ImageCropRect' has bad rectangle"},
        {"dimensions without crop", "OPI-2.0={ImageFilename=a ImageDimensions={100 200}}", 1428,
         "Required option 'ImageCropRect' is missing"},
        {"crop without dimensions", "OPI-2.0={ImageFilename=a ImageCropRect={0 0 1 1}}", 1428,
         "Required option 'ImageDimensions' is missing"},
        {"monochrome without inks", "OPI-2.0={ImageFilename=a ImageInks={monochrome}}", 1402,
         "Option 'ImageInks' has too few values (< 3)"},
        {"tint above 1", "OPI-2.0={ImageFilename=a ImageInks={monochrome Black 1.5}}", 1418,
         "Value 1.5 for option 'ImageInks' is too large (maximum 1.0)"},
        {"full colour with inks", "OPI-2.0={ImageFilename=a ImageInks={full_color a b}}", 1404,
         "Option 'ImageInks' has too many values (> 1)"},
        {"sides of different extent",
         "OPI-1.3={ALDImageFilename=a ALDImageDimensions={1 1} ALDImageCropRect={0 0 1 1} "
         "ALDImagePosition={0 0 100 0 90 50 0 50}}",
         2437, "Option 'ALDImagePosition' has bad rectangle"},
        {"gray map of the wrong size",
         "OPI-1.3={ALDImageFilename=a ALDImageDimensions={1 1} ALDImageCropRect={0 0 1 1} "
         "ALDImagePosition={0 0 1 0 1 1 0 1} ALDImageType={1 1} ALDImageGrayMap={1 2 3}}",
         2438, "Option 'ALDImageGrayMap': Number of values must be 2"},
        {"samples per pixel", "OPI-1.3={ALDImageFilename=a ALDImageDimensions={1 1} ALDImageCropRect={0 0 1 1} "
                              "ALDImagePosition={0 0 1 0 1 1 0 1} ALDImageType={2 8}}",
         1410, "Option 'ALDImageType' has bad integer value '2'"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        // A good list gives handle 0, the first image of a new document.
        int errnum = PageErrnum([&] { EXPECT_EQ(r.errnum == 0 ? 0 : -1, LoadOpi(r.opi)); }, &msg);
        EXPECT_EQ(errnum, 0) << r.why << ": " << msg;
        if (r.errnum != 0)
        {
            // policy return: -1 and the message
            EXPECT_EQ(msg, "") << r.why;
        }
    }
    for (const Row &r : rows)
    {
        if (r.errnum == 0)
            continue;
        std::string msg;
        EXPECT_EQ(r.errnum, PageErrnum([&] { LoadOpi(r.opi, " errorpolicy=exception"); }, &msg)) << r.why;
        EXPECT_EQ(msg, r.msg) << r.why;
    }
    std::string msg;
    const std::string v20list = v20 + "}";
    // The output intent is loaded between the start of the document and the page, so the document
    // calls are spelled out here and not left to PageErrnum.
    EXPECT_EQ(2729, Errnum([&] {
                  PDF_begin_document(p, "", 0, "pdfx=PDF/X-3:2003");
                  PDF_load_iccprofile(p, "FOGRA39", 0, "usage=outputintent");
                  PDF_begin_page_ext(p, 100, 100, "");
                  LoadOpi(v20list, " errorpolicy=exception");
              }, &msg));
    EXPECT_EQ(msg, "OPI for images ('" + gray + "') and templates not allowed in PDF/X");
    EXPECT_EQ(3304, PageErrnum([&] { LoadOpi(v20list, " errorpolicy=exception"); }, &msg,
                               "pdfa=PDF/A-1b:2005"));
    EXPECT_EQ(msg, "Option 'OPI-2.0' not allowed in PDF/A");
}

} // namespace
} // namespace vtest

namespace vtest
{
namespace
{

// An image's metadata option becomes a metadata stream of its own, referred to by the
// image, that xmllint reads as XML; in PDF/A-1b the page still passes preflight.
TEST_F(OpiImage, MetadataStream)
{
    const std::string packet = Packet("scanner 7");
    std::string xmp = DataFile("image.xmp", packet);
    const char *opts = Keep("width=2 height=2 bpc=8 components=1 metadata={filename={" + xmp + "}}");
    setenv("VELLOXCOMPRESS", "0", 1);
    std::string path = Path("image-metadata.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfa=PDF/A-1b:2005"));
    // One component without a profile is device gray, which PDF/A-1b allows only with an output
    // intent.
    ASSERT_EQ(PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent"), 0);
    PDF_begin_page_ext(p, 100, 100, "");
    int im = Load("raw", gray, opts);
    ASSERT_GE(im, 0) << PDF_get_errmsg(p);
    PDF_fit_image(p, im, 0, 0, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::vector<std::string> d = ImageDicts(path);
    ASSERT_EQ(d.size(), 1u);
    int md = 0;
    size_t at = d[0].find("/Metadata ");
    // The offset is added to a pointer below, so the key must have been found.
    ASSERT_NE(at, std::string::npos) << d[0];
    ASSERT_EQ(1, sscanf(d[0].c_str() + at, "/Metadata %d 0 R", &md));
    ExpectMetadata(ReadFile(path), md, "image-metadata.xml", "scanner 7");
    std::string out;
    int valid = PreflightA1b(path, &out);
    // A negative result means that preflight could not run. The checks above have run by then, so
    // the skip gives up only the PDF/A verdict.
    if (valid < 0)
        GTEST_SKIP() << "PDFBox preflight or a JRE is not installed";
    EXPECT_EQ(valid, 1) << out;
}

// Templates take both OPI versions and a metadata stream, written before the form XObject
// and referred to from it; PDF/A refuses OPI.
TEST_F(OpiImage, TemplatesTakeOpiAndMetadata)
{
    const std::string packet = Packet("form 3");
    std::string xmp = DataFile("form.xmp", packet);
    const char *opts = Keep(v13 + "} " + v20 + "} metadata={filename={" + xmp + "}}");
    setenv("VELLOXCOMPRESS", "0", 1);
    DrawPage("opi-template", [&] {
        int t = PDF_begin_template_ext(p, 20, 10, opts);
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
        PDF_rect(p, 0, 0, 20, 10);
        PDF_fill(p);
        PDF_end_template_ext(p, 0, 0);
        PDF_fit_image(p, t, 100, 100, "");
    });
    std::string raw = ReadFile(last_path);
    size_t at = raw.find("/Subtype/Form");
    ASSERT_NE(at, std::string::npos);
    // The slice runs from the subtype to the next stream keyword, so the OPI and Metadata entries
    // are found only if they follow the subtype.
    std::string dict = raw.substr(at, raw.find("stream", at) - at);
    int a = 0, b = 0, md = 0;
    ASSERT_EQ(2, sscanf(dict.c_str() + dict.find("/OPI<<"), "/OPI<</1.3 %d 0 R/2.0 %d 0 R>>", &a, &b))
        << dict;
    ASSERT_EQ(1, sscanf(dict.c_str() + dict.find("/Metadata "), "/Metadata %d 0 R", &md)) << dict;
    EXPECT_NE(ToolOutput("qpdf --show-object=" + std::to_string(a), last_path).find("/Version 1.3"),
              std::string::npos);
    EXPECT_NE(ToolOutput("qpdf --show-object=" + std::to_string(b), last_path).find("/Version 2"),
              std::string::npos);
    ExpectMetadata(raw, md, "form-metadata.xml", "form 3");

    const char *opi = Keep(v13 + "}");
    std::string msg;
    EXPECT_EQ(3304, Errnum(
                        [&]
                        {
                            PDF_begin_document(p, "", 0, "pdfa=PDF/A-1b:2005");
                            PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent");
                            PDF_begin_page_ext(p, 100, 100, "");
                            PDF_begin_template_ext(p, 20, 10, opi);
                        },
                        &msg));
    // The expected text is 37 characters long; whatever follows it in the message is not compared.
    EXPECT_EQ("Option 'OPI-1.3' not allowed in PDF/A", msg.substr(0, 37)) << msg;
}

} // namespace
} // namespace vtest
