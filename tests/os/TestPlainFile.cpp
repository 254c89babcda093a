// Opening the user's files: only a regular file opens, and nothing else at
// the name makes the open wait.
#include "os/PlainFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Make runs inside the test body, because the folder that holds its path does not exist until
// SetUp has created it.
struct NameCase {
    const char* Name;
    // Puts what the row is about at `path`; returns the name to open.
    std::function<std::string(const fs::path& path)> Make;
    // Expected for both PlainFileStatus, which then holds a value, and OpenPlainFile, which
    // otherwise returns -1.
    bool Opens;

    friend void PrintTo(const NameCase& row, std::ostream* out) { *out << row.Name; }
};

const NameCase kNameCases[] = {
    {"RegularFile",
     [](const fs::path& path) {
         // The temporary stream closes at the end of the statement, so the content is on file
         // before the name is returned.
         std::ofstream(path) << "10:00 Tee\r\n";
         return path.string();
     },
     true},
    {"LinkToARegularFile",
     [](const fs::path& path) {
         std::ofstream(path.string() + ".target") << "10:00 Tee\r\n";
         // The link's target is a bare name, which resolves against the link's own folder and not
         // the current one.
         fs::create_symlink(path.filename().string() + ".target", path);
         return path.string();
     },
     true},
    {"Missing", [](const fs::path& path) { return path.string(); }, false},
    {"DanglingLink",
     [](const fs::path& path) {
         // Nothing creates "nowhere" in the fresh folder, so the link itself exists while its
         // target does not.
         fs::create_symlink("nowhere", path);
         return path.string();
     },
     false},
    {"Folder",
     [](const fs::path& path) {
         fs::create_directory(path);
         return path.string();
     },
     false},
    // Opened for reading, a pipe would wait for a writer: the test would
    // hang until CTest's time-out.
    {"PipeWithoutWriter",
     [](const fs::path& path) {
         ::mkfifo(path.c_str(), 0600);
         return path.string();
     },
     false},
    {"Device", [](const fs::path&) { return std::string("/dev/null"); }, false},
};

class OpenPlainFileTest : public ::testing::TestWithParam<NameCase> {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pendalo-plain-file-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FFolder = pattern;
    }
    void TearDown() override { fs::remove_all(FFolder); }

    fs::path FFolder;
};

TEST_P(OpenPlainFileTest, OpensOnlyARegularFile_WithoutWaiting) {
    const std::string name = GetParam().Make(FFolder / "Pendalo.Txt");

    const int descriptor = OpenPlainFile(name);

    EXPECT_EQ(PlainFileStatus(name).has_value(), GetParam().Opens);
    if (!GetParam().Opens) {
        EXPECT_EQ(descriptor, -1);
        return;
    }
    ASSERT_GE(descriptor, 0);
    EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) << "a program started later inherits it";
    char text[16] = {};
    // "10:00 Tee" is 9 bytes and CR LF adds 2, so 11 are read; the zero-filled rest of the 16 ends
    // the string for the next check.
    EXPECT_EQ(::read(descriptor, text, sizeof text), 11);
    EXPECT_STREQ(text, "10:00 Tee\r\n");
    ::close(descriptor);
}

INSTANTIATE_TEST_SUITE_P(Names, OpenPlainFileTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
