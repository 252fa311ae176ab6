// The file-open dialog and its queued answers.
#include "platform/forms/Dialogs.h"

#include <deque>
#include <map>

namespace vcl {

namespace {

using TAnswer = std::function<std::optional<std::string>(TOpenDialog&)>;

// One queue per dialog name, answered in the order queued.
std::map<std::string, std::deque<TAnswer>>& Answers() {
    static std::map<std::string, std::deque<TAnswer>> A;
    return A;
}

}  // namespace

bool TOpenDialog::Execute() {
    auto It = Answers().find(Name());
    if (It == Answers().end() || It->second.empty())
        throw EInvalidOperation("No answer queued for the file dialog \"" + Name() + "\"");
    // The answer is used up whatever follows, even when Execute returns false or the script
    // throws.
    TAnswer Script = std::move(It->second.front());
    It->second.pop_front();
    std::optional<std::string> Answer = Script(*this);
    if (!Answer)
        return false;
    // Expanded first, so the checks and the stored name use the same full path. A failed check
    // looks like a cancel to the caller, and FFileName keeps its earlier value.
    std::string Full = ExpandFileName(*Answer);
    if (FOptions.Contains(ofFileMustExist) && !FileExists(Full))
        return false;
    if (FOptions.Contains(ofPathMustExist) && !DirectoryExists(ExtractFileDir(Full)))
        return false;
    FFileName = Full;
    return true;
}

void QueueFileDialogAnswer(const std::string& DialogName, std::optional<std::string> FileName) {
    // Wrapped as a script that ignores the dialog, so fixed answers and scripts share one queue
    // and keep their order.
    Answers()[DialogName].push_back([FileName](TOpenDialog&) { return FileName; });
}

void QueueFileDialogScript(const std::string& DialogName,
                           std::function<std::optional<std::string>(TOpenDialog&)> Script) {
    Answers()[DialogName].push_back(std::move(Script));
}

void ClearFileDialogAnswers() {
    Answers().clear();
}

}  // namespace vcl
