// Design-time test helpers: the packages' registrations loaded as the IDE
// loads them, a designer for one form, and the shell's open calls recorded
// instead of run.
#pragma once

#include <string>
#include <vector>

#include "platform/designer/Designer.h"
#include "platform/win/Windows.h"

namespace slx {
class TSolenParams;
}
namespace vcl {
class TListBox;
}

namespace slxtest {

// Name, alias, type, kind, value (or "null") and bound ("b"/"u") of every
// item of a parameter list, joined by '|'.
std::vector<std::string> ParamsSnapshot(const slx::TSolenParams& List);
// The lines of a list box.
std::vector<std::string> ListLines(const vcl::TListBox* Box);

// Forgets every registration, then runs the units' registrations of slxcore
// and then slxany, each package in its units' start order.
void RegisterPackages();
// Forgets every designer registration.
void ClearDesigner();

// Records ShellExecuteA calls while it lives.
class TShellRecorder {
public:
    TShellRecorder();
    ~TShellRecorder();
    TShellRecorder(const TShellRecorder&) = delete;
    TShellRecorder& operator=(const TShellRecorder&) = delete;
    std::vector<win::TShellCall> Calls;
};

}  // namespace slxtest
