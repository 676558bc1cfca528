// Typed attribute values as the renderer reads them: numbers and units, colours, paints and
// links, lists, transforms and the other compound kinds; wrong values dropped with a warning
// that names the attribute and where it stands; the cascade within one "style" attribute;
// initial values, systemLanguage and unicode ranges.
#include <gtest/gtest.h>

#include <setjmp.h>

#include <string>

#include "../core/core_test_util.h"
#include "../support/fault_sweep.h"
#include "options/pdc_file.h"
#include "support/warning_log.h"
#include "svg/svg_values.h"
#include "svg_dump.h"

namespace
{

// Wraps pieces of markup in an svg element, parses them and reads typed values back, either from
// the text dump of the parse or straight from the nodes. The table tests share one path: Check
// hands a Row to Typed, which parses with a fresh warning log, picks one attribute's line out of
// the dump and returns its text along with the log. SvgValuesKept instead holds parser, file and
// document text until TearDown, so that library functions can be called on the nodes. The last
// test repeats a parse under failing allocations and does its own cleanup.
const char kOpen[] = "<svg xmlns='http://www.w3.org/2000/svg' "
                     "xmlns:xlink='http://www.w3.org/1999/xlink'>";

// One row: the element's markup (an attribute, a style attribute or a style sheet puts the
// value there), the attribute whose typed value is read, and what it reads as; "-" when the
// element has no value for it, then `warning` is the message logged.
struct Row
{
    const char *what;
    const char *markup;
    const char *attr;
    const char *typed;
    // Needs to be just a part of the log. Null means that the log must be empty.
    const char *warning = nullptr;
};

struct SvgValues : vtest::CoreTest
{
    // The typed value of `attr` on the first element of the body (after a leading <defs>),
    // or "-"; the warnings the parse logged in *log.
    std::string Typed(const std::string &body, const std::string &attr, std::string *log)
    {
        vtest::WarningLogFile wl;
        wl.Start(pdc);
        vtest::SvgParse r = vtest::ParseSvg(pdc, std::string(kOpen) + body + "</svg>");
        *log = wl.Text();
        // A wrong value is a warning and not an error, so the parse must succeed for those rows
        // too.
        EXPECT_EQ(r.errnum, 0) << r.errmsg;
        // The outermost svg's lines come first; skip to the first element below it and
        // its defs.
        std::string t = r.typed;
        // The dump is flat: an element's name stands at the start of a line and its values follow,
        // indented by two blanks. After svg with its height and width lines, the loop leaves at on
        // the first letter of the next element's name. Lines need their final newline, because
        // npos + 1 wraps to 0.
        size_t at = t.find('\n') + 1;
        while (at < t.size() && t[at] == ' ')
            at = t.find('\n', at) + 1;
        // Nesting does not show in the dump, so the children of defs are passed over by name. Just
        // linear gradients and stops are known here; another element in a leading defs would be
        // taken for the one under test. A style sheet needs no such step, as it leaves no line.
        if (t.compare(at, 4, "defs") == 0)
        {
            at = t.find('\n', at) + 1;
            while (at < t.size() && (t[at] == ' ' || t.compare(at, 4, "stop") == 0 ||
                                     t.compare(at, 6, "linear") == 0))
                at = t.find('\n', at) + 1;
        }
        // Reads the value lines of this element and ends at the next unindented line, so a value
        // of a later element is not returned by mistake.
        for (size_t line = t.find('\n', at) + 1; line < t.size() && t[line] == ' ';
             line = t.find('\n', line) + 1)
        {
            // The blanks and the colon make the match exact: y is not found in the line of ry. For
            // x the key is 5 characters long, and what follows it up to the newline is the value.
            std::string key = "  " + attr + ": ";
            if (t.compare(line, key.size(), key) == 0)
                return t.substr(line + key.size(), t.find('\n', line) - line - key.size());
        }
        return "-";
    }

    void Check(const Row *rows, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const Row &r = rows[i];
            std::string log;
            EXPECT_EQ(Typed(r.markup, r.attr, &log), r.typed) << r.what << ": " << r.markup;
            if (r.warning != nullptr)
                EXPECT_NE(log.find(r.warning), std::string::npos)
                    << r.what << ": " << r.markup << "\n"
                    << log;
            else
                EXPECT_EQ(log, "") << r.what << ": " << r.markup;
        }
    }
};

// Whether case matters depends on where the value stands. The attribute x refuses 10PX and
// gradientUnits refuses UserSpaceOnUse, while stroke-width in a style declaration takes 10PX as
// 10px and the property stroke-linecap takes Round as round.
TEST_F(SvgValues, NumbersAndUnits)
{
    // More integer digits than a double can hold, brought back by the exponent.
    const std::string long_digits = "<rect x='1" + std::string(400, '0') + "e-400'/>";
    // long_digits has to outlive the rows, which keep just its pointer; its 400 zeros and e-400
    // cancel to 1. 3000000000 lies above 2147483647 and is refused, while -2147483647 is kept and
    // printed with six digits. A vanishing number keeps its sign, hence -0. 1em is read as 1 with
    // a unit, but 1e+a is refused as a whole. Of 10-5 the attribute takes the first number and
    // drops the rest without a warning.
    const Row rows[] = {
        {"integer", "<rect x='12'/>", "x", "12"},
        {"real with a bare point", "<rect x='12.'/>", "x", "12"},
        {"fraction only", "<rect x='.5'/>", "x", "0.5"},
        {"exponent", "<rect x='-1E-2'/>", "x", "-0.01"},
        {"em is a unit, not an exponent", "<rect x='1em'/>", "x", "1em"},
        {"ex is a unit", "<rect x='2ex'/>", "x", "2ex"},
        {"percentage", "<rect x='5%'/>", "x", "5%"},
        {"anything after % is ignored", "<rect x='5%px'/>", "x", "5%"},
        {"every length unit", "<rect x='1in' y='2cm' width='3mm' height='4pt' rx='5pc' ry='6px'/>",
         "ry", "6px"},
        {"units are case-sensitive in attributes", "<rect x='10PX'/>", "x", "-",
         "[Warning message 10004: \"attribute 'x': unexpected token '10PX', in file "
         "'test.svg', line 1, element 'rect'\"]"},
        {"but not in style declarations", "<rect style='stroke-width:10PX'/>", "stroke-width",
         "10px"},
        {"a point alone is no number", "<rect x='.'/>", "x", "-",
         "attribute 'x': unexpected token '.'"},
        {"an exponent needs digits", "<rect x='1e+a'/>", "x", "-",
         "attribute 'x': unexpected token '1e+a'"},
        {"a value of only white space", "<rect x='  '/>", "x", "-",
         "attribute 'x': incomplete value,"},
        {"an unclosed quote", "<rect x=\"'12\"/>", "x", "-", "attribute 'x': incomplete value,"},
        // numbers PDF cannot write are refused as path data refuses them: a graphic that
        // loads must also place
        {"integers past 32 bits are refused", "<rect opacity='3000000000'/>", "opacity", "-",
         "[Warning message 10005: \"property 'opacity': unexpected token '3000000000', in file "
         "'test.svg', line 1, element 'rect'\"]"},
        {"a huge exponent is refused", "<rect x='1e99999999999999999999'/>", "x", "-",
         "attribute 'x': unexpected token '1e99999999999999999999'"},
        {"the integer range itself is a number", "<rect x='-2147483647'/>", "x", "-2.14748e+09"},
        {"a huge negative exponent gives zero", "<rect x='-5e-99999999999999999999'/>", "x",
         "-0"},
        {"long digits and their exponent", long_digits.c_str(), "x", "1"},
        {"a keyword instead of a number", "<rect stroke-width='inherit'/>", "stroke-width",
         "inherit"},
        {"a weight keyword before a number", "<text font-weight='100'>x</text>", "font-weight",
         "100"},
        {"a length where a number must stand", "<rect opacity='50%'/>", "opacity", "-",
         "property 'opacity': unexpected token '50%'"},
        {"keywords are case-sensitive in regular attributes",
         "<linearGradient gradientUnits='UserSpaceOnUse'/>", "gradientUnits", "-",
         "attribute 'gradientUnits': unexpected token 'UserSpaceOnUse'"},
        {"but not in properties", "<rect stroke-linecap='Round'/>", "stroke-linecap", "round"},
        {"nor in style sheets", "<style>rect{stroke-linecap:ROUND}</style><rect/>",
         "stroke-linecap", "round"},
        // One word alone and the same word among blanks or other tokens read alike.
        {"a number among blanks", "<rect opacity=' 0.5 '/>", "opacity", "0.5"},
        {"numbers run together", "<rect x='10-5'/>", "x", "10"},
        {"a keyword among blanks", "<path fill-rule=' evenodd '/>", "fill-rule", "evenodd"},
        {"a keyword of a property in any case", "<path fill-rule='EvenOdd'/>", "fill-rule",
         "evenodd"},
        {"an unknown keyword", "<path fill-rule='odd'/>", "fill-rule", "-",
         "property 'fill-rule': unexpected token 'odd'"},
        {"a hex paint", "<rect fill='#f80'/>", "fill", "paint #FF8800"},
        {"a hex paint of four digits", "<rect fill='#ff88'/>", "fill", "-",
         "property 'fill': unexpected token '#ff88'"},
        {"a paint keyword in any case", "<rect stroke='NONE'/>", "stroke", "paint none"},
        {"a number where a paint must stand", "<rect fill='5'/>", "fill", "-",
         "property 'fill': unexpected token '5'"},
    };
    // The count comes from the array, so a new row needs no other change.
    Check(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(SvgValues, Colours)
{
    // In #12345g the pairs are 12, 34 and 5g; the last is no hex number and counts as 0, which
    // gives 123400 and no warning. A component of 50% is 127.5, cut to 127 or 7F. 256 lies outside
    // 0 to 255 and becomes 0, not 255. In rgb(1,2) the third component is looked for where the
    // bracket stands, so the warning names the bracket.
    const Row rows[] = {
        {"three digits double up", "<rect color='#f80'/>", "color", "#FF8800"},
        {"six digits", "<rect color='#ff8800'/>", "color", "#FF8800"},
        {"four digits", "<rect color='#ff88'/>", "color", "-",
         "property 'color': unexpected token '#ff88'"},
        {"no hex digits read as 0", "<rect color='#zzz'/>", "color", "#000000"},
        {"a pair with a bad digit reads as 0", "<rect color='#12345g'/>", "color", "#123400"},
        {"percentages", "<rect color='rgb(100%, 50%, 0%)'/>", "color", "#FF7F00"},
        {"out of range is 0", "<rect color='rgb(256,0,0)'/>", "color", "#000000"},
        {"two components", "<rect color='rgb(1,2)'/>", "color", "-",
         "property 'color': unexpected token ')'"},
        {"names in any case", "<rect color='Red'/>", "color", "#FF0000"},
        {"system colours", "<rect color='ButtonFace'/>", "color", "#F5F5DC"},
        {"a name stands alone", "<rect color='red blue'/>", "color", "-",
         "property 'color': unexpected token 'blue'"},
        {"an unknown name is named", "<rect color='reddish'/>", "color", "-",
         "property 'color': unexpected token 'reddish'"},
        {"a hex colour ignores what follows", "<rect color='#f00 icc-color(x)'/>", "color",
         "#FF0000"},
        {"inherit is no colour", "<rect color='inherit'/>", "color", "-",
         "property 'color': unexpected token 'inherit'"},
    };
    Check(rows, sizeof rows / sizeof rows[0]);
}

// Stands in defs so that Typed skips it and reads the element after it.
const char kGrad[] = "<defs><linearGradient id='g'><stop offset='0'/></linearGradient></defs>";

TEST_F(SvgValues, PaintsAndLinks)
{
    std::string g = kGrad;
    // Strings and not a Row, because Row keeps pointers and the joined markup would be gone once
    // the array is built. Links are settled before the dump is made, so a rect ahead of its
    // gradient shows the same text as one behind it. A fallback of none adds nothing to the text.
    // A file reference keeps its fragment. An id that is never given leaves the link unresolved
    // and logs nothing.
    const std::string rows[][4] = {
        // what, markup, attribute, typed (links resolved at the end of the document)
        {"none", "<rect fill='none'/>", "fill", "paint none"},
        {"currentColor", "<rect fill='currentColor'/>", "fill", "paint currentColor"},
        {"inherit", "<rect fill='inherit'/>", "fill", "paint inherit"},
        {"colour", "<rect fill='#00f'/>", "fill", "paint #0000FF"},
        {"reference", g + "<rect fill='url(#g)'/>", "fill",
         "paint url local -> linearGradient #g"},
        {"reference before its target", "<rect fill='url(#g)'/>" + g, "fill",
         "paint url local -> linearGradient #g"},
        {"with a fallback colour", g + "<rect fill='url(#g) red'/>", "fill",
         "paint url local -> linearGradient #g else #FF0000"},
        {"with none as fallback", g + "<rect fill='url(#g) none'/>", "fill",
         "paint url local -> linearGradient #g"},
        {"with currentColor as fallback", g + "<rect fill='url(#g) currentColor'/>", "fill",
         "paint url local -> linearGradient #g else currentColor"},
        {"quoted with blanks", g + "<rect stroke=\"url( '#g' )\"/>", "stroke",
         "paint url local -> linearGradient #g"},
        {"an id never given", "<rect fill='url(#nowhere)'/>", "fill",
         "paint url local (unresolved)"},
        {"another file", "<rect fill='url(other.svg#g)'/>", "fill",
         "paint url file \"other.svg#g\""},
        {"clip-path none", "<rect clip-path='none'/>", "clip-path", "no link"},
        {"mask none is a file link without name", "<rect mask='none'/>", "mask", "no file"},
        {"marker reference in a sheet", g + "<style>rect{marker-end:url(#g)}</style><rect/>",
         "marker-end", "local -> linearGradient #g"},
        {"href to a file", "<image xlink:href='a.png' width='1' height='1'/>", "xlink:href",
         "file \"a.png\""},
        {"colour profile by name", "<image color-profile='mine'/>", "color-profile",
         "none \"mine\""},
        {"colour profile keyword", "<image color-profile='sRGB'/>", "color-profile", "sRGB"},
    };
    for (const auto &r : rows)
    {
        std::string log;
        EXPECT_EQ(Typed(r[1], r[2], &log), r[3]) << r[0] << ": " << r[1];
        EXPECT_EQ(log, "") << r[0];
    }
    // A clip path is read on the element after the clipPath.
    vtest::SvgParse p = vtest::ParseSvg(
        pdc, std::string(kOpen) + "<clipPath id='c'/><rect clip-path='url(#c)'/></svg>");
    // Typed would stop at the clipPath, the first element below the root, so the dump is searched
    // for the rect line together with the value line right after it.
    EXPECT_NE(p.typed.find("rect\n  clip-path: local -> clipPath #c\n"), std::string::npos)
        << p.typed;

    // Running out of text inside url( is an incomplete value, while wrong text is an unexpected
    // token. The token reported after the quoted name begins at the x and takes the closing
    // bracket with it.
    const Row bad[] = {
        {"an unclosed reference", "<rect fill='url(#g'/>", "fill", "-",
         "property 'fill': incomplete value, in file 'test.svg', line 1, element 'rect'"},
        {"a fallback that is no colour", "<rect fill='url(#g) bogus'/>", "fill", "-",
         "property 'fill': unexpected token 'bogus'"},
        {"text after a quoted reference", "<rect fill=\"url('#g'x)\"/>", "fill", "-",
         "property 'fill': unexpected token 'x)'"},
        {"a word that is no keyword", "<rect mask='#m'/>", "mask", "-",
         "property 'mask': unexpected token '#m'"},
    };
    Check(bad, sizeof bad / sizeof bad[0]);
}

// The dump prints lists in square brackets and strings in quotes, so a generic family shows up as
// a bare word. The rows on svg use a nested svg element, since Typed passes over the outer one.
TEST_F(SvgValues, ListsAndCompoundValues)
{
    // A sign or a second point starts a new number: 10-20-3e1+4 .5.5 gives 10, -20, -30, 4, 0.5
    // and 0.5. A second comma between dashes makes the whole list wrong, but text decorations keep
    // what came before the first other word, with no warning. serif is the generic family when it
    // stands alone and part of the name in Liberation Serif; inherit discards the names before it.
    // viewBox takes four numbers and ignores the rest, while three are incomplete.
    const Row rows[] = {
        {"dash keyword", "<rect stroke-dasharray='none'/>", "stroke-dasharray", "none"},
        {"dashes with blanks and commas", "<rect stroke-dasharray='5 3,2'/>",
         "stroke-dasharray", "[5 3 2]"},
        {"dashes with units", "<rect stroke-dasharray='5px, 10%'/>", "stroke-dasharray",
         "[5px 10%]"},
        {"two commas", "<rect stroke-dasharray='5,,3'/>", "stroke-dasharray", "-",
         "property 'stroke-dasharray': unexpected token ','"},
        {"points", "<polygon points='1,2 3,4'/>", "points", "[1 2 3 4]"},
        {"points without separators", "<polygon points='10-20-3e1+4 .5.5'/>", "points",
         "[10 -20 -30 4 0.5 0.5]"},
        {"text positions", "<text x='1 2%' dy='3'>t</text>", "x", "[1 2%]"},
        {"empty text positions are wrong, not fatal: the default stays", "<text x=''>t</text>",
         "x", "[0]",
         "attribute 'x': incomplete value, in file 'test.svg', line 1, element 'text'"},
        {"decorations", "<text text-decoration='underline, overline'>t</text>",
         "text-decoration", "[underline overline]"},
        {"decorations end at the first other word", "<text text-decoration='underline x'>t</text>",
         "text-decoration", "[underline]"},
        {"family names of several words and a generic family",
         "<text font-family='Times New Roman, serif'>t</text>", "font-family",
         "[\"Times New Roman\" serif]"},
        {"quoted family names", "<text font-family=\"'DejaVu Sans' , monospace\">t</text>",
         "font-family", "[\"DejaVu Sans\" monospace]"},
        {"a generic name inside a family name", "<text font-family='Liberation Serif'>t</text>",
         "font-family", "[\"Liberation Serif\"]"},
        {"inherit takes the whole list", "<text font-family='Arial, inherit'>t</text>",
         "font-family", "[inherit]"},
        {"an empty family", "<text font-family='Arial,,serif'>t</text>", "font-family", "-",
         "property 'font-family': unexpected token ','"},
        {"language tags", "<rect systemLanguage='en, fr-CA'/>", "systemLanguage",
         "[\"en\" \"fr-CA\"]"},
        {"slice alone", "<svg preserveAspectRatio='slice'/>", "preserveAspectRatio",
         "xMinYMin slice"},
        {"alignment in any order", "<svg preserveAspectRatio='meet xMidYMid defer'/>",
         "preserveAspectRatio", "xMidYMid meet defer"},
        {"an alignment that is none", "<svg preserveAspectRatio='none'/>", "preserveAspectRatio",
         "none meet"},
        {"clip rectangle", "<svg clip='rect(1 2 3 4)'/>", "clip", "rect 1 2 3 4"},
        {"clip rectangle with commas", "<svg clip='rect(1,2, 3 ,4)'/>", "clip", "rect 1 2 3 4"},
        {"clip auto", "<svg clip='auto'/>", "clip", "auto"},
        {"auto inside the rectangle", "<svg clip='rect(auto 2 3 4)'/>", "clip", "-",
         "property 'clip': unexpected token 'auto'"},
        {"viewBox", "<svg viewBox='0,0 10 20 ignored'/>", "viewBox", "0 0 10 20"},
        {"short viewBox", "<svg viewBox='0 0 10'/>", "viewBox", "-",
         "attribute 'viewBox': incomplete value"},
        {"a string", "<a xlink:title=' Say \"hi\" '/>", "xlink:title", "\" Say \\\"hi\\\" \""},
    };
    Check(rows, sizeof rows / sizeof rows[0]);
}

// A single function keeps a kind of its own, so that rotate(90) is kind 1 and scale(2) is kind 3.
// Several functions, matrix() and a rotation about a point end as kind 0.
TEST_F(SvgValues, Transforms)
{
    // For translate(10) scale(2) the point is scaled first, so the shift stays 10; the other order
    // would give 20. rotate(90 10 10) keeps its centre in place with the shifts 10 + 10 = 20 and
    // 10 - 10 = 0. For matrix(1 2 3 4 5 6) followed by translate(1) they are 1*1 + 5 = 6 and 2*1 +
    // 6 = 8. A list of blanks gives no value, but no warning either.
    const Row rows[] = {
        {"later functions apply first", "<g transform='translate(10) scale(2)'/>", "transform",
         "kind 0 [2 0 0 2 10 0]"},
        {"rotation", "<g transform='rotate(90)'/>", "transform", "kind 1 [0 1 -1 0 0 0]"},
        {"rotation about a point", "<g transform='rotate(90 10 10)'/>", "transform",
         "kind 0 [0 1 -1 0 20 0]"},
        {"one translation", "<g transform='translate(5)'/>", "transform", "kind 7 [1 0 0 1 5 0]"},
        {"two translations", "<g transform='translate(5,6)'/>", "transform",
         "kind 8 [1 0 0 1 5 6]"},
        {"scale", "<g transform='scale(2)'/>", "transform", "kind 3 [2 0 0 2 0 0]"},
        {"two scales", "<g transform='scale(2 3)'/>", "transform", "kind 4 [2 0 0 3 0 0]"},
        {"skews", "<g transform='skewX(45)'/>", "transform", "kind 5 [1 0 1 1 0 0]"},
        {"skewY", "<g transform='skewY(45)'/>", "transform", "kind 6 [1 1 0 1 0 0]"},
        {"matrix and commas between functions",
         "<g transform='matrix(1 2 3 4 5 6),,translate(1)'/>", "transform",
         "kind 0 [1 2 3 4 6 8]"},
        {"numbers without separators", "<g transform='matrix(1 0 0 1-5.5.5)'/>", "transform",
         "kind 0 [1 0 0 1 -5.5 0.5]"},
        {"an empty list is no value", "<g transform='  '/>", "transform", "-"},
        {"an unknown function", "<g transform='spin(1)'/>", "transform", "-",
         "attribute 'transform': unexpected token 'spin'"},
        {"an unclosed function", "<g transform='translate(1'/>", "transform", "-",
         "attribute 'transform': incomplete value"},
        {"pattern transforms too", "<pattern patternTransform='scale(2)'/>", "patternTransform",
         "kind 3 [2 0 0 2 0 0]"},
    };
    Check(rows, sizeof rows / sizeof rows[0]);
}

// A wrong value is dropped with a warning naming the attribute, the property, or the
// property of the "style" attribute, and the next value in the cascade takes its place.
TEST_F(SvgValues, WrongValuesGiveWayToTheNextInTheCascade)
{
    // With fill:red;fill:bogus the later declaration would win, but it drops out and red is used.
    // cx falls back to its default 0, while a property left without a value shows -, since the
    // dump does not print the initial values of properties. The message number tells the place:
    // 10004 for an attribute, 10005 for a property, 10006 for a property in a style attribute and
    // 10002 for an incomplete one there.
    const Row rows[] = {
        {"regular attribute: its default stays", "<circle cx='x' r='1'/>", "cx", "0",
         "[Warning message 10004: \"attribute 'cx': unexpected token 'x', in file 'test.svg', "
         "line 1, element 'circle'\"]"},
        {"style declaration: the presentation attribute wins",
         "<rect style='fill:bogus' fill='green'/>", "fill", "paint #008000",
         "[Warning message 10006: \"attribute 'style', property 'fill': unexpected token "
         "'bogus', in file 'test.svg', line 1, element 'rect'\"]"},
        {"style incomplete", "<rect style='fill: url(' fill='green'/>", "fill", "paint #008000",
         "[Warning message 10002: \"attribute 'style', property 'fill': incomplete value, in "
         "file 'test.svg', line 1, element 'rect'\"]"},
        {"presentation attribute named as written", "<rect FILL='bogus'/>", "fill", "-",
         "[Warning message 10005: \"property 'FILL': unexpected token 'bogus', in file "
         "'test.svg', line 1, element 'rect'\"]"},
        {"a later valid style declaration", "<rect style='fill:red;fill:bogus'/>", "fill",
         "paint #FF0000", "property 'fill': unexpected token 'bogus'"},
        {"a rule: the presentation attribute wins",
         "<style>rect{stroke:nope}</style><rect stroke='blue'/>", "stroke", "paint #0000FF",
         "[Warning message 10005: \"property 'stroke': unexpected token 'nope', in file "
         "'test.svg', line 1, element 'rect'\"]"},
    };
    Check(rows, sizeof rows / sizeof rows[0]);
}

// Inside one "style" attribute the last declaration of a property wins, as CSS has it;
// important ones still beat it.
TEST_F(SvgValues, LastDeclarationOfAStyleAttributeWins)
{
    // Importance is compared before position: red !important stays ahead of the later blue, and of
    // two important ones the later lime wins. The navy rows show that the last style declaration,
    // not the first, is what beats a presentation attribute and a rule.
    const Row rows[] = {
        {"last of two", "<rect style='fill:red;fill:blue'/>", "fill", "paint #0000FF"},
        {"important before normal", "<rect style='fill:red !important;fill:blue'/>", "fill",
         "paint #FF0000"},
        {"last of two important", "<rect style='fill:red !important;fill:lime !important'/>",
         "fill", "paint #00FF00"},
        {"over the presentation attribute", "<rect fill='green' style='fill:red; fill:navy'/>",
         "fill", "paint #000080"},
        {"over a rule", "<style>rect{fill:green}</style><rect style='fill:red;fill:navy'/>",
         "fill", "paint #000080"},
    };
    Check(rows, sizeof rows / sizeof rows[0]);
}

// A declaration of a style sheet is read once: a wrong one is reported once however many
// elements it applies to, a good one reaches each element as a value of its own.
TEST_F(SvgValues, RuleValuesAreReadOnceAndCopiedToEachElement)
{
    vtest::WarningLogFile wl;
    wl.Start(pdc);
    vtest::SvgParse r = vtest::ParseSvg(
        pdc, std::string(kOpen) +
                 "<style>rect{fill:bogus;stroke-dasharray:1 2;font-family:A b, serif;"
                 "clip:rect(1 2 3 4);stroke:url(x.svg#y) red}</style>"
                 "<rect/><g><rect/><rect/></g></svg>");
    ASSERT_EQ(r.errnum, 0) << r.errmsg;
    std::string log = wl.Text();
    size_t first = log.find("property 'fill': unexpected token 'bogus'");
    EXPECT_NE(first, std::string::npos) << log;
    // The search starts 50 characters on, past the bogus in the first message itself, so a hit
    // would be a second report.
    EXPECT_EQ(log.find("bogus", first + 50), std::string::npos) << log;
    // The lines come in the dump's order, not in that of the declarations. There is no fill line,
    // because its value was dropped.
    const std::string rect = "rect\n"
                             "  font-family: [\"A b\" serif]\n"
                             "  clip: rect 1 2 3 4\n"
                             "  stroke-dasharray: [1 2]\n"
                             "  stroke: paint url file \"x.svg#y\" else #FF0000\n";
    EXPECT_EQ(r.typed, "svg\n  height: 100%\n  width: 100%\n" + rect + "g\n" + rect + rect)
        << r.typed;
}

// Keeps a parsed document open for the length of a test, so that nodes and values can be used
// after Parse returns. They are reached through sp and must not be used after TearDown.
struct SvgValuesKept : vtest::CoreTest
{
    std::string doc;
    svg_parser *sp = nullptr;
    pdc_file *fp = nullptr;

    // To be called once in a test: a second call would overwrite sp and fp, and TearDown would
    // release just the later pair.
    svg_parser *Parse(const std::string &body)
    {
        doc = std::string(kOpen) + body + "</svg>";
        int errnum = VTEST_ERRNUM(pdc, {
            sp = svg_parser_new(pdc, 0, "kept.svg", nullptr);
            fp = pdc_fopen(pdc, "kept.svg", nullptr, (const pdc_byte *)doc.data(), doc.size(),
                           PDC_FILE_READ);
            svg_parse(sp, fp, nullptr, nullptr, nullptr, nullptr, nullptr);
        });
        EXPECT_EQ(errnum, 0) << pdc_get_errmsg(pdc);
        return sp;
    }
    void TearDown() override
    {
        // Both were created with the inherited pdc, so they are released before the base class
        // tears down.
        pdc_fclose(fp);
        svg_parser_delete(sp);
        vtest::CoreTest::TearDown();
    }
};

TEST_F(SvgValuesKept, ValuesFallBackToTheirInitialValue)
{
    Parse("<rect fill='red'/><rect/>");
    // The root is a node above the outermost element: its first child is svg, whose first child is
    // the first rect.
    const svg_e_node *r1 = svg_root(sp)->first_child->first_child, *r2 = r1->next;
    int fill = svg_prop_lookup("fill"), width = svg_prop_lookup("stroke-width");
    const svg_an *v = svg_value(sp, r1, fill);
    // Asserted before use, because svg_value gives null where there is neither a value nor an
    // initial value, as font-family shows below.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->sub, SVG_PAINT_COLOR);
    EXPECT_EQ(v->u.ref.color, 0xFF0000);
    // The second rect has no fill: the initial black, the same value each time.
    v = svg_value(sp, r2, fill);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->sub, SVG_PAINT_COLOR);
    EXPECT_EQ(v->u.ref.color, 0);
    EXPECT_EQ(svg_value(sp, r2, fill), v);
    v = svg_value(sp, r2, width);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->u.len.num, 1.0);
    EXPECT_EQ(v->unit, SVG_U_NONE);
    // font-family has no initial value.
    EXPECT_EQ(svg_value(sp, r2, svg_prop_lookup("font-family")), nullptr);
}

// Rotations by right angles are exact where the reader folds them into a matrix too, so that
// a rotated box stays a box for the renderer.
TEST_F(SvgValuesKept, FoldedRightAngleRotationsAreExact)
{
    Parse("<g transform='rotate(90 10 10)'/><g transform='rotate(-90) translate(1)'/>"
          "<g transform='rotate(180 5 0)'/>");
    // rotate(-90) translate(1) gives the shifts 0*1 = 0 and -1*1 = -1, and rotate(180 5 0) gives 5
    // + 5 = 10 and 0. The comparison is exact, so a cosine of about 6e-17 in place of 0 would
    // fail.
    const double want[][6] = {{0, 1, -1, 0, 20, 0}, {0, -1, 1, 0, 0, -1}, {-1, 0, 0, -1, 10, 0}};
    const svg_e_node *g = svg_root(sp)->first_child->first_child;
    for (const double(&w)[6] : want)
    {
        ASSERT_NE(g, nullptr);
        const svg_an *t = svg_node_value(g, SVG_A_TRANSFORM);
        ASSERT_NE(t, nullptr);
        // Makes sure that the folded form is tested; a lone rotate(90) would keep a kind of its
        // own.
        EXPECT_EQ(t->u.trafo->kind, SVG_TRAFO_MATRIX);
        double m[6];
        svg_trafo_matrix(t, m);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(m[i], w[i]) << "element " << (&w - want) << " [" << i << "]";
        g = g->next;
    }
}

// The result is 1 if a tag of the list has the same primary subtag as the document language, else
// 0. An element without the attribute gives 0 too.
TEST_F(SvgValuesKept, SystemLanguageMatchesTheDocumentLanguage)
{
    Parse("<switch><g systemLanguage='en'/><g systemLanguage='en-GB'/><g systemLanguage='EN'/>"
          "<g systemLanguage='de, fr-CA'/><g/></switch>");
    const svg_e_node *g = svg_root(sp)->first_child->first_child->first_child;
    const svg_e_node *en = g, *engb = en->next, *upper = engb->next, *defr = upper->next,
                     *none = defr->next;
    EXPECT_EQ(svg_check_system_language(sp, en), 0) << "no language set";
    // For en-US the part before the hyphen is compared, so en and en-GB match and EN does not. The
    // list de, fr-CA matches de-AT by its first tag and fr by its second.
    struct
    {
        const char *lang;
        int en, engb, upper, defr, none;
    } cases[] = {
        {"en-US", 1, 1, 0, 0, 0}, // primary subtags match, case matters
        {"en", 1, 1, 0, 0, 0},
        {"fr", 0, 0, 0, 1, 0},
        {"fr-CA", 0, 0, 0, 1, 0},
        {"de-AT", 0, 0, 0, 1, 0},
    };
    for (const auto &c : cases)
    {
        svg_set_language(sp, c.lang);
        EXPECT_EQ(svg_check_system_language(sp, en), c.en) << c.lang;
        EXPECT_EQ(svg_check_system_language(sp, engb), c.engb) << c.lang;
        EXPECT_EQ(svg_check_system_language(sp, upper), c.upper) << c.lang;
        EXPECT_EQ(svg_check_system_language(sp, defr), c.defr) << c.lang;
        EXPECT_EQ(svg_check_system_language(sp, none), c.none) << c.lang;
    }
}

// Fill and stroke of the first rect are separate values with one target, so they are equal. A
// local #g and a.svg#g differ although the fragment is the same.
TEST_F(SvgValuesKept, LinksCompareByTarget)
{
    Parse("<defs><linearGradient id='g'/><linearGradient id='h'/></defs>"
          "<rect fill='url(#g)' stroke='url(#g)'/><rect fill='url(#h)' stroke='url(a.svg#g)'/>"
          "<rect fill='url(a.svg#g)'/>");
    const svg_e_node *r1 = svg_root(sp)->first_child->first_child->next, *r2 = r1->next,
                     *r3 = r2->next;
    int fill = svg_prop_lookup("fill"), stroke = svg_prop_lookup("stroke");
    EXPECT_EQ(svg_value_equal(pdc, svg_node_value(r1, fill), svg_node_value(r1, stroke)), 1);
    EXPECT_EQ(svg_value_equal(pdc, svg_node_value(r1, fill), svg_node_value(r2, fill)), 0);
    EXPECT_EQ(svg_value_equal(pdc, svg_node_value(r1, fill), svg_node_value(r2, stroke)), 0);
    EXPECT_EQ(svg_value_equal(pdc, svg_node_value(r2, stroke), svg_node_value(r3, fill)), 1);
    // The fragment stays in the file text; a local link has no file and gives null.
    EXPECT_STREQ(svg_link_file(svg_node_value(r3, fill)), "a.svg#g");
    EXPECT_EQ(svg_link_file(svg_node_value(r1, fill)), nullptr);
}

TEST(SvgUnicodeRange, Forms)
{
    struct
    {
        const char *text;
        int result;
        unsigned first, last;
    } cases[] = {
        {"U+4??", 1, 0x400, 0x4FF}, {"U+41-5A", 1, 0x41, 0x5A}, {"U+41-", 1, 0x41, 0},
        {"U+41", 1, 0x41, 0x41},    {"u+41", 0, 0, 0},          {"U+", 0, 0, 0},
        {"U+1F600", 1, 0x1F600, 0x1F600},
    };
    for (const auto &c : cases)
    {
        // 99 is no expected result, so the zeros of a refused text show that both outputs are
        // written on failure too.
        unsigned first = 99, last = 99;
        EXPECT_EQ(svg_parse_unicode_range(nullptr, c.text, &first, &last), c.result) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
    }
}

// Every kind that allocates, a wrong value and the initial values, under failing
// allocations: success or the out-of-memory error, nothing leaked.
TEST(SvgValuesFaults, AllocationFailuresWhileBuildingValues)
{
    // Static, so the lambda below can use it without a capture. The two bogus values lead through
    // the warning code, and the gradient's two functions through the folding of transforms.
    static const std::string doc =
        std::string(kOpen) +
        "<defs><linearGradient id='g' gradientTransform='rotate(9 1 1) scale(2)'/></defs>"
        "<g transform='translate(1,2)' font-family='Times New Roman, serif' clip='rect(1 2 3 4)'>"
        "<rect style='fill:url(#g) red;stroke:url(x.svg#a);stroke-dasharray:1 2 3'"
        " systemLanguage='en, de' viewBox='0 0 1 1' fill='bogus'/>"
        "<text x='1 2' dy='3' text-decoration='underline' color-profile='p'>t</text>"
        "<polyline points='1 2 3 4'/></g>"
        "<style>rect{stroke-dasharray:1 2;font-family:A, B;fill:url(x.svg#y) red;"
        "clip:rect(1 2 3 4);color:bogus}</style><rect/><rect/></svg>";
    vtest::SweepAllocationFailures([](pdc_core *pdc) {
        // Volatile, because both are set after setjmp and read after a longjmp; without it their
        // values would be indeterminate and the cleanup could miss an object.
        svg_parser *volatile sp = nullptr;
        pdc_file *volatile fp = nullptr;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            sp = svg_parser_new(pdc, 0, "sweep.svg", nullptr);
            fp = pdc_fopen(pdc, "sweep.svg", nullptr, (const pdc_byte *)doc.data(), doc.size(),
                           PDC_FILE_READ);
            // A failed open comes back as null and not as a jump, so the error is raised here to
            // reach the cleanup below.
            if (fp == nullptr)
                pdc_rethrow(pdc);
            const svg_e_node *svg = svg_parse(sp, fp, nullptr, nullptr, nullptr, nullptr, nullptr);
            // Goes through the whole attribute table on one element, so that initial values are
            // asked for under failing allocations too.
            for (int i = 0; i < SVG_ATTR_COUNT; ++i)
                svg_value(sp, svg, i);
        }
        // Reached after a jump and after a normal end alike. The result is kept because the
        // cleanup comes before the error is passed on.
        bool failed = pdc_catch_intern(pdc);
        pdc_fclose(fp);
        svg_parser_delete(sp);
        // Hands the error to the sweep. Control leaves here, so the file and the parser have to be
        // released before it.
        if (failed)
            pdc_rethrow(pdc);
    });
}

} // namespace
