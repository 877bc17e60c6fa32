// The report variables of a printed card, against the hand-written lists of
// golden/.

#include "reportcard/tests/VariablesFixture.h"

#include "internships/Class_EpreuvesCertificatives.h"
#include "internships/Class_EvaluationsStages.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/school/Classe_Professeurs.h"
#include "reportcard/VariablesBulletin.h"

#include <QDate>
#include <functional>
#include <tuple>

using namespace BulletinsBuilder;

namespace {

// Exercises the code that turns a pupil's card into "NAME=value" report variables, and compares
// the result with golden files or short expected lists. A test usually writes database rows first,
// lets Prepare build the model, the class subjects and the card, then sets grades and remarks on
// the loaded objects before it asks for the variables. The order matters: rows describe what is
// loaded, while later changes to the objects are seen directly by the code under test. The derived
// fixtures cover the two cases this flow lacks, a study row changed after loading and a card saved
// under the school year before.
enum : int {
    kVarMaths = 9301,
    kVarGym = 9302,
    kVarInterne = 9303,
    kVarOption = 9304,
    kVarReligion = 9305,
    kVarSciences = 9306,
};

const Matiere kMaths{kVarMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}};
const Matiere kGym{kVarGym, QStringLiteral("Éducation physique"), 0, 0, {}, {}};
const Matiere kInterne{kVarInterne, QStringLiteral("Suivi interne"), 10, 0, {}, {}};
const Matiere kOption{kVarOption, QStringLiteral("Option latin"), 0, 0, {}, {}};
const Matiere kReligion{kVarReligion, QStringLiteral("Religion"), 1, 0, {}, {}};
const Matiere kSciences{kVarSciences, QStringLiteral("Sciences"), 0, 0, {}, {}};

class VariablesBulletin : public VariablesFixture
{
protected:
    // Starts from an empty list and a fresh context at each call, so nothing from an earlier call
    // can show up in the result. It reads the fixture's current eleve and carte, which Prepare or
    // a reload must have set. A test that needs a prefilled list or the list of test subjects has
    // to fill its own context instead.
    QStringList Remplit(int genre = 0, bool lettres = false) const
    {
        QStringList v;
        TContexteVariables c;
        c.Eleve = eleve;
        c.Bulletin = carte;
        c.Genre = genre;
        c.CodesLettres = lettres;
        RemplitVariablesBulletin(c, v);
        return v;
    }
};

// School, pupil, class and titulars; families with their annual figures;
// absences by period up to the last graded one; the titular comment alone
// under IMP_TITUL; the certifying tests of the particular school; and an
// empty value removing the line the list held.
TEST_F(VariablesBulletin, CommunesFamillesAbsencesEtEpreuves)
{
    Sql(QStringLiteral("UPDATE CLASSE SET ANNEE = '3e année' WHERE CLASSE_CODE = '3G'"));
    // The pupil is looked up before Prepare because the rows written below hang on this id. The
    // check on eleveId after Prepare confirms that the card was built for the same pupil.
    const int id = EleveDe(QStringLiteral("3G"));
    Sql(QStringLiteral("UPDATE GRILLE SET DESCRIPTIF = 'Générale', LIBELLE_OFFICIEL = 'Troisième générale', "
                       "PHASE = NULL, SECTEUR_PROFESS = NULL, GROUPE_PROFESS = NULL, METIER = 'Étudiant' "
                       "WHERE CLASSE_CODE = '3G' AND GRILLE_CODE = '%1'")
            .arg(GrilleDe(id)));
    Sql(QStringLiteral("UPDATE ELEVES SET NOM = 'Dupont', PRENOM = 'Léa' WHERE ELEVE_ID = %1").arg(id));
    {
        // The birth date goes in as a bound parameter, so the statement does not depend on how a
        // date literal is spelled in SQL. The block ends the query's life before the next
        // statements run.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = :d WHERE ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::EncodeDate(2010, 3, 7));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ExecSQL();
    }
    Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 1, STAGE_EFFECTUE = NULL, TITULAIRE_ID = NULL, "
                       "PHASE_SP = NULL WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
            .arg(id)
            .arg(kAnnee));
    // Two different teachers are taken from the generated school for titular and co-titular. Their
    // names are set later on the loaded objects, since only the ids are needed in the class row.
    const int titulaire = school.teacherIds.at(0);
    const int cotitulaire = school.teacherIds.at(1);
    Sql(QStringLiteral("UPDATE SOUSCLASSE SET LIBELLE = '3e A', TITULAIRE = %1, COTITULAIRE = %2, "
                       "EDUCATEUR = 'EDUC1' WHERE CLASSE_CODE = '3G' AND SOUS_CLASSE = 'A' AND ANNEE_SCOLAIRE = %3")
            .arg(titulaire)
            .arg(cotitulaire)
            .arg(kAnnee));
    Sql(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM) VALUES ('EDUC1', 'Lambert', 'Julie')"));
    // Period 1: an unjustified morning, a medical afternoon, one late
    // arrival; period 2: a medical day; period 3 (not graded): a morning.
    const int medical = ModeleJustificatif(QStringLiteral("Certificat médical"), QStringLiteral("M"), true);
    Absences(id, TDateTime::EncodeDate(2024, 10, 7), {1, 2, 3}, kAbsent, 0);
    Absences(id, TDateTime::EncodeDate(2024, 10, 8), {6, 7}, kAbsent, medical);
    Absences(id, TDateTime::EncodeDate(2024, 10, 9), {1}, kRetard, 0);
    Absences(id, TDateTime::EncodeDate(2025, 2, 3), {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent, medical);
    Absences(id, TDateTime::EncodeDate(2025, 5, 5), {1, 2, 3}, kAbsent, 0);
    {
        // These tests are saved before Prepare loads the year. The rows differ on purpose: one has
        // a result alone, one a result with a remark, and one has the number 0.
        TEpreuvesCertificatives epreuves(id, kAnnee);
        const struct
        {
            int numero;
            const char *resultat;
            const char *remarque;
        } lignes[] = {{1, "V", ""}, {2, "NVJ", "Absent"}, {0, "V", ""}};
        for (const auto &l : lignes) {
            auto *e = new TEpreuveCertificative;
            e->MATIERE_ID = kVarMaths;
            e->NUM_EPREUVE = l.numero;
            e->RESULTAT = QString::fromLatin1(l.resultat);
            e->REMARQUE = QString::fromUtf8(l.remarque);
            epreuves.Add(e);
        }
        // Stops here if the rows could not be written; otherwise the failure would surface much
        // later as a confusing difference from the golden file.
        ASSERT_TRUE(epreuves.Save());
    }
    GlobalParams.COLORECHEC = 255;
    GlobalParams.NOM_OFFIC = QStringLiteral("Athénée Royal de Namur");
    GlobalParams.ADRS_ECOLE = QStringLiteral("Rue du Lycée 1");
    GlobalParams.CP_ECOLE = QStringLiteral("5000");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    GlobalParams.TEL_ECOLE = QStringLiteral("081/11.22.33");
    GlobalParams.COMM_BULLE = QStringLiteral("Bonnes vacances");
    GlobalParams.IMP_TITUL = true;
    GlobalParams.COTE_EDU = 20;
    GlobalParams.NO_EXA_DEC = 2025;
    GlobalParams.NomOfficielParticulier2 = true;

    // The last list gives the types of the subjects by position: kMaths has 0, kGym 1 and kInterne
    // 0. A subject added to one list needs its entry in the other.
    Prepare(QStringLiteral("3G"), {390, QStringLiteral("Secondaire"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths, kGym, kInterne}, {0, 1, 0});
    ASSERT_EQ(eleveId, id);
    // Names are replaced on the loaded teachers, after Prepare, so the golden text does not depend
    // on the generated ones. Deduction turns the literals into const char*, which gives both
    // tuples the same type whatever the length of the names; a braced list in a range loop needs
    // that.
    for (auto [prof, nom, prenom] : {std::tuple{titulaire, "Durand", "Paul"}, std::tuple{cotitulaire, "Martin", "Anne"}}) {
        TProfesseur *p = ecole->Professeurs->FindById(prof);
        ASSERT_NE(p, nullptr);
        p->NOM = QString::fromLatin1(nom);
        p->PRENOM = QString::fromLatin1(prenom);
        p->CODE_TITRE = 0;
    }
    // One grade per period, in period order. The null string leaves period 3 without a grade,
    // which makes period 2 the last graded one and so keeps the May absence out of the expected
    // figures.
    Cotes(kVarMaths, {QStringLiteral("14"), QStringLiteral("8"), QString()});
    Cotes(kVarGym, {QStringLiteral("15"), QStringLiteral("12"), QString()});
    Ligne(1, kVarMaths)->COTE_COMPORTEMENT = QStringLiteral("7");
    Ligne(2, kVarMaths)->COTE_COMPORTEMENT = QStringLiteral("4");
    Ligne(2, kVarMaths)->SetRemarques(QStringLiteral("Doit travailler"));
    Periode(1)->COTE_EDUCATEUR = QStringLiteral("16");
    Periode(1)->REMARQUES_EDUCATEUR = QStringLiteral("Calme");
    Periode(1)->SetCommentaireTitulaire(QStringLiteral("Bon début"));
    Periode(2)->SetCommentaireTitulaire(QStringLiteral("Trimestre difficile"));
    Periode(2)->REMCOMPETDISCIPLINE = QStringLiteral("Attentive");
    Periode(2)->ENGAGEMENT = QStringLiteral("Délégué de classe");

    // Both old lines name period 3, which has neither a grade nor a titular comment, so filling
    // the list has to take them out again. Remplit cannot serve here because it starts from an
    // empty list.
    QStringList v{QStringLiteral("M1P3CM=ancienne"), QStringLiteral("REMMATP3=ancienne")};
    TContexteVariables c;
    c.Eleve = eleve;
    c.Bulletin = carte;
    RemplitVariablesBulletin(c, v);
    CompareAuFichier(v, "communes_390.txt");
}

// Module results of a modular card: percentages with their band (70, 50 and
// 30 are the lower bounds), daily work, the month obtained, failures,
// not-graded codes, letters under the window's switch, and the columns
// beyond the subject's modules.
TEST_F(VariablesBulletin, ModulesPourcentagesEtBandes)
{
    // One more than the highest module number used below, which is 3, so there is a column for
    // which the subject has no module.
    GlobalParams.MODUL_MAX = 4;
    Prepare(QStringLiteral("3G"), {391, QStringLiteral("Modulaire"), 8, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths, kSciences}, {0, 0});
    for (int m : {kVarMaths, kVarSciences})
        Ligne(1, m)->MatiereClasse->SEUIL = 3;
    struct Resultat
    {
        int matiere, numero;
        const char *pourcentage;
        const char *journalier;
        QDate obtenu;
    };
    // The values sit on and just under the band limits: 70, 50 and 30 belong to the band they
    // open, while 69.9, 49,5 and 29,9 fall into the one below. They also mix the decimal comma
    // with the decimal point, and "NC" with "nc", so both spellings are read.
    const Resultat resultats[] = {
        {kVarMaths, 1, "70", "", QDate(2024, 10, 15)},
        {kVarMaths, 2, "49,5", "30", QDate(2024, 11, 5)},
        {kVarMaths, 3, "NC", "nc", QDate()},
        {kVarSciences, 1, "50", "", QDate()},
        {kVarSciences, 2, "30", "69.9", QDate()},
        {kVarSciences, 3, "29,9", "", QDate(2025, 1, 20)},
    };
    for (const Resultat &r : resultats) {
        auto *module = new TBulletinEleveMatiereModule;
        module->MODULE_NUM = r.numero;
        module->POURCENTAGE = QString::fromLatin1(r.pourcentage);
        module->TRAVAIL_JOURNALIER = QString::fromLatin1(r.journalier);
        // A null QDate becomes a default TDateTime, which stands for a module without a date of
        // obtaining.
        module->DATE_OBT = r.obtenu.isValid() ? TDateTime::FromDate(r.obtenu) : TDateTime();
        Ligne(1, r.matiere)->GetModules()->Add(module);
    }
    // Keeps the golden file to the module variables; the general ones of the school and the pupil
    // are compared in the first test.
    const QRegularExpression modules(QStringLiteral("^(MATM|PROM|M\\d+M\\d+)"));
    CompareAuFichier(Remplit(), "modules_391.txt", modules);

    // Letters under the window's switch: the letter with its colour; a
    // number keeps its band; another text is printed as it is.
    TBulletinEleveMatiereModules *sciences = Ligne(1, kVarSciences)->GetModules();
    // The module objects are changed in place, so the next call sees the new texts without a
    // reload. Module 2 keeps its number and is left out of the pattern below.
    sciences->GetByNum(1)->POURCENTAGE = QStringLiteral("b");
    sciences->GetByNum(3)->POURCENTAGE = QStringLiteral("TB");
    const QStringList v = Remplit(0, true);
    const QRegularExpression science(QStringLiteral("^M2M[13](PC|COLOR|BIL)$"));
    // Rendu matches the pattern against the variable's name, which is why the pattern can end in $
    // while the results carry "=value". Sciences is the second subject, hence M2. The letter is
    // printed as typed, "b", with a colour; "TB" gets its text alone, and the absence of a BIL
    // line is part of the check.
    EXPECT_EQ(Rendu(v, science), (QStringList{QStringLiteral("M2M1COLOR=2"), QStringLiteral("M2M1PC=b"),
                                              QStringLiteral("M2M3PC=TB")}));
    // Without the switch a text that is no number prints nothing.
    EXPECT_EQ(Rendu(Remplit(0, false), science), QStringList{});
}

// The internship grades per period and criterion and the qualification
// evaluations of the models that print them.
TEST_F(VariablesBulletin, StagesEtQualifications)
{
    const int id = EleveDe(QStringLiteral("5G"));
    {
        TEvaluationsStages stages(id, kAnnee);
        // Criterion 2 is skipped and period 4 lies beyond the three periods of the card, so the
        // numbers in the variable names cannot be mistaken for mere positions in the list.
        const struct
        {
            int periode, critere;
            const char *cote;
        } lignes[] = {{1, 1, "TB"}, {1, 3, "S"}, {2, 1, "B"}, {4, 1, "I"}};
        for (const auto &l : lignes) {
            auto *e = new TEvaluationStage;
            e->PERIODE_NUM = l.periode;
            e->TYPE_EVALUATION_ID = l.critere;
            e->COTE = QString::fromLatin1(l.cote);
            stages.Add(e);
        }
        ASSERT_TRUE(stages.Save());
        TEvaluationsQualifications qualifications(id, kAnnee);
        // The first evaluation has no remediation grade; the second failed with "NA" and then has
        // "A" as its remediation, so both forms of the result are covered.
        const struct
        {
            int numero;
            const char *cote;
            const char *remediation;
        } evaluations[] = {{1, "A", ""}, {2, "NA", "A"}};
        for (const auto &e : evaluations) {
            auto *q = new TEvaluationQualification;
            q->EVALUATION_NUM = e.numero;
            q->COTE = QString::fromLatin1(e.cote);
            q->COTE_REMEDIATION = QString::fromLatin1(e.remediation);
            qualifications.Add(q);
        }
        ASSERT_TRUE(qualifications.Save());
    }
    Prepare(QStringLiteral("5G"), {510, QStringLiteral("Qualification"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths}, {0});
    ASSERT_EQ(eleveId, id);
    // The filter leaves the internship grades, named by period and criterion, and the names that
    // begin with EIRESU.
    CompareAuFichier(Remplit(), "stages_510.txt", QRegularExpression(QStringLiteral("^(P\\d+ES\\d+|EIRESU)")));
}

// A review card: the names pass of the first period, then every period and
// the annual percentage.
TEST_F(VariablesBulletin, PeriodesEtBilansDuTypeCinq)
{
    const int id = EleveDe(QStringLiteral("3G"));
    // Written before Prepare, since the religion code is read from the study row when the pupil is
    // loaded.
    Sql(QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = 'D' WHERE ELEVE_ID = %1").arg(id));
    QList<PeriodeModele> periodes = TroisPeriodes(kAnnee);
    // Type 2 turns the third period into a review, whose grade counts against MAX_BILAN instead of
    // MAX_PERIODE: the 30 given to maths below is out of 40, not out of 20.
    periodes[2].typePeriode = 2;
    Prepare(QStringLiteral("3G"), {392, QStringLiteral("Bilans"), 5, periodes, {}, false, false, {}},
            {kMaths, kGym, kReligion}, {0, 1, 0});
    const struct
    {
        int matiere, periode, bilan, bilan2;
    } maxima[] = {{kVarMaths, 20, 40, 0}, {kVarGym, 10, 0, 0}, {kVarReligion, 20, 0, 0}};
    for (const auto &m : maxima) {
        // The maxima are set through the line of period 1 but hold for the class subject as a
        // whole; the percentages expected for periods 2 and 3 rest on them too.
        TMatiereClasse *mc = Ligne(1, m.matiere)->MatiereClasse;
        mc->MAX_PERIODE = m.periode;
        mc->MAX_BILAN = m.bilan;
        mc->MAX_BILAN2 = m.bilan2;
    }
    Cotes(kVarMaths, {QStringLiteral("15"), QStringLiteral("ABS"), QStringLiteral("30")});
    Cotes(kVarGym, {QStringLiteral("8"), QStringLiteral("6"), QString()});
    Cotes(kVarReligion, {QStringLiteral("12"), QString(), QString()});
    Ligne(1, kVarMaths)->SetRemarques(QStringLiteral("Bien"));
    Periode(3)->SetCommentaireTitulaire(QStringLiteral("Fin d'année"));

    QStringList v;
    // Only period 1 is passed, with the flag that asks for the names. The annual percentage is
    // added to the same list afterwards, so one golden file covers both calls.
    AjouteVariablesPeriodeBilan(Periode(1), v, true);
    SetPourcentageTotalAnnuel(carte, v);
    CompareAuFichier(v, "bilans_392.txt");

    // Through the printing, the review variables replace the period ones.
    const QStringList tout = Remplit();
    // Period 1 adds 15, 8 and 12 to 35 out of 20 + 10 + 20 = 50, which is 70%. In period 2 the
    // "ABS" in maths and the empty religion grade leave the maximum as well as the total, so 6 out
    // of 10 gives 60%. The review counts maths alone, 30 out of 40, or 75%.
    EXPECT_EQ(Rendu(tout, QRegularExpression(QStringLiteral("^(COTETOTP|POURCENTP)\\d$"))),
              (QStringList{QStringLiteral("COTETOTP1=35"), QStringLiteral("COTETOTP2=6"), QStringLiteral("COTETOTP3=30"),
                           QStringLiteral("POURCENTP1=70%"), QStringLiteral("POURCENTP2=60%"),
                           QStringLiteral("POURCENTP3=75%")}));
    // Searches the joined text rather than the names, so a longer name that ends in DATEP1 would
    // fail the check too.
    EXPECT_FALSE(tout.join(QLatin1Char('\n')).contains(QStringLiteral("DATEP1=")));
}

// The first year of the first degree: slots from 1, remark lines and the
// titular comment in the period remarks, dated comments.
TEST_F(VariablesBulletin, PremierDegrePremiereAnnee)
{
    GlobalParams.COTE_EDU = 20;
    Prepare(QStringLiteral("1G"), {300, QStringLiteral("Premier degré"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths, kGym, kInterne}, {0, 1, 0});
    // The level decides where the slots begin: a first year fills them from 1, a second year of
    // the first degree from 5. The golden file is meaningful only for level 1, hence the stop.
    ASSERT_EQ(eleve->GetEtude().NIVEAU, 1);
    Cotes(kVarMaths, {QStringLiteral("12"), QStringLiteral("9"), QString()});
    Cotes(kVarGym, {QStringLiteral("14"), QString(), QString()});
    Cotes(kVarInterne, {QStringLiteral("3"), QStringLiteral("3"), QString()});
    Ligne(1, kVarMaths)->COTE_COMPORTEMENT = QStringLiteral("6");
    Ligne(2, kVarMaths)->SetRemarques(QStringLiteral("Revoir les fractions"));
    // As its text says, this remark must not reach the print. It is there so that the comparison
    // fails if remarks of kInterne, the subject with 10 in its third field, start to appear.
    Ligne(2, kVarInterne)->SetRemarques(QStringLiteral("Jamais imprimé"));
    Periode(1)->SetCommentaireTitulaire(QStringLiteral("Bon trimestre"));
    Periode(1)->REMARQUES_EDUCATEUR = QStringLiteral("Bavard");

    QStringList v;
    // The last argument is the kind of print, the same value the context carries as Genre; 0 is
    // the plain case.
    AjouteVariablesPremierDegre(carte, v, 0);
    CompareAuFichier(v, "premier_degre_300.txt");
}

// The upper degrees: year labels, three passes of subject lines, periods of
// type 4 left out, the titular comment alone under IMP_TITUL.
TEST_F(VariablesBulletin, DegreSuperieur)
{
    GlobalParams.IMP_TITUL = true;
    QList<PeriodeModele> periodes = TroisPeriodes(kAnnee);
    // The second period gets type 4 and still receives a grade, the 17 in maths below. If such
    // periods were no longer left out, that 17 would turn up in the comparison.
    periodes[1].typePeriode = 4;
    Prepare(QStringLiteral("5G"), {313, QStringLiteral("Degré supérieur"), 0, periodes, {}, false, false, {}},
            {kMaths, kOption, kGym}, {0, 6, 1});
    ASSERT_EQ(eleve->GetEtude().NIVEAU, 5);
    Cotes(kVarMaths, {QStringLiteral("11"), QStringLiteral("17"), QStringLiteral("13")});
    Cotes(kVarOption, {QStringLiteral("16"), QString(), QString()});
    Cotes(kVarGym, {QStringLiteral("9"), QString(), QString()});
    Ligne(1, kVarMaths)->COTE_COMPORTEMENT = QStringLiteral("3");
    Ligne(1, kVarGym)->SetRemarques(QStringLiteral("Effort"));
    Periode(3)->SetCommentaireTitulaire(QStringLiteral("Bonne fin"));

    QStringList v;
    AjouteVariablesDegreSuperieur(carte, v);
    CompareAuFichier(v, "degre_superieur_313.txt");
}

// A second year without the first year's card: the labels come from the
// current year and only the current slots (from 6) are set.
TEST_F(VariablesBulletin, DegreSuperieurSansBulletinPrecedent)
{
    Prepare(QStringLiteral("6G"), {313, QStringLiteral("Degré supérieur"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths}, {0});
    ASSERT_EQ(eleve->GetEtude().NIVEAU, 6);
    Cotes(kVarMaths, {QStringLiteral("11"), QString(), QString()});
    QStringList v;
    AjouteVariablesDegreSuperieur(carte, v);
    // The earlier school year shows as 2023 and 2024 and the current one starts at 2024, even
    // though no earlier card exists. Slots 1 to 5 are kept for the first year, so period 1 lands
    // in slot 6. The pattern has no end anchor, so a stray line for maths in a lower slot would be
    // caught.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^(ANNEE|M1P)"))),
              (QStringList{QStringLiteral("ANNEE1=2023"), QStringLiteral("ANNEE1b=2024"), QStringLiteral("ANNEE2=2024"),
                           QStringLiteral("M1P6CM=11")}));
}

// Models 376 and 377 need the year of formation in the degree.
TEST_F(VariablesBulletin, AnneeDeFormationManquanteArreteLImpression)
{
    Prepare(QStringLiteral("5G"), {376, QStringLiteral("CEFA"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths}, {0});
    // A try block takes the place of EXPECT_THROW because the message itself has to be read.
    // Reaching the line after Remplit means that no exception came, which is reported as a
    // failure.
    try {
        Remplit();
        ADD_FAILURE() << "no stop";
    } catch (const EArretImpression &e) {
        // Only the start and the end of the message are compared; the class text between them is
        // left open. The pupil's name is read from the object because this test does not fix it in
        // the database.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("L'année de formation dans le degré n'est pas définie pour "
                                                          "l'élève ") +
                                           eleve->GetNomPrenom() + QStringLiteral(" : Classe ")));
        EXPECT_TRUE(e.Message().endsWith(
            QStringLiteral("\r\nVeuillez définir cette année dans la fiche signalétique de l'élève.")));
    }
}

} // namespace

namespace {

// Adds a reload to the common fixture, for tests that change the study row by SQL once the year is
// in memory. The loaded pupil would otherwise keep the old result, restrictions and internship
// code.
class VariablesDecision : public VariablesBulletin
{
protected:
    // The year read again with the study row as the test wrote it; the card
    // is the one saved.
    void Relit()
    {
        // The card comes from the pupil and the pupil from the school year, so both pointers are
        // cleared before the year that leads to them is destroyed. If the reload stops halfway
        // they are null instead of dangling.
        carte = nullptr;
        eleve = nullptr;
        // The explicit reset destroys the old year before the new one is built. A plain assignment
        // would construct the new year first, and both would exist for a moment.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                         false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_NE(eleve, nullptr);
        carte = eleve->GetBulletin();
        ASSERT_NE(carte, nullptr);
    }
};

// The decision text by the study row's result, the adjourned subjects or the
// restrictions, and the internship flags from the fourth year on.
TEST_F(VariablesDecision, ReussiteAjourneEtStages)
{
    Prepare(QStringLiteral("5G"), {393, QStringLiteral("Décision"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths, kSciences}, {0, 0});
    // The name is stored as "Petit" and expected as "PETIT" in the decision text, while the first
    // name keeps its case.
    Sql(QStringLiteral("UPDATE ELEVES SET NOM = 'Petit', PRENOM = 'Tom' WHERE ELEVE_ID = %1").arg(eleveId));
    const QString debut = QStringLiteral("Le conseil de classe décide que PETIT Tom");
    struct Cas
    {
        int resultat;
        const char *restrictions;
        int stage;
        QStringList attendu;
    };
    // Both subjects are adjourned in every case, so the result alone decides what is printed.
    // Result 2 puts the restrictions in AJOURNE, result 3 the adjourned subjects joined by a
    // comma, and result 4 prints the decision without AJOURNE. Stage 1 gives the OUI flags, 2 the
    // NON flags and 0 none; the last case prints nothing at all.
    const Cas cas[] = {
        {2, "Sciences", 1,
         {QStringLiteral("AJOURNE=Sciences"),
          QStringLiteral("REUSSITE=") + debut +
              QStringLiteral(" est admis(e) dans la classe supérieure sauf pour le(s) type(s) d'enseignement(s) suivant:"),
          QStringLiteral("STAGE5OUI=1"), QStringLiteral("STAGEOUI=1")}},
        {3, "", 2,
         {QStringLiteral("AJOURNE=Mathématiques, Sciences"),
          QStringLiteral("REUSSITE=") + debut +
              QStringLiteral(" est ajourné(e) et doit, pour être admis(e) dans la classe supérieure, réussir, en "
                             "septembre, un examen portant sur les compétences essentielles dans la (les) "
                             "discipline(s) suivantes(s) :"),
          QStringLiteral("STAGE5NON=1"), QStringLiteral("STAGENON=1")}},
        {4, "", 0,
         {QStringLiteral("REUSSITE=") + debut +
          QStringLiteral(" n'a pas terminé l'année avec fruit (attestation d'orientation C)")}},
        {0, "", 0, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.resultat));
        // Chained arg calls fill the lowest marker still left, so their order has to follow the
        // numbers in the text. A stage of 0 is written as NULL, the state of a pupil for whom
        // nothing was recorded.
        Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = %1, RESTRICTIONS = '%2', STAGE_EFFECTUE = %3 "
                           "WHERE ELEVE_ID = %4 AND ANNEE_SCOLAIRE = %5")
                .arg(c.resultat)
                .arg(QString::fromUtf8(c.restrictions))
                .arg(c.stage ? QString::number(c.stage) : QStringLiteral("NULL"))
                .arg(eleveId)
                .arg(kAnnee));
        Relit();
        // Has to follow Relit, which replaces the card and its lines; a flag set before it would
        // be lost with the old objects.
        Ligne(1, kVarMaths)->AJOURNE = true;
        Ligne(1, kVarSciences)->AJOURNE = true;
        EXPECT_EQ(Rendu(Remplit(), QRegularExpression(QStringLiteral("^(REUSSITE|AJOURNE|STAGE)"))), c.attendu);
    }
}

// First-degree model 100 in a class of level 1: the kind 0 prints four
// periods, the others every one; "O" and "N" print "Oui" and "Non", and an
// empty grade of a period of type 5 "Non" once the period before has one.
TEST_F(VariablesBulletin, PremierDegreModele100OuiNon)
{
    // The fifth period spells out its last two fields because its type, 5, comes after the 20. The
    // others rely on the defaults, and the expected "/20" shows that they have the same maximum.
    const QList<PeriodeModele> periodes{
        {1, QStringLiteral("Octobre"), QDate(2024, 9, 1), QDate(2024, 10, 31)},
        {2, QStringLiteral("Décembre"), QDate(2024, 11, 1), QDate(2024, 12, 20)},
        {3, QStringLiteral("Mars"), QDate(2025, 1, 6), QDate(2025, 3, 31)},
        {4, QStringLiteral("Mai"), QDate(2025, 4, 15), QDate(2025, 5, 31)},
        {5, QStringLiteral("Juin"), QDate(2025, 6, 1), QDate(2025, 6, 30), 20, 5},
    };
    Prepare(QStringLiteral("1G"), {100, QStringLiteral("Premier degré"), 0, periodes, {}, false, false, {}}, {kMaths},
            {0});
    // The fifth grade is empty while the fourth is 15, which is the condition for printing "Non"
    // in a period of type 5.
    Cotes(kVarMaths, {QStringLiteral("O"), QStringLiteral("N"), QStringLiteral("12"), QStringLiteral("15"), QString()});
    const QRegularExpression marques(QStringLiteral("^(M1P\\dCM|P\\dCM)$"));
    const QStringList quatre{QStringLiteral("M1P1CM=Oui"), QStringLiteral("M1P2CM=Non"), QStringLiteral("M1P3CM=12"),
                             QStringLiteral("M1P4CM=15"),  QStringLiteral("P1CM=/20"),   QStringLiteral("P2CM=/20"),
                             QStringLiteral("P3CM=/20"),   QStringLiteral("P4CM=/20")};
    struct Cas
    {
        int genre;
        QStringList attendu;
    };
    // Kind 0 stops at the fourth period. Kinds 1 and 3 add the fifth, with "Non" in place of the
    // empty grade and its own maximum.
    const Cas cas[] = {{0, quatre},
                       {1, quatre + QStringList{QStringLiteral("M1P5CM=Non"), QStringLiteral("P5CM=/20")}},
                       {3, quatre + QStringList{QStringLiteral("M1P5CM=Non"), QStringLiteral("P5CM=/20")}}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.genre));
        QStringList v;
        AjouteVariablesPremierDegre(carte, v, c.genre);
        // Rendu gives its lines in string order, whereas appending to the common list puts M1P5CM
        // after P4CM. The copy is sorted because the case itself is const.
        QStringList attendu = c.attendu;
        attendu.sort();
        EXPECT_EQ(Rendu(v, marques), attendu);
    }
}

// A second year of the first degree without the first year's card: only
// the current slots, from 5.
TEST_F(VariablesBulletin, PremierDegreDeuxiemeAnneeSansBulletinPrecedent)
{
    Prepare(QStringLiteral("2G"), {300, QStringLiteral("Premier degré"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths}, {0});
    ASSERT_EQ(eleve->GetEtude().NIVEAU, 2);
    Cotes(kVarMaths, {QStringLiteral("13"), QStringLiteral("7"), QString()});
    QStringList v;
    AjouteVariablesPremierDegre(carte, v, 0);
    // Periods 1 and 2 move to slots 5 and 6. Out of 20, the 7 is a failure and brings the extra
    // Echec line, while 13 does not. The ungraded third period prints no grade, yet its maximum
    // still appears as P7CM.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^M1P\\d+CM"))),
              (QStringList{QStringLiteral("M1P5CM=13"), QStringLiteral("M1P6CM=7"), QStringLiteral("M1P6CMEchec=1")}));
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^P\\d+CM$"))),
              (QStringList{QStringLiteral("P5CM=/20"), QStringLiteral("P6CM=/20"), QStringLiteral("P7CM=/20")}));
}

} // namespace

namespace {

// The pupil's first year written under the year before: his study row in
// `classePrecedente`, its class subjects and his card of the same model,
// graded as given and saved.
class VariablesDeuxAns : public VariablesBulletin
{
protected:
    // Leaves a saved first-year card in the database for the code under test to find. It copies
    // the current study row into the year before, adds that year's class subjects and model, opens
    // the year, creates the card and lets the callback grade it before saving. Call it before
    // Prepare. The matieres and types lists are read by the same index and must have the same
    // length.
    void AnneePrecedente(int id, const QString &classePrecedente, const BulletinsBuilder::Modele &modele,
                         const QList<BulletinsBuilder::Matiere> &matieres, const QList<int> &types,
                         const std::function<void(TBulletinEleve *)> &note)
    {
        const int annee = kAnnee - 1;
        // Another pupil, already in the earlier class, serves only to find a grid code that is
        // valid for it.
        const int autre = EleveDe(classePrecedente);
        const QString grillePrecedente = GrilleDe(autre);
        QStringList colonnes, valeurs;
        // The copy is driven by the schema, so a column added to ETUDES follows without a change
        // here. Four columns get new values; the rest select themselves. The shift of ETUDE_ID
        // keeps the new key apart from that of the source row, which stays in place.
        for (const ColumnDef &c : Schema::FindTable(QStringLiteral("ETUDES"))->columns) {
            colonnes << c.name;
            if (c.name == QLatin1String("ETUDE_ID"))
                valeurs << QStringLiteral("ETUDE_ID + 100000");
            else if (c.name == QLatin1String("ANNEE_SCOLAIRE"))
                valeurs << QString::number(annee);
            else if (c.name == QLatin1String("CLASSE_CODE"))
                valeurs << QLatin1Char('\'') + classePrecedente + QLatin1Char('\'');
            else if (c.name == QLatin1String("GRILLE_CODE"))
                valeurs << QLatin1Char('\'') + grillePrecedente + QLatin1Char('\'');
            else
                valeurs << c.name;
        }
        Sql(QStringLiteral("INSERT INTO ETUDES (%1) SELECT %2 FROM ETUDES WHERE ELEVE_ID = %3 AND ANNEE_SCOLAIRE = %4")
                .arg(colonnes.join(QLatin1Char(',')), valeurs.join(QLatin1Char(',')))
                .arg(id)
                .arg(kAnnee));
        QList<BulletinsBuilder::MatiereClasse> lignes;
        for (int i = 0; i < matieres.size(); ++i) {
            BulletinsBuilder::InsereMatiere(matieres.at(i));
            // The id of the class subject is derived from that of the subject: maths, 9301,
            // becomes 10301. The rank follows the position in the list, starting at 1, and so
            // decides which subject is M1.
            lignes.append({matieres.at(i).id + 1000, matieres.at(i).id, i + 1, types.at(i), 0, 0, false});
        }
        BulletinsBuilder::InsereMatieresClasse(classePrecedente, grillePrecedente, annee, lignes);
        BulletinsBuilder::InsereModele(modele);
        // A second school year, opened beside the fixture's own and destroyed at the end of the
        // method. The pupil and card obtained from it must not be kept; what remains is what was
        // saved.
        TEcole avant(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt, true);
        TEleve *e = avant.GetEleveById(id);
        ASSERT_NE(e, nullptr);
        TClassesBulletins *definitions = avant.GetClassesBulletins();
        // The class and grid get their card definition from the model just inserted, and it is
        // saved before the card is created.
        definitions->CreeDepuisModele(classePrecedente, grillePrecedente,
                                      avant.GetModelesBulletins()->FindById(modele.id));
        ASSERT_TRUE(definitions->Save());
        TBulletinEleve *premiere = e->CreeBulletin();
        ASSERT_NE(premiere, nullptr);
        // The callback changes objects in memory; the grades reach the database through the
        // SaveAll that follows, so nothing may be set on the card after it.
        note(premiere);
        premiere->GetPeriodes()->SaveAll();
    }
};

// A second year of the first degree: the first year's three periods in
// slots 1 to 3 with their titular comment, the current year's from slot 5.
TEST_F(VariablesDeuxAns, PremierDegreDeuxiemeAnnee)
{
    const int id = EleveDe(QStringLiteral("2G"));
    const BulletinsBuilder::Modele modele{300, QStringLiteral("Premier degré"), 0, TroisPeriodes(kAnnee), {}, false,
                                          false, {}};
    AnneePrecedente(id, QStringLiteral("1G"), modele, {kMaths, kGym}, {0, 1}, [](TBulletinEleve *b) {
        const QStringList cotes{QStringLiteral("16"), QStringLiteral("7"), QStringLiteral("11")};
        for (int p = 1; p <= 3; ++p) {
            TBulletinEleveMatiere *l = b->GetPeriodes()->GetByNum(p)->GetMatieres()->GetByMatiere(kVarMaths);
            ASSERT_NE(l, nullptr);
            l->COTE = cotes.at(p - 1);
            b->GetPeriodes()->GetByNum(p)->GetMatieres()->Add(l);
        }
        TBulletinElevePeriode *premiere = b->GetPeriodes()->GetByNum(1);
        premiere->SetCommentaireTitulaire(QStringLiteral("Très bien"));
        b->GetPeriodes()->Add(premiere);
    });
    // The model was already inserted by AnneePrecedente, and the final true goes with that: the
    // tests that pass it have written the model themselves beforehand.
    Prepare(QStringLiteral("2G"), modele, {kMaths, kGym}, {0, 1}, true);
    ASSERT_EQ(eleveId, id);
    ASSERT_EQ(eleve->GetEtude().NIVEAU, 2);
    Cotes(kVarMaths, {QStringLiteral("13"), QString(), QString()});
    QStringList v;
    AjouteVariablesPremierDegre(carte, v, 0);
    // The first year's 16, 7 and 11 fill slots 1 to 3, with a failure mark for the 7. Slot 4 has
    // neither grade nor maximum because that card has three periods. The current year's 13 goes to
    // slot 5, and its three maxima to slots 5 to 7.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^(M1P\\d+CM|M1P\\d+CMEchec|P\\d+CM|REMMATP\\d+)$"))),
              (QStringList{QStringLiteral("M1P1CM=16"), QStringLiteral("M1P2CM=7"), QStringLiteral("M1P2CMEchec=1"),
                           QStringLiteral("M1P3CM=11"), QStringLiteral("M1P5CM=13"), QStringLiteral("P1CM=/20"),
                           QStringLiteral("P2CM=/20"), QStringLiteral("P3CM=/20"), QStringLiteral("P5CM=/20"),
                           QStringLiteral("P6CM=/20"), QStringLiteral("P7CM=/20"),
                           QStringLiteral("REMMATP1=Commentaires du titulaire : Très bien")}));
    // The dated comments: the first year's part, CR LF, the current part.
    EXPECT_TRUE(Rendu(v, QRegularExpression(QStringLiteral("^ALLCOMMENTAIRESDATES$")))
                    .value(0)
                    .endsWith(QStringLiteral(" : Très bien\\r\\n\\r\\n\\r\\n")));
}

// Model 325 in a second year: the first year's card (model 324, five
// periods) fills slots 1 to 4, each slot from the period its school's shift
// picks; the particular schools shift at the fourth slot only.
TEST_F(VariablesDeuxAns, PremierDegre325DecalageParEcole)
{
    // Builds consecutive periods of two months from 1 September, each ending the day before the
    // next begins. Period 1 runs to 31 October; period 5 starts eight months later, on 1 May, and
    // ends on 30 June of the following calendar year.
    const auto periodes = [](int annee, int nombre) {
        QList<BulletinsBuilder::PeriodeModele> liste;
        for (int p = 1; p <= nombre; ++p) {
            BulletinsBuilder::PeriodeModele periode;
            periode.numero = p;
            periode.libelle = QStringLiteral("Période %1").arg(p);
            periode.debut = QDate(annee, 9, 1).addMonths(2 * (p - 1));
            periode.fin = QDate(annee, 9, 1).addMonths(2 * p).addDays(-1);
            liste << periode;
        }
        return liste;
    };
    const int id = EleveDe(QStringLiteral("2G"));
    const BulletinsBuilder::Modele avant{324, QStringLiteral("Premier degré 324"), 0, periodes(kAnnee - 1, 5), {},
                                         false, false, {}};
    AnneePrecedente(id, QStringLiteral("1G"), avant, {kMaths}, {0}, [](TBulletinEleve *b) {
        for (int p = 1; p <= 5; ++p) {
            TBulletinEleveMatiere *l = b->GetPeriodes()->GetByNum(p)->GetMatieres()->GetByMatiere(kVarMaths);
            ASSERT_NE(l, nullptr);
            // The grades run from 11 to 15, so a printed value tells which period it came from: a
            // 13 in any slot was taken from period 3.
            l->COTE = QString::number(10 + p);
            b->GetPeriodes()->GetByNum(p)->GetMatieres()->Add(l);
        }
    });
    const BulletinsBuilder::Modele modele{325, QStringLiteral("Premier degré 325"), 0, periodes(kAnnee, 4), {},
                                          false, false, {}};
    // AnneePrecedente inserted model 324 only. Model 325 has to be written here, since Prepare is
    // called with true below.
    BulletinsBuilder::InsereModele(modele);
    Prepare(QStringLiteral("2G"), modele, {kMaths}, {0}, true);
    ASSERT_EQ(eleveId, id);
    ASSERT_EQ(eleve->GetEtude().NIVEAU, 2);
    // Gives the school a number that the settings written in the loop can match.
    GlobalParams.FASE = QStringLiteral("5123");
    const struct
    {
        int ecole; // the particular school's rank, 0 for none
        const char *fichier;
    } cas[] = {{0, "premier_degre_325_decalage.txt"},
               {1, "premier_degre_325_ecole1.txt"},
               {2, "premier_degre_325_ecole2.txt"},
               {3, "premier_degre_325_ecole3.txt"}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.fichier);
        // Clears the whole group before each case, so the rank set by the previous one cannot
        // still apply; case 0 then runs with no particular school at all.
        QSettings().remove(QStringLiteral("Deploiement"));
        if (c.ecole > 0)
            QSettings().setValue(QStringLiteral("Deploiement/FaseParticulier%1").arg(c.ecole), GlobalParams.FASE);
        QStringList v;
        AjouteVariablesPremierDegre(carte, v, 0);
        CompareAuFichier(v, c.fichier, QRegularExpression(QStringLiteral("^(M1P[1-4]CM|P[1-4]CM)$")));
    }
}

// A second year of an upper degree: the first year's labels and periods in
// slots 1 to 5, the current ones from 6.
TEST_F(VariablesDeuxAns, DegreSuperieurDeuxiemeAnnee)
{
    const int id = EleveDe(QStringLiteral("4G"));
    const BulletinsBuilder::Modele modele{313, QStringLiteral("Degré supérieur"), 0, TroisPeriodes(kAnnee), {},
                                          false, false, {}};
    // Only the second period of the first year is graded, so the expected list shows that its slot
    // follows the period number and not the count of grades.
    AnneePrecedente(id, QStringLiteral("3G"), modele, {kMaths}, {0}, [](TBulletinEleve *b) {
        TBulletinEleveMatiere *l = b->GetPeriodes()->GetByNum(2)->GetMatieres()->GetByMatiere(kVarMaths);
        ASSERT_NE(l, nullptr);
        l->COTE = QStringLiteral("5");
        b->GetPeriodes()->GetByNum(2)->GetMatieres()->Add(l);
    });
    Prepare(QStringLiteral("4G"), modele, {kMaths}, {0}, true);
    ASSERT_EQ(eleve->GetEtude().NIVEAU, 4);
    Cotes(kVarMaths, {QStringLiteral("14"), QString(), QString()});
    QStringList v;
    AjouteVariablesDegreSuperieur(carte, v);
    // The 5 from the first year stays in slot 2 with its failure mark, and the current 14 goes to
    // slot 6. The year labels are the same as for a pupil without an earlier card.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^(ANNEE.*|M1P\\d+CM|M1P\\d+CMEchec)$"))),
              (QStringList{QStringLiteral("ANNEE1=2023"), QStringLiteral("ANNEE1b=2024"), QStringLiteral("ANNEE2=2024"),
                           QStringLiteral("M1P2CM=5"), QStringLiteral("M1P2CMEchec=1"), QStringLiteral("M1P6CM=14")}));
}

} // namespace

namespace {

// The unjustified half-days of models 79 and 80, the integrated-test
// subjects of the card, the white modules of the two particular schools.
TEST_F(VariablesBulletin, AbsencesNonJustifieesEpreuvesIntegreesEtModulesBlancs)
{
    const int id = EleveDe(QStringLiteral("3G"));
    Absences(id, TDateTime::EncodeDate(2024, 10, 7), {1, 2, 3, 6, 7}, kAbsent, 0);
    Absences(id, TDateTime::EncodeDate(2025, 3, 10), {6, 7}, kAbsent, 0);
    // The initial count of absences is set to 0 so that the three half-days expected below come
    // from the two dates above alone: a morning and an afternoon in October, and one afternoon in
    // March.
    Sql(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 0 WHERE ELEVE_ID = %1").arg(id));
    GlobalParams.FaseParticulier = true;
    GlobalParams.MODUL_MAX = 2;
    Prepare(QStringLiteral("3G"), {79, QStringLiteral("Modèle 79"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths, kGym, kSciences}, {0, 1, 0});
    // Two of the three subjects are marked; sciences is not, and must be missing from both the
    // EIMAT variables and the list returned through the context.
    Ligne(1, kVarMaths)->MatiereClasse->TYPE_EI = true;
    Ligne(1, kVarGym)->MatiereClasse->TYPE_EI = true;
    QList<QPair<QString, TMatiere *>> epreuves;
    QStringList v;
    TContexteVariables c;
    c.Eleve = eleve;
    c.Bulletin = carte;
    // The context receives the address of a local list, which the call fills with names and
    // subjects. Remplit leaves this field alone, hence the context built by hand.
    c.MatieresEpreuves = &epreuves;
    RemplitVariablesBulletin(c, v);
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^(ABSENCESNJ|EIMAT\\d+)$"))),
              (QStringList{QStringLiteral("ABSENCESNJ=3"), QStringLiteral("EIMAT1=Mathématiques"),
                           QStringLiteral("EIMAT2=Éducation physique")}));
    // A fatal check, because the two reads by index that follow need both entries.
    ASSERT_EQ(epreuves.size(), 2);
    EXPECT_EQ(epreuves.at(0).first, QStringLiteral("Mathématiques"));
    EXPECT_EQ(epreuves.at(1).first, QStringLiteral("Éducation physique"));
    // Subjects 0 to 30, modules 0 to MODUL_MAX: white on black text.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^M\\d+M\\d+COLBCK$"))).size(), 31 * 3);
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^M\\d+M\\d+COLFNT$"))).size(), 31 * 3);
    // The last cell of the grid, subject 30 and module 2, shows that both upper limits are
    // included. The value 16777215 is 0xFFFFFF, white.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^M30M2COL"))),
              (QStringList{QStringLiteral("M30M2COLBCK=16777215"), QStringLiteral("M30M2COLFNT=0")}));
}

// Models 1000 to 1010: the end-of-year date of the first session, the
// second session's date, none otherwise; and the medical half-days.
TEST_F(VariablesBulletin, DateDesModeles1000EtDemiJoursMedicaux)
{
    const int id = EleveDe(QStringLiteral("3G"));
    const int medical = ModeleJustificatif(QStringLiteral("Certificat médical"), QStringLiteral("M"), true);
    const int excuse = ModeleJustificatif(QStringLiteral("Mot des parents"), QStringLiteral("E"), true);
    Absences(id, TDateTime::EncodeDate(2024, 10, 7), {1, 2, 3}, kAbsent, medical);
    Absences(id, TDateTime::EncodeDate(2024, 10, 8), {1, 2, 3}, kAbsent, excuse);
    Prepare(QStringLiteral("3G"), {1005, QStringLiteral("Modèle 1005"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kMaths}, {0});
    Cotes(kVarMaths, {QStringLiteral("12"), QString(), QString()});
    struct Cas
    {
        int resultat;
        const char *date; // nullptr: none
    };
    // The result alone selects the date: 1 for the first session, 2 for the second. With 0 the
    // variable must be absent, not empty.
    const Cas cas[] = {{1, "04 juillet 2025"}, {2, "15 septembre 2025"}, {0, nullptr}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.resultat));
        Sql(QStringLiteral("UPDATE ETUDES SET RESULTAT = %1 WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3")
                .arg(c.resultat)
                .arg(id)
                .arg(kAnnee));
        // The card belongs to the year about to be replaced, so the pointer is cleared first. The
        // reload is what brings the new RESULTAT into the pupil's study row.
        carte = nullptr;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt,
                                         false);
        eleve = ecole->GetEleveById(id);
        carte = eleve->GetBulletin();
        // The reload has replaced the card on which the grades were set, so they are given again
        // before the variables are filled.
        Cotes(kVarMaths, {QStringLiteral("12"), QString(), QString()});
        const QStringList v = Remplit();
        EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^Date$"))),
                  c.date ? QStringList{QStringLiteral("Date=") + QString::fromUtf8(c.date)} : QStringList{});
        // Both mornings are justified, which makes ABSJUSP1 2, but only the one with the medical
        // code "M" counts in ABSJUSCODEMP1. The figures do not depend on the session, so they are
        // the same in the three cases.
        EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^(ABSJUSCODEMP|ABSJUSP)\\d$"))),
                  (QStringList{QStringLiteral("ABSJUSCODEMP1=1"), QStringLiteral("ABSJUSP1=2")}));
    }
}

} // namespace
