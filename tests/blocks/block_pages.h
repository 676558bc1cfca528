// Pages with Blocks for the fill tests: written by the library through object creation (the
// page option "blocks") or by hand as raw PDF for what the library never writes, imported and
// placed on a page of a new document, and the output read back by poppler's tools.
#ifndef VELLOX_TESTS_BLOCK_PAGES_H
#define VELLOX_TESTS_BLOCK_PAGES_H

#include <string>
#include <vector>

#include "../document/doc_test_util.h"

namespace btest
{

// One property of a Block: its key and the PDF_nubo_insert options of its value without the
// key ("type=float value=12"); "array:<insert options>" makes an array container first
// ("array:type=float values={10 20 110 40}").
struct Prop
{
    std::string key;
    std::string insert;
};

struct BlockDef
{
    std::string name;
    std::vector<Prop> props;
};

// A text Block at llx lly urx ury with fontname and fontsize, and further properties.
BlockDef TextBlock(const std::string &name, double llx, double lly, double urx, double ury,
                   std::vector<Prop> more = {});

// Writes a document of one w x h page carrying `blocks` through nubo containers, with a thin
// grey frame drawn on the page; the file is checked with qpdf.
void WriteBlockPage(const std::string &path, const std::vector<BlockDef> &blocks,
                    double w = 400, double h = 300);

// A hand-made one-page file whose page holds /PieceInfo/Vellox/Private with the given
// /Version text and /Blocks dictionary text (PDF syntax); checked with qpdf unless `damaged`.
std::string WriteRawBlockPage(const std::string &name, const std::string &blocks,
                              const std::string &version = "10", bool damaged = false);

// The output side of a fill test: a document on `p` with one page of w x h on which the
// source page is opened and placed with `fitopts` at x y.
struct FillPage
{
    PDF *p = nullptr;
    int doc = -1;
    int page = -1;
    std::string out;

    // errorpolicy=return is set so that fills return -1; returns false (test failure added)
    // when the source does not open.
    bool Begin(PDF *pdf, const std::string &src, const std::string &outpath, double w = 400,
               double h = 300, const std::string &fitopts = "", double x = 0, double y = 0,
               bool place = true);
    // Ends page and document and checks the output with qpdf.
    void End();
};

// The words pdftotext finds on page 1, joined by single spaces.
std::string Words(const std::string &pdf);

// True when every word of `text` lies inside the box llx lly urx ury of page 1 (PDF
// coordinates, y up) of a page `pageh` high, widened by `slack` (pdftotext boxes reach a
// font's descent below the baseline); the words not found or
// outside are reported.
::testing::AssertionResult WordsInside(const std::string &pdf, const std::string &text,
                                       double llx, double lly, double urx, double ury,
                                       double pageh, double slack = 3);

// The colour of the pixel at x y (PDF coordinates, y up) of page 1 rendered by pdftoppm at
// 72 dpi, as 0xRRGGBB; -1 when rendering fails.
long PixelAt(const std::string &pdf, double x, double y, double pageh);

// The file in qpdf's QDF form: every stream uncompressed, one object after the other.
std::string Qdf(const std::string &pdf);

} // namespace btest

#endif
