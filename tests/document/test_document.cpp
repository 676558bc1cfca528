// Begin and end of a document on every destination, through the C API.
#include <fcntl.h>
#include <unistd.h>

#include "doc_test_util.h"

namespace
{
using vtest::DocTest;

TEST_F(DocTest, OnePageA4FilePassesQpdfAndPdfinfo)
{
    std::string path = Path("one-page.pdf");
    WritePages(path, 1);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("1", vtest::PdfInfoField(path, "Pages"));
    EXPECT_EQ("595 x 842 pts (A4)", vtest::PdfInfoField(path, "Page size"));
    EXPECT_EQ("1.7", vtest::PdfInfoField(path, "PDF version"));
}

} // namespace
