/*
 * Checks how childcare payments and presences become yearly tax certificates, from the list of
 * pupils to the forms and the print. Two tests need no database and go through the messages for
 * national numbers and for the school's identity. The others share a fixture that builds a small
 * school, sorts its pupils into primary and secondary, and offers helpers that insert study,
 * payment and presence rows. Such a test writes its rows first, then builds the year objects, and
 * only then calls the code it checks. The rows loaded from the two years go through the
 * verification, whose result decides which pupils reach the forms and the print.
 */
#include "childcare/AttestationsGarderies.h"
#include "childcare/ChildcareSchema.h"
#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderiePaiement.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/tests/TestCases.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A raw unit is a hundredth of a cent, hence the factor: 15000 cents, or 150.00, become the raw
// value 1500000. Amounts below are compared by their raw integers, so no rounding can hide a
// difference.
Currency CentsAttestation(qint64 cents)
{
    return Currency::FromRaw(cents * 100);
}

// Valid national numbers (the check digits computed for these births).
const QString kNissEnfant = QStringLiteral("19030512379"); // born 5 March 2019
// The last two digits are 97 minus the remainder of the first nine divided by 97: 850710123 leaves
// 44, so 53. The child was born after 1999 and takes a 2 in front of the nine digits: 2190305123
// leaves 18, so 79. Changing a digit or a birth date here means computing the pair again.
const QString kNissParent1 = QStringLiteral("85071012353");
const QString kNissParent2 = QStringLiteral("86010154376");

// Each row gives one child and up to two responsables with the single message expected, an empty
// one meaning no anomaly. A wrong first number is reported even when the second is good; the
// second is looked at alone only when the first is empty. The label changes too: with both numbers
// missing it is "responsable" without 1 or 2.
TEST(AttestationsNiss, TheMessagesOfTheAnomalyList)
{
    const TDateTime naissance = D(2019, 3, 5);
    // The birth date is a column of its own because the child's number is checked against it: the
    // same digits that pass for March fail on the month once the birth is moved to April. The
    // dotted spelling must give the same answers as the bare digits, also when the parent's number
    // is compared with the child's.
    const struct
    {
        const char *enfant;
        TDateTime naissance;
        const char *r1;
        const char *r2;
        const char *message;
    } cases[] = {
        {"19030512379", naissance, "85071012353", "", ""},
        {"19.03.05-123.79", naissance, "", "86010154376", ""}, // the second one pays
        {"", naissance, "85071012353", "", "N° Registre élève : Numero manquant"},
        {"19030512379", D(2019, 4, 5), "85071012353", "", "N° Registre élève : Incohérence par rapport au mois de naissance"},
        {"19030512378", naissance, "85071012353", "", "N° Registre élève : Numéro incorrect (modulo erroné)"},
        {"19030512379", naissance, "", "", "N° Registre responsable : Numero manquant"},
        {"19030512379", naissance, "8507101235", "86010154376",
         "N° Registre responsable 1 : Numero incorrect (longueur incorrecte)"},
        {"19030512379", naissance, "", "86010154377", "N° Registre responsable 2 : Numéro incorrect (modulo erroné)"},
        // A valid first number leaves the second unchecked.
        {"19030512379", naissance, "85071012353", "bad", ""},
        // The same number as the child's, valid or not, is reported; the later test wins.
        {"19030512379", naissance, "19030512379", "", "N° Registre responsable 1 : Numéro identique à l'élève"},
        {"19030512379", naissance, "85071012353", "19.03.05-123.79",
         "N° Registre responsable 2 : Numéro identique à l'élève"},
        {"19030512379", naissance, "19030512379", "19030512379",
         "N° Registre responsable 2 : Numéro identique à l'élève"},
    };
    // The texts hold accents and the degree sign, so they go through fromUtf8 on both sides of the
    // comparison. The three numbers are printed on failure, since several rows share the same
    // message.
    for (const auto &c : cases)
        EXPECT_EQ(AnomalieNissAttestation(QString::fromUtf8(c.enfant), c.naissance, QString::fromUtf8(c.r1),
                                          QString::fromUtf8(c.r2)),
                  QString::fromUtf8(c.message))
            << c.enfant << " " << c.r1 << " " << c.r2;
}

TEST(AttestationsEcole, OnlyTheLastMissingItemIsReported)
{
    // Starts with all nine fields filled, which must give an empty text without the heading. The
    // rows below then blank fields in copies of it, so a message can only come from the fields a
    // row names.
    TBelcotaxEcole complete;
    complete.Nom = QStringLiteral("Ecole");
    complete.Adresse = QStringLiteral("Rue, 1");
    complete.CodePostal = QStringLiteral("5000");
    complete.Localite = QStringLiteral("Namur");
    complete.Telephone = QStringLiteral("081");
    complete.Email = QStringLiteral("a@b.be");
    complete.Bce = QStringLiteral("0123");
    complete.NomDirection = QStringLiteral("DUPONT");
    complete.PrenomDirection = QStringLiteral("Marie");
    EXPECT_EQ(AnomalieEcoleAttestations(complete), QString());

    // The heading and its line break are part of the returned text, so they are expected in front
    // of each message.
    const QString entete = QStringLiteral("L'anomalie suivante a été détectée : \r\n");
    const struct
    {
        // Pointers to members let a row name the fields to blank. Rows with two fields fix the
        // order of the checks: with Nom and Bce both missing, only the Bce message comes back,
        // because a later finding replaces an earlier one.
        std::vector<QString TBelcotaxEcole::*> manquants;
        const char *message;
    } cases[] = {
        {{&TBelcotaxEcole::Nom}, "Le nom de l'école est manquant"},
        {{&TBelcotaxEcole::Telephone}, "Le téléphone de l'école est manquant"},
        {{&TBelcotaxEcole::NomDirection}, "Le nom de la direction de l'école est manquante"},
        // The e-mail comes after the head's names, the company number last.
        {{&TBelcotaxEcole::Email, &TBelcotaxEcole::PrenomDirection}, "Le mail de l'école est manquant"},
        {{&TBelcotaxEcole::Nom, &TBelcotaxEcole::Bce}, "Le numéro BCE de l'école est manquant"},
        {{&TBelcotaxEcole::Adresse, &TBelcotaxEcole::Localite}, "La localité de l'école est manquante"},
    };
    for (const auto &c : cases) {
        // A fresh copy for each row, otherwise the fields blanked by one row would still be
        // missing in the next and could change which message comes last.
        TBelcotaxEcole e = complete;
        // Three spaces rather than an empty string: a field holding only blanks must count as
        // missing.
        for (auto membre : c.manquants)
            e.*membre = QStringLiteral("   ");
        EXPECT_EQ(AnomalieEcoleAttestations(e), entete + QString::fromUtf8(c.message)) << c.message;
    }
}

// Registers the tables in a constructor so that it can serve as the first base class of the
// fixture. C++ builds the bases before the members and the constructor body, so both schemas are
// known by the time TestDataModule is created.
struct SchemaAttestations
{
    SchemaAttestations()
    {
        RegisterDemoSchema();
        RegisterChildcareSchema();
    }
};

constexpr int kAnneeAttestations = 2024;

// The small school of 2024, some of its pupils also in 2023 (one of them a
// primary pupil then, secondary now), with childcare rows over both years.
class AttestationsDb : private SchemaAttestations, public ::testing::Test
{
protected:
    // The order matters: the global parameters are saved before anything can change them, the data
    // module exists before the school is built on it, and the year is opened only once the school
    // is there. GoogleTest makes a new fixture object for each test, so the whole sequence runs
    // again each time.
    AttestationsDb()
    {
        savedParams = GlobalParams;
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kAnneeAttestations});
        // This year object dies with the constructor, so only ids and strings are kept from it.
        // Holding on to a TEleve pointer from here would leave it dangling in the tests.
        const auto y = Annee(kAnneeAttestations);
        for (int id : school.studentIds) {
            const TEleve *e = y->GetEleveById(id);
            // Pupils who have left, who have no class or who change class are skipped: their dates
            // or class would disturb the simple periods the tables below expect.
            if (!e || e->FlgSortie || id == school.classChangerId || !e->Classe)
                continue;
            if (e->Classe->IsFondamental()) {
                fondamentaux << id;
                // The first suitable primary pupil lends the four class keys that Etude2023 writes
                // later. They are taken together from one class, as a mix of two classes could
                // name one that does not exist. The isEmpty test keeps the first one found.
                if (classePrimaire.isEmpty() && e->Classe->TypeEnseignement == 11) {
                    classePrimaire = e->Classe->ClasseCode;
                    grillePrimaire = e->Classe->GrilleCode;
                    sousClassePrimaire = e->Classe->SousClasse;
                    sitePrimaire = e->Classe->CodeImplantation;
                }
            } else {
                secondaires << id;
            }
        }
    }
    // ChecksThenForms writes the school's identity into GlobalParams, which outlives the fixture;
    // without this, later tests would run with those values.
    ~AttestationsDb() override { GlobalParams = savedParams; }

    // Gives the caller a new year object it owns. The tests call it after their inserts and
    // updates, so that the object is made from rows already in the tables.
    static std::unique_ptr<TEcole> Annee(int annee)
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt,
                                        false);
    }

    // A study row of 2023 in the primary class found above.
    void Etude2023(int eleveId, TDateTime sortie = TDateTime())
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
            "CODE_IMPLANTATION, INSCRIPTION_DATE, DATE_SORTIE) VALUES (:iId, :iEleve, 2023, :sClasse, :sGrille, "
            ":sSous, :sSite, :dIns, :dSortie)"));
        // ETUDES already holds the rows of the demo school, so the id comes from the table's
        // counter and not from m_id, which starts at 1 and could collide.
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(DataModule1->NextCounter(QStringLiteral("ETUDES")));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classePrimaire);
        // A class without a grille is written as NULL and not as an empty string.
        if (grillePrimaire.isEmpty())
            q.ParamByName(QStringLiteral("sGrille")).Clear();
        else
            q.ParamByName(QStringLiteral("sGrille")).SetAsString(grillePrimaire);
        q.ParamByName(QStringLiteral("sSous")).SetAsString(sousClassePrimaire);
        q.ParamByName(QStringLiteral("sSite")).SetAsString(sitePrimaire);
        q.ParamByName(QStringLiteral("dIns")).SetAsDateTime(D(2023, 8, 28));
        // The default, zero date means the pupil stayed to the end of the year and is stored as
        // NULL. A real date closes the pupil's period early, as for s1 and s2 below.
        if (sortie.IsZero())
            q.ParamByName(QStringLiteral("dSortie")).Clear();
        else
            q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(sortie);
        q.ExecSQL();
    }

    // The amount is stored with the sign it is given: the refund flag does not negate it, so a
    // refund needs both a negative amount and remboursement set to true. The payment date and the
    // school year are separate because a payment of the 2023 school year may fall in calendar
    // 2024. The tests pass type 5 for a balance carried from one year to the next.
    void Paiement(int eleve, int annee, TDateTime jour, qint64 cents, int type = 0, bool remboursement = false)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT,"
            " EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID,"
            " MODULE_TYPE_TRANSFERT) VALUES (:iId, :iEleve, :cMontant, :iType, :dJour, 0, :iAnnee, :iRemb, 0, 0, 0)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(++m_id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(CentsAttestation(cents));
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("iRemb")).SetAsInteger(remboursement ? 1 : 0);
        q.ExecSQL();
    }

    void Presence(int eleve, TDateTime jour, qint64 cents)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, HEURE_ENTREE, HEURE_SORTIE,"
            " MONTANT) VALUES (:iId, :iEleve, 1, :dJour, :dEntree, :dSortie, :cMontant)"));
        // Raised on its own line because the same value is then read three times, for the id and
        // for the minutes of both times. Paiement draws from the same counter, so the ids of the
        // two tables interleave, which is harmless as each table only needs its own to differ.
        ++m_id;
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(m_id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
        // Distinct times: two presences of one day are two slots.
        q.ParamByName(QStringLiteral("dEntree")).SetAsDateTime(TDateTime::EncodeTime(7, m_id % 60, 0));
        // The exit is one hour after the entry: m_id 5 gives 07:05 to 08:05. The minutes repeat
        // after sixty ids, so two presences of one pupil on one day must not lie exactly sixty
        // apart.
        q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(TDateTime::EncodeTime(8, m_id % 60, 0));
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(CentsAttestation(cents));
        q.ExecSQL();
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams savedParams;
    QList<int> fondamentaux, secondaires;
    QString classePrimaire, grillePrimaire, sousClassePrimaire, sitePrimaire;

private:
    int m_id = 0;
};

// The dates, the number of distinct paid days and the amount expected for one period of a pupil's
// certificate.
struct PeriodeAttestationAttendue
{
    TDateTime debut, fin;
    int jours;
    qint64 cents;
};

// Both passes over a table of pupils: who is listed, with what total and
// periods; the carry-over transfers, payments of another calendar year and
// refunds as the rule counts them.
TEST_F(AttestationsDb, BothPassesAsATableOfPupils)
{
    // These stop the test before the indexing below could run past the lists, and before Etude2023
    // would write a study row with empty class keys.
    ASSERT_GE(fondamentaux.size(), 7);
    ASSERT_GE(secondaires.size(), 2);
    ASSERT_FALSE(classePrimaire.isEmpty());
    const int p1 = fondamentaux[0], p2 = fondamentaux[1], p3 = fondamentaux[2], p4 = fondamentaux[3],
              p5 = fondamentaux[4], p6 = fondamentaux[5], p7 = fondamentaux[6];
    const int s1 = secondaires[0], s2 = secondaires[1];
    const TDateTime report2023 = SchoolYearEndDate(D(2023, 9, 1));  // the old year's carry row
    const TDateTime report2024 = SchoolYearStartDate(D(2024, 9, 1)); // the new year's

    // p1: both halves paid and attended (two slots on one day count once,
    // a free presence not at all).
    Etude2023(p1);
    // Spring: 10000 cents and two days, 12 and 13 February. The second slot of the 12th adds no
    // day and neither does the free presence of 1 March. The autumn adds 5000 cents and two days,
    // hence 15000 in two periods.
    Paiement(p1, 2023, D(2024, 2, 10), 10000);
    Presence(p1, D(2024, 2, 12), 500);
    Presence(p1, D(2024, 2, 12), 300);
    Presence(p1, D(2024, 2, 13), 500);
    Presence(p1, D(2024, 3, 1), 0);
    Paiement(p1, 2024, D(2024, 10, 1), 5000);
    Presence(p1, D(2024, 10, 2), 400);
    Presence(p1, D(2024, 10, 3), 400);
    // p2: only this year.
    Paiement(p2, 2024, D(2024, 11, 5), 4000);
    Presence(p2, D(2024, 11, 6), 300);
    // p3: paid, never came. p4: refunded all.
    Paiement(p3, 2024, D(2024, 10, 1), 3000);
    // p4 does have a paid day, so it is the net amount of zero that keeps this pupil off the list,
    // while p3 is kept off by the lack of days.
    Paiement(p4, 2024, D(2024, 10, 1), 2000);
    Paiement(p4, 2024, D(2024, 10, 15), -2000, 0, true);
    Presence(p4, D(2024, 10, 2), 300);
    // p5: a balance carried from 2023 into 2024 is neither year's payment.
    Etude2023(p5);
    Paiement(p5, 2023, D(2024, 1, 15), 6000);
    Presence(p5, D(2024, 1, 16), 300);
    Presence(p5, D(2024, 1, 17), 300);
    // Counting the two transfers would give 6000 - 3500 = 2500 for spring and 2500 + 3500 = 6000
    // for autumn. The total would still be 8500, so only the amounts of the periods, 6000 and
    // 2500, show that the transfers are ignored.
    Paiement(p5, 2023, report2023, -3500, 5);
    Paiement(p5, 2024, report2024, 3500, 5);
    Paiement(p5, 2024, D(2024, 9, 10), 2500);
    Presence(p5, D(2024, 9, 11), 300);
    // p6: no paid day in the autumn, its money joins the spring's period.
    Etude2023(p6);
    // 3000 of March and 1000 of October end up in one spring period of 4000 with one day. An
    // autumn period with zero days must not appear, yet its money must not be lost either.
    Paiement(p6, 2023, D(2024, 3, 1), 3000);
    Presence(p6, D(2024, 3, 2), 300);
    Paiement(p6, 2024, D(2024, 10, 1), 1000);
    // p7: a payment of January 2025 is the next calendar year's.
    Paiement(p7, 2024, D(2024, 12, 20), 3500);
    // Belongs to school year 2024 but to calendar year 2025, so the total stays at 3500. The
    // presence of 16 December counts although it comes before the payment: days and payments are
    // not matched by date.
    Paiement(p7, 2024, D(2025, 1, 10), 10000);
    Presence(p7, D(2024, 12, 16), 300);
    // s1: primary in 2023, left on 31 May, secondary now: second pass.
    Etude2023(s1, D(2024, 5, 31));
    // The four days from 6 to 9 March give one period, which ends on the leaving date of 31 May
    // and not at the end of the school year.
    Paiement(s1, 2023, D(2024, 3, 5), 7000);
    for (int d = 6; d <= 9; ++d)
        Presence(s1, D(2024, 3, d), 300);
    // s2: left in October 2023, paid late: the period starts with the year,
    // and counts the autumn's days.
    Etude2023(s2, D(2023, 10, 15));
    // The payment date puts the money in calendar 2024 while both days lie in October 2023. The
    // expected period is therefore wholly in 2023, from the start of the school year to the
    // leaving date.
    Paiement(s2, 2023, D(2024, 2, 1), 1500);
    Presence(s2, D(2023, 10, 2), 300);
    Presence(s2, D(2023, 10, 3), 300);

    // Both years are declared before the list of rows and so are destroyed after it. The rows
    // carry pupil pointers, so keep that order.
    const auto y = Annee(2024);
    const auto y1 = Annee(2023);
    const TDateTime fin2023 = DateOnly(y1->GetDateFinAnnee());
    const TDateTime debut2023 = DateOnly(y1->GetDateDebutAnnee());
    // The autumn period begins at the later of two dates, the pupil's inscription and the start of
    // the school year, so a pupil who arrives late gets a later start.
    const auto debutAutomne = [&](int id) {
        const TDateTime ins = DateOnly(y->GetEleveById(id)->GetEtude().INSCRIPTION_DATE);
        return std::max(ins, DateOnly(y->GetDateDebutAnnee()));
    };
    // Keeps the last progress value reported and not the number of calls. At the end it must equal
    // the pupils of both years together, which shows that the progress runs on through the second
    // pass without starting again.
    int appels = 0;
    const QList<TLigneAttestation> lignes =
        ChargeAttestations(*y, *y1, 2024, [&](int fait, int total) { appels = fait; EXPECT_LE(fait, total); });
    EXPECT_EQ(appels, y->NbEleves + y1->NbEleves);

    const struct
    {
        int eleve;
        qint64 total; // -1: no row
        std::vector<PeriodeAttestationAttendue> periodes;
    } cases[] = {
        {p1, 15000, {{D(2024, 1, 1), fin2023, 2, 10000}, {debutAutomne(p1), D(2024, 12, 31), 2, 5000}}},
        {p2, 4000, {{debutAutomne(p2), D(2024, 12, 31), 1, 4000}}},
        {p3, -1, {}},
        {p4, -1, {}},
        {p5, 8500, {{D(2024, 1, 1), fin2023, 2, 6000}, {debutAutomne(p5), D(2024, 12, 31), 1, 2500}}},
        {p6, 4000, {{D(2024, 1, 1), fin2023, 1, 4000}}},
        {p7, 3500, {{debutAutomne(p7), D(2024, 12, 31), 1, 3500}}},
        {s1, 7000, {{D(2024, 1, 1), D(2024, 5, 31), 4, 7000}}},
        {s2, 1500, {{debut2023, D(2023, 10, 15), 2, 1500}}},
    };
    for (const auto &c : cases) {
        // Reset for each pupil, so that a missing row is seen as null. A pupil listed twice would
        // leave the last match here; the count of 7 below, for p1, p2, p5, p6, p7, s1 and s2,
        // catches that.
        const TLigneAttestation *ligne = nullptr;
        for (const TLigneAttestation &l : lignes)
            if (l.Eleve && l.Eleve->ELEVE_ID == c.eleve)
                ligne = &l;
        if (c.total < 0) {
            EXPECT_EQ(ligne, nullptr) << c.eleve;
            continue;
        }
        ASSERT_NE(ligne, nullptr) << c.eleve;
        EXPECT_EQ(ligne->Total.Raw(), CentsAttestation(c.total).Raw()) << c.eleve;
        ASSERT_EQ(ligne->Periodes.size(), qsizetype(c.periodes.size())) << c.eleve;
        for (std::size_t i = 0; i < c.periodes.size(); ++i) {
            const TPeriodeAttestation &p = ligne->Periodes[qsizetype(i)];
            EXPECT_EQ(Shown(p.Debut), Shown(c.periodes[i].debut)) << c.eleve << " " << i;
            EXPECT_EQ(Shown(p.Fin), Shown(c.periodes[i].fin)) << c.eleve << " " << i;
            EXPECT_EQ(p.Jours, c.periodes[i].jours) << c.eleve << " " << i;
            EXPECT_EQ(p.Montant.Raw(), CentsAttestation(c.periodes[i].cents).Raw()) << c.eleve << " " << i;
        }
    }
    // Nobody else has childcare money; the second pass comes after the first,
    // its class followed by the year it was.
    EXPECT_EQ(lignes.size(), 7);
    // The size check above does not stop the test, so this one guards the access to the last but
    // one row. The last two rows are those of s1 and s2.
    ASSERT_GE(lignes.size(), 2);
    EXPECT_TRUE(lignes[lignes.size() - 2].AnneePrecedente);
    EXPECT_TRUE(lignes.last().AnneePrecedente);
    EXPECT_TRUE(lignes.last().Classe.endsWith(QStringLiteral(" (2023)"))) << lignes.last().Classe.toStdString();
    EXPECT_FALSE(lignes.first().AnneePrecedente);

    // 2022 lists nobody, whatever was paid.
    EXPECT_TRUE(ChargeAttestations(*y, *y1, 2022).isEmpty());

    // The year's rows read at once give each pupil the figures the pupil's
    // own presences give.
    for (TEcole *annee : {y.get(), y1.get()}) {
        // Figures can be had in two ways: from the whole year read at once, or pupil by pupil
        // through AttestationFigures. Both must agree on amount and days, including for the pupils
        // who are not listed, so a change of the counting rule has to reach both.
        const TDonneesAttestationsAnnee donnees(*annee);
        for (int id : {p1, p2, p3, p4, p5, p6, p7, s1, s2}) {
            TEleve *e = annee->GetEleveById(id);
            // Not every pupil has a study row in both years; p2, for one, is given none for 2023.
            if (!e)
                continue;
            for (int moitie : {1, 2}) {
                // Starts at a number of days no count can give, so a call that left it unset would
                // fail the comparison.
                int jours = -1;
                const Currency m = e->GetGarderies()->AttestationFigures(*annee->GetGarderies()->GetPaiements(), id,
                                                                         2024, moitie, jours);
                const TChiffresAttestation c = donnees.Chiffres(id, 2024, moitie);
                EXPECT_EQ(c.Montant.Raw(), m.Raw()) << annee->AnneeScolaire << " " << id << " " << moitie;
                EXPECT_EQ(c.Jours, jours) << annee->AnneeScolaire << " " << id << " " << moitie;
            }
        }
    }
}

// The school's identity stops the check before any child; complete, each
// child with a bad number is listed with its year and status, and left out
// of the forms.
TEST_F(AttestationsDb, ChecksThenForms)
{
    ASSERT_GE(fondamentaux.size(), 2);
    const int bon = fondamentaux[0], mauvais = fondamentaux[1];
    // Both pupils get the same payment and presence, so both are listed and only their national
    // numbers can separate them later.
    for (int id : {bon, mauvais}) {
        Paiement(id, 2024, D(2024, 10, 1), 2000);
        Presence(id, D(2024, 10, 2), 300);
    }
    // The numbers lie in two tables, the child's in ELEVES and the responsables' in ADRESSE. The
    // birth date is set with them because kNissEnfant is valid only for 5 March 2019.
    const auto niss = [](int id, const QString &enfant, const QString &r1, const QString &r2) {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ELEVES SET NISS = :sNiss, NAISSANCE_DATE = :dNaissance WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("sNiss")).SetAsString(enfant);
        q.ParamByName(QStringLiteral("dNaissance")).SetAsDateTime(D(2019, 3, 5));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
        TQuery a(DataModule1->DBItm);
        a.SQL().Add(QStringLiteral(
            "UPDATE ADRESSE SET RESPONSABLE1_NISS = :sR1, RESPONSABLE2_NISS = :sR2 WHERE ELEVE_ID = :iId"));
        a.ParamByName(QStringLiteral("sR1")).SetAsString(r1);
        a.ParamByName(QStringLiteral("sR2")).SetAsString(r2);
        a.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        a.ExecSQL();
    };
    niss(bon, kNissEnfant, kNissParent1, kNissParent2);
    // The child's own number stands as the first responsable's, which is the anomaly expected
    // below. Both children carry kNissEnfant, and that alone is not reported.
    niss(mauvais, kNissEnfant, kNissEnfant, QString());

    const auto y = Annee(2024);
    const auto y1 = Annee(2023);
    const QList<TLigneAttestation> lignes = ChargeAttestations(*y, *y1, 2024);
    ASSERT_EQ(lignes.size(), 2);

    GlobalParams.NOM_OFFIC = QStringLiteral("Ecole");
    GlobalParams.ADRS_ECOLE = QStringLiteral("Rue, 1");
    GlobalParams.CP_ECOLE = QStringLiteral("5000");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    GlobalParams.TEL_ECOLE = QStringLiteral("081");
    GlobalParams.MAIL_ECOLE = QStringLiteral("a@b.be");
    GlobalParams.DIR_NOM = QStringLiteral("DUPONT");
    GlobalParams.DIR_PRENOM = QStringLiteral("Marie");
    // The only missing item, so the first check must name the BCE number. It stops there:
    // Anomalies stays empty although the second child is wrong.
    GlobalParams.ECOLE_BCE = QString();

    TIdentitesAttestations identites;
    TVerificationAttestations v = VerifieAttestations(lignes, identites, 2024);
    EXPECT_EQ(v.AnomalieEcole,
              QStringLiteral("L'anomalie suivante a été détectée : \r\nLe numéro BCE de l'école est manquant"));
    EXPECT_TRUE(v.Anomalies.isEmpty());

    // With the identity complete, the same rows are checked again and the faulty child now comes
    // up.
    GlobalParams.ECOLE_BCE = QStringLiteral("0123456789");
    v = VerifieAttestations(lignes, identites, 2024);
    EXPECT_TRUE(v.AnomalieEcole.isEmpty());
    ASSERT_EQ(v.Anomalies.size(), 1);
    const TAnomalieAttestation &a = v.Anomalies.first();
    EXPECT_EQ(a.Eleve->ELEVE_ID, mauvais);
    EXPECT_EQ(a.Erreur, QStringLiteral("N° Registre responsable 1 : Numéro identique à l'élève"));
    // For a row of the current year the two columns hold one blank, not an empty string.
    EXPECT_EQ(a.Annee, QStringLiteral(" "));
    EXPECT_EQ(a.Statut, QStringLiteral(" "));
    EXPECT_EQ(a.NomPrenom, a.Eleve->GetNomPrenom());

    const QList<TBelcotaxFiche> fiches = FichesBelcotax(lignes, v, identites);
    ASSERT_EQ(fiches.size(), 1);
    EXPECT_EQ(fiches[0].NissEnfant, kNissEnfant);
    // Both responsables have a valid number here; the first is the one named as beneficiary.
    EXPECT_EQ(fiches[0].NissBeneficiaire, kNissParent1);
    EXPECT_EQ(fiches[0].Total.Raw(), CentsAttestation(2000).Raw());

    // The print takes the ticked children without anomaly only.
    QList<const TLigneAttestation *> cochees;
    // All rows are ticked, the faulty one included, so a single node in the result proves that the
    // anomaly leaves it out. The pointers go into lignes, which is const and outlives the print.
    for (const TLigneAttestation &l : lignes)
        cochees << &l;
    const TImpressionAttestations impression =
        ImpressionAttestations(*y, cochees, v, identites, 2024, D(2025, 1, 15));
    ASSERT_EQ(impression.Noeuds.size(), 1);
    // Returns a marker for a name that is not in the list, so that an absent variable is told
    // apart from an empty one. P2Date must be absent, since the child has one period only.
    const auto valeur = [](const QList<QPair<QString, QString>> &vars, const char *nom) {
        for (const auto &p : vars)
            if (p.first == QLatin1String(nom))
                return p.second;
        return QStringLiteral("<absent>");
    };
    const auto &vars = impression.Noeuds[0].Variables;
    EXPECT_EQ(valeur(vars, "NumAttestation"), kNissEnfant + QStringLiteral("-2024"));
    EXPECT_EQ(valeur(vars, "NumRegistreParent"), kNissParent1);
    EXPECT_EQ(valeur(vars, "Total"), FormateMontantAttestation(CentsAttestation(2000)));
    EXPECT_EQ(valeur(vars, "P1TotJ"), QStringLiteral("1"));
    EXPECT_EQ(valeur(vars, "P2Date"), QStringLiteral("<absent>"));
    EXPECT_EQ(valeur(impression.Variables, "DateJour"), QStringLiteral("15/01/2025"));
    EXPECT_EQ(valeur(impression.Variables, "AnneeComptable"), QStringLiteral("2024"));
    EXPECT_TRUE(ImpressionAttestations(*y, {}, v, identites, 2024, D(2025, 1, 15)).Noeuds.isEmpty());
}

// The form's street field of 32 characters: a long street loses its last
// letters, never the house number and box that end it; the second
// responsable's line when he is the one who paid.
TEST_F(AttestationsDb, TheFormsStreetKeepsItsNumber)
{
    ASSERT_FALSE(fondamentaux.isEmpty());
    const int id = fondamentaux[0];
    // The end of the address is kept whole and the street gets what is left of 32: " 124 bte 12"
    // takes 11 characters, so the street is cut to 21, "Avenue du Maréchal Be". With no number,
    // all 32 go to the street.
    const struct
    {
        const char *rue, *numero, *boite;
        const char *r1Niss; // empty: the second responsable is the beneficiary
        const char *enfant, *beneficiaire;
    } cas[] = {
        {"Avenue du Maréchal Bernard Montgomery", "124", "12", "85071012353",
         "Avenue du Maréchal Be 124 bte 12", "Avenue du Maréchal Be 124 bte 12"},
        {"Rue du Commandant Lothaire Poussart", "7", "", "85071012353", "Rue du Commandant Lothaire Pou 7",
         "Rue du Commandant Lothaire Pou 7"},
        {"Rue des Prés", "4", "", "85071012353", "Rue des Prés 4", "Rue des Prés 4"},
        {"Chaussée de Louvain, lieu-dit Tilleuls", "", "", "85071012353", "Chaussée de Louvain, lieu-dit Ti",
         "Chaussée de Louvain, lieu-dit Ti"},
        {"Rue Très Longue Du Second Responsable", "1020", "", "", "Rue Haute 1",
         "Rue Très Longue Du Second R 1020"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.rue);
        // An empty first number makes the second responsable the beneficiary. The long street then
        // goes to him and the first gets "Rue Haute 1", so the child's address and the
        // beneficiary's differ and a mix-up shows.
        const bool second = QByteArray(c.r1Niss).isEmpty();
        TQuery q(DataModule1->DBItm);
        // One pupil serves for all rows, so each of these columns is written every time; a column
        // left out would keep the value of the row before.
        q.SQL().Add(QStringLiteral(
            "UPDATE ADRESSE SET ADRESSE = :sRue, NUMERO = :sNum, NUM_BOITE = :sBte, "
            "RESPONSABLE1_NISS = :sR1, RESPONSABLE2_ADRESSE = :sRue2, RESPONSABLE2_NUMERO = :sNum2, "
            "RESPONSABLE2_NUM_BOITE = :sBte2 WHERE ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("sRue"))
            .SetAsString(second ? QStringLiteral("Rue Haute") : QString::fromUtf8(c.rue));
        q.ParamByName(QStringLiteral("sNum"))
            .SetAsString(second ? QStringLiteral("1") : QString::fromUtf8(c.numero));
        q.ParamByName(QStringLiteral("sBte")).SetAsString(second ? QString() : QString::fromUtf8(c.boite));
        q.ParamByName(QStringLiteral("sR1")).SetAsString(QString::fromUtf8(c.r1Niss));
        q.ParamByName(QStringLiteral("sRue2")).SetAsString(second ? QString::fromUtf8(c.rue) : QString());
        q.ParamByName(QStringLiteral("sNum2")).SetAsString(second ? QString::fromUtf8(c.numero) : QString());
        q.ParamByName(QStringLiteral("sBte2")).SetAsString(QString());
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
        // Without an ADRESSE row for this pupil the update would change nothing, and the checks
        // below would judge some other address.
        ASSERT_EQ(q.RowsAffected(), 1);

        // A new year for each row, made after the update, so that the pupil is read with the new
        // address.
        const auto y = Annee(2024);
        TEleve *eleve = y->GetEleveById(id);
        ASSERT_NE(eleve, nullptr);
        TLigneAttestation ligne;
        ligne.Eleve = eleve;
        const TBelcotaxFiche f = FicheBelcotax(ligne, IdentiteAttestation(*eleve));
        EXPECT_EQ(f.AdresseEnfant, QString::fromUtf8(c.enfant));
        EXPECT_EQ(f.AdresseBeneficiaire, QString::fromUtf8(c.beneficiaire));
        // The size counts characters and not bytes, so an accented letter takes one place of the
        // 32.
        EXPECT_LE(f.AdresseBeneficiaire.size(), 32);
    }
}

} // namespace
