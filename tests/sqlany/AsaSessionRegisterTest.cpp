// Registration of the unit's components with the designer.
#include <gtest/gtest.h>

#include "platform/designer/Designer.h"
#include "sqlany/SlxAsa.h"

using namespace slx;

namespace {

// Clearing comes first because the registered components are shared state: the later count of
// exactly 2 holds only if nothing registered earlier is still listed.
TEST(AsaSessionRegisterTest, SessionAndStatementOnSolenixPage) {
    designer::ClearRegisteredComponents();
    SlxAsa::Register();
    designer::TRegisteredComponent Found;
    ASSERT_TRUE(designer::FindRegisteredComponent("TAsaSession", Found));
    EXPECT_EQ(Found.Page, "Solenix");
    ASSERT_TRUE(Found.Create);
    vcl::TComponent* Made = Found.Create(nullptr);
    // The registry hands out plain components, so the cast proves that the name creates the right
    // class and gives access to the session's own default library.
    auto* Session = dynamic_cast<TAsaSession*>(Made);
    ASSERT_NE(Session, nullptr);
    EXPECT_EQ(Session->LibraryFile(), "dblib7.dll");
    Made->Free();
    ASSERT_TRUE(designer::FindRegisteredComponent("TAsaSQL", Found));
    EXPECT_EQ(Found.Page, "Solenix");
    const auto All = designer::RegisteredComponents();
    // The list keeps the order of registration, so the session must stay ahead of the statement in
    // SlxAsa::Register.
    ASSERT_EQ(All.size(), 2u);
    EXPECT_EQ(All[0].ClassName, "TAsaSession");
    EXPECT_EQ(All[1].ClassName, "TAsaSQL");
}

TEST(AsaSessionRegisterTest, NewSessionDefaults) {
    auto S = vcl::MakeOwned<TAsaSession>(nullptr);
    EXPECT_EQ(S->LibraryFile(), "dblib7.dll");
    EXPECT_EQ(S->ServerType(), stClient);
    EXPECT_EQ(S->TransIsolation(), atUnchanged);
    EXPECT_TRUE(S->WantRowCounts());
    EXPECT_FALSE(S->TrimBlanks());
    EXPECT_EQ(S->LibraryVersion(), 0);
    // Until a connection exists, the active communication area is the session's own one, compared
    // here by address.
    EXPECT_EQ(S->ActiveSqlca(), S->OwnSqlca());
    EXPECT_FALSE(S->Connected());
    // The password is never stored in a form; everything else published is.
    for (const auto& P : TAsaSession::PublishedProperties())
        EXPECT_EQ(P.Stored, std::string(P.Name) != "LoginPassword") << P.Name;
}

}  // namespace
