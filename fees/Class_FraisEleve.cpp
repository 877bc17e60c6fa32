/*
 * Loads and saves one pupil's legacy fee rows for one school year, and works out what was due,
 * what was paid and the balance. The constructor fixes pupil and year and loads at once; SetSQL
 * binds both, LoadItems turns records into rows and WriteItem puts a row back. The amount due also
 * depends on the fee list passed in, which is read again at each total, so that list has to
 * outlive the collection.
 */
#include "fees/Class_FraisEleve.h"

#include "core/SqlValues.h"
#include "fees/Class_ListeFrais.h"

TAllFraisEleve::TAllFraisEleve(int eleveId, int anneeScolaire, TListeFrais *listeFrais)
    : EleveId(eleveId), AnneeScolaire(anneeScolaire), m_listeFrais(listeFrais)
{
    // The fields must be set before this call, because SetSQL binds EleveId and AnneeScolaire.
    Load();
}

void TAllFraisEleve::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM FRAIS_ELEVE_OLD WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee "
                               "ORDER BY FRAIS_ELEVE_ID");
    KeyField = QStringLiteral("FRAIS_ELEVE_ID");
    CounterName = QStringLiteral("FRAISELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TAllFraisEleve::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *f = new TFraisEleve;
        Items.append(f);
        f->Id = q.FieldByName(QStringLiteral("FRAIS_ELEVE_ID")).AsInteger();
        // NULL (an amount typed by hand) reads 0.
        f->LISTEFRAIS_ID = q.FieldByName(QStringLiteral("LISTEFRAIS_ID")).AsInteger();
        f->REMARQUE = q.FieldByName(QStringLiteral("REMARQUE")).AsString();
        const TField &verse = q.FieldByName(QStringLiteral("MONTANT_VERSE"));
        f->MONTANT_VERSE = verse.IsNull() ? Currency() : verse.AsCurrency();
        const TField &date = q.FieldByName(QStringLiteral("DATE_VERSEMENT"));
        f->DATE_VERSEMENT = date.IsNull() ? TDateTime() : date.AsDateTime();
        const TField &du = q.FieldByName(QStringLiteral("MONTANT_DU"));
        f->MONTANT_DU = du.IsNull() ? Currency() : du.AsCurrency();
    }
}

void TAllFraisEleve::WriteItem(int index)
{
    // Pupil and year come from the collection, not from the row, so a saved row belongs to this
    // selection.
    const TFraisEleve *f = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(EleveId);
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    TField &listeFrais = q.FieldByName(QStringLiteral("LISTEFRAIS_ID"));
    if (f->LISTEFRAIS_ID < 1)
        listeFrais.Clear();
    else
        listeFrais.SetAsInteger(f->LISTEFRAIS_ID);
    SetFieldText(q.FieldByName(QStringLiteral("REMARQUE")), f->REMARQUE);
    q.FieldByName(QStringLiteral("MONTANT_VERSE")).SetAsCurrency(f->MONTANT_VERSE);
    q.FieldByName(QStringLiteral("MONTANT_DU")).SetAsCurrency(f->MONTANT_DU);
    TField &date = q.FieldByName(QStringLiteral("DATE_VERSEMENT"));
    if (f->DATE_VERSEMENT.Value() > 0)
        date.SetAsDateTime(f->DATE_VERSEMENT);
    else
        date.Clear();
}

TFraisEleve *TAllFraisEleve::Add(TFraisEleve *row)
{
    // The row itself counts: adding again a row of a list fee that is
    // already in the collection is refused too.
    if (row->LISTEFRAIS_ID > 0 && FindByListeFrais(row->LISTEFRAIS_ID))
        throw EFraisEleveExist(kFraisDejaAttribue);
    TDistributor::Add(row);
    return row;
}

// Returns the first match, or null. Typed rows hold 0, so looking for 0 would find one of them;
// Add therefore tests for an Id above 0 first.
TFraisEleve *TAllFraisEleve::FindByListeFrais(int listeFraisId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->LISTEFRAIS_ID == listeFraisId)
            return GetItem(i);
    return nullptr;
}

// With a list fee costing 50 whose row holds 20, and a typed row of 12.50, the total is 62.50.
// Without a fee list, list fees add nothing and typed rows still count.
Currency TAllFraisEleve::TotalDu() const
{
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TFraisEleve *f = GetItem(i);
        if (f->LISTEFRAIS_ID <= 0) {
            total += f->MONTANT_DU;
        } else if (const TFraisAncien *frais = m_listeFrais ? m_listeFrais->FindById(f->LISTEFRAIS_ID) : nullptr) {
            // A list fee costs what the list says, whatever the row holds.
            total += frais->COUT;
        }
    }
    return total;
}

Currency TAllFraisEleve::TotalVerse() const
{
    Currency total;
    for (int i = 0; i < Count(); ++i)
        total += GetItem(i)->MONTANT_VERSE;
    return total;
}

Currency TAllFraisEleve::Solde() const
{
    // Paid 30 against 50 due gives -20.
    return TotalVerse() - TotalDu();
}
