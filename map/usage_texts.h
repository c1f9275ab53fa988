#pragma once

// The usage lines that end the programs' messages. Scripts and users match
// these texts as they have always read, so the program names, the ".exe"
// and the misspellings ("Sorbnil") stay exactly as they are.
namespace umap {

inline constexpr const char* kKelvaneUsage =
    "Kelvane Usage: Kelvane.exe <Show Trees (Y or N)> <Input Map File> <Output bitmap file> <Start "
    "X> "
    "<Start Y> <End X> <End Y>";
inline constexpr const char* kSorbenilUsage =
    "Sorbnil Usage: Sorbenil.exe <Input Map File> <Output bitmap file>";

}  // namespace umap
