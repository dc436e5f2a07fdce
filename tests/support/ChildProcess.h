#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace testsupport {

// A forked child with a pipe to the parent. The child runs body(out) and
// exits with what it gives.
struct Child {
    pid_t pid = -1;
    int fromChild = -1;

    static Child spawn(const std::function<int(int out)>& body) {
        Child c;
        int up[2];
        if (::pipe(up) != 0) return c;
        c.pid = ::fork();
        if (c.pid == 0) {
            ::close(up[0]);
            ::_exit(body(up[1]));
        }
        ::close(up[1]);
        c.fromChild = up[0];
        return c;
    }

    // Closes the pipe and reaps the child; gives its wait status.
    int finish() {
        if (fromChild >= 0) ::close(fromChild);
        fromChild = -1;
        if (pid <= 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

// In the child: a value for the parent, or the end of the child.
inline void sendValueOrExit(int fd, int64_t v) {
    if (::write(fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) ::_exit(4);
}

// Bounded, so that a stalled child fails the test rather than hanging it.
inline bool receiveValue(int fd, int64_t& v, int timeoutMs = 10000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    return ::read(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v);
}

} // namespace testsupport
