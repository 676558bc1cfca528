// The options of imported pages that give the form XObject entries of its own: metadata,
// layer, geospatial measure, associated files, transparency group and the template name; and
// cloneboxes, which hands the source page's boxes to the output page.
#include "wex_test_util.h"

#include <stdio.h>

#include <functional>
#include <initializer_list>

namespace
{

std::string Q(const std::string &s)
{
    return vtest::ShellQuote(s);
}

void WriteText(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string Xmp(const std::string &title)
{
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           title +
           "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

// A source page with XMP of its own and a transparency group.
const std::string &Source()
{
    static std::string path = []
    {
        std::string xmp = vtest::TempPath("page-own.xmp");
        WriteText(xmp, Xmp("Source page title"));
        return wtest::WriteSource("opts-src.pdf", 1, "",
                                  ("width=300 height=200 transparencygroup={colorspace=DeviceRGB} "
                                   "metadata={filename={" + xmp + "}}")
                                      .c_str());
    }();
    return path;
}

// Imports page 1 of Source() with `pageopts` (after `prepare`, which may return more options)
// into an output with `docopts`; the message of a failure, else "".
std::string Import(const std::string &out, const std::string &docopts, const std::string &pageopts,
                   const std::function<std::string(PDF *)> &prepare = nullptr)
{
    return wtest::PlaceOne(Source(), out, docopts, pageopts, "", 300, 200, prepare);
}

// The dictionary of the imported page's form XObject as qpdf writes it in QDF form; the QDF
// file is pdf + ".qdf", whose object numbers the dictionary names.
std::string FormDict(const std::string &pdf)
{
    std::string qdf;
    wtest::Run("qpdf --qdf --object-streams=disable " + Q(pdf) + " " + Q(pdf + ".qdf"));
    qdf = vtest::ReadFile(pdf + ".qdf");
    size_t at = qdf.find("/Subtype /Form");
    if (at == std::string::npos)
        return "";
    size_t begin = qdf.rfind("obj\n", at);
    return qdf.substr(begin, qdf.find("stream\n", at) - begin);
}

// The object number that `key` refers to in a dictionary text, -1 without.
int RefOf(const std::string &dict, const std::string &key)
{
    size_t at = dict.find(key + " ");
    return at == std::string::npos ? -1 : atoi(dict.c_str() + at + key.size() + 1);
}

std::string ShowObject(const std::string &pdf, int n, const char *extra = "")
{
    std::string obj;
    vtest::RunCommand("qpdf --show-object=" + std::to_string(n) + " " + extra + " " + Q(pdf + ".qdf"),
                      &obj);
    return obj;
}

TEST(WexPageOptions, EntriesOfTheFormXObject)
{
    std::string xmpfile = vtest::TempPath("client.xmp");
    WriteText(xmpfile, Xmp("Client title"));
    std::string attachment = vtest::TempPath("note.txt");
    WriteText(attachment, "associated\n");
    struct Case
    {
        const char *what;
        std::string docopts, pageopts;
        std::function<std::string(PDF *)> prepare;
        std::vector<std::string> expect, absent; // in the form dictionary
    };
    const Case cases[] = {
        {"the page's own group by default", "", "", nullptr,
         {"/Group <<\n    /CS /DeviceRGB\n    /S /Transparency\n  >>"}, {"/Metadata", "/OC", "/AF"}},
        {"no group: any letter case", "", "transparencygroup=NONE", nullptr, {}, {"/Group"}},
        {"a group of the client's", "", "transparencygroup={colorspace=DeviceGray isolated=true}",
         nullptr, {"/CS /DeviceGray", "/I true"}, {"/DeviceRGB"}},
        {"a layer", "", "", [](PDF *p) { return "layer=" + std::to_string(PDF_define_layer(p, "L1", 0, "")); },
         {"/OC "}, {}},
        {"a geospatial measure", "compatibility=1.7ext3",
         "georeference={worldpoints={48.1 11.5 48.2 11.5 48.2 11.6 48.1 11.6} "
         "mappoints={0 0 0 1 1 1 1 0} worldsystem={type=geographic epsg=4326}}",
         nullptr, {"/Measure "}, {}},
        {"associated files in PDF 2.0", "compatibility=2.0", "",
         [&](PDF *p)
         {
             int a = PDF_load_asset(p, "Attachment", attachment.c_str(), 0,
                                    "mimetype=text/plain relationship=Data");
             return "associatedfiles={" + std::to_string(a) + "}";
         },
         {"/AF "}, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("opts-out.pdf");
        ASSERT_EQ(Import(out, c.docopts, c.pageopts, c.prepare), "");
        EXPECT_QPDF_OK(out);
        std::string dict = FormDict(out);
        for (const std::string &e : c.expect)
            EXPECT_NE(dict.find(e), std::string::npos) << e << "\n" << dict;
        for (const std::string &e : c.absent)
            EXPECT_EQ(dict.find(e), std::string::npos) << e << "\n" << dict;
        if (std::string(c.what) == "a layer")
        {
            EXPECT_NE(ShowObject(out, RefOf(dict, "/OC")).find("/Type /OCG"), std::string::npos);
        }
        if (std::string(c.what) == "associated files in PDF 2.0")
        {
            std::string af = ShowObject(out, RefOf(dict, "/AF"));
            EXPECT_EQ(af.find("["), 0u) << af;
        }
    }
}

TEST(WexPageOptions, MetadataOfThePageOrOfAFile)
{
    std::string xmpfile = vtest::TempPath("client.xmp");
    WriteText(xmpfile, Xmp("Client title"));
    struct Case
    {
        const char *what;
        std::string pageopts;
        const char *title; // null: no metadata stream
    };
    const Case cases[] = {
        {"the page's own packet", "metadata={}", "Source page title"},
        {"a file's packet", "metadata={filename={" + xmpfile + "}}", "Client title"},
        {"keepxmp=false without a file", "metadata={keepxmp=false}", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("meta-out.pdf");
        ASSERT_EQ(Import(out, "", c.pageopts), "");
        EXPECT_QPDF_OK(out);
        std::string dict = FormDict(out);
        int n = RefOf(dict, "/Metadata");
        if (c.title == nullptr)
        {
            EXPECT_EQ(n, -1) << dict;
            continue;
        }
        ASSERT_NE(n, -1) << dict;
        std::string xmp = ShowObject(out, n, "--filtered-stream-data");
        EXPECT_NE(xmp.find(c.title), std::string::npos) << xmp;
        std::string path = out + ".xmp";
        WriteText(path, xmp);
        wtest::Run("xmllint --noout " + Q(path));
    }
    // a file that is not there fails the open with the file error
    std::string err = Import(vtest::TempPath("meta-missing.pdf"), "",
                             "metadata={filename={" + xmpfile + ".gone}}");
    EXPECT_EQ(err.substr(0, 5), "1016 ") << err;
}

TEST(WexPageOptions, IconNameEntersTheNameTree)
{
    std::string out = vtest::TempPath("icon-out.pdf");
    ASSERT_EQ(Import(out, "", "iconname=SourcePage"), "");
    EXPECT_QPDF_OK(out);
    std::string dict = FormDict(out);
    std::string qdf = vtest::ReadFile(out + ".qdf");
    // the name refers to the form XObject of the page
    size_t obj = qdf.rfind(" 0 obj\n", qdf.find(dict));
    size_t line = qdf.rfind('\n', obj) + 1;
    std::string formref = qdf.substr(line, obj - line) + " 0 R";
    EXPECT_NE(qdf.find("/AP "), std::string::npos);
    EXPECT_NE(qdf.find("(SourcePage)\n    " + formref), std::string::npos) << formref;
}

} // namespace
