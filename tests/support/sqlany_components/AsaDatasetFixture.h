// Fixture of the SQL Anywhere dataset tests: a connected session, datasets
// on it, and the same rows read with SQLite straight from the database file.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/db/DBGrids.h"
#include "sqlany_components/SlxAsaDS.h"
#include "support/sqlany/AsaSqlFixture.h"

namespace slxtest {

class AsaDatasetFixture : public AsaSqlFixture {
protected:
    // A dataset on Session() with SQL as its text (none when empty).
    vcl::TOwned<slx::TAsaDataset> NewDataset(const std::string& SQL = std::string());
    // Runs SQL with SQLite on the database file (rows go in fast this way).
    void SqliteExec(const std::string& SQL);
    // A table Table (id integer primary key, v varchar(20)) of Rows rows,
    // ids 1..Rows, v "row<id>", written with SQLite.
    void FillRows(int Rows, const std::string& Table = "t");
    // Every row of SQL read with SQLite: columns joined by '|', null "<null>".
    std::vector<std::string> SqliteRows(const std::string& SQL);
    // Runs SQL on a second session of the same database and commits it.
    void ExecuteElsewhere(const std::string& SQL);
    // D's row was changed elsewhere since it was read: Edit raises the row
    // changed error and leaves D browsing; retried from the edit-error
    // event, the edit goes ahead (D is left in dsEdit).
    static void ExpectEditConflictThenRetry(slx::TAsaDataset& D);

public:
    // Every record of D from First to Eof in the same form (fields' AsString).
    static std::vector<std::string> DatasetRows(vcl::TDataSet& D);
    // The active record in that form.
    static std::string RecordText(vcl::TDataSet& D);
    // Shown holds consecutive entries of Rows, no copies and no gaps, with
    // Active at index ActiveIndex.
    static ::testing::AssertionResult ShowsConsecutive(const std::vector<std::string>& Shown,
                                                       int ActiveIndex,
                                                       const std::vector<std::string>& Rows,
                                                       const std::string& Active);
};

// Row counts on or off, and the rows of the grid linked to the dataset.
using TCountsGrid = std::tuple<bool, int>;
// "Counts" or "NoCounts", then "Grid<rows>".
std::string CountsGridName(const ::testing::TestParamInfo<TCountsGrid>& Info);

// A dataset D seen through a grid of GridRows() rows, on a session whose row
// counts are on or off as the parameter says.
class AsaDatasetGridFixture : public AsaDatasetFixture,
                              public ::testing::WithParamInterface<TCountsGrid> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool Counts() const { return std::get<0>(GetParam()); }
    int GridRows() const { return std::get<1>(GetParam()); }
    // D on SQL with the grid linked; the grid shows Columns.
    void OpenWithGrid(const std::string& SQL, bool ReadOnly,
                      const std::vector<std::string>& Columns);
    void Close();
    int Id() { return D->FieldByName("id")->AsInteger(); }

    vcl::TOwned<slx::TAsaDataset> D;
    vcl::TOwned<vcl::TDataSource> Source;
    std::unique_ptr<vcl::TGridDataLink> Grid;
};

}  // namespace slxtest
