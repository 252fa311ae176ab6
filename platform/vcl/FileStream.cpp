// File streams over POSIX files.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vcl/Classes.h"

namespace vcl {

namespace {

std::string ErrnoText(int Err) {
    return std::strerror(Err);
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
    // All eight high bits must be set to count as create, and the low bits are then ignored. An
    // existing file is emptied, and the handle can both read and write.
    if ((Mode & fmCreate) == fmCreate) {
        FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + ErrnoText(errno));
        return;
    }
    int Flags;
    // Only the low two bits choose the access, so share flags drop out: 0x0042 & 3 is 2, which
    // opens for reading and writing. A value of 3 falls to read-only.
    switch (Mode & 3) {
        case fmOpenWrite:
            Flags = O_WRONLY;
            break;
        case fmOpenReadWrite:
            Flags = O_RDWR;
            break;
        default:
            Flags = O_RDONLY;
            break;
    }
    FHandle = ::open(FileName.c_str(), Flags | O_CLOEXEC);
    if (FHandle < 0)
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + ErrnoText(errno));
    // POSIX lets a directory be opened read-only, so it is turned away here. The destructor does
    // not run when a constructor throws, hence the explicit close.
    struct stat St;
    if (::fstat(FHandle, &St) == 0 && S_ISDIR(St.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + ErrnoText(EISDIR));
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0)
        return 0;
    int32_t Done = 0;
    auto* P = static_cast<char*>(Buffer);
    // One read may deliver less than asked, so the loop goes on until Count bytes, end of file or
    // an error. Bytes already read are still reported after an error.
    while (Done < Count) {
        ssize_t N = ::read(FHandle, P + Done, size_t(Count - Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Done += int32_t(N);
    }
    return Done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0)
        return 0;
    int32_t Done = 0;
    auto* P = static_cast<const char*>(Buffer);
    while (Done < Count) {
        ssize_t N = ::write(FHandle, P + Done, size_t(Count - Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Done += int32_t(N);
    }
    return Done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int Whence;
    switch (Origin) {
        case TSeekOrigin::soBeginning:
            Whence = SEEK_SET;
            break;
        case TSeekOrigin::soCurrent:
            Whence = SEEK_CUR;
            break;
        case TSeekOrigin::soEnd:
            Whence = SEEK_END;
            break;
        default:
            return -1;
    }
    off_t R = ::lseek(FHandle, off_t(Offset), Whence);
    return R < 0 ? -1 : int64_t(R);
}

int32_t TFileStream::Seek(int32_t Offset, uint16_t Origin) {
    // The casts select the 64-bit overload; an Origin above 2 reaches its default case and gives
    // -1.
    return int32_t(Seek(int64_t(Offset), static_cast<TSeekOrigin>(Origin)));
}

void TFileStream::SetSize(int64_t NewSize) {
    int64_t Pos = Position();
    if (NewSize < 0 || ::ftruncate(FHandle, off_t(NewSize)) != 0)
        throw EStreamError("Cannot set the size of file \"" + FFileName + "\". " +
                           ErrnoText(NewSize < 0 ? EINVAL : errno));
    // ftruncate leaves the file offset alone. With the position at 100 and a new size of 40, it
    // moves to 40; otherwise the next write would leave a zero-filled gap.
    if (Pos > NewSize)
        Seek(NewSize, soBeginning);
}

}  // namespace vcl
