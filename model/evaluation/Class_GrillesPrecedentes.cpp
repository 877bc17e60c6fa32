/*
 * Maps a class and grid code, within one school year, to the class and grid they follow on from,
 * and lets a grid reach its predecessor's subjects. TGrille asks the school's list for the two
 * previous codes, then builds the subject list from them for the year before. An empty code means
 * no predecessor along the whole path.
 */
#include "model/evaluation/Class_GrillesPrecedentes.h"

#include "core/SqlValues.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"

#include <memory>

TGrillesPrecedentes::TGrillesPrecedentes(int annee) : Annee(annee)
{
    // Annee is initialised before this call because SetSQL binds it to the query.
    Load();
}

void TGrillesPrecedentes::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM GRILLE_PRECEDENTE WHERE ANNEE = :iAnnee ORDER BY GRILLE_PRECEDENTE_ID");
    KeyField = QStringLiteral("GRILLE_PRECEDENTE_ID");
    CounterName = QStringLiteral("GRILLE_PRECEDENTE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
}

void TGrillesPrecedentes::LoadItems()
{
    while (!Query->Eof()) {
        auto *g = new TGrillePrecedente;
        Items.append(g);
        g->Id = Query->FieldByName(KeyField).AsInteger();
        g->CodeClasse = Query->FieldByName(QStringLiteral("CODE_CLASSE")).AsString();
        g->CodeGrille = Query->FieldByName(QStringLiteral("CODE_GRILLE")).AsString();
        g->CodeClassePrec = Query->FieldByName(QStringLiteral("CODE_CLASSE_PREC")).AsString();
        g->CodeGrillePrec = Query->FieldByName(QStringLiteral("CODE_GRILLE_PREC")).AsString();
        Query->Next();
    }
}

void TGrillesPrecedentes::WriteItem(int index)
{
    const TGrillePrecedente *g = GetItem(index);
    // The year comes from the list, not the item, so a row written here belongs to the year that
    // SetSQL selects.
    Query->FieldByName(QStringLiteral("ANNEE")).SetAsInteger(Annee);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_CLASSE")), g->CodeClasse);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_GRILLE")), g->CodeGrille);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_CLASSE_PREC")), g->CodeClassePrec);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_GRILLE_PREC")), g->CodeGrillePrec);
}

TGrillePrecedente *TGrillesPrecedentes::Find(const QString &codeClasse, const QString &codeGrille) const
{
    // Both codes must match exactly. Should a pair occur twice, the first in list order wins,
    // which among loaded rows is the lowest GRILLE_PRECEDENTE_ID.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->CodeClasse == codeClasse && GetItem(i)->CodeGrille == codeGrille)
            return GetItem(i);
    return nullptr;
}

void TGrillesPrecedentes::GetGrillePrecedente(const QString &codeClasse, const QString &codeGrille,
                                              QString &codeGrillePrec) const
{
    // Without a match the caller's string is left as it was, so the caller chooses the default by
    // what it passes in.
    if (const TGrillePrecedente *g = Find(codeClasse, codeGrille))
        codeGrillePrec = g->CodeGrillePrec;
}

void TGrillesPrecedentes::GetClassePrecedente(const QString &codeClasse, const QString &codeGrille,
                                              QString &codeClassePrec) const
{
    if (const TGrillePrecedente *g = Find(codeClasse, codeGrille))
        codeClassePrec = g->CodeClassePrec;
}

TGrillesPrecedentes *TEcole::GetGrillesPrecedentes()
{
    return Cache(TCacheEcole::GrillesPrecedentes).GetOrCreate<TGrillesPrecedentes>([this] {
        return std::make_unique<TGrillesPrecedentes>(AnneeScolaire);
    });
}

QString TGrille::GetClasseCodePrecedent()
{
    // Starts empty and stays so when the grid has no school or no row matches;
    // GetMatieresClassePrecedentes relies on this.
    QString code;
    if (Ecole)
        Ecole->GetGrillesPrecedentes()->GetClassePrecedente(ClasseCode, GrilleCode, code);
    return code;
}

QString TGrille::GetGrilleCodePrecedent()
{
    QString code;
    if (Ecole)
        Ecole->GetGrillesPrecedentes()->GetGrillePrecedente(ClasseCode, GrilleCode, code);
    return code;
}

TMatieresClasse *TGrille::GetMatieresClassePrecedentes()
{
    // Tested before anything else, since the factory below dereferences Ecole for the year, the
    // subjects and the teachers.
    if (!Ecole)
        return nullptr;
    const QString classe = GetClasseCodePrecedent();
    const QString grille = GetGrilleCodePrecedent();
    // A grid without predecessor has no subjects of the year before.
    if (classe.isEmpty() || grille.isEmpty())
        return nullptr;
    // The predecessor is looked up in the current year's list, but its subjects are read one year
    // back: with AnneeScolaire 2024 the list is built for 2023. A grid without predecessor
    // returned earlier and leaves the slot untouched, so its codes are looked up again at the next
    // call.
    return Cache.Slot(TCacheGrille::MatieresClassePrecedentes).GetOrCreate<TMatieresClasse>([this, classe, grille] {
        return std::make_unique<TMatieresClasse>(classe, grille, Ecole->AnneeScolaire - 1, Ecole->GetMatieres(),
                                                 Ecole->GetProfesseurs());
    });
}
