// Placeholder: filled by the unit that owns it.
#ifndef VELLOX_PDC_KEYWORD_H
#define VELLOX_PDC_KEYWORD_H

#endif
