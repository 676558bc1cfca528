// The SVG reader: the input is an SVG file, plain or gzip-compressed, read into a tree that
// is then walked once. Small limits on every other input reach the limit paths too.
#include "fuzz_core.h"
#include "options/pdc_file.h"
#include "svg/svg_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            svg_limits small = {40, 4096, 1 << 20};
            svg_parser *volatile sp = nullptr;
            pdc_file *volatile fp = nullptr;
            // svg_parse may reopen the gzip reader; the slot outlives a raise on the heap
            gz_stream **slot = static_cast<gz_stream **>(calloc(1, sizeof(gz_stream *)));
            if (slot == nullptr)
                return;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                sp = svg_parser_new(pdc, 0, "fuzz.svg", size % 2 == 1 ? &small : nullptr);
                fp = pdc_fopen(pdc, "fuzz.svg", nullptr, data, size, PDC_FILE_READ);
                if (fp == nullptr)
                    pdc_rethrow(pdc);
                *slot = pdc_gzopen(fp);
                svg_parse(sp, fp, slot, nullptr, nullptr, nullptr, nullptr);
                const svg_e_node *root = svg_root(sp);
                size_t count = 0;
                for (const svg_e_node *n = root; n != nullptr; n = svg_walk_next(n, root))
                    ++count;
                if (count == 0)
                    abort();
            }
            pdc_catch_intern(pdc);
            if (*slot != nullptr)
                pdc_gzclose(*slot);
            free(slot);
            pdc_fclose(fp);
            svg_parser_delete(sp);
        });
    return 0;
}
