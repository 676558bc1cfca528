// Font dictionaries of a source document built in memory from the input, then read into
// font-file records. The first byte picks the purpose flags; every further byte is an
// operation: its low three bits the kind (0 number, 1 name, 2 string, 3 dictionary, 4 array,
// 5 end of the open container, 6 reference, 7 stream), the rest the key it is stored under.
// A value outside any container becomes the object named by the next byte.
#include "fontfile/fnt_errtab.h"
#include "fontfile/fnt_pdfsource.h"
#include "fuzz_core.h"

// The upper five bits of an operation byte index this table, and its 32 entries fill that range
// exactly: a 33rd would never be picked. Changing the order changes what saved inputs build.
static const char *const keys[] = {
    "Subtype",   "BaseFont", "Name",       "DescendantFonts", "FontDescriptor", "FontName",
    "Flags",     "FontBBox", "FontWeight", "ItalicAngle",     "Ascent",         "Descent",
    "CapHeight", "XHeight",  "StemV",      "StemH",           "MissingWidth",   "FontFile",
    "FontFile2", "FontFile3", "CIDSystemInfo", "Registry",    "Ordering",       "Supplement",
    "Encoding",  "FontMatrix", "W",        "DW",              "Widths",         "ToUnicode",
    "Type",      "Differences"};

// Bytes 0 to 24 select an entry in add_text and higher ones take raw input, so adding a name
// shifts the meaning of the bytes above it.
static const char *const names[] = {
    "Type0",        "Type1",         "TrueType",      "Type3",         "CIDFontType0",
    "CIDFontType2", "Type1C",        "CIDFontType0C", "OpenType",      "MMType1",
    "Helvetica",    "Arial,Bold",    "Times-Roman",   "HeiseiMin-W3",  "ABCDEF+Times",
    "Identity-H",   "Identity-V",    "UniJIS-UCS2-V", "90ms-RKSJ-H",   "Adobe",
    "Japan1",       "GB1",           " Korea1 ",      "WinAnsiEncoding", ""};

// Besides ordinary metrics there are values at the edges of integer types: 4294967295 is the
// largest unsigned 32-bit number, and the last two lie just outside the signed 32-bit range.
static const double numbers[] = {0,    1,       -1,          4,     32,     0.001,  0.0005,
                                 -0.002, 500,   1000,        700.5, -207.9, 4294967295.0, -4,
                                 1e20, -1e300,  1e300,       2147483648.0, -2147483649.0};

#define NKEYS ((int) (sizeof keys / sizeof keys[0]))
#define NNAMES ((int) (sizeof names / sizeof names[0]))
#define NNUMBERS ((int) (sizeof numbers / sizeof numbers[0]))
#define MAX_DEPTH 16

// A name or string: one of the table, or up to 31 bytes of the input.
static int add_text(fnt_memdoc *doc, vfuzz::Input &in, int container, const char *key, int type)
{
    int b = in.Byte();
    if (b < NNAMES)
        return fnt_memdoc_add(doc, container, key, type, 0, names[b], (int) strlen(names[b]));
    // With 25 names, byte 30 asks for 5 bytes and byte 60 for 35 % 32 = 3. The next check cuts the
    // length to what is left.
    int len = (b - NNAMES) % 32;
    if ((size_t) len > in.size)
        len = (int) in.size;
    const char *text = reinterpret_cast<const char *>(in.data);
    // Moves past the text so that the next operation starts behind it. The saved pointer still
    // marks its start, and as the text has no terminator its length goes along.
    in.data += len;
    in.size -= (size_t) len;
    return fnt_memdoc_add(doc, container, key, type, 0, text, len);
}

// The stack holds the nodes of the open containers, innermost last. Each pass takes at least the
// operation byte, so the loop ends with the input.
static void build(fnt_memdoc *doc, vfuzz::Input &in)
{
    int stack[MAX_DEPTH];
    int depth = 0;
    while (in.size > 0)
    {
        int op = in.Byte();
        int kind = op & 7;
        // Operation 28, for example, has kind 4 (array) and index 3, the key "DescendantFonts".
        const char *key = keys[(op >> 3) % NKEYS];
        if (kind == 5)
        {
            if (depth > 0)
                --depth;
            continue;
        }
        int container = depth > 0 ? stack[depth - 1] : -1;
        // The object byte is read before the bytes of the value itself. Byte 10 gives object 3;
        // inside a container no byte is taken.
        int objnum = container < 0 ? in.Byte() % 8 + 1 : 0;
        int node = -1;
        switch (kind)
        {
        case 0:
        {
            int b = in.Byte();
            // Bytes from 19 up spread evenly from -817.5 to 952.5 in steps of 7.5.
            double v = b < NNUMBERS ? numbers[b] : (double) (b - 128) * 7.5;
            node = fnt_memdoc_add(doc, container, key, fnt_pdfobj_number, v, nullptr, 0);
            break;
        }
        case 1:
            node = add_text(doc, in, container, key, fnt_pdfobj_name);
            break;
        case 2:
            node = add_text(doc, in, container, key, fnt_pdfobj_string);
            break;
        case 3:
        case 4:
        case 7:
            node = fnt_memdoc_add(doc, container, key,
                                  kind == 3 ? fnt_pdfobj_dict : kind == 4 ? fnt_pdfobj_array : fnt_pdfobj_stream,
                                  0, nullptr, 0);
            // At depth 16 a new container is still added but not opened, so the values after it
            // land beside it in the sixteenth, and the next end operation closes that one.
            if (node >= 0 && depth < MAX_DEPTH)
                stack[depth++] = node;
            break;
        default:
            // The target is any of objects 1 to 8, defined or not, and may be the object that
            // holds the reference, so cycles can arise.
            node = fnt_memdoc_add(doc, container, key, FNT_MEMDOC_REF, in.Byte() % 8 + 1, nullptr, 0);
            break;
        }
        if (container < 0 && node >= 0)
            fnt_memdoc_set_object(doc, objnum, node);
    }
}

// States what must hold for a font record after any parse, however broken the dictionary: both
// names set, a type from 0 to 11 and a default width within 2^24 either way. A violation aborts,
// which the fuzzer reports.
static void check(const fnt_font *font)
{
    if (font->name == nullptr || font->m.name == nullptr || font->m.type < 0 || font->m.type > 11)
        abort();
    if (font->m.defWidth < -16777216 || font->m.defWidth > 16777216)
        abort();
    const char *shown = fnt_get_pdffont_name(font, 0);
    if (shown == nullptr || strlen(shown) > strlen(font->name))
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    static const int purposes[] = {0, FNT_PDFFONT_KORB, FNT_PDFFONT_GLYPHCHECK,
                                   FNT_PDFFONT_KORB | FNT_PDFFONT_GLYPHCHECK};
    int flags = purposes[in.Byte() & 3];
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            // Assigned after setjmp and read after a possible jump, so without volatile its value
            // would be indeterminate there.
            fnt_memdoc *volatile doc = nullptr;
            fnt_pdffont_context ctx{};
            fnt_font font;
            // Done before setjmp, so that the cleanup after an early raise finds an initialised
            // record.
            fnt_init_font(pdc, &font);
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                doc = fnt_new_memdoc(pdc);
                build(doc, in);
                fnt_new_pdffont_context(pdc, &ctx);
                ctx.flags = flags;
                fnt_pdfsource src;
                fnt_memdoc_source(doc, &src);
                // Only objects 1 to 4 are parsed as fonts, while build also fills 5 to 8, which
                // are reached through references.
                for (long objnum = 1; objnum <= 4; ++objnum)
                {
                    fnt_parse_pdffont(&ctx, &src, (int) objnum, objnum, &font);
                    check(&font);
                    fnt_cleanup_font(&font);
                    // Each round starts from a fresh record, and the last one leaves nothing in
                    // it, which is why the normal exit below does not clean it up.
                    fnt_init_font(pdc, &font);
                }
            }
            // After a raise everything is released first, and only then is the error passed on,
            // since pdc_rethrow may not come back.
            if (pdc_catch_intern(pdc))
            {
                fnt_cleanup_font(&font);
                fnt_delete_pdffont_context(&ctx, 0);
                fnt_delete_memdoc(doc);
                pdc_rethrow(pdc);
                return;
            }
            fnt_delete_pdffont_context(&ctx, 0);
            fnt_delete_memdoc(doc);
        });
    return 0;
}
