/*
 * Turns a letter state, a list of pupils and the school's details into the data tree a report
 * prints: one node a letter, plus report-wide lines. PrintLetters drives the work: it chooses
 * between one letter a pupil and one an instalment, has FillPupilValues fill the node, then adds
 * the reference and the amount boxes. Amounts travel as decimal text and are formatted when they
 * are written into a node. EtatLettresFraisEnregistre prepares the same state from a stored fee,
 * so a stored fee and the wizard's pages share one path.
 */
#include "fees/LettresFrais.h"

#include "core/PaymentReference.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ReportVariables.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

const QString kEuro = QStringLiteral("EURO");
const QString kCommunication = QStringLiteral("COMMUNICATION");
constexpr int kCasesMontant = 10;
// The reference's own characters; the boxes past it stay unset.
constexpr int kCasesCommunication = 20;

// The box routines of core/PaymentReference.h write into a node's lines.
class TValeursLettre : public TReportVariables
{
public:
    // The list is held by reference and must outlive this object; SetCasesLettre builds one on the
    // stack for the time of a call.
    explicit TValeursLettre(QStringList &valeurs) : m_valeurs(valeurs) {}
    void SetVariable(const QString &name, const QString &value) override
    {
        SetNodeValue(m_valeurs, name, value);
    }

private:
    QStringList &m_valeurs;
};

// The reference and the amount boxes of one letter; an empty amount sets
// the report-wide boxes blank instead.
void SetCasesLettre(TNoeudDocumentCompte &lettre, QStringList &variables, const QString &communication,
                    const QString &montant)
{
    TValeursLettre cible(lettre.Valeurs);
    SetTextCharVariables(kCommunication, communication, kCasesCommunication, cible);
    if (montant.trimmed().isEmpty()) {
        TValeursLettre rapport(variables);
        SetTextCharVariables(kEuro, QString(), kCasesMontant, rapport);
    } else {
        SetAmountDigitVariables(kEuro, montant, kCasesMontant, cible);
    }
}

// The amounts typed in the wizard print as money; a text that reads as no
// amount is printed as typed.
QString MoneyLettre(const QString &texte)
{
    bool ok = false;
    const Currency montant = Currency::FromString(texte, &ok);
    return ok ? FormatMonnaie(montant) : texte.trimmed() + QStringLiteral(" €");
}

void SetVersement(TNoeudDocumentCompte &lettre, const TVersementLettre &v)
{
    SetNodeValue(lettre, QStringLiteral("NoVersement"), QString::number(v.Numero));
    SetNodeValue(lettre, QStringLiteral("MontantVersement"), MoneyLettre(v.MontantTexte));
    SetNodeValue(lettre, QStringLiteral("DateVersement"), v.DateTexte);
}

// Gives text rather than a Currency, so that a composed fee follows the same path as a typed
// amount: MoneyLettre and the amount boxes read it back.
QString SommeComposants(const TEtatLettresFrais &etat)
{
    Currency somme;
    for (Currency c : etat.Composants)
        somme += c;
    return FormatMontantCourt(somme);
}

QString LibelleClasse(const TEleve &eleve)
{
    // A pupil without a class gets an empty label, and PrintLetters files his letter under it.
    return eleve.Classe ? eleve.Classe->GetLibelle() : QString();
}

} // namespace

QString MontantLettres(const TEtatLettresFrais &etat)
{
    // The no-amount choice counts only with a transfer order; a simple letter ignores it. The
    // empty text is what makes SetCasesLettre blank the boxes.
    if (etat.AvecVirement && etat.MontantVirement == MontantVirementAucun)
        return QString();
    return etat.Compose ? SommeComposants(etat) : etat.MontantTexte.trimmed();
}

QString MonsieurOuMadame(const QString &isMajeur, const QString &sexe)
{
    // Only the text "0" means a minor: an empty or other value falls through to the adult titles.
    // "1" with "F" gives Mademoiselle, "1" with an empty sex gives Monsieur.
    if (isMajeur == QLatin1String("0"))
        return QStringLiteral("Monsieur ou Madame");
    return sexe == QLatin1String("F") ? QStringLiteral("Mademoiselle") : QStringLiteral("Monsieur");
}

void FillPupilValues(TNoeudDocumentCompte &lettre, TEleve &eleve, const TEtatLettresFrais &etat,
                     const TContexteLettres &contexte)
{
    SetNodeValue(lettre, QStringLiteral("COORDONNEE"),
                 etat.Coordonnees ? QStringLiteral("1") : QStringLiteral("0"));
    // The templates hide the addressee block when this is blank.
    SetNodeValue(lettre, QStringLiteral("AdresseVisible"),
                 etat.Coordonnees ? QStringLiteral("1") : QString());
    SetDestinataire(lettre, eleve, true);
    // The title is worked out from IsMajeur and Sexe read back from the node, so this must stay
    // after the addressee has been set.
    SetNodeValue(
        lettre, QStringLiteral("MyMonsieurOuMadame"),
        MonsieurOuMadame(lettre.Valeur(QStringLiteral("IsMajeur")), lettre.Valeur(QStringLiteral("Sexe"))));
    const tAdresseEleve adresse = eleve.GetAdresse();
    SetNodeValue(lettre, QStringLiteral("Adresse"), eleve.GetAdresseComplete());
    SetNodeValue(lettre, QStringLiteral("CodePostal"), adresse.CODE_POSTAL);
    SetNodeValue(lettre, QStringLiteral("Localite"), adresse.LOCALITE);
    SetNodeValue(lettre, QStringLiteral("Classe"), LibelleClasse(eleve));
    SetNodeValue(lettre, QStringLiteral("Nom"), eleve.GetNomMajuscule());
    SetNodeValue(lettre, QStringLiteral("Prenom"), eleve.PRENOM);
    SetNodeValue(lettre, QStringLiteral("CompteBancaireEcole"), contexte.Entete.CompteVirement);
    SetNodeValue(lettre, QStringLiteral("AnneeScolaire"),
                 contexte.Ecole ? contexte.Ecole->GetLibelleAnneeScolaire() : QString());
    if (etat.ValeursFrais) {
        // This amount does not go through MontantLettres, so it prints even when the transfer
        // order carries none: with 12,5 typed and MontantVirementAucun, the boxes are blank but
        // MontantFrais still shows the 12,5 as money.
        const QString montant = etat.Compose ? SommeComposants(etat) : etat.MontantTexte.trimmed();
        SetNodeValue(lettre, QStringLiteral("MontantFrais"), MoneyLettre(montant));
        SetNodeValue(lettre, QStringLiteral("LibelleFrais"), etat.LibelleFrais);
    }
    // An empty date writes no line at all, rather than a blank one.
    if (!etat.DateFrais.isEmpty())
        SetNodeValue(lettre, QStringLiteral("DateFrais"), etat.DateFrais);
    if (!etat.DateLimite.isEmpty())
        SetNodeValue(lettre, QStringLiteral("DateLimitePaiement"), etat.DateLimite);
}

TDocumentCompte PrintLetters(const TEtatLettresFrais &etat, const QList<TEleve *> &eleves,
                             const TContexteLettres &contexte)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Document frais");
    d.Modele = etat.AvecVirement ? QStringLiteral("TestResponsable") : QStringLiteral("DocFraisSansVirement");
    d.Logo = true;
    // A code the bank reads as another payment would book the families'
    // transfers elsewhere: nothing prints.
    if (IsCodeFraisReserve(etat.FraisId)) {
        // The return comes before any node is added, so the caller gets the reason in Message and
        // a document without letters.
        d.Message = MessageCodeFraisReserve(etat.FraisId);
        return d;
    }
    d.Rtf.append(OctetsRtf(etat.Contenu));
    QStringList &v = d.Variables;
    const bool echeancier = !etat.Echeancier.isEmpty();
    // Letters by instalment need a schedule, the instalment choice, a list that was filled, and
    // either a transfer order or ParVersement. With three rows, kTousLesVersements gives three
    // letters a pupil and instalment 2 gives one; kVersementListeVide falls back to one letter
    // with the fee's amount.
    const bool parVersement = echeancier && (etat.AvecVirement || etat.ParVersement) &&
                              etat.MontantVirement == MontantVirementVersement &&
                              etat.VersementChoisi != kVersementListeVide;
    // Without a transfer order or a schedule, the reference and amount boxes are left out of the
    // letter.
    const bool cases = etat.AvecVirement || echeancier;
    const QString montant = MontantLettres(etat);
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        // Once per pupil: an identifier the reference cannot hold shows its
        // error once and leaves his references empty.
        const QString communication = GetCommunicationStructuree(etat.FraisId, eleve->ELEVE_ID);
        auto lettre = [&]() -> TNoeudDocumentCompte & {
            TNoeudDocumentCompte &n = d.AjouteEleve(LibelleClasse(*eleve));
            FillPupilValues(n, *eleve, etat, contexte);
            SetNodeValue(n, QStringLiteral("CommunicationStructuree"), communication);
            return n;
        };
        if (!parVersement) {
            TNoeudDocumentCompte &n = lettre();
            if (cases)
                SetCasesLettre(n, v, communication, montant);
            continue;
        }
        for (const TVersementLettre &versement : etat.Echeancier) {
            // Numbers are compared, not positions, so the schedule may have gaps. A chosen number
            // that no row carries gives no letter.
            if (etat.VersementChoisi != kTousLesVersements && versement.Numero != etat.VersementChoisi)
                continue;
            TNoeudDocumentCompte &n = lettre();
            SetCasesLettre(n, v, communication, versement.MontantTexte);
            SetVersement(n, versement);
        }
    }
    if (etat.AvecVirement) {
        SetBulletinVirement(v, contexte.Entete);
        // When the instalment list was never filled, the schedule's first row supplies report-wide
        // values, under the fixed number 1; the break leaves the other rows out.
        if (echeancier && etat.VersementChoisi == kVersementListeVide)
            for (const TVersementLettre &versement : etat.Echeancier) {
                SetNodeValue(v, QStringLiteral("NoVersement"), QStringLiteral("1"));
                SetNodeValue(v, QStringLiteral("MontantVersement"),
                             versement.MontantTexte + QStringLiteral(" euros"));
                SetNodeValue(v, QStringLiteral("DateVersement"), versement.DateTexte);
                break;
            }
    }
    SetEnteteEcole(v, contexte.Entete);
    SetNodeValue(v, QStringLiteral("LibelleFrais"), etat.LibelleFrais);
    if (etat.DateJour)
        SetNodeValue(v, QStringLiteral("DateJour"), FormatDateLong(contexte.Aujourdhui));
    // Reached with an empty list, with null pupils only, or when the chosen instalment is not in
    // the schedule.
    if (d.Eleves.empty())
        d.Message = kDocRienAImprimer;
    return d;
}

QList<int> VersementsFrais(const TFrais &frais)
{
    QList<int> numeros;
    // Instalment k sits in slot k - 1. Empty slots are skipped without renumbering: amounts in
    // slots 1 and 3 only give the numbers 1 and 3.
    for (int k = 1; k <= kVersementsLettreMax && k <= int(frais.MONTANT_ETALER.size()); ++k)
        if (frais.MONTANT_ETALER[k - 1] != Currency() || !frais.DATE_ETALER[k - 1].IsZero())
            numeros.append(k);
    return numeros;
}

TEtatLettresFrais EtatLettresFraisEnregistre(const TFrais &frais, int versement)
{
    TEtatLettresFrais e;
    e.FraisId = frais.Id;
    e.LibelleFrais = frais.LIBELLE;
    e.AvecVirement = frais.TYPE_DOCUMENT == kDocumentVirement;
    e.Contenu = frais.GetContenu();
    e.Coordonnees = frais.FLG_ADRESSE;
    e.MontantTexte = FormatMontantCourt(frais.MONTANT);
    // The schedule stays empty on this path, so PrintLetters makes one letter a pupil, even for a
    // fee that is spread.
    if (versement <= 0) {
        e.MontantVirement = MontantVirementTotal;
        e.DateFrais = FormatDateFull(frais.DATE_FRAIS);
        e.DateLimite = FormatDateFull(frais.DATE_ECHEANCE);
        return e;
    }
    e.ValeursFrais = false;
    e.DateJour = false;
    e.ParVersement = true;
    e.MontantVirement = MontantVirementVersement;
    e.VersementChoisi = versement;
    // The early return guarantees a number of at least 1, so the index is not negative. Past the
    // last slot the schedule stays empty and PrintLetters falls back to one letter a pupil.
    if (versement <= kVersementsLettreMax && versement <= int(frais.MONTANT_ETALER.size())) {
        const Currency m = frais.MONTANT_ETALER[versement - 1];
        const TDateTime date = frais.DATE_ETALER[versement - 1];
        e.Echeancier.append({versement, m != Currency() ? FormatMontantCourt(m) : e.MontantTexte,
                             date.IsZero() ? QString() : FormatDateShort(date)});
    }
    return e;
}
