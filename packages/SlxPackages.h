// The packages' unit tables: each package starts its units in the listed
// order when it loads and stops them in reverse when it unloads.
#pragma once

#include "core/SlxUnits.h"

namespace slx {

// slxcore: SlxUtil, SlxBase (the dataset and design units join after them).
const TSlxPackage& SlxCorePackage();
// slxany: SlxAsa (the dataset, component and editor units join after it).
const TSlxPackage& SlxAnyPackage();

}  // namespace slx
