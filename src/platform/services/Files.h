#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Writes a temp file beside `path`, fsyncs it, renames it over `path` and fsyncs
// the directory, so a crash leaves either the old file or the new one. On failure
// the temp file is removed, the old file is untouched and `error` says why.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view content,
                     std::string* error = nullptr);

// Whole regular file, at most maxBytes; nullopt (with a reason) when missing,
// unreadable, not a regular file or larger than the limit.
std::optional<std::string> ReadFileLimited(const std::filesystem::path& path, std::size_t maxBytes,
                                           std::string* error = nullptr);

// Appends `line` plus a newline in one O_APPEND write, so concurrent writers never
// interleave within a line. A line holding a newline is refused.
bool AppendLine(const std::filesystem::path& path, std::string_view line);

} // namespace engine
