#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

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

// Names with their type, as the council windows offer them.
using TRemediationTypeLines = QList<QPair<QString, TRemediationType *>>;

// The school's remediation types that are not obsolete; one per year object
// (TEcole::GetRemediationsTypes). The retired ones are read with them, apart,
// so that the remediations stored with them are still named.
class TRemediationsTypes : public TDistributor
{
public:
    TRemediationsTypes();

    TRemediationType *GetItem(int index) const { return static_cast<TRemediationType *>(Items[index]); }
    // Among the types still offered; null for a retired one.
    TRemediationType *FindById(int id) const;
    // Among all the types, retired ones included.
    TRemediationType *FindByIdAvecRetires(int id) const;
    // The name of a stored type, retired or not; empty when unknown.
    QString Libelle(int typeId) const;
    // Names compared trimmed and case-insensitively.
    TRemediationType *FindByLibelle(const QString &libelle) const;
    // Raises ERemediationTypeExist when another type has the same name.
    TRemediationType *Add(TRemediationType *type);
    // Whether a stored remediation has the type; false for an unsaved type.
    bool IsUtilise(const TRemediationType *type);
    // A used type is retired at once (OBSOLETE, its row kept for the
    // remediations that point at it) and leaves the list for the retired
    // ones; an unused one is deleted at the next Save.
    void Delete(TRemediationType *type);

    // Whether a type of that DEGRE is offered to a class of that year of
    // study (1 to 7) and teaching type.
    static bool EstOffert(int degre, int annee, int typeEnseignement);
    // The types offered to such a class, in list order.
    TRemediationTypeLines ListeParNiveau(int annee, int typeEnseignement) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    std::vector<std::unique_ptr<TRemediationType>> m_retires;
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
    // Drops what is in memory, pending changes included, and reads the rows
    // again.
    void Recharge();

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
    // As TSuivisScolaires::Recharge.
    void Recharge();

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

    // The row's student: the list's, or each council's own in a list of the
    // whole year.
    int ELEVE_ID = 0;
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

    // What a remediation type records besides itself. A teacher or subject is
    // kept once per type: it goes to the first remediation of the type without
    // one, else to a new remediation. A text replaces the first empty one,
    // else the first one's. Each change saves the remediations.
    void AjouteProfesseur(TRemediationType *type, int professeurId);
    void AjouteMatiere(TRemediationType *type, int matiereId);
    void SetTexte(TRemediationType *type, const QString &texte);
    // The first remediation of the type with it, then the remediations saved.
    void RetireProfesseur(const TRemediationType *type, int professeurId);
    void RetireMatiere(const TRemediationType *type, int matiereId);
    // Every remediation of the type; saved by the caller.
    void RetireType(const TRemediationType *type);
    bool HasProfesseur(const TRemediationType *type, int professeurId);
    bool HasMatiere(const TRemediationType *type, int matiereId);
    // The text of the last remediation of the type; empty when none.
    QString GetTexte(const TRemediationType *type);

    // Reads again the follow-ups and remediations already made.
    void RechargeDetails();
    // Saves the follow-ups and remediations already made that have changes.
    void SaveDetails();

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
    // Only the council of that moment (date and time compared exactly).
    static std::unique_ptr<TConseilsClasse> CreateDate(int eleveId, int anneeScolaire,
                                                       TRemediationsTypes *types, TDateTime dateConseil);

    const int EleveId; // 0 in a list of the whole year
    const int AnneeScolaire;
    TRemediationsTypes *const Types;
    const TDateTime DateConseil; // zero: every council

    TConseilClasse *GetItem(int index) const { return static_cast<TConseilClasse *>(Items[index]); }
    TConseilClasse *FindById(int id) const;
    // Date and time compared exactly; null when none.
    TConseilClasse *FindByDate(TDateTime date) const;
    // One council per date: when another listed council has the same
    // DATE_CONSEIL, that one is marked changed and returned, and the given
    // council stays the caller's. Otherwise the given council is added.
    TConseilClasse *Add(TConseilClasse *conseil);
    // Every council of that moment, the last first.
    void DeleteByDate(TDateTime date);
    // Moves the follow-ups and remediations of `source` under `cible`,
    // deletes `source` and saves the list, in one transaction; nothing for a
    // council that is missing or not stored. The pending details of both are
    // saved first; `cible`'s are read again after, and `source` is freed.
    // The synthesis, parents' text and educator text of `source` are
    // appended to `cible`'s, on a line of their own.
    // On failure the rows and the list stay as they were.
    void FusionneConseils(TConseilClasse *source, TConseilClasse *cible);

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
    struct SansChargement
    {
    };
    TConseilsClasse(int eleveId, int anneeScolaire, TRemediationsTypes *types, TDateTime dateConseil,
                    SansChargement);

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// Every council of a school year, for walking them and their follow-ups;
// without type list, it does not serve to reach remediations.
class TAllConseilsClasse : public TConseilsClasse
{
public:
    explicit TAllConseilsClasse(int anneeScolaire);

protected:
    void SetSQL() override;
};

// The remediations of every student by council date; the year keeps one
// (TEcole::GetConseilRemediation).
class TConseilRemediation
{
public:
    // One line "ELEVE_ID,CONSEIL_CLASSE_ID,REMEDIATION_ID" per remediation
    // whose council lies from the start day to the end day, both whole,
    // whatever the council's time; returns the number of lines.
    int ListeRemediations(QStringList &liste, TDateTime dateDebut, TDateTime dateFin) const;
};
