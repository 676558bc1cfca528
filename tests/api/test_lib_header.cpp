// The public header against the list of entries: every call it declares is an entry of the
// list, and every entry of this layer is declared, so the header says exactly what exists.
#include "api_test_util.h"

#include <regex>
#include <set>
#include <string>

#include "api/pdf_functab.h"

namespace
{

TEST(PublicHeader, DeclaresTheEntriesOfThisLayer)
{
    // the fixtures folder lies in tests/ of the source tree
    std::string tests = VELLOX_FIXTURES;
    tests.erase(tests.rfind('/'));
    std::string header = vtest::ReadFile(tests + "/../include/vellox.h");
    ASSERT_FALSE(header.empty());
    std::set<std::string> declared;
    std::regex call(R"(\b(PDF_[a-z][a-z0-9_A-Z]*|pdf_(?:jbuf|catch|exit_try|rethrow|throw))\()");
    for (std::sregex_iterator it(header.begin(), header.end(), call), end; it != end; ++it)
        declared.insert((*it)[1]);
    ASSERT_EQ(declared.count("PDF_new2"), 1u) << "the header is read";

    std::set<std::string> listed;
    for (int i = 0; i < pdf_fn_count; ++i)
        listed.insert(pdf_functions[i].name);
    for (const std::string &name : declared)
        EXPECT_EQ(listed.count(name), 1u) << name << " is declared but not in the list";

    for (int i = 0; i < pdf_fn_count; ++i)
    {
        const pdf_function_info &f = pdf_functions[i];
        // the function table is exported once every slot has its entry
        if (f.owner != pdf_own_api || std::string(f.name) == "PDF_get_api")
            continue;
        EXPECT_EQ(declared.count(f.name), 1u) << f.name << " is built here but not declared";
    }
}

} // namespace
