// Queries over files that claim far more objects than they hold: the page list and the
// visited sets of the walks are sized by the objects present.
#include "korb_test_util.h"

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

} // namespace
