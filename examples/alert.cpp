// An alert: one session listens for a named message on a worker thread of its
// own, another sends it, and the handler runs on the main thread while it
// drains the synchronise queue.   Usage: example_alert <database file>
#include <cstdio>
#include <filesystem>

#include "sqlany/SlxAsa.h"
#include "sqlany_components/SlxAlert.h"

int main(int argc, char** argv) try {
    if (argc != 2)
        return std::fprintf(stderr, "usage: %s <database file>\n", argv[0]), 2;
    const std::string File = std::filesystem::absolute(argv[1]).string();
    auto Connect = [&File] {
        auto Session = vcl::MakeOwned<slx::TAsaSession>(nullptr);
        Session->SetLoginDatabase(File);
        Session->SetLoginUser("DBA");
        Session->SetLoginPassword("sql");
        Session->SetServerType(slx::stServer);  // the second finds it started
        Session->Open();
        return Session;
    };
    auto Listening = Connect();
    auto Sending = Connect();

    auto Listener = vcl::MakeOwned<slx::TAsaAlert>(nullptr);
    Listener->SetSession(Listening.get());  // Start connects a private copy of it
    Listener->SetMessageNames("stock_low");
    bool Arrived = false;
    Listener->SetOnReceive(
        [&Arrived](vcl::TObject*, const std::string& Name, const std::string& Msg, int32_t Param) {
            std::printf("%s: %s (%d)\n", Name.c_str(), Msg.c_str(), int(Param));
            Arrived = true;
        });
    Listener->Start();

    auto Sender = vcl::MakeOwned<slx::TAsaAlert>(nullptr);
    Sender->SetSession(Sending.get());
    // The worker may not have subscribed yet: -6 says nobody listens so far.
    for (int Try = 0; Try < 500 && !Arrived; ++Try) {
        try {
            Sender->Send("stock_low", "gear", 2);
            break;
        } catch (const slx::EAsaAlertException& E) {
            if (E.ErrorCode() != -6)
                throw;
            vcl::CheckSynchronize(10);
        }
    }
    for (int Wait = 0; Wait < 500 && !Arrived; ++Wait)
        vcl::CheckSynchronize(10);  // runs queued handlers, waits up to 10 ms
    Listener->Stop();
    return Arrived ? 0 : (std::fprintf(stderr, "example_alert: no alert\n"), 1);
} catch (const std::exception& E) {
    std::fprintf(stderr, "example_alert: %s\n", E.what());
    return 1;
}
