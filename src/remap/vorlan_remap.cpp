// vorlan-remap -o PREFIX SCRIPT: remaps the one photo of a remap script with the built-in remapper and writes
// PREFIX plus the format's extension, like the external remapper it can stand in for.
#include "app/Fehler.h"
#include "imaging/BildSonde.h"
#include "remap/Grenzen.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Prints the usage text to the given stream: stdout for -h and --help, stderr when the call was
// wrong. The megapixel limit is `MaxBildPixel` divided by 1,000,000 in integer arithmetic.
void hilfe(std::FILE* ziel)
{
    std::fprintf(ziel,
                 "Aufruf: vorlan-remap [-t THREADS] -o PRÄFIX SKRIPT\n"
                 "Entzerrt das Foto des Remap-Skripts und schreibt PRÄFIX.jpg oder PRÄFIX.tif.\n"
                 "-t THREADS  1 bis %d (ohne: einer je Kern)\n"
                 "Fotos und Ergebnisse über %lld Megapixel werden abgelehnt.\n",
                 Remap::MaxThreads, static_cast<long long>(MaxBildPixel / 1'000'000));
}

int fehler(const std::string& text)
{
    std::fprintf(stderr, "vorlan-remap: %s\n", text.c_str());
    // Returns the exit status, so that callers can write `return fehler(...)` straight from
    // `main`.
    return 1;
}

// A script is a few lines; anything larger is no script of ours.
constexpr off_t MaxSkriptBytes = 1 << 20;

// Reads the script into `inhalt`; returns why it cannot, or nothing. Only a regular file is read (a FIFO or a
// device could block or never end), and at most MaxSkriptBytes of it.
std::string liesSkript(const std::string& pfad, std::string& inhalt)
{
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO before the S_ISREG check below
    // can reject it. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::string("lässt sich nicht öffnen: ") + std::strerror(errno);
    // The destructor closes the descriptor on every return path, including the error returns.
    struct Zu {
        int fd;
        ~Zu() { ::close(fd); }
    } zu{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return std::string("lässt sich nicht öffnen: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? "ist ein Ordner, keine Skriptdatei" : "ist keine gewöhnliche Datei";
    // Checks the size from `fstat` first, so an oversized file is rejected before any read. The
    // file can still grow afterwards, which the read loop catches.
    if (info.st_size > MaxSkriptBytes)
        return "ist mit " + std::to_string(info.st_size) + " Bytes zu groß für ein Remap-Skript (höchstens 1 MB)";
    // The buffer is one byte larger than the limit. If the read fills it completely, the file grew
    // past 1 MB after `fstat`, and the check after the loop rejects it.
    inhalt.resize(static_cast<size_t>(MaxSkriptBytes) + 1);
    size_t gelesen = 0;
    while (gelesen < inhalt.size()) {
        const ssize_t n = ::read(fd, inhalt.data() + gelesen, inhalt.size() - gelesen);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::string("lässt sich nicht lesen: ") + std::strerror(errno);
        if (n == 0)
            break;
        gelesen += static_cast<size_t>(n);
    }
    if (gelesen > static_cast<size_t>(MaxSkriptBytes))
        return "ist zu groß für ein Remap-Skript (höchstens 1 MB)";
    inhalt.resize(gelesen);
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    std::string praefix, skript;
    int threads = 0;
    // -h returns at once wherever it appears. A repeated -o or -t overrides the earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            hilfe(stdout);
            return 0;
        }
        if (a == "-o" || a == "-t") {
            if (i + 1 >= argc)
                return fehler("nach " + a + " fehlt der Wert");
            const std::string wert = argv[++i];
            if (a == "-o") {
                praefix = wert;
            } else {
                char* ende = nullptr;
                errno = 0;
                // Rejects empty values, trailing characters and values below 1 as invalid: "4x"
                // stops `ende` at 'x', and "0" is below 1. Overflow (ERANGE) or anything above
                // `Remap::MaxThreads` is reported as too many threads.
                const long zahl = std::strtol(wert.c_str(), &ende, 10);
                if (wert.empty() || *ende != '\0' || zahl < 1)
                    return fehler("ungültige Anzahl Threads „" + wert + "“");
                if (errno == ERANGE || zahl > Remap::MaxThreads)
                    return fehler("zu viele Threads („" + wert + "“): höchstens " + std::to_string(Remap::MaxThreads));
                threads = static_cast<int>(zahl);
            }
        } else if (!a.empty() && a[0] == '-') {
            hilfe(stderr);
            return fehler("unbekannte Option „" + a + "“");
        } else if (skript.empty()) {
            skript = a;
        } else {
            return fehler("mehr als ein Skript angegeben");
        }
    }
    // The script and the output prefix are both required. The script is checked first when both
    // are missing.
    if (skript.empty() || praefix.empty()) {
        hilfe(stderr);
        return fehler(skript.empty() ? "kein Skript angegeben" : "kein Ausgabepräfix (-o) angegeben");
    }
    try {
        std::string inhalt;
        // `liesSkript` reports its reason without the path, so the script's name is added to the
        // message here.
        if (const std::string grund = liesSkript(skript, inhalt); !grund.empty())
            return fehler("das Skript „" + skript + "“ " + grund);
        Remap::RemapParameter p = Remap::LiesRemapSkript(inhalt, skript);
        // a relative photo path counts from the script's folder
        if (p.eingabe.front() != '/') {
            const size_t trenner = skript.find_last_of('/');
            if (trenner != std::string::npos)
                p.eingabe = skript.substr(0, trenner + 1) + p.eingabe;
        }
        Remap::RemapOptionen optionen;
        // A value of 0 means no -t was given; the help text states that the run then uses one
        // thread per core.
        optionen.threads = threads;
        Remap::RemapDatei(p, Remap::GeschriebeneDatei(praefix, p.format), optionen);
    } catch (const VorlanFehler& e) {
        return fehler(e.text().toStdString());
    } catch (const std::bad_alloc&) {
        return fehler("nicht genug Arbeitsspeicher");
    } catch (const std::exception& e) {
        return fehler(e.what());
    }
    return 0;
}
