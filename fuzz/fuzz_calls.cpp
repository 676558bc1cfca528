// Sequences of client calls across the library: pages and their boxes, fonts, text lines,
// textflows, tables, images, SVG graphics, page import (also of a tagged source, also inside
// templates), Block fills, tagged items, marked content, save levels, templates, parameters,
// annotations, fields, graphics states, patterns, shadings, destinations and bookmarks, each
// call's arguments drawn from lists of sound and hostile values, under errorpolicy=return.
// Findings beyond crashes and sanitizer reports:
// - a call whose own arguments were all sound that raises, or answers -1 or _error (an
//   earlier input refused late), unless the error is the call's own place in the sequence,
//   and then only from the call that was given that place;
// - a document that ends without an error but is no complete PDF, or in which a content
//   stream (a page's, taken together, or a form's; filtered ones decoded) does not nest q/Q
//   with BMC/BDC/EMC, an MCID has no entry in the parent tree, a page box is empty or
//   inverted, or a number is one that PDF readers cannot read;
// - a fresh library object that cannot write a document after a failure.
#include <ctype.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "vellox.h"

namespace
{

template <typename T, size_t N> constexpr size_t count(const T (&)[N])
{
    return N;
}

// The input, read a byte at a time; zeros once it is used up.
struct Input
{
    const uint8_t *data;
    size_t size, pos;
    unsigned next() { return pos < size ? data[pos++] : 0; }
    bool done() const { return pos >= size; }
};

// Whether the running call was given a hostile value, and whether it was given a tag of its
// own. Read after a raise has jumped out of the call, so they live outside any frame the jump
// crosses (a target runs one input at a time).
volatile bool g_hostile = false;
volatile bool g_tagged_call = false;

void trace_value(const char *v, bool hostile)
{
    fprintf(stderr, "  %s\"%s\"\n", hostile ? "hostile " : "", v);
}
template <typename T> void trace_value(const T &, bool hostile)
{
    fprintf(stderr, "  %svalue\n", hostile ? "hostile " : "");
}
void trace_value(double v, bool hostile)
{
    fprintf(stderr, "  %s%g\n", hostile ? "hostile " : "", v);
}

struct Call
{
    Input *in;
    // A new call begins: only its own arguments count.
    void fresh()
    {
        g_hostile = false;
        g_tagged_call = false;
    }
    // One of `values`, whose first `sound` entries are sound and the rest hostile.
    template <typename T, size_t N> T pick(const T (&values)[N], size_t sound)
    {
        size_t i = in->next() % N;
        if (i >= sound)
            g_hostile = true;
        if (getenv("VFUZZ_TRACE") != nullptr)
            trace_value(values[i], i >= sound);
        return values[i];
    }
};

// Texts go with their length: a text that begins like UTF-16 (FF FE) would need two zero
// bytes to end it.
int len_of(const char *text)
{
    return static_cast<int>(strlen(text));
}

const double kSizes[] = {595, 200, 842, 50, 3e9, 1e-9, -5, 1e15};
constexpr size_t kSoundSizes = 4;

const char *const kTexts[] = {"Hello", "r1c1", "Gr\xc3\xbc\xc3\x9f" "e", "a b c d e f g h i j",
                              "", "\xff\xfe\xfd", "\xe2\x80\xae" "abc"};
constexpr size_t kSoundTexts = 5;

const char *const kLineOpts[] = {
    "fontsize=10",
    "fontsize=12 position=center boxsize={200 30} fitmethod=auto",
    "fontsize=10 charspacing=1 horizscaling=90% underline",
    "fontsize=10 margin=2 showborder",
    "fontsize=1e-9",
    "fontsize=10 charspacing=2e9",
    "fontsize=10 horizscaling=2e9",
    "fontsize=10 boxsize={1e30 1e30} fitmethod=meet",
    "fontsize=10 shaping",
};
constexpr size_t kSoundLineOpts = 4;

const char *const kFlowOpts[] = {
    "fontname=Helvetica encoding=winansi fontsize=10",
    "fontname=Helvetica encoding=winansi fontsize=12 leading=140% alignment=justify",
    "fontname=NoSuchFont encoding=winansi fontsize=10",
    "fontname=Helvetica encoding=winansi fontsize=1e-9",
    "fontname=Helvetica encoding=winansi fontsize=10 charspacing=2e9",
};
constexpr size_t kSoundFlowOpts = 2;

const char *const kCellOpts[] = {
    "fittextline={fontname=Helvetica encoding=winansi fontsize=10} margin=2",
    "fittextline={fontname=Helvetica encoding=winansi fontsize=10} colwidth=80 "
    "matchbox={fillcolor={rgb 0.9 0.9 1}}",
    "fittextline={fontname=Helvetica encoding=winansi fontsize=1e-9}",
    "fittextline={fontname=NoSuchFont encoding=winansi fontsize=10}",
    "colwidth=-5",
};
constexpr size_t kSoundCellOpts = 2;

const char *const kSvgs[] = {
    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
    "<rect width='10' height='10' fill='red'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
    "<linearGradient id='g'><stop offset='0' stop-color='blue'/></linearGradient>"
    "<rect id='a' width='5' height='5'/><use href='#a' x='5' fill='url(#g)'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
    "<g opacity='-0.5'><circle r='5' cx='10' cy='10'/></g><g opacity='2'><rect width='3' "
    "height='3'/></g></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
    "<text x='2' y='12' font-size='8' opacity='0.5' fill='red' stroke='blue'>Hi</text></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg'><rect width='",
    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><mask id='m'>"
    "<rect width='9' height='9' mask='url(#m)'/></mask><rect width='9' height='9' "
    "mask='url(#m)'/></svg>",
};
constexpr size_t kSoundSvgs = 4;

const char *const kFitOpts[] = {
    "", "boxsize={100 100} fitmethod=meet position=center", "scale=0.5 rotate=30",
    "boxsize={50 20} fitmethod=entire showborder", "scale=1e30", "boxsize={-1 -1} fitmethod=meet",
};
constexpr size_t kSoundFitOpts = 4;

const char *const kBlockTexts[] = {"Dear reader", "", "x"};
const char *const kBlockOpts[] = {
    "", "fontsize=12", "fontsize=1e-9", "charspacing=2e9", "horizscaling=2e9",
};
constexpr size_t kSoundBlockOpts = 2;

const char *const kTags[] = {"P", "Span", "Figure", "Artifact", "NoSuchTag"};
constexpr size_t kSoundTags = 4;

// Tags of content calls in tagged documents: none, or an item of the call's own.
const char *const kContentTags[] = {"", "tag={tagname=Span}", "tag={tagname=P}",
                                    "tag={tagname=Figure Alt={A picture}}", "tag={tagname=NoSuchTag}"};
constexpr size_t kSoundContentTags = 4;

// Parameters of the page size and boxes, and their values.
// A box coordinate may contradict the page's box, which the call refuses as its own value;
// there is no MediaBox parameter.
const char *const kValueKeys[] = {"pagewidth", "pageheight", "CropBox/urx", "CropBox/llx",
                                  "TrimBox/ury", "BleedBox/urx", "ArtBox/lly", "MediaBox/urx"};
constexpr size_t kSoundValueKeys = 7;
const double kValues[] = {300, 100, 50, 0, 3e9, -3e9, 1e-9, 1e15};
constexpr size_t kSoundValues = 3;

// Page boxes given when a page begins or ends.
const char *const kBoxOpts[] = {
    "",
    "cropbox={10 10 500 800}",
    "mediabox={0 0 300 300} trimbox={10 10 290 290}",
    "bleedbox={0 0 595 842} artbox={20 20 400 400}",
    "mediabox={100 100 0 0}",
    "cropbox={100 100 0 0}",
    "bleedbox={5 5 3 3}",
    "artbox={50 50 50 50}",
    "mediabox={0 0 1e-9 842}",
    "cropbox={0 0 3e9 3e9}",
};
constexpr size_t kSoundBoxOpts = 4;

// Rectangles of annotations and fields: llx lly urx ury.
struct Rect
{
    double llx, lly, urx, ury;
};
const Rect kRects[] = {
    {50, 50, 150, 100}, {10, 700, 200, 780}, {0, 0, 3e9, 3e9}, {-3e9, 0, 10, 10}, {0, 0, 1e15, 5},
};
constexpr size_t kSoundRects = 2;

const char *const kAnnotTypes[] = {"Text", "Link", "Square", "Line", "PolyLine", "Stamp"};
// what a Line and a PolyLine require
const char *const kLineAnnotOpts[] = {"line={50 50 150 100}", "line={0 0 3e9 3e9}"};
const char *const kPolyAnnotOpts[] = {"polylinelist={{50 50 100 80 150 50}}",
                                      "polylinelist={{0 0 3e9 10 20 20}}"};
const char *const kAnnotOpts[] = {
    "",
    "contents={A note} title={Reader}",
    "line={50 50 150 100}",
    "polylinelist={{50 50 100 80 150 50}}",
    "line={0 0 3e9 3e9}",
    "polylinelist={{0 0 3e9 10 20 20}}",
    "usercoordinates=true",
};
constexpr size_t kSoundAnnotOpts = 4;

const char *const kFieldTypes[] = {"textfield", "checkbox", "pushbutton"};

const char *const kGstateOpts[] = {
    "linewidth=2", "opacityfill=0.5 opacitystroke=0.8", "blendmode=Multiply miterlimit=4",
    "linewidth=1e15", "linewidth=3e9", "miterlimit=3e9", "flatness=3e9", "opacityfill=7",
};
constexpr size_t kSoundGstateOpts = 3;

const char *const kPatternOpts[] = {
    "",
    "xstep=12 ystep=12",
    "boundingbox={0 0 10 10}",
    "boundingbox={10 10 0 0}",
    "boundingbox={0 10 10 0}",
    "ystep=0",
    "xstep=3e9",
};
constexpr size_t kSoundPatternOpts = 3;

const double kCoords[] = {20, 100, 400, 3e9, -3e9, 1e15};
constexpr size_t kSoundCoords = 3;

const double kFontSizes[] = {10, 12, 24, 3e9, 1e-9, -4};
constexpr size_t kSoundFontSizes = 3;

const char *const kTextOpts[] = {
    "wordspacing=2", "charspacing=1 horizscaling=90%", "leading=14 textrise=2",
    "wordspacing=3e9", "wordspacing=2.6e8", "charspacing=3e9", "textrise=3e9", "horizscaling=1e-9",
};
constexpr size_t kSoundTextOpts = 3;

// Destinations of bookmarks, named destinations and GoTo actions; a page that the document
// never gets is sound (pages may still come when the call is made).
const char *const kDestOpts[] = {
    "", "destination={page=1}", "destination={page=9}", "destination={page=1 type=fitwidth top=100}",
    "destination={page=-3}", "destination={page=1 type=fixed left=3e9 top=3e9}",
};
constexpr size_t kSoundDestOpts = 4;

// Page numbers of a one-page source.
const int kPageNumbers[] = {1, 0, -1, 9};
constexpr size_t kSoundPageNumbers = 1;

// The options of the document; a destination to a page the document never gets is sound.
const char *const kDocOpts[] = {"", "destination={page=9}", "openmode=bookmarks"};

// A drawing with a link, which the renderer tags as a Link of its own.
const char kLinkSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "width='40' height='20'><a xlink:href='https://example.org/'><rect width='30' height='10' "
    "fill='blue'/></a></svg>";

// A source page for import and Block fills, read once.
struct Source
{
    std::vector<char> pdf;
    Source()
    {
#ifdef VFUZZ_BLOCK_SOURCE
        FILE *fp = fopen(VFUZZ_BLOCK_SOURCE, "rb");
        if (fp != nullptr)
        {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
                pdf.insert(pdf.end(), buf, buf + n);
            fclose(fp);
        }
#endif
    }
};

const Source &source()
{
    static const Source s;
    return s;
}

// A tagged source page, written once by the library itself: a P with a line of text.
struct TaggedSource
{
    std::vector<char> pdf;
    TaggedSource()
    {
        PDF *p = PDF_new();
        if (p == nullptr)
            return;
        PDF_TRY(p)
        {
            PDF_begin_document(p, "", 0, "tagged=true");
            int doc = PDF_begin_item(p, "Document", "");
            PDF_begin_page_ext(p, 300, 200, "");
            int item = PDF_begin_item(p, "P", "");
            PDF_fit_textline(p, "Tagged source", 0, 20, 100,
                             "fontname=Helvetica encoding=winansi fontsize=12");
            PDF_end_item(p, item);
            PDF_end_page_ext(p, "");
            PDF_end_item(p, doc);
            PDF_end_document(p, "");
            long size = 0;
            const char *buf = PDF_get_buffer(p, &size);
            if (buf != nullptr && size > 0)
                pdf.assign(buf, buf + size);
        }
        PDF_CATCH(p) {}
        PDF_delete(p);
    }
};

const TaggedSource &tagged_source()
{
    static const TaggedSource s;
    return s;
}

// ---- what a finished document must hold ---------------------------------------------------

[[noreturn]] void finding(const std::string &what, const char *pdf = nullptr, size_t size = 0)
{
    fprintf(stderr, "fuzz_calls: %s\n", what.c_str());
    if (pdf != nullptr && getenv("VFUZZ_DUMP") != nullptr)
    {
        FILE *fp = fopen(getenv("VFUZZ_DUMP"), "wb");
        if (fp != nullptr)
        {
            fwrite(pdf, 1, size, fp);
            fclose(fp);
        }
    }
    __builtin_trap();
}

// One indirect object of a file written without object streams: its dictionary (or whole
// text for other objects) and, for a stream, its data decoded where it is Flate-compressed.
struct PdfObj
{
    std::string dict;
    std::string data;
    bool stream = false;
    bool decoded = false; // data holds the stream's bytes as they are meant (unfiltered)
};

bool inflate_all(const std::string &in, std::string *out)
{
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK)
    {
        z.next_out = reinterpret_cast<Bytef *>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out->append(buf, sizeof buf - z.avail_out);
        if (out->size() > (64u << 20))
            rc = Z_MEM_ERROR;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The objects "N G obj ... endobj" of the file, by number; the last of a number counts.
std::map<int, PdfObj> read_objects(const std::string &all)
{
    std::map<int, PdfObj> objs;
    size_t at = 0;
    while ((at = all.find(" obj", at)) != std::string::npos)
    {
        // "N G obj" at the start of a line
        size_t g = at;
        while (g > 0 && is_digit(all[g - 1]))
            --g;
        size_t sp = g > 0 ? g - 1 : 0;
        size_t n = sp;
        while (n > 0 && is_digit(all[n - 1]))
            --n;
        at += 4;
        if (g == at - 4 || sp == 0 || all[sp] != ' ' || n == sp ||
            (n > 0 && all[n - 1] != '\n' && all[n - 1] != '\r'))
            continue;
        int num = atoi(all.c_str() + n);
        size_t endobj = all.find("endobj", at);
        if (endobj == std::string::npos)
            break;
        PdfObj o;
        size_t st = all.find("stream", at);
        if (st != std::string::npos && st < endobj)
        {
            o.stream = true;
            o.dict = all.substr(at, st - at);
            size_t body = st + 6;
            if (body < all.size() && all[body] == '\r')
                ++body;
            if (body < all.size() && all[body] == '\n')
                ++body;
            size_t es = all.rfind("endstream", endobj);
            if (es == std::string::npos || es < body)
                es = body;
            std::string raw = all.substr(body, es - body);
            bool flate = o.dict.find("/FlateDecode") != std::string::npos;
            bool filtered = o.dict.find("/Filter") != std::string::npos;
            bool parms = o.dict.find("/DecodeParms") != std::string::npos;
            if (!filtered)
            {
                o.data = raw;
                o.decoded = true;
            }
            else if (flate && !parms && o.dict.find("/DCTDecode") == std::string::npos &&
                     o.dict.find("/ASCII") == std::string::npos)
                o.decoded = inflate_all(raw, &o.data);
        }
        else
            o.dict = all.substr(at, endobj - at);
        objs[num] = o;
        at = endobj + 6;
    }
    return objs;
}

// The tokens of PDF syntax: strings, hexadecimal strings and comments are skipped (an inline
// image's data too); names, numbers, keywords and delimiters are handed to `on`.
template <typename F> void tokens(const std::string &s, F on)
{
    size_t i = 0, n = s.size();
    while (i < n)
    {
        char c = s[i];
        if (isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        if (c == '%')
        {
            while (i < n && s[i] != '\n' && s[i] != '\r')
                ++i;
            continue;
        }
        if (c == '(')
        {
            int depth = 0;
            for (; i < n; ++i)
            {
                if (s[i] == '\\')
                    ++i;
                else if (s[i] == '(')
                    ++depth;
                else if (s[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            on(std::string("()"));
            continue;
        }
        if (c == '<' && i + 1 < n && s[i + 1] != '<')
        {
            while (i < n && s[i] != '>')
                ++i;
            ++i;
            on(std::string("<>"));
            continue;
        }
        if (c == '<' || c == '>')
        {
            on(s.substr(i, i + 1 < n && s[i + 1] == c ? 2 : 1));
            i += i + 1 < n && s[i + 1] == c ? 2 : 1;
            continue;
        }
        if (c == '[' || c == ']' || c == '{' || c == '}')
        {
            on(std::string(1, c));
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && !isspace(static_cast<unsigned char>(s[j])) && strchr("()<>[]{}/%", s[j]) == nullptr)
            ++j;
        std::string tok = s.substr(i, j - i);
        i = j;
        if (tok == "ID")
        {
            // an inline image's data runs to the EI that stands alone
            size_t ei = s.find("\nEI", i);
            i = ei == std::string::npos ? n : ei + 3;
            continue;
        }
        on(tok);
    }
}

bool is_number_token(const std::string &t)
{
    if (t.empty())
        return false;
    size_t k = t[0] == '+' || t[0] == '-' ? 1 : 0;
    if (k >= t.size())
        return false;
    bool digits = false;
    for (; k < t.size(); ++k)
    {
        if (is_digit(t[k]))
            digits = true;
        else if (t[k] != '.')
            return false;
    }
    return digits;
}

// A number token that PDF readers read: a real within the range of a single-precision
// float, an integer within 32 bits (qpdf, among others, drops an object with a larger one).
bool number_readable(const std::string &t)
{
    double v = strtod(t.c_str(), nullptr);
    if (!std::isfinite(v))
        return false;
    if (t.find('.') == std::string::npos)
        return fabs(v) <= 2147483648.0;
    return fabs(v) <= 3.4e38;
}

// Checks one content stream (a page's streams taken together): q/Q and the marked-content
// operators nest, each sequence ends at the save level it began at; every number is readable.
// The MCIDs of its BDC operators go to mcids.
bool content_sound(const std::string &content, std::set<int> *mcids, std::string *why)
{
    std::vector<int> marks; // the save level at which each open sequence began
    int level = 0;
    bool ok = true;
    std::string prev;
    bool in_dict_mcid = false;
    tokens(content,
           [&](const std::string &tok)
           {
               if (!ok)
                   return;
               if (in_dict_mcid && is_number_token(tok))
                   mcids->insert(atoi(tok.c_str()));
               in_dict_mcid = tok == "/MCID";
               if (is_number_token(tok) && !number_readable(tok))
               {
                   ok = false;
                   *why = "a number readers cannot read: " + tok;
               }
               else if (tok == "q")
                   ++level;
               else if (tok == "Q")
               {
                   if (--level < 0 || (!marks.empty() && marks.back() > level))
                   {
                       ok = false;
                       *why = "Q without its q, or inside marked content begun at its level";
                   }
               }
               else if (tok == "BMC" || tok == "BDC")
                   marks.push_back(level);
               else if (tok == "EMC")
               {
                   if (marks.empty() || marks.back() != level)
                   {
                       ok = false;
                       *why = "EMC without its BMC/BDC, or at another save level";
                   }
                   else
                       marks.pop_back();
               }
           });
    if (ok && (level != 0 || !marks.empty()))
    {
        ok = false;
        *why = "a save level or marked content left open";
    }
    return ok;
}

// The references "N G R" of a text, in order.
std::vector<int> refs_in(const std::string &s)
{
    std::vector<int> out;
    std::vector<std::string> toks;
    tokens(s, [&](const std::string &t) { toks.push_back(t); });
    for (size_t i = 0; i + 2 < toks.size(); ++i)
        if (toks[i + 2] == "R" && is_number_token(toks[i]) && is_number_token(toks[i + 1]))
            out.push_back(atoi(toks[i].c_str()));
    return out;
}

// The text that follows `key` in a dictionary up to the next key of the same level: a
// value; "" without the key.
std::string value_of(const std::string &dict, const char *key)
{
    size_t k = 0, klen = strlen(key);
    while ((k = dict.find(key, k)) != std::string::npos)
    {
        size_t e = k + klen;
        if (e < dict.size() && (isalnum(static_cast<unsigned char>(dict[e])) || dict[e] == '_'))
        {
            k = e;
            continue;
        }
        // the value runs to the next name at depth 0
        int depth = 0;
        size_t i = e;
        for (; i < dict.size(); ++i)
        {
            char c = dict[i];
            if (c == '[' || (c == '<' && i + 1 < dict.size() && dict[i + 1] == '<'))
            {
                ++depth;
                if (c == '<')
                    ++i;
            }
            else if (c == ']' || (c == '>' && i + 1 < dict.size() && dict[i + 1] == '>'))
            {
                if (depth == 0)
                    break;
                --depth;
                if (c == '>')
                    ++i;
                if (depth == 0 && i > e)
                {
                    ++i;
                    break;
                }
            }
            else if (c == '(')
            {
                int d = 0;
                for (; i < dict.size(); ++i)
                {
                    if (dict[i] == '\\')
                        ++i;
                    else if (dict[i] == '(')
                        ++d;
                    else if (dict[i] == ')' && --d == 0)
                        break;
                }
            }
            else if (c == '/' && depth == 0 && i > e)
            {
                // a name value right after the key is the value itself
                bool value_is_name = true;
                for (size_t j = e; j < i; ++j)
                    if (!isspace(static_cast<unsigned char>(dict[j])))
                        value_is_name = false;
                if (!value_is_name)
                    break;
            }
        }
        return dict.substr(e, i - e);
    }
    return "";
}

// The entries of the number tree at object `node` (Nums and Kids), into nums.
void number_tree(const std::map<int, PdfObj> &objs, int node, std::map<int, std::string> *nums,
                 int depth)
{
    auto it = objs.find(node);
    if (it == objs.end() || depth > 32)
        return;
    const std::string &d = it->second.dict;
    std::string kids = value_of(d, "/Kids");
    for (int k : refs_in(kids))
        number_tree(objs, k, nums, depth + 1);
    std::string list = value_of(d, "/Nums");
    // pairs: key, then a reference or an array
    std::vector<std::string> toks;
    tokens(list, [&](const std::string &t) { toks.push_back(t); });
    size_t i = toks.empty() || toks[0] != "[" ? 0 : 1;
    while (i < toks.size() && toks[i] != "]")
    {
        if (!is_number_token(toks[i]))
        {
            ++i;
            continue;
        }
        int key = atoi(toks[i].c_str());
        ++i;
        std::string v;
        if (i + 2 < toks.size() && toks[i + 2] == "R")
        {
            v = toks[i] + " " + toks[i + 1] + " R";
            i += 3;
        }
        else if (i < toks.size() && toks[i] == "[")
        {
            int depth2 = 0;
            for (; i < toks.size(); ++i)
            {
                v += toks[i] + " ";
                if (toks[i] == "[")
                    ++depth2;
                else if (toks[i] == "]" && --depth2 == 0)
                {
                    ++i;
                    break;
                }
            }
        }
        else
            ++i;
        (*nums)[key] = v;
    }
}

// The entries of an array given as "N G R" to an array object or as "[ ... ]": each a
// reference's object number, or -1 for null and anything else.
std::vector<int> array_entries(const std::map<int, PdfObj> &objs, const std::string &v)
{
    std::string text = v;
    std::vector<int> r = refs_in(v);
    if (v.find('[') == std::string::npos && r.size() == 1)
    {
        auto it = objs.find(r[0]);
        text = it == objs.end() ? "" : it->second.dict;
    }
    std::vector<std::string> toks;
    tokens(text, [&](const std::string &t) { toks.push_back(t); });
    std::vector<int> out;
    for (size_t i = 0; i < toks.size(); ++i)
    {
        if (toks[i] == "[" || toks[i] == "]")
            continue;
        if (i + 2 < toks.size() && toks[i + 2] == "R" && is_number_token(toks[i]))
        {
            out.push_back(atoi(toks[i].c_str()));
            i += 2;
        }
        else
            out.push_back(-1);
    }
    return out;
}

// A box "[a b c d]" that holds four readable numbers and some area.
bool box_sound(const std::string &v)
{
    std::vector<double> n;
    bool readable = true;
    tokens(v,
           [&](const std::string &t)
           {
               if (is_number_token(t))
               {
                   readable = readable && number_readable(t);
                   n.push_back(strtod(t.c_str(), nullptr));
               }
           });
    if (!readable || n.size() != 4)
        return false;
    double w = fabs(n[2] - n[0]), h = fabs(n[3] - n[1]);
    return w > 0.001 && h > 0.001;
}

void check_output(const char *pdf, size_t size)
{
    std::string all(pdf, size);
    std::map<int, PdfObj> objs = read_objects(all);
    std::map<int, std::string> parents;
    bool have_tree = false;
    for (const auto &o : objs)
        if (o.second.dict.find("/StructTreeRoot") != std::string::npos &&
            o.second.dict.find("/ParentTree") != std::string::npos)
        {
            std::vector<int> pt = refs_in(value_of(o.second.dict, "/ParentTree"));
            if (!pt.empty())
                number_tree(objs, pt[0], &parents, 0);
            have_tree = true;
        }
    std::string why;
    // every number of every dictionary is readable
    for (const auto &o : objs)
    {
        bool ok = true;
        tokens(o.second.dict,
               [&](const std::string &t)
               {
                   if (ok && is_number_token(t) && !number_readable(t))
                   {
                       ok = false;
                       why = t;
                   }
               });
        if (!ok)
            finding("object " + std::to_string(o.first) + " holds a number readers cannot read: " +
                        why,
                    pdf, size);
    }
    // the MCIDs of a stream whose structure parents are key `k` must each have an entry there
    auto check_mcids = [&](int num, const std::string &dict, const std::set<int> &mcids)
    {
        if (mcids.empty())
            return;
        std::string sp = value_of(dict, "/StructParents");
        std::vector<std::string> t;
        tokens(sp, [&](const std::string &x) { t.push_back(x); });
        if (!have_tree || t.empty() || !is_number_token(t[0]))
            finding("object " + std::to_string(num) + " has marked content with MCIDs but no "
                    "entry of the parent tree",
                    pdf, size);
        auto e = parents.find(atoi(t[0].c_str()));
        if (e == parents.end())
            finding("object " + std::to_string(num) + ": its StructParents key " + t[0] +
                        " is missing from the parent tree",
                    pdf, size);
        std::vector<int> items = array_entries(objs, e->second);
        for (int m : mcids)
            if (m < 0 || static_cast<size_t>(m) >= items.size() || items[m] < 0)
                finding("object " + std::to_string(num) + ": MCID " + std::to_string(m) +
                            " has no structure element in the parent tree",
                        pdf, size);
    };
    for (const auto &o : objs)
    {
        const std::string &d = o.second.dict;
        bool page = d.find("/Type /Page") != std::string::npos &&
                    d.find("/Type /Pages") == std::string::npos;
        bool form = o.second.stream && d.find("/Subtype /Form") != std::string::npos;
        if (page || d.find("/Type /Pages") != std::string::npos)
        {
            static const char *const boxes[] = {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox",
                                                "/ArtBox"};
            for (const char *b : boxes)
            {
                std::string v = value_of(d, b);
                if (!v.empty() && !box_sound(v))
                    finding("object " + std::to_string(o.first) + " has the page box " + b + v,
                            pdf, size);
            }
        }
        if (page)
        {
            std::string content;
            bool decoded = true;
            for (int c : refs_in(value_of(d, "/Contents")))
            {
                auto it = objs.find(c);
                if (it == objs.end() || !it->second.stream)
                    continue;
                decoded = decoded && it->second.decoded;
                content += it->second.data + "\n";
            }
            std::set<int> mcids;
            if (decoded && !content_sound(content, &mcids, &why))
                finding("page object " + std::to_string(o.first) + ": " + why, pdf, size);
            check_mcids(o.first, d, mcids);
        }
        else if (form && o.second.decoded)
        {
            std::set<int> mcids;
            if (!content_sound(o.second.data, &mcids, &why))
                finding("form object " + std::to_string(o.first) + ": " + why, pdf, size);
            check_mcids(o.first, d, mcids);
        }
    }
}

// ---- the calls' answers -------------------------------------------------------------------

bool name_is(const char *api, const char *const *names)
{
    for (; api != nullptr && *names != nullptr; ++names)
        if (strcmp(api, *names) == 0)
            return true;
    return false;
}

// The calls that place content, which a tagged document checks against the active item.
const char *const kContentCalls[] = {
    "PDF_fit_textline", "PDF_fit_textflow", "PDF_fit_table",   "PDF_fit_image",
    "PDF_fit_graphics", "PDF_fit_wex_page", "PDF_fill_textblock", "PDF_show",
    "PDF_begin_mc",     "PDF_end_mc",       "PDF_fill",        "PDF_shfill",
    "PDF_create_annotation", "PDF_create_field", "PDF_rect", "PDF_clip", nullptr};
const char *const kItemCalls[] = {"PDF_begin_item", nullptr};
const char *const kAnnotCalls[] = {"PDF_create_annotation", "PDF_create_field", nullptr};

// Whether error `errnum` of call `api` is the call's own place in the sequence: a call or a
// parameter out of scope (2100, 2124), a restore while marked content begun in its level is
// open (2209), an end of marked content inside a later save level (3048), an end of an item
// likewise (3050) or across marked content begun inside it (3042), an item begun where it
// would end its parent's sequence (3049), an item under a parent that takes no items (3008)
// or not this one (3096), an artifact inside an inline element (12212), an element with Alt
// and no content (12216): the item calls, and content calls given a tag of their own (the
// annotation calls always); content where the active item takes none (12208): the content
// calls; a tagged source page placed again (12214); a shading whose start colour is a
// pattern (2904); a table whose cells do not fit its box (3421, 3424); a Block fill whose line
// fits only at a scale no matrix holds (1114).
bool own_place(int errnum, const char *api)
{
    switch (errnum)
    {
    case 2100:
    case 2124:
        return true;
    case 2209:
        return api != nullptr && strcmp(api, "PDF_restore") == 0;
    case 3048:
        return api != nullptr && strcmp(api, "PDF_end_mc") == 0;
    case 3042:
    case 3050:
        return api != nullptr && strcmp(api, "PDF_end_item") == 0;
    case 3008:
    case 3096:
        // an annotation or field is an element of the active item
        if (name_is(api, kAnnotCalls))
            return true;
        [[fallthrough]];
    case 3049:
    case 12212:
    case 12216: // an element with Alt whose call gave it no content (an empty text)
        return name_is(api, kItemCalls) || (g_tagged_call && name_is(api, kContentCalls));
    case 12214: // a tagged source page placed again
        return api != nullptr && strcmp(api, "PDF_fit_wex_page") == 0;
    case 2904: // a shading whose start colour, the current fill colour, is a pattern
        return api != nullptr && strcmp(api, "PDF_shading") == 0;
    case 3421: // cells whose content does not fit the table's box: the fit's own answer
    case 3424:
        return api != nullptr && strcmp(api, "PDF_fit_table") == 0;
    case 1114: // a Block whose line fits only at a scale no matrix holds refuses its fill
        return api != nullptr && strcmp(api, "PDF_fill_textblock") == 0;
    case 12208:
        return name_is(api, kContentCalls);
    }
    return false;
}

// A failure answer (-1 or _error) of a call given sound arguments is a finding, unless it is
// the call's own place.
void answered(PDF *p, bool failed, const char *call)
{
    if (!failed || g_hostile)
        return;
    int errnum = PDF_get_errnum(p);
    if (own_place(errnum, PDF_get_apiname(p)))
        return;
    finding(std::string("a call with sound arguments failed: ") + call + " [" +
            std::to_string(errnum) + "] " + PDF_get_errmsg(p));
}

void answered(PDF *p, int result, const char *call)
{
    answered(p, result == -1, call);
}

void answered(PDF *p, const char *result, const char *call)
{
    answered(p, result != nullptr && strcmp(result, "_error") == 0, call);
}

// A fresh library object writes a one-page document.
bool fresh_document_works()
{
    PDF *p = PDF_new();
    if (p == nullptr)
        return false;
    bool ok = false;
    PDF_TRY(p)
    {
        PDF_begin_document(p, "", 0, "");
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_fit_textline(p, "fresh", 0, 10, 10, "fontname=Helvetica encoding=winansi fontsize=10");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long size = 0;
        const char *buf = PDF_get_buffer(p, &size);
        ok = size > 0 && strncmp(buf, "%PDF-", 5) == 0;
    }
    PDF_CATCH(p) {}
    PDF_delete(p);
    return ok;
}

struct State
{
    bool tagged = false, page = false, tmpl = false;
    int saves = 0, items = 0, mcs = 0;
    int item[4] = {}; // the open items' ids
    // what is open, in the order it was opened ('s'ave, 'm'arked content, 'i'tem): the end of
    // a run closes it innermost first, as a sound client does
    char nest[16] = {};
    int depth = 0;
    void opened(char kind) { nest[depth++] = kind; }
    void closed(char kind)
    {
        for (int i = depth - 1; i >= 0; --i)
            if (nest[i] == kind)
            {
                for (int j = i; j + 1 < depth; ++j)
                    nest[j] = nest[j + 1];
                --depth;
                return;
            }
    }
    int font = -1, image = -1, graphics = -1, wexpage = -1, tmplhandle = -1;
    int pattern = -1, shading = -1, gstate = -1, taggedpage = -1, fields = 0;
    // the sources, opened once (their virtual files stay until the end)
    int wexdoc = -1, taggeddoc = -1;
    bool wexfile = false, taggedfile = false;
};

// The options of a content call: its own, then on a page of a tagged document perhaps a tag
// of its own (a template takes none).
const char *content_opts(Call &c, const State &st, const char *own, char *buf, size_t size)
{
    if (!st.tagged || st.tmpl)
        return own;
    const char *tag = c.pick(kContentTags, kSoundContentTags);
    g_tagged_call = *tag != 0;
    snprintf(buf, size, "%s %s", own, tag);
    if (getenv("VFUZZ_TRACE") != nullptr)
        fprintf(stderr, "  options: %s\n", buf);
    return buf;
}

// The calls that can come next.
enum Op
{
    op_begin_page,
    op_end_page,
    op_load_font,
    op_textline,
    op_textflow,
    op_table,
    op_load_image,
    op_fit_image,
    op_load_graphics,
    op_fit_graphics,
    op_save_restore,
    op_item,
    op_mc,
    op_template,
    op_import,
    op_fill_block,
    op_set_value,
    op_boxed_page,
    op_annotation,
    op_field,
    op_gstate,
    op_pattern,
    op_shading,
    op_destination,
    op_text_state,
    op_text_option,
    op_tagged_import,
    op_link_graphics,
    op_count
};

// One call chosen by the input, where the state allows it.
void step(PDF *p, Input &in, State &st, Call &c)
{
    unsigned op = in.next() % op_count;
    bool scope_page = st.page || st.tmpl;
    // no object with a destructor may live across a raise
    char opts[512];
    if (getenv("VFUZZ_TRACE") != nullptr)
        fprintf(stderr, "op %u (page %d template %d saves %d items %d mcs %d) err %d %s\n", op,
                st.page, st.tmpl, st.saves, st.items, st.mcs, PDF_get_errnum(p),
                PDF_get_errmsg(p));
    c.fresh();
    switch (op)
    {
    case op_begin_page:
        if (!st.page && !st.tmpl)
        {
            double w = c.pick(kSizes, kSoundSizes), h = c.pick(kSizes, kSoundSizes);
            PDF_begin_page_ext(p, w, h, "");
            st.page = PDF_get_errnum(p) == 0 || !g_hostile;
        }
        break;
    case op_end_page:
        if (st.page && st.saves == 0 && st.items == 0 && st.mcs == 0)
        {
            PDF_end_page_ext(p, c.pick(kBoxOpts, kSoundBoxOpts));
            st.page = false;
        }
        break;
    case op_load_font:
        st.font = PDF_load_font(p, in.next() % 2 ? "Helvetica" : "Times-Roman", 0, "winansi", "");
        answered(p, st.font, "PDF_load_font");
        break;
    case op_textline:
        if (scope_page)
        {
            const char *text = c.pick(kTexts, kSoundTexts);
            char own[256];
            const char *line = c.pick(kLineOpts, kSoundLineOpts);
            if (st.font >= 0)
                snprintf(own, sizeof own, "%s font=%d", line, st.font);
            else
                snprintf(own, sizeof own, "%s fontname=Helvetica encoding=winansi", line);
            PDF_fit_textline(p, text, len_of(text), 20, 20, content_opts(c, st, own, opts, sizeof opts));
        }
        break;
    case op_textflow:
        if (scope_page)
        {
            const char *text = c.pick(kTexts, kSoundTexts);
            int tf = PDF_create_textflow(p, text, len_of(text), c.pick(kFlowOpts, kSoundFlowOpts));
            answered(p, tf, "PDF_create_textflow");
            if (tf >= 0)
            {
                c.fresh();
                const char *more = c.pick(kTexts, kSoundTexts);
                int r = PDF_add_textflow(p, tf, more, len_of(more), c.pick(kFlowOpts, kSoundFlowOpts));
                answered(p, r, "PDF_add_textflow");
                c.fresh();
                const char *res = PDF_fit_textflow(p, tf, 20, 20, 180, 180, content_opts(c, st, "", opts, sizeof opts));
                answered(p, res, "PDF_fit_textflow");
                PDF_delete_textflow(p, tf);
            }
        }
        break;
    case op_table:
        if (scope_page)
        {
            int tb = -1;
            int cells = 1 + in.next() % 4;
            for (int i = 0; i < cells; ++i)
            {
                c.fresh();
                const char *text = c.pick(kTexts, kSoundTexts);
                int r = PDF_add_table_cell(p, tb, 1 + i % 2, 1 + i / 2, text, len_of(text),
                                           c.pick(kCellOpts, kSoundCellOpts));
                answered(p, r, "PDF_add_table_cell");
                if (r >= 0)
                    tb = r;
            }
            if (tb >= 0)
            {
                c.fresh();
                const char *res = PDF_fit_table(p, tb, 20, 20, 180, 180, content_opts(c, st, "", opts, sizeof opts));
                answered(p, res, "PDF_fit_table");
                PDF_delete_table(p, tb, "");
            }
        }
        break;
    case op_load_image:
    {
        static const unsigned char pixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        PDF_create_lorv(p, "/fuzz/pixels", 0, pixels, sizeof pixels, "");
        st.image = PDF_load_image(p, "raw", "/fuzz/pixels", 0, "width=2 height=2 components=3 bpc=8");
        answered(p, st.image, "PDF_load_image");
        PDF_delete_lorv(p, "/fuzz/pixels", 0);
        break;
    }
    case op_fit_image:
        if (scope_page && st.image >= 0)
            PDF_fit_image(p, st.image, 30, 30,
                          content_opts(c, st, c.pick(kFitOpts, kSoundFitOpts), opts, sizeof opts));
        break;
    case op_load_graphics:
    {
        const char *svg = c.pick(kSvgs, kSoundSvgs);
        PDF_create_lorv(p, "/fuzz/g.svg", 0, svg, strlen(svg), "copy");
        st.graphics = PDF_load_graphics(p, "svg", "/fuzz/g.svg", 0, "");
        answered(p, st.graphics, "PDF_load_graphics");
        PDF_delete_lorv(p, "/fuzz/g.svg", 0);
        break;
    }
    case op_fit_graphics:
        if (scope_page && st.graphics >= 0)
            PDF_fit_graphics(p, st.graphics, 40, 40,
                             content_opts(c, st, c.pick(kFitOpts, kSoundFitOpts), opts, sizeof opts));
        break;
    case op_save_restore:
        if (scope_page && st.saves < 8)
        {
            PDF_save(p);
            ++st.saves;
            st.opened('s');
        }
        else if (scope_page && st.saves > 0)
        {
            PDF_restore(p);
            --st.saves;
            st.closed('s');
        }
        break;
    case op_item:
        if (st.tagged && st.page && st.items < 4)
        {
            int id = PDF_begin_item(p, c.pick(kTags, kSoundTags), "");
            answered(p, id, "PDF_begin_item");
            if (id >= 0)
            {
                st.item[st.items++] = id;
                st.opened('i');
            }
        }
        else if (st.tagged && st.items > 0)
        {
            PDF_end_item(p, st.item[--st.items]);
            st.closed('i');
        }
        break;
    case op_mc:
        if (scope_page && st.mcs < 3)
        {
            PDF_begin_mc(p, "Span", "");
            ++st.mcs;
            st.opened('m');
        }
        else if (st.mcs > 0)
        {
            PDF_end_mc(p);
            --st.mcs;
            st.closed('m');
        }
        break;
    case op_template:
        if (!st.page && !st.tmpl)
        {
            double w = c.pick(kSizes, kSoundSizes), h = c.pick(kSizes, kSoundSizes);
            st.tmplhandle = PDF_begin_template_ext(p, w, h, "");
            answered(p, st.tmplhandle, "PDF_begin_template_ext");
            st.tmpl = st.tmplhandle >= 0;
        }
        else if (st.tmpl && st.saves == 0 && st.mcs == 0)
        {
            PDF_end_template_ext(p, 0, 0);
            st.tmpl = false;
        }
        break;
    case op_import:
        if (st.page && !source().pdf.empty())
        {
            if (!st.wexfile)
            {
                PDF_create_lorv(p, "/fuzz/src.pdf", 0, source().pdf.data(), source().pdf.size(), "");
                st.wexfile = true;
                st.wexdoc = PDF_open_wex_document(p, "/fuzz/src.pdf", 0, "");
                answered(p, st.wexdoc, "PDF_open_wex_document");
            }
            if (st.wexpage < 0 && st.wexdoc >= 0)
            {
                int doc = st.wexdoc;
                {
                    // a page number the source lacks is answered with -1, never raised
                    c.fresh();
                    int number = c.pick(kPageNumbers, kSoundPageNumbers);
                    st.wexpage = PDF_open_wex_page(p, doc, number, "");
                    answered(p, st.wexpage, "PDF_open_wex_page");
                }
            }
            if (st.wexpage >= 0)
            {
                c.fresh();
                PDF_fit_wex_page(p, st.wexpage, 0, 0,
                                 content_opts(c, st, c.pick(kFitOpts, kSoundFitOpts), opts, sizeof opts));
            }
        }
        break;
    case op_fill_block:
        if (st.page && st.wexpage >= 0)
        {
            int r = PDF_fill_textblock(p, st.wexpage, "b1", kBlockTexts[in.next() % count(kBlockTexts)], 0,
                                       c.pick(kBlockOpts, kSoundBlockOpts));
            answered(p, r, "PDF_fill_textblock");
        }
        break;
    case op_set_value:
    {
        const char *key = c.pick(kValueKeys, kSoundValueKeys);
        double value = c.pick(kValues, kSoundValues);
        if (strchr(key, '/') != nullptr)
            g_hostile = true;
        PDF_set_value(p, key, value);
        break;
    }
    case op_boxed_page:
        if (!st.page && !st.tmpl)
        {
            PDF_begin_page_ext(p, 595, 842, c.pick(kBoxOpts, kSoundBoxOpts));
            st.page = PDF_get_errnum(p) == 0 || !g_hostile;
        }
        break;
    case op_annotation:
        if (st.page)
        {
            Rect r = c.pick(kRects, kSoundRects);
            const char *type = kAnnotTypes[in.next() % count(kAnnotTypes)];
            const char *own = strcmp(type, "Line") == 0       ? c.pick(kLineAnnotOpts, 1)
                              : strcmp(type, "PolyLine") == 0 ? c.pick(kPolyAnnotOpts, 1)
                                                              : "";
            snprintf(opts, sizeof opts, "%s %s", own, c.pick(kAnnotOpts, kSoundAnnotOpts));
            PDF_create_annotation(p, r.llx, r.lly, r.urx, r.ury, type, opts);
        }
        break;
    case op_field:
        if (st.page && st.font >= 0)
        {
            Rect r = c.pick(kRects, kSoundRects);
            char name[32];
            snprintf(name, sizeof name, "field%d", st.fields++);
            const char *type = kFieldTypes[in.next() % count(kFieldTypes)];
            snprintf(opts, sizeof opts, "font=%d fontsize=10%s", st.font,
                     strcmp(type, "pushbutton") == 0 ? " caption={OK}" : "");
            PDF_create_field(p, r.llx, r.lly, r.urx, r.ury, name, 0, type, opts);
        }
        break;
    case op_gstate:
    {
        int gs = PDF_create_gstate(p, c.pick(kGstateOpts, kSoundGstateOpts));
        answered(p, gs, "PDF_create_gstate");
        if (gs >= 0)
            st.gstate = gs;
        if (scope_page && st.gstate >= 0)
        {
            c.fresh();
            PDF_set_gstate(p, st.gstate);
        }
        break;
    }
    case op_pattern:
        if (!st.page && !st.tmpl)
        {
            double w = c.pick(kSizes, kSoundSizes), h = c.pick(kSizes, kSoundSizes);
            int pat = PDF_begin_pattern_ext(p, w, h, c.pick(kPatternOpts, kSoundPatternOpts));
            answered(p, pat, "PDF_begin_pattern_ext");
            if (pat >= 0)
            {
                c.fresh();
                PDF_rect(p, 0, 0, 5, 5);
                PDF_fill(p);
                PDF_end_pattern(p);
                st.pattern = pat;
            }
        }
        else if (scope_page && st.pattern >= 0)
        {
            PDF_setcolor(p, "fill", "pattern", st.pattern, 0, 0, 0);
            PDF_rect(p, 10, 10, 50, 50);
            PDF_fill(p);
        }
        break;
    case op_shading:
        if (!scope_page || st.shading < 0)
        {
            double x = c.pick(kCoords, kSoundCoords), y = c.pick(kCoords, kSoundCoords);
            int sh = PDF_shading(p, "axial", 0, 0, x, y, 1, 0, 0, 0, "");
            answered(p, sh, "PDF_shading");
            if (sh >= 0)
                st.shading = sh;
        }
        else if (!st.tagged)
        {
            PDF_save(p);
            PDF_rect(p, 10, 10, 40, 40);
            PDF_clip(p);
            PDF_shfill(p, st.shading);
            PDF_restore(p);
        }
        break;
    case op_destination:
    {
        const char *dest = c.pick(kDestOpts, kSoundDestOpts);
        switch (in.next() % 3)
        {
        case 0:
            answered(p, PDF_create_bookmark(p, "Chapter", 0, dest), "PDF_create_bookmark");
            break;
        case 1:
        {
            // a named destination takes the destination's options themselves
            char name[16], inner[256];
            snprintf(name, sizeof name, "dest%u", in.next());
            // without a page option the destination is the current page
            if (*dest == 0 && !st.page)
                g_hostile = true;
            size_t n = strlen(dest);
            if (n > 14 && strncmp(dest, "destination={", 13) == 0)
                snprintf(inner, sizeof inner, "%.*s", (int)(n - 14), dest + 13);
            else
                snprintf(inner, sizeof inner, "%s", dest);
            PDF_add_nameddest(p, name, 0, inner);
            break;
        }
        case 2:
            // a GoTo action needs a destination
            if (*dest == 0)
                g_hostile = true;
            answered(p, PDF_create_action(p, "GoTo", dest), "PDF_create_action");
            break;
        }
        break;
    }
    case op_text_state:
        if (scope_page && st.font >= 0 && !st.tagged)
        {
            PDF_setfont(p, st.font, c.pick(kFontSizes, kSoundFontSizes));
            c.fresh();
            double x = c.pick(kCoords, kSoundCoords), y = c.pick(kCoords, kSoundCoords);
            PDF_set_text_pos(p, x, y);
            c.fresh();
            PDF_show(p, "Hello");
        }
        break;
    case op_text_option:
        // a text value given by one call, then used by a sound one: the text options, a
        // textflow's own options, a table cell's text line and its matchbox
        if (scope_page)
        {
            const char *to = c.pick(kTextOpts, kSoundTextOpts);
            unsigned kind = in.next() % 4;
            if (kind == 0)
            {
                PDF_set_text_option(p, to);
                c.fresh();
                PDF_fit_textline(p, "a b c", 0, 20, 40,
                                 content_opts(c, st, "fontname=Helvetica encoding=winansi fontsize=12",
                                              opts, sizeof opts));
            }
            else if (kind == 1)
            {
                snprintf(opts, sizeof opts, "fontname=Helvetica encoding=winansi fontsize=12 %s", to);
                int tf = PDF_create_textflow(p, "a b c d e f", 0, opts);
                answered(p, tf, "PDF_create_textflow");
                if (tf >= 0)
                {
                    c.fresh();
                    answered(p, PDF_fit_textflow(p, tf, 20, 20, 180, 180, content_opts(c, st, "", opts, sizeof opts)),
                             "PDF_fit_textflow");
                    PDF_delete_textflow(p, tf);
                }
            }
            else
            {
                if (kind == 2)
                    snprintf(opts, sizeof opts,
                             "fittextline={fontname=Helvetica encoding=winansi fontsize=10 %s}",
                             strstr(to, "leading") != nullptr ? "textrise=2" : to); // no leading
                else
                {
                    c.fresh();
                    snprintf(opts, sizeof opts,
                             "fittextline={fontname=Helvetica encoding=winansi fontsize=10} "
                             "matchbox={borderwidth=%g}",
                             c.pick(kCoords, kSoundCoords));
                }
                int tb = PDF_add_table_cell(p, -1, 1, 1, "a b c", 0, opts);
                answered(p, tb, "PDF_add_table_cell");
                if (tb >= 0)
                {
                    c.fresh();
                    answered(p, PDF_fit_table(p, tb, 20, 20, 180, 180, content_opts(c, st, "", opts, sizeof opts)),
                             "PDF_fit_table");
                    PDF_delete_table(p, tb, "");
                }
            }
        }
        break;
    case op_tagged_import:
        // a tagged source page in a template, or opened and never placed
        if (st.tagged && !tagged_source().pdf.empty() && st.taggedpage < 0)
        {
            if (!st.taggedfile)
            {
                PDF_create_lorv(p, "/fuzz/tagged.pdf", 0, tagged_source().pdf.data(),
                                tagged_source().pdf.size(), "");
                st.taggedfile = true;
                st.taggeddoc = PDF_open_wex_document(p, "/fuzz/tagged.pdf", 0, "");
                answered(p, st.taggeddoc, "PDF_open_wex_document");
            }
            if (st.taggeddoc >= 0)
            {
                st.taggedpage = PDF_open_wex_page(p, st.taggeddoc, 1, "");
                answered(p, st.taggedpage, "PDF_open_wex_page");
            }
        }
        else if (scope_page && st.taggedpage >= 0)
        {
            const char *o = content_opts(c, st, "scale=0.5", opts, sizeof opts);
            // the page brings structure of its own, placed where the active item allows it
            g_tagged_call = true;
            PDF_fit_wex_page(p, st.taggedpage, 0, 0, o);
        }
        break;
    case op_link_graphics:
        if (scope_page)
        {
            PDF_create_lorv(p, "/fuzz/link.svg", 0, kLinkSvg, strlen(kLinkSvg), "copy");
            int g = PDF_load_graphics(p, "svg", "/fuzz/link.svg", 0, "");
            answered(p, g, "PDF_load_graphics");
            PDF_delete_lorv(p, "/fuzz/link.svg", 0);
            if (g >= 0)
            {
                c.fresh();
                PDF_fit_graphics(p, g, 60, 60, content_opts(c, st, "", opts, sizeof opts));
            }
        }
        break;
    }
}

void run(Input &in)
{
    PDF *p = PDF_new();
    if (p == nullptr)
        return;
    State st;
    unsigned first = in.next();
    st.tagged = first % 4 == 0;
    bool raised = false, call_hostile = false, call_tagged = false;
    int errnum = 0;
    char what[300] = "";
    char api[64] = "";
    const char *buf = nullptr;
    long size = 0;
    Call c{&in};
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        char docopts[128];
        snprintf(docopts, sizeof docopts, "objectstreams=none %s %s",
                 st.tagged ? "tagged=true" : "", kDocOpts[(first / 4) % count(kDocOpts)]);
        PDF_begin_document(p, "", 0, docopts);
        PDF_set_option(p, "compress=0");
        int root = st.tagged ? PDF_begin_item(p, "Document", "") : -1;
        int steps = 0;
        while (!in.done() && steps++ < 200)
            step(p, in, st, c);
        c.fresh();
        while (st.depth > 0)
        {
            char kind = st.nest[--st.depth];
            if (kind == 'i')
                PDF_end_item(p, st.item[--st.items]);
            else if (kind == 'm')
            {
                PDF_end_mc(p);
                --st.mcs;
            }
            else
            {
                PDF_restore(p);
                --st.saves;
            }
        }
        if (st.tmpl)
            PDF_end_template_ext(p, 0, 0);
        if (!st.page)
            PDF_begin_page_ext(p, 200, 200, "");
        PDF_end_page_ext(p, "");
        if (root >= 0)
            PDF_end_item(p, root);
        PDF_end_document(p, "");
        if (PDF_get_errnum(p) == 0)
            buf = PDF_get_buffer(p, &size);
    }
    PDF_CATCH(p)
    {
        raised = true;
        errnum = PDF_get_errnum(p);
        snprintf(what, sizeof what, "%s: %s", PDF_get_apiname(p), PDF_get_errmsg(p));
        snprintf(api, sizeof api, "%s", PDF_get_apiname(p));
        call_hostile = g_hostile;
        call_tagged = g_tagged_call;
        buf = nullptr;
    }
    if (buf != nullptr)
    {
        if (size < 8 || strncmp(buf, "%PDF-", 5) != 0 || strstr(buf + size - 8, "%%EOF") == nullptr)
            finding("the document is incomplete");
        check_output(buf, static_cast<size_t>(size));
    }
    PDF_delete(p);
    g_tagged_call = call_tagged;
    if (raised && !call_hostile && !own_place(errnum, api))
        finding(std::string("a call with sound arguments raised ") + std::to_string(errnum) + " " + what);
    if (raised && !fresh_document_works())
        finding("a fresh library object fails after a failure");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size, 0};
    run(in);
    return 0;
}
