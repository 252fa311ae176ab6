// A test dataset behind TSolenDataset: its statement is a TRecordingSQL, and
// its three driver operations (CreateSolenSQL, RecBufToField, FieldToRecBuf)
// are recorded in the statement's call log in order.
#pragma once

#include "dataset/SlxBasDS.h"
#include "support/core/RecordingSQL.h"

namespace slxtest {

class TRecordingDataset : public slx::TSolenCustomDataset {
public:
    using slx::TSolenCustomDataset::TSolenCustomDataset;
    std::string ClassName() const override { return "TRecordingDataset"; }

    TRecordingSQL* Sql() const { return static_cast<TRecordingSQL*>(SolenSQL()); }
    // Record RecBufToField and FieldToRecBuf calls (off by default: reads are many).
    bool RecordConversions = false;

    // Test access to protected parts.
    using slx::TSolenDataset::AllocRecordBuffer;
    using slx::TSolenDataset::FreeRecordBuffer;
    using slx::TSolenDataset::GetParamValues;
    using slx::TSolenDataset::GetRecord;
    using slx::TSolenDataset::InitRecord;
    using slx::TSolenDataset::RestoreState;
    using slx::TSolenDataset::SetDBFlag;
    using slx::TSolenDataset::SetQuery;
    using slx::TSolenDataset::SetTempState;

protected:
    slx::TSolenSQL* CreateSolenSQL() override;
    // Fixed-size values are byte copies; the fake keeps dates as doubles, so
    // date and time fields take the day number and the milliseconds.
    void RecBufToField(slx::TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) override;
    void FieldToRecBuf(slx::TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) override;
};

// A recording session and a recording dataset on it; the dataset is freed
// first unless a test frees it itself.
struct TDatasetRig {
    TDatasetRig();
    ~TDatasetRig();
    TDatasetRig(const TDatasetRig&) = delete;
    TDatasetRig& operator=(const TDatasetRig&) = delete;

    TRecordingSession* Session = nullptr;
    TRecordingDataset* Dataset = nullptr;
    TRecordingSQL* Sql() const { return Dataset->Sql(); }
    // Integer columns "a", "b", ... holding Rows rows of 1, 2, 3 ...
    void IntRows(int Rows, int Columns = 1);
};

}  // namespace slxtest
