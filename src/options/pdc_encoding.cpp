// Encoding vectors, the built-in encodings and the core's encoding list.
#include "options/pdc_encoding.h"

#include <stdlib.h>
#include <string.h>

#include "options/pdc_codepage.h"
#include "options/pdc_glyphname.h"
#include "options/pdc_resource.h"
#include "options/pdc_stores.h"

// Keeps a core's encodings: 256-slot vectors copied from built-in tables, read from encoding files
// or spread over Unicode ranges, and multibyte records for code pages. A name is first looked up
// among the fixed keywords and the list, and failing that goes through the other sources in turn,
// which append what they build. The list hangs on the core, comes into being on first use and owns
// the vectors and records put into it. Errors unwind by longjmp, so code holding a half-built
// object catches, frees it and raises again.
struct pdc_encodingstack
{
    pdc_vtr *elems; // of pdc_encoding_elem
};
// These structures live in memory that is released without running a destructor, so a member
// needing one would leak.
static_assert(std::is_trivially_destructible_v<pdc_encodingstack>);
static_assert(std::is_trivially_destructible_v<pdc_encoding_elem>);

// A non-negative code here is also the index of a slot in the list, while negative codes have no
// slot and no vector.
static constexpr pdc_keyword_entry pdc_encoding_keytable[] = {
    {"legacy", pdc_legacy},
    {"honorlang", pdc_honorlang},
    {"invalid", pdc_invalidenc},
    {"cjkcode", pdc_cjkcode},
    {"custom", pdc_custom},
    {"glyphid", pdc_glyphid},
    {"unicode", pdc_unicode},
    {"builtin", pdc_builtin},
    {"cid", pdc_cid},
    {"winansi", pdc_winansi},
    {"macroman", pdc_macroman},
    {"macroman_apple", pdc_macroman_apple},
    {"ebcdic", pdc_ebcdic},
    {"ebcdic_37", pdc_ebcdic_37},
    {"ebcdic_winansi", pdc_ebcdic_winansi},
    {"pdfdoc", pdc_pdfdoc},
    {"stdenc", pdc_stdenc},
    {"macexpert", pdc_macexpert},
    {"winansi_pdf", pdc_winansi_pdf},
    {nullptr, 0},
};

// Searched from code to name, so two codes can share the name WinAnsiEncoding.
static constexpr pdc_keyword_entry pdc_pdfencoding_keytable[] = {
    {"WinAnsiEncoding", pdc_winansi},
    {"MacRomanEncoding", pdc_macroman},
    {"PDFDocEncoding", pdc_pdfdoc},
    {"StandardEncoding", pdc_stdenc},
    {"MacExpertEncoding", pdc_macexpert},
    {"WinAnsiEncoding", pdc_winansi_pdf},
    {nullptr, 0},
};

static_assert(pdc_keytable_ok(pdc_encoding_keytable));
static_assert(pdc_keytable_ok(pdc_pdfencoding_keytable));

static char *copy_name(pdc_core *pdc, const char *name, const char *caller)
{
    return pdc_strdup_ext(pdc, name, 0, caller);
}

// ---- vectors ----------------------------------------------------------------------------------

void pdc_init_encoding(pdc_core *pdc, pdc_encoding_vector *ev, const char *name)
{
    // Old contents are overwritten, not freed, so a vector that already owns memory goes through
    // pdc_cleanup_encoding instead.
    memset(ev, 0, sizeof *ev);
    ev->apiname = copy_name(pdc, name, "pdc_init_encoding");
}

// Returns a zeroed vector with its own copy of the name, owned by the caller. If copying the name
// raises, the vector is freed before the error goes on.
pdc_encoding_vector *pdc_new_encoding(pdc_core *pdc, const char *name)
{
    pdc_try_room(pdc);
    pdc_encoding_vector *volatile ev =
        (pdc_encoding_vector *)pdc_calloc(pdc, sizeof(pdc_encoding_vector), "pdc_new_encoding");
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ev->apiname = copy_name(pdc, name, "pdc_new_encoding");
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, ev);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return ev;
}

// Frees what the vector owns but not the vector itself. With a name it is left empty and ready for
// reuse. The name must not be the vector's own apiname, which is freed before the copy is made.
void pdc_cleanup_encoding(pdc_core *pdc, pdc_encoding_vector *ev, const char *name)
{
    pdc_free(pdc, ev->apiname);
    ev->apiname = nullptr;
    // Glyph names belong to the vector only under this flag; otherwise they point at names held
    // elsewhere, and freeing them here would damage those.
    if (ev->flags & PDC_ENC_ALLOCCHARS)
    {
        for (const char *c : ev->chars)
            pdc_free(pdc, (char *)c);
    }
    pdc_free(pdc, ev->sortedslots);
    // Also clears the flags and the slot count, so nothing freed above can be freed a second time.
    memset(ev, 0, sizeof *ev);
    if (name != nullptr)
        ev->apiname = copy_name(pdc, name, "pdc_cleanup_encoding");
}

void pdc_delete_encoding(pdc_core *pdc, pdc_encoding_vector *ev)
{
    if (ev == nullptr)
        return;
    pdc_cleanup_encoding(pdc, ev, nullptr);
    pdc_free(pdc, ev);
}

// Several encodings share one built-in table: the name picks the table, and the differences are
// patched in after copying. Returns null, without recording an error, for a name that has no
// table; otherwise the caller owns the result.
pdc_encoding_vector *pdc_copy_core_encoding(pdc_core *pdc, const char *name)
{
    const char *tabname = name;
    if (!strcmp(name, "ascii") || !strcmp(name, "iso8859-1") || !strcmp(name, "winansi_pdf"))
        tabname = "winansi";
    else if (!strcmp(name, "macroman_euro"))
        tabname = "macroman_apple";
    else if (!strcmp(name, "basicebcdic"))
        tabname = "ebcdic";
    else if (!strcmp(name, "basicebcdic_37"))
        tabname = "ebcdic_37";

    const pdc_core_encvector *tab = nullptr;
    for (int i = 0; i < pdc_enc_numbuiltin && tab == nullptr; ++i)
    {
        if (strcmp(pdc_core_encodings[i].apiname, tabname) == 0)
            tab = &pdc_core_encodings[i];
    }
    if (tab == nullptr)
        return nullptr;

    pdc_encoding_vector *ev = pdc_new_encoding(pdc, name);
    for (int c = 0; c < 256; ++c)
    {
        ev->codes[c] = tab->codes[c];
        ev->chars[c] = pdc_unicode2agl(tab->codes[c]);
        ev->given[c] = 1;
    }

    // The basic EBCDIC variants are cut by Unicode value, not by code: a slot holding U+0041 stays
    // wherever it lies, one holding U+00E9 is emptied. For ascii the code itself decides.
    bool basic = !strcmp(name, "basicebcdic") || !strcmp(name, "basicebcdic_37");
    for (int c = 0; c < 256; ++c)
    {
        bool empty = (c >= 0x80 && !strcmp(name, "ascii")) || (basic && ev->codes[c] > 0x7F);
        if (empty)
        {
            ev->codes[c] = 0;
            ev->chars[c] = pdc_get_notdef_glyphname();
        }
        else if (c >= 0x80 && c <= 0x9F && !strcmp(name, "iso8859-1"))
        {
            // In this range the Windows table has printable characters where iso8859-1 has control
            // codes. Code 0x80, the euro sign in winansi, becomes U+0080 and loses its glyph name.
            ev->codes[c] = (pdc_ushort)c;
            ev->chars[c] = pdc_get_notdef_glyphname();
        }
    }
    if (!strcmp(name, "winansi_pdf"))
    {
        static const int bullets[] = {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D};
        for (int c : bullets)
        {
            ev->codes[c] = 0x2022;
            ev->chars[c] = "bullet";
        }
    }
    // PDC_ENC_INCORE lets pdc_is_std_latin_encoding answer from the flags without examining the
    // names.
    ev->flags = PDC_ENC_INCORE | PDC_ENC_SETNAMES | (tab->isstdlatin ? PDC_ENC_STDNAMES : 0);
    return ev;
}

// The glyph name pointers are shared and PDC_ENC_ALLOCCHARS is not taken over, so the copy frees
// none of them. If the source owns its names, it must outlive the copy. The sorted index is not
// copied either; the first lookup that needs it builds a new one.
pdc_encoding_vector *pdc_copy_encoding(pdc_core *pdc, const pdc_encoding_vector *evfrom,
                                       const char *name)
{
    pdc_encoding_vector *ev = pdc_new_encoding(pdc, name);
    memcpy(ev->codes, evfrom->codes, sizeof ev->codes);
    memcpy(ev->chars, evfrom->chars, sizeof ev->chars);
    memset(ev->given, 1, sizeof ev->given);
    ev->flags = PDC_ENC_SETNAMES;
    return ev;
}

namespace
{
struct unicode_slot
{
    pdc_ushort uv;
    pdc_byte code;
};

int pdc_cmp_unicode_slot(const void *a, const void *b)
{
    const unicode_slot *sa = (const unicode_slot *)a;
    const unicode_slot *sb = (const unicode_slot *)b;
    if (sa->uv != sb->uv)
        return sa->uv < sb->uv ? -1 : 1;
    // Equal values are ordered by code, which the removal of duplicates in
    // pdc_get_encoding_bytecode relies on.
    return (int)sa->code - (int)sb->code;
}
} // namespace

// The reverse lookup from Unicode value to byte code, or -1 when the vector lacks the value or it
// is 0. It builds an index on the first search that needs one, so it may allocate and raise.
int pdc_get_encoding_bytecode(pdc_core *pdc, pdc_encoding_vector *ev, pdc_ushort uv)
{
    if (uv == 0)
        return -1;
    // A slot whose value equals its code wins at once, without the index and even if a lower code
    // holds the same value.
    if (uv < 256 && ev->codes[uv] == uv)
        return uv;

    // The index stores codes, not values, and the search reads ev->codes through them. Its order
    // therefore holds only while those values stay as they were when it was built.
    if (ev->sortedslots == nullptr)
    {
        unicode_slot slots[256];
        int n = 0;
        // Entered with value 0, so the index has at least one entry; the other slots count only
        // when they hold a value.
        slots[n++] = {0, 0};
        for (int c = 1; c < 256; ++c)
        {
            if (ev->codes[c] != 0)
                slots[n++] = {ev->codes[c], (pdc_byte)c};
        }
        // If 0x80 and 0x95 both held U+2022, 0x80 would come first here, and the loop below would
        // leave 0x95 out of the index.
        qsort(slots, (size_t)n, sizeof slots[0], pdc_cmp_unicode_slot);
        pdc_byte *sorted = (pdc_byte *)pdc_malloc(pdc, (size_t)n, "pdc_get_encoding_bytecode");
        int k = 0;
        for (int i = 0; i < n; ++i)
        {
            // the lowest code of a value comes first in the sort
            if (i == 0 || slots[i].uv != slots[i - 1].uv)
                sorted[k++] = slots[i].code;
        }
        ev->sortedslots = sorted;
        ev->nslots = k;
    }

    // The difference is taken in int, so its sign is right for all 16-bit values and steers the
    // search.
    int i = pdc_tab_search(ev->sortedslots, ev->nslots,
                           [ev, uv](pdc_byte c) { return (int)uv - (int)ev->codes[c]; });
    return i < 0 ? -1 : ev->sortedslots[i];
}

pdc_byte pdc_transform_bytecode(pdc_core *pdc, pdc_encoding_vector *evto,
                                pdc_encoding_vector *evfrom, pdc_uint code)
{
    // Goes through the Unicode value the two vectors have in common. Just the low byte of the code
    // counts, so 0x141 is treated as 0x41. A result of 0 means that there is no counterpart.
    int c = pdc_get_encoding_bytecode(pdc, evto, evfrom->codes[code & 0xFF]);
    return c < 0 ? 0 : (pdc_byte)c;
}

// Tests by value, not by position: a character may sit at different codes in the two vectors.
// Slots whose value has no glyph name, or the notdef name, are ignored.
pdc_bool pdc_is_encoding_subset(pdc_core *pdc, pdc_encoding_vector *testev,
                                pdc_encoding_vector *refev)
{
    for (int c = 0; c < 256; ++c)
    {
        pdc_ushort uv = testev->codes[c];
        const char *name = pdc_unicode2agl(uv);
        if (name != nullptr && strcmp(name, pdc_get_notdef_glyphname()) != 0 &&
            pdc_get_encoding_bytecode(pdc, refev, uv) == -1)
            return pdc_false;
    }
    return pdc_true;
}

void pdc_set_encoding_controls(pdc_core *pdc, int enc)
{
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
    if (ev == nullptr)
        return;
    for (int c = 1; c <= 32; ++c)
    {
        // Code 9 becomes U+0009 when it is empty, or when it holds 0xF009 and the vector has
        // PDC_ENC_EXPORTCTRL. Slots with another value keep it.
        if (ev->codes[c] == 0 || ((ev->flags & PDC_ENC_EXPORTCTRL) && ev->codes[c] == 0xF000 + c))
            ev->codes[c] = (pdc_ushort)c;
    }
    pdc_logg_encoding(pdc, ev);
}

// With logging enabled this also changes the vector: missing glyph names are filled in on the way
// and the vector is marked as having them.
void pdc_logg_encoding(pdc_core *pdc, pdc_encoding_vector *ev)
{
    if (!pdc_logg_is_enabled(pdc, 2, trc_encoding))
        return;
    pdc_logg(pdc, "\n\t\tEncoding name: \"%s\"\n\t\tCode  Unicode  Name\n", ev->apiname);
    bool fill = !(ev->flags & PDC_ENC_SETNAMES);
    for (int c = 0; c < 256; ++c)
    {
        // Done before empty slots are skipped, because PDC_ENC_SETNAMES, set at the end, stands
        // for all 256 names.
        if (fill)
            ev->chars[c] = pdc_unicode2glyphname(pdc, ev->codes[c]);
        if (ev->codes[c] == 0)
            continue;
        pdc_logg(pdc, "\t\t%4d   U+%04X  \"%s\"", c, ev->codes[c],
                 ev->chars[c] != nullptr ? ev->chars[c] : "");
        pdc_logg(pdc, "\n");
    }
    ev->flags |= PDC_ENC_SETNAMES;
}

// ---- the list ---------------------------------------------------------------------------------

static void pdc_ence_init(void *item)
{
    pdc_encoding_elem *el = static_cast<pdc_encoding_elem *>(item);
    // Two null pointers mark a slot not filled yet, a state the release function has to cope with
    // as well.
    el->ev = nullptr;
    el->mbev = nullptr;
}

static void pdc_ence_release(void *context, void *item)
{
    // The context is the core that pdc_get_encodingstack passes when it creates the list.
    pdc_core *pdc = static_cast<pdc_core *>(context);
    pdc_encoding_elem *el = static_cast<pdc_encoding_elem *>(item);
    pdc_delete_encoding(pdc, el->ev);
    pdc_delete_mb_encoding(pdc, el->mbev);
}

static constexpr pdc_ced pdf_ence_ced = {sizeof(pdc_encoding_elem), pdc_ence_init, pdc_ence_release,
                                         nullptr};
// The ten fixed slots exist from the start and are filled on first use.
static constexpr pdc_vtr_parms pdf_ence_parms = {pdc_firstvarenc, 5, 5};

pdc_encodingstack *pdc_get_encodingstack(pdc_core *pdc)
{
    if (pdc->encstack != nullptr)
        return pdc->encstack;
    // the level opens first: one that cannot be opened leaves nothing behind
    pdc_encodingstack *volatile est = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // Both allocations are made inside the try level: if the second one raises, the structure
        // from the first is freed below.
        est = (pdc_encodingstack *)pdc_calloc(pdc, sizeof(pdc_encodingstack),
                                              "pdc_get_encodingstack");
        est->elems = pdc_vtr_new(pdc, &pdf_ence_ced, pdc, &pdf_ence_parms);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, est);
        pdc_rethrow(pdc);
        return nullptr;
    }
    // Published only when complete, so a failed attempt leaves the core without a list and the
    // next call starts afresh.
    pdc->encstack = est;
    pdc_set_cleanup(pdc, pdc_store_encodings, pdc_delete_encodingstack);
    return est;
}

void pdc_delete_encodingstack(pdc_core *pdc)
{
    pdc_encodingstack *est = pdc->encstack;
    if (est == nullptr)
        return;
    // Releases the vectors and records held by the elements, so pointers to them are dead
    // afterwards.
    pdc_vtr_delete(est->elems);
    pdc_free(pdc, est);
    pdc->encstack = nullptr;
}

pdc_encoding_elem *pdc_encodingstack_at(pdc_encodingstack *est, int index)
{
    return pdc_vtr_at<pdc_encoding_elem>(est->elems, index);
}

int pdc_get_encodingstack_size(pdc_core *pdc)
{
    // Creates the list when there is none yet, so even asking for the size can raise.
    return pdc_vtr_size(pdc_get_encodingstack(pdc)->elems);
}

// Appends one vector or one multibyte record, the other argument being null, and returns its
// number. Ownership passes to the list on entry: the caller must not free the object, not even
// after an error.
int pdc_insert_encoding_vector(pdc_core *pdc, pdc_encoding_vector *ev, pdc_mb_encoding *mbev)
{
    pdc_encoding_elem *volatile el = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        el = pdc_vtr_push<pdc_encoding_elem>(pdc_get_encodingstack(pdc)->elems);
    }
    if (pdc_catch_intern(pdc))
    {
        // the list takes the record over, also when it cannot hold it
        pdc_delete_encoding(pdc, ev);
        pdc_delete_mb_encoding(pdc, mbev);
        pdc_rethrow(pdc);
        return pdc_invalidenc;
    }
    // The push appended at the end, so the new element has the last index.
    int enc = pdc_get_encodingstack_size(pdc) - 1;
    if (ev != nullptr)
        el->ev = ev;
    else
        el->mbev = mbev;
    // Called for its effect on the flags and glyph names. The vector must already be in its slot,
    // since the call fetches it by number.
    if (ev != nullptr)
        pdc_is_std_latin_encoding(pdc, enc);
    return enc;
}

// Returns either a constant or the pointer passed in, so the result is not to be freed.
const char *pdc_subst_encoding_name(pdc_core *, const char *name)
{
    if (!strcmp(name, "host") || !strcmp(name, "auto"))
        return "iso8859-1";
    if (!strcmp(name, "cp1252"))
        return "winansi";
    return name;
}

int pdc_find_encoding(pdc_core *pdc, const char *name, int *codepage)
{
    pdc_encodingstack *est = pdc_get_encodingstack(pdc);
    if (codepage != nullptr)
        *codepage = 0;
    name = pdc_subst_encoding_name(pdc, name);

    int enc = pdc_get_keycode(name, pdc_encoding_keytable);
    if (enc != PDC_KEY_NOTFOUND)
    {
        // Fixed slots get their vector when first asked for by name. Keywords with negative codes
        // are returned as they are.
        pdc_encoding_elem *el = enc >= 0 ? pdc_encodingstack_at(est, enc) : nullptr;
        if (el != nullptr && el->ev == nullptr)
            el->ev = pdc_copy_core_encoding(pdc, name);
        return enc;
    }

    int size = pdc_vtr_size(est->elems);
    // The fixed slots are skipped because their names were settled by the keyword table above.
    for (int i = pdc_firstvarenc; i < size; ++i)
    {
        const pdc_encoding_elem &el = *pdc_encodingstack_at(est, i);
        if (el.ev != nullptr && strcmp(el.ev->apiname, name) == 0)
            return i;
        // A multibyte entry is reported as pdc_unicode plus a code page, so it is matched only
        // when the caller can receive the page.
        if (el.mbev != nullptr && codepage != nullptr && strcmp(el.mbev->apiname, name) == 0)
        {
            *codepage = el.mbev->codepage;
            return pdc_unicode;
        }
    }

    // Built-in names that are no keywords, such as iso8859-1, are copied and appended on first
    // use; later calls find them in the loop above.
    pdc_encoding_vector *ev = pdc_copy_core_encoding(pdc, name);
    if (ev == nullptr)
        return pdc_invalidenc;
    return pdc_insert_encoding_vector(pdc, ev, nullptr);
}

// Tries an encoding file, a Unicode range, the temporary name and a multibyte encoding, in that
// order. It does not look for the name in the list, so calling it directly for a name already
// there can add a second entry; pdc_get_encoding searches first.
int pdc_insert_encoding(pdc_core *pdc, const char *name, int *codepage, pdc_bool verbose)
{
    int cpdummy;
    if (codepage == nullptr)
        codepage = &cpdummy;
    *codepage = 0;
    name = pdc_subst_encoding_name(pdc, name);

    const char *filename = pdc_find_resource(pdc, pdc_Encoding, name);
    // A resource that is not found must not stop the later sources, so its error is dropped; 1575
    // is kept and ends the search below.
    if (pdc_get_errnum(pdc) != 1575)
        pdc_reset_errnum(pdc);
    if (filename != nullptr)
    {
        pdc_encoding_vector *fev = pdc_read_encoding_file(pdc, name, filename);
        if (fev != nullptr)
        {
            int enc = pdc_insert_encoding_vector(pdc, fev, nullptr);
            // The vector now belongs to the list, but the pointer stays good for logging.
            pdc_logg_encoding(pdc, fev);
            return enc;
        }
    }
    // A syntax error in an encoding file (1551) ends here too, instead of being hidden by a later
    // source. Without verbose the error stays recorded for the caller.
    if (pdc_get_errnum(pdc) != 0)
    {
        if (verbose)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return pdc_invalidenc;
    }

    pdc_encoding_vector *ev = pdc_new_unicoderange_encoding(pdc, name);
    if (ev != nullptr)
    {
        int enc = pdc_insert_encoding_vector(pdc, ev, nullptr);
        pdc_logg_encoding(pdc, ev);
        return enc;
    }

    if (strcmp(name, PDC_ENC_TEMPNAME) == 0)
    {
        ev = pdc_new_encoding(pdc, name);
        ev->flags |= PDC_ENC_TEMP;
        return pdc_insert_encoding_vector(pdc, ev, nullptr);
    }

    pdc_mb_encoding *mbev = pdc_read_mb_encoding(pdc, name, nullptr, codepage);
    if (mbev != nullptr)
    {
        // The list number is not passed on: the caller gets pdc_unicode, and the code page
        // identifies the record for pdc_find_mb_encoding.
        pdc_insert_encoding_vector(pdc, nullptr, mbev);
        *codepage = mbev->codepage;
        return pdc_unicode;
    }

    // An error already recorded says more than the general 1552 and is kept.
    if (pdc_get_errnum(pdc) == 0)
        pdc_set_errmsg(pdc, 1552, name, nullptr, nullptr, nullptr);
    if (verbose)
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
    return pdc_invalidenc;
}

int pdc_get_encoding(pdc_core *pdc, const char *name, int *codepage, pdc_bool verbose)
{
    if (codepage != nullptr)
        *codepage = 0;
    int enc = pdc_find_encoding(pdc, name, codepage);
    if (enc == pdc_invalidenc)
        enc = pdc_insert_encoding(pdc, name, codepage, verbose);
    return enc;
}

pdc_encoding_elem *pdc_get_encoding_elem(pdc_core *pdc, int enc)
{
    pdc_encodingstack *est = pdc_get_encodingstack(pdc);
    if (enc < 0 || enc >= pdc_vtr_size(est->elems))
        return nullptr;
    pdc_encoding_elem *el = pdc_encodingstack_at(est, enc);
    // The lookup by name stores the vector in this same slot, so el shows it afterwards.
    if (enc < pdc_firstvarenc && el->ev == nullptr)
        pdc_find_encoding(pdc, pdc_get_fixed_encoding_name(enc), nullptr);
    return el;
}

pdc_encoding_vector *pdc_get_encoding_vector(pdc_core *pdc, int enc)
{
    pdc_encoding_elem *el = pdc_get_encoding_elem(pdc, enc);
    // Null for a number outside the list and also for an entry that holds a multibyte record.
    return el != nullptr ? el->ev : nullptr;
}

pdc_mb_encoding *pdc_find_mb_encoding(pdc_core *pdc, int codepage)
{
    pdc_encodingstack *est = pdc_get_encodingstack(pdc);
    int size = pdc_vtr_size(est->elems);
    for (int i = pdc_firstvarenc; i < size; ++i)
    {
        const pdc_encoding_elem *el = pdc_encodingstack_at(est, i);
        if (el->mbev != nullptr && el->mbev->codepage == codepage)
            return el->mbev;
    }
    return nullptr;
}

void pdc_set_encoding_glyphnames(pdc_core *pdc, int enc)
{
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
    // Vectors that own their names carry PDC_ENC_SETNAMES from the start, so the loop below cannot
    // overwrite, and leak, an owned name.
    if (ev == nullptr || (ev->flags & PDC_ENC_SETNAMES))
        return;
    ev->flags |= PDC_ENC_SETNAMES;
    for (int c = 0; c < 256; ++c)
        ev->chars[c] = pdc_unicode2glyphname(pdc, ev->codes[c]);
}

// The number must belong to an entry with a vector, as the result of the fetch is used unchecked.
// A positive answer is remembered in the flags; for vectors not built in, a negative one is worked
// out again on each call.
pdc_bool pdc_is_std_latin_encoding(pdc_core *pdc, int enc)
{
    pdc_encoding_vector *ev = pdc_get_encoding_vector(pdc, enc);
    if (ev->flags & PDC_ENC_INCORE)
        return (ev->flags & PDC_ENC_STDNAMES) ? pdc_true : pdc_false;
    if (ev->flags & PDC_ENC_STDNAMES)
        return pdc_true;
    bool complete = (ev->flags & PDC_ENC_SETNAMES) != 0;
    pdc_bool stdlatin = pdc_true;
    for (int c = 0; c < 256; ++c)
    {
        if (!complete)
            ev->chars[c] = pdc_unicode2glyphname(pdc, ev->codes[c]);
        if (ev->chars[c] != nullptr && !pdc_is_std_latin_glyphname(ev->chars[c]))
        {
            stdlatin = pdc_false;
            // Leaving early is allowed only when the names were there before. Otherwise the loop
            // must run on and fill the remaining slots, since PDC_ENC_SETNAMES is set after it.
            if (complete)
                break;
        }
    }
    ev->flags |= PDC_ENC_SETNAMES;
    if (stdlatin)
        ev->flags |= PDC_ENC_STDNAMES;
    return stdlatin;
}

// ---- encoding files and Unicode ranges
// -----------------------------------------------------------

static void *parse_encoding_file(pdc_core *pdc, const char *path, pdc_bool,
                                 pdc_textline_source next, void *opaque, void *encoding)
{
    pdc_logg_cond(pdc, 1, trc_encoding, "\tRead encoding file \"%s\"\n", path);
    // The last argument is the encoding name that pdc_read_encoding_file handed through as an
    // untyped pointer.
    return pdc_parse_encoding_lines(pdc, static_cast<const char *>(encoding), path, next, opaque);
}

pdc_encoding_vector *pdc_read_encoding_file(pdc_core *pdc, const char *encoding,
                                            const char *filename)
{
    return static_cast<pdc_encoding_vector *>(
        pdc_parse_textfile(pdc, filename, "encoding ", PDC_FILE_BSSUBST, nullptr, nullptr,
                           parse_encoding_file, const_cast<char *>(encoding)));
}

// A byte code: decimal, hexadecimal after a prefix, else plain hexadecimal digits.
static bool read_code(const char *text, pdc_byte *code)
{
    // Decimal is tried first: "41" is code 41, not 0x41, while "4F" fails as decimal and is read
    // as 0x4F, code 79.
    return pdc_str2integer(text, PDC_INT_UNSIGNED | PDC_INT_CHAR, code) ||
           pdc_str2integer(text, PDC_INT_UNSIGNED | PDC_INT_CHAR | PDC_INT_HEXADEC, code);
}

// Gives the slots that wait for the private glyph table their value (glyph-name form) or
// name (Unicode form), in the order of the lines that set them last. A file thus registers
// at most one name per code, however many lines overwrite a code. May raise.
static void complete_encoding_slots(pdc_core *pdc, pdc_encoding_vector *ev, int form,
                                    const size_t *order)
{
    int codes[256];
    int n = 0;
    for (int code = 0; code < 256; ++code)
    {
        if (order[code] == 0)
            continue;
        int k = n++;
        for (; k > 0 && order[codes[k - 1]] > order[code]; --k)
            codes[k] = codes[k - 1];
        codes[k] = code;
    }
    for (int k = 0; k < n; ++k)
    {
        int code = codes[k];
        if (form == 2)
            ev->chars[code] = pdc_insert_unicode(pdc, ev->codes[code]);
        else
            ev->codes[code] = (pdc_ushort)pdc_insert_glyphname(pdc, ev->chars[code]);
    }
}

// Reads the lines into ev; a syntax error leaves its line in *badline. *tokens holds the
// split of the current line, for the caller to free when a raise unwinds. May raise.
static void read_encoding_lines(pdc_core *pdc, pdc_encoding_vector *ev, const char *line,
                                pdc_line_source next, void *opaque, const char **badline,
                                char ***tokens)
{
    int form = 0;            // 1 glyph names, 2 Unicode values
    size_t order[256] = {0}; // line number of a slot still to complete, 0 when complete
    size_t lineno = 0;
    for (; line != nullptr && *badline == nullptr; line = next(opaque))
    {
        // Frees the previous line's split at the top, so it is done after a skipped line too, and
        // at most one split is alive at a time.
        pdc_cleanup_split_stringlist(pdc, *tokens);
        *tokens = nullptr;
        int n = pdc_split_stringlist(pdc, line, nullptr, 0, tokens);
        char **tok = *tokens;
        if (n == 0)
            continue;
        // Counts non-empty lines from 1, which leaves 0 free to mean that a slot needs no
        // completion.
        ++lineno;
        if (form == 0)
        {
            // The first non-empty line decides the form for the whole file: a first word starting
            // with 0x means Unicode values, anything else glyph names.
            form = (tok[0][0] == '0' && (tok[0][1] == 'x' || tok[0][1] == 'X')) ? 2 : 1;
            // In this form the names will come from pdc_insert_unicode and are not copies, so the
            // cleanup must not free them. No name has been stored yet at this point.
            if (form == 2)
                ev->flags &= ~PDC_ENC_ALLOCCHARS;
        }
        pdc_byte code;
        pdc_ushort uv = 0;
        if (n < 2 || !read_code(tok[1], &code))
        {
            *badline = line;
            break;
        }
        if (form == 2)
        {
            if (!pdc_str2integer(tok[0], PDC_ENC_HEX16, &uv))
            {
                *badline = line;
                break;
            }
            ev->codes[code] = uv;
            order[code] = lineno;
        }
        else
        {
            if (n >= 3 && !pdc_str2integer(tok[2], PDC_ENC_HEX16, &uv))
            {
                *badline = line;
                break;
            }
            pdc_free(pdc, (char *)ev->chars[code]);
            // Cleared before the copy is made: if copying raises, the cleanup would otherwise free
            // the old name a second time.
            ev->chars[code] = nullptr;
            ev->codes[code] = uv;
            ev->chars[code] = copy_name(pdc, tok[0], "pdc_parse_encoding_lines");
            // A name without a value waits for the glyph table. If a later line gives the same
            // code a value, as "Alpha 65" followed by "Alpha 65 0x0391" does, the entry goes back
            // to 0 and nothing is registered for it.
            order[code] = n == 2 ? lineno : 0;
        }
        ev->given[code] = 1;
    }
    // Registration waits for the end of the input, so a file with a syntax error adds nothing to
    // the glyph table.
    if (*badline == nullptr)
        complete_encoding_slots(pdc, ev, form, order);
    pdc_cleanup_split_stringlist(pdc, *tokens);
    *tokens = nullptr;
}

pdc_encoding_vector *pdc_parse_encoding_lines(pdc_core *pdc, const char *encoding, const char *path,
                                              pdc_line_source next, void *opaque)
{
    // Input without a first line gives null, and no error is recorded here.
    const char *line = next(opaque);
    if (line == nullptr)
        return nullptr;

    // These are set after setjmp and read once an error has unwound, so they must be volatile to
    // keep their values.
    pdc_encoding_vector *volatile ev = nullptr;
    const char *volatile badline = nullptr;
    char **volatile tokens = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        ev = pdc_new_encoding(pdc, encoding);
        // Set before the first line is read, so that names copied up to an error are freed with
        // the vector.
        ev->flags = PDC_ENC_FILE | PDC_ENC_SETNAMES | PDC_ENC_ALLOCCHARS;
        read_encoding_lines(pdc, ev, line, next, opaque, (const char **)&badline,
                            (char ***)&tokens);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_cleanup_split_stringlist(pdc, tokens);
        pdc_delete_encoding(pdc, ev);
        pdc_rethrow(pdc);
        return nullptr;
    }
    if (badline != nullptr)
    {
        pdc_set_errmsg(pdc, 1551, path, pdc_errprintf(pdc, "%.256s", badline), nullptr, nullptr);
        pdc_delete_encoding(pdc, ev);
        return nullptr;
    }
    return ev;
}

pdc_encoding_vector *pdc_new_unicoderange_encoding(pdc_core *pdc, const char *name)
{
    if (strncmp(name, "U+", 2) != 0)
        return nullptr;
    // split at blanks and at the letter U: every value keeps its "+"
    char **tok = nullptr;
    // Since U is a separator, a value keeps its plus sign as first character, which the check
    // below requires.
    int n = pdc_split_stringlist(pdc, name, "U \f\n\r\t\v", 0, &tok);
    bool ok = n == 1 || n == 2;
    pdc_uint32 v[2] = {0, 0};
    // Keeps the last value within 16 bits: 0xFF00 + 255 and 0xFF80 + 127 are both 0xFFFF.
    pdc_uint32 max = n == 1 ? 0xFF00 : 0xFF80;
    for (int i = 0; ok && i < n; ++i)
    {
        ok = tok[i][0] == '+' &&
             pdc_str2integer(tok[i], PDC_INT_UNSIGNED | PDC_INT_HEXADEC | PDC_INT_DEC, &v[i]) &&
             v[i] <= max;
    }
    pdc_cleanup_split_stringlist(pdc, tok);
    // No error is recorded, so pdc_insert_encoding goes on to its next source.
    if (!ok)
        return nullptr;
    pdc_encoding_vector *ev = pdc_new_encoding(pdc, name);
    for (int c = 0; c < 256; ++c)
    {
        // One value fills all 256 codes in sequence; two values fill a half each. With 0x20 and
        // 0x400, code 127 gets 0x9F and code 130 gets 0x402.
        pdc_uint32 uv = n == 1 ? v[0] + (pdc_uint32)c
                               : (c < 128 ? v[0] + (pdc_uint32)c : v[1] + (pdc_uint32)c - 128);
        ev->codes[c] = (pdc_ushort)uv;
    }
    // registering names may fail: the vector must not leak then
    pdc_encoding_vector *volatile evv = ev;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int c = 0; c < 256; ++c)
            evv->chars[c] = pdc_insert_unicode(pdc, evv->codes[c]);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_delete_encoding(pdc, evv);
        pdc_rethrow(pdc);
        return nullptr;
    }
    // PDC_ENC_ALLOCCHARS stays off because the names come from pdc_insert_unicode and are not the
    // vector's to free.
    ev->flags = PDC_ENC_GENERATE | PDC_ENC_SETNAMES;
    return ev;
}

// ---- names ------------------------------------------------------------------------------------

const char *pdc_get_fixed_encoding_name(int enc)
{
    const char *name = pdc_get_keyword(enc, pdc_encoding_keytable);
    return name != nullptr ? name : "";
}

const char *pdc_get_pdfencoding_name(int enc)
{
    const char *name = pdc_get_keyword(enc, pdc_pdfencoding_keytable);
    return name != nullptr ? name : "";
}

const char *pdc_get_encoding_name(pdc_core *pdc, int enc, int codepage)
{
    // Such a number is a negated code page: -1252 would stand for page 1252. It replaces the
    // codepage argument, and a page other than 0 takes precedence over the list.
    if (enc <= PDC_CODEPAGE_CODE_MIN)
        codepage = -enc;
    const char *name;
    if (codepage != 0)
    {
        pdc_mb_encoding *mbev = pdc_find_mb_encoding(pdc, codepage);
        if (mbev != nullptr)
            return mbev->apiname;
        // This name is in temporary memory, unlike the others, which belong to the list or the
        // keyword table. The longest int needs 14 bytes here with "cp" and the final zero.
        char *buf = (char *)pdc_malloc_tmp(pdc, 16, "pdc_get_encoding_name", nullptr, nullptr);
        snprintf(buf, 16, "cp%d", codepage);
        return buf;
    }
    pdc_encodingstack *est = pdc_get_encodingstack(pdc);
    const pdc_encoding_elem *el =
        enc >= 0 && enc < pdc_vtr_size(est->elems) ? pdc_encodingstack_at(est, enc) : nullptr;
    // A fixed slot not filled yet is named from the keyword table below, without building its
    // vector.
    if (el != nullptr && el->ev != nullptr)
        name = el->ev->apiname;
    else if (el != nullptr && el->mbev != nullptr)
        name = el->mbev->apiname;
    else
        name = pdc_get_fixed_encoding_name(enc);
    return name != nullptr ? name : "(unknown)";
}
