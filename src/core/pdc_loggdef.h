// The logging object of a core, shared by the core, which writes the log, and the option
// floor, which creates the object and applies logging option lists to it.
#ifndef VELLOX_PDC_LOGGDEF_H
#define VELLOX_PDC_LOGGDEF_H

#include <sys/types.h>

#include "core/pdc_core.h"

// Identity of a log file this object created; only such files are ever removed.
struct pdc_logg_fileid
{
    dev_t dev;
    ino_t ino;
};

// Files created by one object that are remembered (the oldest is forgotten first).
#define PDC_LOGG_MAXCREATED 16

struct pdc_loggdef
{
    pdc_bool enabled;
    char *filename;           // "stdout" and "stderr" name the standard streams
    int fromenviron;          // -1 set from VELLOXLOGFILE, 1 applied; "filename" is ignored
    pdc_bool removeonsuccess; // remove at deletion unless an exception reached the client
    pdc_bool header;
    pdc_bool flush; // open and close the file around every entry
    FILE *fp;
    int strform; // pdc_strform_kind of printable texts
    int maxchar; // longest printable text, 0 = no limit
    int sri;     // level table in use
    signed char classlist[PDC_LOGG_MAXSAVE][trc_numclasses];
    pdc_bool classapi; // the table in use is the plain API trace

    pdc_bool busy;      // an entry is being formatted: nothing re-enters the log
    pdc_bool mask_next; // the last "%T" text of the entry was a secret name
    // hides the secrets of a "%T" text while an entry is written; set by the creator
    const char *(*mask)(pdc_core *pdc, pdc_loggdef *logg, const char *str, int *len);
    pdc_logg_fileid created[PDC_LOGG_MAXCREATED];
    int ncreated;
};
static_assert(std::is_trivially_destructible_v<pdc_loggdef>);


// Where the log goes: the standard streams by name, and the log file that this object
// created. pdc_logg_open raises 1012 and switches logging off when the file cannot be
// opened; the others do not raise.
bool pdc_logg_is_std_name(const char *name);
bool pdc_logg_is_std_stream(const FILE *fp);
void pdc_logg_open(pdc_core *pdc, pdc_loggdef *logg);
void pdc_logg_close(pdc_loggdef *logg);
// Removes `name` only when it is still the regular file this object created.
void pdc_logg_remove_if_created(pdc_loggdef *logg, const char *name);
// Whether a level table is the plain API trace (api and warning at 1, nothing else).
bool pdc_logg_plain_api_trace(const signed char *levels);
// "%sLOGGING" and "%sLOGFILE" with the upper-case product name.
void pdc_logg_env_name(pdc_core *pdc, char *buf, size_t size, const char *suffix);
// Whether entries are written now.
bool pdc_logg_is_on(pdc_core *pdc);
// Writes the argument trace of an API call, with the quoted text after a quoted secret name
// masked. Raises what writing raises.
void pdc_logg_write_api_args(pdc_core *pdc, pdc_loggdef *logg, const char *fmt, va_list args);
// The header of a log, and its separator line. Raise what writing raises.
void pdc_logg_header_separator(pdc_core *pdc);
void pdc_logg_write_header(pdc_core *pdc, const pdc_loggdef *logg);

// Finding secrets in texts of 8-bit or 16-bit units.
namespace pdc_secrets
{

// A text seen as 8-bit or 16-bit units.
enum unit_mode
{
    units_bytes,
    units_le,
    units_be
};

struct unit_view
{
    const unsigned char *s;
    size_t bytes;
    unit_mode mode;

    size_t size() const { return mode == units_bytes ? bytes : bytes / 2; }
    unsigned at(size_t i) const
    {
        if (mode == units_bytes)
            return s[i];
        if (mode == units_le)
            return (unsigned)s[2 * i] | (unsigned)s[2 * i + 1] << 8;
        return (unsigned)s[2 * i] << 8 | (unsigned)s[2 * i + 1];
    }
};

constexpr bool is_optsep(unsigned c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == '=';
}

// Whether "password" (ASCII case folded) occurs among the units [from, to). Does not raise.
bool has_password(const unit_view &v, size_t from, size_t to);

} // namespace pdc_secrets

#endif
