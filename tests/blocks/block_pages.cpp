/*
 * Writes PDF pages that carry blocks, places them in new documents and checks the result. Block
 * definitions are lists of option strings that either go through the library's object calls or,
 * for raw input, are replaced by PDF syntax written by hand. A fill test opens such a file between
 * FillPage::Begin and End and fills its blocks there. The word and pixel checks run external tools
 * on the finished file, so they belong after End.
 */
#include "block_pages.h"

#include <stdio.h>
#include <stdlib.h>

#include "../pdfread/reader_test_util.h"

namespace btest
{

// The properties in more are appended behind the four basic ones; an equal key is not merged or
// replaced here. The prefix array: is a marker of this file that WriteBlockPage resolves.
BlockDef TextBlock(const std::string &name, double llx, double lly, double urx, double ury,
                   std::vector<Prop> more)
{
    // Each %g takes at most 13 characters, so four numbers and the fixed text stay well below 160.
    char rect[160];
    snprintf(rect, sizeof rect, "array:type=float values={%g %g %g %g}", llx, lly, urx, ury);
    BlockDef b{name,
               {{"Subtype", "type=name value=Text"},
                {"Rect", rect},
                {"fontname", "type=string value=Helvetica"},
                {"fontsize", "type=float value=12"}}};
    for (Prop &m : more)
        b.props.push_back(m);
    return b;
}

void WriteBlockPage(const std::string &path, const std::vector<BlockDef> &blocks, double w,
                    double h)
{
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        // With this policy a failing call jumps to PDF_CATCH, which is why most results below go
        // unchecked.
        PDF_set_option(p, "errorpolicy=exception");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        // The outer dictionary maps block names to block dictionaries. It has to be complete
        // before the page begins, as its handle is passed to PDF_begin_page_ext.
        int all = PDF_nubo_new(p, "containertype=dict usage=blocks");
        for (const BlockDef &b : blocks)
        {
            int d = PDF_nubo_new(p, "containertype=dict usage=blocks");
            PDF_nubo_insert(p, d, ("type=name key=Name value={" + b.name + "}").c_str());
            for (const Prop &pr : b.props)
            {
                std::string ins = pr.insert;
                // An array needs a container of its own: "array:type=float values={1 2 3 4}"
                // creates one, and if its handle is 7 the insert becomes "type=array value=7".
                // Other properties pass unchanged, and the key is added to both kinds.
                if (ins.compare(0, 6, "array:") == 0)
                {
                    int a = PDF_nubo_new(
                        p, ("containertype=array usage=blocks " + ins.substr(6)).c_str());
                    ins = "type=array value=" + std::to_string(a);
                }
                PDF_nubo_insert(p, d, (ins + " key={" + pr.key + "}").c_str());
            }
            PDF_nubo_insert(
                p, all, ("type=dict key={" + b.name + "} value=" + std::to_string(d)).c_str());
        }
        PDF_begin_page_ext(p, w, h, ("blocks=" + std::to_string(all)).c_str());
        PDF_setcolor(p, "stroke", "gray", 0.5, 0, 0, 0);
        PDF_rect(p, 1, 1, w - 2, h - 2);
        PDF_stroke(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    EXPECT_QPDF_OK(path);
}

// blocks and version are inserted as raw PDF syntax, so a test can write values of any form. With
// damaged set, the qpdf check is skipped.
std::string WriteRawBlockPage(const std::string &name, const std::string &blocks,
                              const std::string &version, bool damaged)
{
    // References count the objects by their place in this list, from 1: catalog, page tree, page,
    // contents. A new object belongs at the end.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << >>"
        " /PieceInfo << /Vellox << /LastModified (D:20260101000000Z) /Private << /Version " +
            version + " /Blocks " + blocks + " >> >> >> >>",
        "<< /Length 0 >>\nstream\n\nendstream"};
    std::string path = vtest::TempPath(name);
    std::string bytes = rtest::Classic(objs, "/Root 1 0 R", "", "1.7");
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    if (!damaged)
        EXPECT_QPDF_OK(path);
    return path;
}

// Call End only after a true result. The PDF object stays the caller's and is not deleted by
// either method. With place false the page is opened but not placed.
bool FillPage::Begin(PDF *pdf, const std::string &src, const std::string &outpath, double w,
                     double h, const std::string &fitopts, double x, double y, bool place)
{
    p = pdf;
    out = outpath;
    PDF_set_option(p, "errorpolicy=return");
    if (PDF_begin_document(p, out.c_str(), 0, "") != 1)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
        return false;
    }
    // Uncompressed streams keep the page content readable as text.
    PDF_set_option(p, "compress=0");
    doc = PDF_open_wex_document(p, src.c_str(), 0, "");
    if (doc < 0)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
        return false;
    }
    PDF_begin_page_ext(p, w, h, "");
    page = PDF_open_wex_page(p, doc, 1, "");
    if (page < 0)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
        return false;
    }
    if (place)
        PDF_fit_wex_page(p, page, x, y, fitopts.c_str());
    return true;
}

void FillPage::End()
{
    // The output page ends first, then the source page is closed before its document. The file is
    // complete only after PDF_end_document, so the qpdf check comes last.
    PDF_end_page_ext(p, "");
    PDF_close_wex_page(p, page);
    PDF_close_wex_document(p, doc);
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(out);
}

std::string Words(const std::string &pdf)
{
    std::string all;
    for (const vtest::PdfWord &w : vtest::PdfToTextWords(pdf, 1))
        all += (all.empty() ? "" : " ") + w.text;
    return all;
}

::testing::AssertionResult WordsInside(const std::string &pdf, const std::string &text,
                                       double llx, double lly, double urx, double ury,
                                       double pageh, double slack)
{
    std::vector<vtest::PdfWord> words = vtest::PdfToTextWords(pdf, 1);
    std::string rest = text, bad;
    size_t pos = 0;
    while (pos < rest.size())
    {
        size_t end = rest.find(' ', pos);
        if (end == std::string::npos)
            end = rest.size();
        std::string word = rest.substr(pos, end - pos);
        pos = end + 1;
        bool found = false;
        // Every occurrence of the word has to lie inside the box, not just one.
        for (const vtest::PdfWord &w : words)
        {
            if (w.text != word)
                continue;
            found = true;
            // Word boxes are measured from the top of the page: with pageh 300, a word from 20 to
            // 32 lies between 268 and 280 in PDF coordinates.
            double y0 = pageh - w.y1, y1 = pageh - w.y0;
            if (w.x0 < llx - slack || w.x1 > urx + slack || y0 < lly - slack || y1 > ury + slack)
                bad += " '" + word + "' at [" + std::to_string(w.x0) + " " + std::to_string(y0) +
                       " " + std::to_string(w.x1) + " " + std::to_string(y1) + "]";
        }
        if (!found)
            bad += " '" + word + "' missing";
    }
    if (bad.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "words of \"" << text << "\":" << bad << " (found: "
                                         << Words(pdf) << ")";
}

// Returns the colour as 0xRRGGBB, so pure red is 0xFF0000, or -1 if rendering fails or the point
// lies outside the page. At 72 dpi one point is one pixel.
long PixelAt(const std::string &pdf, double x, double y, double pageh)
{
    std::string base = pdf + ".px";
    std::string out;
    if (vtest::RunCommand("pdftoppm -r 72 -f 1 -l 1 -singlefile " + vtest::ShellQuote(pdf) + " " +
                              vtest::ShellQuote(base),
                          &out) != 0)
        return -1;
    std::string ppm = vtest::ReadFile(base + ".ppm");
    // P6 width height maxval, then RGB bytes
    int w = 0, h = 0, maxval = 0, consumed = 0;
    // %n stores the length of the header but does not count as a conversion, hence 3.
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3 || maxval != 255)
        return -1;
    // Exactly one whitespace byte separates the header from the pixels.
    size_t data = (size_t)consumed + 1;
    // Rows run from the top: with pageh 300, y = 10 is row 290. y = 0 would be row 300, which is
    // outside.
    int px = (int)x, py = (int)(pageh - y);
    if (px < 0 || py < 0 || px >= w || py >= h)
        return -1;
    size_t at = data + ((size_t)py * (size_t)w + (size_t)px) * 3;
    if (at + 3 > ppm.size())
        return -1;
    // Unsigned bytes keep values above 127 from turning negative in the shifts.
    const unsigned char *c = reinterpret_cast<const unsigned char *>(ppm.data() + at);
    return ((long)c[0] << 16) | ((long)c[1] << 8) | c[2];
}

std::string Qdf(const std::string &pdf)
{
    return vtest::QdfText(pdf);
}

} // namespace btest
