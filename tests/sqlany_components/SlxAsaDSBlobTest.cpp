// Memo and blob fields of a TAsaDataset through its blob streams over a real
// database: both write modes, values around the statement's BlobSize with
// zero bytes inside, the per-record cache and its bounds, OEM conversion,
// cancel, and the refusals of the stream.
#include <gtest/gtest.h>

#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

// Small, so that values just below, at and above the limit stay cheap to write and compare.
constexpr int kBlobSize = 1000;

class SlxAsaDSBlobTest : public AsaDatasetFixture {
protected:
    // The base class comes first, as Exec needs its connection. Row 1 has a short memo and a null
    // blob, and the commit lets the direct SQLite reads see it.
    void SetUp() override {
        AsaDatasetFixture::SetUp();
        Exec("create table b (id integer primary key, m long varchar, bl long binary)");
        Exec("insert into b values (1, 'first', null)");
        Exec("commit");
    }
    // Gives an editable dataset on its first row. The size limit is set on the statement before
    // Open, so it holds from the first read.
    vcl::TOwned<TAsaDataset> OpenB() {
        auto D = NewDataset("select id, m, bl from b order by id");
        D->SetReadOnly(false);
        D->SolenSQL()->SetBlobSize(kBlobSize);
        D->Open();
        return D;
    }
    // The cast is unchecked, so Name has to be one of the two blob columns, m or bl.
    vcl::TBlobField* Blob(TAsaDataset& D, const char* Name) {
        return static_cast<vcl::TBlobField*>(D.FieldByName(Name));
    }
    // A chunk of 777 does not divide the limit of 1000, so reads cross its borders: the second one
    // covers bytes 777 to 1553. The loop ends when a read returns zero or less.
    static std::string ReadAll(vcl::TStream& S, int Chunk = 777) {
        std::string Out;
        std::string Buf(size_t(Chunk), '\0');
        for (int32_t N; (N = S.Read(Buf.data(), Chunk)) > 0;)
            Out.append(Buf.data(), size_t(N));
        return Out;
    }
    // At least every seventh byte is zero, so code that stops at a zero byte loses data. With seed
    // 10 the first such zero is at index 6, because 6 * 31 + 10 is 196, or 28 * 7.
    static std::string Bytes(size_t N, unsigned Seed) {
        std::string S(N, '\0');
        for (size_t i = 0; i < N; ++i)
            S[i] = char((i * 31 + Seed) % 7 == 0 ? 0 : (i * 7 + Seed) & 0xFF);
        return S;
    }
    // Letters only, so the text can also be placed between quotes in an SQL statement.
    static std::string Text(size_t N) {
        std::string S(N, ' ');
        for (size_t i = 0; i < N; ++i)
            S[i] = char('a' + i % 26);
        return S;
    }
    std::string FileHex(const std::string& Column, int Id) {
        const auto R =
            SqliteRows("select hex(" + Column + ") from b where id=" + std::to_string(Id));
        return R.empty() ? "<none>" : R[0];
    }
    // The loop variable is unsigned because a negative char would index in front of the digits.
    // Capital letters match the output of SQLite's hex.
    static std::string Hex(const std::string& S) {
        static const char* D = "0123456789ABCDEF";
        std::string H;
        for (unsigned char C : S) {
            H += D[C >> 4];
            H += D[C & 15];
        }
        return H;
    }
};

TEST_F(SlxAsaDSBlobTest, ValuesAroundBlobSizeTravelByteForByte) {
    const size_t Sizes[] = {1, kBlobSize - 1, kBlobSize, kBlobSize + 1, 70000};
    // Counting from 10 keeps the new rows, 11 to 20, clear of row 1.
    int Id = 10;
    for (size_t N : Sizes) {
        for (auto Mode : {vcl::bmWrite, vcl::bmReadWrite}) {
            SCOPED_TRACE(std::to_string(N) + (Mode == vcl::bmWrite ? " write" : " readwrite"));
            const std::string Memo = Text(N), Data = Bytes(N, unsigned(Id));
            auto D = OpenB();
            D->Append();
            D->FieldByName("id")->SetAsInteger(++Id);
            // Each stream is destroyed at the end of its pass, so both are closed before Post.
            for (auto [Name, Value] : {std::pair{"m", &Memo}, std::pair{"bl", &Data}}) {
                vcl::TOwned<vcl::TStream> S(D->CreateBlobStream(Blob(*D, Name), Mode));
                // In two pieces, so the second continues the first.
                const size_t Half = Value->size() / 2;
                // For a value of one byte Half is 0, so this write passes no bytes and must return
                // 0; the next one then carries the whole value.
                EXPECT_EQ(S->Write(Value->data(), int32_t(Half)), int32_t(Half));
                EXPECT_EQ(S->Write(Value->data() + Half, int32_t(Value->size() - Half)),
                          int32_t(Value->size() - Half));
            }
            D->Post();
            EXPECT_EQ(FileHex("m", Id), Hex(Memo));
            EXPECT_EQ(FileHex("bl", Id), Hex(Data));
            // A blob stream reads the current record, so the dataset has to stand on the new row
            // before the value is read back.
            ASSERT_TRUE(D->Locate("id", vcl::Variant(Id), {}));
            vcl::TOwned<vcl::TStream> R(D->CreateBlobStream(Blob(*D, "bl"), vcl::bmRead));
            EXPECT_EQ(ReadAll(*R), Data);
            EXPECT_EQ(Blob(*D, "m")->AsString(), Memo);
        }
    }
}

TEST_F(SlxAsaDSBlobTest, AReadValueIsCachedAndItsPositionStaysInside) {
    // Ten times the size limit, so one read of the limit's size cannot fetch the whole value.
    Exec("update b set m = '" + Text(10000) + "' where id = 1");
    Exec("commit");
    auto D = OpenB();
    vcl::TBlobField* M = Blob(*D, "m");
    {
        vcl::TOwned<vcl::TStream> S(D->CreateBlobStream(M, vcl::bmRead));
        auto* DS = static_cast<TSolenDatasetBlobStream*>(S.get());
        EXPECT_FALSE(DS->Cached());
        // Read, seek back, read again: only bytes that continue the cache count.
        char Buf[100];
        EXPECT_EQ(S->Read(Buf, 100), 100);
        // Going back makes the next read cover bytes 0 to 99 again. If these were added to the
        // cache a second time, the value would come out 100 bytes too long.
        S->Seek(0, vcl::soFromBeginning);
        EXPECT_EQ(S->Read(Buf, 100), 100);  // read again: not appended twice
        EXPECT_EQ(ReadAll(*S, 999), Text(10000).substr(100));
        // The value counts as cached only once it has been read to its end; the stream was not
        // cached when it was opened.
        EXPECT_TRUE(DS->Cached());
    }
    // A new stream on the same record starts with the complete value, although the stream that
    // read it is gone.
    vcl::TOwned<vcl::TStream> S(D->CreateBlobStream(M, vcl::bmRead));
    auto* DS = static_cast<TSolenDatasetBlobStream*>(S.get());
    ASSERT_TRUE(DS->Cached());
    EXPECT_EQ(ReadAll(*S), Text(10000));
    // Positions are held between 0 and the size of 10000. The order matters for the last two rows,
    // which count from where the one before ended: 9990 less 20000 stops at 0, and 7 more gives 7.
    const struct {
        int32_t Offset;
        uint16_t Origin;
        int32_t Position;
    } Seeks[] = {
        {-5, vcl::soFromBeginning, 0},   {20000, vcl::soFromBeginning, 10000},
        {10, vcl::soFromEnd, 10000},     {-10, vcl::soFromEnd, 9990},
        {-20000, vcl::soFromCurrent, 0}, {7, vcl::soFromCurrent, 7},
    };
    for (const auto& C : Seeks)
        EXPECT_EQ(S->Seek(C.Offset, C.Origin), C.Position) << C.Offset << " " << C.Origin;
    S->Seek(3, vcl::soFromEnd);
    char Buf[4];
    EXPECT_EQ(S->Read(Buf, 4), 0);  // past the end nothing is read
    // Read may return fewer bytes than asked for, but ReadBuffer has to deliver all four or raise.
    EXPECT_THROW(S->ReadBuffer(Buf, 4), vcl::EReadError);
}

// Row 1 holds null in bl. Size, Seek and Read treat it as a value of no bytes, and the field must
// still report null afterwards and not an empty value.
TEST_F(SlxAsaDSBlobTest, NullValuesReadEmpty) {
    auto D = OpenB();
    vcl::TOwned<vcl::TStream> S(D->CreateBlobStream(Blob(*D, "bl"), vcl::bmRead));
    EXPECT_EQ(S->Size(), 0);
    EXPECT_EQ(S->Seek(0, vcl::soFromEnd), 0);
    char Buf[8];
    EXPECT_EQ(S->Read(Buf, 8), 0);
    EXPECT_TRUE(Blob(*D, "bl")->IsNull());
}

TEST_F(SlxAsaDSBlobTest, RefusalsLeaveTheValue) {
    auto D = OpenB();
    vcl::TBlobField* M = Blob(*D, "m");
    // A stream opened for reading refuses to write.
    {
        vcl::TOwned<vcl::TStream> S(D->CreateBlobStream(M, vcl::bmRead));
        EXPECT_THROW(S->Write("x", 1), vcl::EDatabaseError);
    }
    EXPECT_EQ(M->AsString(), "first");
    // The same refusal with the dataset in edit state shows that the stream's mode decides, not
    // the state of the dataset.
    D->Edit();
    {
        vcl::TOwned<vcl::TStream> S(D->CreateBlobStream(M, vcl::bmRead));
        EXPECT_THROW(S->Write("x", 1), vcl::EDatabaseError);
    }
    D->Cancel();
    // Writing outside the edit states and on a read-only field.
    EXPECT_THROW(vcl::TOwned<vcl::TStream>(D->CreateBlobStream(M, vcl::bmWrite)),
                 vcl::EDatabaseError);
    // The dataset is put into edit state next, so only the read-only field is left as a reason for
    // the refusal.
    M->SetReadOnly(true);
    D->Edit();
    EXPECT_THROW(vcl::TOwned<vcl::TStream>(D->CreateBlobStream(M, vcl::bmWrite)),
                 vcl::EDatabaseError);
    D->Cancel();
    M->SetReadOnly(false);
    // A field of another class fails the cast.
    EXPECT_THROW(D->CreateBlobStream(D->FieldByName("id"), vcl::bmRead), vcl::EInvalidCast);
    // Inside the filter event.
    std::string Message;
    // Closed first, so that the handler is in place when Open runs the filter over the records.
    D->Close();
    D->SetOnFilterRecord([&](vcl::TDataSet* DS, bool&) {
        try {
            vcl::TOwned<vcl::TStream>(DS->CreateBlobStream(DS->FieldByName("m"), vcl::bmRead));
        } catch (const vcl::EDatabaseError& E) {
            // The exception is caught inside the handler, so Open can finish and the text is
            // compared afterwards.
            Message = E.what();
        }
    });
    D->SetFiltered(true);
    D->Open();
    EXPECT_EQ(Message, "Cannot access field 'm' in a filter");
    EXPECT_EQ(SqliteRows("select m from b"), std::vector<std::string>{"first"});
}

TEST_F(SlxAsaDSBlobTest, CancelDropsWrittenValues) {
    auto D = OpenB();
    D->Edit();
    Blob(*D, "m")->SetAsString("changed memo");
    {
        vcl::TOwned<vcl::TStream> S(D->CreateBlobStream(Blob(*D, "bl"), vcl::bmWrite));
        // The length is given because the first byte is zero; taken as a C string the value would
        // be empty.
        S->Write("\0\1\2", 3);
    }
    EXPECT_TRUE(Blob(*D, "bl")->Modified());
    // Drops both kinds of change, the one made through the field and the one made through a
    // stream. The fields and the database are both checked, since either could keep a new value
    // alone.
    D->Cancel();
    EXPECT_EQ(Blob(*D, "m")->AsString(), "first");
    EXPECT_TRUE(Blob(*D, "bl")->IsNull());
    EXPECT_EQ(SqliteRows("select m, bl from b"), std::vector<std::string>{"first|<null>"});
}

TEST_F(SlxAsaDSBlobTest, TransliteratedMemoIsStoredInTheOemCodePage) {
    const std::string Ansi = "caf\xE9 cr\xE8me";
    Session().SetOEMConvert(true);
    auto D = OpenB();
    D->Edit();
    // Written from a buffer that may be changed, so a conversion done in place would show up in
    // the comparison below.
    std::string Copy = Ansi;
    {
        vcl::TOwned<vcl::TStream> S(D->CreateBlobStream(Blob(*D, "m"), vcl::bmWrite));
        S->Write(Copy.data(), int32_t(Copy.size()));
    }
    EXPECT_EQ(Copy, Ansi);  // the caller's bytes stay
    D->Post();
    // Read while conversion is still on, so the stored bytes are turned back into the text that
    // was written.
    EXPECT_EQ(Blob(*D, "m")->AsString(), Ansi);
    // Read without conversion: the OEM bytes that the server keeps.
    const std::string Oem =
        "caf\x82 cr\x8A"
        "me";
    // The dataset is closed while the setting changes, so that the value is fetched again without
    // conversion and not taken from the cache.
    D->Close();
    Session().SetOEMConvert(false);
    D->Open();
    EXPECT_EQ(Blob(*D, "m")->AsString(), Oem);
}

}  // namespace
