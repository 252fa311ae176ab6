// Field reads through the slot reader each column gets when the cursor is
// described, against the driver's generic slot conversion; and the old record
// of a read-only cursor, which is taken out of the row buffer only on demand.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/SolenBlob.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

// Type and value of a Variant, exact for doubles and for byte arrays.
std::string Describe(const vcl::Variant& V) {
    // The type number leads the text, so values that print alike but differ in type, such as the
    // integer 1 and the string "1", don't compare as equal.
    std::string S = std::to_string(vcl::VarType(V)) + ":";
    if (vcl::VarIsArray(V)) {
        // Bytes are listed by number, so 1, 0, 3 becomes "1,0,3," after the type. An empty array
        // has a high bound below its low bound, the loop doesn't run, and only the type remains.
        for (int i = vcl::VarArrayLowBound(V, 1); i <= vcl::VarArrayHighBound(V, 1); ++i)
            S += std::to_string(V.GetElement(i).AsInteger()) + ",";
        return S;
    }
    if (vcl::VarType(V) == vcl::varDouble || vcl::VarType(V) == vcl::varDate) {
        char Buf[40];
        // Seventeen significant digits identify a double exactly; a shorter text could make two
        // different values look the same. Dates go this way too, since they are doubles inside.
        std::snprintf(Buf, sizeof Buf, "%.17g", V.AsDouble());
        return S + Buf;
    }
    return S + vcl::VarToStr(V);
}

// The current value of column i as the generic conversion reads it.
vcl::Variant Generic(TAsaSQL& S, int i) {
    const TSolenFieldDef* D = S.FieldDefs()->GetItem(i);
    // Long columns keep their value in a blob stream found by column name, so the generic
    // conversion has to be handed that stream. For the other types the slot is enough and the
    // stream is null.
    const bool Long = D->FieldType() == stMemo || D->FieldType() == stBlob;
    return S.GetFieldData(S.RecordBuffer(), D->Offset(), D->Size(), D->FieldType(),
                          Long ? S.BlobManager()->BlobByName(D->Name()) : nullptr);
}

// The table has one column for each kind of slot and four rows: ordinary values, nulls, low or
// empty values, and high values with texts that are too long. The tests rely on this order, which
// the select fixes by id.
class AsaSQLFieldReadersTest : public AsaSqlFixture {
protected:
    void SetUp() override {
        AsaSqlFixture::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it must be
        // checked here before any SQL is sent.
        if (HasFatalFailure())
            return;
        Exec(
            "create table fr (id integer primary key, c_int integer, c_small smallint, "
            "c_big bigint, c_uint unsigned int, c_ubig unsigned bigint, c_double double, "
            "c_money decimal(19,4), c_char char(4), c_vchar varchar(8), c_long long varchar, "
            "c_date date, c_time time, c_ts timestamp, c_bit bit, c_bin binary(6), "
            "c_lbin long binary)");
        // 4000000000 lies above the signed 32-bit maximum of 2147483647, so c_uint would come out
        // negative if it were read as signed.
        Exec(
            "insert into fr values (1, -5, -6, -8000000000, 4000000000, 9000000000000000000, "
            "1.25, 12345.6789, 'abcd', 'varying', 'long text', '2020-02-29', '12:34:56', "
            "'2021-12-31 23:59:58', 1, 'bytes!', 'blob')");
        // Only the key is given, which leaves every other column null.
        Exec("insert into fr (id) values (2)");
        Exec(
            "insert into fr values (3, -2147483648, -32768, -9223372036854775808, 0, 0, 0.0, 0, "
            "'', '', '', '0001-01-01', '00:00:00', '1899-12-29 06:00:00', 0, zeroblob(0), "
            "zeroblob(0))");
        // Texts longer than their columns: the slots hold them cut.
        Exec(
            "insert into fr values (4, 2147483647, 32767, 9223372036854775807, 1, 1, -1e300, "
            "-0.0001, 'too long', 'much too long for it', 'x', '9999-12-31', '23:59:59', "
            "'2000-02-29 00:00:00.123', 1, 'abc', 'a')");
    }
    static constexpr const char* kSelect = "select * from fr order by id";
};

TEST_F(AsaSQLFieldReadersTest, ReadersChosenWhereTheSlotAloneGivesTheValue) {
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead(kSelect)) << S->GetLastError();
    for (int i = 0; i < S->GetFieldCount(); ++i) {
        const TSolenFieldDef* D = S->FieldDefs()->GetItem(i);
        SCOPED_TRACE(D->Name());
        // An unsigned column shares its field type with the signed one, so the field type can't
        // tell them apart; only the bound type in ExtType() does.
        const bool Unsigned = D->ExtType() == asa::DT_UNSINT || D->ExtType() == asa::DT_UNSBIGINT;
        const TSolenFieldTypes T = D->FieldType();
        // These columns must have no reader and go through the general path. Long values, for one,
        // need their blob stream and not just the slot.
        const bool NeedsMore = Unsigned || T == stBinary || T == stMemo || T == stBlob;
        // Compares both ways: a missing reader on a plain column fails just as a reader on one
        // that needs more.
        EXPECT_EQ(D->SlotReader() != nullptr, !NeedsMore);
    }
}

TEST_F(AsaSQLFieldReadersTest, EveryColumnReadsAsTheGenericConversionReadsIt) {
    // Texts with a character the OEM conversion changes.
    Exec("update fr set c_vchar = 'Gr\xC3\xBC\xC3\x9F' where id = 1");
    for (const bool ReadOnly : {true, false})
        for (const bool Oem : {false, true}) {
            SCOPED_TRACE(std::string(ReadOnly ? "read-only" : "writable") + (Oem ? ", OEM" : ""));
            // Set before the statement is opened, because the readers are chosen when the cursor
            // is described; the description and the reads then run under the same setting.
            Session().SetOEMConvert(Oem);
            auto S = NewSQL(true);
            ASSERT_TRUE(ReadOnly ? S->OpenRead(kSelect) : S->OpenWrite(kSelect))
                << S->GetLastError();
            int Rows = 0;
            // A successful open already stands on the first row, so the body runs once before
            // Next() is called.
            for (bool Row = true; Row; Row = S->Next()) {
                ++Rows;
                for (int i = 0; i < S->GetFieldCount(); ++i) {
                    SCOPED_TRACE("row " + std::to_string(Rows) + ", " + S->GetFieldName(i));
                    // Taken from the same record just before the two reads, so both the lookup by
                    // index and the one by name are held to the same value, type included.
                    const std::string Want = Describe(Generic(*S, i));
                    EXPECT_EQ(Describe(S->GetFieldValue(vcl::Variant(i))), Want);
                    EXPECT_EQ(Describe(S->GetFieldValue(vcl::Variant(S->GetFieldName(i)))), Want);
                }
            }
            // Guards against an early end of the loop, which would let the comparisons pass on too
            // few rows.
            EXPECT_EQ(Rows, 4);
        }
}

TEST_F(AsaSQLFieldReadersTest, ReadersSeeTheEdgeValuesOfTheirTypes) {
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead(kSelect)) << S->GetLastError();
    // Moves to row 2, where every column but the key is null; the loop starts at 1 to leave out
    // the key.
    ASSERT_TRUE(S->Next());
    for (int i = 1; i < S->GetFieldCount(); ++i)
        EXPECT_TRUE(S->IsFieldNull(vcl::Variant(i))) << S->GetFieldName(i);
    ASSERT_TRUE(S->Next());
    auto Text = [&](const char* Name) {
        return vcl::VarToStr(S->GetFieldValue(vcl::Variant(Name)));
    };
    EXPECT_EQ(Text("c_int"), "-2147483648");
    EXPECT_EQ(Text("c_big"), "-9223372036854775808");
    EXPECT_EQ(Text("c_vchar"), "");
    EXPECT_EQ(Text("c_bit"), "False");
    EXPECT_DOUBLE_EQ(S->GetFieldValue(vcl::Variant("c_date")).AsDouble(), vcl::EncodeDate(1, 1, 1));
    // Dates count days from 1899-12-30, and the time of day is a fraction added away from zero.
    // 1899-12-29 is day -1 and 06:00 is a quarter of a day, which gives -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(S->GetFieldValue(vcl::Variant("c_ts")).AsDouble(), -1.25);
    ASSERT_TRUE(S->Next());
    EXPECT_EQ(Text("c_int"), "2147483647");
    EXPECT_EQ(Text("c_big"), "9223372036854775807");
    // The first four characters of 'too long' include the blank, and it must not be trimmed.
    EXPECT_EQ(Text("c_char"), "too ");
    // 'much too long for it' is cut after eight characters, the width of the column.
    EXPECT_EQ(Text("c_vchar"), "much too");
    EXPECT_DOUBLE_EQ(S->GetFieldValue(vcl::Variant("c_date")).AsDouble(),
                     vcl::EncodeDate(9999, 12, 31));
    EXPECT_DOUBLE_EQ(S->GetFieldValue(vcl::Variant("c_ts")).AsDouble(),
                     vcl::EncodeDate(2000, 2, 29) + vcl::EncodeTime(0, 0, 0, 123));
}

TEST_F(AsaSQLFieldReadersTest, ReadersSeeValuesWrittenIntoTheRecord) {
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenWrite(kSelect)) << S->GetLastError();
    // Each value differs from what the first row holds, so a read that still returned the fetched
    // value would be noticed.
    const struct {
        const char* Field;
        vcl::Variant Value;
    } Cases[] = {
        {"c_int", vcl::Variant(42)},
        {"c_big", vcl::Variant(int64_t(-7))},
        {"c_double", vcl::Variant(2.5)},
        {"c_vchar", vcl::Variant("new")},
        {"c_date", vcl::Variant(vcl::TDateTime(vcl::EncodeDate(2004, 3, 1)))},
        {"c_bit", vcl::Variant(false)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Field);
        S->SetFieldValue(vcl::Variant(C.Field), C.Value);
        const vcl::Variant Got = S->GetFieldValue(vcl::Variant(C.Field));
        // Compared as text, since the type read back is that of the column and may differ from the
        // type written. The next check covers the exact type and value against the generic
        // conversion.
        EXPECT_EQ(vcl::VarToStr(Got), vcl::VarToStr(C.Value));
        EXPECT_EQ(Describe(Got), Describe(Generic(*S, S->FieldDefs()->IndexOf(C.Field))));
    }
}

// The old record of a read-only cursor, looked at after each move.
class AsaSQLOldRecordOnDemandTest : public AsaSqlFixture {
protected:
    void SetUp() override {
        AsaSqlFixture::SetUp();
        if (HasFatalFailure())
            return;
        MakeRows(60);
    }
    // Asks for the old values first, which is what makes a read-only cursor take out its old
    // record, and only then compares the raw buffers.
    static void ExpectOldIsCurrent(TAsaSQL& S) {
        for (int i = 0; i < S.GetFieldCount(); ++i)
            EXPECT_EQ(Describe(S.GetOldValue(vcl::Variant(i))),
                      Describe(S.GetFieldValue(vcl::Variant(i))))
                << S.GetFieldName(i);
        // Taking out the old record must not count as a change to the row.
        EXPECT_FALSE(S.IsDirty());
        EXPECT_EQ(std::memcmp(S.OldRecordBuffer(), S.RecordBuffer(), size_t(S.RecordSize())), 0);
        // The null indicators live in a buffer of their own, so equal records alone wouldn't prove
        // that nulls were carried over.
        EXPECT_EQ(std::memcmp(S.OldIndicators(), S.Indicators(), size_t(S.IndicatorSize())), 0);
    }
};

TEST_F(AsaSQLOldRecordOnDemandTest, OldRecordIsTheRowAfterEveryMove) {
    auto S = NewSQL(true);
    S->SetCursorType(actDynamicScroll);
    ASSERT_TRUE(S->OpenRead("select id, v from t order by id")) << S->GetLastError();
    // The steps build on each other, each starting from the row where the one before it ended: 29
    // moves from row 1 reach 30, and one back gives 29. A new step must fit into that chain.
    const struct {
        const char* What;
        // Rows are counted from 0 here, so 9 leads to the row with id 10.
        int MoveTo;  // row to move to first, -1 none
        bool (TAsaSQL::*Move)();
        int Times;
        const char* Want;
    } Steps[] = {
        {"open", -1, nullptr, 0, "1|row1"},
        {"next past the first block", -1, &TAsaSQL::Next, 29, "30|row30"},
        {"prev", -1, &TAsaSQL::Prev, 1, "29|row29"},
        {"last", -1, &TAsaSQL::Last, 1, "60|row60"},
        {"moveto, curr", 9, &TAsaSQL::Curr, 1, "10|row10"},
        {"prev back over the block start", -1, &TAsaSQL::Prev, 5, "5|row5"},
        {"first", -1, &TAsaSQL::First, 1, "1|row1"},
    };
    for (const auto& Step : Steps) {
        SCOPED_TRACE(Step.What);
        if (Step.MoveTo >= 0) {
            ASSERT_TRUE(S->MoveTo(Step.MoveTo)) << S->GetLastError();
        }
        // The "open" step has no method to call; its Times of 0 keeps the null member pointer from
        // being used.
        for (int i = 0; i < Step.Times; ++i)
            ASSERT_TRUE(((*S).*Step.Move)()) << S->GetLastError();
        // Checks the row itself first, because the old and the current record could agree and
        // still both be the wrong row.
        EXPECT_EQ(slxtest::FieldText(*S, 0) + "|" + slxtest::FieldText(*S, 1), Step.Want);
        ExpectOldIsCurrent(*S);
    }
}

TEST_F(AsaSQLOldRecordOnDemandTest, ClearingAFieldLeavesTheOldRecord) {
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead("select id, v from t order by id")) << S->GetLastError();
    // Four moves from row 1 lead to row 5.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(S->Next());
    // This changes the row buffer from which the old record is taken. The old record must
    // therefore be saved before the field is cleared, or the old value asked for below would
    // already be null.
    S->ClearField("v");
    EXPECT_TRUE(S->IsFieldNull(vcl::Variant("v")));
    EXPECT_TRUE(S->IsFieldDirty(vcl::Variant("v")));
    EXPECT_EQ(vcl::VarToStr(S->GetOldValue(vcl::Variant("v"))), "row5");
    // Field 1 is v. Its old indicator must have been kept along with the old value.
    EXPECT_FALSE(S->GetNullIndicator(S->OldIndicators(), 1));
    // The move must also discard the saved record; if it were kept, row 6 would be compared with
    // the values of row 5.
    ASSERT_TRUE(S->Next());
    EXPECT_EQ(vcl::VarToStr(S->GetFieldValue(vcl::Variant("v"))), "row6");
    ExpectOldIsCurrent(*S);
}

TEST_F(AsaSQLOldRecordOnDemandTest, FetchThatRaisesLeavesTheOldRecord) {
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead("select id, v from t order by id")) << S->GetLastError();
    const int32_t Block = S->BufferRowCount();
    // With a single row to a block the loop below wouldn't move at all, and no row after the first
    // would come from the buffer.
    ASSERT_GT(Block, 1);
    // Stops on the last buffered row: with a block of 25, for example, 24 moves lead to row 25.
    for (int i = 1; i < Block; ++i)
        ASSERT_TRUE(S->Next());
    const std::string Want = "row" + std::to_string(Block);
    // The next row needs a fetch, which fails after the row buffer was cleared.
    Lib().InjectStatus("dbpp_fetch_array", -300);
    EXPECT_THROW(S->Next(), ESolenException);
    // The move didn't take place, so both records must still show the last row that was read, in
    // spite of the cleared buffer.
    EXPECT_EQ(vcl::VarToStr(S->GetOldValue(vcl::Variant("v"))), Want);
    EXPECT_EQ(vcl::VarToStr(S->GetFieldValue(vcl::Variant("v"))), Want);
    EXPECT_FALSE(S->IsDirty());
}

}  // namespace
