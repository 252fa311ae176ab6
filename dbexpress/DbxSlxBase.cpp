// Error list and option-text helper of the dbExpress objects.
#include "dbexpress/DbxSlxBase.h"

#include <algorithm>

namespace slx {

// Joins error entries into one bounded text, splits such a text back into entries, and copies
// texts into the host's buffers with a closing zero.
std::string TSlxErrorList::Text() const {
    std::string S;
    for (const std::string& Item : FItems) {
        S += Item;
        S += "\r\n";
        if (S.size() >= MaxTextLength)
            break;
    }
    if (S.size() > MaxTextLength)
        S.resize(MaxTextLength);
    return S;
}

void TSlxErrorList::Assign(const std::string& Text) {
    FItems.clear();
    // A closing CR LF adds no empty entry: "a\r\n" gives one item, "a\r\nb" two.
    for (size_t Start = 0; Start < Text.size();) {
        const size_t End = Text.find("\r\n", Start);
        FItems.push_back(Text.substr(Start, End == std::string::npos ? End : End - Start));
        if (End == std::string::npos)
            break;
        Start = End + 2;
    }
}

void TSlxErrorList::CopyTo(char* Buffer) {
    const std::string S = Text();
    if (Buffer) {
        std::memcpy(Buffer, S.data(), S.size());
        Buffer[S.size()] = '\0';
    }
    // The entries are dropped even when Buffer is null.
    FItems.clear();
}

SQLResult SlxGetErrorMessage(TSlxErrorList& Errors, char* Buffer) {
    return SlxGuard(Errors, [&] {
        Errors.CopyTo(Buffer);
        return dbx::DBX_OK;
    });
}

void SlxWriteOptionText(const std::string& Text, void* Value, int32_t MaxLength, int16_t* Length) {
    int32_t N = 0;
    if (Value && MaxLength > 0) {
        // One byte is kept for the zero: with MaxLength 5, "abcdef" is cut to 4 characters.
        N = static_cast<int32_t>(std::min<size_t>(Text.size(), size_t(MaxLength) - 1));
        // The count must also fit the 16-bit Length.
        N = std::min<int32_t>(N, INT16_MAX);
        std::memcpy(Value, Text.data(), size_t(N));
        static_cast<char*>(Value)[N] = '\0';
    }
    if (Length)
        *Length = static_cast<int16_t>(N);
}

}  // namespace slx
