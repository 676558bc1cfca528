// Portfolios: the package state of a document, its folders and files, the presentation
// options of "portfolio" and the /Collection dictionary with the folder tree.
#include "attach/pdf_attach_priv.h"

#include <stdio.h>
#include <stdlib.h>

#include <initializer_list>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_functab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "core/pdc_vector.h"
#include "document/pdf_nametree.h"
#include "document/pdf_navtext.h"
#include "image/pdf_image.h"
#include "options/pdc_optlist.h"
#include "options/pdc_convert.h"
#include "output/pdc_digest.h"
#include "output/pdc_output.h"
#include "text/pdf_textconv.h"

namespace
{
// Marks a schema field without an "order" option. The option table accepts 1 to 2147483647, so no
// value a caller gives can be mistaken for it, and pdf_write_collection leaves out /O when it
// finds it.
constexpr int order_unset = -2147483647;

// One folder of the portfolio. Its handle is its index in pdf_package::folders, so records are
// appended and never moved to another index or removed before the cleanup. The record owns its
// texts and its items.
struct folder_rec
{
    // Handle of the parent folder, -1 for the root. The root has no record of its own;
    // write_folders makes its object separately.
    int parent;
    // Object number, -1 until write_folders allocates it.
    int objid;
    char *name; // UTF-8
    char *description;
    pdc_vtr *items;
    // Object number of the thumbnail image, -1 without one. It is written as a reference, so the
    // image handle of the option must have been converted before it is stored here.
    int thumbnail;
};

// One column of the portfolio's schema. The array is sorted by key once parse_schema has read its
// lists, which is what brings duplicates next to each other.
struct collfield
{
    char *key;
    char *label;
    // Also the index into subtype_names, so a new type needs a row there at the same position.
    int type; // 0 text, 1 date, 2 number, 3.. the reserved keys
    // The caller's position for the column, or order_unset.
    int order;
    int visible;
    int editable;
};

// One sort criterion; the order in the array is the order of precedence in which the criteria are
// written to /S.
struct sortfield
{
    char *key;
    int ascending;
};

// Makes room for entry number n by growing the array from 0 to 8, then 16, 32 and so on. When the
// allocation raises, arr and cap still have their old values, so the owner can free the array as
// before. Pointers into the array are invalid after a call that grew it.
template <typename T> void reserve_one(pdc_core *pdc, T *&arr, int n, int &cap, const char *fn)
{
    if (n < cap)
        return;
    int ncap = cap == 0 ? 8 : cap * 2;
    arr = static_cast<T *>(pdc_realloc(pdc, arr, pdc_mul_size(pdc, (size_t) ncap, sizeof(T), fn), fn));
    // The new part is zeroed because callers count an entry before they have filled it: if an
    // error is raised in between, pdf_cleanup_package finds null pointers there instead of
    // undefined bytes.
    memset(static_cast<void *>(arr + cap), 0, (size_t) (ncap - cap) * sizeof(T));
    cap = ncap;
}

// The codes are those of pdf_collitem::type, which lets parse_schema compare a field's type with
// an item's type directly.
constexpr pdc_keyword_entry valuetype_keylist[] = {
    {"text", 0}, {"date", 1}, {"number", 2}, {nullptr, 0}};
// Reserved keys have their type built in. The codes continue after the three value types, so a
// field type above 2 means that its value does not come from collection items.
constexpr pdc_keyword_entry builtin_keylist[] = {
    {"_filename", 3},     {"_description", 4}, {"_moddate", 5},
    {"_creationdate", 6}, {"_size", 7},        {nullptr, 0}};
// Indexed by collfield::type: 0 gives S, 2 gives N, and the reserved key _size with code 7 gives
// Size.
constexpr const char *subtype_names[] = {"S", "D", "N", "F", "Desc", "ModDate", "CreationDate", "Size"};
// Code 0 doubles as the state of a zeroed package, so "detail" and a missing option give the same
// output, without /View. Code 3 is tested by number in several places below.
constexpr pdc_keyword_entry initialview_keylist[] = {
    {"detail", 0}, {"tile", 1}, {"hidden", 2}, {"custom", 3}, {nullptr, 0}};
constexpr const char *view_names[] = {"D", "T", "H", "C"};
// The codes start at 1 so that 0 can mean that no direction was given; the empty first entry of
// direction_names fills that position.
constexpr pdc_keyword_entry direction_keylist[] = {
    {"horizontal", 1}, {"vertical", 2}, {"none", 3}, {nullptr, 0}};
constexpr const char *direction_names[] = {"", "H", "V", "N"};

constexpr pdc_option_def folder_options[] = {
    {"hypertextencoding", pdc_stringlist, PDC_OPTF_NOSPACE, 1, 1, 0.0, 127, nullptr, 0},
    {"hypertextformat", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_hypertextformat_keylist, 0},
    {"description", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"fieldlist", pdc_stringlist, 0, 1, 8191, 1.0, 65535, nullptr, 0},
    {"thumbnail", pdc_imagehandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(folder_options));

constexpr pdc_option_def package_options[] = {
    {"schema", pdc_stringlist, 0, 1, 8191, 1.0, 65535, nullptr, 0},
    {"coversheet", pdc_stringlist, 0, 1, 1, 0.0, 127, nullptr, 0},
    {"coversheetfolder", pdc_folderhandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"initialview", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, initialview_keylist, 0},
    {"navigator", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    {"split", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    {"sort", pdc_stringlist, 0, 1, 8191, 1.0, 255, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(package_options));

constexpr pdc_option_def collfield_options[] = {
    {"key", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 127, nullptr, 0},
    {"type", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, valuetype_keylist, 0},
    {"label", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 127, nullptr, 0},
    {"order", pdc_integerlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"visible", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"editable", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(collfield_options));

constexpr pdc_keyword_entry loadtype_keylist[] = {{"default", 0}, {"module", 1}, {nullptr, 0}};

constexpr pdc_option_def navigator_options[] = {
    {"assets", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 8191, 1.0, 65535, nullptr, 0},
    {"apiversion", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 127, nullptr, 0},
    {"category", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"description", pdc_stringlist, 0, 1, 1, 0.0, 65535, nullptr, 0},
    {"flash", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    {"icon", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    {"id", pdc_stringlist, 0, 1, 1, 1.0, 65535, nullptr, 0},
    {"loadtype", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, loadtype_keylist, 0},
    {"locale", pdc_stringlist, 0, 1, 1, 2.0, 127, nullptr, 0},
    {"name", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 1.0, 65535, nullptr, 0},
    {"strings", pdc_stringlist, PDC_OPTF_EVENCOUNT, 2, 65534, 0.0, 65535, nullptr, 0},
    {"version", pdc_stringlist, 0, 1, 1, 1.0, 127, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(navigator_options));

// The navigator's texts, all owned UTF-8.
enum navi_text
{
    nt_apiversion,
    nt_id,
    nt_version,
    nt_category,
    nt_description,
    nt_name,
    nt_flash,
    nt_icon,
    nt_locale,
    nt_count
};

// One asset of the navigator while it is read: its name and type.
struct navi_asset
{
    char *name;
    int type;
};

// Context handed through pdf_read_asset_list to add_navigator_asset. It gathers names and types so
// that "flash" and "icon" can be looked up afterwards; the name tree in the package keeps the
// object numbers.
struct navi_read
{
    PDF *p;
    struct pdf_package *pkg;
    navi_asset *list; // temporary memory of the call
    int n, cap;
};

constexpr pdc_option_def split_options[] = {
    {"direction", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, direction_keylist, 0},
    {"position", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, 100.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(split_options));
} // namespace

// Everything known about the portfolio of one document. It is created by the first folder or file
// added, filled further by the "portfolio" option, read by pdf_write_collection and released by
// pdf_cleanup_package. It owns the strings, arrays and the name tree it points to. The counts
// cover entries that cleanup may visit, so they are raised only when an entry is filled or known
// to be zeroed.
struct pdf_package
{
    collfield *schema;
    int nschema, cschema;
    folder_rec *folders;
    int nfolders, cfolders;
    // Once find_coversheet has matched it, this is the same key that pdf_get_full_filename builds
    // for the file, including the folder prefix when the document has folders.
    char *coversheet; // UTF-8 key
    int initialview;
    int splitdirection;
    // Percentage from 0 to 100. Since 0 is a valid position, the unset state needs a value outside
    // the range.
    double splitposition; // -1 not given
    sortfield *sort;
    int nsort;
    // Cleared by the first descending sort field. It decides whether several sort fields need an
    // /A array at all.
    int allascending;
    // the custom navigator
    int navigator;
    pdf_nametree *naviassets; // name -> embedded-file stream
    char *texts[nt_count];
    // Flat list of pairs: even positions are keys, odd positions the strings.
    char **strings; // key, string, key, string ...
    int nstrings;
    int loadtype;
    // MD5 over the navigator's asset names and asset digests. It is computed only when the caller
    // gave no "id", and put_navigator_id, its one reader, runs under the same condition.
    unsigned char assetdigest[16];
};
// The package is allocated zeroed and freed as raw memory, so no constructor or destructor runs. A
// member that needs one would break both.
static_assert(std::is_trivially_destructible_v<pdf_package>);

// The document's portfolio, null without one. Does not raise.
static pdf_package *package_of(PDF *p)
{
    return pdf_state_member(p->attach_state, &pdf_attach_state::package);
}

// Returns the portfolio, creating it on the first call. Its existence is what makes the document a
// portfolio: pdf_has_package, pdf_parse_package_optlist and pdf_write_collection all test the
// pointer.
static pdf_package *init_package(PDF *p)
{
    pdf_attach_state *st = pdf_required_state(p, p->attach_state, "attachments");
    if (st->package == nullptr)
    {
        pdf_package *pkg =
            static_cast<pdf_package *>(pdc_calloc(p->pdc, sizeof(pdf_package), "pdf_init_package"));
        // The other members start correctly at zero; these two are the ones whose neutral value is
        // not zero.
        pkg->splitposition = -1.0;
        pkg->allascending = 1;
        st->package = pkg;
    }
    return st->package;
}

pdc_bool pdf_has_package(PDF *p)
{
    return package_of(p) != nullptr;
}

pdc_bool pdf_package_has_folders(PDF *p)
{
    const pdf_package *pkg = package_of(p);
    return pkg != nullptr && pkg->nfolders > 0;
}

// Handles run from 0 without gaps, so three folders give 2. A portfolio without folders gives 0 -
// 1 = -1, the same answer as no portfolio.
int pdf_get_max_folder_handle(PDF *p)
{
    const pdf_package *pkg = package_of(p);
    return pkg != nullptr ? pkg->nfolders - 1 : -1;
}

// Builds the key that ties a file to its folder. The number is the folder's /ID as write_folders
// writes it: the root (-1) gives "<0>a.pdf", folder 0 gives "<1>a.pdf". Whether keys have a prefix
// depends on the folders present at the time of the call, so keys that are to be compared must be
// built with the same set of folders.
char *pdf_get_full_filename(PDF *p, int folder, const char *name)
{
    if (p->compatibility < 171 || !pdf_package_has_folders(p))
        return nullptr;
    pdc_core *pdc = p->pdc;
    // The longest prefix is "<2147483647>", 12 characters and the terminator, which fits.
    char prefix[16];
    snprintf(prefix, sizeof prefix, "<%d>", folder + 1);
    size_t len = pdc_add_size(pdc, strlen(prefix), strlen(name) + 1, "pdf_get_full_filename");
    char *full = static_cast<char *>(pdc_malloc(pdc, len, "pdf_get_full_filename"));
    snprintf(full, len, "%s%s", prefix, name);
    return full;
}

// Releases the portfolio and resets the pointer, so a second call does nothing and the next
// document starts without one. It can also run after an error in the middle of parsing, and
// therefore relies on the counts and on zeroed entries rather than on complete records.
void pdf_cleanup_package(PDF *p)
{
    pdf_package *pkg = package_of(p);
    if (pkg == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < pkg->nschema; ++i)
    {
        pdc_free(pdc, pkg->schema[i].key);
        pdc_free(pdc, pkg->schema[i].label);
    }
    pdc_free(pdc, pkg->schema);
    for (int i = 0; i < pkg->nfolders; ++i)
    {
        pdc_free(pdc, pkg->folders[i].name);
        pdc_free(pdc, pkg->folders[i].description);
        pdc_vtr_delete(pkg->folders[i].items);
    }
    pdc_free(pdc, pkg->folders);
    pdc_free(pdc, pkg->coversheet);
    for (int i = 0; i < pkg->nsort; ++i)
        pdc_free(pdc, pkg->sort[i].key);
    pdc_free(pdc, pkg->sort);
    pdf_delete_nametree(p, pkg->naviassets);
    for (char *t : pkg->texts)
        pdc_free(pdc, t);
    for (int i = 0; i < pkg->nstrings; ++i)
        pdc_free(pdc, pkg->strings[i]);
    pdc_free(pdc, pkg->strings);
    pdc_free(pdc, pkg);
    p->attach_state->package = nullptr;
}

// ---- folders and files ---------------------------------------------------------------------------

int pdf__add_portfolio_folder(PDF *p, int parent, const char *name, int len, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    if (p->compatibility < 173)
    {
        pdc_error(pdc, PDF_E_DOC_FOLDER_HIERARCHY_PDF, "1.7ext3", nullptr, nullptr, nullptr);
        return -1;
    }
    // A folder below the root may be the first portfolio call of the document, so it has to create
    // the package.
    if (parent != -1)
        pdf_check_handle(p, parent, pdc_folderhandle);
    else
        init_package(p);
    const char *text = name;
    len = pdc_check_text_length(pdc, &text, len, 65535);
    if (len == 0)
    {
        pdc_error(pdc, 1100, "foldername", nullptr, nullptr, nullptr);
        return -1;
    }
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, folder_options, pdc_true);

    // every check passes before the folder is appended: a refused folder is never written
    int outlen = 0;
    char *utf8 = pdf_nav_convert_text(p, text, len, r, &outlen);
    // Handing the converted name to the temporary memory means that the errors raised below need
    // no cleanup of their own; the record gets its own copy at the end.
    pdc_insert_mem_tmp(pdc, utf8, nullptr, nullptr);
    pdf_check_foldername(p, "foldername", utf8, pdc_true);
    pdf_package *pkg = package_of(p);
    // Names must differ among the children of one parent only. "Invoices" under the root and
    // "Invoices" under folder 0 can exist together. The comparison is by bytes, so a difference in
    // case is enough to make two names distinct.
    for (int i = 0; i < pkg->nfolders; ++i)
        if (pkg->folders[i].parent == parent && strcmp(pkg->folders[i].name, utf8) == 0)
        {
            pdc_error(pdc, PDF_E_DOC_DUPLICATE_FOLDER_NAME, pdc_errprintf(pdc, "%.256s", utf8),
                      nullptr, nullptr, nullptr);
            return -1;
        }
    char *desc = pdf_nav_get_opt_text(p, "description", r);
    if (desc != nullptr)
        pdc_insert_mem_tmp(pdc, desc, nullptr, nullptr);
    int thumb = -1;
    // Replaces the image handle by the value that write_folders later prints as an object
    // reference.
    if (pdc_get_optvalues("thumbnail", r, &thumb, nullptr))
        thumb = pdf_check_thumbnail_image(p, thumb);
    // room for the record first: once the items exist nothing may fail before they are owned
    reserve_one(pdc, pkg->folders, pkg->nfolders, pkg->cfolders, "pdf__add_portfolio_folder");
    pdc_vtr *volatile items = nullptr;
    char **lists = nullptr;
    int n = pdc_get_opt_utf8strings("fieldlist", r, 0, &lists);
    if (n > 0)
    {
        int cp = 0;
        int enc = pdf_get_hypertextencoding_opt(p, r, &cp, pdc_true);
        pdc_vtr *parsed = nullptr;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            pdf_parse_itemlist(p, &parsed, n, lists, enc, cp);
            items = parsed;
        }
        if (pdc_catch_intern(pdc))
        {
            pdc_vtr_delete(parsed);
            pdc_rethrow(pdc);
            return -1;
        }
    }

    // Counting the folder before its strings are copied is deliberate. The slot is zeroed, and the
    // items are attached before the two copies are made, so if a copy runs out of memory
    // pdf_cleanup_package still finds and frees the items.
    int handle = pkg->nfolders++;
    folder_rec *f = &pkg->folders[handle];
    f->parent = parent;
    f->objid = -1;
    f->thumbnail = thumb;
    f->items = items;
    f->name = pdc_strdup(pdc, utf8);
    f->description = desc != nullptr ? pdc_strdup(pdc, desc) : nullptr;
    pdc_logg_cond(pdc, 3, trc_document,
                  "\tFolder %d:\n\t\tparent %d\n\t\tfolder name = %s\n\t\tdescription = "
                  "%s\n\t\tthumbnail = %d\n",
                  handle, parent, f->name, f->description != nullptr ? f->description : "",
                  f->thumbnail);
    return handle;
}

// Adds one file to the portfolio. Normally the file becomes a record in the document's attachment
// list and is embedded when that list is written; for PDF/A-3 it is embedded during the call. The
// package is created before the options are parsed, so the document counts as a portfolio even if
// the file is then refused.
int pdf__add_portfolio_file(PDF *p, int folder, const char *filename, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    if (p->compatibility < 170)
    {
        pdc_error(pdc, PDF_E_DOC_PDF_PORTFOLIO_REQUIRES, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    // Plain PDF 1.7 has portfolios but no folders, so a folder handle is an error here. The
    // message gives the number as the caller counts it, which can differ from the internal handle.
    if (p->compatibility == 170)
    {
        if (folder != -1)
        {
            pdc_error(pdc, 1106, "folder",
                      pdc_errprintf(pdc, "%d", pdc_get_client_handle(pdc, folder)), nullptr,
                      nullptr);
            return -1;
        }
        init_package(p);
    }
    else
    {
        init_package(p);
        if (folder != -1)
            pdf_check_handle(p, folder, pdc_folderhandle);
    }
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, pdf_portfolio_file_options, pdc_true);
    if (p->pdfa >= 6 && p->pdfa <= 8)
    {
        // PDF/A-3 embeds it at once as an associated file of the document, at the root
        if (folder != -1)
            pdc_logg_warning(pdc, 1430, "folder", nullptr, nullptr, nullptr);
        if (pdc_get_optvalues("fieldlist", r, nullptr, nullptr))
            pdc_logg_warning(pdc, 1430, "fieldlist", nullptr, nullptr, nullptr);
        // Loading it as an asset writes the stream and the Filespec dictionary now. The list entry
        // pushed below merely takes over the dictionary's number and the name, which keeps the
        // file from being embedded a second time.
        int asset = pdf_load_attachment_asset(p, filename, r);
        if (asset == -1)
            return -1;
        pdf_attachment *src = pdf_get_asset_attachment(p, asset);
        pdf_set_attachment_reference(p, pdf_push_attachment(p), src);
        // Enters the asset in the document's own /AF list and counts the reference.
        pdf_add_assocfile(p, pdf_get_doc_assocfiles(p), asset);
        return 1;
    }
    // The list owns the record from the start, so an error raised while the options are read
    // leaves nothing to free here.
    pdf_attachment *att = pdf_push_attachment(p);
    int cp = 0;
    int enc = pdf_global_hypertextencoding(p, &cp);
    return pdf_get_attachment_options(p, r, att, nullptr, filename, folder, enc, cp) ? 1 : -1;
}

// The folder objects; returns the root's number.
static int write_folders(PDF *p)
{
    pdc_output *out = p->out;
    pdf_package *pkg = package_of(p);
    int n = pkg->nfolders;
    int root = pdc_alloc_id(out);
    // All numbers are allocated before the first object is written, because /Child and /Next refer
    // to folders that come later in the loop.
    for (int i = 0; i < n; ++i)
        pkg->folders[i].objid = pdc_alloc_id(out);
    // Step -1 writes the root, which has no record; hence the null tests on f.
    for (int h = -1; h < n; ++h)
    {
        folder_rec *f = h >= 0 ? &pkg->folders[h] : nullptr;
        int itemid = -1;
        // The item object has to be complete before the folder's object is opened, as objects are
        // not nested.
        if (f != nullptr && f->items != nullptr)
            itemid = pdf_write_collitem(p, f->items);
        pdc_begin_obj(out, f != nullptr ? f->objid : root);
        pdc_printf(out, "<</Type/Folder/ID %d", h + 1);
        if (!p->pdc->ptfrun)
            pdf_write_moddates(p, nullptr, 3);
        // The first child is enough; its siblings are reached through /Next. The search can start
        // after h because a folder is appended after its parent and so has the higher handle.
        for (int c = h + 1; c < n; ++c)
            if (pkg->folders[c].parent == h)
            {
                pdc_objref(out, "/Child", pkg->folders[c].objid);
                break;
            }
        if (f == nullptr)
        {
            // The IDs 0 to n are taken, so the free range starts at n + 1: with three folders it
            // is [4 2147483647].
            pdc_printf(out, "/Free[%d %d]/Name()", n + 1, 2147483647);
        }
        else
        {
            pdc_objref(out, "/Parent", f->parent == -1 ? root : pkg->folders[f->parent].objid);
            // The next folder with the same parent is the next sibling, so siblings appear in the
            // order in which they were added.
            for (int s = h + 1; s < n; ++s)
                if (pkg->folders[s].parent == f->parent)
                {
                    pdc_objref(out, "/Next", pkg->folders[s].objid);
                    break;
                }
            pdc_puts(out, "/Name");
            pdf_put_hypertext(p, f->name);
            if (itemid != -1)
                pdc_objref(out, "/CI", itemid);
            if (f->description != nullptr)
            {
                pdc_puts(out, "/Desc");
                pdf_put_hypertext(p, f->description);
            }
            if (f->thumbnail != -1)
                pdc_objref(out, "/Thumb", f->thumbnail);
        }
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
    }
    return root;
}

// ---- presentation --------------------------------------------------------------------------------

static void parse_schema(PDF *p, pdf_package *pkg, char **lists, int n, int enc, int codepage)
{
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < n; ++i)
    {
        reserve_one(pdc, pkg->schema, pkg->nschema, pkg->cschema, "pdf_parse_package_optlist");
        // The entry is counted while still zeroed. If its options are refused, cleanup frees just
        // the strings set so far.
        collfield *f = &pkg->schema[pkg->nschema++];
        f->order = order_unset;
        f->visible = 1;
        pdc_option_result *r = pdc_parse_optionlist(pdc, lists[i], collfield_options, pdc_true);
        char **key = nullptr;
        pdc_get_optvalues("key", r, nullptr, &key);
        f->key = pdc_strdup(pdc, key[0]);
        // A reserved key settles the type, and a "type" option next to it is not looked at:
        // key=_size gives 7 even with type=text.
        int builtin = pdc_get_keycode(f->key, builtin_keylist);
        if (builtin != PDC_KEY_NOTFOUND)
            f->type = builtin;
        else
            pdc_get_optvalues("type", r, &f->type, nullptr);
        char *label = nullptr;
        if (pdf_get_opt_textlist(p, "label", r, enc, codepage, &label, nullptr, PDC_SAVE_FIRSTSTRING))
            f->label = label;
        pdc_get_optvalues("order", r, &f->order, nullptr);
        pdc_get_optvalues("visible", r, &f->visible, nullptr);
        pdc_get_optvalues("editable", r, &f->editable, nullptr);
    }
    qsort(pkg->schema, (size_t) pkg->nschema, sizeof(collfield), [](const void *a, const void *b) {
        return strcmp(static_cast<const collfield *>(a)->key, static_cast<const collfield *>(b)->key);
    });
    if (pdc_logg_is_enabled(pdc, 3, trc_document))
    {
        pdc_logg(pdc, "\tSchema fields:\n");
        for (int i = 0; i < pkg->nschema; ++i)
        {
            const collfield *f = &pkg->schema[i];
            pdc_logg(pdc, "\t\t[%d] key=%s, label=%s, type=%s, order=%d, visible=%s, editable=%s\n",
                     i, f->key, f->label != nullptr ? f->label : "", subtype_names[f->type],
                     f->order, f->visible ? "true" : "false", f->editable ? "true" : "false");
        }
    }
    // After sorting, equal keys are neighbours, so one pass over adjacent pairs finds every
    // duplicate.
    for (int i = 1; i < pkg->nschema; ++i)
        if (strcmp(pkg->schema[i - 1].key, pkg->schema[i].key) == 0)
        {
            pdc_error(pdc, PDF_E_DOC_DUPLICATE_KEY, pdc_errprintf(pdc, "%.256s", pkg->schema[i].key),
                      nullptr, nullptr, nullptr);
            return;
        }
    pdc_vtr *list = pdf_get_doc_attachments(p);
    int natt = list != nullptr ? pdc_vtr_size(list) : 0;
    for (int i = 0; i < pkg->nschema; ++i)
    {
        const collfield *f = &pkg->schema[i];
        // Reserved fields take their values from the file itself, so there are no items to compare
        // them with.
        if (f->type > 2)
            continue;
        bool used = false;
        for (int a = 0; a < natt; ++a)
        {
            const pdf_attachment *att = pdc_vtr_at<pdf_attachment>(list, a);
            for (int k = 0; k < pdf_collitem_count(att->items); ++k)
            {
                const pdf_collitem *it = pdf_collitem_at(att->items, k);
                if (strcmp(it->key, f->key) != 0)
                    continue;
                used = true;
                // An item that uses the key must have the type the schema declares; a number item
                // under a text field, for example, stops with an error naming the key and the
                // file. A field that no attached file uses gets just a warning.
                if (it->type != f->type)
                {
                    pdc_error(pdc, PDF_E_DOC_TYPE_KEY_NOT, pdc_errprintf(pdc, "%.256s", f->key),
                              pdc_errprintf(pdc, "%.256s", att->name), nullptr, nullptr);
                    return;
                }
            }
        }
        if (!used)
            pdc_logg_warning(pdc, PDF_E_DOC_KEY_NOT_FOUND, f->key, nullptr, nullptr, nullptr);
    }
}

// Resolves the cover sheet to an attached file and leaves that file's full key in pkg->coversheet.
// With a folder, name and folder must both match. Without one, the first attachment of that name
// is taken whichever folder it is in: "a.pdf" found in folder 0 becomes "<1>a.pdf". The files must
// therefore be in the attachment list already.
static void find_coversheet(PDF *p, pdf_package *pkg, int folder)
{
    pdc_core *pdc = p->pdc;
    if (folder != -1)
    {
        // Put the wanted name into the prefixed form first, so that the loop can compare complete
        // keys. Without prefixes the result is null and the plain name stays.
        char *full = pdf_get_full_filename(p, folder, pkg->coversheet);
        if (full != nullptr)
        {
            pdc_free(pdc, pkg->coversheet);
            pkg->coversheet = full;
        }
    }
    pdc_vtr *list = pdf_get_doc_attachments(p);
    int natt = list != nullptr ? pdc_vtr_size(list) : 0;
    for (int i = 0; i < natt; ++i)
    {
        const pdf_attachment *att = pdc_vtr_at<pdf_attachment>(list, i);
        char *full = pdf_get_full_filename(p, att->folder, att->name);
        // The plain names are compared when no folder was named, since the prefix would otherwise
        // rule out files inside folders.
        bool match = folder == -1 ? strcmp(att->name, pkg->coversheet) == 0
                                  : full != nullptr && strcmp(full, pkg->coversheet) == 0;
        if (match)
        {
            if (full != nullptr)
            {
                pdc_free(pdc, pkg->coversheet);
                // Ownership of the new key passes to the package here, which is why this path
                // leaves without the free at the end of the loop.
                pkg->coversheet = full;
            }
            pdc_logg_cond(pdc, 3, trc_document, "\tcoversheet is attached document %d (%s)\n", i,
                          pkg->coversheet);
            return;
        }
        pdc_free(pdc, full);
    }
    pdc_error(pdc, PDF_E_DOC_DOCUMENT_NAME_NOT, pdc_errprintf(pdc, "%.256s", pkg->coversheet),
              nullptr, nullptr, nullptr);
}

// One sort value: a field key, optionally followed by ascending or descending.
static void parse_sort(PDF *p, pdf_package *pkg, char **values, int n)
{
    pdc_core *pdc = p->pdc;
    static const char *const blanks = " \t\r\n\f";
    pdc_logg_cond(pdc, 3, trc_document, "\tSort fields: \n");
    pkg->sort = static_cast<sortfield *>(
        pdc_calloc(pdc, pdc_mul_size(pdc, (size_t) n, sizeof(sortfield), "parse_sort"), "parse_sort"));
    for (int i = 0; i < n; ++i)
    {
        const char *s = values[i] + strspn(values[i], blanks);
        size_t keylen = strcspn(s, blanks);
        const char *w2 = s + keylen + strspn(s + keylen, blanks);
        size_t w2len = strcspn(w2, blanks);
        const char *rest = w2 + w2len + strspn(w2 + w2len, blanks);
        int ascending = 1;
        // with exactly two words the second is the direction
        if (w2len > 0 && *rest == 0)
        {
            if (w2len == 10 && strncmp(w2, "descending", 10) == 0)
                ascending = 0;
            else if (!(w2len == 9 && strncmp(w2, "ascending", 9) == 0))
            {
                // The word is not terminated inside the value, so it is printed with a precision,
                // limited to 256 bytes.
                pdc_error(pdc, 1414, "sort", pdc_errprintf(pdc, "%.*s", (int) (w2len < 256 ? w2len : 256), w2),
                          nullptr, nullptr);
                return;
            }
        }
        char *key = pdc_strdup2(pdc, s, keylen);
        pkg->sort[i].key = key;
        pkg->sort[i].ascending = ascending;
        // Raised only after the key is stored, so that cleanup never sees a count ahead of the
        // filled entries, even when the check below raises.
        pkg->nsort = i + 1;
        // Without a schema there is nothing to check the key against, and it is accepted as it is.
        if (pkg->nschema > 0)
        {
            bool found = false;
            for (int k = 0; k < pkg->nschema && !found; ++k)
                found = strcmp(pkg->schema[k].key, key) == 0;
            if (!found)
            {
                pdc_error(pdc, PDF_E_DOC_FIELD_NOT_FOUND, pdc_errprintf(pdc, "%.256s", key), nullptr,
                          nullptr, nullptr);
                return;
            }
        }
        pdc_logg_cond(pdc, 3, trc_document, "\t\t[%d] field=%s %s\n", i, key,
                      ascending ? "ascending" : "descending");
        if (!ascending)
            pkg->allascending = 0;
    }
}

// m[.n[.p[.q]]]: digit groups separated by single full stops, at most four.
static bool is_version_form(const char *v)
{
    int groups = 0;
    while (true)
    {
        size_t digits = strspn(v, "0123456789");
        if (digits == 0 || ++groups > 4)
            return false;
        v += digits;
        if (*v == 0)
            return true;
        if (*v++ != '.')
            return false;
    }
}

// The PDF text-string form of a UTF-8 name, as the navigator's name tree keys it.
static char *tree_key(PDF *p, const char *name, int *len)
{
    return pdf_convert_pdfstring(p, name, 0, PDC_CONV_TRY8BIT | PDC_CONV_WITHBOM | PDC_CONV_TMPALLOC,
                                 len);
}

// Called by pdf_read_asset_list for each asset of the navigator. It records the name and type for
// the later lookup and enters the embedded-file stream in the name tree that becomes /Resources.
static void add_navigator_asset(PDF *p, void *ctx, const char *name, int asset, pdc_MD5_CTX *md5)
{
    pdc_core *pdc = p->pdc;
    navi_read *nr = static_cast<navi_read *>(ctx);
    if (nr->n == nr->cap)
    {
        // The list grows from 5 to 10, 20 and so on. It is temporary memory, as is the name copy,
        // so it needs no cleanup here.
        int ncap = nr->cap == 0 ? 5 : nr->cap * 2;
        size_t size = pdc_mul_size(pdc, (size_t) ncap, sizeof(navi_asset), "add_navigator_asset");
        nr->list = static_cast<navi_asset *>(
            nr->list == nullptr ? pdc_malloc_tmp(pdc, size, "add_navigator_asset", nullptr, nullptr)
                                : pdc_realloc_tmp(pdc, nr->list, size, "add_navigator_asset"));
        nr->cap = ncap;
    }
    nr->list[nr->n].name = pdc_strdup_tmp(pdc, name);
    nr->list[nr->n].type = pdf_get_asset_type(p, asset);
    nr->n++;
    // The context exists only when a digest was asked for, that is, when the navigator has no
    // "id". The asset's content digest makes the identifier depend on the data and not just on the
    // names.
    if (md5 != nullptr)
        pdc_MD5_Update(md5, pdf_get_asset_digest(p, asset), 16);
    int len = 0;
    char *key = tree_key(p, name, &len);
    pdf_nametree_insert(p, nr->pkg->naviassets, key, (size_t) len, (int) pdf_get_asset_objid(p, asset));
}

// The navigator option "flash" or "icon": a name of the navigator's assets of an allowed type.
static char *navigator_asset_name(PDF *p, pdc_option_result *r, const char *option, int enc, int cp,
                                  const navi_read *nr, const int *types, const char *allowed)
{
    pdc_core *pdc = p->pdc;
    char *name = nullptr;
    if (!pdf_get_opt_textlist(p, option, r, enc, cp, &name, nullptr, PDC_SAVE_FIRSTSTRING))
        return nullptr;
    pdc_insert_mem_tmp(pdc, name, nullptr, nullptr);
    const navi_asset *found = nullptr;
    // Searched from the end, so if a name occurs twice the type of the later entry counts.
    for (int i = nr->n - 1; i >= 0 && found == nullptr; --i)
        if (strcmp(nr->list[i].name, name) == 0)
            found = &nr->list[i];
    if (found == nullptr)
    {
        pdc_error(pdc, PDF_E_HYPER_UNKNOWN_ASSET_NAME, pdc_errprintf(pdc, "%.256s", name), option,
                  nullptr, nullptr);
        return nullptr;
    }
    if (found->type != types[0] && found->type != types[1])
    {
        pdf_asset_type_error(p, name, found->type, allowed, option);
        return nullptr;
    }
    return pdc_strdup(pdc, name);
}

// Fills the navigator part of the package. The steps depend on each other: "id" is read first
// because it decides whether an asset digest is needed, the assets come before the two options
// that name them, and the locale comes before the strings that require it.
static void parse_navigator(PDF *p, pdf_package *pkg, const char *optlist, int enc, int cp)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, navigator_options, pdc_true);
    pkg->navigator = 1;
    char **id = nullptr;
    if (pdc_get_optvalues("id", r, nullptr, &id))
        pkg->texts[nt_id] = pdc_strdup(pdc, id[0]);
    pkg->naviassets = pdf_new_nametree(p);
    navi_read nr = {p, pkg, nullptr, 0, 0};
    char **lists = nullptr;
    int n = pdc_get_opt_utf8strings("assets", r, 0, &lists);
    // A caller's own identifier makes the digest superfluous; passing null then also spares the
    // hashing in add_navigator_asset.
    pdf_read_asset_list(p, lists, n, enc, cp, &nr, add_navigator_asset,
                        pkg->texts[nt_id] == nullptr ? pkg->assetdigest : nullptr);
    static const int flash_types[] = {pdf_asset_flash, pdf_asset_flash};
    static const int icon_types[] = {pdf_asset_jpeg, pdf_asset_png};
    pkg->texts[nt_flash] = navigator_asset_name(p, r, "flash", enc, cp, &nr, flash_types, "Flash");
    pkg->texts[nt_icon] = navigator_asset_name(p, r, "icon", enc, cp, &nr, icon_types, "JPEG', 'PNG");
    static const struct
    {
        const char *option;
        int slot;
    } versions[] = {{"apiversion", nt_apiversion}, {"version", nt_version}};
    for (const auto &v : versions)
    {
        char **text = nullptr;
        if (!pdc_get_optvalues(v.option, r, nullptr, &text))
            continue;
        pkg->texts[v.slot] = pdc_strdup(pdc, text[0]);
        // A version is accepted only together with an explicit "id". The text is stored before the
        // checks, so the package already owns it when one of them raises.
        if (v.slot == nt_version && pkg->texts[nt_id] == nullptr)
        {
            pdc_error(pdc, 1428, "id", nullptr, nullptr, nullptr);
            return;
        }
        if (!is_version_form(text[0]))
        {
            pdc_error(pdc, PDF_E_DOC_INCORRECT_SYNTAX_OPTION, v.option, nullptr, nullptr, nullptr);
            return;
        }
    }
    static const struct
    {
        const char *option;
        int slot;
    } texts[] = {{"category", nt_category}, {"description", nt_description}, {"name", nt_name}};
    for (const auto &t : texts)
    {
        char *text = nullptr;
        if (pdf_get_opt_textlist(p, t.option, r, enc, cp, &text, nullptr, PDC_SAVE_FIRSTSTRING))
            pkg->texts[t.slot] = text;
    }
    pdc_get_optvalues("loadtype", r, &pkg->loadtype, nullptr);
    char **locale = nullptr;
    if (pdc_get_optvalues("locale", r, nullptr, &locale))
    {
        pkg->texts[nt_locale] = pdc_strdup(pdc, locale[0]);
        char language[32], country[32];
        pdf_check_locale(p, locale[0], language, country);
    }
    char **strings = nullptr;
    // Returns the number of strings, which the option table requires to be even, so they can be
    // read as pairs.
    int ns = pdf_get_opt_textlist(p, "strings", r, enc, cp, nullptr, &strings, 0);
    if (ns > 0)
    {
        // the strings are written with their locale: one without it is refused here, not
        // when the collection is written
        if (pkg->texts[nt_locale] == nullptr)
        {
            pdc_error(pdc, 1428, "locale", nullptr, nullptr, nullptr);
            return;
        }
        pkg->strings = static_cast<char **>(
            pdc_calloc(pdc, pdc_mul_size(pdc, (size_t) ns, sizeof(char *), "parse_navigator"),
                       "parse_navigator"));
        for (int i = 0; i < ns; ++i)
        {
            pkg->strings[i] = pdc_strdup(pdc, strings[i]);
            // Counted one by one, so that a failed copy leaves a count that matches the strings
            // present.
            pkg->nstrings = i + 1;
        }
    }
    // pdf_write_collection writes a navigator only for the custom view, so with another view
    // everything read here has no effect and the caller gets a warning. This needs initialview to
    // be set before the call.
    if (pkg->initialview != 3)
        pdc_logg_warning(pdc, 1430, "navigator", nullptr, nullptr, nullptr);
}

// Applies the "portfolio" option to a package that must already exist, so at least one folder or
// file has to be added first. The order of the parts matters: the schema comes before "sort",
// which checks its keys against it, and "initialview" comes before "navigator", which warns
// according to it.
void pdf_parse_package_optlist(PDF *p, const char *optlist, int enc, int codepage)
{
    pdc_core *pdc = p->pdc;
    pdf_package *pkg = package_of(p);
    if (pkg == nullptr)
    {
        pdc_error(pdc, PDF_E_DOC_ROOT_FOLDER_PDF, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, package_options, pdc_true);
    char **lists = nullptr;
    int n = pdc_get_opt_utf8strings("schema", r, 0, &lists);
    if (n > 0)
        parse_schema(p, pkg, lists, n, enc, codepage);

    int folder = -1;
    pdc_get_optvalues("coversheetfolder", r, &folder, nullptr);
    char *cover = nullptr;
    if (pdf_get_opt_textlist(p, "coversheet", r, enc, codepage, &cover, nullptr, PDC_SAVE_FIRSTSTRING))
    {
        pdc_free(pdc, pkg->coversheet);
        pkg->coversheet = cover;
        find_coversheet(p, pkg, folder);
    }
    // The custom view needs the same level as folders, PDF 1.7 extension level 3.
    if (pdc_get_optvalues("initialview", r, &pkg->initialview, nullptr) && pkg->initialview == 3 &&
        p->compatibility < 173)
    {
        pdc_error(pdc, 1432, "initialview=custom", pdc_get_pdfversion(p->compatibility), nullptr,
                  nullptr);
        return;
    }
    char *navi_utf8 = pdc_get_opt_utf8string("navigator", r, 0);
    if (navi_utf8 != nullptr)
        parse_navigator(p, pkg, navi_utf8, enc, codepage);
    else if (pkg->initialview == 3)
    {
        pdc_error(pdc, 1428, "navigator", nullptr, nullptr, nullptr);
        return;
    }
    char **split = nullptr;
    if (pdc_get_optvalues("split", r, nullptr, &split))
    {
        pdc_option_result *sr = pdc_parse_optionlist(pdc, split[0], split_options, pdc_true);
        pdc_get_optvalues("direction", sr, &pkg->splitdirection, nullptr);
        double pos = 0;
        // A percentage is read as a fraction and scaled, while a plain number is already in
        // percent: "30%" arrives as 0.3 and "30" as 30, and both store 30.
        if (pdc_get_optvalues("position", sr, &pos, nullptr))
            pkg->splitposition = pdc_is_lastopt_percent(sr, 0) ? pos * 100.0 : pos;
    }
    char **sort = nullptr;
    int ns = pdc_get_optvalues("sort", r, nullptr, &sort);
    if (ns > 0)
        parse_sort(p, pkg, sort, ns);
}

// The navigator's identifier when none was given: the UUID URN of a digest over the
// assets and the navigator's texts.
static void put_navigator_id(PDF *p, const pdf_package *pkg)
{
    pdc_MD5_CTX md5;
    pdc_MD5_Init(&md5);
    pdc_MD5_Update(&md5, pkg->assetdigest, 16);
    for (int slot : {nt_apiversion, nt_version, nt_category, nt_description, nt_name, nt_flash, nt_icon})
        if (pkg->texts[slot] != nullptr)
            pdc_MD5_Update(&md5, pkg->texts[slot], strlen(pkg->texts[slot]));
    // The load type goes in as four bytes with the value last, independent of the machine's byte
    // order and integer size.
    unsigned char lt[4] = {0, 0, 0, (unsigned char) pkg->loadtype};
    pdc_MD5_Update(&md5, lt, 4);
    unsigned char digest[16];
    pdc_MD5_Final(digest, &md5);
    pdc_put_urn_uuid(p->out, digest);
}

// The navigator's strings as objects of their own and a name tree over them; -1 without.
static int write_navigator_strings(PDF *p, const pdf_package *pkg)
{
    if (pkg->nstrings == 0)
        return -1;
    pdc_output *out = p->out;
    // Both are assigned after setjmp and read after a possible jump back; without volatile their
    // values would be indeterminate there.
    pdf_nametree *volatile tree = nullptr;
    volatile int id = -1;
    pdc_core *pdc = p->pdc;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        tree = pdf_new_nametree(p);
        for (int i = 0; i + 1 < pkg->nstrings; i += 2)
        {
            int obj = pdc_begin_obj(out, 0);
            pdf_put_hypertext(p, pkg->strings[i + 1]);
            pdc_puts(out, "\n");
            pdc_end_obj(out);
            int len = 0;
            char *key = tree_key(p, pkg->strings[i], &len);
            pdf_nametree_insert(p, tree, key, (size_t) len, obj);
        }
        id = pdf_write_nametree(p, tree, 0);
    }
    // The tree is not temporary memory, so an error has to stop here to delete it before it goes
    // on to the caller.
    if (pdc_catch_intern(pdc))
    {
        pdf_delete_nametree(p, tree);
        pdc_rethrow(pdc);
        return -1;
    }
    pdf_delete_nametree(p, tree);
    return id;
}

// Writes a key and its text, or nothing at all for a text that was not given, so optional entries
// need no test at the call.
static void put_text_entry(PDF *p, const char *key, const char *text)
{
    if (text == nullptr)
        return;
    pdc_put_pdfname(p->out, key, 0);
    pdf_put_hypertext(p, text);
}

// Writes the collection dictionary and the objects it refers to. Folders and navigator strings are
// written before the dictionary is opened, and the resource tree after it is closed, because no
// other object may begin while this one is open.
int pdf_write_collection(PDF *p)
{
    pdf_package *pkg = package_of(p);
    if (pkg == nullptr)
        return -1;
    pdc_output *out = p->out;
    int folders = -1;
    if (p->compatibility > 170 && pkg->nfolders > 0)
        folders = write_folders(p);
    // Both conditions are needed: a navigator given with another view has been parsed but must not
    // appear in the file.
    bool custom = pkg->initialview == 3 && pkg->navigator;
    int strings = custom ? write_navigator_strings(p, pkg) : -1;
    int resources = -1;
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Type/Collection");
    if (folders != -1)
        pdc_objref(out, "/Folders", folders);
    if (pkg->nschema > 0)
    {
        pdc_puts(out, "/Schema<</Type/CollectionSchema");
        for (int i = 0; i < pkg->nschema; ++i)
        {
            const collfield *f = &pkg->schema[i];
            pdc_put_pdfname(out, f->key, 0);
            pdc_printf(out, "<</Subtype/%s/N", subtype_names[f->type]);
            // /N is written even without a label, as an empty string.
            pdf_put_hypertext(p, f->label != nullptr ? f->label : "");
            if (f->order != order_unset)
                pdc_printf(out, "/O %d", f->order);
            if (!f->visible)
                pdc_puts(out, "/V false");
            if (f->editable)
                pdc_puts(out, "/E true");
            pdc_puts(out, ">>");
        }
        pdc_puts(out, ">>");
    }
    if (pkg->coversheet != nullptr)
    {
        pdc_puts(out, "/D");
        pdf_put_hypertext(p, pkg->coversheet);
    }
    if (pkg->initialview != 0)
        pdc_printf(out, "/View/%s", view_names[pkg->initialview]);
    if (custom)
    {
        pdc_puts(out, "/Navigator<<");
        put_text_entry(p, "APIVersion", pkg->texts[nt_apiversion]);
        pdc_put_pdfname(out, "ID", 0);
        if (pkg->texts[nt_id] != nullptr)
            pdf_put_hypertext(p, pkg->texts[nt_id]);
        else
            put_navigator_id(p, pkg);
        put_text_entry(p, "Version", pkg->texts[nt_version]);
        put_text_entry(p, "Category", pkg->texts[nt_category]);
        put_text_entry(p, "Desc", pkg->texts[nt_description]);
        put_text_entry(p, "Name", pkg->texts[nt_name]);
        put_text_entry(p, "SWF", pkg->texts[nt_flash]);
        put_text_entry(p, "Icon", pkg->texts[nt_icon]);
        if (pkg->loadtype == 1)
            pdc_puts(out, "/LoadType/Module");
        // Only the number is reserved here. The reference can then be written at once, and the
        // name tree follows under that number after the dictionary has ended.
        resources = pdc_alloc_id(out);
        pdc_objref(out, "/Resources", resources);
        if (strings != -1)
        {
            // The locale is written together with the strings it applies to; a locale without
            // strings does not appear.
            put_text_entry(p, "Locale", pkg->texts[nt_locale]);
            pdc_objref(out, "/Strings", strings);
        }
        pdc_puts(out, ">>");
    }
    if (pkg->splitdirection != 0 || pkg->splitposition != -1.0)
    {
        pdc_puts(out, "/Split<<");
        if (pkg->splitdirection != 0)
            pdc_printf(out, "/Direction/%s", direction_names[pkg->splitdirection]);
        // With direction "none" there is no divider, so a position is dropped: direction=none
        // position=40 gives /Split<</Direction/N>>.
        if (pkg->splitposition != -1.0 && pkg->splitdirection != 3)
            pdc_printf(out, "/Position %g", pkg->splitposition);
        pdc_puts(out, ">>");
    }
    if (pkg->nsort > 0)
    {
        pdc_puts(out, "/Sort<</Type/CollectionSort/S");
        // A single field is written as a name and a boolean, several as arrays. "/A" is left out
        // when everything ascends.
        if (pkg->nsort == 1)
        {
            pdc_put_pdfname(out, pkg->sort[0].key, 0);
            if (!pkg->sort[0].ascending)
                pdc_puts(out, "/A false");
        }
        else
        {
            pdc_puts(out, "[");
            for (int i = 0; i < pkg->nsort; ++i)
            {
                if (i > 0)
                    pdc_puts(out, " ");
                pdc_put_pdfname(out, pkg->sort[i].key, 0);
            }
            pdc_puts(out, "]");
            if (!pkg->allascending)
            {
                pdc_puts(out, "/A[");
                // Once one field descends, the array states the direction of every field, so that
                // it matches /S position by position: "a" and "b descending" give /S[/a /b]/A[true
                // false].
                for (int i = 0; i < pkg->nsort; ++i)
                    pdc_printf(out, "%s%s", i > 0 ? " " : "", pkg->sort[i].ascending ? "true" : "false");
                pdc_puts(out, "]");
            }
        }
        pdc_puts(out, ">>");
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    if (resources != -1)
        pdf_write_nametree(p, pkg->naviassets, resources);
    return id;
}

// ---- API entries ---------------------------------------------------------------------------------

extern "C" int PDF_add_portfolio_folder(PDF *p, int parent, const char *foldername, int len,
                                        const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_portfolio_folder, "(p_%p, %d, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), parent, foldername, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_add_portfolio_folder);
    // The root is -1, or 0 for clients whose handles must be positive. It has to be recognised
    // before the conversion, which is meant for handles of real folders.
    int parent_handle = parent == -1 || (p->pdc->hastobepos && parent == 0) ? -1 : pdf_handle_arg(p, parent);
    int h = pdf__add_portfolio_folder(p, parent_handle, foldername, len, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_add_portfolio_folder, h);
}

extern "C" int PDF_add_portfolio_file(PDF *p, int folder, const char *filename, int len,
                                      const char *optlist)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_add_portfolio_file, "(p_%p, %d, \"%T\", /*c*/%d, \"%T\")\n",
                       static_cast<void *>(p), folder, filename, len, len, optlist, 0))
        return pdf_refused_int(p, pdf_fn_PDF_add_portfolio_file);
    // The root is recognised in the same way as for the parent of a new folder.
    int folder_handle = folder == -1 || (p->pdc->hastobepos && folder == 0) ? -1 : pdf_handle_arg(p, folder);
    // A null file name is passed on as null, which lets the "filename" option name the file
    // instead.
    const char *name = filename != nullptr ? pdf_convert_filename(p, filename, len, 0) : nullptr;
    int r = pdf__add_portfolio_file(p, folder_handle, name, optlist);
    return pdf_exit_int_api(p, pdf_fn_PDF_add_portfolio_file, r);
}
