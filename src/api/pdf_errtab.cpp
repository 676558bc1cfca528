// The generator error table (table 1). The numbers and texts are part of the library's
// interface: later subsystems raise these rows, they never add their own.
#include "api/pdf_errtab.h"

#include "core/pdc_core_priv.h"
#include "core/pdc_errcheck.h"

// One row a line, so that a message is found by its text.
// clang-format off
constexpr pdc_error_info pdf_errors[] = {
    {0, PDF_E_UNI_BADORDERING, "Parameter 'ordering' for UTF-32 not supported", nullptr},
    {1, PDF_E_DOC_SCOPE, "Function must not be called in '$1' scope", nullptr},
    {2, PDF_E_DOC_GETOPTSCOPE, "Can't get option '$1' in '$2' scope", nullptr},
    {2, PDF_E_DOC_SETOPTSCOPE, "Can't set option '$1' in '$2' scope", nullptr},
    {1, PDF_E_ENC_CANTCHANGE, "Can't change encoding '$1'", nullptr},
    {1, PDF_E_ENC_INUSE, "Encoding '$1' can't be changed since it has already been used", nullptr},
    {0, PDF_E_ENC_GLYPHORUNI, "Glyph name or Unicode value required", nullptr},
    {3, PDF_E_ENC_BADGLYPHNAME, "Glyph name '$1' for Unicode value U+$2 differs from AGL name '$3'", nullptr},
    {1, PDF_E_ENC_BADENC, "Bad encoding '$1'", nullptr},
    {1, PDF_E_INT_BADSCOPE, "Bad scope '$1'", nullptr},
    {3, PDF_E_INT_WRAPPER, "Error in Vellox $1 wrapper function $2 ($3)", nullptr},
};
// clang-format on
const int pdf_errors_count = sizeof pdf_errors / sizeof pdf_errors[0];

// ---- shape of the table, proved at compile time
// --------------------------------------------------

namespace
{

constexpr pdc_errcheck::range generator_ranges[] = {{2000, 3999}, {12000, 12299}};

static_assert(pdc_errcheck::first_bad_number(pdf_errors, generator_ranges) < 0,
              "error numbers must ascend within 2000 to 3999 and 12000 to 12299");
static_assert(pdc_errcheck::first_bad_template(pdf_errors) < 0,
              "every \"$\" must be a placeholder $1 to $4");
static_assert(pdc_errcheck::first_bad_count(pdf_errors) < 0,
              "parameter count must equal the highest placeholder");

// Thousands the table spans: one block each when registered.
constexpr int count_blocks()
{
    int n = 1;
    for (size_t i = 1; i < sizeof pdf_errors / sizeof pdf_errors[0]; ++i)
        if (pdf_errors[i].errnum / 1000 != pdf_errors[i - 1].errnum / 1000)
            ++n;
    return n;
}

} // namespace

void pdf_register_errtab(pdc_core *pdc)
{
    pdc_core_priv *pr = pdc->pr;
    pdc_errtab *tab = &pr->err_tables[PDC_ERRTAB_GENERATOR];

    // A stand-in registered before (the option layer's few rows, all of them rows of this
    // table with the same texts) gives way to the full table.
    if (tab->blocks != nullptr && tab->blocks[0].ei != pdf_errors)
    {
        (*pr->freeproc)(pr->opaque, tab->blocks);
        tab->blocks = nullptr;
        tab->nblocks = 0;
    }
    pdc_register_errtab(pdc, PDC_ERRTAB_GENERATOR, pdf_errors, pdf_errors_count);
    if (tab->blocks == nullptr)
        pdc_error(pdc, 1000, "pdf_register_errtab",
                  pdc_errprintf(pdc, "%zu", count_blocks() * sizeof(pdc_errblock)), nullptr,
                  nullptr);
}
