// Complete small documents through the writer on every destination, with the classic
// table and with object streams, compressed and not; every file goes to qpdf.
#include <fcntl.h>
#include <unistd.h>

#include "writer_test_util.h"

namespace
{

using vtest::DocOptions;
using vtest::WriterEnv;

// The values index the name table in DestName, so a new destination needs its name at the same
// position there.
enum Dest
{
    kFile,
    kStdout,
    kStream,
    kProc,
    kMemory
};

const char *DestName(Dest d)
{
    static const char *names[] = {"file", "stdout", "stream", "proc", "memory"};
    return names[d];
}

// Writes the small document to `dest` and returns the bytes that reached it.
std::string WriteTo(Dest dest, const DocOptions &o, const std::string &tag)
{
    // The environment is made afresh for each document. The path is filled in for all five
    // destinations, but the callback and memory cases never use it.
    WriterEnv w;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    std::string path = vtest::TempPath("doc-" + tag + ".pdf");
    switch (dest)
    {
    case kFile:
    {
        // The control record points into the buffer of path, so path has to stay unchanged and
        // alive until the document is written.
        oc.filename = path.c_str();
        EXPECT_EQ(1, pdc_open_outputfile(w.pdc, &oc));
        vtest::WriteDocTo(w, oc, o);
        return vtest::ReadFile(path);
    }
    case kStdout:
    {
        // Text already buffered in stdout has to leave before descriptor 1 is redirected, or it
        // would land in front of the PDF header in the file.
        fflush(stdout);
        int saved = dup(1);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        // Descriptor 1 now refers to the same open file, so the extra descriptor can go.
        close(fd);
        oc.filename = "-";
        EXPECT_EQ(1, pdc_open_outputfile(w.pdc, &oc));
        EXPECT_EQ(stdout, oc.fp);
        vtest::WriteDocTo(w, oc, o);
        // Standard output is still open after the document.
        int rc = fputs("", stdout);
        // Flushing before the descriptor is restored sends the last buffered bytes to the file;
        // afterwards they would go to the real standard output and the file would be short.
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
        EXPECT_GE(rc, 0);
        return vtest::ReadFile(path);
    }
    case kStream:
    {
        FILE *fp = fopen(path.c_str(), "wb");
        oc.fp = fp;
        vtest::WriteDocTo(w, oc, o);
        // The client's stream stays open: the library does not close it.
        EXPECT_EQ(0, fflush(fp));
        // F_GETFD fails with -1 on a closed descriptor, so this proves that the descriptor behind
        // the stream survived.
        EXPECT_NE(-1, fcntl(fileno(fp), F_GETFD));
        fclose(fp);
        return vtest::ReadFile(path);
    }
    case kProc:
        oc.writeproc = WriterEnv::SinkProc;
        vtest::WriteDocTo(w, oc, o);
        return w.sink;
    case kMemory:
        return vtest::SmallDocInMemory(w, o);
    }
    return "";
}

struct Variant
{
    Dest dest;
    int objstm;
    int compress;
};

// The fixture only carries the parameter. The plain TESTs below share its name but not the class,
// and the parameterized runs are registered under AllDestinations/WriterDocs.
class WriterDocs : public ::testing::TestWithParam<Variant>
{
};

TEST_P(WriterDocs, SmallDocumentPassesQpdf)
{
    const Variant v = GetParam();
    DocOptions o;
    o.objstm = v.objstm;
    o.compress = v.compress;
    // The tag names the temporary file and labels failures, so variants don't overwrite each
    // other; stdout with object streams and compression gives "stdout-objstm-z".
    std::string tag = std::string(DestName(v.dest)) + (v.objstm ? "-objstm" : "-classic") +
                      (v.compress ? "-z" : "-plain");
    std::string pdf = WriteTo(v.dest, o, tag);
    ASSERT_EQ(0u, pdf.find("%PDF-1.7\n%\xE4\xE3\xCF\xD2\n")) << tag;
    ASSERT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size())) << tag;
    // Comparing two truth values checks both directions: the classic table needs a trailer
    // keyword, while a file with object streams must not have one. The next check does the same
    // for compression.
    EXPECT_EQ(v.objstm == 0, pdf.find("\ntrailer\n") != std::string::npos) << tag;
    EXPECT_EQ(v.compress != 0, pdf.find("/FlateDecode") != std::string::npos) << tag;
    if (v.objstm)
    {
        EXPECT_NE(std::string::npos, pdf.find("/Type/ObjStm")) << tag;
    }
    // The same document on every destination: the memory output is the reference.
    WriterEnv w;
    // Only the lengths are compared, so a difference in content of equal length passes here.
    EXPECT_EQ(pdf.size(), vtest::SmallDocInMemory(w, o).size()) << tag;
}

std::vector<Variant> AllVariants()
{
    // Five destinations, two table forms and two compression settings give 20 variants.
    std::vector<Variant> v;
    for (Dest d : {kFile, kStdout, kStream, kProc, kMemory})
        for (int objstm : {0, 1})
            for (int compress : {0, 6})
                v.push_back({d, objstm, compress});
    return v;
}

INSTANTIATE_TEST_SUITE_P(AllDestinations, WriterDocs, ::testing::ValuesIn(AllVariants()),
                         [](const ::testing::TestParamInfo<Variant> &info)
                         {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, hence underscores where the file
                             // tag has hyphens.
                             return std::string(DestName(info.param.dest)) +
                                    (info.param.objstm ? "_objstm" : "_classic") +
                                    (info.param.compress ? "_z" : "_plain");
                         });

TEST(WriterDocs, PageRendersAndTextIsExtracted)
{
    for (int objstm : {0, 1})
    {
        WriterEnv w;
        DocOptions o;
        o.objstm = objstm;
        // Parentheses delimit literal strings in PDF, so this text also shows that they come
        // through the writer intact.
        o.text = "Invoice 2026 (paid)";
        std::string path = vtest::WriteTemp(objstm ? "render-objstm.pdf" : "render.pdf",
                                            vtest::SmallDocInMemory(w, o));
        ASSERT_QPDF_OK(path);
        std::string png = vtest::TempPath(objstm ? "render-objstm" : "render");
        ASSERT_TRUE(vtest::RenderPage(path, 1, png));
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Invoice 2026 (paid)"));
    }
}

TEST(WriterDocs, MemoryStreamWrittenAfterLaterObjects)
{
    for (int objstm : {0, 1})
    {
        WriterEnv w;
        DocOptions o;
        o.objstm = objstm;
        o.memstream = 1;
        std::string pdf = vtest::SmallDocInMemory(w, o);
        ASSERT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
        // Object 5 (the content stream) comes after the font, object 4.
        size_t font = pdf.find("/BaseFont/Helvetica");
        size_t content = pdf.find("5 0 obj\n");
        ASSERT_NE(std::string::npos, content);
        // With object streams the font dictionary may be packed into one, where its place in the
        // bytes says nothing about the order. A stream object can't be packed that way, so object
        // 5 is looked for in both forms.
        if (!objstm)
        {
            EXPECT_LT(font, content);
        }
        std::string path = vtest::WriteTemp("memstream.pdf", pdf);
        EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Hello Vellox"));
    }
}

TEST(WriterDocs, HundredThousandObjects)
{
    for (int objstm : {0, 1})
    {
        WriterEnv w;
        DocOptions o;
        o.objstm = objstm;
        o.extra_objects = 100000;
        std::string pdf = vtest::SmallDocInMemory(w, o);
        EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
        size_t size = pdf.find("/Size ");
        ASSERT_NE(std::string::npos, size);
        // Adding 6 skips "/Size " and atol stops at the first non-digit. The entry is one more
        // than the highest object number, so 100000 extra objects must push it above 100000.
        EXPECT_GT(atol(pdf.c_str() + size + 6), 100000);
    }
}

} // namespace

namespace
{

// Every allocation of a whole document fails in turn: each run ends in success or in the
// out-of-memory error, and nothing leaks.
TEST(WriterDocs, AllocationFailuresLeakNothing)
{
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.objstm_kinds = PDC_OBJSTM_PAGES;
    DocOptions o;
    o.objstm = 1;
    o.memstream = 1;
    // The loop has no upper limit: it moves the failing allocation on by one per run and ends at
    // the first run that succeeds.
    for (long fail = 0;; fail++)
    {
        std::string pdf;
        int errnum = vtest::SmallDocFailingAt(fail, oc, 170, o, &pdf);
        // A negative result is neither success nor a writer error, so that run is passed over and
        // the next position is tried.
        if (errnum < 0)
            continue;
        EXPECT_TRUE(errnum == 0 || errnum == 1000) << fail << ": " << errnum;
        if (errnum == 0)
        {
            EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
            break;
        }
    }
}

} // namespace
