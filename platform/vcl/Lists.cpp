// Lists: the pointer list, string lists with their text forms, and the
// sorted string list.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/vcl/Classes.h"

namespace vcl {

// ---------------------------------------------------------------- TList

void TList::Error(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Casting size() to int keeps the comparison signed, so a negative index is caught by the first
// test and is not turned into a huge unsigned value.
void TList::Check(int Index) const {
    if (Index < 0 || Index >= int(FItems.size()))
        Error(Index);
}

int TList::Add(void* Item) {
    FItems.push_back(Item);
    return int(FItems.size()) - 1;
}

void TList::Insert(int Index, void* Item) {
    // Index may equal the count here, which appends; Check would refuse that value, so the range
    // is tested separately.
    if (Index < 0 || Index > int(FItems.size()))
        Error(Index);
    FItems.insert(FItems.begin() + Index, Item);
}

// Drops the pointer from the list; the object it points to is not freed.
void TList::Delete(int Index) {
    Check(Index);
    FItems.erase(FItems.begin() + Index);
}

int TList::Remove(void* Item) {
    int I = IndexOf(Item);
    if (I >= 0)
        Delete(I);
    return I;
}

int TList::IndexOf(void* Item) const {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

// Growing fills the new slots with nullptr; shrinking drops the pointers at the tail without
// freeing what they point to.
void TList::SetCount(int NewCount) {
    if (NewCount < 0)
        throw EListError("List count out of bounds (" + std::to_string(NewCount) + ")");
    FItems.resize(size_t(NewCount), nullptr);
}

void* TList::Items(int Index) const {
    Check(Index);
    return FItems[size_t(Index)];
}

void TList::SetItems(int Index, void* Item) {
    Check(Index);
    FItems[size_t(Index)] = Item;
}

// NewIndex is the item's final position, counted after its removal: moving 0 to 2 in A, B, C gives
// B, C, A. Both indexes are checked before the list is touched, so a bad one leaves it unchanged.
void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex)
        return;
    Check(CurIndex);
    Check(NewIndex);
    void* Item = FItems[size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, Item);
}

// ---------------------------------------------------------------- TStrings

void TStrings::Error(const std::string& Msg, int Data) {
    // Msg is a Format pattern that receives Data as its single integer argument, so "(%d)" with 5
    // becomes "(5)".
    throw EStringListError(Format(Msg, {Data}));
}

// Replaces a string by deleting and reinserting it. The attached object has to be fetched first,
// because Delete takes it away with the string.
void TStrings::Put(int Index, const std::string& S) {
    TObject* Obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, Obj);
}

// The base keeps no objects: this reads as nullptr and PutObject discards its argument. A list
// that stores objects has to supply both.
TObject* TStrings::GetObject(int Index) const {
    (void)Index;
    return nullptr;
}

void TStrings::PutObject(int Index, TObject* AObject) {
    (void)Index;
    (void)AObject;
}

int TStrings::Add(const std::string& S) {
    int I = Count();
    Insert(I, S);
    return I;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
    // The object goes to the index Add reports, which in a sorted list need not be the end. When a
    // sorted list ignores a duplicate, that is the existing item, and its object is replaced.
    int I = Add(S);
    PutObject(I, AObject);
    return I;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::AddStrings(const TStrings& Strings) {
    // The update bracket makes a long run of additions count as one change; the catch block keeps
    // the nesting count balanced if an addition throws.
    BeginUpdate();
    try {
        for (int I = 0; I < Strings.Count(); ++I)
            AddObject(Strings.Get(I), Strings.GetObject(I));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Equality in IndexOf and IndexOfName, and the order in TStringList, all come from this
// comparison, which ignores case.
int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
    return AnsiCompareText(S1, S2);
}

int TStrings::IndexOf(const std::string& S) const {
    for (int I = 0; I < Count(); ++I)
        if (CompareStrings(Get(I), S) == 0)
            return I;
    return -1;
}

int TStrings::IndexOfName(const std::string& Name) const {
    for (int I = 0; I < Count(); ++I) {
        std::string S = Get(I);
        size_t P = S.find('=');
        // Lines without '=' have no name and are skipped. The first '=' splits the line, so
        // "a=b=c" has the name "a" and the value "b=c".
        if (P != std::string::npos && CompareStrings(S.substr(0, P), Name) == 0)
            return I;
    }
    return -1;
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex)
        return;
    BeginUpdate();
    try {
        // String and object are both copied out before Delete, since the line is gone by the time
        // it is inserted again.
        std::string S = Get(CurIndex);
        TObject* O = GetObject(CurIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, S, O);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::Text() const {
    std::string R;
    for (int I = 0; I < Count(); ++I) {
        R += Get(I);
        // The last line gets a break too. SetText relies on a final break adding no extra line, so
        // saving and loading keeps the line count.
        R += LineBreak;
    }
    return R;
}

// Splits at CR, LF or CR LF. "a\r\n\r\nb" gives "a", an empty line and "b", while "a\n" gives just
// "a".
void TStrings::SetText(const std::string& Value) {
    BeginUpdate();
    try {
        Clear();
        size_t I = 0, N = Value.size();
        while (I < N) {
            size_t J = I;
            while (J < N && Value[J] != '\r' && Value[J] != '\n')
                ++J;
            Add(Value.substr(I, J - I));
            // CR is tested before LF so that the pair CR LF is consumed as one break; two LFs in a
            // row still end two lines.
            if (J < N && Value[J] == '\r')
                ++J;
            if (J < N && Value[J] == '\n')
                ++J;
            I = J;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::Names(int Index) const {
    std::string S = Get(Index);
    size_t P = S.find('=');
    return P == std::string::npos ? std::string() : S.substr(0, P);
}

std::string TStrings::Values(const std::string& Name) const {
    int I = IndexOfName(Name);
    return I < 0 ? std::string() : ValueFromIndex(I);
}

std::string TStrings::ValueFromIndex(int Index) const {
    std::string S = Get(Index);
    size_t P = S.find('=');
    return P == std::string::npos ? std::string() : S.substr(P + 1);
}

// An empty Value removes the line instead of storing "Name=". Values returns an empty string for a
// missing name as well, so reading back gives the same answer.
void TStrings::SetValues(const std::string& Name, const std::string& Value) {
    int I = IndexOfName(Name);
    if (!Value.empty()) {
        if (I < 0)
            Add(Name + "=" + Value);
        else
            Put(I, Name + "=" + Value);
    } else if (I >= 0) {
        Delete(I);
    }
}

void TStrings::BeginUpdate() {
    // The state call comes before the increment: TStringList::Changing stays silent unless the
    // count is still zero. Nested calls only raise the count.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // A surplus EndUpdate is ignored, so the count cannot go negative.
    if (FUpdateCount == 0)
        return;
    // The count drops first, so that the closing Changed sees zero and can notify.
    --FUpdateCount;
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::Assign(TPersistent* Source) {
    if (auto* Src = dynamic_cast<TStrings*>(Source)) {
        // Clearing the list would also empty the source if both were the same object.
        if (Src == this)
            return;
        BeginUpdate();
        try {
            Clear();
            AddStrings(*Src);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::LoadFromStream(TStream* Stream) {
    // Loads from the current position to the end, not from the start of the stream.
    int64_t Size = Stream->Size() - Stream->Position();
    std::string S;
    if (Size > 0) {
        S.resize(size_t(Size));
        // Read may deliver less than asked; the second resize cuts the string to what arrived.
        S.resize(size_t(Stream->Read(S.data(), int32_t(Size))));
    }
    SetText(S);
}

void TStrings::SaveToStream(TStream* Stream) const {
    std::string S = Text();
    Stream->WriteBuffer(S.data(), int32_t(S.size()));
}

void TStrings::LoadFromFile(const std::string& FileName) {
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&F);
}

void TStrings::SaveToFile(const std::string& FileName) const {
    TFileStream F(FileName, fmCreate);
    SaveToStream(&F);
}

// ---------------------------------------------------------------- TStringList

static const char* const kListIndexError = "List index out of bounds (%d)";
static const char* const kSortedListError = "Operation not allowed on sorted list";
static const char* const kDuplicateString = "String list does not allow duplicates";

void TStringList::Check(int Index) const {
    if (Index < 0 || Index >= int(FList.size()))
        Error(kListIndexError, Index);
}

std::string TStringList::Get(int Index) const {
    Check(Index);
    return FList[size_t(Index)].S;
}

void TStringList::Put(int Index, const std::string& S) {
    // Overwriting a string in place could break the order Find depends on, so a sorted list
    // refuses it. PutObject is allowed, as objects play no part in the order.
    if (FSorted)
        throw EStringListError(kSortedListError);
    Check(Index);
    Changing();
    FList[size_t(Index)].S = S;
    Changed();
}

TObject* TStringList::GetObject(int Index) const {
    Check(Index);
    return FList[size_t(Index)].Obj;
}

void TStringList::PutObject(int Index, TObject* AObject) {
    Check(Index);
    Changing();
    FList[size_t(Index)].Obj = AObject;
    Changed();
}

// Does not check the index or the sorted flag. Insert validates both beforehand, and Add passes
// either the end or the position from Find.
void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
    Changing();
    FList.insert(FList.begin() + Index, Item{S, AObject});
    Changed();
}

void TStringList::Insert(int Index, const std::string& S) {
    if (FSorted)
        throw EStringListError(kSortedListError);
    if (Index < 0 || Index > int(FList.size()))
        Error(kListIndexError, Index);
    InsertItem(Index, S, nullptr);
}

void TStringList::Delete(int Index) {
    Check(Index);
    Changing();
    FList.erase(FList.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list returns before any change notification.
    if (FList.empty())
        return;
    Changing();
    FList.clear();
    Changed();
}

// FDuplicates matters only while the list is sorted; an unsorted list appends without looking.
// Find sets Index even when it finds nothing, and that is where the new string belongs.
int TStringList::Add(const std::string& S) {
    int Index;
    if (!FSorted) {
        Index = int(FList.size());
    } else if (Find(S, Index)) {
        switch (FDuplicates) {
            case dupIgnore:
                return Index;
            case dupError:
                throw EStringListError(kDuplicateString);
            // Find reports the first equal item, so an accepted duplicate goes in front of its
            // equals.
            case dupAccept:
                break;
        }
    }
    InsertItem(Index, S, nullptr);
    return Index;
}

int TStringList::IndexOf(const std::string& S) const {
    if (!FSorted)
        return TStrings::IndexOf(S);
    int Index;
    return Find(S, Index) ? Index : -1;
}

void TStringList::SetText(const std::string& Value) {
    TStrings::SetText(Value);
}

void TStringList::Assign(TPersistent* Source) {
    if (auto* Src = dynamic_cast<TStringList*>(Source)) {
        if (Src == this)
            return;
        BeginUpdate();
        try {
            // Clear and the direct push_back calls below run inside the update bracket, so
            // listeners see one change for the whole copy.
            Clear();
            FSorted = false;
            FDuplicates = Src->FDuplicates;
            for (const Item& It : Src->FList)
                FList.push_back(It);
            // The flag is copied last and without sorting, since the items arrive in the source's
            // order. If a copy throws, the list is left marked unsorted.
            FSorted = Src->FSorted;
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TStrings::Assign(Source);
}

// Binary search for the leftmost match; it needs items ordered by CompareStrings. For "b" in a, b,
// b, c: index 1 matches and H becomes 0, index 0 is smaller and L becomes 1, so Index is 1.
// Without a match, Index is the insertion point, from 0 to the count.
bool TStringList::Find(const std::string& S, int& Index) const {
    int L = 0, H = int(FList.size()) - 1;
    bool Found = false;
    while (L <= H) {
        int I = (L + H) / 2;
        int C = CompareStrings(FList[size_t(I)].S, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0)
                Found = true;  // keep going left: the first equal one
        }
    }
    Index = L;
    return Found;
}

void TStringList::Sort() {
    if (FList.size() < 2)
        return;
    Changing();
    // A stable sort keeps equal strings, such as "A" and "a", in their former order along with
    // their objects.
    std::stable_sort(FList.begin(), FList.end(),
                     [this](const Item& A, const Item& B) { return CompareStrings(A.S, B.S) < 0; });
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value)
        return;
    // The items are put in order before the flag is set, because Add and IndexOf use binary search
    // from then on. Clearing the flag leaves the order as it is.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && FOnChange)
        FOnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && FOnChanging)
        FOnChanging(this);
}

// Reached when the outermost update begins or ends, with the count at zero both times, so the two
// events do fire here.
void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

}  // namespace vcl
