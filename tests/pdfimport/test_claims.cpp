// The standards a source claims: the PDF/A, PDF/X, PDF/VT, PDF/UA and PDF/E identification in
// its XMP metadata, the older PDF/X levels from /Info, the cache, and damaged metadata.
#include "import_test_util.h"
#include "support/warning_log.h"

namespace
{

using itest::ImportTest;
using rtest::Classic;

using Claims = ImportTest;

// Wraps `props` in an XMP packet with a single rdf:Description. `ns` is a complete xmlns attribute
// and lands inside that start tag, so the prefix used in `props` has to be the one `ns` declares.
// Nothing is escaped: both arguments must already be valid XML.
std::string Xmp(const std::string &ns, const std::string &props)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" " +
           ns + ">" + props + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// The whole attribute, prefix included. Rows that pass it to Xmp have to spell their elements with
// this prefix, or the packet is no longer namespace-valid.
const std::string kPdfaNs = "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"";
const std::string kPdfxNs = "xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\"";

// A document whose catalog has the metadata `xmp` (none when empty) and /Info `info`.
std::string Doc(const std::string &xmp, const std::string &info)
{
    // The position fixes the object number, since the references count from 1: catalog 1, page
    // tree 2, metadata 3, information dictionary 4. Unused slots are therefore filled, not
    // dropped: with an empty `xmp`, object 3 is a zero-length stream that the catalog does not
    // mention, and with an empty `info`, object 4 is null.
    std::vector<std::string> objs = {
        xmp.empty() ? "<< /Type /Catalog /Pages 2 0 R >>"
                    : "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
        "<< /Type /Pages /Kids [] /Count 0 >>",
        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" +
            xmp + "\nendstream",
        info.empty() ? "null" : "<< " + info + " >>"};
    return Classic(objs, info.empty() ? "/Root 1 0 R" : "/Root 1 0 R /Info 4 0 R");
}

// The rows of the tests fill this by position, so the member order matters. `pdfx` holds the PDF/X
// part, a number for the conformance variant and the year: PDF/X-1a:2003 is {1, 2, 2003}. No PDF/X
// claim reads {0, 0, 2001}, not three zeros; for the other members 0 means no claim.
struct Claim
{
    int pdfa, pdfx[3], pdfvt, pdfua, pdfe;
};

// Asks for all five standards on one context, so a row that claims one of them also shows that the
// others stay unclaimed. Callers run it inside VTEST_ERRNUM, which turns a raised error into a
// number they can assert on.
Claim Read(wex_context *ctx)
{
    Claim c;
    wex_get_pdfa_conformance(ctx, &c.pdfa);
    wex_get_pdfx_conformance(ctx, c.pdfx);
    wex_get_pdfvt_conformance(ctx, &c.pdfvt);
    wex_get_pdfua_conformance(ctx, &c.pdfua);
    wex_get_pdfe_conformance(ctx, &c.pdfe);
    return c;
}

TEST_F(Claims, LevelsFromXmpAndInfo)
{
    struct Row
    {
        const char *what;
        // `info` is only the entries of the dictionary; Doc adds the << >> around them.
        std::string xmp, info;
        Claim expect;
    } rows[] = {
        {"nothing claimed", "", "", {0, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/A-2b with an upper-case letter",
         Xmp(kPdfaNs, "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"),
         "", {4, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/A-3u", Xmp(kPdfaNs, "<pdfaid:part>3</pdfaid:part><pdfaid:conformance>u</pdfaid:conformance>"),
         "", {8, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/A-1 without conformance", Xmp(kPdfaNs, "<pdfaid:part>1</pdfaid:part>"), "",
         {0, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/A part 4", Xmp(kPdfaNs, "<pdfaid:part>4</pdfaid:part><pdfaid:conformance>b</pdfaid:conformance>"),
         "", {0, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/A-1u is no level", Xmp(kPdfaNs, "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>u</pdfaid:conformance>"),
         "", {0, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/X-4 from XMP", Xmp(kPdfxNs, "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>"),
         "", {0, {4, 3, 2004}, 0, 0, 0}},
        {"PDF/X-5pg from XMP", Xmp(kPdfxNs, "<pdfxid:GTS_PDFXVersion>PDF/X-5pg</pdfxid:GTS_PDFXVersion>"),
         "", {0, {5, 7, 2004}, 0, 0, 0}},
        {"an older level in XMP is ignored, /Info decides",
         Xmp(kPdfxNs, "<pdfxid:GTS_PDFXVersion>PDF/X-3:2002</pdfxid:GTS_PDFXVersion>"),
         "/GTS_PDFXVersion (PDF/X-3:2003)", {0, {3, 0, 2003}, 0, 0, 0}},
        {"GTS_PDFXConformance wins over GTS_PDFXVersion",
         "", "/GTS_PDFXConformance (PDF/X-1a:2001) /GTS_PDFXVersion (PDF/X-1:2001)",
         {0, {1, 2, 2001}, 0, 0, 0}},
        {"GTS_PDFXVersion alone", "", "/GTS_PDFXVersion (PDF/X-1a:2003)", {0, {1, 2, 2003}, 0, 0, 0}},
        {"GTS_PDFXVersion as a name", "", "/GTS_PDFXVersion /PDF#2FX-1a:2003", {0, {0, 0, 2001}, 0, 0, 0}},
        {"a level not accepted from /Info", "", "/GTS_PDFXVersion (PDF/X-4)", {0, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/VT-2", Xmp("xmlns:pdfvtid=\"http://www.npes.org/pdfvt/ns/id/\"",
                         "<pdfvtid:GTS_PDFVTVersion>PDF/VT-2</pdfvtid:GTS_PDFVTVersion>"),
         "", {0, {0, 0, 2001}, 2, 0, 0}},
        {"PDF/VT in another case", Xmp("xmlns:pdfvtid=\"http://www.npes.org/pdfvt/ns/id/\"",
                                       "<pdfvtid:GTS_PDFVTVersion>pdf/vt-1</pdfvtid:GTS_PDFVTVersion>"),
         "", {0, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/UA-1", Xmp("xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"", "<pdfuaid:part>1</pdfuaid:part>"),
         "", {0, {0, 0, 2001}, 0, 1, 0}},
        {"PDF/UA part 2 is none", Xmp("xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"",
                                      "<pdfuaid:part>2</pdfuaid:part>"),
         "", {0, {0, 0, 2001}, 0, 0, 0}},
        {"PDF/E-1", Xmp("xmlns:pdfe=\"http://www.aiim.org/pdfe/ns/id/\"",
                        "<pdfe:ISO_PDFEVersion>PDF/E-1</pdfe:ISO_PDFEVersion>"),
         "", {0, {0, 0, 2001}, 0, 0, 1}},
    };
    // Each row opens its own document, so no claim can carry over from the row before. A row that
    // cannot be opened or read ends the test, while a wrong value is reported and the loop goes
    // on.
    for (const Row &r : rows)
    {
        ASSERT_EQ(Open(Doc(r.xmp, r.info)), 0) << r.what << ": " << Msg();
        // Zeroed first, so the expected year 2001 in rows without a PDF/X claim can only come from
        // the getter.
        Claim c{};
        ASSERT_EQ(VTEST_ERRNUM(pdc, c = Read(ctx)), 0) << r.what << ": " << Msg();
        EXPECT_EQ(c.pdfa, r.expect.pdfa) << r.what;
        EXPECT_EQ(c.pdfx[0], r.expect.pdfx[0]) << r.what;
        EXPECT_EQ(c.pdfx[1], r.expect.pdfx[1]) << r.what;
        EXPECT_EQ(c.pdfx[2], r.expect.pdfx[2]) << r.what;
        EXPECT_EQ(c.pdfvt, r.expect.pdfvt) << r.what;
        EXPECT_EQ(c.pdfua, r.expect.pdfua) << r.what;
        EXPECT_EQ(c.pdfe, r.expect.pdfe) << r.what;
    }
}

TEST_F(Claims, ReadOnceAndDamagedMetadataIsAWarning)
{
    vtest::WarningLogFile log;
    // Started before the document is opened, so that the messages checked below reach the log.
    log.Start(pdc, "warning 1 wex 1");
    // The metadata leaves both elements open and is not well-formed XML, while /Info carries a
    // valid level.
    ASSERT_EQ(Open(Doc("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><unclosed>",
                       "/GTS_PDFXVersion (PDF/X-3:2002)")),
              0);
    int pdfx[3];
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_get_pdfx_conformance(ctx, pdfx)), 0) << Msg();
    EXPECT_EQ(pdfx[0], 3) << "PDF/X still comes from /Info";
    EXPECT_EQ(pdfx[2], 2002);
    // Starts at -1 so that the 0 expected below has to be written by the call.
    int pdfa = -1;
    // The second question about the same document. It has to be answered from the cache: reading
    // the damaged metadata again would log a second warning and break the count below.
    wex_get_pdfa_conformance(ctx, &pdfa);
    EXPECT_EQ(pdfa, 0);
    std::string text = log.Text();
    size_t first = text.find("[Warning message");
    EXPECT_NE(first, std::string::npos) << text;
    // When no warning was found at all, `first + 1` wraps to 0 and this check passes; the one
    // before it reports that case.
    EXPECT_EQ(text.find("[Warning message", first + 1), std::string::npos) << "one warning: " << text;
    EXPECT_NE(text.find("retrieving standard conformances"), std::string::npos) << text;
    EXPECT_NE(text.find("using cached standard conformances"), std::string::npos) << text;
    EXPECT_EQ(pdc_get_errnum(pdc), 0) << "the warning leaves no error behind";
}

} // namespace

namespace
{

// Damage in /Info answers "no claim" as for a file without one: the older PDF/X levels are
// the only claim read from there, and a broken /Info must not cost the XMP claims.
TEST_F(Claims, DamagedInfoIsNoClaim)
{
    const std::string xmp =
        Xmp(kPdfaNs, "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>");
    struct Row
    {
        const char *what;
        // Unlike `info` in the table above, this is the complete object body with its own
        // delimiters, which is why the loop builds the objects itself instead of calling Doc. In
        // the unbalanced string, the parentheses around PDF/X-3:2002 nest inside the one opened
        // before x, so the level is string text and never a key.
        std::string info; // the body of object 4
    } rows[] = {
        {"a key without value", "<< /GTS_PDFXVersion >>"},
        {"an unbalanced string", "<< /Producer (x /GTS_PDFXVersion (PDF/X-3:2002) >>"},
        {"a stray token", "<< /GTS_PDFXVersion ) >>"},
        {"an unclosed dictionary", "<< /GTS_PDFXConformance [ (PDF/X-1a:2001)"},
        {"not a dictionary", "(PDF/X-3:2002)"},
        {"a reference to a missing object", "<< /GTS_PDFXVersion 99 0 R >>"},
    };
    for (const Row &r : rows)
    {
        // Same numbering as in Doc, with the damaged body as object 4.
        std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
                                         "<< /Type /Pages /Kids [] /Count 0 >>",
                                         "<< /Type /Metadata /Subtype /XML /Length " +
                                             std::to_string(xmp.size()) + " >>\nstream\n" + xmp +
                                             "\nendstream",
                                         r.info};
        // Opening has to succeed in spite of the damage; /Info is put to the test when the claims
        // are read.
        ASSERT_EQ(Open(Classic(objs, "/Root 1 0 R /Info 4 0 R")), 0) << r.what << ": " << Msg();
        Claim c{};
        ASSERT_EQ(VTEST_ERRNUM(pdc, c = Read(ctx)), 0) << r.what << ": " << Msg();
        // Part 1 with conformance B is level 2, as part 2 with B is 4 in the first table.
        EXPECT_EQ(c.pdfa, 2) << r.what << ": the XMP claim stands";
        EXPECT_EQ(c.pdfx[0], 0) << r.what;
        EXPECT_EQ(pdc_get_errnum(pdc), 0) << r.what;
    }
}

} // namespace
