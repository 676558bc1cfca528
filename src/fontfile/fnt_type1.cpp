// PostScript Type 1 font programs: the PFA/PFB test, the attachment of the whole file to a
// font-file record, and the two small parsers over the clear-text part (the built-in
// encoding and the font names). Neither reads past "eexec".
#include "fontfile/fnt_font.h"

#include <limits.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/tt_truetype.h"

// Tells PFA from PFB by the first bytes of a file, attaches a whole file image to a font record,
// and scans the clear text of that image for glyph names and font names. The attachment has to
// come first, because both parsers read the image and length it leaves in the record. Each parser
// runs its own scanner inside a setjmp block and deletes it on the normal and on the error path.
// Strings found go into the record as copies that replace and free the earlier ones. A last helper
// gives a glyph a Unicode value, taking one from the private use area when it has none.
int fnt_test_type1_file(pdc_core *, const pdc_byte *header)
{
    if (memcmp(header, "%!PS", 4) == 0)
        return FNT_KIND_PFA;
    // A PFB file opens with a six-byte segment header: the marker 0x80, the type 1 for text, and
    // four length bytes. The PostScript text therefore starts at byte 6, and the caller must
    // supply at least eight bytes.
    if (header[0] == 0x80 && header[1] == 0x01 && header[6] == '%' && header[7] == '!')
        return FNT_KIND_PFB;
    return 0;
}

void fnt_attach_fontfile(fnt_font *font, int, pdc_file *fp)
{
    // the record owns the file at once, so that a failing read leaves nothing open
    font->fp = fp;
    // Until the size test has passed, the record shows no image and length 0, which both parsers
    // take as nothing to scan. Pointers from an earlier attachment are overwritten here without
    // being released, so the record must not own any on entry.
    font->img = nullptr;
    font->filelen = 0;
    font->flags |= FNT_FILE_OWNED;
    size_t len = 0;
    const pdc_byte *img = pdc_freadall(fp, &len);
    // the record counts in int; a larger file cannot be a font we could embed anyway
    if (len > (size_t) INT_MAX)
    {
        pdc_error(font->pdc, 1000, "fnt_attach_fontfile", nullptr, nullptr, nullptr);
        return;
    }
    // the image belongs to the file; closing it through the record frees both
    font->img = const_cast<pdc_byte *>(img);
    font->filelen = (int) len;
}

// Returns 1 only when "def" or "readonly" follows the encoding array; a named encoding, an absent
// image or the end of the clear text gives 0. For "/Encoding 256 array dup 65 /A put readonly def"
// it stores "A" at 65 and stops at "readonly". Tokens that match no branch, such as "put", are
// passed over.
int fnt_get_type1_glyphnames(fnt_font *font)
{
    pdc_core *pdc = font->pdc;
    pdc_logg_cond(pdc, 2, trc_font, "\tParsing Type1 font \"%s\" for builtin encoding\n",
                  font->name != nullptr ? font->name : "");
    if (font->img == nullptr || font->filelen <= 0)
        return 0;
    // Both locals change after setjmp and are read after a possible longjmp, so without volatile
    // their values would be indeterminate there.
    pdc_scanner *volatile scn = nullptr;
    volatile int result = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        scn = pdc_scn_new(pdc, reinterpret_cast<const char *>(font->img), (size_t) font->filelen,
                          ps_keyword_list, ps_keyword_count);
        bool done = false;
        while (!done)
        {
            int tok = pdc_scn_next_token(scn);
            if (tok == pdc_tok_eof || tok == ps_eexec)
                break;
            if (tok == pdc_tok_name && strcmp(pdc_scn_get_string(scn), "Encoding") == 0)
            {
                tok = pdc_scn_next_token(scn);
                if (tok == pdc_tok_word)
                    break; // StandardEncoding and kin: no array of its own
                if (tok != pdc_tok_integer)
                    continue;
                // The declared size is only logged. What may be stored is decided by the test for
                // codes 0 to 255 further down.
                int n = pdc_scn_get_int(scn);
                if (pdc_scn_next_token(scn) != ps_array)
                    continue;
                pdc_logg_cond(pdc, 2, trc_font, "\tEncoding array of size %d found\n", n);
                if (font->code2glyphname == nullptr)
                {
                    fnt_alloc_arrays(font, FNT_CODE2GLYPHNAME);
                    font->flags |= FNT_CODE2GLYPHNAME_OWNED;
                }
            }
            else if (tok == ps_dup && font->code2glyphname != nullptr)
            {
                // A token that does not fit is already consumed, so the scan resumes with the one
                // after it.
                if (pdc_scn_next_token(scn) != pdc_tok_integer)
                    continue;
                int code = pdc_scn_get_int(scn);
                if (pdc_scn_next_token(scn) != pdc_tok_name)
                {
                    pdc_logg_cond(pdc, 5, trc_font, "\t\t\t%3d (/name not found)\n", code);
                    continue;
                }
                if (code < 0 || code > 255)
                    continue;
                const char *name = pdc_scn_get_string(scn);
                pdc_logg_cond(pdc, 5, trc_font, "\t\t\t%3d /%s\n", code, name);
                // The copy is made before the old name is freed, so an error raised while copying
                // leaves a valid pointer in the slot.
                char *copy = fnt_strdup_name(pdc, name);
                // a code given twice keeps its last name
                pdc_free(pdc, font->code2glyphname[code]);
                font->code2glyphname[code] = copy;
            }
            else if ((tok == ps_def || tok == ps_readonly) && font->code2glyphname != nullptr)
            {
                result = 1;
                done = true;
            }
        }
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_scn_delete(scn);
        pdc_rethrow(pdc);
        return 0;
    }
    pdc_scn_delete(scn);
    return result;
}

// Returns 1 whether or not any name was found. Even a record without an image reaches
// fnt_create_fontnames, then with null weight and style.
int fnt_get_type1_fontnames(fnt_font *font)
{
    pdc_core *pdc = font->pdc;
    pdc_logg_cond(pdc, 2, trc_font, "\tParsing Type1 font file for font names\n");
    pdc_scanner *volatile scn = nullptr;
    char *volatile weight = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        const char *style = nullptr;
        if (font->img != nullptr && font->filelen > 0)
        {
            scn = pdc_scn_new(pdc, reinterpret_cast<const char *>(font->img),
                              (size_t) font->filelen, ps_keyword_list, ps_keyword_count);
            int tok = pdc_scn_next_token(scn);
            // On each pass tok is the token not yet handled, so every path through the body has to
            // fetch another one or the loop would not end.
            while (tok != pdc_tok_eof && tok != ps_eexec)
            {
                if (tok != pdc_tok_name)
                {
                    tok = pdc_scn_next_token(scn);
                    continue;
                }
                // the key's text is overwritten by the value token
                char key[16];
                const char *k = pdc_scn_get_string(scn);
                // Names of up to 15 characters fit with their terminator. Longer ones cannot be
                // one of the four keys, the longest of which has 11.
                if (strlen(k) >= sizeof key)
                {
                    tok = pdc_scn_next_token(scn);
                    continue;
                }
                strcpy(key, k);
                tok = pdc_scn_next_token(scn);
                // The value's token type is tested along with the key. In "/FontName /Foo def" the
                // value is itself a name, so "Foo" is stored and then examined once more as a
                // possible key.
                if (strcmp(key, "FontName") == 0 && tok == pdc_tok_name)
                {
                    char *copy = fnt_strdup_name(pdc, pdc_scn_get_string(scn));
                    pdc_free(pdc, font->name);
                    font->name = copy;
                }
                else if (strcmp(key, "FamilyName") == 0 && tok == pdc_tok_string)
                {
                    char *copy = fnt_strdup_name(pdc, pdc_scn_get_string(scn));
                    pdc_free(pdc, font->familyname);
                    font->familyname = copy;
                }
                else if (strcmp(key, "Weight") == 0 && tok == pdc_tok_string)
                {
                    char *copy = fnt_strdup_name(pdc, pdc_scn_get_string(scn));
                    pdc_free(pdc, weight);
                    weight = copy;
                }
                else if (strcmp(key, "ItalicAngle") == 0 &&
                         (tok == pdc_tok_real || tok == pdc_tok_integer))
                {
                    // The angle may be written as an integer or a real: -12 and -12.5 both give
                    // "Italic", while 0 leaves the style null.
                    double angle = tok == pdc_tok_real ? pdc_scn_get_real(scn)
                                                       : (double) pdc_scn_get_int(scn);
                    if (angle != 0.0)
                        style = "Italic";
                }
                // the value token was consumed unless it is a name (the next key)
                if (tok != pdc_tok_name)
                    tok = pdc_scn_next_token(scn);
            }
        }
        // The scanner is no longer needed here. Clearing the pointer keeps the error path from
        // deleting it a second time if fnt_create_fontnames raises.
        pdc_scn_delete(scn);
        scn = nullptr;
        fnt_create_fontnames(font, weight, style);
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_scn_delete(scn);
        pdc_free(pdc, weight);
        pdc_rethrow(pdc);
        return 0;
    }
    pdc_free(pdc, weight);
    return 1;
}

// Returns the value actually recorded, which differs from the argument when u is 0 or negative. If
// no private use value is available either, nothing is recorded and the result is not positive.
int fnt_add_glyph_unicode(fnt_font *font, int gid, int u)
{
    if (u <= 0)
        u = fnt_get_next_pua(font);
    if (u > 0)
    {
        fnt_set_code_unicode(font, gid, u);
        fnt_set_pua_used(font, u);
        fnt_add_unicode_interval(font, u, (pdc_ushort) gid, pdc_false);
    }
    return u;
}

// The caller owns the result and frees it with pdc_free. The length passed includes the
// terminator, so "Foo" is passed as 4.
char *fnt_strdup_name(pdc_core *pdc, const char *name)
{
    // the terminator and two more zeros: a UTF-16 reading of an odd length still ends
    return pdc_strdup2(pdc, name, strlen(name) + 1);
}
