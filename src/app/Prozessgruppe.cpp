#include "app/Prozessgruppe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

bool WerdeEigeneProzessgruppe() noexcept
{
    const bool gruppe = ::setpgid(0, 0) == 0;
    // A tool waiting for its next command would wait forever once this program is gone: it goes with the
    // thread that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    return gruppe;
}

Gruppenwache::Gruppenwache(pid_t gruppe) : m_gruppe(gruppe)
{
    if (gruppe <= 0)
        return;
    int leine[2] = {-1, -1};
    if (::pipe2(leine, O_CLOEXEC) != 0)
        return;
    // Everything the watch needs is ready before the fork: in the child of a process with threads only
    // async-signal-safe calls are allowed (no allocation, no locks).
    rlimit grenze{};
    const int hoechsteFd = ::getrlimit(RLIMIT_NOFILE, &grenze) == 0 && grenze.rlim_cur != RLIM_INFINITY
                               ? static_cast<int>(std::min<rlim_t>(grenze.rlim_cur, 1 << 20))
                               : 1 << 16;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setpgid(0, gruppe) != 0)
            ::_exit(0);
        // Only the group's end or this process's ends it; what a terminal or a user sends the program is not
        // meant for it.
        struct sigaction ignorieren {};
        ignorieren.sa_handler = SIG_IGN;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2})
            ::sigaction(signal, &ignorieren, nullptr);
        // Holding any other descriptor of this process would keep pipes open that others wait to see closed
        // (another watch's leash, a tool's output).
        ::dup2(leine[0], 0);
        if (::close_range(1, ~0U, 0) != 0)
            for (int fd = 1; fd < hoechsteFd; ++fd)
                ::close(fd);
        char zeichen = 0;
        while (::read(0, &zeichen, 1) < 0 && errno == EINTR) {
        }
        ::kill(-gruppe, SIGKILL);
        ::_exit(0);
    }
    ::close(leine[0]);
    if (pid < 0) {
        ::close(leine[1]);
        return;
    }
    // The same from this side, so that the watch is in the group before anyone kills it; without the group
    // (it ended meanwhile) there is nothing to watch.
    if (::setpgid(pid, gruppe) != 0 && ::getpgid(pid) != gruppe) {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(leine[1]);
        return;
    }
    m_wache = pid;
    m_leine = leine[1];
}

void Gruppenwache::beende()
{
    // Only while the watch lives is the group's id surely still this group's: a group that emptied may have
    // given its id to another.
    if (m_wache > 0) {
        ::kill(-m_gruppe, SIGKILL);
        int status = 0;
        while (::waitpid(m_wache, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_leine >= 0)
        ::close(m_leine);
    m_wache = 0;
    m_leine = -1;
    m_gruppe = 0;
}
