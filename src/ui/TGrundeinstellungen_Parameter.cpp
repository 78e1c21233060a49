// Filled in by the preview work; replace freely.
#include "ui/TGrundeinstellungen.h"

void TGrundeinstellungen::ObjektivComboboxChange() {}
void TGrundeinstellungen::BrennweiteEditChange() {}
void TGrundeinstellungen::BrennweiteEditEditingDone() {}
void TGrundeinstellungen::BrennweiteEditMouseWheelDown(bool&) {}
void TGrundeinstellungen::BrennweiteEditMouseWheelUp(bool&) {}
void TGrundeinstellungen::SensorComboBoxChange() {}
void TGrundeinstellungen::ProjektionComboboxChange() {}
void TGrundeinstellungen::StauchungTrackBarChange() {}
void TGrundeinstellungen::StauchungTrackBarMouseUp() {}
void TGrundeinstellungen::StauchungTrackBarMouseWheel(bool&) {}
void TGrundeinstellungen::StauchungWertDblClick() {}
void TGrundeinstellungen::GroesseComboboxChange() {}
void TGrundeinstellungen::RatioTrackBarChange() {}
void TGrundeinstellungen::RatioTrackBarMouseUp() {}
void TGrundeinstellungen::RatioTrackBarMouseWheel(bool&) {}
void TGrundeinstellungen::RatioWertDblClick() {}
