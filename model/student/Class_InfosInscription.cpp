/*
 * Loads and writes the transport, health and image rights rows of one pupil. The three collections
 * keep the pupil's id from their constructor, select by it, turn the rows found into items and
 * write the fields back under that same id. Health and image rights hand out their item through
 * GetDetail, which adds one when the table had none; for transport the caller makes an item with
 * Nouveau and adds it himself. Column names are spelled out for reading and again for writing, so
 * LoadItems and WriteItem must be changed together.
 */
#include "model/student/Class_InfosInscription.h"

#include "core/SqlValues.h"

namespace {

// Column name stems in the order of the second index of Jours: 0 is Monday, 4 is Friday.
const char *const kInfosJours[5] = {"LUNDI", "MARDI", "MERCREDI", "JEUDI", "VENDREDI"};

// Builds the column name of one day cell: sens 1 and jour 2 give MERCREDI_RETOUR. Any sens but 0
// counts as the return, and jour must lie in 0 to 4 because the array is read without a check.
QString InfosColonneJour(int sens, int jour)
{
    return QLatin1String(kInfosJours[jour]) + (sens == 0 ? QStringLiteral("_ALLER") : QStringLiteral("_RETOUR"));
}

// The pupil's id is the program's integer, never typed text.
QString InfosSelect(const char *table, int eleveId)
{
    // The first arg fills %1 with the table name, the second fills %2 with the id. The callers
    // pass table names as literals.
    return QStringLiteral("SELECT * FROM %1 WHERE ELEVE_ID = %2").arg(QLatin1String(table)).arg(eleveId);
}

} // namespace

// Aucun, or a value outside the enum, leaves all four flags at 0. Multi clears the day cells too,
// so a caller choosing the mixed way must fill Jours after this call, not before.
void TTransportEleve::SetMode(int mode)
{
    FLG_PIED = mode == Pied ? 1 : 0;
    FLG_VOITURE = mode == Voiture ? 1 : 0;
    FLG_CAR = mode == Car ? 1 : 0;
    FLG_MULTI = mode == Multi ? 1 : 0;
    for (auto &sens : Jours)
        for (int &jour : sens)
            jour = 0;
}

// Derives the mode from the flags, since no mode is stored. Only the value 1 counts as set. If a
// row carries several flags, the first test wins: FLG_PIED and FLG_CAR both at 1 give Pied.
int TTransportEleve::GetMode() const
{
    if (FLG_PIED == 1)
        return Pied;
    if (FLG_VOITURE == 1)
        return Voiture;
    if (FLG_CAR == 1)
        return Car;
    if (FLG_MULTI == 1)
        return Multi;
    return Aucun;
}

// The id is set in the initializer list because SetSQL puts it into the query. Load is called from
// this constructor's body, where virtual calls already reach the overrides of this class; from a
// base constructor they would not.
TTransportsEleve::TTransportsEleve(int eleveId) : m_eleveId(eleveId)
{
    Load();
}

void TTransportsEleve::SetSQL()
{
    SelectSQL = InfosSelect("TRANSPORT_ELEVE", m_eleveId);
    KeyField = QStringLiteral("ELEVE_ID");
}

void TTransportsEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *t = new TTransportEleve;
        t->ELEVE_ID = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        t->Id = t->ELEVE_ID;
        t->FLG_PIED = Query->FieldByName(QStringLiteral("FLG_PIED")).AsInteger();
        t->FLG_VOITURE = Query->FieldByName(QStringLiteral("FLG_VOITURE")).AsInteger();
        t->FLG_CAR = Query->FieldByName(QStringLiteral("FLG_CAR")).AsInteger();
        t->FLG_MULTI = Query->FieldByName(QStringLiteral("FLG_MULTI")).AsInteger();
        // Ten columns, both directions by five days, read in the same index order in which
        // WriteItem writes them.
        for (int s = 0; s < 2; ++s)
            for (int j = 0; j < 5; ++j)
                t->Jours[s][j] = Query->FieldByName(InfosColonneJour(s, j)).AsInteger();
        t->REMARQUES = Query->FieldByName(QStringLiteral("REMARQUES")).AsString();
        // Appended straight to Items because the row already exists in the table; Add is for items
        // that are new.
        Items.append(t);
        Query->Next();
    }
}

void TTransportsEleve::WriteItem(int index)
{
    const TTransportEleve *t = GetItem(index);
    // The id comes from the collection, not from the item, so a row stays with the pupil it was
    // opened for even if the item's ELEVE_ID was left at 0 or altered.
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("ELEVE_ID")), m_eleveId);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("FLG_PIED")), t->FLG_PIED);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("FLG_VOITURE")), t->FLG_VOITURE);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("FLG_CAR")), t->FLG_CAR);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("FLG_MULTI")), t->FLG_MULTI);
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j < 5; ++j)
            SetFieldIntegerAlways(Query->FieldByName(InfosColonneJour(s, j)), t->Jours[s][j]);
    SetFieldText(Query->FieldByName(QStringLiteral("REMARQUES")), t->REMARQUES);
}

// Both ELEVE_ID and Id are filled, so the item looks like a loaded one. The list does not know it
// yet: until it is passed to Add, the caller has to keep it or delete it.
TTransportEleve *TTransportsEleve::Nouveau() const
{
    auto *t = new TTransportEleve;
    t->ELEVE_ID = m_eleveId;
    t->Id = m_eleveId;
    return t;
}

// As for transport, the id must be in place before Load runs.
TSanteEleve::TSanteEleve(int eleveId) : m_eleveId(eleveId)
{
    Load();
}

void TSanteEleve::SetSQL()
{
    SelectSQL = InfosSelect("SANTE_ELEVE", m_eleveId);
    KeyField = QStringLiteral("ELEVE_ID");
}

void TSanteEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSanteDetail;
        // Both helpers read from the row the query stands on, so they are of use only before
        // Query->Next.
        auto texte = [this](const char *c) { return Query->FieldByName(QLatin1String(c)).AsString(); };
        auto entier = [this](const char *c) { return Query->FieldByName(QLatin1String(c)).AsInteger(); };
        s->ELEVE_ID = entier("ELEVE_ID");
        s->Id = s->ELEVE_ID;
        s->MEDECIN_NOM = texte("MEDECIN_NOM");
        s->MEDECIN_TEL = texte("MEDECIN_TEL");
        s->MEDECIN_ADRESSE = texte("MEDECIN_ADRESSE");
        s->MEDECIN_CP = texte("MEDECIN_CP");
        s->MEDECIN_LOCALITE = texte("MEDECIN_LOCALITE");
        s->TYPE_ETAT_SANTE = entier("TYPE_ETAT_SANTE");
        s->FLG_HOMEOPATHIE = entier("FLG_HOMEOPATHIE");
        s->GROUPE_SANGUIN = texte("GROUPE_SANGUIN");
        s->POIDS = entier("POIDS");
        s->TAILLE = entier("TAILLE");
        s->POINTURE = texte("POINTURE");
        s->FLG_ALLERGIE = entier("FLG_ALLERGIE");
        s->ALLERGIE_DESCRIPTION = texte("ALLERGIE_DESCRIPTION");
        s->ALLERGIE_PRECAUTION = texte("ALLERGIE_PRECAUTION");
        s->FLG_MALADIE_CHRONIQUE = entier("FLG_MALADIE_CHRONIQUE");
        s->MALADIE_CHRONIQUE_DESCRIPTION = texte("MALADIE_CHRONIQUE_DESCRIPTION");
        s->FLG_MALADIE_GRAVE = entier("FLG_MALADIE_GRAVE");
        s->MALADIE_GRAVE_DESCRIPTION = texte("MALADIE_GRAVE_DESCRIPTION");
        s->FLG_TETANOS = entier("FLG_TETANOS");
        // The two dates do not go through the helpers, which cover only texts and integers.
        s->TETANOS_DATE_PREMIER_INJECTION =
            Query->FieldByName(QStringLiteral("TETANOS_DATE_PREMIER_INJECTION")).AsDateTime();
        s->TETANOS_DATE_DERNIER_RAPPEL = Query->FieldByName(QStringLiteral("TETANOS_DATE_DERNIER_RAPPEL")).AsDateTime();
        s->FLG_DALTONIEN = entier("FLG_DALTONIEN");
        Items.append(s);
        Query->Next();
    }
}

// Mirrors LoadItems column by column. A field left out here would be read and shown, but changes
// to it would not be saved.
void TSanteEleve::WriteItem(int index)
{
    const TSanteDetail *s = GetItem(index);
    auto texte = [this](const char *c, const QString &v) { SetFieldText(Query->FieldByName(QLatin1String(c)), v); };
    auto entier = [this](const char *c, int v) {
        SetFieldIntegerAlways(Query->FieldByName(QLatin1String(c)), v);
    };
    // Again the collection's id, whatever the item holds.
    entier("ELEVE_ID", m_eleveId);
    texte("MEDECIN_NOM", s->MEDECIN_NOM);
    texte("MEDECIN_TEL", s->MEDECIN_TEL);
    texte("MEDECIN_ADRESSE", s->MEDECIN_ADRESSE);
    texte("MEDECIN_CP", s->MEDECIN_CP);
    texte("MEDECIN_LOCALITE", s->MEDECIN_LOCALITE);
    entier("TYPE_ETAT_SANTE", s->TYPE_ETAT_SANTE);
    entier("FLG_HOMEOPATHIE", s->FLG_HOMEOPATHIE);
    texte("GROUPE_SANGUIN", s->GROUPE_SANGUIN);
    entier("POIDS", s->POIDS);
    entier("TAILLE", s->TAILLE);
    texte("POINTURE", s->POINTURE);
    entier("FLG_ALLERGIE", s->FLG_ALLERGIE);
    texte("ALLERGIE_DESCRIPTION", s->ALLERGIE_DESCRIPTION);
    texte("ALLERGIE_PRECAUTION", s->ALLERGIE_PRECAUTION);
    entier("FLG_MALADIE_CHRONIQUE", s->FLG_MALADIE_CHRONIQUE);
    texte("MALADIE_CHRONIQUE_DESCRIPTION", s->MALADIE_CHRONIQUE_DESCRIPTION);
    entier("FLG_MALADIE_GRAVE", s->FLG_MALADIE_GRAVE);
    texte("MALADIE_GRAVE_DESCRIPTION", s->MALADIE_GRAVE_DESCRIPTION);
    entier("FLG_TETANOS", s->FLG_TETANOS);
    SetFieldDate(Query->FieldByName(QStringLiteral("TETANOS_DATE_PREMIER_INJECTION")),
                 s->TETANOS_DATE_PREMIER_INJECTION);
    SetFieldDate(Query->FieldByName(QStringLiteral("TETANOS_DATE_DERNIER_RAPPEL")), s->TETANOS_DATE_DERNIER_RAPPEL);
    entier("FLG_DALTONIEN", s->FLG_DALTONIEN);
}

// Gives the loaded item, or makes one on the first call; later calls find it in the list and
// return the same one, so the result is not null. Asking for the detail is therefore not a pure
// read: for a pupil without a row it puts a new item in the list. The list keeps the item, and the
// caller must not delete it.
TSanteDetail *TSanteEleve::GetDetail()
{
    if (Count() > 0)
        return GetItem(0);
    auto *s = new TSanteDetail;
    // Both ids are set before Add, because the pupil's id is the key and no counter supplies one.
    s->ELEVE_ID = m_eleveId;
    s->Id = m_eleveId;
    Add(s);
    return s;
}

// Same order as the other two collections: first the id, then Load.
TDroitImageEleve::TDroitImageEleve(int eleveId) : m_eleveId(eleveId)
{
    Load();
}

void TDroitImageEleve::SetSQL()
{
    SelectSQL = InfosSelect("DROIT_IMAGE_ELEVE", m_eleveId);
    KeyField = QStringLiteral("ELEVE_ID");
}

void TDroitImageEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *d = new TDroitImageDetail;
        // Integers suffice here: apart from the key, the columns are answers coded 0, 1 or 2, and
        // the raw value is kept so that "no" stays distinct from "unanswered".
        auto entier = [this](const char *c) { return Query->FieldByName(QLatin1String(c)).AsInteger(); };
        d->ELEVE_ID = entier("ELEVE_ID");
        d->Id = d->ELEVE_ID;
        d->FLG_PRISE_PHOTO_INDIVIDUELLE = entier("FLG_PRISE_PHOTO_INDIVIDUELLE");
        d->FLG_PRISE_PHOTO_GROUPE = entier("FLG_PRISE_PHOTO_GROUPE");
        d->FLG_PUBLICATION_PHOTO_INTERNET = entier("FLG_PUBLICATION_PHOTO_INTERNET");
        d->FLG_PUBLICATION_PHOTO_PAPIER = entier("FLG_PUBLICATION_PHOTO_PAPIER");
        d->FLG_USAGE_PO = entier("FLG_USAGE_PO");
        d->FLG_PRISE_PHOTO_PRESSE = entier("FLG_PRISE_PHOTO_PRESSE");
        Items.append(d);
        Query->Next();
    }
}

void TDroitImageEleve::WriteItem(int index)
{
    const TDroitImageDetail *d = GetItem(index);
    auto entier = [this](const char *c, int v) {
        SetFieldIntegerAlways(Query->FieldByName(QLatin1String(c)), v);
    };
    // The key is written from the collection, as in the two other tables.
    entier("ELEVE_ID", m_eleveId);
    entier("FLG_PRISE_PHOTO_INDIVIDUELLE", d->FLG_PRISE_PHOTO_INDIVIDUELLE);
    entier("FLG_PRISE_PHOTO_GROUPE", d->FLG_PRISE_PHOTO_GROUPE);
    entier("FLG_PUBLICATION_PHOTO_INTERNET", d->FLG_PUBLICATION_PHOTO_INTERNET);
    entier("FLG_PUBLICATION_PHOTO_PAPIER", d->FLG_PUBLICATION_PHOTO_PAPIER);
    entier("FLG_USAGE_PO", d->FLG_USAGE_PO);
    entier("FLG_PRISE_PHOTO_PRESSE", d->FLG_PRISE_PHOTO_PRESSE);
}

// Works like the health version: the first call for a pupil without a row adds an item whose
// answers are all 0, and later calls return that same item.
TDroitImageDetail *TDroitImageEleve::GetDetail()
{
    if (Count() > 0)
        return GetItem(0);
    auto *d = new TDroitImageDetail;
    d->ELEVE_ID = m_eleveId;
    d->Id = m_eleveId;
    Add(d);
    return d;
}
