// PDF/VT properties of XObjects (images, templates): one record per XObject while the
// document is PDF/VT, null otherwise; every function takes a null record as "nothing to do".
#ifndef VELLOX_PDF_DPXOBJ_H
#define VELLOX_PDF_DPXOBJ_H

#include "api/pdf_api.h"
#include "output/pdc_digest.h"

struct pdf_dp_xobjext_info;

// A new record when the document is PDF/VT, else null. Raises 1000.
pdf_dp_xobjext_info *pdf_dp_new_xobjext_info(PDF *p);
// Parses the value of the option "pdfvt" (null: not given) into `rec`, converting the
// environment with the caller's hypertext encoding; `loaded` is 1 for loaded images (which may
// not name an xid). Raises 3622 without PDF/VT, 3616, 3610, 3608 and the option errors.
void pdf_dp_parse_xobject_options(PDF *p, const char *pdfvt, int enc, int codepage, int loaded,
                                  pdf_dp_xobjext_info *rec);
// The XObject gets no identifier derived from its digest.
void pdf_dp_xobjext_clear(pdf_dp_xobjext_info *rec);
void pdf_dp_xobjext_set_encapsulated(pdf_dp_xobjext_info *rec, int flag);
int pdf_dp_xobjext_is_encapsulated(const pdf_dp_xobjext_info *rec);
// The digest being gathered for the record's identifier (null for a null record).
pdc_MD5_CTX *pdf_dp_xobjext_md5(pdf_dp_xobjext_info *rec);
// Completes the 16-byte digest from `md5`.
void pdf_dp_xobjext_finish_digest(pdf_dp_xobjext_info *rec, pdc_MD5_CTX *md5);
// Writes /GTS_Scope, /GTS_Env, /GTS_XID and /GTS_Encapsulated into the open dictionary.
void pdf_dp_write_gts_xid(PDF *p, const pdf_dp_xobjext_info *rec);
// A new copy (pdc_free) of the identifier: the given xid, else the digest's uuid form when the
// digest identifier is on, else null. Raises 1000.
char *pdf_dp_get_xid(PDF *p, const pdf_dp_xobjext_info *rec);
void pdf_dp_free_xobjext_info(PDF *p, pdf_dp_xobjext_info *rec);
// Counts a placement and the recipient records it lies in. Does not raise.
void pdf_dp_xobj_used(PDF *p, pdf_dp_xobjext_info *rec);
// The declared scope against the use, when `handle` is released: warns 3716, 3722, 3724,
// 3726; raises 3718 and 3720.
void pdf_dp_check_xobject_scope(PDF *p, int handle, const pdf_dp_xobjext_info *rec);

#endif
