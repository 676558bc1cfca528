// The XMP parser: packet bytes into a state chosen by the first byte, merged with values of
// the document information and the library's identification, serialised, and the packet
// read again: what the library writes must always parse.
#include "fuzz_core.h"
#include "xmp/pdc_xmp.h"

#include <stdio.h>

namespace
{

// Feeds borrowed bytes to the parser in short pieces, so that tokens get split across reads. pos
// never passes size, so the subtraction in Read can't wrap, and a return of 0 marks the end.
struct Stream
{
    const uint8_t *data;
    size_t size;
    size_t pos;
    int piece;
    static int Read(void *src, char *buf, int n)
    {
        Stream *s = static_cast<Stream *>(src);
        size_t k = s->size - s->pos;
        if (k > (size_t)n)
            k = (size_t)n;
        if (k > (size_t)s->piece)
            k = (size_t)s->piece;
        memcpy(buf, s->data + s->pos, k);
        s->pos += k;
        return (int)k;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    int kind = (mode & 3) == 0 ? PDC_XMP_PAGE : (mode & 3) == 1 ? PDC_XMP_DOCUMENT : PDC_XMP_IMAGE;
    // The two bits 0 to 3 map to levels 1, 2, 3 and 1. For example, mode 0x5D means a document
    // packet, level 1, part 2, no PDF/A, read as a stream and added once.
    int checklevel = 1 + ((mode >> 2) & 3) % 3;
    int part = (mode & 0x10) ? 2 : 1;
    pdc_bool pdfa = (mode & 0x20) != 0;
    bool stream = (mode & 0x40) != 0;
    bool twice = (mode & 0x80) != 0;
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            // Both are assigned after setjmp and read after a possible jump; without volatile
            // their values would then be indeterminate.
            pdc_xmp *volatile xmp = nullptr;
            pdc_xmp *volatile again = nullptr;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                xmp = pdc_xmp_create_packet(pdc, kind, part, checklevel, pdfa);
                pdc_xmp_set_conformance(xmp, pdfa ? 0x30F : 0xF);
                // One value goes in before the client's packet and another after it, so merging is
                // tried in both orders.
                pdc_xmp_add_value_to_packet(xmp, PDC_XMP_ORIGIN_DOCINFO, "dc", "Title", "T",
                                            "xml:lang=\"x-default\"");
                if (stream)
                {
                    // 3001 input bytes give pieces of 2, so the last piece holds a single byte.
                    Stream s = {in.data, in.size, 0, 1 + (int)(in.size % 3000)};
                    pdc_xmp_add_packet_stream(xmp, PDC_XMP_ORIGIN_CLIENT, &s, Stream::Read,
                                              nullptr);
                }
                else
                    pdc_xmp_add_packet(xmp, PDC_XMP_ORIGIN_CLIENT, (const char *)in.data, in.size,
                                       nullptr);
                if (twice)
                    pdc_xmp_add_packet(xmp, PDC_XMP_ORIGIN_CLIENT_END, (const char *)in.data,
                                       in.size, nullptr);
                pdc_xmp_add_value_to_packet(xmp, PDC_XMP_ORIGIN_DOCINFO, "pdf", "Producer", "P",
                                            nullptr);
                pdc_xmp_finish_packet(xmp, "D:20260101000000Z");
                size_t len = 0;
                const char *packet = pdc_xmp_get_xmlpacket(xmp, &len);
                again = pdc_xmp_create_packet_noids(pdc, PDC_XMP_PAGE, 1, 1, pdc_false);
                // An inner level, so that a refusal of the packet lands in the check below and not
                // in the outer cleanup. len and packet are set before this setjmp and not changed
                // after it, so they stay valid after a jump.
                if (setjmp(pdc_jbuf(pdc, 0)) == 0)
                    pdc_xmp_add_packet(again, PDC_XMP_ORIGIN_CLIENT, packet, len, nullptr);
                if (pdc_catch_intern(pdc))
                {
                    // Only limits may refuse our own output; a syntax error is a finding.
                    const char *msg = pdc_get_errmsg(pdc);
                    if (pdc_get_errnum(pdc) == 1700 && strstr(msg, "too") == nullptr)
                    {
                        // The packet is printed by its length, and before xmp is deleted.
                        fprintf(stderr, "serialised packet does not parse: %s\n%.*s\n", msg,
                                (int)len, packet);
                        abort();
                    }
                }
            }
            if (pdc_catch_intern(pdc))
            {
                // Both deletes must come before the rethrow, which leaves the lambda and would
                // skip them.
                pdc_xmp_delete(again);
                pdc_xmp_delete(xmp);
                pdc_rethrow(pdc);
            }
            pdc_xmp_delete(again);
            pdc_xmp_delete(xmp);
        });
    return 0;
}
