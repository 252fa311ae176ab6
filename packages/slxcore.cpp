// Package unit of the slxcore deliverable: its units in start order.
#include "core/SlxMessages.h"
#include "packages/SlxPackages.h"

namespace slx {

namespace {

// Start order; the package stops them in reverse. Units still to come take
// their place here: SlxDirEd, SlxProps, SlxPrmEd, SlxPrcEd, SlxAbout, SlxApp.
constexpr TSlxUnit Units[] = {
    {"SlxUtil", nullptr, nullptr, nullptr},
    {"SlxBase", SlxBase::Initialize, SlxBase::Finalize, nullptr},
    {"SlxBasDS", nullptr, nullptr, nullptr},
};

const TSlxPackage Package("slxcore", Units);

}  // namespace

const TSlxPackage& SlxCorePackage() {
    return Package;
}

}  // namespace slx
