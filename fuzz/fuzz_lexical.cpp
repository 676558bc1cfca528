// The writer's lexical primitives: names, string literals, hexadecimal strings, text strings
// from UTF-8 and host texts, and file names in both syntaxes. Every token is read back with
// the writer's own token rules; the replay build also puts the tokens into a small document
// and has qpdf check it.
//
// Input: records of an operation byte (low three bits: the primitive, high four bits: the
// high part of the length), a length byte and that many bytes.
#include "fuzz_core.h"
#include "options/pdc_encoding.h"
#include "options/pdc_unicode.h"
#include "output/pdc_output.h"

#ifdef VFUZZ_REPLAY
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace
{

enum lex_op
{
    op_name,
    op_string,
    op_hex,
    op_utf8,
    op_host,
    op_pdffilename,
    op_winfilename,
    op_nullstring // a C text as string literal (length 0: up to its zero byte)
};

// A growing byte buffer in plain malloc memory: it is only touched outside try levels.
struct bytes
{
    char *p = nullptr;
    size_t n = 0, cap = 0;

    void add(const char *s, size_t len)
    {
        if (n + len + 1 > cap)
        {
            cap = (n + len + 1) * 2;
            p = static_cast<char *>(realloc(p, cap));
        }
        memcpy(p + n, s, len);
        n += len;
        p[n] = 0;
    }
    void add(const char *s) { add(s, strlen(s)); }
};

[[noreturn]] void fail()
{
    __builtin_trap();
}

void check(bool ok)
{
    if (!ok)
        fail();
}

bool is_regular_name_byte(uint8_t c)
{
    return c >= 0x21 && c <= 0x7E && strchr("()<>[]{}/%#", c) == nullptr;
}

int hexval(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // the writer uses upper-case digits only
}

// Decodes a name token into `out` (at least len bytes); returns the decoded length.
size_t read_name(const uint8_t *t, size_t len, uint8_t *out)
{
    check(len >= 1 && t[0] == '/');
    size_t n = 0;
    for (size_t i = 1; i < len; i++)
    {
        if (t[i] == '#')
        {
            check(i + 2 < len);
            int hi = hexval(t[i + 1]), lo = hexval(t[i + 2]);
            check(hi >= 0 && lo >= 0);
            uint8_t c = (uint8_t)(hi << 4 | lo);
            check(c != 0 && !is_regular_name_byte(c)); // escaped only when needed
            out[n++] = c;
            i += 2;
        }
        else
        {
            check(is_regular_name_byte(t[i]));
            out[n++] = t[i];
        }
    }
    return n;
}

// Decodes a string literal as the writer forms it: every parenthesis and backslash escaped,
// carriage return and line feed as \r and \n, nothing else escaped.
size_t read_literal(const uint8_t *t, size_t len, uint8_t *out)
{
    check(len >= 2 && t[0] == '(' && t[len - 1] == ')');
    size_t n = 0;
    for (size_t i = 1; i + 1 < len; i++)
    {
        uint8_t c = t[i];
        check(c != '(' && c != ')' && c != '\r' && c != '\n');
        if (c == '\\')
        {
            check(i + 2 < len);
            uint8_t e = t[++i];
            if (e == 'r')
                out[n++] = '\r';
            else if (e == 'n')
                out[n++] = '\n';
            else
            {
                check(e == '(' || e == ')' || e == '\\');
                out[n++] = e;
            }
        }
        else
        {
            out[n++] = c;
        }
    }
    return n;
}

size_t read_hex(const uint8_t *t, size_t len, uint8_t *out)
{
    check(len >= 2 && t[0] == '<' && t[len - 1] == '>' && len % 2 == 0);
    size_t n = 0;
    for (size_t i = 1; i + 1 < len; i += 2)
    {
        int hi = hexval(t[i]), lo = hexval(t[i + 1]);
        check(hi >= 0 && lo >= 0);
        out[n++] = (uint8_t)(hi << 4 | lo);
    }
    return n;
}

bool has_bom(const uint8_t *s, size_t n)
{
    return n >= 2 && s[0] == 0xFE && s[1] == 0xFF;
}

void put_utf8(bytes *b, uint32_t c)
{
    char u[4];
    size_t n;
    if (c < 0x80)
        u[0] = (char)c, n = 1;
    else if (c < 0x800)
        u[0] = (char)(0xC0 | c >> 6), u[1] = (char)(0x80 | (c & 0x3F)), n = 2;
    else if (c < 0x10000)
        u[0] = (char)(0xE0 | c >> 12), u[1] = (char)(0x80 | (c >> 6 & 0x3F)),
        u[2] = (char)(0x80 | (c & 0x3F)), n = 3;
    else
        u[0] = (char)(0xF0 | c >> 18), u[1] = (char)(0x80 | (c >> 12 & 0x3F)),
        u[2] = (char)(0x80 | (c >> 6 & 0x3F)), u[3] = (char)(0x80 | (c & 0x3F)), n = 4;
    b->add(u, n);
}

// The characters of a decoded PDF text string as UTF-8, read the way a PDF reader reads
// them: UTF-16BE after FE FF, else PDFDocEncoding codes.
bytes text_as_utf8(const uint8_t *s, size_t n, const pdc_ushort *pdfdoc)
{
    bytes b;
    b.add("", 0);
    if (has_bom(s, n))
    {
        check(n % 2 == 0);
        for (size_t i = 2; i + 1 < n; i += 2)
        {
            uint32_t u = (uint32_t)(s[i] << 8 | s[i + 1]);
            if (u >= 0xD800 && u <= 0xDBFF)
            {
                check(i + 3 < n);
                uint32_t lo = (uint32_t)(s[i + 2] << 8 | s[i + 3]);
                check(lo >= 0xDC00 && lo <= 0xDFFF);
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
            else
            {
                check(u < 0xDC00 || u > 0xDFFF);
            }
            put_utf8(&b, u);
        }
    }
    else
    {
        for (size_t i = 0; i < n; i++)
        {
            check(s[i] == 0 || pdfdoc[s[i]] != 0); // a code PDFDocEncoding defines
            put_utf8(&b, pdfdoc[s[i]]);
        }
    }
    return b;
}

// Runs one primitive in its own try level; returns the error number (0: none). The frame
// holds nothing that a raise must clean up.
int put(pdc_core *pdc, pdc_output *out, int op, const char *arg, size_t len)
{
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        switch (op)
        {
        case op_name:
            pdc_put_pdfname(out, arg, len);
            break;
        case op_string:
            pdc_put_pdfstring(out, arg, len);
            break;
        case op_hex:
            pdc_put_hexstring(out, arg, len);
            break;
        case op_utf8:
            pdc_put_utf8_textstring(out, arg, len);
            break;
        case op_host:
            pdc_put_host_textstring(out, arg);
            break;
        case op_pdffilename:
            pdc_put_pdffilename(out, arg, len);
            break;
        case op_winfilename:
            pdc_put_winfilename(out, arg, len);
            break;
        default:
            pdc_put_pdfstring(out, arg, 0);
            break;
        }
        pdc_exit_try(pdc);
        return 0;
    }
    pdc_catch_intern(pdc);
    return pdc_get_errnum(pdc);
}

// Checks the token that one primitive wrote for the input `in` of `len` bytes.
// UTF-8 text (without its mark) that the writer must keep character for character, or
// null when the input is no such text.
const uint8_t *utf8_body(pdc_core *pdc, int op, const uint8_t *in, size_t *len)
{
    const bool mark = *len >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF;
    if (op != op_utf8 && !(op == op_host && mark))
        return nullptr;
    if (mark)
    {
        in += 3;
        *len -= 3;
    }
    // language and escape marks of the hypertext form are not characters of the text
    if (memchr(in, 0x1B, *len) != nullptr || memchr(in, 0, *len) != nullptr)
        return nullptr;
    if (*len > 0 && !pdc_check_utf8(pdc, reinterpret_cast<const char *>(in), *len, nullptr))
        return nullptr;
    return in;
}

void check_token(pdc_core *pdc, int op, const uint8_t *in, size_t len, const uint8_t *tok,
                 size_t toklen)
{
    uint8_t *dec = static_cast<uint8_t *>(malloc(toklen + 1));
    size_t n = 0;
    switch (op)
    {
    case op_name:
        n = read_name(tok, toklen, dec);
        check(n == len && memcmp(dec, in, n) == 0);
        break;
    case op_hex:
        n = read_hex(tok, toklen, dec);
        check(n == len && memcmp(dec, in, n) == 0);
        break;
    case op_string:
    case op_nullstring:
        n = read_literal(tok, toklen, dec);
        check(n == len && memcmp(dec, in, n) == 0);
        break;
    case op_utf8:
        // PDFDocEncoding bytes, or UTF-16BE with its mark in whole units
        n = read_literal(tok, toklen, dec);
        check(!has_bom(dec, n) || n % 2 == 0);
        break;
    case op_host:
        n = read_literal(tok, toklen, dec);
        if (has_bom(in, len))
            check(n == len && memcmp(dec, in, n) == 0); // copied unchanged
        else
            check(!has_bom(dec, n) || n % 2 == 0);
        break;
    case op_pdffilename:
        n = read_literal(tok, toklen, dec);
        if (has_bom(in, len))
        {
            check(has_bom(dec, n) && n <= len + 2);
        }
        else
        {
            check(n <= len + 1);
            for (size_t i = 0; i < n; i++)
                check(dec[i] != '\\' && dec[i] != ':');
        }
        break;
    case op_winfilename:
        n = read_literal(tok, toklen, dec);
        if (has_bom(in, len))
        {
            check(n == ((len - 2) & ~(size_t)1));
        }
        else
        {
            check(n == len);
            for (size_t i = 0; i < n; i++)
                check(dec[i] != '/');
        }
        break;
    default:
        fail();
    }
    size_t bodylen = len;
    const uint8_t *body = utf8_body(pdc, op, in, &bodylen);
    if (body != nullptr)
    {
        bytes shown = text_as_utf8(dec, n, pdc_get_encoding_vector(pdc, pdc_pdfdoc)->codes);
        check(shown.n == bodylen && memcmp(shown.p, body, bodylen) == 0);
        free(shown.p);
    }
    free(dec);
}

#ifdef VFUZZ_REPLAY
// A one-page document whose catalog holds the tokens in an array, checked by qpdf.
void qpdf_check(const bytes &tokens)
{
    bytes doc;
    size_t off[4];
    char line[128];
    doc.add("%PDF-1.7\n%\xE4\xE3\xCF\xD2\n");
    off[1] = doc.n;
    doc.add("1 0 obj\n<</Type/Catalog/Pages 2 0 R/Tokens[");
    if (tokens.n > 0)
        doc.add(tokens.p, tokens.n);
    doc.add("]>>\nendobj\n");
    off[2] = doc.n;
    doc.add("2 0 obj\n<</Type/Pages/Kids[3 0 R]/Count 1>>\nendobj\n");
    off[3] = doc.n;
    doc.add("3 0 obj\n<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>\nendobj\n");
    size_t xref = doc.n;
    doc.add("xref\n0 4\n0000000000 65535 f \n");
    for (int i = 1; i <= 3; i++)
    {
        snprintf(line, sizeof line, "%010zu 00000 n \n", off[i]);
        doc.add(line);
    }
    snprintf(line, sizeof line, "trailer\n<</Size 4/Root 1 0 R>>\nstartxref\n%zu\n%%%%EOF\n",
             xref);
    doc.add(line);

    const char *dir = getenv("TMPDIR");
    char path[4096];
    snprintf(path, sizeof path, "%s/fuzz_lexical_XXXXXX", dir != nullptr && *dir ? dir : "/tmp");
    int fd = mkstemp(path); // exclusive, mode 0600
    check(fd >= 0);
    check(write(fd, doc.p, doc.n) == (ssize_t)doc.n);
    close(fd);
    free(doc.p);

    // qpdf quiet on stdout; its exit status says whether the file is clean
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    char arg0[] = "qpdf", arg1[] = "--check";
    char *argv[] = {arg0, arg1, path, nullptr};
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, "qpdf", &fa, nullptr, argv, environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    {
        fprintf(stderr, "fuzz_lexical: qpdf --check rejects %s\n", path);
        fail();
    }
    unlink(path);
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    bytes tokens;
    pdc_output *out = nullptr;
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            out = pdc_boot_output(pdc);
            pdc_outctl oc;
            pdc_outctl_init(&oc);
            oc.raw = 1;
            oc.flush = 0;
            pdc_init_output(nullptr, out, 170, &oc, nullptr);
            int count = 0;
            while (in.size >= 2)
            {
                int opbyte = in.Byte();
                int op = opbyte & 7;
                size_t len = (size_t)(opbyte >> 4) << 8 | (size_t)in.Byte();
                if (len > in.size)
                    len = in.size;
                // The argument in a block of exactly its size (a host text: up to its zero
                // byte and the terminator), so that a read past it is a finding.
                size_t argsize = len;
                if (op == op_host || op == op_nullstring)
                {
                    const void *z = memchr(in.data, 0, len);
                    argsize = z != nullptr ? (size_t)(static_cast<const uint8_t *>(z) - in.data) : len;
                }
                const bool cstring = op == op_host || op == op_nullstring;
                char *arg = static_cast<char *>(malloc(argsize + (cstring ? 1 : 0) + (argsize == 0)));
                memcpy(arg, in.data, argsize);
                if (cstring)
                    arg[argsize] = 0;
                in.data += len;
                in.size -= len;

                pdc_off_t before = 0;
                pdc_get_buffer(out, &before);
                // Length 0 means "up to the zero byte" to the primitives: an empty
                // argument of the length-taking ones is given as "".
                const char *given = argsize == 0 ? "" : arg;
                int errnum = put(pdc, out, op, given, argsize);
                pdc_off_t after = 0;
                const char *buf = pdc_get_buffer(out, &after);
                const uint8_t *tok = reinterpret_cast<const uint8_t *>(buf) + before;
                size_t toklen = (size_t)(after - before);
                if (errnum != 0)
                {
                    // refused before anything was written
                    check(toklen == 0);
                    check(op != op_name || memchr(arg, 0, argsize) != nullptr);
                    check(op != op_hex && op != op_winfilename && op != op_pdffilename);
                }
                else
                {
                    check(op != op_name || memchr(arg, 0, argsize) == nullptr);
                    check_token(pdc, op, reinterpret_cast<const uint8_t *>(arg), argsize, tok,
                                toklen);
                    char key[32];
                    snprintf(key, sizeof key, "%s", count++ % 8 == 0 ? "\n" : " ");
                    tokens.add(key);
                    tokens.add(reinterpret_cast<const char *>(tok), toklen);
                }
                free(arg);
            }
            pdc_cleanup_output(out);
            pdc_free(pdc, out);
            out = nullptr;
        });
#ifdef VFUZZ_REPLAY
    qpdf_check(tokens);
#endif
    free(tokens.p);
    return 0;
}
