// What families see of their accounts: the meal balances, the fees, the fee
// balances, the childcare presences and balances, the meal types and
// history and the fee provisions, each file checked by its schema and by
// its records.

#include "platformsync/tests/SoldesFixture.h"

#include "core/PaymentReference.h"
#include "core/base/ComputerFacts.h"
#include "platformsync/RepasFraisPlateforme.h"
#include "platformsync/SoldesPlateforme.h"

using namespace soldestest;
using envoistest::Enregistrement;
using envoistest::Enregistrements;
using envoistest::Xmllint;

namespace {

// The expected payment reference, made by GetCommunicationStructuree itself, so the tests check
// which two numbers go in, not the digits that come out. The first number tells the accounts
// apart: 99 for a pupil's meals, 90 for staff meals, the fee's own id for a fee, 5000 for
// childcare and 20000 for provisions.
QByteArray Comm(int numero, int personne)
{
    return GetCommunicationStructuree(numero, personne).toLatin1();
}

// Chooses the people the tests below share and gives them two ways to check a file: FichierRecu
// for a step that uploads, Valide for bytes a writer made directly. Tests add their rows first and
// then call OuvreEcole, so that the school is opened with the rows in place.
class SoldesPlateforme : public SoldesFixture
{
protected:
    void SetUp() override
    {
        // Must come first: Present walks m_ecoleFixture and m_ecole, and the statements below need
        // the database.
        SoldesFixture::SetUp();
        ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = NULL"));
        // Present answers 0 when no pupil fits, hence the assertions below. The second argument
        // skips matches: Present(false, 1) is the second secondary pupil, so secondaire and
        // secondaire2 differ.
        secondaire = Present(false);
        secondaire2 = Present(false, 1);
        fondamental = Present(true);
        ASSERT_NE(secondaire, 0);
        ASSERT_NE(secondaire2, 0);
        ASSERT_NE(fondamental, 0);
        // Both at(0) and at(1) of the staff list are read below. A fatal assertion stops here
        // instead of letting at() go out of range.
        ASSERT_GE(m_ecoleFixture.teacherStaffIds.size(), 2);
        profFondamental = m_ecoleFixture.teacherIds.at(0);
        profSecondaire = m_ecoleFixture.teacherIds.at(1);
        // A teacher has two numbers. Meals and payments are booked on the PERSONNEL one
        // (perso...), while the files name him by the PROFESSEUR one (prof...). Mixing them up
        // makes the expected id_user or communication wrong.
        persoFondamental = m_ecoleFixture.teacherStaffIds.at(0);
        persoSecondaire = m_ecoleFixture.teacherStaffIds.at(1);
        // One teacher on each side of the flag, because the meal files give them different types:
        // 9 with the flag set, 2 without it.
        ExecSql(QStringLiteral("UPDATE PROFESSEUR SET FLG_FONDAMENTAL = 1 WHERE PROFESSEUR_ID = %1")
                    .arg(profFondamental));
        ExecSql(QStringLiteral("UPDATE PROFESSEUR SET FLG_FONDAMENTAL = 0 WHERE PROFESSEUR_ID = %1")
                    .arg(profSecondaire));
    }

    // The one file the platform received, after xmllint passed it.
    QByteArray FichierRecu(const char *nom, const char *xsd)
    {
        // ADD_FAILURE and an empty return stand in for a fatal assertion, which GoogleTest allows
        // only in functions returning void. The empty bytes make the caller's record checks fail
        // too, without indexing an empty list.
        const auto fichiers = Fichiers();
        if (fichiers.size() != 1u) {
            ADD_FAILURE() << "files received: " << fichiers.size();
            return {};
        }
        EXPECT_EQ(fichiers[0].first, QByteArray(nom));
        // Xmllint gives an exit code and its output. The output is printed on failure, since the
        // code alone doesn't tell which element broke the schema.
        const auto [code, dit] = Xmllint(xsd, fichiers[0].second);
        EXPECT_EQ(code, 0) << dit.toStdString();
        return fichiers[0].second;
    }

    // The schema check for files made through Ecrit, which don't pass through the platform and so
    // can't be fetched by FichierRecu. The file's content is added to the failure message.
    static void Valide(const char *xsd, const QByteArray &fichier)
    {
        const auto [code, dit] = Xmllint(xsd, fichier);
        EXPECT_EQ(code, 0) << dit.toStdString() << fichier.constData();
    }

    // 0 means nobody was chosen. SetUp fills these before a test body runs.
    int secondaire = 0, secondaire2 = 0, fondamental = 0;
    int profFondamental = 0, profSecondaire = 0, persoFondamental = 0, persoSecondaire = 0;
};

// A meal payment of 1 October 2024, in school year 2024. One of eleve and personnel is passed as 0
// to say whose account it is.
void RepasPaye(int id, int eleve, int personnel, const char *montant)
{
    // The row number is shifted, so call 1 writes row 900001. The tests don't look for payment
    // numbers in the files, so callers need only keep theirs distinct.
    Insere("REPAS_PAIEMENT", {{"REPAS_PAIEMENT_ID", 900000 + id},
                              {"ELEVE_ID", eleve},
                              {"PERSONNEL_ID", personnel},
                              {"MONTANT", Eur(montant)},
                              {"TYPE_PAIEMENT", 0},
                              {"DATE_PAIEMENT", Jour(2024, 10, 1)},
                              {"ANNEE_SCOLAIRE", 2024}});
}

// A meal of type 1. The id is stored unshifted because the history test finds it again as
// id_repas_user. Both a pupil and a staff member may be given, and the history then holds a record
// for each of them.
void Repas(int id, int eleve, int personnel, const char *cout, TDateTime jour, TDateTime heure,
           TDateTime enregistrement = {}, int annee = 2024)
{
    // Day and hour go into separate columns, yet the history window is tested to the second: the
    // writer has to judge the two together.
    Insere("REPAS_ELEVE", {{"REPAS_ELEVE_ID", id},
                           {"DATE_REPAS", jour},
                           {"HEURE_REPAS", heure},
                           {"REPAS_TYPE_ID", 1},
                           {"ELEVE_ID", eleve},
                           {"PERSONNEL_ID", personnel},
                           {"COUT", Eur(cout)},
                           {"FLG_RESERVATION", 1},
                           {"DATE_ENREGISTREMENT", enregistrement},
                           {"ANNEE_SCOLAIRE", annee}});
}

TEST_F(SoldesPlateforme, MealBalancesOfPresentPupilsAndOfStaffLinkedToATeacher)
{
    // Makes the second secondary pupil the one whose record must carry display 0. He has no
    // payment and no meal, so his amount is a plain 0, but the record must still be there.
    ExecSql(QStringLiteral("UPDATE ETUDES SET CODE_INTEXT = 'I' WHERE ELEVE_ID = %1").arg(secondaire2));
    // 10 paid less a meal of 3.5 leaves 6.5, expected as "6,5" with a decimal comma. The next
    // pupil has a meal of 2.25 and no payment, so his balance is below zero: "-2,25".
    RepasPaye(1, secondaire, 0, "10");
    Repas(1, secondaire, 0, "3.5", Jour(2024, 10, 2), TDateTime::EncodeTime(12, 0, 0));
    Repas(2, fondamental, 0, "2.25", Jour(2024, 10, 2), TDateTime::EncodeTime(12, 0, 0));
    RepasPaye(2, 0, persoSecondaire, "5");
    // A payment on a staff member without a teacher number. The amount 7 is used for nobody else
    // here, so its absence from the file can be checked by its text.
    RepasPaye(3, 0, m_ecoleFixture.directPurchaseStaffId, "7");
    OuvreEcole();

    ASSERT_TRUE(EnvoieSoldesRepas(*m_moteur, *m_ecole)) << m_refus.join(QLatin1Char('\n')).toStdString();
    const QByteArray f = FichierRecu("soldes_repas.xml", "soldes_repas.xsd");
    // The announced name has a capital R, unlike the file name, and the comparison is
    // case-sensitive.
    EXPECT_TRUE(m_plateforme->Actions().contains(
        QStringLiteral("startsynchro soldes_Repas %1").arg(GetComputerNameStr())));

    struct Cas
    {
        int id;
        QByteArray attendu; // empty: no record
    };
    const int pensionnaire = secondaire2;
    const int sorti = m_ecoleFixture.leftIds.value(0);
    ASSERT_NE(m_ecole->GetEleveById(pensionnaire), nullptr);
    // Taken from the class of the loaded pupil, by the same split as the other cases: 15 for
    // nursery or primary, 4 for secondary.
    const QByteArray typePensionnaire =
        m_ecole->GetEleveById(pensionnaire)->IsClasseFondamentale() ? "15" : "4";
    // The order matters: the loop below treats indexes 3 and 4 as the teachers. Pupil records end
    // with display, teacher records have none, and the teachers' communication is built on the
    // staff number although id_user is the teacher number. The pupil who has left expects no
    // record.
    const std::vector<Cas> cas = {
        {secondaire, E("id_user", secondaire) + E("type_user", "4") + E("montant", "6,5") +
                         E("communication", Comm(99, secondaire)) + E("display", "1")},
        {fondamental, E("id_user", fondamental) + E("type_user", "15") + E("montant", "-2,25") +
                          E("communication", Comm(99, fondamental)) + E("display", "1")},
        {pensionnaire, E("id_user", pensionnaire) + E("type_user", typePensionnaire) + E("montant", "0") +
                           E("communication", Comm(99, pensionnaire)) + E("display", "0")},
        {profSecondaire, E("id_user", profSecondaire) + E("type_user", "2") + E("montant", "5") +
                             E("communication", Comm(90, persoSecondaire))},
        {profFondamental, E("id_user", profFondamental) + E("type_user", "9") + E("montant", "0") +
                              E("communication", Comm(90, persoFondamental))},
        {sorti, {}},
    };
    // Pupils and teachers may share a number: the staff records are those
    // without display.
    const auto cherche = [&f](int id, bool personnel) {
        // The first test keeps a record only if having display is the opposite of being staff. The
        // second anchors id_user as the first element, closing tag included, so 12 can't match
        // 123. When nothing fits, the empty result equals the expected value of a pupil without a
        // record.
        for (const QByteArray &r : Enregistrements(f))
            if (r.contains("<display>") != personnel &&
                r.startsWith(QByteArray(QByteArray("<data>\r\n") + E("id_user", id) + QByteArray("\r\n"))))
                return Compact(r);
        return QByteArray();
    };
    // The index goes into the lookup as the kind of person, because the id alone may belong to
    // both a pupil and a teacher.
    for (size_t k = 0; k < cas.size(); ++k) {
        const bool personnel = k == 3 || k == 4;
        EXPECT_EQ(cherche(cas[k].id, personnel), cas[k].attendu) << cas[k].id;
    }
    // The counter customer has no teacher identifier: nothing of his 7.
    EXPECT_FALSE(f.contains("<montant>7</montant>"));
    // The total catches what the chosen cases can't: one record for each present pupil, with or
    // without meals, plus one for each staff row linked to a teacher, and nothing more.
    int presents = 0;
    for (int id : m_ecoleFixture.studentIds)
        presents += m_ecole->GetEleveById(id) && !m_ecole->GetEleveById(id)->FlgSortie ? 1 : 0;
    const int lies = FirstValue(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL WHERE PROF_ID > 0")).toInt();
    EXPECT_EQ(Enregistrements(f).size(), presents + lies);
}

// ---- fees

class FraisPlateforme : public SoldesPlateforme
{
protected:
    // Adds one fee for each way an amount is worked out, then the pupils' rows and payments. Both
    // the fee file and the balance file are checked against these same rows, so changing an amount
    // here changes expected values in several tests.
    void SetUp() override
    {
        SoldesPlateforme::SetUp();
        // The plain case: one year, one amount, and the only fee here with a teacher, an optional
        // flag and dates. The ampersand in the label must come out escaped as &amp;.
        Insere("FRAIS", {{"FRAIS_ID", 501},
                         {"LIBELLE", "Photocopies & cours"},
                         {"MONTANT", Eur("50")},
                         {"TYPE_FRAIS", 0},
                         {"FLG_FALCULTATIF", 1},
                         {"DATE_FRAIS", Jour(2024, 9, 15)},
                         {"DATE_ECHEANCE", Jour(2024, 10, 15)},
                         {"PROF_ID", profSecondaire},
                         {"ANNEE_SCOLAIRE", 2024}});
        // 300 spread over three years, with 2024 as the second. The amount due by then is 100 + 80
        // = 180; the 120 of 2025 isn't counted yet. The accented label also checks the file's
        // encoding.
        Insere("FRAIS", {{"FRAIS_ID", 502},
                         {"LIBELLE", "Voyage rhéto"},
                         {"MONTANT", Eur("300")},
                         {"TYPE_FRAIS", 0},
                         {"DATE_ETALER_1", Jour(2023, 10, 1)},
                         {"DATE_ETALER_2", Jour(2024, 10, 1)},
                         {"DATE_ETALER_3", Jour(2025, 10, 1)},
                         {"MONTANT_ETALER_1", Eur("100")},
                         {"MONTANT_ETALER_2", Eur("80")},
                         {"MONTANT_ETALER_3", Eur("120")},
                         {"ANNEE_SCOLAIRE", 2023},
                         {"ANNEE_SCOLAIRE2", 2024},
                         {"ANNEE_SCOLAIRE3", 2025}});
        // Two school years but no instalment amounts, so there is nothing to split by: the fee
        // counts for its whole 120.
        Insere("FRAIS", {{"FRAIS_ID", 503},
                         {"LIBELLE", "Location casier"},
                         {"MONTANT", Eur("120")},
                         {"TYPE_FRAIS", 0},
                         {"ANNEE_SCOLAIRE", 2023},
                         {"ANNEE_SCOLAIRE2", 2024}});
        // Adaptive fees by totals: one closed, one still open.
        for (int id : {504, 506})
            Insere("FRAIS", {{"FRAIS_ID", id},
                             {"LIBELLE", id == 504 ? "Excursion" : "Piscine"},
                             {"MONTANT", Eur("0")},
                             {"TYPE_FRAIS", 2},
                             {"TYPE_ADAPTATIF", 2},
                             {"FLG_CLOTURE", id == 504 ? 1 : 0},
                             {"ANNEE_SCOLAIRE", 2024}});
        // The amounts of these two fees sit on the pupils' item rows, not on the fee, whose own
        // amount is 0. Each fee gets one item to hang those rows on.
        Insere("FRAIS_ITEM", {{"FRAIS_ITEM_ID", 601}, {"FRAIS_PARENT_ID", 504}, {"LIBELLE", "Car"}});
        Insere("FRAIS_ITEM", {{"FRAIS_ITEM_ID", 602}, {"FRAIS_PARENT_ID", 506}, {"LIBELLE", "Entrée"}});
        // The loop below walks the classes of m_ecole, so the school has to be open before the
        // item rows can be written.
        OuvreEcole();
        // Eleven pupils on the closed fee: the eleventh record takes "10".
        int n = 0;
        // Both loops test n, so reaching eleven in the middle of a class ends the outer one as
        // well.
        for (int c = 0; c < m_ecole->NbClasses() && n < 11; ++c)
            for (int i = 0; i < m_ecole->GetClasse(c)->NbEleves() && n < 11; ++i) {
                const int id = m_ecole->GetClasse(c)->GetEleve(i)->ELEVE_ID;
                // A pupil met again in another class is passed over, which keeps the eleven
                // distinct and gives each of them a single item row.
                if (std::find(clotures.begin(), clotures.end(), id) != clotures.end())
                    continue;
                // The order is relied on later: record k of the closed fee is expected to be that
                // of clotures.at(k), whose item row is 800 + k.
                clotures.push_back(id);
                Insere("FRAIS_ITEM_ELEVE", {{"FRAIS_ITEM_ELEVE_ID", 800 + n},
                                            {"FRAIS_ITEM_ID", 601},
                                            {"COUT_TOTAL", Eur("12")},
                                            {"QTE", 1},
                                            {"ELEVE_ID", id}});
                ++n;
            }
        // An item on the fee that is still open. It must add no record to either file, which the
        // exact record counts of the tests verify.
        Insere("FRAIS_ITEM_ELEVE", {{"FRAIS_ITEM_ELEVE_ID", 850},
                                    {"FRAIS_ITEM_ID", 602},
                                    {"COUT_TOTAL", Eur("4")},
                                    {"QTE", 1},
                                    {"ELEVE_ID", secondaire}});
        // Pupils' fee rows: owing, paid, spread, removed, of no pupil of the
        // year, of no fee.
        const auto ligne = [](int id, int eleve, int frais) {
            // A pupil's link to a fee, without an amount: what he owes has to come from the fee
            // itself. The row number becomes the id of his balance record.
            Insere("FRAIS_ELEVE", {{"FRAIS_ELEVE_ID", id}, {"ELEVE_ID", eleve}, {"FRAIS_ID", frais}});
        };
        ligne(701, secondaire, 501);
        ligne(702, fondamental, 501);
        ligne(703, secondaire, 502);
        // Written out in full because the lambda can't set who removed the row and when. Those two
        // columns are what must keep 704 out of the balances.
        Insere("FRAIS_ELEVE", {{"FRAIS_ELEVE_ID", 704},
                               {"ELEVE_ID", fondamental},
                               {"FRAIS_ID", 502},
                               {"SUPPRESSION_PAR", "SEC"},
                               {"DATE_SUPP", Jour(2024, 11, 1)}});
        ligne(705, 999999, 501);
        ligne(706, secondaire, 9999);
        // The last two arguments are the payment type and the carry-over flag. The carry-overs
        // below use type 5, flag 1 and fee 0, which ties them to no fee.
        const auto paiement = [](int id, int eleve, int frais, const char *montant, int type, int report) {
            Insere("FRAIS_PAIEMENT", {{"FRAIS_PAIEMENT_ID", id},
                                      {"ELEVE_ID", eleve},
                                      {"FRAIS_ID", frais},
                                      {"MONTANT", Eur(montant)},
                                      {"TYPE_PAIEMENT", type},
                                      {"FLG_REPORT_QUIO", report},
                                      {"DATE_PAIEMENT", Jour(2024, 10, 3)},
                                      {"ANNEE_SCOLAIRE", 2024}});
        };
        // 20 of the 50 leaves this pupil at -30, unpaid. The next payment covers the 50 exactly,
        // giving a balance of 0, which must count as paid.
        paiement(901, secondaire, 501, "20", 1, 0);
        paiement(902, fondamental, 501, "50", 0, 0);
        // The first pupil of the closed fee who is none of the three named ones, so that his
        // payments come to exactly 12 and don't mix with theirs in the provisions test.
        for (int id : clotures)
            if (id != secondaire && id != secondaire2 && id != fondamental) {
                payeCloture = id;
                break;
            }
        paiement(903, payeCloture, 504, "12", 1, 0);
        // The carry-overs: one unassigned above 0 (sent), one of 0 (not).
        paiement(904, secondaire2, 0, "15", 5, 1);
        paiement(905, fondamental, 0, "0", 5, 1);
        // Opened a second time because the item rows, fee rows and payments were written after the
        // first opening.
        OuvreEcole();
    }

    // The pupils with an item on the closed fee, in the order their rows were written, and the one
    // among them who has paid it.
    std::vector<int> clotures;
    int payeCloture = 0;
};

TEST_F(FraisPlateforme, FeesOfTheYearWithTheirInstalmentsThePendingRecordAndTheClosedFees)
{
    // The writer is called directly, with no engine or platform, so a failure here concerns the
    // file's content and not the sending.
    const QByteArray f = Ecrit("Frais", [&](TFichierPlateforme &fichier) { EcritFrais(fichier, *m_ecole); });
    Valide("frais.xsd", f);

    // The tail of a fee without instalments: ten empty dates, then ten empty amounts. Records are
    // compared as whole texts, so the grouping and the order count as much as the values.
    QByteArray vides;
    for (int n = 1; n <= 10; ++n)
        vides += "<DATE_ETALER_" + QByteArray::number(n) + "></DATE_ETALER_" + QByteArray::number(n) + ">";
    for (int n = 1; n <= 10; ++n)
        vides +=
            "<MONTANT_ETALER_" + QByteArray::number(n) + "></MONTANT_ETALER_" + QByteArray::number(n) + ">";
    // The tail of a fee with instalments differs in one detail: unused dates stay empty, but
    // unused amounts are written as 0. For fee 502 that means slots 4 to 10.
    QByteArray etalement = E("DATE_ETALER_1", "2023-10-01") + E("DATE_ETALER_2", "2024-10-01") +
                           E("DATE_ETALER_3", "2025-10-01");
    for (int n = 4; n <= 10; ++n)
        etalement +=
            "<DATE_ETALER_" + QByteArray::number(n) + "></DATE_ETALER_" + QByteArray::number(n) + ">";
    etalement += E("MONTANT_ETALER_1", "100") + E("MONTANT_ETALER_2", "80") + E("MONTANT_ETALER_3", "120");
    // The joined name is turned into a QByteArray so that constData has a buffer to point into.
    // The temporary lives until the end of the statement, and E has copied the name by then.
    for (int n = 4; n <= 10; ++n)
        etalement += E(QByteArray(QByteArray("MONTANT_ETALER_") + QByteArray::number(n)).constData(), "0");

    struct Cas
    {
        int id;
        QByteArray attendu;
    };
    // Text is expected in Latin-1: the accented letter of "rhéto" is the single byte e9, and the
    // apostrophe of the pending record, which Latin-1 lacks, is a character reference. That
    // pending record has number 1000000 and carries only four elements.
    const std::vector<Cas> cas = {
        // One year, no instalment: its amount and twenty empty elements.
        {501, E("id", 501) + E("libelle", "Photocopies &amp; cours") + E("montant", "50") +
                  E("flg_facultatif", "1") + E("date_time_frais", "2024-09-15 00:00:00") +
                  E("date_time_echeance", "2024-10-15 00:00:00") + E("prof_id", profSecondaire) + vides},
        // Three years with instalments, in its second: the first two years'.
        {502, E("id", 502) + E("libelle", "Voyage rh\xe9to") + E("montant", "180") +
                  E("flg_facultatif", "0") + E("date_time_frais", "") + E("date_time_echeance", "") +
                  E("prof_id", "") + etalement},
        // Two years without instalments: the whole amount.
        {503, E("id", 503) + E("libelle", "Location casier") + E("montant", "120") +
                  E("flg_facultatif", "0") + E("date_time_frais", "") + E("date_time_echeance", "") +
                  E("prof_id", "") + vides},
        {1000000, E("id", "1000000") +
                      E("libelle", "Paiements en attente d&#8217;affectation") +
                      E("montant", "0") +
                      E("date_time_frais", m_ecole->GetDateDebutAnnee().ToIsoText().toLatin1())},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(Compact(Enregistrement(f, E("id", c.id))), c.attendu) << c.id;

    // The closed fee once a pupil's item, numbered from 0; the open one never.
    const auto tous = Enregistrements(f);
    ASSERT_EQ(tous.size(), 6 + 11); // the five fees, the pending record, the closed ones
    // The position is joined to "200000" as text, not added: 9 gives 2000009 and 10 gives
    // 20000010, one digit longer. The date is filled in although fee 504 was written without one.
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(Compact(tous.at(6 + k)), E("id", "200000" + QByteArray::number(k)) +
                                               E("libelle", "Excursion") + E("montant", "12") +
                                               E("date_time_frais", "2024-09-01 00:00:00"));
    EXPECT_TRUE(tous.last().contains("<id>20000010</id>"));
}

// Runs the same rows through the writer with FLG_PROVIS off and on. With provisions on, a pupil's
// fee record shrinks to its three ids, while the pending payment and the closed-fee records stay
// as they were.
TEST_F(FraisPlateforme, FeeBalancesWithAndWithoutProvisions)
{
    struct Cas
    {
        bool provision;
        std::vector<std::pair<int, QByteArray>> attendus; // by row id; empty: absent
    };
    // 701 owes 50 - 20 = 30 and 702 owes nothing. 703 has paid nothing towards the 180 due by its
    // second year, the same amount the fee file gives. 704 is removed, 705 has no known pupil and
    // 706 no known fee, so none of them may appear.
    const std::vector<Cas> cas = {
        {false,
         {{701, E("id", 701) + E("id_frais", 501) + E("id_eleve", secondaire) +
                    E("communication", Comm(501, secondaire)) + E("solde", "-30") + E("paye", "0")},
          {702, E("id", 702) + E("id_frais", 501) + E("id_eleve", fondamental) +
                    E("communication", Comm(501, fondamental)) + E("solde", "0") + E("paye", "1")},
          {703, E("id", 703) + E("id_frais", 502) + E("id_eleve", secondaire) +
                    E("communication", Comm(502, secondaire)) + E("solde", "-180") + E("paye", "0")},
          {704, {}},
          {705, {}},
          {706, {}}}},
        {true,
         {{701, E("id", 701) + E("id_frais", 501) + E("id_eleve", secondaire)},
          {703, E("id", 703) + E("id_frais", 502) + E("id_eleve", secondaire)},
          {704, {}}}},
    };
    for (const Cas &c : cas) {
        // A global, so it would outlast the test. It is put back straight after the writing and
        // before the checks, since a fatal assertion further down would leave the function early.
        GlobalParams.FLG_PROVIS = c.provision;
        const QByteArray f =
            Ecrit("Frais", [&](TFichierPlateforme &fichier) { EcritSoldesFrais(fichier, *m_ecole); });
        GlobalParams.FLG_PROVIS = false;
        Valide("frais_eleve.xsd", f);
        for (const auto &[id, attendu] : c.attendus)
            EXPECT_EQ(Compact(Enregistrement(f, E("id", id))), attendu) << id << " provision " << c.provision;

        // The pending payment of 15, the one of 0 left out.
        EXPECT_EQ(Compact(Enregistrement(f, E("id", "1000001"))),
                  E("id", "1000001") + E("id_frais", "1000000") + E("id_eleve", secondaire2) +
                      E("solde", "15") + E("paye", "1"));
        // Numbering starts at 1000001 for payments without a fee. If the carry-over of 0 were
        // written, it would be the second one and take this number.
        EXPECT_TRUE(Enregistrement(f, E("id", "1000002")).isEmpty());

        // The closed fee's records match the fee file's by number.
        const auto tous = Enregistrements(f);
        // Rows 701 to 703, the pending payment, then the eleven of the closed fee. The count is
        // the same in both modes, so 702 must also be there with provisions, though it isn't
        // compared in that case.
        ASSERT_EQ(tous.size(), 3 + 1 + 11);
        for (int k = 0; k < 11; ++k) {
            // Built the same way as in the fee file, since id_frais has to lead to the record
            // written there for the same pupil. The communication still uses the real fee number
            // 504, not this made-up one.
            const QByteArray id = "200000" + QByteArray::number(k);
            const int eleve = clotures.at(size_t(k));
            const bool paye = eleve == payeCloture;
            EXPECT_EQ(Compact(tous.at(4 + k)), E("id", id) + E("id_frais", id) + E("id_eleve", eleve) +
                                                   E("communication", Comm(504, eleve)) +
                                                   E("solde", paye ? "0" : "-12") +
                                                   E("paye", paye ? "1" : "0"))
                << k;
        }
    }
}

TEST_F(FraisPlateforme, FeeStepsTellTheirOptionsAndAWriterErrorSendsNothing)
{
    // The step that works comes first: it shows the names used for the start and the upload,
    // "frais" and then "Frais", and the log message.
    ASSERT_TRUE(EnvoieFrais(*m_moteur, *m_ecole)) << m_refus.join(QLatin1Char('\n')).toStdString();
    const QString pc = GetComputerNameStr();
    QStringList actions = m_plateforme->Actions();
    EXPECT_TRUE(actions.contains(QStringLiteral("startsynchro frais %1").arg(pc)))
        << actions.join(u'\n').toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("upload Frais %1").arg(pc)))
        << actions.join(u'\n').toStdString();
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Frais synchronisés"));

    // Payments that cannot be read: the balance step fails on its own code.
    m_plateforme->EffaceJournal();
    // With the table gone, the balance writer can't read the payments. The platform's journal was
    // emptied just above, so the checks that follow see the calls of the second step alone.
    ExecSql(QStringLiteral("DROP TABLE FRAIS_PAIEMENT"));
    OuvreEcole();
    EXPECT_FALSE(EnvoieSoldesFrais(*m_moteur, *m_ecole));
    // The error must come before any upload, so that families don't get a half-written file. The
    // platform is still told, by a "nok" status under the step's own name.
    EXPECT_TRUE(m_plateforme->Televersements().empty());
    actions = m_plateforme->Actions();
    EXPECT_TRUE(actions.contains(QStringLiteral("setstatut frais_eleve nok")))
        << actions.join(u'\n').toStdString();
    const auto ligne = LignesLog().front();
    EXPECT_EQ(ligne.Module, 22);
    EXPECT_EQ(ligne.Statut, 5);
    // Only the beginning is compared, which leaves room for further text after it.
    EXPECT_TRUE(ligne.Message.startsWith(
        QStringLiteral("Erreur lors de la création du fichier soldes frais dans Quio.")))
        << ligne.Message.toStdString();
}

// A provision is what a pupil has paid in, whatever he owes: the file has a record for every pupil
// of every class, including those at 0.
TEST_F(FraisPlateforme, ProvisionsOfEveryPupilWithoutPaymentsAtZero)
{
    const QByteArray f = Ecrit("frais_eleve_provision",
                               [&](TFichierPlateforme &fichier) { EcritProvisionsFrais(fichier, *m_ecole); });
    Valide("frais_eleve_provision.xsd", f);
    int tous = 0;
    for (int c = 0; c < m_ecole->NbClasses(); ++c)
        tous += m_ecole->GetClasse(c)->NbEleves();
    EXPECT_EQ(Enregistrements(f).size(), tous);
    // A pupil who made none of the payments of SetUp. He may still owe the 12 of the closed fee,
    // which must not lower his provision below 0.
    int sansPaiement = 0;
    for (int id : m_ecoleFixture.studentIds)
        if (id != secondaire && id != secondaire2 && id != fondamental && id != payeCloture) {
            sansPaiement = id;
            break;
        }
    // The payments of SetUp summed by pupil: 20 for a fee, 50 for a fee plus a carry-over of 0, 15
    // with no fee at all, and 12 for the closed fee. The payment type makes no difference.
    const std::vector<std::pair<int, QByteArray>> cas = {{secondaire, "20"},
                                                         {fondamental, "50"},
                                                         {secondaire2, "15"},
                                                         {payeCloture, "12"},
                                                         {sansPaiement, "0"}};
    for (const auto &[id, montant] : cas)
        EXPECT_EQ(Compact(Enregistrement(f, E("id_eleve", id))),
                  E("id_eleve", id) + E("montant", montant) + E("communication", Comm(20000, id)))
            << id;
}

// ---- childcare

TEST_F(SoldesPlateforme, ChildcareHistoryFromThirtyDaysBeforeWithDeletionsAfterTheFirstSecond)
{
    // Thirty days before this is 2024-10-01 12:00:00, the start of the window that the rows below
    // are placed around.
    Param(QStringLiteral("SYNCH_GARD"), QStringLiteral("2024-10-31 12:00:00"));
    // The engine has to reload its parameters after the change for the step to start from the new
    // date.
    m_moteur->RechargeParametres();
    const auto presence = [](int id, int eleve, TDateTime jour) {
        Insere("PRESENCES", {{"PRESENCE_ID", id},
                             {"ELEVE_ID", eleve},
                             {"TYPE_PRESENCE", 1},
                             {"DATE_RELEVE", jour},
                             {"HEURE_ENTREE", TDateTime::EncodeTime(7, 30, 0)},
                             {"HEURE_SORTIE", TDateTime::EncodeTime(8, 15, 0)},
                             {"MONTANT", Eur("1.5")}});
    };
    // 2 October falls inside the window and 30 September before it, so presence 11 is sent and 12
    // is not.
    presence(11, fondamental, Jour(2024, 10, 2));
    presence(12, fondamental, Jour(2024, 9, 30));
    const auto supprime = [](int id, int presenceId, TDateTime quand) {
        Insere("PRESENCES_SUPPRIMER",
               {{"PRESENCE_SUPPRIMER_ID", id}, {"PRESENCE_ID", presenceId}, {"DATE_SUPPRESSION", quand}});
    };
    // The two deletions are one second apart, around the start of the window. The one at exactly
    // 12:00:00 is left out and the one at 12:00:01 is sent, so the comparison is a strict one.
    supprime(1, 21, Jour(2024, 10, 1, 12, 0, 0));
    supprime(2, 22, Jour(2024, 10, 1, 12, 0, 1));
    OuvreEcole();

    ASSERT_TRUE(EnvoieHistoriqueGarderie(*m_moteur, *m_ecole))
        << m_refus.join(QLatin1Char('\n')).toStdString();
    const QByteArray f = FichierRecu("user_garderie.xml", "user_garderie.xsd");
    EXPECT_EQ(Compact(Enregistrement(f, E("id_garderie", 11))),
              E("id_garderie", 11) + E("id_eleve", fondamental) + E("date_releve", "2024-10-02") +
                  E("time_debut", "07:30:00") + E("time_fin", "08:15:00") + E("cout", "1,5") +
                  E("libelle", LibelleMomentGarderie(0).toLatin1()) + E("statut", "1"));
    EXPECT_TRUE(Enregistrement(f, E("id_garderie", 12)).isEmpty());
    EXPECT_TRUE(Enregistrement(f, E("id_garderie", 21)).isEmpty());
    // A deletion carries the number and status 9, nothing else; a live presence has status 1. The
    // number is that of the deleted presence, 22, not of the deletion row, 2.
    EXPECT_EQ(Compact(Enregistrement(f, E("id_garderie", 22))), E("id_garderie", 22) + E("statut", "9"));
    // The run's server time is the next start.
    const auto stocke = synchrotest::ValeurParam(QStringLiteral("SYNCH_GARD"));
    // Fatal, because the next line reads through the optional. Comparing as text works since the
    // format runs from year to second with fixed widths, so the alphabetical order is the order in
    // time.
    ASSERT_TRUE(stocke.has_value());
    EXPECT_GT(*stocke, QStringLiteral("2024-10-31 12:00:00"));
}

// Without a stored date there is no window to compute. The step must then return false before it
// contacts the platform or writes a log line.
TEST_F(SoldesPlateforme, HistoryStepsNeverRunBeforeAskNothing)
{
    struct Cas
    {
        const char *parametre;
        // Both history steps have the same signature, so one loop can run them, each with the
        // parameter that holds its date.
        std::function<bool(TFrmSynchronisationAutomatique &, TEcole &)> etape;
    };
    const std::vector<Cas> cas = {{"SYNCH_GARD", EnvoieHistoriqueGarderie},
                                  {"SYNCH_RPS", EnvoieHistoriqueRepas}};
    for (const Cas &c : cas) {
        Param(QString::fromLatin1(c.parametre), std::nullopt);
        m_moteur->RechargeParametres();
        EXPECT_FALSE(c.etape(*m_moteur, *m_ecole)) << c.parametre;
        EXPECT_TRUE(m_plateforme->Journal().empty()) << c.parametre;
        EXPECT_TRUE(LignesLog().empty()) << c.parametre;
    }
}

TEST_F(SoldesPlateforme, AChildcareWriterErrorFailsTheStepAndKeepsTheDate)
{
    Param(QStringLiteral("SYNCH_GARD"), QStringLiteral("2024-10-31 12:00:00"));
    m_moteur->RechargeParametres();
    // Breaks the part of the writer that reads the deletions.
    ExecSql(QStringLiteral("DROP TABLE PRESENCES_SUPPRIMER"));
    EXPECT_FALSE(EnvoieHistoriqueGarderie(*m_moteur, *m_ecole));
    EXPECT_TRUE(m_plateforme->Televersements().empty());
    EXPECT_TRUE(m_plateforme->Actions().contains(QStringLiteral("setstatut user_garderie nok")));
    // The date must stay where it was: the next run then covers the same window again, and the
    // changes this run failed to send are not lost.
    EXPECT_EQ(synchrotest::ValeurParam(QStringLiteral("SYNCH_GARD")), QStringLiteral("2024-10-31 12:00:00"));
    EXPECT_EQ(LignesLog().front().Module, 42);
}

TEST_F(SoldesPlateforme, ChildcareBalancesOfPresentNurseryAndPrimaryPupilsOnly)
{
    // A presence costing 2.4 with no payment against it, so the balance must be "-2,4".
    Insere("PRESENCES", {{"PRESENCE_ID", 31},
                         {"ELEVE_ID", fondamental},
                         {"TYPE_PRESENCE", 1},
                         {"DATE_RELEVE", Jour(2024, 10, 2)},
                         {"HEURE_ENTREE", TDateTime::EncodeTime(7, 30, 0)},
                         {"HEURE_SORTIE", TDateTime::EncodeTime(8, 15, 0)},
                         {"MONTANT", Eur("2.4")}});
    OuvreEcole();
    ASSERT_TRUE(EnvoieSoldesGarderie(*m_moteur, *m_ecole)) << m_refus.join(QLatin1Char('\n')).toStdString();
    const QByteArray f = FichierRecu("solde_garderie.xml", "solde_garderie.xsd");
    // Pupils without any presence get a record too: the count is that of the nursery and primary
    // pupils, not of those who used the childcare.
    EXPECT_EQ(Enregistrements(f).size(), m_ecole->CompteElevesFondamental());
    EXPECT_EQ(Compact(Enregistrement(f, E("id_user", fondamental))),
              E("id_user", fondamental) + E("type_user", "15") + E("montant", "-2,4") +
                  E("communication", Comm(5000, fondamental)));
    EXPECT_TRUE(Enregistrement(f, E("id_user", secondaire)).isEmpty());
}

// ---- meals

TEST_F(SoldesPlateforme, MealTypesOfTheYearWithoutTheObsoleteOnes)
{
    // The two types differ in number, label and the obsolete flag alone, so the flag is what
    // decides whether one is sent. TARIF_2 to TARIF_4 are left unset and must be written as 0, not
    // as empty elements.
    const auto type = [](int id, const char *libelle, int obsolete) {
        Insere("REPAS_TYPE", {{"REPAS_TYPE_ID", id},
                              {"LIBELLE", libelle},
                              {"MONTANT", Eur("3.2")},
                              {"TYPE_REPAS", 1},
                              {"TYPE_SUPPLEMENT", 0},
                              {"FLG_INTERNE", 1},
                              {"FLG_EXTERNE", 0},
                              {"FLG_FACTURER", 1},
                              {"FLG_PERSONNEL", 0},
                              {"TARIF_1", Eur("2.75")},
                              {"FLG_RESERVATION", 1},
                              {"FLG_REPAS_CLASSE", 0},
                              {"JOUR_EXCLUSIF", 4},
                              {"FLG_OBSOLETE", obsolete}});
    };
    type(41, "Potage & pain", 0);
    type(42, "Ancien menu", 1);
    OuvreEcole();
    ASSERT_TRUE(EnvoieTypesRepas(*m_moteur, *m_ecole)) << m_refus.join(QLatin1Char('\n')).toStdString();
    const QByteArray f = FichierRecu("type_repas.xml", "type_repas.xsd");
    EXPECT_EQ(Compact(Enregistrement(f, E("id_repas", 41))),
              E("id_repas", 41) + E("libelle", "Potage &amp; pain") + E("montant", "3,2") +
                  E("type_repas", 1) + E("type_supplement", 0) + E("flg_interne", "1") +
                  E("flg_externe", "0") + E("flg_facturer", "1") + E("flg_personnel", "0") +
                  E("tarif_1", "2,75") + E("tarif_2", "0") + E("tarif_3", "0") + E("tarif_4", "0") +
                  E("flg_reservation", "1") + E("flg_reservation_f", "0") + E("jour_exclusif", 4) +
                  E("statut", "1"));
    EXPECT_TRUE(Enregistrement(f, E("id_repas", 42)).isEmpty());
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Type Repas synchronisés"));
}

TEST_F(SoldesPlateforme, MealHistoryWindowOfSevenDaysAndDeletionsAfterItsFirstSecond)
{
    // SYNCH_RPS - 7 days = 2024-11-03 12:00:00.
    Param(QStringLiteral("SYNCH_RPS"), QStringLiteral("2024-11-10 12:00:00"));
    m_moteur->RechargeParametres();
    const TDateTime midi = TDateTime::EncodeTime(12, 0, 0);
    Repas(51, secondaire, 0, "3", Jour(2024, 11, 2), midi);                           // 8 days before: out
    // Its day is as old as that of 51, but it was recorded on 5 November, inside the window. The
    // recording date alone must be enough to send it, or meals entered late would not reach the
    // families.
    Repas(52, secondaire2, 0, "3", Jour(2024, 11, 2), midi, Jour(2024, 11, 5, 9));    // recorded later: in
    Repas(53, fondamental, persoFondamental, "4", Jour(2024, 11, 6), midi);           // two records
    Repas(54, 0, m_ecoleFixture.directPurchaseStaffId, "5", Jour(2024, 11, 6), midi); // no teacher: none
    Repas(55, secondaire, 0, "3", Jour(2024, 11, 3), midi);                           // the first second: in
    Repas(56, secondaire, 0, "3", Jour(2024, 11, 3), TDateTime::EncodeTime(11, 59, 59)); // one before: out
    const auto supprime = [](int id, int repas, TDateTime quand) {
        Insere("REPAS_ELEVE_SUPPRIMER", {{"REPAS_ELEVE_SUPP_ID", id},
                                         {"REPAS_ELEVE_ID", repas},
                                         {"DATE_REPAS", Jour(2024, 11, 4)},
                                         {"REPAS_TYPE_ID", 1},
                                         {"ELEVE_ID", 1},
                                         {"DATE_SUPPRESSION", quand}});
    };
    // Deletions start one second later than meals: a meal at exactly 12:00:00 is sent (55), a
    // deletion at that moment is not (61), and the one at 12:00:01 is (62).
    supprime(1, 61, Jour(2024, 11, 3, 12, 0, 0));
    supprime(2, 62, Jour(2024, 11, 3, 12, 0, 1));
    OuvreEcole();

    ASSERT_TRUE(EnvoieHistoriqueRepas(*m_moteur, *m_ecole)) << m_refus.join(QLatin1Char('\n')).toStdString();
    const QByteArray f = FichierRecu("user_repas.xml", "user_repas.xsd");
    // Builds the expected record of a live meal; what is fixed here is the same for every meal
    // written above. The stated return type makes the result plain bytes before the temporaries it
    // is joined from are gone.
    const auto suite = [](int idUser, const char *type, const char *jour, int id,
                          const char *cout) -> QByteArray {
        return E("id_user", idUser) + E("type_user", type) + E("id_repas", 1) + E("date", jour) +
               E("time", "12:00:00") + E("cout", cout) + E("id_repas_user", id) + E("flg_reservation", "1") +
               E("statut", "1");
    };
    // Meal 53 appears twice under the same id_repas_user, once for the pupil and once for the
    // teacher, by his teacher number. Meals 51, 54 and 56 and deletion 61 are missing on purpose.
    QList<QByteArray> attendus = {
        suite(secondaire2, "4", "2024-11-02", 52, "3"), suite(fondamental, "15", "2024-11-06", 53, "4"),
        suite(profFondamental, "9", "2024-11-06", 53, "4"), suite(secondaire, "4", "2024-11-03", 55, "3"),
        E("id_repas_user", 62) + E("statut", "9")};
    QList<QByteArray> recus;
    for (const QByteArray &r : Enregistrements(f))
        recus << Compact(r);
    // Both lists are sorted because the order of the records isn't part of the check. Comparing
    // the whole lists still catches a record too many, one missing or one sent twice.
    std::sort(attendus.begin(), attendus.end());
    std::sort(recus.begin(), recus.end());
    EXPECT_EQ(recus, attendus);
    // After a successful step the date must have moved on, or each run would start from the same
    // old window.
    EXPECT_NE(synchrotest::ValeurParam(QStringLiteral("SYNCH_RPS")), QStringLiteral("2024-11-10 12:00:00"));
}

} // namespace
