/*
 * Builds the lists of meal balances of pupils and staff, and carries out what is asked for the
 * ticked rows: carry-over into the current year, refund file and summary. The lists read
 * SoldeRepasCache, which ChargeSoldesRepas fills; PrepareSoldesRepas calls it first, whereas the
 * single list functions expect it to have been done. The carry-over loads the balances again
 * inside its transaction, then books two opposite payments per person, one in each year. The
 * remark on the outgoing payment is what later shows that a balance has already left the year.
 */
#include "meals/SoldesStatistiqueRepas.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/JournalListes.h"
#include "core/TransactionArgent.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "fees/RemboursementsCautions.h"
#include "fees/SaisiePaiement.h"
#include "fees/SoldesGlobaux.h"
#include "meals/Class_RepasPaiements.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

const QString kSoldesRepasSeuilInvalide = QStringLiteral("Le montant « %1 » n'est pas un nombre valide.");
const QString kSoldesRepasGroupeFondamental = QStringLiteral("Élèves du fondamental");
const QString kSoldesRepasGroupeSecondaire = QStringLiteral("Élèves du secondaire");
const QString kSoldesRepasGroupePersonnel = QStringLiteral("Personnels");
const QString kSoldesRepasTransfertAucun =
    QStringLiteral("Veuillez sélectionner des élèves dans l'onglet \"Tous les élèves en positif\".");
const QString kSoldesRepasArchivage = QStringLiteral("L'archivage des repas n'a pas encore été effectué");
const QString kSoldesRepasTransfertTermine = QStringLiteral("Transfert terminé.");
const QString kSoldesRepasExportAucun = QStringLiteral("Veuillez sélectionner des élèves");
const QString kSoldesRepasRecapAucun = QStringLiteral("Aucune information n'est sélectionnée");
const QString kSoldesRepasRemarqueEntree = QStringLiteral("Transfert de l'année précédente");
// This text is stored in the payment rows and searched for by SsrReportes. If it changes,
// carry-overs already booked are no longer recognised.
const QString kSoldesRepasRemarqueSortie = QStringLiteral("Transfert vers l'année suivante");
const QString kSoldesRepasFichier = QStringLiteral("Remboursement repas.csv");

namespace {

// The same right is tested before the question is put to the user and demanded again by the write
// itself.
constexpr TDroitEcriture kSsrDroitArgent{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas};

// What one preparation reads once for all its lists: the phones and the
// class labels.
class TSsrLectures
{
public:
    // Only the year is kept here; nothing is read until a first row needs it.
    explicit TSsrLectures(const TEcole &ecole) : m_annee(ecole.AnneeScolaire) {}
    // The class labels, each worked out once.
    QString Classe(const TClasse *classe)
    {
        if (!classe)
            return {};
        auto it = m_classes.constFind(classe);
        // Labels are kept by the address of the class, so this object must not outlive the classes
        // of the school it serves.
        if (it == m_classes.constEnd())
            it = m_classes.insert(classe, classe->GetLibelle());
        return *it;
    }
    const QHash<int, TTelephonesSmsEleve> &Get()
    {
        // A flag marks the read as done because an empty result is possible: testing the hash for
        // emptiness would query again for every row of a year without phones.
        if (!m_lus) {
            m_telephones = TelephonesSmsEleves(m_annee);
            m_lus = true;
        }
        return m_telephones;
    }

private:
    int m_annee;
    QHash<const TClasse *, QString> m_classes;
    bool m_lus = false;
    QHash<int, TTelephonesSmsEleve> m_telephones;
};

// The cells must follow the pupil columns of ColonnesSoldesRepas. A pupil missing from the phones
// gets a default entry from value(), so the row is still built.
TLigneSoldeRepas SsrLigneEleve(TEleve &e, TSsrLectures &lus)
{
    TLigneSoldeRepas l;
    l.Eleve = &e;
    l.Solde = e.SoldeRepasCache;
    const TTelephonesSmsEleve t = lus.Get().value(e.ELEVE_ID);
    l.Cellules = {e.GetNomMajuscule() + QLatin1Char(' ') + e.PRENOM, lus.Classe(e.Classe), MontantSoldeRepas(l.Solde),
                  t.Sms, t.Sms2};
    return l;
}

// The persons who have a meal of the year dated after the day seven days
// before today (server's clock), in one pass.
struct TSsrRepasRecents
{
    QSet<int> Eleves, Personnels;
};

TSsrRepasRecents SsrRepasRecents(TEcole &ecole, int annee)
{
    TSsrRepasRecents r;
    TQueryInternal q;
    q.SetRequestLive(false);
    // The week only, through its index (IX_REPAS_ELEVE_SEMAINE) that holds
    // every column read: a condition on the year, or DISTINCT, would lead a
    // server without statistics to the year's index and every meal of the
    // year. The year is checked and the persons kept once here.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, ANNEE_SCOLAIRE FROM REPAS_ELEVE "
                               "WHERE DATE_REPAS > :dLimite"));
    // The time of day is dropped before seven days are taken off. On the 15th the limit is the 8th
    // at midnight: a meal dated the 8th without a time is left out and one of the 9th counts.
    // There is no upper limit, so meals reserved for coming days count as well.
    q.ParamByName(QStringLiteral("dLimite")).SetAsDateTime(DateOnly(ecole.GetDateServeur()) - 7);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        if (q.Fields(2).AsInteger() != annee)
            continue;
        // An id of 0 stands for no person of that kind and is kept out of the set.
        if (const int id = q.Fields(0).AsInteger(); id != 0)
            r.Eleves.insert(id);
        if (const int id = q.Fields(1).AsInteger(); id != 0)
            r.Personnels.insert(id);
    }
    return r;
}

// Text that is not a number becomes 0.
QSet<int> SsrIds(const QStringList &liste)
{
    QSet<int> ids;
    ids.reserve(liste.size());
    for (const QString &s : liste)
        ids.insert(s.toInt());
    return ids;
}

// A missing catalogue or an unknown type gives an empty label, so the person is still listed.
QString SsrTypePersonnel(TEcole &ecole, const TPersonnel &p)
{
    const TPersonnelsTypes *types = ecole.GetPersonnelsTypes();
    const TPersonnelType *type = types ? types->FindById(p.TypePersonnel) : nullptr;
    return type ? type->LIBELLE : QString();
}

// A staff row of the seven-day list (`telephone`) or of the global balances.
TLigneSoldeRepas SsrLignePersonnel(TEcole &ecole, TPersonnel &p, bool telephone)
{
    // Name and first name share one cell and the last cell stays empty, which gives staff the same
    // five columns as the pupils they are listed with.
    TLigneSoldeRepas l;
    l.Personnel = &p;
    l.Solde = p.SoldeRepasCache;
    l.Cellules = {p.Nom + QLatin1Char(' ') + p.Prenom, SsrTypePersonnel(ecole, p), MontantSoldeRepas(l.Solde),
                  telephone ? p.Telephone1 : QString(), QString()};
    return l;
}

// The comparison is strict: with a threshold of 0, a balance of 0 is left out and -0.01 is kept.
bool SsrSousSeuil(Currency solde, const TFiltreSoldesRepas &f)
{
    return solde < f.Seuil;
}

// Boarders are listed only when the filter asks for them; the other pupils pass in both cases.
bool SsrPasseFiltreInternes(const TEleve &e, const TFiltreSoldesRepas &f)
{
    return !e.FlgInterne || f.Internes;
}

// The threshold is not used here, only the sign. A zero balance is dropped even when both signs
// are ticked.
bool SsrGardeGlobal(Currency solde, const TFiltreSoldesRepas &f)
{
    if (solde.IsZero())
        return false;
    return solde > Currency() ? f.Positifs : f.Negatifs;
}

// Pupils are reached through their classes, so one who is in no class is not visited.
template <class Visit> void SsrPourChaqueEleve(TEcole &ecole, Visit visit)
{
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i)
            visit(*classe->GetEleve(i));
    }
}

// A separator or line break inside a field would shift the columns or cut the record, so each
// becomes a space: "A;B" is written "A B".
QString SsrChampFichier(QString texte)
{
    for (const QChar c : {QLatin1Char(';'), QLatin1Char('\r'), QLatin1Char('\n')})
        texte.replace(c, QLatin1Char(' '));
    return texte;
}

// Whether the past year's meals were moved to the archive yet.
bool SsrArchiveRemplie(int annee)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ARCHIVES_REPAS_ELEVE WHERE ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    // One archived meal of the year is enough to count it as archived.
    return q.Fields(0).AsInteger() > 0;
}

// The persons whose balance of the year left it by a carry-over already.
struct TSsrReportes
{
    QSet<int> Eleves, Personnels;
};

TSsrReportes SsrReportes(int annee)
{
    TSsrReportes r;
    TQuery q(DataModule1->DBItm);
    // The incoming payment carries the same type and the same flag as the outgoing one, so only
    // the remark tells that the balance left this year rather than entered it.
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ELEVE_ID, PERSONNEL_ID FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = "
                               ":iAnnee AND TYPE_PAIEMENT = :iType AND FLG_REPORT_QUIO = 1 AND REMARQUE = :sRemarque"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(kPaiementRepasTransfertAnnee);
    q.ParamByName(QStringLiteral("sRemarque")).SetAsString(kSoldesRepasRemarqueSortie);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        if (const int id = q.Fields(0).AsInteger(); id != 0)
            r.Eleves.insert(id);
        if (const int id = q.Fields(1).AsInteger(); id != 0)
            r.Personnels.insert(id);
    }
    return r;
}

} // namespace

// Blank text is refused before any parsing, and the threshold is then left as it was.
bool LitSeuilSoldesRepas(const QString &texte, Currency &seuil)
{
    return !texte.trimmed().isEmpty() && LitMontantSaisi(texte, seuil);
}

// An alert value that cannot be held as an amount is shown as a zero threshold.
QString TexteSeuilSoldesRepas(double alerte)
{
    bool ok = false;
    const Currency c = Currency::FromDouble(alerte, &ok);
    return FormatMontantCourt(ok ? RoundToCentHalfEven(c) : Currency());
}

// CompareCellulesSoldesRepas strips this exact suffix before it reads the amount back, so the two
// must change together.
QString MontantSoldeRepas(Currency solde)
{
    return FormatMontantCourt(solde) + QStringLiteral(" €");
}

QString TotalSoldeRepas(Currency total)
{
    return FormatAmount2Dec(total);
}

QStringList ColonnesSoldesRepas(TPageSoldesRepas page)
{
    if (page == TPageSoldesRepas::Personnel)
        return {QStringLiteral("Nom "), QStringLiteral("Prénom"), QStringLiteral("Fonction"),
                QStringLiteral("Montant"), QStringLiteral("N° de GSM")};
    return {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("Montant"),
            QStringLiteral("N° de GSM"), QStringLiteral("N° de GSM responsable 2")};
}

// This index follows the titles of ColonnesSoldesRepas: the staff page gives the first name a
// column of its own, which moves the amount from 2 to 3.
int ColonneMontantSoldesRepas(TPageSoldesRepas page)
{
    return page == TPageSoldesRepas::Personnel ? 3 : 2;
}

namespace {

// A person must be in the ids returned for the reminder, be under the threshold and have a recent
// meal. Pupils come first, in class order, then staff. The ids are copied into a set before the
// same string list is handed to the second call.
QList<TLigneSoldeRepas> SsrSeptJours(TEcole &ecole, const TFiltreSoldesRepas &filtre, TSsrLectures &lus)
{
    QStringList liste;
    ecole.GetElevesRappelRepasSms(liste);
    const QSet<int> sansRappel = SsrIds(liste);
    ecole.GetPersonnelsRappelRepasSms(liste);
    const QSet<int> personnelsSansRappel = SsrIds(liste);

    // The cheap tests first; the meals of the week are read once, for
    // whoever passed them.
    QList<TEleve *> eleves;
    SsrPourChaqueEleve(ecole, [&](TEleve &e) {
        if (e.HasOrganisme() || e.FlgSortie)
            return;
        if (sansRappel.contains(e.ELEVE_ID) && SsrSousSeuil(e.SoldeRepasCache, filtre) &&
            SsrPasseFiltreInternes(e, filtre))
            eleves << &e;
    });
    QList<TPersonnel *> personnels;
    TPersonnels *tous = ecole.GetPersonnels();
    for (int i = 0; tous && i < tous->Count(); ++i) {
        TPersonnel *p = tous->GetItem(i);
        // Archived staff and staff with free meals are left out here, although
        // ListePersonnelSoldesRepas and the global balances keep them.
        if (p->Archiver || p->RepasGratuit)
            continue;
        if (personnelsSansRappel.contains(p->Id) && SsrSousSeuil(p->SoldeRepasCache, filtre))
            personnels << p;
    }
    QList<TLigneSoldeRepas> lignes;
    if (eleves.isEmpty() && personnels.isEmpty())
        return lignes;
    const TSsrRepasRecents recents = SsrRepasRecents(ecole, GlobalParams.ANNEE);
    for (TEleve *e : eleves)
        if (recents.Eleves.contains(e->ELEVE_ID))
            lignes << SsrLigneEleve(*e, lus);
    for (TPersonnel *p : personnels)
        if (recents.Personnels.contains(p->Id))
            lignes << SsrLignePersonnel(ecole, *p, true);
    return lignes;
}

QList<TLigneSoldeRepas> SsrEleves(TEcole &ecole, const TFiltreSoldesRepas &filtre, bool factures,
                                  TSsrLectures &lus)
{
    QList<TEleve *> eleves;
    SsrPourChaqueEleve(ecole, [&](TEleve &e) {
        // The two uses never share a pupil. The invoiced list takes those with an outside body,
        // even when FlgSortie is set; the ordinary list takes those without one and drops the ones
        // with FlgSortie.
        if (factures ? !e.HasOrganisme() : (e.HasOrganisme() || e.FlgSortie))
            return;
        if (SsrSousSeuil(e.SoldeRepasCache, filtre) && SsrPasseFiltreInternes(e, filtre))
            eleves << &e;
    });
    QList<TLigneSoldeRepas> lignes;
    for (TEleve *e : eleves)
        lignes << SsrLigneEleve(*e, lus);
    return lignes;
}

} // namespace

QList<TLigneSoldeRepas> ListeSeptJoursRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre)
{
    TSsrLectures lus(ecole);
    return SsrSeptJours(ecole, filtre, lus);
}

QList<TLigneSoldeRepas> ListeElevesSoldesRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre, bool factures)
{
    TSsrLectures lus(ecole);
    return SsrEleves(ecole, filtre, factures, lus);
}

// This page has its own cell order, with the first name apart and the amount in fourth place, so
// SsrLignePersonnel cannot serve it.
QList<TLigneSoldeRepas> ListePersonnelSoldesRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre)
{
    QList<TLigneSoldeRepas> lignes;
    TPersonnels *tous = ecole.GetPersonnels();
    for (int i = 0; tous && i < tous->Count(); ++i) {
        TPersonnel *p = tous->GetItem(i);
        if (!SsrSousSeuil(p->SoldeRepasCache, filtre))
            continue;
        TLigneSoldeRepas l;
        l.Personnel = p;
        l.Solde = p->SoldeRepasCache;
        l.Cellules = {p->Nom, p->Prenom, SsrTypePersonnel(ecole, *p), MontantSoldeRepas(l.Solde), p->Telephone1};
        lignes << l;
    }
    return lignes;
}

namespace {

// Pupils with an outside body, with FlgSortie or boarding are not filtered out here, unlike in the
// threshold lists.
QList<TGroupeSoldeRepas> SsrGlobaux(TEcole &ecole, const TFiltreSoldesRepas &filtre, TSsrLectures &lus)
{
    TGroupeSoldeRepas fondamental{kSoldesRepasGroupeFondamental, {}};
    TGroupeSoldeRepas secondaire{kSoldesRepasGroupeSecondaire, {}};
    QList<TEleve *> eleves;
    SsrPourChaqueEleve(ecole, [&](TEleve &e) {
        if (SsrGardeGlobal(e.SoldeRepasCache, filtre))
            eleves << &e;
    });
    for (TEleve *e : eleves)
        (e->IsFondamental() ? fondamental : secondaire).Lignes << SsrLigneEleve(*e, lus);
    QList<TGroupeSoldeRepas> groupes;
    // A pupil group without rows is not returned, whereas the staff group is added at the end even
    // when empty. Callers cannot rely on a fixed number or position of groups.
    for (TGroupeSoldeRepas *g : {&fondamental, &secondaire})
        if (!g->Lignes.isEmpty())
            groupes << *g;
    TGroupeSoldeRepas personnel{kSoldesRepasGroupePersonnel, {}};
    TPersonnels *tous = ecole.GetPersonnels();
    for (int i = 0; tous && i < tous->Count(); ++i) {
        TPersonnel *p = tous->GetItem(i);
        if (SsrGardeGlobal(p->SoldeRepasCache, filtre))
            personnel.Lignes << SsrLignePersonnel(ecole, *p, false);
    }
    groupes << personnel;
    return groupes;
}

} // namespace

QList<TGroupeSoldeRepas> ListeSoldesGlobauxRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre)
{
    TSsrLectures lus(ecole);
    return SsrGlobaux(ecole, filtre, lus);
}

TTotauxSoldesRepas TotauxSoldesRepas(TEcole &ecole)
{
    TTotauxSoldesRepas t;
    // The totals come from the school and do not depend on the filter, so they need not equal the
    // sum of the rows listed. The negative total is the first argument.
    ecole.GetTotauxSoldesRepas(t.Negatif, t.Positif);
    return t;
}

TDonneesSoldesRepas PrepareSoldesRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre)
{
    // This must come first, because each list below and the totals are meant to show the balances
    // just loaded.
    ecole.ChargeSoldesRepas();
    TDonneesSoldesRepas d;
    TSsrLectures lus(ecole);
    d.SeptJours = SsrSeptJours(ecole, filtre, lus);
    d.TousEleves = SsrEleves(ecole, filtre, false, lus);
    d.Personnel = ListePersonnelSoldesRepas(ecole, filtre);
    d.Factures = SsrEleves(ecole, filtre, true, lus);
    d.Globaux = SsrGlobaux(ecole, filtre, lus);
    d.Totaux = TotauxSoldesRepas(ecole);
    return d;
}

int CompareCellulesSoldesRepas(const QString &a, const QString &b, bool montant, bool descendant)
{
    // Amounts are compared as numbers, since as text "10 €" would sort before "9 €". When either
    // cell cannot be read as an amount, both are compared as text.
    if (montant) {
        QString ta = a, tb = b;
        ta.remove(QStringLiteral(" €"));
        tb.remove(QStringLiteral(" €"));
        bool oka = false, okb = false;
        const Currency ca = Currency::FromString(ta.trimmed(), &oka);
        const Currency cb = Currency::FromString(tb.trimmed(), &okb);
        if (oka && okb)
            return CompareAmountOrder(!descendant, ca, cb);
    }
    return CompareTextOrder(!descendant, a, b);
}

bool TransfertSoldesRepasPossible(const TEcole &ecole)
{
    return ReportSoldesPossible(ecole);
}

// An empty result means the carry-over may go on; otherwise it is the message to show. The right
// is tested first, then the year, and the archive, which needs a query, last.
QString VerifieTransfertSoldesRepas(const TEcole &ecole)
{
    if (!PeutEcrire(kSsrDroitArgent))
        return kRefusDroit;
    if (!TransfertSoldesRepasPossible(ecole))
        return QStringLiteral("Le transfert des soldes se fait depuis l'année scolaire précédente.");
    // With ARCHIV_REP on, the balance methods of pupils and staff look for a past year's meals in
    // the archive table. While it is empty, payments would stand without their meals and too much
    // would be carried over.
    if (GlobalParams.ARCHIV_REP && !SsrArchiveRemplie(ecole.AnneeScolaire))
        return kSoldesRepasArchivage;
    return {};
}

QString QuestionTransfertSoldesRepas(const TEcole &ecole)
{
    return QuestionReportSoldes(ecole, QStringLiteral("soldes des repas"));
}

QString MessageSoldesRepasNonInscrits()
{
    return MessageReportSoldesNonInscrits(QStringLiteral("."));
}

// The first school is the year the balances leave and the second must be the current year. Right
// and years are checked again here and throw, so a caller that skipped VerifieTransfertSoldesRepas
// writes nothing.
TResultatTransfertSoldesRepas TransferBalances(TEcole &ecole, TEcole &courante, const QList<TLigneSoldeRepas> &lignes)
{
    ExigeDroit(kSsrDroitArgent);
    if (!TransfertSoldesRepasPossible(ecole) || courante.AnneeScolaire != GlobalParams.ANNEE)
        throw EDistributor(QStringLiteral("Le transfert des soldes se fait depuis l'année scolaire précédente."));
    TResultatTransfertSoldesRepas r;
    TRepasPaiements &sorties = *ecole.GetRepasPaiements();
    TRepasPaiements &entrees = *courante.GetRepasPaiements();
    TPersonnels *personnelsCourants = courante.GetPersonnels();
    // One server time is taken for the whole pass, so its payments all carry the same date.
    const TDateTime maintenant = ecole.GetDateServeur();
    // Builds one half of a carry-over. The incoming half belongs to the current year and keeps the
    // amount as its original amount; the outgoing half belongs to the year left and has an
    // original amount of zero.
    auto ligneTransfert = [&](const TLigneSoldeRepas &l, Currency montant, bool entree) {
        auto p = std::make_unique<TRepasPaiement>();
        p->ELEVE_ID = l.Eleve ? l.Eleve->ELEVE_ID : 0;
        p->PERSONNEL_ID = l.Personnel ? l.Personnel->Id : 0;
        p->MONTANT = montant;
        p->TYPE_PAIEMENT = kPaiementRepasTransfertAnnee;
        p->DATE_PAIEMENT = maintenant;
        p->REMARQUE = entree ? kSoldesRepasRemarqueEntree : kSoldesRepasRemarqueSortie;
        p->FLG_REPORT_QUIO = true;
        p->FLG_REMBOURSEMENT = false;
        p->AJOUTER_PAR = ecole.CodeUtilisateur;
        p->DATE_AJOUT = maintenant;
        p->MONTANT_ORIGINEL = entree ? montant : Currency();
        p->ANNEE_SCOLAIRE = entree ? courante.AnneeScolaire : ecole.AnneeScolaire;
        return p;
    };
    EcritArgent([&](TSaveTransaction &tx, TJournalListes &retour) {
        tx.Track(sorties);
        tx.Track(entrees);
        // Read under the lock, not as the list showed them: what another
        // workstation carried or booked meanwhile counts. A person whose rows
        // went away is left out of the pass, hence read as zero first.
        for (const TLigneSoldeRepas &l : lignes) {
            if (!l.Coche)
                continue;
            if (l.Eleve)
                l.Eleve->SoldeRepasCache = Currency();
            else if (l.Personnel)
                l.Personnel->SoldeRepasCache = Currency();
        }
        ecole.ChargeSoldesRepas();
        // Read after the lock is taken, like the balances, so that a carry-over just made
        // elsewhere is seen.
        const TSsrReportes reportes = SsrReportes(ecole.AnneeScolaire);
        // Going backwards and prepending leaves the removed indexes in ascending order: ticked
        // rows 1, 3 and 4 are visited as 4, 3, 1 and give 1, 3, 4.
        for (int i = int(lignes.size()) - 1; i >= 0; --i) {
            const TLigneSoldeRepas &l = lignes[i];
            if (!l.Coche || (!l.Eleve && !l.Personnel))
                continue;
            const bool inscrit = l.Eleve ? courante.GetEleveById(l.Eleve->ELEVE_ID) != nullptr
                                         : personnelsCourants && personnelsCourants->GetById(l.Personnel->Id);
            // Someone absent from the current year has no account to receive the balance. He is
            // only counted, and his index is not put in Retires.
            if (!inscrit) {
                ++r.NonInscrits;
                continue;
            }
            const Currency solde = l.Eleve ? l.Eleve->SoldeRepasCache : l.Personnel->SoldeRepasCache;
            r.Retires.prepend(i);
            // Nothing is left to move, but the row still counts as dealt with. It is reported as
            // already transferred only when an outgoing payment exists; a balance that is simply
            // zero is not.
            if (solde.IsZero()) {
                if (l.Eleve ? reportes.Eleves.contains(l.Eleve->ELEVE_ID)
                            : reportes.Personnels.contains(l.Personnel->Id))
                    ++r.DejaTransferes;
                continue;
            }
            // The two amounts cancel out. A balance of 12.50 enters the current year as 12.50 and
            // leaves the old one as -12.50, bringing it to 0; a debt of -8 enters as -8 and leaves
            // as 8.
            auto entree = ligneTransfert(l, solde, true);
            auto sortie = ligneTransfert(l, Currency() - solde, false);
            // The unique_ptr still owns the row during the add, so an exception there frees it. It
            // is released only afterwards, once the collection has taken it.
            entrees.AddSansControle(entree.get());
            retour.AjouteDetenu(entrees, entree.release());
            sorties.AddSansControle(sortie.get());
            retour.AjouteDetenu(sorties, sortie.release());
            ++r.Deplaces;
        }
        const QString echec = QStringLiteral("Le transfert des soldes n'a pas été enregistré.");
        // Either save failing throws out of the transaction body, because one half without the
        // other would create or lose money.
        if (!sorties.Save() || !entrees.Save())
            throw EDistributor(echec);
    });
    // The balances in memory still date from before the payments, so they are loaded again for the
    // lists.
    ecole.ChargeSoldesRepas();
    return r;
}

QString MessageFinTransfertSoldesRepas(const TResultatTransfertSoldesRepas &r)
{
    return MessageSoldesDejaTransferes(kSoldesRepasTransfertTermine, r.DejaTransferes);
}

// The counts are reset first, so they describe this call only. Rows that are not ticked are
// neither written nor counted.
QString TexteRemboursementRepas(const QList<TLigneSoldeRepas> &lignes, TResultatRemboursementRepas &r)
{
    r = TResultatRemboursementRepas();
    QString texte = EnteteExportRemboursement();
    for (const TLigneSoldeRepas &l : lignes) {
        if (!l.Coche || (!l.Eleve && !l.Personnel))
            continue;
        // Only a pupil with a balance above zero can be refunded. A ticked staff member, or a
        // pupil at zero or in debt, is counted as set aside.
        if (!l.Eleve || l.Eleve->SoldeRepasCache <= Currency()) {
            ++r.Ecartes;
            continue;
        }
        TEleve &e = *l.Eleve;
        const tAdresseEleve adresse = e.GetAdresse();
        // The order of these fields must match the header from EnteteExportRemboursement.
        const QStringList champs{e.GetMatriculeCle(),
                                 e.GetNomMajuscule(),
                                 e.PRENOM,
                                 e.Classe ? e.Classe->GetLibelle() : QString(),
                                 adresse.NOM_RESP + QLatin1Char(' ') + adresse.PRENOM_RESP,
                                 FormatMontantCourt(e.SoldeRepasCache)};
        QStringList propres;
        for (const QString &c : champs)
            propres << SsrChampFichier(c);
        texte += propres.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        ++r.Ecrits;
    }
    return texte;
}

bool ExportRefundCsv(const QString &fichier, const QList<TLigneSoldeRepas> &lignes, TResultatRemboursementRepas &r,
                     QString &erreur)
{
    // The text is built before the file is written, so the counts are filled even when writing
    // fails. Only the returned value tells whether the file exists.
    return EcritTexteCp1252(fichier, TexteRemboursementRepas(lignes, r), erreur);
}

QString MessageRemboursementRepas(const TResultatRemboursementRepas &r)
{
    QString m = QStringLiteral("Le fichier de remboursement est enregistré : %1 élève(s).").arg(r.Ecrits);
    // The second sentence appears only when ticked persons were set aside, so that the user can
    // explain a count lower than his ticks.
    if (r.Ecartes > 0)
        m += QStringLiteral("\n%1 personne(s) cochée(s) sans solde positif ou du personnel n'y figure(nt) pas.")
                 .arg(r.Ecartes);
    return m;
}

TRecapSoldesRepas RecapSoldesRepas(const TEcole &ecole, const QList<TGroupeSoldeRepas> &groupes, TDateTime jour)
{
    TRecapSoldesRepas recap;
    recap.NomRapport = QStringLiteral("Récapitulatif solde repas du ") + FormatDateFull(jour);
    recap.AnneeScolaire = ecole.GetLibelleAnneeScolaire();
    recap.Titres = ColonnesSoldesRepas(TPageSoldesRepas::Globaux);
    // Group and row ticks are independent. A ticked group with two ticked rows gives three lines,
    // the first holding only its label; without the group's tick, the same two rows appear with no
    // heading.
    for (const TGroupeSoldeRepas &g : groupes) {
        if (g.Coche)
            recap.Lignes << QStringList{g.Libelle};
        for (const TLigneSoldeRepas &l : g.Lignes)
            if (l.Coche)
                recap.Lignes << l.Cellules;
    }
    return recap;
}
