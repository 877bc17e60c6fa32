#pragma once

#include "core/TBaseClasse.h"
#include "model/student/OwnedSlot.h"

#include <QString>

// Raised when a teacher would be recorded without a surname.
class EProfExistant : public Exception
{
public:
    using Exception::Exception;
};

class TCompetencesProfesseurMatiere;

class TProfesseur : public TBaseObject
{
public:
    QString NOM;
    QString PRENOM;
    int CODE_TITRE = 0;
    QString MOT_PASSE;
    QString CODE_LOGIN;
    bool ACCESS_WIFI = false;
    bool OBSOLETE = false;
    bool FLG_FONDAMENTAL = false;
    QString MATRICULE;

    QString GetFullName() const;
    QString GetDisplayName() const;
    // Codes above the title list are stored as "no title".
    void SetCodeTitre(int value);

    // The teacher's general competences of one subject, kept until another
    // subject is asked; defined with the competences (evaluation library).
    TCompetencesProfesseurMatiere *GetCompetencesMatiere(int matiereId);
    TOwnedPtr<TCompetencesProfesseurMatiere> CompetencesMatiere;
};

// The school's teachers, shared by every school year.
class TProfesseurs : public TDistributor
{
public:
    TProfesseurs();

    TProfesseur *GetItem(int index) const { return static_cast<TProfesseur *>(Items[index]); }
    TProfesseur *FindById(int id) const;
    TProfesseur *FindByNom(const QString &surname, const QString &firstName, const TProfesseur *except) const;
    TProfesseur *Add(TProfesseur *teacher);
    // For imports that may meet empty lines: nullptr, and nothing added, when
    // both names are blank.
    TProfesseur *AddSiNomme(TProfesseur *teacher);
    TProfesseur *Modify(TProfesseur *teacher);
    // No test of its own: callers ask IsUtilise first and deactivate a
    // teacher in use instead.
    void Delete(TProfesseur *teacher) { TDistributor::Delete(teacher); }
    bool IsUtilise(const TProfesseur *teacher);
    // `except`: a teacher whose own code is no clash (it is being replaced).
    bool ExistsLogin(const QString &code, const TProfesseur *except = nullptr) const;
    int CountActifs() const;

protected:
    // Written by the staff window and by the attributions, each checking its
    // own module first.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
