// Stream data and where they end: a missing /Length measured up to "endstream", also after
// data that end in part of the word, and the scan of a rebuilt table past such streams.
#include "reader_test_util.h"

namespace
{

using rtest::Classic;
using StreamEnd = rtest::ReaderTest;

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// The raw bytes of the stream at object n, or "error N".
std::string RawData(wex_context *ctx, pdc_core *pdc, int n)
{
    std::string got;
    int err = VTEST_ERRNUM(pdc, {
        wex_goto_object(ctx, n);
        wex_istr *s = wex_istr_native(ctx);
        pdc_byte buf[64];
        int r;
        while (s != nullptr && (r = wex_istr_read(s, buf, sizeof buf)) > 0)
            got.append((const char *)buf, (size_t)r);
        wex_istr_delete(s);
    });
    return err != 0 ? "error " + std::to_string(err) : got;
}

TEST_F(StreamEnd, DataEndingInPartOfTheKeywordEndAtTheKeyword)
{
    struct
    {
        const char *what, *data, *want;
    } rows[] = {
        {"ending in endstr, no line end", "abc endstr", "abc endstr"},
        {"ending in endstre, no line end", "abc endstre", "abc endstre"},
        {"ending in endstrea", "abc endstrea", "abc endstrea"},
        {"ending in e", "abc e", "abc e"},
        {"endstr twice", "endstrendstr", "endstrendstr"},
        {"endstr and the line end that belongs to the keyword", "abc endstr\r\n", "abc endstr"},
    };
    for (const auto &r : rows)
    {
        std::string obj3 = std::string("<< >>\nstream\n") + r.data + "endstream";
        // 4 follows directly: a stream that runs past its keyword swallows it
        std::string file = Classic({kCatalog, kPages, obj3, "(after)"}, "/Root 1 0 R");
        ASSERT_EQ(Open(file, wex_repair_none), 0) << r.what << ": " << Msg();
        EXPECT_EQ(RawData(ctx, pdc, 3), r.want) << r.what;

        // the same file without its table: the rebuild's scan must find object 4
        std::string broken = file.substr(0, file.find("xref\n")) + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
        ASSERT_EQ(Open(broken, wex_repair_auto), 0) << r.what << ": " << Msg();
        EXPECT_EQ(RawData(ctx, pdc, 3), r.want) << r.what << " (rebuilt)";
        ASSERT_EQ(wex_goto_object(ctx, 4), 1) << r.what;
        EXPECT_EQ(wex_tok_type(ctx), wex_t_stringv) << r.what << ": object 4 found by the scan";
    }
}

} // namespace
