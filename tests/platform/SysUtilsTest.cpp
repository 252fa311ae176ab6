#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/vcl/SysUtils.h"

using namespace vcl;

namespace {

TEST(SysUtilsFormatTest, SubstitutesTextsAndNumbers) {
    EXPECT_EQ(Format("Field \"%s\" not found", {"PHOTO"}), "Field \"PHOTO\" not found");
    EXPECT_EQ(Format("Error %d: %s (%s)", {-141, "Table not found", "42W33"}),
              "Error -141: Table not found (42W33)");
    EXPECT_EQ(Format("blobparam%d", 3), "blobparam3");
    EXPECT_EQ(Format("100%% of %s", std::string("rows")), "100% of rows");
    EXPECT_EQ(Format("[%5d|%-4s|%.3d|%x]", {42, "ab", 7, 255}), "[   42|ab  |007|FF]");
    EXPECT_EQ(Format("%s", {int64_t(1) << 40}), "1099511627776");
    EXPECT_EQ(Format("no arguments"), "no arguments");
    EXPECT_EQ(Format("%u", {4000000000u}), "4000000000");
}

TEST(SysUtilsFormatTest, BadFormatsRaiseTheConvertError) {
    const std::vector<std::string> Bad = {"%d", "%s and %s", "%d", "%q", "trailing %"};
    const std::vector<std::initializer_list<FormatArg>> Args = {{}, {"one"}, {"text"}, {1}, {1}};
    for (size_t I = 0; I < Bad.size(); ++I) {
        try {
            Format(Bad[I], Args[I]);
            ADD_FAILURE() << Bad[I];
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "Format '" + Bad[I] + "' invalid or incompatible with argument");
        }
    }
}

TEST(SysUtilsTextTest, TrimAndCase) {
    EXPECT_EQ(Trim(" \t ab c \r\n"), "ab c");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a \x01"), "  a");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(UpperCase("abc\xE4"), "ABC\xE4") << "UpperCase folds ASCII only";
    EXPECT_EQ(AnsiUpperCase("abc\xE4\xFF\x9A\xDF\xF7"), "ABC\xC4\x9F\x8A\xDF\xF7");
    EXPECT_EQ(AnsiLowerCase("ABC\xC4\x9F\x8A\xD7"), "abc\xE4\xFF\x9A\xD7");
    EXPECT_EQ(LowerCase("ABC\xC4"), "abc\xC4");
}

TEST(SysUtilsTextTest, CaseInsensitiveCompares) {
    struct Case {
        std::string A, B;
        int Text, Ansi;  // signs of CompareText and AnsiCompareText
    };
    const std::vector<Case> Cases = {
        {"abc", "ABC", 0, 0}, {"\xE9t\xE9", "\xC9T\xC9", 0, 0},
        {"a", "b", -1, -1},   {"ab", "a", 1, 1},
        {"a_", "ab", 1, -1},  // upper fold puts '_' after letters, lower fold before
    };
    auto Sign = [](int V) { return (V > 0) - (V < 0); };
    for (const auto& C : Cases) {
        EXPECT_EQ(Sign(CompareText(C.A, C.B)), C.Text) << C.A << " / " << C.B;
        EXPECT_EQ(Sign(AnsiCompareText(C.A, C.B)), C.Ansi) << C.A << " / " << C.B;
        EXPECT_EQ(SameText(C.A, C.B), C.Text == 0);
        EXPECT_EQ(AnsiSameText(C.A, C.B), C.Ansi == 0);
    }
    EXPECT_LT(CompareStr("B", "a"), 0);
}

TEST(SysUtilsTextTest, IntegerParsing) {
    struct Case {
        std::string S;
        bool Ok;
        int32_t V;
    };
    const std::vector<Case> Cases = {
        {"12", true, 12},
        {" -7 ", true, -7},
        {"+3", true, 3},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"-", false, 0},
        {"$", false, 0},
    };
    for (const auto& C : Cases) {
        int32_t V = 0;
        EXPECT_EQ(TryStrToInt(C.S, V), C.Ok) << "'" << C.S << "'";
        if (C.Ok) {
            EXPECT_EQ(V, C.V) << C.S;
        }
        EXPECT_EQ(StrToIntDef(C.S, 99), C.Ok ? C.V : 99) << C.S;
    }
    try {
        StrToInt("abc");
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

TEST(SysUtilsTextTest, FloatsAndCurrency) {
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    EXPECT_EQ(FloatToStr(-2500), "-2500");
    EXPECT_EQ(FloatToStr(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
    EXPECT_DOUBLE_EQ(StrToFloat(" 1.25e2 "), 125.0);
    double D;
    EXPECT_FALSE(TryStrToFloat("1,5", D));
    EXPECT_FALSE(TryStrToFloat("inf", D));
    EXPECT_FALSE(TryStrToFloat("0x10", D));
    EXPECT_THROW(StrToFloat("x"), EConvertError);
    EXPECT_EQ(CurrToStr(Currency::FromScaled(-5)), "-0.0005");
    EXPECT_EQ(CurrToStr(Currency::FromScaled(INT64_MIN)), "-922337203685477.5808");
    EXPECT_EQ(Currency::FromDouble(2.00005).Value, 20000) << "half to even";
    EXPECT_THROW(Currency::FromDouble(1e300), EConvertError);
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
}

TEST(SysUtilsDateTimeTest, EncodeDecodeRoundTrip) {
    struct Case {
        int Y, M, D;
        double Serial;
        int DayOfWeek;  // 1 = Sunday
    };
    const std::vector<Case> Cases = {
        {1899, 12, 30, 0, 7},     {1900, 1, 1, 2, 2},    {2000, 2, 29, 36585, 3},
        {2024, 12, 31, 45657, 3}, {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6},
        {1899, 12, 29, -1, 6},
    };
    for (const auto& C : Cases) {
        TDateTime Dt = EncodeDate(C.Y, C.M, C.D);
        EXPECT_DOUBLE_EQ(Dt, C.Serial) << C.Y << "-" << C.M << "-" << C.D;
        uint16_t Y, M, D;
        DecodeDate(Dt, Y, M, D);
        EXPECT_EQ(int(Y), C.Y);
        EXPECT_EQ(int(M), C.M);
        EXPECT_EQ(int(D), C.D);
        EXPECT_EQ(DayOfWeek(Dt), C.DayOfWeek) << C.Y << "-" << C.M << "-" << C.D;
    }
    EXPECT_EQ(DayOfYear(EncodeDate(2024, 3, 1)), 61);
}

// The year table serves 1900..2155 without dividing: every day of those
// years and of the years beside them, every day number and month length off
// by one, against the formula.
TEST(SysUtilsDateTimeTest, EncodeDateAgreesWithTheCalendarFormula) {
    for (int Y = 1897; Y <= 2158; ++Y)
        for (int M = 0; M <= 13; ++M)
            for (int D = -1; D <= 32; ++D) {
                const bool Valid = M >= 1 && M <= 12 && D >= 1 && D <= DaysInMonth(Y, M);
                TDateTime Dt(-12345);
                ASSERT_EQ(TryEncodeDate(Y, M, D, Dt), Valid) << Y << "-" << M << "-" << D;
                if (Valid)
                    ASSERT_EQ(double(Dt), double(DateToDays(Y, M, D) - DateDelta))
                        << Y << "-" << M << "-" << D;
                else
                    ASSERT_EQ(double(Dt), -12345.0) << "left alone on failure";
            }
}

// Whole days take no rounding; the rest as before, midnight rounding included.
TEST(SysUtilsDateTimeTest, TimeStampsOfWholeAndPartDays) {
    struct Case {
        double Value;
        int32_t Date, Time;
    };
    const Case Cases[] = {
        {0, DateDelta, 0},
        {2, DateDelta + 2, 0},
        {-1, DateDelta - 1, 0},
        {-0.0, DateDelta, 0},
        {45657, DateDelta + 45657, 0},
        {2.5, DateDelta + 2, MSecsPerDay / 2},
        {-1.25, DateDelta - 1, MSecsPerDay / 4},
        {1.0 - 1e-10, DateDelta + 1, 0},
        {-(1.0 - 1e-10), DateDelta - 1, 0},
    };
    for (const Case& C : Cases) {
        const TTimeStamp TS = DateTimeToTimeStamp(TDateTime(C.Value));
        EXPECT_EQ(TS.Date, C.Date) << C.Value;
        EXPECT_EQ(TS.Time, C.Time) << C.Value;
    }
}

TEST(SysUtilsDateTimeTest, TimesAndNegativeDates) {
    TDateTime T = EncodeTime(13, 45, 30, 250);
    uint16_t H, N, S, Ms;
    DecodeTime(T, H, N, S, Ms);
    EXPECT_EQ(H, 13);
    EXPECT_EQ(N, 45);
    EXPECT_EQ(S, 30);
    EXPECT_EQ(Ms, 250);
    // Before 1899-12-30 the fraction still counts forward from midnight.
    TDateTime Dt = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
    EXPECT_DOUBLE_EQ(Dt, -1.25);
    uint16_t Y, M, D;
    DecodeDate(Dt, Y, M, D);
    DecodeTime(Dt, H, N, S, Ms);
    EXPECT_EQ(D, 29);
    EXPECT_EQ(H, 6);
    // A value just below midnight rounds up to the next day, never to 24:00.
    DecodeDate(TDateTime(1.0 - 1e-10), Y, M, D);
    DecodeTime(TDateTime(1.0 - 1e-10), H, N, S, Ms);
    EXPECT_EQ(D, 31);
    EXPECT_EQ(H, 0);
}

TEST(SysUtilsDateTimeTest, InvalidPartsRaise) {
    const std::vector<std::vector<int>> BadDates = {
        {2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {0, 1, 1}, {2024, 4, 31}};
    for (const auto& B : BadDates) {
        try {
            EncodeDate(B[0], B[1], B[2]);
            ADD_FAILURE() << B[0] << "-" << B[1] << "-" << B[2];
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "Invalid argument to date encode");
        }
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
}

TEST(SysUtilsDateTimeTest, TextForms) {
    TDateTime Dt = ComposeDateTime(EncodeDate(2024, 5, 6), EncodeTime(7, 8, 9, 10));
    EXPECT_EQ(DateTimeToStr(Dt), "2024-05-06 07:08:09.010");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 5, 6)), "2024-05-06");
    EXPECT_EQ(TimeToStr(EncodeTime(23, 59, 59, 0)), "23:59:59");
    EXPECT_EQ(DateTimeToStr(EncodeTime(12, 0, 0, 0)), "12:00:00");
    EXPECT_EQ(DateTimeToStr(TDateTime(0)), "1899-12-30");
    EXPECT_DOUBLE_EQ(StrToDateTime("2024-05-06 07:08:09.010"), Dt);
    EXPECT_DOUBLE_EQ(StrToDateTime("2024-05-06T07:08:09.01"), Dt);
    TDateTime V;
    for (const char* Bad : {"2024-5", "2024-05-06 25:00", "06.05.2024", "2024-05-06 07:08 x", ""})
        EXPECT_FALSE(TryStrToDateTime(Bad, V)) << Bad;
    EXPECT_THROW(StrToDateTime("nope"), EConvertError);
}

TEST(SysUtilsPathsTest, SplittingAndJoining) {
    EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/lib"), "/opt/lib/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/lib/"), "/opt/lib/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/opt/lib/"), "/opt/lib");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(ExtractFilePath("/opt/lib/dblib7.dll"), "/opt/lib/");
    EXPECT_EQ(ExtractFilePath("dblib7.dll"), "");
    EXPECT_EQ(ExtractFileDir("/opt/lib/dblib7.dll"), "/opt/lib");
    EXPECT_EQ(ExtractFileDir("/x"), "/");
    EXPECT_EQ(ExtractFileName("/opt/lib/dblib7.dll"), "dblib7.dll");
    EXPECT_EQ(ExtractFileExt("/opt/v1.2/file"), "");
    EXPECT_EQ(ExtractFileExt("a/sales.db"), ".db");
    EXPECT_EQ(ChangeFileExt("a/sales.db", ".log"), "a/sales.log");
    EXPECT_EQ(ExpandFileName("/a/b/../c/./d"), "/a/c/d");
    EXPECT_EQ(ExpandFileName("/a/.."), "/");
    EXPECT_TRUE(DirectoryExists("/"));
    EXPECT_FALSE(FileExists("/"));
    EXPECT_FALSE(FileExists(""));
}

enum class Color { Red, Green, Blue };

TEST(SysUtilsEnumSetTest, SetOperations) {
    EnumSet<Color> S{Color::Red, Color::Blue};
    EXPECT_TRUE(S.Contains(Color::Red));
    EXPECT_FALSE(S.Contains(Color::Green));
    S.Include(Color::Green).Exclude(Color::Red);
    EXPECT_EQ(S, (EnumSet<Color>{Color::Green, Color::Blue}));
    EXPECT_EQ(S * EnumSet<Color>{Color::Blue}, EnumSet<Color>(Color::Blue));
    EXPECT_EQ(S - EnumSet<Color>(Color::Blue), EnumSet<Color>(Color::Green));
    EXPECT_TRUE(EnumSet<Color>(Color::Blue) <= S);
    EXPECT_FALSE(S <= EnumSet<Color>(Color::Blue));
    EXPECT_TRUE(EnumSet<Color>().Empty());
}

}  // namespace
