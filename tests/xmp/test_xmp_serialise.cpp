// Serialisation of packet trees: the exact packet text, escaping, trimming and what is
// left out.
#include "xmp_test_util.h"

namespace
{

using vtest::XmpTest;
using XmpSerialiseTest = XmpTest;

TEST_F(XmpSerialiseTest, ReportPacketByteForByte)
{
    NewState();
    ASSERT_EQ(Add("dc", "Title", "Report"), 0) << Message();
    std::string expected =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "    <x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "      <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "        <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "          <dc:title>\n"
        "            <rdf:Alt>\n"
        "              <rdf:li xml:lang=\"x-default\">Report</rdf:li>\n"
        "            </rdf:Alt>\n"
        "          </dc:title>\n"
        "        </rdf:Description>\n"
        "      </rdf:RDF>\n"
        "    </x:xmpmeta>\n"
        "<?xpacket end=\"r\"?>";
    std::string got = Packet();
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(vtest::WellFormed(got));
}

} // namespace
