// Catalog query texts of the dbExpress driver and their filling.
#include "dbexpress/DbxSlxCatalog.h"

namespace slx {

namespace {

// Each template is cut where its places are filled.
const char kTablesHead[] =
    "select null, null, user_name, user_name+'.'+table_name, "
    "(if table_type='BASE' then 1 else (if table_type='VIEW' then 2 else 1 endif) endif) "
    "as tab_type from sys.systable, sys.sysuserperms where creator=user_id and "
    "(table_type='";

// This text is complete and takes neither name nor flags. Rows are sorted by owner and then by the
// joined owner and procedure name.
const char kProcedures[] =
    "select null, null, user_name, user_name+'.'+proc_name, 1, 0, 0 from sys.sysprocedure, "
    "sys.sysuserperms where creator=user_id order by 3,4";

// The text ends inside an open string literal, which NamedQuery must fill and close. Sort place 6
// is column_id, so columns come in table order.
const char kColumns[] =
    "select null, null, user_name, table_name, column_name, column_id, 8, "
    "sc.domain_id as data_type, sd.domain_name as type_name, "
    "(if sc.domain_id=10 then 22 else (if sc.domain_id=12 then 23 else 0 endif) endif) "
    "as sub_type, sc.width as data_length, sc.width as data_prec, sc.scale as data_scale, "
    "(if sc.nulls='Y' then 1 else 0 endif) as data_nullable from sys.systable st, "
    "sys.syscolumn sc, sysdomain sd, sys.sysuserperms sp where st.table_id=sc.table_id and "
    "sc.domain_id=sd.domain_id and st.creator=user_id and st.table_name='";

// BuildProcedureCall reads parm_name as column 5 and parm_type as column 7, so the order of the
// select list must not change. The two mode letters and the catalog's parm_type fold into one
// kind: Y and Y with type 0 give 3, N and Y with type 4 give 4, and an unlisted mix gives 0.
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

// The columns unique and order are quoted because both are SQL keywords. Sort places 5 and 7 are
// index_name and sequence, which keep the columns of one index together and in key order.
const char kIndices[] =
    "select null, null, user_name, table_name, index_name, column_name, sequence, null, "
    "(if \"unique\"='N' then 1 else (if \"unique\"='Y' then 2 else (if \"unique\"='U' then 2 "
    "else 0 endif) endif) endif) as index_type, "
    "(if \"order\"='D' then 'd' else 'a' endif) as sort_order, null from sys.systable st, "
    "sys.sysindex si, sys.sysixcol sx, sys.syscolumn sc, sys.sysuserperms sp where "
    "st.table_id=si.table_id and si.table_id=sx.table_id and si.index_id=sx.index_id and "
    "sc.table_id=sx.table_id and sx.column_id=sc.column_id and si.creator=user_id and "
    "st.table_name='";

std::string TablesQuery(uint32_t Flags) {
    // A missing flag leaves its literal empty, so the condition keeps its shape. Flags 1 gives
    // table_type='BASE' or table_type='' and, without the system flag, also creator=1.
    return std::string(kTablesHead) + ((Flags & SLX_TABLE_TYPE_TABLE) ? "BASE" : "") +
           "' or table_type='" + ((Flags & SLX_TABLE_TYPE_VIEW) ? "VIEW" : "") + "') " +
           ((Flags & SLX_TABLE_TYPE_SYSTEM) ? "" : "and creator=1") + " order by 3,4";
}

// A named object's query: its name, then its owner's when one is given.
std::string NamedQuery(const char* Head, const std::string& Name, const char* OrderBy) {
    const TSlxCatalogName N = SlxSplitCatalogName(Name);
    // The added quote closes the literal that Head left open. For dba.t on the columns query the
    // text ends in table_name='t' and user_name='dba' order by 6.
    std::string Q = Head + SlxQuoteInLiteral(N.Name) + "'";
    if (!N.Owner.empty())
        Q += " and user_name='" + SlxQuoteInLiteral(N.Owner) + "'";
    return Q + " order by " + OrderBy;
}

}  // namespace

TSlxCatalogName SlxSplitCatalogName(const std::string& Name) {
    // Only the first point counts: a.b.c gives owner a and name b.c. With .t the owner is empty,
    // so no owner filter is added.
    const size_t Dot = Name.find('.');
    if (Dot == std::string::npos)
        return {"", Name};
    return {Name.substr(0, Dot), Name.substr(Dot + 1)};
}

std::string SlxQuoteInLiteral(const std::string& Text) {
    std::string Result;
    Result.reserve(Text.size());
    for (char C : Text) {
        Result += C;
        // An undoubled quote would end the literal early; it's becomes it''s.
        if (C == '\'')
            Result += '\'';
    }
    return Result;
}

std::string SlxCatalogQuery(TSlxCatalogKind Kind, uint32_t Flags, const std::string& Name) {
    switch (Kind) {
        case eckTables:
            return TablesQuery(Flags);
        case eckProcedures:
            return kProcedures;
        case eckColumns:
            return NamedQuery(kColumns, Name, "6");
        case eckProcedureParams:
            return NamedQuery(kProcedureParams, Name, "6");
        case eckIndices:
            return NamedQuery(kIndices, Name, "5,7");
    }
    // A Kind outside the listed values gives an empty text.
    return {};
}

}  // namespace slx
