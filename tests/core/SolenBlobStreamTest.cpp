// Blob streams: write, seek, truncate, size, read-back; the manager's lookup.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/SolenBlob.h"

using namespace slx;

namespace {

// The base cannot read; this descendant reads as a driver's stream does.
class TTestBlobStream : public TSolenBlobStream {
public:
    using TSolenBlobStream::TSolenBlobStream;
    // Counts deletions, which lets the tests see when a manager frees its streams.
    ~TTestBlobStream() override { ++Destroyed; }

    // Hands out at most what is left behind the position and moves the position by that much.
    int32_t Read(void* Data, int32_t Count) override {
        // A seek may go past the end, which would make the difference negative: size 1000 and
        // position 1050 give -50, raised to 0. std::clamp also needs its upper bound not to be
        // below its lower one.
        const int32_t Left = std::max(0, ContentSize() - CurrentPosition());
        const int32_t N = std::clamp(Count, 0, Left);
        // An empty stream has a null buffer, so nothing is copied when nothing is left.
        if (N > 0)
            std::memcpy(Data, Buffer() + CurrentPosition(), std::size_t(N));
        FPosition += N;
        return N;
    }

    // As a driver's stream that has content loaded but not modified.
    void Load(const std::string& Content) {
        // Fills the inherited buffer directly instead of calling Write, which would mark the
        // stream as modified.
        FBuffer.assign(Content.begin(), Content.end());
        FIsNull = Content.empty();
    }

    // Shared by all tests in the program, so a test that relies on it sets it to 0 first.
    static int Destroyed;
};
int TTestBlobStream::Destroyed = 0;

// Passes the length explicitly, so zero bytes inside the content are kept, and turns the null
// buffer of an empty stream into an empty string.
std::string Content(const TSolenBlobStream& S) {
    return S.Buffer() ? std::string(reinterpret_cast<const char*>(S.Buffer()), S.ContentSize())
                      : std::string();
}

int32_t WriteText(TSolenBlobStream& S, const std::string& Text) {
    return S.Write(Text.data(), int32_t(Text.size()));
}

// Empty and null are separate states: a new stream has no content but is not null.
TEST(SolenBlobStreamTest, NewStreamIsEmptyNotModifiedNotNull) {
    TTestBlobStream S(nullptr, "Photo");
    EXPECT_EQ(S.FieldName(), "Photo");
    EXPECT_EQ(S.Manager(), nullptr);
    EXPECT_EQ(S.ContentSize(), 0);
    EXPECT_EQ(S.Buffer(), nullptr);
    EXPECT_EQ(S.CurrentPosition(), 0);
    EXPECT_FALSE(S.Modified());
    EXPECT_FALSE(S.IsNull());
    EXPECT_EQ(S.GetBlobSize(), 0);
}

TEST(SolenBlobStreamTest, WritesAppendAtTheEnd) {
    TTestBlobStream S(nullptr, "b");
    EXPECT_EQ(WriteText(S, "abc"), 3);
    EXPECT_EQ(WriteText(S, "de"), 2);
    EXPECT_EQ(S.ContentSize(), 5);
    EXPECT_EQ(S.CurrentPosition(), 5);
    EXPECT_TRUE(S.Modified());
    EXPECT_FALSE(S.IsNull());
    EXPECT_EQ(S.GetBlobSize(), 5);
    EXPECT_EQ(S.Size(), 5);             // the inherited size query seeks to the end...
    EXPECT_EQ(S.CurrentPosition(), 5);  // ...and back
    EXPECT_EQ(Content(S), "abcde");
}

TEST(SolenBlobStreamTest, WriteAfterSeekOverwritesInside) {
    TTestBlobStream S(nullptr, "b");
    WriteText(S, "abcde");
    EXPECT_EQ(S.Seek(0, vcl::soFromBeginning), 0);
    EXPECT_EQ(WriteText(S, "XY"), 2);
    EXPECT_EQ(S.ContentSize(), 5);
    EXPECT_EQ(S.CurrentPosition(), 2);
    EXPECT_EQ(Content(S), "XYcde");
    // The content has five bytes, so this goes to position 4. The two bytes written next replace
    // the "e" and add one more.
    S.Seek(-1, vcl::soFromEnd);
    WriteText(S, "12");  // runs over the end: grows by one
    EXPECT_EQ(Content(S), "XYcd12");
}

TEST(SolenBlobStreamTest, WritePastTheEndZeroFillsTheGap) {
    TTestBlobStream S(nullptr, "b");
    WriteText(S, "ab");
    // Seeking alone does not grow the content. The write at position 5 does: bytes 2 to 4 become
    // zero and the size is 5 + 1 = 6.
    EXPECT_EQ(S.Seek(5, vcl::soFromBeginning), 5);
    WriteText(S, "c");
    EXPECT_EQ(S.ContentSize(), 6);
    EXPECT_EQ(Content(S), std::string("ab\0\0\0c", 6));

    // The gap is filled in the same way when there was no content at all.
    TTestBlobStream Fresh(nullptr, "b");
    Fresh.Seek(3, vcl::soFromBeginning);
    WriteText(Fresh, "z");
    EXPECT_EQ(Content(Fresh), std::string("\0\0\0z", 4));
}

// Results below 0 are raised to 0, and a sum too large for 32 bits stops at INT32_MAX, as for 2 +
// INT32_MAX.
TEST(SolenBlobStreamTest, SeekOriginsAndBounds) {
    struct {
        int32_t Start;
        int32_t Offset;
        uint16_t Origin;
        int32_t Result;
    } Cases[] = {
        {2, 3, vcl::soFromBeginning, 3},
        {2, 3, vcl::soFromCurrent, 5},
        {2, -1, vcl::soFromCurrent, 1},
        {2, 0, vcl::soFromEnd, 6},
        {2, -2, vcl::soFromEnd, 4},
        {2, 4, vcl::soFromEnd, 10},  // past the end is allowed
        // never before the start
        {2, -1, vcl::soFromBeginning, 0},
        {2, -3, vcl::soFromCurrent, 0},
        {2, -100, vcl::soFromEnd, 0},
        {2, INT32_MIN, vcl::soFromCurrent, 0},
        {2, INT32_MAX, vcl::soFromCurrent, INT32_MAX},
        // unknown origins leave the position
        {2, 1, 3, 2},
        {2, 1, 5, 2},
    };
    for (const auto& C : Cases) {
        // A new stream for each row, so no position carries over. The six bytes written make -2
        // from the end come out at 4.
        TTestBlobStream S(nullptr, "b");
        WriteText(S, "abcdef");
        S.Seek(C.Start, vcl::soFromBeginning);
        EXPECT_EQ(S.Seek(C.Offset, C.Origin), C.Result)
            << C.Start << " " << C.Offset << " origin " << C.Origin;
        EXPECT_EQ(S.CurrentPosition(), C.Result);
    }
}

// Loaded content leaves the stream unmodified, and then the end counts as 0 although six bytes are
// in the buffer. So 3 from the end is position 3, and -2 is held at 0.
TEST(SolenBlobStreamTest, SeekFromEndOfAnUnmodifiedStreamCountsSizeZero) {
    TTestBlobStream S(nullptr, "b");
    S.Load("loaded");
    EXPECT_EQ(S.Seek(3, vcl::soFromEnd), 3);
    EXPECT_EQ(S.Seek(-2, vcl::soFromEnd), 0);
}

TEST(SolenBlobStreamTest, NegativePositionNeverWritesBeforeTheContent) {
    TTestBlobStream S(nullptr, "b");
    WriteText(S, "abc");
    // From position 3 this would be -7; it is held at 0, so the next write replaces the "a" and
    // touches nothing before the buffer.
    S.Seek(-10, vcl::soFromCurrent);
    EXPECT_EQ(WriteText(S, "X"), 1);
    EXPECT_EQ(Content(S), "Xbc");
    S.Seek(-10, vcl::soFromBeginning);
    char Out[8] = {};
    EXPECT_EQ(S.Read(Out, 2), 2);
    EXPECT_EQ(std::string(Out, 2), "Xb");
}

TEST(SolenBlobStreamTest, SixtyFourBitSeekForwards) {
    TTestBlobStream S(nullptr, "b");
    WriteText(S, "abcdef");
    // The casts select the 64-bit overload, which has to follow the same rules as the 32-bit one.
    EXPECT_EQ(S.Seek(int64_t(2), vcl::soBeginning), 2);
    EXPECT_EQ(S.Seek(int64_t(-1), vcl::soEnd), 5);
    // The position is 5 here, so the sum is -2 and is held at 0.
    EXPECT_EQ(S.Seek(int64_t(-7), vcl::soCurrent), 0);
    S.SetPosition(4);
    EXPECT_EQ(S.Position(), 4);
}

// Both calls leave the stream empty, null and at position 0. They differ in the modified mark:
// Truncate sets it, Clear resets it.
TEST(SolenBlobStreamTest, TruncateAndClear) {
    TTestBlobStream S(nullptr, "b");
    WriteText(S, "abc");
    S.Truncate();
    EXPECT_EQ(S.ContentSize(), 0);
    EXPECT_EQ(S.Buffer(), nullptr);
    EXPECT_EQ(S.CurrentPosition(), 0);
    EXPECT_TRUE(S.Modified());
    EXPECT_TRUE(S.IsNull());
    EXPECT_EQ(S.GetBlobSize(), 0);

    WriteText(S, "xyz");
    S.Clear();
    EXPECT_EQ(S.GetBlobSize(), 0);
    EXPECT_EQ(S.ContentSize(), 0);
    EXPECT_EQ(S.CurrentPosition(), 0);
    EXPECT_FALSE(S.Modified());
    EXPECT_TRUE(S.IsNull());
}

// A write of nothing into an empty stream turns it from merely empty to null without marking it
// modified. A null source and a negative count also write nothing and return 0.
TEST(SolenBlobStreamTest, WriteThatLeavesNoContentMarksNull) {
    TTestBlobStream S(nullptr, "b");
    EXPECT_EQ(S.Write("x", 0), 0);
    EXPECT_TRUE(S.IsNull());
    EXPECT_FALSE(S.Modified());
    EXPECT_EQ(S.Write(nullptr, 4), 0);  // nothing to copy from
    EXPECT_EQ(S.Write("x", -3), 0);
    EXPECT_EQ(S.ContentSize(), 0);
    // Written content clears the null mark again.
    WriteText(S, "a");
    EXPECT_FALSE(S.IsNull());
}

TEST(SolenBlobStreamTest, ReadsBackWhatWasWritten) {
    TTestBlobStream S(nullptr, "b");
    std::vector<uint8_t> Data(1000);
    for (std::size_t I = 0; I < Data.size(); ++I)
        Data[I] = uint8_t(I * 7);
    S.WriteBuffer(Data.data(), int32_t(Data.size()));
    // Writing left the position at the end, so it must be reset before reading back.
    S.SetPosition(0);
    std::vector<uint8_t> Back(Data.size());
    S.ReadBuffer(Back.data(), int32_t(Back.size()));
    EXPECT_EQ(Back, Data);
    char Byte;
    EXPECT_EQ(S.Read(&Byte, 1), 0);  // at the end
    // The position is now 1050 and stays there, which makes the copy further down prove that it
    // rewinds its source.
    S.Seek(50, vcl::soFromEnd);
    EXPECT_EQ(S.Read(&Byte, 1), 0);  // past the end

    vcl::TMemoryStream Copy;
    EXPECT_EQ(Copy.CopyFrom(&S, 0), 1000);  // whole stream from its beginning
    // Fatal on purpose: the comparison after it would read past a shorter copy.
    ASSERT_EQ(Copy.Size(), 1000);
    EXPECT_EQ(std::memcmp(Copy.Memory(), Data.data(), Data.size()), 0);
}

// ---------------------------------------------------------------- manager

TEST(SolenBlobStreamManagerTest, StreamsRegisterAndLeave) {
    TSolenBlobManager Manager(nullptr);
    auto* A = new TTestBlobStream(&Manager, "a");
    auto* B = new TTestBlobStream(&Manager, "b");
    EXPECT_EQ(Manager.Count(), 2);
    EXPECT_EQ(A->Manager(), &Manager);
    B->Free();
    EXPECT_EQ(Manager.Count(), 1);
    // Takes the stream off the list without deleting it; until it is added again, nothing but this
    // test would free it.
    Manager.RemoveBlob(A);
    EXPECT_EQ(Manager.Count(), 0);
    EXPECT_EQ(A->Manager(), nullptr);
    Manager.AddBlob(A);
    EXPECT_EQ(A->Manager(), &Manager);
    EXPECT_EQ(Manager.BlobByName("A"), A);
}

TEST(SolenBlobStreamManagerTest, BlobByNameIgnoresCaseAndTakesTheFirst) {
    TSolenBlobManager Manager(nullptr);
    auto* Photo = new TTestBlobStream(&Manager, "Photo");
    auto* Notes = new TTestBlobStream(&Manager, "Notes");
    auto* Photo2 = new TTestBlobStream(&Manager, "PHOTO");
    // The search ignores case and runs in the order of registration, so the later "PHOTO" is
    // hidden by "Photo" even when the spelling matches exactly.
    EXPECT_EQ(Manager.BlobByName("PHOTO"), Photo);
    EXPECT_EQ(Manager.BlobByName("photo"), Photo);
    EXPECT_EQ(Manager.BlobByName("notes"), Notes);
    // GetBlob looks the name up again, so a repeated name answers the first stream.
    EXPECT_EQ(Manager.GetBlob(1), Notes);
    EXPECT_EQ(Manager.GetBlob(2), Photo);
    (void)Photo2;
}

// The index starts at 0 and must be below the count, so an empty manager accepts none.
TEST(SolenBlobStreamManagerTest, GetBlobOutOfRangeIsAListError) {
    TSolenBlobManager Manager(nullptr);
    EXPECT_THROW(Manager.GetBlob(0), vcl::EListError);
    new TTestBlobStream(&Manager, "a");
    EXPECT_NO_THROW(Manager.GetBlob(0));
    EXPECT_THROW(Manager.GetBlob(1), vcl::EListError);
}

// With no statement there is no session to go through, yet the exception carries the usual message
// and the code 0.
TEST(SolenBlobStreamManagerTest, MissingNameWithoutStatementRaises) {
    TSolenBlobManager Manager(nullptr);
    new TTestBlobStream(&Manager, "a");
    try {
        Manager.BlobByName("Photo");
        FAIL() << "no exception";
    } catch (const ESolenException& E) {
        EXPECT_STREQ(E.what(), "Field \"Photo\" is not a blob");
        EXPECT_EQ(E.ErrorCode(), 0);
    }
}

// ClearBlobs empties the streams but keeps them registered, unlike Clear, which deletes them. One
// stream was written to and one only loaded, so both the modified and the unmodified state are
// covered.
TEST(SolenBlobStreamManagerTest, ClearBlobsEmptiesAndKeepsTheStreams) {
    TSolenBlobManager Manager(nullptr);
    auto* A = new TTestBlobStream(&Manager, "a");
    auto* B = new TTestBlobStream(&Manager, "b");
    WriteText(*A, "abc");
    B->Load("loaded");
    Manager.ClearBlobs();
    EXPECT_EQ(Manager.Count(), 2);
    for (TTestBlobStream* S : {A, B}) {
        EXPECT_EQ(S->ContentSize(), 0);
        EXPECT_FALSE(S->Modified());
        EXPECT_TRUE(S->IsNull());
    }
}

TEST(SolenBlobStreamManagerTest, ClearAndDestructionFreeEveryStream) {
    // Earlier tests have raised the shared counter.
    TTestBlobStream::Destroyed = 0;
    {
        // The inner block ends the manager's life before the last check. Clear has freed three
        // streams by then and the destructor frees the two added later, which makes 5.
        TSolenBlobManager Manager(nullptr);
        for (const char* Name : {"a", "b", "c"})
            WriteText(*new TTestBlobStream(&Manager, Name), "x");
        Manager.Clear();
        EXPECT_EQ(Manager.Count(), 0);
        EXPECT_EQ(TTestBlobStream::Destroyed, 3);
        new TTestBlobStream(&Manager, "d");
        new TTestBlobStream(&Manager, "e");
    }
    EXPECT_EQ(TTestBlobStream::Destroyed, 5);
}

// The link to a column can be missing in two places: the first stream has no manager, the second
// has a manager without a statement. Both answer -1.
TEST(SolenBlobStreamManagerTest, StreamWithoutStatementHasNoColumn) {
    TTestBlobStream Lone(nullptr, "a");
    EXPECT_EQ(Lone.GetFieldNo(), -1);
    EXPECT_EQ(Lone.GetFieldExtType(), -1);
    TSolenBlobManager Manager(nullptr);
    auto* S = new TTestBlobStream(&Manager, "a");
    EXPECT_EQ(S->GetFieldNo(), -1);
    EXPECT_EQ(S->GetFieldExtType(), -1);
}

}  // namespace
