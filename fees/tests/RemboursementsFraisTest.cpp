// Group refunds of a fee (whole, withheld, run twice, a fault in the
// middle), the shares of a refund between the persons who paid, the list
// of the pupils to refund and the bank's batch file, byte for byte.

#include "fees/RemboursementsFrais.h"
#include "core/Droits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/tests/ListeTypeFraisFixture.h"
#include "model/student/Class_Eleve.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// Two fees serve two groups of tests. The excursion has payments and no refund, and is what
// GroupRefund writes to. The stay already has refunds, and is used to read the shares, the list
// and the bank file. Changing an amount in the constructor therefore changes expected values in
// several tests.
class RemboursementsFrais : public ListeTypeFraisDb
{
protected:
    RemboursementsFrais()
    {
        TAllFrais frais(kYear);
        TFrais *f = CFx::Frais(frais, "Excursion", kFraisSimple, 20, kYear);
        TFrais *v = CFx::Frais(frais, "Séjour", kFraisSimple, 100, kYear);
        EXPECT_TRUE(frais.Save());
        excursion = f->Id;
        sejour = v->Id;

        TExtraits lignes(kYear);
        // The line is handed to the collection and its pointer returned so that paie can later
        // copy its Id into a payment. Both collections of lines must be saved before that and stay
        // alive until the payments are built.
        auto ligne = [&](TExtraits &l, const char *nom, const char *compte, double montant, TDateTime date) {
            auto *x = new TExtrait;
            x->DONNEUR_ORDRE = QString::fromUtf8(nom);
            x->NUM_CPT_DONNEUR = QString::fromUtf8(compte);
            x->MONTANT = CFx::Eur(montant);
            x->DATE_VIREMENT = date;
            l.Add(x);
            return x;
        };
        const TDateTime sept = CFx::Jour(kYear, 9, 15);
        TExtrait *a = ligne(lignes, "DUPONT A", "BE01 0000 0000 0001", 60, sept);
        TExtrait *b = ligne(lignes, "LEROY B", "BE02 0000 0000 0002", 40, sept);
        TExtrait *c = ligne(lignes, "CLAES C", "BE03", 25, sept);
        // The two lines differ by surrounding spaces, by account and by date. They must count as
        // one payer, with the account of 20 September rather than that of 1 September, and the
        // name as that later line spells it.
        TExtrait *mAncien = ligne(lignes, "MARTIN", "BE-ANCIEN", 10, CFx::Jour(kYear, 9, 1));
        TExtrait *mNouveau = ligne(lignes, " MARTIN ", "BE-NOUVEAU", 10, CFx::Jour(kYear, 9, 20));
        TExtrait *t1 = ligne(lignes, "Un", "BE11", 10, sept);
        TExtrait *t2 = ligne(lignes, "Deux", "BE12", 10, sept);
        // The semicolon and the line break would split a record of the bank file if they were
        // copied as they are. They are kept in the shares and replaced only when the file is
        // written.
        TExtrait *t3 = ligne(lignes, "Trois;Quatre\r\nCinq", "BE13", 10, sept);
        TExtrait *d = ligne(lignes, "DENIS D", "BE04", 30, sept);
        TExtrait *e = ligne(lignes, "EVRARD E", "BE05", 20, sept);
        TExtrait *x0 = ligne(lignes, "ROUSSEAU", "BE06", 20, sept);
        EXPECT_TRUE(lignes.Save());
        // This line is stored under the previous year, while extraits is loaded for kYear alone.
        // The payment that refers to it finds no payer there, and its 30 goes to the cash share.
        TExtraits precedentes(kYear - 1);
        TExtrait *autreAnnee = ligne(precedentes, "ANCIEN PAYEUR", "BE99", 30, CFx::Jour(kYear - 1, 6, 1));
        EXPECT_TRUE(precedentes.Save());

        TFraisEleves2 rows(kYear);
        for (int i = 0; i < 4; ++i)
            CFx::Attribue(rows, P[i], excursion, i == 3);
        for (int i = 0; i < 8; ++i)
            CFx::Attribue(rows, P[i], sejour);
        EXPECT_TRUE(rows.Save());

        TPaiementsEleves p(kYear);
        // A payment without a bank line gets EXTRAIT_ID 0. The date defaults to 2 October for
        // payments and refunds alike; it is given explicitly only where the order of two refunds
        // matters.
        auto paie = [&](int eleve, int fraisId, double montant, int type, const TExtrait *x = nullptr,
                        bool remb = false, TDateTime date = CFx::Jour(kYear, 10, 2)) {
            TPaiementEleve *m = CFx::Paie(p, eleve, fraisId, montant, type, remb, date);
            m->EXTRAIT_ID = x ? x->Id : 0;
        };
        // The excursion: by transfer, in cash, nothing, taken off but paid.
        paie(P[0], excursion, 20, kPaiementFraisVirement, x0);
        paie(P[1], excursion, 20, kPaiementFraisLiquide);
        paie(P[3], excursion, 20, kPaiementFraisLiquide);
        // The stay, each pupil already refunded some amount.
        const int vir = kPaiementFraisVirement, liq = kPaiementFraisLiquide;
        paie(P[0], sejour, 60, vir, a); // two payers: 30 and 20
        paie(P[0], sejour, 40, vir, b);
        paie(P[0], sejour, -50, vir, nullptr, true);
        paie(P[1], sejour, 40, liq); // cash only
        paie(P[1], sejour, -40, vir, nullptr, true);
        paie(P[2], sejour, 25, vir, c); // two refunds: the later one only
        // The refund of 20 October is added before that of 5 October. Taking the last row added
        // would give 10, so the expected 25 proves that the date decides.
        paie(P[2], sejour, -25, vir, nullptr, true, CFx::Jour(kYear, 10, 20));
        paie(P[2], sejour, -10, vir, nullptr, true, CFx::Jour(kYear, 10, 5));
        paie(P[3], sejour, 10, vir, mAncien); // one name, the newer account
        paie(P[3], sejour, 10, vir, mNouveau);
        paie(P[3], sejour, -20, vir, nullptr, true);
        paie(P[4], sejour, 10, vir, t1); // three equal payers of 10
        paie(P[4], sejour, 10, vir, t2);
        paie(P[4], sejour, 10, vir, t3);
        paie(P[4], sejour, -10, vir, nullptr, true);
        paie(P[5], sejour, 30, vir, d); // a line of last year counts as cash
        paie(P[5], sejour, 30, vir, autreAnnee);
        paie(P[5], sejour, -60, vir, nullptr, true);
        paie(P[6], sejour, 20, vir, e); // a transfer received
        paie(P[6], sejour, 20, kPaiementFraisTransfert);
        paie(P[6], sejour, -40, vir, nullptr, true);
        paie(P[7], sejour, 100, vir, a); // paid, never refunded
        EXPECT_TRUE(p.Save());
        // The year is loaded once everything has been saved, so that its collections include the
        // fees, charges and payments written above.
        ecole = Load();
        extraits = std::make_unique<TExtraits>(kYear);
    }

    TFrais *Frais(int id) { return ecole->GetAllFrais()->GetFraisById(id); }
    int Paiements()
    {
        // Only the excursion's movements are counted: 3 from the constructor, and two more for
        // each pupil refunded in full.
        return Compte(
            QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1").arg(excursion));
    }
    QString Nom(int i) { return ecole->GetEleveById(P[i])->GetNomPrenom(); }
    QString Classe(int i)
    {
        TEleve *e = ecole->GetEleveById(P[i]);
        return e->Classe ? e->Classe->GetLibelle() : QString();
    }

    int excursion = 0, sejour = 0;
    std::unique_ptr<TExtraits> extraits;
};

Currency E(double e)
{
    return Currency::FromDouble(e);
}

} // namespace

TEST_F(RemboursementsFrais, WholeAndWithheldThenASecondRunWritesNothing)
{
    struct Cas
    {
        const char *nom;
        TChoixRemboursementGroupe choix;
        int rembourses;
        QString requete; // the new rows, as "type:amount:remark" in order
        QString attendu;
    };
    // COALESCE is needed because joining text to a null gives null, and the second row of a full
    // refund has no remark. The cast to INTEGER drops the decimals, so that the amount reads -20.
    // The order of ids puts the refund before the cancellation.
    const QString lignes = QStringLiteral(
        "SELECT TYPE_PAIEMENT || ':' || CAST(CAST(MONTANT AS INTEGER) AS VARCHAR(20)) || ':' || "
        "COALESCE(REMARQUE, '') FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1 AND FLG_REMBOURSEMENT = 1 AND "
        "ELEVE_ID = %2 "
        "ORDER BY FRAIS_PAIEMENT_ID");
    // Each paying pupil gave 20. Withholding 5 returns 15 in a single row, with no cancellation.
    // Withholding 25 leaves nothing to return, so no row is written, no fee is marked and the
    // result is 0.
    const Cas cas[] = {
        {"entier",
         {false, Currency()},
         3,
         lignes,
         QStringLiteral("1:-20:Remboursement total du frais|6:-20:")},
        {"retenue de 5", {true, E(5)}, 3, lignes, QStringLiteral("1:-15:Remboursement partiel du frais")},
        {"retenue de 25", {true, E(25)}, 0, lignes, QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share one database, so the refunds and marks of the previous case are removed
        // while the original payments stay. The year must then be loaded again, since its
        // collections still hold the deleted rows.
        Exec(QStringLiteral("DELETE FROM FRAIS_PAIEMENT WHERE FRAIS_ID = %1 AND FLG_REMBOURSEMENT = 1")
                 .arg(excursion));
        Exec(QStringLiteral("UPDATE FRAIS_ELEVE SET FLG_REMBOURSER = 0 WHERE FRAIS_ID = %1").arg(excursion));
        ecole = Load();
        EXPECT_EQ(GroupRefund(*ecole, *Frais(excursion), c.choix), c.rembourses);
        // Pupils 0, 1 and 3 are those who paid. Pupil 3 had the fee taken off but paid for it, and
        // is refunded like the others.
        for (int i : {0, 1, 3}) {
            QStringList rows;
            QSqlQuery q(DataModule1->DBItm->Connection());
            ASSERT_TRUE(q.exec(c.requete.arg(excursion).arg(P[i])));
            while (q.next())
                rows << q.value(0).toString();
            EXPECT_EQ(rows.join(u'|'), c.attendu) << i;
            EXPECT_EQ(Compte(QStringLiteral(
                                 "SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1 AND ELEVE_ID = %2 "
                                 "AND FLG_REMBOURSER = 1 AND FLG_A_REMBOURSER = 0")
                                 .arg(excursion)
                                 .arg(P[i])),
                      c.rembourses ? 1 : 0);
        }
        // Nothing for the pupil who paid nothing; a second run finds nothing more to refund.
        EXPECT_EQ(
            Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE ELEVE_ID = %1 AND FRAIS_ID = %2")
                       .arg(P[2])
                       .arg(excursion)),
            0);
        // The second run is tried twice: first with the collections the first run updated, then
        // with a year freshly loaded. Both the state in memory and the stored one must prevent a
        // double refund.
        const int avant = Paiements();
        EXPECT_EQ(GroupRefund(*ecole, *Frais(excursion), c.choix), 0);
        EXPECT_EQ(Paiements(), avant);
        ecole = Load();
        EXPECT_EQ(GroupRefund(*ecole, *Frais(excursion), c.choix), 0);
        EXPECT_EQ(Paiements(), avant);
    }
}

// Every pupil of the fee is reported once, in the rows' order, refunded or
// not, and only pupils of the year by name.
TEST_F(RemboursementsFrais, ProgressNamesEachPupilOnce)
{
    QStringList etapes;
    const auto note = [&etapes](const QString &eleve, int position, int total) {
        etapes << QStringLiteral("%1/%2 %3").arg(position).arg(total).arg(eleve);
    };
    // Three pupils are refunded but four are reported: the third paid nothing and still counts in
    // the position and the total. A progress bar driven by this call thus reaches its end.
    EXPECT_EQ(GroupRefund(*ecole, *Frais(excursion), {false, Currency()}, nullptr, note), 3);
    EXPECT_EQ(etapes, QStringList({QStringLiteral("1/4 ") + Nom(0), QStringLiteral("2/4 ") + Nom(1),
                                   QStringLiteral("3/4 ") + Nom(2), QStringLiteral("4/4 ") + Nom(3)}));
    // Run again: nobody left to refund, every pupil still reported.
    etapes.clear();
    EXPECT_EQ(GroupRefund(*ecole, *Frais(excursion), {false, Currency()}, nullptr, note), 0);
    EXPECT_EQ(etapes.size(), 4);
}

TEST_F(RemboursementsFrais, FaultMidRefundLeavesNothing)
{
    const int avant = Paiements();
    const int nbPaiements = ecole->GetPaiementsEleves()->Count();
    // The fault strikes the second pupil, when the first one's rows have already been inserted. A
    // fault on the first pupil would not show that earlier work is undone.
    Panne(QStringLiteral("FRAIS_PAIEMENT"), "INSERT", QStringLiteral("NEW.ELEVE_ID = %1").arg(P[1]));
    EXPECT_ANY_THROW(GroupRefund(*ecole, *Frais(excursion), {false, Currency()}));
    Repare(QStringLiteral("FRAIS_PAIEMENT"));
    EXPECT_EQ(Paiements(), avant);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FLG_REMBOURSER = 1")), 0);
    // Undoing the database is not enough. The held payments and marks must be back as they were
    // too, or the next attempt on this same year would believe some pupils refunded.
    EXPECT_EQ(ecole->GetPaiementsEleves()->Count(), nbPaiements);
    for (int i = 0; i < ecole->GetFraisEleves()->Count(); ++i)
        EXPECT_FALSE(ecole->GetFraisEleves()->GetItem(i)->FLG_REMBOURSER);
    // The same collections refund once repaired.
    EXPECT_EQ(GroupRefund(*ecole, *Frais(excursion), {false, Currency()}), 3);
    // Three pupils with two rows each, a refund and a cancellation, make the 6 new movements.
    EXPECT_EQ(Paiements(), avant + 6);
}

TEST_F(RemboursementsFrais, RefundNeedsTheMoneyRights)
{
    // The two rights are withdrawn one at a time, the first being given back before the second is
    // removed. That shows each is required by itself; with both missing, one check could hide the
    // absence of the other.
    CurrentUser.DroitFinance = false;
    EXPECT_THROW(GroupRefund(*ecole, *Frais(excursion), {false, Currency()}), EDroitRefuse);
    CurrentUser.DroitFinance = true;
    CurrentUser.CompteFraisUtilisateur = false;
    EXPECT_THROW(GroupRefund(*ecole, *Frais(excursion), {false, Currency()}), EDroitRefuse);
    QTemporaryDir dir;
    QString erreur;
    EXPECT_THROW(
        WriteRefundFile(*ecole, *extraits, *Frais(sejour), dir.filePath(QStringLiteral("r.csv")), erreur),
        EDroitRefuse);
    // The refusal must come before the file is opened, so that not even an empty file is left
    // behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.csv"))));
    EXPECT_EQ(Paiements(), 3);
}

TEST_F(RemboursementsFrais, SharesBetweenPayers)
{
    struct Part
    {
        QString nom, compte;
        double montant;
    };
    struct Cas
    {
        const char *nom;
        int eleve;
        double refund;
        QList<Part> payeurs;
        double liquide, transfert;
    };
    // Shares follow what each payer gave: 60 and 40 paid, 50 refunded, give 30 and 20. Three equal
    // payers of a refund of 10 would get 3.33 each, 9.99 in all, and the missing cent goes to the
    // first. Cash and received transfers have shares of their own, without a payer.
    const Cas cas[] = {
        {"deux payeurs",
         0,
         50,
         {{"DUPONT A", "BE01 0000 0000 0001", 30}, {"LEROY B", "BE02 0000 0000 0002", 20}},
         0,
         0},
        {"liquide seulement", 1, 40, {}, 40, 0},
        {"le dernier remboursement", 2, 25, {{"CLAES C", "BE03", 25}}, 0, 0},
        {"un nom, le compte récent", 3, 20, {{" MARTIN ", "BE-NOUVEAU", 20}}, 0, 0},
        {"restes les plus grands",
         4,
         10,
         {{"Un", "BE11", 3.34}, {"Deux", "BE12", 3.33}, {"Trois;Quatre\r\nCinq", "BE13", 3.33}},
         0,
         0},
        {"ligne d'une autre année", 5, 60, {{"DENIS D", "BE04", 30}}, 30, 0},
        {"transfert reçu", 6, 40, {{"EVRARD E", "BE05", 20}}, 0, 20},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const TPartsRemboursement r = FeeRefundSplit(*ecole, *extraits, *Frais(sejour), P[c.eleve]);
        EXPECT_TRUE(r.Participe);
        EXPECT_EQ(r.Refund, E(c.refund));
        ASSERT_EQ(r.Payeurs.size(), c.payeurs.size());
        Currency somme = r.PartLiquide + r.PartTransfert;
        for (qsizetype i = 0; i < r.Payeurs.size(); ++i) {
            EXPECT_EQ(r.Payeurs[i].Nom, c.payeurs[i].nom);
            EXPECT_EQ(r.Payeurs[i].Compte, c.payeurs[i].compte);
            EXPECT_EQ(r.Payeurs[i].Part, E(c.payeurs[i].montant));
            somme += r.Payeurs[i].Part;
        }
        EXPECT_EQ(r.PartLiquide, E(c.liquide));
        EXPECT_EQ(r.PartTransfert, E(c.transfert));
        // Whatever the rounding, the payers' shares plus cash and transfers must equal the refund
        // to the cent.
        EXPECT_EQ(somme, r.Refund);
    }
    EXPECT_FALSE(FeeRefundSplit(*ecole, *extraits, *Frais(sejour), P[7]).Participe);
}

TEST_F(RemboursementsFrais, RefundListNodes)
{
    TDocumentCompte d = ConstruitListeRemboursement(*ecole, *extraits, *Frais(sejour),
                                                    QStringLiteral("École"), CFx::Jour(kYear, 11, 4));
    ASSERT_TRUE(d.Message.isEmpty());
    EXPECT_EQ(d.Modele, QStringLiteral("DocRemboursement"));
    // The expected text is tied to the value of kYear and to a date without a time, hence 00:00.
    EXPECT_EQ(d.Variable(QStringLiteral("DateDocument")), QStringLiteral("4 novembre 2024 - 00:00"));
    ASSERT_EQ(d.Eleves.size(), 1u);
    const TNoeudDocumentCompte &racine = d.Eleves[0];
    EXPECT_EQ(racine.Valeur(QStringLiteral("FRAIS")), QStringLiteral("Séjour"));
    // A pupil can have several lines, one per payer or per kind of share, so a plain hash would
    // keep only the last.
    QMultiHash<QString, QString> lignes;
    for (const TNoeudDocumentCompte &n : racine.Enfants)
        lignes.insert(n.Valeur(QStringLiteral("Nom")), n.Valeur(QStringLiteral("DonneurOrdre")) + u'/' +
                                                           n.Valeur(QStringLiteral("CptBancaire")) + u'/' +
                                                           n.Valeur(QStringLiteral("Montant")));
    // The lines per pupil, from 0 to 6, are 2 + 1 + 1 + 1 + 3 + 2 + 2 = 12. Pupil 7 was not
    // refunded and has none.
    EXPECT_EQ(racine.Enfants.size(), 12u);
    // Neighbours may be equal, since a pupil's lines can share the same text; only a descending
    // pair is a fault. Case is ignored in the comparison.
    for (size_t i = 1; i < racine.Enfants.size(); ++i)
        EXPECT_LE(QString::compare(racine.Enfants[i - 1].Texte, racine.Enfants[i].Texte, Qt::CaseInsensitive),
                  0);
    // Values under one key of a QMultiHash don't come back in the order of the list, so they are
    // sorted before being compared.
    auto de = [&](int i) {
        QStringList l = lignes.values(Nom(i));
        l.sort();
        return l;
    };
    EXPECT_EQ(de(0), QStringList({QStringLiteral("DUPONT A/BE01 0000 0000 0001/30"),
                                  QStringLiteral("LEROY B/BE02 0000 0000 0002/20")}));
    EXPECT_EQ(de(1), QStringList({QStringLiteral("//40")})); // no payer: the refund alone
    EXPECT_EQ(de(5),
              QStringList({QStringLiteral("/Paiement liquide/30"), QStringLiteral("DENIS D/BE04/30")}));
    EXPECT_EQ(de(6),
              QStringList({QStringLiteral("/Transfert de paiement/20"), QStringLiteral("EVRARD E/BE05/20")}));
    EXPECT_TRUE(de(7).isEmpty());
}

TEST_F(RemboursementsFrais, BatchFileBytes)
{
    // Whatever the machine's locale, amounts carry a full stop.
    QLocale::setDefault(QLocale(QLocale::German));
    const QString entete = kEnteteFichierRemboursement + QStringLiteral("\r\n");
    auto record = [&](int i, const char *montant, const char *compte, const char *nom) {
        return QStringLiteral(
                   "BE_SEP;BE68 5390 0754 7034;;Normal;1;%1;%2;%3;0;Remboursement Séjour %4 %5;\r\n")
            .arg(QLatin1String(montant), QString::fromUtf8(compte), QString::fromUtf8(nom), Nom(i),
                 Classe(i));
    };
    // Only shares with a bank payer get a record: pupil 1, who paid in cash, is absent, and so are
    // the cash part of pupil 5 and the transfer of pupil 6. In "Trois Quatre  Cinq" the semicolon,
    // the carriage return and the line feed each became a space, hence the two in a row. The
    // header line also closes the file.
    const QString attendu =
        entete + record(0, "30.00", "BE01 0000 0000 0001", "DUPONT A") +
        record(0, "20.00", "BE02 0000 0000 0002", "LEROY B") + record(2, "25.00", "BE03", "CLAES C") +
        record(3, "20.00", "BE-NOUVEAU", " MARTIN ") + record(4, "3.34", "BE11", "Un") +
        record(4, "3.33", "BE12", "Deux") + record(4, "3.33", "BE13", "Trois Quatre  Cinq") +
        record(5, "30.00", "BE04", "DENIS D") + record(6, "20.00", "BE05", "EVRARD E") + entete;
    // The paying account comes from the global settings and appears in each record, so it must be
    // set before the file is written.
    GlobalParams.VIR_COMPTE = QStringLiteral("BE68 5390 0754 7034");
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("Remboursement.csv"));
    QString erreur;
    ASSERT_TRUE(WriteRefundFile(*ecole, *extraits, *Frais(sejour), chemin, erreur)) << erreur.toStdString();
    // The default locale belongs to the whole process, so it is put back as soon as the writing it
    // was meant to test is done.
    QLocale::setDefault(QLocale::c());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray octets = f.readAll();
    EXPECT_EQ(octets, OctetsFichierRemboursement(attendu));
    // The é takes the single byte E9; in UTF-8 it would be two bytes and this search would fail.
    EXPECT_TRUE(octets.contains("Remboursement S\xE9jour"));
    // Written again, the same bytes: nothing was marked.
    ASSERT_TRUE(WriteRefundFile(*ecole, *extraits, *Frais(sejour), chemin, erreur));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), octets);

    // No refund: the header twice. A folder that does not exist: a French message.
    EXPECT_EQ(TexteFichierRemboursement(*ecole, *extraits, *Frais(excursion), QString()), entete + entete);
    // A folder that can't be written to gives false and a message in erreur, whereas a missing
    // right is raised as EDroitRefuse. Callers have to handle both.
    EXPECT_FALSE(WriteRefundFile(*ecole, *extraits, *Frais(sejour), dir.filePath(QStringLiteral("x/y/r.csv")),
                                 erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Le fichier « "))) << erreur.toStdString();
}

TEST_F(RemboursementsFrais, RemittanceCutAndCharacters)
{
    // The label is changed on the held row only and not saved. At 150 characters it already
    // exceeds the 140 allowed, even before the words placed in front of it.
    Frais(sejour)->LIBELLE = QString(150, u'x');
    const QString texte = TexteFichierRemboursement(*ecole, *extraits, *Frais(sejour), QStringLiteral("BE"));
    // Element 0 is the header, so element 1 is the first record. The semicolon that ends a record
    // makes split return an empty eleventh element after the ten real fields.
    const QStringList champs = texte.split(QStringLiteral("\r\n")).at(1).split(u';');
    ASSERT_EQ(champs.size(), 11);
    EXPECT_TRUE(champs[10].isEmpty());
    EXPECT_EQ(champs[9].size(), 140);
    // In Windows-1252, é is E9 and € is 80. Ω has no code there and becomes a question mark, which
    // keeps one byte per character.
    EXPECT_EQ(OctetsFichierRemboursement(QStringLiteral("é€Ω")), QByteArray("\xE9\x80?"));
}
