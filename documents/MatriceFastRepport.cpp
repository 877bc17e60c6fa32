/*
 * Turns a print request into a folder of files and one call into a printing library loaded at run
 * time. The constructor resolves the library's entry points, or takes them from a test loader;
 * ExecuteRepport then checks library, mode, entry point, data and pictures in memory before it
 * creates the run folder, fills it and makes the call. Problems found in those checks mostly give
 * a box and false, while a bad picture or a failed write raises Exception. The folder is removed
 * as ExecuteRepport returns, so the library must have finished with the files by the time its
 * function returns.
 */
#include "documents/MatriceFastRepport.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "platform/report/ReportTemplate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// A function-local static, built on first use and shared by the whole process. It is returned by
// reference so that the setter changes the very object the constructor reads; until then it is an
// empty function, which tests false and means the real library.
TPrintingLibraryLoader &PrintingLoaderForTests()
{
    static TPrintingLibraryLoader loader;
    return loader;
}

// Same pattern as the loader: one shared string, empty until a test sets it, and empty stands for
// the program's own folder.
QString &PrintingFolderForTests()
{
    static QString folder;
    return folder;
}

// The user documents' template: the logo, the addressee's block and the body
// under it when the record asks for the address ("Cordonnee" = "1"), or the
// body alone higher on the page; the body is the record's document
// ("NumRTF") with its [fields] filled. A4 portrait, margins of 15 mm.
const char *const kModeleDocument = R"json({
  "name": "rtf.json",
  "title": "Document Quio",
  "pages": [{
    "paper": "A4", "orientation": "portrait", "margins": 54,
    "bands": [{
      "type": "masterData", "name": "Document", "dataset": "Donnees", "height": 300, "forceNewPage": true,
      "views": [
        {"type": "picture", "name": "MyLogo", "x": 0, "y": 0, "width": 180, "height": 90},
        {"type": "memo", "name": "Coordonnees_SiCordonnee", "x": 342, "y": 126, "width": 306, "height": 90,
         "font": {"family": "DejaVu Sans", "size": 10},
         "text": "[CiviliteResponsable] [PrenomResponsable] [NomResponsable]\n[Adresse]\n[CodePostal] [Localite]\n[Pays]"},
        {"type": "richText", "name": "MyRTF_SiCordonnee", "x": 0, "y": 252, "width": 648, "height": 40,
         "stretch": true},
        {"type": "richText", "name": "MyRTF_SansCordonnee", "x": 0, "y": 108, "width": 648, "height": 40,
         "stretch": true}
      ]
    }]
  }]
})json";

// The common-core (S1) report card: a pupil a page or more. The school and
// the pupil with the photo; a band a subject with its grade and remark, under
// it a line a unit with its letter, mark and the teacher's comment, and the
// unit's expected outcome; then the council's synthesis, the school-life
// comment, the school's communication and the signature. Empty texts leave
// no caption.
const char *const kModeleBulletin = R"json({
  "name": "bulletin.json",
  "title": "Bulletin Tronc Commun - S1",
  "pages": [{
    "paper": "A4", "orientation": "portrait", "margins": 54,
    "bands": [
      {"type": "pageFooter", "name": "PiedPage", "height": 20,
       "views": [
         {"type": "memo", "name": "Pied", "x": 0, "y": 4, "width": 648, "height": 14, "align": "right",
          "font": {"family": "DejaVu Sans", "size": 7}, "colour": "#606060",
          "text": "[NomEcole] - [AnneeScolaire] - page [PAGE#]"}
       ]},
      {"type": "masterData", "name": "Eleve", "dataset": "Donnees", "height": 150, "forceNewPage": true,
       "views": [
         {"type": "memo", "name": "Ecole", "x": 0, "y": 0, "width": 540, "height": 16,
          "font": {"family": "DejaVu Sans", "size": 10, "bold": true}, "text": "[NomEcoleOfficiel]"},
         {"type": "memo", "name": "AdresseEcole", "x": 0, "y": 16, "width": 540, "height": 28,
          "font": {"family": "DejaVu Sans", "size": 8},
          "text": "[AdresseEcole] - [CPEcole] [LocaliteEcole]\n[TelephoneEcole]"},
         {"type": "memo", "name": "Titre", "x": 0, "y": 48, "width": 540, "height": 22,
          "font": {"family": "DejaVu Sans", "size": 14, "bold": true}, "colour": "#004696",
          "text": "Bulletin du tronc commun - [AnneeScolaire]"},
         {"type": "memo", "name": "Eleve", "x": 0, "y": 76, "width": 540, "height": 18,
          "font": {"family": "DejaVu Sans", "size": 12, "bold": true}, "text": "[NomEleve] [PrenomEleve]"},
         {"type": "memo", "name": "Classe", "x": 0, "y": 96, "width": 540, "height": 16,
          "text": "Classe : [Classe]          Période : [NomPeriode]"},
         {"type": "memo", "name": "Titulaire", "x": 0, "y": 114, "width": 540, "height": 16,
          "hideWhenEmpty": true, "text": "Titulaire : [Titulaire]"},
         {"type": "picture", "name": "PhotoEleve", "x": 558, "y": 0, "width": 90, "height": 120,
          "text": "[FichierPhotoEleve]"}
       ]},
      {"type": "detailData", "name": "Matiere", "dataset": "Details", "height": 24, "child": "RemarqueMatiere",
       "views": [
         {"type": "memo", "name": "Matiere", "x": 0, "y": 4, "width": 540, "height": 20, "fill": "#ccccff",
          "valign": "center", "font": {"family": "DejaVu Sans", "size": 10, "bold": true}, "text": " [Matiere]"},
         {"type": "memo", "name": "Points", "x": 540, "y": 4, "width": 108, "height": 20, "fill": "#ccccff",
          "align": "right", "valign": "center", "font": {"family": "DejaVu Sans", "size": 10, "bold": true},
          "text": "[PointPeriode] / [MaxPeriode] "}
       ]},
      {"type": "child", "name": "RemarqueMatiere", "height": 16, "printWhen": "[RemarquePeriode]",
       "views": [
         {"type": "memo", "name": "Remarque", "x": 8, "y": 2, "width": 640, "height": 14, "stretch": true,
          "font": {"family": "DejaVu Sans", "size": 8, "italic": true}, "text": "[RemarquePeriode]"}
       ]},
      {"type": "subDetailData", "name": "Unite", "dataset": "SousDetails", "height": 20, "child": "Attendu",
       "views": [
         {"type": "memo", "name": "Unite", "x": 8, "y": 2, "width": 330, "height": 16, "stretch": true,
          "font": {"family": "DejaVu Sans", "size": 9}, "text": "[Unite]"},
         {"type": "memo", "name": "Lettre", "x": 344, "y": 2, "width": 30, "height": 16, "align": "center",
          "frame": {"sides": "all", "width": 1, "colour": "#8c8c8c"},
          "font": {"family": "DejaVu Sans", "size": 9, "bold": true}, "text": "[ResultatUnite]"},
         {"type": "memo", "name": "Point", "x": 380, "y": 2, "width": 60, "height": 16, "align": "center",
          "font": {"family": "DejaVu Sans", "size": 9}, "text": "[ResultatUnitePoint]"},
         {"type": "memo", "name": "Commentaire", "x": 446, "y": 2, "width": 202, "height": 16, "stretch": true,
          "font": {"family": "DejaVu Sans", "size": 8}, "text": "[UniteCommentaire]"}
       ]},
      {"type": "child", "name": "Attendu", "height": 14, "printWhen": "[AttenduDefinition]",
       "views": [
         {"type": "memo", "name": "AttenduDefinition", "x": 20, "y": 0, "width": 628, "height": 14, "stretch": true,
          "font": {"family": "DejaVu Sans", "size": 7, "italic": true}, "colour": "#505050",
          "text": "Attendu : [AttenduDefinition]"}
       ]},
      {"type": "detailFooter", "name": "Synthese", "height": 36, "printWhen": "[RemarqueTitulaire]",
       "child": "VieScolaire",
       "views": [
         {"type": "memo", "name": "TitreSynthese", "x": 0, "y": 10, "width": 648, "height": 14,
          "font": {"family": "DejaVu Sans", "size": 9, "bold": true}, "text": "Synthèse du conseil de classe"},
         {"type": "memo", "name": "RemarqueTitulaire", "x": 0, "y": 24, "width": 648, "height": 12,
          "stretch": true, "font": {"family": "DejaVu Sans", "size": 9}, "text": "[RemarqueTitulaire]"}
       ]},
      {"type": "child", "name": "VieScolaire", "height": 36, "printWhen": "[VieScolaire]", "child": "Communication",
       "views": [
         {"type": "memo", "name": "TitreVieScolaire", "x": 0, "y": 10, "width": 648, "height": 14,
          "font": {"family": "DejaVu Sans", "size": 9, "bold": true}, "text": "Vie scolaire et citoyenne"},
         {"type": "memo", "name": "VieScolaire", "x": 0, "y": 24, "width": 648, "height": 12,
          "stretch": true, "font": {"family": "DejaVu Sans", "size": 9}, "text": "[VieScolaire]"}
       ]},
      {"type": "child", "name": "Communication", "height": 36, "printWhen": "[Communication]", "child": "Signature",
       "views": [
         {"type": "memo", "name": "TitreCommunication", "x": 0, "y": 10, "width": 648, "height": 14,
          "font": {"family": "DejaVu Sans", "size": 9, "bold": true}, "text": "Communication de l'établissement"},
         {"type": "memo", "name": "Communication", "x": 0, "y": 24, "width": 648, "height": 12,
          "stretch": true, "font": {"family": "DejaVu Sans", "size": 9}, "text": "[Communication]"}
       ]},
      {"type": "child", "name": "Signature", "height": 80, "printWhen": "[Signature]",
       "views": [
         {"type": "memo", "name": "TitreSignature", "x": 448, "y": 8, "width": 200, "height": 14,
          "font": {"family": "DejaVu Sans", "size": 8}, "text": "La direction"},
         {"type": "picture", "name": "MySignature", "x": 448, "y": 24, "width": 200, "height": 54,
          "text": "[Signature]"}
       ]}
    ]
  }]
})json";

// The template's file name in the run folder. An empty result tells ExecuteRepport to write no
// template and pass an empty path, so a kind added here needs its JSON in Modele too, or an empty
// file would be written.
QString TemplateFileName(int kind)
{
    switch (kind) {
    case kModeleDocumentUtilisateur:
        return QStringLiteral("rtf.json");
    case kModeleBulletinTroncCommun:
        return QStringLiteral("bulletin.json");
    default:
        return QString();
    }
}

// Borrows the string's own NUL-terminated buffer without copying. The pointer is valid only while
// that string lives unchanged, so pass a named string that outlasts the library call, never a
// temporary kept for later. An empty string gives a pointer to a lone NUL, not a null pointer.
const char16_t *PrintingArg(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// Unsupported is a result of its own, so that DataFileBytes can refuse the run and quote the
// encoding's name instead of writing bytes that contradict the declaration.
enum class TDataEncoding { Utf8, Latin1, Unsupported };

// The encoding a leading XML declaration names; UTF-8 without one.
TDataEncoding DeclaredEncoding(const QString &text, QString *name)
{
    // The pattern is anchored to the start of the text and cannot cross a ">", so the word
    // "encoding" further down in the data is never taken for the declaration. Either kind of quote
    // is accepted. Being static, the expression is compiled once.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml\b[^>]*?\bencoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch m = declaration.match(text);
    // Without a match the name is left as it was, which is harmless since the caller reads it only
    // for Unsupported.
    if (!m.hasMatch())
        return TDataEncoding::Utf8;
    *name = m.captured(1);
    // Case, hyphens and underscores are dropped before comparing: "ISO_8859-1" and "iso-8859-1"
    // both become "iso88591", and "UTF-8" becomes "utf8". The caller's name keeps the original
    // spelling for the error box.
    const QString key = name->toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (key == QLatin1String("utf8"))
        return TDataEncoding::Utf8;
    if (key == QLatin1String("iso88591") || key == QLatin1String("latin1") || key == QLatin1String("l1"))
        return TDataEncoding::Latin1;
    // Near misses end here as well: "ISO-8859-15" becomes "iso885915", which matches nothing, and
    // so does an empty encoding name.
    return TDataEncoding::Unsupported;
}

// ISO-8859-1 bytes; a character beyond it becomes "&#n;", which the reader
// gives back as that character.
QByteArray Latin1WithReferences(const QString &text)
{
    QByteArray bytes;
    // Exact when the whole text fits ISO-8859-1, at one byte a character; the array grows by
    // itself once references are added.
    bytes.reserve(text.size());
    // Walks code points rather than UTF-16 units, so a character stored as a surrogate pair gives
    // one reference and not two invalid halves. For example "é" (U+00E9) is the single byte E9,
    // while "€" (U+20AC) becomes "&#8364;".
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x100)
            bytes.append(char(c));
        else
            bytes += "&#" + QByteArray::number(quint32(c)) + ';';
    }
    return bytes;
}

// The bytes of "data.xml", or an empty array after the box that says why
// nothing is printed.
QByteArray DataFileBytes(const QStringList &lines)
{
    // The last line gets its line end too. An empty list therefore gives a lone CR LF, which is no
    // XML document and is refused by the check below.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QString name;
    QByteArray bytes;
    // The declaration stays in the text as it is, so the bytes have to be produced in the encoding
    // it names; otherwise the parser would decode accented letters wrongly.
    switch (DeclaredEncoding(text, &name)) {
    case TDataEncoding::Utf8:
        bytes = text.toUtf8();
        break;
    case TDataEncoding::Latin1:
        bytes = Latin1WithReferences(text);
        break;
    case TDataEncoding::Unsupported:
        ShowError(
            QStringLiteral("L'encodage « %1 » des données à imprimer n'est pas pris en charge : rien n'a "
                           "été imprimé.")
                .arg(name));
        // Empty can only mean refused, because a well-formed document has at least a root element.
        // The caller relies on this and shows no second box.
        return QByteArray();
    }
    // The very bytes the library will read: a malformed document (an empty
    // one included) is refused whole rather than printed up to its fault.
    QXmlStreamReader reader(bytes);
    // The loop reads for the errors alone and keeps no token. atEnd() also turns true once an
    // error has occurred, so a malformed document ends the loop too.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        // The parser's own message goes to the log; the box gives the user the line and column
        // only.
        qWarning().noquote() << QStringLiteral("data.xml : %1").arg(reader.errorString());
        ShowError(
            QStringLiteral("Les données à imprimer ne forment pas un document XML valide (ligne %1, colonne "
                           "%2) : rien n'a été imprimé.")
                .arg(reader.lineNumber())
                .arg(reader.columnNumber()));
        return QByteArray();
    }
    return bytes;
}

// An owner-only file of the run's folder; a failure raises Exception.
void WriteRunFile(const QString &path, const QByteArray &bytes)
{
    // NewOnly makes the open fail when the file already exists, so files of a run cannot overwrite
    // one another: a picture named "data.xml", or two pictures of one name, raise Exception. The
    // permissions are narrowed before the first byte is written. The flush belongs to the
    // condition because a full disk may show only then, and closing the file in the destructor
    // would report nothing.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(
            QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2").arg(path, file.errorString()));
}

// Encodes in memory, so that ExecuteRepport can do it before any folder exists. The buffer writes
// into the array declared above it, which must therefore outlive it. JPEG has no transparency, so
// an alpha channel does not survive.
QByteArray JpegBytes(const QImage &image, const QString &nom)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 90))
        throw Exception(QStringLiteral("L'image « %1 » n'a pas pu être enregistrée en JPEG.").arg(nom));
    return bytes;
}

// A fresh owner-only folder under the temporary folder (QTemporaryDir makes
// it 0700 with a name of its own), removed with the object.
std::unique_ptr<QTemporaryDir> MakeRunFolder()
{
    // The configured temporary folder comes first, the system's one when none is given.
    // QTemporaryDir replaces the six X with characters that make the name unique, which keeps
    // simultaneous runs apart.
    QString base = GetTempFolder();
    if (base.isEmpty())
        base = QDir::tempPath();
    auto folder = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("QuioPrinting-XXXXXX")));
    if (!folder->isValid())
        throw Exception(
            QStringLiteral("Le dossier des fichiers d'impression n'a pas pu être créé dans « %1 » : %2")
                .arg(base, folder->errorString()));
    return folder;
}

} // namespace

// Keeps the handle beside the function pointers resolved from it. It is defined here so that the
// header needs neither QLibrary nor the entries' type to be complete.
struct TdmMatriceFastRepport::Library
{
    std::unique_ptr<QLibrary> handle; // none for a test's stand-in
    TPrintingLibraryEntries entries;
};

QString PrintingLibraryFileName()
{
    return QStringLiteral("libQuioPrinting.so");
}

// Takes effect for bridges made afterwards; an existing one keeps the entries it resolved in its
// constructor.
void SetPrintingLibraryLoaderForTests(TPrintingLibraryLoader loader)
{
    PrintingLoaderForTests() = std::move(loader);
}

// Read only while a bridge is being made, and only when no test loader is set.
void SetPrintingLibraryFolderForTests(const QString &folder)
{
    PrintingFolderForTests() = folder;
}

// The logo is taken once, here: a later change of the global image does not reach this bridge, and
// SetLogo replaces the copy for this bridge alone.
TdmMatriceFastRepport::TdmMatriceFastRepport() : m_logo(GlobalVar.LogoImage)
{
    // A test loader replaces the whole search, so no file is looked at. Its nullopt leaves
    // m_library null, the same state as a real library that failed to load, and so leads to the
    // same box.
    if (const TPrintingLibraryLoader &loader = PrintingLoaderForTests()) {
        if (std::optional<TPrintingLibraryEntries> entries = loader())
            m_library.reset(new Library{nullptr, *entries});
    } else {
        const QString folder = PrintingFolderForTests().isEmpty() ? QCoreApplication::applicationDirPath()
                                                                  : PrintingFolderForTests();
        // An absolute path: a library of the same name elsewhere on a search
        // path is never taken.
        const QString path = QDir(folder).absoluteFilePath(PrintingLibraryFileName());
        auto handle = std::make_unique<QLibrary>(path);
        // It stays once loaded: its windows register with Qt, which must never
        // be left pointing into unloaded code.
        handle->setLoadHints(QLibrary::PreventUnloadHint);
        // The file is looked for first so that the log can tell two cases apart: a library that is
        // there but refuses to load is logged with its reason, a missing one is not. Both leave
        // m_library null.
        if (QFileInfo(path).isFile() && handle->load()) {
            TPrintingLibraryEntries entries;
            // A symbol that is not exported resolves to null and the bridge still counts as
            // loaded; ExecuteRepport reports the gap when a mode needs that function. The cast
            // checks nothing, so the typedefs in the header must match the library's real
            // signatures exactly.
            entries.ShowRepport = reinterpret_cast<TShowRepportProc>(handle->resolve("ShowRepport"));
            entries.CreatePDFRepport =
                reinterpret_cast<TCreatePDFRepportProc>(handle->resolve("CreatePDFRepport"));
            m_library.reset(new Library{std::move(handle), entries});
        } else if (QFileInfo(path).isFile()) {
            qWarning().noquote()
                << QStringLiteral("Chargement de %1 refusé : %2").arg(path, handle->errorString());
        }
    }
    // The constructor does not throw: after this box the object is usable, and ExecuteRepport
    // answers with a box of its own and false.
    if (!m_library)
        ShowError(
            QStringLiteral("La bibliothèque %1 n'a pas pu être initialisée.").arg(PrintingLibraryFileName()));
}

// Must stay in this file, after Library is defined: unique_ptr needs the complete type to delete
// it, and in the header the type is only declared.
TdmMatriceFastRepport::~TdmMatriceFastRepport() = default;

// True even when one of the two functions is missing, so it does not promise that a given mode can
// run.
bool TdmMatriceFastRepport::BibliothequeChargee() const
{
    return m_library != nullptr;
}

// Gives the template as held, without any logo; ExecuteRepport adds that to its own copy. Kinds
// must be kept in step with TemplateFileName.
QByteArray TdmMatriceFastRepport::Modele(int templateKind)
{
    switch (templateKind) {
    case kModeleDocumentUtilisateur:
        return QByteArray(kModeleDocument);
    case kModeleBulletinTroncCommun:
        return QByteArray(kModeleBulletin);
    default:
        return QByteArray();
    }
}

bool TdmMatriceFastRepport::ExecuteRepport(const QString &title, const QStringList &data,
                                           const QList<TRepportDocument> &documents, int templateKind,
                                           int mode, const QString &pdfFile, quint8 pdfOption)
{
    if (!m_library) {
        ShowError(
            QStringLiteral("La bibliothèque %1 n'a pas été initialisée.").arg(PrintingLibraryFileName()));
        return false;
    }
    // An unknown mode is refused silently, but only after the library check, so without a library
    // the box appears whatever the mode.
    if (mode != kRepportApercu && mode != kRepportImpression && mode != kRepportPdf)
        return false;
    const TPrintingLibraryEntries &entries = m_library->entries;
    const bool pdf = mode == kRepportPdf;
    // Only the function the mode needs has to be there: a library without CreatePDFRepport can
    // still preview and print.
    if ((pdf && !entries.CreatePDFRepport) || (!pdf && !entries.ShowRepport)) {
        ShowError(QStringLiteral("La fonction %1 n'a pas été trouvée dans la bibliothèque %2.")
                      .arg(pdf ? QStringLiteral("CreatePDFRepport") : QStringLiteral("ShowRepport"),
                           PrintingLibraryFileName()));
        return false;
    }
    // An empty result means that DataFileBytes has already told the user why.
    const QByteArray dataBytes = DataFileBytes(data);
    if (dataBytes.isEmpty())
        return false;
    // Encoded before the folder exists: a bad picture leaves nothing behind.
    QList<QPair<QString, QByteArray>> images;
    // The pictures stay set from one run to the next until SetImages is called again. A null image
    // is skipped before its name is looked at, so such an entry may even have an unusable name.
    for (const TRepportImage &image : m_images) {
        if (image.Image.isNull())
            continue;
        const QString &nom = image.Nom;
        // The name is later joined to the run folder's path, so it must not lead out of it:
        // "photo.jpg" passes, while an empty name, "..", or "a/b.jpg" raises before anything is
        // written.
        if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String("..") ||
            nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')))
            throw Exception(
                QStringLiteral("Le nom d'image « %1 » n'est pas un simple nom de fichier.").arg(nom));
        images.append({nom, JpegBytes(image.Image, nom)});
    }

    // Owned by this local, the folder and its contents go on every way out, including the
    // exceptions raised below.
    const std::unique_ptr<QTemporaryDir> folder = MakeRunFolder();
    QString templatePath;
    // A kind without a template leaves templatePath empty, and the library then receives an empty
    // text for it.
    if (const QString name = TemplateFileName(templateKind); !name.isEmpty()) {
        QByteArray json = Modele(templateKind);
        // The logo travels inside the template's JSON rather than as a file: the JSON is parsed,
        // the picture set on the view "MyLogo", and the whole written out again. With a null logo,
        // or for the report card, the held JSON is written byte for byte.
        if (templateKind == kModeleDocumentUtilisateur && !m_logo.isNull()) {
            TReportTemplate withLogo;
            QString error;
            if (!ReadReportTemplate(json, name, withLogo, &error))
                throw Exception(error);
            if (TReportView *logo = withLogo.FindView(QStringLiteral("MyLogo")))
                logo->picture = m_logo;
            json = WriteReportTemplate(withLogo);
        }
        templatePath = folder->filePath(name);
        WriteRunFile(templatePath, json);
    }
    const QString dataPath = folder->filePath(QStringLiteral("data.xml"));
    WriteRunFile(dataPath, dataBytes);
    // The library is told only how many documents there are, so the numbers must run from 0
    // without a gap: three documents give rtf0.rtf, rtf1.rtf and rtf2.rtf. A document with empty
    // RTF still gets its file, and Nom plays no part in the file name.
    for (int i = 0; i < documents.size(); ++i)
        WriteRunFile(folder->filePath(QStringLiteral("rtf%1.rtf").arg(i)), documents[i].Rtf);
    // Written last, so a picture whose name clashes with the template, the data or a rich text
    // makes WriteRunFile raise before the library is called.
    for (const auto &[nom, octets] : images)
        WriteRunFile(folder->filePath(nom), octets);

    // The library's interface has a fixed 32-bit count, whatever width the list's size type has.
    const auto count = int32_t(documents.size());
    // The last argument of ShowRepport is a preview flag and runs opposite to the mode's value:
    // kRepportApercu (0) passes 1, kRepportImpression (1) passes 0. The PDF call takes no title.
    if (pdf)
        entries.CreatePDFRepport(PrintingArg(templatePath), PrintingArg(dataPath), count,
                                 PrintingArg(pdfFile), pdfOption);
    else
        entries.ShowRepport(PrintingArg(title), PrintingArg(templatePath), PrintingArg(dataPath), count,
                            mode == kRepportApercu ? 1 : 0);
    // The library's functions return nothing, so true says that the call was made, not that a page
    // came out.
    return true;
}
