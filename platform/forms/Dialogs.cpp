// The file-open dialog and its queued answers.
#include "platform/forms/Dialogs.h"

#include <deque>
#include <map>

namespace vcl {

namespace {

std::map<std::string, std::deque<std::optional<std::string>>>& Answers() {
    static std::map<std::string, std::deque<std::optional<std::string>>> A;
    return A;
}

}  // namespace

bool TOpenDialog::Execute() {
    auto It = Answers().find(Name());
    if (It == Answers().end() || It->second.empty())
        throw EInvalidOperation("No answer queued for the file dialog \"" + Name() + "\"");
    std::optional<std::string> Answer = std::move(It->second.front());
    It->second.pop_front();
    if (!Answer) return false;
    std::string Full = ExpandFileName(*Answer);
    if (FOptions.Contains(ofFileMustExist) && !FileExists(Full)) return false;
    if (FOptions.Contains(ofPathMustExist) && !DirectoryExists(ExtractFileDir(Full))) return false;
    FFileName = Full;
    return true;
}

void QueueFileDialogAnswer(const std::string& DialogName, std::optional<std::string> FileName) {
    Answers()[DialogName].push_back(std::move(FileName));
}

void ClearFileDialogAnswers() { Answers().clear(); }

}  // namespace vcl
