// Metadata streams through the writer, read back by qpdf and poppler, and packet digests.
#include "xmp_test_util.h"

#include "../output/writer_test_util.h"
#include "output/pdc_digest.h"

namespace
{

using vtest::XmpTest;
using XmpStreamTest = XmpTest;

// The flags select the writing function as well as the output: given_numbers is looked at first,
// and only then is compress compared with the state's own setting.
struct StreamCase
{
    const char *name;
    bool compress;
    bool unencrypted;
    const char *masterpassword; // encrypts the document when set
    bool given_numbers;         // object and length numbers given, as linearization does
};

// A one-page document whose catalog refers to the packet's metadata stream.
std::string DocumentWithMetadata(pdc_xmp *state, const StreamCase &c, int *objnum)
{
    vtest::WriterEnv w;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.masterpassword = c.masterpassword;
    // The metadata object is written in a first guarded step, since the catalog written in the
    // second step needs its number.
    int err = VTEST_ERRNUM(w.pdc, {
        vtest::OpenDoc(w, oc, 170);
        pdc_set_compresslevel(w.out, 6);
        if (c.given_numbers)
        {
            *objnum = pdc_alloc_id(w.out);
            // The caller allocates both numbers before the stream is written. The returned length
            // is expected to be that of the packet text.
            int lengthid = pdc_alloc_id(w.out);
            size_t len = pdc_xmp_write_linearized_metadata(w.pdc, w.out, state, c.unencrypted,
                                                           *objnum, lengthid);
            EXPECT_EQ(len, strlen(pdc_xmp_get_xmlpacket(state, nullptr)));
        }
        else if (pdc_xmp_get_compress(state) == c.compress)
            *objnum = pdc_xmp_write_packet_stream(state, w.out, c.unencrypted, nullptr);
        else
            *objnum = pdc_xmp_write_metadata_stream(
                w.out, c.unencrypted, c.compress, pdc_xmp_get_xmlpacket(state, nullptr),
                strlen(pdc_xmp_get_xmlpacket(state, nullptr)), 0, 0, nullptr);
    });
    // A fatal ASSERT can't be used in a function that returns a value, so an error is only
    // recorded and the function goes on.
    EXPECT_EQ(err, 0) << pdc_get_errmsg(w.pdc);
    std::string pdf;
    // The page numbers are allocated ahead of their objects so that the catalog can refer to them.
    // The text is fetched only after the output is closed; if an earlier call raises an error, pdf
    // stays empty.
    err = VTEST_ERRNUM(w.pdc, {
        int catalog = pdc_begin_obj(w.out, 0);
        int pages = pdc_alloc_id(w.out);
        int page = pdc_alloc_id(w.out);
        int contents = pdc_alloc_id(w.out);
        pdc_printf(w.out, "<</Type/Catalog/Pages %d 0 R", pages);
        pdc_objref(w.out, "/Metadata", *objnum);
        pdc_puts(w.out, ">>");
        pdc_end_obj(w.out);
        vtest::WriteOnePageTree(w.out, pages, page, contents,
                                "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
        pdc_begin_stream_dict(w.out, contents, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
        pdc_begin_stream_data(w.out);
        pdc_puts(w.out, "BT /F1 12 Tf 72 700 Td (XMP) Tj ET\n");
        pdc_end_stream_object(w.out, nullptr);
        pdc_write_xref_trailer(w.out, -1, catalog);
        pdc_close_output(w.out, 0);
        pdf = w.Fetch();
    });
    EXPECT_EQ(err, 0) << pdc_get_errmsg(w.pdc);
    return pdf;
}

TEST_F(XmpStreamTest, MetadataStreamsReadByQpdfAndPoppler)
{
    // NewState() would create a state without identifiers, whereas this test wants the ordinary
    // creation. The pointer is cleared first so that TearDown() doesn't release the old state
    // again if creation fails.
    pdc_xmp_delete(xmp);
    xmp = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, xmp = pdc_xmp_create_packet(pdc, PDC_XMP_DOCUMENT, 1, 2, false)),
              0);
    ASSERT_EQ(Add("dc", "Title", "Metadata test"), 0);
    ASSERT_EQ(Add("pdf", "Producer", "Vellox"), 0);
    // The packet is serialised once, before the loop, and this text is the yardstick for all the
    // cases.
    std::string packet = Packet();
    ASSERT_TRUE(vtest::WellFormed(packet));
    // Writing finishes a state once: the packet stays what it was.
    pdc_xmp_set_compress(xmp, pdc_true);
    // As the state is set to compress, only the "compressed" case goes through
    // pdc_xmp_write_packet_stream. The three uncompressed cases without given numbers pass their
    // own setting to pdc_xmp_write_metadata_stream, and the last case takes the linearized path.
    StreamCase cases[] = {
        {"plain", false, false, nullptr, false},
        {"compressed", true, false, nullptr, false},
        {"encrypted document, metadata in the clear", false, true, "master", false},
        {"encrypted document and metadata", false, false, "master", false},
        {"numbers given", false, false, nullptr, true},
    };
    for (const StreamCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        int objnum = 0;
        std::string pdf = DocumentWithMetadata(xmp, c, &objnum);
        // The flags make the file names distinct: the case with metadata in the clear gives
        // metadata-peu.pdf, and the last one metadata-pn.pdf.
        std::string path = vtest::WriteTemp(
            std::string("metadata-") + (c.compress ? "z" : "p") + (c.masterpassword ? "e" : "") +
                (c.unencrypted ? "u" : "") + (c.given_numbers ? "n" : "") + ".pdf",
            pdf);
        EXPECT_QPDF_OK(path);
        std::string dict = vtest::Qpdf("--show-object=" + std::to_string(objnum), path);
        EXPECT_NE(dict.find("/Type /Metadata"), std::string::npos) << dict;
        EXPECT_NE(dict.find("/Subtype /XML"), std::string::npos) << dict;
        // Comparing with the flag checks both directions: the filter must be there when asked for
        // and absent otherwise.
        EXPECT_EQ(dict.find("/FlateDecode") != std::string::npos, c.compress) << dict;
        // Only in the "plain" and "numbers given" cases is the packet looked for in the raw bytes
        // of the file.
        if (!c.compress && !c.masterpassword)
        {
            // The dictionary as written: the length object first, then the keys.
            std::string obj = std::to_string(objnum) + " 0 obj\n<</Length ";
            size_t at = pdf.find(obj);
            ASSERT_NE(at, std::string::npos);
            // The number of the length object isn't known here. Both searches start at the object,
            // so equal positions mean that the keys and the packet directly follow the first
            // reference, which is the length.
            EXPECT_EQ(
                pdf.find(" 0 R/Type/Metadata/Subtype/XML>>\nstream\n" + packet + "\nendstream", at),
                pdf.find(" 0 R", at));
        }
        // No password is passed, so the encrypted documents must open without one and still yield
        // the exact packet.
        vtest::ShellResult meta = vtest::Shell("pdfinfo -meta " + vtest::ShellQuote(path));
        EXPECT_EQ(meta.rc, 0) << meta.out;
        EXPECT_NE(meta.out.find(packet), std::string::npos) << meta.out;
    }
}

// The PDF/A level is decided first: level 3 gives 3338 whatever the second argument is. Only at
// level 0 does that argument matter, giving 2756 when true and 0, no error, when false.
TEST(XmpStream, CompressedMetadataRefusals)
{
    // Every PDF/A level forbids a filter on the metadata stream.
    for (int level = 1; level <= 8; ++level)
        EXPECT_EQ(pdc_xmp_compressed_metadata_error(level, pdc_false), 3338) << level;
    EXPECT_EQ(pdc_xmp_compressed_metadata_error(0, pdc_true), 2756);
    EXPECT_EQ(pdc_xmp_compressed_metadata_error(3, pdc_true), 3338);
    EXPECT_EQ(pdc_xmp_compressed_metadata_error(0, pdc_false), 0);
}

TEST_F(XmpStreamTest, NothingToWriteWithoutAState)
{
    vtest::WriterEnv w;
    // Starting at 0 shows that the -1 comes from the call, which must raise no error for a null
    // state.
    int n = 0;
    ASSERT_EQ(
        VTEST_ERRNUM(w.pdc, n = pdc_xmp_write_packet_stream(nullptr, w.out, pdc_false, nullptr)),
        0);
    EXPECT_EQ(n, -1);
}

TEST_F(XmpStreamTest, PacketDigests)
{
    NewState();
    pdc_byte digest[16];
    pdc_xmp_calc_digest(xmp, digest);
    char hex[33];
    // Each pass writes two digits and a terminator that the next pass overwrites. The last one
    // starts at offset 30 and puts its terminator at 32, the final byte of hex.
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    // MD5 of sixteen zero bytes.
    EXPECT_STREQ(hex, "4ae71336e44bf9bf79d2752e234818a5");

    ASSERT_EQ(Add("dc", "Title", "x"), 0);
    Packet();
    pdc_byte a[16], b[16], optdigest[16];
    // Both digests come from the same finished packet, so the option digest set in between is the
    // only thing that can make them differ.
    pdc_xmp_calc_digest(xmp, a);
    pdc_xmp_make_option_digest(optdigest, nullptr, nullptr, nullptr, 1, 0, 0);
    pdc_xmp_set_option_digest(xmp, optdigest);
    pdc_xmp_calc_digest(xmp, b);
    EXPECT_NE(memcmp(a, b, 16), 0);
}

// Some variants differ only subtly. "a.xm" with encoding "p" joins to the same letters as "a.xmp"
// alone, so the boundary between strings must count. An empty file name must differ from a null
// one, and keepxmp has three distinct values: -1, 0 and 1.
TEST(XmpStream, OptionDigestCoversEveryValueThatChangesTheOutput)
{
    struct Options
    {
        const char *filename, *encoding, *format;
        int keepxmp, selfcontained, compress;
    } variants[] = {
        {nullptr, nullptr, nullptr, -1, 0, 0}, {"a.xmp", nullptr, nullptr, -1, 0, 0},
        {"b.xmp", nullptr, nullptr, -1, 0, 0}, {"a.xmp", "winansi", nullptr, -1, 0, 0},
        {"a.xmp", nullptr, "utf16", -1, 0, 0}, {"a.xmp", nullptr, nullptr, 1, 0, 0},
        {"a.xmp", nullptr, nullptr, 0, 0, 0},  {"a.xmp", nullptr, nullptr, -1, 1, 0},
        {"a.xmp", nullptr, nullptr, -1, 0, 1}, {"a.xm", "p", nullptr, -1, 0, 0},
        {"", nullptr, nullptr, -1, 0, 0},
    };
    std::vector<std::string> seen;
    for (const Options &o : variants)
    {
        pdc_byte d[16];
        pdc_xmp_make_option_digest(d, o.filename, o.encoding, o.format, o.keepxmp, o.selfcontained,
                                   o.compress);
        // The length is given because a digest may contain zero bytes, which would otherwise cut
        // the string short.
        std::string s(reinterpret_cast<char *>(d), 16);
        // Each digest is compared with all earlier ones, so the eleven variants are checked in 55
        // pairs.
        for (const std::string &t : seen)
            EXPECT_NE(s, t) << (o.filename ? o.filename : "(none)");
        seen.push_back(s);
    }
}

} // namespace
