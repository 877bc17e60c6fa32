#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "model/school/Classe_MatieresClasse.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TClasse;
class TEcole;
class TEleve;
class TMatiere;
class TMatiereClasse;
class TProfesseur;

class EGroupeClasseError : public Exception
{
public:
    using Exception::Exception;
};

class EGroupeClasseExist : public Exception
{
public:
    using Exception::Exception;
};

// The class group of one pupil in one class subject (a row of GROUPE_CLASSES).
class TGroupeClasse : public TBaseObject
{
public:
    TEleve *Eleve = nullptr;                 // a pupil of the year, not owned
    TMatiereClasse *MatiereClasse = nullptr; // of the pupil's grid, not owned
    QString NomGroupe;
    TProfesseur *Professeur = nullptr; // not owned; none for a group without teacher
};

// The class groups of one class code and site for a school year. A pupil has
// at most one group per class subject.
//
// The items point into the year's pupils, teachers and grids' class subjects:
// the year frees its class-group lists before it frees or reloads any of
// those.
class TGroupeClasses : public TDistributor
{
public:
    TGroupeClasses(const QString &classeCode, const QString &implantation, TEcole *ecole);

    TEcole *Ecole; // not owned
    QString ClasseCode;
    QString Implantation;
    int AnneeScolaire;

    TGroupeClasse *GetItem(int index) const { return static_cast<TGroupeClasse *>(Items[index]); }
    // Both refuse an item without pupil or class subject (EGroupeClasseError)
    // and a second group of a pupil in a class subject (EGroupeClasseExist).
    TGroupeClasse *Add(TGroupeClasse *groupe);
    TGroupeClasse *Modifie(TGroupeClasse *groupe);
    // A group never saved stays with the list until it is freed.
    void Delete(TGroupeClasse *groupe);
    TGroupeClasse *FindByEleveMatiere(const TEleve *eleve, const TMatiereClasse *matiereClasse) const;
    // One entry per distinct class-subject label, in item order, and in
    // `parents` at the same position the parent class subject's label and
    // subject, or an empty entry.
    void GetMatieres(QList<QPair<QString, TMatiere *>> &matieres,
                     QList<QPair<QString, TMatiere *>> &parents) const;
    void GetNomsGroupes(const TMatiere *matiere, const TMatiere *matiereParent, QStringList &noms) const;
    void GetElevesGroupe(const QString &nomGroupe, const TMatiere *matiere, QList<TEleve *> &eleves) const;

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    void Verifie(const TGroupeClasse *groupe) const;
    TItemsRetires m_retires;
};

// What a teacher tree attaches to a class node (Classe set) or to a group
// node (no class, NomGroupe set by the tree).
class TGroupeClasseProf
{
public:
    explicit TGroupeClasseProf(TClasse *classe) : Classe(classe) {}

    TClasse *Classe; // not owned
    QString NomGroupe;

    QString GetLibelle() const;
};
