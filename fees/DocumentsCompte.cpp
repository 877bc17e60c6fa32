/*
 * Holds what the fee account's documents share: the tree of "name=value" lines, the writers that
 * fill it, and the step that turns a selection into a print request. The writers here end in
 * SetNodeValue, directly or through a small adapter for the report box functions, so they keep one
 * line per name in a list. ResoutValeurDocument reads the tree back from the deepest node up to
 * the report-wide lines. PrepareDemande comes first in a print: it sets the switches, checks the
 * fee where the document depends on one, and resolves the pupils through ResoutEleves, reporting a
 * refusal as text.
 */
#include "fees/DocumentsCompte.h"

#include "core/Database.h"
#include "core/PaymentReference.h"
#include "core/base/ReportVariables.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/CommunicationsStructurees.h"
#include "fees/CompteIndividuel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/rtf/RtfCodePage.h"

#include <QHash>

#include <cstdlib>

const QString kDocAucunDocumentLie = QStringLiteral("Aucun document n'est lié à ce frais.");
const QString kDocRienAImprimer =
    QStringLiteral("Il n'y a pas de document à imprimer pour la sélection effectuée");
const QString kDocCloturerFrais =
    QStringLiteral("Veuillez clôturer le frais avant l'impression de la facture. (1er écran des frais)");

namespace {

// Index of the line holding that name, or -1. The length test comes first because it guards the
// read of the character after the name. That character must be '=', so looking for "NOM1" does not
// stop at "NOM10=X", where it is '0'.
int IndexValeurDocument(const QStringList &valeurs, const QString &nom)
{
    for (int i = 0; i < valeurs.size(); ++i) {
        const QString &ligne = valeurs[i];
        if (ligne.size() > nom.size() && ligne.at(nom.size()) == QLatin1Char('=') &&
            QStringView(ligne).left(nom.size()).compare(nom, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Only the '=' right after the name is skipped, so a value may itself contain '='. A missing name
// and an empty value both come back empty; Possede tells them apart.
QString ValeurDocument(const QStringList &valeurs, const QString &nom)
{
    const int i = IndexValeurDocument(valeurs, nom);
    return i < 0 ? QString() : valeurs[i].mid(nom.size() + 1);
}

// SetAmountDigitVariables and SetTextCharVariables write through this.
class TVariablesNoeudDocument : public TReportVariables
{
public:
    explicit TVariablesNoeudDocument(QStringList &valeurs) : m_valeurs(valeurs) {}
    void SetVariable(const QString &name, const QString &value) override
    {
        SetNodeValue(m_valeurs, name, value);
    }

private:
    // Borrowed, not owned: the adapter must not outlive the list, which is why it is built as a
    // local around each series of writes.
    QStringList &m_valeurs;
};

} // namespace

// Growing the vector can relocate the earlier siblings, so finish filling one node before asking
// for the next, or find it again through Enfants.
TNoeudDocumentCompte &TNoeudDocumentCompte::Ajoute(const QString &texte)
{
    Enfants.emplace_back();
    Enfants.back().Texte = texte;
    return Enfants.back();
}

QString TNoeudDocumentCompte::Valeur(const QString &nom) const
{
    return ValeurDocument(Valeurs, nom);
}

// True for a line "name=" as well. ResoutValeurDocument depends on this to let an empty value hide
// a parent's.
bool TNoeudDocumentCompte::Possede(const QString &nom) const
{
    return IndexValeurDocument(Valeurs, nom) >= 0;
}

// Unlike the names of values, the text is compared with its case. The pointer looks into Enfants
// and is lost once a child is added.
const TNoeudDocumentCompte *TNoeudDocumentCompte::Enfant(const QString &texte) const
{
    for (const TNoeudDocumentCompte &n : Enfants)
        if (n.Texte == texte)
            return &n;
    return nullptr;
}

// The text is not a key: the same pupil may be asked for twice and then gets two nodes. As with
// Ajoute, the next call can invalidate the reference.
TNoeudDocumentCompte &TDocumentCompte::AjouteEleve(const QString &texte)
{
    Eleves.emplace_back();
    Eleves.back().Texte = texte;
    return Eleves.back();
}

QString TDocumentCompte::Variable(const QString &nom) const
{
    return ValeurDocument(Variables, nom);
}

QByteArray OctetsRtf(const QString &rtf)
{
    QByteArray octets;
    octets.reserve(rtf.size());
    for (QChar c : rtf) {
        const int b = RtfCp1252Byte(c.unicode());
        if (b >= 0)
            octets.append(char(b));
        else
            octets.append("\\u" + QByteArray::number(qint16(c.unicode())) + '?');
    }
    return octets;
}

QString ResoutValeurDocument(const TDocumentCompte &document,
                             const std::vector<const TNoeudDocumentCompte *> &chemin, const QString &nom)
{
    // Stops at the first node that has the name, not at the first non-empty value. Null entries in
    // the path are skipped.
    for (auto it = chemin.rbegin(); it != chemin.rend(); ++it)
        if (*it && (*it)->Possede(nom))
            return (*it)->Valeur(nom);
    return document.Variable(nom);
}

// A replaced line keeps its place in the list but takes the new spelling of the name. The name
// must not contain '=', since the first '=' after a shorter name would also match: "A=B" with
// value "c" would be read as "A" holding "B=c".
void SetNodeValue(QStringList &valeurs, const QString &nom, const QString &valeur)
{
    const int i = IndexValeurDocument(valeurs, nom);
    const QString ligne = nom + QLatin1Char('=') + valeur;
    if (i >= 0)
        valeurs[i] = ligne;
    else
        valeurs.append(ligne);
}

void SetNodeValue(TNoeudDocumentCompte &noeud, const QString &nom, const QString &valeur)
{
    SetNodeValue(noeud.Valeurs, nom, valeur);
}

void SetCharacterValues(const QString &nom, const QString &texte, QStringList &valeurs)
{
    // Numbering starts at 1. Higher numbers left by an earlier, longer text are not cleared: "ABC"
    // then "X" under the same name leaves the second and third characters in place.
    for (int i = 0; i < texte.size(); ++i)
        SetNodeValue(valeurs, nom + QString::number(i + 1), texte.mid(i, 1));
}

void SetCharacterValues(const QString &nom, const QString &texte, TNoeudDocumentCompte &noeud)
{
    SetCharacterValues(nom, texte, noeud.Valeurs);
}

QString TexteMontantCases(Currency montant)
{
    qint64 brut = montant.Raw();
    const bool negatif = brut < 0;
    // Raw counts ten-thousandths, and adding 50 before dividing by 100 rounds to the cent. Working
    // on the absolute value sends ties away from zero: 12.505 is 125050, giving 1251 cents and
    // "12,51", and -12.505 gives "-12,51". An amount that rounds to zero loses its sign: -0.004
    // prints "0,00".
    qint64 centimes = (std::llabs(brut) + 50) / 100;
    return (negatif && centimes ? QStringLiteral("-") : QString()) + QString::number(centimes / 100) +
           QLatin1Char(',') + QString::number(centimes % 100).rightJustified(2, QLatin1Char('0'));
}

void SetAmountBoxesOnReportNode(const QString &nom, Currency montant, QStringList &valeurs, int largeur,
                                TCasesMontant mode)
{
    TVariablesNoeudDocument cible(valeurs);
    // Tests the exact amount, before rounding: 0.004 counts as positive and goes on as "0,00"
    // instead of leaving the boxes blank.
    if (mode == TCasesMontant::VidesSiNonPositif && montant <= Currency()) {
        SetTextCharVariables(nom, QString(), largeur, cible);
        return;
    }
    // The text is exact to the cent already: the reader's double cannot
    // move it for the eight digits the boxes hold.
    SetAmountDigitVariables(nom, TexteMontantCases(montant), largeur, cible);
}

void SetAmountBoxesOnReportNode(const QString &nom, Currency montant, TNoeudDocumentCompte &noeud, int largeur,
                                TCasesMontant mode)
{
    SetAmountBoxesOnReportNode(nom, montant, noeud.Valeurs, largeur, mode);
}

TEnteteDocuments LitEnteteDocuments()
{
    // The position of a code here is also the number of its parameter, c0 to c12. A code added to
    // the list is read from the database at once, but reaches the documents only when it is also
    // copied to a field below.
    static const char *const codes[] = {"NOM_ECOLE",  "NOM_OFFIC", "ADRS_ECOLE", "NUM_ECOLE", "CP_ECOLE",
                                        "LOCA_ECOLE", "TEL_ECOLE", "VIR_COMPTE", "VIR_BIC",   "VIR_NOMECO",
                                        "VIR_ADRESS", "VIR_CP",    "VIR_LOCALI"};
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    QStringList marques;
    for (int i = 0; i < int(std::size(codes)); ++i)
        marques << QStringLiteral(":c%1").arg(i);
    q.SQL().Add(QStringLiteral("SELECT CODE_PARAM, VALEUR FROM PARAM WHERE CODE_PARAM IN (") +
                marques.join(QStringLiteral(", ")) + QLatin1Char(')'));
    for (int i = 0; i < int(std::size(codes)); ++i)
        q.ParamByName(QStringLiteral("c%1").arg(i)).SetAsString(QString::fromLatin1(codes[i]));
    q.Open();
    QHash<QString, QString> v;
    // The code is trimmed because the lookups below match the whole key, and a padded column would
    // miss them. The value is kept as stored. A setting without a row ends up as an empty string.
    for (q.First(); !q.Eof(); q.Next())
        v.insert(q.Fields(0).AsString().trimmed(), q.Fields(1).AsString());
    TEnteteDocuments e;
    e.NomEcole = v.value(QStringLiteral("NOM_ECOLE"));
    e.NomOfficiel = v.value(QStringLiteral("NOM_OFFIC"));
    e.AdresseEcole = v.value(QStringLiteral("ADRS_ECOLE"));
    e.NumeroEcole = v.value(QStringLiteral("NUM_ECOLE"));
    e.CPEcole = v.value(QStringLiteral("CP_ECOLE"));
    e.LocaliteEcole = v.value(QStringLiteral("LOCA_ECOLE"));
    e.TelephoneEcole = v.value(QStringLiteral("TEL_ECOLE"));
    e.CompteVirement = v.value(QStringLiteral("VIR_COMPTE"));
    e.BicVirement = v.value(QStringLiteral("VIR_BIC"));
    e.NomVirement = v.value(QStringLiteral("VIR_NOMECO"));
    e.AdresseVirement = v.value(QStringLiteral("VIR_ADRESS"));
    e.CPVirement = v.value(QStringLiteral("VIR_CP"));
    e.LocaliteVirement = v.value(QStringLiteral("VIR_LOCALI"));
    return e;
}

void SetEnteteEcole(QStringList &variables, const TEnteteDocuments &entete)
{
    SetNodeValue(variables, QStringLiteral("NomEcole"), entete.NomEcole);
    SetNodeValue(variables, QStringLiteral("AdresseEcole"),
                 entete.AdresseEcole + QLatin1Char(' ') + entete.NumeroEcole);
    SetNodeValue(variables, QStringLiteral("CPEcole"), entete.CPEcole);
    SetNodeValue(variables, QStringLiteral("LocaliteEcole"), entete.LocaliteEcole);
    SetNodeValue(variables, QStringLiteral("TelephoneEcole"), entete.TelephoneEcole);
    // A letter asking for money names where to pay; blank (not printed) while the school has no account.
    QString compte;
    // The BIC is shown only along with an account. The line is set even when blank, so the name
    // exists in the variables either way.
    if (!entete.CompteVirement.trimmed().isEmpty()) {
        compte = QStringLiteral("Paiement sur le compte de l'école : ") + entete.CompteVirement.trimmed();
        if (!entete.BicVirement.trimmed().isEmpty())
            compte += QStringLiteral(" (BIC ") + entete.BicVirement.trimmed() + QLatin1Char(')');
    }
    SetNodeValue(variables, QStringLiteral("LigneCompteEcole"), compte);
}

void SetBulletinVirement(QStringList &variables, const TEnteteDocuments &entete)
{
    // These boxes go into the report-wide lines, so a node that sets the same name takes
    // precedence when the template reads it.
    TVariablesNoeudDocument cible(variables);
    SetTextCharVariables(QStringLiteral("CB"), entete.CompteVirement, 16, cible);
    SetTextCharVariables(QStringLiteral("BIC"), entete.BicVirement, 8, cible);
    SetTextCharVariables(QStringLiteral("NOM"), entete.NomVirement, 26, cible);
    SetTextCharVariables(QStringLiteral("1ADRESSE"), entete.AdresseVirement, 26, cible);
    SetTextCharVariables(QStringLiteral("2ADRESSE"),
                         entete.CPVirement + QLatin1Char(' ') + entete.LocaliteVirement, 26, cible);
    SetTextCharVariables(QStringLiteral("DATE"), QString(), 6, cible);
}

void SetDestinataire(TNoeudDocumentCompte &noeud, TEleve &eleve, bool ageSeul)
{
    const tAdresseEleve adresse = eleve.GetAdresse();
    const bool mineur = eleve.GetAge() < 18;
    // ageSeul switches off the mail-to-responsible setting, leaving age alone. A pupil of 20 whose
    // mail goes to the responsible person gets IsMajeur "0" and that person's name; with ageSeul
    // he gets "1" and the ordinary addressee.
    const bool responsable = !ageSeul && eleve.IsCourrierResponsable();
    SetNodeValue(noeud, QStringLiteral("IsMajeur"),
                 mineur || responsable ? QStringLiteral("0") : QStringLiteral("1"));
    // NomDestinataire is the pupil himself once of age: his own responsible.
    SetNodeValue(noeud, QStringLiteral("NomResponsable"),
                 responsable ? adresse.NOM_RESP : adresse.NomDestinataire);
    SetNodeValue(noeud, QStringLiteral("PrenomResponsable"),
                 responsable ? adresse.PRENOM_RESP : adresse.PrenomDestinataire);
    SetNodeValue(noeud, QStringLiteral("AdresseResponsable"), eleve.GetAdresseComplete());
    SetNodeValue(noeud, QStringLiteral("CPResponsable"), adresse.CODE_POSTAL);
    SetNodeValue(noeud, QStringLiteral("LocaliteResponsable"), adresse.LOCALITE);
    SetNodeValue(noeud, QStringLiteral("PaysResponsable"), adresse.LIBELLE_PAYS);
    // Values other than 1 and 2 leave Sexe empty, and an adult is then greeted with "Monsieur".
    const int sexe = eleve.GetInfo().Sexe;
    SetNodeValue(noeud, QStringLiteral("Sexe"),
                 sexe == 2   ? QStringLiteral("F")
                 : sexe == 1 ? QStringLiteral("M")
                             : QString());
    // What the templates print after "A l'attention de ".
    SetNodeValue(noeud, QStringLiteral("Salutation"),
                 mineur || responsable ? QStringLiteral("Monsieur ou Madame")
                 : sexe == 2           ? QStringLiteral("Mademoiselle")
                                       : QStringLiteral("Monsieur"));
}

// Two tests: the listed single codes, then everything from the limit up. The open range also
// covers the provision code and the school-year codes, so a fee that passes cannot share a number
// with them.
bool IsCodeFraisReserve(int fraisId)
{
    for (int code : kFraisIdsReserves)
        if (fraisId == code)
            return true;
    return fraisId >= kFraisIdLimite;
}

QString MessageCodeFraisReserve(int fraisId)
{
    return QStringLiteral(
               "Le frais n° %1 ne peut pas servir de communication structurée : ce numéro désigne un "
               "autre paiement pour la banque. Aucun document n'est imprimé.")
        .arg(fraisId);
}

// `refus` is written only on a refusal and is not cleared on success, so judge by the returned
// string or pass in an empty one.
QString CommunicationFrais(int fraisId, int eleveId, QString *refus)
{
    if (IsCodeFraisReserve(fraisId)) {
        if (refus)
            *refus = MessageCodeFraisReserve(fraisId);
        return QString();
    }
    return GetCommunicationStructuree(fraisId, eleveId);
}

int CodeCommunicationAnnee(int anneeScolaire)
{
    // With the offset of 18000, school year 2024 gives 20024, which lies in the range refused to
    // fees.
    return anneeScolaire + kDecalageCodeAnnee;
}

QString CommunicationCode(int code, int eleveId)
{
    return GetCommunicationStructuree(code, eleveId);
}

void SetCommunication(TNoeudDocumentCompte &noeud, const QString &communication)
{
    // An empty communication still sets CommunicationStructuree, to an empty value, but writes no
    // COMMUNICATION boxes.
    SetNodeValue(noeud, QStringLiteral("CommunicationStructuree"), communication);
    SetCharacterValues(QStringLiteral("COMMUNICATION"), communication, noeud);
}

QStringList TitresDocumentsCompte(const TFrais *fraisCourant)
{
    // The position of each title is its TNumeroDocumentCompte value, so a title inserted or moved
    // here must be matched in the enum.
    QStringList t;
    t << (fraisCourant ? QStringLiteral("Document de communication du frais : ") + fraisCourant->LIBELLE
                       : QStringLiteral("Document de communication du frais sélectionné"))
      << QStringLiteral("Relevé des frais effectifs") << QStringLiteral("Relevé de compte")
      << QStringLiteral("Document d'approvisionnement du compte frais scolaires")
      << QStringLiteral("Document d'approvisionnement du compte frais scolaires (aucun paiement reçu)")
      << QStringLiteral("Document de clôture de compte")
      << QStringLiteral("Relevé de compte avec \"Autre paiement\"")
      << QStringLiteral("Relevé de compte avec \"Autre paiement\" (élèves en négatif)")
      << QStringLiteral("Document de clôture de compte (pour élève)")
      << QStringLiteral("Relevé de compte sans bulletin de virement")
      << QStringLiteral("Document récapitulatif des lettres de rappels impayés")
      << QStringLiteral("Relevé de compte élève ayant quitté l'établissement");
    // The invoices come last because they are optional: leaving out 12 and 13 does not shift the
    // other numbers.
    if (fraisCourant && fraisCourant->IsAdaptatif())
        t << QStringLiteral("Facture du frais adaptatif (élèves en négatif)")
          << QStringLiteral("Facture du frais adaptatif (tous les élèves)");
    return t;
}

TOptionsReleve OptionsReleve(int numero)
{
    // Any number is accepted. Document 2 keeps the defaults, 9 has the "Autre paiement" lines
    // without the transfer form, and 11 has those lines plus the left-pupil rule.
    TOptionsReleve o;
    o.AutrePaiement = numero == DocReleveAutrePaiement || numero == DocReleveAutrePaiementNegatifs ||
                      numero == DocReleveSansVirement || numero == DocReleveSortis;
    o.RegleSortis = numero == DocReleveSortis;
    o.NegatifsSeulement = numero == DocReleveAutrePaiementNegatifs;
    o.BulletinVirement = numero != DocReleveSansVirement;
    return o;
}

QList<TEleve *> TDemandeDocument::Eleves() const
{
    // Same order and duplicates as Entrees, so an index is valid in both lists.
    QList<TEleve *> eleves;
    eleves.reserve(Entrees.size());
    for (const TEntreeDocument &e : Entrees)
        eleves.append(e.Eleve);
    return eleves;
}

QList<TEntreeDocument> ResoutEleves(TEcole &ecole, const QStringList &eleveIds,
                                    const QStringList &clesClasses, const TFiltreEleveDocument &garde,
                                    const TTexteEntreeDocument &texte)
{
    QList<TEntreeDocument> entrees;
    // Both ways of choosing pupils pass through here, so the filter and the text apply equally to
    // single pupils and to classes.
    auto ajoute = [&](TEleve *eleve) {
        if (garde && !garde(*eleve))
            return;
        entrees.append({texte ? texte(*eleve) : eleve->GetNomMajuscule(), eleve});
    };
    for (const QString &id : eleveIds) {
        bool ok = false;
        const int eleveId = id.trimmed().toInt(&ok);
        if (TEleve *eleve = ok ? ecole.GetEleveById(eleveId) : nullptr)
            ajoute(eleve);
    }
    for (const QString &cle : clesClasses) {
        TClasse *classe = ecole.GetClasseByKey(cle);
        if (!classe)
            continue;
        // Only the class route drops pupils who left; one named by identifier is kept.
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *eleve = classe->GetEleve(i);
            if (eleve && !eleve->FlgSortie)
                ajoute(eleve);
        }
    }
    return entrees;
}

TDemandeDocument PrepareDemande(TEcole &ecole, int numero, const QStringList &eleveIds,
                                const QStringList &clesClasses, TDateTime debut, TDateTime fin,
                                TFrais *fraisCourant, TFrais *fraisSelectionne, QString *refus)
{
    // TypeTexte, ModeProvision, Entete and Aujourdhui keep their defaults here and must be set
    // before a builder relies on them.
    TDemandeDocument d;
    d.Ecole = &ecole;
    d.Numero = numero;
    d.Debut = debut;
    d.Fin = fin;
    d.FraisCourant = fraisCourant;
    d.FraisSelectionne = fraisSelectionne;
    d.Options = OptionsReleve(numero);
    d.PourEleve = numero == DocClotureEleve;
    // Returns a copy of the request with its general fields filled and Entrees still empty. The
    // text is lost when the caller passes no `refus`.
    auto refuse = [&](const QString &message) {
        if (refus)
            *refus = message;
        return d;
    };
    // Cleared first, so a message from an earlier request is not taken for a refusal of this one.
    if (refus)
        refus->clear();
    switch (numero) {
    case DocLettreFrais: {
        if (!fraisSelectionne)
            return refuse(kCompteChoisirFrais);
        if (fraisSelectionne->TYPE_DOCUMENT == kDocumentAucun)
            return refuse(kDocAucunDocumentLie);
        TFrais *frais = fraisSelectionne;
        // Null for a fee that is not adaptive, and the filter below uses that to choose its test:
        // items of the pupil for an adaptive fee, an attribution row for the others.
        TFraisItemsEleves *items = frais->IsAdaptatif() ? ecole.GetFraisItemsEleves() : nullptr;
        d.Entrees = ResoutEleves(
            ecole, eleveIds, clesClasses,
            [&](TEleve &eleve) {
                return items ? items->HasItems(frais->Id, eleve.ELEVE_ID)
                             : AttributionCompte(ecole, frais->Id, eleve.ELEVE_ID) != nullptr;
            },
            [&](TEleve &) { return QString::number(frais->Id); });
        // Of the documents handled here, only the fee letter refuses an empty list; the others
        // return it without a message.
        if (d.Entrees.isEmpty())
            return refuse(kDocRienAImprimer);
        return d;
    }
    case DocApprovisionnementSansPaiement: {
        TPaiementsEleves *paiements = ecole.GetPaiementsEleves();
        // Keeps the pupils whose unallocated payments total exactly zero.
        d.Entrees = ResoutEleves(ecole, eleveIds, clesClasses, [&](TEleve &eleve) {
            return paiements->TotalUnallocated(eleve.ELEVE_ID) == Currency();
        });
        return d;
    }
    // Invoicing only the pupils in negative requires a closed fee, while the invoice for everyone
    // (13) can be asked for before closing. The null test must come before IsAdaptatif.
    case DocFactureNegatifs:
        if (!fraisCourant || !fraisCourant->IsAdaptatif())
            return refuse(kCompteChoisirFrais);
        if (!fraisCourant->FLG_CLOTURE)
            return refuse(kDocCloturerFrais);
        break;
    case DocFactureTous:
        if (!fraisCourant || !fraisCourant->IsAdaptatif())
            return refuse(kCompteChoisirFrais);
        break;
    default:
        break;
    }
    // No filter on this path: for documents 7 and 12 the list still holds pupils who owe nothing,
    // and NegatifsSeulement merely travels along as a switch for document 7.
    d.Entrees = ResoutEleves(ecole, eleveIds, clesClasses);
    return d;
}
