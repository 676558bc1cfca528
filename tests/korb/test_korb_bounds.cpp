// Queries over files that claim far more objects than they hold: the page list and the
// visited sets of the walks are sized by the objects present.
#include <zlib.h>

#include "korb_test_util.h"
#include "support/warning_log.h"

namespace
{

using ktest::Doc;
using ktest::KorbTest;

using KorbBounds = KorbTest;

TEST_F(KorbBounds, DeclaredSizeCostsNoMemory)
{
    Doc d;
    d.Page("", "0 0 m 10 10 l S");
    std::string doc = d.Build();
    doc.replace(doc.find("/Size 5"), 7, "/Size 2000000000");
    ASSERT_EQ(Load(doc, false), 0) << Msg();
    env.peak = env.bytes;
    EXPECT_EQ(Num("length:pages"), 1);
    EXPECT_EQ(Num("pages[0]/width"), 612);
    EXPECT_EQ(Num("length:objects"), 2000000000) << "the declared count is what the file says";
    EXPECT_EQ(Num("length:bookmarks"), 0);
    EXPECT_LT(env.peak - env.bytes, (size_t)4 << 20);

    // a page numbered near the limit in a damaged 600 KB file (opened by a rebuild)
    std::string high = "%PDF-1.4\n" + std::string(600000, '%') +
                       "\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                       "2 0 obj\n<< /Type /Pages /Kids [33554427 0 R] /Count 1 >>\nendobj\n"
                       "33554427 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots "
                       "[<< /Subtype /Link /Rect [0 0 1 1] /Dest [33554427 0 R /Fit] >>] >>\nendobj\n"
                       "trailer\n<< /Root 1 0 R >>\n";
    ASSERT_EQ(Load(high, false), 0) << Msg();
    env.peak = env.bytes;
    EXPECT_EQ(Num("length:pages"), 1);
    EXPECT_EQ(Num("pages[0]/height"), 100);
    EXPECT_EQ(Num("pages[0]/annots[0]/destpage"), 1);
    EXPECT_LT(env.peak - env.bytes, (size_t)4 << 20);
}

std::string Deflate(const std::string &data)
{
    uLongf zlen = compressBound((uLong)data.size());
    std::string z(zlen, '\0');
    compress2((Bytef *)&z[0], &zlen, (const Bytef *)data.data(), (uLong)data.size(), 9);
    z.resize(zlen);
    return z;
}

// A page whose contents decode to 8 MB of spaces before it sets a font: the scans stop at
// the size limit of stream requests, with a warning; the question whether the page is empty
// answers no there.
TEST_F(KorbBounds, ContentScansStopAtTheDecodedSizeLimit)
{
    Doc d;
    int f = d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    int c = d.Add(Doc::Stream("/Filter /FlateDecode", Deflate(std::string(8 << 20, ' ') + "/F1 9 Tf")));
    d.kids.push_back(d.Add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(c) +
                           " 0 R /Resources << /Font << /F1 " + std::to_string(f) + " 0 R >> >> >>"));
    std::string doc = d.Build();
    ASSERT_EQ(Load(doc), 0) << Msg();
    EXPECT_EQ(Num("pages[0]/isempty"), 0) << "below the limit the scans read it all";
    EXPECT_EQ(Num("length:pages[0]/fonts"), 1);

    ASSERT_EQ(Load(doc, false), 0) << Msg();
    wex_korb_set_data_max(k, 1 << 20);
    std::string raw;
    EXPECT_EQ(ReqErr(2, "pages[0]/contents", &raw), 4204) << "the same limit as a stream request";
    vtest::WarningLogFile log;
    log.Start(pdc);
    EXPECT_EQ(Num("pages[0]/isempty"), 0) << "what is not read through is not empty";
    EXPECT_NE(log.Text().find("decoded data exceeds the size limit"), std::string::npos) << log.Text();
    EXPECT_EQ(Num("length:pages[0]/fonts"), 0) << "the scan ends where the limit is reached";
}

// The same bomb in a form or a pattern the page draws, or split over two forms that each
// stay below the limit: a page's scan counts every stream it enters toward one limit.
TEST_F(KorbBounds, NestedContentScansShareTheLimit)
{
    const std::string bomb = Deflate(std::string(3 << 20, ' ') + "/F1 9 Tf");
    struct Row
    {
        const char *what;
        const char *content;
        int forms;    // forms X1 .. Xn, each drawing the bomb
        bool pattern; // a tiling pattern P1 drawing the bomb
        int limit;    // MB
        int fonts;    // found before the limit is reached
    } rows[] = {
        {"a form", "/X1 Do", 1, false, 1, 0},
        {"a tiling pattern", "/Pattern cs /P1 scn 0 0 5 5 re f", 0, true, 1, 0},
        {"two forms, each below the limit", "/X1 Do /X2 Do", 2, false, 5, 1},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        Doc d;
        int f = d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
        std::string fontres = "/Resources << /Font << /F1 " + std::to_string(f) + " 0 R >> >>";
        std::string xobjects, patterns;
        for (int i = 1; i <= r.forms; ++i)
            xobjects += "/X" + std::to_string(i) + " " +
                        std::to_string(d.Add(Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 9 9] " +
                                                             fontres + " /Filter /FlateDecode",
                                                         bomb))) +
                        " 0 R ";
        if (r.pattern)
            patterns = "/P1 " +
                       std::to_string(d.Add(Doc::Stream("/PatternType 1 /PaintType 1 /TilingType 1 "
                                                        "/BBox [0 0 9 9] /XStep 9 /YStep 9 " +
                                                            fontres + " /Filter /FlateDecode",
                                                        bomb))) +
                       " 0 R";
        int c = d.Add(Doc::Stream("", r.content));
        d.kids.push_back(d.Add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(c) +
                               " 0 R /Resources << /XObject << " + xobjects + ">> /Pattern << " +
                               patterns + " >> >> >>"));
        std::string doc = d.Build();
        ASSERT_EQ(Load(doc), 0) << Msg();
        EXPECT_EQ(Num("length:pages[0]/fonts"), 1) << "below the limit the scan reads it all";

        ASSERT_EQ(Load(doc, false), 0) << Msg();
        wex_korb_set_data_max(k, (size_t)r.limit << 20);
        vtest::WarningLogFile log;
        log.Start(pdc);
        EXPECT_EQ(Num("length:fonts"), r.fonts) << "the scan ends where the limit is reached";
        EXPECT_NE(log.Text().find("decoded data exceeds the size limit"), std::string::npos) << log.Text();
    }
}

// The transparency check walks each resource dictionary once: the bytes it reads stay
// about the size of the file however many entries the page lists.
TEST_F(KorbBounds, TransparencyCheckReadsEachEntryOnce)
{
    struct Row
    {
        const char *what;
        std::string entry; // %d: the entry's index
        const char *dict;
        int annots, code;
    } rows[] = {
        {"opaque ExtGStates", "/G%d << /ca 1 /CA 1 /BM /Normal >>", "/Resources << /ExtGState <<", 0, 0},
        {"fonts that are not Type 3", "/F%d << /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
         "/Resources << /Font <<", 0, 0},
        {"annotations, the last one transparent", "<< /Subtype /Square /Rect [0 0 1 1] /CA %d >>", "/Annots [",
         1, 3},
    };
    for (const Row &r : rows)
    {
        size_t delivered[2] = {0, 0};
        for (int at = 0; at < 2; ++at)
        {
            int n = at == 0 ? 300 : 3000;
            std::string list;
            for (int i = 0; i < n; ++i)
            {
                char buf[128];
                snprintf(buf, sizeof buf, r.entry.c_str(), r.annots ? (i + 1 < n ? 1 : 0) : i);
                list += buf;
                list += "\n";
            }
            std::string close = r.annots ? "]" : ">> >>";
            std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] " +
                                                 std::string(r.dict) + list + close + " >>"};
            ASSERT_EQ(Open(rtest::Classic(objs, "/Root 1 0 R")), 0) << Msg();
            wex_korb_delete(k);
            k = nullptr;
            ASSERT_EQ(Err([&] { k = wex_korb_new(pdc); wex_korb_attach_source(k, ctx); }), 0);
            mem.delivered = 0;
            int code = -1;
            EXPECT_EQ(Err([&] { code = wex_page_uses_transparency(k, 0, r.annots); }), 0) << r.what << Msg();
            EXPECT_EQ(code, r.code) << r.what;
            delivered[at] = mem.delivered;
        }
        EXPECT_LT(delivered[1], 15 * delivered[0]) << r.what << ": ten times the entries, about ten times the bytes";
    }
}

} // namespace
