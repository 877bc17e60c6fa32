#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A second remediation type of the same name.
class ERemediationTypeExist : public Exception
{
public:
    using Exception::Exception;
};

// A remediation type of the school (TYPE_REMEDIATION).
class TRemediationType : public TBaseObject
{
public:
    QString LIBELLE;
    // What a remediation of this type records besides its type: 0 nothing,
    // 1 a free text, 2 subjects, 3 teachers.
    int TYPE_CHAMPS = 0;
    int DEGRE = 0; // the classes it is offered to
    bool OBSOLETE = false;
};

// The school's remediation types that are not obsolete; one per year object
// (TEcole::GetRemediationsTypes).
class TRemediationsTypes : public TDistributor
{
public:
    TRemediationsTypes();

    TRemediationType *GetItem(int index) const { return static_cast<TRemediationType *>(Items[index]); }
    TRemediationType *FindById(int id) const;
    // Names compared trimmed and case-insensitively.
    TRemediationType *FindByLibelle(const QString &libelle) const;
    // Raises ERemediationTypeExist when another type has the same name.
    TRemediationType *Add(TRemediationType *type);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// A follow-up observation of one subject at a council (SUIVI_SCOLAIRE).
class TSuiviScolaire : public TBaseObject
{
public:
    int MATIERE_ID = 0;
    QString OBSERVATION;
};

class TSuivisScolaires : public TDistributor
{
public:
    explicit TSuivisScolaires(int conseilId);

    // Follows the council's identifier once the council is first saved.
    int ConseilId;

    TSuiviScolaire *GetItem(int index) const { return static_cast<TSuiviScolaire *>(Items[index]); }
    // The first follow-up of that subject; null when none.
    TSuiviScolaire *FindByMatiere(int matiereId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// A remediation decided at a council (REMEDIATION).
class TRemediation : public TBaseObject
{
public:
    // Null when the stored type has since become obsolete; the stored
    // identifier is kept in TYPE_REMEDIATION_ID so that the row still saves.
    TRemediationType *Type = nullptr;
    int TYPE_REMEDIATION_ID = 0;
    int PROFESSEUR_ID = 0; // 0: none
    int MATIERE_ID = 0;    // 0: none
    QString TEXTE;
    int EleveId = 0; // the owning list's student, not stored
};

class TRemediations : public TDistributor
{
public:
    // types may be null: the remediations then load without a type.
    TRemediations(int conseilId, int eleveId, TRemediationsTypes *types);

    int ConseilId; // as TSuivisScolaires::ConseilId
    const int EleveId;

    TRemediation *GetItem(int index) const { return static_cast<TRemediation *>(Items[index]); }
    TRemediation *FindById(int id) const;
    TRemediation *FindByType(const TRemediationType *type) const;
    // A type that records nothing else loses teacher, subject and text first.
    // Raises EDistributor for a remediation without type.
    TRemediation *Add(TRemediation *remediation);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    TRemediationsTypes *m_types;
};

class TConseilsClasse;

// One class council of a student (CONSEIL_CLASSE).
class TConseilClasse : public TBaseObject
{
public:
    explicit TConseilClasse(TConseilsClasse *owner);
    ~TConseilClasse() override;

    TConseilsClasse *const Owner;

    TDateTime DATE_CONSEIL; // with its time
    QString SYNTHESE;
    QString COMMUNICATION_PARENT;
    QString SUIVI_EDUCATEUR;
    int PERIODE_BULLETIN = 0; // 0 outside any period

    // Created on first use; rows added before the council's first save are
    // written under the identifier it then gets.
    TSuivisScolaires *GetSuivis();
    TRemediations *GetRemediations();
    // The MATIERE_ID of each follow-up, as decimal text.
    QStringList GetMatieresSuivies();

private:
    std::unique_ptr<TSuivisScolaires> m_suivis;
    std::unique_ptr<TRemediations> m_remediations;
};

// The councils of one student in one school year, by DATE_CONSEIL.
// Teachers write the councils, their follow-ups and remediations (a teacher
// has no change right): these lists ask for no right.
class TConseilsClasse : public TDistributor
{
public:
    TConseilsClasse(int eleveId, int anneeScolaire, TRemediationsTypes *types);

    const int EleveId;
    const int AnneeScolaire;
    TRemediationsTypes *const Types;

    TConseilClasse *GetItem(int index) const { return static_cast<TConseilClasse *>(Items[index]); }
    TConseilClasse *FindById(int id) const;
    // Date and time compared exactly; null when none.
    TConseilClasse *FindByDate(TDateTime date) const;
    // One council per date: when another listed council has the same
    // DATE_CONSEIL, that one is marked changed and returned, and the given
    // council stays the caller's. Otherwise the given council is added.
    TConseilClasse *Add(TConseilClasse *conseil);

    // The school years the student has councils in, in order.
    static QList<int> AnneesEleve(int eleveId);

    // Copies the councils of `source` (a duplicate file of the same year)
    // onto this list and saves them with their follow-ups and remediations:
    // one council per date, a non-empty text of the source replacing a
    // different one; one follow-up per subject, a non-empty observation
    // replacing the kept ones'; a remediation unless one with the same type,
    // teacher, subject and text is there (a remediation without type is not
    // copied). A second run adds nothing. Returns the councils created.
    // Joins the caller's transaction; raises on failure, after which the
    // lists are to be loaded again.
    int CopieDe(TConseilsClasse &source);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
