// The start folder: the program returns to the folder at its start path when
// that folder has been deleted or moved away and made anew.
#include "os/StartFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A folder made again under the same path is a new directory; a process standing in the old one
// stays there until it changes folder by path.
void MakeAnew(const fs::path& folder, const std::string& text) {
    fs::create_directory(folder);
    WriteText(folder / "Pendalo.Txt", text);
}

// The schedule as the program reads it: by its bare name.
std::string ReadSchedule() {
    // When the file cannot be opened the stream yields nothing, so a missing schedule reads as "",
    // which is what the rows without a file expect.
    std::ifstream file("Pendalo.Txt");
    return {std::istreambuf_iterator<char>(file), {}};
}

class StartFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pendalo-start-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FRoot = pattern;
        FFolder = FRoot / "faces";
        fs::create_directory(FFolder);
        WriteText(FFolder / "Pendalo.Txt", "old");
        // The current folder belongs to the whole process, so it is saved here for TearDown to put
        // back.
        FOriginal = fs::current_path();
    }
    void TearDown() override {
        // Leaving comes before deleting, or the next test would start in a folder that no longer
        // exists.
        fs::current_path(FOriginal);
        fs::remove_all(FRoot);
    }
    fs::path FRoot, FFolder, FOriginal;
};

struct FolderCase {
    const char* Name;
    std::function<void(const fs::path& folder)> Change;
    bool Returns;         // ReturnToStartFolder's answer
    std::string Schedule; // what the bare name reads afterwards
    friend void PrintTo(const FolderCase& row, std::ostream* out) { *out << row.Name; }
};

// Joins the parameter to the shared fixture, so the table's rows and the plain TEST_F below get
// the same folders.
class FolderChangeTest : public StartFolderTest,
                         public ::testing::WithParamInterface<FolderCase> {};

const FolderCase kFolderCases[] = {
    {"Unchanged", [](const fs::path&) {}, false, "old"},
    {"Deleted", [](const fs::path& f) { fs::remove_all(f); }, false, ""},
    {"DeletedAndMadeAnew",
     [](const fs::path& f) {
         fs::remove_all(f);
         MakeAnew(f, "new");
     },
     true, "new"},
    {"MovedAway", [](const fs::path& f) { fs::rename(f, f.parent_path() / "moved"); }, false,
     "old"},
    {"MovedAwayAndMadeAnew",
     [](const fs::path& f) {
         // The rename takes the process along: the bare name still reads "old" from "moved" until
         // the return, and "new" after it.
         fs::rename(f, f.parent_path() / "moved");
         MakeAnew(f, "new");
     },
     true, "new"},
    {"ReplacedByAFile",
     [](const fs::path& f) {
         fs::remove_all(f);
         // The path exists again but is no folder, so there is nothing to return to and the
         // deleted folder has no schedule.
         WriteText(f, "not a folder");
     },
     false, ""},
};

TEST_P(FolderChangeTest, FollowsTheFolderAtTheStartPath) {
    fs::current_path(FFolder);
    RememberStartFolder();
    // Compared in canonical form because the temporary path may itself lead through a link.
    ASSERT_EQ(fs::path(StartFolder()), fs::canonical(FFolder));

    GetParam().Change(FFolder);

    // The return has to come before the read, since it decides which folder the bare name is
    // looked up in.
    EXPECT_EQ(ReturnToStartFolder(), GetParam().Returns);
    EXPECT_EQ(ReadSchedule(), GetParam().Schedule);
    EXPECT_FALSE(ReturnToStartFolder()) << "settled after one return";
}

INSTANTIATE_TEST_SUITE_P(Changes, FolderChangeTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StartFolderTest, NamesTheCanonicalPathWhenEnteredThroughALink) {
    fs::create_directory_symlink(FFolder, FRoot / "link");
    fs::current_path(FRoot / "link");

    RememberStartFolder();

    EXPECT_EQ(fs::path(StartFolder()), fs::canonical(FFolder));
}

} // namespace
