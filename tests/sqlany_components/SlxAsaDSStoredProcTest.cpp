// TAsaStoredProc over a real database: parameters discovered from the
// catalog, ExecProc with in, out, in-out and result parameters, procedures
// with one and several result sets, the late-describe rule, owners, and
// names that could change the call statement.
#include <gtest/gtest.h>

#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

class SlxAsaDSStoredProcTest : public AsaDatasetFixture {
protected:
    // Only the session and the name are set here. Parameters are discovered later, by Prepare, by
    // CopyParams or by running the call.
    vcl::TOwned<TAsaStoredProc> NewProc(const std::string& Name) {
        auto P = vcl::MakeOwned<TAsaStoredProc>(nullptr);
        P->SetSession(&Session());
        P->SetStoredProcName(Name);
        return P;
    }
    // Flattens the parameters to "name:direction:type " in list order, with a blank after each
    // entry, so that one string comparison covers order, direction and type.
    static std::string Describe(TAsaStoredProc& P) {
        std::string S;
        for (int i = 0; i < P.Params()->Count(); ++i) {
            const TSolenParam* Q = P.Params()->GetParam(i);
            S += Q->Name() + ":" + std::to_string(int(Q->ParamType())) + ":" +
                 std::to_string(int(Q->DataType())) + " ";
        }
        return S;
    }
};

TEST_F(SlxAsaDSStoredProcTest, ParametersComeFromTheCatalogAndOutputsComeBack) {
    Exec(
        "create procedure dba.calc(in a integer, out b integer, inout c varchar(20))"
        " begin set b = a * 2; set c = c || '!'; end");
    Exec("create function dba.twice(in v bigint) returns bigint begin return v * 2; end");
    struct Case {
        const char* Name;
        const char* Call;
    } Cases[] = {
        {"calc", "call calc(:a,:b,:c)"},
        {" dba.twice ", ":twice = call dba.twice(:v)"},
    };
    const std::string IntType = std::to_string(int(stInteger));
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto P = NewProc(C.Name);
        // Prepare reads the parameters from the catalog and writes the call from them. A function
        // gets a result parameter named after itself, placed ahead of its inputs and written as
        // ":twice = call".
        P->Prepare();
        // The text of a string list ends with a line break, which is trimmed before the
        // comparison.
        EXPECT_EQ(vcl::TrimRight(P->SQL()->Text()), C.Call);
        if (std::string(C.Name) == "calc") {
            EXPECT_EQ(Describe(*P), "a:1:" + IntType + " b:3:" + IntType +
                                        " c:2:" + std::to_string(int(stString)) + " ");
            P->ParamByName("a")->SetAsInteger(21);
            P->ParamByName("c")->SetAsString("hi");
            // b is only written, 21 * 2 = 42, while c goes in as "hi" and comes back through the
            // same parameter as "hi!".
            P->ExecProc();
            EXPECT_EQ(P->ParamByName("b")->GetAsInteger(), 42);
            EXPECT_EQ(P->ParamByName("c")->GetAsString(), "hi!");
        } else {
            // The blanks around the name in the table are gone once the call is prepared.
            EXPECT_EQ(P->StoredProcName(), "dba.twice");
            EXPECT_EQ(Describe(*P), "twice:4:" + std::to_string(int(stInt64)) +
                                        " v:1:" + std::to_string(int(stInt64)) + " ");
            // 2^40 needs more than 32 bits and so does its double, 2^41, so a narrowing on the way
            // in or on the way out would show.
            P->ParamByName("v")->SetAsLargeInt(int64_t(1) << 40);
            P->ExecProc();
            EXPECT_EQ(P->ParamByName("twice")->GetAsLargeInt(), int64_t(1) << 41);
        }
        EXPECT_FALSE(P->HasDBFlag(flagExecProc));
    }
}

TEST_F(SlxAsaDSStoredProcTest, ResultSetsOpenAndResume) {
    SqliteExec(
        "create table t (id integer primary key, name varchar(10));"
        "insert into t values (1, 'a'); insert into t values (2, 'b');"
        "insert into t values (3, 'c')");
    Exec(
        "create procedure listed(in lim integer) result(id integer, name varchar(10))"
        " begin select id, name from t where id <= lim order by id; end");
    Exec(
        "create procedure three(in lim integer) begin"
        " select id, name from t where id <= lim order by id;"
        " select count(*) as n from t;"
        " end");
    auto L = NewProc("listed");
    // The parameter lim does not exist until Prepare has discovered it, so it has to run before
    // ParamByName.
    L->Prepare();
    L->ParamByName("lim")->SetAsInteger(2);
    L->Open();
    EXPECT_EQ(DatasetRows(*L), SqliteRows("select id, name from t where id <= 2 order by id"));
    L->Close();

    auto P = NewProc("three");
    P->Prepare();
    P->ParamByName("lim")->SetAsInteger(3);
    P->Open();
    EXPECT_EQ(DatasetRows(*P), SqliteRows("select id, name from t order by id"));
    EXPECT_TRUE(P->StillInProc());
    // A requery cannot run while further result sets wait.
    try {
        // A plain EXPECT_THROW could not compare the message, hence the try block. The refused
        // refresh must also leave the procedure where it was, because the Resume below still
        // expects the second set.
        P->Refresh();
        FAIL() << "refreshed";
    } catch (const vcl::EDatabaseError& E) {
        EXPECT_STREQ(E.what(), SSlxStoredProcRefresh);
    }
    P->Resume();
    // The second set is the single count, 3. The check is fatal because reading rows makes sense
    // only on an open dataset.
    ASSERT_TRUE(P->Active());
    EXPECT_EQ(DatasetRows(*P), std::vector<std::string>{"3"});
    P->Resume();
    EXPECT_FALSE(P->Active());
}

TEST_F(SlxAsaDSStoredProcTest, LateDescribeRule) {
    const struct {
        const char* Definition;
        bool Late;
    } Cases[] = {
        {"create procedure p(out x integer) result(a integer) begin end", true},
        {"create procedure p(inout x integer) result(a integer) begin end", true},
        {"create procedure p(in x integer) result(a integer) begin end", false},
        {"create procedure p(OUT x integer) RESULT(a integer) begin end", true},
        {"create procedure without_outs(in x integer) result(a integer) begin end", false},
        {"create procedure p(in x integer) result(a integer) begin declare out1 integer; end",
         false},
        {"create procedure p(out x integer) begin end", false},
    };
    // A late describe is needed when the definition has a result clause and also an out or inout
    // parameter; one of the two is not enough. Keywords match in either case and as whole words
    // only, so neither "without_outs" nor "out1" counts as an out parameter.
    for (const auto& C : Cases)
        EXPECT_EQ(AsaDefinitionNeedsLateDescribe(C.Definition), C.Late) << C.Definition;

    Exec(
        "create procedure late(out x integer) result(a integer, b varchar(5))"
        " begin set x = 3; select 5 as a, 'five' as b; end");
    auto P = NewProc("late");
    // Asked before Open, on a procedure that is not prepared. The answer is the same with the
    // owner dba written out, while an owner without such a procedure gives false.
    EXPECT_TRUE(P->SPNeedsLateDescribe());
    P->Open();
    EXPECT_EQ(DatasetRows(*P), std::vector<std::string>{"5|five"});
    EXPECT_TRUE(NewProc("dba.late")->SPNeedsLateDescribe());
    EXPECT_FALSE(NewProc("nobody.late")->SPNeedsLateDescribe());
}

TEST_F(SlxAsaDSStoredProcTest, OwnersNarrowTheCatalogQueries) {
    // A second owner with a procedure of the same name.
    SqliteExec(
        "insert into slx_user(user_id, user_name, salt, digest, dbaauth, resourceauth)"
        " values (7, 'bob', '', '', 'N', 'Y')");
    Exec("create procedure dba.same(in a integer) begin end");
    Exec("create procedure bob.same(in z varchar(5), in y integer) begin end");
    // Discovered without preparing the call.
    const struct {
        const char* Name;
        int Count;
    } Cases[] = {{"dba.same", 1},
                 {"bob.same", 2},
                 {"nobody.same", 0},
                 // Without an owner the query stays the one written for any owner.
                 {"same", 3}};
    // The counts follow from the two definitions: one parameter for dba, two for bob, none for an
    // unknown owner. Without an owner the parameters of both procedures are listed together, 1 + 2
    // = 3.
    for (const auto& C : Cases) {
        auto P = NewProc(C.Name);
        auto Dest = vcl::MakeOwned<TSolenParams>(nullptr);
        P->CopyParams(Dest.get());
        EXPECT_EQ(Dest->Count(), C.Count) << C.Name;
    }
    auto Nobody = NewProc("nobody.same");
    // Finding no parameters is no error in itself, as the zero count above shows. Preparing the
    // call is what fails, and the procedure must not be left marked as prepared.
    EXPECT_THROW(Nobody->Prepare(), ESolenDatasetError);
    EXPECT_FALSE(Nobody->Prepared());
}

TEST_F(SlxAsaDSStoredProcTest, OwnerLiteralsAreQuoted) {
    // The using lines make the query builder callable from the test and inherit the constructors.
    // No session is needed, since only the query text is built.
    class Probe : public TAsaStoredProc {
    public:
        using TAsaStoredProc::QuerySPParamList;
        using TAsaStoredProc::TAsaStoredProc;
    };
    auto P = vcl::MakeOwned<Probe>(nullptr);
    // The procedure name stays a parameter of the query, but the owner is written into the text as
    // a literal. Its quote is therefore doubled, o'x becoming 'o''x', or the literal would end
    // after the o.
    const std::string Q = P->QuerySPParamList("o'x");
    EXPECT_NE(Q.find("proc_name=:proc_name and user_name='o''x' order by pp.proc_id, parm_id"),
              std::string::npos)
        << Q;
    // An empty owner leaves out the user_name condition altogether, so no comparison with an empty
    // name is made.
    EXPECT_NE(P->QuerySPParamList("").find("proc_name=:proc_name order by"), std::string::npos);
}

TEST_F(SlxAsaDSStoredProcTest, BadNamesAndProceduresAreRefusedClearly) {
    FillRows(3);
    // Names that are no identifiers never reach the statement text.
    for (const char* Name : {"p(); delete from t; call p", "p--", " o'x .proc", "a b", "\"open"}) {
        SCOPED_TRACE(Name);
        auto P = NewProc(Name);
        try {
            P->Open();
            FAIL() << "opened";
        } catch (const vcl::EDatabaseError& E) {
            // The wording matters: it shows that the name check raised the exception, not the
            // server on receiving a malformed call.
            EXPECT_NE(std::string(E.what()).find("Invalid Stored Procedure"), std::string::npos)
                << E.what();
        }
        EXPECT_FALSE(P->Active());
        EXPECT_FALSE(P->Prepared());
    }
    // All three rows are still there, so the delete inside the first name was not run.
    EXPECT_EQ(SqliteRows("select count(*) from t"), std::vector<std::string>{"3"});
    // Quoted and owner-qualified identifiers are fine.
    EXPECT_TRUE(SolenIsSQLName("\"dba\".\"my proc\"", true));
    EXPECT_TRUE(SolenIsSQLName("dba . p", true));
    // The second argument decides whether an owner may precede the name; without it the dot is
    // refused.
    EXPECT_FALSE(SolenIsSQLName("dba.p", false));
    // An alias that is no identifier is refused too.
    Exec("create procedure one(in a integer) begin end");
    auto A = NewProc("one");
    A->Prepare();
    // UnPrepare drops the statement but keeps the discovered parameters, so the next ExecProc has
    // to write the call again and meets the changed alias. Put in unchecked, that alias would add
    // a second marker to the call.
    A->UnPrepare();
    A->Params()->GetParam(0)->SetAlias("a, :b");
    EXPECT_THROW(A->ExecProc(), vcl::EDatabaseError);
    // An unknown procedure: no parameters, then the server's error.
    auto U = NewProc("nosuch");
    EXPECT_THROW(U->ExecProc(), ESolenDatasetError);
    EXPECT_EQ(U->Params()->Count(), 0);
    EXPECT_EQ(U->DBFlags(), 0);
    // Empty names.
    auto E = NewProc("");
    try {
        E->ExecProc();
        FAIL();
    } catch (const vcl::EDatabaseError& X) {
        EXPECT_STREQ(X.what(), SSlxNoStoredProcName);
    }
    // Parameters discovered before the procedure changed: the call fails.
    auto C = NewProc("one");
    C->Prepare();
    // The parameter list with its single entry outlives UnPrepare. The procedure is then replaced
    // by one with two inputs, so the call is written with one argument too few and the server
    // rejects it.
    C->UnPrepare();
    Exec("drop procedure one");
    Exec("create procedure one(in a integer, in b integer) begin end");
    C->ParamByName("a")->SetAsInteger(1);
    EXPECT_THROW(C->ExecProc(), ESolenDatasetError);
    EXPECT_FALSE(C->Prepared());
    EXPECT_EQ(C->DBFlags(), 0);
}

TEST_F(SlxAsaDSStoredProcTest, CopyParamsDiscoversWithoutPreparing) {
    Exec("create procedure two(in a integer, out b varchar(10)) begin set b = 'x'; end");
    auto P = NewProc("two");
    auto Dest = vcl::MakeOwned<TSolenParams>(nullptr);
    // Discovery fills the procedure's own list as well as the destination, yet leaves nothing
    // prepared and no flag set.
    P->CopyParams(Dest.get());
    EXPECT_EQ(Dest->Count(), 2);
    EXPECT_EQ(P->Params()->Count(), 2);
    EXPECT_FALSE(P->Prepared());
    EXPECT_EQ(P->DBFlags(), 0);
    // Renaming clears what was discovered.
    P->SetStoredProcName("other");
    EXPECT_EQ(P->Params()->Count(), 0);
    EXPECT_TRUE(P->SQL()->Text().empty());
}

}  // namespace
