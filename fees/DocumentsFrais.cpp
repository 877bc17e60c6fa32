/*
 * Builds the printable documents about pupils' fees as TDocumentCompte trees: document-wide
 * variables, then one node per pupil that may hold sections and lines. The receipt serves a single
 * pupil, while the letter, the recap and the invoices loop over the requested entries. Amounts
 * come from the TEcole collections, which have to be loaded beforehand; the one direct query here
 * reads the user whose name goes on the receipt. A request that cannot be printed comes back with
 * Message set, either early because of the fee itself or at the end because no pupil was left in
 * the recap or the invoices.
 */
#include "fees/DocumentsFrais.h"

#include "core/Database.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/CompteIndividuel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

// A const at namespace scope is local to its source file unless already declared extern, so these
// two texts are visible elsewhere only because the header included above declares them.
const QString kDocRecapVide =
    QStringLiteral("Aucun frais n'est imputé à cette période pour les élèves sélectionnés");
const QString kDocFactureVide = QStringLiteral("Aucune information à imprimer pour cette période");

namespace {

// A pupil may have no class, in which case the label is empty instead of a null pointer being
// followed.
QString LibelleClasseDocument(const TEleve &eleve)
{
    return eleve.Classe ? eleve.Classe->GetLibelle() : QString();
}

// "0.00" with the decimal comma, as the recap prints its amounts.
QString MontantRecap(Currency montant)
{
    return TexteMontantCases(montant);
}

} // namespace

// Only the first row is used. When no row matches, the three fields keep their default empty
// strings, and the receipt's function line is then reduced to the bare "de ".
TUtilisateurDocument LitUtilisateurDocument(const QString &userCode)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOM, PRENOM, FONCTION FROM UTILISATEUR WHERE USER_CODE = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(userCode);
    q.Open();
    TUtilisateurDocument u;
    if (!q.Eof()) {
        u.Nom = q.FieldByName(QStringLiteral("NOM")).AsString();
        u.Prenom = q.FieldByName(QStringLiteral("PRENOM")).AsString();
        u.Fonction = q.FieldByName(QStringLiteral("FONCTION")).AsString();
    }
    return u;
}

QString FonctionPrecedee(const QString &fonction)
{
    // Unaccented letters only: "Économe" takes "de ", as the school's letters always had it.
    static const QString voyelles = QStringLiteral("AEHIOUYaehiouy");
    // The emptiness test has to come first, since at(0) needs at least one character. The list
    // also contains H: "Huissier" gives "d'Huissier", whereas "Directeur" gives "de Directeur".
    if (!fonction.isEmpty() && voyelles.contains(fonction.at(0)))
        return QStringLiteral("d'") + fonction;
    return QStringLiteral("de ") + fonction;
}

// Puts every value in the document-wide Variables; the pupil's node only carries his name as its
// text. Without a pupil the result has its title and template but no node, no variables and no
// Message, so a caller can tell that case by the empty Eleves list.
TDocumentCompte ConstruitRecu(const TDonneesRecu &donnees)
{
    TDocumentCompte d;
    // The preview's title names what it shows (the template's own title).
    d.NomRapport = QStringLiteral("Reçu de paiement");
    d.Modele = donnees.Modele;
    d.Logo = true;
    TEleve *eleve = donnees.Eleve;
    if (!eleve)
        return d;
    d.AjouteEleve(eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
    QStringList &v = d.Variables;
    SetEnteteEcole(v, donnees.Entete);
    SetNodeValue(v, QStringLiteral("DateJour"), FormatDateFull(donnees.Aujourdhui));
    SetNodeValue(v, QStringLiteral("NomEleve"), eleve->GetNomMajuscule());
    SetNodeValue(v, QStringLiteral("PrenomEleve"), eleve->PRENOM);
    SetNodeValue(v, QStringLiteral("REMBOURSEMENT"), donnees.Frais ? donnees.Frais->LIBELLE : QString());
    Currency montant;
    QString remarque;
    // An amount given by the caller wins over the last payment, even when it is zero, because the
    // test is on the optional being present and not on its value. The remark follows the same
    // source as the amount, so the two cannot come from different payments. With neither source,
    // the receipt shows a zero amount and the caller's remark.
    if (donnees.Montant || !donnees.DernierPaiement) {
        montant = donnees.Montant.value_or(Currency());
        remarque = donnees.Remarque;
    } else {
        montant = donnees.DernierPaiement->MONTANT;
        // The sign is dropped before the amount is used in figures and in words, so a payment
        // stored as -25.00 prints as 25.00 in both. A caller's own amount does not pass through
        // here and keeps its sign.
        if (montant < Currency())
            montant = -montant;
        remarque = donnees.DernierPaiement->REMARQUE;
    }
    SetNodeValue(v, QStringLiteral("REMARQUE"), remarque);
    // The templates write the euro sign after it: the figure with its cents.
    SetNodeValue(v, QStringLiteral("Montant"), TexteMontantCases(montant));
    SetNodeValue(v, QStringLiteral("MontantLettre"), AmountInWords(montant));
    SetNodeValue(v, QStringLiteral("NomUser"), donnees.Utilisateur.Nom);
    SetNodeValue(v, QStringLiteral("PrenomUser"), donnees.Utilisateur.Prenom);
    SetNodeValue(v, QStringLiteral("Fonction"), FonctionPrecedee(donnees.Utilisateur.Fonction));
    return d;
}

// The refusals run from the most basic to the most specific: no fee, then no document linked to
// the fee, then an identifier reserved as another code. Each one returns before any pupil node is
// created, so a refused letter holds a Message and no pages. The school is optional here: without
// it the school year is left blank.
TDocumentCompte ConstruitLettreFrais(const TDemandeDocument &demande)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Document frais");
    d.Logo = true;
    const TFrais *frais = demande.FraisSelectionne;
    if (!frais) {
        d.Message = kCompteChoisirFrais;
        return d;
    }
    if (frais->TYPE_DOCUMENT == kDocumentAucun) {
        d.Message = kDocAucunDocumentLie;
        return d;
    }
    if (IsCodeFraisReserve(frais->Id)) {
        d.Message = MessageCodeFraisReserve(frais->Id);
        return d;
    }
    // This choice governs two places that must agree: the template, and the transfer form
    // variables filled after the loop. Any document type other than kDocumentVirement and
    // kDocumentAucun gets the template without a form.
    const bool virement = frais->TYPE_DOCUMENT == kDocumentVirement;
    d.Modele = virement ? QStringLiteral("TestResponsable") : QStringLiteral("DocFraisSansVirement");
    // The letter's body belongs to the fee, so it is added once for the whole document and not
    // once per pupil.
    d.Rtf.append(OctetsRtf(frais->CONTENU));
    const QString anneeScolaire = demande.Ecole ? demande.Ecole->GetLibelleAnneeScolaire() : QString();
    for (const TEntreeDocument &entree : demande.Entrees) {
        TEleve &eleve = *entree.Eleve;
        TNoeudDocumentCompte &n = d.AjouteEleve(LibelleClasseDocument(eleve));
        // The same flag is written in two forms: COORDONNEE is "1" or "0", but AdresseVisible must
        // be "1" or blank, since a "0" there would not be blank and would leave the address block
        // showing.
        SetNodeValue(n, QStringLiteral("COORDONNEE"),
                     frais->FLG_ADRESSE ? QStringLiteral("1") : QStringLiteral("0"));
        // The templates' condition: blank hides the address block.
        SetNodeValue(n, QStringLiteral("AdresseVisible"),
                     frais->FLG_ADRESSE ? QStringLiteral("1") : QString());
        SetDestinataire(n, eleve, true);
        const tAdresseEleve adresse = eleve.GetAdresse();
        SetNodeValue(n, QStringLiteral("Classe"), LibelleClasseDocument(eleve));
        SetNodeValue(n, QStringLiteral("Nom"), eleve.GetNomMajuscule());
        SetNodeValue(n, QStringLiteral("Prenom"), eleve.PRENOM);
        SetNodeValue(n, QStringLiteral("CompteBancaireEcole"), demande.Entete.CompteVirement);
        SetNodeValue(n, QStringLiteral("Adresse"), eleve.GetAdresseComplete());
        SetNodeValue(n, QStringLiteral("CodePostal"), adresse.CODE_POSTAL);
        SetNodeValue(n, QStringLiteral("Localite"), adresse.LOCALITE);
        SetNodeValue(n, QStringLiteral("AnneeScolaire"), anneeScolaire);
        // The communication combines the fee and the pupil, which is why it is set on the pupil's
        // node while the amount, identical for everyone, can also be set once for the document.
        SetCommunication(n, CommunicationFrais(frais->Id, eleve.ELEVE_ID));
        SetNodeValue(n, QStringLiteral("MontantFrais"), FormatMonnaie(frais->MONTANT));
        SetNodeValue(n, QStringLiteral("DateFrais"), FormatDateFull(frais->DATE_FRAIS));
    }
    QStringList &v = d.Variables;
    // The amount boxes are document-wide because each pupil owes the same fee amount. The adaptive
    // invoices fill them per pupil instead, as the balance differs from one to the next.
    if (virement) {
        SetBulletinVirement(v, demande.Entete);
        SetAmountBoxesOnReportNode(QStringLiteral("EURO"), frais->MONTANT, v);
    }
    SetEnteteEcole(v, demande.Entete);
    SetNodeValue(v, QStringLiteral("LibelleFrais"), frais->LIBELLE);
    SetNodeValue(v, QStringLiteral("DateJour"), FormatDateLong(demande.Aujourdhui));
    return d;
}

namespace {

// One section of the recap; false when it lists nothing.
bool SectionRecap(TEcole &ecole, TNoeudDocumentCompte &section, int eleveId, bool facultatifs, TDateTime debut,
                  TDateTime fin, const QStringList &fraisItems)
{
    // The section has two sources: fees found through the period, then adaptive fees found through
    // the pupil's item lines. ListFeesInPeriod takes the compulsory flag, the opposite of
    // facultatifs, hence the negation below.
    TListeFraisCompte liste;
    ListFeesInPeriod(ecole, eleveId, liste, !facultatifs, debut, fin);
    Currency total;
    bool rien = true;
    // Both sources go through this lambda, so the printed lines, the total and the "nothing
    // listed" flag stay in step. A line with a zero amount still counts as something listed.
    auto ligne = [&](const QString &libelle, Currency montant) {
        TNoeudDocumentCompte &l = section.Ajoute(libelle);
        SetNodeValue(l, QStringLiteral("LIBELLE"), libelle);
        SetNodeValue(l, QStringLiteral("MONTANT"), MontantRecap(montant));
        total += montant;
        rien = false;
    };
    for (const auto &[libelle, frais] : liste)
        ligne(frais->LIBELLE, frais->MONTANT);
    TAllFrais *tous = ecole.GetAllFrais();
    TFraisItemsEleves *items = ecole.GetFraisItemsEleves();
    for (const QString &id : fraisItems) {
        // The identifiers cover both kinds of fee, and the same list is passed for both sections.
        // This filter sends each fee to one section only; an identifier that matches no fee is
        // passed over.
        const TFrais *frais = tous->GetFraisById(id.toInt());
        if (!frais || frais->FLG_FALCULTATIF != facultatifs)
            continue;
        // An adaptive fee has no single price to print, so its line shows what this pupil's item
        // lines add up to.
        ligne(frais->LIBELLE, items->TotalAmount(frais->Id, eleveId, frais->TYPE_ADAPTATIF));
    }
    // The total is written even when the section is empty, so that a pupil kept because of his
    // other section still shows a figure here.
    SetNodeValue(section, QStringLiteral("MontantTotal"), MontantRecap(total));
    return !rien;
}

} // namespace

// Requires demande.Ecole and each entry's Eleve to be set, as they are dereferenced without a
// test. Unlike the letter, it depends on no selected fee, so its only message is the one for an
// empty result.
TDocumentCompte ConstruitRecapFrais(const TDemandeDocument &demande)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Document récapitulatif des frais");
    d.Modele = QStringLiteral("DocRecapitulatifParent");
    d.Logo = true;
    TEcole &ecole = *demande.Ecole;
    TFraisItemsEleves *items = ecole.GetFraisItemsEleves();
    for (const TEntreeDocument &entree : demande.Entrees) {
        TEleve &eleve = *entree.Eleve;
        TNoeudDocumentCompte &n = d.AjouteEleve(eleve.GetNomMajuscule());
        SetNodeValue(n, QStringLiteral("NOM"), eleve.GetNomMajuscule());
        SetNodeValue(n, QStringLiteral("PRENOM"), eleve.PRENOM);
        SetNodeValue(n, QStringLiteral("CLASSE"), LibelleClasseDocument(eleve));
        SetNodeValue(n, QStringLiteral("PERIODE1"), FormatDateFull(demande.Debut));
        SetNodeValue(n, QStringLiteral("PERIODE2"), FormatDateFull(demande.Fin));
        // The dates are compared without their time of day. A period from 3 May 08:00 to 3 May
        // 17:00 therefore reads "du" and one date, while 3 May to 5 May reads "du" the first "au"
        // the second.
        SetNodeValue(n, QStringLiteral("TextePeriode"),
                     QStringLiteral("du ") + FormatDateFull(demande.Debut) +
                         (demande.Debut.ToDate() == demande.Fin.ToDate()
                              ? QString()
                              : QStringLiteral(" au ") + FormatDateFull(demande.Fin)));
        QStringList fraisItems;
        items->ListFeesOfPupil(fraisItems, eleve.ELEVE_ID, true);
        // This section is completely filled before the next one is added to the same parent, so no
        // reference to it is used after its siblings change. Keep that order when adding a
        // section.
        TNoeudDocumentCompte &obligatoires = n.Ajoute(QStringLiteral("Frais obligatoires"));
        SetNodeValue(obligatoires, QStringLiteral("TYPE_FRAIS"), QStringLiteral("Frais obligatoires"));
        const bool a =
            SectionRecap(ecole, obligatoires, eleve.ELEVE_ID, false, demande.Debut, demande.Fin, fraisItems);
        TNoeudDocumentCompte &facultatifs = n.Ajoute(QStringLiteral("Frais falcultatifs"));
        SetNodeValue(facultatifs, QStringLiteral("TYPE_FRAIS"), QStringLiteral("Frais falcultatifs"));
        // Kept as a separate call with its own result: joining the two calls with || would skip
        // filling the optional section whenever the compulsory one had lines.
        const bool b =
            SectionRecap(ecole, facultatifs, eleve.ELEVE_ID, true, demande.Debut, demande.Fin, fraisItems);
        // The pupil's node had to be created before its content was known, so it is taken back
        // here when both sections are empty. From the pop_back on, n refers to a destroyed node,
        // which is why the loop moves on at once and the addressee is set only afterwards.
        if (!a && !b) {
            d.Eleves.pop_back();
            continue;
        }
        SetDestinataire(n, eleve);
    }
    SetEnteteEcole(d.Variables, demande.Entete);
    SetNodeValue(d.Variables, QStringLiteral("DateJour"), FormatDateShort(demande.Aujourdhui));
    if (d.Eleves.empty())
        d.Message = kDocRecapVide;
    return d;
}

namespace {

void LigneFacture(TNoeudDocumentCompte &section, const QString &texte, const QString &libelle, const QString &qte,
                  const QString &pu, const QString &total)
{
    TNoeudDocumentCompte &l = section.Ajoute(texte);
    SetNodeValue(l, QStringLiteral("LibelleGarderie"), libelle);
    SetNodeValue(l, QStringLiteral("Qte"), qte);
    SetNodeValue(l, QStringLiteral("PU"), pu);
    SetNodeValue(l, QStringLiteral("Total"), total);
}

} // namespace

// Each pupil gets a section of item lines, then an account section with payments and balance.
// negatifsSeulement restricts the document to a closed fee, keeps pupils without lines and drops
// those whose balance is zero; without it, pupils without lines are dropped and a zero balance is
// printed.
TDocumentCompte ConstruitFactureAdaptative(const TDemandeDocument &demande, bool negatifsSeulement)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Détail du ") + FormatDateLong(demande.Debut) + QStringLiteral(" au ") +
                   FormatDateLong(demande.Fin);
    d.Modele = QStringLiteral("FactureVirement2");
    // MessageSimple stays true for the final "nothing to print" message and is set back to false
    // by each refusal about the fee, so a new refusal added here needs both assignments.
    d.MessageSimple = true;
    const TFrais *frais = demande.FraisCourant;
    if (!frais || !frais->IsAdaptatif()) {
        d.Message = kCompteChoisirFrais;
        d.MessageSimple = false;
        return d;
    }
    if (negatifsSeulement && !frais->FLG_CLOTURE) {
        d.Message = kDocCloturerFrais;
        d.MessageSimple = false;
        return d;
    }
    if (IsCodeFraisReserve(frais->Id)) {
        d.Message = MessageCodeFraisReserve(frais->Id);
        d.MessageSimple = false;
        return d;
    }
    TEcole &ecole = *demande.Ecole;
    TFraisItems *articles = ecole.GetFraisItems();
    TFraisItemsEleves *lignesEleves = ecole.GetFraisItemsEleves();
    TPaiementsEleves *paiements = ecole.GetPaiementsEleves();
    QList<TFraisItem *> items;
    articles->ListItemsOfFee(items, frais->Id);
    // Looked up once before the loop, and only when it will be used, because the call may create
    // the item if it does not exist yet. In the other cases the pointer stays null and no
    // carried-over line is searched for.
    const TFraisItem *impaye = nullptr;
    if (negatifsSeulement && frais->TYPE_ADAPTATIF == kAdaptatifImpayes)
        impaye = articles->GetOrCreateUnpaidItem();
    const QString jour = FormatDateShort(demande.Aujourdhui);
    for (const TEntreeDocument &entree : demande.Entrees) {
        TEleve &eleve = *entree.Eleve;
        const int eleveId = eleve.ELEVE_ID;
        // The node is built apart and joins d.Eleves only at the end of the loop body, so either
        // continue below drops the pupil with nothing to undo.
        TNoeudDocumentCompte n;
        n.Texte = eleve.GetNomPrenom();
        const tAdresseEleve adresse = eleve.GetAdresse();
        SetNodeValue(n, QStringLiteral("Classe"),
                     eleve.Classe ? eleve.Classe->GetCodeEtSousClasse() : QString());
        SetNodeValue(n, QStringLiteral("Nom"), eleve.GetNomMajuscule());
        SetNodeValue(n, QStringLiteral("Prenom"), eleve.PRENOM);
        const bool responsable = eleve.IsCourrierResponsable();
        // Both name fields depend on the same flag, so the first name and surname always belong to
        // the same person. The postal address is the same in either case.
        SetNodeValue(n, QStringLiteral("NomResponsable"),
                     responsable ? adresse.NOM_RESP : adresse.NomDestinataire);
        SetNodeValue(n, QStringLiteral("PrenomResponsable"),
                     responsable ? adresse.PRENOM_RESP : adresse.PrenomDestinataire);
        SetNodeValue(n, QStringLiteral("AdresseResponsable"),
                     adresse.ADRESSE + QLatin1Char(' ') + adresse.NUMERO);
        SetNodeValue(n, QStringLiteral("CPResponsable"), adresse.CODE_POSTAL);
        SetNodeValue(n, QStringLiteral("LocaliteResponsable"), adresse.LOCALITE);
        SetNodeValue(n, QStringLiteral("DateJour"), jour);
        SetCommunication(n, CommunicationFrais(frais->Id, eleveId));
        SetNodeValue(n, QStringLiteral("CompteBancaireEcole"), demande.Entete.CompteVirement);

        TNoeudDocumentCompte &section = n.Ajoute(QStringLiteral("Frais"));
        SetNodeValue(section, QStringLiteral("TitreRubrique"),
                     QStringLiteral("Récapitulatif du frais : ") + frais->LIBELLE);
        SetNodeValue(section, QStringLiteral("NumRubrique"), QStringLiteral("1"));
        SetNodeValue(section, QStringLiteral("TitreQte"), QStringLiteral("Quantité"));
        SetNodeValue(section, QStringLiteral("TitrePU"), QStringLiteral("Prix unitaire"));
        if (frais->TYPE_ADAPTATIF == kAdaptatifImpayes) {
            // The carried-over amount is one line of its own item, on the
            // invoice of the pupils who owe only.
            if (const TFraisItemEleve *l =
                    impaye ? lignesEleves->Find(eleveId, impaye->Id, kAdaptatifImpayes, TDateTime())
                           : nullptr)
                LigneFacture(section, QStringLiteral("impayé"),
                             QStringLiteral("Impayé de l'année précédente"), QStringLiteral("1"),
                             FormatMonnaie(l->COUT_TOTAL), FormatMonnaie(l->COUT_TOTAL));
        } else {
            QList<TFraisItemEleve *> lignes;
            for (const TFraisItem *item : items) {
                lignesEleves->ListRowsOfPupilAndItem(lignes, eleveId, item->Id);
                for (const TFraisItemEleve *l : lignes) {
                    // An attendance line is one dated presence: a unit cost of 3.50 prints
                    // quantity 1, price 3.50 and total 3.50, with the date in the label. Other
                    // kinds print the stored quantity and stored total, which is not recomputed
                    // from the unit price.
                    if (frais->TYPE_ADAPTATIF == kAdaptatifPointage)
                        LigneFacture(section, item->LIBELLE,
                                     item->LIBELLE + QStringLiteral(" du ") + FormatDateFull(l->DATE_FRAIS),
                                     QStringLiteral("1"), FormatMonnaie(l->COUT_UNIT),
                                     FormatMonnaie(l->COUT_UNIT));
                    else
                        LigneFacture(section, item->LIBELLE, item->LIBELLE, QString::number(l->QTE),
                                     FormatMonnaie(l->COUT_UNIT), FormatMonnaie(l->COUT_TOTAL));
                }
            }
        }
        // For the closed-fee invoice a pupil without lines is not dropped yet, because his
        // payments may still leave a balance; a placeholder line keeps the section from being
        // empty.
        if (section.Enfants.empty()) {
            if (!negatifsSeulement)
                continue;
            LigneFacture(section, QStringLiteral("néant"), QStringLiteral("<Néant>"), QString(), QString(),
                         QString());
        }
        const Currency du = lignesEleves->TotalAmount(frais->Id, eleveId, frais->TYPE_ADAPTATIF);
        const Currency paye = paiements->TotalPaid(frais, eleveId);
        // The amount due loses its sign first, so 120.00 and -120.00 count alike. With 100.00
        // paid, the balance is 100.00 - 120.00 = -20.00: negative means the pupil still owes,
        // positive means he has paid too much.
        const Currency solde = paye - (du < Currency() ? -du : du);
        // Only an exact zero is dropped, so an overpaid pupil also stays on the closed-fee
        // invoice, with the wording for a positive balance.
        if (negatifsSeulement && solde == Currency())
            continue;

        TNoeudDocumentCompte &compte = n.Ajoute(QStringLiteral("Compte"));
        SetNodeValue(compte, QStringLiteral("TitreRubrique"),
                     QStringLiteral("Situation du frais ") + frais->LIBELLE);
        SetNodeValue(compte, QStringLiteral("NumRubrique"), QStringLiteral("2"));
        TNoeudDocumentCompte &recu = compte.Ajoute(QStringLiteral("Paiements"));
        SetNodeValue(recu, QStringLiteral("LibelleGarderie"),
                     QStringLiteral("Paiements reçus pour ce frais"));
        SetNodeValue(recu, QStringLiteral("DateGarderie"), QString());
        SetNodeValue(recu, QStringLiteral("Total"), FormatMonnaie(paye));
        TNoeudDocumentCompte &reste = compte.Ajoute(QStringLiteral("Solde"));
        SetNodeValue(reste, QStringLiteral("LibelleGarderie"),
                     solde > Currency()
                         ? QStringLiteral("Le solde du frais de votre enfant présente un solde positif")
                     : solde < Currency() ? QStringLiteral("Solde restant à payer")
                                          : QStringLiteral("Le solde du frais de votre enfant est à zéro"));
        SetNodeValue(reste, QStringLiteral("Total"), FormatMonnaie(solde));
        // As in the letter, one flag is "1" or "0" and the other "1" or blank. Both depend on the
        // balance being negative, so the transfer form appears only for a pupil who owes.
        SetNodeValue(n, QStringLiteral("IsNegatif"),
                     solde < Currency() ? QStringLiteral("1") : QStringLiteral("0"));
        SetNodeValue(n, QStringLiteral("BulletinVisible"),
                     solde < Currency() ? QStringLiteral("1") : QString());
        // The boxes take the size of the balance without its sign: -20.00 fills them with 20.00.
        // An overpaid pupil's boxes are filled too, but BulletinVisible is blank for him.
        SetAmountBoxesOnReportNode(QStringLiteral("EURO"), solde < Currency() ? -solde : solde, n);
        // The node is moved, not copied, so n must not be read after this line.
        d.Eleves.push_back(std::move(n));
    }
    QStringList &v = d.Variables;
    // Only what is common to all the transfer forms goes here; the communication and the amount
    // were set on each pupil's node.
    SetBulletinVirement(v, demande.Entete);
    SetNodeValue(v, QStringLiteral("NomEcole"), demande.Entete.NomOfficiel);
    SetNodeValue(v, QStringLiteral("AdresseEcole"),
                 demande.Entete.AdresseEcole + QStringLiteral(", ") + demande.Entete.NumeroEcole);
    SetNodeValue(v, QStringLiteral("CPEcole"), demande.Entete.CPEcole);
    SetNodeValue(v, QStringLiteral("LocaliteEcole"), demande.Entete.LocaliteEcole);
    SetNodeValue(v, QStringLiteral("TelephoneEcole"), demande.Entete.TelephoneEcole);
    SetNodeValue(v, QStringLiteral("DateJour"), FormatDateFull(demande.Aujourdhui));
    // Tested after the loop because each pupil may have been dropped for his own reason: no lines
    // in one mode, a zero balance in the other.
    if (d.Eleves.empty())
        d.Message = kDocFactureVide;
    return d;
}
