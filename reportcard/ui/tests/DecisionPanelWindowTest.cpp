// The year-end decision panels of the report-card window in "Délibérations"
// on the fixture school: the attestation panel of the first degree on a
// small catalogue of its own, the fixed row of the other years.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/QuioCombos.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/TypesDecision.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "organisation/OrganisationSchema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "reportcard/PanneauDecision.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_ChoixOrientation.h"
#include "reportcard/ui/Frm_ChoixRestriction.h"
#include "reportcard/ui/GrilleBulletin.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>
#include <string>

namespace decisionpaneltest {

// Tests the year-end decision panels of the report-card window: which buttons a class gets, what a
// click stores and what the window shows afterwards. The fixtures build a school in the test
// database, and the tests click the real widgets while scripted handlers answer the dialogs and
// message boxes. Results are read back from the pupil's current ETUDES row by SQL, so a change
// that shows on screen without being stored is caught. SchemasDecision registers the tables and
// fixes the clock, and must be built before the data module and the school.
struct SchemasDecision
{
    SchemasDecision()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // The orientation dialog reads the options of the studies.
        RegisterOrganisationSchema();
        // The school year is worked out from the clock before the clock is fixed. For school year
        // 2024 the tests run on 10 February 2025.
        const int annee = SchoolYearOf(Clock::Now());
        Clock::SetFixed(TDateTime::FromDate(QDate(annee + 1, 2, 10)));
    }
    // As a base class it is destroyed after the fixture's members, so the clock stays fixed while
    // the window and the data module are taken down.
    ~SchemasDecision() { Clock::Reset(); }
};

// A column of the pupil's current row in ETUDES for a school year.
QVariant EtudeAnnee(int eleveId, int annee, const char *colonne)
{
    // The column name is pasted into the SQL because an identifier cannot be bound as a parameter.
    // The test on DATE_SORTIE leaves out closed rows, so a pupil who has one in the same year is
    // still read from the open row.
    return FirstValue(QStringLiteral("SELECT %1 FROM ETUDES WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3 AND "
                                     "DATE_SORTIE IS NULL")
                          .arg(QLatin1String(colonne))
                          .arg(eleveId)
                          .arg(annee));
}

// The AOB's dialog ticks "Toutes" of one form-section (none for 0) and
// validates; or is closed.
ModalHandler Restriction(int formeSection, bool valide)
{
    // Captures by value, since the handler runs after Restriction has returned and its parameters
    // are gone.
    return [=](QDialog &d) -> int {
        auto *dlg = qobject_cast<TFrmChoixRestriction *>(&d);
        // Any other dialog is refused, so a wrong one makes the test's expectations fail instead
        // of being validated unseen.
        if (!dlg)
            return QDialog::Rejected;
        if (!valide) {
            dlg->btnAnnulerClick();
            return dlg->result();
        }
        // Form-sections are numbered from 1 and the check boxes from 0: 4 clicks
        // cbFormeSection[3].
        if (formeSection > 0)
            dlg->cbFormeSection[formeSection - 1]->click();
        dlg->btnValiderClick();
        return dlg->result();
    };
}

// One row of the test's catalogue.
struct LigneCatalogue
{
    const char *code;
    // The code stored in TYPE_RESULTAT, which is also the "tag" of the decision's button.
    int decision;
    const char *annexe;
    // With 1 the annex asks for forms and sections, and ccbFormeSection appears; with 0 it stays
    // hidden. A1 and A1bis differ in this, so that changing annex shows both cases.
    int optionsType;
    // 1 attests the decision in June only, 2 in September only, 0 in both. The button of a
    // decision not attested in the current session is disabled but still there.
    int session;
    // A1's text has a blank at each end on purpose: the window is expected to show it trimmed.
    const char *remarques;
};

// SchemasDecision is the first base because bases are built in order and before the members: the
// tables are registered and the clock is fixed by the time the data module and the school are
// created.
class DecisionPanel : private SchemasDecision, public ::testing::Test
{
protected:
    // The school is built in the initialiser list and needs the data module, which works because
    // env is declared before it.
    DecisionPanel() : school(BuildSchoolFixture({36, 0, 0}))
    {
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = school.year;
        // The class codes are the school's own: the catalogue is read by them.
        GlobalParams.SRCINFELEV = QStringLiteral("Siel (ordinaire)");
        // Nine decisions in the first year: columns of four, four and one.
        const LigneCatalogue catalogue[] = {
            {"1G", 1, "A1", 1, 0, " Formes et sections à préciser (catalogue fictif). "},
            {"1G", 1, "A1bis", 0, 0, ""},
            {"1G", 2, "A2", 0, 1, ""},
            {"1G", 4, "A4", 0, 0, ""},
            {"1G", 8, "A8", 0, 0, ""},
            {"1G", 9, "A9", 0, 2, ""},
            {"1G", 11, "A11", 0, 0, ""},
            {"1G", 14, "A14", 0, 0, ""},
            {"1G", 24, "A24", 0, 0, ""},
        };
        // Ids run from 1 in catalogue order. The nine rows make eight decisions, since decision 1
        // has two annexes; the ninth button seen in June is the ajournement, code 3, which has no
        // row here.
        int id = 0;
        for (const LigneCatalogue &l : catalogue) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral(
                "INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, LIBELLE_COURT, "
                "NUMERO_ANNEXE, REMARQUES, OBSOLETE, OPTIONS_TYPE, SESSION, AGE_MIN, AGE_MAX, "
                "TYPE_CERTIFICAT) "
                "VALUES (:iId, :sCode, :iRes, :sCourt, :sAnnexe, :sRem, '0', :iOptions, :iSession, 0, 0, "
                "0)"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(++id);
            q.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromUtf8(l.code));
            q.ParamByName(QStringLiteral("iRes")).SetAsInteger(l.decision);
            q.ParamByName(QStringLiteral("sCourt"))
                .SetAsString(QStringLiteral("Attestation fictive %1").arg(id));
            q.ParamByName(QStringLiteral("sAnnexe")).SetAsString(QString::fromUtf8(l.annexe));
            q.ParamByName(QStringLiteral("sRem")).SetAsString(QString::fromUtf8(l.remarques));
            q.ParamByName(QStringLiteral("iOptions")).SetAsInteger(l.optionsType);
            q.ParamByName(QStringLiteral("iSession")).SetAsInteger(l.session);
            q.ExecSQL();
            // Keyed by annex so that tests can name an attestation without knowing its id: A1 is
            // 1, A1bis is 2, A8 is 5.
            ids[QString::fromUtf8(l.annexe)] = id;
        }
        // Registered after the data is in place, so recus holds what the test itself causes.
        RegisterMessageReceiver(&ecoute);
        RegisterBulletinEleveCommands();
    }
    ~DecisionPanel() override
    {
        // The listener goes first, so that closing the window cannot add to it or reach it once
        // destroyed. The main window goes next, while the data module is alive and before its
        // commands are unregistered.
        UnregisterMessageReceiver(&ecoute);
        main.reset();
        UnregisterBulletinEleveCommands();
    }

    // Kept out of the constructor so that a test can change the database before the session opens,
    // as the C.E.B. test does with the class's type and a diploma.
    void Ouvre() { main = ouverturebulletin::SessionBulletins(); }

    // The present pupils of a class code.
    QList<int> DeLaClasse(const char *classe) const
    {
        QList<int> eleves;
        for (int id : school.studentIds) {
            // The pupil who changes class is left out along with those who left, so a test never
            // lands on a pupil with more than one class in the year.
            if (school.leftIds.contains(id) || id == school.classChangerId)
                continue;
            if (FirstValue(QStringLiteral(
                               "SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1 AND DATE_SORTIE IS NULL")
                               .arg(id))
                    .toString() == QLatin1String(classe))
                eleves << id;
        }
        return eleves;
    }

    TFrmBulletinEleve *Deliberation(int eleveId)
    {
        auto *f = ouverturebulletin::DockeBulletin(*main, eleveId, QStringLiteral("btnDeliberation"));
        // The window may open on another pupil than the one asked for; the tree is then used to
        // move to the right one. A window without a current pupil is returned as it is.
        if (f && f->EleveCourant && f->EleveCourant->ELEVE_ID != eleveId)
            Montre(f, eleveId);
        return f;
    }

    void Montre(TFrmBulletinEleve *f, int eleveId)
    {
        // Goes through the tree of the main window, as a user would, so the change of pupil takes
        // its normal path. A failed ASSERT leaves this helper but not the test that called it.
        QTreeWidgetItem *noeud = SelectionneEleveArbre(main->tvArbreItm, eleveId, true);
        ASSERT_NE(noeud, nullptr);
        main->tvArbreItm->setCurrentItem(noeud);
        ASSERT_EQ(f->EleveCourant, main->Ecole()->GetEleveById(eleveId));
    }

    QVariant Etude(int eleveId, const char *colonne) const
    {
        return EtudeAnnee(eleveId, school.year, colonne);
    }

    // The window opened on the first present pupil of a class; null after a failure.
    TFrmBulletinEleve *OuvrePremier(const char *classe, int &id)
    {
        const QList<int> eleves = DeLaClasse(classe);
        // EXPECT and a null return, because ASSERT cannot be used in a function that returns a
        // value. The caller asserts on the pointer; id is set only when the class has a pupil.
        EXPECT_FALSE(eleves.isEmpty()) << classe;
        if (eleves.isEmpty())
            return nullptr;
        id = eleves[0];
        Ouvre();
        return Deliberation(id);
    }

    static void Supprime(QWidget *bouton)
    {
        QKeyEvent touche(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // Delivered at once and straight to the button, so neither focus nor a run of the event
        // loop is needed.
        QCoreApplication::sendEvent(bouton, &touche);
    }

    // Keeps the pupil id carried by each refresh message. The tests use the length of the list as
    // a count of writes: one more after a stored change, none after a click that changes nothing.
    struct Ecoute : QObject
    {
        QList<qintptr> recus;
        void customEvent(QEvent *e) override
        {
            if (int(e->type()) == MSG_RAFRAICHIR_ELEVE)
                recus.append(static_cast<TWindowMessage *>(e)->WParam);
        }
    } ecoute;

    // Members are built in this order and destroyed in reverse. The snapshot of the globals comes
    // before the data module and the school, which the fixture's setup follows by changing
    // GlobalParams, and it is destroyed after them.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    QHash<QString, int> ids;
};

TEST_F(DecisionPanel, TheRunTimeButtonsOfTheFirstYear)
{
    int id = 0;
    TFrmBulletinEleve *f = OuvrePremier("1G", id);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->PanResultat1Degre->isVisible());
    EXPECT_FALSE(f->PanResultat->isVisible());
    EXPECT_EQ(f->DecisionButtonsCode, QStringLiteral("1G"));

    // The buttons column by column, top to bottom; the disabled ones apart.
    auto verifie = [&](const QList<QList<int>> &colonnes, const QList<int> &inactifs, int largeur) {
        const QList<QRadioButton *> boutons = f->BoutonsDecision();
        qsizetype attendus = 0;
        for (const QList<int> &c : colonnes)
            attendus += c.size();
        // Must stop here on a mismatch, because the loop below indexes the list by the expected
        // count.
        ASSERT_EQ(boutons.size(), attendus);
        const int h = boutons[0]->height();
        int i = 0;
        for (int colonne = 0; colonne < colonnes.size(); ++colonne)
            for (int ligne = 0; ligne < colonnes[colonne].size(); ++ligne) {
                const int code = colonnes[colonne][ligne];
                SCOPED_TRACE(std::to_string(code));
                QRadioButton *b = boutons[i++];
                EXPECT_EQ(b->property("tag").toInt(), code);
                EXPECT_EQ(b->text(), LibelleDecision(code));
                // Columns are 210 apart and rows one button height plus 7, both starting at 10.
                // With a height of 20, code 11 in June, in the second column and third row, stands
                // at (220, 64).
                EXPECT_EQ(b->pos(), QPoint(colonne * 210 + 10, (h + 7) * ligne + 10));
                EXPECT_EQ(b->width(), 210);
                EXPECT_EQ(b->isEnabled(), !inactifs.contains(code));
                EXPECT_TRUE(b->font().bold());
                EXPECT_EQ(b->palette().color(QPalette::WindowText), CouleurDecisionQt(code));
            }
        // The content is as wide as its columns plus the left margin: three columns give 3 * 210 +
        // 10 = 640, two give 430.
        EXPECT_EQ(f->ScrollBox1->widget()->width(), largeur);
    };
    // June: the ajournement joins, nine buttons; the decision attested only
    // in September is disabled.
    verifie({{1, 2, 3, 4}, {8, 9, 11, 14}, {24}}, {9}, 640);
    // September: no ajournement; the AOB attested in June only is disabled.
    f->btnSession->click();
    // Without code 3 the eight others move up to fill the gap: 8 goes to the foot of the first
    // column, and 24 to the foot of the second, so the third column disappears.
    verifie({{1, 2, 4, 8}, {9, 11, 14, 24}}, {2}, 430);
}

TEST_F(DecisionPanel, TheDifferentiatedFirstDegreeAsksForTheCEBFirst)
{
    const QList<int> eleves = DeLaClasse("1G");
    ASSERT_GE(eleves.size(), 2);
    // Changes the whole class, before the session is opened, so both pupils below fall under the
    // same rule and differ by the diploma alone.
    ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 8 WHERE CLASSE_CODE = '1G'"));
    {
        // Gives the second pupil the certificate that the panel looks for; the first has none and
        // gets the question instead of buttons.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
            "TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION) VALUES (:iId, :iEleve, :iAnnee, "
            ":sClasse, :sGrille, 7, 1, 1)"));
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("DIPLOME")));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleves[1]);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(QStringLiteral("1G"));
        q.ParamByName(QStringLiteral("sGrille"))
            .SetAsString(Etude(eleves[1], "GRILLE_CODE").toString().trimmed());
        q.ExecSQL();
    }
    Ouvre();
    TFrmBulletinEleve *f = Deliberation(eleves[0]);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->PanResultat1Degre->isVisible());
    EXPECT_TRUE(f->BoutonsDecision().isEmpty());
    ASSERT_NE(f->lblDemandeCEB, nullptr);
    EXPECT_EQ(f->lblDemandeCEB->text(),
              QStringLiteral("Veuillez indiquer si l'élève a obtenu son CEB en cliquant "
                             "sur l'icône       ci-dessous."));
    EXPECT_EQ(f->lblDemandeCEB->pos(), QPoint(10, 10));
    ASSERT_NE(f->imgDemandeCEB, nullptr);
    // The run of spaces in the label leaves room for this icon, which is placed over it at a fixed
    // x. A change to the text or its font would shift the gap away from it.
    EXPECT_EQ(f->imgDemandeCEB->geometry(), QRect(327, 10, 15, 15));
    // With no button columns, the content is just as wide as the label's right edge.
    EXPECT_EQ(f->ScrollBox1->widget()->width(), f->lblDemandeCEB->x() + f->lblDemandeCEB->width());

    // The pupil with his C.E.B. gets the class's buttons, rebuilt although
    // the class code is the same.
    Montre(f, eleves[1]);
    // The label is gone and its pointer is null again, so nothing can use the question of the
    // previous pupil.
    EXPECT_EQ(f->lblDemandeCEB, nullptr);
    EXPECT_EQ(f->BoutonsDecision().size(), 9);
}

TEST_F(DecisionPanel, ARunTimeDecisionWithItsAnnexAndFormsSections)
{
    int id = 0;
    TFrmBulletinEleve *f = OuvrePremier("1G", id);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->cmbAttestation->isVisible());

    QRadioButton *aoa = f->BoutonDecision(1);
    ASSERT_NE(aoa, nullptr);
    aoa->click();
    EXPECT_TRUE(aoa->isChecked());
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 1);
    // RESULTAT is not the decision's code: it is 1 here and also for the AOC, whose TYPE_RESULTAT
    // is 4.
    EXPECT_EQ(Etude(id, "RESULTAT").toInt(), 1);
    EXPECT_EQ(ecoute.recus, QList<qintptr>{id});
    // Two annexes: the first is chosen and stored with the decision.
    EXPECT_TRUE(f->cmbAttestation->isVisible());
    EXPECT_TRUE(f->lblAttestation->isVisible());
    ASSERT_EQ(f->cmbAttestation->count(), 2);
    EXPECT_EQ(f->cmbAttestation->itemText(0), QStringLiteral("Annexe A1"));
    EXPECT_EQ(f->cmbAttestation->currentIndex(), 0);
    EXPECT_EQ(Etude(id, "ATTESTATION_ID").toInt(), ids.value(QStringLiteral("A1")));
    // Its forms-sections are asked, its remarks shown on demand.
    EXPECT_TRUE(f->ccbFormeSection->isVisible());
    EXPECT_TRUE(f->lblFormeSection->isVisible());
    EXPECT_TRUE(f->ciAfficheComplement->isVisible());
    f->ciAfficheComplementClick();
    EXPECT_TRUE(f->CoolHint->isVisible());
    EXPECT_EQ(f->Memo1->toPlainText(), QStringLiteral("Formes et sections à préciser (catalogue fictif)."));
    f->CoolHint2KButton1->click();
    EXPECT_FALSE(f->CoolHint->isVisible());

    f->ccbFormeSection->SetChecked(3, true);
    f->ccbFormeSection->SetChecked(5, true);
    // Item i of the combo is bit i + 1: items 3 and 5 give 16 + 64 = 80. Each tick is stored at
    // once, without a separate validation.
    EXPECT_EQ(Etude(id, "FORME_SECTION_AUTORISE").toInt(), (1 << 4) | (1 << 6));
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 1);
    for (int i = 0; i < 6; ++i)
        f->ccbFormeSection->SetChecked(i, true);
    EXPECT_EQ(f->ccbFormeSection->CheckedText(), QStringLiteral("Toutes les formes et sections"));
    // Bits 1 to 6 are set and bit 0 is not used: 2 + 4 + 8 + 16 + 32 + 64 = 126.
    EXPECT_EQ(Etude(id, "FORME_SECTION_AUTORISE").toInt(), 126);

    // Another annex is stored under the stored decision; its forms-sections start afresh.
    f->cmbAttestation->setCurrentIndex(1);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test has to emit
    // it for the annex to be stored.
    Q_EMIT f->cmbAttestation->activated(1);
    EXPECT_EQ(Etude(id, "ATTESTATION_ID").toInt(), ids.value(QStringLiteral("A1bis")));
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 1);
    // The 126 stored under A1 must not stay behind with A1bis, which asks for no forms or
    // sections.
    EXPECT_EQ(Etude(id, "FORME_SECTION_AUTORISE").toInt(), 0);
    EXPECT_FALSE(f->ccbFormeSection->isVisible());
    EXPECT_FALSE(f->ciAfficheComplement->isVisible());

    // The checked button again: nothing is written.
    const int messages = ecoute.recus.size();
    aoa->click();
    EXPECT_TRUE(aoa->isChecked());
    EXPECT_EQ(ecoute.recus.size(), messages);

    // Shown again after a reload (6054): the stored decision and annex.
    f->cmbAttestation->setCurrentIndex(0);
    // The combo was just put back on A1 without activated, so that choice is not stored. The
    // reload has to replace it with A1bis from the pupil's row.
    TWindowMessage recharge(MSG_BULLETINS_MODIFIES, 0);
    QCoreApplication::sendEvent(f, &recharge);
    // Looked up again because a reload may rebuild the run-time buttons; a pointer taken before it
    // should not be used after.
    aoa = f->BoutonDecision(1);
    ASSERT_NE(aoa, nullptr);
    EXPECT_TRUE(aoa->isChecked());
    EXPECT_EQ(f->cmbAttestation->currentText(), QStringLiteral("Annexe A1bis"));

    // A decision with three annexes or more lets the user choose; 8 has one.
    f->BoutonDecision(8)->click();
    EXPECT_FALSE(aoa->isChecked());
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 8);
    EXPECT_EQ(Etude(id, "ATTESTATION_ID").toInt(), ids.value(QStringLiteral("A8")));
    // The ajournement has no annex.
    f->BoutonDecision(3)->click();
    EXPECT_FALSE(f->cmbAttestation->isVisible());
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 3);
    EXPECT_EQ(Etude(id, "ATTESTATION_ID").toInt(), 0);
    // The grid follows the decision: its ajournement display appears with code 3 and goes away
    // once the decision is erased.
    EXPECT_TRUE(f->Grille()->AjourneVisible());

    // Delete on a run-time button erases the decision with its annex.
    f->BoutonDecision(8)->click();
    ASSERT_EQ(Etude(id, "ATTESTATION_ID").toInt(), ids.value(QStringLiteral("A8")));
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        Supprime(f->BoutonDecision(8));
        EXPECT_EQ(boites.Shown().size(), 1);
    }
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 0);
    EXPECT_EQ(Etude(id, "ATTESTATION_ID").toInt(), 0);
    EXPECT_FALSE(f->BoutonDecision(8)->isChecked());
    EXPECT_FALSE(f->cmbAttestation->isVisible());
    // The combo is emptied as well as hidden, so no annex of the erased decision can be stored
    // with the next one.
    EXPECT_EQ(f->cmbAttestation->count(), 0);
    EXPECT_FALSE(f->Grille()->AjourneVisible());
    // Chosen again afterwards: stored.
    f->BoutonDecision(8)->click();
    // Works only if the erasing really unchecked the button: a click on a checked one writes
    // nothing, as seen above with the AOA.
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 8);
}

TEST_F(DecisionPanel, TheRestrictionAndOrientationDialogs)
{
    int id = 0;
    TFrmBulletinEleve *f = OuvrePremier("1G", id);
    ASSERT_NE(f, nullptr);
    f->BoutonDecision(1)->click();
    ASSERT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 1);
    const int messages = ecoute.recus.size();

    // Closed without "Valider": the stored decision stays, and shows.
    {
        ScopedModalHandler dialogue(Restriction(4, false));
        f->BoutonDecision(2)->click();
    }
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 1);
    EXPECT_EQ(ecoute.recus.size(), messages);
    // The click has already moved the check mark to the AOB before the dialog opens, so on a
    // refusal the window has to put it back from the stored decision.
    EXPECT_TRUE(f->BoutonDecision(1)->isChecked());
    EXPECT_FALSE(f->BoutonDecision(2)->isChecked());

    {
        ScopedModalHandler dialogue(Restriction(4, true));
        f->BoutonDecision(2)->click();
    }
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 2);
    EXPECT_EQ(Etude(id, "RESTRICTION1").toString(), QStringLiteral("Toutes"));
    // The form-section's number is stored beside the text "Toutes"; number 4 is what the memo
    // shows as "Technique de qualification".
    EXPECT_EQ(Etude(id, "RESTRICTION1_FORMESECTION").toInt(), 4);
    EXPECT_EQ(Etude(id, "ATTESTATION_ID").toInt(), ids.value(QStringLiteral("A2")));
    EXPECT_TRUE(f->PanAOBDecision1erDegre->isVisible());
    EXPECT_EQ(f->memAOBDecision1erDegre->toPlainText().trimmed(),
              QStringLiteral("Technique de qualification"));
    // The decision, its restriction and its annex go into the row together: a write for each would
    // give several messages.
    EXPECT_EQ(ecoute.recus.size(), messages + 1) << "one write for the choice";

    // The ARéO closed without "Valider" keeps the AOB and its restrictions.
    {
        ScopedModalHandler dialogue([](QDialog &d) {
            // Refuses whatever dialog opens. Restriction would not do for the validated case
            // below, since the ARéO opens TFrmChoixOrientation.
            d.reject();
            return int(QDialog::Rejected);
        });
        f->BoutonDecision(24)->click();
    }
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 2);
    EXPECT_EQ(Etude(id, "RESTRICTION1_FORMESECTION").toInt(), 4);
    EXPECT_TRUE(f->BoutonDecision(2)->isChecked());
    // Validated, the ARéO replaces it and the restrictions go.
    {
        ScopedModalHandler dialogue([](QDialog &d) {
            auto *dlg = qobject_cast<TFrmChoixOrientation *>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            // Validated without choosing an option: the dialog accepts this and the decision is
            // stored all the same.
            dlg->btnValiderClick();
            return dlg->result();
        });
        f->BoutonDecision(24)->click();
    }
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 24);
    // The AOB's form-section 4 goes back to 0, so the row never holds an ARéO with the
    // restrictions of another decision.
    EXPECT_EQ(Etude(id, "RESTRICTION1_FORMESECTION").toInt(), 0);
    EXPECT_TRUE(f->PanAReO->isVisible());
    EXPECT_FALSE(f->PanAOBDecision1erDegre->isVisible());
}

TEST_F(DecisionPanel, TheFixedRowByModelAndLevel)
{
    // The fixture's cards are of model 320.
    const QList<int> troisieme = DeLaClasse("3G"), cinquieme = DeLaClasse("5G"), sixieme = DeLaClasse("6G");
    ASSERT_FALSE(troisieme.isEmpty());
    ASSERT_FALSE(cinquieme.isEmpty());
    ASSERT_FALSE(sixieme.isEmpty());
    Ouvre();
    TFrmBulletinEleve *f = Deliberation(troisieme[0]);
    ASSERT_NE(f, nullptr);
    const struct
    {
        int eleve;
        const char *nom;
        // AOA, AOB, AOC, Ajourné, C3D, Epreuve, Rapport Comp.
        const char *visibles;
        bool aobActif;
    } cas[] = {{troisieme[0], "3e", "1111000", true},
               {cinquieme[0], "5e", "1010010", false},
               {sixieme[0], "6e", "1001100", false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        Montre(f, c.eleve);
        EXPECT_TRUE(f->PanResultat->isVisible());
        EXPECT_FALSE(f->PanResultat1Degre->isVisible());
        QString visibles;
        // Builds one digit per button in the order given above the field. A third year shows the
        // first four, a fifth AOA, AOC and Epreuve, a sixth AOA, Ajourné and C3D.
        for (QRadioButton *b :
             {f->rbAoa, f->rbAob, f->rbAoc, f->rbAjourne, f->rbC3D, f->rbEpreuve, f->rbRapportCompetence})
            visibles += b->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(visibles.toStdString(), std::string(c.visibles));
        // Where the AOB is hidden it is disabled too, so both states have to be set when the pupil
        // changes.
        EXPECT_EQ(f->rbAob->isEnabled(), c.aobActif);
        EXPECT_FALSE(f->rbAdmis2->isVisible());
        EXPECT_FALSE(f->lbl1Degre->isVisible());
    }
    // The C3D takes the AOB's place.
    EXPECT_EQ(f->rbC3D->x(), f->rbAob->x());
}

TEST_F(DecisionPanel, AFixedDecisionIsStoredAndErasedAfterTheWarning)
{
    int id = 0;
    TFrmBulletinEleve *f = OuvrePremier("3G", id);
    ASSERT_NE(f, nullptr);
    f->rbAoc->click();
    EXPECT_TRUE(f->rbAoc->isChecked());
    EXPECT_FALSE(f->rbAoa->isChecked());
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 4);
    EXPECT_EQ(Etude(id, "RESULTAT").toInt(), 1);
    EXPECT_EQ(ecoute.recus, QList<qintptr>{id});

    // The AOB: restrictions from its dialog, shown in its memo (from 2016).
    {
        // The click on the AOB waits for the dialog's answer, so the handler has to be installed
        // first. It lasts as long as this block.
        ScopedModalHandler dialogue(Restriction(6, true));
        f->rbAob->click();
    }
    EXPECT_TRUE(f->rbAob->isChecked());
    EXPECT_FALSE(f->rbAoc->isChecked());
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 2);
    EXPECT_EQ(Etude(id, "RESTRICTION1_FORMESECTION").toInt(), 6);
    EXPECT_TRUE(f->PanAOB->isVisible());
    EXPECT_FALSE(f->ccbRestriction->isVisible());
    EXPECT_EQ(f->memAOB->toPlainText().trimmed(), QStringLiteral("Professionnel de qualification"));
    // A cancelled dialog leaves the AOB as stored.
    {
        // The 1 is never ticked: with false the handler cancels before it reaches the check boxes.
        // The stored 6 must remain.
        ScopedModalHandler dialogue(Restriction(1, false));
        f->rbAob->click();
    }
    EXPECT_EQ(Etude(id, "RESTRICTION1_FORMESECTION").toInt(), 6);
    EXPECT_TRUE(f->rbAob->isChecked());

    // Delete: refused, nothing changes; accepted, the decision is erased.
    {
        ScriptedMessageResponder boites{MessageAnswer::No};
        Supprime(f->rbAob);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("Voulez-vous effacer les résultats de cet élève pour l'année affichée ?"));
    }
    // After "No" the row is still the AOB's, which also makes sure that the erasing below starts
    // from a stored decision.
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 2);
    const int messages = ecoute.recus.size();
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        Supprime(f->rbAob);
    }
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 0);
    EXPECT_EQ(Etude(id, "RESULTAT").toInt(), 0);
    EXPECT_TRUE(Etude(id, "RESTRICTION1").toString().isEmpty());
    // Erasing a decision has to clear its restrictions too, text and number, or they would come
    // back with the next AOB.
    EXPECT_EQ(Etude(id, "RESTRICTION1_FORMESECTION").toInt(), 0);
    EXPECT_FALSE(f->rbAob->isChecked());
    EXPECT_FALSE(f->PanAOB->isVisible());
    EXPECT_EQ(ecoute.recus.size(), messages + 1);
    // The pupil object in memory has to follow the row, since the window shows the pupil from it
    // without reading the table again.
    EXPECT_EQ(f->EleveCourant->GetEtude().TYPE_RESULTAT, 0);
}

TEST_F(DecisionPanel, ARefusedWriteLeavesTheStoredDecisionShown)
{
    int id = 0;
    TFrmBulletinEleve *f = OuvrePremier("3G", id);
    ASSERT_NE(f, nullptr);
    f->rbAoa->click();
    ASSERT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 1);
    // A user without the change right.
    ASSERT_TRUE(CurrentUser.SessionOuverte);
    // Taken away after the AOA is stored, so there is a decision to fall back on, and given back
    // before the checks.
    CurrentUser.DroitModification = false;
    {
        // Three answers are ready because the number of boxes is not what is tested; the text of
        // the first one is.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
        f->rbAoc->click();
        ASSERT_FALSE(boites.Shown().isEmpty());
        EXPECT_TRUE(boites.Shown()[0].text.contains(
            QStringLiteral("Vous n'êtes pas autorisé à faire cette action.")));
    }
    CurrentUser.DroitModification = true;
    EXPECT_EQ(Etude(id, "TYPE_RESULTAT").toInt(), 1);
    // Clicking the AOC unchecked the AOA at once, before the write was refused. The window must
    // show the stored decision again, not the one clicked.
    EXPECT_TRUE(f->rbAoa->isChecked());
    EXPECT_FALSE(f->rbAoc->isChecked());
}

TEST_F(DecisionPanel, UnderReserveOnlyWithItsFourDecisions)
{
    const QList<int> troisieme = DeLaClasse("3G"), sixieme = DeLaClasse("6G");
    ASSERT_FALSE(troisieme.isEmpty());
    ASSERT_FALSE(sixieme.isEmpty());
    Ouvre();
    TFrmBulletinEleve *f = Deliberation(troisieme[0]);
    ASSERT_NE(f, nullptr);
    const int id = troisieme[0];

    // No decision, then the ajournement: the box does not stay ticked.
    f->cbSousReserve->click();
    // The click ticks the box first; the window then unticks it because there is no decision it
    // could go with.
    EXPECT_FALSE(f->cbSousReserve->isChecked());
    f->rbAjourne->click();
    f->cbSousReserve->click();
    EXPECT_FALSE(f->cbSousReserve->isChecked());
    // Both NULL and 0 count as not set here, as nothing may have been written at all.
    EXPECT_TRUE(Etude(id, "FLG_SOUS_RESERVE").isNull() || Etude(id, "FLG_SOUS_RESERVE").toInt() == 0);

    // The AOB is not in this loop, since its click opens a dialog that would need a handler. Each
    // pass ends with the box unticked, so the next decision starts clean.
    for (QRadioButton *b : {f->rbAoa, f->rbAoc}) {
        SCOPED_TRACE(b->objectName().toStdString());
        b->click();
        f->cbSousReserve->click();
        EXPECT_TRUE(f->cbSousReserve->isChecked());
        EXPECT_EQ(Etude(id, "FLG_SOUS_RESERVE").toInt(), 1);
        f->cbSousReserve->click();
        // Unticking stores NULL and not 0, so a query for pupils without reserve has to allow for
        // it.
        EXPECT_TRUE(Etude(id, "FLG_SOUS_RESERVE").isNull());
    }
    // The C3D of a sixth year.
    Montre(f, sixieme[0]);
    f->rbC3D->click();
    EXPECT_EQ(Etude(sixieme[0], "TYPE_RESULTAT").toInt(), 13);
    f->cbSousReserve->click();
    EXPECT_EQ(Etude(sixieme[0], "FLG_SOUS_RESERVE").toInt(), 1);
    // Shown again with the pupil.
    Montre(f, troisieme[0]);
    // The flag belongs to the pupil: the third year's was cleared by the loop, while the sixth
    // year's stays ticked through the move there and back.
    EXPECT_FALSE(f->cbSousReserve->isChecked());
    Montre(f, sixieme[0]);
    EXPECT_TRUE(f->cbSousReserve->isChecked());
    EXPECT_TRUE(f->rbC3D->isChecked());
}

// Before 2016 an AOB takes its restrictions from the combo and the
// council's advice from a line, both stored with it.
class DecisionPanelAvant2016 : private SchemasDecision, public ::testing::Test
{
protected:
    // The year 2015 is given to the school, to GlobalParams.ANNEE and to TEcole alike; if one
    // differed, the window could apply the rules from 2016 on or find no row.
    DecisionPanelAvant2016() : school(BuildSchoolFixture({24, 0, 2015}))
    {
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = 2015;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2015, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    // Declared so that the school model goes first at the end, while the data module it was read
    // from still exists.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(DecisionPanelAvant2016, TheRestrictionComboAndTheAdvice)
{
    TEleve *eleve = nullptr;
    // No break, so the last present pupil of 3G is kept. Pupils that the model does not know or
    // that have no class are passed over.
    for (int id : school.studentIds)
        if (TEleve *e = ecole->GetEleveById(id);
            e && e->Classe && e->Classe->ClasseCode == QLatin1String("3G") && !school.leftIds.contains(id))
            eleve = e;
    ASSERT_NE(eleve, nullptr);
    const auto etude = [&](const char *colonne) { return EtudeAnnee(eleve->ELEVE_ID, 2015, colonne); };
    TFrmBulletinEleve f;
    f.InitBulletin(ecole.get(), true, 1, nullptr, -1, eleve, false);
    ASSERT_FALSE(f.PanResultat->isHidden());
    {
        // Validates with nothing ticked, so that the restrictions come from the combo alone.
        ScopedModalHandler dialogue(Restriction(0, true));
        f.rbAob->click();
    }
    EXPECT_EQ(etude("TYPE_RESULTAT").toInt(), 2);
    EXPECT_FALSE(f.ccbRestriction->isHidden());
    EXPECT_FALSE(f.edConseil->isHidden());
    EXPECT_TRUE(f.PanAOB->isHidden());
    ASSERT_EQ(f.ccbRestriction->count(), 6);
    f.ccbRestriction->SetChecked(3, true);
    f.ccbRestriction->SetChecked(5, true);
    // The ticked labels are stored as one text, joined by a comma and a space in the combo's
    // order. Each tick writes the whole text again.
    EXPECT_EQ(etude("RESTRICTIONS").toString(),
              QStringLiteral("Technique de qualification, Professionnel de qualification"));
    f.edConseil->setText(QStringLiteral("Une option technique"));
    // setText does not emit editingFinished, which Qt sends when the user leaves the line or
    // presses Enter; without it the advice would not be stored.
    Q_EMIT f.edConseil->editingFinished();
    EXPECT_EQ(etude("CONSEIL").toString(), QStringLiteral("Une option technique"));
    // Storing the advice must leave the decision as it was, since both are in the same row.
    EXPECT_EQ(etude("TYPE_RESULTAT").toInt(), 2);

    // Shown from the stored row in another window.
    {
        // A second window has no state of its own from the clicks above, so what it shows must
        // come from what was stored.
        TFrmBulletinEleve g;
        g.InitBulletin(ecole.get(), true, 1, nullptr, -1, eleve, false);
        EXPECT_TRUE(g.rbAob->isChecked());
        EXPECT_EQ(g.ccbRestriction->CheckedTexts(),
                  (QStringList{QStringLiteral("Technique de qualification"),
                               QStringLiteral("Professionnel de qualification")}));
        EXPECT_EQ(g.edConseil->text(), QStringLiteral("Une option technique"));
        EXPECT_FALSE(g.edConseil->isHidden());
    }

    // The AOA leaves no restriction behind.
    f.rbAoa->click();
    EXPECT_EQ(etude("TYPE_RESULTAT").toInt(), 1);
    // The restrictions go with the AOB, and the combo is hidden again, so the text cannot be
    // changed under a decision that has none.
    EXPECT_TRUE(etude("RESTRICTIONS").toString().isEmpty());
    EXPECT_TRUE(f.ccbRestriction->isHidden());
}

TEST_F(DecisionPanel, Screenshot)
{
    int id = 0;
    TFrmBulletinEleve *f = OuvrePremier("1G", id);
    ASSERT_NE(f, nullptr);
    f->BoutonDecision(1)->click();
    f->ccbFormeSection->SetChecked(0, true);
    // Lets pending layout and paint events run, so that the annex and the combo for forms and
    // sections are drawn before the capture. The picture itself is not compared with anything.
    QApplication::processEvents();
    ouverturebulletin::CaptureEcran(*main, QStringLiteral("bulletin_deliberation_decision"));
}

} // namespace decisionpaneltest
