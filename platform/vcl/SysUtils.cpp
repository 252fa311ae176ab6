// Run-time basics: formatting, text, numbers and currency (dates and
// times in DateTime.cpp, paths in Paths.cpp).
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

// Being marked noreturn lets the branches below that call it leave their variables unset.
[[noreturn]] void FormatError(const std::string& Fmt) {
    throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
}

std::string Pad(std::string S, int Width, bool Left) {
    // Width is a minimum: longer text passes through uncut.
    if (Width > 0 && int(S.size()) < Width) {
        if (Left)
            S.append(size_t(Width) - S.size(), ' ');
        else
            S.insert(0, size_t(Width) - S.size(), ' ');
    }
    return S;
}

}  // namespace

// Expands specifiers of the form %[-][width][.precision]letter, taking the arguments in order. Too
// few arguments or an unknown letter raises; surplus arguments are ignored. For example, "%-5s|"
// with "ab" gives "ab", three spaces and "|".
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
        // -1 stands for no precision given, which differs from an explicit zero: "%.0f" prints no
        // decimals, "%f" prints two.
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
                // For text, precision is a maximum length: "%.3s" with "abcdef" gives "abc".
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
                // Precision is a minimum number of digits. The sign is set aside so zeros go after
                // it: "%.5d" with -42 gives "-00042".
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
                // A negative number shows its 64-bit two's complement pattern, so -1 prints as
                // sixteen F digits. Both 'x' and 'X' give capitals.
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
                    // The pattern is built at run time with '*', so that the precision is passed
                    // as an argument; 'F' is folded to 'f', while 'e' and 'E' keep their case.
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
    // These pairs do not lie 32 apart like the other letters, so they are mapped one by one.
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
    // 0xF7 is the division sign in the middle of the letter range and has no capital form. 0xD7,
    // the multiplication sign, is left out of AnsiLowerChar for the same reason.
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
    // The cast matters where char is signed: accented letters would otherwise be negative, compare
    // below the space and be trimmed away. Control characters such as tabs and line breaks do
    // count as blanks.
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

// Changes a to z only; bytes from 0x80 up pass through, unlike in AnsiUpperCase.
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

// Compares folded bytes as unsigned values and returns -1, 0 or 1. If one text is the start of the
// other, the shorter comes first: "ab" before "abc".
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
    // Folding keeps the length, so texts of different sizes cannot match and the comparison is
    // skipped.
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

// Folds to lower case where CompareText folds to upper. Both agree on equality but not on order:
// '_' lies between the capitals and the small letters, so "A" sorts before "_" in CompareText and
// after it here. String lists sort by this one.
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

// Accepts blanks around the number, one sign, and a "$" or "0x" prefix for hex. On failure Value
// is left untouched.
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
    // A sign or prefix without digits, such as "-" or "$", is refused here.
    if (I >= T.size())
        return false;
    uint64_t Acc = 0;
    // The negative side reaches one further, so that the smallest 64-bit value can be read.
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
        // Tests before multiplying, so Acc cannot overflow. At 922337203685477580 a further 7 fits
        // the positive limit exactly, while an 8 is refused.
        if (Acc > (Limit - uint64_t(D)) / uint64_t(Base)) {
            // Hex texts may spell the full 64-bit pattern, as the platform allows.
            if (Base != 16 || Neg)
                return false;
            if (Acc > (UINT64_MAX - uint64_t(D)) / 16)
                return false;
        }
        Acc = Acc * uint64_t(Base) + uint64_t(D);
    }
    // Negating in unsigned arithmetic avoids signed overflow for the smallest value. An unsigned
    // hex text with the top bit set comes out negative.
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
        // Only hex text without a minus may use the upper half of the 32-bit range: "$80000000"
        // becomes -2147483648, while the decimal 2147483648 is refused.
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

// Default also covers numbers that are well formed but out of range.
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
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as "0.3". In
    // exchange, reading the text back may not give the identical double.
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
    // Stops at one digit, so an exponent is not emptied.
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
    // The character filter lets malformed texts such as "1.2.3" or "1e" through; strtod stops
    // early on them, and the leftover shows here.
    if (End != T.c_str() + T.size())
        return false;
    // Overflow is refused, but a value too small for a double is accepted as the zero or tiny
    // number strtod returns.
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
        // An inner quote is doubled, so it's becomes 'it''s'.
        if (C == '\'')
            R += '\'';
        R += C;
    }
    return R + "'";
}

// ---------------------------------------------------------------- currency

Currency Currency::FromDouble(double D) {
    // Currency is an integer count of ten-thousandths: 1.23456 scales to 12345.6 and is stored as
    // 12346.
    double Scaled = std::nearbyint(D * 10000.0);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // upper bound is exclusive because 2 to the 63rd does not fit in int64_t.
    if (!(Scaled >= -9223372036854775808.0 && Scaled < 9223372036854775808.0))
        throw EConvertError("'" + FloatToStr(D) + "' is not a valid currency value");
    return FromScaled(int64_t(Scaled));
}

std::string CurrToStr(Currency C) {
    // Taking the magnitude in unsigned arithmetic also works for the smallest value, whose
    // positive counterpart does not fit in int64_t.
    uint64_t Abs = C.Value < 0 ? uint64_t(0) - uint64_t(C.Value) : uint64_t(C.Value);
    std::string S = std::to_string(Abs / 10000);
    uint64_t Frac = Abs % 10000;
    if (Frac) {
        char Buf[8];
        // The leading zeros carry the place value: 10500 leaves a fraction of 500, printed as
        // "0500" and trimmed to "05", giving "1.05".
        std::snprintf(Buf, sizeof Buf, "%04llu", static_cast<unsigned long long>(Frac));
        std::string F = Buf;
        while (!F.empty() && F.back() == '0')
            F.pop_back();
        S += "." + F;
    }
    // The sign comes from the stored value, since the whole part may be zero: -5000 gives "-0.5".
    return C.Value < 0 ? "-" + S : S;
}

}  // namespace vcl
