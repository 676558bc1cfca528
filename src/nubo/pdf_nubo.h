// Object creation: containers of PDF objects (arrays, dicts, streams) that a client builds
// from typed values, written as objects of the document on request of the page code.
// Containers belong to the library object and outlive documents.
#ifndef VELLOX_PDF_NUBO_H
#define VELLOX_PDF_NUBO_H

#include <type_traits>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"

// Container types and usages, the codes of the keyword tables of the calls.
enum pdf_nubo_cntnr_type
{
    pdf_nubo_none = 0,
    pdf_nubo_array = 1,
    pdf_nubo_dict = 2,
    pdf_nubo_stream = 3
};

enum pdf_nubo_usage
{
    pdf_nubo_usage_any = 0,
    pdf_nubo_usage_blocks = 1,
    pdf_nubo_usage_dpm = 2,
    pdf_nubo_usage_richmediaargs = 3
};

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

static_assert(std::is_trivially_destructible_v<pdf_nubo_item>);
static_assert(std::is_trivially_destructible_v<pdf_nubo_cntnr>);

// ---- containers ------------------------------------------------------------------------------

// The container's index, -1 for none. Does not raise.
int pdf_nubo_find_cntnr(PDF *p, int handle);
pdf_nubo_cntnr *pdf_nubo_get_cntnr(PDF *p, int handle);
// A new container with the next handle. Raises 1000.
pdf_nubo_cntnr *pdf_nubo_new_cntnr(PDF *p, int type, int usage);
// Deletes the container at `index` alone. Does not raise.
void pdf_nubo_delete_cntnr_at(PDF *p, int index);
// Deletes the container and every container it reaches. Raises 1000.
void pdf_nubo_do_recursive_delete(PDF *p, int handle);
// Frees what the item owns and makes it a direct null. Does not raise.
void pdf_nubo_item_release(PDF *p, pdf_nubo_item *it);
// The index of the entry with the key in a dict or stream, -1 for none. Does not raise.
int pdf_nubo_dict_find(const pdf_nubo_cntnr *c, const char *key);
// Makes room for one more item or entry. Raises 1000 and 1418 past the array limit.
void pdf_nubo_reserve(PDF *p, pdf_nubo_cntnr *c, int size);

// The calls (handles 0-based). pdf__nubo_new returns the new handle; all raise the errors
// of the object creation block (3900-3930), the option errors and 1000.
int pdf__nubo_new(PDF *p, const char *optlist);
void pdf__nubo_insert(PDF *p, int handle, const char *optlist);
void pdf__nubo_remove(PDF *p, int handle, const char *optlist);
void pdf__nubo_delete(PDF *p, int handle, const char *optlist);

// Queries; a library object that never used the calls has no containers. Do not raise.
int pdf_nubo_cntnr_exists(PDF *p, int handle);
int pdf_nubo_has_usage(PDF *p, int handle, int usage);
// The type of an existing container (1926 for an unknown handle).
int pdf_nubo_get_cntnr_type(PDF *p, int handle);

// Writes the container as an indirect object with every indirect container it reaches that
// was not written in this document yet, freezes what it wrote and returns the container's
// object number. Raises 1926 for an unknown handle and the output's errors.
long pdf_nubo_write_cntnr(PDF *p, int handle);

// Checks the container that option `optname` names, when the option is read or again when
// the handle is used later: 3900 for a handle no longer known (deleted since it was stored),
// 3920 or 3938 when it is not a dictionary or an array as `type` asks, 3922 or 3940 when it
// was made for another usage.
void pdf_nubo_check_option_cntnr(PDF *p, int handle, int type, int usage, const char *optname);

// Checks every Block dictionary of a Blocks dict: 3932, 3934, 3936.
void pdf_nubo_check_blocks_dict(PDF *p, int handle);
// A new dict with the entries of both (the first's, then the second's) in *out and null,
// or the first key both hold with *out -1 and nothing created. Raises 1000.
const char *pdf_nubo_merge_dicts(PDF *p, int usage, int first, int second, int *out);

// Logs every container and item under `name` at level 2 of the class nubo. Raises 1000.
void pdf_nubo_dump(PDF *p, const char *name);

// Forgets the object numbers and frozen flags of the document that ends. Does not raise.
void pdf_nubo_end_document(PDF *p);
// Frees every container and the state (null-safe). Does not raise.
void pdf_nubo_cleanup(PDF *p);

#endif
