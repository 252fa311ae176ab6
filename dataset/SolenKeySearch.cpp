// TSolenDataset's index from the ORDER BY clause, and the searches over the
// statement's rows: Locate, LocateNext, Lookup and the key searches.
#include "dataset/SolenKeySearch.h"

#include <algorithm>
#include <cstring>

#include "core/SlxScopeExit.h"
#include "core/SlxUtil.h"
#include "dataset/SolenDataset.h"
#include "platform/win/Windows.h"

namespace slx {

// ---------------------------------------------------------------------------
// Index definitions

TSolenIndexDef::TSolenIndexDef(TSolenIndexDefs* Owner, const std::string& FieldName,
                               bool Descending)
    : FOwner(Owner), FFieldName(FieldName), FDescending(Descending) {
    // An owned definition belongs to the list from here on: Clear deletes whatever is in FItems,
    // so the caller must not keep the pointer past that. Without an owner the creator has to
    // delete it.
    if (FOwner)
        FOwner->FItems.push_back(this);
}

TSolenIndexDef::~TSolenIndexDef() {
    if (FOwner) {
        auto& Items = FOwner->FItems;
        Items.erase(std::remove(Items.begin(), Items.end(), this), Items.end());
    }
}

// The constructor appends the definition to FItems and this method appends its field to FFields,
// which keeps entry i of both in step. FieldByName runs before the allocation, so an unknown name
// raises with neither list changed. Without a dataset, FFields stays empty.
TSolenIndexDef* TSolenIndexDefs::Add(const std::string& FieldName, bool Descending) {
    vcl::TField* Field = FDataSet ? FDataSet->FieldByName(FieldName) : nullptr;
    auto* Def = new TSolenIndexDef(this, FieldName, Descending);
    if (FDataSet)
        FFields.push_back(Field);
    return Def;
}

void TSolenIndexDefs::Clear() {
    FFields.clear();
    // Each delete shortens FItems, because the destructor erases its own entry; the loop relies on
    // that to end. Taking the last item also means nothing has to shift down.
    while (!FItems.empty())
        delete FItems.back();  // leaves the list itself
}

// ---------------------------------------------------------------------------
// Index and search state

void TSolenDataset::UpdateIndexFields() {
    // Rebuilds the index from the current SQL text. Names and directions are two lists walked side
    // by side: names "ID;NAME" with directions "ASC;DESC" give ID ascending and NAME descending. A
    // missing direction reads as an empty string and so counts as ascending.
    FIndexDefs->Clear();
    std::string Directions;
    const std::string Names = SlxGetOrderByFromSQL(TrimSQL(FSQLText), Directions);
    size_t NamePos = 0, DirPos = 0;
    while (NamePos < Names.size()) {
        const std::string Name = vcl::ExtractFieldName(Names, NamePos);
        const std::string Dir =
            DirPos < Directions.size() ? vcl::ExtractFieldName(Directions, DirPos) : std::string();
        // FindField returns null for an ORDER BY term that is no field of the dataset, where the
        // FieldByName inside Add would raise. The direction has already been read by now, so a
        // skipped name uses up its own and later pairs stay aligned.
        if (!Name.empty() && FindField(Name))
            FIndexDefs->Add(Name, vcl::SameText(Dir, "DESC"));
    }
}

void TSolenDataset::ClearSearchState() {
    FKeyFields.clear();
    FIndexDefs->Clear();
    // The temporary buffer goes with the ring; a reopened dataset gets another.
    FKeyBuffer = nullptr;
}

// True when Fields are the leading index fields in the same order, ignoring case. With an index on
// A, B, C, the lists A or A, B qualify; B alone or A, C do not, since the rows are not ordered by
// those.
bool TSolenDataset::MapsToIndex(const std::vector<vcl::TField*>& Fields) {
    if (FIndexDefs->GetCount() < int(Fields.size()))
        return false;
    for (size_t i = 0; i < Fields.size(); ++i)
        if (vcl::AnsiCompareText(Fields[i]->FieldName(), FIndexDefs->GetItem(int(i))->FieldName()))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Comparing key and row values

int TSolenDataset::CompareNulls(const uint8_t* P, const uint8_t* Q, TSolenFieldDef* Def,
                                bool& PHasValue, bool& QHasValue) {
    // P and Q are indicator blocks here, not record data. A null sorts before a value. Zero means
    // both are null or both have a value, so the caller must read the two flags to know whether
    // the values still need comparing.
    PHasValue = !FSolenSQL->GetNullIndicator(P, Def->FieldNo());
    QHasValue = !FSolenSQL->GetNullIndicator(Q, Def->FieldNo());
    if (PHasValue && !QHasValue)
        return 1;
    if (!PHasValue && QHasValue)
        return -1;
    return 0;
}

int TSolenDataset::CompareStringValue(const char* S1, const char* S2, int Len,
                                      bool CaseInsensitive) {
    constexpr win::DWORD SortStringSort = 0x1000;
    // String sort treats hyphen and apostrophe as ordinary symbols, where the default word sort
    // gives them little weight.
    win::DWORD Flags = SortStringSort;
    std::string C1, C2;
    if (CaseInsensitive) {
        Flags |= win::NORM_IGNORECASE;
        TSolenSession* S = GetSession();
        // The conversion works on copies because S1 and S2 point into the key and row buffers,
        // whose bytes must stay as they are.
        if (S && S->OEMConvert()) {
            C1 = Len < 0 ? std::string(S1) : std::string(S1, strnlen(S1, size_t(Len)));
            C2 = Len < 0 ? std::string(S2) : std::string(S2, strnlen(S2, size_t(Len)));
            S->TranslateChar(C1.data(), C1.data(), int32_t(C1.size()), false);
            S->TranslateChar(C2.data(), C2.data(), int32_t(C2.size()), false);
            S1 = C1.c_str();
            S2 = C2.c_str();
        }
    }
    // CompareStringA answers 1, 2 or 3 for less, equal or greater; taking 2 off gives -1, 0 or 1.
    // A Len of -1 makes it read up to the terminating zero.
    return win::CompareStringA(win::LOCALE_USER_DEFAULT, Flags, S1, Len, S2, Len) - 2;
}

namespace {

template <class T>
int Order(const uint8_t* P, const uint8_t* Q) {
    // Copied out rather than cast, as a field's offset in the record need not suit the alignment
    // of T.
    T A, B;
    std::memcpy(&A, P, sizeof A);
    std::memcpy(&B, Q, sizeof B);
    return A < B ? -1 : (A > B ? 1 : 0);
}

}  // namespace

// Negative when P sorts before Q, positive when after. Both values must be present: nulls are
// settled by CompareNulls beforehand.
int TSolenDataset::CompareValues(const uint8_t* P, const uint8_t* Q, int Len, TSolenFieldDef* Def,
                                 vcl::TFieldType DataType, bool CaseInsensitive) {
    switch (DataType) {
        case vcl::ftString:
        case vcl::ftWideString: {
            const int R =
                CompareStringValue(reinterpret_cast<const char*>(P),
                                   reinterpret_cast<const char*>(Q), Len, CaseInsensitive);
            return R < 0 ? -1 : (R > 0 ? 1 : 0);
        }
        // All four types are read as four bytes, so the record buffer must hold even Smallint and
        // Word widened to 32 bits.
        case vcl::ftSmallint:
        case vcl::ftInteger:
        case vcl::ftWord:
        case vcl::ftAutoInc:
            return Order<int32_t>(P, Q);
        case vcl::ftLargeint:
            return Order<int64_t>(P, Q);
        case vcl::ftBoolean:
            return Order<uint8_t>(P, Q);
        case vcl::ftFloat:
        case vcl::ftCurrency:
        case vcl::ftBCD:
            return Order<double>(P, Q);
        // The record's own date form is not compared directly. RecBufToField first turns both
        // sides into the field's form, a double for date and time together and a 32-bit integer
        // for either alone; eight bytes hold both.
        case vcl::ftDate:
        case vcl::ftTime:
        case vcl::ftDateTime: {
            uint8_t A[8] = {}, B[8] = {};
            RecBufToField(Def, P, A);
            RecBufToField(Def, Q, B);
            return DataType == vcl::ftDateTime ? Order<double>(A, B) : Order<int32_t>(A, B);
        }
        // The first two bytes stay out of the comparison, so a Len of 10 compares 8 bytes. The
        // result tells only equal from different: 1 does not mean greater.
        case vcl::ftBytes:
        case vcl::ftVarBytes:
            return Len > 2 && std::memcmp(P + 2, Q + 2, size_t(Len - 2)) != 0 ? 1 : 0;
        case vcl::ftBlob:
        case vcl::ftMemo:
        case vcl::ftGraphic:
            return Len > 0 && std::memcmp(P, Q, size_t(Len)) != 0 ? 1 : 0;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// The search

bool TSolenDataset::LocateRecordForKey(const std::vector<vcl::TField*>& Fields,
                                       vcl::TRecordBuffer KeyBuffer, bool CaseInsensitive,
                                       bool Partial, bool Nearest, bool SyncCursor, bool CheckIndex,
                                       bool TryCurrentFirst, bool FromCurrent) {
    if (Fields.empty() || !KeyBuffer)
        return false;
    const bool UseIndex = !CheckIndex || MapsToIndex(Fields);
    // Rows numbered from the end are negative: found is told apart.
    int32_t FoundRow = -1;
    bool Found = false;
    bool HaveRow = false;
    // A failed fetch is an error, never a key that is not there.
    if (TryCurrentFirst) {
        HaveRow = FSolenSQL->Curr();
        CheckFetched(HaveRow);
    }
    if (!HaveRow) {
        TryCurrentFirst = false;
        if (!FromCurrent)
            Check(FSolenSQL->MoveToFirst());
        HaveRow = FSolenSQL->Next();
        CheckFetched(HaveRow);
    }
    const uint8_t* KeyIndicators = KeyBuffer + FLayout.IndicatorOffset;
    while (HaveRow) {
        for (size_t i = 0; i < Fields.size(); ++i) {
            vcl::TField* F = Fields[i];
            TSolenFieldDef* Def =
                F->FieldNo() > 0 ? FSolenSQL->FieldDefs()->GetItem(F->FieldNo() - 1) : nullptr;
            if (!Def) {
                HaveRow = false;
                break;
            }
            const bool IsText =
                F->DataType() == vcl::ftString || F->DataType() == vcl::ftWideString;
            const uint8_t* KeyPos = KeyBuffer + Def->Offset();
            const uint8_t* RowPos = FSolenSQL->RecordBuffer() + Def->Offset();
            int Len = Def->Size();
            if (F->DataType() == vcl::ftString)
                Len =
                    Partial ? int(strnlen(reinterpret_cast<const char*>(KeyPos), size_t(Len))) : -1;
            bool KeyHasValue, RowHasValue;
            int Cmp =
                CompareNulls(KeyIndicators, FSolenSQL->Indicators(), Def, KeyHasValue, RowHasValue);
            if (KeyHasValue && RowHasValue)
                Cmp = CompareValues(KeyPos, RowPos, Len, Def, F->DataType(), CaseInsensitive);
            if (UseIndex && i < size_t(FIndexDefs->GetCount()) &&
                FIndexDefs->GetItem(int(i))->Descending())
                Cmp = -Cmp;
            if (Cmp < 0 && RowHasValue) {
                // The row lies past the key. The server sorted texts by its own
                // rules, not ours, so a text key never ends the scan early.
                if (Nearest) {
                    FoundRow = FSolenSQL->RowNo();
                    Found = true;
                } else if (UseIndex && !TryCurrentFirst && !IsText)
                    HaveRow = false;
                break;
            }
            if (Cmp != 0)
                break;
            if (i + 1 == Fields.size()) {
                FoundRow = FSolenSQL->RowNo();
                Found = true;
            }
        }
        if (Found || !HaveRow)
            break;
        if (TryCurrentFirst) {
            Check(FSolenSQL->MoveToFirst());
            TryCurrentFirst = false;
        }
        HaveRow = FSolenSQL->Next();
        CheckFetched(HaveRow);
    }
    if (!Found)
        return false;
    if (SyncCursor) {
        const bool Moved = FSolenSQL->MoveTo(FoundRow);
        CheckFetched(Moved);
        return Moved;
    }
    std::memcpy(KeyBuffer, FSolenSQL->RecordBuffer(), size_t(FLayout.RecordSize));
    if (FLayout.IndicatorSize > 0)
        std::memcpy(KeyBuffer + FLayout.IndicatorOffset, FSolenSQL->Indicators(),
                    size_t(FLayout.IndicatorSize));
    return true;
}

void TSolenDataset::FillKeyBuffer(vcl::TRecordBuffer Buffer,
                                  const std::vector<vcl::TField*>& Fields,
                                  const std::vector<vcl::Variant>& Values) {
    const vcl::TDataSetState Saved = SetTempState(vcl::dsFilter);
    TSlxScopeExit Restore([this, Saved] { RestoreState(Saved); });
    FFilterBuffer = Buffer;
    InitRecord(Buffer);
    for (size_t i = 0; i < Fields.size() && i < Values.size(); ++i) {
        vcl::TField* F = Fields[i];
        const vcl::Variant& V = Values[i];
        if (F->DataType() != vcl::ftLargeint || V.IsNull() || V.IsEmpty()) {
            F->AssignValue(V);
            continue;
        }
        // 64-bit keys stay whole numbers: a double would round them.
        int64_t Whole = 0;
        try {
            Whole = V.AsInt64();
        } catch (const vcl::EVariantError&) {
            vcl::DatabaseErrorFmt(vcl::SFieldValueError, {F->DisplayName()}, this);
        }
        F->SetAsLargeInt(Whole);
    }
}

bool TSolenDataset::LocateRecord(const std::string& FieldNames, const vcl::Variant& KeyValues,
                                 vcl::TLocateOptions Options, bool SyncCursor, bool SearchNext) {
    CheckBrowseMode();
    // Drops the dataset's idea of where the cursor stands, since the scan moves it. This comes
    // before UpdateCursorPos, which then really puts the statement on the active record, the row
    // from which Locate and LocateNext start.
    CursorPosChanged();
    if (SyncCursor)
        UpdateCursorPos();
    vcl::TRecordBuffer Buffer = TempBuffer();
    std::vector<vcl::TField*> Fields;
    GetFieldList(Fields, FieldNames);
    std::vector<vcl::Variant> Values;
    // One field takes KeyValues as it is; several take its elements in the order of FieldNames, so
    // "ID;NAME" needs an array such as 7, "Bo".
    if (Fields.size() == 1) {
        Values.push_back(KeyValues);
    } else {
        for (size_t i = 0; i < Fields.size(); ++i)
            Values.push_back(KeyValues.GetElement(int(i)));
    }
    FillKeyBuffer(Buffer, Fields, Values);
    // The last two arguments are opposites: a first search may accept the current row, while a
    // repeated one starts after it and so does not find the same row again.
    return LocateRecordForKey(Fields, Buffer, Options.Contains(vcl::loCaseInsensitive),
                              Options.Contains(vcl::loPartialKey), false, SyncCursor, true,
                              !SearchNext, SearchNext);
}

bool TSolenDataset::LocateAndScroll(const std::string& FieldNames, const vcl::Variant& KeyValues,
                                    vcl::TLocateOptions Options, bool SearchNext) {
    // The before-scroll event fires ahead of the search and so also on a miss; the after-scroll
    // event follows only a hit.
    DoBeforeScroll();
    const bool Found = LocateRecord(FieldNames, KeyValues, Options, true, SearchNext);
    if (Found) {
        Resync({vcl::rmExact, vcl::rmCenter});
        DoAfterScroll();
    } else if (FAtEnd) {
        // The failed scan moved the statement, so a dataset standing at its end gets the last row
        // back.
        FSolenSQL->MoveToLast();
    }
    return Found;
}

bool TSolenDataset::Locate(const std::string& FieldNames, const vcl::Variant& KeyValues,
                           vcl::TLocateOptions Options) {
    return LocateAndScroll(FieldNames, KeyValues, Options, false);
}

bool TSolenDataset::LocateNext(const std::string& FieldNames, const vcl::Variant& KeyValues,
                               vcl::TLocateOptions Options) {
    return LocateAndScroll(FieldNames, KeyValues, Options, true);
}

vcl::Variant TSolenDataset::Lookup(const std::string& FieldNames, const vcl::Variant& KeyValues,
                                   const std::string& ResultFields) {
    vcl::Variant Result = vcl::Null();
    if (LocateRecord(FieldNames, KeyValues, {}, false, false)) {
        const vcl::TDataSetState Saved = SetTempState(vcl::dsCalcFields);
        TSlxScopeExit Restore([this, Saved] { RestoreState(Saved); });
        CalculateFields(TempBuffer());
        Result = FieldValues(ResultFields);
    }
    if (FAtEnd)
        FSolenSQL->MoveToLast();
    return Result;
}

// ---------------------------------------------------------------------------
// Key searches on the index

void TSolenDataset::SetKeyFields(const std::vector<vcl::Variant>& KeyValues) {
    // Key searches need an ORDER BY that yielded at least one index field; without it this raises.
    // The key sits in the shared temporary buffer, so a Locate or Lookup before GotoKey overwrites
    // it.
    if (FIndexDefs->GetCount() == 0)
        vcl::DatabaseError(SSlxNoMissingOrderBy, this);
    FKeyBuffer = TempBuffer();
    FillKeyBuffer(FKeyBuffer, FIndexDefs->Fields(), KeyValues);
}

bool TSolenDataset::FindKey(const std::vector<vcl::Variant>& KeyValues) {
    CheckBrowseMode();
    SetKeyFields(KeyValues);
    return GotoKey();
}

void TSolenDataset::FindNearest(const std::vector<vcl::Variant>& KeyValues) {
    CheckBrowseMode();
    SetKeyFields(KeyValues);
    GotoNearest();
}

bool TSolenDataset::GotoKey() {
    CheckBrowseMode();
    CursorPosChanged();
    // Searches from the top for an exact match on the index fields. A null FKeyBuffer, when no key
    // has been set, simply gives false.
    const bool Found = LocateRecordForKey(FIndexDefs->Fields(), FKeyBuffer, false, false, false,
                                          true, false, false, false);
    if (Found)
        Resync({vcl::rmExact, vcl::rmCenter});
    else if (FAtEnd)
        FSolenSQL->MoveToLast();
    return Found;
}

void TSolenDataset::GotoNearest() {
    CheckBrowseMode();
    CursorPosChanged();
    // Stops at an equal row or the first one past the key: with rows 10, 20, 30, key 15 lands on
    // 20, while key 40 finds none.
    const bool Found = LocateRecordForKey(FIndexDefs->Fields(), FKeyBuffer, false, false, true,
                                          true, false, false, false);
    if (!Found && FAtEnd)
        FSolenSQL->MoveToLast();
    // Runs on a miss too, and without rmExact, so the dataset settles on whatever row is at hand
    // instead of raising.
    Resync({vcl::rmCenter});
}

}  // namespace slx
