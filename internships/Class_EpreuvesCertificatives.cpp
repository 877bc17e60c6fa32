/*
 * Loads and writes the certifying-test results of one pupil for one school year, and finds them by
 * subject and test number. The constructor loads the list at once; pupil and year belong to the
 * list, not the items, and are added to each row as it is written. Searches run over the loaded
 * items without a new query.
 */
#include "internships/Class_EpreuvesCertificatives.h"

#include "core/SchoolServices.h"
#include "core/SqlValues.h"

namespace {
QString EpreuveCol(const char *name)
{
    return QString::fromLatin1(name);
}
} // namespace

TEpreuvesCertificatives::TEpreuvesCertificatives(int eleveId, int anneeScolaire)
    : EleveId(eleveId), AnneeScolaire(anneeScolaire)
{
    // Runs after both members are set, because SetSQL binds them as parameters.
    Load();
}

void TEpreuvesCertificatives::SetSQL()
{
    // Ordering by key makes Find return the lowest key among loaded rows that share a subject and
    // test number.
    SelectSQL = QStringLiteral("SELECT * FROM EPREUVE_CERTIFICATIVE WHERE ELEVE_ID = :iEleve AND "
                               "ANNEE_SCOLAIRE = :iAnnee ORDER BY EPREUVE_CERTIFICATIVE_ID");
    KeyField = QStringLiteral("EPREUVE_CERTIFICATIVE_ID");
    CounterName = QStringLiteral("EPREUVE_CERTIFICATIVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TEpreuvesCertificatives::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEpreuveCertificative;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->NUM_EPREUVE = Query->FieldByName(EpreuveCol("NUM_EPREUVE")).AsInteger();
        e->MATIERE_ID = Query->FieldByName(EpreuveCol("MATIERE_ID")).AsInteger();
        e->RESULTAT = Query->FieldByName(EpreuveCol("RESULTAT")).AsString().trimmed();
        e->REMARQUE = Query->FieldByName(EpreuveCol("REMARQUE")).AsString();
        const TField &date = Query->FieldByName(EpreuveCol("DATE_MODIFICATION"));
        // A NULL date is replaced by a default TDateTime instead of being converted.
        e->DATE_MODIFICATION = date.IsNull() ? TDateTime() : date.AsDateTime();
        Query->Next();
    }
}

// The server's time is also stored in the item, so memory and row agree. Result and remark are cut
// to 10 and 255 characters in the row only.
void TEpreuvesCertificatives::WriteItem(int index)
{
    TEpreuveCertificative *e = GetItem(index);
    // The column may not be NULL: an undated result is dated by the server.
    if (e->DATE_MODIFICATION.Value() == 0)
        e->DATE_MODIFICATION = GetServerNow();
    Query->FieldByName(EpreuveCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(EpreuveCol("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    Query->FieldByName(EpreuveCol("NUM_EPREUVE")).SetAsInteger(e->NUM_EPREUVE);
    Query->FieldByName(EpreuveCol("MATIERE_ID")).SetAsInteger(e->MATIERE_ID);
    SetFieldText(Query->FieldByName(EpreuveCol("RESULTAT")), e->RESULTAT.left(10));
    SetFieldText(Query->FieldByName(EpreuveCol("REMARQUE")), e->REMARQUE.left(255));
    Query->FieldByName(EpreuveCol("DATE_MODIFICATION")).SetAsDateTime(e->DATE_MODIFICATION);
}

// Does no duplicate check; a caller that wants one result per subject and test must call Find
// first.
TEpreuveCertificative *TEpreuvesCertificatives::Add(TEpreuveCertificative *epreuve)
{
    return static_cast<TEpreuveCertificative *>(TDistributor::Add(epreuve));
}

TEpreuveCertificative *TEpreuvesCertificatives::Find(int matiereId, int numEpreuve) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MATIERE_ID == matiereId && GetItem(i)->NUM_EPREUVE == numEpreuve)
            return GetItem(i);
    return nullptr;
}

// Ignores the test number, so a final result (number 0) alone is enough.
bool TEpreuvesCertificatives::HasMatiere(int matiereId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MATIERE_ID == matiereId)
            return true;
    return false;
}
