// Reading the schedule from a real file descriptor: the blocks the system
// hands out (a file that ends on a block boundary, a pipe that delivers a few
// bytes at a time while signals interrupt the reads) must give the list that
// the same bytes give from memory, and a failure of the system must name the
// file and keep the lines read before it.
#include "schedule/Texte.h"

#include "ScheduleTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

using schedule_test::Entries;
using schedule_test::ListEntries;

namespace {

constexpr std::size_t kBlock = 64 * 1024;

Entries ParseFromMemory(const std::string& bytes) {
    schedule_test::ResetSchedule();
    std::istringstream in(bytes);
    ParseSchedule(in);
    Entries entries = ListEntries(ZeitList.get());
    schedule_test::ResetSchedule();
    return entries;
}

Entries ParseFromDescriptor(int descriptor) {
    schedule_test::ResetSchedule();
    ParseScheduleFile(descriptor);
    Entries entries = ListEntries(ZeitList.get());
    schedule_test::ResetSchedule();
    return entries;
}

// Lines "hh:mm text" up to exactly `size` bytes, the last one cut to fit.
std::string LinesOfSize(std::size_t size, const char* lineEnd) {
    std::string bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "10:" + std::to_string(i % 60) + " line " + std::to_string(i) + lineEnd;
    bytes.resize(size);
    return bytes;
}

struct FileCase {
    const char* Name;
    std::string Bytes;
};

// clang-format off
const FileCase kFileCases[] = {
    {"ByteOrderMark", "\xEF\xBB\xBF" "07:30 a\r\n08:00 b"},
    {"CrLfSplitByBlock", "07:30 " + std::string(kBlock - 7, 'x') + "\r\n08:00 \r\n09:00 b"},
    {"EndsOnBlockBoundaryAfterLineEnd", LinesOfSize(kBlock - 2, "\r\n") + "\r\n"},
    {"EndsOnSecondBlockBoundaryInsideLine", LinesOfSize(2 * kBlock, "\n")},
    {"Byte26InSecondBlock", LinesOfSize(kBlock + 100, "\r") + "\x1A" "12:00 behind the end\r\n"},
};
// clang-format on

class ScheduleFileTest : public testing::TestWithParam<FileCase> {
protected:
    void TearDown() override { schedule_test::ResetSchedule(); }
};

TEST_P(ScheduleFileTest, ReadsTheListThatTheBytesGive_FromAFile) {
    const Entries expected = ParseFromMemory(GetParam().Bytes);
    ASSERT_FALSE(expected.empty());
    schedule_test::TempFolder folder;
    const std::filesystem::path path = folder.Path() / ScheduleFileName;
    schedule_test::WriteBytes(path, GetParam().Bytes);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);

    EXPECT_EQ(ParseFromDescriptor(descriptor), expected);
    ::close(descriptor);
}

void IgnoreSignal(int) {}

// The reader gets the bytes in small pieces, and before each piece a signal
// without automatic restart, which mostly finds it waiting in read.
TEST_P(ScheduleFileTest, ReadsTheListThatTheBytesGive_FromPiecesInterruptedBySignals) {
    const Entries expected = ParseFromMemory(GetParam().Bytes);
    struct sigaction interrupt {};
    interrupt.sa_handler = IgnoreSignal;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);
    // A reader that gave up must end the writer, not the test program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousPipe {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previousPipe), 0);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const pthread_t reader = ::pthread_self();
    const std::string& bytes = GetParam().Bytes;

    std::thread writer([&] {
        const std::size_t pieceSizes[] = {1, 2, 1000, 4096, 30000};
        std::size_t sent = 0;
        bool open = true;
        for (int piece = 0; open && sent < bytes.size(); ++piece) {
            // Bounded: the reader empties the pipe unless it has failed.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            int pending = 0;
            while (::ioctl(ends[1], FIONREAD, &pending) == 0 && pending > 0 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ::pthread_kill(reader, SIGUSR1);
            const std::size_t size = std::min(pieceSizes[piece % 5], bytes.size() - sent);
            for (std::size_t done = 0; done < size;) {
                const ssize_t written = ::write(ends[1], bytes.data() + sent + done, size - done);
                if (written < 0 && errno != EINTR) {
                    open = false;
                    break;
                }
                done += written > 0 ? static_cast<std::size_t>(written) : 0;
            }
            sent += size;
        }
        ::close(ends[1]);
    });

    Entries got;
    EXPECT_NO_THROW(got = ParseFromDescriptor(ends[0]));
    // A reader that gave up closes its end, so the writer cannot block.
    ::close(ends[0]);
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    ::sigaction(SIGPIPE, &previousPipe, nullptr);
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ScheduleFileTest, testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// /proc/self/mem read from a mapped page into an unmapped one gives the bytes
// of the mapped page, then an input/output error: a real failure of the
// system after a block of lines.
TEST(ScheduleFileFailure, RaisesReadErrorNamingFileAndReason_AndKeepsLinesBeforeIt) {
    const long page = ::sysconf(_SC_PAGESIZE);
    char* mapped = static_cast<char*>(
        ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mapped, MAP_FAILED);
    // Whole lines "10:00 entry N" fill the first page; the last one is cut.
    const std::string lines = LinesOfSize(static_cast<std::size_t>(page), "\r\n");
    std::memcpy(mapped, lines.data(), lines.size());
    ASSERT_EQ(::munmap(mapped + page, page), 0);
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0) {
        ::munmap(mapped, page);
        GTEST_SKIP() << "no /proc/self/mem on this system";
    }
    ASSERT_EQ(::lseek(memory, reinterpret_cast<off_t>(mapped), SEEK_SET),
              reinterpret_cast<off_t>(mapped));
    const Entries whole = ParseFromMemory(lines.substr(0, lines.rfind("\r\n") + 2));
    schedule_test::ResetSchedule();

    try {
        ParseScheduleFile(memory);
        ADD_FAILURE() << "no ScheduleReadError";
    } catch (const ScheduleReadError& e) {
        EXPECT_STREQ(e.what(), "Read error in Pendalo.Txt: Input/output error");
    }

    EXPECT_EQ(ListEntries(ZeitList.get()), whole);
    schedule_test::ResetSchedule();
    ::close(memory);
    ::munmap(mapped, page);
}

} // namespace
