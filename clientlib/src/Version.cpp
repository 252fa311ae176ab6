// The version this build answers: the one unit built per version
// (SLX_LIB_VERSION; 7 when none is given).
#include "Common.h"

#ifndef SLX_LIB_VERSION
#define SLX_LIB_VERSION 7
#endif

namespace slxlib {

const int kBuildVersion = SLX_LIB_VERSION;

}  // namespace slxlib
