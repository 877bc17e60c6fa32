/*
 * Checks the queries that look for gaps in a school year, such as unknown grids, missing report
 * cards, teachers or official codes, along with subject lists, existence tests and markers written
 * to the tables. Most tests insert their rows first and call Load afterwards, because the checks
 * work on the loaded school; the existence tests insert after Load on purpose. Where other rows of
 * the shared database may appear in a result, Starting keeps the lines of the class code under
 * test.
 */
#include "model/school/tests/checks/ChecksFixture.h"

#include "model/school/Classe_Matieres.h"

// ---------------------------------------------------------------- unknown grids, grids without report card

TEST_F(ChecksDb, UnknownGridsAreTheOpenRowsOfAnyYearWhoseGridIsMissing)
{
    // Only 4TQA gets a grid here; the other three codes below exist solely in the pupils' studies.
    AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("4TQA"), 3, 4);
    struct Case
    {
        int year;
        const char *grille;
        bool sorti;
        bool listed;
    } cases[] = {
        {2021, "PERDUE", false, true}, // an earlier year counts too
        {kYear, "ABSENTE", false, true},
        {kYear, "PARTIE", true, false}, // the pupil left
        {kYear, "4TQA", false, false},  // the grid exists
    };
    for (const Case &c : cases) {
        Etude e;
        e.year = c.year;
        e.classe = QStringLiteral("4 TQ");
        e.grille = QString::fromLatin1(c.grille);
        // Only a pupil who left gets an exit date; the other studies keep the default of Etude and
        // count as open.
        if (c.sorti)
            e.sortie = Day(c.year, 12, 1);
        AddStudy(AddPupil(QStringLiteral("G"), QString::fromLatin1(c.grille)), e);
    }
    auto ecole = Load();
    QStringList liste;
    const int n = ecole->GetGrillesInconnues(liste);
    EXPECT_EQ(n, liste.size());
    for (const Case &c : cases)
        EXPECT_EQ(liste.contains(QStringLiteral("4 TQ ") + QLatin1String(c.grille)), c.listed) << c.grille;
    // Exactly two lines, PERDUE and ABSENTE, so a duplicate or an extra grid of this class code
    // fails even though the loop above only tests for presence.
    EXPECT_EQ(Starting(liste, QStringLiteral("4 TQ ")).size(), 2);
}

// Three grids, one expected: AVEC has a definition for the year, SANS has one for the year before
// only, and FOND has none but its pupil carries the fondamental flag, which keeps it out of the
// list.
TEST_F(ChecksDb, GridsWithoutReportCardAreThoseOfTheParametersYearWithoutDefinition)
{
    AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("SANS"), 3, 4);
    AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("AVEC"), 3, 4);
    AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("FOND"), 3, 4);
    for (const char *g : {"SANS", "AVEC", "FOND"}) {
        Etude e;
        e.classe = QStringLiteral("4 TQ");
        e.grille = QString::fromLatin1(g);
        if (QLatin1String(g) == QLatin1String("FOND"))
            e.fondamental = 1;
        AddStudy(AddPupil(QStringLiteral("B"), QString::fromLatin1(g)), e);
    }
    Exec(QStringLiteral(
             "INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, ANNEESCOLAIRE) "
             "VALUES (900001, '4 TQ', 'AVEC', 1, %1)")
             .arg(kYear));
    // A definition of another year does not count.
    Exec(QStringLiteral(
             "INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, ANNEESCOLAIRE) "
             "VALUES (900002, '4 TQ', 'SANS', 1, %1)")
             .arg(kYear - 1));
    auto ecole = Load();
    QStringList liste;
    ecole->GetGrillesSansBulletin(liste);
    EXPECT_EQ(Starting(liste, QStringLiteral("4 TQ,")), QStringList{QStringLiteral("4 TQ,SANS")});
    // The whole list is compared with its sorted copy, other class codes included, so the check
    // itself must return its lines sorted without regard to case.
    QStringList triee = liste;
    triee.sort(Qt::CaseInsensitive);
    EXPECT_EQ(liste, triee);
}

// ---------------------------------------------------------------- subjects and pupils without teacher

class TeacherChecks : public ChecksDb
{
protected:
    // Builds two parents with two children each, plus mathematics. Morale and mathematics have a
    // main teacher; both parents, religion and the two languages have none. Alpha and Gamma take
    // religion and English, Beta takes morale and Dutch.
    TeacherChecks()
    {
        AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("4TQA"), 3, 4);
        // A parent of 0 makes a top-level subject and a prof of 0 leaves it without main teacher.
        // The returned id is what children pass as their parent, so parents must be added first.
        auto cs = [](int matiere, int parent = 0, int prof = 0) {
            return AddClassSubject({matiere, QStringLiteral("4 TQ"), QStringLiteral("4TQA"), parent, prof});
        };
        philo = cs(SubjectId(CoursPhilosophiques));
        religion = cs(SubjectId(ReligionCatholique), philo);
        cs(SubjectId(Morale), philo, TeacherId());
        const int lm = cs(SubjectId(LangueModerneI));
        cs(SubjectId(Anglais), lm);
        cs(SubjectId(Neerlandais), lm);
        cs(SubjectId(Mathematique), 0, TeacherId());
        catholique = AddChoosingPupil(QStringLiteral("Alpha"), QStringLiteral("4 TQ"), QStringLiteral("4TQA"),
                                      QStringLiteral("C"), QStringLiteral("A"));
        laique = AddChoosingPupil(QStringLiteral("Beta"), QStringLiteral("4 TQ"), QStringLiteral("4TQA"),
                                  QStringLiteral("M"), QStringLiteral("N"));
        enGroupe = AddChoosingPupil(QStringLiteral("Gamma"), QStringLiteral("4 TQ"), QStringLiteral("4TQA"),
                                    QStringLiteral("C"), QStringLiteral("A"));
        // The religion course has a teacher for one pupil only.
        AddSharedTeacher(religion, TeacherId(), {enGroupe});
    }
    // The zeros are set before the constructor body runs, which then stores the ids: philo and
    // religion are class subjects, the other three are pupils.
    int philo = 0, religion = 0, catholique = 0, laique = 0, enGroupe = 0;
};

// Religion is not listed, since a teacher entry for a single pupil is enough at subject level. The
// entry with a NULL class subject matters because in SQL a NOT IN over a list holding NULL is
// never true, which would empty the result.
TEST_F(TeacherChecks, SubjectsWithoutTeacherNameTheirParentForLanguages)
{
    // A teacher entry without class subject must not hide every subject.
    Exec(QStringLiteral(
             "INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, MATIERESCLASSEID, PROFESSEUR_ID) "
             "VALUES (900001, NULL, %1)")
             .arg(TeacherId()));
    auto ecole = Load();
    QStringList liste;
    ecole->GetMatieresSansProfesseur(liste);
    EXPECT_EQ(Starting(liste, QStringLiteral("4 TQ,")),
              (QStringList{QStringLiteral("4 TQ,4TQA,Cours philosophiques"),
                           QStringLiteral("4 TQ,4TQA,Langue moderne I"),
                           QStringLiteral("4 TQ,4TQA,Langue moderne I : Anglais"),
                           QStringLiteral("4 TQ,4TQA,Langue moderne I : Néerlandais")}));
}

// Here the gap is judged per pupil. Religion is missing for Alpha but not for Gamma, whom the
// shared teacher covers; Beta lacks only Dutch, because morale has its main teacher. The parent
// subjects themselves do not appear.
TEST_F(TeacherChecks, PupilsWithoutTeacherAreThoseWhoChoseTheCourse)
{
    auto ecole = Load();
    // The names come from the loaded pupils, so the expected lines follow whatever format
    // GetNomPrenom uses.
    const QString a = ecole->GetEleveById(catholique)->GetNomPrenom();
    const QString b = ecole->GetEleveById(laique)->GetNomPrenom();
    const QString g = ecole->GetEleveById(enGroupe)->GetNomPrenom();
    QStringList liste;
    ecole->GetElevesSansProfesseur(liste);
    QStringList attendu = {QStringLiteral("4 TQ,4TQA,") + a + QStringLiteral(",Religion catholique"),
                           QStringLiteral("4 TQ,4TQA,") + a + QStringLiteral(",Langue moderne I: Anglais"),
                           QStringLiteral("4 TQ,4TQA,") + b +
                               QStringLiteral(",Langue moderne I: Néerlandais"),
                           QStringLiteral("4 TQ,4TQA,") + g + QStringLiteral(",Langue moderne I: Anglais")};
    // The result is compared in order, so it must come sorted the same way. The language lines
    // have no blank before the colon, unlike those of GetMatieresSansProfesseur.
    attendu.sort(Qt::CaseInsensitive);
    EXPECT_EQ(Starting(liste, QStringLiteral("4 TQ,")), attendu);
}

// ---------------------------------------------------------------- official codes of the common core

TEST_F(ChecksDb, MissingOfficialCodesAreReadFromTheClassSubjectsOfTheYearAsked)
{
    AddClassCode(QStringLiteral("S1"), QStringLiteral("S1A"), 6, 1);
    AddClassCode(QStringLiteral("S1"), QStringLiteral("S1B"), 6, 1);
    AddClassCode(QStringLiteral("S1"), QStringLiteral("S1C"), 6, 1);
    for (const char *g : {"S1A", "S1B", "S1C"}) {
        Etude e;
        e.classe = QStringLiteral("S1");
        e.grille = QString::fromLatin1(g);
        AddStudy(AddPupil(QStringLiteral("Tronc"), QString::fromLatin1(g)), e);
    }
    // 1022 and 1010 must stay in front: S1A receives the first two subjects, and mid(2) below
    // takes the rest as its missing codes.
    const QList<int> codes = {1022, 1010, 7951,  1105,  3101,  2090, 6101,
                              4419, 4420, 44211, 44212, 44213, 5241};
    // Parallel to codes, so sujets[i] is the subject carrying codes[i].
    QList<int> sujets;
    for (int code : codes)
        sujets << AddSubject(QStringLiteral("Officiel %1").arg(code), QStringLiteral("7"), QString(), code);
    // S1A: 1022 and 1010 this year. S1B: every code, but in 2026. S1C: every code this year.
    for (int i : {0, 1})
        AddClassSubject({sujets[i], QStringLiteral("S1"), QStringLiteral("S1A"), 0, 0, QStringLiteral("7")});
    for (int s : sujets) {
        AddClassSubject({s, QStringLiteral("S1"), QStringLiteral("S1B"), 0, 0, QStringLiteral("7"), 2026});
        AddClassSubject({s, QStringLiteral("S1"), QStringLiteral("S1C"), 0, 0, QStringLiteral("7")});
    }
    auto ecole = Load();
    QStringList liste;
    ecole->GetCodesOfficielsManquants(liste);
    QStringList attendu;
    for (const char *g : {"S1A", "S1B"}) {
        QList<int> manquants = codes;
        if (QLatin1String(g) == QLatin1String("S1A"))
            manquants = codes.mid(2);
        // The codes are ordered as numbers, which puts 44211 after 7951; ordered as text it would
        // come before 5241.
        std::sort(manquants.begin(), manquants.end());
        for (int code : manquants)
            attendu << QLatin1String(g) + QLatin1Char(';') + QString::number(code);
    }
    // Of 13 codes, S1A lacks 11 and S1B all 13, which makes 24 lines. The comparison is not
    // filtered by class code, so any other grid that reported a missing code would fail it.
    EXPECT_EQ(liste, attendu);
}

// ---------------------------------------------------------------- tests of the year

TEST_F(ChecksDb, YearTestsAnswerOnTheRowsBuiltForThem)
{
    // The school is loaded before the rows exist, so an answer taken from the loaded objects or
    // remembered from the first call would stay false and fail.
    auto ecole = Load();
    TEleve *eleve = ecole->GetEleveById(school.studentIds.at(30));
    // The cases below use this pupil and his class, so the test stops here if either is missing.
    ASSERT_TRUE(eleve && eleve->Classe);
    // Each case pairs a question with the rows that turn its answer to true. The lambdas capture
    // by reference, so the school and the pupil must outlive the loop.
    struct Case
    {
        const char *name;
        std::function<bool()> test;
        std::function<void()> make;
    } cases[] = {
        {"short grids of 2025", [&] { return ecole->ExisteGrillesCourtes2025(); },
         [&] {
             Etude e;
             e.year = 2025;
             e.classe = QStringLiteral("1G");
             e.grille = QStringLiteral("1GX");
             AddStudy(AddPupil(QStringLiteral("Court"), QStringLiteral("Jo")), e);
         }},
        {"decisions in the class", [&] { return ecole->ClasseAResultats(eleve); },
         [&] {
             TQueryInternal q;
             q.SQL().Add(QStringLiteral(
                 "UPDATE ETUDES SET RESULTAT = 1 WHERE ELEVE_ID = :i AND ANNEE_SCOLAIRE = :y"));
             // The update touches one pupil's study of the year, yet the question is put for his
             // class: a single decision is enough for a yes.
             q.ParamByName(QStringLiteral("i")).SetAsInteger(eleve->ELEVE_ID);
             q.ParamByName(QStringLiteral("y")).SetAsInteger(kYear);
             q.ExecSQL();
         }},
        {"PIA competences", [&] { return ecole->ExisteCompetencesPIA(); },
         [&] {
             // The competence row points to this class subject by id, so the subject has to be
             // added first.
             const int mc =
                 AddClassSubject({SubjectId(Mathematique), QStringLiteral("4 TQ"), QStringLiteral("X")});
             Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, "
                                 "COMPETENCE_ID, MATIERESCLASSE_ID) VALUES (900001, 1, %1)")
                      .arg(mc));
         }},
    };
    // Asking before and after shows that the new rows cause the answer; a case already true at the
    // start would prove nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.test());
        c.make();
        EXPECT_TRUE(c.test());
    }
}

// Four subjects, each for one situation: mathematics is flagged as common core, morale is an
// ordinary subject of grid A, English belongs to grid B and Dutch to grid A of the previous year.
TEST_F(ChecksDb, SubjectListsOfAClassSeparateTheCommonCore)
{
    AddClassSubject({SubjectId(Mathematique), QStringLiteral("4 TQ"), QStringLiteral("A"), 0, 0,
                     QStringLiteral("0"), kYear, true});
    AddClassSubject({SubjectId(Morale), QStringLiteral("4 TQ"), QStringLiteral("A")});
    AddClassSubject({SubjectId(Anglais), QStringLiteral("4 TQ"), QStringLiteral("B")});
    AddClassSubject({SubjectId(Neerlandais), QStringLiteral("4 TQ"), QStringLiteral("A"), 0, 0,
                     QStringLiteral("0"), kYear - 1});
    auto ecole = Load();
    // Returns the names in list order and, along the way, checks that each pair's text is the
    // official label of its subject.
    auto noms = [](const TMatiereLines &l) {
        QStringList n;
        for (const auto &p : l) {
            EXPECT_EQ(p.first, p.second->LIBELLE_OFFICIEL);
            n << p.first;
        }
        return n;
    };
    TMatiereLines liste;
    ecole->GetMatieresFormationCommune(QStringLiteral("4 TQ"), liste);
    EXPECT_EQ(noms(liste), QStringList{QStringLiteral("Mathématique")});
    // The list still holds mathematics from the call above and must be replaced. Mathematics also
    // belongs to grid A but is left out here because of its common core flag.
    ecole->GetMatieresGrille(QStringLiteral("4 TQ"), QStringLiteral("A"), liste);
    EXPECT_EQ(noms(liste), QStringList{QStringLiteral("Morale non confessionnelle")});
}

TEST_F(ChecksDb, OptionalSubjectsAreThoseChosenByThePresentPupils)
{
    AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("4TQA"), 3, 4);
    AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("4TQB"), 3, 4);
    // Both sports subjects exist, but G is chosen only by the pupil who leaves, so only this one
    // may be listed.
    const int filles = AddSubject(QStringLiteral("Sport filles"), QStringLiteral("3"), QStringLiteral("F"));
    AddSubject(QStringLiteral("Sport garçons"), QStringLiteral("3"), QStringLiteral("G"));
    AddChoosingPupil(QStringLiteral("Un"), QStringLiteral("4 TQ"), QStringLiteral("4TQA"),
                     QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("F"));
    AddChoosingPupil(QStringLiteral("Deux"), QStringLiteral("4 TQ"), QStringLiteral("4TQB"),
                     QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("F"), QStringLiteral("D"));
    // A pupil who left does not count.
    const int parti =
        AddChoosingPupil(QStringLiteral("Trois"), QStringLiteral("4 TQ"), QStringLiteral("4TQA"),
                         QStringLiteral("I"), QStringLiteral("A"), QStringLiteral("G"));
    // The exit date has to be in the table before Load, or the third pupil would be loaded as
    // present and add his choices.
    Exec(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = %1 WHERE ELEVE_ID = %2")
             .arg(QStringLiteral("'2024-12-01 00:00:00'"))
             .arg(parti));
    auto ecole = Load();
    TMatieres *m = ecole->GetMatieres();
    auto id = [&](int index) { return m->FindById(school.subjectIds.at(index)); };
    // An empty grid code covers every grid of the class code: type 1 then gives religion from 4TQA
    // and morale from 4TQB, while 4TQA alone gives religion. Type 4 and subtype 4 must return an
    // empty list.
    struct Case
    {
        const char *grille;
        int type, sousType;
        QList<TMatiere *> attendu;
    } cases[] = {
        {"", 1, 0, {id(ReligionCatholique), id(Morale)}},
        {"4TQA", 1, 0, {id(ReligionCatholique)}},
        {"", 2, 1, {id(Neerlandais), id(Anglais)}},
        {"", 2, 2, {id(21)}}, // Allemand, the second language of one pupil
        {"4TQA", 2, 2, {}},   // nobody chose a second language there
        {"", 3, 0, {m->FindById(filles)}},
        {"", 4, 0, {}},
        {"", 2, 4, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2/%3")
                         .arg(QLatin1String(c.grille))
                         .arg(c.type)
                         .arg(c.sousType)
                         .toStdString());
        // The null entry must disappear, which shows that the list is cleared even when nothing is
        // found.
        QList<TMatiere *> liste = {nullptr};
        ecole->GetMatieresOptionnellesClasse(QStringLiteral("4 TQ"), QStringLiteral("A"),
                                             QString::fromLatin1(c.grille), static_cast<std::uint8_t>(c.type),
                                             static_cast<std::uint8_t>(c.sousType), liste);
        // Sets leave the order open but would also hide duplicates; the size check below catches
        // those.
        QSet<TMatiere *> got(liste.begin(), liste.end());
        QSet<TMatiere *> want(c.attendu.begin(), c.attendu.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(liste.size(), c.attendu.size());
    }
}

TEST_F(ChecksDb, ShortGridsOfAFormAndPhaseAndMarkers)
{
    // One study record is reused for four pupils, with only the grid and the phase changing, so
    // class code and form are the same for all of them.
    Etude e;
    e.classe = QStringLiteral("1 DQ DFP 6");
    e.forme = QStringLiteral("3");
    e.phase = QStringLiteral("2");
    for (const char *g : {"AB", "ABCDE", "XYZ"}) {
        e.grille = QString::fromLatin1(g);
        AddStudy(AddPupil(QStringLiteral("Phase"), e.grille), e);
    }
    // PQ differs from the earlier grids by its phase, and the query for phase 2 must not return
    // it.
    e.phase = QStringLiteral("1");
    e.grille = QStringLiteral("PQ");
    AddStudy(AddPupil(QStringLiteral("Phase"), e.grille), e);
    AddClassCode(QStringLiteral("1 DQ DFP 6"), QStringLiteral("AB"), 3, 6);
    AddClassCode(QStringLiteral("1 DQ DFP 6"), QStringLiteral("XYZ"), 3, 6, QString(), 1);
    auto ecole = Load();
    // The existing entry must stay in front: this call adds to the list instead of clearing it.
    // ABCDE, which is longer and has no GRILLE row, is not added.
    QStringList liste = {QStringLiteral("déjà")};
    ecole->GetGrillesFormePhase(liste, QStringLiteral("3"), QStringLiteral("2"));
    EXPECT_EQ(liste, (QStringList{QStringLiteral("déjà"), QStringLiteral("AB"), QStringLiteral("XYZ")}));

    ecole->MarqueGrillesDfpc6tq({QStringLiteral("AB"), QStringLiteral("XYZ"), QStringLiteral("INCONNUE")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FLG_DFPC_6TQ FROM GRILLE WHERE GRILLE_CODE = 'AB'")).toInt(), 1);
    // Marking an unknown code must not create a grid for it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE GRILLE_CODE = 'INCONNUE'")).toInt(),
              0);

    Exec(QStringLiteral(
             "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES (1, 1, %1)")
             .arg(SubjectId(Mathematique)));
    Exec(QStringLiteral(
             "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES (1, 1, %1)")
             .arg(SubjectId(Morale)));
    TMatiere nouvelle; // never saved: nothing to mark
    ecole->MarqueMatieresModifiees({ecole->GetMatieres()->FindById(SubjectId(Mathematique)), &nouvelle});
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE DATE_MODIF IS NOT NULL"))
            .toInt(),
        1);
    // With the count above at 1, this single value identifies the marked row: mathematics was
    // passed in, morale was not and stays without a date.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT MATIEREID FROM BULLETIN_ELEVE_MATIERE WHERE DATE_MODIF IS NOT NULL"))
            .toInt(),
        SubjectId(Mathematique));
}
