// Options of the metadata object and the object list it does not offer.
#include "support/dbexpress/DbxHost.h"

using namespace slxtest;

namespace {

class DbxSlxMetaDataOptionsTest : public DbxMetaDataFixture {};

// The value passed, 77, means nothing to the check: four option numbers answer 0 and the others
// tried, among them -1, answer 5.
TEST_F(DbxSlxMetaDataOptionsTest, SetOptionAcceptsFourOptionsAndChangesNothing) {
    for (int32_t Option : {0, 1, 2, 16})
        EXPECT_EQ(Meta->SetOption(Option, 77), 0) << Option;
    for (int32_t Option : {3, 4, 5, 11, 15, 17, -1})
        EXPECT_EQ(Meta->SetOption(Option, 1), 5) << Option;
}

TEST_F(DbxSlxMetaDataOptionsTest, GetOptionAnswers) {
    struct Case {
        int32_t Option;
        int32_t MaxLength;
        dbx::SQLResult Result;
        std::vector<uint8_t> Written;  // the bytes that changed, from the start
        int16_t Length;                // -1: not written
    };
    // Result 0 doesn't promise that something was written: option 11 fills one byte when MaxLength
    // is 1, but with 2 it succeeds and leaves both the place and the length alone. Options 0 to 3
    // write a zero byte and yet report length 0.
    const Case Cases[] = {
        {0, 8, 0, {0}, 0},  {1, 8, 0, {0}, 0},  {2, 8, 0, {0}, 0},  {3, 8, 0, {0}, 0},
        {5, 8, 0, {1}, 1},  {13, 8, 0, {1}, 1}, {14, 8, 0, {1}, 1}, {15, 8, 0, {0}, 1},
        {11, 1, 0, {0}, 1}, {11, 2, 0, {}, -1}, {6, 8, 5, {}, -1},  {7, 8, 5, {}, -1},
        {8, 8, 5, {}, -1},  {9, 8, 5, {}, -1},  {10, 8, 5, {}, -1}, {12, 8, 5, {}, -1},
        {16, 8, 5, {}, -1}, {40, 8, 5, {}, -1},
    };
    for (const Case& K : Cases) {
        // The filler 0xAA differs from the expected values 0 and 1, so comparing all eight bytes
        // shows exactly which were written.
        std::vector<uint8_t> Place(8, 0xAA);
        int16_t Len = -1;
        EXPECT_EQ(Meta->GetOption(K.Option, Place.data(), K.MaxLength, &Len), K.Result) << K.Option;
        std::vector<uint8_t> Expected(8, 0xAA);
        std::copy(K.Written.begin(), K.Written.end(), Expected.begin());
        EXPECT_EQ(Place, Expected) << K.Option;
        EXPECT_EQ(Len, K.Length) << K.Option;
    }
}

TEST_F(DbxSlxMetaDataOptionsTest, IsolationIsTheConnections) {
    for (int32_t Level : {0, 1, 2, 3}) {
        ASSERT_EQ(Conn()->SetOption(dbx::eConnTxnIsoLevel, Level), 0);
        // The two start out different, so a pair of calls that wrote nothing could not pass as
        // equal.
        int32_t Got = -1, FromConnection = -2;
        int16_t Len = 0;
        EXPECT_EQ(Meta->GetOption(dbx::eMetaTransactionIsoLevel, &Got, 4, &Len), 0);
        EXPECT_EQ(Conn()->GetOption(dbx::eConnTxnIsoLevel, &FromConnection, 4, &Len), 0);
        EXPECT_EQ(Got, FromConnection);
        EXPECT_EQ(Got, Level);
    }
}

TEST_F(DbxSlxMetaDataOptionsTest, ObjectListIsNotOffered) {
    // Non-null at the start, to show that the refusal also clears the host's pointer.
    dbx::ISQLCursor* Cur = reinterpret_cast<dbx::ISQLCursor*>(1);
    EXPECT_EQ(Meta->getObjectList(0, &Cur), 5);
    EXPECT_EQ(Cur, nullptr);
}

}  // namespace
