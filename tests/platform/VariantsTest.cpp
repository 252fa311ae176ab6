#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/vcl/Variants.h"

using namespace vcl;

namespace {

Variant ByteArray(std::initializer_list<uint8_t> Bytes) {
    // The size becomes an int before 1 is taken off, so an empty list gives the upper bound -1,
    // which VarArrayCreate accepts as an array without elements. In an unsigned type the
    // subtraction would wrap round.
    Variant V = VarArrayCreate(0, int(Bytes.size()) - 1, varByte);
    int I = 0;
    for (uint8_t B : Bytes)
        V.PutElement(I++, Variant(B));
    return V;
}

// The codes are written as plain numbers on purpose of the check: comparing with the named
// constants would still pass if one of the constants changed its value.
TEST(VariantsTypesTest, ConstructorsGiveThePlatformTypeCodes) {
    struct Case {
        const char* Name;
        Variant V;
        TVarType Code;
    };
    // Each C++ type must pick its own constructor; signed char, unsigned char and short must not
    // all turn into an int. The array codes combine a flag with the element type: 0x2011 is 0x2000
    // plus 0x11, the byte code 17.
    const std::vector<Case> Cases = {
        {"Empty", Variant(), 0},
        {"Null", Variant::Null(), 1},
        {"short", Variant(short(1)), 2},
        {"int", Variant(1), 3},
        {"float", Variant(1.0f), 4},
        {"double", Variant(1.0), 5},
        {"Currency", Variant(Currency::FromScaled(1)), 6},
        {"TDateTime", Variant(TDateTime(1.5)), 7},
        {"OleStr", Variant::OleStr("x"), 8},
        {"bool", Variant(true), 11},
        {"signed char", Variant(static_cast<signed char>(1)), 16},
        {"unsigned char", Variant(static_cast<unsigned char>(1)), 17},
        {"unsigned short", Variant(static_cast<unsigned short>(1)), 18},
        {"unsigned", Variant(1u), 19},
        {"int64", Variant(int64_t(1)), 20},
        {"text", Variant("abc"), 0x100},
        {"std::string", Variant(std::string("abc")), 0x100},
        {"byte array", VarArrayCreate(0, 1, varByte), 0x2011},
        {"variant array", VarArrayCreate(0, 1, varVariant), 0x200C},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(VarType(C.V), C.Code) << C.Name;
    EXPECT_EQ(varArray | varByte, 8209);  // the byte array code the host variables test for
}

TEST(VariantsTypesTest, OrdinalFloatAndTextTests) {
    struct Case {
        Variant V;
        bool Ordinal, Float, Str;
    };
    // Three results are easy to get wrong: a Boolean counts as ordinal, Currency counts as a float
    // although it is a scaled whole number, and a date is none of the three although it holds a
    // floating-point day count.
    const std::vector<Case> Cases = {
        {Variant(short(1)), true, false, false},
        {Variant(1), true, false, false},
        {Variant(true), true, false, false},
        {Variant(static_cast<unsigned char>(1)), true, false, false},
        {Variant(1u), true, false, false},
        {Variant(int64_t(1)), true, false, false},
        {Variant(1.0), false, true, false},
        {Variant(Currency()), false, true, false},
        {Variant(TDateTime(1)), false, false, false},
        {Variant("1"), false, false, true},
        {Variant::OleStr("1"), false, false, true},
        {Variant::Null(), false, false, false},
        {Variant(), false, false, false},
    };
    for (const auto& C : Cases) {
        // These cases have no name, so the type of the value identifies the failing one.
        EXPECT_EQ(VarIsOrdinal(C.V), C.Ordinal) << VarTypeAsText(C.V.VarType());
        EXPECT_EQ(VarIsFloat(C.V), C.Float) << VarTypeAsText(C.V.VarType());
        EXPECT_EQ(VarIsStr(C.V), C.Str) << VarTypeAsText(C.V.VarType());
    }
    // Null and Empty are separate states: Null is a known absence of a value, Empty is a Variant
    // that was never given one.
    EXPECT_TRUE(VarIsNull(Variant::Null()));
    EXPECT_TRUE(VarIsEmpty(Variant()));
    EXPECT_FALSE(VarIsEmpty(Variant::Null()));
}

TEST(VariantsTypesTest, PointersDoNotBecomeBooleans) {
    // C++ converts any object pointer to bool implicitly, so a plain bool constructor would accept
    // an int* and store True. The check happens at compile time, and a constructor that lets such
    // pointers in stops the build. Character pointers stay allowed because they are taken as text.
    static_assert(!std::is_constructible_v<Variant, int*>);
    static_assert(std::is_constructible_v<Variant, const char*>);
}

// ---------------------------------------------------------------- conversions

struct ConvCase {
    const char* Name;
    Variant V;
    std::string Expected;  // value as text, or the error message
    // Decides how Expected is read: as the converted value when false, as the complete error
    // message when true.
    bool Raises;
};

// Convert takes a Variant and returns a std::string, so one loop serves all target types. Each
// case has its own try block and the checks are not fatal, so one wrong case is reported by name
// and the rest still run.
template <class F>
void RunTable(const std::vector<ConvCase>& Cases, F Convert) {
    for (const auto& C : Cases) {
        try {
            std::string Got = Convert(C.V);
            // Reached only when Convert did not throw. The text it returned goes into the message,
            // which shows what came out where an error was due.
            EXPECT_FALSE(C.Raises) << C.Name << ": expected an error, got " << Got;
            if (!C.Raises) {
                EXPECT_EQ(Got, C.Expected) << C.Name;
            }
        } catch (const EVariantError& E) {
            // Only Variant errors are handled here. An exception of another type leaves the loop
            // and fails the whole test.
            EXPECT_TRUE(C.Raises) << C.Name << ": unexpected error " << E.Message();
            if (C.Raises) {
                EXPECT_EQ(E.Message(), C.Expected) << C.Name;
            }
        }
    }
}

TEST(VariantsConversionTest, AsInteger) {
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. FromScaled counts
    // ten-thousandths, so 25000 is 2.5 and also gives 2. True is -1, as a value and as text.
    // Errors come in two sorts: a value that is no number cannot be converted, while a number
    // outside 32 bits, such as 3e9, is an overflow.
    const std::vector<ConvCase> Cases = {
        {"empty", Variant(), "0", false},
        {"smallint", Variant(short(-7)), "-7", false},
        {"true is -1", Variant(true), "-1", false},
        {"false", Variant(false), "0", false},
        {"2.5 rounds to even", Variant(2.5), "2", false},
        {"3.5 rounds to even", Variant(3.5), "4", false},
        {"-2.5 rounds to even", Variant(-2.5), "-2", false},
        {"currency 1.5", Variant(Currency::FromScaled(15000)), "2", false},
        {"currency 2.5", Variant(Currency::FromScaled(25000)), "2", false},
        {"currency -1.5", Variant(Currency::FromScaled(-15000)), "-2", false},
        {"text", Variant("12"), "12", false},
        {"text with blanks", Variant(" 12 "), "12", false},
        {"hex text", Variant("$1F"), "31", false},
        {"decimal text", Variant("1.5"), "2", false},
        {"text True", Variant("True"), "-1", false},
        {"longword in range", Variant(7u), "7", false},
        {"no number", Variant("abc"),
         "Could not convert variant of type (String) into type (Integer)", true},
        {"empty text", Variant(""),
         "Could not convert variant of type (String) into type (Integer)", true},
        {"olestr", Variant::OleStr("x"),
         "Could not convert variant of type (OleStr) into type (Integer)", true},
        {"null", Variant::Null(), "Could not convert variant of type (Null) into type (Integer)",
         true},
        {"array", ByteArray({1}),
         "Could not convert variant of type (Array Byte) into type (Integer)", true},
        {"double too big", Variant(3e9),
         "Overflow while converting variant of type (Double) into type (Integer)", true},
        {"int64 too big", Variant(int64_t(1) << 40),
         "Overflow while converting variant of type (Int64) into type (Integer)", true},
        {"longword too big", Variant(4000000000u),
         "Overflow while converting variant of type (LongWord) into type (Integer)", true},
    };
    // Converted to text because RunTable compares strings.
    RunTable(Cases, [](const Variant& V) { return std::to_string(V.AsInteger()); });
}

TEST(VariantsConversionTest, AsInt64) {
    // 4000000000 and 2 to the power of 40 overflow in AsInteger but fit here, and the text of the
    // lowest Int64 value must be accepted as well. NaN is a Double without a whole-number value
    // and is reported as an overflow, not as a failed conversion.
    const std::vector<ConvCase> Cases = {
        {"longword", Variant(4000000000u), "4000000000", false},
        {"big int64", Variant(int64_t(1) << 40), "1099511627776", false},
        {"big text", Variant("-9223372036854775808"), "-9223372036854775808", false},
        {"double", Variant(1e15), "1000000000000000", false},
        {"nan", Variant(std::nan("")),
         "Overflow while converting variant of type (Double) into type (Int64)", true},
        {"null", Variant::Null(), "Could not convert variant of type (Null) into type (Int64)",
         true},
    };
    RunTable(Cases, [](const Variant& V) { return std::to_string(V.AsInt64()); });
}

TEST(VariantsConversionTest, AsDouble) {
    // The decimal sign in texts is the point, so "1,25" is an error and not 1.25. A date gives its
    // day count unchanged: 2.25 is two days and six hours.
    const std::vector<ConvCase> Cases = {
        {"empty", Variant(), "0", false},
        {"text", Variant("1.25"), "1.25", false},
        {"exponent text", Variant("-2.5e3"), "-2500", false},
        {"true", Variant(true), "-1", false},
        {"currency", Variant(Currency::FromScaled(15000)), "1.5", false},
        {"date", Variant(TDateTime(2.25)), "2.25", false},
        {"comma text", Variant("1,25"),
         "Could not convert variant of type (String) into type (Double)", true},
        {"null", Variant::Null(), "Could not convert variant of type (Null) into type (Double)",
         true},
    };
    RunTable(Cases, [](const Variant& V) { return FloatToStr(V.AsDouble()); });
}

TEST(VariantsConversionTest, AsCurrency) {
    // The expected texts are the scaled whole numbers: 1.23456 times 10000 is 12345.6, which
    // rounds to 12346. The same factor makes the largest Int64 overflow, although it is a valid
    // value before scaling.
    const std::vector<ConvCase> Cases = {
        {"rounds to 4 places", Variant(1.23456), "12346", false},
        {"text", Variant("2.5"), "25000", false},
        {"integer", Variant(3), "30000", false},
        {"true", Variant(true), "-10000", false},
        {"huge", Variant(1e300),
         "Overflow while converting variant of type (Double) into type (Currency)", true},
        {"huge int64", Variant(int64_t(INT64_MAX)),
         "Overflow while converting variant of type (Int64) into type (Currency)", true},
        {"null", Variant::Null(), "Could not convert variant of type (Null) into type (Currency)",
         true},
    };
    RunTable(Cases, [](const Variant& V) { return std::to_string(V.AsCurrency().Value); });
}

TEST(VariantsConversionTest, AsString) {
    // A Single prints as "0.1" and not with the extra digits it gains when widened to a Double. A
    // date without a time part prints the date alone. The text with a NUL is built with an
    // explicit length of 3, since a plain literal would end after the "a".
    const std::vector<ConvCase> Cases = {
        {"empty", Variant(), "", false},
        {"true", Variant(true), "True", false},
        {"false", Variant(false), "False", false},
        {"int", Variant(-5), "-5", false},
        {"int64", Variant(int64_t(1) << 40), "1099511627776", false},
        {"double", Variant(1.5), "1.5", false},
        {"double exponent", Variant(1e20), "1E20", false},
        {"small double", Variant(1e-5), "1E-5", false},
        {"single", Variant(0.1f), "0.1", false},
        {"currency", Variant(Currency::FromScaled(12345)), "1.2345", false},
        {"currency trims zeros", Variant(Currency::FromScaled(-15000)), "-1.5", false},
        {"date", Variant(EncodeDate(2024, 2, 29)), "2024-02-29", false},
        {"date and time",
         Variant(ComposeDateTime(EncodeDate(2024, 2, 29), EncodeTime(13, 45, 0, 0))),
         "2024-02-29 13:45:00", false},
        {"text with NUL", Variant(std::string("a\0b", 3)), std::string("a\0b", 3), false},
        {"null", Variant::Null(), "Could not convert variant of type (Null) into type (String)",
         true},
        {"array", VarArrayOf({1, 2}),
         "Could not convert variant of type (Array Variant) into type (String)", true},
    };
    RunTable(Cases, [](const Variant& V) { return V.AsString(); });
    // Null is an error for AsString, but VarToStr turns it into an empty text and VarToStrDef into
    // the given default.
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_EQ(VarToStrDef(Variant::Null(), "x"), "x");
}

TEST(VariantsConversionTest, AsBoolean) {
    // A number is True unless it is zero. A text may be the word true or false in any of the cases
    // shown, or a number, so "2" is True; "yes" is neither and raises an error.
    const std::vector<ConvCase> Cases = {
        {"empty", Variant(), "0", false},
        {"text true", Variant("true"), "1", false},
        {"text FALSE", Variant("FALSE"), "0", false},
        {"text 0", Variant("0"), "0", false},
        {"text 2", Variant("2"), "1", false},
        {"double 0", Variant(0.0), "0", false},
        {"int -1", Variant(-1), "1", false},
        {"text yes", Variant("yes"),
         "Could not convert variant of type (String) into type (Boolean)", true},
        {"null", Variant::Null(), "Could not convert variant of type (Null) into type (Boolean)",
         true},
    };
    RunTable(Cases, [](const Variant& V) { return std::string(V.AsBoolean() ? "1" : "0"); });
}

TEST(VariantsConversionTest, AsDate) {
    // A date is a number with the days before the point and the time of day after it. That is why
    // a time alone, 12:00:00, gives 0.5, and why the Integer 45000 converts to day 45000 at
    // midnight.
    TDateTime Expected = ComposeDateTime(EncodeDate(2024, 2, 29), EncodeTime(13, 45, 0, 0));
    EXPECT_DOUBLE_EQ(Variant("2024-02-29 13:45").AsDate(), Expected);
    EXPECT_DOUBLE_EQ(Variant("2024/02/29 13:45:00").AsDate(), Expected);
    EXPECT_DOUBLE_EQ(Variant("12:00:00").AsDate(), 0.5);
    EXPECT_DOUBLE_EQ(Variant(45000).AsDate(), 45000.0);
    EXPECT_DOUBLE_EQ(Variant(DateTimeToStr(Expected)).AsDate(), Expected);  // round trip
    // 2024 is a leap year, so 29 February above is valid and 30 February is not. It must fail and
    // not roll over into March.
    EXPECT_THROW(Variant("2024-02-30").AsDate(), EVariantTypeCastError);
    EXPECT_THROW(Variant("garbage").AsDate(), EVariantTypeCastError);
    EXPECT_THROW(Variant::Null().AsDate(), EVariantTypeCastError);
}

TEST(VariantsConversionTest, VarAsTypeKeepsRangesOfTheTarget) {
    EXPECT_EQ(VarType(VarAsType(Variant("200"), varByte)), varByte);
    EXPECT_EQ(VarAsType(Variant("200"), varByte).AsInteger(), 200);
    // The limits are those of the target type: a Byte ends at 255, a Word has no negative values,
    // a Smallint ends at 32767 and a Single near 3.4e38. Values beyond them raise an error and are
    // not cut to fit.
    EXPECT_THROW(VarAsType(Variant(300), varByte), EVariantOverflowError);
    EXPECT_THROW(VarAsType(Variant(-1), varWord), EVariantOverflowError);
    EXPECT_THROW(VarAsType(Variant(40000), varSmallint), EVariantOverflowError);
    EXPECT_THROW(VarAsType(Variant(1e300), varSingle), EVariantOverflowError);
    EXPECT_EQ(VarType(VarAsType(Variant(1), varOleStr)), varOleStr);
    EXPECT_EQ(VarAsType(Variant(1), varOleStr).AsString(), "1");
    // Null is accepted as a target type and simply drops the value.
    EXPECT_TRUE(VarIsNull(VarAsType(Variant(1), varNull)));
}

// ---------------------------------------------------------------- equality

TEST(VariantsEqualityTest, ComparesValuesAcrossTypes) {
    struct Case {
        const char* Name;
        Variant A, B;
        bool Equal;
    };
    // A text and a number are compared as numbers, and a text that is no number makes them unequal
    // without raising an error. Empty is not equal to 0 even though it converts to 0, and Null
    // equals another Null but not Empty.
    const std::vector<Case> Cases = {
        {"int and double", Variant(1), Variant(1.0), true},
        {"smallint and int64", Variant(short(1)), Variant(int64_t(1)), true},
        {"text and int", Variant("1"), Variant(1), true},
        {"text no number", Variant("a"), Variant(1), false},
        {"null and null", Variant::Null(), Variant::Null(), true},
        {"null and empty", Variant::Null(), Variant(), false},
        {"empty and zero", Variant(), Variant(0), false},
        {"same text", Variant("abc"), Variant("abc"), true},
        {"text is case-sensitive", Variant("abc"), Variant("ABC"), false},
        {"string and olestr", Variant("abc"), Variant::OleStr("abc"), true},
        {"true and -1", Variant(true), Variant(-1), true},
        {"currency and int", Variant(Currency::FromScaled(10000)), Variant(1), true},
        {"different ints", Variant(1), Variant(2), false},
        {"same arrays", ByteArray({1, 2}), ByteArray({1, 2}), true},
        {"different arrays", ByteArray({1, 2}), ByteArray({1, 3}), false},
        {"array and scalar", ByteArray({1}), Variant(1), false},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(C.A == C.B, C.Equal) << C.Name;
        // Both orders are tested because the two operands may have different types, and the result
        // must not depend on which one stands on the left.
        EXPECT_EQ(C.B == C.A, C.Equal) << C.Name << " (reversed)";
    }
}

// ---------------------------------------------------------------- arrays

TEST(VariantsArrayTest, ByteArrayBoundsLockAndElements) {
    Variant V = VarArrayCreate(0, 2, varByte);
    EXPECT_TRUE(VarIsArray(V));
    EXPECT_EQ(VarArrayLowBound(V, 1), 0);
    EXPECT_EQ(VarArrayHighBound(V, 1), 2);
    EXPECT_EQ(V.GetElement(1).AsInteger(), 0);

    auto* P = static_cast<uint8_t*>(VarArrayLock(V));
    const uint8_t Bytes[3] = {0xDE, 0xAD, 0x01};
    std::memcpy(P, Bytes, 3);
    EXPECT_THROW(VarArrayRedim(V, 5), EVariantArrayLockedError);
    VarArrayUnlock(V);

    EXPECT_EQ(VarType(V.GetElement(0)), varByte);
    EXPECT_EQ(V.GetElement(0).AsInteger(), 0xDE);
    EXPECT_EQ(V.GetElement(2).AsInteger(), 1);
    V.PutElement(2, Variant("7"));
    EXPECT_EQ(V.GetElement(2).AsInteger(), 7);
    EXPECT_THROW(V.PutElement(0, Variant(256)), EVariantOverflowError);

    VarArrayRedim(V, 4);
    EXPECT_EQ(VarArrayHighBound(V, 1), 4);
    EXPECT_EQ(V.GetElement(0).AsInteger(), 0xDE);
    EXPECT_EQ(V.GetElement(4).AsInteger(), 0);
}

TEST(VariantsArrayTest, IndexErrorsAndNonArrays) {
    Variant V = VarArrayCreate(1, 3, varVariant);
    for (int Bad : {0, 4, -1}) {
        try {
            V.GetElement(Bad);
            ADD_FAILURE() << "no error for index " << Bad;
        } catch (const EVariantBadIndexError& E) {
            EXPECT_EQ(E.Message(), "Variant or safe array index out of bounds");
        }
        EXPECT_THROW(V.PutElement(Bad, Variant(1)), EVariantBadIndexError);
    }
    EXPECT_THROW(VarArrayHighBound(V, 2), EVariantBadIndexError);
    Variant Scalar(5);
    EXPECT_THROW(VarArrayLowBound(Scalar, 1), EVariantError);
    EXPECT_THROW(Scalar.GetElement(0), EVariantError);
    EXPECT_THROW(VarArrayLock(V), EVariantError);  // only byte arrays hand out their memory
    EXPECT_THROW(VarArrayCreate(0, -2, varByte), EVariantError);
    EXPECT_THROW(VarArrayCreate(0, 1, varNull), EVariantError);
}

TEST(VariantsArrayTest, VariantElementsAndValueSemantics) {
    Variant A = VarArrayOf({1, "two", Variant::Null()});
    EXPECT_EQ(VarType(A), varArray | varVariant);
    EXPECT_EQ(VarArrayHighBound(A, 1), 2);
    EXPECT_EQ(VarType(A.GetElement(1)), varString);
    EXPECT_TRUE(VarIsNull(A.GetElement(2)));
    // New slots of a Variant array are Empty, not Null, so an unset element can be told from one
    // set to Null.
    EXPECT_TRUE(VarIsEmpty(VarArrayCreate(0, 0, varVariant).GetElement(0)));

    Variant Copy = A;
    Copy.PutElement(0, Variant(99));
    EXPECT_EQ(A.GetElement(0).AsInteger(), 1) << "a copy must not share the elements";

    // An array used as a value becomes a single element; its own elements are not spread into the
    // outer array.
    Variant Nested = VarArrayOf({A});
    EXPECT_TRUE(VarIsArray(Nested.GetElement(0)));

    Variant Empty = VarArrayCreate(0, -1, varByte);
    EXPECT_EQ(VarArrayHighBound(Empty, 1), -1);

    Variant Moved = std::move(Copy);
    EXPECT_TRUE(
        VarIsEmpty(Copy));  // NOLINT(bugprone-use-after-move): the platform empties the source
    // The 99 was written to Copy alone and travels with the move, while A still holds its 1.
    EXPECT_EQ(Moved.GetElement(0).AsInteger(), 99);
}

TEST(VariantsArrayTest, TypedElementsAreConverted) {
    // Elements of a typed array have the element type from the start, so an unset one is an
    // Integer and not Empty.
    Variant V = VarArrayCreate(0, 1, varInteger);
    EXPECT_EQ(VarType(V.GetElement(0)), varInteger);
    // Conversion happens on writing: the text "42" is stored as the Integer 42, and a text that is
    // no number raises an error at this point, not on a later read.
    V.PutElement(0, Variant("42"));
    EXPECT_EQ(VarType(V.GetElement(0)), varInteger);
    EXPECT_EQ(V.GetElement(0).AsInteger(), 42);
    EXPECT_THROW(V.PutElement(1, Variant("x")), EVariantTypeCastError);
}

}  // namespace
