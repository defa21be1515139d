/*
 * Checks a web address and hands it to the desktop's opener as a separate process. Open validates
 * first, then calls the test launcher if one is set, else Spawn, which starts the child without
 * waiting and remembers its pid. Finished children are collected at the start of the next Spawn.
 */
#include "platform/services/Browser.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/services/Log.h"

extern char** environ;

namespace engine::Browser {
namespace {

std::function<bool(const std::string&)>& TestLauncher() {
    static std::function<bool(const std::string&)> launcher;
    return launcher;
}

std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}

// Collects finished launchers without waiting for the rest.
void ReapChildren() {
    auto& children = Children();
    std::erase_if(children, [](pid_t pid) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        // A result of 0 means the child is still running, so its pid stays. ECHILD means there is
        // no such child left to wait for, so the pid is dropped as well.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

// Only s is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool Spawn(const std::string& url) {
    ReapChildren();
    // argv straight to exec: the address is never seen by a shell.
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    // posix_spawnp returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) {
        Log::Warning(std::string("Browser: cannot start xdg-open: ") + std::strerror(rc));
        return false;
    }
    Children().push_back(pid);
    return true;
}

} // namespace

bool IsOpenableUrl(std::string_view url) {
    std::size_t schemeLength;
    if (StartsWithNoCase(url, "https://"))
        schemeLength = 8;
    else if (StartsWithNoCase(url, "http://"))
        schemeLength = 7;
    else
        return false;
    if (url.size() == schemeLength) return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        // Bytes above 0x7F pass, so UTF-8 text is accepted. Without the cast they would be
        // negative where char is signed, and fail the first test.
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

bool Open(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        // Shown with control characters masked, so the address cannot forge log lines.
        std::string shown(url.substr(0, 200));
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        Log::Warning("Browser: refused to open \"" + shown + "\"");
        return false;
    }
    std::string address(url);
    if (auto& launcher = TestLauncher()) return launcher(address);
    return Spawn(address);
}

void SetLauncherForTests(std::function<bool(const std::string&)> launcher) {
    TestLauncher() = std::move(launcher);
}

} // namespace engine::Browser
