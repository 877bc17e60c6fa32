/*
 * Keeps the general competences of COMPETENCE_GENERALE as a list: SetSQL prepares the query,
 * LoadItems turns the rows into items and WriteItem puts an item back into the current row. Two
 * narrower lists replace the SELECT and bind their own parameters, one for a teacher in a subject,
 * the other for several subjects. Add keeps duplicate labels and missing subjects out before the
 * base list takes an item. The last method gives a teacher the list of one subject and keeps it
 * for the next call.
 */
#include "model/evaluation/Class_CompetencesGenerales.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/Classe_Professeurs.h"

#include <memory>

TCompetencesGenerales::TCompetencesGenerales()
{
    // While this constructor runs, virtual calls reach this class's SetSQL and not a subclass's.
    // That is why the subclasses use the SansChargement constructor and call Load themselves.
    Load();
}

void TCompetencesGenerales::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM COMPETENCE_GENERALE");
    KeyField = QStringLiteral("COMPETENCE_GENERALE_ID");
    CounterName = QStringLiteral("COMPETENCE_GENERALE");
}

void TCompetencesGenerales::LoadItems()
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

void TCompetencesGenerales::WriteItem(int index)
{
    const TCompetenceGenerale *c = GetItem(index);
    // Add refuses it already; an item changed afterwards is refused here.
    if (c->MATIERE_ID <= 0)
        throw ECompetenceMatiereManquante(QStringLiteral("L'ID de matière est manquant."));
    Query->FieldByName(QStringLiteral("MATIERE_ID")).SetAsInteger(c->MATIERE_ID);
    if (c->PROFESSEUR_ID > 0)
        Query->FieldByName(QStringLiteral("PROFESSEUR_ID")).SetAsInteger(c->PROFESSEUR_ID);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), c->LIBELLE);
}

TCompetenceGenerale *TCompetencesGenerales::FindById(int id) const
{
    return FindItemById<TCompetenceGenerale>(Items, id);
}

bool TCompetencesGenerales::ExisteLibelle(int matiereId, const QString &libelle,
                                          const TCompetenceGenerale *except) const
{
    const QString cherche = libelle.trimmed().toUpper();
    for (int i = 0; i < Count(); ++i) {
        const TCompetenceGenerale *c = GetItem(i);
        // Skipping `except` lets an item already listed be added again after a change without
        // colliding with itself.
        if (c != except && c->MATIERE_ID == matiereId && c->LIBELLE.toUpper() == cherche)
            return true;
    }
    return false;
}

TCompetenceGenerale *TCompetencesGenerales::Add(TCompetenceGenerale *item)
{
    if (ExisteLibelle(item->MATIERE_ID, item->LIBELLE, item))
        throw ECompetenceGeneraleExist(
            QStringLiteral("Une compétence avec un libellé identique existe déjà."));
    if (item->MATIERE_ID <= 0)
        throw ECompetenceMatiereManquante(QStringLiteral("L'ID de matière est manquant."));
    TDistributor::Add(item);
    return item;
}

TCompetencesProfesseurMatiere::TCompetencesProfesseurMatiere(int professeurId, int matiereId)
    : TCompetencesGenerales(SansChargement{}), ProfesseurId(professeurId), MatiereId(matiereId)
{
    Load();
}

void TCompetencesProfesseurMatiere::SetSQL()
{
    // Called for KeyField and CounterName; the SELECT it sets is replaced just below.
    TCompetencesGenerales::SetSQL();
    SelectSQL = QStringLiteral(
        "SELECT * FROM COMPETENCE_GENERALE WHERE PROFESSEUR_ID = :iProfesseur AND MATIERE_ID = :iMatiere");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iProfesseur")).SetAsInteger(ProfesseurId);
    Query->ParamByName(QStringLiteral("iMatiere")).SetAsInteger(MatiereId);
}

TCompetenceGenerale *TCompetencesProfesseurMatiere::Add(TCompetenceGenerale *item)
{
    item->PROFESSEUR_ID = ProfesseurId;
    item->MATIERE_ID = MatiereId;
    // The duplicate check runs over the loaded items, so the same label kept by another teacher
    // does not refuse this one.
    return TCompetencesGenerales::Add(item);
}

TCompetencesGeneralesMatieres::TCompetencesGeneralesMatieres(const QStringList &matiereIds)
    : TCompetencesGenerales(SansChargement{}), MatiereIds(matiereIds)
{
    Load();
}

void TCompetencesGeneralesMatieres::SetSQL()
{
    TCompetencesGenerales::SetSQL();
    QList<int> ids;
    for (const QString &texte : MatiereIds) {
        bool ok = false;
        const int id = texte.trimmed().toInt(&ok);
        // A text that is not a number is dropped: "4", "x", " 7" give the identifiers 4 and 7. The
        // parameters are numbered by place in `ids`, so here iMatiere0 and iMatiere1 are used
        // without a gap.
        if (ok)
            ids << id;
    }
    QStringList conditions;
    for (int i = 0; i < ids.size(); ++i)
        conditions << QStringLiteral("MATIERE_ID = :iMatiere%1").arg(i);
    // Without a subject nothing is the subjects', not even the rows without one.
    SelectSQL = QStringLiteral("SELECT * FROM COMPETENCE_GENERALE WHERE ") +
                (conditions.isEmpty() ? QStringLiteral("1 = 0") : conditions.join(QStringLiteral(" OR ")));
    Query->SQL().SetText(SelectSQL);
    for (int i = 0; i < ids.size(); ++i)
        Query->ParamByName(QStringLiteral("iMatiere%1").arg(i)).SetAsInteger(ids[i]);
}

// One subject's list is kept at a time. Asking for another subject destroys the previous list, so
// pointers to it or to its items must not be used after that call.
TCompetencesProfesseurMatiere *TProfesseur::GetCompetencesMatiere(int matiereId)
{
    if (CompetencesMatiere && CompetencesMatiere->MatiereId != matiereId)
        CompetencesMatiere.reset();
    if (!CompetencesMatiere)
        CompetencesMatiere = std::make_unique<TCompetencesProfesseurMatiere>(Id, matiereId);
    return CompetencesMatiere.get();
}
