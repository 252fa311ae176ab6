// A headless grid: a data link with a settable BufferCount that records the
// rows it can see after every notification, as a grid would paint them.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DataLink.h"

namespace vcl {

class TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(int Rows = 1) { SetBufferCount(Rows); }

    // Visible rows: one entry per record of the window, each the fields'
    // AsString joined by "|" (the Fields of Columns only, when set).
    const std::vector<std::string>& Rows() const { return FRows; }
    // The active record's index in Rows, -1 when inactive.
    int Row() const { return FRow; }
    // Notifications received, e.g. "ActiveChanged", "DataSetScrolled(-1)".
    const std::vector<std::string>& Log() const { return FLog; }
    void ClearLog() { FLog.clear(); }
    void SetColumns(const std::vector<std::string>& FieldNames) { FColumns = FieldNames; }
    // Reads the window again (a repaint).
    void Paint();

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int Distance) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;
    void CheckBrowseMode() override;

private:
    void Note(const std::string& What);
    std::vector<std::string> FRows;
    std::vector<std::string> FLog;
    std::vector<std::string> FColumns;
    int FRow = -1;
};

}  // namespace vcl
