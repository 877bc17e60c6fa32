/*
 * Checks which pupils a class register lists for given dates, in what order, and with which entry
 * and exit dates. A test adds pupils with Pupil, whose study rows describe their stays, then calls
 * R1, which loads the year once and returns the class. The register call fills a list of key and
 * pupil pairs and writes the dates into the pupil's InfoRegistre, which Listed turns into
 * comparable text. Pupils have to be added before the first R1 call, because the loaded year is
 * kept for the rest of the test.
 */
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"

namespace {

// Pupils of a class R1 A whose study rows tell their stays in the class.
class Registers : public YearDb
{
protected:
    // One study row. The defaults describe an open stay in R1 on the CENTRE site in 2024, so a
    // test spells out just what matters to it. A date written {} is a zero TDateTime, meaning no
    // exit or no class entry.
    struct Stay
    {
        Stay(TDateTime insClasse, TDateTime sortie = TDateTime(), TDateTime inscription = Day(2024, 8, 26),
             const char *site = "CENTRE", int year = 2024, TDateTime integration = TDateTime(),
             const char *classe = "R1", const char *grille = "R1")
            : insClasse(insClasse), sortie(sortie), inscription(inscription), site(QLatin1String(site)),
              year(year), integration(integration), classe(QLatin1String(classe)),
              grille(QLatin1String(grille))
        {
        }
        TDateTime insClasse;
        TDateTime sortie;
        TDateTime inscription;
        QString site;
        int year;
        TDateTime integration;
        QString classe;
        QString grille;
    };

    Registers() { AddClassCode(QStringLiteral("R1"), QStringLiteral("R1"), 1, 1); }

    // Adds one study row per stay, in the order given. The shared surname makes lists sorted by
    // name come out by first name. Ids are filed by first name, so a test needs distinct ones.
    int Pupil(const char *prenom, const std::vector<Stay> &stays)
    {
        const int id = AddPupil(QStringLiteral("Registre"), QString::fromUtf8(prenom));
        for (const Stay &s : stays) {
            Etude e;
            e.year = s.year;
            e.classe = s.classe;
            e.grille = s.grille;
            e.site = s.site;
            e.inscription = s.inscription;
            e.insClasse = s.insClasse;
            e.sortie = s.sortie;
            e.integration = s.integration;
            AddStudy(id, e);
        }
        ids.insert(QString::fromUtf8(prenom), id);
        return id;
    }

    // Loads on the first call and then reuses the year, so two registers in one test work on the
    // same pupils and the same InfoRegistre. EXPECT_NE is used because gtest's ASSERT macros need
    // a function returning void.
    TClasse *R1()
    {
        if (!ecole)
            ecole = Load();
        TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRER1A"));
        EXPECT_NE(c, nullptr);
        return c;
    }

    // First names of the list in its order, each with the pupil's register
    // entry and exit.
    static QStringList Listed(const TEleveLines &lines)
    {
        // A zero exit prints as a dash: Alice, who entered on 2 September and is still there,
        // gives "Alice 2024-09-02 -".
        QStringList out;
        for (const auto &l : lines)
            out << QStringLiteral("%1 %2 %3")
                       .arg(l.second->PRENOM,
                            l.second->InfoRegistre.DATE_ENTREE.ToDate().toString(Qt::ISODate),
                            l.second->InfoRegistre.DATE_SORTIE.IsZero()
                                ? QStringLiteral("-")
                                : l.second->InfoRegistre.DATE_SORTIE.ToDate().toString(Qt::ISODate));
        return out;
    }

    QHash<QString, int> ids;
    std::unique_ptr<TEcole> ecole;
};

} // namespace

// The dates passed are the minimum exit and the maximum entry. Bruno's rows, 2 to 20 September and
// 23 September onwards, combine into an entry on 2 September without an exit.
TEST_F(Registers, PupilsPresentByEarlyOctober)
{
    Pupil("Alice", {{Day(2024, 9, 2), {}}});
    Pupil("Bruno", {{Day(2024, 9, 2), Day(2024, 9, 20)}, {Day(2024, 9, 23), {}}});
    Pupil("Chloe", {{Day(2024, 10, 1), {}}});              // entered on 1 October
    Pupil("David", {{Day(2024, 9, 2), Day(2024, 9, 10)}}); // left before the minimum exit
    Pupil("Elise", {{Day(2024, 9, 5), Day(2024, 9, 5)}});  // left the day it entered
    Pupil("Fanny", {{Day(2024, 9, 2), Day(2024, 9, 20)}, {Day(2024, 9, 23), Day(2024, 11, 15)}});
    Pupil("Gael", {{Day(2024, 9, 30), {}}});                                  // the last day allowed
    Pupil("Hugo", {{Day(2024, 9, 2), {}, Day(2023, 8, 28), "CENTRE", 2023}}); // not a pupil of the year

    // The call has to empty the list first: a leftover entry would make Listed follow this null
    // pupil.
    TEleveLines lines{{QStringLiteral("stale"), nullptr}};
    const int n = R1()->GetListeEleveInscritClasseAvant2Octobre(lines, Day(2024, 9, 15), Day(2024, 9, 30));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(
        Listed(lines),
        (QStringList{QStringLiteral("Alice 2024-09-02 -"), QStringLiteral("Bruno 2024-09-02 -"),
                     QStringLiteral("Fanny 2024-09-02 2024-11-15"), QStringLiteral("Gael 2024-09-30 -")}));
    const TInfoRegistreClasse &reg = ecole->GetEleveById(ids.value(QStringLiteral("Alice")))->InfoRegistre;
    EXPECT_EQ(reg.CODE_IMPLANTATION, QStringLiteral("CENTRE"));
    EXPECT_EQ(reg.CLASSE_CODE, QStringLiteral("R1"));
    EXPECT_EQ(reg.SOUS_CLASSE, QStringLiteral("A"));
    EXPECT_EQ(lines.first().first, QStringLiteral("REGISTRE Alice"));

    // An earlier maximum entry leaves Gael out.
    EXPECT_EQ(R1()->GetListeEleveInscritClasseAvant2Octobre(lines, Day(2024, 9, 15), Day(2024, 9, 29)), 3);
}

// Rows that follow each other by a day form one stay: Anna's two rows become an open stay from 2
// September. Bert's exit on 20 December falls inside the period and does not remove him.
TEST_F(Registers, ChainedRowsMakeOneStayBeforeAStartDate)
{
    Pupil("Anna", {{Day(2024, 9, 2), Day(2024, 11, 10)}, {Day(2024, 11, 11), {}}});
    Pupil("Bert", {{Day(2024, 9, 2), Day(2024, 11, 10)}, {Day(2024, 11, 11), Day(2024, 12, 20)}});
    Pupil("Carl", {{Day(2024, 12, 5), {}}});                              // after the start date
    Pupil("Dora", {{TDateTime(), {}, Day(2024, 9, 3)}});                  // no class entry: the enrolment
    Pupil("Emma", {{Day(2024, 9, 2), {}, Day(2024, 8, 26), "TILLEULS"}}); // another site
    // The exit kept is the later one, 20 December, not the 1 November of the row that begins last.
    Pupil("Fred", {{Day(2024, 9, 2), Day(2024, 12, 20)}, {Day(2024, 10, 1), Day(2024, 11, 1)}}); // inside

    TEleveLines lines;
    EXPECT_EQ(R1()->GetRegistreListeEleveInscritClasseAvandDateDebut(
                  QString(), QString(), Day(2024, 12, 1), Day(2024, 12, 31), QStringLiteral("CENTRE"), lines),
              4);
    EXPECT_EQ(
        Listed(lines),
        (QStringList{QStringLiteral("Anna 2024-09-02 -"), QStringLiteral("Bert 2024-09-02 2024-12-20"),
                     QStringLiteral("Dora 2024-09-03 -"), QStringLiteral("Fred 2024-09-02 2024-12-20")}));
    EXPECT_EQ(ecole->GetEleveById(ids.value(QStringLiteral("Anna")))->InfoRegistre.GRILLE_CODE,
              QStringLiteral("R1"));
}

// A row begun after 15 September is not joined to an earlier one, so Anna's exit stays at 10
// November although she has an open row. The limit day itself counts: Bert is in, Carl is not.
TEST_F(Registers, OnlyStaysBegunBySeptemberFifteenthCountInTheFirstRegister)
{
    Pupil("Anna", {{Day(2024, 9, 2), Day(2024, 11, 10)}, {Day(2024, 11, 11), {}}});
    Pupil("Bert", {{Day(2024, 9, 15), {}}});
    Pupil("Carl", {{Day(2024, 9, 16), {}}});

    TEleveLines lines;
    EXPECT_EQ(R1()->GetRegistreListeEleveInscritClasse15SeptembreInclus(
                  QString(), QString(), TDateTime(), Day(2025, 6, 30), QStringLiteral("CENTRE"), lines),
              2);
    EXPECT_EQ(Listed(lines), (QStringList{QStringLiteral("Anna 2024-09-02 2024-11-10"),
                                          QStringLiteral("Bert 2024-09-15 -")}));
    EXPECT_EQ(ecole->GetEleveById(ids.value(QStringLiteral("Bert")))->InfoRegistre.CODE_IMPLANTATION,
              QStringLiteral("CENTRE"));
}

TEST_F(Registers, TheRegisterKeepsAnEntryDateAnEarlierRegisterSet)
{
    Pupil("Anna", {{Day(2024, 9, 2), {}}});
    TEleve *anna = R1()->Ecole->GetEleveById(ids.value(QStringLiteral("Anna")));
    // This differs from the row's 2 September, so the last check can tell a kept date from a
    // recalculated one.
    anna->InfoRegistre.DATE_ENTREE = Day(2024, 8, 30);
    TEleveLines lines;
    R1()->GetRegistreListeEleveInscritClasseAvandDateDebut(
        QString(), QString(), Day(2024, 12, 1), Day(2024, 12, 31), QStringLiteral("CENTRE"), lines);
    EXPECT_EQ(anna->InfoRegistre.DATE_ENTREE, Day(2024, 8, 30));
}

// Bert's rows are ten days apart yet give one line, with the entry of 20 September and no exit.
// That date puts him before Anna, against the order of their names.
TEST_F(Registers, PupilsWhoEnteredAfterSeptemberFifteenthSortByEntryDate)
{
    Pupil("Anna", {{Day(2024, 10, 7), {}}});
    Pupil("Bert", {{Day(2024, 9, 20), Day(2024, 9, 30)}, {Day(2024, 10, 10), {}}});
    Pupil("Carl", {{Day(2024, 10, 1), {}, Day(2024, 8, 26), "CENTRE", 2024, Day(2024, 11, 4)}}); // integrated
    Pupil("Dora", {{Day(2024, 9, 15), {}}});
    Pupil("Emil", {{Day(2025, 2, 3), {}}}); // after the end of the period

    TEleveLines lines;
    EXPECT_EQ(R1()->GetRegistreListeEleveInscritClasseApres15Septembre(
                  QString(), QString(), TDateTime(), TDateTime::EncodeDateTime(2025, 1, 31, 16, 0, 0),
                  QStringLiteral("CENTRE"), lines),
              2);
    EXPECT_EQ(Listed(lines),
              (QStringList{QStringLiteral("Bert 2024-09-20 -"), QStringLiteral("Anna 2024-10-07 -")}));
    EXPECT_EQ(lines.first().first, QString::number(static_cast<int>(Day(2024, 9, 20).Value())));
}

// The entry decides, so Zoe is listed although her exit, 20 December, comes after the period. Her
// two rows make one stay.
TEST_F(Registers, PupilsWhoEnteredWithinAPeriod)
{
    Pupil("Zoe", {{Day(2024, 10, 7), Day(2024, 10, 20)}, {Day(2024, 10, 21), Day(2024, 12, 20)}});
    Pupil("Anna", {{Day(2024, 10, 7), {}}});
    Pupil("Bert", {{Day(2024, 9, 30), {}}}); // the day before the period
    Pupil("Carl", {{Day(2024, 10, 1), {}}}); // its first day
    Pupil("Dora", {{Day(2024, 11, 1), {}}}); // after it

    TEleveLines lines;
    EXPECT_EQ(R1()->GetRegistreListeEleveInscritClasseDansIntervalle(
                  QString(), QString(), Day(2024, 10, 1), Day(2024, 10, 31), QStringLiteral("CENTRE"), lines),
              3);
    EXPECT_EQ(Listed(lines),
              (QStringList{QStringLiteral("Carl 2024-10-01 -"), QStringLiteral("Anna 2024-10-07 -"),
                           QStringLiteral("Zoe 2024-10-07 2024-12-20")}));
    // The key is the day number, then surname and first name without a space. Equal days are thus
    // ordered by name: Anna precedes Zoe, who was added first.
    const int day = static_cast<int>(Day(2024, 10, 7).Value());
    EXPECT_EQ(lines[1].first, QString::number(day) + QStringLiteral("REGISTREAnna"));
}

// Amal's open row is in 4G, yet the DASPA register still lists her, and without the exit of 10
// November that her DASPA row carries.
TEST_F(Registers, ReceptionClassPupilsKeepTheirOwnExit)
{
    AddClassCode(QStringLiteral("DASPA"), QStringLiteral("R1"), 1, 1);
    // Left the reception class for 4G: her own exit date is 0.
    Pupil("Amal", {{Day(2024, 9, 2), Day(2024, 11, 10), Day(2024, 8, 26), "CENTRE", 2024, {}, "DASPA"},
                   {Day(2024, 11, 11), {}, Day(2024, 8, 26), "CENTRE", 2024, {}, "4G", "4G"}});
    Pupil("Badr", {{Day(2024, 9, 2), {}, Day(2024, 8, 26), "CENTRE", 2024, {}, "DASPA"}});
    // Loaded directly, since R1 would look for a class that has no pupils here.
    ecole = Load();
    TClasse *daspa = ecole->GetClasseByKey(QStringLiteral("CENTREDASPAA"));
    ASSERT_NE(daspa, nullptr);
    TEleveLines lines;
    EXPECT_EQ(daspa->GetRegistreListeEleveInscritClasseAvandDateDebut(
                  QString(), QString(), Day(2024, 12, 1), Day(2024, 12, 31), QStringLiteral("CENTRE"), lines),
              2);
    EXPECT_EQ(Listed(lines),
              (QStringList{QStringLiteral("Amal 2024-09-02 -"), QStringLiteral("Badr 2024-09-02 -")}));
}
