// Parameter passing of the dbExpress command: values from the host's
// buffers, output values back to it, and the value list the statement takes.
#include <algorithm>
#include <cmath>

#include "dbexpress/DbxSlxCommand.h"

namespace slx {

namespace {

constexpr double kMaxTimeStampMs = 3652060.0 * SLX_MS_PER_DAY;

}  // namespace

// The statement names its output variables after the call's markers, made
// unique against the result columns (which a call's outputs also are), and an
// input/output parameter's name also finds its input. So an item of an
// output kind is found by position: the result first, then the other outputs
// in item order, as the call's markers stand.
int32_t TSQLCommandSLX::OutVariableIndex(int32_t Item) const {
    const TSQLParamSLX* P = FParams.GetItem(uint16_t(Item));
    if (!P || P->Kind() == dbx::paramIn || P->Kind() == dbx::paramUnknown)
        return -1;
    const bool IsResult = P->Kind() == dbx::paramResult;
    int32_t Index = 0;
    for (int32_t I = 0; I < FParams.Count(); ++I) {
        const int32_t K = FParams.GetItem(uint16_t(I))->Kind();
        if (K == dbx::paramResult && (!IsResult || I < Item))
            ++Index;
        if (!IsResult && I < Item && (K == dbx::paramOut || K == dbx::paramInOut))
            ++Index;
    }
    return Index < FStatement->OutVariables()->Count() ? Index : -1;
}

TSolenValues TSQLCommandSLX::GetParamValues() const {
    // Only markers that take a value consume one (input, input/output and
    // items of unknown kind); an output or result item would shift every
    // input after it.
    TSolenValues Values;
    for (int32_t I = 0; I < FParams.Count(); ++I) {
        const TSQLParamSLX* P = FParams.GetItem(uint16_t(I));
        if (P->TakesValue())
            Values.push_back(P->GetAsVariant());
    }
    return Values;
}

SQLResult TSQLCommandSLX::ReadParameter(TSQLParamSLX& P, uint16_t Number, uint16_t LogType,
                                        uint16_t SubType, uint32_t Length, const void* Buffer) {
    TSolenFieldTypes Preset = stUnknown;
    switch (LogType) {
        case dbx::fldZString:
            Preset = stString;
            break;
        case dbx::fldDate:
            Preset = stDate;
            break;
        case dbx::fldBool:
            Preset = stBoolean;
            break;
        case dbx::fldInt32:
            Preset = stInteger;
            break;
        case dbx::fldFloat:
            Preset = stFloat;
            break;
        case dbx::fldTime:
            Preset = stTime;
            break;
        case dbx::fldInt64:
            Preset = stInt64;
            break;
        case dbx::fldDateTime:
            Preset = stDateTime;
            break;
        case dbx::fldInt16:
            if (!Buffer)
                break;
            P.SetAsInteger(SlxRead<int16_t>(Buffer));
            return dbx::DBX_OK;
        case dbx::fldBytes:
        case dbx::fldVarBytes:
            // A length with no buffer to read it from is no value.
            if (!Buffer && Length)
                break;
            P.SetAsBytes(Buffer, Length);
            return dbx::DBX_OK;
        case dbx::fldBlob:
            if (SubType == dbx::fldstMemo) {
                Preset = stMemo;
                break;
            }
            if (SubType == dbx::fldstBinary) {
                if (!Buffer && Length)
                    break;
                P.SetAsBytes(Buffer, Length);
                return dbx::DBX_OK;
            }
            return dbx::DBX_INVALIDFIELDTYPE;
        case dbx::fldTimeStamp: {
            if (!Buffer)
                break;
            const double Ms = std::round(SlxRead<double>(Buffer));
            if (!(Ms >= SLX_MS_PER_DAY && Ms < kMaxTimeStampMs))
                break;
            const double Days = std::floor(Ms / SLX_MS_PER_DAY);
            const int32_t Rest = static_cast<int32_t>(Ms - Days * SLX_MS_PER_DAY);
            const vcl::TDateTime Date(Days - SLX_DBX_DAY_ZERO);
            const vcl::TDateTime Time =
                vcl::EncodeTime(Rest / 3600000, Rest / 60000 % 60, Rest / 1000 % 60, Rest % 1000);
            P.SetAsDateTime(vcl::ComposeDateTime(Date, Time));
            return dbx::DBX_OK;
        }
        default:
            return dbx::DBX_INVALIDFIELDTYPE;
    }
    if (!Buffer)
        Preset = stUnknown;
    if (Preset != stUnknown) {
        P.SetFieldType(Preset);
        if (P.ReadFromBuffer(Buffer))
            return dbx::DBX_OK;
    }
    // A date, time or buffer the value cannot come from: never converted.
    FErrors.Add("Value of parameter " + std::to_string(Number) +
                (P.Name() == "?" ? std::string() : " (" + P.Name() + ")") +
                " is out of range for its type");
    P.SetNull();
    return dbx::DBX_INVALIDTRANSLATION;
}

SQLResult TSQLCommandSLX::setParameter(uint16_t ParameterNumber, uint16_t, int32_t ParamKind,
                                       uint16_t LogType, uint16_t SubType, int32_t, int32_t,
                                       uint32_t Length, const void* Buffer, int32_t IsNull) {
    return SlxGuard(FErrors, [&]() -> SQLResult {
        if (ParamKind == dbx::paramUnknown)
            return dbx::DBX_OK;
        TSQLParamSLX* P = ParameterNumber == 0 ? nullptr : FParams.GetItem(ParameterNumber - 1);
        if (!P)
            return dbx::DBX_OUTOFRANGE;
        P->SetKind(ParamKind);
        if (IsNull != 0) {
            P->SetNull();
            return dbx::DBX_OK;
        }
        return ReadParameter(*P, ParameterNumber, LogType, SubType, Length, Buffer);
    });
}

SQLResult TSQLCommandSLX::getParameter(uint16_t ParameterNumber, uint16_t, void* Value,
                                       int32_t Length, int32_t* IsBlank, uint32_t* ValueLength) {
    return SlxGuard(FErrors, [&]() -> SQLResult {
        TSQLParamSLX* P = ParameterNumber == 0 ? nullptr : FParams.GetItem(ParameterNumber - 1);
        if (!P)
            return dbx::DBX_OUTOFRANGE;
        const int32_t Out = OutVariableIndex(ParameterNumber - 1);
        P->SetFromVariant(
            FStatement->GetOutVar(Out >= 0 ? vcl::Variant(Out) : vcl::Variant(P->Name())));
        uint32_t Full = 0;
        if (P->IsNull()) {
            if (IsBlank)
                *IsBlank = 1;
        } else if (Value && P->FixedSize() > uint32_t(std::max(Length, 0))) {
            // Part of a number or a date is no value: nothing is written, the
            // size it needs is told.
            if (ValueLength)
                *ValueLength = P->FixedSize();
            return dbx::DBX_INVALIDTRANSLATION;
        } else {
            if (IsBlank)
                *IsBlank = 0;
            Full = P->WriteToBuffer(Value, Length);
        }
        if (ValueLength)
            *ValueLength = Full;
        return dbx::DBX_OK;
    });
}

}  // namespace slx
