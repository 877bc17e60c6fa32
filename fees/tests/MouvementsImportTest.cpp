// The import list built from a small bank file, without the window: which
// credits show a stored line and whom it is booked to, which belong to the
// year before, which become new lines, and what those new lines hold.

#include "fees/MouvementsImport.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "fees/FeesSchema.h"
#include "fees/HistoriqueVirements.h"
#include "fees/tests/TablesPaiementsModules.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// School year of the import and of three of the four stored lines. The fourth goes under
// kAnneeImport - 1, so 2023, and its credit of 30 August 2024 must be traced to that year.
constexpr int kAnneeImport = 2024;

// Registers the schemas from a base class because bases are constructed before members: when the
// fixture builds env, the tables are already declared. Done in the fixture's constructor body, the
// registrations would come after env.
struct SchemaImportFirst
{
    SchemaImportFirst()
    {
        RegisterStudentSchema();
        RegisterFeesSchema();
        RegisterTablesPaiementsModules();
    }
};

// A credit of layout 5: date, amount, payer account, payer, communication.
QString Credit(const char *date, const char *montant, const char *compte, const char *payeur,
               const QString &communication)
{
    // Nine fields, of which f[0], f[3], f[4] and f[7] stay empty; the join still writes their
    // separators, so each value keeps its column.
    QStringList f(9);
    f[1] = QString::fromLatin1(date);
    f[2] = QString::fromLatin1(montant);
    f[5] = QString::fromLatin1(compte);
    f[6] = QString::fromLatin1(payeur);
    f[8] = communication;
    return f.join(u';');
}

class MouvementsImport : private SchemaImportFirst, public ::testing::Test
{
protected:
    // The body runs before the members are destroyed, so savedParams can still be copied back and
    // the next test starts from the same global parameters.
    ~MouvementsImport() override { GlobalParams = savedParams; }

    // A line stored in `annee`, as a memorising stores it.
    static int Stocke(int annee, const char *payeur, TDateTime date, double euros,
                      const QString &communication, const char *compte)
    {
        TExtraits lignes(annee);
        auto *l = new TExtrait;
        l->Id = -1;
        l->DONNEUR_ORDRE = QString::fromLatin1(payeur);
        l->DATE_VIREMENT = date;
        l->MONTANT = Currency::FromDouble(euros);
        l->COMMUNICATION = communication;
        l->NUM_CPT_DONNEUR = QString::fromLatin1(compte);
        l->NUM_COMPTE = QStringLiteral("BE00 ECOLE");
        lignes.Add(l);
        EXPECT_TRUE(lignes.Save());
        // Read after Save, once the -1 given above has been replaced. The test uses this Id as
        // EXTRAIT_ID of a payment and as the line expected in a row.
        return l->Id;
    }

    // Declared before env, so the copy is taken before the data module is built.
    TQuioGlobalParams savedParams = GlobalParams;
    TestDataModule env;
};

} // namespace

TEST_F(MouvementsImport, EachCreditMatchedAgainstTheStoredLines)
{
    // Built from fee 12 and pupil 345, the pair used again in the FRAIS_PAIEMENT row below.
    const QString commFrais = GetCommunicationStructuree(12, 345);
    QString chiffres = commFrais;
    chiffres.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // The credits below carry this bare form, so the test stops here if anything but twelve digits
    // is left.
    ASSERT_EQ(chiffres.size(), 12);
    const QString commRepas = GetCommunicationStructuree(20000, 77);

    const int eleve = Stocke(kAnneeImport, "Dupont Marie", TDateTime::EncodeDate(2024, 10, 15), 100,
                             commFrais, "BE00 4444 5555 6666");
    // No payment row refers to this line: its credit is found among the stored lines but booked to
    // nobody, hence Inconnu with pupil 0 and staff 0.
    const int inconnue = Stocke(kAnneeImport, "Payeur Inconnu", TDateTime::EncodeDate(2024, 10, 16), 5,
                                QStringLiteral("cantine octobre"), "BE00 7777 8888 9999");
    const int personnel = Stocke(kAnneeImport, "Prof Martin", TDateTime::EncodeDate(2024, 10, 17), 30,
                                 commRepas, "BE00 1212 3434 5656");
    // The Id is not kept, because the row of this credit is expected to show no line.
    Stocke(kAnneeImport - 1, "Ancien Payeur", TDateTime::EncodeDate(2024, 8, 30), 12,
           QStringLiteral("solde juin"), "BE00 9898 7676 5454");
    ExecSql(QStringLiteral("INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
                           "FRAIS_ID, EXTRAIT_ID, ANNEE_SCOLAIRE) VALUES (9001, 345, 100, 1, 12, %1, %2)")
                .arg(eleve)
                .arg(kAnneeImport));
    // ELEVE_ID 0 with PERSONNEL_ID 41: the row must report the staff member and no pupil.
    ExecSql(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                           "TYPE_PAIEMENT, EXTRAIT_ID, ANNEE_SCOLAIRE) VALUES (9002, 0, 41, 30, 1, %1, %2)")
                .arg(personnel)
                .arg(kAnneeImport));

    // The stored credit written as its bare digits, as a spreadsheet leaves it.
    const QStringList fichier = {
        QStringLiteral("Compte;Date;Montant;Details"),
        Credit("15/10/2024", "100,00", "BE00 4444 5555 6666", "Dupont Marie", u' ' + chiffres),
        Credit("16/10/2024", "5,00", "BE00 7777 8888 9999", "Payeur Inconnu",
               QStringLiteral("cantine octobre")),
        Credit("17/10/2024", "30,00", "BE00 1212 3434 5656", "Prof Martin", commRepas),
        Credit("30/08/2024", "12,00", "BE00 9898 7676 5454", "Ancien Payeur", QStringLiteral("solde juin")),
        Credit("18/10/2024", "20,00", "BE00 1111 0000 1111", "Nouveau Payeur", chiffres),
        Credit("18/10/2024", "20,00", "BE00 1111 0000 1111", "Nouveau Payeur", chiffres),
        Credit("19/10/2024", "-7,00", "BE00 1111 0000 1111", "Debit", QString()),
    };
    const TLectureBancaire lecture =
        LireMouvementsBancaires(5, fichier.join(QStringLiteral("\r\n")).toLatin1() + "\r\n", kAnneeImport);
    ASSERT_FALSE(lecture.Refuse()) << lecture.Message().toStdString();
    // Seven movements go in and six come out: the debit of -7,00 is dropped, while the two
    // identical credits of 18 October both stay.
    ASSERT_EQ(lecture.Mouvements.size(), 6);

    // Must outlive import, whose rows point at the lines held here.
    TExtraits extraits(kAnneeImport);
    const TLiensExtraits liens(kAnneeImport, false);
    TMouvementsImport import =
        ConstruitMouvements(lecture.Mouvements, extraits, liens, QStringLiteral("extrait.csv"),
                            QStringLiteral("BE00 1111 2222 3333"));

    // Expected rows in the order of the file, so index 3 is the credit of 30 August.
    const struct
    {
        TEtatMouvement etat;
        int ligne; // the stored line shown; 0 none, -1 a new line
        int eleve, personnel;
    } attendus[] = {
        {TEtatMouvement::Comptabilise, eleve, 345, 0},
        {TEtatMouvement::Inconnu, inconnue, 0, 0},
        {TEtatMouvement::Comptabilise, personnel, 0, 41},
        {TEtatMouvement::AnneeAnterieure, 0, 0, 0},
        {TEtatMouvement::Nouveau, -1, 0, 0},
        {TEtatMouvement::Nouveau, -1, 0, 0},
    };
    ASSERT_EQ(import.Lignes.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TLigneImport &row = import.Lignes[i];
        EXPECT_EQ(row.Etat, attendus[i].etat);
        // A row without a line has a null Movement, read here as 0.
        EXPECT_EQ(row.Movement ? row.Movement->Id : 0, attendus[i].ligne);
        EXPECT_EQ(row.EleveId, attendus[i].eleve);
        EXPECT_EQ(row.PersonnelId, attendus[i].personnel);
        // Compares pointers, not contents: the row must show the very object of extraits and not a
        // copy.
        if (attendus[i].ligne > 0)
            EXPECT_EQ(row.Movement, extraits.FindById(attendus[i].ligne));
    }

    // The new lines: owned by the result, in the rows' order, not stored.
    ASSERT_EQ(import.Nouvelles.size(), 2u);
    // The two equal credits give two separate lines, each row pointing at its own.
    EXPECT_EQ(import.Lignes[4].Movement, import.Nouvelles[0].get());
    EXPECT_EQ(import.Lignes[5].Movement, import.Nouvelles[1].get());
    const TExtrait &n = *import.Nouvelles[0];
    EXPECT_EQ(n.DONNEUR_ORDRE, QStringLiteral("Nouveau Payeur"));
    EXPECT_EQ(n.DATE_VIREMENT, TDateTime::EncodeDate(2024, 10, 18));
    EXPECT_EQ(n.MONTANT, Currency::FromInt(20));
    // The file held bare digits; the new line holds the formatted communication again.
    EXPECT_EQ(n.COMMUNICATION, commFrais);
    EXPECT_EQ(n.NUM_CPT_DONNEUR, QStringLiteral("BE00 1111 0000 1111"));
    EXPECT_EQ(n.NOM_FICHIER, QStringLiteral("extrait.csv"));
    EXPECT_EQ(n.NUM_COMPTE, QStringLiteral("BE00 1111 2222 3333"));
    EXPECT_TRUE(n.TRANSACTION_REF.isEmpty());
    // Four is what Stocke wrote, over both years: building the list inserts nothing. The
    // collection of 2024 likewise stays at its three lines.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")).toInt(), 4);
    EXPECT_EQ(extraits.Count(), 3);
}
