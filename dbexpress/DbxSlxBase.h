/// @file
/// What every dbExpress object of the driver shares: reference counting, the
/// error list that the host reads, and the boundary guard that turns every
/// exception into a result code.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/SlxMessages.h"
#include "platform/dbx/DbxIntf.h"
#include "platform/vcl/Unaligned.h"

namespace slx {

using dbx::SQLResult;

/// Error texts since the host last read them. The host reads the length as a
/// signed 16-bit number, so the joined text is cut to fit it.
class TSlxErrorList {
public:
    /// Longest text the host can be told the length of.
    static constexpr size_t MaxTextLength = 32767;

    /// Appends Msg as one entry.
    void Add(const std::string& Msg) { FItems.push_back(Msg); }
    /// Replaces the entries with those of another list's Text().
    void Assign(const std::string& Text);
    /// No entry waits.
    bool Empty() const { return FItems.empty(); }
    /// Entries waiting.
    size_t Count() const { return FItems.size(); }
    /// Entry Index, from 0; Index must be below Count().
    const std::string& Item(size_t Index) const { return FItems[Index]; }
    /// Every entry followed by CR LF, cut to MaxTextLength characters.
    std::string Text() const;
    /// Length of Text().
    int16_t Length() const { return static_cast<int16_t>(Text().size()); }
    /// Writes Text() and a zero (the buffer holds Length() + 1 bytes; none
    /// writes nothing), then empties the list.
    void CopyTo(char* Buffer);
    /// Empties the list.
    void Clear() { FItems.clear(); }

private:
    std::vector<std::string> FItems;
};

/// Runs Body and maps what escapes it: an ESolenException to 256 with its text
/// in Errors, memory exhaustion to 1, anything else to 256 with a text.
template <class F>
SQLResult SlxGuard(TSlxErrorList& Errors, F&& Body) noexcept {
    auto Note = [&Errors](const std::string& Msg) {
        try {
            Errors.Add(Msg);
        } catch (...) {
        }
    };
    try {
        return Body();
    } catch (const ESolenException& E) {
        Note(E.Message());
    } catch (const std::bad_alloc&) {
        return dbx::DBX_NOMEMORY;
    } catch (const vcl::Exception& E) {
        Note(E.Message().empty() ? std::string("Unexpected driver error") : E.Message());
    } catch (const std::exception& E) {
        Note(*E.what() ? std::string(E.what()) : std::string("Unexpected driver error"));
    } catch (...) {
        Note("Unexpected driver error");
    }
    return dbx::DBX_DRIVERERROR;
}

/// A value of type T at any address, as the host's and the statement's
/// buffers hold them.
template <class T>
T SlxRead(const void* P) {
    return vcl::LoadUnaligned<T>(P);
}

/// Writes V at P; a missing place takes nothing.
template <class T>
void SlxWrite(void* P, T V) {
    if (P)
        vcl::StoreUnaligned(P, V);
}

// The two error-list operations every object with a list offers.
/// getErrorMessage: Errors.CopyTo(Buffer); 0.
SQLResult SlxGetErrorMessage(TSlxErrorList& Errors, char* Buffer);
/// getErrorMessageLen: calls Trace, then Length := Errors.Length(); 0.
template <class F>
SQLResult SlxGetErrorMessageLen(TSlxErrorList& Errors, int16_t* Length, F&& Trace) {
    return SlxGuard(Errors, [&] {
        Trace();
        if (Length)
            *Length = Errors.Length();
        return dbx::DBX_OK;
    });
}

/// The error text of another object, read as a host reads it (length, then
/// text); false when it has none.
template <class T>
bool SlxReadErrorText(T& Obj, std::string& Text) {
    int16_t Len = 0;
    if (Obj.getErrorMessageLen(&Len) != dbx::DBX_OK || Len <= 0)
        return false;
    std::vector<char> Buffer(size_t(Len) + 1, '\0');
    if (Obj.getErrorMessage(Buffer.data()) != dbx::DBX_OK)
        return false;
    Text.assign(Buffer.data(), strnlen(Buffer.data(), size_t(Len)));
    return true;
}

/// Writes Text and a zero into a value place of MaxLength bytes, cut so that
/// both fit; Length gets the number of characters written.
void SlxWriteOptionText(const std::string& Text, void* Value, int32_t MaxLength, int16_t* Length);

/// Reference counting of one interface. Objects are made with new, start
/// with no reference and free themselves when the last one goes.
template <class Iface, const char* Iid>
class TDbxInterfaced : public Iface {
public:
    /// Obj := this object, with a reference taken, for Iid or IUnknown; -1
    /// and none for any other Id.
    int32_t QueryInterface(const char* Id, void** Obj) override {
        if (!Obj)
            return -1;
        if (Id && (std::strcmp(Id, Iid) == 0 || std::strcmp(Id, dbx::IID_IUnknown) == 0)) {
            AddRef();
            *Obj = static_cast<Iface*>(this);
            return 0;
        }
        *Obj = nullptr;
        return -1;
    }
    /// Takes a reference; returns the new count.
    int32_t AddRef() override { return ++FRefCount; }
    /// Gives a reference back, freeing the object with the last; returns the
    /// new count.
    int32_t Release() override {
        const int32_t N = --FRefCount;
        if (N == 0)
            delete this;
        return N;
    }

protected:
    /// An object with no reference yet.
    TDbxInterfaced() = default;
    /// Called by the last Release.
    virtual ~TDbxInterfaced() = default;
    TDbxInterfaced(const TDbxInterfaced&) = delete;
    TDbxInterfaced& operator=(const TDbxInterfaced&) = delete;

private:
    std::atomic<int32_t> FRefCount{0};
};

/// A counted reference that a child keeps to its parent, so a host that
/// releases in the wrong order leaves the parent alive instead of dangling.
template <class T>
class TDbxParentRef {
public:
    /// Takes a reference to P (none is allowed).
    explicit TDbxParentRef(T* P) : FPtr(P) {
        if (FPtr)
            FPtr->AddRef();
    }
    /// Gives the reference back.
    ~TDbxParentRef() {
        if (FPtr)
            FPtr->Release();
    }
    TDbxParentRef(const TDbxParentRef&) = delete;
    TDbxParentRef& operator=(const TDbxParentRef&) = delete;
    /// The parent; none when made with none.
    T* get() const { return FPtr; }
    /// The parent's members.
    T* operator->() const { return FPtr; }
    /// A parent is held.
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr;
};

/// Deleter that gives a reference back, for references held in a scope.
struct TDbxRelease {
    /// P->Release().
    template <class T>
    void operator()(T* P) const {
        P->Release();
    }
};

/// Hands Obj to an out parameter, which takes the first reference; a missing
/// out parameter takes nothing.
template <class Iface>
void SlxHandOut(Iface* Obj, Iface** Out) {
    if (!Out)
        return;
    if (Obj)
        Obj->AddRef();
    *Out = Obj;
}

}  // namespace slx
