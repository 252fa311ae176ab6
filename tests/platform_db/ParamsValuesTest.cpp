// Framework parameters: lookup by name, kinds by name, values and their data
// types, copying, and the update error of the provider interface.
#include "support/platform_db/DbFixture.h"

namespace dbtest {
namespace {

TEST(ParamsValuesTest, ParametersAreFoundByNameWithoutRegardToCase) {
    TParams P;
    TParam* A = P.CreateParam(ftInteger, "Alpha", ptInput);
    TParam* B = P.CreateParam(ftString, "beta", ptOutput);
    // Repeated names are allowed and counted, but a lookup returns the earliest match, which here
    // is A whatever the case of the name.
    P.CreateParam(ftUnknown, "ALPHA", ptResult);  // a repeat: the first one wins
    EXPECT_EQ(P.Count(), 3);
    EXPECT_EQ(P.ParamByName("ALPHA"), A);
    EXPECT_EQ(P.FindParam("Beta"), B);
    EXPECT_EQ(P.FindParam("gamma"), nullptr);
    ExpectDbError([&] { P.ParamByName("gamma"); }, "Parameter 'gamma' not found");
    EXPECT_EQ(B->Index(), 1);
    EXPECT_EQ(B->Collection(), &P);
    // Valid indexes are 0 to 2, so 3 is just past the end and raises instead of returning null.
    EXPECT_THROW(P.Items(3), EListError);
    // Freeing a parameter also takes it out of its collection, so the count drops and B must not
    // be used again.
    B->Free();
    EXPECT_EQ(P.Count(), 2);
}

// Each value is given to a new untyped parameter, since a type taken from one value would stay for
// the next.
TEST(ParamsValuesTest, AValueBindsAndGivesAnUntypedParameterItsType) {
    struct Case {
        Variant Value;
        TFieldType Type;
    } Cases[] = {{Variant(5), ftInteger},
                 {Variant(short(5)), ftSmallint},
                 {Variant(5LL), ftLargeint},
                 {Variant(2.5), ftFloat},
                 {Variant("x"), ftString},
                 {Variant(true), ftBoolean},
                 {Variant(TDateTime(2)), ftDateTime},
                 {Variant(Currency::FromScaled(1)), ftCurrency},
                 {Variant::Null(), ftUnknown}};
    for (const Case& C : Cases) {
        TParams P;
        TParam* X = P.CreateParam(ftUnknown, "x", ptInput);
        EXPECT_FALSE(X->Bound());
        X->SetValue(C.Value);
        EXPECT_EQ(X->DataType(), C.Type) << VarTypeAsText(C.Value.VarType());
        // Null counts as bound too. It gives no type, though, so the parameter remains ftUnknown.
        EXPECT_TRUE(X->Bound());
        EXPECT_EQ(X->IsNull(), C.Value.IsNull());
    }
    TParams P;
    TParam* Typed = P.CreateParam(ftInteger, "n", ptInput);
    Typed->SetValue(Variant("12"));
    EXPECT_EQ(Typed->DataType(), ftInteger);  // a typed parameter keeps its type
    // Changing the type keeps the value: the text "12" set above now reads as 12.0.
    Typed->SetDataType(ftFloat);
    EXPECT_EQ(Typed->AsFloat(), 12.0);
    Typed->Clear();
    EXPECT_TRUE(Typed->IsNull());
    // Clear removes the value but not the binding, so the parameter is sent as null.
    EXPECT_TRUE(Typed->Bound());
    // Unlike SetValue, the typed setter also replaces the data type, here ftFloat with ftString.
    Typed->SetAsString("abc");
    EXPECT_EQ(Typed->DataType(), ftString);
}

TEST(ParamsValuesTest, AssignCopiesAndAssignValuesMatchesByName) {
    TParams A, B;
    A.CreateParam(ftInteger, "x", ptInput)->SetAsInteger(1);
    A.CreateParam(ftString, "y", ptOutput)->SetAsString("one");
    B.Assign(&A);
    EXPECT_TRUE(B.IsEqual(&A));
    EXPECT_EQ(B.ParamByName("y")->ParamType(), ptOutput);
    TParams C;
    C.CreateParam(ftString, "Y", ptInput)->SetAsString("two");
    C.CreateParam(ftString, "z", ptInput)->SetAsString("dropped");
    // Only values with a matching name are taken over. "Y" sets "y", "z" has no partner and is
    // ignored, and no parameter is added.
    B.AssignValues(&C);
    EXPECT_EQ(B.Count(), 2);
    EXPECT_EQ(B.ParamByName("y")->AsString(), "two");
    EXPECT_FALSE(B.IsEqual(&A));
    // Several names separated by semicolons give an array of values in the order of the names.
    EXPECT_EQ(B.ParamValues("x;y"), VarArrayOf({Variant(1), Variant("two")}));
    B.SetParamValues("x", Variant(9));
    EXPECT_EQ(B.ParamByName("x")->AsInteger(), 9);
    EXPECT_THROW(B.Assign(nullptr), EConvertError);
}

TEST(ParamsValuesTest, ParameterTakesAFieldsNameTypeAndValue) {
    GridFixture F(2, 1);
    F.Data->Open();
    TParams P;
    TParam* X = P.CreateParam(ftUnknown, "", ptInput);
    X->Assign(F.Data->FieldByName("NAME"));
    EXPECT_EQ(X->Name(), "NAME");
    EXPECT_EQ(X->DataType(), ftString);
    EXPECT_EQ(X->AsString(), "n1");
    // The field can only be written in edit mode, while reading it into the parameter needed none.
    F.Data->Edit();
    X->SetValue(Variant(7));
    // The same Assign works the other way round: the parameter's value 7 goes into the field.
    F.Data->FieldByName("ID")->Assign(X);
    EXPECT_EQ(F.Id(), 7);
}

TEST(ParamsValuesTest, UpdateErrorKeepsTheOriginalException) {
    GridFixture F(1, 1);
    // The earlier error carries code -5, which must come back as PreviousError of the new one.
    EUpdateError Prev("earlier", "", -5, 0, nullptr);
    EUpdateError E =
        F.Data->PSGetUpdateException(std::make_exception_ptr(EConvertError("bad value")), &Prev);
    EXPECT_EQ(E.Message(), "bad value");
    // An EConvertError has no database error code, so 0 is reported.
    EXPECT_EQ(E.ErrorCode(), 0);
    EXPECT_EQ(E.PreviousError(), -5);
    ASSERT_TRUE(E.OriginalException());
    // Rethrowing shows that the original type is kept, not just its message.
    EXPECT_THROW(std::rethrow_exception(E.OriginalException()), EConvertError);
    EXPECT_EQ(F.Data->PSGetUpdateException(std::make_exception_ptr(EDatabaseError("x")), nullptr)
                  .PreviousError(),
              0);
    // The base dataset reports that it did not apply the update, which leaves the work to the
    // caller; executing a command, by contrast, is an error.
    EXPECT_FALSE(F.Data->PSUpdateRecord(ukModify, F.Data.get()));
    ExpectDbError([&] { F.Data->PSExecute(); },
                  "People: The dataset does not support executing commands for a provider");
    TIndexDef Order;
    Order.SetFields("a;c");
    Order.SetDescFields("b");
    TIndexDef Copy;
    // The plain and the descending field lists are separate values, and Assign has to copy both.
    Copy.Assign(&Order);
    EXPECT_EQ(Copy.Fields(), "a;c");
    EXPECT_EQ(Copy.DescFields(), "b");
}

}  // namespace
}  // namespace dbtest
