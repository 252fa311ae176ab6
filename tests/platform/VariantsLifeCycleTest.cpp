// Copies, moves, assignments and clean-up of Variants of every kind: scalars,
// texts held in place and on the heap, arrays, Null and Empty.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Variants.h"

using namespace vcl;

namespace {

// A value's type and contents, arrays element by element.
std::string Describe(const Variant& V) {
    // The type name leads the text, so values that read alike but differ in type stay apart: the
    // number 1 gives "Integer:1", the text "1" gives "String:1". The tests below compare these
    // strings instead of using operator==, which treats 1 and "1" as equal.
    std::string S = VarTypeAsText(VarType(V)) + ":";
    if (VarIsArray(V)) {
        S += "[";
        // The bounds come from the array itself, since not every array here starts at 0. Nested
        // arrays are described by recursion, and an array without elements skips the loop and
        // gives "[]".
        for (int I = VarArrayLowBound(V, 1); I <= VarArrayHighBound(V, 1); ++I)
            S += Describe(V.GetElement(I)) + ",";
        return S + "]";
    }
    // Null has to stop at its type name because AsString raises an error for it. Empty may go on,
    // as its text is "".
    return VarIsNull(V) ? S : S + V.AsString();
}

// At 100 characters this is far past the 13 that Kinds() uses as the in-place limit, so copies and
// moves of it exercise the heap form.
const std::string kLong(100, 'L');

// Make builds a new value on each call, so a test may move from, clear or overwrite what it gets
// without affecting later users of the same kind.
struct Kind {
    const char* Name;
    std::function<Variant()> Make;
};

// The list is built on the first call and then shared by the tests that loop over it. A new entry
// extends those loops at once, and the pair test grows with the square of the count: 17 kinds give
// 289 pairs.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> List = {
        {"Empty", [] { return Variant(); }},
        {"Null", [] { return Variant::Null(); }},
        {"Integer", [] { return Variant(-7); }},
        {"Int64", [] { return Variant(1LL << 40); }},
        {"Double", [] { return Variant(2.5); }},
        {"Date", [] { return Variant(TDateTime(45000.5)); }},
        {"Currency", [] { return Variant(Currency::FromScaled(12345)); }},
        {"Boolean", [] { return Variant(true); }},
        {"empty text", [] { return Variant(""); }},
        {"short text", [] { return Variant("row 12345"); }},
        {"text at the in-place limit", [] { return Variant(std::string(13, 'a')); }},
        {"text one past it", [] { return Variant(std::string(14, 'b')); }},
        {"long text", [] { return Variant(kLong); }},
        {"short OleStr", [] { return Variant::OleStr("ole"); }},
        {"long OleStr", [] { return Variant::OleStr(kLong); }},
        {"byte array",
         [] {
             // The lower bound is 1 and just the middle element is set, so the contents are 0,
             // 200, 0. A copy that assumed arrays start at 0 would show up in the text.
             Variant V = VarArrayCreate(1, 3, varByte);
             V.PutElement(2, Variant(200));
             return V;
         }},
        {"variant array",
         [] {
             // Mixes a heap text, an in-place text and a nested array that holds a Null, so
             // copying and clean-up have to work at two levels.
             return VarArrayOf({1, kLong, "short", VarArrayOf({Variant::Null(), 2.5})});
         }},
    };
    return List;
}

TEST(VariantsLifeCycleTest, CopyAndMoveConstructionKeepTheValue) {
    for (const Kind& K : Kinds()) {
        SCOPED_TRACE(K.Name);
        Variant Source = K.Make();
        // Recorded before the copy and the move, so the later checks compare with the original
        // contents and not with whatever those steps left behind.
        const std::string Want = Describe(Source);

        Variant Copy(Source);
        EXPECT_EQ(Describe(Copy), Want);
        EXPECT_EQ(Describe(Source), Want) << "the source of a copy stays as it was";

        Variant Moved(std::move(Source));
        EXPECT_EQ(Describe(Moved), Want);
        // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from Variant is Empty
        EXPECT_TRUE(VarIsEmpty(Source));
        // Copy owns its own contents, so it can still supply the value after Source has been
        // emptied.
        Source = Copy;  // a moved-from Variant can be used again
        EXPECT_EQ(Describe(Source), Want);
    }
}

// From is what the target holds before the assignment and To is what it receives. The pairs cover
// every change of storage, such as a heap text replaced by a number or an array replaced by an
// in-place text, where the old contents must be released and the new ones set up.
TEST(VariantsLifeCycleTest, AssignmentAcrossEveryPairOfKinds) {
    for (const Kind& From : Kinds()) {
        for (const Kind& To : Kinds()) {
            SCOPED_TRACE(std::string(From.Name) + " <- " + To.Name);
            const std::string Want = Describe(To.Make());

            Variant Target = From.Make();
            // Being const, Source can only be copied from, never moved from. The second half of
            // the loop uses non-const values for the move.
            const Variant Source = To.Make();
            Target = Source;
            EXPECT_EQ(Describe(Target), Want);
            EXPECT_EQ(Describe(Source), Want);

            // Both values are made anew, so the move starts from the same state as the copy did
            // and does not depend on its result.
            Variant MoveTarget = From.Make();
            Variant MoveSource = To.Make();
            MoveTarget = std::move(MoveSource);
            EXPECT_EQ(Describe(MoveTarget), Want);
            // NOLINTNEXTLINE(bugprone-use-after-move)
            EXPECT_TRUE(VarIsEmpty(MoveSource));

            // Assigning back the other way, into the moved-from value.
            MoveSource = From.Make();
            EXPECT_EQ(Describe(MoveSource), Describe(From.Make()));
        }
    }
}

// An assignment that released its old contents before reading the source would lose the text or
// the elements here, because the two are one object.
TEST(VariantsLifeCycleTest, SelfAssignmentKeepsTheValue) {
    for (const Kind& K : Kinds()) {
        SCOPED_TRACE(K.Name);
        Variant V = K.Make();
        const std::string Want = Describe(V);
        Variant& Alias = V;
        V = Alias;
        EXPECT_EQ(Describe(V), Want);
        // Moving a value onto itself must keep it, although a move into another Variant leaves the
        // source Empty.
        V = std::move(Alias);
        EXPECT_EQ(Describe(V), Want);
    }
}

TEST(VariantsLifeCycleTest, ClearEmptiesEveryKind) {
    for (const Kind& K : Kinds()) {
        SCOPED_TRACE(K.Name);
        Variant V = K.Make();
        V.Clear();
        EXPECT_TRUE(VarIsEmpty(V));
        EXPECT_EQ(VarType(V), varEmpty);
        // Empty converts to an empty text without an error, which also tells it apart from Null.
        EXPECT_EQ(V.AsString(), "");
        // The second call meets a value that is already Empty and must leave it usable, as the
        // assignment after it shows.
        V.Clear();
        V = K.Make();
        EXPECT_EQ(Describe(V), Describe(K.Make()));
    }
}

// Growth makes the vector relocate its elements several times on the way to 340 values (20 rounds
// of 17 kinds), so each kind has to survive being moved to new memory.
TEST(VariantsLifeCycleTest, VectorsOfMixedKindsSurviveGrowth) {
    std::vector<Variant> Values;
    std::vector<std::string> Want;
    for (int Round = 0; Round < 20; ++Round)
        for (const Kind& K : Kinds()) {
            Values.push_back(K.Make());
            Want.push_back(Describe(Values.back()));
        }
    // Removes 37 values and shifts the rest down over them. As 37 is two rounds of 17 plus 3, the
    // values land on slots of another kind: slot 3 held an Int64 and receives element 40, a
    // Currency. Want drops the same range, so the indexes still match.
    Values.erase(Values.begin() + 3, Values.begin() + 40);
    Want.erase(Want.begin() + 3, Want.begin() + 40);
    for (size_t I = 0; I < Values.size(); ++I)
        EXPECT_EQ(Describe(Values[I]), Want[I]) << "element " << I;
}

// ---------------------------------------------------------------- texts

TEST(VariantsLifeCycleTest, TextsOfEveryLengthAroundTheInPlaceLimit) {
    // Covers every length from 0 to four past kShortText, so both forms of storage and the step
    // between them are tested, plus one text far beyond the limit.
    std::vector<size_t> Lengths;
    for (size_t Len = 0; Len <= Variant::kShortText + 4; ++Len)
        Lengths.push_back(Len);
    Lengths.push_back(300);
    for (size_t Len : Lengths) {
        for (TVarType Type : {varString, varOleStr}) {
            SCOPED_TRACE("length " + std::to_string(Len) + " type " + VarTypeAsText(Type));
            // Indexes 3, 10, 17 and so on become NUL, so a text of five bytes is a, b, c, NUL, e.
            // Code that measured the text as a C string would stop after "abc".
            std::string Text;
            for (size_t I = 0; I < Len; ++I)
                Text += char(I % 7 == 3 ? '\0' : 'a' + I % 26);  // NUL bytes are text too
            const Variant V = Type == varString ? Variant(Text) : Variant::OleStr(Text);
            EXPECT_EQ(VarType(V), Type);
            EXPECT_EQ(V.AsString(), Text);
            EXPECT_EQ(VarToStr(V), Text);
            EXPECT_EQ(Variant(std::string_view(Text)).AsString(), Text);

            Variant Copy = V;
            EXPECT_EQ(Copy.AsString(), Text);
            EXPECT_TRUE(Copy == V);
            Variant Other = V;
            // One character longer than V, so at a length of exactly kShortText the new text no
            // longer fits in place and Other has to switch to the heap.
            Other = Variant(Text + "x");
            EXPECT_FALSE(Other == V);
            EXPECT_EQ(Other.AsString(), Text + "x");

            // Changing between the two text types keeps all bytes, NULs included, and the results
            // still compare as equal because equality looks at the text and not at the type.
            const Variant Cast = VarAsType(V, Type == varString ? varOleStr : varString);
            EXPECT_EQ(Cast.AsString(), Text);
            EXPECT_TRUE(Cast == V);
        }
    }
}

// A NUL character is a text of length 1, not an empty one, and a null pointer gives an empty
// String and not Null.
TEST(VariantsLifeCycleTest, TextConstructorsAndZeroValues) {
    EXPECT_EQ(Variant('x').AsString(), "x");
    EXPECT_EQ(Variant('\0').AsString(), std::string(1, '\0'));
    EXPECT_EQ(Variant(static_cast<const char*>(nullptr)).AsString(), "");
    EXPECT_EQ(VarType(Variant(static_cast<const char*>(nullptr))), varString);
    EXPECT_EQ(Variant(std::string_view()).AsString(), "");
    for (TVarType Type : {varString, varOleStr}) {
        // FromType gives the zero value of a type, which for both text types is an empty text that
        // keeps the requested type.
        const Variant Zero = Variant::FromType(Type);
        EXPECT_EQ(VarType(Zero), Type);
        EXPECT_EQ(Zero.AsString(), "");
        EXPECT_TRUE(Zero == Variant(""));
    }
    // Long texts still convert as numbers, dates and Booleans.
    const std::string Padded = std::string(20, ' ') + "42" + std::string(20, ' ');
    EXPECT_EQ(Variant(Padded).AsInteger(), 42);
    // The text has 31 digits but the value is 7, so the conversion must judge the range by the
    // value and not by the number of digits.
    EXPECT_EQ(Variant(std::string(30, '0') + "7").AsInt64(), 7);
    EXPECT_DOUBLE_EQ(Variant(std::string(30, '0') + "2.5").AsDouble(), 2.5);
    EXPECT_TRUE(Variant(std::string(20, ' ') + "True").AsBoolean());
    EXPECT_TRUE(Variant(std::string(30, '0') + "42") == Variant(42));
}

// ---------------------------------------------------------------- arrays

TEST(VariantsLifeCycleTest, ArrayCopiesAreDeep) {
    Variant Bytes = VarArrayCreate(0, 3, varByte);
    std::memcpy(VarArrayLock(Bytes), "\x01\x02\x03\x04", 4);
    // A copy of a locked array is a new, unlocked one.
    Variant Copy = Bytes;
    // Resizing Copy works while Bytes still raises the locked error, so the lock taken above
    // belongs to Bytes alone.
    VarArrayRedim(Copy, 5);
    EXPECT_THROW(VarArrayRedim(Bytes, 5), EVariantArrayLockedError);
    VarArrayUnlock(Bytes);
    // Writes straight into the memory of Copy. If the two shared their bytes, the first element of
    // Bytes would now read 255 instead of 1.
    static_cast<uint8_t*>(VarArrayLock(Copy))[0] = 0xFF;
    VarArrayUnlock(Copy);
    EXPECT_EQ(Bytes.GetElement(0).AsInteger(), 1);
    EXPECT_EQ(Copy.GetElement(0).AsInteger(), 0xFF);
    EXPECT_EQ(VarArrayHighBound(Bytes, 1), 3);

    Variant Inner = VarArrayOf({kLong, "in"});
    Variant Outer = VarArrayOf({Inner, 1});
    // Starts with a heap text, so the assignment also has to replace existing contents before it
    // takes on the nested array.
    Variant Assigned = Variant(kLong);
    Assigned = Outer;
    // Element is a separate Variant. Changing it does not reach Assigned until PutElement writes
    // it back, and neither step may reach Outer or Inner.
    Variant Element = Assigned.GetElement(0);
    Element.PutElement(0, Variant("changed"));
    Assigned.PutElement(0, Element);
    EXPECT_EQ(Outer.GetElement(0).GetElement(0).AsString(), kLong);
    EXPECT_EQ(Assigned.GetElement(0).GetElement(0).AsString(), "changed");
    EXPECT_EQ(Inner.GetElement(0).AsString(), kLong);
}

TEST(VariantsLifeCycleTest, VarArrayOfCopiesItsValues) {
    std::vector<Variant> Values = {Variant(1), Variant(kLong), Variant::Null(), VarArrayOf({"in"})};
    // The same four values go in once as a vector and once as a braced list, and both forms must
    // give the same array.
    for (const Variant& A :
         {VarArrayOf(Values), VarArrayOf({Values[0], Values[1], Values[2], Values[3]})}) {
        EXPECT_EQ(VarType(A), varArray | varVariant);
        EXPECT_EQ(VarArrayLowBound(A, 1), 0);
        EXPECT_EQ(Describe(A), "Array Variant:[Integer:1,String:" + kLong +
                                   ",Null:,Array Variant:[String:in,],]");
    }
    Variant A = VarArrayOf(Values);
    // Independence is checked in both directions: changing Values leaves the array alone, and
    // replacing element 3 of the array leaves Values[3] an array.
    Values[1] = Variant("changed");
    EXPECT_EQ(A.GetElement(1).AsString(), kLong);
    A.PutElement(3, Variant(2));
    EXPECT_TRUE(VarIsArray(Values[3]));
    // Without values the result is still a Variant array, not an Empty value. Its bounds are 0 and
    // -1, so a loop from low to high does not run.
    for (const Variant& Empty : {VarArrayOf({}), VarArrayOf(std::vector<Variant>())}) {
        EXPECT_EQ(VarType(Empty), varArray | varVariant);
        EXPECT_EQ(VarArrayLowBound(Empty, 1), 0);
        EXPECT_EQ(VarArrayHighBound(Empty, 1), -1);
    }
}

TEST(VariantsLifeCycleTest, ArraysGrowAndShrinkWithTheirElements) {
    // The lower bound stays 2 throughout, since VarArrayRedim moves just the upper one. Going from
    // 3 to 40 turns 2 elements into 39.
    Variant V = VarArrayCreate(2, 3, varVariant);
    V.PutElement(2, Variant(kLong));
    V.PutElement(3, VarArrayOf({kLong}));
    VarArrayRedim(V, 40);
    EXPECT_EQ(V.GetElement(2).AsString(), kLong);
    EXPECT_EQ(V.GetElement(3).GetElement(0).AsString(), kLong);
    EXPECT_TRUE(VarIsEmpty(V.GetElement(40)));
    VarArrayRedim(V, 2);  // drops the nested array and its text
    EXPECT_EQ(VarArrayHighBound(V, 1), 2);
    // An upper bound one below the lower bound leaves an array without elements, so index 2, valid
    // until now, is out of range.
    VarArrayRedim(V, 1);
    EXPECT_EQ(VarArrayHighBound(V, 1), 1);
    EXPECT_THROW(V.GetElement(2), EVariantBadIndexError);

    // In a typed array the slots added by a resize already have the element type, and a number
    // written to one is stored as its text.
    Variant Texts = VarArrayCreate(0, 0, varOleStr);
    VarArrayRedim(Texts, 2);
    EXPECT_EQ(VarType(Texts.GetElement(2)), varOleStr);
    Texts.PutElement(1, Variant(7));
    EXPECT_EQ(VarType(Texts.GetElement(1)), varOleStr);
    EXPECT_EQ(Texts.GetElement(1).AsString(), "7");
}

// ---------------------------------------------------------------- errors

TEST(VariantsLifeCycleTest, FailuresLeaveTheValueIntact) {
    for (const Kind& K : Kinds()) {
        SCOPED_TRACE(K.Name);
        Variant V = K.Make();
        const std::string Want = Describe(V);
        // The attempts run in order on the same V. Some succeed for some kinds, such as AsInteger
        // on an Integer, so no error is demanded; what counts is that V reads the same after each.
        // Index 99 lies outside both arrays, and -5 is too low an upper bound for either.
        const std::vector<std::function<void()>> Attempts = {
            [&] { (void)V.AsInteger(); },  [&] { (void)V.AsInt64(); },
            [&] { (void)V.AsDouble(); },   [&] { (void)V.AsDate(); },
            [&] { (void)V.AsCurrency(); }, [&] { (void)V.AsBoolean(); },
            [&] { (void)V.AsString(); },   [&] { (void)VarAsType(V, varSmallint); },
            [&] { V.PutElement(99, 1); },  [&] { (void)V.GetElement(99); },
            [&] { VarArrayRedim(V, -5); }, [&] { (void)VarArrayLock(V); },
        };
        for (const auto& Attempt : Attempts) {
            try {
                Attempt();
            } catch (const EVariantError&) {
            }
            EXPECT_EQ(Describe(V), Want);
        }
        // The last attempt succeeds for the byte array alone and leaves it locked, so the lock has
        // to be given back here.
        if (VarIsArray(V) && VarType(V) == (varArray | varByte))
            VarArrayUnlock(V);
        // Still a sound value: copies, moves and drops cleanly.
        Variant Copy = V;
        Variant Moved = std::move(Copy);
        EXPECT_EQ(Describe(Moved), Want);
    }
}

TEST(VariantsLifeCycleTest, FailedElementWritesKeepTheOldElement) {
    // Smallint ends at 32767, so 100000 is a number out of range, while the long text is no number
    // at all. The two raise different errors, and both leave the 5 in place.
    Variant Ints = VarArrayCreate(0, 1, varSmallint);
    Ints.PutElement(0, Variant(5));
    EXPECT_THROW(Ints.PutElement(0, Variant(100000)), EVariantOverflowError);
    EXPECT_THROW(Ints.PutElement(0, Variant(kLong)), EVariantTypeCastError);
    EXPECT_EQ(Describe(Ints.GetElement(0)), "Smallint:5");

    Variant Texts = VarArrayOf({kLong});
    EXPECT_THROW(Texts.PutElement(1, Variant(1)), EVariantBadIndexError);
    EXPECT_EQ(Texts.GetElement(0).AsString(), kLong);

    try {
        // All 64 bits set is 18446744073709551615, above the Int64 maximum of 9223372036854775807.
        // The constructor itself raises the error, so the next line runs only if it fails to.
        Variant Huge(~0UL);
        ADD_FAILURE() << "no overflow for " << Describe(Huge);
    } catch (const EVariantOverflowError& E) {
        EXPECT_EQ(E.Message(),
                  "Overflow while converting an unsigned 64-bit value into type (Int64)");
    }
    try {
        Variant Target(kLong);
        // FromType raises the error before the assignment begins. The code appears in decimal in
        // the message: 0x0F00 is 3840.
        Target = Variant::FromType(0x0F00);
        ADD_FAILURE() << "no error for an unknown type code";
    } catch (const EVariantInvalidArgError& E) {
        EXPECT_EQ(E.Message(), "Invalid variant type (3840)");
    }
}

}  // namespace
