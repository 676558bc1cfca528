// The object query through the API on documents from our writer, rewritten by qpdf (object
// streams) and mutool: page count, sizes and fonts as pdfinfo and pdffonts see them, the
// version keys, and a document opened without its password.
#include "korb_test_util.h"
#include "../pdfimport/wex_test_util.h"

namespace
{

using ktest::Shell;

// The file is written on the first call only, because a function-local static is initialised once;
// later calls return the same path. The tests below rely on the document having three pages.
const std::string &Source()
{
    static std::string path = wtest::WriteSource("korb-api-source.pdf", 3);
    return path;
}

struct KorbApi : ::testing::Test
{
    PDF *p = nullptr;
    void SetUp() override
    {
        p = PDF_new();
        // With this policy a failed call raises an exception instead of returning an error value,
        // so the PDF_TRY blocks below see it.
        PDF_set_option(p, "errorpolicy=exception");
    }
    void TearDown() override { PDF_delete(p); }

    double Num(int doc, const char *path)
    {
        // PDF_TRY is built on setjmp, so a local changed inside it and read afterwards must be
        // volatile to have a defined value. If the request fails, -12345 comes back and matches no
        // expected result.
        volatile double v = -12345;
        PDF_TRY(p) { v = PDF_korb_get_number(p, doc, "%s", path); }
        PDF_CATCH(p) { ADD_FAILURE() << path << ": " << PDF_get_errmsg(p); }
        return v;
    }
    // The format takes one integer, normally an index; a path without %d, such as "pdfa", is
    // passed with a dummy 0.
    std::string Str(int doc, const char *fmt, int arg)
    {
        std::string v = "<error>";
        PDF_TRY(p) { v = PDF_korb_get_string(p, doc, fmt, arg); }
        PDF_CATCH(p) { ADD_FAILURE() << fmt << ": " << PDF_get_errmsg(p); }
        return v;
    }
    // The error of one request on a fresh library object (an exception leaves the object
    // usable only for its deletion): the document at `file` opened with `opts`, asked `path`
    // (with `shift` added to the handle).
    static int Errnum(const std::string &file, const char *opts, const char *path, std::string *msg,
                      int shift = 0)
    {
        PDF *q = PDF_new();
        PDF_set_option(q, "errorpolicy=exception");
        int doc = wtest::OpenWex(q, file, opts);
        EXPECT_GE(doc, 0) << PDF_get_errmsg(q);
        volatile int e = 0;
        // A nonzero `shift` turns the valid handle into one that was not opened here, which tests
        // the handle check with an otherwise good path.
        PDF_TRY(q) { PDF_korb_get_string(q, doc + shift, "%s", path); }
        PDF_CATCH(q)
        {
            // The number and text are read before q is deleted, since they belong to that object.
            // Without an exception the result is 0 and *msg keeps its old content.
            e = PDF_get_errnum(q);
            *msg = PDF_get_errmsg(q);
        }
        PDF_delete(q);
        return e;
    }
};

TEST_F(KorbApi, PagesAndFontsAgreeWithPopplerOnEveryVariant)
{
    std::string qp = vtest::TempPath("korb-api-objstm.pdf");
    std::string mu = vtest::TempPath("korb-api-mutool.pdf");
    wtest::Run("qpdf --object-streams=generate " + vtest::ShellQuote(Source()) + " " + vtest::ShellQuote(qp));
    wtest::Run("mutool clean -gg " + vtest::ShellQuote(Source()) + " " + vtest::ShellQuote(mu));
    for (const std::string &file : {Source(), qp, mu})
    {
        SCOPED_TRACE(file);
        ASSERT_EQ(vtest::QpdfCheck(file), ::testing::AssertionSuccess());
        int doc = wtest::OpenWex(p, file, "");
        ASSERT_GE(doc, 0) << PDF_get_errmsg(p);
        // The page range makes pdfinfo print one size line per page; without it there are no "Page
        // 1 size:" lines to search for.
        std::string info = Shell("pdfinfo -f 1 -l 3 " + vtest::ShellQuote(file));
        size_t at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos);
        // "Pages:" is six characters long, so atoi starts just behind it and skips the padding.
        EXPECT_EQ(Num(doc, "length:pages"), atoi(info.c_str() + at + 6));
        for (int i = 0; i < 3; ++i)
        {
            char line[64];
            // Sizes are requested as strings, so the library's number formatting must match
            // pdfinfo's digit for digit. Query indices start at 0 and pdfinfo's pages at 1, hence
            // i + 1.
            snprintf(line, sizeof line, "Page    %d size:  %s x %s pts", i + 1,
                     Str(doc, "pages[%d]/width", i).c_str(), Str(doc, "pages[%d]/height", i).c_str());
            EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
        }
        std::string fonts = Shell("pdffonts " + vtest::ShellQuote(file));
        int n = (int)Num(doc, "length:fonts");
        // With no fonts the loop below would pass without checking anything.
        ASSERT_GE(n, 1);
        for (int i = 0; i < n; ++i)
        {
            std::string full = Str(doc, "fonts[%d]/fullname", i);
            // The added space keeps a name from matching as the mere beginning of a longer one.
            EXPECT_NE(fonts.find(full + " "), std::string::npos) << full << "\n" << fonts;
            EXPECT_EQ(Str(doc, "fonts[%d]/name", i), "DejaVuSans");
        }
        EXPECT_EQ(Str(doc, "pages[%d]/label", 1), "2");
        EXPECT_EQ(Num(doc, "pages[0]/usespagetransparency"), 0);
        PDF_close_wex_document(p, doc);
    }
}

TEST_F(KorbApi, VersionKeysAndErrors)
{
    // Handle 77 belongs to no document, as nothing has been opened on p yet.
    EXPECT_EQ(PDF_korb_get_number(p, 77, "major"), PDF_MAJORVERSION) << "no document needed";
    EXPECT_EQ(PDF_korb_get_number(p, 77, "%s", "revision"), PDF_REVISION);
    EXPECT_STREQ(PDF_korb_get_string(p, 77, "version"), PDF_VERSIONSTRING);
    int doc = wtest::OpenWex(p, Source(), "");
    ASSERT_GE(doc, 0) << PDF_get_errmsg(p);
    std::string msg;
    // The failing requests go through Errnum so that p and its open document stay usable for the
    // checks that follow.
    EXPECT_EQ(Errnum(Source(), "", "pages", &msg), 4508);
    EXPECT_EQ(msg, "Array object 'pages' requires index");
    EXPECT_EQ(Errnum(Source(), "", "length:pages", &msg, 5), 1118);
    int len = -1;
    const char *data = PDF_korb_get_stream(p, doc, &len, "", "pages[%d]/contents", 0);
    ASSERT_GT(len, 0);
    // The stream is binary data, so the string is built from the returned length and not up to a
    // zero byte.
    EXPECT_NE(std::string(data, (size_t)len).find(" re"), std::string::npos);
    EXPECT_STREQ(PDF_korb_get_string(p, doc, "pdfversionstring"),
                 Shell("pdfinfo " + vtest::ShellQuote(Source()) + " | sed -n 's/^PDF version: *//p' | tr -d '\\n'").c_str());
}

TEST_F(KorbApi, InfoModeWithoutPasswordAnswersTheFile)
{
    std::string enc = vtest::TempPath("korb-api-enc.pdf");
    wtest::Run("qpdf --encrypt user owner 256 -- " + vtest::ShellQuote(Source()) + " " + vtest::ShellQuote(enc));
    int doc = wtest::OpenWex(p, enc, "infomode=true");
    ASSERT_GE(doc, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(Num(doc, "filesize"), std::stod(Shell("stat -c %s " + vtest::ShellQuote(enc))));
    EXPECT_EQ(Num(doc, "korbmode"), 0);
    std::string msg;
    // The file size is available without the password, but this request is refused. Reopened with
    // the user password below, the same key answers "none".
    EXPECT_EQ(Errnum(enc, "infomode=true", "pdfa", &msg), 4520);
    EXPECT_EQ(msg, "Can't retrieve object 'pdfa' in minimum mode");
    PDF_close_wex_document(p, doc);
    doc = wtest::OpenWex(p, enc, "password=user");
    ASSERT_GE(doc, 0) << PDF_get_errmsg(p);
    EXPECT_EQ(Num(doc, "length:pages"), 3);
    EXPECT_EQ(Str(doc, "pdfa", 0), "none");
}

} // namespace
