// Package unit of the slxdrv deliverable: its units start in order when the
// library is loaded (SlxUtil needs none, SlxBase, SlxAsa, then dbxslx) and end
// in reverse when it is unloaded.
#include "core/SlxBase.h"
#include "dbexpress/dbxslx.h"
#include "sqlany/AsaCallbacks.h"

namespace {

struct TPackageLifetime {
    TPackageLifetime() {
        slx::SlxBaseInitialize();
        slx::SlxAsaInitialize();
        slx::DbxSlxInitialize();
    }
    ~TPackageLifetime() {
        slx::DbxSlxFinalize();
        slx::SlxAsaFinalize();
        slx::SlxBaseFinalize();
    }
} PackageLifetime;

}  // namespace
