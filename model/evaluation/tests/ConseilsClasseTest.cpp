/*
 * Checks class councils with their follow-ups, remediations and remediation types: loading,
 * adding, saving, copying between pupils, merging, and listing by date or year. A TConseilsClasse
 * is built for one pupil and one school year with a pointer to a types list, and its councils give
 * access to their own follow-up and remediation lists. A council needs an identifier from its save
 * before those lists are saved under it. Tests use the lists or insert rows with fixed
 * identifiers, then compare objects and tables, often as text lines that show a whole state at
 * once.
 */
#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolSchema.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// The other pupils are kEleve + 1 and kEleve + 2. Expected texts such as "41,801,811" and "42:603"
// spell these numbers out, so they must change together with this one.
constexpr int kEleve = 41;
// The school year handed to the lists. The councils are dated in early 2026, so the year is stored
// beside the date and cannot be read from it.
constexpr int kAnnee = 2025;

// A moment of March 2026 with zero milliseconds. Councils are matched on the exact moment, so
// tests that must hit the same council have to give the same seconds too.
TDateTime Moment(int day, int hour, int minute, int second = 0)
{
    return TDateTime::EncodeDateTime(2026, 3, day, hour, minute, second, 0);
}

// Each test runs on its own data module, so councils saved by one test are not seen by another.
class Conseils : public ::testing::Test
{
protected:
    Conseils()
    {
        RegisterStudentSchema();
        RegisterSchoolSchema();
        RegisterEvaluationSchema();
        // Created after the three registrations; a further schema belongs above this line.
        env = std::make_unique<TestDataModule>();
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    // Types 1 to 4: nothing, a text, subjects, teachers.
    static void InsertTypes()
    {
        // TYPE_CHAMPS runs from 0 to 3 for types 1 to 4, so the kind is the identifier minus one.
        // DEGRE 0 offers a type at each level, and a NULL in OBSOLETE means it is still in use.
        Exec(QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE, "
                            "OBSOLETE) VALUES (1, 'Etude dirigée', 0, 0, NULL), (2, 'Contrat', 1, 0, NULL), "
                            "(3, 'Cours de rattrapage', 2, 0, NULL), (4, 'Tutorat', 3, 0, NULL)"));
    }

    // A council of kEleve saved with the given moment.
    static int SaveConseil(TDateTime date)
    {
        // The moment must be one the pupil does not have yet. For a known moment Add would return
        // the listed council and leave the new one out of the list, without an identifier.
        TConseilsClasse conseils(kEleve, kAnnee, nullptr);
        auto *c = new TConseilClasse(&conseils);
        c->DATE_CONSEIL = date;
        conseils.Add(c);
        EXPECT_TRUE(conseils.Save());
        // The identifier is copied out before the list and its council are destroyed at the end of
        // the function.
        return c->Id;
    }

    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST_F(Conseils, AddReusesTheListedCouncilOfTheSameMomentOnly)
{
    SaveConseil(Moment(10, 16, 30));
    const struct
    {
        const char *name;
        TDateTime date;
        bool reused;
    } cases[] = {
        {"same date and time", Moment(10, 16, 30), true},
        {"same day, other minute", Moment(10, 16, 31), false},
        {"same day, other second", Moment(10, 16, 30, 1), false},
        {"other day, same time", Moment(11, 16, 30), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is saved in the loop, so each case starts again from the single stored council.
        TConseilsClasse conseils(kEleve, kAnnee, nullptr);
        ASSERT_EQ(conseils.Count(), 1);
        TConseilClasse *listed = conseils.GetItem(0);
        // Held by a unique_ptr because Add takes the object only when no listed council has its
        // moment. It is declared after the list it refers to, so it is destroyed first.
        auto given = std::make_unique<TConseilClasse>(&conseils);
        given->DATE_CONSEIL = c.date;
        TConseilClasse *kept = conseils.Add(given.get());
        if (c.reused) {
            EXPECT_EQ(kept, listed);
            // Reusing a council marks it as modified, even though the given one differs in nothing
            // but being another object.
            EXPECT_EQ(listed->State, osModified);
            EXPECT_EQ(conseils.Count(), 1);
        } else {
            EXPECT_EQ(kept, given.get());
            EXPECT_EQ(given->State, osNew);
            EXPECT_EQ(conseils.Count(), 2);
            given.release(); // now the list's
        }
    }
}

TEST_F(Conseils, FindByDateComparesDateAndTimeExactly)
{
    const int early = SaveConseil(Moment(10, 8, 15));
    const int late = SaveConseil(Moment(10, 16, 30, 45));
    TConseilsClasse conseils(kEleve, kAnnee, nullptr);
    const struct
    {
        TDateTime date;
        // The cases show that there is no rounding: 16:30:00 does not find the council of
        // 16:30:45, and midnight does not stand for the whole day.
        int expected; // 0: none
    } cases[] = {
        {Moment(10, 8, 15), early}, {Moment(10, 16, 30, 45), late}, {Moment(10, 16, 30), 0},
        {Moment(10, 0, 0), 0},      {Moment(11, 8, 15), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.ToDateTime().toString(Qt::ISODate).toStdString());
        const TConseilClasse *found = conseils.FindByDate(c.date);
        EXPECT_EQ(found ? found->Id : 0, c.expected);
    }
}

TEST_F(Conseils, RemediationAddClearsTheDetailsOfATypeThatRecordsNothing)
{
    InsertTypes();
    // Declared before the remediations, which keep working with this list through a pointer and
    // therefore must not outlive it.
    TRemediationsTypes types;
    ASSERT_EQ(types.Count(), 4);
    const int conseilId = SaveConseil(Moment(12, 17, 0));
    TRemediations remediations(conseilId, kEleve, &types);
    // Only type 1, whose TYPE_CHAMPS is 0, loses its details. The others keep teacher, subject and
    // text alike, even those their own kind does not ask for.
    const struct
    {
        int typeId;
        bool cleared;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeId);
        auto *r = new TRemediation;
        // Only the pointer is set here; Add is expected to fill in TYPE_REMEDIATION_ID and the
        // pupil.
        r->Type = types.FindById(c.typeId);
        r->PROFESSEUR_ID = 7;
        r->MATIERE_ID = 9;
        r->TEXTE = QStringLiteral("Deux fois par semaine");
        remediations.Add(r);
        EXPECT_EQ(r->TYPE_REMEDIATION_ID, c.typeId);
        EXPECT_EQ(r->EleveId, kEleve);
        EXPECT_EQ(r->PROFESSEUR_ID, c.cleared ? 0 : 7);
        EXPECT_EQ(r->MATIERE_ID, c.cleared ? 0 : 9);
        EXPECT_EQ(r->TEXTE.isEmpty(), c.cleared);
    }
    // With neither a type nor a type identifier, Add throws and takes nothing, so the unique_ptr
    // still frees the object and the count stays at 4.
    auto sansType = std::make_unique<TRemediation>();
    EXPECT_THROW(remediations.Add(sansType.get()), EDistributor);
    EXPECT_EQ(remediations.Count(), 4);
}

TEST_F(Conseils, SavedCouncilsComeBackOrderedWithTheirFollowUpsAndRemediations)
{
    InsertTypes();
    TRemediationsTypes types;
    {
        TConseilsClasse conseils(kEleve, kAnnee, &types);
        // The March council is added before the January one, so finding January first on reading
        // shows that the order comes from the date.
        auto *mars = new TConseilClasse(&conseils);
        mars->DATE_CONSEIL = Moment(20, 15, 45, 30);
        mars->SYNTHESE = QStringLiteral("Bon trimestre");
        mars->COMMUNICATION_PARENT = QStringLiteral("Encourager l'élève");
        mars->SUIVI_EDUCATEUR = QStringLiteral("Retards fréquents");
        mars->PERIODE_BULLETIN = 2;
        conseils.Add(mars);
        // Follow-ups and remediations added before the council's first save
        // are written under the identifier it gets.
        auto *suivi = new TSuiviScolaire;
        suivi->MATIERE_ID = 12;
        suivi->OBSERVATION = QStringLiteral("Participe peu");
        mars->GetSuivis()->Add(suivi);
        auto *suivi2 = new TSuiviScolaire;
        suivi2->MATIERE_ID = 5;
        mars->GetSuivis()->Add(suivi2);
        auto *r = new TRemediation;
        r->Type = types.FindById(4);
        r->PROFESSEUR_ID = 33;
        mars->GetRemediations()->Add(r);
        auto *janvier = new TConseilClasse(&conseils);
        janvier->DATE_CONSEIL = TDateTime::EncodeDateTime(2026, 1, 9, 9, 0, 0, 0);
        conseils.Add(janvier);
        ASSERT_TRUE(conseils.Save());
        ASSERT_GT(mars->Id, 0);
        // Saving the councils is followed by a separate save of each child list. By then mars->Id
        // is positive and the children can be written under it.
        ASSERT_TRUE(mars->GetSuivis()->Save());
        ASSERT_TRUE(mars->GetRemediations()->Save());
    }
    // Another student's council and another year's are not listed.
    {
        // Same moment as the March council but another pupil; with the previous year's council
        // below, it would raise the count to 3 or 4 if either filter were missing.
        TConseilsClasse autre(kEleve + 1, kAnnee, nullptr);
        auto *c = new TConseilClasse(&autre);
        c->DATE_CONSEIL = Moment(20, 15, 45, 30);
        autre.Add(c);
        ASSERT_TRUE(autre.Save());
        TConseilsClasse avant(kEleve, kAnnee - 1, nullptr);
        auto *d = new TConseilClasse(&avant);
        d->DATE_CONSEIL = Moment(2, 10, 0);
        avant.Add(d);
        ASSERT_TRUE(avant.Save());
    }

    TConseilsClasse relus(kEleve, kAnnee, &types);
    ASSERT_EQ(relus.Count(), 2);
    EXPECT_EQ(relus.GetItem(0)->DATE_CONSEIL, TDateTime::EncodeDateTime(2026, 1, 9, 9, 0, 0, 0));
    TConseilClasse *mars = relus.GetItem(1);
    EXPECT_EQ(mars->DATE_CONSEIL, Moment(20, 15, 45, 30));
    EXPECT_EQ(mars->SYNTHESE, QStringLiteral("Bon trimestre"));
    EXPECT_EQ(mars->COMMUNICATION_PARENT, QStringLiteral("Encourager l'élève"));
    EXPECT_EQ(mars->SUIVI_EDUCATEUR, QStringLiteral("Retards fréquents"));
    EXPECT_EQ(mars->PERIODE_BULLETIN, 2);
    // The subjects are returned as text and 12 comes before 5, so callers must not expect numeric
    // order.
    EXPECT_EQ(mars->GetMatieresSuivies(), (QStringList{QStringLiteral("12"), QStringLiteral("5")}));
    const TSuiviScolaire *suivi = mars->GetSuivis()->FindByMatiere(12);
    ASSERT_NE(suivi, nullptr);
    EXPECT_EQ(suivi->OBSERVATION, QStringLiteral("Participe peu"));
    EXPECT_EQ(mars->GetSuivis()->FindByMatiere(99), nullptr);
    ASSERT_EQ(mars->GetRemediations()->Count(), 1);
    const TRemediation *r = mars->GetRemediations()->GetItem(0);
    // Loading links the remediation to the object held by the types list passed in, so the
    // pointers themselves are equal.
    EXPECT_EQ(r->Type, types.FindById(4));
    EXPECT_EQ(r->PROFESSEUR_ID, 33);
    EXPECT_EQ(r->EleveId, kEleve);
    EXPECT_TRUE(relus.GetItem(0)->GetMatieresSuivies().isEmpty());

    // The column holds the time, not only the day.
    TQueryInternal q;
    // Read with a plain query, so the check does not depend on the way the council list converts
    // the date.
    q.SQL().Add(QStringLiteral("SELECT DATE_CONSEIL FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(mars->Id);
    q.Open();
    const QDateTime stored = q.FieldByName(QStringLiteral("DATE_CONSEIL")).AsDateTime().ToDateTime();
    EXPECT_EQ(stored.time(), QTime(15, 45, 30));
}

TEST_F(Conseils, ARemediationOfATypeMadeObsoleteLoadsWithoutTypeAndSavesItsIdentifier)
{
    InsertTypes();
    const int conseilId = SaveConseil(Moment(12, 17, 0));
    {
        // This types list is read while type 2 is still in use; the one declared after the UPDATE
        // reads it as obsolete.
        TRemediationsTypes types;
        TRemediations remediations(conseilId, kEleve, &types);
        auto *r = new TRemediation;
        r->Type = types.FindById(2);
        r->TEXTE = QStringLiteral("Contrat signé");
        remediations.Add(r);
        ASSERT_TRUE(remediations.Save());
    }
    Exec(QStringLiteral("UPDATE TYPE_REMEDIATION SET OBSOLETE = '1' WHERE TYPE_REMEDIATION_ID = 2"));
    TRemediationsTypes types;
    EXPECT_EQ(types.FindById(2), nullptr);
    {
        TRemediations remediations(conseilId, kEleve, &types);
        ASSERT_EQ(remediations.Count(), 1);
        TRemediation *r = remediations.GetItem(0);
        // The pointer is null because the type is no longer offered, but the identifier is kept.
        // Code that follows Type must allow for this.
        EXPECT_EQ(r->Type, nullptr);
        EXPECT_EQ(r->TYPE_REMEDIATION_ID, 2);
        r->TEXTE = QStringLiteral("Contrat revu");
        // Adding an item that is already listed registers the change instead of a second entry.
        // The null Type is accepted because TYPE_REMEDIATION_ID still holds 2, unlike a
        // remediation that has neither.
        remediations.Add(r);
        ASSERT_TRUE(remediations.Save());
    }
    // The table holds one row, so the query needs no WHERE clause, and a second row written by
    // mistake is not what this line would detect.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TYPE_REMEDIATION_ID FROM REMEDIATION")).toInt(), 2);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TEXTE FROM REMEDIATION")).toString(),
              QStringLiteral("Contrat revu"));
}

TEST_F(Conseils, ATypeNameIsUniqueTrimmedAndCaseInsensitive)
{
    InsertTypes();
    TRemediationsTypes types;
    // Names are compared without outer blanks or case: "  tutorat " meets 'Tutorat'. A longer name
    // that merely begins with a known one is accepted.
    const struct
    {
        const char *libelle;
        bool refused;
    } cases[] = {{"  tutorat ", true}, {"CONTRAT", true}, {"Tutorat renforcé", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.libelle);
        auto type = std::make_unique<TRemediationType>();
        type->LIBELLE = QString::fromUtf8(c.libelle);
        if (c.refused) {
            EXPECT_THROW(types.Add(type.get()), ERemediationTypeExist);
        } else {
            EXPECT_EQ(types.Add(type.get()), type.get());
            type.release();
        }
    }
    // Four seeded types plus the one accepted; the two refused ones stay with their unique_ptr.
    EXPECT_EQ(types.Count(), 5);
    // A listed type renamed to its own name is not a duplicate of itself.
    TRemediationType *contrat = types.FindById(2);
    // The search for duplicates has to leave out the item itself, or a type could not be
    // registered again without a new name.
    EXPECT_EQ(types.Add(contrat), contrat);
    EXPECT_EQ(contrat->State, osModified);
}

TEST_F(Conseils, ThePupilKeepsOneListOfItsYearsCouncils)
{
    SaveConseil(Moment(10, 16, 30));
    TEleve eleve(kAnnee);
    // Set before the first call to GetConseilsClasse, since the list is built for the identifier
    // the pupil has then.
    eleve.ELEVE_ID = kEleve;
    TConseilsClasse *conseils = eleve.GetConseilsClasse();
    ASSERT_NE(conseils, nullptr);
    EXPECT_EQ(conseils->Count(), 1);
    EXPECT_EQ(conseils->EleveId, kEleve);
    EXPECT_EQ(conseils->AnneeScolaire, kAnnee);
    // The second call returns the same object, so changes made through one caller are seen by the
    // next.
    EXPECT_EQ(eleve.GetConseilsClasse(), conseils);
}

namespace {

// A council of `eleve` stored straight in the tables, as another workstation
// or an import leaves it; identifiers above the counters' first draws.
int InsereConseil(int id, int eleve, TDateTime date, const QString &synthese, const QString &communication,
                  const QString &suivi, int periode)
{
    // Bound parameters carry the free texts, apostrophes included, and the complete moment with
    // its seconds. The row gets no check for an existing council at that moment, which lets tests
    // store duplicates.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, DATE_CONSEIL, "
                               "SYNTHESE, COMMUNICATION_PARENT, SUIVI_EDUCATEUR, PERIODE_BULLETIN) VALUES (:id, "
                               ":eleve, :annee, :date, :synthese, :communication, :suivi, :periode)"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("eleve")).SetAsInteger(eleve);
    q.ParamByName(QStringLiteral("annee")).SetAsInteger(kAnnee);
    q.ParamByName(QStringLiteral("date")).SetAsDateTime(date);
    q.ParamByName(QStringLiteral("synthese")).SetAsString(synthese);
    q.ParamByName(QStringLiteral("communication")).SetAsString(communication);
    q.ParamByName(QStringLiteral("suivi")).SetAsString(suivi);
    q.ParamByName(QStringLiteral("periode")).SetAsInteger(periode);
    q.ExecSQL();
    return id;
}

void InsereSuivi(int id, int conseil, int matiere, const QString &observation)
{
    // The subject and observation are written as given, so an empty observation or two follow-ups
    // for one subject can be stored on purpose.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO SUIVI_SCOLAIRE (SUIVI_SCOLAIRE_ID, CONSEIL_CLASSE_ID, MATIERE_ID, "
                               "OBSERVATION) VALUES (:id, :conseil, :matiere, :observation)"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("conseil")).SetAsInteger(conseil);
    q.ParamByName(QStringLiteral("matiere")).SetAsInteger(matiere);
    q.ParamByName(QStringLiteral("observation")).SetAsString(observation);
    q.ExecSQL();
}

void InsereRemediation(int id, int conseil, int type, int professeur, int matiere, const QString &texte)
{
    // Skips the clearing done by TRemediations::Add. A test can therefore store a teacher and a
    // text for a type that records nothing, or a type identifier of 0.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO REMEDIATION (REMEDIATION_ID, CONSEIL_CLASSE_ID, TYPE_REMEDIATION_ID, "
                               "PROFESSEUR_ID, MATIERE_ID, TEXTE) VALUES (:id, :conseil, :type, :professeur, "
                               ":matiere, :texte)"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("conseil")).SetAsInteger(conseil);
    q.ParamByName(QStringLiteral("type")).SetAsInteger(type);
    q.ParamByName(QStringLiteral("professeur")).SetAsInteger(professeur);
    q.ParamByName(QStringLiteral("matiere")).SetAsInteger(matiere);
    q.ParamByName(QStringLiteral("texte")).SetAsString(texte);
    q.ExecSQL();
}

// What the destination pupil has, one line per row, sorted.
QStringList EtatCible(int eleve)
{
    // Reads through newly built lists, so it shows what has been saved and not what another list
    // holds in memory.
    QStringList lignes;
    TRemediationsTypes types;
    TConseilsClasse conseils(eleve, kAnnee, &types);
    for (int i = 0; i < conseils.Count(); ++i) {
        TConseilClasse *c = conseils.GetItem(i);
        // Only the day of the month is kept. Two councils of the 10th both give lines starting
        // with "conseil 10", and their follow-ups cannot be told apart by council.
        const QString jour = QString::number(c->DATE_CONSEIL.ToDateTime().date().day());
        lignes << QStringLiteral("conseil %1 %2|%3|%4|%5")
                      .arg(jour, c->SYNTHESE, c->COMMUNICATION_PARENT, c->SUIVI_EDUCATEUR)
                      .arg(c->PERIODE_BULLETIN);
        for (int j = 0; j < c->GetSuivis()->Count(); ++j)
            lignes << QStringLiteral("suivi %1 %2 %3")
                          .arg(jour)
                          .arg(c->GetSuivis()->GetItem(j)->MATIERE_ID)
                          .arg(c->GetSuivis()->GetItem(j)->OBSERVATION);
        for (int j = 0; j < c->GetRemediations()->Count(); ++j) {
            const TRemediation *r = c->GetRemediations()->GetItem(j);
            lignes << QStringLiteral("remediation %1 %2 %3 %4 %5")
                          .arg(jour)
                          .arg(r->TYPE_REMEDIATION_ID)
                          .arg(r->PROFESSEUR_ID)
                          .arg(r->MATIERE_ID)
                          .arg(r->TEXTE);
        }
    }
    // Sorting makes the comparison independent of the order in which rows were written or loaded.
    lignes.sort();
    return lignes;
}

} // namespace

// A duplicate's councils onto the kept file: dates matched exactly, texts
// completed, one follow-up per subject, remediations by their four values.
TEST_F(Conseils, CopyOfADuplicatesCouncilsMergesByDateSubjectAndRemediation)
{
    InsertTypes();
    constexpr int kSource = kEleve + 1;
    // The kept file's council of the 10th, and one the source lacks.
    InsereConseil(901, kEleve, Moment(10, 16, 30), QStringLiteral("Ancienne synthèse"), QStringLiteral("Appeler"),
                  QStringLiteral("Suivi gardé"), 1);
    InsereSuivi(911, 901, 5, QStringLiteral("Observation gardée"));
    InsereSuivi(912, 901, 6, QStringLiteral("Remplacée"));
    InsereRemediation(913, 901, 2, 0, 0, QStringLiteral("Contrat"));
    // The source has nothing on the 3rd, so this empty council must come through unchanged.
    InsereConseil(902, kEleve, Moment(3, 9, 0), QString(), QString(), QString(), 0);
    // The source: the same moment of the 10th, another minute of the same day.
    InsereConseil(921, kSource, Moment(10, 16, 30), QStringLiteral("Nouvelle synthèse"), QString(),
                  QStringLiteral("Suivi gardé"), 3);
    InsereSuivi(922, 921, 5, QString());            // empty: the kept one stays
    InsereSuivi(923, 921, 6, QStringLiteral("Mieux")); // replaces
    InsereSuivi(924, 921, 7, QStringLiteral("Ajoutée"));
    InsereRemediation(925, 921, 2, 0, 0, QStringLiteral("Contrat"));   // same four values
    InsereRemediation(926, 921, 2, 0, 0, QStringLiteral("Contrat 2")); // other text
    InsereRemediation(927, 921, 1, 33, 4, QStringLiteral("ignoré"));   // a type recording nothing
    InsereRemediation(928, 921, 0, 0, 0, QStringLiteral("sans type"));
    InsereConseil(931, kSource, Moment(10, 16, 31), QStringLiteral("Autre minute"), QStringLiteral("Tél."),
                  QString(), 2);
    InsereSuivi(932, 931, 9, QStringLiteral("Nouveau conseil"));

    // Remediation 927 arrives as "1 0 0" with no text because its type records nothing, and 928,
    // which has no type, is not copied. "Contrat" appears once since all four values match a kept
    // row, while "Contrat 2" is added.
    const QStringList attendu{
        QStringLiteral("conseil 10 Autre minute|Tél.||2"),
        QStringLiteral("conseil 10 Nouvelle synthèse|Appeler|Suivi gardé|1"),
        QStringLiteral("conseil 3 |||0"),
        QStringLiteral("remediation 10 1 0 0 "),
        QStringLiteral("remediation 10 2 0 0 Contrat"),
        QStringLiteral("remediation 10 2 0 0 Contrat 2"),
        QStringLiteral("suivi 10 5 Observation gardée"),
        QStringLiteral("suivi 10 6 Mieux"),
        QStringLiteral("suivi 10 7 Ajoutée"),
        QStringLiteral("suivi 10 9 Nouveau conseil"),
    };
    // The second pass repeats the copy with freshly read lists. It must create no council and
    // leave the same state, so running the copy twice does no harm.
    for (const int passage : {1, 2}) {
        SCOPED_TRACE(passage);
        TRemediationsTypes types;
        TConseilsClasse source(kSource, kAnnee, &types);
        TConseilsClasse cible(kEleve, kAnnee, &types);
        // The result counts created councils only: 931 at 16:31 is new, while 921 is merged into
        // an existing one. The state read next comes from the tables, so CopieDe saves its work
        // itself.
        EXPECT_EQ(cible.CopieDe(source), passage == 1 ? 1 : 0);
        EXPECT_EQ(EtatCible(kEleve).join(QLatin1Char('\n')).toStdString(),
                  attendu.join(QLatin1Char('\n')).toStdString());
    }
    // The source keeps its own rows.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = 921")).toInt(), 4);
    EXPECT_EQ(TConseilsClasse::AnneesEleve(kSource), QList<int>{kAnnee});
}

// Inside a caller's transaction that fails later, nothing of the copy stays.
TEST_F(Conseils, CopyOfCouncilsRollsBackWithTheCallersTransaction)
{
    constexpr int kSource = kEleve + 1;
    InsereConseil(921, kSource, Moment(10, 16, 30), QStringLiteral("Synthèse"), QString(), QString(), 1);
    InsereSuivi(922, 921, 6, QStringLiteral("Mieux"));
    // Empty, as the last check confirms, because the target pupil has no council yet; what must
    // disappear is therefore everything the copy writes.
    const QStringList avant = EtatCible(kEleve);
    // The exception leaves the block before the transaction is committed, so its destructor undoes
    // the copy. The lists are declared after the transaction and destroyed before it.
    EXPECT_THROW(
        {
            TSaveTransaction tx;
            TConseilsClasse source(kSource, kAnnee, nullptr);
            TConseilsClasse cible(kEleve, kAnnee, nullptr);
            EXPECT_EQ(cible.CopieDe(source), 1);
            EXPECT_EQ(EtatCible(kEleve).size(), 2);
            throw Exception(QStringLiteral("étape suivante en échec"));
        },
        Exception);
    EXPECT_EQ(EtatCible(kEleve), avant);
    EXPECT_TRUE(avant.isEmpty());
}

namespace {

// The remediations of a council as stored: "type|teacher|subject|text", in
// the order they were written.
QStringList LignesRemediations(int conseilId)
{
    // Reads the table and not the council's list, so a change that was made in memory but not
    // saved does not show.
    QStringList lignes;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT TYPE_REMEDIATION_ID, PROFESSEUR_ID, MATIERE_ID, TEXTE FROM REMEDIATION "
                       "WHERE CONSEIL_CLASSE_ID = :id ORDER BY REMEDIATION_ID"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(conseilId);
    q.Open();
    for (; !q.Eof(); q.Next())
        lignes << QStringLiteral("%1|%2|%3|%4")
                      .arg(q.Fields(0).AsInteger())
                      .arg(q.Fields(1).AsInteger())
                      .arg(q.Fields(2).AsInteger())
                      .arg(q.Fields(3).AsString());
    return lignes;
}

// Every council, follow-up and remediation row, sorted.
QStringList EtatTables()
{
    QStringList lignes;
    // Each statement must select three columns and end with its table name, because the loop below
    // reads fields 0 to 2 and takes the last word of the text as the prefix of the line.
    const char *selects[] = {
        "SELECT CONSEIL_CLASSE_ID, ELEVE_ID, SYNTHESE FROM CONSEIL_CLASSE",
        "SELECT SUIVI_SCOLAIRE_ID, CONSEIL_CLASSE_ID, MATIERE_ID FROM SUIVI_SCOLAIRE",
        "SELECT REMEDIATION_ID, CONSEIL_CLASSE_ID, TYPE_REMEDIATION_ID FROM REMEDIATION",
    };
    for (const char *sql : selects) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QString::fromLatin1(sql));
        q.Open();
        // The last word of the statement is the table name, so a line looks like "REMEDIATION
        // 612|601|1" and rows of different tables stay distinct.
        for (; !q.Eof(); q.Next())
            lignes << QString::fromLatin1(sql).section(QLatin1Char(' '), -1) + QLatin1Char(' ') +
                          q.Fields(0).AsString() + QLatin1Char('|') + q.Fields(1).AsString() +
                          QLatin1Char('|') + q.Fields(2).AsString();
    }
    lignes.sort();
    return lignes;
}

// Makes every update of `table` fail, as a server error in the middle of a
// write would.
void InstallePanne(const QString &table, const QString &quand)
{
    // The argument quand is the kind of statement to block, UPDATE or DELETE here. The fault is
    // raised per row, so a statement that touches no row still succeeds.
    TDatabase *db = DataModule1->DBItm;
    // PostgreSQL triggers call a function, which has to exist first. The other branch uses the
    // SQLite form with the error raised in the trigger body. Both use the same message, which the
    // merge test looks for.
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(
            QStringLiteral("CREATE FUNCTION panne_conseil() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_conseil BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION "
                           "panne_conseil()")
                .arg(quand, table));
    } else {
        // RAISE(ABORT) makes the statement fail and undoes what it did, but leaves an open
        // transaction open; rolling that back is up to the code under test.
        db->Execute(QStringLiteral("CREATE TRIGGER panne_conseil BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                                   "'panne simulée'); END")
                        .arg(quand, table));
    }
}

// To be called before the next write to the table is expected to work, and before InstallePanne is
// used again, as the trigger name is fixed.
void RetirePanne(const QString &table)
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        // The trigger goes first because it depends on the function; PostgreSQL would refuse to
        // drop the function while it is in use.
        db->Execute(QStringLiteral("DROP TRIGGER panne_conseil ON %1").arg(table));
        db->Execute(QStringLiteral("DROP FUNCTION panne_conseil()"));
    } else {
        db->Execute(QStringLiteral("DROP TRIGGER panne_conseil"));
    }
}

// Two councils of kEleve stored by two workstations (the 10th and the 11th),
// each with follow-ups and a remediation of every detail kind, and a council
// of another pupil. Types as InsertTypes.
constexpr int kConseilDix = 601;
constexpr int kConseilOnze = 602;
// Belongs to kEleve + 1 and has the same moment as kConseilDix, so an operation that matches on
// the moment alone would touch it.
constexpr int kConseilAutre = 603;

void InsereConseilsDetailles()
{
    // Remediations 612 to 615 use types 1 to 4 in turn. The identifiers rise across both councils,
    // which fixes the order in which LignesRemediations shows them after a merge.
    InsereConseil(kConseilDix, kEleve, Moment(10, 16, 30), QStringLiteral("Dix"), QString(), QString(), 2);
    InsereSuivi(611, kConseilDix, 5, QStringLiteral("Attentif"));
    InsereRemediation(612, kConseilDix, 1, 0, 0, QString());
    InsereRemediation(613, kConseilDix, 2, 0, 0, QStringLiteral("Contrat de travail"));
    InsereRemediation(614, kConseilDix, 3, 0, 12, QString());
    InsereRemediation(615, kConseilDix, 4, 33, 0, QString());
    InsereConseil(kConseilOnze, kEleve, Moment(11, 8, 0, 15), QStringLiteral("Onze"), QString(), QString(),
                  2);
    InsereSuivi(621, kConseilOnze, 6, QStringLiteral("Bavard"));
    // An empty observation still makes the subject a followed one: 7 is expected among the
    // subjects after the merge.
    InsereSuivi(622, kConseilOnze, 7, QString());
    InsereRemediation(623, kConseilOnze, 3, 0, 15, QString());
    InsereRemediation(624, kConseilOnze, 4, 34, 0, QString());
    InsereConseil(kConseilAutre, kEleve + 1, Moment(10, 16, 30), QStringLiteral("Autre"), QString(),
                  QString(), 2);
    InsereRemediation(631, kConseilAutre, 2, 0, 0, QStringLiteral("Autre contrat"));
}

} // namespace

// Teachers, subjects and texts go where each type's rules send them, and
// every change is stored at once.
TEST_F(Conseils, TeachersSubjectsAndTextsAreRecordedByTheTypesRules)
{
    InsertTypes();
    using Agit = std::function<void(TConseilClasse &, TRemediationsTypes &)>;
    // Each case applies its calls to a new council; attendu lists the rows left in the table as
    // "type|teacher|subject|text", in the order they were written.
    const struct
    {
        const char *nom;
        Agit agit;
        QStringList attendu;
    } cases[] = {
        {"same teacher twice",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // The teacher is already recorded for the type, so the second call must not write
             // another row.
             c.AjouteProfesseur(t.FindById(4), 33);
             c.AjouteProfesseur(t.FindById(4), 33);
         },
         {QStringLiteral("4|33|0|")}},
        {"two teachers",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // One remediation holds one teacher, so a second teacher makes a second row.
             c.AjouteProfesseur(t.FindById(4), 33);
             c.AjouteProfesseur(t.FindById(4), 34);
         },
         {QStringLiteral("4|33|0|"), QStringLiteral("4|34|0|")}},
        {"a teacher for a type that records nothing",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // Type 1 drops the teacher, so both calls come down to the same bare row and only one
             // is kept.
             c.AjouteProfesseur(t.FindById(1), 33);
             c.AjouteProfesseur(t.FindById(1), 34);
         },
         {QStringLiteral("1|0|0|")}},
        {"a teacher goes to the remediation of the type without one",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // The text creates a row without a teacher; the teacher then fills that row instead
             // of starting a new one.
             c.SetTexte(t.FindById(4), QStringLiteral("Le lundi"));
             c.AjouteProfesseur(t.FindById(4), 33);
         },
         {QStringLiteral("4|33|0|Le lundi")}},
        {"subjects, one removed, an absent one not",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // Subjects get a row each, like teachers. Removing 12 removes its row, and removing
             // 99, which was not recorded, changes nothing.
             c.AjouteMatiere(t.FindById(3), 12);
             c.AjouteMatiere(t.FindById(3), 15);
             c.RetireMatiere(t.FindById(3), 12);
             c.RetireMatiere(t.FindById(3), 99);
         },
         {QStringLiteral("3|0|15|")}},
        {"a teacher removed from one type only",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // Teacher 33 is recorded under two types; the removal must look at the type as well
             // as the teacher, so the row of type 4 stays.
             c.AjouteProfesseur(t.FindById(4), 33);
             c.AjouteProfesseur(t.FindById(3), 33);
             c.RetireProfesseur(t.FindById(3), 33);
         },
         {QStringLiteral("4|33|0|")}},
        {"same text twice",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // The same text a second time finds its row and does not add another.
             c.SetTexte(t.FindById(2), QStringLiteral("Contrat"));
             c.SetTexte(t.FindById(2), QStringLiteral("Contrat"));
         },
         {QStringLiteral("2|0|0|Contrat")}},
        {"a new text replaces the only one",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // With a single row that already has a text, the new text overwrites it.
             c.SetTexte(t.FindById(2), QStringLiteral("Contrat"));
             c.SetTexte(t.FindById(2), QStringLiteral("Contrat revu"));
         },
         {QStringLiteral("2|0|0|Contrat revu")}},
        {"a text goes to the first remediation without one",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // The first text goes to teacher 33's row, the only one without a text. After 34 is
             // added, the second text finds that new row empty and goes there, leaving "Contrat"
             // untouched.
             c.AjouteProfesseur(t.FindById(2), 33);
             c.SetTexte(t.FindById(2), QStringLiteral("Contrat"));
             c.AjouteProfesseur(t.FindById(2), 34);
             c.SetTexte(t.FindById(2), QStringLiteral("Autre contrat"));
         },
         {QStringLiteral("2|33|0|Contrat"), QStringLiteral("2|34|0|Autre contrat")}},
        {"a text for a type that records nothing",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             // The type keeps no text, so both calls end in one bare row, as for teachers.
             c.SetTexte(t.FindById(1), QStringLiteral("Ignoré"));
             c.SetTexte(t.FindById(1), QStringLiteral("Ignoré"));
         },
         {QStringLiteral("1|0|0|")}},
        {"a type removed, saved by the caller",
         [](TConseilClasse &c, TRemediationsTypes &t) {
             c.AjouteProfesseur(t.FindById(4), 33);
             c.AjouteProfesseur(t.FindById(4), 34);
             c.SetTexte(t.FindById(2), QStringLiteral("Contrat"));
             // Unlike the other calls, RetireType changes the list only: the three rows are still
             // stored until the list is saved on the next lines.
             c.RetireType(t.FindById(4));
             EXPECT_EQ(LignesRemediations(c.Id).size(), 3);
             c.GetRemediations()->Save();
         },
         {QStringLiteral("2|0|0|Contrat")}},
    };
    // Each case needs a moment of its own, as SaveConseil would otherwise meet a council already
    // stored. Eleven cases use the 1st to the 11th of March.
    int jour = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        TRemediationsTypes types;
        const int conseilId = SaveConseil(Moment(jour++, 17, 0));
        TConseilsClasse conseils(kEleve, kAnnee, &types);
        TConseilClasse *conseil = conseils.FindById(conseilId);
        ASSERT_NE(conseil, nullptr);
        c.agit(*conseil, types);
        // Compared as joined text so that a failure prints the rows of both sides.
        EXPECT_EQ(LignesRemediations(conseilId).join(QLatin1Char('\n')).toStdString(),
                  c.attendu.join(QLatin1Char('\n')).toStdString());
        // Nothing may be left waiting for a save, which shows that each change was written when it
        // was made.
        EXPECT_FALSE(conseil->GetRemediations()->IsModified());
    }
}

TEST_F(Conseils, QuestionsOnARemediationTypeLookAtThatTypeOnly)
{
    InsertTypes();
    InsereConseil(701, kEleve, Moment(10, 16, 30), QString(), QString(), QString(), 1);
    InsereRemediation(711, 701, 2, 33, 0, QStringLiteral("Premier"));
    InsereRemediation(712, 701, 2, 34, 0, QStringLiteral("Dernier"));
    InsereRemediation(713, 701, 3, 0, 15, QString());
    TRemediationsTypes types;
    TConseilsClasse conseils(kEleve, kAnnee, &types);
    TConseilClasse *c = conseils.FindById(701);
    ASSERT_NE(c, nullptr);
    const struct
    {
        const char *question;
        int type;
        int valeur;
        // Chooses between HasProfesseur and HasMatiere. The last case asks for 33 as a subject
        // although it is stored as a teacher, so the two columns must not be confused.
        bool professeur; // else subject
        bool attendu;
    } has[] = {
        {"teacher of the type", 2, 34, true, true},       {"teacher of another type", 4, 34, true, false},
        {"absent teacher", 2, 35, true, false},           {"subject of the type", 3, 15, false, true},
        {"subject of another type", 2, 15, false, false}, {"teacher id as a subject", 2, 33, false, false},
    };
    for (const auto &q : has) {
        SCOPED_TRACE(q.question);
        const TRemediationType *type = types.FindById(q.type);
        EXPECT_EQ(q.professeur ? c->HasProfesseur(type, q.valeur) : c->HasMatiere(type, q.valeur), q.attendu);
    }
    // Two rows of type 2 hold a text and the later one is returned.
    EXPECT_EQ(c->GetTexte(types.FindById(2)), QStringLiteral("Dernier"));
    // A type whose row has no text and a type without a row both give an empty string, so the
    // caller cannot tell them apart by GetTexte.
    EXPECT_EQ(c->GetTexte(types.FindById(3)), QString());
    EXPECT_EQ(c->GetTexte(types.FindById(4)), QString());
}

// A used type is retired at once and no longer offered; its remediations are
// still named and keep saving with it. An unused one goes at the next save.
TEST_F(Conseils, ARetiredTypeIsStillNamedAndSavedButNoLongerOffered)
{
    InsertTypes();
    InsereConseil(701, kEleve, Moment(10, 16, 30), QString(), QString(), QString(), 1);
    InsereRemediation(711, 701, 2, 0, 0, QStringLiteral("Contrat signé"));
    {
        TRemediationsTypes types;
        TRemediationType *contrat = types.FindById(2);
        TRemediationType *tutorat = types.FindById(4);
        // Type 2 is used by remediation 711 and type 4 by none, which selects the two ways a
        // deletion can go.
        const struct
        {
            TRemediationType *type;
            bool utilise;
        } cases[] = {{contrat, true}, {tutorat, false}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.type->LIBELLE.toStdString());
            EXPECT_EQ(types.IsUtilise(c.type), c.utilise);
            // Read before the deletion, so the later checks do not go through the type's pointer.
            const int id = c.type->Id;
            types.Delete(c.type);
            EXPECT_EQ(types.FindById(id), nullptr);
            // Retired at once; an unused type's row stays until the save.
            EXPECT_EQ(FirstValue(QStringLiteral(
                                     "SELECT OBSOLETE FROM TYPE_REMEDIATION WHERE TYPE_REMEDIATION_ID = %1")
                                     .arg(id))
                          .toString(),
                      c.utilise ? QStringLiteral("1") : QString());
            // The row is still there in both cases: the used type is only marked, and the unused
            // one waits for Save.
            EXPECT_EQ(FirstValue(QStringLiteral(
                                     "SELECT COUNT(*) FROM TYPE_REMEDIATION WHERE TYPE_REMEDIATION_ID = %1")
                                     .arg(id))
                          .toInt(),
                      1);
        }
        // Retiring does not destroy the object. The pointer stays valid and FindByIdAvecRetires
        // returns the same one, while FindById no longer does.
        EXPECT_EQ(types.FindByIdAvecRetires(2), contrat);
        EXPECT_EQ(types.Libelle(2), QStringLiteral("Contrat"));
        // A type that was never saved has no remediation pointing at it, so it counts as unused.
        auto nouveau = std::make_unique<TRemediationType>();
        EXPECT_FALSE(types.IsUtilise(nouveau.get()));
        ASSERT_TRUE(types.Save());
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_REMEDIATION WHERE TYPE_REMEDIATION_ID = 4"))
                .toInt(),
            0);
    }
    TRemediationsTypes types;
    // Of the four seeded types, 2 is retired and 4 is gone, which leaves 1 and 3.
    EXPECT_EQ(types.Count(), 2);
    EXPECT_EQ(types.FindById(2), nullptr);
    // The name of a retired type can still be read, whereas a deleted one gives an empty string.
    EXPECT_EQ(types.Libelle(2), QStringLiteral("Contrat"));
    EXPECT_EQ(types.Libelle(4), QString());
    QStringList offerts;
    for (const auto &[libelle, type] : types.ListeParNiveau(3, 1))
        offerts << libelle;
    // The two offers come in identifier order; sorted by name, "Cours de rattrapage" would be
    // first.
    EXPECT_EQ(offerts, (QStringList{QStringLiteral("Etude dirigée"), QStringLiteral("Cours de rattrapage")}));

    TConseilsClasse conseils(kEleve, kAnnee, &types);
    TConseilClasse *conseil = conseils.FindById(701);
    ASSERT_NE(conseil, nullptr);
    const TRemediation *r = conseil->GetRemediations()->FindById(711);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Type, nullptr);
    EXPECT_EQ(types.Libelle(r->TYPE_REMEDIATION_ID), QStringLiteral("Contrat"));
    // Its text changed through the retired type, found among all the types.
    TRemediationType *retire = types.FindByIdAvecRetires(2);
    ASSERT_NE(retire, nullptr);
    EXPECT_EQ(conseil->GetTexte(retire), QStringLiteral("Contrat signé"));
    // The remediation's own Type pointer is null, so it has to be matched by type identifier. The
    // change is written at once, which the next check reads from the table.
    conseil->SetTexte(retire, QStringLiteral("Contrat revu"));
    EXPECT_EQ(LignesRemediations(701), QStringList{QStringLiteral("2|0|0|Contrat revu")});
}

TEST_F(Conseils, TheOfferedTypesFollowDegreeYearOfStudyAndTeachingType)
{
    // One type per DEGRE 0 to 7, named after it; a retired one of DEGRE 0.
    for (int degre = 0; degre <= 7; ++degre)
        Exec(QStringLiteral(
                 "INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE) VALUES "
                 "(%1, 'D%2', 0, %2)")
                 .arg(degre + 1)
                 .arg(degre));
    // DEGRE 0 would offer this type at each level, so its absence from the expected texts is due
    // to OBSOLETE alone.
    Exec(QStringLiteral(
        "INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE, OBSOLETE) "
        "VALUES (20, 'Retiré', 0, 0, '1')"));
    TRemediationsTypes types;
    // D0 is expected in each case, with at most one more degree. Year and teaching type decide
    // together: year 5 gives D3 for teaching type 1, D5 for 3 and D6 for 5. In year 7, or for a
    // pair such as 1 / 2, D0 stands alone. No case expects D7.
    const struct
    {
        int annee;
        int typeEnseignement;
        const char *attendu;
    } cases[] = {
        {5, 3, "D0 D5"}, {5, 1, "D0 D3"}, {2, 5, "D0 D6"}, {1, 1, "D0 D1"}, {2, 6, "D0 D1"}, {1, 7, "D0 D1"},
        {1, 8, "D0 D2"}, {2, 9, "D0 D2"}, {3, 4, "D0 D3"}, {6, 4, "D0 D3"}, {3, 2, "D0 D4"}, {4, 3, "D0 D4"},
        {6, 2, "D0 D5"}, {5, 5, "D0 D6"}, {7, 1, "D0"},    {7, 3, "D0"},    {3, 1, "D0 D3"}, {2, 1, "D0 D1"},
        {1, 2, "D0"},    {3, 6, "D0"},    {3, 8, "D0"},    {5, 4, "D0 D3"}, {4, 1, "D0 D3"}, {5, 2, "D0 D5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.annee) + " / " + std::to_string(c.typeEnseignement));
        QStringList noms;
        for (const auto &[libelle, type] : types.ListeParNiveau(c.annee, c.typeEnseignement)) {
            EXPECT_EQ(type->LIBELLE, libelle);
            noms << libelle;
        }
        // The order is part of the check: D0 comes before the specific degree.
        EXPECT_EQ(noms.join(QLatin1Char(' ')).toStdString(), c.attendu);
    }
}

// The merge moves everything or nothing: a failure of the follow-ups' move
// (after the remediations') or of the deletion leaves rows and list as they
// were, and a later merge goes through.
TEST_F(Conseils, AMergeWithAFaultMidwayLeavesEverythingAsItWas)
{
    InsertTypes();
    const struct
    {
        const char *nom;
        const char *table; // nullptr: no fault
        // The statement blocked on that table. The first case stops the merge while follow-ups
        // change council, the second when the emptied council is deleted.
        const char *quand;
    } cases[] = {
        {"follow-ups' move fails", "SUIVI_SCOLAIRE", "UPDATE"},
        {"council's deletion fails", "CONSEIL_CLASSE", "DELETE"},
        {"no fault", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        // The cases share one database, so each starts by emptying the tables and storing the same
        // councils again; children are removed before their councils.
        ExecSql(QStringLiteral("DELETE FROM REMEDIATION"));
        ExecSql(QStringLiteral("DELETE FROM SUIVI_SCOLAIRE"));
        ExecSql(QStringLiteral("DELETE FROM CONSEIL_CLASSE"));
        InsereConseilsDetailles();
        TRemediationsTypes types;
        TConseilsClasse conseils(kEleve, kAnnee, &types);
        ASSERT_EQ(conseils.Count(), 2);
        TConseilClasse *dix = conseils.FindById(kConseilDix);
        TConseilClasse *onze = conseils.FindById(kConseilOnze);
        ASSERT_NE(dix, nullptr);
        ASSERT_NE(onze, nullptr);
        // Typed, not yet saved: it follows its council.
        auto *suivi = new TSuiviScolaire;
        suivi->MATIERE_ID = 8;
        suivi->OBSERVATION = QStringLiteral("En progrès");
        onze->GetSuivis()->Add(suivi);
        // Loads the remediations of the kept council before the merge, so a list that was not read
        // again afterwards would still show 4.
        ASSERT_EQ(dix->GetRemediations()->Count(), 4);

        if (c.table) {
            // Taken before the fault is installed and after the unsaved follow-up is added, which
            // is not in the tables yet.
            const QStringList avant = EtatTables();
            InstallePanne(QLatin1String(c.table), QLatin1String(c.quand));
            try {
                // The first argument is the council that disappears and the second the one that is
                // kept.
                conseils.FusionneConseils(onze, dix);
                ADD_FAILURE() << "merged";
            } catch (const Exception &e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("panne simulée")))
                    << e.Message().toStdString();
            }
            // Removed before the second attempt below, which must succeed on the same lists.
            RetirePanne(QLatin1String(c.table));
            EXPECT_EQ(EtatTables().join(QLatin1Char('\n')).toStdString(),
                      avant.join(QLatin1Char('\n')).toStdString());
            ASSERT_EQ(conseils.Count(), 2);
            EXPECT_EQ(conseils.GetItem(1), onze);
            EXPECT_EQ(onze->State, osNoChange);
            // The follow-up must be back to unsaved, with identifier -1 and state osNew. If it
            // kept an identifier from the undone write, the next merge would take it for a stored
            // row.
            EXPECT_EQ(suivi->Id, -1);
            EXPECT_EQ(suivi->State, osNew);
            EXPECT_EQ(dix->GetRemediations()->Count(), 4);
        }
        // Runs in each case: as the retry after a fault, or as the first attempt when there was
        // none.
        conseils.FusionneConseils(onze, dix);
        ASSERT_EQ(conseils.Count(), 1);
        EXPECT_EQ(conseils.GetItem(0), dix);
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID = %1")
                           .arg(kConseilOnze))
                .toInt(),
            0);
        // The four rows of the 10th come first and the two of the 11th after them. Rows are moved,
        // not merged: types 3 and 4 now appear twice, with different subjects and teachers.
        EXPECT_EQ(LignesRemediations(kConseilDix),
                  (QStringList{QStringLiteral("1|0|0|"), QStringLiteral("2|0|0|Contrat de travail"),
                               QStringLiteral("3|0|12|"), QStringLiteral("4|33|0|"),
                               QStringLiteral("3|0|15|"), QStringLiteral("4|34|0|")}));
        // The kept council's lists were read again.
        EXPECT_EQ(dix->GetRemediations()->Count(), 6);
        // 5 was there already, 6 and 7 come from the other council and 8 is the follow-up that was
        // typed but not saved. The sort removes any dependence on the order of the move.
        QStringList suivies = dix->GetMatieresSuivies();
        suivies.sort();
        EXPECT_EQ(suivies, (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                        QStringLiteral("8")}));
        // The other pupil's council is untouched.
        EXPECT_EQ(LignesRemediations(kConseilAutre), QStringList{QStringLiteral("2|0|0|Autre contrat")});
        // Saving the kept council and its lists writes nothing back elsewhere.
        dix->SYNTHESE = QStringLiteral("Fusionné");
        // The council is already listed, so Add only registers the change for Save.
        conseils.Add(dix);
        EXPECT_TRUE(conseils.Save());
        EXPECT_TRUE(dix->GetSuivis()->Save());
        EXPECT_TRUE(dix->GetRemediations()->Save());
        // The other pupil's council has no follow-up, so a row found here would have been written
        // back under the deleted council.
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID <> %1")
                           .arg(kConseilDix))
                .toInt(),
            0);
    }
}

TEST_F(Conseils, AMergeOfAMissingOrUnsavedCouncilDoesNothing)
{
    InsertTypes();
    InsereConseilsDetailles();
    // Taken before the new council is added; that one is never saved, so the tables must still
    // match at the end.
    const QStringList avant = EtatTables();
    TRemediationsTypes types;
    TConseilsClasse conseils(kEleve, kAnnee, &types);
    TConseilClasse *dix = conseils.FindById(kConseilDix);
    // Listed but without a stored row, so moving rows to it or from it would have no valid council
    // identifier to work with.
    auto *nouveau = new TConseilClasse(&conseils);
    nouveau->DATE_CONSEIL = Moment(20, 9, 0);
    conseils.Add(nouveau);
    const struct
    {
        const char *nom;
        TConseilClasse *source;
        TConseilClasse *cible;
    } cases[] = {{"no source", nullptr, dix},
                 {"no target", dix, nullptr},
                 {"unsaved source", nouveau, dix},
                 {"unsaved target", dix, nouveau},
                 {"itself", dix, dix}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        // The call must return without throwing. The count stays at 3, the two stored councils
        // plus the new one, which also shows that merging a council with itself does not delete
        // it.
        conseils.FusionneConseils(c.source, c.cible);
        EXPECT_EQ(conseils.Count(), 3);
        EXPECT_EQ(EtatTables(), avant);
    }
}

// The remediation summary takes whole days: a council of the end day counts
// whatever its time, the day after does not.
TEST_F(Conseils, TheSummaryListTakesEveryCouncilOfTheEndDay)
{
    InsertTypes();
    InsereConseil(801, kEleve, Moment(9, 23, 59, 59), QString(), QString(), QString(), 1);
    InsereRemediation(811, 801, 1, 0, 0, QString());
    InsereConseil(802, kEleve + 1, Moment(10, 0, 0), QString(), QString(), QString(), 1);
    InsereRemediation(821, 802, 2, 0, 0, QStringLiteral("Contrat"));
    InsereConseil(803, kEleve, Moment(12, 18, 45, 30), QString(), QString(), QString(), 1);
    InsereRemediation(831, 803, 3, 0, 12, QString());
    InsereRemediation(832, 803, 4, 33, 0, QString());
    InsereConseil(804, kEleve, Moment(12, 20, 0), QString(), QString(), QString(), 1); // no remediation
    InsereConseil(805, kEleve + 2, Moment(13, 0, 0), QString(), QString(), QString(), 1);
    InsereRemediation(851, 805, 1, 0, 0, QString());
    // Each line is pupil, council, remediation: 41 is kEleve, 801 the council and 811 its
    // remediation. A council therefore gives one line per remediation, and 804, which has none,
    // gives no line.
    const QString l801 = QStringLiteral("41,801,811");
    const QString l802 = QStringLiteral("42,802,821");
    const QString l831 = QStringLiteral("41,803,831");
    const QString l832 = QStringLiteral("41,803,832");
    const QString l805 = QStringLiteral("43,805,851");
    const struct
    {
        const char *nom;
        TDateTime debut;
        // Both bounds count as days. With a start at 12:00 on the 10th the council of 00:00 is
        // still taken, and with an end at 08:00 on the 12th so is the one of 18:45:30, while
        // midnight on the 13th is outside.
        TDateTime fin;
        QStringList attendu;
    } cases[] = {
        {"10th to 12th", Moment(10, 0, 0), Moment(12, 0, 0), {l802, l831, l832}},
        {"bounds given with a time", Moment(10, 12, 0), Moment(12, 8, 0), {l802, l831, l832}},
        {"the end day alone", Moment(12, 0, 0), Moment(12, 0, 0), {l831, l832}},
        {"9th to 13th", Moment(9, 0, 0), Moment(13, 0, 0), {l801, l802, l831, l832, l805}},
        {"the 11th", Moment(11, 0, 0), Moment(11, 0, 0), {}},
        {"end before start", Moment(12, 0, 0), Moment(10, 0, 0), {}},
    };
    TEcole ecole(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
    TConseilRemediation *conseilRemediation = ecole.GetConseilRemediation();
    ASSERT_NE(conseilRemediation, nullptr);
    // The school returns the same object on each call.
    EXPECT_EQ(ecole.GetConseilRemediation(), conseilRemediation);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        // Starts with an entry that must be gone afterwards: the call replaces the content of the
        // list, even when nothing is found.
        QStringList liste{QStringLiteral("vidée d'abord")};
        // The returned number is the number of lines, so 0 for a range without remediations or one
        // whose end is before its start.
        EXPECT_EQ(conseilRemediation->ListeRemediations(liste, c.debut, c.fin), c.attendu.size());
        EXPECT_EQ(liste.join(QLatin1Char(' ')).toStdString(), c.attendu.join(QLatin1Char(' ')).toStdString());
    }
}

// A list of one moment, the deletion of a moment, and the list of the whole
// year, which writes each council under its own pupil.
TEST_F(Conseils, OneMomentListsDeletionByDateAndTheWholeYear)
{
    InsertTypes();
    InsereConseilsDetailles();
    InsereConseil(604, kEleve, Moment(10, 16, 30, 1), QStringLiteral("Une seconde après"), QString(),
                  QString(), 2);
    // Stored by two workstations at the same moment.
    InsereConseil(606, kEleve, Moment(10, 16, 30), QStringLiteral("Doublon"), QString(), QString(), 2);
    // InsereConseil writes the year kAnnee, so the row is moved to the previous year by the UPDATE
    // that follows. It shares its moment with 601 and 606 and must not be listed with them.
    InsereConseil(605, kEleve, Moment(10, 16, 30), QStringLiteral("Année passée"), QString(), QString(), 2);
    ExecSql(QStringLiteral("UPDATE CONSEIL_CLASSE SET ANNEE_SCOLAIRE = %1 WHERE CONSEIL_CLASSE_ID = 605")
                .arg(kAnnee - 1));
    // A moment matches to the second: 16:30:01 finds 604 only, and 08:00:00 misses the council of
    // 08:00:15. Two councils stored at one moment are both returned.
    const struct
    {
        TDateTime moment;
        QList<int> attendu;
    } moments[] = {
        {Moment(10, 16, 30), {kConseilDix, 606}},
        {Moment(10, 16, 30, 1), {604}},
        {Moment(11, 8, 0, 15), {kConseilOnze}},
        {Moment(11, 8, 0), {}},
        {Moment(10, 0, 0), {}},
    };
    TRemediationsTypes types;
    for (const auto &m : moments) {
        SCOPED_TRACE(m.moment.ToDateTime().toString(Qt::ISODate).toStdString());
        const std::unique_ptr<TConseilsClasse> conseils =
            TConseilsClasse::CreateDate(kEleve, kAnnee, &types, m.moment);
        QList<int> ids;
        for (int i = 0; i < conseils->Count(); ++i)
            ids << conseils->GetItem(i)->Id;
        EXPECT_EQ(ids, m.attendu);
        // The list also remembers the moment it was made for.
        EXPECT_EQ(conseils->DateConseil, m.moment);
    }

    {
        TConseilsClasse conseils(kEleve, kAnnee, &types);
        // 601, 602, 604 and 606; council 603 has another pupil and 605 another year.
        ASSERT_EQ(conseils.Count(), 4);
        auto *nouveau = new TConseilClasse(&conseils);
        nouveau->DATE_CONSEIL = Moment(20, 9, 0);
        conseils.Add(nouveau);
        // The count starts at 5 with the new council. The 20th removes that unsaved one, leaving
        // 4; 16:30 on the 10th removes both 601 and 606, leaving 2; the 12th matches none and
        // changes nothing.
        const struct
        {
            TDateTime moment;
            int reste;
        } suppressions[] = {{Moment(20, 9, 0), 4}, {Moment(10, 16, 30), 2}, {Moment(12, 8, 0), 2}};
        for (const auto &d : suppressions) {
            conseils.DeleteByDate(d.moment);
            EXPECT_EQ(conseils.Count(), d.reste);
        }
        EXPECT_EQ(conseils.FindById(kConseilDix), nullptr);
        EXPECT_NE(conseils.FindById(604), nullptr);
        // Until this save the deletions exist in the list only; the query after the block reads
        // their effect.
        ASSERT_TRUE(conseils.Save());
    }
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID IN (%1, 606)")
                       .arg(kConseilDix))
            .toInt(),
        0);

    // Built for a year without a pupil: EleveId is 0 and there is no types list, so the pupil must
    // be taken from each council.
    TAllConseilsClasse annee(kAnnee);
    EXPECT_EQ(annee.EleveId, 0);
    EXPECT_EQ(annee.Types, nullptr);
    QStringList lus;
    for (int i = 0; i < annee.Count(); ++i)
        lus << QStringLiteral("%1:%2").arg(annee.GetItem(i)->ELEVE_ID).arg(annee.GetItem(i)->Id);
    // Ordered by moment across pupils: 16:30:00, 16:30:01, then the 11th. Council 605 is left out
    // because of its year.
    EXPECT_EQ(lus,
              (QStringList{QStringLiteral("42:603"), QStringLiteral("41:604"), QStringLiteral("41:602")}));
    // Two pupils' councils of one moment are two councils.
    auto autre = std::make_unique<TConseilClasse>(&annee);
    autre->ELEVE_ID = kEleve + 1;
    autre->DATE_CONSEIL = Moment(10, 16, 30);
    // The same pupil and moment as 603, so the listed council is returned and the object stays
    // with the test, which can then try it again for another pupil.
    EXPECT_EQ(annee.Add(autre.get()), annee.FindById(kConseilAutre));
    autre->ELEVE_ID = kEleve + 2;
    EXPECT_EQ(annee.Add(autre.get()), autre.get());
    // Accepted for the third pupil, so the list owns it from here on.
    autre.release();
    TConseilClasse *onze = annee.FindById(kConseilOnze);
    ASSERT_NE(onze, nullptr);
    onze->SYNTHESE = QStringLiteral("Relu");
    annee.Add(onze);
    ASSERT_TRUE(annee.Save());
    // The list's own pupil is 0; the row must keep the council's pupil and not take that 0.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT ELEVE_ID FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID = %1")
                             .arg(kConseilOnze))
                  .toInt(),
              kEleve);
    // One council, written under the pupil set on the object before it was added.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE ELEVE_ID = %1").arg(kEleve + 2))
            .toInt(),
        1);
    // Its follow-ups are reached as a pupil's list reaches them.
    EXPECT_EQ(onze->GetMatieresSuivies(), (QStringList{QStringLiteral("6"), QStringLiteral("7")}));
    // The remediation list takes its pupil from the council, since the year list has none to give.
    EXPECT_EQ(onze->GetRemediations()->EleveId, kEleve);
}

// Retiring a used type is a report-card setting, written at once; what the
// council window does for a teacher (details, merge) asks for no right.
TEST_F(Conseils, RetiringAUsedTypeNeedsTheSettingsRightTeachersWritesNone)
{
    // Starts from the shared set of users and adds a teacher who lacks the modification right.
    QList<TUtilisateurDroits> utilisateurs = UtilisateursDroits();
    TUser professeur;
    professeur.NomUtilisateur = QStringLiteral("M Martin");
    professeur.SessionOuverte = true;
    utilisateurs.append({"professeur", TManqueDroit::Modification, professeur});
    for (const TUtilisateurDroits &u : utilisateurs) {
        SCOPED_TRACE(u.nom);
        // The users share one database, and a retired type from the previous turn would distort
        // the count of obsolete rows.
        for (const char *table : {"REMEDIATION", "SUIVI_SCOLAIRE", "CONSEIL_CLASSE", "TYPE_REMEDIATION"})
            ExecSql(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        InsertTypes();
        InsereConseilsDetailles();
        // Opened after the rows are stored, so the session's rights apply to the list operations
        // below and not to the setup. It lasts until the end of the turn.
        SessionDroits session(u.user);
        TRemediationsTypes types;
        TRemediationType *contrat = types.FindById(2);
        // Type 2 is in use through remediations 613 and 631, so Delete takes the path that writes
        // at once and is subject to the right. RefuseAttendu decides from what the user lacks
        // whether a refusal is expected.
        if (RefuseAttendu(u.manque, {.module = true})) {
            try {
                types.Delete(contrat);
                ADD_FAILURE() << "retired";
            } catch (const EDroitRefuse &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
            }
            // A refusal must come before any change: the type is still offered, and the count
            // below finds no obsolete row.
            EXPECT_EQ(types.FindById(2), contrat);
        } else {
            EXPECT_NO_THROW(types.Delete(contrat));
            EXPECT_EQ(types.FindById(2), nullptr);
        }
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM TYPE_REMEDIATION WHERE OBSOLETE IS NOT NULL"))
                .toInt(),
            RefuseAttendu(u.manque, {.module = true}) ? 0 : 1);

        // From here on nothing may be refused for any of the users, including those who could not
        // retire the type.
        TConseilsClasse conseils(kEleve, kAnnee, &types);
        TConseilClasse *dix = conseils.FindById(kConseilDix);
        ASSERT_NE(dix, nullptr);
        EXPECT_NO_THROW(dix->AjouteProfesseur(types.FindById(4), 35));
        EXPECT_NO_THROW(conseils.FusionneConseils(conseils.FindById(kConseilOnze), dix));
        // Four stored remediations, one new row for teacher 35 because type 4 already has 33, and
        // two from the merged council make 7. The row of type 2 counts whether or not its type was
        // retired.
        EXPECT_EQ(LignesRemediations(kConseilDix).size(), 7);
    }
}
