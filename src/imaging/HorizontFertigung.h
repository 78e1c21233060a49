#pragma once
// Finishing of the straightened image: cut the photo's strip, stretch it to the wanted ratio, turn it upright.
#include "app/IniDaten.h"

#include <QImage>
#include <QString>
#include <functional>

QImage RotateClockwise(const QImage& bild);
// `vorDemDrehen` is called once before the quarter turn (the batch shows "#k/n: Drehe Bild").
void CropHorizonImage(const IniDaten& daten, const QString& arbeitsPfad, const QString& ausgabe, int horizonOffset,
                      int breite, int hoehe, const std::function<void()>& vorDemDrehen = {});
