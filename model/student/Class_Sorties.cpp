/*
 * Keeps the list of exit kinds and, for one pupil, the kinds he is allowed. A pupil's item holds
 * only the id of a kind, so Ajoute, Retire and Contient work on ids, and the codes or labels are
 * looked up in TYPE_SORTIE when a text is asked for. Ajoute lets no kind in twice, and Retire
 * relies on that by stopping at the first match.
 */
#include "model/student/Class_Sorties.h"

#include "core/FieldFlags.h"
#include "core/Database.h"

#include <QHash>
#include <QStringList>


void TLibSorties::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM TYPE_SORTIE ORDER BY LIBELLE");
    KeyField = QStringLiteral("TYPE_SORTIE_ID");
    CounterName = QStringLiteral("TYPE_SORTIE");
}

void TLibSorties::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSortie;
        s->Id = Query->FieldByName(QStringLiteral("TYPE_SORTIE_ID")).AsInteger();
        s->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        s->CODE_SORTIE = Query->FieldByName(QStringLiteral("CODE_SORTIE")).AsString();
        s->TYPE_SORTIE = Query->FieldByName(QStringLiteral("TYPE_SORTIE")).AsInteger();
        Items.append(s);
        Query->Next();
    }
}

void TLibSorties::WriteItem(int index)
{
    const TSortie *s = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), s->LIBELLE);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_SORTIE")), s->CODE_SORTIE);
    SetFieldInteger(Query->FieldByName(QStringLiteral("TYPE_SORTIE")), s->TYPE_SORTIE);
}

// The pupil's id has to be set before Load, because the select is built from it.
TSortiesEleve::TSortiesEleve(int eleveId) : m_eleveId(eleveId)
{
    Load();
}

void TSortiesEleve::SetSQL()
{
    // The pupil's id is the program's integer, never typed text.
    SelectSQL = QStringLiteral("SELECT * FROM SORTIE_ELEVE WHERE ELEVE_ID = %1 ORDER BY SORTIE_ELEVE_ID")
                    .arg(m_eleveId);
    KeyField = QStringLiteral("SORTIE_ELEVE_ID");
    CounterName = QStringLiteral("SORTIE_ELEVE");
}

void TSortiesEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSortieEleve;
        s->Id = Query->FieldByName(QStringLiteral("SORTIE_ELEVE_ID")).AsInteger();
        s->ELEVE_ID = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        s->TYPE_SORTIE_ID = Query->FieldByName(QStringLiteral("TYPE_SORTIE_ID")).AsInteger();
        Items.append(s);
        Query->Next();
    }
}

void TSortiesEleve::WriteItem(int index)
{
    const TSortieEleve *s = GetItem(index);
    SetFieldInteger(Query->FieldByName(QStringLiteral("ELEVE_ID")), s->ELEVE_ID);
    SetFieldInteger(Query->FieldByName(QStringLiteral("TYPE_SORTIE_ID")), s->TYPE_SORTIE_ID);
}

bool TSortiesEleve::Contient(int typeSortieId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TYPE_SORTIE_ID == typeSortieId)
            return true;
    return false;
}

// A kind already present is left alone, so calling this twice does no harm.
void TSortiesEleve::Ajoute(int typeSortieId)
{
    if (Contient(typeSortieId))
        return;
    auto *s = new TSortieEleve;
    // WriteItem takes the pupil from the item, so it must be filled here.
    s->ELEVE_ID = m_eleveId;
    s->TYPE_SORTIE_ID = typeSortieId;
    Add(s);
}

// Does nothing when the pupil does not have that kind.
void TSortiesEleve::Retire(int typeSortieId)
{
    for (int i = 0; i < Count(); ++i) {
        TSortieEleve *s = GetItem(i);
        if (s->TYPE_SORTIE_ID != typeSortieId)
            continue;
        if (s->Id == -1) {
            // Never written: nothing to delete, only to forget.
            Remove(s);
            // Freed only after it has left the list, which would otherwise hold a dangling
            // pointer.
            delete s;
        } else {
            Delete(s);
        }
        // The list has just changed, so going on with the same index could skip an item; one match
        // is enough.
        return;
    }
}

// Joins one column of the pupil's kinds, in the order of his items rather than by label. Codes
// "A", blank and "C" give "A - C"; a kind no longer in the table is passed over like a blank one.
QString TSortiesEleve::Joint(const char *colonne, const QString &separateur) const
{
    // The kinds are read afresh: another window may have renamed one.
    QHash<int, QString> valeurs;
    TQueryInternal q;
    q.SetRequestLive(false);
    // A column name cannot be a bound parameter, so it goes into the text itself; both callers
    // pass a literal.
    q.SQL().Add(QStringLiteral("SELECT TYPE_SORTIE_ID, %1 FROM TYPE_SORTIE").arg(QLatin1String(colonne)));
    q.Open();
    while (!q.Eof()) {
        // Fields counts from 0, so 1 is the requested column whatever its name.
        valeurs.insert(q.FieldByName(QStringLiteral("TYPE_SORTIE_ID")).AsInteger(),
                       q.Fields(1).AsString().trimmed());
        q.Next();
    }
    QStringList parts;
    for (int i = 0; i < Count(); ++i) {
        const auto it = valeurs.constFind(GetItem(i)->TYPE_SORTIE_ID);
        if (it != valeurs.constEnd() && !it->isEmpty())
            parts << *it;
    }
    // The fixed wording covers a pupil without exits as well as one whose kinds all gave a blank.
    return parts.isEmpty() ? QStringLiteral("Sortie particulière") : parts.join(separateur);
}

QString TSortiesEleve::GetCodesSortie() const
{
    return Joint("CODE_SORTIE", QStringLiteral(" - "));
}

QString TSortiesEleve::GetLibellesSortie() const
{
    return Joint("LIBELLE", QStringLiteral(" | "));
}
