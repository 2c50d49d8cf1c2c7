#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvora {

// A file that cannot be read or written. The message names the kind of file and the file, says
// why, and after a failed write says what became of the file.
class FileError final : public std::runtime_error {
  public:
    explicit FileError(const std::string& what, int error = 0)
        : std::runtime_error(what), error_(error) {}
    // The system's error number (ENOENT for a missing file); 0 for a file refused for what it
    // is or holds.
    int error() const noexcept { return error_; }

  private:
    int error_;
};

// The kinds of files the program reads and writes. Each kind has a largest size that real files
// of that kind never reach; a reader refuses anything larger, so that a wrong file cannot make
// the program read without end or fill the memory.
enum class FileKind {
    GAME_FILE,        // the program's own game files ("savegame", "LastGame.pgn")
    PGN_FILE,         // standard PGN
    POSITION_FILE,    // position blocks for "loadboard" ("Talvora.bench")
    BOOK_FILE,        // the opening book and the files "bookproduct" compares it with
    GAME_COLLECTION,  // the games a book is built from
    TEST_SUITE,       // EPD test suites
    RESULT_FILE,      // the result file of a test suite run
    CONFIGURATION,    // "Talvora.config", "Talvora.config2"
    APPEARANCE,       // the window's appearance file
};

// An open file descriptor, closed when it goes (unless released).
class FileDescriptor final {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// "game file", "PGN file" and so on, as messages name the kind.
const char* fileKindName(FileKind kind);
// The largest file of the kind that is read, in bytes.
std::size_t fileSizeLimit(FileKind kind);

// The whole content of a regular file. The file is opened without waiting (a named pipe without
// a writer does not block) and checked on the opened descriptor: anything but a regular file,
// and a file larger than the limit of its kind, are refused. Throws FileError.
std::string readFileText(const std::string& fileName, FileKind kind);

// A file written whole or not at all. The text goes to a new temporary file in the same folder,
// which is flushed to the disk and then renamed over the file, so that the file is at every
// moment either the earlier one or the complete new one. A failure removes the temporary file,
// leaves an earlier file as it was and throws FileError saying so. Writing to a link writes the
// file it points to; a name that stands for something other than a regular file (a folder, a
// device, a named pipe) is refused. A replaced file keeps its permissions.
class AtomicFile final {
  public:
    // Creates the temporary file (so that a file that cannot be written is known at once).
    AtomicFile(const std::string& fileName, FileKind kind);
    // Without commit the temporary file is removed and the earlier file stays.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view text);
    // Flushes, syncs and puts the new file in place of the earlier one.
    void commit();

  private:
    [[noreturn]] void fail(const std::string& reason, int error = 0);
    [[noreturn]] void failWith(int error);
    void discard() noexcept;

    std::string fileName_;  // as the caller named it, for messages
    FileKind kind_;
    std::string target_;  // the file to replace: the name, or the file a link points to
    std::string temporary_;
    int descriptor_ = -1;
    bool existed_ = false;
};

// Writes the whole text as a file, as AtomicFile does.
void writeFileAtomically(const std::string& fileName, std::string_view text, FileKind kind);

}  // namespace talvora
