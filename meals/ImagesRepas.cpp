/*
 * Keeps the numbered meal pictures of REPAS_IMAGE and brings new ones in from a folder or a ZIP
 * archive. DownloadIcons fetches an archive and passes its bytes to ImportArchive; ImportArchive
 * and ImportFolder each gather checked PNGs in a map keyed by picture number. Both end in
 * ImportPictures, which writes the whole set in one transaction and changes the list in memory
 * only after the commit. The list holds numbers and versions without the bytes, which GetPng reads
 * through LoadPngIntoStream when a picture is first asked for.
 */
#include "meals/ImagesRepas.h"

#include "core/Class_UpdateChecker.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/HttpCalls.h"
#include "core/SaveTransaction.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/office/DocxPackage.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace {

// A picture's file name is this prefix, its number, then the suffix; NumeroImageRepas takes the
// number out from between them.
const char kImagesRepasPrefixe[] = "Repas";
const char kImagesRepasSuffixe[] = ".png";

// A name that would leave the archive's own folder.
bool ImagesRepasNomHostile(const QString &name)
{
    // A leading slash or backslash makes a path absolute, and the colon catches drive prefixes
    // such as "C:".
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return true;
    // Backslashes become slashes first, so that "a\..\b" splits like "a/../b". Only a whole part
    // equal to ".." counts: "a..b.png" passes.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

// Built byte by byte, so neither the alignment of p nor the machine's byte order matters. The
// caller must have made sure that four bytes are there.
std::uint32_t ImagesRepasLittle32(const uchar *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint16_t ImagesRepasLittle16(const uchar *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// The entries' names and declared sizes, read from the archive's central
// directory alone, so that nothing is inflated before the archive is known
// sound. The reader's own sizes are those: it never lets a part grow past
// the size its entry declares.
void ImagesRepasVerifieArchive(const QByteArray &zip)
{
    const QString illisible = QStringLiteral("l'archive n'est pas un fichier ZIP lisible.");
    // 22 bytes is the end record without its comment: anything shorter cannot hold one, and the
    // search below would start at a negative offset.
    if (!LooksLikeZip(zip) || zip.size() < 22)
        throw ERepasImageExtractFail(illisible);
    const auto *d = reinterpret_cast<const uchar *>(zip.constData());
    const qsizetype size = zip.size();
    // The end record: its signature within the last 22 + 65,535 bytes.
    qsizetype fin = -1;
    // Starts at the last place where a whole end record fits, so the fixed offsets read from it
    // below stay inside the buffer. Going backwards, the signature nearest the end of the file
    // wins.
    for (qsizetype at = size - 22; at >= 0 && at >= size - 22 - 65535; --at)
        if (ImagesRepasLittle32(d + at) == 0x06054b50u) {
            fin = at;
            break;
        }
    if (fin < 0)
        throw ERepasImageExtractFail(illisible);
    // From the end record: the number of entries at offset 10, the directory's size at 12 and its
    // start at 16.
    const int entrees = ImagesRepasLittle16(d + fin + 10);
    const std::uint32_t tailleRepertoire = ImagesRepasLittle32(d + fin + 12);
    const std::uint32_t debutRepertoire = ImagesRepasLittle32(d + fin + 16);
    // These all-ones values are how ZIP64 says that the real figure is held elsewhere, so they
    // cannot be used as a count or an offset.
    if (entrees == 0xFFFF || debutRepertoire == 0xFFFFFFFFu)
        throw ERepasImageExtractFail(QStringLiteral("l'archive est trop volumineuse."));
    if (entrees > kImagesRepasEntreesMax)
        throw ERepasImageExtractFail(QStringLiteral("l'archive contient trop de fichiers."));
    // Added in 64 bits, since the sum of two 32-bit values could wrap and pass. The directory has
    // to end at or before the end record.
    if (qint64(debutRepertoire) + qint64(tailleRepertoire) > fin)
        throw ERepasImageExtractFail(illisible);
    qsizetype pos = qsizetype(debutRepertoire);
    for (int i = 0; i < entrees; ++i) {
        // 46 bytes is the fixed part of a directory entry. Testing for it first keeps the reads at
        // offsets 24 to 32 within the data.
        if (pos + 46 > fin || ImagesRepasLittle32(d + pos) != 0x02014b50u)
            throw ERepasImageExtractFail(illisible);
        const std::uint32_t taille = ImagesRepasLittle32(d + pos + 24);
        const qsizetype longueurNom = ImagesRepasLittle16(d + pos + 28);
        // The extra field and the entry's comment follow the name; their lengths matter only for
        // finding the next entry.
        const qsizetype suite = qsizetype(ImagesRepasLittle16(d + pos + 30)) + ImagesRepasLittle16(d + pos + 32);
        if (pos + 46 + longueurNom + suite > fin)
            throw ERepasImageExtractFail(illisible);
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char *>(d + pos + 46), longueurNom);
        if (ImagesRepasNomHostile(name))
            throw ERepasImageExtractFail(QStringLiteral("le nom \"%1\" sort du dossier de l'archive.").arg(name));
        // The declared inflated size, checked for every entry, even one whose name is not a
        // picture's.
        if (qint64(taille) > kImagesRepasEntreeMax)
            throw ERepasImageExtractFail(QStringLiteral("le fichier \"%1\" est trop volumineux.").arg(name));
        // For "Repas12.png" with no extra field or comment, the next entry starts 46 + 11 = 57
        // bytes further on.
        pos += 46 + longueurNom + suite;
    }
}

// The time is looked at only when this is called, so callers place it between steps; passing the
// limit ends the import with an exception.
void ImagesRepasVerifieDelai(const QElapsedTimer &chrono)
{
    if (chrono.elapsed() > kImagesRepasDelaiMs)
        throw ERepasImageExtractFail(QStringLiteral("Timeout: extraction non terminée."));
}

// CRC-32 of PNG chunks (and zip), four bytes a step.
std::uint32_t ImagesRepasCrc32(const uchar *data, qsizetype size)
{
    using Tables = std::array<std::array<std::uint32_t, 256>, 4>;
    // Built at the first call and kept for later ones. t[0] is the usual one-byte table; t[k]
    // gives the effect of a byte that has k more bytes after it in the same step.
    static const Tables t = [] {
        Tables t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        // t[0] must be complete before this loop, which looks up arbitrary entries of it; k goes
        // upwards because each table is made from the one before.
        for (std::uint32_t n = 0; n < 256; ++n)
            for (std::size_t k = 1; k < 4; ++k)
                t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    qsizetype i = 0;
    // The first of the four bytes lands in the low bits of c and has three bytes after it, hence
    // t[3] for it and t[0] for the last.
    for (; i + 4 <= size; i += 4) {
        c ^= std::uint32_t(data[i]) | (std::uint32_t(data[i + 1]) << 8) | (std::uint32_t(data[i + 2]) << 16) |
             (std::uint32_t(data[i + 3]) << 24);
        c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
    }
    // The 0 to 3 bytes left over go one at a time: for a size of 10, two steps of four and then
    // two single bytes.
    for (; i < size; ++i)
        c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG stores its integers with the highest byte first, unlike the ZIP fields read above.
std::uint32_t ImagesRepasBigEndian(const uchar *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

} // namespace

// The PNG's whole structure: its signature, a sound header first, every
// chunk within the file with its checksum right, image data, and the end
// chunk last. The pixels are decoded when the picture is shown; a full decode
// here would cost the import several times its reading.
bool IsPngRepasValide(const QByteArray &bytes)
{
    static const uchar signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    // The size is tested first, so that the comparison cannot read past a shorter buffer.
    if (size < 8 || std::memcmp(d, signature, 8) != 0)
        return false;
    qsizetype pos = 8;
    bool entete = false;
    bool donnees = false;
    // 12 bytes is the smallest chunk: length, type and checksum, four bytes each, with no data.
    while (pos + 12 <= size) {
        const std::uint32_t longueur = ImagesRepasBigEndian(d + pos);
        // Compared by subtraction: the loop's condition keeps size - pos - 12 at zero or more, and
        // the declared length is added to nothing before it is known to fit.
        if (longueur > 0x7FFFFFFFu || qsizetype(longueur) > size - pos - 12)
            return false;
        const uchar *type = d + pos + 4;
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return false;
        // The checksum covers the type and the data but not the length field, hence 4 + longueur
        // bytes from the type on. It is stored right after the data.
        if (ImagesRepasCrc32(type, 4 + qsizetype(longueur)) != ImagesRepasBigEndian(type + 4 + longueur))
            return false;
        const QByteArray nom(reinterpret_cast<const char *>(type), 4);
        const uchar *data = type + 4;
        if (!entete) {
            // IHDR: a size, a bit depth its colour type allows, the standard methods.
            if (nom != "IHDR" || longueur != 13)
                return false;
            const std::uint32_t largeur = ImagesRepasBigEndian(data);
            const std::uint32_t hauteur = ImagesRepasBigEndian(data + 4);
            const int profondeur = data[8];
            const int couleur = data[9];
            const bool profondeurPermise =
                (couleur == 0 && (profondeur == 1 || profondeur == 2 || profondeur == 4 || profondeur == 8 ||
                                  profondeur == 16)) ||
                (couleur == 3 && (profondeur == 1 || profondeur == 2 || profondeur == 4 || profondeur == 8)) ||
                ((couleur == 2 || couleur == 4 || couleur == 6) && (profondeur == 8 || profondeur == 16));
            // Bytes 10 and 11 are the compression and filter methods, for which PNG defines only
            // 0; byte 12 is the interlacing, 0 or 1.
            if (largeur == 0 || hauteur == 0 || largeur > 0x7FFFFFFFu || hauteur > 0x7FFFFFFFu ||
                !profondeurPermise || data[10] != 0 || data[11] != 0 || data[12] > 1)
                return false;
            entete = true;
        } else if (nom == "IDAT") {
            donnees = true;
        } else if (nom == "IEND") {
            // Accepted only when image data came before, the chunk is empty and its 12 bytes
            // finish the file: bytes added after the end make the picture refused.
            return donnees && longueur == 0 && pos + 12 == size;
        }
        // Other chunk types are passed over once their checksum is right. After the signature, the
        // 13-byte header takes pos from 8 to 8 + 25 = 33.
        pos += 12 + qsizetype(longueur);
    }
    // The data ran out before an end chunk was met, as in a file cut short.
    return false;
}

namespace {

// Keeps the picture when its bytes are a PNG.
void ImagesRepasRetient(std::map<int, QByteArray> &images, const QString &name, QByteArray bytes)
{
    // Names that are not pictures, and numbers of 0 or less, are passed over in silence; a picture
    // name whose bytes are no PNG stops the whole import.
    const int numero = NumeroImageRepas(name);
    if (numero <= 0)
        return;
    if (!IsPngRepasValide(bytes))
        throw ERepasImageExtractFail(QStringLiteral("le fichier \"%1\" n'est pas une image PNG.").arg(name));
    // Two names can give one number, such as "Repas1.png" and "repas01.png": the later one
    // replaces the earlier.
    images[numero] = std::move(bytes);
}

} // namespace

int NumeroImageRepas(const QString &fileName)
{
    const QString prefixe = QLatin1String(kImagesRepasPrefixe);
    const QString suffixe = QLatin1String(kImagesRepasSuffixe);
    // The name must be longer than the 5 + 4 fixed characters, so "Repas.png" gives -1 and the
    // prefix and suffix cannot overlap.
    if (fileName.size() <= prefixe.size() + suffixe.size() || !fileName.startsWith(prefixe, Qt::CaseInsensitive) ||
        !fileName.endsWith(suffixe, Qt::CaseInsensitive))
        return -1;
    bool ok = false;
    // "Repas12.png" has 11 characters: the 11 - 5 - 4 = 2 from position 5 are "12". A sign is read
    // too, so "Repas-3.png" gives -3, and callers test for numbers above 0.
    const int numero = fileName.mid(prefixe.size(), fileName.size() - prefixe.size() - suffixe.size()).toInt(&ok);
    return ok ? numero : -1;
}

// Defined here, where QImage is a complete type: the header only declares it, and the unique_ptr
// must be able to delete it.
TRepasImage::TRepasImage() = default;
TRepasImage::~TRepasImage() = default;

// Goes through LoadPngIntoStream, so it raises the same exceptions when the Id is -1 or the row is
// gone, and refreshes VERSION. Only a decoded picture is kept: after a null result the next call
// reads the row again.
const QImage *TRepasImage::GetPng()
{
    if (m_png)
        return m_png.get();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    LoadPngIntoStream(this, &buffer);
    if (bytes.isEmpty())
        return nullptr;
    auto image = std::make_unique<QImage>();
    if (!image->loadFromData(bytes, "PNG"))
        return nullptr;
    m_png = std::move(image);
    return m_png.get();
}

void LoadPngIntoStream(TRepasImage *item, QIODevice *destination)
{
    if (!destination)
        throw Exception(QStringLiteral("LoadPngIntoStream: destination stream nil"));
    if (!item || item->Id == -1)
        throw Exception(QStringLiteral("LoadPngIntoStream: ID invalide"));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT IMAGE_PNG, VERSION FROM REPAS_IMAGE WHERE REPAS_IMAGE_ID = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(item->Id);
    q.Open();
    if (q.IsEmpty())
        throw Exception(QStringLiteral("Image introuvable"));
    const TField &png = q.FieldByName(QStringLiteral("IMAGE_PNG"));
    // A NULL column leaves the destination untouched and raises nothing; the version is still
    // taken from the row.
    if (!png.IsNull())
        destination->write(png.AsBytes());
    item->VERSION = q.FieldByName(QStringLiteral("VERSION")).AsInteger();
}

// Changes a row that exists already and raises when there is none: despite its name it inserts
// nothing.
void InsertPngFromStream(TRepasImage *item, QIODevice *source, int version)
{
    if (!source)
        throw Exception(QStringLiteral("InsertPngFromStream: stream nil"));
    if (!item || item->Id == -1)
        throw Exception(QStringLiteral("InsertPngFromStream: ID invalide"));
    TQueryInternal q;
    // The row is changed through this same query, by Edit and Post, so its result has to be
    // updatable.
    q.SetRequestLive(true);
    q.SQL().Add(QStringLiteral("SELECT REPAS_IMAGE_ID, IMAGE_PNG, VERSION"));
    q.SQL().Add(QStringLiteral("FROM REPAS_IMAGE"));
    q.SQL().Add(QStringLiteral("WHERE REPAS_IMAGE_ID = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(item->Id);
    q.Open();
    if (q.IsEmpty())
        throw Exception(QStringLiteral("UpdatePngFromStream: record introuvable (ID=%1)").arg(item->Id));
    q.Edit();
    q.FieldByName(QStringLiteral("IMAGE_PNG")).SetAsBytes(source->readAll());
    q.FieldByName(QStringLiteral("VERSION")).SetAsInteger(version);
    q.Post();
    // Set after the post, so that a failed write leaves the item with its former version.
    item->VERSION = version;
}

// Loading is started in this body and not left to the base constructor, from which the overrides
// of this class could not be reached.
TRepasImageDistributor::TRepasImageDistributor(TDatabase *db) : TDistributor(false, db)
{
    Load();
}

void TRepasImageDistributor::SetSQL()
{
    // IMAGE_PNG is left out so that listing the catalogue does not fetch the pictures.
    // ImportPictures sorts by the same NUMERO order when it adds items.
    SelectSQL = QStringLiteral("SELECT REPAS_IMAGE_ID, NUMERO, VERSION FROM REPAS_IMAGE ORDER BY NUMERO");
    KeyField = QStringLiteral("REPAS_IMAGE_ID");
    CounterName = QStringLiteral("REPAS_IMAGE");
}

void TRepasImageDistributor::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *image = new TRepasImage;
        Items.append(image);
        image->Id = q.FieldByName(QStringLiteral("REPAS_IMAGE_ID")).AsInteger();
        image->NUMERO = q.FieldByName(QStringLiteral("NUMERO")).AsInteger();
        image->VERSION = q.FieldByName(QStringLiteral("VERSION")).AsInteger();
    }
}

// Writes the number and the version only; the bytes go in through InsertPngFromStream or
// ImportPictures.
void TRepasImageDistributor::WriteItem(int index)
{
    const TRepasImage *image = GetItem(index);
    Query->FieldByName(QStringLiteral("NUMERO")).SetAsInteger(image->NUMERO);
    Query->FieldByName(QStringLiteral("VERSION")).SetAsInteger(image->VERSION);
}

TRepasImage *TRepasImageDistributor::FindByNumero(int numero) const
{
    for (TBaseObject *o : Items)
        if (static_cast<TRepasImage *>(o)->NUMERO == numero)
            return static_cast<TRepasImage *>(o);
    return nullptr;
}

TRepasImage *TRepasImageDistributor::Add(TRepasImage *item)
{
    // The item itself is skipped, so one that is already in the list can be added again under its
    // own number.
    for (TBaseObject *o : Items)
        if (o != item && static_cast<TRepasImage *>(o)->NUMERO == item->NUMERO)
            throw ERepasImageExist();
    return static_cast<TRepasImage *>(TDistributor::Add(item));
}

// The rows are written by statements prepared once (inserts of 25 new
// numbers each, their identifiers drawn in one block, an update for each
// number stored already) rather than one post and one counter draw each and
// the bytes after: an archive brings hundreds of pictures.
int TRepasImageDistributor::ImportPictures(const std::vector<std::pair<int, QByteArray>> &images)
{
    if (images.empty())
        return 0;
    // The statements below write without passing through WriteItem or a save of the list, so the
    // right to write is demanded here, before the transaction opens.
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas});
    // What will change in memory is noted in these two lists and applied after the commit; until
    // then Items stays as it was.
    std::vector<TRepasImage *> nouvelles;
    std::vector<TRepasImage *> remplacees;
    try {
        TSaveTransaction transaction;
        TDatabase *db = Query->Database();
        std::vector<std::size_t> aCreer;
        TQuery update(db);
        update.SetKeepPrepared(true);
        update.SQL().Add(QStringLiteral("UPDATE REPAS_IMAGE SET IMAGE_PNG = :bImage, VERSION = :iVersion "
                                        "WHERE REPAS_IMAGE_ID = :iId"));
        for (std::size_t i = 0; i < images.size(); ++i) {
            // Looks in the list, where the new pictures are not added yet. Each number must
            // therefore come once in the input, which the maps of both callers ensure.
            TRepasImage *image = FindByNumero(images[i].first);
            if (!image) {
                aCreer.push_back(i);
                continue;
            }
            update.ParamByName(QStringLiteral("bImage")).SetAsBytes(images[i].second);
            update.ParamByName(QStringLiteral("iVersion")).SetAsInteger(1);
            update.ParamByName(QStringLiteral("iId")).SetAsInteger(image->Id);
            update.ExecSQL();
            remplacees.push_back(image);
        }
        if (!aCreer.empty()) {
            // One call reserves an identifier for each new picture: the one at position k in
            // aCreer gets premier + k, so with premier at 100 the 28th gets 127.
            const int premier = DataModule1->NextCounters(QStringLiteral("REPAS_IMAGE"), int(aCreer.size()));
            // Several rows a statement: on the server each statement is a
            // round trip.
            auto texte = [](std::size_t lignes) -> QString {
                // Parameters are numbered by row within the statement: two rows give iId0,
                // iNumero0, bImage0 and iId1, iNumero1, bImage1. The version is the constant 1, as
                // in a new TRepasImage.
                QStringList valeurs;
                for (std::size_t r = 0; r < lignes; ++r)
                    valeurs << QStringLiteral("(:iId%1, :iNumero%1, :bImage%1, 1)").arg(r);
                return QStringLiteral("INSERT INTO REPAS_IMAGE (REPAS_IMAGE_ID, NUMERO, IMAGE_PNG, VERSION) VALUES ") +
                       valeurs.join(QStringLiteral(", "));
            };
            constexpr std::size_t kParLot = 25;
            // With fewer than 25 new pictures the prepared statement is cut to their number, and
            // one run of it is enough.
            const std::size_t plein = std::min(kParLot, aCreer.size());
            TQuery lot(db);
            lot.SetKeepPrepared(true);
            lot.SQL().Add(texte(plein));
            for (std::size_t debut = 0; debut < aCreer.size(); debut += kParLot) {
                const std::size_t lignes = std::min(kParLot, aCreer.size() - debut);
                std::unique_ptr<TQuery> reste;
                // Only the last batch can differ in size, and it needs a statement with fewer
                // rows: 60 new pictures go as 25, 25 and 10, the 10 through reste.
                if (lignes != plein) {
                    reste = std::make_unique<TQuery>(db);
                    reste->SQL().Add(texte(lignes));
                }
                TQuery &q = reste ? *reste : lot;
                for (std::size_t r = 0; r < lignes; ++r) {
                    const std::size_t k = debut + r;
                    const auto &[numero, bytes] = images[aCreer[k]];
                    q.ParamByName(QStringLiteral("iId%1").arg(r)).SetAsInteger(premier + int(k));
                    q.ParamByName(QStringLiteral("iNumero%1").arg(r)).SetAsInteger(numero);
                    q.ParamByName(QStringLiteral("bImage%1").arg(r)).SetAsBytes(bytes);
                    auto *image = new TRepasImage;
                    image->Id = premier + int(k);
                    image->NUMERO = numero;
                    nouvelles.push_back(image);
                }
                q.ExecSQL();
            }
        }
        transaction.Commit();
    } catch (...) {
        // The new items are not in the list yet, so freeing them is enough for memory to match
        // what was stored before.
        for (TRepasImage *image : nouvelles)
            delete image;
        throw;
    }
    // From here on the rows are committed, and the list is brought into line with them.
    for (TRepasImage *image : remplacees)
        image->VERSION = 1;
    for (TRepasImage *image : nouvelles)
        Items.append(image);
    // Puts the added items in their place, in the order that loading from the table would give.
    std::stable_sort(Items.begin(), Items.end(), [](const TBaseObject *a, const TBaseObject *b) {
        return static_cast<const TRepasImage *>(a)->NUMERO < static_cast<const TRepasImage *>(b)->NUMERO;
    });
    // The cursor reads the rows again at its next use.
    Refresh();
    return static_cast<int>(images.size());
}

// The checks go from cheap to costly: the total size, then the directory, and only then the
// inflating. The clock starts before all of them.
int TRepasImageDistributor::ImportArchive(const QByteArray &zip)
{
    QElapsedTimer chrono;
    chrono.start();
    if (zip.size() > kImagesRepasArchiveMax)
        throw ERepasImageExtractFail(QStringLiteral("l'archive est trop volumineuse."));
    ImagesRepasVerifieArchive(zip);
    std::optional<TZipPackage> package = ReadZipPackage(zip);
    if (!package)
        throw ERepasImageExtractFail(QStringLiteral("l'archive est endommagée."));
    std::map<int, QByteArray> images;
    for (auto &[name, bytes] : package->Parts) {
        ImagesRepasVerifieDelai(chrono);
        // Only the archive's own folder, as the extraction took it.
        if (name.contains(QLatin1Char('/')))
            continue;
        // The bytes are moved out of the package, which is not read again, so that hundreds of
        // pictures are not copied.
        ImagesRepasRetient(images, name, std::move(bytes));
    }
    ImagesRepasVerifieDelai(chrono);
    // The map hands over each number once, in rising order.
    return ImportPictures({images.begin(), images.end()});
}

void TRepasImageDistributor::ImportFolder(const QString &dossier)
{
    // An empty path does nothing, while a path to a folder that does not exist raises an
    // exception.
    if (dossier.isEmpty())
        return;
    QString chemin = dossier;
    if (!chemin.endsWith(QLatin1Char('/')))
        chemin += QLatin1Char('/');
    const QDir dir(chemin);
    if (!dir.exists())
        throw ERepasImageInjectionFail(chemin);
    std::map<int, QByteArray> images;
    // The pattern is looser than the rule: "RepasX.png" matches it and is dropped by
    // NumeroImageRepas below. Sorting by name settles which file wins when two carry the same
    // number.
    const QStringList noms = dir.entryList({QStringLiteral("Repas*.png")}, QDir::Files | QDir::Hidden | QDir::System,
                                           QDir::Name | QDir::IgnoreCase);
    for (const QString &nom : noms) {
        if (NumeroImageRepas(nom) <= 0)
            continue;
        QFile file(dir.filePath(nom));
        // The size is tested before the file is read, so that an oversized one is not brought into
        // memory.
        if (file.size() > kImagesRepasEntreeMax)
            throw ERepasImageExtractFail(QStringLiteral("le fichier \"%1\" est trop volumineux.").arg(nom));
        if (!file.open(QIODevice::ReadOnly))
            throw ERepasImageInjectionFail(file.fileName());
        ImagesRepasRetient(images, nom, file.readAll());
    }
    // Reached only when every picture file was read and found to be a PNG; one bad file leaves the
    // table unchanged.
    ImportPictures({images.begin(), images.end()});
}

void TRepasImageDistributor::DownloadIcons()
{
    const QString url = UpdateServerUrl(QStringLiteral("/update/iconerepas.zip"));
    // The folder and the archive in it are deleted when this object goes out of scope, after an
    // exception too.
    QTemporaryDir travail;
    if (url.isEmpty() || !travail.isValid())
        throw ERepasImageDownloadFail();
    const QString archive = travail.filePath(QStringLiteral("iconerepas.zip"));
    if (!DownloadFile(url, archive, {}, 0))
        throw ERepasImageDownloadFail();
    QFile file(archive);
    // The same limit as in ImportArchive, applied here before the file is loaded into memory.
    if (file.size() > kImagesRepasArchiveMax)
        throw ERepasImageExtractFail(QStringLiteral("l'archive est trop volumineuse."));
    if (!file.open(QIODevice::ReadOnly))
        throw ERepasImageExtractFail(QStringLiteral("ZIP introuvable: ") + archive);
    ImportArchive(file.readAll());
}
