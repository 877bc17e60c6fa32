#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class TCompetenceMatiere;
class TEpreuveEleve;
class TEpreuveMatiere;

class EEpreuveEleveNotFound : public Exception
{
public:
    using Exception::Exception;
};

class EEpreuveMatiereNotFound : public Exception
{
public:
    using Exception::Exception;
};

// One competence assessed under a subject of a test: 0 no level, else 1
// "Maîtrisé" to 4 "Non acquis".
class TEpreuveCompetence : public TBaseObject
{
public:
    int CompetenceMatiereId = 0;
    int Resultat = 0;
};

// The competences of one subject result (EPREUVE_ELEVE_MATIERE_COMP).
class TEpreuveCompetences : public TDistributor
{
public:
    explicit TEpreuveCompetences(TEpreuveMatiere *matiere);

    TEpreuveMatiere *const Matiere; // not owned

    TEpreuveCompetence *GetItem(int index) const { return static_cast<TEpreuveCompetence *>(Items[index]); }
    TEpreuveCompetence *Add(TEpreuveCompetence *item);
    // An entry never saved is freed.
    void Delete(TEpreuveCompetence *item);
    TEpreuveCompetence *FindByCompetence(int competenceMatiereId) const;
    // The list of a new subject result reads nothing; its query opens at its
    // first save, under the identifier the subject result then has.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// One subject of a test: its overall level ("1" to "4", "0" cleared, empty
// never given) and a remark.
class TEpreuveMatiere : public TBaseObject
{
public:
    TEpreuveMatiere();
    ~TEpreuveMatiere() override;
    TEpreuveMatiere(const TEpreuveMatiere &) = delete;
    TEpreuveMatiere &operator=(const TEpreuveMatiere &) = delete;

    int MatiereId = 0;
    QString Resultat;
    QString Remarques;

    TEpreuveCompetences *GetCompetences();
    bool HasCompetences() const { return m_competences != nullptr; }

private:
    std::unique_ptr<TEpreuveCompetences> m_competences;
};

// The subject results of one test (EPREUVE_ELEVE_MATIERE).
class TEpreuveMatieres : public TDistributor
{
public:
    explicit TEpreuveMatieres(TEpreuveEleve *epreuve);

    TEpreuveEleve *const Epreuve; // not owned

    TEpreuveMatiere *GetItem(int index) const { return static_cast<TEpreuveMatiere *>(Items[index]); }
    TEpreuveMatiere *Add(TEpreuveMatiere *item);
    // An entry never saved is freed.
    void Delete(TEpreuveMatiere *item);
    TEpreuveMatiere *FindByMatiere(int matiereId) const;
    // Deleted subject results take their competence rows with them, in one
    // transaction; a new test's list opens its query at its first save.
    bool Save() override;
    // The same save, where a list holding only new items opens on no rows
    // with the columns of `modele`, another open subject list, rather than
    // reading (none when null).
    bool SaveAvecModele(const TQuery *modele);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// One test of a pupil: the copy of a grid's integrated test, found again by
// its number held as text.
class TEpreuveEleve : public TBaseObject
{
public:
    TEpreuveEleve();
    ~TEpreuveEleve() override;
    TEpreuveEleve(const TEpreuveEleve &) = delete;
    TEpreuveEleve &operator=(const TEpreuveEleve &) = delete;

    QString EpreuveNum;
    TDateTime DateEpreuve;
    int TypeEpreuve = 0;
    QString CodeEtude;
    QString CodeGrille;
    int Resultat = 0;

    TEpreuveMatieres *GetMatieres();
    bool HasMatieres() const { return m_matieres != nullptr; }

private:
    std::unique_ptr<TEpreuveMatieres> m_matieres;
};

// Subject competences as the teachers' window hands them over.
using TCompetencesMatiereListe = QList<TCompetenceMatiere *>;
// Lines of text, each with the entry it stands for.
using TEpreuveCompetenceLines = QList<QPair<QString, TEpreuveCompetence *>>;

// A pupil's tests of one class and grid code (EPREUVE_ELEVE). Teachers
// write them: no right is asked.
class TEpreuvesEleve : public TDistributor
{
public:
    TEpreuvesEleve(int eleveId, const QString &codeEtude, const QString &codeGrille);

    const int EleveId;
    const QString CodeEtude;
    const QString CodeGrille;

    TEpreuveEleve *GetItem(int index) const { return static_cast<TEpreuveEleve *>(Items[index]); }
    TEpreuveEleve *Add(TEpreuveEleve *epreuve);
    // The test leaves with its subject results and their competences at the
    // next save; a test never saved is freed.
    void Delete(TEpreuveEleve *epreuve);
    // Exact comparison: "03" is not "3".
    TEpreuveEleve *FindByNum(const QString &num) const;

    // By test number and subject; EEpreuveEleveNotFound or
    // EEpreuveMatiereNotFound, before anything changes, when either is
    // missing.
    void AjouteCompetences(const TCompetencesMatiereListe &competences, int num, int matiereId);
    void RetireCompetences(const TCompetencesMatiereListe &competences, int num, int matiereId);
    void EnregistreCompetence(int num, int matiereId, TEpreuveCompetence *entree);
    void AnnuleCompetence(int num, int matiereId, TEpreuveCompetence *entree);
    void SetResultatMatiere(int num, int matiereId, const QString &resultat);
    void SetRemarquesMatiere(int num, int matiereId, const QString &remarques);
    TEpreuveMatiere *GetMatiere(int num, int matiereId);
    // The competences of the subject result, each once, with its entry; 0
    // and an empty list when the test or the subject is missing.
    int ListeCompetences(TEpreuveCompetenceLines &liste, int num, int matiereId);

    // Deleted tests take their subject results and competences with them;
    // the whole save is one transaction.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    void AfterSaveItem(int index) override;
};
