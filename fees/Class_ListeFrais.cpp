/*
 * Loads and saves the legacy fees together with the classes or years of study each one applies to.
 * Each fee owns a collection of attributions, which points back to the fee to obtain its
 * identifier. That link sets the order of work: a new fee is saved before its attributions, while
 * on deletion the attribution rows go first and the fee is handed to the base class afterwards.
 * Loading likewise fills the fees first, then runs one attribution query for each.
 */
#include "fees/Class_ListeFrais.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"

// The order must follow the kListeFrais constants: index 1 gives "année". An index outside 0 to 2
// has no label here, and the plural list must be kept in step.
const QStringList LibellesTypeListeFrais = {QStringLiteral("école"), QStringLiteral("année"),
                                            QStringLiteral("classe")};
const QStringList LibellesTypeListeFraisPluriel = {QStringLiteral("écoles"), QStringLiteral("années"),
                                                   QStringLiteral("classes")};

// ---- TFraisAttributions ----------------------------------------------------

TFraisAttributions::TFraisAttributions(TFraisAncien *owner) : m_owner(owner)
{
    // m_owner is already set by the initialiser list, as SetSQL reads its identifier.
    Load();
}

void TFraisAttributions::SetSQL()
{
    // The owner's identifier at creation: -1 for a fee not saved yet, which
    // selects nothing.
    SelectSQL = QStringLiteral(
        "SELECT * FROM LISTE_FRAIS_ATTRIBUTION WHERE LISTEFRAIS_ID = :iFrais ORDER BY LISTEFRAISATTRIBUTION_ID");
    KeyField = QStringLiteral("LISTEFRAISATTRIBUTION_ID");
    CounterName = QStringLiteral("LISTEFRAISATTRIBUTION");
    Query->SQL().SetText(SelectSQL);
    // A null owner is treated like an unsaved fee.
    Query->ParamByName(QStringLiteral("iFrais")).SetAsInteger(m_owner ? m_owner->Id : -1);
}

// LISTEFRAIS_ID is not read back: the filter already ties each row to m_owner.
void TFraisAttributions::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *a = new TFraisAttribution;
        Items.append(a);
        a->Id = q.FieldByName(QStringLiteral("LISTEFRAISATTRIBUTION_ID")).AsInteger();
        a->Owner = m_owner;
        a->CODE_CLASSE = q.FieldByName(QStringLiteral("CODE_CLASSE")).AsString();
        a->SOUS_CLASSE = q.FieldByName(QStringLiteral("SOUS_CLASSE")).AsString();
        a->ANNEE = q.FieldByName(QStringLiteral("ANNEE")).AsInteger();
    }
}

void TFraisAttributions::WriteItem(int index)
{
    const TFraisAttribution *a = GetItem(index);
    TQuery &q = *Query;
    // The owner's identifier now, not at creation: a new fee has one only
    // once the list is saved.
    q.FieldByName(QStringLiteral("LISTEFRAIS_ID")).SetAsInteger(m_owner ? m_owner->Id : -1);
    // Both class codes and the year are written whatever the fee's scope, so an unused one is
    // stored with the value it holds in the object.
    SetFieldText(q.FieldByName(QStringLiteral("CODE_CLASSE")), a->CODE_CLASSE);
    SetFieldText(q.FieldByName(QStringLiteral("SOUS_CLASSE")), a->SOUS_CLASSE);
    q.FieldByName(QStringLiteral("ANNEE")).SetAsInteger(a->ANNEE);
}

// Overwrites any Owner set before, so an attribution always points to the fee of the collection it
// was added to.
TFraisAttribution *TFraisAttributions::Add(TFraisAttribution *attribution)
{
    attribution->Owner = m_owner;
    TDistributor::Add(attribution);
    return attribution;
}

// Both codes must match on the same attribution. The first match in list order is returned, which
// for loaded rows is the one with the lowest identifier.
TFraisAttribution *TFraisAttributions::FindByClass(const QString &classeCode, const QString &sousClasse) const
{
    for (int i = 0; i < Count(); ++i) {
        TFraisAttribution *a = GetItem(i);
        if (a->CODE_CLASSE == classeCode && a->SOUS_CLASSE == sousClasse)
            return a;
    }
    return nullptr;
}

bool TFraisAttributions::ExistsClass(const QString &classeCode, const QString &sousClasse) const
{
    return FindByClass(classeCode, sousClasse) != nullptr;
}

// ANNEE is 0 on an attribution that was given no year, so searching for 0 finds the first of
// those.
TFraisAttribution *TFraisAttributions::FindByAnnee(int annee) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ANNEE == annee)
            return GetItem(i);
    return nullptr;
}

// ---- TFraisAncien ----------------------------------------------------------

TFraisAncien::TFraisAncien() = default;
TFraisAncien::~TFraisAncien() = default;

// The previous collection is freed here, so pointers obtained earlier from Attributions, or to its
// items, must not be used afterwards.
void TFraisAncien::SetAttributions(std::unique_ptr<TFraisAttributions> attributions)
{
    m_attributions = std::move(attributions);
}

// ---- TListeFrais -----------------------------------------------------------

TListeFrais::TListeFrais()
{
    Load();
}

void TListeFrais::SetSQL()
{
    // The identifier keeps the order the same on every server.
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_FRAIS ORDER BY LISTEFRAIS_ID");
    KeyField = QStringLiteral("LISTEFRAIS_ID");
    CounterName = QStringLiteral("LISTEFRAIS");
}

// Costs one query for the list and one more per fee: 20 fees make 21 queries.
void TListeFrais::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *f = new TFraisAncien;
        Items.append(f);
        f->Id = q.FieldByName(QStringLiteral("LISTEFRAIS_ID")).AsInteger();
        f->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        f->FLG_RECURENT = FlagIsOne(q.FieldByName(QStringLiteral("FLG_RECURENT")));
        // A NULL cost is read as zero.
        const TField &cout = q.FieldByName(QStringLiteral("COUT"));
        f->COUT = cout.IsNull() ? Currency() : cout.AsCurrency();
        f->TYPE_FRAIS = q.FieldByName(QStringLiteral("TYPE_FRAIS")).AsInteger();
    }
    // Read once the list's own rows are all in: each fee's attributions
    // are a query of their own.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->SetAttributions(std::make_unique<TFraisAttributions>(GetItem(i)));
}

// Only the fee's own columns are written. Its attributions are a separate collection with a Save
// of its own.
void TListeFrais::WriteItem(int index)
{
    const TFraisAncien *f = GetItem(index);
    TQuery &q = *Query;
    SetFieldText(q.FieldByName(QStringLiteral("LIBELLE")), f->LIBELLE);
    q.FieldByName(QStringLiteral("TYPE_FRAIS")).SetAsInteger(f->TYPE_FRAIS);
    q.FieldByName(QStringLiteral("COUT")).SetAsCurrency(f->COUT);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_RECURENT")), f->FLG_RECURENT);
}

TFraisAncien *TListeFrais::FindById(int id) const
{
    return FindItemById<TFraisAncien>(Items, id);
}

TFraisAncien *TListeFrais::Add(TFraisAncien *frais)
{
    // Comes before the test on State, because this call is what can make the fee new. The
    // collection then built for an unsaved fee starts empty.
    TDistributor::Add(frais);
    // A fee that came with attributions of its own keeps them.
    if (frais->State == osNew && !frais->Attributions())
        frais->SetAttributions(std::make_unique<TFraisAttributions>(frais));
    return frais;
}

// A fee that is not in this list is ignored, without checking the right.
void TListeFrais::Delete(TFraisAncien *frais)
{
    if (!Items.contains(frais))
        return;
    // Checked before the attributions are marked: a refusal leaves them held.
    ExigeDroit(kDroitListeFrais);
    // The attributions go at once, whether or not the list is saved later:
    // no attribution row may outlive its fee.
    if (TFraisAttributions *attributions = frais->Attributions()) {
        // Runs from the end so that an item leaving the list does not shift those still to be
        // visited.
        for (int i = attributions->Count() - 1; i >= 0; --i)
            attributions->Delete(attributions->GetItem(i));
        // If this raises, the fee itself has not yet been marked for deletion.
        attributions->Save();
    }
    TDistributor::Delete(frais);
}
