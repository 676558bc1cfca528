// A small source document for the object-query fuzz targets: pages with labels, resources
// of every category, fields, bookmarks, a name tree and an article; the content of the
// first page can be given.
#ifndef VELLOX_FUZZ_KORB_FUZZDOC_H
#define VELLOX_FUZZ_KORB_FUZZDOC_H

#include <stdio.h>

#include <string>
#include <vector>

namespace vfuzz
{

// A PDF of objects 1..n with a classic cross-reference table and the trailer entries given.
inline std::string ClassicPdf(const std::vector<std::string> &o, const std::string &trailer)
{
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offs;
    for (size_t i = 0; i < o.size(); ++i)
    {
        // The offset is taken before the object is appended, so it points at the object's number.
        // The header is 9 bytes, so object 1 gets 0000000009.
        offs.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + o[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    // The count includes entry 0, the head of the free list, which is why it is one more than the
    // number of objects.
    out += "xref\n0 " + std::to_string(o.size() + 1) + "\n0000000000 65535 f\r\n";
    for (size_t off : offs)
    {
        char line[24];
        // Cross-reference entries must be exactly 20 bytes: 10 digits, space, 5 digits, space,
        // letter and a two-byte line end. With the null that makes 21, which fits the buffer.
        snprintf(line, sizeof line, "%010zu 00000 n\r\n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(o.size() + 1) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// An object's number is its place in the push order, so inserting or moving one breaks the literal
// references such as "5 0 R" in the others.
inline std::string KorbDoc(const std::string &content)
{
    std::vector<std::string> o;
    auto stream = [](const std::string &dict, const std::string &data)
    { return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"; };
    // The second page's label starts at 27 in letter style, which gives "x-AA"; the first page is
    // "i".
    o.push_back("<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >> 1 << /S /A /St 27 /P (x-) >>] >>"
                " /AcroForm << /Fields [10 0 R] >> /Outlines 12 0 R /Names << /Dests << /Names [(a) [3 0 R /Fit]] >> >>"
                " /Threads [14 0 R] /MarkInfo << /Marked true >> >>");
    o.push_back("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 300] >>");
    o.push_back("<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources 6 0 R /Annots [<< /Subtype /Link /Rect [0 0 1 1] /Dest (a) /CA 0.5 >>] >>");
    // This page has no MediaBox of its own and inherits the one in object 2.
    o.push_back("<< /Type /Page /Parent 2 0 R /Rotate 90 /Contents 9 0 R /Resources 6 0 R >>");
    o.push_back(stream("", content));
    o.push_back("<< /Font << /F1 7 0 R >> /XObject << /Im 8 0 R /Fm 16 0 R >> /ExtGState << /G << /CA 0.5 /BM [/Multiply] >> >>"
                " /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] /CS1 [/Separation /S /DeviceCMYK 17 0 R] >>"
                " /Pattern << /P1 18 0 R >> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB >> >>"
                " /Properties << /MC << /Type /OCG >> >> >>");
    o.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>");
    o.push_back(stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /AHx", "00112233445566>"));
    o.push_back(stream("", "BT /F1 9 Tf (b) Tj ET /Fm Do"));
    // The child has no /FT and inherits it from here; its full name is "a.b".
    o.push_back("<< /T (a) /FT /Tx /Kids [11 0 R] >>");
    o.push_back("<< /T (b) /Parent 10 0 R >>");
    o.push_back("<< /Type /Outlines /First 13 0 R /Last 13 0 R >>");
    o.push_back("<< /Title (o) /Parent 12 0 R /Dest [4 0 R /Fit] >>");
    o.push_back("<< /Type /Thread /F 15 0 R >>");
    // The article has a single bead, so next and previous both refer to itself.
    o.push_back("<< /Type /Bead /T 14 0 R /N 15 0 R /V 15 0 R /P 3 0 R /R [0 0 1 1] >>");
    // The form draws itself through /Self, and page 2 reaches it with /Fm, so a reader following
    // Do must bound the recursion.
    o.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Self 16 0 R >> >>", "/Self Do 0 g"));
    o.push_back("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");
    // Another cycle: these resources are object 6, which lists this pattern.
    o.push_back(stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources 6 0 R", "/CS0 cs 0 scn"));
    return ClassicPdf(o, "/Root 1 0 R /Info << /Title (t) >>");
}

// Borrows the string, which must outlive every read.
struct MemFile
{
    const std::string *data;
    size_t pos;
};

inline size_t MemFileRead(void *opaque, void *buf, size_t n)
{
    MemFile *m = static_cast<MemFile *>(opaque);
    // A position past the end yields 0 instead of a wrapped unsigned difference. With 10 bytes,
    // position 8 and n 5, 2 bytes are delivered.
    size_t k = m->pos < m->data->size() ? m->data->size() - m->pos : 0;
    if (k > n)
        k = n;
    memcpy(buf, m->data->data() + m->pos, k);
    m->pos += k;
    return k;
}

inline int MemFileSeek(void *opaque, int64_t off)
{
    MemFile *m = static_cast<MemFile *>(opaque);
    if (off < 0)
        return -1;
    // Positions past the end are accepted; the next read then returns 0.
    m->pos = (size_t)off;
    return 0;
}

} // namespace vfuzz

#endif
