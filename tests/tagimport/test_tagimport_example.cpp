// The structure import example run after the tagged example, as a user runs them: the pages
// of the library's own tagged document (headings, paragraphs, a list, a table, figures with
// Alt, artifacts) come out with the same tree, texts and order.
#include "tagimport_util.h"

#include "../support/example_run.h"

#include "../tagged/tagged_example_main.h"
#define main tagged_import_example_main
#include "../../examples/tagged_import.c"
#undef main

namespace
{

TEST(TagImportExample, TheSourceTreeComesOutUnderTheNewDocument)
{
    std::string dir = vtest::RunExample("tagimport-example", tagged_example_main);
    ASSERT_FALSE(dir.empty());
    ASSERT_FALSE(vtest::RunExample("tagimport-example", tagged_import_example_main).empty());
    std::string src = dir + "/tagged.pdf", out = dir + "/tagged_import.pdf";
    ASSERT_QPDF_OK(out);
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);

    // below the two Document lines the trees agree, but for the chapter that runs over both
    // pages: each page brings its own part of it
    std::vector<std::string> a = itest::StructLines(src), b = itest::StructLines(out);
    ASSERT_GT(a.size(), 20u);
    ASSERT_EQ(b.size(), a.size() + 1);
    EXPECT_EQ(b[0], "Document \"Imported with its structure\"");
    size_t i = 1;
    while (i < a.size() && a[i] == b[i])
        ++i;
    ASSERT_LT(i, a.size());
    EXPECT_EQ(b[i], "  Sect");
    b.erase(b.begin() + (long)i);
    a.erase(a.begin());
    b.erase(b.begin());
    EXPECT_EQ(a, b);
    EXPECT_EQ(vtest::PdfToText(out), vtest::PdfToText(src));
}

} // namespace
