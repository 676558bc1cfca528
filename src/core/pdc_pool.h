// Placeholder: filled by the unit that owns it.
#ifndef VELLOX_PDC_POOL_H
#define VELLOX_PDC_POOL_H

#endif
