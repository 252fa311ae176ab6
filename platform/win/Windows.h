// The Windows calls the system makes, over POSIX: library loading and search,
// last-error text, current folder, OEM/ANSI code pages, locale compare, Sleep,
// the shell's open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace win {

using DWORD = uint32_t;
using BOOL = int;
using HMODULE = void*;
using FARPROC = void*;

constexpr DWORD MAX_PATH = 260;

// Error codes kept by GetLastError.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

// ---------------------------------------------------------------- libraries

// Loads a shared library. Only absolute paths reach dlopen (RTLD_NOW |
// RTLD_LOCAL): a name with a '/' is taken against the current folder, a
// bare name is looked up with SearchLibrary. nullptr on failure, with the
// reason in GetLastError / LastSystemErrorText.
HMODULE LoadLibraryA(const char* FileName);
inline HMODULE LoadLibraryA(const std::string& FileName) {
    return LoadLibraryA(FileName.c_str());
}
BOOL FreeLibrary(HMODULE Module);
// Address of an exported symbol, nullptr when missing (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE Module, const char* ProcName);
inline FARPROC GetProcAddress(HMODULE Module, const std::string& ProcName) {
    return GetProcAddress(Module, ProcName.c_str());
}
// Full path of a loaded library (empty for nullptr or an unknown handle).
std::string GetModuleFileNameA(HMODULE Module);

// Where a library file named Name would be found: the running program's
// folder, then the current folder, then each folder of LD_LIBRARY_PATH.
// A Name with a '/' is only checked against the current folder. Returns the
// absolute path, or empty (GetLastError ERROR_FILE_NOT_FOUND) when none has it.
std::string SearchLibrary(const std::string& Name);
// SearchPathA-like form: writes the full path into Buffer (BufferLength
// bytes with the NUL) and returns its length; a too small buffer returns the
// length needed with the NUL and writes nothing; 0 when not found. FilePart,
// when given, points at the file name inside Buffer. Path and Extension
// must be nullptr (the standard search is used).
DWORD SearchPathA(const char* Path, const char* FileName, const char* Extension, DWORD BufferLength,
                  char* Buffer, char** FilePart);
// Folder of the running program, with a trailing '/'.
std::string ExecutableDirectory();

// ---------------------------------------------------------------- errors

// Per thread, as on Windows.
DWORD GetLastError();
void SetLastError(DWORD Code);
// Text of a code; for the code the last failing call set, the system's own
// text of that failure (dlerror for library loads, strerror otherwise).
std::string SysErrorMessage(DWORD Code);
// SysErrorMessage(GetLastError()).
std::string LastSystemErrorText();

// ---------------------------------------------------------------- current folder

// Current folder, without a trailing '/' (except the root itself).
std::string GetCurrentDir();
// false on failure, with GetLastError set (ERROR_PATH_NOT_FOUND ...).
bool SetCurrentDir(const std::string& Dir);

// ---------------------------------------------------------------- code pages

// ANSI (Windows-1252) to OEM (code page 850) and back, Length bytes; Src and
// Dst may be the same buffer. Characters the other page lacks get a best fit
// (a base letter, '+', '-', '|') or '?'. Always TRUE.
BOOL CharToOemBuffA(const char* Src, char* Dst, DWORD Length);
BOOL OemToCharBuffA(const char* Src, char* Dst, DWORD Length);
std::string CharToOem(const std::string& S);
std::string OemToChar(const std::string& S);

// ---------------------------------------------------------------- locale compare

constexpr DWORD LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Case-insensitive compare with the fixed Windows-1252 fold (to lower case),
// then byte order: <0, 0 or >0. A shorter text that is a prefix is less.
int CompareStrIgnoreCase(const char* S1, int Len1, const char* S2, int Len2);
int CompareStrIgnoreCase(const std::string& S1, const std::string& S2);
// CompareStringA-like: CSTR_LESS_THAN / CSTR_EQUAL / CSTR_GREATER_THAN.
// A length of -1 means up to the NUL. Without NORM_IGNORECASE, byte order.
int CompareStringA(DWORD Locale, DWORD Flags, const char* S1, int Len1, const char* S2, int Len2);

// ---------------------------------------------------------------- time

void Sleep(DWORD Milliseconds);

// ---------------------------------------------------------------- shell

constexpr int SW_SHOWNORMAL = 1;
using HWND = void*;

// Asks the desktop to run Operation ("open") on File: the program
// "xdg-open" with File as its one argument, started without a shell and not
// waited for. Greater than 32 when it started; Parameters and Directory are
// passed on to the hook only.
intptr_t ShellExecuteA(HWND Owner, const std::string& Operation, const std::string& File,
                       const std::string& Parameters, const std::string& Directory, int ShowCmd);

struct TShellCall {
    std::string Operation, File, Parameters, Directory;
    int ShowCmd;
};
// Replaces the start of the program (tests record the call); an empty hook
// puts the real start back. The hook's result is ShellExecuteA's.
using TShellExecuteHook = std::function<intptr_t(const TShellCall& Call)>;
void SetShellExecuteHook(TShellExecuteHook Hook);

}  // namespace win
