// Component run-time: objects, persistent objects, components with
// ownership and notification, lists, string lists and memory streams.
#include "platform/vcl/Classes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace vcl {

// ---------------------------------------------------------------- TObject

void TObject::Free() {
    if (FFreeStarted)
        return;  // freed again from inside its own destruction
    FFreeStarted = true;
    try {
        BeforeDestruction();
    } catch (...) {
        delete this;
        throw;
    }
    delete this;
}

std::string TObject::ClassName() const {
    const char* Raw = typeid(*this).name();
    int Status = 0;
    char* Dem = abi::__cxa_demangle(Raw, nullptr, nullptr, &Status);
    std::string Name = (Status == 0 && Dem) ? Dem : Raw;
    std::free(Dem);
    size_t Tpl = Name.find('<');
    std::string Head = Tpl == std::string::npos ? Name : Name.substr(0, Tpl);
    size_t Colon = Head.rfind("::");
    if (Colon != std::string::npos)
        Name.erase(0, Colon + 2);
    return Name;
}

// ---------------------------------------------------------------- TPersistent

void TPersistent::Assign(TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " +
                        (Dest ? Dest->ClassName() : "nil"));
}

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Deleted without Free(): still release what the base holds.
    if (!FBaseDestroyed) {
        try {
            TComponent::BeforeDestruction();
        } catch (...) {
        }
    }
}

void TComponent::BeforeDestruction() {
    if (FBaseDestroyed)
        return;
    FBaseDestroyed = true;
    Destroying();
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& Theirs = Other->FFreeNotifies;
        Theirs.erase(std::remove(Theirs.begin(), Theirs.end(), this), Theirs.end());
        Other->Notification(this, opRemove);
    }
    std::exception_ptr First;
    try {
        DestroyComponents();
    } catch (...) {
        First = std::current_exception();
    }
    if (FOwner)
        FOwner->RemoveComponent(this);
    if (First)
        std::rethrow_exception(First);
}

namespace {

bool IsIdent(const std::string& S) {
    if (S.empty())
        return false;
    auto Alpha = [](char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
    };
    if (!Alpha(S[0]))
        return false;
    for (char C : S)
        if (!Alpha(C) && !(C >= '0' && C <= '9'))
            return false;
    return true;
}

}  // namespace

void TComponent::SetName(const std::string& Value) {
    if (Value == FName)
        return;
    if (!Value.empty() && !IsIdent(Value))
        throw EComponentError("'" + Value + "' is not a valid component name");
    if (!Value.empty() && FOwner) {
        TComponent* Other = FOwner->FindComponent(Value);
        if (Other && Other != this)
            throw EComponentError("A component named " + Value + " already exists");
    }
    FName = Value;
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= int(FComponents.size()))
        TList::Error(Index);
    return FComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner)
        return -1;
    const auto& L = FOwner->FComponents;
    auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : int(It - L.begin());
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty())
        return nullptr;
    for (TComponent* C : FComponents)
        if (SameText(C->FName, AName))
            return C;
    return nullptr;
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    AComponent->FOwner = nullptr;
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent),
                      FComponents.end());
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this)
        return;
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    if (!AComponent->FName.empty()) {
        TComponent* Other = FindComponent(AComponent->FName);
        if (Other)
            throw EComponentError("A component named " + AComponent->FName + " already exists");
    }
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning))
        AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this)
        return;
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::DestroyComponents() {
    std::exception_ptr First;
    while (!FComponents.empty()) {
        TComponent* Instance = FComponents.back();
        Remove(Instance);
        try {
            Instance->Free();
        } catch (...) {
            if (!First)
                First = std::current_exception();
        }
    }
    if (First)
        std::rethrow_exception(First);
}

void TComponent::Destroying() {
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    for (TComponent* C : FComponents)
        C->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        AComponent->FFreeNotifies.push_back(this);
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                        FFreeNotifies.end());
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent)
        return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::SetLoading(bool Value) {
    if (Value) {
        FComponentState.Include(csLoading).Include(csReading);
    } else {
        FComponentState.Exclude(csLoading).Exclude(csReading);
    }
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    if (SetChildren)
        for (TComponent* C : FComponents)
            C->SetDesigning(Value, true);
}

void TComponent::Loaded() {
    FComponentState.Exclude(csLoading);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Handlers may change the list: walk it from the end and re-check the bound.
    int I = int(FComponents.size()) - 1;
    while (I >= 0) {
        FComponents[size_t(I)]->Notification(AComponent, Operation);
        --I;
        if (I >= int(FComponents.size()))
            I = int(FComponents.size()) - 1;
    }
}

void LoadFromForm(std::initializer_list<TComponent*> Components,
                  const std::function<void()>& SetProperties) {
    for (TComponent* C : Components)
        C->SetLoading(true);
    try {
        if (SetProperties)
            SetProperties();
        for (TComponent* C : Components)
            C->FComponentState.Exclude(csReading);
        for (TComponent* C : Components) {
            C->Loaded();
            C->FComponentState.Exclude(csLoading);
        }
    } catch (...) {
        for (TComponent* C : Components)
            C->SetLoading(false);
        throw;
    }
}

// ---------------------------------------------------------------- TList

void TList::Error(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TList::Check(int Index) const {
    if (Index < 0 || Index >= int(FItems.size()))
        Error(Index);
}

int TList::Add(void* Item) {
    FItems.push_back(Item);
    return int(FItems.size()) - 1;
}

void TList::Insert(int Index, void* Item) {
    if (Index < 0 || Index > int(FItems.size()))
        Error(Index);
    FItems.insert(FItems.begin() + Index, Item);
}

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

void* TList::Extract(void* Item) {
    int I = IndexOf(Item);
    if (I < 0)
        return nullptr;
    Delete(I);
    return Item;
}

int TList::IndexOf(void* Item) const {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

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

void TList::Exchange(int Index1, int Index2) {
    Check(Index1);
    Check(Index2);
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex)
        return;
    Check(CurIndex);
    Check(NewIndex);
    void* Item = FItems[size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, Item);
}

void TList::Pack() {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
}

void TList::SetCapacity(int NewCapacity) {
    if (NewCapacity < int(FItems.size()))
        throw EListError("List capacity out of bounds (" + std::to_string(NewCapacity) + ")");
    FItems.reserve(size_t(NewCapacity));
}

// ---------------------------------------------------------------- TStrings

void TStrings::Error(const std::string& Msg, int Data) {
    throw EStringListError(Format(Msg, {Data}));
}

void TStrings::Put(int Index, const std::string& S) {
    TObject* Obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, Obj);
}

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
    int I = Add(S);
    PutObject(I, AObject);
    return I;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::AddStrings(const TStrings& Strings) {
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
        if (P != std::string::npos && CompareStrings(S.substr(0, P), Name) == 0)
            return I;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    for (int I = 0; I < Count(); ++I)
        if (GetObject(I) == AObject)
            return I;
    return -1;
}

void TStrings::Exchange(int Index1, int Index2) {
    BeginUpdate();
    try {
        std::string S = Get(Index1);
        TObject* O = GetObject(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, S);
        PutObject(Index2, O);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex)
        return;
    BeginUpdate();
    try {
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
        R += LineBreak;
    }
    return R;
}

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

std::string TStrings::CommaText() const {
    if (Count() == 1 && Get(0).empty())
        return "\"\"";
    std::string R;
    for (int I = 0; I < Count(); ++I) {
        std::string S = Get(I);
        bool Quote = false;
        for (char C : S)
            if (static_cast<unsigned char>(C) <= ' ' || C == ',' || C == '"')
                Quote = true;
        if (I)
            R += ',';
        if (Quote) {
            R += '"';
            for (char C : S) {
                if (C == '"')
                    R += '"';
                R += C;
            }
            R += '"';
        } else {
            R += S;
        }
    }
    return R;
}

void TStrings::SetCommaText(const std::string& Value) {
    BeginUpdate();
    try {
        Clear();
        size_t I = 0, N = Value.size();
        auto Blank = [&](size_t K) {
            return K < N && Value[K] != 0 && static_cast<unsigned char>(Value[K]) <= ' ';
        };
        while (Blank(I))
            ++I;
        while (I < N) {
            std::string S;
            if (Value[I] == '"') {
                ++I;
                while (I < N) {
                    if (Value[I] == '"') {
                        if (I + 1 < N && Value[I + 1] == '"') {
                            S += '"';
                            I += 2;
                            continue;
                        }
                        ++I;
                        break;
                    }
                    S += Value[I++];
                }
            } else {
                while (I<N&& static_cast<unsigned char>(Value[I])> ' ' && Value[I] != ',')
                    S += Value[I++];
            }
            Add(S);
            while (Blank(I))
                ++I;
            if (I < N && Value[I] == ',') {
                ++I;
                while (Blank(I))
                    ++I;
                if (I >= N)
                    Add("");
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::BeginUpdate() {
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    --FUpdateCount;
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

bool TStrings::Equals(const TStrings& Other) const {
    if (Count() != Other.Count())
        return false;
    for (int I = 0; I < Count(); ++I)
        if (Get(I) != Other.Get(I))
            return false;
    return true;
}

void TStrings::Assign(TPersistent* Source) {
    if (auto* Src = dynamic_cast<TStrings*>(Source)) {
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
    int64_t Size = Stream->Size() - Stream->Position();
    std::string S;
    if (Size > 0) {
        S.resize(size_t(Size));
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
    if (FList.empty())
        return;
    Changing();
    FList.clear();
    Changed();
}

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
            Clear();
            FSorted = false;
            FCaseSensitive = Src->FCaseSensitive;
            FDuplicates = Src->FDuplicates;
            for (const Item& It : Src->FList)
                FList.push_back(It);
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
    std::stable_sort(FList.begin(), FList.end(),
                     [this](const Item& A, const Item& B) { return CompareStrings(A.S, B.S) < 0; });
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value)
        return;
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value)
        return;
    FCaseSensitive = Value;
    if (FSorted)
        Sort();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && FOnChange)
        FOnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && FOnChanging)
        FOnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

// ---------------------------------------------------------------- TStream

int32_t TStream::Seek(int32_t Offset, uint16_t Origin) {
    return int32_t(Seek(int64_t(Offset), static_cast<TSeekOrigin>(Origin)));
}

int64_t TStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (Offset < INT32_MIN || Offset > INT32_MAX)
        throw EStreamError("Stream offset out of range");
    return Seek(int32_t(Offset), static_cast<uint16_t>(Origin));
}

int64_t TStream::Position() {
    return Seek(int64_t(0), soCurrent);
}

void TStream::SetPosition(int64_t Pos) {
    Seek(Pos, soBeginning);
}

int64_t TStream::GetSize() {
    int64_t Pos = Seek(int64_t(0), soCurrent);
    int64_t Result = Seek(int64_t(0), soEnd);
    Seek(Pos, soBeginning);
    return Result;
}

void TStream::SetSize(int32_t NewSize) {
    (void)NewSize;
}

void TStream::SetSize(int64_t NewSize) {
    if (NewSize < INT32_MIN || NewSize > INT32_MAX)
        throw EStreamError("Stream size out of range");
    SetSize(int32_t(NewSize));
}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    if (Count <= 0)
        return 0;
    const int32_t Chunk = 0xF000;
    std::vector<uint8_t> Buf(size_t(std::min<int64_t>(Count, Chunk)));
    int64_t Left = Count;
    while (Left > 0) {
        int32_t N = int32_t(std::min<int64_t>(Left, Chunk));
        Source->ReadBuffer(Buf.data(), N);
        WriteBuffer(Buf.data(), N);
        Left -= N;
    }
    return Count;
}

// ---------------------------------------------------------------- memory streams

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
    if (FPosition >= 0 && Count >= 0) {
        int64_t N = FSize - FPosition;
        if (N > 0) {
            if (N > Count)
                N = Count;
            std::memcpy(Buffer, FData.data() + FPosition, size_t(N));
            FPosition += N;
            return int32_t(N);
        }
    }
    return 0;
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
        case TSeekOrigin::soBeginning:
            FPosition = Offset;
            break;
        case TSeekOrigin::soCurrent:
            FPosition += Offset;
            break;
        case TSeekOrigin::soEnd:
            FPosition = FSize + Offset;
            break;
        default:
            break;
    }
    return FPosition;
}

int32_t TCustomMemoryStream::Seek(int32_t Offset, uint16_t Origin) {
    return int32_t(Seek(int64_t(Offset), static_cast<TSeekOrigin>(Origin)));
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
    if (FSize)
        Stream->WriteBuffer(FData.data(), int32_t(FSize));
}

void TCustomMemoryStream::SaveToFile(const std::string& FileName) {
    TFileStream F(FileName, fmCreate);
    SaveToStream(&F);
}

namespace {

// Memory streams keep 32-bit sizes, as on the original platform.
constexpr int64_t kMaxMemoryStream = INT32_MAX;

void Grow(std::vector<uint8_t>& Data, int64_t Need) {
    if (Need > kMaxMemoryStream)
        throw EStreamError("Out of memory while expanding memory stream");
    if (Need <= int64_t(Data.size()))
        return;
    int64_t Cap = std::max<int64_t>(Need, int64_t(Data.size()) + int64_t(Data.size()) / 2);
    Cap = (Cap + 0x1FFF) & ~int64_t(0x1FFF);
    if (Cap > kMaxMemoryStream)
        Cap = Need;
    try {
        Data.resize(size_t(Cap), 0);
    } catch (const std::exception&) {
        throw EStreamError("Out of memory while expanding memory stream");
    }
}

}  // namespace

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
    if (FPosition < 0 || Count < 0)
        return 0;
    int64_t Pos = FPosition + Count;
    if (Pos <= 0)
        return 0;
    if (Pos > FSize) {
        Grow(FData, Pos);
        // A position past the end leaves a gap: it reads as zeros.
        if (FPosition > FSize)
            std::memset(FData.data() + FSize, 0, size_t(FPosition - FSize));
        FSize = Pos;
    }
    if (Count)
        std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
    FPosition = Pos;
    return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0)
        throw EStreamError("Invalid stream size (" + std::to_string(NewSize) + ")");
    int64_t OldPosition = FPosition;
    if (NewSize == 0) {
        FData.clear();
        FData.shrink_to_fit();
    } else {
        Grow(FData, NewSize);
        if (NewSize > FSize)
            std::memset(FData.data() + FSize, 0, size_t(NewSize - FSize));
    }
    FSize = NewSize;
    if (OldPosition > NewSize)
        FPosition = NewSize;
}

void TMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    if (Stream == this)
        return;
    Stream->SetPosition(0);
    int64_t Count = Stream->Size();
    SetSize(Count);
    if (Count != 0)
        Stream->ReadBuffer(FData.data(), int32_t(Count));
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&F);
}

}  // namespace vcl
