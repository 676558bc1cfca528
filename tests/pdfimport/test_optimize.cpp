// Optimization: what merges (equal resources, fonts whose keys only differ in order, streams
// no page uses, lengths through references) and what must not (values that feed the same
// bytes without framing, graphs of another shape, different values), and documents written
// with optimize=true, judged by qpdf, pdftoppm and pdftotext.
#include "import_test_util.h"
#include "lin_test_util.h"

namespace
{

using itest::ImportTest;
using rtest::Classic;

using Optimizer = ImportTest;

// Computes /Length from the data, so the dictionary text must not bring one of its own. The line
// break before endstream is not counted: Stream("/N 1", "profile") says /Length 7.
std::string Stream(const std::string &dict, const std::string &data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// After wex_optimize, going to a merged object lands on the one it was merged into, so the current
// object number shows what became of each object.
TEST_F(Optimizer, EqualObjectsMergeIntoTheFirstAndDifferentOnesNever)
{
    // An entry's place in this list is its object number, starting at 1. The references inside the
    // strings and the rows below use those numbers, so a new entry belongs at the end; one put in
    // the middle shifts everything after it.
    std::vector<std::string> objs = {
        // 1 catalog, 2 pages, 3 the page
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Contents 26 0 R /Resources << /Font << /F1 4 0 R /F2 5 0 R "
        ">> /ExtGState << /G1 6 0 R /G2 7 0 R /G3 8 0 R /G4 20 0 R /G5 22 0 R /G6 13 0 R /G7 14 0 "
        "R /G8 15 0 R /G9 16 0 R >> /ColorSpace << /C1 9 0 R /C2 11 0 R >> /XObject << /X1 17 0 R "
        "/X2 18 0 R >> >> >>",
        // 4, 5 fonts that differ only in key order
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /BaseFont /Helvetica /Subtype /Type1 /Type /Font >>",
        // 6, 7 equal graphics states; 8 another one
        "<< /Type /ExtGState /ca 0.5 >>", "<< /Type /ExtGState /ca 0.5 >>",
        "<< /Type /ExtGState /ca 0.4 >>",
        // 9, 11 colour spaces over equal profiles 10, 12
        "[/ICCBased 10 0 R]", Stream("/N 1", "profile"), "[/ICCBased 12 0 R]",
        Stream("/N 1", "profile"),
        // 13, 14 and 15, 16: values that feed the same bytes unless framed
        "<< /A [(ab) (x)] >>", "<< /A [(a) (bx)] >>", "<< /A [/a /b] >>", "<< /A [/ab] >>",
        // 17, 18 equal images, one with its length in object 19
        Stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x"),
        "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length "
        "19 0 R >>\nstream\nx\nendstream",
        "1",
        // 20 refers twice to 21, 22 to 21 and its equal 23: another shape
        "<< /A [21 0 R 21 0 R] >>", "<< /N 1 >>", "<< /A [21 0 R 23 0 R] >>", "<< /N 1 >>",
        // 24, 25 equal streams no page uses
        Stream("/K 1", "unused"), Stream("/K 1", "unused"),
        // 26 the contents
        Stream("", "q Q"),
    };
    // Kept as a string because it is opened three times: each run of wex_optimize has to start
    // from a source in which nothing is merged yet.
    std::string pdf = Classic(objs, "/Root 1 0 R");
    // A row whose obj and target are the same number says that the object stays itself. Object 22
    // is the subtle one: its 21 and 23 are equal and would be one object after a merge, yet 20
    // names a single object twice, so the two arrays count as different.
    struct Row
    {
        const char *what;
        int obj, target;
    } rows[] = {
        {"fonts whose keys differ only in order", 5, 4},
        {"equal graphics states", 7, 6},
        {"another opacity", 8, 8},
        {"colour spaces over equal profiles", 11, 9},
        {"a profile no resource names directly", 12, 10},
        {"(ab)(x) against (a)(bx)", 14, 14},
        {"[/a /b] against [/ab]", 16, 16},
        {"a length through a reference", 18, 17},
        {"a reference repeated against two equal objects", 22, 22},
        {"equal streams no page uses", 25, 24},
        {"the first of a group stays", 4, 4},
    };
    ASSERT_EQ(Open(pdf), 0) << Msg();
    // The 6 combines 4 and 2. The run with 4 alone further down still merges 7 into 6 but leaves
    // 25 as it is, so the 2 is what brings in streams that no page uses.
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_optimize(ctx, 6, 0)), 0) << Msg();
    for (const Row &r : rows)
    {
        wex_goto_object(ctx, r.obj);
        EXPECT_EQ(wex_cur_objid(ctx), r.target) << r.what;
    }

    // the resource pass alone leaves streams no page uses alone
    ASSERT_EQ(Open(pdf), 0);
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_optimize(ctx, 4, 0)), 0) << Msg();
    // Object 25 equals 24, but neither can be reached from the page's resources, so it must still
    // be itself here. Object 7 is checked as well, to show that the resource pass did run.
    wex_goto_object(ctx, 25);
    EXPECT_EQ(wex_cur_objid(ctx), 25);
    wex_goto_object(ctx, 7);
    EXPECT_EQ(wex_cur_objid(ctx), 6);

    // recorded lengths are the stored bytes of each digested stream
    ASSERT_EQ(Open(pdf), 0);
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_optimize(ctx, 6, 1)), 0) << Msg();
    // Fatal on purpose, since the next lines index the array. Only this run passes 1 as the last
    // argument, which asks for the lengths.
    ASSERT_NE(ctx->streamlen, nullptr);
    // The index is the object number. Object 24 holds "unused", 6 bytes, and object 17 holds "x",
    // 1 byte.
    EXPECT_EQ(ctx->streamlen[24], 6);
    EXPECT_EQ(ctx->streamlen[17], 1);
}

// The page's /Resources go from 4 to 5, and the /Font entry there from 6 to 7, whose dictionary
// names the fonts 8 and 10. /XObject leads to 9, which refers to itself, so following references
// has to end there without an error and without giving up the fonts.
TEST_F(Optimizer, ResourcesReachedThroughReferencesToReferences)
{
    // /Resources and a font category behind objects that hold only a reference; 9 loops
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Resources 4 0 R >>",
                            "5 0 R", "<< /Font 6 0 R /XObject 9 0 R >>", "7 0 R",
                            "<< /F1 8 0 R /F2 10 0 R >>",
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "9 0 R",
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                           "/Root 1 0 R")),
              0);
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_optimize(ctx, 6, 0)), 0) << Msg();
    wex_goto_object(ctx, 10);
    EXPECT_EQ(wex_cur_objid(ctx), 8) << "equal fonts found through the chains";
}

TEST_F(Optimizer, DigestsAreStableAndLeaveTheCopyQueueAlone)
{
    // The objects 3 to 7 are in no page tree, because the digests are asked for directly by
    // number. Objects 3 and 4 form one cycle, 5 and 6 the same one with the keys in another order.
    // Object 7 has the keys and references of 3, but its /B leads to 3 and not back to itself.
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [] /Count 0 >>", "<< /A 4 0 R /B 3 0 R >>",
                            "<< /C [3 0 R] >>", "<< /B 5 0 R /A 6 0 R >>", "<< /C [5 0 R] >>",
                            "<< /B 3 0 R /A 4 0 R >>"},
                           "/Root 1 0 R")),
              0);
    // an object queued for copying keeps its place while digests are taken
    wex_xref_set_outid(ctx, 4, 17);
    // Object 4 is part of the graph that the digests of 3 and 7 walk, so a walk that used the
    // queue or the output numbers for its own marks would disturb this entry.
    wex_xref_enqueue(ctx, 4);
    pdc_byte a[16], b[16];
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_object_digest(ctx, 3, nullptr, a)), 0) << Msg();
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_object_digest(ctx, 5, nullptr, b)), 0) << Msg();
    EXPECT_EQ(memcmp(a, b, 16), 0) << "two cycles of the same shape";
    // Overwrites b, while a still holds the digest of object 3 for the comparison.
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_object_digest(ctx, 7, nullptr, b)), 0) << Msg();
    EXPECT_NE(memcmp(a, b, 16), 0) << "the same keys, but no cycle through 7";
    EXPECT_EQ(wex_xref_get_outid(ctx, 4), 17);
    // The queue must give back 4 and then -1 for empty. Anything else would mean that a digest had
    // taken the entry out or left visited objects behind.
    EXPECT_EQ(wex_xref_dequeue(ctx), 4);
    EXPECT_EQ(wex_xref_dequeue(ctx), -1);
}

using OptimizeDoc = vtest::DocTest;

// The number of objects qpdf sees holding `text`.
int ObjectsWith(const std::string &path, const std::string &text)
{
    std::string qdf = vtest::QdfText(path);
    int n = 0;
    // Each match starts just after an object number, and ++pos steps past it so that the next
    // search finds the next object.
    for (size_t pos = 0; (pos = qdf.find(" 0 obj\n", pos)) != std::string::npos; ++pos)
    {
        size_t end = qdf.find("endobj", pos);
        // An object counts once however often it holds the text.
        if (qdf.substr(pos, end - pos).find(text) != std::string::npos)
            ++n;
    }
    return n;
}

TEST_F(OptimizeDoc, EqualImagesBecomeOneObjectAndPagesLookTheSame)
{
    // The option twice puts the same image into the document two times, which is why the plain
    // file has two image objects and the optimized ones have one.
    ltest::DocOptions o;
    o.gstates = true;
    o.twice = true;
    std::string plain = Path("opt-plain.pdf"), opt = Path("opt.pdf"), both = Path("opt-lin.pdf");
    ASSERT_EQ(ltest::WriteDoc(p, plain, "", o), 1) << PDF_get_errmsg(p);
    ASSERT_EQ(ltest::WriteDoc(p, opt, "optimize=true", o), 1) << PDF_get_errmsg(p);
    ASSERT_EQ(ltest::WriteDoc(p, both, "optimize=true linearize=true", o), 1) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(opt);
    EXPECT_QPDF_OK(both);
    EXPECT_EQ(ltest::LinearizationProblems(both), "");
    EXPECT_EQ(ObjectsWith(plain, "/Subtype /Image"), 2);
    EXPECT_EQ(ObjectsWith(opt, "/Subtype /Image"), 1);
    EXPECT_EQ(ObjectsWith(both, "/Subtype /Image"), 1);
    EXPECT_EQ(vtest::PdfToText(opt), vtest::PdfToText(plain));
    EXPECT_LT(vtest::ReadFile(opt).size(), vtest::ReadFile(plain).size())
        << "object streams as in the plain file, one image less";
    EXPECT_NE(vtest::ReadFile(opt).find("/ObjStm"), std::string::npos);
    for (int page = 1; page <= 3; ++page)
    {
        // The same two files are overwritten for every page, so each pair has to be compared
        // before the next page is rendered.
        std::string a = plain + ".png", b = opt + ".png";
        ASSERT_TRUE(vtest::RenderPage(plain, page, a));
        ASSERT_TRUE(vtest::RenderPage(opt, page, b));
        std::string out;
        // The AE metric is the number of pixels that differ, so "0" means the two renderings are
        // identical. The null: target discards the difference image.
        vtest::RunCommand("/usr/bin/compare -metric AE " + vtest::ShellQuote(a) + " " +
                              vtest::ShellQuote(b) + " null:",
                          &out);
        EXPECT_EQ(out, "0") << "page " << page;
    }
}

TEST_F(OptimizeDoc, MemoryOutputAndEncryption)
{
    // An empty file name keeps the document in memory, to be fetched with PDF_get_buffer. It is
    // checked before p writes the next document.
    ASSERT_EQ(ltest::WriteDoc(p, "", "optimize=true"), 1) << PDF_get_errmsg(p);
    long size = 0;
    const char *data = PDF_get_buffer(p, &size);
    ASSERT_GT(size, 0);
    EXPECT_TRUE(vtest::QpdfCheckBuffer(data, (size_t)size));

    std::string path = Path("opt-secret.pdf");
    ASSERT_EQ(ltest::WriteDoc(p, path, "optimize=true userpassword=u1 masterpassword=m1"), 1)
        << PDF_get_errmsg(p);
    // Both passwords have to open the file, so the merged objects must decrypt properly whichever
    // one is used.
    for (const char *pw : {"u1", "m1"})
    {
        std::string out;
        EXPECT_EQ(0, vtest::RunCommand("qpdf --check --password=" + std::string(pw) + " " +
                                           vtest::ShellQuote(path),
                                       &out))
            << out;
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    }
    EXPECT_EQ(vtest::PdfInfoField(path, "Pages", "-upw u1"), "3");
}

} // namespace
