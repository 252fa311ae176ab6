/// @file
/// TAsaCustomStoredProc: the stored-procedure dataset on a TAsaSQL, with the
/// catalog queries and the call text of SQL Anywhere; TAsaStoredProc: the
/// published component.
#pragma once

#include <string>

#include "dataset/SolenStoredProc.h"
#include "sqlany/AsaSQL.h"

namespace slx {

/// The SQL Anywhere stored-procedure dataset: TSolenCustomStoredProc on a
/// TAsaSQL of its own, made with WantExceptions off.
class TAsaCustomStoredProc : public TSolenCustomStoredProc {
public:
    /// TSolenCustomStoredProc's constructors.
    using TSolenCustomStoredProc::TSolenCustomStoredProc;

    /// Rows are numbered only when the session counts them (WantRowCounts).
    bool IsSequenced() override;
    /// True when the procedure's definition declares an output parameter
    /// before its result set, so the result set is described only when opened.
    /// Reads the definition from the catalog; false when it cannot be read.
    bool SPNeedsLateDescribe();

protected:
    /// A new TAsaSQL owned by the procedure, WantExceptions off.
    TSolenSQL* CreateSolenSQL() override;
    /// ConvertRecBufToField.
    void RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) override;
    /// ConvertFieldToRecBuf.
    void FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) override;
    /// Opens or executes the call and takes its outputs; a query on a
    /// procedure that needs the late describe makes the statement resumable
    /// first.
    void GetCursor(bool IsQuery) override;
    /// The catalog query of the procedure's parameters (:proc_name): name,
    /// kind (1 in, 2 in/out, 3 out, 4 result, 0 other) and domain, in
    /// declaration order; limited to Owner's procedures when not empty.
    std::string QuerySPParamList(const std::string& Owner) override;
    /// Adds "call StoredProcName(ParamList)" to SQL, preceded by
    /// "ResultParam = " when ResultParam is not empty.
    void BuildSPCallStatement(const std::string& ResultParam,
                              const std::string& ParamList) override;
};

/// The SQL Anywhere stored-procedure component.
class TAsaStoredProc : public TAsaCustomStoredProc {
public:
    /// TAsaCustomStoredProc's constructors.
    using TAsaCustomStoredProc::TAsaCustomStoredProc;
    /// "TAsaStoredProc".
    std::string ClassName() const override { return "TAsaStoredProc"; }

    /// Published properties with their stored defaults, in the form's order.
    static const TSolenPublishedProperties& PublishedProperties();
};

/// The late-describe rule on a procedure definition: the word out or inout
/// (any case, as a whole word) before the first "result(".
bool AsaDefinitionNeedsLateDescribe(const std::string& Definition);

}  // namespace slx
