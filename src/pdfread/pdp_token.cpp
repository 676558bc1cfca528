// Byte access to a source document (a two-block cache over the file or the client's
// procedures) and the tokenizer over it or over an object stream's data.
#include <limits.h>
#include <math.h>
#include <string.h>

#include "options/pdc_file.h"
#include "pdfread/pdp_priv.h"

// ---- byte access ---------------------------------------------------------------------------------

static size_t raw_read(wex_source *s, pdc_byte *buf, size_t n)
{
    // Returns before touching the client's procedure, which wex_src_read relies on when the end of
    // the file reduces its request to 0 bytes.
    if (n == 0)
        return 0;
    if (s->fp != NULL)
        return pdc_fread(buf, 1, n, s->fp);
    size_t got = (*s->cread)(s->copaque, buf, n);
    // a client's count above the request would send every reader past its buffer
    if (got > n)
    {
        wex_format_error(s->ctx, "pdp_token", 4);
        return 0;
    }
    return got;
}

// Gives 0 on success and -1 on failure. A negative offset is refused before it reaches the file or
// the client, so a position computed from damaged numbers ends in the caller's error message.
// Callers must set positioned themselves after a successful move.
static int raw_seek(wex_source *s, int64_t off)
{
    if (off < 0)
        return -1;
    if (s->fp != NULL)
        return pdc_fseek(s->fp, off, SEEK_SET) != 0 ? -1 : 0;
    return (*s->cseek)(s->copaque, off) < 0 ? -1 : 0;
}

// Starts with one empty block at offset 0 that is alone in the ring (prev and next point to
// itself), which is how wex_src_seek recognises that there is no second block to look into. It
// performs no seek but sets positioned, so the file has to stand at its beginning when this is
// called.
void wex_src_reset_blocks(wex_source *s)
{
    wex_srcblock *b = &s->blocks[0];
    b->prev = b->next = b;
    b->start = b->end = 0;
    s->cur = b;
    s->inuse = 1;
    s->boffset = 0;
    s->positioned = 1;
    s->bstart = b->data + 1;
    s->rp = s->dend = s->bstart;
    s->fillsize = 512;
}

// Refills the current block from its own end onward, overwriting what it held, so sequential
// reading stays in one block and the other keeps the place visited before. Returns the first new
// byte and steps past it, or -1 at the end of the data.
int wex_src_fill(wex_source *s)
{
    wex_srcblock *b = s->cur;
    // The file has one position for both blocks. After wex_src_seek switched to the other block,
    // the file still stands at the end of the former one, and reading without this seek would
    // bring in bytes from the wrong place.
    if (!s->positioned)
    {
        if (raw_seek(s, b->end) < 0)
            wex_format_error(s->ctx, "pdp_token", 1);
        s->positioned = 1;
    }
    int64_t pos = s->boffset + (s->rp - s->bstart);
    // At or past the recorded size the window is left empty and the file is not asked at all.
    if (pos >= s->file.filesize)
    {
        s->boffset = b->start = b->end;
        s->rp = s->dend = s->bstart;
        return -1;
    }
    int64_t want = s->fillsize;
    // The request stops at the recorded file size: with a size of 1000, a block ending at 512 and
    // a fillsize of 512, 488 bytes are requested.
    if (want > s->file.filesize - b->end)
        want = s->file.filesize - b->end;
    size_t count = raw_read(s, s->bstart, (size_t)want);
    s->boffset = b->start = b->end;
    b->end = b->start + (int64_t)count;
    s->rp = s->bstart;
    s->dend = s->bstart + count;
    if (count == 0)
        return -1;
    return *s->rp++;
}

// Moves the reader with as little file access as possible: within the current block, then by
// switching to the other block, and last by a real seek that gives up the contents of the older
// block. Jumping back and forth between two nearby places therefore needs no reading.
void wex_src_seek(wex_source *s, int64_t off)
{
    // A pending lookahead token was read at the old position and would otherwise be returned as
    // the first token at the new one.
    wex_discard_lookahead(s);
    wex_srcblock *b = s->cur;
    // The end itself counts as inside the current block, because the next fill continues from
    // there anyway. For the other block below it does not count: nothing is buffered at its end,
    // so switching would gain nothing.
    if (b->start <= off && off <= b->end)
    {
        s->rp = s->bstart + (off - b->start);
        return;
    }
    wex_srcblock *o = b->next;
    if (o != b && o->start <= off && off < o->end)
    {
        s->cur = o;
        s->boffset = o->start;
        // The file stands where the former block ended, not at the end of this one, so the next
        // fill has to seek first.
        s->positioned = 0;
        s->bstart = o->data + 1;
        s->dend = s->bstart + (o->end - o->start);
        s->rp = s->bstart + (off - o->start);
        return;
    }
    if (raw_seek(s, off) < 0)
        wex_format_error(s->ctx, "pdp_token", 2);
    // The second block joins the ring on the first real seek. From then on b->prev is the block
    // that is not current, and that one is overwritten.
    if (s->inuse == 1)
    {
        o = &s->blocks[1];
        o->next = b;
        o->prev = b->prev;
        b->prev->next = o;
        b->prev = o;
        s->inuse = 2;
    }
    else
        o = b->prev;
    s->cur = o;
    // An empty range at off makes the next wex_src_fill read from exactly here. Nothing is read
    // yet, so a seek past the end shows up only at the next read.
    o->start = o->end = off;
    s->boffset = off;
    s->positioned = 1;
    s->bstart = o->data + 1;
    s->rp = s->dend = s->bstart;
}

// The position of the next unread byte. When a lookahead token is pending, this lies behind that
// token and not behind the current one.
int64_t wex_src_tell(wex_source *s)
{
    return s->boffset + (s->rp - s->bstart);
}

// Reads n bytes from the current position and returns how many it got, which is less than n at the
// end of the file. With 100 bytes buffered and n = 300, 100 are copied and 200 go straight into
// the caller's buffer without passing through the block. A pending lookahead token is not touched.
size_t wex_src_read(wex_source *s, pdc_byte *buf, size_t n)
{
    if (n == 0)
        return 0;
    size_t avail = (size_t)(s->dend - s->rp);
    if (n <= avail)
    {
        memcpy(buf, s->rp, n);
        s->rp += n;
        return n;
    }
    if (avail > 0)
        memcpy(buf, s->rp, avail);
    wex_srcblock *b = s->cur;
    // The buffered bytes are used up, so the position becomes the end of the block. The block is
    // emptied there, because what follows does not go into it.
    s->boffset = b->end;
    b->start = b->end;
    s->rp = s->dend = s->bstart;
    if (!s->positioned)
    {
        if (raw_seek(s, s->boffset) < 0)
            wex_format_error(s->ctx, "pdp_token", 3);
        s->positioned = 1;
    }
    size_t want = n - avail;
    // Limits the direct read to the recorded size. The comparison is made unsigned after the first
    // test has ruled out a negative remainder.
    if (s->boffset >= s->file.filesize)
        want = 0;
    else if ((uint64_t)want > (uint64_t)(s->file.filesize - s->boffset))
        want = (size_t)(s->file.filesize - s->boffset);
    size_t got = raw_read(s, buf + avail, want);
    s->boffset += (int64_t)got;
    // The block stays empty at the new position, which is also where the file stands, so
    // positioned remains true for the next fill.
    b->start = b->end = s->boffset;
    return avail + got;
}

// ---- character classes ---------------------------------------------------------------------------

enum
{
    // One bit per class, so that a character can be in several and a test can ask for several at
    // once: '7' is CC_NUM, CC_HEX and CC_DIGIT (44), 'a' is CC_HEX and CC_LETTER (24).
    CC_SPACE = 1,
    CC_DELIM = 2,
    CC_NUM = 4,
    CC_HEX = 8,
    CC_LETTER = 16,
    CC_DIGIT = 32
};

static constexpr unsigned char make_class(int c)
{
    unsigned char k = 0;
    if (c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32)
        k |= CC_SPACE;
    if (c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
        c == ']' || c == '{' || c == '}')
        k |= CC_DELIM;
    // The characters a number can begin with. The digits after that are tested with CC_DIGIT,
    // since a sign or a point inside a number has its own handling in scan_number.
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))
        k |= CC_NUM;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
        k |= CC_HEX;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        k |= CC_LETTER;
    if (c >= '0' && c <= '9')
        k |= CC_DIGIT;
    return k;
}

// Table of the classes of all byte values, computed at compile time through make_class, so that
// the scanner loops do one lookup per character.
struct char_classes
{
    unsigned char k[257]; // index c + 1, so that -1 has no class
    constexpr char_classes() : k()
    {
        for (int c = 0; c < 256; ++c)
            k[c + 1] = make_class(c);
    }
};
static constexpr char_classes cclass;

// Accepts -1 to 255. The end of data (-1) lands on index 0, which has no class, so loops of the
// form "while is_class" stop there without a separate test.
static inline int is_class(int c, int k)
{
    return (cclass.k[c + 1] & k) != 0;
}

// Expects a character of class CC_HEX; others give meaningless values. Setting bit 0x20 turns
// upper case into lower case: 'B' becomes 'b' and gives 11.
static inline int hexval(int c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// ---- names ---------------------------------------------------------------------------------------

// clang-format off
static const char *const pdf_names[] = {
    "A", "A85", "AA", "ADBE", "AESV2", "AESV3", "AHx", "AP", "ASCII85Decode", "ASCIIHexDecode",
    "AcroForm", "ActualText", "Adobe", "Adobe.APS", "Adobe.PPKLite", "Adobe.PubSec",
    "Adobe_CNS1_UCS2", "Adobe_GB1_UCS2", "Adobe_Japan1_UCS2", "Adobe_Korea1_UCS2", "Annot",
    "Annots", "Approved", "ArtBox", "AsIs", "AuthEvent", "Author", "Authors", "B", "BBox", "BPC",
    "BaseEncoding", "BaseFont", "BitsPerComponent", "BlackIs1", "BleedBox", "Border", "Btn",
    "ByteRange", "C", "CCF", "CCITTFaxDecode", "CF", "CFM", "CIDFontType0", "CIDFontType0C",
    "CIDFontType2", "CMYK", "CNS1", "CO", "CS", "CalCMYK", "CalGray", "CalRGB", "Catalog", "Ch",
    "Circle", "ColorSpace", "ColorTransform", "Colors", "Columns", "Comment", "Confidential",
    "Contents", "Count", "CreateDate", "CreationDate", "Creator", "CreatorTool", "CropBox",
    "Crypt", "D", "DA", "DCT", "DCTDecode", "DP", "DPartRoot", "DR", "DS", "DV",
    "DamagedRowsBeforeError", "Decode", "DecodeParms", "Departmental", "DescendantFonts",
    "Description", "Dest", "Dests", "DeviceCMYK", "DeviceGray", "DeviceN", "DeviceRGB",
    "Differences", "DocOpen", "DocumentID", "Draft", "Dur", "E", "EBX_HANDLER", "EFF", "EFOpen",
    "EarlyChange", "EmbeddedFiles", "EncodedByteAlign", "Encoding", "Encrypt", "EncryptMetadata",
    "EndOfBlock", "EndOfLine", "Entrust.PPKEF", "Experimental", "Expired", "ExtGState",
    "Extensions", "F", "FDecodeParms", "FFilter", "FS", "FT", "False", "FamilyName", "Ff",
    "Fields", "FileAttachment", "Filter", "Final", "First", "FirstChar", "FirstPage", "Fl",
    "Flags", "FlateDecode", "Font", "FontDescriptor", "FontFile", "FontFile2", "FontFile3",
    "FontMatrix", "FontName", "ForComment", "ForPublicRelease", "Form", "FormType", "FreeText",
    "FullScreen", "G", "GB1", "GRAY", "GTS_PDFVTModDate", "GTS_PDFVTVersion",
    "GTS_PDFXConformance", "GTS_PDFXVersion", "GoTo", "GoToR", "Graph", "Group", "H", "Height",
    "Help", "Hid", "Hide", "Highlight", "I", "ICCBased", "ID", "IM", "ISO_PDFEVersion",
    "Identity", "Image", "ImageMask", "ImportData", "Index", "Indexed", "Info", "Ink", "Insert",
    "InstanceID", "Intent", "Interpolate", "ItalicAngle", "J", "JBIG2Decode", "JPXDecode",
    "Japan1", "JavaScript", "K", "Key", "Keywords", "Kids", "Korea1", "L", "LZW", "LZWDecode",
    "Lab", "Last", "LastChar", "LastModified", "LastPage", "Launch", "Length", "Length1",
    "Length2", "Length3", "Limits", "Line", "Linearized", "Link", "Location", "Lock", "M", "MK",
    "MMType1", "MacExpertEncoding", "MacRomanEncoding", "Matrix", "MaxLen", "MediaBox",
    "Metadata", "MetadataDate", "Microphone", "ModDate", "ModifyDate", "Movie", "N", "Name",
    "Named", "Names", "NeedAppearances", "NewParagraph", "Next", "NextPage", "None",
    "NotApproved", "NotForPublicRelease", "Note", "Nums", "O", "OE", "OpenAction", "Opt",
    "Ordering", "Outlines", "P", "PZ", "Page", "PageLabels", "PageLayout", "PageMode", "Pages",
    "Paperclip", "Paragraph", "Parent", "Pattern", "PatternType", "Perms", "PieceInfo", "Popup",
    "Predictor", "Prev", "PrevPage", "ProcSet", "Producer", "Properties", "PushPin", "Q", "R",
    "RGB", "RGB ", "RL", "RV", "Reason", "Rect", "Registry", "ResetForm", "Resource", "Resources",
    "Root", "Rotate", "Rows", "RunLengthDecode", "S", "SV", "Separation", "SeparationInfo",
    "Shading", "Sig", "SigFlags", "Size", "Sold", "Sound", "Span", "Speaker", "SpiderInfo",
    "Square", "St", "Stamp", "Standard", "StdCF", "StmF", "StrF", "StrikeOut", "StructParents",
    "StructTreeRoot", "SubFilter", "Subject", "SubmitForm", "Subtype", "Supplement", "T", "TI",
    "TM", "TU", "Tag", "Text", "Thread", "Threads", "Thumb", "Title", "ToUnicode", "TopSecret",
    "Trans", "TrapNet", "Trapped", "TrimBox", "TrueType", "Tx", "Type", "Type0", "Type1",
    "Type1C", "Type3", "U", "UCS", "UE", "URI", "Underline", "UseNone", "UseOutlines",
    "UseThumbs", "V", "V2", "Version", "ViewerPreferences", "W", "Weight", "Widget", "Width",
    "Widths", "WinAnsiEncoding", "X", "XObject", "XRef", "XRefStm", "Y", "Z", "a",
    "adbe.pkcs7.s4", "adbe.pkcs7.s5", "r",
};
// clang-format on

static constexpr int pdf_names_count = (int)(sizeof pdf_names / sizeof pdf_names[0]);
// A name's code is its index in the table, so inserting or removing a name shifts the codes of
// those behind it. The order must also stay byte-wise ascending (upper case before lower case,
// "RGB" before "RGB "), or the binary search misses names.
static_assert(pdf_names_count == 359, "the name codes are fixed");

// Gives the code of a name, which is its index in pdf_names, or -1 for a name not listed. Case
// matters, and the name must end with a zero byte.
int wex_name_lookup(const char *name)
{
    int lo = 0, hi = pdf_names_count - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int r = strcmp(name, pdf_names[mid]); // byte-wise: strcmp compares unsigned chars
        if (r == 0)
            return mid;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// ---- tokenizer -----------------------------------------------------------------------------------

struct keyword_entry
{
    // Compared as a whole with the scanned letters, so "endobject" does not count as "endobj".
    const char *word;
    int type;
};
static const keyword_entry keyWords[] = {
    {"endobj", wex_t_endobj},   {"endstream", wex_t_endstream}, {"f", wex_t_f},
    {"false", wex_t_false},     {"n", wex_t_n},                 {"null", wex_t_null},
    {"obj", wex_t_obj},         {"startxref", wex_t_startxref}, {"stream", wex_t_stream},
    {"trailer", wex_t_trailer}, {"true", wex_t_true},           {"xref", wex_t_xref},
};

// wex_t_eod in la_type means that no token is pending; the other la_ fields then hold leftovers
// that must not be used.
void wex_discard_lookahead(wex_source *s)
{
    s->la_type = wex_t_eod;
}

// Returns the first character that is neither blank nor part of a comment, already consumed, or
// -1. A comment ends at CR or LF; of a CR LF pair the LF is then skipped as a blank.
static int getc_nonspace(wex_source *s)
{
    for (;;)
    {
        int c = wex_getc(s);
        if (c < 0)
            return -1;
        if (is_class(c, CC_SPACE))
            continue;
        if (c == '%')
        {
            do
            {
                c = wex_getc(s);
                if (c < 0)
                    return -1;
            } while (c != '\n' && c != '\r');
            continue;
        }
        return c;
    }
}

// A null text takes nothing (the fast scanner builds none).
static inline void putc_text(wex_source *s, wex_text *t, int c)
{
    if (t != NULL)
        wex_text_putc(s->ctx->pdc, t, c);
}

static inline void clear_text(wex_text *t)
{
    if (t == NULL)
        return;
    // The buffer is kept for the next token. The zero byte makes an empty text readable as an
    // empty C string, as far as a buffer exists.
    t->len = 0;
    if (t->p != NULL)
        t->p[0] = 0;
}

// After the digits of a number: an exponent ("e", an optional sign, digits), whose value
// goes to *exp within the range of PDF reals (+-38); 0 and the reader unmoved without one.
static int scan_exponent(wex_source *s, int *exp)
{
    int c = wex_getc(s);
    if (c != 'e' && c != 'E')
    {
        if (c >= 0)
            wex_ungetc(s);
        return 0;
    }
    // The position of the "e" itself. Up to two characters are consumed beyond it before the
    // attempt can fail, more than a single wex_ungetc takes back, so the failure path goes back by
    // position.
    uint64_t mark = wex_pos(s) - 1;
    int neg = 0;
    c = wex_getc(s);
    if (c == '+' || c == '-')
    {
        neg = c == '-';
        c = wex_getc(s);
    }
    // For "12endobj" the "n" after the "e" ends the attempt and the reader returns to the "e". The
    // seek in file mode also clears the lookahead, which does no harm: reference_check stores
    // la_type only after scan_number has returned.
    if (!is_class(c, CC_DIGIT))
    {
        // a letter after the number: it begins the next token
        if (s->mode == 1)
            wex_src_seek(s, (int64_t)mark);
        else
            s->cos->rp = s->cos->data + mark;
        return 0;
    }
    int e = 0;
    do
    {
        // Stops adding digits once e reaches 1000 but goes on consuming them, so an exponent of
        // any length stays part of the number without overflowing. "1e100000" gets to 1000 and is
        // then cut to 38.
        if (e < 1000)
            e = e * 10 + (c - '0');
        c = wex_getc(s);
    } while (is_class(c, CC_DIGIT));
    if (c >= 0)
        wex_ungetc(s);
    if (e > 38)
        e = 38;
    *exp = neg ? -e : e;
    return 1;
}

// Rewrites the text of a number (sign, digits, a point) with its point moved by exp places,
// so that the copy of the value writes plain digits.
static void shift_point(wex_source *s, wex_text *text, int exp)
{
    // Works on a copy, because putc_text writes the result into the same text it is derived from.
    // With "12.5" (digits 125, two before the point), exp 2 moves the point to 4 and gives "1250";
    // exp -3 moves it to -1 and gives "0.0125".
    pdc_core *pdc = s->ctx->pdc;
    size_t len = text->len;
    pdc_byte *old = (pdc_byte *)pdc_malloc_tmp(pdc, len + 1, "wex_scan_token", NULL, NULL);
    memcpy(old, text->p, len);
    const pdc_byte *d = old, *end = old + len;
    clear_text(text);
    if (d < end && *d == '-')
        putc_text(s, text, *d++);
    // the digits without the point, and how many stand before it
    pdc_byte *digits = (pdc_byte *)pdc_malloc_tmp(pdc, len + 1, "wex_scan_token", NULL, NULL);
    long n = 0, before = -1;
    for (; d < end; ++d)
        if (*d == '.')
            before = n;
        else
            digits[n++] = *d;
    // Without a point in the text it stands behind the last digit.
    if (before < 0)
        before = n;
    // Moving the point to the right can leave zeros in front: "0.05" with exp 2 has the digits 005
    // and the point at 3, so two zeros are dropped and "5" remains. The limits keep at least one
    // digit before the point.
    long point = before + exp, lead = 0;
    while (lead < n - 1 && lead < point - 1 && digits[lead] == '0')
        ++lead; // leading zeros of the integer part
    if (point <= 0)
    {
        putc_text(s, text, '0');
        putc_text(s, text, '.');
        for (long i = point; i < 0; ++i)
            putc_text(s, text, '0');
        for (long i = 0; i < n; ++i)
            putc_text(s, text, digits[i]);
    }
    else
    {
        // Places beyond the last digit are filled with zeros, which is how "1" with exp 30 becomes
        // a 1 and thirty zeros.
        for (long i = lead; i < point; ++i)
            putc_text(s, text, i < n ? digits[i] : '0');
        if (point < n)
        {
            putc_text(s, text, '.');
            for (long i = point; i < n; ++i)
                putc_text(s, text, digits[i]);
        }
    }
    pdc_free_tmp(pdc, digits);
    pdc_free_tmp(pdc, old);
}

// Digits saturate at the largest 64-bit value.
static int scan_number(wex_source *s, int c, int64_t *ival, double *rval, wex_text *text)
{
    // Expects the first character (class CC_NUM) already read in c, and leaves the reader on the
    // first character behind the number. Returns integer, real or bad; ival and rval are both set
    // unless the result is bad. A null text makes it consume the same bytes without recording
    // them.
    clear_text(text);
    int neg = 0;
    if (c == '-' || c == '+')
    {
        if (c == '-')
        {
            neg = 1;
            putc_text(s, text, '-');
        }
        // The first sign decides and further ones are dropped: "--5" is -5 and "+-5" is 5. A plus
        // sign does not go into the text.
        do
            c = wex_getc(s);
        while (c == '+' || c == '-');
    }
    int64_t v = 0;
    int real = 0;
    double r = 0;
    if (c == '.')
    {
        putc_text(s, text, '.');
        c = wex_getc(s);
        // A point without digits on either side is no number. The character after it is put back,
        // so the next token starts there.
        if (!is_class(c, CC_DIGIT))
        {
            if (c >= 0)
                wex_ungetc(s);
            return wex_t_bad;
        }
        real = 1;
    }
    else
    {
        if (!is_class(c, CC_DIGIT))
        {
            if (c >= 0)
                wex_ungetc(s);
            return wex_t_bad;
        }
        do
        {
            int d = c - '0';
            // Tested before multiplying, so the value cannot overflow. Once at INT64_MAX it stays
            // there for the remaining digits, while the text still receives all of them.
            if (v > (INT64_MAX - d) / 10)
                v = INT64_MAX;
            else
                v = v * 10 + d;
            putc_text(s, text, c);
            c = wex_getc(s);
        } while (is_class(c, CC_DIGIT));
        if (c == '.')
        {
            putc_text(s, text, '.');
            c = wex_getc(s);
            // "4." stays an integer of value 4. With a digit after the point, c already holds the
            // first fraction digit, and the loop below starts with it.
            if (is_class(c, CC_DIGIT))
                real = 1;
            else if (c >= 0)
                wex_ungetc(s);
        }
        else if (c >= 0)
            wex_ungetc(s);
    }
    r = (double)v;
    if (real)
    {
        double f = 0.1;
        do
        {
            r += f * (c - '0');
            f /= 10;
            putc_text(s, text, c);
            c = wex_getc(s);
        } while (is_class(c, CC_DIGIT));
        if (c >= 0)
            wex_ungetc(s);
    }
    int exp = 0;
    if (scan_exponent(s, &exp))
    {
        // PDF has no exponents, but some writers put them (/Length 1e30): the number stays
        // one token, a real written in plain digits, instead of a number and a stray letter
        r *= pow(10.0, exp);
        // The limit lies a little below 2^63 (about 9.22e18), so the conversion is made only for
        // values that fit. The sign is still to come, so r is not negative here: "25e-1" gives 2.5
        // and an ival of 2.
        v = r >= 9.2e18 ? INT64_MAX : (int64_t)r;
        real = 1;
        if (text != NULL)
            shift_point(s, text, exp);
    }
    // v lies between 0 and INT64_MAX, so its negation cannot overflow.
    if (neg)
    {
        r = -r;
        v = -v;
    }
    *ival = v;
    *rval = r;
    return real ? wex_t_real : wex_t_integer;
}

// The number grammar without value or text, for the fast scanner.
static int skip_number(wex_source *s, int c)
{
    // Running scan_number itself, with the value dropped, guarantees that the fast scanner ends a
    // number at the same byte as the full one, including the step back to an "e" that is no
    // exponent.
    int64_t v;
    double r;
    return scan_number(s, c, &v, &r, NULL);
}

// The slash is already consumed. A blank or delimiter ends the name and is put back, since it may
// begin the next token. "#" with two hex digits stands for one byte, so "A#42" becomes "AB"; "#"
// without them is kept as written.
static int scan_name(wex_context *ctx, wex_source *s, wex_text *t)
{
    int bad = 0;
    for (;;)
    {
        int c = wex_getc(s);
        if (c < 0)
            break;
        if (is_class(c, CC_SPACE | CC_DELIM))
        {
            wex_ungetc(s);
            break;
        }
        if (c == '#')
        {
            int c1 = wex_getc(s);
            if (is_class(c1, CC_HEX))
            {
                int c2 = wex_getc(s);
                if (is_class(c2, CC_HEX))
                {
                    int v = hexval(c1) * 16 + hexval(c2);
                    // A zero byte would cut the name short wherever it is used as a C string, as
                    // in wex_name_lookup. A strict source stops here; a lenient one leaves the
                    // byte out, reads the name to its end and returns it as bad.
                    if (v == 0)
                    {
                        if (!s->lenient)
                        {
                            wex_error(ctx, 4376, NULL, NULL);
                            return wex_t_bad;
                        }
                        bad = 1;
                        continue;
                    }
                    putc_text(s, t, v);
                    continue;
                }
                putc_text(s, t, '#');
                putc_text(s, t, c1);
                // The character that broke off the escape has not been judged yet. It goes through
                // the same end tests as others, so "/A#/B" gives the name "A#" and then a second
                // name.
                c = c2;
            }
            else
            {
                putc_text(s, t, '#');
                c = c1;
            }
            if (c < 0)
                break;
            if (is_class(c, CC_SPACE | CC_DELIM))
            {
                wex_ungetc(s);
                break;
            }
        }
        putc_text(s, t, c);
    }
    // For names, strings and words ival carries the length of the text, which a string needs
    // because it may contain zero bytes.
    s->ival = (int64_t)t->len;
    return bad ? wex_t_bad : wex_t_name;
}

// The opening parenthesis is already consumed, hence depth 1. Balanced inner parentheses belong to
// the text, "(a(b)c)" giving "a(b)c", while escaped ones are added without changing the depth.
// Data that ends inside the string gives wex_t_bad.
static int scan_literal(wex_source *s, wex_text *t)
{
    int depth = 1;
    for (;;)
    {
        int c = wex_getc(s);
        if (c < 0)
            return wex_t_bad;
        if (c == '(')
            ++depth;
        else if (c == ')')
        {
            if (--depth == 0)
                break;
        }
        else if (c == '\\')
        {
            c = wex_getc(s);
            if (c < 0)
                return wex_t_bad;
            switch (c)
            {
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'b': c = 8; break;
            case 'f': c = 12; break;
            // A backslash before an end of line joins the lines. The continue goes on with the
            // outer loop, so nothing is added to the text; after CR a following LF belongs to the
            // same end of line.
            case '\n': continue;
            case '\r':
                c = wex_getc(s);
                if (c != '\n' && c >= 0)
                    wex_ungetc(s);
                continue;
            default:
                if (c >= '0' && c <= '7')
                {
                    // One to three octal digits; the first character that is not one is put back.
                    // "\53" gives 43 ("+"), and a value above a byte loses its high bit, "\777"
                    // giving 255.
                    int v = c - '0';
                    c = wex_getc(s);
                    if (c >= '0' && c <= '7')
                    {
                        v = v * 8 + c - '0';
                        c = wex_getc(s);
                        if (c >= '0' && c <= '7')
                            v = v * 8 + c - '0';
                        else if (c >= 0)
                            wex_ungetc(s);
                    }
                    else if (c >= 0)
                        wex_ungetc(s);
                    c = v & 255;
                }
                break;
            }
        }
        putc_text(s, t, c);
    }
    s->ival = (int64_t)t->len;
    return wex_t_stringv;
}

// c is the character after "<", which the caller had to read to tell a string from "<<". Blanks
// may stand between the digits. A foreign character or the end of data gives wex_t_bad.
static int scan_hexstring(wex_source *s, wex_text *t, int c)
{
    for (;;)
    {
        while (is_class(c, CC_SPACE))
            c = wex_getc(s);
        if (c == '>')
            break;
        if (!is_class(c, CC_HEX))
            return wex_t_bad;
        int d1 = hexval(c);
        c = wex_getc(s);
        while (is_class(c, CC_SPACE))
            c = wex_getc(s);
        // With an odd number of digits the last one counts as if a 0 followed: "<414>" gives the
        // bytes 41 and 40 (hex).
        if (c == '>')
        {
            putc_text(s, t, d1 * 16);
            break;
        }
        if (!is_class(c, CC_HEX))
            return wex_t_bad;
        putc_text(s, t, d1 * 16 + hexval(c));
        c = wex_getc(s);
    }
    s->ival = (int64_t)t->len;
    return wex_t_stringv;
}

// The end of line after "stream": LF, CR LF, a lone CR, with blanks before it.
static int stream_eol(wex_context *ctx, wex_source *s)
{
    // The reader has to end up on the first byte of the stream data, because the data is addressed
    // from there. The end of data is accepted as an end of line.
    int c = wex_getc(s);
    if (c == '\n')
        return wex_t_stream;
    while (c != '\r')
    {
        if (c < 0)
            return wex_t_stream;
        if (!is_class(c, CC_SPACE))
        {
            if (!s->lenient)
            {
                wex_error(ctx, 4374, NULL, NULL);
                return wex_t_bad;
            }
            // The character is put back, since it may already belong to the data.
            wex_ungetc(s);
            return wex_t_bad;
        }
        c = wex_getc(s);
        if (c == '\n')
            return wex_t_stream;
    }
    // After CR one LF is part of the end of line. Any other byte is data and goes back.
    c = wex_getc(s);
    if (c != '\n' && c >= 0)
        wex_ungetc(s);
    return wex_t_stream;
}

// Turns the current token into the keyword null, text and length included, so that a reference to
// an object that does not exist reads like a written null. It sets s->type itself, and callers
// must not overwrite that afterwards.
static int set_null(wex_source *s, wex_text *t)
{
    wex_text_set(s->ctx->pdc, t, (const pdc_byte *)"null", 4);
    s->ival = 4;
    s->type = wex_t_null;
    return wex_t_null;
}

// After an integer: a second integer and "R" make a reference, checked against the map.
static int reference_check(wex_context *ctx, wex_source *s, int validate)
{
    // The current integer is in s->ival and no lookahead may be pending. "10 0 R" becomes one
    // reference. In "10 0 obj" the 0 stays pending as the next token, and in "1 2 3 R" the 1 is
    // returned alone, after which the pending 2 is checked in its turn and becomes the reference.
    int c2 = getc_nonspace(s);
    if (c2 < 0)
        return wex_t_integer;
    s->la_offset = wex_pos(s) - 1;
    if (!is_class(c2, CC_NUM))
    {
        wex_ungetc(s);
        return wex_t_integer;
    }
    s->la_type = scan_number(s, c2, &s->la_ival, &s->la_rval, &s->la_text);
    // A real or malformed number also stays pending and is returned by the next call; its bytes
    // are consumed and must not get lost.
    if (s->la_type != wex_t_integer)
        return wex_t_integer;
    int c3 = getc_nonspace(s);
    if (c3 != 'R')
    {
        if (c3 >= 0)
            wex_ungetc(s);
        return wex_t_integer;
    }
    // The generation number is now part of the reference, so it must not come out again as a
    // token. Its value remains in la_ival.
    s->la_type = wex_t_eod;
    int c4 = wex_getc(s);
    // A word that merely begins with R, as in "1 0 RG", makes no reference.
    if (is_class(c4, CC_LETTER))
        return wex_t_bad;
    if (c4 >= 0)
        wex_ungetc(s);
    // Without a map there is nothing to check against, and the reference is returned as read.
    if (!validate || ctx->xref == NULL)
        return wex_t_ref;
    int64_t n = s->ival;
    if (n < 1 || n >= ctx->xref->count)
        return set_null(s, wex_cur_text(s));
    // -1 accepts any generation and is used while skipping. A generation that does not fit an int
    // becomes INT_MAX instead of being truncated to one that might match by chance.
    int gen = -1;
    if (!s->skipping)
        gen = (s->la_ival < 0 || s->la_ival > INT_MAX) ? INT_MAX : (int)s->la_ival;
    if (s->redir_on && n < s->redir_size)
    {
        // The number is replaced by the one the table names, and the generation written in the
        // file belonged to the old number, so it is no longer compared. The index is at least 1
        // here.
        n = s->redir[n];
        s->ival = n;
        gen = -1;
    }
    int type = wex_xref_get_type(ctx, (int)n, gen);
    // Free or unset objects, a mismatched generation, and an object in the file whose position is
    // 0 are all treated as absent.
    if (type <= 0 || (type == 1 && wex_xref_get_pos(ctx, (int)n) == 0))
        return set_null(s, wex_cur_text(s));
    return wex_t_ref;
}

// Reads one token and sets type, offset, ival, rval and the text as far as they apply to it. A
// pending lookahead is used up before new bytes are read. Strings come out as stored;
// wex_next_token adds the decryption.
int wex_scan_token(wex_context *ctx)
{
    wex_source *s = ctx->src;
    s->ringidx ^= 1;
    wex_text *t = wex_cur_text(s);
    clear_text(t);
    s->at_obj_start = 0;
    int type;
    if (s->la_type != wex_t_eod)
    {
        type = s->la_type;
        s->type = type;
        s->offset = s->la_offset;
        s->ival = s->la_ival;
        s->rval = s->la_rval;
        wex_text_set(ctx->pdc, t, s->la_text.p, s->la_text.len);
        // Cleared before reference_check runs, because that function may store the following
        // number as the new lookahead.
        s->la_type = wex_t_eod;
        if (type != wex_t_integer)
            return type;
        // The pending integer can itself begin a reference, so it gets the same check as a freshly
        // read one. For null, set_null has already set the type.
        type = reference_check(ctx, s, 1);
        if (type != wex_t_null)
            s->type = type;
        return s->type;
    }
    int c = getc_nonspace(s);
    // The offset of the token's first byte; the character is already consumed, hence the 1. At the
    // end of data nothing was consumed.
    s->offset = c < 0 ? wex_pos(s) : wex_pos(s) - 1;
    if (is_class(c, CC_NUM))
    {
        type = scan_number(s, c, &s->ival, &s->rval, t);
        if (type == wex_t_integer)
        {
            type = reference_check(ctx, s, 1);
            if (type == wex_t_null)
                return wex_t_null;
        }
    }
    else if (is_class(c, CC_LETTER))
    {
        // Words consist of letters only, so "obj" ends properly in "obj<<" and in "obj[". A word
        // missing from the table gives wex_t_bad, with its text kept for messages.
        do
        {
            putc_text(s, t, c);
            c = wex_getc(s);
        } while (is_class(c, CC_LETTER));
        if (c >= 0)
            wex_ungetc(s);
        s->ival = (int64_t)t->len;
        type = wex_t_bad;
        for (const keyword_entry &k : keyWords)
            if (strcmp((const char *)t->p, k.word) == 0)
            {
                type = k.type;
                break;
            }
        // The end of line belongs to the keyword: after this the reader stands on the first data
        // byte.
        if (type == wex_t_stream)
            type = stream_eol(ctx, s);
    }
    else
    {
        switch (c)
        {
        case -1: type = wex_t_eod; break;
        case '(': type = scan_literal(s, t); break;
        case '<':
            c = wex_getc(s);
            if (c == '<')
            {
                wex_text_set(ctx->pdc, t, (const pdc_byte *)"<<", 2);
                type = wex_t_dict_open;
            }
            else
                type = scan_hexstring(s, t, c);
            break;
        case '>':
            c = wex_getc(s);
            if (c == '>')
            {
                wex_text_set(ctx->pdc, t, (const pdc_byte *)">>", 2);
                type = wex_t_dict_close;
            }
            else
                type = wex_t_bad;
            break;
        case '/': type = scan_name(ctx, s, t); break;
        case '[':
            wex_text_set(ctx->pdc, t, (const pdc_byte *)"[", 1);
            type = wex_t_arr_open;
            break;
        case ']':
            wex_text_set(ctx->pdc, t, (const pdc_byte *)"]", 1);
            type = wex_t_arr_close;
            break;
        // A stray character such as ")" or "{" is consumed and returned as bad, so repeated calls
        // still move forward.
        default:
            putc_text(s, t, c);
            type = wex_t_bad;
            break;
        }
    }
    s->type = type;
    return type;
}

// Walks over one token with the token boundaries of wex_scan_token but without building its text
// or value, for passing over content quickly. Words are not told apart (wex_t_keyword), and
// malformed content of hex strings and names is not reported.
int wex_skip_token(wex_context *ctx)
{
    wex_source *s = ctx->src;
    s->ringidx ^= 1;
    clear_text(wex_cur_text(s));
    s->at_obj_start = 0;
    int type;
    if (s->la_type != wex_t_eod)
    {
        type = s->la_type;
        s->la_type = wex_t_eod;
        if (type == wex_t_integer)
            type = reference_check(ctx, s, 0);
        s->type = type;
        return type;
    }
    int c = getc_nonspace(s);
    if (is_class(c, CC_NUM))
    {
        type = skip_number(s, c);
        // validate must be 0 here: the number was not stored in s->ival, so there is no object
        // number to look up in the map.
        if (type == wex_t_integer)
            type = reference_check(ctx, s, 0);
    }
    else if (is_class(c, CC_LETTER))
    {
        do
            c = wex_getc(s);
        while (is_class(c, CC_LETTER));
        if (c >= 0)
            wex_ungetc(s);
        type = wex_t_keyword;
    }
    else
    {
        switch (c)
        {
        case -1: type = wex_t_eod; break;
        case '(':
        {
            int depth = 1;
            type = wex_t_stringv;
            while (depth > 0)
            {
                c = wex_getc(s);
                if (c < 0)
                {
                    type = wex_t_bad;
                    break;
                }
                // The escaped byte is skipped whatever it is, which covers escaped parentheses.
                // Further octal digits need no care, since they cannot change the depth.
                if (c == '\\')
                {
                    if (wex_getc(s) < 0)
                    {
                        type = wex_t_bad;
                        break;
                    }
                }
                else if (c == '(')
                    ++depth;
                else if (c == ')')
                    --depth;
            }
            break;
        }
        case '<':
            c = wex_getc(s);
            if (c == '<')
                type = wex_t_dict_open;
            else
            {
                // Runs to the closing ">" without testing the digits.
                while (c >= 0 && c != '>')
                    c = wex_getc(s);
                type = c < 0 ? wex_t_bad : wex_t_stringv;
            }
            break;
        case '>':
            type = wex_getc(s) == '>' ? wex_t_dict_close : wex_t_bad;
            break;
        case '/':
            for (;;)
            {
                c = wex_getc(s);
                if (c < 0)
                    break;
                if (is_class(c, CC_SPACE | CC_DELIM))
                {
                    wex_ungetc(s);
                    break;
                }
            }
            type = wex_t_name;
            break;
        case '[': type = wex_t_arr_open; break;
        case ']': type = wex_t_arr_close; break;
        default: type = wex_t_bad; break;
        }
    }
    s->type = type;
    return type;
}

// Decrypts the current string token in place.
static void decrypt_sval(wex_context *ctx, wex_source *s)
{
    // neither the encryption dictionary nor cross-reference streams are encrypted
    if (!s->decrypt_strings || s->cur_objid == 0 || s->cur_objid == s->encrypt_objid ||
        wex_xref_is_xrefstream(ctx, s->cur_objid))
        return;
    // The key depends on the object that contains the string, so that object must lie directly in
    // the file. Strings inside an object stream were already decrypted together with the stream.
    if (s->mode != 1 || wex_xref_get_type(ctx, s->cur_objid, -1) != 1)
        wex_format_error(ctx, "pdp_token", 4);
    wex_text *t = wex_cur_text(s);
    if (t->len == 0)
        return;
    // The buffer only grows and is reused for later strings.
    if (s->sval_cap < t->len)
    {
        s->sval_buf = (pdc_byte *)pdc_realloc(ctx->pdc, s->sval_buf, t->len, "decrypt_sval");
        s->sval_cap = t->len;
    }
    int gen = wex_xref_get_gen(ctx, s->cur_objid);
    // The first n bytes are taken up by the start of the decryption and hold no text. The plain
    // text goes to sval_buf and is then copied over the token, whose length in ival changes from
    // that of the stored bytes to m.
    size_t n = pdc_decrypt_begin(s->cctx, s->cd, s->cur_objid, gen, t->p, t->len);
    size_t m = pdc_decrypt_data(s->cctx, t->len - n, t->p + n, s->sval_buf, 1);
    wex_text_set(ctx->pdc, t, s->sval_buf, m);
    s->ival = (int64_t)m;
}

// The usual way to get a token. Strings read directly from the file are decrypted when a
// decryption context exists and the string filter asks for it. This uses cur_objid, so that must
// name the object being read before its strings are scanned.
int wex_next_token(wex_context *ctx)
{
    int type = wex_scan_token(ctx);
    wex_source *s = ctx->src;
    if (type == wex_t_stringv && s->cctx != NULL && s->mode == 1 && s->file.string_filter == 2)
        decrypt_sval(ctx, s);
    return type;
}

// Reads "7 0 obj". The caller has already scanned the first number; the other two tokens are read
// here, and the reader ends up behind "obj". The generation is required but not kept.
void wex_read_obj_header(wex_context *ctx)
{
    wex_source *s = ctx->src;
    if (s->type != wex_t_integer)
        wex_token_error(ctx, wex_t_integer);
    // A number outside the int range becomes 0, which decrypt_sval takes as "no object". It is set
    // before the next token is read.
    s->cur_objid = (s->ival < 0 || s->ival > INT_MAX) ? 0 : (int)s->ival;
    if (wex_next_token(ctx) != wex_t_integer)
        wex_token_error(ctx, wex_t_integer);
    if (wex_next_token(ctx) != wex_t_obj)
        wex_token_error(ctx, wex_t_obj);
}
