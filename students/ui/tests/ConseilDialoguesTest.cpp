/*
 * Runs three dialogs of the pupil's file and checks what they show, what they answer and what they
 * write. The council dialog works on an in-memory source that logs each write as a line of text,
 * so a test compares strings instead of rows. The source that reads and writes the real tables is
 * tested apart, on a database with two tables created by hand. Modal runs go through a handler
 * that fills the widgets, clicks a button and returns the dialog's result, while message boxes are
 * answered from a script. The council tests need a fixed clock, because the dialog picks its
 * council by comparing dates with today.
 */
#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "students/ui/Frm_AjoutSuiviScolaire.h"
#include "students/ui/Frm_ConsolidationAbsence.h"
#include "students/ui/Frm_MaterielRepertorie.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The default hour puts a council in the afternoon, so at midnight on its own day it is still
// ahead. JourConseil(6, 20) is 20 June 2026 at 16:00.
TDateTime JourConseil(int month, int day, int hour = 16)
{
    return TDateTime::EncodeDateTime(2026, month, day, hour, 0, 0, 0);
}

// Councils and follow-ups in memory; remembers what the dialog wrote.
class SourceMemoire : public TSourceConseils
{
public:
    QList<TConseilObservation> conseils;
    // Keyed by council id, not by position in conseils. An id without an entry gives an empty
    // list.
    QHash<int, QList<TSuiviObservation>> suivis;
    QList<TMatiereObservation> matieres{{12, QStringLiteral("Mathématique")},
                                        {15, QStringLiteral("Français")},
                                        {18, QStringLiteral("Histoire")}};
    // One line per write, in order. The lists above are not changed by a write, so a later read
    // still gives what the test put there.
    QStringList ecrits;
    // Next id for a new follow-up. Tests that compare logged ids set it back to 500 for each case.
    int prochainId = 500;

    QList<TConseilObservation> Conseils() override { return conseils; }
    QList<TSuiviObservation> Suivis(int conseilId) override { return suivis.value(conseilId); }
    QList<TMatiereObservation> Matieres() override { return matieres; }
    void EcritSuiviEducateur(int conseilId, const QString &texte) override
    {
        // The free text is filled in last: each arg() call searches the result of the previous
        // one, so a "%1" inside the text would otherwise be replaced as well.
        ecrits << QStringLiteral("educateur %1: %2").arg(conseilId).arg(texte);
    }
    void EcritSuivi(int conseilId, TSuiviObservation &suivi) override
    {
        // An id of zero or less marks a follow-up not yet stored. This is noted before the id is
        // assigned, since the log line still needs to know. With Id -1 and prochainId 500, the
        // caller's object receives 500 and the line begins with "nouveau suivi 500".
        const bool nouveau = suivi.Id <= 0;
        if (nouveau)
            suivi.Id = prochainId++;
        ecrits << QStringLiteral("%1 suivi %2 conseil %3 matiere %4: %5")
                      .arg(nouveau ? QStringLiteral("nouveau") : QStringLiteral("change"))
                      .arg(suivi.Id)
                      .arg(conseilId)
                      .arg(suivi.MatiereId)
                      .arg(suivi.Observation);
    }
};

// Gives the entries in displayed order, the blank first one included, so the tests can compare the
// whole list at once.
QStringList Entrees(const QComboBox *liste)
{
    QStringList textes;
    for (int i = 0; i < liste->count(); ++i)
        textes << liste->itemText(i);
    return textes;
}

class ConseilDialogues : public ::testing::Test
{
protected:
    ConseilDialogues()
    {
        // Before both councils, so a test that leaves the clock alone works on council 8. The
        // clock is shared by the whole process, hence the reset in the destructor.
        Clock::SetFixed(TDateTime::EncodeDate(2026, 3, 1));
        eleve.ELEVE_ID = 41;
        eleve.NOM = QStringLiteral("Lambert");
        eleve.PRENOM = QStringLiteral("Zoé");
        // 10 March and 20 June, as a class-council calendar has them.
        source.conseils = {{7, JourConseil(3, 10), QString()}, {8, JourConseil(6, 20), QString()}};
    }
    ~ConseilDialogues() override { Clock::Reset(); }

    TEleve eleve{2025};
    // conseils[1] is council 8, the one in June. The tests prepare its educator text through that
    // index and its follow-ups through the key 8.
    SourceMemoire source;
};

} // namespace

// With two councils ahead, the later one wins and not the next one: on 1 March both 7 and 8 are to
// come, and 8 is expected. Once the last has passed, on 21 June, opening is refused with a
// warning.
TEST_F(ConseilDialogues, TheDialogWorksOnTheLastCouncilNotYetPast)
{
    const struct
    {
        QDate today;
        int conseil; // 0: none
    } cases[] = {
        {QDate(2026, 3, 1), 8},
        {QDate(2026, 3, 11), 8},
        {QDate(2026, 6, 20), 8}, // the council of the day itself, later in the day
        {QDate(2026, 6, 21), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        Clock::SetFixed(TDateTime::FromDate(c.today));
        // Both modes are tried without a council being given, so each has to find it from the
        // source and the clock.
        for (bool modification : {false, true}) {
            // One answer is ready for the warning. When a council is found, no box may appear.
            ScriptedMessageResponder boxes({MessageAnswer::Ok});
            TFrmAjoutSuiviScolaire d;
            const bool pret = modification ? d.InitModification(source, nullptr, 12, nullptr, eleve)
                                           : d.InitAjout(source, nullptr, eleve);
            EXPECT_EQ(pret, c.conseil != 0);
            if (c.conseil == 0) {
                // Fatal on purpose, because the lines below read the first box.
                ASSERT_EQ(boxes.Shown().size(), 1);
                EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Warning);
                EXPECT_EQ(
                    boxes.Shown().at(0).text,
                    QStringLiteral("Aucun conseil de classe n'a été planifié dans QUIO. Veuillez contacter "
                                   "le responsable QUIO."));
            } else {
                EXPECT_TRUE(boxes.Shown().isEmpty());
                EXPECT_EQ(d.Conseil().Id, c.conseil);
                EXPECT_EQ(d.lblConseilClasse->text(),
                          QStringLiteral("Conseil de classe du samedi 20 juin 2026"));
            }
        }
    }
}

// Entries already recorded for the council are left out. In the second case the educator text
// removes "Suivi éducateur" and the follow-up of subject 15 removes "Français", which leaves the
// blank entry, "Mathématique" and "Histoire".
TEST_F(ConseilDialogues, AddModeOffersOnlyWhatTheCouncilStillLacks)
{
    const struct
    {
        const char *name;
        QString suiviEducateur;
        QList<TSuiviObservation> suivis;
        QStringList entrees;
    } cases[] = {
        {"nothing recorded",
         QString(),
         {},
         {QString(), QStringLiteral("Suivi éducateur"), QStringLiteral("Mathématique"),
          QStringLiteral("Français"), QStringLiteral("Histoire")}},
        {"educator text filled, French followed",
         QStringLiteral("Retards"),
         {{3, 15, QStringLiteral("Lit peu")}},
         {QString(), QStringLiteral("Mathématique"), QStringLiteral("Histoire")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lines prepare council 8, which the dialog picks on 1 March. They must come before
        // InitAjout, which builds the list of entries.
        source.conseils[1].SuiviEducateur = c.suiviEducateur;
        source.suivis[8] = c.suivis;
        TFrmAjoutSuiviScolaire d;
        ASSERT_TRUE(d.InitAjout(source, nullptr, eleve));
        EXPECT_EQ(Entrees(d.cboxMatieres), c.entrees);
        // The blank entry is selected at first, so nothing is recorded under a subject the user
        // did not choose.
        EXPECT_EQ(d.cboxMatieres->currentIndex(), 0);
        EXPECT_TRUE(d.cboxMatieres->isEnabled());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Ajout d'une observation"));
        EXPECT_EQ(d.btnOk->text(), QStringLiteral("Ajouter"));
    }
}

TEST_F(ConseilDialogues, AddModeRecordsTheChosenEntryOrAsksForBoth)
{
    const QString kChamps = QStringLiteral("Veuillez renseigner les champs pour le suivi scolaire.");
    const struct
    {
        const char *name;
        QString entree;
        QString texte;
        QString ecrit; // empty: refused with kChamps
    } cases[] = {
        {"educator", QStringLiteral("Suivi éducateur"), QStringLiteral("Bavarde"),
         QStringLiteral("educateur 8: Bavarde")},
        {"subject", QStringLiteral("Histoire"), QStringLiteral("Doit s'investir"),
         QStringLiteral("nouveau suivi 500 conseil 8 matiere 18: Doit s'investir")},
        {"no entry", QString(), QStringLiteral("Texte"), QString()},
        {"no text", QStringLiteral("Histoire"), QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source.ecrits.clear();
        source.prochainId = 500;
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        TFrmAjoutSuiviScolaire d;
        ASSERT_TRUE(d.InitAjout(source, nullptr, eleve));
        // The lambda limits the life of the modal handler to this one run and brings back a single
        // number.
        const int resultat = [&] {
            ScopedModalHandler user([&](QDialog &) {
                d.cboxMatieres->setCurrentIndex(d.cboxMatieres->findText(c.entree));
                d.memoObservation->setPlainText(c.texte);
                d.btnOk->click();
                // A refusal keeps the dialog open, which is noted as -1, a value that is neither
                // Accepted nor Rejected. It has to be read before btnNo closes the dialog, as that
                // click leaves a result of its own.
                const int r = d.isVisible() ? -1 : d.result();
                if (d.isVisible())
                    d.btnNo->click();
                return r;
            });
            return ShowModal(d);
        }();
        // A missing entry and a missing text get the same message, and neither may reach the
        // source.
        if (c.ecrit.isEmpty()) {
            EXPECT_EQ(resultat, -1);
            EXPECT_TRUE(source.ecrits.isEmpty());
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown().at(0).text, kChamps);
        } else {
            EXPECT_EQ(resultat, QDialog::Accepted);
            EXPECT_EQ(source.ecrits, QStringList{c.ecrit});
            EXPECT_TRUE(boxes.Shown().isEmpty());
        }
    }
}

// Covers the ways into change mode: the educator's text, a subject with or without a follow-up,
// and a follow-up handed over directly. The entry is fixed by the caller, so the list is disabled.
TEST_F(ConseilDialogues, ChangeModeShowsTheObservationWorkedOnWithTheListLocked)
{
    source.conseils[1].SuiviEducateur = QStringLiteral("Retards fréquents");
    source.suivis[8] = {{31, 15, QStringLiteral("Lit peu")}};
    // Copied after the educator text is set, so the council handed to the dialog carries it too.
    const TConseilObservation juin = source.conseils[1];
    // This follow-up is not in the source, so the text "Bien" and the id 33 can only come from the
    // object passed in.
    const TSuiviObservation histoire{33, 18, QStringLiteral("Bien")};
    const struct
    {
        const char *name;
        // When false, a null council is passed and the dialog has to find council 8 itself.
        bool conseilDonne;
        // -1 stands for the educator entry, which has no subject.
        int matiereId;
        // When null, an existing follow-up is searched by subject. Subject 15 finds number 31, so
        // the write is a change; subject 12 finds none, so the text starts empty and the write
        // creates number 500.
        const TSuiviObservation *suivi;
        QString choisi;
        QString memo;
        QString nouveauTexte;
        QString ecrit;
    } cases[] = {
        {"educator from the council window", true, -1, nullptr, QStringLiteral("Suivi éducateur"),
         QStringLiteral("Retards fréquents"), QStringLiteral("Plus de retard"),
         QStringLiteral("educateur 8: Plus de retard")},
        {"teacher's subject already followed", false, 15, nullptr, QStringLiteral("Français"),
         QStringLiteral("Lit peu"), QStringLiteral("Lit mieux"),
         QStringLiteral("change suivi 31 conseil 8 matiere 15: Lit mieux")},
        {"teacher's subject not yet followed", false, 12, nullptr, QStringLiteral("Mathématique"), QString(),
         QStringLiteral("Calcul lent"),
         QStringLiteral("nouveau suivi 500 conseil 8 matiere 12: Calcul lent")},
        {"follow-up given", true, 18, &histoire, QStringLiteral("Histoire"), QStringLiteral("Bien"),
         QStringLiteral("Très bien"), QStringLiteral("change suivi 33 conseil 8 matiere 18: Très bien")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source.ecrits.clear();
        source.prochainId = 500;
        TFrmAjoutSuiviScolaire d;
        ASSERT_TRUE(
            d.InitModification(source, c.conseilDonne ? &juin : nullptr, c.matiereId, c.suivi, eleve));
        EXPECT_EQ(d.cboxMatieres->currentText(), c.choisi);
        EXPECT_FALSE(d.cboxMatieres->isEnabled());
        EXPECT_EQ(d.memoObservation->toPlainText(), c.memo);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Mise à jour d'un suivi scolaire"));
        EXPECT_EQ(d.btnOk->text(), QStringLiteral("Valider"));
        ScopedModalHandler user([&](QDialog &) {
            d.memoObservation->setPlainText(c.nouveauTexte);
            d.btnOk->click();
            return d.result();
        });
        EXPECT_EQ(ShowModal(d), QDialog::Accepted);
        EXPECT_EQ(source.ecrits, QStringList{c.ecrit});
    }
}

namespace {

// The two council tables as the evaluation model lays them out, on a fresh
// database; this library's tests cannot register that model's schema.
class SourceTables : public ::testing::Test
{
protected:
    SourceTables()
    {
        // Must come first, as Exec and Insere reach the database through the global DataModule1.
        env = std::make_unique<TestDataModule>();
        Exec(
            QStringLiteral("CREATE TABLE CONSEIL_CLASSE (CONSEIL_CLASSE_ID INTEGER NOT NULL PRIMARY KEY, "
                           "ELEVE_ID INTEGER, ANNEE_SCOLAIRE INTEGER, DATE_CONSEIL TIMESTAMP, SYNTHESE TEXT, "
                           "COMMUNICATION_PARENT TEXT, SUIVI_EDUCATEUR TEXT, PERIODE_BULLETIN INTEGER)"));
        Exec(QStringLiteral("CREATE TABLE SUIVI_SCOLAIRE (SUIVI_SCOLAIRE_ID INTEGER NOT NULL PRIMARY KEY, "
                            "CONSEIL_CLASSE_ID INTEGER, MATIERE_ID INTEGER, OBSERVATION TEXT)"));
        // The tables are created by hand here, so the counter row for the follow-ups is put in
        // place by hand as well, before any test adds one.
        EnsureCounterRow(*DataModule1->DBItm, QStringLiteral("SUIVI_SCOLAIRE"));
        // Councils 1 and 2 belong to the pupil and the year, and go in with the later date first
        // so that sorting by date shows. Council 3 has the right year but another pupil, council 4
        // the right pupil but another year.
        Insere(1, 41, 2025, JourConseil(6, 20, 16));
        Insere(2, 41, 2025, JourConseil(3, 10, 9));
        Insere(3, 42, 2025, JourConseil(3, 10, 9));
        Insere(4, 41, 2024, JourConseil(3, 10, 9));
        eleve.ELEVE_ID = 41;
    }

    static void Exec(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.ExecSQL();
    }

    // Columns not named here stay NULL, SUIVI_EDUCATEUR among them; the refusal test counts on
    // that when it expects no filled educator text.
    static void Insere(int id, int eleveId, int annee, TDateTime date)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                                   "DATE_CONSEIL) VALUES (:id, :eleve, :annee, :date)"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("eleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("annee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("date")).SetAsDateTime(date);
        q.ExecSQL();
    }

    std::unique_ptr<TestDataModule> env;
    TEleve eleve{2025};
};

} // namespace

// Of the four councils only 2 and 1 come back, in that order, since 10 March precedes 20 June. The
// test then writes texts and reads them back through the same source.
TEST_F(SourceTables, ReadsThePupilsCouncilsOfItsYearAndWritesBoundTexts)
{
    std::unique_ptr<TSourceConseils> source = SourceConseilsModele(eleve);
    const QList<TConseilObservation> conseils = source->Conseils();
    ASSERT_EQ(conseils.size(), 2);
    EXPECT_EQ(conseils.at(0).Id, 2);
    EXPECT_EQ(conseils.at(1).Id, 1);
    // The hour is compared too, so a source that kept only the day would fail.
    EXPECT_EQ(conseils.at(1).Date, JourConseil(6, 20, 16));

    // Apostrophes, double quotes, a semicolon and a percent sign would upset a statement built by
    // joining strings. The text has to come back unchanged.
    const QString texte = QStringLiteral("L'élève dit : \"j'y arrive\"; 100%");
    source->EcritSuiviEducateur(1, texte);
    EXPECT_EQ(source->Conseils().at(1).SuiviEducateur, texte);
    // Position 0 is council 2, which must not be touched by a write to council 1.
    EXPECT_TRUE(source->Conseils().at(0).SuiviEducateur.isEmpty());

    // The id -1 asks for a new row, and the source puts the new id into this same object. The
    // second write therefore changes that row instead of adding another, and council 1 ends with a
    // single follow-up reading "Mieux".
    TSuiviObservation suivi{-1, 15, texte};
    source->EcritSuivi(1, suivi);
    EXPECT_GT(suivi.Id, 0);
    suivi.Observation = QStringLiteral("Mieux");
    source->EcritSuivi(1, suivi);
    TSuiviObservation autre{-1, 18, QStringLiteral("Bien")};
    source->EcritSuivi(2, autre);
    // Ids are unique over the whole table, not per council, since the id alone is the primary key.
    EXPECT_NE(autre.Id, suivi.Id);

    const QList<TSuiviObservation> suivis = source->Suivis(1);
    ASSERT_EQ(suivis.size(), 1);
    EXPECT_EQ(suivis.at(0).Id, suivi.Id);
    EXPECT_EQ(suivis.at(0).MatiereId, 15);
    EXPECT_EQ(suivis.at(0).Observation, QStringLiteral("Mieux"));
}

// Another pupil's council, another year's or a follow-up of another council
// is refused and nothing is written.
TEST_F(SourceTables, RefusesWritesOutsideThePupilsCouncilsOfItsYear)
{
    std::unique_ptr<TSourceConseils> source = SourceConseilsModele(eleve);
    TSuiviObservation ailleurs{-1, 18, QStringLiteral("Bien")};
    // An accepted write that gives the starting point: one row with the text "Bien", which the
    // refusals below must leave as it is.
    source->EcritSuivi(2, ailleurs);
    const QString avant = QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE");
    const QString educateur =
        QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE SUIVI_EDUCATEUR IS NOT NULL");
    // In turn: another pupil's council, the same pupil's council of another year, and an id that
    // does not exist.
    for (const int conseil : {3, 4, 99}) {
        SCOPED_TRACE(conseil);
        TSuiviObservation suivi{-1, 15, QStringLiteral("Texte")};
        EXPECT_THROW(source->EcritSuivi(conseil, suivi), Exception);
        // The object keeps its id after a refusal, so the caller cannot take it for a stored
        // follow-up.
        EXPECT_EQ(suivi.Id, -1);
        EXPECT_THROW(source->EcritSuiviEducateur(conseil, QStringLiteral("Texte")), Exception);
        // Reading such a council gives an empty list, whereas writing to it throws.
        EXPECT_TRUE(source->Suivis(conseil).isEmpty());
    }
    // Council 1 does belong to the pupil and the follow-up does exist, but under council 2.
    // Checking the council alone would let this through, so the source has to check the pair.
    TSuiviObservation deplace = ailleurs;
    deplace.Observation = QStringLiteral("Changée");
    EXPECT_THROW(source->EcritSuivi(1, deplace), Exception);
    EXPECT_EQ(FirstValue(avant).toInt(), 1);
    EXPECT_EQ(FirstValue(educateur).toInt(), 0);
    // No WHERE is needed, as the count above has just shown that there is one row.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT OBSERVATION FROM SUIVI_SCOLAIRE")).toString(),
              QStringLiteral("Bien"));
    EXPECT_EQ(source->Suivis(2).size(), 1);
}

// Type 0 is a presence, 1 an absence and 2 a late arrival. Presence is blue whatever the justified
// flag says, as the last case shows; otherwise justified is green and unjustified red. The flag
// concerns the user's side only: the teacher's absences and late arrivals read as unjustified in
// each case, even when the flag is true.
TEST(ConsolidationAbsence, EachEncodingShowsItsWordsColourAndButton)
{
    const QColor vert(0, 128, 0), rouge(255, 0, 0), bleu(0, 0, 255);
    // Button text expected when the user's entry is justified; the other entries are named on the
    // button in their own words.
    const QString parDefautUtilisateur = QStringLiteral("l'information de l'utilisateur");
    const struct
    {
        int typeUtilisateur;
        bool justifie;
        int typeProfesseur;
        QString texteUtilisateur;
        QColor couleurUtilisateur;
        QString boutonUtilisateur;
        QString texteProfesseur;
        QColor couleurProfesseur;
        QString boutonProfesseur;
    } cases[] = {
        {1, false, 0, QStringLiteral("une absence injustifiée"), rouge,
         QStringLiteral("l'absence injustifiée"), QStringLiteral("une présence"), bleu,
         QStringLiteral("la présence")},
        {1, true, 2, QStringLiteral("une absence justifiée"), vert, parDefautUtilisateur,
         QStringLiteral("un retard injustifié"), rouge, QStringLiteral("le retard injustifié")},
        {2, true, 1, QStringLiteral("un retard justifié"), vert, parDefautUtilisateur,
         QStringLiteral("une absence injustifiée"), rouge, QStringLiteral("l'absence injustifiée")},
        {2, false, 0, QStringLiteral("un retard injustifié"), rouge, QStringLiteral("le retard injustifié"),
         QStringLiteral("une présence"), bleu, QStringLiteral("la présence")},
        {0, true, 1, QStringLiteral("une présence"), bleu, QStringLiteral("la présence"),
         QStringLiteral("une absence injustifiée"), rouge, QStringLiteral("l'absence injustifiée")},
    };
    TEleve eleve(2025);
    eleve.NOM = QStringLiteral("Lambert");
    eleve.PRENOM = QStringLiteral("Zoé");
    TProfesseur professeur;
    professeur.NOM = QStringLiteral("Dubois");
    professeur.PRENOM = QStringLiteral("Marc");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texteUtilisateur.toStdString() + " / " + c.texteProfesseur.toStdString());
        TFrmConsolidationAbsence d;
        // The teacher's type comes before the user's in this call, the reverse of the table above.
        // Both are plain ints, so swapping them would still compile.
        d.Initialise(QStringLiteral("SECRETAIRE"), 3, c.typeProfesseur, &professeur, c.justifie,
                     c.typeUtilisateur, eleve, TDateTime::EncodeDate(2026, 3, 10));
        EXPECT_EQ(d.lblTypeUtilisateur->text(), c.texteUtilisateur);
        // A label draws its text with the WindowText role and a button with ButtonText, so each
        // kind of widget is checked through its own role.
        EXPECT_EQ(d.lblTypeUtilisateur->palette().color(QPalette::WindowText), c.couleurUtilisateur);
        EXPECT_EQ(d.btnUtilisateur->text(), c.boutonUtilisateur);
        EXPECT_EQ(d.btnUtilisateur->palette().color(QPalette::ButtonText), c.couleurUtilisateur);
        EXPECT_EQ(d.lblTypeProfesseur->text(), c.texteProfesseur);
        EXPECT_EQ(d.lblTypeProfesseur->palette().color(QPalette::WindowText), c.couleurProfesseur);
        EXPECT_EQ(d.btnProfesseur->text(), c.boutonProfesseur);
        EXPECT_EQ(d.btnProfesseur->palette().color(QPalette::ButtonText), c.couleurProfesseur);
    }
}

// The dialog answers through its result: Rejected for the user's button and Accepted for the
// teacher's. A caller must not read Rejected as a mere cancellation.
TEST(ConsolidationAbsence, TellsWhoEncodedWhatAndWhenAndAnswersPerButton)
{
    TEleve eleve(2025);
    eleve.NOM = QStringLiteral("Lambert");
    eleve.PRENOM = QStringLiteral("Zoé");
    TProfesseur professeur;
    professeur.NOM = QStringLiteral("Dubois");
    professeur.PRENOM = QStringLiteral("Marc");
    TClasse classe(nullptr);
    // These fields feed GetLibelle. The expected title takes its result instead of a fixed text,
    // so the format of a class label is not tested here.
    classe.ClasseCode = QStringLiteral("3");
    classe.SousClasse = QStringLiteral("B");
    classe.GrilleCode = QStringLiteral("G");
    classe.Niveau = 3;
    const struct
    {
        const char *bouton;
        // Drives three things at once: whether the pupil has a class, whether a teacher is given,
        // and whether the box is ticked. The second case thus covers the missing class and
        // teacher.
        bool toujours;
        int resultat;
    } cases[] = {
        {"btnUtilisateur", true, QDialog::Rejected},
        {"btnProfesseur", false, QDialog::Accepted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bouton);
        eleve.Classe = c.toujours ? &classe : nullptr;
        TFrmConsolidationAbsence d;
        d.Initialise(QStringLiteral("SECRETAIRE"), 3, 0, c.toujours ? &professeur : nullptr, false, 1, eleve,
                     TDateTime::EncodeDate(2026, 3, 10));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Contrôle de l'encodage des absences"));
        EXPECT_EQ(d.lblTitre->text(), QStringLiteral("Un conflit d'encodage a été détecté pour l'élève"));
        // Without a class the brackets disappear as well, leaving "LAMBERT Zoé".
        EXPECT_EQ(d.lblEleve->text(), c.toujours
                                          ? QStringLiteral("LAMBERT Zoé (") + classe.GetLibelle() + u')'
                                          : QStringLiteral("LAMBERT Zoé"));
        // The sentence is spread over two labels, and joining them also checks the space between
        // the two parts.
        EXPECT_EQ(d.lblUtilisateur->text() + d.lblNomUtilisateur->text(),
                  QStringLiteral("L'utilisateur SECRETAIRE"));
        EXPECT_EQ(d.lblNomProfesseur->text(), c.toujours ? QStringLiteral("Dubois Marc") : QString());
        EXPECT_EQ(d.lblDate->text(), QStringLiteral("A la date du mardi 10 mars 2026 en période 3"));
        EXPECT_EQ(d.lblQuestion->text(), QStringLiteral("Quelle information souhaitez-vous conserver ?"));
        // This text uses the curly apostrophe U+2019, written as an escape because it is easily
        // mistaken for the straight one used in the other texts.
        EXPECT_EQ(d.cbToujoursUtilisateur->text(),
                  QStringLiteral("Toujours privilégier l\u2019encodage de l\u2019utilisateur"));
        ScopedModalHandler user([&](QDialog &) {
            d.cbToujoursUtilisateur->setChecked(c.toujours);
            // The button is found by its object name, so renaming it in the dialog would make this
            // lookup return null.
            d.findChild<QPushButton *>(QString::fromLatin1(c.bouton))->click();
            return d.result();
        });
        EXPECT_EQ(ShowModal(d), c.resultat);
        // The box can still be read after the dialog has closed, which a caller needs in order to
        // remember the choice.
        EXPECT_EQ(d.cbToujoursUtilisateur->isChecked(), c.toujours);
    }
}

TEST(MaterielRepertorie, TheSidePanelOpensAndClosesByItsTwoButtons)
{
    TFrmMaterielRepertorie f;
    f.resize(600, 400);
    // A child widget counts as visible only when its window is shown, so without this call the
    // visibility checks below would all be false.
    f.show();
    // Takes the panel's width and the three visibilities together, so each comparison covers the
    // whole state and a button left showing by mistake is noticed.
    const auto etat = [&] {
        return std::make_tuple(f.PanFiltre->width(), f.btnAgrandiPanel->isVisible(),
                               f.btnRetreciPanel->isVisible(), f.tvMateriel->isVisible());
    };
    // Closed: a strip 30 wide with just the opening button. Open, it is 217 wide, the buttons swap
    // and the tree appears; closing must bring back exactly the first state.
    EXPECT_EQ(etat(), std::make_tuple(30, true, false, false));
    f.btnAgrandiPanel->click();
    EXPECT_EQ(etat(), std::make_tuple(217, false, true, true));
    // Opening the panel does not fill the tree by itself.
    EXPECT_EQ(f.tvMateriel->topLevelItemCount(), 0);
    f.btnRetreciPanel->click();
    EXPECT_EQ(etat(), std::make_tuple(30, true, false, false));
}
