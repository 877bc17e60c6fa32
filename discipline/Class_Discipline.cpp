/*
 * Keeps a pupil's disciplinary facts in memory with their sanctions and the planned days of those
 * sanctions, and writes the whole tree back to the database. Each level is a list over one query:
 * the register owns facts, a fact owns its table of sanctions, a sanction owns its days; the two
 * lower lists are created and read on first request. Saving goes from the top down, because a row
 * needs the identifier of its parent first. A pupil caches one full register for the school year
 * and one limited to chosen facts. A last function sends validations to an outside platform and
 * records which are still to be sent.
 */
#include "discipline/Class_Discipline.h"

#include "absences/Retards.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/TextRoutines.h"
#include "discipline/Classe_TypeSanction.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_DocDiscipline.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"

#include <algorithm>

// Thrown by TRegistreDiscipline::VerifieDate, both when a fact is added and again when it is
// saved.
EFaitDisciplineHorsDate::EFaitDisciplineHorsDate()
    : Exception(QStringLiteral("La date du fait est en dehors des limites de l'année scolaire en cours."))
{
}

// Thrown when a planned day is about to be written while its sanction still has no identifier.
ESanctionIncorrecte::ESanctionIncorrecte()
    : Exception(
          QStringLiteral("Une erreur s'est produite lors du lien vers la sanction. Veuillez signaler le "
                         "problème à votre responsable informatique."))
{
}

EFaitsCommisExist::EFaitsCommisExist()
    : Exception(QStringLiteral("Un objet avec un nom identique existe déjà dans le système"))
{
}

namespace {

TField &DiscChamp(TQuery &q, const char *c)
{
    return q.FieldByName(QLatin1String(c));
}

// A time of day on day 0, to the minute; NULL for 0.
void DiscEcritHeure(TField &f, TDateTime t)
{
    // Zero stands for "no time given", so a time of exactly midnight is stored as NULL as well.
    if (t.IsZero())
        f.Clear();
    else
        SetFieldTime(f, t);
}

} // namespace

// ---------------------------------------------------------------- days

THorairesSanction::THorairesSanction(TSanction *sanction) : m_sanction(sanction)
{
    // m_sanction is set in the initialiser list because SetSQL already needs its Id during this
    // load.
    Load();
}

// The identifier is put into the text itself. For a sanction whose Id is -1 the text holds
// "SANCTION_ID = -1", and Save looks for exactly that string; change both together.
void THorairesSanction::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM SANCTION_PLANIFICATION WHERE SANCTION_ID = %1 "
                               "ORDER BY DATESANCTION, SANCTION_PLANIFICATION_ID")
                    .arg(m_sanction->Id);
    KeyField = QStringLiteral("SANCTION_PLANIFICATION_ID");
    CounterName = QStringLiteral("SANCTION_PLANIFICATION");
}

void THorairesSanction::LoadItems()
{
    for (Query->First(); !Query->Eof(); Query->Next()) {
        auto *h = new THoraireSanction;
        Items.append(h);
        h->ParentSanction = m_sanction;
        h->Id = DiscChamp(*Query, "SANCTION_PLANIFICATION_ID").AsInteger();
        h->DateSanction = DiscChamp(*Query, "DATESANCTION").AsDateTime();
        h->HeureDebut = DiscChamp(*Query, "HEURE_DEBUT").AsDateTime();
        h->HeureFin = DiscChamp(*Query, "HEURE_FIN").AsDateTime();
        h->HeureCoursDebut = DiscChamp(*Query, "HEURE_COURS_DEBUT").AsInteger();
        h->HeureCoursFin = DiscChamp(*Query, "HEURE_COURS_FIN").AsInteger();
        h->Realise = FlagIsOne(DiscChamp(*Query, "REALISE"));
        h->Controleur = DiscChamp(*Query, "CONTROLEUR").AsString();
    }
}

void THorairesSanction::Trie()
{
    // The sort is stable, so two days with the same date keep their present order, which after a
    // load is that of their identifiers.
    std::stable_sort(Items.begin(), Items.end(), [](TBaseObject *a, TBaseObject *b) {
        return static_cast<THoraireSanction *>(a)->DateSanction <
               static_cast<THoraireSanction *>(b)->DateSanction;
    });
}

// Also called with a day already in the list after its fields were changed, as ValideAgravation
// and ReportSanction do. The sort may move entries, so an index taken before the call may no
// longer fit.
THoraireSanction *THorairesSanction::Add(THoraireSanction *entry)
{
    TDistributor::Add(entry);
    entry->ParentSanction = m_sanction;
    Trie();
    return entry;
}

bool THorairesSanction::Save()
{
    // Opened while the sanction had no identifier: its rows are found again
    // only once it has one.
    if (m_sanction->Id > 0 && SelectSQL.contains(QStringLiteral("SANCTION_ID = -1"))) {
        Query->Close();
        SetSQL();
        OpenQuery();
    }
    return TDistributor::Save();
}

void THorairesSanction::WriteItem(int index)
{
    const THoraireSanction *h = GetItem(index);
    // A day without a parent row could not be found again. TTableSanction::AfterSaveItem saves the
    // days after their sanction, so the identifier normally exists here; otherwise the exception
    // stops the save and lets the register's transaction fail.
    if (m_sanction->Id < 1)
        throw ESanctionIncorrecte();
    DiscChamp(*Query, "SANCTION_ID").SetAsInteger(m_sanction->Id);
    SetFieldDate(DiscChamp(*Query, "DATESANCTION"), h->DateSanction);
    DiscEcritHeure(DiscChamp(*Query, "HEURE_DEBUT"), h->HeureDebut);
    DiscEcritHeure(DiscChamp(*Query, "HEURE_FIN"), h->HeureFin);
    SetFieldInteger(DiscChamp(*Query, "HEURE_COURS_DEBUT"), h->HeureCoursDebut);
    SetFieldInteger(DiscChamp(*Query, "HEURE_COURS_FIN"), h->HeureCoursFin);
    SetFieldFlagText(DiscChamp(*Query, "REALISE"), h->Realise);
    SetFieldText(DiscChamp(*Query, "CONTROLEUR"), h->Controleur);
}

// ---------------------------------------------------------------- sanctions

TSanction::TSanction() = default;
TSanction::~TSanction() = default;

// The first call creates the list, and its constructor runs a query. Code that merely wants to
// know whether something changed should test HorairesCharges first, as TRegistreDiscipline::Save
// does.
THorairesSanction *TSanction::GetHoraires()
{
    if (!m_horaires)
        m_horaires = std::make_unique<THorairesSanction>(this);
    return m_horaires.get();
}

// Gives the first day not yet done, in list order, or the last day when all are done. With the 3rd
// done and the 10th and 17th open it gives the 10th; once all three are done, the 17th. Null when
// no day is planned.
THoraireSanction *TSanction::GetHoraireSanctionNext()
{
    THorairesSanction *h = GetHoraires();
    if (h->Count() == 0)
        return nullptr;
    for (int i = 0; i < h->Count(); ++i)
        if (!h->GetItem(i)->Realise)
            return h->GetItem(i);
    return h->GetItem(h->Count() - 1);
}

// Without any planned day the result is a default TDateTime, so callers must be ready for a date
// that was not set.
TDateTime TSanction::GetDateSanction()
{
    const THoraireSanction *h = GetHoraireSanctionNext();
    return h ? h->DateSanction : TDateTime();
}

// Looks at the days, not at the sanction's own Realise field. A sanction without days counts as
// done, which is why RechercheSanctionNonValidee passes over it.
bool TSanction::GetIsRealise()
{
    THorairesSanction *h = GetHoraires();
    for (int i = 0; i < h->Count(); ++i)
        if (!h->GetItem(i)->Realise)
            return false;
    return true;
}

QString TSanction::GetFamilleSanction()
{
    // The family is looked up by label in the register's table of types, so a sanction not yet
    // attached to a fact, or a register without that table, gives an empty text.
    if (!ParentFait || !ParentFait->Registre || !ParentFait->Registre->TabTypeSanctions())
        return QString();
    return ParentFait->Registre->TabTypeSanctions()->GetFamille(Libelle);
}

int TSanction::GetPositionHoraireSanction(THoraireSanction *entry)
{
    // Positions start at 1. An entry that is not in the list gives 0, since indexOf returns -1.
    return static_cast<int>(GetHoraires()->Items.indexOf(entry)) + 1;
}

void TSanction::AddHoraireSanction(THoraireSanction *entry)
{
    GetHoraires()->Add(entry);
}

void TSanction::DeleteHoraireSanction(THoraireSanction *entry)
{
    GetHoraires()->Delete(entry);
}

void TSanction::ValideAgravation()
{
    THorairesSanction *h = GetHoraires();
    for (int i = 0; i < h->Count(); ++i) {
        THoraireSanction *e = h->GetItem(i);
        if (!e->Realise) {
            e->Realise = true;
            // Adding the day again hands the change to the list so that it gets saved. The sort
            // this triggers compares dates alone, so a list already in date order keeps its
            // positions while the loop runs.
            h->Add(e);
        }
    }
}

TTableSanction::TTableSanction(TFaitDiscipline *fait) : m_fait(fait)
{
    Load();
}

// The highest level comes first because the rest of the code relies on it: GetSanction takes item
// 0 as the sanction in force, and GetSanctionSuivante walks down from there.
void TTableSanction::SetSQL()
{
    // Equal levels by identifier: both servers give the same first sanction.
    SelectSQL = QStringLiteral("SELECT * FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1 "
                               "ORDER BY AGRAV_LVL DESC, SANCTION_ID")
                    .arg(m_fait->Id);
    KeyField = QStringLiteral("SANCTION_ID");
    CounterName = QStringLiteral("SANCTION");
}

void TTableSanction::LoadItems()
{
    for (Query->First(); !Query->Eof(); Query->Next()) {
        auto *s = new TSanction;
        Items.append(s);
        s->ParentFait = m_fait;
        s->Id = DiscChamp(*Query, "SANCTION_ID").AsInteger();
        s->Libelle = DiscChamp(*Query, "TYPE").AsString();
        s->Lieu = DiscChamp(*Query, "LIEU").AsString();
        s->Travail = DiscChamp(*Query, "TRAVAIL").AsString();
        s->DateCourrier = DiscChamp(*Query, "DATECOURIER").AsDateTime();
        s->NiveauReport = DiscChamp(*Query, "AGRAV_LVL").AsInteger();
        s->Controleur = DiscChamp(*Query, "CONTROLEUR").AsString();
        s->Realise = FlagIsOne(DiscChamp(*Query, "REALISE"));
        // DATESANCTION and HEURE are read here but WriteItem does not write them, so a change to
        // these two fields stays in memory. The current dates are those of the planned days.
        s->DateAncienne = DiscChamp(*Query, "DATESANCTION").AsDateTime();
        s->Heure = DiscChamp(*Query, "HEURE").AsDateTime();
    }
}

// Used for new sanctions and to hand back changed ones. Unlike the list of days, this one is not
// sorted again: the order by level comes from the query at the next load.
TSanction *TTableSanction::Add(TSanction *sanction)
{
    TDistributor::Add(sanction);
    sanction->ParentFait = m_fait;
    // State is read after the base Add, and a sanction that is new at that point starts as done;
    // one already stored keeps its own value.
    if (sanction->State == osNew)
        sanction->Realise = true;
    return sanction;
}

// The spaces around the searched label are removed, those of the stored label are not. Case is
// ignored and the first match in list order wins; null when there is none.
TSanction *TTableSanction::FindSanction(const QString &libelle) const
{
    const QString cle = libelle.trimmed();
    for (TBaseObject *o : Items) {
        auto *s = static_cast<TSanction *>(o);
        if (s->Libelle.compare(cle, Qt::CaseInsensitive) == 0)
            return s;
    }
    return nullptr;
}

bool TTableSanction::Save()
{
    // Same reopening as in THorairesSanction::Save: the list was opened for a fact with Id -1,
    // which has since received its real identifier.
    if (m_fait->Id > 0 && SelectSQL.contains(QStringLiteral("FAIT_ID = -1"))) {
        Query->Close();
        SetSQL();
        OpenQuery();
    }
    // The planned days of removed sanctions go first, before the base Save deals with the
    // sanctions themselves, so that no day is left pointing to a missing sanction.
    for (TBaseObject *s : Deleted) {
        TQuery q(Query->Database());
        q.SQL().Add(QStringLiteral("DELETE FROM SANCTION_PLANIFICATION WHERE SANCTION_ID = :iSanction"));
        q.ParamByName(QStringLiteral("iSanction")).SetAsInteger(s->Id);
        q.ExecSQL();
    }
    return TDistributor::Save();
}

void TTableSanction::WriteItem(int index)
{
    const TSanction *s = GetItem(index);
    DiscChamp(*Query, "FAIT_ID").SetAsInteger(m_fait->Id);
    DiscChamp(*Query, "TYPE").SetAsString(s->Libelle);
    SetFieldText(DiscChamp(*Query, "LIEU"), s->Lieu);
    SetFieldText(DiscChamp(*Query, "TRAVAIL"), s->Travail);
    SetFieldDate(DiscChamp(*Query, "DATECOURIER"), s->DateCourrier);
    DiscChamp(*Query, "AGRAV_LVL").SetAsInteger(s->NiveauReport);
    SetFieldFlagText(DiscChamp(*Query, "REALISE"), s->Realise);
}

void TTableSanction::AfterSaveItem(int index)
{
    // By now the sanction's row has its identifier, which THorairesSanction::WriteItem demands.
    // GetHoraires creates the list if nobody has asked for it yet.
    GetItem(index)->GetHoraires()->Save();
}

// ---------------------------------------------------------------- facts

TFaitDiscipline::TFaitDiscipline() = default;
TFaitDiscipline::~TFaitDiscipline() = default;

// Two columns feed this text: RESUMES, held in m_resume, has priority, and RESUME_FAIT, held in
// ResumeDefaut, is used when the first is blank. GetDetail works the same way with DETAILS and
// DETAIL_FAIT.
QString TFaitDiscipline::GetResume() const
{
    return IsBlank(m_resume) ? ResumeDefaut : m_resume;
}

void TFaitDiscipline::SetResume(const QString &v)
{
    m_resume = v;
    // A user who empties the text must not see the default come back through GetResume, so the
    // default is cleared too; WriteItem then empties its column.
    if (IsBlank(v))
        ResumeDefaut.clear();
}

QString TFaitDiscipline::GetDetail() const
{
    return IsBlank(m_detail) ? DetailDefaut : m_detail;
}

void TFaitDiscipline::SetDetail(const QString &v)
{
    m_detail = v;
    if (IsBlank(v))
        DetailDefaut.clear();
}

// Blank input means 0 and "3" gives 3. Inputs such as "-1" or "2,5" return false, fill the message
// and leave NbAnnexes as it was. On success the message is not touched.
bool TFaitDiscipline::SetNombreAnnexes(const QString &texte, QString &message)
{
    const QString t = texte.trimmed();
    if (t.isEmpty()) {
        NbAnnexes = 0;
        return true;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 0) {
        message = QStringLiteral("Le nombre d'annexes « %1 » n'est pas un nombre entier positif.").arg(t);
        return false;
    }
    NbAnnexes = n;
    return true;
}

QString TFaitDiscipline::GetTexteParent() const
{
    const QString r = GetResume();
    return IsBlank(r) ? GetDetail() : r;
}

TTableSanction *TFaitDiscipline::GetSanctions()
{
    if (!m_sanctions)
        m_sanctions = std::make_unique<TTableSanction>(this);
    return m_sanctions.get();
}

// The sanction in force is item 0, the one with the highest level after a load. The call may read
// the sanctions from the database; null when the fact has none.
TSanction *TFaitDiscipline::GetSanction()
{
    TTableSanction *t = GetSanctions();
    return t->Count() == 0 ? nullptr : t->GetItem(0);
}

int TFaitDiscipline::GetTotalRepport()
{
    // Reads m_sanctions directly and so starts no query: a list not loaded yet gives 0. With three
    // sanctions loaded the result is 2, the one in force not being counted.
    return m_sanctions && m_sanctions->Count() > 1 ? m_sanctions->Count() - 1 : 0;
}

bool TFaitDiscipline::GetIsSanctionReporte()
{
    const TSanction *s = GetSanction();
    return s && s->NiveauReport > 0;
}

// Gives the sanction after position j. With two sanctions, j = 0 gives item 1, while j = 1 gives
// null because 2 is less than 3.
TSanction *TFaitDiscipline::GetSanctionSuivante(int j)
{
    TTableSanction *t = GetSanctions();
    return t->Count() < j + 2 ? nullptr : t->GetItem(j + 1);
}

bool TFaitDiscipline::AddSanction(TSanction *sanction)
{
    return GetSanctions()->Add(sanction) != nullptr;
}

void TFaitDiscipline::DeleteSanction(TSanction *sanction)
{
    GetSanctions()->Delete(sanction);
}

// Moves a planned day to another date and time. The sanction and the day are both added again so
// that their lists take note of the change and the days are sorted by the new date. An entry
// without a parent sanction just gets its new values.
void TFaitDiscipline::ReportSanction(THoraireSanction *entry, TDateTime date, TDateTime debut, TDateTime fin)
{
    entry->DateSanction = DateOnly(date);
    entry->HeureDebut = debut;
    entry->HeureFin = fin;
    if (TSanction *s = entry->ParentSanction) {
        s->IncrementeRepport();
        GetSanctions()->Add(s);
        s->GetHoraires()->Add(entry);
    }
}

// Searches the days of the sanction in force, not those of the others. The comparison is exact, so
// the date must carry no time of day, just as ReportSanction stores it.
THoraireSanction *TFaitDiscipline::RechercheHoraireByDate(TDateTime date)
{
    TSanction *s = GetSanction();
    if (!s)
        return nullptr;
    THorairesSanction *h = s->GetHoraires();
    for (int i = 0; i < h->Count(); ++i)
        if (h->GetItem(i)->DateSanction == date)
            return h->GetItem(i);
    return nullptr;
}

// ---------------------------------------------------------------- register

TRegistreDiscipline::TRegistreDiscipline(int eleveId, TDateTime premierJour, TDateTime dernierJour,
                                         TTypeSanctions *types, bool archive)
    : TRegistreDiscipline(eleveId, premierJour, dernierJour, types, archive, true)
{
}

// The limits are cut to whole days here, so later comparisons need not care about a time of day.
// With charge false the caller must call Load itself.
TRegistreDiscipline::TRegistreDiscipline(int eleveId, TDateTime premierJour, TDateTime dernierJour,
                                         TTypeSanctions *types, bool archive, bool charge)
    : m_eleveId(eleveId), m_premier(DateOnly(premierJour)), m_dernier(DateOnly(dernierJour)), m_types(types),
      m_archive(archive)
{
    if (charge)
        Load();
}

QString TRegistreDiscipline::Table() const
{
    return m_archive ? QStringLiteral("ARCHIVES_FAIT_DISCIPLINE") : QStringLiteral("FAIT_DISCIPLINE");
}

void TRegistreDiscipline::SetSQL()
{
    // A fact without time comes last of its day, then by identifier: one
    // order on both servers.
    SelectSQL =
        QStringLiteral("SELECT * FROM %1 WHERE ELEVE_ID = :iEleve AND DATE_FAIT >= :dPremier AND "
                       "DATE_FAIT < :dApres ORDER BY DATE_FAIT DESC, CASE WHEN HEURE IS NULL THEN 1 ELSE 0 END, "
                       "HEURE DESC, FAIT_ID DESC")
            .arg(Table());
    KeyField = QStringLiteral("FAIT_ID");
    CounterName = QStringLiteral("FAIT");
    // The text must be in the query before its parameters are set, since they are found by name in
    // that text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(m_eleveId);
    Query->ParamByName(QStringLiteral("dPremier")).SetAsDateTime(m_premier);
    // The upper bound is the day after the last one and is excluded, so a fact on the last day is
    // found even if DATE_FAIT holds a time. With 30 June as last day, the test is "before 1 July".
    Query->ParamByName(QStringLiteral("dApres")).SetAsDateTime(m_dernier + 1);
}

void TRegistreDiscipline::LoadItems()
{
    auto text = [this](const char *c) { return DiscChamp(*Query, c).AsString(); };
    auto num = [this](const char *c) { return static_cast<int>(DiscChamp(*Query, c).AsInteger()); };
    auto date = [this](const char *c) { return DiscChamp(*Query, c).AsDateTime(); };
    for (Query->First(); !Query->Eof(); Query->Next()) {
        auto *f = new TFaitDiscipline;
        Items.append(f);
        f->Registre = this;
        f->Id = num("FAIT_ID");
        f->EleveID = num("ELEVE_ID");
        f->DateFait = date("DATE_FAIT");
        f->HeureFait = date("HEURE");
        f->DateEnvoi = date("DATE_ENVOI");
        f->ValidProvi = date("VALIDATION_PROVISEUR");
        f->ProfID = num("PROF_ID");
        f->ResumeDefaut = text("RESUME_FAIT");
        f->DetailDefaut = text("DETAIL_FAIT");
        f->NomProfesseur = text("NOM_PROFESSEUR");
        // The members are set directly, not through SetResume and SetDetail: with a blank RESUMES
        // or DETAILS those would wipe the defaults read just above.
        f->m_resume = text("RESUMES");
        f->m_detail = text("DETAILS");
        f->Local = text("LOCAL");
        f->Document = text("DOCUMENT");
        f->AgraveSanction = text("AGRAVATION");
        f->NumDocument = text("NUM_DOCUMENT");
        f->TravailPropose = text("TRAVAIL_PROPOSE");
        f->Cours = text("COURS");
        f->NbAnnexes = num("NOMBRE_ANNEXES");
        f->TypeFait = num("TYPE_FAIT");
        f->TypeRapport = num("TYPE_RAPPORT");
        f->FaitsCommis = text("FAITS_COMMIS");
        f->SanctionProposee = text("SANCTION_PROPOSEE");
        f->DescSynthetique = text("DESCRIPTION_SYNTHETIQUE");
        f->Annexe = text("ANNEXE");
        f->Temoins = text("TEMOINS");
        f->TemoignagePersonnel = text("TEMOIGNAGE_PERSONNEL");
        f->TemoignageEleve = text("TEMOIGNAGE_ELEVE");
        f->CodeUser = text("CODE_USER");
        f->IdLmv = num("ID_LMV");
        // A fact without an IdLmv is not considered waiting, whatever its stored flag says.
        f->SendLmv = f->IdLmv != 0 && num("FLG_SEND_LMV") == 1;
        f->NiveauRetard = num("NIVEAU_RETARD");
        f->FaitParentID = num("FAIT_PARENT");
    }
}

void TRegistreDiscipline::WriteItem(int index)
{
    const TFaitDiscipline *f = GetItem(index);
    TQuery &q = *Query;
    // The pupil is taken from the register, not from the fact, so a row cannot be written under
    // another pupil.
    DiscChamp(q, "ELEVE_ID").SetAsInteger(m_eleveId);
    SetFieldText(DiscChamp(q, "RESUMES"), f->m_resume);
    SetFieldText(DiscChamp(q, "DETAILS"), f->m_detail);
    SetFieldText(DiscChamp(q, "LOCAL"), f->Local);
    SetFieldText(DiscChamp(q, "DOCUMENT"), f->Document);
    SetFieldText(DiscChamp(q, "NUM_DOCUMENT"), f->NumDocument);
    SetFieldDate(DiscChamp(q, "DATE_FAIT"), f->DateFait);
    SetFieldDate(DiscChamp(q, "DATE_ENVOI"), f->DateEnvoi);
    if (f->ValidProvi.IsZero())
        DiscChamp(q, "VALIDATION_PROVISEUR").Clear();
    else
        SetFieldDateTime(DiscChamp(q, "VALIDATION_PROVISEUR"), f->ValidProvi);
    DiscEcritHeure(DiscChamp(q, "HEURE"), f->HeureFait);
    SetFieldText(DiscChamp(q, "NOM_PROFESSEUR"), f->NomProfesseur);
    SetFieldInteger(DiscChamp(q, "PROF_ID"), f->ProfID);
    SetFieldText(DiscChamp(q, "AGRAVATION"), f->AgraveSanction);
    SetFieldText(DiscChamp(q, "TRAVAIL_PROPOSE"), f->TravailPropose);
    SetFieldText(DiscChamp(q, "COURS"), f->Cours);
    SetFieldInteger(DiscChamp(q, "NOMBRE_ANNEXES"), f->NbAnnexes);
    SetFieldInteger(DiscChamp(q, "TYPE_FAIT"), f->TypeFait);
    SetFieldInteger(DiscChamp(q, "TYPE_RAPPORT"), f->TypeRapport);
    SetFieldText(DiscChamp(q, "FAITS_COMMIS"), f->FaitsCommis);
    SetFieldText(DiscChamp(q, "SANCTION_PROPOSEE"), f->SanctionProposee);
    SetFieldText(DiscChamp(q, "DESCRIPTION_SYNTHETIQUE"), f->DescSynthetique);
    SetFieldText(DiscChamp(q, "ANNEXE"), f->Annexe);
    SetFieldText(DiscChamp(q, "TEMOINS"), f->Temoins);
    SetFieldText(DiscChamp(q, "TEMOIGNAGE_PERSONNEL"), f->TemoignagePersonnel);
    SetFieldText(DiscChamp(q, "TEMOIGNAGE_ELEVE"), f->TemoignageEleve);
    SetFieldText(DiscChamp(q, "CODE_USER"), f->CodeUser);
    SetFieldInteger(DiscChamp(q, "ID_LMV"), f->IdLmv);
    SetFieldInteger(DiscChamp(q, "NIVEAU_RETARD"), f->NiveauRetard);
    SetFieldInteger(DiscChamp(q, "FAIT_PARENT"), f->FaitParentID);
    SetFlagOneOrNull(DiscChamp(q, "FLG_SEND_LMV"), f->SendLmv);
    // RESUME_FAIT is not null: emptied, never NULL.
    if (IsBlank(f->ResumeDefaut))
        DiscChamp(q, "RESUME_FAIT").SetAsString(QString());
    if (IsBlank(f->DetailDefaut))
        DiscChamp(q, "DETAIL_FAIT").SetAsString(QString());
}

void TRegistreDiscipline::AfterSaveItem(int index)
{
    TFaitDiscipline *f = GetItem(index);
    // Runs once the fact has its identifier, which its sanctions store as FAIT_ID. Sanctions that
    // were not loaded cannot have changed and are not read just for this.
    if (f->m_sanctions)
        f->m_sanctions->Save();
}

std::optional<TDroitEcriture> TRegistreDiscipline::DroitEcriture() const
{
    TDroitEcriture droit{.Module = ModuleDroit::Discipline, .AnneePassee = m_archive};
    // A teacher may add his own behaviour reports, and nothing else.
    int auteur = 0;
    // Any deletion rules the teacher case out, and so does a modified fact, one without ProfID or
    // a second author. Two new facts with ProfID 7 give Professeur = 7; with 7 and then 9 the loop
    // stops and Professeur is left unset.
    bool seulementRapports = Deleted.isEmpty();
    for (int i = 0; i < Count() && seulementRapports; ++i) {
        const TFaitDiscipline *f = GetItem(i);
        if (f->State == osNoChange)
            continue;
        seulementRapports = f->State == osNew && f->ProfID > 0 && (auteur == 0 || auteur == f->ProfID);
        auteur = f->ProfID;
    }
    if (seulementRapports)
        droit.Professeur = auteur;
    return droit;
}

void TRegistreDiscipline::Trie()
{
    // Most recent day first, as in the query. HeureFait is not compared: facts with the same
    // DateFait keep their present order.
    std::stable_sort(Items.begin(), Items.end(), [](TBaseObject *a, TBaseObject *b) {
        return static_cast<TFaitDiscipline *>(a)->DateFait > static_cast<TFaitDiscipline *>(b)->DateFait;
    });
}

// Both limits belong to the year: a fact on the first or the last day is accepted, whatever its
// time.
void TRegistreDiscipline::VerifieDate(const TFaitDiscipline *fait) const
{
    const TDateTime jour = DateOnly(fait->DateFait);
    if (jour < m_premier || jour > m_dernier)
        throw EFaitDisciplineHorsDate();
}

TFaitDiscipline *TRegistreDiscipline::FindFaitById(int id) const
{
    return FindItemById<TFaitDiscipline>(Items, id);
}

TFaitDiscipline *TRegistreDiscipline::Add(TFaitDiscipline *fait)
{
    // The check comes before any change, so a refused fact leaves the register untouched and still
    // belongs to the caller.
    VerifieDate(fait);
    fait->EleveID = m_eleveId;
    fait->Registre = this;
    TDistributor::Add(fait);
    Trie();
    return fait;
}

// A fact that is null or not in this register is ignored. A fact already stored stays in Deleted
// until the save; one never stored is destroyed here, so the caller must not use its pointer
// afterwards.
void TRegistreDiscipline::Delete(TFaitDiscipline *fait)
{
    if (!fait || !Items.contains(fait))
        return;
    TTableSanction *sanctions = fait->GetSanctions();
    while (sanctions->Count() > 0)
        sanctions->Delete(sanctions->GetItem(0));
    for (TBaseObject *o : Items) {
        auto *enfant = static_cast<TFaitDiscipline *>(o);
        if (enfant != fait && fait->Id > 0 && enfant->FaitParentID == fait->Id) {
            // Children survive their parent and are merely detached. The base Add records the
            // change without the date check and the sort of this class, which would reorder Items
            // during the loop.
            enfant->FaitParentID = 0;
            TDistributor::Add(enfant);
        }
    }
    const bool jamaisEnregistre = fait->Id < 1;
    TDistributor::Delete(fait);
    // A fact never saved has no row to wait for: the collection would lose it.
    if (jamaisEnregistre)
        delete fait;
}

bool TRegistreDiscipline::Save()
{
    // The register's own state is not enough: a change may sit in a sanction or a planned day
    // alone, so the loop below goes down to both, without loading lists that nobody has opened.
    bool change = IsModified();
    for (TBaseObject *o : Items) {
        auto *f = static_cast<TFaitDiscipline *>(o);
        // Dates are checked before the transaction starts, because a fact's date may have been
        // changed since Add accepted it.
        if (f->State == osNew || f->State == osModified)
            VerifieDate(f);
        if (f->m_sanctions && f->m_sanctions->IsModified())
            change = true;
        if (f->m_sanctions)
            for (TBaseObject *s : f->m_sanctions->Items) {
                auto *sanction = static_cast<TSanction *>(s);
                if (sanction->HorairesCharges() && sanction->GetHoraires()->IsModified())
                    change = true;
            }
    }
    if (!change)
        return true;
    // The right is asked for when there is something to write, and before the first statement
    // reaches the database. DroitEcriture gives a value on every path here, so it can be
    // dereferenced.
    ExigeDroit(*DroitEcriture());
    // Inside a caller's transaction the rollback is the caller's: reading the
    // rows again before it would show the half-written ones.
    const bool imbrique = Query->Database() && Query->Database()->InTransaction();
    try {
        TSaveTransaction tx;
        // Deleted facts take their sanctions and their days with them.
        for (TBaseObject *o : Deleted) {
            // The days must go before the sanctions: the subquery finds them through
            // SANCTION_DISCIPLINE, whose rows the second statement removes.
            TQuery q(Query->Database());
            q.SQL().Add(
                QStringLiteral("DELETE FROM SANCTION_PLANIFICATION WHERE SANCTION_ID IN "
                               "(SELECT SANCTION_ID FROM SANCTION_DISCIPLINE WHERE FAIT_ID = :iFait)"));
            q.ParamByName(QStringLiteral("iFait")).SetAsInteger(o->Id);
            q.ExecSQL();
            TQuery s(Query->Database());
            s.SQL().Add(QStringLiteral("DELETE FROM SANCTION_DISCIPLINE WHERE FAIT_ID = :iFait"));
            s.ParamByName(QStringLiteral("iFait")).SetAsInteger(o->Id);
            s.ExecSQL();
        }
        for (TBaseObject *o : Items) {
            auto *f = static_cast<TFaitDiscipline *>(o);
            // The document number is taken inside the transaction, just before the rows are
            // written. A fact otherwise unchanged must become modified, or its new number would
            // not be saved; a new fact keeps its state.
            if (f->NumeroADonner && !IsBlank(f->Document)) {
                TDocDiscipline docs(Query->Database());
                f->NumDocument = docs.GetNumeroDocument(f->Document);
                if (f->State == osNoChange)
                    f->State = osModified;
            }
        }
        // Writes the facts, then through AfterSaveItem their sanctions, and through these the
        // planned days, all before the commit.
        TDistributor::Save();
        tx.Commit();
    } catch (...) {
        if (!imbrique)
            Relit();
        throw;
    }
    // Cleared after the commit alone: if the save fails, this line is not reached.
    for (TBaseObject *o : Items)
        static_cast<TFaitDiscipline *>(o)->NumeroADonner = false;
    return true;
}

// Replaces the contents of memory with the stored rows after a failed save. Unsaved changes are
// lost, and pointers to facts, sanctions or days obtained earlier are no longer valid.
void TRegistreDiscipline::Relit()
{
    try {
        for (int i = static_cast<int>(Items.size()) - 1; i >= 0; --i)
            delete Items[i];
        Items.clear();
        qDeleteAll(Deleted);
        Deleted.clear();
        Load();
    } catch (const Exception &) {
        // The save's own error is the one the user must see.
    }
}

// Creates a new fact that carries the heavier sanction. Returns null, changing nothing, when an
// argument is missing or the original fact has no sanction to aggravate. The returned fact belongs
// to the register and is not saved yet.
TFaitDiscipline *TRegistreDiscipline::AgraveSanction(TFaitDiscipline *fait, TSanction *sanction,
                                                     TDateTime date, const QString &resume)
{
    if (!fait || !sanction || !fait->GetSanction())
        return nullptr;
    auto nouveau = std::make_unique<TFaitDiscipline>();
    nouveau->DateFait = date;
    nouveau->EleveID = m_eleveId;
    nouveau->SetResume(resume);
    nouveau->AgraveSanction = QStringLiteral("1");
    // Checked before Add(fait) so that a bad date throws while the register is still unchanged;
    // the unique_ptr then frees the new fact. After this, its own Add cannot fail on the date.
    VerifieDate(nouveau.get());
    Add(fait);
    TFaitDiscipline *f = Add(nouveau.release());
    f->AddSanction(sanction);
    return f;
}

// Collects the open days of the sanction in force of each fact; sanctions lower in the table are
// not searched. The pointers still belong to their lists, so they must not be deleted or kept
// beyond a reload.
void TRegistreDiscipline::RechercheSanctionNonValidee(QList<THoraireSanction *> &liste)
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        TSanction *s = GetItem(i)->GetSanction();
        if (!s || s->GetIsRealise())
            continue;
        THorairesSanction *h = s->GetHoraires();
        for (int j = 0; j < h->Count(); ++j)
            if (!h->GetItem(j)->Realise)
                liste << h->GetItem(j);
    }
}

// An id of 0 would match any fact that has no IdLmv, so callers should pass a real one.
bool TRegistreDiscipline::IsFaitLMVIDExist(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->IdLmv == id)
            return true;
    return false;
}

// The highest level reached by any fact, not the latest: levels 1, 3 and 2 give 3. An empty
// register gives 0.
int TRegistreDiscipline::GetNiveauSanctionRetard() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        n = std::max(n, GetItem(i)->NiveauRetard);
    return n;
}

TDateTime TRegistreDiscipline::GetJourRetardInjustifieAtteint(int eleveId, int n, TDateTime premierJour)
{
    // The late-arrivals list's own search: one rule of validity and bounds.
    return JourRetardInjustifieAtteint(eleveId, n, premierJour);
}

bool TRegistreDiscipline::IsFaitHaveEnfant(const TFaitDiscipline *fait) const
{
    // A fact not yet stored has no identifier that a child could refer to.
    if (!fait || fait->Id < 1)
        return false;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FaitParentID > 0 && GetItem(i)->FaitParentID == fait->Id)
            return true;
    return false;
}

// The base is built with charge false: during its constructor this class's SetSQL cannot be
// reached yet and m_faits is still empty. Load follows once the identifiers are in place. Texts
// that are not numbers are dropped.
TRegistreDisciplineReduit::TRegistreDisciplineReduit(int eleveId, TDateTime premierJour,
                                                     TDateTime dernierJour, TTypeSanctions *types,
                                                     bool archive, const QStringList &faits)
    : TRegistreDiscipline(eleveId, premierJour, dernierJour, types, archive, false)
{
    for (const QString &f : faits) {
        bool ok = false;
        const int id = f.trimmed().toInt(&ok);
        if (ok)
            m_faits << id;
    }
    Load();
}

// Tells whether this register can serve another selection. One built for 12 and 15 covers "15" but
// not "12" with "18". A text that is not a number counts as not covered; an empty selection is
// covered.
bool TRegistreDisciplineReduit::CoversSelection(const QStringList &faits) const
{
    for (const QString &f : faits) {
        bool ok = false;
        const int id = f.trimmed().toInt(&ok);
        if (!ok || !m_faits.contains(id))
            return false;
    }
    return true;
}

void TRegistreDisciplineReduit::SetSQL()
{
    QStringList ids;
    for (int id : m_faits)
        ids << QString::number(id);
    // "IN ()" is not valid SQL, so an empty selection searches for -1 instead.
    if (ids.isEmpty())
        ids << QStringLiteral("-1");
    // The school year's dates are not part of this condition: the chosen facts are found by pupil
    // and identifier. The order is the same as in the full register.
    SelectSQL =
        QStringLiteral("SELECT * FROM %1 WHERE ELEVE_ID = %2 AND FAIT_ID IN (%3) "
                       "ORDER BY DATE_FAIT DESC, CASE WHEN HEURE IS NULL THEN 1 ELSE 0 END, HEURE DESC, "
                       "FAIT_ID DESC")
            .arg(Table())
            .arg(m_eleveId)
            .arg(ids.join(QLatin1Char(',')));
    KeyField = QStringLiteral("FAIT_ID");
    CounterName = QStringLiteral("FAIT");
}

// ---------------------------------------------------------------- pupil

TRegistreDiscipline *TEleve::GetRegistreDiscipline()
{
    // The function runs when the slot is still empty; later calls give back the same register with
    // its unsaved changes.
    return Cache.Slot(TCacheEleve::RegistreDiscipline).GetOrCreate<TRegistreDiscipline>([this] {
        if (!Ecole)
            throw Exception(
                QStringLiteral("Le registre disciplinaire de l'élève %1 demande son année scolaire.")
                    .arg(ELEVE_ID));
        return std::make_unique<TRegistreDiscipline>(ELEVE_ID, Ecole->GetDateDebutAnnee(),
                                                     Ecole->GetDateFinAnnee(), Ecole->GetTypeSanctions(),
                                                     Ecole->AnneePassee);
    });
}

TRegistreDisciplineReduit *TEleve::InitRegistreDisciplineReduit(const QStringList &faits)
{
    // Position 1 keeps the reduced register apart from the full one. It is reused while it covers
    // the requested facts; otherwise a new one takes its place, so a pointer from an earlier call
    // should not be kept.
    TOwnedSlot &slot = Cache.Slot(TCacheEleve::RegistreDiscipline, 1);
    if (auto *reduit = slot.Get<TRegistreDisciplineReduit>(); reduit && reduit->CoversSelection(faits))
        return reduit;
    if (!Ecole)
        throw Exception(QStringLiteral("Le registre disciplinaire de l'élève %1 demande son année scolaire.")
                            .arg(ELEVE_ID));
    return slot.Put(std::make_unique<TRegistreDisciplineReduit>(
        ELEVE_ID, Ecole->GetDateDebutAnnee(), Ecole->GetDateFinAnnee(), Ecole->GetTypeSanctions(),
        Ecole->AnneePassee, faits));
}

// Sends the fact itself if it has an IdLmv, otherwise those of its children that have one, with
// the fact as parent. Returns true when everything was accepted or there was nothing to send. It
// may save the whole register, including other pending changes.
bool EnvoieValidationPlateforme(TEcole *ecole, TRegistreDiscipline &registre, TFaitDiscipline &fait)
{
    QList<std::pair<TFaitDiscipline *, TFaitDiscipline *>> envois;
    if (fait.IdLmv != 0)
        envois.append(std::pair<TFaitDiscipline *, TFaitDiscipline *>(&fait, nullptr));
    else
        for (int i = 0; i < registre.Count(); ++i) {
            TFaitDiscipline *enfant = registre.GetItem(i);
            if (fait.Id > 0 && enfant->FaitParentID == fait.Id && enfant->IdLmv != 0)
                envois.append(std::pair<TFaitDiscipline *, TFaitDiscipline *>(enfant, &fait));
        }
    if (envois.isEmpty())
        return true;
    std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme();
    if (moteur)
        moteur->InitParam(ecole, 0);
    bool tout = true;
    bool marque = false;
    for (const auto &[envoye, parent] : envois) {
        // For a child, the decision was taken on the parent, so the parent's sanction is the one
        // that counts.
        const bool avecSanction = (parent ? parent : envoye)->GetSanction() != nullptr;
        bool ok = false;
        try {
            // Without an engine the sending counts as failed, so the facts are marked to be sent
            // later. An Exception has the same effect and does not stop the remaining ones.
            ok = moteur && moteur->EnvoieValidationsDiscipline(envoye, parent, avecSanction);
        } catch (const Exception &) {
            ok = false;
        }
        // SendLmv means "still to be sent", so it must be the opposite of ok. A success on a
        // waiting fact clears it, a failure on one not waiting sets it; in the other two cases it
        // is already right and nothing needs saving.
        if (ok == envoye->SendLmv) {
            envoye->SendLmv = !ok;
            registre.Modify(envoye);
            marque = true;
        }
        tout = tout && ok;
    }
    // One save after the loop covers all changed flags, and none is made when no flag changed.
    if (marque)
        registre.Save();
    return tout;
}
