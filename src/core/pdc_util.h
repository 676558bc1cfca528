// Placeholder: filled by the unit that owns it.
#ifndef VELLOX_PDC_UTIL_H
#define VELLOX_PDC_UTIL_H

#endif
