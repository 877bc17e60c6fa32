/*
 * Builds the meal account documents as trees of named values: account statements or invoices,
 * refund recaps, and meal lists for staff and pupils. The people are handled first: the school's
 * meals, payments and catalogue are read, and a person gets a node only when there is something to
 * print. If the document is still empty after that, it goes back with a message and without its
 * general variables; otherwise the school header and, where money is asked for, the transfer form
 * are added once for the whole document. A meal or payment row belongs to a staff member when its
 * PERSONNEL_ID is set, and to a pupil only when that field is 0. Amounts charged come from the
 * COUT stored with the meal, while catalogue prices serve for display or where no cost was
 * charged.
 */
#include "meals/DocumentsCompteRepas.h"

#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_Extraits.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Organisme.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <cmath>

namespace {

// Meals are dated by their day: the bounds are whole days.
bool DocsCompteRepasDans(TDateTime jour, TDateTime debut, TDateTime fin)
{
    // Both ends are included and the time of day is dropped, so a meal stamped 12:30 on the last
    // day still counts even when fin is midnight of that day.
    const QDate d = jour.ToDate();
    return d >= debut.ToDate() && d <= fin.ToDate();
}

// The meals of one type within the period, gathered into a single printed line.
struct DocsCompteRepasLigne
{
    // Points into the school's catalogue and serves as the grouping key by address. It is set on
    // every line stored, since meals of unknown type are turned away before grouping.
    const TTypeRepas *Type = nullptr;
    int Quantite = 0;
    // The sum of the costs stored with the meals, not Quantite times a price.
    Currency Total;
};

// Lets an amount be subtracted by its size, whichever sign its sum carries: -10 and 10 both give
// 10.
Currency DocsCompteRepasAbs(Currency c)
{
    return c < Currency() ? -c : c;
}

// A meal line of a statement, its amount added to the total.
void DocsCompteRepasLigneRepas(TNoeudDocumentCompte &groupe, const TTypeRepas &type, TDateTime jour,
                               Currency montant, Currency &total)
{
    // The new line hangs under the group and total grows with it, so the caller prints a total
    // that matches the lines exactly. Callers settle the type and the amount beforehand.
    TNoeudDocumentCompte &ligne = groupe.Ajoute(type.LIBELLE);
    SetNodeValue(ligne, QStringLiteral("DateRepas"), FormatDateLong(jour));
    SetNodeValue(ligne, QStringLiteral("LIBELLERepas"), type.LIBELLE);
    SetNodeValue(ligne, QStringLiteral("MONTANT"), FormatMonnaie(montant));
    total += montant;
}

TEnteteDocuments DocsCompteRepasEntete()
{
    // The meal letters' transfer form names the meal account, not the fees'.
    TEnteteDocuments entete = LitEnteteDocuments();
    // Only the beneficiary of the transfer is replaced. The school's own name and address stay as
    // LitEnteteDocuments read them, so one header serves both the letterhead and the transfer
    // form.
    entete.CompteVirement = GlobalParams.REPA_COMPT;
    entete.BicVirement = GlobalParams.REPA_BIC;
    entete.NomVirement = GlobalParams.REPA_ECOLE;
    entete.AdresseVirement = GlobalParams.REPA_ADRES;
    entete.CPVirement = GlobalParams.REPA_CP;
    entete.LocaliteVirement = GlobalParams.REPA_LOCAL;
    return entete;
}

} // namespace

// Gives "du X" when both bounds fall on the same day, whatever their hours, and "du X au Y"
// otherwise.
QString TextePeriodeReleveRepas(TDateTime debut, TDateTime fin)
{
    if (debut.ToDate() == fin.ToDate())
        return QStringLiteral("du ") + FormatDateLong2(debut);
    return QStringLiteral("du ") + FormatDateLong2(debut) + QStringLiteral(" au ") + FormatDateLong2(fin);
}

// Falls back on the base amount when tariffs are off or the category lies outside 1 to 4. Category
// 0 therefore gives MONTANT even with tariffs on.
Currency PrixUnitaireReleveRepas(const TTypeRepas &type, int categorie, bool tarifs)
{
    if (tarifs && categorie >= 1 && categorie <= 4)
        return GetTarifRepas(&type, categorie);
    return type.MONTANT;
}

// Staff have their own two tariff columns: type 2 reads TARIF_6 and any other value, 0 included,
// reads TARIF_4.
Currency PrixUnitaireReleveRepasPersonnel(const TTypeRepas &type, int typeTarif, bool tarifs)
{
    if (!tarifs)
        return type.MONTANT;
    return typeTarif == 2 ? type.TARIF_6 : type.TARIF_4;
}

// Adds one person's statement to the document and returns true, or leaves the document untouched
// and returns false. That happens when no holder is given, when the account saw neither payment
// nor cost, or when an invoice is asked for and nothing is owed. If both a pupil and a staff
// member are set, the pupil wins.
bool RemplitReleveCompte(TDocumentCompte &document, TEcole &ecole, const TTitulaireCompteRepas &titulaire,
                         TDateTime debut, TDateTime fin, bool facture)
{
    TEleve *eleve = titulaire.Eleve;
    TPersonnel *membre = titulaire.Personnel;
    if (!eleve && !membre)
        return false;
    const bool personnel = !eleve;
    const int id = personnel ? membre->Id : eleve->ELEVE_ID;
    const QString periode = TextePeriodeReleveRepas(debut, fin);
    const TTypesRepas *catalogue = ecole.GetTypesRepas();
    const TRepasEleves *repas = ecole.GetRepasEleves();
    const TRepasPaiements *paiements = ecole.GetRepasPaiements();
    const bool organisme = !personnel && eleve->HasOrganisme();
    // Staff get 0, which is no pupil category; their price goes by TypeTarif instead.
    const int categorie = personnel ? 0 : eleve->GetCategorieTarif();

    Currency precedent;
    Currency consomme;
    std::vector<DocsCompteRepasLigne> lignes;
    const QDate rentree = ecole.GetDateDebutAnnee().ToDate();
    for (int i = 0; i < repas->Count(); ++i) {
        const TRepasEleve *r = repas->GetItem(i);
        // Pupil and staff ids are separate series, so the id is compared with the matching column
        // only. A row carrying both ids is left to the staff member and must not be charged to the
        // pupil as well.
        if ((personnel ? r->PERSONNEL_ID : r->ELEVE_ID) != id || (!personnel && r->PERSONNEL_ID != 0))
            continue;
        const TTypeRepas *type = catalogue->FindById(r->REPAS_TYPE_ID);
        // What the organisation pays is billed to it, on either side of the period.
        if (organisme && type && type->FLG_CPAS)
            continue;
        const QDate jour = r->DATE_REPAS.ToDate();
        // Splits the costs around the period. With a school year from 1 September and a statement
        // for October, a meal of 12 September goes to precedent, one of 31 October to consomme,
        // and one of 3 November to neither. Meals from before the school year are not carried
        // over.
        if (jour >= rentree && jour < debut.ToDate()) {
            precedent += r->COUT;
        } else if (DocsCompteRepasDans(r->DATE_REPAS, debut, fin)) {
            consomme += r->COUT;
            // A meal whose type is no longer found still weighs on the balance through consomme,
            // but without a label it gets no printed line.
            if (!type)
                continue;
            auto ligne = std::find_if(lignes.begin(), lignes.end(),
                                      [type](const DocsCompteRepasLigne &l) { return l.Type == type; });
            // The iterator is taken again from insert, because growing the vector can invalidate
            // the old one. New types go to the end, so the lines follow the order in which the
            // types are first met.
            if (ligne == lignes.end())
                ligne = lignes.insert(lignes.end(), DocsCompteRepasLigne{type, 0, Currency()});
            ++ligne->Quantite;
            ligne->Total += r->COUT;
        }
    }
    const Currency paye = personnel ? paiements->SumPaiements(0, id) : paiements->SumPaiements(id, 0);
    const Currency annee = repas->SumCoutAnnee(id, personnel);
    // An account with no money in and no cost over the year has nothing to state. A person who
    // paid but did not eat in the period still gets a statement.
    if (paye == Currency() && annee == Currency())
        return false;
    const Currency remboursements =
        personnel ? paiements->SumRemboursements(0, id) : paiements->SumRemboursements(id, 0);
    // Paid 100, eaten 30 in the period and 45 before it, refunded 10: the balance is 100 - 30 - 45
    // - 10 = 15. Payments and refunds are asked for without dates, so the period bounds only the
    // meals.
    const Currency solde = paye - DocsCompteRepasAbs(consomme) - precedent - DocsCompteRepasAbs(remboursements);
    // An invoice goes only to those who owe: a balance of exactly zero is left out too.
    if (facture && solde >= Currency())
        return false;

    const QString nom = personnel ? membre->GetNomPrenom() : eleve->GetNomPrenom();
    // The node is created only after the last early return, because callers judge by the
    // document's nodes whether there is anything to print.
    TNoeudDocumentCompte &noeud = document.AjouteEleve(nom);
    if (personnel) {
        SetNodeValue(noeud, QStringLiteral("nom"), membre->Nom.toUpper());
        SetNodeValue(noeud, QStringLiteral("prenom"), membre->Prenom);
        SetNodeValue(noeud, QStringLiteral("NomResponsable"), membre->Nom);
        SetNodeValue(noeud, QStringLiteral("PrenomResponsable"), membre->Prenom);
        SetNodeValue(noeud, QStringLiteral("AdresseResponsable"), membre->Adresse + u' ' + membre->Numero);
        SetNodeValue(noeud, QStringLiteral("CPResponsable"), membre->CodePostal);
        SetNodeValue(noeud, QStringLiteral("LocaliteResponsable"), membre->Localite);
    } else {
        const tAdresseEleve adresse = eleve->GetAdresse();
        SetNodeValue(noeud, QStringLiteral("nom"), eleve->GetNomMajuscule());
        SetNodeValue(noeud, QStringLiteral("prenom"), eleve->PRENOM);
        SetNodeValue(noeud, QStringLiteral("Classe"), eleve->Classe ? eleve->Classe->GetLibelle() : QString());
        SetNodeValue(noeud, QStringLiteral("NomResponsable"), adresse.NomDestinataire);
        SetNodeValue(noeud, QStringLiteral("PrenomResponsable"), adresse.PrenomDestinataire);
        SetNodeValue(noeud, QStringLiteral("AdresseResponsable"), adresse.ADRESSE + u' ' + adresse.NUMERO);
        SetNodeValue(noeud, QStringLiteral("CPResponsable"), adresse.CODE_POSTAL);
        SetNodeValue(noeud, QStringLiteral("LocaliteResponsable"), adresse.LOCALITE);
    }

    TNoeudDocumentCompte &rubriqueRepas = noeud.Ajoute(QStringLiteral("Repas"));
    SetNodeValue(rubriqueRepas, QStringLiteral("TitreRubrique"),
                 QStringLiteral("Récapitulatif des consommations ") + periode);
    SetNodeValue(rubriqueRepas, QStringLiteral("NumRubrique"), QStringLiteral("1"));
    for (const DocsCompteRepasLigne &l : lignes) {
        TNoeudDocumentCompte &ligne = rubriqueRepas.Ajoute(l.Type->LIBELLE);
        SetNodeValue(ligne, QStringLiteral("LibelleGarderie"), l.Type->LIBELLE);
        SetNodeValue(ligne, QStringLiteral("Qte"), QString::number(l.Quantite));
        // The unit price is today's catalogue price, for information, while the total adds what
        // was really charged. Meals charged 4.00, 4.00 and 0.00 print a quantity of 3 and a total
        // of 8.00 beside a price of 4.00.
        const Currency pu = personnel
                                ? PrixUnitaireReleveRepasPersonnel(*l.Type, membre->TypeTarif, GlobalParams.FLG_TARIF)
                                : PrixUnitaireReleveRepas(*l.Type, categorie, GlobalParams.FLG_TARIF);
        SetNodeValue(ligne, QStringLiteral("PU"), FormatMonnaie(pu));
        SetNodeValue(ligne, QStringLiteral("Total"), FormatMonnaie(l.Total));
    }
    // The section keeps one line of text instead of standing empty, as when the person paid but
    // ate nothing in the period.
    if (lignes.empty())
        SetNodeValue(rubriqueRepas.Ajoute(QString()), QStringLiteral("LibelleGarderie"),
                     QStringLiteral("Aucun repas durant cette période"));

    TNoeudDocumentCompte &compte = noeud.Ajoute(QStringLiteral("Compte"));
    SetNodeValue(compte, QStringLiteral("TitreRubrique"), QStringLiteral("Situation du compte repas"));
    SetNodeValue(compte, QStringLiteral("NumRubrique"), QStringLiteral("2"));
    // Account lines share the value names of the meal lines above but carry no quantity or price.
    // The empty date is pushed by hand in the name=value form that Valeurs holds.
    const auto ligneCompte = [&compte](const QString &libelle, Currency montant) {
        TNoeudDocumentCompte &l = compte.Ajoute(QString());
        SetNodeValue(l, QStringLiteral("LibelleGarderie"), libelle);
        l.Valeurs << QStringLiteral("DateGarderie=");
        SetNodeValue(l, QStringLiteral("Total"), FormatMonnaie(montant));
    };
    ligneCompte(QStringLiteral("Paiements reçus depuis la rentrée"), paye);
    // Earlier meals and refunds are shown only when they are not zero, whereas payments and the
    // period's meals are printed even at 0.
    if (precedent != Currency())
        ligneCompte(QStringLiteral("Repas précédement facturés"), precedent);
    ligneCompte(QStringLiteral("Repas consommés ") + periode, consomme);
    if (remboursements != Currency())
        ligneCompte(QStringLiteral("Remboursement"), remboursements);
    const QString qui =
        personnel ? QStringLiteral("Votre compte repas") : QStringLiteral("Le compte repas de votre enfant");
    QString libelleSolde;
    // IsNegatif is set in all three cases. The amount boxes are filled only when money is owed,
    // and with the sign turned: a balance of -12.50 puts 12.50 in the boxes.
    if (solde == Currency()) {
        libelleSolde = qui + QStringLiteral(" est à zéro");
        SetNodeValue(noeud, QStringLiteral("IsNegatif"), QStringLiteral("0"));
    } else if (solde > Currency()) {
        libelleSolde = qui + QStringLiteral(" présente un solde positif");
        SetNodeValue(noeud, QStringLiteral("IsNegatif"), QStringLiteral("0"));
    } else {
        libelleSolde = qui + QStringLiteral(" présente un solde négatif");
        SetNodeValue(noeud, QStringLiteral("IsNegatif"), QStringLiteral("1"));
        SetAmountBoxesOnReportNode(QStringLiteral("EURO"), -solde, noeud, 10);
    }
    // The balance line keeps its sign, unlike the boxes.
    ligneCompte(libelleSolde, solde);
    // The first number keeps the payment references apart: pupil 12 and staff member 12 ask for
    // different ones, so that a transfer can be traced to the right account.
    SetCharacterValues(QStringLiteral("COMMUNICATION"), GetCommunicationStructuree(personnel ? 90 : 99, id), noeud);
    return true;
}

// Makes one document for all the holders given, in their order. With facture set, those who owe
// nothing drop out, so the list may well end up empty.
TDocumentCompte ConstruitReleveCompteRepas(TEcole &ecole, const QList<TTitulaireCompteRepas> &titulaires,
                                           TDateTime debut, TDateTime fin, bool facture, TDateTime aujourdhui)
{
    TDocumentCompte document;
    document.Modele = QStringLiteral("FactureVirement2");
    document.NomRapport = (facture ? QStringLiteral("Facture des repas") : QStringLiteral("Relevé des repas")) +
                          QStringLiteral(" du ") + FormatDateLong2(debut) + QStringLiteral(" au ") +
                          FormatDateLong2(fin);
    // The result is not needed here: the test on the whole document below covers the case where
    // every holder was refused.
    for (const TTitulaireCompteRepas &t : titulaires)
        RemplitReleveCompte(document, ecole, t, debut, fin, facture);
    if (document.Vide()) {
        document.Message = kAucuneInformationPeriode;
        document.MessageSimple = true;
        return document;
    }
    const TEnteteDocuments entete = DocsCompteRepasEntete();
    SetEnteteEcole(document.Variables, entete);
    SetNodeValue(document.Variables, QStringLiteral("NomEcole"), entete.NomOfficiel);
    SetNodeValue(document.Variables, QStringLiteral("DateJour"), FormatDateFull(aujourdhui));
    SetNodeValue(document.Variables, QStringLiteral("NomDocument"),
                 facture ? QStringLiteral("Facture des repas") : QStringLiteral("Relevé du compte repas"));
    SetBulletinVirement(document.Variables, entete);
    return document;
}

// Lists who was refunded in the period, how much, and from which bank accounts their meal money
// came. Holders with neither a pupil nor a staff member are skipped.
TDocumentCompte ConstruitRecapRemboursementsRepas(TEcole &ecole, const QList<TTitulaireCompteRepas> &titulaires,
                                                  const TExtraits &extraits, TDateTime debut, TDateTime fin)
{
    TDocumentCompte document;
    document.Modele = QStringLiteral("DocRemboursement");
    document.NomRapport = QStringLiteral("Récapitulatif des remboursements du ") + FormatDateLong2(debut) +
                          QStringLiteral(" au ") + FormatDateLong2(fin);
    const TRepasPaiements *paiements = ecole.GetRepasPaiements();
    for (const TTitulaireCompteRepas &t : titulaires) {
        if (!t.Eleve && !t.Personnel)
            continue;
        const bool personnel = !t.Eleve;
        const int id = personnel ? t.Personnel->Id : t.Eleve->ELEVE_ID;
        const Currency total = paiements->SumRemboursementsPeriode(id, personnel, debut, fin);
        // Only a positive sum of refunds earns a place in the recap.
        if (total <= Currency())
            continue;
        const QString nom = personnel ? t.Personnel->GetNomPrenom() : t.Eleve->GetNomPrenom();
        TNoeudDocumentCompte &noeud = document.AjouteEleve(nom);
        SetNodeValue(noeud, QStringLiteral("nom"), u' ' + nom);
        if (!personnel)
            SetNodeValue(noeud, QStringLiteral("classe"),
                         u' ' + (t.Eleve->Classe ? t.Eleve->Classe->GetLibelle() : QString()));
        SetNodeValue(noeud, QStringLiteral("montant"), FormatMonnaie(total));
        // The accounts the person's meal money came from, first seen first.
        QList<const TExtrait *> comptes;
        // The payments are searched without regard to the period, since the money refunded in
        // March may have come in with a payment of September.
        for (int i = 0; i < paiements->Count(); ++i) {
            const TRepasPaiement *p = paiements->GetItem(i);
            // The same ownership rule as for meals: a row bearing a staff id is not the pupil's,
            // even if his id is on it too.
            const bool sien = personnel ? p->PERSONNEL_ID == id : p->ELEVE_ID == id && p->PERSONNEL_ID == 0;
            // Without a linked bank statement line there is no payer's account to show.
            if (!sien || p->EXTRAIT_ID <= 0)
                continue;
            const TExtrait *ligne = extraits.FindById(p->EXTRAIT_ID);
            if (!ligne)
                continue;
            // Accounts are told apart by number alone. Two payments from one account under two
            // payer names count once, with the first name met.
            const bool connu = std::any_of(comptes.cbegin(), comptes.cend(), [ligne](const TExtrait *c) {
                return c->NUM_CPT_DONNEUR == ligne->NUM_CPT_DONNEUR;
            });
            if (!connu)
                comptes << ligne;
        }
        // With no known account both fields are left unset. A single account is printed directly;
        // several give a notice in its place and one child node per account, for the reader to
        // choose from.
        if (comptes.size() == 1) {
            SetNodeValue(noeud, QStringLiteral("DonneurOrdre"), comptes[0]->DONNEUR_ORDRE);
            SetNodeValue(noeud, QStringLiteral("cptBancaire"), comptes[0]->NUM_CPT_DONNEUR);
        } else if (comptes.size() > 1) {
            SetNodeValue(noeud, QStringLiteral("DonneurOrdre"), QStringLiteral("Plusieurs disponibles"));
            SetNodeValue(noeud, QStringLiteral("cptBancaire"), QStringLiteral("Plusieurs disponibles"));
            for (const TExtrait *c : comptes) {
                TNoeudDocumentCompte &test = noeud.Ajoute(QStringLiteral("test"));
                SetNodeValue(test, QStringLiteral("DonneurOrdre2"), c->DONNEUR_ORDRE);
                SetNodeValue(test, QStringLiteral("cptBancaire2"), c->NUM_CPT_DONNEUR);
            }
        }
    }
    if (document.Vide()) {
        document.Message = kAucuneInformationPeriode;
        document.MessageSimple = true;
        return document;
    }
    document.Variables << QStringLiteral("NomEcole=") + GlobalParams.NOM_OFFIC
                       << QStringLiteral("AnneeScolaire=") + ecole.GetLibelleAnneeScolaire();
    // Here a single day is written once, while the report name above gives both dates in any case.
    QString periode = QStringLiteral("Récapitulatifs des remboursements du ") + FormatDateAbbrev(debut);
    if (debut.ToDate() != fin.ToDate())
        periode += QStringLiteral(" au ") + FormatDateAbbrev(fin);
    document.Variables << QStringLiteral("MyPeriode=") + periode;
    return document;
}

// Wraps the pupils as holders and hands over to the overload above. A null pupil becomes a holder
// with nobody in it, which that overload skips.
TDocumentCompte ConstruitRecapRemboursementsRepas(TEcole &ecole, const QList<TEleve *> &eleves,
                                                  const TExtraits &extraits, TDateTime debut, TDateTime fin)
{
    QList<TTitulaireCompteRepas> titulaires;
    for (TEleve *eleve : eleves)
        titulaires << TTitulaireCompteRepas{eleve, nullptr};
    return ConstruitRecapRemboursementsRepas(ecole, titulaires, extraits, debut, fin);
}

// Lists the meals of staff members one by one. As an invoice it takes only members marked Facturer
// and their billed meals; as a statement it takes all their meals in the period.
TDocumentCompte ConstruitReleveRepasPersonnel(TEcole &ecole, const QList<TPersonnel *> &personnels, bool factures,
                                              TDateTime debut, TDateTime fin, TDateTime aujourdhui)
{
    TDocumentCompte document;
    document.NomRapport = QStringLiteral("Relevé des repas");
    document.Modele = factures ? QStringLiteral("DocFacturer3") : QStringLiteral("DocReleverRepas");
    const TTypesRepas *catalogue = ecole.GetTypesRepas();
    const TRepasEleves *repas = ecole.GetRepasEleves();
    for (TPersonnel *membre : personnels) {
        if (!membre || (factures && !membre->Facturer))
            continue;
        QList<const TRepasEleve *> lignes;
        if (factures) {
            QList<QPair<QString, TRepasEleve *>> facturees;
            repas->ListRepasFacturesPersonnel(facturees, membre->Id, debut, fin);
            // Only the meal is kept from each pair, in the order the list gives.
            for (const auto &f : facturees)
                lignes << f.second;
        } else {
            for (int i = 0; i < repas->Count(); ++i) {
                const TRepasEleve *r = repas->GetItem(i);
                if (r->PERSONNEL_ID == membre->Id && DocsCompteRepasDans(r->DATE_REPAS, debut, fin))
                    lignes << r;
            }
        }
        // Built apart and added only when it holds a meal.
        TNoeudDocumentCompte noeud;
        noeud.Texte = membre->Nom;
        SetNodeValue(noeud, QStringLiteral("NOM"), membre->Nom);
        SetNodeValue(noeud, QStringLiteral("PRENOM"), membre->Prenom);
        SetNodeValue(noeud, QStringLiteral("PERIODE1"), FormatDateLong(debut));
        SetNodeValue(noeud, QStringLiteral("PERIODE2"), FormatDateLong(fin));
        if (factures)
            SetCharacterValues(QStringLiteral("COMMUNICATION"), GetCommunicationStructuree(90, membre->Id), noeud);
        TNoeudDocumentCompte &groupe = noeud.Ajoute(noeud.Texte);
        Currency total;
        for (const TRepasEleve *r : lignes) {
            const TTypeRepas *type = catalogue->FindById(r->REPAS_TYPE_ID);
            if (!type)
                continue;
            // The stored cost applies to invoices and whenever tariffs are on; otherwise the
            // catalogue amount is shown. With tariffs off, a meal stored at 3.50 under a type
            // priced 4.00 prints 4.00 on a statement and 3.50 on an invoice.
            const Currency montant = factures || GlobalParams.FLG_TARIF ? r->COUT : type->MONTANT;
            DocsCompteRepasLigneRepas(groupe, *type, r->DATE_REPAS, montant, total);
        }
        // Tested on the printed lines rather than on lignes, because meals of unknown type may
        // have been dropped in between.
        if (groupe.Enfants.empty())
            continue;
        // The totals are carried by the last meal line, so they must be set after the loop, once
        // that line is known.
        TNoeudDocumentCompte &derniere = groupe.Enfants.back();
        SetNodeValue(derniere, QStringLiteral("MontantTotal"), FormatMonnaie(total));
        // The balance comes from the member's account as a whole and need not equal the total of
        // the meals listed.
        if (factures)
            SetNodeValue(derniere, QStringLiteral("Solde"), FormatMonnaie(membre->GetSoldeRepas()));
        // groupe and derniere refer into noeud, so they must not be used once it has been moved.
        document.Eleves.push_back(std::move(noeud));
    }
    if (document.Vide()) {
        document.Message = factures ? kAucunRepasFacturePersonnel : kAucunRepasPeriodePersonnel;
        return document;
    }
    const TEnteteDocuments entete = DocsCompteRepasEntete();
    SetEnteteEcole(document.Variables, entete);
    SetNodeValue(document.Variables, QStringLiteral("DateJour"), FormatDateShort(aujourdhui));
    if (factures) {
        SetBulletinVirement(document.Variables, entete);
    } else {
        // The phrase tells one day from a period by the days alone.
        const QString periode =
            FormatPeriodPhrase(TDateTime::FromDate(debut.ToDate()), TDateTime::FromDate(fin.ToDate()));
        document.Variables << QStringLiteral("AnneeScolaire=") + ecole.GetLibelleAnneeScolaire()
                           << QStringLiteral("NomRapportSSTitre=Détails des repas concernant ") + periode + u'.';
    }
    return document;
}

// Lists pupils' meals one by one in one of three forms, which differ in the pupils taken, the
// meals kept and the amount shown. Factures is meant for the paying organisation, Internes for
// pupils coded "I", and Externes for the others. The pupil pointers must be set, as they are used
// without a test.
TDocumentCompte ConstruitReleveRepas(TEcole &ecole, const QList<TEleve *> &eleves, TReleveRepas releve,
                                     TDateTime debut, TDateTime fin, TDateTime aujourdhui)
{
    TDocumentCompte document;
    document.NomRapport = releve == TReleveRepas::Internes ? QStringLiteral("Document récapitulatif des repas")
                                                           : QStringLiteral("Relevé des repas");
    document.Modele = releve == TReleveRepas::Factures ? QStringLiteral("DocFacturer3")
                                                       : QStringLiteral("DocReleverRepas");
    const TTypesRepas *catalogue = ecole.GetTypesRepas();
    const TRepasEleves *repas = ecole.GetRepasEleves();
    const TRepasPaiements *paiements = ecole.GetRepasPaiements();
    for (TEleve *eleve : eleves) {
        // Any code other than exactly "I", an empty one included, makes the pupil external.
        const bool interne = eleve->GetEtude().CODE_INTEXT == QLatin1String("I");
        if ((releve == TReleveRepas::Factures && !eleve->HasOrganisme()) ||
            (releve == TReleveRepas::Internes && !interne) || (releve == TReleveRepas::Externes && interne))
            continue;
        // Built apart and added only when it holds a meal: a pupil left out
        // changes nothing of the others.
        TNoeudDocumentCompte noeud;
        noeud.Texte = eleve->GetNomMajuscule();
        if (releve == TReleveRepas::Factures) {
            // If the organisation cannot be found, the pupil's invoice is still made, without the
            // addressee's values.
            if (const TOrganisme *o = ecole.GetOrganismes()->FindById(eleve->GetOrganismeId())) {
                SetNodeValue(noeud, QStringLiteral("OrganismeLibelle"), o->NOM);
                SetNodeValue(noeud, QStringLiteral("AdresseOrganisme"),
                             o->ADRESSE + u' ' + o->NUMERO + u' ' + o->BOITE);
                SetNodeValue(noeud, QStringLiteral("CPOrganisme"), o->CODE_POSTAL);
                SetNodeValue(noeud, QStringLiteral("LocaliteOrganisme"), o->LOCALITE);
                SetNodeValue(noeud, QStringLiteral("PaysOrganisme"), o->PAYS);
            }
        }
        SetNodeValue(noeud, QStringLiteral("NOM"), eleve->GetNomMajuscule());
        SetNodeValue(noeud, QStringLiteral("PRENOM"), eleve->PRENOM);
        if (releve != TReleveRepas::Factures)
            SetNodeValue(noeud, QStringLiteral("CLASSEEleve"),
                         eleve->Classe ? eleve->Classe->GetLibelle() : QString());
        SetNodeValue(noeud, QStringLiteral("PERIODE1"), FormatDateLong(debut));
        SetNodeValue(noeud, QStringLiteral("PERIODE2"), FormatDateLong(fin));
        if (releve == TReleveRepas::Factures)
            SetCharacterValues(QStringLiteral("COMMUNICATION"), GetCommunicationStructuree(98, eleve->ELEVE_ID),
                               noeud);
        TNoeudDocumentCompte &groupe = noeud.Ajoute(noeud.Texte);
        Currency total;
        for (int i = 0; i < repas->Count(); ++i) {
            const TRepasEleve *r = repas->GetItem(i);
            if (r->ELEVE_ID != eleve->ELEVE_ID || r->PERSONNEL_ID != 0 ||
                !DocsCompteRepasDans(r->DATE_REPAS, debut, fin))
                continue;
            const TTypeRepas *type = catalogue->FindById(r->REPAS_TYPE_ID);
            // An unknown type leaves the meal out of both the lines and the total.
            if (!type)
                continue;
            Currency montant;
            if (releve == TReleveRepas::Factures) {
                // Both marks are needed: the meal itself billed, and its type one that the
                // organisation pays for.
                if (!r->FLG_FACTURER || !type->FLG_CPAS)
                    continue;
                montant = r->COUT;
            } else if (releve == TReleveRepas::Internes) {
                // Internes keeps the unbilled meals that cost the pupil nothing. As the stored
                // cost is 0, the catalogue amount is shown for its value: a free meal of a type
                // priced 4.00 prints 4.00.
                if (r->FLG_FACTURER || r->COUT != Currency())
                    continue;
                montant = type->MONTANT;
            } else {
                // The counterpart of the previous case: only unbilled meals with a cost are kept,
                // so a given meal cannot meet the conditions of both lists.
                if (r->FLG_FACTURER || r->COUT == Currency())
                    continue;
                // What the pupil was charged.
                montant = r->COUT;
            }
            DocsCompteRepasLigneRepas(groupe, *type, r->DATE_REPAS, montant, total);
        }
        if (groupe.Enfants.empty())
            continue;
        TNoeudDocumentCompte &derniere = groupe.Enfants.back();
        SetNodeValue(derniere, QStringLiteral("MontantTotal"), FormatMonnaie(total));
        if (releve == TReleveRepas::Factures) {
            // These sums are asked for without dates, so they can exceed the period's total. The
            // balance is what remains due: 60 consumed and 45 paid give 15. Its sign is the
            // reverse of the account statement's, where a debt is negative.
            const Currency paye = paiements->SumPaiementsCPAS(eleve->ELEVE_ID);
            const Currency consomme = repas->SumRepasFactures(eleve->ELEVE_ID);
            SetNodeValue(derniere, QStringLiteral("TotalPaiement"), FormatMonnaie(paye));
            SetNodeValue(derniere, QStringLiteral("TotalConsomme"), FormatMonnaie(consomme));
            SetNodeValue(derniere, QStringLiteral("Solde"), FormatMonnaie(consomme - paye));
        }
        document.Eleves.push_back(std::move(noeud));
    }
    if (document.Vide()) {
        document.Message = kAucunRepasPeriode;
        return document;
    }
    TEnteteDocuments entete = DocsCompteRepasEntete();
    SetEnteteEcole(document.Variables, entete);
    SetNodeValue(document.Variables, QStringLiteral("DateJour"), FormatDateShort(aujourdhui));
    // Must follow the header, whose entry it takes out. The equals sign in the prefix limits the
    // removal to that exact name and spares longer names that begin alike.
    if (releve == TReleveRepas::Externes) {
        // This statement names the school by its official heading.
        document.Variables.removeIf([](const QString &v) { return v.startsWith(QLatin1String("NomEcole=")); });
        document.Variables << QStringLiteral("NomEcoleOfficiel=") + entete.NomEcole;
    }
    // Statements carry the school year and the period as subtitle; only the invoice asks for money
    // and so needs the transfer form.
    if (releve != TReleveRepas::Factures) {
        document.Variables << QStringLiteral("AnneeScolaire=") + ecole.GetLibelleAnneeScolaire()
                           << QStringLiteral("NomRapportSSTitre=") + TextePeriodeReleveRepas(debut, fin);
    } else {
        SetBulletinVirement(document.Variables, entete);
    }
    return document;
}
