#pragma once
// Shared helpers of the tests: a private scratch folder per test, the shipped test data,
// the real tools, and scripted answers for dialogs.
#include "app/Arbeitsumgebung.h"
#include "app/Dialoge.h"
#include "app/Fehler.h"
#include "app/IniDaten.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRect>
#include <QQueue>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <stdexcept>

namespace TestUmgebung {

inline QString testDaten(const QString& name) { return QStringLiteral(VORLAN_TESTDATA "/") + name; }
inline QString binaerVerzeichnis() { return QStringLiteral(VORLAN_BINARY_DIR); }
inline QString nona() { return QStandardPaths::findExecutable(QStringLiteral("nona")); }
inline QString exiftool() { return QStandardPaths::findExecutable(QStringLiteral("exiftool")); }

// The German text of the error the work raises, or an empty text when it raises none.
inline QString fehlerText(const std::function<void()>& arbeit)
{
    try {
        arbeit();
    } catch (const VorlanFehler& e) {
        return e.text();
    }
    return {};
}

// A control of a window by its object name. A missing one fails the test at once, naming it, rather
// than crashing it a line later.
template <typename T>
T* kind(const QObject* fenster, const char* name)
{
    T* w = fenster->findChild<T*>(QString::fromLatin1(name));
    if (!w) {
        const QByteArray text = QByteArray("Steuerelement fehlt: ") + name;
        QTest::qFail(text.constData(), __FILE__, __LINE__);
        throw std::runtime_error(text.toStdString());
    }
    return w;
}

// Makes the offscreen platform show these screens instead of its single 800 x 600 one. Call before the
// application object exists (a test's own main()).
inline void virtuelleBildschirme(const QList<QRect>& bildschirme)
{
    QStringList eintraege;
    for (qsizetype i = 0; i < bildschirme.size(); ++i) {
        const QRect& r = bildschirme.at(i);
        eintraege.append(QStringLiteral(R"({"name":"Schirm%1","x":%2,"y":%3,"width":%4,"height":%5})")
                             .arg(i).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    }
    static QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("bildschirme.json"));
    QFile datei(pfad);
    if (datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
        datei.write(QStringLiteral(R"({"screens":[%1]})").arg(eintraege.join(QLatin1Char(','))).toUtf8());
    datei.close();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(pfad).toLocal8Bit());
}

// Default settings with the real tools filled in.
inline IniDaten standardEinstellungen()
{
    return IniDaten(Ini::standardInhalt(nona(), exiftool()));
}

// A work environment whose directories live inside one temporary folder.
struct Arbeitsordner {
    QTemporaryDir ordner;
    Arbeitsumgebung umgebung;
    Arbeitsordner()
    {
        QDir(ordner.path()).mkpath(QStringLiteral("konfig"));
        QDir(ordner.path()).mkpath(QStringLiteral("temp"));
        QDir(ordner.path()).mkpath(QStringLiteral("programm"));
        umgebung.konfigVerzeichnis = ordner.path() + QStringLiteral("/konfig/");
        umgebung.tempVerzeichnis = ordner.path() + QStringLiteral("/temp/");
        umgebung.programmVerzeichnis = ordner.path() + QStringLiteral("/programm/");
    }
    QString pfad(const QString& name) const { return ordner.path() + QLatin1Char('/') + name; }
};

} // namespace TestUmgebung

// Dialogs answered by the test: records every text shown, answers questions from a queue.
class SkriptDialoge : public Dialoge {
public:
    QStringList meldungen;
    QStringList fragen;               // "titel|text"
    QQueue<bool> antworten;           // answers for frageJaNein; "Nein" when empty
    QQueue<QString> dateiAntworten;   // answers for oeffneDatei; cancel when empty
    QQueue<QStringList> dateienAntworten;

    void meldung(const QString& text) override { meldungen.append(text); }
    bool frageJaNein(const QString& titel, const QString& text) override
    {
        fragen.append(titel + QLatin1Char('|') + text);
        return antworten.isEmpty() ? false : antworten.dequeue();
    }
    QStringList zusammenfassungen;    // "titel|text|knopf"
    QQueue<bool> knopfAntworten;      // answers for meldungMitKnopf; OK when empty
    QStringList gezeigteOrdner;
    bool meldungMitKnopf(const QString& titel, const QString& text, const QString& knopf) override
    {
        zusammenfassungen.append(titel + QLatin1Char('|') + text + QLatin1Char('|') + knopf);
        return knopfAntworten.isEmpty() ? false : knopfAntworten.dequeue();
    }
    bool zeigeOrdner(const QString& ordner) override
    {
        gezeigteOrdner.append(ordner);
        return true;
    }
    QString oeffneDatei(const QString&, const QString&, const QString&) override
    {
        return dateiAntworten.isEmpty() ? QString() : dateiAntworten.dequeue();
    }
    QStringList oeffneDateien(const QString&, const QString&) override
    {
        return dateienAntworten.isEmpty() ? QStringList() : dateienAntworten.dequeue();
    }
};
