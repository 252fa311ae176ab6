// Locate, LocateNext, Lookup and the key searches of a TAsaDataset over a
// real database, on the index its ORDER BY clause gives: case, partial and
// several fields, nearest matches, 64-bit keys, texts the server sorts its
// own way, OEM text, and the key buffer across close and open.
#include <gtest/gtest.h>

#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

class SlxAsaDSKeySearchTest : public AsaDatasetFixture {
protected:
    void SetUp() override {
        AsaDatasetFixture::SetUp();
        SqliteExec(
            "create table k (id integer primary key, name varchar(20), grp integer, big bigint);"
            "insert into k values (1, 'Bob', 1, 10);"
            "insert into k values (2, 'alice', 1, 9007199254740992);"
            "insert into k values (3, 'Carol', 2, 9007199254740993);"
            "insert into k values (4, 'bobby', 2, -5);"
            "insert into k values (5, null, 2, 7);"
            "insert into k values (6, 'Bob', 3, 8)");
    }
    int Id(TAsaDataset& D) { return D.FieldByName("id")->AsInteger(); }
};

TEST_F(SlxAsaDSKeySearchTest, LocateFindsByValueCasePartAndSeveralFields) {
    auto D = NewDataset("select id, name, grp, big from k order by id");
    D->Open();
    const struct {
        const char* Fields;
        vcl::Variant Values;
        vcl::TLocateOptions Options;
        int Id;  // 0: not found
    } Cases[] = {
        {"name", vcl::Variant("Carol"), {}, 3},
        {"name", vcl::Variant("carol"), {}, 0},
        {"name", vcl::Variant("carol"), {vcl::loCaseInsensitive}, 3},
        {"name", vcl::Variant("bob"), {vcl::loPartialKey}, 4},
        {"name", vcl::Variant("BO"), {vcl::loPartialKey, vcl::loCaseInsensitive}, 1},
        {"grp;name", vcl::VarArrayOf({vcl::Variant(3), vcl::Variant("Bob")}), {}, 6},
        {"grp;name", vcl::VarArrayOf({vcl::Variant(2), vcl::Null()}), {}, 5},
        {"name", vcl::Variant("nobody"), {}, 0},
        {"big", vcl::Variant(static_cast<long long>(9007199254740993LL)), {}, 3},
        {"big", vcl::Variant(static_cast<long long>(9007199254740992LL)), {}, 2},
        {"big", vcl::Variant("9007199254740993"), {}, 3},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Fields) + " " +
                     vcl::VarToStr(C.Values.IsArray() ? vcl::Variant() : C.Values));
        D->First();
        const bool Found = D->Locate(C.Fields, C.Values, C.Options);
        EXPECT_EQ(Found, C.Id != 0);
        EXPECT_EQ(Id(*D), C.Id ? C.Id : 1);  // a miss leaves the record
    }
    // A value no 64-bit key takes.
    EXPECT_THROW(D->Locate("big", vcl::Variant("many"), {}), vcl::EDatabaseError);
    // LocateNext goes on after the current record.
    ASSERT_TRUE(D->Locate("name", vcl::Variant("Bob"), {}));
    EXPECT_EQ(Id(*D), 1);
    EXPECT_TRUE(D->LocateNext("name", vcl::Variant("Bob"), {}));
    EXPECT_EQ(Id(*D), 6);
    EXPECT_FALSE(D->LocateNext("name", vcl::Variant("Bob"), {}));
}

TEST_F(SlxAsaDSKeySearchTest, LookupAnswersWithoutMoving) {
    auto D = NewDataset("select id, name, grp, big from k order by id");
    D->Open();
    D->MoveBy(2);
    EXPECT_EQ(vcl::VarToStr(D->Lookup("name", vcl::Variant("bobby"), "id")), "4");
    const vcl::Variant Both = D->Lookup("id", vcl::Variant(3), "name;grp");
    EXPECT_EQ(vcl::VarToStr(Both.GetElement(0)), "Carol");
    EXPECT_EQ(vcl::VarToStr(Both.GetElement(1)), "2");
    EXPECT_TRUE(D->Lookup("name", vcl::Variant("none"), "id").IsNull());
    EXPECT_EQ(Id(*D), 3);
    D->Next();
    EXPECT_EQ(Id(*D), 4);
}

TEST_F(SlxAsaDSKeySearchTest, TextKeysSortedByTheServerNeverStopTheScanEarly) {
    // The server sorts byte-wise ("Bob" before "alice"); compared without
    // case "alice" comes first, which would end an early-stopping scan.
    auto D = NewDataset("select id, name from k order by name");
    D->Open();
    EXPECT_TRUE(D->Locate("name", vcl::Variant("ALICE"), {vcl::loCaseInsensitive}));
    EXPECT_EQ(Id(*D), 2);
    // Numeric keys still stop at the first row past the key.
    auto N = NewDataset("select id, grp from k order by grp");
    N->Open();
    EXPECT_FALSE(N->Locate("grp", vcl::Variant(0), {}));
    EXPECT_TRUE(N->Locate("grp", vcl::Variant(3), {}));
    EXPECT_EQ(Id(*N), 6);
}

TEST_F(SlxAsaDSKeySearchTest, KeySearchesUseTheOrderByIndex) {
    auto D = NewDataset("select id, name, grp, big from k order by grp, name");
    D->Open();
    ASSERT_EQ(D->IndexDefs()->Count(), 2);
    const struct {
        std::vector<vcl::Variant> Key;
        bool Nearest;
        int Id;  // 0: not found
    } Cases[] = {
        {{vcl::Variant(2), vcl::Variant("bobby")}, false, 4},
        {{vcl::Variant(2), vcl::Variant("Bz")}, false, 0},
        {{vcl::Variant(2), vcl::Variant("Bz")}, true, 3},  // the first row at or after it
        {{vcl::Variant(2)}, false, 5},                     // the rest compare as null
        {{vcl::Variant(1), vcl::Variant("Bob")}, false, 1},
        {{vcl::Variant(4)}, false, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Id);
        D->First();
        if (C.Nearest) {
            D->FindNearest(C.Key);
            EXPECT_EQ(Id(*D), C.Id);
        } else {
            EXPECT_EQ(D->FindKey(C.Key), C.Id != 0);
            if (C.Id) {
                EXPECT_EQ(Id(*D), C.Id);
            }
        }
    }
    D->SetKeyFields({vcl::Variant(3), vcl::Variant("Bob")});
    EXPECT_TRUE(D->GotoKey());
    EXPECT_EQ(Id(*D), 6);
    // The key buffer goes with the records at close: a reopened dataset has none.
    D->Close();
    D->Open();
    EXPECT_FALSE(D->GotoKey());
    EXPECT_EQ(Id(*D), 1);
    // 64-bit keys stay exact.
    auto B = NewDataset("select id, big from k order by big");
    B->Open();
    EXPECT_TRUE(B->FindKey({vcl::Variant(static_cast<long long>(9007199254740993LL))}));
    EXPECT_EQ(Id(*B), 3);
}

TEST_F(SlxAsaDSKeySearchTest, IndexDefinitionsFollowTheOrderByClause) {
    const struct {
        const char* SQL;
        const char* Index;  // name/D for descending
    } Cases[] = {
        {"select id, name, grp from k order by grp desc, name", "grp/D name "},
        {"select id, name, grp from k order by upper(name), grp desc", "grp/D "},
        {"select id, name, grp from k", ""},
    };
    for (const auto& C : Cases) {
        auto D = NewDataset(C.SQL);
        D->Open();
        std::string Text;
        for (int i = 0; i < D->IndexDefs()->Count(); ++i)
            Text += D->IndexDefs()->GetItem(i)->FieldName() +
                    (D->IndexDefs()->GetItem(i)->Descending() ? "/D " : " ");
        EXPECT_EQ(Text, C.Index) << C.SQL;
        if (!*C.Index) {
            try {
                D->FindKey({vcl::Variant(1)});
                FAIL() << "searched";
            } catch (const vcl::EDatabaseError& E) {
                EXPECT_STREQ(E.what(), SSlxNoMissingOrderBy);
            }
            EXPECT_EQ(D->State(), vcl::dsBrowse);
        }
        D->Close();
        EXPECT_EQ(D->IndexDefs()->Count(), 0);
    }
}

TEST_F(SlxAsaDSKeySearchTest, CaseInsensitiveSearchConvertsOemText) {
    Session().SetOEMConvert(true);
    auto D = NewDataset("select id, name from k order by id");
    D->SetReadOnly(false);
    D->Open();
    D->Append();
    D->FieldByName("id")->SetAsInteger(7);
    D->FieldByName("name")->SetAsString("CAF\xC9");
    D->Post();
    D->First();
    EXPECT_TRUE(D->Locate("name", vcl::Variant("caf\xE9"), {vcl::loCaseInsensitive}));
    EXPECT_EQ(Id(*D), 7);
    EXPECT_FALSE(D->Locate("name", vcl::Variant("caf\xE9"), {}));
}

}  // namespace
