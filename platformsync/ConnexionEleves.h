#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class TClasse;
class TEcole;
class TEleve;

// The pupils' own platform accesses: which pupils have one, and the three
// changes (create, remove, new login code), each written in one transaction
// and put back exactly when the platform refuses the pupils sent after it.

// One class node of a tree and its pupils, in the class's order.
struct TClasseAccesEleves
{
    TClasse *Classe = nullptr;
    QList<TEleve *> Eleves;
};

// A pupil node's caption: the upper-cased last name, a space, the first name.
QString NomNoeudEleve(const TEleve &eleve);

// The pupils with an access (FLG_STATUT_LMV 1) or without, class by class in
// the year's order; exited pupils are left out, and with `majeursSeulement`
// the pupils under 18 today. Classes left without pupils are not listed.
// The flags of the year are read in one query.
QList<TClasseAccesEleves> ElevesParAcces(TEcole &ecole, bool avecAcces, bool majeursSeulement);

// The warning shown when the displayed year is not the platform's.
QString AvertissementAnneePlateforme(int anneePlateforme);

// A pupil's access as stored before a change: the INFO_ELEVE values exactly
// (the password enciphered, null when none).
struct TEtatAccesEleve
{
    int EleveId = 0;
    bool LigneExiste = false;
    QVariant MotDePasse;
    QVariant Statut;
    QVariant CodeLogin;
};
QList<TEtatAccesEleve> LitEtatsAcces(const QList<TEleve *> &eleves);

enum class TChangementAcces {
    Creation,    // a password drawn when the pupil has none, the flag set
    Suppression, // the password cleared, the flag cleared
    Pseudo       // a new login code
};

// Sends the year's pupils to the platform; true when it accepted them.
using TEnvoiElevesPlateforme = std::function<bool()>;

struct TResultatAcces
{
    bool Envoye = false;   // the platform took the pupils
    bool Restaure = false; // the push failed: the values kept were put back
    QString Erreur;        // why nothing changed: a local failure, or a push that broke off
};

// The change for these pupils in one transaction (Lumeval right), then the
// push. A refused push puts back each pupil's password, flag and login as
// they were read just before the change. A local failure rolls back and
// sends nothing.
TResultatAcces ChangeAccesEleves(const QList<TEleve *> &eleves, TChangementAcces changement,
                                 const TEnvoiElevesPlateforme &envoi);

// A login code free among the pupils', parents' and teachers' logins and the
// users' codes (a to z compared without case), the pupil's own code not
// counted: MakeUserCode of the names, else followed by 1, 2...
QString CodeLoginLibre(const TEleve &eleve);
