// Writing actions: the action dictionary with its Filespec dictionary, target path and the
// targets of annotation actions, and long scripts as streams.
#include "interactive/pdf_inter_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "document/pdf_dest.h"
#include "document/pdf_document.h"
#include "layers/pdf_layer.h"
#include "media/pdf_media.h"
#include "options/pdc_convert.h"
#include "output/pdc_output.h"

namespace
{
constexpr long max_inline_script = 65535;
constexpr const char *view3d_names[] = {"F", "L", "N", "P", "D"};

const pdf_annot_info *find_named(PDF *p, const char *name)
{
    pdf_interactive_state *st = pdf_inter_state(p);
    for (int i = 0; i < st->nnamed; ++i)
        if (strcmp(st->named[i].name, name) == 0)
            return &st->named[i];
    return nullptr;
}

// The annotation an action targets, which must have the type `type`. Raises 2864, 2865.
const pdf_annot_info *target_annot(PDF *p, const char *name, int type)
{
    pdc_core *pdc = p->pdc;
    const pdf_annot_info *ai = find_named(p, name);
    const char *want = pdc_get_keyword(type, pdf_annottype_pdfkeylist);
    if (ai == nullptr)
    {
        pdc_error(pdc, PDF_E_ACTION_TARGET_ANNOTATION_NOT, want,
                  pdc_errprintf(pdc, "%.256s", name), nullptr, nullptr);
        return nullptr;
    }
    if (ai->type != type)
    {
        pdc_error(pdc, PDF_E_ACTION_TARGET_ANNOTATION_WRONG, pdc_errprintf(pdc, "%.256s", name),
                  pdc_get_keyword(ai->type, pdf_annottype_pdfkeylist), want, nullptr);
        return nullptr;
    }
    return ai;
}

void write_targetpath(PDF *p, const pdf_action *a)
{
    pdc_output *out = p->out;
    for (int i = 0; i < a->targetcount; ++i)
    {
        const pdf_targetpath *t = &a->targetpath[i];
        pdc_printf(out, "/T<</R/%s", t->relation == 1 ? "P" : "C");
        if (t->relation != 2)
            continue;
        if (t->name != nullptr)
        {
            pdc_puts(out, "/N");
            pdf_put_hypertext(p, t->name);
            continue;
        }
        if (t->annotation != nullptr)
        {
            pdc_puts(out, "/A");
            pdf_put_hypertext(p, t->annotation);
        }
        if (t->destname != nullptr)
        {
            pdc_puts(out, "/P");
            pdf_put_hypertext(p, t->destname);
        }
        else if (t->pagenumber > 0)
            pdc_printf(out, "/P %d", t->pagenumber - 1);
    }
    for (int i = 0; i < a->targetcount; ++i)
        pdc_puts(out, ">>");
}

void write_filespec(PDF *p, const pdf_action *a)
{
    pdc_output *out = p->out;
    pdc_puts(out, "/F<</Type/Filespec/F");
    pdf_put_native_filename(p, a->filename);
    if (p->compatibility >= 170)
    {
        pdc_puts(out, "/UF");
        pdf_put_pdfunifilename(p, a->filename);
    }
    pdc_puts(out, ">>");
}

void write_launch_win(PDF *p, const pdf_action *a)
{
    pdc_output *out = p->out;
    bool unc = a->filename != nullptr && a->filename[0] == '\\' && a->filename[1] == '\\';
    if (!unc && a->parameters == nullptr && a->operation == nullptr && a->defaultdir == nullptr)
        return;
    pdc_puts(out, "/Win<</F");
    pdf_put_winfilename(p, a->filename != nullptr ? a->filename : "");
    if (a->parameters != nullptr)
    {
        pdc_puts(out, "/P");
        pdf_put_hypertext(p, a->parameters);
    }
    if (a->operation != nullptr)
    {
        pdc_puts(out, "/O");
        pdf_put_hypertext(p, a->operation);
    }
    if (a->defaultdir != nullptr)
    {
        pdc_puts(out, "/D");
        pdf_put_hypertext(p, a->defaultdir);
    }
    pdc_puts(out, ">>");
}

void write_names(PDF *p, const pdf_action *a)
{
    if (a->namelist == nullptr)
        return;
    pdc_output *out = p->out;
    pdc_puts(out, a->type == act_hide ? "/T[" : "/Fields[");
    for (int i = 0; i < a->namecount; ++i)
        pdf_put_hypertext(p, a->namelist[i]);
    pdc_puts(out, "]");
}

void write_layerstates(PDF *p, const pdf_action *a)
{
    pdc_output *out = p->out;
    static const char *const states[] = {"", "ON", "OFF", "Toggle"};
    pdc_puts(out, "/State[");
    for (int i = 0; i + 1 < a->layerstatecount; i += 2)
    {
        int state = pdc_get_keycode_ci(a->layerstate[i], pdf_ocgstate_keylist);
        int layer = 0;
        pdc_str2integer(a->layerstate[i + 1], 0, &layer);
        if (p->pdc->hastobepos)
            --layer;
        pdc_printf(out, "/%s %ld 0 R", states[state], pdf_get_layer_objid(p, layer));
    }
    pdc_puts(out, "]");
}
} // namespace

int pdf_write_text_stream(PDF *p, const char *text)
{
    pdc_output *out = p->out;
    int len = 0;
    char *data = pdf_convert_pdfstring(p, text, 0, PDC_CONV_TRY8BIT | PDC_CONV_WITHBOM |
                                                       PDC_CONV_TMPALLOC, &len);
    int id = pdc_begin_stream_dict(out, 0, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_begin_stream_data(out);
    pdc_write(out, data, (size_t)len);
    pdc_end_stream_object(out, nullptr);
    return id;
}

int pdf_write_action(PDF *p, pdf_action *a, int next)
{
    pdc_output *out = p->out;
    int t = a->type;
    int scriptid = -1;
    if (t == act_javascript && a->script != nullptr && (long)pdc_strlen(a->script) > max_inline_script)
        scriptid = pdf_write_text_stream(p, a->script);
    // targets are resolved before the object begins: a failure leaves no half object
    const pdf_annot_info *target = nullptr;
    if (t == act_movie)
        target = target_annot(p, a->target, ann_movie);
    else if (t == act_richmediaexecute)
        target = target_annot(p, a->target, ann_richmedia);
    else if (t == act_goto3dview)
        target = target_annot(p, a->target, ann_3d);
    if (t == act_richmediaexecute && a->instance > target->ninstances)
    {
        pdc_core *pdc = p->pdc;
        pdc_error(pdc, PDF_E_ACTION_INSTANCE_NOT_FOUND, pdc_errprintf(pdc, "%d", a->instance),
                  pdc_errprintf(pdc, "%.256s", a->target), nullptr, nullptr);
        return -1;
    }

    int id = pdc_begin_obj(out, 0);
    pdc_printf(out, "<</Type/Action/S/%s", pdc_get_keyword(t, pdf_action_pdfkeylist));
    if (next != -1)
        pdc_objref(out, "/Next", next);
    else
        a->objid = id;
    if ((t & (act_gotoe | act_gotor | act_launch | act_importdata)) && a->filename != nullptr)
        write_filespec(p, a);
    if (t == act_launch)
        write_launch_win(p, a);
    if ((t & (act_goto | act_gotoe | act_gotor)) && a->dest != nullptr)
    {
        pdc_puts(out, "/D");
        pdf_write_destination(p, a->dest);
    }
    if ((t & (act_gotoe | act_gotor | act_launch)) && a->newwindow != -1)
        pdc_printf(out, "/NewWindow %s", a->newwindow ? "true" : "false");
    if (t == act_uri)
    {
        pdc_puts(out, "/URI");
        pdf_put_hypertext(p, a->filename);
        if (a->ismap)
            pdc_puts(out, "/IsMap true");
    }
    if (t == act_named)
    {
        pdc_puts(out, "/N");
        pdf_put_pdfname(p, a->menuname);
    }
    if (t == act_hide && !a->hide)
        pdc_puts(out, "/H false");
    if (t & (act_hide | act_submitform | act_resetform))
        write_names(p, a);
    if (t == act_submitform)
    {
        pdc_puts(out, "/F<</FS/URL/F");
        pdf_put_hypertext(p, a->filename);
        pdc_puts(out, ">>");
    }
    if (t == act_trans)
    {
        pdc_puts(out, "/Trans<</Type/Trans");
        if (a->transition != 7)
            pdc_printf(out, "/S/%s", pdc_get_keyword(a->transition, pdf_transition_pdfkeylist));
        if (a->duration > 0)
            pdc_printf(out, "/D %f", a->duration);
        pdc_puts(out, ">>");
    }
    int flags = 0;
    if (t == act_submitform)
        flags = a->exportmethod | (a->exclude ? 1 : 0) | (a->submitemptyfields ? 2 : 0) |
                (a->canonicaldate ? 512 : 0);
    else if (t == act_resetform && a->exclude)
        flags = 1;
    if (flags != 0)
        pdc_printf(out, "/Flags %d", flags);
    if (t == act_movie)
    {
        pdc_objref(out, "/Annotation", target->objid);
        if (a->operation != nullptr && strcmp(a->operation, "Play") != 0)
            pdc_printf(out, "/Operation/%s", a->operation);
    }
    if (t == act_richmediaexecute)
    {
        pdc_objref(out, "/TA", target->objid);
        if (a->instance > 0)
            pdc_objref(out, "/TI", target->instances[a->instance - 1]);
        pdf_put_pdfname(p, "CMD");
        pdc_puts(out, "<<");
        pdf_put_pdfname(p, "C");
        pdf_put_hypertext(p, a->functionname);
        if (a->argsid != -1)
            pdc_objref(out, "/A", a->argsid);
        pdc_puts(out, ">>");
    }
    if (t == act_javascript)
    {
        if (scriptid != -1)
            pdc_objref(out, "/JS", scriptid);
        else
        {
            pdc_puts(out, "/JS");
            pdf_put_hypertext(p, a->script);
        }
    }
    if (t == act_goto3dview)
    {
        pdc_objref(out, "/TA", target->objid);
        if (a->view3d < 0 && a->view3d >= -5)
            pdc_printf(out, "/V/%s", view3d_names[-a->view3d - 1]);
        else if (a->view3d >= 0)
            pdc_objref(out, "/V", pdf_get_3dview_objid(p, a->view3d));
    }
    if (t == act_setocgstate)
    {
        if (a->layerstate != nullptr)
            write_layerstates(p, a);
        if (!a->preserveradio)
            pdc_puts(out, "/PreserveRB false");
    }
    if (a->targetcount > 0)
        write_targetpath(p, a);
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    return id;
}
