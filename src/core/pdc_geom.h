// Placeholder: filled by the unit that owns it.
#ifndef VELLOX_PDC_GEOM_H
#define VELLOX_PDC_GEOM_H

#endif
