#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A competence already given to the subject for the same study code.
class ECompetenceMatiereExist : public Exception
{
public:
    using Exception::Exception;
};

// A numbered competence of one subject for one study code
// (COMPETENCE_MATIERE), against which teachers record their results.
class TCompetenceMatiere : public TBaseObject
{
public:
    int MatiereId = 0;
    QString CodeEtude;
    QString Numero;
    QString Libelle;
    bool Obsolete = false; // retired: kept for the results recorded against it
    TDateTime DateModif;   // the server's time of the last write
};

using TCompetenceMatiereLines = QList<QPair<QString, TCompetenceMatiere *>>;

// The subject competences, without the retired ones unless asked for.
class TCompetencesMatieres : public TDistributor
{
public:
    explicit TCompetencesMatieres(bool includeObsolete);

    const bool IncludeObsolete;

    TCompetenceMatiere *GetItem(int index) const { return static_cast<TCompetenceMatiere *>(Items[index]); }
    TCompetenceMatiere *FindById(int id) const;
    // Refused with ECompetenceMatiereExist, before anything changes, when
    // another competence of the subject and study code has the label
    // (trimmed, case ignored).
    TCompetenceMatiere *Add(TCompetenceMatiere *item);
    // A competence that teachers' evaluations use is retired and the list
    // saved at once; another one is deleted at the caller's next Save.
    void Delete(TCompetenceMatiere *item);
    TCompetenceMatiere *FindDoublon(const QString &libelle, int matiereId, const TCompetenceMatiere *except,
                                    const QString &codeEtude) const;
    // Replaces the list's content with Numero + " " + Libelle of the
    // competences of the subject and study code, in list order; returns
    // their number.
    int ListeParMatiereEtude(int matiereId, const QString &codeEtude, TCompetenceMatiereLines &liste) const;
    bool IsUtilisee(const TCompetenceMatiere *item);

protected:
    // The subclasses load once their own fields are set.
    struct SansChargement
    {
    };
    TCompetencesMatieres(bool includeObsolete, SansChargement) : IncludeObsolete(includeObsolete) {}
    // " AND OBSOLETE IS NULL" or nothing.
    QString FiltreObsolete() const;
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    // What a list without the retired competences shows: a competence
    // retired since the list was read no longer counts there.
    bool Montree(const TCompetenceMatiere *item) const { return IncludeObsolete || !item->Obsolete; }
};

// The competences of one subject, by number.
class TCompetencesMatieresReduite : public TCompetencesMatieres
{
public:
    TCompetencesMatieresReduite(int matiereId, bool includeObsolete);

    const int MatiereId;

protected:
    void SetSQL() override;
};

// The competences of the listed study codes, by number. Without any study
// code the list is empty and reads nothing.
class TCompetencesMatieresReduite2 : public TCompetencesMatieres
{
public:
    TCompetencesMatieresReduite2(const QStringList &codesEtude, bool includeObsolete);

    const QStringList CodesEtude;

    bool Save() override;

protected:
    void SetSQL() override;
};
