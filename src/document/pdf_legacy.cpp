// The legacy parameters that act on the document record and the open page. Settings given
// before a document begins go into the record created for it, which the begin step reads.
#include "document/pdf_legacy.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "document/pdf_bookmark.h"
#include "document/pdf_doc_priv.h"
#include "document/pdf_viewerprefs.h"
#include "output/pdc_crypt.h"
#include "output/pdc_encrypt.h"

static int pdf_page_is_open(PDF *p);

// A password is overwritten before its memory is given back.
static void replace_secret(pdc_core *pdc, char *&slot, const char *value)
{
    char *copy = *value != 0 ? pdc_strdup(pdc, value) : nullptr;
    if (slot != nullptr)
    {
        pdc_wipe(slot, strlen(slot));
        pdc_free(pdc, slot);
    }
    slot = copy;
}

// The PDF/X level the next document asks for (the library object keeps the level of the
// last document until the next begin, which says nothing about the next one).
static int requested_pdfx(PDF *p)
{
    return p->document != nullptr ? p->document->pdfx : 0;
}

static void pdf_set_flush(PDF *p, const char *value)
{
    pdc_core *pdc = p->pdc;
    if (pdc->binding != nullptr && strncmp(pdc->binding, "C++", 3) != 0)
        return;
    if (*value == 0)
        return;
    int flush = pdc_get_keycode_ci(value, pdf_flush_keylist);
    if (flush == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1206, value, "flush", nullptr, nullptr);
        return;
    }
    pdf_init_get_document(p)->flush = flush;
    p->flush = flush;
    // the open document's output decides by its own copy whether a flush hands bytes on
    if (pdf_get_state(p) != pdf_state_object && p->document->pages != nullptr)
        pdc_set_flush(p->out, flush);
}

static void pdf_set_compatibility(PDF *p, const char *value)
{
    pdc_core *pdc = p->pdc;
    if (requested_pdfx(p) != 0 || *value == 0)
        return;
    int version = pdc_get_keycode_ci(value, pdf_compatibility_keylist);
    if (version == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1206, value, "compatibility", nullptr, nullptr);
        return;
    }
    pdf_init_get_document(p)->compatibility = version;
    p->compatibility = version;
    pdc->compatibility = version;
}

static void pdf_set_pdfx(PDF *p, const char *value)
{
    pdc_core *pdc = p->pdc;
    int level = pdc_get_keycode_ci(*value != 0 ? value : "none", pdf_pdfx_keylist);
    if (level == PDC_KEY_NOTFOUND)
    {
        pdc_error(pdc, 1206, value, "pdfx", nullptr, nullptr);
        return;
    }
    pdf_document *doc = pdf_init_get_document(p);
    // refused before anything is stored, so that a refusal changes nothing
    if (level != 0 &&
        pdc_is_encrypt_requested(doc->userpassword, doc->masterpassword, nullptr, doc->permissions))
    {
        pdc_error(pdc, PDF_E_PDFX_SECURITY_SETTINGS_NOT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    doc->pdfx = level;
    // resolved from the version this document asks for, as the begin does, not from the
    // version of the last document
    p->compatibility = doc->compatibility;
    pdf_set_pdfx_level(p);
}

static void pdf_set_password(PDF *p, int master, const char *value)
{
    pdc_core *pdc = p->pdc;
    if (requested_pdfx(p) != 0)
    {
        pdc_error(pdc, master ? PDF_E_PDFX_MASTER_PASSWORD_NOT : PDF_E_PDFX_USER_PASSWORD_NOT,
                  nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdf_document *doc = pdf_init_get_document(p);
    replace_secret(pdc, master ? doc->masterpassword : doc->userpassword, value);
}

static void pdf_set_permissions(PDF *p, const char *value)
{
    pdc_core *pdc = p->pdc;
    if (*value == 0)
        return;
    // codes 3 and up are PDF/X-2 to PDF/X-5
    if (requested_pdfx(p) >= 3)
    {
        pdc_error(pdc, PDF_E_PDFX_PERMISSION_SETTINGS_NOT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdf_document *doc = p->document;
    if (doc == nullptr || doc->masterpassword == nullptr || *doc->masterpassword == 0)
    {
        pdc_error(pdc, 1306, value, nullptr, nullptr, nullptr);
        return;
    }
    char **words = nullptr;
    int n = pdc_split_stringlist(pdc, value, nullptr, 0, &words);
    int mask = 0;
    int bad = 0;
    for (int i = 0; i < n && !bad; ++i)
    {
        int code = pdc_get_keycode_ci(words[i], pdc_permissions_keylist);
        if (code == PDC_KEY_NOTFOUND)
            bad = 1;
        else
            mask |= code;
    }
    pdc_cleanup_split_stringlist(pdc, words);
    if (bad)
    {
        pdc_error(pdc, 1206, value, "permissions", nullptr, nullptr);
        return;
    }
    // the version this document asks for; the begin checks again with the one it resolves
    pdc_check_permissions(pdc, doc->compatibility, mask);
    if (doc->pdfua == 1 && (mask & PDC_PERM_NOACCESSIBLE))
    {
        pdc_error(pdc, PDF_E_PDFUA_KEYWORD_NOACCESSIBLE_NOT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    char *text = pdc_strdup(pdc, value);
    pdc_free(pdc, doc->permissions_text);
    doc->permissions_text = text;
    doc->permissions = mask;
}

static void pdf_set_compress(PDF *p, int level)
{
    pdc_output *out = p->out;
    if (level == pdc_get_compresslevel(out))
        return;
    if (pdf_get_state(p) == pdf_state_page)
    {
        pdf_end_contents_section(p);
        pdc_set_compresslevel(out, level);
        pdf_begin_contents_section(p);
        return;
    }
    pdc_set_compresslevel(out, level);
}

static int pdf_page_is_open(PDF *p)
{
    pdf_document *doc = p->document;
    return doc != nullptr && doc->pages != nullptr && doc->pages->curr_pg != nullptr;
}

// The page records belong to the open page only; a page that ended is written as it was.
static void check_open_page(PDF *p, const char *key)
{
    if (!pdf_page_is_open(p))
        pdc_error(p->pdc, 2124, key, pdf_current_scope_name(p), nullptr, nullptr);
}

// One coordinate of a box, refused with 1208 (naming the key's `value`) when the box could
// not be written as it then stands: each call keeps the box sound, so that the end of the
// document has nothing to refuse. Only the media box may still lack its other size.
static void set_pagebox_coord(PDF *p, const char *key, int box, int coord, double coordvalue,
                              double value)
{
    pdc_rectangle r = pdf_pagebox_with_coord(p, box, coord, coordvalue);
    if (!pdf_pagebox_writable(p, &r, box == pdf_mediabox))
    {
        pdc_error(p->pdc, 1208, pdc_errprintf(p->pdc, "%f", value), key, nullptr, nullptr);
        return;
    }
    pdf_set_pagebox(p, box, r.llx, r.lly, r.urx, r.ury);
}

static void pdf_set_page_size(PDF *p, const char *key, int width, double value)
{
    check_open_page(p, key);
    // the flip of a top-down page was written with its height
    if (p->document->pages->curr_pg->ppt.ydir == -1.0)
    {
        pdc_error(p->pdc, PDF_E_DOC_PAGE_SIZE_CANNOT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdc_rectangle mb = pdf_get_pagebox(p, pdf_mediabox);
    if (width)
        set_pagebox_coord(p, key, pdf_mediabox, 2, mb.llx + value, value);
    else
        set_pagebox_coord(p, key, pdf_mediabox, 3, mb.lly + value, value);
}

static void pdf_set_pagebox_param(PDF *p, const char *key, int box, int coord, double value)
{
    check_open_page(p, key);
    set_pagebox_coord(p, key, box, coord, value, value);
}

static double pdf_get_pagebox_param(PDF *p, int box, int coord)
{
    if (p->document == nullptr || p->document->pages == nullptr)
        return 0;
    pdc_rectangle r = pdf_get_pagebox(p, box);
    const double v[4] = {r.llx, r.lly, r.urx, r.ury};
    return v[coord];
}

void pdf_init_legacy_page_defaults(PDF *p)
{
    pdf_document *doc = p->document;
    pdf_pages *dp = doc->pages;
    if (doc->transition >= 0)
    {
        // given before the version of this document was known
        if (doc->transition > 7 && p->compatibility < 150)
        {
            pdc_error(p->pdc, PDF_E_DOC_PAGE_TRANSITION_REQUIRES,
                      pdc_get_keyword(doc->transition, pdf_transition_keylist), nullptr, nullptr,
                      nullptr);
            return;
        }
        dp->default_transition = doc->transition;
    }
    if (doc->duration >= 0)
        dp->default_duration = doc->duration;
}

// ---- the hooks of the parameter actions ---------------------------------------------------

// The legacy box coordinates: four rows each of CropBox, BleedBox, TrimBox and ArtBox.
static_assert(PDF_PARM_ARTBOX_URY - PDF_PARM_CROPBOX_LLX == 15);
static bool pagebox_row(int row)
{
    return row >= PDF_PARM_CROPBOX_LLX && row <= PDF_PARM_ARTBOX_URY;
}
static int pagebox_of(int row)
{
    static const int boxes[4] = {pdf_cropbox, pdf_bleedbox, pdf_trimbox, pdf_artbox};
    return boxes[(row - PDF_PARM_CROPBOX_LLX) / 4];
}

int pdf_set_document_parameter(PDF *p, const char *key, int row, const char *value)
{
    const char *name = pdf_parameters[row].name;
    switch (row)
    {
    case PDF_PARM_FLUSH:
        pdf_set_flush(p, value);
        return 1;
    case PDF_PARM_COMPATIBILITY:
        pdf_set_compatibility(p, value);
        return 1;
    case PDF_PARM_PDFX:
        pdf_set_pdfx(p, value);
        return 1;
    case PDF_PARM_MASTERPASSWORD:
    case PDF_PARM_USERPASSWORD:
        pdf_set_password(p, row == PDF_PARM_MASTERPASSWORD, value);
        return 1;
    case PDF_PARM_PERMISSIONS:
        pdf_set_permissions(p, value);
        return 1;
    case PDF_PARM_HIDETOOLBAR:
    case PDF_PARM_HIDEMENUBAR:
    case PDF_PARM_HIDEWINDOWUI:
    case PDF_PARM_FITWINDOW:
    case PDF_PARM_CENTERWINDOW:
    case PDF_PARM_DISPLAYDOCTITLE:
        pdf_set_navigation_parameter(p, name, pdf_bool_value(p, key, value) ? "true" : "false");
        return 1;
    case PDF_PARM_NONFULLSCREENPAGEMODE:
    case PDF_PARM_DIRECTION:
    case PDF_PARM_VIEWAREA:
    case PDF_PARM_VIEWCLIP:
    case PDF_PARM_PRINTAREA:
    case PDF_PARM_PRINTCLIP:
    case PDF_PARM_OPENACTION:
    case PDF_PARM_OPENMODE:
    case PDF_PARM_BASE:
        pdf_set_navigation_parameter(p, name, value);
        return 1;
    case PDF_PARM_BOOKMARKDEST:
        pdf_init_get_document(p);
        pdf_set_bookmarkdest(p, value);
        return 1;
    case PDF_PARM_TRANSITION:
        pdf_set_transition(p, value);
        return 1;
    default:
        return 0;
    }
}

int pdf_set_document_value(PDF *p, const char *key, int row, double value)
{
    switch (row)
    {
    case PDF_PARM_COMPRESS:
        pdf_set_compress(p, (int) value);
        return 1;
    case PDF_PARM_PAGEWIDTH:
    case PDF_PARM_PAGEHEIGHT:
        pdf_set_page_size(p, key, row == PDF_PARM_PAGEWIDTH, value);
        return 1;
    case PDF_PARM_DURATION:
        pdf_set_duration(p, value);
        return 1;
    default:
        if (!pagebox_row(row))
            return 0;
        pdf_set_pagebox_param(p, key, pagebox_of(row), (row - PDF_PARM_CROPBOX_LLX) % 4, value);
        return 1;
    }
}

int pdf_get_document_value(PDF *p, int row, double *value)
{
    switch (row)
    {
    case PDF_PARM_PAGEWIDTH:
        *value = pdf_get_pagebox_param(p, pdf_mediabox, 2) - pdf_get_pagebox_param(p, pdf_mediabox, 0);
        return 1;
    case PDF_PARM_PAGEHEIGHT:
        *value = pdf_get_pagebox_param(p, pdf_mediabox, 3) - pdf_get_pagebox_param(p, pdf_mediabox, 1);
        return 1;
    default:
        if (!pagebox_row(row))
            return 0;
        *value = pdf_get_pagebox_param(p, pagebox_of(row), (row - PDF_PARM_CROPBOX_LLX) % 4);
        return 1;
    }
}
