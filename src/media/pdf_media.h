// 3D artwork and rich media as other subsystems see them: 3D data streams and 3D views
// (written when they are loaded or created, referred to by their object numbers), and the
// rich-media record of a RichMedia annotation with its writers.
#ifndef VELLOX_PDF_MEDIA_H
#define VELLOX_PDF_MEDIA_H

#include "api/pdf_api.h"

// ---- 3D data and views ---------------------------------------------------------------------------

// Types of 3D data and views.
enum pdf_3d_type
{
    pdf_3d_u3d = 0,
    pdf_3d_prc = 1
};

// PDF_load_3ddata with `filename` in the internal form: writes the 3D stream and returns
// its handle, or -1 under the error policy "return". Raises 2866, 1432, 1054, 1056, 2868,
// the file search's open errors and the option errors.
int pdf__load_3ddata(PDF *p, const char *filename, const char *optlist);
// PDF_create_3dview: writes the view and returns its handle, or -1 under the error policy
// "return". Raises 2866, 1100, 1414, 1450 and the option and conversion errors.
int pdf__create_3dview(PDF *p, const char *username, int len, const char *optlist);

// The highest handles, -1 before the first. Do not raise.
int pdf_get_max_3ddata_handle(PDF *p);
int pdf_get_max_3dview_handle(PDF *p);
// The object of a valid 3D data handle for /3DD: its stream, or with `shared` one /3DRef
// dictionary for the stream, written on the first request. Raises the output's errors.
int pdf_get_3ddata_objid(PDF *p, int handle, pdc_bool shared);
// The object number and type of a valid 3D view handle. Do not raise.
int pdf_get_3dview_objid(PDF *p, int handle);
int pdf_get_3dview_type(PDF *p, int handle);
// Frees the 3D records of the document; null-safe. Does not raise.
void pdf_cleanup_3d(PDF *p);

// The 3D records' holder in the library object, made when the object is created (nothing
// when it exists). Raises 1000.
void pdf_create_media_state(PDF *p);
// Frees that holder, at the last stage of the deletion; null does nothing. Does not raise.
void pdf_delete_media_state(PDF *p);

// ---- rich media ----------------------------------------------------------------------------------

struct pdf_richmedia;

// The record of a "richmedia" option list, owned by the caller (pdf_rm_delete); texts are
// converted by `enc` and `codepage`. Instance object numbers are reserved here. Raises
// 1107, 1428, 2805, 2806, the container-name errors and the option errors; warns 1430.
pdf_richmedia *pdf_rm_parse_richmedia(PDF *p, const char *optlist, int enc, int codepage);
// The object numbers of the instances in order: a new array owned by the caller, its
// length in *count. Raises 1000.
int *pdf_rm_save_instance_ids(PDF *p, const pdf_richmedia *rm, int *count);
// /RichMediaContent and /RichMediaSettings inside the open annotation dictionary; reserves
// the objects they refer to. Raises the output's errors.
void pdf_rm_write_annot_entries(PDF *p, pdf_richmedia *rm);
// The objects those entries refer to, after the annotation's object. Raises the output's
// errors and those of the cue-point actions.
void pdf_rm_write_objects(PDF *p, pdf_richmedia *rm);
// Null-safe. Does not raise.
void pdf_rm_delete(PDF *p, pdf_richmedia *rm);

#endif
