// The older image calls, each a load or placement with an option list made from its
// arguments, and the image keys of PDF_get_value.
#include "image/pdf_image_priv.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "core/pdc_util.h"

// An option list being built in the call's temporary memory; sized for what is appended.
struct legacy_list
{
    // The string built so far, ended by a zero byte. The text may move when the list grows, so
    // read this pointer only after the last append.
    char *text;
    // len leaves out the ending zero and cap counts it, so len + 1 <= cap holds between calls.
    size_t len, cap;
};

// Appends s as it stands and adds no separator, so each piece brings its own trailing blank. s
// must not point into the list's own text, which the reallocation can move.
static void list_append(PDF *p, legacy_list *l, const char *s)
{
    size_t n = strlen(s);
    if (l->len + n + 1 > l->cap)
    {
        // Doubling plus n + 1 is enough in one step, because len is below the old cap. With cap
        // 256, len 250 and a 20-character piece, 271 bytes are needed and the new cap is 512 + 21
        // = 533.
        size_t cap = pdc_add_size(p->pdc, pdc_mul_size(p->pdc, l->cap, 2, "legacy_list"), n + 1,
                                  "legacy_list");
        l->text = static_cast<char *>(pdc_realloc_tmp(p->pdc, l->text, cap, "legacy_list"));
        l->cap = cap;
    }
    // The n + 1 bytes include the ending zero. len then moves by n only, so the next append starts
    // on that zero and overwrites it.
    memcpy(l->text + l->len, s, n + 1);
    l->len += n;
}

static void list_init(PDF *p, legacy_list *l)
{
    l->cap = 256;
    l->len = 0;
    l->text = static_cast<char *>(pdc_malloc_tmp(p->pdc, l->cap, "legacy_list", nullptr, nullptr));
    // Makes the list a valid empty string, since open_image can reach the load without having
    // appended anything.
    l->text[0] = 0;
}

static const char *truth(int v)
{
    return v ? "true" : "false";
}

static int open_ccitt(PDF *p, const char *filename, int width, int height, int bitreverse, int k,
                      int blackis1)
{
    char opts[200];
    // At most 41 fixed characters, three numbers of 11 and two words of 5 make 84, so the list is
    // not cut off at 200.
    snprintf(opts, sizeof opts, "width %d  height %d  bitreverse %s  K %d  invert %s", width, height,
             truth(bitreverse), k, truth(blackis1));
    return pdf__load_image(p, "CCITT", filename, opts);
}

static int open_image(PDF *p, const char *imagetype, const char *source, const char *data, long length,
                      int width, int height, int components, int bpc, const char *params)
{
    pdc_core *pdc = p->pdc;
    if (imagetype == nullptr || *imagetype == 0)
    {
        pdc_error(pdc, 1100, "type", nullptr, nullptr, nullptr);
        return -1;
    }
    if (source == nullptr || *source == 0)
    {
        pdc_error(pdc, 1100, "source", nullptr, nullptr, nullptr);
        return -1;
    }
    if (data == nullptr)
    {
        pdc_error(pdc, 1100, "data", nullptr, nullptr, nullptr);
        return -1;
    }
    legacy_list l;
    list_init(p, &l);
    char num[160];
    // Only these two types take the dimension arguments; for other types width, height, components
    // and bpc are ignored. The type is compared without regard to case.
    if (pdc_stricmp(imagetype, "raw") == 0 || pdc_stricmp(imagetype, "ccitt") == 0)
    {
        snprintf(num, sizeof num, "width %d  height %d  components %d  bpc %d ", width, height,
                 components, bpc);
        list_append(p, &l, num);
    }
    // The sign of length is a flag and its magnitude the byte count: -5000 gives "bitreverse true"
    // and a size of 5000. The flag is added whatever the image type, while the size is used for
    // source "memory" only.
    if (length < 0)
        list_append(p, &l, "bitreverse true ");
    size_t size = static_cast<size_t>(pdf_length_magnitude(p, "length", length));
    bool memory = strcmp(source, "memory") == 0;
    // Any other source adds no reftype, and data is then taken as a file name.
    if (strcmp(source, "fileref") == 0)
        list_append(p, &l, "reftype fileref ");
    else if (memory)
        list_append(p, &l, "reftype direct ");
    else if (strcmp(source, "url") == 0)
        list_append(p, &l, "reftype url ");
    if (params != nullptr && *params != 0)
    {
        // strtok_r writes zeros into the string it splits, so it works on a copy and the caller's
        // params stay intact.
        char *words = pdc_strdup_tmp(pdc, params);
        char *save = nullptr;
        for (char *w = strtok_r(words, "\t :", &save); w != nullptr;
             w = strtok_r(nullptr, "\t :", &save))
        {
            // Bare flags get their value here, while the two slash keys leave it to the next word:
            // "/K -1 /BlackIs1 true mask" becomes "K -1 invert true mask true ".
            static const char *const map[][2] = {
                {"invert", "invert true "},       {"ignoremask", "ignoremask true "},
                {"inline", "inline true "},       {"interpolate", "interpolate true "},
                {"mask", "mask true "},           {"/K", "K "},
                {"/BlackIs1", "invert "}};
            const char *add = nullptr;
            for (const auto &m : map)
                if (strcmp(w, m[0]) == 0)
                    add = m[1];
            if (add != nullptr)
            {
                list_append(p, &l, add);
            }
            else
            {
                // Words without a mapping pass through with a blank in place of the separator, so
                // "page:2" becomes "page 2 ".
                list_append(p, &l, w);
                list_append(p, &l, " ");
            }
        }
        pdc_free_tmp(pdc, words);
    }
    if (memory)
        return pdf_load_image_from_memory(p, imagetype, reinterpret_cast<const pdc_byte *>(data),
                                          size, l.text);
    // For the other sources data is a zero-terminated name, converted before the load.
    const char *name = pdf_convert_filename(p, data, 0, 0);
    return pdf__load_image(p, imagetype, name, l.text);
}

static int open_image_file(PDF *p, const char *imagetype, const char *filename,
                           const char *stringparam, int intparam)
{
    // Stays empty for a null or unrecognised stringparam, which loads the image without options.
    char opts[200] = "";
    const char *list = opts;
    if (stringparam != nullptr)
    {
        if (strcmp(stringparam, "invert") == 0 || strcmp(stringparam, "inline") == 0 ||
            strcmp(stringparam, "ignoremask") == 0 || strcmp(stringparam, "mask") == 0)
            snprintf(opts, sizeof opts, "%s true ", stringparam);
        else if (strcmp(stringparam, "masked") == 0 || strcmp(stringparam, "colorize") == 0 ||
                 strcmp(stringparam, "page") == 0 || strcmp(stringparam, "iccprofile") == 0)
            snprintf(opts, sizeof opts, "%s %d ", stringparam, intparam);
        else if (strncmp(stringparam, "alphachannelname", 15) == 0)
            list = stringparam;
    }
    const char *name = filename != nullptr ? pdf_convert_filename(p, filename, 0, 0) : nullptr;
    return pdf__load_image(p, imagetype, name, list);
}

int pdf_get_image_value(PDF *p, int row, double modifier, double *value)
{
    // Other keys leave before modifier is looked at, so it need not be a handle for them.
    if (row != PDF_PARM_IMAGEWIDTH && row != PDF_PARM_IMAGEHEIGHT && row != PDF_PARM_RESX &&
        row != PDF_PARM_RESY && row != PDF_PARM_ORIENTATION && row != PDF_PARM_IMAGE_ICCPROFILE)
        return 0;
    // With hastobepos set, callers count handles from 1, so a modifier of 3 means handle 2.
    int h = static_cast<int>(modifier) - (p->pdc->hastobepos ? 1 : 0);
    // Must come before the switch, since pdf_image_at does not check its handle.
    pdf_check_handle(p, h, pdc_imagehandle);
    double v = 0;
    switch (row)
    {
    case PDF_PARM_IMAGEWIDTH:
        pdf_get_image_size(p, h, &v, nullptr);
        break;
    case PDF_PARM_IMAGEHEIGHT:
        pdf_get_image_size(p, h, nullptr, &v);
        break;
    case PDF_PARM_RESX:
        pdf_get_image_resolution(p, h, &v, nullptr);
        break;
    case PDF_PARM_RESY:
        pdf_get_image_resolution(p, h, nullptr, &v);
        break;
    case PDF_PARM_ORIENTATION:
        // The stored tag itself, whereas size and resolution above already have their axes
        // exchanged for tags 5 to 8 unless ignoreorientation is set.
        v = pdf_image_at(p, h)->orientation;
        break;
    // Only the ICC profile key gets here, because the test at the top lets no other row through.
    default:
        v = pdf__info_image(p, h, "iccprofile", nullptr);
        break;
    }
    *value = v;
    return 1;
}

extern "C" int PDF_open_CCITT(PDF *p, const char *filename, int width, int height, int BitReverse,
                              int K, int BlackIs1)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_open_CCITT, "(p_%p, \"%s\", %d, %d, %d, %d, %d)\n",
                       static_cast<void *>(p), filename, width, height, BitReverse, K, BlackIs1))
        return pdf_refused_int(p, pdf_fn_PDF_open_CCITT);
    const char *name = filename != nullptr ? pdf_convert_filename(p, filename, 0, 0) : nullptr;
    int h = open_ccitt(p, name, width, height, BitReverse, K, BlackIs1);
    return pdf_exit_int_api(p, pdf_fn_PDF_open_CCITT, h);
}

extern "C" int PDF_open_image(PDF *p, const char *imagetype, const char *source, const char *data,
                              long length, int width, int height, int components, int bpc,
                              const char *params)
{
    // data is logged as a pointer, not as text, because with source "memory" it holds image bytes
    // that need no ending zero.
    if (!pdf_enter_api(p, pdf_fn_PDF_open_image,
                       "(p_%p, \"%s\", \"%s\", idata_%p, %ld, %d, %d, %d, %d, \"%s\")\n",
                       static_cast<void *>(p), imagetype, source,
                       static_cast<const void *>(data), length, width, height, components, bpc,
                       params))
        return pdf_refused_int(p, pdf_fn_PDF_open_image);
    int h = open_image(p, imagetype, source, data, length, width, height, components, bpc, params);
    return pdf_exit_int_api(p, pdf_fn_PDF_open_image, h);
}

extern "C" int PDF_open_image_file(PDF *p, const char *imagetype, const char *filename,
                                   const char *stringparam, int intparam)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_open_image_file, "(p_%p, \"%s\", \"%s\", \"%s\", %d)\n",
                       static_cast<void *>(p), imagetype, filename, stringparam, intparam))
        return pdf_refused_int(p, pdf_fn_PDF_open_image_file);
    int h = open_image_file(p, imagetype, filename, stringparam, intparam);
    return pdf_exit_int_api(p, pdf_fn_PDF_open_image_file, h);
}

extern "C" void PDF_place_image(PDF *p, int image, double x, double y, double scale)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_place_image, "(p_%p, %d, %f, %f, %f)\n", static_cast<void *>(p),
                       image, x, y, scale))
        return;
    char opts[64];
    // Seventeen significant digits bring a double back exactly when the text is read again. The
    // result has at most 40 characters, so it fits.
    snprintf(opts, sizeof opts, "dpi none  scale %.17g", scale);
    // There is no handle check here, as the placement itself raises 1118 for a handle that is not
    // live.
    pdf__fit_image(p, pdf_handle_arg(p, image), x, y, opts);
    pdf_exit_api(p, pdf_fn_PDF_place_image);
}
