// Image and PDF Blocks: a placed imported page's Block filled with an image or a page of
// another document, from the client's handle or the Block's default file, which the fill
// loads, places and closes again.
#include "blocks/pdf_blocks_priv.h"

#include <string.h>
#include <sys/stat.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_string.h"
#include "image/pdf_image.h"
#include "options/pdc_filename.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"
#include "vecgra/pdf_vecgra.h"

namespace
{

// The placement options that images, pages and graphics share; the placement parses them,
// so only their names and kinds (booleans stand alone) count here.
#define PLACEMENT_OPTION_ROWS                                                                      \
    {"showborder", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},                                \
        {"scale", pdc_stringlist, 0, 1, 2, 0.0, 65535.0, nullptr, 0},                              \
        {"gstate", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},                             \
        {"position", pdc_stringlist, 0, 1, 2, 0.0, 65535.0, nullptr, 0},                           \
        {"fitmethod", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},                          \
        {"orientate", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},                          \
        {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},                           \
        {"tag", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0}

// The options of the image and PDF fills that go to the placement of the content.
constexpr pdc_option_def xobject_callee_options[] = {
    {"ignoreorientation", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ignoreclippingpath", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"imagewarning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"dpi", pdc_stringlist, 0, 1, 2, 0.0, 65535.0, nullptr, 0},
    PLACEMENT_OPTION_ROWS,
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(xobject_callee_options));

// What Block properties give the image loader of a default image.
constexpr pdc_option_def imageload_callee_options[] = {
    {"alphachannelname", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"clippingpathname", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"ignoremask", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(imageload_callee_options));

constexpr pdc_option_def imageblock_options[] = {
    PDF_BLOCK_OPTION_ROWS,
    {"defaultimage", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(imageblock_options));

constexpr pdc_option_def pdfblock_options[] = {
    PDF_BLOCK_OPTION_ROWS,
    {"defaultpdf", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    {"defaultpdfpage", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdfblock_options));

// What the graphics placement takes of the fitting options (refpoint, boxsize and rotate
// come from the Block's placement).
constexpr pdc_option_def graphics_callee_options[] = {
    {"adjustpage", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PLACEMENT_OPTION_ROWS,
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(graphics_callee_options));

constexpr pdc_option_def graphicsblock_options[] = {
    PDF_BLOCK_OPTION_ROWS,
    {"defaultgraphics", pdc_stringlist, 0, 1, 1, 0.0, 65535.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(graphicsblock_options));

constexpr pdf_block_callee image_callees[] = {
    {pdf_bl_xobject, xobject_callee_options, pdf_fit_xobject_optdefs},
    {pdf_bl_imageload, imageload_callee_options, nullptr}};
constexpr pdf_block_callee pdf_callees[] = {
    {pdf_bl_xobject, xobject_callee_options, pdf_fit_xobject_optdefs}};
constexpr pdf_block_callee graphics_callees[] = {
    {pdf_bl_xobject, graphics_callee_options, pdf_fit_graphics_optdefs}};

// The two fills differ in their options, their content and how a default file is named.
struct xobject_fill
{
    pdf_block_fill fill;
    int handletype;         // of the client's content
    const char *defaultkey; // the call's option and the Block property of the default file
    const char *qualifier;  // the file in messages
};

// what the Block and the call may override: the content goes into the Block's box whole
constexpr xobject_fill imageblock_fill = {
    {pdf_block_image, "Image", imageblock_options, image_callees, 2, 0,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " fitmethod=meet"}},
    pdc_imagehandle,
    "defaultimage",
    "image "};
constexpr xobject_fill pdfblock_fill = {
    {pdf_block_pdf, "PDF", pdfblock_options, pdf_callees, 1, 0,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " fitmethod=meet"}},
    pdc_pagehandle,
    "defaultpdf",
    "PDF "};
constexpr xobject_fill graphicsblock_fill = {
    {pdf_block_graphics, "Graphics", graphicsblock_options, graphics_callees, 1, 0,
     {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " fitmethod=meet"}},
    pdc_graphicshandle,
    "defaultgraphics",
    "graphics "};

// True for a virtual file of that name or a regular disk file.
bool usable_file(PDF *p, const char *name)
{
    if (pdc_find_lorv(p->pdc, name, nullptr) != nullptr)
        return true;
    struct stat st;
    return pdc_stat_filename(p->pdc, name, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// The file a Block names as its default content, as the name to open: a virtual file of
// that name, else the name below a SearchPath directory (last added first), and only a
// regular file. A document no one here wrote must not reach other places of the file
// system, nor devices that never end. Temporary memory. Raises 1008 for an empty or
// absolute name or one with a ".." component, 1068 for one too long, 1016 when nothing is
// found.
const char *pdf_block_default_file(PDF *p, const char *name, const char *qualifier)
{
    pdc_core *pdc = p->pdc;
    if (*name == 0 || !pdc_name_stays_below(name))
    {
        pdc_error(pdc, 1008, pdc_errprintf(pdc, "%.256s", name), nullptr, nullptr, nullptr);
        return nullptr;
    }
    if (pdc_find_lorv(pdc, name, nullptr) != nullptr)
        return name;
    size_t len = strlen(name);
    for (int i = pdc_get_resource_count(pdc, pdc_SearchPath); i >= 1; --i)
    {
        const char *dir = pdc_find_resource_nr(pdc, pdc_SearchPath, i);
        size_t dlen = strlen(dir);
        if (dlen + 1 + len >= PDC_FILENAMELEN)
        {
            pdc_error(pdc, 1068, pdc_errprintf(pdc, "%.500s/%.500s", dir, name), nullptr,
                      nullptr, nullptr);
            return nullptr;
        }
        char *full = static_cast<char *>(
            pdc_malloc_tmp(pdc, dlen + len + 2, "pdf_block_default_file", nullptr, nullptr));
        memcpy(full, dir, dlen);
        full[dlen] = '/';
        memcpy(full + dlen + 1, name, len + 1);
        if (usable_file(p, full))
            return full;
        pdc_free_tmp(pdc, full);
    }
    pdc_error(pdc, 1016, qualifier, pdc_errprintf(pdc, "%.256s", name), nullptr, nullptr);
    return nullptr;
}

namespace
{

// The Block's own default file of the fill's kind, null for none: the first entry of that
// key (ASCII case ignored), since the three default keys share one field of the record and
// another kind's default does not count. Read again from the Block dictionary the lookup
// found. Temporary memory. Raises the reader's errors.
const char *own_default(PDF *p, pdf_block *b, const char *key)
{
    if (!(b->given & PDF_BLOCK_DEFAULTFILE))
        return nullptr;
    wex_context *ctx = b->ctx;
    wex_set_fileloc(ctx, &b->dictloc);
    size_t keylen = strlen(key);
    wex_next_token(ctx);
    while (pdf_block_dict_key(ctx))
    {
        int klen = 0;
        const char *k = reinterpret_cast<const char *>(wex_tok_bytes(ctx, &klen));
        if ((size_t)klen == keylen && pdc_strincmp(k, key, klen) == 0)
        {
            // the reader took this value as a text already: anything else raised there
            if (wex_next_token(ctx) == wex_t_ref)
                wex_deref(ctx, nullptr);
            int n = 0;
            const char *text = wex_tok_textstring(ctx, &n);
            char *copy = static_cast<char *>(pdc_malloc_tmp(
                p->pdc, pdc_add_size(p->pdc, (size_t)n, 1, "pdf_fill_block"), "pdf_fill_block",
                nullptr, nullptr));
            memcpy(copy, text, (size_t)n);
            copy[n] = 0;
            return *copy != 0 ? copy : nullptr;
        }
        wex_skip_value(ctx);
    }
    return nullptr;
}

// The image loader as a content of fills.
int load_image(PDF *p, const char *file, int, const char *optlist, int *doc)
{
    *doc = -1;
    return pdf__load_image(p, "auto", file, optlist);
}
void close_image(PDF *p, int image, int)
{
    pdf_release_image(p, image);
}
constexpr pdf_block_content image_content = {load_image, pdf__fit_image, pdf__info_image,
                                             close_image};

// The SVG loader as a content of fills.
int load_graphics(PDF *p, const char *file, int, const char *optlist, int *doc)
{
    *doc = -1;
    return pdf__load_graphics(p, "svg", file, optlist);
}
void close_graphics(PDF *p, int graphics, int)
{
    pdf_delete_vecgra(p, graphics);
}
constexpr pdf_block_content graphics_content = {load_graphics, pdf__fit_graphics,
                                                pdf__info_graphics, close_graphics};

// Loads the default content: the call's file as the client named it, else the Block's,
// found only where pdf_block_default_file allows. Returns its handle; *doc receives a
// document opened for it (-1 none). Raises the loader's error also where the loader
// returns -1.
int load_default(PDF *p, const xobject_fill *xf, const pdf_block_content *ops, pdf_block *b,
                 const char *callfile, const char *blockfile, int *doc)
{
    pdc_core *pdc = p->pdc;
    const char *file =
        callfile != nullptr ? callfile : pdf_block_default_file(p, blockfile, xf->qualifier);
    const char *warn = b->errorpolicy != PDF_ERRPOL_RETURN ? "true" : "false";
    const char *opts;
    int pagenum = b->defaultpdfpage > 0 ? b->defaultpdfpage : 1;
    if (xf->fill.kind == pdf_block_image)
        opts = pdf_block_optlist(p, b, pdf_bl_imageload, pdc_errprintf(pdc, "imagewarning=%s", warn));
    else if (xf->fill.kind == pdf_block_graphics)
        opts = b->errorpolicy != PDF_ERRPOL_RETURN ? "errorpolicy=exception"
                                                   : "errorpolicy=return";
    else
    {
        opts = pdc_errprintf(pdc, "wexwarning=%s", warn);
        if (b->callres != nullptr)
            pdc_get_optvalues("defaultpdfpage", b->callres, &pagenum, nullptr);
    }
    int h = ops->load(p, file, pagenum, opts, doc);
    if (h == -1)
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    return h;
}

// Closes what load_default opened (-1: nothing). Does not raise.
void close_default(PDF *p, const pdf_block_content *ops, int h, int doc)
{
    if (h != -1 || doc != -1)
        ops->close(p, h, doc);
}

// The fill of an image or PDF Block with the content `content` (0-based, -1 for the
// default): 1, also when nothing is to be placed, -1 on failure under errorpolicy=return.
// Raises 1118 for a bad content handle, and every error once the Block is placed.
int fill_xobject_block(PDF *p, const xobject_fill *xf, const pdf_block_content *ops,
                       const pdf_block_page *pg, const char *name, int content,
                       const char *optlist)
{
    pdc_core *pdc = p->pdc;
    if (content != -1)
        pdf_check_handle(p, content, xf->handletype);
    pdf_block *b = pdf_block_new(p, &xf->fill);
    // what this call opened, closed again whatever happens
    volatile int loaded = -1, loadeddoc = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_block_begin(p, b, pg, name, optlist);
        char **s = nullptr;
        const char *callfile = nullptr;
        if (b->callres != nullptr && pdc_get_optvalues(xf->defaultkey, b->callres, nullptr, &s))
            callfile = s[0];
        // a default the call names stands for the Block's, which is not read then
        const char *blockfile = callfile == nullptr ? own_default(p, b, xf->defaultkey) : nullptr;
        bool hasdefault = callfile != nullptr || blockfile != nullptr;
        int status = b->status;
        if (content == -1 && !hasdefault &&
            (status == pdf_bstatus_active || status == pdf_bstatus_ignoredefault))
        {
            pdc_error(pdc, PDF_E_BLOCK_NEITHER_VALID_HANDLE, b->name, nullptr, nullptr, nullptr);
        }
        bool nothing = status == pdf_bstatus_ignore ||
                       (status == pdf_bstatus_ignoredefault && content == -1) ||
                       (!hasdefault && (status == pdf_bstatus_static || content == -1));
        if (!nothing)
        {
            int placed = content;
            if (content == -1 || status == pdf_bstatus_static)
            {
                int doc = -1;
                loaded = load_default(p, xf, ops, b, callfile, blockfile, &doc);
                loadeddoc = doc;
                placed = loaded;
            }
            pdf_locate_block(p, b);
            // a graphic has no blind placement of its own: blind places nothing
            bool none = b->blind && xf->fill.kind == pdf_block_graphics;
            const char *opts = pdf_block_optlist(
                p, b, pdf_bl_xobject,
                pdc_errprintf(pdc, "boxsize={%.10g %.10g}%s", b->boxsize[0], b->boxsize[1],
                              b->blind ? " blind" : ""));
            // a size the content's matrix cannot hold fails before the Block is placed
            if (!b->blind)
                pdf_block_end_trial(p, b, ops->info(p, placed, "width", opts),
                                      ops->info(p, placed, "height", opts));
            pdf_place_block(p, b);
            b->errorpolicy = PDF_ERRPOL_EXCEPTION;
            if (none)
            {
                pdc_exit_try(pdc);
                close_default(p, ops, loaded, loadeddoc);
                pdf_block_end(p, b);
                return 1;
            }
            ops->place(p, placed, b->refpoint[0], b->refpoint[1], opts);
        }
        pdc_exit_try(pdc);
        close_default(p, ops, loaded, loadeddoc);
        pdf_block_end(p, b);
        return 1;
    }
    if (pdc_catch_intern(pdc))
    {
        close_default(p, ops, loaded, loadeddoc);
        return pdf_block_fail(p, b);
    }
    return 1;
}

} // namespace

int pdf__fill_imageblock(PDF *p, const pdf_block_page *pg, const char *blockname, int image,
                         const char *optlist)
{
    return fill_xobject_block(p, &imageblock_fill, &image_content, pg, blockname, image, optlist);
}

int pdf__fill_pdfblock(PDF *p, const pdf_block_page *pg, const char *blockname, int contents,
                       const pdf_block_content *pages, const char *optlist)
{
    return fill_xobject_block(p, &pdfblock_fill, pages, pg, blockname, contents, optlist);
}

int pdf__fill_graphicsblock(PDF *p, const pdf_block_page *pg, const char *blockname,
                            int graphics, const char *optlist)
{
    return fill_xobject_block(p, &graphicsblock_fill, &graphics_content, pg, blockname,
                              graphics, optlist);
}

int pdf_fill_xobjblock_tfvar(PDF *p, const pdf_block_page *pg, const char *name, int kind,
                             int *content, int *loaded, const char **list,
                             const pdf_block_content *pages)
{
    pdc_core *pdc = p->pdc;
    const bool pdfpage = kind == pdf_block_pdf;
    const xobject_fill *xf = pdfpage ? &pdfblock_fill : &imageblock_fill;
    const pdf_block_content *ops = pdfpage ? pages : &image_content;
    pdf_block *b = pdf_block_new(p, &xf->fill);
    volatile int result = 0, h = -1, doc = -1;
    *loaded = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_block_begin_tfvar(p, b, pg, name, 1);
        if (b->status != pdf_bstatus_ignore)
        {
            *list = pdf_block_tfvar_list(p, b, pdf_bl_xobject, nullptr);
            const char *file = own_default(p, b, xf->defaultkey);
            if (file != nullptr && b->status != pdf_bstatus_ignoredefault &&
                (*content == -1 || b->status == pdf_bstatus_static))
            {
                // the loaders raise: what fails reaches the variable's caller
                b->errorpolicy = PDF_ERRPOL_EXCEPTION;
                int d = -1;
                h = load_default(p, xf, ops, b, nullptr, file, &d);
                doc = d;
                *content = h;
                *loaded = 1;
            }
            result = 1;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        close_default(p, ops, h, doc);
        *loaded = 0;
        return pdf_block_tfvar_caught(p, b);
    }
    pdf_block_free_lists(b);
    return result;
}
