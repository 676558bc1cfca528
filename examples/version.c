/* Prints the version of the Vellox library it is linked with. */
#include <stdio.h>

#include "vellox.h"

int main(void)
{
    printf("Vellox %d.%d (%s)\n", PDF_get_majorversion(), PDF_get_minorversion(),
           PDF_VERSIONSTRING);
    return 0;
}
