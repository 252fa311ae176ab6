// The application object and its exception hook.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/vcl/Classes.h"

namespace vcl {

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override = default;

    const TExceptionEvent& OnException() const { return FOnException; }
    void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }

    // Reports E through OnException when it is set, else ShowException.
    // A non-platform exception reaches the hook as an Exception with its what().
    void HandleException(TObject* Sender, const std::exception& E);
    // The same for the exception being handled (call inside a catch block);
    // outside one it does nothing.
    void HandleException(TObject* Sender);
    // Writes the message to stderr.
    void ShowException(const Exception& E);

    // Shows the help topic Topic through OnHelp; false when there is none.
    bool HelpJump(const std::string& Topic);
    const std::function<bool(const std::string& Topic)>& OnHelp() const { return FOnHelp; }
    void SetOnHelp(std::function<bool(const std::string& Topic)> V) { FOnHelp = std::move(V); }

    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string Value) { FTitle = std::move(Value); }

private:
    TExceptionEvent FOnException;
    std::function<bool(const std::string& Topic)> FOnHelp;
    std::string FTitle;
};

// The process-wide application object (created on first use).
TApplication* Application();

}  // namespace vcl
