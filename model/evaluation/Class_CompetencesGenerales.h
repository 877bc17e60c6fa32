#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// A general competence that a teacher assesses in a subject
// (COMPETENCE_GENERALE).
class TCompetenceGenerale : public TBaseObject
{
public:
    int MATIERE_ID = 0;
    int PROFESSEUR_ID = 0; // 0: none, written NULL
    QString LIBELLE;
};

// The general competences of one teacher in one subject, which the teacher
// keeps himself: no right asked.
class TCompetencesProfesseurMatiere : public TDistributor
{
public:
    TCompetencesProfesseurMatiere(int professeurId, int matiereId);

    const int ProfesseurId;
    const int MatiereId;

    TCompetenceGenerale *GetItem(int index) const { return static_cast<TCompetenceGenerale *>(Items[index]); }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
