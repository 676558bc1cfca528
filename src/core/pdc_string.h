// Placeholder: filled by the unit that owns it.
#ifndef VELLOX_PDC_STRING_H
#define VELLOX_PDC_STRING_H

#endif
