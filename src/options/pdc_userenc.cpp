// User encodings built slot by slot, the hypertext encoding of the library object and the
// test for Unicode-based CMap names.
#include "options/pdc_userenc.h"

#include <string.h>

#include "core/pdc_errcheck.h"
#include "options/pdc_glyphname.h"

// ---- generator errors
// ----------------------------------------------------------------------------

// The generator's messages that these functions raise. They stand in for the generator's
// error table until it exists: pdc_register_errtab keeps a table 1 that is already there.
static constexpr pdc_error_info pdf_userenc_errors[] = {
    {1, 2608, "Can't change encoding '$1'", nullptr},
    {1, 2610, "Encoding '$1' can't be changed since it has already been used", nullptr},
    {0, 2616, "Glyph name or Unicode value required", nullptr},
    {3, 2618, "Glyph name '$1' for Unicode value U+$2 differs from AGL name '$3'", nullptr},
    {1, 2642, "Bad encoding '$1'", nullptr},
};
constexpr int pdf_userenc_errors_count =
    static_cast<int>(sizeof pdf_userenc_errors / sizeof pdf_userenc_errors[0]);

namespace
{
// Compile-time guard: a message added outside 2000 to 2999 or out of ascending order stops the
// build.
constexpr pdc_errcheck::range generator_range[] = {{2000, 2999}};
static_assert(pdc_errcheck::first_bad_number(pdf_userenc_errors, generator_range) < 0 &&
                  pdc_errcheck::first_bad_template(pdf_userenc_errors) < 0 &&
                  pdc_errcheck::first_bad_count(pdf_userenc_errors) < 0,
              "numbers ascend in the generator block, counts match");
} // namespace

// Makes sure the generator messages can be raised; raises 1000 when they cannot.
static void register_errors(pdc_core *pdc)
{
    pdc_register_errtab(pdc, PDC_ERRTAB_GENERATOR, pdf_userenc_errors, pdf_userenc_errors_count);
    // Registration is checked by asking afterwards, which also accepts a table that was there
    // before.
    if (!pdc_errtab_registered(pdc, PDC_ERRTAB_GENERATOR))
        pdc_error(pdc, 1000, "pdc_register_errtab", pdc_errprintf(pdc, "%zu", sizeof(pdc_errblock)),
                  nullptr, nullptr);
}

// ---- user encodings
// ------------------------------------------------------------------------------

// Names of the special and fixed encoding codes: they can never name a user encoding, since
// a lookup finds their code first.
static bool is_reserved_name(const char *name)
{
    // Walks the codes from pdc_legacy up to, but not including, pdc_firstvarenc. A code with an
    // empty name is passed over; the comparison is case-sensitive.
    for (int enc = pdc_legacy; enc < pdc_firstvarenc; ++enc)
    {
        const char *word = pdc_get_fixed_encoding_name(enc);
        if (*word != 0 && strcmp(word, name) == 0)
            return true;
    }
    return false;
}

// Sets one slot of a user encoding and creates the encoding on first use. The arguments are
// checked first, then glyph name and value are completed from each other, then the encoding is
// found or made, and only then is the slot replaced.
void pdf__encoding_set_char(pdc_core *pdc, const char *encoding, int slot, const char *glyphname,
                            int uv)
{
    register_errors(pdc);
    if (encoding == nullptr || *encoding == 0)
    {
        pdc_error(pdc, 1100, "encoding", nullptr, nullptr, nullptr);
        return;
    }
    if (slot < 0 || slot > 255)
    {
        pdc_error(pdc, 1106, "slot", pdc_errprintf(pdc, "%d", slot), nullptr, nullptr);
        return;
    }
    if (uv < 0 || uv >= 0x10000)
    {
        pdc_error(pdc, 1106, "uv", pdc_errprintf(pdc, "%d", uv), nullptr, nullptr);
        return;
    }
    // An empty name counts as no name, so the tests below need to look for null only.
    if (glyphname != nullptr && *glyphname == 0)
        glyphname = nullptr;
    // A value of 0 means "not given", so at least one of name and value must be there.
    if (glyphname == nullptr && uv == 0)
    {
        pdc_error(pdc, 2616, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (is_reserved_name(encoding))
    {
        pdc_error(pdc, 2608, encoding, nullptr, nullptr, nullptr);
        return;
    }

    // pair glyph name and value
    const char *name = glyphname;
    // Tells later readers of the vector whether the caller supplied the glyph name (1) or it was
    // derived from the value (0).
    char given = 1;
    if (glyphname != nullptr && uv != 0)
    {
        // Both were given. If the value already has a name, a different one only causes a warning
        // and the caller's name is still used. If it has none, the name must not belong to another
        // value already; otherwise the new pair is registered.
        const char *known = pdc_unicode2glyphname(pdc, uv);
        if (known == nullptr)
        {
            int found = pdc_glyphname2unicode(pdc, glyphname);
            // Only a positive result counts as a known value. A name known for U+0041 but passed
            // with uv 0x42 ends in error 1562.
            if (found > 0 && found != uv)
            {
                pdc_error(pdc, 1562, pdc_errprintf(pdc, "%04X", (unsigned)uv), glyphname,
                          pdc_errprintf(pdc, "%04X", (unsigned)found), nullptr);
                return;
            }
            pdc_register_glyphname(pdc, glyphname, uv, pdc_false);
        }
        else if (strcmp(known, glyphname) != 0)
            pdc_warning(pdc, 2618, glyphname, pdc_errprintf(pdc, "%04X", (unsigned)uv), known,
                        nullptr);
    }
    else if (glyphname == nullptr)
    {
        name = pdc_insert_unicode(pdc, uv);
        given = 0;
    }
    else
        uv = pdc_insert_glyphname(pdc, glyphname);

    int codepage = 0;
    int enc = pdc_find_encoding(pdc, encoding, &codepage);
    pdc_encoding_vector *ev;
    // The name is new: the vector is flagged as a user encoding and inserted into the core before
    // its first slot is filled, so later calls find it by name.
    if (enc == pdc_invalidenc)
    {
        ev = pdc_new_encoding(pdc, encoding);
        ev->flags = PDF_USERENC_FLAGS;
        pdc_insert_encoding_vector(pdc, ev, nullptr);
    }
    else
    {
        // Negative codes have no vector. Together with the flag test, this lets only encodings
        // marked PDC_ENC_USER be changed.
        ev = enc >= 0 ? pdc_get_encoding_vector(pdc, enc) : nullptr;
        if (ev == nullptr || !(ev->flags & PDC_ENC_USER))
        {
            pdc_error(pdc, 2608, encoding, nullptr, nullptr, nullptr);
            return;
        }
        // Once marked as used, an encoding is frozen, and further slots are refused with 2610.
        if (ev->flags & PDC_ENC_USED)
        {
            pdc_error(pdc, 2610, encoding, nullptr, nullptr, nullptr);
            return;
        }
    }

    // The copy is made before the old string is released, so name may even point to the string now
    // in the slot. The vector owns its slot strings.
    char *copy = pdc_strdup(pdc, name);
    pdc_free(pdc, const_cast<char *>(ev->chars[slot]));
    ev->chars[slot] = copy;
    ev->codes[slot] = (pdc_ushort)uv;
    ev->given[slot] = given;
    // the reverse lookup and the standard-names mark describe the slots as they were
    pdc_free(pdc, ev->sortedslots);
    // Cleared along with the count, so the freed index cannot be read and no lookup works with old
    // slots.
    ev->sortedslots = nullptr;
    ev->nslots = 0;
    ev->flags &= ~PDC_ENC_STDNAMES;

    pdc_logg_encoding(pdc, ev);
}

// ---- hypertext encoding
// --------------------------------------------------------------------------

void pdf_init_hypertext_state(pdf_hypertext_state *hs, pdc_core *pdc)
{
    memset(hs, 0, sizeof *hs);
    hs->pdc = pdc;
    // pdc_invalidenc marks the encoding as not yet determined; pdf_get_hypertext_encoding resolves
    // it on first use. The zeroed record also leaves the CMap callback null, which switches the
    // CMap lookup off.
    hs->hypertextencoding = pdc_invalidenc;
    hs->hypertextformat = pdc_tf_auto;
}

// Turns a name into an encoding code. A null or empty name means Unicode; otherwise the CMap
// callback is asked first and the core's encodings second. For a CMap that is not Unicode-based,
// *codepage receives its slot.
int pdf_get_hypertextencoding(pdf_hypertext_state *hs, const char *name, int *codepage,
                              pdc_bool verbose)
{
    pdc_core *pdc = hs->pdc;
    int cpdummy;
    if (codepage == nullptr)
        codepage = &cpdummy;
    *codepage = 0;
    if (name == nullptr || *name == 0)
        return pdc_unicode;

    int slot = hs->get_hypertext_cmap != nullptr
                   ? (*hs->get_hypertext_cmap)(hs->cmap_opaque, name, verbose)
                   : -1;
    if (slot < 0)
    {
        int enc = pdc_get_encoding(pdc, name, codepage, verbose);
        // Only real vectors and Unicode are accepted, while a failed lookup is passed on as it is.
        // Any other special code is refused: 2642 is recorded, not raised, and the result is
        // pdc_invalidenc.
        if (enc >= 0 || enc == pdc_unicode || enc == pdc_invalidenc)
            return enc;
        register_errors(pdc);
        pdc_set_errmsg(pdc, 2642, name, nullptr, nullptr, nullptr);
        return pdc_invalidenc;
    }
    if (fnt_is_uni_cmapname(name))
        return pdc_unicode;
    *codepage = slot;
    return pdc_cid;
}

int pdf_get_hypertext_encoding(pdf_hypertext_state *hs, int *codepage)
{
    pdc_core *pdc = hs->pdc;
    // Resolved once and then kept in the record. A failure is not stored, so the next call tries
    // again.
    if (hs->hypertextencoding == pdc_invalidenc)
    {
        // The code page is written straight into the record, so that it stays paired with the
        // stored encoding.
        int enc = pdf_get_hypertextencoding(hs, "auto", &hs->hypertextcodepage, pdc_true);
        if (enc == pdc_invalidenc)
        {
            pdc_rethrow(pdc);
            return enc;
        }
        hs->hypertextencoding = enc;
    }
    if (codepage != nullptr)
        *codepage = hs->hypertextcodepage;

    if (pdc_logg_is_enabled(pdc, 3, trc_encoding))
    {
        int enc = hs->hypertextencoding;
        // with a CMap the code page holds its slot, which is no code-page number
        const char *encname = enc == pdc_cid
                                  ? pdc_get_fixed_encoding_name(enc)
                                  : pdc_get_encoding_name(pdc, enc, hs->hypertextcodepage);
        pdc_logg(pdc,
                 "\t\thypertextformat=%s\n\t\thypertextencoding=%s\n\t\thypertextcodepage=%d\n",
                 pdc_get_textformat(hs->hypertextformat), encname, hs->hypertextcodepage);
    }
    return hs->hypertextencoding;
}

int fnt_is_uni_cmapname(const char *cmapname)
{
    // A plain prefix test with regard to case: "UniJIS-UTF16-H" passes, "uniJIS" does not, and
    // null gives 0.
    return cmapname != nullptr && strncmp(cmapname, "Uni", 3) == 0 ? 1 : 0;
}
