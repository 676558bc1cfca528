// What the import's files share of the library object: the open wex documents.
#ifndef VELLOX_WEX_PRIV_H
#define VELLOX_WEX_PRIV_H

#include "pdfimport/pdf_wex.h"

// The import's state in the library object. The documents outlive the output documents:
// they are closed by the client or at the object's deletion.
struct pdf_wex_state
{
    pdf_wex **docs; // by document handle, `capacity` slots; a slot is free while its context
    int capacity;   // is null
    // the Blocks of source pages, set by the top floor (pdf_set_source_blocks), null none
    const pdf_source_blocks_ops *blocks;
};
static_assert(std::is_trivially_destructible_v<pdf_wex_state>);

// The record of a document handle the caller has checked.
inline pdf_wex *wex_doc(PDF *p, int doc)
{
    return p->wex_state->docs[doc];
}

#endif
