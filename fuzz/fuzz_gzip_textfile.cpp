// The gzip reader and the text-file reader over a virtual file.
#include "fuzz_core.h"
#include "options/pdc_file.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"

// The first input byte selects the reader and its settings, and the rest becomes the virtual file.
// With the top bit set the file is split into lines, otherwise it is read through the gzip stream
// until a read returns zero or less. Both paths share one handle, closed once even if a reader
// raises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    if (in.size == 0)
        return 0;
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            pdc__create_lorv(pdc, "input", in.data, in.size, "");
            pdc_file *volatile sfp =
                pdc_fsearch_fopen(pdc, "input", nullptr, nullptr, PDC_FILE_BINARY);
            if (sfp == nullptr)
                __builtin_trap(); // a virtual file always opens
            // The handle is opened before this try level, so it is already set when a raise lands
            // here.
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                if (mode & 0x80)
                {
                    char **lines = nullptr;
                    int n = pdc_read_textfile(pdc, sfp, mode & 7, &lines);
                    for (int i = 0; i < n; ++i)
                        (void)strlen(lines[i]);
                    pdc_cleanup_split_stringlist(pdc, lines);
                }
                else
                {
                    gz_stream *gz = pdc_gzopen(sfp);
                    if (gz != nullptr)
                    {
                        // a small limit keeps inputs that inflate hugely fast
                        pdc_gzset_maxsize(gz, (pdc_off_t)4 << 20);
                        static char buf[65536];
                        // Runs from 1 byte to 127 * 512 + 1 = 65025, so a full chunk fits in buf.
                        size_t chunk = (size_t)(mode & 0x7F) * 512 + 1;
                        long got;
                        while ((got = pdc_gzread(gz, buf, chunk)) > 0)
                            if ((size_t)got > chunk)
                                __builtin_trap();
                        pdc_gzclose(gz);
                    }
                }
            }
            if (pdc_catch_intern(pdc))
            {
                // Close first: the rethrow passes the error outward and the close below is not
                // reached.
                pdc_fclose(sfp);
                pdc_rethrow(pdc);
                return;
            }
            pdc_fclose(sfp);
        });
    return 0;
}
