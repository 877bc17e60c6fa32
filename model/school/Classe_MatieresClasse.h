#pragma once

#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "model/student/OwnedSlot.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCompetence;
class TCompetencePIA;
class TCompetences;
class TCompetencesPIA;
class TMatiere;
class TMatieres;
class TProfesseur;
class TProfesseurs;
class TMatieresClasse;
class TMatiereClasseProfesseurs;
class TMatiereClasseProfEleves;
class TMatiereClasseCompetences;
class TMatiereClasseCompetencesPIA;

// Labels of the kinds of class subject (index = TYPE_MATIERE), the labels the
// windows offer instead when "DASPA_EXP" is set, and the prefixes of the
// report variables by kind.
extern const QStringList TypesMatiereClasse;
extern const QStringList TypesMatiereClasseDASPA;
extern const QStringList CodesTypeMatiereClasse;

enum : int {
    kTypeMatiereClasseCoursGeneraux = 0,
    kTypeMatiereClasseCompetenceSeuil = 3,
};

class EProfAttribue : public Exception
{
public:
    using Exception::Exception;
};

class EEleveAssigne : public Exception
{
public:
    using Exception::Exception;
};

class EMatiereClasseCompetenceExist : public Exception
{
public:
    using Exception::Exception;
};

class EMatiereClasseCompetencePIAExist : public Exception
{
public:
    using Exception::Exception;
};

// Items that a list made itself and then dropped before they had a row (the
// framework only takes such items out): a caller may still show them, so the
// list keeps them until it is freed. An item given back to Add is the list's
// again.
class TItemsRetires
{
public:
    void Garde(TBaseObject *item);
    void Reprend(TBaseObject *item);
    const std::vector<std::unique_ptr<TBaseObject>> &Items() const { return m_items; }

private:
    std::vector<std::unique_ptr<TBaseObject>> m_items;
};

// ---------------------------------------------------------------- class subject

// The columns of a query of MATIERES_CLASSES rows, found once: a lookup by
// name for every column of every row costs as much as the query. A column
// that older databases lack is null.
struct TColonnesMatiereClasse
{
    explicit TColonnesMatiereClasse(TQuery &q);
    TField *Id, *Matiere, *Professeur, *CodeMatiere, *NbHeureMatiere, *TypeDivision, *Pos, *GroupeEnseignant,
        *FormationCommune, *Racine;
    TField *Professeurs[8], *Heures[8], *Fonctions[9], *Statuts[9];
    TField *Seuil, *TypeMatiere, *MaxPeriode, *MaxBilan, *MaxBilan2, *TypeEi, *NotExam, *EpreuveCertif,
        *NbHeureProf, *GroupeProf;
};

// One subject taught in a class form for a school year (a row of
// MATIERES_CLASSES), with its teachers, their pupils and its competences.
class TMatiereClasse : public TBaseObject
{
public:
    explicit TMatiereClasse(TProfesseurs *professeurs);
    ~TMatiereClasse() override;
    TMatiereClasse(const TMatiereClasse &) = delete;
    TMatiereClasse &operator=(const TMatiereClasse &) = delete;

    TMatiere *Matiere = nullptr; // catalogue item, not owned
    TProfesseur *Professeur = nullptr;
    TProfesseur *Professeur1 = nullptr;
    TProfesseur *Professeur2 = nullptr;
    TProfesseur *Professeur3 = nullptr;
    TProfesseur *Professeur4 = nullptr;
    TProfesseur *Professeur5 = nullptr;
    TProfesseur *Professeur6 = nullptr;
    TProfesseur *Professeur7 = nullptr;
    TProfesseur *Professeur8 = nullptr;
    std::uint8_t TYPE_MATIERE = 0;
    double NB_HEURE_MATIERE = 0;
    int SEUIL = 0;
    int MAX_PERIODE = 0;
    int MAX_BILAN = 0;
    int MAX_BILAN2 = 0;
    TMatiereClasse *Parent = nullptr;
    int TYPE_DIVISION = 0;
    int POS = 0;
    QString CODE_MATIERE;
    TProfesseurs *Professeurs; // not owned
    TMatieresClasse *Owner = nullptr;
    bool TYPE_EI = false;
    bool FLG_NOT_EXAM = false;
    bool FLG_EPREUVE_CERTIF = false;
    int FONCTION_ID = 0;
    int FONCTION_ID1 = 0;
    int FONCTION_ID2 = 0;
    int FONCTION_ID3 = 0;
    int FONCTION_ID4 = 0;
    int FONCTION_ID5 = 0;
    int FONCTION_ID6 = 0;
    int FONCTION_ID7 = 0;
    int FONCTION_ID8 = 0;
    int TYPE_STATUT_PROF = 0;
    int TYPE_STATUT_PROF1 = 0;
    int TYPE_STATUT_PROF2 = 0;
    int TYPE_STATUT_PROF3 = 0;
    int TYPE_STATUT_PROF4 = 0;
    int TYPE_STATUT_PROF5 = 0;
    int TYPE_STATUT_PROF6 = 0;
    int TYPE_STATUT_PROF7 = 0;
    int TYPE_STATUT_PROF8 = 0;
    double NB_HEURE_PROF = 0;
    double HEURE_PROF1 = 0;
    double HEURE_PROF2 = 0;
    double HEURE_PROF3 = 0;
    double HEURE_PROF4 = 0;
    double HEURE_PROF5 = 0;
    double HEURE_PROF6 = 0;
    double HEURE_PROF7 = 0;
    double HEURE_PROF8 = 0;
    bool FLG_GROUPE_PROF = false;
    bool FLG_GROUPE_ENSEIGNANT = false;
    bool FLG_FORMATION_COMMUNE = false;

    QString GetDisplayName() const;
    QString GetDisplayNameLangue() const;
    bool IsEvaluee() const;

    // Teachers and their pupils.
    TMatiereClasseProfesseurs *GetProfesseurs();
    void ReleaseProfesseurs();
    void AddProfesseur(TProfesseur *teacher);
    void RemoveProfesseur(TProfesseur *teacher);
    bool IsProfesseur(const TProfesseur *teacher);
    TProfesseur *GetProfesseurEleve(int pupilId, QList<TProfesseur *> &list);
    bool IsRepartitionComplete(int pupilCount);
    bool IsEleveAutreProfesseur(int pupilId, int teacherId);

    // Competences, looked up in the catalogues of the owning list; both lists
    // are defined with the catalogues, by the evaluation library.
    TMatiereClasseCompetences *GetCompetences();
    TMatiereClasseCompetencesPIA *GetCompetencesPIA();
    bool CompetencesAbsentes() const { return !m_competences; }
    bool CompetencesPIAAbsentes() const { return !m_competencesPIA; }

private:
    friend class TMatieresClasse;
    friend class TMatiereClasseProfesseurs;
    // Teacher rows read with the year's lists, until the teacher list is
    // first asked for: (entry identifier, teacher identifier), and the rows
    // of the year as read, for the save of a list opened later.
    struct TProfesseursLus
    {
        QList<QPair<int, int>> Lignes;
        TQuery::RowBases Lues;
    };
    std::unique_ptr<TMatiereClasseProfesseurs> m_professeurs;
    std::unique_ptr<TProfesseursLus> m_professeursLus;
    TOwnedPtr<TMatiereClasseCompetences> m_competences;
    TOwnedPtr<TMatiereClasseCompetencesPIA> m_competencesPIA;
};

// The class subjects of one class code, grid code and school year, roots
// each followed by their sub-subjects.
class TMatieresClasse : public TDistributor
{
public:
    // Delete, the list keeping an item that never had a row until it is
    // freed: for callers that hold no ownership of the list's items.
    void Retire(TMatiereClasse *classSubject) { DeleteAvecSousMatieres(classSubject, true); }
    TMatieresClasse(const QString &classCode, const QString &gridCode, int year, TMatieres *matieres,
                    TProfesseurs *professeurs);

    // The lists of several grids (class code, grid code) of one year, read
    // with one query of the year's class subjects and one of their teachers,
    // in the order given. Each behaves as the list its constructor loads: its
    // live query opens at its first use and a save compares with the rows
    // as read here. A grid whose rows cannot be read this way (a subject or
    // teacher missing from the catalogues...) or named twice gets nullptr:
    // loaded alone, it raises its own error.
    static std::vector<std::unique_ptr<TMatieresClasse>>
    ChargeGrilles(const QList<QPair<QString, QString>> &grids, int year, TMatieres *matieres,
                  TProfesseurs *professeurs);

    QString CODEETUDE;
    QString CODEGRILLE;
    int ANNEESCOLAIRE;
    TMatieres *Matieres;       // not owned
    TProfesseurs *Professeurs; // not owned
    // Not owned; to be set before a competence sub-list is opened.
    TCompetences *Competences = nullptr;
    TCompetencesPIA *CompetencesPIA = nullptr;

    TMatiereClasse *GetItem(int index) const { return static_cast<TMatiereClasse *>(Items[index]); }
    TMatiereClasse *FindById(int id) const;
    bool Contains(const TMatiereClasse *classSubject) const;
    TMatiereClasse *FindByMatiere(const TMatiere *subject) const;
    bool HasMatiereRacine(const TMatiere *subject) const;
    bool HasSousMatiere(const TMatiereClasse *parent, const TMatiere *subject) const;
    bool HasSousMatieres(const TMatiereClasse *classSubject) const;
    TMatiereClasse *FindReligion() const;
    TMatiereClasse *FindFillesGarcons() const;
    TMatiereClasse *FindBySousMatiere(int subType) const;
    TMatiereClasse *FindSousMatiereParLien(int category, int subType, const QString &code) const;
    TMatiere *GetMatiereParent(const TMatiere *subject) const;
    TMatiereClasse *FindPourProfesseur(const TProfesseur *teacher, const TMatiere *subject) const;
    TMatiere *FindMatiereParNom(const QString &text) const;
    bool IsMatiereEvaluee(const TMatiere *subject) const;
    void GetListeMatieres(QStringList &strings) const;
    double GetTotalHeures() const;

    // Changes in memory; nothing reaches the database before Save.
    TMatiereClasse *Add(TMatiereClasse *classSubject);
    void PropagerFormationCommune(TMatiereClasse *parent);
    TMatiereClasse *AddSousMatiere(TMatiereClasse *parent, TMatiereClasse *child);
    void SetGroupeEnseignant(TMatiereClasse *classSubject, bool value);
    // The sub-subjects go too. A never-saved class subject is only taken out
    // (the caller keeps it); its never-saved sub-subjects stay with the list.
    void Delete(TMatiereClasse *classSubject);
    void RemoveMatieresSupprimees();
    void Renumeroter();
    void MoveUp(TMatiereClasse *classSubject);
    void MoveDown(TMatiereClasse *classSubject);
    void PlacerSousMatieres();
    void ReleaseProfesseurs();
    // Frees the competence sub-lists and forgets both catalogues, before
    // their owner frees them.
    void ReleaseCompetences();

    // Copies from other lists. shortClassCode: the older short code of the
    // class code (empty when it has none).
    bool HasAnneePrecedente(const QString &shortClassCode);
    void CopierAnneePrecedente(bool withTeachers, const QString &shortClassCode);
    void CopierDepuis(const QString &classCode, const QString &gridCode, int year, bool withTeachers);
    void CopierMatieres(const TMatieresClasse &source, bool withTeachers);
    void CopierMatieresRacines(const TMatieresClasse &source);

    // In one transaction with the teacher lists and their pupils: rows of a
    // deleted class subject go with its teachers, pupils and competences. On
    // failure nothing is written and the items are as they were.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    void AfterSaveItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }

private:
    struct TSansLecture
    {
    };
    // Sets the select and reads nothing: ChargeGrilles fills the list.
    TMatieresClasse(const QString &classCode, const QString &gridCode, int year, TMatieres *matieres,
                    TProfesseurs *professeurs, TSansLecture);
    // The current row of the columns' query as the list's last item; a sub-subject's parent is
    // noted in `parents`, found by RattacheParents once every row is read.
    void LitLigne(const TColonnesMatiereClasse &c, QList<QPair<TMatiereClasse *, int>> &parents);
    void RattacheParents(const QList<QPair<TMatiereClasse *, int>> &parents);
    // Swaps the course with the next course below (or above), sub-courses following.
    void EchangeAvecVoisin(TMatiereClasse *classSubject, bool versLeBas);
    void DeleteAvecSousMatieres(TMatiereClasse *classSubject, bool keepTop);
    TMatiereClasse *NouvelleCopie(const TMatiereClasse &from) const;
    TItemsRetires m_retires;
};

// ---------------------------------------------------------------- teachers and pupils

class TMatiereClasseProfEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
};

class TMatiereClasseProf : public TBaseObject
{
public:
    TMatiereClasseProf();
    ~TMatiereClasseProf() override;
    TMatiereClasseProf(const TMatiereClasseProf &) = delete;
    TMatiereClasseProf &operator=(const TMatiereClasseProf &) = delete;

    TProfesseur *Professeur = nullptr; // nil when the catalogue lacks it
    int PROFESSEUR_ID = -1;            // as stored, written back when Professeur is nil

    int GetProfesseurId() const;
    TMatiereClasseProfEleves *GetEleves();
    bool HasEleves() const { return m_eleves != nullptr; }
    // Removes every pupil and saves the pupil list at once.
    bool ClearEleves();

private:
    std::unique_ptr<TMatiereClasseProfEleves> m_eleves;
};

// The teachers who share a class subject.
class TMatiereClasseProfesseurs : public TDistributor
{
public:
    explicit TMatiereClasseProfesseurs(TMatiereClasse *matiereClasse);

    TMatiereClasse *MatiereClasse; // the owner
    TProfesseurs *Professeurs;     // not owned

    TMatiereClasseProf *GetItem(int index) const { return static_cast<TMatiereClasseProf *>(Items[index]); }
    TMatiereClasseProf *Add(TMatiereClasseProf *entry);
    TMatiereClasseProf *FindByProfesseur(int teacherId) const;

    // In one transaction with the pupil lists; a deleted entry's pupils go
    // with it.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    void AfterSaveItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }

private:
    friend class TMatiereClasse;
    // The entries read with the year's lists; the query opens at its first use.
    TMatiereClasseProfesseurs(TMatiereClasse *matiereClasse, const TMatiereClasse::TProfesseursLus &lus);
    TItemsRetires m_retires;
};

// The pupils one teacher has in a class subject.
class TMatiereClasseProfEleves : public TMasterDetail
{
public:
    explicit TMatiereClasseProfEleves(TMatiereClasseProf *entry);

    TMatiereClasseProf *MatiereClasseProf; // the owner

    TMatiereClasseProfEleve *GetItem(int index) const
    {
        return static_cast<TMatiereClasseProfEleve *>(Items[index]);
    }
    TMatiereClasseProfEleve *AddEleve(int pupilId);
    void RemoveEleve(int pupilId);
    bool HasEleve(int pupilId) const;
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }

private:
    TMatiereClasseProfEleve *FindEleve(int pupilId) const;
    TItemsRetires m_retires;
};

// ---------------------------------------------------------------- list saves

// The framework's Delete. An item without a row is only taken out: `kept`,
// when given, keeps it.
void DeleteEtGarde(TDistributor &list, TBaseObject *item, TItemsRetires *kept);

// ---------------------------------------------------------------- year lists

class TEleveMatiereModule : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int MATIEREID = 0;
    int SEUIL = 0;
};

// Per open study row, the evaluated root class subjects of the year with the
// row's class and grid codes. Read-only.
class TEleveMatiereModules : public TDistributor
{
public:
    explicit TEleveMatiereModules(int year);

    int AnneeScolaire;

    TEleveMatiereModule *GetItem(int index) const { return static_cast<TEleveMatiereModule *>(Items[index]); }
    TEleveMatiereModule *Find(int pupilId, int subjectId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

class TEleveMatiereTypeEval : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int MATIEREID = 0;
};

// Per open study row, the root class subjects of the year with the
// report-card model of their class definition. Read-only.
class TEleveMatieresTypeEval : public TDistributor
{
public:
    explicit TEleveMatieresTypeEval(int year);

    int AnneeScolaire;

    TEleveMatiereTypeEval *GetItem(int index) const
    {
        return static_cast<TEleveMatiereTypeEval *>(Items[index]);
    }
    int GetTypeEvaluation(int pupilId, int subjectId);
    bool IsCoursGeneral(int pupilId, int subjectId);
    bool IsEpreuveCertificative(int pupilId, int subjectId);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    bool LocateRow(int pupilId, int subjectId);
};
