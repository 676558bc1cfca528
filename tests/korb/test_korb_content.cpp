// The content-stream scanner and interpreter over byte buffers: tokens, numbers, strings,
// names, inline images, operand checks and states, with the errors and their texts.
#include "korb_test_util.h"
#include "pdfread/pdp_reader.h"

namespace
{

using ContentScan = ktest::KorbTest;

// One scanned token. Text and number are recorded whatever the code is, so a test must look only
// at the one that suits the token.
struct Tok
{
    int code;
    std::string text;
    double real;
};

struct ContentTest : ktest::KorbTest
{
    // The scanner and interpreter need a live pdc and ctx, which come from loading this empty
    // one-page document. The bytes under test are passed as buffers and have nothing to do with
    // its content.
    void SetUp() override
    {
        ktest::KorbTest::SetUp();
        ktest::Doc d;
        d.Page("");
        ASSERT_EQ(Load(d.Build()), 0) << Msg();
    }
    // All tokens of the bytes, or the error raised (in *err, with its message).
    std::vector<Tok> Tokens(const std::string &bytes, int *err = nullptr, std::string *msg = nullptr)
    {
        std::vector<Tok> out;
        // The pointer is set inside the guarded call and read after it, possibly after an error
        // jump, so it must be volatile for the delete below to see it.
        pdp_scn *volatile s = nullptr;
        int e = Err(
            [&] {
                s = pdp_scn_new_buf(ctx, (const pdc_byte *)bytes.data(), bytes.size());
                // The cap ends the test even if the scanner never reports the end. The end token
                // is stored too, so a complete list finishes with pdp_eod, and empty input gives
                // exactly one token.
                for (int i = 0; i < 100; ++i)
                {
                    int t = pdp_scn_next(s);
                    out.push_back({t, std::string(pdc_bs_get_cptr(pdp_scn_text(s)), pdc_bs_length(pdp_scn_text(s))),
                                   pdp_scn_real(s)});
                    if (t == pdp_eod)
                        break;
                }
            },
            msg);
        pdp_scn_delete(s);
        if (err != nullptr)
            *err = e;
        // After an error this holds the tokens read before it.
        return out;
    }
    // The operators with their operand counts ("op/n"), or the error raised.
    std::string Ops(const std::string &bytes, int *err = nullptr, std::string *msg = nullptr)
    {
        std::string out;
        pdp_prs *volatile p = nullptr;
        int e = Err(
            [&] {
                // The parser is given the scanner, and only the parser is deleted below.
                p = pdp_prs_new(ctx, pdp_scn_new_buf(ctx, (const pdc_byte *)bytes.data(), bytes.size()), 0);
                for (int i = 0; i < 100; ++i)
                {
                    int op = pdp_prs_next_op(p);
                    if (op == pdp_eod)
                        break;
                    // The operand count describes the operator just returned, so it is read before
                    // the next step. Operands with no operator after them leave no trace: "1 2"
                    // gives an empty string.
                    out += std::string(pdp_op_name(op)) + "/" + std::to_string(pdp_prs_nargs(p)) + " ";
                }
            },
            msg);
        pdp_prs_delete(p);
        if (err != nullptr)
            *err = e;
        return out;
    }
};

using ContentTokens = ContentTest;
using ContentOps = ContentTest;

TEST_F(ContentTokens, NumbersKeywordsNamesAndStrings)
{
    struct Row
    {
        const char *in;
        // Bare numbers are operator codes, for example 48 for d and 28 for T*. The apostrophe ends
        // its token at once, whereas a double quote followed by T* forms one illegal token.
        std::vector<int> codes;
        // Expected texts are decoded: #42 in a name is B, octal \101 is A, and an odd final hex
        // digit is padded with 0, so <414> gives 0x41 0x40, "A@". A backslash before a line end
        // removes both.
        std::vector<std::string> texts; // for names, strings, keywords and illegal tokens
    } rows[] = {
        {"", {pdp_eod}, {""}},
        {"% comment without end", {pdp_eod}, {""}},
        {"d0", {48, pdp_integer, pdp_eod}, {"d", "0", ""}},
        {"xyz", {pdp_illegal, pdp_eod}, {"xyz", ""}},
        {"' \" T* '\"T*", {1, 0, 28, 1, pdp_illegal, pdp_eod}, {"'", "\"", "T*", "'", "\"T*", ""}},
        {"/A#42 / /x", {pdp_name, pdp_name, pdp_name, pdp_eod}, {"AB", "", "x", ""}},
        {"<48 6 5> <414> <>", {pdp_string, pdp_string, pdp_string, pdp_eod}, {"He", "A@", "", ""}},
        {"(a(b)c) (\\101) (x\\\r\ny) (\\n\\t)", {pdp_string, pdp_string, pdp_string, pdp_string, pdp_eod},
         {"a(b)c", "A", "xy", "\n\t", ""}},
        {"[ ] << >>", {pdp_arr_open, pdp_arr_close, pdp_dict_open, pdp_dict_close, pdp_eod}, {}},
        {". -x", {pdp_illegal, pdp_illegal, pdp_eod}, {}},
    };
    for (const Row &r : rows)
    {
        std::vector<Tok> t = Tokens(r.in);
        // Equal sizes are required before the loop indexes r.codes by token.
        ASSERT_EQ(t.size(), r.codes.size()) << r.in;
        for (size_t i = 0; i < t.size(); ++i)
        {
            EXPECT_EQ(t[i].code, r.codes[i]) << r.in << " token " << i;
            // A row with an empty text list checks codes only, and the text of integers is not
            // compared.
            if (i < r.texts.size() && t[i].code != pdp_integer)
            {
                EXPECT_EQ(t[i].text, r.texts[i]) << r.in << " token " << i;
            }
        }
    }
    std::vector<Tok> n = Tokens("5. -.5 +7 3.25 99999999999999999999999");
    // Five numbers and the end token. "5." still counts as an integer despite its point, while
    // "-.5" is a real.
    ASSERT_EQ(n.size(), 6u);
    EXPECT_EQ(n[0].code, pdp_integer);
    EXPECT_EQ(n[0].real, 5);
    EXPECT_EQ(n[1].code, pdp_real);
    EXPECT_EQ(n[1].real, -0.5);
    EXPECT_EQ(n[2].real, 7);
    EXPECT_EQ(n[3].real, 3.25);
    EXPECT_EQ(n[4].code, pdp_integer) << "a digit string beyond 64 bits saturates";
    // A wrapped value could come out small or negative; the largest signed 64-bit number is about
    // 9.2e18.
    EXPECT_GT(n[4].real, 1e18);
}

TEST_F(ContentTokens, ErrorsOfTheScanner)
{
    struct Row
    {
        const char *in;
        int err;
        // The object is -1 because the bytes come from a buffer. An illegal character is reported
        // at its own offset, an open string at its start, and a bad hex digit one past itself: G
        // is at 2, the message says 3.
        const char *msg;
    } rows[] = {
        {"{", 6404, "Illegal character '0x7B' (obj -1, offset 0)"},
        {"  )", 6404, "Illegal character '0x29' (obj -1, offset 2)"},
        {"(open", 6402, "Unexpected end of stream (obj -1, offset 0)"},
        {"<4G>", 6420, "Illegal character 0x47 in hex string (obj -1, offset 3)"},
    };
    for (const Row &r : rows)
    {
        int e = 0;
        std::string msg;
        Tokens(r.in, &e, &msg);
        EXPECT_EQ(e, r.err) << r.in;
        EXPECT_EQ(msg, r.msg) << r.in;
    }
    // These inputs raise 4302, and only a fragment of the message is compared.
    for (const char *bad : {"/a#00", "/a#zz", "> x"})
    {
        int e = 0;
        std::string msg;
        Tokens(bad, &e, &msg);
        EXPECT_EQ(e, 4302) << bad;
        EXPECT_NE(msg.find("(pp_scan"), std::string::npos) << msg;
    }
}

TEST_F(ContentOps, OperatorsOperandsAndStates)
{
    struct Row
    {
        const char *in;
        // Between BX and EX an unknown operator is dropped with its operands, so "1 2 foo 3 w"
        // leaves w with one. An inline image is reported as a single BI without operands. Its data
        // length is computed: 2 x 1 RGB pixels at 8 bits are 6 bytes, so the "EI" inside those
        // bytes does not end the image.
        const char *ops;
    } rows[] = {
        {"1 0 0 1 0 0 cm", "cm/6 "},
        {"0 0 m 10 10 l S", "m/2 l/2 S/0 "},
        {"0 0 10 10 re W n", "re/4 W/0 n/0 "},
        {"/F1 12 Tf", "Tf/2 "},
        {"[(a) 10 (b)] TJ", "TJ/1 "},
        {"BX 1 2 foo 3 w EX", "BX/0 w/1 EX/0 "},
        {"BT (x) Tj ET", "BT/0 Tj/1 ET/0 "},
        {"(x) Tj", "Tj/1 "},
        {"/P << /MCID 3 >> BDC EMC", "BDC/2 EMC/0 "},
        {"BI /W 4 /H 2 /CS /G /BPC 8 ID 12345678EI Q", "BI/0 Q/0 "},
        {"BI /W 2 /H 1 /CS /RGB /BPC 8 ID EI E\nI!EI\nQ", "BI/0 Q/0 "},
        {"BI /W 1 /H 1 /CS [/I /RGB 1 <00>] /BPC 8 ID x EI q", "BI/0 q/0 "},
        // a byte count beyond the data reads to its end (and misses the end marker)
        {"BI /W 99999 /H 99999 /CS /CMYK /BPC 16 ID xx EI q", ""},
        {"1 2", ""},
    };
    for (const Row &r : rows)
    {
        int e = 0;
        std::string msg;
        EXPECT_EQ(Ops(r.in, &e, &msg), r.ops) << r.in;
        // The row with the oversized image is picked out by its digits; it fails while BI is being
        // read, so no operator is listed.
        EXPECT_EQ(e, std::string(r.in).find("99999") == std::string::npos ? 0 : 6402) << r.in << ": " << msg;
    }
    // the array operand keeps its raw text
    pdp_prs *volatile p = nullptr;
    std::string text;
    std::string in = "[(a) 10 (b)] TJ";
    ASSERT_EQ(Err([&] {
        p = pdp_prs_new(ctx, pdp_scn_new_buf(ctx, (const pdc_byte *)in.data(), in.size()), 0);
        pdp_prs_next_op(p);
        text = pdp_prs_arg_text(p, 0);
    }), 0);
    // The opening bracket is not part of the text, but the closing one is.
    EXPECT_EQ(text, "(a) 10 (b)]");
    pdp_prs_delete(p);
    // text before any colour setting is painted with the initial colour
    struct Colour
    {
        const char *in;
        int implicit;
    } colours[] = {{"BT (x) Tj ET", 1}, {"0 g BT (x) Tj ET", 0}, {"0 0 1 1 re f", 1}, {"1 0 0 rg 0 0 1 1 re f", 0}};
    for (const Colour &c : colours)
    {
        pdp_prs *volatile q = nullptr;
        int implicit = -1;
        std::string src = c.in;
        ASSERT_EQ(Err([&] {
            q = pdp_prs_new(ctx, pdp_scn_new_buf(ctx, (const pdc_byte *)src.data(), src.size()), 0);
            // The whole content is run first, because the flag is asked for once, after the last
            // operator. It covers fills as well as text.
            while (pdp_prs_next_op(q) != pdp_eod)
                ;
            implicit = pdp_prs_implicit_color(q);
        }), 0);
        EXPECT_EQ(implicit, c.implicit) << c.in;
        pdp_prs_delete(q);
    }
}

TEST_F(ContentOps, ErrorsOfTheInterpreter)
{
    struct Row
    {
        const char *in;
        int err;
        // Offsets point at the start of the operator, not at the wrong operand: in "1 2 w" that is
        // 4. Rows with a null message check the error number only.
        const char *msg;
    } rows[] = {
        {"1 2 w", 6500, "Illegal number of arguments for operator 'w' (obj -1, offset 4)"},
        {"/a w", 6502, "Illegal argument type for operator 'w' (obj -1, offset 3)"},
        {"foo", 6400, "Illegal token 'foo' (obj -1, offset 0)"},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 n", 4302, nullptr},
        {"12 /F1 Tf", 4302, nullptr},
        {"] n", 4302, nullptr},
        {"[1 2", 6402, nullptr},
        {"1 f*", 6500, "Illegal number of arguments for operator 'f_star' (obj -1, offset 2)"},
        {"BI /W 2 /H 2 ID xx", 6402, nullptr},
    };
    for (const Row &r : rows)
    {
        int e = 0;
        std::string msg;
        // The operator list is ignored here; a wrong operand type can end in 6502, as for "/a w",
        // or in 4302, as for "12 /F1 Tf".
        Ops(r.in, &e, &msg);
        EXPECT_EQ(e, r.err) << r.in;
        if (r.msg != nullptr)
        {
            EXPECT_EQ(msg, r.msg) << r.in;
        }
    }
}

} // namespace
