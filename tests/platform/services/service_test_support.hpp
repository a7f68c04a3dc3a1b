/*
 * Gives tests a scratch folder that removes itself, simple file access, a filter over the log, and
 * a way to run a program and collect what it writes to standard error. The file functions report
 * no errors: a missing file reads as empty, so tests have to check what they got.
 */
#pragma once
// Small helpers shared by the audio and service tests.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.hpp"

extern char** environ;

namespace ds::testing {

class TempDir {
public:
    TempDir() {
        // mkdtemp() replaces the X characters in place, so it needs a writable buffer.
        std::string tmpl = (std::filesystem::temp_directory_path() / "ds-services-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        // The error_code form does not throw; an exception leaving a destructor would end the
        // program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Two copies would share one folder, and the first to go would delete it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::vector<std::string> readLines(const std::filesystem::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Log lines since the last ds::log::mark() that contain every one of the given pieces.
inline std::vector<std::string> logLinesWith(std::initializer_list<std::string> pieces) {
    std::vector<std::string> out;
    for (const auto& l : log::linesSinceMark())
        if (std::all_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return l.find(p) != std::string::npos; }))
            out.push_back(l);
    return out;
}

// Runs a program (looked up in PATH) and waits; its standard error goes to *err. The exit
// status, or -1 when it did not start or did not exit normally.
inline int runProgram(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::vector<char*> argv;
    // The argument list needs writable pointers, which point into this copy, so it must stay alive
    // and unchanged until the spawn.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    char errTmpl[] = "/tmp/ds-run-err-XXXXXX";
    // A file and not a pipe: a program that writes a lot would fill a pipe and block while this
    // one sits in waitpid().
    int errFd = mkstemp(errTmpl);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    if (errFd >= 0) {
        close(errFd);
        if (err) *err = readFile(errTmpl);
        unlink(errTmpl);
    }
    // A program ended by a signal also gives -1.
    if (rc != 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace ds::testing
