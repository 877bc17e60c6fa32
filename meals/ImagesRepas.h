#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Exception.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;
class QImage;
class TDatabase;

// Two pictures would carry one number.
class ERepasImageExist : public Exception
{
public:
    ERepasImageExist()
        : Exception(QStringLiteral("Une image avec un numéro identique existe déjà dans le système"))
    {
    }
};

// The icon archive could not be fetched.
class ERepasImageDownloadFail : public Exception
{
public:
    ERepasImageDownloadFail() : Exception(QStringLiteral("Erreur lors du téléchargement des icônes")) {}
};

// The icon archive could not be read.
class ERepasImageExtractFail : public Exception
{
public:
    explicit ERepasImageExtractFail(const QString &raison)
        : Exception(QStringLiteral("Erreur lors de la décompression des icônes : ") + raison)
    {
    }
};

// The folder to import is missing.
class ERepasImageInjectionFail : public Exception
{
public:
    explicit ERepasImageInjectionFail(const QString &dossier)
        : Exception(QStringLiteral("Erreur lors de l'injection des images. Répertoire introuvable : ") + dossier)
    {
    }
};

// One picture of the catalogue (a row of REPAS_IMAGE without its bytes); Id
// is REPAS_IMAGE_ID.
class TRepasImage : public TBaseObject
{
public:
    TRepasImage();
    ~TRepasImage() override;

    int VERSION = 1;
    int NUMERO = 0;

    // The decoded picture, read from the database at the first call that
    // finds bytes and kept: the item owns it. Null when the row holds none
    // (or nothing a PNG reader takes).
    const QImage *GetPng();

private:
    std::unique_ptr<QImage> m_png;
};

// Every picture, by number, without the bytes.
class TRepasImageDistributor : public TDistributor
{
public:
    explicit TRepasImageDistributor(TDatabase *db = nullptr);

    TRepasImage *GetItem(int index) const { return static_cast<TRepasImage *>(Items[index]); }
    // The first item with that number; null when none.
    TRepasImage *FindByNumero(int numero) const;
    // Raises ERepasImageExist (nothing added) when another item has the
    // number; else the framework's Add.
    TRepasImage *Add(TRepasImage *item);

    // Fetches the icon archive from the maker's update server
    // (Deploiement/ServeurMiseAJour, "/update/iconerepas.zip", https only)
    // into a private folder and imports it; the folder goes afterwards.
    void DownloadIcons();
    // Imports every "Repas<n>.png" of the folder (n above 0).
    void ImportFolder(const QString &dossier);
    // Imports the "Repas<n>.png" entries of an archive held in memory; the
    // archive is refused whole (nothing written) when it is no zip, too big,
    // names a path outside itself, or holds such an entry that is no PNG.
    // The count of pictures stored.
    int ImportArchive(const QByteArray &zip);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas};
    }

private:
    // Stores the pictures (number, bytes), all or none.
    int ImportPictures(const std::vector<std::pair<int, QByteArray>> &images);
};

// The number of a picture file name "Repas<n>.png" (the letters' case
// ignored); -1 when the name is not one or n is no integer.
int NumeroImageRepas(const QString &fileName);

// A PNG file sound in every part (signature, header, chunks and their
// checksums, image data, end).
bool IsPngRepasValide(const QByteArray &bytes);

// Limits of an imported archive.
inline constexpr qint64 kImagesRepasArchiveMax = 64 * 1024 * 1024;
inline constexpr qint64 kImagesRepasEntreeMax = 4 * 1024 * 1024;
inline constexpr int kImagesRepasEntreesMax = 5000;
// The time an import of an archive may take, as the extraction allowed.
inline constexpr int kImagesRepasDelaiMs = 60000;

// Copies the stored bytes into `destination` and refreshes the item's VERSION.
void LoadPngIntoStream(TRepasImage *item, QIODevice *destination);
// Replaces the stored bytes with the whole of `source` and sets VERSION in
// the row and in the item.
void InsertPngFromStream(TRepasImage *item, QIODevice *source, int version);
