// Layers through the C API: definitions, page content, dependencies and variants, read back
// by qpdf (QDF view), poppler (rendering) and mutool.
#include <regex>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"

#include "../color/icc_test_util.h"
#include "api/pdf_lib.h"

namespace
{
using vtest::QdfText;
using vtest::ReadFile;
using vtest::RunCommand;
using vtest::ShellQuote;

bool Has(const std::string &text, const std::string &pattern)
{
    // The pattern may match anywhere in the text. In this regex grammar a dot does not match a
    // newline, so patterns that have to cross lines use [\s\S] instead.
    return std::regex_search(text, std::regex(pattern));
}

// Number of matches of a pattern.
int Count(const std::string &text, const std::string &pattern)
{
    // Matches are counted without overlap, from left to right, so a pattern should cover only the
    // text that identifies one occurrence.
    std::regex re(pattern);
    return (int)std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
}

// The object number qpdf's QDF view gives the dictionary that starts with `head`.
std::string ObjOf(const std::string &qdf, const std::string &head)
{
    std::smatch m;
    // The head has to follow the "N 0 obj" line directly, so it starts with "<<" and the
    // dictionary's first key. QDF output writes keys in alphabetical order, two spaces deep, which
    // is why the heads begin with /Name, /OCGs or /BaseState.
    std::string pat = "(\\d+) 0 obj\\n" + head;
    if (std::regex_search(qdf, m, std::regex(pat)))
        return m[1];
    // A question mark can never equal an object number, so a caller can test for a missing
    // dictionary with ASSERT_NE.
    return "?";
}

// The mean gray value of the page rendered by pdftoppm (255 white).
int MeanGray(const std::string &pdf)
{
    std::string out;
    std::string pgm = pdf + ".pgm";
    RunCommand("pdftoppm -gray -r 10 -singlefile " + ShellQuote(pdf) + " " + ShellQuote(pdf) +
                   " && mv " + ShellQuote(pdf + ".pgm") + " " + ShellQuote(pgm) + " 2>/dev/null",
               &out);
    std::string data = ReadFile(pgm);
    // P5 header: magic, width, height, maxval, then the bytes
    size_t pos = 0;
    // Four separators end the four header fields, and the loop's last increment steps past the
    // fourth one. With the header "P5\n28 28\n255\n" the separators are at offsets 2, 5, 8 and 12,
    // so pos ends at 13, the first pixel.
    for (int fields = 0; fields < 4 && pos < data.size(); ++pos)
        if (data[pos] == '\n' || data[pos] == ' ')
            ++fields;
    // An empty file, or a header with no pixels after it, gives -1. This also keeps the divisor
    // below above zero.
    if (pos >= data.size())
        return -1;
    // Without the cast a white pixel could be read as -1 where char is signed, and the sum would
    // be wrong.
    long sum = 0;
    for (size_t i = pos; i < data.size(); ++i)
        sum += (unsigned char)data[i];
    // The division rounds down, so the result is 255 only if every single pixel is white. Tests
    // for hidden content can therefore compare with 255 exactly.
    return (int)(sum / (long)(data.size() - pos));
}

// The helpers share p and path and are called in document order: Begin, then layer definitions,
// Page, content, EndPage, and End, which closes the file and returns its QDF text. Layers may be
// defined at any time before their first use, but drawing needs an open page or template.
struct LayerTest : vtest::DocTest
{
    // Set by Begin and used by End; tests also pass it to the renderers after End, when the file
    // is complete.
    std::string path;
    void Begin(const std::string &name, const std::string &optlist = "")
    {
        path = Path(name);
        // A fatal assertion in a helper leaves only the helper. The test that called Begin goes on
        // with its next statement, so later failures may just follow from this one.
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, optlist.c_str()));
    }
    void Page() { PDF_begin_page_ext(p, 200, 200, ""); }
    void EndPage() { PDF_end_page_ext(p, ""); }
    // A black square over most of the page.
    void Square()
    {
        // The square covers 180 x 180 of 200 x 200 points, or 81 percent of the page. Drawn in
        // black it leaves a mean gray of about 48 (0.19 x 255), well under the limit of 100 that
        // the tests for visible content use.
        PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
        PDF_rect(p, 10, 10, 180, 180);
        PDF_fill(p);
    }
    // A page with a square in each of the layers, in turn.
    void LayeredPage(std::initializer_list<int> layers)
    {
        Page();
        for (int l : layers)
        {
            // The layers are not ended here. The one still active after the loop is closed by the
            // end of the page, which the nesting test below checks by its EMC.
            PDF_begin_layer(p, l);
            Square();
        }
        EndPage();
    }
    std::string End()
    {
        // The check after this call is a non-fatal one because a function that returns a value
        // cannot use a fatal assertion. The QDF text is returned even if qpdf reports a problem,
        // so the test can print it.
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
        return QdfText(path);
    }
};

TEST_F(LayerTest, OneLayerWritesMarkedContentPropertiesAndMinimalOCProperties)
{
    Begin("one.pdf");
    int l = PDF_define_layer(p, "L", 0, "");
    // Handles start at 0 while the resource names in the page start at oc1, so handle 0 appears as
    // /oc1 in the patterns below.
    EXPECT_EQ(0, l);
    Page();
    PDF_begin_layer(p, l);
    Square();
    PDF_end_layer(p);
    EndPage();
    std::string qdf = End();
    // The closing ">>" is part of the head: a layer without options must have a dictionary with
    // /Name and /Type and nothing else.
    std::string n = ObjOf(qdf, "<<\\n  /Name \\(L\\)\\n  /Type /OCG\\n>>");
    ASSERT_NE("?", n) << qdf;
    EXPECT_TRUE(Has(qdf, "/OC/oc1 BDC\\n[\\s\\S]*EMC")) << qdf;
    EXPECT_TRUE(Has(qdf, "/Properties <<\\n\\s*/oc1 " + n + " 0 R")) << qdf;
    // /D holds only /Order and /ListMode
    EXPECT_TRUE(Has(qdf, "/D <<\\n\\s*/ListMode /VisiblePages\\n\\s*/Order \\[\\n\\s*" + n +
                             " 0 R\\n\\s*\\]\\n\\s*>>\\n\\s*/OCGs \\[\\n\\s*" + n + " 0 R"))
        << qdf;
    EXPECT_FALSE(Has(qdf, "/ON |/OFF |/AS |/RBGroups|/Locked")) << qdf;
    // mutool resolves the catalog's group on its own
    std::string props, ocg;
    RunCommand("mutool show " + ShellQuote(path) + " trailer/Root/OCProperties", &props);
    std::smatch m;
    // The object number is read again from mutool's output and not taken from n, because QDF
    // conversion numbers the objects anew.
    ASSERT_TRUE(std::regex_search(props, m, std::regex("/OCGs\\s*\\[\\s*(\\d+) 0 R\\s*\\]"))) << props;
    RunCommand("mutool show " + ShellQuote(path) + " " + std::string(m[1]), &ocg);
    EXPECT_TRUE(Has(ocg, "/Type\\s*/OCG") && Has(ocg, "/Name\\s*\\(L\\)")) << ocg;
}

// A state that is given explicitly is written either way: true puts the group in /ON and false
// puts it in /OFF. The test above shows that neither array appears when the option is left out.
TEST_F(LayerTest, DefaultStateOffHidesTheContent)
{
    for (bool visible : {true, false})
    {
        SCOPED_TRACE(visible);
        Begin(visible ? "on.pdf" : "off.pdf");
        int l = PDF_define_layer(p, "L", 0, visible ? "defaultstate=true" : "defaultstate=false");
        Page();
        PDF_begin_layer(p, l);
        Square();
        PDF_end_layer(p);
        EndPage();
        std::string qdf = End();
        EXPECT_TRUE(Has(qdf, visible ? "/ON \\[\\n\\s*\\d+ 0 R" : "/OFF \\[\\n\\s*\\d+ 0 R")) << qdf;
        int gray = MeanGray(path);
        if (visible)
            EXPECT_LT(gray, 100);
        else
            EXPECT_EQ(255, gray);
    }
}

TEST_F(LayerTest, UnusedLayerWarnsAndWritesNoObject)
{
    std::string log = Path("unused.log");
    // Logging is switched on before the document begins so that the log covers all of it, and
    // switched off again before the log is read.
    PDF_set_option(p, ("logging={filename=" + log + " classes={warning=1}}").c_str());
    Begin("unused.pdf");
    int used = PDF_define_layer(p, "Used", 0, "");
    PDF_define_layer(p, "Spare", 0, "");
    Page();
    PDF_begin_layer(p, used);
    Square();
    EndPage();
    std::string qdf = End();
    PDF_set_option(p, "logging={disable}");
    // QDF text has its streams uncompressed, so the search covers the whole file: the unused
    // layer's name may appear neither in a group dictionary nor in any array of labels.
    EXPECT_FALSE(Has(qdf, "Spare")) << qdf;
    EXPECT_TRUE(Has(ReadFile(log), "3112|Layer 'Spare' was defined but never used")) << ReadFile(log);
}

TEST_F(LayerTest, UsageEntriesAndAutoState)
{
    Begin("usage.pdf");
    // Each option of this layer ends up in its own entry of the group's dictionary, checked one by
    // one below. A single zoom value is the upper limit, so zoom=5 gives a /Zoom dictionary that
    // holds only /max 5.
    int a = PDF_define_layer(p, "A", 0,
                             "zoom=5 intent=Design initialviewstate=false pageelement=BG "
                             "printsubtype={subtype=Watermark printstate=true} "
                             "language={lang=de preferred=true} creatorinfo={creator=Tool subtype=Artwork}");
    // The range from 0 to maxzoom sets no limit at either end. The layer still gets a /Zoom
    // dictionary, but an empty one, and it still counts as a zoom layer for the auto state.
    int b = PDF_define_layer(p, "B", 0, "zoom={0 maxzoom}");
    LayeredPage({a, b});
    std::string qdf = End();
    EXPECT_TRUE(Has(qdf, "/Intent /Design")) << qdf;
    EXPECT_TRUE(Has(qdf, "/Zoom <<\\n\\s*/max 5(\\.0+)?\\n\\s*>>")) << qdf;
    EXPECT_TRUE(Has(qdf, "/Zoom <<\\s*>>")) << qdf;
    EXPECT_TRUE(Has(qdf, "/Print <<\\n\\s*/PrintState /ON\\n\\s*/Subtype /Watermark")) << qdf;
    EXPECT_TRUE(Has(qdf, "/Language <<\\n\\s*/Lang \\(de\\)\\n\\s*/Preferred /ON")) << qdf;
    EXPECT_TRUE(Has(qdf, "/CreatorInfo <<\\n\\s*/Creator \\(Tool\\)\\n\\s*/Subtype /Artwork")) << qdf;
    EXPECT_TRUE(Has(qdf, "/PageElement <<\\n\\s*/Subtype /BG")) << qdf;
    EXPECT_TRUE(Has(qdf, "/View <<\\n\\s*/ViewState /OFF")) << qdf;
    // zoom layers decide the auto state: one zoom category with both layers
    EXPECT_TRUE(Has(qdf, "/AS \\[\\n\\s*<<\\n\\s*/Category \\[\\n\\s*/Zoom\\n\\s*\\]\\n\\s*/Event /View\\n\\s*"
                         "/OCGs \\[\\n\\s*\\d+ 0 R\\n\\s*\\d+ 0 R"))
        << qdf;
}

TEST_F(LayerTest, ContentNestingAndTheActiveLayerAcrossPages)
{
    Begin("nesting.pdf");
    // The four handles are 0 to 3 in the order P, C, T, U, and the page names them by handle plus
    // one: oc1, oc2, oc3 and oc4. U keeps the name oc4 even though the title T never gets a
    // sequence of its own.
    int parent = PDF_define_layer(p, "P", 0, "");
    int child = PDF_define_layer(p, "C", 0, "");
    int title = PDF_define_layer(p, "T", 0, "");
    int under = PDF_define_layer(p, "U", 0, "");
    PDF_set_layer_dependency(p, "Parent", ("parent=" + std::to_string(parent) + " children={" +
                                           std::to_string(child) + "}").c_str());
    // A title differs from a parent: T only labels its children in the /Order array, as a string,
    // and no group dictionary is written for it. That is why opening U writes one BDC while
    // opening C writes two.
    PDF_set_layer_dependency(p, "Title", ("parent=" + std::to_string(title) + " children={" +
                                          std::to_string(under) + "}").c_str());
    Page();
    PDF_begin_layer(p, child); // opens P, then C
    Square();
    PDF_begin_layer(p, child); // a repeat writes nothing
    PDF_end_layer(p);          // two EMC
    PDF_begin_layer(p, title); // a title carries no content
    PDF_begin_layer(p, under);
    Square();
    EndPage();
    // the active layer survives the page, its sequence does not: the same layer reopens
    Page();
    PDF_begin_layer(p, under);
    Square();
    EndPage();
    std::string qdf = End();
    // The class [^E] cannot run past the E of the next EMC, so each BDC is matched with the end of
    // its own sequence. The pattern needs two EMC after C, one for C and one for P, and a single
    // EMC after U.
    EXPECT_TRUE(Has(qdf, "/OC/oc1 BDC\\n/OC/oc2 BDC\\n[^E]*EMC\\nEMC\\n/OC/oc4 BDC\\n[^E]*EMC\\n"))
        << qdf;
    // C was begun twice in a row, and one match shows that the repeat did not open a second
    // sequence.
    EXPECT_EQ(1, Count(qdf, "/oc2 BDC"));
    EXPECT_EQ(0, Count(qdf, "/oc3 BDC"));
    // U is opened once on each of the two pages.
    EXPECT_EQ(2, Count(qdf, "/oc4 BDC")) << qdf;
    std::string P = ObjOf(qdf, "<<\\n  /Name \\(P\\)"), C = ObjOf(qdf, "<<\\n  /Name \\(C\\)"),
                U = ObjOf(qdf, "<<\\n  /Name \\(U\\)");
    // P with its children; the unused title appears as a label
    EXPECT_TRUE(Has(qdf, "/Order \\[\\n\\s*" + P + " 0 R\\n\\s*\\[\\n\\s*" + C +
                             " 0 R\\n\\s*\\]\\n\\s*\\[\\n\\s*\\(T\\)\\n\\s*" + U + " 0 R\\n\\s*\\]"))
        << qdf;
    EXPECT_FALSE(Has(qdf, "/Name \\(T\\)")) << qdf;
}

TEST_F(LayerTest, GroupsRadioButtonsAndLocks)
{
    // The Lock dependency needs PDF 1.6; the error table below has a row for the same call under
    // 1.5.
    Begin("groups.pdf", "compatibility=1.6");
    int l = PDF_define_layer(p, "L", 0, "");
    int a = PDF_define_layer(p, "A", 0, "");
    int b = PDF_define_layer(p, "B", 0, "");
    // With the handles 1 and 2 the text is " {1 2}", which serves both as the group of the
    // membership layer and as the radio button group.
    std::string ab = " {" + std::to_string(a) + " " + std::to_string(b) + "}";
    PDF_set_layer_dependency(p, "GroupAllOn", ("depend=" + std::to_string(l) + " group=" + ab).c_str());
    PDF_set_layer_dependency(p, "Radiobtn", ("group=" + ab).c_str());
    PDF_set_layer_dependency(p, "Lock", ("group={" + std::to_string(b) + "}").c_str());
    LayeredPage({l, a, b});
    std::string qdf = End();
    std::string A = ObjOf(qdf, "<<\\n  /Name \\(A\\)"), B = ObjOf(qdf, "<<\\n  /Name \\(B\\)");
    // L is written as a membership dictionary (/OCMD) that refers to A and B, and not as a group
    // with a name. The page still reaches it under the name of its handle, /oc1.
    std::string M = ObjOf(qdf, "<<\\n  /OCGs \\[\\n\\s*" + A + " 0 R\\n\\s*" + B +
                                   " 0 R\\n\\s*\\]\\n\\s*/P /AllOn\\n\\s*/Type /OCMD");
    ASSERT_NE("?", M) << qdf;
    EXPECT_TRUE(Has(qdf, "/oc1 " + M + " 0 R")) << qdf;
    // The catalog's list of groups ends right after A and B, so the membership dictionary M is not
    // in it.
    EXPECT_TRUE(Has(qdf, "/OCGs \\[\\n\\s*" + A + " 0 R\\n\\s*" + B + " 0 R\\n\\s*\\]\\n\\s*>>\\n")) << qdf;
    EXPECT_TRUE(Has(qdf, "/RBGroups \\[\\n\\s*\\[\\n\\s*" + A + " 0 R\\n\\s*" + B + " 0 R\\n\\s*\\]\\n\\s*\\]"))
        << qdf;
    EXPECT_TRUE(Has(qdf, "/Locked \\[\\n\\s*" + B + " 0 R\\n\\s*\\]")) << qdf;
    // The class [^\]] stops at the first closing bracket, which keeps the search for M inside the
    // array that follows /Order.
    EXPECT_FALSE(Has(qdf, "/Order \\[[^\\]]*" + M + " 0 R")) << qdf;
}

// The variant marked as default becomes the /D configuration and the other one goes to /Configs.
// The option basestate=off turns into /BaseState /OFF, and listmode=allpages into /ListMode
// /AllPages.
TEST_F(LayerTest, VariantsWriteConfigurations)
{
    Begin("variants.pdf");
    int a = PDF_define_layer(p, "A", 0, "");
    int b = PDF_define_layer(p, "B", 0, "");
    PDF_set_layer_dependency(p, "Variant", ("variantname=Print defaultvariant=true visiblelayers={" +
                                            std::to_string(a) + "}")
                                               .c_str());
    PDF_set_layer_dependency(p, "Variant", ("variantname=Screen basestate=off listmode=allpages "
                                            "invisiblelayers={" + std::to_string(a) + "}")
                                               .c_str());
    LayeredPage({a, b});
    std::string qdf = End();
    std::string print = ObjOf(qdf, "<<\\n  /BaseState /ON\\n  /ListMode /VisiblePages\\n  /Name \\(Print\\)");
    std::string screen = ObjOf(qdf, "<<\\n  /BaseState /OFF\\n  /ListMode /AllPages\\n  /Name \\(Screen\\)");
    ASSERT_NE("?", print) << qdf;
    ASSERT_NE("?", screen) << qdf;
    EXPECT_TRUE(Has(qdf, "/Configs \\[\\n\\s*" + screen + " 0 R\\n\\s*\\]\\n\\s*/D " + print + " 0 R")) << qdf;
    // The opening bracket limits the count to /OFF arrays, one for each configuration, and leaves
    // out the /BaseState /OFF of Screen.
    EXPECT_EQ(2, Count(qdf, "/OFF \\[")) << qdf;
}

// More variants than the first capacity, and a dependency that names an early one: its
// configuration is found by index after the array moved.
TEST_F(LayerTest, DependencyKeepsItsVariantAfterTheArrayGrows)
{
    Begin("grow.pdf");
    int a = PDF_define_layer(p, "A", 0, "");
    int b = PDF_define_layer(p, "B", 0, "");
    PDF_set_layer_dependency(p, "Variant", "variantname=V0 defaultvariant=true");
    // The loop adds V1 to V39, so with V0 there are 40 variants before the dependency names V1.
    for (int i = 1; i < 40; ++i)
        PDF_set_layer_dependency(p, "Variant", ("variantname=V" + std::to_string(i)).c_str());
    PDF_set_layer_dependency(p, "Radiobtn", ("variantname=V1 group={" + std::to_string(a) + " " +
                                             std::to_string(b) + "}")
                                                .c_str());
    Page();
    PDF_begin_layer(p, a);
    PDF_begin_layer(p, b);
    EndPage();
    std::string qdf = End();
    // Only the variant named in the dependency receives the radio button group; the other 39
    // configurations must have none.
    EXPECT_EQ(1, Count(qdf, "/RBGroups")) << qdf;
    // Between the name V1 and /RBGroups the pattern allows just the /OFF and /Order arrays, so a
    // match proves that both keys stand in the same configuration.
    EXPECT_TRUE(Has(qdf, "/Name \\(V1\\)\\n\\s*/OFF \\[[^\\]]*\\]\\n\\s*/Order \\[[^\\]]*\\]\\n\\s*/RBGroups")) << qdf;
}

// A template begun in a layer names its group with /OC: switched on it draws, off it does not.
TEST_F(LayerTest, TemplateInALayer)
{
    for (bool visible : {true, false})
    {
        SCOPED_TRACE(visible);
        Begin(visible ? "tmpl-on.pdf" : "tmpl-off.pdf");
        int l = PDF_define_layer(p, "Form", 0, visible ? "" : "defaultstate=false");
        std::string opts = "layer=" + std::to_string(l);
        // The template is begun outside any page, and no PDF_begin_layer call is made in this
        // test. The layer option is the only link between the drawing and its group.
        int t = PDF_begin_template_ext(p, 200, 200, opts.c_str());
        Square();
        PDF_end_template_ext(p, 0, 0);
        Page();
        PDF_fit_image(p, t, 0, 0, "");
        EndPage();
        std::string qdf = End();
        std::string g = ObjOf(qdf, "<<\\n  /Name \\(Form\\)\\n  /Type /OCG");
        ASSERT_NE("?", g) << qdf;
        EXPECT_TRUE(Has(qdf, "/OC " + g + " 0 R\\n[\\s\\S]*/Subtype /Form")) << qdf;
        int gray = MeanGray(path);
        if (visible)
            EXPECT_LT(gray, 100);
        else
            EXPECT_EQ(255, gray);
    }
}

// An image loaded into a layer names the layer's group with /OC; no page content needs to
// be in the layer for the group to be written.
TEST_F(LayerTest, ImageLoadedIntoALayer)
{
    // Two rows of two pixels with one 8-bit component make 4 bytes, and zero is black.
    const char pixels[4] = {0, 0, 0, 0};
    std::string raw = vtest::WriteTemp("layer-2x2.raw", pixels, sizeof pixels);
    std::string log = Path("image.log");
    PDF_set_option(p, ("logging={filename=" + log + " classes={warning=1}}").c_str());
    Begin("image.pdf");
    int l = PDF_define_layer(p, "Pictures", 0, "defaultstate=false");
    Page();
    int im = PDF_load_image(p, "raw", raw.c_str(), 0,
                            ("width=2 height=2 bpc=8 components=1 layer=" + std::to_string(l)).c_str());
    ASSERT_GE(im, 0);
    // The image is scaled to the same 180 x 180 area that Square fills. If its layer were visible,
    // the page would be far from the 255 expected at the end.
    PDF_fit_image(p, im, 10, 10, "boxsize={180 180} fitmethod=entire");
    EndPage();
    std::string qdf = End();
    PDF_set_option(p, "logging={disable}");
    std::string g = ObjOf(qdf, "<<\\n  /Name \\(Pictures\\)\\n  /Type /OCG");
    ASSERT_NE("?", g) << qdf;
    EXPECT_TRUE(Has(qdf, "/OC " + g + " 0 R\\n[\\s\\S]*/Subtype /Image")) << qdf;
    // Loading the image counts as a use of the layer, so the warning from the unused layer test
    // must not be logged here.
    EXPECT_FALSE(Has(ReadFile(log), "never used")) << ReadFile(log);
    // the layer is off: the black image is not drawn
    EXPECT_EQ(255, MeanGray(path));

    // a raise skips destructors: the option list is built before the call
    std::string msg;
    const std::string inline_opts = "width=2 height=2 bpc=8 components=1 inline errorpolicy=exception layer=0";
    // An image that is passed inline cannot also name a layer. The layer with handle 0 does exist
    // here, so the handle cannot be the cause of the error.
    EXPECT_EQ(1450, Errnum(
                        [&]
                        {
                            Begin("inline.pdf");
                            PDF_define_layer(p, "L", 0, "");
                            Page();
                            PDF_load_image(p, "raw", raw.c_str(), 0, inline_opts.c_str());
                        },
                        &msg))
        << msg;
    // Handle 0 would be the first layer, but this document defines none. The number is the same
    // 1434 that the error table expects for a child handle out of range.
    EXPECT_EQ(1434, Errnum(
                        [&]
                        {
                            Begin("nolayer.pdf");
                            Page();
                            PDF_load_image(p, "raw", raw.c_str(), 0,
                                           "width=2 height=2 bpc=8 components=1 errorpolicy=exception layer=0");
                        },
                        &msg))
        << msg;
}

// In a tagged document the layer's sequence is closed before structure marked content opens
// and reopened inside it, and closed again before the structure sequence ends.
TEST_F(LayerTest, LayerSequencesNestInsideStructureSequences)
{
    Begin("tagged.pdf", "tagged=true");
    int l = PDF_define_layer(p, "L", 0, "");
    int root = PDF_begin_item(p, "Document", "");
    Page();
    PDF_begin_layer(p, l);
    // The item begins while the layer is active. The layer's sequence must therefore give way to
    // the figure's and open again within it, which puts /OC/oc1 BDC directly after the BDC of the
    // figure.
    int item = PDF_begin_item(p, "Figure", "Alt={A square}");
    Square();
    // The item ends before the layer does, so the layer's EMC has to be written first and the
    // figure's second. The pattern below expects these two EMC in a row.
    PDF_end_item(p, item);
    PDF_end_layer(p);
    EndPage();
    PDF_end_item(p, root);
    std::string qdf = End();
    EXPECT_TRUE(Has(qdf, "/Figure<</MCID 0>>BDC\\n/OC/oc1 BDC\\n[^E]*EMC\\nEMC\\n")) << qdf;
    // every sequence is closed where it was opened: poppler reads the structure
    std::string out;
    RunCommand("pdfinfo -struct-text " + ShellQuote(path), &out);
    EXPECT_TRUE(Has(out, "Figure")) << out;
    // Messages on the error stream are joined to the output, so that a complaint about unbalanced
    // sequences is found by the search below.
    RunCommand("mutool draw -o /dev/null " + ShellQuote(path) + " 2>&1", &out);
    EXPECT_FALSE(Has(out, "error|unbalanced|mismatch")) << out;
}

// A PDF/X-4 document names its default configuration; the options it allows still work.
TEST_F(LayerTest, PdfX4NamesTheDefaultConfiguration)
{
    PDF_set_info(p, "Creator", "layers");
    PDF_set_info(p, "Title", "layers");
    Begin("x4.pdf", "pdfx=PDF/X-4");
    // A PDF/X file must carry an output intent, so the profile is loaded right after the document
    // begins and before the page.
    ASSERT_EQ(0, vtest::icc::LoadCmykOutputIntent(p, Path("x4-press.icc"))) << PDF_get_errmsg(p);
    int l = PDF_define_layer(p, "L", 0, "intent=Design defaultstate=false");
    LayeredPage({l});
    std::string qdf = End();
    // The /D dictionary has a /Name here, in contrast to the plain document in the first test,
    // where it holds only /ListMode and /Order.
    EXPECT_TRUE(Has(qdf, "/D <<\\n\\s*/ListMode /VisiblePages\\n\\s*/Name \\(Default configuration\\)\\n\\s*/OFF"))
        << qdf;
    EXPECT_TRUE(Has(qdf, "/Intent /Design")) << qdf;
    EXPECT_EQ("PDF/X-4", vtest::PdfInfoField(path, "PDF subtype"));
}

// One document that must fail: the calls run in the order given, and the last one is expected to
// raise the error. Layer handles in the option lists count from 0 in the order of the row's
// "define" entries.
struct ErrorRow
{
    const char *fault;
    const char *docopts;
    // The word "define" is a marker of this table, for which the second string holds the options
    // of PDF_define_layer. Any other first string, even an empty one, is passed on as the
    // dependency type.
    std::vector<std::pair<const char *, const char *>> calls; // type (or "define"), option list
    int errnum;
    const char *message; // a part of the message
};

TEST_F(LayerTest, ErrorsCarryTheirNumberAndText)
{
    // In the grandparent row the first two links give 0 over 1 and 1 over 2. The third one would
    // place 2 over 0 and close a circle of three layers, which is refused with 3100, like the
    // circle of two in the row before it. A layer listed as its own child in a single call is a
    // different error, 3104.
    const ErrorRow rows[] = {
        {"layers below PDF 1.5", "compatibility=1.4", {{"define", ""}}, 3120, "Layers require PDF 1.5 or above"},
        {"zoom in the wrong order", "", {{"define", "zoom={2 1}"}}, 3102, "Bad zoom values '{2.00, 1.00}'"},
        {"language without lang", "", {{"define", "language={preferred=true}"}}, 1206, "'lang'"},
        {"unknown language", "", {{"define", "language={lang=zz}"}}, 1122, "'zz'"},
        {"creator without subtype", "", {{"define", "creatorinfo={creator=Tool}"}}, 1206, "'creatorinfo'"},
        {"onpanel in PDF/X-4", "pdfx=PDF/X-4", {{"define", "onpanel=false intent=Design"}}, 3142,
         "Layer option 'onpanel' not allowed in PDF/X-4/5"},
        {"creatorinfo named before zoom", "pdfx=PDF/X-4", {{"define", "zoom=5 creatorinfo={creator=a subtype=b}"}},
         3142, "'creatorinfo'"},
        {"Lock below PDF 1.6", "compatibility=1.5", {{"define", ""}, {"Lock", "group={0}"}}, 3122,
         "Type 'Lock' for layer dependencies requires PDF 1.6"},
        {"type in lower case", "", {{"define", ""}, {"parent", "parent=0"}}, 1110, "'parent'"},
        {"empty type", "", {{"define", ""}, {"", "parent=0"}}, 1100, "'type'"},
        {"parent of two dependencies", "", {{"define", ""}, {"define", ""}, {"define", ""},
                                           {"Parent", "parent=0 children={1}"}, {"Parent", "parent=0 children={2}"}},
         3110, "already set as parent"},
        {"parent among its children", "", {{"define", ""}, {"define", ""}, {"Parent", "parent=0 children={1 0}"}},
         3104, "can't be used as parent and child"},
        {"child twice", "", {{"define", ""}, {"define", ""}, {"Parent", "parent=0 children={1 1}"}}, 3106,
         "more than once"},
        {"two parents", "", {{"define", ""}, {"define", ""}, {"define", ""},
                            {"Parent", "parent=0 children={2}"}, {"Parent", "parent=1 children={2}"}},
         3100, "Layers can't have multiple parents"},
        {"a parent cycle", "", {{"define", ""}, {"define", ""},
                               {"Parent", "parent=0 children={1}"}, {"Parent", "parent=1 children={0}"}},
         3100, "Layers can't have multiple parents"},
        {"a layer its own grandparent", "", {{"define", ""}, {"define", ""}, {"define", ""},
                                            {"Parent", "parent=0 children={1}"}, {"Parent", "parent=1 children={2}"},
                                            {"Parent", "parent=2 children={0}"}},
         3100, "multiple parents"},
        {"parent with depend", "", {{"define", ""}, {"define", ""}, {"GroupAllOn", "parent=0 depend=1"}}, 3108,
         "(option 'depend')"},
        {"children with group", "", {{"define", ""}, {"define", ""}, {"Parent", "parent=0 children={1} group={1}"}},
         3108, "(option 'group')"},
        {"layer handle out of range", "", {{"define", ""}, {"Parent", "parent=0 children={5}"}}, 1434, "children"},
        {"visible layer outside the variant", "", {{"define", ""}, {"define", ""},
                                                  {"Variant", "variantname=V includelayers={0} visiblelayers={1}"}},
         3138, "not included in the variant's layer list"},
        {"visible and invisible", "", {{"define", ""}, {"Variant", "variantname=V visiblelayers={0} invisiblelayers={0}"}},
         3132, "'visiblelayers' and 'invisiblelayers'"},
        {"two default variants", "", {{"Variant", "variantname=A defaultvariant=true"},
                                     {"Variant", "variantname=B defaultvariant=true"}},
         3140, "Can't use layer variant 'B' as default variant since variant 'A'"},
        {"variant defined twice", "", {{"Variant", "variantname=A"}, {"Variant", "variantname=A"}}, 3130,
         "Variant 'A' has already been specified"},
        {"undefined variant", "", {{"define", ""}, {"Radiobtn", "group={0} variantname=X"}}, 3134,
         "Variant 'X' must be defined before it can be used"},
        {"basestate in PDF/X-4", "pdfx=PDF/X-4", {{"Variant", "variantname=A basestate=off"}}, 3142, "'basestate'"},
        {"variant name missing", "", {{"Variant", "basestate=off"}}, 1428, "variantname"},
    };
    for (const ErrorRow &row : rows)
    {
        SCOPED_TRACE(row.fault);
        std::string msg;
        // The path is built outside the lambda, because an error raised inside it skips the
        // destructors of strings that live there.
        const std::string path = Path("err.pdf");
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, path.c_str(), 0, row.docopts);
                for (const auto &call : row.calls)
                {
                    // The temporary string is destroyed at the end of the condition, before either
                    // call can raise an error.
                    if (std::string(call.first) == "define")
                        PDF_define_layer(p, "L", 0, call.second);
                    else
                        PDF_set_layer_dependency(p, call.first, call.second);
                }
            },
            &msg);
        EXPECT_EQ(row.errnum, errnum) << msg;
        EXPECT_NE(std::string::npos, msg.find(row.message)) << msg;
        // If nothing was raised, the row has failed already and its document is still open. A new
        // PDF object lets the next row begin its own document.
        if (errnum == 0)
        {
            PDF_delete(p);
            p = env.New();
        }
    }
}

TEST_F(LayerTest, ErrorsOfContentAndDocumentEnd)
{
    std::string msg;
    // a bad handle, and no layer calls outside a page
    EXPECT_EQ(1118, Errnum(
                        [&]
                        {
                            Begin("bad.pdf");
                            PDF_define_layer(p, "L", 0, "");
                            Page();
                            // Only handle 0 exists at this point, so 1 is the first value out of
                            // range.
                            PDF_begin_layer(p, 1);
                        },
                        &msg))
        << msg;
    EXPECT_EQ(2100, Errnum(
                        [&]
                        {
                            Begin("scope.pdf");
                            // No page is open and no layer is defined either. The scope error 2100
                            // shows that the scope is checked before the handle.
                            PDF_begin_layer(p, 0);
                        },
                        &msg))
        << msg;
    EXPECT_EQ(1100, Errnum(
                        [&]
                        {
                            Begin("empty.pdf");
                            // The empty name is refused when the layer is defined, before any page
                            // is begun.
                            PDF_define_layer(p, "", 0, "");
                        },
                        &msg))
        << msg;
    // variants without a default fail the end of the document
    EXPECT_EQ(3136, Errnum(
                        [&]
                        {
                            Begin("nodefault.pdf");
                            int l = PDF_define_layer(p, "L", 0, "");
                            // The variant is accepted without a default, since a later one could
                            // still be marked as such. Only PDF_end_document can tell that none
                            // was, so the error is expected there.
                            PDF_set_layer_dependency(p, "Variant", "variantname=A");
                            Page();
                            PDF_begin_layer(p, l);
                            EndPage();
                            PDF_end_document(p, "");
                        },
                        &msg))
        << msg;
    EXPECT_NE(std::string::npos, msg.find("No layer variant has been specified as default variant")) << msg;
}

TEST_F(LayerTest, HandlesCountFromOneForSuchClients)
{
    // The flag moves the handles a client sees up by one. It is set before any layer is defined,
    // so that the handles returned and those read back from option lists follow the same count.
    p->pdc->hastobepos = pdc_true;
    Begin("one-based.pdf");
    EXPECT_EQ(1, PDF_define_layer(p, "A", 0, ""));
    EXPECT_EQ(2, PDF_define_layer(p, "B", 0, ""));
    // Here 1 is A and 2 is B, the numbers that the two definitions returned. The offset is taken
    // off inside the library, so the page names are oc1 and oc2 as for a client that counts from
    // 0.
    PDF_set_layer_dependency(p, "Parent", "parent=1 children={2}");
    Page();
    PDF_begin_layer(p, 2);
    Square();
    EndPage();
    std::string qdf = End();
    EXPECT_TRUE(Has(qdf, "/OC/oc1 BDC\\n/OC/oc2 BDC")) << qdf;
}

// Every allocation of a layered document fails once: 1000 or success, nothing leaks.
TEST(LayerMemory, AllocationSweep)
{
    std::string path = vtest::TempPath("sweep.pdf");
    long swept = vtest::AllocationSweep(path, 20000,
                           [&](PDF *p)
                           {
                               // The option lists are plain literals that use the handles 0 and 1
                               // directly. Strings built at run time would leak whenever a failed
                               // allocation jumps out of the block, and the sweep looks for leaks.
                               return VTEST_PDF_ERRNUM(p, {
                                   if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
                                   {
                                       // A return value of -1 reports the failure without raising
                                       // it, so the number is read from the object. The return
                                       // leaves the try block early, and pdf_exit_try has to be
                                       // called first to keep the exception state in order.
                                       int recorded = PDF_get_errnum(p);
                                       pdf_exit_try(p);
                                       return recorded;
                                   }
                                   int a = PDF_define_layer(p, "A", 0, "zoom=5 language={lang=de}");
                                   int b = PDF_define_layer(p, "B", 0, "");
                                   PDF_set_layer_dependency(p, "Variant", "variantname=V defaultvariant=true");
                                   PDF_set_layer_dependency(p, "Parent", "parent=0 children={1}");
                                   PDF_begin_page_ext(p, 100, 100, "");
                                   PDF_begin_layer(p, b);
                                   PDF_end_layer(p);
                                   PDF_begin_layer(p, a);
                                   PDF_end_page_ext(p, "");
                                   PDF_end_document(p, "");
                               });
                           });
    // The bound guards against a sweep that proves little because the document ended after a few
    // allocations.
    EXPECT_GT(swept, 100);
}
} // namespace
