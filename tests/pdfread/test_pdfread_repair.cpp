// Rebuilding damaged files and the size of the cross-reference map: the trailer chain a
// rebuild keeps, and tables bounded by the entries a file holds rather than the numbers and
// counts it claims.
#include <zlib.h>

#include "reader_test_util.h"

namespace
{

// the sources, catalog and page tree of the reader's tests
using namespace rtest;

using ReaderRepair = ReaderTest;

// A file of `updates` incremental sections, each a trailer whose /Prev leads to the one
// before; every xref table is damaged, so opening it rebuilds. A stray trailer that no /Prev
// reaches comes last in the file and names another catalog. `loop`: the first section's
// /Prev leads to itself.
std::string TrailerChain(int updates, bool loop = false)
{
    std::string out = "%PDF-1.4\n1 0 obj\n" + kCatalog + "\nendobj\n2 0 obj\n" + kPages +
                      "\nendobj\n3 0 obj\n<< /Type /Catalog /Pages 2 0 R /Stray true >>\nendobj\n";
    size_t prev = 0;
    for (int i = 0; i < updates; ++i)
    {
        size_t at = out.size();
        out += "xref\n0 1\nbroken\ntrailer\n<< /Size 4 /Root 1 0 R";
        if (i > 0 || loop)
            out += " /Prev " + std::to_string(i > 0 ? prev : at);
        out += " >>\n";
        prev = at;
    }
    size_t head = prev;
    out += "xref\n0 1\nbroken\ntrailer\n<< /Size 4 /Root 3 0 R >>\n";
    out += "startxref\n" + std::to_string(head) + "\n%%EOF\n";
    return out;
}

TEST_F(ReaderRepair, RebuildKeepsTheTrailerChainOfStartxref)
{
    for (int updates : {3, 20000})
    {
        ASSERT_EQ(Open(TrailerChain(updates), wex_repair_auto), 0) << updates << ": " << Msg();
        EXPECT_EQ(wex_get_srcfile(ctx)->root, 1) << updates << " updates: the stray trailer is dropped";
    }
    // a /Prev that loops back ends the chain without dropping the trailers on it
    ASSERT_EQ(Open(TrailerChain(3, true), wex_repair_auto), 0) << Msg();
    EXPECT_EQ(wex_get_srcfile(ctx)->root, 1);
}

// A cross-reference stream (Flate, /W [1 4 0]) of /Size `size`: the catalog, the page tree
// and the stream itself in use, every other number free.
std::string FreeEntriesStream(int size)
{
    std::string out = "%PDF-1.5\n";
    size_t o1 = out.size();
    out += "1 0 obj\n" + kCatalog + "\nendobj\n";
    size_t o2 = out.size();
    out += "2 0 obj\n" + kPages + "\nendobj\n";
    size_t o3 = out.size();
    std::string data((size_t)size * 5, '\0');
    for (auto [n, off] : {std::pair<int, size_t>{1, o1}, {2, o2}, {3, o3}})
    {
        data[(size_t)n * 5] = 1;
        for (int k = 0; k < 4; ++k)
            data[(size_t)n * 5 + 1 + (size_t)k] = (char)((off >> (8 * (3 - k))) & 255);
    }
    uLongf zlen = compressBound((uLong)data.size());
    std::string z(zlen, '\0');
    compress2((Bytef *)&z[0], &zlen, (const Bytef *)data.data(), (uLong)data.size(), 9);
    z.resize(zlen);
    out += "3 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
           " /W [1 4 0] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(z.size()) +
           " >>\nstream\n" + z + "\nendstream\nendobj\nstartxref\n" + std::to_string(o3) +
           "\n%%EOF\n";
    return out;
}

TEST_F(ReaderRepair, TablesHoldOnlyTheEntriesPresent)
{
    // two million free entries in a small stream
    ASSERT_EQ(Open(FreeEntriesStream(2000000), wex_repair_none), 0) << Msg();
    EXPECT_LT(data.size(), (size_t)64 << 10);
    EXPECT_EQ(wex_xref_count(ctx), 2000000);
    EXPECT_EQ(wex_xref_get_type(ctx, 1999999, -1), 0);
    EXPECT_EQ(wex_xref_get_type(ctx, 4, -1), 0);
    EXPECT_EQ(wex_xref_get_type(ctx, 2, -1), 1);
    EXPECT_EQ(wex_goto_object(ctx, 1999999), 0);
    ASSERT_EQ(wex_goto_object(ctx, 2), 1);
    EXPECT_LT(env.peak, (size_t)4 << 20);

    // a rebuild of a 600 KB file whose one object has a number near the limit
    std::string big = "%PDF-1.4\n" + std::string(600000, '%') +
                      "\n33554427 0 obj\n<< /Type /Catalog /Pages 33554427 0 R >>\nendobj\n"
                      "1 0 obj\n[1 2 3]\nendobj\ntrailer\n<< /Root 33554427 0 R >>\n";
    env.peak = env.bytes;
    ASSERT_EQ(Open(big, wex_repair_auto), 0) << Msg();
    EXPECT_EQ(wex_xref_count(ctx), 33554428);
    ASSERT_EQ(wex_goto_object(ctx, 33554427), 1);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_dict_open);
    ASSERT_EQ(wex_goto_object(ctx, 1), 1);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_arr_open);
    EXPECT_LT(env.peak, (size_t)4 << 20);
}

// Many objects, found from the highest number down: the dense part still takes them, and an
// entry that went to the sparse table first is found after the dense part grew over it.
TEST_F(ReaderRepair, EntriesMoveIntoTheDenseTableAsItGrows)
{
    std::string doc = "%PDF-1.4\n";
    for (int n = 20000; n >= 3; --n)
        doc += std::to_string(n) + " 0 obj\n" + std::to_string(n) + "\nendobj\n";
    doc += "1 0 obj\n" + kCatalog + "\nendobj\n2 0 obj\n" + kPages +
           "\nendobj\ntrailer\n<< /Root 1 0 R >>\n";
    ASSERT_EQ(Open(doc, wex_repair_auto), 0) << Msg();
    for (int n : {3, 1500, 5000, 19999, 20000})
    {
        ASSERT_EQ(wex_goto_object(ctx, n), 1) << n;
        EXPECT_EQ(wex_tok_int(ctx), n);
    }
}

// A newer section that frees an object hides the older section's entry for it.
TEST_F(ReaderRepair, FreeEntriesOfNewerSectionsHideOlderOnes)
{
    std::string doc = Classic({kCatalog, kPages, "(kept)", "(deleted)"}, "/Root 1 0 R");
    size_t oldxref = doc.find("\nxref\n") + 1;
    size_t upd = doc.size();
    doc += "xref\n0 1\n0000000004 65535 f\r\n4 1\n0000000000 00001 f\r\n"
           "trailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(oldxref) +
           " >>\nstartxref\n" + std::to_string(upd) + "\n%%EOF\n";
    ASSERT_EQ(Open(doc, wex_repair_none), 0) << Msg();
    EXPECT_EQ(wex_xref_get_type(ctx, 4, -1), 0);
    EXPECT_EQ(wex_goto_object(ctx, 4), 0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_stringv);
}

// A value damaged so that it never ends (an array left open) would swallow the rest of the
// file: the rebuild scans that object's body token by token and finds what follows.
TEST_F(ReaderRepair, RebuildFindsWhatFollowsAnUnendingValue)
{
    std::string doc = Classic({kCatalog, kPages, "<< /Arr [1 2 [true nul", "(after)"}, "/Root 1 0 R");
    doc.replace(doc.find("startxref\n") + 10, 1, "9");
    ASSERT_EQ(Open(doc, wex_repair_auto), 0) << Msg();
    EXPECT_EQ(wex_get_srcfile(ctx)->root, 1);
    ASSERT_EQ(wex_goto_object(ctx, 4), 1);
    EXPECT_STREQ(wex_tok_string(ctx), "after");
}

// A file whose only cross-reference data is a damaged stream is rebuilt from the objects
// found, the stream's dictionary serving as the trailer; objects of object streams are found
// through their streams.
TEST_F(ReaderRepair, DamagedCrossReferenceStreamsAreRebuilt)
{
    // object 3 holds object 4 (an array) in an object stream
    std::string objstm_data = "4 0 [1 2 3]";
    std::string objstm = "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(objstm_data.size()) +
                         " >>\nstream\n" + objstm_data + "\nendstream";
    std::string good = XrefStreamFile({kCatalog, kPages, objstm}, {{4, 3, 0}});
    auto with = [&](const std::string &from, const std::string &to)
    {
        std::string d = good;
        d.replace(d.find(from), from.size(), to);
        return d;
    };
    size_t sx = good.rfind("startxref\n") + 10;
    std::string wrong_start = good.substr(0, sx) + "17\n%%EOF\n";
    struct
    {
        const char *what;
        std::string doc;
        bool none_opens; // a /Length that misses "endstream" is measured even without repair
    } rows[] = {
        {"a negative width", with("/W [1 4 2]", "/W [1 -4 2]"), false},
        {"startxref into an object", wrong_start, false},
        {"entries cut short", with("/Length " + std::to_string(7 * 6), "/Length 20"), true},
    };
    for (auto &r : rows)
    {
        EXPECT_EQ(Open(r.doc, wex_repair_none) == 0, r.none_opens) << r.what;
        for (int repair : {wex_repair_auto, wex_repair_force})
        {
            ASSERT_EQ(Open(r.doc, repair), 0) << r.what << ": " << Msg();
            EXPECT_EQ(wex_get_srcfile(ctx)->root, 1) << r.what;
            ASSERT_EQ(wex_goto_object(ctx, 2), 1) << r.what;
            EXPECT_EQ(wex_tok_type(ctx), wex_t_dict_open);
            ASSERT_EQ(wex_goto_object(ctx, 4), 1) << r.what << ": the object in the object stream";
            EXPECT_EQ(wex_tok_type(ctx), wex_t_arr_open);
        }
    }
    // of two stream dictionaries the trailer is the last one that has a /Root (a linearized
    // file's last one has none)
    std::string two = with("startxref", "6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Length 0 >>\nstream\n\n"
                                        "endstream\nendobj\nstartxref");
    two.replace(two.find("/W [1 4 2]"), 10, "/W [1 -4 2]");
    ASSERT_EQ(Open(two, wex_repair_auto), 0) << Msg();
    EXPECT_EQ(wex_get_srcfile(ctx)->root, 1);
    // an intact stream under force is read as it stands
    ASSERT_EQ(Open(good, wex_repair_force), 0) << Msg();
    EXPECT_EQ(wex_get_srcfile(ctx)->xrefstream, 5);
}

// The decoded data of the stream object n, or "<error N>".
std::string StreamData(pdc_core *pdc, wex_context *ctx, int n)
{
    std::string data;
    int e = VTEST_ERRNUM(pdc, {
        if (wex_goto_object(ctx, n) != 1)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        wex_istr *is = wex_istr_open(ctx, 0);
        pdc_byte buf[256];
        int got;
        while (is != nullptr && (got = wex_istr_read(is, buf, (int)sizeof buf)) > 0)
            data.append((const char *)buf, (size_t)got);
        wex_istr_delete(is);
    });
    return e != 0 ? "<error " + std::to_string(e) + ">" : data;
}

// Under the default repair an offset that does not hold its object, or a /Length that does
// not end at "endstream", rebuilds the positions once; without repair they stay errors.
TEST_F(ReaderRepair, OffsetsAndLengthsThatProveWrongRebuildOnce)
{
    std::string body = "0 0 m 100 100 l S";
    std::string stream = "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
    std::string good = Classic({kCatalog, kPages, stream, "(three)"}, "/Root 1 0 R");
    auto shifted = [&](int n, long by) { return ShiftedEntry(good, n, by); };
    auto length = [&](long v)
    {
        std::string d = good;
        std::string from = "/Length " + std::to_string(body.size()) + " ";
        d.replace(d.find(from), from.size(), "/Length " + std::to_string(v) + " ");
        return d;
    };
    struct
    {
        const char *what;
        std::string doc;
        const char *none; // the stream's data without repair
    } rows[] = {
        {"the stream's offset early", shifted(3, -7), "<error 4338>"},
        {"the stream's offset late", shifted(3, 5), "<error 4304>"},
        {"the string's offset early", shifted(4, -3), nullptr},
        // a length that misses "endstream" gives way to the measured one even without repair
        {"a /Length short", length((long)body.size() - 6), "0 0 m 100 100 l S"},
        {"a /Length long", length((long)body.size() + 9), "0 0 m 100 100 l S"},
    };
    for (auto &r : rows)
    {
        ASSERT_EQ(Open(r.doc, wex_repair_auto), 0) << r.what << ": " << Msg();
        EXPECT_EQ(StreamData(pdc, ctx, 3), body) << r.what;
        ASSERT_EQ(wex_goto_object(ctx, 4), 1) << r.what;
        EXPECT_STREQ(wex_tok_string(ctx), "three") << r.what;
        if (r.none != nullptr)
        {
            ASSERT_EQ(Open(r.doc, wex_repair_none), 0) << r.what;
            EXPECT_EQ(StreamData(pdc, ctx, 3), r.none) << r.what;
        }
    }
}

} // namespace

namespace
{

// A stream's extent is found once; later looks at it must still run the check that may
// rebuild the positions when the first look could not (strict mode), and a rebuild that moves
// the object reads it where it is now.
TEST_F(ReaderRepair, AStreamLengthFoundOnceMeetsTheChecksOfLaterLooks)
{
    const std::string body = "0 0 m 100 100 l S";
    auto stream = [&](const std::string &data, const std::string &pad)
    { return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + pad + "endstream"; };
    // endstream after 40 blanks: a read and the rebuild check both take the stated length, so
    // every look gives the same data (the check once looked 32 bytes far, and a first plain
    // read rebuilt and gave the blanks as data, later ones not)
    std::string loose = Classic({kCatalog, kPages, stream(body, std::string(40, ' ')), "(three)"},
                                "/Root 1 0 R");
    std::string close = Classic({kCatalog, kPages, stream(body, "\n"), "(three)"}, "/Root 1 0 R");
    // a newer object 3 that only the scan finds, and object 4's entry off, so that reading 4
    // rebuilds after 3 was read where the table puts it
    std::string moved = ShiftedEntry(close, 4, -3) + "3 0 obj\n" + stream("1 0 0 RG", "\n") +
                        "\nendobj\n";
    struct
    {
        const char *what;
        const std::string *doc;
        bool strict_first, rebuilds;
    } rows[] = {
        {"endstream close, read strictly first", &close, true, false},
        {"endstream close", &close, false, false},
        {"endstream far, read strictly first", &loose, true, false},
        {"endstream far", &loose, false, false},
    };
    for (const auto &r : rows)
    {
        ASSERT_EQ(Open(*r.doc, wex_repair_auto), 0) << r.what << ": " << Msg();
        ctx->strict = r.strict_first;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(StreamData(pdc, ctx, 3), body) << r.what;
            ASSERT_EQ(wex_goto_object(ctx, 3), 1);
            EXPECT_EQ(VTEST_ERRNUM(pdc, wex_stream_data_length(ctx)), 0) << r.what;
        }
        EXPECT_EQ(ctx->relen_active, 0) << r.what << ": nothing rebuilt yet";
        ctx->strict = 0;
        ASSERT_EQ(wex_goto_object(ctx, 3), 1);
        wex_check_stream_length(ctx);
        EXPECT_EQ(ctx->relen_active, r.rebuilds ? 1 : 0) << r.what << ": rebuilt";
        EXPECT_EQ(StreamData(pdc, ctx, 3), body) << r.what;
    }

    ASSERT_EQ(Open(moved, wex_repair_auto), 0) << Msg();
    EXPECT_EQ(StreamData(pdc, ctx, 3), body);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    wex_check_stream_length(ctx);
    ASSERT_EQ(wex_goto_object(ctx, 4), 1);
    EXPECT_STREQ(wex_tok_string(ctx), "three");
    EXPECT_EQ(StreamData(pdc, ctx, 3), "1 0 0 RG");
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    int64_t len = -1;
    EXPECT_EQ(VTEST_ERRNUM(pdc, len = wex_stream_data_length(ctx)), 0);
    EXPECT_EQ(len, 8);
}

} // namespace
