// Field buffer formats both ways for every field class: what a field writes
// into the record, and what it reads back from stored bytes.
#include "support/platform_db/DbFixture.h"

namespace dbtest {
namespace {

std::string Hex(const std::string& S) {
    static const char* D = "0123456789abcdef";
    std::string R;
    // Reading the bytes as unsigned keeps both table indexes in 0..15. With a signed char, 0xfe
    // would be negative and the shift would index before the table.
    for (unsigned char C : S) {
        R += D[C >> 4];
        R += D[C & 15];
    }
    return R;
}

// One row of the table: a column type with a value to write, the exact bytes expected in the
// store, and the text expected when they are read back.
struct FormatCase {
    const char* Name;
    TFieldType Type;
    // The declared length for string and byte types; 0 for types whose buffer size follows from
    // the type.
    int Size;
    Variant Value;
    std::string Bytes;  // hex of the field buffer as stored
    std::string Text;   // AsString read back
    // GoogleTest finds this by argument-dependent lookup. Without it a failing case would be
    // printed as a dump of the struct's raw bytes.
    friend void PrintTo(const FormatCase& C, std::ostream* Os) { *Os << C.Name; }
};

class FieldsFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Writes through the field, compares the stored bytes, then reads them through a newly opened
// dataset. Checking the bytes in between catches a writer and a reader that are wrong in the same
// way.
TEST_P(FieldsFormatTest, WritesTheBufferFormatAndReadsItBack) {
    const FormatCase& C = GetParam();
    TMemDataSet D;
    // The columns are set before Open, which creates the fields from them.
    D.Columns = {{"V", C.Type, C.Size}};
    D.Open();
    D.Append();
    D.FieldByName("V")->SetValue(C.Value);
    D.Post();
    ASSERT_EQ(D.Rows.size(), 1u);
    EXPECT_EQ(Hex(D.Rows[0].Values[0]), C.Bytes);
    EXPECT_FALSE(D.Rows[0].Null[0]);
    // Closing and opening again makes the field read from the stored row, not from a buffer left
    // over from the edit.
    D.Close();
    D.Open();
    TField* F = D.FieldByName("V");
    EXPECT_EQ(F->AsString(), C.Text);
    EXPECT_FALSE(F->IsNull());
    // Array values are compared through their bytes and text alone: the fixed-size Bytes case is
    // padded from two bytes to four and would not equal its input.
    if (!C.Value.IsArray()) {
        EXPECT_EQ(F->AsVariant(), C.Value);
    }
}

Variant ByteArray(std::initializer_list<int> Bytes) {
    // The bounds are inclusive and start at 0, so two bytes make an array 0..1.
    Variant V = VarArrayCreate(0, int(Bytes.size()) - 1, varByte);
    int I = 0;
    for (int B : Bytes)
        V.PutElement(I++, Variant(B));
    return V;
}

// Numbers are stored little-endian: 258 is 0x0102 and becomes 02010000. Strings take Size+1 bytes,
// zero filled, so "abc" in size 5 fills six. Boolean takes two bytes and Currency is kept as a
// double. Date counts days (730120 for 2000-01-01), and Time counts milliseconds (49530250 for
// 13:45:30.250). VarBytes puts a two-byte length before its data. Texts with zero bytes are built
// with an explicit length, as a plain literal would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Classes, FieldsFormatTest,
    ::testing::Values(
        FormatCase{"String", ftString, 5, Variant("abc"), "616263000000", "abc"},
        FormatCase{"FixedChar", ftFixedChar, 3, Variant("xy"), "78790000", "xy"},
        FormatCase{"Smallint", ftSmallint, 0, Variant(short(-2)), "feff", "-2"},
        FormatCase{"Integer", ftInteger, 0, Variant(258), "02010000", "258"},
        FormatCase{"Largeint", ftLargeint, 0, Variant(1LL << 40), "0000000000010000",
                   "1099511627776"},
        FormatCase{"Float", ftFloat, 0, Variant(1.5), "000000000000f83f", "1.5"},
        FormatCase{"Currency", ftCurrency, 0, Variant(Currency::FromScaled(22500)),
                   "0000000000000240", "2.25"},
        FormatCase{"Boolean", ftBoolean, 0, Variant(true), "0100", "True"},
        FormatCase{"Date", ftDate, 0, Variant(EncodeDate(2000, 1, 1)), "08240b00", "2000-01-01"},
        FormatCase{"Time", ftTime, 0, Variant(EncodeTime(13, 45, 30, 250)), "8ac5f302",
                   "13:45:30.250"},
        FormatCase{"DateTime", ftDateTime, 0, Variant(TDateTime(EncodeDate(2000, 1, 1).Val + 0.5)),
                   "0000075bc2afcc42", "2000-01-01 12:00:00"},
        FormatCase{"Bytes", ftBytes, 4, ByteArray({1, 2}), "01020000",
                   std::string("\x01\x02\0\0", 4)},
        FormatCase{"VarBytes", ftVarBytes, 4, ByteArray({1, 2}), "020001020000", "\x01\x02"},
        FormatCase{"Memo", ftMemo, 0, Variant("long text"), Hex("long text"), "long text"},
        FormatCase{"Blob", ftBlob, 0, Variant(std::string("\0\1\2", 3)), "000102",
                   std::string("\0\1\2", 3)},
        FormatCase{"Graphic", ftGraphic, 0, Variant("GIF8"), Hex("GIF8"), "GIF8"}),
    [](const ::testing::TestParamInfo<FormatCase>& I) { return std::string(I.param.Name); });

// The values are set and read in one appended record that is never posted, so the conversions run
// against the edit buffer.
TEST(FieldsFormatConversionTest, TextAndNumberConversionsBetweenClasses) {
    TMemDataSet D;
    D.Columns = {{"S", ftString, 12}, {"I", ftInteger},   {"F", ftFloat},
                 {"B", ftBoolean},    {"DT", ftDateTime}, {"L", ftLargeint}};
    D.Open();
    D.Append();
    D.FieldByName("S")->SetAsInteger(42);
    // Blanks around a number are ignored, so this is 17.
    D.FieldByName("I")->SetAsString(" 17 ");
    D.FieldByName("F")->SetAsString("2.5");
    // A first letter is enough for a boolean; reading it back gives the full word.
    D.FieldByName("B")->SetAsString("f");
    D.FieldByName("DT")->SetAsString("2024-02-29 10:30:00");
    D.FieldByName("L")->SetAsFloat(3.0);
    EXPECT_EQ(D.FieldByName("S")->AsInteger(), 42);
    EXPECT_EQ(D.FieldByName("I")->AsFloat(), 17.0);
    // 2.5 becomes 3, so a half is not rounded to the even neighbour, which would be 2.
    EXPECT_EQ(D.FieldByName("F")->AsInteger(), 3);  // rounded
    EXPECT_FALSE(D.FieldByName("B")->AsBoolean());
    EXPECT_EQ(D.FieldByName("B")->AsString(), "False");
    EXPECT_EQ(D.FieldByName("DT")->AsString(), "2024-02-29 10:30:00");
    EXPECT_EQ(D.FieldByName("L")->AsLargeInt(), 3);
    D.FieldByName("S")->SetAsString("way too long a text");
    EXPECT_EQ(D.FieldByName("S")->AsString(), "way too long");  // cut to Size
    // A failed conversion raises an error that names the field. Boolean and float errors also
    // quote the text, while the date error does not.
    ExpectDbError([&] { D.FieldByName("B")->SetAsString("maybe"); },
                  "'maybe' is not a valid boolean value for field 'B'");
    ExpectDbError([&] { D.FieldByName("F")->SetAsString("1,5x"); },
                  "'1,5x' is not a valid floating point value for field 'F'");
    ExpectDbError([&] { D.FieldByName("DT")->SetAsString("yesterday"); },
                  "Invalid value for field 'DT'");
    // 3e10 does not fit in 32 bits. It must be refused with the allowed range instead of being cut
    // down to some other number.
    ExpectDbError([&] { D.FieldByName("I")->SetAsFloat(3e10); },
                  "30000000000 is not a valid value for field 'I'. The allowed range is "
                  "-2147483648 to 2147483647");
    // A cleared field is null, which shows as a null Variant but as an empty string in text form.
    // Assigning a null Variant has the same effect.
    D.FieldByName("I")->Clear();
    EXPECT_TRUE(D.FieldByName("I")->IsNull());
    EXPECT_TRUE(D.FieldByName("I")->AsVariant().IsNull());
    EXPECT_EQ(D.FieldByName("I")->AsString(), "");
    D.FieldByName("S")->SetValue(Variant::Null());
    EXPECT_TRUE(D.FieldByName("S")->IsNull());
}

TEST(FieldsFormatConversionTest, TransliteratedStringsPassThroughTheDatasetTranslate) {
    // Upper-cases on the way to the store and lower-cases on the way back, so the stored text, the
    // text read and the text entered all differ and show which direction ran.
    struct Upper : TMemDataSet {
        int Calls = 0;
        int Translate(const char* Src, char* Dest, bool ToOem) override {
            ++Calls;
            int N = TDataSet::Translate(Src, Dest, ToOem);
            // The base class copies the text and returns its length; just those N characters are
            // then changed in place.
            for (int I = 0; I < N; ++I)
                Dest[I] = ToOem ? char(AnsiUpperChar(Dest[I])) : char(AnsiLowerChar(Dest[I]));
            return N;
        }
    } D;
    D.Columns = {{"S", ftString, 8}};
    D.Open();
    D.Append();
    D.FieldByName("S")->SetAsString("MiXed");
    D.Post();
    EXPECT_EQ(D.StoredValue(0, 0), "MIXED");
    EXPECT_EQ(D.FieldByName("S")->AsString(), "mixed");
    // With transliteration off the field skips Translate, so the stored upper-case text comes
    // through unchanged.
    static_cast<TStringField*>(D.FieldByName("S"))->SetTransliterate(false);
    EXPECT_EQ(D.FieldByName("S")->AsString(), "MIXED");
}

// Texts read through a buffer on the stack up to a size, on the heap past
// it: full-length values at the sizes on both sides read back whole, through
// the dataset's Translate, as text and as Variant.
TEST(FieldsFormatConversionTest, FullLengthStringsReadBackAtEverySize) {
    // Replaces the last character on reading. A read that bypasses Translate, or hands it a
    // shortened text, then no longer matches the expected value.
    struct Marking : TMemDataSet {
        int Calls = 0;
        int Translate(const char* Src, char* Dest, bool ToOem) override {
            ++Calls;
            const int N = TDataSet::Translate(Src, Dest, ToOem);
            // An empty text has no last character, and without the check Dest[-1] would be
            // written.
            if (!ToOem && N > 0)
                Dest[N - 1] = '!';
            return N;
        }
    };
    // The sizes lie closely around 127 and 128 to meet an off-by-one in the terminator's place,
    // with very short and very long ones at the ends.
    for (int Size : {1, 2, 125, 126, 127, 128, 129, 1000, 8192}) {
        Marking D;
        D.Columns = {{"S", ftString, Size}};
        D.Open();
        D.Append();
        std::string Value(size_t(Size), 'a');
        // A running alphabet instead of one repeated letter makes shifted or lost characters
        // visible.
        for (int I = 0; I < Size; ++I)
            Value[size_t(I)] = char('a' + I % 26);
        TField* F = D.FieldByName("S");
        F->SetAsString(Value);
        D.Post();
        std::string Read = Value;
        // The value as Marking returns it; for size 1 the whole text is "!".
        Read.back() = '!';
        // Writing has already passed through Translate, so the count is taken here. The two reads
        // below must add exactly two calls, one for the text and one for the Variant.
        const int Before = D.Calls;
        EXPECT_EQ(F->AsString(), Read) << Size;
        const Variant V = F->AsVariant();
        EXPECT_EQ(V.VarType(), varString) << Size;
        EXPECT_EQ(V.AsString(), Read) << Size;
        EXPECT_EQ(D.Calls - Before, 2) << Size;
        D.Edit();
        F->SetValue(Variant::Null());
        EXPECT_TRUE(F->AsVariant().IsNull()) << Size;
        EXPECT_EQ(F->AsString(), "") << Size;
    }
}

// A stored day number reads as its date down to day 1 (0001-01-01); day 0
// and before are no date.
TEST(FieldsFormatConversionTest, DateFieldsReadTheirDayNumbers) {
    // The stored day number, whether it is a date at all, and the TDateTime value it must give.
    // DateDelta is the day number of TDateTime 0, so DateDelta+2 reads as 2.0 and DateDelta-1 as
    // -1.0.
    struct Case {
        int32_t Day;
        bool Valid;
        double Value;
    };
    const Case Cases[] = {
        {DateDelta + 2, true, 2.0},       {DateDelta, true, 0.0}, {DateDelta - 1, true, -1.0},
        {1, true, double(1 - DateDelta)}, {0, false, 0},          {-5, false, 0}};
    for (const Case& C : Cases) {
        TMemDataSet D;
        D.Columns = {{"V", ftDate}};
        D.Open();
        D.Append();
        // A valid date is posted first to get a row that is not null; its bytes are then replaced
        // while the dataset is closed, which allows day numbers such as 0 and -5 to be put in
        // directly.
        D.FieldByName("V")->SetAsDateTime(EncodeDate(2000, 1, 1));
        D.Post();
        D.Close();
        D.Rows[0].Values[0].assign(reinterpret_cast<const char*>(&C.Day), sizeof C.Day);
        D.Open();
        TField* F = D.FieldByName("V");
        if (C.Valid) {
            EXPECT_EQ(double(F->AsDateTime()), C.Value) << C.Day;
            EXPECT_EQ(F->AsVariant(), Variant(TDateTime(C.Value))) << C.Day;
        } else {
            // The error comes when the value is read, not when the dataset is opened.
            ExpectDbError([&] { (void)F->AsDateTime(); }, "Invalid value for field 'V'");
        }
    }
}

TEST(FieldsFormatConversionTest, BlobWriteMarksTheFieldModifiedUntilPost) {
    GridFixture F(2, 1);
    F.Data->Columns.push_back({"M", ftMemo});
    // The rows already exist, so each one gets a value and a null flag for the new column to stay
    // in step with Columns.
    for (auto& R : F.Data->Rows) {
        R.Values.push_back("");
        R.Null.push_back(true);
    }
    F.Data->Open();
    auto* M = static_cast<TBlobField*>(F.Data->FieldByName("M"));
    EXPECT_TRUE(M->IsNull());
    EXPECT_EQ(M->AsString(), "");
    // Blob fields obey the same rule as other fields: no write outside edit or insert mode.
    ExpectDbError([&] { M->SetAsString("x"); }, "People: Dataset not in edit or insert mode");
    F.Data->Edit();
    // Edit notifies the link as well; clearing the log leaves only what the write causes.
    F.Grid.ClearLog();
    M->SetAsString("memo text");
    EXPECT_TRUE(M->Modified());
    EXPECT_EQ(M->BlobSize(), 9);
    EXPECT_EQ(F.Grid.Log(), (std::vector<std::string>{"RecordChanged(M)"}));
    F.Data->Post();
    EXPECT_FALSE(M->Modified());
    // The new column has index 2, after ID and NAME.
    EXPECT_EQ(F.Data->StoredValue(0, 2), "memo text");
    TMemoryStream Out;
    M->SaveToStream(&Out);
    EXPECT_EQ(Out.Size(), 9);
    F.Data->Edit();
    // The clear happens only in the edited record: Cancel drops it and the posted text is back.
    M->Clear();
    EXPECT_TRUE(M->IsNull());
    F.Data->Cancel();
    EXPECT_EQ(M->AsString(), "memo text");
}

}  // namespace
}  // namespace dbtest
