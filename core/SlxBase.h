// Chief header of the core access layer: exceptions, messages, globals,
// shared enumerations, the session and the statement with their helpers.
#pragma once

#include "core/SlxMessages.h"

#if __has_include("core/SolenFieldDefs.h")
#include "core/SolenFieldDefs.h"
#endif
#if __has_include("core/SolenBlob.h")
#include "core/SolenBlob.h"
#endif

#include "core/SolenSession.h"

#if __has_include("core/SolenSQL.h")
#include "core/SolenSQL.h"
#endif
