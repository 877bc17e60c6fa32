// Where a payment comes from, who recorded it and a fee, the deletion of a
// refund in its four ways and of a check-in line, and faults in the middle
// of those deletions.

#include "fees/DetailsPaiement.h"
#include "core/Droits.h"
#include "core/base/Messages.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

void SchemaDetailsPaiement()
{
    RegisterFeesSchema();
}

// Runs SQL straight on the connection, past the fee collections, so a collection loaded earlier
// does not see the change. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void DetailExecBrut(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// Every deletion of rows of `table` fails, until Repare.
void Panne(const QString &table)
{
    // PostgreSQL triggers must call a function, so one is created first; OR REPLACE lets Panne run
    // again, as Repare drops only the trigger. The other branch uses SQLite's RAISE(ABORT). Both
    // fire per row, so a DELETE that matches no row still succeeds.
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
        DetailExecBrut(QStringLiteral("CREATE OR REPLACE FUNCTION detail_panne() RETURNS trigger AS $$ BEGIN "
                                      "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
        DetailExecBrut(QStringLiteral("CREATE TRIGGER detail_panne BEFORE DELETE ON %1 FOR EACH ROW EXECUTE "
                                      "FUNCTION detail_panne()")
                           .arg(table));
    } else {
        DetailExecBrut(QStringLiteral("CREATE TRIGGER detail_panne BEFORE DELETE ON %1 BEGIN "
                                      "SELECT RAISE(ABORT, 'panne'); END")
                           .arg(table));
    }
}

// Must follow each Panne before the next one: the trigger has a fixed name, and SQLite refuses a
// second trigger of the same name. PostgreSQL ties a trigger to its table, hence the ON clause.
void Repare(const QString &table)
{
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL)
        DetailExecBrut(QStringLiteral("DROP TRIGGER detail_panne ON %1").arg(table));
    else
        DetailExecBrut(QStringLiteral("DROP TRIGGER detail_panne"));
}

using Fx = ArbreCompteFixture;

// Every test starts from the accounts that ArbreCompteFixture writes for up to eight pupils. The
// usual course is to add rows through a separate collection or raw SQL, call Load, run the
// function on the loaded school, then compare both the database, through Compte, Paiement and
// Rembourser, and the collections in memory.
class DetailsPaiement : public YearDb
{
protected:
    DetailsPaiement() : YearDb({60, 0, kYear}, &SchemaDetailsPaiement)
    {
        QList<int> eleves;
        // Pupils who left are skipped and the list stops at eight; the tests go up to fx.P[7], so
        // fewer would not do.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && eleves.size() < 8)
                eleves << id;
        // DeleteRefund refuses without the finance right, so the rights are granted before any
        // test body runs.
        Fx::DonneTousLesDroits();
        fx.Ecrit(kYear, eleves);
    }

    static int Compte(const QString &sql) { return Scalar(sql).toInt(); }
    static int Paiement(int id)
    {
        return Compte(
            QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1").arg(id));
    }
    static int Rembourser(int eleve, int frais)
    {
        return Compte(
            QStringLiteral("SELECT FLG_REMBOURSER FROM FRAIS_ELEVE WHERE ELEVE_ID = %1 AND FRAIS_ID = %2")
                .arg(eleve)
                .arg(frais));
    }

    // The refund of P[0]'s trip, its attribution marked refunded.
    int RembourseVoyage()
    {
        // Tests call this before Load, so that the loaded school holds both the refund and the
        // flag. The check on Save is an EXPECT because ASSERT macros need a function returning
        // void.
        TPaiementsEleves p(kYear);
        TPaiementEleve *r = Fx::Paie(p, fx.P[0], fx.simple, -8, kPaiementFraisLiquide, true);
        EXPECT_TRUE(p.Save());
        DetailExecBrut(QStringLiteral("UPDATE FRAIS_ELEVE SET FLG_REMBOURSER = 1 WHERE ELEVE_ID = %1 AND "
                                      "FRAIS_ID = %2")
                           .arg(fx.P[0])
                           .arg(fx.simple));
        return r->Id;
    }

    ArbreCompteFixture fx;
};

// What DeleteRefund left in the collections: their items, in order, with
// their states, and nothing pending.
QStringList DetailEtat(TEcole &ecole)
{
    // Gives lines such as "paiements 12 0" for name, id and state, then "paiements en attente 0"
    // for the size of Deleted. Two lists taken before and after a call are equal only if no row
    // was added, removed, moved or changed state.
    QStringList out;
    auto liste = [&](const char *nom, const TDistributor &l) {
        for (const TBaseObject *o : l.Items)
            out << QStringLiteral("%1 %2 %3").arg(QLatin1String(nom)).arg(o->Id).arg(int(o->State));
        out << QStringLiteral("%1 en attente %2").arg(QLatin1String(nom)).arg(l.Deleted.size());
    };
    liste("frais", *ecole.GetAllFrais());
    liste("attributions", *ecole.GetFraisEleves());
    liste("paiements", *ecole.GetPaiementsEleves());
    // The loop above sees rows as TBaseObject, without their own fields, so the refund flag needs
    // a pass of its own.
    for (int i = 0; i < ecole.GetFraisEleves()->Count(); ++i)
        out << QStringLiteral("rembourser %1").arg(ecole.GetFraisEleves()->GetItem(i)->FLG_REMBOURSER);
    return out;
}

} // namespace

TEST_F(DetailsPaiement, ABankPaymentShowsItsLineItsAuditAndHowTheLineWasSpread)
{
    TExtraits lignes(kYear);
    auto *l1 = new TExtrait;
    l1->DONNEUR_ORDRE = QStringLiteral("DUPONT JEAN");
    l1->NUM_CPT_DONNEUR = QStringLiteral("BE71096123456769");
    l1->COMMUNICATION = QStringLiteral("+++090/9337/55493+++");
    l1->DATE_VIREMENT = Fx::Jour(2024, 10, 2);
    l1->MONTANT = Fx::Eur(97.5);
    l1->TRANSACTION_REF = QStringLiteral("REF-1");
    l1->AJOUTER_PAR = QStringLiteral("COMPTA");
    l1->DATE_AJOUT = TDateTime::EncodeDateTime(2024, 10, 3, 10, 15, 0);
    lignes.Add(l1);
    auto *l2 = new TExtrait;
    l2->DONNEUR_ORDRE = QStringLiteral("MARTIN");
    l2->DATE_VIREMENT = Fx::Jour(2024, 10, 4);
    l2->MONTANT = Fx::Eur(20);
    lignes.Add(l2);
    ASSERT_TRUE(lignes.Save());

    TPaiementsEleves p(kYear);
    // The four payments of P[0] use up the line: 40 + 30 + 17.5 + 10 = 97.5. They can take l1->Id
    // because the lines were saved above.
    TPaiementEleve *voyage = Fx::Paie(p, fx.P[0], fx.simple, 40, kPaiementFraisVirement);
    voyage->EXTRAIT_ID = l1->Id;
    voyage->AJOUTER_PAR = QStringLiteral("MARIE");
    voyage->DATE_AJOUT = TDateTime::EncodeDateTime(2024, 10, 5, 9, 0, 0);
    for (const auto &[frais, montant] : {std::pair{fx.compose, 30.0}, {fx.autre, 17.5}, {0, 10.0}})
        Fx::Paie(p, fx.P[0], frais, montant, kPaiementFraisVirement)->EXTRAIT_ID = l1->Id;
    TPaiementEleve *seul = Fx::Paie(p, fx.P[1], fx.compose, 20, kPaiementFraisVirement);
    seul->EXTRAIT_ID = l2->Id;
    TPaiementEleve *perdu = Fx::Paie(p, fx.P[1], fx.compose, 1, kPaiementFraisVirement);
    perdu->EXTRAIT_ID = l2->Id + 1000;
    TPaiementEleve *aLaMain = Fx::Paie(p, fx.P[1], fx.compose, 2);
    // Saved here because the transfer rows below take voyage->Id as their parent.
    ASSERT_TRUE(p.Save());
    // Part of the first payment transferred to another pupil.
    Fx::Paie(p, fx.P[1], fx.compose, 7, kPaiementFraisTransfert)->PARENT_PAIEMENT_ID = voyage->Id;
    // The transfer is a pair, +7 for P[1] and -7 for P[0], both children of voyage. The expected
    // "7 €" shows that the two are not simply added, which would give 0.
    Fx::Paie(p, fx.P[0], fx.simple, -7, kPaiementFraisTransfert)->PARENT_PAIEMENT_ID = voyage->Id;
    ASSERT_TRUE(p.Save());

    const auto ecole = Load();
    TPaiementsEleves &pe = *ecole->GetPaiementsEleves();
    TExtraits annee(kYear);

    const TTransferDetail d = TransferDetailOf(*ecole, annee, pe.FindById(voyage->Id));
    EXPECT_FALSE(d.Clear);
    ASSERT_TRUE(d.Found);
    EXPECT_EQ(d.Ordre, QStringLiteral("DUPONT JEAN"));
    EXPECT_EQ(d.Compte, QStringLiteral("BE71096123456769"));
    EXPECT_EQ(d.Communication, QStringLiteral("+++090/9337/55493+++"));
    // The transfer date is short and numeric, while the audit dates below are spelled out with the
    // weekday and lose their time: 10:15 on 3 October becomes "jeudi 3 octobre 2024".
    EXPECT_EQ(d.Date, QStringLiteral("02/10/2024"));
    EXPECT_EQ(d.Montant, QStringLiteral("97,5 €"));
    EXPECT_EQ(d.MontantTransfert, QStringLiteral("7 €"));
    EXPECT_EQ(d.Reference, QStringLiteral("REF-1"));
    EXPECT_TRUE(d.HasAuthor);
    EXPECT_EQ(d.ExtraitAjoutPar, QStringLiteral("COMPTA"));
    EXPECT_EQ(d.ExtraitAjoutLe, QStringLiteral("jeudi 3 octobre 2024"));
    EXPECT_EQ(d.AttribuePar, QStringLiteral("MARIE"));
    EXPECT_EQ(d.AttribueLe, QStringLiteral("samedi 5 octobre 2024"));
    // Four payments from the line: the three with a fee are listed.
    EXPECT_TRUE(d.ShowDistribution);
    // The 10 on fee 0 is the fourth payment and is left out, so the list adds up to 87.5, not
    // 97.5.
    const QList<QPair<QString, QString>> repartition{
        {"Voyage", "40 €"}, {"Rentrée", "30 €"}, {"Atelier", "17,5 €"}};
    EXPECT_EQ(d.Distribution, repartition);

    // A line without author keeps the audit covered; one payment, no list.
    const TTransferDetail s = TransferDetailOf(*ecole, annee, pe.FindById(seul->Id));
    EXPECT_TRUE(s.Found);
    EXPECT_FALSE(s.HasAuthor);
    EXPECT_TRUE(s.ExtraitAjoutPar.isEmpty());
    // perdu points to another line id and aLaMain to none, so seul is the only payment on l2.
    EXPECT_FALSE(s.ShowDistribution);
    EXPECT_TRUE(s.Distribution.isEmpty());
    EXPECT_EQ(s.MontantTransfert, QStringLiteral("0 €"));

    // A line the year does not hold changes nothing; a payment typed by hand,
    // or no payment, clears the panel.
    const TTransferDetail x = TransferDetailOf(*ecole, annee, pe.FindById(perdu->Id));
    EXPECT_FALSE(x.Clear);
    EXPECT_FALSE(x.Found);
    EXPECT_TRUE(TransferDetailOf(*ecole, annee, pe.FindById(aLaMain->Id)).Clear);
    EXPECT_TRUE(TransferDetailOf(*ecole, annee, nullptr).Clear);
}

TEST_F(DetailsPaiement, TheAuthorOfAPaymentAndOfAFee)
{
    const auto ecole = Load();
    TPaiementEleve parMain;
    parMain.AJOUTER_PAR = QStringLiteral("MARIE");
    parMain.DATE_AJOUT = TDateTime::EncodeDateTime(2024, 10, 2, 14, 30, 0);
    TPaymentAuthor a = PaymentAuthorOf(&parMain);
    EXPECT_TRUE(a.Show);
    EXPECT_EQ(a.Par, QStringLiteral("MARIE"));
    EXPECT_EQ(a.Le, QStringLiteral("mercredi 2 octobre 2024"));
    TPaiementEleve sansAuteur;
    EXPECT_FALSE(PaymentAuthorOf(&sansAuteur).Show);
    // An EXTRAIT_ID other than 0 ties the payment to a bank line. Its author is then withheld here
    // even though AJOUTER_PAR is set; TransferDetailOf gives it instead, as AttribuePar.
    parMain.EXTRAIT_ID = 4;
    EXPECT_FALSE(PaymentAuthorOf(&parMain).Show);
    EXPECT_TRUE(PaymentAuthorOf(&parMain).Par.isEmpty());
    EXPECT_FALSE(PaymentAuthorOf(nullptr).Show);

    TAllFrais &frais = *ecole->GetAllFrais();
    TFrais *etale = frais.GetFraisById(fx.etale);
    // Set in memory on the loaded rows and not saved, since FeeDetailOf reads the school's
    // collections.
    etale->AJOUTER_PAR = QStringLiteral("DIRECTION");
    etale->DATE_AJOUT = TDateTime::EncodeDateTime(2024, 9, 1, 8, 5, 0);
    TFraisEleve2 *attribution = ecole->GetFraisEleves()->FindRow(fx.etale, fx.P[5]);
    ASSERT_NE(attribution, nullptr);
    attribution->AJOUTER_PAR = QStringLiteral("SECRETARIAT");
    attribution->DATE_AJOUT = TDateTime::EncodeDateTime(2024, 9, 2, 11, 0, 0);
    const TFeeDetail f = FeeDetailOf(*ecole, fx.P[5], etale);
    EXPECT_TRUE(f.Show);
    EXPECT_EQ(f.CreePar, QStringLiteral("DIRECTION"));
    EXPECT_EQ(f.CreeLe, QStringLiteral("1 septembre 2024 08:05:00"));
    EXPECT_TRUE(f.HasAttribution);
    EXPECT_EQ(f.EleveAjoutePar, QStringLiteral("SECRETARIAT"));
    EXPECT_EQ(f.EleveAjouteLe, QStringLiteral("2 septembre 2024 11:00:00"));
    // One entry per instalment, labelled with the school year it falls in, and with no space
    // before the euro sign, unlike the amounts of TransferDetailOf.
    const QList<QPair<QString, QString>> etalement{
        {"Année 2024 - 2025", "100€"}, {"Année 2025 - 2026", "100€"}, {"Année 2026 - 2027", "100€"}};
    EXPECT_EQ(f.Spread, etalement);
    // Another pupil: no attribution; a fee without creation date: no panel.
    const TFeeDetail g = FeeDetailOf(*ecole, fx.P[7], frais.GetFraisById(fx.simple));
    EXPECT_FALSE(g.Show);
    EXPECT_FALSE(g.HasAttribution);
    EXPECT_TRUE(g.Spread.isEmpty());
    EXPECT_FALSE(FeeDetailOf(*ecole, fx.P[0], nullptr).Show);
}

// The refusals, each with its message and nothing deleted.
TEST_F(DetailsPaiement, DeleteRefundRefusesWithoutPupilRefundRightsOrConfirmation)
{
    const int refund = RembourseVoyage();
    const auto ecole = Load();
    TEleve *eleve = ecole->GetEleveById(fx.P[0]);
    TPaiementsEleves &p = *ecole->GetPaiementsEleves();
    TFrais *voyage = ecole->GetAllFrais()->GetFraisById(fx.simple);
    TPaiementEleve *enLigne = nullptr;
    for (TPaiementEleve *x : p.RowsOfPupil(fx.P[0]))
        if (x->FRAIS_ID == 0)
            enLigne = x;
    ASSERT_TRUE(eleve && voyage && enLigne);
    const QStringList avant = DetailEtat(*ecole);

    // A case names the selection, the right and the scripted answer, then the expected text. In
    // each case only one condition is missing, so the message tells which check stopped the
    // deletion.
    struct Cas
    {
        const char *nom;
        TEleve *eleve;
        TFrais *frais;
        TPaiementEleve *paiement;
        bool finance;
        MessageAnswer reponse;
        QString message;
    };
    // A marker, not the real text: for this case the test checks the Yes/No buttons instead of the
    // wording.
    const QString question = QStringLiteral("question");
    for (const Cas &c : {
             Cas{"pas d'élève", nullptr, voyage, nullptr, true, MessageAnswer::Ok,
                 QStringLiteral("Veuillez sélectioner un élève.")},
             Cas{"rien de choisi", eleve, nullptr, nullptr, true, MessageAnswer::Ok,
                 QStringLiteral("Veuillez sélectioner un remboursement.")},
             Cas{"un paiement hors frais qui n'est pas un remboursement", eleve, nullptr, enLigne, true,
                 MessageAnswer::Ok, QStringLiteral("Veuillez sélectioner un remboursement.")},
             Cas{"sans le droit de finance", eleve, voyage, nullptr, false, MessageAnswer::Ok, kRefusDroit},
             Cas{"suppression refusée", eleve, voyage, nullptr, true, MessageAnswer::No, question},
         }) {
        SCOPED_TRACE(std::string(c.nom));
        // A global, set again on each pass; the last case leaves it true.
        CurrentUser.DroitFinance = c.finance;
        ScriptedMessageResponder boxes{c.reponse};
        EXPECT_FALSE(DeleteRefund(*ecole, c.eleve, c.frais, c.paiement, false));
        // One box exactly: a refusal must end the call before the confirmation is asked.
        ASSERT_EQ(boxes.Shown().size(), 1);
        if (c.message == question)
            EXPECT_EQ(boxes.Shown()[0].buttons, MessageButtons::YesNo);
        else
            EXPECT_EQ(boxes.Shown()[0].text, c.message);
        EXPECT_EQ(DetailEtat(*ecole), avant);
        EXPECT_EQ(Paiement(refund), 1);
    }
}

// The refund of an ordinary fee, chosen from the fee row: the refund goes, the
// attribution is no longer refunded, the fee stays. In provision mode only
// the refund goes.
TEST_F(DetailsPaiement, DeleteRefundOfAnOrdinaryFeeRestoresItsAttribution)
{
    for (bool provision : {false, true}) {
        SCOPED_TRACE(provision ? "provision" : "ordinaire");
        // Written anew on each pass, because the first pass deletes its refund and clears the
        // flag.
        const int refund = RembourseVoyage();
        const auto ecole = Load();
        TEleve *eleve = ecole->GetEleveById(fx.P[0]);
        TFrais *voyage = ecole->GetAllFrais()->GetFraisById(fx.simple);
        ScriptedMessageResponder boxes{MessageAnswer::Yes};
        EXPECT_TRUE(DeleteRefund(*ecole, eleve, voyage, nullptr, provision));
        EXPECT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(Paiement(refund), 0);
        EXPECT_EQ(ecole->GetPaiementsEleves()->FindById(refund), nullptr);
        // Provision leaves the flag at 1 in the table, the other mode resets it to 0; the next
        // line asks the same of the loaded row.
        EXPECT_EQ(Rembourser(fx.P[0], fx.simple), provision ? 1 : 0);
        EXPECT_EQ(ecole->GetFraisEleves()->FindRow(fx.simple, fx.P[0])->FLG_REMBOURSER, provision);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(fx.simple)), 1);
        // DeleteRefund must have saved both collections itself, with no change left for a later
        // Save.
        EXPECT_FALSE(ecole->GetPaiementsEleves()->IsModified());
        EXPECT_FALSE(ecole->GetFraisEleves()->IsModified());
    }
}

// The refund of a refund fee, chosen from its payment row: the fee, its
// attribution and the refund go together.
TEST_F(DetailsPaiement, DeleteRefundOfARefundFeeRemovesTheFeeItself)
{
    const auto ecole = Load();
    TEleve *eleve = ecole->GetEleveById(fx.P[2]);
    TPaiementsEleves &p = *ecole->GetPaiementsEleves();
    ASSERT_EQ(p.RowsOfPupil(fx.P[2]).size(), 1);
    TPaiementEleve *rendu = p.RowsOfPupil(fx.P[2]).first();
    // Copied now because the row is about to be deleted and rendu must not be read afterwards.
    const int renduId = rendu->Id;
    ScriptedMessageResponder boxes{MessageAnswer::Yes};
    // No fee is passed, so DeleteRefund has to reach it through the payment row.
    EXPECT_TRUE(DeleteRefund(*ecole, eleve, nullptr, rendu, false));
    EXPECT_EQ(Paiement(renduId), 0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(fx.rembours)), 0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1").arg(fx.rembours)),
              0);
    EXPECT_EQ(ecole->GetAllFrais()->GetFraisById(fx.rembours), nullptr);
    EXPECT_EQ(ecole->GetFraisEleves()->FindRow(fx.rembours, fx.P[2]), nullptr);
    EXPECT_TRUE(p.RowsOfPupil(fx.P[2]).isEmpty());
}

// A fault inside the deletion: the database and the collections stay as they
// were, and the deletion can be given again once the fault is gone.
TEST_F(DetailsPaiement, AFaultInsideDeleteRefundLeavesDatabaseAndCollectionsAsBefore)
{
    // This refund belongs to the second case but is written first; it must survive the whole first
    // case, which is why the checks on fx.P[0] after each fault hold for both.
    const int refund = RembourseVoyage();
    const auto ecole = Load();
    struct Cas
    {
        const char *nom;
        const char *table; // the deletion that fails
        int eleve;
        TFrais *frais;
    };
    for (const Cas &c :
         {Cas{"frais de remboursement", "FRAIS", fx.P[2], nullptr},
          Cas{"frais ordinaire", "FRAIS_PAIEMENT", fx.P[0], ecole->GetAllFrais()->GetFraisById(fx.simple)}}) {
        SCOPED_TRACE(std::string(c.nom));
        TEleve *eleve = ecole->GetEleveById(c.eleve);
        TPaiementEleve *choisi =
            c.frais ? nullptr : ecole->GetPaiementsEleves()->RowsOfPupil(c.eleve).first();
        const QStringList avant = DetailEtat(*ecole);
        // The three tables a deletion may touch are added up: a partial deletion left in one of
        // them lowers the sum.
        const int lignes = Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS")) +
                           Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE")) +
                           Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT"));
        Panne(QString::fromLatin1(c.table));
        {
            // Yes is answered so that the call gets past the question and fails on the trigger.
            // The block ends this responder before the next one is made below.
            ScriptedMessageResponder boxes{MessageAnswer::Yes};
            EXPECT_ANY_THROW(DeleteRefund(*ecole, eleve, c.frais, choisi, false));
        }
        // The trigger must go before the second attempt, which would otherwise fail too.
        Repare(QString::fromLatin1(c.table));
        EXPECT_EQ(DetailEtat(*ecole), avant);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS")) +
                      Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE")) +
                      Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")),
                  lignes);
        EXPECT_EQ(Rembourser(fx.P[0], fx.simple), 1);
        EXPECT_EQ(Paiement(refund), 1);

        ScriptedMessageResponder boxes{MessageAnswer::Yes};
        // Uses the same pupil, fee and payment pointers as the failed call, so these objects must
        // have outlived it.
        EXPECT_TRUE(DeleteRefund(*ecole, eleve, c.frais, choisi, false));
    }
    EXPECT_EQ(Paiement(refund), 0);
    EXPECT_EQ(Rembourser(fx.P[0], fx.simple), 0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE FRAIS_ID = %1").arg(fx.rembours)), 0);
}

// A check-in line of an adaptive fee: deleted and saved; a failed save puts
// it back.
TEST_F(DetailsPaiement, DeleteItemLineRemovesTheCheckInLineOrPutsItBack)
{
    const auto ecole = Load();
    TFraisItemsEleves &lignes = *ecole->GetFraisItemsEleves();
    QList<TFraisItemEleve *> soirs;
    lignes.ListRowsOfPupilAndItem(soirs, fx.P[1], fx.itemSoir);
    ASSERT_EQ(soirs.size(), 2);
    const int id = soirs[0]->Id;
    // The position is kept because a restored line has to return to its old place in Items, not to
    // the end.
    const qsizetype at = lignes.Items.indexOf(soirs[0]);
    const QString ligne =
        QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ELEVE_ID = %1").arg(id);

    Panne(QStringLiteral("FRAIS_ITEM_ELEVE"));
    EXPECT_ANY_THROW(DeleteItemLine(*ecole, soirs[0]));
    Repare(QStringLiteral("FRAIS_ITEM_ELEVE"));
    EXPECT_EQ(Compte(ligne), 1);
    EXPECT_EQ(lignes.Items.indexOf(soirs[0]), at);
    EXPECT_TRUE(lignes.Deleted.isEmpty());
    // The total drops from 6 to 3 once the line is really deleted; 6 here shows that it still
    // counts after the failed attempt.
    EXPECT_EQ(lignes.TotalAmount(fx.pointage, fx.P[1], kAdaptatifPointage), Fx::Eur(6));

    // soirs[0] is used again, which works only if the failed call put back the same object.
    DeleteItemLine(*ecole, soirs[0]);
    EXPECT_EQ(Compte(ligne), 0);
    EXPECT_EQ(lignes.TotalAmount(fx.pointage, fx.P[1], kAdaptatifPointage), Fx::Eur(3));
    EXPECT_TRUE(lignes.Deleted.isEmpty());
}
