#pragma once
// vorlan-batch's options, once: the parser takes its options from here and --help its lines; the man page
// and the bash completion name the same options (a test holds them to this table).
#include "app/Profilzusatz.h"
#include "app/Wertebereiche.h"

#include <QString>
#include <QStringList>

#include <vector>

struct Optionsangabe {
    QStringList namen; // one letter for "-j", longer for "--jobs"; short ones first, as --help shows them
    QString wert;      // the value's name in --help ("N"); empty for a switch
    QStringList hilfe; // the lines of --help beside and below the names
    bool imParser = true; // false for "--", which ends the options and is no option of the parser
};

// The largest field of view across the circle, for each circular projection by its short name.
inline QString KreisBildwinkelGrenzen()
{
    QStringList grenzen;
    for (const Linsenart art : kreisprojektionen())
        grenzen.append(kreisprojektionName(art) + QLatin1Char(' ') + KurzeZahl(KreisBildwinkelBereichFuer(art).bis));
    return grenzen.join(QStringLiteral(", "));
}

inline const std::vector<Optionsangabe>& Optionstabelle()
{
    // The ranges come from the one table every way in checks by.
    const auto bereich = [](Wertart art) { return BereichFuer(art).alsText(); };
    const Wertebereich& verhaeltnis = BereichFuer(Wertart::Seitenverhaeltnis);
    static const std::vector<Optionsangabe> tabelle = {
        {{"profile"}, "NAME", {"dieses Profil statt des aktiven verwenden"}},
        {{"objektiv"}, "TYP", {"vollbild, zirkulaer, orthografisch, stereografisch, equisolid oder thoby"}},
        {{"brennweite"}, "MM", {"Brennweite " + bereich(Wertart::Brennweite) + ", mit Komma oder Punkt"}},
        {{"sensor"}, "GRÖSSE", {"0 bis 3 oder fourthirds, apsc-canon, apsc-nikon, vollformat"}},
        {{"projektion"}, "ART", {"panini, horizont (Horizont begradigen) oder rektilinear"}},
        {{"stauchung"}, "WERT", {"Stauchung der Panini-Projektion, " + bereich(Wertart::Stauchung)}},
        {{"ausgabegroesse"}, "MODUS", {"eingang (wie Eingangsgröße), maximal oder benutzerdefiniert"}},
        {{"seitenverhaeltnis"}, "WERT",
         {"für „benutzerdefiniert“: " + KurzeZahl(verhaeltnis.von / 100) + " bis " + KurzeZahl(verhaeltnis.bis / 100) +
              " wie 1,5 oder 3:2,",
          "oder eine ganze Zahl von " + KurzeZahl(verhaeltnis.von) + " bis " + KurzeZahl(verhaeltnis.bis) + " in Prozent"}},
        {{"kreisprojektion"}, "ART",
         {"Projektion eines zirkulären Fischauges: equidistant, equisolid,", "stereografisch, orthografisch oder thoby"}},
        {{"bildwinkel-kreis"}, "GRAD",
         {"Bildwinkel über den Bildkreis (Standard 180, etwa 183 oder 190), ab 1;",
          "höchstens je Kreisprojektion: " + KreisBildwinkelGrenzen().section(QStringLiteral(", "), 0, 2) + ",",
          KreisBildwinkelGrenzen().section(QStringLiteral(", "), 3)}},
        {{"bildkreis"}, "auto|X,Y,R",
         {"Bildkreis des zirkulären Fischauges: auf jedem Foto suchen (auto) oder",
          "Mitte X,Y und Radius R in Pixeln des Fotos, mit Punkt (1130.5,850,640);",
          "die Mitte auf dem Foto, R ab 8 Pixeln bis zu seiner Diagonale"}},
        {{"cropfaktor"}, "F",
         {"Sensor mit diesem Cropfaktor (" + bereich(Wertart::Cropfaktor) + ", etwa 1,5 oder 5,6) statt --sensor;",
          "„foto“: aus den Exif-Daten jedes Fotos"}},
        {{"sensor-mm"}, "B×H",
         {"Sensor mit diesen Seiten (je " + bereich(Wertart::SensorMm) + ", etwa 6,17×4,55) statt --sensor"}},
        {{"profil-aus-exif"}, {},
         {"Objektiv, Brennweite und Sensor für jedes Foto aus seinen Exif-Daten",
          "(Kamera und Objektiv in der Datenbank von lensfun); was sie nicht", "sagen, bleibt wie im Profil",
          "Profilwerte gelten nur für diesen Lauf und werden nicht gespeichert;",
          "statt der kurzen Namen gehen auch die Namen aus dem Fenster."}},
        {{"j", "jobs"}, "N",
         {"N Fotos gleichzeitig bearbeiten, 1 bis 256 (Standard 2, auf einem Rechner",
          "mit nur einem Kern 1); lassen sich nicht so viele Threads starten,",
          "arbeiten weniger (mindestens einer)"}},
        {{"horizon-row"}, "ANTEIL",
         {"für „Horizont begradigen“: Höhe des Horizont-Scheitelpunkts in jedem Foto,",
          "0 = oberste Zeile, 0,5 = Mitte, 1 = unterste Zeile. Ohne diese Angabe",
          "werden Fotos mit dieser Projektion abgelehnt."}},
        {{"yes"}, {},
         {"erlaubt das Überschreiben der Originale, wenn als Ausgabename",
          "„Originaldatei überschreiben“ eingestellt ist (sonst wird nichts verändert)"}},
        {{"config"}, "PFAD", {"vorlan.ini oder das Verzeichnis mit ihr (Standard: ~/.config/vorlan/)"}},
        {{"q", "quiet"}, {}, {"nur Fehler ausgeben"}},
        {{"json"}, {},
         {"für jedes Foto eine Zeile JSON mit foto, ausgabe, status (entfischt,",
          "übersprungen, abgelehnt, fehlgeschlagen) und meldung"}},
        {{"liste"}, "DATEI",
         {"die Fotos aus DATEI, ein Name je Zeile (nach den Fotos der Befehlszeile);",
          "- liest sie von der Standardeingabe"}},
        {{"ausgabe"}, "ORDNER",
         {"die Ergebnisse in diesen Ordner statt neben die Fotos; Fotos aus mehreren",
          "Ordnern behalten darunter ihre Ordner (Standard: vorlan-ausgabe.ini)"}},
        {{"r", "rekursiv"}, {}, {"ein genannter Ordner mit den Fotos seiner Unterordner"}},
        {{"0"}, {}, {"die Namen in der Liste sind durch NUL getrennt (wie von find -print0)"}},
        {{"weiter"}, {},
         {"Fotos überspringen, deren Ergebnis aus demselben Foto mit denselben",
          "Einstellungen noch so vorliegt, wie ein Lauf es gemacht hat: setzt einen",
          "abgebrochenen Lauf fort (das Journal .vorlan-journal.jsonl im Ordner der",
          "Ergebnisse weiß, was fertig ist)"}},
        {{"teil"}, "K/N",
         {"nur jedes N-te Foto ab dem K-ten (K von 1 bis N, gezählt in der Reihenfolge",
          "der Liste ohne Doppelte): verteilt einen Stapel auf N Rechner oder Aufträge",
          "(etwa --teil $SLURM_ARRAY_TASK_ID/N)"}},
        {{"h", "help"}, {}, {"diese Hilfe"}},
        {{"version"}, {}, {"die Version"}},
        {{}, {}, {"alles danach ist ein Foto, auch ein Name, der mit - beginnt"}, false},
    };
    return tabelle;
}

// "-j, --jobs", "--profile"; "--" for the end of the options.
inline QString Optionsnamen(const Optionsangabe& angabe)
{
    if (angabe.namen.isEmpty())
        return QStringLiteral("--");
    QStringList teile;
    for (const QString& name : angabe.namen)
        teile.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    return teile.join(QStringLiteral(", "));
}

// The options' part of --help: names and value in a column of 20, the text from column 24 on (further out
// after two blanks when the names are longer), each further line of text in that column.
inline QString Optionshilfe()
{
    QString text;
    for (const Optionsangabe& angabe : Optionstabelle()) {
        QString kopf = Optionsnamen(angabe);
        if (!angabe.wert.isEmpty())
            kopf += QLatin1Char(' ') + angabe.wert;
        for (qsizetype i = 0; i < angabe.hilfe.size(); ++i) {
            text += i == 0 ? QStringLiteral("  ") + kopf.leftJustified(20) + QStringLiteral("  ") : QString(24, QLatin1Char(' '));
            text += angabe.hilfe.at(i) + QLatin1Char('\n');
        }
    }
    return text;
}
