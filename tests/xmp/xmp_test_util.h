// XMP states on a test core, packets serialised to text, and the checks every serialised
// packet passes (xmllint).
#ifndef VELLOX_TESTS_XMP_TEST_UTIL_H
#define VELLOX_TESTS_XMP_TEST_UTIL_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "../core/core_test_util.h"
#include "support/pdf_check.h"
#include "xmp/pdc_xmp_priv.h"

namespace vtest
{

// A core per test whose XMP states are released at the end.
struct XmpTest : CoreTest
{
    pdc_xmp *xmp = nullptr;

    void TearDown() override
    {
        pdc_xmp_delete(xmp);
        CoreTest::TearDown();
    }

    // A state without generated identifiers (so the packet is the same in every run).
    pdc_xmp *NewState(int kind = PDC_XMP_PAGE, int part = 1, int checklevel = 2, bool pdfa = false)
    {
        pdc_xmp_delete(xmp);
        xmp = nullptr;
        EXPECT_EQ(
            VTEST_ERRNUM(pdc, xmp = pdc_xmp_create_packet_noids(pdc, kind, part, checklevel, pdfa)),
            0);
        return xmp;
    }

    // Parses a packet into the state; the error number raised (0 for none).
    int Parse(const std::string &packet, pdc_uint32 origin = PDC_XMP_ORIGIN_CLIENT)
    {
        return VTEST_ERRNUM(pdc,
                            pdc_xmp_add_packet(xmp, origin, packet.data(), packet.size(), "test"));
    }

    int Add(const char *prefix, const char *name, const char *value,
            const char *attributes = nullptr, pdc_uint32 origin = PDC_XMP_ORIGIN_DOCINFO)
    {
        return VTEST_ERRNUM(
            pdc, pdc_xmp_add_value_to_packet(xmp, origin, prefix, name, value, attributes));
    }

    // The serialised packet (serialising first).
    std::string Packet(const char *date = "D:20260101120000Z")
    {
        int err = VTEST_ERRNUM(pdc, pdc_xmp_finish_packet(xmp, date));
        EXPECT_EQ(err, 0) << pdc_get_errmsg(pdc);
        size_t len = 0;
        const char *p = pdc_xmp_get_xmlpacket(xmp, &len);
        return std::string(p, len);
    }

    std::string Message() { return pdc_get_errmsg(pdc); }

    // Sends the core's warnings to the emptied file `name` of the test's directory; its path.
    std::string LogWarnings(const std::string &name)
    {
        std::string log = TempPath(name);
        unlink(log.c_str());
        std::string opts = "header=false filename={" + log + "}";
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_set_logg_options(pdc, opts.c_str())), 0);
        return log;
    }
};

// Passes when xmllint reads the text as well-formed XML.
inline ::testing::AssertionResult WellFormed(const std::string &xml)
{
    static int n = 0;
    std::string path = TempPath("packet-" + std::to_string(++n) + ".xml");
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return ::testing::AssertionFailure() << "cannot write " << path;
    fwrite(xml.data(), 1, xml.size(), fp);
    fclose(fp);
    std::string out;
    int rc = RunCommand("xmllint --noout " + ShellQuote(path) + " 2>&1", &out);
    if (rc != 0 || !out.empty())
        return ::testing::AssertionFailure() << "xmllint: " << out << "\n" << xml;
    return ::testing::AssertionSuccess();
}

} // namespace vtest

#endif
