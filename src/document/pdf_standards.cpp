// PDF/A, PDF/UA, PDF/VT and PDF/X: the requested levels become the document's PDF version,
// the levels every other module consults, and forced settings.
#include "document/pdf_doc_priv.h"

#include "api/pdf_errtab.h"

// Turns the standard codes requested in the document record into the settings the PDF object
// carries: the level fields, one PDF version, and the forced tagged and autoxmp flags.
// pdf_resolve_standards runs four steps whose order matters: a later step may overwrite the
// version an earlier one left, and the PDF/VT step may choose the PDF/X code that the last step
// looks up in pdfx_rows. Conflicting combinations, and encryption requested together with PDF/A or
// PDF/X, raise an error.
static_assert(pdc_keytable_ok(pdf_pdfa_keylist) && pdc_keytable_ok(pdf_pdfx_keylist));

namespace
{
enum
{
    pdfx_1a2001 = 1,
    pdfx_1a2003,
    pdfx_2_2003,
    pdfx_3_2002,
    pdfx_3_2003,
    pdfx_4,
    pdfx_4p,
    pdfx_5g,
    pdfx_5pg
};

// part, variant, edition, version (0 unchanged), autoxmp, indexed by the PDF/X code.
struct pdfx_row
{
    int part, variant, edition, version, autoxmp;
};
// Row 6 (pdfx_4) reads as part 4, variant 3, edition 2004, version 160 with XMP forced; row 0
// means no PDF/X and leaves the version alone.
constexpr pdfx_row pdfx_rows[] = {
    {0, 0, 2001, 0, 0},   {1, 2, 2001, 130, 0}, {1, 2, 2003, 140, 1}, {2, 0, 2003, 140, 0},
    {3, 0, 2002, 130, 1}, {3, 0, 2003, 140, 1}, {4, 3, 2004, 160, 1}, {4, 4, 2004, 160, 1},
    {5, 5, 2004, 160, 1}, {5, 7, 2004, 160, 1},
};
// Codes run from 0 to pdfx_5pg, which is 9, so a new code needs its own row or the lookup would
// read past the table.
static_assert(sizeof pdfx_rows / sizeof pdfx_rows[0] == 10);

bool has_security(const pdf_document *doc)
{
    return pdc_is_encrypt_requested(doc->userpassword, doc->masterpassword, nullptr,
                                    doc->permissions);
}

// The version is held in three records; writing them together keeps them equal.
void set_version(PDF *p, int version)
{
    p->compatibility = version;
    p->pdc->compatibility = version;
    p->document->compatibility = version;
}

void set_pdfa_level(PDF *p)
{
    pdf_document *doc = p->document;
    int version = doc->compatibility;
    switch (doc->pdfa)
    {
    case 0:
        break;
    case 1:
        version = 140;
        doc->tagged = 1;
        break;
    case 2:
        version = 140;
        break;
    case 3:
    case 6:
        version = 170;
        doc->tagged = 1;
        break;
    default:
        version = 170;
        break;
    }
    if (doc->pdfa != 0)
    {
        doc->autoxmp = 1;
        if (has_security(doc))
            pdc_error(p->pdc, PDF_E_PDFA_SECURITY_SETTINGS_NOT, nullptr, nullptr, nullptr, nullptr);
    }
    p->pdfa = doc->pdfa;
    set_version(p, version);
}

void set_pdfua_level(PDF *p)
{
    pdf_document *doc = p->document;
    if (doc->pdfua == 1)
    {
        // With PDF/A the version of the step before stays: pdfa 1 with pdfua 1 keeps 140 instead
        // of rising to 170.
        if (doc->pdfa == 0)
            set_version(p, 170);
        doc->autoxmp = 1;
        if (doc->checktags != 1)
        {
            static const char *const names[] = {"none", "strict", "relaxed"};
            const char *word = doc->checktags >= 0 && doc->checktags <= 2 ? names[doc->checktags]
                                                                          : "?";
            pdc_error(p->pdc, PDF_E_PDFUA_OPTION_NOT_ALLOWED,
                      pdc_errprintf(p->pdc, "checktags=%s", word), nullptr, nullptr, nullptr);
        }
        doc->tagged = 1;
    }
    p->pdfua = doc->pdfua;
}

void set_pdfvt_level(PDF *p)
{
    pdf_document *doc = p->document;
    if (doc->pdfvt == 1)
    {
        // A missing PDF/X code is filled in before pdf_set_pdfx_level reads it. Level 2 gets no
        // such default and fails when doc->pdfx is 0.
        if (doc->pdfx == 0)
            doc->pdfx = pdfx_4;
        else if (doc->pdfx != pdfx_4)
            pdc_error(p->pdc, PDF_E_PDFVT_PDFVT1_COMBINED_PDFX4, nullptr, nullptr, nullptr, nullptr);
    }
    else if (doc->pdfvt == 2 && doc->pdfx != pdfx_4p && doc->pdfx != pdfx_5g &&
             doc->pdfx != pdfx_5pg)
    {
        pdc_error(p->pdc, PDF_E_PDFVT_PDFVT2_COMBINED_PDFX4P, nullptr, nullptr, nullptr, nullptr);
    }
    p->pdfvt = doc->pdfvt;
}
} // namespace

void pdf_set_pdfx_level(PDF *p)
{
    pdf_document *doc = p->document;
    pdc_core *pdc = p->pdc;
    PDC_ASSERT(pdc, doc->pdfx >= 0 && doc->pdfx <= pdfx_5pg);
    const pdfx_row &row = pdfx_rows[doc->pdfx];
    int version = p->compatibility;
    // The row's version replaces what the earlier steps left: pdfa 3 with pdfx_4 goes from 170 to
    // 160.
    if (row.version != 0)
        version = row.version;
    if (row.autoxmp)
        doc->autoxmp = 1;
    if (doc->pdfx != 0 && has_security(doc))
        pdc_error(pdc, PDF_E_PDFX_SECURITY_SETTINGS_NOT, nullptr, nullptr, nullptr, nullptr);
    if (doc->pdfa != 0 && doc->pdfx != 0)
    {
        bool ok = doc->pdfx == pdfx_1a2003 || doc->pdfx == pdfx_3_2003 || doc->pdfx == pdfx_4;
        if (!ok)
            pdc_error(pdc, PDF_E_PDFA_NOT_COMPATIBLE, pdc_get_keyword(doc->pdfx, pdf_pdfx_keylist),
                      pdc_get_keyword(doc->pdfa, pdf_pdfa_keylist), nullptr, nullptr);
        // PDF/A-1 stays at 1.4 also with PDF/X-4
        if (doc->pdfa <= 2)
            version = 140;
    }
    // doc->pdfx keeps the code while p->pdfx holds the part: code 9 gives part 5, variant 7.
    p->pdfx = row.part;
    p->pdfx_sublevel = row.variant;
    p->pdfx_edition = row.edition;
    set_version(p, version);
}

pdc_bool pdf_standards_need_xmp(PDF *p)
{
    const pdf_document *doc = p->document;
    // The range test keeps the index inside the table without relying on the assertion in
    // pdf_set_pdfx_level.
    bool pdfx = doc->pdfx > 0 && doc->pdfx <= pdfx_5pg && pdfx_rows[doc->pdfx].autoxmp;
    return doc->pdfa != 0 || doc->pdfua == 1 || pdfx;
}

void pdf_resolve_standards(PDF *p)
{
    set_pdfa_level(p);
    set_pdfua_level(p);
    set_pdfvt_level(p);
    pdf_set_pdfx_level(p);
}
