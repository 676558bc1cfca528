// Lexical output: names, string literals, hexadecimal strings, file names, text strings
// and the bounded printf. Byte forms are checked on raw fragments, and the same tokens in a
// document are read back by qpdf.
#include <vector>

#include "writer_test_util.h"

namespace
{

using vtest::WriterEnv;

// The bytes one primitive writes into a raw output of the given version.
template <typename F> std::string Lex(F write, int compatibility = 170, int pdfa = 0)
{
    // The context is local, so the output lives for one call and no state passes from one case to
    // the next.
    WriterEnv w;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    // In raw mode no file header is written, so the fetched text is exactly what the primitive
    // wrote. With flush 0 the bytes stay in the buffer until Fetch takes them.
    oc.raw = 1;
    oc.flush = 0;
    oc.pdfa = pdfa;
    // The version goes both to the core context and to the output. Keep the two equal, or a
    // version-dependent case would test a mixture.
    w.pdc->compatibility = compatibility;
    pdc_init_output(&w, w.out, compatibility, &oc, nullptr);
    write(w.out);
    return w.Fetch();
}

TEST(WriterLexical, NamesEscapeEverythingOutsideRegularCharacters)
{
    struct Case
    {
        std::string name;
        std::string written;
    };
    // Each byte that needs escaping becomes # and two upper-case hex digits: the space (20) in "A
    // B#" gives #20 and the # itself gives #23. Delimiters, controls, 7F and bytes above it are
    // escaped, while ~ and ! stay as they are. An empty name is still a valid token, the slash
    // alone.
    const Case cases[] = {
        {"A B#", "/A#20B#23"},
        {"caf\xE9", "/caf#E9"},
        {"", "/"},
        {"()<>[]{}/%", "/#28#29#3C#3E#5B#5D#7B#7D#2F#25"},
        {"\t\x7F~!", "/#09#7F~!"},
    };
    for (const Case &c : cases)
    {
        std::string got =
            Lex([&](pdc_output *out) { pdc_put_pdfname(out, c.name.data(), c.name.size()); });
        EXPECT_EQ(c.written, got) << c.name;
    }
}

TEST(WriterLexical, NamesWithAZeroByteAreRefusedBeforeWriting)
{
    // No reader accepts a zero byte in a name, escaped or not.
    for (const std::string &name : {std::string("a\0b", 3), std::string("\0", 1),
                                    std::string("abc\0", 4)})
    {
        WriterEnv w;
        w.OpenRaw();
        // This gives the output known content, so that the last check can tell a refused name from
        // a partly written one.
        pdc_puts(w.out, "<<");
        EXPECT_EQ(1110, VTEST_ERRNUM(w.pdc, pdc_put_pdfname(w.out, name.data(), name.size())));
        // The message shows the zero byte as the octal escape \000. The one-byte name is picked by
        // value first, then length 3 tells "a\0b" from the four-byte "abc\0".
        EXPECT_EQ("String parameter 'name' has bad value '" +
                      std::string(name == std::string("\0", 1) ? "\\000"
                                  : name.size() == 3        ? "a\\000b"
                                                            : "abc\\000") +
                      "'",
                  pdc_get_errmsg(w.pdc));
        // Not even the slash may be out, since a lone slash would be read as an empty name and
        // shift the keys and values of the dictionary.
        EXPECT_EQ("<<", w.Fetch());
    }
}

TEST(WriterLexical, StringLiteralsEscapeParenthesesBackslashAndLineEnds)
{
    // Seven bytes: both parentheses and the backslash get a backslash in front, and CR and LF
    // become \r and \n. Raw line ends would not survive, because a PDF reader turns an unescaped
    // CR or CR LF inside a literal into LF.
    std::string s = "(a)\\b\r\n";
    std::string got = Lex([&](pdc_output *out) { pdc_put_pdfstring(out, s.data(), s.size()); });
    EXPECT_EQ("(\\(a\\)\\\\b\\r\\n)", got);
    EXPECT_EQ("()", Lex([](pdc_output *out) { pdc_put_pdfstring(out, "", 0); }));
    // Other control bytes, zero included, go out unescaped. The explicit sizes (two data bytes,
    // four with the parentheses) keep the zero from ending either string early.
    EXPECT_EQ(std::string("(\0\x01)", 4),
              Lex([](pdc_output *out) { pdc_put_pdfstring(out, "\0\x01", 2); }));
    // Hexadecimal strings use upper-case digits and no separators: 00, FF and z (7A) give 00FF7A.
    EXPECT_EQ("<00FF7A>", Lex([](pdc_output *out) { pdc_put_hexstring(out, "\0\xFFz", 3); }));
}

TEST(WriterLexical, StringLengthLimitsFollowVersionAndConformance)
{
    struct Case
    {
        const char *what;
        size_t len;
        int compatibility, pdfa;
        int errnum;
        const char *msg;
    };
    // A PDF/A output is held to 32767 bytes even at version 1.7, and PDF 1.4 to 65535. Both limits
    // are inclusive, as the cases at exactly 65535 and 32767 pass. Without PDF/A, versions 1.5 and
    // 1.7 take lengths that the other two would refuse.
    const Case cases[] = {
        {"40000 bytes in PDF 1.5", 40000, 150, 0, 0, ""},
        {"40000 bytes in PDF/A-2b", 40000, 170, 4, 1934, "Text string too long (> 32767)"},
        {"70000 bytes in PDF 1.4", 70000, 140, 0, 1934, "Text string too long (> 65535)"},
        {"65535 bytes in PDF 1.4", 65535, 140, 0, 0, ""},
        {"70000 bytes in PDF 1.7", 70000, 170, 0, 0, ""},
        {"32767 bytes in PDF/A-3u", 32767, 170, 8, 0, ""},
    };
    for (const Case &c : cases)
    {
        // Lex is no use here because it hides the context, and the error number and message are
        // read from there.
        WriterEnv w;
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.raw = 1;
        oc.flush = 0;
        oc.pdfa = c.pdfa;
        w.pdc->compatibility = c.compatibility;
        pdc_init_output(&w, w.out, c.compatibility, &oc, nullptr);
        std::string s(c.len, 'x');
        EXPECT_EQ(c.errnum, VTEST_ERRNUM(w.pdc, pdc_put_pdfstring(w.out, s.data(), s.size())))
            << c.what;
        if (c.errnum != 0)
        {
            EXPECT_STREQ(c.msg, pdc_get_errmsg(w.pdc)) << c.what;
            // The length is checked before the opening parenthesis is written, so a refused string
            // leaves no trace.
            EXPECT_EQ("", w.Fetch()) << c.what;
        }
        else
        {
            // The text is all x, which needs no escape, so the literal is longer than the input by
            // just its two parentheses.
            EXPECT_EQ(c.len + 2, w.Fetch().size()) << c.what;
        }
    }
}

TEST(WriterLexical, FileNamesInPdfAndWindowsSyntax)
{
    struct Case
    {
        std::string name;
        bool pdfsyntax;
        std::string written;
    };
    const std::string bom = "\xFE\xFF";
    // PDF syntax turns backslashes into slashes, merges doubled ones and changes a drive "C:" into
    // "/C". With a UTF-16 mark the same is done on two-byte units and the mark stays. Windows
    // syntax turns slashes into backslashes, which the literal then doubles. It also drops the
    // mark and swaps each unit to low byte first: 00 61 becomes 61 00, and 00 2F becomes 5C 00,
    // written as 5C 5C 00. A single FE is no mark and passes as a byte.
    const Case cases[] = {
        {"C:\\dir\\\\file.pdf", true, "(/C/dir/file.pdf)"},
        {"\\\\server\\share\\a.pdf", true, "(/server/share/a.pdf)"},
        {"dir/sub", true, "(dir/sub)"},
        {bom + std::string("\0C\0:\0\\\0x", 8), true,
         "(" + bom + std::string("\0/\0C\0/\0x", 8) + ")"},
        {"a/b/c.pdf", false, "(a\\\\b\\\\c.pdf)"},
        {bom + std::string("\0a\0/\0b", 6), false, std::string("(a\0\\\\\0b\0)", 9)},
        // an empty result is the empty string, never the bytes behind the scratch block
        {bom, false, "()"},
        {bom.substr(0, 1), false, "(\xFE)"},
        {bom, true, "(" + bom + ")"},
    };
    for (const Case &c : cases)
    {
        std::string got = Lex(
            [&](pdc_output *out)
            {
                if (c.pdfsyntax)
                    pdc_put_pdffilename(out, c.name.data(), c.name.size());
                else
                    pdc_put_winfilename(out, c.name.data(), c.name.size());
            });
        EXPECT_EQ(c.written, got) << c.name;
    }
}

TEST(WriterLexical, TextStringsUsePdfDocEncodingOrUtf16)
{
    struct Case
    {
        const char *text;
        bool host;
        std::string written;
    };
    // Text whose characters all have a PDFDocEncoding code takes one byte each, otherwise the
    // whole string becomes big-endian UTF-16 behind FE FF. U+1F600 needs a surrogate pair: 1F600 -
    // 10000 = F600, giving D800 + 3D = D83D and DC00 + 200 = DE00. A UTF-8 mark on the input
    // selects UTF-8 even for host text and is not written. Literals are split before an "a"
    // because it would otherwise count as a further hex digit of the escape.
    const Case cases[] = {
        {"plain", false, "(plain)"},
        {"caf\xC3\xA9", false, "(caf\xE9)"},
        {"\xEF\xBB\xBF\xCE\xB1", false, "(\xFE\xFF\x03\xB1)"},
        {"\xF0\x9F\x98\x80", false, std::string("(\xFE\xFF\xD8\x3D\xDE\x00)", 8)},
        {"caf\xE9", true, "(caf\xE9)"},
        {"\xEF\xBB\xBF\xCE\xB1", true, "(\xFE\xFF\x03\xB1)"},
        {"", false, "()"},
        // PDFDocEncoding has its own codes above 0x7F: bullet 0x80, euro 0xA0, dagger 0x81
        {"\xE2\x80\xA2 \xE2\x82\xAC\xE2\x80\xA0", false, "(\x80 \xA0\x81)"},
        // PDFDocEncoding bytes that would begin like a mark go UTF-16: "þÿa", "ï»¿x"
        {"\xC3\xBE\xC3\xBF"
         "a",
         false, std::string("(\xFE\xFF\x00\xFE\x00\xFF\x00"
                            "a)",
                            10)},
        {"\xC3\xAF\xC2\xBB\xC2\xBFx", false,
         std::string("(\xFE\xFF\x00\xEF\x00\xBB\x00\xBF\x00x)", 12)},
        {"\xEF\xBB\xBF\xC3\xBE\xC3\xBF", true, std::string("(\xFE\xFF\x00\xFE\x00\xFF)", 8)},
        {"\xC3\xBF\xC3\xBE", false, "(\xFF\xFE)"},
        // U+00AD has no code there, so the whole text goes UTF-16
        {"a\xC2\xAD", false,
         std::string("(\xFE\xFF\x00"
                     "a\x00\xAD)",
                     8)},
    };
    for (const Case &c : cases)
    {
        std::string got = Lex(
            [&](pdc_output *out)
            {
                // The host variant takes no length, so its text must end in a zero byte. Length 0
                // in the other call asks for the same treatment, as the non-empty results show.
                if (c.host)
                    pdc_put_host_textstring(out, c.text);
                else
                    pdc_put_utf8_textstring(out, c.text, 0);
            });
        EXPECT_EQ(c.written, got) << c.text;
    }
}

TEST(WriterLexical, EmptyFileNamesAreEmptyStrings)
{
    // Here the input itself is empty. In the table of file names above, a lone UTF-16 mark becomes
    // empty only in Windows syntax.
    for (bool pdfsyntax : {true, false})
    {
        std::string got = Lex(
            [&](pdc_output *out)
            {
                if (pdfsyntax)
                    pdc_put_pdffilename(out, "", 0);
                else
                    pdc_put_winfilename(out, "", 0);
            });
        EXPECT_EQ("()", got) << pdfsyntax;
    }
}

// Inputs in blocks of exactly their size, so that the sanitizers see any read past them.
TEST(WriterLexical, TextStringsStayInsideTheirInput)
{
    struct Case
    {
        const char *what;
        std::string block; // the whole input block (a host text includes its terminator)
        bool host;
        int errnum;
        std::string written;
    };
    // A cut-off UTF-8 mark is malformed UTF-8 and raises an error with nothing written. Host text
    // starting with FE FF is not taken for UTF-16: it ends at the first single zero byte and is
    // copied as it is. A search for a two-byte terminator would read 41 00 as an ordinary unit and
    // run past the block.
    const Case cases[] = {
        {"one byte of the UTF-8 mark", "\xEF", false, 1507, ""},
        {"two bytes of the UTF-8 mark", "\xEF\xBB", false, 1507, ""},
        {"host text that begins like UTF-16", std::string("\xFE\xFF\x41\0", 4), true, 0,
         "(\xFE\xFF\x41)"},
        {"host text FE FF then zero", std::string("\xFE\xFF\0", 3), true, 0, "(\xFE\xFF)"},
        {"host text of CJK units", std::string("\xFE\xFF\x4E\x2D\0", 5), true, 0,
         "(\xFE\xFF\x4E\x2D)"},
    };
    for (const Case &c : cases)
    {
        // A std::string keeps a zero byte after its data, which would hide a read one byte too
        // far. The vector holds only the bytes of the case.
        std::vector<char> block(c.block.begin(), c.block.end());
        WriterEnv w;
        w.OpenRaw();
        // The UTF-8 blocks have no terminator, so their length must be passed. Length 0 would make
        // the writer look for a zero byte outside the block.
        EXPECT_EQ(c.errnum, VTEST_ERRNUM(w.pdc, {
                      if (c.host)
                          pdc_put_host_textstring(w.out, block.data());
                      else
                          pdc_put_utf8_textstring(w.out, block.data(), block.size());
                  })) << c.what;
        EXPECT_EQ(c.written, w.Fetch()) << c.what;
    }
}

TEST(WriterLexical, PrintfIsBoundedTo4096Bytes)
{
    // 4095 characters and the terminating zero make exactly 4096 bytes, the longest result that
    // passes.
    std::string fits(4095, 'y');
    EXPECT_EQ(fits, Lex([&](pdc_output *out) { pdc_printf(out, "%s", fits.c_str()); }));
    EXPECT_EQ("%100", Lex([](pdc_output *out) { pdc_printf(out, "%%%d", 100); }));
    WriterEnv w;
    w.OpenRaw();
    // One character more would need 4097 bytes with its terminator. The call raises an error
    // instead of cutting the text short.
    std::string big(4096, 'y');
    EXPECT_EQ(1909, VTEST_ERRNUM(w.pdc, pdc_printf(w.out, "%s", big.c_str())));
    EXPECT_STREQ("Buffer overflow in formatting function", pdc_get_errmsg(w.pdc));
}

TEST(WriterLexical, NumbersTakeTheirPdfForm)
{
    struct Case
    {
        double value;
        const char *written;
    };
    // Here %f is not the one of the C library, which would print 72.000000 and 0.333333. Trailing
    // zeros are dropped, 1/3 keeps four decimals, and 123456.5 is rounded to an integer. PDF has
    // no exponent form, so 1e-7 becomes 0, and negative zero loses its sign.
    const Case cases[] = {
        {72.0, "72"},          {0.5, "0.5"}, {-0.0, "0"},          {-1.25, "-1.25"},
        {1.0 / 3.0, "0.3333"}, {1e-7, "0"},  {123456.5, "123457"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.written, Lex([&](pdc_output *out) { pdc_printf(out, "%f", c.value); }))
            << c.value;
    }
    // Each number is shortened by itself, so 595.28 keeps its two decimals beside a plain 0. The
    // spaces come from the format string.
    EXPECT_EQ(
        "0 0 595.28 841.89 re",
        Lex([](pdc_output *out) { pdc_printf(out, "%f %f %f %f re", 0.0, 0.0, 595.28, 841.89); }));
}

TEST(WriterLexical, QpdfReadsTheTokensBack)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    int info = pdc_begin_obj(w.out, 0);
    pdc_puts(w.out, "<<");
    // Length 0 means that the text ends at its zero byte, so the full name and strings are
    // expected below. This works only for data without zero bytes.
    pdc_put_pdfname(w.out, "A B#", 0);
    // No space is needed after the name, because the opening parenthesis ends it.
    pdc_put_pdfstring(w.out, "(a)\\b\r\n", 0);
    pdc_puts(w.out, "/Title");
    pdc_put_utf8_textstring(w.out, "\xCE\xB1 caf\xC3\xA9", 0);
    pdc_puts(w.out, "/Subject");
    pdc_put_utf8_textstring(w.out, "\xE2\x80\xA2 \xE2\x82\xAC", 0);
    pdc_puts(w.out, "/Hex");
    pdc_put_hexstring(w.out, "\x01\xAB", 2);
    pdc_puts(w.out, ">>");
    pdc_end_obj(w.out);
    std::string path = vtest::WriteTemp("lexical.pdf", vtest::FinishDoc(w, "", info));
    ASSERT_QPDF_OK(path);
    std::string shown = vtest::Qpdf("--show-object=" + std::to_string(info), path);
    // qpdf decodes the name to "A B#" and the string to its seven bytes.
    EXPECT_NE(std::string::npos, shown.find("/A#20B# (\\(a\\)\\\\b\\r\\n)")) << shown;
    // qpdf prints hexadecimal strings in lower case, so the digits differ from the written 01AB
    // only in case.
    EXPECT_NE(std::string::npos, shown.find("/Hex <01ab>")) << shown;
    // PDFDocEncoding codes of bullet and euro, not UTF-16
    EXPECT_NE(std::string::npos, shown.find("/Subject <8020a0>")) << shown;
    // Alpha (U+03B1) has no PDFDocEncoding code, so the entire title is UTF-16: the mark feff,
    // 03b1, then the space, c, a, f and é as two bytes each.
    EXPECT_NE(std::string::npos, shown.find("/Title <feff03b1002000630061006600e9>")) << shown;
}

} // namespace
