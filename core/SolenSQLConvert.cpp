// TSolenSQL: conversions that never raise, byte arrays, and moving long
// column values between blob streams and application streams or pictures.
#include <cstring>

#include "core/SolenBlob.h"
#include "core/SolenSQL.h"
#include "core/SolenSession.h"
#include "platform/vcl/Graphics.h"

namespace slx {

// ---------------------------------------------------------------------------
// Never-raising conversions

std::string TSolenSQL::SetVarToStr(const vcl::Variant& V) {
    // Nothing gets past the catch, so a value AsString refuses reads as empty text and the caller
    // cannot tell the two apart. GetField and VarText build on this: a bad column argument ends as
    // a failed lookup, not as a conversion error.
    try {
        return V.AsString();
    } catch (...) {
        return std::string();
    }
}

int32_t TSolenSQL::SetVarToInt(const vcl::Variant& V) {
    try {
        // Booleans are handled first so that True gives 1, whatever number the Variant's own
        // integer conversion would make of it.
        if (vcl::VarType(V) == vcl::varBoolean)
            return V.AsBoolean() ? 1 : 0;
        return V.AsInteger();
    } catch (...) {
        return 0;
    }
}

int64_t TSolenSQL::SetVarToInt64(const vcl::Variant& V) {
    try {
        if (vcl::VarType(V) == vcl::varBoolean)
            return V.AsBoolean() ? 1 : 0;
        return V.AsInt64();
    } catch (...) {
        return 0;
    }
}

double TSolenSQL::SetVarToFloat(const vcl::Variant& V) {
    try {
        if (vcl::VarType(V) == vcl::varBoolean)
            return V.AsBoolean() ? 1.0 : 0.0;
        return V.AsDouble();
    } catch (...) {
        return 0.0;
    }
}

bool TSolenSQL::SetVarToBoolean(const vcl::Variant& V) {
    try {
        return V.AsBoolean();
    } catch (...) {
        return false;
    }
}

vcl::TDateTime TSolenSQL::SetVarToDateTime(const vcl::Variant& V) {
    try {
        return V.AsDate();
    } catch (...) {
        return vcl::TDateTime(0.0);
    }
}

// The bytes are copied, so P need not outlive the call. No bytes and no pointer both give Null,
// never an empty array.
vcl::Variant TSolenSQL::StrToVarByte(const void* P, int32_t Len) {
    if (Len < 1 || !P)
        return vcl::Null();
    // Both bounds are inclusive: Len 3 makes indexes 0 to 2.
    vcl::Variant Result = vcl::VarArrayCreate(0, Len - 1, vcl::varByte);
    // Data may be used only until the array is unlocked again.
    void* Data = vcl::VarArrayLock(Result);
    std::memcpy(Data, P, static_cast<size_t>(Len));
    vcl::VarArrayUnlock(Result);
    return Result;
}

vcl::Variant TSolenSQL::StreamToVarByte(vcl::TMemoryStream* Stream) {
    if (!Stream)
        return vcl::Null();
    // Takes the whole content of the stream, whatever its position; an empty stream gives Null
    // through the length test of StrToVarByte.
    return StrToVarByte(Stream->Memory(), static_cast<int32_t>(Stream->GetSize()));
}

std::string TSolenSQL::StreamToStr(vcl::TMemoryStream* Stream) {
    if (!Stream || !Stream->Memory() || Stream->GetSize() <= 0)
        return std::string();
    // Built from pointer and size, not from a terminator, so zero bytes inside the content are
    // kept.
    return std::string(static_cast<const char*>(Stream->Memory()),
                       static_cast<size_t>(Stream->GetSize()));
}

// ---------------------------------------------------------------------------
// Blob columns and application streams

namespace {

// Copies Source from its current position to its end into Dest.
void CopyRest(vcl::TStream* Source, vcl::TStream* Dest) {
    char Chunk[32768];
    for (;;) {
        // The size need not be known beforehand. With full reads, 70000 bytes go over as 32768,
        // 32768 and 4464, and the next read returns 0 and ends the loop.
        const int32_t N = Source->Read(Chunk, static_cast<int32_t>(sizeof Chunk));
        if (N <= 0)
            break;
        Dest->WriteBuffer(Chunk, N);
    }
}

vcl::TGraphic* PictureGraphic(vcl::TPicture* Picture, TSolenGraphicType GraphicType) {
    switch (GraphicType) {
        case gtMetafile:
            return Picture->Metafile();
        case gtIcon:
            return Picture->Icon();
        case gtBitmap:
        // A type that is none of the three is treated as a bitmap.
        default:
            return Picture->Bitmap();
    }
}

}  // namespace

void TSolenSQL::StreamToBlob(const vcl::Variant& Column, vcl::TStream* Stream) {
    if (FReadOnly)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_READ_ONLY, 0);
    if (!Stream)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_BLOB_STREAM_INVALID, 0);
    // The arguments and the column are checked before Truncate, so a wrong call raises while the
    // old value is still there.
    TSolenFieldDef* D = NeedField(Column);
    TSolenBlobStream* Blob = FBlobManager->BlobByName(D->Name());
    // Truncate, not Clear: an empty source is still a new value, and the
    // stream must say so or the change is lost at the next row change.
    Blob->Truncate();
    // CopyRest starts at the current position; without the rewind, a stream the caller has just
    // written would copy nothing.
    Stream->SetPosition(0);
    CopyRest(Stream, Blob);
    // Done last, so the column counts as not null only once the copy went through. An empty source
    // also ends here, as an empty value and not as NULL.
    PutNullIndicator(FIndicators.get(), D->FieldNo(), false);
}

void TSolenSQL::GraphicToBlob(const vcl::Variant& Column, vcl::TPicture* Picture,
                              TSolenGraphicType GraphicType) {
    if (FReadOnly)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_CURS_READ_ONLY, 0);
    if (!Picture)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_BLOB_PICTURE_INVALID, 0);
    // Same order as StreamToBlob: find the column, empty its stream, write, then mark it not null.
    TSolenFieldDef* D = NeedField(Column);
    TSolenBlobStream* Blob = FBlobManager->BlobByName(D->Name());
    Blob->Truncate();  // an empty picture still replaces the value
    PictureGraphic(Picture, GraphicType)->SaveToStream(Blob);
    PutNullIndicator(FIndicators.get(), D->FieldNo(), false);
}

void TSolenSQL::BlobToStream(const vcl::Variant& Column, vcl::TStream* Stream) {
    if (!Stream)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_BLOB_STREAM_INVALID, 0);
    TSolenFieldDef* D = NeedField(Column);
    TSolenBlobStream* Blob = FBlobManager->BlobByName(D->Name());
    // An earlier read or write may have left the blob stream anywhere, and CopyRest takes only
    // what follows the position.
    Blob->SetPosition(0);
    if (auto* Mem = dynamic_cast<vcl::TMemoryStream*>(Stream)) {
        // The memory stream ends up holding exactly the value: written from
        // its start, so no old bytes stay in front of it.
        Mem->SetSize(static_cast<int64_t>(Blob->GetBlobSize()));
        // Only a memory stream is sized and rewound before the copy. Any other stream is written
        // from where it stands, so the caller decides what comes before the value.
        Mem->SetPosition(0);
    }
    CopyRest(Blob, Stream);
    // Leaves the result ready to be read from its start.
    Stream->SetPosition(0);
}

void TSolenSQL::BlobToGraphic(const vcl::Variant& Column, vcl::TPicture* Picture,
                              TSolenGraphicType GraphicType) {
    if (!Picture)
        RaiseLastError(SlxExceptionClass<ESolenException>(), SLX_ERR_BLOB_PICTURE_INVALID, 0);
    TSolenFieldDef* D = NeedField(Column);
    TSolenBlobStream* Blob = FBlobManager->BlobByName(D->Name());
    Blob->SetPosition(0);
    // GraphicType picks the object that parses the bytes, so it has to match the format the column
    // was saved in.
    PictureGraphic(Picture, GraphicType)->LoadFromStream(Blob);
}

}  // namespace slx
