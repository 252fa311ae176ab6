// Column and variable descriptors: layout, lookup, ownership, the value buffer.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/SolenFieldDefs.h"

using namespace slx;

namespace {

// The size is set only after the append, so a descriptor's offset has to come from the sizes its
// predecessors hold by then, not from values known when they were added. The list owns the
// returned pointer; callers just look through it.
TSolenFieldDef* AddSized(TSolenFieldDefs& Defs, const std::string& Name, int32_t Size,
                         TSolenFieldTypes Type = stString) {
    TSolenFieldDef* Def = Defs.AddFieldDef(Name);
    Def->SetSize(Size);
    Def->SetFieldType(Type);
    return Def;
}

TEST(SolenFieldDefsTest, OffsetsTileTheRow) {
    // Columns are packed without padding: the last layout gives offsets 0, 258, 262, 270, 278 and
    // 279 and a row of 281. A column of size 0 takes a number but no room, so {0, 8, 0, 3} gives
    // offsets 0, 0, 8, 8 and a row of 11.
    const std::vector<std::vector<int32_t>> Layouts = {
        {4, 9, 2}, {1}, {0, 8, 0, 3}, {258, 4, 8, 8, 1, 2}};
    for (const auto& Sizes : Layouts) {
        TSolenFieldDefs Defs;
        int32_t Expected = 0;
        for (std::size_t I = 0; I < Sizes.size(); ++I) {
            TSolenFieldDef* Def = AddSized(Defs, "c" + std::to_string(I), Sizes[I]);
            EXPECT_EQ(Def->FieldNo(), int32_t(I));
            EXPECT_EQ(Def->Offset(), Expected);
            EXPECT_EQ(Def->Owner(), &Defs);
            // Advanced after the checks, so inside the loop it is the sum of the earlier sizes and
            // after the loop the size of the whole row.
            Expected += Sizes[I];
        }
        EXPECT_EQ(Defs.Size(), Expected);
        EXPECT_EQ(Defs.GetCount(), int32_t(Sizes.size()));
    }
}

TEST(SolenFieldDefsTest, GivenOffsetsOf4_9_2) {
    TSolenFieldDefs Defs;
    AddSized(Defs, "a", 4);
    AddSized(Defs, "b", 9);
    AddSized(Defs, "c", 2);
    EXPECT_EQ(Defs.GetItem(0)->Offset(), 0);
    EXPECT_EQ(Defs.GetItem(1)->Offset(), 4);
    EXPECT_EQ(Defs.GetItem(2)->Offset(), 13);
    EXPECT_EQ(Defs.Size(), 15);
}

TEST(SolenFieldDefsTest, NewDescriptorStartsBlank) {
    TSolenFieldDefs Defs;
    // Added directly, because AddSized would overwrite the size and type this test looks at.
    TSolenFieldDef* Def = Defs.AddFieldDef("x");
    EXPECT_EQ(Def->Name(), "x");
    EXPECT_EQ(Def->FieldType(), stUnknown);
    EXPECT_EQ(Def->ExtType(), 0);
    EXPECT_EQ(Def->Size(), 0);
    EXPECT_EQ(Def->Length(), 0);
    EXPECT_EQ(Def->Precision(), 0);
    EXPECT_EQ(Def->Decimals(), 0);
    EXPECT_FALSE(Def->Nulls());
    EXPECT_EQ(Def->KeyIndicator(), kiRegularField);
}

TEST(SolenFieldDefsTest, GetItemOutsideTheListIsNone) {
    TSolenFieldDefs Defs;
    EXPECT_EQ(Defs.GetItem(0), nullptr);
    AddSized(Defs, "a", 4);
    AddSized(Defs, "b", 4);
    // With two items the valid range is 0 to 1, so -1 and 2 are the nearest misses on either side.
    for (int32_t Index : {-1, 2, 100, -100})
        EXPECT_EQ(Defs.GetItem(Index), nullptr) << Index;
    EXPECT_NE(Defs.GetItem(1), nullptr);
}

TEST(SolenFieldDefsTest, LookupIgnoresCaseAndTakesTheFirst) {
    TSolenFieldDefs Defs;
    AddSized(Defs, "ID", 4);
    TSolenFieldDef* Name = AddSized(Defs, "NAME", 10);
    AddSized(Defs, "name", 10);
    TSolenFieldDef* Umlaut = AddSized(Defs, "\xc4rger", 4);  // Windows-1252 A-umlaut
    struct {
        // "NAME" and "name" are the same key, so the one added first, index 1, wins whatever the
        // spelling. The folding also covers bytes above ASCII (0xE4 finds 0xC4), and "nam" shows
        // that a prefix is no match.
        const char* Key;
        int32_t Index;
    } Cases[] = {{"name", 1},     {"Name", 1},     {"NAME", 1}, {"id", 0},
                 {"\xe4rger", 3}, {"missing", -1}, {"", -1},    {"nam", -1}};
    for (const auto& C : Cases)
        EXPECT_EQ(Defs.IndexOf(C.Key), C.Index) << C.Key;
    EXPECT_EQ(Defs.FieldByName("name"), Name);
    EXPECT_EQ(Defs.FieldByName("\xe4RGER"), Umlaut);
    EXPECT_EQ(Defs.FieldByName("missing"), nullptr);
}

TEST(SolenFieldDefsTest, FreeingADescriptorLeavesTheList) {
    TSolenFieldDefs Defs;
    AddSized(Defs, "a", 4);
    TSolenFieldDef* B = AddSized(Defs, "b", 4);
    TSolenFieldDef* C = AddSized(Defs, "c", 4);
    // The destructor has to take the descriptor out of its owner's list; otherwise the list would
    // be left with a dangling pointer.
    delete B;
    EXPECT_EQ(Defs.GetCount(), 2);
    // Position and number part here: C moves to index 1 but still answers 2 as its FieldNo, so the
    // number cannot serve as an index after a removal.
    EXPECT_EQ(Defs.GetItem(1), C);
    EXPECT_EQ(C->FieldNo(), 2);  // later items keep their numbers
    EXPECT_EQ(Defs.IndexOf("b"), -1);
    EXPECT_EQ(Defs.Size(), 8);
}

TEST(SolenFieldDefsTest, DescriptorWithOwnerJoinsItsList) {
    TSolenFieldDefs Defs;
    // No delete follows: passing an owner puts the descriptor into that list, which then frees it.
    auto* Def = new TSolenFieldDef(&Defs, "x");
    EXPECT_EQ(Defs.GetCount(), 1);
    EXPECT_EQ(Defs.GetItem(0), Def);
    EXPECT_EQ(Def->Owner(), &Defs);
    // Without owner it belongs to nobody.
    std::unique_ptr<TSolenFieldDef> Lone(new TSolenFieldDef(nullptr, "y"));
    EXPECT_EQ(Lone->Owner(), nullptr);
    EXPECT_EQ(Defs.GetCount(), 1);
}

TEST(SolenFieldDefsTest, ClearStartsTheLayoutAfresh) {
    TSolenFieldDefs Defs;
    AddSized(Defs, "a", 4);
    AddSized(Defs, "b", 8);
    Defs.Clear();
    EXPECT_EQ(Defs.GetCount(), 0);
    EXPECT_EQ(Defs.Size(), 0);
    // Unlike a single removal, Clear restarts the numbering. Had the old layout lived on, this
    // column would be number 2 at offset 12.
    TSolenFieldDef* Def = AddSized(Defs, "c", 2);
    EXPECT_EQ(Def->FieldNo(), 0);
    EXPECT_EQ(Def->Offset(), 0);
}

TEST(SolenFieldDefsTest, AnyBlobOnlyForMemoAndBlob) {
    TSolenFieldDefs Empty;
    EXPECT_FALSE(Empty.AnyBlob());
    // Walks the enumeration by value, from stUnknown up to stBlob, so a type added between them is
    // covered too and is expected not to count as a blob.
    for (int T = stUnknown; T <= stBlob; ++T) {
        TSolenFieldDefs Defs;
        // A plain column comes first, so AnyBlob has to look past the first item.
        AddSized(Defs, "id", 4, stInteger);
        AddSized(Defs, "x", 4, TSolenFieldTypes(T));
        EXPECT_EQ(Defs.AnyBlob(), T == stMemo || T == stBlob) << T;
    }
}

// With N of 0 or less this is true without reading P, so a check of the buffer size has to go with
// it.
bool AllZero(const uint8_t* P, int32_t N) {
    for (int32_t I = 0; I < N; ++I)
        if (P[I] != 0)
            return false;
    return true;
}

TEST(SolenFieldDefsVariablesTest, BufferIsZeroFilledAndSizedToTheRow) {
    TSolenVariableDefs Vars;
    AddSized(Vars, "?", 4, stInteger);
    AddSized(Vars, "?", 258, stString);
    AddSized(Vars, "?", 8, stFloat);
    // The buffer is sized by this call, made once all descriptors are in: 4 + 258 + 8 = 270.
    Vars.SetBufSize(Vars.Size());
    ASSERT_NE(Vars.Buffer(), nullptr);
    EXPECT_EQ(Vars.BufSize(), 270);
    EXPECT_TRUE(AllZero(Vars.Buffer(), Vars.BufSize()));

    // ClearBuffer zero-fills in place: the bound address stays.
    uint8_t* Address = Vars.Buffer();
    // Dirties every byte first, so that zeros afterwards can only come from ClearBuffer.
    std::memset(Address, 0xAB, 270);
    Vars.SetBound(true);
    Vars.ClearBuffer();
    EXPECT_EQ(Vars.Buffer(), Address);
    EXPECT_TRUE(AllZero(Vars.Buffer(), 270));
    EXPECT_TRUE(Vars.Bound());

    // A new size gives a fresh zero-filled block.
    Vars.SetBufSize(16);
    EXPECT_EQ(Vars.BufSize(), 16);
    EXPECT_TRUE(AllZero(Vars.Buffer(), 16));
}

TEST(SolenFieldDefsVariablesTest, NoBufferCases) {
    TSolenVariableDefs Vars;
    Vars.ClearBuffer();  // nothing to fill
    EXPECT_EQ(Vars.Buffer(), nullptr);
    // A real block is held first, so the null pointer after SetBufSize(0) shows that it was let
    // go.
    Vars.SetBufSize(8);
    Vars.SetBufSize(0);
    EXPECT_EQ(Vars.Buffer(), nullptr);
    EXPECT_EQ(Vars.BufSize(), 0);
    Vars.SetBufSize(-5);
    EXPECT_EQ(Vars.Buffer(), nullptr);
    EXPECT_EQ(Vars.BufSize(), 0);
}

TEST(SolenFieldDefsVariablesTest, ClearDropsDescriptorsBufferAndBinding) {
    TSolenVariableDefs Vars;
    AddSized(Vars, "?", 4, stInteger);
    Vars.SetBufSize(Vars.Size());
    Vars.SetBound(true);
    Vars.Clear();
    EXPECT_FALSE(Vars.Bound());
    EXPECT_EQ(Vars.Buffer(), nullptr);
    EXPECT_EQ(Vars.BufSize(), 0);
    EXPECT_EQ(Vars.GetCount(), 0);
}

TEST(SolenFieldDefsVariablesTest, ClearThroughTheBaseIsTheOverride) {
    auto Vars = std::make_unique<TSolenVariableDefs>();
    AddSized(*Vars, "?", 4, stInteger);
    Vars->SetBufSize(4);
    Vars->SetBound(true);
    // Clear must be virtual: called through the base, a plain method would drop the descriptors
    // and leave buffer and bound flag behind.
    TSolenFieldDefs* Base = Vars.get();
    Base->Clear();
    EXPECT_FALSE(Vars->Bound());
    EXPECT_EQ(Vars->Buffer(), nullptr);
    // Freed through the base with descriptors and buffer still held.
    AddSized(*Vars, "?", 4, stInteger);
    Vars->SetBufSize(4);
    // Ownership moves to a base pointer, so the destructor must be virtual for the buffer to be
    // freed as well. No expectation follows; the destruction itself is the test.
    std::unique_ptr<TSolenFieldDefs> Owned(Vars.release());
    Owned.reset();
}

}  // namespace
