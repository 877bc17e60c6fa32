#pragma once

#include <QString>
#include <QtGlobal>

class QImage;

// The school's pictures that documents print: its logo and its head's
// signature, rows of IMAGE_ECOLE beside the card backgrounds (1 and 4).
inline constexpr int kImageEcoleLogo = 2;
inline constexpr int kImageEcoleSignature = 3;

// A larger file is refused unread: a logo or a signature prints a few
// centimetres wide, and the row is read at every connection.
inline constexpr qint64 kImageEcoleTailleMax = 1024 * 1024;

// The picture of `fichier` when it is a PNG or a JPEG by its content (not
// its name), readable whole and within kImageEcoleTailleMax; a null image
// otherwise, with the French reason in `erreur`.
QImage LitImageEcole(const QString &fichier, QString &erreur);

// Stores `fichier` as picture `id` and reloads GlobalParams' logo and
// signature. False with the reason when LitImageEcole refuses the file: the
// stored picture is kept. Needs the school settings right (EDroitRefuse,
// nothing written).
bool EnregistreImageEcole(int id, const QString &fichier, QString &erreur);
// Removes picture `id` and reloads GlobalParams' logo and signature; same right.
void SupprimeImageEcole(int id);
