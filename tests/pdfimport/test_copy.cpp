// The object copier: value texts as written, lengths through references, dropped crypt
// filters, nesting limits, and a whole source rewritten under new numbers that independent
// readers accept with its filtered streams intact.
#include <zlib.h>

#include "import_test_util.h"

namespace
{

using itest::ImportTest;
using rtest::Classic;

using Copier = ImportTest;

// A one-shot zlib compression: compressBound gives the largest size the result can have, so
// compress cannot run out of room in the buffer.
std::string Deflate(const std::string &in)
{
    uLongf size = compressBound(in.size());
    std::string out(size, '\0');
    // `size` goes in as the capacity and comes back as the number of bytes written. Without the
    // cut to it, the unused NUL bytes would count as stream data and enter the /Length values
    // built from the string's size.
    compress((Bytef *)&out[0], &size, (const Bytef *)in.data(), in.size());
    out.resize(size);
    return out;
}

// One source serves all rows. An object's number is its place in the list, counted from 1: object
// 3 is the integer 1234, object 7 the deep nesting. In object 4, `3 0 R` therefore becomes 1234,
// while `2 0 R` leads to a dictionary and stays a reference.
TEST_F(Copier, ValuesAreWrittenAsReadWithIntegersThroughReferences)
{
    std::string nums;
    std::string expect_nums = "[";
    for (int i = 0; i < 120; ++i)
    {
        nums += std::to_string(i) + " ";
        // With items 0 to 119 the breaks fall before 49 and 98. The break comes on top of the
        // space, so the text there reads "48", newline, space, "49".
        if (i > 0 && i % 49 == 0)
            expect_nums += "\n";
        // The first number follows the bracket directly; the bracket already separates it.
        expect_nums += (i > 0 ? " " : "") + std::to_string(i);
    }
    expect_nums += "]";
    // Five levels more than the limit, with as many closing as opening brackets, so only the depth
    // can make the copy fail.
    std::string deep = std::string(WEX_MAX_NESTING + 5, '[') + std::string(WEX_MAX_NESTING + 5, ']');
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [] /Count 0 >>", "1234",
                            "[3 0 R /a /b (xy) .5 +7 -3 true null false 2 0 R [] <<>>]",
                            "<< /Length 3 0 R /Sub << /K [1 2] /N /A#20B >> /S (a\\)b) >>",
                            "[" + nums + "]", deep,
                            "<< /Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /StdCF >> "
                            "null] >>",
                            "<< /Filter /Crypt /DecodeParms << /Name /StdCF >> /X 1 >>",
                            "<< /Type /XObject /Filter [/FlateDecode] >>"},
                           "/Root 1 0 R")),
              0)
        << Msg();
    // `obj` is the source object to copy, `flags` the wex_cf_ bits given to the copier, and
    // `expect` the whole text, or "error N" when the copy raises. Object 9 stands in two rows,
    // with and without the crypt flag, so the pair shows that the flag alone decides.
    struct Row
    {
        const char *what;
        int obj, flags;
        std::string expect;
    } rows[] = {
        {"array items: a space only before numbers, keywords and references", 4, 0,
         "[1234/a/b(xy) .5 7 -3 true null false 2 0 R[]<<>>]"},
        {"dictionary keys and values, /Length through its reference", 5, 0,
         "<</Length 1234/Sub<</K[1 2]/N/A#20B>>/S(a\\)b)>>"},
        {"a newline before every 49th array item", 6, 0, expect_nums},
        {"nesting beyond the limit", 7, 0, "error 4302"},
        {"embedded-file crypt filter dropped from a filter array", 8, wex_cf_effcrypt,
         "<</Filter[/FlateDecode]/DecodeParms[null]>>"},
        {"embedded-file crypt filter dropped with its parameters", 9, wex_cf_effcrypt, "<</X 1>>"},
        {"crypt filters stay without the flag", 9, 0,
         "<</Filter/Crypt/DecodeParms<</Name/StdCF>>/X 1>>"},
        {"/Type left out", 10, wex_cf_notype, "<</Filter[/FlateDecode]>>"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CopyText(r.obj, r.flags), r.expect) << r.what;
}

// A source of two pages below an intermediate node that holds the inherited MediaBox and
// Resources; the contents are deflated, one with its /Length in an object of its own.
std::string TwoPageSource()
{
    // Only c1 has its size in an object of its own, object 9, which stands after the stream that
    // needs it. c2 states its size directly, so both forms of /Length pass through one rewrite.
    std::string c1 = Deflate("BT /F1 24 Tf 72 700 Td (First page) Tj ET\n");
    std::string c2 = Deflate("BT /F1 24 Tf 72 700 Td (Second page) Tj ET\n");
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
                    "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 400 "
                    "800] /Resources << /Font << /F1 6 0 R >> >> >>",
                    "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>",
                    "<< /Type /Page /Parent 3 0 R /Contents 8 0 R /Rotate 90 >>",
                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                    "<< /Filter /FlateDecode /Length 9 0 R >>\nstream\n" + c1 + "\nendstream",
                    "<< /Length " + std::to_string(c2.size()) +
                        " /Filter /FlateDecode >>\nstream\n" + c2 + "\nendstream",
                    std::to_string(c1.size())},
                   "/Root 1 0 R");
}

// Rewrites the source under new numbers: the catalog is queued, then everything it reaches.
std::string Rewrite(Copier *t, int *streams)
{
    t->OpenOutput(false);
    // The output id of the catalog is allocated first and tied to source object 1, so the trailer
    // can name it as root after the copying. wex_copy_pending is called until it returns 0; a
    // return of 2 counts as a stream. The count is added to `*streams`, which the caller must have
    // set to 0.
    int err = VTEST_ERRNUM(t->pdc, {
        int root = pdc_alloc_id(t->out);
        wex_xref_set_outid(t->ctx, 1, root);
        wex_xref_enqueue(t->ctx, 1);
        int r;
        while ((r = wex_copy_pending(t->out, t->ctx)) != 0)
            *streams += r == 2;
        pdc_write_xref_trailer(t->out, 0, root);
        pdc_close_output(t->out, 0);
    });
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // string does not allow.
    EXPECT_EQ(err, 0) << t->Msg();
    return t->Fetch();
}

// Two sources go through Rewrite in turn: the first is judged by outside readers, the second by
// the text of its catalog.
TEST_F(Copier, RewrittenSourceKeepsFiltersLengthsAndInheritedAttributes)
{
    ASSERT_EQ(Open(TwoPageSource()), 0) << Msg();
    // the page-tree nodes are records now: their writer puts the inherited values in
    ASSERT_NE(wex_find_page(ctx, 2), nullptr);
    int streams = 0;
    std::string pdf = Rewrite(this, &streams);
    // The two page contents, objects 7 and 8, are the only streams of the source.
    EXPECT_EQ(streams, 2);
    EXPECT_NE(pdf.find("/Filter/FlateDecode"), std::string::npos) << "filters are kept";
    // The source has nine objects. Without the length object eight are copied, so no reference may
    // reach number 9.
    EXPECT_EQ(pdf.find(" 9 0 R"), std::string::npos) << "the length object is read through";
    std::string path = rtest::WriteTemp("rewritten.pdf", pdf);
    EXPECT_QPDF_OK(path);
    std::string text = vtest::PdfToText(path);
    EXPECT_NE(text.find("First page"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
    std::string info;
    ASSERT_EQ(vtest::RunCommand("pdfinfo -f 1 -l 2 " + vtest::ShellQuote(path), &info), 0);
    // Neither page has a MediaBox of its own. 400 x 800 can only come from the intermediate node,
    // so this shows that the inherited value reached the page.
    EXPECT_NE(info.find("Page    1 size:  400 x 800"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 rot:   90"), std::string::npos) << info;

    // each object once, references to missing objects as null
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R /A [3 0 R 3 0 R 44 0 R] >>",
                            "<< /Type /Pages /Kids [] /Count 0 >>", "<< /Shared true >>"},
                           "/Root 1 0 R")),
              0);
    // The first output is released before Rewrite opens the next one, and the pointer is cleared
    // so that `out` does not name freed memory in between.
    pdc_cleanup_output(out);
    pdc_free(pdc, out);
    out = nullptr;
    streams = 0;
    pdf = Rewrite(this, &streams);
    // The catalog becomes object 1, the page tree 2 and the shared dictionary 3. Both entries of
    // /A carry the same number because the dictionary is copied once; object 44 does not exist in
    // the source and turns into null.
    EXPECT_NE(pdf.find("/A[3 0 R 3 0 R null]"), std::string::npos) << pdf;
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
}

// A stream whose /Length is no number is copied with the length measured up to "endstream";
// with nothing to measure by, or in strict mode, the copy fails with 4360 and the queue
// can be released.
TEST_F(Copier, StreamWithoutUsableLengthIsMeasured)
{
    struct Row
    {
        const char *what;
        const char *stream;
        int strict;
        int errnum;
    } rows[] = {
        {"a name as /Length", "<< /Length /Wrong >>\nstream\nabc\nendstream", 0, 0},
        {"strict mode", "<< /Length /Wrong >>\nstream\nabc\nendstream", 1, 4360},
        {"no endstream to measure by", "<< /Length /Wrong >>\nstream\nabc\n", 0, 4360},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R /S 3 0 R >>",
                                "<< /Type /Pages /Kids [] /Count 0 >>", r.stream},
                               "/Root 1 0 R"),
                       wex_repair_none),
                  0)
            << Msg();
        // Set after Open, which provides `ctx`, so strictness applies to the copying in this row.
        ctx->strict = r.strict;
        // From the second row on, the output of the row before is still there and is released
        // first.
        if (out != nullptr)
        {
            pdc_cleanup_output(out);
            pdc_free(pdc, out);
        }
        OpenOutput(true);
        // No trailer is written, as only the copied stream matters here. An error leaves the loop
        // at once, possibly with objects still queued, which is why the release further down
        // follows failed rows as well as good ones.
        int err = VTEST_ERRNUM(pdc, {
            int root = pdc_alloc_id(out);
            wex_xref_set_outid(ctx, 1, root);
            wex_xref_enqueue(ctx, 1);
            while (wex_copy_pending(out, ctx) != 0)
            {
            }
        });
        EXPECT_EQ(err, r.errnum) << Msg();
        if (err == 0)
        {
            std::string text = Fetch();
            // The measured length is 3, for "abc": the line end before endstream does not count as
            // data.
            EXPECT_NE(text.find("<</Length 3>>\nstream\nabc\nendstream"), std::string::npos) << text;
        }
        wex_copy_release_pending(out, ctx);
        // A return of -1 means that nothing is queued.
        EXPECT_EQ(wex_xref_dequeue(ctx), -1) << "the queue is empty after the release";
    }
}

} // namespace
