// Property editors that pick a session's database file, client-library file
// and library folder from dialogs, and the component editor of the about verb.
#pragma once

#include <string>

#include "platform/designer/Designer.h"

namespace slx {

class TSolenDBFileProperty : public designer::TStringProperty {
public:
    using TStringProperty::TStringProperty;
    void Edit() override;
    designer::TPropertyAttributes GetAttributes() override;
};

class TSolenLibFileProperty : public designer::TStringProperty {
public:
    using TStringProperty::TStringProperty;
    void Edit() override;
    designer::TPropertyAttributes GetAttributes() override;
};

class TSolenPathProperty : public designer::TStringProperty {
public:
    using TStringProperty::TStringProperty;
    void Edit() override;
    designer::TPropertyAttributes GetAttributes() override;
};

// The about verb; Edit, which shows the box, is the driver's.
class TSolenAboutComponentEditor : public designer::TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    void ExecuteVerb(int Index) override;
    std::string GetVerb(int Index) override;
    int GetVerbCount() override { return 1; }
};

}  // namespace slx
