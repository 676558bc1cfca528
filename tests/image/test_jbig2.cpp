// JBIG2 images: the page's segments copied byte for byte into the image stream (headers in
// the embedded form), the global segments they refer to in a JBIG2Globals stream shared
// through copyglobals and imagehandle; checked with jbig2dec on what pdfimages extracts.
#include "image_test_util.h"

#include "../color/icc_test_util.h"

#include <chrono>

namespace vtest
{
namespace
{

// Fixtures made by tools/make_raster_fixtures.py.
std::string Fixture(const std::string &name)
{
    return std::string(VELLOX_FIXTURES) + "/image/" + name;
}

struct Jbig2Image : ImageTest
{
    // One page per load; the images are placed; "" when a load failed. MuPDF draws the pages
    // of files whose segments carry real data.
    std::string Doc(const std::string &name,
                    const std::vector<std::pair<std::string, std::string>> &loads,
                    bool drawable = true)
    {
        last_path = Path(name + ".pdf");
        EXPECT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, ""));
        bool ok = true;
        for (const auto &l : loads)
        {
            PDF_begin_page_ext(p, 64, 32, "");
            const std::string file = Fixture(l.first);
            const char *o = Keep(l.second);
            int im = Load("auto", file, o);
            EXPECT_GE(im, 0) << l.first << " " << l.second << ": " << PDF_get_errmsg(p);
            ok = ok && im >= 0;
            if (im >= 0)
                PDF_fit_image(p, im, 0, 0, "");
            PDF_end_page_ext(p, "");
        }
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(last_path);
        std::string out;
        if (drawable)
        {
            EXPECT_EQ(RunCommand("mutool draw -q -o " + ShellQuote(last_path + "-%d.png") + " " +
                                     ShellQuote(last_path),
                                 &out),
                      0);
            EXPECT_EQ(out.find("error"), std::string::npos) << name << ": " << out;
        }
        return ok ? last_path : "";
    }

    // The streams pdfimages writes: page streams (.jb2e) and globals (.jb2g), by image.
    std::string Extract(const std::string &pdf, int n, const char *ext)
    {
        std::string out;
        if (RunCommand("pdfimages -jbig2 " + ShellQuote(pdf) + " " + ShellQuote(pdf + ".x"), &out) != 0)
            return "";
        char num[16];
        snprintf(num, sizeof num, "-%03d.", n);
        return ReadFile(pdf + ".x" + num + ext);
    }

    // jbig2dec's PBM of an embedded page stream (with its globals, if any) or of a file.
    std::string Decode(const std::string &globals, const std::string &page)
    {
        std::string out, pbm = page + ".pbm";
        std::string cmd = "jbig2dec -q -e -o " + ShellQuote(pbm) + " " +
                          (globals.empty() ? "" : ShellQuote(globals) + " ") + ShellQuote(page);
        if (RunCommand(cmd, &out) != 0)
            return "";
        return ReadFile(pbm);
    }
    std::string DecodeFile(const std::string &file)
    {
        std::string out, pbm = Path("ref.pbm");
        if (RunCommand("jbig2dec -q -o " + ShellQuote(pbm) + " " + ShellQuote(file), &out) != 0)
            return "";
        return ReadFile(pbm);
    }
};

// Both organisations, four-byte page associations, stripes, open-ended generic regions and a
// late segment 0 give a page stream that jbig2dec decodes to the picture of the file.
TEST_F(Jbig2Image, PageStreamDecodesAsTheFile)
{
    std::string reference = DecodeFile(Fixture("jbig2-seq-64x32.jb2"));
    ASSERT_EQ(reference.substr(0, 9), "P4\n64 32\n");
    const char *files[] = {"jbig2-seq-64x32.jb2",    "jbig2-ra-64x32.jb2",
                           "jbig2-seq-no-eof.jb2",   "jbig2-page4-64x32.jb2",
                           "jbig2-striped-64x32.jb2", "jbig2-unknown-length-64x32.jb2",
                           "jbig2-number0-late.jb2"};
    for (const char *f : files)
    {
        std::string pdf = Doc(f, {{f, ""}});
        ASSERT_FALSE(pdf.empty()) << f;
        std::vector<std::string> dicts = ImageDicts(pdf);
        ASSERT_EQ(dicts.size(), 1u) << f;
        EXPECT_NE(dicts[0].find("/Width 64/Height 32/BitsPerComponent 1/ColorSpace/DeviceGray"),
                  std::string::npos) << f << ": " << dicts[0];
        EXPECT_NE(dicts[0].find("/Filter/JBIG2Decode"), std::string::npos) << dicts[0];
        // no globals: no decode parameters
        EXPECT_EQ(dicts[0].find("/DecodeParms"), std::string::npos) << f << ": " << dicts[0];
        std::string stream = Extract(pdf, 0, "jb2e");
        ASSERT_FALSE(stream.empty()) << f;
        EXPECT_EQ(Decode("", pdf + ".x-000.jb2e"), reference) << f;
    }
}

// The page stream is the file's segments of the page, end of page left out, no file header;
// a four-byte page association becomes one byte of 1 and flag 0x40 is cleared.
TEST_F(Jbig2Image, PageStreamBytes)
{
    std::string file = ReadFile(Fixture("jbig2-seq-64x32.jb2"));
    std::string pdf = Doc("seq", {{"jbig2-seq-64x32.jb2", ""}});
    // 13 bytes of file header; end of page and end of file are 11 bytes each at the end
    EXPECT_EQ(Extract(pdf, 0, "jb2e"), file.substr(13, file.size() - 13 - 22));

    std::string wide = ReadFile(Fixture("jbig2-page4-64x32.jb2"));
    pdf = Doc("page4", {{"jbig2-page4-64x32.jb2", ""}});
    std::string s = Extract(pdf, 0, "jb2e");
    // two segments of the page, each header 3 bytes shorter; end of page (11 bytes) dropped
    ASSERT_EQ(s.size(), wide.size() - 13 - 11 - 6);
    EXPECT_EQ(s.substr(0, 4), wide.substr(13, 4));
    EXPECT_EQ(static_cast<unsigned char>(s[4]), static_cast<unsigned char>(wide[17]) & 0xBF);
    EXPECT_EQ(s[6], '\x01');
    // the data length (23: page information with 4 bytes it does not read) is unchanged
    EXPECT_EQ(s.substr(7, 4), wide.substr(13 + 10, 4));
}

// Globals: the referenced global segments of the whole file, once, in a stream the image's
// decode parameters name; pages declared by copyglobals share it through imagehandle.
TEST_F(Jbig2Image, GlobalsShared)
{
    std::string file = ReadFile(Fixture("jbig2-globals-2pages.jb2"));
    // segment 1 (11-byte header, 12 bytes) is referred to; segment 2 (6 bytes) is not
    std::string seg1 = file.substr(13, 23), seg2 = file.substr(36, 17);
    for (const char *f : {"jbig2-globals-2pages.jb2", "jbig2-globals-2pages-ra.jb2"})
    {
        // the segments' data are dummies: only the structure is read
        std::string pdf = Doc(f, {{f, ""}}, false);
        ASSERT_FALSE(pdf.empty()) << f;
        EXPECT_EQ(Extract(pdf, 0, "jb2g"), seg1) << f;
        std::vector<std::string> dicts = ImageDicts(pdf);
        ASSERT_EQ(dicts.size(), 1u);
        EXPECT_NE(dicts[0].find("/DecodeParms<</JBIG2Globals "), std::string::npos) << dicts[0];
    }
    std::string pdf = Doc("all", {{"jbig2-globals-2pages.jb2", "copyglobals=all"}}, false);
    EXPECT_EQ(Extract(pdf, 0, "jb2g"), seg1 + seg2);

    // segment 0 may stand anywhere: found all the same, the globals in file order
    std::string late = ReadFile(Fixture("jbig2-global0-late.jb2"));
    pdf = Doc("late0", {{"jbig2-global0-late.jb2", ""}}, false);
    ASSERT_FALSE(pdf.empty());
    // segment 1 (23 bytes), page information (30), segment 0 (11-byte header, 8 bytes)
    EXPECT_EQ(Extract(pdf, 0, "jb2g"), late.substr(13, 23) + late.substr(13 + 23 + 30, 19));

    // one globals object for both pages
    pdf = Doc("shared", {{"jbig2-globals-2pages.jb2", "copyglobals={1 2}"},
                         {"jbig2-globals-2pages.jb2", "page=2 imagehandle=0"}},
              false);
    ASSERT_FALSE(pdf.empty());
    std::vector<std::string> dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 2u);
    size_t a = dicts[0].find("/JBIG2Globals "), b = dicts[1].find("/JBIG2Globals ");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(dicts[0].substr(a, 20), dicts[1].substr(b, 20));
    EXPECT_NE(dicts[1].find("/Width 32/Height 16"), std::string::npos) << dicts[1];
    std::string raw = ReadFile(pdf);
    size_t streams = 0;
    for (size_t at = raw.find(seg1); at != std::string::npos; at = raw.find(seg1, at + 1))
        ++streams;
    EXPECT_EQ(streams, 1u);

    // with a copyglobals list of its own the second image writes its own globals
    pdf = Doc("own", {{"jbig2-globals-2pages.jb2", "copyglobals={1 2}"},
                      {"jbig2-globals-2pages.jb2", "page=2 imagehandle=0 copyglobals={2}"}},
              false);
    ASSERT_FALSE(pdf.empty());
    dicts = ImageDicts(pdf);
    ASSERT_EQ(dicts.size(), 2u);
    a = dicts[0].find("/JBIG2Globals ");
    b = dicts[1].find("/JBIG2Globals ");
    ASSERT_NE(b, std::string::npos);
    EXPECT_NE(dicts[0].substr(a, 20), dicts[1].substr(b, 20));
}

// copyglobals values as the list they declare: a keyword alone, pages sorted with the loaded
// page added.
TEST_F(Jbig2Image, CopyglobalsList)
{
    struct Row
    {
        const char *first;   // options of the load of page 1 (or 2)
        const char *second;  // options of a load of another page naming it
        int errnum;          // of the second load
    } rows[] = {
        {"copyglobals={3 2}", "page=2 imagehandle=0", 0},
        {"copyglobals=current", "page=2 imagehandle=0", 2448},
        {"copyglobals=all", "page=2 imagehandle=0", 0},
        {"page=2 copyglobals={3 1}", "page=1 imagehandle=0", 0},
        {"", "page=2 imagehandle=0", 2448},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        const std::string file = Fixture("jbig2-globals-2pages.jb2");
        const char *o1 = Keep(r.first);
        const char *o2 = Keep(std::string(r.second) + " errorpolicy=exception");
        int errnum = PageErrnum(
            [&]
            {
                ASSERT_EQ(Load("jbig2", file, o1), 0) << PDF_get_errmsg(p);
                Load("jbig2", file, o2);
            },
            &msg);
        EXPECT_EQ(errnum, r.errnum) << r.first << " / " << r.second << ": " << msg;
    }
}

TEST_F(Jbig2Image, Errors)
{
    const std::string other = Fixture("jbig2-seq-64x32.jb2");
    const std::string globals = Fixture("jbig2-globals-2pages.jb2");
    struct Row
    {
        const char *why;
        const char *type;
        std::string file;
        const char *first; // a load before, on the same page: its handle is 0
        const char *opts;
        const char *docopts;
        int errnum;
        std::string msg;
    } rows[] = {
        {"no ID string", "jbig2", Fixture("bmp24-10x5.bmp"), nullptr, "", "", 1054,
         "'" + Fixture("bmp24-10x5.bmp") + "' does not appear to be a JBIG2 file"},
        {"amendment 2", "auto", Fixture("jbig2-amendment2.jb2"), nullptr, "", "", 2400,
         "Corrupt JBIG2 image file '" + Fixture("jbig2-amendment2.jb2") + "'"},
        {"missing referred-to segment", "auto", Fixture("jbig2-missing-ref.jb2"), nullptr, "", "",
         2400, ""},
        {"2^29 referred-to segments in 40 bytes", "auto", Fixture("bomb-jbig2-long-count.jb2"),
         nullptr, "", "", 2400, ""},
        {"no page information for page 2", "auto", other, nullptr, "page=2", "", 2400, ""},
        {"page beyond the file's page count", "auto", Fixture("jbig2-page2-of-1.jb2"), nullptr,
         "page=2", "", 2402,
         "Requested page 2 in JBIG2 image '" + Fixture("jbig2-page2-of-1.jb2") + "' not found"},
        {"keyword and page", "auto", globals, nullptr, "copyglobals={all 2}", "", 2449,
         "Option 'copyglobals': only numbers or one keyword are allowed"},
        {"imagehandle of another file", "auto", globals, "", "page=2 imagehandle=0", "", 2447,
         "Image handle 0 specified with 'useglobals' refers to a different JBIG2 stream"},
        {"globals not declared for the page", "auto", globals, "copyglobals={1}",
         "page=2 imagehandle=0", "", 2448,
         "Page 1 of image '" + globals + "' does not include globals for page 2"},
        {"PDF/X-3", "auto", other, nullptr, "", "pdfx=PDF/X-3:2003", 2784, ""},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        const char *o = Keep(std::string(r.opts) + " errorpolicy=exception");
        const std::string &firstfile = r.why[0] == 'i' ? other : globals;
        const std::string intent = TempPath("jbig2-cmyk.icc");
        auto start = std::chrono::steady_clock::now();
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, r.docopts);
                if (std::string(r.docopts).find("pdfx") != std::string::npos)
                    icc::LoadCmykOutputIntent(p, intent);
                PDF_begin_page_ext(p, 100, 100, "");
                if (r.first != nullptr)
                {
                    ASSERT_EQ(Load("jbig2", firstfile, r.first), 0) << PDF_get_errmsg(p);
                }
                Load(r.type, r.file, o);
            },
            &msg);
        EXPECT_EQ(errnum, r.errnum) << r.why << ": " << msg;
        if (!r.msg.empty())
        {
            EXPECT_EQ(msg, r.msg) << r.why;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << r.why;
    }
}

// Info mode reads the size and writes nothing; a later load of the file writes as usual.
TEST_F(Jbig2Image, InfoMode)
{
    std::string pdf = DrawPage("info", [&] {
        const std::string path = Fixture("jbig2-globals-2pages.jb2");
        int im = Load("jbig2", path, "page=2 infomode");
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        EXPECT_EQ(PDF_info_image(p, im, "width", ""), 32);
        EXPECT_EQ(PDF_info_image(p, im, "height", ""), 16);
    });
    EXPECT_TRUE(ImageDicts(pdf).empty());
}

} // namespace
} // namespace vtest
