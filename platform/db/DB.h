// The database framework: datasets, fields, field and index definitions,
// data sources and links, parameters, and the framework's errors and messages.
#pragma once

#include "platform/db/DBConsts.h"
#include "platform/db/DataLink.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"
#include "platform/db/Params.h"
