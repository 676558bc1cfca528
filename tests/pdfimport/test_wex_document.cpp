// Opening and closing wex documents through the API: handles and their reuse, the error
// policy, passwords and info mode, in-memory copies, client procedures and the checks that
// refuse a source.
#include "wex_test_util.h"

#include <stdio.h>
#include <unistd.h>

namespace
{

using wtest::OpenWex;

const std::string &Source()
{
    static std::string path = wtest::WriteSource("wex-source.pdf", 8);
    return path;
}

// qpdf's encrypted copy of the source: user password "user", master password "owner".
const std::string &Encrypted()
{
    static std::string path;
    if (path.empty())
    {
        path = vtest::TempPath("wex-encrypted.pdf");
        wtest::Run("qpdf --encrypt user owner 256 -- " + vtest::ShellQuote(Source()) + " " +
                   vtest::ShellQuote(path));
    }
    return path;
}

struct WexDocument : ::testing::Test
{
    PDF *p = nullptr;
    void SetUp() override
    {
        p = PDF_new();
        ASSERT_EQ(vtest::QpdfCheck(Source()), ::testing::AssertionSuccess());
    }
    void TearDown() override { PDF_delete(p); }
};

TEST_F(WexDocument, HandlesCountFromZeroGrowAndComeBack)
{
    std::vector<int> h;
    for (int i = 0; i < 17; ++i)
        h.push_back(OpenWex(p, Source(), ""));
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(h[(size_t)i], i) << PDF_get_errmsg(p);
    PDF_close_wex_document(p, 0);
    PDF_close_wex(p, 5);
    EXPECT_EQ(OpenWex(p, Source(), ""), 0) << "the first free slot is taken";
    EXPECT_EQ(OpenWex(p, Source(), ""), 5);
    EXPECT_EQ(OpenWex(p, Source(), ""), 17);
    // a closed handle is no handle
    PDF_close_wex_document(p, 3);
    PDF_TRY(p)
    {
        PDF_close_wex_document(p, 3);
        ADD_FAILURE() << "a closed handle was accepted";
    }
    PDF_CATCH(p)
    {
        EXPECT_EQ(PDF_get_errnum(p), 1118);
        EXPECT_STREQ(PDF_get_errmsg(p),
                     "Handle parameter or option of type 'WEX document' has bad value 3");
    }
}

TEST_F(WexDocument, FailuresFollowTheErrorPolicy)
{
    std::string missing = vtest::TempPath("no-such-file.pdf");
    struct Case
    {
        const char *what;
        std::string path;
        std::string opts;
        int result; // handle, or minus the error raised
        int errnum; // error recorded
    };
    const Case cases[] = {
        {"missing file, legacy policy", missing, "", -1, 1016},
        {"missing file, legacy policy with wexwarning", missing, "wexwarning=true", -1016, 1016},
        {"missing file, policy return", missing, "errorpolicy=return wexwarning=true", -1, 1016},
        {"missing file, policy exception", missing, "errorpolicy=exception", -1016, 1016},
        {"no password", Encrypted(), "", -1, 3204},
        {"user password: enough to import", Encrypted(), "password=user", 0, 0},
        {"master password", Encrypted(), "password=owner", 0, 0},
        {"wrong password, minimum mode: info mode", Encrypted(), "password=x requiredmode=minimum",
         0, 0},
        {"wrong password, minimum mode, infomode false", Encrypted(),
         "password=x requiredmode=minimum infomode=false", -1, 3204},
        {"structure import is not built", Source(), "processtags={x}", -1439, 1439},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        PDF_delete(p);
        p = PDF_new();
        int r = OpenWex(p, c.path, c.opts);
        EXPECT_EQ(r, c.result) << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_get_errnum(p), c.errnum) << PDF_get_errmsg(p);
        if (c.errnum == 3204)
        {
            EXPECT_EQ(std::string(PDF_get_errmsg(p)),
                      "Wrong or missing master password for encrypted PDF document '" + c.path +
                          "'");
        }
        // a failed open that returned leaves no slot behind (after a raise the object is
        // in the error state)
        if (c.result == -1)
        {
            EXPECT_EQ(OpenWex(p, Source(), ""), 0);
        }
    }
}

TEST_F(WexDocument, InMemoryCopiesOutliveTheFile)
{
    std::string path = vtest::TempPath("wex-inmemory.pdf");
    wtest::Run("cp " + vtest::ShellQuote(Source()) + " " + vtest::ShellQuote(path));
    int doc = OpenWex(p, path, "inmemory=true");
    ASSERT_EQ(doc, 0) << PDF_get_errmsg(p);
    unlink(path.c_str());
    EXPECT_EQ(PDF_get_wex_value(p, "/Root/Pages/Count", doc, -1, 0), 8);

    // an empty file fails whatever the policy
    std::string empty = vtest::TempPath("wex-empty.pdf");
    FILE *f = fopen(empty.c_str(), "wb");
    fclose(f);
    EXPECT_EQ(OpenWex(p, empty, "inmemory=true errorpolicy=return"), -4200);
    EXPECT_EQ(std::string(PDF_get_errmsg(p)), "PDF file '" + empty + "' is empty");
}

struct Mem
{
    std::string data;
    size_t pos = 0;
};
size_t MemRead(void *opaque, void *buf, size_t n)
{
    Mem *m = static_cast<Mem *>(opaque);
    size_t k = m->pos < m->data.size() ? m->data.size() - m->pos : 0;
    k = k < n ? k : n;
    memcpy(buf, m->data.data() + m->pos, k);
    m->pos += k;
    return k;
}
int MemSeek(void *opaque, long off)
{
    Mem *m = static_cast<Mem *>(opaque);
    if (off < 0 || (size_t)off > m->data.size())
        return -1;
    m->pos = (size_t)off;
    return 0;
}

TEST_F(WexDocument, ClientProceduresAndTheirName)
{
    Mem m;
    m.data = vtest::ReadFile(Source());
    int doc = PDF_open_wex_callback(p, &m, (long)m.data.size(), MemRead, MemSeek, "");
    ASSERT_EQ(doc, 0) << PDF_get_errmsg(p);
    EXPECT_STREQ(PDF_get_wex_parameter(p, "filename", doc, -1, 0, nullptr), "-- callback --");
    Mem bad;
    bad.data = "%PDF-1.4\nnothing else";
    EXPECT_EQ(PDF_open_wex_callback(p, &bad, (long)bad.data.size(), MemRead, MemSeek,
                                    "errorpolicy=return"),
              -1);
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("-- callback --"), std::string::npos)
        << PDF_get_errmsg(p);
}

TEST_F(WexDocument, DynamicXfaFormsAreRefused)
{
    std::string path = vtest::TempPath("wex-xfa.pdf");
    FILE *f = fopen(path.c_str(), "wb");
    std::string body = "%PDF-1.7\n";
    std::vector<size_t> offs;
    auto obj = [&](const std::string &s)
    {
        offs.push_back(body.size());
        body += std::to_string(offs.size()) + " 0 obj\n" + s + "\nendobj\n";
    };
    obj("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA [(x) 4 0 R] >> "
        "/NeedsRendering true >>");
    obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    obj("<< /Length 0 >>\nstream\n\nendstream");
    size_t xref = body.size();
    body += "xref\n0 5\n0000000000 65535 f \n";
    for (size_t o : offs)
    {
        char line[32];
        snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        body += line;
    }
    body += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    fwrite(body.data(), 1, body.size(), f);
    fclose(f);
    EXPECT_QPDF_OK(path);
    EXPECT_EQ(OpenWex(p, path, "errorpolicy=exception"), -4612);
    EXPECT_EQ(std::string(PDF_get_errmsg(p)),
              "Dynamic XFA form '" + path + "' cannot be processed as PDF document");
}

} // namespace
