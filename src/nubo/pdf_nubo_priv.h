// The records of the object creation containers, shared by the calls and the writer.
#ifndef VELLOX_PDF_NUBO_PRIV_H
#define VELLOX_PDF_NUBO_PRIV_H

#include "nubo/pdf_nubo.h"

#include <type_traits>

#include "color/pdf_color.h"
#include "core/pdc_keyword.h"

// Item types, the codes of the keyword table of the option "type".
enum pdf_nubo_item_type
{
    nubo_null = 0,
    nubo_array = 1,
    nubo_boolean = 2,
    nubo_color = 3,
    nubo_dict = 4,
    nubo_integer = 5,
    nubo_name = 6,
    nubo_percentage = 7,
    nubo_float = 8,
    nubo_stream = 9,
    nubo_string = 10
};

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

// A colour value. Containers outlive documents, spot colour handles do not: a spot colour is
// kept by its name (type spotname) with the alternate colour that defines it in any document
// (type none: the name alone).
struct pdf_nubo_color
{
    pdf_coloropt co;
    pdf_coloropt alt;
};

// One typed value; a name, string or colour value is owned by the item.
struct pdf_nubo_item
{
    int type;   // pdf_nubo_item_type
    int direct; // container values: written inline (1) or as a reference (0)
    union
    {
        int handle; // array, dict, stream
        int i;      // boolean, integer
        double d;   // float, percentage
        char *text; // name, string (UTF-8)
        pdf_nubo_color *color;
    } v;
};

struct pdf_nubo_entry
{
    char *key; // UTF-8, owned
    pdf_nubo_item item;
};

struct pdf_nubo_cntnr
{
    int handle;
    int type;  // pdf_nubo_cntnr_type
    int usage; // pdf_nubo_usage
    int frozen;
    int visited;
    int mark; // generation of the last cycle search that reached it
    long objnum;
    int count, capacity;
    pdf_nubo_item *items;    // array
    pdf_nubo_entry *entries; // dict, stream
};

struct pdf_nubo
{
    pdf_nubo_cntnr **cntnrs; // ascending handles
    int count, capacity;
    int next_handle;
    int generation;
};

static_assert(std::is_trivially_destructible_v<pdf_nubo_item>);
static_assert(std::is_trivially_destructible_v<pdf_nubo_cntnr>);

// The state, created on first use. Raises 1000.
pdf_nubo *pdf_nubo_state(PDF *p);
// The container's index, -1 for none. Does not raise.
int pdf_nubo_find_cntnr(PDF *p, int handle);
pdf_nubo_cntnr *pdf_nubo_get_cntnr(PDF *p, int handle);
// The container of `handle`, borrowed; raises 3900 naming the client's handle (null after
// the raise) when there is none.
pdf_nubo_cntnr *pdf_nubo_cntnr_of(PDF *p, int handle);
// A new container with the next handle. Raises 1000.
pdf_nubo_cntnr *pdf_nubo_new_cntnr(PDF *p, int type, int usage);
// Deletes the container at `index` alone. Does not raise.
void pdf_nubo_delete_cntnr_at(PDF *p, int index);
// Deletes the container and every container it reaches. Raises 1000.
void pdf_nubo_do_recursive_delete(PDF *p, int handle);
// Frees what the item owns and makes it a direct null. Does not raise.
void pdf_nubo_item_release(PDF *p, pdf_nubo_item *it);
// An owned copy of a colour value. Raises 1000.
pdf_nubo_color *pdf_nubo_color_dup(PDF *p, const pdf_nubo_color *c);
// Whether a direct value `handle` put into `into` would close a cycle of direct
// containers. Raises 1000.
int pdf_nubo_would_cycle(PDF *p, int into, int handle);
// The index of the entry with the key in a dict or stream, -1 for none. Does not raise.
int pdf_nubo_dict_find(const pdf_nubo_cntnr *c, const char *key);
// Makes room for one more item or entry. Raises 1000 and 1418 past the array limit.
void pdf_nubo_reserve(PDF *p, pdf_nubo_cntnr *c, int size);

#endif
