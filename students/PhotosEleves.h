#pragma once

// The students' photo rules shared by the two photo windows: the stored
// format, the file-name matching, the rotation, the phone's settings file,
// the automatic import of a folder and the sending back to the phone.

#include "core/base/TDateTime.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TTelephoneScanner;

// A stored photo is always this size (JPEG of quality 80).
inline constexpr int kLargeurPhotoEleve = 108;
inline constexpr int kHauteurPhotoEleve = 144;
inline constexpr int kQualitePhotoEleve = 80;

// The name reduced to a matricule: folder dropped, everything up to the
// first "_" and then up to the next one removed, extension removed.
QString MatriculeDepuisNomFichier(const QString &nomFichier);
// The pupil of that matricule, else of its check-suffixed form; nullptr.
TEleve *EleveDepuisNomFichier(const TEcole &ecole, const QString &nomFichier);

// Quarter turns: 0, 90, 180, 270; the next angle after 270 is 0.
int AngleRotationSuivant(int angle);
// "Aucune rotation", "Rotation de 90°"...
QString LibelleRotation(int angle);
// Turned counter-clockwise by angle (a multiple of 90); 0 returns it as it is.
QImage TournePhoto(const QImage &image, int angle);

// The picture of a file decoded by its content (JPEG or BMP whatever the
// extension says); null, with the reader's reason in `erreur`, when it
// cannot be read. With a scaled size (before rotation) the decoder may
// produce it directly, which is much faster for large camera files.
QImage LitPhotoFichier(const QString &chemin, QString *erreur = nullptr, QSize tailleReduite = QSize());

// The picture resampled smoothly into 108 × 144 (the proportions are not
// kept: the secretariat frames its pictures in that ratio).
QImage PreparePhotoEleve(const QImage &image);
// The JPEG bytes of quality 80; empty for a null picture.
QByteArray EncodePhotoJpeg(const QImage &photo);

// The folders of the phone exchanges, under the program's data folder.
QString DossierPhotoScan();        // photos received from the phone
QString DossierPhotoScanTraiter(); // processed ones moved out of it
QString DossierPhotoScanner();     // second-generation transfers

// ParamsScan.ini: "DatePhotos" as "yyyymmddhhnnss". Missing file, key or
// unreadable value: 1 January 2010 (every photo since then is sent).
TDateTime LitDatePhotos(const QString &fichier);
// Writes DatePhotos, every other line kept as it was; atomically. False
// (the file unchanged) when it cannot be written.
bool EcritDatePhotos(const QString &fichier, TDateTime date);

// The automatic import's outcome.
struct TResultatImportPhotos
{
    int Introduites = 0;
    QStringList Illisibles; // files that could not be decoded
    QStringList Echecs;     // files whose photo could not be stored, with the reason
    bool Termine = false;   // every listed file was visited
};

// Every file of `fichiers` (names inside `dossier`), in order: matched to a
// pupil by its name, decoded, turned by `angle`, prepared and stored without
// asking, each photo its own write. `avantFichier` is told each file first
// (the window previews it); returning false stops the import.
TResultatImportPhotos
ImportePhotosDossier(const TEcole &ecole, const QString &dossier, const QStringList &fichiers, int angle,
                     const std::function<bool(int, const QString &)> &avantFichier = {});
// "1 photo a été introduite.", "N photos ont été introduites.", then the
// skipped files; empty when nothing is to be said.
QString MessageFinImportPhotos(const TResultatImportPhotos &resultat);
// Moves each listed name from PhotoScan to PhotoScanTraiter (created);
// names not there are skipped.
void DeplacePhotosTraitees(const QStringList &fichiers);

// The sending to the phone: its settings fetched into `dossierAnnee` +
// "ParamsScan.ini", the changed photos written one by one into a private
// temporary folder, copied to the phone and removed, then the settings
// dated now and sent back. `progression(position, maximum, texte)`. The
// number of photos sent; -1 when the settings file cannot be written.
int EnvoiePhotosTelephone(TEcole &ecole, TTelephoneScanner &telephone, const QString &dossierAnnee,
                          const std::function<void(int, int, const QString &)> &progression = {});
