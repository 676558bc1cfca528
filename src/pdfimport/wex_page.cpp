// Wex pages: pages of open wex documents as image handles whose form XObjects show them.
#include "pdfimport/pdf_wex.h"

#include <string.h>

#include "api/pdf_api.h"
#include "image/pdf_image_priv.h"
#include "options/pdc_optlist.h"

namespace
{

pdf_wexpage *find_page(PDF *p, int handle, int *docp)
{
    for (int i = 0; i < p->wexdocs_capacity; ++i)
    {
        pdf_wex *d = p->wexdocs[i];
        if (d == NULL || d->ctx == NULL)
            continue;
        for (int k = 0; k < d->npages; ++k)
            if (d->pages[k].handle == handle)
            {
                if (docp != NULL)
                    *docp = i;
                return &d->pages[k];
            }
    }
    return NULL;
}

} // namespace

int pdf_validate_wexpage(PDF *p, int page)
{
    if (page < 0 || find_page(p, page, NULL) == NULL ||
        !pdf_image_is_valid(p, page, PDF_XOBJ_IMPORTED))
        return 1118;
    return 0;
}

pdf_wexpage *pdf_wexpage_of(PDF *p, int page, int *doc)
{
    pdf_check_handle(p, page, pdc_pagehandle);
    return find_page(p, page, doc);
}

void pdf_wex_close_pages(PDF *p, int doc)
{
    pdf_wex *d = p->wexdocs[doc];
    for (int k = 0; k < d->npages; ++k)
    {
        int h = d->pages[k].handle;
        if (h >= 0 && pdf_image_is_valid(p, h, PDF_XOBJ_IMPORTED))
            pdf_release_image(p, h);
        d->pages[k].handle = -1;
    }
    d->npages = 0;
}
