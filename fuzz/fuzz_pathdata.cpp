// SVG path data and path placement: data text in, a path object drawn with closing, rounding
// and a fitted box, and flattened. A numbered error is a normal outcome.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "api/pdf_lib.h"
#include "fuzz_core.h"
#include "graphics/pdf_path.h"
#include "vellox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    volatile int mode = in.Byte(); // read again after a raise
    char *text = in.RestAsString();
    PDF *p = PDF_new();
    if (p == nullptr)
    {
        free(text);
        return 0;
    }
    // the data goes in as one braced option value; braces inside it end it early, which the
    // option parser refuses as any client text would be
    std::string opts = "svgpath={" + std::string(text) + "}";
    if (mode & 1)
        opts += " rectify";
    PDF_TRY(p)
    {
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 595, 842, (mode & 2) ? "topdown" : "");
        int path = PDF_add_path_point(p, -1, 10, 10, "addpath", opts.c_str());
        char ref[32];
        snprintf(ref, sizeof ref, "path=%d", path);
        int outer = PDF_add_path_point(p, -1, 5, 5, "pathref", ref);
        PDF_draw_path(p, outer, 100, 100,
                      (mode & 4) ? "stroke close round=3 boxsize={200 100} position=center"
                                 : "fill subpaths={1 3} round=-2");
        PDF_info_path(p, path, "width", "scale=0.5");
        pdf_path_options po;
        pdf_path *volatile placed = nullptr;
        pdf_path *rec = pdf_fit_path(p, path, 0, 0, nullptr, &po, 0, &placed);
        pdc_polyline *list = nullptr;
        pdf_path2polylines(rec, &list, nullptr, (mode >> 3) % 4 + 0.25);
        pdf_cleanup_path_drawing(rec);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p) {}
    PDF_delete(p);
    free(text);
    return 0;
}
