// Random bytes for keys, salts and initialisation vectors, from the kernel's generator.
// The test-run mode never makes them constant: reproducible files come from the fixed
// document ID, never from predictable key material.
#include "output/pdc_security.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace
{

// Reads from /dev/urandom when getrandom is not available; false on failure.
bool urandom_fill(unsigned char *buf, size_t n)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (n > 0)
    {
        ssize_t got = read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            close(fd);
            return false;
        }
        buf += got;
        n -= (size_t)got;
    }
    close(fd);
    return true;
}

} // namespace

void pdc_get_random_bytes(pdc_core *pdc, unsigned char *buf, size_t n)
{
    while (n > 0)
    {
        ssize_t got = getrandom(buf, n, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            PDC_ASSERT(pdc, (errno == ENOSYS || errno == EPERM) && urandom_fill(buf, n));
            return;
        }
        buf += got;
        n -= (size_t)got;
    }
}

void pdc_gen_rand(pdc_core *pdc, pdc_byte *buf, size_t count)
{
    pdc_get_random_bytes(pdc, buf, count);
}
