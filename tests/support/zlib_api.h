#pragma once

// zlib, for reading back what the compressor wrote. Its one-shot compress()
// has the name of the compressor's namespace, so it is declared under
// another; the tests call compress2().
#define compress zlib_compress
#include <zlib.h>
#undef compress
