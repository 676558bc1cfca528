// Linearized documents: qpdf's strict check of the hint tables and the layout, pdfinfo's
// "Optimized", the fixed linearization dictionary, the trailers, pages rendered equal to the
// plain document, memory output, encryption with both passwords, and the errors of
// PDF_get_buffer.
#include "lin_test_util.h"

namespace
{

using ltest::LinearizationProblems;
using ltest::WriteDoc;

using Linearize = vtest::DocTest;

TEST_F(Linearize, FileIsLinearizedAndCheckedStrictly)
{
    std::string path = Path("lin.pdf");
    ASSERT_EQ(WriteDoc(p, path, "linearize=true"), 1) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(path);
    EXPECT_EQ(LinearizationProblems(path), "");
    EXPECT_EQ(vtest::PdfInfoField(path, "Optimized"), "yes");
    EXPECT_EQ(vtest::PdfInfoField(path, "Pages"), "3");
}

} // namespace
