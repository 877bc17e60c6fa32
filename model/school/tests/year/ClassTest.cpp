/*
 * Checks what a class reports about itself: labels, type and level predicates, its pupils, its
 * site and the settings of its sub-class. The plain tests build a TClasse from nullptr and fill
 * its public fields, so they need no database. The YearDb tests put rows in the database first,
 * call Load() for a school year and fetch classes by a key that joins site, class code and
 * sub-class, such as CENTRE1GA. Setters change the loaded year only; SaveSousClasses writes them
 * out, and a second Load() shows what reached the tables.
 */
#include "model/school/tests/year/YearFixture.h"

#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_Eleve.h"

namespace {

// The pupil comes back without an identifier of its own choosing: the caller passes one to
// AjouteEleve along with the pointer, which hands the pupil over to the class. The names are
// decoded as UTF-8 because the sorting test needs accents such as the one in Émond.
std::unique_ptr<TEleve> Pupil(const char *nom, const char *prenom, bool sorti = false)
{
    auto e = std::make_unique<TEleve>(2024);
    e->NOM = QString::fromUtf8(nom);
    e->PRENOM = QString::fromUtf8(prenom);
    e->FlgSortie = sorti;
    return e;
}

} // namespace

TEST(Classe, SubdivisionMarkersAreRemovedExactly)
{
    // Only the exact upper-case markers LM1 to LM3 go, wherever they stand and however often they
    // occur. The lower-case form and LM4 stay in the text, and the spaces around a removed marker
    // are kept.
    const struct
    {
        const char *text, *expected;
    } cases[] = {
        {"[LM1]Sciences [LM2]économiques[LM3]", "Sciences économiques"},
        {"Sans marque", "Sans marque"},
        {"[lm1]minuscules [LM4]", "[lm1]minuscules [LM4]"},
        {"[LM2][LM2]double", "double"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TClasse::TraitementSubdivision(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(Classe, TheOfficialLabelFallsBackOnTheDescription)
{
    TClasse c(nullptr);
    c.Descriptif = QStringLiteral("Sciences");
    // A label made only of spaces counts as blank, just like an empty one, so both fall back on
    // Descriptif.
    for (const char *blank : {"", "   "}) {
        c.LibelleOfficiel = QLatin1String(blank);
        EXPECT_EQ(c.GetLibelleOfficiel(), QStringLiteral("Sciences"));
    }
    // A filled label wins over Descriptif, and the getter strips the subdivision markers itself,
    // so callers need not do it.
    c.LibelleOfficiel = QStringLiteral("Sciences [LM1]appliquées");
    EXPECT_EQ(c.GetLibelleOfficiel(), QStringLiteral("Sciences appliquées"));
}

TEST_F(YearDb, ClassLabelsFollowTheDisplayMode)
{
    TClasse tq(nullptr);
    tq.ClasseCode = QStringLiteral("3 TQ");
    tq.SousClasse = QStringLiteral("B");
    tq.GrilleCode = QStringLiteral("G1");
    tq.Niveau = 3;
    tq.TypeEnseignement = 3;
    // The level is 1, yet modes 1 and 2 are expected to put DASPA where the level digit would go:
    // "DASPAB" and not "1B", "DASPATQ B" and not "1TQ B".
    TClasse daspa(nullptr);
    daspa.ClasseCode = QStringLiteral("DASPA");
    daspa.SousClasse = QStringLiteral("B");
    daspa.GrilleCode = QStringLiteral("G1");
    daspa.Niveau = 1;
    daspa.TypeEnseignement = 3;
    TClasse primaire(nullptr);
    primaire.ClasseCode = QStringLiteral("P3");
    primaire.SousClasse = QStringLiteral("B");
    primaire.GrilleCode = QStringLiteral("P3");
    primaire.Niveau = 3;
    primaire.TypeEnseignement = 11;

    struct Case
    {
        int mode;
        const char *tq, *daspa;
    };
    // Mode 0 gives code, sub-class and grid; 1 the level and sub-class run together; 2 the level
    // with the type abbreviation, then the sub-class; 3 code and sub-class; 4 the code alone. Mode
    // 5 gives an empty label. For the first class, level 3 and type 3 make "3TQ B" in mode 2.
    const Case cases[] = {
        {0, "3 TQ B - G1", "DASPA B - G1"}, {1, "3B", "DASPAB"},  {2, "3TQ B", "DASPATQ B"},
        {3, "3 TQ B", "DASPA B"},           {4, "3 TQ", "DASPA"}, {5, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode is global and is read when the label is asked for, so the same three objects
        // change label from one case to the next.
        GlobalParams.CLASSDISPL = static_cast<quint8>(c.mode);
        EXPECT_EQ(tq.GetLibelle(), QLatin1String(c.tq));
        EXPECT_EQ(daspa.GetLibelle(), QLatin1String(c.daspa));
        // A primary class keeps code and sub-class in every mode, even in mode 5, which empties
        // the other two.
        EXPECT_EQ(primaire.GetLibelle(), QStringLiteral("P3 B"));
    }

    // The sub-class's own label wins over every mode.
    auto ecole = Load();
    TClasse *loaded = ecole->GetClasseByKey(QStringLiteral("CENTRE1GB"));
    GlobalParams.CLASSDISPL = 1;
    EXPECT_EQ(loaded->GetLibelle(), QStringLiteral("1B"));
    // The label goes through the year and not through the class, and it replaces only what
    // GetLibelle returns: GetCodeEtSousClasse is still composed from code and sub-class
    // afterwards.
    ecole->SetLibelleSousClasse(loaded, QStringLiteral("1re Bêta"));
    EXPECT_EQ(loaded->GetLibelle(), QStringLiteral("1re Bêta"));
    EXPECT_EQ(loaded->GetCodeEtSousClasse(), QStringLiteral("1G B"));
}

TEST(Classe, TeachingTypeAndLevelLabels)
{
    struct Case
    {
        int type;
        const char *masculin, *feminin;
    };
    // GetLibelleTypeEnseignement gives the masculine form and GetLibelleType the feminine one;
    // some types read the same in both. Types 0 and 12 lie just outside the named ones and give
    // empty strings.
    const Case cases[] = {
        {0, "", ""},
        {1, "général", "générale"},
        {3, "technique de qualification", "technique de qualification"},
        {6, "commun", "commune"},
        {9, "différencié complémentaire", "différenciée complémentaire"},
        {10, "maternel", "maternelle"},
        {11, "primaire", "primaire"},
        {12, "", ""},
    };
    TClasse c(nullptr);
    for (const Case &k : cases) {
        c.TypeEnseignement = static_cast<std::uint8_t>(k.type);
        EXPECT_EQ(c.GetLibelleTypeEnseignement(), QString::fromUtf8(k.masculin)) << k.type;
        EXPECT_EQ(c.GetLibelleType(), QString::fromUtf8(k.feminin)) << k.type;
    }
    const struct
    {
        int niveau;
        const char *lettres, *ordinal, *annee;
    } levels[] = {{1, "première", "1ère", "1re année"},
                  {4, "quatrième", "4e", "4e année"},
                  {7, "septième", "7e", "7e année"},
                  {0, "", "", ""},
                  {8, "", "", ""}};
    for (const auto &l : levels) {
        c.Niveau = l.niveau;
        EXPECT_EQ(c.GetNiveauEnLettres(), QString::fromUtf8(l.lettres)) << l.niveau;
        EXPECT_EQ(c.GetLibelleNiveau(), QString::fromUtf8(l.ordinal)) << l.niveau;
        EXPECT_EQ(c.GetLibelleAnneeEtude(), QString::fromUtf8(l.annee)) << l.niveau;
    }
}

// The longer label needs two things at once: a school number equal to the one stored in the
// settings, and a complementary class code. Each step below changes one of them, and the same
// object answers differently because both are looked up at the call.
TEST_F(YearDb, OneSchoolNamesItsComplementaryYearsInTheTypeLabel)
{
    TClasse c(nullptr);
    c.TypeEnseignement = 2;
    c.ClasseCode = QStringLiteral("1 DQ 4C P");
    GlobalParams.FASE = QStringLiteral("9999");
    EXPECT_EQ(c.GetLibelleType(), QStringLiteral("professionnelle"));
    QSettings().setValue(QStringLiteral("Deploiement/FaseParticulier1"), QStringLiteral("9999"));
    EXPECT_EQ(c.GetLibelleType(), QStringLiteral("professionnelle complémentaire"));
    c.ClasseCode = QStringLiteral("5 P");
    EXPECT_EQ(c.GetLibelleType(), QStringLiteral("professionnelle"));
    GlobalParams.FASE = QStringLiteral("1234");
    c.ClasseCode = QStringLiteral("1 DQ 4C P");
    EXPECT_EQ(c.GetLibelleType(), QStringLiteral("professionnelle"));
}

TEST(Classe, ClassCodePredicates)
{
    struct Case
    {
        const char *code;
        bool daspa, complementaire, d3c;
    };
    // The three answers are independent: "1 DQ DFP 6" is both complementary and D3C, while "R DQ
    // DFP 6" is only complementary. DASPA is found inside a longer code, but its case matters, so
    // "daspa" matches nothing.
    const Case cases[] = {
        {"DASPA", true, false, false},     {"1 DASPA 2", true, false, false},
        {"1 DQ 4C P", false, true, false}, {"R DQ DFP 6", false, true, false},
        {"1 DQ DFP 6", false, true, true}, {"7SP", false, true, false},
        {"1 D3 3C", false, false, true},   {"R D3 3 C", false, false, true},
        {"daspa", false, false, false},    {"3G", false, false, false},
    };
    TClasse c(nullptr);
    for (const Case &k : cases) {
        c.ClasseCode = QLatin1String(k.code);
        EXPECT_EQ(c.IsCodeDASPA(), k.daspa) << k.code;
        EXPECT_EQ(c.IsAnneeComplementaire(), k.complementaire) << k.code;
        EXPECT_EQ(c.IsClasseD3C(), k.d3c) << k.code;
    }
}

TEST(Classe, FundamentalClassesAreNurseryAndPrimary)
{
    TClasse c(nullptr);
    TEleve *e = c.AjouteEleve(7, Pupil("Nom", "Prénom"));
    EXPECT_EQ(e->ELEVE_ID, 7);
    // The pupil's own predicates go through this pointer to reach the teaching type, so it must be
    // set before the loop.
    e->Classe = &c;
    for (int type = 0; type <= 12; ++type) {
        c.TypeEnseignement = static_cast<std::uint8_t>(type);
        const bool expected = type == 10 || type == 11;
        EXPECT_EQ(c.IsFondamental(), expected) << type;
        EXPECT_EQ(e->IsClasseFondamental(), expected) << type;
        EXPECT_EQ(e->IsClasseFondamentale(), expected) << type;
        EXPECT_EQ(e->IsFondamental(), expected) << type;
        EXPECT_EQ(e->IsClasseDASPA(), expected) << type;
    }
    // A pupil without a class must answer false instead of following the null pointer.
    e->Classe = nullptr;
    EXPECT_FALSE(e->IsClasseFondamental());
}

TEST(Classe, PupilsByIdAndWhetherAllHaveLeft)
{
    TClasse c(nullptr);
    // An empty class counts as having all its pupils gone, so a caller that needs at least one
    // leaver must also look at NbEleves.
    EXPECT_TRUE(c.TousSortis());
    EXPECT_EQ(c.GetEleve(0), nullptr);
    c.AjouteEleve(11, Pupil("Parti", "Un", true));
    EXPECT_TRUE(c.TousSortis());
    TEleve *present = c.AjouteEleve(12, Pupil("Present", "Deux"));
    EXPECT_FALSE(c.TousSortis());
    EXPECT_EQ(c.NbEleves(), 2);
    EXPECT_EQ(c.GetEleveById(12), present);
    EXPECT_EQ(c.GetEleveById(13), nullptr);
    // Two pupils occupy positions 0 and 1, so 2 is one past the end. A position outside the list
    // gives null, as an unknown identifier does.
    EXPECT_EQ(c.GetEleve(2), nullptr);
    EXPECT_EQ(c.GetEleve(-1), nullptr);
}

TEST(Classe, AlphabeticalOrderFollowsTheFrenchCollationWithoutCase)
{
    TClasse c(nullptr);
    // Plain character codes would put "de Smet" after the capitalised names and "Émond" last. The
    // expected order ignores case and ranks É with E, so Émond falls between Dupont and Eyskens,
    // and the first name separates the two Martins.
    const char *const names[][2] = {{"Eyskens", "Léa"},  {"Martin", "zoé"}, {"Émond", "Jules"},
                                    {"de Smet", "Nora"}, {"Dupont", "Tom"}, {"Martin", "Arthur"},
                                    {"Dubois", "Inès"}};
    for (int i = 0; i < 7; ++i)
        c.AjouteEleve(i + 1, Pupil(names[i][0], names[i][1]));
    c.TriListeEleveAlphabetique();
    QStringList order;
    for (int i = 0; i < c.NbEleves(); ++i)
        order << c.GetEleve(i)->GetNomPrenom();
    EXPECT_EQ(order, (QStringList{QStringLiteral("DE SMET Nora"), QStringLiteral("DUBOIS Inès"),
                                  QStringLiteral("DUPONT Tom"), QStringLiteral("ÉMOND Jules"),
                                  QStringLiteral("EYSKENS Léa"), QStringLiteral("MARTIN Arthur"),
                                  QStringLiteral("MARTIN zoé")}));
}

TEST_F(YearDb, TheSiteOfAClass)
{
    const auto ecole = Load();
    TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"));
    ASSERT_NE(c->GetImplantation(), nullptr);
    EXPECT_EQ(c->GetImplantation()->CODE_IMPLANTATION, QStringLiteral("CENTRE"));
    EXPECT_EQ(c->GetLibelleImplantation(), QStringLiteral("Centre"));
    // The site is found again from the code at each call. A code that matches no site gives a null
    // site, and the label then shows the raw code.
    c->CodeImplantation = QStringLiteral("AILLEURS");
    EXPECT_EQ(c->GetImplantation(), nullptr);
    EXPECT_EQ(c->GetLibelleImplantation(), QStringLiteral("AILLEURS"));
}

TEST_F(YearDb, TheMealServiceOfAClass)
{
    // CLASSE2 is matched on class code and site together: the 4G row belongs to TILLEULS, so
    // CENTRE4GA gets 0 and not 5. 5G has no row at all and also gets 0.
    Exec(QStringLiteral("INSERT INTO CLASSE2 (CLASSE_ID, CODE_CLASSE, IMPLANTATION, NUM_SERVICE) VALUES "
                        "(1, '3G', 'CENTRE', 2), (2, '4G', 'TILLEULS', 5)"));
    Exec(QStringLiteral("UPDATE SOUSCLASSE SET NUMERO_SERVICE_REPAS = 3 WHERE CLASSE_CODE = '2G'"));
    const auto ecole = Load();
    const struct
    {
        const char *key;
        int service;
    } cases[] = {{"CENTRE2GA", 3}, {"CENTRE3GA", 2}, {"CENTRE4GA", 0}, {"CENTRE5GA", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ecole->GetClasseByKey(QLatin1String(c.key))->GetNumeroServiceRepas(), c.service) << c.key;
    // A service of its own set on the class wins over the meal class.
    TClasse *troisieme = ecole->GetClasseByKey(QStringLiteral("CENTRE3GA"));
    troisieme->SetNumeroServiceRepas(4);
    EXPECT_EQ(troisieme->GetNumeroServiceRepas(), 4);
    // Zero means that the sub-class has no service of its own, so the answer drops back to 2 from
    // CLASSE2.
    troisieme->SetNumeroServiceRepas(0);
    EXPECT_EQ(troisieme->GetNumeroServiceRepas(), 2);
}

TEST_F(YearDb, SubClassSettingsAreWrittenWhenTheYearSavesItsSubClasses)
{
    auto ecole = Load();
    TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"));
    ASSERT_NE(c->GetTitulaire(), nullptr);
    EXPECT_EQ(c->GetTitulaire()->Id, school.classList.at(9).titularId); // 1G A, tenth class of the school
    TProfesseur *other = ecole->Professeurs->FindById(school.teacherIds.last());
    ASSERT_NE(other, nullptr);
    // The teacher goes with its year.
    const int otherId = other->Id;

    // Six different dates, so that two publication fields swapped on writing or reading would
    // show.
    const TDateTime dates[6] = {Day(2025, 1, 10), Day(2025, 1, 11), Day(2025, 1, 12),
                                Day(2025, 6, 30), Day(2025, 7, 1),  Day(2025, 7, 2)};
    c->SetTitulaire(other);
    c->SetCotitulaire(nullptr);
    c->SetEducateur2(QStringLiteral("EDUC1"));
    c->SetAccompagnateur2(QStringLiteral("ACC1"));
    c->SetDatePublication(dates[0]);
    c->SetDatePublicationSms(dates[1]);
    c->SetDatePublicationMail(dates[2]);
    c->SetDatePublication2Sess(dates[3]);
    c->SetDatePublicationSms2Sess(dates[4]);
    c->SetDatePublicationMail2Sess(dates[5]);
    c->SetIsCoursMercrediPM(true);
    c->SetNumeroServiceRepas(6);
    // Nothing written yet.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE EDUCATEUR = 'EDUC1'")).toInt(), 0);
    ASSERT_TRUE(ecole->SaveSousClasses());

    // Replacing the year destroys the first one with its classes and teachers. From here c and
    // other must not be used; only the copied otherId and dates remain valid.
    ecole = Load();
    const TClasse *r = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"));
    ASSERT_NE(r->GetTitulaire(), nullptr);
    EXPECT_EQ(r->GetTitulaire()->Id, otherId);
    EXPECT_EQ(r->GetCotitulaire(), nullptr);
    EXPECT_EQ(r->GetEducateur(), QStringLiteral("EDUC1"));
    EXPECT_EQ(r->GetAccompagnateur(), QStringLiteral("ACC1"));
    EXPECT_EQ(r->GetDatePublication(), dates[0]);
    EXPECT_EQ(r->GetDatePublicationSms(), dates[1]);
    EXPECT_EQ(r->GetDatePublicationMail(), dates[2]);
    EXPECT_EQ(r->GetDatePublication2Sess(), dates[3]);
    EXPECT_EQ(r->GetDatePublicationSms2Sess(), dates[4]);
    EXPECT_EQ(r->GetDatePublicationMail2Sess(), dates[5]);
    EXPECT_TRUE(r->GetIsCoursMercrediPM());
    EXPECT_EQ(r->GetNumeroServiceRepas(), 6);
    // The other classes kept theirs.
    EXPECT_EQ(ecole->GetClasseByKey(QStringLiteral("CENTRE1GB"))->GetEducateur(), QString());
}

// The pupil's study is enough to make class 4G N appear in the year, but no sub-class row backs
// it. Setters on such a class do nothing and report nothing, getters give empty values, and the
// sub-class list stays unmodified.
TEST_F(YearDb, AClassWithoutSubClassRowHasNoSettings)
{
    Etude e;
    e.classe = e.grille = QStringLiteral("4G");
    e.sousClasse = QStringLiteral("N");
    AddStudy(AddPupil(QStringLiteral("Sans"), QStringLiteral("Ligne")), e);
    auto ecole = Load();
    TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRE4GN"));
    ASSERT_NE(c, nullptr);
    c->SetEducateur2(QStringLiteral("EDUC1"));
    c->SetTitulaire(ecole->Professeurs->GetItem(0));
    c->SetDatePublication(Day(2025, 1, 10));
    EXPECT_EQ(c->GetEducateur(), QString());
    EXPECT_EQ(c->GetTitulaire(), nullptr);
    EXPECT_TRUE(c->GetDatePublication().IsZero());
    EXPECT_FALSE(c->GetIsCoursMercrediPM());
    EXPECT_FALSE(ecole->SousClasses->IsModified());
}

TEST_F(YearDb, NurseryClassesHaveLessonsOnWednesdayAfternoon)
{
    const auto ecole = Load();
    for (int i = 0; i < ecole->NbClasses(); ++i) {
        const TClasse *c = ecole->GetClasse(i);
        // Both directions are checked: nursery classes, type 10, say yes and all others no. This
        // is the value as loaded; SetIsCoursMercrediPM can turn it on for another type.
        EXPECT_EQ(c->GetIsCoursMercrediPM(), c->TypeEnseignement == 10) << c->CleClasse.toStdString();
    }
}
