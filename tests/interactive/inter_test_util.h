// Documents with actions and annotations, read back through qpdf's QDF view with each
// object flattened to one line ("<< /S /URI /Type /Action >>").
#ifndef VELLOX_TESTS_INTER_TEST_UTIL_H
#define VELLOX_TESTS_INTER_TEST_UTIL_H

#include <map>
#include <regex>
#include <string>

#include "../document/doc_test_util.h"

namespace vtest
{

// The objects of a QDF text by number, each on one line with single spaces.
inline std::map<int, std::string> FlatObjects(const std::string &qdf)
{
    std::map<int, std::string> objs;
    std::regex head("\\n(\\d+) 0 obj\\n");
    for (auto it = std::sregex_iterator(qdf.begin(), qdf.end(), head); it != std::sregex_iterator();
         ++it)
    {
        size_t start = it->position() + it->length();
        size_t end = qdf.find("\nendobj", start);
        std::string body = qdf.substr(start, end - start);
        size_t stream = body.find("\nstream\n");
        if (stream != std::string::npos)
            body = body.substr(0, stream);
        std::string flat;
        bool space = false;
        for (char c : body)
        {
            if (c == '\n' || c == ' ')
            {
                space = true;
                continue;
            }
            if (space && !flat.empty())
                flat += ' ';
            space = false;
            flat += c;
        }
        objs[std::stoi((*it)[1])] = flat;
    }
    return objs;
}

// The number of an indirect reference "/Key N 0 R" in a flat object, -1 without it.
inline int RefOf(const std::string &flat, const std::string &key)
{
    std::smatch m;
    if (std::regex_search(flat, m, std::regex(key + " (\\d+) 0 R")))
        return std::stoi(m[1]);
    return -1;
}

// A document's objects as qpdf sees them, after qpdf --check accepted the file.
struct QdfDoc
{
    std::map<int, std::string> objs;
    int catalog = -1;

    explicit QdfDoc(const std::string &path)
    {
        EXPECT_QPDF_OK(path);
        objs = FlatObjects(QdfText(path));
        for (auto &o : objs)
            if (o.second.find("/Type /Catalog") != std::string::npos)
                catalog = o.first;
    }
    std::string Obj(int n) const
    {
        auto it = objs.find(n);
        return it == objs.end() ? "" : it->second;
    }
    // The object a key of the catalog refers to.
    std::string CatalogRef(const std::string &key) const { return Obj(RefOf(Obj(catalog), key)); }
    // The first object whose text matches.
    std::string Find(const std::string &pattern) const
    {
        std::regex re(pattern);
        for (auto &o : objs)
            if (std::regex_search(o.second, re))
                return o.second;
        return "";
    }
    int Count(const std::string &pattern) const
    {
        std::regex re(pattern);
        int n = 0;
        for (auto &o : objs)
            n += std::regex_search(o.second, re) ? 1 : 0;
        return n;
    }
};

// A document test writing into a file of its own name.
struct InterTest : DocTest
{
    std::string path;
    void Begin(const std::string &name, const std::string &optlist = "")
    {
        path = Path(name);
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, optlist.c_str()));
    }
};

// A refusal: the document options, the call's type and option list, the error expected
// (msg null: any message).
struct InterErrorCase
{
    const char *fault;
    const char *docopts;
    const char *type;
    const char *optlist;
    int errnum;
    const char *msg;
};

} // namespace vtest

#endif
