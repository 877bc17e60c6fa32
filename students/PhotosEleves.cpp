/*
 * Brings pupils' photos from image files into their records and sends the changed ones to a
 * telephone. On import, the file name yields the matricule that finds the pupil, then the image is
 * read, turned, brought to the fixed size and saved. On sending, the telephone's parameter file is
 * fetched first, its DatePhotos entry selects the pupils to send, and the file goes back with a
 * new date after the photos.
 */
#include "students/PhotosEleves.h"

#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/SafeFileName.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "students/TelephoneScanner.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTransform>

QString MatriculeDepuisNomFichier(const QString &nomFichier)
{
    // Drops the folder, then at most two prefixes ended by an underscore, then the extension:
    // "a_b_123.jpg" and "b_123.jpg" both give "123", while "a_b_12_3.jpg" gives "12_3".
    QString nom = QFileInfo(nomFichier).fileName();
    for (int fois = 0; fois < 2; ++fois) {
        const qsizetype trait = nom.indexOf(QLatin1Char('_'));
        if (trait < 0)
            break;
        nom = nom.mid(trait + 1);
    }
    const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? nom : nom.left(point);
}

TEleve *EleveDepuisNomFichier(const TEcole &ecole, const QString &nomFichier)
{
    const QString matricule = MatriculeDepuisNomFichier(nomFichier);
    // A name such as ".jpg" leaves nothing to search with.
    if (matricule.isEmpty())
        return nullptr;
    if (TEleve *eleve = ecole.GetEleveByMatricule(matricule))
        return eleve;
    // Tried only when no pupil has the text as his matricule, which therefore wins when both would
    // match.
    return ecole.GetEleveByMatriculeControle(matricule);
}

int AngleRotationSuivant(int angle)
{
    // Goes 0, 90, 180, 270 and back to 0.
    return (angle + 90) % 360;
}

QString LibelleRotation(int angle)
{
    if (angle == 0)
        return QStringLiteral("Aucune rotation");
    return QStringLiteral("Rotation de %1°").arg(angle);
}

QImage TournePhoto(const QImage &image, int angle)
{
    // Brings any angle to 0 to 3 quarter turns, negative ones included: -90 gives -1, then 3; 450
    // gives 5, then 1. A remainder below 90 is dropped.
    const int quarts = ((angle / 90) % 4 + 4) % 4;
    if (quarts == 0 || image.isNull())
        return image;
    // Qt turns clockwise for a positive angle on screen coordinates.
    return image.transformed(QTransform().rotate(-90.0 * quarts));
}

QImage LitPhotoFichier(const QString &chemin, QString *erreur, QSize tailleReduite)
{
    QImageReader lecteur(chemin);
    // The content decides, not the extension: a BMP named .jpg is read.
    lecteur.setDecideFormatFromContent(true);
    if (tailleReduite.isValid()) {
        // Known from the header without decoding the picture; when the format cannot tell it, the
        // picture is read in full. For a reduced size of 100 x 100, a 400 x 300 picture is decoded
        // at 200 x 200, which leaves the final smooth scaling pixels to work with. The proportions
        // may change here, as PreparePhotoEleve ignores them anyway.
        const QSize taille = lecteur.size();
        // Only shrink; a smaller picture is scaled up by the preparation.
        if (taille.isValid() && taille.width() >= tailleReduite.width() * 2 &&
            taille.height() >= tailleReduite.height() * 2)
            lecteur.setScaledSize(tailleReduite * 2);
    }
    QImage image = lecteur.read();
    // The error text is written only on failure; a successful read leaves the caller's string as
    // it was.
    if (image.isNull() && erreur)
        *erreur = lecteur.errorString();
    return image;
}

QImage PreparePhotoEleve(const QImage &image)
{
    if (image.isNull())
        return QImage();
    // Other depths (palette, grey, 16 bits) are converted first, so that the smooth scaling mixes
    // real colours.
    const QImage base =
        image.depth() == 24 || image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    const QSize cible(kLargeurPhotoEleve, kHauteurPhotoEleve);
    // Already at the right size: only the pixel format changes, without resampling.
    if (base.size() == cible)
        return base.convertToFormat(QImage::Format_RGB32);
    // The picture is stretched to the exact size rather than cropped or given borders.
    return base.scaled(cible, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QByteArray EncodePhotoJpeg(const QImage &photo)
{
    QByteArray jpeg;
    if (photo.isNull())
        return jpeg;
    QBuffer tampon(&jpeg);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter ecrivain(&tampon, "jpeg");
    ecrivain.setQuality(kQualitePhotoEleve);
    // A write that fails midway may leave bytes in the array; clearing them lets an empty result
    // mean failure.
    if (!ecrivain.write(photo))
        jpeg.clear();
    return jpeg;
}

QString DossierPhotoScan()
{
    return GetAppDataFolder() + QStringLiteral("/PhotoScan");
}

QString DossierPhotoScanTraiter()
{
    return GetAppDataFolder() + QStringLiteral("/PhotoScanTraiter");
}

QString DossierPhotoScanner()
{
    return GetAppDataFolder() + QStringLiteral("/Traitement/PhotoScanner");
}

namespace {

const QLatin1String kPhotosCleDate("DatePhotos");

TDateTime PhotosDateDefaut()
{
    // Starting point of the selection when the file holds no usable date.
    return TDateTime::EncodeDate(2010, 1, 1);
}

// The lines of a name=value file, its line ends dropped.
QStringList PhotosLignesIni(const QString &fichier)
{
    QFile f(fichier);
    // A file that cannot be opened counts as one without lines.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString texte = QString::fromUtf8(f.readAll());
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lignes = texte.split(QLatin1Char('\n'));
    // The last line end leaves an empty piece after it. Kept, it would add a blank line at each
    // EcritDatePhotos, which ends the file itself.
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

bool PhotosEstCleDate(const QString &ligne)
{
    const qsizetype egal = ligne.indexOf(QLatin1Char('='));
    // Case and spaces around the name do not matter, so " datephotos = x" matches; a line without
    // a name before the equals sign does not.
    return egal > 0 && ligne.left(egal).trimmed().compare(kPhotosCleDate, Qt::CaseInsensitive) == 0;
}

} // namespace

TDateTime LitDatePhotos(const QString &fichier)
{
    for (const QString &ligne : PhotosLignesIni(fichier)) {
        if (!PhotosEstCleDate(ligne))
            continue;
        const QString valeur = ligne.mid(ligne.indexOf(QLatin1Char('=')) + 1).trimmed();
        // The first DatePhotos line decides: when its value is malformed, later ones are not
        // looked at.
        if (valeur.size() != 14)
            return PhotosDateDefaut();
        try {
            return ParseTimestampCompact(valeur);
        } catch (const Exception &) {
            // Fourteen characters may still not form a date; the parser's exception ends in the
            // default as well.
            return PhotosDateDefaut();
        }
    }
    return PhotosDateDefaut();
}

bool EcritDatePhotos(const QString &fichier, TDateTime date)
{
    QStringList lignes = PhotosLignesIni(fichier);
    const QString nouvelle = kPhotosCleDate + QLatin1Char('=') + FormatTimestampCompact(date);
    bool remplacee = false;
    // Each line with the key is replaced, so duplicates agree; the other lines keep their text and
    // place.
    for (QString &ligne : lignes)
        if (PhotosEstCleDate(ligne)) {
            ligne = nouvelle;
            remplacee = true;
        }
    if (!remplacee)
        lignes << nouvelle;
    // The old file is replaced only by the commit: a failed write leaves it whole.
    QSaveFile f(fichier);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The phone application reads Windows line ends.
    f.write((lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return f.commit();
}

TResultatImportPhotos ImportePhotosDossier(const TEcole &ecole, const QString &dossier,
                                           const QStringList &fichiers, int angle,
                                           const std::function<bool(int, const QString &)> &avantFichier)
{
    TResultatImportPhotos resultat;
    // The reading comes before the turn, so an odd number of quarter turns swaps the sides of the
    // reduced size: 90 and 270 swap them, 180 does not.
    const bool tourne = (angle / 90) % 2 != 0;
    const QSize reduite = tourne ? QSize(kHauteurPhotoEleve, kLargeurPhotoEleve)
                                 : QSize(kLargeurPhotoEleve, kHauteurPhotoEleve);
    for (int i = 0; i < fichiers.size(); ++i) {
        const QString &nom = fichiers.at(i);
        // The caller can stop here; photos already saved stay saved, and Termine is not set by
        // this path.
        if (avantFichier && !avantFichier(i, nom))
            return resultat;
        TEleve *eleve = EleveDepuisNomFichier(ecole, nom);
        // A file that names no pupil is passed over, neither counted nor listed.
        if (!eleve)
            continue;
        QString erreur;
        const QString chemin = PathInFolder(dossier, nom);
        // A name that gives no path inside the folder is listed with the unreadable files.
        const QImage image = chemin.isEmpty() ? QImage() : LitPhotoFichier(chemin, &erreur, reduite);
        if (image.isNull()) {
            resultat.Illisibles << nom;
            continue;
        }
        // Each photo is its own write: one failure never undoes the others.
        try {
            // Turned before being sized: the other way round, a quarter turn would swap the width
            // and height just set.
            if (eleve->SavePhoto(PreparePhotoEleve(TournePhoto(image, angle)), true))
                ++resultat.Introduites;
            else
                resultat.Echecs << nom;
        } catch (const Exception &e) {
            resultat.Echecs << nom + QStringLiteral(" (") + e.Message() + QLatin1Char(')');
        }
    }
    // Tells that the list was gone through to its end, even if some files failed.
    resultat.Termine = true;
    return resultat;
}

QString MessageFinImportPhotos(const TResultatImportPhotos &resultat)
{
    QStringList parties;
    if (resultat.Introduites == 1)
        parties << QStringLiteral("1 photo a été introduite.");
    else if (resultat.Introduites > 1)
        parties << QString::number(resultat.Introduites) + QStringLiteral(" photos ont été introduites.");
    if (!resultat.Illisibles.isEmpty())
        parties << QStringLiteral("Fichiers illisibles ignorés :\n") +
                       resultat.Illisibles.join(QLatin1Char('\n'));
    if (!resultat.Echecs.isEmpty())
        parties << QStringLiteral("Photos non enregistrées :\n") + resultat.Echecs.join(QLatin1Char('\n'));
    // Empty when nothing was introduced and nothing failed.
    return parties.join(QStringLiteral("\n\n"));
}

void DeplacePhotosTraitees(const QStringList &fichiers)
{
    const QDir source(DossierPhotoScan());
    const QString cible = DossierPhotoScanTraiter();
    QDir().mkdir(cible);
    for (const QString &nom : fichiers) {
        const QString depuis = PathInFolder(source.path(), nom);
        const QString vers = PathInFolder(cible, nom);
        if (depuis.isEmpty() || vers.isEmpty() || !QFileInfo::exists(depuis))
            continue;
        // QFile::rename does not overwrite: an older file of the same name has to go first.
        QFile::remove(vers);
        QFile::rename(depuis, vers);
    }
}

int EnvoiePhotosTelephone(TEcole &ecole, TTelephoneScanner &telephone, const QString &dossierAnnee,
                          const std::function<void(int, int, const QString &)> &progression)
{
    const QString params = QDir(dossierAnnee).filePath(QStringLiteral("ParamsScan.ini"));
    const QString dossierParams = QLatin1String(kDossierParamsTelephone);
    const QString surTelephone = dossierParams + QStringLiteral("/ParamsScan.ini");
    // Params.ini serves only while the telephone has no ParamsScan.ini; either one is stored here
    // as ParamsScan.ini.
    telephone.CopieVersPC(
        telephone.FichierExiste(surTelephone) ? surTelephone : dossierParams + QStringLiteral("/Params.ini"),
        params);
    // Must be read before EcritDatePhotos puts the new date in this same file.
    const TDateTime depuis = LitDatePhotos(params);

    // One-shot JPEGs: a private folder, removed with its content.
    QTemporaryDir temporaire;
    QList<TEleve *> aEnvoyer;
    ecole.GetElevesPhotoModifiee(aEnvoyer, depuis);
    const QSet<const TEleve *> choisis(aEnvoyer.cbegin(), aEnvoyer.cend());
    int total = 0;
    // Pupils are numbered from 1 without gaps as far as this count goes: it stops at the first
    // number that gives none.
    while (ecole.GetEleveByNum(total + 1))
        ++total;
    if (progression)
        progression(0, total - 1, QString());
    int envoyees = 0;
    for (int n = 1; n <= total; ++n) {
        TEleve *eleve = ecole.GetEleveByNum(n);
        if (!choisis.contains(eleve))
            continue;
        // The position is that in the whole list, not among the photos to send: pupil 5 of 30 is
        // told as 4 out of 29.
        if (progression)
            progression(n - 1, total - 1, eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
        // The phone finds a photo by the matricule: one that cannot name a
        // file inside the folder is not sent rather than sent renamed.
        const QString nom = eleve->GetMatricule() + QStringLiteral(".jpg");
        const QString local = PathInFolder(temporaire.path(), nom);
        if (local.isEmpty())
            continue;
        // Done before the photo is fetched, so a pupil whose photo cannot be had keeps no old one
        // on the telephone.
        telephone.Supprime(QLatin1String(kDossierImagesTelephone) + QLatin1Char('/') + nom);
        QImage photo;
        if (!temporaire.isValid() || !eleve->GetPhoto(photo))
            continue;
        QSaveFile f(local);
        // A failed encoding gives an empty array, hence zero bytes written, and is skipped here
        // too.
        if (!f.open(QIODevice::WriteOnly) || f.write(EncodePhotoJpeg(photo)) <= 0 || !f.commit())
            continue;
        telephone.CopieVersTelephone(local, QLatin1String(kDossierImagesTelephone));
        QFile::remove(local);
        ++envoyees;
    }
    if (progression)
        progression(100, 100, QString());
    // Minus one sets this failure apart from zero photos sent; the parameter file is then not
    // copied back to the telephone.
    if (!EcritDatePhotos(params, Clock::Now()))
        return -1;
    telephone.CopieVersTelephone(params, dossierParams);
    return envoyees;
}
