// Source-document font tests: font dictionaries built in memory as trees of values, a
// reading context, and the font log of the test's own.
#ifndef VELLOX_TESTS_FONTFILE_SRCFONT_TEST_UTIL_H
#define VELLOX_TESTS_FONTFILE_SRCFONT_TEST_UTIL_H

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/core_test_util.h"
#include "core/pdc_logg.h"
#include "fontfile/fnt_pdfsource.h"
#include "options/pdc_resource.h"
#include "support/warning_log.h"

namespace vtest
{

// A value of a source document: the type of fnt_memdoc_add with its contents.
struct Obj
{
    int type = fnt_pdfobj_missing;
    double num = 0;
    std::string text;
    std::vector<std::string> keys; // dictionaries and streams, one per item
    std::vector<Obj> items;
};

inline Obj Num(double v)
{
    Obj o;
    o.type = fnt_pdfobj_number;
    o.num = v;
    return o;
}
inline Obj Bool(bool v)
{
    Obj o;
    o.type = fnt_pdfobj_boolean;
    o.num = v;
    return o;
}
inline Obj Name(const std::string &s)
{
    Obj o;
    o.type = fnt_pdfobj_name;
    o.text = s;
    return o;
}
inline Obj Str(const std::string &s)
{
    Obj o;
    o.type = fnt_pdfobj_string;
    o.text = s;
    return o;
}
inline Obj Ref(int objnum)
{
    Obj o;
    o.type = FNT_MEMDOC_REF;
    o.num = objnum;
    return o;
}
inline Obj Arr(std::vector<Obj> items)
{
    Obj o;
    o.type = fnt_pdfobj_array;
    o.items = std::move(items);
    return o;
}
inline Obj NumArr(std::vector<double> values)
{
    std::vector<Obj> items;
    for (double v : values)
        items.push_back(Num(v));
    return Arr(items);
}
inline Obj Dict(std::vector<std::pair<std::string, Obj>> entries, int type = fnt_pdfobj_dict)
{
    Obj o;
    o.type = type;
    for (auto &e : entries)
    {
        o.keys.push_back(e.first);
        o.items.push_back(e.second);
    }
    return o;
}
inline Obj Stream(std::vector<std::pair<std::string, Obj>> entries = {})
{
    return Dict(std::move(entries), fnt_pdfobj_stream);
}

// Adds the tree under the container (-1: a free value); the node. Raises 1000.
inline int AddObj(fnt_memdoc *doc, int container, const char *key, const Obj &o)
{
    int node = fnt_memdoc_add(doc, container, key, o.type, o.num, o.text.data(),
                              (int) o.text.size());
    for (size_t i = 0; i < o.items.size(); ++i)
        AddObj(doc, node, o.keys.empty() ? nullptr : o.keys[i].c_str(), o.items[i]);
    return node;
}

struct SrcFontTest : CoreTest
{
    fnt_memdoc *doc = nullptr;
    fnt_pdfsource src{};
    fnt_pdffont_context ctx{};
    fnt_font font{};

    void SetUp() override
    {
        CoreTest::SetUp();
        doc = fnt_new_memdoc(pdc);
        fnt_memdoc_source(doc, &src);
        fnt_new_pdffont_context(pdc, &ctx);
        fnt_init_font(pdc, &font);
    }
    void TearDown() override
    {
        fnt_cleanup_font(&font);
        fnt_delete_pdffont_context(&ctx, 0);
        fnt_delete_memdoc(doc);
        CoreTest::TearDown();
    }
    void Define(int objnum, const Obj &o)
    {
        ASSERT_EQ(VTEST_ERRNUM(pdc, fnt_memdoc_set_object(doc, objnum, AddObj(doc, -1, nullptr, o))), 0);
    }
    // Reads object objnum into a fresh record; the error number raised.
    int Parse(long objnum, int flags = 0)
    {
        fnt_cleanup_font(&font);
        fnt_init_font(pdc, &font);
        ctx.flags = flags;
        int err = VTEST_ERRNUM(pdc, fnt_parse_pdffont(&ctx, &src, 1, objnum, &font));
        pdc_tmlist_cleanup(pdc);
        return err;
    }
    void UseSystemCMaps() { pdc_add_resource(pdc, pdc_SearchPath, "/usr/share/poppler/cMap", nullptr); }
};

} // namespace vtest

#endif
