/*
 * Checks lists drawn from a loaded year: the pupils of a sub-class in order, the marks for
 * learning support, the learning files changed lately, and the internships as comma-separated
 * lines. Each test writes its rows, loads the year and compares the answers, mostly against tables
 * of cases. The lists are filled with something beforehand to show that these queries replace the
 * content. Learning support marks are held once read, so a later row shows only after a release.
 */
#include "model/school/tests/year/YearFixture.h"

#include "core/base/Exception.h"

namespace {

// Rows beside the fixture's school: pupils of a class "4T", learning files
// and internships.
class WindowLists : public YearDb
{
protected:
    // The class code is needed for the pupils of 4T to be loaded. One test relies on this by
    // giving a pupil a grid that was not added, "4T X", and expects the year not to hold him.
    WindowLists() { AddClassCode(QStringLiteral("4T"), QStringLiteral("4T"), 1, 4); }

    // An empty TDateTime as inscription makes a study row without enrolment date. The school year
    // is left at the default of Etude; PupilOf2023 is the one that changes it.
    static Etude In4T(const QString &sousClasse, TDateTime inscription)
    {
        Etude e;
        e.classe = QStringLiteral("4T");
        e.grille = QStringLiteral("4T");
        e.sousClasse = sousClasse;
        e.inscription = inscription;
        return e;
    }

    static int Pupil(const char *nom, const char *prenom, const Etude &etude)
    {
        const int id = AddPupil(QString::fromUtf8(nom), QString::fromUtf8(prenom));
        AddStudy(id, etude);
        return id;
    }

    // A pupil of the previous year only: the loaded year does not hold him.
    static int PupilOf2023(const char *nom)
    {
        // He is put in sub-class A of 4T like the others, so only the school year can keep him out
        // of a list.
        Etude e = In4T(QStringLiteral("A"), Day(2023, 8, 28));
        e.year = 2023;
        return Pupil(nom, "Ancien", e);
    }

    // Leaves out the pupils who left and the one who changed class, since the tests treat both as
    // cases of their own. The ids come in the order of school.studentIds, so p[0] and p[1] are
    // always two different pupils without such a past.
    QList<int> Presents() const
    {
        QList<int> ids;
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && id != school.classChangerId)
                ids << id;
        return ids;
    }

    // A learning file of the pupil; `colonnes` are the assignments it holds.
    static void AddLearningFile(int eleveId, const QString &colonnes = QString())
    {
        // The row is made with its keys alone and the assignments follow in an UPDATE, so an empty
        // text gives an empty file. The assignments go into the SQL as they are, and the id is
        // filled in after them, so they must not contain a marker such as %1.
        const int id = DataModule1->NextCounter(QStringLiteral("INFO_APPRENTISSAGE"));
        Exec(
            QStringLiteral("INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID) VALUES (%1, %2)")
                .arg(id)
                .arg(eleveId));
        if (!colonnes.isEmpty())
            Exec(QStringLiteral("UPDATE INFO_APPRENTISSAGE SET %1 WHERE INFO_APPRENTISSAGE_ID = %2")
                     .arg(colonnes)
                     .arg(id));
    }

    static void SetLearningFileChanged(int eleveId, TDateTime when)
    {
        // Works by pupil and not by file id, so the file has to exist already; without one the
        // UPDATE touches no row. The date is bound as a parameter to keep its time of day, on
        // which the ten-second cases depend.
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("UPDATE INFO_APPRENTISSAGE SET DATE_MODIF = :dt WHERE ELEVE_ID = :iEleve"));
        q.ParamByName(QStringLiteral("dt")).SetAsDateTime(when);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ExecSQL();
    }

    static int AddInternship(int eleveId, int annee, std::optional<int> employeur, TDateTime debut,
                             TDateTime fin)
    {
        // The counter lives as long as the process and is shared by the tests: the first id is 501
        // and the numbering goes on in the next test. Compare with the returned id, never with a
        // fixed number.
        static int nextId = 500;
        const int id = ++nextId;
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, "
                           "DATE_DEBUT, DATE_FIN) VALUES (:iId, :iEleve, :iAnnee, :iEmp, :dDebut, :dFin)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        if (employeur)
            q.ParamByName(QStringLiteral("iEmp")).SetAsInteger(*employeur);
        else
            q.ParamByName(QStringLiteral("iEmp")).Clear();
        // A zero date is stored as an empty value, so that an internship can lack its start, its
        // end or both.
        for (const auto &[name, value] : {std::pair{"dDebut", debut}, std::pair{"dFin", fin}}) {
            if (value.IsZero())
                q.ParamByName(QLatin1String(name)).Clear();
            else
                q.ParamByName(QLatin1String(name)).SetAsDateTime(value);
        }
        q.ExecSQL();
        return id;
    }
};

// The order wanted is the enrolment date, with no date first, then the surname and first name. The
// list has one entry for each matching study row, not for each pupil, and a leaving date does not
// exclude a row.
TEST_F(WindowLists, AClassIsListedByEnrolmentDateNoneFirstThenByNameAsInFrench)
{
    const QString A = QStringLiteral("A");
    const int sansDate = Pupil("Abel", "Éric", In4T(A, TDateTime()));
    const int premier = Pupil("Zèbre", "Zoé", In4T(A, Day(2024, 8, 26)));
    // Left the class in October and came back in November: two rows.
    const int retour = AddPupil(QStringLiteral("Retour"), QStringLiteral("Rémi"));
    {
        Etude parti = In4T(A, Day(2024, 8, 27));
        parti.sortie = Day(2024, 10, 1);
        AddStudy(retour, parti);
        Etude revenu = In4T(A, Day(2024, 8, 27));
        // The return in November does not move this row: both rows keep 27 August as inscription
        // and are expected side by side, before the pupils of 2 September.
        revenu.insClasse = Day(2024, 11, 4);
        AddStudy(retour, revenu);
    }
    // Same day: case and accents weigh less than letters.
    const int martinEva = Pupil("Martin", "Eva", In4T(A, Day(2024, 9, 2)));
    const int evrard = Pupil("Evrard", "Paul", In4T(A, Day(2024, 9, 2)));
    // The surname equals "Martin" once case is ignored, so the first name decides: Émile comes
    // before Eva because m precedes v.
    const int martinEmile = Pupil("MARTIN", "Émile", In4T(A, Day(2024, 9, 2)));
    const int dupont = Pupil("Dupont", "Jean", In4T(A, Day(2024, 9, 2)));
    // É sorts as E, so Élan stands between Dupont and Evrard. A comparison by character code would
    // put it after them.
    const int elan = Pupil("Élan", "Zoé", In4T(A, Day(2024, 9, 2)));
    // Comes before Dupont, since e precedes u and the small d carries no weight.
    const int deSmet = Pupil("de Smet", "Lou", In4T(A, Day(2024, 9, 2)));
    const int parti = AddPupil(QStringLiteral("Parti"), QStringLiteral("Paul"));
    {
        // Enrolled a day after the others, he closes the list, although he left in January.
        Etude e = In4T(A, Day(2024, 9, 3));
        e.sortie = Day(2025, 1, 10);
        AddStudy(parti, e);
    }
    // Not listed: another sub-class, another year, a pupil the year does not load.
    const int autreSousClasse = Pupil("Autre", "Bea", In4T(QStringLiteral("B"), Day(2024, 8, 26)));
    const int ancien = PupilOf2023("Ancien");
    // The class and sub-class match the query, but the grid has no class code of its own, so the
    // year does not load the pupil.
    Etude grilleInconnue = In4T(A, Day(2024, 8, 26));
    grilleInconnue.grille = QStringLiteral("4T X");
    const int horsAnnee = Pupil("Hors", "Annee", grilleInconnue);
    const int sansSousClasse = Pupil("Sans", "Sous", In4T(QString(), Day(2024, 8, 26)));

    const auto ecole = Load();
    // Makes sure that these two are really unknown to the year; otherwise their absence from the
    // lists would prove something else.
    ASSERT_EQ(ecole->GetEleveById(horsAnnee), nullptr);
    ASSERT_EQ(ecole->GetEleveById(ancien), nullptr);

    const struct
    {
        const char *sousClasse;
        QList<int> expected;
    } cases[] = {
        {"A",
         {sansDate, premier, retour, retour, deSmet, dupont, elan, evrard, martinEmile, martinEva, parti}},
        {"B", {autreSousClasse}},
        {"", {sansSousClasse}},
        {"Z", {}},
    };
    for (const auto &c : cases) {
        // The list starts with a pupil who is not expected at the front of "A", nor at all in "B"
        // or "Z". The query must therefore empty it first, even when it finds nobody.
        QList<TEleve *> liste{ecole->GetEleveById(premier)};
        ecole->GetElevesClasseSousClasse(QStringLiteral("4T"), QString::fromLatin1(c.sousClasse), liste);
        EXPECT_EQ(Ids(liste), c.expected) << c.sousClasse;
    }
}

// Any one of the four text columns used here is enough for special needs, while integration
// depends on its flag alone. A pupil who left gets neither mark, whatever his file says.
TEST_F(WindowLists, LearningSupportMarksPresentPupilsWithNeedsAdaptationsOrIntegration)
{
    const QList<int> p = Presents();
    const struct
    {
        const char *what;
        int pupil;
        // An empty text differs from nullptr: it creates a file without any content. Neither gives
        // a mark.
        const char *file; // nullptr: no learning file
        bool besoins, integration;
    } cases[] = {
        {"special needs", p[0], "BESOINS_SPECIFIQUES = 'Dyslexie'", true, false},
        {"material adaptation", p[1], "AMENAGEMENT_MATERIEL = 'Ordinateur'", true, false},
        {"organisational adaptation", p[2], "AMENAGEMENT_ORGANISAT = 'Tiers temps'", true, false},
        {"pedagogical adaptation", p[3], "AMENAGEMENT_PEDA = 'Consignes lues'", true, false},
        {"integrated", p[4], "FLG_INTEGRATION = 1", false, true},
        {"integration flag 0", p[5], "FLG_INTEGRATION = 0, NOTES = 'Suivi'", false, false},
        {"empty file", p[6], "", false, false},
        {"no file", p[7], nullptr, false, false},
        {"both, changed class", school.classChangerId,
         "BESOINS_SPECIFIQUES = 'Dyscalculie', FLG_INTEGRATION = 1", true, true},
        {"both, left", school.leftIds[0], "BESOINS_SPECIFIQUES = 'Dyslexie', FLG_INTEGRATION = 1", false,
         false},
    };
    for (const auto &c : cases)
        if (c.file)
            AddLearningFile(c.pupil, QString::fromLatin1(c.file));

    const auto ecole = Load();
    for (const auto &c : cases) {
        // The pupil who left is still found by id, so his two false answers come from his having
        // left and not from a missing object.
        const TEleve *e = ecole->GetEleveById(c.pupil);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(ecole->HasBesoinsSpecifiques(e), c.besoins) << c.what;
        EXPECT_EQ(ecole->HasIntegration(e), c.integration) << c.what;
    }
    // A null pupil is accepted and has no mark.
    EXPECT_FALSE(ecole->HasBesoinsSpecifiques(nullptr));
    EXPECT_FALSE(ecole->HasIntegration(nullptr));

    // A file written since is seen once the lists are released.
    const TEleve *nouveau = ecole->GetEleveById(p[8]);
    // The checks above have already made the year read its lists, so this file stays unseen at
    // first. Code that changes a learning file has to call ReleaseListesApprentissage before it
    // asks again.
    AddLearningFile(p[8], QStringLiteral("BESOINS_SPECIFIQUES = 'TDA', FLG_INTEGRATION = 1"));
    EXPECT_FALSE(ecole->HasBesoinsSpecifiques(nouveau));
    EXPECT_FALSE(ecole->HasIntegration(nouveau));
    ecole->ReleaseListesApprentissage();
    EXPECT_TRUE(ecole->HasBesoinsSpecifiques(nouveau));
    EXPECT_TRUE(ecole->HasIntegration(nouveau));
}

// The limit lies ten seconds before the given time and is itself excluded: 5 seconds before is
// listed, exactly 10 is not. There is no upper limit, and a file without change date is always
// taken if its pupil is present.
TEST_F(WindowLists, ChangedLearningFilesAreThoseOfTheLastTenSecondsOnOrWithoutADate)
{
    const TDateTime depuis = TDateTime::EncodeDateTime(2025, 3, 10, 12, 0, 0);
    // A TDateTime counts in days, so n seconds are n / 86400.0. The decimal point matters: with
    // whole numbers, 5 / 86400 would be 0 and the cases would fall on the same moment.
    auto secondes = [depuis](int n) { return depuis + n / 86400.0; };
    const QList<int> p = Presents();
    const struct
    {
        const char *what;
        int pupil;
        std::optional<TDateTime> changed; // none: no change date
        bool listed;
    } cases[] = {
        {"5 seconds before", p[0], secondes(-5), true},
        {"exactly 10 seconds before", p[1], secondes(-10), false},
        {"15 seconds before", p[2], secondes(-15), false},
        {"the day before", p[3], depuis - 1, false},
        {"an hour after", p[4], secondes(3600), true},
        {"no change date", p[5], std::nullopt, true},
        {"two study rows", school.classChangerId, std::nullopt, true},
        {"left", school.leftIds[0], std::nullopt, false},
    };
    QList<int> expected;
    // Eight pupils get a file here and four of them are expected: 5 seconds before, an hour after,
    // and two without a date. Without a limit, only the pupil who left drops out of the eight,
    // which gives the 7 checked at the end.
    for (const auto &c : cases) {
        AddLearningFile(c.pupil);
        if (c.changed)
            SetLearningFileChanged(c.pupil, *c.changed);
        if (c.listed)
            expected << c.pupil;
    }
    // A pupil of another year only is never listed.
    const int ancien = PupilOf2023("Ancien");
    AddLearningFile(ancien);
    // The result is expected in order of pupil id, whereas the cases stand in their own order.
    std::sort(expected.begin(), expected.end());

    const auto ecole = Load();
    // This pupil has no learning file, so he must be gone after the call. The pupil with two study
    // rows is expected once.
    QList<TEleve *> liste{ecole->GetEleveById(p[9])};
    EXPECT_EQ(ecole->GetElevesApprentissageModifies(liste, depuis), expected.size());
    EXPECT_EQ(Ids(liste), expected);
    // Without a date, every file of a pupil present.
    EXPECT_EQ(ecole->GetElevesApprentissageModifies(liste, TDateTime()), 7);
}

TEST_F(WindowLists, InternshipsSinceADayAreThoseOfAnyYearEndingOnOrAfterIt)
{
    // The time of day must not count: an internship ending on 15 February is stored at midnight,
    // before 14:30, and is still expected.
    const TDateTime depuis = TDateTime::EncodeDateTime(2025, 2, 15, 14, 30, 0);
    const int p = Presents()[0];
    const int ancien = PupilOf2023("Ancien");
    // Belongs to school year 2023 and to a pupil whom the loaded year does not hold, yet counts
    // because it ends after the given day.
    AddInternship(ancien, 2023, 42, Day(2023, 9, 1), Day(2025, 6, 30));
    AddInternship(p, 2024, 7, Day(2024, 10, 1), Day(2025, 2, 15));
    // Ends one day too early and is left out.
    AddInternship(p, 2024, 7, Day(2024, 10, 1), Day(2025, 2, 14));
    // Without an end date an internship is not listed, even though it may still be running.
    AddInternship(p, 2024, 7, Day(2024, 10, 1), TDateTime());
    // Shows that a missing employer and a missing start leave their fields empty while the commas
    // stay, as in "id,,,01/03/2025".
    AddInternship(p, 2024, std::nullopt, TDateTime(), Day(2025, 3, 1));

    const auto ecole = Load();
    QStringList liste{QStringLiteral("ancienne ligne")};
    EXPECT_EQ(ecole->GetListeStagesDepuis(liste, depuis), 3);
    // A line holds the pupil, the employer, the start and the end, with dates as day/month/year.
    // The old line is gone, and the returned number is that of the new lines.
    EXPECT_EQ(liste, (QStringList{QStringLiteral("%1,42,01/09/2023,30/06/2025").arg(ancien),
                                  QStringLiteral("%1,7,01/10/2024,15/02/2025").arg(p),
                                  QStringLiteral("%1,,,01/03/2025").arg(p)}));
    // The latest end is 30 June 2025, so nothing remains from 1 July, and the list is emptied
    // rather than left as it was.
    EXPECT_EQ(ecole->GetListeStagesDepuis(liste, Day(2025, 7, 1)), 0);
    EXPECT_TRUE(liste.isEmpty());
}

// Here the school year of the internship decides, not its dates. Names sort as in the class list,
// with Élan before Evrard, and the two internships of Evrard follow each other with the earlier
// one first.
TEST_F(WindowLists, InternshipsOfTheYearAreListedByPupilNameWithTheirIdentifier)
{
    const QString A = QStringLiteral("A");
    const int evrard = Pupil("Evrard", "Paul", In4T(A, Day(2024, 9, 2)));
    const int elan = Pupil("Élan", "Zoé", In4T(A, Day(2024, 9, 2)));
    const int deSmet = Pupil("de Smet", "Lou", In4T(A, Day(2024, 9, 2)));
    const int dupont = Pupil("Dupont", "Jean", In4T(A, Day(2024, 9, 2)));
    const int ancien = PupilOf2023("Zorro");
    const int s1 = AddInternship(evrard, 2024, 3, Day(2024, 10, 1), Day(2024, 12, 20));
    const int s2 = AddInternship(elan, 2024, 4, Day(2024, 11, 4), Day(2025, 1, 31));
    const int s3 = AddInternship(evrard, 2024, 5, Day(2025, 2, 3), Day(2025, 3, 28));
    const int s4 = AddInternship(dupont, 2024, std::nullopt, TDateTime(), TDateTime());
    // Recorded for 2023, so it is missing from the five lines of 2024 and is the only one when
    // that year is loaded at the end.
    AddInternship(deSmet, 2023, 6, Day(2023, 10, 1), Day(2023, 12, 20));
    // The pupil's name is enough: the year need not hold him.
    const int s5 = AddInternship(ancien, 2024, 8, Day(2024, 9, 16), Day(2024, 9, 27));

    const auto ecole = Load();
    QStringList liste{QStringLiteral("ancienne ligne")};
    EXPECT_EQ(ecole->GetListeStages(liste), 5);
    // The fields are the same as in the list since a day, with the identifier of the internship
    // added as the fifth.
    const QString ligne = QStringLiteral("%1,%2,%3,%4,%5");
    EXPECT_EQ(liste, (QStringList{QStringLiteral("%1,,,,%2").arg(dupont).arg(s4),
                                  ligne.arg(elan).arg(4).arg("04/11/2024", "31/01/2025").arg(s2),
                                  ligne.arg(evrard).arg(3).arg("01/10/2024", "20/12/2024").arg(s1),
                                  ligne.arg(evrard).arg(5).arg("03/02/2025", "28/03/2025").arg(s3),
                                  ligne.arg(ancien).arg(8).arg("16/09/2024", "27/09/2024").arg(s5)}));

    const auto annee2023 = Load(2023);
    EXPECT_EQ(annee2023->GetListeStages(liste), 1);
    // The list still held the lines of 2024, with Dupont first. Finding de Smet at the front shows
    // that they were replaced.
    EXPECT_TRUE(liste.first().startsWith(QString::number(deSmet) + QLatin1Char(',')));
}

} // namespace
