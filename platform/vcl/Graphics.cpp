// Pictures as byte holders: bitmaps, metafiles and icons.
#include "platform/vcl/Graphics.h"

#include <typeinfo>

namespace vcl {

// Keeps pictures as raw bytes and lets a picture own one graphic of a chosen kind. File methods
// open a stream and pass it to the stream methods, which move the bytes in and out of FData.
// TPicture replaces its graphic through Force or SetGraphic, both of which finish the new object
// before Clear releases the old one.
void TGraphic::LoadFromStream(TStream* Stream) {
    std::vector<uint8_t> Bytes;
    int64_t Left = Stream->Size() - Stream->Position();
    if (Left > 0) {
        Bytes.resize(size_t(Left));
        Stream->ReadBuffer(Bytes.data(), int32_t(Left));
    }
    // Replaced after the read succeeds, so a failed read keeps the previous bytes.
    FData = std::move(Bytes);
}

void TGraphic::SaveToStream(TStream* Stream) const {
    if (!FData.empty())
        Stream->WriteBuffer(FData.data(), int32_t(FData.size()));
}

void TGraphic::LoadFromFile(const std::string& FileName) {
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&F);
}

void TGraphic::SaveToFile(const std::string& FileName) const {
    TFileStream F(FileName, fmCreate);
    SaveToStream(&F);
}

void TGraphic::Assign(TPersistent* Source) {
    // Compares exact classes: a bitmap does not accept an icon's bytes.
    if (Source && typeid(*Source) == typeid(*this)) {
        FData = static_cast<TGraphic*>(Source)->FData;
        return;
    }
    if (!Source) {
        FData.clear();
        return;
    }
    TPersistent::Assign(Source);
}

TPicture::~TPicture() {
    Clear();
}

template <class G>
G* TPicture::Force() {
    // A class derived from G does not count as a match and is replaced.
    if (auto* Same = dynamic_cast<G*>(FGraphic); Same && typeid(*FGraphic) == typeid(G))
        return Same;
    G* Fresh = Create<G>();
    Clear();
    FGraphic = Fresh;
    return Fresh;
}

TBitmap* TPicture::Bitmap() {
    return Force<TBitmap>();
}
TMetafile* TPicture::Metafile() {
    return Force<TMetafile>();
}
TIcon* TPicture::Icon() {
    return Force<TIcon>();
}

void TPicture::Clear() {
    TGraphic* Old = FGraphic;
    // Detached before Free, so the picture does not point at an object being destroyed.
    FGraphic = nullptr;
    if (Old)
        Old->Free();
}

void TPicture::SetGraphic(TGraphic* Value) {
    if (Value == FGraphic)
        return;
    if (!Value) {
        Clear();
        return;
    }
    TGraphic* Copy;
    // Exact class again; a descendant of TBitmap ends in the error below, with the current graphic
    // still in place.
    if (typeid(*Value) == typeid(TBitmap))
        Copy = Create<TBitmap>();
    else if (typeid(*Value) == typeid(TMetafile))
        Copy = Create<TMetafile>();
    else if (typeid(*Value) == typeid(TIcon))
        Copy = Create<TIcon>();
    else
        throw EConvertError("Cannot assign a " + Value->ClassName() + " to a TPicture");
    Copy->SetData(Value->Data());
    Clear();
    FGraphic = Copy;
}

void TPicture::Assign(TPersistent* Source) {
    if (!Source) {
        Clear();
    } else if (auto* P = dynamic_cast<TPicture*>(Source)) {
        if (P != this)
            SetGraphic(P->Graphic());
    } else if (auto* G = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(G);
    } else {
        TPersistent::Assign(Source);
    }
}

}  // namespace vcl
