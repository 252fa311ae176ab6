// Chief header of the SQL Anywhere datasets: the query dataset and its
// converters, the stored procedure, and the unit's palette registration.
#pragma once

#include "sqlany_components/AsaDataset.h"
#include "sqlany_components/AsaStoredProc.h"

namespace slx::SlxAsaDS {

// Puts TAsaDataset on the palette page "Solenix" (TAsaStoredProc joins it
// when its unit is built).
void Register();

}  // namespace slx::SlxAsaDS
