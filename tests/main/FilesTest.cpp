// Reading files that may be anything, and writing files whole or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#include "main/Files.h"
#include "support/Process.h"

namespace talvora::test {
namespace {

namespace fs = std::filesystem;

// Runs the action and returns the message of the FileError it throws, or "no failure" if it
// returns, so that a test can check the whole message with one EXPECT_EQ. Other exceptions are not
// caught.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& failure) {
        return failure.what();
    }
    return "no failure";
}

// A lower file size limit for this process, as a full disk would set one, put back afterwards.
// The program ignores the signal that the limit sends, and so does the test.
class FileSizeLimit final {
  public:
    // Only the soft limit rlim_cur is lowered and the hard limit stays, so the destructor can
    // raise the soft limit back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ is ignored before the limit is lowered, because the signal's default action ends
        // the process. With the signal ignored, a write past the limit fails with EFBIG instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // Not copyable, so the saved limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

TEST(ReadFileText, ReadsRegularFilesExactly) {
    TempDir dir;
    // The length is given explicitly so that the string continues past the embedded zero byte.
    const std::string bytes("line\r\nwith \0 a zero byte and no line end", 41);
    dir.write("file", bytes);
    // The bytes come back unchanged, with no line-end translation and no stop at the zero byte.
    EXPECT_EQ(readFileText((dir / "file").string(), FileKind::PGN_FILE), bytes);
    dir.write("empty", "");
    EXPECT_EQ(readFileText((dir / "empty").string(), FileKind::GAME_FILE), "");
}

TEST(ReadFileText, RefusesWhatIsNoRegularFileWithoutWaiting) {
    TempDir dir;
    // A named pipe that nobody writes to: opening it to read would wait for ever.
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    struct Case {
        std::string name;
        FileKind kind;
        std::string message;
        // 0 when the file's type is the reason for the refusal, and the errno when a system call
        // failed, as ENOENT for the missing file.
        int error;
    } cases[] = {
        {pipe.string(), FileKind::PGN_FILE,
         "Can't read the PGN file " + pipe.string() + ": it is a named pipe, not a regular file",
         0},
        {"/dev/zero", FileKind::POSITION_FILE,
         "Can't read the position file /dev/zero: it is a character device, not a regular file", 0},
        {(dir / "folder").string(), FileKind::BOOK_FILE,
         "Can't read the book file " + (dir / "folder").string() +
             ": it is a folder, not a regular file",
         0},
        {(dir / "missing").string(), FileKind::GAME_COLLECTION,
         "Can't read the game collection " + (dir / "missing").string() +
             ": No such file or directory",
         ENOENT},
    };
    // /dev/zero never ends, so reading it at all would never finish; all of these must be refused
    // by type before any read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readFileText(c.name, c.kind);
            ADD_FAILURE() << "read";
        } catch (const FileError& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message);
            EXPECT_EQ(failure.error(), c.error);
        }
    }
}

TEST(ReadFileText, RefusesFilesLargerThanTheirKindMayBe) {
    TempDir dir;
    // A sparse file: as large as it says, without taking the disk.
    const fs::path big = dir / "big";
    dir.write("big", "");
    // One byte past the configuration limit.
    fs::resize_file(big, fileSizeLimit(FileKind::CONFIGURATION) + 1);
    EXPECT_EQ(failureOf([&] { readFileText(big.string(), FileKind::CONFIGURATION); }),
              "Can't read the configuration file " + big.string() +
                  ": it holds more than 1 MB, the most a configuration file may hold");
    // Exactly the limit is still read.
    fs::resize_file(big, fileSizeLimit(FileKind::CONFIGURATION));
    // A file of exactly 1048576 bytes, the limit checked in the next test, is read whole.
    EXPECT_EQ(readFileText(big.string(), FileKind::CONFIGURATION).size(),
              fileSizeLimit(FileKind::CONFIGURATION));
}

TEST(ReadFileText, LimitsGrowLargerForLargerKindsOfFiles) {
    // Real files never come near: the shipped configuration has 10 kB, the book 130 kB.
    EXPECT_EQ(fileSizeLimit(FileKind::CONFIGURATION), 1u << 20);
    EXPECT_EQ(fileSizeLimit(FileKind::POSITION_FILE), 16u << 20);
    EXPECT_EQ(fileSizeLimit(FileKind::PGN_FILE), 64u << 20);
    EXPECT_EQ(fileSizeLimit(FileKind::GAME_FILE), 64u << 20);
    EXPECT_EQ(fileSizeLimit(FileKind::BOOK_FILE), 256u << 20);
}

TEST(WriteFileAtomically, WritesAndReplacesKeepingPermissions) {
    TempDir dir;
    const std::string file = (dir / "game.pgn").string();
    writeFileAtomically(file, "first\n", FileKind::GAME_FILE);
    EXPECT_EQ(readFile(file), "first\n");
    // Replacing the file must keep the mode set here rather than the mode of a newly created file.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    writeFileAtomically(file, "second, longer\n", FileKind::GAME_FILE);
    EXPECT_EQ(readFile(file), "second, longer\n");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // No temporary file is left next to the replaced one.
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"game.pgn"});
}

TEST(WriteFileAtomically, WritesThroughALinkAndKeepsTheLink) {
    TempDir dir;
    fs::create_directory(dir / "books");
    dir.write("books/mine.book", "old\n");
    // The link target is relative, so it resolves against the link's own folder.
    fs::create_symlink("books/mine.book", dir / "Talvora.book");
    // The write goes to the link's target, while the link itself stays a link.
    writeFileAtomically((dir / "Talvora.book").string(), "new\n", FileKind::BOOK_FILE);
    EXPECT_TRUE(fs::is_symlink(dir / "Talvora.book"));
    EXPECT_EQ(readFile(dir / "books" / "mine.book"), "new\n");
    // No temporary file is left in the target's folder either.
    EXPECT_EQ(fileNames(dir / "books"), std::vector<std::string>{"mine.book"});
}

TEST(WriteFileAtomically, RefusesToReplaceWhatIsNoRegularFile) {
    TempDir dir;
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    EXPECT_EQ(
        failureOf([&] { writeFileAtomically(pipe.string(), "x", FileKind::PGN_FILE); }),
        "Can't write the PGN file " + pipe.string() + ": it is a named pipe, not a regular file");
    EXPECT_EQ(failureOf([&] {
                  writeFileAtomically((dir / "folder").string(), "x", FileKind::RESULT_FILE);
              }),
              "Can't write the result file " + (dir / "folder").string() +
                  ": it is a folder, not a regular file");
    // Neither refusal changed anything: the pipe is still a pipe, the folder is still empty, and
    // no temporary file is left.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"folder", "pipe"}));
}

// A disk that fills up halfway through the file: the earlier file is whole afterwards, and the
// message says so.
TEST(WriteFileAtomically, AFailedWriteLeavesTheEarlierFileWhole) {
    TempDir dir;
    const std::string file = (dir / "LastGame.pgn").string();
    const std::string earlier = "[]\n[]\n\n\n1. e2e4 e7e5\n";
    dir.write("LastGame.pgn", earlier);
    const std::string longer(100000, 'x');
    std::string failure;
    {
        // 100000 bytes against a 4096-byte limit makes the write fail partway. The block ends the
        // limit before the checks run.
        FileSizeLimit limit(4096);
        failure = failureOf([&] { writeFileAtomically(file, longer, FileKind::GAME_FILE); });
    }
    // The message gives the system's text for EFBIG, and it says the earlier file was kept.
    EXPECT_EQ(failure, "Can't write the game file " + file + ": File too large; " + file +
                           " is left as it was");
    EXPECT_EQ(readFile(file), earlier);
    // The partial temporary file is gone.
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"LastGame.pgn"});

    // Without an earlier file, none is left.
    const std::string fresh = (dir / "new.pgn").string();
    {
        FileSizeLimit limit(4096);
        failure = failureOf([&] { writeFileAtomically(fresh, longer, FileKind::PGN_FILE); });
    }
    // With no earlier file, the message says nothing was written instead of naming a file that was
    // kept.
    EXPECT_EQ(failure,
              "Can't write the PGN file " + fresh + ": File too large; nothing was written");
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"LastGame.pgn"});
}

TEST(WriteFileAtomically, AMissingFolderIsReported) {
    TempDir dir;
    // The folder "no" does not exist, so the file cannot be created.
    const std::string file = (dir / "no" / "game.pgn").string();
    EXPECT_EQ(
        failureOf([&] { writeFileAtomically(file, "x", FileKind::PGN_FILE); }),
        "Can't write the PGN file " + file + ": No such file or directory; nothing was written");
}

TEST(AtomicFile, WithoutCommitTheEarlierFileStays) {
    TempDir dir;
    dir.write("epdtest", "1. earlier run\n");
    {
        // Leaving the scope without commit discards what was written.
        AtomicFile results((dir / "epdtest").string(), FileKind::RESULT_FILE);
        results.write("1. a run that fails halfway\n");
    }
    EXPECT_EQ(readFile(dir / "epdtest"), "1. earlier run\n");
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"epdtest"});
    // Writes gather until commit, which is the only step that replaces the file.
    AtomicFile results((dir / "epdtest").string(), FileKind::RESULT_FILE);
    results.write("1. first\n");
    results.write("2. second\n");
    // Until the run is done, the file keeps the earlier results.
    EXPECT_EQ(readFile(dir / "epdtest"), "1. earlier run\n");
    results.commit();
    EXPECT_EQ(readFile(dir / "epdtest"), "1. first\n2. second\n");
}

TEST(AtomicFile, AFileTheUserMayNotWriteStaysProtected) {
    // The superuser ignores file modes, so the refusal could not be observed.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
    TempDir dir;
    dir.write("kept.pgn", "kept\n");
    // The folder stays writable, so the file's own read-only mode is what must stop the
    // replacement.
    ASSERT_EQ(chmod((dir / "kept.pgn").c_str(), 0444), 0);
    const std::string file = (dir / "kept.pgn").string();
    EXPECT_EQ(failureOf([&] { writeFileAtomically(file, "new\n", FileKind::GAME_FILE); }),
              "Can't write the game file " + file + ": Permission denied; " + file +
                  " is left as it was");
    EXPECT_EQ(readFile(dir / "kept.pgn"), "kept\n");
}

}  // namespace
}  // namespace talvora::test
