// The headless grid link: what a grid would show after each notification.
#include "platform/db/DBGrids.h"

#include "platform/vcl/ScopeExit.h"

namespace vcl {

// Keeps a text record of what a grid would show. Notifications that can alter the visible rows are
// logged and then followed by a full Paint, while edit-state changes and browse-mode checks are
// only logged. The log grows until it is cleared.
void TGridDataLink::Note(const std::string& What) {
    FLog.push_back(What);
}

void TGridDataLink::Paint() {
    FRows.clear();
    FRow = -1;
    if (!Active())
        return;
    TDataSet* D = DataSet();
    const int Old = ActiveRecord();
    // Reading a row moves the dataset's own active record, so the guard puts it back even when a
    // field's AsString throws.
    TScopeExit Restore([this, Old] { SetActiveRecord(Old); });
    int N = RecordCount();
    for (int I = 0; I < N; ++I) {
        SetActiveRecord(I);
        std::string Row;
        if (FColumns.empty()) {
            for (int F = 0; F < D->FieldCount(); ++F) {
                if (F)
                    Row += "|";
                Row += D->Fields()->Fields(F)->AsString();
            }
        } else {
            for (size_t F = 0; F < FColumns.size(); ++F) {
                if (F)
                    Row += "|";
                Row += D->FieldByName(FColumns[F])->AsString();
            }
        }
        FRows.push_back(Row);
    }
    // Old is already relative to the window and so matches FRows; an active link without records
    // gets -1 too.
    FRow = N > 0 ? Old : -1;
}

void TGridDataLink::ActiveChanged() {
    Note("ActiveChanged");
    Paint();
}

void TGridDataLink::DataSetChanged() {
    Note("DataSetChanged");
    Paint();
}

void TGridDataLink::DataSetScrolled(int Distance) {
    Note("DataSetScrolled(" + IntToStr(Distance) + ")");
    Paint();
}

void TGridDataLink::EditingChanged() {
    Note("EditingChanged");
}

void TGridDataLink::LayoutChanged() {
    Note("LayoutChanged");
    Paint();
}

void TGridDataLink::RecordChanged(TField* Field) {
    Note("RecordChanged(" + (Field ? Field->FieldName() : std::string()) + ")");
    Paint();
}

void TGridDataLink::CheckBrowseMode() {
    Note("CheckBrowseMode");
}

}  // namespace vcl
