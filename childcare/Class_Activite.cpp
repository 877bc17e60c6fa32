/*
 * Loads, edits and saves the outings of one school year, and lets go of an outing when its fee is
 * deleted. The tables of column names and members drive both LoadItems and WriteItem, so each
 * listed column is described once for reading and writing. No state is stored: the transitions set
 * or clear dates and the refusal flag, and GetEtat works the state out from them. The list answers
 * billing and overlap questions from the loaded items. The fee hook looks up the outing's year in
 * the database, then changes and saves it through that year's list.
 */
#include "childcare/Class_Activite.h"

#include "core/FieldFlags.h"
#include "core/base/DateParsing.h"
#include "core/base/NumberRoutines.h"
#include "fees/ListeTypeFrais.h"
#include "model/school/QUIOCLASSE.h"

#include <cmath>

namespace {

// A column added here is loaded and saved without further code, provided ACTIVITE has it, since
// both sides look it up by name. The numbered ENCADREMENT and MATIERE columns are arrays in the
// item and are handled apart.
const TMemberColumn<TActivite, QString> kActiviteTextes[] = {
    {"NOM_ACTIVITE", &TActivite::NOM_ACTIVITE},
    {"LIEU_DEPART", &TActivite::LIEU_DEPART},
    {"LIEU_RETOUR", &TActivite::LIEU_RETOUR},
    {"ORGANISATEUR_CODE", &TActivite::ORGANISATEUR_CODE},
    {"INFO_TRANSPORT", &TActivite::INFO_TRANSPORT},
    {"REMARQUE", &TActivite::REMARQUE},
    {"ADRESSE", &TActivite::ADRESSE},
    {"NUMERO", &TActivite::NUMERO},
    {"BOITE", &TActivite::BOITE},
    {"LOCALITE", &TActivite::LOCALITE},
    {"CODE_POSTAL", &TActivite::CODE_POSTAL},
    {"PAYS", &TActivite::PAYS},
    {"TELEPHONE", &TActivite::TELEPHONE},
    {"MAIL", &TActivite::MAIL},
    {"RAISON", &TActivite::RAISON},
    {"NOTE", &TActivite::NOTE},
    {"IMPRESSION_USER", &TActivite::IMPRESSION_USER},
};

// Days and times of day share one table because both are TDateTime and follow the same rule for a
// missing value.
const TMemberColumn<TActivite, TDateTime> kActiviteDates[] = {
    {"DATE_DEPART", &TActivite::DATE_DEPART},
    {"HEURE_DEPART", &TActivite::HEURE_DEPART},
    {"DATE_RETOUR", &TActivite::DATE_RETOUR},
    {"HEURE_RETOUR", &TActivite::HEURE_RETOUR},
    {"DATE_DEMANDE", &TActivite::DATE_DEMANDE},
    {"DATE_ACCEPTATION", &TActivite::DATE_ACCEPTATION},
    {"IMPRESSION_DATE", &TActivite::IMPRESSION_DATE},
};

const TMemberColumn<TActivite, bool> kActiviteDrapeaux[] = {
    {"FLG_MODIF", &TActivite::FLG_MODIF},
    {"FLG_REFUS", &TActivite::FLG_REFUS},
    {"FLG_ACTIVITE_ECOLE", &TActivite::FLG_ACTIVITE_ECOLE},
};

// Other subsystems and the platform exchange read these rows: a missing date
// stays the date-time 0, never NULL, and NULL reads back as 0.
TDateTime ActLitDate(const TField &f)
{
    return f.IsNull() ? TDateTime() : f.AsDateTime();
}

void ActEcritDate(TField &f, TDateTime d)
{
    f.SetAsDateTime(d);
}

// NULL and 0 become the same value, so code that tests an identifier such as FRAIS_ID or
// ORGANISATEUR_ID needs only one test for "none".
int ActLitEntier(const TField &f)
{
    return f.IsNull() ? 0 : f.AsInteger();
}

// The day part of a date-time counted in days: 45000.375 gives 45000.
double ActJour(TDateTime d)
{
    return std::floor(d.Value());
}

// The time part as a fraction of a day: 45000.375 gives 0.375, which is 09:00. A day stored along
// with the time is dropped.
double ActHeure(TDateTime t)
{
    return t.Value() - std::floor(t.Value());
}

// n must be at least 1, as the first value is read without a test. Later values are skipped only
// when empty: "A", "", "C" gives "A, C", while "", "B" gives ", B".
QString ActJoint(const QString *valeurs, int n)
{
    QString r = valeurs[0];
    for (int i = 1; i < n; ++i)
        if (!valeurs[i].isEmpty())
            r += QStringLiteral(", ") + valeurs[i];
    return r;
}

} // namespace

QString LibelleTransport(int code)
{
    switch (code) {
    case ttCarScolaire:
        return QStringLiteral("Car scolaire");
    case ttCarPrive:
        return QStringLiteral("Car prive");
    case ttAutre:
        return QStringLiteral("Autre");
    case ttAPied:
        return QStringLiteral("à pied");
    case ttBus:
        return QStringLiteral("Bus");
    case ttTrain:
        return QStringLiteral("Train");
    case ttTram:
        return QStringLiteral("Tram");
    case ttMetro:
        return QStringLiteral("Metro");
    default:
        return QStringLiteral("indéfini");
    }
}

QString LibelleEtatActivite(TEtatActivite etat)
{
    switch (etat) {
    case TEtatActivite::EnCreation:
        return QStringLiteral("En création");
    case TEtatActivite::EnTraitement:
        return QStringLiteral("En traitement");
    case TEtatActivite::Refusee:
        return QStringLiteral("Refusé");
    case TEtatActivite::Acceptee:
        return QStringLiteral("Accepté");
    case TEtatActivite::Imprimee:
        return QStringLiteral("Imprimé");
    }
    // Reached only by a value outside the enumerators, since each of them returns above. A new
    // state needs its own case, or its label is empty.
    return QString();
}

// ---------------------------------------------------------------- the item

TDateTime TActivite::GetDateFin() const
{
    return DATE_RETOUR.IsZero() ? DATE_DEPART : DATE_RETOUR;
}

// The day comes from one field and the time from the other, so a day left in HEURE_DEPART cannot
// shift the result: 45000 and 0.375 give 45000.375.
TDateTime TActivite::GetDebut() const
{
    return TDateTime(ActJour(DATE_DEPART) + ActHeure(HEURE_DEPART));
}

// Goes through GetDateFin, so an outing without a return date ends on its start day: start 45000,
// return date 0 and return time 0.5 give 45000.5.
TDateTime TActivite::GetFin() const
{
    return TDateTime(ActJour(GetDateFin()) + ActHeure(HEURE_RETOUR));
}

Currency TActivite::GetCoutFinal() const
{
    return COUT_SANS_AMICALE - COUT_AMICALE;
}

QString TActivite::GetEncadrants() const
{
    return ActJoint(ENCADREMENT, 5);
}

QString TActivite::GetMatieres() const
{
    return ActJoint(MATIERE, 7);
}

// Names are trimmed before the test, so "A", "  " and "" count as 1.
int TActivite::GetNombreEncadrants() const
{
    int n = 0;
    for (const QString &e : ENCADREMENT)
        if (!e.trimmed().isEmpty())
            ++n;
    return n;
}

QString TActivite::GetTypeActivite() const
{
    return FLG_ACTIVITE_ECOLE ? QStringLiteral("intra-muros") : QStringLiteral("extra-muros");
}

// The order of the tests decides. An acceptance date wins over the refusal flag and the request
// date, and the notice date counts only once there is an acceptance. Without an acceptance, a
// missing request date means EnCreation even when FLG_REFUS is set.
TEtatActivite TActivite::GetEtat() const
{
    if (!DATE_ACCEPTATION.IsZero())
        return IMPRESSION_DATE.IsZero() ? TEtatActivite::Acceptee : TEtatActivite::Imprimee;
    if (DATE_DEMANDE.IsZero())
        return TEtatActivite::EnCreation;
    return FLG_REFUS ? TEtatActivite::Refusee : TEtatActivite::EnTraitement;
}

bool TActivite::IsEnTraitement() const
{
    return DATE_DEMANDE.Value() > 0 && DATE_ACCEPTATION.IsZero() && !FLG_REFUS;
}

// Looks at the acceptance date alone, so it stays true after the notice is sent and GetEtat has
// moved on to Imprimee.
bool TActivite::IsAcceptee() const
{
    return DATE_ACCEPTATION.Value() > 0;
}

// Follows the derived state, so an outing submitted or accepted is closed to its organiser until
// Refuse or DemandeRevision opens it again.
bool TActivite::IsModifiableParOrganisateur() const
{
    const TEtatActivite e = GetEtat();
    return e == TEtatActivite::EnCreation || e == TEtatActivite::Refusee;
}

// Lifting the refusal matters on a second submission: with FLG_REFUS still set, GetEtat would go
// on answering Refusee despite the new request date. The acceptance date is left as it is.
void TActivite::Soumet(TDateTime aujourdhui)
{
    DATE_DEMANDE = DateOnly(aujourdhui);
    FLG_REFUS = false;
}

void TActivite::Accepte(TDateTime aujourdhui)
{
    DATE_ACCEPTATION = DateOnly(aujourdhui);
    FLG_REFUS = false;
}

// The acceptance date must go, because GetEtat would let it win over the flag. The request date
// stays, because GetEtat answers Refusee only when there is one.
void TActivite::Refuse()
{
    DATE_ACCEPTATION = TDateTime();
    FLG_REFUS = true;
}

// With both dates cleared GetEtat answers EnCreation, so the organiser can edit and must submit
// again.
void TActivite::DemandeRevision()
{
    DATE_ACCEPTATION = TDateTime();
    DATE_DEMANDE = TDateTime();
    FLG_REFUS = false;
}

// Shows as Imprimee only when the outing also has an acceptance date; these two fields alone do
// not change the state.
void TActivite::MarqueAvisEnvoye(TDateTime aujourdhui, const QString &utilisateur)
{
    IMPRESSION_DATE = DateOnly(aujourdhui);
    IMPRESSION_USER = utilisateur;
}

// ---------------------------------------------------------------- the year

TAllActivite::TAllActivite(int annee, TDatabase *db) : TDistributor(false, db), Annee(annee)
{
    // Loading waits for this constructor's body: in the base constructor the overrides below could
    // not be reached yet, and Annee, which SetSQL binds, would not be set.
    Load();
}

void TAllActivite::SetSQL()
{
    // Ordered so that "the first" and "the last" mean the same on both servers.
    SelectSQL = QStringLiteral("SELECT * FROM ACTIVITE WHERE ANNEE_ACTIVITE = :iAnnee ORDER BY ACTIVITE_ID");
    KeyField = QStringLiteral("ACTIVITE_ID");
    CounterName = QStringLiteral("ACTIVITE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
}

void TAllActivite::LoadItems()
{
    TQuery &q = *Query;
    // The columns found once, not row after row.
    auto champ = [&q](const QString &nom) { return &q.FieldByName(nom); };
    // Each list is filled in the order of its table, so index i stands for the same column in
    // both. The row loop depends on this pairing.
    QList<TField *> textes, dates, drapeaux, encadrants, matieres;
    for (const auto &c : kActiviteTextes)
        textes.append(champ(QLatin1String(c.name)));
    for (const auto &c : kActiviteDates)
        dates.append(champ(QLatin1String(c.name)));
    for (const auto &c : kActiviteDrapeaux)
        drapeaux.append(champ(QLatin1String(c.name)));
    for (int i = 0; i < 5; ++i)
        encadrants.append(champ(QStringLiteral("ENCADREMENT%1").arg(i + 1)));
    for (int i = 0; i < 7; ++i)
        matieres.append(champ(QStringLiteral("MATIERE%1").arg(i + 1)));
    TField *id = champ(QStringLiteral("ACTIVITE_ID"));
    TField *annee = champ(QStringLiteral("ANNEE_ACTIVITE"));
    TField *organisateur = champ(QStringLiteral("ORGANISATEUR_ID"));
    TField *amicale = champ(QStringLiteral("COUT_AMICALE"));
    TField *cout = champ(QStringLiteral("COUT_SANS_AMICALE"));
    TField *transport = champ(QStringLiteral("TYPE_TRANSPORT"));
    TField *frais = champ(QStringLiteral("FRAIS_ID"));
    for (; !q.Eof(); q.Next()) {
        auto *a = new TActivite;
        // The item joins the list before its fields are read, so a read that throws does not leave
        // it outside the collection.
        Items.append(a);
        a->Id = id->AsInteger();
        a->ANNEE_ACTIVITE = ActLitEntier(*annee);
        for (qsizetype i = 0; i < textes.size(); ++i)
            a->*kActiviteTextes[i].member = textes[i]->AsString();
        for (qsizetype i = 0; i < dates.size(); ++i)
            a->*kActiviteDates[i].member = ActLitDate(*dates[i]);
        for (qsizetype i = 0; i < drapeaux.size(); ++i)
            a->*kActiviteDrapeaux[i].member = FlagIsOne(*drapeaux[i]);
        a->ORGANISATEUR_ID = ActLitEntier(*organisateur);
        a->COUT_AMICALE = amicale->AsCurrency();
        a->COUT_SANS_AMICALE = cout->AsCurrency();
        a->TYPE_TRANSPORT = ActLitEntier(*transport);
        for (int i = 0; i < 5; ++i)
            a->ENCADREMENT[i] = encadrants[i]->AsString();
        for (int i = 0; i < 7; ++i)
            a->MATIERE[i] = matieres[i]->AsString();
        a->FRAIS_ID = ActLitEntier(*frais);
    }
}

// Copies the item into the query's fields and leaves out ACTIVITE_ID, which SetSQL names as the
// key. The columns here must match those LoadItems reads, or a value is lost between a save and
// the next load.
void TAllActivite::WriteItem(int index)
{
    const TActivite *a = GetItem(index);
    TQuery &q = *Query;
    // An item created without a year takes the list's; otherwise the year's SELECT would not find
    // its row again.
    q.FieldByName(QStringLiteral("ANNEE_ACTIVITE")).SetAsInteger(a->ANNEE_ACTIVITE ? a->ANNEE_ACTIVITE : Annee);
    for (const auto &c : kActiviteTextes)
        q.FieldByName(QLatin1String(c.name)).SetAsString(a->*c.member);
    for (const auto &c : kActiviteDates)
        ActEcritDate(q.FieldByName(QLatin1String(c.name)), a->*c.member);
    for (const auto &c : kActiviteDrapeaux)
        SetFlagOneOrZero(q.FieldByName(QLatin1String(c.name)), a->*c.member);
    q.FieldByName(QStringLiteral("ORGANISATEUR_ID")).SetAsInteger(a->ORGANISATEUR_ID);
    q.FieldByName(QStringLiteral("COUT_AMICALE")).SetAsCurrency(a->COUT_AMICALE);
    q.FieldByName(QStringLiteral("COUT_SANS_AMICALE")).SetAsCurrency(a->COUT_SANS_AMICALE);
    q.FieldByName(QStringLiteral("TYPE_TRANSPORT")).SetAsInteger(a->TYPE_TRANSPORT);
    for (int i = 0; i < 5; ++i)
        q.FieldByName(QStringLiteral("ENCADREMENT%1").arg(i + 1)).SetAsString(a->ENCADREMENT[i]);
    for (int i = 0; i < 7; ++i)
        q.FieldByName(QStringLiteral("MATIERE%1").arg(i + 1)).SetAsString(a->MATIERE[i]);
    q.FieldByName(QStringLiteral("FRAIS_ID")).SetAsInteger(a->FRAIS_ID);
}

std::optional<TDroitEcriture> TAllActivite::DroitEcriture() const
{
    // Letting go of a deleted fee belongs to that fee's deletion, allowed
    // with the fees.
    if (m_detacheFrais)
        return TDroitEcriture{.Module = ModuleDroit::FraisScolaire};
    TDroitEcriture droit{.Module = ModuleDroit::Activite};
    // A teacher writes his own requests without the change right.
    int organisateur = 0;
    // Stays true only while each changed or deleted row has the same organiser above 0. Two rows
    // of teacher 12 keep it true; rows of 12 and 15, or one with organiser 0, make it false for
    // good, whatever follows.
    bool siennes = true;
    auto regarde = [&](const TBaseObject *o) {
        const auto *a = static_cast<const TActivite *>(o);
        siennes = siennes && a->ORGANISATEUR_ID > 0 && (organisateur == 0 || organisateur == a->ORGANISATEUR_ID);
        organisateur = a->ORGANISATEUR_ID;
    };
    for (const TBaseObject *o : Items)
        if (o->State != osNoChange)
            regarde(o);
    for (const TBaseObject *o : Deleted)
        regarde(o);
    // When no row has changed, siennes is still true but organisateur is 0, so no teacher is
    // named.
    if (siennes)
        droit.Professeur = organisateur;
    return droit;
}

TActivite *TAllActivite::FindById(int id) const
{
    return FindItemById<TActivite>(Items, id);
}

TActivite *TAllActivite::Add(TActivite *item)
{
    return static_cast<TActivite *>(TDistributor::Add(item));
}

void TAllActivite::Delete(TActivite *item)
{
    TDistributor::Delete(item);
}

int TAllActivite::GetActivitesFacturables(QList<TActivite *> &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        TActivite *a = GetItem(i);
        // The cost is compared after the contribution: a cost of 15 with a contribution of 15
        // leaves 0 and nothing to bill.
        if (!a->DATE_ACCEPTATION.IsZero() && !a->FLG_REFUS && a->GetCoutFinal() > Currency())
            liste.append(a);
    }
    return static_cast<int>(liste.size());
}

TActivite *TAllActivite::FindConflitEncadrant(const QString &nom, const TActivite *exclue, TDateTime debut,
                                              TDateTime fin) const
{
    const QString cherche = nom.trimmed();
    TActivite *trouvee = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TActivite *a = GetItem(i);
        // The pointer test covers an outing not saved yet, which has no identifier above 0; the Id
        // test covers a separate copy of the same row.
        if (a == exclue || (exclue && exclue->Id > 0 && a->Id == exclue->Id))
            continue;
        for (const QString &e : a->ENCADREMENT)
            if (e.trimmed() == cherche && PeriodsOverlap(debut, fin, a->GetDebut(), a->GetFin())) {
                // The break leaves only the loop over the supervisors. The outer loop goes on, so
                // a later match in ACTIVITE_ID order as loaded replaces this one.
                trouvee = a;
                break;
            }
    }
    return trouvee;
}

void TAllActivite::FiltrePeriode(TListeEntreesActivites &liste, TDateTime debut, TDateTime fin) const
{
    // Walked from the end, so that removeAt shifts only entries already handled.
    for (qsizetype i = liste.size() - 1; i >= 0; --i) {
        TActivite *a = FindById(StrToInt(liste[i].first));
        if (!a)
            continue;
        if (PeriodsOverlap(debut, fin, a->GetDebut(), a->GetFin()))
            liste[i].second = a;
        else
            liste.removeAt(i);
    }
}

// Stops at the first match, so one call frees one outing at most. The caller must pass an
// identifier above 0, since outings without a fee hold 0 and would match it.
bool TAllActivite::SupprimeLienFrais(int fraisId)
{
    for (int i = 0; i < Count(); ++i) {
        TActivite *a = GetItem(i);
        if (a->FRAIS_ID != fraisId)
            continue;
        a->FRAIS_ID = 0;
        Add(a);
        // DroitEcriture reads this flag to ask for the fees' right instead of the outings'. It is
        // raised only around Save and lowered on both ways out, so that a later ordinary save does
        // not run under the wrong right.
        m_detacheFrais = true;
        try {
            Save();
        } catch (...) {
            m_detacheFrais = false;
            throw;
        }
        m_detacheFrais = false;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the fees' hook

namespace {

// The year of the outing billed by that fee; 0 when none is.
int ActAnneeDuFrais(int fraisId)
{
    // Runs on the data module's connection. With several outings on one fee, the lowest
    // ACTIVITE_ID gives the year.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT ANNEE_ACTIVITE FROM ACTIVITE WHERE FRAIS_ID = :iFrais ORDER BY ACTIVITE_ID"));
    q.ParamByName(QStringLiteral("iFrais")).SetAsInteger(fraisId);
    q.Open();
    return q.Eof() ? 0 : ActLitEntier(q.Fields(0));
}

} // namespace

void InstallActivitesFrais(std::function<TEcole *()> ecoleCourante)
{
    // The hook keeps its own copy of the callback, because it runs long after this function has
    // returned. The callback may be empty, or return null when no school is shown.
    SetDetachFee([ecoleCourante = std::move(ecoleCourante)](int fraisId) {
        if (fraisId <= 0)
            return;
        const int annee = ActAnneeDuFrais(fraisId);
        if (annee == 0)
            return;
        // The shown year's list, so that its windows see the change.
        TEcole *ecole = ecoleCourante ? ecoleCourante() : nullptr;
        if (ecole && ecole->AnneeScolaire == annee) {
            ecole->GetAllActivite()->SupprimeLienFrais(fraisId);
            return;
        }
        // A temporary list loads that year, saves the change and is gone at the end of the
        // statement.
        TAllActivite(annee).SupprimeLienFrais(fraisId);
    });
}
