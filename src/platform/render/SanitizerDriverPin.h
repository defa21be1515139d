#pragma once

namespace engine {
// In sanitizer builds, loads the GL driver libraries for good before SDL opens them, so the
// leak checker can name (and its suppressions skip) what the driver keeps at exit. Does nothing
// in normal builds.
void PinGlDriverForSanitizers();
} // namespace engine
