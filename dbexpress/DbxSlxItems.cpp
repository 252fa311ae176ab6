// Parameter conversions and the date and time helpers of the data items.
#include "dbexpress/DbxSlxItems.h"

#include <cmath>
#include <cstring>

#include "dbexpress/DbxSlxBase.h"

namespace slx {

namespace {

// 0001-01-01 and 9999-12-31 as day numbers.
constexpr int32_t kFirstDay = 1;
// Matches SlxCivilDayNumber for 9999-12-31: 9998 * 365 + 2499 - 99 + 24 days before the year, plus
// 334 + 31 within it.
constexpr int32_t kLastDay = 3652059;

}  // namespace

// ---------------------------------------------------------------- conversions

bool SlxDbxTimeStampToDateTime(const dbx::TDbxTimeStamp& Rec, vcl::TDateTime& Value) {
    // Both parts are decoded into locals, so Value stays unchanged when either is refused.
    vcl::TDateTime D, T;
    const int MSec = static_cast<int>(Rec.Fractions & 0xFFFF);
    if (!vcl::TryEncodeDate(Rec.Year, Rec.Month, Rec.Day, D))
        return false;
    if (!vcl::TryEncodeTime(Rec.Hour, Rec.Minute, Rec.Second, MSec, T))
        return false;
    Value = vcl::ComposeDateTime(D, T);
    return true;
}

dbx::TDbxTimeStamp SlxDateTimeToDbxTimeStamp(vcl::TDateTime Value) {
    uint16_t Y, M, D, H, N, S, Ms;
    vcl::DecodeDate(Value, Y, M, D);
    vcl::DecodeTime(Value, H, N, S, Ms);
    // The milliseconds go into Fractions as a plain count, the form SlxDbxTimeStampToDateTime
    // reads back.
    return {static_cast<int16_t>(Y), M, D, H, N, S, Ms};
}

int32_t SlxDateTimeToDayNumber(vcl::TDateTime Value) {
    // The time of day is dropped: 2.75 gives 2 + 693594 = 693596, the day number of 1900-01-01.
    return static_cast<int32_t>(std::floor(Value.Val)) + SLX_DBX_DAY_ZERO;
}

bool SlxCivilDayNumber(int Year, int Month, int Day, int32_t& Number) {
    static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static const int Before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // The month has to be checked before it serves as an index into the tables below.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1)
        return false;
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    if (Day > Days[Month - 1] + (Month == 2 && Leap ? 1 : 0))
        return false;
    // Days before the year, then before the month, counted from 0001-01-01.
    const int Y = Year - 1;
    // Before holds common-year counts, so the leap day is added separately from March on. For
    // 2024-03-01, Y is 2023: 738395 + 505 - 20 + 5 + 59 + 1 + 1 = 738946.
    Number =
        Y * 365 + Y / 4 - Y / 100 + Y / 400 + Before[Month - 1] + (Month > 2 && Leap ? 1 : 0) + Day;
    return true;
}

int32_t SlxDateTimeToTimeCount(vcl::TDateTime Value) {
    uint16_t H, N, S, Ms;
    vcl::DecodeTime(Value, H, N, S, Ms);
    // Milliseconds are left out: 01:02:03.500 gives 3723 * 1000 = 3723000.
    return ((H * 60 + N) * 60 + S) * 1000;
}

// ---------------------------------------------------------------- parameters

void TSQLParamSLX::SetNull() {
    // The type is lost along with the value, so it must be set again before ReadFromBuffer can
    // read anything.
    FFieldType = stUnknown;
    FValue = vcl::Null();
}

void TSQLParamSLX::SetAsString(const std::string& V) {
    FFieldType = stString;
    FValue = V;
}

void TSQLParamSLX::SetAsInteger(int32_t V) {
    FFieldType = stInteger;
    FValue = V;
}

void TSQLParamSLX::SetAsInt64(int64_t V) {
    FFieldType = stInt64;
    // int64_t is long on some platforms and long long on others; the cast gives the Variant the
    // same type on each.
    FValue = static_cast<long long>(V);
}

void TSQLParamSLX::SetAsFloat(double V) {
    FFieldType = stFloat;
    FValue = V;
}

void TSQLParamSLX::SetAsDate(vcl::TDateTime V) {
    FFieldType = stDate;
    FValue = vcl::TDateTime(std::floor(V.Val));
}

void TSQLParamSLX::SetAsTime(vcl::TDateTime V) {
    FFieldType = stTime;
    // Keeps only the fraction of the day: 45352.75 is stored as 0.75, which is 18:00.
    FValue = vcl::TDateTime(V.Val - std::floor(V.Val));
}

void TSQLParamSLX::SetAsDateTime(vcl::TDateTime V) {
    FFieldType = stDateTime;
    FValue = V;
}

void TSQLParamSLX::SetAsBoolean(bool V) {
    FFieldType = stBoolean;
    FValue = V;
}

void TSQLParamSLX::SetAsMemo(const std::string& V) {
    FFieldType = stMemo;
    FValue = V;
}

void TSQLParamSLX::SetAsBlob(const std::string& Bytes) {
    FFieldType = stBlob;
    FValue = Bytes;
}

void TSQLParamSLX::SetAsBytes(const void* Buffer, uint32_t Count) {
    // A null buffer or a zero count becomes an empty blob, which GetAsVariant hands out as Null.
    SetAsBlob(Buffer && Count ? std::string(static_cast<const char*>(Buffer), Count)
                              : std::string());
}

bool TSQLParamSLX::ReadFromBuffer(const void* Buffer) {
    // Texts are read up to their zero, so the buffer must be terminated. The other types read a
    // fixed size and need no alignment check by the caller beyond what SlxRead asks.
    switch (FFieldType) {
        case stString:
            SetAsString(static_cast<const char*>(Buffer));
            return true;
        case stMemo:
            SetAsMemo(static_cast<const char*>(Buffer));
            return true;
        case stInteger:
            SetAsInteger(SlxRead<int32_t>(Buffer));
            return true;
        case stInt64:
            SetAsInt64(SlxRead<int64_t>(Buffer));
            return true;
        case stFloat:
            SetAsFloat(SlxRead<double>(Buffer));
            return true;
        case stBoolean:
            SetAsBoolean(SlxRead<uint8_t>(Buffer) != 0);
            return true;
        case stDate: {
            const int32_t Day = SlxRead<int32_t>(Buffer);
            // The range is checked before the shift to the TDateTime zero; day 693596 then becomes
            // 2.
            if (Day < kFirstDay || Day > kLastDay)
                return false;
            SetAsDate(vcl::TDateTime(double(Day - SLX_DBX_DAY_ZERO)));
            return true;
        }
        case stTime: {
            // Read without a sign, so a negative count turns into a huge one and a single
            // comparison refuses both ends.
            const uint32_t T = SlxRead<uint32_t>(Buffer);
            if (T >= uint32_t(SLX_MS_PER_DAY))
                return false;
            // 3723000 splits into 1 hour, 62 % 60 = 2 minutes and 3723 % 60 = 3 seconds;
            // milliseconds are dropped.
            SetAsTime(
                vcl::EncodeTime(int(T / 3600000), int(T / 60000 % 60), int(T / 1000 % 60), 0));
            return true;
        }
        case stDateTime: {
            vcl::TDateTime V;
            if (!SlxDbxTimeStampToDateTime(SlxRead<dbx::TDbxTimeStamp>(Buffer), V))
                return false;
            SetAsDateTime(V);
            return true;
        }
        default:
            return true;
    }
}

void TSQLParamSLX::SetFromVariant(const vcl::Variant& V) {
    switch (vcl::VarType(V)) {
        case vcl::varSmallint:
        case vcl::varInteger:
        case vcl::varShortInt:
        case vcl::varByte:
        case vcl::varWord:
            FFieldType = stInteger;
            break;
        case vcl::varSingle:
        case vcl::varDouble:
        // An unsigned 32-bit value such as 4000000000 does not fit stInteger, but a double holds
        // it exactly.
        case vcl::varLongWord:
            FFieldType = stFloat;
            break;
        case vcl::varCurrency:
            FFieldType = stCurrency;
            break;
        case vcl::varDate:
            FFieldType = stDateTime;
            break;
        case vcl::varOleStr:
        case vcl::varString:
            FFieldType = stString;
            break;
        case vcl::varBoolean:
            FFieldType = stBoolean;
            break;
        case vcl::varInt64:
            FFieldType = stInt64;
            break;
        case vcl::varArray | vcl::varByte: {
            vcl::Variant Copy = V;
            const int High = vcl::VarArrayHighBound(Copy, 1);
            const int Low = vcl::VarArrayLowBound(Copy, 1);
            const auto* P = static_cast<const char*>(vcl::VarArrayLock(Copy));
            // Both bounds are inclusive, so 0 to 4 means five bytes. They must be copied before
            // the array is unlocked.
            std::string Bytes(P, size_t(std::max(0, High - Low + 1)));
            vcl::VarArrayUnlock(Copy);
            SetAsBlob(Bytes);
            // SetAsBlob has already stored the type and the bytes; going on would replace them
            // with the array itself.
            return;
        }
        default:
            // The Variant is still stored, but with this type WriteToBuffer writes nothing and
            // returns 0.
            FFieldType = stUnknown;
            break;
    }
    FValue = V;
}

vcl::Variant TSQLParamSLX::GetAsVariant() const {
    if (FFieldType != stBinary && FFieldType != stBlob)
        return FValue;
    if (FValue.IsNull() || FValue.IsEmpty())
        return vcl::Null();
    const std::string Bytes = FValue.AsString();
    // An empty value has no valid upper bound for the array, so it goes out as Null.
    if (Bytes.empty())
        return vcl::Null();
    vcl::Variant A = vcl::VarArrayCreate(0, int(Bytes.size()) - 1, vcl::varByte);
    std::memcpy(vcl::VarArrayLock(A), Bytes.data(), Bytes.size());
    vcl::VarArrayUnlock(A);
    return A;
}

uint32_t TSQLParamSLX::FixedSize() const {
    switch (FFieldType) {
        case stInteger:
        case stDate:
        case stTime:
            return 4;
        case stInt64:
        case stFloat:
        case stCurrency:
            return 8;
        case stDateTime:
            return sizeof(dbx::TDbxTimeStamp);
        case stBoolean:
            return 1;
        default:
            return 0;
    }
}

uint32_t TSQLParamSLX::WriteToBuffer(void* Value, int32_t Length) const {
    const size_t Room = Value && Length > 0 ? size_t(Length) : 0;
    if (const uint32_t Size = FixedSize(); Size > Room)
        return Size;
    switch (FFieldType) {
        case stString:
        case stMemo: {
            const std::string S = FValue.AsString();
            if (Room > 0) {
                const size_t N = std::min(S.size(), Room - 1);
                std::memcpy(Value, S.data(), N);
                static_cast<char*>(Value)[N] = '\0';
            }
            return uint32_t(S.size());
        }
        case stBinary:
        case stBlob: {
            const std::string S = FValue.AsString();
            if (Room > 0)
                std::memcpy(Value, S.data(), std::min(S.size(), Room));
            return uint32_t(S.size());
        }
        case stInteger:
            SlxWrite<int32_t>(Value, FValue.AsInteger());
            break;
        case stInt64:
            SlxWrite<int64_t>(Value, FValue.AsInt64());
            break;
        case stFloat:
        case stCurrency:
            SlxWrite<double>(Value, FValue.AsDouble());
            break;
        case stDate:
            SlxWrite<int32_t>(Value, SlxDateTimeToDayNumber(FValue.AsDate()));
            break;
        case stTime:
            SlxWrite<int32_t>(Value, SlxDateTimeToTimeCount(FValue.AsDate()));
            break;
        case stDateTime:
            SlxWrite<dbx::TDbxTimeStamp>(Value, SlxDateTimeToDbxTimeStamp(FValue.AsDate()));
            break;
        case stBoolean:
            SlxWrite<uint8_t>(Value, FValue.AsBoolean() ? 1 : 0);
            break;
        default:
            break;
    }
    return FixedSize();
}

}  // namespace slx
