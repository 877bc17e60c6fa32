/*
 * Manages the competences of COMPETENCE_MATIERE, where an entry already used by evaluations is
 * retired instead of deleted. Lists hide retired entries unless asked for them, first through the
 * SQL filter and then in memory, because an entry may be retired after the load. Delete chooses
 * between removal and retirement by looking for references in the evaluation tables. Two narrower
 * lists select by subject or by study codes; the second may stay unread, so its Save opens the
 * query when there is something to write.
 */
#include "model/evaluation/Class_CompetencesMatieres.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/evaluation/Class_Competences.h"

namespace {
// The evaluations that record results against a subject competence.
constexpr TReferenceCompetence kReferencesCompetencesMatieres[] = {
    {"EVALUATION_MATIERE_COMPETENCE", "COMPETENCE_MATIERE_ID"},
    {"EVALUATION_ELEVE_COMPETENCE", "COMPETENCE_MATIERE_ID"},
    {"EPREUVE_ELEVE_MATIERE_COMP", "COMPETENCE_MATIERE_ID"},
};
} // namespace

TCompetencesMatieres::TCompetencesMatieres(bool includeObsolete) : IncludeObsolete(includeObsolete)
{
    Load();
}

// The text begins with AND, so it can only follow a condition. The unfiltered SELECT of the base
// SetSQL has none and therefore writes its own WHERE.
QString TCompetencesMatieres::FiltreObsolete() const
{
    return IncludeObsolete ? QString() : QStringLiteral(" AND OBSOLETE IS NULL");
}

void TCompetencesMatieres::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM COMPETENCE_MATIERE");
    if (!IncludeObsolete)
        SelectSQL += QStringLiteral(" WHERE OBSOLETE IS NULL");
    KeyField = QStringLiteral("COMPETENCE_MATIERE_ID");
    CounterName = QStringLiteral("COMPETENCE_MATIERE");
}

void TCompetencesMatieres::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TCompetenceMatiere;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->MatiereId = Query->FieldByName(QStringLiteral("MATIERE_ID")).AsInteger();
        c->CodeEtude = Query->FieldByName(QStringLiteral("CODE_ETUDE")).AsString();
        c->Numero = Query->FieldByName(QStringLiteral("NUMERO")).AsString();
        c->Libelle = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        c->Obsolete = FlagIsOne(Query->FieldByName(QStringLiteral("OBSOLETE")));
        c->DateModif = Query->FieldByName(QStringLiteral("DATE_MODIF")).AsDateTime();
        Query->Next();
    }
}

void TCompetencesMatieres::WriteItem(int index)
{
    // Not const: the stamp written to the row is also kept in the item, so that both agree after
    // the save.
    TCompetenceMatiere *c = GetItem(index);
    Query->FieldByName(QStringLiteral("MATIERE_ID")).SetAsInteger(c->MatiereId);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_ETUDE")), c->CodeEtude);
    SetFieldText(Query->FieldByName(QStringLiteral("NUMERO")), c->Numero);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), c->Libelle);
    // The filters test OBSOLETE IS NULL, so a competence in use must leave the column empty; a
    // zero there would hide it.
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("OBSOLETE")), c->Obsolete);
    // The synchronisation sends the rows written since its last run.
    c->DateModif = ServerDateTime();
    SetStamp(Query->FieldByName(QStringLiteral("DATE_MODIF")), c->DateModif);
}

TCompetenceMatiere *TCompetencesMatieres::FindById(int id) const
{
    return FindItemById<TCompetenceMatiere>(Items, id);
}

TCompetenceMatiere *TCompetencesMatieres::FindDoublon(const QString &libelle, int matiereId,
                                                      const TCompetenceMatiere *except,
                                                      const QString &codeEtude) const
{
    // Both labels are trimmed and put in capitals, so " Lire" and "LIRE" are the same; the study
    // code must match exactly. Where retired entries are hidden they are passed over, and their
    // label can be given again.
    const QString cherche = libelle.trimmed().toUpper();
    for (int i = 0; i < Count(); ++i) {
        TCompetenceMatiere *c = GetItem(i);
        if (c != except && Montree(c) && c->MatiereId == matiereId && c->CodeEtude == codeEtude &&
            c->Libelle.trimmed().toUpper() == cherche)
            return c;
    }
    return nullptr;
}

TCompetenceMatiere *TCompetencesMatieres::Add(TCompetenceMatiere *item)
{
    if (FindDoublon(item->Libelle, item->MatiereId, item, item->CodeEtude))
        throw ECompetenceMatiereExist(QStringLiteral("Cette compétence est déjà attribuée à cette matière."));
    TDistributor::Add(item);
    return item;
}

bool TCompetencesMatieres::IsUtilisee(const TCompetenceMatiere *item)
{
    return item && CompetenceReferencee(Query->Database(), kReferencesCompetencesMatieres, item->Id);
}

void TCompetencesMatieres::Delete(TCompetenceMatiere *item)
{
    // A null item, or one that is not in this list, is ignored without an error.
    if (!item || !Items.contains(item))
        return;
    if (!IsUtilisee(item)) {
        TDistributor::Delete(item);
        return;
    }
    // Refused before the item changes.
    ExigeDroit(*DroitEcriture());
    // The item stays in Items even when retired entries are hidden. FindDoublon and
    // ListeParMatiereEtude then pass over it, but GetItem and Count still include it until the
    // list is read again.
    item->Obsolete = true;
    // The base Add marks the item for writing. This class's own Add could refuse the retirement
    // because of a duplicate label.
    TDistributor::Add(item);
    // Saves the whole list, so other changes still pending in it are written as well.
    Save();
}

int TCompetencesMatieres::ListeParMatiereEtude(int matiereId, const QString &codeEtude,
                                               TCompetenceMatiereLines &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        TCompetenceMatiere *c = GetItem(i);
        // Number "3" and label "Lire" give the line "3 Lire". The pointer beside it still belongs
        // to this collection.
        if (Montree(c) && c->MatiereId == matiereId && c->CodeEtude == codeEtude)
            liste.append({c->Numero + QLatin1Char(' ') + c->Libelle, c});
    }
    return static_cast<int>(liste.size());
}

TCompetencesMatieresReduite::TCompetencesMatieresReduite(int matiereId, bool includeObsolete)
    : TCompetencesMatieres(includeObsolete, SansChargement{}), MatiereId(matiereId)
{
    Load();
}

void TCompetencesMatieresReduite::SetSQL()
{
    TCompetencesMatieres::SetSQL();
    SelectSQL = QStringLiteral("SELECT * FROM COMPETENCE_MATIERE WHERE MATIERE_ID = :iMatiere") +
                FiltreObsolete() + QStringLiteral(" ORDER BY NUMERO");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iMatiere")).SetAsInteger(MatiereId);
}

TCompetencesMatieresReduite2::TCompetencesMatieresReduite2(const QStringList &codesEtude,
                                                           bool includeObsolete)
    : TCompetencesMatieres(includeObsolete, SansChargement{}), CodesEtude(codesEtude)
{
    // Without codes the query is never opened here; Save makes up for it.
    if (!CodesEtude.isEmpty())
        Load();
}

void TCompetencesMatieresReduite2::SetSQL()
{
    TCompetencesMatieres::SetSQL();
    QStringList conditions;
    for (int i = 0; i < CodesEtude.size(); ++i)
        conditions << QStringLiteral("CODE_ETUDE = :sCode%1").arg(i);
    // Without a study code the query only serves the writes of a Save.
    const QString choix =
        conditions.isEmpty() ? QStringLiteral("1 = 0") : conditions.join(QStringLiteral(" OR "));
    // The parentheses keep the AND of the filter over the whole choice: (CODE_ETUDE = :sCode0 OR
    // CODE_ETUDE = :sCode1) AND OBSOLETE IS NULL. Without them it would bind to the last code
    // alone, and retired competences of the first would come in.
    SelectSQL = QStringLiteral("SELECT * FROM COMPETENCE_MATIERE WHERE (") + choix + QLatin1Char(')') +
                FiltreObsolete() + QStringLiteral(" ORDER BY NUMERO");
    Query->SQL().SetText(SelectSQL);
    for (int i = 0; i < CodesEtude.size(); ++i)
        Query->ParamByName(QStringLiteral("sCode%1").arg(i)).SetAsString(CodesEtude[i]);
}

bool TCompetencesMatieresReduite2::Save()
{
    // A list made without codes has a closed query and no KeyField or CounterName yet. SetSQL
    // supplies them, and the query opened on 1 = 0 returns no row but gives the writes their
    // columns.
    if (!Query->Active() && IsModified()) {
        SetSQL();
        OpenQuery();
    }
    return TCompetencesMatieres::Save();
}
