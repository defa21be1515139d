#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Writes `content` to `path` so that a crash leaves either the old file or the new one.
// A symbolic link is followed to its final target, and that target is what gets replaced
// (a temp file beside it, fsynced, renamed over it, the folder fsynced; an existing file keeps
// its permission bits). A path that names a stream rather than a file (a device, a fifo,
// /dev/stdout, /dev/fd/N) is written straight into it, appended, nothing replaced; a fifo with
// no reader and a folder are refused. On failure no temp file is left, the old file is
// untouched and `error` says why.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content,
                     std::string* error = nullptr);

// The temp files WriteFileAtomic makes are named ".<file name>.tmp-<suffix>". True for that
// pattern (also the older "-<pid>-<counter>" suffix), so a crash's leftovers can be found.
bool IsAtomicWriteTempName(std::string_view fileName);
// Removes regular files of that pattern directly in `dir` and returns how many. Only for a
// folder no other process of ours writes in (the locked data dir).
int RemoveStaleTempFiles(const std::filesystem::path& dir);
// Seeds the temp-name suffixes (they are random otherwise), so a test can predict a name.
void SeedTempNamesForTest(std::uint64_t seed);
// The temp name the next WriteFileAtomic to `path` tries first; advances the sequence.
std::filesystem::path NextTempPathForTest(const std::filesystem::path& path);

// Whole regular file, at most maxBytes; nullopt (with a reason) when missing,
// unreadable, not a regular file or larger than the limit.
std::optional<std::string> ReadFileLimited(const std::filesystem::path& path, std::size_t maxBytes,
                                           std::string* error = nullptr);

// Appends `line` plus a newline in one O_APPEND write, so concurrent writers never
// interleave within a line. A line holding a newline is refused.
bool AppendLine(const std::filesystem::path& path, std::string_view line);

} // namespace engine
