// TAsaCustomDataset and TAsaDataset: statement factory, converters, row
// numbering by the session's row-count setting, cursor kind, provider
// statements, and the unit's palette registration.
#include <cmath>
#include <cstring>

#include "core/SlxScopeExit.h"
#include "platform/designer/Designer.h"
#include "platform/vcl/Unaligned.h"
#include "sqlany/AsaSession.h"
#include "sqlany/AsaTimeStamp.h"
#include "sqlany_components/SlxAsaDS.h"

namespace slx {

namespace {

// Row slots are plain bytes with no promised alignment, so the 14-byte record is copied out whole
// instead of being read through a cast pointer.
Tsqldatetime LoadRecord(const uint8_t* RecBuf) {
    return vcl::LoadUnaligned<Tsqldatetime>(RecBuf);
}

}  // namespace

// ---------------------------------------------------------------------------
// Converters

namespace {

// The slots that need more than a copy, apart: the copies stay a leaf.
[[gnu::noinline]] void ConvertedSlotToField(TSolenFieldDef* Def, const uint8_t* RecBuf,
                                            void* Buffer) {
    const int32_t Size = Def->Size();
    switch (Def->FieldType()) {
        // Date and time fields hold 4 bytes: the day number or the
        // milliseconds of the day.
        case stDate: {
            // The field counts days from another base than the date-time value: 0 (1899-12-30)
            // becomes DateDelta, 2 becomes DateDelta + 2. A record without a valid date also reads
            // as day 0, so it yields DateDelta and not an error.
            const double Value = GetAsaTimeStamp(LoadRecord(RecBuf));
            // A plain date (what a date column holds) is its day number already.
            if (std::trunc(Value) == Value)
                vcl::StoreUnaligned<int32_t>(Buffer, int32_t(vcl::DateDelta + int64_t(Value)));
            else
                vcl::StoreUnaligned<int32_t>(Buffer, vcl::DateTimeToTimeStamp(Value).Date);
            break;
        }
        // Only the milliseconds of the day are kept; a date in the same record is dropped.
        case stTime:
            vcl::StoreUnaligned<int32_t>(
                Buffer, vcl::DateTimeToTimeStamp(GetAsaTimeStamp(LoadRecord(RecBuf))).Time);
            break;
        // Date and time travel as one count of milliseconds held in a double, the form
        // ConvertFieldToRecBuf takes apart again.
        case stDateTime:
            vcl::StoreUnaligned<double>(Buffer, vcl::TimeStampToMSecs(vcl::DateTimeToTimeStamp(
                                                    GetAsaTimeStamp(LoadRecord(RecBuf)))));
            break;
        case stBoolean:
            vcl::StoreUnaligned<int16_t>(Buffer, RecBuf[0] != 0 ? 1 : 0);
            break;
        // The slot starts with a 16-bit length that the field does not carry. With Size 12, the 10
        // bytes from offset 2 are copied; with Size 2 there are none.
        case stBinary:
            if (Size > 2)
                std::memcpy(Buffer, RecBuf + 2, size_t(Size - 2));
            break;
        default:
            break;  // long values travel through blob streams
    }
}

}  // namespace

// Numbers and strings have the same bytes in slot and field and are copied here; the other types
// go on to ConvertedSlotToField. Buffer must have room for the field's form, which can differ from
// Size: a date slot holds a 14-byte record but fills 4 bytes.
void ConvertRecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) {
    const int32_t Size = Def->Size();
    switch (Def->FieldType()) {
        case stInteger:
        case stInt64:
        case stFloat:
        case stCurrency:
            // The usual widths as one move each, not a library copy per field.
            if (Size == 8)
                vcl::StoreUnaligned(Buffer, vcl::LoadUnaligned<uint64_t>(RecBuf));
            else if (Size == 4)
                vcl::StoreUnaligned(Buffer, vcl::LoadUnaligned<uint32_t>(RecBuf));
            else
                std::memcpy(Buffer, RecBuf, size_t(Size));
            break;
        // The whole slot is copied, including the zeros that ConvertFieldToRecBuf puts after the
        // text.
        case stString:
            std::memcpy(Buffer, RecBuf, size_t(Size));
            break;
        default:
            ConvertedSlotToField(Def, RecBuf, Buffer);
            break;
    }
}

// The inverse of ConvertRecBufToField: it builds the slot form from a field's value. Types without
// a case, such as long values, leave the slot untouched.
void ConvertFieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) {
    const int32_t Size = Def->Size();
    switch (Def->FieldType()) {
        case stString: {
            if (Size < 1)
                break;
            // The text up to its terminator, then zeros: the slot always ends in one.
            const auto* Text = static_cast<const char*>(Buffer);
            // One byte is kept back for the terminator, so longer text is cut without an error:
            // with Size 5, "abcdefg" is stored as "abcd" and a zero, and "ab" as two characters
            // and three zeros.
            const size_t N = strnlen(Text, size_t(Size - 1));
            std::memcpy(RecBuf, Text, N);
            std::memset(RecBuf + N, 0, size_t(Size) - N);
            break;
        }
        case stInteger:
        case stInt64:
        case stFloat:
        case stCurrency:
            std::memcpy(RecBuf, Buffer, size_t(Size));
            break;
        case stDate: {
            Tsqldatetime Rec{};
            // The time part is 0, so the record is midnight of the given day.
            const vcl::TTimeStamp TS{0, vcl::LoadUnaligned<int32_t>(Buffer)};
            PutAsaTimeStamp(true, vcl::TimeStampToDateTime(TS), Rec);
            vcl::StoreUnaligned(RecBuf, Rec);
            break;
        }
        case stTime: {
            Tsqldatetime Rec{};
            // DateDelta as the day puts the value on 1899-12-30. Together with WithDate false this
            // keeps the record's date fields zero. For example, 3723004 milliseconds give hour 1,
            // minute 2, second 3 and microsecond 4000.
            const vcl::TTimeStamp TS{vcl::LoadUnaligned<int32_t>(Buffer), vcl::DateDelta};
            PutAsaTimeStamp(false, vcl::TimeStampToDateTime(TS), Rec);
            vcl::StoreUnaligned(RecBuf, Rec);
            break;
        }
        case stDateTime: {
            vcl::TDateTime Value;
            try {
                // A fraction of a millisecond is rounded off before the count is split into day
                // and time. A failed conversion throws before the slot is written, so the old
                // contents stay.
                Value = vcl::TimeStampToDateTime(
                    vcl::MSecsToTimeStamp(std::nearbyint(vcl::LoadUnaligned<double>(Buffer))));
            } catch (const vcl::EConvertError&) {
                // A wrong date is worse than none: refuse the value.
                throw vcl::EConvertError(
                    vcl::Format("Invalid date and time value for field '%s'", Def->Name()));
            }
            Tsqldatetime Rec{};
            // WithDate is true here, so even a value on 1899-12-30 gets its date fields. A value
            // outside the years 1 to 9999 is stored as an all-zero record.
            PutAsaTimeStamp(true, Value, Rec);
            vcl::StoreUnaligned(RecBuf, Rec);
            break;
        }
        case stBoolean:
            RecBuf[0] = vcl::LoadUnaligned<int16_t>(Buffer) != 0 ? 1 : 0;
            break;
        case stBinary:
            // The stored length is always the full width: Size 12 writes 10 and then 10 bytes, so
            // Buffer must supply that many.
            if (Size >= 2) {
                vcl::StoreUnaligned<uint16_t>(RecBuf, uint16_t(Size - 2));
                std::memcpy(RecBuf + 2, Buffer, size_t(Size - 2));
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// TAsaCustomDataset

TSolenSQL* TAsaCustomDataset::CreateSolenSQL() {
    // GetCursorType and SetCursorType cast the dataset's statement to TAsaSQL without a check, so
    // this factory has to keep producing that class or one derived from it.
    auto* Sql = vcl::Create<TAsaSQL>(this);
    Sql->SetWantExceptions(false);
    return Sql;
}

void TAsaCustomDataset::RecBufToField(TSolenFieldDef* Def, const uint8_t* RecBuf, void* Buffer) {
    ConvertRecBufToField(Def, RecBuf, Buffer);
}

void TAsaCustomDataset::FieldToRecBuf(TSolenFieldDef* Def, uint8_t* RecBuf, const void* Buffer) {
    ConvertFieldToRecBuf(Def, RecBuf, Buffer);
}

// Row numbers need both the base class's consent and a session that wants row counts. With no
// session, or one of another class, the cast gives null and the answer is false.
bool TAsaCustomDataset::IsSequenced() {
    if (!TSolenCustomDataset::IsSequenced())
        return false;
    auto* S = dynamic_cast<TAsaSession*>(GetSession());
    return S && S->WantRowCounts();
}

// The text has to end inside its where clause, because QueryUniqueFieldsOf appends a further "and"
// condition to it.
std::string TAsaCustomDataset::QueryUniqueFields() {
    return "select column_name from sys.syscolumn, sys.systable where "
           "(sys.systable.table_id=sys.syscolumn.table_id) and "
           "(sys.systable.table_name=:table_name) and (pkey='Y')";
}

// Wraps the text in single quotes and doubles each quote within it, so a'b becomes 'a''b' and an
// empty text becomes ''.
std::string AsaQuotedLiteral(const std::string& Owner) {
    std::string Text = "'";
    for (char C : Owner) {
        Text += C;
        if (C == '\'')
            Text += '\'';
    }
    return Text + "'";
}

// The owner goes into the text as a literal, which leaves :table_name as the only parameter
// whether or not an owner is given.
std::string TAsaCustomDataset::QueryUniqueFieldsOf(const std::string& Owner) {
    if (Owner.empty())
        return QueryUniqueFields();
    // Same-named tables of other owners do not lend their keys.
    return QueryUniqueFields() +
           " and (sys.systable.creator=(select user_id from sys.sysuserperms where user_name=" +
           AsaQuotedLiteral(Owner) + "))";
}

TAsaCursorType TAsaCustomDataset::GetCursorType() const {
    return static_cast<TAsaSQL*>(SolenSQL())->CursorType();
}

// Setting the current value again returns before the check, so it is accepted on an open dataset;
// only a real change requires the dataset to be closed.
void TAsaCustomDataset::SetCursorType(TAsaCursorType Value) {
    if (Value == GetCursorType())
        return;
    CheckInactive();
    static_cast<TAsaSQL*>(SolenSQL())->SetCursorType(Value);
}

// Runs the statement in a temporary dataset on this dataset's session. With ResultSet given it is
// opened and handed to the caller; with null it is only executed and then freed. Both ways return
// the affected rows.
int TAsaCustomDataset::PSExecuteStatement(const std::string& ASQL, vcl::TParams* AParams,
                                          vcl::TDataSet** ResultSet) {
    // The earlier flag value is remembered, not assumed false, so a nested call does not clear the
    // flag for the outer one.
    const bool Previous = SetDBFlag(flagProvider, true);
    TSlxScopeExit Restore([this, Previous] {
        // This runs on scope exit, possibly while another exception is unwinding, where a second
        // one escaping would end the program; it is reported instead.
        try {
            SetDBFlag(flagProvider, Previous);
        } catch (...) {
            SlxApplicationHandleException(this);
        }
    });
    // The dataset is created without an owner component, so the holder alone frees it when a later
    // step throws.
    vcl::TOwned<TAsaCustomDataset> Temp(vcl::Create<TAsaCustomDataset>(nullptr));
    Temp->SetSession(GetSession());
    Temp->SQL()->SetText(ASQL);
    if (AParams)
        Temp->Params()->Assign(AParams);
    if (ResultSet) {
        Temp->Open();
        // The count is read before the release, since Temp is empty afterwards. If opening throws,
        // *ResultSet is not assigned.
        const int Rows = Temp->RowsAffected();
        *ResultSet = Temp.release();  // the caller owns it now
        return Rows;
    }
    Temp->ExecSQL();
    return Temp->RowsAffected();
}

// ---------------------------------------------------------------------------
// TAsaDataset

const TSolenPublishedProperties& TAsaDataset::PublishedProperties() {
    // Built once, on the first call, from the base class's table plus CursorType; the returned
    // reference stays valid for later callers.
    static const TSolenPublishedProperties Table = SlxExtendPublished(
        TSolenDataset::PublishedProperties(), {{"CursorType", "actDefault", true}});
    return Table;
}

namespace SlxAsaDS {

// Pairs each class name with a function that creates the component for the Owner it is given, then
// registers both in one call.
void Register() {
    std::vector<designer::TComponentClassRef> Classes;
    Classes.push_back({"TAsaDataset", [](vcl::TComponent* Owner) -> vcl::TComponent* {
                           return vcl::Create<TAsaDataset>(Owner);
                       }});
    Classes.push_back({"TAsaStoredProc", [](vcl::TComponent* Owner) -> vcl::TComponent* {
                           return vcl::Create<TAsaStoredProc>(Owner);
                       }});
    designer::RegisterComponents("Solenix", Classes);
}

}  // namespace SlxAsaDS

}  // namespace slx
