// Package unit of the slxany deliverable: its units in start order.
#include "packages/SlxPackages.h"
#include "sqlany/AsaCallbacks.h"

namespace slx {

namespace {

// Start order; the package stops them in reverse. Units still to come take
// their place here: SlxAsaDS, SlxAsaLg, SlxAlert, SlxAsaEd.
constexpr TSlxUnit Units[] = {
    {"SlxAsa", SlxAsa::Initialize, SlxAsa::Finalize, SlxAsa::Register},
};

const TSlxPackage Package("slxany", Units);

}  // namespace

const TSlxPackage& SlxAnyPackage() {
    return Package;
}

}  // namespace slx
