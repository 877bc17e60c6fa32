/*
 * Keeps one school year's learning plan texts in memory, one item per pupil, and moves them to and
 * from INFO_ELEVE_ANNEE. The table kTexts pairs column names with fields and drives both LoadItems
 * and WriteItem, so a new text needs one entry here and one field in the item. The year lives in
 * the collection, not in the items.
 */
#include "model/student/Class_InfosElevesAnnees.h"

#include "core/FieldFlags.h"


namespace {
// The texts in column order, for reading and writing alike.
constexpr struct
{
    const char *column;
    // A pointer to member, applied as info->*t.member: the entry for DIFFICULTES_P2 reaches that
    // field of whichever item is at hand.
    QString TInfoEleveAnnee::*member;
} kTexts[] = {
    {"INDICATEUR_P1", &TInfoEleveAnnee::INDICATEUR_P1},
    {"INDICATEUR_P2", &TInfoEleveAnnee::INDICATEUR_P2},
    {"INDICATEUR_P3", &TInfoEleveAnnee::INDICATEUR_P3},
    {"PROJET_ATTENTE_P1", &TInfoEleveAnnee::PROJET_ATTENTE_P1},
    {"PROJET_ATTENTE_P2", &TInfoEleveAnnee::PROJET_ATTENTE_P2},
    {"PROJET_ATTENTE_P3", &TInfoEleveAnnee::PROJET_ATTENTE_P3},
    {"DIFFICULTES_P1", &TInfoEleveAnnee::DIFFICULTES_P1},
    {"DIFFICULTES_P2", &TInfoEleveAnnee::DIFFICULTES_P2},
    {"DIFFICULTES_P3", &TInfoEleveAnnee::DIFFICULTES_P3},
};
} // namespace

// The caller sets ELEVE_ID first, since the Id is copied from it just as LoadItems does.
void TInfosElevesAnnees::AddInfo(TInfoEleveAnnee *info)
{
    // The rows of the year are told apart by the pupil.
    info->Id = info->ELEVE_ID;
    Add(info);
}

// Scans the list in order and gives null when the pupil has no notes this year.
TInfoEleveAnnee *TInfosElevesAnnees::FindByEleve(int eleveId) const
{
    for (TBaseObject *item : Items) {
        auto *info = static_cast<TInfoEleveAnnee *>(item);
        if (info->ELEVE_ID == eleveId)
            return info;
    }
    return nullptr;
}

void TInfosElevesAnnees::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM INFO_ELEVE_ANNEE where ANNEE_SCOLAIRE=") + QString::number(m_annee);
    KeyField = QStringLiteral("ELEVE_ID");
    // No counter: the key is the pupil's own id, set before the item is added.
    CounterName.clear();
}

void TInfosElevesAnnees::LoadItems()
{
    while (!Query->Eof()) {
        auto *info = new TInfoEleveAnnee;
        info->ELEVE_ID = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        info->Id = info->ELEVE_ID;
        for (const auto &t : kTexts)
            info->*t.member = Query->FieldByName(QString::fromLatin1(t.column)).AsString();
        Items.append(info);
        Query->Next();
    }
}

void TInfosElevesAnnees::WriteItem(int index)
{
    const TInfoEleveAnnee *info = GetItem(index);
    Query->FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(info->ELEVE_ID);
    // Taken from the collection, because the item does not carry its year.
    Query->FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(m_annee);
    for (const auto &t : kTexts)
        SetFieldText(Query->FieldByName(QString::fromLatin1(t.column)), info->*t.member);
}
