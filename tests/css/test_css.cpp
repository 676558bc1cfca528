// The CSS engine over a tiny element tree of the test's own, built from XML with expat: the
// cascade compared with tinycss2 and cssselect2, warnings with their locations, limits, and
// the reading of linked style-sheet files.
#include <gtest/gtest.h>

#include <expat.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/pdc_core.h"
#include "options/pdc_virtfile.h"
#include "support/fault_sweep.h"
#include "support/pdf_check.h"
#include "svg/css_parser.h"

namespace
{

// A name's position is its kind number, so svg is 0 and rect is 2. One test passes a literal 0 for
// svg, so a new name belongs at the end.
const char *const kKinds[] = {"svg", "g", "rect", "circle", "path", "text", "use", "defs"};

// Compares byte for byte: "rect" gives 2, "Rect" gives -1. KindIs reads a wanted kind of -1 as no
// restriction, so -1 means unknown on an element but a wildcard in a query.
int KindOf(const std::string &name)
{
    for (size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; i++)
        if (name == kKinds[i])
            return static_cast<int>(i);
    return -1;
}

// The links are bare pointers to nodes that Client::nodes owns, so they hold only as long as the
// client does. Nodes are separate heap objects, which keeps the links valid while the vector
// grows.
struct Node
{
    std::string name;
    int kind = -1;
    std::vector<std::pair<std::string, std::string>> attrs;
    // last_child serves the building alone: OnStart reads it to find the next child's previous
    // sibling. Matching follows parent and prev.
    Node *parent = nullptr, *prev = nullptr, *last_child = nullptr;

    // The result points into the stored string and holds while attrs is unchanged. An absent
    // attribute gives nullptr, which differs from one with an empty value.
    const char *Attr(const std::string &n) const
    {
        for (auto &a : attrs)
            if (a.first == n)
                return a.second.c_str();
        return nullptr;
    }
};

// One declaration as the engine delivered it. Its address is the handle kept in a rule's block,
// and Cascade() casts that handle back, so the object must stay in place while the parser is in
// use.
struct Prop
{
    std::string name, value;
};

// The client: the tree, the properties handed out, and the warnings received.
struct Client
{
    // The callbacks receive the Client and need the parser to turn a name of the tree into the
    // number the engine asks about.
    css_parser *p = nullptr;
    std::vector<std::unique_ptr<Node>> nodes; // document order
    // Held by pointer because growth then moves the unique_ptrs and not the Props, so the handles
    // given out earlier stay good.
    std::vector<std::unique_ptr<Prop>> props;
    std::vector<std::tuple<int, int, std::string>> warnings;
};

void OnStart(void *ud, const XML_Char *name, const XML_Char **atts)
{
    // The user data pairs the client with the innermost open element, which is null until the root
    // opens.
    auto *c = static_cast<std::pair<Client *, Node *> *>(ud);
    auto n = std::make_unique<Node>();
    n->name = name;
    n->kind = KindOf(name);
    // Expat passes names and values by turns and ends the array with a null pointer, hence the
    // step of two.
    for (int i = 0; atts[i]; i += 2)
        n->attrs.emplace_back(atts[i], atts[i + 1]);
    n->parent = c->second;
    if (c->second != nullptr)
    {
        // prev has to be read before last_child is overwritten, or the node would become its own
        // previous sibling. Under g2, r1 gets a null prev and becomes last_child; then c1 gets r1
        // as its prev.
        n->prev = c->second->last_child;
        c->second->last_child = n.get();
    }
    // The raw pointer is taken before the move, which leaves n empty.
    c->second = n.get();
    c->first->nodes.push_back(std::move(n));
}

// Steps back to the parent, so the next start tag becomes a sibling of the element just closed.
// After the root the current element is null again.
void OnEnd(void *ud, const XML_Char *)
{
    auto *c = static_cast<std::pair<Client *, Node *> *>(ud);
    c->second = c->second->parent;
}

// The user data may live in this frame because the last argument of XML_Parse marks the text as
// complete, so the handlers run within that one call. Nodes are appended by start tag, which makes
// nodes.back() the last element opened.
void BuildTree(Client *client, const std::string &xml)
{
    XML_Parser xp = XML_ParserCreate("UTF-8");
    std::pair<Client *, Node *> ud{client, nullptr};
    XML_SetUserData(xp, &ud);
    XML_SetElementHandler(xp, OnStart, OnEnd);
    ASSERT_EQ(XML_Parse(xp, xml.data(), static_cast<int>(xml.size()), 1), XML_STATUS_OK);
    XML_ParserFree(xp);
}

Client *Cl(void *c)
{
    return static_cast<Client *>(c);
}

Node *N(void *e)
{
    return static_cast<Node *>(e);
}

// Accepts null, so the callbacks can pass a parent or prev without testing it first.
bool KindIs(const Node *n, int kind)
{
    return n != nullptr && (kind == -1 || n->kind == kind);
}

// The entries are initialised by position and must keep the order of css_client_ops. Tests that
// want an engine without the index copy this table and clear get_names.
const css_client_ops kOps = {
    [](void *, const char *name) { return KindOf(name); },
    [](void *c, const char *name, const char *value) -> void * {
        // Both texts are copied into a Prop and its address goes back as the handle, so nothing
        // here depends on how long the engine keeps its own strings.
        Cl(c)->props.push_back(std::make_unique<Prop>(Prop{name, value}));
        return Cl(c)->props.back().get();
    },
    [](void *c, void *e, int attrnum) -> const char * {
        // Numbers are compared, not names. css_attr_name_id gives -1 for a name that no parsed
        // sheet used, as RepeatedNameGetsOneNumberAndMatches checks with "v".
        for (auto &a : N(e)->attrs)
            if (css_attr_name_id(Cl(c)->p, a.first.c_str()) == attrnum)
                return a.second.c_str();
        return nullptr;
    },
    [](void *c, void *e, int classnum) -> int {
        // A missing class attribute is read as an empty text, which has no words and so answers 0.
        std::istringstream words(N(e)->Attr("class") ? N(e)->Attr("class") : "");
        std::string w;
        while (words >> w)
            if (css_class_name_id(Cl(c)->p, w.c_str()) == classnum)
                return 1;
        return 0;
    },
    [](void *c, void *e, int idnum) -> int {
        const char *id = N(e)->Attr("id");
        return id != nullptr && css_id_name_id(Cl(c)->p, id) == idnum;
    },
    [](void *, void *e, int kind) -> void * {
        // The climb starts at the parent, so an element is not its own ancestor. It returns the
        // nearest fit; asking again with that result climbs further.
        for (Node *a = N(e)->parent; a != nullptr; a = a->parent)
            if (KindIs(a, kind))
                return a;
        return nullptr;
    },
    [](void *, void *e, int kind) -> void * {
        return KindIs(N(e)->parent, kind) ? N(e)->parent : nullptr;
    },
    [](void *, void *e, int kind) -> void * {
        // Looks at the direct previous sibling alone. For r3 that is t1, so a query for circle
        // gives nullptr although c2 stands earlier in the same parent.
        return KindIs(N(e)->prev, kind) ? N(e)->prev : nullptr;
    },
    [](void *) -> void * { return nullptr; },
    [](void *c, void *e, int *id, const int **classes) -> int {
        // The numbers go out by pointer into this static buffer, which the next call overwrites,
        // so the caller must be done with one element's classes before asking for another's. A
        // class listed twice is passed on twice.
        static std::vector<int> nums;
        const char *idtext = N(e)->Attr("id");
        *id = idtext != nullptr ? css_id_name_id(Cl(c)->p, idtext) : -1;
        nums.clear();
        std::istringstream words(N(e)->Attr("class") ? N(e)->Attr("class") : "");
        std::string w;
        while (words >> w)
            nums.push_back(css_class_name_id(Cl(c)->p, w.c_str()));
        *classes = nums.data();
        return static_cast<int>(nums.size());
    },
};

// A core whose errors end the test with their message.
struct Engine
{
    pdc_core *pdc;
    Client client;

    // The parser keeps &client for its callbacks, so an Engine must stay where it was built and
    // must not be copied.
    explicit Engine(const css_client_ops *ops = &kOps)
    {
        pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
        client.p = css_parser_new(pdc, &client, ops, 38);
        css_parser_set_warning_handler(client.p, [](void *c, int line, int col, const char *m) {
            Cl(c)->warnings.emplace_back(line, col, m);
        });
    }
    ~Engine()
    {
        // The parser was made on the core, so it goes first, while the core still exists.
        css_parser_delete(client.p);
        pdc_delete_core(pdc);
    }

    // Parses; returns the error message, empty on success.
    std::string Parse(const std::string &css)
    {
        // A raised error jumps back here with a nonzero value, skips the parse and is picked up by
        // pdc_catch_intern. The block makes no object with a destructor, because the jump would
        // pass over it.
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            css_parse(client.p, css.c_str());
        }
        if (pdc_catch_intern(pdc))
            return pdc_get_errmsg(pdc);
        return "";
    }

    int Rules()
    {
        css_rule *const *r;
        return css_get_rules(client.p, &r);
    }

    // The cascade in the form the reference script prints.
    std::string Cascade()
    {
        std::ostringstream out;
        for (auto &n : client.nodes)
        {
            css_rule *const *res;
            // The winners below rest on this result coming strongest rule first. A negative count,
            // as after a spent budget, leaves the element without rules in the text.
            int count = css_match_rules(client.p, n.get(), n->kind, &res);
            // Sorted from strongest to weakest whatever the order of the result, with equal tuples
            // merged. A wrong result order therefore shows in the winners and not in this list.
            std::set<std::tuple<int, int, int, int>, std::greater<>> ranked;
            std::vector<std::pair<std::string, std::string>> win;
            for (int i = 0; i < count; i++)
            {
                const css_rule *r = res[i];
                ranked.emplace(r->a, r->b, r->c, r->order);
                // Inside a block, too, the first handle of a name wins. For circle{w:1;w:2;w:3} to
                // print w=3, the engine has to put w:3 ahead of the other two or drop them.
                for (int k = 0; k < r->block->count; k++)
                {
                    const Prop *pr = static_cast<const Prop *>(r->block->handles[k]);
                    bool seen = false;
                    for (auto &w : win)
                        seen |= w.first == pr->name;
                    if (!seen)
                        win.emplace_back(pr->name, pr->value + (r->important ? " !" : ""));
                }
            }
            // The attribute is streamed unchecked, so a test tree must give its elements an n.
            out << n->Attr("n") << ":";
            for (auto &t : ranked)
                out << " " << std::get<0>(t) << "," << std::get<1>(t) << "," << std::get<2>(t)
                    << "/" << std::get<3>(t);
            out << "\n";
            // Sorting by name keeps the text independent of the order in which the rules supplied
            // the properties.
            std::sort(win.begin(), win.end());
            for (auto &w : win)
                out << "  " << w.first << "=" << w.second << "\n";
        }
        return out.str();
    }
};

// Small, but it separates the cases: r1 alone fits svg > g > g > rect, c1 alone fits rect +
// circle, and c2 fits g + circle because g1 precedes it. The values 5 and 5x, and en and en-US,
// tell the attribute operators apart.
const char kTree[] =
    "<svg n='svg'><g n='g1' class='x'><g n='g2'>"
    "<rect n='r1' id='a' class='a b' w='5' lang='en-US' data='foo bar'/>"
    "<circle n='c1' class='b'/></g><rect n='r2' w='5x' data='foo'/></g>"
    "<circle n='c2' class='a'/><text n='t1' lang='en'/><rect n='r3' class='x'/></svg>";

// Runs the reference script on the same sheet and tree and returns its output for comparison as
// text. The case name becomes the file name, so two cases must not share one.
std::string Reference(const std::string &name, const std::string &css, const std::string &xml)
{
    std::string cssfile = vtest::TempPath(name + ".css"), xmlfile = vtest::TempPath(name + ".xml");
    // The unnamed streams are destroyed at the end of their statements, so both files are written
    // and closed before the script starts.
    std::ofstream(cssfile) << css;
    std::ofstream(xmlfile) << xml;
    std::string out;
    int rc = vtest::RunCommand("/usr/bin/python3 " +
                                   vtest::ShellQuote(std::string(VELLOX_CSS_TESTS) +
                                                     "/css_cascade_ref.py") +
                                   " " + vtest::ShellQuote(cssfile) + " " + vtest::ShellQuote(xmlfile),
                               &out);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

// The name also serves as test name and file name, so it has to be unique and fit for both.
struct CascadeCase
{
    const char *name; // what the sheet exercises
    const char *css;
};

// Each sheet runs over kTree; matching rules and winners must equal cssselect2's.
const CascadeCase kCascade[] = {
    {"specificity", "rect{fill:red} .a{fill:blue} #a{fill:green} rect.a{stroke:black} *{opacity:1}"
                    " circle.b.a{x:1} svg rect{y:1} rect{y:2}"},
    {"attributes", "[w]{a:1} [w=\"5\"]{b:2} [w=5x]{c:3} [data~=bar]{d:4} [data~=\"foo bar\"]{e:5}"
                   " [lang|=en]{f:6} [w^=5]{g:7} [w$=x]{h:8} [data*=o]{i:9} [data~=\"\"]{j:10}"
                   " [data=\"foo\\20 bar\"]{k:11} [ w = '5' ]{l:12} [lang|=\"en-US\"]{m:13}"},
    {"combinators", "g rect{a:1} g > rect{b:2} svg > rect{c:3} rect + circle{d:4} g ~ circle{e:5}"
                    " .x rect{f:6} svg > g > g > rect{g:7} svg rect{h:8} g + circle{i:9}"
                    " rect ~ rect{j:10} g>g>circle{k:11} g g g rect{l:12} .x > g circle.b{m:13}"
                    " circle ~ text + rect{n:14} svg g + rect{o:15}"},
    {"important", "rect{fill:red !important; fill:blue} rect{fill:green} #a{fill:yellow}"
                  " .a{stroke:red!IMPORTANT} .a{stroke:blue ! important} circle{w:1;w:2;w:3}"
                  " circle{v:1 !important; v:2 !important}"},
    {"recovery", ".a.a{x:1} rect{fill:;stroke:red} [w=5]{y:2} ,rect{z:3} rect{k 1; m:2}"
                 " @media print{rect{n:1}} circle{o:3} @import url(x.css); g{p:4} a\\62 c{q:1}"
                 " .\\61 {r:1} rect:hover{s:1} rect::before{t:1} } circle{u:1} g{v:5}"
                 " rect{w:1;;; x:\"a;b}\" ; y:f(a;b)} text[lang|=en]{z:2} circle{9:1; aa:2}"},
    {"at-rules", "@media screen { @supports (x:y) { rect{a:1} } g{b:2} } circle{c:3}"
                 " @font-face{font-family:x} @charset \"utf-8\"; text{d:4} @page :first{}"
                 " rect{e:5}"},
    {"comments", "/* a */ rect /* b */ { fill /* c */ : red } <!-- circle{a:1} --> g{b:2}"
                 " rect{c:3} /* never closed"},
    {"comment-openers", "/*/* x */ rect{a:1} /*/*/ g{b:1} /**/circle{c:1} text/**/{d:1}"
                        " /***/svg{e:1} c/**/ircle{f:1}"},
};

class CssCascade : public ::testing::TestWithParam<CascadeCase>
{
};

// Parse() must return an empty message even for the recovery sheet: bad CSS drops rules or
// declarations but raises no error.
TEST_P(CssCascade, MatchesCssselect2)
{
    const CascadeCase &c = GetParam();
    Engine e;
    BuildTree(&e.client, kTree);
    ASSERT_EQ(e.Parse(c.css), "");
    EXPECT_EQ(e.Cascade(), Reference(c.name, c.css, kTree)) << c.css;
}

INSTANTIATE_TEST_SUITE_P(Sheets, CssCascade, ::testing::ValuesIn(kCascade),
                         [](const ::testing::TestParamInfo<CascadeCase> &i) {
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so "at-rules" becomes "at_rules".
                             std::string n = i.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// The reference gets both sheets joined into one text. Rules of the second Parse() must therefore
// count on from the first: rect{fill:blue} is rule 2, beats rule 0, and fill ends up blue.
TEST(CssCascade, StyleSheetsAddUp)
{
    // an external sheet, then the internal one: equal specificity lets the later one win
    Engine e;
    BuildTree(&e.client, kTree);
    ASSERT_EQ(e.Parse("rect{fill:red} .a{stroke:red}"), "");
    ASSERT_EQ(e.Parse("rect{fill:blue} [w=5]{x:1}"), "");
    EXPECT_EQ(e.Cascade(), Reference("addup", "rect{fill:red} .a{stroke:red} rect{fill:blue} [w=5]{x:1}",
                                     kTree));
}

struct WarningCase
{
    const char *fault;
    const char *css;
    // Both count from 1. In "a{x:1}\n[w=5]{fill:red}" the faulty 5 is the fourth character of the
    // second line, hence 2, 4.
    int line, column;
    const char *message;
    int rules; // rules kept
};

const WarningCase kWarnings[] = {
    {"empty value", "a{fill:;stroke:red}", 1, 3, "Property 'fill': empty value; declaration dropped", 1},
    {"only !important", "a{fill: !important}", 1, 3,
     "Property 'fill': empty value; declaration dropped", 0},
    {"number as attribute value", "a{x:1}\n[w=5]{fill:red}", 2, 4,
     "Attribute value must be an identifier or a string; rule dropped", 1},
    {"leading comma", ",a{fill:red}", 1, 1, "Empty selector; rule dropped", 0},
    {"missing colon", "a{\n  fill red; stroke:blue}", 2, 3,
     "Property 'fill': missing ':'; declaration dropped", 1},
    {"declaration not a name", "a{1x:red}", 1, 3, "Property name expected; declaration dropped", 0},
    {"unclosed comment", "a{fill:red} /* x", 1, 13, "Unclosed comment", 1},
    {"combinator without selector", "a{x:1}\r\nb >{fill:red}", 2, 4, "Empty selector; rule dropped", 1},
    {"bad attribute operator", "[a!=b]{x:1} c{y:2}", 1, 3, "Attribute operator or ']' expected; rule dropped", 1},
    {"unclosed attribute", "[a=b c]{x:1}", 1, 6, "Attribute selector not closed by ']'; rule dropped", 0},
    {"namespace prefix", "svg|rect{x:1}", 1, 4, "Unexpected token in selector; rule dropped", 0},
    {"string cut by a line end", "[a=\"b\n]{x:1} c{y:2}", 1, 4,
     "Attribute value must be an identifier or a string; rule dropped", 1},
};

// The count is asserted before element 0 is read, and a fault that set off a second warning would
// fail here as well.
TEST(CssWarnings, DropWithTextAndLocation)
{
    for (const WarningCase &c : kWarnings)
    {
        Engine e;
        EXPECT_EQ(e.Parse(c.css), "") << c.fault;
        ASSERT_EQ(e.client.warnings.size(), 1u) << c.fault;
        EXPECT_EQ(std::get<0>(e.client.warnings[0]), c.line) << c.fault;
        EXPECT_EQ(std::get<1>(e.client.warnings[0]), c.column) << c.fault;
        EXPECT_EQ(std::get<2>(e.client.warnings[0]), c.message) << c.fault;
        EXPECT_EQ(e.Rules(), c.rules) << c.fault;
    }
}

struct HostileCase
{
    const char *what;
    std::string css;
    // warnings is the parser's own count, which goes on after the handler has stopped hearing of
    // them.
    int rules, warnings;
};

TEST(CssHostile, BoundedAndRecovered)
{
    const HostileCase cases[] = {
        // nesting far beyond what is told apart still ends where the braces balance
        {"brace bomb in an at-rule",
         "@media x" + std::string(20000, '{') + "rect{a:1}" + std::string(20000, '}') + "g{b:2}", 1,
         0},
        {"parentheses never closed in a value", "rect{fill:" + std::string(20000, '(') + "}c{a:1}",
         1, 0},
        {"brackets never closed", std::string(20000, '[') + "{a:1} g{b:1}", 0, 1},
        {"selector longer than the cap", [] {
             // 5000 ancestors in front of rect exceed the cap, so that rule goes with one warning
             // and the circle rule after it survives.
             std::string s;
             for (int i = 0; i < 5000; i++)
                 s += "g ";
             return s + "rect{a:1} circle{b:1}";
         }(), 1, 1},
        {"comment of stars", "/*" + std::string(20000, '*') + "/ rect{a:1}", 1, 0},
        {"many warnings", [] {
             std::string s;
             for (int i = 0; i < 1000; i++)
                 s += "a{b:;}";
             return s;
         }(), 0, 1000},
    };
    for (const HostileCase &c : cases)
    {
        Engine e;
        EXPECT_EQ(e.Parse(c.css), "") << c.what;
        EXPECT_EQ(e.Rules(), c.rules) << c.what;
        // Two counts are checked: the parser's total, 1000 in the last case, and what reached the
        // handler, which stops at CSS_MAX_WARNINGS.
        EXPECT_EQ(css_parser_warnings(e.client.p), c.warnings) << c.what;
        // the handler hears no more than the cap
        EXPECT_EQ(static_cast<int>(e.client.warnings.size()), std::min(c.warnings, CSS_MAX_WARNINGS))
            << c.what;
    }
}

// Classes and attributes are numbered apart, so both a and w get 0. The repeated class still
// counts twice in the specificity, which gives 0,2,0 for .a.a.
TEST(CssNames, RepeatedNameGetsOneNumberAndMatches)
{
    Engine e;
    BuildTree(&e.client, "<svg n='s'><rect n='r' class='a'/></svg>");
    ASSERT_EQ(e.Parse(".a.a{x:1} [w][w]{y:1} Rect{z:1}"), "");
    EXPECT_EQ(css_class_name_id(e.client.p, "a"), 0);
    EXPECT_EQ(css_attr_name_id(e.client.p, "w"), 0);
    EXPECT_EQ(css_attr_name_id(e.client.p, "v"), -1);
    // names are compared byte for byte: Rect is no SVG element, and rect was never used
    EXPECT_GT(css_elem_name_id(e.client.p, "Rect"), 38);
    EXPECT_EQ(css_elem_name_id(e.client.p, "rect"), -1);
    EXPECT_EQ(e.Cascade(), "s:\nr: 0,2,0/0\n  x=1\n");
}

TEST(CssNames, NumbersSaturateAtTheLimit)
{
    // one name more than 16-bit numbers hold: refused with a warning, earlier ones intact
    std::string css;
    // The loop makes CSS_MAX_NAMES + 2 classes. Numbers 0 to CSS_MAX_NAMES go to all but the last,
    // whose rule is dropped; with the #i rule added, CSS_MAX_NAMES + 2 rules remain. Ids have
    // numbers of their own, so i still gets 0.
    for (int i = 0; i <= CSS_MAX_NAMES + 1; i++)
        css += ".c" + std::to_string(i) + "{x:1}";
    css += "#i{x:1}";
    Engine e;
    ASSERT_EQ(e.Parse(css), "");
    EXPECT_EQ(css_class_name_id(e.client.p, "c0"), 0);
    EXPECT_EQ(css_class_name_id(e.client.p, ("c" + std::to_string(CSS_MAX_NAMES)).c_str()),
              CSS_MAX_NAMES);
    EXPECT_EQ(css_class_name_id(e.client.p, ("c" + std::to_string(CSS_MAX_NAMES + 1)).c_str()), -1);
    EXPECT_EQ(css_id_name_id(e.client.p, "i"), 0);
    ASSERT_EQ(e.client.warnings.size(), 1u);
    EXPECT_EQ(std::get<2>(e.client.warnings[0]), "Too many distinct names; rule dropped");
    EXPECT_EQ(e.Rules(), CSS_MAX_NAMES + 2);
}

TEST(CssMatch, DeepTreeWithLongDescendantChain)
{
    // a chain of descendant combinators over a deep tree that fails only at the top: each
    // ancestor combination would be tried without pruning
    std::string xml, css;
    // Thirty g steps can be placed on eighty nested g elements in a vast number of ways, and the
    // circle the first rule wants on top is in none of them.
    for (int i = 0; i < 80; i++)
        xml += "<g n='g'>";
    xml += "<rect n='r'/>";
    for (int i = 0; i < 80; i++)
        xml += "</g>";
    xml = "<svg n='s'>" + xml + "</svg>";
    css = "circle";
    for (int i = 0; i < 30; i++)
        css += " g";
    css += " rect{x:1} svg";
    for (int i = 0; i < 30; i++)
        css += " g";
    css += " rect{y:1}";
    Engine e;
    BuildTree(&e.client, xml);
    ASSERT_EQ(e.Parse(css), "");
    css_rule *const *res;
    // nodes.back() is the rect, the last element opened. Both rules set the value 1, so the
    // selector text below is what shows that the svg rule matched.
    int n = css_match_rules(e.client.p, e.client.nodes.back().get(), KindOf("rect"), &res);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(static_cast<Prop *>(res[0]->block->handles[0])->value, "1");
    char buf[256];
    EXPECT_STREQ(css_format_selector(e.client.p, res[0], buf, sizeof buf),
                 "svg g g g g g g g g g g g g g g g g g g g g g g g g g g g g g g rect");
}

// Rule i of a large sheet: ids, classes, element names and compound selectors by turns.
std::string NumberedRule(int i)
{
    std::string n = std::to_string(i);
    // Rule 0 is #i0, rule 1 is .c1, rule 2 is g rect.c2, rule 3 is rect and rule 7 is circle. Many
    // rules thus tie in specificity and are told apart by their order alone.
    switch (i % 4)
    {
    case 0:
        return "#i" + n + "{fill:a" + n + "}";
    case 1:
        return ".c" + n + "{fill:b" + n + "}";
    case 2:
        return "g rect.c" + n + "{stroke:c" + n + "}";
    default:
        return (i % 8 == 3 ? "rect" : "circle") + std::string("{x:") + n + "}";
    }
}

TEST(CssMatch, SheetAfterSheetMergesIntoOneOrder)
{
    // 400 sheets of 100 rules one after another against the same rules in one sheet: each
    // sheet's rules are merged into the order of those before, which must be the order one
    // sheet gives. (What the merge saves, sorting everything again per sheet, is measured by
    // bench_svg_parse; the core sort's cost is counted in SortTest.)
    const int sheets = 400, per = 100;
    std::vector<std::string> texts(sheets);
    std::string all;
    for (int s = 0; s < sheets; s++)
    {
        for (int k = 0; k < per; k++)
            texts[s] += NumberedRule(s * per + k);
        all += texts[s];
    }
    Engine one, many;
    ASSERT_EQ(one.Parse(all), "");
    for (const std::string &t : texts)
        ASSERT_EQ(many.Parse(t), "");
    css_rule *const *a, *const *b;
    int na = css_get_rules(one.client.p, &a), nb = css_get_rules(many.client.p, &b);
    ASSERT_EQ(na, nb);
    for (int i = 0; i < na; i++)
        ASSERT_EQ(a[i]->order, b[i]->order) << "position " << i;
    // Strictly greater, so a tie in all four values fails too: no two rules may share an order
    // number.
    for (int i = 1; i < na; i++)
        ASSERT_TRUE(std::make_tuple(a[i - 1]->a, a[i - 1]->b, a[i - 1]->c, a[i - 1]->order) >
                    std::make_tuple(a[i]->a, a[i]->b, a[i]->c, a[i]->order))
            << "precedence order at " << i;
}

TEST(CssMatch, ElementsMeetOnlyRulesThatCanFitThem)
{
    // 2 000 rules against 2 000 elements: tested one by one that is 4 M selector tests. By
    // the rightmost simple selector's id, class or name an element meets only a few, which a
    // budget of 100 000 steps holds; the cascade equals the one of testing every rule.
    std::string xml = "<svg n='s'><g n='g'>", css;
    for (int i = 0; i < 2000; i++)
    {
        // Element r6 gets id i6 and the classes c7, c8 and c7 again, so it meets rules 6, 7 and 8,
        // one of each form.
        std::string n = std::to_string(i), c1 = std::to_string(i + 1), c2 = std::to_string(i + 2);
        // a class listed twice is still one class
        xml += i % 2 == 0 ? "<rect n='r" + n + "' id='i" + n + "' class='c" + c1 + " c" + c2 +
                                " c" + c1 + "'/>"
                          : "<circle n='c" + n + "' class='c" + n + "'/>";
        css += i % 3 == 0   ? "#i" + n + "{fill:a" + n + "}"
               : i % 3 == 1 ? ".c" + n + "{fill:b" + n + "}"
                            : "g rect.c" + n + "{stroke:c" + n + "}";
    }
    xml += "</g></svg>";
    css += "rect{x:1} *{y:1} g > *.c7{y:2} [n]{z:1}";
    // Without get_names the engine has no numbers to look rules up by and tests them one at a
    // time, which makes it the yardstick for the indexed one.
    css_client_ops plain = kOps;
    plain.get_names = nullptr;
    Engine indexed, unindexed(&plain), budgeted(&plain);
    for (Engine *e : {&indexed, &unindexed, &budgeted})
    {
        BuildTree(&e->client, xml);
        ASSERT_EQ(e->Parse(css), "");
    }
    css_parser_set_match_budget(indexed.client.p, 100000);
    css_parser_set_match_budget(budgeted.client.p, 100000);
    std::string got = indexed.Cascade(), want = unindexed.Cascade();
    EXPECT_TRUE(got == want) << "the index changes the cascade";
    // The 2000 numbered rules come first, so rect, *, g > *.c7 and [n] are rules 2000 to 2003.
    // Rule 2002 adds the name g to a class and ranks above rules 7 and 2003.
    EXPECT_NE(want.find("r6: 1,0,0/6 0,1,2/8 0,1,1/2002 0,1,0/2003 0,1,0/7 0,0,1/2000 0,0,0/2001\n"), std::string::npos)
        << "rules of r6 in precedence order";
    css_rule *const *res;
    // The budget runs on over all elements of one parser, so the loop stops at the first negative
    // count. A tree matched to its end would leave last at 0 or more and fail.
    int last = 0;
    for (auto &n : budgeted.client.nodes)
        if ((last = css_match_rules(budgeted.client.p, n.get(), n->kind, &res)) < 0)
            break;
    EXPECT_EQ(last, -1) << "without the index the same budget runs out";
}

TEST(CssMatch, AncestorPartsNamingWhatNoAncestorHasFailAtOnce)
{
    // 600 rules name a class of an ancestor no element has, over 400 elements three groups
    // deep: each fails in one step instead of a walk through the ancestors, so a budget of
    // little more than one step a test holds, and the rules whose ancestors are there (by id,
    // class, child and descendant) apply as without the index.
    std::string xml = "<svg n='s'><g n='g1' class='a' id='x'><g n='g2' class='b'><g n='g3'>";
    for (int i = 0; i < 200; i++)
        xml += "<rect n='r" + std::to_string(i) + "'/>";
    xml += "</g></g></g><g n='g4' class='b'>";
    for (int i = 0; i < 200; i++)
        xml += "<rect n='q" + std::to_string(i) + "'/>";
    xml += "</g></svg>";
    std::string css;
    for (int i = 0; i < 600; i++)
        css += ".c" + std::to_string(i) + " rect{fill:f" + std::to_string(i) + "}";
    css += ".a .b rect{x:1} #x > g > g > rect{y:1} .b rect{z:1} #x rect{w:1} .a > rect{v:1} "
           "#nope g rect{v:2} .b > rect{u:1}";
    css_client_ops plain = kOps;
    plain.get_names = nullptr;
    Engine indexed, unindexed(&plain);
    for (Engine *e : {&indexed, &unindexed})
    {
        BuildTree(&e->client, xml);
        ASSERT_EQ(e->Parse(css), "");
    }
    // 607 is the number of rules, 600 and the seven added, and 410 is a little above the 405
    // elements of the tree.
    css_parser_set_match_budget(indexed.client.p, 410 * 607 + 20000);
    std::string got = indexed.Cascade(), want = unindexed.Cascade();
    EXPECT_TRUE(got == want) << "the filter changes the cascade";
    // The seven added rules are 600 to 606. r7 lies in g3 inside g2 and g1, so .a > rect and .b >
    // rect miss it; q7 lies directly in g4, whose class b lets 602 and 606 in.
    EXPECT_NE(want.find("\nr7: 1,0,3/601 1,0,1/603 0,2,1/600 0,1,1/602\n"), std::string::npos)
        << want;
    EXPECT_NE(want.find("\nq7: 0,1,1/606 0,1,1/602\n"), std::string::npos) << want;
}

TEST(CssMatch, WorkBudgetEndsMatching)
{
    // rules that all name the element's kind: no index can spare the tests, the budget ends them
    Engine e;
    BuildTree(&e.client, kTree);
    std::string css;
    for (int i = 0; i < 50; i++)
        css += "rect:hover{x:" + std::to_string(i) + "} g rect{y:1}";
    ASSERT_EQ(e.Parse(css), "");
    css_parser_set_match_budget(e.client.p, 1000);
    css_rule *const *res;
    // The tree is matched again and again until a call returns -1. If the budget never ran out,
    // the loop would end at 100 rounds with last not negative, and both checks would fail.
    int last = 0, calls = 0;
    for (; calls < 100 && last >= 0; calls++)
        for (auto &n : e.client.nodes)
            if ((last = css_match_rules(e.client.p, n.get(), n->kind, &res)) < 0)
                break;
    EXPECT_EQ(last, -1);
    EXPECT_LT(calls, 100);
    EXPECT_EQ(css_match_rules(e.client.p, e.client.nodes[0].get(), 0, &res), -1)
        << "a spent budget stays spent";
}

TEST(CssMatch, SelectorText)
{
    Engine e;
    ASSERT_EQ(e.Parse("g > rect.a#b[w|=\"x\"] + *[v] ~ circle:hover{x:1}"), "");
    css_rule *const *r;
    ASSERT_EQ(css_get_rules(e.client.p, &r), 1);
    char buf[128];
    // The text is a normal form: the * before [v] is left out and :hover is written as :pseudo.
    // The specificity is 1,4,3: #b, then .a, the two attributes and :hover, then g, rect and
    // circle.
    EXPECT_STREQ(css_format_selector(e.client.p, r[0], buf, sizeof buf),
                 "g > rect.a#b[w|=\"x\"] + [v] ~ circle:pseudo");
    EXPECT_EQ(r[0]->a, 1);
    EXPECT_EQ(r[0]->b, 4);
    EXPECT_EQ(r[0]->c, 3);
}

// ---- linked files --------------------------------------------------------------------------

struct ReadCase
{
    const char *what;
    std::string link;
    bool read;
};

TEST(CssReadFile, RegularFilesUpToTheCapOnly)
{
    std::string dir = vtest::TempDir() + "/css-read";
    // The result is not checked, since a directory left by an earlier run serves as well. The pipe
    // does have to be removed first, because mkfifo fails on an existing name.
    mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/ok.css") << "rect{fill:red}";
    std::string fifo = dir + "/pipe.css";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string big = dir + "/big.css";
    {
        std::ofstream f(big);
    }
    // truncate() extends the empty file to one byte over the cap without writing the data.
    ASSERT_EQ(truncate(big.c_str(), CSS_MAX_FILE_SIZE + 1), 0);
    mkdir((dir + "/sub.css").c_str(), 0700);
    // A reader that opened the pipe in the ordinary way would wait for a writer that never comes,
    // so a lost check can show as a hang instead of a failure.
    const ReadCase cases[] = {
        {"regular file", "ok.css", true},
        {"device that never ends", "/dev/zero", false},
        {"pipe", "pipe.css", false},
        {"directory", "sub.css", false},
        {"larger than the cap", "big.css", false},
        {"missing", "none.css", false},
    };
    for (const ReadCase &c : cases)
    {
        pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9",
                                     "9.0.5");
        char *text = css_read_file(pdc, c.link.c_str(), c.link[0] == '/' ? "" : dir.c_str(), 0);
        EXPECT_EQ(text != nullptr, c.read) << c.what;
        if (text != nullptr)
        {
            EXPECT_STREQ(text, "rect{fill:red}");
        }
        // The text belongs to the caller and goes back to the core it came from, before that core
        // is deleted.
        pdc_free(pdc, text);
        pdc_delete_core(pdc);
    }
}

TEST(CssReadFile, VirtualFileGetsItsTerminator)
{
    pdc_core *pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    // The length is passed as sizeof data, nine bytes, so the terminator EXPECT_STREQ needs has to
    // come from css_read_file. The file is found by joining "/virtual" and "a.css".
    static const char data[] = {'r', 'e', 'c', 't', '{', 'x', ':', '1', '}'}; // no NUL
    pdc__create_lorv(pdc, "/virtual/a.css", data, sizeof data, "");
    char *text = css_read_file(pdc, "a.css", "/virtual", 0);
    EXPECT_STREQ(text, "rect{x:1}");
    pdc_free(pdc, text);
    EXPECT_EQ(pdc__delete_lorv(pdc, "/virtual/a.css"), 1);
    pdc_delete_core(pdc);
}

TEST(CssSweep, ParseMatchAndReadUnderAllocationFailures)
{
    std::string file = vtest::TempPath("sweep.css");
    std::string dir = vtest::TempDir(); // no text is made where a raise jumps
    std::ofstream(file) << "rect{fill:red}";
    Client client;
    // The tree is built once, outside the sweep, as it takes nothing from the core.
    BuildTree(&client, kTree);
    css_parser *p = nullptr;
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc) {
            p = css_parser_new(pdc, &client, &kOps, 38);
            client.p = p;
            // Picked by position: 2 is the combinators sheet and 4 the recovery sheet, so
            // inserting a case in kCascade changes what is swept.
            css_parse(p, kCascade[2].css);
            css_parse(p, kCascade[4].css);
            css_rule *const *res;
            for (auto &n : client.nodes)
                css_match_rules(p, n.get(), n->kind, &res);
            pdc_free(pdc, css_read_file(pdc, "sweep.css", dir.c_str(), 0));
        },
        vtest::NoStep(),
        [&](pdc_core *, int) {
            // The parser goes before the Props its rules point to. Resetting p keeps a later run
            // that fails inside css_parser_new from deleting this parser a second time.
            css_parser_delete(p);
            p = nullptr;
            client.props.clear();
        });
}

} // namespace
