// The families' accesses change only for a user with the change right: the
// others change no row and send nothing to the platform.

#include "students/AccesParents.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "students/tests/FausseSynchroParents.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// MAX over no row is NULL, which counts as 0 here; ProchainAvecAcces relies on it to tell that a
// pupil has no active link.
int NombreAcces(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// The rows the accesses change: every flag of the accounts and the links.
QString EtatAcces()
{
    // One string taken before and after an operation: a changed flag, a removed row or an added
    // one makes the two differ. Sorting by id keeps the comparison independent of the order of
    // reading.
    QStringList lignes;
    for (const char *table : {"PARENT", "PARENT_ELEVE"}) {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        // The table's name also gives its key column: PARENT_ID, then PARENT_ELEVE_ID. A NULL flag
        // reads as 0, so the two count as the same state.
        q.SQL().Add(QStringLiteral("SELECT %1_ID, COALESCE(FLG_STATUT, 0) FROM %1 ORDER BY %1_ID")
                        .arg(QLatin1String(table)));
        for (q.Open(); !q.Eof(); q.Next())
            lignes << QStringLiteral("%1 %2").arg(q.Fields(0).AsInteger()).arg(q.Fields(1).AsInteger());
    }
    lignes << QString::number(NombreAcces(QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE")));
    return lignes.join(QLatin1Char(';'));
}

// A demo school with the platform replaced by a fake, shared by the tests below. The destructor
// frees the school before restoring the global parameters; env, declared first, is destroyed last.
struct DroitsAccesDb
{
    DroitsAccesDb()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 0});
        saved = GlobalParams;
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The fake takes the same year as the school before it is installed. Its list appels then
        // shows what an operation sent.
        fausse.annee = school.year;
        fausse.Installe();
    }
    ~DroitsAccesDb()
    {
        ecole.reset();
        GlobalParams = saved;
    }

    // The next present pupil whose first responsable's link is active, with
    // that link's account.
    QPair<TEleve *, int> ProchainAvecAcces()
    {
        // rang is kept between calls, so a pupil is handed out at most once: removing an access
        // uses up his active link.
        while (rang < school.studentIds.size()) {
            const int id = school.studentIds.value(rang++);
            TEleve *e = ecole->GetEleveById(id);
            const int compte =
                NombreAcces(QStringLiteral("SELECT MAX(PARENT_ID) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 "
                                           "AND COALESCE(FLG_RESP2, 0) = 0 AND FLG_STATUT = 1")
                                .arg(id));
            if (e && !e->FlgSortie && compte > 0)
                return {e, compte};
        }
        // Marks the test as failed without stopping it; the caller gets a null pupil and account
        // 0.
        ADD_FAILURE() << "no pupil left";
        return {nullptr, 0};
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> ecole;
    FausseSynchroParents fausse;
    int rang = 0;
};

// One operation on the accesses, with the name shown when it fails.
struct TCheminAcces
{
    const char *nom;
    std::function<void(DroitsAccesDb &, TAccesParents &)> ecrit;
};

} // namespace

TEST(DroitsAccesParents, EachOperationAsksForTheChangeRight)
{
    DroitsAccesDb db;
    const TCheminAcces chemins[] = {
        {"accès supprimé",
         [](DroitsAccesDb &d, TAccesParents &acces) {
             // A new pupil at each run, since a permitted removal leaves the previous one without
             // an active link.
             const auto [eleve, compte] = d.ProchainAvecAcces();
             acces.SupprimeAcces({{eleve, acces.Parents()->FindById(compte)}});
         }},
        {"mots de passe réinitialisés",
         [](DroitsAccesDb &d, TAccesParents &acces) {
             // The same account serves for every user, as it is looked up by its id and not by an
             // active link.
             acces.ReinitialiseMotsDePasse({acces.Parents()->FindById(d.school.sharedParentIds.first())});
         }},
    };
    for (const TCheminAcces &c : chemins)
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            SCOPED_TRACE(std::string(c.nom) + " / " + u.nom);
            // Built before the user's session opens, so that what the constructor does is not
            // subject to the rights under test.
            TAccesParents acces(db.ecole.get());
            acces.DemandeAnneePlateforme();
            const QString avant = EtatAcces();
            // Emptied after the year has been asked for, so that what is left in the list comes
            // from the operation alone.
            db.fausse.appels.clear();
            SessionDroits session(u.user);
            // The empty need asks for nothing beyond the change right.
            if (RefuseAttendu(u.manque, {})) {
                try {
                    c.ecrit(db, acces);
                    ADD_FAILURE() << "written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                EXPECT_EQ(EtatAcces(), avant);
                EXPECT_TRUE(db.fausse.appels.isEmpty())
                    << db.fausse.appels.join(QLatin1Char(' ')).toStdString();
            } else {
                EXPECT_NO_THROW(c.ecrit(db, acces));
                // The permitted run must reach the fake, which shows that an empty list after a
                // refusal means something.
                EXPECT_FALSE(db.fausse.appels.isEmpty());
            }
        }
}

// Opening the accesses purges the repeated links only for a user who may
// change data.
TEST(DroitsAccesParents, ThePurgeWaitsForAUserWithTheChangeRight)
{
    DroitsAccesDb db;
    const auto [eleve, compte] = db.ProchainAvecAcces();
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        // Repeats the pupil's link to the same account under the next free id, before the session
        // opens. FLG_RESP2 is not given; the count below reads a NULL there as 0.
        ExecSql(QStringLiteral("INSERT INTO PARENT_ELEVE (PARENT_ELEVE_ID, ELEVE_ID, PARENT_ID, FLG_STATUT) "
                               "SELECT MAX(PARENT_ELEVE_ID) + 1, %1, %2, 1 FROM PARENT_ELEVE")
                    .arg(eleve->ELEVE_ID)
                    .arg(compte));
        const QString liens =
            QStringLiteral("SELECT COUNT(*) FROM PARENT_ELEVE WHERE ELEVE_ID = %1 AND PARENT_ID = %2 "
                           "AND COALESCE(FLG_RESP2, 0) = 0")
                .arg(eleve->ELEVE_ID)
                .arg(compte);
        // At least 2 here. After a refused user the repeated link stays, so the next round may
        // start from 3; a permitted user brings it back to 1.
        const int avant = NombreAcces(liens);
        // The session opens first this time, because the purge under test happens in the
        // constructor of TAccesParents.
        SessionDroits session(u.user);
        TAccesParents acces(db.ecole.get());
        EXPECT_EQ(NombreAcces(liens), RefuseAttendu(u.manque, {}) ? avant : 1);
    }
}
