// TSolenCustomStoredProc: one stored procedure of the database as a dataset,
// with its parameters discovered from the catalog through the driver's query.
#pragma once

#include <string>

#include "dataset/SolenDataset.h"

namespace slx {

// The parameter type of a catalog domain number (its low 8 bits).
TSolenFieldTypes SolenDomainToFieldType(int32_t Domain);
// True for an identifier, optionally double-quoted; with Qualified also for
// owner.name (blanks around the point allowed).
bool SolenIsSQLName(const std::string& Name, bool Qualified);

class TSolenCustomStoredProc : public TSolenDataset {
public:
    using TSolenDataset::TSolenDataset;

    const std::string& StoredProcName() const { return FStoredProcName; }
    void SetProcName(const std::string& Value);
    void SetStoredProcName(const std::string& Value) { SetProcName(Value); }
    void ExecProc();
    // Output values from the statement into Params.
    void GetResults();
    // Copies Params into Dest, discovering them first when there are none.
    void CopyParams(TSolenParams* Dest);

    void PSExecute() override { ExecProc(); }
    void PSSetCommandText(const std::string& CommandText) override;

protected:
    void PrepareSQL(const std::string& Text) override;
    void CreateCursor(bool IsQuery) override;
    void CreateParamDesc() override;
    void SetServerParams() override;
    void GetCursor(bool IsQuery) override;
    void QueryChanged(vcl::TObject* Sender) override;
    void SetParamsList(TSolenParams* Value) override;
    // The driver's catalog query for the parameters of a procedure of Owner
    // (empty: any owner); its one value is the procedure name.
    virtual std::string QuerySPParamList(const std::string& Owner) = 0;
    // Puts the call statement for StoredProcName into SQL.
    virtual void BuildSPCallStatement(const std::string& ResultParam,
                                      const std::string& ParamList) = 0;

private:
    // The output variable that holds the parameter Name, empty when none.
    std::string OutVariableOf(const std::string& Name) const;
    std::string FStoredProcName;
};

}  // namespace slx
