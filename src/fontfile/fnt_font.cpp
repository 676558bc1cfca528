// Creation, sizing, clearing and release of the font-file record.
#include "fontfile/fnt_font.h"

#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"

// Gives a font record its defaults, allocates, empties and copies its tables, and releases what it
// owns. A bit in the record's flags tells whether the table behind a pointer belongs to the
// record; a table with a clear bit is shared and is neither freed nor written here. Initialisation
// comes first, and the glyph and CID counts must be set before tables are allocated, because sizes
// are taken from them. Clearing allocates what is missing through the same allocator. Cleanup sets
// freed pointers to null, so it can be repeated.
void fnt_init_font_metric(fnt_font_metric *m)
{
    m->name = nullptr;
    m->flags = 0;
    m->type = fnt_unknownType;
    m->charcoll = 0;
    m->italicAngle = 0.0;
    m->isFixedPitch = 0;
    // The marker is -32767 and is held here as a double, while the height fields below hold it as
    // an int. Zero can't serve as the marker because it is a legitimate coordinate.
    m->llx = m->lly = m->urx = m->ury = (double) FNT_MISSING_WIDTH;
    m->underlinePosition = -100;
    m->underlineThickness = 50;
    m->capHeight = FNT_MISSING_WIDTH;
    m->xHeight = FNT_MISSING_WIDTH;
    m->ascender = FNT_MISSING_WIDTH;
    m->descender = FNT_MISSING_WIDTH;
    m->StdVW = 0;
    m->StdHW = 0;
    m->defWidth = 250;
}

int fnt_init_font(pdc_core *pdc, fnt_font *font)
{
    // Makes all pointers null and all counts and ownership bits zero, which cleanup relies on. It
    // has to come before the assignments below, since it would wipe them.
    memset(font, 0, sizeof *font);
    font->pdc = pdc;
    fnt_init_font_metric(&font->m);
    font->linegap = FNT_MISSING_WIDTH;
    // Points at static text; cleanup leaves this field alone, so it must not be given memory that
    // needs freeing.
    font->outlineformat = "";
    // With the other four elements zero from the memset, this is the identity matrix.
    font->matrix[0] = 1.0;
    font->matrix[3] = 1.0;
    font->scale = 1.0;
    font->enc = -9;
    font->outenc = -9;
    font->cmap = -1;
    font->nextpua = FNT_PUA_START;
    return 0;
}

// The name has no ownership bit, so any name that isn't null is freed. A metric whose name still
// points at static text must not be passed here.
void fnt_cleanup_font_metric(pdc_core *pdc, fnt_font_metric *m)
{
    if (m->name != nullptr)
    {
        pdc_free(pdc, m->name);
        m->name = nullptr;
    }
}

void fnt_cleanup_fontfile(fnt_font *font)
{
    // The bit stays set after the release; the null pointers are what make a second call do
    // nothing.
    if (!(font->flags & FNT_FILE_OWNED))
        return;
    // An image that came with an open file is released by closing the file, so freeing it as well
    // would release it twice. Only an image without a file is a block of its own.
    if (font->fp != nullptr)
    {
        pdc_fclose(font->fp);
        font->fp = nullptr;
        font->img = nullptr; // belonged to the file
    }
    else if (font->img != nullptr)
    {
        pdc_free(font->pdc, font->img);
        font->img = nullptr;
    }
}

// Frees a table only when its bit is set, and leaves a shared one with its pointer intact. The
// pointer is taken by reference so that the record's own field becomes null.
template <typename T> static void free_owned(fnt_font *font, int bit, T *&ptr)
{
    if ((font->flags & bit) && ptr != nullptr)
    {
        pdc_free(font->pdc, (void *) ptr);
        ptr = nullptr;
    }
}

static void free_text(pdc_core *pdc, char *&text)
{
    if (text != nullptr)
    {
        pdc_free(pdc, text);
        text = nullptr;
    }
}

void fnt_cleanup_font(fnt_font *font)
{
    // A record that was only zero-filled has no core and is passed over, so cleanup may run before
    // fnt_init_font.
    if (font == nullptr || font->pdc == nullptr)
        return;
    pdc_core *pdc = font->pdc;

    fnt_cleanup_font_metric(pdc, &font->m);
    free_text(pdc, font->fullname);
    free_text(pdc, font->filename);
    free_text(pdc, font->familyname);
    free_text(pdc, font->resname);
    free_text(pdc, font->cmapname);

    free_owned(font, FNT_GID2WIDTH, font->gid2width);
    free_owned(font, FNT_GID2VMETRIC, font->gid2vmetric);
    free_owned(font, FNT_GID2UNICODE, font->gid2unicode);
    free_owned(font, FNT_GUNIS, font->gunis);
    free_owned(font, FNT_UNICODE2GID, font->unicode2gid);
    free_owned(font, FNT_INTERVALS, font->intervals);
    free_owned(font, FNT_GLYPHNAME_INDEX, font->glyphname_index);
    free_owned(font, FNT_GID2CODE, font->gid2code);
    free_owned(font, FNT_CODE2GID, font->code2gid);
    free_owned(font, FNT_CODE2UNICODE, font->code2unicode);

    // Two bits are at work: one for the array of 256 pointers, the other for the strings in it.
    // The strings go first, because their addresses are lost with the array.
    if ((font->flags & FNT_CODE2GLYPHNAME) && font->code2glyphname != nullptr)
    {
        if (font->flags & FNT_CODE2GLYPHNAME_OWNED)
            for (int i = 0; i < 256; ++i)
                free_text(pdc, font->code2glyphname[i]);
        pdc_free(pdc, font->code2glyphname);
        font->code2glyphname = nullptr;
    }
    // The loop runs to numglyphs, so that count must still be the one the array was allocated for.
    // A larger value would read past its end.
    if ((font->flags & FNT_GLYPHNAMES) && font->glyphnames != nullptr)
    {
        if (font->flags & FNT_GLYPHNAMES_OWNED)
            for (int i = 0; i < font->numglyphs; ++i)
                free_text(pdc, font->glyphnames[i]);
        pdc_free(pdc, font->glyphnames);
        font->glyphnames = nullptr;
    }

    free_owned(font, FNT_GID2CID, font->gid2cid);
    free_owned(font, FNT_CID2GID, font->cid2gid);
    free_owned(font, FNT_CID2VALUE, font->cid2value);
    free_owned(font, FNT_WIDTHLIST, font->widthlist);
    free_owned(font, FNT_KERNPAIRS, font->kernpairs);
    // The kerning index is a block of its own, and the rows of amounts lie inside it, so freeing
    // the pairs doesn't release either.
    fnt_drop_kernindex(font);

    fnt_cleanup_fontfile(font);
    free_text(pdc, font->name);
}

// Element size and count of a fixed-size array bit; 0 for the growable lists.
static void array_shape(const fnt_font *font, int bit, size_t *size, size_t *count, void ***slot)
{
    // The caller stores the new table through the slot, so the address of a writable field is
    // needed although the record comes in as const.
    fnt_font *f = const_cast<fnt_font *>(font);
    // A negative count is taken as none; cast directly to size_t, -1 would become the largest
    // possible size.
    size_t n = font->numglyphs > 0 ? (size_t) font->numglyphs : 0;
    size_t nc = font->numcids > 0 ? (size_t) font->numcids : 0;
    *size = 0;
    *count = 0;
    // Tables are sized by glyph, by CID, by the 256 codes, or by the fixed direct Unicode range.
    // For a font of 300 glyphs, gid2width gets 300 entries while unicode2gid has 1280 whatever the
    // font.
    switch (bit)
    {
    case FNT_GID2WIDTH: *size = sizeof(pdc_ushort); *count = n; *slot = (void **) &f->gid2width; break;
    case FNT_GID2VMETRIC: *size = sizeof(fnt_vmetric); *count = n; *slot = (void **) &f->gid2vmetric; break;
    case FNT_GID2UNICODE: *size = sizeof(int); *count = n; *slot = (void **) &f->gid2unicode; break;
    case FNT_UNICODE2GID: *size = sizeof(pdc_ushort); *count = FNT_NUM_DIRECT_UNICODES; *slot = (void **) &f->unicode2gid; break;
    case FNT_GLYPHNAMES: *size = sizeof(char *); *count = n; *slot = (void **) &f->glyphnames; break;
    case FNT_GLYPHNAME_INDEX: *size = sizeof(pdc_ushort); *count = n; *slot = (void **) &f->glyphname_index; break;
    case FNT_GID2CODE: *size = sizeof(pdc_byte); *count = n; *slot = (void **) &f->gid2code; break;
    case FNT_CODE2GID: *size = sizeof(pdc_ushort); *count = 256; *slot = (void **) &f->code2gid; break;
    case FNT_CODE2UNICODE: *size = sizeof(int); *count = 256; *slot = (void **) &f->code2unicode; break;
    case FNT_CODE2GLYPHNAME: *size = sizeof(char *); *count = 256; *slot = (void **) &f->code2glyphname; break;
    case FNT_GID2CID: *size = sizeof(pdc_ushort); *count = n; *slot = (void **) &f->gid2cid; break;
    case FNT_CID2GID: *size = sizeof(pdc_ushort); *count = nc; *slot = (void **) &f->cid2gid; break;
    case FNT_CID2VALUE: *size = sizeof(int); *count = nc; *slot = (void **) &f->cid2value; break;
    // A null slot tells the caller that the bit is a growable list, whose size comes from its
    // capacity field.
    default: *slot = nullptr; break;
    }
}

static const int fnt_alloc_order[] = {
    FNT_GID2WIDTH, FNT_GID2VMETRIC, FNT_GID2UNICODE, FNT_GUNIS,      FNT_UNICODE2GID,
    FNT_INTERVALS, FNT_GLYPHNAMES,  FNT_GLYPHNAME_INDEX, FNT_GID2CODE, FNT_CODE2GID,
    FNT_CODE2UNICODE, FNT_CODE2GLYPHNAME, FNT_GID2CID, FNT_CID2GID, FNT_CID2VALUE,
    FNT_WIDTHLIST, FNT_KERNPAIRS,
};

// Existing pointers are overwritten without being freed, so the mask should name only tables the
// record doesn't own yet.
void fnt_alloc_arrays(fnt_font *font, int mask)
{
    static const char fn[] = "fnt_alloc_arrays";
    pdc_core *pdc = font->pdc;
    for (int bit : fnt_alloc_order)
    {
        if (!(mask & bit))
            continue;
        switch (bit)
        {
        case FNT_GUNIS:
            // A count that isn't zero decides the capacity, then a capacity set beforehand, then
            // the default. With numgunis 120 the capacity becomes 120; with no entries and a
            // preset 30 it stays 30; with both zero it is 50. The other three lists follow the
            // same rule.
            if (font->numgunis != 0)
                font->capgunis = font->numgunis;
            else if (font->capgunis == 0)
                font->capgunis = 50;
            font->gunis = nullptr;
            fnt_realloc_arrays(font, bit);
            continue;
        case FNT_INTERVALS:
            if (font->numintervals != 0)
                font->capintervals = font->numintervals;
            else if (font->capintervals == 0)
                font->capintervals = 100;
            font->intervals = nullptr;
            fnt_realloc_arrays(font, bit);
            continue;
        case FNT_WIDTHLIST:
            if (font->numwidthlist != 0)
                font->capwidthlist = font->numwidthlist;
            else if (font->capwidthlist == 0)
                font->capwidthlist = 1000;
            font->widthlist = nullptr;
            fnt_realloc_arrays(font, bit);
            continue;
        case FNT_KERNPAIRS:
            if (font->numkernpairs != 0)
                font->capkernpairs = font->numkernpairs;
            else if (font->capkernpairs == 0)
                font->capkernpairs = 1000;
            // The old pointer may be a shared built-in table, which must not be resized. Null
            // makes the reallocation start a new block.
            font->kernpairs = nullptr;
            fnt_realloc_arrays(font, bit);
            continue;
        default: break;
        }
        size_t size, count;
        void **slot;
        array_shape(font, bit, &size, &count, &slot);
        // A font with no glyphs (or CIDs) still gets a valid, empty array.
        if (count == 0)
            count = 1;
        *slot = pdc_calloc(pdc, pdc_mul_size(pdc, count, size, fn), fn);
        // owned at once, so that cleanup frees it when a later array cannot be had
        font->flags |= bit;
    }
    // Adds the bits of the mask that have no array in the list above, such as
    // FNT_GLYPHNAMES_OWNED.
    font->flags |= mask;
}

// Grows or shrinks one list to `cap` elements of `size` bytes.
static void *resize_list(pdc_core *pdc, void *list, int cap, size_t size)
{
    static const char fn[] = "fnt_realloc_arrays";
    // Keeps the request above zero bytes, since a reallocation to size zero may free the block.
    size_t n = cap > 0 ? (size_t) cap : 1;
    return pdc_realloc(pdc, list, pdc_mul_size(pdc, n, size, fn), fn);
}

// The caller sets the capacity fields first. Entry counts aren't adjusted, so a capacity below the
// count would leave entries counted that no longer exist.
void fnt_realloc_arrays(fnt_font *font, int mask)
{
    pdc_core *pdc = font->pdc;
    if (mask & FNT_GUNIS)
    {
        font->gunis = (fnt_gunimap *) resize_list(pdc, font->gunis, font->capgunis, sizeof(fnt_gunimap));
        font->flags |= FNT_GUNIS;
    }
    if (mask & FNT_INTERVALS)
    {
        font->intervals =
            (fnt_interval *) resize_list(pdc, font->intervals, font->capintervals, sizeof(fnt_interval));
        font->flags |= FNT_INTERVALS;
    }
    if (mask & FNT_WIDTHLIST)
    {
        font->widthlist = (int *) resize_list(pdc, font->widthlist, font->capwidthlist, sizeof(int));
        font->flags |= FNT_WIDTHLIST;
    }
    if (mask & FNT_KERNPAIRS)
    {
        // The block may move. The index remembers the address of the pairs it was made for, so the
        // inline kerning lookups notice the change and stop using it.
        font->kernpairs =
            (fnt_kernpair *) resize_list(pdc, font->kernpairs, font->capkernpairs, sizeof(fnt_kernpair));
        font->flags |= FNT_KERNPAIRS;
    }
    font->flags |= mask;
}

void fnt_clear_arrays(fnt_font *font, int mask)
{
    pdc_core *pdc = font->pdc;
    int missing = 0;
    static const int clearable[] = {FNT_GID2UNICODE, FNT_GUNIS,    FNT_UNICODE2GID, FNT_INTERVALS,
                                    FNT_GLYPHNAMES,  FNT_GID2CODE, FNT_CODE2GID};
    for (int bit : clearable)
    {
        if (!(mask & bit))
            continue;
        size_t size, count;
        void **slot;
        array_shape(font, bit, &size, &count, &slot);
        // A shared table has a pointer but no bit and so counts as missing. It gets replaced by a
        // new one, and the memsets below never write into shared data.
        bool allocated = (font->flags & bit) &&
                         (slot ? *slot != nullptr
                               : (bit == FNT_GUNIS ? font->gunis != nullptr : font->intervals != nullptr));
        if (!allocated)
            missing |= bit;
    }
    if (missing)
        fnt_alloc_arrays(font, missing);

    size_t n = font->numglyphs > 0 ? (size_t) font->numglyphs : 0;
    if (mask & FNT_GID2UNICODE)
    {
        // Private Use values handed out so far belonged to the entries being erased, so the
        // allocator restarts at U+E000 with an empty bit set.
        memset(font->gid2unicode, 0, n * sizeof(int));
        font->numnonpuaunis = 0;
        font->nextpua = FNT_PUA_START;
        memset(font->puaused, 0, sizeof font->puaused);
    }
    if (mask & FNT_GUNIS)
    {
        // The whole capacity is zeroed, not just the used part, and the block is kept for
        // refilling.
        memset(font->gunis, 0, (size_t) font->capgunis * sizeof(fnt_gunimap));
        font->numgunis = 0;
    }
    if (mask & FNT_UNICODE2GID)
        memset(font->unicode2gid, 0, FNT_NUM_DIRECT_UNICODES * sizeof(pdc_ushort));
    if (mask & FNT_INTERVALS)
    {
        memset(font->intervals, 0, (size_t) font->capintervals * sizeof(fnt_interval));
        font->maxunicode = 0;
        font->intervals_unsorted = 0;
        font->numcheckedintervals = 0;
        font->numintervals = 0;
    }
    if (mask & FNT_GLYPHNAMES)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if ((font->flags & FNT_GLYPHNAMES_OWNED) && font->glyphnames[i] != nullptr)
                pdc_free(pdc, font->glyphnames[i]);
            // Borrowed names are dropped without being freed, but the entry becomes null in either
            // case.
            font->glyphnames[i] = nullptr;
        }
        // The index refers to the names just removed, so it can't outlive them.
        if (font->glyphname_index != nullptr && (font->flags & FNT_GLYPHNAME_INDEX))
        {
            pdc_free(pdc, font->glyphname_index);
            font->glyphname_index = nullptr;
        }
    }
    if (mask & FNT_GID2CODE)
        memset(font->gid2code, 0, n * sizeof(pdc_byte));
    if (mask & FNT_CODE2GID)
        memset(font->code2gid, 0, 256 * sizeof(pdc_ushort));
}

// Copies a shared table into an owned one of `count` elements.
static void *own_copy(pdc_core *pdc, const void *shared, size_t count, size_t size)
{
    static const char fn[] = "fnt_make_arrays_owned";
    size_t bytes = pdc_mul_size(pdc, count > 0 ? count : 1, size, fn);
    void *copy = pdc_calloc(pdc, bytes, fn);
    if (shared != nullptr && count > 0)
        memcpy(copy, shared, count * size);
    return copy;
}

// A table is copied only if it is requested, present and not yet owned, so repeated calls cost
// nothing and keep earlier changes.
void fnt_make_arrays_owned(fnt_font *font, int mask)
{
    pdc_core *pdc = font->pdc;
    size_t n = font->numglyphs > 0 ? (size_t) font->numglyphs : 0;
    if ((mask & FNT_GID2WIDTH) && !(font->flags & FNT_GID2WIDTH) && font->gid2width != nullptr)
    {
        // The bit is set only once the copy is in place. If the allocation raises, the record
        // still holds the shared table with its bit clear, and cleanup won't free it.
        font->gid2width = (pdc_ushort *) own_copy(pdc, font->gid2width, n, sizeof(pdc_ushort));
        font->flags |= FNT_GID2WIDTH;
    }
    if ((mask & FNT_GID2UNICODE) && !(font->flags & FNT_GID2UNICODE) && font->gid2unicode != nullptr)
    {
        font->gid2unicode = (int *) own_copy(pdc, font->gid2unicode, n, sizeof(int));
        font->flags |= FNT_GID2UNICODE;
    }
    if ((mask & FNT_GID2CODE) && !(font->flags & FNT_GID2CODE) && font->gid2code != nullptr)
    {
        font->gid2code = (pdc_byte *) own_copy(pdc, font->gid2code, n, sizeof(pdc_byte));
        font->flags |= FNT_GID2CODE;
    }
    if ((mask & FNT_KERNPAIRS) && !(font->flags & FNT_KERNPAIRS) && font->kernpairs != nullptr)
    {
        size_t np = font->numkernpairs > 0 ? (size_t) font->numkernpairs : 0;
        font->kernpairs = (fnt_kernpair *) own_copy(pdc, font->kernpairs, np, sizeof(fnt_kernpair));
        // Must match the block just made, which has room for one pair even when there are none. An
        // index built on the shared pairs no longer matches the new address, so
        // fnt_index_kernpairs is needed to get the fast lookup back.
        font->capkernpairs = (int) (np > 0 ? np : 1);
        font->flags |= FNT_KERNPAIRS;
    }
}
