// Source streams the importer must not take at their word: metadata left in clear text by
// an encrypted file, lengths that are wrong, references that lead to references, contents
// that inflate beyond what a scan reads. Every output is judged by qpdf, the content by
// pdftotext.
#include "wex_test_util.h"
#include "lin_test_util.h"

#include <string.h>
#include <zlib.h>

namespace
{

using Hostile = vtest::DocTest;

std::string Q(const std::string &s)
{
    return vtest::ShellQuote(s);
}

// The Dublin Core namespace, given together with the prefix dc to both metadata packets.
const std::string kDc = "http://purl.org/dc/elements/1.1/";

// The stream at `path` of document `doc` as the client gets it, or "error N".
std::string KorbStream(PDF *p, int doc, const char *path)
{
    // Starts empty and ends as either the data or the error text, so a caller that searches it for
    // a marker fails with the error number in its message.
    std::string r;
    PDF_TRY(p)
    {
        int len = 0;
        const char *d = PDF_korb_get_stream(p, doc, &len, "", path);
        // Taken by count, since stream data may hold NUL bytes that would end a C string early.
        r.assign(d, (size_t)len);
    }
    PDF_CATCH(p)
    {
        r = "error " + std::to_string(PDF_get_errnum(p));
    }
    return r;
}

// A page whose form XObject carries a metadata stream of its own, and the catalog's metadata.
std::string MetadataSource()
{
    // The two packets hold different elements, dc:format in the catalog's and dc:source in the
    // form's, so a match tells which of them was read. The form is reached through the page's /X1,
    // so its packet travels with the page into the output.
    const std::string form = "0 0 m 100 100 l S";
    return wtest::WriteObjects(
        "meta-src.pdf", "1.6",
        {"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 7 0 R "
         "/Resources << /XObject << /X1 5 0 R >> >> >>",
         wtest::Metadata("dc", kDc, "<dc:format>application/pdf</dc:format>"),
         "<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Metadata 6 0 R /Length " +
             std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
         wtest::Metadata("dc", kDc, "<dc:source>form-packet</dc:source>"),
         "<< /Length 8 >>\nstream\n/X1 Do\n\nendstream"},
        "/Root 1 0 R");
}

// Each row encrypts the same source with qpdf, reads the catalog's packet through the object
// query, then places the page into a plain and an encrypted output. The packet must read the same
// whether the source encrypts its metadata or not: decrypting clear text would garble it just as
// surely as leaving encrypted text alone.
TEST_F(Hostile, ClearTextMetadataOfAnEncryptedSourceIsReadAsItIs)
{
    std::string src = MetadataSource();
    struct
    {
        // `qpdf` holds the key length and the options that follow it on the command line; `plain`
        // is the value the object query must give for encrypt/plainmetadata.
        const char *what, *qpdf;
        int plain;
    } rows[] = {
        {"RC4 128, clear-text metadata", "128 --use-aes=n --cleartext-metadata", 1},
        {"AES-128, clear-text metadata", "128 --use-aes=y --cleartext-metadata", 1},
        {"AES-256, clear-text metadata", "256 --cleartext-metadata", 1},
        {"AES-128, metadata encrypted", "128 --use-aes=y", 0},
        {"AES-256, metadata encrypted", "256", 0},
    };
    int i = 0;
    for (const auto &r : rows)
    {
        std::string enc = Path("meta-enc" + std::to_string(i) + ".pdf");
        // The user password is u and the owner password o; the source is opened with u further
        // down. --allow-weak-crypto is there for the RC4 row, as qpdf can refuse to write such
        // files without it.
        wtest::Run("qpdf --allow-weak-crypto --encrypt u o " + std::string(r.qpdf) + " -- " +
                   Q(src) + " " + Q(enc));
        int doc = wtest::OpenWex(p, enc, "password=u");
        ASSERT_GE(doc, 0) << r.what << ": " << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_korb_get_number(p, doc, "encrypt/plainmetadata"), r.plain) << r.what;
        std::string xmp = KorbStream(p, doc, "/Root/Metadata");
        EXPECT_NE(xmp.find("<dc:format>application/pdf</dc:format>"), std::string::npos)
            << r.what << ": " << xmp.substr(0, 80);
        std::string xml = Path("meta" + std::to_string(i) + ".xmp");
        // WriteTemp is given the bare file name, so the directory is cut off. xmllint then reads
        // the full path, which relies on Path and WriteTemp using the same directory.
        rtest::WriteTemp(xml.substr(xml.rfind('/') + 1), xmp);
        wtest::Run("xmllint --noout " + Q(xml));
        PDF_close_wex_document(p, doc);

        // the form's packet reaches the copy readable, in a plain and in an encrypted output
        for (const char *docopts : {"", "userpassword=a masterpassword=b"})
        {
            // The "e" keeps the encrypted output apart from the plain one of the same row.
            std::string out = Path("meta-out" + std::to_string(i) + (docopts[0] ? "e" : "") + ".pdf");
            EXPECT_EQ(wtest::PlaceOne(enc, out, docopts, "", "", 300, 200, nullptr, "password=u"), "")
                << r.what;
            std::string qdf = out + ".qdf", msg;
            // b is the master password of the encrypted output; the plain output needs none.
            EXPECT_EQ(vtest::RunCommand("qpdf --password=b --check " + Q(out), &msg), 0)
                << r.what << "\n" << msg;
            EXPECT_EQ(msg.find("WARNING"), std::string::npos) << r.what << "\n" << msg;
            // Decrypted and in qdf form, with no object streams, the file holds its streams
            // uncompressed, so the packet can be found by a plain search of the bytes.
            vtest::RunCommand("qpdf --password=b --decrypt --qdf --object-streams=disable " + Q(out) +
                                  " " + Q(qdf),
                              &msg);
            EXPECT_NE(vtest::ReadFile(qdf).find("<dc:source>form-packet</dc:source>"),
                      std::string::npos)
                << r.what << " " << docopts;
        }
        ++i;
    }
}

// A page whose /Resources reach the font through `links` objects of nothing but a reference;
// `loop` makes the last one point back at the first.
std::string ChainSource(const std::string &name, int links, bool loop)
{
    const std::string content = "BT /F1 24 Tf 20 100 Td (Chained) Tj ET";
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources 5 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    // Objects 1 to 4 are fixed, the chain starts at 5, and the resources and the font follow it.
    // With 2 links, object 5 is "6 0 R", object 6 is "7 0 R", object 7 the resources and object 8
    // the font.
    int first = 5, dict = first + links;
    // With `loop` the last link names `first` instead: 2 links give 5 to 6 and 6 to 5, 1 link
    // gives 5 to itself. The resources are still written but can no longer be reached from the
    // page.
    for (int i = 0; i < links; ++i)
        objs.push_back(std::to_string(loop && i == links - 1 ? first : first + i + 1) + " 0 R");
    objs.push_back("<< /Font << /F1 " + std::to_string(dict + 1) + " 0 R >> >>");
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return wtest::WriteObjects(name, "1.4", objs, "/Root 1 0 R");
}

TEST_F(Hostile, ReferencesToReferencesAreFollowedAShortWay)
{
    // The lengths lie on both sides of WEX_MAX_CHAIN: one less is still followed to the font, five
    // more is not. `text` says whether the page text must survive.
    struct
    {
        const char *what;
        int links;
        bool loop, text;
    } rows[] = {
        {"one object holding a reference", 1, false, true},
        {"a chain as long as is followed", WEX_MAX_CHAIN - 1, false, true},
        {"a chain too long reads as null", WEX_MAX_CHAIN + 5, false, false},
        {"two objects referring to each other", 2, true, false},
        {"an object referring to itself", 1, true, false},
    };
    int i = 0;
    for (const auto &r : rows)
    {
        std::string src = ChainSource("chain" + std::to_string(i) + ".pdf", r.links, r.loop);
        for (const char *docopts : {"", "optimize=true", "optimize=true linearize=true"})
        {
            // The length of the options serves as a file name suffix: 0, 13 and 28 for the three
            // strings, so no output overwrites another. New option strings need lengths of their
            // own.
            std::string out =
                Path("chain" + std::to_string(i) + "-" + std::to_string(strlen(docopts)) + ".pdf");
            // Placing must succeed in every row, even for loops and chains that are cut: the page
            // loses its font and so its text, but the output stays valid.
            ASSERT_EQ(wtest::PlaceOne(src, out, docopts, "", ""), "") << r.what << " " << docopts;
            EXPECT_QPDF_OK(out) << r.what << " " << docopts;
            if (strstr(docopts, "linearize") != nullptr)
            {
                EXPECT_EQ(ltest::LinearizationProblems(out), "") << r.what;
            }
            EXPECT_EQ(vtest::PdfToText(out).find("Chained") != std::string::npos, r.text)
                << r.what << " " << docopts;
        }
        ++i;
    }
}

// A page whose content stream states `length` (text of the data's own size with "exact").
std::string LengthSource(const std::string &name, const std::string &length)
{
    // The content is 39 bytes long. A stated length of 12 ends right after "BT /F1 24 Tf", before
    // any text is shown, and 120 runs past endstream.
    const std::string content = "BT /F1 24 Tf 20 100 Td (Measured) Tj ET";
    std::string len = length == "exact" ? std::to_string(content.size()) : length;
    return wtest::WriteObjects(
        name, "1.4",
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
         "/Resources << /Font << /F1 6 0 R >> >> >>",
         "<< /Length " + len + " >>\nstream\n" + content + "\nendstream",
         "(source-tail-marker)", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        "/Root 1 0 R");
}

// The wrong lengths are mended without an error in the default import; the same source is then
// placed once more with wexstrict=true.
TEST_F(Hostile, ContentWithAWrongLengthIsCopiedUpToEndstream)
{
    struct
    {
        const char *what, *length;
    } rows[] = {
        {"a length that is right", "exact"},
        {"a length running into the next object", "120"},
        {"a length that stops in the text", "12"},
        {"a length of zero", "0"},
    };
    int i = 0;
    for (const auto &r : rows)
    {
        std::string src = LengthSource("len" + std::to_string(i) + ".pdf", r.length);
        for (const char *docopts : {"", "linearize=true"})
        {
            std::string out =
                Path("len" + std::to_string(i) + "-" + std::to_string(strlen(docopts)) + ".pdf");
            ASSERT_EQ(wtest::PlaceOne(src, out, docopts, "", ""), "") << r.what << " " << docopts;
            EXPECT_QPDF_OK(out) << r.what << " " << docopts;
            if (docopts[0] != 0)
            {
                EXPECT_EQ(ltest::LinearizationProblems(out), "") << r.what;
            }
            EXPECT_NE(vtest::PdfToText(out).find("Measured"), std::string::npos) << r.what;
            // No object of the source refers to the marker string, object 5, so it could get into
            // the output only with bytes read beyond the content stream.
            EXPECT_EQ(vtest::ReadFile(out).find("source-tail"), std::string::npos)
                << r.what << ": the source's own bytes after the stream";
        }
        // the strict import refuses the wrong length
        std::string strict = wtest::PlaceOne(src, Path("len-strict.pdf"), "", "wexstrict=true", "");
        // The text from PlaceOne starts with the error number and is empty on success, so its
        // first four characters are either "4312" or nothing.
        EXPECT_EQ(strict.substr(0, 4), strcmp(r.length, "exact") == 0 ? "" : "4312") << r.what;
        ++i;
    }
}

TEST_F(Hostile, ALengthThatReadsAsNullIsReplacedOnce)
{
    // the form's /Length refers to object 9, which the file does not hold
    const std::string form = "BT /F1 24 Tf 20 100 Td (Measured) Tj ET";
    // The list ends at object 6, so the form's /Length 9 0 R leads nowhere, while the page's own
    // content states its 6 bytes correctly.
    std::string file = rtest::Classic(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
         "/Resources << /XObject << /X1 6 0 R >> >> >>",
         "<< /Length 6 >>\nstream\n/X1 Do\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources << /Font << /F1 5 0 R "
         ">> >> /Length 9 0 R >>\nstream\n" + form + "\nendstream"},
        "/Root 1 0 R");
    std::string rebuilt = file;
    // "startxref" and its line end take 10 characters, so this overwrites the first digit of the
    // offset. One digit for one digit leaves the file size and the other offsets as they are.
    // rfind picks the last startxref, the one readers start from.
    rebuilt.replace(rebuilt.rfind("startxref\n") + 10, 1, "9");
    struct
    {
        const char *what;
        std::string bytes;
        const char *err;
    } rows[] = {
        {"the table rebuilt: the measured length, written once", rebuilt, ""},
        {"the table intact: measured as well", file, ""},
    };
    int i = 0;
    for (const auto &r : rows)
    {
        std::string src = wtest::WriteBytes("nulllen" + std::to_string(i) + ".pdf", r.bytes);
        std::string out = Path("nulllen-out" + std::to_string(i) + ".pdf");
        std::string err = wtest::PlaceOne(src, out, "", "", "");
        EXPECT_EQ(err.substr(0, 4), r.err) << r.what << ": " << err;
        if (r.err[0] == 0)
        {
            EXPECT_QPDF_OK(out) << r.what;
            EXPECT_NE(vtest::PdfToText(out).find("Measured"), std::string::npos) << r.what;
            // A reference to an object that does not exist reads as null; copied as it reads, it
            // would leave this entry in the stream dictionary.
            EXPECT_EQ(vtest::ReadFile(out).find("/Length null"), std::string::npos) << r.what;
        }
        ++i;
    }
}

} // namespace

namespace
{

// Contents that decode to more white space than a scan reads, then paint.
std::string SpacesBomb()
{
    // The stream is compressed piece by piece: one block of 1 MiB of spaces is fed 260 times, so
    // 260 MiB of content is never held in memory, only its compressed form. The path operators
    // come last, behind all the spaces.
    z_stream z;
    // Zeroed allocator fields make deflateInit use zlib's default memory functions.
    memset(&z, 0, sizeof z);
    EXPECT_EQ(deflateInit(&z, 1), Z_OK);
    std::string spaces(1 << 20, ' '), data;
    unsigned char buf[1 << 16];
    for (int i = 0; i <= 260; ++i)
    {
        std::string tail = "0 0 m 10 10 l S";
        // Both choices are strings of the same type, so the reference binds to one of them without
        // copying the block.
        const std::string &in = i < 260 ? spaces : tail;
        z.next_in = (Bytef *)in.data();
        z.avail_in = (uInt)in.size();
        int flush = i < 260 ? Z_NO_FLUSH : Z_FINISH;
        // A full buffer may mean that more output is waiting, so deflate is called again until it
        // leaves room. By then it has also taken in the whole block, and next_in can move on.
        do
        {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            data.append((const char *)buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return data;
}

// compress replaces the capacity in `n` by the size written, to which the string is then cut.
std::string Deflated(const std::string &text)
{
    uLongf n = compressBound((uLong)text.size());
    std::string out(n, '\0');
    compress((Bytef *)&out[0], &n, (const Bytef *)text.data(), (uLong)text.size());
    out.resize(n);
    return out;
}

// The answers to "isempty" and "pages[0]/isempty" for page 1 of `src`, which is then placed
// into `out`; "error N: ..." when a call raises.
std::string EmptinessAnswer(const std::string &src, const char *policy, const std::string &out)
{
    PDF *p = PDF_new();
    std::string answer;
    PDF_TRY(p)
    {
        // Set on the library object before the document is opened, so both ways of asking run
        // under the policy being tested.
        PDF_set_option(p, policy);
        PDF_begin_document(p, out.c_str(), 0, "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        PDF_begin_page_ext(p, 200, 200, "");
        int pg = PDF_open_wex_page(p, doc, 1, "");
        int len = 0;
        answer = PDF_get_wex_parameter(p, "isempty", doc, pg, 0, &len);
        EXPECT_EQ((int)answer.size(), len);
        // the object query answers as a boolean: only blank contents are empty
        answer += PDF_korb_get_number(p, doc, "pages[0]/isempty") == 1 ? " 1" : " 0";
        // Placing comes after both questions, so it also shows that a scan that failed leaves the
        // page usable.
        PDF_fit_wex_page(p, pg, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        // Replaces whatever was gathered so far, so an error in any call, even a late one, makes
        // the row fail.
        answer = "error " + std::to_string(PDF_get_errnum(p)) + ": " + PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return answer;
}

// Whether a page is empty is a question about a document already open: contents that cannot
// be read through (a bomb stopped at the scan's size limit, a broken Flate stream, predictor
// values no row fits, a filter the reader lacks) answer "unknown", and not empty to the
// object query, under either error policy; the page is still placed. Readable contents
// answer as they are.
TEST(HostileScan, EmptinessOfUnreadableContentsIsUnknown)
{
    std::string broken = Deflated("0 0 m 10 10 l S");
    // The two bytes of the zlib header stay, and the first six after it become 0xff. The lowest
    // three bits then announce a block of the reserved type 3, which inflate rejects. The length
    // does not change.
    broken.replace(2, 6, "\xff\xff\xff\xff\xff\xff");
    // `dict` is the stream dictionary without /Length, which is added from the size of `data`; the
    // stated length is therefore right, and only the decoding can go wrong.
    struct Row
    {
        const char *what;
        std::string dict, data;
        const char *answer;
    } rows[] = {
        {"a bomb of spaces", "/Filter /FlateDecode", SpacesBomb(), "unknown 0"},
        {"a broken Flate stream", "/Filter /FlateDecode", broken, "unknown 0"},
        {"predictor rows of no size", "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 0 >>",
         Deflated("  "), "unknown 0"},
        {"a filter the reader lacks", "/Filter /JBIG2Decode", "xx", "unknown 0"},
        {"spaces and comments", "/Filter /FlateDecode", Deflated(" \n% note\r\t "), "true 1"},
        {"a path", "", "0 0 m 10 10 l S", "false 0"},
    };
    for (const char *policy : {"errorpolicy=return", "errorpolicy=exception"})
        for (const Row &r : rows)
        {
            SCOPED_TRACE(std::string(r.what) + ", " + policy);
            std::string src = wtest::WriteObjects(
                "isempty.pdf", "1.4",
                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                 "<< " + r.dict + " /Length " + std::to_string(r.data.size()) + " >>\nstream\n" +
                     r.data + "\nendstream"},
                "/Root 1 0 R");
            std::string out = vtest::TempPath("isempty-out.pdf");
            std::string answer = EmptinessAnswer(src, policy, out);
            EXPECT_EQ(r.answer, answer);
            // Checked in every row: contents that could not be scanned must still give a valid
            // output file.
            EXPECT_QPDF_OK(out);
        }
}

} // namespace
