#include "app/Start.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "app/PrivaterOrdner.h"
#include "app/Profil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString mitTrenner(QString pfad)
{
    if (!pfad.isEmpty() && !pfad.endsWith(QLatin1Char('/')))
        pfad += QLatin1Char('/');
    return pfad;
}

// Copies with the source's modification time; the target is replaced only by a complete copy.
bool kopiereMitZeit(const QString& quelle, const QString& ziel)
{
    QFile ein(quelle);
    if (!ein.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inhalt = ein.readAll();
    if (ein.error() != QFileDevice::NoError)
        return false;
    const QDateTime zeit = QFileInfo(quelle).lastModified();
    QSaveFile aus(ziel);
    if (!aus.open(QIODevice::WriteOnly) || aus.write(inhalt) != inhalt.size() || !aus.commit())
        return false;
    QFile fertig(ziel);
    if (fertig.open(QIODevice::ReadWrite))
        fertig.setFileTime(zeit, QFileDevice::FileModificationTime);
    return true;
}

// The work directories of the open windows, locked while they live (see PrivaterOrdner).
QMutex arbeitsSperre;
QHash<QString, std::shared_ptr<PrivaterOrdner>> arbeitsOrdner;

} // namespace

void OeffneStandardkanaele()
{
    for (int kanal = 0; kanal <= 2; ++kanal) {
        if (::fcntl(kanal, F_GETFD) != -1)
            continue;
        // open() takes the lowest free number, which is this channel.
        const int fd = ::open("/dev/null", kanal == 0 ? O_RDONLY : O_WRONLY);
        if (fd >= 0 && fd != kanal)
            ::close(fd);
    }
}

QStringList KeineFotos(const QStringList& pfade)
{
    QStringList andere;
    for (const QString& pfad : pfade)
        if (!IstFotoEndung(pfad))
            andere.append(pfad);
    return andere;
}

QString KeineFotosText(const QStringList& andere)
{
    QStringList namen;
    for (const QString& pfad : andere)
        namen.append(QDir::toNativeSeparators(pfad));
    return QStringLiteral("Nur JPEG- und TIFF-Fotos können entfischt werden. Nicht übernommen:\n%1")
        .arg(namen.join(QLatin1Char('\n')));
}

Verzeichnisvorgaben StandardVerzeichnisse()
{
    Verzeichnisvorgaben v;
    const QString programm = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    v.konfigVerzeichnis = mitTrenner(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        + (programm.isEmpty() ? QStringLiteral("vorlan") : programm) + QLatin1Char('/');
    QString temp = qEnvironmentVariable("TEMP");
    if (temp.isEmpty())
        temp = qEnvironmentVariable("TMP");
    if (temp.isEmpty()) {
        // TMPDIR naming a folder that does not exist: the system's temp folder, as the C library's own
        // temp functions do (Qt gives an empty path then).
        temp = QDir::tempPath();
        if (temp.isEmpty())
            temp = QStringLiteral("/tmp");
    }
    v.tempBasis = mitTrenner(temp);
    v.programmVerzeichnis = mitTrenner(QCoreApplication::applicationDirPath());
    return v;
}

QString PrepareDirectories(const Verzeichnisvorgaben& vorgaben, Arbeitsumgebung& umgebung)
{
    umgebung = Arbeitsumgebung{};
    umgebung.konfigVerzeichnis = vorgaben.konfigVerzeichnis;
    umgebung.programmVerzeichnis = vorgaben.programmVerzeichnis;

    if (vorgaben.konfigVerzeichnis.isEmpty() || !QDir().mkpath(vorgaben.konfigVerzeichnis))
        return QStringLiteral("Schwerwiegender Fehler: Kann Konfigurations-Verzeichnis %1 nicht erstellen!")
            .arg(vorgaben.konfigVerzeichnis);

    // A private directory inside the temp base: fixed work-file names directly in a shared /tmp
    // would let another local user plant links there. Its name tells later runs whose it is.
    QString arbeit;
    if (!vorgaben.tempBasis.isEmpty() && QDir().mkpath(vorgaben.tempBasis)) {
        try {
            auto privat = std::make_shared<PrivaterOrdner>(vorgaben.tempBasis, QStringLiteral("vorlan-"));
            // What a killed vorlan-batch left there goes too (it does the same for the window's folders).
            RaeumeVerwaisteAuf(vorgaben.tempBasis, QStringLiteral("vorlan-batch-"));
            arbeit = privat->ort();
            QMutexLocker halten(&arbeitsSperre);
            arbeitsOrdner.insert(arbeit, std::move(privat));
        } catch (const VorlanFehler&) {
            arbeit.clear();
        }
    }
    if (arbeit.isEmpty())
        return QStringLiteral("Schwerwiegender Fehler: Kann Temp-Verzeichnis %1 nicht erstellen!").arg(vorgaben.tempBasis);
    umgebung.tempVerzeichnis = arbeit;

    const QString beiProgramm = vorgaben.programmVerzeichnis + QStringLiteral("vorlan.ini");
    if (!vorgaben.programmVerzeichnis.isEmpty() && QFileInfo(beiProgramm).isFile()) {
        if (!kopiereMitZeit(beiProgramm, umgebung.iniPfad())) {
            EntferneArbeitsverzeichnis(umgebung);
            return QStringLiteral(
                "Schwerwiegender Fehler: Kann Datei vorlan.ini nicht in das Konfigurations-Verzeichnis kopieren!");
        }
        QFile::remove(beiProgramm);
    }
    return {};
}

void EntferneArbeitsverzeichnis(const Arbeitsumgebung& umgebung)
{
    if (umgebung.tempVerzeichnis.isEmpty())
        return;
    std::shared_ptr<PrivaterOrdner> privat;
    {
        QMutexLocker halten(&arbeitsSperre);
        privat = arbeitsOrdner.take(umgebung.tempVerzeichnis);
    }
    if (!privat)
        QDir(umgebung.tempVerzeichnis).removeRecursively();
}

GeladeneEinstellungen LadeEinstellungen(const QString& iniPfad, Unbrauchbar unbrauchbar)
{
    GeladeneEinstellungen ergebnis;
    if (!QFileInfo::exists(iniPfad)) {
        // The built-in remapper needs no Hugin; a nona can be chosen in the profile later. ExifTool found now is
        // written down as before; none found leaves the line empty, which means "look in PATH at each run" (an
        // ExifTool installed later is then found), never "<keiner>", which only the user chooses.
        ergebnis.daten =
            IniDaten(Ini::standardInhalt(Ini::Eingebaut, QStandardPaths::findExecutable(QStringLiteral("exiftool"))));
        return ergebnis;
    }
    ergebnis.ausDatei = true;
    const QString lesefehler = ergebnis.daten.ladeAusDatei(iniPfad);
    const int gelesen = ergebnis.daten.anzahl();
    ergebnis.ausgabenameAuswahl = migriereLayout(ergebnis.daten);
    const QString grund =
        lesefehler.isEmpty() ? pruefeIniDaten(ergebnis.daten, ergebnis.daten.anzahl() - gelesen) : lesefehler;
    if (grund.isEmpty())
        return ergebnis;
    if (unbrauchbar == Unbrauchbar::Abbrechen)
        throw VorlanFehler(QStringLiteral("Die Einstellungsdatei %1 ist unbrauchbar: %2").arg(iniPfad, grund));

    // Never overwrite a file we cannot use: keep it aside and go on with what can be kept.
    const QString aufbewahrt = iniPfad + QStringLiteral(".defekt");
    QFile::remove(aufbewahrt);
    const bool kopiert = QFile::copy(iniPfad, aufbewahrt);
    QStringList verworfen;
    ergebnis.daten = rettbarerInhalt(ergebnis.daten, &verworfen);
    ergebnis.ausgabenameAuswahl = static_cast<int>(
        ausgabenamensartAusText(kopfText(ergebnis.daten, Kopffeld::Ausgabename)).value_or(Ausgabenamensart::ProfilnameAnhaengen));
    ergebnis.warnung = QStringLiteral("Die Einstellungsdatei %1 ist fehlerhaft: %2\n").arg(iniPfad, grund)
        + (kopiert ? QStringLiteral("Sie wurde als %1 aufbewahrt. ").arg(aufbewahrt)
                   : QStringLiteral("Sie konnte nicht als %1 aufbewahrt werden. ").arg(aufbewahrt))
        + QStringLiteral("Das Programm arbeitet mit den lesbaren Profilen und sonst mit den Standardwerten weiter.");
    if (!verworfen.isEmpty()) {
        // A few names are enough to recognise them; the kept file has them all.
        const qsizetype genannt = std::min<qsizetype>(verworfen.size(), 3);
        ergebnis.warnung += QStringLiteral("\nNicht übernommen: %1%2.")
                                .arg(verworfen.mid(0, genannt).join(QStringLiteral(", ")),
                                     verworfen.size() > genannt
                                         ? QStringLiteral(" und %1 weitere").arg(verworfen.size() - genannt)
                                         : QString());
    }
    return ergebnis;
}
