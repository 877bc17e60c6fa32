/*
 * Builds the reminder letters and the lists of unpaid fees for the entries picked in the payment
 * statistics, and records the reminders. For letters, the reminders already recorded give each
 * entry a level, the level chooses the letter text, and each entry then becomes a node of named
 * values that the report prints. Recording is a separate call, to be made after the letters are
 * built: it adds to the very dates and rows from which the level is worked out. In each recording
 * branch the displayed columns change only once the database has accepted the dates.
 */
#include "fees/RappelsStatistique.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/SaveTransaction.h"
#include "core/SchoolServices.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_FraisRappel.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DocumentsCloture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QSet>
#include <cmath>

const QString kStatAucunElevePourImpression = QStringLiteral("Aucun élèves n'est sélectionné.");
const QString kStatNiveauxDifferents =
    QStringLiteral("Vous pouvez imprimer seulement les rappels de même niveau");
const QString kStatConfirmerRappels =
    QStringLiteral("Voulez vous considérer ce(s) rappel(s) comme confirmé ?");

// The two lists sit at positions 1 and 2, the same numbers that ConstruitListeImpayes uses as
// `kind` for its grouping by class and by pupil. The letter stays at position 0 for every view.
QStringList OffreImpressionStatistique(TVueStatistique vue)
{
    QStringList l{QStringLiteral("Lettre de rappel")};
    if (vue == TVueStatistique::Frais || vue == TVueStatistique::Provision)
        l << QStringLiteral("Liste des élèves non en ordre de paiement par classe")
          << QStringLiteral("Liste des élèves non en ordre de paiement par élèves");
    return l;
}

namespace {

// The three provision dates: the level and the reminder-date values read
// them as the letter dates of a fee.
int RsNiveauDates(TDateTime d1, TDateTime d2, TDateTime d3)
{
    // No date gives level 1, the first date alone gives 2, and a second or third date gives 3
    // whatever the first one holds. The result is the level of the letter to send now, not of the
    // last one sent.
    if (!d2.IsZero() || !d3.IsZero())
        return 3;
    return d1.IsZero() ? 1 : 2;
}

} // namespace

// Gives the level, 1 to 3, of the next letter for an entry. Provision entries use the pupil's
// three dates and fee entries use a count of reminders. The other views have a single letter and
// stay at 1, so the comparison of levels in ConstruitLettresRappel can't refuse them.
int NiveauRappel(TVueStatistique vue, const TEntreeStatistique &e, const TRappelsAnnee &rappels,
                 const QHash<int, TDatesProvision> &datesProvision)
{
    if (vue == TVueStatistique::Provision) {
        // An entry without a pupil looks up id 0; an id that is not in the hash gives default
        // dates.
        const TDatesProvision d = datesProvision.value(e.Eleve ? e.Eleve->ELEVE_ID : 0);
        return RsNiveauDates(d[0], d[1], d[2]);
    }
    if (vue != TVueStatistique::Frais)
        return 1;
    int n = 0;
    if (e.Attribution) {
        const TFraisEleve2 &a = *e.Attribution;
        // Adds the recorded reminders of this fee and pupil to the letter dates filled on the
        // attribution, each negated IsZero counting as 0 or 1. One recorded reminder plus
        // DATE_RAPPEL1 makes 2, hence level 3.
        n = static_cast<int>(rappels.De(a.FRAIS_ID, a.ELEVE_ID).size()) + !a.DATE_RAPPEL1.IsZero() +
            !a.DATE_RAPPEL2.IsZero() + !a.DATE_RAPPEL3.IsZero();
    } else if (e.Eleve && e.Frais) {
        // Without an attribution there are no letter dates to add, so only the recorded reminders
        // count.
        n = static_cast<int>(rappels.De(e.Frais->Id, e.Eleve->ELEVE_ID).size());
    }
    // None sent gives 1, one gives 2, and two or more stay at 3, the last letter there is.
    return n == 0 ? 1 : (n == 1 ? 2 : 3);
}

// The pupil and instalment views each have one letter and ignore the level; the remaining views
// choose among three. Levels under 1 fall to the first letter and levels over 3 to the third.
TLettreRappelStockee LettreRappelStockee(TVueStatistique vue, int niveau)
{
    switch (vue) {
    case TVueStatistique::Eleve:
        return {QStringLiteral("FRAISRAP"), 104};
    case TVueStatistique::Etalement:
        return {QStringLiteral("ETAL_RAP"), 105};
    default:
        break;
    }
    if (niveau <= 1)
        return {QStringLiteral("FRAISRAP1"), 107};
    if (niveau == 2)
        return {QStringLiteral("FRAISRAP2"), 108};
    return {QStringLiteral("FRAISRAP3"), 109};
}

namespace {

// Every amount of these documents is money: two decimals and the euro sign.
QString RsEuros(Currency m)
{
    return FormatMonnaie(m);
}

// The figure alone, for the letters' texts that write the sign after it.
QString RsChiffre(Currency m)
{
    return TexteMontantCases(m);
}

// Balances here are negative when the pupil owes money, while the documents print the amount owed
// as a positive figure.
Currency RsAbs(Currency m)
{
    return m < Currency() ? -m : m;
}

// The reminder-date values of the three dates, in the rule's order.
void RsDatesRappel(TNoeudDocumentCompte &n, TDateTime d1, TDateTime d2, TDateTime d3, TDateTime aujourdhui,
                   int delai)
{
    const QString dernier = QStringLiteral("DateDernierRappel");
    const QString limite = QStringLiteral("DateLimitePaiement");
    // With a second date and no third, the letter names the second date as the last reminder and
    // counts the limit from today: a delay of 10 on 5 March gives 15 March. Once the third date is
    // set, the next branch counts from that date instead, so a reprint keeps the same limit. A
    // first date alone gives the last reminder without a limit, and no first or second date gives
    // a limit alone.
    if (d3.IsZero() && !d2.IsZero()) {
        SetNodeValue(n, dernier, FormatDateShort(d2));
        SetNodeValue(n, limite, FormatDateShort(aujourdhui + delai));
    } else if (!d3.IsZero() && !d2.IsZero()) {
        SetNodeValue(n, dernier, FormatDateShort(d2));
        SetNodeValue(n, limite, FormatDateShort(d3 + delai));
    } else if (d2.IsZero() && !d1.IsZero()) {
        SetNodeValue(n, dernier, FormatDateShort(d1));
    } else if (d1.IsZero() && d2.IsZero()) {
        SetNodeValue(n, limite, FormatDateShort(aujourdhui + delai));
    }
}

// Fills the values common to the letters of all views. A pupil without a class or school gets
// empty texts for them.
void RsValeursEleve(TNoeudDocumentCompte &n, TEleve &eleve, const TDemandeRappels &d, bool adresse,
                    bool compteEcole)
{
    const QString classe = eleve.Classe ? eleve.Classe->GetLibelle() : QString();
    // Must come before the address is set: Adresse is copied below from the node's own
    // AdresseResponsable, which has to be there by then.
    SetDestinataire(n, eleve);
    const tAdresseEleve a = eleve.GetAdresse();
    SetNodeValue(n, QStringLiteral("Classe"), classe);
    SetNodeValue(n, QStringLiteral("Nom"), eleve.GetNomMajuscule());
    SetNodeValue(n, QStringLiteral("Prenom"), eleve.PRENOM);
    SetNodeValue(n, QStringLiteral("Adresse"), n.Valeur(QStringLiteral("AdresseResponsable")));
    SetNodeValue(n, QStringLiteral("CodePostal"), a.CODE_POSTAL);
    SetNodeValue(n, QStringLiteral("Localite"), a.LOCALITE);
    SetNodeValue(n, QStringLiteral("AnneeScolaire"),
                 eleve.Ecole ? eleve.Ecole->GetLibelleAnneeScolaire() : QString());
    SetNodeValue(n, QStringLiteral("DateJour"), FormatDateLong(d.Aujourdhui));
    SetNodeValue(n, QStringLiteral("COORDONNEE"), adresse ? QStringLiteral("1") : QStringLiteral("0"));
    // Left out for adaptive fees; the document-wide CompteVirementEcole set by
    // ConstruitLettresRappel still gives their letters the account.
    if (compteEcole)
        SetNodeValue(n, QStringLiteral("CompteBancaireEcole"), d.Entete.CompteVirement);
}

// The lines of the pupil's global statement (pupil view).
void RsReleveGlobal(TEcole &ecole, TNoeudDocumentCompte &lettre, TEleve &eleve)
{
    // Adds one child line to the letter for each unpaid ordinary fee, then for each unpaid
    // adaptive fee, then for payments tied to no fee, while summing the charged and paid amounts.
    // A pupil with nothing to list gets neither lines nor totals.
    TAllFrais &frais = *ecole.GetAllFrais();
    TPaiementsEleves &p = *ecole.GetPaiementsEleves();
    TFraisItemsEleves &items = *ecole.GetFraisItemsEleves();
    TFraisEleves2 &rows = *ecole.GetFraisEleves();
    const int id = eleve.ELEVE_ID;
    Currency totalMontant, totalPaye;
    // Points to the line added last, which receives the totals. Each addition may move the earlier
    // lines in memory, so the pointer is renewed each time and no older line is kept.
    TNoeudDocumentCompte *derniere = nullptr;
    auto ligne = [&](const QString &texte) -> TNoeudDocumentCompte & {
        derniere = &lettre.Ajoute(texte);
        return *derniere;
    };

    // Fees of his rows, in the fee collection's order, each fee once.
    QSet<int> siens;
    for (const TFraisEleve2 *r : rows.RowsOfPupil(id))
        siens.insert(r->FRAIS_ID);
    for (int i = 0; i < frais.Count(); ++i) {
        TFrais *f = frais.GetItem(i);
        // Several rows of the pupil may name one fee. The set reduces them to one id, and removing
        // the id once met prevents a second line if the collection holds the fee twice.
        if (!siens.contains(f->Id))
            continue;
        siens.remove(f->Id);
        const Currency solde = p.Balance(*f, id, frais);
        // A balance of zero or more means nothing is owed, so the fee stays out of both the lines
        // and the totals. A fee of 50 with 20 paid has a balance of -30 and prints 50, 20 and 30.
        if (solde >= Currency())
            continue;
        const Currency paye = p.TotalPaid(f, id);
        TNoeudDocumentCompte &l = ligne(f->LIBELLE);
        SetNodeValue(l, QStringLiteral("Libelle"), QLatin1Char(' ') + f->LIBELLE);
        SetNodeValue(l, QStringLiteral("Montant"), RsEuros(f->MONTANT));
        if (!f->DATE_ECHEANCE.IsZero())
            SetNodeValue(l, QStringLiteral("DateEcheance"), FormatDateShort(f->DATE_ECHEANCE));
        SetNodeValue(l, QStringLiteral("MontantPayer"), RsEuros(paye));
        SetNodeValue(l, QStringLiteral("RestantAPayer"), RsEuros(RsAbs(solde)));
        totalMontant += f->MONTANT;
        totalPaye += paye;
    }
    // Adaptive fees: once each, whatever the number of his items.
    QStringList adaptatifs;
    items.ListFeesOfPupil(adaptatifs, id, true);
    for (const QString &texte : adaptatifs) {
        const TFrais *f = frais.FindById(texte.toInt());
        if (f->IsEmptyFee())
            continue;
        // The amount due of an adaptive fee comes from the pupil's items, not from the fee's own
        // MONTANT. Items worth 40 with 15 paid leave 25 to pay; a fee paid in full or overpaid is
        // skipped.
        const Currency du = items.TotalAmount(f->Id, id, f->TYPE_ADAPTATIF);
        const Currency paye = p.TotalPaid(f, id);
        if (paye - du >= Currency())
            continue;
        TNoeudDocumentCompte &l = ligne(f->LIBELLE);
        SetNodeValue(l, QStringLiteral("Libelle"), QLatin1Char(' ') + f->LIBELLE);
        SetNodeValue(l, QStringLiteral("Montant"), RsEuros(du));
        if (!f->DATE_ECHEANCE.IsZero())
            SetNodeValue(l, QStringLiteral("DateEcheance"), FormatDateShort(f->DATE_ECHEANCE));
        SetNodeValue(l, QStringLiteral("MontantPayer"), RsEuros(paye));
        SetNodeValue(l, QStringLiteral("RestantAPayer"), RsEuros(RsAbs(paye - du)));
        totalMontant += du;
        totalPaye += paye;
    }
    // Money on no fee.
    const QString report = QStringLiteral("Transfert de l'année précédente");
    for (const TPaiementEleve *m : p.RowsOfPupil(id)) {
        // Payments on a fee are already counted in the lines above, so only those with fee id 0
        // are taken; a zero amount would add an empty line.
        if (m->FRAIS_ID != 0 || m->MONTANT == Currency())
            continue;
        TNoeudDocumentCompte &l = ligne(QStringLiteral("test"));
        // The sign decides the column. An entry of -30 is a debt: it prints as 30 charged and adds
        // 30 to the charged total. An entry of 12 is a credit and adds 12 to the paid total. Only
        // the remark equal to `report` gets the wording about the previous year.
        if (m->MONTANT < Currency()) {
            SetNodeValue(l, QStringLiteral("LIBELLE"),
                         m->REMARQUE == report
                             ? QStringLiteral("Montant impayé de l’année scolaire précédente")
                             : m->REMARQUE);
            SetNodeValue(l, QStringLiteral("Montant"), RsEuros(-m->MONTANT));
            totalMontant += -m->MONTANT;
        } else {
            SetNodeValue(l, QStringLiteral("LIBELLE"),
                         m->REMARQUE == report
                             ? QStringLiteral("Montant trop-perçu de l’année scolaire précédente")
                             : QStringLiteral("Autres paiements"));
            SetNodeValue(l, QStringLiteral("MontantPayer"), RsEuros(m->MONTANT));
            totalPaye += m->MONTANT;
        }
    }
    // The totals go on the last line alone, whichever group it came from. With 130 charged and 52
    // paid, TotalAPayer shows 78. The absolute value also removes the sign when the credits exceed
    // the debts.
    if (derniere) {
        SetNodeValue(*derniere, QStringLiteral("TotalAPayer"), RsEuros(RsAbs(totalMontant - totalPaye)));
        SetNodeValue(*derniere, QStringLiteral("TotalMontant"), RsEuros(totalMontant));
        SetNodeValue(*derniere, QStringLiteral("TotalPayer"), RsEuros(totalPaye));
    }
}

// The instalment entries' reminder date of the instalment.
TDateTime RsDateEtalement(const TEntreeStatistique &e, int etalement)
{
    // Instalments are numbered from 1 and the array from 0. A number outside the range, or an
    // entry without an attribution, gives a default date instead of an access out of bounds.
    if (!e.Attribution || etalement < 1 || etalement > kEtalementsMax)
        return {};
    return e.Attribution->RAPPEL_ETALER[static_cast<std::size_t>(etalement - 1)];
}

// Values shared by the per-fee and instalment letters of a fee that is not
// adaptive; the amount the boxes print.
Currency RsValeursFrais(TEcole &ecole, TNoeudDocumentCompte &n, TEleve &e, TFrais &f)
{
    TAllFrais &frais = *ecole.GetAllFrais();
    const Currency solde = ecole.GetPaiementsEleves()->Balance(f, e.ELEVE_ID, frais);
    // For a fee spread over several years, the amount to pay now is what remains of the pupil's
    // current instalment, not the whole balance. The balance itself is still printed under
    // "Montant impayer du frais".
    const Currency restant = f.IsPluriannuel() ? e.DonneFraisEtalementEnCoursRestantAPayer(f) : RsAbs(solde);
    SetNodeValue(n, QStringLiteral("LibelleFrais"), f.LIBELLE);
    SetNodeValue(n, QStringLiteral("Frais"), f.LIBELLE);
    SetNodeValue(n, QStringLiteral("MontantFrais"), RsEuros(RsAbs(f.MONTANT)));
    SetNodeValue(n, QStringLiteral("Montant impayer du frais"), RsEuros(RsAbs(solde)));
    SetNodeValue(n, QStringLiteral("Montant total des frais impayés"), RsEuros(e.GetSoldeFrais()));
    // The same amount is given twice: as a bare figure for letter texts that write the euro sign
    // themselves, and with the sign under MontantRestantAPayer.
    SetNodeValue(n, QStringLiteral("MontantRestant"), RsChiffre(restant));
    SetNodeValue(n, QStringLiteral("MontantRestantAPayer"),
                 RsEuros(restant));
    return restant;
}

} // namespace

// Returns either a document with one node per entry or, when nothing is selected or the entries
// can't share a letter, a document holding only a message. Callers must look at Message before
// printing. Nothing is recorded here.
TDocumentCompte ConstruitLettresRappel(const TDemandeRappels &d, const TRappelsAnnee &rappels)
{
    TDocumentCompte doc;
    doc.NomRapport = QStringLiteral("Document de rappel");
    doc.Modele = d.Vue == TVueStatistique::Eleve ? QStringLiteral("DocFraisGlobal")
                                                 : QStringLiteral("DocumentFraisVirement");
    doc.Logo = true;
    if (d.Entrees.isEmpty()) {
        doc.Message = kStatAucunElevePourImpression;
        return doc;
    }
    TEcole &ecole = *d.Ecole;
    // The provision dates are read once for the year and serve twice, for the levels and for the
    // dates in the letters; the other views don't need them.
    const QHash<int, TDatesProvision> dates = d.Vue == TVueStatistique::Provision
                                                  ? LitDatesProvision(ecole.AnneeScolaire)
                                                  : QHash<int, TDatesProvision>();
    // One letter text for the run: every entry must be at one level.
    QList<int> niveaux;
    for (const TEntreeStatistique &e : d.Entrees)
        niveaux << NiveauRappel(d.Vue, e, rappels, dates);
    // Each entry is compared with the first, which is enough to prove that all are equal.
    // Instalment entries have no level, so their last reminder dates must match instead; entries
    // never reminded share the default date and go together.
    bool meme = true;
    for (int i = 1; i < d.Entrees.size(); ++i) {
        if (d.Vue == TVueStatistique::Etalement)
            meme = meme &&
                   RsDateEtalement(d.Entrees[i], d.Etalement) == RsDateEtalement(d.Entrees[0], d.Etalement);
        else
            meme = meme && niveaux[i] == niveaux[0];
    }
    if (!meme) {
        doc.Message = kStatNiveauxDifferents;
        return doc;
    }
    // The text is loaded once, with the level of the first entry, which the test above has shown
    // to be that of the others. Without a loader the letter is empty and the values are still
    // built.
    const TLettreApprovisionnement lettre =
        d.ChargeLettre ? d.ChargeLettre(LettreRappelStockee(d.Vue, niveaux[0])) : TLettreApprovisionnement();
    doc.Rtf.append(lettre.Contenu);

    for (const TEntreeStatistique &e : d.Entrees) {
        TEleve &eleve = *e.Eleve;
        // The reference is valid until the next AjouteEleve, which may move the nodes, so each
        // letter is completed within its own pass.
        TNoeudDocumentCompte &n = doc.AjouteEleve(eleve.Classe ? eleve.Classe->GetLibelle() : QString());
        // An adaptive fee without an attribution has no letter dates, and its amount comes from
        // the pupil's items. Any other entry of the Frais and Positif views must have an
        // attribution, since its dates are read through it below.
        const bool adaptatif = e.Frais && e.Frais->TYPE_FRAIS == kFraisAdaptatif && !e.Attribution;
        RsValeursEleve(n, eleve, d, lettre.Adresse, !adaptatif);
        // The amount for the boxes of the transfer form. Each view sets it in its own way before
        // the common call after the switch.
        Currency cases;
        switch (d.Vue) {
        case TVueStatistique::Frais:
        case TVueStatistique::Positif:
            SetCommunication(n, CommunicationFrais(e.Frais->Id, eleve.ELEVE_ID));
            if (adaptatif) {
                const Currency du = ecole.GetFraisItemsEleves()->TotalAmount(e.Frais->Id, eleve.ELEVE_ID,
                                                                             e.Frais->TYPE_ADAPTATIF);
                // Items worth 40 with 15 already paid put 25 in the letter and in the boxes.
                cases = du - ecole.GetPaiementsEleves()->TotalPaid(e.Frais, eleve.ELEVE_ID);
                SetNodeValue(n, QStringLiteral("LibelleFrais"), e.Frais->LIBELLE);
                SetNodeValue(n, QStringLiteral("Frais"), e.Frais->LIBELLE);
                SetNodeValue(n, QStringLiteral("MontantFrais"), RsEuros(du));
                SetNodeValue(n, QStringLiteral("MontantRestantAPayer"), RsEuros(cases));
                SetNodeValue(n, QStringLiteral("MontantRestant"), RsChiffre(cases));
            } else {
                cases = RsValeursFrais(ecole, n, eleve, *e.Frais);
                RsDatesRappel(n, e.Attribution->DATE_RAPPEL1, e.Attribution->DATE_RAPPEL2,
                              e.Attribution->DATE_RAPPEL3, d.Aujourdhui, d.DelaiJours);
            }
            break;
        case TVueStatistique::Etalement: {
            SetCommunication(n, CommunicationFrais(e.Frais->Id, eleve.ELEVE_ID));
            // The returned amount is dropped on purpose: it concerns the whole fee, while the
            // boxes must show what remains of this instalment, computed next from the total paid
            // on the fee.
            RsValeursFrais(ecole, n, eleve, *e.Frais);
            const Currency paye = ecole.GetPaiementsEleves()->TotalPaid(e.Frais, eleve.ELEVE_ID);
            cases = e.Frais->InstalmentRemaining(d.Etalement, paye);
            SetNodeValue(n, QStringLiteral("NoVersement"),
                         QString::number(d.Etalement) + QStringLiteral("e versement"));
            SetNodeValue(n, QStringLiteral("MontantVersement"), RsEuros(cases));
            SetNodeValue(n, QStringLiteral("DateVersement"),
                         FormatDateShort(e.Frais->InstalmentDate(d.Etalement)));
            const TDateTime rappel = RsDateEtalement(e, d.Etalement);
            // A first instalment reminder has no earlier date, so the field is left unset rather
            // than printed as an empty date.
            if (!rappel.IsZero())
                SetNodeValue(n, QStringLiteral("DateDernierRappel"), FormatDateShort(rappel));
            break;
        }
        case TVueStatistique::Provision: {
            SetCommunication(n, CommunicationCode(kCodeCommunicationProvision, eleve.ELEVE_ID));
            cases = eleve.GetProvisionRestante();
            SetNodeValue(n, QStringLiteral("LibelleFrais"), QStringLiteral("Provision des frais scolaires"));
            // Each of these names can appear in a letter text, and for the provision they all
            // stand for the same remaining amount.
            for (const char *nom : {"MontantFrais", "Montant impayer du frais", "MontantRestantAPayer",
                                    "Montant total des frais impayés"})
                SetNodeValue(n, QString::fromUtf8(nom), RsEuros(cases));
            SetNodeValue(n, QStringLiteral("MontantRestant"), RsChiffre(cases));
            const TDatesProvision p = dates.value(eleve.ELEVE_ID);
            RsDatesRappel(n, p[0], p[1], p[2], d.Aujourdhui, d.DelaiJours);
            break;
        }
        case TVueStatistique::Eleve: {
            // Adding the year to the provision's code keeps the global statement's payments apart
            // from provision payments and from those of other years: 2019 adds 19.
            SetCommunication(n, CommunicationCode(kCodeCommunicationProvision + ecole.AnneeScolaire - 2000,
                                                  eleve.ELEVE_ID));
            // The text keeps the sign of the balance, while the boxes and MontantRestant take the
            // amount without it.
            const Currency solde = eleve.GetSoldeFrais();
            cases = RsAbs(solde);
            SetNodeValue(n, QStringLiteral("Montant total des frais impayés"), RsEuros(solde));
            SetNodeValue(n, QStringLiteral("MontantRestant"), RsChiffre(cases));
            RsReleveGlobal(ecole, n, eleve);
            break;
        }
        }
        // Called after the switch so that the boxes of every letter are filled from the amount its
        // view settled on.
        SetAmountBoxesOnReportNode(QStringLiteral("EURO"), cases, n);
    }
    SetBulletinVirement(doc.Variables, d.Entete);
    // The account every letter names, adaptive fees' included.
    SetNodeValue(doc.Variables, QStringLiteral("CompteVirementEcole"), d.Entete.CompteVirement);
    SetEnteteEcole(doc.Variables, d.Entete);
    SetNodeValue(doc.Variables, QStringLiteral("DateJour"), FormatDateLong(d.Aujourdhui));
    return doc;
}

// The Positif and Eleve views can print letters, but leave no trace of them: EnregistreRappels
// returns at once for these two.
bool VueEnregistreRappels(TVueStatistique vue)
{
    return vue == TVueStatistique::Frais || vue == TVueStatistique::Etalement ||
           vue == TVueStatistique::Provision;
}

namespace {

// The pupil's INFO_ELEVE_ANNEE row gets the date, made when missing; the
// date must still be empty as read, else another workstation recorded it
// meanwhile and the whole recording is refused.
void RsEcritDateProvision(int eleveId, int annee, int numero, TDateTime date)
{
    // `numero` becomes part of the column name: 2 writes DATE_RAPPEL2_PROVISION, so it must be 1,
    // 2 or 3. The empty QDateTime is the expected old value. The caller holds the transaction, so
    // a refusal for one pupil also undoes the pupils written before.
    MajConditionneeOuAjout(QStringLiteral("INFO_ELEVE_ANNEE"),
                           {{QStringLiteral("ELEVE_ID"), eleveId}, {QStringLiteral("ANNEE_SCOLAIRE"), annee}},
                           {{QStringLiteral("DATE_RAPPEL%1_PROVISION").arg(numero),
                             QStringLiteral("Date rappel %1").arg(numero), QDateTime(), date.ToDateTime()}});
}

} // namespace

// Records one reminder for each entry, all or none, and then updates the displayed nodes.
// `maintenant` is kept whole for fee reminders, while instalment and provision dates take the day
// alone. `etalement` matters only for the instalment view. Errors are passed on to the caller
// after the objects in memory have been put back in order.
void EnregistreRappels(TEcole &ecole, TVueStatistique vue, const QList<TEntreeStatistique> &entrees,
                       int etalement, TRappelsAnnee &rappels, TDateTime maintenant)
{
    if (!VueEnregistreRappels(vue) || entrees.isEmpty())
        return;
    // The whole part of the value is the day and the fraction is the time, so 45000.75 becomes
    // 45000.
    const TDateTime aujourdhui = TDateTime(std::floor(maintenant.Value()));
    switch (vue) {
    case TVueStatistique::Frais: {
        TAllFraisRappel &c = rappels.Collection();
        try {
            TSaveTransaction tx;
            tx.Track(c);
            for (const TEntreeStatistique &e : entrees) {
                auto *r = new TFraisRappel;
                // Adaptive entries may have no attribution and then must have the fee itself; the
                // id is taken from whichever is there.
                r->FRAIS_ID = e.Frais ? e.Frais->Id : e.Attribution->FRAIS_ID;
                r->ELEVE_ID = e.Eleve->ELEVE_ID;
                r->DATE_RAPPEL = maintenant;
                r->TYPE_RAPPEL = kTypeRappelStatistiques;
                r->USER_ID = CurrentUser.ConnexionId;
                c.Add(r);
            }
            // Save reports failure by returning false, so it is turned into an exception here:
            // otherwise the code would go on to Commit.
            if (!c.Save())
                throw Exception(QStringLiteral("Les rappels n'ont pas pu être enregistrés."));
            tx.Commit();
        } catch (...) {
            // The new reminders were added to the shared collection before saving. Reloading after
            // a failure keeps them from being counted in later levels as if they had been sent.
            rappels.Recharge();
            throw;
        }
        // Reloaded after success too, so that the columns of each node are filled from the stored
        // reminders.
        rappels.Recharge();
        for (const TEntreeStatistique &e : entrees)
            RemplitColonnesRappel(*e.Noeud, rappels);
        return;
    }
    case TVueStatistique::Etalement: {
        // Checked before the subtraction below: an instalment of 0 would otherwise become a huge
        // unsigned index.
        if (etalement < 1 || etalement > kEtalementsMax)
            return;
        const auto k = static_cast<std::size_t>(etalement - 1);
        TFraisEleves2 &rows = *ecole.GetFraisEleves();
        QList<QPair<TFraisEleve2 *, QPair<TDateTime, TObjectState>>> avant;
        try {
            TSaveTransaction tx;
            tx.Track(rows);
            for (const TEntreeStatistique &e : entrees) {
                // The old date and object state are noted before the assignment, since the
                // attributions are live objects shared with the rest of the program. The catch
                // block puts both back, so that a failed save doesn't leave a date on screen or a
                // row marked as changed.
                avant.append({e.Attribution, {e.Attribution->RAPPEL_ETALER[k], e.Attribution->State}});
                e.Attribution->RAPPEL_ETALER[k] = aujourdhui;
                rows.Add(e.Attribution);
            }
            if (!rows.Save())
                throw Exception(QStringLiteral("Les dates de rappel n'ont pas pu être enregistrées."));
            tx.Commit();
        } catch (...) {
            for (const auto &[a, v] : avant) {
                a->RAPPEL_ETALER[k] = v.first;
                a->State = v.second;
            }
            throw;
        }
        // The instalment view shows its date in the first reminder column, whatever the number of
        // the instalment.
        for (const TEntreeStatistique &e : entrees)
            e.Noeud->Textes[ColStatRappel1] = TexteDateStatistique(aujourdhui);
        return;
    }
    case TVueStatistique::Provision: {
        // This branch writes its rows directly instead of saving a collection, so the right is
        // checked here, before anything is read or written.
        ExigeDroit(TDroitEcriture{.Module = ModuleDroit::FraisScolaire});
        QHash<int, TDatesProvision> dates = LitDatesProvision(ecole.AnneeScolaire);
        // Holds the dates as they will be once committed. The nodes are filled from it afterwards,
        // so an exception in the loop leaves the display unchanged.
        QHash<int, TDatesProvision> apres;
        {
            TSaveTransaction tx;
            for (const TEntreeStatistique &e : entrees) {
                const int id = e.Eleve->ELEVE_ID;
                // A pupil with no stored dates gets an entry with three empty ones here, and so
                // receives the first date below.
                TDatesProvision &p = dates[id];
                // The rule's three tests in their order, each on the dates
                // as the previous ones left them.
                if (p[2].IsZero() && !p[1].IsZero()) {
                    p[2] = aujourdhui;
                    RsEcritDateProvision(id, ecole.AnneeScolaire, 3, aujourdhui);
                }
                if (p[1].IsZero() && !p[0].IsZero()) {
                    p[1] = aujourdhui;
                    RsEcritDateProvision(id, ecole.AnneeScolaire, 2, aujourdhui);
                }
                if (p[0].IsZero()) {
                    p[0] = aujourdhui;
                    RsEcritDateProvision(id, ecole.AnneeScolaire, 1, aujourdhui);
                }
                apres.insert(id, p);
            }
            tx.Commit();
        }
        for (const TEntreeStatistique &e : entrees) {
            const TDatesProvision p = apres.value(e.Eleve->ELEVE_ID);
            for (int k = 0; k < 3; ++k)
                e.Noeud->Textes[ColStatRappel1 + k] = TexteDateStatistique(p[static_cast<std::size_t>(k)]);
        }
        return;
    }
    default:
        return;
    }
}

// Builds the list from the checked nodes, grouped by class when `kind` is 1 and by pupil when it
// is 2. FLG_PROVIS decides the source: without it, each fee is a heading with its balances; with
// it, the remaining provision of each pupil is listed.
TDocumentCompte ConstruitListeImpayes(TEcole &ecole, const TStatistiquePaiement &s, int kind,
                                      const TEnteteDocuments &entete, TDateTime maintenant)
{
    TDocumentCompte doc;
    doc.NomRapport = QStringLiteral("Liste des impayés");
    doc.Modele = kind == 1 ? QStringLiteral("DocListeImpayerParClasseFrais")
                           : QStringLiteral("DocListeImpayerParEleveFrais");
    doc.Logo = true;
    // Finds an existing group so that pupils of one fee or class come together even if their nodes
    // are not adjacent. The pointer leads into the vector and is lost when that vector grows, so
    // groups are looked up again for each node.
    auto enfantNomme = [](std::vector<TNoeudDocumentCompte> &v,
                          const QString &texte) -> TNoeudDocumentCompte * {
        // The last one of that text.
        for (auto it = v.rbegin(); it != v.rend(); ++it)
            if (it->Texte == texte)
                return &*it;
        return nullptr;
    };
    auto eleveNoeud = [](TNoeudDocumentCompte &parent, const QString &nom, const QString &eleve,
                         Currency montant, const QString &classe) {
        TNoeudDocumentCompte &p = parent.Ajoute(nom);
        SetNodeValue(p, QStringLiteral("ELEVE"), eleve);
        SetNodeValue(p, QStringLiteral("MONTANT"), RsEuros(montant));
        SetNodeValue(p, QStringLiteral("CLASSE"), classe);
    };
    TAllFrais &frais = *ecole.GetAllFrais();
    if (!GlobalParams.FLG_PROVIS) {
        for (const TNoeudStatistique *n : s.Coches()) {
            // Only nodes that carry an attribution can be listed by fee; other checked nodes are
            // passed over without a message.
            if (!n->Attribution)
                continue;
            TEleve *e = ecole.GetEleveById(n->Attribution->ELEVE_ID);
            const TFrais *f = frais.FindById(n->Attribution->FRAIS_ID);
            if (!e || f->IsEmptyFee())
                continue;
            TNoeudDocumentCompte *fn = enfantNomme(doc.Eleves, f->LIBELLE);
            if (!fn) {
                fn = &doc.AjouteEleve(f->LIBELLE);
                SetNodeValue(*fn, QStringLiteral("FRAIS"), f->LIBELLE);
            }
            const QString classe = e->Classe ? e->Classe->GetLibelle() : QString();
            TNoeudDocumentCompte *parent = fn;
            // By class, the tree has three levels: fee, class, pupil. By pupil, the pupils hang
            // directly under the fee.
            if (kind == 1) {
                parent = enfantNomme(fn->Enfants, classe);
                if (!parent) {
                    parent = &fn->Ajoute(classe);
                    SetNodeValue(*parent, QStringLiteral("CLASSE"), classe);
                }
            }
            const Currency solde = ecole.GetPaiementsEleves()->Balance(*f, e->ELEVE_ID, frais);
            eleveNoeud(*parent, e->GetNomPrenom(), e->GetNomPrenom(), RsAbs(solde), classe);
        }
    } else {
        // Can be kept from one pass to the next because, when grouping by pupil, it is the only
        // top node ever added, so the vector doesn't grow after it.
        TNoeudDocumentCompte *tous = nullptr;
        for (const TNoeudStatistique *n : s.Coches()) {
            // In provision mode the class heading comes from the parent node, so a checked node
            // must have a pupil and a parent with a class. This leaves out the class nodes
            // themselves.
            if (!n->Eleve || !n->Parent || !n->Parent->Classe)
                continue;
            TEleve &e = *n->Eleve;
            const QString classe = e.Classe ? e.Classe->GetLibelle() : QString();
            // The printed name differs from the node's text: "Dupont" and "Marie" give " DUPONT
            // Marie", with a leading space.
            const QString nom = QLatin1Char(' ') + e.NOM.toUpper() + QLatin1Char(' ') + e.PRENOM;
            TNoeudDocumentCompte *parent = nullptr;
            if (kind == 2) {
                if (!tous) {
                    tous = &doc.AjouteEleve(e.GetNomPrenom());
                    SetNodeValue(*tous, QStringLiteral("FRAIS"),
                                 QStringLiteral("Liste des impayés par élèves"));
                }
                parent = tous;
            } else {
                const QString cle = n->Parent->Classe->GetLibelle();
                TNoeudDocumentCompte *top = enfantNomme(doc.Eleves, cle);
                if (!top) {
                    top = &doc.AjouteEleve(cle);
                    SetNodeValue(*top, QStringLiteral("FRAIS"),
                                 QStringLiteral("Liste des impayés par classe"));
                    // Each class heading gets one child of the same name as soon as it is made,
                    // and the pupils go under that child. This keeps the three levels of the fee
                    // lists and is what makes the call to front() valid.
                    SetNodeValue(top->Ajoute(cle), QStringLiteral("CLASSE"), cle);
                }
                parent = &top->Enfants.front();
            }
            eleveNoeud(*parent, e.GetNomPrenom(), nom, e.GetProvisionRestante(), classe);
        }
    }
    std::erase_if(doc.Eleves, [](const TNoeudDocumentCompte &n) { return n.Enfants.empty(); });
    // Reached when no checked node could be used. The variables are still filled in, so the caller
    // has to test Message, not whether the document looks empty.
    if (doc.Eleves.empty())
        doc.Message = kStatAucunElevePourImpression;
    SetNodeValue(doc.Variables, QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
    SetNodeValue(doc.Variables, QStringLiteral("NomEcole"), entete.NomEcole);
    SetNodeValue(doc.Variables, QStringLiteral("DateDocument"),
                 FormatDateLong(maintenant) + QStringLiteral(" - ") + FormatTimeShort(maintenant));
    return doc;
}
