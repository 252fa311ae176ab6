// The SQL Anywhere components' design-time editors: the about verb of the
// session, the login verb, the stored-procedure name list, and their
// registration with the file and folder editors of the session.
#pragma once

#include <string>

#include "design/SlxProps.h"

namespace slx {

class TAsaAboutComponentEditor : public TSolenAboutComponentEditor {
public:
    using TSolenAboutComponentEditor::TSolenAboutComponentEditor;
    // Shows the about box for "Sybase SQL Anywhere".
    void Edit() override;
};

class TAsaLoginComponentEditor : public designer::TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    // Runs the login of a TAsaLogin and marks the form modified, whatever
    // the login's outcome; an error of the login passes on unmarked.
    void Edit() override;
    void ExecuteVerb(int Index) override;
    std::string GetVerb(int Index) override;
    int GetVerbCount() override { return 1; }
};

class TAsaStoredProcNameProperty : public designer::TStringProperty {
public:
    using TStringProperty::TStringProperty;
    designer::TPropertyAttributes GetAttributes() override;
    // Every stored procedure of the first selected component's session as
    // owner.name; raises when there is no session or it cannot connect.
    void GetValues(const designer::TGetStrProc& Proc) override;
};

// The designer's view of the SQL Anywhere components.
void SlxRegisterAsaDesignInfo();

namespace SlxAsaEd {
void Register();
}  // namespace SlxAsaEd

}  // namespace slx
