// The object-query context bound to every open wex document: the narrow interface the import
// reads a source through beyond its page tree. The object query (src/korb/korb_api.cpp)
// implements it; korb/korb.h has the full set of requests.
#ifndef VELLOX_WEX_KORB_H
#define VELLOX_WEX_KORB_H

#include "pdfread/pdp_reader.h"

struct wex_korb;

// Required modes of a binding.
enum
{
    wex_korb_minimum = 0,
    wex_korb_full = 2
};

// Kinds of the value a path reaches.
enum
{
    wex_kind_notfound = 0,
    wex_kind_boolean = 1,
    wex_kind_number = 2,
    wex_kind_name = 3,
    wex_kind_string = 4,
    wex_kind_array = 5,
    wex_kind_dict = 6
};

// A new query context over the source of ctx (raises 1000, and 4536 or 4538 for a document
// that was not decrypted when reqmode asks for full access); the caller owns it.
wex_korb *wex_korb_new(pdc_core *pdc, wex_context *ctx, int reqmode);
// Null does nothing. Does not raise.
void wex_korb_delete(wex_korb *korb);

// The kind of the value at `path` ("/Root/AcroForm/XFA": from the trailer; with pageobj > 0
// relative to that page object, without the leading "/"). Streams count as dictionaries.
// *num receives a number, a boolean as 0 or 1, and the length of names and strings; *text (when
// given) the text of names and strings, valid until the next reader call. Raises the reader's
// errors for a damaged source.
int wex_korb_path(wex_korb *korb, const char *path, int pageobj, double *num, const char **text);

// Whether page `index` (0-based) uses transparency in its content and resources: 0, or the
// code of the first feature found (korb/korb.h, wex_page_uses_transparency).
int wex_korb_page_uses_transparency(wex_korb *korb, int index);

#endif
