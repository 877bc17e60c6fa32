#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TClasse;
class TEcole;
class TMatiereClasse;
class TMatiereModule;
class TMatieresModules;

// A class subject divided into modules, as the modules tree lists it.
struct TNoeudModule
{
    TMatiereClasse *MatiereClasse = nullptr; // not owned
    QString Texte;
};

// The class subjects of the class with SEUIL above 0, in class-subject order.
// A sub-subject of a subject of type 1, 2 or 3 reads "parent : subject" and
// replaces the node just before when that one holds a subject of the same
// type without CODE_LIEN.
QList<TNoeudModule> MatieresAvecModules(TEcole &ecole, TClasse *classe);

// Module rows 1 to SEUIL of the class subject; the missing ones are created
// (empty title, weight 0) and added to the year's rows for the next save.
QList<TMatiereModule *> ModulesDeMatiere(TMatieresModules &modules, TMatiereClasse *matiereClasse);

// The title and the weight typed for a module (0 when the weight is not an
// integer); the row is marked changed.
void StoreRow(TMatieresModules &modules, TMatiereModule *module, const QString &titre,
              const QString &ponderation);

// Last year's titles and weights copied into this year's modules that have
// neither, for each class subject listed; a module is never overwritten. Class
// subjects whose number of modules changed and modules missing last year add
// their lines to `anomalies` (which is not emptied). `precedente` is last
// year's school-year object.
void RecopieAnneePrecedente(TEcole &ecole, TEcole &precedente,
                            const QList<QPair<TClasse *, TMatiereClasse *>> &noeuds, QStringList &anomalies);
