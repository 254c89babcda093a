// Opening the user's files: only a regular file opens, and nothing else at
// the name makes the open wait.
#include "os/PlainFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

class PlainFileFolderTest : public ::testing::Test {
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

class OpenPlainFileTest : public PlainFileFolderTest,
                          public ::testing::WithParamInterface<NameCase> {};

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

// A file that another program holds a write lease on (as a file server or
// an editor may): an open for reading breaks the lease, and a blocking open
// waits until the holder lets go or the kernel's lease-break-time (45 s)
// has passed. The open must come back at once, and the file opens once the
// lease is gone. The open runs in a child process that an alarm ends, so
// that an open that waits fails the test instead of hanging it.
TEST_F(PlainFileFolderTest, FileUnderAWriteLeaseIsNotWaitedFor) {
    constexpr unsigned kBoundSeconds = 10;
    const std::string name = (FFolder / "Pendalo.Txt").string();
    std::ofstream(name) << "10:00 Tee\r\n";
    const int holder = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0) << std::strerror(errno);
    // The holder is told of the break by SIGIO, whose default ends the
    // process: the test, which holds the lease, ignores it.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGIO, &ignore, &previous);
    if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
        const int error = errno;
        ::close(holder);
        ::sigaction(SIGIO, &previous, nullptr);
        GTEST_SKIP() << "no write lease on this file system: " << std::strerror(error);
    }

    const pid_t opener = ::fork();
    if (opener == 0) {
        ::alarm(kBoundSeconds);
        const int descriptor = OpenPlainFile(name);
        ::_exit(descriptor < 0 ? 0 : 1);
    }
    int status = 0;
    const bool ended = opener > 0 && ::waitpid(opener, &status, 0) == opener;
    ::fcntl(holder, F_SETLEASE, F_UNLCK);
    ::close(holder);
    ::sigaction(SIGIO, &previous, nullptr);

    ASSERT_TRUE(ended);
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        << "the open waited " << kBoundSeconds << " s for the lease holder";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "under the lease the file is refused for now, as if it were not there";

    const int descriptor = OpenPlainFile(name);
    EXPECT_GE(descriptor, 0) << "the file does not open once the lease is gone";
    ::close(descriptor);
}

} // namespace
