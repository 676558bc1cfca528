// Documents written through the C API with linearize or optimize, and the independent
// readers that judge them: qpdf's linearization check, pdfinfo and rendered pages.
#ifndef VELLOX_TESTS_LIN_TEST_UTIL_H
#define VELLOX_TESTS_LIN_TEST_UTIL_H

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../document/doc_test_util.h"

namespace ltest
{

struct DocOptions
{
    int pages = 3;
    bool bookmarks = true;
    bool image = true;
    bool gstates = false;  // two equal graphics states on every page
    bool twice = false;    // the image loaded a second time, placed on every page
    bool extras = false;   // a thumbnail on the second page, named destinations, page labels
};

// Writes a document of text and vector pages (fonts shared by all pages, one font used only
// by the later pages, an image, bookmarks) with the begin options `optlist`. Returns the
// begin result; the document is ended. Holds no object with a destructor: errors unwind
// through it in the allocation sweeps.
inline int WriteDoc(PDF *p, const std::string &path, const std::string &optlist,
                    const DocOptions &o = DocOptions())
{
    if (PDF_begin_document(p, path.c_str(), 0, optlist.c_str()) != 1)
        return -1;
    int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    int times = -1;
    int image = -1;
    int copy = -1;
    if (o.image)
        image = PDF_load_image(p, "auto", VELLOX_FIXTURES "/image/rgb8.png", 0, "");
    if (o.twice)
        copy = PDF_load_image(p, "auto", VELLOX_FIXTURES "/image/rgb8.png", 0, "");
    for (int i = 0; i < o.pages; ++i)
    {
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_setfont(p, helv, 24);
        // a plain buffer: an error unwinds through this frame
        char text[64];
        snprintf(text, sizeof text, "Page %d of the document", i + 1);
        PDF_show_xy(p, text, 72, 700);
        if (i > 0)
        {
            if (times == -1)
                times = PDF_load_font(p, "Times-Roman", 0, "winansi", "");
            PDF_setfont(p, times, 14);
            PDF_show_xy(p, "Set in Times from the second page on", 72, 650);
        }
        PDF_setcolor(p, "fill", "rgb", 0.2 * i, 0.5, 0.8, 0);
        PDF_rect(p, 72, 100 + 10 * i, 200, 100);
        PDF_fill(p);
        if (o.gstates)
        {
            int g1 = PDF_create_gstate(p, "opacityfill=0.5");
            int g2 = PDF_create_gstate(p, "opacityfill=0.5");
            PDF_set_gstate(p, g1);
            PDF_rect(p, 300, 100, 50, 50);
            PDF_fill(p);
            PDF_set_gstate(p, g2);
            PDF_rect(p, 400, 100, 50, 50);
            PDF_fill(p);
        }
        if (image != -1 && i != 1)
            PDF_fit_image(p, image, 300, 300, "scale=4");
        if (copy != -1)
            PDF_fit_image(p, copy, 300, 500, "scale=2");
        if (o.bookmarks)
            PDF_create_bookmark(p, text, 0, "");
        if (o.extras && i == 1)
        {
            int thumb = PDF_load_image(p, "auto", VELLOX_FIXTURES "/image/gray8.png", 0, "");
            if (thumb != -1)
                PDF_add_thumbnail(p, thumb);
        }
        if (o.extras)
        {
            snprintf(text, sizeof text, "page%d", i + 1);
            PDF_add_nameddest(p, text, 0, "type=fitwindow");
        }
        PDF_end_page_ext(p, o.extras && i == 1 ? "label={style=r}" : "");
    }
    PDF_end_document(p, "");
    return 1;
}

// qpdf's verdict on the linearization: "" when it reports no errors and no warnings.
inline std::string LinearizationProblems(const std::string &path)
{
    std::string out;
    int rc = vtest::RunCommand("qpdf --check-linearization " + vtest::ShellQuote(path), &out);
    if (rc == 0 && out.find("no linearization errors") != std::string::npos &&
        out.find("WARNING") == std::string::npos && out.find("warning") == std::string::npos)
        return "";
    return out.empty() ? "qpdf failed" : out;
}

// The primary hint stream of a linearized file as qpdf decodes it, with a reader of its bit
// fields and the file's objects at the offsets the tables give.
struct HintStream
{
    std::string file;
    long hoff = 0, hlen = 0;          // from the linearization dictionary's /H
    std::map<std::string, long> keys; // table offsets in the stream: "S", "T", "O", ...
    std::string data;                 // the decoded stream
    size_t bit = 0;

    explicit HintStream(const std::string &path)
    {
        file = vtest::ReadFile(path);
        std::smatch m;
        if (!std::regex_search(file, m, std::regex("/H \\[ (\\d+) (\\d+) \\]")))
            return;
        hoff = std::stol(m[1]);
        hlen = std::stol(m[2]);
        std::string head = file.substr((size_t)hoff, 300);
        if (!std::regex_search(head, m, std::regex("^(\\d+) 0 obj\\s*<<([^>]*)>>")))
            return;
        std::string dict = m[2];
        std::regex entry("/([A-Z]) (\\d+)");
        for (auto it = std::sregex_iterator(dict.begin(), dict.end(), entry); it != std::sregex_iterator(); ++it)
            keys[(*it)[1]] = std::stol((*it)[2]);
        vtest::RunCommand("qpdf --show-object=" + std::string(m[1]) + " --filtered-stream-data " +
                              vtest::ShellQuote(path),
                          &data);
    }
    // Starts reading at the table of `key`; false without one.
    bool Seek(const std::string &key)
    {
        auto it = keys.find(key);
        if (it == keys.end())
            return false;
        bit = (size_t)it->second * 8;
        return true;
    }
    // A field of at most 32 bits.
    long Bits(int n)
    {
        long v = 0;
        for (int i = 0; i < n; ++i, ++bit)
            v = (v << 1) | (bit / 8 < data.size() ? ((unsigned char)data[bit / 8] >> (7 - bit % 8)) & 1 : 0);
        return v;
    }
    void Skip(size_t n) { bit += n; }
    void Align() { bit = (bit + 7) / 8 * 8; }
    // A table offset in the file: the tables count as if the hint stream were absent.
    long Real(long off) const { return off < hoff ? off : off + hlen; }
    // The number of the object that starts at a table offset, -1 for none.
    int ObjectAt(long off) const
    {
        std::smatch m;
        std::string at = file.substr((size_t)Real(off), 24);
        return std::regex_search(at, m, std::regex("^(\\d+) 0 obj")) ? std::stoi(m[1]) : -1;
    }
    // Whether `len` bytes from a table offset end right after an object.
    bool EndsAnObject(long off, long len) const
    {
        long end = Real(off) + len;
        return end >= 7 && file.compare((size_t)end - 7, 7, "endobj\n") == 0;
    }
};

// The object numbers an entry refers to ("/Key N 0 R"), in file order.
inline std::vector<int> Refs(const std::string &pdf, const std::string &key)
{
    std::vector<int> v;
    std::regex re(key + " ?(\\d+) 0 R");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), re); it != std::sregex_iterator(); ++it)
        v.push_back(std::stoi((*it)[1]));
    return v;
}

// A generic hint table: first object, its offset, the object count and the length.
struct GenericHints
{
    long first = -1, offset = 0, count = 0, length = 0;
};

inline GenericHints ReadGeneric(HintStream &h, const std::string &key)
{
    GenericHints g;
    if (!h.Seek(key))
        return g;
    g.first = h.Bits(32);
    g.offset = h.Bits(32);
    g.count = h.Bits(32);
    g.length = h.Bits(32);
    return g;
}

} // namespace ltest

#endif
