// The option reference against the option tables the library parses at run time: every call
// is run, once with an empty list and once for each of its string options with a list as
// the value, and each table the parser is handed is compared row by row with the reference.
// The link wraps the parser's two entries (see tests/CMakeLists.txt), so what is checked is
// what the calls really use, not what a reading of the sources finds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "options/pdc_optlist.h"
#include "support/pdf_check.h"
#include <vellox.h>

namespace
{

// One parse as it was asked for: the API call in progress, the list and the table. walk() uses the
// first two to tell a call's own table from those of the calls that prepare it.
struct Seen
{
    std::string api;
    std::string list;
    // Kept as a pointer and read by describe_table after the library object is gone, so a table
    // has to outlive the object that parsed with it. Its address also serves as its identity in
    // the sets of Walk.
    const pdc_option_def *table;
};

// The tables the parser was handed since the last clear, in order.
std::vector<Seen> g_seen;

// Copies both texts, because the records are read after the call has ended, and turns null into an
// empty string.
void observe(pdc_core *pdc, const char *list, const pdc_option_def *table)
{
    const char *api = pdc_get_apiname(pdc);
    g_seen.push_back({api != nullptr ? api : "", list != nullptr ? list : "", table});
}

} // namespace

// The wrapped parser entries (-Wl,--wrap on their mangled names).
pdc_option_result *real_parse_ext(pdc_core *, const char *, const pdc_option_def *,
                                  pdc_convert_record *, pdc_bool) __asm__(
    "__real__Z24pdc_parse_optionlist_extP8pdc_corePKcPK14pdc_option_defP18pdc_convert_recordi");
// With --wrap the linker sends references to a symbol to __wrap_ plus its name and resolves
// __real_ plus the name to the original. The symbols are mangled, so the labels must spell out the
// signature: _Z20 is the length of pdc_parse_optionlist, followed by its parameter types. A
// changed parameter type needs new labels here and in the link options.
pdc_option_result *real_parse(pdc_core *, const char *, const pdc_option_def *, pdc_bool) __asm__(
    "__real__Z20pdc_parse_optionlistP8pdc_corePKcPK14pdc_option_defi");
// Declared apart from its definition because the assembler label has to be given on a declaration.
pdc_option_result *wrap_parse_ext(pdc_core *, const char *, const pdc_option_def *,
                                  pdc_convert_record *, pdc_bool) __asm__(
    "__wrap__Z24pdc_parse_optionlist_extP8pdc_corePKcPK14pdc_option_defP18pdc_convert_recordi");
pdc_option_result *wrap_parse(pdc_core *, const char *, const pdc_option_def *, pdc_bool) __asm__(
    "__wrap__Z20pdc_parse_optionlistP8pdc_corePKcPK14pdc_option_defi");

pdc_option_result *wrap_parse_ext(pdc_core *pdc, const char *list, const pdc_option_def *defopt,
                                  pdc_convert_record *cd, pdc_bool throwerr)
{
    // Recorded before the real parser runs, because a bad option can raise an error that jumps
    // past this frame; the probe of the walk is such an option.
    observe(pdc, list, defopt);
    return real_parse_ext(pdc, list, defopt, cd, throwerr);
}

// Wrapped as well as the extended entry: --wrap redirects undefined references, so a call between
// the two inside one object file would pass unseen.
pdc_option_result *wrap_parse(pdc_core *pdc, const char *list, const pdc_option_def *defopt,
                              pdc_bool throwerr)
{
    observe(pdc, list, defopt);
    return real_parse(pdc, list, defopt, throwerr);
}

namespace
{

// ---- a table row as the reference writes it ----------------------------------------------

using Row = std::vector<std::string>; // option, type, values, range, keywords, notes

// Whole numbers are written out in full: 2147483647 stays as it is, where %g would give
// 2.14748e+09. Fractions such as 0.5, and values from 1e15 up, use %g.
std::string num(double v)
{
    char buf[64];
    if (std::fabs(v) >= 1e15 || v != std::floor(v))
        snprintf(buf, sizeof buf, "%g", v);
    else
        snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

const char *kind_of(int type)
{
    // Indexed by the type number itself, so the entries must follow the enumeration from 0 up to
    // pdc_firsthandle - 1. The assertion below guards the length of the handle list alone, so the
    // order of both lists has to be kept by hand.
    static const char *const generic[] = {"boolean", "string",    "keyword",  "integer",
                                          "number",  "number",    "number",   "character",
                                          "polyline", "no value"};
    static const char *const handles[] = {
        "3D handle",      "3D view handle", "action handle",   "asset handle",
        "bookmark handle", "colour handle", "document handle", "folder handle",
        "font handle",    "graphics handle", "gstate handle",  "ICC profile handle",
        "image handle",   "layer handle",   "page handle",     "path handle",
        "pattern handle", "container handle", "shading handle", "string handle",
        "table handle",   "template handle", "textflow handle"};
    static_assert(sizeof handles / sizeof *handles == pdc_lasthandle - pdc_firsthandle + 1);
    // Handles are counted from pdc_firsthandle, so that type gives "3D handle". A number outside
    // both ranges gives "?", which shows up as a difference in the type column.
    if (type >= pdc_firsthandle && type <= pdc_lasthandle)
        return handles[type - pdc_firsthandle];
    return type >= 0 && type < pdc_firsthandle ? generic[type] : "?";
}

// The notes the flags give, in the reference's order and wording.
std::string flag_notes(pdc_uint32 flags)
{
    // Bits 10, 13 and 31 share the note "deprecated", and the set had lets a text in once. Flags
    // with bits 2, 10 and 13 give "required; deprecated". Bits 7, 22 and 23 have no entry, so a
    // change in them does not show in the comparison.
    static const struct
    {
        int bit;
        const char *note;
    } notes[] = {{0, "not 0"},
                 {1, "no spaces"},
                 {2, "required"},
                 {3, "keywords combine"},
                 {4, "keywords only"},
                 {5, "ignored when the option above is given"},
                 {6, "numbers may end in r (relative)"},
                 {8, "not supported (1439)"},
                 {9, "required when the option above is given"},
                 {10, "deprecated"},
                 {11, "an even number of values"},
                 {12, "an odd number of values"},
                 {13, "deprecated"},
                 {14, "PDF 1.4"},
                 {15, "PDF 1.5"},
                 {16, "PDF 1.6"},
                 {17, "PDF 1.7"},
                 {18, "PDF 1.7 extension level 3"},
                 {19, "PDF 2.0"},
                 {20, "case-sensitive keywords"},
                 {21, "numbers may end in %"},
                 {24, "names"},
                 {25, "a box"},
                 {26, "percentages 0 to 100"},
                 {27, "only the first value may be a keyword"},
                 {28, "closed paths"},
                 {29, "Bézier anchors"},
                 {30, "a circle"},
                 {31, "deprecated"}};
    std::string out;
    std::set<std::string> had;
    for (const auto &n : notes)
        if ((flags & (1u << n.bit)) != 0 && had.insert(n.note).second)
            out += (out.empty() ? "" : "; ") + std::string(n.note);
    return out;
}

// Builds the six cells in the wording of the reference. The comparison is by text, so a change of
// wording here has to be made in the reference too.
Row describe(const pdc_option_def &d)
{
    std::string kind = kind_of(d.type);
    // Three forms: equal limits give "1", limits of 1 and 4 give "1 to 4", and an upper limit of
    // 2147483647 counts as open and gives "1 or more".
    std::string count = d.minnum == d.maxnum ? std::to_string(d.minnum)
                        : d.maxnum < 2147483647
                            ? std::to_string(d.minnum) + " to " + std::to_string(d.maxnum)
                            : std::to_string(d.minnum) + " or more";
    std::string range;
    // For numbers, 0 for both limits means that no range is set and leaves the cell empty. For
    // strings the limits are lengths in bytes, and an upper limit of 0 leaves the cell empty.
    if ((kind == "integer" || kind == "number") && !(d.minval == 0 && d.maxval == 0))
        range = num(d.minval) + " to " + num(d.maxval);
    else if (kind == "string" && d.maxval != 0)
        range = num(d.minval) + " to " + num(d.maxval) + " bytes";
    std::string words;
    // The keyword list ends at an entry with a null word. Keywords keep their order and stand in
    // backticks, as in "`pt`, `mm`".
    if (d.keylist != nullptr)
        for (const pdc_keyword_entry *k = d.keylist; k->word != nullptr; ++k)
            words += (words.empty() ? "`" : ", `") + std::string(k->word) + "`";
    return {d.name, kind, count, range, words, flag_notes(d.flags)};
}

// A table ends at the row whose name is null, so an empty table gives no rows.
std::vector<Row> describe_table(const pdc_option_def *t)
{
    std::vector<Row> rows;
    for (; t->name != nullptr; ++t)
        rows.push_back(describe(*t));
    return rows;
}

// ---- the reference ------------------------------------------------------------------------

struct RefTable
{
    std::string where; // "PDF_fit_textline", "PDF_load_asset (2)", "list richtext"
    std::vector<Row> rows;
};

// Strips spaces and no other white space; a cell of spaces alone becomes empty.
std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The tables of a reference file: each "## call" or "### list" heading starts a section,
// whose tables are numbered from 1.
std::vector<RefTable> read_reference(const std::string &path)
{
    // A file that cannot be opened reads as no tables at all, which is why both tests assert on
    // the size of the result before they use it.
    std::ifstream in(path);
    std::vector<RefTable> out;
    std::string line, section;
    int n = 0;
    bool inside = false;
    while (std::getline(in, line))
    {
        // The two tests do not overlap: a line starting with "### " has a third # where "## "
        // wants a space.
        if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0)
        {
            section = line.rfind("### ", 0) == 0 ? "list " + line.substr(4) : line.substr(3);
            n = 0;
            inside = false;
            continue;
        }
        if (line.rfind("| option |", 0) == 0)
        {
            // The first table under a heading takes the bare name and later ones a number, as in
            // "PDF_load_asset (2)". check() and kNotWalked rely on this form.
            ++n;
            out.push_back({n == 1 ? section : section + " (" + std::to_string(n) + ")", {}});
            inside = true;
            continue;
        }
        // Skips text outside a table and the rule line under the header, which would otherwise be
        // read as an option.
        if (!inside || line.rfind("|---", 0) == 0)
            continue;
        if (line.empty() || line[0] != '|')
        {
            inside = false;
            continue;
        }
        Row r;
        // Starts after the leading bar.
        size_t pos = 1;
        for (int col = 0; col < 6; ++col)
        {
            // A cell ends at a bar with a space on both sides, so a bare | within a cell does not
            // split it. Without such a bar the cell takes the rest of the line.
            size_t bar = line.find(" | ", pos);
            std::string cell = trim(line.substr(pos, bar == std::string::npos ? std::string::npos
                                                                             : bar - pos));
            // The option name loses its backticks because describe() writes it bare. The keyword
            // cell keeps them, as describe() adds them there.
            if (col == 0 && cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
                cell = cell.substr(1, cell.size() - 2);
            r.push_back(cell);
            // Moves to the space after the bar and not past it, because that space may also be the
            // first character of the next separator when a cell is empty. At the end of the line
            // the remaining cells come out empty, so a row has six cells, which differ() counts
            // on.
            pos = bar == std::string::npos ? line.size() : bar + 2;
        }
        out.back().rows.push_back(r);
    }
    return out;
}

std::vector<std::string> names_of(const std::vector<Row> &rows)
{
    std::vector<std::string> n;
    for (const Row &r : rows)
        n.push_back(r[0]);
    return n;
}

// The first difference of two tables, or "".
std::string differ(const std::vector<Row> &want, const std::vector<Row> &have)
{
    static const char *const cols[] = {"option", "type", "values", "range", "keywords", "notes"};
    // Compares number and order of the options first. Once the names are equal, both tables have
    // the same length and one index serves both below.
    if (names_of(want) != names_of(have))
    {
        std::string w, h;
        for (const Row &r : want)
            w += " " + r[0];
        for (const Row &r : have)
            h += " " + r[0];
        return "the options are" + h + " in the library," + w + " in the reference";
    }
    // Column 0 was compared with the names, so this starts at 1. The first difference ends the
    // search, so a table with several faults shows them one run at a time.
    for (size_t i = 0; i < want.size(); ++i)
        for (int c = 1; c < 6; ++c)
            if (want[i][c] != have[i][c])
                return "option " + want[i][0] + ": " + cols[c] + " are \"" + have[i][c] +
                       "\" in the library, \"" + want[i][c] + "\" in the reference";
    return "";
}

// ---- the calls ----------------------------------------------------------------------------

std::string fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/" + name;
}

// A fixture's path that outlives every call: a call that raises jumps over the frames of
// its arguments, so no temporary string may hold one.
const char *fixture_path(const char *name)
{
    // Entries of a std::map stay in place when others are added, so the pointers handed out
    // earlier remain valid for the rest of the program.
    static std::map<std::string, std::string> paths;
    auto it = paths.find(name);
    if (it == paths.end())
        it = paths.emplace(name, fixture(name)).first;
    return it->second.c_str();
}

// The policy is set before the document is begun so that it applies to that call as well. The
// steps that follow can then fail by return value and let the call under test still be reached.
void doc(PDF *p)
{
    PDF_set_option(p, "errorpolicy=return");
    PDF_begin_document(p, "", 0, "");
}

void page(PDF *p)
{
    doc(p);
    PDF_begin_page_ext(p, 595, 842, "");
}

int font(PDF *p)
{
    return PDF_load_font(p, "Helvetica", 0, "winansi", "");
}

int image(PDF *p)
{
    return PDF_load_image(p, "auto", fixture_path("image/gray8.png"), 0, "");
}

int graphics(PDF *p)
{
    return PDF_load_graphics(p, "auto", fixture_path("blockgfx/square.svg"), 0, "");
}

// The handle -1 asks for a new path and the returned handle adds the second point to it. No
// document is needed, which PDF_info_path uses.
int path(PDF *p)
{
    int path = PDF_add_path_point(p, -1, 0, 0, "move", "");
    return PDF_add_path_point(p, path, 100, 100, "line", "");
}

int wexdoc(PDF *p)
{
    return PDF_open_wex_document(p, fixture_path("blocks/values-out-of-range.pdf"), 0, "");
}

int wexpage(PDF *p)
{
    return PDF_open_wex_page(p, wexdoc(p), 1, "");
}

// A page placed, as a Block fill wants it.
int placed(PDF *p)
{
    // Opens a document of its own and needs a page to place on, so page() must have run before.
    int page = wexpage(p);
    PDF_fit_wex_page(p, page, 0, 0, "blind");
    return page;
}

// Gives a table cell the font its text needs, for calls that want a finished table and are not
// themselves testing the cell options.
const char kCellFont[] = "fittextline={fontname=Helvetica encoding=winansi fontsize=10}";

// Reports the whole block as written and drops it.
size_t no_write(PDF *, void *, size_t size)
{
    return size;
}

// Delivers no data, so the call that reads through it fails, but after its option list has been
// parsed.
size_t no_read(void *, void *, size_t)
{
    return 0;
}

int no_seek(void *, long)
{
    return 0;
}

// An option no table has: the parser reads the list up to it and fails (1400).
const char kProbe[] = "nosuchoption=1";

// One row of the walk. The same name may stand in several rows, where an argument or a state makes
// the call read another list.
struct Call
{
    // Compared with the API name recorded by observe(), so it must be spelled as the library
    // reports it.
    const char *name;
    // Prepares what the call needs and then makes it, with opts in the place of its list. A raised
    // error leaves by a jump, so a body must not hold objects with destructors.
    void (*run)(PDF *p, const char *opts);
    const char *probe = nullptr; // a list the call's own table is parsed with, if not kProbe
};

// Each call with what it needs before it; the calls that fail (a value of the probe, a
// missing handle) fail after their option list is parsed, which is all the walk needs.
const Call kCalls[] = {
    {"PDF_add_locallink", [](PDF *p, const char *o) { page(p); PDF_add_locallink(p, 0, 0, 9, 9, 1, o); }},
    {"PDF_add_nameddest", [](PDF *p, const char *o) { page(p); PDF_add_nameddest(p, "d", 0, o); }},
    {"PDF_add_path_point", [](PDF *p, const char *o) { PDF_add_path_point(p, -1, 0, 0, "move", o); }},
    {"PDF_add_pdflink", [](PDF *p, const char *o) { page(p); PDF_add_pdflink(p, 0, 0, 9, 9, "x.pdf", 1, o); }},
    {"PDF_add_portfolio_file", [](PDF *p, const char *o) { doc(p); PDF_add_portfolio_file(p, -1, fixture_path("image/gray8.png"), 0, o); }},
    {"PDF_add_portfolio_folder", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_begin_document(p, "", 0, "compatibility=1.7ext3"); PDF_add_portfolio_folder(p, -1, "f", 0, o); }},
    {"PDF_add_table_cell", [](PDF *p, const char *o) { doc(p); PDF_add_table_cell(p, -1, 1, 1, "c", 0, o); }},
    {"PDF_add_textflow", [](PDF *p, const char *o) { doc(p); PDF_add_textflow(p, -1, "t", 0, o); }},
    {"PDF_begin_document", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_begin_document(p, "", 0, o); }},
    {"PDF_begin_document_callback", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_begin_document_callback(p, no_write, o); }},
    {"PDF_begin_dpart", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_begin_document(p, "", 0, "pdfvt=PDF/VT-1 pdfx=PDF/X-4 nodenamelist={a}"); PDF_begin_dpart(p, o); }},
    {"PDF_begin_font", [](PDF *p, const char *o) { doc(p); PDF_begin_font(p, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, o); }},
    {"PDF_begin_glyph_ext", [](PDF *p, const char *o) { doc(p); PDF_begin_font(p, "T3", 0, 0.001, 0, 0, 0.001, 0, 0, ""); PDF_begin_glyph_ext(p, 65, o); }},
    {"PDF_begin_item", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_begin_document(p, "", 0, "tagged=true"); PDF_begin_item(p, "Document", ""); PDF_begin_page_ext(p, 595, 842, ""); PDF_begin_item(p, "P", o); }},
    {"PDF_begin_mc", [](PDF *p, const char *o) { page(p); PDF_begin_mc(p, "X", o); }},
    {"PDF_begin_page_ext", [](PDF *p, const char *o) { doc(p); PDF_begin_page_ext(p, 595, 842, o); }},
    {"PDF_begin_pattern_ext", [](PDF *p, const char *o) { doc(p); PDF_begin_pattern_ext(p, 10, 10, o); }},
    {"PDF_begin_template_ext", [](PDF *p, const char *o) { doc(p); PDF_begin_template_ext(p, 10, 10, o); }},
    {"PDF_convert_to_unicode", [](PDF *p, const char *o) { int len; PDF_set_option(p, "errorpolicy=return"); PDF_convert_to_unicode(p, "winansi", "abc", 3, &len, o); }},
    {"PDF_create_3dview", [](PDF *p, const char *o) { doc(p); PDF_create_3dview(p, "v", 0, o); }},
    {"PDF_create_action", [](PDF *p, const char *o) { doc(p); PDF_create_action(p, "URI", o); }},
    {"PDF_create_annotation", [](PDF *p, const char *o) { page(p); PDF_create_annotation(p, 0, 0, 9, 9, "Text", o); }},
    {"PDF_create_bookmark", [](PDF *p, const char *o) { doc(p); PDF_create_bookmark(p, "b", 0, o); }},
    {"PDF_create_field", [](PDF *p, const char *o) { page(p); PDF_create_field(p, 0, 0, 9, 9, "f", 0, "textfield", o); }},
    {"PDF_create_fieldgroup", [](PDF *p, const char *o) { page(p); PDF_create_fieldgroup(p, "g", 0, o); }},
    {"PDF_create_gstate", [](PDF *p, const char *o) { doc(p); PDF_create_gstate(p, o); }},
    {"PDF_create_lorv", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_create_lorv(p, "v", 0, "x", 1, o); }},
    {"PDF_create_textflow", [](PDF *p, const char *o) { doc(p); PDF_create_textflow(p, "t", 0, o); }},
    {"PDF_define_layer", [](PDF *p, const char *o) { doc(p); PDF_define_layer(p, "l", 0, o); }},
    {"PDF_delete_table", [](PDF *p, const char *o) { doc(p); PDF_delete_table(p, PDF_add_table_cell(p, -1, 1, 1, "c", 0, kCellFont), o); }},
    {"PDF_draw_path", [](PDF *p, const char *o) { page(p); PDF_draw_path(p, path(p), 0, 0, o); }},
    {"PDF_elliptical_arc", [](PDF *p, const char *o) { page(p); PDF_moveto(p, 0, 0); PDF_elliptical_arc(p, 50, 50, 50, 50, o); }},
    {"PDF_end_document", [](PDF *p, const char *o) { page(p); PDF_end_page_ext(p, ""); PDF_end_document(p, o); }},
    {"PDF_end_dpart", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_begin_document(p, "", 0, "pdfvt=PDF/VT-1 pdfx=PDF/X-4 nodenamelist={a}"); PDF_begin_dpart(p, ""); PDF_end_dpart(p, o); }},
    {"PDF_end_page_ext", [](PDF *p, const char *o) { page(p); PDF_end_page_ext(p, o); }},
    {"PDF_fill_graphicsblock", [](PDF *p, const char *o) { page(p); PDF_fill_graphicsblock(p, placed(p), "graphicsrecthuge", graphics(p), o); }, "Status=ignore"},
    {"PDF_fill_imageblock", [](PDF *p, const char *o) { page(p); PDF_fill_imageblock(p, placed(p), "imagerecthuge", image(p), o); }, "Status=ignore"},
    {"PDF_fill_pdfblock", [](PDF *p, const char *o) { page(p); int pg = placed(p); PDF_fill_pdfblock(p, pg, "pdfrecthuge", pg, o); }, "Status=ignore"},
    {"PDF_fill_textblock", [](PDF *p, const char *o) { page(p); PDF_fill_textblock(p, placed(p), "fillnone", "t", 0, o); }, "Status=ignore"},
    {"PDF_fit_graphics", [](PDF *p, const char *o) { page(p); PDF_fit_graphics(p, graphics(p), 0, 0, o); }},
    {"PDF_fit_image", [](PDF *p, const char *o) { page(p); PDF_fit_image(p, image(p), 0, 0, o); }},
    {"PDF_fit_table", [](PDF *p, const char *o) { page(p); PDF_fit_table(p, PDF_add_table_cell(p, -1, 1, 1, "c", 0, kCellFont), 0, 0, 500, 500, o); }},
    {"PDF_fit_textflow", [](PDF *p, const char *o) { page(p); PDF_fit_textflow(p, PDF_create_textflow(p, "t", 0, "fontname=Helvetica encoding=winansi fontsize=10"), 0, 0, 500, 500, o); }},
    {"PDF_fit_textline", [](PDF *p, const char *o) { page(p); font(p); PDF_fit_textline(p, "t", 0, 0, 0, o); }},
    {"PDF_fit_wex_page", [](PDF *p, const char *o) { page(p); PDF_fit_wex_page(p, wexpage(p), 0, 0, o); }},
    {"PDF_get_option", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_get_option(p, "fontsize", o); }},
    {"PDF_info_font", [](PDF *p, const char *o) { doc(p); PDF_info_font(p, font(p), "ascender", o); }},
    {"PDF_info_graphics", [](PDF *p, const char *o) { doc(p); PDF_info_graphics(p, graphics(p), "width", o); }},
    {"PDF_info_image", [](PDF *p, const char *o) { doc(p); PDF_info_image(p, image(p), "width", o); }},
    {"PDF_info_path", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_info_path(p, path(p), "width", o); }},
    {"PDF_info_textline", [](PDF *p, const char *o) { doc(p); font(p); PDF_info_textline(p, "t", 0, "width", o); }},
    {"PDF_info_wex_page", [](PDF *p, const char *o) { doc(p); PDF_info_wex_page(p, wexpage(p), "width", o); }},
    {"PDF_korb_get_stream", [](PDF *p, const char *o) { int len; doc(p); PDF_korb_get_stream(p, wexdoc(p), &len, o, "/Root/Pages/Kids[0]/Contents"); }},
    {"PDF_load_3ddata", [](PDF *p, const char *o) { doc(p); PDF_load_3ddata(p, fixture_path("media/minimal.u3d"), 0, o); }},
    {"PDF_load_asset", [](PDF *p, const char *o) { doc(p); PDF_load_asset(p, "Attachment", fixture_path("image/gray8.png"), 0, o); }},
    {"PDF_load_font", [](PDF *p, const char *o) { doc(p); PDF_load_font(p, "Helvetica", 0, "winansi", o); }},
    {"PDF_load_graphics", [](PDF *p, const char *o) { doc(p); PDF_load_graphics(p, "auto", fixture_path("blockgfx/square.svg"), 0, o); }},
    {"PDF_load_iccprofile", [](PDF *p, const char *o) { doc(p); PDF_load_iccprofile(p, "sRGB", 0, o); }},
    {"PDF_load_image", [](PDF *p, const char *o) { doc(p); PDF_load_image(p, "auto", fixture_path("image/gray8.png"), 0, o); }},
    {"PDF_mc_point", [](PDF *p, const char *o) { page(p); PDF_mc_point(p, "X", o); }},
    {"PDF_nubo_delete", [](PDF *p, const char *o) { doc(p); PDF_nubo_delete(p, PDF_nubo_new(p, "containertype=dict"), o); }},
    {"PDF_nubo_insert", [](PDF *p, const char *o) { doc(p); PDF_nubo_insert(p, PDF_nubo_new(p, "containertype=dict"), o); }},
    {"PDF_nubo_new", [](PDF *p, const char *o) { doc(p); PDF_nubo_new(p, o); }},
    {"PDF_nubo_remove", [](PDF *p, const char *o) { doc(p); PDF_nubo_remove(p, PDF_nubo_new(p, "containertype=dict"), o); }},
    {"PDF_open_wex", [](PDF *p, const char *o) { doc(p); PDF_open_wex(p, fixture_path("blocks/valid-text-block.pdf"), o, 0); }},
    {"PDF_open_wex_callback", [](PDF *p, const char *o) { doc(p); PDF_open_wex_callback(p, nullptr, 0, no_read, no_seek, o); }},
    {"PDF_open_wex_document", [](PDF *p, const char *o) { doc(p); PDF_open_wex_document(p, fixture_path("blocks/valid-text-block.pdf"), 0, o); }},
    {"PDF_open_wex_page", [](PDF *p, const char *o) { doc(p); PDF_open_wex_page(p, wexdoc(p), 1, o); }},
    {"PDF_process_wex", [](PDF *p, const char *o) { doc(p); PDF_process_wex(p, wexdoc(p), -1, o); }},
    {"PDF_resume_page", [](PDF *p, const char *o) { page(p); PDF_suspend_page(p, ""); PDF_resume_page(p, o); }},
    {"PDF_set_graphics_option", [](PDF *p, const char *o) { page(p); PDF_set_graphics_option(p, o); }},
    {"PDF_set_layer_dependency", [](PDF *p, const char *o) { doc(p); PDF_set_layer_dependency(p, "Lock", o); }},
    {"PDF_set_option", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_set_option(p, o); }},
    {"PDF_set_text_option", [](PDF *p, const char *o) { page(p); PDF_set_text_option(p, o); }},
    {"PDF_set_textflow_variable", [](PDF *p, const char *o) { doc(p); PDF_set_textflow_variable(p, "v", 0, "t", 0, o); }},
    {"PDF_setdashpattern", [](PDF *p, const char *o) { page(p); PDF_setdashpattern(p, o); }},
    {"PDF_shading", [](PDF *p, const char *o) { doc(p); PDF_shading(p, "axial", 0, 0, 9, 9, 0, 0, 0, 0, o); }},
    {"PDF_shading_pattern", [](PDF *p, const char *o) { doc(p); PDF_shading_pattern(p, PDF_shading(p, "axial", 0, 0, 9, 9, 0, 0, 0, 0, ""), o); }},
    {"PDF_suspend_page", [](PDF *p, const char *o) { page(p); PDF_suspend_page(p, o); }},
    // calls that take another list by an argument, and lists reached only in some states
    {"PDF_add_path_point", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_add_path_point(p, PDF_add_path_point(p, -1, 0, 0, "move", ""), 9, 9, "line", o); }},
    {"PDF_set_layer_dependency", [](PDF *p, const char *o) { doc(p); PDF_set_layer_dependency(p, "Variant", o); }},
    {"PDF_load_asset", [](PDF *p, const char *o) { doc(p); PDF_load_asset(p, "Generic", fixture_path("image/gray8.png"), 0, o); }},
    {"PDF_end_document", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_begin_document(p, "", 0, "compatibility=1.7ext3"); PDF_add_portfolio_file(p, PDF_add_portfolio_folder(p, -1, "f", 0, ""), fixture_path("image/gray8.png"), 0, ""); PDF_begin_page_ext(p, 595, 842, ""); PDF_end_page_ext(p, ""); PDF_end_document(p, o); }},
    {"PDF_create_annotation", [](PDF *p, const char *o) { PDF_set_option(p, "errorpolicy=return"); PDF_begin_document(p, "", 0, "compatibility=1.7ext3"); PDF_begin_page_ext(p, 595, 842, ""); PDF_create_annotation(p, 0, 0, 9, 9, "RichMedia", o); }},
    {"PDF_create_field", [](PDF *p, const char *o) { page(p); PDF_create_field(p, 0, 0, 9, 9, "f", 0, "pushbutton", o); }},
    {"PDF_nubo_insert", [](PDF *p, const char *o) { doc(p); PDF_nubo_insert(p, PDF_nubo_new(p, "containertype=array"), o); }},
};

// Runs one call in a library object of its own and returns the tables parsed meanwhile.
std::vector<Seen> run(const Call &c, const std::string &opts)
{
    // Cleared first, so the result holds the parses of this run alone, those of the preparing
    // calls included.
    g_seen.clear();
    PDF *p = PDF_new();
    PDF_TRY(p) { c.run(p, opts.c_str()); }
    // Left empty because errors are expected here: a probe is often refused, and the tables were
    // recorded before that.
    PDF_CATCH(p) {}
    PDF_delete(p);
    return g_seen;
}

// The result of running the calls. own leads to a comparison under the call's own name, while
// tables in all are paired with the reference by their option names.
struct Walk
{
    std::vector<std::pair<std::string, const pdc_option_def *>> own; // call, its own table
    std::set<const pdc_option_def *> all;                            // every table parsed
    std::vector<std::string> missing; // calls that parsed no own table
};

// The list that gives the probe at the end of a chain of options: "a={b={probe}}".
std::string nested(const std::vector<std::string> &chain, const std::string &probe)
{
    // Built from the inside out, so the last name of the chain ends up around the probe. An empty
    // chain gives back the probe itself.
    std::string s = probe;
    for (size_t i = chain.size(); i-- > 0;)
        s = chain[i] + "={" + s + "}";
    return s;
}

// True when `list`, as the call parsed it, begins with option `name`: a call may rewrite
// the list it hands on ("[...]", "Status[6]={ignore}" behind a marker byte).
bool begins_with(const std::string &list, const std::string &name)
{
    // Leading brackets, marker bytes and other characters that are not letters are passed over.
    // The name must not be followed by a letter or digit, so "Status" fits "Status[6]={ignore}"
    // but would not fit "Statusline=1".
    size_t at = 0;
    while (at < list.size() && !isalpha(static_cast<unsigned char>(list[at])))
        ++at;
    return list.compare(at, name.size(), name) == 0 &&
           (at + name.size() == list.size() || !isalnum(static_cast<unsigned char>(list[at + name.size()])));
}

Walk walk()
{
    Walk w;
    for (const Call &c : kCalls)
    {
        // the call's own table: the first that the client's list itself is parsed against
        const char *probe = c.probe != nullptr ? c.probe : kProbe;
        // The option name of the probe, up to the equals sign: "nosuchoption", or "Status" for the
        // Block calls.
        std::string name(probe, strcspn(probe, "="));
        const pdc_option_def *own = nullptr;
        for (const Seen &s : run(c, probe))
        {
            w.all.insert(s.table);
            // Both conditions are needed. In the row of PDF_set_option the preparing call has the
            // same API name, but its list begins with errorpolicy and is passed over.
            if (own == nullptr && s.api == c.name && begins_with(s.list, name))
                own = s.table;
        }
        if (own == nullptr)
        {
            // No table means the call did not get as far as its option list, so its preparation in
            // kCalls has to be mended; check() reports it.
            w.missing.push_back(c.name);
            continue;
        }
        w.own.push_back({c.name, own});
        // each string option with a list as its value, and so on into the lists found there
        std::vector<std::pair<std::vector<std::string>, const pdc_option_def *>> todo = {{{}, own}};
        // Holds the tables already queued, so one reached again through another option, or from
        // within itself, is not opened a second time.
        std::set<const pdc_option_def *> done = {own};
        while (!todo.empty())
        {
            // A copy, because pop_back() destroys the entry it came from.
            auto [chain, table] = todo.back();
            todo.pop_back();
            // A table found behind four options is still recorded, but its own options are not
            // tried. This bounds the number of runs, each of which makes a library object.
            if (chain.size() >= 4)
                continue;
            for (const pdc_option_def *d = table; d->name != nullptr; ++d)
            {
                // Sublists are looked for behind options of this type alone; the other types take
                // no list of options as their value.
                if (d->type != pdc_stringlist)
                    continue;
                std::vector<std::string> next = chain;
                next.push_back(d->name);
                // The whole call is run again for each such option. For a chain of richtext the
                // list is "richtext={nosuchoption=1}".
                for (const Seen &s : run(c, nested(next, kProbe)))
                {
                    w.all.insert(s.table);
                    // The outer list begins with the option's name and the inner one with the
                    // probe, which tells the sublist's table from those around it. Tables of other
                    // parses are recorded but not followed.
                    if (begins_with(s.list, "nosuchoption") && done.insert(s.table).second)
                        todo.push_back({next, s.table});
                }
            }
        }
    }
    return w;
}

// The working directory stays changed after this, so paths built from VELLOX_FIXTURES and
// VELLOX_SOURCE_DIR must not be relative.
const Walk &the_walk()
{
    // options whose values name files (a log file, a trace) write where the test may
    if (chdir(vtest::TempDir().c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << vtest::TempDir();
    // The walk runs once, on the first call, and later calls share its result.
    static const Walk w = walk();
    return w;
}

// What is wrong with `reference` against the tables of the walk, one line a finding.
std::vector<std::string> check(const std::vector<RefTable> &reference, const Walk &w)
{
    std::vector<std::string> found;
    for (const std::string &c : w.missing)
        found.push_back(c + ": the walk parsed no option list of the call's own");
    // a call's own table is one of the tables its section lists (some calls take one of
    // several lists by an argument: the type of an asset, the keyword of a query)
    for (const auto &[call, table] : w.own)
    {
        // Rows are described anew from the live table, so the findings show what the library holds
        // and not a stored copy.
        std::vector<Row> have = describe_table(table);
        std::string first;
        bool same = false, listed = false;
        for (const RefTable &r : reference)
            if (r.where == call || r.where.rfind(call + " (", 0) == 0)
            {
                // The blank and bracket in the test above matter: "PDF_open_wex (" takes in the
                // numbered tables of that call but not those of PDF_open_wex_page.
                listed = true;
                std::string d = differ(r.rows, have);
                same = same || d.empty();
                // Keeps the most telling message: a table with the same options replaces an
                // earlier one whose names differed, so a wrong cell is named instead of two long
                // lists of options.
                if (first.empty() || names_of(r.rows) == names_of(have))
                    first = d;
            }
        if (!listed)
            found.push_back(call + ": not in the reference");
        else if (!same)
            found.push_back(call + ": " + first);
    }
    // every other table parsed: the reference has a table of the same options, equal in all
    for (const pdc_option_def *t : w.all)
    {
        // Here the option names are the key, since a sublist does not tell which section it
        // belongs to. A table whose names match no section adds no finding.
        std::vector<Row> have = describe_table(t);
        std::string first;
        bool same = false;
        for (const RefTable &r : reference)
            if (names_of(r.rows) == names_of(have))
            {
                // Several sections may list the same options; one that agrees in full is enough,
                // and otherwise the first difference is reported.
                std::string d = differ(r.rows, have);
                if (d.empty())
                    same = true;
                else if (first.empty())
                    first = r.where + ": " + d;
            }
        if (!same && !first.empty())
            found.push_back(first);
    }
    return found;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += "  " + l + "\n";
    return s;
}

// Lists the walk does not reach: a Block fill hands its callees their slices only once the
// Block is placed, and the others are the values of options several levels down that a call
// reads only with other options set up (3D and rich-media resources, geospatial viewports,
// page import with structure, barcodes). Their tables are still compared wherever the walk
// parses them; this list may only shrink.
const std::set<std::string> kNotWalked = {
    "PDF_fill_graphicsblock (2)", "PDF_fill_imageblock (2)", "PDF_fill_imageblock (3)",
    "PDF_fill_pdfblock (2)",      "PDF_info_wex_page (2)",   "list activate3d",
    "list activate",              "list animation",          "list annot",
    "list asset_entry",           "list barcode",            "list configuration",
    "list coosys",                "list cuepoint",           "list deactivate",
    "list georeference",          "list instance",           "list nubo_color",
    "list params",                "list copyblock",          "list processtags",
    "list xobj",                  "list presentation",       "list targetpath",
    "list viewport",              "list window"};

TEST(OptionReference, EveryTableTheCallsParseIsListedAsTheLibraryHasIt)
{
    std::vector<RefTable> ref = read_reference(std::string(VELLOX_SOURCE_DIR) + "/docs/options.md");
    // A missing file or a changed table header would give few tables or none, and this stops the
    // test before it reports each call as unlisted.
    ASSERT_GT(ref.size(), 100u);
    std::vector<std::string> found = check(ref, the_walk());
    EXPECT_TRUE(found.empty()) << "docs/options.md differs from the tables the library parses "
                                  "(run tools/gen_options_doc.py):\n"
                               << joined(found);
    // every table of the reference is one the walk met
    std::vector<std::vector<Row>> met;
    // The other direction: from the reference back to the tables the walk met.
    for (const pdc_option_def *t : the_walk().all)
        met.push_back(describe_table(t));
    std::vector<std::string> unmet, walked_now;
    for (const RefTable &t : ref)
    {
        bool hit = false;
        // Names suffice here, as the contents were compared by check() above.
        for (const auto &m : met)
            hit = hit || names_of(m) == names_of(t.rows);
        bool known = kNotWalked.count(t.where) != 0;
        if (!hit && !known)
            unmet.push_back(t.where);
        // A list that the walk reaches by now must leave kNotWalked, or the entry would hide its
        // loss later on.
        if (hit && known)
            walked_now.push_back(t.where);
    }
    EXPECT_TRUE(unmet.empty()) << "tables of the reference that no call of the walk parsed:\n"
                               << joined(unmet);
    EXPECT_TRUE(walked_now.empty()) << "walked now, so no longer to be listed in kNotWalked:\n"
                                    << joined(walked_now);
    // every call of the reference is walked
    std::set<std::string> walked;
    for (const Call &c : kCalls)
        walked.insert(c.name);
    for (const RefTable &t : ref)
    {
        // Takes the plain call sections alone: "list ..." headings and numbered tables such as
        // "PDF_load_asset (2)" are left out.
        if (t.where.rfind("PDF_", 0) == 0 && t.where.find(' ') == std::string::npos)
        {
            EXPECT_TRUE(walked.count(t.where)) << t.where << " is not walked";
        }
    }
}

// A reference with keyword lists of another table's (two keyword tables of one name in two
// files) fails the check, naming the list and the option.
TEST(OptionReference, AKeywordListOfAnotherTableFails)
{
    std::vector<RefTable> ref = read_reference(fixture("docs/options-wrong-keywords.md"));
    ASSERT_FALSE(ref.empty());
    // The fixture lacks many of the calls, so other findings come along with the two wanted; the
    // test therefore searches the joined text instead of comparing it whole.
    std::vector<std::string> found = check(ref, the_walk());
    std::string all = joined(found);
    // The text is put together by check() and differ(), so new wording there needs a change here.
    // differ() stops at the first difference, so the wrong keywords have to be the first one in
    // the fixture's table.
    EXPECT_NE(all.find("list richtext: option userunit: keywords are \"`pt`, `mm`, `cm`, `in`\" "
                       "in the library, \"`mm`, `cm`, `m`\" in the reference"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("list package: option initialview: keywords are \"`detail`, `tile`, "
                       "`hidden`, `custom`\" in the library, \"`first`, `last`, `default`\" in "
                       "the reference"),
              std::string::npos)
        << all;
}

} // namespace
