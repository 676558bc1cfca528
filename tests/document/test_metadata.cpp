// The document's XMP metadata through the C API: the packet mirrors /Info, carries the
// identification of the claimed standard, merges client packets from files and virtual
// files, and page metadata streams; errors of the metadata option with their texts. Every
// file goes through qpdf, the packets through pdfinfo -meta and xmllint.
#include <unistd.h>

#include "doc_test_util.h"

#include "../xmp/xmp_test_util.h"
#include "document/pdf_docxmp.h"
#include "xmp/pdc_xmp_priv.h"

namespace
{
using vtest::DocTest;

// A minimal client packet with the given properties inside one rdf:Description that
// declares dc, xmp and the extra namespaces.
std::string ClientPacket(const std::string &properties, const std::string &xmlns = "")
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"" +
           xmlns + ">\n" +
           properties +
           "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string WriteText(const std::string &name, const std::string &text)
{
    return vtest::WriteTemp(name, text.data(), text.size());
}

// The packet as pdfinfo -meta prints it, checked for well-formedness.
std::string Meta(const std::string &path)
{
    std::string meta = vtest::ToolOutput("pdfinfo -meta", path);
    EXPECT_NE(std::string::npos, meta.find("<x:xmpmeta")) << path;
    EXPECT_TRUE(vtest::WellFormed(meta));
    return meta;
}

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

struct MetadataTest : DocTest
{
    void SetUp() override
    {
        DocTest::SetUp();
        PDF_set_option(p, "stringformat=utf8");
    }

    // A new library object that logs its warnings into the file returned.
    std::string LogWarnings(const std::string &name)
    {
        std::string log = vtest::TempPath(name);
        PDF_delete(p);
        vtest::LoggingEnv logging("filename={" + log + "} flush classes={warning 1}");
        p = env.New();
        PDF_set_option(p, "stringformat=utf8");
        return log;
    }

    void OnePage(const std::string &path, const std::string &begin, const std::string &end = "")
    {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, begin.c_str())) << PDF_get_errmsg(p);
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, end.c_str());
    }
};

TEST_F(MetadataTest, PacketMirrorsDocumentInformation)
{
    std::string path = Path("mirror.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "autoxmp=true"));
    const char *title = "Bericht \xE2\x80\x93 \xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 "
                        "\xE5\xA0\xB1\xE5\x91\x8A";
    PDF_set_info(p, "Title", title);
    PDF_set_info(p, "Author", "Ann & Bob");
    PDF_set_info(p, "Subject", "Line one\nline <two>");
    PDF_set_info(p, "Keywords", "alpha, beta");
    PDF_set_info(p, "Creator", "metadata test");
    PDF_set_info(p, "MyKey", "custom value");
    PDF_set_info(p, "Trapped", "True");
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);

    EXPECT_EQ(title, vtest::PdfInfoField(path, "Title"));
    EXPECT_EQ("Ann & Bob", vtest::PdfInfoField(path, "Author"));
    std::string meta = Meta(path);
    EXPECT_TRUE(Has(meta, std::string("<rdf:li xml:lang=\"x-default\">") + title + "</rdf:li>"))
        << meta;
    EXPECT_TRUE(Has(meta, "<rdf:li>Ann &amp; Bob</rdf:li>")) << meta;
    EXPECT_TRUE(Has(meta, "Line one&#x0A;line &lt;two&gt;")) << meta;
    EXPECT_TRUE(Has(meta, "<pdf:Keywords>alpha, beta</pdf:Keywords>")) << meta;
    EXPECT_TRUE(Has(meta, "<xmp:CreatorTool>metadata test</xmp:CreatorTool>")) << meta;
    EXPECT_TRUE(Has(meta, "<pdf:Producer>Vellox 9.0.5</pdf:Producer>")) << meta;
    EXPECT_TRUE(Has(meta, "<pdf:Trapped>True</pdf:Trapped>")) << meta;
    EXPECT_TRUE(Has(meta, "<pdfx:MyKey>custom value</pdfx:MyKey>")) << meta;
    EXPECT_TRUE(Has(meta, "<xmp:CreateDate>")) << meta;
    EXPECT_TRUE(Has(meta, "<xmp:ModifyDate>")) << meta;
    EXPECT_TRUE(Has(meta, "<xmpMM:DocumentID>uuid:")) << meta;

    // the catalog refers to an uncompressed stream of the right type
    std::string qdf = vtest::QdfText(path);
    EXPECT_TRUE(Has(qdf, "/Metadata ")) << qdf;
    EXPECT_TRUE(Has(qdf, "/Type /Metadata")) << qdf;
    EXPECT_TRUE(Has(qdf, "/Subtype /XML")) << qdf;
    EXPECT_TRUE(Has(vtest::ReadFile(path), "<x:xmpmeta"));
}

TEST_F(MetadataTest, NoMetadataWithoutAutoxmp)
{
    std::string path = Path("plain.pdf");
    OnePage(path, "");
    ASSERT_QPDF_OK(path);
    EXPECT_FALSE(Has(vtest::QdfText(path), "/Metadata"));
}

TEST_F(MetadataTest, PdfA1bIdentification)
{
    std::string log = LogWarnings("pdfa.log");
    std::string path = Path("pdfa1b.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfa=PDF/A-1b:2005 compatibility=1.7"));
    PDF_set_info(p, "Title", "Archive");
    PDF_set_info(p, "MyKey", "not in PDF/A");
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_TRUE(Has(vtest::ReadFile(log), "Option 'compatibility' will be ignored (specified "
                                          "option 'pdfa' is dominant)"));
    EXPECT_EQ(0, vtest::ReadFile(path).compare(0, 8, "%PDF-1.4"));
    EXPECT_EQ("1.4", vtest::PdfInfoField(path, "PDF version"));

    std::string meta = Meta(path);
    EXPECT_TRUE(Has(meta, "<pdfaid:part>1</pdfaid:part>")) << meta;
    EXPECT_TRUE(Has(meta, "<pdfaid:conformance>B</pdfaid:conformance>")) << meta;
    EXPECT_TRUE(Has(meta, "<rdf:li xml:lang=\"x-default\">Archive</rdf:li>")) << meta;
    // custom keys have no schema PDF/A-1 accepts
    EXPECT_FALSE(Has(meta, "MyKey")) << meta;
    EXPECT_FALSE(Has(meta, "pdfaExtension")) << meta;
    EXPECT_EQ("Archive", vtest::PdfInfoField(path, "Title"));
}

TEST_F(MetadataTest, PdfA2bIdentification)
{
    std::string path = Path("pdfa2b.pdf");
    // the standard's identification cannot be switched off
    OnePage(path, "pdfa=PDF/A-2b autoxmp=false");
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("1.7", vtest::PdfInfoField(path, "PDF version"));
    std::string meta = Meta(path);
    EXPECT_TRUE(Has(meta, "<pdfaid:part>2</pdfaid:part>")) << meta;
    EXPECT_TRUE(Has(meta, "<pdfaid:conformance>B</pdfaid:conformance>")) << meta;
}

// A client packet from a file found through the search path at begin, one from a virtual
// file at end: a schema only the end packet has joins, one both have comes from the end
// packet, and the document information's Title replaces the client's.
TEST_F(MetadataTest, ClientPacketsFromFileAndVirtualFileMerge)
{
    std::string dir = vtest::TempDir();
    WriteText("begin.xmp",
              ClientPacket("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Client title"
                           "</rdf:li></rdf:Alt></dc:title>\n<xmp:Label>from begin</xmp:Label>\n"
                           "<photoshop:City>Bergen</photoshop:City>\n",
                           " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""));
    std::string end = ClientPacket("<xmpRights:Marked>True</xmpRights:Marked>\n",
                                   " xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\"");
    PDF_create_lorv(p, "/pvf/end.xmp", 0, end.data(), end.size(), "");
    PDF_set_option(p, ("SearchPath={{" + dir + "}}").c_str());

    std::string path = Path("merged.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "metadata={filename=begin.xmp}"))
        << PDF_get_errmsg(p);
    PDF_set_info(p, "Title", "Info title");
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "metadata={filename=/pvf/end.xmp}");
    ASSERT_QPDF_OK(path);
    EXPECT_EQ(1, PDF_delete_lorv(p, "/pvf/end.xmp", 0));

    std::string meta = Meta(path);
    EXPECT_TRUE(Has(meta, ">Info title</rdf:li>")) << meta;
    EXPECT_FALSE(Has(meta, "Client title")) << meta;
    EXPECT_TRUE(Has(meta, "<xmpRights:Marked>True</xmpRights:Marked>")) << meta;
    EXPECT_TRUE(Has(meta, "<pdf:Producer>Vellox 9.0.5</pdf:Producer>")) << meta;
    // the end packet's description replaces the one of the begin packet
    EXPECT_FALSE(Has(meta, "from begin")) << meta;
}

// A packet given at begin alone keeps its properties; without a Title entry its title stays.
TEST_F(MetadataTest, ClientPacketAtBeginKeepsItsProperties)
{
    std::string xmp = WriteText(
        "title.xmp", ClientPacket("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Only client"
                                  "</rdf:li></rdf:Alt></dc:title>\n<xmp:Label>label</xmp:Label>\n"
                                  "<photoshop:City>Bergen</photoshop:City>\n",
                                  " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""));
    std::string path = Path("clienttitle.pdf");
    OnePage(path, "metadata={filename={" + xmp + "}}");
    ASSERT_QPDF_OK(path);
    std::string meta = Meta(path);
    EXPECT_TRUE(Has(meta, ">Only client</rdf:li>")) << meta;
    EXPECT_TRUE(Has(meta, "<xmp:Label>label</xmp:Label>")) << meta;
    EXPECT_TRUE(Has(meta, "<photoshop:City>Bergen</photoshop:City>")) << meta;
}

// Page metadata: its own stream referenced from the page, here from a Latin-1 file read
// with inputencoding, and compressed on request.
TEST_F(MetadataTest, PageMetadataStreams)
{
    std::string latin1 = ClientPacket("<dc:source>caf\xE9</dc:source>\n");
    std::string xmp = WriteText("page.xmp", latin1);
    std::string path = Path("pagemeta.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842,
                       ("metadata={filename={" + xmp + "} inputencoding=iso8859-1}").c_str());
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, ("metadata={filename={" + xmp + "} inputencoding=iso8859-1 compress}").c_str());
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);

    std::string out;
    ASSERT_EQ(0, vtest::RunCommand("qpdf --show-object=1 --filtered-stream-data " +
                                       vtest::ShellQuote(path) + " >/dev/null 2>&1; "
                                       "qpdf --json --json-key=pages " + vtest::ShellQuote(path),
                                   &out));
    std::string qdf = vtest::QdfText(path);
    size_t first = qdf.find("/Metadata ");
    ASSERT_NE(std::string::npos, first) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("/Metadata ", first + 1)) << "both pages";
    EXPECT_TRUE(Has(qdf, "caf\xC3\xA9")) << "the packet is UTF-8";
    // the second stream was compressed: the raw file holds one plain packet only
    std::string raw = vtest::ReadFile(path);
    size_t plain = raw.find("caf\xC3\xA9");
    ASSERT_NE(std::string::npos, plain);
    EXPECT_EQ(std::string::npos, raw.find("caf\xC3\xA9", plain + 1));
    EXPECT_TRUE(vtest::WellFormed(qdf.substr(qdf.find("<?xpacket begin"),
                                             qdf.find("<?xpacket end=\"r\"?>") + 19 -
                                                 qdf.find("<?xpacket begin"))));
}

// With plainmetadata the document's stream is written unencrypted in an encrypted file.
TEST_F(MetadataTest, PlainMetadataInEncryptedDocument)
{
    struct Case
    {
        const char *permissions;
        bool plain;
    } cases[] = {{"permissions={plainmetadata}", true}, {"", false}};
    for (const Case &c : cases)
    {
        std::string path = Path(std::string("crypt") + (c.plain ? "plain" : "") + ".pdf");
        OnePage(path, std::string("autoxmp masterpassword=m userpassword=u ") + c.permissions);
        std::string out;
        EXPECT_EQ(0, vtest::RunCommand("qpdf --check --password=u " + vtest::ShellQuote(path),
                                       &out))
            << out;
        EXPECT_EQ(c.plain, Has(vtest::ReadFile(path), "<x:xmpmeta")) << c.permissions;
        std::string meta = vtest::ToolOutput("pdfinfo -upw u -meta", path);
        EXPECT_TRUE(Has(meta, "<pdf:Producer>Vellox 9.0.5</pdf:Producer>")) << meta;
    }
}

TEST_F(MetadataTest, KeepxmpInAFileListIsIgnoredWithWarning)
{
    std::string xmp = WriteText("keep.xmp", ClientPacket("<xmp:Label>kept</xmp:Label>\n"));
    std::string log = LogWarnings("keepxmp.log");
    std::string path = Path("keepxmp.pdf");
    OnePage(path, "metadata={filename={" + xmp + "} keepxmp}");
    ASSERT_QPDF_OK(path);
    EXPECT_TRUE(Has(vtest::ReadFile(log), "Option 'keepxmp' ignored (doesn't have any effect)"));
    EXPECT_TRUE(Has(Meta(path), "<xmp:Label>kept</xmp:Label>"));
}

// A PDF/UA title may come from the client's packet alone.
TEST_F(MetadataTest, UniversalAccessibilityTitleFromClientPacket)
{
    std::string xmp = WriteText(
        "ua.xmp", ClientPacket("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">UA title"
                               "</rdf:li></rdf:Alt></dc:title>\n"));
    ASSERT_EQ(1, PDF_begin_document(
                     p, "", 0,
                     ("pdfua=PDF/UA-1 createoutput=false metadata={filename={" + xmp + "}}").c_str()))
        << PDF_get_errmsg(p);
    PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_item(p, 0);
    EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, PDF_end_document(p, "")));
}

TEST_F(MetadataTest, MetadataOptionErrors)
{
    std::string empty = WriteText("empty.xmp", "");
    std::string broken = WriteText("broken.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></a>");
    std::string good = WriteText("good.xmp", ClientPacket(""));
    std::string fileopt = "{" + good + "}";
    struct Case
    {
        std::string optlist;
        int errnum;
        std::string msg;
    } cases[] = {
        // the option checks come before the file is looked for
        {"pdfa=PDF/A-1b:2005 metadata={filename=missing.xmp compress}", 3338,
         "Compressed metadata not allowed in PDF/A"},
        {"pdfa=PDF/A-3u metadata={filename=missing.xmp compress}", 3338,
         "Compressed metadata not allowed in PDF/A"},
        {"pdfx=PDF/X-4 metadata={filename=missing.xmp compress}", 2756,
         "Compressed metadata not allowed in PDF/X"},
        {"metadata={filename=missing.xmp inputencoding=nosuchencoding}", 2642,
         "Bad encoding 'nosuchencoding'"},
        {"metadata={filename={" + empty + "}}", 1056,
         "Error reading data from file '" + empty + "'"},
        {"metadata={filename={" + broken + "}}", 1700, ""},
        {"metadata={filename=missing.xmp}", 1016, ""},
        {"compatibility=1.3 metadata={filename=" + fileopt + "}", 1432,
         "Option 'metadata' is not supported in PDF 1.3"},
        {"compatibility=1.3 autoxmp", 1432, "Option 'autoxmp' is not supported in PDF 1.3"},
        {"metadata={filename=" + fileopt + " unknown}", 1400, "Unknown option 'unknown'"},
    };
    std::string path = Path("errors.pdf");
    for (const Case &c : cases)
    {
        std::string msg;
        std::string optlist = c.optlist + " errorpolicy=exception";
        EXPECT_EQ(c.errnum,
                  Errnum([&] { PDF_begin_document(p, path.c_str(), 0, optlist.c_str()); }, &msg))
            << c.optlist << ": " << msg;
        if (!c.msg.empty())
        {
            EXPECT_EQ(c.msg, msg) << c.optlist;
        }
        EXPECT_TRUE(vtest::ReadFile(path).empty()) << "no file after " << c.optlist;
    }
    // with the policy "return" the begin fails with -1 and keeps the prefixed message
    EXPECT_EQ(-1, PDF_begin_document(
                      p, path.c_str(), 0,
                      ("errorpolicy=return metadata={filename={" + broken + "}}").c_str()));
    EXPECT_EQ(1700, PDF_get_errnum(p));
    std::string msg = PDF_get_errmsg(p);
    EXPECT_EQ(0u, msg.rfind("XMP metadata: Error parsing XML stream: ", 0)) << msg;
    EXPECT_TRUE(vtest::ReadFile(path).empty());
}

// Errors of page metadata fail the page call; at the end a PDF/X document without an
// output intent stops before anything is written.
TEST_F(MetadataTest, PageMetadataErrorsAndPdfxWithoutOutputIntent)
{
    std::string path = Path("pageerr.pdf");
    std::string msg;
    EXPECT_EQ(1016, Errnum([&] {
                  PDF_begin_document(p, path.c_str(), 0, "");
                  PDF_begin_page_ext(p, 595, 842, "metadata={filename=missing.xmp}");
              }, &msg));
    EXPECT_EQ(1432, Errnum([&] {
                  PDF_begin_document(p, path.c_str(), 0, "compatibility=1.3");
                  PDF_begin_page_ext(p, 595, 842, "metadata={filename=missing.xmp}");
              }, &msg));

    // a PDF/X page begins in the default colour, which needs an output intent; the
    // fragment goes with removefragments
    std::string pdfx = Path("pdfx.pdf");
    EXPECT_EQ(2716, Errnum([&] {
                  PDF_begin_document(p, pdfx.c_str(), 0, "pdfx=PDF/X-4 removefragments");
                  PDF_set_info(p, "Title", "t");
                  PDF_set_info(p, "Creator", "c");
                  PDF_begin_page_ext(p, 595, 842, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "");
              }, &msg));
    EXPECT_EQ("No output intent specified for PDF/X (load one with PDF_load_iccprofile and "
              "usage=outputintent before the first page)",
              msg);
    EXPECT_TRUE(vtest::ReadFile(pdfx).empty());
}

} // namespace

// PDFBox's preflight, when installed, accepts a plain PDF/A-1b document with a non-Latin
// title and a client packet of a predefined schema.
TEST_F(MetadataTest, PdfA1bPassesPreflight)
{
    if (!vtest::PreflightAvailable())
        GTEST_SKIP() << "PDFBox preflight is not installed";
    std::string out;
    std::string xmp = WriteText(
        "preflight.xmp", ClientPacket("<photoshop:City>Bergen</photoshop:City>\n",
                                      " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""));
    std::string path = Path("preflight.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0,
                                    ("pdfa=PDF/A-1b:2005 metadata={filename={" + xmp + "}}").c_str()))
        << PDF_get_errmsg(p);
    PDF_set_info(p, "Title", "\xD0\x90\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2 \xE6\xA1\xA3\xE6\xA1\x88");
    PDF_set_info(p, "Author", "Ann & Bob");
    PDF_set_info(p, "Subject", "two\nlines");
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    vtest::PreflightA1b(path, &out);
    EXPECT_TRUE(Has(out, "is a valid PDF/A-1b file")) << out;
}

// A Trapped entry in PDF/A-1b comes with the description of pdf:Trapped, which PDF/A-1 does
// not know by itself: PDFBox's preflight accepts the file, the packet is well-formed XML, and
// the page draws alike in poppler, MuPDF and ghostscript. PDF/A-2b knows the property.
TEST_F(MetadataTest, TrappedInPdfA1bCarriesItsSchemaDescription)
{
    struct Case
    {
        const char *level;
        const char *trapped; // null: not set
        bool described;
    } cases[] = {{"PDF/A-1b:2005", "True", true},
                 {"PDF/A-1b:2005", "False", true},
                 {"PDF/A-1b:2005", nullptr, false},
                 {"PDF/A-2b", "True", false}};
    const std::string description = "<pdfaSchema:namespaceURI>http://ns.adobe.com/pdf/1.3/"
                                    "</pdfaSchema:namespaceURI>";
    for (const Case &c : cases)
    {
        std::string what = std::string(c.level) + " Trapped=" + (c.trapped ? c.trapped : "-");
        SCOPED_TRACE(what);
        std::string path = Path("trapped-" + std::to_string(&c - cases) + ".pdf");
        ASSERT_EQ(1,
                  PDF_begin_document(p, path.c_str(), 0, (std::string("pdfa=") + c.level).c_str()))
            << PDF_get_errmsg(p);
        ASSERT_EQ(0, PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent")) << PDF_get_errmsg(p);
        if (c.trapped != nullptr)
            PDF_set_info(p, "Trapped", c.trapped);
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_setcolor(p, "fill", "rgb", 0, 0, 0, 0);
        PDF_rect(p, 50, 50, 100, 100);
        PDF_fill(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        std::string meta = Meta(path);
        if (c.trapped != nullptr)
        {
            EXPECT_TRUE(Has(meta, std::string("<pdf:Trapped>") + c.trapped + "</pdf:Trapped>"))
                << meta;
        }
        EXPECT_EQ(Has(meta, description), c.described) << meta;
        for (vtest::Renderer r : vtest::kRenderers)
        {
            vtest::GrayImage im = vtest::RenderGray(path, 1, 72, r);
            ASSERT_EQ(im.width, 200) << vtest::RendererName(r);
            EXPECT_LT(im.Mean(60, 60, 140, 140), 10) << vtest::RendererName(r);
            EXPECT_GT(im.Mean(0, 0, 200, 40), 250) << vtest::RendererName(r);
        }
        if (c.level[6] == '1' && vtest::PreflightAvailable())
        {
            std::string out;
            vtest::PreflightA1b(path, &out);
            EXPECT_TRUE(Has(out, "is a valid PDF/A-1b file")) << out;
        }
    }
}

// A PDF/A document with a client packet, document information and page metadata under
// failing allocations: every failure is reported, nothing leaks, no descriptor or file stays.
TEST(MetadataFaults, AllocationFailureSweep)
{
    std::string xmp = WriteText(
        "sweep.xmp", ClientPacket("<photoshop:City>Bergen</photoshop:City>\n",
                                  " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""));
    std::string begin = "pdfa=PDF/A-2b removefragments metadata={filename={" + xmp + "}}";
    std::string page = "metadata={filename={" + xmp + "}}";
    std::string path = vtest::TempPath("sweep.pdf");
    long swept = vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, begin.c_str()) == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_set_info(p, "Title", "Sweep");
            PDF_begin_page_ext(p, 595, 842, page.c_str());
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(swept, 500) << "the sweep reached the metadata";
}

// A custom schema in PDF/A needs its extension description: "selfcontained" checks the
// packet at once, otherwise the check waits for the end, when later packets could have
// brought the description.
TEST_F(MetadataTest, SelfcontainedChecksExtensionSchemasAtOnce)
{
    std::string custom =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:my=\"http://example.com/my/\"><my:Thing>x</my:Thing>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    std::string xmp = WriteText("custom.xmp", custom);
    std::string path = Path("custom.pdf");
    const std::string text = "PDF/A extension schema 'my' doesn't have description embedded";
    struct Case
    {
        const char *extra;
        bool at_begin;
    } cases[] = {{"", false}, {" selfcontained", true}};
    for (const Case &c : cases)
    {
        std::string msg;
        bool begun = false;
        // built outside the call, which the raise leaves with a longjmp
        std::string optlist =
            "errorpolicy=exception pdfa=PDF/A-2b metadata={filename={" + xmp + "}" + c.extra + "}";
        EXPECT_EQ(1704, Errnum([&] {
                      PDF_begin_document(p, path.c_str(), 0, optlist.c_str());
                      begun = true;
                      PDF_begin_page_ext(p, 595, 842, "");
                      PDF_end_page_ext(p, "");
                      PDF_end_document(p, "");
                  }, &msg));
        EXPECT_EQ(c.at_begin, !begun) << c.extra;
        EXPECT_EQ(c.at_begin ? "XMP metadata: " + text : text, msg) << c.extra;
        EXPECT_TRUE(vtest::ReadFile(path).empty()) << c.extra;
    }
}

// "compress" of the document's metadata option compresses the document's stream.
TEST_F(MetadataTest, DocumentMetadataCompressedOnRequest)
{
    std::string xmp = WriteText("compress.xmp", ClientPacket("<xmp:Label>packed</xmp:Label>\n"));
    std::string path = Path("compressed.pdf");
    OnePage(path, "objectstreams={none} metadata={filename={" + xmp + "} compress}");
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    EXPECT_FALSE(Has(raw, "<x:xmpmeta"));
    EXPECT_TRUE(Has(Meta(path), "<xmp:Label>packed</xmp:Label>"));
}

// In a document with parts the metadata option's settings enter the packet's option digest:
// a setting that changes the output changes the digest, the same settings repeat it.
TEST_F(MetadataTest, OptionDigestFollowsTheSettings)
{
    std::string xmp = WriteText("digest.xmp", ClientPacket("<xmp:Label>d</xmp:Label>\n"));
    auto digest = [&](const std::string &suboptions) {
        std::string optlist = "compatibility=2.0 nodenamelist={record} createoutput=false "
                              "metadata={filename={" + xmp + "}" + suboptions + "}";
        EXPECT_EQ(1, PDF_begin_document(p, "", 0, optlist.c_str())) << PDF_get_errmsg(p);
        pdc_xmp *state = pdf_get_doc_xmp(p);
        std::string d = state != nullptr
                            ? std::string(reinterpret_cast<char *>(state->option_digest), 16)
                            : "";
        PDF_delete(p);
        p = env.New();
        return d;
    };
    std::string plain = digest("");
    EXPECT_NE(std::string(16, '\0'), plain);
    EXPECT_EQ(plain, digest(""));
    for (const char *other : {" selfcontained", " compress", " inputformat=utf8",
                              " inputencoding=iso8859-1"})
        EXPECT_NE(plain, digest(other)) << other;
}

// Test-run mode repeats a PDF/A document with its XMP packet byte for byte, also in another
// second.
TEST_F(MetadataTest, TestRunRepeatsThePacket)
{
    std::string xmp = WriteText(
        "run.xmp", ClientPacket("<photoshop:City>Bergen</photoshop:City>\n",
                                " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""));
    std::string files[2];
    for (int run = 0; run < 2; ++run)
    {
        if (run == 1)
            sleep(1);
        PDF_set_parameter(p, "ptfrun", "true");
        files[run] = Path("run" + std::to_string(run) + ".pdf");
        OnePage(files[run], "pdfa=PDF/A-1b:2005 metadata={filename={" + xmp + "}}");
        ASSERT_QPDF_OK(files[run]);
    }
    EXPECT_TRUE(Has(Meta(files[0]), "<xmpMM:DocumentID>uuid:"));
    EXPECT_EQ(vtest::ReadFile(files[0]), vtest::ReadFile(files[1]));
}

// With automatic XMP a custom information key must be one XMP can name: an XML name, so that
// every packet stays well-formed, whether autoxmp comes at the begin or at the end.
TEST_F(MetadataTest, CustomInfoKeysMustSuitXmp)
{
    const struct
    {
        const char *key;
        const char *bad; // null: accepted
    } cases[] = {
        {"My Key", " "}, {"a/b", "/"},     {"1st", "1"},      {"Cost(EUR)", "("},
        {"x:y", ":"},    {"-dash", "-"},   {"MyKey", nullptr}, {"my-key.v2_", nullptr},
        {"_x9", nullptr},
    };
    for (const auto &c : cases)
    {
        for (bool at_end : {false, true})
        {
            SCOPED_TRACE(std::string(c.key) + (at_end ? " (autoxmp at the end)" : ""));
            std::string path = Path("custom-key.pdf");
            std::string msg;
            int errnum = Errnum(
                [&] {
                    PDF_begin_document(p, path.c_str(), 0, at_end ? "" : "autoxmp");
                    PDF_set_info(p, c.key, "v");
                    PDF_begin_page_ext(p, 595, 842, "");
                    PDF_end_page_ext(p, "");
                    PDF_end_document(p, at_end ? "autoxmp" : "");
                },
                &msg);
            if (c.bad != nullptr)
            {
                EXPECT_EQ(1750, errnum);
                EXPECT_EQ(std::string("Invalid character '") + c.bad +
                              "' in custom document info key '" + c.key + "'",
                          msg);
                continue;
            }
            ASSERT_EQ(0, errnum) << msg;
            ASSERT_QPDF_OK(path);
            EXPECT_TRUE(Has(Meta(path), std::string("<pdfx:") + c.key + ">v</pdfx:" + c.key + ">"));
        }
    }
    // without XMP any key is written into the information dictionary
    std::string path = Path("mykey.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_set_info(p, "My Key", "v");
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_TRUE(Has(vtest::QdfText(path), "/My#20Key (v)"));
}
