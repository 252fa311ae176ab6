// Procedure calls through the dbExpress command: every input marker gets the
// value of its own parameter whatever order in, out and in/out parameters
// come in, and every output reads back what the procedure computed.
#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

// One parameter of a call: its kind, the input (for in and in/out) and the
// output expected back (for out, in/out and the result).
struct Param {
    int32_t Kind;
    // Out and result rows carry a 0 here that RunCase never passes on; it reads In for in and
    // in/out parameters alone.
    int32_t In;
    int32_t Out;
};

struct ProcCase {
    // Name is passed to prepare as the procedure name, written into the call text and used as the
    // suffix of the test name. It must therefore match the name in Create, be unique among the
    // cases and hold only characters that a test name allows.
    const char* Name;
    const char* Create;
    std::vector<Param> Params;  // in catalog order
};

// The test framework finds this overload by argument type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const ProcCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class DbxSlxProcedureParamsTest : public DbxFixture,
                                  public ::testing::WithParamInterface<ProcCase> {};

constexpr int32_t I = dbx::paramIn, O = dbx::paramOut, IO = dbx::paramInOut, R = dbx::paramResult;

// Runs the case through a stored-procedure command, or through a call text
// whose parameter kinds the host sets itself.
void RunCase(DbxFixture& F, dbx::ISQLCommand* C, const ProcCase& K) {
    for (size_t N = 0; N < K.Params.size(); ++N) {
        const Param& P = K.Params[N];
        // Parameters are numbered from 1, so Params[0] is parameter 1 here and again in
        // getParameter.
        const uint16_t No = uint16_t(N + 1);
        if (P.Kind == I || P.Kind == IO)
            ASSERT_EQ(C->setParameter(No, 0, P.Kind, dbx::fldInt32, 0, 0, 0, 4, &P.In, 0), 0);
        else
            ASSERT_EQ(C->setParameter(No, 0, P.Kind, dbx::fldInt32, 0, 0, 0, 4, nullptr, 1), 0);
    }
    // Cur lives until the end of the function, so the outputs are read while the cursor is still
    // held. For p_sets_out this means b is read although no row of its two result sets was
    // fetched.
    DbxRef<dbx::ISQLCursor> Cur;
    ASSERT_EQ(C->execute(Cur.Out()), 0) << DbxErrorText(C);
    for (size_t N = 0; N < K.Params.size(); ++N) {
        const Param& P = K.Params[N];
        if (P.Kind == I)
            continue;
        // No case expects -999 or a blank flag of -1, so a getParameter that returns 0 without
        // writing its results still fails the checks below.
        int32_t V = -999, Blank = -1;
        ASSERT_EQ(C->getParameter(uint16_t(N + 1), 0, &V, 4, &Blank), 0) << DbxErrorText(C);
        EXPECT_EQ(Blank, 0) << K.Name << " parameter " << N + 1;
        EXPECT_EQ(V, P.Out) << K.Name << " parameter " << N + 1;
    }
    (void)F;
}

TEST_P(DbxSlxProcedureParamsTest, StoredProcedureCommand) {
    const ProcCase& K = GetParam();
    Exec(K.Create);
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    // The option is set before prepare because prepare then receives a bare procedure name and not
    // a statement.
    ASSERT_EQ(C->SetOption(dbx::eCommStoredProc, 1), 0);
    ASSERT_EQ(C->prepare(K.Name, uint16_t(K.Params.size())), 0) << DbxErrorText(C.get());
    RunCase(*this, C.get(), K);
}

TEST_P(DbxSlxProcedureParamsTest, CallTextWithKindsFromTheHost) {
    const ProcCase& K = GetParam();
    Exec(K.Create);
    std::string Text, Args;
    bool Result = false;
    for (const Param& P : K.Params) {
        // The result has no marker between the parentheses; its marker is the one in front of the
        // call. For f_sum the text becomes "? = call f_sum(?,?)", while RunCase still numbers a as
        // 1, b as 2 and the result as 3, so marker order and parameter order differ.
        if (P.Kind == R) {
            Result = true;
            continue;
        }
        Args += Args.empty() ? "?" : ",?";
    }
    Text = (Result ? "? = call " : "call ") + std::string(K.Name) + "(" + Args + ")";
    DbxRef<dbx::ISQLCommand> C = NewCommand(Conn());
    ASSERT_EQ(C->prepare(Text.c_str(), uint16_t(K.Params.size())), 0) << DbxErrorText(C.get());
    RunCase(*this, C.get(), K);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DbxSlxProcedureParamsTest,
    ::testing::Values(
        ProcCase{"p_in_out_inout",
                 "create procedure p_in_out_inout(in a integer, out b integer, inout c integer) "
                 "begin set b = a * 2; set c = c + a; end",
                 {{I, 5, 0}, {O, 0, 10}, {IO, 7, 12}}},
        ProcCase{"p_out_in",
                 "create procedure p_out_in(out b integer, in a integer) begin set b = a + 1; end",
                 {{O, 0, 42}, {I, 41, 0}}},
        ProcCase{"p_inout_in_out",
                 "create procedure p_inout_in_out(inout c integer, in a integer, out b integer) "
                 "begin set b = c * a; set c = c - a; end",
                 {{IO, 9, 6}, {I, 3, 0}, {O, 0, 27}}},
        ProcCase{"p_out_out_in",
                 "create procedure p_out_out_in(out x integer, out y integer, in a integer) "
                 "begin set x = a; set y = -a; end",
                 {{O, 0, 8}, {O, 0, -8}, {I, 8, 0}}},
        ProcCase{"p_in_inout_out_in",
                 "create procedure p_in_inout_out_in(in a integer, inout b integer, "
                 "out c integer, in d integer) begin set c = a * d; set b = b + d; end",
                 {{I, 2, 0}, {IO, 10, 13}, {O, 0, 6}, {I, 3, 0}}},
        ProcCase{"f_sum",
                 "create function f_sum(in a integer, in b integer) returns integer "
                 "begin return a * 10 + b; end",
                 {{R, 0, 42}, {I, 4, 0}, {I, 2, 0}}},
        ProcCase{"p_sets_out",
                 "create procedure p_sets_out(in a integer, out b integer) "
                 "begin set b = a + 100; select a as first_set; select b as second_set; end",
                 {{I, 1, 0}, {O, 0, 101}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
