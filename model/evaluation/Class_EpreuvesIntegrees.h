#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class TEleve;
class TMatiere;

class EEpreuveIntegreeClasseExist : public Exception
{
public:
    using Exception::Exception;
};

// A definition that pupils' results point at cannot be deleted.
class EEpreuveIntegreeClasseUtilisee : public Exception
{
public:
    using Exception::Exception;
};

// Raised while loading: an EDistributor, which the collections' loads let
// through as it is.
class ENoGrille : public EDistributor
{
public:
    using EDistributor::EDistributor;
};

class ENoParentEpreuveClasse : public Exception
{
public:
    using Exception::Exception;
};

// Evaluation types of a definition (TYPE_EVALUATION); 0 none.
enum : int {
    kEpreuveFormative = 1,
    kEpreuveCertificative = 2,
    kEpreuveUAA = 3,
};

class TEIMatiereClasse : public TBaseObject
{
public:
    int MatiereId = 0;
};

// The subjects of one definition (EI_MATIERES_CLASSE). A new definition's
// list is made with -1 and gets the definition's identifier at its save.
class TEIMatieresClasse : public TDistributor
{
public:
    explicit TEIMatieresClasse(int eiClasseId);

    int EiClasseId;

    TEIMatiereClasse *GetItem(int index) const { return static_cast<TEIMatiereClasse *>(Items[index]); }
    TEIMatiereClasse *Add(TEIMatiereClasse *item);
    // An entry never saved is freed.
    void Delete(TEIMatiereClasse *item);
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// One integrated test a grid defines for a year (EI_CLASSE).
class TEpreuveIntegreeClasse : public TBaseObject
{
public:
    TEpreuveIntegreeClasse();
    ~TEpreuveIntegreeClasse() override;
    TEpreuveIntegreeClasse(const TEpreuveIntegreeClasse &) = delete;
    TEpreuveIntegreeClasse &operator=(const TEpreuveIntegreeClasse &) = delete;

    int NumEpreuve = 0;
    TDateTime DateEpreuve;
    QString CodeClasse; // set by the collection's Add
    QString CodeGrille;
    int TypeEvaluation = 0;
    bool Ouvert = false;
    QString CodeClassePrec;
    QString CodeGrillePrec;

    // Null until loaded or until the first subject is added.
    TEIMatieresClasse *Matieres() const { return m_matieres.get(); }
    void AddMatiere(const TMatiere *matiere);
    void RetireMatiere(const TMatiere *matiere);
    // Both load the subject list first when absent.
    bool HasMatiere(const TMatiere *matiere);
    bool HasMatiereId(int matiereId);
    // Made with the definition's identifier (-1 for a new one) when absent.
    TEIMatieresClasse *GetMatieres();

private:
    std::unique_ptr<TEIMatieresClasse> m_matieres;
};

// The integrated tests of one class code, grid code and school year. Codes
// are bound and kept as given, apostrophes included. Report-card settings:
// the change right and the report cards' module.
class TEpreuvesIntegreesClasse : public TDistributor
{
public:
    TEpreuvesIntegreesClasse(const QString &codeClasse, const QString &codeGrille, int annee);

    const QString CodeClasse;
    const QString CodeGrille;
    const int Annee;

    TEpreuveIntegreeClasse *GetItem(int index) const
    {
        return static_cast<TEpreuveIntegreeClasse *>(Items[index]);
    }
    TEpreuveIntegreeClasse *FindByNum(int num) const;
    TEpreuveIntegreeClasse *FindById(int id) const;
    // New and changed definitions alike; a number another definition of
    // the list holds raises EEpreuveIntegreeClasseExist before anything
    // changes.
    TEpreuveIntegreeClasse *Add(TEpreuveIntegreeClasse *definition);
    // Refused (EEpreuveIntegreeClasseUtilisee) while a pupil's result points
    // at the definition; otherwise the definition and its subjects leave the
    // database at once, in one transaction. A definition never saved is
    // freed.
    void Delete(TEpreuveIntegreeClasse *definition);
    // The subject identifiers of every definition, each once.
    void ListeMatieres(QStringList &liste);
    bool IsUtilisee(const TEpreuveIntegreeClasse *definition);
    // The definitions with their subjects in one transaction; deleted ones
    // take their subject rows with them.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    void AfterSaveItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// A pupil's result for one definition (EI_ELEVE).
class TEpreuveIntegree : public TBaseObject
{
public:
    static constexpr int kMoments = 12;
    // The moments a carry-over copies.
    static constexpr int kMomentsRepris = 7;

    TEpreuveIntegreeClasse *Definition = nullptr; // not owned
    QString CoteProduction;
    QString CoteDossier;
    QString CoteOrale;
    QString CoteStage;
    QString CoteDivers;
    QString CotePrestation;
    int Resultat = 0; // -1: none (NULL)
    std::array<QString, kMoments> ResultatsMoments;
    QString Commentaire;
};

// A pupil's results of every year, of the definitions of one list: rows of
// other definitions are left aside. The staff enters them: the change right
// and the report cards' module.
class TEpreuvesIntegrees : public TDistributor
{
public:
    // Without definitions, those of the pupil's grid (none without a grid).
    TEpreuvesIntegrees(TEleve *eleve, TEpreuvesIntegreesClasse *definitions);

    TEleve *const Eleve;                         // not owned
    TEpreuvesIntegreesClasse *const Definitions; // not owned; may be null

    TEpreuveIntegree *GetItem(int index) const { return static_cast<TEpreuveIntegree *>(Items[index]); }
    // The definition itself, or the same stored one (its identifier).
    TEpreuveIntegree *FindByDefinition(const TEpreuveIntegreeClasse *definition) const;
    // ENoParentEpreuveClasse for a result without definition.
    TEpreuveIntegree *Add(TEpreuveIntegree *resultat);

    // Last year's results of the tests the definitions continue, for the
    // definitions the pupil has no result for yet: the partial marks, result
    // and comment, or moments 1 to 7 and the comment. What is carried is
    // saved in one transaction; the program copies what is already stored,
    // so no right is asked.
    void RecupereCotesPrecedentes(TEpreuvesIntegreesClasse *definitions);
    void RecupereMomentsPrecedents(TEpreuvesIntegreesClasse *definitions);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    enum class Reprise { Cotes, Moments };
    void RecuperePrecedents(TEpreuvesIntegreesClasse *definitions, Reprise reprise);
    bool m_reprise = false;
};
