// The application object and its exception hook.
#include "platform/vcl/Forms.h"

#include <cstdio>
#include <memory>

namespace vcl {

// Gathers exceptions in one application object and passes them to the FOnException hook, or to
// stderr when no hook is set. The overload without an exception argument recovers the one being
// handled and forwards it to the other overload, which makes the choice.
TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

void TApplication::HandleException(TObject* Sender, const std::exception& E) {
    if (auto* VE = dynamic_cast<const Exception*>(&E)) {
        if (FOnException)
            FOnException(Sender, *VE);
        else
            ShowException(*VE);
        return;
    }
    // The hook takes an Exception, so other standard exceptions are wrapped and keep only their
    // message.
    Exception Wrapped(E.what());
    if (FOnException)
        FOnException(Sender, Wrapped);
    else
        ShowException(Wrapped);
}

void TApplication::HandleException(TObject* Sender) {
    // Works only while a catch block is active; otherwise there is no current exception and
    // nothing is reported.
    std::exception_ptr P = std::current_exception();
    if (!P)
        return;
    try {
        std::rethrow_exception(P);
    } catch (const std::exception& E) {
        HandleException(Sender, E);
    } catch (...) {
        HandleException(Sender, Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const Exception& E) {
    std::string Msg = E.Message();
    // Letters, digits and bytes above 127 sort after '.', so they get a closing period, while a
    // final '.' or '!' stays as it is.
    if (!Msg.empty() && static_cast<unsigned char>(Msg.back()) > '.')
        Msg += '.';
    std::fprintf(stderr, "%s\n", Msg.c_str());
    std::fflush(stderr);
}

bool TApplication::HelpJump(const std::string& Topic) {
    return FOnHelp && FOnHelp(Topic);
}

TApplication* Application() {
    // Lives for the whole process; never freed, so late users stay safe.
    static TApplication* App = new TApplication(nullptr);
    return App;
}

}  // namespace vcl
