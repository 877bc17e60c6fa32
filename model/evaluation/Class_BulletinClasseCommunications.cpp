/*
 * Loads, finds and saves the report-card communications of a class, one per period. The collection
 * is tied to one year, site, class and sub-class, which serve as query parameters, written columns
 * and the first four parts of each item's key. TClasse reaches its collection through a cache
 * slot, so its getter and setter work on the same items. An item needs its Periode before it is
 * added, because the key is built from it.
 */
#include "model/evaluation/Class_BulletinClasseCommunications.h"

#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"

#include <memory>

namespace {
// The key columns are never NULL, which equals nothing: a missing site or
// sub-class is the empty text.
QString TexteCle(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

TBulletinClasseCommunications::TBulletinClasseCommunications(int annee, const QString &implantation,
                                                             const QString &classeCode,
                                                             const QString &sousClasse)
    : Annee(annee), Implantation(TexteCle(implantation)), ClasseCode(TexteCle(classeCode)),
      SousClasse(TexteCle(sousClasse))
{
    // The four key fields are already initialised here, as the query and the item keys need them.
    // Virtual calls made from a constructor reach this class's overrides, not those of a class
    // derived from it.
    Load();
}

void TBulletinClasseCommunications::SetSQL()
{
    // The period is not filtered, so one load brings in the rows of all periods of the class.
    SelectSQL =
        QStringLiteral("SELECT * FROM BULLETIN_SOUSCLASSE WHERE ANNEE_SCOLAIRE = :iAnnee AND IMPLANTATION = "
                       ":sImplantation AND CLASSE_CODE = :sClasse AND SOUS_CLASSE = :sSousClasse");
    // Same columns in the same order as the values that SetKey lists; change both together.
    KeyFields = QStringLiteral("ANNEE_SCOLAIRE;IMPLANTATION;CLASSE_CODE;SOUS_CLASSE;PERIODE");
    KeyField.clear();
    CounterName.clear();
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
    Query->ParamByName(QStringLiteral("sImplantation")).SetAsString(Implantation);
    Query->ParamByName(QStringLiteral("sClasse")).SetAsString(ClasseCode);
    Query->ParamByName(QStringLiteral("sSousClasse")).SetAsString(SousClasse);
}

void TBulletinClasseCommunications::SetKey(TBulletinClasseCommunication *item) const
{
    // Periode must hold its final value by now. A later change to it would leave the key pointing
    // at the former period.
    item->Key = QVariantList{Annee, Implantation, ClasseCode, SousClasse, item->Periode};
}

void TBulletinClasseCommunications::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TBulletinClasseCommunication;
        Items.append(c);
        c->Periode = Query->FieldByName(QStringLiteral("PERIODE")).AsInteger();
        c->Communication = Query->FieldByName(QStringLiteral("COMMUNICATION")).AsString();
        // Only after Periode has been read, since it is the fifth part of the key.
        SetKey(c);
        Query->Next();
    }
}

// Four key columns come from the collection and only the period from the item, so an item is
// written under the class that holds it.
void TBulletinClasseCommunications::WriteItem(int index)
{
    const TBulletinClasseCommunication *c = GetItem(index);
    Query->FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(Annee);
    Query->FieldByName(QStringLiteral("IMPLANTATION")).SetAsString(Implantation);
    Query->FieldByName(QStringLiteral("CLASSE_CODE")).SetAsString(ClasseCode);
    Query->FieldByName(QStringLiteral("SOUS_CLASSE")).SetAsString(SousClasse);
    Query->FieldByName(QStringLiteral("PERIODE")).SetAsInteger(c->Periode);
    SetFieldText(Query->FieldByName(QStringLiteral("COMMUNICATION")), c->Communication);
}

// The test concerns new items only. A communication already stored and then emptied still goes to
// the base class, so clearing a text is not lost.
bool TBulletinClasseCommunications::SaveItem(TBaseObject *item, bool keepIds)
{
    if (item->State == osNew && static_cast<TBulletinClasseCommunication *>(item)->Communication.isEmpty())
        return false;
    return TDistributorMultiKey::SaveItem(item, keepIds);
}

// Returns the first item of that period, or null when there is none.
TBulletinClasseCommunication *TBulletinClasseCommunications::FindByPeriode(int periode) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Periode == periode)
            return GetItem(i);
    return nullptr;
}

// Set Periode before the call, as the key is computed here.
TBulletinClasseCommunication *TBulletinClasseCommunications::Add(TBulletinClasseCommunication *item)
{
    TDistributorMultiKey::Add(item);
    SetKey(item);
    return item;
}

// ---------------------------------------------------------------- the class's texts

namespace {
// The collection is built, and so loaded, when the slot has to create it. A class without a school
// uses year 0.
TBulletinClasseCommunications *CommunicationsClasse(TClasse &classe)
{
    return classe.Cache.Slot(TCacheClasse::Communications)
        .GetOrCreate<TBulletinClasseCommunications>([&classe] {
            return std::make_unique<TBulletinClasseCommunications>(
                classe.Ecole ? classe.Ecole->AnneeScolaire : 0, classe.CodeImplantation, classe.ClasseCode,
                classe.SousClasse);
        });
}
} // namespace

// Does not return null: a period without communication gets a new empty one, already in the
// collection. Asking for it writes nothing by itself, and SaveItem skips it as long as it stays
// new and empty.
TBulletinClasseCommunication *TClasse::GetCommunicationBulletin(int periode)
{
    TBulletinClasseCommunications *communications = CommunicationsClasse(*this);
    if (TBulletinClasseCommunication *c = communications->FindByPeriode(periode))
        return c;
    auto *c = new TBulletinClasseCommunication;
    c->Periode = periode;
    return communications->Add(c);
}

// Add comes before Save so that the key matches the item's period. Save works on the whole
// collection, so other pending items are handled along with this one; its result is returned.
bool TClasse::SetCommunicationBulletin(TBulletinClasseCommunication *communication)
{
    TBulletinClasseCommunications *communications = CommunicationsClasse(*this);
    communications->Add(communication);
    return communications->Save();
}
