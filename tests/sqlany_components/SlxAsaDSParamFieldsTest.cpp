// A parameter that takes a master field's value (the master/detail road):
// byte and blob fields give exactly their content, zero bytes included.
#include <gtest/gtest.h>

#include "support/sqlany_components/AsaDatasetFixture.h"

namespace {

using namespace slx;
using slxtest::AsaDatasetFixture;

// Assigns dataset fields to a parameter and compares the bytes it then holds with the bytes stored
// in the table. The contents hold zero bytes at the start, in the middle and as padding, so
// treating them as zero-terminated text would cut them short.
class SlxAsaDSParamFieldsTest : public AsaDatasetFixture {};

// Copies the parameter's byte array into a string by length, so zero bytes survive. A null gives
// an empty string, and the array is unlocked only after the copy.
std::string ParamBytes(const TSolenParam& P) {
    vcl::Variant V = P.GetAsByteArray();
    if (V.IsNull())
        return std::string();
    // The array counts from 0, so its length is the high bound plus 1.
    const int N = vcl::VarArrayHighBound(V, 1) + 1;
    std::string S(static_cast<const char*>(vcl::VarArrayLock(V)), size_t(N));
    vcl::VarArrayUnlock(V);
    return S;
}

TEST_F(SlxAsaDSParamFieldsTest, ByteAndBlobFieldsGiveTheirRealContent) {
    Exec("create table m (id integer primary key, code binary(6), data long binary)");
    SqliteExec(
        "insert into m values (1, x'000102000304', x'00ff0000aa');"
        "insert into m values (2, x'41', x'')");
    auto D = NewDataset("select id, code, data from m order by id");
    D->Open();
    const struct {
        const char* Field;
        std::string Row1, Row2;
    } Cases[] = {
        {"code", std::string("\0\1\2\0\3\4", 6), std::string("A\0\0\0\0\0", 6)},
        {"data", std::string("\0\xff\0\0\xaa", 5), std::string()},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Field);
        D->First();
        auto Params = vcl::MakeOwned<TSolenParams>(nullptr);
        TSolenParam* P = Params->CreateParam(C.Field);
        P->AssignField(D->FieldByName(C.Field));
        EXPECT_EQ(ParamBytes(*P), C.Row1);
        D->Next();
        // The same parameter is assigned again, so the first row's content must be replaced
        // completely: the five bytes of data give way to none.
        P->AssignField(D->FieldByName(C.Field));
        EXPECT_EQ(ParamBytes(*P), C.Row2);
    }
}

}  // namespace
