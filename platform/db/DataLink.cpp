// Data sources and data links: state and record notifications, the link's
// window of the dataset's ring.
#include "platform/db/DataLink.h"

#include "platform/vcl/ScopeExit.h"

namespace vcl {

// ---------------------------------------------------------------- TDataSource

TDataSource::~TDataSource() {
    // Deleted without Free().
    std::vector<TDataLink*> Links;
    // Emptying the member first means that code reached through UpdateState finds a source without
    // links, not the list being walked.
    Links.swap(FDataLinks);
    for (TDataLink* L : Links) {
        // Must come before UpdateState, which turns the link inactive because it finds no source.
        L->FDataSource = nullptr;
        L->UpdateState();
    }
    if (FDataSet) {
        TDataSet* D = FDataSet;
        FDataSet = nullptr;
        // An exception leaving a destructor would end the program, so a failure to unregister is
        // dropped.
        try {
            D->UnregisterDataSource(this);
        } catch (...) {
        }
    }
}

void TDataSource::BeforeDestruction() {
    Destroying();
    // Each call takes the link out of FDataLinks through RemoveDataLink, which is what ends the
    // loop.
    while (!FDataLinks.empty())
        FDataLinks.back()->SetDataSource(nullptr);
    SetDataSet(nullptr);
    TComponent::BeforeDestruction();
}

// Climbs from a dataset to the source it follows, then to that source's dataset, until it meets
// this source or the chain ends. A null dataset gives false.
bool TDataSource::IsLinkedTo(TDataSet* ADataSet) const {
    while (ADataSet) {
        TDataSource* S = ADataSet->GetDataSource();
        if (!S)
            break;
        if (S == this)
            return true;
        ADataSet = S->DataSet();
    }
    return false;
}

void TDataSource::SetDataSet(TDataSet* ADataSet) {
    if (ADataSet == FDataSet)
        return;
    // Checked before anything changes, so a refused dataset leaves the present connection in
    // place.
    if (IsLinkedTo(ADataSet))
        DatabaseError(SCircularDataLink, this);
    if (FDataSet)
        FDataSet->UnregisterDataSource(this);
    FDataSet = ADataSet;
    if (FDataSet)
        FDataSet->RegisterDataSource(this);
    UpdateState();
}

void TDataSource::SetEnabled(bool Value) {
    FEnabled = Value;
    UpdateState();
}

void TDataSource::Edit() {
    if (FAutoEdit && FState == dsBrowse && FDataSet)
        FDataSet->Edit();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

void TDataSource::UpdateState() {
    TDataSetState S = FDataSet && FEnabled ? FDataSet->State() : dsInactive;
    // A dataset that is still opening shows nothing yet.
    if (S == dsOpening)
        S = dsInactive;
    if (S == FState)
        return;
    // Stored before the links are told, because they read State() to work out their own flags.
    FState = S;
    // Walks a copy, since a handler that adds or removes a link changes FDataLinks during the
    // loop.
    std::vector<TDataLink*> Links = FDataLinks;
    for (TDataLink* L : Links)
        L->DataEvent(deUpdateState, 0);
    if (FOnStateChange)
        FOnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (FState == dsInactive)
        return;
    std::vector<TDataLink*> Links = FDataLinks;
    for (TDataLink* L : Links)
        L->DataEvent(Event, Info);
    // The source's own handlers run after its links. Only deFieldChange names a field; the wider
    // changes pass null.
    switch (Event) {
        case deFieldChange:
            if (FOnDataChange)
                FOnDataChange(this, reinterpret_cast<TField*>(Info));
            break;
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange:
            if (FOnDataChange)
                FOnDataChange(this, nullptr);
            break;
        case deUpdateRecord:
            if (FOnUpdateData)
                FOnUpdateData(this);
            break;
        default:
            break;
    }
}

void TDataSource::AddDataLink(TDataLink* Link) {
    FDataLinks.push_back(Link);
    // The link takes on the source's state before the dataset recounts the buffers its links want.
    Link->UpdateState();
    if (FDataSet)
        FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
    for (auto It = FDataLinks.begin(); It != FDataLinks.end(); ++It)
        if (*It == Link) {
            FDataLinks.erase(It);
            break;
        }
    if (FDataSet)
        FDataSet->UpdateBufferCount();
}

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink() {
    // Freed without Free(): leave the source without notifications.
    if (!FDataSource)
        return;
    TDataSource* S = FDataSource;
    FDataSource = nullptr;
    try {
        S->RemoveDataLink(this);
    } catch (...) {
    }
}

void TDataLink::BeforeDestruction() {
    SetDataSource(nullptr);
    TPersistent::BeforeDestruction();
}

void TDataLink::SetDataSource(TDataSource* ADataSource) {
    if (ADataSource == FDataSource)
        return;
    if (FDataSource) {
        TDataSource* Old = FDataSource;
        FDataSource = nullptr;
        Old->RemoveDataLink(this);
        // With no source the link goes inactive and its window returns to 0, so nothing of the old
        // dataset's position carries over to the new one.
        UpdateState();
    }
    FDataSource = ADataSource;
    if (FDataSource)
        FDataSource->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool Value) {
    FReadOnly = Value;
    UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
    if (Value < 1)
        Value = 1;
    if (Value == FBufferCount)
        return;
    FBufferCount = Value;
    if (!FActive)
        return;
    // The window is fitted to the present ring first and again after the dataset has recounted, as
    // the ring's size may have changed in between.
    UpdateRange();
    DataSet()->UpdateBufferCount();
    UpdateRange();
}

int TDataLink::ActiveRecord() const {
    TDataSet* D = DataSet();
    if (!D || FDataSource->State() == dsSetKey)
        return 0;
    // Turns a ring index into a window index: active record 7 in a window starting at 5 gives 2.
    return D->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int Value) {
    TDataSet* D = DataSet();
    if (!D || FDataSource->State() == dsSetKey)
        return;
    // Moves the dataset's active record for every link and without a range check, so code that
    // only wants to read a row must restore the old value.
    D->FActiveRecord = Value + FFirstRecord;
}

int TDataLink::RecordCount() const {
    TDataSet* D = DataSet();
    if (!D)
        return 0;
    // With 10 records in the ring, a window of 3 starting at 6 has 4 left and reports 3; starting
    // at 8 it reports 2.
    int N = D->FRecordCount - FFirstRecord;
    if (N > FBufferCount)
        N = FBufferCount;
    return N < 0 ? 0 : N;
}

bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    // The answer is the state reached, not the request: it stays false when AutoEdit is off or the
    // link is read-only.
    return FEditing;
}

void TDataLink::UpdateRecord() {
    // While set, field and record changes caused by UpdateData do not come back to this link as
    // RecordChanged.
    FUpdating = true;
    TScopeExit Reset([this] { FUpdating = false; });
    UpdateData();
}

void TDataLink::UpdateRange() {
    TDataSet* D = DataSet();
    if (!D)
        return;
    // Min and Max bound the window's start so that it holds the active record and, where possible,
    // stays inside the ring. With active record 7, a window of 3 and a ring of 8, both are 5, so a
    // start of 0 becomes 5.
    int Min = D->FActiveRecord - FBufferCount + 1;
    if (Min < 0)
        Min = 0;
    int Max = D->FBufferCount - FBufferCount;
    if (Max < 0)
        Max = 0;
    if (Max > D->FActiveRecord)
        Max = D->FActiveRecord;
    if (FFirstRecord < Min)
        FFirstRecord = Min;
    if (FFirstRecord > Max)
        FFirstRecord = Max;
}

void TDataLink::SetActive(bool Value) {
    if (FActive == Value)
        return;
    FActive = Value;
    // The window is settled before ActiveChanged, so an override can already read records through
    // it.
    if (Value)
        UpdateRange();
    else
        FFirstRecord = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
    if (FEditing == Value)
        return;
    FEditing = Value;
    EditingChanged();
}

void TDataLink::UpdateState() {
    // Activity comes first because the editing flag below depends on FActive.
    SetActive(FDataSource && FDataSource->State() != dsInactive);
    TDataSetState S = FDataSource ? FDataSource->State() : dsInactive;
    SetEditing(FActive && (S == dsEdit || S == dsInsert || S == dsSetKey) && !FReadOnly);
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive)
        return;
    switch (Event) {
        case deFieldChange:
        case deRecordChange:
            if (!FUpdating)
                RecordChanged(reinterpret_cast<TField*>(Info));
            break;
        case deDataSetChange:
        case deDataSetScroll:
        case deLayoutChange: {
            // Info of a scroll: how far the ring's records moved; the window
            // follows them and then moves just enough to hold the active record.
            int Count = 0;
            if (FDataSource->State() != dsSetKey) {
                int Active = DataSet()->FActiveRecord;
                // Example: a window of 3 starts at 2, the active record is 4 and Info is -1. First
                // becomes 1 and Last 3, so Count is 1 and the window starts at 2 again;
                // DataSetScrolled receives 1, not -1.
                int First = FFirstRecord + (Event == deDataSetScroll ? int(Info) : 0);
                int Last = First + FBufferCount - 1;
                if (Active > Last)
                    Count = Active - Last;
                else if (Active < First)
                    Count = Active - First;
                FFirstRecord = First + Count;
            }
            if (Event == deDataSetChange)
                DataSetChanged();
            else if (Event == deDataSetScroll)
                DataSetScrolled(Count);
            else
                LayoutChanged();
            break;
        }
        case deUpdateRecord:
            UpdateRecord();
            break;
        case deCheckBrowseMode:
            CheckBrowseMode();
            break;
        case deFocusControl:
            FocusControl(reinterpret_cast<TField**>(Info));
            break;
        default:
            break;
    }
}

}  // namespace vcl
