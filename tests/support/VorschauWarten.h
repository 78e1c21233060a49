#pragma once
// The preview is computed on a worker; a test that looks at it waits until the window has shown it.
#include "ui/TGrundeinstellungen.h"

#include <QTest>

inline bool warteAufVorschau(const TGrundeinstellungen& fenster)
{
    return QTest::qWaitFor([&] { return !fenster.vorschauLaeuft(); }, 60000);
}
