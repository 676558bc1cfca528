// The korb path formatter and evaluator: each input line is a path format (at most eight
// conversions, given fixed arguments), asked as a number, string or stream request on a
// small document that has every kind of pseudo object.
#include "fuzz_core.h"
#include "korb/korb.h"
#include "korb_fuzzdoc.h"

namespace
{

// One request; its error ends it, not the run.
void Ask(pdc_core *pdc, wex_korb *k, const char *f, int i)
{
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        int len = 0;
        if (i % 3 == 0)
            korb_getnum(k, f, "a", 1, "b", 2, "/Root", 3, "", -4);
        else if (i % 3 == 1)
            korb_getstr(k, f, "a", 1, "b", 2, "/Root", 3, "", -4);
        else
            korb_getstream(k, &len, i % 2 ? "convert=unicode" : "keepfilter", f, "a", 1, "b", 2, "/Root", 3, "", -4);
    }
    pdc_catch_intern(pdc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string doc = vfuzz::KorbDoc("BT /F1 9 Tf (a) Tj ET /Im Do /G gs /CS0 cs /P1 scn /Sh sh");
    std::string text((const char *)data, size);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size() && lines.size() < 64)
    {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = text.substr(at, nl - at);
        // the arguments alternate text and int: a conversion that does not match its
        // argument becomes one that takes none
        int conv = 0;
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (line[i] == '%')
            {
                char &c = line[++i];
                if (c == 's' || c == 'd')
                {
                    if (conv >= 8 || c != (conv % 2 == 0 ? 's' : 'd'))
                        c = 'x';
                    else
                        ++conv;
                }
            }
        if (line.find('\0') == std::string::npos)
            lines.push_back(line);
        at = nl + 1;
    }
    vfuzz::MemFile mem{&doc, 0};
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            wex_context *ctx = wex_new(pdc);
            wex_korb *volatile k = nullptr;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                wex_open_source_callback(ctx, &mem, (int64_t)doc.size(), vfuzz::MemFileRead, vfuzz::MemFileSeek,
                                         nullptr, wex_repair_auto);
                k = wex_korb_new(pdc);
                wex_korb_attach_source(k, ctx);
                wex_korb_set_data_max(k, 1 << 20);
                for (size_t i = 0; i < lines.size(); ++i)
                    Ask(pdc, k, lines[i].c_str(), (int)i);
                wex_page_uses_transparency(k, 0, 1);
            }
            pdc_catch_intern(pdc);
            wex_korb_delete(k);
            wex_delete(ctx);
        });
    return 0;
}
