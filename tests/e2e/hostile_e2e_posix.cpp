// The one check every hostile case runs, registered once for all tables.
#include "e2e/hostile_posix.h"

namespace hostile {

TEST_P(Hostile, OutcomeAsStated) {
  Check(GetParam());
}

}  // namespace hostile
