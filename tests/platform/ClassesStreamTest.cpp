/*
 * Exercises the stream classes: a memory stream, the base class behaviour that descendants
 * inherit, and a file stream on a real temporary folder. Text is written through a small helper
 * and the whole content is compared afterwards, along with size and position. Much of it concerns
 * the edges: positions before the start or past the end, short reads, shrinking and growing, sizes
 * beyond 32 bits, and the wording of error messages. Several tests carry the stream position from
 * one check to the next, so the order of their steps matters.
 */
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

// An empty stream can have a null Memory pointer, so that case returns early instead of building a
// string from it.
std::string Content(TMemoryStream& M) {
    return M.Size() ? std::string(static_cast<const char*>(M.Memory()), size_t(M.Size()))
                    : std::string();
}

void WriteText(TStream& S, const std::string& T) {
    S.WriteBuffer(T.data(), int32_t(T.size()));
}

TEST(ClassesStreamMemoryTest, SeekOriginsAndUnboundedPositions) {
    TMemoryStream M;
    WriteText(M, "abcdef");
    struct Case {
        int32_t Offset;
        uint16_t Origin;
        int32_t Expected;
    };
    // The rows run in order on one stream, each starting where the last one ended. From 6 the
    // position goes to 2, 5, 5, 10 and then -10: seeking is not limited to the content.
    const std::vector<Case> Cases = {
        {2, soFromBeginning, 2},   {3, soFromCurrent, 5}, {-1, soFromEnd, 5}, {4, soFromEnd, 10},
        {-20, soFromCurrent, -10}, {0, 7, -10},  // unknown origin: no change
        {0, soFromBeginning, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(M.Seek(C.Offset, C.Origin), C.Expected) << C.Offset << "/" << C.Origin;
    EXPECT_EQ(M.Seek(int64_t(3), soCurrent), 3);
    // Seeking past the end has not made the stream any larger.
    EXPECT_EQ(M.Size(), 6);
}

TEST(ClassesStreamMemoryTest, ReadOutsideTheContentGivesNothing) {
    TMemoryStream M;
    WriteText(M, "abc");
    char Buf[8] = {};
    M.SetPosition(5);
    EXPECT_EQ(M.Read(Buf, 2), 0);
    M.SetPosition(-1);
    EXPECT_EQ(M.Read(Buf, 2), 0);
    M.SetPosition(1);
    // Eight bytes are asked for at position 1 of 3, so the two that remain are returned and the
    // position stops at the end.
    EXPECT_EQ(M.Read(Buf, 8), 2);
    EXPECT_EQ(std::string(Buf, 2), "bc");
    EXPECT_EQ(M.Position(), 3);
    M.SetPosition(0);
    EXPECT_EQ(M.Read(Buf, -1), 0);
}

TEST(ClassesStreamMemoryTest, WritePastTheEndFillsTheGapWithZeros) {
    TMemoryStream M;
    WriteText(M, "ab");
    M.SetSize(int64_t(1));  // leaves a stale 'b' in the spare capacity
    // Offsets 1 to 3 are skipped by the write at 4, so they must read as zeros, including offset 1
    // where the old b was.
    M.SetPosition(4);
    WriteText(M, "Z");
    EXPECT_EQ(Content(M), std::string("a\0\0\0Z", 5));
    EXPECT_EQ(M.Position(), 5);
}

TEST(ClassesStreamMemoryTest, WriteAtNegativePositionWritesNothing) {
    TMemoryStream M;
    WriteText(M, "abc");
    M.SetPosition(-2);
    EXPECT_EQ(M.Write("xyz", 3), 0);
    EXPECT_EQ(Content(M), "abc");
    // Write reports a refused write by returning 0, while WriteBuffer turns the same result into
    // an exception.
    EXPECT_THROW(M.WriteBuffer("x", 1), EWriteError);
}

TEST(ClassesStreamMemoryTest, OverwriteInsideKeepsTheSize) {
    TMemoryStream M;
    WriteText(M, "abcde");
    M.SetPosition(0);
    WriteText(M, "XY");
    EXPECT_EQ(Content(M), "XYcde");
    EXPECT_EQ(M.Position(), 2);
}

TEST(ClassesStreamMemoryTest, SetSizeTruncatesAndMovesAPositionPastTheEnd) {
    TMemoryStream M;
    WriteText(M, "abcdef");
    M.SetPosition(2);
    M.SetSize(int64_t(4));
    EXPECT_EQ(M.Position(), 2) << "a position inside stays";
    M.SetPosition(4);
    // The position equals the old size of 4, which now lies past the end, so it is pulled back to
    // 3.
    M.SetSize(int32_t(3));
    EXPECT_EQ(M.Position(), 3);
    EXPECT_EQ(Content(M), "abc");
    M.SetSize(int64_t(5));
    EXPECT_EQ(Content(M), std::string("abc\0\0", 5)) << "growing gives zeros";
    EXPECT_THROW(M.SetSize(int64_t(-1)), EStreamError);
    M.SetSize(int64_t(0));
    EXPECT_EQ(M.Memory(), nullptr);
}

TEST(ClassesStreamMemoryTest, GrowsAcrossManyWrites) {
    TMemoryStream M;
    std::string Expected;
    // Many small writes force the buffer to grow repeatedly; comparing the whole content shows
    // that nothing is lost or moved on the way.
    for (int I = 0; I < 5000; ++I) {
        std::string Piece = std::to_string(I) + ",";
        WriteText(M, Piece);
        Expected += Piece;
    }
    EXPECT_EQ(Content(M), Expected);
    EXPECT_GE(M.Capacity(), M.Size());
}

TEST(ClassesStreamMemoryTest, RefusesSizesBeyond32Bits) {
    TMemoryStream M;
    // Taking a position of 2 to the power 33 is allowed by itself. The write there would need a
    // size beyond 32 bits, so it throws and leaves the stream empty.
    M.SetPosition(int64_t(1) << 33);
    EXPECT_THROW(M.Write("x", 1), EStreamError);
    EXPECT_EQ(M.Size(), 0);
}

TEST(ClassesStreamMemoryTest, ClearLoadAndSave) {
    TMemoryStream A, B;
    WriteText(A, "payload");
    A.SetPosition(3);
    // Loading takes the whole source and not just what follows position 3, and it leaves the
    // source at its end.
    B.LoadFromStream(&A);
    EXPECT_EQ(Content(B), "payload");
    EXPECT_EQ(A.Position(), 7);
    TMemoryStream C;
    B.SaveToStream(&C);
    EXPECT_EQ(Content(C), "payload");
    C.Clear();
    EXPECT_EQ(C.Size(), 0);
    EXPECT_EQ(C.Position(), 0);
}

TEST(ClassesStreamTest, ReadBufferAndCopyFrom) {
    TMemoryStream Src, Dst;
    WriteText(Src, "0123456789");
    char Buf[4];
    Src.SetPosition(8);
    EXPECT_THROW(Src.ReadBuffer(Buf, 4), EReadError);
    try {
        // One byte is left at position 9, so asking for two has to fail.
        Src.SetPosition(9);
        Src.ReadBuffer(Buf, 2);
        ADD_FAILURE() << "no read error";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "Stream read error");
    }
    Src.SetPosition(5);
    EXPECT_EQ(Dst.CopyFrom(&Src, 0), 10) << "count 0 copies everything from the start";
    EXPECT_EQ(Content(Dst), "0123456789");
    // A count other than 0 copies from the current position: three bytes from 2 are "234", added
    // to the earlier ten.
    Src.SetPosition(2);
    EXPECT_EQ(Dst.CopyFrom(&Src, 3), 3);
    EXPECT_EQ(Content(Dst), "0123456789234");
    // The source stands at 5 with five bytes left, so a copy of 100 cannot be completed and
    // throws.
    EXPECT_THROW(Dst.CopyFrom(&Src, 100), EReadError);
}

// A stream that only knows the 32-bit seek, as descendants of the base do.
class Seek32Only : public TStream {
public:
    using TStream::Seek;
    int32_t Read(void*, int32_t) override { return 0; }
    // Keeps no data and just moves the counters, which is enough for testing size and position.
    int32_t Write(const void*, int32_t Count) override {
        FSize += Count;
        FPos += Count;
        return Count;
    }
    int32_t Seek(int32_t Offset, uint16_t Origin) override {
        if (Origin == soFromBeginning)
            FPos = Offset;
        if (Origin == soFromCurrent)
            FPos += Offset;
        if (Origin == soFromEnd)
            FPos = FSize + Offset;
        ++Calls;
        return FPos;
    }
    int32_t FSize = 0, FPos = 0, Calls = 0;
};

TEST(ClassesStreamTest, BaseFormsForwardToTheOverriddenSeek) {
    Seek32Only S;
    S.Write("abcd", 4);
    S.Seek(int32_t(1), soFromBeginning);
    EXPECT_EQ(S.Size(), 4) << "size is found by seeking to the end";
    EXPECT_EQ(S.Position(), 1) << "and the position is put back";
    EXPECT_EQ(S.Seek(int64_t(2), soCurrent), 3);
    // The base class passes a 64-bit seek on to the 32-bit one, so an offset that does not fit has
    // to be refused rather than cut off.
    EXPECT_THROW(S.Seek(int64_t(1) << 40, soBeginning), EStreamError);
    S.SetSize(int64_t(1));  // the base setter does nothing
    EXPECT_EQ(S.Size(), 4);
}

class ClassesStreamFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array is needed, because mkdtemp replaces the X characters in place with the
        // name it has chosen.
        char Tmpl[] = "/tmp/slx-filestream-XXXXXX";
        ASSERT_NE(::mkdtemp(Tmpl), nullptr);
        FDir = Tmpl;
    }
    void TearDown() override { fs::remove_all(FDir); }
    std::string FDir;
};

TEST_F(ClassesStreamFileTest, CreateWriteReopenReadAndResize) {
    std::string Name = FDir + "/data.bin";
    {
        // The inner block closes the file before it is opened again for reading.
        TFileStream F(Name, fmCreate);
        WriteText(F, "hello world");
        EXPECT_EQ(F.Size(), 11);
        F.SetSize(int64_t(5));
        EXPECT_EQ(F.Position(), 5) << "a position past the new end moves to it";
    }
    TFileStream R(Name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(R.Size(), 5);
    char Buf[16] = {};
    EXPECT_EQ(R.Read(Buf, 16), 5);
    EXPECT_EQ(std::string(Buf), "hello");
    // Unlike the memory stream, the file stream refuses a position before the start and an unknown
    // origin, and returns -1 for both.
    EXPECT_EQ(R.Seek(int64_t(-1), soBeginning), -1);
    EXPECT_EQ(R.Seek(int32_t(0), 9), -1);
    EXPECT_EQ(R.Write("x", 1), 0) << "a read-only file takes no writes";

    TMemoryStream M;
    // The reader R still has the file open here; it denies others writing but not reading.
    M.LoadFromFile(Name);
    EXPECT_EQ(Content(M), "hello");
    M.SaveToFile(FDir + "/copy.bin");
    EXPECT_EQ(fs::file_size(FDir + "/copy.bin"), 5u);
}

TEST_F(ClassesStreamFileTest, FailuresNameTheFileAndTheReason) {
    try {
        TFileStream F(FDir + "/missing.bin", fmOpenRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(),
                  "Cannot open file \"" + FDir + "/missing.bin\". No such file or directory");
    }
    try {
        // Creating a file does not create the folders above it.
        TFileStream F(FDir + "/no/such/folder.bin", fmCreate);
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), "Cannot create file \"" + FDir +
                                   "/no/such/folder.bin\". No such file or directory");
    }
    EXPECT_THROW(TFileStream(FDir, fmOpenRead), EFOpenError) << "a folder is no file";
}

}  // namespace
