// Placeholder: filled by the unit that owns it.
#ifndef VELLOX_PDC_AVL_H
#define VELLOX_PDC_AVL_H

#endif
