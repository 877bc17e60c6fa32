/*
 * Loads, edits and writes back the DECISION_SPECIALISE rows of one student for one school year.
 * The constructor fixes the student and the year, which SetSQL binds to the query and WriteItem
 * stamps on each row it fills. LoadItems turns the rows into items, and TEleve builds the list on
 * first request and keeps it in a cache slot.
 */
#include "model/evaluation/Class_DecisionsEleve.h"

#include "core/SqlValues.h"
#include "model/evaluation/LongueurTexte.h"
#include "model/student/Class_Eleve.h"

#include <memory>

namespace {
QString DecisionCol(const char *name)
{
    return QString::fromLatin1(name);
}
} // namespace

TDecisionsEleve::TDecisionsEleve(int eleveId, int annee) : EleveId(eleveId), Annee(annee)
{
    // Called here rather than from the base constructor, so virtual calls reach this class's
    // overrides, with EleveId and Annee already set.
    Load();
}

void TDecisionsEleve::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM DECISION_SPECIALISE WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = "
                       ":iAnnee ORDER BY DECISION_ID");
    KeyField = QStringLiteral("DECISION_ID");
    CounterName = QStringLiteral("DECISION_SPECIALISE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
}

void TDecisionsEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *d = new TDecisionEleve;
        // Listed before its fields are read, so a read that throws does not leave the item held
        // only by this local pointer.
        Items.append(d);
        d->Id = Query->FieldByName(KeyField).AsInteger();
        d->TYPE_MOMENT = Query->FieldByName(DecisionCol("TYPE_MOMENT")).AsInteger();
        d->COMMENTAIRE = Query->FieldByName(DecisionCol("COMMENTAIRE")).AsString();
        d->TYPE_PROLONGATION = Query->FieldByName(DecisionCol("TYPE_PROLONGATION")).AsInteger();
        d->DECISION_QUALIFICATION = Query->FieldByName(DecisionCol("DECISION_QUALIFICATION")).AsString();
        Query->Next();
    }
}

void TDecisionsEleve::WriteItem(int index)
{
    TDecisionEleve *d = GetItem(index);
    // The item keeps what the row keeps.
    d->COMMENTAIRE = CoupeCaracteres(d->COMMENTAIRE, TDecisionEleve::kLongueurCommentaire);
    // A qualification of 300 characters is cut to 255 here, in the item itself.
    d->DECISION_QUALIFICATION =
        CoupeCaracteres(d->DECISION_QUALIFICATION, TDecisionEleve::kLongueurDecisionQualification);
    Query->FieldByName(DecisionCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(DecisionCol("ANNEE_SCOLAIRE")).SetAsInteger(Annee);
    Query->FieldByName(DecisionCol("TYPE_MOMENT")).SetAsInteger(d->TYPE_MOMENT);
    SetFieldText(Query->FieldByName(DecisionCol("COMMENTAIRE")), d->COMMENTAIRE);
    Query->FieldByName(DecisionCol("TYPE_PROLONGATION")).SetAsInteger(d->TYPE_PROLONGATION);
    SetFieldText(Query->FieldByName(DecisionCol("DECISION_QUALIFICATION")), d->DECISION_QUALIFICATION);
}

TDecisionEleve *TDecisionsEleve::Add(TDecisionEleve *decision)
{
    return static_cast<TDecisionEleve *>(TDistributor::Add(decision));
}

TDecisionEleve *TDecisionsEleve::FindByMoment(int typeMoment) const
{
    // Rows load in DECISION_ID order, so among loaded duplicates the lowest identifier wins.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TYPE_MOMENT == typeMoment)
            return GetItem(i);
    return nullptr;
}

TDecisionsEleve *TEleve::GetDecisionsSpecialise()
{
    // The year is taken when the list is built; Annee is const, so a list already cached stays on
    // that year.
    return Cache.Slot(TCacheEleve::DecisionsSpecialise).GetOrCreate<TDecisionsEleve>([this] {
        return std::make_unique<TDecisionsEleve>(ELEVE_ID, AnneeScolaire);
    });
}
