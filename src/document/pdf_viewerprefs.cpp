// Viewer preferences (parsed when set and again when the catalog is written), the legacy
// navigation parameters of the document, and the search index.
#include "document/pdf_viewerprefs.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "document/pdf_dest.h"
#include "document/pdf_doc_priv.h"
#include "document/pdf_navtext.h"
#include "output/pdc_output.h"

namespace
{
// Keeps the viewer preferences as option-list text in the document and runs that text through one
// routine twice: without output when it is set, so that bad options fail early, and with output
// when the catalog is written. Legacy navigation parameters are translated into option text and
// appended, while the document option replaces the whole text. The search index works differently:
// its options are parsed once into a record in the document's module slot, which the catalog hook
// reads and the cleanup hook frees.
constexpr pdc_keyword_entry nonfullscreen_keylist[] = {
    {"none", 1}, {"bookmarks", 2}, {"thumbnails", 3}, {"layers", 6}, {nullptr, 0}};
constexpr pdc_keyword_entry textdirection_pdfkeylist[] = {{"L2R", 1}, {"R2L", 2}, {nullptr, 0}};
// wexusebox names a box of imported pages and has no viewer-preference name
constexpr pdc_keyword_entry usebox_keylist[] = {{"art", 1},  {"bleed", 2}, {"crop", 3},
                                                {"media", 4}, {"trim", 5},  {"wexusebox", 6},
                                                {nullptr, 0}};
// Indexed by the codes of usebox_keylist, so art (1) gives /ArtBox and trim (5) gives /TrimBox.
// Slot 0 is unused, and code 6 has no slot: process_usebox must turn it away before the lookup.
constexpr const char *usebox_pdfnames[] = {nullptr,     "/ArtBox",  "/BleedBox",
                                           "/CropBox",  "/MediaBox", "/TrimBox"};
constexpr pdc_keyword_entry printscaling_pdfkeylist[] = {
    {"None", 0}, {"AppDefault", 3}, {nullptr, 0}};
constexpr pdc_keyword_entry duplex_pdfkeylist[] = {{"None", 0},
                                                   {"Simplex", 4},
                                                   {"DuplexFlipShortEdge", 5},
                                                   {"DuplexFlipLongEdge", 6},
                                                   {nullptr, 0}};
constexpr pdc_keyword_entry openmode_keylist[] = {
    {"none", 1},        {"bookmarks", 2}, {"thumbnails", 3}, {"fullscreen", 4},
    {"attachments", 5}, {"layers", 6},    {nullptr, 0},
};
static_assert(pdc_keytable_ok(usebox_keylist) && pdc_keytable_ok(duplex_pdfkeylist));

// printpagerange is flagged for an even count because /PrintPageRange holds pairs of first and
// last page.
constexpr pdc_option_def viewerpreferences_options[] = {
    {"hidetoolbar", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"hidemenubar", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"hidewindowui", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitwindow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"centerwindow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"displaydoctitle", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"nonfullscreenpagemode", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, nonfullscreen_keylist, 0},
    {"direction", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, textdirection_pdfkeylist, 0},
    {"viewarea", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, usebox_keylist, 0},
    {"viewclip", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, usebox_keylist, 0},
    {"printarea", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, usebox_keylist, 0},
    {"printclip", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, usebox_keylist, 0},
    {"printscaling", pdc_keywordlist, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, printscaling_pdfkeylist, 0},
    {"duplex", pdc_keywordlist, PDC_OPTF_PDF17, 1, 1, 0.0, 0.0, duplex_pdfkeylist, 0},
    {"picktraybypdfsize", pdc_booleanlist, PDC_OPTF_PDF17, 1, 1, 0.0, 0.0, nullptr, 0},
    {"printpagerange", pdc_integerlist, PDC_OPTF_PDF17 | PDC_OPTF_EVENCOUNT, 1, 65535, 1.0,
     2147483647.0, nullptr, 0},
    {"numcopies", pdc_integerlist, PDC_OPTF_PDF17, 1, 1, 1.0, 5.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(viewerpreferences_options));

constexpr pdc_option_def search_options[] = {
    {"filename", pdc_stringlist, 0, 1, 1, 1.0, 1024, nullptr, 0},
    {"indextype", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(search_options));

// The record owns both strings. It is allocated zeroed, so a null filename means that no search
// index has been set yet.
struct search_state
{
    char *filename; // UTF-8
    char *indextype;
};
// The record is released with pdc_free, which runs no destructor, so a member that needs one must
// not be added.
static_assert(std::is_trivially_destructible_v<search_state>);

// Runs parallel to boolean_names: both need the same order. pdf_process_viewerpreferences also
// relies on displaydoctitle being at index 5.
const char *const boolean_keys[] = {"hidetoolbar",  "hidemenubar",     "hidewindowui",
                                    "fitwindow",    "centerwindow",    "displaydoctitle"};
const char *const boolean_names[] = {"/HideToolbar",  "/HideMenubar",     "/HideWindowUI",
                                     "/FitWindow",    "/CenterWindow",    "/DisplayDocTitle"};

// One of viewarea, viewclip, printarea and printclip. Returns 1 when it yields an entry.
int process_usebox(PDF *p, pdc_option_result *r, const char *option, const char *pdfkey, int write)
{
    pdc_core *pdc = p->pdc;
    int box = 0;
    if (!pdc_get_optvalues(option, r, &box, nullptr))
        return 0;
    // The keyword list accepts wexusebox, so it has to be refused here, before code 6 could index
    // past the end of usebox_pdfnames.
    if (box == 6)
    {
        pdc_error(pdc, 1414, option, "wexusebox", nullptr, nullptr);
        return 0;
    }
    // Under PDF/X just media and bleed pass. This test comes before the one for crop, so crop is
    // an error there although it would yield no entry. pdfkey + 1 drops the slash for the message.
    if (p->pdfx != 0 && box != 4 && box != 2)
    {
        pdc_error(pdc, PDF_E_PDFX_MEDIABOX_BLEEDBOX, pdfkey + 1, nullptr, nullptr, nullptr);
        return 0;
    }
    // The crop box is what PDF assumes when the key is absent, so nothing needs to be written.
    if (box == 3)
        return 0;
    if (write)
        pdc_printf(p->out, "%s%s", pdfkey, usebox_pdfnames[box]);
    return 1;
}

// Joins two option lists with a space into a new block that the caller owns; a null or empty first
// list gives a plain copy of the second. The 2 extra bytes are for the space and the terminator:
// "fitwindow" (9) and "direction r2l" (13) take 24 bytes.
char *concat(pdc_core *pdc, const char *a, const char *b)
{
    size_t la = a != nullptr ? strlen(a) : 0;
    size_t lb = strlen(b);
    size_t n = pdc_add_size(pdc, pdc_add_size(pdc, la, lb, "pdf_set_viewerpreference"), 2,
                            "pdf_set_viewerpreference");
    char *s = static_cast<char *>(pdc_malloc(pdc, n, "pdf_set_viewerpreference"));
    if (la > 0)
    {
        memcpy(s, a, la);
        s[la++] = ' ';
    }
    memcpy(s + la, b, lb + 1);
    return s;
}

// Stores `text` as the document's viewer preferences after it parsed; the old text is
// kept when it does not.
void store_viewerpreferences(PDF *p, char *text, bool replace)
{
    // Takes ownership of the text: it ends up either in the document or freed.
    pdc_core *pdc = p->pdc;
    pdf_document *doc = pdf_init_get_document(p);
    // Volatile, so that the pointer can still be read reliably after an error has jumped back to
    // setjmp.
    char *volatile held = text;
    int present = 0;
    // Trial run without output. An option error lands in the branch below, which frees the new
    // text and passes the error on before the document's own text has been touched.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        present = pdf_process_viewerpreferences(p, held, 0);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, held);
        pdc_rethrow(pdc);
        return;
    }
    pdc_free(pdc, doc->viewerpreferences);
    doc->viewerpreferences = text;
    // An append leaves a flag that is already 1 as it is, while a replacement can clear it:
    // replacing the text with "direction l2r" yields no entry and stores 0.
    doc->viewerprefs_present = replace ? present : (doc->viewerprefs_present | present);
}

search_state *get_search(PDF *p, bool create)
{
    // Without a document there is no module slot to look in, so callers have to expect null even
    // when they asked for creation.
    if (p->document == nullptr)
        return nullptr;
    void **slot = pdf_doc_module_state(p, pdf_mod_search);
    if (*slot == nullptr && create)
        *slot = pdc_calloc(p->pdc, sizeof(search_state), "pdf_parse_search_optlist");
    return static_cast<search_state *>(*slot);
}
} // namespace

int pdf_process_viewerpreferences(PDF *p, const char *text, int write)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    pdf_document *doc = pdf_init_get_document(p);
    // The text is parsed afresh on each call, so both passes apply the same checks, against the
    // PDF version and standard levels in force at that moment.
    pdc_option_result *r = pdc_parse_optionlist(pdc, text, viewerpreferences_options, pdc_true);
    int found = 0;
    pdc_bool flag = pdc_false;
    for (size_t i = 0; i < sizeof boolean_keys / sizeof boolean_keys[0]; ++i)
    {
        if (!pdc_get_optvalues(boolean_keys[i], r, &flag, nullptr))
            continue;
        // Index 5 is displaydoctitle. Its bit is recorded in the document in the trial run as
        // well, since pdf_viewerprefs_catalog tests it before writing anything. PDF/UA refuses an
        // explicit false.
        if (i == 5)
        {
            if (flag)
                doc->displaydoctitle |= 1;
            else if (p->pdfua == 1)
                pdc_error(pdc, PDF_E_PDFUA_OPTION_ALLOWED_VALUE, "displaydoctitle", "true", nullptr,
                          nullptr);
        }
        // False is the PDF default for these six keys, so it yields no entry and does not count as
        // found.
        if (flag)
        {
            found = 1;
            if (write)
                pdc_printf(out, "%s true", boolean_names[i]);
        }
    }
    int code = 0;
    if (pdc_get_optvalues("nonfullscreenpagemode", r, &code, nullptr))
    {
        // The layers mode came with PDF 1.5, hence the limit of 150.
        if (code == 6 && p->compatibility < 150)
            pdc_error(pdc, 1432, "nonfullscreenpagemode=layers", pdc_get_pdfversion(p->compatibility),
                      nullptr, nullptr);
        if (code != 1)
        {
            found = 1;
            // The name comes from the open-mode table, which is why nonfullscreen_keylist gives
            // layers the code 6, as openmode_keylist does, and not 4.
            if (write)
                pdc_printf(out, "/NonFullScreenPageMode/%s", pdc_get_keyword(code, pdf_openmode_pdfkeylist));
        }
    }
    // Code 1, left to right, is the PDF default and is left out.
    if (pdc_get_optvalues("direction", r, &code, nullptr) && code != 1)
    {
        found = 1;
        if (write)
            pdc_printf(out, "/Direction/%s", pdc_get_keyword(code, textdirection_pdfkeylist));
    }
    found |= process_usebox(p, r, "viewarea", "/ViewArea", write);
    found |= process_usebox(p, r, "viewclip", "/ViewClip", write);
    found |= process_usebox(p, r, "printarea", "/PrintArea", write);
    found |= process_usebox(p, r, "printclip", "/PrintClip", write);
    // Code 3 is AppDefault, what a viewer assumes anyway, so just None produces an entry.
    if (pdc_get_optvalues("printscaling", r, &code, nullptr) && code != 3)
    {
        found = 1;
        if (write)
            pdc_printf(out, "/PrintScaling/%s", pdc_get_keyword(code, printscaling_pdfkeylist));
    }
    if (pdc_get_optvalues("duplex", r, &code, nullptr) && code != 0)
    {
        found = 1;
        if (write)
            pdc_printf(out, "/Duplex/%s", pdc_get_keyword(code, duplex_pdfkeylist));
    }
    // Unlike the booleans above, false is written too: PDF leaves the default of this key to the
    // viewer, so an explicit false carries information.
    if (pdc_get_optvalues("picktraybypdfsize", r, &flag, nullptr))
    {
        found = 1;
        if (write)
            pdc_printf(out, "/PickTrayByPDFSize %s", flag ? "true" : "false");
    }
    int *range = nullptr;
    int n = pdc_get_optvalues("printpagerange", r, nullptr, &range);
    if (n > 0)
    {
        found = 1;
        if (write)
        {
            pdc_puts(out, "/PrintPageRange[");
            for (int i = 0; i < n; ++i)
                pdc_printf(out, "%d ", range[i] - 1);
            pdc_puts(out, "]");
        }
    }
    if (pdc_get_optvalues("numcopies", r, &code, nullptr))
    {
        found = 1;
        if (write)
            pdc_printf(out, "/NumCopies %d", code);
    }
    pdc_cleanup_optionlist(pdc, r);
    return found;
}

void pdf_set_viewerpreference(PDF *p, const char *text)
{
    pdf_document *doc = pdf_init_get_document(p);
    // The joined copy passes to store_viewerpreferences, so it must not be freed here. The old
    // text stays valid while it is being copied and is released after the new one has parsed.
    store_viewerpreferences(p, concat(p->pdc, doc->viewerpreferences, text), false);
}

void pdf_replace_viewerpreferences(PDF *p, const char *text)
{
    // A copy is needed because the stored text is later released with pdc_free, and the caller
    // keeps its own string.
    store_viewerpreferences(p, pdc_strdup(p->pdc, text), true);
}

int pdf_set_navigation_parameter(PDF *p, const char *key, const char *value)
{
    pdc_core *pdc = p->pdc;
    for (const char *k : boolean_keys)
        if (strcmp(key, k) == 0)
        {
            // The bare key serves as the option text, for example "fitwindow". Any value other
            // than "true", in either case, is accepted without changing the stored text, so
            // "false" does not take back an earlier "true".
            if (pdc_stricmp(value, "true") == 0)
                pdf_set_viewerpreference(p, key);
            return 1;
        }
    // Translates the legacy value names into option text: nonfullscreenpagemode with UseOutlines
    // becomes "nonfullscreenpagemode bookmarks". Values are compared without regard to case, keys
    // exactly.
    static const struct
    {
        const char *key, *value, *option;
    } mapped[] = {
        {"nonfullscreenpagemode", "useoutlines", "nonfullscreenpagemode bookmarks"},
        {"nonfullscreenpagemode", "usethumbs", "nonfullscreenpagemode thumbnails"},
        {"nonfullscreenpagemode", "usenone", "nonfullscreenpagemode none"},
        {"direction", "r2l", "direction r2l"},
        {"direction", "l2r", "direction l2r"},
    };
    if (strcmp(key, "nonfullscreenpagemode") == 0 || strcmp(key, "direction") == 0)
    {
        for (const auto &m : mapped)
            if (strcmp(key, m.key) == 0 && pdc_stricmp(value, m.value) == 0)
            {
                pdf_set_viewerpreference(p, m.option);
                return 1;
            }
        // A known key with an unknown value raises 1206; the result 0 is kept for keys this
        // function does not handle.
        pdc_error(pdc, 1206, value, key, nullptr, nullptr);
        return 1;
    }
    if (strcmp(key, "viewarea") == 0 || strcmp(key, "viewclip") == 0 || strcmp(key, "printarea") == 0 ||
        strcmp(key, "printclip") == 0)
    {
        // the value is one keyword: braces keep it from adding options of its own
        if (pdc_get_keycode_ci(value, usebox_keylist) == PDC_KEY_NOTFOUND)
        {
            pdc_error(pdc, 1206, value, key, nullptr, nullptr);
            return 1;
        }
        // viewarea with trim becomes "viewarea {trim}". wexusebox passes the keyword test above
        // and is then refused by process_usebox, where the PDF/X limits are applied as well.
        pdf_set_viewerpreference(p, pdc_errprintf(pdc, "%s {%s}", key, value));
        return 1;
    }
    pdf_document *doc = pdf_init_get_document(p);
    if (strcmp(key, "openaction") == 0)
    {
        // An empty value leaves the current open destination as it is.
        if (*value != 0)
            pdf_set_open_destination(p, pdf_parse_destination_optlist(p, value, 1, pdf_openaction));
        return 1;
    }
    if (strcmp(key, "openmode") == 0)
    {
        // An empty value means none, code 1. An unknown one raises the error and leaves the stored
        // mode alone.
        int mode = pdc_get_keycode_ci(*value != 0 ? value : "none", openmode_keylist);
        if (mode == PDC_KEY_NOTFOUND)
            pdc_error(pdc, 1206, value, key, nullptr, nullptr);
        else
            doc->openmode = mode;
        return 1;
    }
    if (strcmp(key, "base") == 0)
    {
        // The copy is made before the old string is freed: if it fails, doc->uri still points to
        // valid memory.
        char *uri = pdc_strdup(pdc, value);
        pdc_free(pdc, doc->uri);
        doc->uri = uri;
        return 1;
    }
    return 0;
}

void pdf_set_navigation_options(PDF *p, pdc_option_result *r)
{
    char **text = nullptr;
    // destination wins over a named destination: the name is looked up just when destination is
    // absent, and a null result leaves the open destination unchanged.
    if (pdc_get_optvalues("destination", r, nullptr, &text))
        pdf_set_open_destination(p, pdf_parse_destination_optlist(p, text[0], 1, pdf_openaction));
    else
    {
        pdf_dest *named = pdf_get_destname_opt(p, r);
        if (named != nullptr)
            pdf_set_open_destination(p, named);
    }
    if (pdc_get_optvalues("viewerpreferences", r, nullptr, &text))
        pdf_replace_viewerpreferences(p, text[0]);
    // An empty search list is skipped, so it does not disturb an index set before.
    if (pdc_get_optvalues("search", r, nullptr, &text) && *text[0] != 0)
        pdf_parse_search_optlist(p, text[0]);
}

// ---- search index ----------------------------------------------------------------------------

void pdf_parse_search_optlist(PDF *p, const char *text)
{
    // Both strings and the record are made ready first and swapped in at the end, so a failure on
    // the way leaves an earlier search index intact.
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, text, search_options, pdc_true);
    pdc_try_room(pdc);
    char *filename = pdf_nav_get_opt_text(p, "filename", r);
    char **type = nullptr;
    char *indextype = nullptr;
    char *volatile held = filename;
    // Copying the index type can raise an error, and filename is not yet owned by any record, so
    // it has to be freed here before the error goes on. Without an indextype option the type is
    // PDX.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        indextype = pdc_strdup(pdc, pdc_get_optvalues("indextype", r, nullptr, &type) ? type[0] : "PDX");
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, held);
        pdc_rethrow(pdc);
        return;
    }
    // The record is created on first use; later calls reuse it. Allocation can fail too, and by
    // now there are two strings to free. indextype needs no volatile copy, because it is not
    // changed after this setjmp.
    if (get_search(p, false) == nullptr)
    {
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            get_search(p, true);
        }
        if (pdc_catch_intern(pdc))
        {
            pdc_free(pdc, held);
            pdc_free(pdc, indextype);
            pdc_rethrow(pdc);
            return;
        }
    }
    search_state *st = get_search(p, false);
    // Frees the strings of an earlier call; in a new record both are null. Filename and type are
    // stored together, so pdf_search_catalog tests just the filename before using both.
    pdc_free(pdc, st->filename);
    pdc_free(pdc, st->indextype);
    st->filename = filename;
    st->indextype = indextype;
    pdc_cleanup_optionlist(pdc, r);
}

void pdf_search_catalog(PDF *p)
{
    search_state *st = get_search(p, false);
    if (st == nullptr || st->filename == nullptr)
        return;
    pdc_output *out = p->out;
    pdc_puts(out, "/Search<</Indexes[<</Name");
    pdc_put_pdfname(out, st->indextype, strlen(st->indextype));
    pdc_puts(out, "/Index<</Type/Filespec/F");
    pdc_put_pdffilename(out, st->filename, strlen(st->filename));
    // The Unicode file name /UF belongs to PDF 1.7 file specifications; older versions get /F
    // alone.
    if (p->compatibility >= 170)
    {
        pdc_puts(out, "/UF");
        pdf_nav_put_text(p, st->filename);
    }
    pdc_puts(out, ">>>>]>>");
}

void pdf_cleanup_search(PDF *p)
{
    // Clearing the slot at the end makes a second call find nothing and return here instead of
    // freeing the record twice.
    search_state *st = get_search(p, false);
    if (st == nullptr)
        return;
    pdc_free(p->pdc, st->filename);
    pdc_free(p->pdc, st->indextype);
    pdc_free(p->pdc, st);
    *pdf_doc_module_state(p, pdf_mod_search) = nullptr;
}

// ---- catalog -----------------------------------------------------------------------------------

void pdf_viewerprefs_catalog(PDF *p)
{
    // The title preference has to be added before viewerprefs_present is tested: if nothing else
    // was set, the append is what turns that flag to 1 and gets the dictionary written.
    pdf_document *doc = p->document;
    // PDF/UA needs the title shown
    if (p->pdfua == 1 && !(doc->displaydoctitle & 1))
        pdf_set_viewerpreference(p, "displaydoctitle true");
    if (!doc->viewerprefs_present)
        return;
    pdc_puts(p->out, "/ViewerPreferences<<");
    // The second pass over the stored text, this time with output, placed between the dictionary
    // brackets.
    pdf_process_viewerpreferences(p, doc->viewerpreferences, 1);
    pdc_puts(p->out, ">>");
}
