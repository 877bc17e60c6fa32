// The DASPA card window over one newly arrived pupil: the first edit that
// creates the card, the choice grids, dates not given, the start period and
// the school periods, the integrations, the competences of a DASPA period
// with their read-only periods, the successes of the subject chosen by the
// staff, the period comments, the teacher's restrictions per pupil, the
// generation-4 teacher leaving and the trees rebuilt.

#include "pedagogy/ui/Frm_BulletinDASPA.h"

#include "absences/AbsencesSchema.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinDASPA.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/ui/Frm_CompetencesProfesseurs.h"
#include "pedagogy/ui/ImpressionDaspa.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "platform/ui/WizardPages.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "students/ui/Frm_IntegrationClasse.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

constexpr int kAnneeFenDaspa = 2024;
constexpr int kFrancaisFenDaspa = 9701;
constexpr int kMathFenDaspa = 9702;
constexpr int kLireFenDaspa = 501;
constexpr int kEcrireFenDaspa = 502;

TDateTime JourFenDaspa(int a, int m, int j)
{
    return TDateTime::FromDate(QDate(a, m, j));
}

class FenetreDaspa : public ::testing::Test
{
protected:
    FenetreDaspa()
    {
        using namespace BulletinsBuilder;
        // The schemas are registered before the data module is created, because its tables are
        // made from what is registered by then.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 12, .year = kAnneeFenDaspa});
        // Saved before the lines below change the parameters; the destructor puts this copy back,
        // also after tests that change OLDBULPROF or DASPA_EXP themselves.
        params = GlobalParams;
        GlobalParams.ANNEE = kAnneeFenDaspa;
        GlobalParams.OLDBULPROF = 1;
        GlobalParams.DASPA_EXP = true;
        // The day lies in the first school period of 2024, which runs from 1 September to 20
        // December. The tests that expect a preselected period depend on it.
        Clock::SetFixed(JourFenDaspa(2024, 10, 15));
        const EleveGrille premier = PremierEleveGeneral(kAnneeFenDaspa);
        eleveId = premier.eleveId;
        // The pupil in the reception class.
        ExecSql(QStringLiteral(
                    "INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) SELECT "
                    "'DASPA', DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT FROM CLASSE WHERE CLASSE_CODE = '%1' "
                    "AND NOT EXISTS (SELECT 1 FROM CLASSE WHERE CLASSE_CODE = 'DASPA')")
                    .arg(premier.classe));
        // The SELECT on CLASSE only serves to supply one row of constants: without the DASPA class
        // nothing is inserted, and the NOT EXISTS prevents a second copy of the grid.
        ExecSql(QStringLiteral(
            "INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF, LIBELLE_OFFICIEL) SELECT "
            "'DASPA', 'DASPA', 'DASPA', 'DASPA' FROM CLASSE WHERE CLASSE_CODE = 'DASPA' AND NOT "
            "EXISTS (SELECT 1 FROM GRILLE WHERE CLASSE_CODE = 'DASPA' AND GRILLE_CODE = 'DASPA')"));
        // Only the studies of this school year move to DASPA. The other pupils stay in their own
        // classes, which the tests use for a pupil outside DASPA.
        ExecSql(QStringLiteral(
                    "UPDATE ETUDES SET CLASSE_CODE = 'DASPA', GRILLE_CODE = 'DASPA' WHERE ELEVE_ID = %1 "
                    "AND ANNEE_SCOLAIRE = %2")
                    .arg(eleveId)
                    .arg(kAnneeFenDaspa));
        InsereMatiere({kFrancaisFenDaspa, QStringLiteral("Français")});
        InsereMatiere({kMathFenDaspa, QStringLiteral("Mathématique")});
        InsereMatieresClasse(QStringLiteral("DASPA"), QStringLiteral("DASPA"), kAnneeFenDaspa,
                             {{9711, kFrancaisFenDaspa, 1}, {9712, kMathFenDaspa, 2}});
        // The three periods of model 308 are the school periods to which the six DASPA periods are
        // later linked.
        InsereModele({308, QStringLiteral("DASPA"), 0, TroisPeriodes(kAnneeFenDaspa)});
        // Last year's periods and another class definition of the model
        // with other dates: one entry per year and period all the same.
        Definition(9001, 2023, 0);
        Definition(9002, 2024, 3);
        {
            // This school has its own block so that it is saved and destroyed before the one used
            // by the tests is created; that one then reads the stored definition.
            TEcole e(QStringLiteral("0"), kAnneeFenDaspa, QString(), false, TDateTime(), std::nullopt, false);
            TClassesBulletins *definitions = e.GetClassesBulletins();
            definitions->CreeDepuisModele(QStringLiteral("DASPA"), QStringLiteral("DASPA"),
                                          e.GetModelesBulletins()->FindById(308));
            EXPECT_TRUE(definitions->Save());
        }
        // Both competences belong to French and to the first teacher of the fixture, the one whom
        // the competence tests pass to the window. The labels are placed between quotes as they
        // are, so they must not contain an apostrophe.
        for (const auto &[id, libelle] : {std::pair{kLireFenDaspa, "Lire un texte court"},
                                          std::pair{kEcrireFenDaspa, "Écrire une phrase"}})
            ExecSql(QStringLiteral(
                        "INSERT INTO COMPETENCE_GENERALE (COMPETENCE_GENERALE_ID, MATIERE_ID, LIBELLE, "
                        "PROFESSEUR_ID) VALUES (%1, %2, '%3', %4)")
                        .arg(id)
                        .arg(kFrancaisFenDaspa)
                        .arg(QString::fromUtf8(libelle))
                        .arg(school.teacherIds.at(0)));
        // Created last, once every row above is stored.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeFenDaspa, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // The window is destroyed first because it was given a raw pointer to the school. The school
    // follows while the data module, a member destroyed after this body, still exists.
    ~FenetreDaspa() override
    {
        f.reset();
        ecole.reset();
        GlobalParams = params;
        Clock::Reset();
    }

    // Adds a class definition of model 308 whose periods are narrowed by decalage days at both
    // ends. With 3, a period from 1 September to 20 December is stored as 4 September to 17
    // December; with 0 the model's dates are kept.
    static void Definition(int id, int annee, int decalage)
    {
        ExecSql(
            QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
                           "ANNEESCOLAIRE) VALUES (%1, '1G', 'AUTRE', 308, %2)")
                .arg(id)
                .arg(annee));
        for (const BulletinsBuilder::PeriodeModele &p : BulletinsBuilder::TroisPeriodes(annee))
            ExecSql(QStringLiteral(
                        "INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, DATE_DEBUT, "
                        "DATE_FIN) VALUES (%1, %2, '%3 00:00:00', '%4 00:00:00')")
                        .arg(id)
                        .arg(p.numero)
                        .arg(p.debut.addDays(decalage).toString(Qt::ISODate),
                             p.fin.addDays(-decalage).toString(Qt::ISODate)));
    }

    // A card stored with a start period and its links.
    void Carte(int depart, std::initializer_list<std::pair<int, TPlaceDaspa>> liens)
    {
        TBulletinDASPA b(eleveId);
        TDetailDASPA *c = b.GetDetail();
        c->NUM_PERIODE_DEPART = depart;
        // DASPA periods count from 1 and the array from 0: {3, {2024, 1}} fills P[2] with the
        // first period of 2024. Periods that are not given keep what GetDetail returned.
        for (const auto &[k, p] : liens)
            c->P[k - 1] = p;
        b.Add(c);
        // A failed ASSERT leaves only this helper, not the test that called it: the failure is
        // recorded and the test goes on.
        ASSERT_TRUE(b.Save());
    }

    // Gives the pupil a French competence in a DASPA period, numbered from 1 to 6, not in a school
    // period. An empty result is stored as NULL, which means that the competence was given but not
    // yet evaluated.
    static void Resultat(int id, int competence, int periode, const char *resultat, int eleve)
    {
        ExecSql(QStringLiteral(
                    "INSERT INTO COMPETENCE_ELEVE (COMPETENCE_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                    "MATIERE_ID, COMPETENCE_GENERALE_ID, PERIODE_NUM, RESULTAT) VALUES (%1, %2, %3, %4, %5, "
                    "%6, %7)")
                    .arg(id)
                    .arg(eleve)
                    .arg(kAnneeFenDaspa)
                    .arg(kFrancaisFenDaspa)
                    .arg(competence)
                    .arg(periode)
                    .arg(*resultat ? QStringLiteral("'%1'").arg(QLatin1String(resultat))
                                   : QStringLiteral("NULL")));
    }

    // The reference stays valid until the next call or the end of the test, as f owns the window.
    // No pupil is passed, so the window opens on the page asking to choose one. The defaults open
    // it for the staff; a teacher needs professeur, prof and matiere.
    TFrmBulletinDASPA &Ouvre(bool professeur = false, TProfesseur *prof = nullptr,
                             TMatiere *matiere = nullptr)
    {
        f = std::make_unique<TFrmBulletinDASPA>();
        f->resize(1100, 760);
        f->InitForPupil(ecole.get(), professeur, prof, matiere, nullptr);
        f->show();
        return *f;
    }

    // Gives the window the pupil and his class in one message, handled before the call returns, so
    // checks may follow at once. For a null pupil the class is null too.
    void Selectionne(TEleve *eleve)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                         TWindowMessage::FromPointer(eleve ? eleve->Classe : nullptr));
        QCoreApplication::sendEvent(f.get(), &m);
    }

    TEleve *Eleve() const { return ecole->GetEleveById(eleveId); }

    // Reads the stored card and not the window, so a check on it proves the save. Without a card
    // the value is invalid, while an empty column of an existing card is null; the first test uses
    // both cases.
    QVariant Colonne(const char *colonne) const
    {
        return FirstValue(QStringLiteral("SELECT %1 FROM BULLETIN_DASPA WHERE ELEVE_ID = %2")
                              .arg(QLatin1String(colonne))
                              .arg(eleveId));
    }

    // The period is not part of the condition, so this is only meaningful while the pupil has a
    // single row for the competence. A missing result and an empty one both come back as an empty
    // string.
    QString Stocke(int competence) const
    {
        return FirstValue(QStringLiteral("SELECT COALESCE(RESULTAT, '') FROM COMPETENCE_ELEVE WHERE "
                                         "COMPETENCE_GENERALE_ID = %1 AND ELEVE_ID = %2")
                              .arg(competence)
                              .arg(eleveId))
            .toString();
    }

    // The text fields are saved when they lose the focus. Sending the event directly gives the
    // same effect without the window having to be active, which a test run cannot count on.
    static void Quitte(QWidget *w)
    {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(w, &out);
    }

    // The key goes straight to the widget, whichever widget has the focus.
    static void Touche(QWidget *w, int key)
    {
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &k);
    }

    void Capture(const QString &nom)
    {
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        f->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
    }

    TQuioGlobalParams params;
    // Declared before the school and the window, so it is destroyed after them.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmBulletinDASPA> f;
    int eleveId = 0;
};

} // namespace

TEST_F(FenetreDaspa, TheFirstEditCreatesTheCardWithEveryValueShown)
{
    ScriptedMessageResponder boxes;
    TFrmBulletinDASPA &w = Ouvre();
    // Opening without a pupil shows the page asking for one, whatever else the window has
    // prepared.
    EXPECT_EQ(w.Pages->currentWidget(), w.TabChoisirEleve);
    EXPECT_TRUE(w.PanWarning->isHidden()); // DASPA_EXP on: no pilot's warning
    Selectionne(Eleve());
    EXPECT_EQ(w.Pages->currentWidget(), w.TabDiagnosticInitial);
    EXPECT_EQ(w.lblBanniere->text(), QStringLiteral("Bulletin DASPA"));
    EXPECT_TRUE(w.lblNom->text().startsWith(Eleve()->GetNomMajuscule()));
    EXPECT_EQ(w.lblAvertissement->text(),
              QStringLiteral("Veuillez indiquer la période d'évaluation initiale de l'élève dans l'onglet "
                             "\"Parcours DASPA\""));
    EXPECT_FALSE(w.cmbPeriode->isEnabled());
    EXPECT_EQ(w.cmbPeriodeInitiale->currentIndex(), 0);
    // Two years of three periods, the second definition's dates joined.
    ASSERT_EQ(w.cmbListePeriodeDaspaEcole->count(), 6);
    // The list runs from the older year to the newer, so index 3 is the first period of 2024. It
    // shows the model's full dates, not the 4 September and 17 December of the narrowed
    // definition.
    EXPECT_EQ(w.cmbListePeriodeDaspaEcole->itemText(3),
              QStringLiteral("du 1 septembre 2024 au 20 décembre 2024"));
    EXPECT_FALSE(IsPickerDateGiven(w.dtDiagnostic));
    EXPECT_TRUE(w.dtDiagnostic->text().trimmed().isEmpty());
    // Selecting a pupil writes nothing: there is no row yet, hence an invalid value and not a null
    // one.
    EXPECT_FALSE(Colonne("BULLETIN_DASPA_ID").isValid());

    // The first edit: a level of French.
    w.ChoiceGridPress(w.grdNiveauFrancais, 1, 4);
    EXPECT_EQ(Colonne("NIVEAU_FRANCAIS_PRODUCT_ORALE").toInt(), 4);
    // The creation stores the whole card, so fields not yet touched already have their value:
    // level 0 here, and no date below.
    EXPECT_EQ(Colonne("NIVEAU_FRANCAIS_RECEPT_ORALE").toInt(), 0);
    EXPECT_TRUE(Colonne("DATE_DIAGNOSTIC").isNull());
    w.edLangue1->setText(QStringLiteral("Arabe"));
    Quitte(w.edLangue1);
    // Yes is stored as 1 and No as 2, so an answer of No can be told from 0. Yes also opens the
    // panel for the last class attended abroad.
    w.rbOui->click();
    // isVisibleTo asks whether the panel would show if the window did, so the check holds although
    // the panel may lie on a page that is not in front.
    EXPECT_TRUE(w.PanAncienneClasse->isVisibleTo(&w));
    w.edDerniereClassePays->setText(QStringLiteral("5e primaire, Syrie"));
    Quitte(w.edDerniereClassePays);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_DASPA")).toInt(), 1);
    EXPECT_EQ(Colonne("LANGUE1").toString(), QStringLiteral("Arabe"));
    EXPECT_EQ(Colonne("FLG_SCOLARITE_ANTERIEURE").toInt(), 1);
    EXPECT_EQ(Colonne("DERNIERE_CLASSE_PAYS").toString(), QStringLiteral("5e primaire, Syrie"));
    EXPECT_EQ(Colonne("NIVEAU_FRANCAIS_PRODUCT_ORALE").toInt(), 4);
    // Going back to No does more than hide the panel: the class typed in it is removed from the
    // stored card as well.
    w.rbNon->click();
    EXPECT_FALSE(w.PanAncienneClasse->isVisibleTo(&w));
    EXPECT_EQ(Colonne("FLG_SCOLARITE_ANTERIEURE").toInt(), 2);
    EXPECT_TRUE(Colonne("DERNIERE_CLASSE_PAYS").toString().isEmpty());

    // The choice grids: another cell moves the check, the checked one clears it.
    const struct
    {
        QTableWidget *grille;
        int ligne, colonne;
        const char *champ;
        int niveau;
    } presses[] = {
        {w.grdMaitriseCodeEcrit, 4, 2, "NIVEAU_ECRIT_CURSIVE", 2},
        {w.grdMaitriseCodeEcrit, 4, 3, "NIVEAU_ECRIT_CURSIVE", 3},
        {w.grdMaitriseCodeEcrit, 4, 3, "NIVEAU_ECRIT_CURSIVE", 0},
        {w.grdMathematique, 1, 1, "NIVEAU_MATH_CALCULER", 1},
        {w.grdNiveauFrancais, 1, 6, "NIVEAU_FRANCAIS_PRODUCT_ORALE", 6},
        {w.grdNiveauFrancais, 1, 6, "NIVEAU_FRANCAIS_PRODUCT_ORALE", 0},
    };
    // The presses build on each other and their order matters: column 2, then 3 moves the check,
    // then 3 again clears it. The last two start from the level 4 stored above, go to 6 and then
    // to 0.
    for (const auto &p : presses) {
        SCOPED_TRACE(p.champ);
        w.ChoiceGridPress(p.grille, p.ligne, p.colonne);
        EXPECT_EQ(Colonne(p.champ).toInt(), p.niveau);
        int coches = 0;
        // Column 0 holds the row's title, so counting starts at 1. Counting every checked cell
        // also catches a former check left behind when the new one is set.
        for (int c = 1; c < p.grille->columnCount(); ++c)
            coches += p.grille->item(p.ligne, c)->text() == QLatin1String("1");
        EXPECT_EQ(coches, p.niveau ? 1 : 0);
    }
    // Setting the item's text is enough to save this free cell; no focus change is needed.
    w.grdHabileteMath->item(2, 1)->setText(QStringLiteral("N.E."));
    EXPECT_EQ(Colonne("HABILETE_MATH_TRAIT_DONNEES").toString(), QStringLiteral("N.E."));

    // A date given, then Delete: not given again and saved as none.
    w.dtDiagnostic->setDate(QDate(2024, 9, 16));
    EXPECT_TRUE(IsPickerDateGiven(w.dtDiagnostic));
    EXPECT_EQ(w.dtDiagnostic->text(), QStringLiteral("16/09/2024"));
    EXPECT_EQ(Colonne("DATE_DIAGNOSTIC").toDateTime().date(), QDate(2024, 9, 16));
    Touche(w.dtDiagnostic, Qt::Key_Delete);
    EXPECT_FALSE(IsPickerDateGiven(w.dtDiagnostic));
    EXPECT_TRUE(w.dtDiagnostic->text().trimmed().isEmpty());
    EXPECT_TRUE(Colonne("DATE_DIAGNOSTIC").isNull());
    // A second date is saved while the diagnostic date is empty, and the language is read again
    // below, to show that later saves do not lose earlier fields.
    w.dtDateSortieDispositif->setDate(QDate(2025, 6, 27));
    EXPECT_EQ(Colonne("DATE_SORTIE_DASPA").toDateTime().date(), QDate(2025, 6, 27));
    EXPECT_EQ(Colonne("LANGUE1").toString(), QStringLiteral("Arabe"));
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // A second pupil without a card shows empty tabs again.
    TEleve *autre = ecole->GetEleveById(school.studentIds.at(school.studentIds.at(0) == eleveId ? 1 : 0));
    // The answer must be scripted before the selection, because the box appears while the message
    // is being handled.
    boxes.Script(MessageAnswer::Ok); // his grid has no report-card model
    Selectionne(autre);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Error);
    EXPECT_TRUE(w.edLangue1->text().isEmpty());
    EXPECT_FALSE(IsPickerDateGiven(w.dtDateSortieDispositif));
    EXPECT_EQ(w.cmbPeriodeInitiale->currentIndex(), 0);
}

TEST_F(FenetreDaspa, ThePilotWarningOnlyWhileTheExperimentalCardIsOff)
{
    ScriptedMessageResponder boxes;
    GlobalParams.DASPA_EXP = false;
    TFrmBulletinDASPA &w = Ouvre();
    EXPECT_FALSE(w.PanWarning->isHidden());
    EXPECT_EQ(
        w.lblAvertissement->text(),
        QStringLiteral(
            "Le bulletin expérimental n'est pas activé. Veuillez activer le paramètre dans ZAVEZUZID."));
    GlobalParams.DASPA_EXP = true;
    // This window is only constructed, neither initialised nor shown, so the check concerns its
    // state straight after construction.
    TFrmBulletinDASPA autre;
    EXPECT_TRUE(autre.PanWarning->isHidden());
    EXPECT_TRUE(autre.lblAvertissement->text().isEmpty());
}

TEST_F(FenetreDaspa, TheStartPeriodAndTheSchoolPeriodLinkTheDaspaPeriods)
{
    ScriptedMessageResponder boxes;
    TFrmBulletinDASPA &w = Ouvre();
    Selectionne(Eleve());
    w.TabVue->setCurrentIndex(2);
    EXPECT_EQ(w.Pages->currentWidget(), w.TabParcoursDASPA);
    // Index 0 stands for no start period, so the index is the period's number: 3 stores 3.
    w.cmbPeriodeInitiale->setCurrentIndex(3);
    EXPECT_EQ(Colonne("NUM_PERIODE_DEPART").toInt(), 3);
    EXPECT_EQ(w.lblAvertissement->text(),
              QStringLiteral("Veuillez préciser les dates de la période d'évaluation initiale dans l'onglet "
                             "\"Parcours DASPA\""));
    w.cmbListePeriodeDaspaEcole->setCurrentIndex(1);
    // The list counts from 0, so index 1 is period 2 of 2023, linked to start period 3. The next
    // ones follow in order: DASPA 4 gets index 2 (2023, period 3), DASPA 5 index 3 (2024, period
    // 1) and DASPA 6 index 4 (2024, period 2). DASPA 1 and 2 precede the start and stay at 0.
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const int annee = Colonne(QStringLiteral("P%1_ANNEE").arg(k).toLatin1().constData()).toInt();
        const int periode = Colonne(QStringLiteral("P%1_NUM_PERIODE").arg(k).toLatin1().constData()).toInt();
        const int attendue = k >= 3 ? k - 2 : -1; // school periods 2 to 5 of the list
        EXPECT_EQ(annee, attendue < 0 ? 0 : 2023 + attendue / 3);
        EXPECT_EQ(periode, attendue < 0 ? 0 : attendue % 3 + 1);
    }
    EXPECT_EQ(w.cmbListePeriodeDaspaEcole->currentIndex(), 1);
    EXPECT_TRUE(w.lblAvertissement->text().isEmpty());
    EXPECT_TRUE(w.cmbPeriode->isEnabled());
    ASSERT_EQ(w.cmbPeriode->count(), 6);
    EXPECT_EQ(w.cmbPeriode->itemText(1), QStringLiteral("Période DASPA 2 (hors école)"));
    // DASPA 5 is linked to the first period of 2024, so its entry bears those dates, while periods
    // before the start are marked as outside the school.
    EXPECT_EQ(w.cmbPeriode->itemText(4), QStringLiteral("Période DASPA 5 ( 01/09/2024 au 20/12/2024 )"));
    EXPECT_EQ(w.cmbPeriode2->itemText(4), w.cmbPeriode->itemText(4));
    Capture(QStringLiteral("daspa_parcours.png"));

    // Results follow a new start period by the difference; one that would
    // leave period 6 is refused and the card shows what is stored.
    Resultat(801, kLireFenDaspa, 3, "4", eleveId);
    // Moving the start from 3 to 5 would add 2 to each result's period: the 3 would become 5, but
    // this 5 would become 7, past the sixth period. One such result is enough to refuse the whole
    // change.
    Resultat(802, kEcrireFenDaspa, 5, "", eleveId);
    boxes.Script(MessageAnswer::Ok);
    w.cmbPeriodeInitiale->setCurrentIndex(5);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Warning);
    // Both lists go back to the stored choice, so the window never shows a start period that was
    // not saved.
    EXPECT_EQ(w.cmbPeriodeInitiale->currentIndex(), 3);
    EXPECT_EQ(w.cmbListePeriodeDaspaEcole->currentIndex(), 1);
    EXPECT_EQ(Colonne("NUM_PERIODE_DEPART").toInt(), 3);
    EXPECT_EQ(Colonne("P3_ANNEE").toInt(), 2023);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT PERIODE_NUM FROM COMPETENCE_ELEVE WHERE COMPETENCE_ELEVE_ID = 802"))
            .toInt(),
        5);
    // A change of the start period unlinks every period.
    w.cmbPeriodeInitiale->setCurrentIndex(2);
    EXPECT_EQ(Colonne("NUM_PERIODE_DEPART").toInt(), 2);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT PERIODE_NUM FROM COMPETENCE_ELEVE WHERE COMPETENCE_ELEVE_ID = 801"))
            .toInt(),
        2);
    // With the links gone no school period is selected, and the warning asks for the dates again.
    EXPECT_EQ(w.cmbListePeriodeDaspaEcole->currentIndex(), -1);
    EXPECT_EQ(Colonne("P3_ANNEE").toInt(), 0);
    EXPECT_EQ(w.lblAvertissement->text(),
              QStringLiteral("Veuillez préciser les dates de la période d'évaluation initiale dans l'onglet "
                             "\"Parcours DASPA\""));
}

TEST_F(FenetreDaspa, IntegrationsAreAddedChangedAndTheLastOneRemoved)
{
    Carte(1, {{1, {2024, 1}}, {2, {2024, 2}}, {3, {2024, 3}}});
    // The two answers are used up in order by the two presses of Button3 near the end: the first
    // keeps the integration, the second removes it.
    ScriptedMessageResponder boxes({MessageAnswer::No, MessageAnswer::Yes});
    TFrmBulletinDASPA &w = Ouvre();
    Selectionne(Eleve());
    EXPECT_EQ(w.grdIntegration->rowCount(), 0);
    EXPECT_EQ(w.cmbPeriode3->currentIndex(), 0);
    EXPECT_EQ(w.grdPointsIntegration->rowCount(), 0); // not integrated
    EXPECT_FALSE(w.Button3->isEnabled());
    const QString site = Eleve()->GetEtude().CODE_IMPLANTATION;
    // Builds the answer to the integration dialog: it fills in the fields as a user would and
    // accepts. The class and the date are captured by value, because the handler outlives this
    // call and its parameters.
    const auto choisit = [&](const QString &classe, TDateTime date) {
        return ScopedModalHandler([&, classe, date](QDialog &d) {
            // The cast to a reference throws for another kind of dialog, so an unexpected one
            // cannot be accepted by mistake.
            auto &dialogue = dynamic_cast<TFrmIntegrationClasse &>(d);
            EXPECT_EQ(dialogue.Eleve, Eleve());
            dialogue.CodeImplantation = site;
            dialogue.CodeClasse = classe;
            dialogue.CodeGrille = classe;
            dialogue.SousClasse = QStringLiteral("A");
            dialogue.DateIntegration = date;
            return int(QDialog::Accepted);
        });
    };
    {
        // The inner block limits the handler to this one press, before another handler is
        // installed for the change.
        const ScopedModalHandler h = choisit(QStringLiteral("2G"), JourFenDaspa(2025, 1, 13));
        w.Button1Click();
    }
    ASSERT_EQ(w.grdIntegration->rowCount(), 1);
    EXPECT_EQ(w.grdIntegration->item(0, 0)->text(), QStringLiteral("13/01/2025"));
    EXPECT_EQ(w.grdIntegration->item(0, 2)->text(), QStringLiteral("2G A"));
    EXPECT_TRUE(w.Button3->isEnabled());
    // Integrated: his report card's lines of the period behind the list.
    w.cmbPeriode3->setCurrentIndex(1);
    w.cmbPeriode3->setCurrentIndex(0);
    ASSERT_EQ(w.grdPointsIntegration->rowCount(), 2);
    EXPECT_EQ(w.grdPointsIntegration->item(1, 0)->text(), QStringLiteral("Mathématique"));
    EXPECT_TRUE(w.grdPointsIntegration->item(1, 2)->text().endsWith(QStringLiteral(" h.)")));
    EXPECT_TRUE(w.grdPointsIntegration->item(1, 3)->text().isEmpty()); // no mark yet
    {
        const ScopedModalHandler h = choisit(QStringLiteral("3G"), JourFenDaspa(2025, 2, 3));
        // Button2 replaces the last integration instead of adding one, so the row count stays at 1
        // while the date and class change.
        w.Button2Click();
    }
    ASSERT_EQ(w.grdIntegration->rowCount(), 1);
    EXPECT_EQ(w.grdIntegration->item(0, 0)->text(), QStringLiteral("03/02/2025"));
    EXPECT_EQ(w.grdIntegration->item(0, 2)->text(), QStringLiteral("3G A"));

    // No keeps it; Yes removes the last integration only.
    w.Button3Click();
    // The first answer was No, so the row is still there for the second press.
    EXPECT_EQ(w.grdIntegration->rowCount(), 1);
    w.Button3Click();
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown().at(1).text,
              QStringLiteral("Confirmez-vous la suppression définitive de la dernière intégration ?"));
    EXPECT_EQ(w.grdIntegration->rowCount(), 0);
    EXPECT_FALSE(w.Button3->isEnabled());
    // The removal must leave the pupil enrolled: exactly one study row without an exit date
    // remains, in the DASPA class.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND DATE_SORTIE IS NULL "
                                  "AND CLASSE_CODE = 'DASPA'")
                       .arg(eleveId))
            .toInt(),
        1);
}

TEST_F(FenetreDaspa, CompetenceResultsOfTheTeacherInTheEditablePeriods)
{
    // Start period 2: DASPA 2 is last year's third period, 3 to 5 this year's.
    Carte(2, {{2, {2023, 3}}, {3, {2024, 1}}, {4, {2024, 2}}, {5, {2024, 3}}});
    // The 3 is a DASPA period, linked above to the first school period of 2024. One competence has
    // a result and the other has none, which gives a change and a first entry to try.
    Resultat(801, kLireFenDaspa, 3, "4", eleveId);
    Resultat(802, kEcrireFenDaspa, 3, "", eleveId);
    ScriptedMessageResponder boxes;
    TMatiere *francais = ecole->GetMatieres()->FindById(kFrancaisFenDaspa);
    TProfesseur *prof = ecole->GetProfesseurs()->FindById(school.teacherIds.at(0));
    TFrmBulletinDASPA &w = Ouvre();
    // The same window is initialised a second time, now as the teacher of French and with the
    // pupil given directly, so no selection message is needed.
    w.InitForPupil(ecole.get(), true, prof, francais, Eleve());
    EXPECT_EQ(w.Pages->currentWidget(), w.TabCompetenceEvaluee);
    EXPECT_TRUE(w.btnAjouteCompetence->isEnabled());
    // Today lies in this year's first period: DASPA period 3, on the three lists.
    EXPECT_EQ(w.cmbPeriode->currentIndex(), 2);
    EXPECT_EQ(w.cmbPeriode2->currentIndex(), 2);
    EXPECT_EQ(w.cmbPeriode3->currentIndex(), 2);
    EXPECT_FALSE(w.ResultatsLectureSeule());
    // A teacher sees only his own subject, whereas the staff see both subjects of the class.
    ASSERT_EQ(w.TreePIA->topLevelItemCount(), 1);
    QTreeWidgetItem *matiere = w.TreePIA->topLevelItem(0);
    EXPECT_EQ(matiere->text(0), QStringLiteral("Français"));
    ASSERT_EQ(matiere->childCount(), 2);
    QTreeWidgetItem *lire = matiere->child(0);
    QTreeWidgetItem *ecrire = matiere->child(1);
    // In the tree a result is written in the column of its own number: "4" stands in column 4, and
    // pressing column 3 proposes 3.
    EXPECT_EQ(TFrmBulletinDASPA::Cellule(lire, 4), QStringLiteral("4"));
    EXPECT_EQ(w.TreePIA->headerItem()->text(3), QStringLiteral("+/-"));
    Capture(QStringLiteral("daspa_competences.png"));

    // A change asks first: No keeps "+", Yes stores "+/-".
    boxes.Script(MessageAnswer::No);
    w.TreePIAMouseUp(lire, 3);
    // The row is looked up again so that the check after the refusal reads what the tree holds
    // now.
    lire = w.TreePIA->topLevelItem(0)->child(0);
    EXPECT_EQ(TFrmBulletinDASPA::Cellule(lire, 4), QStringLiteral("4"));
    EXPECT_EQ(Stocke(kLireFenDaspa), QStringLiteral("4"));
    w.TreePIAMouseUp(lire, 4); // the stored one: nothing asked
    // The number of boxes is still 1, which proves that pressing the stored result raised no
    // question.
    EXPECT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text,
              QStringLiteral("Confirmez-vous le changement de résultat de cet élève ?"));
    boxes.Script(MessageAnswer::Yes);
    w.TreePIAMouseUp(lire, 3);
    EXPECT_EQ(Stocke(kLireFenDaspa), QStringLiteral("3"));
    EXPECT_EQ(TFrmBulletinDASPA::Cellule(lire, 3), QStringLiteral("3"));
    EXPECT_TRUE(TFrmBulletinDASPA::Cellule(lire, 4).isEmpty());
    // A first result asks nothing.
    ecrire = w.TreePIA->topLevelItem(0)->child(1);
    w.TreePIAMouseUp(ecrire, 5);
    EXPECT_EQ(Stocke(kEcrireFenDaspa), QStringLiteral("5"));
    EXPECT_EQ(boxes.Shown().size(), 2);

    // Delete on an empty cell asks nothing; on the result it asks.
    ecrire = w.TreePIA->topLevelItem(0)->child(1);
    // Delete acts on the current column: column 2 of this row is empty, column 5 holds the result.
    w.TreePIA->setCurrentItem(ecrire, 2);
    w.TreePIAKeyDown(Qt::Key_Delete);
    EXPECT_EQ(boxes.Shown().size(), 2);
    boxes.Script(MessageAnswer::Yes);
    w.TreePIA->setCurrentItem(ecrire, 5);
    w.TreePIAKeyDown(Qt::Key_Delete);
    EXPECT_EQ(boxes.Shown().at(2).text, QStringLiteral("Confirmez-vous l'effacement de ce résultat ?"));
    // Only the result is erased. The competence stays given, as the count after the removal below
    // confirms: one row left out of two.
    EXPECT_TRUE(Stocke(kEcrireFenDaspa).isEmpty());

    // The period before the start and last year's are read-only.
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        // The three period lists are kept together: changing the second one must move the other
        // two.
        w.cmbPeriode2->setCurrentIndex(i);
        EXPECT_EQ(w.cmbPeriode->currentIndex(), i);
        EXPECT_EQ(w.cmbPeriode3->currentIndex(), i);
        EXPECT_TRUE(w.ResultatsLectureSeule());
        EXPECT_TRUE(w.memReussite->isReadOnly());
        EXPECT_TRUE(w.memComportementIndividuel->isReadOnly());
        boxes.Script(MessageAnswer::Ok);
        w.btnAjouteCompetenceClick();
        EXPECT_EQ(
            boxes.Shown().last().text,
            QStringLiteral("La période sélectionnée ne se trouve pas dans l'année scolaire en cours. Vous ne "
                           "pouvez donc pas y ajouter des compétences."));
    }

    // The wizard gets the school period behind the DASPA period.
    int periode = 0, annee = 0;
    // Replaces the wizard by a function that records its arguments. It captures local variables by
    // reference, so it is removed right after the press.
    DaspaHooks().AjouteCompetences = [&](TFrmBulletinDASPA &, TMatiere *m, TMatiere *, TEleve *e, int p,
                                         int a, TProfesseur *pr) {
        EXPECT_EQ(m, francais);
        EXPECT_EQ(e, Eleve());
        EXPECT_EQ(pr, prof);
        periode = p;
        annee = a;
    };
    w.cmbPeriode3->setCurrentIndex(3);
    EXPECT_FALSE(w.ResultatsLectureSeule());
    w.btnAjouteCompetenceClick();
    DaspaHooks().AjouteCompetences = nullptr;
    // DASPA period 4, at index 3, is linked to period 2 of 2024: the wizard receives 2 and not 4.
    EXPECT_EQ(periode, 2);
    EXPECT_EQ(annee, 2024);

    // Removing a given competence: none chosen, then after Yes.
    w.cmbPeriode->setCurrentIndex(2);
    // With no current row the button has nothing to remove and only shows a message.
    w.TreePIA->setCurrentItem(nullptr);
    boxes.Script(MessageAnswer::Ok);
    w.btnSupprimeCompetenceClick();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Veuillez séletionner une compétence dans la liste."));
    boxes.Script(MessageAnswer::Yes);
    w.TreePIA->setCurrentItem(w.TreePIA->topLevelItem(0)->child(0), 0);
    w.btnSupprimeCompetenceClick();
    // One of the two rows is gone from the table, and the tree loses the same line.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM COMPETENCE_ELEVE WHERE ELEVE_ID = %1").arg(eleveId))
            .toInt(),
        1);
    EXPECT_EQ(w.TreePIA->topLevelItem(0)->childCount(), 1);
    // Not integrated: no integration results.
    EXPECT_EQ(w.grdPointsIntegration->rowCount(), 0);
}

TEST_F(FenetreDaspa, StaffWriteSuccessesOfTheChosenSubjectAndThePeriodComments)
{
    Carte(1, {{1, {2024, 1}}, {2, {2024, 2}}, {3, {2024, 3}}});
    ScriptedMessageResponder boxes;
    TFrmBulletinDASPA &w = Ouvre();
    Selectionne(Eleve());
    EXPECT_FALSE(w.btnAjouteCompetence->isEnabled());
    EXPECT_EQ(w.cmbPeriode->currentIndex(), 0);
    // The staff see both subjects of the class, so they must first say to which one a text
    // belongs.
    ASSERT_EQ(w.TreePIA->topLevelItemCount(), 2);
    // No subject chosen: nothing to write to.
    EXPECT_TRUE(w.memReussite->isReadOnly());
    // Pressing column 0 of a subject's row chooses that subject and opens its text; it sets no
    // result.
    w.TreePIAMouseUp(w.TreePIA->topLevelItem(1), 0);
    EXPECT_EQ(w.MatiereChoisie(), ecole->GetMatieres()->FindById(kMathFenDaspa));
    EXPECT_FALSE(w.memReussite->isReadOnly());
    w.memReussite->setPlainText(QStringLiteral("Compte jusqu'à 100"));
    Quitte(w.memReussite);
    // The text is stored on the line of the school period linked to DASPA 1, under 9712, the id of
    // mathematics in the class and not the subject's own 9702.
    const QString ligne =
        QStringLiteral("SELECT REUSSITES FROM BULLETIN_ELEVE_MATIERE L, BULLETIN_ELEVE B WHERE "
                       "L.BULLETINID = B.BULLETINID AND B.ELEVEID = %1 AND L.PERIODE_NUM = 1 AND "
                       "L.MATIEREID = 9712")
            .arg(eleveId);
    EXPECT_EQ(FirstValue(ligne).toString(), QStringLiteral("Compte jusqu'à 100"));
    // The other subject shows its own line.
    w.TreePIAMouseUp(w.TreePIA->topLevelItem(0), 0);
    EXPECT_TRUE(w.memReussite->toPlainText().isEmpty());
    w.TreePIAMouseUp(w.TreePIA->topLevelItem(1), 0);
    EXPECT_EQ(w.memReussite->toPlainText(), QStringLiteral("Compte jusqu'à 100"));

    // Period comments, at most 255 characters, on the period behind the list.
    w.TabVue->setCurrentIndex(5);
    EXPECT_FALSE(w.memComportementIndividuel->isReadOnly());
    w.memComportementIndividuel->setPlainText(QString(300, QLatin1Char('x')));
    // The text is cut as soon as it is set, before any save: 45 of the 300 characters are dropped.
    EXPECT_EQ(w.memComportementIndividuel->toPlainText().size(), 255);
    w.memConseilClasse->setPlainText(QStringLiteral("Poursuivre la lecture"));
    // Only this field is left, yet both comments are expected in the table below.
    Quitte(w.memConseilClasse);
    const QString periode =
        QStringLiteral("SELECT %1 FROM BULLETIN_ELEVE_PERIODE P, BULLETIN_ELEVE B WHERE "
                       "P.BULLETINID = B.BULLETINID AND B.ELEVEID = %2 AND P.PERIODE_NUM = 1");
    EXPECT_EQ(FirstValue(periode.arg(QStringLiteral("REMARQUES_EDUCATEUR")).arg(eleveId)).toString().size(),
              255);
    // The two columns are joined, so the check passes whichever of them receives the class
    // council's comment.
    EXPECT_TRUE(
        FirstValue(periode
                       .arg(QStringLiteral(
                           "COALESCE(COMMENTAIRE_TITULAIRE1, '') || COALESCE(REMCOMPETTRANSVERS, '')"))
                       .arg(eleveId))
            .toString()
            .contains(QStringLiteral("Poursuivre la lecture")));
    // Period 2 has its own comments, still empty, and the return to period 1 shows the stored ones
    // again.
    w.cmbPeriode2->setCurrentIndex(1);
    EXPECT_TRUE(w.memConseilClasse->toPlainText().isEmpty());
    w.cmbPeriode2->setCurrentIndex(0);
    EXPECT_EQ(w.memConseilClasse->toPlainText(), QStringLiteral("Poursuivre la lecture"));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(FenetreDaspa, TeacherRestrictionsFollowEachPupilAndGenerationFourLeavesOutsideDaspa)
{
    ScriptedMessageResponder boxes;
    // A pupil whose titular is a teacher, and that teacher.
    TEleve *suivi = nullptr;
    TProfesseur *titulaire = nullptr;
    // The teacher is derived from the pupil: the first other pupil with a titular supplies both,
    // so one same teacher has a pupil who is his and one who is not.
    for (int id : school.studentIds)
        if (TEleve *e = ecole->GetEleveById(id); e && id != eleveId && e->GetTitulaire()) {
            suivi = e;
            titulaire = e->GetTitulaire();
            break;
        }
    ASSERT_NE(suivi, nullptr);
    TMatiere *francais = ecole->GetMatieres()->FindById(kFrancaisFenDaspa);
    TFrmBulletinDASPA &w = Ouvre();
    w.InitForPupil(ecole.get(), true, titulaire, francais, Eleve());
    // Not his pupil: the record and the comments are closed to him, the
    // pathway is not.
    EXPECT_TRUE(w.edLangue1->isReadOnly());
    EXPECT_TRUE(w.memNiveauAttribue->isReadOnly());
    EXPECT_FALSE(w.dtDiagnostic->isEnabled());
    EXPECT_FALSE(w.grdNiveauFrancais->isEnabled());
    EXPECT_FALSE(w.rbEquivalence->isEnabled());
    EXPECT_TRUE(w.memConseilClasse->isReadOnly());
    EXPECT_TRUE(w.cmbPeriodeInitiale->isEnabled());
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_TRUE(w.dtDateInscriptionDASPA->isEnabled());
    // His own pupil next: open again (his grid has no report-card model).
    boxes.Script(MessageAnswer::Ok);
    Selectionne(suivi);
    EXPECT_FALSE(w.edLangue1->isReadOnly());
    EXPECT_TRUE(w.dtDiagnostic->isEnabled());
    EXPECT_TRUE(w.grdNiveauFrancais->isEnabled());
    // Returning to the first pupil must close the fields again, which shows that the rights are
    // worked out at each selection and not only at opening.
    Selectionne(Eleve());
    EXPECT_TRUE(w.edLangue1->isReadOnly());

    // Generation 4: a pupil outside the DASPA class sends the teacher back.
    GlobalParams.OLDBULPROF = 4;
    int retours = 0;
    w.RetourEspace = [&retours] { ++retours; };
    Selectionne(suivi);
    // The window calls RetourEspace once and drops the pupil. The DASPA pupil selected afterwards
    // is accepted and calls nothing.
    EXPECT_EQ(retours, 1);
    EXPECT_EQ(w.Eleve(), nullptr);
    Selectionne(Eleve());
    EXPECT_EQ(retours, 1);
    EXPECT_EQ(w.Eleve(), Eleve());

    // 6058: everything is forgotten until the main window selects again.
    TWindowMessage arbres(MSG_ARBRES_RECONSTRUITS);
    QCoreApplication::sendEvent(&w, &arbres);
    EXPECT_EQ(w.Eleve(), nullptr);
    EXPECT_EQ(w.Professeur(), nullptr);
    EXPECT_EQ(w.Matiere(), nullptr);
    // Only the first selection of the other pupil raised the missing-model box; under generation 4
    // the teacher is sent back without it.
    EXPECT_EQ(boxes.Shown().size(), 1);
}

namespace {

// The card's printing and wizard as the program installs them, for one test.
struct CrochetsDaspaInstalles
{
    CrochetsDaspaInstalles() { ImpressionDaspa::RegisterDaspaHooks(); }
    // Every hook is emptied, so tests that run later find none installed.
    ~CrochetsDaspaInstalles() { DaspaHooks() = {}; }
};

// The printed complement counts absences: their tables are made with the
// school's.
class FenetreDaspaImpression : public FenetreDaspa
{
public:
    // Runs before the first fixture object of the suite is constructed, hence before the data
    // module creates its tables.
    static void SetUpTestSuite() { RegisterAbsencesSchema(); }
};

// The offers sent while it lives.
class OffresDaspa : public QObject
{
public:
    OffresDaspa() { RegisterMessageReceiver(this); }
    // Offers are kept by value, because the event received does not have to outlive its delivery.
    QList<TPrintOfferMessage> Offres;

protected:
    void customEvent(QEvent *event) override
    {
        // FromEvent gives null for any other event, which is then ignored.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
            TPrintOfferMessage copie;
            copie.ChooseClasses = o->ChooseClasses;
            copie.ChooseStudents = o->ChooseStudents;
            copie.ChoosePeriod = o->ChoosePeriod;
            copie.ChooseTeachers = o->ChooseTeachers;
            copie.SelectedId = o->SelectedId;
            copie.Reports = o->Reports;
            copie.Sender = o->Sender;
            Offres << copie;
        }
    }
};

// The texts of each previewed page; one list a preview.
struct ApercusFenDaspa
{
    ApercusFenDaspa()
    {
        // The handler captures this object, so it is removed in the destructor and must not
        // outlive it. Each page becomes one string of its texts joined by "|", and true is
        // returned for each preview.
        SetReportPreviewHandler([this](TReportDocument &d) {
            QStringList pages;
            for (const TReportPage &p : d.Pages()) {
                QStringList textes;
                for (const TPageItem &i : p.items)
                    if (i.kind == TPageItemKind::Text)
                        textes << i.text;
                pages << textes.join(QLatin1Char('|'));
            }
            Apercus << pages;
            return true;
        });
    }
    ~ApercusFenDaspa() { SetReportPreviewHandler({}); }
    QList<QStringList> Apercus;
};

} // namespace

TEST_F(FenetreDaspaImpression, DockedCardOffersTheSixteenReportsAndPrintsTheChosenPupil)
{
    Carte(1, {{1, {2024, 1}}, {2, {2024, 2}}, {3, {2024, 3}}});
    Resultat(801, kLireFenDaspa, 1, "4", eleveId);
    ScriptedMessageResponder boxes;
    // No dialog is expected here. If one opens it is reported by name and rejected, so the test
    // fails instead of waiting for an answer.
    ScopedModalHandler aucunDialogue([](QDialog &d) {
        ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    });
    GlobalsSnapshot globales;
    CrochetsDaspaInstalles crochets;
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    RegisterBulletinDaspaCommand();
    // Only the bit of this module is set in the mask, unlike a session opened with fifteen
    // modules.
    auto main = OuvreSessionPrincipale(QStringLiteral("DASPAIMP"), 1 << module, module, QSize(1300, 800));
    QTreeWidgetItem *noeud = SelectionneEleveArbre(main->tvArbreItm, eleveId, true);
    ASSERT_NE(noeud, nullptr);
    main->tvArbreItm->setCurrentItem(noeud);
    QCoreApplication::processEvents();
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnDASPA"));
    ASSERT_NE(commande, nullptr);
    commande->trigger();
    QCoreApplication::processEvents();
    auto *w = qobject_cast<TFrmBulletinDASPA *>(main->DockedForm());
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Eleve(), nullptr);
    // The session has its own school, so its pupil is another object than the fixture's: the ids
    // are compared, not the pointers.
    EXPECT_EQ(w->Eleve()->ELEVE_ID, eleveId);

    // The print button: the window offers its sixteen reports for its pupil.
    OffresDaspa offres;
    main->btnImprimer->click();
    ASSERT_EQ(offres.Offres.size(), 1);
    const TPrintOfferMessage &offre = offres.Offres.first();
    EXPECT_EQ(offre.Sender, w);
    EXPECT_EQ(offre.SelectedId, eleveId);
    EXPECT_EQ(offre.Reports, ImpressionDaspa::NomsRapports(*main->Ecole()));
    // An ASSERT, since the next line reads index 3 of the list.
    ASSERT_EQ(offre.Reports.size(), 16);
    EXPECT_EQ(offre.Reports.at(3), QStringLiteral("Bulletin complet période DASPA 1"));
    EXPECT_TRUE(offre.ChooseClasses);
    EXPECT_TRUE(offre.ChooseStudents);
    EXPECT_FALSE(offre.ChoosePeriod);
    EXPECT_FALSE(offre.ChooseTeachers);

    // "Bulletin complet période DASPA 1" for him: one preview of his four
    // sheets; the card he had none of is made for the competence sheet.
    ApercusFenDaspa apercus;
    TPrintChoiceMessage choix;
    // The index refers to the offered list: 3 is the complete card of DASPA period 1, as checked
    // above.
    choix.ReportIndex = 3;
    choix.Students = {QString::number(eleveId)};
    QCoreApplication::sendEvent(w, &choix);
    ASSERT_EQ(apercus.Apercus.size(), 1);
    const QStringList &pages = apercus.Apercus.first();
    // The four sheets take seven pages. The pupil's sheet begins on page 0; the competences are on
    // page 4, the comments of period 1 on page 5 and the end of the pathway on page 6.
    ASSERT_EQ(pages.size(), 7) << pages.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("FICHE ÉLÈVE")));
    EXPECT_TRUE(pages[0].contains(Eleve()->GetNomMajuscule()));
    EXPECT_TRUE(pages[4].contains(QStringLiteral("Lire un texte court")));
    EXPECT_TRUE(pages[5].contains(QStringLiteral("PERIODE 1 du ")));
    EXPECT_TRUE(pages[6].contains(QStringLiteral("FIN DE PARCOURS EN DASPA")));
    // The window's pupil keeps his card.
    EXPECT_EQ(w->Eleve()->ELEVE_ID, eleveId);

    // Nothing linked to DASPA period 4: nothing is previewed.
    choix.ReportIndex = 12;
    QCoreApplication::sendEvent(w, &choix);
    EXPECT_EQ(apercus.Apercus.size(), 1);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST_F(FenetreDaspa, AddCompetencesRunsTheWizardAndTheTreeShowsWhatItGave)
{
    // Start period 2: DASPA 3 is this year's first period, today's.
    Carte(2, {{2, {2023, 3}}, {3, {2024, 1}}, {4, {2024, 2}}, {5, {2024, 3}}});
    Resultat(801, kLireFenDaspa, 3, "4", eleveId);
    ScriptedMessageResponder boxes;
    // Installs the program's real wizard, where the earlier competence test replaced it by a
    // recording function.
    CrochetsDaspaInstalles crochets;
    TMatiere *francais = ecole->GetMatieres()->FindById(kFrancaisFenDaspa);
    TProfesseur *prof = ecole->GetProfesseurs()->FindById(school.teacherIds.at(0));
    TFrmBulletinDASPA &w = Ouvre();
    w.InitForPupil(ecole.get(), true, prof, francais, Eleve());
    ASSERT_EQ(w.cmbPeriode->currentIndex(), 2);
    ASSERT_EQ(w.TreePIA->topLevelItemCount(), 1);
    // One competence is given before the wizard runs, so a second line can only come from it.
    ASSERT_EQ(w.TreePIA->topLevelItem(0)->childCount(), 1);

    int assistants = 0;
    ScopedModalHandler reponse([&](QDialog &d) {
        ++assistants;
        // The type is checked before use: another dialog is reported and rejected, so the modal
        // loop ends in every case.
        auto *a = dynamic_cast<TFrmCompetencesProfesseurs *>(&d);
        if (!a) {
            ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a->lblNomMatiere->text(), QStringLiteral("Français :"));
        // The school period behind DASPA period 3.
        EXPECT_EQ(a->lblNomPeriode->text(), QStringLiteral("Période n°1"));
        EXPECT_EQ(a->lblNomEleve->text(), Eleve()->GetNomPrenom());
        // The new competence has to be added to the list first; the loop below then finds it by
        // its label and ticks it.
        a->memCompetence->setPlainText(QStringLiteral("Résumer un texte"));
        a->btnAjoutModifie->click();
        // The one given already and the new one: only the new one is added.
        for (int i = 0; i < a->lstChoixCompetence->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = a->lstChoixCompetence->topLevelItem(i);
            if (item->text(0) == QStringLiteral("Résumer un texte") ||
                item->text(0) == QStringLiteral("Lire un texte court"))
                item->setCheckState(0, Qt::Checked);
        }
        // Jumps straight to the attribution page, the one from which the test finishes the wizard.
        a->wmWizard1->ShowPage(a->wpAttribution->Name, true);
        a->wmWizard1->btnTerminer->click();
        // The finish button has already closed the dialog, so its own result is passed on instead
        // of a fixed one.
        return d.result();
    });
    w.btnAjouteCompetence->click();
    EXPECT_EQ(assistants, 1);
    // Two rows and not three: the competence already given was ticked too but is not stored twice.
    // PERIODE_NUM holds DASPA period 3, although the wizard displayed school period 1.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM COMPETENCE_ELEVE WHERE ELEVE_ID = %1 AND "
                                        "PERIODE_NUM = 3")
                             .arg(eleveId))
                  .toInt(),
              2);
    // The tree is built again with the new competence, without a result.
    ASSERT_EQ(w.TreePIA->topLevelItemCount(), 1);
    QTreeWidgetItem *matiere = w.TreePIA->topLevelItem(0);
    ASSERT_EQ(matiere->childCount(), 2);
    QStringList libelles;
    // The labels are collected first because the test does not fix the order in which the tree
    // lists them.
    for (int i = 0; i < matiere->childCount(); ++i)
        libelles << matiere->child(i)->text(0);
    EXPECT_TRUE(libelles.contains(QStringLiteral("Résumer un texte")))
        << libelles.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(libelles.contains(QStringLiteral("Lire un texte court")));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}
