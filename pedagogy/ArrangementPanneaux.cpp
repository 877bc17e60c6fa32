/*
 * Two independent helpers for a window with three period columns: one turns the window's measures
 * into column places, the other flattens "group;text;text" items into label and bullet lines. Both
 * return fresh values and keep no state.
 */
#include "pedagogy/ArrangementPanneaux.h"

std::array<TPlacePanneau, 3> ArrangePanneaux(const TCadrePanneaux &cadre, const std::array<int, 3> &actuelles)
{
    std::array<TPlacePanneau, 3> places;
    int n = 0;
    for (bool b : cadre.Boutons)
        n += b ? 1 : 0;
    // The shown columns share what is left equally: 1000 wide less 100, 80 and 20 gives 400 each
    // for two. Testing n first avoids a division by zero.
    const int largeur =
        n > 0 ? (cadre.LargeurFenetre - cadre.LargeurMargeGauche - cadre.LargeurPanneauDroit - 20) / n : 0;
    for (int i = 0; i < 3; ++i) {
        places[i].Width = n > 0 ? largeur : actuelles[i];
        places[i].Top = cadre.BasBarreHaut + 1;
        places[i].Height = cadre.HauteurFenetre - cadre.HauteurMargeBas - 40;
        places[i].Visible = cadre.Boutons[i];
    }
    const int l = cadre.BordDroitMargeGauche;
    const int w = places[0].Width;
    places[0].Left = l;
    places[1].Left = l + (cadre.Boutons[0] ? w + 11 : 0);
    // A hidden column takes no room, so the ones after it slide left.
    places[2].Left = l + (cadre.Boutons[0] ? w + 11 : 0) + (cadre.Boutons[1] ? places[1].Width + 10 : 0);
    return places;
}

QList<TLigneGroupee> LignesGroupees(const QStringList &items)
{
    QList<TLigneGroupee> lignes;
    bool premier = true;
    QString dernier;
    for (const QString &item : items) {
        const QStringList champs = item.split(QLatin1Char(';'));
        const QString groupe = champs.value(0);
        if (premier || groupe != dernier) {
            lignes << TLigneGroupee{true, groupe};
            dernier = groupe;
            premier = false;
        }
        for (int i = 1; i <= 2; ++i)
            if (!champs.value(i).trimmed().isEmpty())
                lignes << TLigneGroupee{false, champs.value(i)};
    }
    return lignes;
}
