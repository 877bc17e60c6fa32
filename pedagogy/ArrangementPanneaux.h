#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The geometry the three period columns are placed in.
struct TCadrePanneaux
{
    int LargeurFenetre = 0;
    int HauteurFenetre = 0;
    int LargeurMargeGauche = 0;
    int BordDroitMargeGauche = 0; // left margin's right edge
    int LargeurPanneauDroit = 0;  // right panel or margin
    int BasBarreHaut = 0;         // top bar's bottom
    int HauteurMargeBas = 0;
    std::array<bool, 3> Boutons{}; // period buttons down
};

struct TPlacePanneau
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = false;
};

// Places of the three columns; with no button down the widths stay those
// given in `actuelles`.
std::array<TPlacePanneau, 3> ArrangePanneaux(const TCadrePanneaux &cadre,
                                             const std::array<int, 3> &actuelles);

// One line of a grouped list as a period column shows it.
struct TLigneGroupee
{
    bool Groupe = false; // the group's label, else a bullet line
    QString Texte;
};
// Items "group;text 1;text 2" (empty fields kept): the group when it differs
// from the last one shown, then each text not blank after trimming.
QList<TLigneGroupee> LignesGroupees(const QStringList &items);
