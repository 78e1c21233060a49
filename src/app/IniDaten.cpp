#include "app/IniDaten.h"

#include "app/Fehler.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cmath>

namespace Ini {

QStringList standardInhalt(const QString& nonaPfad, const QString& exiftoolPfad)
{
    return {
        QStringLiteral("[AnzahlProfile]"), QStringLiteral("1"),
        QStringLiteral("[AktivesProfil]"), QStringLiteral("0"),
        QStringLiteral("[Profilauswahl bei Programmstart]"), QStringLiteral("x"),
        QStringLiteral("[Berechne Vorschau]"), QStringLiteral("x"),
        QStringLiteral("[Ausgabename]"), QStringLiteral("Profilname anhängen"),
        QStringLiteral("[Interpolation]"), QStringLiteral("2"),
        QStringLiteral("[TIF-Kompression]"), QStringLiteral("NONE"),
        QStringLiteral("[JPG-Kompression]"), QStringLiteral("97"),
        QStringLiteral("[Größenoptimierung]"), QString(),
        QStringLiteral("[Fensterposition]"), QString(), QString(),
        QString(),
        // Profile block 1
        QStringLiteral("[ProfilName]"), QStringLiteral("Profil 1"),
        QStringLiteral("[PfadZuNona]"), nonaPfad,
        QStringLiteral("[PfadZuExiftool]"), exiftoolPfad,
        QStringLiteral("[Objektiv]"), QStringLiteral("Vollbild-Fischauge"),
        QStringLiteral("[Bildwinkel]"), QStringLiteral("7,5"),
        QStringLiteral("[Projektion]"), QStringLiteral("Panini"),
        QStringLiteral("[Seitenverhältnis]"), QStringLiteral("wie Eingangsgröße"),
        QStringLiteral("[Stauchung]"), QStringLiteral("100"),
        QStringLiteral("[Sensorgröße]"), QStringLiteral("0"),
        QStringLiteral("[Seitenverhältnis]"), QStringLiteral("133"),
        QString(),
    };
}

int zuGanzzahl(const QString& text)
{
    bool ok = false;
    const int wert = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw VorlanFehler(QStringLiteral("\"%1\" is an invalid integer").arg(text));
    return wert;
}

static bool leseDezimal(const QString& text, double& wert)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t.count(QLatin1Char(',')) + t.count(QLatin1Char('.')) > 1)
        return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    wert = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(wert);
}

double zuDezimal(const QString& text)
{
    double wert = 0;
    if (!leseDezimal(text, wert))
        throw VorlanFehler(QStringLiteral("\"%1\" is an invalid float").arg(text));
    return wert;
}

bool istDezimal(const QString& text)
{
    double wert = 0;
    return leseDezimal(text, wert);
}

QString alsZahl(double wert)
{
    QString text = QString::number(wert, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        // Plain notation with the same 15 significant digits.
        const int exponent = static_cast<int>(std::floor(std::log10(std::abs(wert))));
        text = QString::number(wert, 'f', std::max(0, 14 - exponent));
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString alsDezimal(double wert)
{
    return alsZahl(wert).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace Ini

QString IniDaten::zeile(int index) const
{
    if (index < 0 || index >= anzahl())
        throw VorlanFehler(QStringLiteral("Zeile %1 fehlt in den Einstellungen (%2 Zeilen)").arg(index).arg(anzahl()));
    return m_zeilen.at(index);
}

void IniDaten::setzeZeile(int index, const QString& text)
{
    if (index < 0 || index >= anzahl())
        throw VorlanFehler(QStringLiteral("Zeile %1 fehlt in den Einstellungen (%2 Zeilen)").arg(index).arg(anzahl()));
    m_zeilen[index] = text;
}

void IniDaten::einfuegen(int index, const QString& text)
{
    if (index < 0 || index > anzahl())
        throw VorlanFehler(QStringLiteral("Zeile %1 kann nicht eingefügt werden (%2 Zeilen)").arg(index).arg(anzahl()));
    m_zeilen.insert(index, text);
}

void IniDaten::loeschen(int index)
{
    if (index < 0 || index >= anzahl())
        throw VorlanFehler(QStringLiteral("Zeile %1 fehlt in den Einstellungen (%2 Zeilen)").arg(index).arg(anzahl()));
    m_zeilen.removeAt(index);
}

QStringList IniDaten::zerlegeZeilen(const QByteArray& inhalt)
{
    QStringList zeilen;
    qsizetype anfang = 0;
    const qsizetype n = inhalt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = inhalt.at(i);
        if (c != '\r' && c != '\n')
            continue;
        zeilen.append(QString::fromUtf8(inhalt.constData() + anfang, i - anfang));
        if (c == '\r' && i + 1 < n && inhalt.at(i + 1) == '\n')
            ++i;
        anfang = i + 1;
    }
    if (anfang < n)
        zeilen.append(QString::fromUtf8(inhalt.constData() + anfang, n - anfang));
    return zeilen;
}

QByteArray IniDaten::alsBytes() const
{
    QByteArray bytes;
    for (const QString& z : m_zeilen) {
        bytes += z.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

void IniDaten::ladeAusDatei(const QString& pfad)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        throw VorlanFehler(QStringLiteral("Kann Datei %1 nicht lesen: %2").arg(pfad, datei.errorString()));
    m_zeilen = zerlegeZeilen(datei.readAll());
}

void IniDaten::speichereInDatei(const QString& pfad) const
{
    // Written beside the old file and renamed over it, so a failed save never destroys the profiles.
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly))
        throw VorlanFehler(QStringLiteral("Kann Datei %1 nicht speichern: %2").arg(pfad, datei.errorString()));
    const QByteArray bytes = alsBytes();
    if (datei.write(bytes) != bytes.size() || !datei.commit())
        throw VorlanFehler(QStringLiteral("Kann Datei %1 nicht speichern: %2").arg(pfad, datei.errorString()));
}

int IniDaten::aktivesProfil() const
{
    return Ini::zuGanzzahl(zeile(Ini::AktivesProfil));
}

int IniDaten::profilBasis() const
{
    // In 64 bits: a huge line 3 must give a missing line, not a wrapped-around index.
    const int aktiv = aktivesProfil();
    const qint64 basis = qint64(Ini::BlockZeilen) * aktiv + Ini::KopfZeilen;
    if (aktiv < 0 || basis > anzahl())
        throw VorlanFehler(QStringLiteral("Das aktive Profil %1 (Zeile 4) fehlt in den Einstellungen (%2 Zeilen).")
                               .arg(aktiv)
                               .arg(anzahl()));
    return static_cast<int>(basis);
}

bool operator==(const IniDaten& a, const IniDaten& b)
{
    return a.zeilen() == b.zeilen();
}

int migriereLayout(IniDaten& daten)
{
    const QString name = daten.anzahl() > Ini::Ausgabename ? daten.zeile(Ini::Ausgabename) : QString();
    int auswahl = 0;
    if (name == Ini::Ausgabenamen.at(0))
        auswahl = 0;
    else if (name == Ini::Ausgabenamen.at(2))
        auswahl = 2;
    else if (name == Ini::Ausgabenamen.at(1))
        auswahl = 1;
    else if (daten.anzahl() > Ini::Ausgabename && daten.zeile(8) == QLatin1String("[Ausgabename]")) {
        // Current layout with a hand-edited value: inserting here would shift every profile.
        daten.setzeZeile(Ini::Ausgabename, Ini::Ausgabenamen.at(0));
    } else if (daten.anzahl() >= 8) {
        // Layout without a naming setting.
        daten.einfuegen(8, QStringLiteral("[Ausgabename]"));
        daten.einfuegen(9, Ini::Ausgabenamen.at(0));
    }
    if (daten.anzahl() >= Ini::InterpolationKey
        && (daten.anzahl() == Ini::InterpolationKey
            || daten.zeile(Ini::InterpolationKey) != QLatin1String("[Interpolation]"))) {
        // Layout without expert settings and window position.
        const QStringList neu = {QStringLiteral("[Interpolation]"), QStringLiteral("2"),
                                 QStringLiteral("[TIF-Kompression]"), QStringLiteral("NONE"),
                                 QStringLiteral("[JPG-Kompression]"), QStringLiteral("97"),
                                 QStringLiteral("[Größenoptimierung]"), QString(),
                                 QStringLiteral("[Fensterposition]"), QString(), QString()};
        for (int i = 0; i < neu.size(); ++i)
            daten.einfuegen(Ini::InterpolationKey + i, neu.at(i));
    }
    return auswahl;
}

static bool istGanzzahl(const QString& text)
{
    bool ok = false;
    text.trimmed().toInt(&ok, 10);
    return ok;
}

static bool istGanzzahlOderLeer(const QString& text)
{
    return text.isEmpty() || istGanzzahl(text);
}

QString pruefeIniDaten(const IniDaten& daten)
{
    const auto& z = daten.zeilen();
    if (z.size() < Ini::KopfZeilen + Ini::BlockZeilen)
        return QStringLiteral("Die Datei hat nur %1 Zeilen.").arg(z.size());
    if (!istGanzzahl(z.at(Ini::AnzahlProfile)) || Ini::zuGanzzahl(z.at(Ini::AnzahlProfile)) < 1)
        return QStringLiteral("Zeile 2 (Anzahl der Profile) ist keine gültige Zahl: \"%1\".").arg(z.at(Ini::AnzahlProfile));
    const int n = Ini::zuGanzzahl(z.at(Ini::AnzahlProfile));
    // Counted in 64 bits: 21 times a count near INT_MAX does not fit an int.
    if (z.size() < Ini::KopfZeilen + qint64(Ini::BlockZeilen) * n)
        return QStringLiteral("Die Datei nennt %1 Profile, enthält aber nur %2 Zeilen.").arg(n).arg(z.size());

    if (!istGanzzahl(z.at(Ini::AktivesProfil)))
        return QStringLiteral("Zeile 4 (aktives Profil) ist keine Zahl: \"%1\".").arg(z.at(Ini::AktivesProfil));
    const int aktiv = Ini::zuGanzzahl(z.at(Ini::AktivesProfil));
    if (aktiv < 0 || aktiv >= n)
        return QStringLiteral("Zeile 4 nennt das Profil %1, es gibt aber nur %2.").arg(aktiv).arg(n);
    for (int index : {Ini::Interpolation, Ini::JpgQualitaet})
        if (!istGanzzahl(z.at(index)))
            return QStringLiteral("Zeile %1 ist keine Zahl: \"%2\".").arg(index + 1).arg(z.at(index));
    for (int index : {Ini::FensterLinks, Ini::FensterOben})
        if (!istGanzzahlOderLeer(z.at(index)))
            return QStringLiteral("Zeile %1 (Fensterposition) ist keine Zahl: \"%2\".").arg(index + 1).arg(z.at(index));
    for (int p = 0; p < n; ++p) {
        const int basis = Ini::KopfZeilen + Ini::BlockZeilen * p;
        for (int offset : {Ini::Profil::Stauchung, Ini::Profil::Sensor, Ini::Profil::Seitenverhaeltnis})
            if (!istGanzzahl(z.at(basis + offset)))
                return QStringLiteral("Zeile %1 (Profil %2) ist keine Zahl: \"%3\".")
                    .arg(basis + offset + 1)
                    .arg(p + 1)
                    .arg(z.at(basis + offset));
    }
    return {};
}

IniDaten rettbarerInhalt(const IniDaten& kaputt)
{
    const QStringList standard = Ini::standardInhalt();
    const auto& z = kaputt.zeilen();
    if (z.size() < Ini::KopfZeilen + Ini::BlockZeilen)
        return IniDaten(standard);

    QStringList neu = standard.mid(0, Ini::KopfZeilen);
    // Values of the header that are plain texts or flags are kept as they are.
    for (int index : {Ini::Startdialog, Ini::BerechneVorschau, Ini::Ausgabename, Ini::TifKompression,
                      Ini::Groessenoptimierung})
        neu[index] = z.at(index);
    for (int index : {Ini::Interpolation, Ini::JpgQualitaet})
        if (istGanzzahl(z.at(index)))
            neu[index] = z.at(index);
    for (int index : {Ini::FensterLinks, Ini::FensterOben})
        if (istGanzzahlOderLeer(z.at(index)))
            neu[index] = z.at(index);

    int genannt = istGanzzahl(z.at(Ini::AnzahlProfile)) ? Ini::zuGanzzahl(z.at(Ini::AnzahlProfile)) : INT_MAX;
    if (genannt < 1)
        genannt = INT_MAX;
    const int vorhanden = static_cast<int>((z.size() - Ini::KopfZeilen) / Ini::BlockZeilen);
    const int n = std::max(1, std::min(genannt, vorhanden));
    for (int p = 0; p < n; ++p) {
        QStringList block = z.mid(Ini::KopfZeilen + Ini::BlockZeilen * p, Ini::BlockZeilen);
        for (int offset : {Ini::Profil::Stauchung, Ini::Profil::Sensor, Ini::Profil::Seitenverhaeltnis})
            if (!istGanzzahl(block.at(offset)))
                block[offset] = standard.at(Ini::KopfZeilen + offset);
        neu += block;
    }
    neu[Ini::AnzahlProfile] = QString::number(n);
    const int aktiv = istGanzzahl(z.at(Ini::AktivesProfil)) ? Ini::zuGanzzahl(z.at(Ini::AktivesProfil)) : 0;
    neu[Ini::AktivesProfil] = QString::number(aktiv >= 0 && aktiv < n ? aktiv : 0);
    return IniDaten(neu);
}
