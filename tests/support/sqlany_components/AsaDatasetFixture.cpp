// The SQL Anywhere dataset fixture: datasets on a connected session, rows read with SQLite.
#include "support/sqlany_components/AsaDatasetFixture.h"

#include <algorithm>
#include <sqlite3.h>

namespace slxtest {

namespace {

// One SQLite connection to the database file for the length of a call.
struct TSqliteFile {
    // SQLITE_OPEN_CREATE is left out, so a missing database file is reported as a failure instead
    // of being created empty. ADD_FAILURE does not stop the test: the constructor still completes.
    explicit TSqliteFile(const std::string& File) {
        if (sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << File;
        // Waits up to 5000 ms for a lock held by another connection, such as the fixture's
        // session, before a statement fails as busy.
        sqlite3_busy_timeout(Db, 5000);
    }
    ~TSqliteFile() { sqlite3_close(Db); }
    // A copy would close the same handle twice.
    TSqliteFile(const TSqliteFile&) = delete;
    TSqliteFile& operator=(const TSqliteFile&) = delete;
    sqlite3* Db = nullptr;
};

}  // namespace

void AsaDatasetFixture::ExecuteElsewhere(const std::string& SQL) {
    auto Other = NewSession();
    Other->SetConnected(true);
    auto OtherSQL = vcl::MakeOwned<slx::TAsaSQL>(nullptr);
    OtherSQL->SetSession(Other.get());
    // A failed ASSERT_TRUE returns from this function only, so the commit is skipped and the
    // caller carries on.
    ASSERT_TRUE(OtherSQL->Execute(SQL)) << SQL;
    Other->Commit();
}

void AsaDatasetFixture::ExpectEditConflictThenRetry(slx::TAsaDataset& D) {
    try {
        D.Edit();
        ADD_FAILURE() << "no conflict";
    } catch (const vcl::EDatabaseError& E) {
        EXPECT_STREQ(E.what(), slx::SSlxRowChanged);
    }
    // The flag is checked before the second Edit, while the first failure is still the latest one.
    EXPECT_TRUE(D.EditConflict());
    EXPECT_EQ(D.State(), vcl::dsBrowse);
    int Calls = 0;
    D.SetOnEditError([&](vcl::TDataSet*, vcl::EDatabaseError&, vcl::TDataAction& Action) {
        // The first error asks for a retry, any later one fails, so a conflict that persists ends
        // in an exception and not in an endless loop.
        Action = ++Calls == 1 ? vcl::daRetry : vcl::daFail;
    });
    D.Edit();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(D.State(), vcl::dsEdit);
}

vcl::TOwned<slx::TAsaDataset> AsaDatasetFixture::NewDataset(const std::string& SQL) {
    auto D = vcl::MakeOwned<slx::TAsaDataset>(nullptr);
    D->SetSession(&Session());
    if (!SQL.empty())
        D->SQL()->SetText(SQL);
    return D;
}

void AsaDatasetFixture::SqliteExec(const std::string& SQL) {
    TSqliteFile F(DatabaseFile());
    char* Err = nullptr;
    // sqlite3_exec runs the semicolon-separated statements in order and stops at the first error.
    // The message it allocates must be released with sqlite3_free, which accepts null.
    EXPECT_EQ(sqlite3_exec(F.Db, SQL.c_str(), nullptr, nullptr, &Err), SQLITE_OK)
        << SQL << ": " << (Err ? Err : "");
    sqlite3_free(Err);
}

void AsaDatasetFixture::FillRows(int Rows, const std::string& Table) {
    std::string SQL = "create table " + Table + " (id integer primary key, v varchar(20));";
    // One transaction spans all the inserts; otherwise SQLite would commit each row separately,
    // which is far slower. With Rows at 0 the table is created and stays empty.
    SQL += "begin;";
    for (int i = 1; i <= Rows; ++i)
        SQL += "insert into " + Table + " values (" + std::to_string(i) + ", 'row" +
               std::to_string(i) + "');";
    SQL += "commit;";
    SqliteExec(SQL);
}

std::vector<std::string> AsaDatasetFixture::SqliteRows(const std::string& SQL) {
    TSqliteFile F(DatabaseFile());
    std::vector<std::string> Rows;
    sqlite3_stmt* St = nullptr;
    if (sqlite3_prepare_v2(F.Db, SQL.c_str(), -1, &St, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << SQL << ": " << sqlite3_errmsg(F.Db);
        // A failed prepare leaves St null, so there is nothing to finalize here.
        return Rows;
    }
    while (sqlite3_step(St) == SQLITE_ROW) {
        std::string Line;
        for (int c = 0; c < sqlite3_column_count(St); ++c) {
            if (c)
                Line += '|';
            if (sqlite3_column_type(St, c) == SQLITE_NULL) {
                Line += "<null>";
            } else {
                // The text is fetched before its byte count, so the count is that of the UTF-8
                // form, numbers included. A row of 1 and null becomes "1|<null>".
                const auto* T = reinterpret_cast<const char*>(sqlite3_column_text(St, c));
                Line.append(T, size_t(sqlite3_column_bytes(St, c)));
            }
        }
        Rows.push_back(Line);
    }
    // Must come before F is destroyed, since sqlite3_close refuses to close a connection that
    // still has an unfinalized statement.
    sqlite3_finalize(St);
    return Rows;
}

// Builds the same form as SqliteRows, so the two results can be compared as strings.
std::string AsaDatasetFixture::RecordText(vcl::TDataSet& D) {
    std::string Line;
    for (int c = 0; c < D.FieldCount(); ++c) {
        if (c)
            Line += '|';
        vcl::TField* F = D.Fields()->Fields(c);
        Line += F->IsNull() ? std::string("<null>") : F->AsString();
    }
    return Line;
}

::testing::AssertionResult AsaDatasetFixture::ShowsConsecutive(
    const std::vector<std::string>& Shown, int ActiveIndex, const std::vector<std::string>& Rows,
    const std::string& Active) {
    auto Text = [](const std::vector<std::string>& V) {
        std::string T;
        for (const std::string& S : V)
            T += (T.empty() ? "" : " ") + S;
        return T;
    };
    // Checked first because front() needs at least one entry.
    if (Shown.empty())
        return ::testing::AssertionFailure() << "nothing shown";
    // Matching starts at the first entry equal to the top shown row, so Rows should hold distinct
    // texts. With Rows 1 2 3 4, Shown 2 3 passes this step and Shown 2 4 does not.
    const auto At = std::find(Rows.begin(), Rows.end(), Shown.front());
    // The length test has to precede std::equal, which reads Shown.size() entries from At without
    // checking for the end of Rows.
    if (At == Rows.end() || size_t(Rows.end() - At) < Shown.size() ||
        !std::equal(Shown.begin(), Shown.end(), At))
        return ::testing::AssertionFailure()
               << "shown [" << Text(Shown) << "] are not consecutive rows";
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (ActiveIndex < 0 || size_t(ActiveIndex) >= Shown.size() ||
        Shown[size_t(ActiveIndex)] != Active)
        return ::testing::AssertionFailure()
               << "active " << Active << " not at " << ActiveIndex << " of [" << Text(Shown) << "]";
    return ::testing::AssertionSuccess();
}

// Moves D's cursor and leaves it at Eof; the previously active record is not restored.
std::vector<std::string> AsaDatasetFixture::DatasetRows(vcl::TDataSet& D) {
    std::vector<std::string> Rows;
    for (D.First(); !D.Eof(); D.Next())
        Rows.push_back(RecordText(D));
    return Rows;
}

std::string CountsGridName(const ::testing::TestParamInfo<TCountsGrid>& Info) {
    // Parameters (true, 5) give "CountsGrid5"; only letters and digits are used, as test name
    // suffixes require.
    return std::string(std::get<0>(Info.param) ? "Counts" : "NoCounts") + "Grid" +
           std::to_string(std::get<1>(Info.param));
}

void AsaDatasetGridFixture::SetUp() {
    AsaDatasetFixture::SetUp();
    Session().SetWantRowCounts(Counts());
}

void AsaDatasetGridFixture::TearDown() {
    // D refers to the session, so it is released before the base fixture is torn down.
    Close();
    AsaDatasetFixture::TearDown();
}

void AsaDatasetGridFixture::OpenWithGrid(const std::string& SQL, bool ReadOnly,
                                         const std::vector<std::string>& Columns) {
    // Drops the previous dataset and grid, so a test may call this more than once.
    Close();
    D = NewDataset(SQL);
    D->SetReadOnly(ReadOnly);
    Source = vcl::MakeOwned<vcl::TDataSource>(nullptr);
    Source->SetDataSet(D.get());
    Grid = std::make_unique<vcl::TGridDataLink>(GridRows());
    if (!Columns.empty())
        Grid->SetColumns(Columns);
    // The grid is linked before Open, so it is already attached when the dataset becomes active.
    Grid->SetDataSource(Source.get());
    D->Open();
}

void AsaDatasetGridFixture::Close() {
    // Grid is null if nothing was opened or Close already ran, as when a test calls it before
    // TearDown. Unlinking first means the grid no longer follows D while D is destroyed.
    if (Grid)
        Grid->SetDataSource(nullptr);
    Grid.reset();
    D.reset();
    Source.reset();
}

}  // namespace slxtest
