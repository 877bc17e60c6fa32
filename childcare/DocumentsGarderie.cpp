/*
 * Builds the printed papers of the childcare account: the top-up letter, the statement, the
 * invoice and the quarterly attendance form, plus built-in layouts to print them with. The
 * Construit functions fill a TDocumentCompte with named text values, some on nodes and some shared
 * in Variables, and put the layout's name in Modele. ModeleDocumentGarderie turns such a name into
 * a layout whose bracketed fields must match the names the builders set. The three account
 * builders return early with a Message when no pupil is left to print. The attendance form has one
 * document per site and draws its calendar through TrimestreOne and RemplitCalendrierOne.
 */
#include "childcare/DocumentsGarderie.h"

#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/Class_TypeGarderie.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentLayout.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"

#include <algorithm>

namespace {

// A default Currency is zero, so the comparison tests the sign: -12.50 gives 12.50, and zero comes
// back unchanged.
Currency DocsGarderieAbs(Currency c)
{
    return c < Currency() ? -c : c;
}

// The wizard gives days: a presence recorded at any time of the last day belongs to it.
TDateTime DocsGarderieFinJour(TDateTime jour)
{
    // The time part of jour is dropped first, so calling this on a value that already carries an
    // hour still ends at 23:59:59.999 of the same day.
    const QDate d = jour.ToDate();
    return TDateTime::EncodeDateTime(d.year(), d.month(), d.day(), 23, 59, 59, 999);
}

// The counterpart of DocsGarderieFinJour: it drops the time, so a period starts at midnight even
// when the caller passes a moment later in the day.
TDateTime DocsGarderieDebutJour(TDateTime jour)
{
    return TDateTime::FromDate(jour.ToDate());
}

// A pupil without a class gives an empty text, so the builders can print the class without testing
// the pointer themselves.
QString DocsGarderieClasse(const TEleve &eleve)
{
    return eleve.Classe ? eleve.Classe->GetLibelle() : QString();
}

// The school as the letters print it, with the childcare account (the
// meal account's settings) on the transfer form.
TEnteteDocuments DocsGarderieEntete()
{
    // The general heading is read first and its six transfer fields are then replaced. The order
    // matters: reading it afterwards would bring back the account it holds by default.
    TEnteteDocuments entete = LitEnteteDocuments();
    entete.CompteVirement = GlobalParams.REPA_COMPT;
    entete.BicVirement = GlobalParams.REPA_BIC;
    entete.NomVirement = GlobalParams.REPA_ECOLE;
    entete.AdresseVirement = GlobalParams.REPA_ADRES;
    entete.CPVirement = GlobalParams.REPA_CP;
    entete.LocaliteVirement = GlobalParams.REPA_LOCAL;
    return entete;
}

// The heading of the statement and the invoice: the official name and the
// street alone.
void DocsGarderieEcoleOfficielle(QStringList &v, const TEnteteDocuments &entete)
{
    SetNodeValue(v, QStringLiteral("NomEcole"), entete.NomOfficiel);
    SetNodeValue(v, QStringLiteral("AdresseEcole"), entete.AdresseEcole);
    SetNodeValue(v, QStringLiteral("CPEcole"), entete.CPEcole);
    SetNodeValue(v, QStringLiteral("LocaliteEcole"), entete.LocaliteEcole);
    SetNodeValue(v, QStringLiteral("TelephoneEcole"), entete.TelephoneEcole);
}

// Adds one line to the account section of the invoice. The amount is printed with the sign it is
// given, so the caller passes charges already negated. IsTotal is set on the closing line alone
// and stays absent elsewhere, and DateGarderie is written empty because these lines cover a span,
// not a day.
void DocsGarderieLigneCompte(TNoeudDocumentCompte &compte, const QString &texte, const QString &libelle,
                             Currency montant, bool total = false)
{
    TNoeudDocumentCompte &l = compte.Ajoute(texte);
    SetNodeValue(l, QStringLiteral("LibelleGarderie"), libelle);
    SetNodeValue(l, QStringLiteral("DateGarderie"), QString());
    SetNodeValue(l, QStringLiteral("Total"), FormatAmount2Dec(montant));
    if (total)
        SetNodeValue(l, QStringLiteral("IsTotal"), QStringLiteral("1"));
}

// Indexed by month number minus one. The accented names are narrow literals, so they are read back
// with QString::fromUtf8.
const char *const kDocsGarderieMois[] = {"Janvier",   "Février", "Mars",     "Avril",
                                         "Mai",       "Juin",    "Juillet",  "Août",
                                         "Septembre", "Octobre", "Novembre", "Décembre"};
// Monday to Friday only: the calendar has no weekend columns, and a column's weekday is found with
// (column - 1) % 5.
const char *const kDocsGarderieJours[] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi"};
// Five weeks of five weekdays. This is enough for any month: one of 31 days starting on a Friday
// puts that Friday in column 5 and its last weekday, the 29th, in column 25.
constexpr int kDocsGarderieColonnesOne = 25;

} // namespace

QStringList RapportsCompteGarderie()
{
    return {QStringLiteral("Document d'approvisionnement du compte garderie"),
            QStringLiteral("Relevé des garderies"), QStringLiteral("Facture des garderies"),
            QStringLiteral("Document ONE")};
}

// Compares dates without their times, so two moments of the same day give the single-day wording
// instead of a range from a day to itself.
QString TextePeriodeGarderie(TDateTime debut, TDateTime fin)
{
    if (debut.ToDate() == fin.ToDate())
        return QStringLiteral("du ") + FormatDateLong2(debut);
    return QStringLiteral("du ") + FormatDateLong2(debut) + QStringLiteral(" au ") + FormatDateLong2(fin);
}

// Makes one letter per pupil, with the balance, the limits and the payment reference. An empty
// list, or one holding only null pointers, ends with the same message. The texts that are equal
// for every pupil are formatted once before the loop.
TDocumentCompte ConstruitApprovisionnementGarderie(TEcole &ecole, const QList<TEleve *> &eleves,
                                                   const TDocUsers &docs, TDateTime aujourdhui)
{
    TDocumentCompte document;
    document.NomRapport = QStringLiteral("Document de réapprovisionnement de compte");
    document.Modele = QStringLiteral("DocRepasApprovisionement");
    document.Logo = true;
    if (eleves.isEmpty()) {
        document.Message = kAucunEleveGarderie;
        return document;
    }
    // The user document is looked up even when PRJ_DOCUSE is off, because its Adresse switch is
    // still needed below. Only when the setting is on does a missing document stop the letter;
    // otherwise lettre may be null from here on.
    const TDocUser *lettre = docs.FindById(kDocUserApprovisionnementGarderie);
    if (GlobalParams.PRJ_DOCUSE) {
        if (!lettre) {
            document.Message = QStringLiteral("Le modèle de document %1 est introuvable.")
                                   .arg(kDocUserApprovisionnementGarderie);
            return document;
        }
        // The text is added once for the whole document, not per pupil; the built-in layout refers
        // to it as rich text 0.
        document.Rtf << lettre->GetContent();
    }
    // The address block follows the childcare letter's own switch, whether
    // its text is used or not; without the document the address prints.
    const bool coordonnees = lettre ? lettre->Adresse : true;
    const QString decouvert = FormatMonnaie(Currency::FromDouble(GlobalParams.REPA_LIMIT));
    const QString seuil = FormatMonnaie(Currency::FromDouble(GlobalParams.REPA_ALERT));
    const QString jour = FormatDateShort(aujourdhui);
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        TNoeudDocumentCompte &n = document.AjouteEleve(DocsGarderieClasse(*eleve));
        const tAdresseEleve adresse = eleve->GetAdresse();
        SetNodeValue(n, QStringLiteral("Classe"), DocsGarderieClasse(*eleve));
        SetNodeValue(n, QStringLiteral("Nom"), eleve->NOM.toUpper());
        SetNodeValue(n, QStringLiteral("Prenom"), eleve->PRENOM);
        // This comes before the addressee's names are written, so those names from the address
        // record have the last word. The built-in layout also prints AdresseResponsable,
        // CPResponsable, LocaliteResponsable and PaysResponsable, which nothing else in this
        // function sets.
        SetDestinataire(n, *eleve);
        // The letter goes to the address record's addressee.
        SetNodeValue(n, QStringLiteral("PrenomResponsable"), adresse.PrenomDestinataire);
        SetNodeValue(n, QStringLiteral("NomResponsable"), adresse.NomDestinataire);
        SetNodeValue(n, QStringLiteral("Adresse"), adresse.ADRESSE + QLatin1Char(' ') + adresse.NUMERO);
        SetNodeValue(n, QStringLiteral("CodePostal"), adresse.CODE_POSTAL);
        SetNodeValue(n, QStringLiteral("Localite"), adresse.LOCALITE);
        SetNodeValue(n, QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
        SetNodeValue(n, QStringLiteral("Sexe"), eleve->GetInfo().SEXE_TYPE);
        SetNodeValue(n, QStringLiteral("DateJour"), jour);
        SetNodeValue(n, QStringLiteral("DecouvertAutorise"), decouvert);
        SetNodeValue(n, QStringLiteral("SeuilAlerte"), seuil);
        SetNodeValue(n, QStringLiteral("SoldeRepas"), TexteMontantCases(eleve->GetSoldeGarderie()));
        // The reference is made from the childcare code and the pupil's id, so it differs per
        // pupil and tells a childcare payment from others. The invoice calls it with the same two
        // values, so both papers quote the same reference.
        const QString communication = GetCommunicationStructuree(kCodeCommunicationGarderie, eleve->ELEVE_ID);
        SetNodeValue(n, QStringLiteral("CommunicationStructuree"), communication);
        SetNodeValue(n, QStringLiteral("CompteBancaireEcole"), GlobalParams.REPA_COMPT);
        SetNodeValue(n, QStringLiteral("COORDONNEE"),
                     coordonnees ? QStringLiteral("1") : QStringLiteral("0"));
        // The same reference again, this time spread over the boxes of the transfer form. The
        // COMMUNICATION prefix must stay equal to the one given to Boxes in
        // ModeleDocumentGarderie.
        SetCharacterValues(QStringLiteral("COMMUNICATION"), communication, n);
    }
    // The first test only catches an empty list. This one catches a list in which every entry was
    // null and skipped.
    if (document.Vide()) {
        document.Message = kAucunEleveGarderie;
        return document;
    }
    const TEnteteDocuments entete = DocsGarderieEntete();
    SetEnteteEcole(document.Variables, entete);
    SetNodeValue(document.Variables, QStringLiteral("DateJour"), jour);
    SetBulletinVirement(document.Variables, entete);
    return document;
}

// Lists each presence of the period under its pupil, with kind, date, hours and amount. Pupils
// without childcare data or without presences are left out, and the heading is filled only once at
// least one pupil remains.
TDocumentCompte ConstruitReleveGarderie(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut,
                                        TDateTime fin, TDateTime aujourdhui)
{
    TDocumentCompte document;
    document.NomRapport = QStringLiteral("Détail des garderies du ") + FormatDateLong2(debut) +
                          QStringLiteral(" au ") + FormatDateLong2(fin);
    document.Modele = QStringLiteral("DetailGarderie");
    QList<TGarderieEleve *> presences;
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        TGarderiesEleve *garderies = eleve->GetGarderies();
        if (!garderies)
            continue;
        // One list serves all the pupils, so the isEmpty test below relies on PresencesBetween
        // replacing its content on each call. Both bounds are widened to whole days, which keeps a
        // presence at 17:30 on the last day.
        garderies->PresencesBetween(presences, DocsGarderieDebutJour(debut), DocsGarderieFinJour(fin));
        // A pupil without presences in the period gets no empty page.
        if (presences.isEmpty())
            continue;
        TNoeudDocumentCompte &n = document.AjouteEleve(eleve->GetNomPrenom());
        SetNodeValue(n, QStringLiteral("nomeleve"), eleve->GetNomMajuscule());
        SetNodeValue(n, QStringLiteral("prenomeleve"), eleve->PRENOM);
        SetNodeValue(n, QStringLiteral("Classe"), DocsGarderieClasse(*eleve));
        for (const TGarderieEleve *p : presences) {
            // Named after the presence's own id, so two presences of the same kind on the same day
            // stay two separate lines.
            TNoeudDocumentCompte &l = n.Ajoute(QString::number(p->Id));
            SetNodeValue(l, QStringLiteral("LibelleGarderie"), TypeFamilleGarderieLabel(p->TypeGarderie));
            SetNodeValue(l, QStringLiteral("DateGarderie"), FormatDayMonth(p->DATE_RELEVE));
            SetNodeValue(l, QStringLiteral("HeureDebut"), FormatTimeShort(p->HEURE_ENTREE));
            SetNodeValue(l, QStringLiteral("HeureFin"), FormatTimeShort(p->HEURE_SORTIE));
            SetNodeValue(l, QStringLiteral("Montant"), FormatAmount(p->MONTANT));
        }
    }
    if (document.Vide()) {
        document.Message = kAucuneInformationGarderie;
        document.MessageSimple = true;
        return document;
    }
    QStringList &v = document.Variables;
    DocsGarderieEcoleOfficielle(v, DocsGarderieEntete());
    SetNodeValue(v, QStringLiteral("DateJour"), FormatDateFull(aujourdhui));
    SetNodeValue(v, QStringLiteral("DateDebut"), FormatDateFull(debut));
    SetNodeValue(v, QStringLiteral("DateFin"), FormatDateFull(fin));
    SetNodeValue(v, QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
    // A single day keeps this first wording. For a longer period the text is rebuilt with the
    // shorter day-and-month form for the start, unlike TextePeriodeGarderie, which writes both
    // dates in the long form.
    QString mois = QStringLiteral("du ") + FormatDateLong2(debut);
    if (debut.ToDate() != fin.ToDate())
        mois =
            QStringLiteral("du ") + FormatDayMonthLong(debut) + QStringLiteral(" au ") + FormatDateLong2(fin);
    SetNodeValue(v, QStringLiteral("MoisReleve"), mois);
    return document;
}

// Prints two sections per pupil: the period's presences grouped by kind, then the account with
// payments, refunds, transfers, earlier presences, the period and the resulting balance. Presences
// are limited to dates, while the payment totals are asked for by pupil id alone and so do not
// follow debut and fin.
TDocumentCompte ConstruitFactureGarderie(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut,
                                         TDateTime fin, TDateTime aujourdhui)
{
    TDocumentCompte document;
    document.NomRapport = QStringLiteral("Facture des garderies du ") + FormatDateLong2(debut) +
                          QStringLiteral(" au ") + FormatDateLong2(fin);
    document.Modele = QStringLiteral("FactureVirement2");
    const QString periode = TextePeriodeGarderie(debut, fin);
    const TGarderiesPaiements *paiements = ecole.GetGarderies()->GetPaiements();
    const TDateTime rentree = DocsGarderieDebutJour(ecole.GetDateDebutAnnee());
    // One millisecond before the period, as a fraction of a day of 86,400,000 ms. For a period
    // starting on 1 October this is 30 September at 23:59:59.999, so the earlier presences and the
    // period's own meet without a gap and no presence is counted in both.
    const TDateTime veille = DocsGarderieDebutJour(debut) - 1.0 / 86400000.0;
    const QString jour = FormatDateShort(aujourdhui);
    QList<TGarderieEleve *> presences;
    QList<TGarderieEleve *> anterieures;
    QList<TGarderieEleve *> duType;
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        TGarderiesEleve *garderies = eleve->GetGarderies();
        if (!garderies)
            continue;
        const int id = eleve->ELEVE_ID;
        // One call gives both results: the sum is returned and the presences themselves are left
        // in the list, which is split by kind further down.
        const Currency periodeTotal =
            garderies->PresencesBetween(presences, DocsGarderieDebutJour(debut), DocsGarderieFinJour(fin));
        const Currency paye = paiements->TotalPaid(id);
        // Either amount is enough for an invoice: a family that has paid but had no childcare in
        // the period still receives its account situation.
        if (periodeTotal == Currency() && paye == Currency())
            continue;

        TNoeudDocumentCompte &n = document.AjouteEleve(eleve->GetNomPrenom());
        const tAdresseEleve adresse = eleve->GetAdresse();
        SetNodeValue(n, QStringLiteral("Classe"), DocsGarderieClasse(*eleve));
        SetNodeValue(n, QStringLiteral("Nom"), eleve->GetNomMajuscule());
        SetNodeValue(n, QStringLiteral("Prenom"), eleve->PRENOM);
        SetNodeValue(n, QStringLiteral("PrenomResponsable"), adresse.PrenomDestinataire);
        SetNodeValue(n, QStringLiteral("NomResponsable"), adresse.NomDestinataire);
        SetNodeValue(n, QStringLiteral("AdresseResponsable"),
                     adresse.ADRESSE + QLatin1Char(' ') + adresse.NUMERO);
        SetNodeValue(n, QStringLiteral("CPResponsable"), adresse.CODE_POSTAL);
        SetNodeValue(n, QStringLiteral("LocaliteResponsable"), adresse.LOCALITE);
        SetNodeValue(n, QStringLiteral("PaysResponsable"), adresse.LIBELLE_PAYS);
        SetNodeValue(n, QStringLiteral("DateJour"), jour);
        SetCommunication(n, GetCommunicationStructuree(kCodeCommunicationGarderie, id));
        SetNodeValue(n, QStringLiteral("CompteBancaireEcole"), GlobalParams.REPA_COMPT);

        TNoeudDocumentCompte &rubrique = n.Ajoute(QStringLiteral("Garderies"));
        SetNodeValue(rubrique, QStringLiteral("TitreRubrique"),
                     QStringLiteral("Récapitulatif des garderies ") + periode);
        SetNodeValue(rubrique, QStringLiteral("NumRubrique"), QStringLiteral("1"));
        SetNodeValue(rubrique, QStringLiteral("TitreQte"), QStringLiteral("Quantité"));
        // Presences that add up to zero are not itemised; they lead to the "Néant" line below.
        if (periodeTotal > Currency()) {
            // Walks the kinds by number, so it needs kGarderieIndefinie to kGarderieMidi to stay
            // consecutive. A new kind numbered outside that range would count in the period's
            // total without having a line here.
            for (int type = kGarderieIndefinie; type <= kGarderieMidi; ++type) {
                const Currency total = TGarderiesEleve::FilterByKind(type, presences, duType);
                if (duType.isEmpty())
                    continue;
                const QString libelle = TypeFamilleGarderieLabel(type);
                TNoeudDocumentCompte &l = rubrique.Ajoute(libelle);
                SetNodeValue(l, QStringLiteral("LibelleGarderie"), libelle);
                SetNodeValue(l, QStringLiteral("Qte"), QString::number(duType.size()));
                SetNodeValue(l, QStringLiteral("Total"), FormatAmount2Dec(total));
            }
        }
        // Keeps the section from printing as a title with nothing under it.
        if (rubrique.Enfants.empty()) {
            TNoeudDocumentCompte &l = rubrique.Ajoute(QStringLiteral("néant"));
            SetNodeValue(l, QStringLiteral("LibelleGarderie"), QStringLiteral("<Néant>"));
            SetNodeValue(l, QStringLiteral("Total"), FormatAmount(Currency()));
        }

        TNoeudDocumentCompte &compte = n.Ajoute(QStringLiteral("Compte"));
        SetNodeValue(compte, QStringLiteral("TitreRubrique"), QStringLiteral("Situation du compte garderie"));
        SetNodeValue(compte, QStringLiteral("NumRubrique"), QStringLiteral("2"));
        QString remarqueTransferts;
        // TotalPaid includes the transfers, so they are taken out of the payments line and shown
        // on a line of their own. With 80 paid in all and transfers of -20, the lines read 100 and
        // -20, which again add up to 80.
        const Currency transferts = paiements->TotalTransfers(id, remarqueTransferts);
        DocsGarderieLigneCompte(compte, QStringLiteral("Paiements"),
                                QStringLiteral("Paiements reçus depuis la rentrée"), paye - transferts);
        QList<TGarderiesPaiement *> mouvements;
        paiements->ListOfPupil(id, mouvements);
        // The refund line depends on a refund row being there, not on the amount, so refunds that
        // add up to zero still show.
        const bool remboursements =
            std::any_of(mouvements.cbegin(), mouvements.cend(),
                        [](const TGarderiesPaiement *p) { return p->FLG_REMBOURSEMENT; });
        const Currency rembourse = paiements->TotalRefunds(id);
        if (remboursements)
            DocsGarderieLigneCompte(compte, QStringLiteral("Remboursement"),
                                    QStringLiteral("Remboursement depuis la rentrée"), rembourse);
        // The remark is never empty once a transfer exists.
        if (!remarqueTransferts.isEmpty())
            DocsGarderieLigneCompte(compte, QStringLiteral("Transferts"), remarqueTransferts, transferts);
        // Stays zero when the period begins on or before the first day of the school year, since
        // nothing can then have been invoiced earlier in that year. Otherwise it covers the first
        // day of the year up to veille, and the line appears when presences exist, even if they
        // cost nothing.
        Currency precedent;
        if (rentree < DocsGarderieDebutJour(debut)) {
            precedent = garderies->PresencesBetween(anterieures, rentree, veille);
            if (!anterieures.isEmpty())
                DocsGarderieLigneCompte(compte, QStringLiteral("Précédent"),
                                        QStringLiteral("Garderies précédement facturées"), -precedent);
        }
        if (periodeTotal != Currency())
            DocsGarderieLigneCompte(compte, QStringLiteral("Période"), QStringLiteral("Garderies ") + periode,
                                    -periodeTotal);
        // The refund is taken off whatever its sign, through its absolute value. Transfers do not
        // appear because paye already holds them. With 100 paid, 30 for the period, 40 before it
        // and 10 refunded, the balance is 20.
        const Currency solde = paye - DocsGarderieAbs(periodeTotal) - precedent - DocsGarderieAbs(rembourse);
        const QString libelleSolde =
            solde == Currency() ? QStringLiteral("Le compte garderie de votre enfant est à zéro")
            : solde > Currency()
                ? QStringLiteral("Le compte garderie de votre enfant présente un solde positif")
                : QStringLiteral("Le compte garderie de votre enfant présente un solde négatif");
        DocsGarderieLigneCompte(compte, QStringLiteral("Solde"), libelleSolde, solde, true);
        // The two flags have different "off" values: IsNegatif is "0", while BulletinVisible is an
        // empty text. A layout testing one cannot reuse the test for the other.
        SetNodeValue(n, QStringLiteral("IsNegatif"),
                     solde < Currency() ? QStringLiteral("1") : QStringLiteral("0"));
        // The transfer form prints only for a family that owes.
        SetNodeValue(n, QStringLiteral("BulletinVisible"),
                     solde < Currency() ? QStringLiteral("1") : QString());
        // The boxes take the amount without its sign, as a transfer form needs. They are filled
        // for a positive balance too; only BulletinVisible tells that the form is not wanted.
        SetAmountBoxesOnReportNode(QStringLiteral("EURO"), DocsGarderieAbs(solde), n);
    }
    if (document.Vide()) {
        document.Message = kAucuneInformationGarderie;
        document.MessageSimple = true;
        return document;
    }
    const TEnteteDocuments entete = DocsGarderieEntete();
    QStringList &v = document.Variables;
    SetBulletinVirement(v, entete);
    DocsGarderieEcoleOfficielle(v, entete);
    SetNodeValue(v, QStringLiteral("DateJour"), FormatDateFull(aujourdhui));
    SetNodeValue(v, QStringLiteral("NomDocument"), QStringLiteral("Facture des garderies"));
    return document;
}

// Gives the first and last day of the calendar quarter holding date, both at midnight.
void TrimestreOne(TDateTime date, TDateTime &premier, TDateTime &dernier)
{
    const QDate d = date.ToDate();
    // The integer division rounds down to the quarter. May gives (5 - 1) / 3 * 3 + 1 = 4, so the
    // quarter starts on 1 April.
    const int mois = (d.month() - 1) / 3 * 3 + 1;
    const QDate debut(d.year(), mois, 1);
    premier = TDateTime::FromDate(debut);
    // Going three months on and one day back finds the last day whatever the month's length: 1
    // April becomes 1 July, then 30 June.
    dernier = TDateTime::FromDate(debut.addMonths(3).addDays(-1));
}

// Fills the quarter's grid of three months by 25 weekday columns, with its totals. premier must be
// the first day of a quarter, as TrimestreOne gives it. Each month starts in the column of its
// first weekday, so a column is the same weekday in all three months and can be summed. Days
// missing from presents count as zero, and presences on a weekend enter no total.
void RemplitCalendrierOne(TNoeudDocumentCompte &noeud, TDateTime premier, const QMap<QDate, int> &presents)
{
    const QDate debut = premier.ToDate();
    const QDate fin = debut.addMonths(3).addDays(-1);
    // Columns count from 1, as in the field names, so slot 0 stays unused and the array has one
    // extra place.
    int colonnes[kDocsGarderieColonnesOne + 1] = {};
    int mercredis = 0;
    int m = 0;
    int j = 0;
    int moisCourant = 0;
    int totalMois = 0;
    // Writes the running total under the current month's number. At the first change of month m is
    // still 0, so nothing is written for a month that has not begun.
    auto fermeMois = [&] {
        if (m > 0)
            SetNodeValue(noeud, QStringLiteral("TOTALM%1").arg(m), QString::number(totalMois));
    };
    for (QDate d = debut; d <= fin; d = d.addDays(1)) {
        const int jour = d.dayOfWeek();
        if (jour > 5)
            continue;
        // The month that ends is closed before m and totalMois move on, otherwise its total would
        // be lost. The column restarts at the weekday: a month starting on Wednesday begins in
        // column 3 and leaves 1 and 2 unset, while one starting on Saturday begins with Monday the
        // 3rd in column 1.
        if (d.month() != moisCourant) {
            fermeMois();
            moisCourant = d.month();
            ++m;
            totalMois = 0;
            j = jour;
            SetNodeValue(noeud, QStringLiteral("Mois%1").arg(m),
                         QString::fromUtf8(kDocsGarderieMois[moisCourant - 1]));
        }
        const int nombre = presents.value(d, 0);
        SetNodeValue(noeud, QStringLiteral("DATM%1J%2").arg(m).arg(j), QString::number(d.day()));
        SetNodeValue(noeud, QStringLiteral("TOTM%1J%2").arg(m).arg(j), QString::number(nombre));
        totalMois += nombre;
        if (j <= kDocsGarderieColonnesOne)
            colonnes[j] += nombre;
        // Wednesdays are counted here in addition to the month and column totals, since the form
        // shows them as a share of the quarter.
        if (jour == 3)
            mercredis += nombre;
        ++j;
    }
    // The loop closes a month only when the next one starts, so the third month has to be closed
    // here.
    fermeMois();
    int trimestre = 0;
    // All 25 column totals are written, unused columns as 0. Their sum equals that of the three
    // month totals, because every weekday falls within the 25 columns.
    for (int c = 1; c <= kDocsGarderieColonnesOne; ++c) {
        SetNodeValue(noeud, QStringLiteral("TOTALJ%1").arg(c), QString::number(colonnes[c]));
        trimestre += colonnes[c];
    }
    SetNodeValue(noeud, QStringLiteral("TOTALTRIMESTRE"), QString::number(trimestre));
    SetNodeValue(noeud, QStringLiteral("TOTALMERCREDI"), QString::number(mercredis));
}

// Makes one attendance form per place for the quarter that holds debut, which may be any day in
// it. A school with several sites gets a form for each site flagged FLG_FONDAMENTAL, and none at
// all if no site is; any other school gets exactly one.
std::vector<TDocumentCompte> ConstruitDocumentsOne(TEcole &ecole, TDateTime debut)
{
    TDateTime premier;
    TDateTime dernier;
    TrimestreOne(debut, premier, dernier);
    struct TLieuOne
    {
        QString Code;
        QString Nom;
        QString Adresse;
        // Says whether Code also restricts the presences. It is false for a single-site school,
        // where Code serves only to find the tariff hours.
        bool Site = false;
    };
    QList<TLieuOne> lieux;
    if (ecole.IsMultiImplantation()) {
        for (int i = 0; i < ecole.Implantations->Count(); ++i) {
            const TImplantation *site = ecole.Implantations->GetItem(i);
            if (site->FLG_FONDAMENTAL)
                lieux << TLieuOne{site->CODE_IMPLANTATION, site->LIBELLE_LONG,
                                  site->ADRESSE + QStringLiteral(" - ") + site->CODE_POSTAL +
                                      QLatin1Char(' ') + site->LOCALITE,
                                  true};
        }
    } else {
        // The hours of a single-site school: its site's rows (the filtered
        // site when the year is filtered), else the rows for every site.
        QString code = ecole.CodeImplantationFiltre;
        if (code.isEmpty() && ecole.Implantations && ecole.Implantations->Count() == 1)
            code = ecole.Implantations->GetItem(0)->CODE_IMPLANTATION;
        const TEnteteDocuments entete = LitEnteteDocuments();
        lieux << TLieuOne{code, entete.NomOfficiel,
                          entete.AdresseEcole + QStringLiteral(" - ") + entete.CPEcole + QLatin1Char(' ') +
                              entete.LocaliteEcole,
                          false};
    }
    TGarderies *garderies = ecole.GetGarderies();
    const TTypesGarderies *tarifs = garderies->GetTypesGarderies();
    // The value that stands for "no start time" in the Wednesday test below; it has to stay equal
    // to what GetEarliestStart returns when it finds no tariff.
    const TDateTime aucuneHeure = TDateTime::EncodeTime(23, 59, 59);
    std::vector<TDocumentCompte> documents;
    QList<TPresencesJourGarderie> jours;
    for (const TLieuOne &lieu : lieux) {
        // With Site false the counts get an empty site code, even though lieu.Code may be filled
        // for the tariffs.
        const QString site = lieu.Site ? lieu.Code : QString();
        garderies->CountPresencesByDay(jours, site, premier, dernier);
        QMap<QDate, int> presents;
        // Adds up instead of assigning, so several rows for the same date are summed into one day.
        for (const TPresencesJourGarderie &p : jours)
            presents[p.Date.ToDate()] += p.NombreEleves;

        TDocumentCompte document;
        document.NomRapport = QStringLiteral("Document O.N.E.");
        document.Modele = QStringLiteral("ONE");
        TNoeudDocumentCompte &n = document.AjouteEleve(QStringLiteral("ONE"));
        RemplitCalendrierOne(n, premier, presents);
        // Level 1 is counted as nursery and level 2 as primary; the total of children is the sum
        // of these two counts.
        const int maternel = garderies->CountPupilsByLevel(1, site, premier, dernier);
        const int primaire = garderies->CountPupilsByLevel(2, site, premier, dernier);
        SetNodeValue(n, QStringLiteral("TOTMATERNEL"), QString::number(maternel));
        SetNodeValue(n, QStringLiteral("TOTPRIMAIRE"), QString::number(primaire));
        SetNodeValue(n, QStringLiteral("TOTALELEVE"), QString::number(maternel + primaire));
        SetNodeValue(n, QStringLiteral("HeureDebutGarderieLMJV"),
                     FormatTimeShort(tarifs->GetEarliestStart(kGarderieSoir, lieu.Code)));
        SetNodeValue(n, QStringLiteral("HeureFinGarderieLMJV"),
                     FormatTimeShort(tarifs->GetLatestEndBefore1831(kGarderieSoir)));
        // Without a Wednesday tariff both Wednesday fields are left unset, so the form does not
        // show 23:59 as an opening hour.
        const TDateTime mercredi = tarifs->GetEarliestStart(kGarderieMercredi, lieu.Code);
        if (mercredi != aucuneHeure) {
            SetNodeValue(n, QStringLiteral("HeureDebutGarderieMercredi"), FormatTimeShort(mercredi));
            SetNodeValue(n, QStringLiteral("HeureFinGarderieMercredi"),
                         FormatTimeShort(tarifs->GetLatestEndBefore1831(kGarderieMercredi)));
        }
        SetNodeValue(n, QStringLiteral("NomEcole"), lieu.Nom);
        SetNodeValue(n, QStringLiteral("Adresse"), lieu.Adresse);
        // premier is the first month of the quarter, so April gives (4 - 1) / 3 + 1 = 2, printed
        // "2e"; only the first quarter takes "1er".
        const int trimestre = (premier.Month() - 1) / 3 + 1;
        SetNodeValue(n, QStringLiteral("Trimestre"),
                     trimestre == 1 ? QStringLiteral("1er") : QString::number(trimestre) + QLatin1Char('e'));
        SetNodeValue(n, QStringLiteral("Annee"), QString::number(debut.Year()));
        // The weekday heading each column of the built-in form.
        for (int c = 1; c <= kDocsGarderieColonnesOne; ++c)
            SetNodeValue(document.Variables, QStringLiteral("JOUR%1").arg(c),
                         QString::fromUtf8(kDocsGarderieJours[(c - 1) % 5]));
        // n refers to a node inside document, so it must not be used after this move.
        documents.push_back(std::move(document));
    }
    return documents;
}

// Returns the built-in layout as JSON for three of the Modele names used above. Any other name
// gives an empty array, including the invoice's FactureVirement2, so the caller has to handle an
// empty result.
QByteArray ModeleDocumentGarderie(const QString &nom)
{
    // The bracketed names are placeholders for values that the builders set with SetNodeValue or
    // through the heading functions. Renaming one on either side alone breaks the link.
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Adresse = QStringLiteral("[AdresseEcole]");
    ecole.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    ecole.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
    if (nom == QLatin1String("DocRepasApprovisionement")) {
        TDocumentLayout d(nom, QStringLiteral("Approvisionnement du compte garderie"));
        d.Letter(QStringLiteral("MasterDataSet"), ecole);
        d.Recipient(
            {QStringLiteral("[PrenomResponsable] [NomResponsable]"), QStringLiteral("[AdresseResponsable]"),
             QStringLiteral("[CPResponsable] [LocaliteResponsable]"), QStringLiteral("[PaysResponsable]")});
        d.Paragraph(QStringLiteral("Élève : [Nom] [Prenom], classe [Classe], année scolaire [AnneeScolaire]"),
                    true);
        // The user document's text, when the school uses one.
        d.RichText(0);
        d.Paragraph(QStringLiteral("Situation du compte garderie au [DateJour] :"));
        d.Detail(QStringLiteral("Solde : [SoldeRepas] €"));
        d.Detail(QStringLiteral("Découvert autorisé : [DecouvertAutorise]"));
        d.Detail(QStringLiteral("Seuil d'alerte : [SeuilAlerte]"));
        // The account and the reference each on a line of its own: a
        // reference broken across two lines is copied wrong by the banks.
        d.Paragraph(QStringLiteral("Le compte garderie s'approvisionne par virement :"));
        d.Detail(QStringLiteral("Compte de l'école : [CompteBancaireEcole]"));
        d.Detail(QStringLiteral("Communication structurée : [CommunicationStructuree]"));
        d.DatePlace(QStringLiteral("[LocaliteEcole], le [DateJour]."));
        d.Heading(QStringLiteral("Virement"));
        // The second argument is the prefix of the box values and the third the number of boxes.
        // The prefixes must match those used when the transfer form's values are filled.
        d.Boxes(QStringLiteral("Date d'exécution"), QStringLiteral("DATE"), 6);
        d.Boxes(QStringLiteral("Compte du bénéficiaire"), QStringLiteral("CB"), 16);
        d.Boxes(QStringLiteral("BIC du bénéficiaire"), QStringLiteral("BIC"), 8);
        d.Boxes(QStringLiteral("Nom du bénéficiaire"), QStringLiteral("NOM"), 26);
        d.Boxes(QStringLiteral("Adresse"), QStringLiteral("1ADRESSE"), 26);
        d.Boxes(QStringLiteral("Code postal et localité"), QStringLiteral("2ADRESSE"), 26);
        d.Boxes(QStringLiteral("Communication"), QStringLiteral("COMMUNICATION"), 20);
        return d.Json();
    }
    if (nom == QLatin1String("DetailGarderie")) {
        ecole.Logo = false;
        TDocumentLayout d(nom, QStringLiteral("Détail des garderies"));
        d.List(ecole, QStringLiteral("Année scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("Garderies [MoisReleve]"));
        d.Table(QStringLiteral("MasterDataSet"), QStringLiteral("[nomeleve] [prenomeleve] – [Classe]"),
                QStringLiteral("DetailDataSet"),
                {{QStringLiteral("Garderie"), QStringLiteral("[LibelleGarderie]"), 55},
                 {QStringLiteral("Date"), QStringLiteral("[DateGarderie]"), 50},
                 {QStringLiteral("Début"), QStringLiteral("[HeureDebut]"), 25},
                 {QStringLiteral("Fin"), QStringLiteral("[HeureFin]"), 25},
                 {QStringLiteral("Montant"), QStringLiteral("[Montant]"), 35, false, true}},
                7);
        return d.Json();
    }
    if (nom == QLatin1String("ONE")) {
        // The attendance form needs its own heading: ConstruitDocumentsOne sets NomEcole and a
        // single ready-made Adresse per place, not the separate street, postcode and telephone
        // fields of the shared one.
        TLetterhead lieu;
        lieu.Nom = QStringLiteral("[NomEcole]");
        lieu.Adresse = QStringLiteral("[Adresse]");
        lieu.Logo = false;
        TDocumentLayout d(nom, QStringLiteral("Présences à la garderie – [Trimestre] trimestre [Annee]"));
        d.Letter(QStringLiteral("MasterDataSet"), lieu);
        d.Detail(QStringLiteral("Garderie du lundi, mardi, jeudi et vendredi : de [HeureDebutGarderieLMJV] à "
                                "[HeureFinGarderieLMJV]"),
                 QStringLiteral("[HeureDebutGarderieLMJV]"));
        d.Detail(QStringLiteral(
                     "Garderie du mercredi : de [HeureDebutGarderieMercredi] à [HeureFinGarderieMercredi]"),
                 QStringLiteral("[HeureDebutGarderieMercredi]"));
        // Here %1 stands for the column number, up to the 25 passed at the end, giving names such
        // as DATM1J3 and TOTM1J3 that RemplitCalendrierOne writes. A month that starts midweek has
        // no values in its first columns.
        d.Grid({{QStringLiteral("Jour"), QStringLiteral("[JOUR%1]"), 22},
                {QStringLiteral("[Mois1]"), QStringLiteral("[DATM1J%1]"), 18},
                {QStringLiteral("Présents"), QStringLiteral("[TOTM1J%1]"), 18, false, true},
                {QStringLiteral("[Mois2]"), QStringLiteral("[DATM2J%1]"), 18},
                {QStringLiteral("Présents"), QStringLiteral("[TOTM2J%1]"), 18, false, true},
                {QStringLiteral("[Mois3]"), QStringLiteral("[DATM3J%1]"), 18},
                {QStringLiteral("Présents"), QStringLiteral("[TOTM3J%1]"), 18, false, true},
                {QStringLiteral("Total"), QStringLiteral("[TOTALJ%1]"), 20, false, true}},
               kDocsGarderieColonnesOne);
        d.Fields({{QStringLiteral("Total [Mois1]"), QStringLiteral("[TOTALM1]")},
                  {QStringLiteral("Total [Mois2]"), QStringLiteral("[TOTALM2]")},
                  {QStringLiteral("Total [Mois3]"), QStringLiteral("[TOTALM3]")},
                  {QStringLiteral("Total du trimestre"), QStringLiteral("[TOTALTRIMESTRE]")},
                  {QStringLiteral("Dont les mercredis"), QStringLiteral("[TOTALMERCREDI]")},
                  {QStringLiteral("Enfants accueillis"), QStringLiteral("[TOTALELEVE]")},
                  {QStringLiteral("Maternel"), QStringLiteral("[TOTMATERNEL]")},
                  {QStringLiteral("Primaire"), QStringLiteral("[TOTPRIMAIRE]")}},
                 4);
        return d.Json();
    }
    return QByteArray();
}
