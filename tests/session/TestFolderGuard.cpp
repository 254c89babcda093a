// The claim on a face folder: any folder path, however long or odd its bytes,
// gets a lock file of its own with a plain name in the runtime folder.
#include "session/FolderGuard.h"
#include "tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

struct PathCase {
    const char* Name;
    std::string Folder;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name; otherwise a
    // failure would dump the bytes of the struct.
    friend void PrintTo(const PathCase& row, std::ostream* out) { *out << row.Name; }
};

const PathCase kPathCases[] = {
    {"Plain", "/home/anna/.local/share/pendalo"},
    {"BlanksAndUmlauts", "/home/anna/Meine Zifferblätter"},
    {"LineBreakAndSlashes", "/home/anna/a\nb//c/../d"},
    {"NotUtf8", "/home/anna/\xff\xfe\x80"},
    {"LongerThanAFileName", "/" + std::string(5000, 'x')},
};

class FolderGuardTest : public ::testing::TestWithParam<PathCase> {
protected:
    // Runs once before the suite's first row, so the rows share one runtime folder and their lock
    // files gather side by side.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/pendalo-runtime-XXXXXX"; // mkdtemp makes it 0700
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        gRuntime = pattern;
        gRuntimeVariable = std::make_unique<ScopedEnvironment>("XDG_RUNTIME_DIR", pattern);
    }
    static void TearDownTestSuite() {
        gRuntimeVariable.reset();
        fs::remove_all(gRuntime);
    }

    static inline fs::path gRuntime;
    static inline std::unique_ptr<ScopedEnvironment> gRuntimeVariable;
};

TEST_P(FolderGuardTest, SecondClaimOfTheSameFolderIsRefused) {
    const std::string& folder = GetParam().Folder;

    EXPECT_TRUE(ClaimFaceFolder(folder));
    // ClaimFaceFolder returns only a bool, so the first claim must be held beyond the call itself
    // for this one, from the same process, to be refused.
    EXPECT_FALSE(ClaimFaceFolder(folder));
    EXPECT_TRUE(ClaimFaceFolder(folder + "-other")) << "another folder has its own claim";

    // A name has 8 + 64 + 5 = 77 characters whatever the folder, even for the row whose path is
    // 5001 bytes long, far above the 255 bytes a Linux file name may have.
    for (const auto& entry : fs::directory_iterator(gRuntime))
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(),
                                     std::regex("pendalo-[0-9a-f]{64}\\.lock")))
            << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Paths, FolderGuardTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
