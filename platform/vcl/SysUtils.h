// Run-time basics of the component platform: exceptions, formatting, text,
// date-time and path helpers, and a small bitmask set.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace vcl {

// ---------------------------------------------------------------- exceptions

class Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
    ~Exception() override = default;

    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string Value) { FMessage = std::move(Value); }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

class EListError : public Exception {
public:
    using Exception::Exception;
};
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
class EStringListError : public EListError {
public:
    using EListError::EListError;
};
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
class EInOutError : public Exception {
public:
    using Exception::Exception;
};
class EInvalidCast : public Exception {
public:
    using Exception::Exception;
};
// The silent exception: application hooks do not report it.
class EAbort : public Exception {
public:
    using Exception::Exception;
};
[[noreturn]] inline void Abort() {
    throw EAbort("Operation aborted");
}

// ---------------------------------------------------------------- Format

// One argument of Format: an integer or a text.
struct FormatArg {
    enum class Kind { Int, UInt, Text, Float };
    Kind K;
    int64_t I = 0;
    uint64_t U = 0;
    double F = 0;
    std::string S;

    FormatArg(int v) : K(Kind::Int), I(v) {}
    FormatArg(long v) : K(Kind::Int), I(v) {}
    FormatArg(long long v) : K(Kind::Int), I(v) {}
    FormatArg(short v) : K(Kind::Int), I(v) {}
    FormatArg(signed char v) : K(Kind::Int), I(v) {}
    FormatArg(unsigned v) : K(Kind::UInt), U(v) {}
    FormatArg(unsigned long v) : K(Kind::UInt), U(v) {}
    FormatArg(unsigned long long v) : K(Kind::UInt), U(v) {}
    FormatArg(unsigned short v) : K(Kind::UInt), U(v) {}
    FormatArg(unsigned char v) : K(Kind::UInt), U(v) {}
    FormatArg(double v) : K(Kind::Float), F(v) {}
    FormatArg(char v) : K(Kind::Text), S(1, v) {}
    FormatArg(const char* v) : K(Kind::Text), S(v ? v : "") {}
    FormatArg(std::string v) : K(Kind::Text), S(std::move(v)) {}
    FormatArg(std::string_view v) : K(Kind::Text), S(v) {}
};

// Supports %s, %d (also %u, %x, %f, %g for convenience) with optional
// '-', width and precision, and %%. A missing argument or a %d given a text
// raises EConvertError "Format '<fmt>' invalid or incompatible with argument".
std::string Format(const std::string& Fmt, std::initializer_list<FormatArg> Args);

template <class... A>
std::string Format(const std::string& Fmt, A&&... Args) {
    return Format(Fmt, std::initializer_list<FormatArg>{FormatArg(std::forward<A>(Args))...});
}

// ---------------------------------------------------------------- text

// Windows-1252 case fold, the same on every machine (no process locale).
unsigned char AnsiUpperChar(unsigned char C);
unsigned char AnsiLowerChar(unsigned char C);

std::string Trim(const std::string& S);  // drops chars <= ' ' at both ends
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);
std::string UpperCase(const std::string& S);  // ASCII letters only
std::string LowerCase(const std::string& S);
std::string AnsiUpperCase(const std::string& S);  // Windows-1252 fold
std::string AnsiLowerCase(const std::string& S);

int CompareStr(const std::string& S1, const std::string& S2);  // byte order
// Case-insensitive, folding to upper case (Windows-1252); <0, 0, >0.
int CompareText(const std::string& S1, const std::string& S2);
bool SameText(const std::string& S1, const std::string& S2);
// Locale-style case-insensitive compare (folds to lower case, Windows-1252).
int AnsiCompareText(const std::string& S1, const std::string& S2);
bool AnsiSameText(const std::string& S1, const std::string& S2);
int AnsiCompareStr(const std::string& S1, const std::string& S2);

std::string IntToStr(int64_t Value);
// Decimal or $hex / 0x hex, blanks around allowed; raises EConvertError
// "'<S>' is not a valid integer value".
int32_t StrToInt(const std::string& S);
int64_t StrToInt64(const std::string& S);
int32_t StrToIntDef(const std::string& S, int32_t Default);
int64_t StrToInt64Def(const std::string& S, int64_t Default);
bool TryStrToInt(const std::string& S, int32_t& Value);
bool TryStrToInt64(const std::string& S, int64_t& Value);
// '.' is the decimal separator; 15 significant digits, "1E20" style exponents.
std::string FloatToStr(double Value);
// Raises EConvertError "'<S>' is not a valid floating point value".
double StrToFloat(const std::string& S);
bool TryStrToFloat(const std::string& S, double& Value);
std::string QuotedStr(const std::string& S);

// ---------------------------------------------------------------- currency

// Fixed point: the value times 10000 in a 64-bit integer.
struct Currency {
    int64_t Value = 0;  // scaled by 10000
    constexpr Currency() = default;
    static constexpr Currency FromScaled(int64_t Scaled) {
        Currency C;
        C.Value = Scaled;
        return C;
    }
    static Currency FromDouble(double D);  // rounds half to even; raises EConvertError on overflow
    double ToDouble() const { return double(Value) / 10000.0; }
    friend bool operator==(Currency A, Currency B) { return A.Value == B.Value; }
    friend bool operator!=(Currency A, Currency B) { return A.Value != B.Value; }
};
std::string CurrToStr(Currency C);

// ---------------------------------------------------------------- date-time

// Days since 1899-12-30; the fraction is the time of day. For dates before
// that day the fraction still counts forward from midnight (as the platform).
struct TDateTime {
    double Val = 0;
    constexpr TDateTime() = default;
    constexpr TDateTime(double V) : Val(V) {}
    constexpr operator double() const { return Val; }
};

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
constexpr int DateDelta = 693594;  // days from 0001-01-01 to 1899-12-31

// The calendar, inline: the driver converts every date it fetches with it.
constexpr bool IsLeapYear(int Year) {
    return (Year % 4 == 0) && (Year % 100 != 0 || Year % 400 == 0);
}

inline constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// 0 for a month outside 1 to 12.
constexpr int DaysInMonth(int Year, int Month) {
    if (Month < 1 || Month > 12)
        return 0;
    const int* Before = kDaysBeforeMonth[IsLeapYear(Year) ? 1 : 0];
    return Before[Month] - Before[Month - 1];
}

// Days since 0001-01-01 (day 1) of a valid date.
constexpr int64_t DateToDays(int Year, int Month, int Day) {
    const int64_t P = Year - 1;
    return Day + kDaysBeforeMonth[IsLeapYear(Year) ? 1 : 0][Month - 1] + P * 365 + P / 4 - P / 100 +
           P / 400;
}

// For the years most dates fall in: the day before each year's 1 January as
// a date value, times two, plus one for a leap year, so that encoding a date
// of those years divides nothing.
struct TYearTable {
    static constexpr int kFirst = 1900, kCount = 256;
    int32_t Start[kCount] = {};
    constexpr TYearTable() {
        for (int k = 0; k < kCount; ++k) {
            const int Year = kFirst + k;
            Start[k] =
                int32_t((DateToDays(Year, 1, 1) - 1 - DateDelta) * 2 + (IsLeapYear(Year) ? 1 : 0));
        }
    }
};
inline constexpr TYearTable kYearTable;

// TryEncodeDate for the years outside the table.
[[gnu::noinline]] inline bool TryEncodeOtherDate(int Year, int Month, int Day, TDateTime& Date) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > DaysInMonth(Year, Month))
        return false;
    Date = TDateTime(double(DateToDays(Year, Month, Day) - DateDelta));
    return true;
}

inline bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
    if (unsigned(Year - TYearTable::kFirst) >= unsigned(TYearTable::kCount) ||
        unsigned(Month - 1) >= 12u)
        return TryEncodeOtherDate(Year, Month, Day, Date);
    const int32_t E = kYearTable.Start[Year - TYearTable::kFirst];
    const int* Before = kDaysBeforeMonth[E & 1];
    if (unsigned(Day - 1) >= unsigned(Before[Month] - Before[Month - 1]))
        return false;
    Date = TDateTime(double((E >> 1) + Before[Month - 1] + Day));
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
// Raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
// A date plus a time of day, keeping the rule above for negative dates.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);
void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
bool DecodeDateFully(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day, uint16_t& DOW);
int DayOfWeek(TDateTime Date);  // 1 = Sunday ... 7 = Saturday
int DayOfYear(TDateTime Date);  // 1 = 1 January
TDateTime Now();
TDateTime Date();
TDateTime Time();
// "yyyy-mm-dd", "hh:nn:ss", "yyyy-mm-dd hh:nn:ss" (time left out at midnight,
// date left out for a time of day alone; milliseconds as ".zzz" only when not zero).
std::string DateToStr(TDateTime D);
std::string TimeToStr(TDateTime T);
std::string DateTimeToStr(TDateTime DT);
// Accepts the forms DateTimeToStr writes ('-' or '/' in the date, optional
// time with or without seconds and milliseconds), or a time alone.
bool TryStrToDateTime(const std::string& S, TDateTime& Value);
TDateTime StrToDateTime(
    const std::string& S);  // EConvertError "'<S>' is not a valid date and time"

// Time stamp: Date counts days so that 0001-01-01 is day 1 (1899-12-30 is
// DateDelta); Time is milliseconds since midnight.
struct TTimeStamp {
    int32_t Time = 0;
    int32_t Date = 0;
};
TTimeStamp DateTimeToTimeStamp(TDateTime DateTime);
// EConvertError "'<d>.<t>' is not a valid timestamp" when Date < 1 or Time is
// outside the day.
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp);
double TimeStampToMSecs(const TTimeStamp& TimeStamp);
// EConvertError "Invalid argument to time stamp" for a value out of range.
TTimeStamp MSecsToTimeStamp(double MSecs);

// ---------------------------------------------------------------- paths

constexpr char PathDelim = '/';
std::string IncludeTrailingPathDelimiter(const std::string& S);
std::string ExcludeTrailingPathDelimiter(const std::string& S);
std::string ExtractFilePath(const std::string& FileName);  // with the trailing '/'
std::string ExtractFileDir(const std::string& FileName);   // without it
std::string ExtractFileName(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);  // with the '.'
std::string ChangeFileExt(const std::string& FileName, const std::string& Ext);
std::string ExpandFileName(const std::string& FileName);  // absolute, against the current folder
bool FileExists(const std::string& FileName);             // a file, not a folder
bool DirectoryExists(const std::string& Directory);
bool DeleteFile(const std::string& FileName);

// ---------------------------------------------------------------- sets

// Set of an enumeration whose values are 0..63.
template <class E>
class EnumSet {
    static_assert(std::is_enum_v<E>, "EnumSet needs an enumeration");

public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> Items) {
        for (E e : Items)
            FBits |= Bit(e);
    }
    constexpr EnumSet(E Item) : FBits(Bit(Item)) {}

    constexpr bool Contains(E Item) const { return (FBits & Bit(Item)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr EnumSet& Include(E Item) {
        FBits |= Bit(Item);
        return *this;
    }
    constexpr EnumSet& Exclude(E Item) {
        FBits &= ~Bit(Item);
        return *this;
    }
    constexpr void Clear() { FBits = 0; }
    constexpr uint64_t Bits() const { return FBits; }
    static constexpr EnumSet FromBits(uint64_t B) {
        EnumSet S;
        S.FBits = B;
        return S;
    }

    constexpr EnumSet operator+(EnumSet O) const { return FromBits(FBits | O.FBits); }
    constexpr EnumSet operator-(EnumSet O) const { return FromBits(FBits & ~O.FBits); }
    constexpr EnumSet operator*(EnumSet O) const { return FromBits(FBits & O.FBits); }
    constexpr EnumSet& operator+=(EnumSet O) {
        FBits |= O.FBits;
        return *this;
    }
    constexpr EnumSet& operator-=(EnumSet O) {
        FBits &= ~O.FBits;
        return *this;
    }
    constexpr EnumSet& operator*=(EnumSet O) {
        FBits &= O.FBits;
        return *this;
    }
    constexpr bool operator==(const EnumSet& O) const = default;
    // Subset test: every element of this set is in O.
    constexpr bool operator<=(EnumSet O) const { return (FBits & ~O.FBits) == 0; }

private:
    static constexpr uint64_t Bit(E e) { return uint64_t(1) << static_cast<unsigned>(e); }
    uint64_t FBits = 0;
};

}  // namespace vcl
