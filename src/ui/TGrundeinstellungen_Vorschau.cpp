// Filled in by the preview work; replace freely.
#include "ui/TGrundeinstellungen.h"

#include <QTimer>

#include "ui/Vorschaubild.h"

void TGrundeinstellungen::ShowPicture() {}
void TGrundeinstellungen::LoadAndResizePicture() {}
void TGrundeinstellungen::LoadAndResizeTifPicture() {}
void TGrundeinstellungen::LoadVorschau(const QString&) {}
void TGrundeinstellungen::DreheVorschau(int) {}

void TGrundeinstellungen::VorschauMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, Qt::MouseButtons, int, int) {}
void TGrundeinstellungen::VorschauMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, Qt::MouseButtons, int, int) {}
void TGrundeinstellungen::VorschauMouseMove(Qt::KeyboardModifiers, Qt::MouseButtons, int, int) {}
void TGrundeinstellungen::VorschauMouseEnter() {}
void TGrundeinstellungen::VorschauMouseLeave() {}

void TGrundeinstellungen::Timer1Timer()
{
    Timer1->stop();
    ShowPicture();
}
