/*
 * Loads, looks up and writes the modules of class subjects for one school year. The year given to
 * the constructor selects the rows to read and is stamped on each row written. A module is found
 * by its class subject together with its number.
 */
#include "model/school/Class_MatieresModules.h"

#include "core/SqlValues.h"

// ANNEESCOLAIRE is set in the initializer list, before Load, because SetSQL puts it into the
// query.
TMatieresModules::TMatieresModules(int year) : ANNEESCOLAIRE(year)
{
    Load();
}

void TMatieresModules::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM MATIERES_CLASSES_MODULES WHERE ANNEESCOLAIRE = ") +
                QString::number(ANNEESCOLAIRE);
    KeyField = QStringLiteral("MATIERES_CLASSES_MODULES_ID");
    CounterName = QStringLiteral("MATIERES_CLASSES_MODULES");
}

void TMatieresModules::LoadItems()
{
    while (!Query->Eof()) {
        auto *m = new TMatiereModule;
        Items.append(m);
        m->Id = Query->FieldByName(QStringLiteral("MATIERES_CLASSES_MODULES_ID")).AsInteger();
        m->MATIERESCLASSEID = Query->FieldByName(QStringLiteral("MATIERESCLASSEID")).AsInteger();
        m->NUM_MODULE = Query->FieldByName(QStringLiteral("NUM_MODULE")).AsInteger();
        m->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        m->PONDERATION = Query->FieldByName(QStringLiteral("PONDERATION")).AsInteger();
        Query->Next();
    }
}

void TMatieresModules::WriteItem(int index)
{
    const TMatiereModule *m = GetItem(index);
    // The year comes from the list, as a module has no year of its own: a module written through
    // this list belongs to the list's year.
    Query->FieldByName(QStringLiteral("ANNEESCOLAIRE")).SetAsInteger(ANNEESCOLAIRE);
    Query->FieldByName(QStringLiteral("MATIERESCLASSEID")).SetAsInteger(m->MATIERESCLASSEID);
    Query->FieldByName(QStringLiteral("NUM_MODULE")).SetAsInteger(m->NUM_MODULE);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), m->LIBELLE);
    Query->FieldByName(QStringLiteral("PONDERATION")).SetAsInteger(m->PONDERATION);
}

// Scans in list order and returns the first module matching both values, or null. With modules
// (12, 1) and (12, 2), a search for 12 and 2 passes over the first and returns the second.
TMatiereModule *TMatieresModules::FindByMatiereClasse(int classSubjectId, int moduleNumber) const
{
    for (TBaseObject *item : Items) {
        auto *m = static_cast<TMatiereModule *>(item);
        if (m->MATIERESCLASSEID == classSubjectId && m->NUM_MODULE == moduleNumber)
            return m;
    }
    return nullptr;
}
