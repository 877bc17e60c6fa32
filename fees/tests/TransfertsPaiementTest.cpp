// Moving a fee payment to another pupil's fees and spreading a bank payment:
// the maximum, the dialog's offers and refusals in their order, the remarks
// proposed, the rows written, and a fault in the middle of each write.

#include "fees/TransfertsPaiement.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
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

// The fixture hands this function to YearDb's constructor. The fees schema must be registered from
// there, because the fixture's own body runs only once the base is built and saves fees at once.
void SchemaTransferts()
{
    RegisterFeesSchema();
}

// Runs SQL directly on the data module's own connection. ASSERT_TRUE in a void helper leaves only
// this helper: the test is marked as failed, but the calling test goes on to its next line.
void TransfertExecBrut(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
}

// Every change of FRAIS_PAIEMENT (`quand`: INSERT or UPDATE) fails until
// TransfertRepare.
void TransfertPanne(const char *quand, const QString &si = QString())
{
    // The two engines need different trigger text: a PostgreSQL trigger can only call a function,
    // while the SQLite one holds its statements between BEGIN and END.
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
        // OR REPLACE is needed because TransfertRepare drops the trigger but leaves this function
        // behind, and one test installs the fault three times.
        TransfertExecBrut(QStringLiteral("CREATE OR REPLACE FUNCTION transfert_panne() RETURNS trigger AS $$ BEGIN "
                                         "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
        // PostgreSQL wants the condition in parentheses, before EXECUTE. With si = "NEW.MONTANT >
        // 0" the text reads FOR EACH ROW WHEN (NEW.MONTANT > 0) EXECUTE FUNCTION; with si empty,
        // %2 vanishes and each row fails.
        TransfertExecBrut(QStringLiteral("CREATE TRIGGER transfert_panne BEFORE %1 ON FRAIS_PAIEMENT FOR EACH ROW %2"
                                         "EXECUTE FUNCTION transfert_panne()")
                              .arg(QLatin1String(quand),
                                   si.isEmpty() ? QString() : QStringLiteral("WHEN (") + si + QStringLiteral(") ")));
    } else {
        // RAISE(ABORT) undoes only the failing statement and keeps the transaction open. A row
        // written just before it disappears only if the code under test rolls back, which is what
        // the fault test checks.
        TransfertExecBrut(QStringLiteral("CREATE TRIGGER transfert_panne BEFORE %1 ON FRAIS_PAIEMENT %2BEGIN "
                                         "SELECT RAISE(ABORT, 'panne'); END")
                              .arg(QLatin1String(quand),
                                   si.isEmpty() ? QString() : QStringLiteral("WHEN ") + si + QStringLiteral(" ")));
    }
}

// Has to run before the next TransfertPanne, since the trigger name is fixed and a second CREATE
// TRIGGER would fail. PostgreSQL needs the table name to drop a trigger; SQLite does not accept
// one.
void TransfertRepare()
{
    if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL)
        TransfertExecBrut(QStringLiteral("DROP TRIGGER transfert_panne ON FRAIS_PAIEMENT"));
    else
        TransfertExecBrut(QStringLiteral("DROP TRIGGER transfert_panne"));
}

using TFx = ArbreCompteFixture;

// Writes a small set of fees and payments through temporary lists, then loads the school from the
// database, so that the tests start from stored rows. Test code that reloads ecole must look its
// objects up again by id.
class TransfertsPaiement : public YearDb
{
protected:
    TransfertsPaiement() : YearDb({60, 0, kYear}, &SchemaTransferts)
    {
        // Takes the first three pupils who have not left. The tests index P[0] to P[2] directly,
        // so the generated school has to supply at least three.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && P.size() < 3)
                P << id;
        // Must come before the first Save below: saving fees throws EDroitRefuse for a user
        // without the change right or the fee module.
        TFx::DonneTousLesDroits();
        // Fixes the day so that the date of a transfer row can be compared exactly.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 14, 10, 0, 0));
        {
            // Only ids leave this block. The tests find the objects again in ecole, which is
            // loaded after the block has closed.
            TAllFrais frais(kYear);
            TFrais *voyage = TFx::Frais(frais, "Voyage", kFraisSimple, 100, kYear);
            TFrais *sortie = TFx::Frais(frais, "Sortie", kFraisSimple, 30, kYear);
            TFrais *remb = TFx::Frais(frais, "Remboursement", kFraisSimple, 10, kYear);
            remb->FLG_REMBOURSEMENT = true;
            EXPECT_TRUE(frais.Save());
            // The ids are read after Save because Save draws them; a fee that is not yet written
            // has Id -1.
            voyageId = voyage->Id;
            sortieId = sortie->Id;
            rembId = remb->Id;
            TFraisEleves2 lignes(kYear);
            TFx::Attribue(lignes, P[0], voyageId);
            TFx::Attribue(lignes, P[1], voyageId);
            TFx::Attribue(lignes, P[1], sortieId);
            EXPECT_TRUE(lignes.Save());
            TPaiementsEleves p(kYear);
            TPaiementEleve *paye = TFx::Paie(p, P[0], voyageId, 100);
            TPaiementEleve *banque = TFx::Paie(p, P[0], voyageId, 100, kPaiementFraisVirement);
            // An arbitrary number, there to be recognised: the distribution test expects it again
            // on the part taken from this payment.
            banque->EXTRAIT_ID = 4242;
            // The carry-over payment belongs to no fee (0), so it pays nothing off and can later
            // be spread over whichever fee is chosen.
            TPaiementEleve *report = TFx::Paie(p, P[0], 0, 50, kPaiementFraisTransfertAnnee);
            report->FLG_REPORT_QUIO = true;
            EXPECT_TRUE(p.Save());
            payeId = paye->Id;
            banqueId = banque->Id;
            reportId = report->Id;
        }
        ecole = Load();
    }

    // Refers to an object inside the current ecole. After ecole = Load() an earlier reference must
    // not be used, which is why the tests copy ids first. The id has to exist, since the result is
    // dereferenced unchecked.
    TPaiementEleve &Paiement(int id) const { return *ecole->GetPaiementsEleves()->FindById(id); }
    TEleve &Eleve(int i) const { return *ecole->GetEleveById(P[i]); }
    TSourcePaiementTransfert SourceFrais(bool versModule = false) const
    {
        return {TSourceTransfert::Frais, &Paiement(payeId), 0, P[0], versModule};
    }
    static int Compte(const QString &sql) { return Scalar(sql).toInt(); }
    // Counts the rows of the whole table, whoever the pupil, so a stray row left on either side of
    // a refused or failed write shows up.
    int Mouvements() const { return Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT")); }

    // P[0] is A, who holds the three payments; P[1] is B, who has the trip and the outing and has
    // paid neither; P[2] is only the target of a refused transfer.
    QList<int> P;
    int voyageId = 0, sortieId = 0, rembId = 0, payeId = 0, banqueId = 0, reportId = 0;
    std::unique_ptr<TEcole> ecole;
};

// 30 out of 100 to another pupil's fees: the source stays, the two rows
// point at each other, and the next transfer may take at most 70.
TEST_F(TransfertsPaiement, ToAnotherPupilsFeesWritesBothSidesAndLowersTheMaximum)
{
    // The limit belongs to the one payment, not to the pupil: A has paid 100 + 100 + 50, yet only
    // the 100 of this row may move.
    EXPECT_EQ(MaximumTransfert(*ecole, SourceFrais()), TFx::Eur(100));
    EXPECT_EQ(TexteMaximumTransfert(TFx::Eur(100)), QStringLiteral("(Max: 100€)"));
    const TResultatTransfert r = TransferePaiement(
        *ecole, Paiement(payeId), Eleve(0),
        {kModuleTransfertFrais, &Eleve(1), ecole->GetAllFrais()->FindById(sortieId), TFx::Eur(30), QStringLiteral("vers B")});
    ASSERT_TRUE(r.Refus.isEmpty()) << r.Refus.toStdString();
    ASSERT_NE(r.Sortant, nullptr);
    EXPECT_FALSE(r.MemeEleve);
    EXPECT_EQ(Paiement(payeId).MONTANT, TFx::Eur(100));
    // Copied now because the Load below replaces the school that r.Sortant points into.
    const int sortantId = r.Sortant->Id;

    ecole = Load();
    const TPaiementEleve &sortant = Paiement(sortantId);
    const TPaiementEleve &entrant = Paiement(r.EntrantId);
    EXPECT_EQ(sortant.ELEVE_ID, P[0]);
    EXPECT_EQ(sortant.MONTANT, TFx::Eur(-30));
    EXPECT_EQ(sortant.TYPE_PAIEMENT, kPaiementFraisTransfert);
    EXPECT_EQ(sortant.FRAIS_ID, voyageId);
    // Both rows name the original payment as parent, while TRANSFERT_LIER_ID ties them to each
    // other. The outgoing row keeps the source's fee and the incoming one takes the chosen fee.
    EXPECT_EQ(sortant.PARENT_PAIEMENT_ID, payeId);
    EXPECT_EQ(sortant.MODULE_TYPE_TRANSFERT, kTransfertDansFrais);
    EXPECT_EQ(sortant.TRANSFERT_LIER_ID, r.EntrantId);
    // The remark typed in the dialog goes to the incoming row only; the outgoing row gets a
    // sentence built from the target pupil's name and the module.
    EXPECT_EQ(sortant.REMARQUE, QStringLiteral("Transfert vers l'élève ") + NomAfficheTransfert(Eleve(1)) +
                                    QStringLiteral(" dans le module frais scolaire"));
    EXPECT_EQ(sortant.DATE_PAIEMENT, TDateTime::EncodeDate(2025, 3, 14));
    EXPECT_EQ(entrant.ELEVE_ID, P[1]);
    EXPECT_EQ(entrant.MONTANT, TFx::Eur(30));
    EXPECT_EQ(entrant.TYPE_PAIEMENT, kPaiementFraisTransfert);
    EXPECT_EQ(entrant.FRAIS_ID, sortieId);
    EXPECT_EQ(entrant.PARENT_PAIEMENT_ID, payeId);
    EXPECT_EQ(entrant.TRANSFERT_LIER_ID, sortantId);
    EXPECT_EQ(entrant.REMARQUE, QStringLiteral("vers B"));
    // The source still shows 100, so the limit has to take the outgoing row into account: 100 - 30
    // = 70.
    EXPECT_EQ(MaximumTransfert(*ecole, SourceFrais()), TFx::Eur(70));

    // A transfer row is not moved again; the same pupil is sent to the
    // distribution; neither writes anything.
    const int avant = Mouvements();
    EXPECT_EQ(TransferePaiement(*ecole, Paiement(r.EntrantId), Eleve(1),
                                {kModuleTransfertFrais, &Eleve(2), nullptr, TFx::Eur(5), {}})
                  .Refus,
              kTransfertChoisirPaiement);
    EXPECT_EQ(TransferePaiement(*ecole, Paiement(payeId), Eleve(0),
                                {kModuleTransfertFrais, &Eleve(0), nullptr, TFx::Eur(5), {}})
                  .Refus,
              QStringLiteral("Impossible de transférer un paiement vers le même élève. Veuillez utilisez l'option "
                             "\"Distribuer un paiement\""));
    EXPECT_EQ(Mouvements(), avant);
}

TEST_F(TransfertsPaiement, ValidationMessagesInOrder)
{
    const TEleve &a = Eleve(0);
    const TEleve &b = Eleve(1);
    // Builds a dialog entry with A as the source pupil and a limit of 70. An empty montant stands
    // for text that gave no number, which is not the same as an entered 0.
    auto saisie = [&](TSourceTransfert s, const TEleve *choisi, const QString &module, const char *texte,
                      std::optional<double> montant) {
        TSaisieTransfert t;
        t.Source = s;
        t.EleveSourceId = a.ELEVE_ID;
        t.Choisi = choisi;
        t.Module = module;
        t.TexteMontant = QString::fromUtf8(texte);
        if (montant)
            t.Montant = TFx::Eur(*montant);
        t.Maximum = TFx::Eur(70);
        return t;
    };
    struct Cas
    {
        TSaisieTransfert saisie;
        const char *refus;
    };
    // The first cases break several rules at once, so they fix the order: pupil, then blank text,
    // then amount, then limit. A lone comma gets the same message as 0. The limit is inclusive: 70
    // passes and 70.01 does not. Of the same-pupil cases, meals to meals is refused, while meals
    // to fees and childcare to childcare pass.
    const QList<Cas> cas{
        {saisie(TSourceTransfert::Repas, &a, kModuleTransfertRepas, "", std::nullopt),
         "Impossible de transférer le montant d'un élève sur lui même."},
        {saisie(TSourceTransfert::Frais, nullptr, kModuleTransfertFrais, "", std::nullopt),
         "Veuillez choisir un élève pour le transfert de paiement"},
        {saisie(TSourceTransfert::Frais, &b, kModuleTransfertFrais, "  ", std::nullopt), "Veuillez indiquer un montant"},
        {saisie(TSourceTransfert::Frais, &b, kModuleTransfertFrais, "0", 0),
         "Veuillez indiquer un montant supérieur à 0 euro"},
        {saisie(TSourceTransfert::Frais, &b, kModuleTransfertFrais, ",", std::nullopt),
         "Veuillez indiquer un montant supérieur à 0 euro"},
        {saisie(TSourceTransfert::Frais, &b, kModuleTransfertFrais, "70,01", 70.01),
         "Le montant du transfert est supérieur à la limite autorisée"},
        {saisie(TSourceTransfert::Frais, &b, kModuleTransfertFrais, "70", 70), ""},
        {saisie(TSourceTransfert::Repas, &a, kModuleTransfertFrais, "5", 5), ""},
        {saisie(TSourceTransfert::Garderie, &a, kModuleTransfertGarderie, "5", 5), ""},
    };
    for (int i = 0; i < cas.size(); ++i)
        EXPECT_EQ(RefusTransfert(cas[i].saisie), QString::fromUtf8(cas[i].refus)) << "cas " << i;
}

TEST_F(TransfertsPaiement, ProposedRemarks)
{
    const TEleve &a = Eleve(0);
    const TEleve &b = Eleve(1);
    const QString n = NomAfficheTransfert(a);
    // Deliberately not B's name: it proves that the remark uses the text passed in, not the name
    // of the chosen pupil.
    const QString c = QStringLiteral("entrée C");
    const QString autre = QStringLiteral("Transfert de l'élève ") + n + QStringLiteral(" vers l'élève ") + c;
    struct Cas
    {
        TSourceTransfert source;
        QString module;
        const TEleve *choisi;
        QString attendu;
    };
    // The short form naming only the source module appears when the pupil stays the same and the
    // module changes, and also for fees to fees. Other cases name both pupils and add the source
    // module, except fees to fees for another pupil, which has no module suffix.
    const QList<Cas> cas{
        {TSourceTransfert::Frais, kModuleTransfertFrais, &a, QStringLiteral("Transfert du module frais scolaire")},
        {TSourceTransfert::Frais, kModuleTransfertFrais, &b, autre},
        {TSourceTransfert::Frais, kModuleTransfertRepas, &a, QStringLiteral("Transfert du module frais scolaire")},
        {TSourceTransfert::Frais, kModuleTransfertGarderie, &b, autre + QStringLiteral(" du module frais scolaire")},
        {TSourceTransfert::Repas, kModuleTransfertFrais, &a, QStringLiteral("Transfert du module repas")},
        {TSourceTransfert::Repas, kModuleTransfertGarderie, &b, autre + QStringLiteral(" du module repas")},
        {TSourceTransfert::Repas, kModuleTransfertRepas, &a, autre + QStringLiteral(" du module repas")},
        {TSourceTransfert::Garderie, kModuleTransfertRepas, &a, QStringLiteral("Transfert du module garderie")},
        {TSourceTransfert::Garderie, kModuleTransfertGarderie, &a, autre + QStringLiteral(" du module garderie")},
        {TSourceTransfert::Garderie, kModuleTransfertFrais, &b, autre + QStringLiteral(" du module garderie")},
    };
    for (int i = 0; i < cas.size(); ++i)
        EXPECT_EQ(RemarqueTransfert(cas[i].source, cas[i].module, a, cas[i].choisi, c), cas[i].attendu) << "cas " << i;
}

// The modules offered (no "Garderie" without childcare), the one chosen
// first, and the pupils of each kind of source.
TEST_F(TransfertsPaiement, ModulesAndPupilsOffered)
{
    const TSourcePaiementTransfert eleve = SourceFrais(false);
    const TSourcePaiementTransfert module = SourceFrais(true);
    const TSourcePaiementTransfert repas{TSourceTransfert::Repas, nullptr, 7, P[0], false};
    const TSourcePaiementTransfert garderie{TSourceTransfert::Garderie, nullptr, 7, P[0], false};
    const QStringList trois{kModuleTransfertFrais, kModuleTransfertRepas, kModuleTransfertGarderie};
    EXPECT_EQ(ModulesTransfert(eleve, true), trois);
    EXPECT_EQ(ModulesTransfert(eleve, false), (QStringList{kModuleTransfertFrais, kModuleTransfertRepas}));
    // With versModule set, the payment is meant to leave the fees module, so that module is no
    // longer offered, with or without childcare.
    EXPECT_EQ(ModulesTransfert(module, true), (QStringList{kModuleTransfertRepas, kModuleTransfertGarderie}));
    EXPECT_EQ(ModulesTransfert(module, false), QStringList{kModuleTransfertRepas});
    // The answer is a position in the list passed in, counted from 0, and it points at the
    // source's own module.
    EXPECT_EQ(ModuleTransfertInitial(eleve, trois), 0);
    EXPECT_EQ(ModuleTransfertInitial(repas, trois), 1);
    EXPECT_EQ(ModuleTransfertInitial(garderie, trois), 2);

    // A move to another module keeps the pupil, so only A is offered. A move between pupils leaves
    // A out, and a meal source lists A as well, hence the difference of one below.
    const QList<TEleve *> seul = ElevesTransfert(*ecole, module);
    ASSERT_EQ(seul.size(), 1);
    EXPECT_EQ(seul[0]->ELEVE_ID, P[0]);
    const QList<TEleve *> autres = ElevesTransfert(*ecole, eleve);
    const QList<TEleve *> tous = ElevesTransfert(*ecole, repas);
    EXPECT_EQ(autres.size() + 1, tous.size());
    EXPECT_TRUE(std::none_of(autres.begin(), autres.end(), [&](TEleve *e) { return e->ELEVE_ID == P[0]; }));
    // Checks each neighbouring pair in the locale's order; two equal names compare as 0 and are
    // accepted.
    for (int i = 1; i < tous.size(); ++i)
        EXPECT_LE(QString::localeAwareCompare(NomAfficheTransfert(*tous[i - 1]), NomAfficheTransfert(*tous[i])), 0);

    // The fees still asking money: B owes the trip and the outing, A paid.
    const QList<TFrais *> dusB = FraisDusTransfert(*ecole, P[1]);
    ASSERT_EQ(dusB.size(), 2);
    EXPECT_EQ(dusB[0]->Id, voyageId);
    EXPECT_EQ(dusB[1]->Id, sortieId);
    EXPECT_TRUE(FraisDusTransfert(*ecole, P[0]).isEmpty());
}

TEST_F(TransfertsPaiement, DistributionRefusalsAndRows)
{
    TPaiementEleve &paye = Paiement(payeId);
    TPaiementEleve &banque = Paiement(banqueId);
    TPaiementEleve &report = Paiement(reportId);
    // An ordinary payment cannot be spread. The bank payment and the carry-over can, and an empty
    // string means there is no refusal.
    EXPECT_EQ(RefusSourceDistribution(paye), kDistributionRefusSource);
    EXPECT_EQ(RefusSourceDistribution(banque), QString());
    EXPECT_EQ(RefusSourceDistribution(report), QString());

    struct CasMontant
    {
        const char *texte;
        std::optional<double> montant;
        const char *refus;
    };
    // The part must be strictly smaller than the payment of 100: 100 itself is refused, while
    // 99.99 passes and leaves 0.01 on the source. Blank text, a missing number, is reported before
    // either amount rule.
    for (const CasMontant &c : {CasMontant{" ", std::nullopt, "Le montant ne peut être vide"},
                                {"100", 100, "Le montant est trop grand par rapport au paiement."},
                                {"120", 120, "Le montant est trop grand par rapport au paiement."},
                                {"0", 0, "Veuillez indiquer un montant supérieur à 0 euro"},
                                {"-5", -5, "Veuillez indiquer un montant supérieur à 0 euro"},
                                {"99,99", 99.99, ""}}) {
        std::optional<Currency> m;
        if (c.montant)
            m = TFx::Eur(*c.montant);
        EXPECT_EQ(RefusMontantDistribution(QString::fromUtf8(c.texte), m, banque), QString::fromUtf8(c.refus))
            << c.texte;
    }

    TAllFrais &frais = *ecole->GetAllFrais();
    TFrais *voyage = frais.FindById(voyageId);
    TFrais *sortie = frais.FindById(sortieId);
    TFrais *remb = frais.FindById(rembId);
    const QList<QPair<QString, TFrais *>> affiches{{voyage->LIBELLE, voyage}, {sortie->LIBELLE, sortie},
                                                   {remb->LIBELLE, remb}};
    // For the bank payment, the fee it already pays and the refund fee drop out, which leaves the
    // outing. The carry-over may go to all three, and a bank payment without a current fee gets
    // none.
    EXPECT_EQ(FraisDistribution(affiches, banque, voyage), QList<TFrais *>{sortie});
    EXPECT_EQ(FraisDistribution(affiches, report, nullptr), (QList<TFrais *>{voyage, sortie, remb}));
    EXPECT_TRUE(FraisDistribution(affiches, banque, nullptr).isEmpty());

    TPaiementEleve *part = DistribuePaiement(*ecole, banque, sortie, TFx::Eur(40));
    // A null fee is accepted here: the part is written with FRAIS_ID 0.
    TPaiementEleve *partReport = DistribuePaiement(*ecole, report, nullptr, TFx::Eur(20));
    const int partId = part->Id, partReportId = partReport->Id;
    ecole = Load();
    // Unlike a transfer, a distribution lowers the source row itself: 100 - 40 = 60, and the part
    // holds the other 40.
    EXPECT_EQ(Paiement(banqueId).MONTANT, TFx::Eur(60));
    const TPaiementEleve &p = Paiement(partId);
    EXPECT_EQ(p.MONTANT, TFx::Eur(40));
    EXPECT_EQ(p.FRAIS_ID, sortieId);
    EXPECT_EQ(p.EXTRAIT_ID, 4242);
    EXPECT_EQ(p.TYPE_PAIEMENT, kPaiementFraisVirement);
    // The part is not dated from the fixed clock, which stands at 14 March 2025, whereas a
    // transfer row is.
    EXPECT_EQ(p.DATE_PAIEMENT, TFx::Jour(2024, 10, 2));
    EXPECT_EQ(p.REPORT_ID, 0);
    EXPECT_EQ(Paiement(reportId).MONTANT, TFx::Eur(30));
    // Only a part of the carry-over points back to its source through REPORT_ID; the part of the
    // bank payment keeps 0 there.
    EXPECT_EQ(Paiement(partReportId).REPORT_ID, reportId);
    EXPECT_EQ(Paiement(partReportId).FRAIS_ID, 0);
    // The write repeats the source check and throws, even though 1 is well within the amount, so a
    // caller should ask RefusSourceDistribution first.
    EXPECT_THROW(DistribuePaiement(*ecole, Paiement(payeId), sortie, TFx::Eur(1)), EDistributor);
}

// A fault on a transfer's second row (the incoming one, after the outgoing
// one is written) and in a distribution leaves the database and the list as
// they were. A transfer writes each row once: it needs no update.
TEST_F(TransfertsPaiement, FaultInsideATransferOrADistributionLeavesEverythingAsBefore)
{
    const int avant = Mouvements();
    const int taille = ecole->GetPaiementsEleves()->Count();
    // The condition lets the outgoing row of -30 through and stops the incoming one of +30, so the
    // fault strikes when half of the transfer is already written.
    TransfertPanne("INSERT", QStringLiteral("NEW.MONTANT > 0"));
    EXPECT_THROW(TransferePaiement(*ecole, Paiement(payeId), Eleve(0),
                                   {kModuleTransfertFrais, &Eleve(1), nullptr, TFx::Eur(30), {}}),
                 EDistributor);
    TransfertRepare();
    EXPECT_EQ(Mouvements(), avant);
    // The database and the loaded list are checked separately, because a rollback does not touch
    // objects in memory. An outgoing row left in the list would also bring the limit below down to
    // 70.
    EXPECT_EQ(ecole->GetPaiementsEleves()->Count(), taille);
    EXPECT_EQ(MaximumTransfert(*ecole, SourceFrais()), TFx::Eur(100));

    // A distribution has to update the source from 100 to 60, so blocking updates makes it fail
    // whatever it has already inserted.
    TransfertPanne("UPDATE");
    EXPECT_THROW(DistribuePaiement(*ecole, Paiement(banqueId), nullptr, TFx::Eur(40)), EDistributor);
    TransfertRepare();
    EXPECT_EQ(Mouvements(), avant);
    EXPECT_EQ(ecole->GetPaiementsEleves()->Count(), taille);
    // The amount in memory must be back at 100 as well, or a later save of the same list could
    // write 60 without its part.
    EXPECT_EQ(Paiement(banqueId).MONTANT, TFx::Eur(100));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1 AND MONTANT = 100")
                         .arg(banqueId)),
              1);

    // Once the cause is gone the same lists write it, with no update.
    TransfertPanne("UPDATE");
    // With updates still blocked, this succeeds only if each row is inserted with the other's id
    // already in it, so both ids must be known before the first insert.
    const TResultatTransfert r = TransferePaiement(*ecole, Paiement(payeId), Eleve(0),
                                                   {kModuleTransfertFrais, &Eleve(1), nullptr, TFx::Eur(30), {}});
    TransfertRepare();
    EXPECT_TRUE(r.Refus.isEmpty());
    EXPECT_EQ(Mouvements(), avant + 2);
    ASSERT_NE(r.Sortant, nullptr);
    // The link is checked from both ends, in the stored rows and not in the objects: the outgoing
    // row names the incoming one, then the reverse.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1 AND "
                                    "TRANSFERT_LIER_ID = %2")
                         .arg(r.Sortant->Id)
                         .arg(r.EntrantId)),
              1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = %1 AND "
                                    "TRANSFERT_LIER_ID = %2")
                         .arg(r.EntrantId)
                         .arg(r.Sortant->Id)),
              1);
}

} // namespace
