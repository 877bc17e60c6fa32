#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TMatiere;
class TMatieres;

// The four-level attribution of one school year: a subject in a sub-class
// (and grid), its teachers, a teacher's named class parts, a part's pupils.
// Every change is written at once with bound values; each level loads in key
// order so that "the first row found" is the same on every database.

class TAttributionClasseProfesseurPartieEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
};

class TAttributionClasseProfesseurPartie : public TBaseObject
{
public:
    QString LIBELLE;

    int GetPupils(QList<TAttributionClasseProfesseurPartieEleve *> &list);
    // nullptr when the pupil is already in the part (no second row).
    TAttributionClasseProfesseurPartieEleve *AddPupil(int pupilId);
    void RemovePupil(int pupilId);

private:
    friend class TAttributionClasseProfesseur;
    friend class TAttributionsClasses;
    void Charge();
    bool m_charge = false;
    std::vector<std::unique_ptr<TAttributionClasseProfesseurPartieEleve>> m_eleves;
};

class TAttributionClasseProfesseur : public TBaseObject
{
public:
    int PROFESSEUR_ID = 0;

    int GetParts(QList<TAttributionClasseProfesseurPartie *> &list);
    bool HasParts();
    // nullptr when a part of that label exists already.
    TAttributionClasseProfesseurPartie *AddPart(const QString &label);
    // The part and its pupils, in one transaction.
    void RemovePart(TAttributionClasseProfesseurPartie *part);

private:
    friend class TAttributionsClasses;
    void Charge();
    bool m_charge = false;
    std::vector<std::unique_ptr<TAttributionClasseProfesseurPartie>> m_parties;
};

class TAttributionClasse : public TBaseObject
{
public:
    QString CLASSE_CODE;
    QString SOUS_CLASSE;
    QString GRILLE_CODE;
    TMatiere *Matiere = nullptr; // not owned; none when the year's list lacks the row's subject
    bool FLG_ENFANT_MATIERE = false;
    int CATEGORIE = 0;
    int TYPE_SOUS_MATIERE = 0;

    int TypeMatiere() const;
    int GetTeachers(QList<TAttributionClasseProfesseur *> &list);
    // nullptr when the teacher is already there (no second row).
    TAttributionClasseProfesseur *AddTeacher(int teacherId);
    // The teacher's row with its parts and their pupils, in one transaction.
    void RemoveTeacher(int teacherId);
    void ReleaseTeacherList();

private:
    friend class TAttributionsClasses;
    void Charge();
    bool m_charge = false;
    std::vector<std::unique_ptr<TAttributionClasseProfesseur>> m_professeurs;
};

class TAttributionsClasses
{
public:
    TAttributionsClasses(int year, TMatieres *matieres);
    ~TAttributionsClasses();
    TAttributionsClasses(const TAttributionsClasses &) = delete;
    TAttributionsClasses &operator=(const TAttributionsClasses &) = delete;

    int AnneeScolaire;
    TMatieres *Matieres; // not owned

    int Count() const { return static_cast<int>(m_items.size()); }
    TAttributionClasse *GetItem(int index) const { return m_items[index].get(); }

    // Writes the row at once and takes the item.
    TAttributionClasse *Add(std::unique_ptr<TAttributionClasse> item);
    // Deletes the row with its teachers, parts and pupils in one transaction,
    // then frees the item.
    void Remove(TAttributionClasse *item);

    TAttributionClasse *Find(const QString &classCode, const QString &subClass, const QString &gridCode,
                             const TMatiere *subject, int subjectType, int subType) const;
    TAttributionClasse *FindById(int id) const;
    void ReleaseTeachers();
    // Reads the teachers, parts and pupils of every row of the year in three
    // selects, instead of one per row on first use (the export walks them all).
    void LoadAllLevels();

    int ListByClass(QList<TAttributionClasse *> &list, const QString &classCode, const QString &subClass) const;
    int ListMainSubjects(QList<TAttributionClasse *> &list, const QString &classCode,
                         const QString &subClass) const;
    int ListGridSubjects(QList<TAttributionClasse *> &list, const QString &classCode, const QString &subClass,
                         const QString &gridCode) const;
    int FindAll(QList<TAttributionClasse *> &list, const QString &classCode, const QString &subClass,
                const QString &gridCode, int subjectType, int subType) const;

    // Incomplete attributions of this year: sub-classes of present pupils of
    // the class code, grids of a sub-class's present pupils, rows of a
    // sub-class. Codes sorted; rows in key order.
    QStringList ListIncompleteSubClasses(const QString &classCode) const;
    QStringList ListIncompleteGrids(const QString &classCode, const QString &subClass) const;
    int ListIncompleteAttributions(QList<TAttributionClasse *> &list, const QString &classCode,
                                   const QString &subClass) const;

    // The export's look-ups, each clearing the caller's list first.
    void GetTeacherIds(QStringList &ids, const QString &classCode, const QString &gridCode, int subType,
                       const TMatiere *subject);
    void GetWholeSubClasses(QStringList &subClasses, const QString &classCode, const QString &gridCode,
                            int teacherId, int subType, const TMatiere *subject);
    void GetPartPupils(QStringList &pupilIds, const QString &classCode, const QString &gridCode, int teacherId,
                       int subType, const TMatiere *subject);

private:
    QStringList SousClassesCollectees(const QString &classCode, const QString &gridCode, bool repli) const;
    // The rows of one class code, in key order: the export asks for the
    // same class code hundreds of times. Rebuilt after Add and Remove.
    const QList<TAttributionClasse *> &DeLaClasse(const QString &classCode) const;
    std::vector<std::unique_ptr<TAttributionClasse>> m_items;
    mutable QHash<QString, QList<TAttributionClasse *>> m_parClasse;
    mutable bool m_indexValide = false;
};
