// Each build exports every entry point of the driver's list
// (sqlany/dblib.def) that it is meant to, and the reduced build none of those
// it leaves out.
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "support/clientlib/ClientLib.h"

using namespace slxtest;

namespace {

struct ListedEntry {
    const char* name;
    bool fullOnly;  // left out of the reduced build
};

#define SLXT_FULL_ONLY_ALL false
#define SLXT_FULL_ONLY_FULL true
#define SLX_DBLIB_CALL(name, user, need, builds, ...) {#name, SLXT_FULL_ONLY_##builds},
#define SLX_DBLIB_DBPP SLX_DBLIB_CALL
const ListedEntry kListed[] = {
#include "sqlany/dblib.def"
};
#undef SLXT_FULL_ONLY_ALL
#undef SLXT_FULL_ONLY_FULL

struct BuildCase {
    const char* file;
    bool reduced;
};

const BuildCase kBuilds[] = {{"dblib7.dll", false},
                             {"dblib6.dll", false},
                             {"dblib5.dll", false},
                             {"dblib9.dll", false},
                             {"dblibreduced.dll", true}};

void PrintTo(const BuildCase& Case, std::ostream* Os) {
    *Os << Case.file;
}

class ClientLibExportsTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(ClientLibExportsTest, ExportsTheListedEntryPointsItIsMeantTo) {
    TClientLib l(GetParam().file);
    ASSERT_TRUE(l.Loaded()) << l.LoadError();
    std::vector<std::string> wrong;
    for (const ListedEntry& e : kListed) {
        const bool expected = !(GetParam().reduced && e.fullOnly);
        if ((l.Symbol(e.name) != nullptr) != expected)
            wrong.push_back(e.name);
    }
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

std::string BuildName(const ::testing::TestParamInfo<BuildCase>& Info) {
    std::string Name = Info.param.file;
    return Name.substr(0, Name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Builds, ClientLibExportsTest, ::testing::ValuesIn(kBuilds), BuildName);

}  // namespace
