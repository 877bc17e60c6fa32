// The sanctions manager's rows, offers and planning values, and the days
// marked as carried out.
#include "discipline/GestionSanctions.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/tests/SanctionsPlanifieesFixture.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// Registers the tables before the data module exists. Bases are constructed before members, and
// env is a plain member of the fixture, so a call in the fixture's constructor body would come too
// late.
struct SchemaGestion
{
    SchemaGestion()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

TDateTime GJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

TDateTime GHeure(int h, int m)
{
    return TDateTime::EncodeTime(h, m, 0, 0);
}

// Straight to the driver: the trigger bodies hold semicolons.
void GExecBrut(const QString &sql)
{
    // Sends the whole text as one statement. A failed ASSERT leaves this helper only: the test is
    // marked as failed but its next lines still run.
    QSqlQuery q(DataModule1->DBItm->Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// Fixture for the sanctions manager: a generated school, three pupils and helpers that write
// facts, sanctions and planned days straight to the database. A test calls Planning() first and
// Ecole() afterwards, then compares the rows or reads the day records back.
class GestionSanctions : private SchemaGestion, public ::testing::Test
{
protected:
    GestionSanctions()
    {
        e1 = school.studentIds.at(0);
        e2 = school.studentIds.at(1);
        e3 = school.studentIds.at(2);
    }
    // Builds a separate school object at each call. Tests ask for it after their rows are written,
    // and again after changing the sites.
    std::unique_ptr<TEcole> Ecole() const
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }
    // Adds a fact with fixed texts and returns its id, to which a sanction is then attached. "M.
    // Lenoir" is the name expected later as the row's Intervenant.
    int Fait(int eleve, TDateTime jour)
    {
        return AddDisciplineFact({eleve, jour, TDateTime(), QStringLiteral("Fait"), QString(), QString(),
                                  QString(), QStringLiteral("M. Lenoir"), QString(), QString()});
    }
    // Turns each row into one text, pupil|sanction|date|start|end|state, so that content and order
    // are checked in a single comparison.
    static QStringList Resume(const TListeGestionSanctions &l)
    {
        QStringList r;
        for (const TLigneGestionSanction &x : l.Lignes)
            r << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(x.EleveId)
                     .arg(x.Sanction, x.Date, x.Debut, x.Fin,
                          x.Realise ? QStringLiteral("R") : QStringLiteral("-"));
        return r;
    }
    // Writes an expected row in the same pattern as Resume; the two must change together. The
    // defaults describe a day without times that is not carried out.
    static QString Ligne(int eleve, const char *sanction, const char *date, const char *debut = "",
                         const char *fin = "", const char *etat = "-")
    {
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(eleve)
            .arg(QString::fromUtf8(sanction), QString::fromLatin1(date), QString::fromLatin1(debut),
                 QString::fromLatin1(fin), QString::fromLatin1(etat));
    }
    // Reads the stored state from the table, past any loaded register: "1" for a day carried out,
    // "0" for one still to do.
    static QString Realise(int seance)
    {
        return FirstValue(
                   QStringLiteral(
                       "SELECT REALISE FROM SANCTION_PLANIFICATION WHERE SANCTION_PLANIFICATION_ID = %1")
                       .arg(seance))
            .toString();
    }
    static QString Controleur(int seance)
    {
        return FirstValue(QStringLiteral("SELECT CONTROLEUR FROM SANCTION_PLANIFICATION WHERE "
                                         "SANCTION_PLANIFICATION_ID = %1")
                              .arg(seance))
            .toString();
    }

    // e1: a detention over three days typed out of order, the first with
    // times; e2: a one-day detention and one carried out; e3: an exclusion;
    // a detention day outside October.
    void Planning()
    {
        // The day of 20 October is inserted first, so ids and dates disagree: a1, a2 and a3 are
        // numbered by date (6, 13, 20 October), not by insertion. A rank that followed the ids
        // would be wrong here.
        const int sA = AddDisciplineSanction(Fait(e1, GJour(2024, 10, 1)), QStringLiteral("Retenue 2H"), 0);
        a3 = AddPlannedDay(sA, GJour(2024, 10, 20), false);
        a1 = AddPlannedDay(sA, GJour(2024, 10, 6), false, GHeure(13, 0), GHeure(15, 30));
        a2 = AddPlannedDay(sA, GJour(2024, 10, 13), false);
        const int sB = AddDisciplineSanction(Fait(e2, GJour(2024, 10, 2)), QStringLiteral("Retenue 1H"), 0);
        // This day shares 13 October with a2, which gives the list a tie to settle between two
        // pupils. It has a start time but no end time.
        b = AddPlannedDay(sB, GJour(2024, 10, 13), false, GHeure(8, 5));
        const int sD = AddDisciplineSanction(Fait(e2, GJour(2024, 10, 3)), QStringLiteral("Retenue 1H"), 0);
        d = AddPlannedDay(sD, GJour(2024, 10, 7), true);
        // The fact id is kept because a test deletes this fact later.
        faitC = Fait(e3, GJour(2024, 10, 4));
        c = AddPlannedDay(AddDisciplineSanction(faitC, QStringLiteral("Renvoi 1 Jour"), 0),
                          GJour(2024, 10, 13), false);
        AddPlannedDay(AddDisciplineSanction(Fait(e3, GJour(2024, 11, 2)), QStringLiteral("Retenue 1H"), 0),
                      GJour(2024, 11, 30), false);
    }

    // Members are initialised from top to bottom: the school is built once the data module is in
    // place, and both are ready when the constructor body reads the pupil ids. Keep this order.
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    TdmComposant module;
    ScriptedMessageResponder boxes;
    int e1 = 0, e2 = 0, e3 = 0;
    int a1 = 0, a2 = 0, a3 = 0, b = 0, c = 0, d = 0, faitC = 0;
};

// Rows by family and period in date order; the "(k/n)" rank counts every day
// of the fact in date order, even outside the period; days carried out only
// with "Toutes les sanctions".
TEST_F(GestionSanctions, RowsByFamilyPeriodAndStateWithRanksInDateOrder)
{
    Planning();
    auto ecole = Ecole();
    const TDateTime debut = GJour(2024, 10, 1), fin = GJour(2024, 10, 31);
    // The lower pupil id comes first among rows of the same date. The ids come from the fixture,
    // so the expected order on 13 October is worked out and not assumed.
    const auto [premier, dernier] = e1 < e2 ? std::pair{e1, e2} : std::pair{e2, e1};
    (void)dernier;
    TListeGestionSanctions l =
        ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), debut, fin, false);
    // Four rows are expected: 6, 13 and 20 October for e1 and 13 October for e2. The day of 7
    // October is left out as carried out and the one of 30 November as outside the period. The two
    // "Retenue 1H" of e2 belong to different facts, so neither gets a rank.
    QStringList attendu{Ligne(e1, "Retenue 2H (1/3)", "06/10/2024", "13:00", "15:30")};
    if (premier == e1)
        attendu << Ligne(e1, "Retenue 2H (2/3)", "13/10/2024")
                << Ligne(e2, "Retenue 1H", "13/10/2024", "08:05");
    else
        attendu << Ligne(e2, "Retenue 1H", "13/10/2024", "08:05")
                << Ligne(e1, "Retenue 2H (2/3)", "13/10/2024");
    attendu << Ligne(e1, "Retenue 2H (3/3)", "20/10/2024");
    EXPECT_EQ(Resume(l), attendu);
    ASSERT_FALSE(l.Lignes.isEmpty());
    const TLigneGestionSanction &x = l.Lignes.first();
    TEleve *eleve = ecole->GetEleveById(e1);
    EXPECT_EQ(x.Eleve, eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
    EXPECT_EQ(x.Classe, eleve->Classe->GetLibelle());
    EXPECT_EQ(x.Intervenant, QStringLiteral("M. Lenoir"));
    // The first and last rows are 6 and 20 October, two days of the same fact.
    EXPECT_EQ(x.FaitId, l.Lignes.last().FaitId);

    // With the days carried out: e2's day of 7 October, marked.
    l = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), debut, fin, true);
    ASSERT_EQ(l.Lignes.size(), 5);
    // Date order puts 7 October between the 6th and the 13th, hence index 1.
    EXPECT_EQ(Resume(l).at(1), Ligne(e2, "Retenue 1H", "07/10/2024", "", "", "R"));

    // A period cutting the fact's days keeps their ranks among all of them.
    l = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), GJour(2024, 10, 14), fin, false);
    // From 14 October only the 20th remains, and it still reads (3/3) and not (1/1).
    EXPECT_EQ(Resume(l), (QStringList{Ligne(e1, "Retenue 2H (3/3)", "20/10/2024")}));

    // Asking for days carried out adds them without removing the others: the exclusion is still to
    // do and is listed.
    l = ChargeLignesSanctions(ecole.get(), QStringLiteral("Renvoi"), debut, fin, true);
    EXPECT_EQ(Resume(l), (QStringList{Ligne(e3, "Renvoi 1 Jour", "13/10/2024")}));

    // Nothing in the period: no row, a blank status.
    l = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), GJour(2024, 12, 1), GJour(2024, 12, 31),
                              true);
    EXPECT_TRUE(l.Lignes.isEmpty());
    // The status is blank for zero rows; otherwise the text starts with a space.
    EXPECT_EQ(TexteStatutGestion(int(l.Lignes.size())), QString());
    EXPECT_EQ(TexteStatutGestion(4), QStringLiteral(" Nombre total de sanction : 4"));
}

// With two sites every row knows its class's site; with one the list is flat.
TEST_F(GestionSanctions, SitesOnlyInASchoolWithSeveral)
{
    Planning();
    {
        // The block ends the life of this school before the sites are deleted, so the second half
        // works on one loaded afterwards.
        auto ecole = Ecole();
        ASSERT_TRUE(ecole->IsMultiImplantation());
        const auto l = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), GJour(2024, 10, 1),
                                             GJour(2024, 10, 31), false);
        ASSERT_TRUE(l.MultiSite);
        for (const TLigneGestionSanction &x : l.Lignes) {
            SCOPED_TRACE(x.Eleve.toStdString());
            ASSERT_NE(x.Site, nullptr);
            // The site is compared by address, so the row must point to the very object that the
            // pupil's class holds in this school.
            EXPECT_EQ(x.Site, ecole->GetEleveById(x.EleveId)->Classe->GetImplantation());
        }
    }
    // Keeps the first site only. The school has to be loaded again for the change to be seen, and
    // the rows then carry a null site.
    ExecSql(
        QStringLiteral("DELETE FROM IMPLANTATION WHERE IMPLANTATION_ID <> %1").arg(school.siteIds.first()));
    auto ecole = Ecole();
    const auto l = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), GJour(2024, 10, 1),
                                         GJour(2024, 10, 31), false);
    EXPECT_FALSE(l.MultiSite);
    ASSERT_FALSE(l.Lignes.isEmpty());
    for (const TLigneGestionSanction &x : l.Lignes)
        EXPECT_EQ(x.Site, nullptr);
}

// Checks the functions that need no database: they turn plain values into texts, print choices and
// dates.
TEST(GestionSanctionsTextes, SuffixOffersActionsAndPlanning)
{
    struct Suffixe
    {
        int rang, nombre;
        const char *texte;
    };
    // The rank appears from two days on: a count of 1 or 0 leaves the text as it is, while 2 of 3
    // gives "(2/3)".
    for (const Suffixe &s : {Suffixe{1, 1, "Retenue 1H"}, Suffixe{1, 0, "Retenue 1H"},
                             Suffixe{2, 3, "Retenue 1H (2/3)"}, Suffixe{10, 10, "Retenue 1H (10/10)"}})
        EXPECT_EQ(TexteSanctionGestion(QStringLiteral("Retenue 1H"), s.rang, s.nombre),
                  QString::fromUtf8(s.texte));

    // The position of a title in this list is the index handed to ActionImpressionGestion below,
    // so both must keep the same order.
    EXPECT_EQ(TitresImpressionGestion(QStringLiteral("Retenue")),
              (QStringList{QStringLiteral("Billet de retenue et lettre aux parents"),
                           QStringLiteral("Billet de retenue"), QStringLiteral("Lettre aux parents"),
                           QStringLiteral("Planning des Retenues")}));
    EXPECT_EQ(TitresImpressionGestion(QStringLiteral("Renvoi")),
              (QStringList{QStringLiteral("Lettre aux parents"), QStringLiteral("Planning des Renvois")}));
    EXPECT_EQ(TitresImpressionGestion(QStringLiteral("Punition")),
              (QStringList{QStringLiteral("Planning des Punitions")}));

    using A = TActionImpressionGestion;
    struct Choix
    {
        const char *famille;
        int index;
        A::Genre genre;
        int kind;
    };
    // For documents, kinds 0 to 2 follow the three detention titles and 3 is the exclusion letter;
    // for plannings, 0, 1 and 2 stand for detentions, exclusions and punishments. The index just
    // past the last title gives no action: "Retenue" has four titles, so index 4 is Aucune.
    for (const Choix &c : {Choix{"Retenue", 0, A::Documents, 0}, Choix{"Retenue", 1, A::Documents, 1},
                           Choix{"Retenue", 2, A::Documents, 2}, Choix{"Retenue", 3, A::Planning, 0},
                           Choix{"Retenue", 4, A::Aucune, 0}, Choix{"Renvoi", 0, A::Documents, 3},
                           Choix{"Renvoi", 1, A::Planning, 1}, Choix{"Renvoi", 2, A::Aucune, 0},
                           Choix{"Punition", 0, A::Planning, 2}, Choix{"Punition", 1, A::Aucune, 0}}) {
        SCOPED_TRACE(std::string(c.famille) + " " + std::to_string(c.index));
        const A a = ActionImpressionGestion(QString::fromLatin1(c.famille), c.index);
        EXPECT_EQ(a.genre, c.genre);
        // The kind has no meaning when there is no action, so it is not compared then.
        if (c.genre != A::Aucune)
            EXPECT_EQ(a.kind, c.kind);
    }

    // The argument is the planning kind from the table above: detentions are checked for presence,
    // the other two for being carried out.
    EXPECT_EQ(TypeCheckPlanning(0), QStringLiteral("Présent"));
    EXPECT_EQ(TypeCheckPlanning(1), QStringLiteral("Réalisé"));
    EXPECT_EQ(TypeCheckPlanning(2), QStringLiteral("Réalisé"));
    const TDateTime j = GJour(2024, 10, 7);
    EXPECT_TRUE(NomPlanningGestion(0, j, j).startsWith(QStringLiteral("Planning des retenues du ")));
    // Adding 3 to a date moves it by three days, so this period runs from 7 to 10 October.
    EXPECT_EQ(NomPlanningGestion(2, j, j + 3),
              QStringLiteral("Planning des punitions du ") + FormatPeriodFull(j, j + 3));
    EXPECT_EQ(NomPlanningGestion(1, j, j),
              QStringLiteral("Planning des exclusions du ") + FormatPeriodFull(j, j));

    TDateTime debut, fin;
    // The year given is the one in which the school year starts: 2024 ends on 30 June 2025.
    PeriodeAnneeGestion(2024, debut, fin);
    EXPECT_EQ(debut, GJour(2024, 9, 1));
    EXPECT_EQ(fin, GJour(2025, 6, 30));
}

// "Valider" marks the ticked days with the controller, all together; a day
// already carried out stays as it was; a row whose fact is gone is named once.
TEST_F(GestionSanctions, ValidateWritesTheControllerAndNamesMissingFactsOnce)
{
    Planning();
    auto ecole = Ecole();
    // Days carried out are included, so the list has five rows and the one of 7 October can be
    // ticked as well.
    const auto l = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), GJour(2024, 10, 1),
                                         GJour(2024, 10, 31), true);
    const auto c3 = ChargeLignesSanctions(ecole.get(), QStringLiteral("Renvoi"), GJour(2024, 10, 1),
                                          GJour(2024, 10, 31), true);
    ASSERT_EQ(c3.Lignes.size(), 1);
    // The entries point into the rows of l and c3; both lists must stay alive and unchanged while
    // this one is used.
    QList<const TLigneGestionSanction *> cochees;
    for (const TLigneGestionSanction &x : l.Lignes)
        if (x.Sanction != QLatin1String("Retenue 2H (2/3)"))
            cochees << &x;
    // The same exclusion is ticked twice, to show that its missing fact is reported a single time.
    cochees << &c3.Lignes.first() << &c3.Lignes.first();
    // The exclusion's fact is deleted meanwhile.
    ExecSql(QStringLiteral("DELETE FROM SANCTION_PLANIFICATION WHERE SANCTION_PLANIFICATION_ID = %1").arg(c));
    // The rows that depend on the fact go first: planned day, sanction, then the fact. The lists
    // were read before this, so the ticked row now refers to a fact that is gone.
    ExecSql(QStringLiteral("DELETE FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1").arg(faitC));
    ExecSql(QStringLiteral("DELETE FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(faitC));

    QStringList absents;
    // Six entries are ticked but three days are marked: a1, a3 and b. The day of 7 October was
    // already carried out and the two exclusion entries have no fact left.
    EXPECT_EQ(ValideSanctionsCochees(ecole.get(), cochees, QStringLiteral("CTRL"), absents), 3);
    ASSERT_EQ(absents.size(), 1);
    EXPECT_TRUE(absents.first().contains(QStringLiteral("Renvoi 1 Jour du 13/10/2024")));
    EXPECT_TRUE(MessageSanctionsAbsentes(absents).endsWith(absents.first()));
    EXPECT_TRUE(MessageSanctionsAbsentes({}).isEmpty());
    struct Etat
    {
        int seance;
        const char *realise;
        const char *controleur;
    };
    // The unticked a2 keeps its state, and d stays carried out with an empty controller:
    // validating again does not put a name on it.
    for (const Etat &s : {Etat{a1, "1", "CTRL"}, Etat{a2, "0", ""}, Etat{a3, "1", "CTRL"},
                          Etat{b, "1", "CTRL"}, Etat{d, "1", ""}}) {
        SCOPED_TRACE(std::to_string(s.seance));
        EXPECT_EQ(Realise(s.seance), QString::fromLatin1(s.realise));
        EXPECT_EQ(Controleur(s.seance), QString::fromLatin1(s.controleur));
    }
    // Read again, the list shows the marked days as carried out.
    const auto apres = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), GJour(2024, 10, 1),
                                             GJour(2024, 10, 31), false);
    // Without days carried out, only a2 is left to do in October.
    EXPECT_EQ(apres.Lignes.size(), 1);
}

// A save failing on the last pupil leaves the days of the pupils saved
// before it as they were.
TEST_F(GestionSanctions, FailedSaveWritesNothing)
{
    Planning();
    auto ecole = Ecole();
    // Leaves out days carried out, so the four ticked rows are a1, a2, a3 and b, all still to do.
    const auto l = ChargeLignesSanctions(ecole.get(), QStringLiteral("Retenue"), GJour(2024, 10, 1),
                                         GJour(2024, 10, 31), false);
    QList<const TLigneGestionSanction *> cochees;
    for (const TLigneGestionSanction &x : l.Lignes)
        cochees << &x;
    // Pupils are saved in identifier order: the higher one's day refuses.
    const int refuse = e1 > e2 ? a1 : b;
    // A trigger makes the database itself refuse one update, so the failure comes in the middle of
    // a real save. PostgreSQL needs a function that raises and a trigger that calls it; the other
    // branch puts RAISE(ABORT) in the trigger body, as SQLite allows.
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
        GExecBrut(
            QStringLiteral("CREATE OR REPLACE FUNCTION gestion_refus() RETURNS trigger AS $$ BEGIN "
                           "IF NEW.SANCTION_PLANIFICATION_ID = %1 THEN RAISE EXCEPTION 'refus'; END IF; "
                           "RETURN NEW; END $$ LANGUAGE plpgsql")
                .arg(refuse));
        GExecBrut(
            QStringLiteral("CREATE TRIGGER gestion_refus BEFORE UPDATE ON SANCTION_PLANIFICATION FOR EACH "
                           "ROW EXECUTE FUNCTION gestion_refus()"));
    } else {
        GExecBrut(QStringLiteral("CREATE TRIGGER gestion_refus BEFORE UPDATE ON SANCTION_PLANIFICATION WHEN "
                                 "NEW.SANCTION_PLANIFICATION_ID = %1 BEGIN SELECT RAISE(ABORT, 'refus'); END")
                      .arg(refuse));
    }
    QStringList absents;
    EXPECT_ANY_THROW(ValideSanctionsCochees(ecole.get(), cochees, QStringLiteral("CTRL"), absents));
    // All four days are checked, those of the pupil saved before the refusal included: a save per
    // pupil without a common transaction would leave some of them at "1".
    for (int s : {a1, a2, a3, b}) {
        EXPECT_EQ(Realise(s), QStringLiteral("0")) << s;
        EXPECT_EQ(Controleur(s), QString()) << s;
    }
    // The registers were let go: a second try reads the database again.
    ExecSql(QStringLiteral("DROP TRIGGER gestion_refus%1")
                .arg(DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL
                         ? QStringLiteral(" ON SANCTION_PLANIFICATION")
                         : QString()));
    // The same ticked rows serve again, and the count of 4 shows that no day was taken for carried
    // out after the failed attempt. Had the registers kept their changed state, days would have
    // been skipped and the count would be lower.
    EXPECT_EQ(ValideSanctionsCochees(ecole.get(), cochees, QStringLiteral("CTRL"), absents), 4);
    EXPECT_TRUE(absents.isEmpty());
    EXPECT_EQ(Controleur(a2), QStringLiteral("CTRL"));
}

} // namespace
