// Field values at their edges on the real road: empty byte values read as
// empty byte arrays, and unsigned columns refuse values outside their range.
#include <gtest/gtest.h>
#include <string>

#include "support/sqlany/AsaSqlFixture.h"

namespace {

using namespace slx;
using slxtest::AsaSqlFixture;

class AsaSQLFieldsEdgeValuesTest : public AsaSqlFixture {};

TEST_F(AsaSQLFieldsEdgeValuesTest, EmptyByteValuesReadAsEmptyArrays) {
    Exec(
        "create table eb (id integer primary key, lb long binary, bn binary(10), lv long varchar)");
    // zeroblob(0) is a value that is present but has no bytes, in contrast to the nulls of the
    // second row. The empty text stands beside it to show that texts stay texts.
    Exec("insert into eb values (1, zeroblob(0), zeroblob(0), '')");
    Exec("insert into eb values (2, null, null, null)");
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenRead("select lb, bn, lv from eb order by id"));
    // Fields 0 and 1 are the long and the fixed byte column, which store their values differently
    // but must read alike.
    for (int Field : {0, 1}) {
        SCOPED_TRACE(Field);
        EXPECT_FALSE(S->IsFieldNull(vcl::Variant(Field)));
        const vcl::Variant V = S->GetFieldValue(vcl::Variant(Field));
        // Stops here if the value is no array, because the bound asked for next exists only for
        // arrays.
        ASSERT_TRUE(vcl::VarIsArray(V)) << "read as " << vcl::VarToStr(V);
        // Counted from 0, a high bound of -1 means no elements.
        EXPECT_EQ(vcl::VarArrayHighBound(V, 1), -1);
    }
    EXPECT_EQ(vcl::VarToStr(S->GetFieldValue(vcl::Variant(2))), "");
    // A null byte value stays null.
    ASSERT_TRUE(S->Next());
    for (int Field : {0, 1, 2})
        EXPECT_TRUE(S->IsFieldNull(vcl::Variant(Field))) << Field;
    for (int Field : {0, 1})
        EXPECT_TRUE(vcl::VarIsNull(S->GetFieldValue(vcl::Variant(Field)))) << Field;
}

TEST_F(AsaSQLFieldsEdgeValuesTest, UnsignedFieldRefusesValuesOutOfItsRange) {
    Exec("create table uu (id integer primary key, u unsigned int, b unsigned bigint)");
    Exec("insert into uu values (1, 1, 1)");
    auto S = NewSQL(true);
    ASSERT_TRUE(S->OpenWrite("select id, u, b from uu"));
    // 4294967296 is one more than an unsigned 32-bit column can hold, and 1e20 lies above the
    // unsigned 64-bit maximum of about 1.8e19. The last entry is negative and arrives as a double,
    // so the range check must cover floating-point input too.
    const struct {
        const char* Field;
        vcl::Variant Value;
        const char* Text;
    } Cases[] = {
        {"u", vcl::Variant(-1), "-1"},
        {"u", vcl::Variant(int64_t(4294967296)), "4294967296"},
        {"b", vcl::Variant(int64_t(-5)), "-5"},
        {"b", vcl::Variant(1e20), "1E20"},
        {"u", vcl::Variant(-0.5e10), "-5000000000"},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Text);
        try {
            S->SetFieldValue(vcl::Variant(K.Field), K.Value);
            ADD_FAILURE() << "stored " << vcl::VarToStr(S->GetFieldValue(vcl::Variant(K.Field)));
        } catch (const EAsaException& E) {
            // The message must name both the refused value and the quoted column, so the user can
            // find the wrong input.
            EXPECT_NE(E.Message().find(vcl::VarToStr(K.Value)), std::string::npos) << E.Message();
            EXPECT_NE(E.Message().find(std::string("\"") + K.Field + "\""), std::string::npos)
                << E.Message();
        }
        // The check has to come before the write: the slot still holds the 1 that was inserted,
        // with no part of the refused value in it.
        EXPECT_EQ(vcl::VarToStr(S->GetFieldValue(vcl::Variant(K.Field))), "1")
            << "the field keeps its value";
    }
    // The edges themselves fit.
    S->SetFieldValue(vcl::Variant("u"), vcl::Variant(int64_t(0)));
    // This is the largest value an int64_t can carry.
    S->SetFieldValue(vcl::Variant("b"), vcl::Variant(int64_t(9223372036854775807)));
    ASSERT_TRUE(S->Modify()) << S->GetLastError();
    S->Close();
    // Reads the row back with a new query, which proves what was stored in the table and not just
    // what the record buffer held.
    EXPECT_EQ(Query("select u, b from uu"), (std::vector<std::string>{"0|9223372036854775807"}));
}

}  // namespace
