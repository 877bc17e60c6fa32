#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TProfesseur;
class TProfesseurs;

// The juries' writes are the certificates' data: the change right and the
// certificates' module.
inline constexpr TDroitEcriture kDroitJurys{.Module = ModuleDroit::Certificats};

// An outside jury member (JURY).
class TJury : public TBaseObject
{
public:
    QString NOM;
    QString PRENOM;
    int TITRE = 0; // 0 none, 1 "Monsieur", 2 "Madame", 3 "Mademoiselle"
    QString ADRESSE_RUE;
    QString ADRESSE_CP;
    QString ADRESSE_LOCALITE;
    QString ADRESSE_PAYS;
    QString COMPETENCES; // shown as "Qualité"
};

// The school's register of outside jury members.
class TJurys : public TDistributor
{
public:
    TJurys();

    // Null when index is not below Count.
    TJury *GetItem(int index) const;
    TJury *FindById(int id) const;
    TJury *Add(TJury *jury);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitJurys; }
};

// Kinds of a jury line.
enum : int { kGenreJuryIndefini = 0, kGenreJuryExterieur = 1, kGenreJuryProfesseur = 2 };

// One member of a grid's jury: an outside member or a teacher, never both.
class TJuryClasse : public TBaseObject
{
public:
    QString QUALITE_JURY;
    QString COURS_PROFESSEUR; // the subjects the teacher teaches
    QString SOUS_CLASSE;

    TJury *Jury() const { return m_jury; }
    TProfesseur *Professeur() const { return m_professeur; }
    // Each clears the other.
    void SetJury(TJury *jury);
    void SetProfesseur(TProfesseur *professeur);
    // The member's or the teacher's; empty when neither.
    QString GetNom() const;
    QString GetPrenom() const;
    int GetGenre() const;

private:
    TJury *m_jury = nullptr;             // not owned
    TProfesseur *m_professeur = nullptr; // not owned
};

// The jury of one class code, grid code and school year (JURY_CLASSE) and the
// day it was approved (JURY_CLASSE_APROUVE). Codes are bound parameters.
class TJurysClasse : public TDistributor
{
public:
    TJurysClasse(const QString &codeEtude, TJurys *jurys, TProfesseurs *professeurs, int anneeScolaire,
                 const QString &codeGrille);

    const QString CodeEtude;
    TJurys *const Jurys;             // not owned
    TProfesseurs *const Professeurs; // not owned
    const int AnneeScolaire;
    const QString CodeGrille;

    // Null when index is not below Count.
    TJuryClasse *GetItem(int index) const;
    TJuryClasse *Add(TJuryClasse *ligne);
    // A line never saved is freed.
    void Delete(TJuryClasse *ligne);
    // An empty sub-class matches the lines without one.
    bool IsProfesseurAffecte(const TProfesseur *professeur, const QString &sousClasse) const;
    bool IsJuryAffecte(const TJury *jury, const QString &sousClasse) const;
    // The window's writes, each saved at once: a teacher or an outside
    // member already on the sub-class's jury gives null and writes nothing.
    // The sub-class is stored as given, "" for none.
    TJuryClasse *AjouteProfesseur(TProfesseur *professeur, const QString &cours, const QString &sousClasse);
    TJuryClasse *AjouteJury(TJury *jury, const QString &sousClasse);
    // Deletes the line and saves.
    void Enleve(TJuryClasse *ligne);
    // The lines of a sub-class ("" : every line), of one kind (or any: -1),
    // in list order.
    QList<TJuryClasse *> GetLignes(const QString &sousClasse, int genre = -1) const;
    // More than one distinct sub-class among the lines (none counts as one).
    bool HasPlusieursSousClasses() const;
    // The distinct sub-classes, sorted.
    void GetSousClasses(QStringList &liste) const;
    TDateTime GetDateApprobation() const { return m_dateApprobation; }
    // Written at once (0: NULL), the row made when the grid has none; the
    // row read again inside the transaction, so two workstations approving
    // at once leave one row.
    void SetDateApprobation(TDateTime date);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitJurys; }

private:
    void LitApprobation();
    TJuryClasse *EnregistreNouvelle(TJuryClasse *ligne);
    TDateTime m_dateApprobation;
};
