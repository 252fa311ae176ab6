// Component run-time: object root with two-phase construction and destruction,
// persistent objects, components with ownership, lists, string lists, streams.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/SysUtils.h"

namespace vcl {

class TObject;
class TPersistent;
class TComponent;
class TStream;
class TFiler;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---------------------------------------------------------------- TObject

// Root of every platform class. A C++ constructor cannot dispatch to an
// override, so objects are made with Create<T>() (constructor, then the
// virtual AfterConstruction) and freed with Free() (the virtual
// BeforeDestruction, which holds the destructor's sequence, then delete).
// Destructors themselves never throw.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}

    // BeforeDestruction (once), then delete. An exception from
    // BeforeDestruction still frees the object and is then passed on.
    void Free();

    // Unqualified class name, e.g. "TComponent".
    virtual std::string ClassName() const;

    // True once Free() has started on this object.
    bool FreeStarted() const { return FFreeStarted; }

private:
    bool FFreeStarted = false;
};

// Constructs T and runs AfterConstruction. When AfterConstruction raises,
// the object is destroyed (BeforeDestruction and delete) and the exception
// passes on.
template <class T, class... A>
T* Create(A&&... Args) {
    T* Obj = new T(std::forward<A>(Args)...);
    try {
        Obj->AfterConstruction();
    } catch (...) {
        try {
            Obj->Free();
        } catch (...) {
        }
        throw;
    }
    return Obj;
}

// Free() when set, then nullptr.
template <class T>
void FreeAndNil(T*& Obj) {
    T* Tmp = Obj;
    Obj = nullptr;
    if (Tmp)
        Tmp->Free();
}

// unique_ptr that frees through Free() (handy in tests and for owned parts).
struct FreeDeleter {
    void operator()(TObject* Obj) const {
        if (Obj)
            Obj->Free();
    }
};
template <class T>
using TOwned = std::unique_ptr<T, FreeDeleter>;

template <class T, class... A>
TOwned<T> MakeOwned(A&&... Args) {
    return TOwned<T>(Create<T>(std::forward<A>(Args)...));
}

// ---------------------------------------------------------------- TPersistent

class TPersistent : public TObject {
public:
    // Copies Source into this object; the base asks Source->AssignTo(this),
    // whose base raises EConvertError "Cannot assign a <Source> to a <This>".
    virtual void Assign(TPersistent* Source);

protected:
    friend class TFiler;
    virtual void AssignTo(TPersistent* Dest);
    // Defines the properties that the form filer writes and reads besides the
    // published ones (see platform/vcl/Filer.h). The base defines none.
    virtual void DefineProperties(TFiler* Filer) { (void)Filer; }
};

// ---------------------------------------------------------------- TComponent

class EComponentError : public Exception {
public:
    using Exception::Exception;
};

enum TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = EnumSet<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    // Marks the component and everything it owns as being destroyed, frees
    // the free-notification links, frees the owned components (last first)
    // and leaves the owner. Descendants put their destructor code in their
    // own override: call Destroying() first when that code must see
    // csDestroying, and TComponent::BeforeDestruction() last.
    void BeforeDestruction() override;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // EComponentError for a name that is no identifier or that another
    // component of the same owner has.
    void SetName(const std::string& Value);
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }

    const TComponentState& ComponentState() const { return FComponentState; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const;  // EListError when out of range
    TComponent* FindComponent(const std::string& AName) const;

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    // Sets csDestroying on this component and everything it owns.
    void Destroying();

    // Asks AComponent to call Notification(this-about-AComponent, opRemove)
    // on this component when it is freed (and the other way round).
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Loading and design state. The platform's reader does these; tests and
    // hosts use them too (see LoadFromForm).
    void SetLoading(bool Value);  // csLoading and csReading
    void SetDesigning(bool Value, bool SetChildren = true);
    // End of loading: the base clears csLoading.
    virtual void Loaded();
    // Called on the owner, its owned components and free-notification
    // partners when a component is inserted or removed.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

protected:
    friend void LoadFromForm(std::initializer_list<TComponent*>, const std::function<void()>&);
    void SetComponentState(const TComponentState& Value) { FComponentState = Value; }
    TComponentState FComponentState;

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    int32_t FTag = 0;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    bool FBaseDestroyed = false;
};

// Loads components as a form resource would: every component gets
// csLoading, SetProperties runs (it sets the stored property values), then
// each component's Loaded runs in order. csLoading is cleared even when
// something raises; the exception passes on.
void LoadFromForm(std::initializer_list<TComponent*> Components,
                  const std::function<void()>& SetProperties);
inline void LoadFromForm(TComponent* Component, const std::function<void()>& SetProperties) {
    LoadFromForm({Component}, SetProperties);
}

// ---------------------------------------------------------------- TList

// List of untyped pointers. An index out of range raises EListError
// "List index out of bounds (<index>)".
class TList : public TObject {
public:
    TList() = default;
    ~TList() override = default;

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    int Remove(void* Item);  // index it had, or -1
    int IndexOf(void* Item) const;
    int Count() const { return int(FItems.size()); }
    void SetCount(int NewCount);  // grows with nullptr
    void* Items(int Index) const;
    void SetItems(int Index, void* Item);
    void* operator[](int Index) const { return Items(Index); }
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    void Move(int CurIndex, int NewIndex);
    void Clear() { FItems.clear(); }
    int Capacity() const { return int(FItems.capacity()); }
    template <class T>
    T* ItemAs(int Index) const {
        return static_cast<T*>(Items(Index));
    }

    static void Error(int Index);  // raises EListError

private:
    void Check(int Index) const;
    std::vector<void*> FItems;
};

// ---------------------------------------------------------------- TStrings

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
public:
    ~TStrings() override = default;

    virtual int Count() const = 0;
    virtual std::string Get(int Index) const = 0;
    virtual void Put(int Index, const std::string& S);
    virtual TObject* GetObject(int Index) const;
    virtual void PutObject(int Index, TObject* AObject);
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;

    virtual int Add(const std::string& S);
    int AddObject(const std::string& S, TObject* AObject);
    void InsertObject(int Index, const std::string& S, TObject* AObject);
    void AddStrings(const TStrings& Strings);
    void Append(const std::string& S) { Add(S); }
    // Case-insensitive, as the platform's locale compare (Windows-1252 fold).
    virtual int IndexOf(const std::string& S) const;
    int IndexOfName(const std::string& Name) const;
    void Move(int CurIndex, int NewIndex);

    std::string Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const std::string& S) { Put(Index, S); }
    std::string operator[](int Index) const { return Get(Index); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

    // Lines each followed by LineBreak ("\n" here). SetText splits at CR LF,
    // LF or CR; a final line break adds no empty line.
    virtual std::string Text() const;
    virtual void SetText(const std::string& Value);
    // Name=Value lines.
    std::string Names(int Index) const;
    std::string Values(const std::string& Name) const;
    void SetValues(const std::string& Name, const std::string& Value);  // empty Value deletes
    std::string ValueFromIndex(int Index) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    void Assign(TPersistent* Source) override;
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream) const;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;

    static constexpr const char* LineBreak = "\n";

protected:
    virtual void SetUpdateState(bool Updating) { (void)Updating; }
    virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
    static void Error(const std::string& Msg, int Data);  // EStringListError, Msg with %d

private:
    int FUpdateCount = 0;
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override = default;

    int Count() const override { return int(FList.size()); }
    std::string Get(int Index) const override;
    void Put(int Index, const std::string& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    int Add(const std::string& S) override;
    int IndexOf(const std::string& S) const override;
    void SetText(const std::string& Value) override;
    void Assign(TPersistent* Source) override;

    // Binary search in a sorted list; Index is where S is or would go.
    bool Find(const std::string& S, int& Index) const;
    void Sort();

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

    // Change events fire around every change (once around an update block).
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& OnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;

private:
    struct Item {
        std::string S;
        TObject* Obj = nullptr;
    };
    void InsertItem(int Index, const std::string& S, TObject* AObject);
    void Check(int Index) const;
    std::vector<Item> FList;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
};

// ---------------------------------------------------------------- streams

constexpr uint16_t soFromBeginning = 0;
constexpr uint16_t soFromCurrent = 1;
constexpr uint16_t soFromEnd = 2;
enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr TSeekOrigin soBeginning = TSeekOrigin::soBeginning;
constexpr TSeekOrigin soCurrent = TSeekOrigin::soCurrent;
constexpr TSeekOrigin soEnd = TSeekOrigin::soEnd;

// Stream base. Descendants override Read, Write and one of the two Seek
// forms (each base form forwards to the other); a descendant that overrides
// only one should add `using TStream::Seek;` so both stay callable.
class TStream : public TObject {
public:
    ~TStream() override = default;

    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    // Base forwards to the 64-bit form.
    virtual int32_t Seek(int32_t Offset, uint16_t Origin);
    // Base forwards to the 32-bit form (EStreamError when Offset does not fit).
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin);

    int64_t Position();
    void SetPosition(int64_t Pos);
    // Size is found by seeking to the end and back.
    virtual int64_t GetSize();
    int64_t Size() { return GetSize(); }
    virtual void SetSize(int32_t NewSize);  // base: nothing
    virtual void SetSize(int64_t NewSize);  // base: the 32-bit form

    // Whole transfers: EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);
    // Count 0 copies the whole of Source from its beginning. Returns the count.
    int64_t CopyFrom(TStream* Source, int64_t Count);
};

// Stream over a block of memory that grows as it is written. Position may
// be set anywhere (also past the end or below 0): reading there gives 0
// bytes, writing past the end zero-fills the gap, writing below 0 writes nothing.
class TCustomMemoryStream : public TStream {
public:
    using TStream::Seek;
    using TStream::SetSize;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Seek(int32_t Offset, uint16_t Origin) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSize; }

    void* Memory() { return FData.empty() ? nullptr : FData.data(); }
    const void* Memory() const { return FData.empty() ? nullptr : FData.data(); }
    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);

protected:
    std::vector<uint8_t> FData;  // capacity; FSize bytes are content
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    using TStream::Seek;
    TMemoryStream() = default;
    ~TMemoryStream() override = default;

    int32_t Write(const void* Buffer, int32_t Count) override;
    // Keeps the first NewSize bytes; a position past the new end moves to it.
    void SetSize(int32_t NewSize) override { SetSize(int64_t(NewSize)); }
    void SetSize(int64_t NewSize) override;
    void Clear();
    // Replaces the content with the whole of Stream (read from its beginning).
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
    int64_t Capacity() const { return int64_t(FData.size()); }
};

// Objects that save themselves to and load themselves from a stream (found
// with dynamic_cast, as the platform's interface query does).
class IStreamPersist {
public:
    virtual ~IStreamPersist() = default;
    virtual void LoadFromStream(TStream* Stream) = 0;
    virtual void SaveToStream(TStream* Stream) const = 0;
};

constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// File stream. Share flags are accepted and not enforced. Failures raise
// EFCreateError "Cannot create file "<name>". <system text>" or
// EFOpenError "Cannot open file "<name>". <system text>".
class TFileStream : public TStream {
public:
    using TStream::Seek;
    using TStream::SetSize;
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;  // -1 on failure
    int32_t Seek(int32_t Offset, uint16_t Origin) override;
    void SetSize(int64_t NewSize) override;  // EStreamError on failure
    void SetSize(int32_t NewSize) override { SetSize(int64_t(NewSize)); }

    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
};

}  // namespace vcl
