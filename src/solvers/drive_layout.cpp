#include "solvers/drive_layout.h"

#include <algorithm>

#include "solvers/state.h"

namespace solvers {

void ResizeDriveArrays(int n)
{
    n = std::clamp(n, 0, 127);
    const std::size_t old = DriveDisc.size();
    DriveEntry.resize(static_cast<std::size_t>(n));
    DriveDisc.resize(static_cast<std::size_t>(n));
    ImmersedDiscPolygon.resize(static_cast<std::size_t>(n));
    for (std::size_t d = old; d < DriveDisc.size(); ++d) DriveDisc[d].ImmersedPointCount = 1;
    CalcOptions.DriveCount = static_cast<std::int8_t>(n);
}

}  // namespace solvers
