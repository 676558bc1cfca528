// The option-list syntax: tokens, braces, length prefixes, booleans, repeated options,
// version gates, presence rules, and every parser error with its exact message.
#include "optlist_test_util.h"

#include <string.h>

using vtest::OptlistTest;

namespace
{

// Feeds option lists to the parser through the test fixture and compares what comes back: a stored
// value, a result record, or the error number and message. Two parameterised suites run tables of
// lists against kOptions, one for lists that parse and one for lists that fail. Single tests then
// cover lookup, version gates, length prefixes, brace depth, presence rules, the table index and
// memory handling. The option tables are compile-time constants, and several pass through the
// table checker in static assertions, so a badly shaped table stops the build before a test runs.
// Settings such as compatibility live on the shared core object and must be set before the parse
// they affect.
constexpr pdc_keyword_entry kColors[] = {{"red", 1}, {"green", 2}, {nullptr, 0}};

// The rows differ in what they let a test reach: text and fillcolor take braces as plain text,
// classes splits at separators and wants an even count, and the last four rows carry version,
// support or deprecation flags. Changing a name, type or flag here shifts expected messages in
// several tests below.
constexpr pdc_option_def kOptions[] = {
    {"kerning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fontsize", pdc_scalarlist, 0, 1, 1, 0.001, 1e6, nullptr, 0},
    {"text", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, nullptr, 0},
    {"fillcolor", pdc_stringlist, 0, 1, 1, 0.0, 1024.0, nullptr, 0},
    {"classes", pdc_stringlist, PDC_OPTF_OPTLISTSEP | PDC_OPTF_EVENCOUNT, 0, 62, 1.0, 64.0, nullptr,
     0},
    {"color", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, kColors, 0},
    {"pdf17opt", pdc_booleanlist, PDC_OPTF_PDF17, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ext3opt", pdc_integerlist, PDC_OPTF_PDF17EXT3, 1, 1, 0.0, 10.0, nullptr, 0},
    {"legacy", pdc_integerlist, PDC_OPTF_UNSUPPORTED, 1, 1, 0.0, 10.0, nullptr, 0},
    {"oldstyle", pdc_booleanlist, PDC_OPTF_DEPRECATED7 | PDC_OPTF_DEPRECATED9, 1, 1, 0.0, 0.0,
     nullptr, 0},
    PDC_OPT_TERMINATE,
};
// Checked while compiling, so an edit that breaks the shape of the table shows up as a build error
// and not as odd parse results.
static_assert(pdc_check_option_table(kOptions));

struct ValueCase
{
    const char *what;
    const char *list;
    const char *option;
    // The text expected after the parser has taken off the outer braces and resolved the escapes
    // that count at that depth.
    const char *value;
};

class ValueText : public OptlistTest, public ::testing::WithParamInterface<ValueCase>
{
};

// The null check has to be an ASSERT: it leaves the test before Str reads from a result that was
// not made.
TEST_P(ValueText, Parses)
{
    const ValueCase &c = GetParam();
    pdc_option_result *r = Parse(c.list, kOptions);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Str(r, c.option), c.value);
}

// The literals are C++ escaped, so read them as bytes first: the backslash pair case passes a,
// three backslashes, {, b. The first two backslashes become one and the third frees the brace,
// which gives a\{b. One level further in, escapes are left as written, because that text may be
// parsed again as a list. For a length prefix, text[4] {a b}} takes the four bytes "a b}" and then
// needs one more brace to close the group. Tests are named by index since the labels hold blanks,
// which GoogleTest names may not.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ValueText,
    ::testing::Values(
        ValueCase{"blank", "text abc", "text", "abc"},
        ValueCase{"equals sign", "text=abc", "text", "abc"},
        ValueCase{"spaced equals", "text = abc", "text", "abc"},
        ValueCase{"separator run", "\t text\r\n==\f\vabc \n", "text", "abc"},
        ValueCase{"braces keep blanks", "text {a b  c}", "text", "a b  c"},
        ValueCase{"text after a group joins", "text {a b}c", "text", "a bc"},
        ValueCase{"two groups join", "text {a}{b}", "text", "ab"},
        ValueCase{"nested list kept as text", "fillcolor {rgb {1 0 0}}", "fillcolor",
                  "rgb {1 0 0}"},
        ValueCase{"escaped brace at depth 1", "text {a\\{b}", "text", "a{b"},
        ValueCase{"escaped brace at depth 0", "text a\\}b", "text", "a}b"},
        ValueCase{"escaped backslash pair before brace", "text {a\\\\\\{b}", "text", "a\\{b"},
        ValueCase{"nested escapes stay", "text {{a\\{b}}", "text", "{a\\{b}"},
        ValueCase{"backslash before letter", "text a\\b", "text", "a\\b"},
        ValueCase{"empty group", "text {}", "text", ""},
        ValueCase{"length cuts the token", "text[3] abckerning", "text", "abc"},
        ValueCase{"length with brace", "text[4] {a b}}", "text", "a b}"},
        ValueCase{"length keeps braces", "text[3]={a}}}", "text", "a}}"},
        ValueCase{"length keeps separators", "text[5] a = b", "text", "a = b"},
        ValueCase{"length zero is ordinary", "text[0] abc", "text", "abc"},
        ValueCase{"name case ignored", "TeXt abc", "text", "abc"},
        ValueCase{"repeated option: last wins", "text a fontsize 3 text b", "text", "b"},
        ValueCase{"library list mark", "\x01text abc", "text", "abc"},
        ValueCase{"UTF-8 mark", "  \xEF\xBB\xBF text abc", "text", "abc"}),
    [](const ::testing::TestParamInfo<ValueCase> &i) { return std::to_string(i.index); });

class ParseError : public vtest::ErrorCaseTest
{
};

TEST_P(ParseError, Reports)
{
    const vtest::ErrorCase &c = GetParam();
    // 160 stands for PDF 1.6, which puts the pdf17opt row out of reach and supplies the version
    // printed in the two version gate messages.
    pdc->compatibility = 160;
    EXPECT_EQ(Error(c.list, kOptions), c.error);
}

// Messages quote the name as the caller wrote it, so FontSize and PDF17OPT keep their case
// although lookup ignores it. The quoted value ends where parsing gave up: "text a}b" reports
// 'a}', and "text[2] {abc}" reports '{ab' because a closing brace was due after two bytes.
// "classes {api=2 font}" yields api, 2 and font, three values, hence the odd count.
INSTANTIATE_TEST_SUITE_P(
    Errors, ParseError,
    ::testing::Values(
        vtest::ErrorCase{"unknown name", "bogus 1", "1400: Unknown option 'bogus'"},
        vtest::ErrorCase{"brace does not end a name", "fillcolor{red}",
                         "1400: Unknown option 'fillcolor{red}'"},
        vtest::ErrorCase{"no + name compares whole words", "nokerningx",
                         "1400: Unknown option 'nokerningx'"},
        vtest::ErrorCase{"no prefix only on booleans", "nofontsize 3",
                         "1400: Unknown option 'nofontsize'"},
        vtest::ErrorCase{"bare word after a boolean is a name", "kerning maybe",
                         "1400: Unknown option 'maybe'"},
        vtest::ErrorCase{"length cut leaves a name", "text[3] abcd", "1400: Unknown option 'd'"},
        vtest::ErrorCase{"value missing, name as written", "FontSize",
                         "1406: Option 'FontSize' doesn't have any value"},
        vtest::ErrorCase{"value missing after separators",
                         "fontsize = ", "1406: Option 'fontsize' doesn't have any value"},
        vtest::ErrorCase{"bracket not closed", "text[2 1",
                         "1464: Option 'text[2': Illegal name syntax"},
        vtest::ErrorCase{"bracket inside name", "te[2]xt 1",
                         "1464: Option 'te[2]xt': Illegal name syntax"},
        vtest::ErrorCase{"length not a number", "text[x] 1",
                         "1466: Option 'text[x]': Illegal value length 'x'"},
        vtest::ErrorCase{"negative length", "text[-1] 1",
                         "1466: Option 'text[-1]': Illegal value length '-1'"},
        vtest::ErrorCase{"empty length", "text[] 1",
                         "1466: Option 'text[]': Illegal value length ''"},
        vtest::ErrorCase{"length beyond the list", "text[9] ab",
                         "1468: Option 'text': Too long value length '9'"},
        vtest::ErrorCase{"closing brace of length beyond the list", "text[2] {ab",
                         "1468: Option 'text': Too long value length '2'"},
        vtest::ErrorCase{
            "no brace after the counted bytes", "text[2] {abc}",
            "1470: Option 'text': Closing brace '}' is missing at the end of value '{ab'"},
        vtest::ErrorCase{
            "open group", "text {a{b}",
            "1470: Option 'text': Closing brace '}' is missing at the end of value '{a{b}'"},
        vtest::ErrorCase{"stray closing brace", "text a}b",
                         "1472: Option 'text': Opening brace '{' is missing within the value 'a}'"},
        vtest::ErrorCase{"bad boolean", "kerning truely",
                         "1408: Option 'kerning' has bad boolean value 'truely'"},
        vtest::ErrorCase{"bad keyword", "color blue",
                         "1414: Option 'color' has bad keyword 'blue'"},
        vtest::ErrorCase{"version gate", "pdf17opt",
                         "1432: Option 'pdf17opt' is not supported in PDF 1.6"},
        vtest::ErrorCase{"version gate, name as written", "PDF17OPT false",
                         "1432: Option 'PDF17OPT' is not supported in PDF 1.6"},
        vtest::ErrorCase{"unsupported", "legacy 1",
                         "1439: Option 'legacy' not supported in this configuration (this build or "
                         "object takes no such option or value: leave it out)"},
        vtest::ErrorCase{"odd count", "classes {api=2 font}",
                         "1442: Option 'classes' has odd number of values"},
        vtest::ErrorCase{"stops at the first bad option", "bogus1 1 bogus2 2",
                         "1400: Unknown option 'bogus1'"}),
    vtest::CaseIndex);

using Parser = OptlistTest;

// A "no" prefix inverts the value that follows and does not simply store false: "nokerning false"
// gives 1 and "nokerning true" gives 0. Without a value the word counts as true before the
// inversion. Case is ignored in both the name and the value.
TEST_F(Parser, BooleanForms)
{
    struct
    {
        const char *list;
        int kerning;
    } cases[] = {
        {"kerning", 1},         {"nokerning", 0},     {"nokerning true", 0},
        {"nokerning false", 1}, {"KERNING=TRUE", 1},  {"NoKerning", 0},
        {"kerning {false}", 0}, {"kerning=False", 0}, {"nokerning {FALSE}", 1},
    };
    for (const auto &c : cases)
    {
        pdc_option_result *r = Parse(c.list, kOptions);
        ASSERT_NE(r, nullptr) << c.list << ": " << pdc_get_errmsg(pdc);
        // Starts at a value no boolean can have, so a lookup that reports one value but does not
        // write it fails the comparison below.
        int v = -1;
        EXPECT_EQ(pdc_get_optvalues("kerning", r, &v, nullptr), 1) << c.list;
        EXPECT_EQ(v, c.kerning) << c.list;
    }
}

// The lookup the parser and the Block option splitter share: a name is taken by its
// length (the rest of the buffer is the list), "no" negates only booleans, and a row's own
// name wins over a negated form.
constexpr pdc_option_def kLookup[] = {
    {"kerning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"notext", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"text", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fontsize", pdc_scalarlist, 0, 1, 1, 0.001, 1e6, nullptr, 0},
    {"_under", pdc_integerlist, 0, 1, 1, 0.0, 10.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};

// Passes the length separately, so "KerNing=true" with length 7 matches kerning while "kern" with
// length 4 matches nothing. "notext" finds its own row although text could be negated to the same
// word, and "nonotext" is the negation of that row. "nofontsize" finds nothing because fontsize is
// a scalar.
TEST_F(Parser, OptionLookupByName)
{
    const pdc_option_def *defs = kLookup;
    struct
    {
        const char *name;
        size_t len;
        const char *row; // null: no row
        bool negated;
    } cases[] = {
        {"kerning", 7, "kerning", false},
        {"KerNing=true", 7, "kerning", false},
        {"nokerning", 9, "kerning", true},
        {"NOKERNING", 9, "kerning", true},
        {"notext", 6, "notext", false},
        {"nonotext", 8, "notext", true},
        {"nofontsize", 10, nullptr, false},
        {"kern", 4, nullptr, false},
        {"kerningx", 8, nullptr, false},
        {"no", 2, nullptr, false},
        {"fontsize", 8, "fontsize", false},
    };
    for (const auto &c : cases)
    {
        // Set to the opposite of the expected answer, so a match that leaves the flag unwritten is
        // caught, for plain names as well as negated ones.
        bool negated = !c.negated;
        const pdc_option_def *d = pdc_find_option_def(defs, c.name, c.len, &negated);
        if (c.row == nullptr)
        {
            EXPECT_EQ(d, nullptr) << c.name;
            // With no row found there is no name to compare, and the negated flag is not checked
            // for such a case.
            continue;
        }
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_STREQ(d->name, c.row) << c.name;
        EXPECT_EQ(negated, c.negated) << c.name;
    }
    // The negated flag is optional: a caller that does not care passes null and still gets the
    // row.
    EXPECT_NE(pdc_find_option_def(defs, "nokerning", 9, nullptr), nullptr);
    // The blank after the eighth character lies outside the given length and must not count. The
    // next check is the reverse: a seven-character prefix of the row's name is not a match.
    EXPECT_TRUE(pdc_option_name_is("Fontsize ", 8, "fontsize"));
    EXPECT_FALSE(pdc_option_name_is("fontsiz", 7, "fontsize"));
}

// The word after a bare boolean is taken as the next option's name, so fontsize still gets its 12.
// The later nokerning then replaces the first kerning, which leaves 0.
TEST_F(Parser, BareBooleanLetsTheNextOptionStart)
{
    pdc_option_result *r = Parse("kerning fontsize 12 nokerning", kOptions);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Values<int>(r, "kerning"), std::vector<int>{0});
    EXPECT_EQ(Values<double>(r, "fontsize"), std::vector<double>{12.0});
}

TEST_F(Parser, RepeatedOptionKeepsOneRecord)
{
    pdc_option_result *r = Parse("fontsize 12 text a fontsize 14", kOptions);
    ASSERT_NE(r, nullptr);
    // Three options are written but two distinct ones are stored: the second fontsize overwrites
    // the record of the first, so 14 stands alone and 12 is gone.
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(Values<double>(r, "fontsize"), std::vector<double>{14.0});
}

TEST_F(Parser, EmptyListsGiveResultsWithoutOptions)
{
    // The cast is needed because a bare nullptr has its own type, and the braced list could not
    // then be deduced as a list of const char pointers. The last entry is made up of separators,
    // among which the equals sign counts.
    for (const char *list : {static_cast<const char *>(nullptr), "", " \t=\n "})
    {
        pdc_option_result *r = Parse(list, kOptions);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->count, 0);
        EXPECT_EQ(pdc_get_optvalues("text", r, nullptr, nullptr), 0);
    }
}

// For classes the equals sign and the blanks inside the braces separate values, so the group gives
// four strings. That number is even, as the row demands; text, which lacks the separator flag,
// would keep the blanks in one value.
TEST_F(Parser, OptlistSeparatorsSplitValues)
{
    pdc_option_result *r = Parse("classes {api=2 font 1}", kOptions);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Strs(r, "classes"), (std::vector<std::string>{"api", "2", "font", "1"}));
}

// The last digit of the compatibility number is the extension level: 173 is PDF 1.7 with level 3
// and 171 prints as 1.7ext1. The pdf17opt gate opens at 170 and the ext3opt gate at 173, so 170
// and 171 are still refused while 200 passes both. An empty string stands for a parse without
// error.
TEST_F(Parser, VersionGates)
{
    struct
    {
        int compatibility;
        const char *list;
        const char *error;
    } cases[] = {
        {170, "pdf17opt", ""},
        {173, "pdf17opt", ""},
        {200, "ext3opt 1", ""},
        {173, "ext3opt 1", ""},
        {170, "ext3opt 1", "1432: Option 'ext3opt' is not supported in PDF 1.7"},
        {150, "pdf17opt", "1432: Option 'pdf17opt' is not supported in PDF 1.5"},
        {171, "ext3opt 1", "1432: Option 'ext3opt' is not supported in PDF 1.7ext1"},
    };
    for (const auto &c : cases)
    {
        pdc->compatibility = c.compatibility;
        EXPECT_EQ(Error(c.list, kOptions), c.error) << c.compatibility << " " << c.list;
    }
}

// The row carries two deprecation flags, yet the option is accepted and stored like an ordinary
// boolean.
TEST_F(Parser, DeprecatedOptionsStillWork)
{
    pdc_option_result *r = Parse("oldstyle", kOptions);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Values<int>(r, "oldstyle"), std::vector<int>{1});
}

// The last argument asks the parser to throw instead of returning null. The error text read
// afterwards has no number in front, unlike the strings that Error builds.
TEST_F(Parser, ThrowRaisesTheSameError)
{
    int errnum =
        VTEST_ERRNUM(pdc, pdc_parse_optionlist(pdc, "fontsize 1 bogus 2", kOptions, pdc_true));
    EXPECT_EQ(errnum, 1400);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Unknown option 'bogus'");
}

TEST_F(Parser, FailedParseFreesItsResultAtOnce)
{
    ASSERT_NE(Parse("text a", kOptions), nullptr); // the temporary list exists now
    // Taken after a first successful parse, so memory that the core sets up once and keeps does
    // not show up as a difference.
    long before = env.live;
    // The values of text and classes are already parsed when bogus fails, so there is a half-built
    // result to give back. The live count must be level right after the call, without waiting for
    // a later cleanup.
    EXPECT_EQ(Parse("text {a b} classes {a b c d} bogus 1", kOptions), nullptr);
    EXPECT_EQ(env.live, before) << "the partial result is freed";
}

// Length prefixes count characters of the client's Unicode strings under unicaplang.
TEST_F(Parser, LengthPrefixInCharacters)
{
    const char *euro = "\xE2\x82\xAC";     // one UTF-16 unit, three bytes
    const char *grin = "\xF0\x9F\x98\x80"; // two UTF-16 units, one UTF-32 value
    // With unicaplang on, the first case counts the euro sign and the b as two units, although
    // they are four bytes, and leaves kerning as the next option. The grin needs a length of 2 in
    // UTF-16 units but 1 with apitextformat 10. A length that would cut its surrogate pair, or
    // text that is broken UTF-8, gives 1466; a length past the end gives 1468. Three settings go
    // back to bytes, where the euro sign needs 3: unicaplang off, the C++ binding, and a list that
    // starts with the \x01 mark.
    struct
    {
        bool unicaplang;
        int apitextformat;
        const char *binding;
        std::string list;
        std::string want; // the value, or the error
    } cases[] = {
        {true, 0, nullptr, std::string("text[2] ") + euro + "bkerning", std::string(euro) + "b"},
        {true, 0, nullptr, std::string("text[2] {") + grin + "}", grin},
        {true, 10, nullptr, std::string("text[1] ") + grin + "kerning", grin},
        {true, 0, nullptr, std::string("text[1] ") + grin + "x",
         "1466: Option 'text[1]': Illegal value length '1'"},
        {true, 0, nullptr, std::string("text[2] \xC3"),
         "1466: Option 'text[2]': Illegal value length '2'"},
        {true, 0, nullptr, std::string("text[3] ") + euro + "b",
         "1468: Option 'text': Too long value length '3'"},
        {false, 0, nullptr, std::string("text[3] ") + euro + "kerning", euro},
        {true, 0, "C++", std::string("text[3] ") + euro + "kerning", euro},
        {true, 0, nullptr, std::string("\x01text[3] ") + euro + "kerning", euro},
    };
    for (const auto &c : cases)
    {
        pdc->unicaplang = c.unicaplang;
        pdc->apitextformat = c.apitextformat;
        pdc->binding = const_cast<char *>(c.binding);
        // Several cases fail on purpose, and the core outlives them, so the error state is cleared
        // before the next parse and a stale number cannot end up in the comparison.
        pdc_reset_errnum(pdc);
        pdc_option_result *r = Parse(c.list.c_str(), kOptions);
        // Folds both outcomes into one string, the value on success or "number: message" on
        // failure, so that one column of the table can hold either.
        std::string got =
            r ? Str(r, "text") : std::to_string(pdc_get_errnum(pdc)) + ": " + pdc_get_errmsg(pdc);
        EXPECT_EQ(got, c.want) << c.list;
    }
    pdc->binding = nullptr;
}

// Writes a value in counted form and parses it back. The text "} kerning=true {" is 16 bytes long
// and goes out behind text[16]={, so its braces and its option word are covered by the count and
// read as plain data.
TEST_F(Parser, CountedValuesCarryAnyText)
{
    // the counted form the library writes for client and document texts: braces and option
    // words inside stay in the value
    struct
    {
        const char *prefix;
        std::string text;
    } cases[] = {
        {nullptr, "plain"},
        {nullptr, "} kerning=true {"},
        {"\xEF\xBB\xBF", "a}b"},
        {"pre ", ""},
        {nullptr, std::string(120, '{')},
    };
    for (const auto &c : cases)
    {
        std::string want = std::string(c.prefix != nullptr ? c.prefix : "") + c.text;
        // Called with a null buffer the writer just measures. The result leaves out the closing
        // zero byte, so a real buffer needs at least n + 1 bytes.
        size_t n = pdc_optlist_counted(nullptr, "text", 4, c.prefix, c.text.data(), c.text.size());
        // One byte for the zero and one guard byte that has to keep its '#'.
        std::string out(n + 2, '#');
        EXPECT_EQ(pdc_optlist_counted(&out[0], "text", 4, c.prefix, c.text.data(), c.text.size()),
                  n);
        EXPECT_EQ(out[n], 0) << want;
        EXPECT_EQ(out[n + 1], '#') << "nothing written past the zero byte";
        out.resize(n);
        // A search backwards from position 0 can match only at the start, which makes this a
        // prefix test. The count covers prefix and text together: "pre " with an empty text gives
        // text[4]={.
        EXPECT_EQ(out.rfind("text[" + std::to_string(want.size()) + "]={", 0), 0u) << out;
        pdc_reset_errnum(pdc);
        // The leading \x01 mark makes the parser read the length as bytes, which is the unit that
        // the writer and want.size() use.
        pdc_option_result *r = Parse(("\x01" + out).c_str(), kOptions);
        ASSERT_NE(r, nullptr) << out << ": " << pdc_get_errmsg(pdc);
        EXPECT_EQ(Str(r, "text"), want);
        // Would be 1 if the brace at the front of the second text had closed the value early and
        // let kerning=true through as an option.
        EXPECT_EQ(pdc_get_optvalues("kerning", r, nullptr, nullptr), 0) << out;
    }
}

TEST_F(Parser, BraceDepthIsCapped)
{
    // Builds balanced braces around one letter; nested(2) is "text {{x}}".
    auto nested = [](int depth)
    { return "text " + std::string(depth, '{') + "x" + std::string(depth, '}'); };
    pdc_option_result *r = Parse(nested(PDC_OPT_MAXDEPTH).c_str(), kOptions);
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    // The outermost pair delimits the value and is stripped, so a list at the full permitted depth
    // comes back with one level less.
    EXPECT_EQ(Str(r, "text"), std::string(PDC_OPT_MAXDEPTH - 1, '{') + "x" +
                                  std::string(PDC_OPT_MAXDEPTH - 1, '}'));
    // The quoted value stops after PDC_OPT_MAXDEPTH opening braces, because the next one is what
    // exceeds the limit. Getting this same short message for a list a megabyte deep shows that the
    // scan ends there too.
    const std::string too_deep = "1480: Option 'text': Braces in value '" +
                                 std::string(PDC_OPT_MAXDEPTH, '{') + "' nested more than " +
                                 std::to_string(PDC_OPT_MAXDEPTH) + " levels deep";
    EXPECT_EQ(Error(nested(PDC_OPT_MAXDEPTH + 1).c_str(), kOptions), too_deep);
    // a hostile list a megabyte deep stops at the cap; escaped braces do not count
    EXPECT_EQ(Error(nested(1 << 20).c_str(), kOptions), too_deep);
    // One real group holding twice as many escaped braces as the depth limit. It must parse
    // without error, since an escaped brace does not open a level.
    std::string escaped = "text {";
    for (int i = 0; i < 2 * PDC_OPT_MAXDEPTH; ++i)
        escaped += "\\{";
    escaped += "}";
    EXPECT_EQ(Error(escaped.c_str(), kOptions), "");
}

// The result records that its text is UTF-8 when the list has a byte order mark after the \x01
// mark, or when the core itself is set to UTF-8. The core setting is tested last because it stays
// on for later parses.
TEST_F(Parser, Utf8Marks)
{
    pdc_option_result *r = Parse("text abc", kOptions);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->flags & PDC_OPT_UTF8, 0);
    r = Parse("\x01\xEF\xBB\xBFtext abc", kOptions);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->flags & PDC_OPT_UTF8, 0);
    pdc->utf8 = pdc_true;
    r = Parse("text abc", kOptions);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->flags & PDC_OPT_UTF8, 0);
}

TEST_F(Parser, CountOptSep)
{
    EXPECT_EQ(pdc_count_optsep(nullptr), 0);
    EXPECT_EQ(pdc_count_optsep("abc"), 0);
    // Counts the run of separators at the start: seven of them up to the x. The blank after the x
    // is not part of that run.
    EXPECT_EQ(pdc_count_optsep(" =\t\n\v\f\rx "), 7);
}

// Presence rules between rows.
constexpr pdc_option_def kPresence[] = {
    {"destination", pdc_stringlist, 0, 1, 1, 0.0, 100.0, nullptr, 0},
    {"destname", pdc_stringlist, PDC_OPTF_IGNOREDAFTERPREV, 1, 1, 0.0, 100.0, nullptr, 0},
    {"width", pdc_scalarlist, 0, 1, 1, 0.0, 100.0, nullptr, 0},
    {"height", pdc_scalarlist, PDC_OPTF_NEEDEDAFTERPREV, 1, 1, 0.0, 100.0, nullptr, 0},
    {"name", pdc_stringlist, PDC_OPTF_REQUIRED, 1, 1, 0.0, 100.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
// The two AFTERPREV flags refer to the row directly above, so destname has to follow destination
// and height has to follow width. Inserting a row between them would change which option the rule
// depends on.
static_assert(pdc_check_option_table(kPresence));

TEST_F(Parser, PresenceRules)
{
    // A null list still goes through the presence rules, so a required option is missed even when
    // nothing was passed.
    EXPECT_EQ(Error(nullptr, kPresence), "1428: Required option 'name' is missing");
    EXPECT_EQ(Error("width 1 name n", kPresence), "1428: Required option 'height' is missing");
    // The rule works one way: width calls for height, but height may stand alone.
    EXPECT_EQ(Error("height 1 name n", kPresence), "");

    // destname comes first in the list and is dropped all the same, so the rule depends on the
    // order of the rows and not on the order in which the caller wrote the options.
    pdc_option_result *r = Parse("destname b name n destination a", kPresence);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Str(r, "destination"), "a");
    EXPECT_EQ(Str(r, "destname"), "<absent>") << "dominated option dropped";
    // Bit 1 belongs to the second row, destname. It has to be clear as well, or code that looks at
    // the found bits would still see the dropped option.
    EXPECT_EQ(pdc_getbit(r->found, 1), 0);

    r = Parse("destname b name n", kPresence);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Str(r, "destname"), "b");
}

// The parser finds rows through an index of the tables it met lately, kept by the core: more
// tables than it keeps taking turns, and a table larger than an index holds, find every row,
// its negated form and its presence rules as the row-by-row search does.
TEST_F(Parser, TablesTakingTurnsFindTheirRows)
{
    const pdc_option_def *lookup = kLookup;
    // one table of a row each, and one of more rows than an index holds
    std::vector<std::string> names;
    // The rows below keep c_str() pointers into these strings, so the vector must be complete
    // before the first row is built. Growing it later could move the strings and leave the rows
    // with dangling names.
    for (int i = 0; i < PDC_OPTINDEX_TABLES + 2; ++i)
        names.push_back("single" + std::to_string(i));
    // Odd numbers get b and even ones z, so neighbouring rows are not in alphabetical order and a
    // lookup cannot rely on the table being sorted.
    for (int i = 0; i < PDC_OPTINDEX_ROWS + 16; ++i)
        names.push_back((i % 2 ? "b" : "z") + std::to_string(i));
    std::vector<std::vector<pdc_option_def>> singles;
    for (int i = 0; i < PDC_OPTINDEX_TABLES + 2; ++i)
        singles.push_back({{names[(size_t)i].c_str(), pdc_integerlist, 0, 1, 1, 0.0, 100.0,
                            nullptr, 0},
                           PDC_OPT_TERMINATE});
    std::vector<pdc_option_def> big;
    for (size_t i = PDC_OPTINDEX_TABLES + 2; i < names.size(); ++i)
        big.push_back({names[i].c_str(), pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0});
    big.push_back(PDC_OPT_TERMINATE);
    // Number of the last row of the big table, which has PDC_OPTINDEX_ROWS + 16 rows counted from
    // 0. The list built below expects this row to start with b, so the number must be odd and
    // PDC_OPTINDEX_ROWS even.
    const int last = PDC_OPTINDEX_ROWS + 15;
    // the results point into the tables: they go before the tables do, however the test ends
    struct Release
    {
        pdc_core *pdc;
        // Locals are destroyed in reverse order, so this object has to stay declared after names,
        // singles and big for the cleanup to run while they still exist.
        ~Release() { pdc_tmlist_cleanup(pdc); }
    } release{pdc};

    // The first round meets the tables for the first time; the later ones come back to tables that
    // others have pushed out of the index in the meantime.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        for (size_t i = 0; i < singles.size(); ++i)
        {
            pdc_option_result *r = Parse(("SINGLE" + std::to_string(i) + " 7").c_str(),
                                         singles[i].data());
            ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
            EXPECT_EQ(Values<int>(r, names[i].c_str()), std::vector<int>{7});
        }
        // The name exists in a neighbouring table that was parsed moments ago. It must stay
        // unknown here, so an index entry may not answer for a table it was not built from.
        EXPECT_EQ(Error("single0 7", singles[1].data()), "1400: Unknown option 'single0'");

        // Covers a negated name, a negated name that itself starts with no, a plain name that also
        // has a no row beside it, and a name with a leading underscore.
        pdc_option_result *r = Parse("NOKERNING nonotext text _under 3", lookup);
        ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
        EXPECT_EQ(Values<int>(r, "kerning"), std::vector<int>{0});
        EXPECT_EQ(Values<int>(r, "notext"), std::vector<int>{0});
        EXPECT_EQ(Values<int>(r, "text"), std::vector<int>{1});
        EXPECT_EQ(Values<int>(r, "_under"), std::vector<int>{3});
        EXPECT_EQ(Error("nonotex", lookup), "1400: Unknown option 'nonotex'");
        EXPECT_EQ(Error("no_under 1", lookup), "1400: Unknown option 'no_under'");

        EXPECT_EQ(Error(nullptr, kPresence), "1428: Required option 'name' is missing");
        EXPECT_EQ(Error("", kOptions), "") << "presence rules stay with their table";

        // Picks the last two rows, which lie beyond what an index holds, one with its case changed
        // and one negated. They should come out as 1 and 0.
        std::string bl = "B" + std::to_string(last) + " noz" + std::to_string(last - 1);
        r = Parse(bl.c_str(), big.data());
        ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
        EXPECT_EQ(Values<int>(r, names[names.size() - 1].c_str()), std::vector<int>{1});
        EXPECT_EQ(Values<int>(r, names[names.size() - 2].c_str()), std::vector<int>{0});
    }

    // a table made anew where an indexed one was is indexed again
    pdc_option_result *r = Parse("single9 9", singles[9].data());
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    // Overwrites the row in place, so the table keeps its address while its content changes. An
    // index recognised by address alone would still find single9 and miss other. The fixed
    // subscript 9 needs at least ten single tables, so PDC_OPTINDEX_TABLES may not drop below 8.
    singles[9][0] = {"other", pdc_integerlist, 0, 1, 1, 0.0, 100.0, nullptr, 0};
    r = Parse("other 5", singles[9].data());
    ASSERT_NE(r, nullptr) << pdc_get_errmsg(pdc);
    EXPECT_EQ(Values<int>(r, "other"), std::vector<int>{5});
    EXPECT_EQ(Error("single9 9", singles[9].data()), "1400: Unknown option 'single9'");
}

// Every allocation failure ends in the out-of-memory error, never a leak or a crash.
TEST_F(Parser, OutOfMemoryAtEveryAllocation)
{
    // The list mixes strings, a bare boolean, a split list, a number and a keyword, and gives text
    // twice, so failures also strike while a stored value is being replaced.
    ExpectOnlyOutOfMemory("text {a b} kerning classes {api=2 font 3} fontsize 3 text c color red",
                          kOptions);
}

// Tables with a bad shape do not compile: the checker says so.
constexpr pdc_option_def kNoTerminator[] = {{"a", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}};
// Needs at least two values but allows at most one.
constexpr pdc_option_def kCountsReversed[] = {{"a", pdc_integerlist, 0, 2, 1, 0.0, 1.0, nullptr, 0},
                                              PDC_OPT_TERMINATE};
constexpr pdc_option_def kRangeReversed[] = {{"a", pdc_integerlist, 0, 1, 1, 2.0, 1.0, nullptr, 0},
                                             PDC_OPT_TERMINATE};
// A keyword option has nothing to compare its value with when the table pointer is null.
constexpr pdc_option_def kKeywordWithoutTable[] = {
    {"a", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}, PDC_OPT_TERMINATE};
// A row may name one minimum version; two version flags leave it open which one applies.
constexpr pdc_option_def kTwoVersions[] = {
    {"a", pdc_booleanlist, PDC_OPTF_PDF15 | PDC_OPTF_PDF17, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
// The names differ in case alone, and since lookup ignores case the second row could not be told
// from the first.
constexpr pdc_option_def kSameNames[] = {{"Width", pdc_scalarlist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
                                         {"width", pdc_scalarlist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
                                         PDC_OPT_TERMINATE};
// The word nokerning would mean both the integer row and the negated boolean. kLookup holds a
// similar pair, notext beside text, and is not put through the checker.
constexpr pdc_option_def kNegatedClash[] = {
    {"nokerning", pdc_integerlist, 0, 1, 1, 0.0, 1.0, nullptr, 0},
    {"kerning", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
// The range runs from 0 to -1, which would be refused for an integer as in kRangeReversed. For a
// handle type the checker does not look at the range, so this table has to pass.
constexpr pdc_option_def kHandleRangeIgnored[] = {
    {"image", pdc_imagehandle, 0, 1, 1, 0.0, -1.0, nullptr, 0}, PDC_OPT_TERMINATE};
// The checker must notice the missing end row from the array size: reading past the end is not
// allowed in a constant expression and would break the build instead of giving false.
static_assert(!pdc_check_option_table(kNoTerminator));
static_assert(!pdc_check_option_table(kCountsReversed));
static_assert(!pdc_check_option_table(kRangeReversed));
static_assert(!pdc_check_option_table(kKeywordWithoutTable));
static_assert(!pdc_check_option_table(kTwoVersions));
static_assert(!pdc_check_option_table(kSameNames));
static_assert(!pdc_check_option_table(kNegatedClash));
static_assert(pdc_check_option_table(kHandleRangeIgnored));

} // namespace
