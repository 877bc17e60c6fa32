/*
 * Keeps the catalogue of meal types in memory and maps the rows of REPAS_TYPE to objects and back.
 * LoadItems and WriteItem walk the same three column tables, so a column entered there is both
 * read and written. The constructor loads at once; the lookups, counts and sums then scan the
 * loaded list. Changed items go back through Add, which refuses a label another item carries, and
 * Save follows. The school object hands out one cached catalogue.
 */
#include "meals/Class_TypesRepas.h"

#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "model/school/QUIOCLASSE.h"

#include <array>

namespace {

// An empty text is stored as NULL, as the row comes back from the server:
// the cursor then holds what the table holds, and a later update of the row
// finds it.
void TypesRepasTexte(TField &field, const QString &text)
{
    // The field is cleared rather than given an empty text; SumMontants and the labels never pass
    // here, WriteItem does for CODE.
    if (text.isEmpty())
        field.Clear();
    else
        field.SetAsString(text);
}

// Codes count from 1 and the list from 0: code 2 reads index 1, so the meal kinds give "Sandwich".
QString TypesRepasLabelAt(const std::initializer_list<const char *> &labels, int code)
{
    // Tested before the list is indexed, since a code read from a row may lie outside it.
    if (code < 1 || code > static_cast<int>(labels.size()))
        return {};
    // The labels hold accents, as in "Crudité", so the bytes are decoded as UTF-8.
    return QString::fromUtf8(labels.begin()[code - 1]);
}

// The money columns of a catalogue item, by category 0 to 6.
std::array<Currency TTypeRepas::*, 7> TypesRepasPrixColonnes()
{
    return {&TTypeRepas::MONTANT, &TTypeRepas::TARIF_1, &TTypeRepas::TARIF_2, &TTypeRepas::TARIF_3,
            &TTypeRepas::TARIF_4, &TTypeRepas::TARIF_5, &TTypeRepas::TARIF_6};
}

// The integer columns, in the table's order.
const TMemberColumn<TTypeRepas, int> kTypesRepasEntiers[] = {
    {"TYPE_FAMILLE", &TTypeRepas::TYPE_FAMILLE},       {"JOUR_EXCLUSIF", &TTypeRepas::JOUR_EXCLUSIF},
    {"JOUR_EXCLUSIF_2", &TTypeRepas::JOUR_EXCLUSIF_2}, {"JOUR_EXCLUSIF_3", &TTypeRepas::JOUR_EXCLUSIF_3},
    {"JOUR_EXCLUSIF_4", &TTypeRepas::JOUR_EXCLUSIF_4}, {"RESTO_ID_1", &TTypeRepas::RESTO_ID_1},
    {"RESTO_ID_2", &TTypeRepas::RESTO_ID_2},           {"RESTO_ID_3", &TTypeRepas::RESTO_ID_3},
    {"RESTO_ID_4", &TTypeRepas::RESTO_ID_4},
};

// Read with FlagIsOne and written with SetFlagOneOrZero, so these columns need no code of their
// own.
const TMemberColumn<TTypeRepas, bool> kTypesRepasFlags[] = {
    {"FLG_DEFAUT_SUPPLEMENT", &TTypeRepas::FLG_DEFAUT_SUPPLEMENT},
    {"FLG_INTERNE", &TTypeRepas::FLG_INTERNE},
    {"FLG_EXTERNE", &TTypeRepas::FLG_EXTERNE},
    {"FLG_PERSONNEL", &TTypeRepas::FLG_PERSONNEL},
    {"FLG_FACTURER", &TTypeRepas::FLG_FACTURER},
    {"FLG_VISITEUR", &TTypeRepas::FLG_VISITEUR},
    {"FLG_RESERVATION", &TTypeRepas::FLG_RESERVATION},
    {"FLG_RESTO", &TTypeRepas::FLG_RESTO},
    {"FLG_OBSOLETE", &TTypeRepas::FLG_OBSOLETE},
    {"FLG_CPAS", &TTypeRepas::FLG_CPAS},
    {"FLG_REPAS_CLASSE", &TTypeRepas::FLG_REPAS_CLASSE},
    {"FLG_LIMITATION", &TTypeRepas::FLG_LIMITATION},
};

// Entry i names the column of member i in TypesRepasPrixColonnes. The two lists must keep the same
// order and length, or a price lands in another tariff.
const char *const kTypesRepasPrixNoms[] = {"MONTANT", "TARIF_1", "TARIF_2", "TARIF_3",
                                           "TARIF_4", "TARIF_5", "TARIF_6"};

} // namespace

QString TypeRepasLabel(int typeRepas)
{
    return TypesRepasLabelAt(
        {"Repas", "Sandwich", "Autre", "Boisson", "Confiserie", "Patisserie", "Fruit", "Produit laitier"},
        typeRepas);
}

QString TypeSupplementLabel(int typeSupplement)
{
    return TypesRepasLabelAt({"Crudité", "Sauce", "Autre1", "Autre2", "Autre3"}, typeSupplement);
}

QString CategorieTarifLabel(int categorie)
{
    return TypesRepasLabelAt(
        {"Maternelle", "Primaire", "Secondaire", "Personnel", "Visiteur", "Personnel (2e tarif)"}, categorie);
}

// With days 2, 0, 5, 0, weekday 5 matches the third slot and gives true, while weekday 3 matches
// none and gives false because a day was set.
bool TTypeRepas::IsDisponibleJour(int jourSemaine) const
{
    const int jours[] = {JOUR_EXCLUSIF, JOUR_EXCLUSIF_2, JOUR_EXCLUSIF_3, JOUR_EXCLUSIF_4};
    bool aucun = true;
    for (int jour : jours) {
        // A zero is an empty slot, wherever it stands among the four; it must not clear aucun, or
        // an item without days would never be offered.
        if (jour == 0)
            continue;
        aucun = false;
        if (jour == jourSemaine)
            return true;
    }
    return aucun;
}

// Category 5 gives the visitors' tariff: the catalogue keeps and edits it,
// so a caller that names the category gets its price rather than a free meal.
Currency GetTarifRepas(const TTypeRepas *type, int categorie)
{
    // The range test also guards the array below, which has seven entries.
    if (!type || categorie < 0 || categorie > 6)
        return {};
    return type->*TypesRepasPrixColonnes()[static_cast<std::size_t>(categorie)];
}

TTypesRepas::TTypesRepas(TDatabase *db) : TDistributor(false, db)
{
    // Virtual calls made by Load from here reach this class's overrides, even while a derived
    // class is being built.
    Load();
}

// The order matters beyond display: GetDefaultSupplement and GetFirstReservable return the first
// match in it.
void TTypesRepas::SetSQL()
{
    // The identifier last keeps the order the same on every server.
    SelectSQL =
        QStringLiteral("SELECT * FROM REPAS_TYPE ORDER BY TYPE_REPAS, TYPE_SUPPLEMENT, REPAS_TYPE_ID");
    KeyField = QStringLiteral("REPAS_TYPE_ID");
    CounterName = QStringLiteral("REPAS_TYPE");
}

void TTypesRepas::LoadItems()
{
    TQuery &q = *Query;
    const auto prix = TypesRepasPrixColonnes();
    for (; !q.Eof(); q.Next()) {
        auto *t = new TTypeRepas;
        // Appended before it is filled, so the list already holds the item if reading a field
        // throws.
        Items.append(t);
        t->Id = q.FieldByName(QStringLiteral("REPAS_TYPE_ID")).AsInteger();
        t->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        t->CODE = q.FieldByName(QStringLiteral("CODE")).AsString();
        // Narrowed to eight bits, as is the supplement kind: codes must stay within 0 to 255,
        // since 257 would read as 1.
        t->TYPE_REPAS = static_cast<std::uint8_t>(q.FieldByName(QStringLiteral("TYPE_REPAS")).AsInteger());
        t->TYPE_SUPPLEMENT =
            static_cast<std::uint8_t>(q.FieldByName(QStringLiteral("TYPE_SUPPLEMENT")).AsInteger());
        for (std::size_t i = 0; i < prix.size(); ++i) {
            const TField &f = q.FieldByName(QLatin1String(kTypesRepasPrixNoms[i]));
            // A NULL price becomes zero in memory, and WriteItem then writes an amount in its
            // place.
            t->*prix[i] = f.IsNull() ? Currency() : f.AsCurrency();
        }
        for (const auto &c : kTypesRepasEntiers)
            t->*c.member = q.FieldByName(QLatin1String(c.name)).AsInteger();
        for (const auto &c : kTypesRepasFlags)
            t->*c.member = FlagIsOne(q.FieldByName(QLatin1String(c.name)));
    }
}

// Fills the fields of the query's current row and does not post it. The identifier is not among
// the fields set.
void TTypesRepas::WriteItem(int index)
{
    const TTypeRepas *t = GetItem(index);
    TQuery &q = *Query;
    const auto prix = TypesRepasPrixColonnes();
    q.FieldByName(QStringLiteral("LIBELLE")).SetAsString(t->LIBELLE);
    TypesRepasTexte(q.FieldByName(QStringLiteral("CODE")), t->CODE);
    q.FieldByName(QStringLiteral("TYPE_REPAS")).SetAsInteger(t->TYPE_REPAS);
    q.FieldByName(QStringLiteral("TYPE_SUPPLEMENT")).SetAsInteger(t->TYPE_SUPPLEMENT);
    for (std::size_t i = 0; i < prix.size(); ++i)
        q.FieldByName(QLatin1String(kTypesRepasPrixNoms[i])).SetAsCurrency(t->*prix[i]);
    for (const auto &c : kTypesRepasEntiers)
        q.FieldByName(QLatin1String(c.name)).SetAsInteger(t->*c.member);
    for (const auto &c : kTypesRepasFlags)
        SetFlagOneOrZero(q.FieldByName(QLatin1String(c.name)), t->*c.member);
}

TTypeRepas *TTypesRepas::FindById(int id) const
{
    return FindItemById<TTypeRepas>(Items, id);
}

// The item itself is recognised by its address, so one already listed does not clash with itself,
// whereas a separate copy of it would. Case is ignored but blanks count.
bool TTypesRepas::LibelleExiste(const TTypeRepas *item) const
{
    const QString libelle = item->LIBELLE.toUpper();
    for (const TBaseObject *o : Items)
        if (o != item && static_cast<const TTypeRepas *>(o)->LIBELLE.toUpper() == libelle)
            return true;
    return false;
}

TTypeRepas *TTypesRepas::Add(TTypeRepas *item)
{
    // Checked before the base class sees the item, so a refusal leaves the list as it was.
    if (LibelleExiste(item))
        throw ELibelleExist();
    return static_cast<TTypeRepas *>(TDistributor::Add(item));
}

// An item of kind 3 changes no other item, yet Save still runs and gives the result.
bool TTypesRepas::ClearOtherDefaultSupplements(TTypeRepas *item)
{
    for (int kind : {1, 2}) {
        if (item->TYPE_SUPPLEMENT != kind)
            continue;
        for (int i = 0; i < Count(); ++i) {
            TTypeRepas *other = GetItem(i);
            if (other == item || other->TYPE_REPAS != kTypeRepasSandwich || other->TYPE_SUPPLEMENT != kind ||
                !other->FLG_DEFAUT_SUPPLEMENT)
                continue;
            other->FLG_DEFAUT_SUPPLEMENT = false;
            // Passes through the label check again: a label carried twice raises ELibelleExist
            // before Save is reached.
            Add(other);
        }
    }
    return Save();
}

// The supplement kind is not tested, so among loaded sandwich items a default of kind 1 comes
// before one of kind 2.
TTypeRepas *TTypesRepas::GetDefaultSupplement() const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FLG_DEFAUT_SUPPLEMENT)
            return GetItem(i);
    return nullptr;
}

TTypeRepas *TTypesRepas::GetFirstReservable() const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TYPE_REPAS != kTypeRepasSandwich && GetItem(i)->FLG_RESERVATION)
            return GetItem(i);
    return nullptr;
}

int TTypesRepas::CountReservableMeals() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        n += GetItem(i)->TYPE_REPAS == kTypeRepasRepas && GetItem(i)->FLG_RESERVATION;
    return n;
}

// Unlike CountReservableMeals, this count also leaves out obsolete items.
int TTypesRepas::CountReservableProducts() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        const TTypeRepas *t = GetItem(i);
        n += !t->IsPrincipal() && t->FLG_RESERVATION && !t->FLG_OBSOLETE;
    }
    return n;
}

QString TTypesRepas::GetLibelle(int id) const
{
    const TTypeRepas *t = FindById(id);
    return t ? t->LIBELLE : QString();
}

QString TTypesRepas::GetLibelleTarif(const TTypeRepas *item, Currency prix)
{
    if (GlobalParams.REGL_TARIF != 1)
        return item->LIBELLE;
    int trouvee = 0;
    int egales = 0;
    const Currency tarifs[] = {item->TARIF_1, item->TARIF_2, item->TARIF_3, item->TARIF_4};
    for (int c = 0; c < 4; ++c)
        if (tarifs[c] == prix) {
            ++egales;
            // Turns the index into a category number, as CategorieTarifLabel counts from 1.
            trouvee = c + 1;
        }
    if (egales != 1)
        return item->LIBELLE;
    return item->LIBELLE + QLatin1Char(' ') + CategorieTarifLabel(trouvee);
}

// A repeated identifier counts each time: "3", "3", "99" with item 3 at 2.50 and no item 99 gives
// 5.00. An empty text raises too.
Currency TTypesRepas::SumMontants(const QStringList &ids) const
{
    Currency total;
    for (const QString &text : ids) {
        bool ok = false;
        const int id = text.toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("« %1 » n'est pas un identifiant de repas valide.").arg(text));
        if (const TTypeRepas *t = FindById(id))
            total += t->MONTANT;
    }
    return total;
}

TTypesRepas *TEcole::GetTypesRepas()
{
    // The function runs when the cache has no catalogue yet. The cache keeps the object, so
    // callers must not delete it.
    return Cache(TCacheEcole::TypesRepas).GetOrCreate<TTypesRepas>([] {
        return std::make_unique<TTypesRepas>();
    });
}
