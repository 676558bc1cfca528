// PDF/VT properties of image and template XObjects: the dictionary entries, the identifier
// derived from the file and the load options, and the scope checks at release.
#include "image_test_util.h"

#include "../color/icc_test_util.h"
#include "api/pdf_lib.h"
#include "support/warning_log.h"

namespace vtest
{
namespace
{

// Writes PDF/VT documents with image and template XObjects and reads their GTS entries back from
// the raw file, or provokes option and scope errors. Write builds the document: its `before`
// callback loads images and templates ahead of the document parts, and its `record` callback
// places them on each page. ImageDicts and FormDicts then cut out the dictionaries, and Xid takes
// the identifier from one of them. The two error tests make the document calls themselves inside
// Errnum, since the sequence may stop at a raise.
struct PdfVtImage : ImageTest
{
    std::string gray, press;

    void SetUp() override
    {
        // This override replaces the base set-up, so it has to call it.
        ImageTest::SetUp();
        // The explicit length is needed because the first sample is a zero byte, at which a plain
        // C string would end.
        gray = DataFile("vt-gray2x2.raw", std::string("\x00\x40\x80\xff", 4));
        icc::Bytes b = icc::PressProfile("CMYK");
        press = WriteTemp("vt-press.icc", (const char *)b.data(), b.size());
    }

    // A PDF/VT-1 document of two recipient records with one page each; `record(i)` draws on
    // the page of record i. The file must pass qpdf --check.
    std::string Write(const std::string &name, const std::string &docopts,
                      const std::function<void()> &before,
                      const std::function<void(int)> &record)
    {
        last_path = Path(name + ".pdf");
        // Levels count from 0, so recordlevel=1 makes the second name, record, the recipient
        // level. The trailing blank separates docopts from the fixed options.
        std::string opts = "pdfvt=PDF/VT-1 nodenamelist={doc record} recordlevel=1 " + docopts;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns a string cannot do.
        EXPECT_EQ(1, PDF_begin_document(p, last_path.c_str(), 0, opts.c_str()))
            << PDF_get_errmsg(p);
        // PDF/VT-1 builds on PDF/X, which asks for a title, an output intent and a trim or art box
        // on each page; hence these calls and the trimbox below.
        PDF_set_info(p, "Title", "vt");
        PDF_set_info(p, "Creator", "vt test");
        EXPECT_GE(PDF_load_iccprofile(p, press.c_str(), 0, "usage=outputintent"), 0)
            << PDF_get_errmsg(p);
        // Handles made here serve both records. A failed ASSERT in the callback leaves only the
        // callback, and Write goes on.
        before();
        // This outer part is level 0, the doc node; the parts begun in the loop are level 1, the
        // records. Every part must be ended in reverse order.
        PDF_begin_dpart(p, "");
        for (int i = 0; i < 2; ++i)
        {
            PDF_begin_dpart(p, "");
            PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
            record(i);
            PDF_end_page_ext(p, "");
            PDF_end_dpart(p, "");
        }
        PDF_end_dpart(p, "");
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(last_path);
        return last_path;
    }

    // The dictionaries of the form XObjects of the file.
    static std::vector<std::string> FormDicts(const std::string &path)
    {
        std::string raw = ReadFile(path);
        std::vector<std::string> dicts;
        for (size_t at = raw.find("/Subtype/Form"); at != std::string::npos;
             at = raw.find("/Subtype/Form", at + 1))
        {
            // Going back to the object header also catches entries written before the subtype. The
            // slice starts at the blank after the object number and ends before the stream
            // keyword.
            size_t s = raw.rfind(" 0 obj", at);
            dicts.push_back(raw.substr(s, raw.find("stream", at) - s));
        }
        return dicts;
    }

    static std::string Xid(const std::string &dict)
    {
        size_t at = dict.find("/GTS_XID(");
        if (at == std::string::npos)
            return "";
        // 9 is the length of the key with its opening parenthesis: /GTS_XID(my-form-1) gives
        // my-form-1. The value ends at the first closing parenthesis, and an empty result means
        // that the entry is absent.
        at += 9;
        return dict.substr(at, dict.find(')', at) - at);
    }
};

TEST_F(PdfVtImage, DictionaryEntriesAndIdentifiers)
{
    int a = -1, b = -1, c = -1, d = -1, t = -1;
    std::string xid_a;
    std::string path = Write(
        "vt-dicts", "usestransparency=false",
        [&]
        {
            const char *raw = "width=2 height=2 bpc=8 components=1";
            a = Load("raw", gray, Keep(std::string(raw) + " renderingintent=Perceptual "
                                                          "pdfvt={scope=file environment=press}"));
            // the same file loaded the same way is the same XObject, another way another one
            b = Load("raw", gray, Keep(std::string(raw) + " renderingintent=Perceptual "
                                                          "pdfvt={scope=file environment=press}"));
            c = Load("raw", gray, Keep(std::string(raw) + " renderingintent=Perceptual interpolate"));
            // the page's rendering intent is not encapsulated
            d = Load("raw", gray, raw);
            ASSERT_GE(a, 0) << PDF_get_errmsg(p);
            ASSERT_GE(d, 0) << PDF_get_errmsg(p);
            // A template may bring its own identifier, while OptionErrors shows that a loaded
            // image may not.
            t = PDF_begin_template_ext(p, 10, 10, "pdfvt={scope=record xid={my-form-1}}");
            ASSERT_GE(t, 0) << PDF_get_errmsg(p);
            PDF_rect(p, 0, 0, 5, 5);
            PDF_fill(p);
            PDF_end_template_ext(p, 0, 0);
            // The call returns a number, which for a text property is the string index that
            // PDF_get_string takes; a negative one means no string.
            int s = (int)PDF_info_image(p, a, "xid", "");
            ASSERT_GE(s, 0);
            xid_a = PDF_get_string(p, s, "");
        },
        [&](int record)
        {
            for (int im : {a, b, c, d})
                PDF_fit_image(p, im, 10, 10, "scale=10");
            // The template has the scope record, so both placements stay on the first record's
            // page. Use in the second record as well would break that scope, as error 3720 shows
            // in the release test.
            if (record == 0)
            {
                PDF_fit_image(p, t, 100, 100, "");
                PDF_fit_image(p, t, 200, 100, "");
            }
        });
    std::vector<std::string> dicts = ImageDicts(path);
    // Images a and b share an identifier but are still written as two objects. The checks below
    // take the dictionaries in load order: a, b, c, d.
    ASSERT_EQ(4u, dicts.size());
    EXPECT_NE(std::string::npos, dicts[0].find("/GTS_Scope/File/GTS_Env(press)/GTS_XID(uuid:"))
        << dicts[0];
    EXPECT_NE(std::string::npos, dicts[0].find("/GTS_Encapsulated true")) << dicts[0];
    // 41 characters are the 5 of the uuid: prefix and the 36 of a UUID in text form, 32 hex digits
    // and 4 hyphens.
    EXPECT_EQ(41u, Xid(dicts[0]).size()) << dicts[0];
    EXPECT_EQ(xid_a, Xid(dicts[0]));
    EXPECT_EQ(Xid(dicts[0]), Xid(dicts[1]));
    EXPECT_NE(Xid(dicts[0]), Xid(dicts[2]));
    // no option: no scope, but an identifier
    EXPECT_EQ(std::string::npos, dicts[2].find("/GTS_Scope")) << dicts[2];
    EXPECT_NE(std::string::npos, dicts[2].find("/GTS_Encapsulated true")) << dicts[2];
    EXPECT_EQ(std::string::npos, dicts[3].find("/GTS_Encapsulated")) << dicts[3];
    EXPECT_EQ(41u, Xid(dicts[3]).size()) << dicts[3];

    std::vector<std::string> forms = FormDicts(path);
    ASSERT_EQ(1u, forms.size());
    EXPECT_NE(std::string::npos, forms[0].find("/GTS_Scope/Record")) << forms[0];
    EXPECT_EQ("my-form-1", Xid(forms[0])) << forms[0];
    EXPECT_EQ(std::string::npos, forms[0].find("uuid:")) << forms[0];
    // its content starts from the initial graphics and text state
    std::string raw = ReadFile(path);
    size_t body = raw.find("stream\n", raw.find("/GTS_XID(my-form-1)"));
    ASSERT_NE(std::string::npos, body);
    std::string content = raw.substr(body + 7, 200);
    // Position 0 means that a graphics state resource is set before anything else in the form.
    EXPECT_EQ(0u, content.find("/GS")) << content;
    // These are the PDF defaults for character spacing, word spacing, horizontal scaling, leading,
    // render mode and rise.
    EXPECT_NE(std::string::npos, content.find("0 Tc\n0 Tw\n100 Tz\n0 TL\n0 Tr\n0 Ts\n")) << content;

    // with transparency in use nothing is encapsulated
    path = Write(
        "vt-transparency", "",
        [&] { a = Load("raw", gray, "width=2 height=2 bpc=8 components=1 renderingintent=Saturation"); },
        [&](int) { PDF_fit_image(p, a, 10, 10, ""); });
    dicts = ImageDicts(path);
    ASSERT_EQ(1u, dicts.size());
    // The image names a rendering intent as a did, but the document no longer says
    // usestransparency=false. The identifier does not depend on that and is still written.
    EXPECT_EQ(std::string::npos, dicts[0].find("/GTS_Encapsulated")) << dicts[0];
    EXPECT_FALSE(Xid(dicts[0]).empty()) << dicts[0];
}

// The identifier follows what the colour options make of the same file: another spot colour
// or another ICC profile is another XObject, the same one the same.
TEST_F(PdfVtImage, IdentifierFollowsColourOptions)
{
    icc::Bytes g1 = icc::PressProfile("GRAY", "mntr"), g2 = icc::PressProfile("GRAY", "mntr", 2, 0x20);
    std::string p1 = WriteTemp("vt-gray1.icc", (const char *)g1.data(), g1.size());
    std::string p2 = WriteTemp("vt-gray2.icc", (const char *)g2.data(), g2.size());
    std::vector<int> images;
    std::string path = Write(
        "vt-colour", "",
        [&]
        {
            const std::string raw = "width=2 height=2 bpc=8 components=1 renderingintent=Perceptual ";
            std::vector<std::string> opts;
            // The order fixes the indexes used at the end: 0 to 2 are SpotA, SpotB and SpotA, 3
            // and 4 are the two ICC profiles.
            for (const char *spot : {"SpotA", "SpotB", "SpotA"})
                opts.push_back(raw + "colorize={spotname " + spot + " 1 {cmyk 0 0.2 0.8 0}}");
            for (const std::string &file : {p1, p2})
            {
                // The image option names a profile by its handle, so the profile must be loaded
                // first and in the same document.
                int h = PDF_load_iccprofile(p, file.c_str(), 0, "usage=iccbased");
                ASSERT_GE(h, 0) << PDF_get_errmsg(p);
                opts.push_back(raw + "iccprofile=" + std::to_string(h));
            }
            for (const std::string &o : opts)
            {
                const char *k = Keep(o);
                int im = Load("raw", gray, k);
                ASSERT_GE(im, 0) << o << ": " << PDF_get_errmsg(p);
                images.push_back(im);
            }
        },
        [&](int)
        {
            for (int im : images)
                PDF_fit_image(p, im, 10, 10, "scale=10");
        });
    std::vector<std::string> dicts = ImageDicts(path);
    ASSERT_EQ(5u, dicts.size());
    for (const std::string &d : dicts)
        EXPECT_EQ(41u, Xid(d).size()) << d;
    EXPECT_NE(Xid(dicts[0]), Xid(dicts[1])) << "SpotA and SpotB";
    EXPECT_EQ(Xid(dicts[0]), Xid(dicts[2])) << "SpotA twice";
    EXPECT_NE(Xid(dicts[3]), Xid(dicts[4])) << "two profiles";
    EXPECT_NE(std::string::npos, ReadFile(path).find("/SpotB"));
}

// With transparency in use a template is encapsulated only with an isolated group; one
// without is written all the same, with warning 3636.
TEST_F(PdfVtImage, TemplateEncapsulatedByIsolatedGroup)
{
    WarningLogFile log;
    // Logging starts before Write so that warnings from the templates, which are made in its first
    // callback, are caught.
    log.Start(p->pdc);
    int isolated = -1, plain = -1;
    std::string path = Write(
        "vt-tgroup", "",
        [&]
        {
            // The loop runs over the addresses of the handles, so it can fill both and choose the
            // options by comparing addresses.
            for (int *t : {&isolated, &plain})
            {
                *t = PDF_begin_template_ext(p, 10, 10,
                                            t == &isolated ? "transparencygroup={isolated=true}" : "");
                ASSERT_GE(*t, 0) << PDF_get_errmsg(p);
                PDF_rect(p, 0, 0, 5, 5);
                PDF_fill(p);
                PDF_end_template_ext(p, 0, 0);
            }
        },
        [&](int)
        {
            PDF_fit_image(p, isolated, 10, 10, "");
            PDF_fit_image(p, plain, 100, 10, "");
        });
    std::vector<std::string> forms = FormDicts(path);
    ASSERT_EQ(2u, forms.size());
    EXPECT_NE(std::string::npos, forms[0].find("/GTS_Encapsulated true")) << forms[0];
    // /I true is the isolated flag of the form's transparency group.
    EXPECT_NE(std::string::npos, forms[0].find("/I true")) << forms[0];
    EXPECT_EQ(std::string::npos, forms[1].find("/GTS_Encapsulated")) << forms[1];
    const std::string warning = "Template can not be marked as encapsulated XObject because the "
                                "'transparencygroup' option was not supplied with the suboption "
                                "'isolated=true'";
    std::string text = log.Text();
    size_t at = text.find(warning);
    EXPECT_NE(std::string::npos, at) << text;
    // The search from at + 1 finds no second copy, so the plain template warned once and the
    // isolated one did not.
    EXPECT_EQ(std::string::npos, text.find(warning, at + 1)) << text;
}

// These errors are raised by the load although the options do not ask for errorpolicy=exception.
// No page is needed, as the load comes right after the document begins.
TEST_F(PdfVtImage, OptionErrors)
{
    struct Case
    {
        const char *what;
        const char *docopts;
        const char *loadopts;
        int errnum;
    } cases[] = {
        {"not PDF/VT", "", "pdfvt={scope=file}", 3622},
        {"record without record level", "pdfvt=PDF/VT-1 nodenamelist={doc}",
         "pdfvt={scope=record}", 3610},
        {"global without environment", "pdfvt=PDF/VT-1 nodenamelist={doc}",
         "pdfvt={scope=global}", 3608},
        {"xid of a loaded image", "pdfvt=PDF/VT-1 nodenamelist={doc}", "pdfvt={xid=abc}", 3616},
    };
    for (const Case &c : cases)
    {
        // built before the calls: a raise skips the destructors of the frames it leaves
        const char *opts = Keep(std::string("width=2 height=2 bpc=8 components=1 ") + c.loadopts);
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, c.docopts);
                // The row that is not PDF/VT has empty document options and goes without an output
                // intent.
                if (*c.docopts != 0)
                    PDF_load_iccprofile(p, press.c_str(), 0, "usage=outputintent");
                Load("raw", gray, opts);
            });
        EXPECT_EQ(c.errnum, errnum) << c.what;
    }
}

// Placements are held against the scope when the image is closed or, if it is left open, when the
// document ends. A second placement breaks singleuse with 3718, and use in two records breaks
// record with 3720, while file allows it.
TEST_F(PdfVtImage, ScopeAgainstUseAtRelease)
{
    struct Case
    {
        const char *scope;
        int placements; // on the first record's page; a negative count: one on each
        int errnum;
        bool open; // left open: checked when the document ends
        const char *extra = ""; // createtemplate: the template takes the image's record
    } cases[] = {
        {"singleuse", 1, 0, false},
        {"singleuse", 2, 3718, false},
        {"record", 2, 0, false},
        {"record", -1, 3720, false},
        {"file", -1, 0, false},
        {"singleuse", 1, 0, true},
        {"singleuse", 2, 3718, true},
        {"record", -1, 3720, true},
        {"singleuse", 1, 0, true, " createtemplate"},
        {"singleuse", 2, 3718, true, " createtemplate"},
    };
    for (const Case &c : cases)
    {
        // The string lives outside the lambda, so a raise inside does not skip its destructor.
        std::string opts =
            std::string("width=2 height=2 bpc=8 components=1 pdfvt={scope=") + c.scope + "}" + c.extra;
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0,
                                   "pdfvt=PDF/VT-1 nodenamelist={doc record} recordlevel=1");
                PDF_set_info(p, "Title", "vt");
                PDF_set_info(p, "Creator", "vt test");
                PDF_load_iccprofile(p, press.c_str(), 0, "usage=outputintent");
                int im = Load("raw", gray, opts.c_str());
                PDF_begin_dpart(p, "");
                for (int record = 0; record < 2; ++record)
                {
                    PDF_begin_dpart(p, "");
                    PDF_begin_page_ext(p, 595, 842, "trimbox={0 0 595 842}");
                    // A count of 2 gives two placements in record 0 and none in record 1; -1 gives
                    // one in each.
                    int n = c.placements < 0 ? 1 : record == 0 ? c.placements : 0;
                    for (int i = 0; i < n; ++i)
                        PDF_fit_image(p, im, 10, 10, "");
                    // The close waits for the second record, after its placements, so that the use
                    // in both records is known by then.
                    if (record == 1 && !c.open)
                        PDF_close_image(p, im);
                    PDF_end_page_ext(p, "");
                    PDF_end_dpart(p, "");
                }
                PDF_end_dpart(p, "");
                // For the rows left open a scope error is raised here, so this call must stay
                // inside Errnum.
                PDF_end_document(p, "");
            });
        EXPECT_EQ(c.errnum, errnum) << c.scope << " " << c.placements << (c.open ? " open" : "") << c.extra;
    }
}

} // namespace
} // namespace vtest
