/*
 * Reads and writes files through POSIX calls, reporting failure by return value and, in most
 * functions, an optional error text. An atomic write follows links to the real target, fills a
 * randomly named temp file beside it, syncs that, renames it over the target and syncs the folder,
 * so a reader finds either the old content or the new. Targets such as devices and fifos are
 * written to directly instead. Temp files that a crash left behind are recognised by their name
 * and removed in a separate sweep.
 */
#include "platform/services/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace engine {
namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// write may accept only part of the data, so each pass drops what was taken and tries again with
// the rest.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // A result of zero does not set errno, so EIO gives the caller's message something to
            // report.
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

constexpr int kTempAttempts = 100;   // each name is random: a clash twice in a row means a bug
constexpr int kMaxLinkHops = 40;     // as the kernel's own limit

// Each draw changes the generator and writes can come from several threads, so it is used under
// the mutex.
struct TempNames {
    std::mutex mutex;
    std::mt19937_64 random{std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32)};
};

TempNames& Names() {
    static TempNames names;
    return names;
}

// The temp file goes in the target's own folder, because rename cannot cross file systems. For
// "save.json" the name is ".save.json.tmp-" and 12 random characters, a form that
// IsAtomicWriteTempName must go on matching.
std::filesystem::path TempPathFor(const std::filesystem::path& path) {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string name(1, '.');
    name += path.filename().string();
    name += ".tmp-";
    TempNames& names = Names();
    std::lock_guard lock(names.mutex);
    // The minus one leaves out the terminating zero, so the index runs from 0 to 61.
    for (int i = 0; i < 12; ++i) name.push_back(kAlphabet[names.random() % (sizeof kAlphabet - 1)]);
    return path.parent_path() / name;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A link in /proc (/proc/self/fd/1, where /dev/stdout leads) names an open file, not a path.
bool OnProcFs(const std::filesystem::path& dir) {
    struct statfs fs {};
    return ::statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

struct Target {
    std::filesystem::path path;
    bool stream = false;
    int mode = -1; // of the file being replaced; -1 for a new one
};

// Follows links on the last path element to what the write must land in.
bool ResolveTarget(const std::filesystem::path& path, Target& out, std::string* error) {
    std::filesystem::path p = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                SetError(error, Errno(("cannot inspect " + p.string()).c_str()));
                return false;
            }
            out = {p, false, -1}; // a new file (or a dangling link's target)
            return true;
        }
        if (S_ISREG(st.st_mode)) {
            // The mask drops the file type and keeps the permission bits, which WriteFileAtomic
            // later puts on the temp file.
            out = {p, false, static_cast<int>(st.st_mode & 07777)};
            return true;
        }
        if (S_ISDIR(st.st_mode)) {
            SetError(error, p.string() + " is a folder");
            return false;
        }
        // A device, fifo or socket has no content to replace, and a rename would put a regular
        // file in its place, so it is marked as a stream.
        if (!S_ISLNK(st.st_mode) || OnProcFs(FolderOf(p))) {
            out = {p, true, -1};
            return true;
        }
        // hops counts the links already followed: 40 are followed and a 41st is refused, which
        // also ends a loop of links.
        if (hops == kMaxLinkHops) {
            SetError(error, "too many levels of symbolic links at " + path.string());
            return false;
        }
        std::error_code ec;
        std::filesystem::path next = std::filesystem::read_symlink(p, ec);
        if (ec) {
            SetError(error, "cannot read link " + p.string() + ": " + ec.message());
            return false;
        }
        // A relative link counts from the folder that holds it, not from the working directory:
        // /a/b pointing to c leads to /a/c.
        p = next.is_absolute() ? next : FolderOf(p) / next;
    }
}

bool WriteStream(const std::filesystem::path& path, std::string_view content, std::string* error) {
    // Non-blocking open, so a fifo nobody reads fails here instead of hanging the game.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, errno == ENXIO ? std::string("nobody reads from ") + path.string()
                                       : Errno(("cannot open " + path.string()).c_str()));
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored for the write itself; otherwise a full pipe would give EAGAIN,
    // which WriteAll treats as a failure.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool ok = WriteAll(fd, content);
    if (!ok) SetError(error, Errno("write failed"));
    // The close error is reported only if the write went well, so the first error text is kept.
    if (::close(fd) != 0 && ok) {
        SetError(error, Errno("close failed"));
        ok = false;
    }
    return ok;
}

// Makes the rename durable: syncing a file does not cover its entry in the folder.
bool SyncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do rc = ::fsync(fd);
    while (rc < 0 && errno == EINTR);
    // close may change errno, and the caller builds its message from it.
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
    Target target;
    if (!ResolveTarget(path, target, error)) return false;
    if (target.stream) return WriteStream(target.path, content, error);

    // Random names with O_EXCL: a leftover of an earlier run (or a clash) is never reused.
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
        temp = TempPathFor(target.path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a name clash is tried again. Any other error ends the loop with errno intact for
        // the message below.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        SetError(error, Errno("cannot create temp file"));
        return false;
    }
    auto fail = [&](const char* what) {
        // The message is built first, because close and unlink may overwrite errno.
        SetError(error, Errno(what));
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    // fchmod sets the exact mode, while the 0644 given to open is cut down by the umask. A new
    // file has mode -1 and skips this.
    if (target.mode >= 0 && ::fchmod(fd, static_cast<mode_t>(target.mode)) != 0) return fail("cannot copy the file's permissions");
    if (!WriteAll(fd, content)) return fail("write failed");
    // The content must be on disk before the rename; otherwise a crash could leave the target's
    // name on an empty or partial file.
    if (::fsync(fd) != 0) return fail("fsync failed");
    int rc = ::close(fd);
    // Keeps fail from closing the descriptor a second time.
    fd = -1;
    if (rc != 0) return fail("close failed");
    if (::rename(temp.c_str(), target.path.c_str()) != 0) return fail("rename failed");
    // The new content is in place now; only its durability is in doubt.
    if (!SyncDirectory(target.path.parent_path())) {
        // The temp name no longer exists, so there is nothing for fail to unlink. False here does
        // not mean that the old content is still in place.
        SetError(error, Errno("written, but syncing the directory failed"));
        return false;
    }
    return true;
}

bool IsAtomicWriteTempName(std::string_view name) {
    // The last marker counts, so a target whose own name holds ".tmp-" still matches. In
    // ".a.tmp-Xy" mark is 2 and the suffix is "Xy"; ".tmp-Xy" has mark 0 and is refused, as no
    // file name stands before the marker.
    const std::size_t mark = name.rfind(".tmp-");
    if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2) return false;
    const std::string_view suffix = name.substr(mark + 5);
    return !suffix.empty() && std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

// A name cannot tell a temp file in use from a leftover, so the caller must know that nobody is
// writing in dir; DataDir calls this once it holds the folder's lock. A missing folder sets ec and
// gives 0.
int RemoveStaleTempFiles(const std::filesystem::path& dir) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which the loop tests, so trouble with one entry does not end the
        // sweep.
        std::error_code typeEc;
        if (!IsAtomicWriteTempName(it->path().filename().string()) || !it->is_regular_file(typeEc) ||
            it->is_symlink(typeEc))
            continue;
        if (std::filesystem::remove(it->path(), typeEc)) ++removed;
    }
    return removed;
}

void SeedTempNamesForTest(std::uint64_t seed) {
    TempNames& names = Names();
    std::lock_guard lock(names.mutex);
    // The same seed gives the same sequence of names again.
    names.random.seed(seed);
}

std::filesystem::path NextTempPathForTest(const std::filesystem::path& path) { return TempPathFor(path); }

// Returns the whole file or nothing, never a cut-off text. The type and size come from the open
// descriptor, so they belong to the file being read even if the path is replaced meanwhile.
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
    // The extra byte leaves room to meet the end of the file without growing: for 10 bytes the
    // buffer is 11, the first full read gives 10 and the next gives 0.
    data.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes) + 1); // st_size < SIZE_MAX
    std::size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            // With a limit of 100 the buffer stops growing at 101, so filling it proves that the
            // file is too large.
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

// Line and newline go out in one O_APPEND write, so they land together at the current end of the
// file.
bool AppendLine(const std::filesystem::path& path, std::string_view line) {
    // A newline inside would turn one record into two.
    if (line.find('\n') != std::string_view::npos) return false;
    std::string buffer(line);
    buffer.push_back('\n');
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ssize_t n;
    do n = ::write(fd, buffer.data(), buffer.size());
    while (n < 0 && errno == EINTR);
    // A short write counts as failure and is not continued, so part of the line may already be in
    // the file.
    bool ok = n == static_cast<ssize_t>(buffer.size());
    if (::close(fd) != 0) ok = false;
    return ok;
}

} // namespace engine
