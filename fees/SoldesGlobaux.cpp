/*
 * Lists the pupils' fee balances of a school year, texts reminders to those in the red, carries
 * balances into the current year and builds their export. The rows made by BuildBalanceList feed
 * the reminders and the export, while TransferBalances takes pupil identifiers only and reads the
 * accounts again under the money lock. The Verifie functions show their own warning and are meant
 * to run before the sending or the transfer. A carry-over writes two sides in one transaction: a
 * movement that empties the past year and a payment or a debt in the current one.
 */
#include "fees/SoldesGlobaux.h"

#include "core/CommLibrary.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/SmsSending.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/RemboursementsCautions.h"
#include "fees/SoldesFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

#include <memory>
#include <vector>

const QString kSoldesGroupeFondamental = QStringLiteral("Élèves du fondamental");
const QString kSoldesGroupeSecondaire = QStringLiteral("Élèves du secondaire");
const QString kSoldesSmsAucunCoche = QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste.");
const QString kSoldesSmsSeulementNegatif = QStringLiteral("Veuillez cocher seulement des élèves en négatif.");
const QString kSoldesSmsSansNumero =
    QStringLiteral("Un ou plusieurs élèves coché(s) ne possèdent pas de numéro de téléphone");
const QString kSoldesSmsModuleInactif =
    QStringLiteral("Le module SMS n'est pas activé : aucun message n'a été envoyé.");
const QString kSoldesSmsEchec = QStringLiteral("Message SMS non envoyé.\n\rRaison :");
// The bracketed names are the markers TexteSmsSolde looks for; one renamed here alone would go out
// to the parents unreplaced.
const QString kSoldesSmsModele =
    QStringLiteral("Un solde de [Solde]eur. reste à payer pour les frais de [PrenomEleve]\r\n"
                   "Merci de régler sur le cpt [CompteBancaire] avec la communication [Communication_Bank]");
const QString kSoldesTransfertAnneePassee = QStringLiteral(
    "Vous devez être dans l'année antérieure pour effectuer le transfert sur l'année suivante.");
const QString kSoldesTransfertTermine = QStringLiteral("Transfert terminé.");
const QString kSoldesExportAucun = QStringLiteral("Veuillez sélectionner des élèves");
const QString kSoldesRecapAucun = QStringLiteral("Aucune information n'est sélectionnée");
// More than a label: SgRelitSoldes compares stored remarks with this text to recognise a balance
// already carried over, so a new wording would no longer match the movements saved under the old
// one.
const QString kSoldesRemarqueSortie = QStringLiteral("Transfert vers l'année suivante");
const QString kSoldesRemarqueEntree = QStringLiteral("Transfert de l'année précédente");
const QString kSoldesVersionComm = QStringLiteral("1.6.0.0");

namespace {

// Structured communications of the balance reminders: 18000 + the year.
constexpr int kSoldesCodeCommunication = 18000;

// The text is read back later: VerifieSmsSoldes looks for its minus sign and TexteSmsSolde strips
// the sign and the euro symbol, so a change of format must be followed there.
QString MontantAfficheSolde(Currency solde)
{
    return FormatMontantCourt(solde) + QStringLiteral(" €");
}

// The row points to the pupil without owning him, so it must not outlive the year's collections.
// It keeps the balance twice, as a value for the export and as text for the list and the SMS.
TLigneSolde LigneSolde(TEleve &e, Currency solde)
{
    TLigneSolde l;
    l.Eleve = &e;
    l.Nom = e.GetNomMajuscule() + QLatin1Char(' ') + e.PRENOM;
    l.Classe = e.Classe ? e.Classe->GetLibelle() : QString();
    l.Solde = solde;
    l.Montant = MontantAfficheSolde(solde);
    l.Gsm = e.GetAdresse().TEL_SMS;
    l.Gsm2 = e.GetTelSmsResponsable2();
    return l;
}

// One SMS to one number; false with the failure box shown.
bool EnvoieSmsSolde(const QString &texte, const QString &numeroStocke, TEleve &eleve)
{
    const QString numero = FormatPhoneInternational(KeepDigits(numeroStocke));
    QString reponse;
    if (!SendSmsTo(GlobalParams.SMS_ACRECO + QLatin1Char('>') + texte, numero, reponse)) {
        // The sending has put the gateway's reason in French already; an
        // empty one means its own box told the user.
        ShowError(kSoldesSmsEchec + reponse);
        return false;
    }
    // Logged on the pupil only after a successful sending, with the reply and the number in the
    // form actually used.
    eleve.AjouteSmsUid(texte, reponse, numero, Clock::Today());
    return true;
}

// The past year's accounts read afresh, and the pupils whose balance left
// it by a carry-over already.
struct TSgSoldesRelus
{
    QHash<int, TCompteFrais> Comptes;
    QSet<int> Reportes;
};

// Builds its own collections for the year instead of using the window's. They depend on one
// another (item rows on items, items on fees) and vanish on return; the result holds plain values
// only.
TSgSoldesRelus SgRelitSoldes(int annee)
{
    TAllFrais frais(annee);
    TFraisItems items(&frais);
    TFraisItemsEleves lignesItems(&items);
    TFraisEleves2 lignes(annee);
    TPaiementsEleves paiements(annee);
    TSgSoldesRelus r;
    r.Comptes = ComptesFrais({frais, items, lignesItems, lignes, paiements});
    // The remark is needed besides the type and the flag: a balance received from the year before
    // carries the same two and differs by its remark alone.
    for (int i = 0; i < paiements.Count(); ++i) {
        const TPaiementEleve *p = paiements.GetItem(i);
        if (p->TYPE_PAIEMENT == kPaiementFraisTransfertAnnee && p->FLG_REPORT_QUIO &&
            p->REMARQUE == kSoldesRemarqueSortie)
            r.Reportes.insert(p->ELEVE_ID);
    }
    return r;
}

} // namespace

// A zero balance is dropped whatever the filter; otherwise its sign picks the option that decides.
bool TFiltreSoldes::Garde(Currency solde) const
{
    if (solde.IsZero())
        return false;
    return solde > Currency() ? Positifs : Negatifs;
}

bool EnseignementFondamental(int typeEnseignement)
{
    return typeEnseignement == 10 || typeEnseignement == 11;
}

// Rows follow the order of the classes, then of the pupils in each. With both filter options off
// the accounts are not even computed and the list is empty.
QList<TGroupeSoldes> BuildBalanceList(TEcole &ecole, const TFiltreSoldes &filtre, TEcole *courante)
{
    TGroupeSoldes fondamental{kSoldesGroupeFondamental, true, {}};
    TGroupeSoldes secondaire{kSoldesGroupeSecondaire, false, {}};
    if (filtre.Positifs || filtre.Negatifs) {
        // Computed once for the whole year and looked up per pupil, since each computation walks
        // all the fee collections.
        const QHash<int, TCompteFrais> comptes = ComptesFrais(TCollectionsFrais::Of(ecole));
        for (int c = 0; c < ecole.NbClasses(); ++c) {
            TClasse *classe = ecole.GetClasse(c);
            TGroupeSoldes &groupe =
                EnseignementFondamental(classe->TypeEnseignement) ? fondamental : secondaire;
            for (int i = 0; i < classe->NbEleves(); ++i) {
                TEleve *e = classe->GetEleve(i);
                const auto it = comptes.constFind(e->ELEVE_ID);
                // No entry means the pupil has no fee row, item row or movement at all.
                if (it == comptes.cend())
                    continue;
                // A pupil also enrolled in the current year shows SoldeReport, the figure
                // TransferBalances moves, so the list and the transfer speak of the same amount.
                // Without `courante` everyone shows the plain balance.
                const bool report = courante && courante->GetEleveById(e->ELEVE_ID);
                const Currency solde = report ? it->SoldeReport : it->Solde;
                if (filtre.Garde(solde))
                    groupe.Lignes.append(LigneSolde(*e, solde));
            }
        }
    }
    // Primary group first; a group without rows is left out, so the result has 0, 1 or 2 entries.
    QList<TGroupeSoldes> groupes;
    for (TGroupeSoldes *g : {&fondamental, &secondaire})
        if (!g->Lignes.isEmpty())
            groupes.append(std::move(*g));
    return groupes;
}

// ---- the balance SMS

bool VerifieSmsSoldes(const QList<TLigneSolde> &coches)
{
    if (!PeutEcrire()) {
        ShowWarning(kRefusDroit);
        return false;
    }
    if (!CheckCommLibraryVersion(kSoldesVersionComm))
        return false;
    if (coches.isEmpty()) {
        ShowWarning(kSoldesSmsAucunCoche);
        return false;
    }
    // One ticked row without a minus sign refuses the whole selection, as a reminder makes sense
    // only for money owed.
    for (const TLigneSolde &l : coches)
        if (!l.Montant.contains(QLatin1Char('-'))) {
            ShowWarning(kSoldesSmsSeulementNegatif);
            return false;
        }
    return true;
}

QString TexteSmsSolde(const QString &modele, const TLigneSolde &ligne, int annee)
{
    // The year is part of the code: 2023 gives 18000 + 2023 = 20023, so the same pupil gets a
    // different code each year.
    const QString communication =
        GetCommunicationStructuree(kSoldesCodeCommunication + annee, ligne.Eleve ? ligne.Eleve->ELEVE_ID : 0);
    QString prenom = ligne.Eleve ? ligne.Eleve->PRENOM : QString();
    // The first name is cut to the length of SMS_ACRECO plus 2: with 6 characters there,
    // "Maximilienne" becomes "Maximili".
    const int longueur = int(GlobalParams.SMS_ACRECO.size()) + 2;
    if (prenom.size() > longueur)
        prenom = prenom.left(longueur);
    // "-12,50 €" becomes "12,50 " with its inner space kept, so "[Solde]eur." in the template
    // gives "12,50 eur.".
    QString solde = ligne.Montant.trimmed();
    solde.remove(QLatin1Char('-'));
    solde.remove(QChar(0x20AC));

    // The closing bracket is part of each marker, so replacing "[Communication]" leaves
    // "[Communication_Bank]" untouched.
    QString texte = ReplaceAllSafe(modele, QStringLiteral("[CompteBancaire]"), GlobalParams.VIR_COMPTE);
    texte = ReplaceAllSafe(texte, QStringLiteral("[Communication]"), communication);
    texte = ReplaceAllSafe(texte, QStringLiteral("[Communication_Bank]"), communication);
    texte = ReplaceAllSafe(texte, QStringLiteral("[PrenomEleve]"), prenom);
    texte = ReplaceAllSafe(texte, QStringLiteral("[Solde]"), solde);
    // Done once the markers are filled, so that plus signs brought in by the values are encoded
    // too.
    if (GlobalParams.SMS_SENDER == 3)
        texte.replace(QLatin1Char('+'), QStringLiteral("%2b"));
    return SanitizeSmsText(texte);
}

TResultatSmsSoldes SendBalanceSms(const QString &modele, const QList<TLigneSolde> &lignes, int annee,
                                  const TProgressionSmsSoldes &progression)
{
    TResultatSmsSoldes r;
    // Refused before anything goes, so that no pupil is logged as reminded.
    if (!GlobalParams.NouveauModuleSmsActif) {
        ShowWarning(kSoldesSmsModuleInactif);
        r.Refuse = true;
        return r;
    }
    // The whole list is checked before the first sending: one missing main number refuses
    // everything, rather than leaving some pupils reminded and others not. The second number is
    // optional.
    for (const TLigneSolde &l : lignes)
        if (l.Gsm.trimmed().isEmpty()) {
            ShowWarning(kSoldesSmsSansNumero);
            r.Refuse = true;
            return r;
        }
    const int n = int(lignes.size());
    for (int i = 0; i < n; ++i) {
        const TLigneSolde &l = lignes[i];
        // Asked before each row when there are several; false stops there, and what was sent
        // earlier stays sent and logged.
        if (n > 1 && progression && !progression(l.Nom, i, n)) {
            r.Arrete = true;
            break;
        }
        if (!l.Eleve)
            continue;
        const QString texte = TexteSmsSolde(modele, l, annee);
        // EnvoieSmsSolde has shown the failure already, so the run ends without another box.
        if (!EnvoieSmsSolde(texte, l.Gsm, *l.Eleve)) {
            r.Arrete = true;
            return r;
        }
        // Counts pupils, not messages, and as soon as the main number is served: if the second
        // number then fails, the pupil is still counted although the run is marked as stopped.
        ++r.Envoyes;
        if (!l.Gsm2.trimmed().isEmpty() && !EnvoieSmsSolde(texte, l.Gsm2, *l.Eleve)) {
            r.Arrete = true;
            return r;
        }
    }
    if (!r.Arrete)
        ShowMessage(n == 1 ? QStringLiteral("L'envoi du message pour l'élève est terminé.")
                           : QStringLiteral("L'envoi des messages pour les élèves est terminé."));
    return r;
}

// ---- the carry-over

bool VerifieTransfertSoldes(const TEcole &ecole, bool rienCoche)
{
    if (!PeutEcrire(kDroitPaiementsFrais)) {
        ShowWarning(kRefusDroit);
        return false;
    }
    // With 2024 as the current year, 2023 passes and 2024 is refused: balances only leave a year
    // that is over.
    if (ecole.AnneeScolaire >= GlobalParams.ANNEE) {
        ShowWarning(kSoldesTransfertAnneePassee);
        return false;
    }
    if (rienCoche) {
        ShowWarning(
            QStringLiteral("Veuillez sélectionner des élèves dans l'onglet \"Tous les élèves en positif\"."));
        return false;
    }
    return true;
}

// Each identifier ends in one of four lists: not enrolled, already transferred, no balance, or
// transferred. `eleveIds` must name a pupil once only, because the balances are read before the
// loop and not updated by it. A failure is raised again after the clean-up, so a returned result
// means the transaction was committed.
TResultatTransfertSoldes TransferBalances(TEcole &ecole, TEcole &courante, const QList<int> &eleveIds)
{
    ExigeDroit(kDroitPaiementsFrais);
    TResultatTransfertSoldes r;
    TPaiementsEleves &sorties = *ecole.GetPaiementsEleves();
    // One time for the whole run, so both sides of every carry-over bear the same date.
    const TDateTime maintenant = ecole.GetDateServeur();

    // Owns the outgoing movements until the commit, while `sorties` only refers to them; declared
    // outside the try so that the handler can reach it.
    std::vector<std::unique_ptr<TPaiementEleve>> nouvellesSorties;
    try {
        TTransactionArgent tx;
        tx.Track(sorties);
        // Read under the lock: the window's collections may predate another
        // workstation's carry-over or a payment booked since.
        const TSgSoldesRelus relus = SgRelitSoldes(ecole.AnneeScolaire);
        // The current year's rows go through collections read under the lock
        // too, so that the carry-over item another workstation made is found.
        std::unique_ptr<TPaiementsEleves> entrees;
        // Kept in this order because each is built on the one before: destruction runs backwards,
        // so the debts go before the items and the items before the fees.
        std::unique_ptr<TAllFrais> fraisCourants;
        std::unique_ptr<TFraisItems> itemsCourants;
        std::unique_ptr<TFraisItemsEleves> dettes;
        TFraisItem *itemReport = nullptr;
        // Walked backwards and prepended, so each result list keeps the caller's order: 4, 7, 9 is
        // handled as 9, 7, 4 and still reads 4, 7, 9.
        for (auto it = eleveIds.crbegin(); it != eleveIds.crend(); ++it) {
            const int eleveId = *it;
            if (!courante.GetEleveById(eleveId)) {
                r.NonInscrits.prepend(eleveId);
                continue;
            }
            // A pupil without any account gets a default one, whose zero balance sends him to the
            // branch below.
            const Currency solde = relus.Comptes.value(eleveId).SoldeReport;
            // An earlier carry-over has brought the balance to 0, which is what keeps the money
            // from moving twice; Reportes only tells that case from a pupil who had nothing to
            // move.
            if (solde.IsZero()) {
                (relus.Reportes.contains(eleveId) ? r.DejaTransferes : r.SansSolde).prepend(eleveId);
                continue;
            }
            if (solde > Currency()) {
                if (!entrees)
                    entrees = std::make_unique<TPaiementsEleves>(courante.AnneeScolaire);
                auto *p = new TPaiementEleve;
                p->ELEVE_ID = eleveId;
                p->MONTANT = solde;
                p->TYPE_PAIEMENT = kPaiementFraisTransfertAnnee;
                p->DATE_PAIEMENT = maintenant;
                p->FLG_REPORT_QUIO = true;
                p->MONTANT_ORIGINEL = solde;
                p->REMARQUE = kSoldesRemarqueEntree;
                entrees->AddWithoutGuard(p);
            } else {
                // Loaded at the first debtor and shared by the next ones, so a run without debts
                // neither reads these collections nor creates the unpaid item.
                if (!itemReport) {
                    fraisCourants = std::make_unique<TAllFrais>(courante.AnneeScolaire);
                    itemsCourants = std::make_unique<TFraisItems>(fraisCourants.get());
                    dettes = std::make_unique<TFraisItemsEleves>(itemsCourants.get());
                    itemReport = itemsCourants->GetOrCreateUnpaidItem();
                }
                auto *dette = new TFraisItemEleve;
                dette->FRAIS_ITEM_ID = itemReport->Id;
                dette->ELEVE_ID = eleveId;
                dette->COUT_TOTAL = solde;
                dettes->Add(dette);
            }
            auto sortie = std::make_unique<TPaiementEleve>();
            sortie->ELEVE_ID = eleveId;
            // The opposite amount closes the past year: 25 in credit gives a movement of -25, 40
            // owed gives +40.
            sortie->MONTANT = Currency() - solde;
            sortie->TYPE_PAIEMENT = kPaiementFraisTransfertAnnee;
            sortie->DATE_PAIEMENT = maintenant;
            sortie->DATE_AJOUT = maintenant;
            sortie->AJOUTER_PAR = ecole.CodeUtilisateur;
            sortie->FLG_REPORT_QUIO = true;
            sortie->REMARQUE = kSoldesRemarqueSortie;
            sorties.AddWithoutGuard(sortie.get());
            nouvellesSorties.push_back(std::move(sortie));
            r.Transferes.prepend(eleveId);
        }
        const QString echec = QStringLiteral("Le transfert des soldes n'a pas été enregistré.");
        // A refused save becomes an exception, so the commit is never reached with one side
        // missing.
        if (dettes && !dettes->Save())
            throw EDistributor(echec);
        if (!sorties.Save() || (entrees && !entrees->Save()))
            throw EDistributor(echec);
        tx.Commit();
    } catch (...) {
        // Taken out of the year's collection before nouvellesSorties frees them, or it would keep
        // pointers to dead movements. The transaction and the current year's collections, local to
        // the try, are already gone here.
        for (auto &s : nouvellesSorties)
            sorties.Remove(s.get());
        throw;
    }
    // After the commit the year's collection keeps these movements, so ownership is let go without
    // deleting them.
    for (auto &s : nouvellesSorties)
        s.release();
    return r;
}

// Only the pupils already transferred are reported; those not enrolled or without balance are left
// to the caller.
QString MessageFinTransfertSoldes(const TResultatTransfertSoldes &r)
{
    const qsizetype n = r.DejaTransferes.size();
    if (n == 0)
        return kSoldesTransfertTermine;
    return kSoldesTransfertTermine + QLatin1Char('\n') +
           (n == 1
                ? QStringLiteral(
                      "1 élève avait déjà été transféré par un autre poste ou un transfert précédent : "
                      "son solde n'a pas été transféré une seconde fois.")
                : QStringLiteral("%1 élèves avaient déjà été transférés par un autre poste ou un transfert "
                                 "précédent : leur solde n'a pas été transféré une seconde fois.")
                      .arg(n));
}

QString MessageSoldesDejaTransferes(const QString &termine, int deja)
{
    if (deja == 0)
        return termine;
    return termine + QLatin1Char('\n') +
           (deja == 1
                ? QStringLiteral(
                      "1 solde avait déjà été transféré par un autre poste ou un transfert précédent : il "
                      "n'a pas été transféré une seconde fois.")
                : QStringLiteral("%1 soldes avaient déjà été transférés par un autre poste ou un transfert "
                                 "précédent : ils n'ont pas été transférés une seconde fois.")
                      .arg(deja));
}

// Stricter than VerifieTransfertSoldes, which accepts any earlier year: for 2024 only 2023
// qualifies.
bool ReportSoldesPossible(const TEcole &ecole)
{
    return ecole.AnneePassee && ecole.AnneeScolaire + 1 == GlobalParams.ANNEE;
}

QString QuestionReportSoldes(const TEcole &ecole, const QString &quoi)
{
    // Chained arg calls scan the text again each time, so `quoi`, inserted first, must not contain
    // a marker such as "%2".
    return QStringLiteral(
               "Confirmez-vous le transfert des %1 de l'année scolaire %2 vers l'année scolaire %3-%4 ?")
        .arg(quoi)
        .arg(ecole.GetLibelleAnneeScolaireCourt())
        .arg(GlobalParams.ANNEE)
        .arg(GlobalParams.ANNEE + 1);
}

QString MessageReportSoldesNonInscrits(const QString &fin)
{
    // `fin` is added after the substitutions, so percent signs in it stay as they are.
    return QStringLiteral(
               "Certains soldes n'ont pas été transférés car les élèves concernés ne sont pas inscrits "
               "dans la nouvelle année scolaire %1-%2")
               .arg(GlobalParams.ANNEE)
               .arg(GlobalParams.ANNEE + 1) +
           fin;
}

QHash<int, TTelephonesSmsEleve> TelephonesSmsEleves(int anneeScolaire)
{
    QStringList choix;
    // CASE keeps the first branch that matches, so number 3 wins over 2 and 2 over 1. A number
    // that is flagged but blank is passed over in favour of the next.
    for (int n = 3; n >= 1; --n)
        choix << QStringLiteral("WHEN FLG_RESPONSABLE2_SMS_TEL%1 = 1 AND TRIM(COALESCE(RESPONSABLE2_TELEPHONE%1, "
                                "'')) <> '' THEN RESPONSABLE2_TELEPHONE%1")
                     .arg(n);
    TQueryInternal q;
    q.SetRequestLive(false);
    // EXISTS rather than a join, so that several ETUDES rows in the year do not repeat a pupil's
    // address.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, TEL_SMS, CASE ") + choix.join(QLatin1Char(' ')) +
                QStringLiteral(" END FROM ADRESSE WHERE EXISTS (SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = "
                               "ADRESSE.ELEVE_ID AND E.ANNEE_SCOLAIRE = :iAnnee)"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    q.Open();
    QHash<int, TTelephonesSmsEleve> telephones;
    for (; !q.Eof(); q.Next())
        telephones.insert(q.Fields(0).AsInteger(), {q.Fields(1).AsString(), q.Fields(2).AsString().trimmed()});
    return telephones;
}

// Takes the year from the caller, where MessageReportSoldesNonInscrits reads it from the global
// settings.
QString MessageSoldesNonInscrits(int anneeCourante)
{
    return QStringLiteral("Certains soldes n'ont pas pus être transféré car l'élève n'est pas inscrit dans "
                          "l'année scolaire %1-%2")
        .arg(anneeCourante)
        .arg(anneeCourante + 1);
}

// ---- the export

QString TexteExportSoldes(const QList<TLigneSolde> &lignes)
{
    // Shares the refund export's header and line helpers, so a change of layout there changes this
    // text too. The amount passed is the balance itself, not its display text.
    QString texte = EnteteExportRemboursement();
    for (const TLigneSolde &l : lignes)
        texte += LigneExportRemboursement(l.Eleve, l.Classe, l.Solde);
    return texte;
}

bool EcritExportSoldes(const QString &fichier, const QList<TLigneSolde> &lignes, QString &erreur)
{
    return EcritTexteCp1252(fichier, TexteExportSoldes(lignes), erreur);
}
