/*
 * Turns a school year's fees, payments and reminders into a tree of rows for one of five views,
 * then sorts, ticks and acts on that tree. TRappelsAnnee indexes the reminder rows by fee and
 * pupil and has to exist before ConstruitVueStatistique is called. The view builders share one
 * TSpContexte and fill both texts and typed pointers. Sorting reads the texts, while
 * CollectSelection and DeleteLastReminder follow the pointers and the ticks. The nodes borrow the
 * pupils, fees and attributions of the TEcole, so a tree must not outlive them. DeleteLastReminder
 * changes stored data, then reloads the index and refills the rows it handled.
 */
#include "fees/StatistiquePaiement.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_FraisRappel.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/SoldesFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QCollator>
#include <QDateTime>
#include <algorithm>

const QString kStatAucunEleveSelectionne = QStringLiteral("Aucun élève sélectionné");

// The titles share their index with LargeursColonnesStatistique and the ColStat constants, so a
// column is inserted at the same place in all of them.
const QStringList &TitresColonnesStatistique()
{
    static const QStringList t{QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),
                               QStringLiteral("Montant"),        QStringLiteral("Date rappel 1"),
                               QStringLiteral("Date rappel 2"),  QStringLiteral("Date rappel 3"),
                               QStringLiteral("Nbr. de rappel"), QStringLiteral("Dernier rappel"),
                               QStringLiteral("Date d'échéance")};
    return t;
}

// The array size is fixed by NbColonnesStatistique: a width forgotten at the end compiles and
// gives a column of width 0.
const std::array<int, NbColonnesStatistique> &LargeursColonnesStatistique()
{
    static const std::array<int, NbColonnesStatistique> l{200, 137, 55, 100, 100, 100, 80, 100, 100};
    return l;
}

// Each node has its own heap block, so the returned reference and the Parent pointers stay valid
// while siblings are added or the vector is sorted.
TNoeudStatistique &TNoeudStatistique::Ajoute()
{
    Enfants.push_back(std::make_unique<TNoeudStatistique>());
    Enfants.back()->Parent = this;
    return *Enfants.back();
}

// Parent is left untouched here: a node without Parent is what AppliqueCoche takes for a root.
TNoeudStatistique &TStatistiquePaiement::AjouteRacine()
{
    Racines.push_back(std::make_unique<TNoeudStatistique>());
    return *Racines.back();
}

namespace {

// Depth first, a parent before its children, in the current sort order. AppliqueCoche and
// CurrentInstalment depend on this order when they pick the first or the last ticked row.
void SpParcours(const std::vector<std::unique_ptr<TNoeudStatistique>> &noeuds, QList<TNoeudStatistique *> &l)
{
    for (const auto &n : noeuds) {
        l << n.get();
        SpParcours(n->Enfants, l);
    }
}

// Packs both ids into one key, the fee in the upper 32 bits. Fee 3 and pupil 7 give 3 * 4294967296
// + 7 = 12884901895. The cast to quint32 keeps a negative pupil id from spreading its sign bits
// over the fee half.
qint64 SpCle(int feeId, int eleveId)
{
    return (static_cast<qint64>(feeId) << 32) | static_cast<quint32>(eleveId);
}

} // namespace

// The list is built anew at each call and holds bare pointers: a sort leaves them valid but
// changes their order, removing a node does not.
QList<TNoeudStatistique *> TStatistiquePaiement::Noeuds() const
{
    QList<TNoeudStatistique *> l;
    SpParcours(Racines, l);
    return l;
}

QList<TNoeudStatistique *> TStatistiquePaiement::Coches() const
{
    QList<TNoeudStatistique *> l;
    for (TNoeudStatistique *n : Noeuds())
        if (n->Coche)
            l << n;
    return l;
}

// ---------------------------------------------------------------------------

TRappelsAnnee::TRappelsAnnee(TDatabase *db) : m_db(db)
{
    Recharge();
}

TRappelsAnnee::~TRappelsAnnee() = default;

// Rebuilds the collection and its index together. The index holds bare pointers into m_rappels, so
// it is emptied before the old collection is destroyed, and a row pointer obtained from De earlier
// must not be used after this call.
void TRappelsAnnee::Recharge()
{
    m_par.clear();
    m_rappels = std::make_unique<TAllFraisRappel>(m_db);
    // Date order within each pupil and fee, as the collection reads them.
    for (int i = 0; i < m_rappels->Count(); ++i) {
        TFraisRappel *r = m_rappels->GetItem(i);
        m_par[SpCle(r->FRAIS_ID, r->ELEVE_ID)] << r;
    }
}

// Returns a reference, to the indexed list or to one shared empty list when the pair has no
// reminder, so callers need no null test. The reference does not survive a Recharge.
const QList<TFraisRappel *> &TRappelsAnnee::De(int feeId, int eleveId) const
{
    static const QList<TFraisRappel *> aucun;
    const auto it = m_par.constFind(SpCle(feeId, eleveId));
    return it == m_par.cend() ? aucun : *it;
}

// SpMontant removes this same " €" before it reads the number back for sorting, so the two must
// change together.
QString TexteMontantStatistique(Currency montant)
{
    return FormatMontantCourt(montant) + QStringLiteral(" €");
}

// A zero date becomes an empty text, which SpCompare then places before the real dates.
QString TexteDateStatistique(TDateTime date)
{
    return date.IsZero() ? QString() : FormatDateShort(date);
}

// Works from the node's pointers, so Attribution, or Eleve with a parent holding its Frais, must
// be set before the call. An attribution row merges the reminder rows with the three letter dates
// stored on the attribution; a pupil row under a fee has reminder rows only.
void RemplitColonnesRappel(TNoeudStatistique &n, const TRappelsAnnee &rappels)
{
    const bool adaptatif = n.Eleve && n.Parent && n.Parent->Frais;
    if (!n.Attribution && !adaptatif)
        return; // a provision row keeps its dates
    // The clearing relies on the five reminder columns being contiguous, from ColStatRappel1 to
    // ColStatDernierRappel. Without it a reminder just withdrawn would stay on screen, since the
    // code below writes only the dates it finds.
    for (int c = ColStatRappel1; c <= ColStatDernierRappel; ++c)
        n.Textes[c].clear();
    if (n.Attribution) {
        const TFraisEleve2 &a = *n.Attribution;
        const QList<TFraisRappel *> &lignes = rappels.De(a.FRAIS_ID, a.ELEVE_ID);
        for (int k = 1; k <= 3; ++k)
            if (auto r =
                    TAllFraisRappel::NthReminderOf(lignes, k, a.DATE_RAPPEL1, a.DATE_RAPPEL2, a.DATE_RAPPEL3))
                n.Textes[ColStatRappel1 + k - 1] = TexteDateStatistique(r->Date);
        // Each letter date that is set counts as one reminder besides the rows: two rows with only
        // DATE_RAPPEL1 set give 2 + 1 + 0 + 0 = 3.
        n.Textes[ColStatNbRappels] = QString::number(lignes.size() + !a.DATE_RAPPEL1.IsZero() +
                                                     !a.DATE_RAPPEL2.IsZero() + !a.DATE_RAPPEL3.IsZero());
        if (auto r =
                TAllFraisRappel::LatestReminderOf(lignes, a.DATE_RAPPEL1, a.DATE_RAPPEL2, a.DATE_RAPPEL3))
            n.Textes[ColStatDernierRappel] = TexteDateStatistique(r->Date);
        return;
    }
    {
        // A pupil of an adaptive fee: the reminder rows alone.
        const QList<TFraisRappel *> &lignes = rappels.De(n.Parent->Frais->Id, n.Eleve->ELEVE_ID);
        for (int k = 1; k <= 3; ++k)
            if (auto r = TAllFraisRappel::NthReminderOf(lignes, k, {}, {}, {}))
                n.Textes[ColStatRappel1 + k - 1] = TexteDateStatistique(r->Date);
        n.Textes[ColStatNbRappels] = QString::number(lignes.size());
        n.Textes[ColStatDernierRappel] = TAllFraisRappel::LastReminderTextOf(lignes);
    }
}

// Reads the whole year in one query, so that SpVueProvision makes no query per pupil. A null
// column becomes a default TDateTime, and should a pupil have two rows, the last one read replaces
// the first.
QHash<int, TDatesProvision> LitDatesProvision(int anneeScolaire)
{
    QHash<int, TDatesProvision> dates;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT ELEVE_ID, DATE_RAPPEL1_PROVISION, DATE_RAPPEL2_PROVISION, "
                       "DATE_RAPPEL3_PROVISION FROM INFO_ELEVE_ANNEE WHERE ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TDatesProvision d;
        for (int k = 0; k < 3; ++k) {
            const TField &f = q.FieldByName(QStringLiteral("DATE_RAPPEL%1_PROVISION").arg(k + 1));
            d[static_cast<std::size_t>(k)] = f.IsNull() ? TDateTime() : f.AsDateTime();
        }
        dates.insert(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(), d);
    }
    return dates;
}

namespace {

QString SpLibelleClasse(const TEleve &e)
{
    return e.Classe ? e.Classe->GetLibelle() : QString();
}

// Fills the columns common to all pupil rows and returns the same node for chaining. It sets
// neither Eleve nor Attribution: the caller must set one of them, because CollectSelection ignores
// a row that has neither. Pupils with FlgSortie are marked through Gris, not left out.
TNoeudStatistique &SpLigneEleve(TNoeudStatistique &n, TEleve &e, Currency montant)
{
    n.Textes[ColStatNom] = e.GetNomPrenom();
    n.Textes[ColStatClasse] = SpLibelleClasse(e);
    n.Textes[ColStatMontant] = TexteMontantStatistique(montant);
    n.Montant = montant;
    n.Gris = e.FlgSortie;
    return n;
}

// Visits class by class in the school's order and skips empty slots. Pupils with FlgSortie are
// passed to f too, so a view that must leave them out has to test the flag itself.
template <class F> void SpPourElevesAnnee(TEcole &ecole, F &&f)
{
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i))
                f(*e);
    }
}

// Looks at the roots only. It must not serve the views whose pupils are themselves roots, as it
// would remove every row there.
void SpRetireRacinesVides(TStatistiquePaiement &s)
{
    std::erase_if(s.Racines, [](const std::unique_ptr<TNoeudStatistique> &n) { return n->Enfants.empty(); });
}

// Reads s.Vue to compare names, so Vue must be set first. Instalment rows carry no class text,
// hence they tie on the class and fall back to their number. The lambda receives itself as a
// parameter because it cannot name itself to recurse into the children.
void SpTriInitial(TStatistiquePaiement &s)
{
    // Class, then name.
    auto trie = [&s](std::vector<std::unique_ptr<TNoeudStatistique>> &v, auto &self) -> void {
        std::stable_sort(v.begin(), v.end(), [&s](const auto &a, const auto &b) {
            int r = CompareNoeudsStatistique(s.Vue, ColStatClasse, *a, *b, true);
            if (r == 0)
                r = CompareNoeudsStatistique(s.Vue, ColStatNom, *a, *b, true);
            return r < 0;
        });
        for (auto &n : v)
            self(n->Enfants, self);
    };
    trie(s.Racines, trie);
}

// SpCompare strips the endings "er étalement" and "e étalement" to sort these labels by number, so
// a reworded label needs the same change there.
const QString kSpLibellesEtalement[kEtalementsMax] = {
    QStringLiteral("1er étalement"), QStringLiteral("2e étalement"), QStringLiteral("3e étalement"),
    QStringLiteral("4e étalement"),  QStringLiteral("5e étalement"), QStringLiteral("6e étalement"),
    QStringLiteral("7e étalement"),  QStringLiteral("8e étalement"), QStringLiteral("9e étalement"),
    QStringLiteral("10e étalement")};

// The data shared by the builders during one construction. Balances are computed and attributions
// grouped once, up front, instead of being searched for each fee and pupil. The pointers in the
// lists belong to the school's own collection.
struct TSpContexte
{
    TEcole &ecole;
    TAllFrais &frais;
    TPaiementsEleves &paiements;
    TFraisItemsEleves &items;
    QHash<int, TCompteFrais> comptes;
    QHash<int, QList<TFraisEleve2 *>> attributions; // by fee, collection order

    explicit TSpContexte(TEcole &e)
        : ecole(e), frais(*e.GetAllFrais()), paiements(*e.GetPaiementsEleves()),
          items(*e.GetFraisItemsEleves()), comptes(ComptesFrais(TCollectionsFrais::Of(e)))
    {
        TFraisEleves2 &rows = *e.GetFraisEleves();
        for (int i = 0; i < rows.Count(); ++i)
            attributions[rows.GetItem(i)->FRAIS_ID] << rows.GetItem(i);
    }
    Currency Solde(int eleveId) const { return comptes.value(eleveId).Solde; }
};

// One root per fee without a parent fee, with the pupils who owe on it. Balances are negative for
// a debt, whereas the amounts shown are positive. The root's Frais is set before any child is
// added, since the reminder columns of adaptive rows are read through it.
void SpVueFrais(TSpContexte &c, TStatistiquePaiement &s, const TRappelsAnnee &rappels)
{
    for (int i = 0; i < c.frais.Count(); ++i) {
        TFrais *f = c.frais.GetItem(i);
        if (f->FRAIS_PARENT_ID != 0)
            continue;
        TNoeudStatistique &racine = s.AjouteRacine();
        racine.Textes[ColStatNom] = f->LIBELLE;
        racine.Frais = f;
        racine.Textes[ColStatEcheance] = TexteDateStatistique(f->DATE_ECHEANCE);
        for (TFraisEleve2 *a : c.attributions.value(f->Id)) {
            if (a->FLG_A_REMBOURSER || a->FLG_REMBOURSER)
                continue;
            // The pupil's overall balance is tested before the fee's own: one who owes 20 on this
            // fee but stands at +5 overall gets no row here.
            TEleve *e = c.ecole.GetEleveById(a->ELEVE_ID);
            if (!e || c.Solde(e->ELEVE_ID) >= Currency())
                continue;
            Currency montant;
            // The two branches have opposite signs. Balance gives -30 for 30 still owed and is
            // negated, while the current instalment of a multi-year fee already comes as a
            // positive remainder.
            if (!f->IsPluriannuel()) {
                const Currency solde = c.paiements.Balance(*f, e->ELEVE_ID, c.frais);
                if (solde >= Currency())
                    continue;
                montant = -solde;
            } else {
                montant = e->DonneFraisEtalementEnCoursRestantAPayer(*f);
                if (montant <= Currency())
                    continue;
            }
            TNoeudStatistique &n = SpLigneEleve(racine.Ajoute(), *e, montant);
            n.Attribution = a;
            RemplitColonnesRappel(n, rappels);
        }
        // Here the pupils come from the classes, not from the attributions, and the debt is the
        // items' total less the payments: 50 due and 30 paid leave 20. These rows set Eleve and
        // not Attribution, which sends RemplitColonnesRappel, CollectSelection and
        // DeleteLastReminder down their adaptive path.
        if (f->TYPE_FRAIS == kFraisAdaptatif) {
            SpPourElevesAnnee(c.ecole, [&](TEleve &e) {
                const Currency du = c.items.TotalAmount(f->Id, e.ELEVE_ID, f->TYPE_ADAPTATIF);
                const Currency reste = du - c.paiements.TotalPaid(f, e.ELEVE_ID);
                if (reste <= Currency())
                    return;
                TNoeudStatistique &n = SpLigneEleve(racine.Ajoute(), e, reste);
                n.Eleve = &e;
                RemplitColonnesRappel(n, rappels);
            });
        }
    }
    SpRetireRacinesVides(s);
    SpTriInitial(s);
}

// A flat list, each pupil being a root, left in class order without an initial sort. Under
// FLG_PROVIS the amount is the provision still to pay, a positive figure; otherwise it is the
// negated overall balance.
void SpVueEleve(TSpContexte &c, TStatistiquePaiement &s)
{
    SpPourElevesAnnee(c.ecole, [&](TEleve &e) {
        Currency montant;
        if (GlobalParams.FLG_PROVIS) {
            montant = e.GetProvisionRestante();
            if (montant <= Currency())
                return;
        } else {
            const Currency solde = c.Solde(e.ELEVE_ID);
            if (solde >= Currency())
                return;
            montant = -solde;
        }
        SpLigneEleve(s.AjouteRacine(), e, montant).Eleve = &e;
    });
}

// Builds three levels: fee, instalment, pupil. CollectSelection climbs two parents to find the
// fee, so the depth must stay as it is. Fees and instalments without a debtor keep their row, as
// no empty root is removed here.
void SpVueEtalement(TSpContexte &c, TStatistiquePaiement &s)
{
    for (int i = 0; i < c.frais.Count(); ++i) {
        TFrais *f = c.frais.GetItem(i);
        if (f->FRAIS_PARENT_ID != 0 || f->DATE_ETALER[0].IsZero())
            continue;
        TNoeudStatistique &racine = s.AjouteRacine();
        racine.Textes[ColStatNom] = f->LIBELLE;
        racine.Frais = f;
        racine.Case = false;
        racine.Textes[ColStatMontant] = TexteMontantStatistique(f->MONTANT);
        racine.Textes[ColStatEcheance] = TexteDateStatistique(f->DATE_ECHEANCE);
        // Keeps the highest dated number, not the count of dates: with dates at 1 and 3 only, nb
        // is 3 and instalment 2 still gets a row.
        int nb = 0;
        for (int k = 1; k <= kEtalementsMax; ++k)
            if (!f->InstalmentDate(k).IsZero())
                nb = k;
        // Each pupil's reached instalment once.
        struct Dette
        {
            TFraisEleve2 *a;
            TEleve *e;
            Currency paye;
            int atteint;
        };
        QList<Dette> dettes;
        for (TFraisEleve2 *a : c.attributions.value(f->Id)) {
            TEleve *e = c.ecole.GetEleveById(a->ELEVE_ID);
            if (!e || c.paiements.Balance(*f, e->ELEVE_ID, c.frais) >= Currency())
                continue;
            const Currency paye = c.paiements.TotalPaid(f, e->ELEVE_ID);
            dettes.append({a, e, paye, f->InstalmentReached(paye)});
        }
        for (int k = 1; k <= nb; ++k) {
            TNoeudStatistique &etalement = racine.Ajoute();
            etalement.Textes[ColStatNom] = kSpLibellesEtalement[k - 1];
            etalement.Etalement = k;
            etalement.Montant = f->InstalmentAmount(k);
            etalement.Textes[ColStatMontant] = TexteMontantStatistique(etalement.Montant);
            // A pupil is listed under the instalment his payments have reached and under each
            // later one. With atteint = 2 and nb = 4 he appears under 2, 3 and 4, each time with
            // the remainder computed for that k.
            for (const Dette &d : dettes) {
                if (k < d.atteint)
                    continue;
                TNoeudStatistique &n =
                    SpLigneEleve(etalement.Ajoute(), *d.e, f->InstalmentRemaining(k, d.paye));
                n.Attribution = d.a;
                // k counts from 1 and RAPPEL_ETALER from 0. Only this first reminder column is
                // filled, with the date kept for this very instalment.
                n.Textes[ColStatRappel1] =
                    TexteDateStatistique(d.a->RAPPEL_ETALER[static_cast<std::size_t>(k - 1)]);
            }
        }
    }
    SpTriInitial(s);
}

// Groups by class and leaves out pupils with FlgSortie. The roots hold a Classe and no Frais,
// which is why RemplitColonnesRappel leaves the dates written here alone.
void SpVueProvision(TSpContexte &c, TStatistiquePaiement &s)
{
    const QHash<int, TDatesProvision> dates = LitDatesProvision(c.ecole.AnneeScolaire);
    for (int ci = 0; ci < c.ecole.NbClasses(); ++ci) {
        TClasse *classe = c.ecole.GetClasse(ci);
        TNoeudStatistique &racine = s.AjouteRacine();
        racine.Textes[ColStatNom] = classe->GetLibelle();
        racine.Classe = classe;
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie)
                continue;
            const Currency reste = e->GetProvisionRestante();
            if (reste <= Currency())
                continue;
            TNoeudStatistique &n = SpLigneEleve(racine.Ajoute(), *e, reste);
            n.Eleve = e;
            const TDatesProvision d = dates.value(e->ELEVE_ID);
            for (int k = 0; k < 3; ++k)
                n.Textes[ColStatRappel1 + k] = TexteDateStatistique(d[static_cast<std::size_t>(k)]);
        }
    }
    SpRetireRacinesVides(s);
    SpTriInitial(s);
}

// Gives an empty tree under FLG_PROVIS. Otherwise it lists strictly positive balances, a zero
// balance being left out, in class order.
void SpVuePositif(TSpContexte &c, TStatistiquePaiement &s)
{
    if (GlobalParams.FLG_PROVIS)
        return;
    SpPourElevesAnnee(c.ecole, [&](TEleve &e) {
        const Currency solde = c.Solde(e.ELEVE_ID);
        if (solde > Currency())
            SpLigneEleve(s.AjouteRacine(), e, solde).Eleve = &e;
    });
}

} // namespace

// Vue is set before the builders run because their initial sort reads it. Returning the tree by
// value moves the root pointers and not the nodes, so Parent links remain good.
TStatistiquePaiement ConstruitVueStatistique(TEcole &ecole, TVueStatistique vue, const TRappelsAnnee &rappels)
{
    TStatistiquePaiement s;
    s.Vue = vue;
    TSpContexte c(ecole);
    switch (vue) {
    case TVueStatistique::Frais:
        SpVueFrais(c, s, rappels);
        break;
    case TVueStatistique::Eleve:
        SpVueEleve(c, s);
        break;
    case TVueStatistique::Etalement:
        SpVueEtalement(c, s);
        break;
    case TVueStatistique::Provision:
        SpVueProvision(c, s);
        break;
    case TVueStatistique::Positif:
        SpVuePositif(c, s);
        break;
    }
    return s;
}

// ---------------------------------------------------------------------------

TTotauxStatistique CalculeTotaux(TEcole &ecole)
{
    const TAllFrais &f = *ecole.GetAllFrais();
    const TPaiementsEleves &p = *ecole.GetPaiementsEleves();
    const TFraisEleves2 &r = *ecole.GetFraisEleves();
    TTotauxStatistique t;
    t.Valeurs = {r.TotalDue(f),
                 r.TotalDueCollective(f),
                 r.TotalDueIndividual(f),
                 r.TotalPaid(p),
                 r.TotalPaidCollective(f, p),
                 r.TotalPaidIndividual(f, p),
                 r.TotalPaidUnallocated(p),
                 r.NetPaid(p),
                 r.BalanceAll(f, p),
                 r.TotalRefundablePaid(f, p),
                 r.TotalRefunded(p)};
    return t;
}

const QStringList &LibellesTotauxStatistique()
{
    static const QStringList l{QStringLiteral("Total a percevoir ;"),
                               QStringLiteral("Total à percevoir pour frais globaux :"),
                               QStringLiteral("Total à percevoir pour frais individuel :"),
                               QStringLiteral("Total perçu : "),
                               QStringLiteral("Total perçu pour frais globaux :"),
                               QStringLiteral("Total perçu pour frais individuel :"),
                               QStringLiteral("Total perçu non attribué :"),
                               QStringLiteral("Total perçu sans remboursement :"),
                               QStringLiteral("Total des frais impayés :"),
                               QStringLiteral("Total des frais à rembourser :"),
                               QStringLiteral("Total des frais remboursés :")};
    return l;
}

// Index ranges: 0 to 2 for the amounts due in blue, 3 to 7 for those paid in green, 8 for the
// unpaid in red, the rest for refunds in orange.
QColor CouleurTotalStatistique(int index)
{
    if (index < 3)
        return QColor(0, 0, 255);
    if (index < 8)
        return QColor(0, 179, 0);
    if (index == 8)
        return QColor(255, 0, 0);
    return QColor(255, 128, 0);
}

QString TexteTotalStatistique(Currency montant)
{
    return FormatAmount2Dec(montant);
}

// ---------------------------------------------------------------------------

void CocheTout(TStatistiquePaiement &s, bool coche)
{
    for (TNoeudStatistique *n : s.Noeuds())
        n->Coche = coche;
}

// Spreads a click to the other rows; clique.Coche must already hold its new state. In the grouped
// views a root passes its tick to its children, but a child never changes its root.
void AppliqueCoche(TStatistiquePaiement &s, TNoeudStatistique &clique)
{
    switch (s.Vue) {
    case TVueStatistique::Eleve:
        return;
    case TVueStatistique::Frais:
    case TVueStatistique::Positif:
    case TVueStatistique::Provision:
        if (!clique.Parent)
            for (auto &e : clique.Enfants)
                e->Coche = clique.Coche;
        return;
    case TVueStatistique::Etalement:
        break;
    }
    // Ticks stay within one instalment.
    if (clique.Etalement > 0) {
        for (auto &e : clique.Enfants)
            e->Coche = clique.Coche;
        // Ticking an instalment clears the other instalments and their pupils, under other fees as
        // well. Fee roots have neither a number nor a parent, so they are passed over.
        if (clique.Coche)
            for (TNoeudStatistique *n : s.Noeuds()) {
                const TNoeudStatistique *etalement = n->Etalement > 0 ? n : n->Parent;
                if (etalement && etalement->Etalement > 0 && etalement != &clique)
                    n->Coche = false;
            }
    }
    // The instalment of the first other ticked pupil wins over the click. With a pupil ticked
    // under instalment 2, ticking one under instalment 3 makes fixe the second, and the new tick
    // is taken off again. After a ticked instalment, the clearing above leaves only its own pupils
    // to be found.
    const TNoeudStatistique *fixe = nullptr;
    for (TNoeudStatistique *n : s.Noeuds())
        if (n != &clique && n->Coche && n->Parent && n->Parent->Etalement > 0) {
            fixe = n->Parent;
            break;
        }
    if (fixe)
        for (TNoeudStatistique *n : s.Noeuds())
            if (n->Coche && n->Parent && n->Parent->Etalement > 0 && n->Parent != fixe)
                n->Coche = false;
}

// Returns 0 when nothing ticked belongs to an instalment. If several are ticked, as after
// CocheTout, the last one in tree order is returned.
int CurrentInstalment(const TStatistiquePaiement &s)
{
    int numero = 0;
    for (const TNoeudStatistique *n : s.Noeuds()) {
        if (!n->Coche)
            continue;
        if (n->Etalement > 0)
            numero = n->Etalement;
        else if (n->Parent && n->Parent->Etalement > 0)
            numero = n->Parent->Etalement;
    }
    return numero;
}

namespace {

// An empty text is refused even if the conversion accepts it, so SpCompare then falls back to
// comparing texts.
bool SpMontant(const QString &texte, Currency &m)
{
    QString t = texte;
    t.remove(QStringLiteral(" €"));
    bool ok = false;
    m = Currency::FromString(t.trimmed(), &ok);
    return ok && !t.trimmed().isEmpty();
}

// Tries the form with a time first, then the date alone at midnight, so that both forms can be
// compared with each other.
bool SpDate(const QString &texte, QDateTime &d)
{
    const QString t = texte.trimmed();
    d = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime(QDate::fromString(t, QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
    return d.isValid();
}

bool SpEntier(const QString &texte, qint64 &v)
{
    bool ok = false;
    v = texte.trimmed().toLongLong(&ok);
    return ok;
}

// The collator is built once, at the first call, because a sort calls this many times. Belgian
// French rules place accented letters properly, and case does not count.
int SpTexte(const QString &a, const QString &b)
{
    static const QCollator collateur = [] {
        QCollator c(QLocale(QLocale::French, QLocale::Belgium));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collateur.compare(a, b);
}

template <class T> int SpOrdre(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares by value when both texts can be read as the column's type, otherwise as text. In the
// instalment view "2e étalement" and "10e étalement" become 2 and 10; as plain text 10 would come
// first. Pupil names in that view contain no number to read and end in the text comparison.
int SpCompare(TVueStatistique vue, int colonne, const QString &a, const QString &b)
{
    switch (colonne) {
    case ColStatMontant: {
        Currency x, y;
        if (SpMontant(a, x) && SpMontant(b, y))
            return SpOrdre(x, y);
        break;
    }
    case ColStatNbRappels: {
        qint64 x = 0, y = 0;
        if (SpEntier(a, x) && SpEntier(b, y))
            return SpOrdre(x, y);
        break;
    }
    case ColStatRappel1:
    case ColStatRappel2:
    case ColStatRappel3:
    case ColStatDernierRappel:
    case ColStatEcheance: {
        // A missing date before every date.
        QDateTime x, y;
        const bool dx = SpDate(a, x), dy = SpDate(b, y);
        if (dx && dy)
            return SpOrdre(x, y);
        if (dx != dy)
            return dx ? 1 : -1;
        break;
    }
    case ColStatNom:
        if (vue == TVueStatistique::Etalement) {
            QString x = a, y = b;
            for (QString *t : {&x, &y})
                t->remove(QStringLiteral("er étalement")).remove(QStringLiteral("e étalement"));
            qint64 nx = 0, ny = 0;
            if (SpEntier(x, nx) && SpEntier(y, ny))
                return SpOrdre(nx, ny);
            return SpTexte(x, y);
        }
        break;
    default:
        break;
    }
    return SpTexte(a, b);
}

} // namespace

// A column outside the range falls back to the name instead of reading past Textes. Descending
// order negates the result, so equal rows stay equal and the stable sort keeps their previous
// order.
int CompareNoeudsStatistique(TVueStatistique vue, int colonne, const TNoeudStatistique &a,
                             const TNoeudStatistique &b, bool ascendant)
{
    if (colonne < 0 || colonne >= NbColonnesStatistique)
        colonne = ColStatNom;
    const int r = SpCompare(vue, colonne, a.Textes[colonne], b.Textes[colonne]);
    return ascendant ? r : -r;
}

// Sorts siblings among themselves, so children stay under their parent. As the sort is stable,
// sorting by name and then by class leaves the names ordered within each class.
void TrieStatistique(TStatistiquePaiement &s, int colonne, bool ascendant)
{
    auto trie = [&](std::vector<std::unique_ptr<TNoeudStatistique>> &v, auto &self) -> void {
        std::stable_sort(v.begin(), v.end(), [&](const auto &a, const auto &b) {
            return CompareNoeudsStatistique(s.Vue, colonne, *a, *b, ascendant) < 0;
        });
        for (auto &n : v)
            self(n->Enfants, self);
    };
    trie(s.Racines, trie);
}

// ---------------------------------------------------------------------------

QList<TEntreeStatistique> CollectSelection(TEcole &ecole, const TStatistiquePaiement &s)
{
    QList<TEntreeStatistique> entrees;
    const QList<TNoeudStatistique *> coches = s.Coches();
    auto attribution = [&](TNoeudStatistique *n, TFrais *frais) {
        if (TEleve *e = ecole.GetEleveById(n->Attribution->ELEVE_ID))
            entrees.append({n, n->Attribution, e, frais});
    };
    switch (s.Vue) {
    case TVueStatistique::Eleve:
    case TVueStatistique::Provision:
    case TVueStatistique::Positif:
        for (TNoeudStatistique *n : coches)
            if (n->Eleve)
                entrees.append({n, nullptr, n->Eleve, nullptr});
        break;
    case TVueStatistique::Frais:
        // Two passes put the attribution rows before the adaptive ones. No row enters twice, since
        // SpVueFrais sets either Attribution or Eleve on a row.
        for (TNoeudStatistique *n : coches)
            if (n->Attribution)
                attribution(n, n->Parent ? n->Parent->Frais : nullptr);
        for (TNoeudStatistique *n : coches)
            if (n->Eleve && n->Parent && n->Parent->Frais)
                entrees.append({n, nullptr, n->Eleve, n->Parent->Frais});
        break;
    case TVueStatistique::Etalement:
        for (TNoeudStatistique *n : coches)
            if (n->Attribution && n->Parent && n->Parent->Parent)
                attribution(n, n->Parent->Parent->Frais);
        break;
    }
    return entrees;
}

// Removes the latest reminder of each ticked pupil row, whether it is a reminder row or a letter
// date. It returns false only when no pupil row is ticked; rows without any reminder are passed
// over and the result is still true. On failure the exception is raised again once memory is back
// in its former state.
bool DeleteLastReminder(TEcole &ecole, TStatistiquePaiement &s, TRappelsAnnee &rappels)
{
    QList<TNoeudStatistique *> lignes;
    for (TNoeudStatistique *n : s.Coches())
        if (n->PorteEleve())
            lignes << n;
    if (lignes.isEmpty())
        return false;
    TFraisEleves2 &attributions = *ecole.GetFraisEleves();
    // The letter dates are changed in memory before they are saved, and a database rollback does
    // not undo that. Their former values and State are therefore kept here for the catch block.
    struct Avant
    {
        TFraisEleve2 *a;
        TDateTime d1, d2, d3;
        TObjectState etat;
    };
    QList<Avant> avant;
    try {
        TSaveTransaction tx;
        tx.Track(attributions);
        for (TNoeudStatistique *n : lignes) {
            if (!n->Attribution)
                continue;
            TFraisEleve2 &a = *n->Attribution;
            auto dernier = TAllFraisRappel::LatestReminderOf(rappels.De(a.FRAIS_ID, a.ELEVE_ID),
                                                             a.DATE_RAPPEL1, a.DATE_RAPPEL2, a.DATE_RAPPEL3);
            if (!dernier)
                continue;
            if (dernier->Kind == kRappelLigne) {
                rappels.Collection().Withdraw(dernier->Reminder);
                continue;
            }
            avant.append({&a, a.DATE_RAPPEL1, a.DATE_RAPPEL2, a.DATE_RAPPEL3, a.State});
            // The kind less kRappelLettre1 is the index of the date to clear, which needs the
            // three letter kinds to be consecutive: kRappelLettre1 + 1 gives index 1 and empties
            // DATE_RAPPEL2.
            TDateTime *dates[] = {&a.DATE_RAPPEL1, &a.DATE_RAPPEL2, &a.DATE_RAPPEL3};
            *dates[dernier->Kind - kRappelLettre1] = TDateTime();
            attributions.Add(&a);
        }
        for (TNoeudStatistique *n : lignes) {
            if (!n->Eleve || !n->Parent || !n->Parent->Frais)
                continue;
            auto dernier = TAllFraisRappel::LatestReminderOf(
                rappels.De(n->Parent->Frais->Id, n->Eleve->ELEVE_ID), {}, {}, {});
            if (dernier)
                rappels.Collection().Withdraw(dernier->Reminder);
        }
        // A refused save is turned into an exception inside the try, so that it skips Commit and
        // takes the same restoring path as any other error.
        if (!attributions.Save())
            throw Exception(QStringLiteral("Les dates de rappel n'ont pas pu être enregistrées."));
        tx.Commit();
    } catch (...) {
        // The transaction object is declared inside the try and is already destroyed here, so the
        // Recharge below reads the database after the withdrawals were undone.
        for (const Avant &b : avant) {
            b.a->DATE_RAPPEL1 = b.d1;
            b.a->DATE_RAPPEL2 = b.d2;
            b.a->DATE_RAPPEL3 = b.d3;
            b.a->State = b.etat;
        }
        // The withdrawals were rolled back with the rest.
        rappels.Recharge();
        throw;
    }
    // The index must be reloaded before the columns are refilled, because RemplitColonnesRappel
    // reads the reminders through it.
    rappels.Recharge();
    for (TNoeudStatistique *n : lignes)
        RemplitColonnesRappel(*n, rappels);
    return true;
}
