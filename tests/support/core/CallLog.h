// The call log the recording test drivers keep: slot calls and events in
// the order they happened.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace slxtest {

struct TCallLog {
    std::vector<std::string> Calls;
    // Optional second log shared by several objects, to see the order across
    // them; appended to together with Calls.
    std::vector<std::string>* SharedLog = nullptr;

    void Record(const std::string& Call) {
        Calls.push_back(Call);
        if (SharedLog)
            SharedLog->push_back(Call);
    }
    // The calls recorded since the last ClearCalls, joined with " ".
    std::string Joined() const {
        std::string S;
        for (const auto& C : Calls) {
            if (!S.empty())
                S += ' ';
            S += C;
        }
        return S;
    }
    void ClearCalls() { Calls.clear(); }
    int CountOf(const std::string& Call) const {
        return int(std::count(Calls.begin(), Calls.end(), Call));
    }
};

}  // namespace slxtest
