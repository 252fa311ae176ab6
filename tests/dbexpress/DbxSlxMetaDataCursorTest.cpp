// The metadata cursor over a catalog cursor of our own: the "<NULL>" text of
// the catalog column stays inside the place the host sized from the
// column's length, however short the catalog cursor reports it.
#include <gtest/gtest.h>
#include <memory>

#include "dbexpress/DbxSlxMetaDataCursor.h"

namespace {

// A catalog cursor whose every column has one length and no value.
class ShortCursor : public dbx::ISQLCursor {
public:
    // Length is handed back unchanged for whatever column is asked about, so one number fixes how
    // much room the metadata cursor believes the host has.
    explicit ShortCursor(uint32_t Length) : FLength(Length) {}
    virtual ~ShortCursor() = default;
    int32_t QueryInterface(const char*, void**) override { return -1; }
    // Counts without ever deleting: the test keeps this object on the stack, so reaching zero must
    // not free it, and the count is there to be read back.
    int32_t AddRef() override { return ++FRefs; }
    int32_t Release() override { return --FRefs; }
    dbx::SQLResult SetOption(int32_t, dbx::TDbxOptionValue) override { return 5; }
    dbx::SQLResult GetOption(int32_t, void*, int32_t, int16_t*) override { return 5; }
    dbx::SQLResult getErrorMessage(char*) override { return 5; }
    dbx::SQLResult getErrorMessageLen(int16_t*) override { return 5; }
    dbx::SQLResult getColumnCount(uint16_t*) override { return 5; }
    dbx::SQLResult getColumnNameLength(uint16_t, uint16_t*) override { return 5; }
    dbx::SQLResult getColumnName(uint16_t, char*) override { return 5; }
    dbx::SQLResult getColumnType(uint16_t, uint16_t*, uint16_t*) override { return 5; }
    // Answers 0 without checking the column number. Apart from next(), the other calls with an
    // SQLResult answer 5, so a text that reaches the host can't have come from this cursor.
    dbx::SQLResult getColumnLength(uint16_t, uint32_t* Length) override {
        *Length = FLength;
        return 0;
    }
    dbx::SQLResult getColumnPrecision(uint16_t, int16_t*) override { return 5; }
    dbx::SQLResult getColumnScale(uint16_t, int16_t*) override { return 5; }
    dbx::SQLResult isNullable(uint16_t, int32_t*) override { return 5; }
    dbx::SQLResult isAutoIncrement(uint16_t, int32_t*) override { return 5; }
    dbx::SQLResult isReadOnly(uint16_t, int32_t*) override { return 5; }
    dbx::SQLResult isSearchable(uint16_t, int32_t*) override { return 5; }
    dbx::SQLResult isBlobSizeExact(uint16_t, int32_t*) override { return 5; }
    dbx::SQLResult next() override { return 0; }
    dbx::SQLResult getString(uint16_t, char*, int32_t*) override { return 5; }
    dbx::SQLResult getShort(uint16_t, void*, int32_t*) override { return 5; }
    dbx::SQLResult getLong(uint16_t, void*, int32_t*) override { return 5; }
    dbx::SQLResult getDouble(uint16_t, void*, int32_t*) override { return 5; }
    dbx::SQLResult getBcd(uint16_t, void*, int32_t*) override { return 5; }
    dbx::SQLResult getTimeStamp(uint16_t, void*, int32_t*) override { return 5; }
    dbx::SQLResult getTime(uint16_t, void*, int32_t*) override { return 5; }
    dbx::SQLResult getDate(uint16_t, void*, int32_t*) override { return 5; }
    dbx::SQLResult getBytes(uint16_t, void*, int32_t*) override { return 5; }
    dbx::SQLResult getBlobSize(uint16_t, uint32_t*, int32_t*) override { return 5; }
    dbx::SQLResult getBlob(uint16_t, void*, int32_t*, uint32_t) override { return 5; }

    // Starts at 1 for the test's own hold; a metadata cursor that keeps this one shows up as 2.
    int32_t FRefs = 1;

private:
    uint32_t FLength;
};

TEST(DbxSlxMetaDataCursorTest, NullTextKeepsToTheColumnsLength) {
    struct Case {
        uint32_t Length;
        // A std::string rather than a char pointer, since the expected bytes hold zeros that would
        // end a C string early.
        std::string Written;  // the place's first Length bytes
    };
    // The terminator counts as part of Length: 4 leaves room for "<NU" and a zero, 7 is the first
    // length that takes all six characters of "<NULL>" and its zero, and 10 has the remaining four
    // bytes zeroed. Length 0 must write nothing at all, not even a terminator.
    const Case Cases[] = {
        {0, ""},
        {1, std::string(1, '\0')},
        {4, std::string("<NU") + '\0'},
        {6, std::string("<NULL") + '\0'},
        {7, std::string("<NULL>") + '\0'},
        {10, std::string("<NULL>") + std::string(4, '\0')},
    };
    for (const Case& K : Cases) {
        ShortCursor Inner(K.Length);
        // Made with new because its own reference count governs its life: the AddRef below is
        // paired with the Release at the end of the pass, which must also give back the reference
        // on Inner.
        auto* Cur = new slx::TSQLMetaDataCursorSLX(nullptr, "", slx::eckIndices, &Inner);
        Cur->AddRef();
        EXPECT_EQ(Inner.FRefs, 2);
        // Sixteen bytes exceed the longest case, 10, so a write past Length lands on a 'z' and
        // shows up instead of running out of the string.
        std::string Place(16, 'z');
        // Any value but 0 will do here; it proves that the call really writes the flag.
        int32_t Blank = 7;
        EXPECT_EQ(Cur->getString(2, Place.data(), &Blank), 0) << K.Length;
        EXPECT_EQ(Blank, 0);
        // Compares all sixteen bytes, the untouched tail included: for Length 4 that is "<NU", a
        // zero and twelve 'z'.
        EXPECT_EQ(Place, K.Written + std::string(16 - K.Length, 'z')) << K.Length;
        Cur->Release();
        EXPECT_EQ(Inner.FRefs, 1);
    }
}

}  // namespace
