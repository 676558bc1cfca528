// Placeholder: filled by the unit that owns it.
#ifndef VELLOX_PDC_SORT_H
#define VELLOX_PDC_SORT_H

#endif
