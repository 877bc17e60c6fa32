#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kEleve = 41;
constexpr int kAnnee = 2025;

TDateTime Moment(int day, int hour, int minute, int second = 0)
{
    return TDateTime::EncodeDateTime(2026, 3, day, hour, minute, second, 0);
}

class Conseils : public ::testing::Test
{
protected:
    Conseils()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    // Types 1 to 4: nothing, a text, subjects, teachers.
    static void InsertTypes()
    {
        Exec(QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE, "
                            "OBSOLETE) VALUES (1, 'Etude dirigée', 0, 0, NULL), (2, 'Contrat', 1, 0, NULL), "
                            "(3, 'Cours de rattrapage', 2, 0, NULL), (4, 'Tutorat', 3, 0, NULL)"));
    }

    // A council of kEleve saved with the given moment.
    static int SaveConseil(TDateTime date)
    {
        TConseilsClasse conseils(kEleve, kAnnee, nullptr);
        auto *c = new TConseilClasse(&conseils);
        c->DATE_CONSEIL = date;
        conseils.Add(c);
        EXPECT_TRUE(conseils.Save());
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
        TConseilsClasse conseils(kEleve, kAnnee, nullptr);
        ASSERT_EQ(conseils.Count(), 1);
        TConseilClasse *listed = conseils.GetItem(0);
        auto given = std::make_unique<TConseilClasse>(&conseils);
        given->DATE_CONSEIL = c.date;
        TConseilClasse *kept = conseils.Add(given.get());
        if (c.reused) {
            EXPECT_EQ(kept, listed);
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
    TRemediationsTypes types;
    ASSERT_EQ(types.Count(), 4);
    const int conseilId = SaveConseil(Moment(12, 17, 0));
    TRemediations remediations(conseilId, kEleve, &types);
    const struct
    {
        int typeId;
        bool cleared;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeId);
        auto *r = new TRemediation;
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
        ASSERT_TRUE(mars->GetSuivis()->Save());
        ASSERT_TRUE(mars->GetRemediations()->Save());
    }
    // Another student's council and another year's are not listed.
    {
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
    EXPECT_EQ(mars->GetMatieresSuivies(), (QStringList{QStringLiteral("12"), QStringLiteral("5")}));
    const TSuiviScolaire *suivi = mars->GetSuivis()->FindByMatiere(12);
    ASSERT_NE(suivi, nullptr);
    EXPECT_EQ(suivi->OBSERVATION, QStringLiteral("Participe peu"));
    EXPECT_EQ(mars->GetSuivis()->FindByMatiere(99), nullptr);
    ASSERT_EQ(mars->GetRemediations()->Count(), 1);
    const TRemediation *r = mars->GetRemediations()->GetItem(0);
    EXPECT_EQ(r->Type, types.FindById(4));
    EXPECT_EQ(r->PROFESSEUR_ID, 33);
    EXPECT_EQ(r->EleveId, kEleve);
    EXPECT_TRUE(relus.GetItem(0)->GetMatieresSuivies().isEmpty());

    // The column holds the time, not only the day.
    TQueryInternal q;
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
        EXPECT_EQ(r->Type, nullptr);
        EXPECT_EQ(r->TYPE_REMEDIATION_ID, 2);
        r->TEXTE = QStringLiteral("Contrat revu");
        remediations.Add(r);
        ASSERT_TRUE(remediations.Save());
    }
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TYPE_REMEDIATION_ID FROM REMEDIATION")).toInt(), 2);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TEXTE FROM REMEDIATION")).toString(),
              QStringLiteral("Contrat revu"));
}

TEST_F(Conseils, ATypeNameIsUniqueTrimmedAndCaseInsensitive)
{
    InsertTypes();
    TRemediationsTypes types;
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
    EXPECT_EQ(types.Count(), 5);
    // A listed type renamed to its own name is not a duplicate of itself.
    TRemediationType *contrat = types.FindById(2);
    EXPECT_EQ(types.Add(contrat), contrat);
    EXPECT_EQ(contrat->State, osModified);
}

TEST_F(Conseils, ThePupilKeepsOneListOfItsYearsCouncils)
{
    SaveConseil(Moment(10, 16, 30));
    TEleve eleve(kAnnee);
    eleve.ELEVE_ID = kEleve;
    TConseilsClasse *conseils = eleve.GetConseilsClasse();
    ASSERT_NE(conseils, nullptr);
    EXPECT_EQ(conseils->Count(), 1);
    EXPECT_EQ(conseils->EleveId, kEleve);
    EXPECT_EQ(conseils->AnneeScolaire, kAnnee);
    EXPECT_EQ(eleve.GetConseilsClasse(), conseils);
}

namespace {

// A council of `eleve` stored straight in the tables, as another workstation
// or an import leaves it; identifiers above the counters' first draws.
int InsereConseil(int id, int eleve, TDateTime date, const QString &synthese, const QString &communication,
                  const QString &suivi, int periode)
{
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
    QStringList lignes;
    TRemediationsTypes types;
    TConseilsClasse conseils(eleve, kAnnee, &types);
    for (int i = 0; i < conseils.Count(); ++i) {
        TConseilClasse *c = conseils.GetItem(i);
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
    for (const int passage : {1, 2}) {
        SCOPED_TRACE(passage);
        TRemediationsTypes types;
        TConseilsClasse source(kSource, kAnnee, &types);
        TConseilsClasse cible(kEleve, kAnnee, &types);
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
    const QStringList avant = EtatCible(kEleve);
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
