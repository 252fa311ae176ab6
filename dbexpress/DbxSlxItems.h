/// @file
/// Data items of a dbExpress command: result columns that point into the
/// statement's current row, and parameters with their conversions between the
/// dbExpress buffer formats, Variants and TSolenFieldTypes.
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

/// Day number of the dbExpress date type for 1899-12-30, the zero of TDateTime.
inline constexpr int32_t SLX_DBX_DAY_ZERO = 693594;
/// Milliseconds of a day.
inline constexpr int32_t SLX_MS_PER_DAY = 86400000;

/// A named, typed item of a command: a result column or a parameter.
class TSQLDataItemSLX {
public:
    /// An item of unknown type named Name.
    explicit TSQLDataItemSLX(const std::string& Name) : FName(Name) {}
    /// Destroys the item.
    virtual ~TSQLDataItemSLX() = default;
    TSQLDataItemSLX(const TSQLDataItemSLX&) = delete;
    TSQLDataItemSLX& operator=(const TSQLDataItemSLX&) = delete;

    /// The item's name ("?" for a parameter the catalog did not name).
    const std::string& Name() const { return FName; }
    /// Renames the item.
    void SetName(const std::string& Value) { FName = Value; }
    /// The item's type.
    TSolenFieldTypes FieldType() const { return FFieldType; }
    /// Sets the item's type.
    void SetFieldType(TSolenFieldTypes Value) { FFieldType = Value; }
    /// The item holds no value now.
    virtual bool IsNull() const = 0;

protected:
    /// The item's name.
    std::string FName;
    /// The item's type.
    TSolenFieldTypes FFieldType = stUnknown;
};

/// Ordered list that owns its items; positions count from 0.
template <class T>
class TSQLItemsSLX {
public:
    /// Number of items.
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    /// None when Index is not below the count.
    T* GetItem(uint16_t Index) const {
        return Index < FItems.size() ? FItems[Index].get() : nullptr;
    }
    /// Appends Item and returns it.
    T* Add(std::unique_ptr<T> Item) {
        FItems.push_back(std::move(Item));
        return FItems.back().get();
    }
    /// Frees every item, the last first.
    void Clear() {
        while (!FItems.empty())
            FItems.pop_back();
    }
    /// Clear.
    ~TSQLItemsSLX() { Clear(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

/// A result column of a command, reading the statement's current row.
class TSQLColumnSLX : public TSQLDataItemSLX {
public:
    /// TSQLDataItemSLX's constructor.
    using TSQLDataItemSLX::TSQLDataItemSLX;
    /// The current row's value is NULL (also without an indicator).
    bool IsNull() const override { return NullNow(); }
    /// IsNull without the virtual call, for the getters of every row.
    bool NullNow() const {
        if (!FIndicator)
            return true;
        int16_t V;
        std::memcpy(&V, FIndicator, sizeof V);
        return V == -1;
    }

    /// The dbExpress type the cursor reports.
    uint16_t FDbxType = 0;
    /// The dbExpress subtype (memo or binary for blobs).
    uint16_t FDbxSubType = 0;
    /// Size of the column's slot in the row.
    int32_t FLength = 0;
    /// Text or byte length; 0 for other types.
    int16_t FPrecision = 0;
    /// Decimals.
    int16_t FScale = 0;
    /// The column's slot in the statement's current record; none without one.
    const uint8_t* FData = nullptr;
    /// The column's null indicator in the current record.
    const uint8_t* FIndicator = nullptr;  // a 16-bit value, -1 for null
    /// The statement's stream of a memo or blob column; none for others.
    TSolenBlobStream* FBlobStream = nullptr;
    /// An unsigned integer column: its slot holds no sign.
    bool FUnsigned = false;
};

/// A parameter of a command: its kind and its value, NULL until set.
class TSQLParamSLX : public TSQLDataItemSLX {
public:
    /// TSQLDataItemSLX's constructor.
    using TSQLDataItemSLX::TSQLDataItemSLX;
    /// The value is NULL.
    bool IsNull() const override { return FValue.IsNull(); }

    /// The parameter's kind (dbx::paramIn ...): whether it takes a value.
    int32_t Kind() const { return FKind; }
    /// Sets the kind.
    void SetKind(int32_t Value) { FKind = Value; }
    /// The item consumes a value: every kind but output and result.
    bool TakesValue() const { return FKind != dbx::paramOut && FKind != dbx::paramResult; }
    /// The value as stored.
    const vcl::Variant& Value() const { return FValue; }

    // Each setter sets the type and the value.
    /// NULL, of unknown type.
    void SetNull();
    /// A text.
    void SetAsString(const std::string& V);
    /// A 32-bit integer.
    void SetAsInteger(int32_t V);
    /// A 64-bit integer.
    void SetAsInt64(int64_t V);
    /// A double.
    void SetAsFloat(double V);
    /// The date part of V.
    void SetAsDate(vcl::TDateTime V);
    /// The time part of V.
    void SetAsTime(vcl::TDateTime V);
    /// A date and time.
    void SetAsDateTime(vcl::TDateTime V);
    /// A Boolean.
    void SetAsBoolean(bool V);
    /// A long text.
    void SetAsMemo(const std::string& V);
    /// Bytes of a long binary value.
    void SetAsBlob(const std::string& Bytes);
    /// Count bytes from Buffer as a long binary value (none: empty).
    void SetAsBytes(const void* Buffer, uint32_t Count);

    /// Reads the value by the preset type; false, with nothing stored, when
    /// the buffer holds a date or time out of range. Other types read nothing.
    bool ReadFromBuffer(const void* Buffer);
    /// Takes V and the type its Variant type gives; a byte array becomes
    /// bytes, other kinds stay of unknown type.
    void SetFromVariant(const vcl::Variant& V);
    /// The value as the statement binds it: bytes as a byte array, NULL for
    /// none or for no bytes.
    vcl::Variant GetAsVariant() const;
    /// Writes the value into at most Length bytes: texts keep room for their
    /// zero, bytes are cut, a value of fixed size is written whole or not at
    /// all. Returns the value's full length in bytes (a text without its zero).
    uint32_t WriteToBuffer(void* Value, int32_t Length) const;
    /// Bytes of a value of fixed size as WriteToBuffer writes it; 0 for texts,
    /// bytes and no value.
    uint32_t FixedSize() const;

private:
    int32_t FKind = dbx::paramUnknown;
    vcl::Variant FValue = vcl::Null();
};

/// Date-time value of a dbExpress date-time record; false when a field is out
/// of range. Fractions are milliseconds in their lower 16 bits.
bool SlxDbxTimeStampToDateTime(const dbx::TDbxTimeStamp& Rec, vcl::TDateTime& Value);
/// The dbExpress date-time record of Value, milliseconds in Fractions.
dbx::TDbxTimeStamp SlxDateTimeToDbxTimeStamp(vcl::TDateTime Value);
/// Day number of the date type of Value's day.
int32_t SlxDateTimeToDayNumber(vcl::TDateTime Value);
/// Day number of a calendar date (month 1..12); false when it is no valid date
/// of the years 1 to 9999.
bool SlxCivilDayNumber(int Year, int Month, int Day, int32_t& Number);
/// Milliseconds of the time type of Value's time of day, whole seconds.
int32_t SlxDateTimeToTimeCount(vcl::TDateTime Value);

}  // namespace slx
