#pragma once

#include "core/TBaseClasse.h"

#include <QString>
#include <QStringList>

// Refusals of the general competences' validating add.
class ECompetenceGeneraleExist : public Exception
{
public:
    using Exception::Exception;
};

class ECompetenceMatiereManquante : public Exception
{
public:
    using Exception::Exception;
};

// A general competence that a teacher assesses in a subject
// (COMPETENCE_GENERALE).
class TCompetenceGenerale : public TBaseObject
{
public:
    int MATIERE_ID = 0;
    int PROFESSEUR_ID = 0; // 0: none; the column then keeps what it holds
    QString LIBELLE;
};

// The general competences, which teachers keep themselves: no right asked.
class TCompetencesGenerales : public TDistributor
{
public:
    TCompetencesGenerales();

    TCompetenceGenerale *GetItem(int index) const { return static_cast<TCompetenceGenerale *>(Items[index]); }
    TCompetenceGenerale *FindById(int id) const;
    // Refused before anything changes, in this order: a label the subject
    // already has (trimmed, case ignored), then a missing subject.
    virtual TCompetenceGenerale *Add(TCompetenceGenerale *item);
    bool ExisteLibelle(int matiereId, const QString &libelle, const TCompetenceGenerale *except) const;

protected:
    // The subclasses load once their own fields are set.
    struct SansChargement
    {
    };
    explicit TCompetencesGenerales(SansChargement) {}

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// The general competences of one teacher in one subject.
class TCompetencesProfesseurMatiere : public TCompetencesGenerales
{
public:
    TCompetencesProfesseurMatiere(int professeurId, int matiereId);

    const int ProfesseurId;
    const int MatiereId;

    // The item becomes the collection's teacher's and subject's first.
    TCompetenceGenerale *Add(TCompetenceGenerale *item) override;

protected:
    void SetSQL() override;
};

// The general competences of the listed subjects (identifiers as texts).
class TCompetencesGeneralesMatieres : public TCompetencesGenerales
{
public:
    explicit TCompetencesGeneralesMatieres(const QStringList &matiereIds);

    const QStringList MatiereIds;

protected:
    void SetSQL() override;
};
