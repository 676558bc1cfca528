// The Block data of a source page: the lookup, the version check and the property reader, run
// through the fills of a page placed from the file. The first byte picks the option lists of
// the fills, the rest is the file. The Blocks are found by the names the page's /Blocks keys
// give and by a few fixed names; a numbered error is a normal outcome, a crash, a hang or
// unbounded memory is a finding. Seeds: the hostile pages of tools/make_block_fixtures.py and
// two pages the library wrote through object-creation containers (the letter template of
// examples/blocks.c and a page with properties of every reader).
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "fuzz_core.h"
#include "vellox.h"

namespace
{

constexpr const char *kTextOpts[] = {
    "errorpolicy=return",
    "errorpolicy=return blind",
    "errorpolicy=return fontsize=9 fillcolor={rgb 1 0 0} bordercolor={gray 0}",
    "errorpolicy=return textflow=true",
    "errorpolicy=return Status=static rotate=30 refpoint={10 10}",
};
constexpr const char *kXObjectOpts[] = {
    "errorpolicy=return",
    "errorpolicy=return blind",
    "errorpolicy=return Status=static fitmethod=entire",
    "errorpolicy=return defaultpdfpage=2",
    "errorpolicy=return backgroundcolor={cmyk 0 0 0 1} linewidth=3",
};
constexpr const char *kFixedNames[] = {"b1", "a/b", "x[0]", "/Root", "\xEF\xBB\xBF" "name"};

template <typename T, size_t N> constexpr size_t count(const T (&)[N])
{
    return N;
}

void FillAll(PDF *p, int page, const char *name, int mode)
{
    const char *topts = kTextOpts[mode % count(kTextOpts)];
    const char *xopts = kXObjectOpts[(mode / 8) % count(kXObjectOpts)];
    PDF_fill_textblock(p, page, name, "Vellox", 0, topts);
    PDF_fill_imageblock(p, page, name, -1, xopts);
    PDF_fill_pdfblock(p, page, name, -1, xopts);
}

void Fill(PDF *p, const uint8_t *data, size_t size, int mode)
{
    PDF_set_option(p, "errorpolicy=return");
    if (PDF_begin_document(p, "", 0, "") == -1)
        return;
    PDF_create_lorv(p, "source.pdf", 0, data, size, "");
    int doc = PDF_open_wex_document(p, "source.pdf", 0, "errorpolicy=return");
    int page = doc == -1 ? -1 : PDF_open_wex_page(p, doc, 1, "errorpolicy=return");
    PDF_begin_page_ext(p, 300, 300, "");
    if (page != -1)
    {
        PDF_fit_wex_page(p, page, 0, 0, (mode & 64) ? "scale=0.5 rotate=90" : "");
        const char *blocks = "pages[0]/PieceInfo/Vellox/Private/Blocks";
        int n = (int)PDF_korb_get_number(p, doc, "length:%s", blocks);
        for (int i = 0; i < n && i < 32; ++i)
        {
            // the reader's result lasts for ten more strings: the fills ask for none
            const char *key = PDF_korb_get_string(p, doc, "%s[%d].key", blocks, i);
            if (key != nullptr && *key != 0)
            {
                char name[256];
                snprintf(name, sizeof name, "%s", key);
                FillAll(p, page, name, mode);
            }
        }
        for (const char *name : kFixedNames)
            FillAll(p, page, name, mode);
        PDF_close_wex_page(p, page);
    }
    PDF_end_page_ext(p, "");
    if (doc != -1)
        PDF_close_wex_document(p, doc);
    PDF_end_document(p, "");
    PDF_delete_lorv(p, "source.pdf", 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    if (in.size == 0)
        return 0;
    PDF *p = PDF_new();
    if (p == nullptr)
        return 0;
    PDF_TRY(p)
    {
        Fill(p, in.data, in.size, mode);
    }
    PDF_CATCH(p) {}
    PDF_delete(p);
    return 0;
}
