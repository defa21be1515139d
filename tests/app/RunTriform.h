#pragma once
// Runs the built executable with its output caught in files, for the few tests that need a
// whole process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace apptest {

struct ProcessResult {
    int exitCode = -1; // -1: did not exit normally
    bool killed = false; // still running at the safety limit
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts a program with stdin from /dev/null and stdout/stderr into the given files; `env` entries
// ("NAME=value") are added to this process's environment. Returns the pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& outFile,
                   const std::filesystem::path& errFile, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argvText = args;
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = env;
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the process to end; after `limitSeconds` it is killed. Sets exitCode and killed.
inline void WaitFor(pid_t pid, ProcessResult& result, int limitSeconds) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result.killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
}

// `scratch` receives the output files. A run that has not ended after `limitSeconds` is killed,
// so a game that fails to quit fails the test instead of hanging the suite.
inline ProcessResult RunTriform(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                                int limitSeconds = 30) {
    const auto outFile = scratch / "stdout.txt";
    const auto errFile = scratch / "stderr.txt";
    std::vector<std::string> argv = {TRIFORM_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult result;
    const pid_t pid = Spawn(argv, outFile, errFile);
    if (pid < 0) {
        result.err = "posix_spawn failed";
        return result;
    }
    WaitFor(pid, result, limitSeconds);
    result.out = ReadAll(outFile);
    result.err = ReadAll(errFile);
    return result;
}

} // namespace apptest
