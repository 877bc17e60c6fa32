/*
 * Checks the pupil object TEleve both against rows of a test database and against tables of inputs
 * and expected results that need no database. In the database tests a fixture inserts two pupils,
 * a joined select reads their rows for one school year, and a helper copies each row into an
 * object whose getters are then compared with the stored values. The table tests set public fields
 * or the identity record directly and call the getters for each case. The global year and the
 * clock are shared by the whole program, so a test that changes one puts it back at its end.
 */
#include "core/GlobalRecords.h"
#include "model/student/Class_Eleve.h"
#include "model/student/tests/StudentFixture.h"

#include <map>

namespace {

// What the school-year load does with one row of the year's select.
void FillFromYearRow(TEleve &e, TQuery &q, TDateTime dateFinAnnee)
{
    // Both lambdas hold the query by reference, so they read whichever row it stands on when
    // called. The caller has to open the query and move it to the wanted row first.
    auto text = [&](const char *c) { return q.FieldByName(QString::fromLatin1(c)).AsString(); };
    auto date = [&](const char *c) { return q.FieldByName(QString::fromLatin1(c)).AsDateTime(); };
    e.ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
    e.NOM = text("NOM");
    e.PRENOM = text("PRENOM");
    e.CTI_ID = text("CTI_ID");
    e.MATRICULE = text("MATRICULE");
    e.DATE_SORTIE = date("DATE_SORTIE");
    e.NAISSANCE_DATE = date("NAISSANCE_DATE");
    e.GRILLE_CODE = text("GRILLE_CODE");
    e.CLASSE_CODE = text("CLASSE_CODE");
    e.SOUS_CLASSE = text("SOUS_CLASSE");
    e.CODE_CARTE = text("CODE_CARTE");
    e.MATRICULE_QUIO = text("MATRICULE_QUIO");
    e.DATE_INTEGRATION = date("DATE_INTEGRATION");
    e.CLASSE_CODE_DASPA = text("CLASSE_CODE_DASPA");
    e.SOUS_CLASSE_DASPA = text("SOUS_CLASSE_DASPA");
    e.GRILLE_CODE_DASPA = text("GRILLE_CODE_DASPA");
    e.CODE_IMPLANTATION_DASPA = text("CODE_IMPLANTATION_DASPA");
    e.TYPE = text("TYPE");
    e.FORME = text("FORME");
    e.PHASE_SP = text("PHASE_SP");
    e.MATURITE = text("MATURITE");
    // Only the text O sets the flag. NULL reads as empty text and so gives false.
    e.TEMPORAIRE = text("TEMPORAIRE") == QLatin1String("O");
    // MarqueSortie works from DATE_SORTIE, so it has to come after that field is filled. Called
    // earlier, it would judge the pupil by whatever date the object held before.
    e.MarqueSortie(dateFinAnnee);
    // A NULL date reads as 0, so a value above 0 means that the column holds a date: 2025-05-01
    // gives true for the first pupil, NULL gives false for the second.
    e.FlgDateLibre = date("DATE_LIBRE").Value() > 0;
    e.FlgInterne = text("CODE_INTEXT") == QLatin1String("I");
    // The identity fields are gathered in a local record and handed over in one call, since
    // GetInfo returns a copy and writing to that copy would leave the pupil unchanged.
    tInfoEleve info;
    // SetSexeType is used instead of an assignment to SEXE_TYPE because it also derives the number
    // in Sexe: F gives 2 and G gives 1.
    info.SetSexeType(text("SEXE_TYPE"));
    info.LIEU_NAISSANCE = text("LIEU_NAISSANCE");
    info.CODE_PAYS_NAIS = text("CODE_PAYS_NAIS");
    info.CODE_NATIONALITE = text("CODE_NATIONALITE");
    info.NISS = text("NISS");
    info.TELEPHONE = text("TELEPHONE");
    e.SetInfo(info);
}

// Fixture with two pupils whose 2024 data complete each other: a column that is NULL for one holds
// a value for the other, so the load is checked on set and NULL values alike.
class EleveDb : public StudentDb
{
protected:
    // Googletest builds a new fixture object for each test, so these inserts run before each
    // EleveDb test and not once for the group.
    EleveDb()
    {
        Exec(QStringLiteral(
            "INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, NAISSANCE_DATE, CTI_ID, SEXE_TYPE, LIEU_NAISSANCE, "
            "CODE_PAYS_NAIS, CODE_NATIONALITE, NISS, TELEPHONE, MATRICULE, CODE_CARTE, MATRICULE_QUIO) "
            "VALUES "
            "(1, 'Lefèvre', 'Zoé', '2009-04-02 00:00:00', '654321', 'F', 'Liège', 'BE', 'BE', '09040212345', "
            "'0470112233', '1234', 'C-001', 'FASE1'), "
            "(2, 'Ndiaye', 'Moussa', NULL, NULL, 'G', 'Dakar', 'SN', 'SN', NULL, NULL, NULL, NULL, NULL)"));
        // Pupil 2 has two rows, one for 2024 and one for 2023. The older one has an exit date and
        // a DASPA class, so a select that forgot the year would return three rows and could fill
        // the pupil from the wrong one.
        Exec(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
            "CODE_IMPLANTATION, CODE_INTEXT, DATE_SORTIE, DATE_LIBRE, TEMPORAIRE, DATE_INTEGRATION, "
            "CLASSE_CODE_DASPA, SOUS_CLASSE_DASPA, GRILLE_CODE_DASPA, CODE_IMPLANTATION_DASPA, TYPE, FORME, "
            "PHASE_SP, MATURITE) VALUES "
            "(1, 1, 2024, '3 G', 'SC', 'B', 'A', 'I', '2025-06-30 00:00:00', '2025-05-01 00:00:00', NULL, "
            "NULL, NULL, NULL, NULL, NULL, 'T1', 'F3', '2', 'M'), "
            "(2, 2, 2024, '1 C', 'G', 'A', 'A', 'E', NULL, NULL, 'O', '2025-01-06 00:00:00', 'DASPA', 'A', "
            "'D', 'B', NULL, NULL, NULL, NULL), "
            "(3, 2, 2023, 'DASPA', 'D', 'A', 'B', 'E', '2024-08-15 00:00:00', NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL)"));
        // Only pupil 1 gets a row here, which lets the tests tell a stored body from a pupil
        // without any INFO_ELEVE row.
        Exec(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, ORGANISME_ID) VALUES (1, 7)"));
    }
};

} // namespace

TEST_F(EleveDb, AYearRowFillsThePupil)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // FillFromYearRow looks its columns up by name, so each name it asks for has to appear in this
    // list. A column added there must be added here too.
    q.SQL().Add(QStringLiteral(
        "Select ETUDES.CLASSE_CODE, SOUS_CLASSE, ETUDES.GRILLE_CODE, NOM, PRENOM, NAISSANCE_DATE, "
        "ELEVES.ELEVE_ID, "
        "CODE_IMPLANTATION, CTI_ID, SEXE_TYPE, LIEU_NAISSANCE, CODE_PAYS_NAIS, CODE_NATIONALITE, NISS, "
        "TELEPHONE, "
        "DATE_SORTIE, DATE_LIBRE, TEMPORAIRE, MATRICULE, CODE_CARTE, MATRICULE_QUIO, CLASSE_CODE_DASPA, "
        "GRILLE_CODE_DASPA, SOUS_CLASSE_DASPA, CODE_IMPLANTATION_DASPA, DATE_INTEGRATION, TYPE, FORME, "
        "PHASE_SP, "
        "MATURITE, CODE_INTEXT"));
    q.SQL().Add(QStringLiteral("from ELEVES, ETUDES"));
    q.SQL().Add(QStringLiteral("where ETUDES.ANNEE_SCOLAIRE = 2024"));
    q.SQL().Add(QStringLiteral("and   ETUDES.ELEVE_ID = ELEVES.ELEVE_ID"));
    // The name order puts Lefèvre before Ndiaye, and the checks below rely on it when they step
    // from the first row to the second.
    q.SQL().Add(QStringLiteral("order by NOM,PRENOM asc, ELEVES.ELEVE_ID, DATE_SORTIE desc"));
    q.Open();
    // A fatal assertion, because the code below reads both rows and would make no sense with
    // fewer.
    ASSERT_EQ(q.RecordCount(), 2);

    TEleve zoe(2024);
    // A new pupil has the id -1 until a row is loaded, which cannot be mistaken for one of the
    // stored ids.
    EXPECT_EQ(zoe.ELEVE_ID, -1);
    FillFromYearRow(zoe, q, Day(2025, 6, 30));
    EXPECT_EQ(zoe.ELEVE_ID, 1);
    EXPECT_EQ(zoe.GetNomPrenom(), QStringLiteral("LEFÈVRE Zoé"));
    EXPECT_EQ(zoe.NAISSANCE_DATE, Day(2009, 4, 2));
    EXPECT_EQ(zoe.DATE_SORTIE, Day(2025, 6, 30));
    // The check number is the remainder by 97: 1234 = 12 * 97 + 70, hence 1234-70.
    EXPECT_EQ(zoe.GetMatriculeCle(), QStringLiteral("1234-70"));
    // Joining the fields checks three of them in one comparison: "3 G", "B" and "SC" give "3
    // GBSC". A swap between class, subclass and grid would show.
    EXPECT_EQ(zoe.CLASSE_CODE + zoe.SOUS_CLASSE + zoe.GRILLE_CODE, QStringLiteral("3 GBSC"));
    EXPECT_EQ(zoe.TYPE + zoe.FORME + zoe.PHASE_SP + zoe.MATURITE, QStringLiteral("T1F32M"));
    EXPECT_TRUE(zoe.FlgSortie); // leaves on the year's last day
    EXPECT_TRUE(zoe.FlgDateLibre);
    EXPECT_TRUE(zoe.FlgInterne);
    EXPECT_FALSE(zoe.TEMPORAIRE);
    EXPECT_FALSE(zoe.IsIntegre());
    EXPECT_EQ(zoe.GetInfo().Sexe, 2);
    EXPECT_EQ(zoe.GetInfo().NISS, QStringLiteral("09040212345"));
    EXPECT_EQ(zoe.GetLieuNaissance(), QStringLiteral("Liège"));
    // The year's select does not carry ORGANISME_ID, so this value comes from the INFO_ELEVE row
    // of the pupil's ELEVE_ID, which must be set by then.
    EXPECT_EQ(zoe.GetOrganismeId(), 7);

    q.Next();
    TEleve moussa(2024);
    FillFromYearRow(moussa, q, Day(2025, 6, 30));
    EXPECT_EQ(moussa.ELEVE_ID, 2);
    // NULL dates and texts read as 0 and empty.
    EXPECT_TRUE(moussa.NAISSANCE_DATE.IsZero());
    EXPECT_TRUE(moussa.DATE_SORTIE.IsZero());
    EXPECT_TRUE(moussa.MATRICULE.isEmpty());
    EXPECT_FALSE(moussa.FlgSortie);
    EXPECT_FALSE(moussa.FlgDateLibre);
    EXPECT_FALSE(moussa.FlgInterne);
    EXPECT_TRUE(moussa.TEMPORAIRE);
    // Moussa has an integration date and DASPA columns, whereas both are NULL for Zoé, for whom
    // the same call gave false.
    EXPECT_TRUE(moussa.IsIntegre());
    EXPECT_TRUE(moussa.IsSansMatricule());
    EXPECT_EQ(moussa.CLASSE_CODE_DASPA + moussa.SOUS_CLASSE_DASPA + moussa.GRILLE_CODE_DASPA +
                  moussa.CODE_IMPLANTATION_DASPA,
              QStringLiteral("DASPAADB"));
    EXPECT_EQ(moussa.GetInfo().Sexe, 1);
    // The country code follows in brackets here, while Zoé's BE added nothing to Liège.
    EXPECT_EQ(moussa.GetLieuNaissance(), QStringLiteral("Dakar (SN)"));
    // Without a birth date the age is 0, not a count from the zero date.
    EXPECT_EQ(moussa.GetAge(), 0);
    EXPECT_EQ(moussa.GetOrganismeId(), 0); // no INFO_ELEVE row
}

// GetOrganismeId must go to the database at each call, while HasOrganisme answers from the flag
// held in memory. After a change made by plain SQL the two can therefore disagree, and this test
// fixes that behaviour.
TEST_F(EleveDb, OrganismeIdIsReadAsStoredNow)
{
    TEleve e(2024);
    e.ELEVE_ID = 1;
    e.FlgOrganisme = true;
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = NULL WHERE ELEVE_ID = 1"));
    EXPECT_EQ(e.GetOrganismeId(), 0);
    EXPECT_TRUE(e.HasOrganisme()); // the flag stays as the year's load set it
}

// Accented letters get their capital and the first name stays as typed. Ÿ and Œ lie outside
// Latin-1 yet are converted, whereas ą is left alone although Unicode has a capital for it. An
// empty name still leaves the separating space in GetNomPrenom, giving " élodie".
TEST(Eleve, NamesInCapitals)
{
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"Dupont", u"DUPONT"},
        {u"de la Fontaine-Müller", u"DE LA FONTAINE-MÜLLER"},
        {u"Lefèvre", u"LEFÈVRE"},
        {u"Noël", u"NOËL"},
        {u"Çàñøýþ", u"ÇÀÑØÝÞ"},
        {u"L'Haÿ", u"L'HAŸ"},
        {u"Œuvrard", u"ŒUVRARD"},
        {u"Strauß", u"STRAUß"},       // no single capital
        {u"Dąbrowski", u"DąBROWSKI"}, // capital outside the code page
        {u"", u""},
    };
    TEleve e(2024);
    e.PRENOM = QStringLiteral("élodie");
    for (const auto &[nom, attendu] : cases) {
        e.NOM = QString::fromUtf16(nom);
        EXPECT_EQ(e.GetNomMajuscule(), QString::fromUtf16(attendu));
        EXPECT_EQ(e.GetNomPrenom(), QString::fromUtf16(attendu) + QStringLiteral(" élodie"));
    }
}

// GetMatricule prefers MATRICULE and falls back on CTI_ID when it is blank. GetMatriculeCle adds
// the check number only to a MATRICULE that reads as a non-zero number: 123 = 97 + 26 gives
// 123-26. Leading zeros stay in the text but do not count, so 0001234 gets the same 70 as 1234.
// The fallback number never gets a check in these cases.
TEST(Eleve, MatriculeAndItsCheck)
{
    struct Case
    {
        const char *matricule, *cti, *plain, *withCheck;
    };
    const Case cases[] = {
        {"123", "654321", "123", "123-26"},
        {"194", "", "194", "194-97"}, // remainder 0 gives 97
        {"97", "", "97", "97-97"},
        {"0001234", "", "0001234", "0001234-70"},
        {"0", "654321", "0", "0"}, // zero: the text as it is
        {"12A", "654321", "12A", "12A"},
        {"99999999999", "", "99999999999", "99999999999"}, // not a 32-bit number
        {"", "654321", "654321", "654321"},
        {"  ", "654321", "654321", "654321"}, // blank counts as none
        {"", "", "", ""},
    };
    TEleve e(2024);
    for (const Case &c : cases) {
        e.MATRICULE = QString::fromLatin1(c.matricule);
        e.CTI_ID = QString::fromLatin1(c.cti);
        EXPECT_EQ(e.GetMatricule(), QString::fromLatin1(c.plain)) << c.matricule;
        EXPECT_EQ(e.GetMatriculeCle(), QString::fromLatin1(c.withCheck)) << c.matricule;
    }
}

// Either number is enough in the current year or an earlier one. A pupil of a later year than
// GlobalParams.ANNEE counts as having none even with both filled, as the 2025 case shows against
// the current year 2024.
TEST(Eleve, SansMatriculeWithoutNumbersOrInALaterYear)
{
    struct Case
    {
        int annee;
        const char *matricule, *cti;
        bool sans;
    };
    const Case cases[] = {
        {2024, "", "", true},        {2024, " ", "", true},         {2024, "123", "", false},
        {2024, "", "654321", false}, {2025, "123", "654321", true}, {2023, "123", "", false},
    };
    // The year is global and outlives this test, so it is kept here and put back after the loop.
    // The loop uses only EXPECT checks, which do not return early and skip that step.
    const int saved = GlobalParams.ANNEE;
    GlobalParams.ANNEE = 2024;
    for (const Case &c : cases) {
        TEleve e(c.annee);
        e.MATRICULE = QString::fromLatin1(c.matricule);
        e.CTI_ID = QString::fromLatin1(c.cti);
        EXPECT_EQ(e.IsSansMatricule(), c.sans) << c.annee << " " << c.matricule << "/" << c.cti;
    }
    GlobalParams.ANNEE = saved;
}

// The flag is true when an exit date exists and its calendar day is not after the last day. One
// object serves all cases, so MarqueSortie must also clear a flag that the case before had set.
TEST(Eleve, ExitFlagCountsTheYearsLastDayByCalendarDay)
{
    const TDateTime dernierJour = Day(2025, 6, 30);
    const std::pair<TDateTime, bool> cases[] = {
        {TDateTime(), false},                                      // no exit date
        {Day(2024, 11, 12), true},                                 // left during the year
        {Day(2025, 6, 30), true},                                  // on the last day
        {TDateTime::EncodeDateTime(2025, 6, 30, 15, 30, 0), true}, // later that same day
        {Day(2025, 7, 1), false},                                  // after the year
        {Day(2027, 6, 30), false},                                 // a temporary row's far date
    };
    TEleve e(2024);
    for (const auto &[sortie, sorti] : cases) {
        e.DATE_SORTIE = sortie;
        e.MarqueSortie(dernierJour);
        EXPECT_EQ(e.FlgSortie, sorti) << sortie.ToIsoText().toStdString();
    }
    // A last day given with a time of day changes nothing.
    e.DATE_SORTIE = TDateTime::EncodeDateTime(2025, 6, 30, 23, 0, 0);
    // Adding 0.25 moves the last day to 06:00 while the exit is at 23:00. Comparing the full
    // values would call the exit too late; comparing days gives true.
    e.MarqueSortie(Day(2025, 6, 30) + 0.25);
    EXPECT_TRUE(e.FlgSortie);
}

// The age goes up on the birthday itself, and for a birth on 29 February it goes up on 1 March in
// a common year. Majority starts at 18 and an unknown birth date never reaches it.
TEST(Eleve, AgeAndMajorityAroundTheBirthday)
{
    struct Case
    {
        TDateTime naissance, today;
        int age;
        bool majeur;
    };
    const Case cases[] = {
        {Day(2008, 3, 15), Day(2026, 3, 14), 17, false},
        {Day(2008, 3, 15), Day(2026, 3, 15), 18, true},
        {Day(2008, 2, 29), Day(2026, 2, 28), 17, false},
        {Day(2008, 2, 29), Day(2026, 3, 1), 18, true},
        {Day(2019, 9, 1), Day(2026, 3, 15), 6, false},
        {TDateTime(), Day(2026, 3, 15), 0, false}, // unknown birth date
    };
    TEleve e(2025);
    for (const Case &c : cases) {
        // The fraction 0.6 is 14:24. Birth dates are at midnight, so a time of day in the clock
        // must not shift the age.
        Clock::SetFixed(c.today + 0.6); // in the afternoon
        e.NAISSANCE_DATE = c.naissance;
        EXPECT_EQ(e.GetAge(), c.age) << c.today.ToIsoText().toStdString();
        EXPECT_EQ(e.IsMajeur(), c.majeur) << c.today.ToIsoText().toStdString();
    }
    // The fixed time would otherwise stay in force for the tests that run after this one.
    Clock::Reset();
}

// Only the first letter is kept, so Fille becomes F. The number ignores case, but the stored
// letter does not change: f stays f and still gives 2. Other letters and empty text give 0.
TEST(Eleve, SexCodeOfTheIdentityRecord)
{
    const std::map<QString, std::pair<QString, int>> cases = {
        {QStringLiteral("M"), {QStringLiteral("M"), 1}},     {QStringLiteral("G"), {QStringLiteral("G"), 1}},
        {QStringLiteral("F"), {QStringLiteral("F"), 2}},     {QStringLiteral("f"), {QStringLiteral("f"), 2}},
        {QStringLiteral("Fille"), {QStringLiteral("F"), 2}}, {QString(), {QString(), 0}},
        {QStringLiteral("X"), {QStringLiteral("X"), 0}},
    };
    TEleve e(2024);
    for (const auto &[stored, expected] : cases) {
        tInfoEleve info;
        info.SetSexeType(stored);
        e.SetInfo(info);
        EXPECT_EQ(e.GetInfo().SEXE_TYPE, expected.first) << stored.toStdString();
        EXPECT_EQ(e.GetInfo().Sexe, expected.second) << stored.toStdString();
    }
}

TEST(Eleve, GetInfoIsACopy)
{
    TEleve e(2024);
    tInfoEleve info;
    info.NISS = QStringLiteral("09040212345");
    e.SetInfo(info);
    tInfoEleve copy = e.GetInfo();
    copy.NISS.clear();
    EXPECT_EQ(e.GetInfo().NISS, QStringLiteral("09040212345"));
}

// BE and B both count as Belgian, after trimming and without regard to case, so " be " adds
// nothing to the place. An empty country code adds no brackets either.
TEST(Eleve, BirthPlaceWithItsCountryUnlessBelgian)
{
    const std::tuple<const char16_t *, const char *, const char16_t *> cases[] = {
        {u"Liège", "BE", u"Liège"},
        {u"Namur", "B", u"Namur"},
        {u"Arlon", " be ", u"Arlon"},
        {u"Lille", "F", u"Lille (F)"},
        {u"Kinshasa", "CD", u"Kinshasa (CD)"},
        {u"Mons", "", u"Mons"},
    };
    TEleve e(2024);
    for (const auto &[lieu, pays, attendu] : cases) {
        tInfoEleve info;
        info.LIEU_NAISSANCE = QString::fromUtf16(lieu);
        info.CODE_PAYS_NAIS = QString::fromLatin1(pays);
        e.SetInfo(info);
        EXPECT_EQ(e.GetLieuNaissance(), QString::fromUtf16(attendu));
    }
}

// DASPA is found anywhere in the class code but only in capitals. The S1 test depends on the year
// as well: the same code S1 is false in 2025 and true in 2026. A trailing blank is accepted, but
// text after S1, as in "S1 B", is not.
TEST(Eleve, ClassCodeTests)
{
    struct Case
    {
        int annee;
        const char *classe;
        bool daspa, troncCommun;
    };
    const Case cases[] = {
        {2024, "DASPA", true, false},   {2024, "1 DASPA B", true, false}, {2024, "daspa", false, false},
        {2026, "S1", false, true},      {2025, "S1", false, false},       {2026, "1 DI S1", false, true},
        {2026, "CF4 S1 ", false, true}, {2026, "2 DI S1", false, false},  {2026, "S1 B", false, false},
    };
    for (const Case &c : cases) {
        // A new pupil for each case, because the year is given to the constructor and
        // IsTroncCommunS1 depends on it.
        TEleve e(c.annee);
        e.CLASSE_CODE = QString::fromLatin1(c.classe);
        EXPECT_EQ(e.IsCodeClasseDASPA(), c.daspa) << c.classe;
        EXPECT_EQ(e.IsTroncCommunS1(), c.troncCommun) << c.annee << " " << c.classe;
    }
}
