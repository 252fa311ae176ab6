// Data sources and data links: how controls (and detail datasets) follow a
// dataset's records and state. A link sees a window of BufferCount records
// of the dataset's ring; the ring holds as many as the largest link asks for.
#pragma once

#include <vector>

#include "platform/db/DataSet.h"

namespace vcl {

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* AOwner) : TComponent(AOwner) {}
    ~TDataSource() override;
    void BeforeDestruction() override;

    TDataSet* DataSet() const { return FDataSet; }
    // SCircularDataLink when ADataSet is linked to this source already.
    void SetDataSet(TDataSet* ADataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool Value) { FAutoEdit = Value; }
    // The dataset's state; dsInactive without a dataset or when disabled.
    TDataSetState State() const { return FState; }
    // True when DataSet's chain of data sources leads back to this one.
    bool IsLinkedTo(TDataSet* ADataSet) const;
    void Edit();  // the dataset's Edit when AutoEdit and browsing

    const TNotifyEvent& OnStateChange() const { return FOnStateChange; }
    void SetOnStateChange(TNotifyEvent Value) { FOnStateChange = std::move(Value); }
    const std::function<void(TObject*, TField*)>& OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(std::function<void(TObject*, TField*)> Value) {
        FOnDataChange = std::move(Value);
    }
    const TNotifyEvent& OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TNotifyEvent Value) { FOnUpdateData = std::move(Value); }

    int LinkCount() const { return int(FDataLinks.size()); }
    TDataLink* Links(int Index) const { return FDataLinks[size_t(Index)]; }
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent Event, intptr_t Info);
    void AddDataLink(TDataLink* Link);
    void RemoveDataLink(TDataLink* Link);
    void UpdateState();

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FDataLinks;
    TNotifyEvent FOnStateChange;
    std::function<void(TObject*, TField*)> FOnDataChange;
    TNotifyEvent FOnUpdateData;
};

// Base of every link; descendants override the notifications.
class TDataLink : public TPersistent {
public:
    TDataLink() = default;
    ~TDataLink() override;
    void BeforeDestruction() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* ADataSource);
    TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // Records this link wants to see at once (1 for a single-record control).
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int Value);
    // The dataset's active record as an index into this link's window.
    int ActiveRecord() const;
    void SetActiveRecord(int Value);
    // Records of the window that hold data.
    int RecordCount() const;
    bool Edit();  // puts the dataset into edit mode (through the source); answers Editing
    void UpdateRecord();

protected:
    friend class TDataSource;
    friend class TDataSet;
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int Distance) {
        (void)Distance;
        DataSetChanged();
    }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField** Field) { (void)Field; }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* Field) { (void)Field; }
    virtual void UpdateData() {}
    virtual void DataEvent(TDataEvent Event, intptr_t Info);
    int FirstRecord() const { return FFirstRecord; }

private:
    void SetActive(bool Value);
    void UpdateState();
    // Keeps the active record inside this link's window of the ring.
    void UpdateRange();
    void SetEditing(bool Value);

    TDataSource* FDataSource = nullptr;
    int FFirstRecord = 0;
    int FBufferCount = 1;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
};

}  // namespace vcl
