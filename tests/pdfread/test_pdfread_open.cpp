// Opening source documents: the errors of header, cross-reference data, trailer and
// encryption with their texts, and the faults a hostile file must not reach (huge /Size,
// object streams that refer into each other, decompression bombs, negative widths).
#include <zlib.h>

#include "reader_test_util.h"
#include "support/warning_log.h"

namespace
{

using rtest::Classic;
using rtest::ReaderTest;
using rtest::XrefStreamFile;

using rtest::kCatalog;
using rtest::kPages;

std::string Hex8(size_t v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "0x%08zX", v);
    return buf;
}

using ReaderOpen = ReaderTest;

TEST_F(ReaderOpen, FileErrorsNameTheFileAndTheOffset)
{
    std::string notes = rtest::WriteTemp("notes.txt", "just some notes, no header here\n");
    EXPECT_EQ(OpenFile(notes), 1054);
    EXPECT_EQ(Msg(), "'" + notes + "' does not appear to be a PDF file");

    std::string empty = rtest::WriteTemp("e.pdf", "");
    EXPECT_EQ(OpenFile(empty), 4200);
    EXPECT_EQ(Msg(), "PDF file '" + empty + "' is empty");

    // /Root missing: reported at the ">>" that ends the trailer
    std::string noroot = Classic({kCatalog, kPages}, "");
    std::string x = rtest::WriteTemp("x.pdf", noroot);
    size_t at = noroot.find(">>", noroot.find("trailer"));
    EXPECT_EQ(OpenFile(x), 4366);
    EXPECT_EQ(Msg(), "Missing entry /Root in trailer dict (file '" + x + "' at offset " + Hex8(at) + ")");

    // the same from client procedures
    EXPECT_EQ(Open(noroot), 4366);
    EXPECT_EQ(Msg(), "Missing entry /Root in trailer dict (file '-- callback --' at offset " +
                         Hex8(at) + ")");
}

TEST_F(ReaderOpen, HeaderIsFoundWithinTheFirst32KiB)
{
    std::string good = Classic({kCatalog, kPages}, "/Root 1 0 R");
    // junk before the header moves every stated offset by its length
    ASSERT_EQ(Open(Classic({kCatalog, kPages}, "/Root 1 0 R", std::string(20000, 'j'))), 0) << Msg();
    EXPECT_EQ(wex_get_srcfile(ctx)->root, 1);
    ASSERT_EQ(wex_goto_object(ctx, 2), 1);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_dict_open);

    EXPECT_EQ(Open(std::string(32768, ' ') + good), 1054) << "beyond 32 KiB";
    EXPECT_EQ(Open(std::string(100, ' ') + "%PDF-1.4"), 1054) << "a header in the last 8 bytes";
    EXPECT_EQ(Open("%PDF-1."), 1054);
    ASSERT_EQ(Open(good), 0);
    EXPECT_EQ(wex_get_srcfile(ctx)->version, 140);
}

TEST_F(ReaderOpen, MissingStartxrefNeedsARepair)
{
    std::string doc = Classic({kCatalog, kPages}, "/Root 1 0 R");
    size_t at = doc.rfind("startxref");
    doc.replace(at, 9, "         ");
    EXPECT_EQ(Open(doc, wex_repair_none), 4206);
    EXPECT_EQ(Msg(), "Xref table not found in file '-- callback --'");
    ASSERT_EQ(Open(doc, wex_repair_auto), 0) << Msg();
    EXPECT_EQ(wex_get_srcfile(ctx)->root, 1);
    ASSERT_EQ(wex_goto_object(ctx, 1), 1);
    // a lower-case s between startxref and %%EOF also hides startxref
    std::string comment = Classic({kCatalog, kPages}, "/Root 1 0 R");
    comment.insert(comment.rfind("%%EOF"), "% see\n");
    EXPECT_EQ(Open(comment, wex_repair_none), 4206);
}

TEST_F(ReaderOpen, CrossReferenceFaultsAreRefused)
{
    struct
    {
        std::string doc;
        int repair;
        int errnum;
        const char *what;
    } rows[] = {
        {XrefStreamFile({kCatalog, kPages}, {}, "[1 6 1]"), wex_repair_none, 4316, "a width above 5"},
        {XrefStreamFile({kCatalog, kPages}, {}, "[1 -4 2]"), wex_repair_none, 4316,
         "a negative width"},
        {XrefStreamFile({kCatalog, kPages}, {}, "[0 0 0]"), wex_repair_none, 4316,
         "entries of no bytes"},
    };
    for (auto &r : rows)
    {
        EXPECT_EQ(Open(r.doc, r.repair), r.errnum) << r.what << ": " << Msg();
    }
    // a /Prev that leads back to the same table
    std::string loop = Classic({kCatalog, kPages}, "/Root 1 0 R /Prev 9");
    size_t xref = loop.find("xref");
    loop.replace(loop.find("/Prev 9"), 7, "/Prev " + std::to_string(xref));
    EXPECT_EQ(Open(loop, wex_repair_none), 4218) << Msg();
}

TEST_F(ReaderOpen, HugeSizeOrObjectNumberCostsNoMemory)
{
    // a table claiming two billion objects, and a header with a huge object number
    std::string doc = Classic({"<< /Type /Catalog /Pages 1 0 R >>"}, "/Root 1 0 R");
    doc.replace(doc.find("/Size 2"), 7, "/Size 2000000000");
    ASSERT_EQ(Open(doc, wex_repair_none), 0) << Msg();
    EXPECT_EQ(wex_xref_count(ctx), 2000000000);
    EXPECT_EQ(wex_xref_get_type(ctx, 1999999999, -1), -1);
    EXPECT_EQ(wex_goto_object(ctx, 1999999999), 0);
    EXPECT_LT(env.peak, (size_t)1 << 20);

    std::string big = "%PDF-1.4\n33554427 0 obj\n<< /Type /Catalog /Pages 33554427 0 R >>\nendobj\ntrailer\n<< /Root "
                      "33554427 0 R >>\n";
    ASSERT_EQ(Open(big, wex_repair_auto), 0) << Msg();
    EXPECT_EQ(wex_xref_count(ctx), 33554428);
    ASSERT_EQ(wex_goto_object(ctx, 33554427), 1);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_dict_open);
    EXPECT_LT(env.peak, (size_t)1 << 20);

    // a stream of that number: its measured length costs no table either
    std::string bigstream = big + "33554420 0 obj\n<< >>\nstream\nabc\nendstream\nendobj\n";
    ASSERT_EQ(Open(bigstream, wex_repair_force), 0) << Msg();
    EXPECT_EQ(wex_recomputed_length(ctx, 33554420), 3);
    EXPECT_LT(env.peak, (size_t)1 << 20);
}

// Opening reads the header, the tail and the cross-reference data, nothing of the objects;
// reading one object reads about one block more.
TEST_F(ReaderOpen, OpeningReadsOnlyTheCrossReferenceData)
{
    std::vector<std::string> objs = {kCatalog, kPages};
    for (int i = 0; i < 20000; ++i)
        objs.push_back("[" + std::to_string(i) + " (a string of some length to fill the file)]");
    std::string doc = Classic(objs, "/Root 1 0 R");
    size_t table = doc.size() - doc.find("xref\n0 ");
    ASSERT_EQ(Open(doc, wex_repair_none), 0) << Msg();
    EXPECT_LT(mem.delivered, table + 2 * 32768 + 3 * 4104) << "of " << doc.size();
    size_t before = mem.delivered;
    ASSERT_EQ(wex_goto_object(ctx, 12345), 1);
    ASSERT_EQ(wex_tok_type(ctx), wex_t_arr_open);
    wex_next_token(ctx);
    EXPECT_EQ(wex_get_int(ctx), 12342);
    EXPECT_LT(mem.delivered - before, (size_t)2 * 4104);
}

TEST_F(ReaderOpen, ObjectStreamsThatReferIntoEachOtherAreRefused)
{
    // object stream 3 takes its /N from object 4, which lies inside object stream 3
    std::string data = "4 0 5 2 7 (x)";
    std::string os = "<< /Type /ObjStm /N 4 0 R /First 8 /Length " + std::to_string(data.size()) +
                     " >>\nstream\n" + data + "\nendstream";
    std::string doc = XrefStreamFile({kCatalog, kPages, os}, {{4, 3, 0}, {5, 3, 1}});
    ASSERT_EQ(Open(doc, wex_repair_none), 0) << Msg();
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_goto_object(ctx, 5)), 4302);
    EXPECT_NE(Msg().find("PDF format error in file '-- callback --' at offset"), std::string::npos)
        << Msg();
    // the failed load left nothing behind: the same error again, no crash, no leak
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_goto_object(ctx, 5)), 4302);

    // /N larger than the data can hold
    std::string os2 = "<< /Type /ObjStm /N 1000000 /First 4 /Length 9 >>\nstream\n4 0 (x)\n\nendstream";
    ASSERT_EQ(Open(XrefStreamFile({kCatalog, kPages, os2}, {{4, 3, 0}}), wex_repair_none), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_goto_object(ctx, 4)), 4302);
}

// A chain of object streams, each taking its /N from an object inside the next: refused at a
// fixed depth with the format error, before the try levels or the stack run out.
TEST_F(ReaderOpen, LongChainsOfObjectStreamsAreCut)
{
    std::vector<std::string> objs = {kCatalog, kPages};
    std::vector<rtest::XsEntry> in;
    const int chain = 200;
    // object stream 3 + i holds object 3 + chain + i, which is /N of the stream before it
    for (int i = 0; i < chain; ++i)
    {
        int next = 3 + chain + i + 1; // the object inside the next stream
        std::string n = i + 1 < chain ? std::to_string(next) + " 0 R" : "1";
        std::string data = std::to_string(3 + chain + i) + " 0 1";
        objs.push_back("<< /Type /ObjStm /N " + n + " /First " + std::to_string(data.size() - 1) +
                       " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                       "\nendstream");
        in.push_back({3 + chain + i, 3 + i, 0});
    }
    ASSERT_EQ(Open(XrefStreamFile(objs, in), wex_repair_none), 0) << Msg();
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_goto_object(ctx, 3 + chain)), 4302);
}

// An object stream of a few hundred bytes that inflates to a gigabyte: refused by the size
// cap after a few megabytes.
TEST_F(ReaderOpen, DecompressionBombInAnObjectStreamIsRefused)
{
    z_stream zs{};
    // run-length matching deflates a gigabyte of zeros in a moment
    ASSERT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);
    std::string once;
    std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
    for (int i = 0; i < 1024; ++i)
    {
        zs.next_in = zeros.data();
        zs.avail_in = (uInt)zeros.size();
        do
        {
            zs.next_out = out.data();
            zs.avail_out = (uInt)out.size();
            deflate(&zs, i == 1023 ? Z_FINISH : Z_NO_FLUSH);
            once.append((char *)out.data(), out.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    uLongf n = compressBound(once.size());
    std::string twice(n, '\0');
    ASSERT_EQ(compress2((Bytef *)&twice[0], &n, (const Bytef *)once.data(), once.size(), 9), Z_OK);
    twice.resize(n);
    ASSERT_LT(twice.size(), (size_t)8192);
    std::string os = "<< /Type /ObjStm /N 1 /First 4 /Filter [/FlateDecode /FlateDecode] /Length " +
                     std::to_string(twice.size()) + " >>\nstream\n" + twice + "\nendstream";
    ASSERT_EQ(Open(XrefStreamFile({kCatalog, kPages, os}, {{4, 3, 0}}), wex_repair_none), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_goto_object(ctx, 4)), 4302);
    EXPECT_LT(env.peak, (size_t)64 << 20);
}

TEST_F(ReaderOpen, PredictorRowSizeIsCheckedIn64Bits)
{
    std::string s = "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2147483647 "
                    "/Colors 256 /BitsPerComponent 16 >> /Length 1 >>\nstream\nx\nendstream";
    ASSERT_EQ(Open(Classic({kCatalog, kPages, s}, "/Root 1 0 R"), wex_repair_none), 0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_istr_delete(wex_istr_open(ctx, 0))), 4330);
    EXPECT_EQ(Msg(), "Illegal combination of 16 bpc, 256 colors in stream object 3");
}

TEST_F(ReaderOpen, UnsupportedEncryptionIsRecordedNotRaised)
{
    std::string o(32, 'o'), u(32, 'u');
    auto enc = [&](const std::string &vr)
    {
        return "<< /Filter /Standard " + vr + " /P -4 /O (" + o + ") /U (" + u + ") >>";
    };
    struct
    {
        std::string dict;
        const char *message;
    } rows[] = {
        {enc("/V 2 /R 2 /Length 128"),
         "Document '-- callback --' is encrypted with an unsupported algorithm (/V 2, /R 2)"},
        {enc("/V 4 /R 4 /CF << /StdCF << /CFM /None >> >>"),
         "Document '-- callback --' is encrypted with an unsupported algorithm (/V 4, /R 4)"},
        {"<< /Filter /Private /V 7 >>",
         "Document '-- callback --' is encrypted with an unsupported algorithm (/V 7, /R 0)"},
    };
    for (auto &r : rows)
    {
        std::string doc = Classic({kCatalog, kPages, r.dict}, "/Root 1 0 R /Encrypt 3 0 R /ID "
                                                              "[<00112233445566778899aabbccddeeff> <00>]");
        ASSERT_EQ(Open(doc), 0) << Msg();
        EXPECT_EQ(pdc_get_errnum(pdc), 4388);
        EXPECT_EQ(Msg(), r.message);
        EXPECT_EQ(wex_get_srcfile(ctx)->access, 0);
    }
    // /Length 40 with /V 2 /R 2 is the 40-bit RC4 of revision 2
    std::string doc40 = Classic({kCatalog, kPages, enc("/V 2 /R 2 /Length 40")},
                                "/Root 1 0 R /Encrypt 3 0 R /ID [<00112233445566778899aabbccddeeff> <00>]");
    ASSERT_EQ(Open(doc40), 0) << Msg();
    EXPECT_EQ(wex_get_srcfile(ctx)->cryptcode, 1);
    EXPECT_EQ(wex_get_srcfile(ctx)->access, 0) << "the invented /O and /U match no password";
}

TEST_F(ReaderOpen, StreamLengthFaults)
{
    // no /Length: the data end at "endstream"; a /Length beyond the file is cut at its end
    std::string nolen = "<< /Filter /ASCIIHexDecode >>\nstream\n48656C6C6F>\nendstream";
    ASSERT_EQ(Open(Classic({kCatalog, kPages, nolen}, "/Root 1 0 R"), wex_repair_none), 0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    wex_istr *s = wex_istr_open(ctx, 0);
    ASSERT_NE(s, nullptr);
    pdc_byte buf[64];
    EXPECT_EQ(wex_istr_read(s, buf, sizeof buf), 5);
    EXPECT_EQ(std::string((char *)buf, 5), "Hello");
    wex_istr_delete(s);

    // a negative /Length with no "endstream" to measure by
    std::string neg = "<< /Length -3 >>\nstream\nabc\n";
    ASSERT_EQ(Open(Classic({kCatalog, kPages, neg}, "/Root 1 0 R"), wex_repair_none), 0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_istr_native(ctx)), 4360);

    std::string huge = "<< /Length 99999999999 >>\nstream\nabc\nendstream";
    ASSERT_EQ(Open(Classic({kCatalog, kPages, huge}, "/Root 1 0 R"), wex_repair_none), 0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    s = wex_istr_native(ctx);
    ASSERT_NE(s, nullptr);
    int got = 0, r;
    while ((r = wex_istr_read(s, buf, sizeof buf)) > 0)
        got += r;
    EXPECT_LT(got, (int)data.size());
    wex_istr_delete(s);
}

} // namespace

namespace
{

// What the open writes to the reader's log class: each row a file, a repair mode and a level;
// the lines that level must show and the lines it must not.
TEST_F(ReaderOpen, TracesOfTheOpenInTheReaderLog)
{
    const std::string classic = Classic({kCatalog, kPages}, "/Root 1 0 R");
    std::string wrong_startxref = classic;
    wrong_startxref.replace(wrong_startxref.rfind("startxref\n") + 10, 1, "9");
    // a duplicate of object 2, a bogus object number, and a stream without /Length
    std::string damaged = "%PDF-1.4\n1 0 obj\n" + kCatalog + "\nendobj\n2 0 obj\n<< >>\nendobj\n" +
                          "2 0 obj\n" + kPages + "\nendobj\n99999999 0 obj\n(bogus)\nendobj\n" +
                          "3 0 obj\n<< >>\nstream\nabcde\nendstream\nendobj\n" +
                          "trailer\n<< /Size 4 /Root 1 0 R >>\n%%EOF\n";
    std::string no_trailer = "%PDF-1.4\n1 0 obj\n" + kCatalog + "\nendobj\n%%EOF\n";
    const std::string xrefstream = XrefStreamFile({kCatalog, kPages}, {});
    // an incremental update whose table points back at the first one
    size_t oldxref = classic.rfind("xref\n0 ");
    std::string update = classic;
    size_t obj3 = update.size();
    update += "3 0 obj\n(new)\nendobj\n";
    size_t newxref = update.size();
    char entry[24];
    snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", obj3);
    update += "xref\n3 1\n" + std::string(entry) + "trailer\n<< /Size 4 /Root 1 0 R /Prev " +
              std::to_string(oldxref) + " >>\nstartxref\n" + std::to_string(newxref) + "\n%%EOF\n";
    struct
    {
        const char *what;
        const std::string *file;
        int repair;
        const char *classes;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {"a classic table at level 1", &classic, wex_repair_none, "wex 1",
         {"\tSize entry in trailer: 3\n", "\tseeking to xref subsection #0 at offset 0x",
          "\tchecking xref subsection #0 boundaries: idx1 0 idx2 3 n_objects 3\n",
          "\tadjusted xref subsection #0 boundaries: idx1 0 idx2 3 n_objects 3\n",
          "\tafter reading 1 xref subsections: count of seen xref entries 3, expected 3\n",
          "\txref table read successfully, adjusted Size is 3\n"},
         {"search_trailer", "xref dump", "skipping"}},
        {"level 5 adds the trailer search and the dump", &classic, wex_repair_none, "wex 5",
         {"\tsearch_trailer: fast trailer search Skipping subsection 1, 58 bytes from offset 0x",
          "\tsearch_trailer: fast trailer search successful\n", "\txref dump:\n",
          "\t0 loc_type=type0\n", "\t1 loc_type=type1 pos=0x00000009 gen=0\n"},
         {}},
        {"a wrong startxref rebuilt automatically", &wrong_startxref, wex_repair_auto, "wex 1",
         {"\treading xref failed, starting automatic xref rebuild (error number ",
          "\tone trailer found - using it\n", "\txref rebuild successful\n"},
         {"\tstarting forced xref rebuild\n"}},
        {"a forced rebuild", &classic, wex_repair_force, "wex 1",
         {"\tstarting forced xref rebuild\n", "\txref rebuild successful\n"},
         {"reading xref failed"}},
        {"an intact cross-reference stream is not rebuilt", &xrefstream, wex_repair_force, "wex 1",
         {"\tkeeping the intact /XRef stream under 'repair=force'\n",
          "\treading xref stream at offset 0x"},
         {"rebuild"}},
        {"the scan of a damaged file at level 1", &damaged, wex_repair_force, "wex 1",
         {"\tfound duplicate '2 0 obj' - using the last one\n",
          "\tskipping object with bogus obj_id 99999999 at offset 0x"},
         {"\tfound object", "skipping stream"}},
        {"the scan of a damaged file at level 5", &damaged, wex_repair_force, "wex 5",
         {"\tstarting xref rebuild, seeking to base 0x00000000\n",
          "\tfound first integer obj_id 1 offset 0x00000009\n",
          "\tfound second integer obj_gen 0 offset 0x0000000B\n", "\tfound object '3 0 obj'\n",
          "  skipping stream at offset=", "  calculated new stream length for object 3 as 5\n"},
         {"  skipping object at offset="}},
        {"the trailers of an update on their chain", &update, wex_repair_force, "wex 5",
         {"\twex_sanitize_trailers: original trailer count 2:\n",
          "\tfound trailer in xref chain at trailer index 1:\n\ttrailer:\n\t\txref_loc\n",
          "\tfound trailer in xref chain at trailer index 0:\n",
          "\t\tprev\t" + Hex8(oldxref) + "\n\t\tsize\t4\n",
          "\ttwo trailers found, assuming update - using second trailer\n"},
         {"new trailer count", "xref chain broken"}},
        {"a rebuild that finds no trailer", &no_trailer, wex_repair_force, "wex 1",
         {"\tstarting forced xref rebuild\n", "\txref rebuild failed\n"},
         {"\txref rebuild successful\n"}},
    };
    for (auto &r : rows)
    {
        vtest::WarningLogFile trace;
        trace.Start(pdc, r.classes);
        Open(*r.file, r.repair);
        pdc_set_logg_options(pdc, "disable");
        pdc_tmlist_cleanup(pdc);
        std::string log = trace.Text();
        for (const std::string &line : r.shown)
            EXPECT_NE(log.find(line), std::string::npos) << r.what << ": " << line << "\n" << log;
        for (const std::string &line : r.hidden)
            EXPECT_EQ(log.find(line), std::string::npos) << r.what << ": " << line << "\n" << log;
    }
    // skipping a value is level 6, with the offset of the value
    vtest::WarningLogFile trace;
    trace.Start(pdc, "wex 6");
    ASSERT_EQ(Open(classic, wex_repair_none), 0) << Msg();
    ASSERT_EQ(wex_goto_object(ctx, 2), 1);
    wex_skip_object(ctx, nullptr);
    fileloc loc = {1 + 16, 2, 0x1F3};
    wex_fileloc_trace(ctx, &loc, "at ", nullptr);
    pdc_set_logg_options(pdc, "disable");
    pdc_tmlist_cleanup(pdc);
    size_t at = classic.find("2 0 obj\n") + 8;
    EXPECT_NE(trace.Text().find("  skipping object at offset=" + std::to_string(at) + " (" +
                                Hex8(at) + ")\n"),
              std::string::npos)
        << trace.Text();
    EXPECT_NE(trace.Text().find("at fl_type 17 fl_id 2 fl_offs 0x1F3"), std::string::npos)
        << trace.Text();
}

} // namespace

namespace
{

// The open takes its password as an argument, never in an option list; at every level of the
// reader's log class, with the right, the master and a wrong password, it never shows.
TEST_F(ReaderOpen, PasswordsNeverReachTheLog)
{
    std::string plain = rtest::WriteTemp("pw-plain.pdf", Classic({kCatalog, kPages}, "/Root 1 0 R"));
    std::string enc = vtest::TempPath("pw-enc.pdf"), out;
    ASSERT_EQ(vtest::RunCommand("qpdf --encrypt s3cretUser s3cretOwner 256 -- " +
                                    vtest::ShellQuote(plain) + " " + vtest::ShellQuote(enc),
                                &out),
              0)
        << out;
    ASSERT_EQ(vtest::RunCommand("qpdf --check --password=s3cretUser " + vtest::ShellQuote(enc), &out),
              0)
        << out;
    struct
    {
        const char *pw;
        int access; // a wrong password opens nothing but the file's structure
    } rows[] = {{"s3cretUser", 1}, {"s3cretOwner", 2}, {"s3cretWrong", 0}};
    for (auto &r : rows)
        for (int repair : {wex_repair_none, wex_repair_force})
        {
            vtest::WarningLogFile trace;
            trace.Start(pdc, "wex 127 warning 1");
            ASSERT_EQ(OpenFile(enc, repair, r.pw), 0) << r.pw << " " << Msg();
            EXPECT_EQ(wex_get_srcfile(ctx)->access, r.access) << r.pw;
            if (r.access != 0)
            {
                ASSERT_EQ(wex_goto_path(ctx, "/Root/Pages/Count"), 1);
            }
            pdc_set_logg_options(pdc, "disable");
            pdc_tmlist_cleanup(pdc);
            std::string log = trace.Text();
            EXPECT_NE(log.find("trailer"), std::string::npos) << "traced at all";
            EXPECT_EQ(log.find("s3cret"), std::string::npos) << r.pw << "\n" << log;
        }
}

} // namespace
