// Form filer for properties that a class defines itself (DefineProperties):
// binary properties written to and read from a form stream, with ancestor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

namespace vcl {

using TStreamProc = std::function<void(TStream* Stream)>;

// The filer that TPersistent::DefineProperties receives. A writer asks each
// defined property whether it has data to write (HasData, usually decided by
// comparing with Ancestor()); a reader hands the stored bytes to ReadData.
class TFiler : public TObject {
public:
    explicit TFiler(TStream* Stream) : FStream(Stream) {}

    // The object this one is compared with (the inherited form's copy), or nullptr.
    TPersistent* Ancestor() const { return FAncestor; }
    void SetAncestor(TPersistent* Value) { FAncestor = Value; }
    TStream* Stream() const { return FStream; }

    virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                                      TStreamProc WriteData, bool HasData) = 0;

protected:
    static void CallDefineProperties(TPersistent* Instance, TFiler* Filer) {
        Instance->DefineProperties(Filer);
    }

private:
    TStream* FStream;
    TPersistent* FAncestor = nullptr;
};

// Stream layout of the defined properties of one object: per property a
// name (one length byte, then the bytes), the value kind vaBinary (10), a
// 32-bit little-endian size and the bytes; a zero length byte ends the list.
constexpr uint8_t vaBinary = 10;

class TWriter : public TFiler {
public:
    using TFiler::TFiler;
    void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override;
    // Writes Instance's defined properties that have data, then the end mark.
    void WriteProperties(TPersistent* Instance);
};

// Reading raises EReadError "Error reading <name>: Property <name> does not
// exist" for a stored name the object does not define, and the stream's read
// error for a stream that ends early.
class TReader : public TFiler {
public:
    using TFiler::TFiler;
    void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override;
    void ReadProperties(TPersistent* Instance);

private:
    struct Def {
        std::string Name;
        TStreamProc Read;
    };
    std::vector<Def> FDefs;
};

}  // namespace vcl
