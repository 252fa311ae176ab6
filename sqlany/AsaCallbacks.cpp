// Callback instances and their pools, the handlers that forward the client
// library's callbacks to the session's events, and the unit's start and end.
#include "sqlany/AsaCallbacks.h"

#include <cstring>
#include <new>

#include "platform/win/ExecPages.h"
#include "sqlany/AsaSession.h"
#include "sqlany/dblib.h"

#if !defined(__x86_64__)
#error "callback instances are generated for x86-64 only"
#endif

namespace slx {

namespace {

// Layout of one pool page pair on x86-64:
//   code page (read+execute): 8 bytes stub address, 8 bytes padding, then
//     instances of 16 bytes:  lea r9,[rip+PageSize-7]   4C 8D 0D imm32
//                             jmp qword [rip+page+0]    FF 25 imm32
//                             int3 x3
//   data page (read+write), right behind: 8 bytes link to the pool's previous
//     code page, 8 bytes padding, then one 16-byte slot per instance at the
//     same offset as its instance: {free-list link or handler, session}.
// The library calls an instance with at most five arguments, so r9 is free
// to carry the slot to the stub as its sixth argument.
constexpr size_t kHeaderSize = 16;
constexpr size_t kInstanceSize = 16;

// Nothing in the slot marks its state: the first word is a link while the instance is on the free
// list and a handler address once TakeCallbackInstance has filled it.
struct TSlot {
    uintptr_t LinkOrHandler;
    TAsaSession* Session;
};

// Works because both pages are allocated as one block. With 4096-byte pages, the instance at
// offset 32 has its slot at offset 4128.
TSlot* SlotOf(void* Instance) {
    return reinterpret_cast<TSlot*>(static_cast<uint8_t*>(Instance) + win::PageSize());
}

void* PageLink(void* CodePage) {
    void* Link;
    std::memcpy(&Link, static_cast<uint8_t*>(CodePage) + win::PageSize(), sizeof Link);
    return Link;
}

// Both displacements count from the end of their own instruction, at bytes 7 and 13. With
// 4096-byte pages the first is 4089. For the first instance, at offset 16, the second is -29,
// which leads back to the stub address at the start of the page.
void WriteInstance(uint8_t* Code, uint8_t* Instance) {
    const int32_t ToSlot = static_cast<int32_t>(win::PageSize()) - 7;
    const int32_t ToStub = static_cast<int32_t>(Code - (Instance + 13));
    Instance[0] = 0x4C;
    Instance[1] = 0x8D;
    Instance[2] = 0x0D;
    std::memcpy(Instance + 3, &ToSlot, 4);
    Instance[7] = 0xFF;
    Instance[8] = 0x25;
    std::memcpy(Instance + 9, &ToStub, 4);
    std::memset(Instance + 13, 0xCC, kInstanceSize - 13);
}

}  // namespace

// With 4096-byte pages this is (4096 - 16) / 16 = 255, which fills the page exactly.
size_t CallbackInstancesPerPage() {
    return (win::PageSize() - kHeaderSize) / kInstanceSize;
}

// Stub is written only when a new page is set up, and instances already on the free list keep the
// stub of their page. A pool must therefore be given the same stub on every call.
void* TakeCallbackInstance(TCallbackPool& Pool, TCallbackStub Stub, TCallbackHandler Handler,
                           TAsaSession* Session) {
    if (!Pool.FreeList) {
        const size_t PageSize = win::PageSize();
        auto* Code = static_cast<uint8_t*>(win::AllocPages(2));
        if (!Code)
            throw std::bad_alloc();
        uint8_t* Data = Code + PageSize;
        std::memcpy(Data, &Pool.NewestPage, sizeof(void*));
        std::memcpy(Code, &Stub, sizeof Stub);
        std::memset(Code + sizeof Stub, 0xCC, kHeaderSize - sizeof Stub);
        // The list is empty here, so the first instance written ends the chain and the last one
        // becomes its head. With 255 instances, the one at offset 4080 is handed out first.
        void* Free = Pool.FreeList;
        const size_t Count = CallbackInstancesPerPage();
        for (size_t I = 0; I < Count; ++I) {
            uint8_t* Instance = Code + kHeaderSize + I * kInstanceSize;
            WriteInstance(Code, Instance);
            TSlot* Slot = SlotOf(Instance);
            Slot->LinkOrHandler = reinterpret_cast<uintptr_t>(Free);
            Slot->Session = nullptr;
            Free = Instance;
        }
        std::memset(Code + kHeaderSize + Count * kInstanceSize, 0xCC,
                    PageSize - kHeaderSize - Count * kInstanceSize);
        // All code bytes must be written before this call takes write access away. The data page
        // is left out, since its slots change with each take and return. The pool is updated only
        // after success, so a failure leaves it as it was.
        if (!win::ProtectExecutable(Code, 1)) {
            win::FreePages(Code, 2);
            throw std::bad_alloc();
        }
        Pool.FreeList = Free;
        Pool.NewestPage = Code;
        ++Pool.PageCount;
    }
    void* Instance = Pool.FreeList;
    TSlot* Slot = SlotOf(Instance);
    // The link has to be read before the handler is stored, because both use the same word.
    Pool.FreeList = reinterpret_cast<void*>(Slot->LinkOrHandler);
    Slot->LinkOrHandler = reinterpret_cast<uintptr_t>(Handler);
    Slot->Session = Session;
    return Instance;
}

// The library must have dropped the callback before this runs: the handler word becomes a list
// link, and a late call would jump to it. Pool must be the one the instance was taken from.
void ReturnCallbackInstance(TCallbackPool& Pool, void* Instance) {
    if (!Instance)
        return;
    TSlot* Slot = SlotOf(Instance);
    Slot->LinkOrHandler = reinterpret_cast<uintptr_t>(Pool.FreeList);
    Slot->Session = nullptr;
    Pool.FreeList = Instance;
}

// Taken instances vanish along with the free ones, so none may still be registered with the
// library.
void FreeCallbackPages(TCallbackPool& Pool) {
    void* Page = Pool.NewestPage;
    while (Page) {
        // The link lies in the page pair about to be freed, so it is read first.
        void* Link = PageLink(Page);
        win::FreePages(Page, 2);
        Page = Link;
    }
    Pool.NewestPage = nullptr;
    Pool.FreeList = nullptr;
    Pool.PageCount = 0;
}

// Copying the bytes asks no alignment of Record. The two text pointers are passed on as they are,
// so the view lasts no longer than the strings behind them.
TServerAddressView ReadServerAddress(const void* Record) {
    asa::ServerAddress R;
    std::memcpy(&R, Record, sizeof R);
    return {R.port, R.name, R.address};
}

// ---------------------------------------------------------------- stubs

namespace {

using TArg = uintptr_t;

// Nothing raised by an event handler may unwind through the library.
void Dispatch(TSlot* Slot, void* Args) noexcept {
    // Both values are copied out before the call, so a handler that gives its own instance back to
    // the pool does not change the session used in the catch block.
    auto Handler = reinterpret_cast<TCallbackHandler>(Slot->LinkOrHandler);
    TAsaSession* Session = Slot->Session;
    try {
        Handler(Session, Args);
    } catch (...) {
        // Reporting the exception may raise as well. Letting that out of a noexcept function would
        // end the process.
        try {
            SlxApplicationHandleException(Session);
        } catch (...) {
        }
    }
}

// The unused parameters keep Slot in sixth place whatever number of arguments the library passes.
// They hold leftover register contents and must not be read.
TArg SqlcaStub(TArg Sqlca, TArg, TArg, TArg, TArg, TSlot* Slot) {
    TSqlcaCallbackArgs Args{reinterpret_cast<void*>(Sqlca)};
    Dispatch(Slot, &Args);
    return 0;
}

// The casts drop the upper register bits, which carry no meaning for narrower arguments. Code
// passes through 32 bits to keep its sign: 0xFFFFFFFF becomes -1.
TArg MessageStub(TArg Sqlca, TArg Type, TArg Code, TArg Length, TArg Text, TSlot* Slot) {
    TMessageCallbackArgs Args{reinterpret_cast<void*>(Sqlca), static_cast<uint16_t>(Type),
                              static_cast<int32_t>(static_cast<uint32_t>(Code)),
                              static_cast<uint16_t>(Length), reinterpret_cast<const char*>(Text)};
    Dispatch(Slot, &Args);
    return 0;
}

TArg DroppedStub(TArg Sqlca, TArg Name, TArg, TArg, TArg, TSlot* Slot) {
    TDroppedCallbackArgs Args{reinterpret_cast<void*>(Sqlca), reinterpret_cast<const char*>(Name)};
    Dispatch(Slot, &Args);
    return 0;
}

TArg DebugStub(TArg Sqlca, TArg Text, TArg, TArg, TArg, TSlot* Slot) {
    TDebugCallbackArgs Args{reinterpret_cast<void*>(Sqlca), reinterpret_cast<char*>(Text)};
    Dispatch(Slot, &Args);
    return 0;
}

// The result starts at 1, so the search continues unless the handler clears it, even when the
// handler raises.
TArg LocateStub(TArg Sqlca, TArg Record, TArg UserData, TArg, TArg, TSlot* Slot) {
    TLocateCallbackArgs Args{reinterpret_cast<void*>(Sqlca), reinterpret_cast<const void*>(Record),
                             reinterpret_cast<void*>(UserData), 1};
    Dispatch(Slot, &Args);
    return static_cast<TArg>(static_cast<uint32_t>(Args.Result));
}

}  // namespace

TCallbackStub SqlcaCallbackStub() {
    return reinterpret_cast<TCallbackStub>(&SqlcaStub);
}
TCallbackStub MessageCallbackStub() {
    return reinterpret_cast<TCallbackStub>(&MessageStub);
}
TCallbackStub DroppedCallbackStub() {
    return reinterpret_cast<TCallbackStub>(&DroppedStub);
}
TCallbackStub DebugCallbackStub() {
    return reinterpret_cast<TCallbackStub>(&DebugStub);
}
TCallbackStub LocateCallbackStub() {
    return reinterpret_cast<TCallbackStub>(&LocateStub);
}

// Start, finish and wait callbacks share this pool because they have the same argument layout and
// so the same stub.
TCallbackPool& SqlcaCallbackPool() {
    static TCallbackPool Pool;
    return Pool;
}
TCallbackPool& MessageCallbackPool() {
    static TCallbackPool Pool;
    return Pool;
}
TCallbackPool& DroppedCallbackPool() {
    static TCallbackPool Pool;
    return Pool;
}
TCallbackPool& DebugCallbackPool() {
    static TCallbackPool Pool;
    return Pool;
}

// ---------------------------------------------------------------- handlers

namespace {

// Keeps events from reaching a session that is being destroyed; the null test must come first.
bool Quiet(TAsaSession* Session) {
    return !Session || Session->IsDestroying();
}

}  // namespace

void StartCall(TAsaSession* Session, void*) {
    if (Quiet(Session) || !Session->OnServerStart())
        return;
    Session->OnServerStart()(Session);
}

void FinishCall(TAsaSession* Session, void*) {
    if (Quiet(Session) || !Session->OnServerFinish())
        return;
    Session->OnServerFinish()(Session);
}

void ConnDroppedCall(TAsaSession* Session, void*) {
    if (Quiet(Session) || !Session->OnConnectionDropped())
        return;
    Session->OnConnectionDropped()(Session);
}

void WaitCall(TAsaSession* Session, void* Args) {
    if (Quiet(Session) || !Session->OnServerWait())
        return;
    // The event cancels the running request by setting Abort, and the cancel goes to the SQLCA the
    // library passed in, not to one looked up in the session.
    bool Abort = false;
    Session->OnServerWait()(Session, Abort);
    if (Abort)
        Session->db_cancel_request(
            static_cast<asa::SQLCA*>(static_cast<TSqlcaCallbackArgs*>(Args)->Sqlca));
}

void ServerMessageCall(TAsaSession* Session, void* Args) {
    if (Quiet(Session) || !Session->OnServerMessage())
        return;
    const auto* A = static_cast<TMessageCallbackArgs*>(Args);
    // The text ends at the first zero byte or at the limit, whichever comes first. A Length of
    // 40000 is cut to 32766.
    const size_t Limit = A->Length < 32766 ? A->Length : 32766;
    const std::string Msg = A->Text ? std::string(A->Text, strnlen(A->Text, Limit)) : std::string();
    TServerMessageType Type;
    switch (A->MessageType) {
        case asa::MESSAGE_TYPE_INFO:
            Type = smtInfo;
            break;
        case asa::MESSAGE_TYPE_WARNING:
            Type = smtWarning;
            break;
        case asa::MESSAGE_TYPE_ACTION:
            Type = smtAction;
            break;
        case asa::MESSAGE_TYPE_STATUS:
            Type = smtStatus;
            break;
        default:
            Type = smtUnknown;
            break;
    }
    Session->OnServerMessage()(Session, Type, A->Code, Msg);
}

void DebugMessageCall(TAsaSession* Session, void* Args) {
    if (Quiet(Session) || !Session->OnDebugMessage())
        return;
    const char* Text = static_cast<TDebugCallbackArgs*>(Args)->Text;
    if (!Text)
        return;
    const char* Start = Text;
    const char* P = Text;
    while (*P) {
        // A run of line breaks counts as one: "a\r\n\r\nb" gives "a" and "b". A break at the very
        // start still sends one empty message.
        if (*P == '\r' || *P == '\n') {
            Session->OnDebugMessage()(Session, std::string(Start, P));
            while (*P == '\r' || *P == '\n')
                ++P;
            Start = P;
        } else {
            ++P;
        }
    }
    // Sends a last line that has no line break. After a trailing break P equals Start, and nothing
    // more is sent.
    if (P != Start)
        Session->OnDebugMessage()(Session, std::string(Start, P));
}

void LocateServerCall(TAsaSession* Session, void* Args) {
    auto* A = static_cast<TLocateCallbackArgs*>(Args);
    bool Abort = false;
    if (!Quiet(Session) && Session->OnLocateServers()) {
        const TServerAddressView Server = ReadServerAddress(A->ServerAddress);
        Session->OnLocateServers()(Session, Server.Name ? Server.Name : "",
                                   Server.Address ? Server.Address : "", Server.Port, Abort);
    } else {
        // With nobody listening there is no use in further answers, so the search is ended.
        Abort = true;
    }
    if (Abort)
        A->Result = 0;
}

// ---------------------------------------------------------------- unit start and end

namespace SlxAsa {

namespace {

// Constant initialization makes the counter valid even if another unit's static constructor calls
// Initialize first.
constinit int UnitStarts = 0;

}  // namespace

void Initialize() {
    if (UnitStarts++ > 0)
        return;
    for (TCallbackPool* Pool : {&SqlcaCallbackPool(), &MessageCallbackPool(),
                                &DroppedCallbackPool(), &DebugCallbackPool()})
        Pool->FreeList = nullptr;
}

// After two starts, the first end lowers the count to 1 and returns, and the second frees the
// pages. An end without a start does nothing.
void Finalize() {
    if (UnitStarts == 0 || --UnitStarts > 0)
        return;
    for (TCallbackPool* Pool : {&SqlcaCallbackPool(), &MessageCallbackPool(),
                                &DroppedCallbackPool(), &DebugCallbackPool()})
        FreeCallbackPages(*Pool);
}

}  // namespace SlxAsa

}  // namespace slx
