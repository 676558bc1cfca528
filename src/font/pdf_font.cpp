// The font vector: one pdf_font record per font handle, slot allocation, release, the
// document-end pass, validity and closing.
#include "font/pdf_font.h"
#include "font/pdf_font_priv.h"
#include "text/pdf_shaping.h"

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "core/pdc_vector.h"
#include "document/pdf_document.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/tt_truetype.h"
#include "output/pdc_output.h"
#include "text/pdf_text.h"
#include "xmp/pdc_xmp.h"

// Keeps the loaded fonts of a library object in one vector whose index is the font's slot. A load
// fills a temporary record with pdf_init_font, and pdf_insert_font copies it into the first free
// slot. PDF_FONT_INUSE decides whether a slot is taken, and fonts_free in the shared state is
// where the search for a free one starts, so whoever releases a slot must lower it. At document
// end pdf_cleanup_document_fonts releases the fonts that are not kept; pdf__close_font releases a
// single unused one.
static void init_font_record(void *item)
{
    memset(item, 0, sizeof(pdf_font));
}

static void release_font_record(void *context, void *item)
{
    pdf_cleanup_font(static_cast<PDF *>(context), static_cast<pdf_font *>(item));
}

static constexpr pdc_ced pdf_font_ced = {sizeof(pdf_font), init_font_record, release_font_record,
                                         nullptr};
static constexpr pdc_vtr_parms pdf_font_parms = {0, 10, 10};

void pdf_create_font_state(PDF *p)
{
    pdf_create_state(p, &p->font_state, "pdf_create_font_state");
}

void pdf_delete_font_state(PDF *p)
{
    pdf_delete_state(p, &p->font_state);
}

// Does not check the slot: the vector must exist and the slot lie below fonts_number. Callers
// holding an unchecked number go through pdf_font_is_valid or pdf_check_handle first.
pdf_font *pdf_get_font(PDF *p, int slot)
{
    // a slot exists only in a vector the state holds
    return static_cast<pdf_font *>(pdc__vtr_at(p->font_state->fonts, slot));
}

// Returns fonts_number when every slot is taken: with slots 0 to 2 in use the answer is 3, which
// is not yet an element. Nothing is reserved, so a second call before the slot is filled gives the
// same number.
int pdf_get_free_font_slot(PDF *p)
{
    pdf_font_state *fs = pdf_font_state_of(p);
    if (fs->fonts == nullptr)
        fs->fonts = pdc_vtr_new(p->pdc, &pdf_font_ced, p, &pdf_font_parms);
    // a load takes the first free slot: the search starts where the last one ended
    int slot = fs->fonts_free;
    while (slot < p->fonts_number && (pdf_get_font(p, slot)->usage & PDF_FONT_INUSE))
        ++slot;
    // No slot below fonts_free is free, which lets the next search skip the ones just passed.
    fs->fonts_free = slot;
    return slot;
}

int pdf_new_font_slot(PDF *p)
{
    int slot = pdf_get_free_font_slot(p);
    if (slot == p->fonts_number)
    {
        pdc__vtr_push(p->font_state->fonts);
        ++p->fonts_number;
    }
    return slot;
}

void pdf_init_font(PDF *p, pdf_font *font, const pdf_font_options *fo)
{
    memset(font, 0, sizeof *font);
    fnt_init_font(p->pdc, &font->ft);
    font->ft.vertical = fo->vertical;
    // A plain structure copy: the option strings are still those of the request, so they must
    // outlive the loading. pdf_insert_font drops the pointers.
    font->opt = *fo;
    font->errorpolicy = fo->errorpolicy;
    // Slot 0 is a real font, so "none" has to be -1; the zero left by memset would name the first
    // font as master.
    font->masterfont = -1;
    font->usage = PDF_FONT_INUSE;
    if (fo->keepfont)
        font->usage |= PDF_FONT_KEPT;
    if (fo->internal)
        font->usage |= PDF_FONT_INTERNAL;
    font->obj_id = -1;
    font->nextcode = -1;
    font->nextsubfont = -1;
    font->maxcode = 255;
}

// The record is copied with its pointers and owner bits, so the slot now owns the attachments. The
// caller must not clean up tmpfont afterwards, or they would be freed twice.
int pdf_insert_font(PDF *p, const pdf_font *tmpfont)
{
    int slot = pdf_new_font_slot(p);
    pdf_reserve_font_names(p, tmpfont);
    pdf_font *font = pdf_get_font(p, slot);
    *font = *tmpfont;
    // the option strings belonged to the request and are gone after loading
    font->opt.fontname = nullptr;
    font->opt.encoding = nullptr;
    font->opt.initialsubset = nullptr;
    font->opt.ninitialsubset = 0;
    font->opt.fallbackfontlists = nullptr;
    font->opt.nfallbackfontlists = 0;
    font->opt.metadata = nullptr;
    pdf_register_t3font_copy(font, slot);
    // Gets only the slot number, so the record has to be in place by now.
    pdf_index_font_names(p, slot);
    pdc_logg_cond(p->pdc, 1, trc_font, "\tFont %d inserted\n\n", slot);
    return slot;
}

// Frees an attachment the record owns by `flag`; a borrowed one is only forgotten.
static void free_owned(pdc_core *pdc, pdf_font *font, pdc_uint32 flag, void **ptr)
{
    if ((font->owned & flag) && *ptr != nullptr)
        pdc_free(pdc, *ptr);
    *ptr = nullptr;
}

// Attachments with an owner bit are freed only if the bit is set, and then forgotten, so copies
// can share them with their master. Clearing the bits and pointers keeps a later call, such as the
// one when the vector is deleted, from freeing them again. fonts_free is left to the caller.
void pdf_cleanup_font(PDF *p, pdf_font *font)
{
    if (font == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    // A style copy shares all data with its master, so nothing is freed here. Dropping
    // PDF_FONT_INUSE alone frees the slot: usage 0x101 becomes 0x100.
    if (font->usage & PDF_FONT_ZOMBIE)
    {
        font->usage = PDF_FONT_ZOMBIE;
        font->owned = 0;
        return;
    }
    if (font->usage & PDF_FONT_INUSE)
        fnt_cleanup_font(&font->ft);
    if ((font->owned & PDF_OWN_T3FONT) && font->t3font != nullptr)
    {
        pdf_cleanup_t3font(p, font->t3font);
        pdc_free(pdc, font->t3font);
    }
    font->t3font = nullptr;
    // These strings have no owner bit and are freed for each record that gets here, so a copy
    // needs its own duplicates.
    char **texts[] = {&font->apiname, &font->metricsfilename, &font->encodingname,
                      &font->outcmapname};
    for (char **t : texts)
    {
        pdc_free(pdc, *t);
        *t = nullptr;
    }
    free_owned(pdc, font, PDF_OWN_CODEMAP, reinterpret_cast<void **>(&font->codemap));
    free_owned(pdc, font, PDF_OWN_USEDGLYPHS, reinterpret_cast<void **>(&font->usedglyphs));
    free_owned(pdc, font, PDF_OWN_CHECKEDGLYPHS, reinterpret_cast<void **>(&font->checkedglyphs));
    free_owned(pdc, font, PDF_OWN_OUTCODE2GID, reinterpret_cast<void **>(&font->outcode2gid));
    free_owned(pdc, font, PDF_OWN_LEANKERN, reinterpret_cast<void **>(&font->leankern));
    free_owned(pdc, font, PDF_OWN_LEANGLYPHS, reinterpret_cast<void **>(&font->leanglyphs));
    free_owned(pdc, font, PDF_OWN_CHARCLASSES, reinterpret_cast<void **>(&font->charclasses));
    font->ncharclasses = font->charclasscap = 0;
    if (font->owned & PDF_OWN_ICUFONT)
        pdf_cleanup_icufont(p, font->icufont);
    font->icufont = nullptr;
    // the state reads the table: it goes first
    if (font->owned & PDF_OWN_GIDSUBST)
        pdf_cleanup_gsub(p, font->gidsubst);
    font->gidsubst = nullptr;
    if (font->owned & PDF_OWN_METADATA)
        pdc_xmp_delete(font->metadata);
    font->metadata = nullptr;
    free_owned(pdc, font, PDF_OWN_FALLBACKFONTS, reinterpret_cast<void **>(&font->fallbackfonts));
    free_owned(pdc, font, PDF_OWN_FORCECHARS, reinterpret_cast<void **>(&font->forcechars));
    font->nfallbackfonts = 0;
    font->nforcechars = 0;
    // Without the bit the table lies inside the font image and is no allocation of its own.
    if (font->owned & PDF_OWN_GSUB)
        pdc_free(pdc, const_cast<pdc_byte *>(font->gsub));
    font->gsub = nullptr;
    font->gsublength = 0;
    if ((font->owned & PDF_OWN_UVS) && font->uvs != nullptr)
    {
        // The two tables of each record are separate allocations and go before the array that
        // points to them.
        for (int i = 0; i < font->nuvs; ++i)
        {
            pdc_free(pdc, font->uvs[i].defaultUVS);
            pdc_free(pdc, font->uvs[i].nonDefaultUVS);
        }
        pdc_free(pdc, font->uvs);
    }
    font->uvs = nullptr;
    font->nuvs = 0;
    // The number can be given back only while there is an output and a document it belongs to.
    if (font->obj_id != -1 && p->out != nullptr && p->document != nullptr)
        pdc_free_objid(p->out, font->obj_id);
    font->obj_id = -1;
    font->usage = 0;
    font->owned = 0;
}

// Makes a kept font look freshly loaded to the next document: usage 0x17 becomes 0x03. The object
// number is only forgotten, since it belonged to the finished document.
void pdf_reset_kept_font(PDF *, pdf_font *font)
{
    font->usage &= ~(PDF_FONT_USED | PDF_FONT_FIELD | PDF_FONT_VISIBLE);
    font->obj_id = -1;
}

// The font indexes hold nothing.
static void reset_font_indexes(pdf_font_state *fs)
{
    // Only forgets the pointers; pdf_delete_fonts frees the arrays before calling this.
    fs->t3names = nullptr;
    fs->t3names_size = 0;
    fs->t3names_count = 0;
    fs->fontnames = nullptr;
    fs->fontnames_size = 0;
    fs->fontnames_count = 0;
    fs->fonthits = nullptr;
    fs->fonthits_size = 0;
    fs->fontnames_stale = 0;
}

// Leaves fonts_number and fonts_free alone. A caller that goes on loading fonts must set both to
// 0, or the next search would look up old slots in a new, empty vector.
void pdf_delete_fonts(PDF *p)
{
    pdf_font_state *fs = p->font_state;
    if (fs == nullptr)
        return;
    pdc_vtr_delete(fs->fonts);
    fs->fonts = nullptr;
    pdc_free(p->pdc, fs->t3names);
    pdc_free(p->pdc, fs->fontnames);
    pdc_free(p->pdc, fs->fonthits);
    reset_font_indexes(fs);
    // the CMap slots belong to the fonts
    fnt_delete_cmapstack(fs->cmapstack);
    fs->cmapstack = nullptr;
}

fnt_cmapstack *pdf_get_cmapstack(PDF *p)
{
    pdf_font_state *fs = pdf_font_state_of(p);
    if (fs->cmapstack == nullptr)
        fs->cmapstack = fnt_new_cmapstack(p->pdc);
    return fs->cmapstack;
}

fnt_cmapstack *pdf_font_cmapstack(PDF *p)
{
    return pdf_state_member(p->font_state, &pdf_font_state::cmapstack);
}

void pdf_cleanup_document_fonts(PDF *p)
{
    // the shared encoding number belonged to the finished document
    p->encoding_id = -1;
    // Reset before the early return, because the shared encoding dictionary can be written without
    // any font loaded.
    pdf_font_state *fs = p->font_state;
    if (fs != nullptr)
        fs->encoding_written = 0;
    if (fs == nullptr || fs->fonts == nullptr)
        return;
    bool kept = false;
    for (int slot = 0; slot < p->fonts_number; ++slot)
    {
        pdf_font *font = pdf_get_font(p, slot);
        if (!(font->usage & PDF_FONT_INUSE))
            continue;
        if (font->usage & PDF_FONT_KEPT)
        {
            pdf_reset_kept_font(p, font);
            kept = true;
        }
        else
            pdf_cleanup_font(p, font);
    }
    // Any slot may have become free. If 0 and 2 are kept and 1 is released, the count stays 3, the
    // kept fonts keep their slots, and the next load takes 1.
    fs->fonts_free = 0;
    if (!kept)
    {
        pdf_delete_fonts(p);
        p->fonts_number = 0;
    }
    else
        pdf_forget_closed_fallback_fonts(p);
}

// Longer names are cut by some readers.
#define PDF_MAX_PSNAME 63

// Whether a byte may stand in a PostScript font name written as a PDF name.
static bool psname_byte(unsigned char c)
{
    // Leaves 0x21 to 0x7E without the PDF delimiters and "#", which starts an escape in a PDF
    // name. The lower bound also keeps 0 out of strchr, which would find the terminator.
    return c > 0x20 && c < 0x7F && strchr("()<>[]{}/%#", c) == nullptr;
}

// A name "My Font(1)" fails at the space and becomes "MyFont1"; an otherwise good name of 70 bytes
// is cut to 63.
void pdf_check_font_name(PDF *p, pdf_font *font, const char *apiname)
{
    const char *name = font->ft.name != nullptr ? font->ft.name : "";
    size_t n = strlen(name), k = 0;
    while (k < n && psname_byte((unsigned char)name[k]))
        ++k;
    if (n > 0 && k == n && n <= PDF_MAX_PSNAME)
        return;
    // the bytes that may stand, from the file's name or else the client's
    char derived[PDF_MAX_PSNAME + 1];
    size_t len = 0;
    const char *sources[] = {name, apiname != nullptr ? apiname : ""};
    // The client's name is used only when the file's name yields no byte at all; the two are never
    // mixed.
    for (const char *src : sources)
    {
        for (const char *c = src; *c != 0 && len < PDF_MAX_PSNAME; ++c)
            if (psname_byte((unsigned char)*c))
                derived[len++] = *c;
        if (len > 0)
            break;
    }
    if (len == 0)
    {
        memcpy(derived, "Font", 4);
        len = 4;
    }
    derived[len] = 0;
    pdc_logg_cond(p->pdc, 1, trc_font, "	Font name \"%.*s\" written as \"%s\"\n", 128, name,
                  derived);
    // Duplicated before the old name is freed, so a failed allocation leaves the record with a
    // valid name.
    char *copy = pdc_strdup2(p->pdc, derived, len + 1);
    pdc_free(p->pdc, font->ft.name);
    font->ft.name = copy;
}

pdc_bool pdf_font_is_valid(PDF *p, int slot)
{
    const pdf_font_state *fs = p->font_state;
    if (fs == nullptr || fs->fonts == nullptr || slot < 0 || slot >= p->fonts_number)
        return pdc_false;
    // The mask 0x1C0 covers the copy, internal and zombie bits. An internal font is refused only
    // when neither other bit is set: 0x081 gives 0x080 and is invalid, 0x0C1 gives 0x0C0 and
    // passes.
    const pdf_font *font = pdf_get_font(p, slot);
    // a Type 3 parent is reached through the copies that loading it makes
    return (font->usage & PDF_FONT_INUSE) && !(font->owned & PDF_OWN_T3FONT) &&
           (font->usage & 0x1C0) != PDF_FONT_INTERNAL;
}

// PDF_FONT_HASCOPIES counts as use, so pdf__close_font refuses such a font even if it never showed
// text.
pdc_bool pdf_font_is_used(PDF *, const pdf_font *font)
{
    return (font->usage & (PDF_FONT_USED | PDF_FONT_FIELD | PDF_FONT_HASCOPIES)) != 0;
}

void pdf__close_font(PDF *p, int slot)
{
    pdf_check_handle(p, slot, pdc_fonthandle);
    pdf_font *font = pdf_get_font(p, slot);
    if (pdf_font_is_used(p, font))
        pdc_error(p->pdc, PDF_E_FONT_CANNOT_CLOSED_ALREADY,
                  pdc_errprintf(p->pdc, "%d", pdc_get_client_handle(p->pdc, slot)), nullptr,
                  nullptr, nullptr);
    // Other fonts' forced characters borrow glyph names from this font, so they must let go before
    // the cleanup frees them.
    pdf_forget_fallback_font(p, slot);
    pdf_forget_text_font(p, slot);
    pdf_cleanup_font(p, font);
    // style copies share the closed font's data
    pdf_font_state *fs = p->font_state;
    // All slots are searched because a copy may sit below its master: closing 5 with a copy in 2
    // lowers fonts_free to 2.
    for (int i = 0; i < p->fonts_number; ++i)
    {
        pdf_font *f = pdf_get_font(p, i);
        if ((f->usage & PDF_FONT_ZOMBIE) && f->masterfont == slot)
        {
            pdf_cleanup_font(p, f);
            if (i < fs->fonts_free)
                fs->fonts_free = i;
        }
    }
    if (slot < fs->fonts_free)
        fs->fonts_free = slot;
}

void pdf_mark_font_used(PDF *p, int slot)
{
    pdf_font *font = pdf_get_font(p, slot);
    font->usage |= PDF_FONT_USED;
    int scope = pdf_get_state(p);
    // The usage bit is set in every scope, but in object and document scope the font is not
    // entered as a resource.
    if (scope != pdf_state_object && scope != pdf_state_document)
        pdf_set_resource_used(p, pdf_res_font, slot);
}
