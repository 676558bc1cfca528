/*
 * Gives tests a scratch directory and runs external PDF tools on files, turning their output into
 * assertion results, images, words or text. The tools are started through RunCommand, which
 * returns the exit code and the combined output, and file names are passed through ShellQuote. The
 * directory is made on the first call of TempDir and shared by later calls; an exit handler
 * removes it when the tests have passed. RenderGray goes on to read the written file with ReadFile
 * and parse it, and reports failure as an empty image.
 */
#include "pdf_check.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace vtest
{

// A local static is built on first use. TempDir calls this before it registers the exit handler,
// so the string is destroyed after the handler has run and is still valid inside it.
static std::string &OwnDir()
{
    static std::string dir;
    return dir;
}

// The process that made the directory: a death test's child runs the exit handlers too, and
// must leave the directory to the tests its parent runs next.
static pid_t &OwnDirMaker()
{
    // Starts as 0, which is no process's own id, so nothing counts as the maker until a directory
    // has been made.
    static pid_t pid;
    return pid;
}

// Every test leaves a directory of its own: a passing run takes it away again, a failing one
// keeps it for a look at what the test wrote.
static void RemoveOwnDir()
{
    const ::testing::UnitTest *unit = ::testing::UnitTest::GetInstance();
    if (getpid() == OwnDirMaker() && unit != nullptr && unit->Passed())
    {
        // The overload with an error code does not throw for file system errors, which would end
        // the program if it happened in an exit handler.
        std::error_code ignored;
        std::filesystem::remove_all(OwnDir(), ignored);
    }
}

std::string TempDir()
{
    std::string &dir = OwnDir();
    if (dir.empty())
    {
        const char *base = getenv("VELLOX_TEST_TMP");
        std::string parent = base && *base ? base : "/tmp";
        // The result is ignored, as the parent often exists already. One level is created, not a
        // whole path.
        mkdir(parent.c_str(), 0700);
        std::string templ = parent + "/vellox-test-XXXXXX";
        std::string buf = templ;
        // mkdtemp replaces the X characters in the buffer. If it fails, the parent itself is used
        // and no handler is registered, so a shared directory such as /tmp is not deleted.
        if (mkdtemp(&buf[0]) == nullptr)
            buf = parent;
        else
        {
            OwnDirMaker() = getpid();
            atexit(RemoveOwnDir);
        }
        dir = buf;
    }
    return dir;
}

std::string TempPath(const std::string &name)
{
    return TempDir() + "/" + name;
}

// Returns the exit code, or -1 when the command could not be started or was ended by a signal. A
// program that is not found gives 127 from the shell. In a list joined by && the redirection
// covers just the last command.
int RunCommand(const std::string &command, std::string *output)
{
    output->clear();
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buf[4096];
    size_t n;
    // Reads to the end before pclose, so a command with much output does not block on a full pipe.
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        output->append(buf, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string &s)
{
    std::string q = "'";
    // A quote inside closes the quoted part, adds an escaped quote and opens a new part: it's
    // becomes 'it'\''s'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

::testing::AssertionResult QpdfCheck(const std::string &path)
{
    std::string out;
    int rc = RunCommand("qpdf --check " + ShellQuote(path), &out);
    // qpdf exits 0 when clean, 3 on warnings, 2 on errors.
    if (rc == 0 && out.find("WARNING") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << path << " exited " << rc << ":\n"
                                         << out;
}

::testing::AssertionResult QpdfCheckBuffer(const void *data, size_t size)
{
    // The process id is part of the name because a forked child inherits the counter and would
    // otherwise reuse its parent's names.
    static int counter = 0;
    std::string path = TempPath("buffer-" + std::to_string(getpid()) + "-" +
                                std::to_string(++counter) + ".pdf");
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    // Flushes the data, so that qpdf reads the complete file.
    f.close();
    return QpdfCheck(path);
}

::testing::AssertionResult RenderPage(const std::string &pdf_path, int page,
                                      const std::string &png_path)
{
    // pdftoppm adds ".png" itself, so a given suffix is cut off first: page.png is passed as page.
    std::string stem = png_path;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0)
        stem.resize(stem.size() - 4);
    std::string out;
    std::string p = std::to_string(page);
    int rc = RunCommand("pdftoppm -png -r 72 -singlefile -f " + p + " -l " + p + " " +
                            ShellQuote(pdf_path) + " " + ShellQuote(stem),
                        &out);
    struct stat st;
    if (rc == 0 && stat((stem + ".png").c_str(), &st) == 0 && st.st_size > 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pdftoppm failed (" << rc << "): " << out;
}

const char *RendererName(Renderer r)
{
    return r == Renderer::poppler ? "poppler" : r == Renderer::mupdf ? "mupdf" : "ghostscript";
}

// The rectangle is half open and clipped to the image: Mean(-5, 0, 2, 1) averages pixels 0 and 1
// of the top row. The result is -1 when no pixel is left, a value no real mean can have.
double GrayImage::Mean(int x0, int y0, int x1, int y1) const
{
    double sum = 0;
    long n = 0;
    for (int y = std::max(y0, 0); y < y1 && y < height; ++y)
        for (int x = std::max(x0, 0); x < x1 && x < width; ++x, ++n)
            sum += px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return n > 0 ? sum / static_cast<double>(n) : -1;
}

// The share of pixels darker than 128, from 0 to 1. An empty image gives 0 like a blank page, so a
// caller has to check the size to tell a failed rendering apart.
double GrayImage::Ink() const
{
    if (px.empty())
        return 0;
    long dark = std::count_if(px.begin(), px.end(), [](unsigned char v) { return v < 128; });
    return static_cast<double>(dark) / static_cast<double>(px.size());
}

GrayImage RenderGray(const std::string &pdf, int page, int dpi, Renderer r)
{
    std::string pgm = pdf + "." + RendererName(r) + ".pgm";
    std::string pg = std::to_string(page), res = std::to_string(dpi);
    std::string cmd;
    if (r == Renderer::poppler)
        cmd = "pdftoppm -gray -r " + res + " -f " + pg + " -l " + pg + " -singlefile " +
              ShellQuote(pdf) + " " + ShellQuote(pdf + "." + RendererName(r));
    else if (r == Renderer::mupdf)
        cmd = "mutool draw -q -c gray -r " + res + " -o " + ShellQuote(pgm) + " " +
              ShellQuote(pdf) + " " + pg;
    else
        cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r" + res + " -dFirstPage=" + pg +
              " -dLastPage=" + pg + " -sOutputFile=" + ShellQuote(pgm) + " " + ShellQuote(pdf);
    GrayImage im;
    std::string out;
    if (RunCommand(cmd, &out) != 0)
        return im;
    std::string data = ReadFile(pgm);
    // the header: magic, width, height, maximum, each after white space or comment lines
    // (ghostscript names itself in one), then one white-space byte
    long values[3] = {0, 0, 0};
    size_t at = 2;
    if (data.compare(0, 2, "P5") != 0)
        return im;
    for (long &v : values)
    {
        // A comment is skipped up to its line end, which then counts as white space. Without a
        // line end, find returns npos and the bounds check below ends the parsing.
        while (at < data.size() &&
               (isspace(static_cast<unsigned char>(data[at])) || data[at] == '#'))
            if (data[at] == '#')
                at = data.find('\n', at);
            else
                ++at;
        if (at >= data.size() || !isdigit(static_cast<unsigned char>(data[at])))
            return im;
        // The limit on v stops it at six digits, so neither the value nor the later product of
        // width and height can overflow.
        for (v = 0; at < data.size() && isdigit(static_cast<unsigned char>(data[at])) && v < 100000;
             ++at)
            v = v * 10 + (data[at] - '0');
    }
    int w = static_cast<int>(values[0]), h = static_cast<int>(values[1]);
    if (w <= 0 || h <= 0 || values[2] != 255)
        return im;
    // One byte exactly, since the first sample may have the value of a white-space character.
    size_t start = at + 1;
    size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (data.size() < start + n)
        return im;
    im.width = w;
    im.height = h;
    im.px.assign(data.begin() + static_cast<long>(start),
                 data.begin() + static_cast<long>(start + n));
    return im;
}

// An empty result can mean a failed run as well as a page without text.
std::string PdfToText(const std::string &pdf_path)
{
    std::string out;
    if (RunCommand("pdftotext -q " + ShellQuote(pdf_path) + " -", &out) != 0)
        return std::string();
    return out;
}

// Page 0 or less takes the whole document. The exit code is not looked at; a failed run gives an
// empty list.
std::vector<PdfWord> PdfToTextWords(const std::string &pdf_path, int page)
{
    std::string out;
    std::string pages =
        page > 0 ? "-f " + std::to_string(page) + " -l " + std::to_string(page) + " " : "";
    RunCommand("pdftotext -q -bbox " + pages + ShellQuote(pdf_path) + " -", &out);
    std::vector<PdfWord> words;
    // The words stay as they stand in the XHTML output, so an ampersand arrives as &amp;.
    std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                  "yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (std::sregex_iterator it(out.begin(), out.end(), re), end; it != end; ++it)
        words.push_back({atof((*it)[1].str().c_str()), atof((*it)[2].str().c_str()),
                         atof((*it)[3].str().c_str()), atof((*it)[4].str().c_str()),
                         (*it)[5].str()});
    return words;
}

bool PreflightAvailable()
{
    std::string out;
    return RunCommand("test -r /usr/share/java/preflight.jar && command -v java", &out) == 0;
}

// Returns 1 for a valid file, 0 for other outcomes and -1 when the validator is not installed, in
// which case `out` is left alone. The verdict comes from the printed text, not from the exit code.
int PreflightA1b(const std::string &path, std::string *out)
{
    const std::string jars = "/usr/share/java/preflight.jar:/usr/share/java/pdfbox2.jar:"
                             "/usr/share/java/fontbox2.jar:/usr/share/java/xmpbox.jar:"
                             "/usr/share/java/commons-logging.jar:"
                             "/usr/share/java/javax.activation.jar:/usr/share/java/jaxb-api.jar";
    if (!PreflightAvailable())
        return -1;
    RunCommand("java -cp " + jars + " org.apache.pdfbox.preflight.Validator_A1b " +
                   ShellQuote(path),
               out);
    return out->find("is a valid PDF/A-1b file") != std::string::npos ? 1 : 0;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace vtest
