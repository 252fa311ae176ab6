// Parameter conversions and the null test of result columns.
#include "dbexpress/DbxSlxItems.h"

#include <cmath>
#include <cstring>

namespace slx {

namespace {

// 0001-01-01 and 9999-12-31 as day numbers.
constexpr int32_t kFirstDay = 1;
constexpr int32_t kLastDay = 3652059;

template <class T>
T Read(const void* P) {
    T V;
    std::memcpy(&V, P, sizeof V);
    return V;
}

template <class T>
void Write(void* P, T V) {
    std::memcpy(P, &V, sizeof V);
}

}  // namespace

bool TSQLColumnSLX::IsNull() const {
    return !FIndicator || Read<int16_t>(FIndicator) == -1;
}

// ---------------------------------------------------------------- conversions

bool SlxDbxTimeStampToDateTime(const dbx::TDbxTimeStamp& Rec, vcl::TDateTime& Value) {
    vcl::TDateTime D, T;
    const int MSec = static_cast<int>(Rec.Fractions & 0xFFFF);
    if (!vcl::TryEncodeDate(Rec.Year, Rec.Month, Rec.Day, D)) return false;
    if (!vcl::TryEncodeTime(Rec.Hour, Rec.Minute, Rec.Second, MSec, T)) return false;
    Value = vcl::ComposeDateTime(D, T);
    return true;
}

dbx::TDbxTimeStamp SlxDateTimeToDbxTimeStamp(vcl::TDateTime Value) {
    uint16_t Y, M, D, H, N, S, Ms;
    vcl::DecodeDate(Value, Y, M, D);
    vcl::DecodeTime(Value, H, N, S, Ms);
    return {static_cast<int16_t>(Y), M, D, H, N, S, Ms};
}

int32_t SlxDateTimeToDayNumber(vcl::TDateTime Value) {
    return static_cast<int32_t>(std::floor(Value.Val)) + SLX_DBX_DAY_ZERO;
}

int32_t SlxDateTimeToTimeCount(vcl::TDateTime Value) {
    uint16_t H, N, S, Ms;
    vcl::DecodeTime(Value, H, N, S, Ms);
    return ((H * 60 + N) * 60 + S) * 1000;
}

// ---------------------------------------------------------------- parameters

void TSQLParamSLX::SetNull() {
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
    SetAsBlob(Buffer && Count ? std::string(static_cast<const char*>(Buffer), Count)
                              : std::string());
}

bool TSQLParamSLX::ReadFromBuffer(const void* Buffer) {
    switch (FFieldType) {
        case stString:
            SetAsString(static_cast<const char*>(Buffer));
            return true;
        case stMemo:
            SetAsMemo(static_cast<const char*>(Buffer));
            return true;
        case stInteger:
            SetAsInteger(Read<int32_t>(Buffer));
            return true;
        case stInt64:
            SetAsInt64(Read<int64_t>(Buffer));
            return true;
        case stFloat:
            SetAsFloat(Read<double>(Buffer));
            return true;
        case stBoolean:
            SetAsBoolean(Read<uint8_t>(Buffer) != 0);
            return true;
        case stDate: {
            const int32_t Day = Read<int32_t>(Buffer);
            if (Day < kFirstDay || Day > kLastDay) return false;
            SetAsDate(vcl::TDateTime(double(Day - SLX_DBX_DAY_ZERO)));
            return true;
        }
        case stTime: {
            const uint32_t T = Read<uint32_t>(Buffer);
            if (T >= uint32_t(SLX_MS_PER_DAY)) return false;
            SetAsTime(vcl::EncodeTime(int(T / 3600000), int(T / 60000 % 60), int(T / 1000 % 60), 0));
            return true;
        }
        case stDateTime: {
            vcl::TDateTime V;
            if (!SlxDbxTimeStampToDateTime(Read<dbx::TDbxTimeStamp>(Buffer), V)) return false;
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
            std::string Bytes(P, size_t(std::max(0, High - Low + 1)));
            vcl::VarArrayUnlock(Copy);
            SetAsBlob(Bytes);
            return;
        }
        default:
            FFieldType = stUnknown;
            break;
    }
    FValue = V;
}

vcl::Variant TSQLParamSLX::GetAsVariant() const {
    if (FFieldType != stBinary && FFieldType != stBlob) return FValue;
    if (FValue.IsNull() || FValue.IsEmpty()) return vcl::Null();
    const std::string Bytes = FValue.AsString();
    if (Bytes.empty()) return vcl::Null();
    vcl::Variant A = vcl::VarArrayCreate(0, int(Bytes.size()) - 1, vcl::varByte);
    std::memcpy(vcl::VarArrayLock(A), Bytes.data(), Bytes.size());
    vcl::VarArrayUnlock(A);
    return A;
}

uint32_t TSQLParamSLX::WriteToBuffer(void* Value, int32_t Length) const {
    const size_t Room = Value && Length > 0 ? size_t(Length) : 0;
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
            if (Room > 0) std::memcpy(Value, S.data(), std::min(S.size(), Room));
            return uint32_t(S.size());
        }
        case stInteger:
            if (Value) Write<int32_t>(Value, FValue.AsInteger());
            return 4;
        case stInt64:
            if (Value) Write<int64_t>(Value, FValue.AsInt64());
            return 8;
        case stFloat:
        case stCurrency:
            if (Value) Write<double>(Value, FValue.AsDouble());
            return 8;
        case stDate:
            if (Value) Write<int32_t>(Value, SlxDateTimeToDayNumber(FValue.AsDate()));
            return 4;
        case stTime:
            if (Value) Write<int32_t>(Value, SlxDateTimeToTimeCount(FValue.AsDate()));
            return 4;
        case stDateTime:
            if (Value) Write<dbx::TDbxTimeStamp>(Value, SlxDateTimeToDbxTimeStamp(FValue.AsDate()));
            return sizeof(dbx::TDbxTimeStamp);
        case stBoolean:
            if (Value) Write<uint8_t>(Value, FValue.AsBoolean() ? 1 : 0);
            return 1;
        default:
            return 0;
    }
}

}  // namespace slx
