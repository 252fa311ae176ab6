/// @file
/// TSQLDriverSLX: the driver object that getSQLDriverSLX hands to the host; it
/// keeps the vendor library every connection loads, and makes connections.
#pragma once

#include <string>

#include "dbexpress/DbxSlxBase.h"

namespace slx {

/// The dbExpress driver object.
class TSQLDriverSLX : public TDbxInterfaced<dbx::ISQLDriver, dbx::IID_ISQLDriver> {
public:
    /// A driver whose connections load the client library VendorLib (file
    /// name, with or without folder).
    explicit TSQLDriverSLX(const std::string& VendorLib) : FVendorLib(VendorLib) {}

    /// The client library every connection of this driver loads.
    const std::string& VendorLib() const { return FVendorLib; }

    /// Connection := a new connection of this driver; 0 (1 without memory).
    SQLResult getSQLConnection(dbx::ISQLConnection** Connection) override;
    /// 0 for the restrict option, which changes nothing; 5 for any other.
    SQLResult SetOption(int32_t Option, dbx::TDbxOptionValue Value) override;
    /// 5 for every option; writes nothing.
    SQLResult GetOption(int32_t Option, void* Value, int32_t MaxLength, int16_t* Length) override;

private:
    std::string FVendorLib;
};

/// Unit start and end of dbxslx: the entry joins and leaves the static-driver
/// registry under its name.
namespace dbxslx {
/// Registers getSQLDriverSLX with the static-driver registry.
void Initialize();
/// Takes it out again, before the library is unloaded.
void Finalize();
}  // namespace dbxslx

}  // namespace slx

/// The library's export: Driver := a new driver whose connections load
/// VendorLib (none counts as empty); ResourceFile is not used. Returns 0
/// (1 without memory); a missing Driver takes nothing.
extern "C" dbx::SQLResult getSQLDriverSLX(const char* VendorLib, const char* ResourceFile,
                                          dbx::ISQLDriver** Driver);
