// The error policy of page import: a page that cannot be imported returns -1 under
// errorpolicy=return, and the output document goes on with the pages already in it.
#include <functional>

#include "wex_test_util.h"
#include "../document/doc_test_util.h"

namespace
{

const std::string &Source()
{
    static std::string path = wtest::WriteSource("policy-source.pdf", 2);
    return path;
}

// An untagged source in tagged output: its pages place as content of the active item,
// whatever "usetags" says; a page that fails is an error the policy decides.
TEST(WexErrorPolicy, StructureImportInTaggedOutputFollowsThePolicy)
{
    struct Row
    {
        const char *what;
        const char *pageopts;
        int page;
        int result; // 1 a handle, -1 returned, else the error raised
        int errnum;
        std::string msg = ""; // of a page returned as -1
    } rows[] = {
        {"default options", "errorpolicy=return", 1, 1, 0},
        {"usetags=true", "errorpolicy=return usetags=true", 1, 1, 0},
        {"usetags=false", "errorpolicy=return usetags=false", 1, 1, 0},
        {"page 9 of 2, policy return", "errorpolicy=return", 9, -1, 4100,
         "Bad page number 9 in PDF file '" + Source() + "' (the document has 2 pages)"},
        {"page 9 of 2, policy exception", "errorpolicy=exception", 9, 4100, 4100},
        {"page 0, policy return", "errorpolicy=return", 0, -1, 1106,
         "Integer parameter 'pagenumber' has bad value 0 (pages count from 1)"},
        {"page -1, the default policy", "", -1, -1, 1106,
         "Integer parameter 'pagenumber' has bad value -1 (pages count from 1)"},
        {"page 0, policy exception", "errorpolicy=exception", 0, 1106, 1106},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string out = vtest::TempPath("policy-tagged.pdf");
        PDF *p = PDF_new();
        volatile int result = 0;
        volatile int raised = 0;
        PDF_TRY(p)
        {
            PDF_begin_document(p, out.c_str(), 0, "tagged=true lang=en");
            PDF_begin_item(p, "Document", "");
            int doc = PDF_open_wex_document(p, Source().c_str(), 0, "");
            PDF_begin_page_ext(p, 300, 300, "");
            int pg = PDF_open_wex_page(p, doc, r.page, r.pageopts);
            result = pg >= 0 ? 1 : pg;
            EXPECT_EQ(PDF_get_errnum(p), r.errnum) << PDF_get_errmsg(p);
            if (pg == -1)
            {
                EXPECT_EQ(std::string(PDF_get_errmsg(p)), r.msg);
            }
            else
            {
                int fig = PDF_begin_item(p, "Figure", "Alt={an imported page}");
                PDF_fit_wex_page(p, pg, 0, 0, "boxsize={300 300} fitmethod=meet");
                PDF_end_item(p, fig);
            }
            // the document goes on after a page that failed
            PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 12);
            int para = PDF_begin_item(p, "P", "");
            PDF_show_xy(p, "after the import", 20, 20);
            PDF_end_item(p, para);
            PDF_end_page_ext(p, "");
            PDF_end_item(p, 0);
            PDF_end_document(p, "");
        }
        PDF_CATCH(p)
        {
            raised = PDF_get_errnum(p);
        }
        PDF_delete(p);
        if (raised != 0)
        {
            EXPECT_EQ(raised, r.result);
            continue;
        }
        EXPECT_EQ(result, r.result);
        EXPECT_QPDF_OK(out);
        EXPECT_NE(vtest::PdfToText(out).find("after the import"), std::string::npos);
    }
}

} // namespace

namespace
{

const std::string kContent = "0 0 1 rg 10 10 50 50 re f";

// A two-page source whose first page is sound; the second page's media box is `mediabox`,
// its /Contents `contents` and its resources `resources`, with `extra` objects from 7 on.
std::string Damaged(const std::string &name, const std::string &mediabox, const std::string &contents,
                    const std::string &resources = "<< >>", const std::vector<std::string> &extra = {})
{
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Resources << >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox " + mediabox + " /Contents " + contents +
            " /Resources " + resources + " >>",
        "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent + "\nendstream",
        "<< /Length 1 >>\nstream\nq\nendstream"};
    objs.insert(objs.end(), extra.begin(), extra.end());
    return wtest::WriteObjects(name, "1.4", objs, "/Root 1 0 R");
}

// A stream object 7 with `dict` and the content.
std::string Stream7(const std::string &dict)
{
    return "<< " + dict + " >>\nstream\n" + kContent + "\nendstream";
}

struct Outcome
{
    int result = 0; // the damaged page's handle or -1; 0 when the document was lost
    int errnum = 0;
    std::string msg;
};

// Imports page 1 of the good source, the page `page` of `bad` (opened with `openopts`) under
// errorpolicy=return, and page 2 of the good source, each on a page of its own.
Outcome ImportAround(const std::string &out, const std::string &bad, int page, const std::string &openopts = "")
{
    Outcome o;
    PDF *p = PDF_new();
    std::string opts = "errorpolicy=return " + openopts;
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, "");
        int good = PDF_open_wex_document(p, Source().c_str(), 0, "");
        for (int step = 0; step < 3; ++step)
        {
            PDF_begin_page_ext(p, 300, 300, "");
            if (step == 1)
            {
                int doc = PDF_open_wex_document(p, bad.c_str(), 0, opts.c_str());
                int pg = doc == -1 ? -1 : PDF_open_wex_page(p, doc, page, "errorpolicy=return");
                o.result = pg == -1 ? -1 : 1;
                o.errnum = PDF_get_errnum(p);
                o.msg = PDF_get_errmsg(p);
                if (pg != -1)
                    PDF_fit_wex_page(p, pg, 0, 0, "boxsize={300 300} fitmethod=meet");
                if (doc != -1)
                    PDF_close_wex_document(p, doc);
            }
            else
            {
                int pg = PDF_open_wex_page(p, good, step == 0 ? 1 : 2, "");
                PDF_fit_wex_page(p, pg, 0, 0, "boxsize={300 300} fitmethod=meet");
            }
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        o.result = 0;
        o.errnum = PDF_get_errnum(p);
        o.msg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return o;
}

// Resources that reach a damaged image, then twenty sound graphics states (one of them twice):
// the check keeps track of more objects than it lists in place.
std::string ManyResourcesThenDamage()
{
    std::string states;
    std::vector<std::string> extra;
    for (int i = 0; i < 20; ++i)
    {
        states += "/G" + std::to_string(i) + " " + std::to_string(7 + i) + " 0 R ";
        extra.push_back("<< /Type /ExtGState /LW 1 >>");
    }
    states += "/G20 7 0 R";
    extra.push_back("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                    "/ColorSpace /DeviceGray /Length 1 /Filter 5 >>\nstream\nx\nendstream");
    return Damaged("many-then-damaged.pdf", "[0 0 200 200]", "6 0 R",
                   "<< /XObject << /Im1 27 0 R >> /ExtGState << " + states + " >> >>", extra);
}

// Damage found when the page is opened fails that page only: the output keeps the pages
// before and after it.
TEST(WexErrorPolicy, DamagedPagesFailThePageNotTheDocument)
{
    const std::string big = "100000000000000000000000000000000000000000";
    struct Row
    {
        const char *what;
        std::string file;
        int errnum;
        std::string msg; // a part of the message
    } rows[] = {
        {"an unknown crypt filter",
         Damaged("crypt.pdf", "[0 0 200 200]", "7 0 R", "<< >>",
                 {Stream7("/Length 25 /Filter /Crypt /DecodeParms << /Name /Secret >>")}),
         4372, "Unknown crypt filter in stream object"},
        {"a /Filter that is no name",
         Damaged("filter-number.pdf", "[0 0 200 200]", "7 0 R", "<< >>", {Stream7("/Length 25 /Filter 5")}), 4364,
         "Unexpected token '5'"},
        {"a media box beyond what PDF can hold", Damaged("huge-box.pdf", "[0 0 " + big + " 200]", "6 0 R"), 1906,
         "Floating point number " + big + " too large for PDF"},
        {"an empty media box", Damaged("empty-box.pdf", "[0 0 0 0]", "6 0 R"), 4300, "PDF format error in file '"},
        {"a damaged image among the resources",
         Damaged("damaged-image.pdf", "[0 0 200 200]", "6 0 R", "<< /XObject << /Im1 7 0 R >> >>",
                 {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                  "/ColorSpace /DeviceGray /Length 1 /Filter 5 >>\nstream\nx\nendstream"}),
         4364, "Unexpected token '5'"},
        {"an image dictionary that lost a slash",
         Damaged("lost-slash.pdf", "[0 0 200 200]", "6 0 R", "<< /XObject << /Im1 7 0 R >> >>",
                 {"<< /Type /XObject /Subtype Image /Width 1 /Height 1 /BitsPerComponent 8 "
                  "/ColorSpace /DeviceGray /Length 1 >>\nstream\nx\nendstream"}),
         4364, "Unexpected token 'Image'"},
        {"a damaged image after many sound resources", ManyResourcesThenDamage(), 4364,
         "Unexpected token '5'"},
        {"a broken font dictionary among the resources",
         Damaged("damaged-font.pdf", "[0 0 200 200]", "6 0 R", "<< /Font << /F1 7 0 R >> >>",
                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Widths [1 2 >>"}),
         4364, "Unexpected token '>>'"},
        {"undecodable data in joined contents",
         Damaged("joined-flate.pdf", "[0 0 200 200]", "[6 0 R 7 0 R]", "<< >>",
                 {Stream7("/Length 25 /Filter /FlateDecode")}),
         4204, "Decompression error"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string out = vtest::TempPath("policy-damaged.pdf");
        Outcome o = ImportAround(out, r.file, 2);
        EXPECT_EQ(o.result, -1) << o.msg;
        EXPECT_EQ(o.errnum, r.errnum) << o.msg;
        EXPECT_NE(o.msg.find(r.msg), std::string::npos) << o.msg;
        if (o.result != 0)
        {
            EXPECT_QPDF_OK(out);
            EXPECT_EQ(vtest::PdfInfoField(out, "Pages"), "3");
            std::string text = vtest::PdfToText(out);
            EXPECT_NE(text.find("Page 1 of the import source"), std::string::npos) << text;
            EXPECT_NE(text.find("Page 2 of the import source"), std::string::npos) << text;
        }
        // the sound page of the damaged file still imports
        EXPECT_EQ(ImportAround(out, r.file, 1).result, 1);
    }
    // the box in use decides: a crop box clipped to an empty media box is a small square
    std::string cropped = Damaged("empty-media-crop.pdf", "[0 0 0 0] /CropBox [0 0 50 50]", "6 0 R");
    Outcome o = ImportAround(vtest::TempPath("policy-cropped.pdf"), cropped, 2);
    EXPECT_EQ(o.result, 1) << o.msg;
    EXPECT_QPDF_OK(vtest::TempPath("policy-cropped.pdf"));
}

// Page 2 of `pdf` rendered by poppler, as PPM bytes.
std::string RenderedPage2(const std::string &pdf)
{
    std::string out;
    vtest::RunCommand("pdftoppm -r 36 -f 2 -l 2 -singlefile " + vtest::ShellQuote(pdf) + " " +
                          vtest::ShellQuote(pdf + ".p2"),
                      &out);
    return vtest::ReadFile(pdf + ".p2.ppm");
}

// Contents whose /Length is no usable number are measured by "endstream": the page imports
// with all of its content, drawn as the sound page 1 of the same file is.
TEST(WexErrorPolicy, UnusableLengthsImportTheWholeContent)
{
    struct Row
    {
        const char *what;
        std::string length;
        std::vector<std::string> extra; // objects 8 on
    } rows[] = {
        {"missing", "", {}},
        {"negative", "/Length -5", {}},
        {"real", "/Length 25.5", {}},
        {"a reference to the stream itself", "/Length 7 0 R", {}},
        {"a reference to a missing object", "/Length 99 0 R", {}},
        {"a reference to a name", "/Length 8 0 R", {"/TwentyFive"}},
        {"a reference to a stream", "/Length 8 0 R", {"<< /Length 2 >>\nstream\n25\nendstream"}},
        {"a cycle of references", "/Length 8 0 R", {"9 0 R", "8 0 R"}},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::vector<std::string> extra = {Stream7(r.length)};
        extra.insert(extra.end(), r.extra.begin(), r.extra.end());
        std::string src = Damaged("unusable-length.pdf", "[0 0 200 200]", "7 0 R", "<< >>", extra);
        std::string damaged = vtest::TempPath("unusable-length-p2.pdf");
        std::string sound = vtest::TempPath("unusable-length-p1.pdf");
        Outcome o = ImportAround(damaged, src, 2);
        ASSERT_EQ(o.result, 1) << o.msg;
        ASSERT_EQ(ImportAround(sound, src, 1).result, 1);
        EXPECT_QPDF_OK(damaged);
        std::string got = RenderedPage2(damaged);
        EXPECT_GT(got.size(), 1000u);
        EXPECT_TRUE(got == RenderedPage2(sound)) << "page 2 differs from the sound page";
    }
}

size_t ReadNothing(void *, void *, size_t)
{
    return 0;
}
int SeekNowhere(void *, long)
{
    return 0;
}

// PDF_open_wex_callback under errorpolicy=return with procedures that deliver nothing and
// the file size `size`; -2 when it raised.
int OpenNothing(PDF *p, long size)
{
    volatile int doc = -2;
    PDF_TRY(p)
    {
        doc = PDF_open_wex_callback(p, nullptr, size, ReadNothing, SeekNowhere, "errorpolicy=return");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    return doc;
}

// An empty source fails its open under errorpolicy=return like any other bad file.
TEST(WexErrorPolicy, EmptySourcesFailTheOpenOnly)
{
    const std::string empty = wtest::WriteBytes("policy-empty.pdf", "");
    for (const char *opts : {"", "inmemory=true"})
    {
        SCOPED_TRACE(opts);
        Outcome o = ImportAround(vtest::TempPath("policy-empty-out.pdf"), empty, 1, opts);
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.errnum, 4200);
        EXPECT_EQ(o.msg, "PDF file '" + empty + "' is empty");
        EXPECT_QPDF_OK(vtest::TempPath("policy-empty-out.pdf"));
    }
    // client procedures that announce no data
    const long sizes[] = {0, -1};
    for (long size : sizes)
    {
        SCOPED_TRACE(size);
        PDF *p = PDF_new();
        EXPECT_EQ(OpenNothing(p, size), -1);
        EXPECT_EQ(PDF_get_errnum(p), 4200);
        EXPECT_STREQ(PDF_get_errmsg(p), "PDF file '-- callback --' is empty");
        PDF_delete(p);
    }
}

// The result of `open` with `opts` in a new document, or the error it raised.
int OpenIn(PDF *p, const std::function<int(PDF *, const char *)> &open, const char *opts)
{
    volatile int result = 0;
    PDF_TRY(p)
    {
        PDF_begin_document(p, "", 0, "");
        result = open(p, opts);
    }
    PDF_CATCH(p)
    {
        result = PDF_get_errnum(p);
    }
    return result;
}

// A source named by nothing is the open's own failure: the policy of its options decides
// whether it raises or returns -1.
TEST(WexErrorPolicy, OpensWithoutASourceFollowThePolicy)
{
    struct Row
    {
        const char *what;
        std::function<int(PDF *, const char *)> open;
        const char *opts;
        int result; // -1 returned, else the error raised
        const char *msg;
    } rows[] = {
        {"an empty file name", [](PDF *p, const char *o) { return PDF_open_wex_document(p, "", 0, o); },
         "errorpolicy=return", -1, "Parameter 'filename' is empty"},
        {"an empty file name with a password", [](PDF *p, const char *o) { return PDF_open_wex_document(p, "", 0, o); },
         "errorpolicy=return password=secret", -1, "Parameter 'filename' is empty"},
        {"an empty file name, policy exception",
         [](PDF *p, const char *o) { return PDF_open_wex_document(p, "", 0, o); }, "errorpolicy=exception", 1100,
         "Parameter 'filename' is empty"},
        {"no read procedure",
         [](PDF *p, const char *o) { return PDF_open_wex_callback(p, nullptr, 10, nullptr, SeekNowhere, o); },
         "errorpolicy=return", -1, "Parameter 'readproc' is empty"},
        {"no seek procedure, policy exception",
         [](PDF *p, const char *o) { return PDF_open_wex_callback(p, nullptr, 10, ReadNothing, nullptr, o); },
         "errorpolicy=exception", 1100, "Parameter 'seekproc' is empty"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        PDF *p = PDF_new();
        EXPECT_EQ(r.result, OpenIn(p, r.open, r.opts));
        EXPECT_STREQ(r.msg, PDF_get_errmsg(p));
        PDF_delete(p);
    }
}

} // namespace
