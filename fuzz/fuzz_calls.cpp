// Sequences of client calls across the library: pages, fonts, text lines, textflows, tables,
// images, SVG graphics, page import, Block fills, tagged items, marked content, save levels
// and templates, each call's arguments drawn from lists of sound and hostile values, under
// errorpolicy=return. Findings beyond crashes and sanitizer reports:
// - an exception from a call whose own arguments were all sound (an earlier input refused late);
// - a document that ends without an error but is no complete PDF, or whose content streams
//   do not nest q/Q with BMC/BDC/EMC;
// - a fresh library object that cannot write a document after a failure.
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

// Whether the running call was given a hostile value. Read after a raise has jumped out of
// the call, so it lives outside any frame the jump crosses (a target runs one input at a time).
volatile bool g_hostile = false;

struct Call
{
    Input *in;
    // One of `values`, whose first `sound` entries are sound and the rest hostile.
    template <typename T, size_t N> T pick(const T (&values)[N], size_t sound)
    {
        size_t i = in->next() % N;
        if (i >= sound)
            g_hostile = true;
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

// True when the content streams of a PDF written without compression nest q/Q and
// BMC/BDC/EMC: each marked-content sequence ends at the save level it began at. A page's
// content may be split into several streams, so the count runs on from one to the next.
bool content_nests(const char *pdf, size_t size)
{
    std::string all(pdf, size);
    size_t at = 0;
    std::vector<int> marks; // the save level at which each open sequence began
    int level = 0;
    while ((at = all.find("stream", at)) != std::string::npos)
    {
        if (at >= 3 && all.compare(at - 3, 3, "end") == 0)
        {
            at += 6;
            continue;
        }
        size_t dict = all.rfind("<<", at);
        std::string head = dict == std::string::npos ? "" : all.substr(dict, at - dict);
        size_t body = all.find('\n', at);
        size_t end = all.find("endstream", at);
        if (body == std::string::npos || end == std::string::npos)
            return false;
        at = end + 9;
        // page and form content only: no images, fonts, profiles, metadata or files
        if (head.find("/Filter") != std::string::npos ||
            (head.find("/Subtype") != std::string::npos &&
             head.find("/Subtype /Form") == std::string::npos && head.find("/Subtype/Form") == std::string::npos) ||
            head.find("/Type /Metadata") != std::string::npos || head.find("/Length1") != std::string::npos ||
            head.find("/N ") != std::string::npos || head.find("/Type /EmbeddedFile") != std::string::npos ||
            head.find("/CMapName") != std::string::npos || head.find("/Type /XRef") != std::string::npos ||
            head.find("/Type /ObjStm") != std::string::npos)
            continue;
        size_t i = body + 1;
        while (i < end)
        {
            if (all[i] == '(' )
            {
                // skip strings, with their escapes and nested parentheses
                int depth = 0;
                for (; i < end; ++i)
                {
                    if (all[i] == '\\')
                        ++i;
                    else if (all[i] == '(')
                        ++depth;
                    else if (all[i] == ')' && --depth == 0)
                        break;
                }
                ++i;
                continue;
            }
            size_t j = i;
            while (j < end && !isspace(static_cast<unsigned char>(all[j])) && all[j] != '(' &&
                   all[j] != '[' && all[j] != ']' && all[j] != '<' && all[j] != '>' && all[j] != '/')
                ++j;
            std::string tok = all.substr(i, j - i);
            if (tok == "q")
                ++level;
            else if (tok == "Q")
            {
                if (--level < 0 || (!marks.empty() && marks.back() > level))
                    return false;
            }
            else if (tok == "BMC" || tok == "BDC")
                marks.push_back(level);
            else if (tok == "EMC")
            {
                if (marks.empty() || marks.back() != level)
                    return false;
                marks.pop_back();
            }
            i = j == i ? i + 1 : j;
        }
    }
    return level == 0 && marks.empty();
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
    int font = -1, image = -1, graphics = -1, wexpage = -1, tmplhandle = -1;
};

// One call chosen by the input, where the state allows it.
void step(PDF *p, Input &in, State &st, Call &c)
{
    unsigned op = in.next() % 16;
    bool scope_page = st.page || st.tmpl;
    if (getenv("VFUZZ_TRACE") != nullptr)
        fprintf(stderr, "op %u (page %d template %d saves %d items %d mcs %d) err %d %s\n", op,
                st.page, st.tmpl, st.saves, st.items, st.mcs, PDF_get_errnum(p),
                PDF_get_errmsg(p));
    switch (op)
    {
    case 0:
        if (!st.page && !st.tmpl)
        {
            double w = c.pick(kSizes, kSoundSizes), h = c.pick(kSizes, kSoundSizes);
            PDF_begin_page_ext(p, w, h, "");
            st.page = PDF_get_errnum(p) == 0 || !g_hostile;
        }
        break;
    case 1:
        if (st.page && st.saves == 0 && st.items == 0 && st.mcs == 0)
        {
            PDF_end_page_ext(p, "");
            st.page = false;
        }
        break;
    case 2:
        st.font = PDF_load_font(p, in.next() % 2 ? "Helvetica" : "Times-Roman", 0, "winansi", "");
        break;
    case 3:
        if (scope_page)
        {
            const char *text = c.pick(kTexts, kSoundTexts);
            // no object with a destructor may live across a raise
            char opts[256];
            const char *line = c.pick(kLineOpts, kSoundLineOpts);
            if (st.font >= 0)
                snprintf(opts, sizeof opts, "%s font=%d", line, st.font);
            else
                snprintf(opts, sizeof opts, "%s fontname=Helvetica encoding=winansi", line);
            PDF_fit_textline(p, text, len_of(text), 20, 20, opts);
        }
        break;
    case 4:
        if (scope_page)
        {
            const char *text = c.pick(kTexts, kSoundTexts);
            int tf = PDF_create_textflow(p, text, len_of(text), c.pick(kFlowOpts, kSoundFlowOpts));
            if (tf >= 0)
            {
                const char *more = c.pick(kTexts, kSoundTexts);
                PDF_add_textflow(p, tf, more, len_of(more), c.pick(kFlowOpts, kSoundFlowOpts));
                PDF_fit_textflow(p, tf, 20, 20, 180, 180, "");
                PDF_delete_textflow(p, tf);
            }
        }
        break;
    case 5:
        if (scope_page)
        {
            int tb = -1;
            int cells = 1 + in.next() % 4;
            for (int i = 0; i < cells; ++i)
            {
                const char *text = c.pick(kTexts, kSoundTexts);
                int r = PDF_add_table_cell(p, tb, 1 + i % 2, 1 + i / 2, text, len_of(text),
                                           c.pick(kCellOpts, kSoundCellOpts));
                if (r >= 0)
                    tb = r;
            }
            if (tb >= 0)
            {
                PDF_fit_table(p, tb, 20, 20, 180, 180, "");
                PDF_delete_table(p, tb, "");
            }
        }
        break;
    case 6:
    {
        static const unsigned char pixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        PDF_create_lorv(p, "/fuzz/pixels", 0, pixels, sizeof pixels, "");
        st.image = PDF_load_image(p, "raw", "/fuzz/pixels", 0, "width=2 height=2 components=3 bpc=8");
        PDF_delete_lorv(p, "/fuzz/pixels", 0);
        break;
    }
    case 7:
        if (scope_page && st.image >= 0)
            PDF_fit_image(p, st.image, 30, 30, c.pick(kFitOpts, kSoundFitOpts));
        break;
    case 8:
    {
        const char *svg = c.pick(kSvgs, kSoundSvgs);
        PDF_create_lorv(p, "/fuzz/g.svg", 0, svg, strlen(svg), "copy");
        st.graphics = PDF_load_graphics(p, "svg", "/fuzz/g.svg", 0, "");
        PDF_delete_lorv(p, "/fuzz/g.svg", 0);
        break;
    }
    case 9:
        if (scope_page && st.graphics >= 0)
            PDF_fit_graphics(p, st.graphics, 40, 40, c.pick(kFitOpts, kSoundFitOpts));
        break;
    case 10:
        if (scope_page && st.saves < 8)
        {
            PDF_save(p);
            ++st.saves;
        }
        else if (scope_page && st.saves > 0)
        {
            PDF_restore(p);
            --st.saves;
        }
        break;
    case 11:
        if (st.tagged && st.page && st.items < 4)
        {
            int id = PDF_begin_item(p, c.pick(kTags, kSoundTags), "");
            if (id >= 0)
                st.item[st.items++] = id;
        }
        else if (st.tagged && st.items > 0)
            PDF_end_item(p, st.item[--st.items]);
        break;
    case 12:
        if (!st.tagged && scope_page && st.mcs < 3)
        {
            PDF_begin_mc(p, "Span", "");
            ++st.mcs;
        }
        else if (st.mcs > 0)
        {
            PDF_end_mc(p);
            --st.mcs;
        }
        break;
    case 13:
        if (!st.page && !st.tmpl)
        {
            double w = c.pick(kSizes, kSoundSizes), h = c.pick(kSizes, kSoundSizes);
            st.tmplhandle = PDF_begin_template_ext(p, w, h, "");
            st.tmpl = st.tmplhandle >= 0;
        }
        else if (st.tmpl && st.saves == 0 && st.mcs == 0)
        {
            PDF_end_template_ext(p, 0, 0);
            st.tmpl = false;
        }
        break;
    case 14:
        if (st.page && !source().pdf.empty())
        {
            if (st.wexpage < 0)
            {
                PDF_create_lorv(p, "/fuzz/src.pdf", 0, source().pdf.data(), source().pdf.size(), "");
                int doc = PDF_open_wex_document(p, "/fuzz/src.pdf", 0, "");
                if (doc >= 0)
                    st.wexpage = PDF_open_wex_page(p, doc, 1, "");
            }
            if (st.wexpage >= 0)
                PDF_fit_wex_page(p, st.wexpage, 0, 0, c.pick(kFitOpts, kSoundFitOpts));
        }
        break;
    case 15:
        if (st.page && st.wexpage >= 0)
            PDF_fill_textblock(p, st.wexpage, "b1", kBlockTexts[in.next() % count(kBlockTexts)], 0,
                               c.pick(kBlockOpts, kSoundBlockOpts));
        break;
    }
}

void run(Input &in)
{
    PDF *p = PDF_new();
    if (p == nullptr)
        return;
    State st;
    st.tagged = in.next() % 4 == 0;
    bool raised = false, ended = false, call_hostile = false;
    int errnum = 0;
    char what[300] = "";
    Call c{&in};
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        PDF_begin_document(p, "", 0, st.tagged ? "tagged=true" : "");
        PDF_set_option(p, "compress=0");
        int root = st.tagged ? PDF_begin_item(p, "Document", "") : -1;
        int steps = 0;
        while (!in.done() && steps++ < 200)
        {
            g_hostile = false;
            step(p, in, st, c);
        }
        g_hostile = false;
        while (st.items > 0)
            PDF_end_item(p, st.item[--st.items]);
        while (st.mcs > 0)
        {
            PDF_end_mc(p);
            --st.mcs;
        }
        while (st.saves > 0)
        {
            PDF_restore(p);
            --st.saves;
        }
        if (st.tmpl)
            PDF_end_template_ext(p, 0, 0);
        if (!st.page)
            PDF_begin_page_ext(p, 200, 200, "");
        PDF_end_page_ext(p, "");
        if (root >= 0)
            PDF_end_item(p, root);
        PDF_end_document(p, "");
        ended = PDF_get_errnum(p) == 0;
        if (ended)
        {
            long size = 0;
            const char *buf = PDF_get_buffer(p, &size);
            if (size < 8 || strncmp(buf, "%PDF-", 5) != 0 || strstr(buf + size - 8, "%%EOF") == nullptr)
            {
                fprintf(stderr, "fuzz_calls: the document is incomplete\n");
                __builtin_trap();
            }
            if (!content_nests(buf, static_cast<size_t>(size)))
            {
                fprintf(stderr, "fuzz_calls: content streams do not nest q/Q with marked content\n");
                if (getenv("VFUZZ_DUMP") != nullptr)
                {
                    FILE *fp = fopen(getenv("VFUZZ_DUMP"), "wb");
                    if (fp != nullptr)
                    {
                        fwrite(buf, 1, static_cast<size_t>(size), fp);
                        fclose(fp);
                    }
                }
                __builtin_trap();
            }
        }
    }
    PDF_CATCH(p)
    {
        raised = true;
        errnum = PDF_get_errnum(p);
        snprintf(what, sizeof what, "%s: %s", PDF_get_apiname(p), PDF_get_errmsg(p));
        call_hostile = g_hostile;
    }
    PDF_delete(p);
    // a call given only sound values raised: an earlier input was refused late. What the
    // call's own place in the sequence makes wrong is its own fault: a call out of scope
    // (2100), a restore while marked content begun in its level is open (2209), an end of
    // marked content inside a later save level (3048) and of an item likewise (3050), an item
    // begun there that would end its parent's sequence (3049), an item
    // under a parent that takes no items (3008) or not this one (3096) and content where the
    // active item takes none (12208) and an artifact inside an inline element (12212).
    static const int own_place[] = {2100, 2209, 3008, 3048, 3049, 3050, 3096, 12208, 12212};
    bool placed_wrong = false;
    for (int e : own_place)
        placed_wrong = placed_wrong || errnum == e;
    if (raised && !call_hostile && !placed_wrong)
    {
        fprintf(stderr, "fuzz_calls: a call with sound arguments raised %d %s\n", errnum, what);
        __builtin_trap();
    }
    if (raised && !fresh_document_works())
    {
        fprintf(stderr, "fuzz_calls: a fresh library object fails after a failure\n");
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size, 0};
    run(in);
    return 0;
}
