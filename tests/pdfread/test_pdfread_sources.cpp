// Source documents of every kind opened by the reader and read object by object: values and
// decoded streams must equal what qpdf reads from the same files. The files are made by
// tools/make_reader_fixtures.py (bytes written there, qpdf and mutool variants, damaged
// copies) and by our own writer.
#include <stdlib.h>

#include <string>

#include "support/pdf_check.h"
#include "vellox.h"

namespace
{

// The fixtures are made once per test process, at the first call, and the static string keeps the
// directory for later calls. dir is set before the script runs, so a failing script is reported
// once and not started again; the tests then go on with whatever files are there.
const std::string &FixtureDir()
{
    static std::string dir;
    if (dir.empty())
    {
        dir = vtest::TempPath("reader-fixtures");
        std::string out;
        int rc = vtest::RunCommand("python3 " VELLOX_SOURCE_DIR "/tools/make_reader_fixtures.py " +
                                       vtest::ShellQuote(dir),
                                   &out);
        EXPECT_EQ(rc, 0) << out;
    }
    return dir;
}

std::string Fixture(const std::string &name)
{
    // Going through FixtureDir() makes the files exist before a test uses the path, whichever test
    // runs first.
    return FixtureDir() + "/" + name;
}

// Runs the dump on a file; its stdout (or the error line) in `out`.
int Dump(const std::string &path, const std::string &opts, std::string *out)
{
    // opts stays unquoted so that the shell splits "--password user" into two arguments, while the
    // path is quoted to remain one. stderr is joined to stdout because the tests look for the
    // "error N" line in the same string as the dump.
    return vtest::RunCommand(std::string(VELLOX_PDP_DUMP) + " " + opts + " " +
                                 vtest::ShellQuote(path) + " 2>&1",
                             out);
}

::testing::AssertionResult SameAsQpdf(const std::string &path, const std::string &opts,
                                      const std::string &extra = "")
{
    // The comparing script is given the dump program, the file and the dump options. Exit code 0
    // means equal; with another code the script's whole output goes into the failure message, so
    // the differing object can be seen without running it by hand. extra holds options for the
    // script itself and comes after those of the dump.
    std::string out;
    int rc = vtest::RunCommand("python3 " VELLOX_PDP_COMPARE " " VELLOX_PDP_DUMP " " +
                                   vtest::ShellQuote(path) + " " + opts + " " + extra,
                               &out);
    if (rc == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " " << opts << ":\n" << out;
}

// Our writer's documents: a few pages of text, compressed, with object streams and
// cross-reference streams, once plain and once encrypted.
std::string WriteOwn(const std::string &name, const char *options)
{
    std::string path = vtest::TempPath(name);
    PDF *p = PDF_new();
    EXPECT_NE(p, nullptr);
    // Errors of the library calls in this block jump to PDF_CATCH, where they become a test
    // failure. PDF_delete stands behind both, so the object is freed on either way out, and the
    // path is returned even when the document was not finished.
    PDF_TRY(p)
    {
        EXPECT_EQ(PDF_begin_document(p, path.c_str(), 0, options), 1) << PDF_get_errmsg(p);
        PDF_set_info(p, "Title", "Reader test");
        // Three pages of twenty lines: the baselines go from 780 down to 780 - 20 * 19 = 400, so
        // all the text lies on the A4 page.
        for (int page = 0; page < 3; ++page)
        {
            PDF_begin_page_ext(p, 0, 0, "width=a4.width height=a4.height");
            int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
            PDF_setfont(p, font, 12);
            for (int line = 0; line < 20; ++line)
                PDF_show_xy(p, "The reader reads every object of this page back.", 50,
                            780 - 20 * line);
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return path;
}

struct SourceRow
{
    const char *file; // fixture name
    const char *opts; // dump options, also the password given to qpdf
    const char *what;
};

// Intact files: qpdf accepts them, and every object reads as qpdf reads it.
const SourceRow kIntact[] = {
    {"filters.pdf", "", "every filter, predictors, chains, strings and names"},
    {"junk-before-header.pdf", "", "offsets relative to a header after junk"},
    {"incremental.pdf", "", "classic tables with a /Prev chain, free and replaced objects"},
    {"xrefstream-prev.pdf", "", "cross-reference streams with /Prev, /Index and an object stream"},
    {"hybrid.pdf", "", "a classic table with a /XRefStm stream"},
    {"qpdf-objstm.pdf", "", "object streams and a predicted cross-reference stream"},
    {"qpdf-qdf.pdf", "", "QDF layout"},
    {"qpdf-linearized.pdf", "", "linearized"},
    {"qpdf-objstm-linearized.pdf", "", "linearized with object streams"},
    {"mutool-clean.pdf", "", "rewritten by mutool"},
    {"mutool-ascii.pdf", "", "ASCIIHex-wrapped streams by mutool"},
    {"enc-rc4-40.pdf", "--password user", "RC4 40 bits, user password"},
    {"enc-rc4-40.pdf", "--password owner", "RC4 40 bits, master password"},
    {"enc-rc4-128.pdf", "--password user", "RC4 128 bits, user password"},
    {"enc-rc4-128.pdf", "--password owner", "RC4 128 bits, master password"},
    {"enc-aes-128.pdf", "--password user", "AES-128, user password"},
    {"enc-aes-128.pdf", "--password owner", "AES-128, master password"},
    {"enc-aes-256-r5.pdf", "--password user", "AES-256 revision 5, user password"},
    {"enc-aes-256-r5.pdf", "--password owner", "AES-256 revision 5, master password"},
    {"enc-aes-256-r6.pdf", "--password user", "AES-256 revision 6, user password"},
    {"enc-aes-256-r6.pdf", "--password owner", "AES-256 revision 6, master password"},
    {"enc-aes-256-objstm.pdf", "--password user", "AES-256 with object streams"},
};

TEST(ReaderSources, IntactFilesReadAsQpdfReadsThem)
{
    for (const SourceRow &r : kIntact)
    {
        std::string path = Fixture(r.file);
        // opts is here either empty or exactly "--password X". The first 11 characters,
        // "--password" and the blank, are cut off, so "--password user" gives " --password=user"
        // for qpdf. A row with another option in front would hand qpdf a wrong password.
        std::string pw = r.opts[0] ? std::string(" --password=") + (r.opts + 11) : "";
        std::string out;
        // qpdf ends with 0 only if it found neither errors nor warnings, which proves the fixture
        // intact before our reading of it is judged. A failure here does not stop the loop, so the
        // remaining rows are still compared.
        EXPECT_EQ(vtest::RunCommand("qpdf --check" + pw + " " + vtest::ShellQuote(path), &out), 0)
            << r.file << ": " << out;
        EXPECT_TRUE(SameAsQpdf(path, r.opts)) << r.what;
    }
}

TEST(ReaderSources, CallbackSourceReadsLikeAFile)
{
    // The same fixtures are also read without --callback in the kIntact rows, so a failure in this
    // test alone points to the callback source and not to the parsing. The second file adds
    // decryption to it.
    EXPECT_TRUE(SameAsQpdf(Fixture("qpdf-objstm.pdf"), "--callback"));
    EXPECT_TRUE(SameAsQpdf(Fixture("enc-aes-128.pdf"), "--callback --password user"));
}

TEST(ReaderSources, OwnWriterOutputReadsAsQpdfReadsIt)
{
    std::string plain = WriteOwn("reader-own.pdf", "");
    ASSERT_QPDF_OK(plain);
    EXPECT_TRUE(SameAsQpdf(plain, ""));
    // PDF 1.4 knows neither object streams nor cross-reference streams, so this document covers
    // the classic table, which the default options above need not produce.
    std::string old = WriteOwn("reader-own-14.pdf", "compatibility=1.4");
    ASSERT_QPDF_OK(old);
    EXPECT_TRUE(SameAsQpdf(old, ""));
    std::string enc = WriteOwn("reader-own-enc.pdf", "userpassword=reader masterpassword=owner");
    std::string out;
    // The encrypted document cannot be opened without a password, so qpdf is called directly with
    // one instead of through ASSERT_QPDF_OK.
    EXPECT_EQ(vtest::RunCommand("qpdf --check --password=owner " + vtest::ShellQuote(enc), &out), 0)
        << out;
    // Both passwords must lead to the same objects: the user password and the master password each
    // unlock the file key in their own way.
    EXPECT_TRUE(SameAsQpdf(enc, "--password reader"));
    EXPECT_TRUE(SameAsQpdf(enc, "--password owner"));
}

TEST(ReaderSources, PasswordsAndEmptyEncryptedStreams)
{
    std::string out;
    std::string path = Fixture("enc-aes-256-r6.pdf");
    // The dump ends with 1 when the document cannot be opened. The message is compared with the
    // full path in it, as the path is what was handed to the dump.
    EXPECT_EQ(Dump(path, "--password wrong", &out), 1);
    EXPECT_NE(out.find("error 3204: Wrong or missing master password for encrypted PDF document '" +
                       path + "'"),
              std::string::npos)
        << out;
    // This file has a user password that is not empty, so opening it without one must fail just as
    // a wrong one does.
    EXPECT_EQ(Dump(Fixture("enc-rc4-40.pdf"), "", &out), 1) << "no password given";
    EXPECT_NE(out.find("error 3204"), std::string::npos) << out;
    // an AES stream of /Length 0 that does not end at "endstream" is read up to the keyword
    // and decrypted, not a broken cipher text, with or without repair, as qpdf recovers it
    std::string hex;
    // The dump writes stream data as lower-case hex, two digits a byte, so the expected text is
    // turned into the same form: "BT" becomes "4254". The unsigned char keeps a byte from being
    // widened to a negative int, which would print as eight digits.
    for (unsigned char c : std::string("BT /F1 12 Tf 72 720 Td (Hello) Tj ET"))
    {
        char b[3];
        snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    for (const char *opts : {"--password user --repair none", "--password user"})
    {
        ASSERT_EQ(Dump(Fixture("aes-length-0.pdf"), opts, &out), 0) << opts << ": " << out;
        EXPECT_NE(out.find("\"data\":\"" + hex + "\""), std::string::npos) << opts << ": " << out;
    }
}

// Damaged files: opened by the repair, every object as qpdf recovers it.
const SourceRow kDamaged[] = {
    {"damaged-shift-filters.pdf", "--repair auto", "offsets shifted by inserted bytes"},
    {"damaged-shift-filters.pdf", "--repair force", "offsets shifted, forced rebuild"},
    {"damaged-startxref-filters.pdf", "--repair auto", "startxref into the middle of the file"},
    {"damaged-table-filters.pdf", "--repair auto", "the table overwritten"},
    {"damaged-table-filters.pdf", "--repair force", "the table overwritten, forced rebuild"},
    {"damaged-nostartxref-filters.pdf", "--repair auto", "no startxref keyword"},
    {"damaged-cut-incremental.pdf", "--repair auto", "an update cut off"},
    {"filters.pdf", "--repair force", "an intact file rebuilt all the same"},
    {"qpdf-qdf.pdf", "--repair force", "QDF rebuilt"},
};

// The value after "key": in the dump's first line (its summary of the source).
long InfoValue(const std::string &dump, const std::string &key)
{
    // The 3 stands for the two quotes and the colon around the key: for "pages" the number starts
    // 5 + 3 = 8 characters after the match. strtol stops at the first character that is no digit.
    // A missing key gives -999, which no page count can equal.
    size_t at = dump.find("\"" + key + "\":");
    return at == std::string::npos ? -999 : strtol(dump.c_str() + at + key.size() + 3, nullptr, 10);
}

TEST(ReaderSources, DamagedFilesAreRepairedAsQpdfRepairsThem)
{
    for (const SourceRow &r : kDamaged)
    {
        std::string path = Fixture(r.file);
        EXPECT_TRUE(SameAsQpdf(path, r.opts)) << r.what;
        // mutool's repair finds the same catalog and page count
        std::string mine, theirs;
        // Compared once more outside the script, because the page count is needed from the dump
        // itself. Without a dump there is nothing to compare, so this ends the test.
        ASSERT_EQ(Dump(path, r.opts, &mine), 0) << mine;
        // mutool's messages about the repair are dropped, and tail keeps the last line, the
        // number. If mutool prints nothing, strtol gives 0, which differs from the -999 of a
        // missing key, so two failures cannot pass as equal.
        vtest::RunCommand("mutool show " + vtest::ShellQuote(path) + " trailer/Root/Pages/Count 2>/dev/null | tail -1",
                          &theirs);
        EXPECT_EQ(InfoValue(mine, "pages"), strtol(theirs.c_str(), nullptr, 10)) << r.file << ": " << theirs;
    }
}

// The decoded data of every filter and chain as qpdf's --filtered-stream-data gives them.
TEST(ReaderSources, FilteredStreamDataEqualsQpdfs)
{
    std::string path = Fixture("filters.pdf"), mine;
    ASSERT_EQ(Dump(path, "", &mine), 0) << mine;
    // The stream objects of filters.pdf have the numbers 6 to 17. The range is tied to the fixture
    // and has to follow it when streams are added or renumbered.
    for (int n = 6; n <= 17; ++n)
    {
        std::string theirs;
        // od turns the decoded bytes into hex without addresses, and tr joins the lines. The -v
        // matters: without it od replaces repeated lines by an asterisk, and data with long runs
        // of one byte would never match.
        ASSERT_EQ(vtest::RunCommand("qpdf --show-object=" + std::to_string(n) +
                                        " --filtered-stream-data " + vtest::ShellQuote(path) +
                                        " | od -An -v -tx1 | tr -d ' \\n'",
                                    &theirs),
                  0);
        // The quote before obj and the " 0 R" after the number make the key exact, so that object
        // 6 is not found in 16. Asking for "stream" as well makes an object read as a plain value
        // fail here.
        std::string key = "\"obj:" + std::to_string(n) + " 0 R\":{\"stream\":";
        size_t at = mine.find(key);
        ASSERT_NE(at, std::string::npos) << n;
        size_t data = mine.find("\"data\":\"", at);
        ASSERT_NE(data, std::string::npos) << n;
        // 8 is the length of the searched text up to and including the opening quote of the value.
        // Hex digits contain no quote, so the next one ends the data.
        data += 8;
        std::string hex = mine.substr(data, mine.find('"', data) - data);
        EXPECT_EQ(hex, theirs) << "object " << n;
    }
}

TEST(ReaderSources, RepairIndexesObjectStreamsFoundInTheScan)
{
    // qpdf's recovery does not look into object streams; mutool does, and so do we
    std::string path = Fixture("damaged-table-hybrid.pdf");
    // The script must accept objects that qpdf does not report, as object 8 is found by us alone.
    // The options are empty, so the repair starts by default.
    EXPECT_TRUE(SameAsQpdf(path, "", "--allow-extra"));
    std::string mine, theirs;
    ASSERT_EQ(Dump(path, "", &mine), 0) << mine;
    EXPECT_NE(mine.find("\"obj:8 0 R\":{\"value\":{\"/Hidden\":\"b:6f6e6c7920696e207468652073747265616d\"}}"),
              std::string::npos)
        << mine;
    // The second witness: mutool must find object 8 in the same damaged file, so the extra object
    // is really there and not made up by our scan.
    vtest::RunCommand("mutool show " + vtest::ShellQuote(path) + " 8 2>/dev/null", &theirs);
    EXPECT_NE(theirs.find("/Hidden (only in the stream)"), std::string::npos) << theirs;
}

TEST(ReaderSources, DamageWithoutAnyTrailerFailsLikeQpdf)
{
    struct
    {
        const char *file;
        const char *message;
    } rows[] = {
        {"damaged-cut-filters.pdf",
         "error 4210: During Xref rebuild: No trailer found in file 'damaged-cut-filters.pdf'"},
        {"damaged-table-qpdf-objstm.pdf", "error 4210: During Xref rebuild: No trailer found in "
                                          "file 'damaged-table-qpdf-objstm.pdf'"},
    };
    for (const auto &r : rows)
    {
        std::string path = Fixture(r.file), out, qout;
        // qpdf must refuse the file too; otherwise our giving up would be a loss compared with it.
        EXPECT_NE(vtest::RunCommand("qpdf --check " + vtest::ShellQuote(path), &qout), 0);
        // The dump runs inside the fixture directory with the bare file name, because the expected
        // messages quote the name as it was given. VELLOX_PDP_DUMP therefore has to be a path that
        // still holds after the cd.
        std::string cmd = std::string("cd ") + vtest::ShellQuote(FixtureDir()) + " && " +
                          VELLOX_PDP_DUMP + " " + r.file + " 2>&1";
        EXPECT_EQ(vtest::RunCommand(cmd, &out), 1) << out;
        EXPECT_NE(out.find(r.message), std::string::npos) << out;
    }
}

} // namespace
