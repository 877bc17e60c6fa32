#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// Report-card rows for the tests, written directly: models with their
// periods, subjects and the class subjects of a grid.
namespace BulletinsBuilder {

struct PeriodeModele
{
    int numero = 1;
    QString libelle;
    QDate debut;
    QDate fin;
    double coteTotale = 20;
    int typePeriode = 1;
    bool ouvert = false;
    int typeComportement = 1;
    double coteComportement = 10;
};

struct Modele
{
    int id = 0;
    QString libelle;
    int typeTotal = 0;
    QList<PeriodeModele> periodes;
    QByteArray layout; // none: LAYOUT NULL
    bool obsolete = false;
    bool fondamental = false;
    QString appreciations;
};

void InsereModele(const Modele &modele);

// Three periods of 20 points: September-December, January-March, April-June
// of the school year.
QList<PeriodeModele> TroisPeriodes(int anneeScolaire);

struct Matiere
{
    int id = 0;
    QString libelle;
    int type = 0;
    int sousType = 0;
    QString codeLien;
    QString libelleCourt;
};

void InsereMatiere(const Matiere &matiere);

struct MatiereClasse
{
    int id = 0;
    int matiereId = 0;
    int pos = 0;
    int type = 0;
    int parentId = 0; // 0: a root
    int professeurId = 0;
    bool groupeEnseignant = false;
};

void InsereMatieresClasse(const QString &classeCode, const QString &grilleCode, int anneeScolaire,
                          const QList<MatiereClasse> &matieres);

// The first pupil of a general class ("...G") still in school that year, with
// the class and grid of the study row: what the one-pupil cards build on.
struct EleveGrille
{
    int eleveId = 0;
    QString classe;
    QString grille;
};

EleveGrille PremierEleveGeneral(int anneeScolaire);

} // namespace BulletinsBuilder
