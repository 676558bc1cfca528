// Exact content of a fitted tab line and of a leader: the operators a reader of the file
// sees, number for number.
#include <string>

#include "../graphics/gfx_test_util.h"

namespace
{

struct Fragments : vtest::DocTest
{
    // The content of a page with the textflow of `text` fitted into 50 700 300 800 in
    // Helvetica 10.
    std::string Fitted(const std::string &name, const std::string &text, const std::string &opts)
    {
        std::string path = Path(name);
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        PDF_begin_page_ext(p, 595, 842, "");
        int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        std::string o = "font=" + std::to_string(helv) + " fontsize=10 " + opts;
        int tf = PDF_create_textflow(p, text.data(), (int)text.size(), o.c_str());
        EXPECT_GE(tf, 0) << PDF_get_errmsg(p);
        EXPECT_STREQ("_stop", PDF_fit_textflow(p, tf, 50, 700, 300, 800, ""));
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        EXPECT_QPDF_OK(path);
        return vtest::QdfText(path);
    }
};

TEST_F(Fragments, TabLineAndLeader)
{
    // "12.5" at the left stop 100; "end" (16.68 wide) ends at the right stop 200: each Td
    // from the start of the run before
    std::string tabs = Fitted("fragments-tabs.pdf", "Item\t12.5\tend",
                              "hortabmethod=ruler ruler={100 200} tabalignment={left right}");
    EXPECT_NE(std::string::npos, tabs.find("BT\n/F0 10 Tf\n50 790 Td\n(Item)Tj\n100 0 Td\n"
                                           "(12.5)Tj\n83.32 0 Td\n(end)Tj\nET\n"))
        << tabs;
    // "7" (5.56 wide) ends at the right stop 200; the dots follow "Intro" (20.01 wide) on the
    // grid of their own width, 62 of them up to the 7
    std::string leader = Fitted("fragments-leader.pdf", "Intro<leader={text=.}>\t7",
                                "hortabmethod=ruler ruler={200} tabalignment={right}");
    EXPECT_NE(std::string::npos,
              leader.find("50 790 Td\n(Intro)Tj\n194.44 0 Td\n(7)Tj\n-173.55 0 Td\n(" +
                          std::string(62, '.') + ")Tj\nET\n"))
        << leader;
}

} // namespace
