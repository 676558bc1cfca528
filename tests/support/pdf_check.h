// Test helpers that hand produced PDFs to independent readers (qpdf, poppler).
#ifndef VELLOX_TESTS_PDF_CHECK_H
#define VELLOX_TESTS_PDF_CHECK_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vtest
{

// A fresh private directory for this test program's files (created once, mode 0700).
std::string TempDir();

// A path in TempDir() for a file called `name`.
std::string TempPath(const std::string &name);

// A single-quoted shell word: paths and passwords reach commands unchanged.
std::string ShellQuote(const std::string &s);

// Runs a command, returns its exit status and fills `output` with stdout and stderr.
int RunCommand(const std::string &command, std::string *output);

// Passes when `qpdf --check` accepts the file with no errors and no warnings.
::testing::AssertionResult QpdfCheck(const std::string &path);

// The same for a PDF held in memory (written to a temporary file first).
::testing::AssertionResult QpdfCheckBuffer(const void *data, size_t size);

// Renders one page (1-based) with pdftoppm to `png_path`; passes when a PNG was written.
::testing::AssertionResult RenderPage(const std::string &pdf_path, int page,
                                      const std::string &png_path);

// The three renderers a page must look alike in.
enum class Renderer
{
    poppler,    // pdftoppm
    mupdf,      // mutool draw
    ghostscript // gs
};
const char *RendererName(Renderer r);
constexpr Renderer kRenderers[] = {Renderer::poppler, Renderer::mupdf, Renderer::ghostscript};

// A gray picture (0 black, 255 white), rows from the top; width 0 when it could not be made.
struct GrayImage
{
    int width = 0, height = 0;
    std::vector<unsigned char> px;
    // Mean gray of the pixels [x0, x1) x [y0, y1) that lie in the picture; -1 for none.
    double Mean(int x0, int y0, int x1, int y1) const;
    // Share (0 to 1) of the pixels darker than mid-gray.
    double Ink() const;
};

// Page `page` (1-based) of `pdf` rendered gray at `dpi` by `r`; its file is `pdf` with the
// renderer's name and ".pgm" appended.
GrayImage RenderGray(const std::string &pdf, int page, int dpi, Renderer r);

// The text pdftotext extracts from the file (empty when it fails).
std::string PdfToText(const std::string &pdf_path);

// A word pdftotext -bbox finds: its box with y from the page top.
struct PdfWord
{
    double x0, y0, x1, y1;
    std::string text;
};

// The words pdftotext -bbox finds on page `page` (1-based; every page for 0), in its reading
// order.
std::vector<PdfWord> PdfToTextWords(const std::string &pdf_path, int page = 1);

// Runs Debian's PDFBox preflight on `path` as PDF/A-1b: 1 valid, 0 not (its report in
// `out`), -1 when PDFBox or a JRE is not installed.
int PreflightA1b(const std::string &path, std::string *out);
bool PreflightAvailable();

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string &path);

} // namespace vtest

#define EXPECT_QPDF_OK(path) EXPECT_TRUE(::vtest::QpdfCheck(path))
#define ASSERT_QPDF_OK(path) ASSERT_TRUE(::vtest::QpdfCheck(path))

#endif
