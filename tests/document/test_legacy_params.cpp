// The legacy parameters of documents and pages through PDF_set_parameter and
// PDF_set_value: their effect in the written file, their scopes and errors, and the
// passwords, which never reach the log.
#include "nav_test_util.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
using vtest::NavTest;

using Calls = std::function<void(PDF *)>;
// Fills a step that has nothing to do. WriteOne calls its three steps without testing them, and
// calling an empty std::function would throw, so pass this and not nullptr.
void None(PDF *) {}

struct LegacyTest : NavTest
{
    // A document of one 595 x 842 page: `before` runs in object scope, `document` after
    // the begin, `page` inside the page. The file passes qpdf's check.
    void WriteOne(const std::string &path, const Calls &before, const Calls &document,
                  const Calls &page, const std::string &optlist = "")
    {
        // Runs before Write begins the document, because parameters such as compatibility and the
        // passwords are refused once a document is open.
        before(p);
        // An ASSERT in a helper leaves only the helper. After a failure here no file is written,
        // but the calling test goes on with its own checks.
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        Write(path, optlist,
              [&]
              {
                  document(p);
                  PDF_begin_page_ext(p, 595, 842, "");
                  page(p);
                  PDF_end_page_ext(p, "");
              });
        // Catches an error recorded by the document or page step, or while the file was being
        // finished.
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    }
};

// Each case sets parameters in one or more of the three scopes and looks for their traces in the
// file as qpdf's QDF form shows it. The same path is written anew for every case.
TEST_F(LegacyTest, KeysInTheWrittenFile)
{
    struct Case
    {
        const char *what;
        Calls before, document, page;
        const char *shape; // in the collapsed QDF text, pieces separated by "|" in order
    } cases[] = {
        {"transition and duration of the document",
         None,
         [](PDF *p)
         {
             // Keywords are matched without regard to case: "Fade" here and "wipe" in the next
             // case both come out in the spelling PDF uses.
             PDF_set_parameter(p, "transition", "Fade");
             PDF_set_value(p, "duration", 3);
         },
         None, "/Dur 3 |/Trans << /S /Fade >>"},
        {"transition given before the document", [](PDF *p)
         { PDF_set_parameter(p, "transition", "wipe"); },
         None, None, "/Trans << /S /Wipe >>"},
        {"box coordinates of the open page", None, None,
         [](PDF *p)
         {
             PDF_set_value(p, "CropBox/llx", 10);
             PDF_set_value(p, "CropBox/lly", 20);
             PDF_set_value(p, "CropBox/urx", 500);
             PDF_set_value(p, "CropBox/ury", 800);
             // Only the upper right corner is given. The lower left one comes from the media box,
             // hence the expected 0 0 300 400.
             PDF_set_value(p, "ArtBox/urx", 300);
             PDF_set_value(p, "ArtBox/ury", 400);
         },
         "/ArtBox [ 0 0 300 400 ] |/CropBox [ 10 20 500 800 ] "},
        {"page size of the open page", None, None,
         [](PDF *p)
         {
             // The page was begun as 595 x 842. The size can still change while it is open, and
             // the media box shows the last values.
             PDF_set_value(p, "pagewidth", 300);
             PDF_set_value(p, "pageheight", 200);
         },
         "/MediaBox [ 0 0 300 200 ]"},
        {"compression changed inside a page opens a second section", None, None,
         [](PDF *p) { PDF_set_option(p, "compress=0"); },
         "%% Contents for page 1 |%% Contents for page 1 %% Original object ID: 5"},
        {"top-down pages", None, [](PDF *p) { PDF_set_parameter(p, "topdown", "true"); }, None,
         "1 0 0 -1 0 842 cm"},
        {"viewer preferences", None,
         [](PDF *p)
         {
             // The expected text is the whole dictionary. It has no entry for fitwindow, so a
             // preference set to false is left out, and "TRUE" is accepted as a boolean in
             // capitals.
             PDF_set_parameter(p, "HideToolbar", "TRUE");
             PDF_set_parameter(p, "fitwindow", "false");
             PDF_set_parameter(p, "direction", "R2L");
             PDF_set_parameter(p, "printarea", "bleed");
         },
         None, "/ViewerPreferences << /Direction /R2L /HideToolbar true /PrintArea /BleedBox >>"},
        {"open mode", None, [](PDF *p) { PDF_set_parameter(p, "openmode", "FullScreen"); }, None,
         "/PageMode /FullScreen"},
        {"base URI", None,
         [](PDF *p) { PDF_set_parameter(p, "base", "https://example.org/"); }, None,
         "/URI << /Base (https://example.org/) >>"},
        {"open action", None,
         [](PDF *p) { PDF_set_parameter(p, "openaction", "type=fitwidth top=300"); }, None,
         "/FitH 300 ]"},
        {"bookmark destination of the legacy bookmark call", None, None,
         [](PDF *p)
         {
             // The destination has to be set first, since the legacy call has no argument for it
             // and takes the parameter's current value.
             PDF_set_parameter(p, "bookmarkdest", "type=fitwindow");
             PDF_add_bookmark(p, "Start", 0, 1);
         },
         "/Fit ]"},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("legacy-keys.pdf");
        WriteOne(path, c.before, c.document, c.page);
        std::string qdf = vtest::Qdf(path);
        std::string shape = c.shape;
        // Position in the QDF text from which the next piece is searched; it only moves forward,
        // which is what makes the pieces ordered.
        size_t at = 0;
        // Splits the shape at its bars. For "/Dur 3 |/Trans << /S /Fade >>" the bar is at 7, so
        // the first piece is the 7 characters "/Dur 3 " with its blank, and the next starts at 8.
        // That one finds no bar and runs to the end.
        for (size_t start = 0; start <= shape.size();)
        {
            size_t bar = shape.find('|', start);
            std::string piece = shape.substr(start, bar == std::string::npos ? bar : bar - start);
            at = qdf.find(piece, at);
            ASSERT_NE(std::string::npos, at) << c.what << ": " << piece << "\n" << qdf;
            // Stepping over the match keeps a repeated piece from matching the same place twice.
            // The compression case relies on it: "%% Contents for page 1 " occurs twice in its
            // shape, so a page with a single content section fails.
            at += piece.size();
            // After the last piece start becomes one more than the size, which ends the loop; the
            // size itself would still pass the condition and search for an empty piece.
            start = bar == std::string::npos ? shape.size() + 1 : bar + 1;
        }
    }
}

TEST_F(LegacyTest, PageSizeAndBoxesInPdfinfo)
{
    std::string path = Path("legacy-boxes.pdf");
    // The values are read back while the page is open, since page sizes and boxes belong to page
    // scope.
    WriteOne(path, None, None,
             [](PDF *p)
             {
                 // The same kind of value is read through the old call and the new one; both must
                 // see the size given at the begin.
                 EXPECT_EQ(595, PDF_get_value(p, "pagewidth", 0));
                 EXPECT_EQ(842, PDF_get_option(p, "pageheight", ""));
                 PDF_set_value(p, "TrimBox/urx", 590);
                 PDF_set_value(p, "TrimBox/ury", 830);
                 PDF_set_value(p, "TrimBox/llx", 5);
                 EXPECT_EQ(5, PDF_get_value(p, "TrimBox/llx", 0));
                 EXPECT_EQ(830, PDF_get_value(p, "TrimBox/ury", 0));
                 EXPECT_EQ(0, PDF_get_value(p, "BleedBox/urx", 0)) << "an unset box is null";
                 // a box given in part takes the rest from the media box
                 PDF_set_value(p, "BleedBox/ury", 835);
                 // Before the ury was set this same key gave 0. Setting one coordinate creates the
                 // box, and the other three are filled in at once, not at the end of the page.
                 EXPECT_EQ(595, PDF_get_value(p, "BleedBox/urx", 0));
             });
    // pdfinfo prints left, bottom, right, top. The bottom was never set, so its 0 comes from the
    // media box.
    EXPECT_EQ("5.00     0.00   590.00   830.00", vtest::PdfInfoField(path, "TrimBox", "-box"));
    EXPECT_EQ("0.00     0.00   595.00   835.00", vtest::PdfInfoField(path, "BleedBox", "-box"));
    EXPECT_EQ("595 x 842 pts (A4)", vtest::PdfInfoField(path, "Page size"));
}

TEST_F(LegacyTest, VersionFromTheParameter)
{
    std::string path = Path("legacy-version.pdf");
    WriteOne(path, [](PDF *p) { PDF_set_parameter(p, "compatibility", "1.4"); }, None, None);
    EXPECT_EQ("1.4", vtest::PdfInfoField(path, "PDF version"));
    // below 1.5 there are no object streams, so the table is a classic one
    EXPECT_NE(std::string::npos, vtest::ReadFile(path).find("\nxref\n"));
    // The document has ended by now, and the parameter still answers with its version.
    EXPECT_STREQ("1.4", PDF_get_parameter(p, "compatibility", 0));
}

// Compression set in the document holds for its next streams: a page written uncompressed
// stands in the file as plain text.
TEST_F(LegacyTest, CompressionOfTheDocument)
{
    std::string path = Path("legacy-compress.pdf");
    std::string msg;
    // Compression belongs to an open document, so the same call that works in the document step
    // below is refused before the begin.
    EXPECT_EQ(2124, Errnum([&] { PDF_set_value(p, "compress", 0); }, &msg));
    EXPECT_EQ("Can't set option 'compress' in 'object' scope", msg);
    WriteOne(path, None,
             [](PDF *p)
             {
                 PDF_set_value(p, "compress", 0);
                 EXPECT_EQ(0, PDF_get_value(p, "compress", 0));
             },
             None, "objectstreams={none}");
    // Object streams are turned off above, so no objects are packed into streams and the search in
    // the raw bytes covers every filter entry of the file.
    std::string bytes = vtest::ReadFile(path);
    EXPECT_EQ(std::string::npos, bytes.find("/FlateDecode")) << bytes;
}

// Flush mode set in the document decides when bytes reach the writer.
size_t g_written = 0;
// Returning the full size tells the library that the block was taken. The data itself is dropped;
// only the amount counts.
size_t CountingWriter(PDF *, void *, size_t size)
{
    g_written += size;
    return size;
}

TEST_F(LegacyTest, FlushModeReachesTheOutput)
{
    struct Case
    {
        const char *flush;
        // Whether bytes arrive between the begin of the document and the end of its first page.
        bool written_after_page;
    } cases[] = {{"none", false}, {"page", true}, {"HEAVY", true}};
    // The three documents are made with one library object, so each round has to put back the
    // state that the round before it left. "HEAVY" in capitals also shows that case doesn't
    // matter.
    for (const Case &c : cases)
    {
        // Without this the mode of the previous round would still hold during the begin.
        PDF_set_parameter(p, "flush", "none");
        ASSERT_EQ(1, PDF_begin_document_callback(p, CountingWriter, ""));
        PDF_set_parameter(p, "flush", c.flush);
        // Cleared after the begin, so that bytes written for the start of the file can't pass for
        // output of the page.
        g_written = 0;
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_end_page_ext(p, "");
        // Must stand before the end of the document, which writes in every mode: with "none" the
        // count is still 0 here and grows only at the end.
        EXPECT_EQ(c.written_after_page, g_written > 0) << c.flush;
        PDF_end_document(p, "");
        EXPECT_GT(g_written, 0u) << c.flush;
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    }
    // another binding keeps its own flushing
    PDF_set_parameter(p, "binding", "Java");
    PDF_set_parameter(p, "flush", "none");
    ASSERT_EQ(1, PDF_begin_document_callback(p, CountingWriter, ""));
    // As above, only bytes that the page causes may count. "none" would leave this at 0 if it were
    // obeyed.
    g_written = 0;
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    EXPECT_GT(g_written, 0u) << "flush ignored outside C and C++";
    PDF_end_document(p, "");
}

// Passwords and permissions given as parameters before the document encrypt it.
TEST_F(LegacyTest, PasswordsAndPermissions)
{
    std::string path = Path("legacy-encrypted.pdf");
    PDF_set_parameter(p, "masterpassword", "m1-secret");
    PDF_set_parameter(p, "userpassword", "u1-secret");
    // The master password has to be set by now; permissions without one are refused with error
    // 1306.
    PDF_set_parameter(p, "permissions", "noprint nocopy");
    WritePages(path, 1);
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    std::string out;
    EXPECT_EQ(0, vtest::RunCommand("qpdf --check --password=u1-secret " + vtest::ShellQuote(path), &out)) << out;
    EXPECT_EQ(0, vtest::RunCommand("qpdf --show-encryption --password=m1-secret " + vtest::ShellQuote(path), &out));
    // Noprint takes away printing even at low resolution, whereas nohiresprint, used further down,
    // names the high resolution only.
    EXPECT_NE(std::string::npos, out.find("print low resolution: not allowed")) << out;
    EXPECT_NE(std::string::npos, out.find("extract for any purpose: not allowed")) << out;
    // Permissions that aren't named stay granted.
    EXPECT_NE(std::string::npos, out.find("modify annotations: allowed")) << out;
    EXPECT_EQ("1", vtest::PdfInfoField(path, "Pages", "-upw u1-secret"));

    // the next document starts without them
    std::string plain = Path("legacy-plain.pdf");
    // The same library object is used, so passwords kept from the first document would encrypt
    // this one.
    WriteOne(plain, None, None, None);
    EXPECT_EQ(0, vtest::RunCommand("qpdf --show-encryption " + vtest::ShellQuote(plain), &out));
    EXPECT_NE(std::string::npos, out.find("File is not encrypted")) << out;
}

TEST_F(LegacyTest, Errors)
{
    struct Case
    {
        const char *what;
        Calls before; // object scope
        Calls inside; // in the open page of a new document; null: none
        int errnum;
        // Null when only the error number is to be compared.
        const char *msg;
    } cases[] = {
        {"flush keyword", [](PDF *p) { PDF_set_parameter(p, "flush", "often"); }, nullptr, 1206,
         "Bad parameter 'often' for key 'flush'"},
        {"compatibility keyword", [](PDF *p) { PDF_set_parameter(p, "compatibility", "1.2"); },
         nullptr, 1206, "Bad parameter '1.2' for key 'compatibility'"},
        {"pdfx keyword", [](PDF *p) { PDF_set_parameter(p, "pdfx", "PDF/X-9"); }, nullptr, 1206,
         "Bad parameter 'PDF/X-9' for key 'pdfx'"},
        {"compatibility in a document", None,
         [](PDF *p) { PDF_set_parameter(p, "compatibility", "1.4"); }, 2124,
         "Can't set option 'compatibility' in 'page' scope"},
        {"password in a document", None,
         [](PDF *p) { PDF_set_parameter(p, "userpassword", "late"); }, 2124,
         "Can't set option 'userpassword' in 'page' scope"},
        {"viewer preference without a document",
         [](PDF *p) { PDF_set_parameter(p, "hidetoolbar", "true"); }, nullptr, 2124,
         "Can't set option 'hidetoolbar' in 'object' scope"},
        {"box coordinate without a page",
         [](PDF *p) { PDF_set_value(p, "CropBox/llx", 1); }, nullptr, 2124,
         "Can't set option 'CropBox/llx' in 'object' scope"},
        {"hidetoolbar is a boolean", None,
         [](PDF *p) { PDF_set_parameter(p, "hidetoolbar", "yes"); }, 1104,
         "Boolean parameter 'hidetoolbar' has bad value 'yes'"},
        {"direction keyword", None, [](PDF *p) { PDF_set_parameter(p, "direction", "up"); }, 1206,
         "Bad parameter 'up' for key 'direction'"},
        {"transition keyword", None,
         [](PDF *p) { PDF_set_parameter(p, "transition", "spin"); }, 1206,
         "Bad parameter 'spin' for key 'transition'"},
        {"compression level", None, [](PDF *p) { PDF_set_value(p, "compress", 10); }, 1208,
         "Bad value 10.000000 for key 'compress'"},
        {"permissions need the master password",
         [](PDF *p) { PDF_set_parameter(p, "permissions", "noprint"); }, nullptr, 1306,
         "Permission setting 'noprint' requires master password"},
        {"permission keyword",
         [](PDF *p)
         {
             // The master password comes first so that the keyword is what fails. One unknown word
             // refuses the whole list, and the message quotes the list and not the word.
             PDF_set_parameter(p, "masterpassword", "m");
             PDF_set_parameter(p, "permissions", "noprint nothing");
         },
         nullptr, 1206, "Bad parameter 'noprint nothing' for key 'permissions'"},
        {"permission beyond the version",
         [](PDF *p)
         {
             // The version has to be set before the permissions, because they are checked against
             // it when they are given.
             PDF_set_parameter(p, "compatibility", "1.3");
             PDF_set_parameter(p, "masterpassword", "m");
             PDF_set_parameter(p, "permissions", "nohiresprint");
         },
         nullptr, 1304, "Permission setting 'nohiresprint' not supported in PDF 1.3"},
        {"PDF/X refuses a master password",
         [](PDF *p)
         {
             PDF_set_parameter(p, "pdfx", "PDF/X-1a:2001");
             PDF_set_parameter(p, "masterpassword", "m");
         },
         nullptr, 2736, "Master password not allowed in PDF/X"},
        {"PDF/X refuses a user password",
         [](PDF *p)
         {
             PDF_set_parameter(p, "pdfx", "PDF/X-3:2003");
             PDF_set_parameter(p, "userpassword", "u");
         },
         nullptr, 2738, "User password not allowed in PDF/X"},
        {"PDF/X-3 refuses permissions",
         [](PDF *p)
         {
             // There is no master password here either, yet the error is 2740 and not 1306: the
             // PDF/X rule is tested first.
             PDF_set_parameter(p, "pdfx", "PDF/X-3:2003");
             PDF_set_parameter(p, "permissions", "noprint");
         },
         nullptr, 2740, "Permission settings not allowed in PDF/X-2/3"},
        {"PDF/X after passwords",
         [](PDF *p)
         {
             // The reverse order of the cases above: the conflict is found by whichever parameter
             // comes second.
             PDF_set_parameter(p, "masterpassword", "m");
             PDF_set_parameter(p, "pdfx", "PDF/X-1a:2001");
         },
         nullptr, 2744, nullptr},
        {"user password without master password at begin",
         [](PDF *p)
         {
             // A user password alone is accepted when it is set, since a master password may still
             // follow. Only the begin can tell that none came, and errorpolicy=exception turns its
             // failure into the exception that Errnum reads.
             PDF_set_parameter(p, "userpassword", "u");
             PDF_begin_document(p, "", 0, "errorpolicy=exception");
         },
         nullptr, 1302, "Empty master password not allowed (a user password or permissions need a master password: give option masterpassword)"},
        {"fade asked before a 1.4 document",
         [](PDF *p)
         {
             // Accepted at first, because the version of the coming document isn't known yet; the
             // begin compares the two. The test of the next document's version shows the same
             // delay with a version that allows it.
             PDF_set_parameter(p, "transition", "fade");
             PDF_begin_document(p, "", 0, "compatibility=1.4 errorpolicy=exception");
         },
         nullptr, 2152, "Page transition 'fade' requires PDF 1.5"},
        {"page size outside a page",
         [](PDF *p)
         {
             PDF_begin_document(p, "", 0, "");
             PDF_set_value(p, "pagewidth", 300);
         },
         nullptr, 2124, "Can't set option 'pagewidth' in 'document' scope"},
        {"size of a top-down page",
         [](PDF *p)
         {
             // A top-down page starts with a matrix that contains its height, as the 842 in "1 0 0
             // -1 0 842 cm" shows, so the height is fixed once such a page is open.
             PDF_begin_document(p, "", 0, "");
             PDF_begin_page_ext(p, 595, 842, "topdown");
             PDF_set_value(p, "pageheight", 400);
         },
         nullptr, 2114, "Page size cannot be changed in top-down coordinate system"},
        {"passwords are never read back",
         [](PDF *p)
         {
             // Setting the password succeeds; reading it is what fails, with the same error as a
             // key that doesn't exist.
             PDF_set_parameter(p, "masterpassword", "m");
             PDF_get_parameter(p, "masterpassword", 0);
         },
         nullptr, 1220, "Unknown or unsupported key 'masterpassword'"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        int got = Errnum(
            [&]
            {
                c.before(p);
                // Without an inside step no document is opened here, so the error must come from
                // the before step in object scope. With one, the message names the page scope.
                if (c.inside)
                {
                    PDF_begin_document(p, "", 0, "");
                    PDF_begin_page_ext(p, 595, 842, "");
                    c.inside(p);
                }
            },
            &msg);
        EXPECT_EQ(c.errnum, got) << c.what << ": " << msg;
        // Comparing a null pointer with a string isn't possible, so rows without a text stop at
        // the number.
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg) << c.what;
        }
    }
}

// The PDF/X level resolves the version at once; compatibility is ignored while PDF/X is
// asked for, and the document begins at the level's version.
TEST_F(LegacyTest, PdfxLevel)
{
    PDF_set_parameter(p, "pdfx", "pdf/x-1a:2001");
    EXPECT_STREQ("1.3", PDF_get_parameter(p, "compatibility", 0));
    // Ignored without an error; the next line still reads the level's version.
    PDF_set_parameter(p, "compatibility", "1.7");
    EXPECT_STREQ("1.3", PDF_get_parameter(p, "compatibility", 0));
    std::string msg;
    EXPECT_EQ(0, Errnum([&] { PDF_begin_document(p, "", 0, ""); }, &msg)) << msg;
    // The document begun above was never ended, so the object is given up and the rest starts on a
    // new one in object scope.
    PDF_delete(p);
    p = env.New();

    PDF_set_parameter(p, "pdfx", "PDF/X-4");
    // If PDF/X-4 still held, the compatibility set next would be ignored as it was above, and 1.5
    // would not be read back.
    PDF_set_parameter(p, "pdfx", "");
    PDF_set_parameter(p, "compatibility", "1.5");
    EXPECT_STREQ("1.5", PDF_get_parameter(p, "compatibility", 0)) << "an empty level is none";
}

// Every block the library gives back is searched for the passwords: they are wiped before
// their memory is freed, at the end of the document and when a parameter replaces them.
namespace wipe
{
// Live blocks by address with their sizes. The free callback receives only a pointer, so the size
// needed to search a block has to be kept here.
std::map<void *, size_t> blocks;
// Has to be filled before the library object is made, because blocks are searched at the moment
// they are released.
std::vector<std::string> secrets;
int found = 0;

// Call it before the memory is freed, while it may still be read. A pointer that isn't in the map,
// null included, is passed over.
void Scan(void *mem)
{
    auto it = blocks.find(mem);
    if (it == blocks.end())
        return;
    // Built with an explicit length, so zero bytes inside the block don't end the search early.
    std::string bytes(static_cast<const char *>(mem), it->second);
    for (const std::string &s : secrets)
        if (bytes.find(s) != std::string::npos)
            ++found;
    // The entry must go with the block: LiveWithSecret reads everything in the map, and the last
    // test takes an empty map as proof that nothing leaked.
    blocks.erase(it);
}
void *Alloc(PDF *, size_t size, const char *)
{
    void *mem = malloc(size);
    blocks[mem] = size;
    return mem;
}
// Doesn't use realloc, which may move a block and release the old one before it can be searched. A
// new block is always made and the old one goes through Scan like any other.
void *Realloc(PDF *p, void *mem, size_t size, const char *caller)
{
    if (mem == nullptr)
        return Alloc(p, size, caller);
    void *copy = Alloc(p, size, caller);
    // The smaller size bounds the copy: growing from 16 to 64 bytes copies 16, shrinking from 64
    // to 16 copies 16 as well.
    memcpy(copy, mem, std::min(size, blocks[mem]));
    Scan(mem);
    free(mem);
    return copy;
}
void Free(PDF *, void *mem)
{
    Scan(mem);
    free(mem);
}
// Blocks still held that contain a secret.
int LiveWithSecret()
{
    int n = 0;
    for (const auto &b : blocks)
    {
        std::string bytes(static_cast<const char *>(b.first), b.second);
        // Adds one for each secret in each block, so a block with two secrets counts twice.
        // Callers only compare the sum with 0.
        for (const std::string &s : secrets)
            n += bytes.find(s) != std::string::npos;
    }
    return n;
}
} // namespace wipe

// A one-page document with a master password and a user password that a second one
// replaces.
void WriteWithPasswords(PDF *p, const std::string &path, const char *master, const char *user,
                        const char *user2)
{
    PDF_set_parameter(p, "masterpassword", master);
    PDF_set_parameter(p, "userpassword", user);
    PDF_set_parameter(p, "userpassword", user2);
    // The passwords are set before this and the first user password is already replaced, so its
    // copy has to be gone as well. The check that follows sees only blocks from the wipe
    // allocator; with another allocator the map isn't filled by this object.
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    // the file key is made at the begin: no copy of a password stays while pages are made
    EXPECT_EQ(0, wipe::LiveWithSecret());
    PDF_begin_page_ext(p, 595, 842, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
}

// Settings given before a document are checked against the version that document asks
// for, not against the version of the document before it.
TEST_F(LegacyTest, VersionGatesOfTheNextDocument)
{
    // Leaves an object whose last document was 1.4, a version that refuses the fade transition.
    WritePages(Path("legacy-first.pdf"), 1, "compatibility=1.4");
    std::string path = Path("legacy-next.pdf");
    WriteOne(path,
             [](PDF *p)
             {
                 // Fade needs 1.5. Measured against the 1.4 of the finished document it would
                 // fail; the next document takes the default, which the check below reads as 1.7.
                 PDF_set_parameter(p, "transition", "fade");
                 PDF_set_parameter(p, "pdfx", "none");
                 PDF_set_parameter(p, "masterpassword", "m");
                 PDF_set_parameter(p, "permissions", "nohiresprint");
             },
             None, None);
    EXPECT_EQ("1.7", vtest::PdfInfoField(path, "PDF version"));
    std::string out;
    EXPECT_EQ(0, vtest::RunCommand("qpdf --show-encryption --password=m " + vtest::ShellQuote(path), &out));
    EXPECT_NE(std::string::npos, out.find("print high resolution: not allowed")) << out;
    EXPECT_NE(std::string::npos, vtest::Qdf(path).find("/Trans << /S /Fade >>"));
}

// Passwords given as parameters never reach the log, neither in the trace of the calls
// nor in the document's own lines.
TEST(LegacyPasswords, NeverLogged)
{
    std::string logname = vtest::TestTmpDir() + "/legacy-passwords.log";
    // A log left by an earlier run must not supply the lines that are looked for below.
    remove(logname.c_str());
    std::string path = vtest::TempPath("legacy-passwords.pdf");
    {
        // The block ends the logging and the client environment before the log is read.
        vtest::LoggingEnv logging("filename={" + logname + "} classes={api=5 document=5 output=5}");
        vtest::ClientEnv env;
        PDF *p = env.New();
        WriteWithPasswords(p, path, "Zq7-master", "Zq7-user", "Zq8-user");
        PDF_delete(p);
        // Counted after the delete, when the client's allocator must have everything back.
        EXPECT_EQ(0, env.live);
    }
    std::string out;
    EXPECT_EQ(0, vtest::RunCommand("qpdf --check --password=Zq8-user " + vtest::ShellQuote(path), &out)) << out;
    EXPECT_EQ("1", vtest::PdfInfoField(path, "Pages", "-upw Zq8-user"));
    std::string log = vtest::ReadFile(logname);
    // This and the next check prove that the password calls were traced at all; without them an
    // empty log would pass the two searches for the secrets.
    EXPECT_NE(std::string::npos, log.find("PDF_set_parameter(p_")) << log;
    EXPECT_NE(std::string::npos, log.find("[Parameter \"userpassword\" is deprecated since Vellox 6]"));
    // the secrets' shared prefix with its dash: random temporary names never hold a dash
    EXPECT_EQ(std::string::npos, log.find("Zq7-")) << log;
    EXPECT_EQ(std::string::npos, log.find("Zq8-")) << log;
}

} // namespace

TEST(LegacyPasswords, WipedBeforeFreed)
{
    // The two user passwords differ in their first characters, so the replaced one and the one in
    // use are told apart. Both searches, on release and in live blocks, use this list.
    wipe::secrets = {"Kx4-master", "Kx4-user", "Kx5-user"};
    wipe::found = 0;
    std::string path = vtest::TempPath("legacy-wiped.pdf");
    PDF *p = PDF_new2(nullptr, wipe::Alloc, wipe::Realloc, wipe::Free, nullptr);
    ASSERT_NE(nullptr, p);
    PDF_set_parameter(p, "disablepool", "true");
    // Covers replacement by a second parameter and release at the end of a document; the password
    // set afterwards covers deletion of the object.
    WriteWithPasswords(p, path, "Kx4-master", "Kx4-user", "Kx5-user");
    // a password set and never used goes with the library object
    PDF_set_parameter(p, "masterpassword", "Kx4-master");
    PDF_delete(p);
    // Read after the delete, so the blocks released by it are included.
    EXPECT_EQ(0, wipe::found);
    EXPECT_TRUE(wipe::blocks.empty()) << "every block is released";
    std::string out;
    // The file opens with the replacement password, so wiping the copies early didn't spoil the
    // encryption.
    EXPECT_EQ(0, vtest::RunCommand("qpdf --check --password=Kx5-user " + vtest::ShellQuote(path), &out)) << out;
}
