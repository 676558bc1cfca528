// Style sheets of SVG documents: the values each element ends with once "style" elements,
// linked sheets, the "style" attribute and presentation attributes have had their say,
// compared with what tinycss2 and cssselect2 compute on the same files; linked sheets that
// cannot be read.
#include <gtest/gtest.h>

#include <setjmp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "options/pdc_file.h"
#include "support/pdf_check.h"
#include "support/warning_log.h"
#include "svg/svg_parser.h"
#include "svg/svg_tables.h"
#include "svg_dump.h"

namespace
{

const char kProps[] = "fill,stroke,opacity,stroke-width,fill-opacity,visibility,font-size,color";

std::string Trim(const char *s)
{
    std::string t(s);
    size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? "" : t.substr(b, e - b + 1);
}

// The winning values of the listed properties for each element with an id, in the form the
// reference prints.
std::string Winners(const svg_parser *sp)
{
    std::string out;
    const svg_e_node *root = svg_root(sp);
    for (const svg_e_node *n = root->first_child; n != nullptr; n = svg_walk_next(n, root))
    {
        const char *id = svg_nid_to_name(sp, n);
        if (n->type == SVG_T_CHARDATA || *id == 0)
            continue;
        out += std::string(id) + ":";
        std::string props = kProps, sorted;
        std::vector<std::string> names;
        for (size_t s = 0, e; s < props.size(); s = e + 1)
        {
            e = props.find(',', s);
            if (e == std::string::npos)
                e = props.size();
            names.push_back(props.substr(s, e - s));
        }
        std::sort(names.begin(), names.end());
        for (const std::string &name : names)
        {
            const svg_an *v = svg_node_value(n, svg_prop_lookup(name.c_str()));
            if (v != nullptr)
                out += " " + name + "=" + Trim(v->text);
        }
        out += "\n";
    }
    return out;
}

// The reference script beside the CSS tests; a relative source name is relative to the
// directory the test program was compiled in, which is where it lives.
std::string RefScript()
{
    std::string here = __FILE__;
    if (here[0] != '/')
    {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string bin = n > 0 ? std::string(exe, (size_t)n) : std::string(".");
        here = bin.substr(0, bin.rfind('/')) + "/" + here;
    }
    return here.substr(0, here.rfind('/')) + "/../css/css_cascade_ref.py";
}

std::string Reference(const std::string &dir, const std::string &css, const std::string &svg)
{
    std::string cssfile = dir + "/all.css", svgfile = dir + "/ref.svg";
    std::ofstream(cssfile) << css;
    std::ofstream(svgfile) << svg;
    std::string out;
    int rc = vtest::RunCommand("/usr/bin/python3 " + vtest::ShellQuote(RefScript()) +
                                   " --final " + kProps + " " + vtest::ShellQuote(cssfile) + " " +
                                   vtest::ShellQuote(svgfile),
                               &out);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

class SvgCss : public ::testing::Test
{
protected:
    pdc_core *pdc = nullptr;
    std::string dir;

    void SetUp() override
    {
        pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
        const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = t->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = vtest::TempDir() + "/svgcss-" + name;
        mkdir(dir.c_str(), 0700);
    }
    void TearDown() override { pdc_delete_core(pdc); }

    // Parses the document as a file of `dir`; the winners, or the error.
    std::string Parse(const std::string &svg)
    {
        std::string name = dir + "/doc.svg";
        std::ofstream(name) << svg;
        svg_parser *volatile sp = nullptr;
        pdc_file *volatile fp = nullptr;
        std::string out;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            sp = svg_parser_new(pdc, 0, name.c_str(), nullptr);
            fp = pdc_fopen(pdc, name.c_str(), nullptr, (const pdc_byte *)svg.data(), svg.size(),
                           PDC_FILE_READ);
            if (fp == nullptr)
                pdc_rethrow(pdc);
            svg_parse(sp, fp, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        if (pdc_catch_intern(pdc))
            out = std::string("error ") + pdc_get_errmsg(pdc);
        else
            out = Winners(sp);
        pdc_fclose(fp);
        svg_parser_delete(sp);
        pdc_tmlist_cleanup(pdc);
        return out;
    }
};

const char kHead[] = "<svg xmlns='http://www.w3.org/2000/svg' id='root' width='10' height='10'>";

// The element tree every sheet below runs over: nesting, siblings with text between them,
// classes, attributes for each operator, style and presentation attributes side by side, and
// a style attribute that declares properties twice (the later wins, important first).
const char kBody[] =
    "<g id='g1' class='layer top' fill='gray'>\n"
    "  <rect id='r1' class='a b' width='1' height='1' stroke='blue' style='fill:olive'/>\n"
    "  text between\n"
    "  <circle id='c1' r='1' lang='en-US' fill-opacity='0.5'/>\n"
    "  <g id='g2' class='inner'>\n"
    "    <rect id='r2' class='b' width='2' height='1' visibility='hidden'/>\n"
    "    <text id='t1' lang='en' font-size='7' style='font-size:9 !important;color:red'>x</text>\n"
    "    <ellipse id='e1' rx='1' ry='1' class='c' opacity='0.25'/>\n"
    "  </g>\n"
    "  <rect id='r3' width='3' height='1' class='a' style='stroke: lime'/>\n"
    "</g>\n"
    "<line id='l1' x2='1' stroke='navy' stroke-width='4' class='top'/>\n"
    "<rect id='r4' width='1' height='1' fill='gray' style='fill:red; fill:teal;"
    " stroke:lime !important; stroke:olive; stroke-width:1; stroke-width:3;"
    " color:red !important; color:blue !important'/>\n";

struct SheetCase
{
    const char *name; // what the sheet exercises
    const char *css;
};

const SheetCase kSheets[] = {
    {"type-class-id", "rect{fill:red} .a{fill:blue} #r3{fill:green} rect.b{stroke:black}"
                      " *{stroke-width:2} .top{color:teal} #c1.x{fill:pink} g{opacity:0.5}"},
    {"attributes", "[width='2']{fill:red} [class~=b]{stroke:maroon} [lang|=en]{color:navy}"
                   " [lang=en]{fill:aqua} [class~=top]{opacity:0.75} [rx]{stroke:fuchsia}"
                   " [lang|='en-US']{stroke-width:3} [width=\"1\"][height='1']{fill-opacity:0.1}"},
    {"combinators", "g rect{fill:red} g > rect{stroke:black} svg > g > rect{stroke-width:5}"
                    " rect + circle{fill:yellow} rect ~ rect{color:blue} g g ellipse{opacity:0.3}"
                    " .layer > .inner > rect{fill:purple} g + line{stroke:silver}"
                    " circle + g text{font-size:3} text ~ ellipse{fill:orange}"
                    " svg > rect{fill:black} rect + rect{visibility:collapse}"},
    {"important", "rect{fill:red !important} #r1{fill:blue} .a{stroke:green !important}"
                  " text{font-size:20 !important; color:green !important}"
                  " line{stroke-width:1} line{stroke-width:2 ! important} #l1{stroke-width:3}"
                  " circle{fill-opacity:0.9} ellipse{opacity:0.1 !important}"},
    {"order-and-repeats", "rect{fill:red;fill:blue} rect{fill:lime} .b{stroke:red} rect.b{stroke:blue}"
                          " .b{stroke:green} g{fill:navy} svg{color:red} circle{fill:none;unknown:1}"},
};

class SvgCssSheets : public SvgCss, public ::testing::WithParamInterface<SheetCase>
{
};

TEST_P(SvgCssSheets, WinnersMatchCssselect2)
{
    std::string svg = std::string(kHead) + "<style>" + GetParam().css + "</style>" + kBody + "</svg>";
    std::string ours = Parse(svg);
    EXPECT_EQ(ours, Reference(dir, GetParam().css, svg)) << GetParam().css;
}

INSTANTIATE_TEST_SUITE_P(Sheets, SvgCssSheets, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<SheetCase> &i) {
                             std::string n = i.param.name;
                             for (char &c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

// Linked sheets (in either pseudo-attribute order and quoting) and several "style"
// elements make one sheet, in document order; a sheet of another type and a "style"
// element of another type or namespace are left out.
TEST_F(SvgCss, LinkedAndInternalSheetsJoinInDocumentOrder)
{
    std::ofstream(dir + "/a.css") << "rect{fill:red} .b{stroke:red}";
    std::ofstream(dir + "/b.css") << "rect{fill:blue} circle{fill:red}";
    std::ofstream(dir + "/x.css") << "*{opacity:0}";
    const char *style1 = "circle{fill:green} #r2{stroke:yellow}";
    const char *style2 = "g > rect{stroke-width:8}";
    std::string svg = std::string("<?xml-stylesheet href='a.css' type='text/css'?>\n") +
                      "<?xml-stylesheet type = \"text/css\" href = \"b.css\"?>\n"
                      "<?xml-stylesheet type='text/xsl' href='x.css'?>\n"
                      "<?xml-stylesheet href='x.css'?>\n" +
                      kHead + "<style type='text/css'>" + style1 + "</style>" + kBody +
                      "<style>" + style2 + "</style><style type='text/xsl'>*{color:red}</style>"
                      "<f:style xmlns:f='urn:f'>*{color:blue}</f:style></svg>";
    std::string css = std::string("rect{fill:red} .b{stroke:red}\n") +
                      "rect{fill:blue} circle{fill:red}\n" + style1 + style2;
    std::string ours = Parse(svg);
    EXPECT_EQ(ours, Reference(dir, css, svg));
    EXPECT_NE(ours.find("r1: fill=olive stroke=red"), std::string::npos) << ours;
    EXPECT_NE(ours.find("r2: fill=blue stroke=yellow stroke-width=8"), std::string::npos) << ours;
}

// A sheet linked between two "style" elements comes between their rules: a later rule of
// equal specificity wins over an earlier one.
TEST_F(SvgCss, LinkedSheetsKeepTheirDocumentPosition)
{
    std::ofstream(dir + "/c.css") << "rect{fill:blue} circle{fill:red}";
    const char *style1 = "rect{fill:red} circle{stroke:red}";
    const char *style2 = "circle{fill:green}";
    std::string svg = std::string(kHead) + "<style>" + style1 + "</style>" +
                      "<?xml-stylesheet type='text/css' href='c.css'?>" + kBody + "<style>" +
                      style2 + "</style></svg>";
    std::string css = std::string(style1) + "\nrect{fill:blue} circle{fill:red}\n" + style2;
    std::string ours = Parse(svg);
    EXPECT_EQ(ours, Reference(dir, css, svg));
    EXPECT_NE(ours.find("r2: fill=blue"), std::string::npos) << ours;
    EXPECT_NE(ours.find("c1: fill=green fill-opacity=0.5 stroke=red"), std::string::npos) << ours;
}

// Elements the reader skips (unknown, foreign, "style") still stand between their siblings
// for the sibling combinators, and their names and classes match.
TEST_F(SvgCss, SkippedElementsCountAsSiblings)
{
    const char *css = "rect + circle{fill:red} * + circle{stroke:red} foo + circle{opacity:0.5} "
                      ".k + circle{stroke-width:3} style + rect{fill:blue} "
                      "rect ~ circle{color:red} bar + circle{visibility:hidden} "
                      "foo ~ rect{font-size:9}";
    std::string svg = std::string(kHead) +
                      "<rect id='a'/><foo class='k'><g/></foo><circle id='b'/>" +
                      "<style>" + css + "</style><rect id='c'/><x:bar xmlns:x='urn:x'/>" +
                      "<circle id='d'/><g id='e'><rect id='f'/><circle id='h'/></g></svg>";
    std::string ours = Parse(svg);
    EXPECT_EQ(ours, Reference(dir, css, svg));
    EXPECT_NE(ours.find("b: color=red opacity=0.5 stroke=red stroke-width=3\n"), std::string::npos)
        << ours;
    EXPECT_NE(ours.find("h: color=red fill=red stroke=red\n"), std::string::npos) << ours;
}

// Only documents that may hold a sheet get the run that collects sheets: one that names a
// "style" element where the reader's chunks meet, a prefixed one, and documents in UTF-16,
// whose bytes hide the names, still find their rules; "style" attributes alone do not count.
TEST_F(SvgCss, SheetsAreFoundWhereverTheyStand)
{
    std::string rule = "rect{fill:red}";
    std::ofstream(dir + "/c.css") << "rect{fill:blue}";
    std::string body = std::string(kBody) + "</svg>";
    // "<st" ends the first chunk of 8192 bytes, "yle" starts the second
    std::string pad = "<!--" + std::string(8192 - 3 - 4 - 3 - strlen(kHead), 'x') + "-->";
    std::string utf16 = "\xFF\xFE";
    for (char c : kHead + ("<style>" + rule + "</style>") + body)
        utf16 += std::string(1, c) + '\0';
    struct Case
    {
        const char *what;
        std::string svg;
        const char *expected; // in the winners; null: the sheet must be missing
    } cases[] = {
        {"a style element across the chunk boundary",
         kHead + pad + "<style>" + rule + "</style>" + body, "r2: fill=red"},
        {"a prefixed style element",
         "<s:svg xmlns:s='http://www.w3.org/2000/svg' id='root'><s:style>" + rule +
             "</s:style><s:rect id='r9'/></s:svg>",
         "r9: fill=red"},
        {"an xml-stylesheet link across the chunk boundary",
         std::string("<?xml-stylesheet type='text/css' href='c.css'?>").insert(0, 8192 - 7, ' ') +
             kHead + body,
         "r2: fill=blue"},
        {"UTF-16", utf16, "r2: fill=red"},
        {"style attributes only", kHead + body, nullptr},
    };
    for (const Case &c : cases)
    {
        std::string ours = Parse(c.svg);
        if (c.expected != nullptr)
            EXPECT_NE(ours.find(c.expected), std::string::npos) << c.what << "\n" << ours;
        else
            EXPECT_EQ(ours.find("r2: fill=red"), std::string::npos) << c.what << "\n" << ours;
        EXPECT_EQ(ours.find("error"), std::string::npos) << c.what << "\n" << ours;
    }
}

// A linked sheet that cannot be read is reported and left out, never waited for; the rest of
// the document keeps its sheet.
TEST_F(SvgCss, UnreadableLinkedSheetsAreReportedAndSkipped)
{
    std::string fifo = dir + "/pipe.css";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    mkdir((dir + "/sub.css").c_str(), 0700);
    const struct
    {
        const char *what, *link, *warning;
    } cases[] = {
        {"device that never ends", "/dev/zero", "/dev/zero"},
        {"pipe", "pipe.css", "pipe.css"},
        {"directory", "sub.css", "sub.css"},
        {"missing", "none.css", "none.css"},
    };
    for (const auto &c : cases)
    {
        vtest::WarningLogFile log;
        log.Start(pdc);
        std::string svg = std::string("<?xml-stylesheet type='text/css' href='") + c.link +
                          "'?>" + kHead + "<style>rect{fill:red}</style>" + kBody + "</svg>";
        std::string ours = Parse(svg);
        EXPECT_NE(ours.find("r2: fill=red"), std::string::npos) << c.what << "\n" << ours;
        std::string text = log.Text();
        EXPECT_NE(text.find("Warning"), std::string::npos) << c.what << "\n" << text;
        EXPECT_NE(text.find(c.warning), std::string::npos) << c.what << "\n" << text;
    }
}

} // namespace
