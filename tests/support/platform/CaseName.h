// Names of parameterised test cases made from their texts: gtest takes only
// letters, digits and '_', unique within a suite, and the same in every build.
#pragma once

#include <cstddef>
#include <string>

namespace slxtest {

// The case's index, then Text with every run of other characters as one '_'
// and at most 40 characters of it: "3_dbn_a_b_x_1". The index keeps equal and
// empty texts apart.
inline std::string CaseName(const std::string& Text, size_t Index) {
    std::string Name = std::to_string(Index);
    std::string Part;
    for (unsigned char C : Text) {
        if (Part.size() >= 40)
            break;
        // ASCII only: the locale decides nothing.
        if ((C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'))
            Part += static_cast<char>(C);
        else if (Part.empty() || Part.back() != '_')
            Part += '_';
    }
    while (!Part.empty() && Part.back() == '_')
        Part.pop_back();
    if (!Part.empty() && Part.front() != '_')
        Name += '_';
    return Name + Part;
}

// "On" or "Off" after Label, for suites that run with a setting both ways.
inline std::string OnOff(const std::string& Label, bool Value) {
    return Label + (Value ? "On" : "Off");
}

}  // namespace slxtest
