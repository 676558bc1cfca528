// Stream data and where they end: a missing /Length measured up to "endstream", also after
// data that end in part of the word, the scan of a rebuilt table past such streams, and a
// /Length that does not end at "endstream".
#include "reader_test_util.h"
#include "support/warning_log.h"

namespace
{

using rtest::Classic;
using StreamEnd = rtest::ReaderTest;

// Objects 1 and 2 of all the files here. The page tree is empty, since the tests go to their
// objects by number and need no page; the stream under test is object 3.
const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// The raw bytes of the stream at object n, or "error N".
std::string RawData(wex_context *ctx, pdc_core *pdc, int n)
{
    std::string got;
    // VTEST_ERRNUM gives 0 if nothing was thrown. An error while opening or reading the stream
    // replaces the bytes gathered so far, so a test cannot mistake a part for the whole. The
    // buffer is smaller than a longer stream, hence the loop; no stream at all gives an empty
    // string.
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

// A search that starts over behind a failed match misses the keyword here. With data ending in
// "endstr" the bytes are "endstrendstream": "endstre" matches, then n stands where a is expected,
// but the e just consumed already begins the real keyword. The match has to fall back to that e.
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
        // No /Length, so the end must be measured, and no line end before the keyword, so it
        // touches the data. In the last row the data bring their own CR LF, which is not counted:
        // 10 bytes are left.
        std::string obj3 = std::string("<< >>\nstream\n") + r.data + "endstream";
        // 4 follows directly: a stream that runs past its keyword swallows it
        std::string file = Classic({kCatalog, kPages, obj3, "(after)"}, "/Root 1 0 R");
        ASSERT_EQ(Open(file, wex_repair_none), 0) << r.what << ": " << Msg();
        EXPECT_EQ(RawData(ctx, pdc, 3), r.want) << r.what;

        // the same file without its table: the rebuild's scan must find object 4
        std::string broken = file.substr(0, file.find("xref\n")) + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
        ASSERT_EQ(Open(broken, wex_repair_auto), 0) << r.what << ": " << Msg();
        EXPECT_EQ(RawData(ctx, pdc, 3), r.want) << r.what << " (rebuilt)";
        // If the scan took object 3 to go on past its keyword, object 4 would count as stream data
        // and could not be reached.
        ASSERT_EQ(wex_goto_object(ctx, 4), 1) << r.what;
        EXPECT_EQ(wex_tok_type(ctx), wex_t_stringv) << r.what << ": object 4 found by the scan";
    }
}

TEST_F(StreamEnd, ALengthThatMissesEndstreamGivesWayToTheMeasuredOne)
{
    // 15 bytes. A /Length of 15 stops before the line end and one of 16 behind it; both lead to
    // "endstream" and are accepted as they are, the latter with the line end as data.
    const std::string data = "0 0 m 10 10 l S";
    // strict_fails: strict mode throws 4312. warned: without strict mode the wrong length is
    // reported. They differ in the last row: with no keyword to measure by, the declared 5 bytes
    // stand and nothing is reported, yet strict mode still refuses them.
    struct
    {
        const char *what;
        std::string length, tail;
        bool strict_fails, warned;
        std::string want;
    } rows[] = {
        {"exact", std::to_string(data.size()), "\nendstream", false, false, data},
        {"ending at the line end", std::to_string(data.size() + 1), "\nendstream", false, false,
         data + "\n"},
        {"too long: would take the keyword and what follows", std::to_string(data.size() + 20),
         "\nendstream", true, true, data},
        {"too short: would lose the end", "5", "\nendstream", true, true, data},
        {"beyond the file", "99999999", "\nendstream", true, true, data},
        {"zero", "0", "\nendstream", true, true, data},
        {"too short, and no endstream anywhere", "5", "\n", true, false, data.substr(0, 5)},
    };
    for (const auto &r : rows)
    {
        std::string obj3 = "<< /Length " + r.length + " >>\nstream\n" + data + r.tail;
        std::string file = Classic({kCatalog, kPages, obj3, "(after)"}, "/Root 1 0 R");
        for (int strict : {0, 1})
        {
            // Opened anew for each mode, so that a length measured or a warning given in the first
            // pass cannot hide what the second does. strict is set after the open and so acts on
            // the stream and not on the opening.
            ASSERT_EQ(Open(file, wex_repair_none), 0) << r.what << ": " << Msg();
            ctx->strict = strict;
            vtest::WarningLogFile trace;
            trace.Start(pdc);
            std::string got = RawData(ctx, pdc, 3);
            // The second read must give the same bytes as the first, and it gives the check below
            // the chance to catch a repeated warning.
            std::string again = RawData(ctx, pdc, 3);
            // Logging ends before the branches, as the strict one leaves by continue and the next
            // round opens another file.
            pdc_set_logg_options(pdc, "disable");
            pdc_tmlist_cleanup(pdc);
            if (strict && r.strict_fails)
            {
                EXPECT_EQ(got, "error 4312") << r.what;
                continue;
            }
            EXPECT_EQ(got, r.want) << r.what << (strict ? " (strict)" : "");
            EXPECT_EQ(again, r.want) << r.what << ": read a second time";
            std::string log = trace.Text();
            size_t at = log.find("Stream object 3 has incorrect /Length");
            EXPECT_EQ(at != std::string::npos, r.warned) << r.what << "\n" << log;
            if (at != std::string::npos)
            {
                // "incorrect" starts 20 characters into the message and ends before 30, so the
                // search from there finds only a further warning.
                EXPECT_EQ(log.find("incorrect", at + 30), std::string::npos)
                    << r.what << ": warned once";
            }
            // what the copier writes as /Length is what is read
            wex_goto_object(ctx, 3);
            int64_t len = -1;
            EXPECT_EQ(VTEST_ERRNUM(pdc, len = wex_stream_data_length(ctx)), 0) << r.what;
            EXPECT_EQ(len, (int64_t)r.want.size()) << r.what;
            EXPECT_EQ(wex_tok_type(ctx), wex_t_dict_open) << r.what << ": the reader stays";
        }
    }
}

// A /Length that is no usable number is measured by "endstream" as a wrong one is, with the
// warning, for reading and for the length a copy writes; strict mode refuses it with 4360.
TEST_F(StreamEnd, AnUnusableLengthIsMeasured)
{
    // Also 15 bytes, so the real 15.0 and the stream holding "15" name the right size and are
    // refused for their type alone.
    const std::string data = "0 0 m 10 10 l S";
    struct
    {
        const char *what;
        std::string length;
        bool present; // strict mode refuses only a value there is; none is measured
    } rows[] = {
        {"missing", "", false},
        {"negative", "/Length -5", true},
        {"real", "/Length 15.0", true},
        {"a reference to the stream itself", "/Length 3 0 R", true},
        {"a reference to a missing object", "/Length 9 0 R", false},
        {"a reference to a name", "/Length 4 0 R", true},
        {"a reference to a stream", "/Length 5 0 R", true},
        {"a reference cycle", "/Length 6 0 R", false},
    };
    for (const auto &r : rows)
    {
        std::string obj3 = "<< " + r.length + " >>\nstream\n" + data + "\nendstream";
        // Objects 4 to 7: a name, a stream, and two references that point at each other. There is
        // no object 9. The missing object and the cycle both read as null, which counts as no
        // /Length, hence present is false for them.
        std::string file = Classic({kCatalog, kPages, obj3, "/Fifteen",
                                    "<< /Length 2 >>\nstream\n15\nendstream", "7 0 R", "6 0 R"},
                                   "/Root 1 0 R");
        for (int strict : {0, 1})
        {
            SCOPED_TRACE(std::string(r.what) + (strict ? " (strict)" : ""));
            ASSERT_EQ(Open(file, wex_repair_none), 0) << Msg();
            ctx->strict = strict;
            vtest::WarningLogFile trace;
            trace.Start(pdc);
            wex_goto_object(ctx, 3);
            int64_t len = -1;
            // The length is asked for before the data are read, the other way round than in the
            // test above. One warning must cover both calls in this order too.
            int err = VTEST_ERRNUM(pdc, len = wex_stream_data_length(ctx));
            std::string got = RawData(ctx, pdc, 3);
            pdc_set_logg_options(pdc, "disable");
            pdc_tmlist_cleanup(pdc);
            if (strict)
            {
                // Asking for the length is refused in strict mode in all rows, even without a
                // /Length. Reading is milder: it refuses a value that is present and unusable, but
                // measures where there is none.
                EXPECT_EQ(err, 4360);
                EXPECT_EQ(got, r.present ? "error 4360" : data);
                continue;
            }
            EXPECT_EQ(err, 0);
            EXPECT_EQ(len, (int64_t)data.size());
            EXPECT_EQ(got, data);
            std::string log = trace.Text();
            size_t at = log.find("Stream object 3 has incorrect /Length");
            EXPECT_NE(at, std::string::npos) << log;
            if (at != std::string::npos)
            {
                EXPECT_EQ(log.find("incorrect", at + 30), std::string::npos) << "warned once";
            }
        }
    }
    // nothing to measure by: the length stays unusable
    std::string cut = "<< /Length -5 >>\nstream\n" + data + "\n";
    // A declared 5 could stand in such a file, as shown above, but -5 gives no length to fall back
    // on, so this fails even without strict mode.
    ASSERT_EQ(Open(Classic({kCatalog, kPages, cut}, "/Root 1 0 R"), wex_repair_none), 0);
    wex_goto_object(ctx, 3);
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_stream_data_length(ctx)), 4360);
}

TEST_F(StreamEnd, ALengthBehindObjectsThatHoldOnlyAReference)
{
    // Object 4 is a filler, so the links start at 5. In the second row 5 leads over 6 and 7 to 8,
    // which holds the 3.
    struct
    {
        const char *what;
        std::vector<std::string> links; // objects 5 on
        std::string want;
    } rows[] = {
        {"one object between", {"6 0 R", "3"}, "abc"},
        {"three objects between", {"6 0 R", "7 0 R", "8 0 R", "3"}, "abc"},
        {"a loop reads as null: no /Length, the data measured", {"6 0 R", "5 0 R"}, "abc"},
        {"an object referring to itself", {"5 0 R"}, "abc"},
    };
    for (const auto &r : rows)
    {
        std::vector<std::string> objs = {kCatalog, kPages,
                                         "<< /Length 5 0 R >>\nstream\nabc\nendstream", "null"};
        objs.insert(objs.end(), r.links.begin(), r.links.end());
        ASSERT_EQ(Open(Classic(objs, "/Root 1 0 R"), wex_repair_none), 0) << r.what << ": " << Msg();
        EXPECT_EQ(RawData(ctx, pdc, 3), r.want) << r.what;
        // The data are "abc" whether the length was followed or measured, so the bytes cannot tell
        // the two apart. Looking at /Length itself does.
        wex_goto_object(ctx, 3);
        // -1 is not among the expected results, so a value left unset is noticed.
        int target = -1, v = -1;
        ASSERT_EQ(wex_dict_find(ctx, "Length"), 1);
        int type = wex_peek_ref(ctx, &target, &v);
        bool loop = r.links.back() != "3";
        EXPECT_EQ(type, loop ? wex_t_null : wex_t_integer) << r.what;
        EXPECT_EQ(v, loop ? 0 : 3) << r.what;
        // The target is the last object of the chain and not the first: with four links 4 + 4 = 8.
        // A loop has no last object and gives 0.
        EXPECT_EQ(target, loop ? 0 : 4 + (int)r.links.size()) << r.what;
        EXPECT_EQ(wex_tok_type(ctx), wex_t_ref) << r.what << ": the reader stays at the reference";
    }
}

} // namespace
