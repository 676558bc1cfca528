// Allocation failures anywhere in creating, parsing, merging and serialising packets end in
// the out-of-memory error with nothing leaked.
#include "xmp_test_util.h"

#include "../core/fault_test_util.h"

namespace
{

// Each element of this packet leads the sweep down another parsing path: the pdf prefix is
// declared on rdf:RDF but used two levels below it, dc:source comes as an attribute, dc:subject is
// plain text where the predefined type is a Bag, and my:s and my:t use both RDF notations for a
// structure, parseType and a nested description. Shortening the packet takes paths out of the
// sweep without making the test fail.
const char kPacket[] =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'"
    " xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>"
    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' dc:source='attr'>"
    "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Client</rdf:li></rdf:Alt></dc:title>"
    "<dc:subject>plain</dc:subject><?app data?>"
    "</rdf:Description>"
    "<rdf:Description rdf:about=''><pdf:Keywords>k</pdf:Keywords></rdf:Description>"
    "<rdf:Description rdf:about='' xmlns:my='http://example.com/my/' "
    "xmlns:my2='http://example.com/my2/'>"
    "<my:s rdf:parseType='Resource'><my:f>1</my:f></my:s>"
    "<my:t><rdf:Description><my:g>2</my:g></rdf:Description></my:t>"
    "<my2:u>3</my2:u></rdf:Description>"
    "<rdf:Description rdf:about='' xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
    " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
    " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'>"
    "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
    "<pdfaSchema:namespaceURI>http://example.com/my/</pdfaSchema:namespaceURI>"
    "<pdfaSchema:prefix>my</pdfaSchema:prefix><pdfaSchema:schema>s</pdfaSchema:schema>"
    "<pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType='Resource'>"
    "<pdfaProperty:category>internal</pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description>"
    "<pdfaProperty:name>s</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType>"
    "</rdf:li></rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

// Valid for PDF/A-2: a described custom property besides predefined ones.
const char kPdfAPacket[] =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
    "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Client</rdf:li></rdf:Alt></dc:title>"
    "</rdf:Description>"
    "<rdf:Description rdf:about='' "
    "xmlns:my='http://example.com/my/'><my:s>v</my:s></rdf:Description>"
    "<rdf:Description rdf:about='' xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
    " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
    " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'>"
    "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
    "<pdfaSchema:namespaceURI>http://example.com/my/</pdfaSchema:namespaceURI>"
    "<pdfaSchema:prefix>my</pdfaSchema:prefix><pdfaSchema:schema>s</pdfaSchema:schema>"
    "<pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType='Resource'>"
    "<pdfaProperty:category>internal</pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description>"
    "<pdfaProperty:name>s</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType>"
    "</rdf:li></rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

TEST(XmpFaults, ParseMergeSerialiseUnderFailingAllocations)
{
    vtest::ExpectOnlyOutOfMemory(
        [](pdc_core *pdc)
        {
            // Created before the setjmp: if this call itself fails there is no packet to delete
            // yet, and the error goes on to the caller. Assigning xmp here also keeps it defined
            // after a longjmp, since a local changed between setjmp and longjmp has an
            // indeterminate value.
            pdc_xmp *xmp = pdc_xmp_create_packet(pdc, PDC_XMP_DOCUMENT, 2, 1, pdc_false);
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                pdc_xmp_set_conformance(xmp, 0x30F);
                // Document info values go in first, so the packets parsed next are merged into a
                // state that already holds something.
                pdc_xmp_add_value_to_packet(xmp, PDC_XMP_ORIGIN_DOCINFO, "dc", "Title", "Info",
                                            "xml:lang=\"x-default\"");
                pdc_xmp_add_value_to_packet(xmp, PDC_XMP_ORIGIN_DOCINFO, nullptr, "Custom", "c",
                                            nullptr);
                // The length leaves out the terminating zero byte, which is not XML text and would
                // otherwise be parsed as content.
                pdc_xmp_add_packet(xmp, PDC_XMP_ORIGIN_CLIENT, kPacket, sizeof kPacket - 1,
                                   "sweep");
                // The same text a second time, under another origin: its properties now meet ones
                // that are already there, so merging equal properties is swept as well.
                pdc_xmp_add_packet(xmp, PDC_XMP_ORIGIN_CLIENT_END, kPacket, sizeof kPacket - 1,
                                   "sweep");
                pdc_xmp_finish_packet(xmp, "D:20260101000000+01'00'");
                // The caller owns the copy and frees it with pdc_free. No other call stands
                // between the two, so the handler below has only the packet to clean up.
                char *copy = nullptr;
                pdc_xmp_copy_xmlpacket(xmp, &copy);
                pdc_free(pdc, copy);
            }
            // Reached on both paths: without an error the condition is false and the delete at the
            // end runs, so the packet is deleted once either way.
            if (pdc_catch_intern(pdc))
            {
                // The delete has to come first, because pdc_rethrow does not return and the packet
                // would leak.
                pdc_xmp_delete(xmp);
                pdc_rethrow(pdc);
            }
            pdc_xmp_delete(xmp);
        });
}

TEST(XmpFaults, PdfADocumentPacketUnderFailingAllocations)
{
    vtest::ExpectOnlyOutOfMemory(
        [](pdc_core *pdc)
        {
            // The PDF/A route: another conformance value, the last argument set to pdc_true, and a
            // packet whose custom property my:s comes with its extension schema description.
            pdc_xmp *xmp = pdc_xmp_create_packet(pdc, PDC_XMP_DOCUMENT, 2, 3, pdc_true);
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                pdc_xmp_set_conformance(xmp, 0x110300);
                pdc_xmp_add_value_to_packet(xmp, PDC_XMP_ORIGIN_DOCINFO, "pdfaid", "part", "2",
                                            nullptr);
                pdc_xmp_add_packet(xmp, PDC_XMP_ORIGIN_CLIENT, kPdfAPacket, sizeof kPdfAPacket - 1,
                                   "sweep");
                // No date is passed here, where the other test passes one, so both ways of
                // finishing are swept.
                pdc_xmp_finish_packet(xmp, nullptr);
            }
            if (pdc_catch_intern(pdc))
            {
                pdc_xmp_delete(xmp);
                pdc_rethrow(pdc);
            }
            pdc_xmp_delete(xmp);
        });
}

} // namespace
