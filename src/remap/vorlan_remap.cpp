// vorlan-remap -o PREFIX SCRIPT: remaps the one photo of a remap script with the built-in remapper and writes
// PREFIX plus the format's extension, like the external remapper it can stand in for.
#include "app/Fehler.h"
#include "remap/RemapParameter.h"
#include "remap/Remapper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void hilfe(std::FILE* ziel)
{
    std::fputs("Aufruf: vorlan-remap [-t THREADS] -o PRÄFIX SKRIPT\n"
               "Entzerrt das Foto des Remap-Skripts und schreibt PRÄFIX.jpg oder PRÄFIX.tif.\n",
               ziel);
}

int fehler(const std::string& text)
{
    std::fprintf(stderr, "vorlan-remap: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string praefix, skript;
    int threads = 0;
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
                threads = static_cast<int>(std::strtol(wert.c_str(), &ende, 10));
                if (*ende != '\0' || threads < 1)
                    return fehler("ungültige Anzahl Threads „" + wert + "“");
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
    if (skript.empty() || praefix.empty()) {
        hilfe(stderr);
        return fehler(skript.empty() ? "kein Skript angegeben" : "kein Ausgabepräfix (-o) angegeben");
    }
    try {
        std::ifstream datei(skript, std::ios::binary);
        if (!datei)
            return fehler("das Skript „" + skript + "“ lässt sich nicht öffnen: " + std::strerror(errno));
        std::stringstream inhalt;
        inhalt << datei.rdbuf();
        Remap::RemapParameter p = Remap::LiesRemapSkript(inhalt.str(), skript);
        // a relative photo path counts from the script's folder
        if (p.eingabe.front() != '/') {
            const size_t trenner = skript.find_last_of('/');
            if (trenner != std::string::npos)
                p.eingabe = skript.substr(0, trenner + 1) + p.eingabe;
        }
        Remap::RemapOptionen optionen;
        optionen.threads = threads;
        Remap::RemapDatei(p, Remap::GeschriebeneDatei(praefix, p.format), optionen);
    } catch (const VorlanFehler& e) {
        return fehler(e.text().toStdString());
    } catch (const std::exception& e) {
        return fehler(e.what());
    }
    return 0;
}
