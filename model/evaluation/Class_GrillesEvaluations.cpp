/*
 * Loads the whole TC_GRILLE_EVALUATION table once at construction and answers questions per
 * subject by scanning the items in memory. Both queries compare the subject code exactly, so case
 * and leading zeros count. TEcole hands the list out through one of its cache slots.
 */
#include "model/evaluation/Class_GrillesEvaluations.h"

#include "model/school/QUIOCLASSE.h"

#include <memory>

TGrillesEvaluations::TGrillesEvaluations() : TDistributor(true)
{
    // SetSQL and LoadItems are virtual: called from this constructor they resolve to this class's
    // versions, which a call from the base constructor would not reach.
    Load();
}

void TGrillesEvaluations::SetSQL()
{
    // Only NUMERO_UNITE orders the rows; units sharing a number come in whatever order the
    // database returns them.
    SelectSQL = QStringLiteral("SELECT TC_GRILLE_EVALUATION_ID, CODE_MATIERE, NIVEAU, NUMERO_UNITE, CODE_UNITE, "
                               "LIBELLE_UNITE, ATTENDU_GENERIQUE FROM TC_GRILLE_EVALUATION order by NUMERO_UNITE");
    KeyField = QStringLiteral("TC_GRILLE_EVALUATION_ID");
}

void TGrillesEvaluations::LoadItems()
{
    while (!Query->Eof()) {
        auto *u = new TGrilleEvaluation;
        Items.append(u);
        u->Id = Query->FieldByName(KeyField).AsInteger();
        u->CodeMatiere = Query->FieldByName(QStringLiteral("CODE_MATIERE")).AsString();
        u->Niveau = Query->FieldByName(QStringLiteral("NIVEAU")).AsInteger();
        u->NumeroUnite = Query->FieldByName(QStringLiteral("NUMERO_UNITE")).AsInteger();
        u->CodeUnite = Query->FieldByName(QStringLiteral("CODE_UNITE")).AsString();
        u->LibelleUnite = Query->FieldByName(QStringLiteral("LIBELLE_UNITE")).AsString();
        u->AttenduGenerique = Query->FieldByName(QStringLiteral("ATTENDU_GENERIQUE")).AsString();
        Query->Next();
    }
}

void TGrillesEvaluations::WriteItem(int) {}

int TGrillesEvaluations::CompteParMatiere(const QString &codeMatiere) const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        n += GetItem(i)->CodeMatiere == codeMatiere ? 1 : 0;
    return n;
}

int TGrillesEvaluations::ListeParMatiere(const QString &codeMatiere, QList<TGrilleEvaluation *> &liste) const
{
    // Cleared first, so an unknown subject gives an empty list and 0. The list receives the
    // collection's own pointers, not copies.
    liste.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->CodeMatiere == codeMatiere)
            liste << GetItem(i);
    return static_cast<int>(liste.size());
}

TGrillesEvaluations *TEcole::GetGrillesEvaluations()
{
    return Cache(TCacheEcole::GrillesEvaluations).GetOrCreate<TGrillesEvaluations>([] {
        return std::make_unique<TGrillesEvaluations>();
    });
}
