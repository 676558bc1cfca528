// Imported pages in PDF/VT output: the PDF/VT properties of their form XObjects and the
// identifier derived from the source page and the import options.
#include "wex_test_util.h"

#include <vector>

#include "color/icc_test_util.h"

namespace
{

std::string Q(const std::string &s)
{
    return vtest::ShellQuote(s);
}

const std::string &Press()
{
    static std::string path = [] {
        vtest::icc::Bytes b = vtest::icc::PressProfile();
        return wtest::WriteBytes("vt-press.icc", std::string(b.begin(), b.end()));
    }();
    return path;
}

// Starts a document of `docopts` with the title, creator and output intent PDF/X needs.
bool BeginPress(PDF *p, const std::string &path, const std::string &docopts)
{
    if (PDF_begin_document(p, path.c_str(), 0, docopts.c_str()) != 1)
        return false;
    PDF_set_info(p, "Title", "vt import");
    PDF_set_info(p, "Creator", "vt import test");
    return PDF_load_iccprofile(p, Press().c_str(), 0, "usage=outputintent") >= 0;
}

// A PDF/X-4 source of two pages, each a box of another colour.
const std::string &Source()
{
    static std::string path = [] {
        std::string out = vtest::TempPath("vt-source.pdf");
        PDF *p = PDF_new();
        PDF_TRY(p)
        {
            EXPECT_TRUE(BeginPress(p, out, "pdfx=PDF/X-4")) << PDF_get_errmsg(p);
            for (int i = 0; i < 2; ++i)
            {
                PDF_begin_page_ext(p, 200, 100, "trimbox={0 0 200 100}");
                PDF_setcolor(p, "fill", "cmyk", i, 1 - i, 0, 0);
                PDF_rect(p, 10, 10, 100, 50);
                PDF_fill(p);
                PDF_end_page_ext(p, "");
            }
            PDF_end_document(p, "");
        }
        PDF_CATCH(p)
        {
            ADD_FAILURE() << PDF_get_errmsg(p);
        }
        PDF_delete(p);
        EXPECT_QPDF_OK(out);
        return out;
    }();
    return path;
}

struct Import
{
    int page;
    const char *opts;
};

// A PDF/VT-1 document of two recipient records; record i places the imports of `records[i]`,
// each opened, placed and closed there. "" when it worked, else "errnum message".
std::string WriteVt(const std::string &out, const std::string &docopts,
                    const std::vector<std::vector<Import>> &records)
{
    std::string err;
    // strings live outside the try block: a raise skips destructors inside it
    const std::string opts = "pdfvt=PDF/VT-1 nodenamelist={doc record} recordlevel=1 " + docopts;
    std::vector<std::string> pageopts;
    for (const std::vector<Import> &record : records)
        for (const Import &im : record)
            pageopts.push_back(std::string("errorpolicy=exception ") + im.opts);
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        EXPECT_TRUE(BeginPress(p, out, opts)) << PDF_get_errmsg(p);
        PDF_set_option(p, "compress=0");
        int doc = PDF_open_wex_document(p, Source().c_str(), 0, "");
        size_t next = 0;
        PDF_begin_dpart(p, "");
        for (const std::vector<Import> &record : records)
        {
            PDF_begin_dpart(p, "");
            PDF_begin_page_ext(p, 200, 100, "trimbox={0 0 200 100}");
            for (const Import &im : record)
            {
                int page = PDF_open_wex_page(p, doc, im.page, pageopts[next++].c_str());
                PDF_fit_wex_page(p, page, 0, 0, "");
                PDF_close_wex_page(p, page);
            }
            PDF_end_page_ext(p, "");
            PDF_end_dpart(p, "");
        }
        PDF_end_dpart(p, "");
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        err = std::to_string(PDF_get_errnum(p)) + " " + PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return err;
}

struct FormVt
{
    std::string scope, env, xid;
};

// The PDF/VT entries of the form XObjects of the file, in object order, as qpdf reads them.
std::vector<FormVt> FormEntries(const std::string &pdf)
{
    std::string json;
    EXPECT_EQ(vtest::RunCommand("qpdf --json=2 --json-key=qpdf " + Q(pdf), &json), 0);
    auto value = [&](const std::string &obj, const char *key) {
        size_t at = obj.find(std::string("\"") + key + "\": \"");
        if (at == std::string::npos)
            return std::string();
        at += strlen(key) + 5;
        return obj.substr(at, obj.find('"', at) - at);
    };
    std::vector<FormVt> forms;
    for (size_t at = json.find("\"obj:"); at != std::string::npos;)
    {
        size_t next = json.find("\"obj:", at + 1);
        std::string obj = json.substr(at, next == std::string::npos ? next : next - at);
        if (obj.find("\"/Subtype\": \"/Form\"") != std::string::npos)
            forms.push_back({value(obj, "/GTS_Scope"), value(obj, "/GTS_Env"), value(obj, "/GTS_XID")});
        at = next;
    }
    return forms;
}

TEST(WexPdfVt, PropertiesAndIdentifiersOfImportedPages)
{
    std::string out = vtest::TempPath("vt-import.pdf");
    const char *file = "pdfvt={scope=file environment=press}";
    ASSERT_EQ(WriteVt(out, "usestransparency=false",
                      {{{1, file}, {2, file}, {1, "pdfvt={scope=record xid={my-page}}"}},
                       {{1, file}, {1, "pdfvt={scope=file environment=press} wexusebox=media"}}}),
              "");
    EXPECT_QPDF_OK(out);
    std::vector<FormVt> f = FormEntries(out);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].scope, "/File");
    EXPECT_EQ(f[0].env, "u:press");
    EXPECT_EQ(f[0].xid.substr(0, 7), "u:uuid:") << f[0].xid;
    // the same page imported the same way in another record is the same XObject
    EXPECT_EQ(f[3].xid, f[0].xid);
    // another page, or the same page with other options, is another one
    EXPECT_NE(f[1].xid, f[0].xid);
    EXPECT_NE(f[4].xid, f[0].xid);
    EXPECT_EQ(f[2].scope, "/Record");
    EXPECT_EQ(f[2].xid, "u:my-page");
    // the document stays PDF/VT with its two records
    std::string text;
    EXPECT_EQ(vtest::RunCommand("pdfinfo " + Q(out), &text), 0) << text;
    EXPECT_NE(text.find("Pages:           2"), std::string::npos) << text;
    std::string json;
    vtest::RunCommand("qpdf --json=2 --json-key=qpdf " + Q(out), &json);
    EXPECT_NE(json.find("\"/DPartRoot\""), std::string::npos);
}

TEST(WexPdfVt, BadPdfVtOptionsFailTheOpen)
{
    std::string out = vtest::TempPath("vt-import-errors.pdf");
    EXPECT_EQ(WriteVt(out, "usestransparency=false", {{{1, "pdfvt={scope=page}"}}}),
              "1414 Option 'scope' has bad keyword 'page'");
}

} // namespace
