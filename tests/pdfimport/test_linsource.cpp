// The linearizer on sources made to show one thing each: inherited attributes written into
// the pages, outline loops and dangling references that must not stop it, and trees or values
// it refuses with 4302.
#include <regex>

#include "import_test_util.h"
#include "lin_test_util.h"
#include "pdfimport/wex_linearize.h"

namespace
{

using itest::ImportTest;
using rtest::Classic;

struct LinSource : ImportTest
{
    // The linearized file, or "error N".
    std::string Linearize(const std::string &src)
    {
        if (Open(src) != 0)
            return "open " + Msg();
        if (out != nullptr)
        {
            pdc_cleanup_output(out);
            pdc_free(pdc, out);
        }
        OpenOutput(true);
        wex_lin *lin = wex_lin_new(pdc);
        int err = VTEST_ERRNUM(pdc, {
            wex_lin_init(lin, ctx, 170, nullptr, nullptr, 0);
            wex_linearize(lin, out);
        });
        wex_lin_delete(lin);
        pdc_free(pdc, lin);
        if (err != 0)
            return "error " + std::to_string(err);
        return Fetch();
    }
};

std::string Content(const std::string &text)
{
    std::string data = "BT /F1 20 Tf 20 20 Td (" + text + ") Tj ET";
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Writes a linearized file to `name` and checks it with qpdf; its path, "" when it is no PDF.
std::string Checked(const std::string &pdf, const char *name)
{
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0) << pdf.substr(0, 200);
    if (pdf.compare(0, 5, "%PDF-") != 0)
        return "";
    std::string path = rtest::WriteTemp(name, pdf);
    EXPECT_QPDF_OK(path);
    EXPECT_EQ(ltest::LinearizationProblems(path), "");
    return path;
}

TEST_F(LinSource, InheritedAttributesMoveIntoThePages)
{
    std::string pdf = Linearize(Classic(
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R /PageMode /UseOutlines >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
         "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 400] "
         "/Rotate 90 /Resources << /Font << /F1 6 0 R >> >> >>",
         "<< /Type /Page /Parent 3 0 R /Contents 7 0 R /Annots [12 0 R 44 0 R] >>",
         "<< /Type /Page /Parent 3 0 R /Contents 8 0 R /Rotate 0 >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", Content("one"), Content("two"),
         // 9 outlines whose second item names itself as its next: a loop
         "<< /Type /Outlines /First 10 0 R /Last 11 0 R /Count 2 >>",
         "<< /Title (a) /Parent 9 0 R /Next 11 0 R /Dest [4 0 R /Fit] >>",
         "<< /Title (b) /Parent 9 0 R /Prev 10 0 R /Next 11 0 R /Dest [5 0 R /Fit] >>",
         "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /P 4 0 R >>"},
        "/Root 1 0 R"));
    std::string path = Checked(pdf, "inherited-lin.pdf");
    ASSERT_FALSE(path.empty());
    std::string info;
    vtest::RunCommand("pdfinfo -f 1 -l 2 " + vtest::ShellQuote(path), &info);
    EXPECT_NE(info.find("Page    1 size:  300 x 400"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 rot:   90"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 rot:   0"), std::string::npos) << info;
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(text.find("one"), std::string::npos);
    EXPECT_NE(text.find("two"), std::string::npos);
    EXPECT_NE(pdf.find(" null]"), std::string::npos) << "a dangling reference is written as null";
}

TEST_F(LinSource, SourceWithoutInfoGetsAnEmptyOne)
{
    std::string pdf = Linearize(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /MediaBox [0 0 200 200] >>"},
                                        "/Root 1 0 R"));
    std::string path = Checked(pdf, "noinfo-lin.pdf");
    ASSERT_FALSE(path.empty());
    size_t info = pdf.find("/Info ");
    ASSERT_NE(info, std::string::npos);
    EXPECT_LT(info, pdf.find("%%EOF")) << "in the first trailer";
    EXPECT_NE(pdf.find("<<>>"), std::string::npos);
}

std::string GrayPixel(char value)
{
    return "<< /Width 1 /Height 1 /ColorSpace 10 0 R /BitsPerComponent 8 /Length 1 >>\nstream\n" +
           std::string(1, value) + "\nendstream";
}

// An article over two pages: its information dictionary and what it refers to are written as
// one run, described by the thread-information hint table. The pages' thumbnails share their
// colour space, which the thumbnail table lists as their shared object.
TEST_F(LinSource, ThreadInformationAndSharedThumbnailObjectsGetTheirTables)
{
    std::string pdf = Linearize(Classic(
        {"<< /Type /Catalog /Pages 2 0 R /Threads [5 0 R] >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /B [6 0 R] /Thumb 11 0 R >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /B [7 0 R] /Thumb 12 0 R >>",
         "<< /Type /Thread /I 8 0 R /F 6 0 R >>",
         "<< /Type /Bead /T 5 0 R /N 7 0 R /V 7 0 R /P 3 0 R /R [0 0 100 100] >>",
         "<< /Type /Bead /T 5 0 R /N 6 0 R /V 6 0 R /P 4 0 R /R [0 0 100 100] >>",
         "<< /Title (A story) /Author 9 0 R >>", "(Someone)", "/DeviceGray", GrayPixel('\x80'),
         GrayPixel('\x40')},
        "/Root 1 0 R"));
    std::string path = Checked(pdf, "threads-lin.pdf");
    ASSERT_FALSE(path.empty());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/Type ?/Thread ?/I (\\d+) 0 R"))) << pdf;
    int info = std::stoi(m[1]);
    ltest::HintStream h(path);
    ltest::GenericHints a = ltest::ReadGeneric(h, "A");
    EXPECT_EQ(a.first, info);
    EXPECT_EQ(a.count, 2) << "the dictionary and its author";
    EXPECT_EQ(h.ObjectAt(a.offset), info);
    EXPECT_TRUE(h.EndsAnObject(a.offset, a.length));
    EXPECT_LT(a.offset, h.hoff) << "with the catalog, before the first page";

    ASSERT_TRUE(h.Seek("T"));
    long first = h.Bits(32);
    h.Bits(32);
    EXPECT_EQ(h.Bits(32), 2) << "two thumbnails";
    h.Skip(16 + 32 + 16 + 32 + 16);
    long shared = h.Bits(32), offset = h.Bits(32), count = h.Bits(32), length = h.Bits(32);
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/ColorSpace (\\d+) 0 R")));
    EXPECT_EQ(shared, std::stoi(m[1]));
    EXPECT_EQ(h.ObjectAt(offset), shared);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(h.EndsAnObject(offset, length));
    EXPECT_EQ(first, ltest::Refs(pdf, "/Thumb").front());
}

// A font whose descriptor, widths and file sit three and four objects deep, used by every
// page, the last page also reaching the descriptor on its own: every page's walk after the
// first meets these objects again and must count each of them for its page, or the shared
// object references of the page hints miss them.
TEST_F(LinSource, ObjectsReachedAgainCountForEveryPage)
{
    std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Shared /FirstChar 32 /LastChar 34 "
                       "/Widths 8 0 R /FontDescriptor 7 0 R >>";
    std::string file = "<< /Length 4 >>\nstream\nfont\nendstream";
    std::string pdf = Linearize(Classic(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 10 0 R /Contents 11 0 R >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 10 0 R /Contents 12 0 R >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 6 0 R >> "
         "/Properties << /P1 7 0 R >> >> /Contents 13 0 R >>",
         font, "<< /Type /FontDescriptor /FontName /Shared /Flags 32 /FontFile 9 0 R /Widths 8 0 R >>",
         "[500 600 700]", file, "<< /Font << /F1 6 0 R >> >>", Content("one"), Content("two"),
         Content("three")},
        "/Root 1 0 R"));
    std::string path = Checked(pdf, "reached-again-lin.pdf");
    ASSERT_FALSE(path.empty());
    // the font and the three objects it reaches are shared objects of pages 2 and 3; page 2
    // also shares the resource dictionary with page 1
    std::string hints;
    vtest::RunCommand("qpdf --show-linearization " + vtest::ShellQuote(path), &hints);
    struct Row
    {
        const char *page; // as qpdf counts them, from 0
        size_t shared;
    } rows[] = {{"Page 1:", 5}, {"Page 2:", 4}};
    for (const Row &r : rows)
    {
        size_t at = hints.find(r.page);
        ASSERT_NE(at, std::string::npos) << hints;
        size_t end = hints.find("Page ", at + 1);
        std::string entry = hints.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t n = 0;
        for (size_t i = entry.find("identifier"); i != std::string::npos; i = entry.find("identifier", i + 1))
            ++n;
        EXPECT_EQ(n, r.shared) << entry;
    }
}

// A source whose objects are few but whose numbers are large: the linearizer's tables follow
// the objects, not the numbers, and what the high-numbered objects hold is written as usual.
TEST_F(LinSource, TablesFollowTheObjectsNotTheirNumbers)
{
    struct Row
    {
        const char *what;
        int far; // the number of the last object
    } rows[] = {
        {"numbers just above the others", 5},
        {"a number far above the others", 2000000},
    };
    size_t peaks[2] = {0, 0};
    for (const Row &r : rows)
    {
        std::string f = std::to_string(r.far);
        std::string src = Classic(
            {"<< /Type /Catalog /Pages 2 0 R /Extra " + f + " 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + f +
                 " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"},
            "/Root 1 0 R");
        // the far object comes in an update of its own
        size_t prev = src.rfind("startxref\n") + 10;
        std::string prevxref = src.substr(prev, src.find('\n', prev) - prev);
        size_t faroff = src.size();
        src += f + " 0 obj\n" + Content("far") + "\nendobj\n";
        size_t xref = src.size();
        char line[24];
        snprintf(line, sizeof line, "%010zu 00000 n\r\n", faroff);
        src += "xref\n" + f + " 1\n" + line + "trailer\n<< /Size " + std::to_string(r.far + 1) +
               " /Root 1 0 R /Prev " + prevxref + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        env.peak = env.bytes;
        std::string pdf = Linearize(src);
        peaks[&r - rows] = env.peak;
        std::string path = Checked(pdf, (std::to_string(r.far) + "-lin.pdf").c_str());
        ASSERT_FALSE(path.empty()) << r.what;
        EXPECT_NE(vtest::PdfToText(path).find("far"), std::string::npos) << r.what;
        std::string info;
        vtest::RunCommand("qpdf --show-npages " + vtest::ShellQuote(path), &info);
        EXPECT_EQ(info, "1\n") << r.what;
    }
    EXPECT_LT(peaks[1], peaks[0] + 65536) << "the far number costs no memory";
}

// A tree that claims far more pages than the file has objects is refused as any lying
// count is, without a page table sized from the claim.
TEST_F(LinSource, ClaimedPageCountCostsNoMemory)
{
    std::string src = Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R] /Count 2000000 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
                              "/Root 1 0 R");
    std::string sound = src;
    sound.replace(sound.find("/Count 2000000"), 14, "/Count 1      ");
    size_t before = env.peak = env.bytes;
    ASSERT_EQ(Linearize(sound).substr(0, 5), "%PDF-");
    size_t sound_peak = env.peak - before;
    before = env.peak = env.bytes;
    // the count cannot be right (more pages than objects): the one page the tree holds
    std::string lin = Linearize(src);
    EXPECT_LT(env.peak - before, sound_peak + 64 * 1024) << "the claimed count took memory";
    ASSERT_EQ(lin.substr(0, 5), "%PDF-") << lin.substr(0, 40);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(lin.data(), lin.size()));
    EXPECT_NE(lin.find("/N 1"), std::string::npos) << "one page";
}

TEST_F(LinSource, RefusedSources)
{
    std::string deep = std::string(WEX_MAX_NESTING + 5, '[') + std::string(WEX_MAX_NESTING + 5, ']');
    struct Row
    {
        const char *what;
        std::vector<std::string> objs;
        std::string expect;
    } rows[] = {
        {"a page reached twice",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
          "<< /Type /Page >>"},
         "error 4302"},
        {"nesting beyond the limit",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /X " + deep + " >>"},
         "error 4302"},
        {"no pages",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"},
         "error 4100"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Linearize(Classic(r.objs, "/Root 1 0 R")).substr(0, 10), r.expect) << r.what;

    // a tree that contains itself: the entry that leads back is left out, the page stays
    std::string lin = Linearize(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>",
                                         "<< /Type /Page >>"},
                                        "/Root 1 0 R"));
    ASSERT_EQ(lin.substr(0, 5), "%PDF-") << lin.substr(0, 40);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(lin.data(), lin.size()));
    EXPECT_NE(lin.find("/N 1"), std::string::npos) << "one page";
}

} // namespace
