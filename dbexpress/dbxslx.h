/// @file
/// dbxslx: the dbExpress driver unit of slxdrv - the library's export, the
/// driver, connection, command and cursor objects over the SQL Anywhere driver.
#pragma once

#include "dbexpress/DbxSlxBase.h"
#include "dbexpress/DbxSlxCatalog.h"
#include "dbexpress/DbxSlxCommand.h"
#include "dbexpress/DbxSlxConnectString.h"
#include "dbexpress/DbxSlxConnection.h"
#include "dbexpress/DbxSlxCursor.h"
#include "dbexpress/DbxSlxDriver.h"
#include "dbexpress/DbxSlxItems.h"
