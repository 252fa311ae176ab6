/// @file
/// Chief header of the SQL Anywhere datasets: the query dataset and its
/// converters, the stored procedure, and the unit's palette registration.
#pragma once

#include "sqlany_components/AsaDataset.h"
#include "sqlany_components/AsaStoredProc.h"

/// Registration of the unit SlxAsaDS.
namespace slx::SlxAsaDS {

/// Puts TAsaDataset and TAsaStoredProc, in that order, on the palette page
/// "Solenix".
void Register();

}  // namespace slx::SlxAsaDS
