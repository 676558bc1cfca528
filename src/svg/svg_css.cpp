// Style sheets of an SVG document: the texts of "style" elements and the sheets linked by
// xml-stylesheet instructions, read in a pass of their own before the tree is built, and the
// operations through which the CSS engine looks at the tree.
#include <string.h>

#include "core/pdc_util.h"
#include "svg/css_parser.h"
#include "svg/svg_parser_priv.h"

// What the selectors of the sheet can ask about one element: its attributes that some
// selector names, its classes and its id, as the engine's numbers.
struct svg_css_info
{
    svg_e_node *prev_elem; // the element before it among its parent's, skipped ones included
    svg_e_node *last_elem; // the last element among its own children so far, the same
    int kind;   // a skipped element: the sheet's number of its name, -2 when no selector has it
    int16_t id; // -1 for none
    // Zero leaves `classes` unused. The numbers are the sheet's own, and only classes that some
    // selector names are kept.
    int nclasses;
    int *classes;
    // Counts the filled entries of both arrays below, which run in parallel: `attrnums[i]` belongs
    // to `attrtexts[i]`. The texts are copies owned by this struct.
    int nattrs;
    int *attrnums;
    char **attrtexts;
};

// A declaration of the sheet: the property and its value text.
struct svg_css_prop
{
    // Index from `svg_prop_lookup`, never negative, as unknown properties get no entry.
    int prop;
    char *text;
};

namespace
{

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Null for the root as well as for a null pointer, so walks up the parents end below the root and
// no selector can match the root itself.
svg_e_node *element(void *e)
{
    svg_e_node *n = static_cast<svg_e_node *>(e);
    return n != nullptr && n->type < SVG_T_ROOT ? n : nullptr;
}

// Elements the reader skips are no nodes of the tree, but selectors still count them as
// siblings: each leaves a stand-in, with the name's number, that only the sibling lookups meet.
bool kind_is(const svg_e_node *n, int kind)
{
    // A kind of -1 stands for any element, so only a missing one fails. The null test comes first
    // because callers pass the result of a parent or sibling lookup straight in.
    if (n == nullptr || kind == -1)
        return n != nullptr;
    return n->type == SVG_T_SKIPPED ? n->css->kind == kind : n->type == kind;
}

// May be null for a node that was never noted; the callers test for that before they read it.
svg_css_info *info(void *e)
{
    return static_cast<svg_e_node *>(e)->css;
}

// The entries are positional: their order is that of the members of `css_client_ops`, so a lambda
// moved here would answer a different question. The first argument is the client pointer given to
// `css_parser_new`, the `svg_parser`.
const css_client_ops client_ops = {
    [](void *, const char *name) { return svg_elem_lookup(name); },
    [](void *client, const char *name, const char *value) -> void * {
        svg_parser *sp = static_cast<svg_parser *>(client);
        int p = svg_prop_lookup(name);
        if (p < 0)
        {
            svg_check_unsupported_prop(sp, name);
            return nullptr;
        }
        svg_log(sp, 5, "\t\t\t[%a=\"%a\"]\n", name, value);
        pdc_grow(sp->pdc, &sp->css_props, &sp->css_propcap, (size_t)sp->ncss_props + 1,
                 "svg_css_add_property");
        // The entry comes zeroed and is listed before its text is copied, so `svg_css_reset` finds
        // it even if the copy fails and control does not come back here. The returned pointer is
        // the handle that `svg_css_prop_index` later reads.
        svg_css_prop *h = (svg_css_prop *)pdc_calloc(sp->pdc, sizeof *h, "svg_css_add_property");
        sp->css_props[sp->ncss_props++] = h;
        h->prop = p;
        h->text = pdc_strdup(sp->pdc, value);
        return h;
    },
    [](void *, void *e, int attrnum) -> const char * {
        const svg_css_info *ci = info(e);
        // The first entry with this number wins, in the order in which the element gives its
        // attributes. A null info counts as having none.
        for (int i = 0; ci != nullptr && i < ci->nattrs; ++i)
            if (ci->attrnums[i] == attrnum)
                return ci->attrtexts[i];
        return nullptr;
    },
    [](void *, void *e, int classnum) -> int {
        const svg_css_info *ci = info(e);
        for (int i = 0; ci != nullptr && i < ci->nclasses; ++i)
            if (ci->classes[i] == classnum)
                return 1;
        return 0;
    },
    [](void *, void *e, int idnum) -> int {
        const svg_css_info *ci = info(e);
        // The test for `id >= 0` keeps an element without an id from matching when -1 is asked
        // for.
        return ci != nullptr && ci->id >= 0 && ci->id == idnum;
    },
    [](void *, void *e, int kind) -> void * {
        // Tries each ancestor from the parent outwards and returns the nearest of the kind;
        // `element` turns the root into null, which ends the loop.
        for (svg_e_node *a = element(static_cast<svg_e_node *>(e)->parent); a != nullptr;
             a = element(a->parent))
            if (kind_is(a, kind))
                return a;
        return nullptr;
    },
    [](void *, void *e, int kind) -> void * {
        svg_e_node *a = element(static_cast<svg_e_node *>(e)->parent);
        return kind_is(a, kind) ? a : nullptr;
    },
    [](void *, void *e, int kind) -> void * {
        const svg_css_info *ci = info(e);
        svg_e_node *s = ci != nullptr ? ci->prev_elem : nullptr;
        return kind_is(s, kind) ? s : nullptr;
    },
    [](void *) -> void * { return nullptr; },
    [](void *, void *e, int *idnum, const int **classnums) -> int {
        // The class array is lent, not copied: it stays the node's and lasts until its info is
        // freed.
        const svg_css_info *ci = info(e);
        *idnum = ci != nullptr ? ci->id : -1;
        *classnums = ci != nullptr ? ci->classes : nullptr;
        return ci != nullptr ? ci->nclasses : 0;
    },
};

// A warning about an xml-stylesheet instruction, with where it stands; the instruction is
// then ignored.
void pseudo_attr_warning(svg_parser *sp, int errnum, const char *p1, const char *p2)
{
    pdc_set_errmsg(sp->pdc, errnum, p1, p2, nullptr, nullptr);
    svg_push_location(sp, "");
    pdc_warning(sp->pdc, -1, nullptr, nullptr, nullptr, nullptr);
}

// Splits the pseudo-attributes of an instruction in place into name, value pairs. False
// after a warning.
bool split_pseudo_attrs(svg_parser *sp, char *s, char **pairs, int *npairs, int max)
{
    *npairs = 0;
    // Each turn takes one pair. From `type="text/css" href='a.css'` the first stores "type" and
    // "text/css", the second "href" and "a.css", all pointing into `s`.
    for (;;)
    {
        while (is_space(*s))
            ++s;
        if (*s == 0)
            return true;
        char *name = s;
        while (*s != 0 && !is_space(*s) && *s != '=')
            ++s;
        if (s == name)
        {
            pseudo_attr_warning(sp, SVG_E_ATTR_MISSING, nullptr, nullptr);
            return false;
        }
        char *name_end = s;
        while (is_space(*s))
            ++s;
        // Read before the name is terminated: without a space before the "=", `name_end` is that
        // very character and the zero would wipe it out.
        char c = *s;
        *name_end = 0;
        if (c == 0)
        {
            pseudo_attr_warning(sp, SVG_E_INCOMPLETE_ATTR, name, nullptr);
            return false;
        }
        if (c != '=')
        {
            char tok[2] = {c, 0};
            pseudo_attr_warning(sp, SVG_E_TOKEN_ATTR, name, tok);
            return false;
        }
        ++s;
        while (is_space(*s))
            ++s;
        char q = *s;
        // The text may also end here, after the "="; `q` is then 0 and the warning shows an empty
        // token.
        if (q != '"' && q != '\'')
        {
            char tok[2] = {q, 0};
            pseudo_attr_warning(sp, SVG_E_TOKEN_ATTR, name, tok);
            return false;
        }
        // Only the quote that opened the value ends it, so the other kind may stand inside.
        char *value = ++s;
        while (*s != 0 && *s != q)
            ++s;
        // An empty value is refused, and so is a quote with nothing after it.
        if (s == value)
        {
            pseudo_attr_warning(sp, SVG_E_INCOMPLETE_ATTR, name, nullptr);
            return false;
        }
        // Taken before the zero overwrites the quote. It tells a closed value from one that ran to
        // the end of the text, which is accepted with what it has.
        bool closed = *s == q;
        *s = 0;
        // `npairs` counts strings, not pairs: with a `max` of 64, 32 pairs are stored. Further
        // ones are still checked for errors but dropped.
        if (*npairs + 2 <= max)
        {
            pairs[(*npairs)++] = name;
            pairs[(*npairs)++] = value;
        }
        // `s` already stands on the final zero, and a step further would leave the string.
        if (!closed)
            return true;
        ++s;
    }
}

// The directory of the document's file name, "" when it has none (temporary memory).
char *document_dir(svg_parser *sp)
{
    // Room for the whole name is enough, since the result is never longer: "a/b.svg" gives "a",
    // "/b.svg" gives "/", "b.svg" gives "". The caller frees it with `pdc_free_tmp`.
    char *dir = (char *)pdc_malloc_tmp(sp->pdc, strlen(sp->filename) + 1, "svg_xml_proc_instr",
                                       nullptr, nullptr);
    strcpy(dir, sp->filename);
    char *slash = strrchr(dir, '/');
    if (slash != nullptr)
        *(slash == dir ? slash + 1 : slash) = 0;
    else
        *dir = 0;
    return dir;
}

// Made on first need and shared by all sheets of the document, internal and linked, so that their
// rules end up in one parser. The last argument is the highest type number below the root.
void create_sheet(svg_parser *sp)
{
    if (sp->css == nullptr)
        sp->css = css_parser_new(sp->pdc, sp, &client_ops, SVG_T_ROOT - 1);
}

// The text of the "style" elements read so far goes into the sheet before a linked sheet
// that follows them: rules keep the order in which the document gives them.
void parse_style_text(svg_parser *sp)
{
    if (sp->css_text == nullptr || pdc_bs_length(sp->css_text) == 0)
        return;
    svg_log(sp, 3, "\tParsing internal style sheet...\n");
    create_sheet(sp);
    css_parse(sp->css, pdc_bs_get_cptr(sp->css_text));
    // Emptied but kept, so that later "style" elements can fill it again and no text is parsed
    // twice.
    pdc_bs_truncate(sp->css_text, 0);
}

} // namespace

// Reads and parses the sheet that an xml-stylesheet instruction links to, provided that it has
// both the type "text/css" and an href. Other instructions are only logged.
void svg_css_proc_instr(svg_parser *sp, const char *target, const char *data)
{
    svg_log(sp, 4, "[%02ld]", (long)XML_GetCurrentLineNumber(sp->xp));
    svg_log(sp, 3, "<?%a %a?>\n", target, data);
    if (strcmp(target, "xml-stylesheet") != 0)
        return;
    // `split_pseudo_attrs` writes zeros into its text, and `data` is const. The pairs point into
    // this copy, so it is freed after their last use.
    char *copy = (char *)pdc_malloc_tmp(sp->pdc, strlen(data) + 1, "svg_xml_proc_instr", nullptr,
                                        nullptr);
    strcpy(copy, data);
    // Later pairs beyond this many cannot change which link it is worth reading.
    char *pairs[64];
    int npairs = 0;
    if (split_pseudo_attrs(sp, copy, pairs, &npairs, 64))
    {
        // One matching type is enough, whatever other type pairs say, while of several hrefs the
        // last is taken. The order of the two does not matter.
        bool css = false;
        const char *href = nullptr;
        for (int i = 0; i < npairs; i += 2)
        {
            svg_log(sp, 6, "\t\t\t[%a: %a]\n", pairs[i], pairs[i + 1]);
            if (strcmp(pairs[i], "type") == 0 && strcmp(pairs[i + 1], "text/css") == 0)
                css = true;
            if (strcmp(pairs[i], "href") == 0)
                href = pairs[i + 1];
        }
        if (css && href != nullptr)
        {
            char *dir = document_dir(sp);
            // Parsed at once, so that only one linked text is held at a time.
            sp->css_linked = css_read_file(sp->pdc, href, dir, 0);
            // Null means there is no text to parse; the instruction then adds no rules and is not
            // counted. The text is held in the parser rather than in a local so that
            // `svg_css_reset` can free it if parsing is broken off.
            if (sp->css_linked != nullptr)
            {
                parse_style_text(sp);
                svg_log(sp, 3, "\tParsing external style sheet #%d...\n", ++sp->css_nlinked);
                create_sheet(sp);
                css_parse(sp->css, sp->css_linked);
                pdc_free(sp->pdc, sp->css_linked);
                // Cleared so that `svg_css_reset` does not free it a second time.
                sp->css_linked = nullptr;
            }
            pdc_free_tmp(sp->pdc, dir);
        }
    }
    pdc_free_tmp(sp->pdc, copy);
}

// Switches on the collecting of text when a "style" element starts. An element without a type
// attribute is taken as CSS.
void svg_css_start_elem(svg_parser *sp, const char *name, const char **atts)
{
    const char *local, *prefix;
    if (svg_decomp_fullname(sp, name, &prefix, &local) != SVG_NS_SVG ||
        (strcmp(local, "style") != 0 && strcmp(local, "svg:style") != 0))
        return;
    const char *sep = *prefix != 0 ? ":" : "";
    if (atts[0] == nullptr)
    {
        svg_log(sp, 4, "[%02ld]", (long)XML_GetCurrentLineNumber(sp->xp));
        svg_log(sp, 3, "<%a%s%a>\n", prefix, sep, local);
    }
    for (int i = 0; atts[i] != nullptr; i += 2)
        if (strcmp(atts[i], "type") == 0)
        {
            svg_log(sp, 4, "[%02ld]", (long)XML_GetCurrentLineNumber(sp->xp));
            svg_log(sp, 3, "<%a%s%a %a=\"%a\" ...>\n", prefix, sep, local, "type", atts[i + 1]);
            // Leaves `in_style` off, so `svg_css_char_data` passes over the content of a sheet in
            // another language.
            if (strcmp(atts[i + 1], "text/css") != 0)
                return;
            break;
        }
    // One buffer serves all "style" elements; their texts are joined until `parse_style_text`
    // empties it.
    if (sp->css_text == nullptr)
        sp->css_text = pdc_bs_new(sp->pdc);
    svg_log(sp, 3, "\tFetching internal style sheet...\n");
    sp->in_style = true;
}

// Clears the flag for any "style" element, also one whose type kept it from being set.
void svg_css_end_elem(svg_parser *sp, const char *name)
{
    const char *local;
    if (svg_decomp_fullname(sp, name, nullptr, &local) == SVG_NS_SVG &&
        (strcmp(local, "style") == 0 || strcmp(local, "svg:style") == 0))
        sp->in_style = false;
}

// Adds a piece of text to the buffer; one element's text may come in several pieces. Text outside
// "style" is ignored and counts as success.
bool svg_css_char_data(svg_parser *sp, const char *s, int len)
{
    if (!sp->in_style)
        return true;
    // The limit covers everything gathered since the buffer was last emptied, not one element
    // alone. A piece that would exceed it is not written at all, and false tells the caller.
    if (pdc_bs_length(sp->css_text) + (size_t)len > sp->limits.max_chardata)
        return false;
    pdc_bs_write(sp->css_text, s, (size_t)len);
    return true;
}

// Drops the sheet and all that was gathered for it, and can be called at any stage of the pass,
// even twice. The `css_props` array itself is kept with its capacity for the next sheet;
// `svg_css_free` releases it.
void svg_css_reset(svg_parser *sp)
{
    pdc_free(sp->pdc, sp->css_linked);
    sp->css_linked = nullptr;
    if (sp->css_text != nullptr)
    {
        pdc_bs_delete(sp->css_text);
        sp->css_text = nullptr;
    }
    sp->in_style = false;
    sp->css_nlinked = 0;
    css_parser_delete(sp->css);
    sp->css = nullptr;
    // The declarations belong to this array, not to the engine, which only held them as handles;
    // they go after the engine is gone.
    for (int i = 0; i < sp->ncss_props; ++i)
    {
        pdc_free(sp->pdc, sp->css_props[i]->text);
        pdc_free(sp->pdc, sp->css_props[i]);
    }
    sp->ncss_props = 0;
}

// Parses the text that no linked sheet followed, then gives up the buffer. Without any text no
// sheet is created here.
void svg_css_build(svg_parser *sp)
{
    if (sp->css_text != nullptr)
    {
        parse_style_text(sp);
        pdc_bs_delete(sp->css_text);
        sp->css_text = nullptr;
    }
}

// Records what selectors may ask about `node` and appends it to its parent's chain of siblings.
// Its parent must be set already, and siblings must be noted in document order, since each takes
// the previous one from `last_elem`.
void svg_css_note_node(svg_parser *sp, svg_e_node *node, const char **atts)
{
    int n = 0;
    // `atts` alternates names and values up to a null, so `n` is twice the number of attributes.
    while (atts[n] != nullptr)
        n += 2;
    svg_e_node *parent = node->parent;
    if (parent->css == nullptr) // the root
    {
        parent->css =
            (svg_css_info *)pdc_calloc(sp->pdc, sizeof(svg_css_info), "svg_css_note_node");
        parent->css->id = -1;
    }
    svg_css_info *ci = (svg_css_info *)pdc_calloc(sp->pdc, sizeof *ci, "svg_css_note_node");
    node->css = ci;
    // Zero, as left by `pdc_calloc`, could be a real number of the sheet, so "none" has to be set
    // explicitly.
    ci->id = -1;
    ci->kind = -2;
    // Read before the next line replaces it; the other way round the node would become its own
    // predecessor.
    ci->prev_elem = parent->css->last_elem;
    parent->css->last_elem = node;
    // One more than the attributes, so that an element without any does not ask for zero bytes:
    // `n` of 6 gives 4, `n` of 0 gives 1.
    size_t count = (size_t)(n / 2) + 1;
    ci->attrnums = (int *)pdc_malloc(sp->pdc, pdc_mul_size(sp->pdc, count, sizeof(int), "svg_css"),
                                     "svg_css_note_node");
    ci->attrtexts = (char **)pdc_malloc(
        sp->pdc, pdc_mul_size(sp->pdc, count, sizeof(char *), "svg_css"), "svg_css_note_node");
    const char *local, *prefix;
    for (int i = 0; i < n; i += 2)
    {
        int nsid = svg_decomp_fullname(sp, atts[i], &prefix, &local);
        const char *name = nsid == SVG_NS_OTHER ? local : svg_map_attr_name(nsid, local);
        const char *text = atts[i + 1];
        if (nsid == SVG_NS_SVG && strcmp(local, "id") == 0 && ci->id < 0)
        {
            ci->id = (int16_t)css_id_name_id(sp->css, text);
            if (ci->id >= 0)
                svg_log(sp, 6, "\t\t\t[selector #%a found]\n", text);
        }
        if (nsid == SVG_NS_SVG && strcmp(local, "class") == 0 && ci->classes == nullptr)
        {
            // Upper bound for the number of words, as each but the last needs a character and a
            // space: "a b c" has 5 characters and gets 5 / 2 + 1 = 3 entries.
            size_t words = strlen(text) / 2 + 1;
            ci->classes = (int *)pdc_malloc(
                sp->pdc, pdc_mul_size(sp->pdc, words, sizeof(int), "svg_css"), "svg_css_note_node");
            char word[256];
            for (const char *s = text; *s != 0;)
            {
                while (is_space(*s))
                    ++s;
                const char *e = s;
                while (*e != 0 && !is_space(*e))
                    ++e;
                // A class name longer than this is not one any selector could use.
                if (e > s && (size_t)(e - s) < sizeof word)
                {
                    memcpy(word, s, (size_t)(e - s));
                    word[e - s] = 0;
                    int num = css_class_name_id(sp->css, word);
                    svg_log(sp, 6, "\t\t\t[class=\"%a\", id=%d]\n", word, num);
                    // Classes that the sheet does not know are left out, so `nclasses` can be less
                    // than the number of words.
                    if (num >= 0)
                        ci->classes[ci->nclasses++] = num;
                }
                s = e;
            }
        }
        // "id" and "class" come through here too, so that attribute selectors can test them by
        // their full text.
        int num = css_attr_name_id(sp->css, name);
        if (num >= 0)
        {
            // The count rises only after the copy is stored: the arrays are not zeroed, and
            // `svg_css_info_free` frees as many texts as `nattrs` says.
            ci->attrtexts[ci->nattrs] = pdc_strdup(sp->pdc, text);
            ci->attrnums[ci->nattrs++] = num;
        }
    }
}

void svg_css_note_skipped(svg_parser *sp, const char *local, const char **atts)
{
    svg_e_node *ghost = svg_e_node_new(sp, SVG_T_SKIPPED, sp->current);
    ghost->next = sp->css_skipped; // listed for release, never linked into the tree
    sp->css_skipped = ghost;
    svg_css_note_node(sp, ghost, atts);
    int kind = css_elem_name_id(sp->css, local);
    ghost->css->kind = kind >= 0 ? kind : -2;
}

void svg_css_drop_skipped(svg_parser *sp)
{
    for (svg_e_node *g = sp->css_skipped; g != nullptr; g = g->next)
    {
        svg_css_info_free(sp->pdc, g->css);
        g->css = nullptr;
    }
    sp->css_skipped = nullptr;
}

// Sets `rules` to the rules that apply to the node and returns their number. A negative result of
// the engine means that the work limit was hit; it is reported through `svg_raise_limit` and never
// reaches the caller, who sees 0.
int svg_css_match(svg_parser *sp, svg_e_node *node, css_rule *const **rules)
{
    int n = css_match_rules(sp->css, node, node->type, rules);
    if (n < 0)
        svg_raise_limit(sp, pdc_errprintf(sp->pdc,
                                          "style-sheet matching of %d rules against %lld "
                                          "elements longer than %lld steps",
                                          css_parser_rule_count(sp->css),
                                          css_parser_matched_elements(sp->css),
                                          (long long)CSS_MAX_MATCH_WORK));
    return n < 0 ? 0 : n;
}

// Unpacks a handle made by the add-property operation. The text is still owned by the sheet and
// ends with `svg_css_reset`.
int svg_css_prop_index(const void *handle, const char **text)
{
    const svg_css_prop *h = static_cast<const svg_css_prop *>(handle);
    *text = h->text;
    return h->prop;
}

// Accepts null, for nodes that were never noted. The neighbours in `prev_elem` and `last_elem` are
// only referred to and stay untouched.
void svg_css_info_free(pdc_core *pdc, svg_css_info *ci)
{
    if (ci == nullptr)
        return;
    for (int i = 0; i < ci->nattrs; ++i)
        pdc_free(pdc, ci->attrtexts[i]);
    pdc_free(pdc, ci->attrtexts);
    pdc_free(pdc, ci->attrnums);
    pdc_free(pdc, ci->classes);
    pdc_free(pdc, ci);
}

// The array goes last because `svg_css_reset` walks it to free the declarations.
void svg_css_free(svg_parser *sp)
{
    svg_css_drop_skipped(sp);
    svg_css_reset(sp);
    pdc_free(sp->pdc, sp->css_props);
}
