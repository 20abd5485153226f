#pragma once

#include "office/cellvalue.h"

#include <vector>

namespace quarrow {

// One cell assignment on a keyword sheet (rows and columns from 1). An empty value
// empties the cell. Import produces these on a worker thread; the GUI thread applies them.
struct CellWrite {
    int row = 0;
    int column = 0;
    CellValue value;
    bool operator==(const CellWrite&) const = default;
};

using CellWrites = std::vector<CellWrite>;

} // namespace quarrow
