// TSolenCustomStoredProc: the procedure name, parameter discovery, the call
// lists handed to the driver, prepare checks, ExecProc and output values.
#include "dataset/SolenStoredProc.h"

#include <cctype>

#include "core/SlxScopeExit.h"

namespace slx {

// Maps a stored procedure onto the dataset's prepare and open cycle. Setting a name drops the old
// parameters and text. CreateParamDesc then fills Params from the catalog, and SetServerParams
// turns those items into the call text. PrepareSQL checks the kinds before the base class
// prepares, and both ways of running, with or without a cursor, pass through CreateCursor and
// GetCursor. GetCursor ends in GetResults, which copies output variables back into the same
// Params, so that list carries values in both directions.
TSolenFieldTypes SolenDomainToFieldType(int32_t Domain) {
    // Bits above the low byte are ignored: 276 (0x114) becomes 20 and gives stInt64.
    switch (Domain & 0xFF) {
        case 1:
        case 2:
        case 19:
        case 21:
        case 22:
            return stInteger;
        case 20:
        case 23:
            return stInt64;
        case 3:
        case 4:
        case 5:
        case 27:
            return stFloat;
        case 6:
            return stDate;
        case 14:
            return stTime;
        case 13:
            return stDateTime;
        case 7:
        case 8:
        case 9:
            return stString;
        case 10:
            return stMemo;
        case 11:
        case 28:
            return stBinary;
        case 12:
            return stBlob;
        case 24:
            return stBoolean;
        default:
            return stUnknown;
    }
}

namespace {

bool IsNameStart(unsigned char C) {
    // Bytes from 0x80 up pass as letters, so names in multi-byte text are accepted without being
    // decoded.
    return std::isalpha(C) || C == '_' || C == '@' || C == '#' || C == '$' || C >= 0x80;
}
bool IsNameChar(unsigned char C) {
    return IsNameStart(C) || std::isdigit(C);
}

// One identifier: bare, or in double quotes with doubled quotes inside.
bool IsPart(const std::string& S) {
    if (S.empty())
        return false;
    if (S.front() == '"') {
        // Three characters is the least: two quotes around one character, so an empty quoted name
        // is refused.
        if (S.size() < 3 || S.back() != '"')
            return false;
        for (size_t i = 1; i + 1 < S.size(); ++i) {
            if (S[i] != '"')
                continue;
            // A quote inside must be followed by another that is not the closing one. In "a""b"
            // the quote at 2 pairs with the one at 3 and the name passes; in "a"" the quote at 2
            // has only the closing quote after it, so it fails.
            if (i + 2 >= S.size() || S[i + 1] != '"')
                return false;
            ++i;
        }
        return true;
    }
    if (!IsNameStart(static_cast<unsigned char>(S.front())))
        return false;
    for (unsigned char C : S)
        if (!IsNameChar(C))
            return false;
    return true;
}

// The first point outside double quotes, npos when none.
size_t OwnerPoint(const std::string& S) {
    bool Quoted = false;
    for (size_t i = 0; i < S.size(); ++i) {
        // A doubled quote flips the state twice and so leaves it unchanged. For "a.b".c the point
        // at 2 is skipped and 5 is returned.
        if (S[i] == '"')
            Quoted = !Quoted;
        else if (S[i] == '.' && !Quoted)
            return i;
    }
    return std::string::npos;
}

}  // namespace

// Only the first point outside quotes splits the name, so a.b.c fails: its second part, b.c, holds
// a point. Blanks are trimmed only when a split is made.
bool SolenIsSQLName(const std::string& Name, bool Qualified) {
    const size_t Point = Qualified ? OwnerPoint(Name) : std::string::npos;
    if (Point == std::string::npos)
        return IsPart(Name);
    return IsPart(vcl::Trim(Name.substr(0, Point))) && IsPart(vcl::Trim(Name.substr(Point + 1)));
}

// ---------------------------------------------------------------------------
// The procedure name

void TSolenCustomStoredProc::SetProcName(const std::string& Value) {
    // While the component loads, the name is just stored, so parameters already read from the form
    // are not cleared.
    if (ComponentState().Contains(vcl::csLoading)) {
        FStoredProcName = Value;
        return;
    }
    CheckInactive();
    if (Value == FStoredProcName)
        return;
    FStoredProcName = vcl::Trim(Value);
    SetPrepared(false);
    Params()->Clear();
    SQL()->Clear();
}

void TSolenCustomStoredProc::PSSetCommandText(const std::string& CommandText) {
    if (!CommandText.empty())
        SetProcName(CommandText);
}

void TSolenCustomStoredProc::QueryChanged(vcl::TObject* /*Sender*/) {
    SetSQLText(SQL()->Text());
}

// ---------------------------------------------------------------------------
// Parameters

void TSolenCustomStoredProc::CreateParamDesc() {
    TSolenSQL* Temp = CreateSolenSQL();
    TSlxScopeExit FreeTemp([Temp] { Temp->Free(); });
    Temp->SetSession(GetSession());
    std::string Owner, Name = FStoredProcName;
    if (const size_t Point = FStoredProcName.find('.'); Point != std::string::npos) {
        Owner = vcl::Trim(FStoredProcName.substr(0, Point));
        Name = FStoredProcName.substr(Point + 1);
    }
    if (Temp->Open(QuerySPParamList(Owner), {vcl::Variant(Name)}, true)) {
        while (Temp->Next()) {
            const std::string ParmName =
                vcl::TrimRight(vcl::VarToStr(Temp->GetFieldValue("parm_name")));
            const auto Kind =
                TSolenParamType(TSolenSQL::SetVarToInt(Temp->GetFieldValue("parm_type")) & 0xFF);
            const TSolenFieldTypes Type =
                SolenDomainToFieldType(TSolenSQL::SetVarToInt(Temp->GetFieldValue("data_type")));
            // Such a row makes no item; an item of unknown kind would make PrepareSQL raise
            // SSlxNoParameterType.
            if (Kind == sptUnknown)
                continue;
            TSolenParam* P = Params()->CreateParam(ParmName);
            P->SetAlias(ParmName);
            P->SetDataType(Type);
            P->SetParamType(Kind);
        }
        Temp->Close();
    }
    // Runs even when the catalog gave no rows, so a procedure without parameters still gets its
    // call text.
    SetServerParams();
}

// The result parameter is kept apart from the argument list. Aliases @res (result), @id and @qty
// (inputs) give ResultRef ":res" and List ":id,:qty".
void TSolenCustomStoredProc::SetServerParams() {
    std::string ResultRef, List;
    for (int i = 0; i < Params()->Count(); ++i) {
        const TSolenParam* P = Params()->GetParam(i);
        std::string Ref = P->Alias();
        if (!Ref.empty() && Ref.front() == '@')
            Ref.erase(0, 1);
        const TSolenParamType Kind = P->ParamType();
        if (Kind == sptUnknown)
            continue;
        // The reference goes into the statement text as it stands.
        if (!SolenIsSQLName(Ref, false))
            vcl::DatabaseErrorFmt(SSlxBadProcName, {P->Alias()}, this);
        if (Kind == sptResult) {
            ResultRef = ":" + Ref;
        } else {
            if (!List.empty())
                List += ',';
            List += ":" + Ref;
        }
    }
    // The old text goes before the procedure name is checked, so an empty or refused name leaves
    // no earlier call behind.
    SetSQLText(std::string());
    SQL()->Clear();
    if (FStoredProcName.empty())
        return;
    if (!SolenIsSQLName(FStoredProcName, true))
        vcl::DatabaseErrorFmt(SSlxBadProcName, {FStoredProcName}, this);
    BuildSPCallStatement(ResultRef, List);
}

void TSolenCustomStoredProc::SetParamsList(TSolenParams* Value) {
    CheckInactive();
    if (Prepared()) {
        // Items are replaced only while unprepared; if Assign raises, the dataset stays
        // unprepared.
        SetPrepared(false);
        Params()->Assign(Value);
        SetPrepared(true);
    } else {
        Params()->Assign(Value);
    }
}

void TSolenCustomStoredProc::CopyParams(TSolenParams* Dest) {
    if (Prepared() || Params()->Count() > 0) {
        Dest->Assign(Params());
        return;
    }
    FDescribeOnly = true;
    // Runs after Dest has its copy, or when Prepare raises. UnPrepare comes while FDescribeOnly is
    // still set, and its errors go to the application handler so that the flag is always reset.
    TSlxScopeExit Restore([this] {
        try {
            UnPrepare();
        } catch (...) {
            SlxApplicationHandleException(this);
        }
        FDescribeOnly = false;
    });
    Prepare();
    Dest->Assign(Params());
}

// ---------------------------------------------------------------------------
// Preparing, opening and executing

void TSolenCustomStoredProc::PrepareSQL(const std::string& Text) {
    int Results = 0;
    for (int i = 0; i < Params()->Count(); ++i) {
        const TSolenParam* P = Params()->GetParam(i);
        if (P->ParamType() == sptUnknown)
            vcl::DatabaseErrorFmt(SSlxNoParameterType, {P->Alias()}, this);
        if (P->ParamType() == sptResult)
            ++Results;
    }
    if (Results > 1)
        vcl::DatabaseError(SSlxTooManyResultProcParams, this);
    TSolenDataset::PrepareSQL(Text);
}

void TSolenCustomStoredProc::CreateCursor(bool IsQuery) {
    if (FStoredProcName.empty())
        vcl::DatabaseError(SSlxNoStoredProcName, this);
    SetPrepared(true);
    GetCursor(IsQuery);
}

void TSolenCustomStoredProc::GetCursor(bool IsQuery) {
    // The base call must come first, since output variables are read from the statement it has
    // run.
    TSolenDataset::GetCursor(IsQuery);
    GetResults();
}

std::string TSolenCustomStoredProc::OutVariableOf(const std::string& Name) const {
    TSolenVariableDefs* Out = SolenSQL()->OutVariables();
    if (!Out)
        return std::string();
    if (Out->IndexOf(Name) >= 0)
        return Name;
    // Output variables that repeat a result column's name carry the
    // statement's "_K" suffix; the first unmatched one is the parameter's.
    if (SolenSQL()->FieldDefs()->IndexOf(Name) < 0)
        return std::string();
    // With a result column "total", the output variable may be "total_1". Suffixes are tried from
    // 1 up to the number of columns, and the first one present wins.
    for (int32_t K = 1; K <= SolenSQL()->FieldDefs()->Count(); ++K) {
        const std::string Candidate = Name + "_" + std::to_string(K);
        if (Out->IndexOf(Candidate) >= 0)
            return Candidate;
    }
    return std::string();
}

void TSolenCustomStoredProc::GetResults() {
    for (int i = 0; i < Params()->Count(); ++i) {
        TSolenParam* P = Params()->GetParam(i);
        const TSolenParamType Kind = P->ParamType();
        if (Kind != sptInputOutput && Kind != sptOutput && Kind != sptResult)
            continue;
        const std::string Var = OutVariableOf(P->Name());
        // With no matching variable the parameter keeps the value it had.
        if (Var.empty())
            continue;
        vcl::Variant V = SolenSQL()->GetOutVar(vcl::Variant(Var));
        if ((P->DataType() == stBinary || P->DataType() == stBlob) && V.IsArray() &&
            (V.VarType() & vcl::varTypeMask) == vcl::varByte) {
            // The high bound is the last index of a zero-based array, so a bound of 3 means 4
            // bytes. The bytes must be taken before the unlock.
            const int Count = vcl::VarArrayHighBound(V, 1) + 1;
            P->SetBlobData(vcl::VarArrayLock(V), Count);
            vcl::VarArrayUnlock(V);
        } else {
            P->SetAsVariant(V);
        }
    }
}

void TSolenCustomStoredProc::ExecProc() {
    CheckInactive();
    SetDBFlag(flagExecProc, true);
    // Clears the flag when CreateCursor raises; a second error here goes to the handler, so the
    // first one still reaches the caller.
    TSlxScopeExit Release([this] {
        try {
            SetDBFlag(flagExecProc, false);
        } catch (...) {
            SlxApplicationHandleException(this);
        }
    });
    CreateCursor(false);
    // On success the flag is cleared directly instead, so an error from clearing it reaches the
    // caller.
    Release.Dismiss();
    SetDBFlag(flagExecProc, false);
}

}  // namespace slx
