// Callback instances: tiny pieces of generated code that the client library
// calls as plain callback functions and that forward its arguments, together
// with the session they were taken for, to a handler. The code pages stay
// read+execute; each instance's handler and session live in a read+write
// data page right behind its code page, which the instance reaches relative
// to its own address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace slx {

class TAsaSession;

// Receives the session and the address of the stub's argument record.
using TCallbackHandler = void (*)(TAsaSession* Session, void* Args);
// A pool's stub: the routine every instance of the pool jumps to.
using TCallbackStub = const void*;

struct TCallbackPool {
    void* FreeList = nullptr;    // first free instance
    void* NewestPage = nullptr;  // code page allocated last
    size_t PageCount = 0;
};

// Argument records the stubs build from the library's arguments.
struct TSqlcaCallbackArgs {
    void* Sqlca;
};
struct TMessageCallbackArgs {
    void* Sqlca;
    uint16_t MessageType;
    int32_t Code;
    uint16_t Length;
    const char* Text;
};
struct TDroppedCallbackArgs {
    void* Sqlca;
    const char* ConnectionName;
};
struct TDebugCallbackArgs {
    void* Sqlca;
    char* Text;
};
struct TLocateCallbackArgs {
    void* Sqlca;
    const void* ServerAddress;
    void* UserData;
    int32_t Result;
};

// The library's server address record as the locate callback reads it.
struct TServerAddressView {
    int32_t Port;
    const char* Name;
    const char* Address;
};
TServerAddressView ReadServerAddress(const void* Record);

// Instances per page on this machine.
size_t CallbackInstancesPerPage();

// A taken instance, callable as a callback function; raises std::bad_alloc
// when no page can be had.
void* TakeCallbackInstance(TCallbackPool& Pool, TCallbackStub Stub, TCallbackHandler Handler,
                           TAsaSession* Session);
// Puts Instance (none is ignored) back on the pool's free list.
void ReturnCallbackInstance(TCallbackPool& Pool, void* Instance);
// Releases every page of the pool.
void FreeCallbackPages(TCallbackPool& Pool);

// The stubs, one per argument layout.
TCallbackStub SqlcaCallbackStub();    // (SQLCA)
TCallbackStub MessageCallbackStub();  // (SQLCA, type, code, length, text)
TCallbackStub DroppedCallbackStub();  // (SQLCA, connection name)
TCallbackStub DebugCallbackStub();    // (SQLCA, text)
TCallbackStub LocateCallbackStub();   // (SQLCA, server address, user data) -> continue

// The four process-wide pools.
TCallbackPool& SqlcaCallbackPool();
TCallbackPool& MessageCallbackPool();
TCallbackPool& DroppedCallbackPool();
TCallbackPool& DebugCallbackPool();

// Handlers.
void StartCall(TAsaSession* Session, void* Args);
void FinishCall(TAsaSession* Session, void* Args);
void WaitCall(TAsaSession* Session, void* Args);
void ServerMessageCall(TAsaSession* Session, void* Args);
void ConnDroppedCall(TAsaSession* Session, void* Args);
void DebugMessageCall(TAsaSession* Session, void* Args);
void LocateServerCall(TAsaSession* Session, void* Args);

// Start, end and registration of the unit SlxAsa; start and end are counted.
namespace SlxAsa {
void Initialize();
void Finalize();
// Puts TAsaSession and TAsaSQL on the palette page "Solenix".
void Register();
}  // namespace SlxAsa

}  // namespace slx
