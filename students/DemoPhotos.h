#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The demo school's pupils get a drawn portrait each (108 x 144, the size of
// a prepared photo), so that the photo windows and the class album show
// something on a first start.

// A portrait: a background, head and shoulders in colours drawn from
// `graine`, the initials across the chest.
QImage PortraitDemo(const QString &nom, const QString &prenom, int graine);
// Gives each of these pupils without a photo a portrait (JPEG quality 80,
// one PHOTO_ELEVE row each); returns the number added. Runs in the caller's
// transaction.
int AjoutePhotosDemo(const QList<int> &eleveIds);
