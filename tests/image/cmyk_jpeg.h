// CMYK JPEG files written by libjpeg, for tests and benchmarks of large images: no fixture
// of that size is kept.
#ifndef VELLOX_TESTS_CMYK_JPEG_H
#define VELLOX_TESTS_CMYK_JPEG_H

#include <stdio.h>

#include <jpeglib.h>

#include <string>
#include <vector>

// Writes a w x h CMYK JPEG with libjpeg's Adobe segment and an APP1 segment holding
// "vellox test segment"; fill(y, samples) gives the 4 * w samples of row y. False when the
// file cannot be written.
template <typename Fill>
bool WriteCmykJpeg(const std::string &path, int w, int h, int quality, Fill fill)
{
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, fp);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    static const char app1[] = "vellox test segment";
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(app1), sizeof app1);
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * 4);
    JSAMPROW rows[1] = {row.data()};
    while (c.next_scanline < c.image_height)
    {
        fill(static_cast<int>(c.next_scanline), row.data());
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return fclose(fp) == 0;
}

#endif
