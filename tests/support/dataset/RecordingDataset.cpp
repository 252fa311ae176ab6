// The recording dataset and its rig: a dataset over the recording statement.
#include "support/dataset/RecordingDataset.h"

#include <cstring>

namespace slxtest {

using namespace slx;

// Supplies a dataset with a recording statement and converts values between its record buffer and
// the field buffers. The dataset writes to the statement's own log, so calls on both appear in one
// order, and Sql() relies on the statement type created here. The two conversions are not mirror
// images: reading also handles dates, booleans and binary, while writing covers strings and plain
// numbers. TDatasetRig joins a session to such a dataset, and IntRows fills its statement.
TSolenSQL* TRecordingDataset::CreateSolenSQL() {
    auto* S = vcl::Create<TRecordingSQL>(this);
    S->Record("CreateSolenSQL");
    return S;
}

void TRecordingDataset::RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) {
    if (RecordConversions)
        Sql()->Record("RecBufToField(" + Def->Name() + ")");
    switch (Def->FieldType()) {
        case stDate:
        case stTime: {
            double D;
            std::memcpy(&D, RecBuf, 8);
            // Splits the double into a day number and milliseconds since midnight; a fraction of
            // 0.25 gives a Time of 21600000.
            const vcl::TTimeStamp TS = vcl::DateTimeToTimeStamp(D);
            const int32_t V = Def->FieldType() == stDate ? TS.Date : TS.Time;
            std::memcpy(Buffer, &V, 4);
            break;
        }
        case stDateTime: {
            double D;
            std::memcpy(&D, RecBuf, 8);
            const double MS = vcl::TimeStampToMSecs(vcl::DateTimeToTimeStamp(D));
            std::memcpy(Buffer, &MS, 8);
            break;
        }
        case stBoolean: {
            const int16_t B = RecBuf[0] ? 1 : 0;
            std::memcpy(Buffer, &B, 2);
            break;
        }
        case stBinary:
            // Size counts a two-byte prefix that is not passed on: a Size of 12 copies 10 bytes.
            // It must be at least 2, or the subtraction wraps to a huge length.
            std::memcpy(Buffer, RecBuf + 2, size_t(Def->Size() - 2));
            break;
        case stMemo:
        case stBlob:
        case stUnknown:
            break;
        default:
            std::memcpy(Buffer, RecBuf, size_t(Def->Size()));
            break;
    }
}

void TRecordingDataset::FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) {
    if (RecordConversions)
        Sql()->Record("FieldToRecBuf(" + Def->Name() + ")");
    switch (Def->FieldType()) {
        case stString: {
            // Size includes the terminator, so longer text is cut to Size - 1 bytes. With Size 11,
            // "abc" gives N = 3 and the other 8 bytes are zeroed, leaving no remains of an older
            // value.
            const size_t N = strnlen(static_cast<const char*>(Buffer), size_t(Def->Size() - 1));
            std::memcpy(RecBuf, Buffer, N);
            std::memset(RecBuf + N, 0, size_t(Def->Size()) - N);
            break;
        }
        case stInteger:
        case stInt64:
        case stFloat:
        case stCurrency:
            std::memcpy(RecBuf, Buffer, size_t(Def->Size()));
            break;
        default:
            break;
    }
}

TDatasetRig::TDatasetRig() {
    Session = vcl::Create<TRecordingSession>(nullptr);
    Dataset = vcl::Create<TRecordingDataset>(nullptr);
    Dataset->SetSession(Session);
}

TDatasetRig::~TDatasetRig() {
    // The dataset refers to the session, so it goes first. A test that frees either one itself
    // must set the pointer to null.
    if (Dataset)
        Dataset->Free();
    if (Session)
        Session->Free();
}

void TDatasetRig::IntRows(int Rows, int Columns) {
    Sql()->Columns.clear();
    Sql()->Rows.clear();
    for (int C = 0; C < Columns; ++C)
        Sql()->Columns.push_back({std::string(1, char('a' + C)), stInteger, 4});
    for (int R = 0; R < Rows; ++R) {
        TFakeRow Row;
        // Each column is offset by 100, so a value tells its place: the third row holds 3 in "a"
        // and 103 in "b".
        for (int C = 0; C < Columns; ++C)
            Row.push_back(vcl::Variant(R + 1 + 100 * C));
        Sql()->Rows.push_back(Row);
    }
}

}  // namespace slxtest
