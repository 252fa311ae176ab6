// The library's export getSQLDriverSLX, the driver object and the unit's
// registration with the static-driver hook.
#include "dbexpress/DbxSlxDriver.h"

#include "dbexpress/DbxSlxConnection.h"

namespace slx {

SQLResult TSQLDriverSLX::getSQLConnection(dbx::ISQLConnection** Connection) {
    if (Connection)
        *Connection = nullptr;
    TSlxErrorList Ignored;
    return SlxGuard(Ignored, [&] {
        SlxHandOut<dbx::ISQLConnection>(new TSQLConnectionSLX(this), Connection);
        return dbx::DBX_OK;
    });
}

SQLResult TSQLDriverSLX::SetOption(int32_t Option, dbx::TDbxOptionValue) {
    return Option == dbx::eDrvRestrict ? dbx::DBX_OK : dbx::DBX_NOTSUPPORTED;
}

SQLResult TSQLDriverSLX::GetOption(int32_t, void*, int32_t, int16_t*) {
    return dbx::DBX_NOTSUPPORTED;
}

static constexpr char kEntryName[] = "getSQLDriverSLX";

void dbxslx::Initialize() {
    dbx::RegisterStaticDriver(kEntryName, &getSQLDriverSLX);
}

// The registry outlives an unloaded library; an entry left behind would
// point into unmapped code.
void dbxslx::Finalize() {
    dbx::UnregisterStaticDriver(kEntryName, &getSQLDriverSLX);
}

}  // namespace slx

extern "C" __attribute__((visibility("default"))) dbx::SQLResult getSQLDriverSLX(
    const char* VendorLib, const char* /*ResourceFile*/, dbx::ISQLDriver** Driver) {
    if (!Driver)
        return dbx::DBX_OK;
    *Driver = nullptr;
    slx::TSlxErrorList Ignored;
    return slx::SlxGuard(Ignored, [&] {
        slx::SlxHandOut<dbx::ISQLDriver>(new slx::TSQLDriverSLX(VendorLib ? VendorLib : ""),
                                         Driver);
        return dbx::DBX_OK;
    });
}
