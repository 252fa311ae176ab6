// Catalog query texts of the dbExpress driver.
#include "dbexpress/DbxSlxCatalog.h"

namespace slx {

namespace {

const char kProcedureParams[] =
    "select null, null, user_name, proc_name, parm_name, parm_id, "
    "(if (parm_mode_in='Y' and parm_mode_out='N' and parm_type=0) then 1 else "
    "(if (parm_mode_in='N' and parm_mode_out='Y' and parm_type=0) then 2 else "
    "(if (parm_mode_in='Y' and parm_mode_out='Y' and parm_type=0) then 3 else "
    "(if (parm_mode_in='N' and parm_mode_out='Y' and parm_type=4) then 4 else 0 endif) endif) "
    "endif) endif) as parm_type, pp.domain_id as data_type, "
    "(if pp.domain_id=10 then 22 else (if pp.domain_id=12 then 23 else 0 endif) endif) "
    "as sub_type, sd.domain_name as type_name, pp.width as data_length, pp.width as data_prec, "
    "pp.scale as data_scale, 1 as data_nullable from sys.sysprocedure sp, sys.sysprocparm pp, "
    "sysdomain sd, sys.sysuserperms up where sp.proc_id=pp.proc_id and "
    "pp.domain_id=sd.domain_id and sp.creator=user_id and proc_name='";

}  // namespace

std::string SlxCatalogName(const std::string& Name) {
    const size_t Dot = Name.find('.');
    const std::string Part = Dot == std::string::npos ? Name : Name.substr(Dot + 1);
    std::string Result;
    Result.reserve(Part.size());
    for (char C : Part) {
        Result += C;
        if (C == '\'') Result += '\'';
    }
    return Result;
}

std::string SlxProcedureParamsQuery(const std::string& ProcName) {
    return kProcedureParams + SlxCatalogName(ProcName) + "' order by 6";
}

}  // namespace slx
