// Windows device-mode paper numbers and their sheet sizes, as the printing system of the
// original platform numbers them. Report pages take their size from here when a standard
// paper number is set, and the printers map their media and list these papers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPaperInfo {
    int32_t Number;
    std::string Name;  // empty in the built-in table
    int32_t Width;     // tenths of a millimetre
    int32_t Height;    // tenths of a millimetre
};

// The 66 rows in their fixed order. Custom size (256) is not a row.
const std::vector<TPaperInfo>& PaperTable();

// Size of the first row with that number in millimetres, exactly as stored (a few rows are
// landscape). False, leaving the outputs alone, for numbers with no row (48, 49, 256, ...).
bool PaperLookup(int number, double& widthMM, double& heightMM);
