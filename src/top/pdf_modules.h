// The top floor: the subsystems as rows that PDF_new walks once the library object exists.
// Each row's register function fills the hooks its subsystem owns in the library object
// (api/pdf_hooks.h): the validators of its handle kinds, its parameter rows, its cleanups at
// deletion, its writers of document-level objects (document/pdf_docrows.h) and the
// services the ground floor asks of it. Only the top floor names every subsystem.
#ifndef VELLOX_PDF_MODULES_H
#define VELLOX_PDF_MODULES_H

#include "api/pdf_hooks.h"
#include "api/pdf_lib.h"

struct pdf_module
{
    const char *name;
    void (*register_hooks)(PDF *p); // null: the ground floor reaches nothing of it
};

// The register functions, one per subsystem that has hooks. Each raises 1926 for a slot it
// finds taken and whatever its own set-up raises (1000).
void pdf_document_register(PDF *p);
void pdf_images_register(PDF *p);
void pdf_wex_register(PDF *p);
void pdf_layers_register(PDF *p);
void pdf_graphics_register(PDF *p);
void pdf_textflows_register(PDF *p);
void pdf_tagged_register(PDF *p);
void pdf_fonts_register(PDF *p);
void pdf_fontfiles_register(PDF *p);
void pdf_text_register(PDF *p);
void pdf_color_register(PDF *p);
void pdf_interactive_register(PDF *p);
void pdf_tables_register(PDF *p);
void pdf_nubo_register(PDF *p);
void pdf_vecgra_register(PDF *p);
void pdf_blocks_register(PDF *p);

// A validator from a predicate of the subsystem: 0 when it holds, else 1118.
template <auto valid> int pdf_valid_if(PDF *p, int handle)
{
    return valid(p, handle) ? 0 : 1118;
}

// A resource-dictionary writer that needs no page default colour spaces.
template <auto write> void pdf_resources_of(PDF *p, const int *)
{
    write(p);
}

// Parameter records that take one call and let the ground floor go on with the others.
template <auto op>
inline const pdf_param_ops pdf_set_parameter_ops = {op,
                                                    pdf_param_pass_set_value,
                                                    pdf_param_pass_get_parameter,
                                                    pdf_param_pass_get_value,
                                                    pdf_param_pass_get_option,
                                                    pdf_param_pass_option_handle};
template <auto op>
inline const pdf_param_ops pdf_set_value_ops = {
    pdf_param_pass_set_parameter, op,
    pdf_param_pass_get_parameter, pdf_param_pass_get_value,
    pdf_param_pass_get_option,    pdf_param_pass_option_handle};
template <auto op>
inline const pdf_param_ops pdf_get_parameter_ops = {
    pdf_param_pass_set_parameter, pdf_param_pass_set_value,  op,
    pdf_param_pass_get_value,     pdf_param_pass_get_option, pdf_param_pass_option_handle};
template <auto op>
inline const pdf_param_ops pdf_get_value_ops = {
    pdf_param_pass_set_parameter, pdf_param_pass_set_value,    pdf_param_pass_get_parameter, op,
    pdf_param_pass_get_option,    pdf_param_pass_option_handle};
template <auto op>
inline const pdf_param_ops pdf_get_option_ops = {pdf_param_pass_set_parameter,
                                                 pdf_param_pass_set_value,
                                                 pdf_param_pass_get_parameter,
                                                 pdf_param_pass_get_value,
                                                 op,
                                                 pdf_param_pass_option_handle};

// Registers the same operations for each of `rows`. Raises 1926 for a row already taken.
template <size_t N>
inline void pdf_register_rows(PDF *p, const int (&rows)[N], const pdf_param_ops *ops)
{
    for (int row : rows)
        pdf_register_param(p, row, ops);
}

// The features a build answers for without a library object ("wex": whether PDF pages can
// be imported), one row per key, ended by a null key, filled from the rows of subsystems.
struct pdf_build_feature
{
    const char *key;
    int built;
};

// The fixed version answers that need no library object (with `withfeatures`, for
// PDF_get_option, also the build features as 1 or 0); -1 for any other key (the library
// object has to answer). The text answers of PDF_get_parameter, the features as "true" or
// "false", "" for any other key. Do not raise.
double pdf_version_value(const char *key, int withfeatures);
const char *pdf_version_text(const char *key);

// Lets every subsystem register, in row order (which is the order of their cleanups at
// deletion). Raises what the register functions raise.
void pdf_register_modules(PDF *p);

#endif
