// Value conversions that never raise, byte arrays, and long column values
// moved between blob streams and application streams or pictures.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/vcl/Graphics.h"
#include "support/core/Raised.h"
#include "support/core/RecordingSQL.h"

using namespace slx;
using slxtest::RaisedMessage;
using slxtest::TSqlRig;

namespace {

// --- SetVarTo... -----------------------------------------------------------

const vcl::Variant kNotANumber("twelve");

TEST(SolenSQLConvertTest, SetVarToIntTable) {
    struct Case {
        vcl::Variant V;
        int32_t Expected;
    };
    // Null, unassigned, text that is no number and an array all give 0 instead of raising, and so
    // does 2^40, which does not fit into 32 bits. True counts as 1, not as -1.
    const Case Cases[] = {
        {vcl::Null(), 0},          {vcl::Variant(), 0},     {vcl::Variant("12"), 12},
        {kNotANumber, 0},          {vcl::Variant(true), 1}, {vcl::Variant(false), 0},
        {vcl::Variant(-7), -7},    {vcl::Variant(3.0), 3},  {vcl::Variant(1LL << 40), 0},
        {vcl::VarArrayOf({1}), 0},
    };
    // The row number is printed on failure because the variants carry no name of their own.
    for (size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_EQ(TSolenSQL::SetVarToInt(Cases[I].V), Cases[I].Expected) << I;
}

TEST(SolenSQLConvertTest, SetVarToInt64Table) {
    struct Case {
        vcl::Variant V;
        int64_t Expected;
    };
    // Here 2^40 fits and must come through whole, where the 32-bit conversion gives 0.
    const Case Cases[] = {
        {vcl::Null(), 0},
        {vcl::Variant("12"), 12},
        {kNotANumber, 0},
        {vcl::Variant(true), 1},
        {vcl::Variant(1LL << 40), 1LL << 40},
        {vcl::Variant(-5), -5},
    };
    for (size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_EQ(TSolenSQL::SetVarToInt64(Cases[I].V), Cases[I].Expected) << I;
}

TEST(SolenSQLConvertTest, SetVarToFloatTable) {
    struct Case {
        vcl::Variant V;
        double Expected;
    };
    // A currency value is held as an integer with four implied decimals, so the scaled 12345 reads
    // as 1.2345.
    const Case Cases[] = {
        {vcl::Null(), 0.0},
        {vcl::Variant(2.5), 2.5},
        {vcl::Variant(3), 3.0},
        {vcl::Variant(true), 1.0},
        {vcl::Variant(false), 0.0},
        {kNotANumber, 0.0},
        {vcl::Variant(vcl::Currency::FromScaled(12345)), 1.2345},
    };
    // Compares with a tolerance of a few units in the last place, as values such as 1.2345 have no
    // exact binary form.
    for (size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_DOUBLE_EQ(TSolenSQL::SetVarToFloat(Cases[I].V), Cases[I].Expected) << I;
}

TEST(SolenSQLConvertTest, SetVarToStrBooleanAndDateTime) {
    EXPECT_EQ(TSolenSQL::SetVarToStr(vcl::Null()), "");
    EXPECT_EQ(TSolenSQL::SetVarToStr(vcl::Variant()), "");
    EXPECT_EQ(TSolenSQL::SetVarToStr(12), "12");
    EXPECT_EQ(TSolenSQL::SetVarToStr("abc"), "abc");
    // An array has no text form here and ends as an empty string, the same result as for null.
    EXPECT_EQ(TSolenSQL::SetVarToStr(vcl::VarArrayOf({1})), "");

    EXPECT_TRUE(TSolenSQL::SetVarToBoolean(true));
    EXPECT_TRUE(TSolenSQL::SetVarToBoolean(1));
    EXPECT_FALSE(TSolenSQL::SetVarToBoolean(0));
    EXPECT_FALSE(TSolenSQL::SetVarToBoolean(vcl::Null()));
    EXPECT_FALSE(TSolenSQL::SetVarToBoolean(kNotANumber));

    // A date is a count of days with the time as its fraction; .25 is six in the morning and must
    // not be cut off.
    EXPECT_DOUBLE_EQ(TSolenSQL::SetVarToDateTime(vcl::TDateTime(40000.25)), 40000.25);
    EXPECT_DOUBLE_EQ(TSolenSQL::SetVarToDateTime(vcl::Null()), 0.0);
    EXPECT_DOUBLE_EQ(TSolenSQL::SetVarToDateTime(kNotANumber), 0.0);
}

// --- byte arrays -----------------------------------------------------------

TEST(SolenSQLConvertTest, StrToVarByteCopiesTheBytesIntoAZeroBasedArray) {
    // A length of zero or less gives null, not an array without elements, so callers have to test
    // for null before asking for bounds.
    EXPECT_TRUE(vcl::VarIsNull(TSolenSQL::StrToVarByte("abc", 0)));
    EXPECT_TRUE(vcl::VarIsNull(TSolenSQL::StrToVarByte("abc", -1)));
    // The length is passed explicitly because the text holds a zero byte: measured by its
    // terminator it would end after "a".
    vcl::Variant V = TSolenSQL::StrToVarByte("a\0c", 3);
    // Stops the test if the type is wrong, since the bounds and the lock below need an array.
    ASSERT_EQ(vcl::VarType(V), vcl::varArray | vcl::varByte);
    EXPECT_EQ(vcl::VarArrayLowBound(V, 1), 0);
    EXPECT_EQ(vcl::VarArrayHighBound(V, 1), 2);
    EXPECT_EQ(std::memcmp(vcl::VarArrayLock(V), "a\0c", 3), 0);
    // Each lock needs its unlock; an array left locked cannot be resized or freed normally.
    vcl::VarArrayUnlock(V);
}

TEST(SolenSQLConvertTest, MemoryStreamsToByteArraysAndTexts) {
    EXPECT_TRUE(vcl::VarIsNull(TSolenSQL::StreamToVarByte(nullptr)));
    EXPECT_EQ(TSolenSQL::StreamToStr(nullptr), "");
    vcl::TMemoryStream Empty;
    // An empty stream and a missing one look alike to the caller: null as an array, an empty
    // string as text.
    EXPECT_TRUE(vcl::VarIsNull(TSolenSQL::StreamToVarByte(&Empty)));
    EXPECT_EQ(TSolenSQL::StreamToStr(&Empty), "");

    vcl::TMemoryStream M;
    M.WriteBuffer("hello", 5);  // the position does not matter: the whole memory counts
    EXPECT_EQ(TSolenSQL::StreamToStr(&M), "hello");
    vcl::Variant V = TSolenSQL::StreamToVarByte(&M);
    EXPECT_EQ(vcl::VarArrayHighBound(V, 1), 4);
    EXPECT_EQ(std::memcmp(vcl::VarArrayLock(V), "hello", 5), 0);
    vcl::VarArrayUnlock(V);
}

// --- blob columns ----------------------------------------------------------

std::string Content(vcl::TMemoryStream& M) {
    // StreamToStr reads from the start whatever the position, so a test can look at the content
    // without rewinding first.
    return TSolenSQL::StreamToStr(&M);
}

class SolenSQLConvertBlobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any open, as the tests open the cursor on these columns. The two long columns
        // have no size of their own here.
        Sql().Columns = {{"ID", stInteger, 4}, {"DATA", stBlob, 0}, {"NOTE", stMemo, 0}};
        // Row 1 holds a value in both long columns and row 2 holds null in both, so a test picks
        // its starting state by calling Next or not. DATA takes a byte array, NOTE plain text.
        Sql().Rows = {{1, TSolenSQL::StrToVarByte("stored", 6), "memo text"},
                      {2, vcl::Null(), vcl::Null()}};
    }
    slxtest::TRecordingSQL& Sql() { return *Rig.Sql; }
    slxtest::TRecordingSession& Session() { return *Rig.Session; }
    // Useful only while a statement is prepared, because the manager holds streams just for the
    // long columns of that statement.
    TSolenBlobStream* Blob(const char* Name) { return Sql().BlobManager()->BlobByName(Name); }

    TSqlRig Rig;
};

TEST_F(SolenSQLConvertBlobsTest, StreamToBlobReplacesTheValueWithTheWholeStream) {
    ASSERT_TRUE(Sql().OpenWrite("select"));
    ASSERT_TRUE(Sql().Next());  // row 2: DATA is null
    ASSERT_TRUE(Sql().IsFieldNull("DATA"));
    vcl::TMemoryStream Source;
    Source.WriteBuffer("new bytes", 9);  // left at its end: copied from the start anyway
    // Writing does three things at once: it replaces the bytes, takes the null mark off and marks
    // the stream as modified, which is what IsFieldDirty goes by for a long column.
    Sql().StreamToBlob("data", &Source);
    EXPECT_FALSE(Sql().IsFieldNull("DATA"));
    EXPECT_TRUE(Blob("DATA")->Modified());
    EXPECT_TRUE(Sql().IsFieldDirty("DATA"));
    const vcl::Variant V = Sql().GetFieldValue(1);
    EXPECT_EQ(V, TSolenSQL::StrToVarByte("new bytes", 9));

    // Shorter content replaces, it does not overwrite a prefix.
    vcl::TMemoryStream Shorter;
    Shorter.WriteBuffer("ab", 2);
    // Goes by position this time. If the old bytes were merely overwritten, "ab" on "new bytes"
    // would give "abw bytes".
    Sql().StreamToBlob(1, &Shorter);
    EXPECT_EQ(Sql().GetFieldValue(1), TSolenSQL::StrToVarByte("ab", 2));
}

TEST_F(SolenSQLConvertBlobsTest, StreamToBlobFromAnEmptySourceStillChangesTheValue) {
    ASSERT_TRUE(Sql().OpenWrite("select"));
    // Makes sure the memo really holds text beforehand, so the empty value further down is the
    // work of StreamToBlob.
    ASSERT_EQ(Sql().GetFieldValue("NOTE"), vcl::Variant("memo text"));
    Sql().ClearCalls();
    vcl::TMemoryStream Empty;
    Sql().StreamToBlob("NOTE", &Empty);
    // Modified, so the cleared value is written back and not reloaded.
    EXPECT_TRUE(Blob("NOTE")->Modified());
    EXPECT_TRUE(Sql().IsFieldDirty("NOTE"));
    EXPECT_TRUE(Sql().IsDirty());
    // An emptied memo reads as an empty string, not as null: writing nothing differs from setting
    // null.
    EXPECT_EQ(Sql().GetFieldValue("NOTE"), vcl::Variant(""));
    ASSERT_TRUE(Sql().Modify());
    // Modify must carry the empty text through to the stored row; a stream skipped for having no
    // bytes would leave "memo text" there.
    EXPECT_EQ(Sql().Rows[0][2], vcl::Variant(""));
}

TEST_F(SolenSQLConvertBlobsTest, GraphicToBlobFromAnEmptyPictureStillChangesTheValue) {
    ASSERT_TRUE(Sql().OpenWrite("select"));
    vcl::TPicture Picture;
    // The picture holds no graphic, so there is nothing to save, yet the stream must count as
    // written or the old value would survive the next Modify.
    Sql().GraphicToBlob("DATA", &Picture, gtBitmap);
    EXPECT_TRUE(Blob("DATA")->Modified());
    EXPECT_TRUE(Sql().IsFieldDirty("DATA"));
    EXPECT_EQ(Blob("DATA")->GetBlobSize(), 0);
}

TEST_F(SolenSQLConvertBlobsTest, PicturesTravelThroughTheBlobOfTheirKind) {
    ASSERT_TRUE(Sql().OpenWrite("select"));
    // All three kinds go through the same column in turn, so each pass also has to replace what
    // the pass before it left.
    for (TSolenGraphicType Kind : {gtBitmap, gtMetafile, gtIcon}) {
        SCOPED_TRACE(int(Kind));
        vcl::TPicture In;
        // The casts give the three branches a common type, without which the conditional would not
        // compile. Asking the picture for a kind makes it hold a graphic of that kind.
        vcl::TGraphic* G = Kind == gtBitmap     ? static_cast<vcl::TGraphic*>(In.Bitmap())
                           : Kind == gtMetafile ? static_cast<vcl::TGraphic*>(In.Metafile())
                                                : static_cast<vcl::TGraphic*>(In.Icon());
        // The last byte differs from pass to pass, so data left over from another kind would be
        // noticed.
        G->SetData({1, 2, 3, uint8_t(Kind)});
        Sql().GraphicToBlob("DATA", &In, Kind);
        EXPECT_FALSE(Sql().IsFieldNull("DATA"));

        vcl::TPicture Out;
        Sql().BlobToGraphic("DATA", &Out, Kind);
        // Guards the dereference below: a picture that got nothing has no graphic.
        ASSERT_NE(Out.Graphic(), nullptr);
        EXPECT_EQ(Out.Graphic()->Data(), (std::vector<uint8_t>{1, 2, 3, uint8_t(Kind)}));
    }
    vcl::TPicture Out;
    // The loop ended with gtIcon, so the column still holds the icon's data and a new picture must
    // turn into an icon.
    Sql().BlobToGraphic("DATA", &Out, gtIcon);
    EXPECT_NE(dynamic_cast<vcl::TIcon*>(Out.Graphic()), nullptr);
}

TEST_F(SolenSQLConvertBlobsTest, BlobToStreamReplacesTheContentOfAMemoryStream) {
    ASSERT_TRUE(Sql().OpenRead("select"));
    struct Case {
        const char* Old;
        int64_t Position;
    };
    // The value "stored" has 6 bytes. The old contents are empty, longer with the position at the
    // end or in the middle, and shorter, so neither a leftover tail such as "6789abcdef" nor a
    // write at the old position can go unnoticed.
    for (const Case& C :
         {Case{"", 0}, Case{"0123456789abcdef", 16}, Case{"0123456789", 4}, Case{"xy", 2}}) {
        SCOPED_TRACE(C.Old);
        vcl::TMemoryStream M;
        M.WriteBuffer(C.Old, int32_t(std::strlen(C.Old)));
        M.SetPosition(C.Position);
        Sql().BlobToStream("DATA", &M);
        EXPECT_EQ(Content(M), "stored");
        // The stream is left at its start, so the caller can read the value straight away.
        EXPECT_EQ(M.Position(), 0);
    }
}

TEST_F(SolenSQLConvertBlobsTest, BlobToStreamOfAnEmptyBlobLeavesAFreshStreamEmpty) {
    ASSERT_TRUE(Sql().OpenRead("select"));
    ASSERT_TRUE(Sql().Next());
    vcl::TMemoryStream M;
    Sql().BlobToStream("DATA", &M);
    EXPECT_EQ(M.Size(), 0);
    EXPECT_EQ(M.Position(), 0);
    vcl::TMemoryStream Old;
    Old.WriteBuffer("old", 3);
    // A null column still replaces the content: with nothing to copy, the old three bytes must go
    // all the same.
    Sql().BlobToStream("NOTE", &Old);
    EXPECT_EQ(Old.Size(), 0);
}

TEST_F(SolenSQLConvertBlobsTest, ChecksRunInOrderAndLeaveTheValueUntouched) {
    vcl::TMemoryStream S;
    S.WriteBuffer("x", 1);
    vcl::TPicture P;
    struct Case {
        const char* Name;
        bool ReadOnly;
        std::function<void(slxtest::TRecordingSQL&)> Run;
        std::string Message;
    };
    // Several entries break more than one rule at once, and the message shows which check came
    // first. For writes the order is read-only cursor, missing stream or picture, unknown column,
    // column that is no blob. The read side works on a read-only cursor and starts with the
    // missing object.
    const Case Cases[] = {
        {"read-only before a missing stream", true,
         [&](auto& Q) { Q.StreamToBlob("missing", nullptr); }, SLX_ERR_CURS_READ_ONLY},
        {"read-only picture", true, [&](auto& Q) { Q.GraphicToBlob("DATA", &P, gtBitmap); },
         SLX_ERR_CURS_READ_ONLY},
        {"missing stream before unknown column", false,
         [&](auto& Q) { Q.StreamToBlob("missing", nullptr); }, SLX_ERR_BLOB_STREAM_INVALID},
        {"missing picture", false, [&](auto& Q) { Q.GraphicToBlob("missing", nullptr, gtIcon); },
         SLX_ERR_BLOB_PICTURE_INVALID},
        {"unknown column", false, [&](auto& Q) { Q.StreamToBlob("missing", &S); },
         "Field \"missing\" not found"},
        {"unknown position", false, [&](auto& Q) { Q.StreamToBlob(9, &S); },
         "Field \"9\" not found"},
        {"no blob column", false, [&](auto& Q) { Q.StreamToBlob("ID", &S); },
         "Field \"ID\" is not a blob"},
        {"read side: missing stream", true, [&](auto& Q) { Q.BlobToStream("DATA", nullptr); },
         SLX_ERR_BLOB_STREAM_INVALID},
        {"read side: unknown column", true, [&](auto& Q) { Q.BlobToStream("missing", &S); },
         "Field \"missing\" not found"},
        {"read side: missing picture", true,
         [&](auto& Q) { Q.BlobToGraphic("DATA", nullptr, gtBitmap); },
         SLX_ERR_BLOB_PICTURE_INVALID},
        {"read side: unknown picture column", true,
         [&](auto& Q) { Q.BlobToGraphic("missing", &P, gtBitmap); }, "Field \"missing\" not found"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Opened anew for each case, so no case depends on the cursor mode or the row that the one
        // before it left.
        ASSERT_TRUE(C.ReadOnly ? Sql().OpenRead("select") : Sql().OpenWrite("select"));
        ASSERT_TRUE(Sql().Next());  // row 2: null long values
        EXPECT_EQ(RaisedMessage([&] { C.Run(Sql()); }), C.Message);
        // The text that is raised is also kept as the session's last error, for callers that ask
        // later.
        EXPECT_EQ(Session().LastError(), C.Message);
        // The column starts out null, so even a partial write before the failing check would show
        // up here.
        EXPECT_TRUE(Sql().IsFieldNull("DATA"));
        EXPECT_FALSE(Blob("DATA")->Modified());
    }
}

}  // namespace
