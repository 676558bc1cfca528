// The records of the object creation containers, shared by the calls and the writer.
#ifndef VELLOX_PDF_NUBO_PRIV_H
#define VELLOX_PDF_NUBO_PRIV_H

#include "nubo/pdf_nubo.h"

#include "core/pdc_keyword.h"

// The keyword tables of the options "containertype", "usage" and "type".
constexpr pdc_keyword_entry pdf_nubo_new_type[] = {
    {"array", pdf_nubo_array}, {"dict", pdf_nubo_dict}, {"stream", pdf_nubo_stream}, {nullptr, 0}};
constexpr pdc_keyword_entry pdf_nubo_usage_keys[] = {
    {"any", pdf_nubo_usage_any},
    {"blocks", pdf_nubo_usage_blocks},
    {"dpm", pdf_nubo_usage_dpm},
    {"richmediaargs", pdf_nubo_usage_richmediaargs},
    {nullptr, 0}};
constexpr pdc_keyword_entry pdf_nubo_insert_type[] = {{"array", nubo_array},
                                                             {"boolean", nubo_boolean},
                                                             {"color", nubo_color},
                                                             {"dict", nubo_dict},
                                                             {"integer", nubo_integer},
                                                             {"name", nubo_name},
                                                             {"percentage", nubo_percentage},
                                                             {"float", nubo_float},
                                                             {"stream", nubo_stream},
                                                             {"string", nubo_string},
                                                             {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_nubo_new_type));
static_assert(pdc_keytable_ok(pdf_nubo_usage_keys));
static_assert(pdc_keytable_ok(pdf_nubo_insert_type));

// Arrays are at most this long, so that an index cannot ask for billions of nulls.
#define PDF_NUBO_MAX_ARRAY 1048576
#define PDF_NUBO_MAX_KEY 127

struct pdf_nubo_state
{
    pdf_nubo_cntnr **cntnrs; // ascending handles
    int count, capacity;
    int next_handle;
    int generation;
};

// The state, created on first use. Raises 1000.
pdf_nubo_state *pdf_nubo_state_of(PDF *p);
// The container of `handle`, borrowed; raises 3900 naming the client's handle (null after
// the raise) when there is none.
pdf_nubo_cntnr *pdf_nubo_cntnr_of(PDF *p, int handle);
// An owned copy of a colour value. Raises 1000.
pdf_nubo_color *pdf_nubo_color_dup(PDF *p, const pdf_nubo_color *c);
// Whether a direct value `handle` put into `into` would close a cycle of direct
// containers. Raises 1000.
int pdf_nubo_would_cycle(PDF *p, int into, int handle);

#endif
