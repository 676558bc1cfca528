// The resource name of a font (family, weight, style) and the full name of a font whose
// FontName ends in a truncated italic or oblique style word.
#include "fontfile/tt_truetype.h"

#include <string.h>

#include "core/pdc_util.h"
#include "fontfile/fnt_font.h"

// Style words that name no weight.
static const char *const fnt_noweight_words[] = {"All", "Normal", "Plain", "Regular", "Roman",
                                                 "Unknown"};

static pdc_bool fnt_is_noweight(const char *weight)
{
    for (const char *w : fnt_noweight_words)
        if (pdc_stricmp(weight, w) == 0)
            return pdc_true;
    return pdc_false;
}

// Rebuilds a FontName whose last characters are a cut-off start of style. "Foo-Ital" with "Italic"
// has n = 8 and k = 6, so i runs from 6 down to 3 and matches at 4, giving "Foo-Italic". The lower
// bound leaves out a complete style word, so "Foo-Italic" itself gives 0 and fullname stays as it
// was.
int fnt_create_font_fullname(fnt_font *font, const char *style)
{
    if (font->name == NULL)
        return 0;
    int n = (int)strlen(font->name);
    int k = (int)strlen(style);
    if (n < 3 || n - k < 2)
        return 0;
    // the shortest truncation of at least two characters wins
    for (int i = n - 2; i >= n - k + 1; --i)
    {
        if (strncmp(font->name + i, style, (size_t)(n - i)) == 0)
        {
            size_t len = (size_t)i + (size_t)k + 1;
            char *full = (char *)pdc_malloc(font->pdc, len, "fnt_create_font_fullname");
            memcpy(full, font->name, (size_t)i);
            memcpy(full + i, style, (size_t)k + 1);
            // The old full name is released only after the new text is complete.
            pdc_free(font->pdc, font->fullname);
            font->fullname = full;
            return 1;
        }
    }
    return 0;
}

void fnt_create_fontnames(fnt_font *font, const char *weight, const char *style)
{
    pdc_core *pdc = font->pdc;
    if (weight != NULL && fnt_is_noweight(weight))
        weight = NULL;
    if (font->familyname != NULL)
    {
        // The first 1 is for the terminator, and each optional part adds its length plus one
        // comma. "Foo", "Bold" and "Italic" need 4 + 5 + 7 = 16 bytes.
        size_t len = strlen(font->familyname) + 1;
        if (weight != NULL)
            len += strlen(weight) + 1;
        if (style != NULL)
            len += strlen(style) + 1;
        char *res = (char *)pdc_malloc(pdc, len, "fnt_create_fontnames");
        strcpy(res, font->familyname);
        if (weight != NULL)
        {
            strcat(res, ",");
            strcat(res, weight);
        }
        if (style != NULL)
        {
            strcat(res, ",");
            strcat(res, style);
        }
        pdc_free(pdc, font->resname);
        font->resname = res;
    }
    // "Oblique" is tried only when the name does not end in a truncated "Italic", so at most one
    // of the two calls replaces fullname.
    if (font->name != NULL && !fnt_create_font_fullname(font, "Italic"))
        (void)fnt_create_font_fullname(font, "Oblique");
    if (pdc_logg_is_enabled(pdc, 2, trc_font))
    {
        const char *labels[] = {"FontName", "FullName", "FamilyName", "Weight", "Style", "Resname"};
        const char *values[] = {font->name, font->fullname, font->familyname, weight, style,
                                font->resname};
        // The bound must equal the length of both arrays above, which are matched by position.
        for (int i = 0; i < 6; ++i)
            if (values[i] != NULL)
                pdc_logg(pdc, "\t%s=%s\n", labels[i], values[i]);
    }
}
