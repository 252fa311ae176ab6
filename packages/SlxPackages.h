// The packages' unit tables: each package starts its units in the listed
// order when it loads and stops them in reverse when it unloads.
#pragma once

#include "core/SlxUnits.h"

namespace slx {

// slxcore: SlxUtil, SlxBase (the dataset and design units join after them).
const TSlxPackage& SlxCorePackage();
// slxany: SlxAsa, SlxAsaLg, SlxAlert (the dataset and editor units join them).
const TSlxPackage& SlxAnyPackage();

}  // namespace slx
