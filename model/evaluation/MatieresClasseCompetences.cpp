#include "model/evaluation/MatieresClasseCompetences.h"

#include "model/school/QUIOCLASSE.h"

TMatiereClasseCompetences *TMatiereClasse::GetCompetences()
{
    if (!m_competences)
        m_competences = std::make_unique<TMatiereClasseCompetences>(this);
    return m_competences.get();
}

TMatiereClasseCompetencesPIA *TMatiereClasse::GetCompetencesPIA()
{
    if (!m_competencesPIA)
        m_competencesPIA = std::make_unique<TMatiereClasseCompetencesPIA>(this);
    return m_competencesPIA.get();
}

template <class TItem, class TComp, class EExist>
TCompetencesAttribuees<TItem, TComp, EExist>::TCompetencesAttribuees(TMatiereClasse *matiereClasse,
                                                                     const Table &table)
    : MatiereClasse(matiereClasse), m_table(table)
{
    ReloadOnRefresh = true;
}

template <class TItem, class TComp, class EExist> void TCompetencesAttribuees<TItem, TComp, EExist>::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM ") + QString::fromLatin1(m_table.table) +
                QStringLiteral("  WHERE MATIERESCLASSE_ID = ") + QString::number(MatiereClasse->Id) +
                QStringLiteral(" ORDER BY POS");
    KeyField = QString::fromLatin1(m_table.key);
    CounterName = QString::fromLatin1(m_table.counter);
}

template <class TItem, class TComp, class EExist>
void TCompetencesAttribuees<TItem, TComp, EExist>::LoadItems()
{
    while (!Query->Eof()) {
        auto *item = new TItem;
        Items.append(item);
        item->Id = Query->FieldByName(KeyField).AsInteger();
        item->COMPETENCE_ID = Query->FieldByName(QStringLiteral("COMPETENCE_ID")).AsInteger();
        item->Competence = Lookup(item->COMPETENCE_ID);
        item->POS = Query->FieldByName(QStringLiteral("POS")).AsInteger();
        Query->Next();
    }
}

template <class TItem, class TComp, class EExist>
void TCompetencesAttribuees<TItem, TComp, EExist>::WriteItem(int index)
{
    const TItem *item = GetItem(index);
    Query->FieldByName(QStringLiteral("COMPETENCE_ID"))
        .SetAsInteger(item->Competence ? item->Competence->Id : item->COMPETENCE_ID);
    Query->FieldByName(QStringLiteral("MATIERESCLASSE_ID")).SetAsInteger(MatiereClasse->Id);
    Query->FieldByName(QStringLiteral("POS")).SetAsInteger(item->POS);
}

template <class TItem, class TComp, class EExist>
TItem *TCompetencesAttribuees<TItem, TComp, EExist>::Add(TItem *item)
{
    m_retires.Reprend(item);
    TDistributor::Add(item);
    return item;
}

template <class TItem, class TComp, class EExist>
int TCompetencesAttribuees<TItem, TComp, EExist>::IndexOf(const TComp *competence) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Competence == competence)
            return i;
    return -1;
}

template <class TItem, class TComp, class EExist>
bool TCompetencesAttribuees<TItem, TComp, EExist>::Contains(const TComp *competence) const
{
    return IndexOf(competence) >= 0;
}

template <class TItem, class TComp, class EExist>
TItem *TCompetencesAttribuees<TItem, TComp, EExist>::AddCompetence(TComp *competence, int position)
{
    if (Contains(competence))
        throw EExist(QStringLiteral("Cette compétence est déjà attribuée"));
    auto *item = new TItem;
    item->Competence = competence;
    item->COMPETENCE_ID = competence ? competence->Id : -1;
    item->POS = position;
    TDistributor::Add(item);
    return item;
}

template <class TItem, class TComp, class EExist>
void TCompetencesAttribuees<TItem, TComp, EExist>::RemoveCompetence(const TComp *competence)
{
    const int i = IndexOf(competence);
    if (i >= 0)
        DeleteEtGarde(*this, GetItem(i), &m_retires);
}

template <class TItem, class TComp, class EExist>
TComp *TCompetencesAttribuees<TItem, TComp, EExist>::GetCompetence(int index) const
{
    return index >= 0 && index < Count() ? GetItem(index)->Competence : nullptr;
}

template <class TItem, class TComp, class EExist>
int TCompetencesAttribuees<TItem, TComp, EExist>::GetPosition(const TComp *competence) const
{
    const int i = IndexOf(competence);
    return i < 0 ? -1 : GetItem(i)->POS;
}

template <class TItem, class TComp, class EExist>
void TCompetencesAttribuees<TItem, TComp, EExist>::Renumeroter()
{
    for (int i = 0; i < Count(); ++i) {
        GetItem(i)->POS = i + 1;
        TDistributor::Add(GetItem(i));
    }
}

template <class TItem, class TComp, class EExist>
void TCompetencesAttribuees<TItem, TComp, EExist>::Deplace(const TComp *competence, int step)
{
    const int from = IndexOf(competence);
    const int to = from + step;
    if (from < 0 || to < 0 || to >= Count())
        return;
    Items.move(from, to);
    Renumeroter();
}

template <class TItem, class TComp, class EExist>
void TCompetencesAttribuees<TItem, TComp, EExist>::MoveUp(const TComp *competence)
{
    Deplace(competence, -1);
}

template <class TItem, class TComp, class EExist>
void TCompetencesAttribuees<TItem, TComp, EExist>::MoveDown(const TComp *competence)
{
    Deplace(competence, 1);
}

template <class TItem, class TComp, class EExist> bool TCompetencesAttribuees<TItem, TComp, EExist>::Save()
{
    // Before the deletions, which run first, and refused as itself.
    if (IsModified())
        ExigeDroit(*DroitEcriture());
    return SaveDansTransaction(*this);
}

template class TCompetencesAttribuees<TMatiereClasseCompetence, TCompetence, EMatiereClasseCompetenceExist>;
template class TCompetencesAttribuees<TMatiereClasseCompetencePIA, TCompetencePIA,
                                      EMatiereClasseCompetencePIAExist>;

TMatiereClasseCompetences::TMatiereClasseCompetences(TMatiereClasse *matiereClasse)
    : TCompetencesAttribuees(matiereClasse, {"MATIERES_CLASSES_COMPETENCES", "MATIERESCLASSECOMPETENCE_ID",
                                             "MATIERESCLASSESCOMPETENCE"})
{
    Load();
}

TCompetence *TMatiereClasseCompetences::Lookup(int id) const
{
    const TCompetences *catalogue = MatiereClasse->Owner ? MatiereClasse->Owner->Competences : nullptr;
    return catalogue ? catalogue->FindById(id) : nullptr;
}

TMatiereClasseCompetencesPIA::TMatiereClasseCompetencesPIA(TMatiereClasse *matiereClasse)
    : TCompetencesAttribuees(matiereClasse, {"MATIERES_CLASSES_COMPET_PIA", "MATIERES_CLASSES_COMPET_PIA_ID",
                                             "MATIERES_CLASSES_COMPET_PIA"})
{
    Load();
}

TCompetencePIA *TMatiereClasseCompetencesPIA::Lookup(int id) const
{
    const TCompetencesPIA *catalogue = MatiereClasse->Owner ? MatiereClasse->Owner->CompetencesPIA : nullptr;
    return catalogue ? catalogue->FindById(id) : nullptr;
}

// ---------------------------------------------------------------- year caches

TCompetences *TEcole::GetCompetences()
{
    if (!Competences)
        Competences = std::make_unique<TCompetences>();
    return Competences.get();
}

TCompetencesPIA *TEcole::GetCompetencesPIA()
{
    if (!CompetencesPIA)
        CompetencesPIA = std::make_unique<TCompetencesPIA>();
    return CompetencesPIA.get();
}
