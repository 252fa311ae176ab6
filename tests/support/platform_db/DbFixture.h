// Fixtures of the framework tests: a people table in the in-memory dataset,
// an event recorder, a grid attached through a data source.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/db/DBGrids.h"
#include "support/platform_db/MemDataSet.h"

namespace dbtest {

// Columns ID (integer) and NAME (string 10); rows ID 1..Count, NAME "n<ID>".
inline void FillPeople(TMemDataSet& D, int Count) {
    D.Columns = {{"ID", ftInteger, 0}, {"NAME", ftString, 10}};
    for (int I = 1; I <= Count; ++I)
        D.AddRow({Variant(I), Variant("n" + IntToStr(I))});
}

// Records the dataset's events by name, in order.
struct EventLog {
    std::vector<std::string> Names;
    void Attach(TDataSet& D) {
        auto Rec = [this](const char* N) { return [this, N](TDataSet*) { Names.push_back(N); }; };
        D.SetBeforeOpen(Rec("BeforeOpen"));
        D.SetAfterOpen(Rec("AfterOpen"));
        D.SetBeforeClose(Rec("BeforeClose"));
        D.SetAfterClose(Rec("AfterClose"));
        D.SetBeforeInsert(Rec("BeforeInsert"));
        D.SetAfterInsert(Rec("AfterInsert"));
        D.SetBeforeEdit(Rec("BeforeEdit"));
        D.SetAfterEdit(Rec("AfterEdit"));
        D.SetBeforePost(Rec("BeforePost"));
        D.SetAfterPost(Rec("AfterPost"));
        D.SetBeforeCancel(Rec("BeforeCancel"));
        D.SetAfterCancel(Rec("AfterCancel"));
        D.SetBeforeDelete(Rec("BeforeDelete"));
        D.SetAfterDelete(Rec("AfterDelete"));
        D.SetBeforeScroll(Rec("BeforeScroll"));
        D.SetAfterScroll(Rec("AfterScroll"));
        D.SetBeforeRefresh(Rec("BeforeRefresh"));
        D.SetAfterRefresh(Rec("AfterRefresh"));
        D.SetOnNewRecord(Rec("OnNewRecord"));
    }
};

// A dataset of people with a grid of Rows rows attached.
struct GridFixture {
    EventLog Events;  // declared first: it outlives the dataset's last events
    TOwned<TMemDataSet> Data = MakeOwned<TMemDataSet>(nullptr);
    TOwned<TDataSource> Source = MakeOwned<TDataSource>(nullptr);
    TGridDataLink Grid;

    explicit GridFixture(int Count = 20, int Rows = 3) : Grid(Rows) {
        Data->SetName("People");
        FillPeople(*Data, Count);
        Source->SetDataSet(Data.get());
        Grid.SetDataSource(Source.get());
        Grid.SetColumns({"ID"});
    }
    ~GridFixture() { Grid.SetDataSource(nullptr); }
    int Id() { return Data->FieldByName("ID")->AsInteger(); }
    // The grid's rows as one text, e.g. "4,5,[6]" with the active row marked.
    std::string Shown() const {
        std::string S;
        for (size_t I = 0; I < Grid.Rows().size(); ++I) {
            if (I)
                S += ",";
            bool Act = int(I) == Grid.Row();
            S += (Act ? "[" : "") + Grid.Rows()[I] + (Act ? "]" : "");
        }
        return S;
    }
};

// Expects Body to raise EDatabaseError with exactly Message.
template <class F>
void ExpectDbError(F&& Body, const std::string& Message) {
    try {
        Body();
        ADD_FAILURE() << "no EDatabaseError, expected: " << Message;
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), Message);
    }
}

}  // namespace dbtest
