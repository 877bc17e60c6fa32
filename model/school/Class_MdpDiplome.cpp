/*
 * Loads and writes the diplomas of one staff member, turning stored identifiers into pointers to
 * shared reference items and back. Both directions go through TReferencesDiplomes, so this code
 * never looks inside a variant or a complementary diploma. Each item also remembers the references
 * last read or written, which lets WriteItem tell a cleared reference from one that could not be
 * resolved.
 */
#include "model/school/Class_MdpDiplome.h"

#include "core/FieldFlags.h"

// Both members are set before Load: SetSQL needs PersonnelId and LoadItems needs m_listes.
TMdpDiplomes::TMdpDiplomes(int personnelId, TReferencesDiplomes *listes) : PersonnelId(personnelId), m_listes(listes)
{
    Load();
}

void TMdpDiplomes::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM MDP_DIPLOMES WHERE PERSONNEL_ID = ") + QString::number(PersonnelId);
    KeyField = QStringLiteral("MDP_DIPLOMES_ID");
    CounterName = QStringLiteral("MdpDiplomes");
}

void TMdpDiplomes::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *d = new TMdpDiplome;
        Items.append(d);
        d->Id = q.FieldByName(QStringLiteral("MDP_DIPLOMES_ID")).AsInteger();
        d->PERSONNEL_ID = q.FieldByName(QStringLiteral("PERSONNEL_ID")).AsInteger();
        const TField &diplome = q.FieldByName(QStringLiteral("DIPLOME_ID"));
        // A NULL column skips the lookup. When the lists are a TListesDiplomes, the first lookup
        // may itself read the reference tables.
        if (!diplome.IsNull())
            d->Diplome = m_listes->FindDiplomeVariant(diplome.AsInteger());
        const TField &complementaire = q.FieldByName(QStringLiteral("DIPLOME_COMPLEMENTAIRE_ID"));
        if (!complementaire.IsNull())
            d->DiplomeComplementaire = m_listes->FindDiplomeComplementaire(complementaire.AsInteger());
        // Taken after both lookups, so an identifier that was not found is remembered as null,
        // just like a NULL column.
        d->m_diplomeLu = d->Diplome;
        d->m_complementaireLu = d->DiplomeComplementaire;
        d->TITRE_PEDAGOGIQUE_ID = q.FieldByName(QStringLiteral("TITRE_PEDAGOGIQUE_ID")).AsInteger();
        d->DATE_OBTENTION = q.FieldByName(QStringLiteral("DATE_OBTENTION")).AsDateTime();
        d->ETABLISSEMENT_ID = q.FieldByName(QStringLiteral("ETABLISSEMENT_ID")).AsInteger();
        d->DIPLOME_LANGUE = q.FieldByName(QStringLiteral("DIPLOME_LANGUE")).AsString();
        d->OPTION_PHILOSOPHIQUE = q.FieldByName(QStringLiteral("OPTION_PHILOSOPHIQUE")).AsString();
        d->NOTES = q.FieldByName(QStringLiteral("NOTES")).AsString();
        q.Next();
    }
}

void TMdpDiplomes::WriteItem(int index)
{
    TMdpDiplome *d = GetItem(index);
    TQuery &q = *Query;
    // The owner is taken from the item, not from the list's PersonnelId. It starts at 0, so
    // whoever creates a diploma sets it before the save.
    SetFieldIntegerAlways(q.FieldByName(QStringLiteral("PERSONNEL_ID")), d->PERSONNEL_ID);
    TField &diplome = q.FieldByName(QStringLiteral("DIPLOME_ID"));
    // Suppose the row holds 40. If 40 was not found at load, both pointers are null, neither
    // branch runs and 40 stays. If it was found and Diplome was then set to null, m_diplomeLu is
    // still set and the column is cleared.
    if (d->Diplome)
        diplome.SetAsInteger(m_listes->IdDiplomeVariant(*d->Diplome));
    else if (d->m_diplomeLu)
        diplome.Clear();
    TField &complementaire = q.FieldByName(QStringLiteral("DIPLOME_COMPLEMENTAIRE_ID"));
    if (d->DiplomeComplementaire)
        complementaire.SetAsInteger(m_listes->IdDiplomeComplementaire(*d->DiplomeComplementaire));
    else if (d->m_complementaireLu)
        complementaire.Clear();
    SetFieldIntegerAlways(q.FieldByName(QStringLiteral("TITRE_PEDAGOGIQUE_ID")), d->TITRE_PEDAGOGIQUE_ID);
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_OBTENTION")), d->DATE_OBTENTION);
    SetFieldIntegerAlways(q.FieldByName(QStringLiteral("ETABLISSEMENT_ID")), d->ETABLISSEMENT_ID);
    SetFieldText(q.FieldByName(QStringLiteral("DIPLOME_LANGUE")), d->DIPLOME_LANGUE);
    SetFieldText(q.FieldByName(QStringLiteral("OPTION_PHILOSOPHIQUE")), d->OPTION_PHILOSOPHIQUE);
    SetFieldText(q.FieldByName(QStringLiteral("NOTES")), d->NOTES);
    // What is written is now what the row holds.
    d->m_diplomeLu = d->Diplome;
    // Needed for repeated saves: if a complementary diploma is added, saved and then removed, the
    // second save clears the column because this pointer is set. Without the update it would still
    // be null and the old identifier would stay.
    d->m_complementaireLu = d->DiplomeComplementaire;
}

TMdpDiplome *TMdpDiplomes::Add(TMdpDiplome *diplome)
{
    TDistributor::Add(diplome);
    return diplome;
}
