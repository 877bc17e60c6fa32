/*
 * Runs whole Word merges on small in-memory models and checks the finished document, the log rows
 * in the database and the files left on disk. The fixture points TEMP at its own folder and hooks
 * the result opener and printer, so each result ends up as bytes in a list the tests can read
 * back. Expected text is rebuilt from the pupils' own data rather than fixed in the tests. The
 * fixture's one run object and model serve all the cases of a test, so state from one case must be
 * cleared or measured as a difference in the next.
 */
#include "documents/ui/WordMergeRun.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/WordMerge.h"
#include "documents/tests/CardsFixture.h"
#include "documents/tests/DocxFixture.h"
#include "shell/Frm_InProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using DocxFixture::Para;
using DocxFixture::TextRun;

// The merge run on the demo school, its results caught instead of opened or
// printed, the temporary folder a test's own.
class WordMergeRunDb : public CardsDb
{
protected:
    WordMergeRunDb()
    {
        // The environment belongs to the whole process, so the old TEMP is kept here for the
        // destructor to put back before other tests run.
        savedTemp = qgetenv("TEMP");
        qputenv("TEMP", temp.path().toUtf8());
        // The bytes are read inside the callback because a printed result is deleted by the end of
        // the run; keeping only the path would leave nothing to compare. Returning true reports
        // the delivery as successful.
        const auto catcher = [this](const QString &file) {
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
            delivered.append({file, f.readAll()});
            return true;
        };
        TWordMergeRun::SetResultOpener(catcher);
        TWordMergeRun::SetResultPrinter(catcher);
        run.SetEcole(ecole.get());
        model.Id = 4321;
        model.Libelle = QStringLiteral("Convocation");
        model.TracePrint = true;
        // [Absence] is the one placeholder that gets a value only when a test passes it as an
        // extra. The second paragraph list goes to the header, so a copy that reused another
        // pupil's header would show.
        model.SetLayout(DocxFixture::Make(
            {Para(TextRun("[NomEleve] à [NomResponsable][Absence]")), Para(TextRun("En-tête [NomEleve]"))}));
        // Stops at three minors who have not left the school. The tests index this list directly,
        // which is why those needing all three assert its size first.
        for (int id : school.studentIds) {
            TEleve *p = ecole->GetEleveById(id);
            if (!p->FlgSortie && !IsAdult(p->NAISSANCE_DATE, Clock::Today()) && pupils.size() < 3)
                pupils.append(p);
        }
        for (TEleve *p : pupils) {
            tAdresseEleve a = p->GetAdresse();
            // Only pupil 0 asks for letters to a second responsable, though all three have one
            // named. The first name is stored in lower case so that the expected "Marchal Odile"
            // also proves the capitalisation.
            a.FLG_RESPONSABLE2_COURRIER = p == pupils.first() ? 1 : 0;
            a.RESPONSABLE2_NOM = QStringLiteral("MARCHAL");
            a.RESPONSABLE2_PRENOM = QStringLiteral("odile");
            p->SetAdresse(a);
        }
    }
    ~WordMergeRunDb() override
    {
        // The hooks are static and hold a lambda that captures this fixture, so they must be
        // emptied before it is destroyed.
        TWordMergeRun::SetResultOpener({});
        TWordMergeRun::SetResultPrinter({});
        qputenv("TEMP", savedTemp);
    }

    QStringList Ids(const QList<int> &indexes) const
    {
        // Order and repeats are kept: {0, 1, 0} gives three ids, the first and last equal.
        QStringList ids;
        for (int i : indexes)
            ids.append(QString::number(pupils.at(i)->ELEVE_ID));
        return ids;
    }
    int Logged(const TEleve *pupil) const
    {
        // Counts rows for this pupil and the fixture's model id, so entries for other models do
        // not disturb the result.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1 AND "
                                     "MODELE_DOCUMENT_ID = %2 AND TYPE_COMMUNIC = 1")
                          .arg(pupil->ELEVE_ID)
                          .arg(model.Id))
            .toInt();
    }
    // What the run left in the temporary folder.
    QStringList LeftFiles() const
    {
        // Looks one level down only: a file lying directly in the temporary folder is not listed.
        // The folder name is cut at its first dash, which drops a suffix that could differ from
        // run to run.
        QStringList files;
        for (const QFileInfo &dir : QDir(temp.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString &file : QDir(dir.filePath()).entryList(QDir::Files))
                files.append(dir.fileName().section('-', 0, 0) + "/" + file);
        return files;
    }

    QTemporaryDir temp;
    QByteArray savedTemp;
    TWordMergeRun run{nullptr};
    TModeleDocument model;
    QList<TEleve *> pupils; // minors; the first one's second responsable receives letters
    QList<std::pair<QString, QByteArray>> delivered;
};

// One result per run, its copies in the list's order (a second one for the
// second responsable of a letter), each logged when the model says so; an
// opened result stays, a printed one goes.
TEST_F(WordMergeRunDb, CopiesInOrderEachLogged)
{
    ASSERT_EQ(pupils.size(), 3);
    // With letter set, the list {0, 1} gives three copies: two for pupil 0, whose second
    // responsable gets one, and one for pupil 1. The list {2, 1} gives two, as neither pupil has
    // the flag.
    const struct
    {
        const char *what;
        QList<int> list;
        bool letter;
        bool trace;
        bool open;
        QStringList extra;
    } cases[] = {
        {"three pupils", {1, 0, 2}, false, true, true, {}},
        {"one pupil twice", {0, 1, 0}, false, true, true, {"[Absence]= (absent 3 jours)"}},
        {"a letter to both responsables", {0, 1}, true, true, false, {}},
        {"not traced", {2, 1}, true, false, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        delivered.clear();
        model.Courrier = c.letter;
        model.TracePrint = c.trace;
        // Log rows pile up from case to case, so each case compares against the counts taken just
        // before its run.
        QHash<const TEleve *, int> before;
        for (TEleve *p : pupils)
            before[p] = Logged(p);
        const QStringList extra = c.extra;
        ASSERT_TRUE(run.GenerateWordDocument(&model, Ids(c.list), false, c.open,
                                             c.extra.isEmpty() ? nullptr : &extra));
        ASSERT_EQ(delivered.size(), 1);

        // The expected letters, from the pupils' own data.
        QStringList lines;
        QStringList headers;
        QHash<const TEleve *, int> entries;
        // Without an extra the placeholder is expected to come out literally as "[Absence]"; with
        // one, the text after the equals sign replaces it, leading space included.
        const QString absence = c.extra.isEmpty() ? "[Absence]" : MergeFieldValue(c.extra.first());
        for (int i : c.list) {
            TEleve *p = pupils.at(i);
            const tAdresseEleve a = p->GetAdresse();
            QList<QString> to = {CapitalizeName(a.NomDestinataire) + " " +
                                 CapitalizeName(a.PrenomDestinataire)};
            if (c.letter && a.FLG_RESPONSABLE2_COURRIER == 1)
                to.append("Marchal Odile");
            for (const QString &name : to) {
                lines.append(p->NOM + " à " + name + absence);
                headers.append("En-tête " + p->NOM);
                ++entries[p];
            }
        }
        const TZipPackage out = DocxFixture::Read(delivered.first().second);
        ASSERT_TRUE(out.HasPart("word/document.xml"));
        EXPECT_EQ(DocxFixture::Text(*out.Part("word/document.xml")).split('\n', Qt::SkipEmptyParts), lines);
        QStringList gotHeaders;
        // The first copy keeps the model's header part name and later ones are numbered from 2, so
        // three copies need header1.xml, header1_copie2.xml and header1_copie3.xml.
        for (int copy = 1; copy <= lines.size(); ++copy) {
            const QString part =
                copy == 1 ? "word/header1.xml" : QStringLiteral("word/header1_copie%1.xml").arg(copy);
            ASSERT_TRUE(out.HasPart(part)) << part.toStdString();
            gotHeaders.append(DocxFixture::Text(*out.Part(part)).trimmed());
        }
        EXPECT_EQ(gotHeaders, headers);

        // Checks pupils outside the list too: they have no entry, so value() gives 0. For {0, 1,
        // 0} the expected counts are 2, 1 and 0.
        for (TEleve *p : pupils)
            EXPECT_EQ(Logged(p) - before[p], c.trace ? entries.value(p) : 0) << p->NOM.toStdString();
        EXPECT_EQ(LeftFiles(), c.open ? QStringList{"QuioModele4321/Convocation.docx"} : QStringList{});
        // Removing the folder also removes the root that TEMP still names, so it is created again
        // for the next case.
        QDir(temp.path()).removeRecursively();
        QDir().mkpath(temp.path());
    }
}

// Cancelled from the progress window: nothing delivered, nothing logged,
// nothing left behind.
TEST_F(WordMergeRunDb, CancelWritesNoLog)
{
    ASSERT_EQ(pupils.size(), 3);
    int cancelled = 0;
    // The call below blocks until the merge ends, so the click is queued beforehand and fires once
    // the run lets events through. The counter proves that a progress window was really found.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<TFrmInProgress *>(w)) {
                EXPECT_EQ(progress->windowTitle(), "Impression de documents personnalisés");
                progress->btnCancel->click();
                ++cancelled;
            }
    });
    EXPECT_FALSE(run.GenerateWordDocument(&model, Ids({0, 1, 2}), true, true));
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(delivered.isEmpty());
    for (TEleve *p : pupils)
        EXPECT_EQ(Logged(p), 0);
    EXPECT_TRUE(LeftFiles().isEmpty());
    // LeftFiles() cannot see an empty folder, hence this separate check that no working folder
    // remains.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// The runs that cannot merge say why in French, deliver nothing, log nothing.
TEST_F(WordMergeRunDb, RefusalsSayWhy)
{
    // Nothing creates this path, so the variable names a program that does not exist, whatever the
    // machine has installed.
    qputenv("QUIO_SOFFICE", temp.filePath("absent/soffice").toUtf8());
    // An ordinary file used as TEMP in the last case: no folder can be created beneath it. It sits
    // at the root, where LeftFiles() does not count it.
    QFile blocker(temp.filePath("fichier"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray good = model.GetLayout();
    const struct
    {
        const char *what;
        QByteArray layout;
        QList<int> list;
        QString tempFolder;
        QString message;
    } cases[] = {
        {"no pupil", good, {}, temp.path(), "Il n'y a aucune information à imprimer"},
        {"a Word 97-2003 model",
         QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'x'),
         {0},
         temp.path(),
         "Ce modèle est au format Word 97-2003 (.doc)"},
        {"a damaged model",
         QByteArray("PK\x03\x04 pas une archive", 21),
         {0},
         temp.path(),
         "Une erreur est survenue durant la génération du document Word.\r\nMessage d'erreur : "},
        {"a temporary folder that is a file",
         good,
         {0},
         temp.filePath("fichier"),
         "Impossible d'ouvrir le fichier "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        model.SetLayout(c.layout);
        qputenv("TEMP", c.tempFolder.toUtf8());
        // Answers Ok to a single message box; the size check below then requires exactly one per
        // refusal. Only the start of the text is compared, since what follows can depend on the
        // error or the path.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        EXPECT_FALSE(run.GenerateWordDocument(&model, Ids(c.list), true, true));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_TRUE(boxes.Shown().first().text.startsWith(c.message))
            << boxes.Shown().first().text.toStdString();
        EXPECT_TRUE(delivered.isEmpty());
        EXPECT_EQ(Logged(pupils.first()), 0);
        EXPECT_TRUE(LeftFiles().isEmpty());
    }
    qunsetenv("QUIO_SOFFICE");
}

// The caller's values go into a copy of the field list: a placeholder it
// leaves empty stays as written in that letter only.
TEST_F(WordMergeRunDb, GenerateForPupilWorksOnItsOwnCopy)
{
    // The ampersand passed below has to be escaped in the document's XML and must read back as a
    // plain character.
    model.SetLayout(DocxFixture::Make({Para(TextRun("[NomEntreprise]/[TuteurEntreprise]/[NomEleve]"))}));
    const QStringList before = run.Fields();
    TEleve *pupil = pupils.first();
    ASSERT_TRUE(
        run.GenerateForPupil(&model, pupil, {"[NomEntreprise]=ACME & Cie", "[TuteurEntreprise]="}, true));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(DocxFixture::Text(*DocxFixture::Read(delivered.last().second).Part("word/document.xml")),
              "ACME & Cie/[TuteurEntreprise]/" + pupil->NOM + "\n");
    // Checks that the shared list kept its first fourteen entries and that [TuteurEntreprise] is
    // still found at the same index, so blanking it for one letter did not remove or move it.
    EXPECT_EQ(run.Fields().mid(0, 14), before.mid(0, 14));
    EXPECT_EQ(MergeFieldIndex(run.Fields(), "[TuteurEntreprise]"),
              MergeFieldIndex(before, "[TuteurEntreprise]"));

    // The window's own list never had those values.
    ASSERT_TRUE(run.GenerateWordDocument(&model, Ids({0}), false, true));
    // Both company fields are now known but empty, so they merge to nothing and only the slashes
    // remain, unlike the letter above where the emptied placeholder stayed visible.
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(DocxFixture::Text(*DocxFixture::Read(delivered.last().second).Part("word/document.xml")),
              "//" + pupil->NOM + "\n");
}

} // namespace
