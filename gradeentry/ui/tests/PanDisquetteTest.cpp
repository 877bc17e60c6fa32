// The gradebook panel on its own: the teacher list copied from the
// workspace's, the folder choice, the writer and the reader behind the
// buttons, the messages of bad input.

#include "gradeentry/ui/PanDisquette.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "gradeentry/CarnetNotes.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace espacefixture;

// Drives the gradebook panel against a test database through one round trip: a teacher's gradebook
// is written to a temporary folder, one grade is altered in its file, and the panel reads the file
// back into the database. The fixture prepares the school, a fixed clock and the teacher list that
// the panel copies. The single test then runs in a strict order, because each step uses the files
// and the panel state left by the step before. Scripted answers replace the message boxes and the
// folder dialog, so nothing waits for a user.
class PanDisquetteCarnet : public ::testing::Test
{
protected:
    PanDisquetteCarnet()
    {
        // The order counts: the schemas are registered, then the data module is built, and only
        // then is the school filled in and read back through the model objects below.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        // The date is pinned to 10 February of the year after kAnneeEspace, so the result does not
        // depend on the day the test runs.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeEspace + 1, 2, 10, 10, 0, 0));
        // The setting names a small file in the temporary directory. Its presence lets the test
        // check later that a copy lands beside the grades.
        QSettings().setValue(kReglagePupitrelle, programme.filePath(QStringLiteral("p.bin")));
        QFile f(programme.filePath(QStringLiteral("p.bin")));
        if (f.open(QIODevice::WriteOnly))
            f.write("programme");
        // The school comes before the teacher list, which takes a pointer to it. The members are
        // declared in the same order, so destruction runs backwards: list first, school next, data
        // module last.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                         std::nullopt, false);
        profs = std::make_unique<TProfsBulletin>(ecole.get(), 0);
        // The workspace's list: line 0, then one line per teacher.
        cmbProf.addItem(QStringLiteral("   ~   LISTE DES PROFESSEURS   ~"),
                        QVariant::fromValue<void *>(nullptr));
        // Teacher i sits on line i + 1. The items hold bare pointers into profs, which keeps
        // ownership, so they are valid only while profs lives.
        for (int i = 0; i < profs->Count(); ++i)
            cmbProf.addItem(profs->GetItem(i)->Professeur->GetFullName(),
                            QVariant::fromValue<void *>(profs->GetItem(i)));
        for (int i = 1; i < cmbProf.count(); ++i)
            if (static_cast<TProfBulletin *>(cmbProf.itemData(i).value<void *>())->Professeur->Id ==
                fixture.profB)
                ligneB = i;
    }
    ~PanDisquetteCarnet() override
    {
        // The folder chooser, the setting and the clock outlive the fixture, so they are put back
        // here for the next test.
        TPanDisquette::SetChoixDossier({});
        QSettings().remove(kReglagePupitrelle);
        Clock::Reset();
    }
    void SetUp() override
    {
        // These checks stand in SetUp because a fatal assertion needs a void function and cannot
        // be used in a constructor.
        ASSERT_FALSE(fixture.classeB.isEmpty());
        ASSERT_GT(ligneB, 0);
    }

    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    QTemporaryDir programme;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TProfsBulletin> profs;
    QComboBox cmbProf;
    // Stays -1 when the teacher is not found; 0 would be the heading line, so a usable value is at
    // least 1.
    int ligneB = -1;
};

TEST_F(PanDisquetteCarnet, CreateThenRecoverThroughThePanel)
{
    TPanDisquette pan;
    pan.InitCarnet(ecole.get(), &cmbProf);
    auto *creer = pan.findChild<QGroupBox *>(QStringLiteral("grpCreer"));
    auto *recuperer = pan.findChild<QGroupBox *>(QStringLiteral("grpRecuperer"));
    ASSERT_NE(creer, nullptr);
    ASSERT_NE(recuperer, nullptr);
    // The copy includes the heading, so a line number means the same teacher in both lists.
    EXPECT_EQ(pan.cmbProf2->count(), cmbProf.count());
    EXPECT_EQ(pan.cmbProf2->itemText(0), QStringLiteral("   ~   LISTE DES PROFESSEURS   ~"));
    // The panel starts in creation mode with only that group enabled.
    EXPECT_TRUE(pan.rbCreer->isChecked());
    EXPECT_TRUE(creer->isEnabled());
    EXPECT_FALSE(recuperer->isEnabled());
    EXPECT_EQ(pan.edTargetSave->text(), QStringLiteral("A:\\"));

    QTemporaryDir dossier;
    {
        // No teacher chosen yet.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // The choice is still on the heading line, so the click must end in exactly one message,
        // answered by the scripted Ok.
        pan.Button2->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Veuillez choisir un professeur dans la liste."));
    }

    QSignalSpy choisi(&pan, &TPanDisquette::ProfesseurChoisi);
    pan.cmbProf2->setCurrentIndex(ligneB);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand.
    Q_EMIT pan.cmbProf2->activated(ligneB);
    // The choice travels back to the workspace's list as well as out through the signal.
    EXPECT_EQ(cmbProf.currentIndex(), ligneB);
    ASSERT_EQ(choisi.size(), 1);
    EXPECT_EQ(choisi.at(0).at(0).toInt(), ligneB);

    // The folder dialog's answer gets its final separator.
    QString titre;
    // The lambda holds titre and dossier by reference, so it may be called only while this test
    // body runs. It also serves the source button later, and the recorded title tells which button
    // asked.
    TPanDisquette::SetChoixDossier([&](QWidget *, const QString &t, const QString &) {
        titre = t;
        return dossier.path();
    });
    pan.SpeedButton2->click();
    EXPECT_EQ(titre, QStringLiteral("Veuillez sélectionner la destination du carnet de note"));
    EXPECT_EQ(pan.edTargetSave->text(), dossier.path() + QLatin1Char('/'));

    {
        // No answer is scripted: a successful write shows no message at all.
        ScriptedMessageResponder boxes;
        pan.Button2->click();
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }
    // The panel itself was never shown, so visibility is asked relative to it.
    EXPECT_TRUE(pan.Button2->isVisibleTo(&pan));
    QList<TCoteCarnet> cotes;
    // An empty string means success; otherwise the reader returns its message. The records go into
    // cotes, one per pupil and period, so 4 pupils would give 12.
    ASSERT_EQ(ReadGradebook(dossier.path(), cotes), QString());
    // B grades one subject in one class: three periods a pupil.
    EXPECT_EQ(cotes.size(), fixture.elevesB.size() * 3);
    EXPECT_TRUE(QFile::exists(dossier.filePath(kFichierPupitrelle)));

    // Recovery, once the year may be changed.
    pan.SetRecuperationPermise(false);
    EXPECT_FALSE(pan.rbRecuperer->isEnabled());
    pan.SetRecuperationPermise(true);
    pan.rbRecuperer->click();
    // Choosing recovery swaps the two groups, the reverse of the starting state.
    EXPECT_FALSE(creer->isEnabled());
    EXPECT_TRUE(recuperer->isEnabled());
    pan.SpeedButton1->click();
    EXPECT_EQ(titre, QStringLiteral("Veuillez sélectionner la source du carnet de note"));
    EXPECT_EQ(pan.edTargetLoad->text(), dossier.path() + QLatin1Char('/'));

    // Finds the first record of period 2, since the query further down reads that period. The loop
    // stops as soon as changee is no longer negative.
    int changee = -1;
    for (int i = 0; i < cotes.size() && changee < 0; ++i)
        if (cotes[i].PeriodeNum == 2)
            changee = i;
    ASSERT_GE(changee, 0);
    cotes[changee].Cote = QStringLiteral("13");
    {
        // Opening with WriteOnly empties the file, so every record is encoded again and not just
        // the altered one. The block closes the file before the panel reads it.
        QByteArray octets;
        for (const TCoteCarnet &r : cotes)
            octets += CodecCarnet::Encode(r);
        QFile f(FichierCarnet(dossier.path(), kFichierCotes));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
    }
    QSignalSpy recuperees(&pan, &TPanDisquette::CotesRecuperees);
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        pan.Button4->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        // The file holds all the records, but only the one whose grade changed is counted.
        EXPECT_TRUE(boxes.Shown().at(0).text.startsWith(QStringLiteral("Récupération terminée : 1 note(s)")))
            << boxes.Shown().at(0).text.toStdString();
    }
    EXPECT_EQ(recuperees.size(), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                        "PERIODE_NUM = 2 AND MATIEREID = %2")
                             .arg(cotes[changee].BulletinId)
                             .arg(cotes[changee].MatiereClasseId))
                  .toString(),
              QStringLiteral("13"));

    // A malformed file: the reader's message, nothing stored.
    {
        QFile f(FichierCarnet(dossier.path(), kFichierCotes));
        // One stray byte after the last record is enough to have the file refused.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
    }
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        pan.Button4->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_TRUE(boxes.Shown().at(0).text.contains(QStringLiteral("n'est pas un carnet de notes valide")));
    }
    // The spy has counted since before the first recovery, so a total still at 1 means that the
    // refused file emitted no signal.
    EXPECT_EQ(recuperees.size(), 1);
}

} // namespace
