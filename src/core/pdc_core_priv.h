// Private part of the core context: error state, try stack, memory procedures.
#ifndef VELLOX_PDC_CORE_PRIV_H
#define VELLOX_PDC_CORE_PRIV_H

#include "core/pdc_core.h"

#define PDC_ERRBUF_SIZE 10240
#define PDC_ERRPARM_SIZE 2048
#define PDC_ERRPARM_COUNT 4
#define PDC_APINAME_SIZE 32
#define PDC_TMLIST_CHUNK 20
#define PDC_PARM_MAXLEN 256

struct pdc_jmpbuf
{
    jmp_buf jbuf;
    int external;
};

struct pdc_errtab
{
    pdc_errblock *blocks;
    int nblocks;
};

struct pdc_tmpmem
{
    void *mem;
    pdc_destructor destr;
    void *opaque;
};

// The client's jump buffer is the first member of the core's try record.
static_assert(offsetof(pdc_jmpbuf, jbuf) == 0);

struct pdc_core_priv
{
    pdc_jmpbuf *x_stack; // PDC_TRY_LEVELS levels
    int x_sp;  // innermost open try level, -1 = none
    int x_sp0; // try level when the running API call was entered
    int x_clients; // open client levels among them
    int in_error;
    char *premsg; // pushed message
    char errbuf[PDC_ERRBUF_SIZE];
    char errparms[PDC_ERRPARM_COUNT][PDC_ERRPARM_SIZE];
    int epcount;
    int errnum;
    // the recorded error the running call issued as a warning last, 0 none
    int warnnum;
    char warnbuf[PDC_ERRBUF_SIZE];
    int x_thrown;
    char apiname[PDC_APINAME_SIZE];
    // the name and settings apiname is made from (while apiname_due) or was last made
    // from: a call of the same function finds it made already
    const char *apiname_from;
    int apiname_form;
    bool apiname_due; // apiname is to be made again from apiname_from
    char prefix[PDC_APINAME_SIZE];
    pdc_errorhandler errorhandler;
    void *opaque;
    pdc_errtab err_tables[PDC_ERRTAB_COUNT];
    pdc_alloc_fp allocproc;
    pdc_realloc_fp reallocproc;
    pdc_free_fp freeproc;
    pdc_tmpmem *tm_list;
    int tm_capacity;
    int tm_count;
    int icu_started;
    pdc_cleanup_fp cleanups[PDC_CLEANUP_SLOTS];
};

static_assert(std::is_trivially_destructible_v<pdc_core_priv>);
static_assert(std::is_trivially_destructible_v<pdc_core>);

// A trace entry where a raise must not happen (opening and closing try levels, inside
// another library's frames): a log that cannot be written goes off without an error.
void pdc_logg_cond_noraise(pdc_core *pdc, int level, int pclass, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The name of the function entered last, as the API names it; made on first use after the
// entry. Does not raise.
const char *pdc_current_apiname(pdc_core *pdc);

// The core error table (table 0).
extern const pdc_error_info pdc_core_errors[];
extern const int pdc_core_errors_count;

#endif
