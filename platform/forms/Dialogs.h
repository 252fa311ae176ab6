// The file-open dialog: Execute is answered by what a test queued for the
// dialog's name (a file chosen, or cancel).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/vcl/Classes.h"

namespace vcl {

enum TOpenOption { ofNoChangeDir, ofPathMustExist, ofFileMustExist, ofHideReadOnly };
using TOpenOptions = EnumSet<TOpenOption>;

class TOpenDialog : public TComponent {
public:
    using TComponent::TComponent;

    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& V) { FFilter = V; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& V) { FFileName = V; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions V) { FOptions = V; }
    // True with FileName set to the chosen file's full name. A chosen file
    // that must exist and does not counts as cancel. EInvalidOperation when
    // nothing was queued for the dialog.
    bool Execute();

private:
    std::string FFilter;
    std::string FFileName;
    TOpenOptions FOptions;
};

// Queues the answer of the next Execute of the dialog named DialogName:
// a file name (chosen) or nullopt (cancelled).
void QueueFileDialogAnswer(const std::string& DialogName, std::optional<std::string> FileName);
// The same, with the answer given by Script, which sees the dialog as it runs.
void QueueFileDialogScript(const std::string& DialogName,
                           std::function<std::optional<std::string>(TOpenDialog&)> Script);
void ClearFileDialogAnswers();

}  // namespace vcl
