// Fields: the value objects of a dataset's record, each reading and writing
// its dataset's record buffer through GetData/SetData in its own buffer format.
//
// Field buffer formats (what GetFieldData/SetFieldData move):
//   string, fixed char  Size characters and a NUL (DataSize Size + 1)
//   smallint 16-bit, integer 32-bit, largeint 64-bit signed
//   float, currency     64-bit double
//   Boolean             16-bit, 1 true, 0 false
//   date                32-bit day number (0001-01-01 is day 1)    } read into an
//   time                32-bit milliseconds since midnight         } 8-byte buffer
//   date-time           64-bit double: day number * 86400000 + milliseconds
//   bytes               Size bytes; var-bytes a 16-bit length, then Size bytes
//   blob, memo, graphic no buffer: values travel through CreateBlobStream
#pragma once

#include <string>
#include <vector>

#include "platform/db/DBConsts.h"
#include "platform/vcl/Variants.h"

namespace vcl {

using TFieldNotifyEvent = std::function<void(TField* Sender)>;

// 8 bytes: the buffer that date, time and date-time fields read into.
union TDateTimeRec {
    int32_t Date;
    int32_t Time;
    double DateTime;
};

class TField : public TComponent {
public:
    explicit TField(TComponent* AOwner);
    ~TField() override;
    void BeforeDestruction() override;

    TDataSet* DataSet() const { return FDataSet; }
    // Adds the field to Value's field list (and removes it from the old one);
    // refused on an open dataset.
    void SetDataSet(TDataSet* Value);

    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    const std::string& DisplayLabel() const { return FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
    // DisplayLabel, or FieldName when there is none.
    std::string DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    TFieldType DataType() const { return FDataType; }
    virtual int DataSize() const { return 0; }
    int Size() const { return FSize; }
    virtual void SetSize(int Value);
    // Offset: for calculated fields their place in the calculated-field area
    // (has-value byte there, value after it); for blob fields their index among
    // the dataset's blob fields.
    int Offset() const { return FOffset; }
    int FieldNo() const { return FFieldNo; }  // 1-based column; 0 for calculated fields
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind Value);
    bool Calculated() const { return FFieldKind == fkCalculated; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    int Index() const;  // position in the dataset's Fields
    virtual bool IsBlob() const { return false; }
    bool CanModify() const;

    const TFieldNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TFieldNotifyEvent Value) { FOnChange = std::move(Value); }
    const TFieldNotifyEvent& OnValidate() const { return FOnValidate; }
    void SetOnValidate(TFieldNotifyEvent Value) { FOnValidate = std::move(Value); }

    // Raw access to the record buffer of the dataset's state. GetData answers
    // whether the field has a value; SetData(nullptr) makes it null.
    // A closed dataset raises SDataSetClosed.
    bool GetData(void* Buffer) const;
    void SetData(const void* Buffer);
    // Runs OnValidate with Buffer as the field's value (what reads see meanwhile).
    void Validate(const void* Buffer);
    void Change();  // OnChange

    virtual bool IsNull() const;
    virtual void Clear() { SetData(nullptr); }

    virtual std::string AsString() const;
    virtual void SetAsString(const std::string& Value);
    virtual int32_t AsInteger() const;
    virtual void SetAsInteger(int32_t Value);
    virtual int64_t AsLargeInt() const;
    virtual void SetAsLargeInt(int64_t Value);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double Value);
    virtual Currency AsCurrency() const;
    virtual void SetAsCurrency(Currency Value);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool Value);
    virtual TDateTime AsDateTime() const;
    virtual void SetAsDateTime(TDateTime Value);
    // Null when the field has no value.
    virtual Variant AsVariant() const;
    // Null and Empty clear the field.
    virtual void SetAsVariant(const Variant& Value);
    Variant Value() const { return AsVariant(); }
    void SetValue(const Variant& Value) { SetAsVariant(Value); }
    // The value in the dsOldValue and dsNewValue states.
    Variant OldValue() const;
    Variant NewValue() const;
    // Any constant; Null and Empty clear.
    void AssignValue(const Variant& Value) { SetAsVariant(Value); }
    std::string Text() const { return AsString(); }
    std::string DisplayText() const { return AsString(); }
    void FocusControl();
    void Assign(TPersistent* Source) override;

protected:
    friend class TDataSet;
    friend class TFieldDef;
    [[noreturn]] void AccessError(const std::string& TypeName) const;
    [[noreturn]] void RangeError(double Value, double Min, double Max) const;
    void SetDataType(TFieldType Value) { FDataType = Value; }
    void SetFieldNo(int Value) { FFieldNo = Value; }
    void SetOffset(int Value) { FOffset = Value; }
    // Bytes to allocate for one GetData of this field (at least 8).
    int BufferSize() const { return DataSize() < 8 ? 8 : DataSize(); }

    TDataSet* FDataSet = nullptr;

private:
    Variant StateValue(TDataSetState State) const;
    // GetData without a dataset, while validating, or on a closed dataset.
    bool GetOtherData(void* Buffer) const;

    std::string FFieldName;
    std::string FDisplayLabel;
    TFieldType FDataType = ftUnknown;
    int FSize = 0;
    int FOffset = 0;
    int FFieldNo = 0;
    TFieldKind FFieldKind = fkData;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FVisible = true;
    TFieldNotifyEvent FOnChange;
    TFieldNotifyEvent FOnValidate;
    bool FValidating = false;
    const void* FValueBuffer = nullptr;
};

class TStringField : public TField {
public:
    explicit TStringField(TComponent* AOwner);
    int DataSize() const override { return Size() + 1; }
    void SetSize(int Value) override;
    bool FixedChar() const { return FFixedChar; }
    void SetFixedChar(bool Value);
    // Text passes through the dataset's Translate (code page conversion).
    bool Transliterate() const { return FTransliterate; }
    void SetTransliterate(bool Value) { FTransliterate = Value; }

    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;  // cut to Size characters
    int32_t AsInteger() const override;
    void SetAsInteger(int32_t Value) override { SetAsString(IntToStr(Value)); }
    int64_t AsLargeInt() const override;
    void SetAsLargeInt(int64_t Value) override { SetAsString(IntToStr(Value)); }
    double AsFloat() const override;
    void SetAsFloat(double Value) override { SetAsString(FloatToStr(Value)); }
    bool AsBoolean() const override;
    void SetAsBoolean(bool Value) override { SetAsString(Value ? "T" : "F"); }
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime Value) override { SetAsString(DateTimeToStr(Value)); }
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& Value) override;

private:
    bool GetValue(std::string& Value) const;
    // The value into Buf (DataSize() + 1 bytes, zeroed), translated; false for null.
    bool ReadText(char* Buf) const;
    bool FFixedChar = false;
    bool FTransliterate = true;
};

// Base of the numeric fields: text conversions raise the framework's
// invalid-value messages.
class TNumericField : public TField {
public:
    using TField::TField;
    void SetAsVariant(const Variant& Value) override;

protected:
    // Blank text clears; other text must be a whole number (SetAsLargeInt).
    void SetIntegerText(const std::string& Value);
};

class TIntegerField : public TNumericField {
public:
    explicit TIntegerField(TComponent* AOwner);
    int DataSize() const override { return 4; }
    int32_t MinValue() const { return FMinValue; }
    int32_t MaxValue() const { return FMaxValue; }
    // Both 0: the type's whole range.
    void SetMinValue(int32_t Value) { FMinValue = Value; }
    void SetMaxValue(int32_t Value) { FMaxValue = Value; }

    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int32_t AsInteger() const override;
    void SetAsInteger(int32_t Value) override;
    int64_t AsLargeInt() const override { return AsInteger(); }
    void SetAsLargeInt(int64_t Value) override;
    double AsFloat() const override { return AsInteger(); }
    void SetAsFloat(double Value) override;
    bool AsBoolean() const override { return AsInteger() != 0; }
    void SetAsBoolean(bool Value) override { SetAsInteger(Value ? 1 : 0); }
    Variant AsVariant() const override;

protected:
    bool GetValue(int32_t& Value) const;
    void CheckRange(int64_t Value, int64_t TypeMin, int64_t TypeMax) const;
    int32_t FMinValue = 0;
    int32_t FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
public:
    explicit TSmallintField(TComponent* AOwner);
    int DataSize() const override { return 2; }
    int32_t AsInteger() const override;
    void SetAsInteger(int32_t Value) override;
    Variant AsVariant() const override;
};

class TLargeintField : public TNumericField {
public:
    explicit TLargeintField(TComponent* AOwner);
    int DataSize() const override { return 8; }
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int32_t AsInteger() const override;
    void SetAsInteger(int32_t Value) override { SetAsLargeInt(Value); }
    int64_t AsLargeInt() const override;
    void SetAsLargeInt(int64_t Value) override;
    double AsFloat() const override { return double(AsLargeInt()); }
    void SetAsFloat(double Value) override;
    Variant AsVariant() const override;

private:
    bool GetValue(int64_t& Value) const;
};

class TFloatField : public TNumericField {
public:
    explicit TFloatField(TComponent* AOwner);
    int DataSize() const override { return 8; }
    bool IsCurrency() const { return FCurrency; }
    void SetCurrency(bool Value) { FCurrency = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }

    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    int32_t AsInteger() const override;
    void SetAsInteger(int32_t Value) override { SetAsFloat(Value); }
    int64_t AsLargeInt() const override;
    void SetAsLargeInt(int64_t Value) override { SetAsFloat(double(Value)); }
    double AsFloat() const override;
    void SetAsFloat(double Value) override;
    Currency AsCurrency() const override { return Currency::FromDouble(AsFloat()); }
    void SetAsCurrency(Currency Value) override { SetAsFloat(Value.ToDouble()); }
    Variant AsVariant() const override;

private:
    bool FCurrency = false;
    int FPrecision = 15;
};

class TCurrencyField : public TFloatField {
public:
    explicit TCurrencyField(TComponent* AOwner);
    Variant AsVariant() const override;
};

class TBooleanField : public TField {
public:
    explicit TBooleanField(TComponent* AOwner);
    int DataSize() const override { return 2; }
    // "True;False": the texts AsString gives and SetAsString accepts (by prefix).
    const std::string& DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const std::string& Value) { FDisplayValues = Value; }

    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool Value) override;
    int32_t AsInteger() const override { return AsBoolean() ? 1 : 0; }
    void SetAsInteger(int32_t Value) override { SetAsBoolean(Value != 0); }
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& Value) override;

private:
    std::string FDisplayValues = "True;False";
};

// Date-time fields; TDateField and TTimeField keep only their part.
class TDateTimeField : public TField {
public:
    explicit TDateTimeField(TComponent* AOwner);
    int DataSize() const override { return 8; }
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime Value) override;
    double AsFloat() const override { return AsDateTime(); }
    void SetAsFloat(double Value) override { SetAsDateTime(TDateTime(Value)); }
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& Value) override;

protected:
    bool GetValue(TDateTime& Value) const;
};

class TDateField : public TDateTimeField {
public:
    explicit TDateField(TComponent* AOwner);
    int DataSize() const override { return 4; }
};

class TTimeField : public TDateTimeField {
public:
    explicit TTimeField(TComponent* AOwner);
    int DataSize() const override { return 4; }
};

// Bytes fields: AsString and AsVariant give the bytes (a text of them, a
// byte array).
class TBinaryField : public TField {
public:
    using TField::TField;
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& Value) override;
};

class TBytesField : public TBinaryField {
public:
    explicit TBytesField(TComponent* AOwner);
    int DataSize() const override { return Size(); }
};

class TVarBytesField : public TBinaryField {
public:
    explicit TVarBytesField(TComponent* AOwner);
    int DataSize() const override { return Size() + 2; }
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
};

// Long values through the dataset's blob streams (CreateBlobStream).
class TBlobField : public TField {
public:
    explicit TBlobField(TComponent* AOwner);
    bool IsBlob() const override { return true; }
    TFieldType BlobType() const { return DataType(); }
    void SetBlobType(TFieldType Value) { SetDataType(Value); }
    // Set when a write stream of the current edit changed the value.
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    bool Transliterate() const { return FTransliterate; }
    void SetTransliterate(bool Value) { FTransliterate = Value; }
    int BlobSize() const;

    bool IsNull() const override;
    void Clear() override;
    std::string AsString() const override;
    void SetAsString(const std::string& Value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& Value) override;
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream) const;
    void Assign(TPersistent* Source) override;

private:
    bool FModified = false;
    bool FTransliterate = false;
};

class TMemoField : public TBlobField {
public:
    explicit TMemoField(TComponent* AOwner);
};

class TGraphicField : public TBlobField {
public:
    explicit TGraphicField(TComponent* AOwner);
};

// A new field of the class for Type (nullptr for types without one).
TField* CreateFieldOfType(TFieldType Type, TComponent* Owner);

// The dataset's fields in order; does not own them (the dataset frees them).
class TFields : public TObject {
public:
    explicit TFields(TDataSet* DataSet) : FDataSet(DataSet) {}
    int Count() const { return int(FList.size()); }
    TField* Fields(int Index) const;  // SFieldIndexError out of range
    TField* operator[](int Index) const { return Fields(Index); }
    TField* FindField(const std::string& FieldName) const;    // case-insensitive, nullptr
    TField* FieldByName(const std::string& FieldName) const;  // SFieldNotFound
    int IndexOf(const TField* Field) const;
    TDataSet* DataSet() const { return FDataSet; }

private:
    friend class TField;
    friend class TDataSet;
    void Add(TField* Field) { FList.push_back(Field); }
    void Remove(TField* Field);
    TDataSet* FDataSet;
    std::vector<TField*> FList;
};

}  // namespace vcl
