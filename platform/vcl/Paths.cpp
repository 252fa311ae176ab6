// File names and folders: parts of a path, expanding a name, and files
// and folders on disk.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TrimView.h"

namespace vcl {

// An empty string becomes the delimiter alone, which names the root.
std::string IncludeTrailingPathDelimiter(const std::string& S) {
    if (!S.empty() && S.back() == PathDelim)
        return S;
    return S + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& S) {
    // The size test keeps the root "/" intact. Just one delimiter is removed, so "a//" becomes
    // "a/".
    if (S.size() > 1 && S.back() == PathDelim)
        return S.substr(0, S.size() - 1);
    return S;
}

// Keeps the final delimiter, so the result followed by ExtractFileName gives back the full name.
std::string ExtractFilePath(const std::string& FileName) {
    size_t P = FileName.rfind(PathDelim);
    return P == std::string::npos ? std::string() : FileName.substr(0, P + 1);
}

std::string ExtractFileDir(const std::string& FileName) {
    size_t P = FileName.rfind(PathDelim);
    if (P == std::string::npos)
        return std::string();
    // For "/a" the delimiter itself is the folder; cutting it off would leave an empty string.
    if (P == 0)
        return "/";
    return FileName.substr(0, P);
}

std::string ExtractFileName(const std::string& FileName) {
    size_t P = FileName.rfind(PathDelim);
    return P == std::string::npos ? FileName : FileName.substr(P + 1);
}

std::string ExtractFileExt(const std::string& FileName) {
    size_t Dot = FileName.rfind('.');
    size_t Sl = FileName.rfind(PathDelim);
    // A dot before the last delimiter belongs to a folder: "/a.b/c" has no extension. The result
    // includes the dot.
    if (Dot == std::string::npos || (Sl != std::string::npos && Dot < Sl))
        return std::string();
    return FileName.substr(Dot);
}

// Ext must bring its own dot: "a.txt" with ".bak" gives "a.bak". An empty Ext strips the
// extension.
std::string ChangeFileExt(const std::string& FileName, const std::string& Ext) {
    std::string E = ExtractFileExt(FileName);
    return FileName.substr(0, FileName.size() - E.size()) + Ext;
}

// Works on the text alone: links are not resolved and the path need not exist. "/a/b/../c/" gives
// "/a/c/".
std::string ExpandFileName(const std::string& FileName) {
    std::string Abs = FileName;
    if (Abs.empty() || Abs[0] != '/') {
        char Buf[4096];
        // If the current folder cannot be read, the name is taken relative to the root.
        std::string Cwd = getcwd(Buf, sizeof Buf) ? Buf : "/";
        Abs = IncludeTrailingPathDelimiter(Cwd) + Abs;
    }
    // Fold "." and ".." parts.
    std::vector<std::string> Parts;
    size_t I = 0;
    while (I <= Abs.size()) {
        size_t J = Abs.find('/', I);
        if (J == std::string::npos)
            J = Abs.size();
        std::string P = Abs.substr(I, J - I);
        // A ".." at the root has nothing to remove and is dropped.
        if (P == "..") {
            if (!Parts.empty())
                Parts.pop_back();
        } else if (!P.empty() && P != ".") {
            Parts.push_back(P);
        }
        I = J + 1;
    }
    std::string R;
    for (const auto& P : Parts) {
        R += '/';
        R += P;
    }
    if (R.empty())
        R.push_back('/');
    // Folding loses a trailing delimiter, so it is put back, except on the root, which already
    // ends in one.
    if (Abs.size() > 1 && Abs.back() == '/' && R != "/")
        R += '/';
    return R;
}

bool FileExists(const std::string& FileName) {
    struct stat St;
    // stat follows links, so a link to a folder counts as a folder here and in DirectoryExists.
    // Whatever exists and is not a folder counts as a file.
    return !FileName.empty() && ::stat(FileName.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
    struct stat St;
    return !Directory.empty() && ::stat(Directory.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool DeleteFile(const std::string& FileName) {
    // unlink removes a link itself, not the file it points to.
    return ::unlink(FileName.c_str()) == 0;
}

}  // namespace vcl
