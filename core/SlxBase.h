// Chief header of the core access layer: exceptions, messages, globals,
// shared enumerations, the session and the statement with their helpers.
#pragma once

#include "core/SlxMessages.h"
#include "core/SolenBlob.h"
#include "core/SolenFieldDefs.h"
#include "core/SolenSQL.h"
#include "core/SolenSession.h"
