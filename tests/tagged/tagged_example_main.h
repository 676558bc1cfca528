// The tagged example program compiled into a test, its main renamed tagged_example_main and
// its layout macros gone again.
#ifndef VELLOX_TESTS_TAGGED_EXAMPLE_MAIN_H
#define VELLOX_TESTS_TAGGED_EXAMPLE_MAIN_H

#define main tagged_example_main
#include "../../examples/tagged.c"
#undef main
#undef LEFT
#undef RIGHT
#undef TOP
#undef BOTTOM

#endif
