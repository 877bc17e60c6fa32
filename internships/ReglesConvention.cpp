/*
 * Decides how the pages for an internship agreement behave and checks what was typed in them,
 * working only from the arguments it is given. An employer leads to a route, and the route to its
 * list of pages; other rules settle the place of training and whether a representative is shown.
 * The checks return an empty text when all is well and otherwise a French message to show. Numbers
 * are read into a local record first, so the caller's own record changes only when every field is
 * valid.
 */
#include "internships/ReglesConvention.h"

#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "internships/Class_Stages.h"

// PagesRoute compares against these values and RouteDe returns them, so use the constants rather
// than new literals.
const QString TReglesConvention::Route1 = QStringLiteral("Route1");
const QString TReglesConvention::Route2 = QStringLiteral("Route2");

const QString TReglesConvention::PageEntreprise = QStringLiteral("wpEntreprise");
const QString TReglesConvention::PageLieu = QStringLiteral("wpLieu");
const QString TReglesConvention::PageAdresseLieu = QStringLiteral("wpAdresseLieu");
const QString TReglesConvention::PageRepresentants = QStringLiteral("wpRepresentants");
const QString TReglesConvention::PageEleve = QStringLiteral("wpEleve");
const QString TReglesConvention::PageEcole = QStringLiteral("wpEcole");
const QString TReglesConvention::PageDuree = QStringLiteral("wpDuree");
const QString TReglesConvention::PageIndemnites = QStringLiteral("wpIndemnites");
const QString TReglesConvention::PageModele = QStringLiteral("wpModele");
const QString TReglesConvention::PageFin = QStringLiteral("wpFin");

// Gives the pages in the order they are visited. Any route other than Route2, even an unknown one,
// gets all ten; Route2 gets nine.
QStringList TReglesConvention::PagesRoute(const QString &route)
{
    QStringList pages{PageEntreprise, PageLieu,  PageAdresseLieu, PageRepresentants, PageEleve,
                      PageEcole,      PageDuree, PageIndemnites,  PageModele,        PageFin};
    // A branch's place is the branch itself.
    if (route == Route2)
        pages.removeOne(PageLieu);
    return pages;
}

// A non-zero PARENT_ID marks a branch of another employer.
QString TReglesConvention::RouteDe(const TEmployeur &employeur)
{
    return employeur.PARENT_ID != 0 ? Route2 : Route1;
}

// A branch is shown through its parent. The parent is looked up by id, so the caller must allow
// for a null result; the pointer leads to one of the arguments and is not to be deleted.
const TEmployeur *TReglesConvention::EntrepriseAffichee(const TEmployeur &employeur,
                                                        const TEmployeurs &employeurs)
{
    if (employeur.PARENT_ID == 0)
        return &employeur;
    return employeurs.FindById(employeur.PARENT_ID);
}

// The internship's stored place wins over the current choice when it is in the list: with places 4
// and 9 and lieuIdStage 9, the result is Exploitation with Selection 1. Otherwise the current
// choice is kept.
TEtatLieux TReglesConvention::EtatEntreeLieux(const QList<TEmployeur *> &lieux, TChoixLieu choixActuel,
                                              int lieuIdStage)
{
    TEtatLieux etat;
    etat.ExploitationPossible = !lieux.isEmpty();
    etat.Choix = choixActuel;
    if (!etat.ExploitationPossible) {
        // Exploitation cannot stay chosen with no place to pick, so it falls back to SiegeSocial;
        // the other choices are left as they are.
        if (choixActuel == TChoixLieu::Exploitation)
            etat.Choix = TChoixLieu::SiegeSocial;
        return etat;
    }
    // An id of 0 means no place is stored, and the loop then does not run at all.
    for (int i = 0; lieuIdStage > 0 && i < lieux.size(); ++i)
        if (lieux[i]->Id == lieuIdStage) {
            etat.Choix = TChoixLieu::Exploitation;
            etat.Selection = i;
            return etat;
        }
    return etat;
}

// The representative matters only while the pupil is a minor on the given day.
bool TReglesConvention::AfficheRepresentant(TDateTime naissance, TDateTime aujourdhui)
{
    return !IsAdult(naissance, aujourdhui);
}

namespace {

QString MessageEntier(const QString &champ)
{
    return QStringLiteral("Le champ « %1 » doit contenir un nombre entier positif ou nul (ou rester vide).")
        .arg(champ);
}

// A blank text reads 0.
bool LitEntier(const QString &texte, int &valeur)
{
    // "" gives 0 and " 12 " gives 12, while "-3" and "abc" are refused. On refusal `valeur` keeps
    // its former content.
    const QString t = TrimBlanks(texte);
    if (t.isEmpty()) {
        valeur = 0;
        return true;
    }
    int v = 0;
    if (!TryStrToInt(t, v) || v < 0)
        return false;
    valeur = v;
    return true;
}

QString LitDuree(const TSaisieConvention &saisie, TNombresConvention &n)
{
    // Stops at the first invalid field, whose label goes into the message. The fields before it
    // are already stored in `n` by then, which is why the callers pass a local record.
    if (!LitEntier(saisie.Duree, n.Duree))
        return MessageEntier(QStringLiteral("Le contrat est conclus pour une durée de"));
    if (!LitEntier(saisie.PeriodeEssai, n.PeriodeEssai))
        return MessageEntier(QStringLiteral("Le contrat comporte une période d'essai de"));
    if (!LitEntier(saisie.HeuresFormation, n.HeuresFormation))
        return MessageEntier(QStringLiteral("Durée Hebdomadaire de la formation"));
    if (!LitEntier(saisie.HeuresEntreprise, n.HeuresEntreprise))
        return MessageEntier(QStringLiteral("Nombre d'heures dans l'entreprise"));
    return {};
}

} // namespace

QString TReglesConvention::LitNombresDuree(const TSaisieConvention &saisie)
{
    // The values read are thrown away: this checks the four duration fields alone, before the
    // allowance is known.
    TNombresConvention n;
    return LitDuree(saisie, n);
}

QString TReglesConvention::LitNombres(const TSaisieConvention &saisie, TNombresConvention &nombres)
{
    TNombresConvention n;
    if (QString message = LitDuree(saisie, n); !message.isEmpty())
        return message;
    const QString indemnite = TrimBlanks(saisie.Indemnite);
    // A blank allowance skips the parsing and leaves the record's initial value; 0 is accepted, a
    // negative amount is not.
    if (!indemnite.isEmpty() && (!TryStrToFloat(indemnite, n.Indemnite) || n.Indemnite < 0))
        return QStringLiteral("Le champ « Une indemnité de formation de » doit contenir un montant en euros, "
                              "avec la virgule décimale (par exemple 250,50), ou rester vide.");
    nombres = n;
    return {};
}

QString TReglesConvention::VerifieLieuParticulier(TChoixLieu choix, const TAdresseLieu &adresse)
{
    // Only a place typed in by hand needs a name; for the other choices the address is not looked
    // at.
    if (choix == TChoixLieu::Particulier && TrimBlanks(adresse.NOM).isEmpty())
        return QStringLiteral("Veuillez indiquer le nom du lieu particulier (page « Adresse du lieu de "
                              "formation ») : un lieu sans nom ne peut pas être enregistré.");
    return {};
}

// Builds the place in memory and hands it to the caller, without storing it. The name is not
// checked here, so VerifieLieuParticulier has to be called first.
std::unique_ptr<TEmployeur> TReglesConvention::LieuParticulier(const TEmployeur &employeur,
                                                               const TAdresseLieu &adresse)
{
    auto lieu = std::make_unique<TEmployeur>();
    lieu->NOM = TrimBlanks(adresse.NOM);
    lieu->RUE = adresse.RUE;
    lieu->NUMERO = adresse.NUMERO;
    lieu->BOITE = adresse.BOITE;
    lieu->CODE_POSTAL = adresse.CODE_POSTAL;
    lieu->LOCALITE = adresse.LOCALITE;
    lieu->PAYS = adresse.PAYS;
    lieu->TELEPHONE = adresse.TELEPHONE;
    lieu->GSM = adresse.GSM;
    lieu->FAX = adresse.FAX;
    lieu->MAIL = adresse.MAIL;
    lieu->FLG_TEMPORAIRE = true;
    // The place is attached to the head office, never to a branch: an employer with Id 12 and
    // PARENT_ID 5 gives 5, and one with Id 12 and no parent gives 12.
    lieu->PARENT_ID = employeur.PARENT_ID != 0 ? employeur.PARENT_ID : employeur.Id;
    return lieu;
}
