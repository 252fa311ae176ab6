// Data items of a dbExpress command: result columns that point into the
// statement's current row, and parameters with their conversions between the
// dbExpress buffer formats, Variants and TSolenFieldTypes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/SlxMessages.h"
#include "platform/dbx/DbxIntf.h"
#include "platform/vcl/Variants.h"

namespace slx {

class TSolenBlobStream;

// Day number of the dbExpress date type for 1899-12-30, the zero of TDateTime.
inline constexpr int32_t SLX_DBX_DAY_ZERO = 693594;
inline constexpr int32_t SLX_MS_PER_DAY = 86400000;

class TSQLDataItemSLX {
public:
    explicit TSQLDataItemSLX(const std::string& Name) : FName(Name) {}
    virtual ~TSQLDataItemSLX() = default;
    TSQLDataItemSLX(const TSQLDataItemSLX&) = delete;
    TSQLDataItemSLX& operator=(const TSQLDataItemSLX&) = delete;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    TSolenFieldTypes FieldType() const { return FFieldType; }
    void SetFieldType(TSolenFieldTypes Value) { FFieldType = Value; }
    virtual bool IsNull() const = 0;

protected:
    std::string FName;
    TSolenFieldTypes FFieldType = stUnknown;
};

// Ordered list that owns its items; positions count from 0.
template <class T>
class TSQLItemsSLX {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // None when Index is not below the count.
    T* GetItem(uint16_t Index) const {
        return Index < FItems.size() ? FItems[Index].get() : nullptr;
    }
    T* Add(std::unique_ptr<T> Item) {
        FItems.push_back(std::move(Item));
        return FItems.back().get();
    }
    // Frees every item, the last first.
    void Clear() {
        while (!FItems.empty())
            FItems.pop_back();
    }
    ~TSQLItemsSLX() { Clear(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

class TSQLColumnSLX : public TSQLDataItemSLX {
public:
    using TSQLDataItemSLX::TSQLDataItemSLX;
    bool IsNull() const override { return NullNow(); }
    // IsNull without the virtual call, for the getters of every row.
    bool NullNow() const {
        if (!FIndicator)
            return true;
        int16_t V;
        std::memcpy(&V, FIndicator, sizeof V);
        return V == -1;
    }

    uint16_t FDbxType = 0;
    uint16_t FDbxSubType = 0;
    int32_t FLength = 0;
    int16_t FPrecision = 0;
    int16_t FScale = 0;
    const uint8_t* FData = nullptr;
    const uint8_t* FIndicator = nullptr;  // a 16-bit value, -1 for null
    TSolenBlobStream* FBlobStream = nullptr;
    // An unsigned integer column: its slot holds no sign.
    bool FUnsigned = false;
};

class TSQLParamSLX : public TSQLDataItemSLX {
public:
    using TSQLDataItemSLX::TSQLDataItemSLX;
    bool IsNull() const override { return FValue.IsNull(); }

    // The parameter's kind (dbx::paramIn ...): whether it takes a value.
    int32_t Kind() const { return FKind; }
    void SetKind(int32_t Value) { FKind = Value; }
    bool TakesValue() const { return FKind != dbx::paramOut && FKind != dbx::paramResult; }
    const vcl::Variant& Value() const { return FValue; }

    void SetNull();
    void SetAsString(const std::string& V);
    void SetAsInteger(int32_t V);
    void SetAsInt64(int64_t V);
    void SetAsFloat(double V);
    void SetAsDate(vcl::TDateTime V);
    void SetAsTime(vcl::TDateTime V);
    void SetAsDateTime(vcl::TDateTime V);
    void SetAsBoolean(bool V);
    void SetAsMemo(const std::string& V);
    void SetAsBlob(const std::string& Bytes);
    void SetAsBytes(const void* Buffer, uint32_t Count);

    // Reads the value by the preset type; false, with nothing stored, when
    // the buffer holds a date or time out of range. Other types read nothing.
    bool ReadFromBuffer(const void* Buffer);
    void SetFromVariant(const vcl::Variant& V);
    vcl::Variant GetAsVariant() const;
    // Writes the value into at most Length bytes: texts keep room for their
    // zero, bytes are cut, a value of fixed size is written whole or not at
    // all. Returns the value's full length in bytes (a text without its zero).
    uint32_t WriteToBuffer(void* Value, int32_t Length) const;
    // Bytes of a value of fixed size as WriteToBuffer writes it; 0 for texts,
    // bytes and no value.
    uint32_t FixedSize() const;

private:
    int32_t FKind = dbx::paramUnknown;
    vcl::Variant FValue = vcl::Null();
};

// Date-time value of a dbExpress date-time record; false when a field is out
// of range. Fractions are milliseconds in their lower 16 bits.
bool SlxDbxTimeStampToDateTime(const dbx::TDbxTimeStamp& Rec, vcl::TDateTime& Value);
dbx::TDbxTimeStamp SlxDateTimeToDbxTimeStamp(vcl::TDateTime Value);
// Day number of the date type and milliseconds of the time type, whole seconds.
int32_t SlxDateTimeToDayNumber(vcl::TDateTime Value);
// Day number of a calendar date (month 1..12); false when it is no valid date
// of the years 1 to 9999.
bool SlxCivilDayNumber(int Year, int Month, int Day, int32_t& Number);
int32_t SlxDateTimeToTimeCount(vcl::TDateTime Value);

}  // namespace slx
