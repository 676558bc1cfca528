// The entries of the Block fills: the imported page of the handle described for the fill,
// and the pages of other documents as the content of PDF Blocks; and the Blocks that give
// textflow variables their contents.
#include "blocks/pdf_blocks_priv.h"

#include "api/pdf_api.h"
#include "core/pdc_util.h"
#include "pdfimport/pdf_wex.h"
#include "textflow/pdf_textflow.h"

namespace
{

// Opens page `pagenum` of `file`: the page, or -1 with the error recorded; *doc receives the
// document. A page that fails closes the document again, also when it raises.
int open_page(PDF *p, const char *file, int pagenum, const char *optlist, int *doc)
{
    pdc_core *pdc = p->pdc;
    *doc = pdf__open_wex_document(p, file, optlist);
    if (*doc == -1)
        return -1;
    int page = -1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        page = pdf__open_wex_page(p, *doc, pagenum, optlist);
    }
    if (pdc_catch_intern(pdc))
    {
        pdf__close_wex_document(p, *doc);
        *doc = -1;
        pdc_rethrow(pdc);
        return -1;
    }
    if (page == -1)
    {
        // a page that could not open takes its document along
        pdf__close_wex_document(p, *doc);
        *doc = -1;
    }
    return page;
}

void close_page(PDF *p, int page, int doc)
{
    if (page != -1)
        pdf__close_wex_page(p, page);
    if (doc != -1)
        pdf__close_wex_document(p, doc);
}

constexpr pdf_block_content pages = {open_page, pdf__fit_wex_page, pdf__info_wex_page,
                                     close_page};

// A variable's page owns its document: closing the page closes both.
int open_owned_page(PDF *p, const char *file, int pagenum, const char *optlist, int *doc)
{
    int page = open_page(p, file, pagenum, optlist, doc);
    if (page != -1)
        pdf_wexpage_of(p, page, nullptr)->owndoc = *doc;
    return page;
}

void close_owned_page(PDF *p, int page, int doc)
{
    if (page != -1)
        pdf__close_wex_page(p, page);
    else if (doc != -1)
        pdf__close_wex_document(p, doc);
}

constexpr pdf_block_content variable_pages = {open_owned_page, pdf__fit_wex_page,
                                              pdf__info_wex_page, close_owned_page};

// The frame of the three entries (kind: 0 image, 1 PDF, 2 graphics).
int fill_entry(PDF *p, pdf_function fn, int kind, int page, const char *blockname, int content,
               const char *optlist)
{
    if (!pdf_enter_api(p, fn, "(p_%p, %d, \"%T\", %d, \"%T\")\n", static_cast<void *>(p), page,
                       blockname, 0, content, optlist, 0))
        return pdf_refused_int(p, fn);
    int result = -1;
    pdf_block_page pg;
    pdf_wex_block_page(p, pdf_handle_arg(p, page), &pg);
    int c = content == -1 ? -1 : pdf_handle_arg(p, content);
    if (kind == 0)
        result = pdf__fill_imageblock(p, &pg, blockname, c, optlist);
    else if (kind == 1)
        result = pdf__fill_pdfblock(p, &pg, blockname, c, &pages, optlist);
    else
        result = pdf__fill_graphicsblock(p, &pg, blockname, c, optlist);
    return pdf_exit_int_api(p, fn, result);
}

// The Block's list `list` before the variable's own list *own, in temporary memory. Raises
// 1000.
void put_first(pdc_core *pdc, const char **own, const char *list)
{
    *own = *own != nullptr ? pdc_join_tmp(pdc, {list, " ", *own}, "pdf_textflow variable")
                           : list;
}

} // namespace

void pdf_take_variable_textblock(PDF *p, const pdf_block_page *pg, const char *name,
                                 const char **own, char **utf8, int *len)
{
    pdc_core *pdc = p->pdc;
    const char *text = *utf8, *list = nullptr;
    int n = *len;
    int r = pdf_fill_textblock_tfvar(p, pg, name, &text, &n, &list);
    if (r < 0)
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    if (r <= 0)
        return;
    put_first(pdc, own, list);
    *utf8 = const_cast<char *>(text);
    *len = n;
}

void pdf_take_variable_xobjblock(PDF *p, const pdf_block_page *pg, const char *name, int pdfpage,
                                 const char **own, int *content, int *loaded)
{
    pdc_core *pdc = p->pdc;
    const char *list = nullptr;
    int r = pdf_fill_xobjblock_tfvar(p, pg, name, pdfpage ? pdf_block_pdf : pdf_block_image,
                                     content, loaded, &list, &variable_pages);
    if (r < 0)
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    if (r <= 0)
        return;
    put_first(pdc, own, list);
}

extern "C" int PDF_fill_imageblock(PDF *p, int page, const char *blockname, int image,
                                   const char *optlist)
{
    return fill_entry(p, pdf_fn_PDF_fill_imageblock, 0, page, blockname, image, optlist);
}

extern "C" int PDF_fill_pdfblock(PDF *p, int page, const char *blockname, int contents,
                                 const char *optlist)
{
    return fill_entry(p, pdf_fn_PDF_fill_pdfblock, 1, page, blockname, contents, optlist);
}

extern "C" int PDF_fill_graphicsblock(PDF *p, int page, const char *blockname, int graphics,
                                      const char *optlist)
{
    return fill_entry(p, pdf_fn_PDF_fill_graphicsblock, 2, page, blockname, graphics, optlist);
}

extern "C" int PDF_fill_textblock(PDF *p, int page, const char *blockname, const char *text,
                                  int len, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_fill_textblock,
                       "(p_%p, %d, \"%T\", \"%T\", /*c*/%d, \"%T\")\n", (void *)p, page,
                       blockname, 0, text, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_fill_textblock);
    pdf_block_page pg;
    pdf_wex_block_page(p, pdf_handle_arg(p, page), &pg);
    int result = pdf__fill_textblock(p, &pg, blockname, text, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_fill_textblock, result);
}
