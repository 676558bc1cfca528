// Reading an SVG document with expat into the element tree. Handlers run their work in a try
// level; an error stops expat and is raised again once XML_Parse has returned, so no raise
// crosses expat's frames.
#include <limits.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <string_view>

#include "core/pdc_logg.h"
#include "core/pdc_util.h"
#include "options/pdc_encoding.h"
#include "options/pdc_file.h"
#include "svg/svg_parser_priv.h"

#define SVG_CHUNK 8192

namespace
{

const char *const encodings[] = {nullptr, "UTF-8", "ISO-8859-1", "US-ASCII", "UTF-16"};

const char *lineno(svg_parser *sp)
{
    return pdc_errprintf(sp->pdc, "%lu", (unsigned long)XML_GetCurrentLineNumber(sp->xp));
}

const char *colno(svg_parser *sp)
{
    return pdc_errprintf(sp->pdc, "%lu", (unsigned long)XML_GetCurrentColumnNumber(sp->xp));
}


long curline(svg_parser *sp)
{
    return (long)XML_GetCurrentLineNumber(sp->xp);
}

// ---- the element dump of the trace

int indent(svg_parser *sp, int less)
{
    int w = 2 * sp->trace_indent - less;
    return w > 0 ? w : 0;
}

void trace_close_tag(svg_parser *sp)
{
    if (!sp->trace_tag_open)
        return;
    svg_log(sp, 5, "[%02ld]%*s>\n", curline(sp), indent(sp, 2), "");
    sp->trace_tag_open = false;
}

void trace_start_tag(svg_parser *sp, const char *prefix, const char *local, const char **atts)
{
    trace_close_tag(sp);
    svg_log(sp, 4, "[%02ld]%*s<", curline(sp), indent(sp, 0), "");
    if (*prefix != 0)
        svg_log(sp, 4, "%a:", prefix);
    svg_log(sp, 4, "%a", local);
    for (int i = 0; atts[i] != nullptr; i += 2)
    {
        const char *apre, *aloc;
        svg_decomp_fullname(sp, atts[i], &apre, &aloc);
        svg_log(sp, 4, " ");
        if (*apre != 0)
            svg_log(sp, 4, "%a:", apre);
        svg_log(sp, 4, "%a=\"%a\"", aloc, atts[i + 1]);
    }
    svg_log(sp, 5, "\n");
    ++sp->trace_indent;
    sp->trace_tag_open = true;
}

void trace_end_tag(svg_parser *sp, const char *name)
{
    --sp->trace_indent;
    if (sp->trace_tag_open)
        svg_log(sp, 5, "[%02ld]%*s/>\n", curline(sp), indent(sp, 0), "");
    else
    {
        const char *prefix, *local;
        svg_decomp_fullname(sp, name, &prefix, &local);
        svg_log(sp, 4, "[%02ld]%*s</", curline(sp), indent(sp, 0), "");
        if (*prefix != 0)
            svg_log(sp, 4, "%a:", prefix);
        svg_log(sp, 4, "%a>\n", local);
    }
    sp->trace_tag_open = false;
}

bool all_blank(const char *s, int len)
{
    for (int i = 0; i < len; ++i)
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
            return false;
    return true;
}

// ---- the pool of nodes and texts

#define SVG_POOL_BLOCK 65536

struct pool_head
{
    svg_pool_block *next;
    size_t used, size;
};

void pool_free(svg_parser *sp)
{
    for (svg_pool_block **list : {&sp->pool, &sp->textpool})
        while (*list != nullptr)
        {
            svg_pool_block *b = *list;
            *list = ((pool_head *)b)->next;
            pdc_free(sp->pdc, b);
        }
}

// ---- error conditions

int cmp_nocase(const void *a, const void *b)
{
    return pdc_stricmp_a(*(const char *const *)a, *(const char *const *)b);
}

bool listed(const char **names, int n, const char *name)
{
    return n > 0 && bsearch(&name, names, (size_t)n, sizeof *names, cmp_nocase) != nullptr;
}

const char **sorted_copy(pdc_core *pdc, const char *const *names, int n)
{
    if (names == nullptr || n <= 0)
        return nullptr;
    const char **copy = (const char **)pdc_malloc(
        pdc, pdc_mul_size(pdc, (size_t)n, sizeof *copy, "svg_parser_set_errorconditions"),
        "svg_parser_set_errorconditions");
    memcpy(copy, names, (size_t)n * sizeof *copy);
    qsort(copy, (size_t)n, sizeof *copy, cmp_nocase);
    return copy;
}

void drop_conditions(svg_parser *sp)
{
    pdc_free(sp->pdc, sp->err_elems);
    pdc_free(sp->pdc, sp->err_props);
    sp->err_elems = sp->err_props = nullptr;
    sp->nerr_elems = sp->nerr_props = 0;
}

// Attributes that are neither the element's own nor properties are unsupported properties.
void check_unsupported_props(svg_parser *sp, int type, const char **atts)
{
    for (int i = 0; atts[i] != nullptr; i += 2)
    {
        const char *local;
        int nsid = svg_decomp_fullname(sp, atts[i], nullptr, &local);
        const char *name = svg_elem_attr_name(type, nsid, local);
        if (nsid != SVG_NS_OTHER && svg_elem_attr_pos(type, name) >= 0)
            continue;
        if (svg_prop_lookup(name) < 0)
            svg_check_unsupported_prop(sp, name);
    }
}

void add_text_node(svg_parser *sp)
{
    svg_e_node *t = svg_e_node_new(sp, SVG_T_CHARDATA, nullptr);
    svg_append_child(sp->current, t);
    if (sp->text_pending)
    {
        sp->text_pending = false;
        sp->last_text = t;
    }
    // Text inside a skipped subtree stays as an empty text node of the nearest supported
    // ancestor.
    if (sp->level < sp->skiplevel)
        t->text = svg_pool_strdup(sp, sp->cdata, sp->cdata_len);
    else
        t->text = svg_pool_strdup(sp, "", 0);
    if (sp->loglevel >= 6)
        svg_log(sp, 6, "\t\t\tdata[%d]%s=%T\n", (int)sp->cdata_len,
                sp->level < sp->skiplevel ? "" : "[skip]", sp->cdata, (int)sp->cdata_len);
    sp->cdata_len = 0;
}

void flush_text(svg_parser *sp)
{
    if (sp->cdata_len > 0)
        add_text_node(sp);
}

void start_element(svg_parser *sp, const char *name, const char **atts)
{
    const char *prefix, *local;
    int nsid = svg_decomp_fullname(sp, name, &prefix, &local);
    if (sp->capture != SVG_T_ROOT)
        svg_capture_start_tag(sp, name, prefix, local, atts);
    flush_text(sp);
    if (sp->loglevel >= 3)
        trace_start_tag(sp, prefix, local, atts);
    if (sp->level >= sp->limits.max_depth)
        svg_raise_limit(sp, pdc_errprintf(sp->pdc, "elements nested deeper than %d levels",
                                      sp->limits.max_depth));
    ++sp->level;
    ++sp->elements_read;
    if (sp->level >= sp->skiplevel)
        return;
    int type = nsid == SVG_NS_SVG ? svg_elem_lookup(local) : -1;
    if (type < 0)
    {
        if (sp->loglevel >= 6)
            svg_log(sp, 6, "\t\t\t[unsupported element \"%a%s%a\"]\n", prefix,
                    *prefix != 0 ? ":" : "", local);
        if (nsid == SVG_NS_SVG)
            svg_check_unsupported_elem(sp, strncmp(local, "svg:", 4) == 0 ? local + 4 : local);
        if (sp->css != nullptr && !sp->css_pass)
            svg_css_note_skipped(sp, local, atts);
        sp->skiplevel = sp->level;
        svg_log(sp, 6, "\t\t\t[nesting level %d, skip level %d]\n", sp->level, sp->skiplevel);
        return;
    }
    svg_log(sp, 6, "\t\t\t[supported element \"%a\"]\n", local);
    if (sp->nerr_props > 0)
        check_unsupported_props(sp, type, atts);
    if (sp->capture == SVG_T_ROOT)
        svg_capture_begin(sp, type);
    sp->types_used |= (uint64_t)1 << type;
    svg_e_node *node = svg_e_node_new(sp, type, nullptr);
    node->line = (long)XML_GetCurrentLineNumber(sp->xp);
    svg_append_child(sp->current, node);
    sp->current = node;
    switch (type)
    {
    case 0:
        node->flags = SVG_NF_BBOX | SVG_NF_CLIPREF;
        break;
    case 11:
        node->flags = SVG_NF_GROUP;
        break;
    case 17:
        node->flags = SVG_NF_BBOX;
        break;
    case 31:
        node->flags = SVG_NF_TEXT;
        break;
    default:
        break;
    }
    if (sp->css != nullptr)
        svg_css_note_node(sp, node, atts);
    svg_add_attributes(sp, node, atts);
    svg_begin_element(sp, node);
    svg_log(sp, 6, "\t\t\t[nesting level %d]\n", sp->level);
}

void end_element(svg_parser *sp, const char *name)
{
    if (sp->capture != SVG_T_ROOT)
    {
        const char *prefix, *local;
        int nsid = svg_decomp_fullname(sp, name, &prefix, &local);
        svg_capture_end(sp, nsid, prefix, local);
    }
    flush_text(sp);
    if (sp->level < sp->skiplevel)
        svg_end_element(sp, sp->current);
    if (sp->loglevel >= 3)
        trace_end_tag(sp, name);
    --sp->level;
    if (sp->level == sp->skiplevel - 1)
        sp->skiplevel = SVG_NO_SKIP;
    else if (sp->level < sp->skiplevel)
        sp->current = sp->current->parent;
}

void char_data(svg_parser *sp, const char *s, int len)
{
    if (sp->capture != SVG_T_ROOT)
        svg_capture_text(sp, s, len);
    if (sp->cdata_len + (size_t)len > sp->limits.max_chardata)
        svg_raise_limit(sp, pdc_errprintf(sp->pdc, "character data longer than %zu bytes",
                                      sp->limits.max_chardata));
    if (sp->cdata_len + (size_t)len >= sp->cdata_cap)
    {
        size_t cap = sp->cdata_cap < 256 ? 256 : sp->cdata_cap;
        while (cap <= sp->cdata_len + (size_t)len)
            cap = pdc_mul_size(sp->pdc, cap, 2, "svg_char_data");
        sp->cdata = (char *)pdc_realloc(sp->pdc, sp->cdata, cap, "svg_char_data");
        sp->cdata_cap = cap;
    }
    memcpy(sp->cdata + sp->cdata_len, s, (size_t)len);
    sp->cdata_len += (size_t)len;
    sp->cdata[sp->cdata_len] = 0;
    bool blank = all_blank(s, len);
    // the last text of a text element, whose trailing blanks go, is never that of a desc
    // or title inside it
    int type = sp->current->type;
    if (!blank && type >= 0 && type < SVG_ELEM_COUNT &&
        (svg_elem_table[type].group & SVG_GROUP_TEXT))
        sp->text_pending = true;
    if (sp->loglevel >= 3)
    {
        if (!blank)
        {
            trace_close_tag(sp);
            svg_log(sp, 4, "[%02ld]%*s%a\n", curline(sp), indent(sp, 0), "", sp->cdata);
        }
        sp->trace_tag_open = false;
    }
}

void stop(svg_parser *sp)
{
    sp->failed = true;
    XML_StopParser(sp->xp, XML_FALSE);
}

#define SVG_HANDLER_BODY(sp, work)                                                                 \
    do                                                                                             \
    {                                                                                              \
        if ((sp)->failed)                                                                          \
            return;                                                                                \
        pdc_core *hpdc = (sp)->pdc;                                                                \
        if (setjmp(pdc_jbuf(hpdc, 0)) == 0)                                                        \
        {                                                                                          \
            work;                                                                                  \
        }                                                                                          \
        if (pdc_catch_intern(hpdc))                                                                \
            stop(sp);                                                                              \
    } while (0)

void XMLCALL on_start(void *ud, const XML_Char *name, const XML_Char **atts)
{
    svg_parser *sp = static_cast<svg_parser *>(ud);
    if (sp->css_pass)
        SVG_HANDLER_BODY(sp, svg_css_start_elem(sp, name, atts));
    else
        SVG_HANDLER_BODY(sp, start_element(sp, name, atts));
}

// Whether ending the current element can raise: only text waiting for its node, a capture,
// the trace and the end of a "font-face" do anything that can.
bool end_may_raise(svg_parser *sp)
{
    return sp->capture != SVG_T_ROOT || sp->cdata_len > 0 || sp->loglevel >= 3 ||
           (sp->level < sp->skiplevel &&
            svg_elem_table[sp->current->type].end == SVG_END_font_face);
}

void XMLCALL on_end(void *ud, const XML_Char *name)
{
    svg_parser *sp = static_cast<svg_parser *>(ud);
    if (sp->css_pass)
        SVG_HANDLER_BODY(sp, svg_css_end_elem(sp, name));
    else if (!sp->failed && !end_may_raise(sp))
        end_element(sp, name); // most ends need no try level
    else
        SVG_HANDLER_BODY(sp, end_element(sp, name));
}

void XMLCALL on_chars(void *ud, const XML_Char *s, int len)
{
    svg_parser *sp = static_cast<svg_parser *>(ud);
    if (sp->css_pass)
        SVG_HANDLER_BODY(sp, {
            if (!svg_css_char_data(sp, s, len))
                svg_raise_limit(sp, pdc_errprintf(sp->pdc, "style sheet text longer than %zu bytes",
                                              sp->limits.max_chardata));
        });
    else if (!sp->failed && sp->capture == SVG_T_ROOT && sp->loglevel < 3 &&
             sp->cdata_len + (size_t)len < sp->cdata_cap &&
             sp->cdata_len + (size_t)len <= sp->limits.max_chardata)
        char_data(sp, s, len); // room for it: nothing can raise
    else
        SVG_HANDLER_BODY(sp, char_data(sp, s, len));
}

void XMLCALL on_pi(void *ud, const XML_Char *target, const XML_Char *data)
{
    svg_parser *sp = static_cast<svg_parser *>(ud);
    if (sp->css_pass)
        SVG_HANDLER_BODY(sp, svg_css_proc_instr(sp, target, data));
}

void XMLCALL on_start_ns(void *ud, const XML_Char *prefix, const XML_Char *uri)
{
    svg_parser *sp = static_cast<svg_parser *>(ud);
    SVG_HANDLER_BODY(sp, {
        svg_log(sp, 3, "\t\t[push namespace \"%s\" (uri=\"%s\")]\n",
                prefix != nullptr ? prefix : "", uri != nullptr ? uri : "");
        svg_push_namespace(sp, uri, prefix);
        svg_capture_ns_decl(sp, prefix, uri);
    });
}

void XMLCALL on_end_ns(void *ud, const XML_Char *prefix)
{
    svg_parser *sp = static_cast<svg_parser *>(ud);
    SVG_HANDLER_BODY(sp, {
        svg_log(sp, 3, "\t\t[pop namespace \"%s\"]\n", prefix != nullptr ? prefix : "");
        svg_pop_namespace(sp);
    });
}

// Encodings expat does not know: the ISO 8859 parts the library has tables for.
int XMLCALL on_unknown_encoding(void *ud, const XML_Char *name, XML_Encoding *info)
{
    svg_parser *sp = static_cast<svg_parser *>(ud);
    if (sp->failed || name == nullptr || strlen(name) < 9 || pdc_strincmp_a(name, "ISO", 3) != 0)
        return XML_STATUS_ERROR;
    const char *s = name + 3;
    if (*s == '-')
        ++s;
    if (strncmp(s, "8859", 4) != 0)
        return XML_STATUS_ERROR;
    s += 4;
    if (*s == '-')
        ++s;
    char encname[16] = "iso8859-";
    size_t n = strlen(encname);
    for (int i = 0; i < 2 && s[i] >= '0' && s[i] <= '9'; ++i)
        encname[n++] = s[i];
    encname[n] = 0;
    if (n == 8)
        return XML_STATUS_ERROR;
    volatile int result = XML_STATUS_ERROR;
    pdc_core *pdc = sp->pdc;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int enc = pdc_get_encoding(pdc, encname, nullptr, pdc_false);
        pdc_encoding_vector *ev = enc >= 0 ? pdc_get_encoding_vector(pdc, enc) : nullptr;
        if (ev != nullptr)
        {
            for (int i = 0; i < 256; ++i)
                info->map[i] = ev->codes[i];
            info->data = sp;
            info->convert = nullptr;
            info->release = nullptr;
            result = XML_STATUS_OK;
        }
    }
    if (pdc_catch_intern(pdc))
        stop(sp);
    return result;
}

// A fresh expat parser for one run; the tree of an earlier run is dropped.
void create_parser(svg_parser *sp, int encoding)
{
    pdc_core *pdc = sp->pdc;
    if (sp->xp != nullptr)
    {
        XML_ParserFree(sp->xp);
        sp->xp = nullptr;
    }
    svg_e_node_delete(pdc, sp->root);
    sp->root = nullptr;
    svg_css_drop_skipped(sp);
    pool_free(sp);
    svg_id_map_free(pdc, &sp->ids);
    sp->nrefs = 0;
    sp->longest_ref = 0;
    while (sp->nnsp > 0)
        svg_pop_namespace(sp);
    sp->cdata_len = 0;
    pdc_free(pdc, sp->title);
    pdc_free(pdc, sp->desc);
    pdc_free(pdc, sp->metadata);
    sp->title = sp->desc = sp->metadata = nullptr;
    sp->capture = SVG_T_ROOT;
    sp->level = 0;
    sp->skiplevel = SVG_NO_SKIP;
    sp->types_used = 0;
    sp->elements_read = 0;
    sp->text_level = 0;
    sp->text_pending = false;
    sp->last_text = nullptr;
    sp->cur_id = nullptr;
    sp->cur_id_node = nullptr;
    svg_fonts_free(sp);
    sp->vp_width = sp->vp_height = sp->vb_width = sp->vb_height = 0;
    if (sp->css_pass)
        svg_css_reset(sp);
    sp->failed = false;
    sp->root = svg_e_node_new(sp, SVG_T_ROOT, nullptr);
    sp->current = sp->root;

    const char *enc = encodings[encoding];
    XML_Parser xp = sp->nonamespaces ? XML_ParserCreate(enc) : XML_ParserCreateNS(enc, '*');
    if (xp == nullptr)
    {
        pdc_error(pdc, 1000, "XML_ParserCreateNS", "0", nullptr, nullptr);
        return;
    }
    sp->xp = xp;
    XML_SetUserData(xp, sp);
    XML_SetUnknownEncodingHandler(xp, on_unknown_encoding, sp);
    XML_SetElementHandler(xp, on_start, on_end);
    XML_SetCharacterDataHandler(xp, on_chars);
    XML_SetProcessingInstructionHandler(xp, on_pi);
    if (!sp->nonamespaces)
        XML_SetNamespaceDeclHandler(xp, on_start_ns, on_end_ns);
    // No external entity is ever read: no handler for them, parameter entities off. Expat's
    // protection against entity amplification stays on.
    XML_SetParamEntityParsing(xp, XML_PARAM_ENTITY_PARSING_NEVER);
}

// Back to the start of the input for another run.
void reset_input(svg_parser *sp, pdc_file *fp, gz_stream **gz)
{
    pdc_fseek(fp, 0, 0);
    if (gz != nullptr && *gz != nullptr)
    {
        pdc_gzclose(*gz);
        *gz = nullptr;
        *gz = pdc_gzopen(fp);
        if (*gz == nullptr)
        {
            pdc_rethrow(sp->pdc);
            return;
        }
        pdc_gzset_maxsize(*gz, (pdc_off_t)sp->limits.max_inflated);
    }
}

// The first significant byte must open markup: skip a byte-order mark, zero bytes and white
// space.
bool looks_like_xml(const char *buf, size_t len)
{
    size_t i = 0;
    const unsigned char *b = (const unsigned char *)buf;
    if (len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        i = 3;
    else if (len >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)))
        i = 2;
    while (i < len && (b[i] == 0 || b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r'))
        ++i;
    return i < len && b[i] == '<';
}

// The next chunk of the input (up to `want` bytes, at least SVG_CHUNK) into `buf`; false
// after a raise.
bool read_chunk(svg_parser *sp, pdc_file *fp, gz_stream **gz, char *buf, size_t want, size_t *n,
                bool *last)
{
    pdc_core *pdc = sp->pdc;
    if (gz != nullptr && *gz != nullptr)
    {
        long got = pdc_gzread(*gz, buf, want);
        if (got < 0)
        {
            pdc_rethrow(pdc);
            return false;
        }
        *n = (size_t)got;
        *last = *n < want;
        return true;
    }
    *n = pdc_fread(buf, 1, want, fp);
    *last = pdc_feof(fp) != 0 || *n == 0;
    if (*n < want && !*last)
    {
        pdc_error(pdc, 1056, sp->filename, nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

// Whether the input may hold a style sheet: a "style" element (with or without a prefix) or
// an xml-stylesheet instruction. A quick look at the bytes spares documents without any the
// run that collects them; input that is not ASCII-compatible (UTF-16, UTF-32) always gets it.
bool may_hold_sheets(svg_parser *sp, pdc_file *fp, gz_stream **gz)
{
    const size_t keep = 8; // "xml-" and all but the last byte of "style"
    char *buf = (char *)pdc_malloc_tmp(sp->pdc, keep + SVG_CHUNK, "svg_parse", nullptr, nullptr);
    size_t have = 0; // bytes kept from the chunk before
    bool first = true, found = false;
    for (;;)
    {
        size_t n;
        bool last;
        if (!read_chunk(sp, fp, gz, buf + have, SVG_CHUNK, &n, &last))
            return true;
        if (first && !looks_like_xml(buf, n))
            break; // the run that follows refuses it at its first chunk
        if (first && n >= 2 && (buf[0] == 0 || buf[1] == 0 || (unsigned char)buf[0] >= 0xFE))
        {
            found = true;
            break;
        }
        first = false;
        std::string_view text(buf, have + n);
        for (size_t at = text.find("style"); at != std::string_view::npos;
             at = text.find("style", at + 1))
        {
            char before = at > 0 ? text[at - 1] : 0;
            if (before == '<' || before == ':' || (at >= 4 && text.compare(at - 4, 4, "xml-") == 0))
            {
                found = true;
                break;
            }
        }
        if (found || last)
            break;
        have = text.size() < keep ? text.size() : keep;
        memmove(buf, buf + text.size() - have, have);
    }
    pdc_free_tmp(sp->pdc, buf);
    return found;
}

// One run over the input; the expat error code, 0 when the document was read.
//
// Expat keeps a token that a chunk leaves unfinished and scans it again from its start with
// every further chunk: one long attribute (an image in a data URL) fed in fixed chunks costs
// its length squared. So the next chunk is at least as long as what expat still holds: while
// a token stays open the chunks double, and each byte is scanned a bounded number of times.
int run(svg_parser *sp, pdc_file *fp, gz_stream **gz, bool first_run, int *errline, int *errcol)
{
    pdc_core *pdc = sp->pdc;
    bool first = true;
    pdc_off_t fed = 0; // bytes handed to expat in this run
    for (;;)
    {
        size_t want = SVG_CHUNK;
        XML_Index done = XML_GetCurrentByteIndex(sp->xp);
        // the bytes of an unfinished token that expat will scan again
        pdc_off_t held = !first && done >= 0 && (pdc_off_t)done < fed ? fed - (pdc_off_t)done : 0;
        sp->rescanned += held;
        // expat's length argument is an int; past that the chunks stop growing
        if (held > (pdc_off_t)SVG_CHUNK)
            want = held < (pdc_off_t)(INT_MAX / 2) ? (size_t)held : (size_t)(INT_MAX / 2);
        // the input goes straight into expat's buffer, behind what it holds
        char *buf = (char *)XML_GetBuffer(sp->xp, (int)want);
        if (buf == nullptr)
        {
            *errline = (int)XML_GetCurrentLineNumber(sp->xp);
            *errcol = (int)XML_GetCurrentColumnNumber(sp->xp);
            return (int)XML_GetErrorCode(sp->xp);
        }
        size_t n;
        bool last;
        if (!read_chunk(sp, fp, gz, buf, want, &n, &last))
            return -1;
        if (first && first_run && !looks_like_xml(buf, n))
        {
            pdc_error(pdc, SVG_E_NOT_SVG, sp->filename, nullptr, nullptr, nullptr);
            return -1;
        }
        if (first)
            svg_log(sp, 3,
                    sp->css_pass
                        ? "\n------------------------- CSS rules --------------------------\n"
                        : "\n------------------------- SVG file ---------------------------\n");
        first = false;
        enum XML_Status st = XML_ParseBuffer(sp->xp, (int)n, last ? XML_TRUE : XML_FALSE);
        fed += (pdc_off_t)n;
        if (sp->failed)
        {
            pdc_rethrow(pdc);
            return -1;
        }
        if (st != XML_STATUS_OK)
        {
            *errline = (int)XML_GetCurrentLineNumber(sp->xp);
            *errcol = (int)XML_GetCurrentColumnNumber(sp->xp);
            return (int)XML_GetErrorCode(sp->xp);
        }
        if (last)
            break;
    }
    return 0;
}

void xml_error(svg_parser *sp, int code, int line, int col, bool warn)
{
    if (code == XML_ERROR_NO_MEMORY)
    {
        pdc_error(sp->pdc, 1000, "XML_Parse", "0", nullptr, nullptr);
        return;
    }
    const XML_LChar *msg = XML_ErrorString((enum XML_Error)code);
    const char *m = msg != nullptr ? msg : "unknown error";
    const char *l = pdc_errprintf(sp->pdc, "%d", line), *c = pdc_errprintf(sp->pdc, "%d", col);
    if (warn)
        pdc_warning(sp->pdc, 1700, m, l, c, nullptr);
    else
        pdc_error(sp->pdc, 1700, m, l, c, nullptr);
}

// Runs expat over the input until the document is read, again with another encoding or
// without namespaces after the mistakes that allow it. The run that collects the style sheets
// stays quiet about the document's faults: the run that builds the tree reports them.
bool read_document(svg_parser *sp, pdc_file *fp, gz_stream **gz, bool first_run)
{
    int encoding = 0;
    bool retried_ns = false;
    bool quiet = sp->css_pass;
    for (;;)
    {
        create_parser(sp, encoding);
        int line = 0, col = 0;
        int code = run(sp, fp, gz, first_run, &line, &col);
        first_run = false;
        if (!sp->css_pass)
            svg_log(sp, 3, "--------------------------------------------------------------\n");
        if (code == 0)
            return true;
        if (code == XML_ERROR_INCORRECT_ENCODING && encoding < 4)
        {
            // A wrong declaration: read the document again with the next encoding.
            if (!quiet)
                xml_error(sp, code, line, col, true);
            ++encoding;
            svg_log(sp, 3, "\tNew parsing with encoding %a\n", encodings[encoding]);
        }
        else if (!retried_ns &&
                 (code == XML_ERROR_UNBOUND_PREFIX || code == XML_ERROR_UNDECLARING_PREFIX ||
                  code == XML_ERROR_RESERVED_PREFIX_XML ||
                  code == XML_ERROR_RESERVED_PREFIX_XMLNS ||
                  code == XML_ERROR_RESERVED_NAMESPACE_URI))
        {
            // A namespace mistake: read the names as they stand, prefixes included.
            if (!quiet)
                xml_error(sp, code, line, col, true);
            retried_ns = true;
            sp->nonamespaces = true;
            svg_log(sp, 3, "\tNew parsing without namespace handling\n");
        }
        else
        {
            if (!quiet)
                xml_error(sp, code, line, col, false);
            else if (code == XML_ERROR_NO_MEMORY)
                xml_error(sp, code, line, col, false);
            return false;
        }
        reset_input(sp, fp, gz);
    }
}

} // namespace

void svg_raise_limit(svg_parser *sp, const char *what)
{
    pdc_error(sp->pdc, 1700, what, lineno(sp), colno(sp), nullptr);
}

svg_e_node *svg_parse(svg_parser *sp, pdc_file *fp, gz_stream **gz, double *vp_width,
                      double *vp_height, double *vb_width, double *vb_height)
{
    pdc_core *pdc = sp->pdc;
    sp->loglevel = pdc_logg_get_level(pdc, trc_vecgra);
    if (gz != nullptr && *gz != nullptr)
        pdc_gzset_maxsize(*gz, (pdc_off_t)sp->limits.max_inflated);
    // The style sheets first: their rules apply to each element as it is built.
    bool first_run = true;
    if (may_hold_sheets(sp, fp, gz))
    {
        reset_input(sp, fp, gz);
        bool nonamespaces = sp->nonamespaces;
        sp->css_pass = true;
        read_document(sp, fp, gz, true);
        sp->css_pass = false;
        sp->nonamespaces = nonamespaces;
        svg_css_build(sp);
        first_run = false;
    }
    reset_input(sp, fp, gz);
    if (!read_document(sp, fp, gz, first_run))
        return nullptr;
    XML_ParserFree(sp->xp);
    sp->xp = nullptr;
    if ((sp->types_used >> SVG_T_SVG & 1) == 0)
    {
        pdc_error(pdc, SVG_E_NOT_SVG, sp->filename, nullptr, nullptr, nullptr);
        return nullptr;
    }
    svg_log_ids(sp);
    svg_resolve_references(sp);
    svg_log_fonts(sp);
    if (vp_width != nullptr)
        *vp_width = sp->vp_width;
    if (vp_height != nullptr)
        *vp_height = sp->vp_height;
    if (vb_width != nullptr)
        *vb_width = sp->vb_width;
    if (vb_height != nullptr)
        *vb_height = sp->vb_height;
    return sp->root->first_child;
}

void svg_log_write(svg_parser *sp, int level, const char *fmt, ...)
{
    if (sp->loglevel < level || !pdc_logg_is_enabled(sp->pdc, level, trc_vecgra))
        return;
    va_list ap;
    va_start(ap, fmt);
    pdc_logg_output(sp->pdc, fmt, ap);
    va_end(ap);
}

void svg_parser_set_errorconditions(svg_parser *sp, const char *const *elements, int nelements,
                                    const char *const *properties, int nproperties)
{
    drop_conditions(sp);
    sp->err_elems = sorted_copy(sp->pdc, elements, nelements);
    sp->nerr_elems = sp->err_elems != nullptr ? nelements : 0;
    sp->err_props = sorted_copy(sp->pdc, properties, nproperties);
    sp->nerr_props = sp->err_props != nullptr ? nproperties : 0;
}

namespace
{

// `n` bytes at a multiple of `align` (a power of two) in the pool `list`.
void *pool_take(svg_parser *sp, svg_pool_block **list, size_t n, size_t align)
{
    const size_t head = (sizeof(pool_head) + alignof(std::max_align_t) - 1) /
                        alignof(std::max_align_t) * alignof(std::max_align_t);
    pool_head *b = (pool_head *)*list;
    if (b != nullptr)
    {
        size_t at = (b->used + align - 1) & ~(align - 1);
        if (at <= b->size && b->size - at >= n)
        {
            b->used = at + n;
            return (char *)b + head + at;
        }
    }
    // Large texts get a block of their own, behind the current one, which keeps its room.
    bool own = n > SVG_POOL_BLOCK / 8;
    size_t size = own ? n : SVG_POOL_BLOCK;
    pool_head *nb = (pool_head *)pdc_malloc(sp->pdc, head + size, "svg_pool_alloc");
    nb->used = n;
    nb->size = size;
    if (own && b != nullptr)
    {
        nb->next = b->next;
        b->next = (svg_pool_block *)nb;
    }
    else
    {
        nb->next = *list;
        *list = (svg_pool_block *)nb;
    }
    return (char *)nb + head;
}

} // namespace

void *svg_pool_alloc(svg_parser *sp, size_t n)
{
    return pool_take(sp, &sp->pool, n,
                     alignof(void *) > alignof(double) ? alignof(void *) : alignof(double));
}

char *svg_pool_strdup(svg_parser *sp, const char *s, size_t len)
{
    // apart from the nodes: no padding between texts and nodes
    char *t = (char *)pool_take(sp, &sp->textpool, len + 1, 1);
    memcpy(t, s, len);
    t[len] = 0;
    return t;
}

void svg_reader_free(svg_parser *sp)
{
    drop_conditions(sp);
    svg_fonts_free(sp);
    pool_free(sp);
    pdc_free(sp->pdc, sp->pada_cmds);
    pdc_free(sp->pdc, sp->pada_pts);
    sp->pada_cmds = nullptr;
    sp->pada_pts = nullptr;
}

void svg_check_unsupported_elem(svg_parser *sp, const char *name)
{
    if (listed(sp->err_elems, sp->nerr_elems, name))
        pdc_error(sp->pdc, SVG_E_UNSUPPORTED_ELEM, sp->filename, name, nullptr, nullptr);
}

void svg_check_unsupported_prop(svg_parser *sp, const char *name)
{
    svg_log(sp, 5, "\t\t\t[property \"%a\" unsupported]\n", name);
    if (listed(sp->err_props, sp->nerr_props, name))
        pdc_error(sp->pdc, SVG_E_UNSUPPORTED_PROP, sp->filename, name, nullptr, nullptr);
}
