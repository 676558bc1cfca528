// Name trees: one node up to 32 names, a root over leaves with /Limits beyond, byte order,
// and the duplicate rules of the tree types.
#include "nav_test_util.h"

#include <stdio.h>

#include "document/pdf_nametree.h"

namespace
{
using vtest::NavTest;

// Writes a one-page document with destinations d00, d01 and so on, and returns its QDF text. Zero
// padding to two digits keeps byte order equal to creation order for up to 100 names; a name such
// as d100 would sort between d10 and d11 and upset the expected limits.
std::string DestsTree(NavTest &t, const std::string &path, int names)
{
    t.Write(path, "", [&] {
        t.Page([&] {
            for (int i = 0; i < names; ++i)
            {
                char name[16];
                snprintf(name, sizeof name, "d%02d", i);
                PDF_add_nameddest(t.p, name, 0, "");
            }
        });
    });
    return vtest::Qdf(path);
}

TEST_F(NavTest, ThirtyTwoNamesMakeOneNode)
{
    std::string qdf = DestsTree(*this, Path("names32.pdf"), 32);
    std::string root = vtest::ObjectWith(qdf, "(d00)");
    EXPECT_NE(std::string::npos, root.find("/Names [ (d00) ")) << root;
    EXPECT_NE(std::string::npos, root.find("(d31) ")) << root;
    EXPECT_EQ(std::string::npos, root.find("/Kids")) << root;
    // The search covers the whole text, not just the found object, so a stray leaf with limits
    // elsewhere in the file fails too.
    EXPECT_EQ(std::string::npos, qdf.find("/Limits"));
}

TEST_F(NavTest, ThirtyThreeNamesMakeARootWithTwoLeaves)
{
    std::string path = Path("names33.pdf");
    // One name past the limit of 32 forces the split: the first leaf is filled with d00 to d31 and
    // the last name goes alone into a second leaf.
    std::string qdf = DestsTree(*this, path, 33);
    std::string first = vtest::ObjectWith(qdf, "/Limits [ (d00) (d31) ]");
    EXPECT_NE(std::string::npos, first.find("/Names [ (d00) ")) << first;
    // the last leaf holds one name, which is both of its limits
    std::string second = vtest::ObjectWith(qdf, "/Limits [ (d32) (d32) ]");
    EXPECT_NE(std::string::npos, second.find("/Names [ (d32) ")) << second;
    std::string kids = vtest::ObjectWith(qdf, "/Kids [");
    EXPECT_EQ(std::string::npos, kids.find("/Names")) << kids;
    EXPECT_EQ(std::string::npos, kids.find("/Limits")) << kids;
    // every name is found by a reader walking the tree
    std::string dests = vtest::ToolOutput("pdfinfo -dests", path);
    EXPECT_NE(std::string::npos, dests.find("\"d00\"")) << dests;
    EXPECT_NE(std::string::npos, dests.find("\"d32\"")) << dests;
}

TEST_F(NavTest, NamesAreSortedByBytes)
{
    std::string path = Path("names-order.pdf");
    Write(path, "", [&] {
        Page([&] {
            PDF_add_nameddest(p, "a", 0, "");
            PDF_add_nameddest(p, "B", 0, "");
            PDF_add_nameddest(p, "\xC3\xA4", 0, ""); // bytes above 127 after both
        });
    });
    std::string tree = vtest::ObjectWith(vtest::Qdf(path), "/Names [");
    // QDF text shows the two-byte name as a hex string, so it is searched as such. Byte order is B
    // (0x42), a (0x61), then 0xC3, where an alphabetical sort would put a first.
    size_t b = tree.find("(B)"), a = tree.find("(a)"), umlaut = tree.find("<c3a4>");
    // A name that was not found has the position npos, the largest size_t, and would pass the
    // comparisons below as the right-hand side.
    ASSERT_NE(std::string::npos, b) << tree;
    ASSERT_NE(std::string::npos, a) << tree;
    ASSERT_NE(std::string::npos, umlaut) << tree;
    EXPECT_LT(b, a);
    EXPECT_LT(a, umlaut);
}

// Embedded-file names: compared over their whole length (UTF-16 names hold zero bytes) and
// without regard to case, outside a portfolio.
TEST_F(NavTest, EmbeddedFileNamesCollideOnlyWhenEqualIgnoringCase)
{
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, ""));
    int errnum = VTEST_PDF_ERRNUM(p, [&] {
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\x00a" would be the single byte 0x0A. Each array holds six bytes plus the terminator,
        // which sizeof minus 1 leaves out. A comparison stopping at the first zero byte would see
        // just FE FF in both u1 and u2 and call them equal.
        static const char u1[] = "\xFE\xFF\x00" "a\x00" "b";
        static const char u2[] = "\xFE\xFF\x00" "a\x00" "c";
        static const char u3[] = "\xFE\xFF\x00" "A\x00" "B";
        pdf_insert_name(p, u1, sizeof u1 - 1, pdf_names_embeddedfiles, 10, 0);
        pdf_insert_name(p, u2, sizeof u2 - 1, pdf_names_embeddedfiles, 11, 0);
        EXPECT_EQ(10, pdf_find_name(p, pdf_names_embeddedfiles, u1, sizeof u1 - 1));
        EXPECT_EQ(11, pdf_find_name(p, pdf_names_embeddedfiles, u2, sizeof u2 - 1));
        // in a portfolio equal names are kept
        pdf_insert_name(p, u3, sizeof u3 - 1, pdf_names_embeddedfiles, 12, 1);
        EXPECT_EQ(12, pdf_find_name(p, pdf_names_embeddedfiles, u3, sizeof u3 - 1));
        pdf_insert_name(p, "a.txt", 0, pdf_names_embeddedfiles, 13, 0);
        // This insertion has to raise the error: it differs from a.txt in case alone, and the last
        // argument is 0.
        pdf_insert_name(p, "A.TXT", 0, pdf_names_embeddedfiles, 14, 0);
    }());
    EXPECT_EQ(2183, errnum);
    EXPECT_STREQ("Duplicate name 'A.TXT' in embedded files tree", PDF_get_errmsg(p));
}

// Duplicates are found among many names, also after the lookup index has grown.
TEST_F(NavTest, DuplicatesAmongManyNamesKeepTheFirst)
{
    std::string path = Path("names-many.pdf");
    Write(path, "", [&] {
        Page([&] {
            char name[16];
            for (int i = 0; i < 3000; ++i)
            {
                snprintf(name, sizeof name, "n%04d", i);
                PDF_add_nameddest(p, name, 0, "");
            }
        });
        // The second page repeats an early and a late name. The page number pdfinfo prints tells
        // which definition was kept, and the new name proves that this page's destinations are
        // written at all.
        Page([&] {
            PDF_add_nameddest(p, "n0005", 0, "");
            PDF_add_nameddest(p, "n2999", 0, "");
            PDF_add_nameddest(p, "fresh", 0, "");
        });
    });
    std::string dests = vtest::ToolOutput("pdfinfo -dests", path);
    EXPECT_NE(std::string::npos, dests.find("   1 [ Fit                     ] \"n0005\"")) << dests;
    EXPECT_NE(std::string::npos, dests.find("   1 [ Fit                     ] \"n2999\"")) << dests;
    EXPECT_NE(std::string::npos, dests.find("   2 [ Fit                     ] \"fresh\"")) << dests;
    EXPECT_EQ(std::string::npos, dests.find("   2 [ Fit                     ] \"n")) << dests;
}

TEST_F(NavTest, EmptyTreesWriteNoNames)
{
    std::string path = Path("names-none.pdf");
    Write(path, "", [&] { Page(); });
    std::string catalog = vtest::ObjectWith(vtest::Qdf(path), "/Type /Catalog");
    EXPECT_EQ(std::string::npos, catalog.find("/Names")) << catalog;
}

} // namespace
