// Runs part of a test in a child process, as an ordinary user where asked.
// The tests run as root on CI, and root may open any file for writing, so
// whatever depends on the permission bits runs as uid and gid 65534. The
// child ends after a time limit, so a call that blocks cannot hang the suite.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

const uid_t kOrdinaryUser = 65534;

// What the child saw: each failed check's text, and the last place it reached.
class ChildChecks {
public:
    explicit ChildChecks(int fd) : fd_(fd) {}
    void expect(bool ok, const std::string& what) {
        if (!ok) send("!" + what + "\n");
    }
    void at(const std::string& where) { send("@" + where + "\n"); }

private:
    void send(const std::string& s) {
        size_t done = 0;
        while (done < s.size()) {
            ssize_t n = write(fd_, s.data() + done, s.size() - done);
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    int fd_;
};

struct ChildRun {
    bool skipped = false;
    std::string failures;  // one line per failed check; empty when all held
};

enum class RunAs { Me, OrdinaryUser };

// Gives the current folder and everything in it to the ordinary user (when
// root), so that the child owns the files as a user owns the game's folder.
inline void handToOrdinaryUser() {
    if (geteuid() != 0) return;
    std::string cmd = "chown -R " + std::to_string(kOrdinaryUser) + ":" + std::to_string(kOrdinaryUser) + " .";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "chown failed";
}

inline ChildRun runInChild(RunAs as, const std::function<void(ChildChecks&)>& body, unsigned seconds = 10) {
    ChildRun result;
    int fds[2];
    if (pipe(fds) != 0) {
        result.failures = "no pipe";
        return result;
    }
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ChildChecks checks(fds[1]);
        signal(SIGALRM, SIG_DFL);
        alarm(seconds);
        if (as == RunAs::OrdinaryUser && geteuid() == 0) {
            gid_t g = kOrdinaryUser;
            if (setgroups(0, nullptr) != 0 || setresgid(g, g, g) != 0 ||
                setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0 || geteuid() == 0)
                _exit(77);
        }
        body(checks);
        _exit(0);  // no exit handlers: they belong to the parent
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string last;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.empty()) continue;
        if (line[0] == '@')
            last = line.substr(1);
        else
            result.failures += last + ": " + line.substr(1) + "\n";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        result.skipped = true;
        result.failures = "cannot become uid 65534 here";
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        result.failures += "blocked for " + std::to_string(seconds) + " s after: " + last + "\n";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.failures += "the child ended abnormally (status " + std::to_string(status) + ") after: " + last + "\n";
    }
    return result;
}
