// Descriptors of result columns and host variables, and the lists that own them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SlxMessages.h"

namespace vcl {
class Variant;
}  // namespace vcl

namespace slx {

class TSolenFieldDefs;
class TSolenSQL;

/// Reads the value slot Slot (Size bytes) of a record as a Variant. A driver
/// picks one per result column when it describes the cursor, so a field read
/// needs neither a virtual call nor a switch on the type.
using TSolenSlotReader = vcl::Variant (*)(const TSolenSQL& SQL, const uint8_t* Slot, int32_t Size);

/// One result column or host variable: where its value lies in a row or variable
/// buffer and what it is.
class TSolenFieldDef {
public:
    /// Appends itself to Owner's items when Owner is given.
    TSolenFieldDef(TSolenFieldDefs* Owner, const std::string& Name);
    /// Removes itself from its owner's items.
    virtual ~TSolenFieldDef();

    TSolenFieldDef(const TSolenFieldDef&) = delete;
    TSolenFieldDef& operator=(const TSolenFieldDef&) = delete;

    /// The list that holds it, or none.
    TSolenFieldDefs* Owner() const { return FOwner; }
    /// Column name, made unique among result columns; host variables are "?".
    const std::string& Name() const { return FName; }
    /// Position in the owner, from 0.
    int32_t FieldNo() const { return FFieldNo; }
    /// Core type of the value.
    TSolenFieldTypes FieldType() const { return FFieldType; }
    /// The client library's type code for the value.
    int32_t ExtType() const { return FExtType; }
    /// Bytes the value takes in a row or variable buffer.
    int32_t Size() const { return FSize; }
    /// Byte offset of the value in a row or in the variable buffer.
    int32_t Offset() const { return FOffset; }
    /// Declared length, as the driver reports it.
    int32_t Length() const { return FLength; }
    /// Declared precision.
    int32_t Precision() const { return FPrecision; }
    /// Declared number of decimals (scale).
    int32_t Decimals() const { return FDecimals; }
    /// The column accepts NULL.
    bool Nulls() const { return FNulls; }
    /// Key role of the column.
    TSolenKeyIndicator KeyIndicator() const { return FKeyIndicator; }
    /// None: the value is read through the driver's GetFieldData.
    TSolenSlotReader SlotReader() const { return FSlotReader; }

    ///@{
    /// Sets what the getter of the same name reads; for the driver's describe steps.
    void SetName(const std::string& Value) { FName = Value; }
    void SetFieldNo(int32_t Value) { FFieldNo = Value; }
    void SetFieldType(TSolenFieldTypes Value) { FFieldType = Value; }
    void SetExtType(int32_t Value) { FExtType = Value; }
    void SetSize(int32_t Value) { FSize = Value; }
    void SetOffset(int32_t Value) { FOffset = Value; }
    void SetLength(int32_t Value) { FLength = Value; }
    void SetPrecision(int32_t Value) { FPrecision = Value; }
    void SetDecimals(int32_t Value) { FDecimals = Value; }
    void SetNulls(bool Value) { FNulls = Value; }
    void SetKeyIndicator(TSolenKeyIndicator Value) { FKeyIndicator = Value; }
    void SetSlotReader(TSolenSlotReader Value) { FSlotReader = Value; }
    ///@}

private:
    friend class TSolenFieldDefs;

    TSolenFieldDefs* FOwner = nullptr;
    std::string FName;
    int32_t FFieldNo = 0;
    TSolenFieldTypes FFieldType = stUnknown;
    int32_t FExtType = 0;
    int32_t FSize = 0;
    int32_t FOffset = 0;
    int32_t FLength = 0;
    int32_t FPrecision = 0;
    int32_t FDecimals = 0;
    bool FNulls = false;
    TSolenKeyIndicator FKeyIndicator = kiRegularField;
    TSolenSlotReader FSlotReader = nullptr;
};

/// Ordered list of descriptors that owns them. Item i has FieldNo i and lies
/// directly behind item i - 1, so the items tile a row without gaps.
class TSolenFieldDefs {
public:
    /// An empty list.
    TSolenFieldDefs() = default;
    /// Frees every descriptor.
    virtual ~TSolenFieldDefs();

    TSolenFieldDefs(const TSolenFieldDefs&) = delete;
    TSolenFieldDefs& operator=(const TSolenFieldDefs&) = delete;

    /// New descriptor at the end, its Offset the sum of the sizes before it.
    TSolenFieldDef* AddFieldDef(const std::string& Name);
    /// Frees every descriptor, last first.
    virtual void Clear();

    int32_t Size() const;  ///< sum of the items' sizes: the row length
    /// Number of descriptors.
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    /// Number of descriptors.
    int32_t Count() const { return GetCount(); }
    /// None when out of range. Inline: every field read by position looks here.
    TSolenFieldDef* GetItem(int32_t Index) const {
        return static_cast<uint32_t>(Index) < FItems.size() ? FItems[static_cast<uint32_t>(Index)]
                                                            : nullptr;
    }
    /// GetItem(Index).
    TSolenFieldDef* operator[](int32_t Index) const { return GetItem(Index); }
    int32_t IndexOf(const std::string& Name) const;  ///< first match ignoring case, else -1
    /// The item at IndexOf(Name), or none.
    TSolenFieldDef* FieldByName(const std::string& Name) const;
    bool AnyBlob() const;  ///< some item is stMemo or stBlob

private:
    friend class TSolenFieldDef;
    void AddItem(TSolenFieldDef* Item) { FItems.push_back(Item); }
    void RemoveItem(TSolenFieldDef* Item);

    std::vector<TSolenFieldDef*> FItems;
};

/// A descriptor list that also owns one zero-filled buffer holding every
/// variable's value at its Offset. The buffer's address stays fixed until the
/// next SetBufSize or Clear, since the client library is handed pointers into it.
class TSolenVariableDefs : public TSolenFieldDefs {
public:
    TSolenVariableDefs() = default;
    ~TSolenVariableDefs() override;

    /// Drops the descriptors, the buffer and the binding.
    void Clear() override;
    /// Zero-fills the buffer, when there is one.
    void ClearBuffer();
    /// Replaces the buffer by NewSize zero-filled bytes (none for 0 or less).
    void SetBufSize(int32_t NewSize);

    /// The value buffer, or none.
    uint8_t* Buffer() const { return FBuffer.get(); }
    /// Size of the value buffer in bytes.
    int32_t BufSize() const { return FBufSize; }
    /// The driver has bound the variables to its client descriptor; Clear drops it.
    bool Bound() const { return FBound; }
    /// Set by the driver's bind steps.
    void SetBound(bool Value) { FBound = Value; }

private:
    std::unique_ptr<uint8_t[]> FBuffer;
    int32_t FBufSize = 0;
    bool FBound = false;
};

}  // namespace slx
