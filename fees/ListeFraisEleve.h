#pragma once

#include <QList>
#include <QString>

class TEcole;

// One fee a pupil can be credited on: its identifier and label.
struct TFraisDeLEleve
{
    int FraisId = 0;
    QString Libelle;
};

// The fees of the pupil in the year: those of his fee rows, then the
// adaptive fees of his item rows, each once, paid or not.
QList<TFraisDeLEleve> GetListeFraisEleve(TEcole &ecole, int eleveId);
