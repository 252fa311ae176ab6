// Field definitions, index definitions and the ";" name lists.
#include "platform/db/FieldDefs.h"

#include "platform/db/DataSet.h"

namespace vcl {

TFieldDef::TFieldDef(TFieldDefs* Owner, const std::string& Name, TFieldType DataType, int Size,
                     bool Required, int FieldNo)
    : FOwner(Owner),
      FName(Name),
      FDataType(DataType),
      FSize(Size),
      FRequired(Required),
      FFieldNo(FieldNo) {}

// A failure after the field exists frees it, so the caller gets either a finished field or an
// exception.
TField* TFieldDef::CreateField(TComponent* Owner, TDataSet* DataSet) {
    TField* F = CreateFieldOfType(FDataType, Owner);
    if (!F)
        DatabaseErrorFmt(SFieldTypeMismatch, {FName, "a field type", FieldTypeName(FDataType)});
    try {
        // The other types keep the size their class sets.
        if (FDataType == ftString || FDataType == ftFixedChar || FDataType == ftBytes ||
            FDataType == ftVarBytes)
            F->SetSize(FSize);
        F->SetFieldName(FName);
        F->SetRequired(FRequired);
        F->SetReadOnly(FReadOnly);
        F->SetFieldNo(FFieldNo);
        if (auto* Flt = dynamic_cast<TFloatField*>(F); Flt && FPrecision > 0)
            Flt->SetPrecision(FPrecision);
        // Attached last: SetDataSet checks the finished name for duplicates, and SetSize on an
        // attached field would demand a closed dataset.
        F->SetDataSet(DataSet);
    } catch (...) {
        F->Free();
        throw;
    }
    return F;
}

TFieldDef* TFieldDefs::AddFieldDef(const std::string& Name, TFieldType DataType, int Size,
                                   bool Required, int FieldNo) {
    // Checked before anything is allocated. Without a positive FieldNo the number follows the
    // list: the third definition gets 3.
    if (IndexOf(Name) >= 0)
        DatabaseErrorFmt(SDuplicateFieldName, {Name}, FDataSet);
    auto* D =
        new TFieldDef(this, Name, DataType, Size, Required, FieldNo > 0 ? FieldNo : Count() + 1);
    FItems.push_back(D);
    return D;
}

void TFieldDefs::Clear() {
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
        delete *It;
    FItems.clear();
}

TFieldDef* TFieldDefs::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        TList::Error(Index);
    return FItems[size_t(Index)];
}

int TFieldDefs::IndexOf(const std::string& Name) const {
    for (size_t I = 0; I < FItems.size(); ++I)
        if (AnsiSameText(FItems[I]->Name(), Name))
            return int(I);
    return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& Name) const {
    int I = IndexOf(Name);
    if (I < 0)
        DatabaseErrorFmt(SFieldNotFound, {Name}, FDataSet);
    return FItems[size_t(I)];
}

void TFieldDefs::Update() {
    if (FUpdated || !FDataSet)
        return;
    FDataSet->InitFieldDefs();
    // Set only after InitFieldDefs returns, so a fill that throws is tried again next time.
    FUpdated = true;
}

void TIndexDef::Assign(TPersistent* Source) {
    // Other classes, and null, go to the inherited Assign.
    if (auto* S = dynamic_cast<TIndexDef*>(Source)) {
        FName = S->FName;
        FFields = S->FFields;
        FDescFields = S->FDescFields;
        FOptions = S->FOptions;
        return;
    }
    TPersistent::Assign(Source);
}

// For "Id; Name" and Pos 0 this returns "Id" and sets Pos to 3; the next call returns "Name" and
// sets Pos to 8, the length, where a caller's loop can end. An empty part, as in "A;;B", comes
// back as an empty name.
std::string ExtractFieldName(const std::string& Fields, size_t& Pos) {
    size_t I = Pos;
    while (I < Fields.size() && Fields[I] != ';')
        ++I;
    // substr throws for a start past the end, so Pos is capped at the length.
    std::string Name = Trim(Fields.substr(Pos < Fields.size() ? Pos : Fields.size(), I - Pos));
    Pos = I < Fields.size() ? I + 1 : I;
    return Name;
}

}  // namespace vcl
