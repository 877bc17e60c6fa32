/*
 * Loads, writes and searches the class syntheses of one school year. Construction fixes the year
 * and loads at once: SetSQL prepares the query, then LoadItems turns its rows into items;
 * WriteItem copies one item back into the fields of the same shared Query. TEcole keeps one such
 * list in its cache, built on first request.
 */
#include "model/evaluation/Class_SynthesesClasses.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"

#include <memory>

TSynthesesClasses::TSynthesesClasses(int annee) : Annee(annee)
{
    // Annee is already initialised here, and SetSQL binds it. During construction the overrides of
    // this class run, not those of a class derived from it.
    Load();
}

void TSynthesesClasses::SetSQL()
{
    SelectSQL = QStringLiteral(
        "SELECT * FROM SYNTHESE_CLASSE WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY SYNTHESE_CLASSE_ID");
    KeyField = QStringLiteral("SYNTHESE_CLASSE_ID");
    CounterName = QStringLiteral("SYNTHESE_CLASSE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
}

void TSynthesesClasses::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSyntheseClasse;
        Items.append(s);
        // KeyField is set by SetSQL, which therefore has to run first.
        s->Id = Query->FieldByName(KeyField).AsInteger();
        s->CodeClasse = Query->FieldByName(QStringLiteral("CODE_CLASSE")).AsString();
        s->SousClasse = Query->FieldByName(QStringLiteral("SOUS_CLASSE")).AsString();
        s->DateConseil = Query->FieldByName(QStringLiteral("DATE_CONSEIL")).AsDateTime();
        s->Synthese = Query->FieldByName(QStringLiteral("SYNTHESE")).AsString();
        Query->Next();
    }
}

void TSynthesesClasses::WriteItem(int index)
{
    const TSyntheseClasse *s = GetItem(index);
    Query->FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(Annee);
    // Never NULL: the codes and the date make the synthesis one of its kind.
    Query->FieldByName(QStringLiteral("CODE_CLASSE"))
        .SetAsString(s->CodeClasse.isNull() ? QStringLiteral("") : s->CodeClasse);
    Query->FieldByName(QStringLiteral("SOUS_CLASSE"))
        .SetAsString(s->SousClasse.isNull() ? QStringLiteral("") : s->SousClasse);
    // With its seconds: Find compares the date and time exactly.
    SetStamp(Query->FieldByName(QStringLiteral("DATE_CONSEIL")), s->DateConseil);
    SetFieldText(Query->FieldByName(QStringLiteral("SYNTHESE")), s->Synthese);
}

TSyntheseClasse *TSynthesesClasses::Add(TSyntheseClasse *item)
{
    TDistributor::Add(item);
    return item;
}

TSyntheseClasse *TSynthesesClasses::Find(const QString &codeClasse, const QString &sousClasse,
                                         TDateTime dateConseil) const
{
    for (int i = 0; i < Count(); ++i) {
        TSyntheseClasse *s = GetItem(i);
        // Case counts in both codes. Qt treats a null and an empty string as equal, so a null code
        // finds a synthesis stored with the empty text.
        if (s->CodeClasse == codeClasse && s->SousClasse == sousClasse && s->DateConseil == dateConseil)
            return s;
    }
    return nullptr;
}

TSynthesesClasses *TEcole::GetSynthesesClasses()
{
    // AnneeScolaire is read when the factory runs, not when the lambda is made.
    return Cache(TCacheEcole::SynthesesClasses).GetOrCreate<TSynthesesClasses>([this] {
        return std::make_unique<TSynthesesClasses>(AnneeScolaire);
    });
}
