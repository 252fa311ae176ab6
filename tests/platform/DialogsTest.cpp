// The file-open dialog answered by queued answers.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/forms/Dialogs.h"

using namespace vcl;

namespace {

TEST(DialogsTest, QueuedAnswersChooseOrCancel) {
    auto D = MakeOwned<TOpenDialog>(nullptr);
    D->SetName("odFile");
    D->SetFileName("before.db");
    EXPECT_THROW(D->Execute(), EInvalidOperation) << "nothing queued";
    // mkstemp writes the generated name over the X characters, so this must be a writable array.
    char Path[] = "/tmp/slxdialogXXXXXX";
    int Fd = ::mkstemp(Path);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
    D->SetOptions({ofFileMustExist});
    // Answers are used in queue order, one for each Execute: a cancel, a path that does not exist,
    // and the real file.
    QueueFileDialogAnswer("odFile", std::nullopt);
    QueueFileDialogAnswer("odFile", std::string(Path) + ".missing");
    QueueFileDialogAnswer("odFile", std::string(Path));
    EXPECT_FALSE(D->Execute()) << "cancelled";
    EXPECT_FALSE(D->Execute()) << "a file that must exist and does not";
    // Neither refused run touched the name set before.
    EXPECT_EQ(D->FileName(), "before.db");
    EXPECT_TRUE(D->Execute());
    EXPECT_EQ(D->FileName(), Path);
    ::remove(Path);
    ClearFileDialogAnswers();
}

}  // namespace
