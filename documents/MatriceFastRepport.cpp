#include "documents/MatriceFastRepport.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "platform/report/ReportTemplate.h"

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

TPrintingLibraryLoader &PrintingLoaderForTests()
{
    static TPrintingLibraryLoader loader;
    return loader;
}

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

// The common-core report card's, until its window brings the full one: a
// page a pupil with the identity, the units' results and the two remarks.
const char *const kModeleBulletin = R"json({
  "name": "bulletin.json",
  "title": "Bulletin du tronc commun",
  "pages": [{
    "paper": "A4", "orientation": "portrait", "margins": 54,
    "bands": [{
      "type": "masterData", "name": "Bulletin", "dataset": "Donnees", "height": 240, "forceNewPage": true,
      "views": [
        {"type": "memo", "name": "Titre", "x": 0, "y": 0, "width": 648, "height": 28, "align": "center",
         "font": {"family": "DejaVu Sans", "size": 14, "bold": true}, "text": "Bulletin du tronc commun"},
        {"type": "memo", "name": "Ecole", "x": 0, "y": 32, "width": 648, "height": 20, "align": "center",
         "text": "[NomEcole] - [AnneeScolaire]"},
        {"type": "memo", "name": "Eleve", "x": 0, "y": 68, "width": 648, "height": 20,
         "font": {"family": "DejaVu Sans", "size": 11, "bold": true}, "text": "[NomEleve] [PrenomEleve] - [Classe]"},
        {"type": "memo", "name": "Resultats", "x": 0, "y": 100, "width": 648, "height": 40, "text": "[ResultatUnite]"},
        {"type": "memo", "name": "Remarque", "x": 0, "y": 148, "width": 648, "height": 40,
         "text": "Remarque du titulaire : [RemarqueTitulaire]"},
        {"type": "memo", "name": "VieScolaire", "x": 0, "y": 196, "width": 648, "height": 40, "stretch": true,
         "text": "Vie scolaire : [VieScolaire]"}
      ]
    }]
  }]
})json";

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

const char16_t *PrintingArg(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

enum class TDataEncoding { Utf8, Latin1, Unsupported };

// The encoding a leading XML declaration names; UTF-8 without one.
TDataEncoding DeclaredEncoding(const QString &text, QString *name)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml\b[^>]*?\bencoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch m = declaration.match(text);
    if (!m.hasMatch())
        return TDataEncoding::Utf8;
    *name = m.captured(1);
    const QString key = name->toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (key == QLatin1String("utf8"))
        return TDataEncoding::Utf8;
    if (key == QLatin1String("iso88591") || key == QLatin1String("latin1") || key == QLatin1String("l1"))
        return TDataEncoding::Latin1;
    return TDataEncoding::Unsupported;
}

// ISO-8859-1 bytes; a character beyond it becomes "&#n;", which the reader
// gives back as that character.
QByteArray Latin1WithReferences(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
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
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QString name;
    QByteArray bytes;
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
        return QByteArray();
    }
    // The very bytes the library will read: a malformed document (an empty
    // one included) is refused whole rather than printed up to its fault.
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(
            QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2").arg(path, file.errorString()));
}

// A fresh owner-only folder under the temporary folder (QTemporaryDir makes
// it 0700 with a name of its own), removed with the object.
std::unique_ptr<QTemporaryDir> MakeRunFolder()
{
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

struct TdmMatriceFastRepport::Library
{
    std::unique_ptr<QLibrary> handle; // none for a test's stand-in
    TPrintingLibraryEntries entries;
};

QString PrintingLibraryFileName()
{
    return QStringLiteral("libQuioPrinting.so");
}

void SetPrintingLibraryLoaderForTests(TPrintingLibraryLoader loader)
{
    PrintingLoaderForTests() = std::move(loader);
}

void SetPrintingLibraryFolderForTests(const QString &folder)
{
    PrintingFolderForTests() = folder;
}

TdmMatriceFastRepport::TdmMatriceFastRepport() : m_logo(GlobalVar.LogoImage)
{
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
        if (QFileInfo(path).isFile() && handle->load()) {
            TPrintingLibraryEntries entries;
            entries.ShowRepport = reinterpret_cast<TShowRepportProc>(handle->resolve("ShowRepport"));
            entries.CreatePDFRepport =
                reinterpret_cast<TCreatePDFRepportProc>(handle->resolve("CreatePDFRepport"));
            m_library.reset(new Library{std::move(handle), entries});
        } else if (QFileInfo(path).isFile()) {
            qWarning().noquote()
                << QStringLiteral("Chargement de %1 refusé : %2").arg(path, handle->errorString());
        }
    }
    if (!m_library)
        ShowError(
            QStringLiteral("La bibliothèque %1 n'a pas pu être initialisée.").arg(PrintingLibraryFileName()));
}

TdmMatriceFastRepport::~TdmMatriceFastRepport() = default;

bool TdmMatriceFastRepport::BibliothequeChargee() const
{
    return m_library != nullptr;
}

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
    if (mode != kRepportApercu && mode != kRepportImpression && mode != kRepportPdf)
        return false;
    const TPrintingLibraryEntries &entries = m_library->entries;
    const bool pdf = mode == kRepportPdf;
    if ((pdf && !entries.CreatePDFRepport) || (!pdf && !entries.ShowRepport)) {
        ShowError(QStringLiteral("La fonction %1 n'a pas été trouvée dans la bibliothèque %2.")
                      .arg(pdf ? QStringLiteral("CreatePDFRepport") : QStringLiteral("ShowRepport"),
                           PrintingLibraryFileName()));
        return false;
    }
    const QByteArray dataBytes = DataFileBytes(data);
    if (dataBytes.isEmpty())
        return false;

    const std::unique_ptr<QTemporaryDir> folder = MakeRunFolder();
    QString templatePath;
    if (const QString name = TemplateFileName(templateKind); !name.isEmpty()) {
        QByteArray json = Modele(templateKind);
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
    for (int i = 0; i < documents.size(); ++i)
        WriteRunFile(folder->filePath(QStringLiteral("rtf%1.rtf").arg(i)), documents[i].Rtf);

    const auto count = int32_t(documents.size());
    if (pdf)
        entries.CreatePDFRepport(PrintingArg(templatePath), PrintingArg(dataPath), count,
                                 PrintingArg(pdfFile), pdfOption);
    else
        entries.ShowRepport(PrintingArg(title), PrintingArg(templatePath), PrintingArg(dataPath), count,
                            mode == kRepportApercu ? 1 : 0);
    return true;
}
