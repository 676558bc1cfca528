// OPI dictionaries: the description of the high-resolution image an image stands in for,
// version 1.3 and 2.0, each an object of its own written just before the image.
#include "image/pdf_image_priv.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "api/pdf_lib.h"
#include "core/pdc_util.h"
#include "options/pdc_optlist.h"

// Handles the OPI option lists of an image in two passes. pdf_parse_opi_optlist parses and checks
// the lists and reserves an object id for each, keeping nothing of the parse but the ids in the
// image. pdf_put_opi_dicts later parses the same strings again and writes one dictionary per id,
// and pdf_put_opi_ref writes the references to them. An id of -1 means no dictionary, so parsing
// has to come first and the strings must stay unchanged until the dictionaries are written. The
// put functions rely on what the check functions have already accepted.
constexpr pdc_keyword_entry pdf_opicolortype_keylist[] = {
    {"Process", 0}, {"Spot", 1}, {"Separation", 2}, {nullptr, 0}};
// The codes are used as bare numbers further down: 2 (monochrome) in check_opi20 here, and 1
// (Spot) of the table above in put_opi13. Renumbering an entry means changing those tests too.
constexpr pdc_keyword_entry pdf_opiinktype_keylist[] = {
    {"full_color", 0}, {"registration", 1}, {"monochrome", 2}, {nullptr, 0}};
static_assert(pdc_keytable_ok(pdf_opicolortype_keylist) && pdc_keytable_ok(pdf_opiinktype_keylist));

#define REQ PDC_OPTF_REQUIRED

// Holds the limits that a single option can state by itself. ALDImageColor is a string list
// because it mixes four numbers with a name, so its numbers have to be checked in check_opi13, as
// do the rules that span several values.
static constexpr pdc_option_def pdf_opi13_options[] = {
    {"normalizefilename", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ALDImageFilename", pdc_stringlist, REQ, 1, 1, 1.0, 1024.0, nullptr, 0},
    {"ALDImageID", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"ALDObjectComments", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"ALDImageDimensions", pdc_integerlist, REQ, 2, 2, 1.0, 2147483647.0, nullptr, 0},
    {"ALDImageCropRect", pdc_integerlist, REQ, 4, 4, 0.0, 2147483647.0, nullptr, 0},
    {"ALDImageCropFixed", pdc_doublelist, 0, 4, 4, 0.0, 2147483647.0, nullptr, 0},
    {"ALDImagePosition", pdc_doublelist, REQ, 8, 8, 0.0, 1e18, nullptr, 0},
    {"ALDImageResolution", pdc_doublelist, 0, 2, 2, 1.0, 2147483647.0, nullptr, 0},
    {"ALDImageColorType", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_opicolortype_keylist, 0},
    {"ALDImageColor", pdc_stringlist, 0, 5, 5, 1.0, 32.0, nullptr, 0},
    {"ALDImageTint", pdc_doublelist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
    {"ALDImageOverprint", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ALDImageType", pdc_integerlist, 0, 2, 2, 1.0, 8.0, nullptr, 0},
    {"ALDImageGrayMap", pdc_integerlist, 0, 1, 256, 0.0, 65535.0, nullptr, 0},
    {"ALDImageTransparency", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ALDImageAsciiTag", pdc_stringlist, PDC_OPTF_EVENCOUNT, 2, 256, 1.0, 65535.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_opi13_options));

// ImageDimensions carries a flag that ties it to the entry before it, so it has to stay directly
// behind ImageCropRect. The reverse dependency, dimensions without a crop rectangle, is caught in
// check_opi20.
static constexpr pdc_option_def pdf_opi20_options[] = {
    {"normalizefilename", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ImageFilename", pdc_stringlist, REQ, 1, 1, 1.0, 1024.0, nullptr, 0},
    {"MainImage", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    {"TIFFASCIITag", pdc_stringlist, PDC_OPTF_EVENCOUNT, 2, 256, 1.0, 65535.0, nullptr, 0},
    {"ImageCropRect", pdc_doublelist, 0, 4, 4, 0.0, 2147483647.0, nullptr, 0},
    {"ImageDimensions", pdc_doublelist, PDC_OPTF_NEEDEDAFTERPREV, 2, 2, 1.0, 2147483647.0, nullptr,
     0},
    {"ImageOverprint", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ImageInks", pdc_stringlist, PDC_OPTF_ODDCOUNT, 1, 256, 1.0, 65535.0, nullptr, 0},
    {"IncludedImageDimensions", pdc_integerlist, 0, 2, 2, 1.0, 65535.0, nullptr, 0},
    {"IncludedImageQuality", pdc_doublelist, 0, 1, 1, 1.0, 3.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_opi20_options));
#undef REQ

static bool is_integer(const char *s)
{
    char *end = nullptr;
    // The whole string must be consumed: "270" passes, "270a" stops at the a, and an empty string
    // fails because end never moves past s.
    strtol(s, &end, 10);
    return end != s && *end == 0;
}

// Tag lists: pairs of a TIFF tag number and a text. 0 with 1410 recorded.
static int check_tags(pdc_core *pdc, const char *name, char **v, int n)
{
    // Only the even positions are looked at, since the odd ones hold free text. The even-count
    // flag in both option tables guarantees that each number has its text.
    for (int i = 0; i < n; i += 2)
        if (!is_integer(v[i]))
        {
            pdc_set_errmsg(pdc, 1410, name, pdc_errprintf(pdc, "%.256s", v[i]), nullptr, nullptr);
            return 0;
        }
    return 1;
}

// A number from 0 to 1 in text. 0 with 1412, 1416 or 1418 recorded.
static int check_unit(pdc_core *pdc, const char *name, const char *text)
{
    double d = 0;
    // Text that is no number and a number out of range get separate messages; "1.2", for example,
    // records 1418 with the upper bound "1.0".
    if (!pdc_str2double(text, &d))
    {
        pdc_set_errmsg(pdc, 1412, name, pdc_errprintf(pdc, "%.256s", text), nullptr, nullptr);
        return 0;
    }
    if (d < 0 || d > 1)
    {
        pdc_set_errmsg(pdc, d < 0 ? 1416 : 1418, name, pdc_errprintf(pdc, "%.256s", text),
                       d < 0 ? "0.0" : "1.0", nullptr);
        return 0;
    }
    return 1;
}

// Checks the rules between the values of a parsed 2.0 list. Returns 1 if they hold and 0 with an
// error recorded; options that are absent are passed over.
static int check_opi20(pdc_core *pdc, pdc_option_result *r)
{
    char **v = nullptr;
    int n = pdc_get_optvalues("TIFFASCIITag", r, nullptr, &v);
    if (n > 0 && !check_tags(pdc, "TIFFASCIITag", v, n))
        return 0;
    double dim[2], crop[4];
    // Dimensions make sense only together with a crop rectangle, which must then lie inside them.
    // A crop rectangle alone is not compared with anything here.
    if (pdc_get_optvalues("ImageDimensions", r, dim, nullptr))
    {
        if (!pdc_get_optvalues("ImageCropRect", r, crop, nullptr))
        {
            pdc_set_errmsg(pdc, 1428, "ImageCropRect", nullptr, nullptr, nullptr);
            return 0;
        }
        // The rectangle needs a positive width and height and may touch the image edges. With
        // dimensions 100 by 50, the crop 0 0 100 50 passes, while 10 0 10 50 fails because its
        // width is zero.
        if (!(crop[0] >= 0 && crop[0] < crop[2] && crop[2] <= dim[0] && crop[1] >= 0 &&
              crop[1] < crop[3] && crop[3] <= dim[1]))
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_OPTION_BAD_RECTANGLE, "ImageCropRect", nullptr, nullptr,
                           nullptr);
            return 0;
        }
    }
    n = pdc_get_optvalues("ImageInks", r, nullptr, &v);
    if (n > 0)
    {
        int kind = pdc_get_keycode_ci(v[0], pdf_opiinktype_keylist);
        if (kind == PDC_KEY_NOTFOUND)
        {
            pdc_set_errmsg(pdc, 1414, "ImageInks", pdc_errprintf(pdc, "%.256s", v[0]), nullptr,
                           nullptr);
            return 0;
        }
        // Monochrome is followed by pairs of ink name and tint, so the shortest valid list has
        // three values, such as monochrome, Black, 0.5. The odd-count flag in the table rules out
        // an incomplete pair.
        if (kind == 2)
        {
            if (n < 3)
            {
                pdc_set_errmsg(pdc, 1402, "ImageInks", "3", nullptr, nullptr);
                return 0;
            }
            // Tints sit at the even positions from 2 on; the ink names between them are not
            // checked.
            for (int i = 2; i < n; i += 2)
                if (!check_unit(pdc, "ImageInks", v[i]))
                    return 0;
        }
        else if (n != 1)
        {
            // The other two kinds stand alone, so any ink after them is an error.
            pdc_set_errmsg(pdc, 1404, "ImageInks", "1", nullptr, nullptr);
            return 0;
        }
    }
    return 1;
}

// Checks the 1.3 rules that the option table cannot express, with the same return convention as
// check_opi20.
static int check_opi13(pdc_core *pdc, pdc_option_result *r)
{
    double pos[8];
    // The eight numbers are four x y corners. The side from the first to the second corner is
    // compared with the side from the fourth to the third, separately in x and y and without sign.
    // 0 0 0 50 100 50 100 0 passes with extents 0 and 50 on both sides; ending in 100 10 would
    // give 50 against 40 and fail. The tolerance absorbs rounding.
    if (pdc_get_optvalues("ALDImagePosition", r, pos, nullptr))
    {
        // opposite sides of equal extent
        if (fabs(fabs(pos[2] - pos[0]) - fabs(pos[4] - pos[6])) > 1e-6 ||
            fabs(fabs(pos[3] - pos[1]) - fabs(pos[5] - pos[7])) > 1e-6)
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_OPTION_BAD_RECTANGLE, "ALDImagePosition", nullptr,
                           nullptr, nullptr);
            return 0;
        }
    }
    char **v = nullptr;
    // The first four values are the colour components; the fifth is the colour's name and may be
    // any text the table admits.
    if (pdc_get_optvalues("ALDImageColor", r, nullptr, &v) == 5)
        for (int i = 0; i < 4; ++i)
            if (!check_unit(pdc, "ALDImageColor", v[i]))
                return 0;
    int type[2];
    if (pdc_get_optvalues("ALDImageType", r, type, nullptr))
    {
        // The table only limits both numbers to 1 through 8, so values in between, such as 2, have
        // to be refused here.
        if (type[0] != 1 && type[0] != 3 && type[0] != 4)
        {
            pdc_set_errmsg(pdc, 1410, "ALDImageType", pdc_errprintf(pdc, "%d", type[0]), nullptr,
                           nullptr);
            return 0;
        }
        if (type[1] != 1 && type[1] != 4 && type[1] != 8)
        {
            pdc_set_errmsg(pdc, 1410, "ALDImageType", pdc_errprintf(pdc, "%d", type[1]), nullptr,
                           nullptr);
            return 0;
        }
        // Only the count is needed, so no values are fetched. The map must have one entry for each
        // sample value: 2, 16 or 256 for a second type number of 1, 4 or 8. That number has been
        // checked above, before it is used as a shift.
        int n = pdc_get_optvalues("ALDImageGrayMap", r, nullptr, nullptr);
        if (n > 0 && n != 1 << type[1])
        {
            pdc_set_errmsg(pdc, PDF_E_IMAGE_OPTION_NUMBER_VALUES, "ALDImageGrayMap",
                           pdc_errprintf(pdc, "%d", 1 << type[1]), nullptr, nullptr);
            return 0;
        }
    }
    int n = pdc_get_optvalues("ALDImageAsciiTag", r, nullptr, &v);
    return n > 0 ? check_tags(pdc, "ALDImageAsciiTag", v, n) : 1;
}

int pdf_parse_opi_optlist(PDF *p, pdf_image *img)
{
    pdc_core *pdc = p->pdc;
    // Comes before the PDF/X test so that images without OPI information are still accepted there.
    if (img->opi13 == nullptr && img->opi20 == nullptr)
        return 1;
    if (p->pdfx != 0)
    {
        pdc_set_errmsg(pdc, PDF_E_PDFX_OPI_IMAGES_TEMPLATES,
                       pdc_errprintf(pdc, " ('%s')", pdf_get_image_filename(p, img)), nullptr,
                       nullptr, nullptr);
        return 0;
    }
    // both versions describe the image: each list is checked and gets an object of its own
    for (int v = 0; v < 2; ++v)
    {
        const char *list = v == 0 ? img->opi13 : img->opi20;
        if (list == nullptr)
            continue;
        // The result serves the checks only and is not stored in the image.
        pdc_option_result *r = pdc_parse_optionlist(
            pdc, list, v == 0 ? pdf_opi13_options : pdf_opi20_options, img->errorpolicy != 0);
        if (r == nullptr || !(v == 0 ? check_opi13(pdc, r) : check_opi20(pdc, r)))
            return 0;
    }
    // Ids are reserved only after both lists have passed, so a bad 2.0 list does not leave an id
    // behind for a good 1.3 list.
    if (img->opi13 != nullptr)
        img->opi_id = pdc_alloc_id(p->out);
    if (img->opi20 != nullptr)
        img->opi20_id = pdc_alloc_id(p->out);
    return 1;
}

// The value of a text option under `key`; nothing for an empty one.
static void put_text_option(PDF *p, pdc_option_result *r, const char *name, const char *key)
{
    char **s = nullptr;
    // The count is tested first because s stays null when the option is absent.
    if (!pdc_get_optvalues(name, r, nullptr, &s) || *s[0] == 0)
        return;
    pdc_puts(p->out, key);
    pdf_put_hypertext(p, s[0]);
}

static void put_filespec(PDF *p, pdc_option_result *r, const char *name)
{
    pdc_output *out = p->out;
    char **v = nullptr;
    // The count needs no test because both tables mark the file name option as required.
    pdc_get_optvalues(name, r, nullptr, &v);
    // Stays 0 when the option is not given, which selects the plain text form of the name.
    int norm = 0;
    pdc_get_optvalues("normalizefilename", r, &norm, nullptr);
    pdc_puts(out, "/F<</Type/Filespec/F");
    if (norm)
        pdf_put_pdffilename(p, v[0]);
    else
        pdf_put_hypertext(p, v[0]);
    // /UF is added to /F and does not replace it, so readers that know only /F still find the
    // file.
    if (p->compatibility >= 170)
    {
        pdc_puts(out, "/UF");
        pdf_put_pdfunifilename(p, v[0]);
    }
    pdc_puts(out, ">>");
}

// Writes the pairs as one flat array in which number and text alternate: the values 270 and Title
// become the number 270 followed by the text Title. No array is written when there are no tags.
static void put_tags(PDF *p, pdc_option_result *r, const char *name)
{
    char **v = nullptr;
    int n = pdc_get_optvalues(name, r, nullptr, &v);
    if (n <= 0)
        return;
    pdc_puts(p->out, "/Tags[");
    for (int i = 0; i + 1 < n; i += 2)
    {
        // atoi is enough here, as check_tags has already refused anything that is not an integer.
        pdc_printf(p->out, "%d ", atoi(v[i]));
        pdf_put_hypertext(p, v[i + 1]);
    }
    pdc_puts(p->out, "]");
}

// The dictionary's type and version, and the file it names.
static void put_opi_head(PDF *p, pdc_option_result *r, const char *version, const char *file)
{
    // The version argument is ready-made dictionary text including its keys, and goes out
    // unchanged right after the opening brackets.
    pdc_puts(p->out, version);
    put_filespec(p, r, file);
}

static void put_opi13(PDF *p, pdc_option_result *r)
{
    pdc_output *out = p->out;
    put_opi_head(p, r, "/Type/OPI/Version 1.3", "ALDImageFilename");
    put_text_option(p, r, "ALDImageID", "/ID");
    put_text_option(p, r, "ALDObjectComments", "/Comments");
    // These buffers are reused for one option after another and are sized for the largest, four
    // integers for the crop rectangle and eight doubles for the position. An option with more
    // values needs a larger buffer or the pointer form used for the gray map.
    int iv[4];
    double dv[8];
    if (pdc_get_optvalues("ALDImageDimensions", r, iv, nullptr))
        pdc_printf(out, "/Size[%d %d]", iv[0], iv[1]);
    if (pdc_get_optvalues("ALDImageCropRect", r, iv, nullptr))
        pdc_printf(out, "/CropRect[%d %d %d %d]", iv[0], iv[1], iv[2], iv[3]);
    if (pdc_get_optvalues("ALDImageCropFixed", r, dv, nullptr))
        pdc_printf(out, "/CropFixed[%f %f %f %f]", dv[0], dv[1], dv[2], dv[3]);
    if (pdc_get_optvalues("ALDImagePosition", r, dv, nullptr))
        pdc_printf(out, "/Position[%f %f %f %f %f %f %f %f]", dv[0], dv[1], dv[2], dv[3], dv[4],
                   dv[5], dv[6], dv[7]);
    if (pdc_get_optvalues("ALDImageResolution", r, dv, nullptr))
        pdc_printf(out, "/Resolution[%f %f]", dv[0], dv[1]);
    // Spot, code 1, is what a reader assumes when the entry is missing, so it is not written. The
    // same holds below for a tint of 1, overprint false and transparency true.
    if (pdc_get_optvalues("ALDImageColorType", r, iv, nullptr) && iv[0] != 1)
        pdc_printf(out, "/ColorType/%s", pdc_get_keyword(iv[0], pdf_opicolortype_keylist));
    char **s = nullptr;
    if (pdc_get_optvalues("ALDImageColor", r, nullptr, &s) == 5)
    {
        pdc_puts(out, "/Color[");
        for (int i = 0; i < 4; ++i)
        {
            double d = 0;
            // The result can be ignored because check_unit has accepted the same text before.
            pdc_str2double(s[i], &d);
            pdc_printf(out, "%f ", d);
        }
        pdf_put_hypertext(p, s[4]);
        pdc_puts(out, "]");
    }
    if (pdc_get_optvalues("ALDImageTint", r, dv, nullptr) && dv[0] != 1.0)
        pdc_printf(out, "/Tint %f", dv[0]);
    if (pdc_get_optvalues("ALDImageOverprint", r, iv, nullptr) && iv[0])
        pdc_puts(out, "/Overprint true");
    if (pdc_get_optvalues("ALDImageType", r, iv, nullptr))
        pdc_printf(out, "/ImageType[%d %d]", iv[0], iv[1]);
    int *map = nullptr;
    // With up to 256 entries the map is read through a pointer into the parsed result, not copied
    // into iv.
    int n = pdc_get_optvalues("ALDImageGrayMap", r, nullptr, &map);
    if (n > 0)
    {
        pdc_puts(out, "/GrayMap[");
        // Breaks the line after every 16 numbers. The test for the last entry comes first, so a
        // map of 16 ends in the closing bracket and not in a bare line break.
        for (int i = 0; i < n; ++i)
            pdc_printf(out, "%d%s", map[i], i == n - 1 ? "]\n" : (i % 16 == 15 ? "\n" : " "));
    }
    if (pdc_get_optvalues("ALDImageTransparency", r, iv, nullptr) && !iv[0])
        pdc_puts(out, "/Transparency false");
    put_tags(p, r, "ALDImageAsciiTag");
}

// Counterpart of put_opi13 for the 2.0 keys; here too, options that were not given leave no entry.
static void put_opi20(PDF *p, pdc_option_result *r)
{
    pdc_output *out = p->out;
    put_opi_head(p, r, "/Type/OPI/Version 2", "ImageFilename");
    put_text_option(p, r, "MainImage", "/MainImage");
    put_tags(p, r, "TIFFASCIITag");
    int iv[2];
    double dv[4];
    if (pdc_get_optvalues("ImageDimensions", r, dv, nullptr))
        pdc_printf(out, "/Size[%f %f]", dv[0], dv[1]);
    if (pdc_get_optvalues("ImageCropRect", r, dv, nullptr))
        pdc_printf(out, "/CropRect[%f %f %f %f]", dv[0], dv[1], dv[2], dv[3]);
    if (pdc_get_optvalues("ImageOverprint", r, iv, nullptr) && iv[0])
        pdc_puts(out, "/Overprint true");
    char **s = nullptr;
    int n = pdc_get_optvalues("ImageInks", r, nullptr, &s);
    if (n > 0)
    {
        pdc_puts(out, "/Inks");
        // A single value is written as a bare name; only monochrome with its inks needs an array.
        // The same condition must guard the closing bracket below.
        if (n > 1)
            pdc_puts(out, "[");
        pdc_put_pdfname(out, s[0], strlen(s[0]));
        // Starts behind the kind and takes ink name and tint together, so a list of one value
        // skips the loop.
        for (int i = 1; i + 1 < n; i += 2)
        {
            double d = 0;
            pdf_put_hypertext(p, s[i]);
            pdc_str2double(s[i + 1], &d);
            pdc_printf(out, " %f", d);
        }
        if (n > 1)
            pdc_puts(out, "]");
    }
    if (pdc_get_optvalues("IncludedImageDimensions", r, iv, nullptr))
        pdc_printf(out, "/IncludedImageDimensions[%d %d]", iv[0], iv[1]);
    if (pdc_get_optvalues("IncludedImageQuality", r, dv, nullptr))
        pdc_printf(out, "/IncludedImageQuality %f", dv[0]);
}

// Writes complete objects, so it must run while no other object is open, and after
// pdf_parse_opi_optlist has set the ids.
void pdf_put_opi_dicts(PDF *p, pdf_image *img)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    for (int v = 0; v < 2; ++v)
    {
        int id = v == 0 ? img->opi_id : img->opi20_id;
        if (id == -1)
            continue;
        // The list has been accepted once already, which is why the result goes on to the put
        // functions without another check.
        pdc_option_result *r = pdc_parse_optionlist(
            pdc, v == 0 ? img->opi13 : img->opi20, v == 0 ? pdf_opi13_options : pdf_opi20_options,
            pdc_true);
        pdc_begin_obj(out, id);
        pdc_puts(out, "<<");
        if (v == 0)
            put_opi13(p, r);
        else
            put_opi20(p, r);
        pdc_puts(out, ">>\n");
        pdc_end_obj(out);
    }
}

// Adds an entry to the dictionary currently being written, with one key per version pointing to
// the reserved ids.
void pdf_put_opi_ref(PDF *p, const pdf_image *img)
{
    // Without this test an image with no OPI information would get an empty /OPI dictionary.
    if (img->opi_id == -1 && img->opi20_id == -1)
        return;
    pdc_output *out = p->out;
    pdc_puts(out, "/OPI<<");
    if (img->opi_id != -1)
        pdc_objref(out, "/1.3", img->opi_id);
    if (img->opi20_id != -1)
        pdc_objref(out, "/2.0", img->opi20_id);
    pdc_puts(out, ">>");
}
