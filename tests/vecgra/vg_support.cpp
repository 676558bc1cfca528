// Shared helpers of the vector-graphics tests.
#include "vg_support.h"

#include <stdlib.h>

#include <zlib.h>

namespace vtest
{

// Nothing in the recording code empties this, so the text of one run stays in front of the next
// until a test clears it.
std::string vg_trace;

// Highest byte first, the order PNG uses for its numbers: 256 becomes 00 00 01 00.
static void put32(std::string &s, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The length counts the data alone, while the checksum covers the four type letters and the data;
// a reader rejects the chunk if the two are mixed up.
static void chunk(std::string &png, const char *type, const std::string &data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    std::string td = std::string(type, 4) + data;
    png += td;
    put32(png, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef *>(td.data()), static_cast<uInt>(td.size()))));
}

std::string GzipBytes(const std::string &data)
{
    // Window bits of 31 are 15 for the largest window plus 16, which asks zlib for a gzip header
    // and trailer instead of its own.
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // Sized from deflateBound so that the single deflate call with Z_FINISH has room for all its
    // output; the string is cut to total_out afterwards.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::string PngBytes(int w, int h)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, static_cast<uint32_t>(w));
    put32(ihdr, static_cast<uint32_t>(h));
    // The length is given because the bytes contain zeros, at which a plain string literal would
    // end.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit gray
    chunk(png, "IHDR", ihdr);
    // Every row starts with filter byte 0, followed by one byte per pixel: 3 x 2 pixels make 8
    // bytes.
    std::string raw;
    for (int y = 0; y < h; ++y)
        raw += std::string(1, '\0') + std::string(static_cast<size_t>(w), '\x80');
    // len goes in as the room available and comes back as the bytes used, to which z is then cut.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef *>(&z[0]), &len, reinterpret_cast<const Bytef *>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(len);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// A newline at the end adds no empty line, but blank lines between others are kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t e = text.find('\n', pos);
        if (e == std::string::npos)
            e = text.size();
        lines.push_back(text.substr(pos, e - pos));
        pos = e + 1;
    }
    return lines;
}

// Applies m first and ctm second, as cm does. A move by 5 under a scale of 2 ends at e = 5 * 2 + 0
// = 10; the other order would give 5.
static pdc_matrix concat(const pdc_matrix &m, const pdc_matrix &ctm)
{
    return {m.a * ctm.a + m.b * ctm.c,         m.a * ctm.b + m.b * ctm.d,
            m.c * ctm.a + m.d * ctm.c,         m.c * ctm.b + m.d * ctm.d,
            m.e * ctm.a + m.f * ctm.c + ctm.e, m.e * ctm.b + m.f * ctm.d + ctm.f};
}

// On false m may be partly overwritten, so use it only after true.
static bool cm_line(const std::string &line, pdc_matrix *m)
{
    char op[8];
    return sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %7s", &m->a, &m->b, &m->c, &m->d, &m->e,
                  &m->f, op) == 7 &&
           strcmp(op, "cm") == 0;
}

std::vector<pdc_matrix> XObjectMatrices(const std::string &content)
{
    // The bottom entry is the identity and is never popped, so back() stays valid even with a Q
    // too many.
    std::vector<pdc_matrix> stack = {{1, 0, 0, 1, 0, 0}}, found;
    for (const std::string &line : Lines(content))
    {
        pdc_matrix m;
        if (line == "q")
            stack.push_back(stack.back());
        else if (line == "Q" && stack.size() > 1)
            stack.pop_back();
        else if (cm_line(line, &m))
            stack.back() = concat(m, stack.back());
        else if (line.size() > 3 && line.compare(line.size() - 3, 3, " Do") == 0)
            found.push_back(stack.back());
    }
    return found;
}

std::vector<std::string> FormSizes(const std::string &qdf)
{
    std::vector<std::string> sizes;
    for (size_t at = qdf.find("/BBox "); at != std::string::npos; at = qdf.find("/BBox ", at + 1))
    {
        // The number after the key is taken as that of the object holding the box; a box whose
        // object is not found is skipped.
        int n = atoi(qdf.c_str() + at + 6);
        std::string head = "\n" + std::to_string(n) + " 0 obj\n";
        size_t s = qdf.find(head);
        if (s == std::string::npos)
            continue;
        size_t e = qdf.find("endobj", s);
        double v[4] = {0, 0, 0, 0};
        std::string body = qdf.substr(s + head.size(), e - s - head.size());
        // Brackets become blanks so that one sscanf can read the four numbers.
        for (char &c : body)
            if (c == '[' || c == ']')
                c = ' ';
        if (sscanf(body.c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4)
        {
            char buf[64];
            snprintf(buf, sizeof buf, "%g %g", v[2] - v[0], v[3] - v[1]);
            sizes.push_back(buf);
        }
    }
    return sizes;
}

// Appends the name, "#" and the id if there is one, then a blank: a g with id a gives "g#a ".
static void record(pdf_svg_context *ctx, node_pe *st)
{
    const char *id = svg_nid_to_name(ctx->parser, st->node);
    vg_trace += svg_elem_table[st->node->type].name;
    if (*id != 0)
        vg_trace += std::string("#") + id;
    vg_trace += " ";
}

pdf_svg_dispatch RecordingTable()
{
    // The braces zero the whole table; the loop then gives every element type the recorder.
    pdf_svg_dispatch d = {};
    for (int t = 0; t < SVG_ELEM_COUNT; ++t)
        d.eproc[t] = record;
    return d;
}

} // namespace vtest
