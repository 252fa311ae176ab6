// Catalog lookups for design-time tools: the databases of the sessions on
// the application's forms and data modules, and the tables, stored procedures
// and columns of such a database.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Classes.h"

namespace slx {

class TSolenDataset;
class TSolenSession;

// The dataset class a lookup queries with: makes an instance with the owner.
using TSolenDatasetClass = std::function<TSolenDataset*(vcl::TComponent* Owner)>;

template <class T>
TSolenDatasetClass SlxDatasetClass() {
    return [](vcl::TComponent* Owner) -> TSolenDataset* { return vcl::Create<T>(Owner); };
}

// One entry per session whose LoginDatabase is not blank: the database's
// short name, with the session as the entry's object; sorted, duplicates kept.
void SlxGetDatabaseNames(vcl::TStrings* List);
// The session whose database's short name is Name's; none without one.
TSolenSession* SlxFindDatabase(const std::string& Name);
void SlxGetTableNames(const std::string& Database, bool AllCreators, bool WithOwner,
                      vcl::TStrings* List, const TSolenDatasetClass& DatasetClass);
void SlxGetStoredProcNames(const std::string& Database, bool WithOwner, vcl::TStrings* List,
                           const TSolenDatasetClass& DatasetClass);
// Table is a table name, optionally preceded by its owner and ".".
void SlxGetFieldNames(const std::string& Database, const std::string& Table, vcl::TStrings* List,
                      const TSolenDatasetClass& DatasetClass);

}  // namespace slx
