// The end of the file: classic table and cross-reference stream, free and unused numbers,
// the trailer with the document ID, test-run reproducibility and the output digest.
#include <zlib.h>

#include "writer_test_util.h"
#include "options/pdc_optlist.h"

namespace
{

using vtest::DocOptions;
using vtest::WriterEnv;

// Returns the table from 'xref' up to the trailer, or an empty string if there is none. The
// newline before 'xref' keeps the search from matching 'startxref'.
std::string XrefTable(const std::string &pdf)
{
    size_t a = pdf.find("\nxref\n");
    size_t b = pdf.find("trailer\n", a);
    return a == std::string::npos ? "" : pdf.substr(a + 1, b - a - 1);
}

TEST(WriterXref, ClassicTableOfNineObjects)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    for (int i = 0; i < 7; i++)
    {
        pdc_begin_obj(w.out, 0);
        pdc_puts(w.out, "null");
        pdc_end_obj(w.out);
    }
    std::string pdf = vtest::FinishDoc(w); // catalog 8, pages 9
    ASSERT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
    std::string table = XrefTable(pdf);
    EXPECT_EQ(0u, table.find("xref\n0 10\n0000000000 65535 f \n"));
    // The heading 'xref' and '0 10' take 10 bytes with their newlines, and each of the ten entries
    // takes exactly 20.
    EXPECT_EQ(10u + 20u * 10u, table.size());
    // Starts at entry 1, since entry 0 is the free head checked above. The first ten digits are
    // the offset and are skipped.
    for (size_t pos = 10 + 20; pos < table.size(); pos += 20)
        EXPECT_EQ(" 00000 n \n", table.substr(pos + 10, 10));
    EXPECT_NE(std::string::npos, pdf.find("trailer\n<</Size 10/Root 8 0 R/ID["));
}

// Numbers 4 and 7 are freed. Entry 0 names the highest free number, 7, which names 4, which names
// 0 as the end of the list. The freed entries carry generation 1, and the table and the stream
// must hold the same chain.
TEST(WriterXref, FreedNumbersFormADescendingChain)
{
    for (int objstm : {0, 1})
    {
        WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.objstm_kinds = objstm ? PDC_OBJSTM_XREF : 0;
        vtest::OpenDoc(w, oc);
        pdc_set_compresslevel(w.out, 0);
        for (int i = 1; i <= 8; i++)
        {
            int n = pdc_alloc_id(w.out);
            if (i == 4 || i == 7)
            {
                pdc_free_objid(w.out, n);
                continue;
            }
            pdc_begin_obj(w.out, n);
            pdc_puts(w.out, "null");
            pdc_end_obj(w.out);
        }
        std::string pdf = vtest::FinishDoc(w);
        ASSERT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
        if (!objstm)
        {
            std::string t = XrefTable(pdf);
            // The heading takes 10 bytes here too, as the numbers run from 0 to 10: 'xref' and '0
            // 11' with newlines.
            auto line = [&](int n) { return t.substr(10 + 20 * (size_t)n, 20); };
            EXPECT_EQ("0000000007 65535 f \n", line(0));
            EXPECT_EQ("0000000004 00001 f \n", line(7));
            EXPECT_EQ("0000000000 00001 f \n", line(4));
        }
        else
        {
            // Rows of 1 + w + 2 bytes, unfiltered at level 0.
            size_t d = pdf.find("/Type/XRef/W[1 ");
            ASSERT_NE(std::string::npos, d);
            EXPECT_EQ(std::string::npos, pdf.find("/DecodeParms", d));
            // The searched text is 15 characters long, so this is the digit of the second field's
            // width.
            size_t wid = (size_t)(pdf[d + 15] - '0');
            size_t rl = wid + 3;
            // Twelve rows: entry 0, the eight numbers, the catalog, the page tree and the
            // cross-reference stream itself.
            std::string rows = pdf.substr(pdf.find("stream\n", d) + 7, rl * 12);
            // Builds the expected row: one byte for the type, wid bytes for the second field with
            // the highest byte first, two for the third. With wid 2, row(0, 7, 65535) is 00 00 07
            // FF FF.
            auto row = [&](int type, int f2, int f3)
            {
                std::string r(1, (char)type);
                for (size_t i = wid; i-- > 0;)
                    r += (char)((f2 >> (8 * i)) & 0xFF);
                return r + (char)(f3 >> 8) + (char)(f3 & 0xFF);
            };
            EXPECT_EQ(row(0, 7, 65535), rows.substr(0, rl));
            EXPECT_EQ(row(0, 0, 1), rows.substr(rl * 4, rl));
            EXPECT_EQ(row(0, 4, 1), rows.substr(rl * 7, rl));
        }
    }
}

TEST(WriterXref, UnusedNumberBecomesANullObject)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    // Neither written nor freed, unlike the numbers of the previous test; the output fills it with
    // a null object when the document ends.
    int unused = pdc_alloc_id(w.out);
    std::string pdf = vtest::FinishDoc(w);
    std::string obj = std::to_string(unused) + " 0 obj\nnull % unused object\n\nendobj\n";
    EXPECT_NE(std::string::npos, pdf.find(obj));
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
}

TEST(WriterXref, CrossReferenceStreamEndsTheFile)
{
    WriterEnv w;
    DocOptions o;
    o.objstm = 1;
    std::string pdf = vtest::SmallDocInMemory(w, o);
    ASSERT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
    EXPECT_EQ(std::string::npos, pdf.find("\nxref\n"));
    EXPECT_EQ(std::string::npos, pdf.find("trailer"));
    // Follows the file as a reader does: the last startxref gives the offset, whose digits begin
    // 10 characters further on, and the object must start exactly there.
    size_t sx = pdf.rfind("startxref\n");
    long long start = atoll(pdf.c_str() + sx + 10);
    std::string tail = pdf.substr((size_t)start);
    EXPECT_EQ(std::to_string(atoi(tail.c_str())) +
                  " 0 obj\n<</Filter/FlateDecode/Type/XRef/W[1 2 2]/Size ",
              tail.substr(0, tail.find("/Size ") + 6));
    // /Length padded with blanks to ten characters.
    size_t len = tail.find("/Length ");
    ASSERT_NE(std::string::npos, len);
    std::string field = tail.substr(len + 8, 10);
    EXPECT_EQ(10u, field.size());
    // With '123' and seven blanks both searches give 3: digits come first and blanks follow at
    // once.
    EXPECT_EQ(field.find_first_of(' '), field.find_first_not_of("0123456789"));
    EXPECT_EQ(">>\nstream\n", tail.substr(len + 18, 10));
    // The predictor works on whole rows, so the columns are the sum of the widths, 1 + 2 + 2.
    EXPECT_NE(std::string::npos, tail.find("/DecodeParms<</Columns 5/Predictor 12>>"));
    EXPECT_EQ("\nendstream\nendobj\nstartxref\n" + std::to_string(start) + "\n%%EOF\n",
              tail.substr(tail.find("\nendstream")));
}

TEST(WriterXref, FieldWidthCoversEveryNumberNotOnlyOffsets)
{
    // 70000 freed numbers in a file of a few hundred bytes before the stream.
    WriterEnv w;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.objstm_kinds = PDC_OBJSTM_XREF;
    vtest::OpenDoc(w, oc);
    // Each free entry stores the number of the next free one. Numbers up to 70000 exceed 65535 and
    // need three bytes, although the offsets fit in two.
    for (int i = 0; i < 70000; i++)
        pdc_free_objid(w.out, pdc_alloc_id(w.out));
    std::string pdf = vtest::FinishDoc(w);
    EXPECT_LT(atoll(pdf.c_str() + pdf.rfind("startxref\n") + 10), 65536);
    EXPECT_NE(std::string::npos, pdf.find("/W[1 3 2]"));
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
}

TEST(WriterXref, DocumentIdTwoEqualStringsReproducibleInTestRun)
{
    // Both strings as 32 digits each, joined by a comma: 5 skips '/ID[<' and 2 skips '><' between
    // them. The second string therefore begins at index 33 of the result.
    auto id = [](const std::string &pdf)
    {
        size_t p = pdf.find("/ID[<");
        return pdf.substr(p + 5, 32) + "," + pdf.substr(p + 5 + 32 + 2, 32);
    };
    std::string a, b, c, d;
    {
        WriterEnv w;
        w.pdc->ptfrun = 1;
        a = vtest::SmallDocInMemory(w, DocOptions());
    }
    {
        WriterEnv w;
        w.pdc->ptfrun = 1;
        b = vtest::SmallDocInMemory(w, DocOptions());
    }
    EXPECT_EQ(a, b) << "test-run files are byte-identical";
    // The fixed ID is the MD5 of the fed bytes alone ("seed").
    EXPECT_EQ("FE4C0F30AA359C41D9F9A5F69C8C4192,FE4C0F30AA359C41D9F9A5F69C8C4192", id(a));
    {
        WriterEnv w;
        c = vtest::SmallDocInMemory(w, DocOptions());
    }
    {
        WriterEnv w;
        d = vtest::SmallDocInMemory(w, DocOptions());
    }
    std::string idc = id(c), idd = id(d);
    EXPECT_EQ(idc.substr(0, 32), idc.substr(33)) << "both strings equal in a new file";
    EXPECT_NE(idc, idd) << "random bytes make each ID unique";
    EXPECT_NE(id(a), idc);
    // Without a digest the output still writes an ID: random, or fixed in test-run mode.
    WriterEnv w;
    w.pdc->ptfrun = 1;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    pdc_init_output(&w, w.out, 170, &oc, nullptr);
    std::string e = vtest::FinishDoc(w);
    // This is the MD5 of empty input: in test-run mode nothing random is added, and nothing was
    // fed here.
    EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E,D41D8CD98F00B204E9800998ECF8427E", id(e));
    EXPECT_TRUE(vtest::QpdfCheckBuffer(e.data(), e.size()));
}

TEST(WriterXref, GivenIdStringsReplaceTheDigest)
{
    WriterEnv w;
    pdc_bstr id0, id1;
    pdc_bs_boot(w.pdc, &id0);
    pdc_bs_boot(w.pdc, &id1);
    pdc_bs_write(&id0, "\x01\x02\x03\x04", 4);
    pdc_bs_write(&id1, "\xAB\xCD", 2);
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.id0 = &id0;
    oc.id1 = &id1;
    pdc_init_output(&w, w.out, 170, &oc, nullptr);
    std::string pdf = vtest::FinishDoc(w);
    EXPECT_NE(std::string::npos, pdf.find("/ID[<01020304><ABCD>]"));
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));

    // A first string alone is kept; the second comes from the digest.
    WriterEnv w2;
    w2.pdc->ptfrun = 1;
    // Resetting the record drops id1, so only the first string is given this time.
    pdc_outctl_init(&oc);
    oc.id0 = &id0;
    pdc_init_output(&w2, w2.out, 170, &oc, nullptr);
    pdf = vtest::FinishDoc(w2);
    EXPECT_NE(std::string::npos, pdf.find("/ID[<01020304><D41D8CD98F00B204E9800998ECF8427E>]"));
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
    // The strings belong to the test and are released only after the second document, which still
    // uses id0.
    pdc_bs_shutdown(&id0);
    pdc_bs_shutdown(&id1);
}

TEST(WriterXref, DocumentIdIsLoggedWithClassApi)
{
    struct Case
    {
        const char *classes;
        bool logged;
    };
    // The api class decides: level 1 is enough, and a high output level without it logs nothing.
    const Case cases[] = {{"api=1", true}, {"api=2 output=3", true}, {"api=0 output=5", false}};
    for (const Case &c : cases)
    {
        WriterEnv w;
        w.pdc->ptfrun = 1;
        std::string log = vtest::TempPath("docid.log");
        std::string list = "header=false filename={" + log + "} classes={" + c.classes + "}";
        ASSERT_EQ(0, VTEST_ERRNUM(w.pdc, pdc_set_logg_options(w.pdc, list.c_str())));
        pdc_bstr id0;
        pdc_bs_boot(w.pdc, &id0);
        pdc_bs_write(&id0, "\x01\xAB", 2);
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.id0 = &id0;
        pdc_init_output(&w, w.out, 170, &oc, nullptr);
        std::string pdf = vtest::FinishDoc(w);
        pdc_bs_shutdown(&id0);
        EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size())) << c.classes;
        pdc_delete_logg(w.pdc);
        std::string text = vtest::ReadFile(log);
        const std::string line = "[Document ID: <01AB> <D41D8CD98F00B204E9800998ECF8427E>]\n";
        EXPECT_EQ(c.logged, text.find(line) != std::string::npos) << c.classes << ": " << text;
        remove(log.c_str());
    }
}

TEST(WriterXref, OutputDigestCoversBytesWhileOn)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    // Taken just before the digest starts, as the end is taken right after it stops, so the two
    // offsets bound exactly the digested bytes.
    pdc_off_t from = pdc_tell_out(w.out);
    pdc_init_outdigest(w.out);
    int n = pdc_begin_obj(w.out, 0);
    pdc_puts(w.out, "(digested)");
    pdc_end_obj(w.out);
    pdc_stop_outdigest(w.out);
    pdc_off_t to = pdc_tell_out(w.out);
    pdc_puts(w.out, "% not digested\n");
    pdc_byte digest[16];
    pdc_finish_outdigest(w.out, digest);
    std::string pdf = vtest::FinishDoc(w, "/D " + std::to_string(n) + " 0 R");
    pdc_MD5_CTX ctx;
    pdc_MD5_Init(&ctx);
    // Nothing was fetched before the end, so the string starts at offset 0 of the file and the
    // offsets index it directly.
    pdc_MD5_Update(&ctx, pdf.data() + from, (size_t)(to - from));
    pdc_byte expect[16];
    pdc_MD5_Final(expect, &ctx);
    EXPECT_EQ(0, memcmp(expect, digest, 16));
    EXPECT_TRUE(vtest::QpdfCheckBuffer(pdf.data(), pdf.size()));
}

} // namespace
