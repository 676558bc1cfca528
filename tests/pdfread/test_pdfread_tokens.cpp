// The tokenizer and the value cursor on small objects, and the decoding stages on small
// streams: each row one notation or one fault.
#include <zlib.h>

#include "reader_test_util.h"

namespace
{

using rtest::Classic;
using rtest::ReaderTest;

// These two bodies come first in nearly every Classic() call below and become objects 1 and 2,
// which is why the value under test is object 3 and the trailer says /Root 1 0 R.
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

struct Tok
{
    // The type also selects how text is compared: as a decimal integer, a real, a referenced
    // object number or raw bytes. For wex_t_bad the text is not compared, so it may be empty or
    // hold the offending word.
    int type;
    std::string text; // token text, or the value for numbers
};

using ReaderTokens = ReaderTest;

TEST_F(ReaderTokens, TokensOfEveryNotation)
{
    struct
    {
        // The input becomes the whole body of object 3 in a file of three objects. That is why 4 0
        // R and 9 0 R are out of range, while 2 5 R names an existing object with the wrong
        // generation.
        const char *input;
        std::vector<Tok> expect;
    } rows[] = {
        {"2 0 R", {{wex_t_ref, "2"}}},
        {"1 2 0 R", {{wex_t_integer, "1"}, {wex_t_ref, "2"}}},
        {"2 0 RG", {{wex_t_bad, ""}}},
        {"12 0 obj", {{wex_t_integer, "12"}, {wex_t_integer, "0"}, {wex_t_obj, "obj"}}},
        // no object, out of range, wrong generation: null
        {"0 0 R 4 0 R 2 5 R 9 0 R",
         {{wex_t_null, "null"}, {wex_t_null, "null"}, {wex_t_null, "null"}, {wex_t_null, "null"}}},
        {"/A#42 /A#4 /Type / ]",
         {{wex_t_name, "AB"}, {wex_t_name, "A#4"}, {wex_t_name, "Type"}, {wex_t_name, ""},
          {wex_t_arr_close, "]"}}},
        {"(a(b)c) (\\053) (a\\\nb) (\\n\\t\\\\) <41 4> <>",
         {{wex_t_stringv, "a(b)c"}, {wex_t_stringv, "+"}, {wex_t_stringv, "ab"},
          {wex_t_stringv, "\n\t\\"}, {wex_t_stringv, "A@"}, {wex_t_stringv, ""}}},
        {"-.5 --3 +-3 5. -3.5", {{wex_t_real, "-0.5"}, {wex_t_integer, "-3"}, {wex_t_integer, "3"},
                                 {wex_t_integer, "5"}, {wex_t_real, "-3.5"}}},
        {"99999999999999999999999", {{wex_t_integer, "9223372036854775807"}}},
        // an exponent makes one real; an "e" that begins no exponent begins the next token
        {"1e30 -2.5E-3 4e+2 7.e1 1e99 3endobj 5e 6e-x",
         {{wex_t_real, "1e30"}, {wex_t_real, "-0.0025"}, {wex_t_real, "400"}, {wex_t_real, "70"},
          {wex_t_real, "1e38"}, {wex_t_integer, "3"}, {wex_t_endobj, "endobj"},
          {wex_t_integer, "5"}, {wex_t_bad, ""}, {wex_t_integer, "6"}, {wex_t_bad, ""}}},
        {"% a comment\r 7 <4G>", {{wex_t_integer, "7"}, {wex_t_bad, ""}}},
        {"<< >> [ ] true false null streamx",
         {{wex_t_dict_open, "<<"}, {wex_t_dict_close, ">>"}, {wex_t_arr_open, "["},
          {wex_t_arr_close, "]"}, {wex_t_true, "true"}, {wex_t_false, "false"},
          {wex_t_null, "null"}, {wex_t_bad, "streamx"}}},
    };
    for (auto &r : rows)
    {
        // The newline ends the last token of the row. Without it a keyword or number could run
        // into whatever text follows the body.
        std::string body = std::string(r.input) + "\n";
        ASSERT_EQ(Open(Classic({kCatalog, kPages, body}, "/Root 1 0 R"), wex_repair_none), 0)
            << Msg();
        // Going to an object already loads its first token, so the loop checks token 0 before it
        // advances.
        ASSERT_EQ(wex_goto_object(ctx, 3), 1) << r.input;
        for (size_t i = 0; i < r.expect.size(); ++i)
        {
            const Tok &t = r.expect[i];
            ASSERT_EQ(wex_tok_type(ctx), t.type) << r.input << " token " << i;
            if (t.type == wex_t_integer)
                EXPECT_EQ(std::to_string(wex_tok_int64(ctx)), t.text) << r.input;
            else if (t.type == wex_t_real)
                EXPECT_DOUBLE_EQ(wex_tok_real(ctx), atof(t.text.c_str())) << r.input;
            else if (t.type == wex_t_ref)
                EXPECT_EQ(std::to_string(wex_tok_int(ctx)), t.text) << r.input;
            else if (t.type != wex_t_bad)
            {
                int len;
                const pdc_byte *b = wex_tok_bytes(ctx, &len);
                // The length comes from the tokenizer and not from a terminator, so an empty
                // string such as <> compares as zero bytes.
                EXPECT_EQ(std::string((const char *)b, (size_t)len), t.text) << r.input;
            }
            // No advance after the last expected token, so whatever follows the row's input is
            // never tokenized and cannot raise an error here.
            if (i + 1 < r.expect.size())
                wex_next_token(ctx);
        }
    }
    // a number with an exponent is written in plain digits; its integer part saturates
    ASSERT_EQ(Open(Classic({kCatalog, kPages, "[-2.5E-3 1.25e2 0012e1 1e30]"}, "/Root 1 0 R"),
                   wex_repair_none),
              0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    for (const char *text : {"-0.0025", "125", "120", "1000000000000000000000000000000"})
    {
        // The current token is the opening bracket at first, so the advance comes before the
        // comparison. After the loop 1e30 is still current, and the integer check that follows
        // reads that same token.
        wex_next_token(ctx);
        int len = 0;
        const pdc_byte *b = wex_tok_bytes(ctx, &len);
        EXPECT_EQ(std::string((const char *)b, (size_t)len), text);
    }
    EXPECT_EQ(wex_tok_int64(ctx), INT64_MAX);
    // -3.5 keeps its integer part with the sign; a name with a null byte is refused
    ASSERT_EQ(Open(Classic({kCatalog, kPages, "[-3.5 /A#00]"}, "/Root 1 0 R"), wex_repair_none), 0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    wex_next_token(ctx);
    // Truncation is toward zero: -3.5 gives -3, where rounding down would give -4.
    EXPECT_EQ(wex_tok_int64(ctx), -3);
    // The error comes from the advance itself, as the name is tokenized, before its text is asked
    // for.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_next_token(ctx)), 4376);
}

TEST_F(ReaderTokens, CursorFollowsReferencesAndRestoresPositions)
{
    ASSERT_EQ(Open(Classic({kCatalog, kPages, "<< /I 4 0 R /N /Nm /R -3.5 /A [1 [2] 3] /Miss 9 0 R >>",
                            "42"},
                           "/Root 1 0 R"),
                   wex_repair_none),
              0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    EXPECT_EQ(wex_cur_objid_if_object(ctx), 3);
    // Lookups start from the current dictionary, and reading a value moves the cursor on. The
    // saved position is therefore restored before most of the lookups below.
    fileloc start;
    wex_get_fileloc(ctx, &start);
    ASSERT_EQ(wex_dict_find(ctx, "I"), 1);
    // /I holds 4 0 R, and the integer comes from object 4. Afterwards the cursor is back in object
    // 3, just behind the reference, so a reference counts as one value and the next token is the
    // key /N.
    EXPECT_EQ(wex_get_int(ctx), 42);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_name) << "the token after the reference";
    wex_set_fileloc(ctx, &start);
    EXPECT_EQ(wex_cur_objid_if_object(ctx), 3);
    ASSERT_EQ(wex_dict_find(ctx, "R"), 1);
    EXPECT_EQ(wex_get_int(ctx), -3);
    wex_set_fileloc(ctx, &start);
    // Object 9 does not exist in this file of four objects, so the entry behaves as if the key
    // were absent in both lookup calls.
    EXPECT_EQ(wex_dict_get(ctx, "Miss"), 0) << "a reference to a missing object";
    wex_set_fileloc(ctx, &start);
    EXPECT_EQ(wex_dict_find(ctx, "Miss"), 0) << "read as null";
    // A path with a leading slash starts at the trailer, so it needs no restore first, although it
    // leaves the cursor in object 2.
    EXPECT_EQ(wex_goto_path(ctx, "/Root/Pages/Count"), 1);
    EXPECT_EQ(wex_get_int(ctx), 0);
    wex_set_fileloc(ctx, &start);
    ASSERT_EQ(wex_dict_find(ctx, "A"), 1);
    fileloc arr;
    wex_get_fileloc(ctx, &arr);
    // Elements count from 0 and a nested array is one element: in [1 [2] 3], index 2 is the number
    // 3. Index 3 lies past the end and gives 0 instead of an error.
    EXPECT_EQ(wex_goto_array_elem(ctx, 2), 1);
    EXPECT_EQ(wex_get_int(ctx), 3);
    wex_set_fileloc(ctx, &arr);
    EXPECT_EQ(wex_goto_array_elem(ctx, 3), 0);
    wex_set_fileloc(ctx, &start);
    // Entries count from 0 as well. Entry 0 is /I with its reference, entry 1 is /N, and the
    // cursor stops on the key rather than its value.
    EXPECT_EQ(wex_goto_dict_entry(ctx, 1), 1);
    EXPECT_STREQ(wex_tok_string(ctx), "N");
    // Object 0 is no error: the call returns 0 and leaves a null token with object number 0, so a
    // caller that ignores the result reads null rather than stale data.
    EXPECT_EQ(wex_goto_object(ctx, 0), 0);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_null);
    EXPECT_EQ(wex_cur_objid(ctx), 0);
    // The highest object is 4, so 5 is the first number past the table. Like a negative number, it
    // is answered with 0 and raises nothing.
    EXPECT_EQ(wex_goto_object(ctx, 5), 0);
    EXPECT_EQ(wex_goto_object(ctx, -1), 0);
}

std::string Hex(const pdc_byte *b, int len)
{
    std::string h;
    // Two digits and the terminating null. The digits are lower case, which matters because the
    // result is searched for as text in qpdf's output.
    char d[3];
    for (int i = 0; i < len; ++i)
    {
        snprintf(d, sizeof d, "%02x", b[i]);
        h += d;
    }
    return h;
}

// A signature's /Contents reached by a path is the stored string; any other /Contents is
// decrypted. qpdf keeps signature contents unencrypted when it encrypts, so the bytes it
// shows for each object are what both paths must give.
TEST_F(ReaderTokens, SignatureContentsReadAsStored)
{
    // Three dictionaries separate the cases: object 3 is a signature with /Contents, object 4 has
    // the same bytes but no signature keys, and object 5 is a signature without /Contents. The
    // same hex string in 3 and 4 means that a difference can come only from how each is decrypted.
    std::string plain = rtest::WriteTemp(
        "sig-plain.pdf",
        Classic({"<< /Type /Catalog /Pages 2 0 R /Sig 3 0 R /Other 4 0 R /Bare 5 0 R >>", kPages,
                 "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 10 20 30] /Contents "
                 "<3082ABCD0000> >>",
                 "<< /Contents <3082ABCD0000> >>", "<< /Type /Sig /ByteRange [0 1 2 3] >>"},
                "/Root 1 0 R"));
    ASSERT_QPDF_OK(plain);
    struct
    {
        const char *method; // qpdf's key length and options
        const char *what;
    } rows[] = {
        {"128 --use-aes=n", "RC4-128"},
        {"128 --use-aes=y", "AES-128"},
        {"256", "AES-256"},
    };
    for (auto &r : rows)
    {
        std::string enc = vtest::TempPath("sig-enc.pdf"), out;
        // qpdf refuses to write RC4 without --allow-weak-crypto. The user password is "user",
        // which is what the later calls open the file with.
        ASSERT_EQ(vtest::RunCommand("qpdf --allow-weak-crypto --encrypt user owner " +
                                        std::string(r.method) + " -- " + vtest::ShellQuote(plain) +
                                        " " + vtest::ShellQuote(enc),
                                    &out),
                  0)
            << out;
        ASSERT_EQ(vtest::RunCommand("qpdf --check --password=user " + vtest::ShellQuote(enc), &out), 0)
            << out;
        ASSERT_EQ(OpenFile(enc, wex_repair_none, "user"), 0) << Msg();
        for (const char *key : {"Sig", "Other"})
        {
            std::string path = std::string("/Root/") + key;
            ASSERT_EQ(wex_goto_path(ctx, path.c_str()), 1) << r.what << " " << key;
            // Taken before the cursor moves into /Contents, since qpdf is asked for this object by
            // number. qpdf may renumber objects when it writes, so the numbers of the plain file
            // cannot be assumed.
            int objid = wex_cur_objid(ctx);
            int found = 0;
            // Without a leading slash the path starts at the current dictionary. The result goes
            // into a variable because VTEST_ERRNUM yields the error number, which is checked
            // separately.
            ASSERT_EQ(VTEST_ERRNUM(pdc, found = wex_goto_path(ctx, "Contents")), 0) << Msg();
            ASSERT_EQ(found, 1) << r.what << " " << key;
            ASSERT_EQ(wex_tok_type(ctx), wex_t_stringv);
            int len;
            const pdc_byte *b = wex_tok_bytes(ctx, &len);
            std::string mine = Hex(b, len);
            ASSERT_EQ(vtest::RunCommand("qpdf --password=user --show-object=" +
                                            std::to_string(objid) + " " + vtest::ShellQuote(enc),
                                        &out),
                      0)
                << out;
            EXPECT_NE(out.find("/Contents <" + mine + ">"), std::string::npos)
                << r.what << " " << key << ": ours " << mine << ", qpdf " << out;
            // A check against the known input as well as qpdf: running a decryption over the
            // unencrypted signature bytes, or leaving it out for the other dictionary, would not
            // give these six bytes.
            EXPECT_EQ(mine, "3082abcd0000") << r.what << " " << key;
        }
        // The missing key has to come back as "not found" even though the dictionary looks like a
        // signature; it must not raise an error.
        ASSERT_EQ(wex_goto_path(ctx, "/Root/Bare"), 1);
        EXPECT_EQ(wex_goto_path(ctx, "Contents"), 0) << r.what << ": a signature without contents";
    }
    // unencrypted, the same paths read the strings as they stand
    ASSERT_EQ(OpenFile(plain, wex_repair_none), 0) << Msg();
    ASSERT_EQ(wex_goto_path(ctx, "/Root/Sig/Contents"), 1);
    int len;
    const pdc_byte *b = wex_tok_bytes(ctx, &len);
    EXPECT_EQ(Hex(b, len), "3082abcd0000");
}

TEST_F(ReaderTokens, ObjectHeaderOfAnotherNumberIsAFormatError)
{
    std::string doc = Classic({kCatalog, kPages, "<< >>"}, "/Root 1 0 R");
    // The replacement has the same seven characters, so no byte offset in the cross-reference
    // table shifts and the header number is the only mismatch.
    doc.replace(doc.find("3 0 obj"), 7, "7 0 obj");
    // Opening succeeds because object 3 is not needed for it; the wrong header shows only when the
    // object is visited.
    ASSERT_EQ(Open(doc, wex_repair_none), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_goto_object(ctx, 3)), 4302);
}

std::string Zlib(const std::string &s)
{
    // n is capacity on the way in and the compressed size on the way out, so the string is
    // allocated at the upper bound first and cut afterwards.
    uLongf n = compressBound(s.size());
    std::string out(n, '\0');
    compress2((Bytef *)&out[0], &n, (const Bytef *)s.data(), s.size(), 9);
    out.resize(n);
    return out;
}

// Decodes one stream object; the bytes, or the error number in *errnum.
std::string Decode(ReaderTest &t, const std::string &dict, const std::string &data, int *errnum)
{
    // /Length is computed from the data, so binary bytes, including zeros, are delimited by count
    // and a row may hold data that is cut off on purpose.
    std::string obj = "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                      data + "\nendstream";
    *errnum = t.Open(Classic({kCatalog, kPages, obj}, "/Root 1 0 R"), wex_repair_none);
    // A file that does not open has no stream to read, so the number goes back at once. Errors
    // raised while decoding are caught separately below.
    if (*errnum != 0)
        return "";
    std::string out;
    wex_context *ctx = t.ctx;
    wex_istr *s = nullptr;
    *errnum = VTEST_ERRNUM(t.pdc, {
        wex_goto_object(ctx, 3);
        s = wex_istr_open(ctx, 0);
        if (s == nullptr)
        {
            // A null stream means that the filter chain cannot be decoded, which is not an error.
            // The marker keeps it apart from a stream that opens and yields no bytes.
            out = "<none>";
        }
        else
        {
            pdc_byte buf[7]; // odd reads cross every boundary
            int n;
            while ((n = wex_istr_read(s, buf, sizeof buf)) > 0)
                out.append((char *)buf, (size_t)n);
        }
    });
    wex_istr_delete(s); // the holder releases its stream, also after an error
    return out;
}

TEST_F(ReaderTokens, DecodingStagesAndTheirFaults)
{
    std::string badsum = Zlib("checksum");
    // The last byte of zlib data belongs to its Adler-32 checksum, so flipping bits there leaves
    // the compressed text itself intact.
    badsum[badsum.size() - 1] ^= 0x55;
    // The header is valid (0x789C is 30876, or 31 * 996), so decoding gets past it and fails in
    // the first block.
    std::string corrupt("\x78\x9c\xff\xff\xff\xff", 6); // an invalid block type
    // rows of 3 bytes after a tag: tag 2 adds the row above
    std::string png = Zlib(std::string("\x00\x01\x02\x03\x02\x01\x01\x01", 8));
    // PNG defines row tags 0 to 4, so 7 is illegal. The length is explicit, as it must be for the
    // string above, which starts with a zero byte.
    std::string pngbad = Zlib(std::string("\x07\x01\x02\x03", 4));
    struct
    {
        // The Flate headers each fail for one reason. 0x789D is not a multiple of 31, while
        // 0x7918, 0x881C and 0x78BB are, so these three pass the header check and fail on the
        // method, the window size and the dictionary flag.
        std::string dict, data;
        // Worked values: in run-length data 0xFF repeats the next byte 257 - 255 = 2 times and
        // 0x00 copies one byte, hence "xxy". The count 0x05 promises six literals but two follow.
        // For the PNG row, 1 2 3 plus 1 1 1 gives 2 3 4.
        std::string expect;
        int errnum;
        const char *what;
    } rows[] = {
        {"/Filter /ASCII85Decode", "9jqo^~>", "Man ", 0, "a full group"},
        {"/Filter /ASCII85Decode", "9jqo~>", "Man", 0, "a final group of four digits"},
        {"/Filter /A85", "9j z~>", std::string("\0\0\0\0", 4), 0,
         "z drops the digits before it"},
        {"/Filter /ASCII85Decode", "9~>", "", 4302, "a final group of one digit"},
        {"/Filter /ASCII85Decode", "9jq{o^", "", 4302, "an illegal character"},
        {"/Filter /ASCIIHexDecode", "4A4>", "\x4A\x40", 0, "an odd digit count"},
        {"/Filter /AHx", "4A 4B", "\x4A\x4B", 0, "white space and no end marker"},
        {"/Filter /ASCIIHexDecode", "4G>", "", 4378, "an illegal character"},
        {"/Filter /RunLengthDecode", std::string("\xFFx\x00y\x80", 5), "xxy", 0,
         "repeat and literal runs"},
        {"/Filter /RunLengthDecode", std::string("\x05" "ab", 3), "", 4326, "a literal run cut off"},
        {"/Filter /LZWDecode", std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), "-----A---B", 0,
         "clear, literals, repeats and EOD"},
        {"/Filter /LZWDecode", std::string("\x80\x0B\x60", 3), "", 4302, "no EOD code"},
        {"/Filter /FlateDecode", badsum, "checksum", 0, "a wrong checksum is not enforced"},
        {"/Filter /FlateDecode", corrupt, "", 4204, "corrupt data"},
        {"/Filter /FlateDecode", "\x78\x9d" + Zlib("x").substr(2), "", 4204, "a wrong header check"},
        {"/Filter /FlateDecode", "\x79\x18" + Zlib("x").substr(2), "", 4204, "an unknown method"},
        {"/Filter /FlateDecode", "\x88\x1c" + Zlib("x").substr(2), "", 4204, "a window too large"},
        {"/Filter /FlateDecode", "\x78\xbb" + Zlib("x").substr(2), "", 4204, "a preset dictionary"},
        {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 >>", png,
         std::string("\x01\x02\x03\x02\x03\x04", 6), 0, "PNG Up row"},
        {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 >>", pngbad, "", 4328,
         "an illegal row tag"},
        {"/Filter /FlateDecode /DecodeParms << /Predictor 3 >>", Zlib("x"), "<none>", 0,
         "an unknown predictor cannot be decoded"},
        {"/Filter /DCTDecode", "\xFF\xD8", "", 4392, "a JPEG that ends after its start marker"},
        {"/Filter [/FlateDecode /JPXDecode]", Zlib("jpx"), "<none>", 0, "a chain ending in JPX"},
        {"/Filter [/Crypt /ASCIIHexDecode]", "41>", "A", 0, "Crypt makes no stage"},
        {"/Filter []", "raw", "raw", 0, "an empty chain"},
        {"/Filter /FlateDecode", "", "", 0, "an empty Flate stream"},
        {"/Filter [/A85 /A85 /A85 /A85 /A85 /A85 /A85 /A85 /A85 /A85 /A85]", "", "", 4302,
         "eleven filters"},
        {"/Filter /FlateDecode /DecodeParms << /BitsPerComponent 3 /Predictor 2 >>", Zlib("x"),
         "", 4302, "a bit depth of 3"},
    };
    for (auto &r : rows)
    {
        int errnum = -1;
        std::string got = Decode(*this, r.dict, r.data, &errnum);
        EXPECT_EQ(errnum, r.errnum) << r.what << ": " << Msg();
        // Bytes decoded before a fault may already be in the result, so the output is compared
        // only for rows that should succeed.
        if (r.errnum == 0)
        {
            EXPECT_EQ(got, r.expect) << r.what;
        }
    }
}

TEST_F(ReaderTokens, TwoFlateStreamsReadAtTheSameTime)
{
    std::string a = Zlib(std::string(5000, 'a')), b = Zlib(std::string(7000, 'b'));
    std::string sa = "<< /Filter /FlateDecode /Length " + std::to_string(a.size()) + " >>\nstream\n" +
                     a + "\nendstream";
    std::string sb = "<< /Filter /FlateDecode /Length " + std::to_string(b.size()) + " >>\nstream\n" +
                     b + "\nendstream";
    ASSERT_EQ(Open(Classic({kCatalog, kPages, sa, sb}, "/Root 1 0 R"), wex_repair_none), 0);
    wex_goto_object(ctx, 3);
    // The first stream stays open while the cursor moves to object 4 and a second one is opened
    // there. It must therefore keep its own place in the source and its own inflate state.
    wex_istr *s1 = wex_istr_open(ctx, 0);
    wex_goto_object(ctx, 4);
    wex_istr *s2 = wex_istr_open(ctx, 0);
    ASSERT_TRUE(s1 != nullptr && s2 != nullptr);
    std::string o1, o2;
    // One buffer serves both streams, so what the first read returns is appended before the second
    // read overwrites it.
    pdc_byte buf[100];
    int n1 = 1, n2 = 1;
    // The streams differ in length so that one ends first. With full reads of 100 bytes, s1 is
    // done after 50 rounds and s2 after 70, and s1 must go on returning 0 in between.
    while (n1 > 0 || n2 > 0)
    {
        if ((n1 = wex_istr_read(s1, buf, sizeof buf)) > 0)
            o1.append((char *)buf, (size_t)n1);
        if ((n2 = wex_istr_read(s2, buf, sizeof buf)) > 0)
            o2.append((char *)buf, (size_t)n2);
    }
    wex_istr_delete(s1);
    wex_istr_delete(s2);
    EXPECT_EQ(o1, std::string(5000, 'a'));
    EXPECT_EQ(o2, std::string(7000, 'b'));
}

TEST_F(ReaderTokens, StreamDataBeginAfterTheEndOfLine)
{
    // A carriage return followed by a line feed counts as one line end; taking only the first
    // would put a line feed in front of the data. A lone carriage return and blanks before the
    // line feed are accepted too.
    for (const char *eol : {"\r\n", "\n", "\r", "  \n"})
    {
        std::string obj = std::string("<< /Length 3 >>\nstream") + eol + "abc\nendstream";
        ASSERT_EQ(Open(Classic({kCatalog, kPages, obj}, "/Root 1 0 R"), wex_repair_none), 0);
        wex_goto_object(ctx, 3);
        wex_istr *s = wex_istr_open(ctx, 0);
        ASSERT_NE(s, nullptr);
        pdc_byte buf[8];
        // The buffer is larger than the stream, so a result of exactly 3 shows that reading stops
        // at /Length and does not run into the line end before endstream.
        EXPECT_EQ(wex_istr_read(s, buf, sizeof buf), 3);
        EXPECT_EQ(std::string((char *)buf, 3), "abc");
        wex_istr_delete(s);
    }
    ASSERT_EQ(Open(Classic({kCatalog, kPages, "<< /Length 3 >>\nstream x\nabc\nendstream"},
                           "/Root 1 0 R"),
                   wex_repair_none),
              0);
    wex_goto_object(ctx, 3);
    // Text other than white space between the keyword and the line end is a fault. It is raised
    // when the stream is opened, not by going to the object.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_istr_native(ctx)), 4374);
}

} // namespace

namespace
{

using rtest::Classic;
using rtest::ReaderTest;
using ReaderText = ReaderTest;

TEST_F(ReaderText, TextStringsConvertToUtf8)
{
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                            "[(caf\xe9) <FEFF00E900E8> (\xef\xbb\xbfok) /Na#C3#AFve 4 0 R]", "(ref\xe9)"},
                           "/Root 1 0 R"),
                   wex_repair_none),
              0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    // Steps over the opening bracket. From here each get call converts the current value and moves
    // to the next one, so the order of the checks must follow the order in the array.
    wex_next_token(ctx);
    int len;
    const char *t = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, t = wex_get_textstring(ctx, &len)), 0) << Msg();
    EXPECT_STREQ(t, "caf\xc3\xa9") << "PDFDocEncoding";
    EXPECT_STREQ(wex_get_textstring(ctx, &len), "\xc3\xa9\xc3\xa8") << "UTF-16BE";
    EXPECT_STREQ(wex_get_textstring(ctx, &len), "ok") << "UTF-8 with its mark";
    EXPECT_STREQ(wex_get_name_text(ctx, &len), "Na\xc3\xafve") << "a name is UTF-8";
    EXPECT_STREQ(wex_get_textstring(ctx, &len), "ref\xc3\xa9") << "through a reference";
    EXPECT_EQ(wex_tok_type(ctx), wex_t_arr_close);
    // The cursor now stands on the closing bracket, which is not a string, so this is an error and
    // not an empty text.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_get_textstring(ctx, &len)), 4344);
}

// Objects beyond 2 GiB of a client source: offsets stay 64-bit through the seek procedure.
struct SparseSource
{
    // head sits at offset 0 and tail at tailpos. The gap between them is never stored: it reads as
    // spaces, which are white space in PDF, so a source of 3 GiB needs only a few hundred bytes of
    // memory.
    std::string head, tail;
    int64_t tailpos, pos;
};
// Copies byte by byte from the current position and returns fewer than n bytes when the source
// ends, 0 at the end itself.
size_t SparseRead(void *opaque, void *buf, size_t n)
{
    SparseSource *s = static_cast<SparseSource *>(opaque);
    int64_t end = s->tailpos + (int64_t)s->tail.size();
    size_t k = 0;
    char *out = static_cast<char *>(buf);
    while (k < n && s->pos < end)
    {
        int64_t p = s->pos;
        out[k++] = p < (int64_t)s->head.size() ? s->head[(size_t)p]
                   : p >= s->tailpos           ? s->tail[(size_t)(p - s->tailpos)]
                                               : ' ';
        ++s->pos;
    }
    return k;
}
// The offset is absolute and not checked: a position at or past the end makes the next read return
// 0.
int SparseSeek(void *opaque, int64_t off)
{
    static_cast<SparseSource *>(opaque)->pos = off;
    return 0;
}

TEST_F(ReaderText, CallbackSourcesBeyond2GiB)
{
    SparseSource src;
    src.head = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    // 3221225477, too large for a signed 32-bit offset. The cast comes before the shift because 3
    // << 30 would overflow an int. The number has exactly ten digits, so it fills the offset field
    // of the table entry below without padding.
    src.tailpos = ((int64_t)3 << 30) + 5;
    std::string pages = "2 0 obj\n<< /Type /Pages /Kids [] /Count 7 >>\nendobj\n";
    // Each entry must be 20 bytes long, line end included. Object 1 is at offset 9, right behind
    // the nine bytes of "%PDF-1.4" and its newline.
    std::string xref = "xref\n0 3\n0000000000 65535 f\r\n0000000009 00000 n\r\n" +
                       std::to_string(src.tailpos) + " 00000 n\r\n";
    // The table directly follows the pages object, so startxref is tailpos plus the length of that
    // object and lies beyond 2 GiB too.
    src.tail = pages + xref + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" +
               std::to_string(src.tailpos + (int64_t)pages.size()) + "\n%%EOF\n";
    src.pos = 0;
    int64_t size = src.tailpos + (int64_t)src.tail.size();
    ASSERT_EQ(VTEST_ERRNUM(pdc, wex_open_source_callback(ctx, &src, size, SparseRead, SparseSeek,
                                                         nullptr, wex_repair_none)),
              0)
        << Msg();
    // The count of 7 is written only in object 2, so seeing it proves that the object was read
    // from behind the gap. /Kids is empty, so the number cannot come from counting pages.
    EXPECT_EQ(wex_get_srcfile(ctx)->pagecount, 7);
    EXPECT_EQ(wex_xref_get_pos(ctx, 2), src.tailpos);
}

TEST_F(ReaderText, PushBackSkipAndSizeEstimate)
{
    // 38 hex digits and the end marker make 39 bytes, which decode to the 19 characters
    // "0123456789abcdefghi".
    std::string body = "<< /Filter /ASCIIHexDecode /Length 39 >>\nstream\n"
                       "30313233343536373839616263646566676869>\nendstream";
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                            body},
                           "/Root 1 0 R"),
                   wex_repair_none),
              0);
    wex_goto_object(ctx, 3);
    wex_istr *s = wex_istr_open(ctx, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(wex_istr_estimate_size(s), 19u) << "39 raw bytes at half their size";
    pdc_byte buf[8];
    ASSERT_EQ(wex_istr_read(s, buf, 3), 3);
    // "012" has been read. The pushed-back bytes come first and the stream then goes on where it
    // was, so the next four are x, y, 3 and 4.
    wex_istr_unget(s, (const pdc_byte *)"xy", 2);
    ASSERT_EQ(wex_istr_read(s, buf, 4), 4);
    EXPECT_EQ(std::string((char *)buf, 4), "xy34");
    // The target is an offset in the decoded data. Pushing back moved the position back as well: 3
    // - 2 + 4 = 5, so five bytes are skipped, up to the "a" at offset 10.
    wex_istr_skip_to(s, 10);
    ASSERT_EQ(wex_istr_read(s, buf, 2), 2);
    EXPECT_EQ(std::string((char *)buf, 2), "ab");
    // The position is 12 by now. A stream only moves forward, so a smaller target is an error and
    // not a rewind.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_istr_skip_to(s, 3)), 1926) << "backwards";
    std::string many(501, 'p');
    // The room for pushed-back bytes is limited, and a request of 501 is refused with an error
    // instead of being cut short.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_istr_unget(s, (const pdc_byte *)many.data(), 501)), 1926);
    wex_istr_delete(s);
}

} // namespace

namespace
{

using rtest::Classic;
using rtest::ReaderTest;
using ReaderContents = ReaderTest;

// The contents of a page read in requests of n bytes; -1 results are written as "|".
std::string ReadContents(wex_istr *s, int n)
{
    std::string out;
    pdc_byte buf[64];
    for (;;)
    {
        // n must not exceed the 64 bytes of buf. Only 0 ends the data: a negative result marks a
        // boundary between streams, and reading goes on after it.
        int r = wex_istr_read(s, buf, n);
        if (r == 0)
            break;
        if (r < 0)
            out += "|";
        else
            out.append((char *)buf, (size_t)r);
    }
    return out;
}

TEST_F(ReaderContents, ContentStreamsJoinWithOneNewline)
{
    const std::string cat = "<< /Type /Catalog /Pages 2 0 R >>", pages = "<< /Type /Pages /Kids [] /Count 0 >>";
    // Object 3 holds "q" and object 4 decodes to "Q". The keys of object 5 give the forms a
    // contents value can take: array, single reference, empty array, array with an undecodable
    // stream, and null.
    ASSERT_EQ(Open(Classic({cat, pages, "<< /Length 1 >>\nstream\nq\nendstream",
                            "<< /Filter /ASCIIHexDecode /Length 3 >>\nstream\n51>\nendstream",
                            "<< /C1 [3 0 R 4 0 R] /C2 3 0 R /C3 [] /C4 [3 0 R 6 0 R] /C5 null >>",
                            "<< /Filter /JBIG2Decode /Length 1 >>\nstream\nx\nendstream",
                            "<< /Length 2 >>\nstream\nab\nendstream"},
                           "/Root 1 0 R"),
                   wex_repair_none),
              0)
        << Msg();
    auto at = [&](const char *key)
    {
        fileloc loc;
        wex_goto_object(ctx, 5);
        // A null value counts as absent, so only C5 expects 0. The position is saved all the same
        // and later handed to wex_istr_contents, which has to answer with a null stream.
        EXPECT_EQ(wex_dict_find(ctx, key), strcmp(key, "C5") != 0) << key;
        wex_get_fileloc(ctx, &loc);
        return loc;
    };
    // Starts at a value that neither outcome uses, so the checks for 0 and 1 show that the call
    // itself sets it.
    int bad = -1;
    fileloc c1 = at("C1");
    wex_istr *s = wex_istr_contents(ctx, &c1, &bad, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(ReadContents(s, 10), "q\nQ");
    wex_istr_delete(s);
    c1 = at("C1");
    // With the last argument 1, the end of each stream but the last is reported as a negative
    // result, so the caller can tell where one stops. With 0, as above, only the newline shows.
    s = wex_istr_contents(ctx, &c1, &bad, 1);
    EXPECT_EQ(ReadContents(s, 10), "q|\nQ") << "a boundary marker before the newline";
    wex_istr_delete(s);
    c1 = at("C1");
    // The sum of the raw /Length values, 1 + 3 = 4. The decoded, joined text would be 3 bytes, so
    // neither decoding nor the added newline enters into it.
    EXPECT_EQ(wex_contents_length(ctx, &c1), 4u);
    fileloc c2 = at("C2");
    s = wex_istr_contents(ctx, &c2, &bad, 0);
    // A single stream gets no newline, before or after. One-byte reads are the smallest request
    // possible.
    EXPECT_EQ(ReadContents(s, 1), "q");
    wex_istr_delete(s);
    fileloc c3 = at("C3");
    // A null stream alone does not tell empty contents from undecodable ones; the flag does. It
    // stays 0 here because there is simply nothing to read.
    EXPECT_EQ(wex_istr_contents(ctx, &c3, &bad, 0), nullptr);
    EXPECT_EQ(bad, 0);
    fileloc c4 = at("C4");
    // One undecodable member rejects the whole array, although object 3 alone could be read. No
    // partial contents are returned.
    EXPECT_EQ(wex_istr_contents(ctx, &c4, &bad, 0), nullptr);
    EXPECT_EQ(bad, 1) << "JBIG2 data cannot be decoded here";
    fileloc c5 = at("C5");
    EXPECT_EQ(wex_istr_contents(ctx, &c5, &bad, 0), nullptr);
    c1 = at("C1");
    // 15 is the length of the prefix with its final blank. No newline is put between the prefix
    // and the first stream, so that blank is what separates cm from q. Reads of 4 bytes cross the
    // seam.
    s = wex_istr_splice_contents(ctx, (const pdc_byte *)"1 0 0 1 5 5 cm ", 15, &c1, &bad, 0);
    EXPECT_EQ(ReadContents(s, 4), "1 0 0 1 5 5 cm q\nQ");
    wex_istr_delete(s);
}

} // namespace

namespace
{

using ReaderRect = rtest::ReaderTest;

TEST_F(ReaderRect, RectanglesAreNormalisedAndMatricesReadInOrder)
{
    ASSERT_EQ(Open(rtest::Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [] /Count 0 >>",
                                   "[[10 20 5 2.5] 4 0 R [1 2 3]]", "[1 0 0 1 7 -8]"},
                                  "/Root 1 0 R"),
                   wex_repair_none),
              0);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    wex_next_token(ctx);
    pdc_rectangle r;
    // The corners may come in any order: 10 20 5 2.5 has the right edge first and the top before
    // the bottom, and each pair is sorted into its smaller and larger value. The cursor then
    // stands on the matrix reference.
    wex_get_rect(ctx, &r);
    EXPECT_EQ(r.llx, 5);
    EXPECT_EQ(r.lly, 2.5);
    EXPECT_EQ(r.urx, 10);
    EXPECT_EQ(r.ury, 20);
    pdc_matrix m;
    // The second element is a reference, so the numbers come from object 4. e and f are the last
    // two of the six, the translation.
    wex_get_matrix(ctx, &m);
    EXPECT_EQ(m.e, 7);
    EXPECT_EQ(m.f, -8);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_arr_open) << "the token after the reference";
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_get_rect(ctx, &r)), 4339) << "three numbers";
}

} // namespace

namespace
{

using ReaderXref = rtest::ReaderTest;

TEST_F(ReaderXref, CopyStackOutputNumbersAndRedirection)
{
    ASSERT_EQ(Open(rtest::Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [] /Count 0 >>", "(three)", "(four)",
                                   "[4 0 R]"},
                                  "/Root 1 0 R"),
                   wex_repair_none),
              0);
    // last in, first out; an anchor that got further pushes is popped last
    wex_xref_enqueue(ctx, 5);
    wex_xref_enqueue(ctx, 3);
    EXPECT_EQ(wex_xref_dequeue(ctx), 3);
    // Pushed while 5 is still waiting, so 4 has to come out before it. The -1 at the end means
    // that the stack is empty.
    wex_xref_enqueue(ctx, 4);
    EXPECT_EQ(wex_xref_dequeue(ctx), 4);
    EXPECT_EQ(wex_xref_dequeue(ctx), 5);
    EXPECT_EQ(wex_xref_dequeue(ctx), -1);
    wex_xref_set_outid(ctx, 3, 77);
    EXPECT_EQ(wex_xref_get_outid(ctx, 3), 77);
    // Objects run from 0 to 5, so 6 is out of range. The output number raises an error for it,
    // while the data lookup just below answers a bad number with null.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_xref_get_outid(ctx, 6)), 1922);
    EXPECT_EQ(wex_xref_get_data(ctx, -1), nullptr);
    EXPECT_EQ(wex_xref_get_data(ctx, 6), nullptr);
    // Afterwards 0 stands for "no output number yet", so the 77 assigned above must be gone.
    wex_xref_reset_outids(ctx, 0);
    EXPECT_EQ(wex_xref_get_outid(ctx, 3), 0);

    // redirected: object 3 reads as object 4, also through a reference
    wex_src_redir(ctx, 3, 4);
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_src_redir(ctx, 6, 1)), 1926);
    // The mapping is recorded first and enabled here, before object 3 is looked up.
    wex_src_redir_enable(ctx);
    ASSERT_EQ(wex_goto_object(ctx, 3), 1);
    int len;
    const pdc_byte *b = wex_tok_bytes(ctx, &len);
    EXPECT_EQ(std::string((const char *)b, (size_t)len), "four");
    fileloc here;
    wex_get_fileloc(ctx, &here);
    // The saved position carries the number of the object actually read, 4, not the 3 that was
    // asked for.
    EXPECT_EQ(wex_fileloc_id(ctx, &here), 4);
    fileloc none;
    wex_fileloc_init(&none);
    // A position that was only initialised belongs to no object, so asking for its number is an
    // error and not 0.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_fileloc_id(ctx, &none)), 1926);
}

TEST_F(ReaderXref, ResettingKeepsLoadedObjectStreams)
{
    // The part "4 0 " says that object 4 starts at offset 0 and is four bytes long, which is why
    // /First is 4: offsets count from there, and the string begins right behind it.
    std::string data = "4 0 (in the stream)";
    std::string os = "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(data.size()) +
                     " >>\nstream\n" + data + "\nendstream";
    ASSERT_EQ(Open(rtest::XrefStreamFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [] /Count 0 >>", os},
                                         {{4, 3, 0}}),
                   wex_repair_none),
              0)
        << Msg();
    ASSERT_EQ(wex_goto_object(ctx, 4), 1);
    EXPECT_EQ(wex_cur_objid_if_object(ctx), 4);
    // Reading object 4 loaded its container, object 3, and left the data in that entry. The
    // pointer is kept to show that the reset leaves the very same block in place.
    void *loaded = wex_xref_get_data(ctx, 3);
    ASSERT_NE(loaded, nullptr);
    wex_xref_reset_outids(ctx, 0);
    EXPECT_EQ(wex_xref_get_data(ctx, 3), loaded);
    fileloc in;
    wex_get_fileloc(ctx, &in);
    EXPECT_EQ(in.fl_type, 2 + 16) << "an object-stream entry at the start of an object";
    // Moves to an ordinary object first, so the restore has to find its way back into the object
    // stream and does not merely meet a cursor that never left.
    wex_goto_object(ctx, 1);
    wex_set_fileloc(ctx, &in);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_stringv);
    EXPECT_EQ(wex_cur_objid_if_object(ctx), 4);
    // With 1 the loaded streams are released too. The pointer in loaded is stale from here on and
    // must not be used.
    wex_xref_reset_outids(ctx, 1);
    EXPECT_EQ(wex_xref_get_data(ctx, 3), nullptr);
}

} // namespace
