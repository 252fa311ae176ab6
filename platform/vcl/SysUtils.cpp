// Run-time basics: exceptions, formatting, text, the calendar and date-time
// texts, and path helpers.
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/vcl/TrimView.h"

namespace vcl {

// ---------------------------------------------------------------- Format

namespace {

[[noreturn]] void FormatError(const std::string& Fmt) {
    throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
}

std::string Pad(std::string S, int Width, bool Left) {
    if (Width > 0 && int(S.size()) < Width) {
        if (Left)
            S.append(size_t(Width) - S.size(), ' ');
        else
            S.insert(0, size_t(Width) - S.size(), ' ');
    }
    return S;
}

}  // namespace

std::string Format(const std::string& Fmt, std::initializer_list<FormatArg> Args) {
    std::string Out;
    auto Arg = Args.begin();
    size_t I = 0;
    while (I < Fmt.size()) {
        char C = Fmt[I];
        if (C != '%') {
            Out += C;
            ++I;
            continue;
        }
        ++I;
        if (I >= Fmt.size())
            FormatError(Fmt);
        if (Fmt[I] == '%') {
            Out += '%';
            ++I;
            continue;
        }
        bool Left = false;
        if (Fmt[I] == '-') {
            Left = true;
            ++I;
        }
        int Width = 0;
        while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9')
            Width = Width * 10 + (Fmt[I++] - '0');
        int Prec = -1;
        if (I < Fmt.size() && Fmt[I] == '.') {
            ++I;
            Prec = 0;
            while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9')
                Prec = Prec * 10 + (Fmt[I++] - '0');
        }
        if (I >= Fmt.size())
            FormatError(Fmt);
        char Conv = Fmt[I++];
        if (Arg == Args.end())
            FormatError(Fmt);
        const FormatArg& A = *Arg++;
        std::string Piece;
        char Buf[64];
        switch (Conv) {
            case 's':
            case 'S':
                if (A.K == FormatArg::Kind::Text)
                    Piece = A.S;
                else if (A.K == FormatArg::Kind::Int)
                    Piece = std::to_string(A.I);
                else if (A.K == FormatArg::Kind::UInt)
                    Piece = std::to_string(A.U);
                else
                    Piece = FloatToStr(A.F);
                if (Prec >= 0 && int(Piece.size()) > Prec)
                    Piece.resize(size_t(Prec));
                break;
            case 'd':
            case 'D':
            case 'u':
            case 'U': {
                if (A.K == FormatArg::Kind::Int)
                    Piece = std::to_string(A.I);
                else if (A.K == FormatArg::Kind::UInt)
                    Piece = std::to_string(A.U);
                else
                    FormatError(Fmt);
                if (Prec > 0) {
                    bool Neg = !Piece.empty() && Piece[0] == '-';
                    std::string Digits = Neg ? Piece.substr(1) : Piece;
                    if (int(Digits.size()) < Prec)
                        Digits.insert(0, size_t(Prec) - Digits.size(), '0');
                    Piece = (Neg ? "-" : "") + Digits;
                }
                break;
            }
            case 'x':
            case 'X': {
                uint64_t V;
                if (A.K == FormatArg::Kind::Int)
                    V = uint64_t(A.I);
                else if (A.K == FormatArg::Kind::UInt)
                    V = A.U;
                else
                    FormatError(Fmt);
                std::snprintf(Buf, sizeof Buf, "%llX", static_cast<unsigned long long>(V));
                Piece = Buf;
                if (Prec > 0 && int(Piece.size()) < Prec)
                    Piece.insert(0, size_t(Prec) - Piece.size(), '0');
                break;
            }
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'e':
            case 'E': {
                double V;
                if (A.K == FormatArg::Kind::Float)
                    V = A.F;
                else if (A.K == FormatArg::Kind::Int)
                    V = double(A.I);
                else if (A.K == FormatArg::Kind::UInt)
                    V = double(A.U);
                else
                    FormatError(Fmt);
                if (Conv == 'g' || Conv == 'G') {
                    Piece = FloatToStr(V);
                } else {
                    char Spec[8] = {'%', '.', '*', char(Conv == 'F' ? 'f' : Conv), 0};
                    std::snprintf(Buf, sizeof Buf, Spec, Prec < 0 ? 2 : Prec, V);
                    Piece = Buf;
                }
                break;
            }
            default:
                FormatError(Fmt);
        }
        Out += Pad(std::move(Piece), Width, Left);
    }
    return Out;
}

// ---------------------------------------------------------------- text

unsigned char AnsiUpperChar(unsigned char C) {
    if (C >= 'a' && C <= 'z')
        return static_cast<unsigned char>(C - 32);
    switch (C) {
        case 0x9A:
            return 0x8A;  // s caron
        case 0x9C:
            return 0x8C;  // oe
        case 0x9E:
            return 0x8E;  // z caron
        case 0xFF:
            return 0x9F;  // y diaeresis
        default:
            break;
    }
    if (C >= 0xE0 && C <= 0xFE && C != 0xF7)
        return static_cast<unsigned char>(C - 32);
    return C;
}

unsigned char AnsiLowerChar(unsigned char C) {
    if (C >= 'A' && C <= 'Z')
        return static_cast<unsigned char>(C + 32);
    switch (C) {
        case 0x8A:
            return 0x9A;
        case 0x8C:
            return 0x9C;
        case 0x8E:
            return 0x9E;
        case 0x9F:
            return 0xFF;
        default:
            break;
    }
    if (C >= 0xC0 && C <= 0xDE && C != 0xD7)
        return static_cast<unsigned char>(C + 32);
    return C;
}

std::string Trim(const std::string& S) {
    return std::string(TrimView(S));
}

std::string TrimLeft(const std::string& S) {
    size_t B = 0;
    while (B < S.size() && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    return S.substr(B);
}

std::string TrimRight(const std::string& S) {
    size_t E = S.size();
    while (E > 0 && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return S.substr(0, E);
}

std::string UpperCase(const std::string& S) {
    std::string R = S;
    for (char& C : R)
        if (C >= 'a' && C <= 'z')
            C = char(C - 32);
    return R;
}

std::string LowerCase(const std::string& S) {
    std::string R = S;
    for (char& C : R)
        if (C >= 'A' && C <= 'Z')
            C = char(C + 32);
    return R;
}

std::string AnsiUpperCase(const std::string& S) {
    std::string R = S;
    for (char& C : R)
        C = char(AnsiUpperChar(static_cast<unsigned char>(C)));
    return R;
}

std::string AnsiLowerCase(const std::string& S) {
    std::string R = S;
    for (char& C : R)
        C = char(AnsiLowerChar(static_cast<unsigned char>(C)));
    return R;
}

namespace {

template <class Fold>
int CompareFolded(const std::string& A, const std::string& B, Fold F) {
    size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
        int X = F(static_cast<unsigned char>(A[I]));
        int Y = F(static_cast<unsigned char>(B[I]));
        if (X != Y)
            return X < Y ? -1 : 1;
    }
    if (A.size() == B.size())
        return 0;
    return A.size() < B.size() ? -1 : 1;
}

}  // namespace

int CompareStr(const std::string& S1, const std::string& S2) {
    return CompareFolded(S1, S2, [](unsigned char C) { return int(C); });
}

int CompareText(const std::string& S1, const std::string& S2) {
    return CompareFolded(S1, S2, [](unsigned char C) { return int(AnsiUpperChar(C)); });
}

bool SameText(const std::string& S1, const std::string& S2) {
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

int AnsiCompareText(const std::string& S1, const std::string& S2) {
    return CompareFolded(S1, S2, [](unsigned char C) { return int(AnsiLowerChar(C)); });
}

bool AnsiSameText(const std::string& S1, const std::string& S2) {
    return S1.size() == S2.size() && AnsiCompareText(S1, S2) == 0;
}

int AnsiCompareStr(const std::string& S1, const std::string& S2) {
    return CompareStr(S1, S2);
}

std::string IntToStr(int64_t Value) {
    return std::to_string(Value);
}

bool TryStrToInt64(const std::string& S, int64_t& Value) {
    std::string T = Trim(S);
    if (T.empty())
        return false;
    size_t I = 0;
    bool Neg = false;
    if (T[I] == '+' || T[I] == '-') {
        Neg = T[I] == '-';
        ++I;
    }
    int Base = 10;
    if (I < T.size() && T[I] == '$') {
        Base = 16;
        ++I;
    } else if (I + 1 < T.size() && T[I] == '0' && (T[I + 1] == 'x' || T[I + 1] == 'X')) {
        Base = 16;
        I += 2;
    }
    if (I >= T.size())
        return false;
    uint64_t Acc = 0;
    const uint64_t Limit = Neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; I < T.size(); ++I) {
        char C = T[I];
        int D;
        if (C >= '0' && C <= '9')
            D = C - '0';
        else if (Base == 16 && C >= 'a' && C <= 'f')
            D = C - 'a' + 10;
        else if (Base == 16 && C >= 'A' && C <= 'F')
            D = C - 'A' + 10;
        else
            return false;
        if (Acc > (Limit - uint64_t(D)) / uint64_t(Base)) {
            // Hex texts may spell the full 64-bit pattern, as the platform allows.
            if (Base != 16 || Neg)
                return false;
            if (Acc > (UINT64_MAX - uint64_t(D)) / 16)
                return false;
        }
        Acc = Acc * uint64_t(Base) + uint64_t(D);
    }
    Value = Neg ? int64_t(0 - Acc) : int64_t(Acc);
    return true;
}

bool TryStrToInt(const std::string& S, int32_t& Value) {
    int64_t V;
    if (!TryStrToInt64(S, V))
        return false;
    if (V < INT32_MIN || V > INT32_MAX) {
        std::string T = Trim(S);
        // "$FFFFFFFF" is -1, as a 32-bit pattern.
        bool Hex = T.find('$') != std::string::npos || T.find("0x") != std::string::npos ||
                   T.find("0X") != std::string::npos;
        if (!Hex || V < 0 || V > int64_t(UINT32_MAX))
            return false;
        Value = int32_t(uint32_t(V));
        return true;
    }
    Value = int32_t(V);
    return true;
}

int32_t StrToInt(const std::string& S) {
    int32_t V;
    if (!TryStrToInt(S, V))
        throw EConvertError("'" + S + "' is not a valid integer value");
    return V;
}

int64_t StrToInt64(const std::string& S) {
    int64_t V;
    if (!TryStrToInt64(S, V))
        throw EConvertError("'" + S + "' is not a valid integer value");
    return V;
}

int32_t StrToIntDef(const std::string& S, int32_t Default) {
    int32_t V;
    return TryStrToInt(S, V) ? V : Default;
}

int64_t StrToInt64Def(const std::string& S, int64_t Default) {
    int64_t V;
    return TryStrToInt64(S, V) ? V : Default;
}

std::string FloatToStr(double Value) {
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value > 0 ? "INF" : "-INF";
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%.15G", Value);
    std::string S = Buf;
    size_t E = S.find('E');
    if (E == std::string::npos)
        return S;
    // "1E+20" -> "1E20", "1E-05" -> "1E-5"
    std::string Mant = S.substr(0, E);
    std::string Exp = S.substr(E + 1);
    bool Neg = !Exp.empty() && Exp[0] == '-';
    if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-'))
        Exp.erase(0, 1);
    while (Exp.size() > 1 && Exp[0] == '0')
        Exp.erase(0, 1);
    return Mant + "E" + (Neg ? "-" : "") + Exp;
}

bool TryStrToFloat(const std::string& S, double& Value) {
    std::string T = Trim(S);
    if (T.empty())
        return false;
    // Only plain decimal forms: no hex floats, no inf/nan words.
    for (char C : T)
        if (!((C >= '0' && C <= '9') || C == '.' || C == '+' || C == '-' || C == 'e' || C == 'E'))
            return false;
    char* End = nullptr;
    errno = 0;
    double V = std::strtod(T.c_str(), &End);
    if (End != T.c_str() + T.size())
        return false;
    if (errno == ERANGE && std::isinf(V))
        return false;
    Value = V;
    return true;
}

double StrToFloat(const std::string& S) {
    double V;
    if (!TryStrToFloat(S, V))
        throw EConvertError("'" + S + "' is not a valid floating point value");
    return V;
}

std::string QuotedStr(const std::string& S) {
    std::string R = "'";
    for (char C : S) {
        if (C == '\'')
            R += '\'';
        R += C;
    }
    return R + "'";
}

// ---------------------------------------------------------------- currency

Currency Currency::FromDouble(double D) {
    double Scaled = std::nearbyint(D * 10000.0);
    if (!(Scaled >= -9223372036854775808.0 && Scaled < 9223372036854775808.0))
        throw EConvertError("'" + FloatToStr(D) + "' is not a valid currency value");
    return FromScaled(int64_t(Scaled));
}

std::string CurrToStr(Currency C) {
    uint64_t Abs = C.Value < 0 ? uint64_t(0) - uint64_t(C.Value) : uint64_t(C.Value);
    std::string S = std::to_string(Abs / 10000);
    uint64_t Frac = Abs % 10000;
    if (Frac) {
        char Buf[8];
        std::snprintf(Buf, sizeof Buf, "%04llu", static_cast<unsigned long long>(Frac));
        std::string F = Buf;
        while (!F.empty() && F.back() == '0')
            F.pop_back();
        S += "." + F;
    }
    return C.Value < 0 ? "-" + S : S;
}

// ---------------------------------------------------------------- date-time

namespace {

const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Splits a date-time into whole days since 0001-01-01 and milliseconds of the day.
void Split(double DT, int64_t& Days, int64_t& MSecs) {
    double Whole = std::trunc(DT);
    double Frac = std::fabs(DT - Whole);
    MSecs = int64_t(std::llround(Frac * MSecsPerDay));
    Days = DateDelta + int64_t(Whole);
    if (MSecs >= MSecsPerDay) {
        // Rounding reached the next midnight.
        MSecs -= MSecsPerDay;
        Days += DT < 0 ? -1 : 1;
    }
}

void DaysToDate(int64_t Days, int& Y, int& M, int& D) {
    // Days is >= 1 for dates from 0001-01-01 on.
    int64_t T = Days - 1;
    int64_t Y400 = T / 146097;
    T %= 146097;
    int64_t Y100 = T / 36524;
    T %= 36524;
    if (Y100 == 4) {
        Y100 = 3;
        T += 36524;
    }
    int64_t Y4 = T / 1461;
    T %= 1461;
    int64_t Y1 = T / 365;
    T %= 365;
    if (Y1 == 4) {
        Y1 = 3;
        T += 365;
    }
    Y = int(Y400 * 400 + Y100 * 100 + Y4 * 4 + Y1 + 1);
    const int* Tbl = kMonthDays[IsLeapYear(Y) ? 1 : 0];
    M = 1;
    while (T >= Tbl[M - 1]) {
        T -= Tbl[M - 1];
        ++M;
    }
    D = int(T + 1);
}

}  // namespace

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
    if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 ||
        MSec >= 1000)
        return false;
    Time = TDateTime(double(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime D;
    if (!TryEncodeDate(Year, Month, Day, D))
        throw EConvertError("Invalid argument to date encode");
    return D;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime T;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, T))
        throw EConvertError("Invalid argument to time encode");
    return T;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) {
    double D = std::trunc(Date.Val);
    double T = std::fabs(Time.Val - std::trunc(Time.Val));
    return TDateTime(D < 0 ? D - T : D + T);
}

bool DecodeDateFully(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day,
                     uint16_t& DOW) {
    int64_t Days, MSecs;
    Split(Date.Val, Days, MSecs);
    if (Days <= 0) {
        Year = Month = Day = DOW = 0;
        return false;
    }
    int Y, M, D;
    DaysToDate(Days, Y, M, D);
    Year = uint16_t(Y);
    Month = uint16_t(M);
    Day = uint16_t(D);
    DOW = uint16_t(Days % 7 + 1);
    return IsLeapYear(Y);
}

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
    uint16_t DOW;
    DecodeDateFully(Date, Year, Month, Day, DOW);
}

void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
    int64_t Days, MS;
    Split(Time.Val, Days, MS);
    Hour = uint16_t(MS / 3600000);
    Min = uint16_t(MS / 60000 % 60);
    Sec = uint16_t(MS / 1000 % 60);
    MSec = uint16_t(MS % 1000);
}

int DayOfWeek(TDateTime Date) {
    int64_t Days, MSecs;
    Split(Date.Val, Days, MSecs);
    int64_t R = Days % 7;
    if (R < 0)
        R += 7;
    return int(R + 1);
}

int DayOfYear(TDateTime Date) {
    uint16_t Y, M, D;
    DecodeDate(Date, Y, M, D);
    if (Y == 0)
        return 0;
    return int(DateToDays(Y, M, D) - DateToDays(Y, 1, 1) + 1);
}

TDateTime Now() {
    using namespace std::chrono;
    auto Tp = system_clock::now();
    std::time_t T = system_clock::to_time_t(Tp);
    std::tm Tm{};
    localtime_r(&T, &Tm);
    int Ms = int(duration_cast<milliseconds>(Tp.time_since_epoch()).count() % 1000);
    return ComposeDateTime(EncodeDate(Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday),
                           EncodeTime(Tm.tm_hour, Tm.tm_min, Tm.tm_sec > 59 ? 59 : Tm.tm_sec, Ms));
}

TDateTime Date() {
    return TDateTime(std::trunc(Now().Val));
}

TDateTime Time() {
    double N = Now().Val;
    return TDateTime(N - std::trunc(N));
}

std::string DateToStr(TDateTime D) {
    uint16_t Y, M, Dd;
    DecodeDate(D, Y, M, Dd);
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%04u-%02u-%02u", unsigned(Y), unsigned(M), unsigned(Dd));
    return Buf;
}

std::string TimeToStr(TDateTime T) {
    uint16_t H, N, S, Ms;
    DecodeTime(T, H, N, S, Ms);
    char Buf[32];
    if (Ms)
        std::snprintf(Buf, sizeof Buf, "%02u:%02u:%02u.%03u", unsigned(H), unsigned(N), unsigned(S),
                      unsigned(Ms));
    else
        std::snprintf(Buf, sizeof Buf, "%02u:%02u:%02u", unsigned(H), unsigned(N), unsigned(S));
    return Buf;
}

std::string DateTimeToStr(TDateTime DT) {
    int64_t Days, MSecs;
    Split(DT.Val, Days, MSecs);
    // A time of day alone (day 0) shows only the time, as the platform does.
    if (Days == DateDelta && MSecs)
        return TimeToStr(DT);
    std::string S = DateToStr(DT);
    if (MSecs)
        S += " " + TimeToStr(DT);
    return S;
}

namespace {

bool ReadNum(const std::string& S, size_t& I, int MaxDigits, int& Out) {
    size_t Start = I;
    int V = 0;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9' && int(I - Start) < MaxDigits)
        V = V * 10 + (S[I++] - '0');
    if (I == Start)
        return false;
    Out = V;
    return true;
}

bool ParseTime(const std::string& S, size_t& I, TDateTime& T) {
    int H, N, Sec = 0, Ms = 0;
    if (!ReadNum(S, I, 2, H) || I >= S.size() || S[I] != ':')
        return false;
    ++I;
    if (!ReadNum(S, I, 2, N))
        return false;
    if (I < S.size() && S[I] == ':') {
        ++I;
        if (!ReadNum(S, I, 2, Sec))
            return false;
        if (I < S.size() && S[I] == '.') {
            ++I;
            size_t St = I;
            if (!ReadNum(S, I, 3, Ms))
                return false;
            for (size_t K = I - St; K < 3; ++K)
                Ms *= 10;
        }
    }
    return TryEncodeTime(H, N, Sec, Ms, T);
}

}  // namespace

bool TryStrToDateTime(const std::string& Text, TDateTime& Value) {
    std::string S = Trim(Text);
    size_t I = 0;
    TDateTime T;
    if (S.find(':') != std::string::npos && S.find_first_of("-/") == std::string::npos) {
        if (!ParseTime(S, I, T) || I != S.size())
            return false;
        Value = T;
        return true;
    }
    int Y, M, D;
    if (!ReadNum(S, I, 4, Y) || I >= S.size() || (S[I] != '-' && S[I] != '/'))
        return false;
    char Sep = S[I++];
    if (!ReadNum(S, I, 2, M) || I >= S.size() || S[I] != Sep)
        return false;
    ++I;
    if (!ReadNum(S, I, 2, D))
        return false;
    TDateTime Dt;
    if (!TryEncodeDate(Y, M, D, Dt))
        return false;
    if (I == S.size()) {
        Value = Dt;
        return true;
    }
    if (S[I] != ' ' && S[I] != 'T')
        return false;
    while (I < S.size() && (S[I] == ' ' || S[I] == 'T'))
        ++I;
    if (!ParseTime(S, I, T) || I != S.size())
        return false;
    Value = ComposeDateTime(Dt, T);
    return true;
}

TDateTime StrToDateTime(const std::string& S) {
    TDateTime V;
    if (!TryStrToDateTime(S, V))
        throw EConvertError("'" + S + "' is not a valid date and time");
    return V;
}

// ---------------------------------------------------------------- paths

std::string IncludeTrailingPathDelimiter(const std::string& S) {
    if (!S.empty() && S.back() == PathDelim)
        return S;
    return S + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& S) {
    if (S.size() > 1 && S.back() == PathDelim)
        return S.substr(0, S.size() - 1);
    return S;
}

std::string ExtractFilePath(const std::string& FileName) {
    size_t P = FileName.rfind(PathDelim);
    return P == std::string::npos ? std::string() : FileName.substr(0, P + 1);
}

std::string ExtractFileDir(const std::string& FileName) {
    size_t P = FileName.rfind(PathDelim);
    if (P == std::string::npos)
        return std::string();
    if (P == 0)
        return "/";
    return FileName.substr(0, P);
}

std::string ExtractFileName(const std::string& FileName) {
    size_t P = FileName.rfind(PathDelim);
    return P == std::string::npos ? FileName : FileName.substr(P + 1);
}

std::string ExtractFileExt(const std::string& FileName) {
    size_t Dot = FileName.rfind('.');
    size_t Sl = FileName.rfind(PathDelim);
    if (Dot == std::string::npos || (Sl != std::string::npos && Dot < Sl))
        return std::string();
    return FileName.substr(Dot);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Ext) {
    std::string E = ExtractFileExt(FileName);
    return FileName.substr(0, FileName.size() - E.size()) + Ext;
}

std::string ExpandFileName(const std::string& FileName) {
    std::string Abs = FileName;
    if (Abs.empty() || Abs[0] != '/') {
        char Buf[4096];
        std::string Cwd = getcwd(Buf, sizeof Buf) ? Buf : "/";
        Abs = IncludeTrailingPathDelimiter(Cwd) + Abs;
    }
    // Fold "." and ".." parts.
    std::vector<std::string> Parts;
    size_t I = 0;
    while (I <= Abs.size()) {
        size_t J = Abs.find('/', I);
        if (J == std::string::npos)
            J = Abs.size();
        std::string P = Abs.substr(I, J - I);
        if (P == "..") {
            if (!Parts.empty())
                Parts.pop_back();
        } else if (!P.empty() && P != ".") {
            Parts.push_back(P);
        }
        I = J + 1;
    }
    std::string R;
    for (const auto& P : Parts)
        R += "/" + P;
    if (R.empty())
        R = "/";
    if (Abs.size() > 1 && Abs.back() == '/' && R != "/")
        R += '/';
    return R;
}

bool FileExists(const std::string& FileName) {
    struct stat St;
    return !FileName.empty() && ::stat(FileName.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
    struct stat St;
    return !Directory.empty() && ::stat(Directory.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool DeleteFile(const std::string& FileName) {
    return ::unlink(FileName.c_str()) == 0;
}

}  // namespace vcl
