// TSolenCustomStoredProc: one stored procedure of the database as a dataset,
// with its parameters discovered from the catalog through the driver's query.
#pragma once

#include <string>

#include "dataset/SolenDataset.h"

namespace slx {

/// The parameter type of a catalog domain number (its low 8 bits).
TSolenFieldTypes SolenDomainToFieldType(int32_t Domain);
/// True for an identifier, optionally double-quoted; with Qualified also for
/// owner.name (blanks around the point allowed).
bool SolenIsSQLName(const std::string& Name, bool Qualified);

/// One stored procedure of the database as a dataset, with its parameters
/// discovered from the catalog through the driver's query. Opening runs the
/// call as a cursor; ExecProc runs it without one.
class TSolenCustomStoredProc : public TSolenDataset {
public:
    /// A closed stored-procedure dataset with no name.
    using TSolenDataset::TSolenDataset;

    /// Name of the procedure, optionally owner.name.
    const std::string& StoredProcName() const { return FStoredProcName; }
    /// Sets the name (trimmed), unprepares and drops the parameters; raises the
    /// framework's inactive-check error on an open dataset.
    void SetProcName(const std::string& Value);
    /// SetProcName(Value).
    void SetStoredProcName(const std::string& Value) { SetProcName(Value); }
    /// Runs the procedure without a cursor, then reads its output values into
    /// Params. Raises SSlxNoStoredProcName without a name, the inactive-check
    /// error on an open dataset, and ESolenDatasetError when the call fails.
    void ExecProc();
    /// Output values from the statement into Params.
    void GetResults();
    /// Copies Params into Dest, discovering them first when there are none.
    void CopyParams(TSolenParams* Dest);

    /// Provider execute: ExecProc.
    void PSExecute() override { ExecProc(); }
    /// Provider command text: a non-empty text becomes the procedure name.
    void PSSetCommandText(const std::string& CommandText) override;

protected:
    /// Prepares the call; raises SSlxNoParameterType for a parameter of unknown
    /// kind and SSlxTooManyResultProcParams for more than one result parameter.
    void PrepareSQL(const std::string& Text) override;
    /// Prepares and opens or executes the call; raises SSlxNoStoredProcName without a name.
    void CreateCursor(bool IsQuery) override;
    /// Discovers the parameters from the catalog (none when the query finds none).
    void CreateParamDesc() override;
    /// Builds the call statement from the parameters.
    void SetServerParams() override;
    /// Opens or executes the prepared call, then GetResults.
    void GetCursor(bool IsQuery) override;
    /// Keeps SQLText; the parameters come from the catalog, not the text.
    void QueryChanged(vcl::TObject* Sender) override;
    /// Takes Value's items, preparing again when prepared; raises the inactive-check error on an
    /// open dataset.
    void SetParamsList(TSolenParams* Value) override;
    /// The driver's catalog query for the parameters of a procedure of Owner
    /// (empty: any owner); its one value is the procedure name.
    virtual std::string QuerySPParamList(const std::string& Owner) = 0;
    /// Puts the call statement for StoredProcName into SQL.
    virtual void BuildSPCallStatement(const std::string& ResultParam,
                                      const std::string& ParamList) = 0;

private:
    // The output variable that holds the parameter Name, empty when none.
    std::string OutVariableOf(const std::string& Name) const;
    std::string FStoredProcName;
};

}  // namespace slx
