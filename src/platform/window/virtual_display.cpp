/*
 * Runs an Xvfb child process and gives its display name to this process. start() forks, then
 * blocks on a pipe until the server has written the number it chose. The returned object owns the
 * child: its destructor puts DISPLAY back if use() changed it, then terminates and reaps the
 * server. use() has to come before a window is opened for that window to land on this display.
 */
#include "platform/window/virtual_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace ds {

namespace {

// Searches PATH by hand because execv does not, and returns an empty string when nothing
// executable is found. An unset or empty PATH falls back to two standard directories.
std::string findProgram(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path && *path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::filesystem::path dir(std::string(rest.substr(0, colon)));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        auto p = dir / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

}  // namespace

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(int width, int height, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<VirtualDisplay> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) return fail("virtual display: Xvfb is not installed (package xvfb)");

    int fds[2];
    // Both ends close on exec, so other programs this process starts do not inherit them; the
    // child lifts the flag from the write end only.
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(fmt::format("virtual display: pipe failed (errno {})", errno));
    // Everything the child needs is built before fork: only exec-safe calls happen after it.
    const std::string screen = fmt::format("{}x{}x24", width, height);
    const std::string fdText = std::to_string(fds[1]);
    std::vector<const char*> argv = {"Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(),
                                     "-nolisten", "tcp", "-noreset", nullptr};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return fail(fmt::format("virtual display: fork failed (errno {})", errno));
    }
    if (pid == 0) {
        // The server must not outlive a test that crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that case.
        if (::getppid() != parent) ::_exit(1);
        ::fcntl(fds[1], F_SETFD, 0);  // the one descriptor the server keeps
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execv(xvfb.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(fds[1]);

    // From here d owns the child, so a failure return also kills and reaps it.
    std::unique_ptr<VirtualDisplay> d(new VirtualDisplay());
    d->pid_ = pid;
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The text may arrive in pieces, so it reads on until a newline. If the server exits early its
    // write end closes and read returns 0, which ends the wait at once; that works only because
    // the parent has closed its own copy of fds[1].
    for (;;) {
        int r = ::poll(&p, 1, 10000);
        if (r <= 0) break;
        char buf[32];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    // "99\n" has been trimmed to "99" here and becomes ":99"; anything but digits counts as a
    // failed start.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return fail("virtual display: Xvfb did not start (no display number within 10 s)");  // d stops it
    d->name_ = ":" + number;
    return d;
}

VirtualDisplay::~VirtualDisplay() {
    if (changedEnv_) {
        if (hadDisplay_) ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
        else ::unsetenv("DISPLAY");
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void VirtualDisplay::use() {
    // Only the first call saves the old value; a second one would record this server's own name as
    // the one to restore.
    if (!changedEnv_) {
        const char* old = std::getenv("DISPLAY");
        hadDisplay_ = old != nullptr;
        if (old) oldDisplay_ = old;
        changedEnv_ = true;
    }
    ::setenv("DISPLAY", name_.c_str(), 1);
}

}  // namespace ds
