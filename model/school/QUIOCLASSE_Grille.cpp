/*
 * Keeps the school's grids, each known by its class code and grid code together, so that a pair
 * has one shared object. TGrilles owns the grids in a list and finds them through a map on both
 * codes, and a new grid receives its Ecole pointer there, not in its constructor. TGrille answers
 * questions about level and teaching type from a class the school finds for its codes, giving 0 or
 * an empty text when there is none.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/base/DateRoutines.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/student/Class_Eleve.h"

TGrille::TGrille(const QString &classeCode, const QString &grilleCode)
    : ClasseCode(classeCode), GrilleCode(grilleCode)
{
}

TMatieresClasse *TGrille::GetMatieresClasse()
{
    if (!Ecole)
        return nullptr;
    return Cache.Slot(TCacheGrille::MatieresClasse).GetOrCreate<TMatieresClasse>([this] {
        return std::make_unique<TMatieresClasse>(ClasseCode, GrilleCode, Ecole->AnneeScolaire,
                                                 Ecole->GetMatieres(), Ecole->GetProfesseurs());
    });
}

void TGrille::ReleaseMatieresClassePrecedentes()
{
    Cache.Release(TCacheGrille::MatieresClassePrecedentes);
}

TClasse *TGrille::PremiereClasse() const
{
    return Ecole ? Ecole->GetClasseByGrille(ClasseCode, GrilleCode) : nullptr;
}

int TGrille::GetNiveau() const
{
    const TClasse *c = PremiereClasse();
    return c ? c->Niveau : 0;
}

int TGrille::GetTypeEnseignement() const
{
    const TClasse *c = PremiereClasse();
    return c ? c->TypeEnseignement : 0;
}

QString TGrille::GetLibelleOfficiel() const
{
    const TClasse *c = PremiereClasse();
    return c ? c->GetLibelleOfficiel() : QString();
}

QString TGrille::GetNiveauEnLettres() const
{
    return OrdinalWordFeminine(GetNiveau());
}

TGrilles::TGrilles(TEcole *ecole) : Ecole(ecole) {}

// The separator keeps pairs apart: without it "1A" with "B" and "1" with "AB" would both give
// "1AB".
QString TGrilles::Cle(const QString &classeCode, const QString &grilleCode)
{
    return classeCode + QChar(0x1F) + grilleCode;
}

TGrille *TGrilles::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_grilles[index].get() : nullptr;
}

TGrille *TGrilles::GetGrille(const QString &classeCode, const QString &grilleCode) const
{
    return m_parCodes.value(Cle(classeCode, grilleCode), nullptr);
}

TGrille *TGrilles::GetOrCreateGrille(const QString &classeCode, const QString &grilleCode)
{
    if (TGrille *g = GetGrille(classeCode, grilleCode))
        return g;
    m_grilles.push_back(std::make_unique<TGrille>(classeCode, grilleCode));
    TGrille *g = m_grilles.back().get();
    g->Ecole = Ecole;
    // The map holds plain pointers. They stay valid while the list grows, since the vector moves
    // the unique_ptrs and not the grids themselves.
    m_parCodes.insert(Cle(classeCode, grilleCode), g);
    return g;
}

void TGrilles::ReleaseMatieresClasse()
{
    if (Ecole)
        Ecole->LibereGroupesClasses();
    for (const auto &g : m_grilles)
        g->Cache.Release(TCacheGrille::MatieresClasse);
}

TGrille *TEleve::GetGrille()
{
    if (!Grille && Ecole)
        Grille = Ecole->Grilles->GetOrCreateGrille(CLASSE_CODE, GRILLE_CODE);
    return Grille;
}
