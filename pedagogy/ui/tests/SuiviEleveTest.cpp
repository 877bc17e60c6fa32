// The pupil's follow-up over the year and over three years: the period
// lists of discipline, absences and year-end decisions, the in-year view's
// identity card, sections and printout, and the three-year view's panels.

#include "pedagogy/ui/Frm_SuiviEleveQVA1.h"
#include "pedagogy/ui/Frm_SuiviScolaireQVA1AllAnnee.h"

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/TypesDecision.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/SuiviEleve.h"
#include "pedagogy/ui/IdentiteSuivi.h"
#include "pedagogy/ui/PanneauPeriode.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The first calendar year of the school year: the facts and absences below run from October 2024
// to February 2025.
constexpr int kAnSuivi = 2024;
constexpr int kFrancaisSuivi = 9701;
constexpr int kMathSuivi = 9702;

// One template number a year, so cards of several years can share a database: 340 for 2024, 341
// for 2023, 342 for 2022.
int ModeleSuivi(int annee)
{
    return 340 + (kAnSuivi - annee);
}
// The subject number followed by a digit for the year: 9701 gives 97010 in 2024 and 97011 in 2023.
// It stays unique up to nine years back; ten would give 97020, which is mathematics in 2024.
int MatiereClasseSuivi(int annee, int matiere)
{
    return matiere * 10 + (kAnSuivi - annee);
}

// The tests build a new school after writing rows by SQL, so that what they check comes from the
// rows as they now stand and not from objects loaded earlier.
std::unique_ptr<TEcole> EcoleSuivi(int annee, bool passee = false)
{
    return std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt,
                                    passee);
}

// Joins a list into one line, so that a failed comparison shows both lists whole. An empty list
// gives an empty string.
QString ListeSuivi(const QStringList &l)
{
    return l.join(QStringLiteral(" | "));
}

// A report card of that year for the pupil, its French line marked
// postponed when asked.
void CarteSuivi(TEcole &ecole, const BulletinsBuilder::EleveGrille &e, int annee, bool francaisAjourne)
{
    using namespace BulletinsBuilder;
    // The order matters: the class's subjects and the template are inserted first, the class's
    // definition is then made from that template and saved, and only after that is the pupil's
    // card created.
    InsereMatieresClasse(e.classe, e.grille, annee,
                         {{MatiereClasseSuivi(annee, kFrancaisSuivi), kFrancaisSuivi, 1},
                          {MatiereClasseSuivi(annee, kMathSuivi), kMathSuivi, 2}});
    InsereModele({ModeleSuivi(annee), QStringLiteral("Secondaire"), 5, TroisPeriodes(annee)});
    TClassesBulletins *definitions = ecole.GetClassesBulletins();
    definitions->CreeDepuisModele(e.classe, e.grille,
                                  ecole.GetModelesBulletins()->FindById(ModeleSuivi(annee)));
    // A fatal assertion leaves this helper only. The calling test or constructor goes on, with the
    // failure recorded.
    ASSERT_TRUE(definitions->Save());
    TEleve *eleve = ecole.GetEleveById(e.eleveId);
    ASSERT_NE(eleve, nullptr) << annee;
    ASSERT_NE(eleve->CreeBulletin(), nullptr);
    eleve->ReleaseBulletins();
    // An UPDATE changes only rows that already exist, so the flag is set after the card has been
    // created. The subject number contains the year, so cards of other years keep their value:
    // 97011 touches 2023 alone.
    if (francaisAjourne)
        ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET AJOURNE = '1' WHERE MATIEREID = %1")
                    .arg(MatiereClasseSuivi(annee, kFrancaisSuivi)));
}

// The pupil's study row copied into an earlier year, with its decision.
void EtudeAnterieureSuivi(const BulletinsBuilder::EleveGrille &e, int annee, int resultat, int typeResultat)
{
    // Static and increased before use, so the first row gets 880001 and no two calls share a
    // number, even across the tests of one run.
    static int prochain = 880000;
    // The class's subdivisions are copied along with the study row, so that the earlier year has
    // the class he was in. The copy is not guarded: call this once for a given year and class in
    // one database.
    ExecSql(QStringLiteral(
                "INSERT INTO SOUSCLASSE (CLASSE_CODE, SOUS_CLASSE, IMPLANTATION, LIBELLE, ANNEE_SCOLAIRE) "
                "SELECT CLASSE_CODE, SOUS_CLASSE, IMPLANTATION, LIBELLE, %1 FROM SOUSCLASSE WHERE "
                "ANNEE_SCOLAIRE = %2 AND CLASSE_CODE = '%3'")
                .arg(annee)
                .arg(kAnSuivi)
                .arg(e.classe));
    // arg replaces every occurrence of a marker, so %2 gives both the school year and the start of
    // the enrolment date: 2023 yields '2023-09-01 00:00:00'. The two result columns come from the
    // arguments and not from the copied row, which must exist for kAnSuivi or nothing is inserted.
    ExecSql(QStringLiteral(
                "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                "SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE, RESULTAT, TYPE_RESULTAT) SELECT %1, "
                "ELEVE_ID, %2, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, CODE_IMPLANTATION, '%2-09-01 "
                "00:00:00', %3, %4 FROM ETUDES WHERE ELEVE_ID = %5 AND ANNEE_SCOLAIRE = %6")
                .arg(++prochain)
                .arg(annee)
                .arg(resultat)
                .arg(typeResultat)
                .arg(e.eleveId)
                .arg(kAnSuivi));
}

// A single colour saved as PNG, which loses nothing, so a test can read one pixel back and compare
// it exactly with the colour given.
QByteArray PhotoSuivi(const QColor &couleur)
{
    QImage image(20, 30, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// The image is binary, so it goes in as a bound parameter and not as text inside the statement.
void InserePhotoSuivi(int eleveId, const QColor &couleur)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO) VALUES (:iEleve, :bPhoto)"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("bPhoto")).SetAsBytes(PhotoSuivi(couleur));
    q.ExecSQL();
}

class SuiviEleveFixture : public ::testing::Test
{
protected:
    // Builds one school year in which a single pupil has known facts, absences and a report card.
    // The rows are written first, then the school is loaded and the card made, so the tests start
    // from a loaded year that already contains them.
    SuiviEleveFixture()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 12, .year = kAnSuivi});
        // Saved after the school is built and restored by the destructor, so a test may change the
        // global parameters freely.
        parametres = GlobalParams;
        // Eight periods a day: a morning is periods 1 to 5.
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        premier = BulletinsBuilder::PremierEleveGeneral(kAnSuivi);
        BulletinsBuilder::InsereMatiere({kFrancaisSuivi, QStringLiteral("Français")});
        BulletinsBuilder::InsereMatiere({kMathSuivi, QStringLiteral("Mathématique")});
        // Facts in periods 1 and 2, one with a blank summary; one outside.
        ExecSql(QStringLiteral(
                    "INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT, DETAIL_FAIT) "
                    "VALUES (77001, %1, '2024-10-01 00:00:00', 'Bavardage <b>répété</b>', 'd1')")
                    .arg(premier.eleveId));
        // The summary holds only blanks, so the lists show the detail in its place: period 2 is
        // expected to read "Retard au cours".
        ExecSql(QStringLiteral(
                    "INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT, DETAIL_FAIT) "
                    "VALUES (77002, %1, '2025-02-03 00:00:00', '  ', 'Retard au cours')")
                    .arg(premier.eleveId));
        // A whole morning absent, one late arrival, in period 1.
        for (int heure = 1; heure <= 5; ++heure)
            ExecSql(
                QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (%1, "
                               "'2024-10-07 00:00:00', %2, 1)")
                    .arg(premier.eleveId)
                    .arg(heure));
        // Type 2 on a single hour is counted as a late arrival and leaves the half days unchanged.
        ExecSql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (%1, "
                               "'2024-10-08 00:00:00', 1, 2)")
                    .arg(premier.eleveId));
        ecole = EcoleSuivi(kAnSuivi);
        CarteSuivi(*ecole, premier, kAnSuivi, false);
    }

    // The previous year with a postponement and its card, and optionally
    // the year before it with an AOA.
    void AnneesAnterieures(bool precedente, bool avantPrecedente)
    {
        // The study row comes first because CarteSuivi looks the pupil up in that year's school
        // and fails without him. The school built here is dropped at the end of the block; what
        // the view reads later is the rows left in the database.
        if (precedente) {
            // Result 2 with AOA reads as a postponement in June followed by AOA in September.
            EtudeAnterieureSuivi(premier, kAnSuivi - 1, 2, DecisionAOA);
            auto e = EcoleSuivi(kAnSuivi - 1, true);
            CarteSuivi(*e, premier, kAnSuivi - 1, true);
        }
        if (avantPrecedente) {
            // The same AOA with result 0 is a June decision, with nothing in September.
            EtudeAnterieureSuivi(premier, kAnSuivi - 2, 0, DecisionAOA);
            auto e = EcoleSuivi(kAnSuivi - 2, true);
            CarteSuivi(*e, premier, kAnSuivi - 2, false);
        }
    }

    ~SuiviEleveFixture() override { GlobalParams = parametres; }

    // Looked up again at each call, because a test that replaces ecole destroys the pupils of the
    // previous one. A pointer kept from before the replacement must not be used.
    TEleve *Eleve() { return ecole->GetEleveById(premier.eleveId); }

    // Sends the message a window receives when a pupil is chosen, with his class beside him. A
    // null pupil sends two null pointers. The event is handled before the call returns, so a test
    // can check the window at once.
    static void Selectionne(QWidget &fenetre, TEleve *eleve)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                         TWindowMessage::FromPointer(eleve ? eleve->Classe : nullptr));
        QCoreApplication::sendEvent(&fenetre, &m);
    }

    // The texts of a period panel's content, top to bottom.
    static QStringList TextesPanneau(TPanneauPeriode *p)
    {
        // findChildren follows the object tree and not the layout, so the labels are sorted by
        // height and then from left to right. Bullets, empty labels and pictures are left out,
        // which leaves the texts a reader would see.
        QList<QLabel *> labels = p->Content()->findChildren<QLabel *>();
        std::sort(labels.begin(), labels.end(),
                  [](QLabel *a, QLabel *b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
        QStringList textes;
        for (QLabel *l : labels)
            if (!l->text().isEmpty() && l->text() != QStringLiteral("•") && l->pixmap().isNull())
                textes << l->text();
        return textes;
    }

    // Declared before ecole, and members are destroyed in reverse order, so the school goes while
    // the data module still exists.
    std::unique_ptr<TestDataModule> env;
    TQuioGlobalParams parametres;
    BulletinsBuilder::EleveGrille premier;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(SuiviEleveFixture, PeriodListsOfDisciplineAndAbsences)
{
    TEleve *eleve = Eleve();
    // Period 3 has no entry yet still gives three absence lines at zero, whereas period 4, which
    // the card does not have, gives an empty list. The two cases must stay distinct.
    const struct
    {
        int periode;
        QStringList discipline;
        QStringList absences;
    } cas[] = {
        {1,
         {QStringLiteral("Bavardage <b>répété</b>")},
         {QStringLiteral("½ jour absences injustifiés : 1"), QStringLiteral("½ jour absences justifiés : 0"),
          QStringLiteral("Tot. retards injustifés : 1")}},
        {2,
         {QStringLiteral("Retard au cours")},
         {QStringLiteral("½ jour absences injustifiés : 0"), QStringLiteral("½ jour absences justifiés : 0"),
          QStringLiteral("Tot. retards injustifés : 0")}},
        {3,
         {},
         {QStringLiteral("½ jour absences injustifiés : 0"), QStringLiteral("½ jour absences justifiés : 0"),
          QStringLiteral("Tot. retards injustifés : 0")}},
        {4, {}, {}}, // not a period of the card
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.periode));
        EXPECT_EQ(ListeSuivi(eleve->GetDisciplinePeriode(c.periode)).toStdString(),
                  ListeSuivi(c.discipline).toStdString());
        EXPECT_EQ(ListeSuivi(eleve->GetAbsencesPeriode(c.periode)).toStdString(),
                  ListeSuivi(c.absences).toStdString());
    }
}

TEST_F(SuiviEleveFixture, JuneAndSeptemberDecisionsFromTheStudyRow)
{
    // Result 2 means a postponement in June, with the type as the September decision; with result
    // 0 the type itself is the June decision. So 2 with AOC gives Ajournement then AOC, and 0 with
    // AOB gives AOB then nothing.
    const struct
    {
        int resultat, typeResultat, juin, septembre;
        bool ajournees;
    } cas[] = {{0, 0, 0, 0, false},
               {2, DecisionAOA, DecisionAjournement, DecisionAOA, true},
               {0, DecisionAOB, DecisionAOB, 0, true},
               {2, DecisionAOC, DecisionAjournement, DecisionAOC, true}};
    // The study row and the card are made once, with the French line marked postponed throughout;
    // the loop then changes only the two result columns.
    EtudeAnterieureSuivi(premier, kAnSuivi - 1, 0, 0);
    auto precedente = EcoleSuivi(kAnSuivi - 1, true);
    CarteSuivi(*precedente, premier, kAnSuivi - 1, true);
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.resultat) + "/" + std::to_string(c.typeResultat));
        ExecSql(QStringLiteral("UPDATE ETUDES SET RESULTAT = %1, TYPE_RESULTAT = %2 WHERE ELEVE_ID = %3 AND "
                               "ANNEE_SCOLAIRE = %4")
                    .arg(c.resultat)
                    .arg(c.typeResultat)
                    .arg(premier.eleveId)
                    .arg(kAnSuivi - 1));
        // A new school for each case, so the pupil is loaded with the values just written.
        auto annee = EcoleSuivi(kAnSuivi - 1, true);
        TEleve *ancien = annee->GetEleveById(premier.eleveId);
        ASSERT_NE(ancien, nullptr);
        QStringList ajournees;
        EXPECT_EQ(ancien->GetResultatJuin(&ajournees), c.juin);
        EXPECT_EQ(ancien->GetResultatSeptembre(), c.septembre);
        // The flag on the French line is the same in the four cases, but the subject is named only
        // when there is a June decision: 0/0 gives an empty list.
        EXPECT_EQ(ListeSuivi(ajournees), c.ajournees ? QStringLiteral("Français") : QString());
    }
}

TEST_F(SuiviEleveFixture, IdentityCardAgeGridAndNeeds)
{
    ScriptedMessageResponder boites;
    TFrmSuiviEleveQVA1 f;
    f.resize(1200, 700);
    f.SetEcole(ecole.get());
    f.show();
    TEleve *eleve = Eleve();
    const TDateTime naissance = eleve->NAISSANCE_DATE;
    const QString date = naissance.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
    // The birth date follows the age at levels 1 and 2 and is left out at level 3. The sex chooses
    // between "née" and "né".
    const struct
    {
        int niveau;
        const char *sexe;
        QString attendu;
    } ages[] = {{2, "F", QStringLiteral("12 ans (née le ") + date + QLatin1Char(')')},
                {1, "M", QStringLiteral("12 ans (né le ") + date + QLatin1Char(')')},
                {3, "F", QStringLiteral("12 ans")}};
    for (const auto &a : ages)
        EXPECT_EQ(TexteAgeSuivi(12, a.niveau, QString::fromLatin1(a.sexe), naissance), a.attendu);

    // Without a support record the needs stay hidden.
    Selectionne(f, eleve);
    EXPECT_EQ(f.PanRight->lblNom->text(), eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
    // Plain text keeps a name that contains markup characters from being read as formatting.
    EXPECT_EQ(f.PanRight->lblNom->textFormat(), Qt::PlainText);
    EXPECT_TRUE(f.PanRight->lblBesoins->isHidden());
    EXPECT_TRUE(f.PanRight->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(
        f.PanRight->lblAge->text().startsWith(QString::number(eleve->GetAge()) + QStringLiteral(" ans")));
    const tEtudeEleve etude = eleve->GetEtude();
    // A grid without a description, or with a blank one, is shown by its code.
    EXPECT_EQ(f.PanRight->lblOption->text(),
              etude.DESCRIPTIF.trimmed().isEmpty() ? eleve->GRILLE_CODE : etude.DESCRIPTIF);

    // A record: its arrangements, blanks left out; a description shown.
    ExecSql(QStringLiteral(
                "INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID, AMENAGEMENT_MATERIEL, "
                "AMENAGEMENT_ORGANISAT, AMENAGEMENT_PEDA) VALUES (66001, %1, 'Ordinateur', '  ', "
                "'Temps <i>majoré</i>')")
                .arg(premier.eleveId));
    ExecSql(QStringLiteral("UPDATE GRILLE SET DESCRIPTIF = 'Sciences fortes' WHERE CLASSE_CODE = '%1' AND "
                           "GRILLE_CODE = '%2'")
                .arg(premier.classe, premier.grille));
    // This assignment destroys the earlier school, so the form is given the new one straight away
    // and the pupil is looked up again before he is selected.
    ecole = EcoleSuivi(kAnSuivi);
    f.SetEcole(ecole.get());
    Selectionne(f, Eleve());
    EXPECT_FALSE(f.PanRight->lblBesoins->isHidden());
    // Two of the three arrangements remain, one a line, because the middle one holds only blanks.
    // The tags appear as typed, since they are text and not formatting.
    EXPECT_EQ(f.PanRight->Memo1->toPlainText(), QStringLiteral("Ordinateur\nTemps <i>majoré</i>"));
    EXPECT_EQ(f.PanRight->lblOption->text(), QStringLiteral("Sciences fortes"));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(SuiviEleveFixture, InYearSectionsReadOnceAndRaisingOneRemovesIt)
{
    ScriptedMessageResponder boites;
    TFrmSuiviEleveQVA1 f;
    f.resize(1400, 700);
    f.SetEcole(ecole.get());
    f.show();
    // Period 2 shown beside period 1; period 3 never read.
    f.BoutonsPeriodes[1]->setChecked(true);
    Selectionne(f, Eleve());
    // The counters tell loading from display: each period shown has been read, and period 3, which
    // is not shown, has cost nothing.
    EXPECT_EQ(f.Lectures(1), 4);
    EXPECT_EQ(f.Lectures(2), 4);
    EXPECT_EQ(f.Lectures(3), 0);
    const QStringList p1 = TextesPanneau(f.Panneau(1));
    EXPECT_TRUE(p1.contains(QStringLiteral("Bavardage <b>répété</b>"))) << ListeSuivi(p1).toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("½ jour absences injustifiés : 1")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Tot. retards injustifés : 1")));
    EXPECT_EQ(p1.count(QStringLiteral("Discipline")), 1);
    const QStringList p2 = TextesPanneau(f.Panneau(2));
    EXPECT_TRUE(p2.contains(QStringLiteral("Retard au cours")));
    EXPECT_TRUE(p2.contains(QStringLiteral("½ jour absences justifiés : 0")));

    QToolButton *discipline = f.findChild<QToolButton *>(QStringLiteral("btnDiscipline"));
    ASSERT_NE(discipline, nullptr);
    // Raising the button removes the section from both panels, but the counters must stay at 4:
    // the panels are redrawn from what has already been read.
    discipline->click();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(std::to_string(n));
        const QStringList t = TextesPanneau(f.Panneau(n));
        EXPECT_FALSE(t.contains(QStringLiteral("Discipline")));
        EXPECT_FALSE(t.contains(QStringLiteral("Bavardage <b>répété</b>")));
        EXPECT_TRUE(t.contains(QStringLiteral("Absences")));
        EXPECT_EQ(f.Lectures(n), 4) << "nothing read again";
    }
    // These buttons must be unticked as well as hidden, as a hidden button left ticked would still
    // ask for its section.
    for (const char *cache : {"btnObservation", "btnCompetences", "btnIndicateurReussite"}) {
        auto *b = f.findChild<QToolButton *>(QString::fromLatin1(cache));
        ASSERT_NE(b, nullptr) << cache;
        EXPECT_TRUE(b->isHidden());
        EXPECT_FALSE(b->isChecked());
    }
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(SuiviEleveFixture, PrintoutNodesAndEachPupilsOwnPhoto)
{
    ScriptedMessageResponder boites;
    TFrmSuiviEleveQVA1 f;
    f.SetEcole(ecole.get());
    TEleve *eleve = Eleve();
    // A second pupil of the class, with another photo and no card.
    const int autreId =
        FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                  "ELEVE_ID <> %2 AND DATE_SORTIE IS NULL")
                       .arg(kAnSuivi)
                       .arg(premier.eleveId))
            .toInt();
    TEleve *autre = ecole->GetEleveById(autreId);
    ASSERT_NE(autre, nullptr);
    InserePhotoSuivi(eleve->ELEVE_ID, Qt::red);
    InserePhotoSuivi(autre->ELEVE_ID, Qt::blue);
    // A list of pupils is not enough: until a pupil has been selected in the form, both print
    // calls give nothing.
    EXPECT_TRUE(f.DonneesImpression(1, {eleve}).isEmpty()) << "no current pupil, no print";
    EXPECT_EQ(f.PrintPeriode(1, {eleve}), 0);

    Selectionne(f, eleve);
    const TNoeudDocument n = SuiviEleve::NoeudSuivi(SuiviEleve::LitDonneesSuivi(*eleve, 1), 1);
    // Each section is reduced to title/period/number of lines, so one comparison checks which
    // sections exist, their order and their size: one fact, then three absence lines.
    QStringList sections;
    for (const TNoeudDocument &s : n.Enfants)
        sections << s.Champ(QStringLiteral("NomRubrique")) + QLatin1Char('/') +
                        s.Champ(QStringLiteral("NomPeriode")) + QLatin1Char('/') +
                        QString::number(s.Enfants.size());
    EXPECT_EQ(ListeSuivi(sections),
              QStringLiteral("Remarques disciplinaires/Période 1/1 | Absentéisme/Période 1/3"));
    EXPECT_EQ(n.Champ(QStringLiteral("Nom")), eleve->GetNomPrenom());
    // Period 3: no fact, the three lines still printed.
    const TNoeudDocument n3 = SuiviEleve::NoeudSuivi(SuiviEleve::LitDonneesSuivi(*eleve, 3), 3);
    // A section without a line is dropped, so discipline disappears in period 3, while absences
    // remain because their three lines exist even at zero.
    ASSERT_EQ(n3.Enfants.size(), 1);
    EXPECT_EQ(n3.Enfants[0].Enfants[0].Champ(QStringLiteral("DetailRubrique")),
              QStringLiteral("½ jour absences injustifiés : 0"));

    // The photos follow the pupils, whoever is current.
    // Its card: the other pupil's class and grid.
    for (const char *colonne : {"CLASSE_CODE", "GRILLE_CODE", "SOUS_CLASSE", "CODE_IMPLANTATION"})
        ExecSql(QStringLiteral("UPDATE ETUDES SET %1 = (SELECT MIN(%1) FROM ETUDES WHERE ELEVE_ID = %2 AND "
                               "ANNEE_SCOLAIRE = %3) WHERE ELEVE_ID = %4 AND ANNEE_SCOLAIRE = %3")
                    .arg(QString::fromLatin1(colonne))
                    .arg(premier.eleveId)
                    .arg(kAnSuivi)
                    .arg(autreId));
    // Both pupils are fetched again from the new school, as the earlier pointers died with the old
    // one.
    ecole = EcoleSuivi(kAnSuivi);
    eleve = Eleve();
    autre = ecole->GetEleveById(autreId);
    ASSERT_NE(autre, nullptr);
    f.SetEcole(ecole.get());
    Selectionne(f, eleve);
    ASSERT_NE(autre->CreeBulletin(), nullptr);
    autre->ReleaseBulletins();
    QList<QImage> photos;
    // The first pupil is the current one, yet the second page must carry the second pupil's blue
    // photo: pictures are matched to the pupils in the list and not to the selection.
    const auto noeuds = f.DonneesImpression(2, {eleve, autre}, &photos);
    ASSERT_EQ(noeuds.size(), 2);
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(photos[1].pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// A class printed at once: each page holds its own pupil's lists, in the
// order the pupils were given, whoever else is printed with him.
TEST_F(SuiviEleveFixture, AClassPrintedTogetherKeepsEachPupilsOwnLists)
{
    const int autreId =
        FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                  "ELEVE_ID <> %2 AND DATE_SORTIE IS NULL")
                       .arg(kAnSuivi)
                       .arg(premier.eleveId))
            .toInt();
    // Puts the other pupil in the first pupil's class and grid, where a card definition has
    // already been saved for this year, so that a card can be created for him below.
    for (const char *colonne : {"CLASSE_CODE", "GRILLE_CODE", "SOUS_CLASSE", "CODE_IMPLANTATION"})
        ExecSql(QStringLiteral("UPDATE ETUDES SET %1 = (SELECT MIN(%1) FROM ETUDES WHERE ELEVE_ID = %2 AND "
                               "ANNEE_SCOLAIRE = %3) WHERE ELEVE_ID = %4 AND ANNEE_SCOLAIRE = %3")
                    .arg(QString::fromLatin1(colonne))
                    .arg(premier.eleveId)
                    .arg(kAnSuivi)
                    .arg(autreId));
    // The other pupil: a fact in each of periods 1 and 2, a morning absent and
    // two late arrivals in period 1, two needs records, one council action.
    const struct
    {
        int id;
        const char *jour;
        const char *resume;
    } faits[] = {{77011, "2024-11-05 10:00:00", "Oubli du journal"},
                 {77012, "2025-02-04 00:00:00", "Insolence"}};
    // November 5 falls in period 1 and February 4 in period 2, so each page has a fact that must
    // not turn up on the other. The first one carries a time of day, which must not keep it out of
    // its period.
    for (const auto &f : faits)
        ExecSql(
            QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT) VALUES "
                           "(%1, %2, '%3', '%4')")
                .arg(f.id)
                .arg(autreId)
                .arg(QString::fromLatin1(f.jour), QString::fromUtf8(f.resume)));
    for (int heure = 1; heure <= 5; ++heure)
        ExecSql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (%1, "
                               "'2024-11-12 00:00:00', %2, 1)")
                    .arg(autreId)
                    .arg(heure));
    // Two late arrivals, where the first pupil has one, so absence lines handed to the wrong pupil
    // would not go unnoticed.
    for (const char *jour : {"2024-11-13 00:00:00", "2024-11-14 00:00:00"})
        ExecSql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (%1, "
                               "'%2', 2, 2)")
                    .arg(autreId)
                    .arg(QString::fromLatin1(jour)));
    // The higher number is inserted first. The expected text is "Place devant", from 88001, so the
    // record with the lowest number is used whatever the order of insertion.
    ExecSql(QStringLiteral("INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID, "
                           "BESOINS_SPECIFIQUES) VALUES (88002, %1, 'Lunettes'), (88001, %1, 'Place devant')")
                .arg(autreId));
    ExecSql(QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS) VALUES "
                           "(9901, 'Étude dirigée', 0)"));
    // The action belongs to a council of period 1 only, so the same pupil's period 2 page must
    // show no action.
    ExecSql(QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                           "PERIODE_BULLETIN) VALUES (99001, %1, %2, 1)")
                .arg(autreId)
                .arg(kAnSuivi));
    ExecSql(QStringLiteral("INSERT INTO REMEDIATION (REMEDIATION_ID, CONSEIL_CLASSE_ID, TYPE_REMEDIATION_ID) "
                           "VALUES (99011, 99001, 9901)"));
    ecole = EcoleSuivi(kAnSuivi);
    TEleve *eleve = Eleve();
    TEleve *autre = ecole->GetEleveById(autreId);
    ASSERT_NE(autre, nullptr);
    ASSERT_NE(autre->CreeBulletin(), nullptr);
    autre->ReleaseBulletins();

    const auto absences = [](int injustifies, int retards) {
        return QStringList{QStringLiteral("½ jour absences injustifiés : ") + QString::number(injustifies),
                           QStringLiteral("½ jour absences justifiés : 0"),
                           QStringLiteral("Tot. retards injustifés : ") + QString::number(retards)};
    };
    // Within a period the rows follow the order in which the pupils are passed below, since the
    // loop pairs them with the pages by position.
    const struct
    {
        int periode;
        TEleve *eleve;
        const char *besoins;
        QStringList actions, discipline, absences;
    } cas[] = {
        {1,
         autre,
         "Place devant",
         {QStringLiteral("Étude dirigée")},
         {QStringLiteral("Oubli du journal")},
         absences(1, 2)},
        {1, eleve, "", {}, {QStringLiteral("Bavardage <b>répété</b>")}, absences(1, 1)},
        {2, autre, "Place devant", {}, {QStringLiteral("Insolence")}, absences(0, 0)},
        {2, eleve, "", {}, {QStringLiteral("Retard au cours")}, absences(0, 0)},
    };
    for (int periode : {1, 2}) {
        // One pupil is passed twice, with the other between, so a batch read that grouped or
        // dropped duplicates would return a different count or order.
        const QList<SuiviEleve::TDonneesSuivi> pages =
            SuiviEleve::LitDonneesSuivi({autre, eleve, autre}, periode);
        ASSERT_EQ(pages.size(), 3);
        int i = 0;
        for (const auto &c : cas) {
            if (c.periode != periode)
                continue;
            SCOPED_TRACE(std::to_string(periode) + " " + c.eleve->GetNomPrenom().toStdString());
            // i advances only on rows of the current period, so it takes the values 0 and 1; the
            // third page is compared with the first after the loop.
            const SuiviEleve::TDonneesSuivi &d = pages[i++];
            EXPECT_EQ(d.Nom, c.eleve->GetNomPrenom());
            EXPECT_EQ(d.Besoins, QString::fromUtf8(c.besoins));
            EXPECT_EQ(ListeSuivi(d.Actions).toStdString(), ListeSuivi(c.actions).toStdString());
            EXPECT_EQ(ListeSuivi(d.Discipline).toStdString(), ListeSuivi(c.discipline).toStdString());
            EXPECT_EQ(ListeSuivi(d.Absences).toStdString(), ListeSuivi(c.absences).toStdString());
        }
        // The pupil listed twice has the same page twice.
        EXPECT_EQ(pages[2].Discipline, pages[0].Discipline);
        EXPECT_EQ(pages[2].Absences, pages[0].Absences);
        // Printed alone, each pupil's page is the same.
        for (int k = 0; k < 2; ++k) {
            // Reading one pupil and reading several are separate calls that must give the same
            // page; a change made to one of them alone fails here.
            TEleve *seul = k == 0 ? autre : eleve;
            const SuiviEleve::TDonneesSuivi d = SuiviEleve::LitDonneesSuivi(*seul, periode);
            EXPECT_EQ(d.Actions, pages[k].Actions);
            EXPECT_EQ(d.Discipline, pages[k].Discipline);
            EXPECT_EQ(d.Absences, pages[k].Absences);
            EXPECT_EQ(d.Besoins, pages[k].Besoins);
        }
    }
}

// The three-year view as the main window docks it.
class SuiviTroisAns : public SuiviEleveFixture
{
protected:
    // The commands are registered before the session opens, and the tests then find them in its
    // module bar. The session gets the single bit of the module it opens on.
    std::unique_ptr<TFrmMain> OuvreSession()
    {
        const int module = ModuleIndex(QStringLiteral("Bulletins"));
        RegisterSuiviScolaireAllAnneeCommands();
        RegisterSuiviEleveQVA1Commands();
        return OuvreSessionPrincipale(QStringLiteral("SUIVI3"), 1 << module, module, QSize(1500, 900));
    }
    // The commands outlive a window, so the four names are removed after each test. The tests
    // destroy their own session first.
    ~SuiviTroisAns() override
    {
        for (const char *c : {"PNGButton28", "PNGButton29", "btnProfesseurSuiviEleveQVA1",
                              "btnProfesseurSuiviScolaireQVA1AllAnnee"})
            UnregisterModuleCommand(QString::fromLatin1(c));
    }

    static bool ChoisitEleveSuivi(TFrmMain &main, int eleveId)
    {
        // Nodes that are not pupils give a null pointer and are skipped. The selection is made
        // through the tree, so the main window reacts as it does for a user, and false means that
        // the pupil is not in the tree.
        for (QTreeWidgetItemIterator it(main.tvArbreItm); *it; ++it)
            if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == eleveId) {
                main.tvArbreItm->setCurrentItem(*it);
                QCoreApplication::processEvents();
                return true;
            }
        return false;
    }
};

TEST_F(SuiviTroisAns, PastYearsWithDecisionsAbsenceBandsAndNoRebuildForTheSamePupil)
{
    ScriptedMessageResponder boites;
    // The earlier years are written before the session opens, so the view finds them when it is
    // docked on the pupil.
    AnneesAnterieures(true, true);
    auto main = OuvreSession();
    ASSERT_TRUE(ChoisitEleveSuivi(*main, premier.eleveId));
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("PNGButton29"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Suivi dans l'année"));
    // The pupil was chosen before the view existed, so the view has to take up the main window's
    // current selection when it is docked.
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = dynamic_cast<TFrmSuiviScolaireQVA1AllAnnee *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->Eleve(), nullptr);
    EXPECT_EQ(f->Eleve()->ELEVE_ID, premier.eleveId);
    ASSERT_NE(f->EcolePrecedente(), nullptr);
    EXPECT_EQ(f->EcolePrecedente()->AnneeScolaire, kAnSuivi - 1);
    EXPECT_TRUE(f->EcolePrecedente()->AnneePassee);
    // Index 0 is the current year, 1 the previous one and 2 the year before that. An entry is null
    // when that year is not shown.
    const auto &a = f->Annees();
    ASSERT_NE(a[0], nullptr);
    ASSERT_NE(a[1], nullptr);
    ASSERT_NE(a[2], nullptr);
    EXPECT_TRUE(
        a[0]->Titre->text().startsWith(main->Ecole()->GetLibelleAnneeScolaire() + QStringLiteral("  -  ")));
    // QRect::bottom() is the last row inside the panel, so 1 is added to reach its edge; the next
    // panel then starts 40 pixels lower.
    EXPECT_EQ(a[1]->y(), a[0]->geometry().bottom() + 1 + 40);
    // Current year: period 1 only.
    ASSERT_NE(a[0]->Absences, nullptr);
    EXPECT_EQ(ListeSuivi(a[0]->Absences->Textes(1)).toStdString(),
              std::string("½ jour absences injustifiés : 1 | ½ jour absences justifiés : 0 | Tot. retards "
                          "injustifés : 1"));
    EXPECT_TRUE(a[0]->Absences->Textes(2).isEmpty());
    EXPECT_TRUE(a[0]->Infos->Textes(4).isEmpty());
    // Previous year: postponed in June (grey) with its subject, AOA in
    // September (green); three absence lines a period.
    EXPECT_EQ(ListeSuivi(a[1]->Infos->Textes(4)), QStringLiteral("Ajournement | Français"));
    EXPECT_EQ(a[1]->Infos->CouleurTexte(4, 0), CouleurDecisionQt(DecisionAjournement));
    EXPECT_EQ(TypeDecision(DecisionAjournement).Couleur, TCouleurDecision::Gris);
    EXPECT_EQ(ListeSuivi(a[1]->Infos->Textes(5)), QStringLiteral("AOA"));
    EXPECT_EQ(a[1]->Infos->CouleurTexte(5, 0), CouleurDecisionQt(DecisionAOA));
    EXPECT_EQ(TypeDecision(DecisionAOA).Couleur, TCouleurDecision::Vert);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(a[1]->Absences->Textes(p).size(), 3) << p;
    // This year was written with result 0, so AOA stands in the June column and the September
    // column is empty, the reverse of the year above.
    EXPECT_EQ(ListeSuivi(a[2]->Infos->Textes(4)), QStringLiteral("AOA"));
    EXPECT_TRUE(a[2]->Infos->Textes(5).isEmpty());
    // The columns share the width.
    EXPECT_EQ(a[1]->Infos->Colonne(5)->width(), a[1]->Infos->width() / 5);

    EXPECT_FALSE(f->isWindow()) << "docked inside the main window";
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    EXPECT_TRUE(main->grab().save(dossier + QStringLiteral("/SuiviScolaireTroisAns.png")));

    // The wheel over a column scrolls the whole view.
    f->scrollmain->verticalScrollBar()->setValue(0);
    auto *colonne = a[0]->Infos->Colonne(1)->findChild<QScrollArea *>(QStringLiteral("ScrollBox"));
    ASSERT_NE(colonne, nullptr);
    ASSERT_GE(f->scrollmain->verticalScrollBar()->maximum(), 90) << "the view must overflow";
    {
        // An angle of -120 is one notch downwards. It is sent to the column's own scroll area,
        // which must pass it on to the view, and one notch moves that view by 90.
        QWheelEvent bas(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(colonne->viewport(), &bas);
        EXPECT_EQ(f->scrollmain->verticalScrollBar()->value(), 90);
    }

    // The same pupil again: nothing rebuilt.
    const int avant = f->NombreReconstructions();
    ASSERT_TRUE(ChoisitEleveSuivi(*main, premier.eleveId));
    // Choosing the item that is already current emits no change signal, so the selection is
    // replayed by hand to make sure the view really receives the same pupil again.
    main->ReplaySelection();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->NombreReconstructions(), avant);

    // Raising "Absences" rebuilds without absence bands.
    f->btnAbsence->click();
    EXPECT_EQ(f->NombreReconstructions(), avant + 1);
    // The years are read again because the panels were rebuilt. Without the absence band each one
    // is 34 + 34 + 110 = 178 pixels high.
    for (TPanneauAnnee *p : f->Annees()) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Absences, nullptr);
        EXPECT_EQ(p->height(), 34 + 34 + 110);
    }
    EXPECT_TRUE(boites.Shown().isEmpty())
        << (boites.Shown().isEmpty() ? std::string() : boites.Shown()[0].text.toStdString());
    main.reset();
}

TEST_F(SuiviTroisAns, TheInYearButtonDocksItsViewOnTheSelectedPupil)
{
    ScriptedMessageResponder boites;
    auto main = OuvreSession();
    ASSERT_TRUE(ChoisitEleveSuivi(*main, premier.eleveId));
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("PNGButton28"));
    ASSERT_NE(commande, nullptr);
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = dynamic_cast<TFrmSuiviEleveQVA1 *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isWindow());
    ASSERT_NE(f->Eleve(), nullptr);
    EXPECT_EQ(f->Eleve()->ELEVE_ID, premier.eleveId);
    // The docked view works on the main window's own school, not on a second copy, so both see the
    // same pupil objects.
    EXPECT_EQ(f->Ecole(), main->Ecole());
    EXPECT_TRUE(TextesPanneau(f->Panneau(1)).contains(QStringLiteral("Bavardage <b>répété</b>")));
    // Docked again: nothing changes.
    commande->trigger();
    // A second trigger must keep the same form. A new one would lose what is displayed and leave f
    // pointing to a destroyed object.
    EXPECT_EQ(main->DockedForm(), f);
    EXPECT_TRUE(boites.Shown().isEmpty());
    main.reset();
}

TEST_F(SuiviTroisAns, ANewPupilOrOneAbsentLastYearShowsTheCurrentYearOnly)
{
    ScriptedMessageResponder boites;
    const struct
    {
        const char *nom;
        // The second case has a study row two years back but none last year. The view stops at the
        // gap, so index 2 stays null although that row exists.
        bool precedente, avant;
    } cas[] = {{"nouveau", false, false}, {"absent l'an dernier", false, true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Both cases share one database, so rows added by one remain for the next. The case that
        // adds nothing comes first.
        AnneesAnterieures(c.precedente, c.avant);
        TFrmSuiviScolaireQVA1AllAnnee f;
        f.resize(1200, 800);
        f.SetEcole(ecole.get());
        f.show();
        Selectionne(f, Eleve());
        ASSERT_NE(f.Annees()[0], nullptr);
        EXPECT_EQ(f.Annees()[1], nullptr);
        EXPECT_EQ(f.Annees()[2], nullptr);
        f.close();
        // The school of the previous year belongs to the view and goes at close, while the view
        // object itself still exists.
        EXPECT_EQ(f.EcolePrecedente(), nullptr) << "freed at close";
    }
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// The first-generation teacher workspace: the in-year view docks there and
// follows the workspace's pupils; its button shows with OLDBULPROF 1 only.
class SuiviEspaceProfesseur : public ::testing::Test
{
protected:
    SuiviEspaceProfesseur()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
        // February 10 of the second calendar year puts the session in the middle of the fixture's
        // school year, whatever the real date.
        Clock::SetFixed(TDateTime::FromDate(QDate(espacefixture::kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = espacefixture::ConstruitEcoleEspace();
        RegisterEspaceProfesseurCommands();
        RegisterSuiviEleveQVA1Commands();
    }
    ~SuiviEspaceProfesseur() override
    {
        // The window goes first, while its commands, the data module and the fixed clock are still
        // in place.
        main.reset();
        for (const char *c : {"PNGButton28", "btnProfesseurSuiviEleveQVA1"})
            UnregisterModuleCommand(QString::fromLatin1(c));
        UnregisterEspaceProfesseurCommands();
        Clock::Reset();
    }

    // Declared first, so it is built before the constructor's body changes anything and destroyed
    // after the other members.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    espacefixture::TEcoleEspace fixture;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(SuiviEspaceProfesseur, DockedInTheWorkspaceItFollowsItsPupil)
{
    // The workspace's pupils have no report card: each refusal is told in
    // French and the window goes on.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok,
                                    MessageAnswer::Ok};
    DataModule1->SetParameter(QStringLiteral("OLDBULPROF"), QStringLiteral("1"));
    main = OuvreSessionProfesseur(QStringLiteral("SUIVIPROF"), fixture.profA, QStringLiteral("Prof"),
                                  QSize(1600, 900));
    // These are set once the session is open and before the module's tab is shown, so the tab and
    // the workspace see these values.
    GlobalParams.ANNEE = espacefixture::kAnneeEspace;
    GlobalParams.OLDBULPROF = 1;
    GlobalParams.BUL_GROUPE = false;
    GlobalParams.ALLELV_PRF = false;
    AfficheOngletModule(*main, kModuleProfesseur);
    QAction *espaceAction =
        main->barModule->findChild<QAction *>(QStringLiteral("btnBulletinScolaireProfesseur"));
    ASSERT_NE(espaceAction, nullptr);
    espaceAction->trigger();
    auto *espace = qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    ASSERT_NE(espace, nullptr);
    QAction *suivi = main->barModule->findChild<QAction *>(QStringLiteral("btnProfesseurSuiviEleveQVA1"));
    ASSERT_NE(suivi, nullptr);
    suivi->trigger();
    QCoreApplication::processEvents();
    auto *f = dynamic_cast<TFrmSuiviEleveQVA1 *>(espace->DockedWindow());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parentWidget(), espace->PanRight);
    // Two levels of docking: the follow-up goes into the workspace's right panel, and the
    // workspace itself must remain the main window's docked form.
    EXPECT_EQ(main->DockedForm(), espace);
    EXPECT_EQ(f->Ecole(), main->Ecole());

    QTreeWidgetItem *noeud = nullptr;
    // The search stops at the first node that carries the pupil, so it does not matter if he
    // appears again further down the tree.
    for (QTreeWidgetItemIterator it(espace->TreeNT1); *it && !noeud; ++it)
        if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == fixture.elevesA.at(0))
            noeud = *it;
    ASSERT_NE(noeud, nullptr);
    espace->TreeNT1->setCurrentItem(noeud);
    // Setting the current item is not a click, so the click handler is called directly to pass the
    // pupil on to the docked view.
    espace->TreeNT1Click();
    QCoreApplication::processEvents();
    ASSERT_NE(f->Eleve(), nullptr);
    EXPECT_EQ(f->Eleve()->ELEVE_ID, fixture.elevesA.at(0));
    EXPECT_FALSE(f->PanRight->lblNom->text().isEmpty());
    // The number of boxes is left open; what is checked is that each one shown is a refusal in
    // French that starts with "Aucun".
    for (const MessageRequest &b : boites.Shown())
        EXPECT_TRUE(b.text.startsWith(QStringLiteral("Aucun"))) << b.text.toStdString();
}

} // namespace
