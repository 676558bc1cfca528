// The resource-file parser through a virtual file, and resource entries from the same lines.
#include "fuzz_core.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"

// Bit 0 of the mode picks how resources get in: line by line when set, through a virtual file when
// clear. Both ways end in the same queries over each category.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    // Leaves before the text is allocated, so there is nothing to free.
    if (in.size == 0)
        return 0;
    char *text = in.RestAsString();
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            if (mode & 1)
            {
                // each line an entry of one category, split at "=" where it stores values
                int cat = (mode >> 1) % pdc_rescategory_count;
                // Lines are cut in place. "a\n\nb" adds "a", an empty entry and "b", while a final
                // newline adds nothing more.
                for (char *line = text; line != nullptr && *line;)
                {
                    char *nl = strchr(line, '\n');
                    if (nl != nullptr)
                        *nl = 0;
                    pdc_add_resource(pdc, cat, line, nullptr);
                    line = nl != nullptr ? nl + 1 : nullptr;
                }
            }
            else
            {
                pdc__create_lorv(pdc, "fuzz.upr", in.data, in.size, "");
                pdc_set_resourcefile(pdc, "fuzz.upr");
                pdc_read_resourcefile(pdc, nullptr);
            }
            for (int cat = 0; cat < pdc_rescategory_count; ++cat)
            {
                int n = pdc_get_resource_count(pdc, cat);
                // Numbers start at 1 and run one past the count, so an empty category is still
                // asked for entry 1.
                for (int nr = 1; nr <= n + 1; ++nr)
                    (void)pdc_find_resource_nr(pdc, cat, nr);
                (void)pdc_find_resource(pdc, cat, "a");
            }
        });
    free(text);
    return 0;
}
