// The internship's document values, the accompanying person of a class and
// the pupil's internships over the school year's employers.

#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "demo/SchoolFixture.h"
#include "documents/WordMerge.h"
#include "internships/Class_Stages.h"
#include "internships/DemoStages.h"
#include "internships/InternshipsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QHash>
#include <memory>

namespace {

// The dates of the internships are computed from this year, but the expected texts such as
// "15/09/2025" and several SQL dates are written out, so a change here must be carried into them.
constexpr int kVsAnnee = 2025;

// The placeholders of the internship documents, in the order of their table.
const char *const kVsNoms[] = {"[StageDateDebut]",
                               "[StageDateFin]",
                               "[StageDuree]",
                               "[StagePerEssai]",
                               "[StageIndemnit]",
                               "[StageIndemnitDt]",
                               "[DateRupture]",
                               "[StageNbrHeureEntreprise]",
                               "[StageDureeHebdoFormation]",
                               "[MaitreStage]",
                               "[SecteurActiviteEleveEntreprise]",
                               "[NomEntreprise]",
                               "[RaisonSocEntreprise]",
                               "[AdresseEntreprise]",
                               "[CPEntreprise]",
                               "[LocaliteEntreprise]",
                               "[TelEntreprise]",
                               "[FaxEntreprise]",
                               "[GsmEntreprise]",
                               "[MailEntreprise]",
                               "[TVAEntreprise]",
                               "[NumONSSEntreprise]",
                               "[ComParitEntreprise]",
                               "[CompteBanqEntreprise]",
                               "[NumCodeNaceEntreprise]",
                               "[NumUniteEntreprise]",
                               "[NbSalarieEntreprise]",
                               "[NbStagiaireEntreprise]",
                               "[AssuranceEntreprise]",
                               "[NumPoliceEntreprise]",
                               "[SecteurActiviteEntreprise]",
                               "[RepresentantEntreprise]",
                               "[RepresentantFonctEntreprise]",
                               "[TuteurEntreprise]",
                               "[TuteurFonctEntreprise]",
                               "[TuteurMailEntreprise]",
                               "[TuteurGSMEntreprise]",
                               "[TuteurTelEntreprise]",
                               "[NomLieuStage]",
                               "[RueLieuStage]",
                               "[NumeroLieuStage]",
                               "[BoiteLieuStage]",
                               "[CodePostalLieuStage]",
                               "[LocaliteLieuStage]",
                               "[PaysLieuStage]",
                               "[MailLieuStage]",
                               "[TelepehoneLieuStage]",
                               "[GsmLieuStage]",
                               "[FaxLieuStage]",
                               "[MailEleve]",
                               "[CompteEleve]",
                               "[NivCompEleve]",
                               "[GSMParent]",
                               "[RepresentationEleveMineur]",
                               "[PrenomAccompagnateur]",
                               "[NomAccompagnateur]",
                               "[TelAccompagnateur]",
                               "[MailAccompagnateur]"};

// One school with employers, contacts, a sector and a user, seen through a TEcole. The tests take
// a pupil from it, add internships to his list and compare what FillMergeValues returns for them.
// The two pupils they need, an adult and a minor, are picked in the constructor; either can stay
// null, so a test checks the ones it uses before anything else.
class ValeursStage : public ::testing::Test
{
protected:
    ValeursStage()
    {
        // Schemas first, then the data module, then the rows: the statements below need the
        // tables, and the school fixture supplies the pupils and teachers the tests pick from.
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.year = kVsAnnee});
        // The three rows play different parts. Employer 1 has nearly every column filled; employer
        // 2 is a place of employer 1, through PARENT_ID 1, and supplies the values of the place of
        // internship; employer 3 has its number, phones and references empty and no contact or
        // sector, and serves for blank values.
        ExecSql(QStringLiteral(
            "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, RAISON_SOCIALE, RUE, NUMERO, CODE_POSTAL, LOCALITE, "
            "TELEPHONE, GSM, MAIL, TVA, ONSS, COMMISION_PARIT, COMPTE_BANCAIRE, CODE_NACE, "
            "NUM_UNIT_ENTREPRISE, "
            "NOMBRE_SALARIE, NOM_ASSURANCE, NUM_POLICE, PARENT_ID, FLG_TEMPORAIRE) VALUES "
            "(1, 'Garage Dupont', 'SRL', 'Chaussée de Louvain', '212', '5000', 'Namur', '081 22 33 44', "
            "'0475 00 00 01', 'info@dupont.be', 'BE0123.456.789', '123-45', '112', 'BE68 5390 0754 7034', "
            "'45.200', '2.123.456.789', 1250, 'Ethias', 'P-77', 0, 0), "
            "(2, 'Atelier Dupont', '', 'Rue de Fer', '3', '5002', 'Saint-Servais', '081 99 00 00', '', "
            "'atelier@dupont.be', '', '', '', '', '', '', 0, '', '', 1, 1), "
            "(3, 'Boulangerie Henrard', '', 'Rue Neuve', '', '4000', 'Liège', '', '', '', '', '', '', '', "
            "'', '', "
            "6, '', '', 0, 0)"));
        // Only the place gets a box, a country and a fax, so [FaxEntreprise] has to stay blank
        // while [FaxLieuStage] is filled; a mix-up of the two employers would show.
        ExecSql(QStringLiteral("UPDATE EMPLOYEURS SET BOITE = 'b', PAYS = 'Belgique', FAX = '081 99 00 01' "
                               "WHERE EMPLOYEUR_ID = 2"));
        // Contact 11 becomes the representative and contact 12 the tutor; only 12 has phone
        // numbers and a mail. The doubled quote is SQL's way of writing one apostrophe.
        ExecSql(QStringLiteral(
            "INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM, FONCTION, TELEPHONE, "
            "GSM, "
            "MAIL) VALUES (11, 1, 'Dupont', 'Marc', 'Gérant', '', '', ''), (12, 1, 'Lambert', 'Anne', "
            "'Cheffe d''atelier', '081 22 33 45', '0476 44 55 66', 'anne@dupont.be')"));
        ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE) VALUES (5, 'Garage')"));
        ExecSql(QStringLiteral(
            "INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (SECTEUR_ID, EMPLOYEUR_ID) VALUES (5, 1)"));
        ExecSql(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, TELEPHONE, MAIL) VALUES "
                               "('ACC', 'Renard', 'Sophie', '081 11 11 11', 'sophie.renard@ecole.be')"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kVsAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        adulte = ecole->GetEleveById(school.adultId);
        // Takes the first pupil who has a class and is under age on kJour, not on the day the test
        // runs. The null checks come first in the condition because the later parts read through
        // e.
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            if (e && e->Classe && !IsAdult(e->NAISSANCE_DATE, kJour) && e->ELEVE_ID != school.adultId) {
                mineur = e;
                break;
            }
        }
    }

    // Today for the documents: the garage has two running interns then.
    const TDateTime kJour = TDateTime::EncodeDate(kVsAnnee, 10, 1);
    // Declared before ecole, so destroyed after it: the school and the pupils it holds go while
    // the data module still exists.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEleve *adulte = nullptr;
    TEleve *mineur = nullptr;
};

// Splits each line into placeholder and value. A repeated placeholder would overwrite the one
// before and the order is lost, so the table order is checked on the list itself in the first
// test.
QHash<QString, QString> ParNom(const QStringList &valeurs)
{
    QHash<QString, QString> r;
    for (const QString &ligne : valeurs)
        r.insert(MergeFieldName(ligne), MergeFieldValue(ligne));
    return r;
}

// A complete internship of the garage, at its workshop.
TStage *StageComplet(TEleve &eleve, int profId)
{
    // The employer, contacts and sector are taken through the pupil's own list, so they are items
    // of the employers that list works on.
    TStages *stages = eleve.GetStages();
    TEmployeur *garage = stages->Employeurs()->FindById(1);
    auto *s = new TStage;
    s->Employeur = garage;
    s->DATE_DEBUT = TDateTime::EncodeDate(kVsAnnee, 9, 15);
    s->DATE_FIN = TDateTime::EncodeDate(kVsAnnee + 1, 6, 30);
    s->DUREE = 9;
    s->PERIODE_ESSAI_M = 1;
    s->SALAIRE_MENSUEL = 1234.5;
    s->PREMIER_PAIEMENT = TDateTime::EncodeDate(kVsAnnee, 10, 31);
    s->NB_HEURE_ENTREPRISE = 24;
    s->NB_HEURE_FORMATION = 13;
    s->PROF_ID = profId;
    // The id of the workshop, itself a row of EMPLOYEURS, and not of the garage that Employeur
    // points to.
    s->LIEU_ID = 2;
    s->Representant = garage->GetResponsables()->FindById(11);
    s->Tuteur = garage->GetResponsables()->FindById(12);
    s->Secteur = garage->FindSecteurById(5);
    s->SetRupture(QStringLiteral("Fin anticipée"), TDateTime::EncodeDate(kVsAnnee + 1, 2, 3));
    stages->Add(s);
    // EXPECT and not ASSERT: a fatal assertion of GoogleTest returns without a value and does not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(stages->Save());
    // The pointer is good only while the pupil keeps this list; ReleaseStages ends that.
    return s;
}

} // namespace

// Exactly the table's placeholders, in its order, each known to the Word
// merge; an empty value is a single space.
TEST_F(ValeursStage, TheFiftyEightPlaceholdersAreSetInTableOrder)
{
    ASSERT_NE(mineur, nullptr);
    TStage vide;
    const QStringList valeurs = FillMergeValues(vide, *mineur, *ecole->GetEmployeurs(), kJour);
    ASSERT_EQ(valeurs.size(), 58);
    // Holds the two sizes together before the loop uses one index for both.
    ASSERT_EQ(std::size(kVsNoms), 58u);
    for (int i = 0; i < valeurs.size(); ++i) {
        const QString nom = QString::fromLatin1(kVsNoms[i]);
        EXPECT_EQ(MergeFieldName(valeurs[i]), nom);
        EXPECT_TRUE(ChampsFusion().contains(nom)) << kVsNoms[i];
        EXPECT_FALSE(MergeFieldValue(valeurs[i]).isEmpty()) << kVsNoms[i];
    }
    // An internship without employer names nothing of one.
    const QHash<QString, QString> v = ParNom(valeurs);
    EXPECT_EQ(v.value(QStringLiteral("[NomEntreprise]")), QStringLiteral(" "));
    // Blank and not 0: without an employer there is nothing to count. An employer without running
    // interns gives 0, as a later test checks.
    EXPECT_EQ(v.value(QStringLiteral("[NbStagiaireEntreprise]")), QStringLiteral(" "));
    EXPECT_EQ(v.value(QStringLiteral("[StageDateDebut]")), QStringLiteral(" "));
}

// Every value of a complete internship of a minor pupil whose class has an
// accompanying person.
TEST_F(ValeursStage, ACompleteInternshipFillsEveryValue)
{
    ASSERT_NE(mineur, nullptr);
    ExecSql(QStringLiteral("UPDATE ADRESSE SET NOM_RESP = 'Martin', PRENOM_RESP = 'Claire', TEL_GSM = "
                           "'0470 12 34 56' WHERE ELEVE_ID = %1")
                .arg(mineur->ELEVE_ID));
    ExecSql(
        QStringLiteral("UPDATE INFO_ELEVE SET MAIL_ELEVE = 'eleve@ecole.be', COMPTE_BANCAIRE = 'BE12 3456', "
                       "LEVEL_COMPETENCE = 'B1' WHERE ELEVE_ID = %1")
            .arg(mineur->ELEVE_ID));
    // The class is given only the code; name, phone and mail are expected from the user row seeded
    // in the fixture.
    mineur->Classe->SetAccompagnateur2(QStringLiteral("ACC"));
    const int profId = school.teacherIds.at(0);
    // The school fixture chooses the teacher's name, so the expected text is read from the table:
    // surname, a space, first name.
    const QString prof =
        FirstValue(QStringLiteral("SELECT NOM FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(profId))
            .toString() +
        QLatin1Char(' ') +
        FirstValue(QStringLiteral("SELECT PRENOM FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(profId))
            .toString();
    // Another pupil running at the garage, and one whose internship ended.
    ExecSql(
        QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, EMPLOYEUR_ID, DATE_FIN) VALUES "
                       "(900, 999998, 1, '2026-01-31 00:00:00'), (901, 999999, 1, '2025-09-30 00:00:00')"));
    // With this one the garage has three internships. On 1 October 2025 this one and row 900,
    // which ends in January 2026, are running; row 901 ended on 30 September, the day before.
    // Hence the 2 expected for [NbStagiaireEntreprise]. The break-off of February 2026 is still to
    // come on that day.
    TStage *stage = StageComplet(*mineur, profId);
    // The school fixture decides the pupil's sex, and the sentence for a minor agrees with it:
    // "Représentée" or "Représenté".
    const bool fille = mineur->GetInfo().SEXE_TYPE == QStringLiteral("F");

    const QHash<QString, QString> v =
        ParNom(FillMergeValues(*stage, *mineur, *ecole->GetEmployeurs(), kJour));
    // The expected texts fix the formats too: dates as day/month/year, 1234.5 with a decimal comma
    // and no padding zero, 1250 without a thousands separator, street and number joined by a
    // comma.
    const struct
    {
        const char *nom;
        QString valeur;
    } attendus[] = {
        {"[StageDateDebut]", QStringLiteral("15/09/2025")},
        {"[StageDateFin]", QStringLiteral("30/06/2026")},
        {"[StageDuree]", QStringLiteral("9")},
        {"[StagePerEssai]", QStringLiteral("1")},
        {"[StageIndemnit]", QStringLiteral("1234,5")},
        {"[StageIndemnitDt]", QStringLiteral("31/10/2025")},
        {"[DateRupture]", QStringLiteral("03/02/2026")},
        {"[StageNbrHeureEntreprise]", QStringLiteral("24")},
        {"[StageDureeHebdoFormation]", QStringLiteral("13")},
        {"[MaitreStage]", prof},
        {"[SecteurActiviteEleveEntreprise]", QStringLiteral("Garage")},
        {"[NomEntreprise]", QStringLiteral("Garage Dupont")},
        {"[RaisonSocEntreprise]", QStringLiteral("SRL")},
        {"[AdresseEntreprise]", QStringLiteral("Chaussée de Louvain, 212")},
        {"[CPEntreprise]", QStringLiteral("5000")},
        {"[LocaliteEntreprise]", QStringLiteral("Namur")},
        {"[TelEntreprise]", QStringLiteral("081 22 33 44")},
        {"[FaxEntreprise]", QStringLiteral(" ")},
        {"[GsmEntreprise]", QStringLiteral("0475 00 00 01")},
        {"[MailEntreprise]", QStringLiteral("info@dupont.be")},
        {"[TVAEntreprise]", QStringLiteral("BE0123.456.789")},
        {"[NumONSSEntreprise]", QStringLiteral("123-45")},
        {"[ComParitEntreprise]", QStringLiteral("112")},
        {"[CompteBanqEntreprise]", QStringLiteral("BE68 5390 0754 7034")},
        {"[NumCodeNaceEntreprise]", QStringLiteral("45.200")},
        {"[NumUniteEntreprise]", QStringLiteral("2.123.456.789")},
        {"[NbSalarieEntreprise]", QStringLiteral("1250")},
        {"[NbStagiaireEntreprise]", QStringLiteral("2")},
        {"[AssuranceEntreprise]", QStringLiteral("Ethias")},
        {"[NumPoliceEntreprise]", QStringLiteral("P-77")},
        {"[SecteurActiviteEntreprise]", QStringLiteral("Garage")},
        {"[RepresentantEntreprise]", QStringLiteral("Dupont")},
        {"[RepresentantFonctEntreprise]", QStringLiteral("Gérant")},
        {"[TuteurEntreprise]", QStringLiteral("Lambert")},
        {"[TuteurFonctEntreprise]", QStringLiteral("Cheffe d'atelier")},
        {"[TuteurMailEntreprise]", QStringLiteral("anne@dupont.be")},
        {"[TuteurGSMEntreprise]", QStringLiteral("0476 44 55 66")},
        {"[TuteurTelEntreprise]", QStringLiteral("081 22 33 45")},
        {"[NomLieuStage]", QStringLiteral("Atelier Dupont")},
        {"[RueLieuStage]", QStringLiteral("Rue de Fer")},
        {"[NumeroLieuStage]", QStringLiteral("3")},
        {"[BoiteLieuStage]", QStringLiteral("b")},
        {"[CodePostalLieuStage]", QStringLiteral("5002")},
        {"[LocaliteLieuStage]", QStringLiteral("Saint-Servais")},
        {"[PaysLieuStage]", QStringLiteral("Belgique")},
        {"[MailLieuStage]", QStringLiteral("atelier@dupont.be")},
        {"[TelepehoneLieuStage]", QStringLiteral("081 99 00 00")},
        {"[GsmLieuStage]", QStringLiteral(" ")},
        {"[FaxLieuStage]", QStringLiteral("081 99 00 01")},
        {"[MailEleve]", QStringLiteral("eleve@ecole.be")},
        {"[CompteEleve]", QStringLiteral("BE12 3456")},
        {"[NivCompEleve]", QStringLiteral("B1")},
        {"[GSMParent]", QStringLiteral("0470 12 34 56")},
        {"[RepresentationEleveMineur]",
         (fille ? QStringLiteral("Représentée") : QStringLiteral("Représenté")) +
             QStringLiteral(
                 " par ses parents ou la personne investie de l'autorité parentale : Martin Claire")},
        {"[PrenomAccompagnateur]", QStringLiteral("Sophie")},
        {"[NomAccompagnateur]", QStringLiteral("Renard")},
        {"[TelAccompagnateur]", QStringLiteral("081 11 11 11")},
        {"[MailAccompagnateur]", QStringLiteral("sophie.renard@ecole.be")},
    };
    ASSERT_EQ(std::size(attendus), 58u);
    // A placeholder absent from v gives an empty string, which differs from the single space
    // expected for a blank value, so the two cases cannot be confused.
    for (const auto &a : attendus)
        EXPECT_EQ(v.value(QString::fromLatin1(a.nom)), a.valeur) << a.nom;
}

// An adult pupil has no parents' values; no tutor, no sector, no place and no
// supervisor leave their values blank; a second document after one with a
// place keeps nothing of it.
TEST_F(ValeursStage, MissingPartsGiveBlankValuesAndNothingCarriesOver)
{
    ASSERT_NE(adulte, nullptr);
    ASSERT_NE(mineur, nullptr);
    // A document with a place comes first: its values are the ones that would turn up in the next
    // documents if anything were kept between calls.
    TStage *complet = StageComplet(*mineur, school.teacherIds.at(0));
    const QHash<QString, QString> premier =
        ParNom(FillMergeValues(*complet, *mineur, *ecole->GetEmployeurs(), kJour));
    ASSERT_EQ(premier.value(QStringLiteral("[NomLieuStage]")), QStringLiteral("Atelier Dupont"));

    TStages *stages = adulte->GetStages();
    auto *s = new TStage;
    s->Employeur = stages->Employeurs()->FindById(3);
    // Starts one month after kJour and has no end date, and is expected not to count among the
    // running interns: [NbStagiaireEntreprise] is 0 below.
    s->DATE_DEBUT = TDateTime::EncodeDate(kVsAnnee, 11, 1);
    s->LIEU_ID = 2;
    // An id meant to match no teacher: [MaitreStage] must be blank for an unknown teacher, not
    // only when none is set.
    s->PROF_ID = 987654;
    stages->Add(s);
    ASSERT_TRUE(stages->Save());
    struct Cas
    {
        const char *quoi;
        int lieu;
    };
    for (const Cas c : {Cas{"place gone", 999}, Cas{"no place", 0}}) {
        // Changed in memory only, with no save, since FillMergeValues takes the place from the
        // internship it is given. Id 999 is of no employer and 0 means no place; both must blank
        // the place values, though the row was saved with place 2.
        s->LIEU_ID = c.lieu;
        const QHash<QString, QString> v =
            ParNom(FillMergeValues(*s, *adulte, *ecole->GetEmployeurs(), kJour));
        for (const char *nom :
             {"[GSMParent]", "[RepresentationEleveMineur]", "[TuteurEntreprise]", "[TuteurFonctEntreprise]",
              "[TuteurMailEntreprise]", "[TuteurGSMEntreprise]", "[TuteurTelEntreprise]",
              "[RepresentantEntreprise]", "[SecteurActiviteEntreprise]", "[SecteurActiviteEleveEntreprise]",
              "[MaitreStage]", "[NomLieuStage]", "[RueLieuStage]", "[LocaliteLieuStage]", "[FaxLieuStage]",
              "[DateRupture]", "[StageIndemnitDt]"})
            EXPECT_EQ(v.value(QString::fromLatin1(nom)), QStringLiteral(" ")) << c.quoi << " " << nom;
        EXPECT_EQ(v.value(QStringLiteral("[NomEntreprise]")), QStringLiteral("Boulangerie Henrard"));
        EXPECT_EQ(v.value(QStringLiteral("[AdresseEntreprise]")), QStringLiteral("Rue Neuve"));
        // An amount of zero is written as 0, whereas a date not set gives a blank.
        EXPECT_EQ(v.value(QStringLiteral("[StageIndemnit]")), QStringLiteral("0"));
        EXPECT_EQ(v.value(QStringLiteral("[NbStagiaireEntreprise]")), QStringLiteral("0"));
    }
    // The adult pupil's class has no accompanying person.
    const TEleve::TAccompagnateur aucun = adulte->GetAccompagnateur();
    EXPECT_TRUE(aucun.NOM.isEmpty() && aucun.PRENOM.isEmpty() && aucun.TELEPHONE.isEmpty() &&
                aucun.MAIL.isEmpty());
}

// The accompanying person: none, a code without user, a user.
TEST_F(ValeursStage, TheAccompanyingPersonIsTheClassUser)
{
    ASSERT_NE(mineur, nullptr);
    struct Cas
    {
        const char *code;
        const char *nom, *prenom, *mail;
    };
    // The code PERSONNE has no row in UTILISATEUR and must give the same empty answer as no code.
    // The cases run on one class in turn, so an answer kept from the first call would fail at ACC.
    const Cas cas[] = {
        {"", "", "", ""}, {"PERSONNE", "", "", ""}, {"ACC", "Renard", "Sophie", "sophie.renard@ecole.be"}};
    for (const Cas &c : cas) {
        mineur->Classe->SetAccompagnateur2(QString::fromLatin1(c.code));
        const TEleve::TAccompagnateur a = mineur->GetAccompagnateur();
        EXPECT_EQ(a.NOM, QString::fromLatin1(c.nom)) << c.code;
        EXPECT_EQ(a.PRENOM, QString::fromLatin1(c.prenom)) << c.code;
        EXPECT_EQ(a.MAIL, QString::fromLatin1(c.mail)) << c.code;
    }
}

// A pupil of the year reads his internships over the year's employers and
// writes new ones with the year.
TEST_F(ValeursStage, APupilOfTheYearSharesTheYearsEmployers)
{
    ASSERT_NE(mineur, nullptr);
    TStages *stages = mineur->GetStages();
    // The same object, not an equal copy, which is what lets the last check compare an
    // internship's employer by pointer.
    EXPECT_EQ(stages->Employeurs(), ecole->GetEmployeurs());
    EXPECT_EQ(stages->AnneeScolaire, kVsAnnee);
    TStage *s = StageComplet(*mineur, 0);
    // StageComplet sets no year, so the stored 2025 comes from the list.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM STAGE WHERE STAGE_ID = %1").arg(s->Id)).toInt(),
        kVsAnnee);
    // From here s and stages are not used again, and relu is read from the table. The employers
    // belong to the school and not to the released list, so the pointer comparison at the end
    // still holds.
    mineur->ReleaseStages();
    TStages *relu = mineur->GetStages();
    ASSERT_EQ(relu->Count(), 1);
    EXPECT_EQ(relu->GetItem(0)->Employeur, ecole->GetEmployeurs()->FindById(1));
}

namespace {

// Like ValeursStage but without seeded employers, because BuildDemoStages has to supply them and
// the test counts the rows. The school fixture still comes first: its pupil ids are passed on for
// the demo internships.
class DemoStagesEcole : public ::testing::Test
{
protected:
    DemoStagesEcole()
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.year = kVsAnnee});
    }
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
};

// A value that is no number reads as 0. The counts expected below are all at least 1, so a query
// that yields nothing cannot pass.
int CompteDemo(const char *sql)
{
    return FirstValue(QString::fromLatin1(sql)).toInt();
}

} // namespace

// The demo school's employers, branch, place, contacts, sectors and
// internships, read back through the model.
TEST_F(DemoStagesEcole, TheDemoSchoolGetsEmployersAndInternships)
{
    BuildDemoStages(kVsAnnee, school.studentIds);
    // The counts hang together: five employers less the two with a parent leave the three head
    // offices checked further down, and four internships over four pupils mean one each.
    const struct
    {
        const char *sql;
        int attendu;
    } comptes[] = {{"SELECT COUNT(*) FROM EMPLOYEURS", 5},
                   {"SELECT COUNT(*) FROM EMPLOYEURS WHERE PARENT_ID > 0", 2},
                   {"SELECT COUNT(*) FROM EMPLOYEURS WHERE FLG_TEMPORAIRE = 1", 1},
                   {"SELECT COUNT(*) FROM RESP_EMPLOYEURS", 6},
                   {"SELECT COUNT(*) FROM SECTEUR_ACTIVITE", 3},
                   {"SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR", 4},
                   {"SELECT COUNT(*) FROM STAGE", 4},
                   {"SELECT COUNT(*) FROM STAGE WHERE DATE_RUPTURE IS NOT NULL", 1},
                   {"SELECT COUNT(*) FROM STAGE WHERE LIEU_ID > 0", 1},
                   {"SELECT COUNT(DISTINCT ELEVE_ID) FROM STAGE", 4}};
    for (const auto &c : comptes)
        EXPECT_EQ(CompteDemo(c.sql), c.attendu) << c.sql;

    TEcole ecole(QStringLiteral("0"), kVsAnnee, QString(), false, TDateTime(), std::nullopt, false);
    TEmployeurs *employeurs = ecole.GetEmployeurs();
    TEmployeur *garage = employeurs->FindByNom(QStringLiteral("Garage Dupont"));
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(employeurs->GetLieux(garage).size(), 2);
    EXPECT_EQ(employeurs->GetSiegesSociaux().size(), 3);
    // The counts above leave one row with a place, so this query names one pupil.
    const int eleveId = FirstValue(QStringLiteral("SELECT ELEVE_ID FROM STAGE WHERE LIEU_ID > 0")).toInt();
    TEleve *eleve = ecole.GetEleveById(eleveId);
    ASSERT_NE(eleve, nullptr);
    ASSERT_EQ(eleve->GetStages()->Count(), 1);
    const TStage *s = eleve->GetStages()->GetItem(0);
    EXPECT_EQ(s->Employeur, garage);
    EXPECT_NE(s->Tuteur, nullptr);
    EXPECT_NE(s->Representant, nullptr);
    EXPECT_NE(s->Secteur, nullptr);
    // The place is an employer row too, found by LIEU_ID in the same list; its parent must be the
    // employer of the internship.
    EXPECT_EQ(employeurs->FindById(s->LIEU_ID)->PARENT_ID, garage->Id);
}
