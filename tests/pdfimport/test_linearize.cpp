// Linearized documents: qpdf's strict check of the hint tables and the layout, pdfinfo's
// "Optimized", the fixed linearization dictionary, the trailers, pages rendered equal to the
// plain document, memory output, encryption with both passwords, temporary files and the
// errors of PDF_get_buffer.
#include <dirent.h>
#include <algorithm>
#include <sys/stat.h>

#include "lin_test_util.h"

namespace
{

using ltest::LinearizationProblems;
using ltest::WriteDoc;

using Linearize = vtest::DocTest;

// Every page rendered to a small gray map.
std::vector<std::string> Pixels(const std::string &path, int pages, const std::string &pw = "")
{
    // One pdftoppm run per page, numbered from 1. With -singlefile the tool adds no page number of
    // its own, so page 2 of x.pdf is written to x.pdf-2.pgm and read back from there. The password
    // is passed only when one is given.
    std::vector<std::string> maps;
    for (int i = 1; i <= pages; ++i)
    {
        std::string out = path + "-" + std::to_string(i);
        std::string log;
        vtest::RunCommand("pdftoppm -gray -r 30 -f " + std::to_string(i) + " -l " +
                              std::to_string(i) + " -singlefile " +
                              (pw.empty() ? "" : "-upw " + vtest::ShellQuote(pw) + " ") +
                              vtest::ShellQuote(path) + " " + vtest::ShellQuote(out),
                          &log);
        maps.push_back(vtest::ReadFile(out + ".pgm"));
    }
    return maps;
}

// A missing file gives -1, which no real size can equal, so callers use it to assert that a
// destination does not exist.
long FileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

// Names in a directory other than "." and "..".
std::vector<std::string> DirEntries(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    // A directory that cannot be opened gives the same empty list as one without entries.
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

// Removes what an earlier run may have left before creating the directory: leftovers would make
// mkdir fail and would be counted by the tests that expect zero or one entry.
std::string FreshDir(const std::string &name)
{
    std::string dir = vtest::TempPath(name);
    std::string out;
    vtest::RunCommand("rm -rf " + vtest::ShellQuote(dir), &out);
    mkdir(dir.c_str(), 0700);
    return dir;
}

TEST_F(Linearize, FileIsLinearizedAndCheckedStrictly)
{
    // The same document is written twice, differing only in the linearize option, so the plain
    // file is the reference for page images and text.
    std::string plain = Path("plain.pdf"), lin = Path("lin.pdf");
    ASSERT_EQ(WriteDoc(p, plain, ""), 1) << PDF_get_errmsg(p);
    ASSERT_EQ(WriteDoc(p, lin, "linearize=true"), 1) << PDF_get_errmsg(p);
    EXPECT_QPDF_OK(lin);
    EXPECT_EQ(LinearizationProblems(lin), "");
    EXPECT_EQ(vtest::PdfInfoField(lin, "Optimized"), "yes");
    EXPECT_EQ(vtest::PdfInfoField(plain, "Optimized"), "no");
    EXPECT_EQ(Pixels(lin, 3), Pixels(plain, 3)) << "every page looks as before";
    EXPECT_EQ(vtest::PdfToText(lin), vtest::PdfToText(plain));

    // the layout: header and binary line, then the dictionary in its fixed 145 bytes
    std::string pdf = vtest::ReadFile(lin);
    ASSERT_GT(pdf.size(), 200u);
    size_t dict = pdf.find('\n', pdf.find('\n') + 1) + 1;
    EXPECT_EQ(dict, 15u);
    std::string fixed = pdf.substr(dict, 145);
    size_t obj = fixed.find(" 0 obj\n<<\n/Linearized 1.0/O ");
    EXPECT_NE(obj, std::string::npos) << fixed;
    // The ten characters of this end marker are skipped below; from there to byte 145 only blanks
    // may follow. The padding lets the values take any number of digits while everything behind
    // them keeps its offset.
    size_t end = fixed.find(">>\nendobj\n");
    ASSERT_NE(end, std::string::npos) << fixed;
    EXPECT_EQ(fixed.find_first_not_of(' ', end + 10), std::string::npos) << "blank padding";
    // The first cross-reference section starts right behind the padded dictionary, at 15 + 145 =
    // 160.
    EXPECT_EQ(pdf.compare(dict + 145, 5, "xref\n"), 0);
    for (const char *key : {"/H [ ", " ]/L ", "/E ", "/N 3/T "})
        EXPECT_NE(fixed.find(key), std::string::npos) << key << " in " << fixed;
    // The 4 steps over "]/L ", so atol starts at the first digit and stops at the next key.
    long L = atol(fixed.c_str() + fixed.find("]/L ") + 4);
    EXPECT_EQ(L, FileSize(lin)) << "/L is the file length";

    // the first trailer points to the main section and ends without an offset
    size_t t1 = pdf.find("trailer");
    size_t t1end = pdf.find("%%EOF\n", t1);
    // The 6 keeps "%%EOF" and its newline in the cut, since the check of the last 18 characters
    // includes them: 10 for the startxref line, 2 for the zero line and 6 for the end marker.
    std::string first = pdf.substr(t1, t1end + 6 - t1);
    EXPECT_NE(first.find("/Prev "), std::string::npos) << first;
    EXPECT_EQ(first.substr(first.size() - 18), "startxref\n0\n%%EOF\n");
    // /Prev holds a byte offset from the start of the file. The text there must be a
    // cross-reference section that begins with object 0, which tells the main section from the
    // first-page one.
    long prev = atol(first.c_str() + first.find("/Prev ") + 6);
    EXPECT_EQ(pdf.compare((size_t)prev, 7, "xref\n0 "), 0) << "/Prev names the main section";
    EXPECT_EQ(pdf.find("/Encrypt"), std::string::npos);

    // the first page's objects come right after the hint stream
    std::string show;
    // The checks from here on read qpdf's text dump of the hint tables, which numbers pages from
    // 0: "Page 1:" is the second page of the document.
    ASSERT_EQ(vtest::RunCommand("qpdf --show-linearization " + vtest::ShellQuote(lin), &show), 0);
    EXPECT_NE(show.find("npages: 3"), std::string::npos) << show;
    // Times is used by pages 2 and 3 only: both list it under one shared identifier
    auto block = [&](const std::string &head) {
        // Cuts the text between a heading and the next page or blank line, whichever comes first.
        // A search without a hit gives npos, the largest value, so std::min picks the other one;
        // with neither found, substr runs to the end. An unknown heading gives an empty string.
        size_t a = show.find(head);
        size_t b = show.find("\nPage ", a + 1);
        size_t c = show.find("\n\n", a + 1);
        return a == std::string::npos ? std::string() : show.substr(a + head.size(), std::min(b, c) - a - head.size());
    };
    // Collects the number after the colon of each "identifier" line: "identifier 0: 7" adds 7.
    // Moving pos on by one after a hit keeps find from returning the same place again.
    auto ids = [](const std::string &text) {
        std::vector<int> v;
        for (size_t pos = 0; (pos = text.find("identifier ", pos)) != std::string::npos; ++pos)
            v.push_back(atoi(text.c_str() + text.find(": ", pos) + 2));
        return v;
    };
    // Shared identifiers count the first page's objects first, so those below this number belong
    // to the first page and those from it upwards to the shared section.
    int nfirst = atoi(show.c_str() + show.find("nshared_first_page: ") + 20);
    std::vector<int> p2 = ids(block("Page 1:")), p3 = ids(block("Page 2:"));
    int later = 0;
    for (int id : p2)
        if (id >= nfirst)
        {
            ++later;
            EXPECT_NE(std::find(p3.begin(), p3.end(), id), p3.end()) << id << "\n" << show;
        }
    // Without this the loop would also pass if page 2 listed no object of the shared section at
    // all.
    EXPECT_GT(later, 0) << "objects of the shared section\n" << show;
    EXPECT_EQ(block("Page 0:").find("identifier"), std::string::npos) << "the first page lists none";
}

TEST_F(Linearize, OnePageAndInMemoryWithGetBuffer)
{
    // one page, in memory: the buffer is fetched after the end, once
    ASSERT_EQ(1, PDF_begin_document(p, "", 0, "linearize=true inmemory=true"));
    // The document is still open here, so its buffer cannot be fetched yet. The 2176 of this case
    // differs from the 1052 below, where the document is finished but went to a file.
    EXPECT_EQ(Errnum([&] {
                  long size = 0;
                  PDF_get_buffer(p, &size);
              }),
              2176);
    ASSERT_EQ(WriteDoc(p, "", "linearize=true inmemory=true", {1, false, false, false}), 1);
    long size = 0;
    const char *data = PDF_get_buffer(p, &size);
    ASSERT_GT(size, 0);
    // The bytes are saved before the second PDF_get_buffer call, because the tools need a file and
    // the buffer is handed out only once.
    std::string path = vtest::WriteTemp("onepage.pdf", data, (size_t)size);
    EXPECT_QPDF_OK(path);
    EXPECT_EQ(LinearizationProblems(path), "");
    EXPECT_EQ(std::string(data, 8), "%PDF-1.7");
    // Starts at -1 so that the 0 expected below must have been set by the call.
    long again = -1;
    PDF_get_buffer(p, &again);
    EXPECT_EQ(again, 0) << "handed out once";

    // a file destination has no buffer
    ASSERT_EQ(WriteDoc(p, Path("file.pdf"), "linearize=true inmemory=true"), 1);
    EXPECT_EQ(Errnum([&] {
                  long n = 0;
                  PDF_get_buffer(p, &n);
              }),
              1052);
}

// Global because the write procedure is a plain function that gets only the PDF object and the
// data, with no pointer to the test's own variables.
std::string g_received; // what the write procedure was handed

// May be called several times for one document, so it appends. Returning the full size reports
// that every byte was taken; a smaller count would signal a write error.
size_t Receive(PDF *, void *data, size_t size)
{
    g_received.append(static_cast<const char *>(data), size);
    return size;
}

TEST_F(Linearize, WriteProcedureReceivesTheFinishedFileOnly)
{
    // The string outlives the test, so a repeated run would otherwise start with the bytes of the
    // one before.
    g_received.clear();
    ASSERT_EQ(1, PDF_begin_document_callback(p, Receive, "linearize=true"));
    EXPECT_TRUE(g_received.empty()) << "nothing before the end";
    int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    for (int i = 0; i < 2; ++i)
    {
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_setfont(p, font, 12);
        PDF_show_xy(p, "called back", 20, 20);
        PDF_end_page_ext(p, "");
    }
    // Still empty after two finished pages: the first part of a linearized file holds the total
    // length and offsets of later parts, so nothing can be passed on before PDF_end_document.
    EXPECT_TRUE(g_received.empty());
    PDF_end_document(p, "");
    std::string path = vtest::WriteTemp("callback-lin.pdf", g_received.data(), g_received.size());
    EXPECT_QPDF_OK(path);
    EXPECT_EQ(LinearizationProblems(path), "");
}

TEST_F(Linearize, EncryptedFilesOpenWithBothPasswords)
{
    // The revision is the text expected in qpdf's --show-encryption output. The last two rows name
    // no compatibility and so show which revision the default leads to.
    struct Case
    {
        const char *what, *optlist, *revision;
    } cases[] = {
        {"RC4", "compatibility=1.4 userpassword=u1 masterpassword=m1", "R = 3"},
        {"AES-128", "compatibility=1.6 userpassword=u1 masterpassword=m1", "R = 4"},
        {"AES-256", "compatibility=2.0 userpassword=u1 masterpassword=m1", "R = 6"},
        {"permissions only", "masterpassword=m1 permissions={noprint}", "R = 4"},
        {"readable metadata", "autoxmp=true userpassword=u1 masterpassword=m1 permissions={plainmetadata}",
         "R = 4"},
    };
    for (const Case &c : cases)
    {
        // Each kind of encryption is written once with a temporary file and once in memory.
        for (const char *where : {"", " inmemory=true"})
        {
            std::string path = Path("secret-lin.pdf");
            ASSERT_EQ(WriteDoc(p, path, std::string("linearize=true ") + c.optlist + where), 1)
                << c.what << ": " << PDF_get_errmsg(p);
            // A document with only a master password opens with an empty user password, so the
            // "permissions only" row is tried with "" and "m1", the others with "u1" and "m1".
            bool user = strstr(c.optlist, "userpassword") != nullptr;
            for (std::string pw : {std::string(user ? "u1" : ""), std::string("m1")})
            {
                std::string out;
                EXPECT_EQ(0, vtest::RunCommand("qpdf --check --password=" + vtest::ShellQuote(pw) +
                                                   " " + vtest::ShellQuote(path),
                                               &out))
                    << c.what << " " << pw << out;
                EXPECT_EQ(out.find("WARNING"), std::string::npos) << c.what << out;
                EXPECT_EQ(0, vtest::RunCommand("qpdf --check-linearization --password=" +
                                                   vtest::ShellQuote(pw) + " " +
                                                   vtest::ShellQuote(path),
                                               &out))
                    << c.what << out;
                EXPECT_NE(out.find("no linearization errors"), std::string::npos) << c.what << out;
                EXPECT_EQ(out.find("WARNING"), std::string::npos) << c.what << out;
            }
            std::string out;
            vtest::RunCommand("qpdf --show-encryption --password=m1 " + vtest::ShellQuote(path), &out);
            EXPECT_NE(out.find(c.revision), std::string::npos) << c.what << out;
            // /Encrypt in the first trailer only
            std::string pdf = vtest::ReadFile(path);
            // The trailing blank matters: without it the search would also hit the key
            // /EncryptMetadata inside an encryption dictionary and the count of one would fail.
            size_t enc = pdf.find("/Encrypt ");
            ASSERT_NE(enc, std::string::npos) << c.what;
            // The first %%EOF closes the first trailer, so an entry before it cannot belong to the
            // main section's trailer at the end.
            EXPECT_LT(enc, pdf.find("%%EOF")) << c.what;
            EXPECT_EQ(pdf.find("/Encrypt ", enc + 1), std::string::npos) << c.what;
            // The structural checks say little about the content, so a decrypted copy must also
            // yield the text of the last page.
            std::string plain = Path("decrypted.pdf");
            vtest::RunCommand("qpdf --decrypt --password=m1 " + vtest::ShellQuote(path) + " " +
                                  vtest::ShellQuote(plain),
                              &out);
            EXPECT_NE(vtest::PdfToText(plain).find("Page 3 of the document"), std::string::npos)
                << c.what << where;
            if (strstr(c.optlist, "plainmetadata") != nullptr)
            {
                // readable without the password: stored as written
                EXPECT_NE(pdf.find("<x:xmpmeta"), std::string::npos) << c.what << where;
                vtest::RunCommand("pdfinfo -meta -upw u1 " + vtest::ShellQuote(path), &out);
                EXPECT_NE(out.find("xmpmeta"), std::string::npos) << c.what << out;
            }
        }
    }
}

TEST_F(Linearize, TemporaryFilesAreExclusiveAndGoneAfterTheEnd)
{
    std::string dir = FreshDir("lintmp");
    std::string path = Path("tmpcheck.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ("linearize=true tempdirname={" + dir + "}").c_str()));
    // Read while the document is open. The exact count of one also shows that tempdirname was
    // followed, without which the empty directory after the end would prove nothing.
    std::vector<std::string> during = DirEntries(dir);
    ASSERT_EQ(during.size(), 1u) << "the first pass";
    struct stat st;
    ASSERT_EQ(stat((dir + "/" + during[0]).c_str(), &st), 0);
    // The mask drops the file type bits. Only the owner may read or write the file, since it holds
    // the document's content.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_TRUE(DirEntries(dir).empty());
    EXPECT_EQ(LinearizationProblems(path), "");

    // in memory nothing is created
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0,
                                    ("linearize=true inmemory=true tempdirname={" + dir + "}").c_str()));
    // Checked between begin and end, the time in which the case above had its file.
    EXPECT_TRUE(DirEntries(dir).empty());
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");

    // a document that fails at its end leaves neither the temporary file nor the destination
    remove(path.c_str());
    // The document is ended without a page, which is the error 2106. The destination was removed
    // just before, so the -1 below cannot be confused with the file of the earlier cases.
    EXPECT_EQ(Errnum([&] {
                  PDF_begin_document(p, path.c_str(), 0,
                                     ("linearize=true tempdirname={" + dir + "}").c_str());
                  PDF_end_document(p, "");
              }),
              2106);
    EXPECT_TRUE(DirEntries(dir).empty());
    EXPECT_EQ(FileSize(path), -1);

    // an unusable folder is an error of the begin, before the destination exists
    EXPECT_EQ(-1, PDF_begin_document(p, path.c_str(), 0,
                                     ("linearize=true tempdirname={" + dir + "/missing}").c_str()));
    EXPECT_NE(std::string(PDF_get_errmsg(p)).find("temporary"), std::string::npos)
        << PDF_get_errmsg(p);
    EXPECT_EQ(FileSize(path), -1);
}

// Thumbnails on pages 2 and 5 of five, named destinations, page labels and bookmarks: the hint
// stream gets a thumbnail table and generic tables whose objects, offsets and lengths are those
// of the file (qpdf checks only the page, shared-object and outline tables).
TEST_F(Linearize, ThumbnailNameAndLabelTablesMatchTheFile)
{
    std::string path = Path("thumbs-lin.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "linearize=true"));
    int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    // 16 x 16 pixels of three 8-bit components make 768 bytes, matching the options of
    // PDF_load_image below.
    std::string px(16 * 16 * 3, '\x40');
    PDF_create_lorv(p, "/lorv/thumb.raw", 0, px.data(), px.size(), "");
    // The same pixels are loaded twice to get two handles, and the file is expected to hold two
    // separate image objects, which the table can then list one after the other.
    int thumbs[2];
    for (int &t : thumbs)
    {
        t = PDF_load_image(p, "raw", "/lorv/thumb.raw", 0, "width=16 height=16 bpc=8 components=3");
        ASSERT_GE(t, 0) << PDF_get_errmsg(p);
    }
    for (int i = 0; i < 5; ++i)
    {
        PDF_begin_page_ext(p, 300, 300, i == 2 ? "label={style=r}" : "");
        PDF_setfont(p, font, 12);
        std::string text = "Page " + std::to_string(i + 1);
        PDF_fit_textline(p, text.c_str(), 0, 10, 100, "");
        // The comparison used as index is 0 for the second page and 1 for the fifth.
        if (i == 1 || i == 4)
            PDF_add_thumbnail(p, thumbs[i == 4]);
        PDF_add_nameddest(p, ("p" + std::to_string(i + 1)).c_str(), 0, "type=fitwindow");
        PDF_create_bookmark(p, text.c_str(), 0, "");
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "labels={{pagenumber=1 style=D prefix={A-}}}");
    PDF_delete_lorv(p, "/lorv/thumb.raw", 0);
    EXPECT_QPDF_OK(path);
    EXPECT_EQ(LinearizationProblems(path), "");

    // The reader keeps a bit position that Seek sets and Bits, Skip and Align move on, so the
    // reads below must stay in the order of the fields.
    ltest::HintStream h(path);
    std::vector<int> images = ltest::Refs(h.file, "/Thumb");
    ASSERT_EQ(images.size(), 2u);
    // thumbnail table: pages 2 and 5 follow one and two pages without a thumbnail
    ASSERT_TRUE(h.Seek("T")) << "no thumbnail table";
    // Declarators are initialized from left to right, so this reads the header fields in sequence.
    // The fields starting with b are the bit widths of the per-thumbnail values read further down,
    // and the min fields are the bases added to them.
    long first = h.Bits(32), offset = h.Bits(32), n = h.Bits(32), bskip = h.Bits(16), minlen = h.Bits(32),
         blen = h.Bits(16), minobj = h.Bits(32), bobj = h.Bits(16);
    EXPECT_EQ(first, images[0]);
    EXPECT_EQ(h.ObjectAt(offset), images[0]);
    EXPECT_EQ(n, 2);
    // The width must hold the largest gap. Page 5 follows two pages without a thumbnail, and 2 is
    // binary 10, so two bits are needed.
    EXPECT_EQ(bskip, 2);
    EXPECT_EQ(minobj, 1);
    EXPECT_EQ(h.Bits(32), 0) << "no object shared by thumbnails";
    // Three 32-bit fields that this test does not check are passed over to reach the per-thumbnail
    // values.
    h.Skip(32 * 3);
    // The gaps count pages since the previous thumbnail: page 1 lies before page 2, pages 3 and 4
    // before page 5.
    EXPECT_EQ(h.Bits((int)bskip), 1);
    EXPECT_EQ(h.Bits((int)bskip), 2);
    // Each list of values starts on a byte boundary. The two gaps fill 4 bits, so 4 padding bits
    // are skipped here; without that the next values would be read from the padding.
    h.Align();
    // Object counts are stored as the excess over the minimum of 1, so the zeros expected below
    // mean one object per thumbnail. Values in braces are also evaluated from left to right.
    long objs[2] = {h.Bits((int)bobj), h.Bits((int)bobj)};
    h.Align();
    // Lengths are stored as the excess over the shortest one, so the minimum is added back to get
    // bytes.
    long lens[2] = {h.Bits((int)blen) + minlen, h.Bits((int)blen) + minlen};
    EXPECT_EQ(objs[0], 0);
    EXPECT_EQ(objs[1], 0);
    EXPECT_TRUE(h.EndsAnObject(offset, lens[0]));
    EXPECT_EQ(h.ObjectAt(offset + lens[0]), images[1]) << "the thumbnails are written one after the other";
    EXPECT_TRUE(h.EndsAnObject(offset + lens[0], lens[1]));

    // the groups: each table names a run of whole objects that holds what the catalog points to
    struct Group
    {
        // The key picks the hint table, the entry is the name in the file whose reference must
        // fall into the run of objects that table describes.
        const char *key, *entry;
    } groups[] = {{"E", "/Dests"}, {"L", "/PageLabels"}, {"I", "/Info"}};
    for (const Group &g : groups)
    {
        ltest::GenericHints t = ltest::ReadGeneric(h, g.key);
        ASSERT_GT(t.first, 0) << g.key;
        std::vector<int> target = ltest::Refs(h.file, g.entry);
        ASSERT_FALSE(target.empty()) << g.entry;
        EXPECT_EQ(h.ObjectAt(t.offset), t.first) << g.key;
        EXPECT_TRUE(h.EndsAnObject(t.offset, t.length)) << g.key;
        // The run covers object numbers from first up to but not including first + count, hence
        // the two different comparisons.
        EXPECT_GE(target[0], t.first) << g.key;
        EXPECT_LT(target[0], t.first + t.count) << g.key;
    }
    EXPECT_EQ(ltest::ReadGeneric(h, "E").count, 6) << "the five destinations and their dictionary";
    EXPECT_FALSE(h.Seek("A")) << "no threads";
}

// Three pages of embedded Unicode text with bookmarks, as PDF/A-1b or as a tagged document
// with one paragraph per page; null when it could not be written.
const char *WriteStandardDoc(PDF *p, const std::string &path, const std::string &optlist, bool pdfa, bool tagged)
{
    // Failures are returned as the message text of p, so the caller can print it with its
    // assertion; a null pointer means success.
    if (PDF_begin_document(p, path.c_str(), 0, optlist.c_str()) != 1)
        return PDF_get_errmsg(p);
    // The output intent gives the page's device colors a defined meaning, which PDF/A-1 asks for.
    // It is loaded before the first page is begun.
    if (pdfa && PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent") < 0)
        return PDF_get_errmsg(p);
    // The font is read from an installed file. If it is missing, loading fails and the message is
    // returned. Embedding needs the outline, and PDF/A does not allow fonts that are only named.
    PDF_set_option(p, "FontOutline={NimbusSans {/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf}}");
    PDF_set_option(p, "textformat=utf8");
    // The Document item stays open across all pages while each P item is closed before its page
    // ends. The -1 is a placeholder that is not used, since PDF_end_item runs only for tagged
    // documents.
    int doc = tagged ? PDF_begin_item(p, "Document", "") : -1;
    int font = PDF_load_font(p, "NimbusSans", 0, "unicode", "embedding");
    if (font < 0)
        return PDF_get_errmsg(p);
    for (int i = 0; i < 3; ++i)
    {
        PDF_begin_page_ext(p, 300, 300, "");
        int para = tagged ? PDF_begin_item(p, "P", "") : -1;
        PDF_setfont(p, font, 12);
        PDF_fit_textline(p, "Grüße aus Köln", 0, 20, 100 + 20 * i, "");
        if (tagged)
            PDF_end_item(p, para);
        PDF_create_bookmark(p, "Seite", 0, "");
        PDF_end_page_ext(p, "");
    }
    if (tagged)
        PDF_end_item(p, doc);
    PDF_end_document(p, "");
    return nullptr;
}

// Linearizing keeps what the standards and the structure need: PDFBox's preflight accepts the
// PDF/A-1b file, and poppler reads the tagged file's structure tree as before.
TEST_F(Linearize, PdfA1bAndTaggedDocumentsStayValid)
{
    std::string pdfa = Path("lin-pdfa1b.pdf");
    const char *err = WriteStandardDoc(p, pdfa, "linearize=true pdfa=PDF/A-1b:2005", true, false);
    ASSERT_EQ(err, nullptr) << err;
    EXPECT_QPDF_OK(pdfa);
    EXPECT_EQ(LinearizationProblems(pdfa), "");
    std::string out;
    int valid = vtest::PreflightA1b(pdfa, &out);
    // A negative result gives no verdict and skips the check; otherwise 1 means that preflight
    // accepted the file.
    if (valid >= 0)
    {
        EXPECT_EQ(valid, 1) << out;
    }
    EXPECT_EQ(vtest::PdfInfoField(pdfa, "Optimized"), "yes");

    std::string plain = Path("tagged.pdf"), lin = Path("lin-tagged.pdf");
    err = WriteStandardDoc(p, plain, "tagged=true lang=de", false, true);
    ASSERT_EQ(err, nullptr) << err;
    err = WriteStandardDoc(p, lin, "linearize=true tagged=true lang=de", false, true);
    ASSERT_EQ(err, nullptr) << err;
    EXPECT_QPDF_OK(lin);
    EXPECT_EQ(LinearizationProblems(lin), "");
    std::string tree = vtest::ToolOutput("pdfinfo -struct-text", lin);
    EXPECT_EQ(tree, vtest::ToolOutput("pdfinfo -struct-text", plain));
    // Comparing the two trees would also succeed if both were empty, so the expected start of the
    // tree is spelled out.
    EXPECT_NE(tree.find("Document\n  P (block)\n    \"Grüße aus Köln\"\n  P (block)"), std::string::npos) << tree;
    EXPECT_EQ(vtest::PdfInfoField(lin, "Tagged"), "yes");
}

// A document after a linearized or optimized one is written in one pass: the earlier state
// made its end read an empty first pass back (4200).
TEST_F(Linearize, NextPlainDocumentIsWrittenOnce)
{
    // Both documents are written with the same PDF object, since only then can state of the first
    // reach the second. The three option lists cover a file-based, an optimizing and an in-memory
    // first document.
    for (const char *first : {"linearize=true", "optimize=true", "linearize=true inmemory=true"})
    {
        std::string a = Path("first.pdf"), b = Path("second.pdf");
        ASSERT_EQ(WriteDoc(p, a, first), 1) << first << ": " << PDF_get_errmsg(p);
        ASSERT_EQ(WriteDoc(p, b, ""), 1) << first << ": " << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_get_errnum(p), 0) << first << ": " << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(b);
        EXPECT_EQ(vtest::PdfInfoField(b, "Optimized"), "no") << first;
        EXPECT_EQ(vtest::PdfInfoField(b, "Pages"), "3") << first;
    }
}

// Passwords given in UTF-8 open the linearized file in qpdf, which takes them in UTF-8 as well,
// for each kind of encryption.
TEST_F(Linearize, Utf8PasswordsOpenTheFile)
{
    // The user password is split into two literals because a hex escape takes in all hex digits
    // that follow: the letter e would otherwise become part of \x9F. The s after \xA4 is no hex
    // digit, so the other one needs no split.
    const std::string user = "gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC", master = "m\xC3\xA4ster";
    for (const char *compat : {"1.4", "1.6", "2.0"})
    {
        std::string path = Path("utf8pw-lin.pdf");
        ASSERT_EQ(WriteDoc(p, path,
                           std::string("linearize=true passwordencoding=unicode compatibility=") + compat +
                               " userpassword={" + user + "} masterpassword={" + master + "}"),
                  1)
            << compat << ": " << PDF_get_errmsg(p);
        for (const std::string &pw : {user, master})
        {
            std::string out;
            EXPECT_EQ(0, vtest::RunCommand("qpdf --check-linearization --password=" + vtest::ShellQuote(pw) + " " +
                                               vtest::ShellQuote(path),
                                           &out))
                << compat << out;
            EXPECT_NE(out.find("no linearization errors"), std::string::npos) << compat << out;
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << compat << out;
        }
        // poppler hands the bytes to the older revisions unconverted: only AES-256 takes UTF-8
        if (strcmp(compat, "2.0") == 0)
        {
            // A page map that is not empty shows that pdftoppm opened the file with the password
            // and rendered it.
            EXPECT_FALSE(Pixels(path, 1, user).front().empty());
        }
        std::string out;
        EXPECT_NE(0, vtest::RunCommand("qpdf --check --password=" + vtest::ShellQuote("grüsse") + " " +
                                           vtest::ShellQuote(path),
                                       &out))
            << "a wrong password is refused";
    }
}

TEST(LinearizeFaults, AllocationFailuresLeaveNoFilesOrDescriptors)
{
    std::string dir = FreshDir("linsweep");
    std::string path = vtest::TempPath("sweep-lin.pdf");
    std::string optlist = "linearize=true optimize=true tempdirname={" + dir + "}";
    // Swept with and without linearizing; both lists keep optimize and the temporary directory.
    for (const std::string &opts : {optlist, "optimize=true tempdirname={" + dir + "}"})
    {
        long runs = vtest::AllocationSweep(path, 20000, [&](PDF *q) {
            // The lambda gets its own PDF object for each run and turns the outcome of writing the
            // document into an error number for the sweep.
            return VTEST_PDF_ERRNUM(q, WriteDoc(q, path, opts, {2, true, true, true, true, true}));
        });
        // A sweep that ended after a few allocations would leave the directory empty as well, so a
        // minimum number of runs is required.
        EXPECT_GT(runs, 400) << opts;
        EXPECT_TRUE(DirEntries(dir).empty()) << opts;
    }
    // the swept document, whole: every hint table but the thread one
    PDF *q = PDF_new();
    // Written once more without failing allocations, with the linearizing options, so the file
    // checked below does not stem from an interrupted run.
    ASSERT_EQ(WriteDoc(q, path, optlist, {2, true, true, true, true, true}), 1) << PDF_get_errmsg(q);
    PDF_delete(q);
    EXPECT_EQ(LinearizationProblems(path), "");
    ltest::HintStream h(path);
    for (const char *key : {"T", "O", "E", "I", "L"})
        EXPECT_TRUE(h.Seek(key)) << key;
}

} // namespace
