#include "model/evaluation/Class_CompetencesGenerales.h"

#include "core/SqlValues.h"
#include "model/school/Classe_Professeurs.h"

#include <memory>

TCompetencesProfesseurMatiere::TCompetencesProfesseurMatiere(int professeurId, int matiereId)
    : ProfesseurId(professeurId), MatiereId(matiereId)
{
    Load();
}

void TCompetencesProfesseurMatiere::SetSQL()
{
    // Both identifiers are the program's own integers.
    SelectSQL =
        QStringLiteral("SELECT * FROM COMPETENCE_GENERALE WHERE PROFESSEUR_ID = %1 AND MATIERE_ID = %2")
            .arg(ProfesseurId)
            .arg(MatiereId);
    KeyField = QStringLiteral("COMPETENCE_GENERALE_ID");
    CounterName = QStringLiteral("COMPETENCE_GENERALE");
}

void TCompetencesProfesseurMatiere::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TCompetenceGenerale;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->MATIERE_ID = Query->FieldByName(QStringLiteral("MATIERE_ID")).AsInteger();
        c->PROFESSEUR_ID = Query->FieldByName(QStringLiteral("PROFESSEUR_ID")).AsInteger();
        c->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        Query->Next();
    }
}

void TCompetencesProfesseurMatiere::WriteItem(int index)
{
    const TCompetenceGenerale *c = GetItem(index);
    if (c->MATIERE_ID <= 0)
        throw EDistributor(QStringLiteral("L'ID de matière est manquant."));
    Query->FieldByName(QStringLiteral("MATIERE_ID")).SetAsInteger(c->MATIERE_ID);
    TField &prof = Query->FieldByName(QStringLiteral("PROFESSEUR_ID"));
    if (c->PROFESSEUR_ID > 0)
        prof.SetAsInteger(c->PROFESSEUR_ID);
    else
        prof.Clear();
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), c->LIBELLE);
}

TCompetencesProfesseurMatiere *TProfesseur::GetCompetencesMatiere(int matiereId)
{
    if (CompetencesMatiere && CompetencesMatiere->MatiereId != matiereId)
        CompetencesMatiere.reset();
    if (!CompetencesMatiere)
        CompetencesMatiere = std::make_unique<TCompetencesProfesseurMatiere>(Id, matiereId);
    return CompetencesMatiere.get();
}
