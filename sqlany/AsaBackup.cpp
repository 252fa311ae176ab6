// TAsaSession: backup of the connected database into local files, page by
// page through the library's backup call.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "core/SlxScopeExit.h"
#include "core/SlxUtil.h"
#include "platform/win/Windows.h"
#include "sqlany/AsaSession.h"
#include "sqlany/AsaSqlda.h"

namespace slx {

uint32_t AsaBackupBusyTimeout = 60000;

namespace {

// The server's file name: at most the 70 characters of sqlerrmc, and only
// its last part, so the server cannot steer where the copy is written.
std::string ServerFileName(const asa::SQLCA* Sqlca) {
    const std::string Name(Sqlca->sqlerrmc, strnlen(Sqlca->sqlerrmc, sizeof Sqlca->sqlerrmc));
    const size_t Pos = Name.find_last_of("/\\:");
    return vcl::Trim(Pos == std::string::npos ? Name : Name.substr(Pos + 1));
}

std::string RawServerName(const asa::SQLCA* Sqlca) {
    return std::string(Sqlca->sqlerrmc, strnlen(Sqlca->sqlerrmc, sizeof Sqlca->sqlerrmc));
}

// A name not yet written in this backup: database files of one name in
// different folders must not overwrite each other.
std::string UniqueName(const std::string& Name, std::set<std::string>& Used) {
    if (Used.insert(Name).second)
        return Name;
    const size_t Dot = Name.find_last_of('.');
    const std::string Stem = Dot == std::string::npos ? Name : Name.substr(0, Dot);
    const std::string Ext = Dot == std::string::npos ? "" : Name.substr(Dot);
    for (int N = 1;; ++N) {
        std::string Candidate = Stem + "_" + std::to_string(N) + Ext;
        if (Used.insert(Candidate).second)
            return Candidate;
    }
}

}  // namespace

struct TAsaSession::TBackupState {
    std::string Dir;
    TBackupType Type = btFull;
    std::vector<uint8_t> Buffer;
    TAsaSqlda Sqlda;
    std::set<std::string> Names;
};

bool TAsaSession::Backup(const std::string& BackupDir, TBackupType BackupType) {
    bool Result = false;
    InternalNeedLibrary();
    TBackupState State;
    State.Dir = SlxReplaceChar("\\", "/", BackupDir);
    if (!State.Dir.empty() && State.Dir.back() != '/')
        State.Dir += '/';
    State.Type = BackupType;

    db_backup(FActiveSqlca, asa::DB_BACKUP_START, 0, 0, nullptr);
    if (!Check(WantExceptions()))
        return false;

    TSlxScopeExit End([this, &State] {
        State.Sqlda.Reset();
        FBackup = nullptr;
        // Not checked: the backup's first failure is the one reported.
        db_backup(FActiveSqlca, asa::DB_BACKUP_END, 0, 0, nullptr);
    });

    const int32_t PageSize = FActiveSqlca->sqlerrd[2];
    // The buffer's length travels in the 16 bits of sqllen, read unsigned:
    // a page that does not fit cannot be read without losing bytes.
    if (PageSize < 0 || PageSize > 65533) {
        if (WantExceptions())
            RaiseLastError(SlxExceptionClass<ESolenException>(), SLXASA_ERR_BACKUP_WRITE, 0);
        SetLastError(SLXASA_ERR_BACKUP_WRITE, 0);
        return false;
    }
    State.Buffer.assign(static_cast<size_t>(PageSize) + 2, 0);
    State.Sqlda = TAsaSqlda(alloc_sqlda(1), free_sqlda);
    if (!State.Sqlda)
        return false;
    State.Sqlda->sqld = 1;
    asa::SQLVAR& Var = State.Sqlda->sqlvar[0];
    Var.sqltype = asa::DT_BINARY;
    Var.sqllen = static_cast<int16_t>(static_cast<uint16_t>(State.Buffer.size()));
    Var.sqldata = State.Buffer.data();
    Var.sqlind = nullptr;
    FBackup = &State;

    if (BackupType == btRenameLog || BackupType == btRenameLocalLog || BackupType == btRestartLog) {
        BackupFile(asa::DB_BACKUP_LOG_FILE);
    } else {
        for (int32_t FileNo = 0; FileNo <= 12; ++FileNo) {
            if (!BackupFile(FileNo))
                break;
            Result = true;
        }
        if (Result) {
            BackupFile(-1);
            BackupFile(asa::DB_BACKUP_LOG_FILE);
        }
    }
    return Result;
}

bool TAsaSession::ReadBackupPage(int32_t FileNo, int32_t Page, int16_t ReadOp) {
    using Clock = std::chrono::steady_clock;
    const auto Deadline = Clock::now() + std::chrono::milliseconds(AsaBackupBusyTimeout);
    for (;;) {
        db_backup(FActiveSqlca, ReadOp, FileNo, static_cast<unsigned long>(Page),
                  FBackup->Sqlda.Get());
        if (FActiveSqlca->sqlcode != asa::SQLE_BACKUP_FILE_BUSY)
            break;
        // A busy server must neither hang the backup for good nor keep the
        // user from stopping it.
        if (FOnBackup) {
            bool Abort = false;
            FOnBackup(this, FBackupFileName, Page, FBackupPages, Abort);
            if (Abort) {
                if (WantExceptions())
                    RaiseLastError(SlxExceptionClass<ESolenException>(), SLXASA_ERR_BACKUP_ABORTED,
                                   0);
                SetLastError(SLXASA_ERR_BACKUP_ABORTED, 0);
                return false;
            }
        }
        if (Clock::now() >= Deadline) {
            if (WantExceptions())
                RaiseLastError(SlxExceptionClass<ESolenException>(), SLXASA_ERR_BACKUP_BUSY, 0);
            SetLastError(SLXASA_ERR_BACKUP_BUSY, 0);
            return false;
        }
        win::Sleep(1000);
    }
    return Check(WantExceptions());
}

bool TAsaSession::BackupFile(int32_t FileNo) {
    TBackupState& State = *FBackup;
    db_backup(FActiveSqlca, asa::DB_BACKUP_OPEN_FILE, FileNo, 0, nullptr);
    if (!Check(WantExceptions()))
        return false;

    std::FILE* File = nullptr;
    std::string Created;  // the local file, removed unless it was copied whole
    bool Copied = false;
    auto CloseLocal = [&] {
        if (File)
            std::fclose(File);
        File = nullptr;
    };
    TSlxScopeExit Close([&] {
        CloseLocal();
        if (!Copied && !Created.empty())
            std::remove(Created.c_str());
        // The close's own status is not checked: a failure before it is the one reported.
        db_backup(FActiveSqlca, asa::DB_BACKUP_CLOSE_FILE, FileNo, 0, nullptr);
    });

    const int32_t NumPages = FActiveSqlca->sqlerrd[2];
    const std::string FileName = State.Dir + UniqueName(ServerFileName(FActiveSqlca), State.Names);
    const int16_t ReadOp = (FileNo == asa::DB_BACKUP_LOG_FILE && State.Type != btFull)
                               ? asa::DB_BACKUP_READ_RENAME_LOG
                               : asa::DB_BACKUP_READ_PAGE;
    FBackupFileName = FileName;
    FBackupPages = NumPages;

    auto Fail = [&](const char* Text) {
        CloseLocal();
        if (WantExceptions())
            RaiseLastError(SlxExceptionClass<ESolenException>(), Text, 0);
        SetLastError(Text, 0);
        return false;
    };

    if (State.Type != btRenameLog && State.Type != btRestartLog) {
        File = std::fopen(FileName.c_str(), "wb");
        if (!File)
            return Fail(SLXASA_ERR_BACKUP_WRITE);
        Created = FileName;
    }

    for (int32_t Page = 0; Page < NumPages; ++Page) {
        if (!ReadBackupPage(FileNo, Page, ReadOp))
            return false;
        uint16_t Count;
        std::memcpy(&Count, State.Buffer.data(), sizeof Count);
        if (Count > State.Buffer.size() - 2)
            Count = static_cast<uint16_t>(State.Buffer.size() - 2);
        if (File && std::fwrite(State.Buffer.data() + 2, 1, Count, File) != Count)
            return Fail(SLXASA_ERR_BACKUP_WRITE);
        if (FOnBackup) {
            bool Abort = false;
            FOnBackup(this, FileName, Page + 1, NumPages, Abort);
            if (Abort)
                return Fail(SLXASA_ERR_BACKUP_ABORTED);
        }
    }
    if (File && std::fclose(File) != 0) {
        File = nullptr;
        return Fail(SLXASA_ERR_BACKUP_WRITE);
    }
    File = nullptr;
    Copied = true;

    if (FileNo != -2)
        return true;
    switch (State.Type) {
        case btFullRestartLog:
        case btRestartLog: {
            // Without a page read the server renamed nothing: sqlerrmc still
            // names the live log, which must stay.
            if (NumPages == 0)
                return true;
            const std::string Renamed = RawServerName(FActiveSqlca);
            db_delete_file(FActiveSqlca, Renamed.c_str());
            return Check(WantExceptions());
        }
        case btFullRenameLocalLog:
        case btRenameLocalLog: {
            const std::string NewName = State.Dir + ServerFileName(FActiveSqlca);
            if (std::rename(FileName.c_str(), NewName.c_str()) == 0)
                return true;
            return Fail(SLXASA_ERR_BACKUP_RENAMELOG);
        }
        default:
            return true;
    }
}

}  // namespace slx
