// Field names in large groups: each new name is looked up among the group's kids, so a
// duplicate is found wherever it stands, names that start alike stay apart, and a name is free
// again once its field went out with its page.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "inter_test_util.h"

namespace
{

struct FieldNameTest : vtest::DocTest
{
    int font = -1;
    std::string Font() { return "font=" + std::to_string(font); }
    // The full names qpdf finds in the form, in its order.
    std::multiset<std::string> FullNames(const std::string &path)
    {
        EXPECT_QPDF_OK(path);
        std::string json = vtest::ToolOutput("qpdf --json --json-key=acroform", path);
        std::multiset<std::string> names;
        std::regex full("\"fullname\": \"([^\"]*)\"");
        for (auto it = std::sregex_iterator(json.begin(), json.end(), full); it != std::sregex_iterator(); ++it)
            names.insert((*it)[1]);
        return names;
    }
};

// Names out of order and sharing their first letters: "n1", "n10", "n100" ...
std::vector<std::string> SiblingNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("n" + std::to_string((i * 7919) % count));
    return names;
}

TEST_F(FieldNameTest, EveryDuplicateInALargeGroupIsRefused)
{
    const int count = 400;
    std::vector<std::string> names = SiblingNames(count);
    std::string path = Path("many.pdf");
    auto build = [&](int upto) {
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_create_fieldgroup(p, "g", 0, "");
        for (int i = 0; i < upto; ++i)
            PDF_create_field(p, 0, 0, 10, 10, ("g." + names[i]).c_str(), 0, "textfield", Font().c_str());
    };
    // a duplicate of the first, a middle and the last sibling; a prefix and an extension of a
    // name are names of their own
    struct Case
    {
        std::string name;
        int errnum;
    } const cases[] = {
        {"g." + names[0], 2842},
        {"g." + names[count / 2], 2842},
        {"g." + names[count - 1], 2842},
        {"g.n", 0},
        {"g." + names[count - 1] + "0", 0},
        {"g.n1x", 0},
        {"g." + names[5] + ".sub", 2844},
    };
    for (const Case &c : cases)
    {
        build(count);
        std::string msg;
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_create_field(p, 0, 20, 10, 30, c.name.c_str(), 0, "textfield",
                                                          Font().c_str()); },
                                   &msg))
            << c.name;
        if (c.errnum == 2842)
        {
            EXPECT_EQ("Invalid field pathname '" + c.name + "' (name '" + c.name.substr(2) + "' already exists)",
                      msg);
        }
        if (c.errnum == 0)
        {
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
            std::multiset<std::string> got = FullNames(path);
            EXPECT_EQ(1u, got.count(c.name)) << c.name;
            EXPECT_EQ(1u, got.count("g." + names[count / 2]));
            EXPECT_EQ((size_t)count + 1, got.size());
        }
    }
}

TEST_F(FieldNameTest, ANameIsFreeAgainAfterEachPageAndNestedGroupsResolve)
{
    std::string path = Path("pages.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    for (int page = 0; page < 3; ++page)
    {
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_create_field(p, 10, 10, 100, 30, "total", 0, "textfield", Font().c_str());
        PDF_create_field(p, 10, 40, 100, 60, "tot", 0, "textfield", Font().c_str());
        std::string group = "grp" + std::to_string(page);
        PDF_create_fieldgroup(p, group.c_str(), 0, "");
        PDF_create_fieldgroup(p, (group + ".inner").c_str(), 0, "");
        PDF_create_field(p, 10, 70, 100, 90, (group + ".inner.total").c_str(), 0, "textfield",
                         Font().c_str());
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    std::multiset<std::string> got = FullNames(path);
    EXPECT_EQ(3u, got.count("total"));
    EXPECT_EQ(3u, got.count("tot"));
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(1u, got.count("grp" + std::to_string(page) + ".inner.total")) << page;
}

} // namespace
