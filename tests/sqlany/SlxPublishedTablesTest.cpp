// Published-property tables: derived tables extend their base's, one spelling
// of defaults, and the defaults match what a new component holds.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

#include "sqlany/SlxAsa.h"
#include "sqlany_components/SlxAlert.h"
#include "sqlany_components/SlxAsaDS.h"
#include "sqlany_components/SlxAsaLg.h"

using namespace slx;

namespace {

// Holds functions and not the tables themselves, so a table is first asked for while a test runs
// and the order of static initialisation does not matter.
struct TTableCase {
    const char* Name;
    const TSolenPublishedProperties& (*Base)();
    const TSolenPublishedProperties& (*Derived)();
};

const TTableCase Cases[] = {
    {"Session", &TSolenSession::PublishedProperties, &TAsaSession::PublishedProperties},
    {"Statement", &TSolenSQL::PublishedProperties, &TAsaSQL::PublishedProperties},
    {"Dataset", &TSolenDataset::PublishedProperties, &TAsaDataset::PublishedProperties},
};

// Rows are compared by index, so a base row that was moved, dropped or changed in the derived
// table fails, and so does a name listed twice.
TEST(SlxPublishedTablesTest, DerivedTablesStartWithTheirBasesRows) {
    for (const TTableCase& C : Cases) {
        const auto& Base = C.Base();
        const auto& Derived = C.Derived();
        // The loop runs over the derived rows, so a derived table shorter than its base would
        // leave base rows unchecked; this stops the test first.
        ASSERT_GT(Derived.size(), Base.size()) << C.Name;
        std::set<std::string> Names;
        for (size_t i = 0; i < Derived.size(); ++i) {
            EXPECT_TRUE(Names.insert(Derived[i].Name).second) << C.Name << ": " << Derived[i].Name;
            if (i < Base.size()) {
                EXPECT_STREQ(Derived[i].Name, Base[i].Name) << C.Name;
                // Default is a C string pointer, so this compares addresses and not characters. It
                // holds for a row copied from the base, and for two rows without a default, where
                // both are null.
                EXPECT_EQ(Derived[i].Default, Base[i].Default) << C.Name;
            }
            // Booleans as the filer writes them; texts and events have none.
            if (Derived[i].Default) {
                // Null means no default and has to be ruled out first, since a std::string cannot
                // be built from it. The accepted spelling is "True" and "False", as in the last
                // test.
                const std::string D = Derived[i].Default;
                EXPECT_FALSE(D.empty()) << Derived[i].Name;
                EXPECT_NE(D, "true") << Derived[i].Name;
                EXPECT_NE(D, "false") << Derived[i].Name;
            }
        }
    }
}

TEST(SlxPublishedTablesTest, ComponentTablesSpellNoDefaultAsNone) {
    for (const auto* Table : {&TAsaAlert::PublishedProperties(), &TAsaLogin::PublishedProperties()})
        for (const auto& P : *Table)
            if (P.Default) {
                EXPECT_NE(std::string(P.Default), "") << P.Name;
            }
    // Pins the position as well as the text: the row at index 1 has to carry this default.
    EXPECT_STREQ(TAsaAlert::PublishedProperties()[1].Default, "mtByNames");
}

TEST(SlxPublishedTablesTest, DefaultsAreWhatANewComponentHolds) {
    auto S = vcl::MakeOwned<TAsaSession>(nullptr);
    auto Q = vcl::MakeOwned<TAsaSQL>(nullptr);
    auto B = [](bool V) { return std::string(V ? "True" : "False"); };
    // Read from a session that nobody has configured yet. The two enum texts are fixed here and
    // tied to the real values by the checks on ServerType and TransIsolation below.
    const std::map<std::string, std::string> SessionValues = {
        {"AutoCommit", B(S->AutoCommit())},
        {"CommitOnDisconnect", B(S->CommitOnDisconnect())},
        {"Connected", B(S->Connected())},
        {"ConnectOnLoading", B(S->ConnectOnLoading())},
        {"KeepConnection", B(S->KeepConnection())},
        {"OEMConvert", B(S->OEMConvert())},
        {"WantExceptions", B(S->WantExceptions())},
        {"TrimBlanks", B(S->TrimBlanks())},
        {"WantRowCounts", B(S->WantRowCounts())},
        {"ServerType", "stClient"},
        {"TransIsolation", "atUnchanged"},
    };
    // A value other than the expected one becomes "?", which matches no default in the table and
    // so fails in the loop.
    const std::map<std::string, std::string> StatementValues = {
        {"WantExceptions", B(Q->WantExceptions())},
        {"CursorType", Q->CursorType() == actDefault ? "actDefault" : "?"},
        {"TransIsolation", Q->TransIsolation() == atUnchanged ? "atUnchanged" : "?"},
    };
    EXPECT_EQ(S->ServerType(), stClient);
    EXPECT_EQ(S->TransIsolation(), atUnchanged);
    for (const auto& [Table, Values] :
         {std::pair{&TAsaSession::PublishedProperties(), &SessionValues},
          std::pair{&TAsaSQL::PublishedProperties(), &StatementValues}}) {
        size_t WithDefault = 0;
        for (const auto& P : *Table) {
            if (!P.Default)
                continue;
            ++WithDefault;
            // Stops the test when a default has no entry in the map, as the at call on the next
            // line would throw.
            ASSERT_TRUE(Values->count(P.Name)) << P.Name;
            EXPECT_EQ(Values->at(P.Name), P.Default) << P.Name;
        }
        // Closes the other direction: each default was found in the map, so with names that do not
        // repeat, equal counts mean that no map entry is left without a default in the table.
        EXPECT_EQ(WithDefault, Values->size());
    }
}

}  // namespace
