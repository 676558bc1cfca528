// Placeholder: filled by the unit that owns it.
#ifndef VELLOX_PDC_VECTOR_H
#define VELLOX_PDC_VECTOR_H

#endif
