// Private records of actions and annotations and the operations their files share.
#ifndef VELLOX_PDF_INTER_PRIV_H
#define VELLOX_PDF_INTER_PRIV_H

#include "interactive/pdf_interactive.h"

#include <string.h>

#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"
#include "text/pdf_textline.h"

struct pdf_dest;

// Action type bits; the keyword of pdf_action_pdfkeylist is the /S name.
enum pdf_action_type
{
    act_goto = 1,
    act_gotoe = 2,
    act_gotor = 4,
    act_launch = 8,
    act_uri = 16,
    act_hide = 32,
    act_named = 64,
    act_submitform = 128,
    act_resetform = 256,
    act_importdata = 512,
    act_javascript = 1024,
    act_setocgstate = 2048,
    act_trans = 4096,
    act_goto3dview = 8192,
    act_movie = 16384,
    act_richmediaexecute = 32768
};
extern const pdc_keyword_entry pdf_action_pdfkeylist[];
// States of SetOCGState pairs: ON 1, OFF 2, Toggle 3.
extern const pdc_keyword_entry pdf_ocgstate_keylist[];

// Codes of the "operation" option.
enum
{
    act_op_open = 1,
    act_op_print = 2,
    act_op_play = 3
};

#define PDF_3DVIEW_NOTGIVEN (-1234567890)

// One level of a GoToE target, outermost first.
struct pdf_targetpath
{
    int relation; // 1 parent, 2 child
    char *annotation;
    char *name;
    char *destname;
    int pagenumber; // 1-based, -1 none
};
static_assert(std::is_trivially_destructible_v<pdf_targetpath>);

struct pdf_action
{
    int objid; // the copy written without /Next, -1 none
    int type;
    pdf_dest *dest;
    int hypertextencoding;
    int codepage;
    char *filename; // or URL
    char *parameters;
    const char *operation; // keyword, not owned
    char *defaultdir;
    char *menuname;
    char *script;
    char **namelist;
    int namecount;
    int newwindow; // -1 not given
    int ismap;
    int hide;
    int exclude;
    int submitemptyfields;
    int canonicaldate;
    int exportmethod;
    int transition;
    double duration;
    char **layerstate;
    int layerstatecount;
    int preserveradio;
    int view3d;
    char *target;
    pdf_targetpath *targetpath;
    int targetcount;
    int instance;
    char *functionname;
    int argsid;
};
static_assert(std::is_trivially_destructible_v<pdf_action>);

// Annotation types as bits; the keyword of pdf_annottype_pdfkeylist is the /Subtype.
enum pdf_annot_type
{
    ann_text = 1,
    ann_link = 2,
    ann_freetext = 4,
    ann_line = 8,
    ann_square = 16,
    ann_circle = 32,
    ann_highlight = 64,
    ann_underline = 128,
    ann_squiggly = 256,
    ann_strikeout = 512,
    ann_stamp = 1024,
    ann_ink = 2048,
    ann_polygon = 4096,
    ann_polyline = 8192,
    ann_popup = 16384,
    ann_fileattachment = 32768,
    ann_3d = 65536,
    ann_movie = 131072,
    ann_richmedia = 262144
};
extern const pdc_keyword_entry pdf_annottype_pdfkeylist[];

// A named annotation of the document: what actions that target it need.
struct pdf_annot_info
{
    char *name;
    int type;
    int objid;
    int *instances; // object numbers of rich-media instances
    int ninstances;
};
static_assert(std::is_trivially_destructible_v<pdf_annot_info>);

// The document state of the subsystem.
struct pdf_interactive_state
{
    pdf_action *actions;
    int nactions, capactions;
    pdf_annot_info *named;
    int nnamed, capnamed;
    char *doc_action;             // event list of the document, null none
    // settings of the legacy annotation calls
    int border_style;
    double border_width;
    double border_color[3];
    double border_dash[2];
    int doc_ids[PDF_MAX_EVENTS];  // written at the end
    struct pdf_formstate *form;   // null before the first field
    int acroform_id;              // the form dictionary, -1 none
};
static_assert(std::is_trivially_destructible_v<pdf_interactive_state>);

// The state; raises 1926 without a document.
pdf_interactive_state *pdf_inter_state(PDF *p);

// What the subsystem keeps with the library object, across documents: the texts of the
// legacy launch-link parameters, null while unset.
struct pdf_interactive_settings
{
    char *launchlink_parameters;
    char *launchlink_operation;
    char *launchlink_defaultdir;
};
static_assert(std::is_trivially_destructible_v<pdf_interactive_settings>);

// The action of a valid index.
pdf_action *pdf_action_at(PDF *p, int handle);

// Writes the action as a new object (`next` -1: without /Next, the number is kept in the
// action) and returns its number. Raises 2864, 2865, 2867 and the output's errors.
int pdf_write_action(PDF *p, pdf_action *action, int next);

// Frees the actions of the state. Does not raise.
void pdf_cleanup_actions(PDF *p, pdf_interactive_state *st);

// A text growing in temporary memory of the call: no try level is needed to free it.
struct pdf_tmptext
{
    pdc_core *pdc;
    char *data; // null-terminated, null while empty
    size_t len, cap;
};
// Append bytes, a C text, a formatted text (at most 511 bytes). Raise 1000.
void pdf_tmptext_put(pdf_tmptext *t, const char *text, size_t n);
void pdf_tmptext_puts(pdf_tmptext *t, const char *text);
void pdf_tmptext_printf(pdf_tmptext *t, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The types an option applies to; an option without row applies to every type.
struct pdf_option_mask
{
    const char *name;
    int mask;
};
// The values of option `name` when it is given and applies to `type` (pdc_get_optvalues),
// else 0; an option given for a type it does not apply to draws the warning `warning`
// with the option and `typename`. Does not raise.
template <size_t N>
int pdf_option_applies(PDF *p, pdc_option_result *r, const char *name, int type,
                       const pdf_option_mask (&masks)[N], int warning, const char *typename_,
                       void *buffer, void *values)
{
    if (pdc_get_optvalues(name, r, nullptr, nullptr) == 0)
        return 0;
    for (const pdf_option_mask &m : masks)
        if (strcmp(m.name, name) == 0 && (m.mask & type) == 0)
        {
            pdc_warning(p->pdc, warning, name, typename_, nullptr, nullptr);
            return 0;
        }
    return pdc_get_optvalues(name, r, buffer, values);
}

#endif
