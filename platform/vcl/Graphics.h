// Pictures as byte holders: a bitmap, metafile or icon saves and loads its
// bytes unchanged (nothing is decoded on this platform).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

namespace vcl {

class TGraphic : public TPersistent, public IStreamPersist {
public:
    ~TGraphic() override = default;

    // Takes everything from the stream's position to its end.
    void LoadFromStream(TStream* Stream) override;
    // Writes the held bytes at the stream's position.
    void SaveToStream(TStream* Stream) const override;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;

    virtual bool Empty() const { return FData.empty(); }
    void Clear() { FData.clear(); }
    const std::vector<uint8_t>& Data() const { return FData; }
    void SetData(std::vector<uint8_t> Value) { FData = std::move(Value); }

    // Copies the bytes of a graphic of the same class (EConvertError otherwise).
    void Assign(TPersistent* Source) override;

protected:
    std::vector<uint8_t> FData;
};

class TBitmap : public TGraphic {};
class TMetafile : public TGraphic {};
class TIcon : public TGraphic {};

// Holds one graphic at a time, as the platform's picture does: asking for
// the bitmap (metafile, icon) of a picture that holds another kind replaces
// it with an empty one of the asked kind.
class TPicture : public TPersistent {
public:
    TPicture() = default;
    ~TPicture() override;

    TBitmap* Bitmap();
    TMetafile* Metafile();
    TIcon* Icon();
    TGraphic* Graphic() const { return FGraphic; }
    // Keeps a copy of Value (nullptr empties the picture).
    void SetGraphic(TGraphic* Value);

    bool Empty() const { return !FGraphic || FGraphic->Empty(); }
    void Clear();
    // From another TPicture, a TGraphic, or nullptr (empties).
    void Assign(TPersistent* Source) override;

private:
    template <class G>
    G* Force();
    TGraphic* FGraphic = nullptr;
};

}  // namespace vcl
