#include "app/WorkingDirectory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "main/Files.h"

#ifndef TALVORA_DATA_FROM_BIN
#define TALVORA_DATA_FROM_BIN "../share/talvora"
#endif

namespace talvora {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& action, const fs::path& path, int error) {
    throw std::runtime_error("can't " + action + " " + path.string() + ": " + std::strerror(error));
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Every missing folder on the way is made for the user alone, as the data folders of the desktop
// are; folders that exist keep their modes.
void makeDirectories(const fs::path& directory) {
    fs::path made;
    for (const fs::path& part : directory) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) fail("make", made, errno);
    }
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) fail("reach", directory, errno);
    if (!S_ISDIR(info.st_mode)) fail("use", directory, ENOTDIR);
}

void copyBytes(const fs::path& source, int from, const fs::path& part, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return;
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("read", source, errno);
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                fail("write", part, errno);
            }
            done += put;
        }
    }
}

// The copy is written under a private name and then linked to its own name, which fails when a
// file of that name has appeared meanwhile: a file the user has there is never replaced, and an
// interrupted copy never passes for a whole one.
void copyIfMissing(const fs::path& source, const fs::path& target) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) return;
    std::string partName(1, '.');
    partName.append(target.filename().string()).append(".part-");
    partName.append(std::to_string(::getpid()));
    const fs::path part = target.parent_path() / partName;
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) fail("read", source, errno);
    ::unlink(part.c_str());
    FileDescriptor to(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (to.get() < 0) fail("write", part, errno);
    try {
        copyBytes(source, from.get(), part, to.get());
        // On the disk before it takes the file's name, so that no crash leaves an empty copy.
        if (::fsync(to.get()) != 0) fail("write", part, errno);
        if (::close(to.release()) != 0) fail("write", part, errno);
        if (::link(part.c_str(), target.c_str()) != 0 && errno != EEXIST) {
            // A file system without hard links: look once more, then rename.
            const int linkError = errno;
            if (!fs::exists(fs::symlink_status(target, error)) &&
                ::rename(part.c_str(), target.c_str()) != 0)
                fail("copy " + source.string() + " to", target, linkError);
        }
    } catch (...) {
        ::unlink(part.c_str());
        throw;
    }
    ::unlink(part.c_str());
}

}  // namespace

fs::path installedDataDirectory(const fs::path& executable) {
    const fs::path data = (executable.parent_path() / TALVORA_DATA_FROM_BIN).lexically_normal();
    std::error_code error;
    return fs::is_regular_file(data / "Talvora.config", error) ? data : fs::path();
}

fs::path userDirectory() {
    std::error_code error;
    if (const std::string own = environment("TALVORA_HOME"); !own.empty()) {
        const fs::path absolute = fs::absolute(own, error);
        return error ? fs::path() : absolute.lexically_normal();
    }
    // A relative data folder is no folder at all, by the desktop's rules.
    if (const fs::path data = environment("XDG_DATA_HOME"); data.is_absolute())
        return (data / "talvora").lexically_normal();
    fs::path home = environment("HOME");
    if (!home.is_absolute()) {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr && user->pw_dir != nullptr ? fs::path(user->pw_dir) : fs::path();
    }
    if (!home.is_absolute()) return {};
    return (home / ".local" / "share" / "talvora").lexically_normal();
}

void prepareUserDirectory(const fs::path& directory, const fs::path& shipped) {
    makeDirectories(directory);
    std::error_code error;
    fs::directory_iterator files(shipped, error);
    if (error) fail("read", shipped, error.value());
    for (const fs::directory_entry& file : files) {
        if (!file.is_regular_file(error)) continue;
        copyIfMissing(file.path(), directory / file.path().filename());
    }
}

bool enterWorkingDirectory() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return true;
    const fs::path shipped = installedDataDirectory(executable);
    if (shipped.empty()) return true;
    try {
        const fs::path directory = userDirectory();
        if (directory.empty())
            throw std::runtime_error("no home directory to work in: set HOME or TALVORA_HOME");
        prepareUserDirectory(directory, shipped);
        if (::chdir(directory.c_str()) != 0) fail("enter", directory, errno);
    } catch (const std::exception& failure) {
        const std::string line = std::string("Talvora: ") + failure.what() + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        return false;
    }
    return true;
}

}  // namespace talvora
