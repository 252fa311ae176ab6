/// @file
/// Callback instances: tiny pieces of generated code that the client library
/// calls as plain callback functions and that forward its arguments, together
/// with the session they were taken for, to a handler. The code pages stay
/// read+execute; each instance's handler and session live in a read+write
/// data page right behind its code page, which the instance reaches relative
/// to its own address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace slx {

class TAsaSession;

/// Receives the session and the address of the stub's argument record.
using TCallbackHandler = void (*)(TAsaSession* Session, void* Args);
/// A pool's stub: the routine every instance of the pool jumps to.
using TCallbackStub = const void*;

/// Instances of one stub: a free list and the pages they live on.
struct TCallbackPool {
    void* FreeList = nullptr;    ///< first free instance
    void* NewestPage = nullptr;  ///< code page allocated last
    size_t PageCount = 0;        ///< code pages allocated
};

// Argument records the stubs build from the library's arguments.
/// Arguments of the start, finish and wait callbacks.
struct TSqlcaCallbackArgs {
    void* Sqlca;  ///< the SQLCA of the call
};
/// Arguments of the server-message callback.
struct TMessageCallbackArgs {
    void* Sqlca;           ///< the SQLCA of the call
    uint16_t MessageType;  ///< the library's message type
    int32_t Code;          ///< the message's code
    uint16_t Length;       ///< length of Text
    const char* Text;      ///< the message, read up to Length characters
};
/// Arguments of the dropped-connection callback.
struct TDroppedCallbackArgs {
    void* Sqlca;                 ///< the SQLCA of the call
    const char* ConnectionName;  ///< name of the dropped connection
};
/// Arguments of the debug-message callback.
struct TDebugCallbackArgs {
    void* Sqlca;  ///< the SQLCA of the call
    char* Text;   ///< the debug text, one or more lines
};
/// Arguments of the locate-servers callback.
struct TLocateCallbackArgs {
    void* Sqlca;                ///< the SQLCA of the call
    const void* ServerAddress;  ///< the library's server address record
    void* UserData;             ///< the user data passed to the search
    int32_t Result;             ///< returned to the library: 1 goes on, 0 ends the search
};

/// The library's server address record as the locate callback reads it.
struct TServerAddressView {
    int32_t Port;         ///< the server's port
    const char* Name;     ///< the server's name
    const char* Address;  ///< the server's network address
};
/// Reads a server address record of the client library.
TServerAddressView ReadServerAddress(const void* Record);

/// Instances per page on this machine.
size_t CallbackInstancesPerPage();

/// A taken instance, callable as a callback function; raises std::bad_alloc
/// when no page can be had.
void* TakeCallbackInstance(TCallbackPool& Pool, TCallbackStub Stub, TCallbackHandler Handler,
                           TAsaSession* Session);
/// Puts Instance (none is ignored) back on the pool's free list.
void ReturnCallbackInstance(TCallbackPool& Pool, void* Instance);
/// Releases every page of the pool.
void FreeCallbackPages(TCallbackPool& Pool);

// The stubs, one per argument layout.
/// Stub of the one-argument callbacks: (SQLCA).
TCallbackStub SqlcaCallbackStub();
/// Stub of the message callback: (SQLCA, type, code, length, text).
TCallbackStub MessageCallbackStub();
/// Stub of the dropped-connection callback: (SQLCA, connection name).
TCallbackStub DroppedCallbackStub();
/// Stub of the debug callback: (SQLCA, text).
TCallbackStub DebugCallbackStub();
/// Stub of the locate callback: (SQLCA, server address, user data); returns
/// whether the search goes on.
TCallbackStub LocateCallbackStub();

// The four process-wide pools.
/// Pool of the start, finish and wait instances.
TCallbackPool& SqlcaCallbackPool();
/// Pool of the message instances.
TCallbackPool& MessageCallbackPool();
/// Pool of the dropped-connection instances.
TCallbackPool& DroppedCallbackPool();
/// Pool of the debug instances.
TCallbackPool& DebugCallbackPool();

// Handlers: each stays quiet while its session is being destroyed.
/// Fires OnServerStart.
void StartCall(TAsaSession* Session, void* Args);
/// Fires OnServerFinish.
void FinishCall(TAsaSession* Session, void* Args);
/// Fires OnServerWait; cancels the request when the handler asks.
void WaitCall(TAsaSession* Session, void* Args);
/// Fires OnServerMessage with the message's type, code and text.
void ServerMessageCall(TAsaSession* Session, void* Args);
/// Fires OnConnectionDropped.
void ConnDroppedCall(TAsaSession* Session, void* Args);
/// Fires OnDebugMessage once per line of the text.
void DebugMessageCall(TAsaSession* Session, void* Args);
/// Fires OnLocateServers for one server; ends the search when the handler
/// asks or none is set.
void LocateServerCall(TAsaSession* Session, void* Args);

/// Start, end and registration of the unit SlxAsa; start and end are counted.
namespace SlxAsa {
/// Starts the unit: at the first start, empties the pools' free lists.
void Initialize();
/// Ends the unit: at the last end, releases every pool's pages.
void Finalize();
/// Puts TAsaSession and TAsaSQL on the palette page "Solenix".
void Register();
}  // namespace SlxAsa

}  // namespace slx
