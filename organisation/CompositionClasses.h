#pragma once

// The composition of next year's classes of one study year: its pupils, the
// classes A to Z, the moves in and out and the counts that balance them.

#include "organisation/EtudesProchaineAnnee.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TEcole;
class TEleve;

// One pupil of the study year, with his or her next-year row as read.
struct TEleveComposition
{
    TEleve *Eleve = nullptr;
    int EleveId = 0;
    QString Nom; // the display name: upper-case last name, a blank, first name
    QString NomMajuscule;
    QString Prenom;
    QString Sexe; // SEXE_TYPE
    QString ClasseCode, GrilleCode, SousClasse, Religion, Langue1, Langue2, Langue3;

    // "LM 1 : " + first language, "LM 2 : "..., none for an empty code;
    // set when the study year is chosen.
    QStringList Categories;
    static QStringList CategoriesLangues(const QString &l1, const QString &l2, const QString &l3);
};

// The counts of a set of pupils: girls ("F"), boys ("M"), and the pupils by
// grid, philosophical course (the empty code is a value) and language category.
struct TComptesComposition
{
    int Filles = 0;
    int Garcons = 0;
    QHash<QString, int> Grilles, Religions, Langues;

    int Total() const { return Filles + Garcons; }
    // sens: +1 adds the pupil, -1 takes him or her away.
    void Compte(const TEleveComposition &eleve, int sens);
};

class TCompositionClasses
{
public:
    // prochaine: the next year's school, whose pupils are composed.
    explicit TCompositionClasses(TEcole &prochaine);

    TEcole &Ecole() const { return m_ecole; }
    // The next-year school's distinct class codes.
    QStringList AnneesEtude() const;

    // Reads the next-year rows again when they changed and gathers the
    // pupils (not left) of the class code, their classes and the counts.
    void ChoisitAnnee(const QString &classeCode);
    const QString &AnneeEtude() const { return m_annee; }

    // In the school's pupil order (upper-case last name, first name).
    const QList<TEleveComposition> &Eleves() const { return m_eleves; }
    const TEleveComposition *EleveParId(int eleveId) const;

    // The class names ("code X"): the letters found, sorted, then those
    // created, in the order created.
    const QStringList &Classes() const { return m_classes; }
    QString NomClasse(const QString &lettre) const { return m_annee + QLatin1Char(' ') + lettre; }
    // The letter of a class name: what follows the study year and the blank.
    QString LettreClasse(const QString &nomClasse) const;
    // The pupils of a class letter, in pupil order.
    QList<const TEleveComposition *> ElevesClasse(const QString &lettre) const;

    // The classes a study year of `eleves` pupils needs at `maximum` a
    // class: rounded up, at most 26.
    static int NombreClasses(int eleves, int maximum);
    // Adds the classes A, B... of NombreClasses (all pupils, placed or not)
    // that are not listed yet; returns how many were added.
    int CreeClasses(int maximum);

    // Writes the pupils' next-year rows with the class letter (empty takes
    // them out), then follows in memory. Raises Exception with the writer's
    // message when refused: nothing is then changed.
    void Place(const QList<int> &eleveIds, const QString &lettre);

    // The counts of every pupil of the study year, placed or not.
    const TComptesComposition &ComptesAnnee() const { return m_comptesAnnee; }
    // The counts of one class letter, kept up to date by the moves.
    TComptesComposition ComptesClasse(const QString &lettre) const { return m_comptesClasses.value(lettre); }

    // The distinct values of the study year, sorted.
    const QStringList &ValeursGrilles() const { return m_grilles; }
    const QStringList &ValeursReligions() const { return m_religions; }
    const QStringList &ValeursLangues() const { return m_langues; }

    TEtudesProchaineAnnee &Ecriture() { return m_ecriture; }

private:
    TEcole &m_ecole;
    TEtudesProchaineAnnee m_ecriture;
    QString m_annee;
    QList<TEleveComposition> m_eleves;
    QHash<int, int> m_positions; // ELEVE_ID -> position in m_eleves
    QStringList m_classes;
    TComptesComposition m_comptesAnnee;
    QHash<QString, TComptesComposition> m_comptesClasses;
    QStringList m_grilles, m_religions, m_langues;
};
