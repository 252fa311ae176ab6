/*
 * Checks component lifetime, ownership, loading state, design state and naming, and then the plain
 * pointer list. The component tests work through recorders that write each phase of their life as
 * a string into one log, which the test hands them by reference. A test usually builds its
 * components, clears the log to drop the set-up lines, performs one action and compares what was
 * written, so both the events and their order are fixed. The log is declared ahead of any owning
 * holder because recorders still write to it from their destructors.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

using namespace vcl;

namespace {

using Log = std::vector<std::string>;

// Records its life: construction phases, destruction phases, loading, notifications.
class TRecorder : public TComponent {
public:
    // The two flags make one phase throw: FailAfter in AfterConstruction, FailBefore in
    // BeforeDestruction. Both throw after the phase has been logged, so the log shows that it was
    // reached.
    TRecorder(TComponent* AOwner, Log& L, std::string Tag, bool FailAfter = false,
              bool FailBefore = false)
        : TComponent(AOwner),
          FLog(L),
          FTag(std::move(Tag)),
          FFailAfter(FailAfter),
          FFailBefore(FailBefore) {
        FLog.push_back("ctor " + FTag);
    }
    ~TRecorder() override { FLog.push_back("dtor " + FTag); }

    void AfterConstruction() override {
        // Describe is called here and not in the constructor, where virtual dispatch would stop at
        // TRecorder and give "base" even for a derived object.
        FLog.push_back("after " + FTag + " " + Describe());
        if (FFailAfter)
            throw std::runtime_error("after failed");
    }
    void BeforeDestruction() override {
        // Must come before the log line, which reads csDestroying from the state.
        Destroying();
        FLog.push_back("before " + FTag +
                       (ComponentState().Contains(csDestroying) ? " destroying" : ""));
        // Throws ahead of the base call, so a failing recorder leaves this phase half done, with
        // TComponent::BeforeDestruction skipped.
        if (FFailBefore)
            throw std::runtime_error("before failed");
        TComponent::BeforeDestruction();
    }
    void Loaded() override {
        // The base runs first, so the line shows the state it leaves behind; " still loading" in
        // the log would mean csLoading had not been cleared by then. Value is logged to prove that
        // the properties were set before this call.
        TComponent::Loaded();
        FLog.push_back("loaded " + FTag +
                       (ComponentState().Contains(csLoading) ? " still loading" : "") +
                       " value=" + std::to_string(Value));
    }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // An object still inside its TComponent constructor, or already back in its TComponent
        // destructor, is not a TRecorder to dynamic_cast. Notices sent at those moments therefore
        // leave no line, and FTag is not read while it does not exist.
        if (auto* R = dynamic_cast<TRecorder*>(AComponent))
            FLog.push_back("notify " + FTag + (Operation == opInsert ? " insert " : " remove ") +
                           R->FTag);
    }
    virtual std::string Describe() const { return "base"; }

    int Value = 0;

private:
    // A reference, so the log must outlive the recorder.
    Log& FLog;
    std::string FTag;
    bool FFailAfter, FFailBefore;
};

// Differs from TRecorder only in Describe, so the logged word tells which override was reached.
class TDerivedRecorder : public TRecorder {
public:
    using TRecorder::TRecorder;
    std::string Describe() const override { return "derived"; }
};

TEST(ClassesComponentTest, CreateDispatchesAfterConstructionToTheOverride) {
    Log L;
    auto* C = Create<TDerivedRecorder>(nullptr, L, "c");
    EXPECT_EQ(L, (Log{"ctor c", "after c derived"}));
    C->Free();
    EXPECT_EQ(L.back(), "dtor c");
}

TEST(ClassesComponentTest, OwnerFreesItsComponentsLastFirstAfterItsOwnCode) {
    Log L;
    auto* Owner = Create<TRecorder>(nullptr, L, "owner");
    Create<TRecorder>(Owner, L, "a");
    Create<TRecorder>(Owner, L, "b");
    EXPECT_EQ(Owner->ComponentCount(), 2);
    L.clear();
    Owner->Free();
    // The owned components go after the owner's BeforeDestruction but before its destructor body,
    // and b goes before a because it was added later. No notify lines appear here, unlike when a
    // single component is freed under a living owner.
    EXPECT_EQ(L, (Log{"before owner destroying", "before b destroying", "dtor b",
                      "before a destroying", "dtor a", "dtor owner"}));
}

TEST(ClassesComponentTest, FreedComponentLeavesItsOwnerWhichHearsOfIt) {
    Log L;
    TOwned<TRecorder> Owner(Create<TRecorder>(nullptr, L, "owner"));
    auto* A = Create<TRecorder>(Owner.get(), L, "a");
    auto* B = Create<TRecorder>(Owner.get(), L, "b");
    L.clear();
    // The component is freed directly while its owner lives on. The owner's list closes up, so b
    // moves from index 1 to index 0, and a still hears of its own removal because it is told
    // before it leaves the list.
    A->Free();
    EXPECT_EQ(Owner->ComponentCount(), 1);
    EXPECT_EQ(Owner->Components(0), B);
    // The recorder logs after the base has passed the news on to the owned components.
    EXPECT_EQ(L, (Log{"before a destroying", "notify b remove a", "notify a remove a",
                      "notify owner remove a", "dtor a"}));
}

TEST(ClassesComponentTest, FailedAfterConstructionDestroysTheObject) {
    Log L;
    TOwned<TRecorder> Owner(Create<TRecorder>(nullptr, L, "owner"));
    L.clear();
    // The caller gets no pointer back when this throws, so Create itself has to destroy x. The log
    // must run from "ctor x" to "dtor x" with BeforeDestruction in between, and the owner must no
    // longer list x.
    EXPECT_THROW(Create<TRecorder>(Owner.get(), L, "x", /*FailAfter=*/true), std::runtime_error);
    EXPECT_EQ(Owner->ComponentCount(), 0);
    EXPECT_EQ(L.front(), "ctor x");
    EXPECT_EQ(L.back(), "dtor x");
    EXPECT_NE(std::find(L.begin(), L.end(), "before x destroying"), L.end());
}

TEST(ClassesComponentTest, FailingDestructionStillFreesEverything) {
    Log L;
    auto* Owner = Create<TRecorder>(nullptr, L, "owner");
    Create<TRecorder>(Owner, L, "a");
    // The failing component sits between two good ones. Freed last first, c goes before the error
    // and a after it, so "dtor a" proves that the loop carries on, while the error still reaches
    // the caller of Free.
    Create<TRecorder>(Owner, L, "bad", false, /*FailBefore=*/true);
    Create<TRecorder>(Owner, L, "c");
    L.clear();
    EXPECT_THROW(Owner->Free(), std::runtime_error);
    for (const char* T : {"dtor a", "dtor bad", "dtor c", "dtor owner"})
        EXPECT_NE(std::find(L.begin(), L.end(), T), L.end()) << T;
}

TEST(ClassesComponentTest, DeleteWithoutFreeStillReleasesOwnedComponents) {
    Log L;
    auto* Owner = new TRecorder(nullptr, L, "owner");
    // Ownership comes from the constructor argument alone, so a is released even though neither
    // Create nor Free is used.
    new TRecorder(Owner, L, "a");
    delete Owner;  // no BeforeDestruction override runs, but nothing leaks
    EXPECT_NE(std::find(L.begin(), L.end(), "dtor a"), L.end());
}

TEST(ClassesComponentTest, LoadFromFormSetsPropertiesWhileLoadingThenCallsLoaded) {
    Log L;
    TOwned<TRecorder> A(Create<TRecorder>(nullptr, L, "a"));
    TOwned<TRecorder> B(Create<TRecorder>(nullptr, L, "b"));
    L.clear();
    // The callback stands for reading the form and runs with both components already in the
    // loading state. Loaded follows only after it returns, in the order of the list, which is why
    // the log holds both values.
    LoadFromForm({A.get(), B.get()}, [&] {
        EXPECT_TRUE(A->ComponentState().Contains(csLoading));
        EXPECT_TRUE(B->ComponentState().Contains(csReading));
        A->Value = 1;
        B->Value = 2;
    });
    EXPECT_EQ(L, (Log{"loaded a value=1", "loaded b value=2"}));
    EXPECT_FALSE(A->ComponentState().Contains(csLoading));
    EXPECT_FALSE(B->ComponentState().Contains(csReading));

    L.clear();
    // When the reader throws, the error passes through and csLoading is still taken back, so the
    // component does not stay in the loading state.
    EXPECT_THROW(LoadFromForm(A.get(), [] { throw std::runtime_error("bad form"); }),
                 std::runtime_error);
    EXPECT_TRUE(L.empty()) << "no Loaded after a failed read";
    EXPECT_FALSE(A->ComponentState().Contains(csLoading));
}

TEST(ClassesComponentTest, DesigningReachesOwnedAndLaterInsertedComponents) {
    Log L;
    TOwned<TRecorder> Owner(Create<TRecorder>(nullptr, L, "owner"));
    auto* A = Create<TRecorder>(Owner.get(), L, "a");
    Owner->SetDesigning(true);
    EXPECT_TRUE(A->ComponentState().Contains(csDesigning));
    // Created after the flag was set, so it has to take csDesigning from its owner on insertion.
    auto* B = Create<TRecorder>(Owner.get(), L, "b");
    EXPECT_TRUE(B->ComponentState().Contains(csDesigning));
    Owner->SetDesigning(false, /*SetChildren=*/false);
    EXPECT_FALSE(Owner->ComponentState().Contains(csDesigning));
    EXPECT_TRUE(A->ComponentState().Contains(csDesigning));
}

TEST(ClassesComponentTest, FreeNotificationLinksAreDroppedFromBothSides) {
    Log L;
    auto* A = Create<TRecorder>(nullptr, L, "a");
    auto* B = Create<TRecorder>(nullptr, L, "b");
    // The two have no owner in common, so this link is the only reason for a to hear that b is
    // freed.
    A->FreeNotification(B);
    L.clear();
    B->Free();
    EXPECT_EQ(L, (Log{"before b destroying", "notify a remove b", "dtor b"}));
    L.clear();
    A->Free();  // must not reach the freed B
    EXPECT_EQ(L, (Log{"before a destroying", "dtor a"}));

    auto* C = Create<TRecorder>(nullptr, L, "c");
    auto* D = Create<TRecorder>(nullptr, L, "d");
    C->FreeNotification(D);
    // With the link withdrawn, freeing d must leave no "notify c remove d" line.
    C->RemoveFreeNotification(D);
    L.clear();
    D->Free();
    EXPECT_EQ(L, (Log{"before d destroying", "dtor d"}));
    C->Free();
}

TEST(ClassesComponentTest, NamesAreIdentifiersAndUniqueWithinTheOwner) {
    Log L;
    TOwned<TRecorder> Owner(Create<TRecorder>(nullptr, L, "owner"));
    auto* A = Create<TRecorder>(Owner.get(), L, "a");
    auto* B = Create<TRecorder>(Owner.get(), L, "b");
    A->SetName("Session1");
    EXPECT_EQ(Owner->FindComponent("SESSION1"), A);
    // Names are compared without case, so "session1" clashes with "Session1". The next two fail
    // for their form: a leading digit and a blank.
    EXPECT_THROW(B->SetName("session1"), EComponentError);
    EXPECT_THROW(B->SetName("1abc"), EComponentError);
    EXPECT_THROW(B->SetName("a b"), EComponentError);
    B->SetName("Query_2");
    EXPECT_EQ(B->Name(), "Query_2");
    EXPECT_EQ(A->ClassName(), "TRecorder");
}

TEST(ClassesComponentListTest, OperationsAndIndexErrors) {
    // The list holds bare addresses of local ints, so it must not delete what it points to.
    TList L;
    int A = 1, B = 2, C = 3;
    EXPECT_EQ(L.Add(&A), 0);
    EXPECT_EQ(L.Add(&B), 1);
    L.Insert(0, &C);
    // The insert at 0 made the order C, A, B. Remove returns the index the item had, or -1 if it
    // is absent; once A is gone, B has moved down to 1.
    EXPECT_EQ(L.IndexOf(&A), 1);
    EXPECT_EQ(L.Remove(&A), 1);
    EXPECT_EQ(L.Remove(&A), -1);
    EXPECT_EQ(L.Remove(&B), 1);
    EXPECT_EQ(L.Count(), 1);
    L.Add(&A);
    EXPECT_EQ(L.Count(), 2);
    L.Move(1, 0);
    EXPECT_EQ(L.ItemAs<int>(0), &A);
    // Two entries are left, so -1 and 2 are the nearest indexes outside the valid range 0 to 1.
    for (int Bad : {-1, 2}) {
        try {
            L.Items(Bad);
            ADD_FAILURE() << Bad;
        } catch (const EListError& E) {
            EXPECT_EQ(E.Message(), "List index out of bounds (" + std::to_string(Bad) + ")");
        }
        EXPECT_THROW(L.Delete(Bad), EListError);
        EXPECT_THROW(L.SetItems(Bad, nullptr), EListError);
    }
    EXPECT_THROW(L.Insert(3, &A), EListError);
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
}

}  // namespace
