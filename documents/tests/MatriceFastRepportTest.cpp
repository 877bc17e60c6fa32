/*
 * Checks the bridge that hands documents to the printing library. ExecuteRepport takes XML lines,
 * RTF documents, a kind and a mode, writes them as files into a folder of its own under TEMP,
 * calls one library function and removes the folder. Most tests replace the library by two
 * recording functions that copy the folder's contents during the call, since nothing is left to
 * look at afterwards. The recorded calls sit in one shared list that must be emptied between runs.
 * Two tests load the real library and read the PDF it writes.
 */
#include "documents/MatriceFastRepport.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/tests/PdfText.h"
#include "platform/report/ReportTemplate.h"
#include "tests/support/main/PdfPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace matricetest {

// What the library was given, and what the run's folder held during the call.
struct LibraryCall
{
    QString function;
    QString title, templatePath, dataPath, pdfPath;
    // The numbers start at -1 so that an argument the called function does not have can be told
    // from a passed 0: a ShowRepport call leaves option at -1, a CreatePDFRepport call leaves
    // preview at -1.
    int documents = -1;
    int preview = -1;
    int option = -1;
    QString folder;
    QFile::Permissions folderPermissions;
    // A QMap keeps its keys sorted, so the expected lists of file names must be written in
    // alphabetical order.
    QMap<QString, QByteArray> files;
    QMap<QString, QFile::Permissions> permissions;
};

// The library's functions are plain C functions without a context argument, so what they record
// has to go through a list reachable from anywhere. It lasts for the whole process; the fixture
// and the loops clear it.
QList<LibraryCall> &Calls()
{
    static QList<LibraryCall> calls;
    return calls;
}

QString Text(const char16_t *text)
{
    // A null pointer becomes a null QString, which Qt holds equal to an empty one. The tests
    // therefore do not tell a null path from an empty path.
    return text ? QString::fromUtf16(text) : QString();
}

// Must run inside the library call: the bridge deletes the folder once the run is over, and the
// file contents and permissions could not be read later.
LibraryCall Snapshot(const QString &function, const char16_t *templatePath, const char16_t *dataPath,
                     int32_t documents)
{
    LibraryCall call;
    call.function = function;
    call.templatePath = Text(templatePath);
    call.dataPath = Text(dataPath);
    call.documents = documents;
    // The folder comes from the data file's path, because the template's path is empty for a kind
    // without template.
    call.folder = QFileInfo(call.dataPath).absolutePath();
    call.folderPermissions = QFileInfo(call.folder).permissions();
    for (const QFileInfo &f : QDir(call.folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(f.filePath());
        // A file that cannot be read is missing from files but still has its permissions recorded,
        // so the comparison of names reveals it.
        if (file.open(QIODevice::ReadOnly))
            call.files.insert(f.fileName(), file.readAll());
        call.permissions.insert(f.fileName(), f.permissions());
    }
    return call;
}

// Signature and C linkage must match the entry in TPrintingLibraryEntries, as the bridge calls
// this in place of the library's own function.
extern "C" void RecordingShowRepport(const char16_t *title, const char16_t *templatePath,
                                     const char16_t *dataPath, int32_t documents, int32_t preview)
{
    LibraryCall call = Snapshot(QStringLiteral("ShowRepport"), templatePath, dataPath, documents);
    call.title = Text(title);
    call.preview = preview;
    Calls() << call;
}

extern "C" void RecordingCreatePDFRepport(const char16_t *templatePath, const char16_t *dataPath,
                                          int32_t documents, const char16_t *pdfPath, uint8_t option)
{
    LibraryCall call = Snapshot(QStringLiteral("CreatePDFRepport"), templatePath, dataPath, documents);
    call.pdfPath = Text(pdfPath);
    call.option = option;
    Calls() << call;
}

// Two pupils, hence two letters. NumRTF is the index of the pupil's document in the list passed
// along, and Cordonnee="1" asks for the address block. The first element is spread over several
// lines on purpose: the lines only form XML once put together.
const QStringList kLettres = {
    QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
    QStringLiteral("<Root>"),
    QStringLiteral("<Eleve"),
    QStringLiteral("NomEleve=\"DUPONT\" PrenomEleve=\"Léa\" CiviliteResponsable=\"Madame\""),
    QStringLiteral("PrenomResponsable=\"Anne\" NomResponsable=\"DUPONT\" Adresse=\"Rue Haute 5\""),
    QStringLiteral("CodePostal=\"1000\" Localite=\"Bruxelles\" NumRTF=\"1\" Cordonnee=\"1\""),
    QStringLiteral("/>"),
    QStringLiteral("<Eleve NomEleve=\"MARTIN\" PrenomEleve=\"Marc\" NumRTF=\"0\" Cordonnee=\"0\"/>"),
    QStringLiteral("</Root>"),
};

// The text goes in unescaped, so it must already be valid RTF, without stray braces or
// backslashes. \fs20 counts half-points and gives 10 points.
QByteArray Rtf(const QByteArray &text)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 " + text + "\\par}";
}

// The position in the list gives the file name, rtf0.rtf to rtf2.rtf. Names in square brackets are
// filled from the pupil's XML attributes. No pupil of kLettres refers to the third document.
const QList<TRepportDocument> kTroisDocuments = {
    {QStringLiteral("Billet de retenue"), Rtf("Bonjour [PrenomEleve].")},
    {QStringLiteral("Lettre de retenue"), Rtf("Cher parent de [PrenomEleve] [NomEleve].")},
    {QStringLiteral("Lettre de renvoi"), Rtf("Renvoi.")},
};

// A private temporary folder (TEMP) and a library that records its calls;
// every box is recorded and must be expected.
class PrintingBridge : public ::testing::Test
{
protected:
    // The old TEMP is saved before the body changes it. The member temp is also built before the
    // body runs, so it does not lie inside itself.
    PrintingBridge() : savedTemp(qgetenv("TEMP"))
    {
        qputenv("TEMP", temp.path().toUtf8());
        // Calls recorded by an earlier test would otherwise be counted in this one.
        Calls().clear();
        Install(TPrintingLibraryEntries{&RecordingShowRepport, &RecordingCreatePDFRepport});
    }
    ~PrintingBridge() override
    {
        // An empty loader and an empty folder name bring back the real loading for later tests.
        SetPrintingLibraryLoaderForTests({});
        SetPrintingLibraryFolderForTests(QString());
        qputenv("TEMP", savedTemp);
    }

    // No value stands for a library that cannot be loaded, a null member for a library lacking
    // that function. The lambda copies the entries because it is called after this method has
    // returned.
    static void Install(std::optional<TPrintingLibraryEntries> entries)
    {
        SetPrintingLibraryLoaderForTests([entries] { return entries; });
    }

    // What the runs left in the temporary folder.
    QStringList Left() const { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    QTemporaryDir temp;
    QByteArray savedTemp;
    // Has no answer prepared. Tests that expect a box declare a responder of their own for that
    // scope and look at that one.
    ScriptedMessageResponder boxes;
};

// Each mode calls its function with the files of its kind: the template of
// kinds 0 and 2 (none for another kind, and an empty path), "data.xml" and
// one numbered file a document, their count passed.
TEST_F(PrintingBridge, FilesAndCountsFollowTheModeAndTheKind)
{
    // Mode 0 shows with preview, mode 1 shows without, mode 2 writes a PDF, and mode 3 is unknown:
    // it returns false without a call.
    const struct
    {
        int kind, mode;
        QList<TRepportDocument> documents;
        QString function;
        int preview;
        QStringList files;
        QString templateFile;
    } cases[] = {
        {0,
         0,
         kTroisDocuments,
         "ShowRepport",
         1,
         {"data.xml", "rtf.json", "rtf0.rtf", "rtf1.rtf", "rtf2.rtf"},
         "rtf.json"},
        {2, 1, {}, "ShowRepport", 0, {"bulletin.json", "data.xml"}, "bulletin.json"},
        {1, 2, kTroisDocuments, "CreatePDFRepport", -1, {"data.xml", "rtf0.rtf", "rtf1.rtf", "rtf2.rtf"}, ""},
        {0, 3, kTroisDocuments, "", -1, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", mode " << c.mode);
        Calls().clear();
        TdmMatriceFastRepport bridge;
        // With a null logo the template is written unchanged, which allows the comparison with
        // Modele below.
        bridge.SetLogo(QImage());
        EXPECT_EQ(bridge.ExecuteRepport("Documents disciplinaires", kLettres, c.documents, c.kind, c.mode,
                                        temp.filePath("../sortie.pdf"), 7),
                  !c.function.isEmpty());
        if (c.function.isEmpty()) {
            EXPECT_TRUE(Calls().isEmpty());
            continue;
        }
        // A fatal check, since Calls()[0] below needs an element.
        ASSERT_EQ(Calls().size(), 1);
        const LibraryCall &call = Calls()[0];
        EXPECT_EQ(call.function, c.function);
        EXPECT_EQ(call.documents, c.documents.size());
        EXPECT_EQ(call.files.keys(), c.files);
        EXPECT_EQ(call.dataPath, call.folder + "/data.xml");
        EXPECT_EQ(call.templatePath,
                  c.templateFile.isEmpty() ? QString() : call.folder + "/" + c.templateFile);
        if (!c.templateFile.isEmpty())
            EXPECT_EQ(call.files.value(c.templateFile), TdmMatriceFastRepport::Modele(c.kind));
        // The bytes must arrive unchanged under the document's own index, because the data refers
        // to documents by number.
        for (int i = 0; i < c.documents.size(); ++i)
            EXPECT_EQ(call.files.value(QStringLiteral("rtf%1.rtf").arg(i)), c.documents[i].Rtf);
        if (c.function == "ShowRepport") {
            EXPECT_EQ(call.preview, c.preview);
            EXPECT_EQ(call.title, "Documents disciplinaires");
        } else {
            // The path is handed over as given: its "../" is not resolved.
            EXPECT_EQ(call.pdfPath, temp.filePath("../sortie.pdf"));
            EXPECT_EQ(call.option, 7);
        }
    }
    // Even the unknown mode is refused without a box.
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// The files may hold families' passwords: an owner-only folder of the run's
// own, owner-only files, nothing left once the run is over, and never the
// same folder for two runs.
TEST_F(PrintingBridge, EachRunWritesIntoAPrivateFolderOfItsOwnRemovedAfterwards)
{
    TdmMatriceFastRepport bridge;
    ASSERT_TRUE(bridge.ExecuteRepport("", kLettres, kTroisDocuments, 0, 0));
    // The same object runs twice, so the folder has to be made by the run and not by the bridge.
    ASSERT_TRUE(bridge.ExecuteRepport("", kLettres, kTroisDocuments, 0, 0));
    ASSERT_EQ(Calls().size(), 2);
    EXPECT_NE(Calls()[0].folder, Calls()[1].folder);
    for (const LibraryCall &call : Calls()) {
        EXPECT_EQ(QFileInfo(call.folder).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        // Qt reports the owner's rights and those of the current user as separate flags. A folder
        // of mode 0700 thus shows both sets, and no flag for group or others.
        EXPECT_EQ(call.folderPermissions, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        for (auto it = call.permissions.begin(); it != call.permissions.end(); ++it)
            EXPECT_EQ(it.value(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
                << it.key().toStdString();
    }
    EXPECT_TRUE(Left().isEmpty()) << Left().join(", ").toStdString();
}

TEST_F(PrintingBridge, AFolderThatCannotBeMadeIsTheCallersError)
{
    // TEMP names a file: no folder can be made in it.
    QFile blocker(temp.filePath("fichier"));
    // The file has to exist, so that TEMP names something that is there but is no folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TEMP", blocker.fileName().toUtf8());
    TdmMatriceFastRepport bridge;
    // Caught by hand and not with EXPECT_THROW, because the beginning of the message, with the
    // folder's path, is checked as well.
    try {
        bridge.ExecuteRepport("", kLettres, {}, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(
            "Le dossier des fichiers d'impression n'a pas pu être créé dans « " + blocker.fileName() + " »"))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(Calls().isEmpty());
}

// Without the library, or without the function the mode needs, an error box
// and nothing written or called.
TEST_F(PrintingBridge, AMissingLibraryOrFunctionIsToldAndNothingRuns)
{
    // Two boxes for one missing library: the first comes when the bridge tries to load it, the
    // second when ExecuteRepport is called all the same.
    const QString missing = "La bibliothèque libQuioPrinting.so n'a pas pu être initialisée.";
    const QString notLoaded = "La bibliothèque libQuioPrinting.so n'a pas été initialisée.";
    const QString noShow =
        "La fonction ShowRepport n'a pas été trouvée dans la bibliothèque libQuioPrinting.so.";
    const QString noPdf =
        "La fonction CreatePDFRepport n'a pas été trouvée dans la bibliothèque libQuioPrinting.so.";
    const struct
    {
        std::optional<TPrintingLibraryEntries> library;
        int mode;
        QStringList boxes;
    } cases[] = {
        {std::nullopt, 0, {missing, notLoaded}},
        {std::nullopt, 2, {missing, notLoaded}},
        {TPrintingLibraryEntries{&RecordingShowRepport, nullptr}, 2, {noPdf}},
        {TPrintingLibraryEntries{nullptr, &RecordingCreatePDFRepport}, 0, {noShow}},
        {TPrintingLibraryEntries{nullptr, &RecordingCreatePDFRepport}, 1, {noShow}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // Done before the bridge is built, so that the bridge meets this case's library.
        Install(c.library);
        // Two answers are the most a case needs; those with one box leave the second unused.
        ScriptedMessageResponder answers{MessageAnswer::Ok, MessageAnswer::Ok};
        {
            TdmMatriceFastRepport bridge;
            // A library lacking one function still counts as loaded. The gap is told only when a
            // mode needs that function.
            EXPECT_EQ(bridge.BibliothequeChargee(), c.library.has_value());
            EXPECT_FALSE(
                bridge.ExecuteRepport("", kLettres, kTroisDocuments, 0, c.mode, temp.filePath("x.pdf")));
        }
        QStringList shown;
        for (const MessageRequest &box : answers.Shown()) {
            EXPECT_EQ(box.kind, MessageKind::Error);
            shown << box.text;
        }
        // Compares the order of the boxes as well as their texts.
        EXPECT_EQ(shown, c.boxes);
        EXPECT_TRUE(Calls().isEmpty());
        EXPECT_TRUE(Left().isEmpty());
    }
}

// The real loading: the library looked for in the named folder only.
TEST_F(PrintingBridge, TheLibraryIsLookedForInTheProgramsFolderOnly)
{
    SetPrintingLibraryLoaderForTests({});
    QTemporaryDir empty;
    // The folder is empty, so a copy of the library found anywhere else would make
    // BibliothequeChargee true and fail the test.
    SetPrintingLibraryFolderForTests(empty.path());
    ScriptedMessageResponder answers{MessageAnswer::Ok};
    TdmMatriceFastRepport bridge;
    EXPECT_FALSE(bridge.BibliothequeChargee());
    ASSERT_EQ(answers.Shown().size(), 1);
    EXPECT_EQ(answers.Shown()[0].text, "La bibliothèque libQuioPrinting.so n'a pas pu être initialisée.");
}

// A malformed data file is refused whole, before anything is written.
TEST_F(PrintingBridge, MalformedDataIsToldAndNothingIsPrinted)
{
    const struct
    {
        QStringList lines;
        // Only the beginning of the message; the rest, such as the parser's reason, is not
        // compared.
        QString box;
    } cases[] = {
        {{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<Root>", "<Eleve Nom=\"A\"/>",
          "<Eleve Nom=\"B\">", "</Root>"},
         "Les données à imprimer ne forment pas un document XML valide (ligne 5, colonne"},
        {{"<Root>", "<Eleve Nom=\"A & B\"/>", "</Root>"},
         "Les données à imprimer ne forment pas un document XML valide (ligne 2"},
        {{}, "Les données à imprimer ne forment pas un document XML valide (ligne"},
        {{"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "<Root/>"},
         "L'encodage « windows-1252 » des données à imprimer n'est pas pris en charge"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.join(" ").toStdString());
        ScriptedMessageResponder answers{MessageAnswer::Ok};
        TdmMatriceFastRepport bridge;
        EXPECT_FALSE(bridge.ExecuteRepport("", c.lines, kTroisDocuments, 0, 2, temp.filePath("x.pdf")));
        ASSERT_EQ(answers.Shown().size(), 1);
        EXPECT_TRUE(answers.Shown()[0].text.startsWith(c.box)) << answers.Shown()[0].text.toStdString();
        EXPECT_TRUE(Calls().isEmpty());
        EXPECT_TRUE(Left().isEmpty());
    }
}

// The data file says its encoding: ISO-8859-1 bytes as declared, a
// character beyond it as a reference, UTF-8 without declaration; the reader
// gets every name back.
TEST_F(PrintingBridge, TheDataFileIsWrittenInItsDeclaredEncoding)
{
    // One character of each sort: é exists in ISO-8859-1, while Ł (U+0141, decimal 321) and €
    // (U+20AC, decimal 8364) do not and must become &#321; and &#8364;.
    const QString names = QStringLiteral("Léa Łukasz €");
    const struct
    {
        QString declaration;
        // The literals are split after \xe9 because the next letter, a, is a hexadecimal digit and
        // would be read as part of the escape.
        QByteArray bytes;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "L\xe9"
                                                            "a &#321;ukasz &#8364;"},
        {"<?xml version='1.0' encoding='latin1'?>", "L\xe9"
                                                    "a &#321;ukasz &#8364;"},
        {"", names.toUtf8()},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", names.toUtf8()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.declaration.toStdString());
        Calls().clear();
        QStringList lines = {"<Root>", "<Eleve Noms=\"" + names + "\"/>", "</Root>"};
        // An empty declaration adds no line; XML without one is read as UTF-8.
        if (!c.declaration.isEmpty())
            lines.prepend(c.declaration);
        TdmMatriceFastRepport bridge;
        ASSERT_TRUE(bridge.ExecuteRepport("", lines, {}, 2, 0));
        ASSERT_EQ(Calls().size(), 1);
        const QByteArray data = Calls()[0].files.value("data.xml");
        EXPECT_TRUE(data.contains(QByteArray("<Eleve Noms=\"" + c.bytes + "\"/>"))) << data.constData();
        QXmlStreamReader reader(data);
        // Stops on the first Eleve element. On malformed data atEnd() becomes true, the attributes
        // are empty and the comparison below fails.
        while (!reader.atEnd() && !(reader.readNext() == QXmlStreamReader::StartElement &&
                                    reader.name() == QLatin1String("Eleve"))) {
        }
        EXPECT_EQ(reader.attributes().value("Noms").toString(), names);
    }
}

// The school's logo goes into the documents' template, and only there.
TEST_F(PrintingBridge, TheLogoGoesIntoTheDocumentsTemplate)
{
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    for (const int kind : {0, 2}) {
        Calls().clear();
        TdmMatriceFastRepport bridge;
        bridge.SetLogo(logo);
        ASSERT_TRUE(bridge.ExecuteRepport("", kLettres, {}, kind, 0));
        ASSERT_EQ(Calls().size(), 1);
        const QString file = kind == 0 ? "rtf.json" : "bulletin.json";
        TReportTemplate written;
        QString error;
        // The written file is read back as a template, so this also shows that it is still valid
        // with the picture in it.
        ASSERT_TRUE(ReadReportTemplate(Calls()[0].files.value(file), file, written, &error))
            << error.toStdString();
        const TReportView *view = written.FindView("MyLogo");
        if (kind == 0) {
            // Fatal, because the next lines go through the pointer.
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->picture.size(), logo.size());
            EXPECT_EQ(view->picture.pixel(0, 0), QColor(Qt::red).rgb());
        } else {
            // The logo was set here too, yet the report card's template must equal the built-in
            // one byte for byte.
            EXPECT_EQ(Calls()[0].files.value(file), TdmMatriceFastRepport::Modele(2));
        }
    }
}

// The run's pictures are JPEG files of its folder, gone with it; a null one
// is skipped; a name with a folder part is refused before anything is
// written.
TEST_F(PrintingBridge, PicturesAreFilesOfTheRun)
{
    QImage rouge(12, 16, QImage::Format_RGB32);
    rouge.fill(QColor(220, 20, 20));
    {
        TdmMatriceFastRepport bridge;
        // The first member is the file's name in the run's folder. The null picture must leave no
        // vide.jpg behind and must not stop the run.
        bridge.SetImages({{"7.jpg", rouge}, {"vide.jpg", QImage()}, {"signature.jpg", rouge.scaled(6, 8)}});
        ASSERT_TRUE(bridge.ExecuteRepport("S1", kLettres, {}, 2, 0));
    }
    ASSERT_EQ(Calls().size(), 1);
    EXPECT_EQ(Calls()[0].files.keys(), (QStringList{"7.jpg", "bulletin.json", "data.xml", "signature.jpg"}));
    const QImage lue = QImage::fromData(Calls()[0].files.value("7.jpg"), "JPG");
    EXPECT_EQ(lue.size(), QSize(12, 16));
    // JPEG loses detail, so the red of 220 may come back as anything from 209 to 231.
    EXPECT_LT(qAbs(QColor(lue.pixel(6, 8)).red() - 220), 12);
    EXPECT_EQ(Calls()[0].permissions.value("7.jpg"),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(Left().isEmpty());

    // The backslash is refused as well, although Linux allows it in a file name. An empty name and
    // ".." name no file.
    for (const char *nom : {"../7.jpg", "a/b.jpg", "", "..", "c\\d.jpg"}) {
        SCOPED_TRACE(nom);
        Calls().clear();
        TdmMatriceFastRepport bridge;
        bridge.SetImages({{QString::fromUtf8(nom), rouge}});
        // The names are checked before the folder is filled: after the exception there is no call
        // and nothing left in TEMP.
        EXPECT_THROW(bridge.ExecuteRepport("S1", kLettres, {}, 2, 0), Exception);
        EXPECT_TRUE(Calls().isEmpty());
        EXPECT_TRUE(Left().isEmpty());
    }
}

// The common-core template through the real library: a pupil's page with
// his subjects, their units and the period comments; empty texts leave no
// caption.
TEST_F(PrintingBridge, TheCommonCoreCardPrintsItsSubjectsAndUnits)
{
    // Brings back the real loading in place of the recording functions the fixture installed.
    SetPrintingLibraryLoaderForTests({});
    // The values arrive already escaped, as in "&amp;", and some elements hold line breaks between
    // their attributes. The Œ of "Œuvre" does not exist in the declared ISO-8859-1, so it has to
    // pass through the file as a reference and still print.
    const QStringList donnees = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
        QStringLiteral("<Root>"),
        QStringLiteral(
            "<Eleve\r\nNomEleve=\"Lhoest\"\r\nPrenomEleve=\"Lina\"\r\nClasse=\"1re S1 A\"\r\n"
            "NomEcoleOfficiel=\"Athénée\"\r\nAnneeScolaire=\"2026 - 2027\"\r\nNomPeriode=\"Noël\"\r\n"
            "RemarqueTitulaire=\"Synthèse &amp; suite\"\r\nVieScolaire=\"\"\r\nCommunication=\"Œuvre\"\r\n>"),
        QStringLiteral(
            "<Matiere Matiere=\"Français\" PointPeriode=\"14\" MaxPeriode=\"20\" RemarquePeriode=\"\">"),
        QStringLiteral("<Unite Unite=\"Unité 1 : Lire\" AttenduDefinition=\"Comprendre\" ResultatUnite=\"B\" "
                       "UniteCommentaire=\"Bien\" ResultatUnitePoint=\"17 / 20\"/>"),
        QStringLiteral("</Matiere>"),
        QStringLiteral(
            "<Matiere Matiere=\"Éveil\" PointPeriode=\"\" MaxPeriode=\"20\" RemarquePeriode=\"\">"),
        QStringLiteral("</Matiere>"),
        QStringLiteral("</Eleve>"),
        QStringLiteral("</Root>"),
    };
    const QString pdf = temp.filePath("s1.pdf");
    {
        TdmMatriceFastRepport bridge;
        ASSERT_TRUE(bridge.BibliothequeChargee());
        ASSERT_TRUE(bridge.ExecuteRepport("", donnees, {}, 2, 2, pdf, 1));
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
    const QList<QStringList> pages = pdftext::FilePageTexts(pdf);
    ASSERT_EQ(pages.size(), 1);
    // The separator keeps neighbouring texts from running together into a false match. The pieces
    // are looked for one by one, so their order on the page is not checked.
    const QString texte = pages[0].join("|");
    for (const char *attendu :
         {"Athénée", "Bulletin du tronc commun - 2026 - 2027", "Lhoest Lina", "Français", "14 / 20",
          "Unité 1 : Lire", "17 / 20", "Attendu : Comprendre", "Éveil", "Synthèse du conseil de classe",
          "Synthèse & suite", "Communication de l'établissement", "Œuvre"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << " in " << texte.toStdString();
    // VieScolaire is present in the data but empty, so its caption must not print.
    EXPECT_FALSE(texte.contains("Vie scolaire et citoyenne")) << texte.toStdString();
    EXPECT_FALSE(texte.contains("La direction")) << texte.toStdString();
}

// The whole road: the bridge, the real library beside the program, the
// documents' template. A page a letter: the first with the addressee's
// block and its own document, the second without.
TEST_F(PrintingBridge, TheLibraryWritesTheDocumentsPdf)
{
    SetPrintingLibraryLoaderForTests({});
    const QString pdf = temp.filePath("lettres.pdf");
    {
        TdmMatriceFastRepport bridge;
        ASSERT_TRUE(bridge.BibliothequeChargee());
        ASSERT_TRUE(bridge.ExecuteRepport("", kLettres, kTroisDocuments, 0, 2, pdf, 1));
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
    // One page for each Eleve and not for each document: three documents are passed, two pupils
    // are printed.
    EXPECT_EQ(PdfFilePageCount(pdf), 2);
    const QList<QStringList> pages = pdftext::FilePageTexts(pdf);
    ASSERT_EQ(pages.size(), 2);
    // NumRTF="1" picks the second document, whose [PrenomEleve] [NomEleve] become "Léa DUPONT";
    // Cordonnee="1" puts the three address lines above it.
    EXPECT_EQ(pages[0], (QStringList{"Madame Anne DUPONT", "Rue Haute 5", "1000 Bruxelles",
                                     QStringLiteral("Cher parent de Léa DUPONT.")}));
    // NumRTF="0" picks "Bonjour [PrenomEleve]." and Cordonnee="0" leaves the address out.
    EXPECT_EQ(pages[1], QStringList{"Bonjour Marc."});
    // The PDF was asked for outside the run's own folder, so it stays when that folder is removed.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"lettres.pdf"});
}

} // namespace matricetest
