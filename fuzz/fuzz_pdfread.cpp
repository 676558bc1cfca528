// The whole open-and-read path of source documents: the first byte picks the repair mode
// and the password, the rest is the file, read through the client procedures; then every
// object's value is walked and every stream decoded, within a byte budget per input.
#include "fuzz_core.h"
#include "pdfread/pdp_reader.h"
#include "../tests/pdfread/reader_walk.h"

namespace
{

using vfuzz::Mem;
using vfuzz::Read;
using vfuzz::Seek;

// One object; errors end it, not the walk over the others.
void ReadObject(pdc_core *pdc, wex_context *ctx, int n, long *budget)
{
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        *budget -= rwalk::ReadObject(ctx, n, *budget);
    }
    pdc_catch_intern(pdc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    Mem mem{in.data, in.size, 0};
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            wex_context *ctx = wex_new(pdc);
            static const char *const passwords[] = {nullptr, "user", "owner", "wrong"};
            int repair = mode % 3;
            const char *pw = passwords[(mode / 3) % 4];
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                wex_open_source_callback(ctx, &mem, (int64_t)mem.size, Read, Seek, pw, repair);
                long budget = 8L << 20;
                int count = wex_xref_count(ctx);
                // object numbers above the file's size cannot all exist; the walk stays linear
                for (int n = 1; n < count && n < (int)(mem.size + 16); ++n)
                {
                    int type = wex_xref_get_type(ctx, n, -1);
                    if (type == 1 || type == 2)
                        ReadObject(pdc, ctx, n, &budget);
                }
            }
            pdc_catch_intern(pdc);
            wex_delete(ctx);
        });
    return 0;
}
