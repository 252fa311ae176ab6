// TSQLDriverSLX: the driver object that getSQLDriverSLX hands to the host; it
// keeps the vendor library every connection loads, and makes connections.
#pragma once

#include <string>

#include "dbexpress/DbxSlxBase.h"

namespace slx {

class TSQLDriverSLX : public TDbxInterfaced<dbx::ISQLDriver, dbx::IID_ISQLDriver> {
public:
    explicit TSQLDriverSLX(const std::string& VendorLib) : FVendorLib(VendorLib) {}

    const std::string& VendorLib() const { return FVendorLib; }

    SQLResult getSQLConnection(dbx::ISQLConnection** Connection) override;
    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;

private:
    std::string FVendorLib;
};

// Unit start and end of dbxslx: the entry joins and leaves the static-driver
// registry under its name.
namespace dbxslx {
void Initialize();
void Finalize();
}  // namespace dbxslx

}  // namespace slx

// The library's export.
extern "C" dbx::SQLResult getSQLDriverSLX(const char* VendorLib, const char* ResourceFile,
                                          dbx::ISQLDriver** Driver);
