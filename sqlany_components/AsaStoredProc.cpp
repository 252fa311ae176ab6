// TAsaCustomStoredProc and TAsaStoredProc: statement factory, converters,
// the parameter and definition catalog queries, the call text and the
// late-describe rule.
#include "sqlany_components/AsaStoredProc.h"

#include <algorithm>
#include <cctype>

#include "core/SlxScopeExit.h"
#include "sqlany/AsaSession.h"
#include "sqlany_components/AsaDataset.h"

namespace slx {

namespace {

std::string Lower(std::string S) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes from 0x80 up are where char is signed.
    for (char& C : S)
        C = char(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

// Bytes from 0x80 up count as part of a word, so names with non-ASCII letters are not split. Since
// '@' counts too, "@out" is one word and does not pass for "out".
bool IsWordChar(char C) {
    const auto U = static_cast<unsigned char>(C);
    return std::isalnum(U) || C == '_' || C == '@' || C == '#' || C == '$' || U >= 0x80;
}

// Owner and procedure name of a StoredProcName: the owner is the trimmed text
// before the first point.
void SplitName(const std::string& Full, std::string& Owner, std::string& Name) {
    // "dba.my.proc" gives owner "dba" and name "my.proc"; without a point the owner is empty.
    const size_t Point = Full.find('.');
    if (Point == std::string::npos) {
        Owner.clear();
        Name = Full;
    } else {
        Owner = vcl::Trim(Full.substr(0, Point));
        Name = Full.substr(Point + 1);
    }
}

}  // namespace

// True when the word "out" or "inout" stands before the first "result(", in any letter case.
// "create procedure p(out n int) result(a int)" qualifies; with "in n int" it does not, nor does
// any text without "result(".
bool AsaDefinitionNeedsLateDescribe(const std::string& Definition) {
    const std::string Text = Lower(Definition);
    const size_t Result = Text.find("result(");
    if (Result == std::string::npos)
        return false;
    for (size_t i = 0; i < Result; ++i) {
        // A word starts only where the previous character is no word character, so the end of
        // "layout" is not taken for "out".
        if (IsWordChar(Text[i]) && (i == 0 || !IsWordChar(Text[i - 1]))) {
            size_t End = i;
            while (End < Text.size() && IsWordChar(Text[End]))
                ++End;
            const std::string Word = Text.substr(i, End - i);
            if (Word == "out" || Word == "inout")
                return End <= Result;
            // The loop's own increment then skips the character at End, which is no word
            // character, so no word start is missed.
            i = End;
        }
    }
    return false;
}

// GetCursor casts the statement to TAsaSQL unchecked, and SPNeedsLateDescribe calls this factory
// for its own catalog query.
TSolenSQL* TAsaCustomStoredProc::CreateSolenSQL() {
    auto* Sql = vcl::Create<TAsaSQL>(this);
    Sql->SetWantExceptions(false);
    return Sql;
}

void TAsaCustomStoredProc::RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) {
    ConvertRecBufToField(Def, RecBuf, Buffer);
}

void TAsaCustomStoredProc::FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) {
    ConvertFieldToRecBuf(Def, RecBuf, Buffer);
}

bool TAsaCustomStoredProc::IsSequenced() {
    if (!TSolenCustomStoredProc::IsSequenced())
        return false;
    auto* S = dynamic_cast<TAsaSession*>(GetSession());
    return S && S->WantRowCounts();
}

// The catalog is consulted only for a query. The resumable mark is set before the inherited call,
// so that the work done there already finds it.
void TAsaCustomStoredProc::GetCursor(bool IsQuery) {
    if (IsQuery && SPNeedsLateDescribe())
        static_cast<TAsaSQL*>(SolenSQL())->SetResumable(true);
    TSolenCustomStoredProc::GetCursor(IsQuery);
}

// The nested conditions turn the mode flags into one code: with parm_type 0, in only gives 1, in
// and out 2, out only 3. Out only with parm_type 4 gives 4, and every other combination gives 0.
// Ordering by proc_id first keeps the parameters of same-named procedures apart when no owner is
// given.
std::string TAsaCustomStoredProc::QuerySPParamList(const std::string& Owner) {
    std::string Text =
        "select parm_name, (if (parm_mode_in='Y' and parm_mode_out='N' and parm_type=0) then 1 "
        "else (if (parm_mode_in='Y' and parm_mode_out='Y' and parm_type=0) then 2 else (if "
        "(parm_mode_in='N' and parm_mode_out='Y' and parm_type=0) then 3 else (if "
        "(parm_mode_in='N' and parm_mode_out='Y' and parm_type=4) then 4 else 0 endif) endif) "
        "endif) endif) as parm_type, domain_id as data_type from sys.sysprocedure pr, "
        "sys.sysprocparm pp, sys.sysuserperms up where pr.proc_id=pp.proc_id and "
        "creator=user_id and proc_name=:proc_name ";
    if (!Owner.empty())
        Text += "and user_name=" + AsaQuotedLiteral(Owner) + " ";
    return Text + "order by pp.proc_id, parm_id";
}

// With result ":r", procedure "dba.f" and list ":a, :b" the line is ":r = call dba.f(:a, :b)". It
// is appended to the SQL list, so earlier text would stay in front of it.
void TAsaCustomStoredProc::BuildSPCallStatement(const std::string& ResultParam,
                                                const std::string& ParamList) {
    if (!ResultParam.empty())
        SQL()->Add(vcl::Format("%s = call %s(%s)", {ResultParam, StoredProcName(), ParamList}));
    else
        SQL()->Add(vcl::Format("call %s(%s)", {StoredProcName(), ParamList}));
}

bool TAsaCustomStoredProc::SPNeedsLateDescribe() {
    TSolenSQL* Temp = CreateSolenSQL();
    TSlxScopeExit FreeTemp([Temp] { Temp->Free(); });
    Temp->SetSession(GetSession());
    std::string Text =
        "select proc_defn from sys.sysprocedure, sys.sysuserperms where creator=user_id and "
        "proc_name=:proc_name";
    std::string Owner, Name;
    SplitName(StoredProcName(), Owner, Name);
    if (StoredProcName().find('.') != std::string::npos)
        Text += " and user_name=" + AsaQuotedLiteral(Owner) + " ";
    if (!Temp->OpenRead(Text, {vcl::Variant(Name)}))
        return false;
    const std::string Definition = vcl::VarToStr(Temp->GetFieldValue("proc_defn"));
    return AsaDefinitionNeedsLateDescribe(Definition);
}

const TSolenPublishedProperties& TAsaStoredProc::PublishedProperties() {
    // Built once, on the first call, from a copy of TSolenDataset's table, so the CursorType entry
    // that TAsaDataset adds is not taken over.
    static const TSolenPublishedProperties Table = [] {
        TSolenPublishedProperties T = TSolenDataset::PublishedProperties();
        // A stored procedure takes its text from the driver, not from SQL.
        T.erase(std::remove_if(T.begin(), T.end(),
                               [](const TSolenPublishedProperty& P) {
                                   const std::string N = P.Name;
                                   return N == "SQL" || N == "DataSource" || N == "ParamCheck" ||
                                          N == "ReadOnly" || N == "SyncInserts";
                               }),
                T.end());
        T.push_back({"StoredProcName", nullptr, true});
        return T;
    }();
    return Table;
}

}  // namespace slx
