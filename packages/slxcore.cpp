// Package unit of the slxcore deliverable: its units in start order.
#include "core/SlxMessages.h"
#include "design/SlxPrcEd.h"
#include "design/SlxPrmEd.h"
#include "packages/SlxPackages.h"

namespace slx {

namespace {

// Start order; the package stops them in reverse.
constexpr TSlxUnit Units[] = {
    {"SlxUtil", nullptr, nullptr, nullptr},
    {"SlxBase", SlxBase::Initialize, SlxBase::Finalize, nullptr},
    {"SlxBasDS", nullptr, nullptr, nullptr},
    {"SlxDirEd", nullptr, nullptr, nullptr},
    {"SlxProps", nullptr, nullptr, nullptr},
    {"SlxPrmEd", nullptr, nullptr, SlxPrmEd::Register},
    {"SlxPrcEd", nullptr, nullptr, SlxPrcEd::Register},
    {"SlxAbout", nullptr, nullptr, nullptr},
    {"SlxApp", nullptr, nullptr, nullptr},
};

const TSlxPackage Package("slxcore", Units);

}  // namespace

const TSlxPackage& SlxCorePackage() {
    return Package;
}

}  // namespace slx
