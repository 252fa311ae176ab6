// The form filer for properties that objects define themselves: a binary
// property written only when it differs from the ancestor, and read back.
#include <gtest/gtest.h>

#include "platform/vcl/Filer.h"
#include "platform/vcl/Graphics.h"

namespace {

using namespace vcl;

// A persistent object with a list of numbers stored as the binary property "Data".
class TNumbers : public TPersistent {
public:
    std::vector<int32_t> Items;

protected:
    // Decides whether "Data" is stored at all. With an ancestor of the same type the lists are
    // compared; without one, or with one of another type, only a non-empty list is written. A list
    // emptied against a filled ancestor therefore still counts as data.
    void DefineProperties(TFiler* Filer) override {
        TPersistent::DefineProperties(Filer);
        auto* Ancestor = dynamic_cast<TNumbers*>(Filer->Ancestor());
        bool HasData = Ancestor ? Ancestor->Items != Items : !Items.empty();
        Filer->DefineBinaryProperty(
            "Data", [this](TStream* S) { Read(S); }, [this](TStream* S) { Write(S); }, HasData);
    }

private:
    void Read(TStream* S) {
        Items.clear();
        int32_t V = 0;
        // No item count is stored, so reading goes on until fewer than four bytes are left in the
        // stream.
        while (S->Read(&V, 4) == 4)
            Items.push_back(V);
    }
    void Write(TStream* S) {
        for (int32_t V : Items)
            S->WriteBuffer(&V, 4);
    }
};

std::string Written(TNumbers& N, TNumbers* Ancestor = nullptr) {
    TMemoryStream M;
    TWriter W(&M);
    W.SetAncestor(Ancestor);
    W.WriteProperties(&N);
    // The size is passed explicitly because the data contains zero bytes.
    return std::string(static_cast<const char*>(M.Memory()), size_t(M.Size()));
}

TEST(FilerPropertiesTest, BinaryPropertyRoundTrips) {
    TNumbers N;
    N.Items = {1, -2, 70000};
    std::string S = Written(N);
    // Name length, name, then the type byte of a binary value. The literal is split because "D"
    // would otherwise be read as part of the hex escape.
    EXPECT_EQ(S.substr(0, 6), std::string("\x04"
                                          "Data\x0A",
                                          6));
    // Name length, name, type byte, four-byte data size, three numbers of four bytes each, and the
    // closing zero: 23 bytes.
    EXPECT_EQ(S.size(), 1 + 4 + 1 + 4 + 12 + 1u);
    TMemoryStream M;
    M.WriteBuffer(S.data(), int32_t(S.size()));
    M.SetPosition(0);
    TNumbers Back;
    TReader R(&M);
    R.ReadProperties(&Back);
    EXPECT_EQ(Back.Items, N.Items);
    // The reader has also consumed the closing zero, so it stands where a following object would
    // begin.
    EXPECT_EQ(M.Position(), M.Size());
}

TEST(FilerPropertiesTest, NothingIsWrittenWhenEqualToTheAncestorOrEmpty) {
    TNumbers N, Same, Other;
    EXPECT_EQ(Written(N), std::string(1, '\0'));  // empty, no ancestor
    N.Items = {5};
    Same.Items = {5};
    EXPECT_EQ(Written(N, &Same), std::string(1, '\0'));
    EXPECT_GT(Written(N, &Other).size(), 1u);
    TNumbers Empty;
    EXPECT_GT(Written(Empty, &Same).size(), 1u);  // emptied against a filled ancestor
}

TEST(FilerPropertiesTest, UnknownOrTruncatedPropertiesRaiseReadErrors) {
    TNumbers N;
    N.Items = {1, 2};
    // Two numbers give 19 bytes. Dropping five removes the closing zero and the second number,
    // while the stored size still promises eight bytes of data.
    std::string S = Written(N);
    struct Case {
        std::string Bytes;
        const char* What;
    } Cases[] = {{std::string("\x05"
                              "Other\x0A\0\0\0\0\0",
                              11),
                  "unknown name"},
                 {S.substr(0, S.size() - 5), "cut inside the value"},
                 {S.substr(0, 3), "cut inside the name"}};
    for (const Case& C : Cases) {
        TMemoryStream M;
        M.WriteBuffer(C.Bytes.data(), int32_t(C.Bytes.size()));
        M.SetPosition(0);
        TNumbers Back;
        TReader R(&M);
        EXPECT_THROW(R.ReadProperties(&Back), EReadError) << C.What;
    }
}

TEST(FilerPropertiesTest, GraphicsPersistThemselvesThroughStreams) {
    TBitmap B;
    B.SetData({1, 2, 3});
    // Going through the base pointer makes the cast a runtime question, as it is for code that
    // only knows a TPersistent.
    TPersistent* AsPersistent = &B;
    auto* P = dynamic_cast<IStreamPersist*>(AsPersistent);
    ASSERT_NE(P, nullptr);
    TMemoryStream M;
    P->SaveToStream(&M);
    EXPECT_EQ(M.Size(), 3);
    TStringList L;
    TPersistent* Other = &L;
    EXPECT_EQ(dynamic_cast<IStreamPersist*>(Other), nullptr);
}

}  // namespace
