/*
 * Moves pupils from one school year to the next in a small test school and checks both the ETUDES
 * rows and the loaded pupil objects. PassageDb builds the database, sets the active year and loads
 * the old and new years; DeuxEleves then picks two pupils and a target class and returns the
 * movements to pass to TransferePassage. LignesEtudes and TableEtudes turn study rows into text
 * before and after the passage, so a difference shows as a plain string mismatch. The failure
 * cases break the second pupil's move and expect the first one's to be undone too.
 */
#include "students/PassageClasses.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The small school with its pupils in `anneeFixture`, the active year
// `anneeActive`, and the two year objects of a passage between them.
struct PassageDb
{
    // The two TEcole objects are built last, once the fixture school and the active year are in
    // place for them to load from.
    PassageDb(int anneeFixture, int anneeActive, int ancienneAnnee, int nouvelleAnnee)
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, anneeFixture});
        // Saved before ANNEE is overwritten; the destructor puts it back so that the next test in
        // the process does not inherit this year.
        saved = GlobalParams;
        GlobalParams.ANNEE = anneeActive;
        // The active year is held both in GlobalParams and in the PARAM table. Both get the same
        // value, so code reading either one sees the same year.
        DataModule1->DBItm->Execute(
            QStringLiteral("UPDATE PARAM SET VALEUR = '%1' WHERE CODE_PARAM = 'ANNEE'").arg(anneeActive));
        ancienne = std::make_unique<TEcole>(QStringLiteral("0"), ancienneAnnee, QString(), false, TDateTime(),
                                            std::nullopt, true);
        nouvelle = std::make_unique<TEcole>(QStringLiteral("0"), nouvelleAnnee, QString(), false, TDateTime(),
                                            std::nullopt, false);
    }
    ~PassageDb()
    {
        // cible was built on the pointer of nouvelle, so it goes first. The years go while env is
        // still alive, since members are destroyed only after this body.
        cible.reset();
        nouvelle.reset();
        ancienne.reset();
        GlobalParams = saved;
    }

    // Two pupils still in one class of the old year, and a class of the new
    // year with another class's codes.
    QList<TMouvementPassage> DeuxEleves()
    {
        // One pass finds both classes: source is the first with two pupils present, autre the
        // first after it with another code. With codes A (1 pupil), B (20), B, C, source is the
        // second class and autre the fourth.
        TClasse *source = nullptr;
        TClasse *autre = nullptr;
        for (int i = 0; i < ancienne->NbClasses(); ++i) {
            TClasse *c = ancienne->GetClasse(i);
            if (!source && c->NbElevesPresents >= 2)
                source = c;
            else if (source && !autre && c->ClasseCode != source->ClasseCode)
                autre = c;
        }
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty list returned; the callers' ASSERT on the size then stops the test.
        EXPECT_NE(source, nullptr);
        EXPECT_NE(autre, nullptr);
        if (!source || !autre)
            return {};
        // Owned by PassageDb while the movements hold only its raw pointer: the list must not
        // outlive the fixture, and a second call would replace the class under the first list.
        cible = std::make_unique<TClasse>(nouvelle.get());
        cible->ClasseCode = autre->ClasseCode;
        cible->GrilleCode = autre->GrilleCode;
        cible->SousClasse = QStringLiteral("Z");
        cible->CodeImplantation = autre->CodeImplantation;
        QList<TMouvementPassage> mouvements;
        // The class list can hold pupils who have left, so FlgSortie is tested for each one until
        // two are found.
        for (int s = 0; s < source->NbEleves() && mouvements.size() < 2; ++s)
            if (!source->GetEleve(s)->FlgSortie)
                mouvements.append({source->GetEleve(s), cible.get()});
        return mouvements;
    }

    // Declared first so that it is destroyed last, after the objects loaded from its database.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> ancienne;
    std::unique_ptr<TEcole> nouvelle;
    std::unique_ptr<TClasse> cible;
};

// The pupil's rows of a year, one line each, columns joined by "|", in key
// order.
std::string LignesEtudes(int eleveId, int annee)
{
    // The order of the thirteen columns matters to the callers: index 5 is the exit date, and the
    // languages and religion start at index 9.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE, DATE_SORTIE, "
        "ANCIENNE_ECOLE, TITULAIRE_ID, TEMPORAIRE, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, CODE_RELIGION "
        "FROM ETUDES WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee ORDER BY ETUDE_ID"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    QStringList lignes;
    for (; !q.Eof(); q.Next()) {
        QStringList l;
        for (int i = 0; i < q.FieldCount(); ++i) {
            TField &f = q.Fields(i);
            // INSCRIPTION_DATE and DATE_SORTIE keep only their ten date characters, as Iso() does,
            // so a time part cannot break the comparison. A null shows as "-".
            const bool date = i == 4 || i == 5;
            l << (f.IsNull() ? QStringLiteral("-")
                  : date     ? f.AsDateTime().ToIsoText().left(10)
                             : f.AsString().trimmed());
        }
        lignes << l.join(QLatin1Char('|'));
    }
    return lignes.join(QLatin1Char('\n')).toStdString();
}

// Every study row, whole, in key order.
std::string TableEtudes()
{
    // Unlike LignesEtudes, this takes all columns, untrimmed, and tells null from an empty string,
    // so that a rollback is compared on the whole row.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT * FROM ETUDES ORDER BY ETUDE_ID"));
    q.Open();
    QStringList lignes;
    for (; !q.Eof(); q.Next()) {
        QStringList l;
        for (int i = 0; i < q.FieldCount(); ++i)
            l << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
        lignes << l.join(QLatin1Char('|'));
    }
    return lignes.join(QLatin1Char('\n')).toStdString();
}

QString Iso(TDateTime d)
{
    return d.ToIsoText().left(10);
}

} // namespace

// The passage starts from the displayed year unless that lies after the active one. From an
// earlier year it goes straight to the active year: 2020 displayed with 2024 active gives 2020 to
// 2024, not 2021.
TEST(PassageClasses, YearsOfThePassageFromTheDisplayedYear)
{
    struct Cas
    {
        int affichee, active, ancienne, nouvelle;
    };
    const Cas cas[] = {
        {2024, 2024, 2024, 2025}, // the active year to the next
        {2023, 2024, 2023, 2024}, // an earlier year to the active one
        {2020, 2024, 2020, 2024},
        {2025, 2024, 2024, 2025}, // next year's enrolments: still forward from the active year
    };
    for (const Cas &c : cas) {
        int ancienne = 0;
        int nouvelle = 0;
        AnneesPassage(c.affichee, c.active, ancienne, nouvelle);
        EXPECT_EQ(ancienne, c.ancienne) << c.affichee;
        EXPECT_EQ(nouvelle, c.nouvelle) << c.affichee;
    }
}

// Both cases write the same kind of new row; what differs is the old one. With fermer true it gets
// an exit date and the loaded pupil is marked as gone, with false both stay as they were.
TEST(PassageClasses, NewRowsAreWrittenAndOldRowsClosedOnlyFromTheActiveYear)
{
    struct Cas
    {
        const char *nom;
        int anneeFixture, anneeActive, ancienne, nouvelle;
        bool fermer;
    };
    const Cas cas[] = {
        {"from the active year", 2024, 2024, 2024, 2025, true},
        {"from an earlier year", 2023, 2024, 2023, 2024, false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // A new database for each case, since a passage changes the rows the next case would start
        // from.
        PassageDb db(c.anneeFixture, c.anneeActive, c.ancienne, c.nouvelle);
        const QList<TMouvementPassage> mouvements = db.DeuxEleves();
        ASSERT_EQ(mouvements.size(), 2);
        // Languages and course of the old study go along.
        DataModule1->DBItm->Execute(
            QStringLiteral("UPDATE ETUDES SET CODE_LANGUE = 'N', CODE_LANGUE_2 = 'E', CODE_LANGUE_3 = 'A', "
                           "CODE_RELIGION = 'P' WHERE ELEVE_ID = %1")
                .arg(mouvements[0].Eleve->ELEVE_ID));
        // Read after the language update and before the passage, so these lines serve as the base
        // of both expected rows.
        std::vector<std::string> anciennes;
        for (const TMouvementPassage &m : mouvements)
            anciennes.push_back(LignesEtudes(m.Eleve->ELEVE_ID, c.ancienne));

        const int dernier = TransferePassage(*db.ancienne, *db.nouvelle, mouvements, c.fermer,
                                             QStringLiteral("Institut des Deux Rives"));

        // The return value is the id of the last pupil in the list.
        EXPECT_EQ(dernier, mouvements[1].Eleve->ELEVE_ID);
        const QString debut = Iso(db.nouvelle->GetDateDebutAnnee());
        const QString fin = Iso(db.ancienne->GetDateFinAnnee());
        // The first nine columns of the new row: the target's codes, the new year's first day, no
        // exit date, the former school, then null TITULAIRE_ID and TEMPORAIRE. The last four are
        // taken from the old row, so the first pupil's line ends in "|-|-|N|E|A|P".
        const QString codes = db.cible->ClasseCode + QLatin1Char('|') + db.cible->GrilleCode +
                              QStringLiteral("|Z|") + db.cible->CodeImplantation + QLatin1Char('|') + debut +
                              QStringLiteral("|-|Institut des Deux Rives|-|-|");
        for (int i = 0; i < 2; ++i) {
            // One open row, closed on the old year's last day from the active year.
            QStringList colonnes = QString::fromStdString(anciennes[i]).split(QLatin1Char('|'));
            // Also proves there is a single old row: two lines joined by a newline would split
            // into 25 pieces, not 13.
            ASSERT_EQ(colonnes.size(), 13) << anciennes[i];
            EXPECT_EQ(LignesEtudes(mouvements[i].Eleve->ELEVE_ID, c.nouvelle),
                      QString(codes + colonnes.mid(9).join(QLatin1Char('|'))).toStdString())
                << i;
            // The old row must be open beforehand, or the closing checked below would prove
            // nothing.
            EXPECT_EQ(colonnes[5], QStringLiteral("-"));
            if (c.fermer)
                colonnes[5] = fin;
            const std::string attendu = colonnes.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(LignesEtudes(mouvements[i].Eleve->ELEVE_ID, c.ancienne), attendu) << i;
            EXPECT_EQ(mouvements[i].Eleve->FlgSortie, c.fermer) << i;
        }
    }
}

// A statement failing in the middle of the passage leaves every study row as
// it was, and the loaded pupils as they were.
TEST(PassageClasses, AFailureInTheMiddleLeavesTheDatabaseAndThePupilsAsBefore)
{
    struct Cas
    {
        // Runs after the pupils are loaded, so the objects in memory still describe the state
        // before the break.
        const char *nom;
        // Breaks the passage of the second pupil.
        std::function<void(int eleveId, int ancienne)> casse;
        const char *cause; // in the raised message
    };
    const Cas cas[] = {
        {"the second pupil's old row is gone",
         [](int eleveId, int ancienne) {
             DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ETUDES WHERE ELEVE_ID = %1 AND "
                                                        "ANNEE_SCOLAIRE = %2")
                                             .arg(eleveId)
                                             .arg(ancienne));
         },
         "n'etait déjà plus inscrit"},
        {"the second pupil's new row is refused by the database",
         [](int eleveId, int) {
             // PostgreSQL needs a trigger function, while the other branch puts the RAISE in the
             // trigger itself. Both refuse only the insert for this pupil, so the first pupil's
             // row goes through and there is something to roll back.
             if (TestDatabase::UsesPostgres()) {
                 DataModule1->DBItm->Execute(
                     QStringLiteral("CREATE FUNCTION refus_passage() RETURNS trigger AS $$ BEGIN IF "
                                    "NEW.ELEVE_ID = %1 THEN "
                                    "RAISE EXCEPTION 'refus'; END IF; RETURN NEW; END; $$ LANGUAGE plpgsql")
                         .arg(eleveId));
                 DataModule1->DBItm->Execute(
                     QStringLiteral("CREATE TRIGGER trg_refus_passage BEFORE INSERT ON "
                                    "ETUDES FOR EACH ROW EXECUTE FUNCTION refus_passage()"));
             } else {
                 DataModule1->DBItm->Execute(
                     QStringLiteral("CREATE TRIGGER trg_refus_passage BEFORE INSERT ON "
                                    "ETUDES WHEN NEW.ELEVE_ID = %1 BEGIN SELECT "
                                    "RAISE(ABORT, 'refus'); END")
                         .arg(eleveId));
             }
         },
         "refus"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        PassageDb db(2024, 2024, 2024, 2025);
        const QList<TMouvementPassage> mouvements = db.DeuxEleves();
        ASSERT_EQ(mouvements.size(), 2);
        c.casse(mouvements[1].Eleve->ELEVE_ID, 2024);
        // Taken after casse, so that the deleted row of the first case counts as part of the state
        // to be kept.
        const std::string avant = TableEtudes();
        TEleve *premier = mouvements[0].Eleve;
        const tEtudeEleve etudeAvant = premier->GetEtude();

        // In place before the passage, so that a message box opened by it would be listed in
        // Shown().
        ScriptedMessageResponder boites;
        QString message;
        // If nothing is raised, message stays empty and the search for the cause below fails.
        try {
            TransferePassage(*db.ancienne, *db.nouvelle, mouvements, true, QStringLiteral("X"));
        } catch (const Exception &e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.cause))) << message.toStdString();
        // The page tells the failure once, with this message.
        EXPECT_TRUE(boites.Shown().isEmpty());
        EXPECT_FALSE(DataModule1->DBItm->InTransaction());
        EXPECT_EQ(TableEtudes(), avant);
        // The first pupil was closed before the failure: his object must not
        // say so after the rollback.
        EXPECT_TRUE(premier->DATE_SORTIE.IsZero());
        EXPECT_FALSE(premier->FlgSortie);
        EXPECT_TRUE(premier->GetEtude().DATE_SORTIE.IsZero());
        // The modification date must go back as well, not only the exit date.
        EXPECT_EQ(premier->GetEtude().DATE_MAJ, etudeAvant.DATE_MAJ);
    }
}
