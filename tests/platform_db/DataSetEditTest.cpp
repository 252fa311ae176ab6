// Editing: the event sequences of edit, insert, append, post, cancel and
// delete, the error loops, and bad input that must change nothing.
#include <functional>

#include "support/platform_db/DbFixture.h"

namespace dbtest {
namespace {

// One row of the table below: how to bring the dataset into a starting state, the single act under
// test, and everything observable afterwards.
struct Sequence {
    const char* Name;
    // Runs before recording starts, so its own events never appear in Events. It may be null when
    // the act starts from plain browse state.
    std::function<void(TMemDataSet&)> Prepare;
    std::function<void(TMemDataSet&)> Act;
    // Entries starting with "Internal" are dataset calls and the rest are events. The test
    // separates them by that prefix.
    std::vector<std::string> Events;  // dataset events and editing calls, in order
    std::string Shown;                // grid after the act
    TDataSetState State;
    // GoogleTest finds this by argument-dependent lookup and prints the case name on failure
    // instead of the raw bytes of the struct.
    friend void PrintTo(const Sequence& S, std::ostream* Os) { *Os << S.Name; }
};

class DataSetEditSequenceTest : public ::testing::TestWithParam<Sequence> {};

// Opens five records in a three-row grid, moves to record 2, prepares, and only then starts
// recording. Each case therefore starts from the window 1,[2],3 before its Prepare step.
TEST_P(DataSetEditSequenceTest, EventsAndCallsComeInTheFrameworksOrder) {
    const Sequence& S = GetParam();
    GridFixture F(5, 3);
    F.Data->Open();
    F.Data->Next();  // on record 2
    // An empty std::function throws when called, so cases with a null Prepare are skipped here.
    if (S.Prepare)
        S.Prepare(*F.Data);
    // Attached after Open, Next and Prepare, so that the log holds the events of the act alone.
    F.Events.Attach(*F.Data);
    // The dataset has been logging its calls since it was opened; clearing them matches the moment
    // the event log starts.
    F.Data->Calls.clear();
    S.Act(*F.Data);
    // The editing calls of the dataset (positioning calls are the ring's business).
    std::vector<std::string> Got;
    for (const std::string& C : F.Data->Calls)
        if (C == "InternalEdit" || C == "InternalPost" || C == "InternalCancel" ||
            C == "InternalDelete")
            Got.push_back(C);
    std::vector<std::string> Events = F.Events.Names;
    std::vector<std::string> Expected, ExpectedCalls;
    // The rfind with position 0 is a prefix test. Splitting the list means each kind is checked in
    // its own order, while the interleaving of a call with the events around it is documented by
    // the table but not compared.
    for (const std::string& E : S.Events)
        (E.rfind("Internal", 0) == 0 ? ExpectedCalls : Expected).push_back(E);
    EXPECT_EQ(Events, Expected);
    EXPECT_EQ(Got, ExpectedCalls);
    EXPECT_EQ(F.Shown(), S.Shown);
    EXPECT_EQ(F.Data->State(), S.State);
}

void SetName(TMemDataSet& D, const char* V) {
    D.FieldByName("NAME")->SetAsString(V);
}

// The Shown strings give the grid rows separated by commas, with the active row in brackets; an
// inserted row without an ID appears as []. Cases that need a changed record set a field in
// Prepare, since an untouched edit takes a different path when the cursor moves.
INSTANTIATE_TEST_SUITE_P(
    Editing, DataSetEditSequenceTest,
    ::testing::Values(
        Sequence{"Edit",
                 nullptr,
                 [](TMemDataSet& D) { D.Edit(); },
                 {"BeforeEdit", "InternalEdit", "AfterEdit"},
                 "1,[2],3",
                 dsEdit},
        Sequence{"PostEdit",
                 [](TMemDataSet& D) {
                     // The name is changed but the grid shows IDs, so the expected window is the
                     // same as before the edit. That the value reaches the store is checked in a
                     // separate test further down.
                     D.Edit();
                     SetName(D, "x");
                 },
                 [](TMemDataSet& D) { D.Post(); },
                 {"BeforePost", "InternalPost", "AfterPost"},
                 "1,[2],3",
                 dsBrowse},
        Sequence{"CancelEdit",
                 [](TMemDataSet& D) {
                     // Cancel is called with a pending change, so InternalCancel is expected and
                     // the dataset returns to browse on the same record.
                     D.Edit();
                     SetName(D, "x");
                 },
                 [](TMemDataSet& D) { D.Cancel(); },
                 {"BeforeCancel", "InternalCancel", "AfterCancel"},
                 "1,[2],3",
                 dsBrowse},
        Sequence{"Insert",
                 nullptr,
                 [](TMemDataSet& D) { D.Insert(); },
                 {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"},
                 "1,[],2",
                 dsInsert},
        Sequence{"PostInsert",
                 [](TMemDataSet& D) {
                     // Insert places the new row ahead of record 2 and pushes that one down. After
                     // the post, record 9 stays where it was inserted: 1,[9],2.
                     D.Insert();
                     D.FieldByName("ID")->SetAsInteger(9);
                 },
                 [](TMemDataSet& D) { D.Post(); },
                 {"BeforePost", "InternalPost", "AfterPost"},
                 "1,[9],2",
                 dsBrowse},
        Sequence{"CancelInsert",
                 [](TMemDataSet& D) { D.Insert(); },
                 [](TMemDataSet& D) { D.Cancel(); },
                 {"BeforeCancel", "InternalCancel", "AfterCancel"},
                 "1,[2],3",
                 dsBrowse},
        Sequence{"Append",
                 nullptr,
                 [](TMemDataSet& D) { D.Append(); },
                 {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"},
                 "4,5,[]",
                 dsInsert},
        Sequence{"PostAppend",
                 [](TMemDataSet& D) {
                     // Append goes to the end first, so the window shows the last two records and
                     // the new row: 4,5,[] before the ID is set and 4,5,[6] after the post.
                     D.Append();
                     D.FieldByName("ID")->SetAsInteger(6);
                 },
                 [](TMemDataSet& D) { D.Post(); },
                 {"BeforePost", "InternalPost", "AfterPost"},
                 "4,5,[6]",
                 dsBrowse},
        Sequence{"Delete",
                 nullptr,
                 [](TMemDataSet& D) { D.Delete(); },
                 {"BeforeDelete", "BeforeScroll", "InternalDelete", "AfterDelete", "AfterScroll"},
                 "1,[3],4",
                 dsBrowse},
        Sequence{"DeleteWhileInserting",
                 [](TMemDataSet& D) { D.Insert(); },
                 [](TMemDataSet& D) { D.Delete(); },
                 {"BeforeCancel", "InternalCancel", "AfterCancel"},
                 "1,[2],3",
                 dsBrowse},
        Sequence{"MoveWhileEditingPosts",
                 [](TMemDataSet& D) {
                     // The assignment marks the record as modified, which makes Next post it
                     // before moving. The last case leaves out the assignment, and there the same
                     // Next cancels the edit instead.
                     D.Edit();
                     SetName(D, "x");
                 },
                 [](TMemDataSet& D) { D.Next(); },
                 {"BeforePost", "InternalPost", "AfterPost", "BeforeScroll", "AfterScroll"},
                 "1,2,[3]",
                 dsBrowse},
        Sequence{"MoveWhileEditingUnchangedCancels",
                 [](TMemDataSet& D) { D.Edit(); },
                 [](TMemDataSet& D) { D.Next(); },
                 {"BeforeCancel", "InternalCancel", "AfterCancel", "BeforeScroll", "AfterScroll"},
                 "1,2,[3]",
                 dsBrowse}),
    [](const ::testing::TestParamInfo<Sequence>& I) { return std::string(I.param.Name); });

// Walks one dataset through edit, insert and append. StoredValue takes a zero-based row and column
// and reads the store itself, not the record buffer.
TEST(DataSetEditTest, PostedValuesReachTheStoreAndOldValueShowsTheStoredOne) {
    GridFixture F(3, 3);
    F.Data->Open();
    F.Data->Edit();
    TField* Name = F.Data->FieldByName("NAME");
    Name->SetAsString("Alice");
    EXPECT_TRUE(F.Data->Modified());
    // While the edit is pending, OldValue still gives the stored name, and NewValue and AsString
    // give the one just assigned.
    EXPECT_EQ(Name->OldValue(), Variant("n1"));
    EXPECT_EQ(Name->NewValue(), Variant("Alice"));
    EXPECT_EQ(Name->AsString(), "Alice");
    F.Data->Post();
    EXPECT_EQ(F.Data->StoredValue(0, 1), "Alice");
    EXPECT_FALSE(F.Data->Modified());
    // InsertRecord inserts and posts in one call. The row goes in ahead of the current one, so Bob
    // takes store row 0 and Alice moves to row 1.
    F.Data->InsertRecord({Variant(7), Variant("Bob")});
    EXPECT_EQ(F.Data->StoredValue(0, 1), "Bob");
    EXPECT_EQ(F.Id(), 7);
    // Only the first value is supplied, so NAME stays null. The store had three rows plus the
    // inserted one, which puts this record at index 4.
    F.Data->AppendRecord({Variant(8)});
    EXPECT_EQ(F.Data->StoredValue(4, 0), "8");
    EXPECT_EQ(F.Data->StoredValue(4, 1), "NULL");
    EXPECT_EQ(F.Data->State(), dsBrowse);
}

// There is no record to edit, so Edit turns into an insert and the later Post adds the first row.
TEST(DataSetEditTest, EditOnAnEmptyDatasetInserts) {
    GridFixture F(0, 3);
    F.Data->Open();
    F.Data->Edit();
    EXPECT_EQ(F.Data->State(), dsInsert);
    F.Data->FieldByName("ID")->SetAsInteger(1);
    F.Data->Post();
    EXPECT_EQ(F.Shown(), "[1]");
}

TEST(DataSetEditTest, FieldChangesNotifyValidateAndChange) {
    GridFixture F(3, 3);
    F.Data->Open();
    TField* Id = F.Data->FieldByName("ID");
    std::vector<std::string> Seen;
    // The handler runs before the value is written, yet reading the field inside it gives the
    // candidate value; that is how it can judge -1 while 5 is still the field's value.
    Id->SetOnValidate([&](TField* Fld) {
        Seen.push_back("validate " + Fld->AsString());
        // Throwing is how a validation handler refuses a value. The exception reaches the code
        // that made the assignment.
        if (Fld->AsInteger() < 0)
            throw EDatabaseError("negative");
    });
    Id->SetOnChange([&](TField* Fld) { Seen.push_back("change " + Fld->AsString()); });
    F.Data->Edit();
    // Cleared after Edit, so that the notifications of the state change do not mix with those of
    // the assignments.
    F.Grid.ClearLog();
    Id->SetAsInteger(5);
    EXPECT_THROW(Id->SetAsInteger(-1), EDatabaseError);
    EXPECT_EQ(Id->AsInteger(), 5);  // the refused value was not written
    // The refused -1 is validated but gets no change event, so the list ends with its validate
    // entry.
    EXPECT_EQ(Seen, (std::vector<std::string>{"validate 5", "change 5", "validate -1"}));
    // One notification for two assignments: the grid hears about 5 and nothing about the refused
    // value.
    EXPECT_EQ(F.Grid.Log(), (std::vector<std::string>{"RecordChanged(ID)"}));
    EXPECT_EQ(F.Shown(), "[5],2,3");
}

// With no data source listening a field change still marks the record and
// reaches the field's OnChange.
TEST(DataSetEditTest, FieldChangeWithNobodyListeningStillMarksAndNotifies) {
    TMemDataSet Data;
    FillPeople(Data, 2);
    Data.Open();
    TField* Id = Data.FieldByName("ID");
    int Changes = 0;
    Id->SetOnChange([&](TField*) { ++Changes; });
    Data.Next();
    Data.Edit();
    EXPECT_FALSE(Data.Modified());
    Id->SetAsInteger(7);
    EXPECT_TRUE(Data.Modified());
    EXPECT_EQ(Changes, 1);
    Data.Post();
    Data.First();
    Data.Next();
    EXPECT_EQ(Id->AsInteger(), 7);
}

// One faulty action and the exact message it must raise. Name does more than label the case: the
// test compares it to pick the starting state.
struct BadInput {
    const char* Name;
    std::function<void(TMemDataSet&)> Act;
    std::string Message;
    friend void PrintTo(const BadInput& B, std::ostream* Os) { *Os << B.Name; }
};

class DataSetEditBadInputTest : public ::testing::TestWithParam<BadInput> {};

// Every case runs against the same three-column record, and the checks after the error read all
// three fields to show that none of them kept part of the bad input.
TEST_P(DataSetEditBadInputTest, RaisesTheFrameworkMessageAndChangesNothing) {
    GridFixture F(3, 3);
    // A third column is added to the table before Open, to have a field whose range is narrower
    // than the integer passed to it.
    F.Data->Columns.push_back({"SMALL", ftSmallint});
    for (auto& R : F.Data->Rows) {
        // Existing rows need a value and a null flag for the new column as well, or their lists
        // would be shorter than the column list. Index 2 is the new column.
        R.Values.push_back(F.Data->Encode(2, Variant(1)));
        R.Null.push_back(false);
    }
    F.Data->Open();
    // Affects just the case that writes NAME; the others work on ID, SMALL or a field that does
    // not exist.
    F.Data->FieldByName("NAME")->SetReadOnly(true);
    // WriteInBrowse has to stay in browse state to be refused, and all other cases need edit state
    // to get past that check. Renaming that case without changing this string would put it into
    // edit state. The std::string makes this a comparison of text, not of pointers.
    if (std::string(GetParam().Name) != "WriteInBrowse")
        F.Data->Edit();
    ExpectDbError([&] { GetParam().Act(*F.Data); }, GetParam().Message);
    EXPECT_EQ(F.Data->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(F.Data->FieldByName("NAME")->AsString(), "n1");
    EXPECT_EQ(F.Data->FieldByName("SMALL")->AsInteger(), 1);
    // A refused assignment must not mark the record as modified, or a later move would post it
    // instead of cancelling.
    EXPECT_FALSE(F.Data->Modified());
}

// Each message is compared in full. Messages about the dataset's state or its fields carry the
// dataset name People, while conversion and range messages name only the field. For SMALL, 40000
// lies above the limit of 32767.
INSTANTIATE_TEST_SUITE_P(
    Fields, DataSetEditBadInputTest,
    ::testing::Values(
        BadInput{"WriteInBrowse", [](TMemDataSet& D) { D.FieldByName("ID")->SetAsInteger(2); },
                 "People: Dataset not in edit or insert mode"},
        BadInput{"ReadOnlyField", [](TMemDataSet& D) { D.FieldByName("NAME")->SetAsString("x"); },
                 "People: Field 'NAME' cannot be modified"},
        BadInput{"NoInteger", [](TMemDataSet& D) { D.FieldByName("ID")->SetAsString("12x"); },
                 "'12x' is not a valid integer value for field 'ID'"},
        BadInput{"VariantNoInteger",
                 [](TMemDataSet& D) { D.FieldByName("ID")->SetValue(Variant("abc")); },
                 "'abc' is not a valid integer value for field 'ID'"},
        BadInput{
            "SmallintRange", [](TMemDataSet& D) { D.FieldByName("SMALL")->SetAsInteger(40000); },
            "40000 is not a valid value for field 'SMALL'. The allowed range is -32768 to 32767"},
        BadInput{"IntegerAsDate",
                 [](TMemDataSet& D) { D.FieldByName("ID")->SetAsDateTime(TDateTime(1)); },
                 "Cannot access field 'ID' as type DateTime"},
        BadInput{"UnknownField", [](TMemDataSet& D) { D.FieldByName("NOPE"); },
                 "People: Field 'NOPE' not found"}),
    [](const ::testing::TestParamInfo<BadInput>& I) { return std::string(I.param.Name); });

TEST(DataSetEditTest, ReadOnlyDatasetRefusesEditing) {
    GridFixture F(3, 3);
    // Set before Open, so the dataset is read-only from the start.
    F.Data->CanModifyFlag = false;
    F.Data->Open();
    ExpectDbError([&] { F.Data->Edit(); }, "People: Cannot modify a read-only dataset");
    ExpectDbError([&] { F.Data->Insert(); }, "People: Cannot modify a read-only dataset");
    EXPECT_EQ(F.Data->State(), dsBrowse);
    // The field itself is not marked read-only; it reports the restriction of its dataset.
    EXPECT_FALSE(F.Data->FieldByName("ID")->CanModify());
}

TEST(DataSetEditTest, RequiredFieldWithoutValueStopsThePost) {
    GridFixture F(3, 3);
    F.Data->Open();
    F.Data->FieldByName("NAME")->SetRequired(true);
    // Append leaves NAME null and only ID gets a value, so the required check has exactly one
    // field to complain about.
    F.Data->Append();
    F.Data->FieldByName("ID")->SetAsInteger(4);
    ExpectDbError([&] { F.Data->Post(); }, "People: Field 'NAME' must have a value");
    // The record stays in insert state after the refusal, so the missing value can still be filled
    // in, and the store has not grown.
    EXPECT_EQ(F.Data->State(), dsInsert);
    EXPECT_EQ(F.Data->Rows.size(), 3u);
}

TEST(DataSetEditTest, NewRecordHandlerThatRaisesTakesTheRecordAway) {
    GridFixture F(3, 3);
    F.Data->Open();
    // The handler throws in the middle of Insert, when the new row already exists in the buffers.
    // The dataset has to remove it again and return to browse on the record that was active
    // before.
    F.Data->SetOnNewRecord([](TDataSet*) { throw EDatabaseError("no new records"); });
    EXPECT_THROW(F.Data->Insert(), EDatabaseError);
    EXPECT_EQ(F.Data->State(), dsBrowse);
    EXPECT_EQ(F.Shown(), "[1],2,3");
}

// ---------------------------------------------------------------- error loops

struct ErrorLoop {
    const char* Name;
    // Serves both as the key for FailNext and as the selector for the operation to run, so it has
    // to match the override's name exactly.
    const char* Operation;  // the override that fails
    // The answer the error handler gives each time it is called.
    TDataAction Action;
    friend void PrintTo(const ErrorLoop& E, std::ostream* Os) { *Os << E.Name; }
};

class DataSetEditErrorLoopTest : public ::testing::TestWithParam<ErrorLoop> {};

// Makes one operation fail twice and lets the handler answer each failure with the same action.
// The number of handler calls and the state afterwards show whether the operation was given up or
// repeated.
TEST_P(DataSetEditErrorLoopTest, ActionDecidesBetweenFailAbortAndRetry) {
    const ErrorLoop& P = GetParam();
    GridFixture F(3, 3);
    F.Data->Open();
    std::string Op = P.Operation;
    // Post and Delete start from a modified record, whereas for InternalEdit the call to Edit is
    // itself the operation that has to fail.
    if (Op != "InternalEdit") {
        F.Data->Edit();
        F.Data->FieldByName("NAME")->SetAsString("x");
    }
    int Calls = 0;
    std::string Seen;
    TDataSetErrorEvent Handler = [&](TDataSet*, EDatabaseError& E, TDataAction& Action) {
        ++Calls;
        Seen = E.Message();
        // The action is an output parameter: the dataset reads it after the handler returns and
        // decides whether to raise the error, abort or try again.
        Action = P.Action;
    };
    // The same handler serves all three events, so the counter works whichever operation the case
    // selects.
    F.Data->SetOnEditError(Handler);
    F.Data->SetOnPostError(Handler);
    F.Data->SetOnDeleteError(Handler);
    // With retry, attempts one and two fail and the third succeeds, which gives two handler calls.
    // Fail and abort stop at the first failure, which gives one.
    F.Data->FailNext[Op] = 2;  // fails twice, then works
    auto Act = [&] {
        if (Op == "InternalEdit")
            F.Data->Edit();
        if (Op == "InternalPost")
            F.Data->Post();
        if (Op == "InternalDelete")
            F.Data->Delete();
    };
    if (P.Action == daFail) {
        // With daFail the caller gets the original error and its message.
        ExpectDbError(Act, Op + " failed");
        EXPECT_EQ(Calls, 1);
    } else if (P.Action == daAbort) {
        // With daAbort the caller gets EAbort in place of the database error.
        EXPECT_THROW(Act(), EAbort);
        EXPECT_EQ(Calls, 1);
    } else {
        Act();
        EXPECT_EQ(Calls, 2);
    }
    EXPECT_EQ(Seen, Op + " failed");
    // Only the retry cases complete the operation, so the checks below choose between the finished
    // and the untouched outcome.
    bool Done = P.Action == daRetry;
    if (Op == "InternalEdit") {
        EXPECT_EQ(F.Data->State(), Done ? dsEdit : dsBrowse);
    }
    if (Op == "InternalPost") {
        // A failed post keeps the edit open and the stored name at n1; a completed one returns to
        // browse with x in the store.
        EXPECT_EQ(F.Data->State(), Done ? dsBrowse : dsEdit);
        EXPECT_EQ(F.Data->StoredValue(0, 1), Done ? "x" : "n1");
    }
    if (Op == "InternalDelete") {
        // The row disappears from the store only once the third attempt has succeeded.
        EXPECT_EQ(F.Data->Rows.size(), Done ? 2u : 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, DataSetEditErrorLoopTest,
                         ::testing::Values(ErrorLoop{"EditFail", "InternalEdit", daFail},
                                           ErrorLoop{"EditAbort", "InternalEdit", daAbort},
                                           ErrorLoop{"EditRetry", "InternalEdit", daRetry},
                                           ErrorLoop{"PostFail", "InternalPost", daFail},
                                           ErrorLoop{"PostAbort", "InternalPost", daAbort},
                                           ErrorLoop{"PostRetry", "InternalPost", daRetry},
                                           ErrorLoop{"DeleteFail", "InternalDelete", daFail},
                                           ErrorLoop{"DeleteAbort", "InternalDelete", daAbort},
                                           ErrorLoop{"DeleteRetry", "InternalDelete", daRetry}),
                         [](const ::testing::TestParamInfo<ErrorLoop>& I) {
                             // GoogleTest appends this to the test name, so every case name has to
                             // be unique within its suite and made of letters, digits or
                             // underscores.
                             return std::string(I.param.Name);
                         });

TEST(DataSetEditTest, OtherExceptionsBypassTheErrorEvent) {
    GridFixture F(3, 3);
    F.Data->Open();
    bool Called = false;
    F.Data->SetOnPostError([&](TDataSet*, EDatabaseError&, TDataAction&) { Called = true; });
    F.Data->Edit();
    F.Data->SetBeforePost([](TDataSet*) {});
    F.Data->FieldByName("ID")->SetOnValidate([](TField*) {});
    F.Data->SetAfterPost([](TDataSet*) {});
    // A non-database exception from the post goes straight to the caller.
    F.Data->FieldByName("NAME")->SetAsString("y");
    // Replaces the empty BeforePost handler set above. The exception comes from an event handler
    // here, not from a failing InternalPost as in the error loop cases.
    F.Data->SetBeforePost([](TDataSet*) { throw EConvertError("not a database error"); });
    EXPECT_THROW(F.Data->Post(), EConvertError);
    EXPECT_FALSE(Called);
    // The post never completed, so the record is still being edited.
    EXPECT_EQ(F.Data->State(), dsEdit);
}

}  // namespace
}  // namespace dbtest
