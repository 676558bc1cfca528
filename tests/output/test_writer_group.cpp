// Transparency-group records and PDF/VT XObject properties.
#include <vector>

#include "writer_test_util.h"

namespace
{

using vtest::WriterEnv;

// Each call opens its own raw output, so the returned string holds just what the callable wrote.
template <typename F> std::string Frag(F write)
{
    WriterEnv w;
    w.OpenRaw();
    write(w.out);
    return w.Fetch();
}

TEST(WriterGroup, TransparencyGroupEntries)
{
    struct Case
    {
        int colorspace, cs_objnum, isolated, knockout;
        const char *written;
    };
    // The first two rows write nothing, even with both flags set. -3 gives a group without a
    // colour space, -4 to -6 name a device space, and -7 refers to the object in cs_objnum, so 12
    // becomes "12 0 R".
    const Case cases[] = {
        {-1, -1, 0, 0, ""},
        {-2, -1, 1, 1, ""},
        {-3, -1, 0, 1, "/Group<</S/Transparency/K true>>"},
        {-5, -1, 1, 0, "/Group<</S/Transparency/CS/DeviceRGB/I true>>"},
        {-4, -1, 0, 0, "/Group<</S/Transparency/CS/DeviceGray>>"},
        {-6, -1, 1, 1, "/Group<</S/Transparency/CS/DeviceCMYK/I true/K true>>"},
        {-7, 12, 0, 0, "/Group<</S/Transparency/CS 12 0 R>>"},
    };
    for (const Case &c : cases)
    {
        pdc_transgroup tg;
        pdc_init_transgroup(&tg);
        // A freshly initialized record must write nothing, so a caller may pass it on without
        // testing it first.
        EXPECT_EQ("", Frag([&](pdc_output *out) { pdc_write_transgroup(out, &tg); }));
        tg = {c.colorspace, c.cs_objnum, c.isolated, c.knockout};
        EXPECT_EQ(c.written, Frag([&](pdc_output *out) { pdc_write_transgroup(out, &tg); }));
    }
    WriterEnv w;
    w.OpenRaw();
    // -9 lies outside the values in the table above, and the writer must raise an error for it.
    pdc_transgroup bad = {-9, -1, 0, 0};
    EXPECT_EQ(1926, VTEST_ERRNUM(w.pdc, pdc_write_transgroup(w.out, &bad)));
}

TEST(WriterGroup, VtPropertiesAndXid)
{
    WriterEnv w;
    w.OpenRaw();
    // This one record is reused down to its deletion: each set call replaces scope, environment
    // and encapsulation, while the XID stays and is written again further down.
    pdc_vt_xobj_properties *rec = pdc_vt_xobj_properties_new(w.out);
    const pdc_byte xid[16] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04,
                              0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xFF};
    pdc_vt_set_xid(rec, xid);
    char *text = pdc_vt_get_xid(w.out, rec);
    EXPECT_STREQ("uuid:deadbeef-0102-0304-0506-0708090a0bff", text);
    // The length is 5 for "uuid:" plus 32 hex digits and 4 hyphens.
    EXPECT_EQ(41u, strlen(text));
    // The text belongs to the caller and is freed through the same context.
    pdc_free(w.pdc, text);
    pdc_put_urn_uuid(w.out, xid);
    EXPECT_EQ("(urn:uuid:deadbeef-0102-0304-0506-0708090a0bff)", w.Fetch());

    // Scope file, a non-ASCII environment (UTF-8 with mark) and an XID object.
    pdc_vt_xobj_properties_set(w.out, rec, 3, "\xEF\xBB\xBF\xCE\xA9", 1);
    // The third argument asks for the XID and the last is its object number: 12 gives a reference,
    // while -1 writes the text in place. The UTF-8 bytes CE A9 come out as UTF-16BE 03 A9 after
    // the mark FE FF.
    pdc_write_vt_xobj_properties(w.out, rec, 1, 12);
    EXPECT_EQ("/GTS_Scope/File/GTS_Env(\xFE\xFF\x03\xA9)/GTS_XID 12 0 R/GTS_Encapsulated true",
              w.Fetch());
    EXPECT_FALSE(pdc_vt_is_plain_file_scope(rec));
    // The environment is a C text even when it begins like UTF-16BE: copied and written up
    // to its first zero byte, never past its block (exactly its size here).
    for (const std::string &env : {std::string("\xFE\xFF\x4E\x2D\x03\xA9", 7),
                                   std::string("\xFE\xFF\x41", 4)})
    {
        // The vector holds the bytes and a single closing zero. A search for a two-byte terminator
        // would run off the end of the block.
        std::vector<char> block(env.begin(), env.end());
        pdc_vt_xobj_properties_set(w.out, rec, 0, block.data(), 0);
        block.assign(block.size(), 'x'); // the record holds its own copy
        pdc_write_vt_xobj_properties(w.out, rec, 0, -1);
        // The last byte of env is the closing zero and isn't written, so 7 bytes in give 6 out.
        EXPECT_EQ("/GTS_Env(" + env.substr(0, env.size() - 1) + ")", w.Fetch());
    }
    // A null environment removes the one set before, so no GTS_Env entry may follow.
    pdc_vt_xobj_properties_set(w.out, rec, 1, nullptr, 0);
    pdc_write_vt_xobj_properties(w.out, rec, 1, -1);
    EXPECT_EQ("/GTS_Scope/SingleUse/GTS_XID(uuid:deadbeef-0102-0304-0506-0708090a0bff)", w.Fetch());
    // Setting scope 9 raises nothing; the error comes when the record is written.
    pdc_vt_xobj_properties_set(w.out, rec, 9, nullptr, 0);
    EXPECT_EQ(1926, VTEST_ERRNUM(w.pdc, pdc_write_vt_xobj_properties(w.out, rec, 0, -1)));
    pdc_vt_xobj_properties_delete(w.out, rec);

    pdc_vt_xobj_properties *plain = pdc_vt_xobj_properties_new(w.out);
    pdc_vt_xobj_properties_set(w.out, plain, 3, nullptr, 0);
    EXPECT_TRUE(pdc_vt_is_plain_file_scope(plain));
    pdc_vt_xobj_properties_delete(w.out, plain);
    pdc_vt_xobj_properties_delete(w.out, nullptr);
}

TEST(WriterGroup, GroupInAPageDictionaryPassesQpdf)
{
    WriterEnv w;
    vtest::OpenDoc(w);
    // The catalog and page tree numbers are reserved first because the page names its parent
    // before that object is written.
    int catalog = pdc_alloc_id(w.out), pages = pdc_alloc_id(w.out);
    int page = pdc_begin_obj(w.out, 0);
    pdc_printf(w.out, "<</Type/Page/Parent %d 0 R/MediaBox[0 0 100 100]", pages);
    pdc_transgroup tg = {-5, -1, 1, 0};
    // The entry goes into the page dictionary while it is still open; the closing brackets follow.
    pdc_write_transgroup(w.out, &tg);
    pdc_puts(w.out, ">>");
    pdc_end_obj(w.out);
    pdc_begin_obj(w.out, pages);
    pdc_printf(w.out, "<</Type/Pages/Kids[%d 0 R]/Count 1>>", page);
    pdc_end_obj(w.out);
    pdc_begin_obj(w.out, catalog);
    pdc_printf(w.out, "<</Type/Catalog/Pages %d 0 R>>", pages);
    pdc_end_obj(w.out);
    // The table needs the position of every object, so it comes after the last one, and the bytes
    // are fetched once the output is closed.
    pdc_write_xref_trailer(w.out, -1, catalog);
    pdc_close_output(w.out, 0);
    std::string pdf = w.Fetch();
    std::string path = vtest::WriteTemp("group.pdf", pdf);
    ASSERT_QPDF_OK(path);
    // qpdf prints the keys sorted and spaced, so /CS comes before /S here although the writer puts
    // /S first.
    EXPECT_NE(std::string::npos, vtest::Qpdf("--show-object=" + std::to_string(page), path)
                                     .find("/Group << /CS /DeviceRGB /I true /S /Transparency >>"));
}

} // namespace
