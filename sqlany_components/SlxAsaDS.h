// Chief header of the SQL Anywhere datasets: the query dataset and its
// converters, and the unit's palette registration.
#pragma once

#include "sqlany_components/AsaDataset.h"

namespace slx::SlxAsaDS {

// Puts TAsaDataset and TAsaStoredProc on the palette page "Solenix".
void Register();

}  // namespace slx::SlxAsaDS
