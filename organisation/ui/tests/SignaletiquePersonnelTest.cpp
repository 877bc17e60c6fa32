// The staff record window on the demo school: teachers tied to staff
// records, members and groups kept, meal settings, card number, staff cards
// and the staff selection messages.
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/ui/ReportTreeItems.h"
#include "kiosks/KiosksSchema.h"
#include "model/school/Class_MdpInfoFamille.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_SignaletiquePersonnel.h"
#include "organisation/ui/tests/PagesDocument.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// As a base listed before ::testing::Test it is constructed first, so the tables of all three
// schemas are registered before the fixture's constructor creates the database.
struct SignaletiqueSchemaFirst
{
    SignaletiqueSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
        RegisterKiosksSchema();
    }
};

// Keeps a missing value apart from an empty text: when the query has no valid first value it gives
// "<null>", so a comparison fails with a telling message instead of matching an empty string.
QString Texte(const QString &sql)
{
    const QVariant v = FirstValue(sql);
    return v.isValid() ? v.toString() : QStringLiteral("<null>");
}

// A query without a value counts as 0, so a missing row and a stored 0 look the same. Where the
// difference matters the tests also count the rows.
int Nombre(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// The rows of a query, one text a row.
QStringList LignesSql(const QString &sql)
{
    // Each row becomes its fields joined by "|", which makes two states of a table comparable as
    // plain lists. The query needs an ORDER BY for that comparison to mean anything.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.Open();
    QStringList lignes;
    for (; !q.Eof(); q.Next()) {
        QStringList champs;
        for (int i = 0; i < q.FieldCount(); ++i)
            champs << q.Fields(i).AsString();
        lignes << champs.join(QLatin1Char('|'));
    }
    return lignes;
}

// Comparing the whole list of texts checks at once how many boxes appeared, in what order, and
// what they said.
QStringList Textes(const QList<MessageRequest> &boites)
{
    QStringList textes;
    for (const MessageRequest &b : boites)
        textes << b.text;
    return textes;
}

// Each test gets its own demo school, with a window made but not yet opened. Tests first change
// settings or rows, then call Ouvre; when they change the database by SQL before opening, they
// call NouvelleEcole so that the new objects read the change.
class SignaletiquePersonnel : private SignaletiqueSchemaFirst, public ::testing::Test
{
protected:
    SignaletiquePersonnel()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        // The teachers' two fixed groups.
        for (const auto &[id, libelle] : {std::pair{1, "PROFESSEURS"}, std::pair{10, "INSTITUTEURS"}})
            if (Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE WHERE PERSONNEL_TYPE_ID = %1").arg(id)) == 0)
                ExecSql(QStringLiteral("INSERT INTO PERSONNEL_TYPE (PERSONNEL_TYPE_ID, LIBELLE, FLG_EXTERNE) "
                                       "VALUES (%1, '%2', 0)")
                            .arg(id)
                            .arg(QLatin1String(libelle)));
        // Two kiosks with their new-staff flag down. Operations that must warn the kiosks raise it
        // on both, so the tests expect KiosquesMarques to be either 0 or 2.
        ExecSql(QStringLiteral("INSERT INTO REPAS_MACHINE (REPAS_MACHINE_ID, ADRESSE_MAC, FLG_NEW_PERSONNEL) "
                               "VALUES (1, '00-11-22-33-44-55', 0), (2, '00-11-22-33-44-56', 0)"));
        // Comes last so that the school object is created when the groups and kiosks are already
        // in the database.
        NouvelleEcole();
    }
    ~SignaletiquePersonnel() override
    {
        form.reset();
        ecole.reset();
        env.reset();
    }

    // Replaces the school object and the window, as if the program were started again on the same
    // database. The window goes first because it points to the school. Members and groups taken
    // from the former school must be fetched again afterwards.
    void NouvelleEcole()
    {
        form.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form = std::make_unique<TFrmSignaletiquePersonnel>();
        form->resize(900, 600);
    }

    // Prepares the window; unless `passe` is false, every teacher's linking
    // question is skipped.
    void Ouvre(bool passe = true)
    {
        // Init hands over the school and must come before FormShow, which does the linking of
        // teachers and may open a dialog. The handler that dismisses dialogs lives only until this
        // method returns, so the tests can install their own later.
        form->Init(ecole.get(), nullptr);
        std::unique_ptr<ScopedModalHandler> saute;
        if (passe)
            saute = std::make_unique<ScopedModalHandler>([](QDialog &) { return int(QDialog::Rejected); });
        form->FormShow();
    }
    // Writes a member changed by the test.
    void Enregistre(TPersonnel *p)
    {
        // Saving through the collection keeps the object and its row alike. The tests use ExecSql
        // instead when they want the database to differ from what is in memory.
        ecole->GetPersonnels()->Add(p);
        ASSERT_TRUE(ecole->GetPersonnels()->Save());
    }

    void Selectionne(TPersonnel *membre)
    {
        // Sent to this window alone and handled before the call returns, so a test can check the
        // result on the next line. A null member stands for an empty selection.
        TWindowMessage m(MSG_PERSONNEL_SELECTIONNE, TWindowMessage::FromPointer(membre));
        QCoreApplication::sendEvent(form.get(), &m);
    }
    void SelectionneGroupe(TPersonnelType *groupe)
    {
        TWindowMessage m(MSG_GROUPE_PERSONNEL_SELECTIONNE, TWindowMessage::FromPointer(groupe));
        QCoreApplication::sendEvent(form.get(), &m);
    }

    // Takes an index into the demo staff, not an id: 0 is Verhaegen, 1 Lemaire, 2 Dethier, 3
    // Wauters, 8 Bodart and 9 the counter customer. The object belongs to the current school, so
    // it must not be kept across NouvelleEcole.
    TPersonnel *Membre(int index) const { return ecole->GetPersonnels()->GetById(school.staffIds[index]); }
    // Takes the database id: 1 and 10 for the two groups of teachers, or a value of staffTypeIds
    // for the demo's own groups.
    TPersonnelType *Groupe(int id) const { return ecole->GetPersonnelsTypes()->FindById(id); }
    int KiosquesMarques() const
    {
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM REPAS_MACHINE WHERE FLG_NEW_PERSONNEL = 1"));
    }
    // The teachers expected to have a staff record; obsolete ones are left out. The order is the
    // school's own, and the linking dialog is compared against it.
    QList<TProfesseur *> ProfesseursActifs() const
    {
        QList<TProfesseur *> profs;
        TProfesseurs *liste = ecole->GetProfesseurs();
        for (int i = 0; i < liste->Count(); ++i)
            if (!liste->GetItem(i)->OBSOLETE)
                profs << liste->GetItem(i);
        return profs;
    }

    // The data module is declared first, so it is destroyed last even without the explicit resets
    // of the destructor.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmSignaletiquePersonnel> form;
};

// ---------------------------------------------------------------------------
// Opening: tabs and the teachers tied to staff records.

TEST_F(SignaletiquePersonnel, TabsFollowTheSettings)
{
    // Both settings off, then both on. The first case proves that the extra tabs are hidden and
    // the second their order after the general one.
    const struct
    {
        bool pointeuse, perso;
    } cas[] = {{false, false}, {true, true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.pointeuse);
        GlobalParams.POINTEUSE = c.pointeuse;
        GlobalParams.PRJ_PERSO = c.perso;
        // The window is created again once the settings are in place; the one from the fixture was
        // made before they changed.
        NouvelleEcole();
        Ouvre();
        QStringList visibles;
        for (int i = 0; i < form->pcPersonnel->count(); ++i)
            if (form->pcPersonnel->isTabVisible(i))
                visibles << form->pcPersonnel->tabText(i);
        QStringList attendus{QStringLiteral("Informations générales")};
        if (c.pointeuse)
            attendus << QStringLiteral("Pointage");
        if (c.perso)
            attendus << QStringLiteral("Ménage") << QStringLiteral("Diplômes");
        EXPECT_EQ(visibles, attendus);
        EXPECT_EQ(form->pcPersonnel->currentWidget(), form->tsInformations);
        // The clocking collection exists only with the time clock on; otherwise the window never
        // creates it and the accessor gives null.
        EXPECT_EQ(form->Pointages() != nullptr, c.pointeuse);
    }
    // These settings are global and would carry over into the tests that follow.
    GlobalParams.POINTEUSE = false;
    GlobalParams.PRJ_PERSO = false;
}

// With an empty staff table there is nobody to link a teacher to, so records are created directly
// and no dialog opens.
TEST_F(SignaletiquePersonnel, WithoutStaffEveryActiveTeacherGetsARecordWithoutQuestion)
{
    ExecSql(QStringLiteral("DELETE FROM PERSONNEL"));
    // One teacher is marked so that both outcomes occur: with the flag the record goes to group
    // 10, without it to group 1.
    ExecSql(QStringLiteral("UPDATE PROFESSEUR SET FLG_FONDAMENTAL = 1 WHERE PROFESSEUR_ID = %1")
                .arg(school.teacherIds.constLast()));
    NouvelleEcole();
    const QList<TProfesseur *> profs = ProfesseursActifs();
    ASSERT_GE(profs.size(), 2);
    int questions = 0;
    {
        // Counts dialogs instead of using the silent handler of Ouvre. An unexpected one is still
        // closed, so a failure shows as a wrong count and not as a blocked test.
        ScopedModalHandler compte([&questions](QDialog &) {
            ++questions;
            return int(QDialog::Rejected);
        });
        form->Init(ecole.get(), nullptr);
        form->FormShow();
    }
    EXPECT_EQ(questions, 0);
    // The table was emptied, so this exact count also rules out duplicates; the loop then checks
    // that each record copies the teacher's names.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL")), profs.size());
    for (const TProfesseur *prof : profs) {
        SCOPED_TRACE(prof->NOM.toStdString());
        const QString ligne = QStringLiteral("FROM PERSONNEL WHERE PROF_ID = %1").arg(prof->Id);
        EXPECT_EQ(Texte(QStringLiteral("SELECT NOM ") + ligne), prof->NOM);
        EXPECT_EQ(Texte(QStringLiteral("SELECT PRENOM ") + ligne), prof->PRENOM);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT TYPE_PERSONNEL ") + ligne), prof->FLG_FONDAMENTAL ? 10 : 1);
    }
    // The obsolete teacher gets no record, which agrees with the filter of ProfesseursActifs.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL WHERE PROF_ID = %1").arg(school.obsoleteTeacherId)),
              0);
    EXPECT_EQ(KiosquesMarques(), 2);
}

// The demo school is as a school that has used the window: every active
// teacher has his record, so opening asks nothing and writes nothing.
TEST_F(SignaletiquePersonnel, OnTheDemoSchoolNoTeacherIsLeftToLink)
{
    ASSERT_GE(ProfesseursActifs().size(), 3);
    // Takes the identity, link, group, names and archive flag of every record. Equal lists before
    // and after show that nothing was added, removed or altered in those fields, which a count
    // alone would miss.
    const QString fiches = QStringLiteral("SELECT PERSONNEL_ID, PROF_ID, TYPE_PERSONNEL, NOM, PRENOM, FLG_ARCHIVER "
                                          "FROM PERSONNEL ORDER BY PERSONNEL_ID");
    const QStringList avant = LignesSql(fiches);
    int questions = 0;
    {
        ScopedModalHandler compte([&questions](QDialog &) {
            ++questions;
            return int(QDialog::Rejected);
        });
        form->Init(ecole.get(), nullptr);
        form->FormShow();
    }
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(LignesSql(fiches), avant);
    EXPECT_EQ(KiosquesMarques(), 0);
}

// A database whose teachers have no record yet (as the demo school made before
// it wrote them): one dialog lists them all; each ticked one is created or
// linked, the others are asked again at the next opening, and only then.
TEST_F(SignaletiquePersonnel, UnlinkedTeachersAreAllAskedInOneDialog)
{
    // Removes only the records tied to a teacher and not archived. Staff without a teacher stay,
    // since the dialog needs someone to offer for linking.
    ExecSql(QStringLiteral("DELETE FROM PERSONNEL WHERE PROF_ID > 0 AND FLG_ARCHIVER = 0"));
    NouvelleEcole();
    const QList<TProfesseur *> profs = ProfesseursActifs();
    ASSERT_GE(profs.size(), 5);
    QStringList noms;
    for (const TProfesseur *prof : profs)
        noms << prof->NOM + QLatin1Char(' ') + prof->PRENOM;
    const int avant = Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL"));

    // What the dialog showed is copied out and compared afterwards, since the dialog itself no
    // longer exists once the opening is over.
    struct Vu
    {
        QString entete;
        QStringList lignes;
    };
    QList<Vu> vus;
    // Row 0 is created, row 1 linked with Lemaire, the others unticked.
    auto repond = [&vus](QDialog &d) {
        // The handler receives whatever dialog opens; one of another kind is rejected and leaves
        // no entry in vus, so the count below would reveal it.
        auto *liaison = qobject_cast<TFrmLiaisonProf *>(&d);
        if (!liaison)
            return int(QDialog::Rejected);
        Vu vu{liaison->lblProfesseur->text(), {}};
        for (int i = 0; i < liaison->lvProfesseurs->topLevelItemCount(); ++i) {
            QTreeWidgetItem *ligne = liaison->lvProfesseurs->topLevelItem(i);
            vu.lignes << ligne->text(0);
            // Row 0 keeps its first choice, which creates a record, row 1 points to an existing
            // member, and unticking the others postpones them. One answer thus covers the three
            // outcomes.
            if (i == 1)
                liaison->ChoixDe(i)->setCurrentIndex(
                    liaison->ChoixDe(i)->findText(QStringLiteral("Lemaire Sébastien")));
            else if (i > 1)
                ligne->setCheckState(0, Qt::Unchecked);
        }
        vus << vu;
        liaison->btnValider->click();
        return d.result();
    };
    {
        ScopedModalHandler reponse(repond);
        Ouvre(false);
    }
    ASSERT_EQ(vus.size(), 1);
    EXPECT_EQ(vus[0].entete,
              QStringLiteral("Les professeurs suivants ont été ajoutés dans le module des attributions :"));
    EXPECT_EQ(vus[0].lignes, noms);
    // Only row 0 adds a record: linking row 1 writes the teacher's id into Lemaire's existing one,
    // and the unticked teachers get none.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL")), avant + 1);
    EXPECT_EQ(Texte(QStringLiteral("SELECT NOM FROM PERSONNEL WHERE PROF_ID = %1").arg(profs[0]->Id)), profs[0]->NOM);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT PROF_ID FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(school.staffIds[1])),
              profs[1]->Id);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL WHERE PROF_ID = %1").arg(profs[2]->Id)), 0);
    EXPECT_EQ(KiosquesMarques(), 2);

    // Next opening: the teachers left, once more in one dialog; closed, nothing written.
    NouvelleEcole();
    int dialogues = 0;
    QStringList restants;
    {
        ScopedModalHandler ferme([&](QDialog &d) {
            ++dialogues;
            if (auto *liaison = qobject_cast<TFrmLiaisonProf *>(&d))
                for (int i = 0; i < liaison->lvProfesseurs->topLevelItemCount(); ++i)
                    restants << liaison->lvProfesseurs->topLevelItem(i)->text(0);
            return int(QDialog::Rejected);
        });
        Ouvre(false);
    }
    EXPECT_EQ(dialogues, 1);
    // mid(2) drops the two teachers settled at the first opening; the rest must come back in the
    // same order.
    EXPECT_EQ(restants, noms.mid(2));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL")), avant + 1);
}

// One teacher is named in the heading; only members without teacher are
// offered, and one member linked to two teachers is refused.
TEST_F(SignaletiquePersonnel, LinkingOneMemberTwiceIsRefused)
{
    const QList<TProfesseur *> profs = ProfesseursActifs();
    ASSERT_GE(profs.size(), 2);
    // The dialog is built directly with its teachers and the staff, without the window, so its
    // rules can be tested alone.
    TFrmLiaisonProf seul({profs[0]}, *ecole->GetPersonnels());
    EXPECT_EQ(seul.lblProfesseur->text(),
              QStringLiteral("Le professeur ") + profs[0]->NOM + QLatin1Char(' ') + profs[0]->PRENOM +
                  QStringLiteral(" a été ajouté dans le module des attributions"));
    ASSERT_EQ(seul.lvProfesseurs->topLevelItemCount(), 1);
    EXPECT_EQ(seul.ChoixDe(0)->itemText(0), QStringLiteral("Créer le professeur"));
    EXPECT_NE(seul.ChoixDe(0)->findText(QStringLiteral("Verhaegen Claire")), -1);
    // Changed in memory only, which is enough because the dialog reads the member objects.
    // Verhaegen now counts as linked, so she leaves the lists of the next dialog and each has one
    // entry fewer.
    Membre(0)->ProfId = 999;
    TFrmLiaisonProf deux({profs[0], profs[1]}, *ecole->GetPersonnels());
    EXPECT_EQ(deux.ChoixDe(0)->count() + 1, seul.ChoixDe(0)->count());
    EXPECT_EQ(deux.ChoixDe(1)->findText(QStringLiteral("Verhaegen Claire")), -1);
    for (int i : {0, 1})
        deux.ChoixDe(i)->setCurrentIndex(deux.ChoixDe(i)->findText(QStringLiteral("Lemaire Sébastien")));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    deux.btnValider->click();
    // A QDialog that has not been accepted has Rejected as its result, so this shows that the
    // button left the dialog open after the message.
    EXPECT_EQ(deux.result(), QDialog::Rejected);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text,
              QStringLiteral("Un membre du personnel ne peut être lié qu'à un seul professeur."));
    // Entry 0 creates a record and names no member, so it can never clash with another row.
    deux.ChoixDe(1)->setCurrentIndex(0);
    deux.btnValider->click();
    EXPECT_EQ(deux.result(), QDialog::Accepted);
    const QList<TFrmLiaisonProf::Choix> choix = deux.ChoixRetenus();
    ASSERT_EQ(choix.size(), 2);
    // A choice with a member means link, and one with a null member means create; each keeps its
    // teacher in the order of the rows.
    EXPECT_EQ(choix[0].Membre, Membre(1));
    EXPECT_EQ(choix[1].Membre, nullptr);
    EXPECT_EQ(choix[1].Professeur, profs[1]);
}

// ---------------------------------------------------------------------------
// The member dialog: matricule rules and checks.

TEST_F(SignaletiquePersonnel, MatriculeKeysAndProvisionalPadding)
{
    // The limit counts digits only: spaces and hyphens in the text are ignored. "12 34-56
    // 78-90-12" holds 12 and takes one more, while "12-34 5678-90123" holds 13 and refuses even a
    // space. Backspace and paste pass at the limit, because the first shortens the text and the
    // second is not a single character.
    const struct
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char *texte;
        bool accepte;
    } touches[] = {
        {Qt::Key_5, Qt::NoModifier, "", true},
        {Qt::Key_Space, Qt::NoModifier, "12", true},
        {Qt::Key_Minus, Qt::NoModifier, "12", true},
        {Qt::Key_A, Qt::NoModifier, "", false},
        {Qt::Key_Period, Qt::NoModifier, "1", false},
        {Qt::Key_Backspace, Qt::NoModifier, "1234567890123", true},
        {Qt::Key_V, Qt::ControlModifier, "1234567890123", true},
        {Qt::Key_C, Qt::ControlModifier, "1", false},
        {Qt::Key_1, Qt::NoModifier, "123456789012", true},     // 12 digits: one more
        {Qt::Key_1, Qt::NoModifier, "1234567890123", false},   // 13
        {Qt::Key_Space, Qt::NoModifier, "12-34 5678-90123", false},
        {Qt::Key_1, Qt::NoModifier, "12 34-56 78-90-12", true}, // 12 once cleaned
    };
    for (const auto &t : touches) {
        SCOPED_TRACE(std::string(t.texte) + " key " + std::to_string(t.key));
        EXPECT_EQ(TFrmAjoutPersonnel::MatriculeAccepteTouche(t.key, t.mods, QString::fromLatin1(t.texte)), t.accepte);
    }
    // The number is padded to ten digits and preceded by a 0, so 1234567890 gives 01234567890. A
    // longer number is not cut: its eleven digits plus the 0 make twelve.
    const struct
    {
        qint64 valeur;
        const char *attendu;
    } valeurs[] = {{1, "00000000001"}, {4242, "00000004242"}, {1234567890, "01234567890"},
                   {12345678901LL, "012345678901"}};
    for (const auto &v : valeurs)
        EXPECT_EQ(TFrmAjoutPersonnel::MatriculeProvisoire(v.valeur), QLatin1String(v.attendu));
}

TEST_F(SignaletiquePersonnel, ProvisionalMatriculeComesFromTheCounterAndAFailedDrawIsRefused)
{
    // The counter is set to a low value so that the number drawn has two digits: eleven characters
    // with nine zeros in front.
    ExecSql(QStringLiteral("UPDATE COMPTEUR_FONCTIONEL SET VALEUR = 41 WHERE NOM = 'CPT_PERSONNEL'"));
    TFrmAjoutPersonnel dialogue(nullptr, ecole.get(), nullptr);
    dialogue.btnMatricule->click();
    const QString premier = dialogue.edMatricule->text();
    EXPECT_EQ(premier.size(), 11);
    EXPECT_TRUE(premier.startsWith(QLatin1String("000000000")));
    dialogue.btnMatricule->click();
    // A second click draws again instead of keeping the first number, and the counter moves by one
    // for each draw.
    EXPECT_EQ(dialogue.edMatricule->text().toLongLong(), premier.toLongLong() + 1);

    // Without its row the counter cannot give a number. The text already in the field must then
    // survive, and the last box shown must say why.
    ExecSql(QStringLiteral("DELETE FROM COMPTEUR_FONCTIONEL WHERE NOM = 'CPT_PERSONNEL'"));
    dialogue.edMatricule->setText(QStringLiteral("123"));
    // Two answers are ready, since the failed draw may show a box of its own before the one
    // checked here.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    dialogue.btnMatricule->click();
    EXPECT_EQ(dialogue.edMatricule->text(), QStringLiteral("123"));
    ASSERT_FALSE(boites.Shown().isEmpty());
    EXPECT_TRUE(boites.Shown().constLast().text.startsWith(QStringLiteral("Impossible de générer un matricule")));
}

// One attempt to add a member. The special values of matricule and groupe are turned into real
// ones inside the dialog handler, because they depend on the demo school.
struct TCasAjout
{
    const char *nom;
    const char *prenom;
    const char *matricule; // "@eleve": a pupil's, "@membre": a member's written with hyphens
    int groupe;            // -1 the empty entry, else an index into staffTypeIds, 100 group 1, 110 group 10
    const char *refus;     // null when accepted
};

// Each refusal is followed by a check that neither the staff table nor the kiosks changed, and
// only the last case writes. All attempts go through the window's button and its real dialog.
TEST_F(SignaletiquePersonnel, AddingChecksInOrderAndWritesTheMember)
{
    Ouvre();
    // Stored without separators, while the "@membre" case types 81-010112 345. The refusal proves
    // that duplicates are sought on the digits and not on the text as written.
    Membre(2)->Matricule = QStringLiteral("81010112345");
    Enregistre(Membre(2));
    // Matricules are shared between pupils and staff, so a pupil's own one must be refused for a
    // new member.
    const QString matriculeEleve =
        Texte(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE ELEVE_ID = %1").arg(school.studentIds.first()));
    ASSERT_FALSE(matriculeEleve.isEmpty());
    // The cases follow the order of the checks. The third lacks both matricule and group and gets
    // the message about the matricule, so that check comes first; groups 1 and 10 are refused
    // because teachers are added elsewhere.
    const TCasAjout cas[] = {
        {"", "Anne", "999", 0, "Veuillez indiquer un nom"},
        {"Dubois", "", "999", 0, "Veuillez indiquer un prénom"},
        {"Dubois", "Anne", "", -1, "Veuillez indiquer un matricule"},
        {"Dubois", "Anne", "@eleve", 0, "Ce matricule est déjà attribué."},
        {"Dubois", "Anne", "@membre", 0, "Ce matricule est déjà attribué."},
        {"Dubois", "Anne", "999", -1, "Veuillez choisir un groupe de personnel à attribuer"},
        {"Dubois", "Anne", "999", 100,
         "Il est impossible d'ajouter un professeur dans ce module. Les professeurs sont ajoutés dans le module "
         "d'attribution"},
        {"Dubois", "Anne", "999", 110,
         "Il est impossible d'ajouter un professeur dans ce module. Les professeurs sont ajoutés dans le module "
         "d'attribution"},
        {"Dubois", "Anne", "999-01", 3, nullptr},
    };
    for (const TCasAjout &c : cas) {
        SCOPED_TRACE(c.refus ? c.refus : "accepted");
        const int avant = Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL"));
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        ScopedModalHandler remplit([&](QDialog &d) {
            auto *a = qobject_cast<TFrmAjoutPersonnel *>(&d);
            if (!a)
                return int(QDialog::Rejected);
            a->edNom->setText(QString::fromUtf8(c.nom));
            a->edPrenom->setText(QString::fromUtf8(c.prenom));
            QString m = QString::fromLatin1(c.matricule);
            if (m == QLatin1String("@eleve"))
                m = matriculeEleve;
            else if (m == QLatin1String("@membre"))
                m = QStringLiteral("81-010112 345");
            a->edMatricule->setText(m);
            // Group -1 becomes id 0, which matches no entry, so the search below leaves the index
            // on the empty first one.
            const int id = c.groupe == 100   ? 1
                           : c.groupe == 110 ? 10
                           : c.groupe < 0    ? 0
                                             : school.staffTypeIds[c.groupe];
            int index = 0;
            // Starts at 1 because entry 0 is the empty choice, while the others carry a pointer to
            // their group, which is dereferenced here.
            for (int i = 1; i < a->cmbGroupe->count(); ++i)
                if (static_cast<TPersonnelType *>(a->cmbGroupe->itemData(i).value<void *>())->Id == id)
                    index = i;
            a->cmbGroupe->setCurrentIndex(index);
            a->cmbCivilite->setCurrentIndex(2);
            a->cmbPays->setCurrentIndex(a->cmbPays->findText(QStringLiteral("FRANCE")));
            a->edLocalite->setText(QStringLiteral("Lille"));
            // Larger than a stored photo, so the size read back later shows that the dialog
            // rescales it.
            QImage grande(400, 300, QImage::Format_RGB32);
            grande.fill(Qt::darkGreen);
            a->SetPhoto(grande);
            a->btnValider->click();
            // After a refusal the dialog has not been accepted, so this gives Rejected and the
            // window behaves as if the user had cancelled.
            return d.result();
        });
        form->btnPersonnel->click();
        if (c.refus) {
            EXPECT_EQ(Textes(boites.Shown()), QStringList{QString::fromUtf8(c.refus)});
            EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL")), avant);
            EXPECT_EQ(KiosquesMarques(), 0);
            continue;
        }
        EXPECT_TRUE(boites.Shown().isEmpty());
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL")), avant + 1);
        // The new member becomes the window's current one, which also gives the test its id.
        TPersonnel *p = form->Personnel();
        ASSERT_NE(p, nullptr);
        const QString ligne = QStringLiteral(" FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(p->Id);
        EXPECT_EQ(Texte(QStringLiteral("SELECT NOM") + ligne), QStringLiteral("Dubois"));
        // The matricule is stored as typed, hyphen included; separators are ignored only when
        // comparing.
        EXPECT_EQ(Texte(QStringLiteral("SELECT MATRICULE") + ligne), QStringLiteral("999-01"));
        EXPECT_EQ(Texte(QStringLiteral("SELECT CODE_PAYS") + ligne), QStringLiteral("FR"));
        EXPECT_EQ(Nombre(QStringLiteral("SELECT CIVILITE") + ligne), 2);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT TYPE_PERSONNEL") + ligne), school.staffTypeIds[3]);
        EXPECT_EQ(KiosquesMarques(), 2);
        QImage photo;
        ASSERT_TRUE(p->GetPhoto(photo));
        // The 400 by 300 picture comes back as 105 by 129, whatever the proportions of the
        // original.
        EXPECT_EQ(photo.size(), QSize(105, 129));
        EXPECT_EQ(form->edNom->text(), QStringLiteral("Dubois"));
        EXPECT_EQ(form->edCivilite->text(), QStringLiteral("Madame"));
        // The dialog is filled in with the country's name, while the table and the window both
        // hold its code.
        EXPECT_EQ(form->edPays->text(), QStringLiteral("FR"));
    }
}

// Unlike adding, changing a member allows the groups of teachers: moving one to group 1 also
// creates the teacher and links the two.
TEST_F(SignaletiquePersonnel, ChangingKeepsItsOwnMatriculeAndGroupOneMakesATeacher)
{
    Ouvre();
    // Only group 1 makes a teacher, not group 10. The 3 in the last case is an index into the
    // demo's groups and is turned into an id below, while 1 and 10 are already ids.
    const struct
    {
        int membre;
        int groupe;
        bool professeur;
    } cas[] = {{1, 1, true}, {2, 10, false}, {4, 3, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.groupe);
        TPersonnel *p = Membre(c.membre);
        // Gives each member a distinct matricule, such as 77001 for member 1. Validating it
        // unchanged must not count the member's own one as a duplicate.
        p->Matricule = QStringLiteral("7700%1").arg(c.membre);
        Enregistre(p);
        Selectionne(p);
        const int profs = Nombre(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR"));
        const int groupeId = c.groupe == 3 ? school.staffTypeIds[3] : c.groupe;
        // No answer is prepared, because a valid change must not show a box.
        ScriptedMessageResponder boites;
        ScopedModalHandler change([&](QDialog &d) {
            auto *a = qobject_cast<TFrmAjoutPersonnel *>(&d);
            if (!a)
                return int(QDialog::Rejected);
            EXPECT_EQ(a->edNom->text(), p->Nom);
            a->edPrenom->setText(QStringLiteral("Changé"));
            for (int i = 1; i < a->cmbGroupe->count(); ++i)
                if (static_cast<TPersonnelType *>(a->cmbGroupe->itemData(i).value<void *>())->Id == groupeId)
                    a->cmbGroupe->setCurrentIndex(i);
            a->btnValider->click();
            return d.result();
        });
        form->miModifierRepas->trigger();
        EXPECT_TRUE(boites.Shown().isEmpty());
        const QString ligne = QStringLiteral(" FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(p->Id);
        EXPECT_EQ(Texte(QStringLiteral("SELECT PRENOM") + ligne), QStringLiteral("Changé"));
        EXPECT_EQ(Nombre(QStringLiteral("SELECT TYPE_PERSONNEL") + ligne), groupeId);
        // The count is taken before each change, so it also shows that the two other groups add no
        // teacher.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR")), profs + (c.professeur ? 1 : 0));
        if (c.professeur) {
            const int profId = Nombre(QStringLiteral("SELECT PROF_ID") + ligne);
            EXPECT_GT(profId, 0);
            // The teacher receives the first name just typed in the dialog, not the one the member
            // had before.
            EXPECT_EQ(Texte(QStringLiteral("SELECT PRENOM FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(profId)),
                      QStringLiteral("Changé"));
        }
        // A change does not raise the kiosks' flag; only new staff does.
        EXPECT_EQ(KiosquesMarques(), 0);
    }
    // Without a member the change is refused.
    Selectionne(nullptr);
    // A new window has no current member, which is the state the refusal is about.
    NouvelleEcole();
    Ouvre();
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    form->miModifierRepas->trigger();
    EXPECT_EQ(Textes(boites.Shown()), QStringList{QStringLiteral("Veuillez sélectionnez un membre du personnel.")});
}

// ---------------------------------------------------------------------------
// Deleting, archiving, restoring.

TEST_F(SignaletiquePersonnel, DeletingArchivesWhenMealsPaymentsOrGroupOne)
{
    const struct
    {
        const char *cas;
        int membre;
        bool repas, paiement, groupeUn, archive;
    } cas[] = {
        {"plain", 6, false, false, false, false},
        {"meals", 7, true, false, false, true},
        {"payments", 2, false, true, false, true},
        {"both", 1, true, true, false, true},
        {"group 1", 4, false, false, true, true},
    };
    Ouvre();
    // Key for the meal and payment rows inserted below. It grows at each insert, so no two of them
    // share one.
    int cle = 900;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        TPersonnel *p = Membre(c.membre);
        // Copied before the command runs, because a deleted member's object can no longer be
        // relied on.
        const int id = p->Id;
        if (c.repas)
            ExecSql(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, PERSONNEL_ID) VALUES (%1, %2)")
                        .arg(++cle)
                        .arg(id));
        if (c.paiement)
            ExecSql(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, PERSONNEL_ID) VALUES (%1, %2)")
                        .arg(++cle)
                        .arg(id));
        if (c.groupeUn) {
            // Setting the group directly, without the member dialog, creates no teacher: the group
            // alone must lead to archiving.
            p->TypePersonnel = 1;
            Enregistre(p);
        }
        Selectionne(p);
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        form->miSupprimerRepas->trigger();
        EXPECT_EQ(boites.Shown().size(), 1);
        const QString ligne = QStringLiteral(" FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(id);
        // Counts the row first, since Nombre would give 0 for the archive flag of a missing row as
        // well as for an active member.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*)") + ligne), c.archive ? 1 : 0);
        if (c.archive)
            EXPECT_EQ(Nombre(QStringLiteral("SELECT FLG_ARCHIVER") + ligne), 1);
        EXPECT_EQ(form->Personnel(), nullptr);
        EXPECT_TRUE(form->edNom->text().isEmpty());
    }
    // Refused confirmation: nothing changes.
    TPersonnel *p = Membre(0);
    Selectionne(p);
    {
        ScriptedMessageResponder boites{MessageAnswer::No};
        form->miSupprimerRepas->trigger();
    }
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(p->Id)), 1);
    // The same pointer shows that the member is still selected and was not reloaded.
    EXPECT_EQ(form->Personnel(), p);

    // Restoring an archived member; the menu offers it only then.
    TPersonnel *retraite = ecole->GetPersonnels()->GetById(school.archivedStaffId);
    // The archived member comes last so that it is still the selected one when the restore entry
    // is triggered after the loop.
    for (TPersonnel *m : {p, retraite}) {
        Selectionne(m);
        form->btnPersonnelRightClick();
        // The menu is closed at once. The entry's isVisible is a property of the action, set when
        // the menu was prepared, so it can still be read.
        form->pmPersonnel->hide();
        EXPECT_EQ(form->Annulerlarchivage1->isVisible(), m == retraite);
    }
    form->Annulerlarchivage1->trigger();
    EXPECT_EQ(Nombre(QStringLiteral("SELECT FLG_ARCHIVER FROM PERSONNEL WHERE PERSONNEL_ID = %1")
                         .arg(school.archivedStaffId)),
              0);
    // Restoring clears the selection, just as deleting does.
    EXPECT_EQ(form->Personnel(), nullptr);
}

// ---------------------------------------------------------------------------
// Groups.

TEST_F(SignaletiquePersonnel, GroupDeletionRefusals)
{
    Ouvre();
    auto *vide = new TPersonnelType;
    vide->LIBELLE = QStringLiteral("STAGIAIRES");
    ecole->GetPersonnelsTypes()->Add(vide);
    ecole->GetPersonnelsTypes()->Save();
    // A group whose only member is archived still has members.
    auto *archives = new TPersonnelType;
    archives->LIBELLE = QStringLiteral("ANCIENS");
    ecole->GetPersonnelsTypes()->Add(archives);
    ecole->GetPersonnelsTypes()->Save();
    // Moves the archived member by SQL, which leaves the new group with that one record and no
    // active member.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET TYPE_PERSONNEL = %1 WHERE PERSONNEL_ID = %2")
                .arg(archives->Id)
                .arg(school.archivedStaffId));
    // Kept apart because the group's object may be gone once it has been deleted.
    const int videId = vide->Id;
    // No selection comes first, then the two groups of teachers, which are never deletable, then
    // two groups with members, and last the empty one that goes through.
    const struct
    {
        TPersonnelType *groupe;
        const char *message; // null: confirmed and deleted
    } cas[] = {
        {nullptr, "Veuillez sélectionner un groupe de personnel"},
        {Groupe(1), "Ce groupe de personnel ne peux être supprimé"},
        {Groupe(10), "Ce groupe de personnel ne peux être supprimé"},
        {Groupe(school.staffTypeIds[1]), "Ce groupe contient des membres du personnel"},
        {archives, "Ce groupe contient des membres du personnel"},
        {vide, nullptr},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.message ? c.message : "deleted");
        const int groupes = Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE"));
        SelectionneGroupe(c.groupe);
        // A refusal shows a box with OK only, while the deletion asks a question; the script must
        // hold an answer that suits the box.
        ScriptedMessageResponder boites{c.message ? MessageAnswer::Ok : MessageAnswer::Yes};
        form->MenuItem2->trigger();
        ASSERT_EQ(boites.Shown().size(), 1);
        if (c.message) {
            EXPECT_EQ(boites.Shown().constFirst().text, QString::fromUtf8(c.message));
            EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE")), groupes);
        } else {
            // The buttons show that the single box was the question, and that no other message
            // followed the deletion.
            EXPECT_EQ(boites.Shown().constFirst().buttons, MessageButtons::YesNo);
            EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE WHERE PERSONNEL_TYPE_ID = %1")
                                 .arg(videId)),
                      0);
            EXPECT_EQ(form->TypePersonnel(), nullptr);
        }
    }
}

// Labels are trimmed before the checks and compared without regard to case. The same dialog serves
// both commands, and its title tells which one it was opened for.
TEST_F(SignaletiquePersonnel, GroupAddAndChangeRefuseEmptyAndDuplicateLabels)
{
    Ouvre();
    // " direction " clashes with DIRECTION once trimmed, and "Éducateurs" with ÉDUCATEURS, so
    // accented capitals must be folded too. A group does not clash with itself, so OUVRIERS may
    // become "ouvriers". That case must stay after the refusals, which check that the label is
    // still OUVRIERS.
    const struct
    {
        bool change; // of OUVRIERS
        const char *libelle;
        const char *refus;
    } cas[] = {
        {false, "   ", "Le libellé ne peut pas être vide."},
        {false, " direction ", "Ce libellé de groupe existe déjà"},
        {true, "Éducateurs", "Ce libellé de groupe existe déjà"},
        {true, "ouvriers", nullptr}, // its own label, other case
        {false, "  Cuisine ", nullptr},
    };
    TPersonnelType *ouvriers = Groupe(school.staffTypeIds[3]);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.libelle);
        const int groupes = Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE"));
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        QString titre;
        ScopedModalHandler remplit([&](QDialog &d) {
            auto *t = qobject_cast<TFrmAjoutTypePersonnel *>(&d);
            if (!t)
                return int(QDialog::Rejected);
            // Read inside the handler because the dialog no longer exists when the title is
            // checked.
            titre = t->windowTitle();
            t->edLibelle->setText(QString::fromUtf8(c.libelle));
            t->cbExterne->setChecked(true);
            t->btnValider->click();
            return d.result();
        });
        if (c.change) {
            SelectionneGroupe(ouvriers);
            form->MenuItem1->trigger();
            EXPECT_EQ(titre, QStringLiteral("Modification d'un groupe de personnel"));
        } else {
            form->btnTypePersonnel->click();
            EXPECT_EQ(titre, QStringLiteral("Ajout d'un groupe de personnel"));
        }
        if (c.refus) {
            EXPECT_EQ(Textes(boites.Shown()), QStringList{QString::fromUtf8(c.refus)});
            EXPECT_EQ(Texte(QStringLiteral("SELECT LIBELLE FROM PERSONNEL_TYPE WHERE PERSONNEL_TYPE_ID = %1")
                                .arg(ouvriers->Id)),
                      QStringLiteral("OUVRIERS"));
            continue;
        }
        EXPECT_TRUE(boites.Shown().isEmpty());
        const QString libelle = QString::fromUtf8(c.libelle).trimmed();
        // A change must rename the row in place, so only an addition raises the count.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE")), groupes + (c.change ? 0 : 1));
        // Looks the group up by its trimmed label, so it also proves that the spaces were not
        // stored.
        EXPECT_EQ(Nombre(QStringLiteral("SELECT FLG_EXTERNE FROM PERSONNEL_TYPE WHERE LIBELLE = '%1'").arg(libelle)), 1);
    }
    // Changing without a group.
    SelectionneGroupe(nullptr);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    form->MenuItem1->trigger();
    EXPECT_EQ(Textes(boites.Shown()), QStringList{QStringLiteral("Veuillez sélectionner un type de personnel")});
}

// ---------------------------------------------------------------------------
// Meal settings and card number.

TEST_F(SignaletiquePersonnel, FreeMealsAndInvoicingExcludeEachOther)
{
    Ouvre();
    // The first two cases start with one setting stored and click the other, once in each
    // direction; the last two start from neither. gratuitApres and factureApres are the values
    // expected both in the table and in the boxes.
    const struct
    {
        bool gratuit, facture; // stored before
        bool cocheGratuit;     // the box ticked by the user
        const char *refus;
        int gratuitApres, factureApres;
    } cas[] = {
        {false, true, true, "Le membre du personnel ne peux pas avoir les repas gratuits si il est facturé.", 0, 1},
        {true, false, false,
         "Le membre du personnel ne peux pas travailler en facturation si il possède les repas gratuits.", 1, 0},
        {false, false, true, nullptr, 1, 0},
        {false, false, false, nullptr, 0, 1},
    };
    TPersonnel *p = Membre(1);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.refus ? c.refus : "stored");
        // The same member serves all cases, so both settings are stored again and the member
        // selected again: the click then starts from the state the case describes.
        p->RepasGratuit = c.gratuit;
        p->Facturer = c.facture;
        Enregistre(p);
        Selectionne(p);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        (c.cocheGratuit ? form->cbRepasGratuit : form->cbFacturer)->click();
        EXPECT_EQ(Textes(boites.Shown()), c.refus ? QStringList{QString::fromUtf8(c.refus)} : QStringList{});
        const QString ligne = QStringLiteral(" FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(p->Id);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT FLG_REPAS_GRATUIT") + ligne), c.gratuitApres);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT FLG_FACTURER") + ligne), c.factureApres);
        EXPECT_EQ(form->cbRepasGratuit->isChecked(), c.gratuitApres == 1);
        EXPECT_EQ(form->cbFacturer->isChecked(), c.factureApres == 1);
    }
    // Tariff, service and phone are stored at once.
    form->cmbTypeTarif->setCurrentIndex(1);
    // The handlers are called directly after the control is set, as they would be after a user's
    // choice. Values are stored counting from 1, so index 1 is written as 2 for both the tariff
    // and the service.
    form->cmbTypeTarifChange();
    form->cmbService->setCurrentIndex(1);
    form->cmbServiceChange();
    form->edTelephone->setText(QStringLiteral("0470123456"));
    form->edTelephoneExit();
    const QString ligne = QStringLiteral(" FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(p->Id);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT TYPE_TARIF") + ligne), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT NUM_SERVICE") + ligne), 2);
    EXPECT_EQ(Texte(QStringLiteral("SELECT TELEPHONE_1") + ligne), QStringLiteral("0470123456"));
}

// The field is written only if the user edited it, and only if the stored number is still the one
// the window knew. Otherwise the other workstation's value wins and is displayed.
TEST_F(SignaletiquePersonnel, CardNumberIsWrittenOnlyAfterAnEdit)
{
    Ouvre();
    TPersonnel *p = Membre(2);
    Selectionne(p);
    const QString ligne = QStringLiteral("SELECT CODE_CARTE FROM PERSONNEL WHERE PERSONNEL_ID = %1").arg(p->Id);
    // Another workstation wrote a badge meanwhile: leaving untouched keeps it.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'AUTRE' WHERE PERSONNEL_ID = %1").arg(p->Id));
    // setText does not emit textEdited, so the window sees no edit by the user and neither leaving
    // nor Enter may write the text.
    form->edNumeroCarte->setText(QStringLiteral("PROGRAMME"));
    form->edNumeroCarteExit();
    form->edNumeroCarteKeyDown();
    EXPECT_EQ(Texte(ligne), QStringLiteral("AUTRE"));
    // Edited over it: refused, naming the field, and the stored one shown.
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        form->edNumeroCarte->setText(QStringLiteral("04A1B2C3"));
        // Stands in for typing, since setText alone does not count as an edit.
        Q_EMIT form->edNumeroCarte->textEdited(QStringLiteral("04A1B2C3"));
        form->edNumeroCarteKeyDown();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown().constFirst().text.contains(QStringLiteral("N° de carte")));
    }
    EXPECT_EQ(Texte(ligne), QStringLiteral("AUTRE"));
    EXPECT_EQ(form->edNumeroCarte->text(), QStringLiteral("AUTRE"));
    // After the refusal the member object holds the other workstation's number too. This is why
    // the second attempt succeeds: it now starts from the stored value.
    EXPECT_EQ(p->CodeCarte, QStringLiteral("AUTRE"));
    form->edNumeroCarte->setText(QStringLiteral("04A1B2C3"));
    Q_EMIT form->edNumeroCarte->textEdited(QStringLiteral("04A1B2C3"));
    form->edNumeroCarteKeyDown();
    EXPECT_EQ(Texte(ligne), QStringLiteral("04A1B2C3"));
    EXPECT_EQ(p->CodeCarte, QStringLiteral("04A1B2C3"));
    // Written once: leaving after Enter writes nothing more.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET CODE_CARTE = 'AUTRE' WHERE PERSONNEL_ID = %1").arg(p->Id));
    // The row was changed behind the window's back again, so a second write of 04A1B2C3 would be
    // visible. Writing on Enter has cleared the edited state, so leaving the field does nothing.
    form->edNumeroCarteExit();
    EXPECT_EQ(Texte(ligne), QStringLiteral("AUTRE"));
}

// ---------------------------------------------------------------------------
// Staff cards through the print wizard's exchange.

TEST_F(SignaletiquePersonnel, CardsSkipMembersWithoutMatriculeAfterOneWarning)
{
    Ouvre();
    Membre(0)->Matricule = QStringLiteral("81-0101 123");
    Membre(8)->Matricule = QStringLiteral("99887766");
    // Only separators, so once cleaned nothing is left and the member counts as having no
    // matricule.
    Membre(2)->Matricule = QStringLiteral(" - ");
    for (int i : {0, 8, 2})
        Enregistre(Membre(i));
    QImage photo(200, 200, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    Membre(0)->SetPhoto(photo);
    Selectionne(Membre(0));

    // Plays the part of the print wizard. The offer arrives as a custom event, and its contents
    // are copied because the event does not outlive the delivery.
    struct Recepteur : QObject
    {
        QStringList rapports;
        bool personnel = false;
        int selection = 0;
        QObject *expediteur = nullptr;
        void customEvent(QEvent *e) override
        {
            if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e)) {
                rapports = o->Reports;
                personnel = o->ChooseStaff;
                selection = o->SelectedId;
                expediteur = o->Sender;
            }
        }
    } recepteur;
    // Registered only around the request, and removed before the local object goes out of scope.
    RegisterMessageReceiver(&recepteur);
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(form.get(), &impression);
    UnregisterMessageReceiver(&recepteur);
    EXPECT_EQ(recepteur.rapports, TFrmSignaletiquePersonnel::PrintoutTitles());
    EXPECT_EQ(recepteur.rapports.value(1), QStringLiteral("Carte de membre du personnel (Badge plastifié)"));
    EXPECT_TRUE(recepteur.personnel);
    // The offer carries the current member's id, so the wizard can start from that member.
    EXPECT_EQ(recepteur.selection, Membre(0)->Id);
    EXPECT_EQ(recepteur.expediteur, form.get());

    QList<QStringList> pages;
    std::vector<TReportPage> rendues;
    int apercus = 0;
    // Takes the place of the preview window. Prepare has to run before the pages are read, and the
    // pages are copied because the document is only lent for the call.
    SetReportPreviewHandler([&](TReportDocument &document) {
        ++apercus;
        EXPECT_TRUE(document.Prepare());
        for (const TReportPage &page : document.Pages())
            pages << page.Texts();
        rendues = document.Pages();
        return true;
    });
    const QString nomEcole = GlobalParams.NOM_ECOLE;
    GlobalParams.NOM_ECOLE = QStringLiteral("Institut des Deux Rives (école de démonstration)");
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        // Both are filled by the handler, which stays installed for the two rounds, so they are
        // emptied before each.
        pages.clear();
        apercus = 0;
        TPrintChoiceMessage choix;
        choix.ReportIndex = index;
        // Four members are chosen: two with a matricule, Dethier without one, and the counter
        // customer. Only the first two get a card.
        for (int i : {0, 2, 8, 9}) // 9: the counter customer, of no group
            choix.Selection << qMakePair(Membre(i)->Nom, static_cast<TBaseObject *>(Membre(i)));
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        QCoreApplication::sendEvent(form.get(), &choix);
        // A single warning covers the whole selection, and printing then goes on with the members
        // that remain.
        EXPECT_EQ(Textes(boites.Shown()),
                  QStringList{QStringLiteral("Attention certains professeurs ne possèdent pas de matricule et ceux-ci "
                                             "ne seront pas imprimé.")});
        EXPECT_EQ(apercus, 1);
        ASSERT_EQ(form->CartesTree->topLevelItemCount(), 2);
        const QStringList verhaegen = ReportItemFields(form->CartesTree->topLevelItem(0));
        // The cleaned form drops the hyphen and the space, so 81-0101 123 becomes 810101123, while
        // the form as typed is also kept.
        EXPECT_TRUE(verhaegen.contains(QStringLiteral("MatriculeStandardiser=810101123")));
        EXPECT_TRUE(verhaegen.contains(QStringLiteral("Matricule=81-0101 123")));
        EXPECT_TRUE(verhaegen.contains(QStringLiteral("LibelleMembre=MEMBRE DU PERSONNEL")));
        const QStringList bodart = ReportItemFields(form->CartesTree->topLevelItem(1));
        // Bodart's card bears the name of the group, unlike Verhaegen's, which bears the general
        // wording.
        EXPECT_TRUE(bodart.contains(QStringLiteral("LibelleMembre=INTERVENANTS EXTÉRIEURS")));
        const QString tout = [&] {
            QStringList t;
            for (const QStringList &p : pages)
                t << p;
            return t.join(QLatin1Char('|'));
        }();
        EXPECT_TRUE(tout.contains(QStringLiteral("Verhaegen Claire")));
        EXPECT_TRUE(tout.contains(QStringLiteral("Bodart Isabelle")));
        EXPECT_FALSE(tout.contains(QStringLiteral("Dethier")));
        EXPECT_TRUE(tout.contains(ecole->GetLibelleAnneeScolaire()));
        // The card states the school, the member's matricule and group; the A4
        // sheet keeps its text within the margins, the badge within the card.
        ASSERT_FALSE(rendues.empty());
        const QString cartes = pagesdocument::TexteDocument(rendues);
        for (const QString &v : {GlobalParams.NOM_ECOLE, QStringLiteral("81-0101 123"),
                                 QStringLiteral("MEMBRE DU PERSONNEL"), QStringLiteral("INTERVENANTS EXTÉRIEURS")})
            EXPECT_TRUE(cartes.contains(v)) << v.toStdString() << "\n" << cartes.toStdString();
        // The first printout must stay 36 units inside each edge of the page, so the allowed width
        // is the page's less 72. For the badge the whole page is allowed.
        const double marge = index == 0 ? 36 : 0;
        const QStringList dehors = TextsOutside(rendues, [marge](const TReportPage &page) {
            return QRectF(marge, marge, page.size.width() - 2 * marge, page.size.height() - 2 * marge);
        });
        EXPECT_TRUE(dehors.isEmpty()) << dehors.join(QLatin1Char('\n')).toStdString();
    }
    GlobalParams.NOM_ECOLE = nomEcole;
    // The handler refers to local variables of this test, so it must not stay installed after the
    // test ends.
    SetReportPreviewHandler(nullptr);
}

// ---------------------------------------------------------------------------
// The staff selection messages.

TEST_F(SignaletiquePersonnel, SelectionMessagesDisplayTheMemberOrKeepTheValues)
{
    GlobalParams.POINTEUSE = true;
    NouvelleEcole();
    Ouvre();
    TPersonnel *p = Membre(1); // Lemaire: a complete pair Monday, one complete and one open Tuesday
    // These values are set in memory and never saved: the window must display the object it is
    // sent and not read the row again.
    p->NumBoite = QStringLiteral("B2");
    p->TypeTarif = 2;
    p->NumService = 7; // unknown: the list stays
    p->AccesBorneTech = true;
    // Put on 1 beforehand so that the unknown service 7 can be seen to leave the list where it
    // was, neither emptied nor back on its first entry.
    form->cmbService->setCurrentIndex(1);
    Selectionne(p);
    EXPECT_EQ(form->edNom->text(), QStringLiteral("Lemaire"));
    EXPECT_EQ(form->edPrenom->text(), QStringLiteral("Sébastien"));
    EXPECT_EQ(form->edCivilite->text(), QStringLiteral("Monsieur"));
    EXPECT_EQ(form->edLocalite->text(), QStringLiteral("Namur"));
    EXPECT_EQ(form->edPays->text(), QStringLiteral("BE"));
    EXPECT_EQ(form->edBoite->text(), QStringLiteral("B2"));
    EXPECT_EQ(form->cmbTypeTarif->currentText(), QStringLiteral("2e tarif"));
    EXPECT_EQ(form->cmbService->currentIndex(), 1);
    EXPECT_TRUE(form->cbAccesTechnique->isChecked());
    EXPECT_TRUE(form->imgPhoto->pixmap().isNull());
    QStringList lignes;
    // The totals here are those of each pair, with seconds. The open pair has neither end nor
    // total, which leaves the two trailing spaces in "13:00:00  ".
    for (int i = 0; i < form->lvPointage->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *l = form->lvPointage->topLevelItem(i);
        lignes << l->text(1) + QLatin1Char(' ') + l->text(2) + QLatin1Char(' ') + l->text(3);
    }
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("08:00:00 16:00:00 08:00:00"),
                                   QStringLiteral("08:00:00 12:00:00 04:00:00"), QStringLiteral("13:00:00  ")}));
    // No member: the shown values stay.
    Selectionne(nullptr);
    // The current member is really gone although the fields still show Lemaire, so commands must
    // go by the member and not by what is displayed.
    EXPECT_EQ(form->Personnel(), nullptr);
    EXPECT_EQ(form->edNom->text(), QStringLiteral("Lemaire"));
    TPersonnelType *groupe = Groupe(school.staffTypeIds[1]);
    // Selecting a group changes only the window's group, and the fields keep the last member
    // shown.
    SelectionneGroupe(groupe);
    EXPECT_EQ(form->TypePersonnel(), groupe);
    EXPECT_EQ(form->edNom->text(), QStringLiteral("Lemaire"));
    GlobalParams.POINTEUSE = false;
}

// With the staff project on, the household list follows the member; off,
// it is neither shown nor filled.
TEST_F(SignaletiquePersonnel, HouseholdListFollowsTheMemberWithTheStaffProject)
{
    TPersonnel *p = Membre(3);
    // The children are saved to the database, so both rounds below find them again through a new
    // school object, whatever the setting was when they were written.
    TInfosFamilles *famille = p->GetInfosFamilles();
    for (const char *prenom : {"Lucas", "Emma"}) {
        auto *enfant = new TInfoFamille;
        enfant->NOM = QStringLiteral("Wauters");
        enfant->PRENOM = QString::fromLatin1(prenom);
        famille->Add(enfant);
    }
    ASSERT_TRUE(famille->Save());
    for (const bool perso : {false, true}) {
        SCOPED_TRACE(perso);
        GlobalParams.PRJ_PERSO = perso;
        NouvelleEcole();
        Ouvre();
        // Fetched again, since NouvelleEcole has replaced the school that p came from.
        Selectionne(Membre(3));
        QStringList lignes;
        for (int i = 0; i < form->lvMenage->topLevelItemCount(); ++i)
            lignes << form->lvMenage->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                          form->lvMenage->topLevelItem(i)->text(1);
        // Sorted so that the comparison does not depend on the order in which the children are
        // listed.
        lignes.sort();
        const QStringList attendues =
            perso ? QStringList{QStringLiteral("Wauters Emma"), QStringLiteral("Wauters Lucas")} : QStringList{};
        EXPECT_EQ(lignes, attendues);
        EXPECT_EQ(form->pcPersonnel->isTabVisible(form->pcPersonnel->indexOf(form->tsMenage)), perso);
        // Another member without household empties the list.
        Selectionne(Membre(2));
        // Dethier has no household, so the rows of the member before must be cleared and not
        // merely left without replacement.
        EXPECT_EQ(form->lvMenage->topLevelItemCount(), 0);
        EXPECT_EQ(form->lvDiplomes->topLevelItemCount(), 0);
    }
    GlobalParams.PRJ_PERSO = false;
}

// The command docks the window beside the staff tree with the tree's member.
TEST_F(SignaletiquePersonnel, CommandDocksTheWindowWithTheTreeSelection)
{
    RegisterSignaletiquePersonnelCommand();
    const int module = ModuleIndex(QStringLiteral("Personnel"));
    auto main = OuvreSessionPrincipale(QStringLiteral("FICHE"), 1 << module, module);
    // Selects Dethier in the tree before the command runs, so the docked window has to pick up a
    // selection made earlier, for which it received no message.
    main->BuildStaffTree(school.staffIds[2], 0, false);
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnSignaletiquePersonnel"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Signalétique des membres du personnel"));
    {
        // Every teacher already has a staff record: no question.
        ScopedModalHandler aucune([](QDialog &d) {
            ADD_FAILURE() << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        });
        commande->trigger();
    }
    auto *fiche = qobject_cast<TFrmSignaletiquePersonnel *>(main->DockedForm());
    ASSERT_NE(fiche, nullptr);
    EXPECT_TRUE(fiche->isVisible());
    // Docking must leave the staff tree in view, since the member is chosen there.
    EXPECT_TRUE(main->tvPersonnel->isVisible());
    ASSERT_NE(fiche->Personnel(), nullptr);
    EXPECT_EQ(fiche->Personnel()->Id, school.staffIds[2]);
    EXPECT_EQ(fiche->edNom->text(), QStringLiteral("Dethier"));
    // A change rebuilds the tree, which selects the member again.
    ScriptedMessageResponder boites;
    ScopedModalHandler change([](QDialog &d) {
        auto *a = qobject_cast<TFrmAjoutPersonnel *>(&d);
        if (!a)
            return int(QDialog::Rejected);
        // The dialog refuses an empty matricule, so one is given along with the new name.
        a->edMatricule->setText(QStringLiteral("55501"));
        a->edNom->setText(QStringLiteral("Dethier-Renard"));
        a->btnValider->click();
        return d.result();
    });
    fiche->miModifierRepas->trigger();
    ASSERT_NE(main->tvPersonnel->currentItem(), nullptr);
    // The new name in the tree's current item proves both that the tree was rebuilt and that the
    // same member was selected again.
    EXPECT_TRUE(main->tvPersonnel->currentItem()->text(0).contains(QStringLiteral("Dethier-Renard")));
    EXPECT_EQ(fiche->edNom->text(), QStringLiteral("Dethier-Renard"));
    // The main window shows the command, so it goes before the command is unregistered.
    main.reset();
    UnregisterModuleCommand(QStringLiteral("btnSignaletiquePersonnel"));
}

// Fills in what the demo record lacks, so that the picture shows a complete record with address,
// photo and free meals. Only the writing of the file is checked.
TEST_F(SignaletiquePersonnel, Screenshot)
{
    Ouvre();
    TPersonnel *p = Membre(0);
    p->Matricule = QStringLiteral("81010112345");
    p->Adresse = QStringLiteral("Rue de Fer");
    p->Numero = QStringLiteral("12");
    p->RepasGratuit = true;
    Enregistre(p);
    // Already at the size given to stored photos, 105 by 129.
    QImage photo(105, 129, QImage::Format_RGB32);
    photo.fill(QColor(120, 150, 190));
    p->SetPhoto(photo);
    Selectionne(p);
    form->show();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/personnel.png");
    ASSERT_TRUE(form->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

} // namespace
