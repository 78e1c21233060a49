/*
 * Turns SIGTERM, SIGINT and SIGHUP into the Qt signal endeVerlangt through a socket pair: the
 * handler writes the signal number as one byte to one end, and a QSocketNotifier on the other end
 * calls lies from the event loop.
 */
#include "app/Endesignale.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A handler may only write to a descriptor; the event loop reads the other end.
int g_paar[2] = {-1, -1};
constexpr int Signale[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void beiEndesignal(int signal)
{
    const unsigned char nummer = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_paar[0], &nummer, 1);
    std::signal(signal, SIG_DFL);
}

} // namespace

Endesignale::Endesignale(QObject* eltern) : QObject(eltern)
{
    // If the pair cannot be made, no handlers are installed and the three signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_paar) != 0)
        return;
    m_melder = new QSocketNotifier(g_paar[1], QSocketNotifier::Read, this);
    connect(m_melder, &QSocketNotifier::activated, this, &Endesignale::lies);
    struct sigaction aktion = {};
    aktion.sa_handler = beiEndesignal;
    sigemptyset(&aktion.sa_mask);
    aktion.sa_flags = SA_RESTART;
    for (int signal : Signale)
        ::sigaction(signal, &aktion, nullptr);
}

Endesignale::~Endesignale()
{
    // Handlers are reset first, so none can write to a descriptor closed below.
    for (int signal : Signale)
        std::signal(signal, SIG_DFL);
    delete m_melder;
    for (int& fd : g_paar) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void Endesignale::lies()
{
    unsigned char nummer = 0;
    while (::read(g_paar[1], &nummer, 1) == 1)
        emit endeVerlangt(nummer);
}
