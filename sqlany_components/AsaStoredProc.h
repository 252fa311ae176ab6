// TAsaCustomStoredProc: the stored-procedure dataset on a TAsaSQL, with the
// catalog queries and the call text of SQL Anywhere; TAsaStoredProc: the
// published component.
#pragma once

#include <string>

#include "dataset/SolenStoredProc.h"
#include "sqlany/AsaSQL.h"

namespace slx {

class TAsaCustomStoredProc : public TSolenCustomStoredProc {
public:
    using TSolenCustomStoredProc::TSolenCustomStoredProc;

    bool IsSequenced() override;
    // True when the procedure's definition declares an output parameter
    // before its result set, so the result set is described only when opened.
    bool SPNeedsLateDescribe();

protected:
    TSolenSQL* CreateSolenSQL() override;
    void RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) override;
    void FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) override;
    void GetCursor(bool IsQuery) override;
    std::string QuerySPParamList(const std::string& Owner) override;
    void BuildSPCallStatement(const std::string& ResultParam,
                              const std::string& ParamList) override;
};

class TAsaStoredProc : public TAsaCustomStoredProc {
public:
    using TAsaCustomStoredProc::TAsaCustomStoredProc;
    std::string ClassName() const override { return "TAsaStoredProc"; }

    // Published properties with their stored defaults, in the form's order.
    static const TSolenPublishedProperties& PublishedProperties();
};

// The late-describe rule on a procedure definition: the word out or inout
// (any case, as a whole word) before the first "result(".
bool AsaDefinitionNeedsLateDescribe(const std::string& Definition);

}  // namespace slx
