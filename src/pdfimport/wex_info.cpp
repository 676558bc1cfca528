// Keys of wex documents and pages: PDF_get_wex_parameter and PDF_get_wex_value, answered by
// a small evaluator that walks the source.
#include "pdfimport/pdf_wex.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "image/pdf_image.h"
#include "korb/korb.h"
#include "core/pdc_keyword.h"
#include "core/pdc_util.h"
#include "options/pdc_optlist.h"
#include "pdfimport/wex_import.h"
#include "api/pdf_strlist.h"
#include "tagged/pdf_tagged.h"

namespace
{

// The gate for every key of the two getters. An entry is a prefix, so those ending in a slash open
// a whole subtree and "/CropBox" also admits "/CropBox/llx". A key that passes here may still be
// found nowhere.
const char *const legal_keys[] = {"/ArtBox",  "/BleedBox", "/CropBox", "/Info/",
                                  "/MediaBox", "/Root/Pages/Count", "/Rotate", "/TrimBox",
                                  "filename", "height",   "isempty",  "pdfx",
                                  "tagged",   "version",  "vdp/",     "width"};

int legal_key(const char *key)
{
    // The comparison runs over the length of the entry, so a key shorter than its entry fails:
    // "/Info" is refused, "/Info/Title" passes.
    for (const char *k : legal_keys)
        if (strncmp(key, k, strlen(k)) == 0)
            return 1;
    return 0;
}

// "true", "false" or "unknown": whether the page paints nothing. The contents are read as a
// scan, so that a bomb of white space stops at the size limit. Contents the reader cannot
// read through (a bomb, broken data, bad decode parameters) answer "unknown" with the
// reader's error as a warning: the document was accepted when it was opened, and a question
// about it is no reason to lose the output. Raises only the memory and internal errors.
const char *page_isempty(wex_context *ctx, const wex_page *pg)
{
    if (!wex_fileloc_valid(&pg->contents_loc))
        return "true";
    pdc_core *pdc = ctx->pdc;
    // Volatile because it is assigned between setjmp and a possible jump back; an ordinary local
    // would be indeterminate afterwards. The start value -1 stands for "unknown".
    volatile int blank = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        blank = wex_contents_blank(ctx, &pg->contents_loc);
    }
    if (pdc_catch_intern(pdc))
    {
        int errnum = pdc_get_errnum(pdc);
        // Only the numbers 4000 to 4999 are turned into a warning; an error outside that range is
        // passed on to the caller's handler.
        if (errnum < 4000 || errnum > 4999)
        {
            pdc_rethrow(pdc);
            return "unknown";
        }
        pdc_warning(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        blank = -1;
    }
    return blank < 0 ? "unknown" : blank ? "true" : "false";
}

// Answers a box key from the page record. Without `sub` the kind is an array and *num stays as the
// caller set it; with it, *num gets one corner: "urx" of a box 0 0 595 842 gives 595.
int eval_page_box(wex_context *ctx, const wex_page *pg, int code, const char *sub, double *num)
{
    pdc_rectangle r;
    int has = wex_pg_box(ctx, &r, pg, code);
    // A result of 0 means that `r` holds a substitute box. It is not passed off as the requested
    // one: the key counts as not found.
    if (!has && code != wex_box_crop)
        return wex_kind_notfound;
    if (!has)
        return wex_kind_notfound; // no crop box of its own
    // Neither getter accepts the array kind as a result, so a bare "/TrimBox" ends as not found in
    // both; only its corners have values.
    if (sub == NULL)
        return wex_kind_array;
    const char *corners[] = {"llx", "lly", "urx", "ury"};
    const double v[] = {r.llx, r.lly, r.urx, r.ury};
    for (int i = 0; i < 4; ++i)
        if (strcmp(sub, corners[i]) == 0)
        {
            *num = v[i];
            return wex_kind_number;
        }
    return wex_kind_notfound;
}

// A Block rectangle corner of "<path>/Rect[i]" in the coordinates of the placed page: 1 with
// *num set, 0 when the key is no such corner or the array holds no four numbers.
int eval_block_rect(wex_korb *korb, wex_context *ctx, const wex_page *pg, int boxcode,
                    const char *privpath, const char *key, double *num)
{
    size_t len = strlen(key);
    // The suffix "/Rect[i]" takes 8 characters, so 9 is the least length with a name before it,
    // and testing the length first keeps the offsets inside the string. The upper limit of 208
    // makes sure that the path below fits its 320 bytes.
    if (len < 9 || len > 208 || strncmp(key + len - 8, "/Rect[", 6) != 0 || key[len - 1] != ']' ||
        key[len - 2] < '0' || key[len - 2] > '3')
        return 0;
    int index = key[len - 2] - '0';
    double v[4];
    for (int i = 0; i < 4; ++i)
    {
        // the key without its index, then each of the first four elements
        char path[320];
        // Cutting 3 characters removes the index: "Blocks/title/Rect[2]" has 20, and the 17 kept
        // are "Blocks/title/Rect", to which 0 to 3 are appended in turn.
        snprintf(path, sizeof path, "%s/%.*s[%d]", privpath, (int)(len - 3), key, i);
        // All four numbers are needed even for one corner, because a rotation can make any of them
        // the requested one.
        if (wex_korb_path(korb, path, pg->objnum, &v[i], NULL) != wex_kind_number)
            return 0;
    }
    pdc_matrix m;
    wex_pg_matrix(ctx, &m, pg, boxcode, NULL, 0);
    double x[2], y[2];
    for (int i = 0; i < 2; ++i)
        pdc_transform_point(&m, v[2 * i], v[2 * i + 1], &x[i], &y[i]);
    // The matrix may turn the page, so the transformed points need no longer be lower left and
    // upper right. Sorting restores that order: points at (20,190) and (70,90) give 20, 90, 70,
    // 190, and index 1 answers 90.
    const double r[4] = {x[0] < x[1] ? x[0] : x[1], y[0] < y[1] ? y[0] : y[1],
                         x[0] > x[1] ? x[0] : x[1], y[0] > y[1] ? y[0] : y[1]};
    *num = r[index];
    return 1;
}

// "vdp/" keys: the page's private Block data below PieceInfo/Vellox/Private.
int eval_vdp(PDF *p, pdf_wex *d, const pdf_wexpage *wp, const wex_page *pg, const char *key,
             double *num, const char **text)
{
    static const char privpath[] = "PieceInfo/Vellox/Private";
    wex_korb *korb = d->korb;
    if (strcmp(key, "blockcount") == 0)
    {
        double ignored;
        // Without a Blocks dictionary *num keeps the 0 that eval_key stored, so a page without
        // Blocks answers a count of 0 and not an error. This is why the count comes before the
        // test for the Private dictionary.
        if (wex_korb_path(korb, "PieceInfo/Vellox/Private/Blocks", pg->objnum, &ignored, NULL) ==
            wex_kind_dict)
            *num = korb_getnum(korb, "length:objects[%d]/PieceInfo/Vellox/Private/Blocks",
                               pg->objnum);
        return wex_kind_number;
    }
    double ignored;
    if (wex_korb_path(korb, privpath, pg->objnum, &ignored, NULL) != wex_kind_dict)
        return wex_kind_notfound;
    // Must come before the general lookup, which would find the same array element but return it
    // in the untransformed coordinates of the source. When it returns 0 the key goes on to that
    // lookup.
    if (eval_block_rect(korb, d->ctx, pg, wp->boxcode, privpath, key, num))
        return wex_kind_number;
    size_t len = strlen(key);
    // The sizeof already counts the terminator; the 1 added is for the slash between the two
    // parts.
    size_t size = sizeof privpath + len + 1;
    char *path = (char *)pdc_malloc_tmp(p->pdc, size, "eval_vdp", NULL, NULL);
    snprintf(path, size, "%s/%s", privpath, key);
    int kind = wex_korb_path(korb, path, pg->objnum, num, text);
    // a second value that is absent stands for the first
    static const char *const twovalue[] = {"dpi[1]", "margin[1]", "position[1]", "scale[1]"};
    for (size_t i = 0; kind == wex_kind_notfound && i < sizeof twovalue / sizeof *twovalue; ++i)
    {
        size_t n = strlen(twovalue[i]);
        if (len > n && strcmp(key + len - n, twovalue[i]) == 0)
        {
            // The path ends in "1]", so the character before the bracket is the index.
            // "Blocks/a/dpi[1]" is retried as "Blocks/a/dpi[0]"; the length does not change, so
            // the block needs no resizing.
            path[strlen(path) - 2] = '0';
            kind = wex_korb_path(korb, path, pg->objnum, num, text);
        }
    }
    pdc_free_tmp(p->pdc, path);
    return kind;
}

// The kind of the value of `key` in the document, or in the page when pg is given.
int eval_key(PDF *p, pdf_wex *d, const pdf_wexpage *wp, const char *key, double *num,
             const char **text)
{
    // For strings and names the length travels in *num, which is how the parameter getter fills
    // *len. `text` may be null when the caller wants numbers only.
    wex_context *ctx = d->ctx;
    *num = 0;
    if (text != NULL)
        *text = NULL;
    if (d->korb == NULL)
        return wex_kind_notfound; // an encrypted document opened in info mode
    // Document keys keep their leading slash and are walked with object number 0; page keys
    // further down lose the slash and start at the page's own object.
    if (wp == NULL)
        return key[0] == '/' ? wex_korb_path(d->korb, key, 0, num, text) : wex_kind_notfound;
    // The record is looked up by number on each call, since page records are dropped when the
    // output numbering is reset; a pointer must not be kept across that.
    const wex_page *pg = wex_find_page(ctx, wp->pagenum);
    PDC_ASSERT(p->pdc, pg != NULL);
    if (strcmp(key, "isempty") == 0)
    {
        const char *t = page_isempty(ctx, pg);
        *num = (double)strlen(t);
        if (text != NULL)
            *text = t;
        return wex_kind_string;
    }
    // Taken from the page record, so a rotation inherited from an ancestor node counts too.
    if (strcmp(key, "/Rotate") == 0)
    {
        *num = wex_pg_rotation(pg);
        return wex_kind_number;
    }
    static const struct
    {
        const char *name;
        int code;
    } boxes[] = {{"ArtBox", wex_box_art},
                 {"BleedBox", wex_box_bleed},
                 {"CropBox", wex_box_crop},
                 {"MediaBox", wex_box_media},
                 {"TrimBox", wex_box_trim}};
    if (key[0] == '/')
        for (const auto &b : boxes)
        {
            size_t n = strlen(b.name);
            // The name must end the key or be followed by a slash, so that a longer name starting
            // like a box is left to the path lookup. In "/CropBox/llx" n is 7 and the corner
            // starts at offset 9.
            if (strncmp(key + 1, b.name, n) == 0 && (key[1 + n] == 0 || key[1 + n] == '/'))
            {
                const char *sub = key[1 + n] == '/' ? key + 2 + n : NULL;
                if (b.code == wex_box_media)
                {
                    // every page has one
                }
                return eval_page_box(ctx, pg, b.code, sub, num);
            }
        }
    if (strncmp(key, "vdp/", 4) == 0)
        return eval_vdp(p, d, wp, pg, key + 4, num, text);
    if (key[0] == '/')
        return wex_korb_path(d->korb, key + 1, pg->objnum, num, text);
    return wex_kind_notfound;
}

// Checks the arguments; the document record, and the page record (null without page).
pdf_wex *check_args(PDF *p, const char *key, int doc, int page, pdf_wexpage **wp)
{
    // The key is checked before the handles, so a bad key is reported even when the handles are
    // bad too. A page of -1 means no page and leaves *wp null.
    pdc_core *pdc = p->pdc;
    if (key == NULL || *key == 0)
    {
        pdc_error(pdc, 1100, "key", NULL, NULL, NULL);
        return NULL;
    }
    if (!legal_key(key))
    {
        pdc_error(pdc, 1202, pdc_errprintf(pdc, "%.256s", key), NULL, NULL, NULL);
        return NULL;
    }
    pdf_wex *d = pdf_wexdoc_of(p, doc);
    *wp = NULL;
    if (page != -1)
    {
        int pdoc = -1;
        *wp = pdf_wexpage_of(p, page, &pdoc);
        // With `hastobepos` set, the client's handles are one higher than the internal ones;
        // messages must show the client's number, so internal 0 is printed as 1.
        int shown = pdc->hastobepos ? 1 : 0;
        // Both handles can be valid and still not belong together: the page must come from the
        // very document given.
        if (pdoc != doc)
        {
            pdc_error(pdc, PDF_E_PDI_PAGE_HANDLE_NOT, pdc_errprintf(pdc, "%d", page + shown),
                      pdc_errprintf(pdc, "%d", doc + shown), NULL, NULL);
            return NULL;
        }
        if (pdf_get_state(p) == pdf_state_object)
        {
            pdc_error(pdc, 1106, "page", pdc_errprintf(pdc, "%d", page + shown), NULL, NULL);
            return NULL;
        }
    }
    return d;
}

} // namespace

// Multiples of ten from 100 to 170 index the first table, 171 to 179 the second: 160 gives
// minor[6], "1.6", and 173 gives ext[2], "1.7ext3".
const char *pdf_wex_version_text(int code)
{
    static const char *const minor[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7"};
    static const char *const ext[] = {"1.7ext1", "1.7ext2", "1.7ext3", "1.7ext4", "1.7ext5",
                                      "1.7ext6", "1.7ext7", "1.7ext8", "1.7ext9"};
    if (code >= 100 && code <= 170 && code % 10 == 0)
        return minor[(code - 100) / 10];
    if (code > 170 && code < 180)
        return ext[code - 171];
    return code == 200 ? "2.0" : "Unknown PDF version";
}

// Returns the text of a string or name and its length in *len. Every failure that returns gives an
// empty string and leaves *len alone; the API entry has set it to 0 beforehand.
const char *pdf__get_wex_parameter(PDF *p, const char *key, int doc, int page, int *len)
{
    pdc_core *pdc = p->pdc;
    pdf_wexpage *wp;
    pdf_wex *d = check_args(p, key, doc, page, &wp);
    if (d == NULL)
        return "";
    const char *text = NULL;
    double num = 0;
    int kind = wex_kind_notfound;
    if (strcmp(key, "filename") == 0)
    {
        text = wex_get_filename(d->ctx);
        kind = wex_kind_string;
        num = (double)strlen(text);
    }
    else if (strcmp(key, "pdfx") == 0)
    {
        // Null is passed for the page, so this is a question about the document even when a page
        // was given. The conformance entry wins over the version entry, and when both are absent
        // the answer is "none" with its length 4, not an error.
        kind = eval_key(p, d, NULL, "/Info/GTS_PDFXConformance", &num, &text);
        if (kind == wex_kind_notfound)
            kind = eval_key(p, d, NULL, "/Info/GTS_PDFXVersion", &num, &text);
        if (kind == wex_kind_notfound)
        {
            text = "none";
            num = 4;
            kind = wex_kind_string;
        }
    }
    else
        kind = eval_key(p, d, wp, key, &num, &text);
    if ((kind == wex_kind_string || kind == wex_kind_name) && text != NULL)
    {
        if (len != NULL)
            *len = (int)num;
        return text;
    }
    const char *fname = wex_get_filename(d->ctx);
    // The message is recorded under either error policy; the policy only decides whether the
    // recorded error, selected by -1, is also raised.
    pdc_set_errmsg(pdc, PDF_E_PDI_CANNOT_FIND_WEX, pdc_errprintf(pdc, "%.256s", key), fname,
                   NULL, NULL);
    if (pdf_get_errorpolicy(p, NULL, 0) != 0)
        pdc_error(pdc, -1, NULL, NULL, NULL, NULL);
    return "";
}

double pdf__get_wex_value(PDF *p, const char *key, int doc, int page)
{
    pdc_core *pdc = p->pdc;
    pdf_wexpage *wp;
    // The page count belongs to the document, so a page handle passed with it is ignored
    // unchecked. The key may still be null here, as check_args has not run yet.
    if (strcmp(key != NULL ? key : "", "/Root/Pages/Count") == 0)
        page = -1;
    pdf_wex *d = check_args(p, key, doc, page, &wp);
    if (d == NULL)
        return 0;
    if (strcmp(key, "version") == 0)
        return wex_get_srcfile(d->ctx)->version / 10;
    if (strcmp(key, "width") == 0 || strcmp(key, "height") == 0)
    {
        if (wp == NULL)
        {
            pdf_check_handle(p, page, pdc_pagehandle);
            return 0;
        }
        // Both names were compared in full above, so the first letter is enough to tell them
        // apart.
        return key[0] == 'w' ? wp->width : wp->height;
    }
    double num = 0;
    // No text is requested: a key whose value is a string or a name, such as "isempty", ends as
    // not found here.
    int kind = eval_key(p, d, wp, key, &num, NULL);
    if (kind == wex_kind_number || kind == wex_kind_boolean)
        return num;
    if (pdf_get_errorpolicy(p, NULL, 0) != 0)
        pdc_error(pdc, PDF_E_PDI_CANNOT_FIND_WEX, pdc_errprintf(pdc, "%.256s", key),
                  wex_get_filename(d->ctx), NULL, NULL);
    return 0;
}

namespace
{

// The codes must agree with the switch in pdf__info_wex_page: 1 to 3 and 48 to 52 are answered
// there, 20 to 38 go on to the placement query. The null entry ends the table.
constexpr pdc_keyword_entry pdf_info_keylist[] = {
    {"pagewidth", 1},     {"pageheight", 2},     {"rotate", 3},        {"objectwidth", 20},
    {"objectheight", 21}, {"mirroringx", 22},    {"mirroringy", 23},   {"fitscalex", 24},
    {"fitscaley", 25},    {"width", 26},         {"height", 27},       {"aspectratio", 28},
    {"x1", 29},           {"y1", 30},            {"x2", 31},           {"y2", 32},
    {"x3", 33},           {"y3", 34},            {"x4", 35},           {"y4", 36},
    {"boundingbox", 37},  {"clippingpath", 38},  {"xid", 48},          {"fittingpossible", 49},
    {"lang", 50},         {"topleveltag", 51},   {"topleveltagcount", 52}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_info_keylist));

} // namespace

double pdf__info_wex_page(PDF *p, int page, const char *keyword, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    int doc = -1;
    pdf_wexpage *wp = pdf_wexpage_of(p, page, &doc);
    if (keyword == NULL || *keyword == 0)
    {
        pdc_error(pdc, 1100, "keyword", NULL, NULL, NULL);
        return 0;
    }
    int code = pdc_get_keycode_ci(keyword, pdf_info_keylist);
    if (code == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1110, "keyword", pdc_errprintf(pdc, "%.256s", keyword), NULL, NULL);
        return 0;
    }
    switch (code)
    {
    case 1: return wp->width;
    case 2: return wp->height;
    // The rotation is reported only for a page with `clone` set; for others the answer is 0.
    case 3: return wp->clone ? wp->rotation : 0;
    case 48:
        // imported pages carry no XObject identifier without PDF/VT
        return -1;
    case 49:
    case 52:
        // The page handle also indexes the image records, where the number of the page's XObject
        // is kept.
        return pdf_tagged_import_info_number(p, code, doc, wp->pagenum,
                                             pdf_image_at(p, page)->xobjid, optlist);
    case 50:
    case 51:
    {
        const char *text =
            pdf_tagged_import_info_string(p, code, doc, pdf_image_at(p, page)->xobjid, optlist);
        // A double cannot carry text, so the string is put into the utility string list and its
        // index returned; -1 means there is no text.
        return text != NULL ? pdf_insert_utilstring(p, text, 1) : -1;
    }
    default: return pdf_info_xobject_placement(p, page, code, optlist);
    }
}

// ---- API entries -------------------------------------------------------------------------------

extern "C" const char *PDF_get_wex_parameter(PDF *p, const char *key, int doc, int page,
                                             int reserved, int *len)
{
    // Cleared before the call is admitted, so that a refused call also leaves a length of 0.
    if (len != NULL)
        *len = 0;
    if (!pdf_enter_api(p, pdf_fn_PDF_get_wex_parameter,
                       len != NULL ? "(p_%p, \"%s\", %d, %d, %d, /*c*/&len_%p)"
                                   : "(p_%p, \"%s\", %d, %d, %d, /*c*/NULL)\n",
                       (void *)p, key, doc, page, reserved, (void *)len))
        return "";
    // The -1 for "no page" must bypass the handle conversion, or it could turn into another number
    // that check_args no longer recognizes.
    int pg = page == -1 ? -1 : pdf_handle_arg(p, page);
    const char *text = pdf__get_wex_parameter(p, key, pdf_handle_arg(p, doc), pg, len);
    return pdf_exit_string_api(p, pdf_fn_PDF_get_wex_parameter, text);
}

extern "C" double PDF_get_wex_value(PDF *p, const char *key, int doc, int page, int reserved)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_get_wex_value, "(p_%p, \"%s\", %d, %d, %d)\n", (void *)p,
                       key, doc, page, reserved))
        return pdf_refused_double(pdf_fn_PDF_get_wex_value);
    int pg = page == -1 ? -1 : pdf_handle_arg(p, page);
    double v = pdf__get_wex_value(p, key, pdf_handle_arg(p, doc), pg);
    return pdf_exit_double_api(p, pdf_fn_PDF_get_wex_value, v);
}

extern "C" double PDF_info_wex_page(PDF *p, int page, const char *keyword, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_wex_page, "(p_%p, %d, \"%s\", \"%T\")\n", (void *)p,
                       page, keyword, optlist, 0))
        return pdf_refused_double(pdf_fn_PDF_info_wex_page);
    // Here a page is required, so -1 has no special meaning and every value goes through the
    // conversion.
    double v = pdf__info_wex_page(p, pdf_handle_arg(p, page), keyword, optlist);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_wex_page, v);
}
