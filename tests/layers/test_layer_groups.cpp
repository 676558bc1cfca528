// Membership layers among variants, and the auto-state categories side by side: the layer of
// a group dependency is one membership dictionary whatever variant is written, and a zoom
// layer leaves the other categories in place. Read back by qpdf and rendered by poppler.
#include <regex>
#include <string>

#include "../document/doc_test_util.h"

namespace
{
using vtest::QdfText;
using vtest::RunCommand;
using vtest::ShellQuote;

bool Has(const std::string &text, const std::string &pattern)
{
    return std::regex_search(text, std::regex(pattern));
}

// The QDF object number of the dictionary whose first entry matches `head`, "?" without one.
std::string ObjectWith(const std::string &qdf, const std::string &head)
{
    std::smatch m;
    if (std::regex_search(qdf, m, std::regex("(\\d+) 0 obj\\n<<\\n  " + head)))
        return m[1];
    return "?";
}

// The mean gray of page 1 as poppler shows it (255 white), -1 when it cannot be rendered.
double PageGray(const std::string &pdf)
{
    std::string out;
    std::string cmd = "pdftoppm -gray -r 10 -singlefile " + ShellQuote(pdf) + " | pamsumm -mean -brief";
    if (RunCommand(cmd, &out) != 0)
        return -1;
    return std::stod(out);
}

// Each array under `key` in the text, e.g. every configuration's /Order.
std::vector<std::string> Arrays(const std::string &qdf, const std::string &key)
{
    std::vector<std::string> out;
    std::regex re(key + " \\[([^\\]]*)\\]");
    for (auto it = std::sregex_iterator(qdf.begin(), qdf.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

struct LayerGroupTest : vtest::DocTest
{
};

// L stands for "A and B both on"; the default variant hides B, so what is drawn in L stays
// hidden, however the dependency and the variants were ordered.
TEST_F(LayerGroupTest, AGroupLayerIsAMembershipDictionaryInEveryVariant)
{
    struct Case
    {
        const char *name;
        bool group_first;    // the dependency before the variants
        const char *variant; // the dependency's variantname, or none
    } const cases[] = {
        {"group before the variants", true, ""},
        {"group after the default variant", false, ""},
        {"group named for the other variant", false, " variantname=Screen"},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("group.pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        int l = PDF_define_layer(p, "L", 0, "");
        int a = PDF_define_layer(p, "A", 0, "");
        int b = PDF_define_layer(p, "B", 0, "");
        std::string group = "depend=" + std::to_string(l) + " group={" + std::to_string(a) + " " +
                            std::to_string(b) + "}" + c.variant;
        if (c.group_first)
            PDF_set_layer_dependency(p, "GroupAllOn", group.c_str());
        PDF_set_layer_dependency(p, "Variant",
                                 ("variantname=Print defaultvariant=true invisiblelayers={" + std::to_string(b) + "}")
                                     .c_str());
        PDF_set_layer_dependency(p, "Variant", "variantname=Screen");
        if (!c.group_first)
            PDF_set_layer_dependency(p, "GroupAllOn", group.c_str());
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_begin_layer(p, a);
        PDF_begin_layer(p, b);
        PDF_begin_layer(p, l);
        PDF_rect(p, 10, 10, 180, 180);
        PDF_fill(p);
        PDF_end_layer(p);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        std::string qdf = QdfText(path);
        std::string A = ObjectWith(qdf, "/Name \\(A\\)"), B = ObjectWith(qdf, "/Name \\(B\\)");
        std::string M = ObjectWith(qdf, "/OCGs \\[\\n\\s*" + A + " 0 R\\n\\s*" + B +
                                            " 0 R\\n\\s*\\]\\n\\s*/P /AllOn\\n\\s*/Type /OCMD");
        ASSERT_NE("?", M) << c.name << qdf;
        EXPECT_EQ("?", ObjectWith(qdf, "/Name \\(L\\)")) << c.name;
        // no configuration lists the dictionary where only groups belong
        for (const char *key : {"/Order", "/ON", "/OFF", "/OCGs"})
            for (const std::string &arr : Arrays(qdf, key))
                EXPECT_FALSE(Has(arr, "\\b" + M + " 0 R")) << c.name << " " << key << ": " << arr;
        EXPECT_EQ(2u, Arrays(qdf, "/Order").size()) << c.name;
        EXPECT_GT(PageGray(path), 250) << c.name;
    }
}

// Every category that some layer gives gets its auto-state entry, the zoom one first.
TEST_F(LayerGroupTest, AZoomLayerKeepsTheOtherAutoStateCategories)
{
    std::string path = Path("autostate.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    struct Layer
    {
        const char *name, *options, *event, *category;
    } const layers[] = {
        {"Z", "zoom=5", "View", "Zoom"},
        {"V", "initialviewstate=false", "View", "View"},
        {"E", "initialexportstate=true", "Export", "Export"},
        {"P", "initialprintstate=false", "Print", "Print"},
        {"G", "language={lang=de}", "View", "Language"},
    };
    PDF_begin_page_ext(p, 200, 200, "");
    for (const Layer &l : layers)
    {
        PDF_begin_layer(p, PDF_define_layer(p, l.name, 0, l.options));
        PDF_rect(p, 10, 10, 20, 20);
        PDF_fill(p);
    }
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string qdf = QdfText(path);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(qdf, m, std::regex("/AS \\[((?:\\n\\s*<<(?:\\n\\s*[^>\\n][^\\n]*)*\\n\\s*>>)*)")))
        << qdf;
    std::string as = m[1];
    std::regex entry("<<\\n\\s*/Category \\[\\n\\s*/(\\w+)\\n\\s*\\]\\n\\s*/Event /(\\w+)\\n\\s*/OCGs \\[\\n\\s*(\\d+) 0 R\\n\\s*\\]");
    std::vector<std::string> seen;
    for (auto it = std::sregex_iterator(as.begin(), as.end(), entry); it != std::sregex_iterator(); ++it)
    {
        const std::string cat = (*it)[1];
        seen.push_back(cat);
        for (const Layer &l : layers)
            if (cat == l.category)
            {
                EXPECT_EQ(l.event, (*it)[2].str()) << cat;
                EXPECT_EQ(ObjectWith(qdf, "/Name \\(" + std::string(l.name) + "\\)"), (*it)[3].str()) << cat;
            }
    }
    EXPECT_EQ((std::vector<std::string>{"Zoom", "View", "Export", "Print", "Language"}), seen) << as;
}

} // namespace
