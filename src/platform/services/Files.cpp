#include "platform/services/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::filesystem::path TempPathFor(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::string name(1, '.');
    name += path.filename().string();
    name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return path.parent_path() / name;
}

bool SyncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do rc = ::fsync(fd);
    while (rc < 0 && errno == EINTR);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return rc == 0;
}

} // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content, std::string* error) {
    if (path.filename().empty()) {
        SetError(error, "no file name in path");
        return false;
    }
    const std::filesystem::path temp = TempPathFor(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, Errno("cannot create temp file"));
        return false;
    }
    auto fail = [&](const char* what) {
        SetError(error, Errno(what));
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (!WriteAll(fd, content)) return fail("write failed");
    if (::fsync(fd) != 0) return fail("fsync failed");
    int rc = ::close(fd);
    fd = -1;
    if (rc != 0) return fail("close failed");
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename failed");
    // The new content is in place now; only its durability is in doubt.
    if (!SyncDirectory(path.parent_path())) {
        SetError(error, Errno("written, but syncing the directory failed"));
        return false;
    }
    return true;
}

std::optional<std::string> ReadFileLimited(const std::filesystem::path& path, std::size_t maxBytes,
                                           std::string* error) {
    // O_NONBLOCK so a FIFO planted at the path cannot hang us before the type check.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, errno == ENOENT ? std::string("file does not exist") : Errno("cannot open"));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, "not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    auto tooLarge = [&] {
        SetError(error, "file too large (limit " + std::to_string(maxBytes) + " bytes)");
        ::close(fd);
        return std::nullopt;
    };
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge();

    // Read up to one byte past the limit: the file may grow after fstat.
    const std::size_t readCap = maxBytes < SIZE_MAX ? maxBytes + 1 : SIZE_MAX;
    std::string data;
    data.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes) + 1); // st_size < SIZE_MAX
    std::size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            if (data.size() > maxBytes) return tooLarge();
            data.resize(std::min(readCap, data.size() * 2 + 1));
        }
        ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetError(error, Errno("read failed"));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (used > maxBytes) {
        SetError(error, "file too large (limit " + std::to_string(maxBytes) + " bytes)");
        return std::nullopt;
    }
    data.resize(used);
    return data;
}

bool AppendLine(const std::filesystem::path& path, std::string_view line) {
    if (line.find('\n') != std::string_view::npos) return false;
    std::string buffer(line);
    buffer.push_back('\n');
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ssize_t n;
    do n = ::write(fd, buffer.data(), buffer.size());
    while (n < 0 && errno == EINTR);
    bool ok = n == static_cast<ssize_t>(buffer.size());
    if (::close(fd) != 0) ok = false;
    return ok;
}

} // namespace engine
