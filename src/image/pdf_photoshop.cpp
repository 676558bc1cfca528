// Photoshop image resources: the resolution a file may lack, and the clipping path, kept as
// its raw path records and drawn as a clip when the image is placed. Every size, name length
// and count is checked against the block; damaged data end the walk quietly.
#include "image/pdf_photoshop.h"

#include <math.h>
#include <string.h>

#include "core/pdc_geom.h"
#include "core/pdc_logg.h"
#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"
#include "options/pdc_encoding.h"
#include "options/pdc_unicode.h"

namespace
{

// One resource of the block.
struct ps_resource
{
    int id;
    char name[256];
    size_t name_len;
    const pdc_byte *data;
    size_t size;
};

uint32_t be32(const pdc_byte *b)
{
    return (uint32_t) b[0] << 24 | (uint32_t) b[1] << 16 | (uint32_t) b[2] << 8 | b[3];
}

// The resource at *pos of the block; advances *pos. False at the end or on damage.
bool next_resource(const pdc_byte *data, size_t len, size_t *pos, ps_resource *r)
{
    size_t at = *pos;
    if (len - at < 7 || memcmp(data + at, "8BIM", 4) != 0)
        return false;
    r->id = (int16_t) (data[at + 4] << 8 | data[at + 5]);
    size_t n = data[at + 6];
    // the name field has an even length, its length byte included
    size_t field = 1 + n + ((n % 2 == 0) ? 1 : 0);
    at += 6;
    if (len - at < field + 4)
        return false;
    memcpy(r->name, data + at + 1, n);
    r->name[n] = 0;
    r->name_len = n;
    at += field;
    size_t size = be32(data + at);
    at += 4;
    if (size > len - at)
        return false;
    r->data = data + at;
    r->size = size;
    at += size;
    if (size % 2 == 1 && at < len)
        ++at;
    *pos = at;
    return true;
}

// Whether `name` (Mac Roman, as Photoshop stores it) is `want` (WinAnsi) written in Mac
// Roman; a character Mac Roman lacks ends the converted name.
bool same_as_macroman(pdc_core *pdc, const char *name, const char *want)
{
    const pdc_encoding_vector *win = pdc_get_encoding_vector(pdc, pdc_winansi);
    const pdc_encoding_vector *mac = pdc_get_encoding_vector(pdc, pdc_macroman);
    if (win == nullptr || mac == nullptr)
        return false;
    char conv[256];
    size_t n = 0;
    for (const unsigned char *c = (const unsigned char *)want; *c != 0 && n < sizeof conv - 1; ++c)
    {
        pdc_ushort uv = win->codes[*c];
        int code = 0;
        for (int k = 1; k < 256 && code == 0 && uv != 0; ++k)
            if (mac->codes[k] == uv)
                code = k;
        if (code == 0)
            break;
        conv[n++] = (char)code;
    }
    conv[n] = 0;
    return strcmp(name, conv) == 0;
}

bool is_path(int id)
{
    return id == 1025 || (id >= 2000 && id <= 2998);
}

} // namespace

int pdf_parse_photoshop_resources(PDF *p, pdf_image *img, const pdc_byte *data, size_t len,
                                  const char *wanted)
{
    pdc_core *pdc = p->pdc;
    pdc_logg_cond(pdc, 1, trc_image, "\tParsing Photoshop resources (length %zu)\n", len);
    char named[256] = "";
    bool paths = false;
    ps_resource r;
    for (size_t pos = 0; next_resource(data, len, &pos, &r);)
    {
        if (r.id == 1005 && r.size >= 12)
        {
            double rx = (r.data[0] << 8 | r.data[1]) + (r.data[2] << 8 | r.data[3]) / 65536.0;
            double ry = (r.data[8] << 8 | r.data[9]) + (r.data[10] << 8 | r.data[11]) / 65536.0;
            if ((img->dpi_x == 0 && img->dpi_y == 0) ||
                pdf_check_image_resolution(p, img->dpi_x, img->dpi_y))
            {
                img->dpi_x = rx;
                img->dpi_y = ry;
            }
        }
        else if (r.id == 2999 && r.size >= 1)
        {
            size_t n = r.data[0];
            if (n > r.size - 1)
                n = r.size - 1;
            memcpy(named, r.data + 1, n);
            named[n] = 0;
        }
        else if (is_path(r.id))
        {
            paths = true;
        }
    }
    const char *want = wanted != nullptr ? wanted : named;
    int missing = wanted != nullptr && *wanted != 0 ? 0 : 1; // the result when none is found
    if (!paths || *want == 0)
        return missing;
    for (size_t pos = 0; next_resource(data, len, &pos, &r);)
    {
        if (!is_path(r.id))
            continue;
        const char *name = r.id == 1025 && r.name_len == 0 ? "Work Path" : r.name;
        if (strcmp(name, want) != 0 && !same_as_macroman(pdc, name, want))
            continue;
        // whole records only: a partial last record is dropped
        size_t size = r.size - r.size % 26;
        if (size == 0)
            return 1; // an empty path is no path
        pdc_logg_cond(pdc, 1, trc_image, "\tClipping path '%s' will be applied\n", want);
        img->clippath = static_cast<pdc_byte *>(pdc_malloc(pdc, size, "pdf_parse_photoshop_resources"));
        memcpy(img->clippath, r.data, size);
        img->clippath_size = size;
        return 1;
    }
    return missing;
}

void pdf_photoshop_channel_info(const pdc_byte *data, size_t len, int index, char *name,
                                size_t size, int *kind)
{
    name[0] = 0;
    *kind = 0;
    bool unicode = false;
    ps_resource r;
    for (size_t pos = 0; next_resource(data, len, &pos, &r);)
    {
        if (r.id == 1045)
        {
            // entries of a 32-bit count of UTF-16BE code units
            size_t at = 0;
            for (int k = 0; at + 4 <= r.size; ++k)
            {
                size_t n = be32(r.data + at);
                at += 4;
                if (n > (r.size - at) / 2)
                    break;
                if (k == index)
                {
                    pdc_utf16 units[256];
                    size_t m = n < 256 ? n : 256;
                    for (size_t i = 0; i < m; ++i)
                        units[i] = (pdc_utf16) (r.data[at + 2 * i] << 8 | r.data[at + 2 * i + 1]);
                    const pdc_utf16 *src = units;
                    pdc_utf8 *dst = reinterpret_cast<pdc_utf8 *>(name);
                    pdc_cvt_utf16_to_utf8(&src, units + m, &dst,
                                          reinterpret_cast<pdc_utf8 *>(name) + size - 1);
                    *dst = 0;
                    unicode = true;
                }
                at += 2 * n;
            }
        }
        else if (r.id == 1006 && !unicode)
        {
            // Pascal strings, kept as bytes
            size_t at = 0;
            for (int k = 0; at < r.size; ++k)
            {
                size_t n = r.data[at];
                if (n > r.size - at - 1)
                    n = r.size - at - 1;
                if (k == index)
                {
                    size_t m = n < size - 1 ? n : size - 1;
                    memcpy(name, r.data + at + 1, m);
                    name[m] = 0;
                }
                at += n + 1;
            }
        }
        else if (r.id == 1007 && r.size / 14 > (size_t) index)
        {
            *kind = r.data[14 * index + 12];
        }
    }
}

// Walks the closed and open subpaths of the record's clipping path in the unit square of the
// image (origin bottom left): move(x, y) begins a subpath, curve(x1, y1, x2, y2, x3, y3) adds
// a segment. False when the path has no knot.
template <typename Move, typename Curve>
static bool walk_photoshop_path(const pdf_image *img, Move move, Curve curve)
{
    const pdc_byte *d = img->clippath;
    size_t n = img->clippath_size / 26;
    // points are fractions of the image from its top left corner
    auto x = [](const pdc_byte *b) { return (int32_t) be32(b) / 16777216.0; };
    bool drawn = false;
    for (size_t i = 0; i < n;)
    {
        int sel = (int16_t) (d[26 * i] << 8 | d[26 * i + 1]);
        if (sel != 0 && sel != 3)
        {
            ++i;
            continue;
        }
        size_t knots = (size_t) (uint16_t) (d[26 * i + 2] << 8 | d[26 * i + 3]);
        ++i;
        if (knots > n - i)
            knots = n - i;
        // each knot: control in, anchor, control out (vertical first)
        for (size_t k = 0; k <= knots && knots > 0; ++k)
        {
            const pdc_byte *cur = d + 26 * (i + k % knots) + 2;
            const pdc_byte *prev = d + 26 * (i + (k + knots - 1) % knots) + 2;
            if (k == 0)
            {
                move(x(cur + 12), 1 - x(cur + 8));
                continue;
            }
            if (k == knots && sel == 3)
                break; // an open subpath is not closed
            curve(x(prev + 20), 1 - x(prev + 16), x(cur + 4), 1 - x(cur), x(cur + 12),
                  1 - x(cur + 8));
        }
        drawn = drawn || knots > 0;
        i += knots;
    }
    return drawn;
}

void pdf_draw_photoshop_path(PDF *p, const pdf_image *img)
{
    bool drawn = walk_photoshop_path(
        img, [&](double x, double y) { pdf__moveto(p, x, y); },
        [&](double x1, double y1, double x2, double y2, double x3, double y3)
        { pdf__curveto(p, x1, y1, x2, y2, x3, y3); });
    if (drawn)
        pdf_write_clip_operator(p, 1);
}

bool pdf_photoshop_path_bbox(const pdf_image *img, pdc_rectangle *box)
{
    pdc_rect_init_minmax(box);
    auto add = [&](double x, double y)
    {
        x *= img->width;
        y *= fabs(img->height);
        box->llx = x < box->llx ? x : box->llx;
        box->lly = y < box->lly ? y : box->lly;
        box->urx = x > box->urx ? x : box->urx;
        box->ury = y > box->ury ? y : box->ury;
    };
    // the curves lie within their control points
    return walk_photoshop_path(img, add,
                               [&](double x1, double y1, double x2, double y2, double x3, double y3)
                               {
                                   add(x1, y1);
                                   add(x2, y2);
                                   add(x3, y3);
                               });
}

int pdf_photoshop_path_object(PDF *p, const pdf_image *img, const pdc_matrix *m)
{
    if (img->clippath_size == 0)
        return -1;
    int path = pdf_new_path(p);
    pdf_mark_path_internal(p, path, 1);
    auto put = [&](double x, double y, int type)
    {
        double tx, ty;
        pdc_transform_point(m, x, y, &tx, &ty);
        pdf_add_path_vertex(p, path, tx, ty, type);
    };
    bool drawn = walk_photoshop_path(
        img, [&](double x, double y) { put(x, y, pdf_vt_move); },
        [&](double x1, double y1, double x2, double y2, double x3, double y3)
        {
            put(x1, y1, pdf_vt_control);
            put(x2, y2, pdf_vt_control);
            put(x3, y3, pdf_vt_curve);
        });
    if (!drawn)
    {
        pdf_release_path(p, path);
        return -1;
    }
    return path;
}
