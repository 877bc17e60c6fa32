// The meal balance carry-over of a past year run from two workstations: each
// balance is carried once, the second workstation skips and counts what the
// first carried, and a balance changed since the list was read is carried as
// it is now.

#include "core/TransactionArgent.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "meals/tests/SoldesRepasFixture.h"
#include "platform/SqlDialect.h"

namespace {

class SoldesRepasConcurrence : public TransfertSoldesRepas
{
protected:
    ~SoldesRepasConcurrence() override { TTransactionArgent::SetDelaiAttente(10000); }

    static QString Somme(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return FormatMontantCourt(q.Fields(0).IsNull() ? Currency() : q.Fields(0).AsCurrency());
    }

    // What the carry-overs wrote for the person: "rows of the past year,
    // their sum | the current year's sum".
    static QString Reporte(int eleve, int personnel)
    {
        const QString de = QStringLiteral("FROM REPAS_PAIEMENT WHERE ELEVE_ID = %1 AND PERSONNEL_ID = %2 AND "
                                          "TYPE_PAIEMENT = 6 AND ANNEE_SCOLAIRE = ")
                               .arg(eleve)
                               .arg(personnel);
        return QStringLiteral("%1 %2 | %3")
            .arg(FirstValue(QStringLiteral("SELECT COUNT(*) ") + de + QString::number(kYear)).toInt())
            .arg(Somme(QStringLiteral("SELECT SUM(MONTANT) ") + de + QString::number(kYear)),
                 Somme(QStringLiteral("SELECT SUM(MONTANT) ") + de + QString::number(kCourante)));
    }

    // The past year's balances as stored now, of P, M and S.
    QString SoldesStockes()
    {
        const auto relue = Load(kYear, true);
        relue->ChargeSoldesRepas();
        return QStringLiteral("%1 %2 %3")
            .arg(FormatMontantCourt(relue->GetEleveById(p)->SoldeRepasCache),
                 FormatMontantCourt(relue->GetEleveById(m)->SoldeRepasCache),
                 FormatMontantCourt(relue->GetPersonnels()->GetById(s)->SoldeRepasCache));
    }

    // The other workstation's own carry-over of its whole list.
    int TransfertAutrePoste()
    {
        const auto passee = Load(kYear, true);
        passee->CodeUtilisateur = QStringLiteral("POSTE2");
        passee->ChargeSoldesRepas();
        const auto suivante = Load(kCourante);
        QList<TLigneSoldeRepas> lignes;
        for (TGroupeSoldeRepas &g : ListeSoldesGlobauxRepas(*passee, {}))
            for (TLigneSoldeRepas &l : g.Lignes) {
                l.Coche = true;
                lignes << l;
            }
        return TransferBalances(*passee, *suivante, lignes).Deplaces;
    }
};

} // namespace

TEST_F(SoldesRepasConcurrence, AListReadBeforeAnotherWorkstationsCarryOverCarriesNothingTwice)
{
    // The window's list, read before the other workstation's run.
    const QList<TLigneSoldeRepas> lignes = Coches();
    ASSERT_EQ(Cles(lignes), (QSet<QString>{E(p), E(m), E(n), P(s)}));
    TAutrePoste autre;
    autre.Execute([&] { EXPECT_EQ(TransfertAutrePoste(), 3); });

    const TResultatTransfertSoldesRepas r = TransferBalances(*ecole, *courante, lignes);
    EXPECT_EQ(r.Deplaces, 0);
    EXPECT_EQ(r.DejaTransferes, 3);
    EXPECT_EQ(r.NonInscrits, 1);
    EXPECT_EQ(r.Retires.size(), 3);
    EXPECT_EQ(
        MessageFinTransfertSoldesRepas(r),
        QStringLiteral("Transfert terminé.\n3 soldes avaient déjà été transférés par un autre poste ou un "
                       "transfert précédent : ils n'ont pas été transférés une seconde fois."));
    EXPECT_EQ(Reporte(p, 0), QStringLiteral("1 7,3 | -7,3"));
    EXPECT_EQ(Reporte(m, 0), QStringLiteral("1 -12,5 | 12,5"));
    EXPECT_EQ(Reporte(0, s), QStringLiteral("1 2,5 | -2,5"));
    EXPECT_EQ(SoldesStockes(), QStringLiteral("0 0 0"));
}

TEST_F(SoldesRepasConcurrence, WhileAnotherWorkstationCarriesTheRunIsRefusedThenSkipsWhatItCarried)
{
    const QList<TLigneSoldeRepas> lignes = Coches();
    const int avant = CountPaiements();
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    autre.TientVerrouArgent([&] { EXPECT_EQ(TransfertAutrePoste(), 3); });
    {
        const TAttenteBornee borne;
        EXPECT_EQ(MessageLeve([&] { TransferBalances(*ecole, *courante, lignes); }), MessageVerrouArgent());
    }
    EXPECT_EQ(CountPaiements(), avant);
    EXPECT_EQ(ecole->GetRepasPaiements()->Count() + courante->GetRepasPaiements()->Count(), avant);

    autre.Valide();
    const TResultatTransfertSoldesRepas r = TransferBalances(*ecole, *courante, lignes);
    EXPECT_EQ(r.Deplaces, 0);
    EXPECT_EQ(r.DejaTransferes, 3);
    EXPECT_EQ(CountPaiements(), avant + 6);
    EXPECT_EQ(SoldesStockes(), QStringLiteral("0 0 0"));
}

// The other workstation's carry-over of P commits while this one waits for
// the lock: the balances this one carries are read once it holds it.
TEST_F(SoldesRepasConcurrence, TheRunWaitsForAnotherWorkstationsCarryOverThenReadsIt)
{
    const QList<TLigneSoldeRepas> lignes = Coches();
    TPosteEnParallele autre(
        [p = p, jour = maintenant](TDatabase &db) {
            for (const auto &[id, montant, remarque, annee] :
                 {std::tuple{990001, "7.30", kSoldesRepasRemarqueSortie, kYear},
                  std::tuple{990002, "-7.30", kSoldesRepasRemarqueEntree, kCourante}}) {
                TQuery q(&db);
                q.SQL().Add(QStringLiteral(
                    "INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                    "TYPE_PAIEMENT, "
                    "DATE_PAIEMENT, REMARQUE, ANNEE_SCOLAIRE, FLG_REPORT_QUIO, FLG_REMBOURSEMENT) "
                    "VALUES (:i, :e, 0, :m, 6, :d, :r, :a, 1, 0)"));
                q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
                q.ParamByName(QStringLiteral("e")).SetAsInteger(p);
                q.ParamByName(QStringLiteral("m")).SetAsCurrency(SsrtEur(montant));
                q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
                q.ParamByName(QStringLiteral("r")).SetAsString(remarque);
                q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
                q.ExecSQL();
            }
        },
        400);
    autre.AttendVerrou();
    const TResultatTransfertSoldesRepas r = TransferBalances(*ecole, *courante, lignes);
    EXPECT_EQ(autre.Fin(), QString());
    EXPECT_EQ(r.DejaTransferes, 1);
    EXPECT_EQ(r.Deplaces, 2);
    EXPECT_EQ(Reporte(p, 0), QStringLiteral("1 7,3 | -7,3"));
    EXPECT_EQ(SoldesStockes(), QStringLiteral("0 0 0"));
}

TEST_F(SoldesRepasConcurrence, ABalanceChangedSinceTheListWasReadIsCarriedAsItIsNow)
{
    const QList<TLigneSoldeRepas> lignes = Coches();
    // Booked by the other workstation after the list was read: P ate once
    // more, M topped up, S paid off his debt (nothing left to carry, and not
    // carried by anyone).
    TAutrePoste autre;
    autre.Execute([&] {
        Mange(p, 0, "1.20", Day(kYear, 10, 4));
        Paie(m, 0, "5.00");
        Paie(0, s, "2.50");
    });

    const TResultatTransfertSoldesRepas r = TransferBalances(*ecole, *courante, lignes);
    EXPECT_EQ(r.Deplaces, 2);
    EXPECT_EQ(r.DejaTransferes, 0);
    EXPECT_EQ(MessageFinTransfertSoldesRepas(r), kSoldesRepasTransfertTermine);
    const struct
    {
        int eleve, personnel;
        const char *reporte;
    } cas[] = {
        {p, 0, "1 8,5 | -8,5"},
        {m, 0, "1 -17,5 | 17,5"},
        {0, s, "0 0 | 0"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.reporte);
        EXPECT_EQ(Reporte(c.eleve, c.personnel), QString::fromUtf8(c.reporte));
    }
    EXPECT_EQ(SoldesStockes(), QStringLiteral("0 0 0"));
}
