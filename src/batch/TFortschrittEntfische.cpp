/*
 * Sets up the batch progress dialog with a fixed object name and title.
 */
#include "batch/TFortschrittEntfische.h"

TFortschrittEntfische::TFortschrittEntfische(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FortschrittEntfische"));
    setWindowTitle(QStringLiteral("Entfische Bilder"));
}
