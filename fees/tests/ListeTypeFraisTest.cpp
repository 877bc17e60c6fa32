// The fee types list: its rows and figures for every kind of fee, the icons,
// deleted fees, the detail of a fee with its order, and the list's writes
// (a fee deleted with or without payments, a pupil taken off, a fee closed)
// with their rights and a fault in the middle of each.

#include "fees/ListeTypeFrais.h"
#include "core/Droits.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/tests/ListeTypeFraisFixture.h"
#include "model/student/Class_Eleve.h"

namespace {

// Starts each test with the fees written and the year loaded. Tests then compare two views: the
// objects in `ecole`, and the tables, read through Compte and Scalar.
class ListeTypeFrais : public ListeTypeFraisDb
{
protected:
    // The writing sits in a void method because ASSERT macros cannot be used in a constructor. A
    // failed one leaves EcritFrais only, and Load still runs.
    ListeTypeFrais()
    {
        EcritFrais();
        ecole = Load();
    }

    // Builds the rows afresh from `ecole` at each call, so a change made in memory shows without
    // saving or reloading. Deleted fees are left out unless asked for.
    std::vector<TLigneListeFrais> Lignes(bool supprimes = false)
    {
        TCategoriesFrais categories;
        return LignesListeTypeFrais(*ecole, categories, supprimes);
    }
    // Searches depth first, so a fee inside a category or a component inside a fee is found too;
    // null when no row has the label. The pointer leads into `lignes`: on a temporary list it
    // holds only to the end of the full expression.
    static const TLigneListeFrais *Ligne(const std::vector<TLigneListeFrais> &lignes, const QString &libelle)
    {
        for (const TLigneListeFrais &l : lignes) {
            if (l.Cellules[ColListeFrais::Libelle] == libelle)
                return &l;
            if (const TLigneListeFrais *e = Ligne(l.Enfants, libelle))
                return e;
        }
        return nullptr;
    }
    // Labels of the given level alone, in order; children are not entered.
    static QStringList Libelles(const std::vector<TLigneListeFrais> &lignes)
    {
        QStringList l;
        for (const TLigneListeFrais &x : lignes)
            l << x.Cellules[ColListeFrais::Libelle];
        return l;
    }
    // The collection in `ecole` keeps the fee; ask again after each reload.
    TFrais *Frais(int id) { return ecole->GetAllFrais()->GetFraisById(id); }
    // Counts in the table, so rows kept for a refund are included.
    int LignesDuFrais(int id)
    {
        return Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(id));
    }
};

// Writes expected amounts legibly: a space stands for the thousands separator and @ for the two
// spaces before the euro sign. The separator goes first, otherwise the two spaces put in for @
// would be replaced as well. "1 250@€" becomes 1, separator, 250, two spaces, €.
QString Euro(const char *texte)
{
    return QString::fromUtf8(texte)
        .replace(u' ', QChar(kThousandSeparator))
        .replace(QStringLiteral("@"), QStringLiteral("  "));
}

} // namespace

TEST_F(ListeTypeFrais, CategoriesSortedFeesPlacedAndHidden)
{
    const auto lignes = Lignes();
    // Categories and fees without one share a single order by label: Sorties comes after Rentrée.
    // Ancien is here because its category is unknown.
    EXPECT_EQ(Libelles(lignes),
              QStringList({QStringLiteral("Ancien"), QStringLiteral("Demi"), QStringLiteral("Gros"),
                           QStringLiteral("Rentrée"), QStringLiteral("Sorties")}));
    const TLigneListeFrais *sortiesLigne = Ligne(lignes, QStringLiteral("Sorties"));
    ASSERT_NE(sortiesLigne, nullptr);
    EXPECT_EQ(sortiesLigne->Genre, TLigneListeFrais::TGenre::Categorie);
    EXPECT_EQ(Libelles(sortiesLigne->Enfants),
              QStringList({QStringLiteral("Photos"), QStringLiteral("Voyage")}));
    const TLigneListeFrais *r = Ligne(lignes, QStringLiteral("Rentrée"));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Enfants.size(), 2u);
    // Components have no pupil rows of their own; the two pupils are those of Rentrée, P[0] and
    // P[1].
    EXPECT_EQ(r->Enfants[0].Cellules.mid(0, 3),
              QStringList({QStringLiteral("Cours"), QStringLiteral("40"), QStringLiteral("2  élèves")}));
    EXPECT_EQ(r->Enfants[1].Cellules.mid(0, 3),
              QStringList({QStringLiteral("Journal"), QStringLiteral("15"), QStringLiteral("2  élèves")}));
    EXPECT_EQ(r->Enfants[0].Genre, TLigneListeFrais::TGenre::Composant);
    // Individual, deleted fees and components have no row of their own.
    for (const char *cache : {"Individuel", "Supprimé"})
        EXPECT_EQ(Ligne(lignes, QString::fromUtf8(cache)), nullptr) << cache;
    // A category without fees to show gives no row.
    EXPECT_EQ(Ligne(lignes, QStringLiteral("Vide")), nullptr);

    const auto avecSupprimes = Lignes(true);
    const TLigneListeFrais *s = Ligne(avecSupprimes, QStringLiteral("Supprimé"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Icone, TIconeFrais::Supprime);
    EXPECT_EQ(Libelles(avecSupprimes).last(), QStringLiteral("Supprimé"));
}

TEST_F(ListeTypeFrais, FiguresAndTextsPerKind)
{
    // One expected row: the cells after the label, then the icon.
    struct Cas
    {
        const char *libelle;
        QStringList cellules; // Prix .. Échéance
        TIconeFrais icone;
    };
    const Cas cas[] = {
        {"Voyage",
         {QStringLiteral("100 €"), QStringLiteral("3  élèves"), Euro("300@€"), Euro("210@€"), Euro("130@€"),
          Euro("30@€"), Euro("10@€"), Euro("180@€"), QStringLiteral("30 novembre 2024")},
         TIconeFrais::Aucune},
        // A composed fee's price is its components'; its refunds show as the others'.
        {"Rentrée",
         {QStringLiteral("55 €"), QStringLiteral("2  élèves"), Euro("110@€"), Euro("55@€"), Euro("0@€"),
          Euro("0@€"), Euro("0@€"), Euro("55@€"), QString()},
         TIconeFrais::Aucune},
        {"Photos",
         {QString(), QString(), Euro("36@€"), Euro("24@€"), Euro("0@€"), Euro("0@€"), Euro("0@€"),
          Euro("12@€"), QString()},
         TIconeFrais::AdaptatifOuvert},
        {"Ancien",
         {QStringLiteral("30 €"), QStringLiteral("1  élèves"), Euro("30@€"), Euro("0@€"), Euro("0@€"),
          Euro("0@€"), Euro("0@€"), Euro("30@€"), QString()},
         TIconeFrais::AutreAnnee},
        {"Gros",
         {QStringLiteral("1250 €"), QStringLiteral("1  élèves"), Euro("1 250@€"), Euro("0@€"), Euro("0@€"),
          Euro("0@€"), Euro("0@€"), Euro("1 250@€"), QString()},
         TIconeFrais::Aucune},
        {"Demi",
         {QStringLiteral("12,5 €"), QStringLiteral("1  élèves"), Euro("12,50@€"), Euro("0@€"), Euro("0@€"),
          Euro("0@€"), Euro("0@€"), Euro("12,50@€"), QString()},
         TIconeFrais::Aucune},
    };
    const auto lignes = Lignes();
    for (const Cas &c : cas) {
        const TLigneListeFrais *l = Ligne(lignes, QString::fromUtf8(c.libelle));
        ASSERT_NE(l, nullptr) << c.libelle;
        // mid(1) drops the label, which served to find the row.
        EXPECT_EQ(l->Cellules.mid(1), c.cellules) << c.libelle;
        EXPECT_EQ(l->Icone, c.icone) << c.libelle;
        // What was collected is what the payments' own sum gives, fee by fee.
        EXPECT_EQ(l->Chiffres.Percu, ecole->GetPaiementsEleves()->PaidForFeeOutsideRefundList(*l->Frais))
            << c.libelle;
    }
    EXPECT_TRUE(RemboursementsAAfficher(lignes));

    // Closed, the adaptive fee takes the closed icon.
    Frais(photos)->FLG_CLOTURE = true;
    // The flag is set in memory only; the new call to Lignes picks it up.
    EXPECT_EQ(Ligne(Lignes(), QStringLiteral("Photos"))->Icone, TIconeFrais::AdaptatifCloture);
}

// The following year holds one fee with neither pupils nor payments, so every refund figure is
// zero.
TEST_F(ListeTypeFrais, RefundColumnsOnlyWhenSomethingToShow)
{
    {
        // Saved and released before the next year is loaded from the tables.
        TAllFrais frais(kYear + 1);
        CFx::Frais(frais, "Vide", kFraisSimple, 20, kYear + 1);
        ASSERT_TRUE(frais.Save());
    }
    std::unique_ptr<TEcole> suivante = Load(kYear + 1);
    TCategoriesFrais categories;
    const auto lignes = LignesListeTypeFrais(*suivante, categories, false);
    // One row also shows that this year's fees do not run into the next year, and that Sorties is
    // not listed without them.
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_FALSE(RemboursementsAAfficher(lignes));
}

TEST_F(ListeTypeFrais, DetailOfFeeSortedOnClassAndNumbered)
{
    const auto lignes = LignesDetailFrais(*ecole, *Frais(voyage));
    ASSERT_EQ(lignes.size(), 3u); // the pupil taken off is not there
    // Keyed by pupil, because the order of rows depends on the classes the school fixture gave
    // them.
    QHash<int, QStringList> parEleve;
    for (size_t i = 0; i < lignes.size(); ++i) {
        // Numbers follow the sorted order, starting at 1.
        EXPECT_EQ(lignes[i].Cellules[ColDetailFrais::Numero], QString::number(i + 1));
        if (i > 0)
            EXPECT_LE(CompareTextOrder(true, lignes[i - 1].Cellules[ColDetailFrais::Classe],
                                       lignes[i].Cellules[ColDetailFrais::Classe]),
                      0);
        // Keeps price, collected and balance, the cells after the first three.
        parEleve.insert(lignes[i].Eleve->ELEVE_ID, lignes[i].Cellules.mid(3));
    }
    EXPECT_EQ(parEleve.value(P[0]),
              QStringList({QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("0")}));
    // The reduction counts as collected here: 60 + 10 = 70, and 70 - 100 = -30.
    EXPECT_EQ(parEleve.value(P[1]),
              QStringList({QStringLiteral("100"), QStringLiteral("70"), QStringLiteral("-30")}));
    // One of the two entries of -30 lowers the sum, not both: 50 - 30 = 20, and 20 - 100 = -80.
    EXPECT_EQ(parEleve.value(P[3]),
              QStringList({QStringLiteral("100"), QStringLiteral("20"), QStringLiteral("-80")}));
    EXPECT_FALSE(parEleve.contains(P[2]));

    const auto adaptatif = LignesDetailFrais(*ecole, *Frais(photos));
    ASSERT_EQ(adaptatif.size(), 2u);
    for (const TLigneDetailFrais &l : adaptatif) {
        // For the adaptive fee the price is the pupil's own item total, so it differs from row to
        // row: 24 for two photos, 12 for one.
        const QStringList attendu =
            l.Eleve->ELEVE_ID == P[0]
                ? QStringList({QStringLiteral("24"), QStringLiteral("24"), QStringLiteral("0")})
                : QStringList({QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("-12")});
        EXPECT_EQ(l.Cellules.mid(3), attendu);
    }
}

TEST_F(ListeTypeFrais, DetailColumnsCompareByValue)
{
    struct Cas
    {
        int colonne;
        bool ascendant;
        const char *a, *b;
        int signe;
    };
    // Several pairs would come out the other way as plain text: "9" after "10", "12,5 €" after
    // "100 €", "dupont" after "DURAND". Text that is no number compares equal to a number, as
    // "abc" and "10" do. Descending order flips the sign.
    const Cas cas[] = {
        {ColDetailFrais::Numero, true, "9", "10", -1},
        {ColDetailFrais::Numero, false, "9", "10", 1},
        {ColDetailFrais::Solde, true, "-30", "20", -1},
        {ColDetailFrais::Prix, true, "12,5 €", "100 €", -1},
        {ColDetailFrais::Percu, true, "70", "70", 0},
        {ColDetailFrais::Solde, true, "abc", "10", 0},
        {ColDetailFrais::Nom, true, "dupont Marc", "DURAND Anne", -1},
        {ColDetailFrais::Classe, false, "1A", "2B", 1},
    };
    for (const Cas &c : cas) {
        const int r =
            CompareDetailFrais(c.colonne, c.ascendant, QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // Reduces the result to -1, 0 or 1, since only its sign matters.
        EXPECT_EQ((r > 0) - (r < 0), c.signe) << c.a << " " << c.b;
    }
}

TEST_F(ListeTypeFrais, DeleteWithoutPaymentsRemovesRowsComponentsAndFee)
{
    // Removed straight from the table, so the year must be reloaded before the deletion can see a
    // fee without payments.
    Exec(QStringLiteral("DELETE FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1").arg(rentree));
    ecole = Load();
    QList<int> detaches;
    // The callback holds a reference to the local list, so it has to be cleared before the test
    // ends.
    SetDetachFee([&](int id) { detaches << id; });
    // The callback is expected only while this setting is on: `detaches` gets Rentrée, once and
    // without its components, and not Gros, which is deleted with the setting off.
    GlobalParams.PRJ_ACTIVI = true;
    EXPECT_TRUE(SupprimeFraisListe(*ecole, *Frais(rentree)).isEmpty());
    GlobalParams.PRJ_ACTIVI = false;
    EXPECT_TRUE(SupprimeFraisListe(*ecole, *Frais(gros)).isEmpty());
    SetDetachFee({});
    EXPECT_EQ(detaches, QList<int>({rentree}));
    for (int id : {rentree, cours, journal, gros})
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(id)), 0) << id;
    EXPECT_EQ(LignesDuFrais(rentree), 0);
    EXPECT_EQ(LignesDuFrais(gros), 0);
    EXPECT_EQ(Ligne(Lignes(), QStringLiteral("Rentrée")), nullptr);
}

TEST_F(ListeTypeFrais, DeleteWithPaymentsKeepsPaidPupilsToRefund)
{
    // This code must end up in SUPPRESSION_PAR, on the fee and on the pupil's row alike.
    ecole->CodeUtilisateur = QStringLiteral("SECR");
    EXPECT_TRUE(SupprimeFraisListe(*ecole, *Frais(rentree)).isEmpty());
    // Three: the fee and its two components are flagged together, none removed.
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM FRAIS WHERE FLG_OBSOLETE = 1 AND FRAIS_ID IN (%1, %2, %3)")
                         .arg(rentree)
                         .arg(cours)
                         .arg(journal)),
              3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUPPRESSION_PAR FROM FRAIS WHERE FRAIS_ID = %1").arg(rentree))
                  .toString(),
              QStringLiteral("SECR"));
    // The paid pupil stays, to refund; the other goes.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1 AND ELEVE_ID = %2 AND "
                              "FLG_A_REMBOURSER = 1 AND SUPPRESSION_PAR = 'SECR'")
                   .arg(rentree)
                   .arg(P[0])),
        1);
    // Two rows before, one after: that of P[1], who paid nothing, is gone.
    EXPECT_EQ(LignesDuFrais(rentree), 1);
    EXPECT_EQ(Ligne(Lignes(), QStringLiteral("Rentrée")), nullptr);
    EXPECT_EQ(Ligne(Lignes(true), QStringLiteral("Rentrée"))->Icone, TIconeFrais::Supprime);
}

TEST_F(ListeTypeFrais, AdaptiveFeesThatCannotGo)
{
    // Turns the deleted adaptive fee into a closed one that is no longer deleted, to reach the
    // refusal for closed fees.
    Exec(QStringLiteral("UPDATE FRAIS SET FLG_CLOTURE = 1, FLG_OBSOLETE = 0 WHERE FRAIS_ID = %1")
             .arg(supprime));
    ecole = Load();
    // A returned text is the reason for refusing; an empty one means the deletion was done. Photos
    // is refused for the pupils on its item.
    EXPECT_EQ(SupprimeFraisListe(*ecole, *Frais(photos)), kFraisElevesConcernes);
    EXPECT_EQ(SupprimeFraisListe(*ecole, *Frais(supprime)), kFraisCloture);
    TFrais *report = ecole->GetAllFrais()->GetOrCreateUnpaidFee();
    report->FLG_CLOTURE = false; // the carry-over fee goes no more when open
    EXPECT_EQ(SupprimeFraisListe(*ecole, *report), kFraisElevesConcernes);
    // None of the refusals flagged a fee; the only deleted one was restored above.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FLG_OBSOLETE = 1")), 0);
}

TEST_F(ListeTypeFrais, FaultInDeletionLeavesEverythingAsItWas)
{
    struct Cas
    {
        const char *nom;
        bool paye;
        const char *quand;
    };
    // With payments first: the fee stays, flagged, for the second case.
    for (const Cas &c : {Cas{"avec paiements", true, "UPDATE"}, Cas{"sans paiement", false, "DELETE"}}) {
        // The statement broken differs with the path: a fee with payments is flagged by an UPDATE
        // on FRAIS, one without is removed by a DELETE.
        SCOPED_TRACE(c.nom);
        if (!c.paye)
            Exec(QStringLiteral("DELETE FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1").arg(rentree));
        ecole = Load();
        // Packs four counts into one number so that one comparison covers them all: 10 fees, 9
        // rows, 1 to refund and 1 deleted give 100911. The digits stay apart while rows number
        // under 100 and the last two counts under 10.
        const QString etat = QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM FRAIS) * 10000 + (SELECT COUNT(*) FROM FRAIS_ELEVE) * 100 + "
            "(SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FLG_A_REMBOURSER = 1) * 10 + "
            "(SELECT COUNT(*) FROM FRAIS WHERE FLG_OBSOLETE = 1)");
        const int avant = Compte(etat);
        // The collections are checked too: a rollback in the database does not put back objects
        // already taken out of memory.
        const int nbFrais = ecole->GetAllFrais()->Count(), nbLignes = ecole->GetFraisEleves()->Count();
        TFrais *f = Frais(rentree);
        Panne(QStringLiteral("FRAIS"), c.quand);
        EXPECT_ANY_THROW(SupprimeFraisListe(*ecole, *f));
        Repare(QStringLiteral("FRAIS"));
        EXPECT_EQ(Compte(etat), avant);
        EXPECT_EQ(ecole->GetAllFrais()->Count(), nbFrais);
        EXPECT_EQ(ecole->GetFraisEleves()->Count(), nbLignes);
        // In the first case the flag must be back to false. In the second it was already true,
        // left by the successful deletion that ended the first.
        EXPECT_EQ(f->FLG_OBSOLETE, !c.paye);
        // Skipped in the second case, where the row of P[0] already carries the refund flag from
        // the first.
        if (c.paye)
            for (int i = 0; i < ecole->GetFraisEleves()->Count(); ++i)
                if (ecole->GetFraisEleves()->GetItem(i)->FRAIS_ID == rentree)
                    EXPECT_FALSE(ecole->GetFraisEleves()->GetItem(i)->FLG_A_REMBOURSER);
        // Once repaired, the same collections delete it.
        EXPECT_TRUE(SupprimeFraisListe(*ecole, *f).isEmpty());
        EXPECT_EQ(LignesDuFrais(rentree), c.paye ? 1 : 0);
    }
}

TEST_F(ListeTypeFrais, PupilTakenOffAFee)
{
    EXPECT_TRUE(RetireEleveDuFrais(*ecole, *Frais(rentree), P[1])); // never paid: his row goes
    EXPECT_TRUE(RetireEleveDuFrais(*ecole, *Frais(rentree), P[0])); // paid: kept to refund
    // P[6] was never put on this fee, so there is nothing to take off.
    EXPECT_FALSE(RetireEleveDuFrais(*ecole, *Frais(rentree), P[6]));
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1 AND FLG_A_REMBOURSER = 1")
                   .arg(rentree)),
        1);
    EXPECT_EQ(LignesDuFrais(rentree), 1);
    // The row of P[0] is still stored but no longer counts as a pupil of the fee. No reload is
    // made, so the collections in memory were updated as well.
    EXPECT_EQ(Ligne(Lignes(), QStringLiteral("Rentrée"))->Cellules[ColListeFrais::NbEleves],
              QStringLiteral("0  élèves"));
}

TEST_F(ListeTypeFrais, RightsOfDeletionAndClosing)
{
    // The two rights given to the user, then whether deletion and closing are expected to succeed.
    struct Cas
    {
        const char *nom;
        bool modification, role;
        bool supprime, cloture;
        int frais;
    };
    // Deletion needs the right to modify; closing needs the fees role as well. The order matters
    // for Demi: refused in the first case, it is still there to be deleted in the second. Demi and
    // Gros have no payments, so success removes the row.
    const Cas cas[] = {
        {"sans droit de modification", false, true, false, false, demi},
        {"sans le rôle des frais", true, false, true, false, demi},
        {"tous les droits", true, true, true, true, gros},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ecole = Load();
        CurrentUser.DroitModification = c.modification;
        CurrentUser.CompteFraisUtilisateur = c.role;
        EXPECT_EQ(PeutGererFrais(), c.cloture);
        if (c.cloture)
            ClotureFrais(*ecole, *Frais(photos));
        else
            EXPECT_THROW(ClotureFrais(*ecole, *Frais(photos)), EDroitRefuse);
        // A refusal must come before the flag is touched in memory, not merely before the save.
        EXPECT_EQ(Frais(photos)->FLG_CLOTURE, c.cloture);
        const int id = c.frais;
        if (c.supprime)
            EXPECT_TRUE(SupprimeFraisListe(*ecole, *Frais(id)).isEmpty());
        else
            EXPECT_THROW(SupprimeFraisListe(*ecole, *Frais(id)), EDroitRefuse);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(id)),
                  c.supprime ? 0 : 1);
        // Read from the table: no fee is closed until the last case succeeds.
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FLG_CLOTURE = 1")),
                  c.cloture ? 1 : 0);
        // CurrentUser is global: the rights are given back for the next pass and for the tests
        // that follow.
        CurrentUser.DroitModification = true;
        CurrentUser.CompteFraisUtilisateur = true;
    }
}
