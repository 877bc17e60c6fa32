#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TEmployeur;
class TEmployeurs;

// Where the internship takes place, as chosen on the place page.
enum class TChoixLieu { SiegeSocial, Exploitation, Particulier };

// The place page as it is entered: whether places are offered, the choice
// made and the selected place (-1: none).
struct TEtatLieux
{
    bool ExploitationPossible = false;
    TChoixLieu Choix = TChoixLieu::SiegeSocial;
    int Selection = -1;
};

// The address fields of a particular place, typed on the address page.
struct TAdresseLieu
{
    QString NOM, RUE, NUMERO, BOITE, CODE_POSTAL, LOCALITE, PAYS, TELEPHONE, GSM, FAX, MAIL;
};

// The numbers typed in the agreement wizard, as text.
struct TSaisieConvention
{
    QString Duree, PeriodeEssai, HeuresFormation, HeuresEntreprise, Indemnite;
};

struct TNombresConvention
{
    int Duree = 0;
    int PeriodeEssai = 0;
    int HeuresFormation = 0;
    int HeuresEntreprise = 0;
    double Indemnite = 0;
};

// The agreement wizard's rules, apart from its widgets: routes, what the
// company page shows, the place page's state, and what "Terminer" refuses.
class TReglesConvention
{
public:
    static const QString Route1; // an employer without head office
    static const QString Route2; // a branch: no place page

    static const QString PageEntreprise, PageLieu, PageAdresseLieu, PageRepresentants, PageEleve, PageEcole,
        PageDuree, PageIndemnites, PageModele, PageFin;

    static QStringList PagesRoute(const QString &route);
    static QString RouteDe(const TEmployeur &employeur);

    // The company whose address and legal data are shown: the head office
    // of a branch (null when it is gone), else the employer itself.
    static const TEmployeur *EntrepriseAffichee(const TEmployeur &employeur, const TEmployeurs &employeurs);

    // The place page entered going forward. `lieuIdStage`, when above 0 and
    // among `lieux`, chooses and selects that place; otherwise the current
    // choice stays, unless it named places that the employer has not.
    static TEtatLieux EtatEntreeLieux(const QList<TEmployeur *> &lieux, TChoixLieu choixActuel,
                                      int lieuIdStage);

    // The "Réprésenté par:" panel is for a minor only.
    static bool AfficheRepresentant(TDateTime naissance, TDateTime aujourdhui);

    // Empty when every number reads, with `nombres` set; otherwise the French
    // message naming the first field refused, `nombres` untouched. A blank
    // field is 0; the allowance takes the decimal comma.
    static QString LitNombres(const TSaisieConvention &saisie, TNombresConvention &nombres);
    // The same for the duration page's fields alone.
    static QString LitNombresDuree(const TSaisieConvention &saisie);

    // Empty, or the French message refusing a particular place without name.
    static QString VerifieLieuParticulier(TChoixLieu choix, const TAdresseLieu &adresse);

    // A temporary place typed in the wizard: it hangs under the head office
    // of a branch, else under the employer.
    static std::unique_ptr<TEmployeur> LieuParticulier(const TEmployeur &employeur,
                                                       const TAdresseLieu &adresse);
};
