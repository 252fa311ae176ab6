// The catalog lookups: sessions found on the screen's forms and data
// modules, queried through a temporary dataset.
#include "design/SlxApp.h"

#include <vector>

#include "core/SlxScopeExit.h"
#include "core/SlxUtil.h"
#include "dataset/SlxBasDS.h"
#include "platform/db/Fields.h"
#include "platform/forms/Controls.h"

namespace slx {

using namespace vcl;

namespace {

void AddSessions(TComponent* Owner, TStringList* List) {
    for (int I = 0; I < Owner->ComponentCount(); ++I) {
        auto* S = dynamic_cast<TSolenSession*>(Owner->Components(I));
        if (S && !Trim(S->LoginDatabase()).empty())
            List->AddObject(SlxExtractFilePrefix(S->LoginDatabase()), S);
    }
}

TOwned<TStringList> DatabaseList() {
    TOwned<TStringList> List(Create<TStringList>());
    List->SetSorted(true);
    List->SetDuplicates(dupAccept);
    for (int I = 0; I < Screen()->FormCount(); ++I)
        AddSessions(Screen()->Forms(I), List.get());
    for (int I = 0; I < Screen()->DataModuleCount(); ++I)
        AddSessions(Screen()->DataModules(I), List.get());
    return List;
}

// Begins an update of List and empties it; ends the update when it goes.
struct TListUpdate {
    TStrings* List;
    explicit TListUpdate(TStrings* L) : List(L) {
        List->BeginUpdate();
        List->Clear();
    }
    ~TListUpdate() { List->EndUpdate(); }
};

std::string ColumnText(TSolenDataset* D, const char* Column) {
    return TrimRight(D->FieldByName(Column)->AsString());
}

// Runs the SQL of Lines on Session through a fresh dataset with Bind's
// parameter values; Row reads each row.
void Query(TSolenSession* Session, const TSolenDatasetClass& DatasetClass,
           const std::vector<std::string>& Lines, const std::function<void(TSolenDataset*)>& Bind,
           const std::function<void(TSolenDataset*)>& Row) {
    // A session still joined when an error passes is left on the way, and
    // what that raises goes to the application's handler, behind the first
    // error; the leave of a query that went well reports its own errors.
    Session->OpenSession(nullptr);
    TSlxScopeExit Leave([Session] {
        try {
            Session->CloseSession(nullptr);
        } catch (...) {
            SlxApplicationHandleException(Session);
        }
    });
    TOwned<TSolenDataset> D(DatasetClass(nullptr));
    D->SetSession(Session);
    for (const std::string& L : Lines)
        D->SQL()->Add(L);
    if (Bind)
        Bind(D.get());
    D->Open();
    for (; !D->Eof(); D->Next())
        Row(D.get());
    D->Close();
    D.reset();
    Leave.Dismiss();
    Session->CloseSession(nullptr);
}

}  // namespace

void SlxGetDatabaseNames(TStrings* List) {
    TOwned<TStringList> Found = DatabaseList();
    List->Assign(Found.get());
}

TSolenSession* SlxFindDatabase(const std::string& Name) {
    TOwned<TStringList> Found = DatabaseList();
    std::string Prefix = SlxExtractFilePrefix(Name);
    for (int I = 0; I < Found->Count(); ++I)
        if (SameText(Found->Get(I), Prefix))
            return static_cast<TSolenSession*>(Found->Objects(I));
    return nullptr;
}

void SlxGetTableNames(const std::string& Database, bool AllCreators, bool WithOwner, TStrings* List,
                      const TSolenDatasetClass& DatasetClass) {
    TListUpdate Update(List);
    TSolenSession* Session = SlxFindDatabase(Database);
    if (!Session)
        return;
    std::vector<std::string> Lines = {
        "select user_name, table_name from sys.systable, sys.sysuserperms where "
        "creator=user_id and table_type='BASE'"};
    if (!AllCreators)
        Lines.push_back(" and creator=1");
    Lines.push_back(" order by 1,2");
    Query(Session, DatasetClass, Lines, nullptr, [&](TSolenDataset* D) {
        List->Add(WithOwner ? ColumnText(D, "user_name") + "." + ColumnText(D, "table_name")
                            : ColumnText(D, "table_name"));
    });
}

void SlxGetStoredProcNames(const std::string& Database, bool WithOwner, TStrings* List,
                           const TSolenDatasetClass& DatasetClass) {
    TListUpdate Update(List);
    TSolenSession* Session = SlxFindDatabase(Database);
    if (!Session)
        return;
    Query(Session, DatasetClass,
          {"select user_name, proc_name from sys.sysprocedure, sys.sysuserperms where "
           "creator=user_id order by 1,2"},
          nullptr, [&](TSolenDataset* D) {
              List->Add(WithOwner ? ColumnText(D, "user_name") + "." + ColumnText(D, "proc_name")
                                  : ColumnText(D, "proc_name"));
          });
}

void SlxGetFieldNames(const std::string& Database, const std::string& Table, TStrings* List,
                      const TSolenDatasetClass& DatasetClass) {
    TListUpdate Update(List);
    TSolenSession* Session = SlxFindDatabase(Database);
    // Blanks around either part are no part of a name.
    size_t Dot = Table.find('.');
    std::string Owner = Dot == std::string::npos ? std::string() : Trim(Table.substr(0, Dot));
    std::string Name = Trim(Dot == std::string::npos ? Table : Table.substr(Dot + 1));
    if (!Session || Name.empty())
        return;
    std::string Sql =
        "select column_name from sys.systable st, sys.syscolumn sc, sys.sysuserperms up "
        "where st.table_id=sc.table_id and creator=user_id and table_name=:table_name ";
    if (!Owner.empty())
        Sql += "and user_name=:user_name ";
    Sql += "order by column_id";
    // The names travel as parameter values, never inside the SQL text.
    Query(
        Session, DatasetClass, {Sql},
        [&](TSolenDataset* D) {
            D->ParamByName("table_name")->SetAsString(Name);
            if (!Owner.empty())
                D->ParamByName("user_name")->SetAsString(Owner);
        },
        [&](TSolenDataset* D) { List->Add(ColumnText(D, "column_name")); });
}

}  // namespace slx
