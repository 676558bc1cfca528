// Allocation failures anywhere in loading, placing, querying and closing images end in the
// out-of-memory error with nothing leaked, no file left open and no file left behind.
#include "image_test_util.h"

namespace vtest
{
namespace
{

const std::string kG4 = std::string(VELLOX_FIXTURES) + "/image/checker-64x32.g4";

TEST(ImageAlloc, SweepOverLoadFitAndClose)
{
    std::string raw = DataFile("alloc.raw", std::string(12, '\x33'));
    std::string path = TempPath("image-alloc.pdf");
    // no object with a destructor may live in the frames an error unwinds
    const std::string masked = "width=4 height=3 bpc=8 components=1 masked=";
    long runs = AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 200, 200, "");
            int a = PDF_load_image(p, "raw", raw.c_str(), 0,
                                   "width=2 height=2 bpc=8 components=3 errorpolicy=exception "
                                   "OPI-2.0={ImageFilename=a.tif}");
            int m = PDF_load_image(p, "ccitt", kG4.c_str(), 0, "width=64 height=32 K=-1 mask");
            char opts[80];
            snprintf(opts, sizeof opts, "%s%d", masked.c_str(), m);
            int b = PDF_load_image(p, "raw", raw.c_str(), 0, opts);
            PDF_fit_image(p, a, 10, 10, "boxsize={50 50} fitmethod=meet matchbox={name=m}");
            PDF_fit_image(p, b, 10, 10, "fitmethod=slice boxsize={20 20}");
            PDF_info_image(p, a, "boundingbox", "orientate=west");
            PDF_load_image(p, "ccitt", kG4.c_str(), 0, "width=64 height=32 inline");
            PDF_add_thumbnail(p, a);
            PDF_close_image(p, a);
            PDF_load_image(p, "raw", raw.c_str(), 0, "width=2 height=2 bpc=8 components=3 xobjid=create");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(runs, 20);
}

// The JPEG loader with ICC chunks and Exif, the PNG loader with an alpha channel, a palette
// soft mask and an embedded profile; the GIF, BMP, JPEG 2000 and JBIG2 loaders, a JBIG2
// globals stream shared by two pages included.
TEST(ImageAlloc, SweepOverFileFormats)
{
    const std::string dir = std::string(VELLOX_FIXTURES) + "/image/";
    const std::string icc = dir + "icc-3chunks-32x16.jpg", exif = dir + "exif-orient6-150dpi.jpg",
                      rgba = dir + "rgba8.png", pal = dir + "palette2-trns3.png",
                      gicc = dir + "gray8-iccp.png", gif = dir + "gif256-plasma-120x90.gif",
                      bmp = dir + "bmp8-rle-delta-10x5.bmp", bmp16 = dir + "bmp16-565-10x5.bmp",
                      jpx = dir + "jpx-rgba-cdef-10x5.jp2", jb2 = dir + "jbig2-globals-2pages.jb2";
    std::string path = TempPath("jpeg-png-alloc.pdf");
    long runs = AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 200, 200, "");
            for (const std::string *f : {&icc, &exif, &rgba, &pal, &gicc, &gif, &bmp, &bmp16, &jpx})
            {
                int im = PDF_load_image(p, "auto", f->c_str(), 0, "errorpolicy=exception");
                PDF_fit_image(p, im, 10, 10, "boxsize={50 50} fitmethod=meet");
            }
            int first = PDF_load_image(p, "jbig2", jb2.c_str(), 0,
                                       "copyglobals={1 2} errorpolicy=exception");
            char opts[64];
            snprintf(opts, sizeof opts, "page=2 imagehandle=%d errorpolicy=exception", first);
            PDF_fit_image(p, PDF_load_image(p, "jbig2", jb2.c_str(), 0, opts), 100, 10, "");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(runs, 20);
}

// The TIFF loader in each of its ways: strips passed through one XObject each, strips
// decoded, a soft mask from an extra sample, 16-bit samples in tiles, JPEG data handed on.
TEST(ImageAlloc, SweepOverTiff)
{
    const std::string dir = std::string(VELLOX_FIXTURES) + "/image/tiff/";
    const std::string strips = dir + "rgb8-lzw-10strips.tif", decoded = dir + "rgb8-lzw-30strips.tif",
                      alpha = dir + "rgba8-tiled.tif", g4 = dir + "gray1-g4.tif",
                      jpeg = dir + "rgb8-jpeg.tif", wide = dir + "graya16.tif";
    std::string path = TempPath("tiff-alloc.pdf");
    long runs = AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 200, 200, "");
            for (const std::string *f : {&strips, &decoded, &alpha, &g4, &jpeg, &wide})
            {
                int im = PDF_load_image(p, "auto", f->c_str(), 0, "errorpolicy=exception");
                PDF_fit_image(p, im, 10, 10, "boxsize={50 50} fitmethod=meet");
            }
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
    });
    EXPECT_GT(runs, 20);
}

// A PostScript template begun in document scope with a name, and one begun on a page with
// content: the file is read and written whole at the start, so every failing allocation of
// the set-up or the writing must come back as out-of-memory, never as a template that began.
TEST(ImageAlloc, SweepOverPostScriptTemplate)
{
    std::string code = "%!PS\n";
    for (int i = 0; code.size() < 40000; ++i)
        code += std::to_string(i % 500) + " 0 moveto 10 10 lineto stroke\n";
    std::string ps = DataFile("alloc-form.ps", code);
    std::string path = TempPath("ps-template-alloc.pdf");
    std::string named = "iconname=ps1 postscript={filename={" + ps + "}}";
    std::string plain = "postscript={filename={" + ps + "}}";
    long runs = AllocationSweep(path, 20000, [&](PDF *p) {
        int errnum = VTEST_PDF_ERRNUM(p, {
            if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            int a = PDF_begin_template_ext(p, 10, 10, named.c_str());
            PDF_end_template_ext(p, 0, 0);
            PDF_begin_page_ext(p, 200, 200, "");
            PDF_rect(p, 0, 0, 5, 5);
            PDF_fill(p);
            int b = PDF_begin_template_ext(p, 10, 10, plain.c_str());
            PDF_end_template_ext(p, 0, 0);
            PDF_fit_image(p, a, 10, 10, "");
            PDF_fit_image(p, b, 50, 50, "");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        const ClientEnv *env = ClientEnv::current;
        if (env->fail_at < env->calls)
        {
            EXPECT_EQ(1000, errnum) << "allocation " << env->fail_at << " failed unreported";
        }
        return errnum;
    });
    EXPECT_GT(runs, 20);
}

} // namespace
} // namespace vtest
