// Every kind of query once on a document with every kind of pseudo object: its answers
// (the document is the fuzz targets' seed, checked by qpdf), and the same run under an
// allocator that fails each allocation in turn, which must end in success or out of memory
// with nothing left over.
#include "korb_test_util.h"
#include "support/fault_sweep.h"
#include "../../fuzz/korb_fuzzdoc.h"

namespace
{

using ktest::KorbTest;

// Both tests below ask every one of these paths, so an entry added here is also run under each
// failed allocation. The first test compares only some of the answers; for the others it is enough
// that the query returns without an error.
const char *const kPaths[] = {
    "length:pages", "pages[1]/width", "pages[1]/label", "pages[0]/isempty", "type:pages[0]/contents",
    "fields[1]/fullname", "bookmarks[0]/destpage", "names/Dests/a/destpage", "articles[0]/beads[0]/destpage",
    "pages[0]/fonts[0]/fullname", "length:pages[0]/colorspaces", "length:images", "length:templates",
    "pages[0]/usesanytransparency", "type:/Root/MarkInfo", "objects[6]/Font/F1/BaseFont", "tagged",
    "pdfversionstring", "encrypt/description", "/Info/Title", "pages[0]/annots[0]/destpage",
    "length:pages[0]/patterns", "length:pages[0]/properties", "length:pages[0]/shadings",
    "pages[0]/extgstates[0]/CA",
};

const char *const kContent = "BT /F1 9 Tf (a) Tj ET /Im Do /G gs /CS0 cs /P1 scn /Sh sh /OC /MC BDC EMC /Fm Do";

using KorbAllQueries = KorbTest;

TEST_F(KorbAllQueries, AnswersOfTheSeedDocument)
{
    ASSERT_EQ(Load(vfuzz::KorbDoc(kContent)), 0) << Msg();
    std::string got;
    // Each answer takes one line of the form path=value. The closing newline is part of every
    // search below, so an expected "destpage=1" cannot be satisfied by an answer such as
    // "destpage=12".
    for (const char *p : kPaths)
        got += std::string(p) + "=" + Str(p) + "\n";
    EXPECT_NE(got.find("pages[1]/width=300\n"), std::string::npos) << got;
    EXPECT_NE(got.find("pages[1]/label=x-AA\n"), std::string::npos) << got;
    EXPECT_NE(got.find("fields[1]/fullname=a.b\n"), std::string::npos) << got;
    EXPECT_NE(got.find("bookmarks[0]/destpage=2\n"), std::string::npos) << got;
    EXPECT_NE(got.find("names/Dests/a/destpage=1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("pages[0]/annots[0]/destpage=1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("pages[0]/fonts[0]/fullname=ABCDEF+Helvetica\n"), std::string::npos) << got;
    EXPECT_NE(got.find("pages[0]/usesanytransparency=1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("length:templates=1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("pages[0]/extgstates[0]/CA=0.5\n"), std::string::npos) << got;
}

// An error raised by the library jumps back to setjmp and skips destructors. The document is
// therefore passed as a pointer to a string the caller owns, and no local here needs a destructor.
void OpenAndAskAll(pdc_core *pdc, const std::string *doc)
{
    vfuzz::MemFile mem{doc, 0};
    // Both pointers are assigned after setjmp and read after a jump back to it, and only volatile
    // locals keep their values then. They start as null because the jump may come before either
    // assignment.
    wex_context *volatile ctx = nullptr;
    wex_korb *volatile k = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ctx = wex_new(pdc);
        wex_open_source_callback(ctx, &mem, (int64_t)doc->size(), vfuzz::MemFileRead, vfuzz::MemFileSeek,
                                 nullptr, wex_repair_auto);
        k = wex_korb_new(pdc);
        wex_korb_attach_source(k, ctx);
        for (const char *p : kPaths)
            korb_getstr(k, "%s", p);
        int len;
        korb_getstream(k, &len, "convert=unicode", "pages[0]/contents");
        korb_getnum(k, "korbid:/Root/MarkInfo");
        wex_page_uses_transparency(k, 1, 1);
    }
    // The failed run frees its objects here and then passes the error on to the sweep. As on the
    // success path, k goes before the ctx that was attached to it.
    if (pdc_catch_intern(pdc))
    {
        wex_korb_delete(k);
        wex_delete(ctx);
        pdc_rethrow(pdc);
        return;
    }
    wex_korb_delete(k);
    wex_delete(ctx);
}

TEST(KorbSweep, EveryKindOfQuerySurvivesEveryFailedAllocation)
{
    // The document is built once, outside the swept function, and every run reads the same bytes.
    std::string doc = vfuzz::KorbDoc(kContent);
    vtest::SweepAllocationFailures([&](pdc_core *pdc) { OpenAndAskAll(pdc, &doc); });
}

} // namespace
