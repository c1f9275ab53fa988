// Arbitrary bytes as a drawing script (see tests/support/imaging/drawing_script.h):
// recorded and drawn band by band, it must give the pixels of drawing at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tests/support/imaging/drawing_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> script(data, size);
  if (testing_support::RunDrawingScript(script, true) !=
      testing_support::RunDrawingScript(script, false))
    std::abort();
  return 0;
}
