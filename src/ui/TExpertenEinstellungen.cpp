#include "ui/TExpertenEinstellungen.h"

TExpertenEinstellungen::TExpertenEinstellungen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExpertenEinstellungen"));
    setWindowTitle(QStringLiteral("Experten-Einstellungen"));
}
