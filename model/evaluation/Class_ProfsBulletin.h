#pragma once

#include "model/school/QUIOCLASSE.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

class TMatiere;
class TMatiereClasse;
class TProfesseur;
class TProfsBulletin;

// One teacher of the year as the grade-entry windows and the discipline
// wizard show him: the subjects he grades and, under each, his pupils.
//
// A subject entry is the catalogue's subject itself, or, for a class subject
// under a parent class subject, a composed subject owned by the entry:
// "parent : sub-subject" with the parent's TYPE_MATIERE and TYPE_SOUSMATIERE,
// its MatiereEnfant the sub-subject and its MatiereParent the parent's subject
// (the sub-subject and parent subject the class-subject lookups expect of a
// composed subject, TMatieresClasse::FindPourProfesseur among them).
class TProfBulletin
{
public:
    TProfBulletin(TProfsBulletin *owner, TProfesseur *professeur);
    ~TProfBulletin();
    TProfBulletin(const TProfBulletin &) = delete;
    TProfBulletin &operator=(const TProfBulletin &) = delete;

    TProfsBulletin *Owner;   // not owned
    TProfesseur *Professeur; // not owned

    // The subject entries, built on first use in grid then class-subject
    // order; a composed entry is kept once per label.
    int GetNbMatieres();
    TMatiere *GetMatiere(int index);
    // Frees the entries (composed ones included); asked again, they are
    // built again. A walk over every teacher holds one teacher's at a time.
    void ReleaseMatieres();

    // The pupils the teacher grades in `entree` (one of his entries), as
    // "NOM Prénom" with the pupil: first those of his own lists in the
    // grids where the subject has no main teacher, then every pupil of the
    // grids where he is its main teacher or teaches it in groups.
    // `sousMatiere`: the entry's MatiereEnfant, nullptr for a plain entry;
    // with it, only the pupils whose religion, language or sex is the
    // sub-subject's CODE_LIEN come from the grids.
    void ListeEleves(TEleveLines &liste, const TMatiere *entree, const TMatiere *sousMatiere);

private:
    void ConstruitMatieres();

    bool m_construit = false;
    QList<TMatiere *> m_matieres;
    std::vector<std::unique_ptr<TMatiere>> m_composees;
};

// The teachers of a school year for their report cards: plain objects over
// the year's grids and class subjects as loaded; nothing is written.
class TProfsBulletin
{
public:
    // One entry per teacher of the year, in the year's order; only the
    // teacher professeurId when it is above 0 (none when no teacher has it).
    TProfsBulletin(TEcole *ecole, int professeurId);
    ~TProfsBulletin();
    TProfsBulletin(const TProfsBulletin &) = delete;
    TProfsBulletin &operator=(const TProfsBulletin &) = delete;

    TEcole *Ecole; // not owned

    int Count() const { return static_cast<int>(m_entrees.size()); }
    TProfBulletin *GetItem(int index) const { return m_entrees[static_cast<std::size_t>(index)].get(); }
    TProfBulletin *FindByProfesseur(int professeurId) const;

private:
    friend class TProfBulletin;

    // What a class subject's teacher list held when it was looked at: its
    // teachers and the pupils of this object's teachers.
    struct TListeVue
    {
        int MatiereClasseId = -1; // a list loaded again may reuse an address
        QList<const TProfesseur *> Professeurs;
        QHash<const TProfesseur *, QList<int>> Eleves;
    };
    // The class subject's teacher list is loaded, read and released at
    // once: a walk over the year never holds the lists (each one with its
    // query and its pupil lists). What it held is kept here, so that the
    // next teacher's walk does not read it again.
    const TListeVue &Regarde(TMatiereClasse *matiereClasse);

    // A pupil of the year with his name as the lists show it.
    struct TEleveNomme
    {
        TEleve *Eleve;
        QString Nom;
    };
    // The year's pupils of each grid, in class then slot order, made once:
    // listing a grid's pupils does not walk the whole year.
    const QList<TEleveNomme> &ElevesGrille(const TGrille *grille);

    std::vector<std::unique_ptr<TProfBulletin>> m_entrees;
    QHash<int, TProfBulletin *> m_parProfesseur;
    QHash<const TMatiereClasse *, TListeVue> m_vues;
    std::unique_ptr<QHash<const TGrille *, QList<TEleveNomme>>> m_elevesGrilles;
};
