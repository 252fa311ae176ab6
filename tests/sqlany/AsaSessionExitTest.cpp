// A session held in a static object and still connected when the program
// ends: its commit at disconnect reaches the client library, whose own
// process-wide state has to outlive it.
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/win/Windows.h"
#include "sqlany/SlxAsa.h"
#include "support/sqlany/AsaFixture.h"

using namespace slx;
using slxtest::AsaFixture;
namespace fs = std::filesystem;

namespace {

class AsaSessionExitTest : public AsaFixture {};

TEST_F(AsaSessionExitTest, StaticSessionCommitsAtProgramEnd) {
    // A copy of its own, loaded only in the child, so the library's statics are
    // set up after the session and torn down before it, as in a program that
    // loads the library on its first connect.
    const std::string Folder = Temp().File("lib");
    fs::create_directory(Folder);
    fs::copy_file(win::ExecutableDirectory() + "dblib7.dll", Folder + "/dblib7.dll");
    const std::string Db = DatabaseFile();
    ::testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            static vcl::TOwned<TAsaSession> S = NewSession();
            S->SetLibraryPath(Folder + "/");
            S->Open();
            void* Handle = dlopen((Folder + "/dblib7.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
            auto Exec = reinterpret_cast<asa::Tdbpp_execute_imm>(dlsym(Handle, "dbpp_execute_imm"));
            Exec(S->ActiveSqlca(), "create table t (id integer primary key)", 0);
            S->Commit();
            for (int I = 1; I <= 4; ++I)
                Exec(S->ActiveSqlca(), ("insert into t values (" + std::to_string(I) + ")").c_str(),
                     0);
            std::exit(S->Connected() && S->ActiveSqlca()->sqlcode == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(slxtest::CountRows(Db, "t"), 4);
}

}  // namespace
