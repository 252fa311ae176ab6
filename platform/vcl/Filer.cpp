// Form filer: writing and reading the properties that objects define themselves.
#include "platform/vcl/Filer.h"

#include <cstring>

namespace vcl {

namespace {

// Stores and restores the binary properties an object defines for itself. Writer and reader both
// run the object's DefineProperties through CallDefineProperties, which calls back into their own
// DefineBinaryProperty. The writer emits each record during that callback; the reader just
// collects the callbacks, then walks the stored records and hands each one to the matching
// callback. A zero byte ends the list, so both sides must agree on the record layout.
void WriteName(TStream* S, const std::string& Name) {
    // An empty name would read back as the end mark, and the length has to fit one byte.
    if (Name.empty() || Name.size() > 255)
        throw EWriteError("Invalid property name");
    uint8_t Len = uint8_t(Name.size());
    S->WriteBuffer(&Len, 1);
    S->WriteBuffer(Name.data(), Len);
}

std::string ReadName(TStream* S) {
    uint8_t Len = 0;
    S->ReadBuffer(&Len, 1);
    std::string Name(Len, '\0');
    if (Len)
        S->ReadBuffer(Name.data(), Len);
    return Name;
}

}  // namespace

void TWriter::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                                   TStreamProc WriteData, bool HasData) {
    (void)ReadData;
    if (!HasData || !WriteData)
        return;
    // The value is written to memory first: its size precedes it.
    TMemoryStream Data;
    // Runs before anything goes to the form stream, so a callback that throws leaves no
    // half-written record.
    WriteData(&Data);
    WriteName(Stream(), Name);
    Stream()->WriteBuffer(&vaBinary, 1);
    uint8_t Size[4];
    int32_t N = int32_t(Data.Size());
    for (int i = 0; i < 4; ++i)
        Size[i] = uint8_t(uint32_t(N) >> (8 * i));
    Stream()->WriteBuffer(Size, 4);
    if (N)
        Stream()->WriteBuffer(Data.Memory(), N);
}

void TWriter::WriteProperties(TPersistent* Instance) {
    CallDefineProperties(Instance, this);
    uint8_t End = 0;
    Stream()->WriteBuffer(&End, 1);
}

void TReader::DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                                   TStreamProc WriteData, bool HasData) {
    (void)WriteData;
    (void)HasData;
    FDefs.push_back({Name, std::move(ReadData)});
}

void TReader::ReadProperties(TPersistent* Instance) {
    // Definitions from an earlier object must not match this one's names.
    FDefs.clear();
    CallDefineProperties(Instance, this);
    for (;;) {
        std::string Name = ReadName(Stream());
        if (Name.empty())
            break;
        const Def* Found = nullptr;
        // The search has no early exit, so the last of several equal names wins.
        for (const Def& D : FDefs)
            if (SameText(D.Name, Name))
                Found = &D;
        uint8_t Kind = 0;
        Stream()->ReadBuffer(&Kind, 1);
        if (!Found || Kind != vaBinary || !Found->Read)
            throw EReadError("Error reading " + Instance->ClassName() + "." + Name + ": Property " +
                             Name + " does not exist");
        uint8_t Size[4];
        Stream()->ReadBuffer(Size, 4);
        int32_t N = int32_t(uint32_t(Size[0]) | uint32_t(Size[1]) << 8 | uint32_t(Size[2]) << 16 |
                            uint32_t(Size[3]) << 24);
        if (N < 0)
            throw EReadError("Stream read error");
        // The reader sees exactly the property's bytes, from position 0.
        TMemoryStream Data;
        if (N) {
            std::vector<uint8_t> Bytes(static_cast<size_t>(N));
            Stream()->ReadBuffer(Bytes.data(), N);
            Data.WriteBuffer(Bytes.data(), N);
            Data.SetPosition(0);
        }
        // Runs for a zero size too, with an empty stream.
        Found->Read(&Data);
    }
}

}  // namespace vcl
