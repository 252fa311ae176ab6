// Unit start-up, shut-down and registration order of the packages.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "packages/SlxPackages.h"
#include "platform/designer/Designer.h"
#include "sqlany/SlxAsa.h"

using namespace slx;

namespace {

// Shared log of the recording units' callbacks. It must be cleared before a package under test is
// built, since building one already starts its units.
std::vector<std::string> Calls;

// Each N makes a separate class with its own static functions, so plain function pointers are
// enough to tell the units apart in the log without carrying any state.
template <int N>
struct TRecordingUnit {
    static void Initialize() { Calls.push_back("start " + std::to_string(N)); }
    static void Finalize() { Calls.push_back("stop " + std::to_string(N)); }
    static void Register() { Calls.push_back("register " + std::to_string(N)); }
    static constexpr TSlxUnit Unit{"unit", Initialize, Finalize, Register};
};

// Reads the unit names in the package's own order, which is also the order in which the units
// start.
std::vector<std::string> Names(const TSlxPackage& Package) {
    std::vector<std::string> Result;
    for (const TSlxUnit& U : Package.Units())
        Result.push_back(U.Name);
    return Result;
}

TEST(SlxPackagesStartOrderTest, StartsInOrderRegistersInOrderStopsInReverse) {
    // The middle unit has nothing to do at start, end or registration.
    const TSlxUnit Units[] = {
        TRecordingUnit<1>::Unit, {"idle", nullptr, nullptr, nullptr}, TRecordingUnit<3>::Unit};
    Calls.clear();
    {
        // The constructor starts the units and the destructor stops them, so the inner scope must
        // end before the log is compared. The idle unit's null callbacks are skipped in all three
        // phases.
        TSlxPackage Package("test", Units);
        Package.Register();
    }
    EXPECT_EQ(Calls, (std::vector<std::string>{"start 1", "start 3", "register 1", "register 3",
                                               "stop 3", "stop 1"}));
}

// These lists fix behaviour, not just names: a package starts and registers its units in this
// order and stops them in reverse.
TEST(SlxPackagesStartOrderTest, PackagesListTheirUnitsInTheSystemsOrder) {
    EXPECT_EQ(Names(SlxCorePackage()),
              (std::vector<std::string>{"SlxUtil", "SlxBase", "SlxBasDS", "SlxDirEd", "SlxProps",
                                        "SlxPrmEd", "SlxPrcEd", "SlxAbout", "SlxApp"}));
    EXPECT_STREQ(SlxCorePackage().Name(), "slxcore");
    EXPECT_EQ(Names(SlxAnyPackage()),
              (std::vector<std::string>{"SlxAsa", "SlxAsaDS", "SlxAsaLg", "SlxAlert", "SlxAsaEd"}));
    EXPECT_STREQ(SlxAnyPackage().Name(), "slxany");
}

TEST(SlxPackagesStartOrderTest, LoadedPackagesHaveStartedTheirUnits) {
    EXPECT_TRUE(vcl::VarIsNull(SlxEmptyParam));
    // A second start and stop of the core units (another package holding
    // them) leaves them running: the units count their starts.
    { TSlxPackage Again("again", SlxCorePackage().Units()); }
    // Again is already destroyed here. Had its stop really shut the core units down, the variant
    // might no longer hold Null.
    EXPECT_TRUE(vcl::VarIsNull(SlxEmptyParam));
}

TEST(SlxPackagesStartOrderTest, PackageRegistrationRunsTheUnitsRegistration) {
    designer::ClearRegisteredComponents();
    SlxAnyPackage().Register();
    const auto All = designer::RegisteredComponents();
    // Six components come from five units, since a unit may register several: SlxAsa adds the
    // first two. The expected order therefore follows the units first and then the order within
    // each unit.
    ASSERT_EQ(All.size(), 6u);
    const char* Expected[] = {"TAsaSession",    "TAsaSQL",   "TAsaDataset",
                              "TAsaStoredProc", "TAsaLogin", "TAsaAlert"};
    for (size_t i = 0; i < All.size(); ++i) {
        EXPECT_EQ(All[i].ClassName, Expected[i]);
        EXPECT_EQ(All[i].Page, "Solenix");
    }
    // Leaves the shared registry empty, so that this registration does not leak into later tests.
    designer::ClearRegisteredComponents();
}

}  // namespace
