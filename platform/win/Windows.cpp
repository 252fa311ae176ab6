// The Windows calls the system makes, over POSIX.
#include "platform/win/Windows.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/vcl/SysUtils.h"

namespace win {

namespace {

// ---------------------------------------------------------------- last error

struct LastErrorState {
    // Kept until the next failure or SetLastError, because calls that succeed leave it as it was.
    // A caller must therefore look at a call's result first and read the code only after a
    // failure.
    DWORD Code = ERROR_SUCCESS;
    // Empty makes SysErrorMessage fall back to its fixed text for Code.
    std::string Text;  // the failing call's own text, when it had one
};

// One copy per thread, so a failure in one thread cannot replace the code another thread is about
// to read, and no lock is needed.
thread_local LastErrorState tLastError;

// Sets code and text together, so the text kept belongs to the code kept. Passing an empty Text
// also drops what an earlier failure left behind.
void Fail(DWORD Code, std::string Text) {
    tLastError.Code = Code;
    tLastError.Text = std::move(Text);
}

// Used for a failed chdir, which is why a missing entry (ENOENT) becomes "path not found" and not
// "file not found".
DWORD CodeFromErrno(int Err) {
    switch (Err) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        default:
            // The high bits keep an errno apart from a Windows code of the same number: EIO is 5
            // on Linux and becomes 0x20000005, while plain 5 is ERROR_ACCESS_DENIED.
            // SysErrorMessage takes the bits off again.
            return 0x20000000u | DWORD(Err);  // our own range for other system errors
    }
}

// ---------------------------------------------------------------- code pages

constexpr unsigned char kAnsiToOem[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x3F, 0x3F, 0x2C, 0x9F, 0x22, 0x2E, 0x3F, 0x3F, 0x5E, 0x25, 0x53, 0x3C, 0x4F, 0x3F, 0x5A, 0x3F,
    0x3F, 0x27, 0x27, 0x22, 0x22, 0x3F, 0x2D, 0x2D, 0x7E, 0x3F, 0x73, 0x3E, 0x6F, 0x3F, 0x7A, 0x59,
    0xFF, 0xAD, 0xBD, 0x9C, 0xCF, 0xBE, 0xDD, 0xF5, 0xF9, 0xB8, 0xA6, 0xAE, 0xAA, 0xF0, 0xA9, 0xEE,
    0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xFA, 0xF7, 0xFB, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8,
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E, 0x9D, 0xEB, 0xE9, 0xEA, 0x9A, 0xED, 0xE8, 0xE1,
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0xD0, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xF6, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE7, 0x98,
};
// Like the table above, indexed by the unsigned byte value, so it needs all 256 entries. The two
// are not exact inverses: a character replaced by a best fit does not come back.
constexpr unsigned char kOemToAnsi[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x3F, 0x3F, 0x3F, 0x7C, 0x2B, 0xC1, 0xC2, 0xC0, 0xA9, 0x2B, 0x7C, 0x2B, 0x2B, 0xA2, 0xA5, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0xE3, 0xC3, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x3D, 0x2B, 0xA4,
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x69, 0xCD, 0xCE, 0xCF, 0x2B, 0x2B, 0x3F, 0x3F, 0xA6, 0xCC, 0x3F,
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,
    0xAD, 0xB1, 0x5F, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x3F, 0xA0,
};

// Empty when the folder cannot be told, for example because it was removed. SearchLibrary then
// leaves it out of its search.
std::string CurrentDir() {
    std::string Buf(4096, '\0');
    while (!::getcwd(Buf.data(), Buf.size())) {
        // ERANGE means only that the buffer was too small, so it is doubled and the call repeated:
        // 4096, 8192 and so on. Another error would not go away with more room.
        if (errno != ERANGE)
            return std::string();
        Buf.resize(Buf.size() * 2);
    }
    // getcwd ends the path with a NUL but leaves the string at its full buffer size, so the unused
    // tail has to be cut off.
    Buf.resize(std::strlen(Buf.c_str()));
    return Buf;
}

std::string Join(const std::string& Dir, const std::string& Name) {
    return vcl::IncludeTrailingPathDelimiter(Dir) + Name;
}

}  // namespace

// ---------------------------------------------------------------- errors

DWORD GetLastError() {
    return tLastError.Code;
}

// Drops the old text too. Otherwise SysErrorMessage would show the earlier failure's words for the
// code set here.
void SetLastError(DWORD Code) {
    tLastError.Code = Code;
    tLastError.Text.clear();
}

std::string SysErrorMessage(DWORD Code) {
    // The stored text is used only for the code it came with. After a load failed with 126, asking
    // for 126 gives the loader's own message, while asking for 5 gives the fixed text below.
    if (Code == tLastError.Code && !tLastError.Text.empty())
        return tLastError.Text;
    switch (Code) {
        case ERROR_SUCCESS:
            return "The operation completed successfully";
        case ERROR_FILE_NOT_FOUND:
            return "The system cannot find the file specified";
        case ERROR_PATH_NOT_FOUND:
            return "The system cannot find the path specified";
        case ERROR_ACCESS_DENIED:
            return "Access is denied";
        case ERROR_INVALID_HANDLE:
            return "The handle is invalid";
        case ERROR_INVALID_PARAMETER:
            return "The parameter is incorrect";
        case ERROR_MOD_NOT_FOUND:
            return "The specified module could not be found";
        case ERROR_PROC_NOT_FOUND:
            return "The specified procedure could not be found";
        case ERROR_BAD_EXE_FORMAT:
            return "The file is not a valid shared library";
        default:
            break;
    }
    // Undoes CodeFromErrno: 0x20000005 has the top digit 2, and the mask leaves 5 for strerror.
    if ((Code & 0xF0000000u) == 0x20000000u)
        return std::strerror(int(Code & 0x0FFFFFFFu));
    return "System error " + std::to_string(Code);
}

std::string LastSystemErrorText() {
    return SysErrorMessage(GetLastError());
}

// ---------------------------------------------------------------- libraries

std::string ExecutableDirectory() {
    std::string Buf(4096, '\0');
    // readlink writes no NUL and returns the number of bytes, so the string is cut to N
    // afterwards. /proc/self/exe is Linux's link to the running program.
    ssize_t N = ::readlink("/proc/self/exe", Buf.data(), Buf.size() - 1);
    if (N <= 0)
        return std::string();
    Buf.resize(size_t(N));
    return vcl::ExtractFilePath(Buf);
}

// Looks only for an existing file and does not try to load it. The first folder that has the name
// wins, even if a later one holds another file of that name. On failure the last error is set
// here, so callers need to set it only to report something else.
std::string SearchLibrary(const std::string& Name) {
    if (Name.empty()) {
        Fail(ERROR_FILE_NOT_FOUND, std::string());
        return std::string();
    }
    if (Name.find('/') != std::string::npos) {
        std::string Abs = vcl::ExpandFileName(Name);
        if (vcl::FileExists(Abs))
            return Abs;
        Fail(ERROR_FILE_NOT_FOUND, Name + ": No such file");
        return std::string();
    }
    std::vector<std::string> Dirs;
    // The order of the pushes is the order of the search: program folder, current folder, then
    // LD_LIBRARY_PATH from left to right.
    std::string Exe = ExecutableDirectory();
    if (!Exe.empty())
        Dirs.push_back(Exe);
    std::string Cwd = CurrentDir();
    if (!Cwd.empty())
        Dirs.push_back(Cwd);
    if (const char* Env = std::getenv("LD_LIBRARY_PATH")) {
        std::string P = Env;
        size_t I = 0;
        while (I <= P.size()) {
            size_t J = P.find(':', I);
            if (J == std::string::npos)
                J = P.size();
            if (J > I)
                Dirs.push_back(P.substr(I, J - I));
            I = J + 1;
        }
    }
    for (const auto& D : Dirs) {
        // Made absolute because an entry of LD_LIBRARY_PATH may be relative, while callers are
        // promised a full path.
        std::string Candidate = vcl::ExpandFileName(Join(D, Name));
        if (vcl::FileExists(Candidate))
            return Candidate;
    }
    Fail(ERROR_FILE_NOT_FOUND,
         Name + ": not found in the program's folder, the current folder or LD_LIBRARY_PATH");
    return std::string();
}

// With a Path and a Name without '/', only the folders of Path are searched; otherwise
// SearchLibrary does the work. A result below BufferLength means the path was written, 0 means
// failure, and a larger or equal one is the size to come back with.
DWORD SearchPathA(const char* Path, const char* FileName, const char* Extension, DWORD BufferLength,
                  char* Buffer, char** FilePart) {
    if (!FileName || !*FileName) {
        Fail(ERROR_INVALID_PARAMETER, std::string());
        return 0;
    }
    std::string Name = FileName;
    // Added only when the name has no extension of its own, and before the search, so the files
    // looked for already carry it.
    if (Extension && *Extension && vcl::ExtractFileExt(Name).empty())
        Name += Extension;
    std::string Found;
    if (Path && *Path && Name.find('/') == std::string::npos) {
        std::string P = Path;
        size_t I = 0;
        while (I <= P.size() && Found.empty()) {
            // Either ':' or ';' separates folders, so a folder name holding one of them cannot be
            // given in Path.
            size_t J = P.find_first_of(":;", I);
            if (J == std::string::npos)
                J = P.size();
            if (J > I) {
                std::string Candidate = vcl::ExpandFileName(Join(P.substr(I, J - I), Name));
                if (vcl::FileExists(Candidate))
                    Found = Candidate;
            }
            I = J + 1;
        }
        if (Found.empty())
            Fail(ERROR_FILE_NOT_FOUND, Name + ": not found");
    } else {
        Found = SearchLibrary(Name);
    }
    // Both branches have set the last error by now.
    if (Found.empty())
        return 0;
    DWORD Len = DWORD(Found.size());
    // "/opt/a.so" has 9 characters and needs 10 bytes. A buffer of 9 returns 10 and stays
    // untouched; a buffer of 10 is filled and returns 9. The last error is not set for a short
    // buffer.
    if (!Buffer || BufferLength < Len + 1)
        return Len + 1;
    // The extra byte copies the NUL that c_str guarantees.
    std::memcpy(Buffer, Found.c_str(), Found.size() + 1);
    if (FilePart)
        *FilePart = Buffer + (Found.rfind('/') + 1);
    return Len;
}

// The name is resolved first and dlopen gets the full path, so the loader does not run its own
// search for a bare name. RTLD_NOW resolves functions at load time, so an unresolved one fails
// here and not at its first call; RTLD_LOCAL keeps the symbols out of the lookup for libraries
// loaded later.
HMODULE LoadLibraryA(const char* FileName) {
    if (!FileName || !*FileName) {
        Fail(ERROR_INVALID_PARAMETER, std::string());
        return nullptr;
    }
    std::string Path = SearchLibrary(FileName);
    if (Path.empty()) {
        // Replaces the ERROR_FILE_NOT_FOUND that SearchLibrary has just set, so callers see the
        // code Windows gives for a missing module.
        Fail(ERROR_MOD_NOT_FOUND,
             std::string(FileName) + ": cannot open shared object file: No such file or directory");
        return nullptr;
    }
    ::dlerror();
    void* H = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!H) {
        // dlerror hands out a message once and then forgets it, so it is read a single time and
        // kept. The call before dlopen cleared any older message.
        const char* E = ::dlerror();
        std::string Text = E ? E : Path + ": cannot be loaded";
        // The file is there: a missing dependency is "module not found", anything else a bad file.
        Fail(Text.find("cannot open shared object file") != std::string::npos
                 ? ERROR_MOD_NOT_FOUND
                 : ERROR_BAD_EXE_FORMAT,
             Text);
        return nullptr;
    }
    return H;
}

BOOL FreeLibrary(HMODULE Module) {
    if (!Module) {
        Fail(ERROR_INVALID_HANDLE, std::string());
        return 0;
    }
    // dlopen counts its loads, so the library may stay mapped until each load has been matched by
    // a FreeLibrary.
    if (::dlclose(Module) != 0) {
        const char* E = ::dlerror();
        Fail(ERROR_INVALID_HANDLE, E ? E : "");
        return 0;
    }
    return 1;
}

FARPROC GetProcAddress(HMODULE Module, const char* ProcName) {
    if (!Module || !ProcName) {
        Fail(!Module ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER, std::string());
        return nullptr;
    }
    ::dlerror();
    void* P = ::dlsym(Module, ProcName);
    // A symbol whose address is null counts as missing too. dlerror may then have no message, and
    // the text is built from the name.
    if (!P) {
        const char* E = ::dlerror();
        Fail(ERROR_PROC_NOT_FOUND, E ? E : std::string(ProcName) + ": no such entry point");
    }
    return P;
}

// Reads the path from the loader's own record of the library and returns a copy. Failure gives an
// empty string and leaves the last error alone.
std::string GetModuleFileNameA(HMODULE Module) {
    if (!Module)
        return std::string();
    struct link_map* Map = nullptr;
    if (::dlinfo(Module, RTLD_DI_LINKMAP, &Map) != 0 || !Map || !Map->l_name)
        return std::string();
    return Map->l_name;
}

// ---------------------------------------------------------------- current folder

std::string GetCurrentDir() {
    return CurrentDir();
}

// The current folder belongs to the whole process: a change affects other threads, relative file
// names and the second folder SearchLibrary tries.
bool SetCurrentDir(const std::string& Dir) {
    if (Dir.empty() || ::chdir(Dir.c_str()) != 0) {
        // errno is saved at once, since later library calls may change it. An empty name never
        // reached chdir, so it gets ENOENT, which is reported as ERROR_PATH_NOT_FOUND.
        int Err = Dir.empty() ? ENOENT : errno;
        Fail(CodeFromErrno(Err), std::strerror(Err));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- code pages

BOOL CharToOemBuffA(const char* Src, char* Dst, DWORD Length) {
    if (!Src || !Dst)
        return 0;
    for (DWORD I = 0; I < Length; ++I)
        Dst[I] = char(kAnsiToOem[static_cast<unsigned char>(Src[I])]);
    return 1;
}

BOOL OemToCharBuffA(const char* Src, char* Dst, DWORD Length) {
    if (!Src || !Dst)
        return 0;
    for (DWORD I = 0; I < Length; ++I)
        Dst[I] = char(kOemToAnsi[static_cast<unsigned char>(Src[I])]);
    return 1;
}

std::string CharToOem(const std::string& S) {
    std::string R = S;
    // Converts the copy in place, so S stays unchanged.
    if (!R.empty())
        CharToOemBuffA(R.data(), R.data(), DWORD(R.size()));
    return R;
}

std::string OemToChar(const std::string& S) {
    std::string R = S;
    if (!R.empty())
        OemToCharBuffA(R.data(), R.data(), DWORD(R.size()));
    return R;
}

// ---------------------------------------------------------------- locale compare

int CompareStrIgnoreCase(const char* S1, int Len1, const char* S2, int Len2) {
    // A negative length means up to the NUL, and a null text then counts as empty. With a positive
    // length the pointer must be valid.
    if (Len1 < 0)
        Len1 = S1 ? int(std::strlen(S1)) : 0;
    if (Len2 < 0)
        Len2 = S2 ? int(std::strlen(S2)) : 0;
    int N = Len1 < Len2 ? Len1 : Len2;
    for (int I = 0; I < N; ++I) {
        int A = vcl::AnsiLowerChar(static_cast<unsigned char>(S1[I]));
        int B = vcl::AnsiLowerChar(static_cast<unsigned char>(S2[I]));
        if (A != B)
            return A < B ? -1 : 1;
    }
    // Reached when the common part is equal, so the length decides: "ab" against "ABC" compares
    // two characters and gives -1.
    return Len1 == Len2 ? 0 : (Len1 < Len2 ? -1 : 1);
}

int CompareStrIgnoreCase(const std::string& S1, const std::string& S2) {
    // Passes the sizes, so a NUL inside a string is compared and does not end it.
    return CompareStrIgnoreCase(S1.data(), int(S1.size()), S2.data(), int(S2.size()));
}

// Locale has no effect. 0 is kept for failure, so the order is returned as 1, 2 or 3; subtracting
// 2 gives the usual negative, zero or positive.
int CompareStringA(DWORD Locale, DWORD Flags, const char* S1, int Len1, const char* S2, int Len2) {
    (void)Locale;
    if (!S1 || !S2) {
        Fail(ERROR_INVALID_PARAMETER, std::string());
        return 0;
    }
    if (Len1 < 0)
        Len1 = int(std::strlen(S1));
    if (Len2 < 0)
        Len2 = int(std::strlen(S2));
    int R;
    if (Flags & NORM_IGNORECASE) {
        R = CompareStrIgnoreCase(S1, Len1, S2, Len2);
    } else {
        int N = Len1 < Len2 ? Len1 : Len2;
        // memcmp compares unsigned bytes, so case matters: "a" (0x61) comes after "B" (0x42) here,
        // but before it with NORM_IGNORECASE.
        R = std::memcmp(S1, S2, size_t(N));
        if (R == 0)
            R = Len1 == Len2 ? 0 : (Len1 < Len2 ? -1 : 1);
    }
    return R < 0 ? CSTR_LESS_THAN : (R == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN);
}

// ---------------------------------------------------------------- time

void Sleep(DWORD Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

}  // namespace win

// ---------------------------------------------------------------- shell

extern "C" char** environ;

namespace win {

namespace {

// A static inside a function is built at its first use, so the hook can be set even while other
// files' globals are still being constructed.
std::mutex& ShellLock() {
    static std::mutex M;
    return M;
}

// Use the reference only while holding ShellLock.
TShellExecuteHook& ShellHook() {
    static TShellExecuteHook H;
    return H;
}

}  // namespace

void SetShellExecuteHook(TShellExecuteHook Hook) {
    std::lock_guard<std::mutex> G(ShellLock());
    ShellHook() = std::move(Hook);
}

// The hook, when set, gets every call, including operations the real start refuses. Failures of
// the real start show only in the result; GetLastError is not set.
intptr_t ShellExecuteA(HWND, const std::string& Operation, const std::string& File,
                       const std::string& Parameters, const std::string& Directory, int ShowCmd) {
    TShellExecuteHook Hook;
    {
        std::lock_guard<std::mutex> G(ShellLock());
        // The hook is copied under the lock and called outside it. It may therefore call
        // SetShellExecuteHook itself without a deadlock, and replacing it meanwhile does not
        // destroy the copy that is running.
        Hook = ShellHook();
    }
    if (Hook)
        return Hook(TShellCall{Operation, File, Parameters, Directory, ShowCmd});
    if (Operation != "open" || File.empty())
        return 2;  // ERROR_FILE_NOT_FOUND, as Windows answers
    // An argument vector: the file name reaches the program as it stands,
    // never through a shell's parsing.
    std::string Prog = "xdg-open";
    // The list must end with a null pointer. posix_spawnp wants char* but does not change the
    // strings, which makes the const_cast harmless.
    std::vector<char*> Argv = {Prog.data(), const_cast<char*>(File.c_str()), nullptr};
    pid_t Pid = 0;
    // Looks the program up in PATH and returns an error number, not -1. Success says only that the
    // opener started, not that it could open File.
    if (posix_spawnp(&Pid, Prog.c_str(), nullptr, nullptr, Argv.data(), environ) != 0)
        return 2;
    // The opener hands over to the desktop and ends; reap it when it does.
    std::thread([Pid] {
        // An ended child stays a zombie until its parent waits for it. Waiting in a detached
        // thread keeps the caller from blocking; Pid is captured by value because this function
        // returns first.
        int Status = 0;
        ::waitpid(Pid, &Status, 0);
    }).detach();
    // The smallest result that counts as success, which is anything above 32.
    return 33;
}

}  // namespace win
