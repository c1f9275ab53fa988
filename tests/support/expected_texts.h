#pragma once

#include <string>

// The usage lines the programs' messages end with, as the tests expect them:
// written out here, apart from the programs' own copy, so that a change to
// either shows.
namespace testing_support {

inline const std::string kKelvaneUsage =
    "Kelvane Usage: Kelvane.exe <Show Trees (Y or N)> <Input Map File> <Output bitmap file> "
    "<Start X> <Start Y> <End X> <End Y>";
inline const std::string kSorbenilUsage =
    "Sorbnil Usage: Sorbenil.exe <Input Map File> <Output bitmap file>";

}  // namespace testing_support
