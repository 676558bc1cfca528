// Imported pages: rendered by poppler and MuPDF pixel for pixel like their sources, the form
// XObject's dictionary, reuse, boxes and sizes, and the errors of opening and placing.
#include "wex_test_util.h"

#include <stdio.h>

#include <initializer_list>

namespace
{

using wtest::OpenWex;

// Eight pages, written on the first call only: the static path is initialised once, and later
// calls hand back the same file. Tests must therefore only read it; one that changed it would
// alter the input of the others.
const std::string &Source()
{
    static std::string path = wtest::WriteSource("page-source.pdf", 8);
    return path;
}

std::string Q(const std::string &s)
{
    return vtest::ShellQuote(s);
}

// A hand-made file: page objects under an intermediate node that holds the resources, the
// media box and a crop box they inherit; `rotate` on the second page.
std::string InheritingSource(const std::string &name, int rotate, const char *version = "1.4")
{
    // This text is 72 bytes long. DamagedSourcesRenderLikeQpdfsRepairedCopy repeats it to work out
    // the /Length entry it alters, so the two strings must stay the same.
    std::string content = "q 0 0 1 rg 20 20 100 150 re f Q BT /F1 24 Tf 30 300 Td (Inherited) Tj ET";
    // The references count the list from 1: 4 and 5 are the pages, 6 is the first page's content,
    // 7 the font, 8 and 9 the second page's two streams. Stream 8 holds a lone "q" that is closed
    // by the " Q" at the end of stream 9, hence the length of 72 + 2. The second page draws
    // correctly only when both streams are read in order.
    return wtest::WriteObjects(
        name, version,
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
         "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 400 500] "
         "/CropBox [10 20 390 480] /Resources << /Font << /F1 7 0 R >> >> >>",
         "<< /Type /Page /Parent 3 0 R /Contents 6 0 R >>",
         "<< /Type /Page /Parent 3 0 R /Contents [8 0 R 9 0 R] /Rotate " + std::to_string(rotate) +
             " >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Length 1 >>\nstream\nq\nendstream",
         "<< /Length " + std::to_string(content.size() + 2) + " >>\nstream\n" + content +
             " Q\nendstream"},
        "/Root 1 0 R");
}

// Imports each of `pages` into a page of its own size; "" when it worked, else the message.
std::string ImportPages(const std::string &src, const std::string &out, const std::vector<int> &pages,
                        const std::string &openopts = "", const std::string &docopts = "",
                        const std::string &pageopts = "")
{
    PDF *p = PDF_new();
    std::string err;
    // An error raised by a call in the block goes to PDF_CATCH and skips the rest, so err stays
    // empty only when the whole import ran through.
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, docopts.c_str());
        // Leaves the content streams readable in the output, which callers search for literal
        // bytes such as "stream\nq\nq 0 0 1 rg".
        PDF_set_option(p, "compress=0");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, openopts.c_str());
        for (int n : pages)
        {
            // The 10 x 10 size is provisional. The real one is known only after the source page is
            // open, and PDF_end_page_ext sets it from w and h, so the imported page fills its
            // output page exactly.
            PDF_begin_page_ext(p, 10, 10, "");
            int pg = PDF_open_wex_page(p, doc, n, pageopts.c_str());
            double w = PDF_get_wex_value(p, "width", doc, pg, 0);
            double h = PDF_get_wex_value(p, "height", doc, pg, 0);
            PDF_fit_wex_page(p, pg, 0, 0, "");
            PDF_close_wex_page(p, pg);
            PDF_end_page_ext(p, ("width=" + std::to_string(w) + " height=" + std::to_string(h)).c_str());
        }
        PDF_close_wex_document(p, doc);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        // The message is copied into a std::string here because it has to outlive the PDF object,
        // which is deleted before the return.
        err = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return err;
}

// Renders page `page` of a file with both renderers at `dpi`; the PNM paths.
std::vector<std::string> Render(const std::string &pdf, int page, int dpi, const std::string &tag)
{
    // Tag, page and resolution are all part of the name, so the renderings of one comparison do
    // not overwrite each other: page 1 of out.pdf at 72 dpi with tag "out" gives
    // "out.pdf-out-1-72-pop.ppm".
    std::string base = pdf + "-" + tag + "-" + std::to_string(page) + "-" + std::to_string(dpi);
    // pdftoppm takes the media box unless told otherwise, so -cropbox is needed for pages whose
    // crop box is smaller. -singlefile keeps the page number out of the file name; without it the
    // path returned below would not exist.
    wtest::Run("pdftoppm -cropbox -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
        std::to_string(page) + " -singlefile " + Q(pdf) + " " + Q(base + "-pop"));
    wtest::Run("mutool draw -q -r " + std::to_string(dpi) + " -o " + Q(base + "-mu.pnm") + " " + Q(pdf) +
        " " + std::to_string(page));
    return {base + "-pop.ppm", base + "-mu.pnm"};
}

// compare -metric AE: the number of differing pixels (-1 when compare fails).
long DifferentPixels(const std::string &a, const std::string &b)
{
    std::string out;
    // The exit status is no use here, as compare also returns non-zero for images that merely
    // differ. The count is read from the text it prints.
    vtest::RunCommand("/usr/bin/compare -metric AE " + Q(a) + " " + Q(b) + " null:", &out);
    char *end = nullptr;
    long n = strtol(out.c_str(), &end, 10);
    // Text that does not start with a number leaves end at the beginning. The -1 then differs from
    // the 0 that callers expect, so a failed comparison cannot pass for equal images.
    return end == out.c_str() ? -1 : n;
}

// The page numbers are given separately because an import renumbers: page 7 of the source may be
// page 2 of the output.
void ExpectSameRendering(const std::string &src, int srcpage, const std::string &out, int outpage)
{
    // Two resolutions, since a small shift or scaling error can vanish in the rounding at one of
    // them. The EXPECT checks do not return, so the rasters are removed after a mismatch too.
    for (int dpi : {72, 150})
    {
        std::vector<std::string> s = Render(src, srcpage, dpi, "src");
        std::vector<std::string> o = Render(out, outpage, dpi, "out");
        EXPECT_EQ(DifferentPixels(s[0], o[0]), 0) << "poppler at " << dpi << " dpi: " << out;
        EXPECT_EQ(DifferentPixels(s[1], o[1]), 0) << "MuPDF at " << dpi << " dpi: " << out;
        // the rasters are large: they go at once
        for (const std::string &f : {s[0], s[1], o[0], o[1]})
            remove(f.c_str());
    }
}

// Feeds the same eight pages to the import in several file structures: as written, with object
// streams, linearized, encrypted, and rewritten by mutool. The expected picture is the same for
// all of them.
TEST(WexPage, ImportedPagesRenderLikeTheirSources)
{
    const std::string src = Source();
    struct Variant
    {
        const char *name;
        // A command that is not empty must contain both %s and %o: the replace calls below throw
        // when find does not meet the placeholder.
        std::string make; // command that writes %o from %s, empty: the source itself
        std::string openopts;
    };
    // In the encrypted row qpdf gets the user password first and the owner password second, and
    // the open options pass the owner's.
    const Variant variants[] = {
        {"own", "", ""},
        {"objstm", "qpdf --object-streams=generate %s %o", ""},
        {"linearized", "qpdf --linearize %s %o", ""},
        {"encrypted", "qpdf --encrypt u m 256 -- %s %o", "password=m"},
        {"mutool", "mutool clean -gg %s %o", ""},
    };
    for (const Variant &v : variants)
    {
        SCOPED_TRACE(v.name);
        std::string in = src;
        if (!v.make.empty())
        {
            in = vtest::TempPath(std::string("variant-") + v.name + ".pdf");
            std::string cmd = v.make;
            cmd.replace(cmd.find("%s"), 2, Q(src));
            cmd.replace(cmd.find("%o"), 2, Q(in));
            wtest::Run(cmd);
        }
        std::string out = vtest::TempPath(std::string("imported-") + v.name + ".pdf");
        // Pages 2 and 7 become pages 1 and 2 of the output, which is why the two comparisons below
        // pair different numbers.
        ASSERT_EQ(ImportPages(in, out, {2, 7}, v.openopts), "");
        EXPECT_QPDF_OK(out);
        // The comparison is with src, not with the variant in, so the renderers need no password
        // and the rows share one reference.
        ExpectSameRendering(src, 2, out, 1);
        ExpectSameRendering(src, 7, out, 2);
    }
}

// Reads in binary mode, block by block. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string &path)
{
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    char buf[4096];
    size_t n;
    while (f != nullptr && (n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    if (f != nullptr)
        fclose(f);
    return bytes;
}

// Damaged files qpdf opens: under the default repair the imported pages render like the
// pages of qpdf's repaired copy.
TEST(WexPage, DamagedSourcesRenderLikeQpdfsRepairedCopy)
{
    const std::string good = ReadAll(InheritingSource("repair-source.pdf", 90));
    // Moves the cross-reference offset of object n by that many bytes. In InheritingSource, object
    // 6 is the first page's content stream and object 4 the first page.
    auto shifted = [&](int n, long by) { return rtest::ShiftedEntry(good, n, by); };
    // Works on a copy of the document, so good stays intact for the next row. Only the first match
    // is replaced, and there has to be one, as replace throws on a failed find.
    auto replaced = [](std::string d, const std::string &from, const std::string &to)
    {
        d.replace(d.find(from), from.size(), to);
        return d;
    };
    std::string content = "q 0 0 1 rg 20 20 100 150 re f Q BT /F1 24 Tf 30 300 Td (Inherited) Tj ET";
    // With 72 bytes of content this is "/Length 72 ", which matches object 6 only, the other
    // streams having lengths 1 and 74. The damaged values 52 and 92 have two digits as well, so no
    // later byte moves and the cross-reference table stays right: the length is the only damage in
    // those rows.
    std::string len = "/Length " + std::to_string(content.size()) + " ";
    struct
    {
        const char *what;
        std::string doc;
    } rows[] = {
        {"a content stream's offset 10 bytes early", shifted(6, -10)},
        {"a page's offset 10 bytes late", shifted(4, 10)},
        {"a /Length 20 bytes short", replaced(good, len, "/Length " + std::to_string(content.size() - 20) + " ")},
        {"a /Length 20 bytes long", replaced(good, len, "/Length " + std::to_string(content.size() + 20) + " ")},
    };
    int i = 0;
    for (auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string tag = "repair-" + std::to_string(i++);
        std::string damaged = wtest::WriteBytes(tag + ".pdf", r.doc);
        std::string repaired = vtest::TempPath(tag + "-qpdf.pdf");
        std::string out;
        // The status is not tested because qpdf reports a repair with a non-zero one for its
        // warnings. The check on the next line decides whether the repaired copy is usable.
        vtest::RunCommand("qpdf " + Q(damaged) + " " + Q(repaired), &out);
        ASSERT_EQ(vtest::RunCommand("qpdf --check " + Q(repaired), &out), 0) << out;
        std::string imported = vtest::TempPath(tag + "-imported.pdf");
        ASSERT_EQ(ImportPages(damaged, imported, {1, 2}), "");
        EXPECT_QPDF_OK(imported);
        // The repaired copy is the reference, not the damaged file, so the result does not depend
        // on how each renderer would mend the damage itself.
        ExpectSameRendering(repaired, 1, imported, 1);
        ExpectSameRendering(repaired, 2, imported, 2);
    }
}

// A page with a JPEG image (passed through) and a stencil mask of raw samples.
std::string ImageSource()
{
    // A binary PPM of 64 x 48 pixels with three bytes each. The samples stay within a byte: red
    // reaches 63 * 4 = 252 and green 47 * 5 = 235, while blue switches between 220 and 30 in
    // diagonal stripes 8 pixels wide.
    std::string ppm = "P6\n64 48\n255\n";
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            ppm += (char)(x * 4);
            ppm += (char)(y * 5);
            ppm += (char)((x + y) & 8 ? 220 : 30);
        }
    std::string in = vtest::TempPath("img-src.ppm");
    FILE *f = fopen(in.c_str(), "wb");
    fwrite(ppm.data(), 1, ppm.size(), f);
    fclose(f);
    wtest::Run("cjpeg -quality 85 -outfile " + Q(in + ".jpg") + " " + Q(in));
    std::string path = vtest::TempPath("img-src.pdf");
    const std::string jpg = in + ".jpg";
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, path.c_str(), 0, "");
        PDF_begin_page_ext(p, 300, 200, "");
        int im = PDF_load_image(p, "jpeg", jpg.c_str(), 0, "");
        // 64 x 48 and 200 x 150 have the same proportions, so meet fills the box completely with a
        // scale of 3.125.
        PDF_fit_image(p, im, 10, 10, "boxsize={200 150} fitmethod=meet");
        // One bit per pixel and eight pixels per row make one byte per row. Eight rows therefore
        // need the length 8 passed below, which leaves out the string's terminating zero.
        static const char mask[] = "\xf0\x0f\xf0\x0f\x0f\xf0\x0f\xf0";
        PDF_create_lorv(p, "/pvf/mask", 0, mask, 8, "");
        int m = PDF_load_image(p, "raw", "/pvf/mask", 0,
                               "width=8 height=8 components=1 bpc=1 mask");
        // A stencil mask has no colours of its own and is painted in the current fill colour, so
        // this has to come before the mask is placed.
        PDF_setcolor(p, "fill", "rgb", 0, 0.5, 0, 0);
        PDF_fit_image(p, m, 220, 50, "scale=8");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return path;
}

TEST(WexPage, PagesWithImagesRenderLikeTheirSources)
{
    std::string src = ImageSource();
    EXPECT_QPDF_OK(src);
    std::string out = vtest::TempPath("img-out.pdf");
    ASSERT_EQ(ImportPages(src, out, {1}), "");
    EXPECT_QPDF_OK(out);
    std::string list;
    // The list names the encoding of each image. An image that had been decoded and stored again
    // as plain samples would not be shown as jpeg.
    vtest::RunCommand("pdfimages -list " + Q(out), &list);
    EXPECT_NE(list.find("jpeg"), std::string::npos) << "the JPEG data pass through\n" << list;
    ExpectSameRendering(src, 1, out, 1);
}

TEST(WexPage, InheritedAttributesRotationAndJoinedContents)
{
    // Only the second page carries the /Rotate value; the first has none and is compared unrotated
    // in each round.
    for (int rotate : {0, 90, 270})
    {
        SCOPED_TRACE(rotate);
        std::string src = InheritingSource("inherit-" + std::to_string(rotate) + ".pdf", rotate);
        EXPECT_QPDF_OK(src);
        std::string out = vtest::TempPath("inherit-out-" + std::to_string(rotate) + ".pdf");
        ASSERT_EQ(ImportPages(src, out, {1, 2}), "");
        EXPECT_QPDF_OK(out);
        ExpectSameRendering(src, 1, out, 1);
        ExpectSameRendering(src, 2, out, 2);
        std::string info;
        // The inherited crop box is 390 - 10 = 380 wide and 480 - 20 = 460 high. The choice below
        // treats every value but 0 as a quarter turn, so a row for 180 would need the first form
        // as well.
        vtest::RunCommand("pdfinfo -f 2 -l 2 " + Q(out), &info);
        // the crop box 380 x 460, turned for quarter turns
        EXPECT_NE(info.find(rotate == 0 ? "380 x 460" : "460 x 380"), std::string::npos) << info;
        // the two content streams "q" and "... Q" are joined by one newline
        std::string bytes = vtest::ReadFile(out);
        EXPECT_NE(bytes.find("stream\nq\nq 0 0 1 rg"), std::string::npos);
    }
}

// The expected texts are matched byte for byte, including the order of the keys and the line
// breaks, so a change in how the dictionary is written shows up here even if the page still
// renders the same.
TEST(WexPage, FormXObjectDictionaries)
{
    std::string src = InheritingSource("form-src.pdf", 90);
    struct Case
    {
        const char *what;
        std::string docopts;
        std::string pageopts;
        int page;
        std::vector<std::string> expect;
    };
    // The matrix brings the visible box to the origin: for 10 20 390 480 it shifts by -10 -20. In
    // the last row forcebox is given as the turned page is seen, 200 x 100, while BBox is in
    // unturned coordinates, 100 x 200. The matrix maps (x, y) to (y, 100 - x), so (0, 0) goes to
    // (0, 100) and (100, 200) to (200, 0).
    const Case cases[] = {
        {"1.7: no FormType, the identity needs no Matrix", "", "forcebox={0 0 380 460}", 1,
         {"<</Type/XObject\n/Subtype/Form\n/BBox[0 0 380 460]\n/Resources"}},
        {"a box away from the origin", "", "", 1,
         {"<</Type/XObject\n/Subtype/Form\n/Matrix[1 0 0 1 -10 -20]\n/BBox[10 20 390 480]\n"}},
        {"1.6: FormType 1 and the identity Matrix", "compatibility=1.6", "forcebox={0 0 380 460}", 1,
         {"<</Type/XObject\n/Subtype/Form\n/FormType 1\n/Matrix[1 0 0 1 0 0]\n/BBox[0 0 380 460]\n"}},
        {"a quarter turn of the box 0 0 100 200", "", "forcebox={0 0 200 100}", 2,
         {"/Matrix[0 -1 1 0 0 100]\n/BBox[0 0 100 200]\n"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("form-dict.pdf");
        ASSERT_EQ(ImportPages(src, out, {c.page}, "", c.docopts, c.pageopts), "");
        EXPECT_QPDF_OK(out);
        std::string bytes = vtest::ReadFile(out);
        for (const std::string &e : c.expect)
            EXPECT_NE(bytes.find(e), std::string::npos) << e << "\n" << bytes.substr(0, 3000);
    }
}

size_t Count(const std::string &hay, const std::string &needle)
{
    size_t n = 0;
    // The search goes on one byte after the last hit, so overlapping matches count too.
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

TEST(WexPage, DefaultOptionsReuseTheXObjectAndBoxOptionsSizeThePage)
{
    std::string src = InheritingSource("reuse-src.pdf", 0);
    std::string out = vtest::TempPath("reuse.pdf");
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, "");
        PDF_set_option(p, "compress=0");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        PDF_begin_page_ext(p, 600, 800, "");
        // a and b are opened without options and share one XObject. c and d have equal options as
        // well, but with forcebox set each gets its own.
        int a = PDF_open_wex_page(p, doc, 1, "");
        int b = PDF_open_wex_page(p, doc, 1, "");
        int c = PDF_open_wex_page(p, doc, 1, "forcebox={0 0 50 60}");
        int d = PDF_open_wex_page(p, doc, 1, "forcebox={0 0 50 60}");
        int e = PDF_open_wex_page(p, doc, 1, "wexusebox=media boxexpand=10");
        int f = PDF_open_wex_page(p, doc, 1, "wexusebox=trim");
        EXPECT_EQ(PDF_get_wex_value(p, "width", doc, c, 0), 50);
        // The media box of 400 x 500 grows by 10 on all four sides, giving 420 x 520.
        EXPECT_EQ(PDF_get_wex_value(p, "width", doc, e, 0), 420);
        EXPECT_EQ(PDF_get_wex_value(p, "height", doc, e, 0), 520);
        // no trim box: the crop box
        EXPECT_EQ(PDF_get_wex_value(p, "width", doc, f, 0), 380);
        // The page object has no media box of its own, so this answer comes from the node above
        // it.
        EXPECT_EQ(PDF_get_wex_value(p, "/MediaBox/urx", doc, a, 0), 400);
        EXPECT_EQ(PDF_get_wex_value(p, "/Rotate", doc, a, 0), 0);
        EXPECT_STREQ(PDF_get_wex_parameter(p, "isempty", doc, a, 0, nullptr), "false");
        // f is opened but not placed, and its XObject is still among the five counted at the end.
        for (int h : {a, b, c, d, e})
            PDF_fit_wex_page(p, h, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    EXPECT_QPDF_OK(out);
    // one for a and b, one each for c, d, e and f
    EXPECT_EQ(Count(vtest::ReadFile(out), "/Subtype/Form"), 5u);
}

// "errnum message" of PDF_info_wex_page on page 1 of src (or on handle `page`).
std::string Query(const std::string &src, int page, const char *keyword)
{
    PDF *p = PDF_new();
    // Stays "0 " when nothing is raised. The caller splits at the first space, so the number comes
    // first and the space is there even without a message.
    std::string r = "0 ";
    PDF_TRY(p)
    {
        PDF_begin_document(p, vtest::TempPath("query.pdf").c_str(), 0, "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        PDF_begin_page_ext(p, 100, 100, "");
        int pg = PDF_open_wex_page(p, doc, 1, "");
        // 0 stands for the page just opened, so handle 0 cannot be asked for as a number of its
        // own. The value returned is dropped; only the error matters here.
        PDF_info_wex_page(p, page != 0 ? page : pg, keyword, "");
    }
    PDF_CATCH(p)
    {
        r = std::to_string(PDF_get_errnum(p)) + " " + PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return r;
}

// Opens a page (and places it): the error number raised, 0 for none.
int OpenAndFit(const std::string &file, const std::string &docopts, const std::string &openopts,
               const std::string &pageopts, int page, bool fit, std::string *msg)
{
    // Only raised errors are reported and the returned handles are not looked at, so the rows that
    // expect a refused page pass errorpolicy=exception. msg must point to a string, which is left
    // untouched when nothing is raised.
    PDF *p = PDF_new();
    int errnum = 0;
    PDF_TRY(p)
    {
        PDF_begin_document(p, vtest::TempPath("errors.pdf").c_str(), 0, docopts.c_str());
        int doc = PDF_open_wex_document(p, file.c_str(), 0, openopts.c_str());
        PDF_begin_page_ext(p, 100, 100, "");
        int pg = PDF_open_wex_page(p, doc, page, pageopts.c_str());
        // Some errors belong to the placing and not to the opening, such as a cloneboxes option
        // given at the open only.
        if (fit)
            PDF_fit_wex_page(p, pg, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        errnum = PDF_get_errnum(p);
        *msg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return errnum;
}

TEST(WexPage, PageInformationByKeyword)
{
    std::string src = wtest::WriteSource("info-src.pdf", 1, "", "width=600 height=800");
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, vtest::TempPath("info-out.pdf").c_str(), 0, "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        PDF_begin_page_ext(p, 1000, 1000, "");
        // boxexpand adds 10 on each side of the 600 x 800 page, so the values below start from 620
        // x 820.
        int pg = PDF_open_wex_page(p, doc, 1, "boxexpand=10");
        EXPECT_EQ(PDF_info_wex_page(p, pg, "pagewidth", ""), 620);
        // The mixed case shows that keywords are matched without regard to case.
        EXPECT_EQ(PDF_info_wex_page(p, pg, "PageHeight", ""), 820);
        EXPECT_EQ(PDF_info_wex_page(p, pg, "rotate", ""), 0);
        // placement results as PDF_info_image gives them
        EXPECT_EQ(PDF_info_wex_page(p, pg, "width", "scale=0.5"), 310);
        // The height limits the fit: the scale is 100 / 820, so the right edge lies at 620 * 100 /
        // 820, about 75.61. The quotient is not exact in floating point, hence the tolerance.
        EXPECT_NEAR(PDF_info_wex_page(p, pg, "x2", "boxsize={100 100} fitmethod=meet"),
                    100.0 * 620 / 820, 1e-4);
        // Keys of the document as a whole are asked for with page -1.
        EXPECT_EQ(PDF_get_wex_value(p, "version", doc, -1, 0), 17);
        EXPECT_STREQ(PDF_get_wex_parameter(p, "pdfx", doc, -1, 0, nullptr), "none");
        // untagged output: no structure to describe
        EXPECT_EQ(PDF_info_wex_page(p, pg, "topleveltag", ""), -1);
        EXPECT_EQ(PDF_info_wex_page(p, pg, "topleveltagcount", ""), 0);
        PDF_fit_wex_page(p, pg, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    EXPECT_QPDF_OK(vtest::TempPath("info-out.pdf"));

    struct Case
    {
        const char *what;
        int page; // 0 the page handle, else this handle
        const char *keyword;
        int errnum;
        const char *msg;
    };
    const Case cases[] = {
        {"unknown keyword", 0, "foo", 1110, "String parameter 'keyword' has bad value 'foo'"},
        {"empty keyword", 0, "", 1100, "Parameter 'keyword' is empty"},
        {"no such page handle", 7, "pagewidth", 1118,
         "Handle parameter or option of type 'WEX page' has bad value 7"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string msg = Query(src, c.page, c.keyword);
        // Query returns for instance "1110 String parameter ...": the part before the first space
        // is the error number, the rest the message.
        EXPECT_EQ(msg.substr(0, msg.find(' ')), std::to_string(c.errnum)) << msg;
        if (c.msg != nullptr)
        {
            EXPECT_EQ(msg.substr(msg.find(' ') + 1), c.msg);
        }
    }
}

TEST(WexPage, ErrorsOfOpeningAndPlacing)
{
    std::string src = Source();
    // The same pages with a 1.5 header, newer than the 1.4 output of two rows: one expects the
    // refusal, the other that ignorepdfversion lets the page through.
    std::string v15 = InheritingSource("source-15.pdf", 0, "1.5");
    struct Case
    {
        const char *what;
        // The rows are filled by position, so these four strings have to keep their order: file,
        // document options, open options, page options.
        std::string file, docopts, openopts, pageopts;
        int page;
        bool fit;
        int errnum;
        std::string msg;
    };
    const Case cases[] = {
        {"page 0", src, "", "", "errorpolicy=exception", 0, false, 1106,
         "Integer parameter 'pagenumber' has bad value 0 (pages count from 1)"},
        {"page 9 of 8", src, "", "", "errorpolicy=exception", 9, false, 4100,
         "Bad page number 9 in PDF file '" + src + "' (the document has 8 pages)"},
        {"a newer source", v15, "compatibility=1.4", "", "errorpolicy=exception", 1, false, 2250,
         "Input PDF document '" + v15 + "' uses higher PDF version 1.5 than output document"},
        {"a newer source accepted", v15, "compatibility=1.4", "", "ignorepdfversion", 1, true, 0, ""},
        {"info mode", src, "", "infomode=true", "errorpolicy=exception", 1, true, 2254,
         "Input PDF document '" + src + "' was opened in info mode"},
        {"cloneboxes at the open only", src, "", "", "cloneboxes", 1, true, 2226,
         "Option 'cloneboxes' in PDF_open_wex_page() ('true') does not match 'cloneboxes' in "
         "PDF_fit_wex_page() ('false') for page handle 0"},
        {"pdfvt outside PDF/VT", src, "", "", "pdfvt={scope=file}", 1, false, 3622,
         "Option 'pdfvt' only allowed in PDF/VT-1 and PDF/VT-2"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string msg;
        EXPECT_EQ(OpenAndFit(c.file, c.docopts, c.openopts, c.pageopts, c.page, c.fit, &msg),
                  c.errnum)
            << msg;
        // An empty msg means the text is not compared; the row for the accepted source relies on
        // its error number 0 alone.
        if (!c.msg.empty())
        {
            EXPECT_EQ(msg, c.msg);
        }
    }
}

// The object number of the first page.
std::string PageObject(const std::string &pdf)
{
    std::string json;
    vtest::RunCommand("qpdf --json=2 --json-key=pages " + Q(pdf), &json);
    // The search text is 11 characters long, so at + 11 is the first digit. From "object": "12 0
    // R" the part up to the next space is taken, giving 12. Without a match the result is "0".
    size_t at = json.find("\"object\": \"");
    return at == std::string::npos ? "0" : json.substr(at + 11, json.find(' ', at + 11) - at - 11);
}

TEST(WexPage, CloneBoxesHandsThePageItsSourceBoxes)
{
    // cloneboxes is given both when the page is opened and when it is placed, since a mismatch
    // between the two raises error 2226.
    for (int rotate : {0, 90})
    {
        SCOPED_TRACE(rotate);
        std::string src = wtest::WriteSource(
            "clone-src-" + std::to_string(rotate) + ".pdf", 1, "",
            ("width=400 height=500 cropbox={10 20 390 480} bleedbox={5 10 395 490} "
             "trimbox={20 30 380 470} rotate=" + std::to_string(rotate))
                .c_str());
        std::string out = vtest::TempPath("clone-out-" + std::to_string(rotate) + ".pdf");
        // the reference point, the scale and the fit method have no effect
        ASSERT_EQ(wtest::PlaceOne(src, out, "", "cloneboxes",
                                  "cloneboxes scale=2 fitmethod=meet boxsize={10 10}", 10, 10),
                  "");
        EXPECT_QPDF_OK(out);
        std::string info, box;
        vtest::RunCommand("pdfinfo -box " + Q(out), &info);
        // pdfinfo pads its columns with blanks. Runs of them shrink to one, so "MediaBox:    0.00
        // 0.00" becomes "MediaBox: 0.00 0.00" and the expected texts need not know the column
        // widths.
        for (char c : info)
            if (c != ' ' || (!box.empty() && box.back() != ' '))
                box += c;
        // no art box in the source: none on the output page (pdfinfo shows the crop box)
        for (const std::string &e : {std::string("MediaBox: 0.00 0.00 400.00 500.00"),
                                     std::string("CropBox: 10.00 20.00 390.00 480.00"),
                                     std::string("BleedBox: 5.00 10.00 395.00 490.00"),
                                     std::string("TrimBox: 20.00 30.00 380.00 470.00"),
                                     std::string("ArtBox: 10.00 20.00 390.00 480.00"),
                                     "Page rot: " + std::to_string(rotate)})
            EXPECT_NE(box.find(e), std::string::npos) << e << "\n" << box;
        std::string page;
        // The page dictionary itself is read because pdfinfo fills in boxes that are absent, so
        // its output cannot tell a missing /ArtBox from one equal to the crop box.
        vtest::RunCommand("qpdf --show-object=" + PageObject(out) + " " + Q(out), &page);
        // /Rotate must be present exactly when the source is rotated; an unrotated page gets no
        // /Rotate entry, not even one of 0.
        EXPECT_EQ(page.find("/Rotate") != std::string::npos, rotate != 0) << page;
        EXPECT_NE(page.find("/MediaBox"), std::string::npos) << page;
        EXPECT_EQ(page.find("/ArtBox"), std::string::npos) << page;
        ExpectSameRendering(src, 1, out, 1);
    }
}

TEST(WexPage, CloneBoxesOutsideAPage)
{
    std::string src = Source();
    PDF *p = PDF_new();
    int errnum = 0;
    std::string msg;
    PDF_TRY(p)
    {
        PDF_begin_document(p, vtest::TempPath("clone-template.pdf").c_str(), 0, "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        // Opening with cloneboxes is allowed before any page has begun. The scope matters only
        // when the page is placed, here inside a template.
        int pg = PDF_open_wex_page(p, doc, 1, "cloneboxes");
        PDF_begin_template_ext(p, 100, 100, "");
        PDF_fit_wex_page(p, pg, 0, 0, "cloneboxes");
    }
    PDF_CATCH(p)
    {
        errnum = PDF_get_errnum(p);
        msg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    // Had nothing been raised, errnum would still be 0 and msg empty, so both checks fail in that
    // case too.
    EXPECT_EQ(errnum, 2101);
    EXPECT_EQ(msg, "Option 'cloneboxes' must not be used in 'template' scope (only allowed in 'page' "
                   "scope)");
}

} // namespace

namespace
{

// Block data below PieceInfo/Vellox/Private answered in the coordinates of the placed page:
// corners through the page's rotation, an absent second value standing for the first.
TEST(WexPage, BlockKeysOfThePrivatePageData)
{
    // B1 has a single dpi value and B2 two, to try both the fallback and the plain lookup. The
    // blocks go into the first page only, which is also the rotated one.
    const std::string blocks =
        "/PieceInfo << /Vellox << /Private << /Blocks << "
        "/B1 << /Type /Block /Name (B1) /Rect [10 20 110 70] /dpi [300] >> "
        "/B2 << /Rect [0 0 50 (x) ] /dpi [150 200] /margin [4] >> >> >> >> >>";
    const std::string src = wtest::WriteBytes("vdp-src.pdf", wtest::HandPdf(
                               "1.4",
                               {"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Rotate 90 " +
                                    blocks + " >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] >>"},
                               "/Root 1 0 R"));
    EXPECT_QPDF_OK(src);

    struct Case
    {
        int page;
        const char *key;
        double value; // of PDF_get_wex_value: 0 for texts and keys not found
        const char *text; // of PDF_get_wex_parameter
    };
    // The quarter turn maps (x, y) to (y, 400 - x): (10, 20) goes to (20, 390) and (110, 70) to
    // (70, 290). The corners are then put in order again, lower left first, which gives 20 290 70
    // 390. dpi[1] of B1 falls back to dpi[0], 300, and margin[1] of B2 to 4, but a block that does
    // not exist yields 0 and an empty text.
    const Case cases[] = {
        {1, "vdp/blockcount", 2, nullptr},
        {2, "vdp/blockcount", 0, nullptr},
        // (10,20) and (110,70) turned a quarter clockwise in a 400 x 300 box
        {1, "vdp/Blocks/B1/Rect[0]", 20, nullptr},
        {1, "vdp/Blocks/B1/Rect[1]", 290, nullptr},
        {1, "vdp/Blocks/B1/Rect[2]", 70, nullptr},
        {1, "vdp/Blocks/B1/Rect[3]", 390, nullptr},
        {1, "vdp/Blocks/B1/dpi[0]", 300, nullptr},
        {1, "vdp/Blocks/B1/dpi[1]", 300, nullptr},
        {1, "vdp/Blocks/B2/dpi[1]", 200, nullptr},
        {1, "vdp/Blocks/B2/margin[1]", 4, nullptr},
        {1, "vdp/Blocks/B1/Name", 0, "B1"},
        {1, "vdp/Blocks/B1/Type", 0, "Block"},
        // a rectangle with a string in it is no Block rectangle: its element is answered as such
        {1, "vdp/Blocks/B2/Rect[3]", 0, "x"},
        {1, "vdp/Blocks/B3/dpi[1]", 0, ""},
        {2, "vdp/Blocks/B1/dpi[0]", 0, ""},
    };
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, vtest::TempPath("vdp-out.pdf").c_str(), 0, "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        PDF_begin_page_ext(p, 500, 500, "");
        // Both pages stay open for the whole loop, and the rows count pages from 1, hence the
        // index c.page - 1.
        int pages[2] = {PDF_open_wex_page(p, doc, 1, ""), PDF_open_wex_page(p, doc, 2, "")};
        for (const Case &c : cases)
        {
            SCOPED_TRACE(c.key);
            int pg = pages[c.page - 1];
            // The number is asked for in text rows as well, where it has to be 0 and must not
            // raise an error, as that would end the loop.
            EXPECT_EQ(PDF_get_wex_value(p, c.key, doc, pg, 0), c.value);
            if (c.text != nullptr)
            {
                EXPECT_STREQ(PDF_get_wex_parameter(p, c.key, doc, pg, 0, nullptr), c.text);
            }
        }
        PDF_fit_wex_page(p, pages[0], 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    EXPECT_QPDF_OK(vtest::TempPath("vdp-out.pdf"));
}

} // namespace
