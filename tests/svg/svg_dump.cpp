/*
 * Turns a parsed SVG document into stable plain text that tests can compare, and offers a helper
 * that gzips input bytes. ParseSvg drives the whole path: it parses bytes from memory, catches a
 * raise, and fills an SvgParse with either the error or two dumps of the same tree. DumpSvg gives
 * the indented tree with text, flags, links and paths, while DumpTyped lists the elements with
 * typed attribute values. Both walk the nodes below the root with svg_walk_next and share
 * TypedValue, which rests on the small formatting helpers at the top.
 */
#include "svg_dump.h"

#include <math.h>
#include <setjmp.h>
#include <stdio.h>

#include <zlib.h>

#include "core/pdc_string.h"
#include "options/pdc_file.h"
#include "options/pdc_virtfile.h"

namespace vtest
{

namespace
{

// Types below SVG_ELEM_COUNT index the element table directly; the range test must come first,
// since the root and character data have no table row.
const char *type_name(int type)
{
    return type < SVG_ELEM_COUNT ? svg_elem_table[type].name
           : type == SVG_T_ROOT  ? "#root"
                                 : "#text";
}

// Works byte by byte and keeps the result in printable ASCII on one line: the UTF-8 letter é comes
// out as \xC3\xA9. The loop variable is unsigned so that bytes from 0x80 up compare as large
// values.
std::string quoted(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s)
    {
        char buf[8];
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + (char)c;
        else if (c < 0x20 || c >= 0x7F)
        {
            snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
        else
            out += (char)c;
    }
    return out + "\"";
}

// Six significant digits hide rounding noise in comparisons: 0.1 + 0.2 prints as 0.3, and 1234567
// as 1.23457e+06.
std::string number(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Indexed by the unit code of a value, so the order must match those codes; code 0 prints nothing
// and code 6 prints px.
const char *const kUnits[] = {"",   "deg", "grad", "rad", "em", "ex", "px",
                              "in", "cm",  "mm",   "pt",  "pc", "%"};

// Keyword codes count from 1, so code 1 is svg_keywords[0]. A code outside the table, 0 included,
// is shown as "?0" or the like and not looked up.
std::string keyword(int code)
{
    return code >= 1 && code <= SVG_KEYWORD_COUNT ? svg_keywords[code - 1]
                                                  : "?" + std::to_string(code);
}

// Six hex digits with leading zeros, so 255 becomes #0000FF.
std::string color(int rgb)
{
    char buf[16];
    snprintf(buf, sizeof buf, "#%06X", rgb);
    return buf;
}

// Describes where a reference leads. A local link without a target node is reported as unresolved,
// so a dump shows the failed lookup.
std::string link(const svg_parser *sp, const svg_an *v)
{
    switch (v->link)
    {
    case SVG_LINK_NONE:
        return "no link";
    case SVG_LINK_DATA:
        return "data";
    case SVG_LINK_LOCAL:
        return v->target != nullptr ? std::string("local -> ") + type_name(v->target->type) +
                                          " #" + svg_nid_to_name(sp, v->target)
                                    : "local (unresolved)";
    default:
        return svg_link_file(v) != nullptr ? "file " + quoted(svg_link_file(v)) : "no file";
    }
}

} // namespace

// The attribute's kind in svg_attr_table decides which member of the union v->u is read, so each
// case must stay with the member that belongs to its kind.
std::string TypedValue(const svg_parser *sp, const svg_an *v)
{
    std::string out;
    switch (svg_attr_table[v->index].kind)
    {
    case SVG_K_AN_KEY:
        return keyword(v->u.key);
    case SVG_K_AN_COLOR:
        return color(v->u.color);
    case SVG_K_AN_NUM:
    case SVG_K_AN_KEY_NUM:
    case SVG_K_AN_UNUM:
    case SVG_K_AN_KEY_UNUM:
        // A nonzero key means the value is a keyword and the number does not count. With key 0,
        // number 12 and unit code 6 the result is "12px".
        if (v->u.len.key != 0)
            return keyword(v->u.len.key);
        return number(v->u.len.num) + kUnits[v->unit];
    case SVG_K_AN_NUM_PAIR:
    case SVG_K_AN_UNUM_LIST:
    case SVG_K_AN_UNUM_LIST1:
    case SVG_K_AN_KEY_UNUM_LIST:
        if (v->u.list.key != 0)
            return keyword(v->u.list.key);
        // The units array is optional: two numbers 1 and 2.5 without it give "[1 2.5]".
        out = "[";
        for (int i = 0; i < v->u.list.count; ++i)
            out += (i > 0 ? " " : "") + number(v->u.list.nums[i]) +
                   (v->u.list.units != nullptr ? kUnits[v->u.list.units[i]] : "");
        return out + "]";
    case SVG_K_AN_KEY_LIST:
        out = "[";
        for (int i = 0; i < v->u.keys.count; ++i)
            out += (i > 0 ? " " : "") + keyword(v->u.keys.keys[i]);
        return out + "]";
    case SVG_K_AN_NAME_LIST:
    case SVG_K_AN_FONT_FAMILY:
        out = "[";
        for (int i = 0; i < v->u.names.count; ++i)
        {
            out += i > 0 ? " " : "";
            // Each entry is either a free name, which is quoted, or a keyword code where the name
            // is null; the quotes keep the two apart in the output.
            if (v->u.names.names[i] != nullptr)
                out += quoted(v->u.names.names[i]);
            else
                out += keyword(v->u.names.codes[i]);
        }
        return out + "]";
    case SVG_K_AN_PAINT:
        switch (v->sub)
        {
        case SVG_PAINT_NONE:
            return "paint none";
        case SVG_PAINT_INHERIT:
            return "paint inherit";
        case SVG_PAINT_CURRENTCOLOR:
            return "paint currentColor";
        case SVG_PAINT_COLOR:
            return "paint " + color(v->u.ref.color);
        default:
            out = "paint url " + link(sp, v);
            // The fallback is a special code or an RGB value, so the code is tested first. A
            // fallback of 255 adds " else #0000FF"; other negative values add nothing.
            if (v->u.ref.fallback == SVG_FALLBACK_CURRENTCOLOR)
                out += " else currentColor";
            else if (v->u.ref.fallback >= 0)
                out += " else " + color(v->u.ref.fallback);
            return out;
        }
    case SVG_K_AN_CLIP_PATH:
    case SVG_K_AN_URL:
    case SVG_K_AN_HREF:
        return link(sp, v);
    case SVG_K_AN_COLOR_PROFILE:
        return keyword(v->u.profile.key) +
               (v->u.profile.name != nullptr ? " " + quoted(v->u.profile.name) : "");
    case SVG_K_AN_CLIP:
        out = keyword(v->u.clip->key);
        // The four numbers of the rectangle are printed only for the rect keyword.
        if (v->u.clip->key == SVG_KW_RECT)
            for (double d : v->u.clip->rect)
                out += " " + number(d);
        return out;
    case SVG_K_AN_VIEWBOX:
        for (int i = 0; i < 4; ++i)
            out += (i > 0 ? " " : "") + number(v->u.box[i]);
        return out;
    case SVG_K_AN_ASPECT:
        return keyword(v->u.aspect.align) + (v->u.aspect.meet ? " meet" : " slice") +
               (v->u.aspect.defer ? " defer" : "");
    case SVG_K_AN_TRAFO:
    {
        double m[6];
        svg_trafo_matrix(v, m);
        out = "kind " + std::to_string(v->u.trafo->kind) + " [";
        // Values within 1e-12 of zero are printed as 0. A rotation by 90 degrees leaves a cosine
        // near 6e-17, and a negative zero would print as "-0"; both would make the text depend on
        // rounding.
        for (int i = 0; i < 6; ++i)
            out += (i > 0 ? " " : "") + number(fabs(m[i]) < 1e-12 ? 0.0 : m[i]);
        return out + "]";
    }
    case SVG_K_AN_PATH:
        // Only the vertex count is given here; DumpSvg lists the commands themselves.
        return v->path != nullptr ? std::to_string(v->path->nvertices) + " vertices" : "no path";
    // Kinds without a case of their own are shown by their source text.
    default:
        return quoted(v->text);
    }
}

// Writes one unindented line per element and one per attribute value. Unlike DumpSvg it uses the
// typed form even where the value has kept its text.
std::string DumpTyped(const svg_parser *sp)
{
    const svg_e_node *root = svg_root(sp);
    std::string out;
    for (const svg_e_node *n = root->first_child; n != nullptr; n = svg_walk_next(n, root))
    {
        if (n->type == SVG_T_CHARDATA)
            continue;
        const char *id = svg_nid_to_name(sp, n);
        // An empty id string stands for an element without an id, so it adds no "#".
        out += std::string(type_name(n->type)) + (*id != 0 ? " #" + std::string(id) : "") + "\n";
        for (int i = 0; i < n->nvalues; ++i)
            out += std::string("  ") + svg_attr_table[n->values[i].index].name + ": " +
                   TypedValue(sp, &n->values[i]) + "\n";
    }
    return out;
}

// Needs the core as well as the parser, to read virtual files and to build the font descriptions.
std::string DumpSvg(pdc_core *pdc, const svg_parser *sp)
{
    const svg_e_node *root = svg_root(sp);
    std::string out;
    if (svg_title(sp) != nullptr)
        out += "title " + quoted(svg_title(sp)) + "\n";
    if (svg_desc(sp) != nullptr)
        out += "desc " + quoted(svg_desc(sp)) + "\n";
    if (svg_metadata(sp) != nullptr)
        out += "metadata " + quoted(svg_metadata(sp)) + "\n";
    for (const svg_e_node *n = root->first_child; n != nullptr; n = svg_walk_next(n, root))
    {
        // Counts the ancestors below the root: its children get depth 0 and no indent, their
        // children depth 1 and two spaces. The loop ends only at root, so n must lie beneath it.
        int depth = 0;
        for (const svg_e_node *p = n->parent; p != root; p = p->parent)
            ++depth;
        std::string indent((size_t)depth * 2, ' ');
        if (n->type == SVG_T_CHARDATA)
        {
            out += indent + "text " + quoted(n->text) +
                   ((n->flags & SVG_NF_LASTTEXT) != 0 ? " last" : "") + "\n";
            continue;
        }
        out += indent + type_name(n->type);
        const char *id = svg_nid_to_name(sp, n);
        if (*id != 0)
            out += " #" + std::string(id);
        if (n->flags != 0)
        {
            char buf[16];
            snprintf(buf, sizeof buf, " flags=0x%04x", n->flags);
            out += buf;
        }
        out += "\n";
        for (int i = 0; i < n->nvalues; ++i)
        {
            const svg_an *v = &n->values[i];
            // A value keeps its text only where its typed part does not say all.
            out += indent + "  " + svg_attr_table[v->index].name + "=" +
                   (v->text != nullptr ? quoted(v->text) : TypedValue(sp, v));
            // The resolved node is named as well as the text, so the dump shows both what was
            // written and what it was linked to.
            if (v->target != nullptr)
            {
                const char *tid = svg_nid_to_name(sp, v->target);
                out += std::string(" -> ") + type_name(v->target->type) + " #" + tid;
            }
            if (v->vfile != nullptr)
            {
                size_t size = 0;
                const pdc_byte *data = pdc_get_lorv_data(pdc, v->vfile, &size);
                // The name starts with a digest that differs from parser to parser.
                out += std::string(" -> virtual file \"") + (v->vfile + 33) + "\" ";
                // Up to 64 bytes are shown in full, larger contents only by their size, which
                // keeps embedded data from flooding the dump.
                out += size <= 64 ? quoted(std::string((const char *)data, size))
                                  : std::to_string(size) + " bytes";
            }
            else if (v->link == SVG_LINK_DATA)
                out += " -> no data";
            if (v->path != nullptr)
            {
                // Indexed by the command code; codes start at 1, hence the empty first entry.
                static const char *const names[] = {"", "moveto", "lineto", "curveto", "close"};
                out += " ->";
                for (int c = 0; c < v->path->ncmds; ++c)
                {
                    const svg_pada &cmd = v->path->cmds[c];
                    out += std::string(" ") + names[cmd.cmd];
                    // Points lie flat as x, y pairs, so point k is at 2k and 2k + 1. A command
                    // with three points prints three "x,y" pairs.
                    for (int k = 0; k < cmd.npoints; ++k)
                        out +=
                            " " + number(cmd.points[2 * k]) + "," + number(cmd.points[2 * k + 1]);
                }
                out += " (" + std::to_string(v->path->nvertices) + " vertices)";
            }
            out += "\n";
        }
    }
    // the document's own fonts, as the renderer names them
    pdc_bstr *desc = pdc_bs_new(pdc);
    for (int i = 0; i < svg_font_count(sp); ++i)
    {
        // The buffer is shared by all fonts and emptied first, so a description holds nothing of
        // the font before it.
        pdc_bs_truncate(desc, 0);
        const svg_e_node *node = svg_font_get(sp, i, desc);
        out += "font " + std::to_string(i) + " " + quoted(pdc_bs_get_cptr(desc)) + " -> " +
               type_name(node->type) + "\n";
    }
    pdc_bs_delete(desc);
    return out;
}

// Returns normally for a failed parse too: errnum and errmsg are then set and the two dumps stay
// unfilled. All resources are released on the common path at the end.
SvgParse ParseSvg(pdc_core *pdc, const std::string &bytes, const std::string &name,
                  const svg_limits *limits, const SvgConditions *conds)
{
    SvgParse r;
    // The parser and the file are set after setjmp and released after a possible longjmp, so both
    // pointers must be volatile to keep their values.
    svg_parser *volatile sp = nullptr;
    pdc_file *volatile fp = nullptr;
    gz_stream **gz = new gz_stream *(nullptr); // read after a raise: not a local
    double vp[4] = {0, 0, 0, 0};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        sp = svg_parser_new(pdc, 0, name.c_str(), limits);
        // Must come before svg_parse, so that the conditions are in place while the document is
        // read.
        if (conds != nullptr)
            svg_parser_set_errorconditions(sp, conds->elements.data(), (int)conds->elements.size(),
                                           conds->properties.data(), (int)conds->properties.size());
        // The contents come from memory through the data pointer and size; bytes must therefore
        // outlive the file, which is closed before returning.
        fp = pdc_fopen(pdc, name.c_str(), nullptr, (const pdc_byte *)bytes.data(), bytes.size(),
                       PDC_FILE_READ);
        // A failed open returns null with the error recorded; raising it again sends it through
        // the same catch as a parse error.
        if (fp == nullptr)
            pdc_rethrow(pdc);
        *gz = pdc_gzopen(fp);
        svg_parse(sp, fp, gz, &vp[0], &vp[1], &vp[2], &vp[3]);
    }
    if (pdc_catch_intern(pdc))
    {
        r.errnum = pdc_get_errnum(pdc);
        r.errmsg = pdc_get_errmsg(pdc);
    }
    else
    {
        r.tree = "viewport " + number(vp[0]) + " " + number(vp[1]) + " viewBox " + number(vp[2]) +
                 " " + number(vp[3]) + "\n" + DumpSvg(pdc, sp);
        r.typed = DumpTyped(sp);
    }
    // The counters are read after a failed parse as well, as long as the parser was created, so
    // tests can see how far it got.
    if (sp != nullptr)
    {
        r.elements = svg_elements_read(sp);
        r.rescanned = (long long)svg_parser_rescanned(sp);
    }
    // The gzip stream reads from fp, so it is closed before the file.
    if (*gz != nullptr)
        pdc_gzclose(*gz);
    delete gz;
    pdc_fclose(fp);
    svg_parser_delete(sp);
    pdc_tmlist_cleanup(pdc);
    return r;
}

// Compresses in a single call at level 9 and returns a complete gzip file image, so tests can feed
// compressed documents.
std::string GzipBytes(const std::string &data)
{
    // Zero-initialized, which makes zlib use its default allocators.
    z_stream zs{};
    // Window bits of 31 are 15 for the largest window plus 16, which asks zlib for a gzip wrapper
    // instead of a zlib one.
    deflateInit2(&zs, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so one call with Z_FINISH can complete the stream
    // without a loop.
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = (Bytef *)data.data();
    zs.avail_in = (uInt)data.size();
    zs.next_out = (Bytef *)&out[0];
    zs.avail_out = (uInt)out.size();
    deflate(&zs, Z_FINISH);
    // Cuts the oversized buffer to the bytes actually produced.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

} // namespace vtest
