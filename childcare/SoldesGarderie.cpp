/*
 * Works out what each pupil of a school year has left or owes for childcare, and moves those
 * balances into the next year. Everything rests on one map of balances by ELEVE_ID, built from the
 * stored payments and presences. The list and the totals walk the year's classes and look each
 * pupil up in it. The transfer takes the ticked rows of that list but builds the map afresh inside
 * its transaction, then writes two opposite payment rows per pupil. Rights and year are to be
 * checked first for a message, and are enforced again by the transfer itself.
 */
#include "childcare/SoldesGarderie.h"

#include "childcare/Class_GarderiePaiement.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/JournalListes.h"
#include "core/TransactionArgent.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/SoldesGlobaux.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/TQuery.h"

#include <QSet>

#include <memory>
#include <vector>

const QString kSoldesGarderieAucun = QStringLiteral("Veuillez sélectionner un ou plusieurs élèves dans la liste.");
const QString kSoldesGarderieTermine = QStringLiteral("Transfert terminé.");
const QString kSoldesGarderieRemarqueEntree = QStringLiteral("Transfert de l'année précédente");
// Also a search key: SgReportes finds earlier transfers by this exact text, so rewording it would
// stop rows already stored from being counted as carried.
const QString kSoldesGarderieRemarqueSortie = QStringLiteral("Transfert vers l'année suivante");
const QString kSoldesGarderieAnneeIncorrecte =
    QStringLiteral("Le transfert des soldes se fait depuis l'année scolaire précédente.");

namespace {

constexpr TDroitEcriture kSgDroitArgent{.Module = ModuleDroit::Garderie, .Compte = TCompteDroit::Garderie};

Currency SgMontant(const TField &f)
{
    // SUM gives null when a pupil's rows hold no amount at all; that counts as zero.
    return f.IsNull() ? Currency() : f.AsCurrency();
}

// Each pupil once, in class order, those who left included.
template <class Visit> void SgPourChaqueEleve(const TEcole &ecole, Visit visit)
{
    QSet<int> vus;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            // A pupil met again in a second class is passed over, otherwise the totals would add
            // the same balance twice.
            if (e && !vus.contains(e->ELEVE_ID)) {
                vus.insert(e->ELEVE_ID);
                visit(*e);
            }
        }
    }
}

// The pupils whose balance of `annee` was carried already (another
// workstation, an earlier run): their row leaving the year is there.
QSet<int> SgReportes(int annee)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM GARDERIE_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee AND "
                               "TYPE_PAIEMENT = :iType AND REMARQUE = :sRemarque"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(kPaiementGarderieTransfert);
    q.ParamByName(QStringLiteral("sRemarque")).SetAsString(kSoldesGarderieRemarqueSortie);
    q.Open();
    QSet<int> r;
    for (; !q.Eof(); q.Next())
        r.insert(q.Fields(0).AsInteger());
    return r;
}

// A carry-over row of `annee`: type 5 on `date`.
std::unique_ptr<TGarderiesPaiement> SgLigneReport(int eleveId, Currency montant, TDateTime date,
                                                  const QString &remarque, int annee)
{
    auto p = std::make_unique<TGarderiesPaiement>();
    p->ELEVE_ID = eleveId;
    p->MONTANT = montant;
    p->TYPE_PAIEMENT = kPaiementGarderieTransfert;
    p->DATE_PAIEMENT = date;
    p->REMARQUE = remarque;
    p->FLG_REMBOURSEMENT = false;
    p->ANNEE_SCOLAIRE = annee;
    return p;
}

} // namespace

QStringList ColonnesSoldesGarderie()
{
    // The order must match the cells filled in ListeSoldesGarderie, and the amount must stay at
    // kColonneMontantSoldesGarderie, which is 2.
    return {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("Montant"),
            QStringLiteral("N° de GSM"), QStringLiteral("N° de GSM responsable 2")};
}

QString MontantSoldeGarderie(Currency solde)
{
    // CompareCellulesSoldesGarderie strips this same suffix before reading the amount, so the two
    // must change together.
    return FormatMontantCourt(solde) + QStringLiteral(" €");
}

QString TotalSoldeGarderie(Currency total)
{
    return FormatAmount2Dec(total);
}

// Payments are added first, then presences subtracted: 40 paid and 52.50 of presences give -12.50.
// A pupil with presences but no payment gets an entry in the second pass and ends below zero.
QHash<int, Currency> SoldesGarderieAnnee(const TEcole &ecole)
{
    QHash<int, Currency> soldes;
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, SUM(MONTANT) FROM GARDERIE_PAIEMENT "
                                   "WHERE ANNEE_SCOLAIRE = :iAnnee GROUP BY ELEVE_ID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole.AnneeScolaire);
        q.Open();
        for (; !q.Eof(); q.Next())
            soldes[q.Fields(0).AsInteger()] += SgMontant(q.Fields(1));
    }
    {
        // As the pupil's own balance: the year's first day to the end of its
        // last day.
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, SUM(MONTANT) FROM PRESENCES WHERE DATE_RELEVE >= :dDebut "
                                   "AND DATE_RELEVE < :dApresFin GROUP BY ELEVE_ID"));
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(ecole.GetDateDebutAnnee()));
        // The bound is midnight after the last day and is itself excluded: for a year ending on 5
        // July it is 6 July at 00:00, so a presence of 5 July at 16:00 is kept.
        q.ParamByName(QStringLiteral("dApresFin")).SetAsDateTime(DateOnly(ecole.GetDateFinAnnee()) + 1);
        q.Open();
        for (; !q.Eof(); q.Next())
            soldes[q.Fields(0).AsInteger()] -= SgMontant(q.Fields(1));
    }
    return soldes;
}

bool SoldeGarderieListe(Currency solde, const TFiltreSoldesGarderie &filtre)
{
    // Zero has to leave here, as the test below would treat it as a negative balance.
    if (solde.IsZero())
        return false;
    return solde > Currency() ? filtre.Positifs : filtre.Negatifs;
}

QList<TLigneSoldeGarderie> ListeSoldesGarderie(TEcole &ecole, const TFiltreSoldesGarderie &filtre)
{
    QList<TLigneSoldeGarderie> lignes;
    // With both toggles off nothing can be listed, so the database is not read.
    if (!filtre.Positifs && !filtre.Negatifs)
        return lignes;
    const QHash<int, Currency> soldes = SoldesGarderieAnnee(ecole);
    SgPourChaqueEleve(ecole, [&](TEleve &e) {
        TLigneSoldeGarderie l;
        l.Eleve = &e;
        // A pupil absent from the map gets a zero balance and is therefore not listed.
        l.Solde = soldes.value(e.ELEVE_ID);
        if (SoldeGarderieListe(l.Solde, filtre))
            lignes << l;
    });
    if (lignes.isEmpty())
        return lignes;
    const QHash<int, TTelephonesSmsEleve> telephones = TelephonesSmsEleves(ecole.AnneeScolaire);
    // Each class label is built once and reused for the other pupils of that class; a pupil
    // without a class gets an empty label.
    QHash<const TClasse *, QString> classes;
    for (TLigneSoldeGarderie &l : lignes) {
        const TEleve &e = *l.Eleve;
        auto classe = classes.constFind(e.Classe);
        if (classe == classes.constEnd())
            classe = classes.insert(e.Classe, e.Classe ? e.Classe->GetLibelle() : QString());
        const TTelephonesSmsEleve t = telephones.value(e.ELEVE_ID);
        l.Cellules = {e.GetNomMajuscule() + QLatin1Char(' ') + e.PRENOM, *classe, MontantSoldeGarderie(l.Solde),
                      t.Sms, t.Sms2};
    }
    return lignes;
}

TTotauxSoldesGarderie TotauxSoldesGarderie(const TEcole &ecole)
{
    TTotauxSoldesGarderie t;
    const QHash<int, Currency> soldes = SoldesGarderieAnnee(ecole);
    // Balances of -12.50, 30 and 0 give -12.50 and 30: a zero goes to the positive side without
    // changing it.
    SgPourChaqueEleve(ecole, [&](const TEleve &e) {
        const Currency solde = soldes.value(e.ELEVE_ID);
        (solde < Currency() ? t.Negatif : t.Positif) += solde;
    });
    return t;
}

int CompareCellulesSoldesGarderie(const QString &a, const QString &b, bool montant, bool descendant)
{
    if (!montant)
        return CompareTextOrder(!descendant, a, b);
    // Compared as text, "100 €" would come before "20 €"; read as amounts, 20 comes first.
    QString ta = a, tb = b;
    ta.remove(QStringLiteral(" €"));
    tb.remove(QStringLiteral(" €"));
    bool oka = false, okb = false;
    const Currency ca = Currency::FromString(ta.trimmed(), &oka);
    const Currency cb = Currency::FromString(tb.trimmed(), &okb);
    if (!oka || !okb)
        return 0;
    return CompareAmountOrder(!descendant, ca, cb);
}

bool TransfertSoldesGarderiePossible(const TEcole &ecole, bool pageSoldes)
{
    // The calls in this file leave `pageSoldes` at true and so test the year alone.
    return pageSoldes && ReportSoldesPossible(ecole);
}

QString VerifieTransfertSoldesGarderie(const TEcole &ecole)
{
    // Returns the reason for a refusal instead of raising, so the window can show it before asking
    // for confirmation.
    if (!PeutEcrire(kSgDroitArgent))
        return kRefusDroit;
    if (!TransfertSoldesGarderiePossible(ecole))
        return kSoldesGarderieAnneeIncorrecte;
    return {};
}

QString QuestionTransfertSoldesGarderie(const TEcole &ecole)
{
    return QuestionReportSoldes(ecole, QStringLiteral("soldes garderies"));
}

QString MessageSoldesGarderieNonInscrits()
{
    return MessageReportSoldesNonInscrits(QString());
}

TResultatTransfertSoldesGarderie TransfererSoldesGarderie(TEcole &ecole, TEcole &courante,
                                                          const QList<TLigneSoldeGarderie> &lignes)
{
    ExigeDroit(kSgDroitArgent);
    // `courante` must be the current year's object, since its year is stamped on the incoming
    // rows.
    if (!TransfertSoldesGarderiePossible(ecole) || courante.AnneeScolaire != GlobalParams.ANNEE)
        throw EDistributor(kSoldesGarderieAnneeIncorrecte);
    TResultatTransfertSoldesGarderie r;
    TGarderiesPaiements &sorties = *ecole.GetGarderies()->GetPaiements();
    TGarderiesPaiements &entrees = *courante.GetGarderies()->GetPaiements();
    // The rows the attestations recognise as a carry-over: type 5 on the
    // last day of the old year and on the first day of the new one.
    const TDateTime finAncienne = SchoolYearEndDate(TDateTime::EncodeDate(ecole.AnneeScolaire, 9, 1));
    const TDateTime debutNouvelle = SchoolYearStartDate(TDateTime::EncodeDate(courante.AnneeScolaire, 9, 1));
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        // Both collections are tracked before a row is added, because a failure must leave them as
        // they were.
        tx.Track(sorties);
        tx.Track(entrees);
        // Read under the lock, not as the list showed them.
        const QHash<int, Currency> soldes = SoldesGarderieAnnee(ecole);
        const QSet<int> reportes = SgReportes(ecole.AnneeScolaire);
        // Walking backwards and prepending leaves Retires in ascending order: ticked rows 1 and 4
        // are met as 4 then 1 and stored as 1, 4. A pupil must appear only once in `lignes`, as
        // the balances are not read again between rows.
        for (int i = int(lignes.size()) - 1; i >= 0; --i) {
            const TLigneSoldeGarderie &l = lignes[i];
            if (!l.Coche || !l.Eleve)
                continue;
            const int id = l.Eleve->ELEVE_ID;
            if (!courante.GetEleveById(id)) {
                ++r.NonInscrits;
                continue;
            }
            // Reached only by pupils enrolled in the current year. The row leaves the list even
            // when its balance turns out to be zero, as nothing remains to carry.
            r.Retires.prepend(i);
            const Currency solde = soldes.value(id);
            // An earlier transfer brings the old year to zero, so a second run writes nothing: 20
            // plus the outgoing -20 gives 0. The earlier row only decides whether the pupil is
            // counted as already carried; if 5 was paid since, the balance is 5 and that amount is
            // carried in a new pair of rows.
            if (solde.IsZero()) {
                if (reportes.contains(id))
                    ++r.DejaTransferes;
                continue;
            }
            // For a balance of -12.50 the new year receives -12.50 and the old year +12.50, which
            // closes the old year at zero and keeps the debt in the new one.
            auto entree = SgLigneReport(id, solde, debutNouvelle, kSoldesGarderieRemarqueEntree,
                                        courante.AnneeScolaire);
            auto sortie = SgLigneReport(id, Currency() - solde, finAncienne, kSoldesGarderieRemarqueSortie,
                                        ecole.AnneeScolaire);
            // The unique_ptr still owns the row during Add, so an exception there frees it;
            // ownership is given up only in the call to AjouteDetenu.
            entrees.Add(entree.get());
            retour.AjouteDetenu(entrees, entree.release());
            sorties.Add(sortie.get());
            retour.AjouteDetenu(sorties, sortie.release());
            ++r.Deplaces;
        }
        // A failed Save is turned into an exception because returning normally would let the
        // transaction end as a success with only part of the rows written.
        if (!sorties.Save() || !entrees.Save())
            throw EDistributor(QStringLiteral("Le transfert des soldes n'a pas été enregistré."));
    });
    return r;
}

QString MessageFinTransfertSoldesGarderie(const TResultatTransfertSoldesGarderie &r)
{
    // Covers only the pupils already carried; those missing from the current year have their own
    // message, MessageSoldesGarderieNonInscrits.
    return MessageSoldesDejaTransferes(kSoldesGarderieTermine, r.DejaTransferes);
}
