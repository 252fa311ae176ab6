// Package unit of the slxdrv deliverable: its units in start order. It holds
// its own copy of the core and driver units (linked from the objects slxcore
// and slxany are made of), without design-time registration.
#include "core/SlxMessages.h"
#include "core/SlxUnits.h"
#include "dbexpress/dbxslx.h"
#include "sqlany/AsaCallbacks.h"

namespace slx {

namespace {

// Start order; the package stops them in reverse.
constexpr TSlxUnit Units[] = {
    {"SlxUtil", nullptr, nullptr, nullptr},
    {"SlxBase", SlxBase::Initialize, SlxBase::Finalize, nullptr},
    {"SlxAsa", SlxAsa::Initialize, SlxAsa::Finalize, nullptr},
    // Hands getSQLDriverSLX to the static-driver hook, for hosts that link
    // the unit instead of loading the library.
    {"dbxslx", dbxslx::Initialize, dbxslx::Finalize, nullptr},
};

const TSlxPackage Package("slxdrv", Units);

}  // namespace

}  // namespace slx
