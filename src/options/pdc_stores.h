// The stores of the option floor that live as long as the core, and their slots in the
// core's cleanup list: the order here is the order in which they go when the core is deleted.
#ifndef VELLOX_PDC_STORES_H
#define VELLOX_PDC_STORES_H

#include "core/pdc_core.h"

enum pdc_store_slot
{
    pdc_store_resources,  // pdc_delete_reslist
    pdc_store_filesystem, // pdc_delete_filesystem
    pdc_store_encodings,  // pdc_delete_encodingstack
    pdc_store_glyphnames, // pdc_delete_pglyphtab
    pdc_store_count
};
static_assert(pdc_store_count <= PDC_CLEANUP_SLOTS, "one core cleanup slot per store");

#endif
