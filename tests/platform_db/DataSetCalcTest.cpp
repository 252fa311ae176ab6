// Calculated fields (layout, recalculation, AutoCalcFields) and filtered
// records (OnFilterRecord, Find*).
#include <cstring>

#include "support/platform_db/DbFixture.h"

namespace dbtest {
namespace {

// People with persistent fields ID, NAME and the calculated integer TWICE = 2 * ID.
struct CalcFixture : GridFixture {
    TIntegerField* Twice;
    // Counts handler runs, so a test can measure how many recalculations a single step caused.
    int CalcRuns = 0;
    // The three fields are created and bound to the dataset here, before any test opens it. TWICE
    // is marked fkCalculated before it is bound.
    explicit CalcFixture(int Count = 10, int Rows = 3) : GridFixture(Count, Rows) {
        auto* Id = Create<TIntegerField>(Data.get());
        Id->SetFieldName("ID");
        Id->SetDataSet(Data.get());
        auto* Name = Create<TStringField>(Data.get());
        Name->SetFieldName("NAME");
        Name->SetSize(10);
        Name->SetDataSet(Data.get());
        Twice = Create<TIntegerField>(Data.get());
        Twice->SetFieldName("TWICE");
        Twice->SetFieldKind(fkCalculated);
        Twice->SetDataSet(Data.get());
        // The lambda captures this, so the fixture has to stay at one address for as long as the
        // dataset can recalculate.
        Data->SetOnCalcFields([this](TDataSet* D) {
            ++CalcRuns;
            EXPECT_EQ(D->State(), dsCalcFields);
            // A record without an ID, such as a freshly inserted one, gets no TWICE value instead
            // of a computed 0.
            if (!D->FieldByName("ID")->IsNull())
                Twice->SetAsInteger(D->FieldByName("ID")->AsInteger() * 2);
        });
        Grid.SetColumns({"ID", "TWICE"});
    }
};

TEST(DataSetCalcTest, CalculatedValuesLiveAfterTheRowWithAHasValueByte) {
    CalcFixture F;
    F.Data->Open();
    // One has-value byte plus the four bytes of the integer.
    EXPECT_EQ(F.Data->CalcFieldsSize(), 5);
    EXPECT_EQ(F.Twice->Offset(), 0);
    EXPECT_EQ(F.Twice->FieldNo(), 0);
    EXPECT_EQ(F.Shown(), "[1|2],2|4,3|6");
    // ID takes 1 + 4 bytes and NAME 1 + 11, so the calculated area starts at byte 17 of the
    // buffer.
    const uint8_t* Calc = F.Data->ActiveBuffer() + (1 + 4) + (1 + 11);  // after the row: ID, NAME
    EXPECT_EQ(Calc[0], 1);
    int32_t V = 0;
    // The value starts at byte 18, which is not a multiple of four, so it is copied out instead of
    // read through an int32_t pointer.
    std::memcpy(&V, Calc + 1, 4);
    EXPECT_EQ(V, 2);
    // Outside the calculation handler the dataset is in browse state, where even a calculated
    // field refuses a write.
    ExpectDbError([&] { F.Twice->SetAsInteger(1); }, "People: Dataset not in edit or insert mode");
}

TEST(DataSetCalcTest, AutoCalcFieldsRecalculatesOnEveryFieldChange) {
    for (bool Auto : {true, false}) {
        CalcFixture F;
        F.Data->SetAutoCalcFields(Auto);
        F.Data->Open();
        F.Data->Edit();
        // Opening and Edit may already have run the handler, so only the difference from here on
        // is compared.
        int Before = F.CalcRuns;
        F.Data->FieldByName("ID")->SetAsInteger(21);
        // ID goes from 1 to 21. With automatic recalculation TWICE follows to 42; without it the
        // old 2 stays until the post.
        EXPECT_EQ(F.Twice->AsInteger(), Auto ? 42 : 2) << Auto;
        EXPECT_EQ(F.CalcRuns - Before, Auto ? 1 : 0);
        F.Data->Post();
        EXPECT_EQ(F.Twice->AsInteger(), 42);  // the record read back is calculated
    }
}

TEST(DataSetCalcTest, CalculatedFieldsHaveNoValueInsideTheFilter) {
    CalcFixture F;
    bool Null = false;
    F.Data->SetOnFilterRecord([&](TDataSet* D, bool& Accept) {
        EXPECT_EQ(D->State(), dsFilter);
        // Overwritten on each call, so after Open it holds the answer for the last record the
        // filter tested.
        Null = F.Twice->IsNull();
        Accept = D->FieldByName("ID")->AsInteger() % 3 == 0;
    });
    F.Data->SetFiltered(true);
    F.Data->Open();
    EXPECT_TRUE(Null);
    EXPECT_EQ(F.Shown(), "[3|6],6|12,9|18");
    // The moves go 3 to 6, 6 to 9, and then find no further match, which sets Eof and leaves 9
    // active.
    F.Data->Next();
    F.Data->Next();
    F.Data->Next();
    EXPECT_TRUE(F.Data->Eof());
    EXPECT_EQ(F.Id(), 9);
    // The filter is dropped while the dataset is open; First then refills the window with
    // unfiltered records.
    F.Data->SetFiltered(false);
    F.Data->First();
    EXPECT_EQ(F.Shown(), "[1|2],2|4,3|6");
}

TEST(DataSetCalcTest, FindSkipsRejectedRecordsAndReportsFound) {
    GridFixture F(10, 3);
    // Of the IDs 1 to 10 only 4 and 8 pass, so each find below has at most one other record to
    // reach.
    F.Data->SetOnFilterRecord(
        [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("ID")->AsInteger() % 4 == 0; });
    F.Data->SetFiltered(true);
    F.Data->Open();
    EXPECT_TRUE(F.Data->FindLast());
    EXPECT_EQ(F.Id(), 8);
    EXPECT_TRUE(F.Data->FindPrior());
    EXPECT_EQ(F.Id(), 4);
    EXPECT_FALSE(F.Data->FindPrior());
    EXPECT_FALSE(F.Data->Found());
    EXPECT_EQ(F.Id(), 4);  // a failed find leaves the record
    EXPECT_TRUE(F.Data->FindFirst());
    EXPECT_EQ(F.Id(), 4);
    EXPECT_TRUE(F.Data->FindNext());
    EXPECT_EQ(F.Id(), 8);
    EXPECT_FALSE(F.Data->FindNext());
    EXPECT_EQ(F.Id(), 8);
    // With the filter active, the dataset no longer reports itself as sequenced.
    EXPECT_FALSE(F.Data->IsSequenced());
}

TEST(DataSetCalcTest, AFilterThatRejectsEverythingLeavesAnEmptyDataset) {
    GridFixture F(5, 3);
    // Open has to come to an end although no record is accepted, and then behave as for an empty
    // table.
    F.Data->SetOnFilterRecord([](TDataSet*, bool& Accept) { Accept = false; });
    F.Data->SetFiltered(true);
    F.Data->Open();
    EXPECT_TRUE(F.Data->IsEmpty());
    EXPECT_TRUE(F.Data->Eof());
    EXPECT_EQ(F.Shown(), "");
}

}  // namespace
}  // namespace dbtest
