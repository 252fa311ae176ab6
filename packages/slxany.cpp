// Package unit of the slxany deliverable: its units in start order.
#include "packages/SlxPackages.h"
#include "sqlany/AsaCallbacks.h"
#include "sqlany_components/SlxAlert.h"
#include "sqlany_components/SlxAsaDS.h"
#include "sqlany_components/SlxAsaLg.h"
#include "sqlany_design/SlxAsaEd.h"

namespace slx {

namespace {

// Start order; the package stops them in reverse.
constexpr TSlxUnit Units[] = {
    {"SlxAsa", SlxAsa::Initialize, SlxAsa::Finalize, SlxAsa::Register},
    {"SlxAsaDS", nullptr, nullptr, SlxAsaDS::Register},
    {"SlxAsaLg", nullptr, nullptr, SlxAsaLg::Register},
    {"SlxAlert", nullptr, nullptr, SlxAlert::Register},
    {"SlxAsaEd", nullptr, nullptr, SlxAsaEd::Register},
};

const TSlxPackage Package("slxany", Units);

}  // namespace

const TSlxPackage& SlxAnyPackage() {
    return Package;
}

}  // namespace slx
