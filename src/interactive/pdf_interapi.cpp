// The C entries of actions and annotations.
#include "interactive/pdf_interactive.h"

#include "api/pdf_functab.h"
#include "api/pdf_hypertext.h"

extern "C" int PDF_create_action(PDF *p, const char *type, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_create_action, "(p_%p, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), type != nullptr ? type : "", optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_create_action);
    int retval = pdf__create_action(p, type, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_create_action, retval);
}

extern "C" void PDF_create_annotation(PDF *p, double llx, double lly, double urx, double ury,
                                      const char *type, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_create_annotation, "(p_%p, %f, %f, %f, %f, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), llx, lly, urx, ury, type != nullptr ? type : "",
                       optlist, 0))
        return;
    pdf__create_annotation(p, llx, lly, urx, ury, type, optlist);
    pdf_exit_api(p, pdf_fn_PDF_create_annotation);
}

extern "C" void PDF_create_field(PDF *p, double llx, double lly, double urx, double ury,
                                 const char *name, int len, const char *type, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_create_field,
                       "(p_%p, %f, %f, %f, %f, \"%T\", /*c*/%d, \"%s\", \"%T\")\n",
                       static_cast<void *>(p), llx, lly, urx, ury, name, len, len,
                       type != nullptr ? type : "", optlist, 0))
        return;
    pdf__create_field(p, llx, lly, urx, ury, name, len, type, optlist);
    pdf_exit_api(p, pdf_fn_PDF_create_field);
}

extern "C" void PDF_create_fieldgroup(PDF *p, const char *name, int len, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_create_fieldgroup, "(p_%p, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), name, len, len, optlist, 0))
        return;
    pdf__create_fieldgroup(p, name, len, optlist);
    pdf_exit_api(p, pdf_fn_PDF_create_fieldgroup);
}

#define RECT_FMT "%f, %f, %f, %f"

extern "C" void PDF_add_weblink(PDF *p, double llx, double lly, double urx, double ury, const char *url)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_weblink, "(p_%p, " RECT_FMT ", \"%s\")\n",
                       static_cast<void *>(p), llx, lly, urx, ury, url != nullptr ? url : ""))
        return;
    pdf__add_weblink(p, llx, lly, urx, ury, url);
    pdf_exit_api(p, pdf_fn_PDF_add_weblink);
}

extern "C" void PDF_add_pdflink(PDF *p, double llx, double lly, double urx, double ury,
                                const char *filename, int page, const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_pdflink, "(p_%p, " RECT_FMT ", \"%s\", %d, \"%T\")\n",
                       static_cast<void *>(p), llx, lly, urx, ury, filename != nullptr ? filename : "",
                       page, optlist, 0))
        return;
    pdf__add_pdflink(p, llx, lly, urx, ury, filename, page, optlist);
    pdf_exit_api(p, pdf_fn_PDF_add_pdflink);
}

extern "C" void PDF_add_launchlink(PDF *p, double llx, double lly, double urx, double ury,
                                   const char *filename)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_launchlink, "(p_%p, " RECT_FMT ", \"%s\")\n",
                       static_cast<void *>(p), llx, lly, urx, ury, filename != nullptr ? filename : ""))
        return;
    pdf__add_launchlink(p, llx, lly, urx, ury, filename);
    pdf_exit_api(p, pdf_fn_PDF_add_launchlink);
}

extern "C" void PDF_add_locallink(PDF *p, double llx, double lly, double urx, double ury, int page,
                                  const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_locallink, "(p_%p, " RECT_FMT ", %d, \"%T\")\n",
                       static_cast<void *>(p), llx, lly, urx, ury, page, optlist, 0))
        return;
    pdf__add_locallink(p, llx, lly, urx, ury, page, optlist);
    pdf_exit_api(p, pdf_fn_PDF_add_locallink);
}

extern "C" void PDF_add_note(PDF *p, double llx, double lly, double urx, double ury,
                             const char *contents, const char *title, const char *icon, int open)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_note, "(p_%p, " RECT_FMT ", \"%T\", \"%T\", \"%s\", %d)\n",
                       static_cast<void *>(p), llx, lly, urx, ury, contents, 0, title, 0,
                       icon != nullptr ? icon : "", open))
        return;
    int clen = contents != nullptr ? (int)pdc_strlen(contents) : 0;
    int tlen = title != nullptr ? (int)pdc_strlen(title) : 0;
    pdf__add_note(p, llx, lly, urx, ury, contents, clen, title, tlen, icon, open);
    pdf_exit_api(p, pdf_fn_PDF_add_note);
}

extern "C" void PDF_add_note2(PDF *p, double llx, double lly, double urx, double ury,
                              const char *contents, int len_cont, const char *title, int len_title,
                              const char *icon, int open)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_note2,
                       "(p_%p, " RECT_FMT ", \"%T\", /*c*/%d, \"%T\", /*c*/%d, \"%s\", %d)\n",
                       static_cast<void *>(p), llx, lly, urx, ury, contents, len_cont, len_cont, title,
                       len_title, len_title, icon != nullptr ? icon : "", open))
        return;
    pdf__add_note(p, llx, lly, urx, ury, contents, len_cont, title, len_title, icon, open);
    pdf_exit_api(p, pdf_fn_PDF_add_note2);
}

extern "C" void PDF_set_border_style(PDF *p, const char *style, double width)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_border_style, "(p_%p, \"%s\", %f)\n",
                       static_cast<void *>(p), style != nullptr ? style : "", width))
        return;
    pdf__set_border_style(p, style, width);
    pdf_exit_api(p, pdf_fn_PDF_set_border_style);
}

extern "C" void PDF_set_border_color(PDF *p, double red, double green, double blue)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_border_color, "(p_%p, %f, %f, %f)\n",
                       static_cast<void *>(p), red, green, blue))
        return;
    pdf__set_border_color(p, red, green, blue);
    pdf_exit_api(p, pdf_fn_PDF_set_border_color);
}

extern "C" void PDF_set_border_dash(PDF *p, double b, double w)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_set_border_dash, "(p_%p, %f, %f)\n", static_cast<void *>(p), b, w))
        return;
    pdf__set_border_dash(p, b, w);
    pdf_exit_api(p, pdf_fn_PDF_set_border_dash);
}

extern "C" void PDF_attach_file(PDF *p, double llx, double lly, double urx, double ury,
                                const char *filename, const char *description, const char *author,
                                const char *mimetype, const char *icon)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_attach_file,
                       "(p_%p, " RECT_FMT ", \"%T\", \"%T\", \"%T\", \"%s\", \"%s\")\n",
                       static_cast<void *>(p), llx, lly, urx, ury, filename, 0, description, 0, author,
                       0, mimetype != nullptr ? mimetype : "", icon != nullptr ? icon : ""))
        return;
    const char *name = pdf_convert_filename(p, filename, 0, 0);
    int dlen = description != nullptr ? (int)pdc_strlen(description) : 0;
    int alen = author != nullptr ? (int)pdc_strlen(author) : 0;
    pdf__attach_file(p, llx, lly, urx, ury, name, description, dlen, author, alen, mimetype, icon);
    pdf_exit_api(p, pdf_fn_PDF_attach_file);
}

extern "C" void PDF_attach_file2(PDF *p, double llx, double lly, double urx, double ury,
                                 const char *filename, int len_filename, const char *description,
                                 int len_descr, const char *author, int len_auth,
                                 const char *mimetype, const char *icon)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_attach_file2,
                       "(p_%p, " RECT_FMT ", \"%T\", /*c*/%d, \"%T\", /*c*/%d, \"%T\", /*c*/%d, "
                       "\"%s\", \"%s\")\n",
                       static_cast<void *>(p), llx, lly, urx, ury, filename, len_filename, len_filename,
                       description, len_descr, len_descr, author, len_auth, len_auth,
                       mimetype != nullptr ? mimetype : "", icon != nullptr ? icon : ""))
        return;
    const char *name = pdf_convert_filename(p, filename, len_filename, 0);
    pdf__attach_file(p, llx, lly, urx, ury, name, description, len_descr, author, len_auth, mimetype,
                     icon);
    pdf_exit_api(p, pdf_fn_PDF_attach_file2);
}
