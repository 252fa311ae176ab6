// Columns of the current record: lookup by position and name, metadata,
// reading and writing values, null marks, dirty tracking, clears, bounded
// settings.
#include <cstring>
#include <gtest/gtest.h>

#include "support/core/Raised.h"
#include "support/core/RecordingSQL.h"

using namespace slx;
using slxtest::RaisedMessage;
using slxtest::TSqlRig;

namespace {

// Used wherever a test opens or prepares; the columns and rows it yields are those set up in the
// fixture.
const char* const kQuery = "select * from T";

class SolenSQLFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // NAME has 11 bytes, ten for text and one for the terminator. ROWKEY is a hidden key,
        // which the clears of a whole record treat differently, and NOTE is the one long column,
        // with its value in a stream.
        Sql().Columns = {{"ID", stInteger, 4, kiKeyField},
                         {"NAME", stString, 11},
                         {"AMOUNT", stFloat, 8},
                         {"ROWKEY", stInt64, 8, kiHiddenKeyField},
                         {"NOTE", stMemo, 0}};
        // Row 1 is filled throughout; row 2 has null in NAME and NOTE for the tests that need a
        // column to start as null.
        Sql().Rows = {{1, "one", 1.5, 100LL, "first note"},
                      {2, vcl::Null(), 2.5, 200LL, vcl::Null()}};
    }
    slxtest::TRecordingSQL& Sql() { return *Rig.Sql; }
    slxtest::TRecordingSession& Session() { return *Rig.Session; }

    TSqlRig Rig;
};

TEST_F(SolenSQLFieldsTest, ColumnsAreFoundByPositionOrByNameIgnoringCase) {
    ASSERT_TRUE(Sql().OpenRead(kQuery));
    struct Case {
        vcl::Variant Field;
        const char* Name;
    };
    // The variant's type decides the kind of lookup: integers of any width (short, int, 64-bit)
    // are zero-based positions, texts are names.
    const Case Cases[] = {
        {0, "ID"},
        {1, "NAME"},
        {vcl::Variant(short(2)), "AMOUNT"},
        {"name", "NAME"},
        {"Amount", "AMOUNT"},
        {vcl::Variant(4LL), "NOTE"},
        {"rowkey", "ROWKEY"},
    };
    for (const Case& C : Cases) {
        const TSolenFieldDef* D = Sql().GetField(C.Field);
        ASSERT_NE(D, nullptr) << C.Name;
        EXPECT_EQ(D->Name(), C.Name);
    }
    // One past the last of the five columns; positions out of range give no descriptor, and
    // GetField does not raise.
    EXPECT_EQ(Sql().GetField(5), nullptr);
    EXPECT_EQ(Sql().GetField(-1), nullptr);
    EXPECT_EQ(Sql().GetField("missing"), nullptr);
    // A text that looks like a number is still a name.
    EXPECT_EQ(Sql().GetField("1"), nullptr);
    EXPECT_TRUE(Sql().FindField("note"));
    EXPECT_FALSE(Sql().FindField("missing"));
}

TEST_F(SolenSQLFieldsTest, MetadataAccessorsNeverRaise) {
    // Preparing is enough for metadata: no cursor is opened and no row fetched.
    ASSERT_TRUE(Sql().PrepareOpen(kQuery));
    EXPECT_EQ(Sql().GetFieldCount(), 5);
    EXPECT_EQ(Sql().GetFieldName(1), "NAME");
    EXPECT_EQ(Sql().GetFieldName(-1), "");
    EXPECT_EQ(Sql().GetFieldName(5), "");
    EXPECT_EQ(Sql().GetFieldType("name"), stString);
    EXPECT_EQ(Sql().GetFieldSize("name"), 11);
    EXPECT_EQ(Sql().GetFieldLength("name"), 11);
    EXPECT_TRUE(Sql().GetFieldNulls("name"));
    // An unknown name and a position out of range must give the same neutral answers, so callers
    // cannot tell a missing column from a blank one by these alone.
    for (const vcl::Variant& Missing : {vcl::Variant("missing"), vcl::Variant(99)}) {
        EXPECT_EQ(Sql().GetFieldType(Missing), stUnknown);
        EXPECT_EQ(Sql().GetFieldSize(Missing), 0);
        EXPECT_EQ(Sql().GetFieldLength(Missing), 0);
        EXPECT_EQ(Sql().GetFieldPrecision(Missing), 0);
        EXPECT_EQ(Sql().GetFieldDecimals(Missing), 0);
        EXPECT_FALSE(Sql().GetFieldNulls(Missing));
    }
    // Clearing an unknown column is silently ignored, whereas SetFieldValue raises for it. The
    // test passes if nothing is thrown.
    Sql().ClearField("missing");
    Sql().ClearFieldNotNull("missing");
}

TEST_F(SolenSQLFieldsTest, ValuesOfTheCurrentAndTheFetchedRecord) {
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    EXPECT_EQ(Sql().GetFieldValue("ID"), vcl::Variant(1));
    EXPECT_EQ(Sql().GetFieldValue(1), vcl::Variant("one"));
    EXPECT_EQ(Sql().GetFieldValue("note"), vcl::Variant("first note"));
    EXPECT_FALSE(Sql().IsFieldNull("NAME"));

    // Changes the current record only. The record as fetched is kept beside it, and that is where
    // GetOldValue reads "one" from.
    Sql().SetFieldValue("NAME", "uno");
    EXPECT_EQ(Sql().GetFieldValue("NAME"), vcl::Variant("uno"));
    EXPECT_EQ(Sql().GetOldValue("NAME"), vcl::Variant("one"));
    // One stream per long column: its old value is its current one.
    Sql().SetFieldValue("NOTE", "changed");
    EXPECT_EQ(Sql().GetOldValue("NOTE"), vcl::Variant("changed"));

    // Nothing was saved by Modify; moving on simply brings in row 2, whose null name takes the
    // place of "uno".
    ASSERT_TRUE(Sql().Next());
    EXPECT_TRUE(Sql().IsFieldNull("NAME"));
    EXPECT_EQ(Sql().GetFieldValue("ID"), vcl::Variant(2));
}

TEST_F(SolenSQLFieldsTest, UnknownColumnsRaiseFieldNotFound) {
    // Opened for writing, since SetFieldValue would otherwise stop at its read-only test and never
    // get to the column lookup.
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    struct Case {
        const char* Op;
        std::function<void(slxtest::TRecordingSQL&, const vcl::Variant&)> Run;
    };
    const Case Cases[] = {
        {"IsFieldNull", [](auto& S, const vcl::Variant& F) { S.IsFieldNull(F); }},
        {"IsFieldDirty", [](auto& S, const vcl::Variant& F) { S.IsFieldDirty(F); }},
        {"GetFieldValue", [](auto& S, const vcl::Variant& F) { S.GetFieldValue(F); }},
        {"GetOldValue", [](auto& S, const vcl::Variant& F) { S.GetOldValue(F); }},
        {"SetFieldValue", [](auto& S, const vcl::Variant& F) { S.SetFieldValue(F, 1); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Op);
        EXPECT_EQ(RaisedMessage([&] { C.Run(Sql(), "missing"); }), "Field \"missing\" not found");
        EXPECT_EQ(Session().LastError(), "Field \"missing\" not found");
        // A position appears in the message in quotes just as a name does, so both kinds of lookup
        // share one wording.
        EXPECT_EQ(RaisedMessage([&] { C.Run(Sql(), 7); }), "Field \"7\" not found");
    }
}

TEST_F(SolenSQLFieldsTest, StateErrorsOfWritesAndClears) {
    struct Case {
        const char* Name;
        bool Open;
        bool ReadOnly;
        std::function<void(slxtest::TRecordingSQL&)> Run;
        const char* Message;
    };
    const Case Cases[] = {
        // The read-only test comes before the column lookup.
        {"SetFieldValue read-only", true, true, [](auto& S) { S.SetFieldValue("missing", 1); },
         SLX_ERR_CURS_READ_ONLY},
        {"Clear closed", false, false, [](auto& S) { S.Clear(); }, SLX_ERR_CURS_NOT_OPENED},
        {"ClearNotNull closed", false, false, [](auto& S) { S.ClearNotNull(); },
         SLX_ERR_CURS_NOT_OPENED},
        {"IsDirty closed", false, false, [](auto& S) { S.IsDirty(); }, SLX_ERR_CURS_NOT_OPENED},
        {"Clear read-only", true, true, [](auto& S) { S.Clear(); }, SLX_ERR_CURS_READ_ONLY},
        {"ClearNotNull read-only", true, true, [](auto& S) { S.ClearNotNull(); },
         SLX_ERR_CURS_READ_ONLY},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Brings every case to the same closed state, whatever the one before it did. On the first
        // pass it closes a cursor that was never open, which must do no harm.
        Sql().Close();
        if (C.Open) {
            ASSERT_TRUE(C.ReadOnly ? Sql().OpenRead(kQuery) : Sql().OpenWrite(kQuery));
        }
        // The closed cases expect the message about the missing cursor, the open ones the message
        // about read-only.
        EXPECT_EQ(RaisedMessage([&] { C.Run(Sql()); }), C.Message);
        EXPECT_EQ(Sql().GetLastError(), C.Message);
    }
}

TEST_F(SolenSQLFieldsTest, CanModifyOnlyAnOpenUpdatableCursor) {
    EXPECT_FALSE(Sql().CanModify());
    ASSERT_TRUE(Sql().OpenRead(kQuery));
    EXPECT_FALSE(Sql().CanModify());
    // Opens again without a Close in between; the cursor takes on the new mode.
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    EXPECT_TRUE(Sql().CanModify());
    Sql().Close();
    EXPECT_FALSE(Sql().CanModify());
}

TEST_F(SolenSQLFieldsTest, SettingNullZeroesTheColumnAndMakesItDirty) {
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    EXPECT_FALSE(Sql().IsDirty());
    // Null is kept as a separate mark, and the column's bytes are zeroed as well, so no trace of
    // 1.5 stays in the record.
    Sql().SetFieldValue("AMOUNT", vcl::Null());
    EXPECT_TRUE(Sql().IsFieldNull("AMOUNT"));
    const TSolenFieldDef* D = Sql().GetField("AMOUNT");
    // Covers exactly this column's slot: AMOUNT follows ID (4) and NAME (11), so it runs from byte
    // 15 to byte 22.
    for (int I = 0; I < D->Size(); ++I)
        EXPECT_EQ(Sql().RecordBuffer()[D->Offset() + I], 0);
    EXPECT_TRUE(Sql().IsFieldDirty("AMOUNT"));
    EXPECT_FALSE(Sql().IsFieldDirty("ID"));
    EXPECT_TRUE(Sql().IsDirty());
}

TEST_F(SolenSQLFieldsTest, DirtyTestByColumnType) {
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    const TSolenFieldDef* Name = Sql().GetField("NAME");
    // Writes go straight into the record, past SetFieldValue, to place bytes that a normal write
    // would not leave there.
    uint8_t* Rec = Sql().RecordBuffer() + Name->Offset();

    // Bytes behind the text's terminator do not count.
    Rec[8] = 'z';
    EXPECT_FALSE(Sql().IsFieldDirty("NAME"));
    // Nor does the last byte of the slot, which only ever holds the terminator.
    Rec[Name->Size() - 1] = 'z';
    EXPECT_FALSE(Sql().IsFieldDirty("NAME"));
    // Turns "one" into "oNe": values are compared with regard to case, although column names are
    // not.
    Rec[1] = 'N';
    EXPECT_TRUE(Sql().IsFieldDirty("NAME"));
    // For ordinary columns dirty is a comparison with the fetched record, not a flag, so putting
    // the old value back makes the column clean again.
    Sql().SetFieldValue("NAME", "one");
    EXPECT_FALSE(Sql().IsFieldDirty("NAME"));

    Sql().SetFieldValue("ID", 1);
    EXPECT_FALSE(Sql().IsFieldDirty("ID"));
    Sql().SetFieldValue("ID", 5);
    EXPECT_TRUE(Sql().IsFieldDirty("ID"));

    // Long columns are dirty when their stream was written.
    EXPECT_FALSE(Sql().IsFieldDirty("NOTE"));
    // The same text as before, yet dirty: a long column has no fetched copy to compare with, so
    // the write alone counts.
    Sql().SetFieldValue("NOTE", "first note");
    EXPECT_TRUE(Sql().IsFieldDirty("NOTE"));
    ASSERT_TRUE(Sql().Next());  // a new row empties the streams
    EXPECT_FALSE(Sql().IsFieldDirty("NOTE"));
}

TEST_F(SolenSQLFieldsTest, ANullColumnThatStaysNullIsCleanOnlyWithUnchangedBytes) {
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    ASSERT_TRUE(Sql().Next());
    ASSERT_TRUE(Sql().IsFieldNull("NAME"));
    EXPECT_FALSE(Sql().IsFieldDirty("NAME"));
    // The null mark is stored apart from the bytes, so the column stays null while its slot now
    // differs from the fetched one. For null columns that raw difference is enough to make them
    // dirty.
    Sql().RecordBuffer()[Sql().GetField("NAME")->Offset()] = 'x';
    EXPECT_TRUE(Sql().IsFieldNull("NAME"));
    EXPECT_TRUE(Sql().IsFieldDirty("NAME"));
}

TEST_F(SolenSQLFieldsTest, WholeRecordClearsSkipHiddenKeys) {
    for (bool SetNull : {true, false}) {
        SCOPED_TRACE(SetNull);
        // Opening again brings back row 1, because the clear of the first pass was never saved.
        ASSERT_TRUE(Sql().OpenWrite(kQuery));
        SetNull ? Sql().Clear() : Sql().ClearNotNull();
        // The two clears differ only in the mark: Clear sets it, ClearNotNull leaves the columns
        // not null.
        EXPECT_EQ(Sql().IsFieldNull("ID"), SetNull);
        EXPECT_EQ(Sql().IsFieldNull("NAME"), SetNull);
        // The value is 0 in both passes, even where the column is null. GetFieldValue does not
        // report null here, so code that cares has to ask IsFieldNull.
        EXPECT_EQ(Sql().GetFieldValue("ID"), vcl::Variant(0));
        EXPECT_EQ(Sql().GetFieldValue("NAME"), vcl::Variant(""));
        // The hidden key keeps its value and its mark.
        EXPECT_FALSE(Sql().IsFieldNull("ROWKEY"));
        EXPECT_EQ(Sql().GetFieldValue("ROWKEY"), vcl::Variant(100LL));
    }
}

TEST_F(SolenSQLFieldsTest, SingleColumnClears) {
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    Sql().ClearField("amount");
    EXPECT_TRUE(Sql().IsFieldNull("AMOUNT"));
    EXPECT_EQ(Sql().GetFieldValue("AMOUNT"), vcl::Variant(0.0));
    // Takes the null mark off again; the column then counts as a real zero.
    Sql().ClearFieldNotNull("amount");
    EXPECT_FALSE(Sql().IsFieldNull("AMOUNT"));
    // A hidden key is cleared when asked for by name.
    Sql().ClearField("ROWKEY");
    EXPECT_TRUE(Sql().IsFieldNull("ROWKEY"));
}

TEST_F(SolenSQLFieldsTest, WrittenValuesReachTheDriverOnModifyAndAppend) {
    ASSERT_TRUE(Sql().OpenWrite(kQuery));
    Sql().SetFieldValue("NAME", "uno");
    Sql().SetFieldValue("NOTE", "rewritten");
    ASSERT_TRUE(Sql().Modify());
    EXPECT_EQ(Sql().Rows[0][1], vcl::Variant("uno"));
    // The memo travels in its stream and not in the record, so Modify has to write both parts.
    EXPECT_EQ(Sql().Rows[0][4], vcl::Variant("rewritten"));
    // Blanks the record before the new row is filled in, with columns such as NAME going in as
    // empty rather than null.
    Sql().ClearNotNull();
    Sql().SetFieldValue("ID", 3);
    ASSERT_TRUE(Sql().Append());
    // Stops the test if no row was added, as the access to index 2 below would run past the end.
    ASSERT_EQ(Sql().Rows.size(), 3u);
    EXPECT_EQ(Sql().Rows[2][0], vcl::Variant(3));
}

TEST_F(SolenSQLFieldsTest, BoundedSettingsIgnoreValuesOutOfRange) {
    struct Case {
        int32_t Value;
        bool Accepted;
    };
    // The accepted range is 0 to 32763 with both ends included; -1 and 32764 are the first values
    // outside it.
    for (const Case& C :
         {Case{0, true}, Case{32763, true}, Case{100, true}, Case{-1, false}, Case{32764, false}}) {
        // Sets a known value first: if the next call is ignored, the 7 is still there, neither
        // reset nor cut to the limit.
        Sql().SetBlobSize(7);
        Sql().SetBlobSize(C.Value);
        EXPECT_EQ(Sql().BlobSize(), C.Accepted ? C.Value : 7) << C.Value;
    }
    // Nothing has set it so far, so this is the default.
    EXPECT_EQ(Sql().MaxFetchCount(), 25);
    // Here 0 is refused, unlike for the blob size: the range is 1 to 1000.
    for (const Case& C : {Case{1, true}, Case{1000, true}, Case{50, true}, Case{0, false},
                          Case{1001, false}, Case{-5, false}}) {
        Sql().SetMaxFetchCount(7);
        Sql().SetMaxFetchCount(C.Value);
        EXPECT_EQ(Sql().MaxFetchCount(), C.Accepted ? C.Value : 7) << C.Value;
    }
}

TEST_F(SolenSQLFieldsTest, LongColumnsReserveBlobSizePlusFourBytes) {
    // Set before preparing, because the record is laid out then and takes the reserve from this
    // setting.
    Sql().SetBlobSize(100);
    ASSERT_TRUE(Sql().PrepareOpen(kQuery));
    EXPECT_EQ(Sql().GetFieldSize("NOTE"), 104);
    // The reserve counts towards the record: 4 + 11 + 8 + 8 + 104 = 135 bytes.
    EXPECT_EQ(Sql().RecordSize(), 4 + 11 + 8 + 8 + 104);
    EXPECT_EQ(Sql().BlobManager()->Count(), 1);
    // The streams belong to the prepared statement and go with it, so a pointer to one must not be
    // kept beyond this call.
    Sql().UnprepareOpen();
    EXPECT_EQ(Sql().BlobManager()->Count(), 0);
}

}  // namespace
