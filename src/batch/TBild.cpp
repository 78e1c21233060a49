/*
 * Sets up the horizon picker as a named, titled top-level window.
 */
#include "batch/TBild.h"

TBild::TBild(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Bild"));
    setWindowTitle(QStringLiteral("Horizont begradigen"));
}
