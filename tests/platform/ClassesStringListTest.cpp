/*
 * Checks the string list: lookup, splitting and joining of text, sorting, name=value lines,
 * attached objects, change events, assignment and streaming. Each test builds its own lists and
 * shares no state with the others. Whole contents are compared by first copying the list into a
 * vector.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

using namespace vcl;

namespace {

std::vector<std::string> Lines(const TStrings& L) {
    std::vector<std::string> R;
    for (int I = 0; I < L.Count(); ++I)
        R.push_back(L[I]);
    return R;
}

TEST(ClassesStringListTest, IndexOfIgnoresCaseWithTheAnsiFold) {
    TStringList L;
    L.Add("Alpha");
    L.Add("\xC4pfel");  // A umlaut
    L.Add("alpha");
    EXPECT_EQ(L.IndexOf("ALPHA"), 0) << "the first match";
    // 0xE4 is the small form of 0xC4 in the Windows Latin code page, which a fold of ASCII letters
    // alone would miss. The hex escape ends at P because that is no hex digit; a letter from A to
    // F there would be swallowed.
    EXPECT_EQ(L.IndexOf("\xE4PFEL"), 1);
    EXPECT_EQ(L.IndexOf("Beta"), -1);
}

TEST(ClassesStringListTest, TextJoinsWithLineBreaksAndSplitsAnyBreak) {
    TStringList L;
    // Mixes all three breaks. \r\n counts as one, so no empty line appears after "select *", and
    // the break at the end adds no fifth line.
    L.SetText("select *\r\nfrom t\nwhere a=1\rorder by a\r\n");
    EXPECT_EQ(Lines(L),
              (std::vector<std::string>{"select *", "from t", "where a=1", "order by a"}));
    EXPECT_EQ(L.Text(), "select *\nfrom t\nwhere a=1\norder by a\n");
    // Two breaks in a row do make an empty line, unlike a single one at the end.
    L.SetText("a\n\nb");
    EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "", "b"}));
    L.SetText("");
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(L.Text(), "");
}

TEST(ClassesStringListTest, IndexErrorsUseThePlatformText) {
    TStringList L;
    L.Add("x");
    // With one entry only index 0 is valid, so 1 tests the position just past the end.
    for (int Bad : {-1, 1, 5}) {
        try {
            L.Get(Bad);
            ADD_FAILURE() << Bad;
        } catch (const EStringListError& E) {
            EXPECT_EQ(E.Message(), "List index out of bounds (" + std::to_string(Bad) + ")");
        }
        EXPECT_THROW(L.Delete(Bad), EListError);
    }
    EXPECT_THROW(L.Insert(2, "y"), EListError);
    L.Insert(1, "y");  // inserting at the end is fine
    EXPECT_EQ(L.Count(), 2);
}

TEST(ClassesStringListTest, SortedListsAndDuplicates) {
    TStringList L;
    L.Add("pear");
    L.Add("Apple");
    L.Add("fig");
    L.SetSorted(true);
    EXPECT_EQ(Lines(L), (std::vector<std::string>{"Apple", "fig", "pear"}));
    // A sorted Add chooses the position itself: "banana" goes between "Apple" and "fig".
    EXPECT_EQ(L.Add("banana"), 1);
    EXPECT_EQ(L.Add("APPLE"), 0) << "dupIgnore hands back the existing entry";
    EXPECT_EQ(L.Count(), 4);
    EXPECT_EQ(L.IndexOf("PEAR"), 3);
    // Insert and Put name a position, which could break the order, so a sorted list refuses both.
    EXPECT_THROW(L.Insert(0, "x"), EStringListError);
    EXPECT_THROW(L.Put(0, "x"), EStringListError);
    L.SetDuplicates(dupError);
    try {
        L.Add("fig");
        ADD_FAILURE();
    } catch (const EStringListError& E) {
        EXPECT_EQ(E.Message(), "String list does not allow duplicates");
    }
    L.SetDuplicates(dupAccept);
    L.Add("Fig");
    EXPECT_EQ(L.Count(), 5);
    int Index = -1;
    // The list is now Apple, banana, two spellings of fig, pear. Index 2 is the first fig and also
    // the place for "cherry", so only the return value tells a hit from a miss.
    EXPECT_TRUE(L.Find("FIG", Index));
    EXPECT_EQ(Index, 2) << "the first of equal entries";
    EXPECT_FALSE(L.Find("cherry", Index));
    EXPECT_EQ(Index, 2) << "where it would go";
}

TEST(ClassesStringListTest, NamesAndValues) {
    TStringList L;
    L.SetText("eng=demo\nDBN=sales\nplain\n");
    EXPECT_EQ(L.Values("ENG"), "demo");
    EXPECT_EQ(L.Values("dbn"), "sales");
    // A line without "=" has neither name nor value, yet it stays in the list and keeps its index.
    EXPECT_EQ(L.Values("plain"), "");
    EXPECT_EQ(L.Names(0), "eng");
    EXPECT_EQ(L.Names(2), "");
    EXPECT_EQ(L.ValueFromIndex(1), "sales");
    // A known name is replaced in place, an unknown one is appended, and an empty value deletes
    // the line.
    L.SetValues("dbn", "other");
    EXPECT_EQ(L[1], "dbn=other");
    L.SetValues("uid", "DBA");
    EXPECT_EQ(L[3], "uid=DBA");
    L.SetValues("eng", "");
    EXPECT_EQ(L.IndexOfName("eng"), -1);
}

TEST(ClassesStringListTest, ObjectsTravelWithTheirLines) {
    TStringList L;
    TStringList A, B;
    L.AddObject("a", &A);
    L.AddObject("b", &B);
    L.Move(1, 0);
    EXPECT_EQ(L[0], "b");
    EXPECT_EQ(L.Objects(0), &B);
    TStringList Copy;
    Copy.Assign(&L);
    EXPECT_EQ(Lines(Copy), Lines(L));
    // Assign copies the object pointers along with the lines, in the order left by Move.
    EXPECT_EQ(Copy.Objects(0), &B);
    EXPECT_EQ(Copy.Objects(1), &A);
}

TEST(ClassesStringListTest, ChangeEventsFireOncePerChangeOrUpdateBlock) {
    TStringList L;
    int Changing = 0, Changed = 0;
    L.SetOnChanging([&](TObject* Sender) {
        EXPECT_EQ(Sender, &L);
        ++Changing;
    });
    L.SetOnChange([&](TObject*) { ++Changed; });
    L.Add("a");
    L.Put(0, "b");
    L.Delete(0);
    // One pair of events for each of the three edits above.
    EXPECT_EQ(Changing, 3);
    EXPECT_EQ(Changed, 3);
    L.SetText("x\ny\nz");
    EXPECT_EQ(Changed, 4) << "a whole text is one change";
    L.BeginUpdate();
    L.Add("1");
    L.Add("2");
    EXPECT_EQ(Changed, 4);
    L.EndUpdate();
    EXPECT_EQ(Changed, 5);
    L.Clear();
    L.Clear();  // nothing to clear: no event
    EXPECT_EQ(Changed, 6);
}

TEST(ClassesStringListTest, AssignFromNothingFails) {
    TStringList L;
    try {
        L.Assign(nullptr);
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        // The message names the class of the receiving list.
        EXPECT_EQ(E.Message(), "Cannot assign a nil to a TStringList");
    }
}

TEST(ClassesStringListTest, StreamRoundTrip) {
    TStringList L;
    L.SetText("one\ntwo");
    TMemoryStream M;
    L.SaveToStream(&M);
    // Saving leaves the position behind the written text, so it has to go back to 0 before
    // reading.
    M.SetPosition(0);
    TStringList R;
    R.LoadFromStream(&M);
    EXPECT_EQ(Lines(R), Lines(L));
}

}  // namespace
