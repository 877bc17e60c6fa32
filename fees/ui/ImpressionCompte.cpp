/*
 * Turns fee-account documents into report previews and drives the printing of the account window.
 * A finished TDocumentCompte becomes a TRapport2: its node tree, variables, rich texts and logo
 * are copied into a report laid out by a template. OfferDocuments sends the window's state to the
 * other windows; PrintDocument takes a choice, prepares the request and passes it to the print
 * function of that document number. Receipts skip the offer and go from the tree's selection
 * straight to the preview. AfficheDocumentCompte is the common end, showing either a message or
 * the report.
 */
#include "fees/ui/ImpressionCompte.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DocumentsFrais.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/ImpressionReleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"

#include <QFile>

QByteArray ModeleDocumentCompte(const QString &nom)
{
    // A resource that cannot be opened gives an empty array, so a template name without a built-in
    // file is still looked up among the school's layouts.
    QFile fichier(QStringLiteral(":/fees/modeles/") + nom + QStringLiteral(".json"));
    const QByteArray integre = fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
    return SchoolOrBuiltInTemplate(nom, integre);
}

namespace {

// Copies one node and then, by recursion, its children, so the report tree keeps the shape and
// order of the data tree. A null parent makes a top-level node, as for the pupils.
void AjouteNoeudsCompte(TRapport2 &rapport, TRapportNode *parent, const TNoeudDocumentCompte &noeud)
{
    TRapportNode *n = rapport.AddNode(parent, noeud.Texte);
    for (const QString &ligne : noeud.Valeurs) {
        // Only the first "=" separates name from value: "Texte=a=b" sets Texte to "a=b".
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        n->SetVariable(ligne.left(egal), ligne.mid(egal + 1));
    }
    for (const TNoeudDocumentCompte &enfant : noeud.Enfants)
        AjouteNoeudsCompte(rapport, n, enfant);
}

// The request as the builders take it, without the pupils.
TDemandeDocument DemandeFenetre(TFrmCompteIndividuel &fenetre)
{
    TDemandeDocument d;
    d.Ecole = fenetre.Ecole();
    d.Debut = fenetre.DebutPeriode;
    d.Fin = fenetre.FinPeriode;
    d.FraisCourant = fenetre.FraisCourant;
    d.ModeProvision = GlobalParams.FLG_PROVIS;
    d.TypeTexte = GlobalParams.TYPE_DECOM;
    d.Entete = LitEnteteDocuments();
    d.Aujourdhui = Clock::Today();
    return d;
}

// The fee selected in the tree: none on a payment's row.
TFrais *FraisSelectionneArbre(const TFrmCompteIndividuel &fenetre)
{
    // PrintDocument needs a fee chosen on its own row, so a payment's row gives null even when the
    // selection also carries a fee.
    const TSelectionCompte s = fenetre.Selection();
    return s.Paiement ? nullptr : s.Frais;
}

} // namespace

std::unique_ptr<TRapport2> RapportDocumentCompte(const TDocumentCompte &document)
{
    if (!document.Imprimable())
        return nullptr;
    return RapportDocumentCompte(document, ModeleDocumentCompte(document.Modele));
}

std::unique_ptr<TRapport2> RapportDocumentCompte(const TDocumentCompte &document, const QByteArray &modele)
{
    if (!document.Imprimable())
        return nullptr;
    auto rapport = std::make_unique<TRapport2>(document.NomRapport, modele);
    for (const TNoeudDocumentCompte &eleve : document.Eleves)
        AjouteNoeudsCompte(*rapport, nullptr, eleve);
    rapport->SetVariables(document.Variables);
    for (const QByteArray &rtf : document.Rtf)
        rapport->AddRtfStream(rtf);
    if (document.Logo)
        rapport->SetPicture(GlobalParams.Logo);
    return rapport;
}

bool AfficheDocumentCompte(const TDocumentCompte &document)
{
    // A message replaces the report altogether; MessageSimple only chooses between a plain message
    // and a warning.
    if (!document.Message.isEmpty()) {
        if (document.MessageSimple)
            ShowMessage(document.Message);
        else
            ShowWarning(document.Message);
        return false;
    }
    std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(document);
    // Still possible without a message, when the document is not printable: nothing is shown at
    // all.
    if (!rapport)
        return false;
    rapport->ShowReport();
    return true;
}

void RemplitOffreDocuments(TPrintOfferMessage &offre, TFrmCompteIndividuel &fenetre)
{
    offre.ChooseStudents = true;
    offre.ChooseClasses = true;
    offre.ChoosePeriod = true;
    offre.ChooseTeachers = false;
    offre.ChooseStaff = false;
    // An id of 0 stands for no pupil open in the window.
    offre.SelectedId = fenetre.Eleve() ? fenetre.Eleve()->ELEVE_ID : 0;
    offre.Reports = TitresDocumentsCompte(fenetre.FraisCourant);
    offre.Sender = &fenetre;
}

void PrintFeeDocument(QWidget *, const TDemandeDocument &demande)
{
    AfficheDocumentCompte(ConstruitLettreFrais(demande));
}

void PrintEffectiveFees(QWidget *, const TDemandeDocument &demande)
{
    AfficheDocumentCompte(ConstruitRecapFrais(demande));
}

void PrintAdaptiveInvoiceNegative(QWidget *, const TDemandeDocument &demande)
{
    AfficheDocumentCompte(ConstruitFactureAdaptative(demande, true));
}

void PrintAdaptiveInvoiceAll(QWidget *, const TDemandeDocument &demande)
{
    AfficheDocumentCompte(ConstruitFactureAdaptative(demande, false));
}

void TFrmCompteIndividuel::OfferDocuments()
{
    TPrintOfferMessage offre;
    RemplitOffreDocuments(offre, *this);
    SendToAllWindows(offre);
}

void TFrmCompteIndividuel::PrintDocument(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    // The chosen period is kept in the window, where DemandeFenetre and later prints find it.
    DebutPeriode = choix.From;
    FinPeriode = choix.To;
    const int numero = choix.ReportIndex;
    TFrais *selectionne = FraisSelectionneArbre(*this);
    // Only the fee letter moves the current fee to the selected one, and it must do so before
    // PrepareDemande, which receives FraisCourant.
    if (numero == DocLettreFrais && selectionne)
        FraisCourant = selectionne;
    QString refus;
    TDemandeDocument demande = PrepareDemande(*m_ecole, numero, choix.Students, choix.SelectionTexts(),
                                              DebutPeriode, FinPeriode, FraisCourant, selectionne, &refus);
    // Refilled before the refusal is tested, so the window's list matches this request even when
    // nothing prints.
    ListeDocuments.clear();
    for (const TEntreeDocument &e : demande.Entrees)
        ListeDocuments.append(e.Texte);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    // Only the settings, the header and the date are taken from here; the year, period, fee and
    // entries stay as PrepareDemande returned them.
    const TDemandeDocument fenetre = DemandeFenetre(*this);
    demande.ModeProvision = fenetre.ModeProvision;
    demande.TypeTexte = fenetre.TypeTexte;
    demande.Entete = fenetre.Entete;
    demande.Aujourdhui = fenetre.Aujourdhui;
    switch (numero) {
    case DocLettreFrais:
        PrintFeeDocument(this, demande);
        break;
    case DocRecapFrais:
        PrintEffectiveFees(this, demande);
        break;
    case DocReleve:
        // Provision mode replaces the ordinary statement for this number only; the other statement
        // variants below ignore it.
        if (demande.ModeProvision)
            PrintProvisionStatement(this, demande);
        else
            PrintStatement(this, demande, numero);
        break;
    case DocApprovisionnement:
    case DocApprovisionnementSansPaiement:
        PrintSupplyDocument(this, demande);
        break;
    case DocCloture:
    case DocClotureEleve:
        PrintClosingDocument(this, demande);
        break;
    case DocReleveAutrePaiement:
    case DocReleveAutrePaiementNegatifs:
    case DocReleveSansVirement:
    case DocReleveSortis:
        PrintStatement(this, demande, numero);
        break;
    case DocRecapRappels:
        PrintReminderRecap(this, demande);
        break;
    case DocFactureNegatifs:
        PrintAdaptiveInvoiceNegative(this, demande);
        break;
    case DocFactureTous:
        PrintAdaptiveInvoiceAll(this, demande);
        break;
    default:
        break;
    }
}

void ImprimeRecuAutreModule(QWidget *parent, TEcole *ecole, TEleve *eleve, Currency montant,
                            const QString &remarque)
{
    // The window is never shown: it only lends its receipt code to the caller. Initialise comes
    // before PrintReceipt, which does nothing without a pupil.
    TFrmCompteIndividuel compte(parent);
    compte.hide();
    compte.Initialise(ecole, eleve);
    compte.MontantRecu = montant;
    compte.RemarqueRecu = remarque;
    compte.PrintReceipt(QStringLiteral("DocRecu"));
}

void TFrmCompteIndividuel::PrintReceipt(const QString &modele)
{
    // The caller's amount serves one receipt only, whatever happens.
    struct TRemiseMontant
    {
        TFrmCompteIndividuel &f;
        // Being in a destructor, the reset also runs on the early return without a pupil and when
        // building or showing the receipt throws.
        ~TRemiseMontant() { f.MontantRecu.reset(); }
    } remise{*this};
    if (!m_eleve)
        return;
    const TSelectionCompte s = Selection();
    TFrais *frais = s.Frais;
    // On a payment's row the fee is sought in three steps: the parent row's fee, then the
    // selection's own, then the year's fee with the payment's FRAIS_ID.
    if (s.Paiement) {
        frais = s.FraisParent ? s.FraisParent : s.Frais;
        if (!frais && m_ecole)
            frais = m_ecole->GetAllFrais()->GetFraisById(s.Paiement->FRAIS_ID);
    }
    // The window's current fee follows the receipt, and becomes null when no fee was found.
    FraisCourant = frais;
    TDonneesRecu donnees;
    donnees.Modele = modele;
    donnees.Eleve = m_eleve;
    donnees.Frais = FraisCourant;
    donnees.Montant = MontantRecu;
    donnees.Remarque = RemarqueRecu;
    donnees.DernierPaiement = DernierPaiement;
    donnees.Utilisateur = LitUtilisateurDocument(CurrentUser.NomUtilisateur);
    donnees.Entete = LitEnteteDocuments();
    donnees.Aujourdhui = Clock::Today();
    AfficheDocumentCompte(ConstruitRecu(donnees));
}
