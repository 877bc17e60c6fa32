/*
 * Checks the identity step of the pre-enrolment wizard: finding a pupil by national number,
 * reusing his id and matricule, copying his record into the wizard's pages, and refusing a card
 * read twice. The tests that need pupils run on a demo school with one TEcole for 2025 and one for
 * 2026, both reached through the same TEtatPreInscription. That state also keeps the index of
 * national numbers, so calls on one state depend on the calls before them. The other tests need no
 * database; where a rule depends on today's date they freeze the Clock and reset it at the end.
 */
#include "students/PreInscriptionIdentite.h"

#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "students/EtatPreInscription.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Takes the date year first, so the cases read in calendar order, and turns it round for MakeDate,
// which wants the day first: IdD(2007, 3, 15) becomes MakeDate(15, 3, 2007).
TDateTime IdD(int y, int m, int d)
{
    return MakeDate(d, m, y);
}

// Writes the number straight into ELEVES, past the school objects and past any index a state has
// already built. The lookup test relies on this to change a number behind the index.
void IdSetNiss(int eleveId, const QString &niss)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE ELEVES SET NISS = :sNiss WHERE ELEVE_ID = :iEleve"));
    q.ParamByName(QStringLiteral("sNiss")).SetAsString(niss);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ExecSQL();
}

// The demo school in its current year, the two year objects of the wizard.
class PreInscriptionIdentiteDb : public ::testing::Test
{
protected:
    PreInscriptionIdentiteDb()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, 2025});
        // The copy must be taken before ANNEE is overwritten, or the destructor would hand the
        // 2025 value on to the tests that follow.
        saved = GlobalParams;
        GlobalParams.ANNEE = 2025;
        courante = std::make_unique<TEcole>(QStringLiteral("0"), 2025, QString(), false, TDateTime(), std::nullopt,
                                            false);
        suivante = std::make_unique<TEcole>(QStringLiteral("0"), 2026, QString(), false, TDateTime(), std::nullopt,
                                            false);
        // etat only borrows the two schools through raw pointers; courante and suivante remain
        // their owners.
        etat.EcoleCourante = courante.get();
        etat.EcoleSuivante = suivante.get();
        etat.Operation = TOperationPreInscription::Ajout;
    }
    ~PreInscriptionIdentiteDb() override
    {
        // The schools go first, while GlobalParams still holds the test's year and the data module
        // still exists. Members are destroyed after this body in reverse order of declaration, so
        // env, declared first, goes last.
        suivante.reset();
        courante.reset();
        GlobalParams = saved;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> courante;
    std::unique_ptr<TEcole> suivante;
    TEtatPreInscription etat;
};

TEST_F(PreInscriptionIdentiteDb, NationalNumberFoundWhateverItsSeparators)
{
    // The stored form mixes dots, a dash and a space, so a match with 85073003361 shows that
    // separators are dropped on the stored side as well as on the typed side.
    const int eleve = school.studentIds.at(3);
    IdSetNiss(eleve, QStringLiteral("85.07.30-033 61"));
    const struct
    {
        const char *typed;
        bool found;
    } cases[] = {{"85073003361", true},
                 {"85 07 30 033 61", true},
                 {"85.07.30-033.61", true},
                 {"85-07-30-033-61", true},
                 {"85073003362", false},
                 {"", false}};
    // All cases share one etat: the first call builds the index and the others read it. The number
    // ending in 62 differs from the stored one by its last digit only, and an empty entry counts
    // as not found rather than as a wrong length.
    for (const auto &c : cases) {
        const TRechercheNiss r = RechercheEleveParNiss(etat, QString::fromLatin1(c.typed));
        EXPECT_EQ(r.Resultat, c.found ? TResultatRechercheNiss::Trouve : TResultatRechercheNiss::Absent) << c.typed;
        EXPECT_EQ(r.EleveId, c.found ? eleve : 0) << c.typed;
    }
    // The index is read once: a number changed since is not seen.
    IdSetNiss(eleve, QStringLiteral("11111111111"));
    EXPECT_EQ(RechercheEleveParNiss(etat, QStringLiteral("85073003361")).EleveId, eleve);
    EXPECT_EQ(RechercheEleveParNiss(etat, QStringLiteral("11111111111")).EleveId, 0);
    // Twelve digits raise an exception instead of giving Absent. ADD_FAILURE is reached only when
    // nothing was thrown, so a silent lookup cannot pass.
    try {
        RechercheEleveParNiss(etat, QStringLiteral("850730033612"));
        ADD_FAILURE() << "a number of 12 digits was looked up";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le numéro nationnal possède une longueur incorrecte : 850730033612"));
    }
}

TEST_F(PreInscriptionIdentiteDb, PupilAlreadyInTheTargetYearIsBlocked)
{
    // The pupil belongs to 2025 and the target year follows Operation: AjoutEnCours looks at 2025
    // and blocks him, Ajout looks at 2026 and offers him.
    const int eleve = school.studentIds.at(5);
    IdSetNiss(eleve, QStringLiteral("01020312345"));
    // In the current year: blocked for the current year, offered for the next.
    etat.Operation = TOperationPreInscription::AjoutEnCours;
    const TRechercheNiss enCours = RechercheEleveParNiss(etat, QStringLiteral("010203 123.45"));
    EXPECT_EQ(enCours.Resultat, TResultatRechercheNiss::DejaInscrit);
    EXPECT_EQ(enCours.Avertissement, QStringLiteral("Cet élève est déjà inscrit dans l'année scolaire 2025-2026\r\n"
                                                    "Vous ne pouvez donc plus l'inscrire de nouveau."));
    etat.Operation = TOperationPreInscription::Ajout;
    // Same etat and same number as before, so the index is reused; only Operation changed. The
    // enrolment check is therefore made at each call and is not stored with the index.
    const TRechercheNiss prochaine = RechercheEleveParNiss(etat, QStringLiteral("01020312345"));
    EXPECT_EQ(prochaine.Resultat, TResultatRechercheNiss::Trouve);
    EXPECT_TRUE(prochaine.Avertissement.isEmpty());
}

TEST_F(PreInscriptionIdentiteDb, ConfirmedPupilReusesIdAndMatriculeOfTheCurrentYearOnly)
{
    const int eleve = school.studentIds.at(2);
    const QString matricule = courante->GetEleveById(eleve)->GetMatricule();
    // Without this guard an empty matricule on both sides would let the comparison below pass for
    // nothing.
    ASSERT_FALSE(matricule.isEmpty());
    ConfirmeEleveTrouve(etat, eleve);
    EXPECT_EQ(etat.EleveReutiliseId, eleve);
    EXPECT_EQ(etat.MatriculeReutilise, matricule);
    // A pupil the current year does not hold (he left before it) gets none.
    etat.EcoleCourante = suivante.get();
    // Putting the 2026 school in the place of the current one gives a current year without this
    // pupil. The second confirmation must also wipe the matricule left by the first.
    ConfirmeEleveTrouve(etat, eleve);
    EXPECT_EQ(etat.EleveReutiliseId, eleve);
    EXPECT_TRUE(etat.MatriculeReutilise.isEmpty());
    RefuseEleveTrouve(etat);
    // A refusal is marked by -1, whereas an unsuccessful lookup reports the id 0.
    EXPECT_EQ(etat.EleveReutiliseId, -1);
    EXPECT_TRUE(etat.MatriculeReutilise.isEmpty());
}

TEST_F(PreInscriptionIdentiteDb, FoundPupilFillsThePagesRecord)
{
    const int eleve = school.studentIds.at(4);
    TEleveTrouve trouve;
    courante->ChargeEleveTrouve(eleve, trouve);
    // Stops here if nothing was loaded: comparing fields of an unfilled record would prove little.
    ASSERT_EQ(trouve.ELEVE_ID, eleve);
    TDonneesInscription d;
    // A number already typed must survive the copy, so it is set beforehand and compared again
    // after the fill.
    d.Eleve.Niss = QStringLiteral("typed");
    RemplitDepuisEleveTrouve(trouve, d);
    TEleve *stocke = courante->GetEleveById(eleve);
    EXPECT_EQ(d.Eleve.Nom, stocke->NOM);
    EXPECT_EQ(d.Eleve.Prenom, stocke->PRENOM);
    EXPECT_EQ(d.Eleve.Naissance, stocke->NAISSANCE_DATE);
    EXPECT_EQ(d.Eleve.NaissanceTexte, FormatDateShort(stocke->NAISSANCE_DATE));
    EXPECT_EQ(d.Eleve.Niss, QStringLiteral("typed"));
    EXPECT_EQ(d.Responsable1.Nom, trouve.NOM_RESP);
    EXPECT_EQ(d.Responsable1.CodePostal, trouve.CODE_POSTAL2);
    EXPECT_EQ(d.Responsable2.Nom, trouve.RESPONSABLE2_NOM);
}

// Fault: the rule one day early or late.
TEST(PreInscriptionIdentite, AdultFromThe18thBirthdayOn)
{
    // Born on 15 March 2007, the pupil turns 18 on 15 March 2025: the 14th gives false, the 15th
    // and 16th true. The December 2024 case catches a rule that would subtract years only from the
    // following year on.
    const TDateTime naissance = IdD(2007, 3, 15);
    const struct
    {
        TDateTime today;
        bool adult;
    } cases[] = {{IdD(2025, 3, 14), false}, {IdD(2025, 3, 15), true}, {IdD(2025, 3, 16), true},
                 {IdD(2024, 12, 31), false}};
    for (const auto &c : cases) {
        Clock::SetFixed(c.today);
        EXPECT_EQ(EstMajeurAujourdhui(naissance), c.adult) << c.today.ToIsoText().toStdString();
    }
    // An empty birth date counts as a minor.
    EXPECT_FALSE(EstMajeurAujourdhui(TDateTime()));
    // The fixed date is shared by the whole process and would leak into later tests.
    Clock::Reset();
}

TEST(PreInscriptionIdentite, FoundPupilResponsables)
{
    Clock::SetFixed(IdD(2025, 9, 1));
    const struct
    {
        TDateTime naissance;
        // A stored value other than 0 wins, as 3 does beside "Mère". With 0 the value comes from
        // the quality: 2 for mother or female guardian, 1 for father or male guardian, 0 when the
        // quality is empty.
        int civiliteStockee;
        const char *qualite;
        const char *boite;
        const char *sms;
        // False only for the pupil who is 18 on the frozen day, 1 September 2025; his first
        // responsable's names stay empty.
        bool nomsResp1;
        int civilite;
        // Street and number are joined, and " bte 3" follows only for a real box: the single space
        // in the "Père" row adds nothing.
        const char *rue;
    } cases[] = {
        {IdD(2010, 1, 1), 0, "Mère", "", "", true, 2, "Rue Haute 12"},
        {IdD(2010, 1, 1), 0, "Tutrice", "3", "0470 11 22 33", true, 2, "Rue Haute 12 bte 3"},
        {IdD(2010, 1, 1), 0, "Père", " ", "", true, 1, "Rue Haute 12"},
        {IdD(2010, 1, 1), 0, "Tuteur", "", "", true, 1, "Rue Haute 12"},
        {IdD(2010, 1, 1), 0, "", "", "", true, 0, "Rue Haute 12"},
        {IdD(2010, 1, 1), 3, "Mère", "", "", true, 3, "Rue Haute 12"},
        // 18 tomorrow: still a minor; 18 today: the adult rule will fill the names.
        {IdD(2007, 9, 2), 1, "Père", "", "", true, 1, "Rue Haute 12"},
        {IdD(2007, 9, 1), 1, "Père", "", "", false, 1, "Rue Haute 12"},
    };
    for (const auto &c : cases) {
        TEleveTrouve t;
        t.NAISSANCE_DATE = c.naissance;
        t.NOM_RESP = QStringLiteral("Durand");
        t.PRENOM_RESP = QStringLiteral("Anne");
        t.RESPONSABLE1_CIVILITE = c.civiliteStockee;
        t.QUALITE_RESP = QString::fromUtf8(c.qualite);
        t.ADRESSE = QStringLiteral("Rue Haute");
        t.NUMERO = QStringLiteral("12");
        t.NUM_BOITE = QString::fromUtf8(c.boite);
        t.TEL_SMS = QString::fromUtf8(c.sms);
        t.RESPONSABLE2_NOM = QStringLiteral("Martin");
        TDonneesInscription d;
        RemplitDepuisEleveTrouve(t, d);
        const std::string cas = std::string(c.qualite) + "/" + c.naissance.ToIsoText().toStdString();
        EXPECT_EQ(d.Responsable1.Nom, c.nomsResp1 ? QStringLiteral("Durand") : QString()) << cas;
        EXPECT_EQ(d.Responsable1.Prenom, c.nomsResp1 ? QStringLiteral("Anne") : QString()) << cas;
        EXPECT_EQ(d.Responsable1.Civilite, c.civilite) << cas;
        EXPECT_EQ(d.Responsable1.Rue, QString::fromUtf8(c.rue)) << cas;
        // The SMS notice is expected on exactly when a number is present.
        EXPECT_EQ(d.Responsable1.AvertirSms, *c.sms != '\0') << cas;
        EXPECT_EQ(d.Responsable1.Sms, QString::fromUtf8(c.sms)) << cas;
        EXPECT_EQ(d.Responsable2.Nom, QStringLiteral("Martin"));
        EXPECT_EQ(d.Responsable2.Civilite, 0);
    }
    Clock::Reset();
}

TEST(PreInscriptionIdentite, RepeatedCardRefused)
{
    auto carte = [](const char *niss) {
        // A card is a list of kCarteNbChamps texts read by position, so the empty fields are
        // appended first and the national number is then set at its index.
        QStringList c;
        for (int i = 0; i < kCarteNbChamps; ++i)
            c << QString();
        c[kCarteNiss] = QString::fromLatin1(niss);
        return c;
    };
    TEtatPreInscription etat;
    etat.CartePupille = carte("10010112345");
    etat.CarteResponsable1 = carte("75050511122");
    const struct
    {
        const char *niss;
        int page;
        // An empty text means the card is accepted. Page 1 is checked against the pupil's card,
        // page 2 against the pupil's and the first responsable's; the first responsable's card is
        // accepted again on its own page.
        const char *refus;
    } cases[] = {
        {"10010112345", 1,
         "Veuillez retirer la carte d'identité de l'élève et insérer dans le lecteur celle du 1er responsable."},
        {"10010112345", 2,
         "Veuillez retirer la carte d'identité de l'élève et insérer dans le lecteur celle du 2e responsable."},
        {"75050511122", 2,
         "Veuillez retirer la carte d'identité du 1er responsable et insérer dans le lecteur celle du 2e "
         "responsable."},
        {"75050511122", 1, ""},
        {"76060622233", 2, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RefusCarteResponsable(etat, carte(c.niss), c.page), QString::fromUtf8(c.refus))
            << c.niss << " page " << c.page;
}

TEST(PreInscriptionIdentite, CountryCodesFollowTheCountryNames)
{
    // Both lists must have the same length, so that no country lacks a code.
    ASSERT_EQ(CodesPaysPreInscription().size(), CountryNames().size());
    const struct
    {
        const char *code;
        const char *nom;
    } cases[] = {{"BE", "BELGIQUE"}, {"AF", "AFGHANISTAN"}, {"ZW", "ZIMBABWE"}, {"FR", "FRANCE"}, {"", ""},
                 {"XX", ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(NomPaysPreInscription(QString::fromLatin1(c.code)), QString::fromUtf8(c.nom)) << c.code;
        // The way back from name to code is checked only for real names, since the empty code and
        // the unknown "XX" both give an empty name.
        if (*c.nom)
            EXPECT_EQ(CodePaysPreInscriptionDe(QString::fromUtf8(c.nom)), QString::fromLatin1(c.code));
    }
}

} // namespace
