#include "main/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace talvora {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MB = 1024 * 1024;

std::string failureText(const char* action, FileKind kind, const std::string& fileName,
                        const std::string& reason) {
    return std::string("Can't ") + action + " the " + fileKindName(kind) + " " + fileName + ": " +
           reason;
}

// What a file that is not a regular one is, for the message that refuses it.
const char* fileTypeName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

std::string notRegular(mode_t mode) {
    return std::string("it is ") + fileTypeName(mode) + ", not a regular file";
}

std::string tooLarge(FileKind kind) {
    return "it holds more than " + std::to_string(fileSizeLimit(kind) / MB) + " MB, the most a " +
           fileKindName(kind) + " may hold";
}

// The file a name finally stands for when it is a symbolic link (one that points nowhere
// included), so that writing through a link replaces the file and keeps the link.
std::string followLinks(const std::string& fileName) {
    fs::path path = fileName;
    constexpr int MOST_LINKS = 40;  // as the system gives up on a loop of links
    for (int hop = 0; hop < MOST_LINKS; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) break;
        const fs::path next = fs::read_symlink(path, error);
        if (error) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path.string();
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

const char* fileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::GAME_FILE:
            return "game file";
        case FileKind::PGN_FILE:
            return "PGN file";
        case FileKind::POSITION_FILE:
            return "position file";
        case FileKind::BOOK_FILE:
            return "book file";
        case FileKind::GAME_COLLECTION:
            return "game collection";
        case FileKind::TEST_SUITE:
            return "test suite";
        case FileKind::RESULT_FILE:
            return "result file";
        case FileKind::CONFIGURATION:
            return "configuration file";
        case FileKind::APPEARANCE:
            return "appearance file";
    }
    return "file";
}

std::size_t fileSizeLimit(FileKind kind) {
    switch (kind) {
        case FileKind::GAME_FILE:
        case FileKind::PGN_FILE:
        case FileKind::TEST_SUITE:
        case FileKind::RESULT_FILE:
            return 64 * MB;
        case FileKind::POSITION_FILE:
            return 16 * MB;
        case FileKind::BOOK_FILE:
        case FileKind::GAME_COLLECTION:
            return 256 * MB;
        case FileKind::CONFIGURATION:
        case FileKind::APPEARANCE:
            return 1 * MB;
    }
    return 1 * MB;
}

std::string readFileText(const std::string& fileName, FileKind kind) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer that may never come; the
    // descriptor's own type is checked afterwards, so the file checked is the file read.
    const FileDescriptor file(
        ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        throw FileError(failureText("read", kind, fileName, std::strerror(error)), error);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        const int error = errno;
        throw FileError(failureText("read", kind, fileName, std::strerror(error)), error);
    }
    if (!S_ISREG(info.st_mode))
        throw FileError(failureText("read", kind, fileName, notRegular(info.st_mode)));
    const std::size_t limit = fileSizeLimit(kind);
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > limit)
        throw FileError(failureText("read", kind, fileName, tooLarge(kind)));

    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            throw FileError(failureText("read", kind, fileName, std::strerror(error)), error);
        }
        // A file may grow while it is read, and some report no size at all.
        if (text.size() + static_cast<std::size_t>(got) > limit)
            throw FileError(failureText("read", kind, fileName, tooLarge(kind)));
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

AtomicFile::AtomicFile(const std::string& fileName, FileKind kind)
    : fileName_(fileName), kind_(kind), target_(followLinks(fileName)) {
    if (fileName.empty()) throw FileError(std::string("No name for the ") + fileKindName(kind));
    struct stat info {};
    existed_ = ::stat(target_.c_str(), &info) == 0;
    if (existed_ && !S_ISREG(info.st_mode))
        throw FileError(failureText("write", kind_, fileName_, notRegular(info.st_mode)));
    // A file the user may not write stays protected, although a rename could replace it.
    if (existed_ && ::access(target_.c_str(), W_OK) != 0) failWith(errno);

    const fs::path target = target_;
    // A fresh name beside the file, never one that exists already: O_EXCL neither follows a link
    // nor opens a file someone else has put there.
    static std::atomic<unsigned> counter{0};
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(1, '.');
        name.append(target.filename().string()).append(".tmp-");
        name.append(std::to_string(::getpid())).append("-");
        name.append(std::to_string(counter.fetch_add(1)));
        temporary_ = (target.parent_path() / name).string();
        descriptor_ =
            ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor_ >= 0) break;
        error = errno;
        if (error != EEXIST) break;
    }
    if (descriptor_ < 0) {
        temporary_.clear();
        failWith(error);
    }
    // The new file keeps the permissions the user gave the old one.
    if (existed_) (void)::fchmod(descriptor_, info.st_mode & 07777);
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() noexcept {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void AtomicFile::fail(const std::string& reason, int error) {
    discard();
    throw FileError(failureText("write", kind_, fileName_, reason) + "; " +
                        (existed_ ? fileName_ + " is left as it was" : "nothing was written"),
                    error);
}

void AtomicFile::failWith(int error) {
    fail(std::strerror(error), error);
}

void AtomicFile::write(std::string_view text) {
    if (descriptor_ < 0) fail("the file is closed already");
    while (!text.empty()) {
        const ssize_t count = ::write(descriptor_, text.data(), text.size());
        if (count < 0) {
            if (errno != EINTR) failWith(errno);
            continue;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

void AtomicFile::commit() {
    if (descriptor_ < 0) fail("the file is closed already");
    if (::fsync(descriptor_) != 0) failWith(errno);
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) failWith(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) failWith(errno);
    temporary_.clear();
    // The rename itself reaches the disk with the folder.
    fs::path folder = fs::path(target_).parent_path();
    if (folder.empty()) folder = ".";
    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) (void)::fsync(directory.get());
}

void writeFileAtomically(const std::string& fileName, std::string_view text, FileKind kind) {
    AtomicFile file(fileName, kind);
    file.write(text);
    file.commit();
}

}  // namespace talvora
