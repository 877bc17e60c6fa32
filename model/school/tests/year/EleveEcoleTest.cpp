/*
 * Checks what a pupil can derive from a loaded school year: titular teachers, educator, classes,
 * official labels, previous school and a list of name=value entries. The database tests write
 * rows, call Load() and then question pupils held by the returned school, which must therefore
 * outlive their use. Some of them change the pupil's study or info record in memory between cases
 * instead of loading again. Pupils built from a year alone stand for those without class or school
 * and must give null or empty answers. A fixture at the end adds one fully described pupil and a
 * fixed clock for AjouteVariablesEleve.
 */
#include "model/school/tests/year/YearFixture.h"

#include "model/school/Class_ListeEcole.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/VariablesEleve.h"
#include "model/student/Class_Eleve.h"

#include <map>

namespace {

// The study record of the pupil with other values, kept as the cached one.
void SetEtude(TEleve &e, void (*change)(tEtudeEleve &))
{
    // The record is copied, changed and put back whole, so the fields that change() does not touch
    // keep their loaded values. Since change is a plain function pointer, a lambda passed here
    // cannot capture anything.
    tEtudeEleve etude = e.GetEtude();
    // A study record that was really loaded has an enrolment date. A failure here returns from
    // this helper but not from the test that called it, which goes on with the record unchanged.
    ASSERT_FALSE(etude.INSCRIPTION_DATE.IsZero());
    change(etude);
    e.SetEtude(etude);
}

void SetSexe(TEleve &e, const char *sexe)
{
    // Changes the info held in memory and not the row, so a test can switch the sex from case to
    // case on one loaded pupil.
    tInfoEleve info = e.GetInfo();
    info.SetSexeType(QLatin1String(sexe));
    e.SetInfo(info);
}

// name=value lines as a map; a name met twice fails.
std::map<QString, QString> Valeurs(const QStringList &lignes)
{
    std::map<QString, QString> valeurs;
    for (const QString &ligne : lignes) {
        // The first '=' separates name and value, so a value may contain others. A position of 0
        // (empty name) or -1 (no '=' in the line) counts as a failure.
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return a map.
        EXPECT_GT(egal, 0) << ligne.toStdString();
        // emplace() refuses a name that is already there and reports it in second, so a repeated
        // name fails instead of silently hiding one of its two values.
        EXPECT_TRUE(valeurs.emplace(ligne.left(egal), ligne.mid(egal + 1)).second) << ligne.toStdString();
    }
    return valeurs;
}

} // namespace

TEST_F(YearDb, TitularAndCoTitularOfThePupil)
{
    const auto ecole = Load();
    TEleve *e = ecole->GetEleveById(school.classChangerId);
    ASSERT_NE(e->Classe, nullptr);
    TProfesseur *titulaireClasse = e->Classe->GetTitulaire();
    TProfesseur *cotitulaireClasse = e->Classe->GetCotitulaire();
    ASSERT_NE(titulaireClasse, nullptr);
    ASSERT_NE(cotitulaireClasse, nullptr);
    TProfesseur *autre = nullptr;
    // Takes the first teacher who is neither titular nor co-titular of the class, so the fixture
    // needs at least one teacher besides those.
    for (int id : school.teacherIds)
        if (id != titulaireClasse->Id && id != cotitulaireClasse->Id && !autre)
            autre = ecole->GetProfesseurs()->FindById(id);
    ASSERT_NE(autre, nullptr);

    struct Case
    {
        const char *label;
        int titulaireEtude;
        TProfesseur *titulaire, *cotitulaire;
    };
    // The titular named by the study row comes before the class's, and the class's co-titular then
    // no longer applies. With id 0, or an id that no teacher has, both answers come from the class
    // again, just as when the row names the class's own titular.
    const Case cases[] = {
        {"the row names the class's titular", titulaireClasse->Id, titulaireClasse, cotitulaireClasse},
        {"the row names none", 0, titulaireClasse, cotitulaireClasse},
        {"the row names a titular of its own", autre->Id, autre, nullptr},
        {"the row names an unknown teacher", 999999, titulaireClasse, cotitulaireClasse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The cases reuse one pupil. Each overwrites TITULAIRE_ID in the record, so no case
        // depends on the one before.
        tEtudeEleve etude = e->GetEtude();
        etude.TITULAIRE_ID = c.titulaireEtude;
        e->SetEtude(etude);
        EXPECT_EQ(e->GetTitulaire(), c.titulaire);
        EXPECT_EQ(e->GetCotitulaire(), c.cotitulaire);
    }

    // Neither a class nor a school is set on this pupil, so there is nothing to fall back on.
    TEleve sansClasse(kYear);
    EXPECT_EQ(sansClasse.GetTitulaire(), nullptr);
    EXPECT_EQ(sansClasse.GetCotitulaire(), nullptr);
}

TEST_F(YearDb, EducatorAndGroupedOptionOfThePupil)
{
    // The last argument is the grouped option code expected back for this grid. The class
    // changer's grid was given none and must yield an empty text.
    AddClassCode(QStringLiteral("5 TQ"), QStringLiteral("INF"), 3, 5, QStringLiteral("0123"));
    Etude etude;
    etude.classe = QStringLiteral("5 TQ");
    etude.grille = QStringLiteral("INF");
    const int optionId = AddPupil(QStringLiteral("Option"), QStringLiteral("Groupée"));
    AddStudy(optionId, etude);
    // The class changer now sits in 1GB, having moved there during the year, so the educator is
    // expected from the current sub-class. This must be written before Load().
    Exec(QStringLiteral("UPDATE SOUSCLASSE SET EDUCATEUR = 'EDU1' WHERE ANNEE_SCOLAIRE = %1 AND "
                        "CLASSE_CODE = '1G' AND SOUS_CLASSE = 'B'")
             .arg(kYear));
    const auto ecole = Load();
    const TEleve *changer = ecole->GetEleveById(school.classChangerId);
    const TEleve *option = ecole->GetEleveById(optionId);
    EXPECT_EQ(changer->GetEducateur(), QStringLiteral("EDU1"));
    EXPECT_TRUE(option->GetEducateur().isEmpty());
    EXPECT_TRUE(TEleve(kYear).GetEducateur().isEmpty());

    EXPECT_EQ(option->GetCodeOptionGroupe(), QStringLiteral("0123"));
    EXPECT_TRUE(changer->GetCodeOptionGroupe().isEmpty()); // the grid has none
    TEleve sansGrille(kYear);
    // A class code without a grid, on a pupil without a school: the lookup must cope with finding
    // nothing.
    sansGrille.CLASSE_CODE = QStringLiteral("9Z");
    EXPECT_TRUE(sansGrille.GetCodeOptionGroupe().isEmpty());
}

TEST_F(YearDb, ReceptionClassOfAnIntegratedPupil)
{
    const QString site = school.secondarySite;
    // These two pupils are there for their reception class: their study rows are what bring DASPA
    // A and DASPA B into the loaded year. Their ordinary class is 3G, which they joined on
    // integration.
    for (const char *sousClasse : {"A", "B"}) {
        Etude e;
        e.classe = e.grille = QStringLiteral("3G");
        e.integration = Day(2025, 1, 6);
        e.classeDaspa = QStringLiteral("DASPA");
        e.sousClasseDaspa = QLatin1String(sousClasse);
        e.grilleDaspa = QStringLiteral("D");
        e.siteDaspa = site;
        AddStudy(AddPupil(QStringLiteral("Intégré"), QLatin1String(sousClasse)), e);
    }
    const auto ecole = Load();
    // The key is the site, the class code and the sub-class joined in that order, without
    // separators.
    const TClasse *accueilA = ecole->GetClasseByKey(site + QStringLiteral("DASPAA"));
    const TClasse *accueilB = ecole->GetClasseByKey(site + QStringLiteral("DASPAB"));
    ASSERT_NE(accueilA, nullptr);
    ASSERT_NE(accueilB, nullptr);
    struct Case
    {
        const char *label;
        QString code, site, sousClasse;
        const TClasse *attendue;
    };
    // A missing sub-class falls back to the first one of the code, so Z gives the class of DASPA
    // A. The site gets no such tolerance: DASPA A exists, but asking for it at another site gives
    // null. A code made of blanks counts as no code.
    const Case cases[] = {
        {"its own sub-class", QStringLiteral("DASPA"), site, QStringLiteral("B"), accueilB},
        {"a sub-class the year lacks: the first of the code", QStringLiteral("DASPA"), site,
         QStringLiteral("Z"), ecole->GetClasseByCodeSousClasse(QStringLiteral("DASPA"), QStringLiteral("A"))},
        {"another site", QStringLiteral("DASPA"), QStringLiteral("AILLEURS"), QStringLiteral("A"), nullptr},
        {"no DASPA code", QString(), site, QStringLiteral("A"), nullptr},
        {"a blank DASPA code", QStringLiteral("  "), site, QStringLiteral("A"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The lookup needs no study row: the school pointer and the three DASPA fields are enough,
        // so each case sets them on a fresh pupil.
        TEleve e(kYear);
        e.Ecole = ecole.get();
        e.CLASSE_CODE_DASPA = c.code;
        e.CODE_IMPLANTATION_DASPA = c.site;
        e.SOUS_CLASSE_DASPA = c.sousClasse;
        EXPECT_EQ(e.GetClasseDaspa(), c.attendue);
    }
    // The code is set but the school is not, so there are no classes to search and the answer must
    // be null.
    TEleve sansAnnee(kYear);
    sansAnnee.CLASSE_CODE_DASPA = QStringLiteral("DASPA");
    EXPECT_EQ(sansAnnee.GetClasseDaspa(), nullptr);
}

TEST_F(YearDb, OfficialLabelWithLanguagesAndGenderForms)
{
    AddClassCode(QStringLiteral("5 TQ"), QStringLiteral("OPT"), 3, 5);
    const int id = AddPupil(QStringLiteral("Libellé"), QStringLiteral("Officiel"));
    Etude etude;
    etude.classe = QStringLiteral("5 TQ");
    etude.grille = QStringLiteral("OPT");
    AddStudy(id, etude);
    const auto ecole = Load();
    TEleve *e = ecole->GetEleveById(id);
    // The blanks around N are deliberate: the label must still show Néerlandais, so the code has
    // to be trimmed before it is looked up. The empty third language tests a marker that has
    // nothing to replace it.
    SetEtude(*e, [](tEtudeEleve &t) {
        t.CODE_LANGUE = QStringLiteral("A");
        t.CODE_LANGUE_2 = QStringLiteral(" N ");
        t.CODE_LANGUE_3 = QString();
    });
    struct Case
    {
        const char *libelle, *sexe, *attendu;
    };
    // The feminine form either lengthens the word, as in Agent(e) to Agente, or replaces its
    // masculine ending: Coiffeur(se) loses the r, Boucher(ère) the er, Puériculteur(trice) the
    // teur and administratif(ve) the f. The masculine form, for M as for G, just drops the
    // parentheses, and with X they stay. Parentheses holding hours, a plural s or a whole word
    // must survive for a girl too, so not every pair can be treated as an ending. An absent
    // language leaves its marker's place empty, hence the two spaces after "Langue moderne 3".
    const Case cases[] = {
        {"Langue moderne 1 [LM1] (4), [LM2] (2)", "M", "Langue moderne 1 Anglais (4), Néerlandais (2)"},
        {"Langue moderne 3 [LM3] (4)", "F", "Langue moderne 3  (4)"}, // no third language
        {"Agent(e) d'éducation", "M", "Agent d'éducation"},
        {"Agent(e) d'éducation", "F", "Agente d'éducation"},
        {"Agent(e) d'éducation", "X", "Agent(e) d'éducation"}, // sex not recorded
        {"Technicien(ne) en comptabilité", "F", "Technicienne en comptabilité"},
        {"Coiffeur(se)", "F", "Coiffeuse"},
        {"Boucher(ère)-Charcutier(ère)", "F", "Bouchère-Charcutière"},
        {"Boucher(ère)-Charcutier(ère)", "G", "Boucher-Charcutier"},
        {"Puériculteur(trice)", "F", "Puéricultrice"},
        {"Auxiliaire administratif(ve) et d'accueil", "F", "Auxiliaire administrative et d'accueil"},
        {"Aide-familial(e) [LM1]", "F", "Aide-familiale Anglais"},
        {"Langue(s) moderne(s) (4)", "F", "Langue(s) moderne(s) (4)"}, // plurals and hours stay
        {"Sciences (Économie)", "F", "Sciences (Économie)"},
        {"   ", "F", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.libelle);
        // The grid's label is changed after Load() and the new text is expected at once, so the
        // methods may not rely on a label kept from loading or from the previous case.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE GRILLE SET LIBELLE_OFFICIEL = :sLib WHERE GRILLE_CODE = 'OPT'"));
        // Bound as a parameter because several labels contain an apostrophe, as in d'éducation,
        // which would end a quoted SQL literal.
        q.ParamByName(QStringLiteral("sLib")).SetAsString(QString::fromUtf8(c.libelle));
        q.ExecSQL();
        SetSexe(*e, c.sexe);
        EXPECT_EQ(e->GetLibelleOfficielGrille(), QString::fromUtf8(c.attendu));
        // Grid and study must give the same text here, so a change to the replacement rules has to
        // hold for both methods.
        EXPECT_EQ(e->GetLibelleOfficielEtude(), QString::fromUtf8(c.attendu));
    }
    // A NULL label must read as empty text, like the label of blanks in the last case.
    Exec(QStringLiteral("UPDATE GRILLE SET LIBELLE_OFFICIEL = NULL WHERE GRILLE_CODE = 'OPT'"));
    EXPECT_TRUE(e->GetLibelleOfficielGrille().isEmpty());
}

TEST(EleveEcole, FormAndSectionLabelsByTeachingType)
{
    struct Case
    {
        int type;
        const char *code, *forme, *forme2, *forme3, *section;
    };
    // Types 1 to 4 settle the form and the section by themselves. Type 5 does not: GetLibelleForme
    // and the section stay empty, and the two other form labels are read from the letters of the
    // class code. In "5 TP" the T decides although there is a P, while CEFA has neither letter and
    // gives nothing. Only the professional form differs between the second label, which is
    // feminine, and the third, which is masculine.
    const Case cases[] = {
        {1, "3G", "général", "général", "général", "transition"},
        {2, "4P", "professionnel", "professionnelle", "professionnel", "qualification"},
        {3, "5 TQ", "technique", "technique", "technique", "qualification"},
        {4, "3 TT", "technique", "technique", "technique", "transition"},
        {5, "4 P 45", "", "professionnelle", "professionnel", ""},
        {5, "4 TQ", "", "technique", "technique", ""},
        {5, "5 TP", "", "technique", "technique", ""}, // T before P
        {5, "CEFA", "", "", "", ""},
        {11, "P3", "", "", "", ""},
        {0, "", "", "", "", ""},
    };
    // No database is needed: a class without a school and a pupil that points to it carry all the
    // values read. The class is declared first, so it outlives the pupil that refers to it.
    TClasse classe(nullptr);
    TEleve e(2024);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        classe.TypeEnseignement = static_cast<std::uint8_t>(c.type);
        classe.ClasseCode = QString::fromUtf8(c.code);
        // The code is set on both objects, so the test does not settle which of the two the labels
        // read.
        e.CLASSE_CODE = classe.ClasseCode;
        e.Classe = &classe;
        EXPECT_EQ(e.GetLibelleForme(), QString::fromUtf8(c.forme));
        EXPECT_EQ(e.GetLibelleForme2(), QString::fromUtf8(c.forme2));
        EXPECT_EQ(e.GetLibelleForme3(), QString::fromUtf8(c.forme3));
        EXPECT_EQ(e.GetLibelleSection(), QString::fromUtf8(c.section));
    }
    // The class code of the last case is still in place, but without a class there is no teaching
    // type and the labels must be empty.
    e.Classe = nullptr;
    EXPECT_TRUE(e.GetLibelleForme2().isEmpty());
    EXPECT_TRUE(e.GetLibelleSection().isEmpty());
}

TEST_F(YearDb, ClassCodeOfAnotherYearAndClassOfAStudy)
{
    const int id = school.classChangerId;
    // Adds a study of the given year that begins on 1 September, with the class code doubling as
    // grid code. A default TDateTime as exit date leaves the row open.
    auto etude = [id](int year, const char *classe, TDateTime sortie) {
        Etude e;
        e.year = year;
        e.classe = e.grille = QLatin1String(classe);
        e.inscription = Day(year, 9, 1);
        e.sortie = sortie;
        AddStudy(id, e);
    };
    // Two closed rows compete in 2023: P5 ended on 1 December 2023 and P6 on 28 June 2024, so P6
    // is expected. In 2022, P4 wins over P3 because an open row comes before any exit date.
    etude(2023, "P5", Day(2023, 12, 1));
    etude(2023, "P6", Day(2024, 6, 28)); // the latest exit
    etude(2022, "P3", Day(2023, 6, 30));
    etude(2022, "P4", TDateTime()); // the open row
    // A pupil who left 2G for 3G during the year.
    const int passe = AddPupil(QStringLiteral("Passage"), QStringLiteral("Classe"));
    Etude avant;
    avant.classe = QStringLiteral("2G");
    avant.grille = QStringLiteral("2C");
    avant.sortie = Day(2024, 10, 31);
    AddStudy(passe, avant);
    Etude apres;
    apres.classe = apres.grille = QStringLiteral("3G");
    apres.inscription = apres.insClasse = Day(2024, 11, 1);
    AddStudy(passe, apres);

    const auto ecole = Load();
    const TEleve *changer = ecole->GetEleveById(id);
    // 2021 has no row at all and must give an empty code, not that of the nearest year.
    const std::pair<int, const char *> annees[] = {{2024, "1G"}, {2023, "P6"}, {2022, "P4"}, {2021, ""}};
    for (const auto &[annee, code] : annees)
        EXPECT_EQ(changer->GetCodeClasseAnnee(annee), QLatin1String(code)) << annee;
    EXPECT_TRUE(TEleve(kYear).GetCodeClasseAnnee(kYear).isEmpty());

    // The open row of 1G wins over the closed one: sub-class B.
    const TClasse *classe1G = changer->GetClasseEtude(QStringLiteral("1G"), QStringLiteral("1C"));
    ASSERT_NE(classe1G, nullptr);
    EXPECT_EQ(classe1G->SousClasse, QStringLiteral("B"));
    EXPECT_EQ(classe1G, changer->Classe);
    const TEleve *passage = ecole->GetEleveById(passe);
    const TClasse *classe2G = passage->GetClasseEtude(QStringLiteral("2G"), QStringLiteral("2C"));
    ASSERT_NE(classe2G, nullptr);
    EXPECT_EQ(classe2G->ClasseCode + classe2G->SousClasse, QStringLiteral("2GA"));
    // The result must come from the study row asked for and not simply be the pupil's present
    // class.
    EXPECT_NE(classe2G, passage->Classe);
    // The class code matches a study but the grid does not: both must belong to the same row for a
    // class to be returned.
    EXPECT_EQ(passage->GetClasseEtude(QStringLiteral("2G"), QStringLiteral("3G")), nullptr);
    EXPECT_EQ(passage->GetClasseEtude(QString(), QString()), nullptr);
    EXPECT_EQ(changer->GetClasseEtude(QStringLiteral("P6"), QStringLiteral("P6")), nullptr); // another year

    // A year grouped by grid keys its classes by grid.
    const auto parGrille = Load(kYear, false, true);
    const TClasse *grille =
        parGrille->GetEleveById(id)->GetClasseEtude(QStringLiteral("1G"), QStringLiteral("1C"));
    // The request is the one made on the ordinary load, but the class object found here must carry
    // the grid code.
    ASSERT_NE(grille, nullptr);
    EXPECT_EQ(grille->GrilleCode, QStringLiteral("1C"));
}

TEST_F(YearDb, PreviousSchoolOfThePupil)
{
    Exec(QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM, ADRESSE, CODE_POSTAL, LOCALITE) VALUES "
                        "(71, 'Athénée royal', 'Rue du Parc 3', '4500', 'Huy')"));
    // Each of the first four pupils stands for one situation: a school in the list, an id missing
    // from it, no INFO_ELEVE row, and an untouched row without a school. The two UPDATE statements
    // need a row to work on, so the pupils must already have one.
    const QList<int> &ids = school.studentIds;
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = 71 WHERE ELEVE_ID = %1").arg(ids[0]));
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = 72 WHERE ELEVE_ID = %1").arg(ids[1]));
    Exec(QStringLiteral("DELETE FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(ids[2]));
    const auto ecole = Load();
    const auto ecolePrecedente = ecole->GetEleveById(ids[0])->GetEcolePrecedente();
    ASSERT_NE(ecolePrecedente, nullptr);
    EXPECT_EQ(ecolePrecedente->Id, 71);
    // The fields are joined with bars so that one comparison covers all four and a value in the
    // wrong field shows.
    EXPECT_EQ(ecolePrecedente->NOM + QLatin1Char('|') + ecolePrecedente->ADRESSE + QLatin1Char('|') +
                  ecolePrecedente->CODE_POSTAL + QLatin1Char('|') + ecolePrecedente->LOCALITE,
              QStringLiteral("Athénée royal|Rue du Parc 3|4500|Huy"));
    EXPECT_EQ(ecole->GetEleveById(ids[1])->GetEcolePrecedente(), nullptr); // not in the list
    EXPECT_EQ(ecole->GetEleveById(ids[2])->GetEcolePrecedente(), nullptr); // no INFO_ELEVE row
    EXPECT_EQ(ecole->GetEleveById(ids[3])->GetEcolePrecedente(), nullptr); // none recorded
    EXPECT_EQ(TEleve(kYear).GetEcolePrecedente(), nullptr);
}

// One pupil with two responsible persons in different countries, a previous school, languages and
// a course choice, so that nearly every entry has a value of its own. The constructor stops before
// Load(), which leaves each test free to alter rows first.
class VariablesEleve : public YearDb
{
protected:
    VariablesEleve()
    {
        // Fixes today's date, which DateJour prints. The fraction 0.4 of a day is 09:36, so the
        // entry must also leave out the time.
        Clock::SetFixed(Day(2025, 3, 14) + 0.4);
        GlobalParams.DIR_NOM = QStringLiteral("Delvaux");
        GlobalParams.DIR_PRENOM = QStringLiteral("Claire");
        GlobalParams.DIR_FONCT = QStringLiteral("Directrice");
        AddClassCode(QStringLiteral("5 TQ"), QStringLiteral("INF"), 3, 5);
        // The address countries are expected as names from this list, BE as Belgique, while
        // nationality and country of birth stay codes.
        Exec(QStringLiteral("INSERT INTO LISTE_PAYS (CODE_PAYS, LIBELLE_PAYS) VALUES ('BE', 'Belgique'), "
                            "('FR', 'France')"));
        Exec(QStringLiteral("INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM, ADRESSE, CODE_POSTAL, LOCALITE) VALUES "
                            "(71, 'Athénée royal', 'Rue du Parc 3', '4500', 'Huy')"));
        id = AddPupil(QStringLiteral("Lefèvre"), QStringLiteral("Zoé"), QStringLiteral("1234"),
                      QStringLiteral("F"), QStringLiteral("09040212345"));
        Exec(QStringLiteral(
                 "UPDATE ELEVES SET NAISSANCE_DATE = '2009-04-02 00:00:00', LIEU_NAISSANCE = 'Liège', "
                 "CODE_PAYS_NAIS = 'BE', CODE_NATIONALITE = 'BE' WHERE ELEVE_ID = %1")
                 .arg(id));
        Etude e;
        e.classe = QStringLiteral("5 TQ");
        e.grille = QStringLiteral("INF");
        e.sousClasse = QStringLiteral("C");
        e.inscription = Day(2024, 8, 26);
        AddStudy(id, e);
        // ANCIENNE_ECOLE is free text in the study row and feeds AncienEtablissement. It differs
        // on purpose from school 71, which feeds the EcolePrec entries, so a mix-up of the two
        // sources would show.
        Exec(QStringLiteral("UPDATE ETUDES SET CODE_LANGUE = 'A', CODE_LANGUE_2 = 'N', CODE_RELIGION = 'M', "
                            "ANCIENNE_ECOLE = 'Collège Saint-Roch' WHERE ELEVE_ID = %1")
                 .arg(id));
        // Both civility columns are 0, yet titles are expected: Madame goes with Mère and Monsieur
        // with Père. The first address has a box number and must print "bte 2"; the second has
        // none and must end after the house number.
        Exec(QStringLiteral(
                 "INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, NUMERO, NUM_BOITE, CODE_POSTAL2, LOCALITE, "
                 "CODE_PAYS, "
                 "NOM_RESP, PRENOM_RESP, QUALITE_RESP, RESPONSABLE1_CIVILITE, RESPONSABLE2_ADRESSE, "
                 "RESPONSABLE2_NUMERO, RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE, "
                 "RESPONSABLE2_CODE_PAYS, "
                 "RESPONSABLE2_NOM, RESPONSABLE2_PRENOM, RESPONSABLE2_QUALITE, RESPONSABLE2_CIVILITE) VALUES "
                 "(%1, 'Rue Neuve', '4', '2', '4000', 'Liège', 'BE', 'Lefèvre', 'Anne', 'Mère', 0, "
                 "'Rue Longue', '9', '59000', 'Lille', 'FR', 'Martin', 'Paul', 'Père', 0)")
                 .arg(id));
        Exec(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, ECOLE_PREC_ID) VALUES (%1, 71)").arg(id));
    }

    int id = 0;
};

TEST_F(VariablesEleve, EntriesOfThePupil)
{
    const auto ecole = Load();
    TEleve *e = ecole->GetEleveById(id);
    // One entry the call must overwrite and one it does not know and must keep.
    QStringList lignes = {QStringLiteral("NomEleve=ancien"), QStringLiteral("Autre=gardé")};
    AjouteVariablesEleve(lignes, e);
    // The whole map is compared, so an entry too many fails as much as a missing one: a variable
    // added to AjouteVariablesEleve has to be added here too. Langue3 shows that an entry without
    // a value is still written, with empty text. Langue1 and Langue2 remain codes, unlike in the
    // official labels.
    const std::map<QString, QString> attendu = {
        {"Autre", "gardé"},
        {"DateJour", "14 mars 2025"},
        {"NomEleve", "LEFÈVRE"},
        {"PrenomEleve", "Zoé"},
        {"Matricule", "1234"},
        {"NumeroNational", "09040212345"},
        {"Sexe", "F"},
        {"Nationalite", "BE"},
        {"DateNaissance", "02/04/2009"},
        {"LocaliteNaissance", "Liège"},
        {"PaysNaissance", "BE"},
        {"AdresseEleve", "Rue Neuve 4 bte 2"},
        {"CodePostalEleve", "4000"},
        {"LocaliteEleve", "Liège"},
        {"PaysEleve", "Belgique"},
        {"AdresseResponsable1", "Rue Neuve 4 bte 2"},
        {"CodePostalResponsable1", "4000"},
        {"LocaliteResponsable1", "Liège"},
        {"PaysResponsable1", "Belgique"},
        {"CiviliteResponsable1", "Madame"},
        {"NomResponsable1", "Lefèvre"},
        {"PrenomResponsable1", "Anne"},
        {"CiviliteResponsable2", "Monsieur"},
        {"NomResponsable2", "Martin"},
        {"PrenomResponsable2", "Paul"},
        {"AdresseResponsable2", "Rue Longue 9"},
        {"CodePostalResponsable2", "59000"},
        {"LocaliteResponsable2", "Lille"},
        {"PaysResponsable2", "France"},
        {"AncienEtablissement", "Collège Saint-Roch"},
        {"Implantation", "CENTRE"},
        {"CodeClasse", "5 TQ"},
        {"CodeGrille", "INF"},
        {"SousClasse", "C"},
        {"DateInscription", "26/08/2024"},
        {"Langue1", "A"},
        {"Langue2", "N"},
        {"Langue3", ""},
        {"ChoixPhilosophique", "M"},
        {"Option", "Libellé INF"},
        {"TypeEnseignement", "technique de qualification"},
        {"AnneeEtude", "5e année"},
        {"AnneeScolaire", "2024 - 2025"},
        {"NomDirection", "Delvaux"},
        {"PrenomDirection", "Claire"},
        {"FonctionDirection", "Directrice"},
        {"NomEcolePrec", "Athénée royal"},
        {"AdresseEcolePrec", "Rue du Parc 3"},
        {"CPEcolePrec", "4500"},
        {"LocaliteEcolePrec", "Huy"},
    };
    EXPECT_EQ(Valeurs(lignes), attendu);
    EXPECT_EQ(lignes.first(), QStringLiteral("NomEleve=LEFÈVRE")); // set where it stood
}

TEST_F(VariablesEleve, AnAdultPupilWithoutPreviousSchool)
{
    // At the fixed date of 14 March 2025 she is 19, where the fixture's own birth date makes her
    // 15. An adult must appear as her own first responsible person.
    Exec(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = '2006-01-10 00:00:00' WHERE ELEVE_ID = %1")
             .arg(id));
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ECOLE_PREC_ID = NULL WHERE ELEVE_ID = %1").arg(id));
    // The recorded person is now a father with another surname, so the expected Lefèvre, Zoé and
    // Madame cannot come from this row: name and title must be taken from the pupil.
    Exec(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = 'Dupont', PRENOM_RESP = 'Marc', QUALITE_RESP = 'Père' "
                        "WHERE ELEVE_ID = %1")
             .arg(id));
    // Loaded after the three updates, so that the school is built from the altered rows.
    const auto ecole = Load();
    QStringList lignes;
    AjouteVariablesEleve(lignes, ecole->GetEleveById(id));
    const std::map<QString, QString> valeurs = Valeurs(lignes);
    // at() throws when the entry is missing, which fails the test instead of comparing with an
    // empty default.
    EXPECT_EQ(valeurs.at(QStringLiteral("NomResponsable1")), QStringLiteral("Lefèvre"));
    EXPECT_EQ(valeurs.at(QStringLiteral("PrenomResponsable1")), QStringLiteral("Zoé"));
    EXPECT_EQ(valeurs.at(QStringLiteral("CiviliteResponsable1")), QStringLiteral("Madame"));
    // Without a previous school these four entries are left out altogether, unlike Langue3, which
    // is written empty.
    for (const char *nom : {"NomEcolePrec", "AdresseEcolePrec", "CPEcolePrec", "LocaliteEcolePrec"})
        EXPECT_EQ(valeurs.count(QLatin1String(nom)), 0u) << nom;

    // Without a pupil nothing may be added, not even entries such as the date or the head's name
    // that do not depend on one.
    QStringList rien = {QStringLiteral("Autre=gardé")};
    AjouteVariablesEleve(rien, nullptr);
    EXPECT_EQ(rien, QStringList{QStringLiteral("Autre=gardé")});
}
