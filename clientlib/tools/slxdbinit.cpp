// slxdbinit: creates a database file with user DBA, password sql.
#include <cstdio>
#include <cstring>

#include "Engine.h"

namespace {

// Takes one file name from the command line, has slxlib::CreateDatabaseFile create it and reports
// the outcome as the exit code: 0 for a created file or for help, 1 for a failed creation, 2 for a
// wrong call.
void Usage(FILE* out) {
    std::fprintf(out,
                 "Usage: slxdbinit [--help] <file>\n"
                 "Creates a new database file with user DBA and password sql.\n"
                 "The file must not exist yet and its folder must exist.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    // The dash test keeps a mistyped option such as --hlep from becoming the name of a new
    // database.
    if (argc != 2 || argv[1][0] == '-') {
        Usage(stderr);
        return 2;
    }
    std::string message;
    int status = slxlib::CreateDatabaseFile(argv[1], "DBA", "sql", message);
    if (status != 0) {
        std::fprintf(stderr, "slxdbinit: %s\n", message.c_str());
        return 1;
    }
    std::printf("Created %s\n", argv[1]);
    return 0;
}
