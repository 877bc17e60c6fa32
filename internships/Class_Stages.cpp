/*
 * Manages employers with their contacts and activity sectors, and the internships pupils do with
 * them. TEmployeurs owns the employers and the sector list; each employer reads its contacts and
 * sector links on first use. TStages holds one pupil's internships and points into an employers'
 * list, either borrowed from the school or kept alive by a shared pointer, so that list must exist
 * before the internships load. Saving the employers carries their contacts along in one
 * transaction. Precharge fills the caches of many pupils with few statements, through the same row
 * reader as a single load.
 */
#include "internships/Class_Stages.h"

#include "core/FieldFlags.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/Clock.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
// Beside the internship grades in the pupil's internship group, freed with
// them by ReleaseStagesEpreuves.
constexpr int kSlotStages = 1;
// Pupils read by one statement of the preload.
constexpr int kStagesParLecture = 256;

QString StagesCol(const char *name)
{
    return QString::fromLatin1(name);
}

TDateTime DateStage(TField &field)
{
    // A NULL column becomes the empty date, which EcritDate turns back into NULL.
    return field.IsNull() ? TDateTime() : field.AsDateTime();
}
} // namespace

// ---------------------------------------------------------------- employers

namespace {
QString Cle(const QString &texte)
{
    // The key for comparing names: " Horeca" and "HORECA" are equal. Accents still count, unlike
    // in CleRecherche.
    return texte.trimmed().toUpper();
}
} // namespace

bool TSecteurActivite::HasCommissionParitaire(const QString &numero) const
{
    const QString cherche = numero.trimmed();
    // Without this test an empty number would match the empty piece that a closing semicolon
    // leaves, as in "118;".
    if (cherche.isEmpty())
        return false;
    const QStringList numeros = COMMISSION_PARITAIRE.split(QLatin1Char(';'));
    // Whole pieces are compared, each trimmed: "118; 200" holds "200" but not "20".
    return std::any_of(numeros.cbegin(), numeros.cend(), [&cherche](const QString &n) {
        return n.trimmed().compare(cherche, Qt::CaseInsensitive) == 0;
    });
}

TSecteursActivites::TSecteursActivites()
{
    Load();
}

void TSecteursActivites::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM SECTEUR_ACTIVITE");
    KeyField = QStringLiteral("SECTEUR_ID");
    CounterName = QStringLiteral("SECTEUR");
}

void TSecteursActivites::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSecteurActivite;
        Items.append(s);
        s->Id = Query->FieldByName(KeyField).AsInteger();
        s->LIBELLE = Query->FieldByName(StagesCol("LIBELLE")).AsString();
        s->COMMISSION_PARITAIRE = Query->FieldByName(StagesCol("COMMISSION_PARITAIRE")).AsString();
        Query->Next();
    }
}

void TSecteursActivites::WriteItem(int index)
{
    SetFieldText(Query->FieldByName(StagesCol("LIBELLE")), GetItem(index)->LIBELLE);
    SetFieldText(Query->FieldByName(StagesCol("COMMISSION_PARITAIRE")), GetItem(index)->COMMISSION_PARITAIRE);
}

TSecteurActivite *TSecteursActivites::FindById(int id) const
{
    return FindItemById<TSecteurActivite>(Items, id);
}

TSecteurActivite *TSecteursActivites::Add(std::unique_ptr<TSecteurActivite> secteur)
{
    // A blank label is refused. On each refusal the unique_ptr still owns the sector and frees it,
    // so the caller's object is gone whatever the result.
    if (!secteur || Cle(secteur->LIBELLE).isEmpty())
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Cle(GetItem(i)->LIBELLE) == Cle(secteur->LIBELLE))
            return nullptr;
    // Ownership leaves the unique_ptr only here, once no refusal is possible.
    return static_cast<TSecteurActivite *>(TDistributor::Add(secteur.release()));
}

void TSecteursActivites::FindByCommissionParitaire(const QString &numero, QList<TSecteurActivite *> &liste) const
{
    // Emptied first, so a blank number gives an empty list and not the result of an earlier
    // search.
    liste.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->HasCommissionParitaire(numero))
            liste << GetItem(i);
}

// Defined here, where the contact and link classes are complete, as the unique_ptr members need to
// destroy them.
TEmployeur::TEmployeur() = default;
TEmployeur::~TEmployeur() = default;

const QList<std::pair<const char *, QString TEmployeur::*>> &TEmployeur::ColonnesTexte()
{
    // LoadItems and WriteItem both walk this table, so a text column added here is read and
    // written alike. The names go to FieldByName and must stay spelled as in the database.
    static const QList<std::pair<const char *, QString TEmployeur::*>> colonnes = {
        {"NOM", &TEmployeur::NOM},
        {"RAISON_SOCIALE", &TEmployeur::RAISON_SOCIALE},
        {"RUE", &TEmployeur::RUE},
        {"NUMERO", &TEmployeur::NUMERO},
        {"BOITE", &TEmployeur::BOITE},
        {"CODE_POSTAL", &TEmployeur::CODE_POSTAL},
        {"LOCALITE", &TEmployeur::LOCALITE},
        {"PAYS", &TEmployeur::PAYS},
        {"TELEPHONE", &TEmployeur::TELEPHONE},
        {"FAX", &TEmployeur::FAX},
        {"GSM", &TEmployeur::GSM},
        {"NOTES", &TEmployeur::NOTES},
        {"COMMISION_PARIT", &TEmployeur::COMMISION_PARIT},
        {"TVA", &TEmployeur::TVA},
        {"COMPTE_BANCAIRE", &TEmployeur::COMPTE_BANCAIRE},
        {"CODE_NACE", &TEmployeur::CODE_NACE},
        {"ONSS", &TEmployeur::ONSS},
        {"NOM_ASSURANCE", &TEmployeur::NOM_ASSURANCE},
        {"NUM_POLICE", &TEmployeur::NUM_POLICE},
        {"MAIL", &TEmployeur::MAIL},
        {"NUM_UNIT_ENTREPRISE", &TEmployeur::NUM_UNIT_ENTREPRISE},
        {"HOR_LUN_DEB", &TEmployeur::HOR_LUN_DEB},
        {"HOR_LUN_FIN", &TEmployeur::HOR_LUN_FIN},
        {"HOR_MAR_DEB", &TEmployeur::HOR_MAR_DEB},
        {"HOR_MAR_FIN", &TEmployeur::HOR_MAR_FIN},
        {"HOR_MER_DEB", &TEmployeur::HOR_MER_DEB},
        {"HOR_MER_FIN", &TEmployeur::HOR_MER_FIN},
        {"HOR_JEU_DEB", &TEmployeur::HOR_JEU_DEB},
        {"HOR_JEU_FIN", &TEmployeur::HOR_JEU_FIN},
        {"HOR_VEN_DEB", &TEmployeur::HOR_VEN_DEB},
        {"HOR_VEN_FIN", &TEmployeur::HOR_VEN_FIN},
        {"HOR_SAM_DEB", &TEmployeur::HOR_SAM_DEB},
        {"HOR_SAM_FIN", &TEmployeur::HOR_SAM_FIN},
        {"HOR_DIM_DEB", &TEmployeur::HOR_DIM_DEB},
        {"HOR_DIM_FIN", &TEmployeur::HOR_DIM_FIN},
    };
    return colonnes;
}

TResponsablesEmployeurs *TEmployeur::GetResponsables()
{
    // The first call runs a query. Code that only wants to know whether contacts were touched asks
    // HasResponsables() first, as TEmployeurs::Save does.
    if (!m_responsables)
        m_responsables = std::make_unique<TResponsablesEmployeurs>(this);
    return m_responsables.get();
}

TSecteursActivitesEntreprise *TEmployeur::GetSecteurs()
{
    // Employeurs must be set before the first call: the links are resolved through its sector
    // list, and a list built without it stays empty.
    if (!m_secteurs)
        m_secteurs = std::make_unique<TSecteursActivitesEntreprise>(this);
    return m_secteurs.get();
}

TResponsableEmployeur *TEmployeur::FindResponsableByNom(const QString &nom)
{
    TResponsablesEmployeurs *resp = GetResponsables();
    const QString cherche = nom.trimmed();
    for (int i = 0; i < resp->Count(); ++i)
        if (resp->GetItem(i)->NOM == cherche)
            return resp->GetItem(i);
    return nullptr;
}

bool TEmployeur::HasSecteur(const TSecteurActivite *secteur)
{
    TSecteursActivitesEntreprise *liens = GetSecteurs();
    // Compares addresses, so the sector must come from the list that this employer's TEmployeurs
    // owns. An equal sector from another list is not found.
    for (int i = 0; i < liens->Count(); ++i)
        if (liens->GetItem(i)->Secteur == secteur)
            return true;
    return false;
}

const TSecteurActivite *TEmployeur::FindSecteurById(int id)
{
    TSecteursActivitesEntreprise *liens = GetSecteurs();
    // A link's Id is its sector's number, so id is a SECTEUR_ID and not a number of the link's
    // own.
    for (int i = 0; i < liens->Count(); ++i)
        if (liens->GetItem(i)->Id == id)
            return liens->GetItem(i)->Secteur;
    return nullptr;
}

QString TEmployeur::GetAdresseRue() const
{
    // Both spaces are put in whether or not the parts are filled: "Rue Haute", "12" and no box
    // give "Rue Haute 12 ".
    return RUE + QLatin1Char(' ') + NUMERO + QLatin1Char(' ') + BOITE;
}

int TEmployeur::GetNbStagiaires() const
{
    return GetNbStagiaires(Clock::Today());
}

int TEmployeur::GetNbStagiaires(TDateTime aujourdhui) const
{
    // An unsaved employer has no number an internship could refer to, so the query is spared.
    if (Id <= 0)
        return 0;
    TQueryInternal q;
    q.SetRequestLive(false);
    // DISTINCT counts pupils, not internships: one pupil with two running internships counts once.
    // A NULL end date fails the comparison and is not counted.
    q.SQL().Add(QStringLiteral("SELECT COUNT(DISTINCT ELEVE_ID) FROM STAGE WHERE EMPLOYEUR_ID = :iEmployeur AND "
                               "DATE_FIN >= :dJour"));
    q.ParamByName(QStringLiteral("iEmployeur")).SetAsInteger(Id);
    // The time of day is dropped, so an internship ending today is still counted at 15:30, when
    // its midnight end would otherwise be past.
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(TDateTime::FromDate(aujourdhui.ToDate()));
    q.Open();
    return q.Fields(0).AsInteger();
}

// The sectors are created first because each employer reaches them through its Employeurs pointer
// when its links are read.
TEmployeurs::TEmployeurs() : m_secteurs(std::make_unique<TSecteursActivites>())
{
    Load();
}

TEmployeurs::~TEmployeurs() = default;

void TEmployeurs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EMPLOYEURS ORDER BY NOM");
    KeyField = QStringLiteral("EMPLOYEUR_ID");
    CounterName = QStringLiteral("EMPLOYEURS");
}

void TEmployeurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEmployeur;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        // The structured binding gives a column name and a pointer to member, so one line fills
        // every text field of the table.
        for (const auto &[colonne, champ] : TEmployeur::ColonnesTexte())
            e->*champ = Query->FieldByName(StagesCol(colonne)).AsString();
        e->NOMBRE_SALARIE = Query->FieldByName(StagesCol("NOMBRE_SALARIE")).AsInteger();
        e->PARENT_ID = Query->FieldByName(StagesCol("PARENT_ID")).AsInteger();
        e->FLG_TEMPORAIRE = Query->FieldByName(StagesCol("FLG_TEMPORAIRE")).AsInteger() == 1;
        // The way back to the sector list. Without it TSecteursActivitesEntreprise::LoadItems
        // finds no reference and offers no sector.
        e->Employeurs = this;
        Query->Next();
    }
}

void TEmployeurs::WriteItem(int index)
{
    const TEmployeur *e = GetItem(index);
    for (const auto &[colonne, champ] : TEmployeur::ColonnesTexte())
        SetFieldText(Query->FieldByName(StagesCol(colonne)), e->*champ);
    Query->FieldByName(StagesCol("NOMBRE_SALARIE")).SetAsInteger(e->NOMBRE_SALARIE);
    Query->FieldByName(StagesCol("PARENT_ID")).SetAsInteger(e->PARENT_ID);
    Query->FieldByName(StagesCol("FLG_TEMPORAIRE")).SetAsInteger(e->FLG_TEMPORAIRE ? 1 : 0);
}

void TEmployeurs::AfterSaveItem(int index)
{
    // GetItem is used below on this index, so a position outside the list is turned away first.
    if (index < 0 || index >= Count())
        return;
    TEmployeur *e = GetItem(index);
    // Contacts follow their employer because each writes the employer's Id into its row, and a new
    // employer must have its number by then. Contacts never read are left unread.
    if (e->HasResponsables())
        e->GetResponsables()->Save();
}

TEmployeur *TEmployeurs::FindById(int id) const
{
    return FindItemById<TEmployeur>(Items, id);
}

TEmployeur *TEmployeurs::Add(std::unique_ptr<TEmployeur> employeur)
{
    // Only a blank name is refused, and the object is then freed. Equal names are accepted here,
    // unlike for sectors.
    if (!employeur || employeur->NOM.trimmed().isEmpty())
        return nullptr;
    return static_cast<TEmployeur *>(TDistributor::Add(employeur.release()));
}

TEmployeur *TEmployeurs::Modifie(TEmployeur *employeur)
{
    // Membership is tested first, so a pointer foreign to the list is not dereferenced. The edits
    // are already in the object; null only tells that they were not handed to the base.
    if (!Items.contains(employeur) || employeur->NOM.trimmed().isEmpty())
        return nullptr;
    return static_cast<TEmployeur *>(TDistributor::Add(employeur));
}

TEmployeur *TEmployeurs::FindByNom(const QString &nom) const
{
    const QString cle = Cle(nom);
    // With equal names the first in list order is returned; case and outer spaces do not count.
    for (int i = 0; i < Count(); ++i)
        if (Cle(GetItem(i)->NOM) == cle)
            return GetItem(i);
    return nullptr;
}

void TEmployeurs::Delete(TEmployeur *employeur)
{
    // An employer of another list, or null, is ignored before anything reads it.
    if (!Items.contains(employeur))
        return;
    TDistributor::Delete(employeur);
    // Never written: no row to remove, nothing keeps it.
    if (employeur->Id == -1)
        delete employeur;
}

bool TEmployeurs::Save()
{
    // The contacts of an unchanged employer are saved with the employers too.
    bool aEcrire = IsModified();
    // Stops at the first modified contact list. HasResponsables() comes first so that the check
    // does not load the contacts of every employer.
    for (int i = 0; i < Count() && !aEcrire; ++i)
        aEcrire = GetItem(i)->HasResponsables() && GetItem(i)->GetResponsables()->IsModified();
    // With nothing to write, no right is asked and no transaction is opened.
    if (!aEcrire)
        return true;
    // The deletions run before the inherited save would ask.
    if (IsModified())
        ExigeDroit(*DroitEcriture());
    // Opened after the right has been checked, so a refusal starts no transaction. The loaded
    // contact lists are tracked before the saving begins, as they are written inside it.
    TSaveTransaction transaction;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->HasResponsables())
            transaction.Track(*GetItem(i)->GetResponsables());
    // Contacts and links have no meaning without their employer.
    SaveDansTransaction(*this, [](int employeurId) {
        // Runs with the number of an employer being deleted. The table names can go into the text
        // because they are the two literals here; the number is bound.
        for (const char *table : {"RESP_EMPLOYEURS", "SECTEUR_ACTIVITE_EMPLOYEUR"}) {
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("DELETE FROM %1 WHERE EMPLOYEUR_ID = :iEmployeur").arg(QLatin1String(table)));
            q.ParamByName(QStringLiteral("iEmployeur")).SetAsInteger(employeurId);
            q.ExecSQL();
        }
    });
    // Last of all, so employers, contacts and the removal of orphaned rows become permanent
    // together.
    transaction.Commit();
    return true;
}

namespace {
bool CompteStages(const TEmployeur *employeur, const char *colonne)
{
    // Null or never saved means no internship can point to it, so the answer needs no query.
    if (!employeur || employeur->Id <= 0)
        return false;
    TQueryInternal q;
    q.SetRequestLive(false);
    // A column name cannot be bound, so it is put into the text; callers must pass a literal
    // column of STAGE, as the two below do.
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM STAGE WHERE %1 = :iEmployeur").arg(QLatin1String(colonne)));
    q.ParamByName(QStringLiteral("iEmployeur")).SetAsInteger(employeur->Id);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// Search keys: case and accents ignored alike on both sides.
QString CleRecherche(const QString &texte)
{
    return RemoveAccents(texte.toLower()).toUpper();
}

bool AvantTexte(const QString &a, const QString &b)
{
    // Strictly less, as lower_bound requires: for "Namur" and "NAMUR" it is false both ways, which
    // is how InsereTrie recognises equal texts.
    return CompareTextLocale(a, b, Qt::CaseInsensitive) < 0;
}

// Inserts (texte, item) in order of the text, case ignored, unless the text
// is already there.
template <class T> void InsereTrie(QList<QPair<QString, T *>> &liste, const QString &texte, T *item)
{
    const auto avant = [](const QPair<QString, T *> &p, const QString &t) { return AvantTexte(p.first, t); };
    // The search is valid only if the list is already in this same order, so a list passed in must
    // be empty or built by InsereTrie.
    const auto pos = std::lower_bound(liste.begin(), liste.end(), texte, avant);
    // pos is the first entry not before the text; if the text is not before that entry either,
    // they are equal. With "Anvers" and "Bruges" listed, "bruges" stops at "Bruges" and is
    // dropped, so the first spelling and its item stay.
    if (pos != liste.end() && !AvantTexte(texte, pos->first))
        return;
    liste.insert(pos, qMakePair(texte, item));
}

void InsereTrie(QStringList &liste, const QString &texte)
{
    const auto pos = std::lower_bound(liste.begin(), liste.end(), texte, AvantTexte);
    // The same test for a list of texts alone: an equal text, case ignored, is not added again.
    if (pos != liste.end() && !AvantTexte(texte, *pos))
        return;
    liste.insert(pos, texte);
}

QList<TEmployeur *> ParNom(QList<TEmployeur *> liste)
{
    // Stable, so employers of equal name keep the order they had in the list. The parameter is a
    // copy, and the caller's list is not reordered.
    std::stable_sort(liste.begin(), liste.end(), [](const TEmployeur *a, const TEmployeur *b) {
        return CompareTextLocale(a->NOM, b->NOM, Qt::CaseInsensitive) < 0;
    });
    return liste;
}
} // namespace

bool TEmployeurs::HasStages(const TEmployeur *employeur) const
{
    // Asks the table at each call, over all pupils and years, so the answer does not depend on
    // which internships are loaded.
    return CompteStages(employeur, "EMPLOYEUR_ID");
}

bool TEmployeurs::HasStagesAsLieu(const TEmployeur *employeur) const
{
    // Counts the internships done at this address, which may have been signed with another
    // employer in EMPLOYEUR_ID.
    return CompteStages(employeur, "LIEU_ID");
}

QList<TEmployeur *> TEmployeurs::GetLieux(const TEmployeur *employeur) const
{
    QList<TEmployeur *> lieux;
    // A number of 0 would match every employer without a parent, since PARENT_ID is 0 for them.
    if (!employeur || employeur->Id <= 0)
        return lieux;
    // An employer recorded as its own parent is left out, so the result never contains the one
    // asked about.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->PARENT_ID == employeur->Id && GetItem(i) != employeur)
            lieux << GetItem(i);
    return ParNom(lieux);
}

QList<TEmployeur *> TEmployeurs::GetSiegesSociaux() const
{
    QList<TEmployeur *> sieges;
    // Has no parent and is not temporary; an employer failing either test is left out.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->PARENT_ID <= 0 && !GetItem(i)->FLG_TEMPORAIRE)
            sieges << GetItem(i);
    return ParNom(sieges);
}

namespace {
QList<TEmployeur *> EmployeursDe(const TEmployeurs &tous, const TListeEmployeurs *employeurs)
{
    QList<TEmployeur *> liste;
    // Null means every employer, while an empty list means none; the two filters turn an empty
    // list into null before calling. The result holds its own copies of the pointers, so the
    // caller may change the list it passed.
    if (employeurs) {
        for (const auto &p : *employeurs)
            if (p.second)
                liste << p.second;
    } else {
        for (int i = 0; i < tous.Count(); ++i)
            liste << tous.GetItem(i);
    }
    return liste;
}
} // namespace

void TEmployeurs::GetLocalites(QStringList &liste) const
{
    GetLocalitesOf(nullptr, liste);
}

void TEmployeurs::GetLocalitesOf(const TListeEmployeurs *employeurs, QStringList &liste) const
{
    const QList<TEmployeur *> source = EmployeursDe(*this, employeurs);
    // Cleared only after the source has been copied. Localities that differ by case alone appear
    // once, in the first spelling met.
    liste.clear();
    // A blank locality is no choice to filter on.
    for (const TEmployeur *e : source)
        if (!e->LOCALITE.trimmed().isEmpty())
            InsereTrie(liste, e->LOCALITE);
}

void TEmployeurs::GetSecteursOf(const TListeEmployeurs *employeurs, TListeSecteurs &liste) const
{
    const QList<TEmployeur *> source = EmployeursDe(*this, employeurs);
    liste.clear();
    for (TEmployeur *e : source) {
        // Reads the employer's links on first use, so the first call over a long list runs one
        // query per employer.
        const TSecteursActivitesEntreprise *liens = e->GetSecteurs();
        // The link holds its sector as const; looking it up by number gives the list's own
        // modifiable object, which the result needs. Sectors come out once each, ordered by label.
        for (int i = 0; i < liens->Count(); ++i)
            if (TSecteurActivite *s = m_secteurs->FindById(liens->GetItem(i)->Secteur->Id))
                InsereTrie(liste, s->LIBELLE, s);
    }
}

void TEmployeurs::SearchByNom(const QString &texte, TListeEmployeurs &liste) const
{
    liste.clear();
    // Both sides go through the same key, so "noel" finds "Noël". An empty text is contained in
    // every name and therefore lists all employers.
    const QString cherche = CleRecherche(texte.trimmed());
    for (int i = 0; i < Count(); ++i)
        if (CleRecherche(GetItem(i)->NOM).contains(cherche))
            InsereTrie(liste, GetItem(i)->NOM, GetItem(i));
}

void TEmployeurs::FilterByLocalites(const QStringList &localites, const TListeEmployeurs *candidats,
                                    TListeEmployeurs &liste) const
{
    // No locality chosen means no filter: liste is left as it was, not emptied.
    if (localites.isEmpty())
        return;
    // Null and empty candidates both mean searching all the employers.
    const bool tous = !candidats || candidats->isEmpty();
    // Copied first: the candidates may be the result list itself.
    const QList<TEmployeur *> source = EmployeursDe(*this, tous ? nullptr : candidats);
    if (tous)
        liste.clear();
    // A set, so each employer costs one lookup. The match is on the exact text, which is why
    // GetLocalitesOf returns the localities untrimmed.
    const QSet<QString> voulues(localites.cbegin(), localites.cend());
    for (TEmployeur *e : source)
        if (voulues.contains(e->LOCALITE))
            InsereTrie(liste, e->NOM, e);
}

void TEmployeurs::FilterBySecteurs(const QList<const TSecteurActivite *> &secteurs,
                                   const TListeEmployeurs *candidats, TListeEmployeurs &liste)
{
    // As with the localities, an empty choice leaves liste untouched.
    if (secteurs.isEmpty())
        return;
    // Matches are added to what liste already holds, in name order; the caller empties it to start
    // afresh. One common sector is enough for an employer to be taken.
    const bool tous = !candidats || candidats->isEmpty();
    const QList<TEmployeur *> source = EmployeursDe(*this, tous ? nullptr : candidats);
    for (TEmployeur *e : source)
        if (std::any_of(secteurs.cbegin(), secteurs.cend(), [e](const TSecteurActivite *s) {
                return s && e->HasSecteur(s);
            }))
            InsereTrie(liste, e->NOM, e);
}

// ---------------------------------------------------------------- contacts

TResponsablesEmployeurs::TResponsablesEmployeurs(TEmployeur *employeur) : m_employeur(employeur)
{
    // m_employeur is already set here, as SetSQL reads its Id to bind the query.
    Load();
}

void TResponsablesEmployeurs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = :iEmployeur ORDER BY NOM, PRENOM");
    KeyField = QStringLiteral("RESP_EMPLOYEUR_ID");
    CounterName = QStringLiteral("RESP_EMPLOYEURS");
    // Set before ParamByName, which looks for the parameter in this text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEmployeur")).SetAsInteger(m_employeur->Id);
}

namespace {
const QList<std::pair<const char *, QString TResponsableEmployeur::*>> &ColonnesResponsable()
{
    // Read by LoadItems and WriteItem alike, so a contact's column cannot be loaded and then
    // forgotten on saving.
    static const QList<std::pair<const char *, QString TResponsableEmployeur::*>> colonnes = {
        {"NOM", &TResponsableEmployeur::NOM},           {"PRENOM", &TResponsableEmployeur::PRENOM},
        {"FONCTION", &TResponsableEmployeur::FONCTION}, {"TUTEUR", &TResponsableEmployeur::TUTEUR},
        {"TELEPHONE", &TResponsableEmployeur::TELEPHONE}, {"FAX", &TResponsableEmployeur::FAX},
        {"GSM", &TResponsableEmployeur::GSM},           {"MAIL", &TResponsableEmployeur::MAIL},
    };
    return colonnes;
}
} // namespace

void TResponsablesEmployeurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *r = new TResponsableEmployeur;
        Items.append(r);
        r->Id = Query->FieldByName(KeyField).AsInteger();
        for (const auto &[colonne, champ] : ColonnesResponsable())
            r->*champ = Query->FieldByName(StagesCol(colonne)).AsString();
        Query->Next();
    }
}

void TResponsablesEmployeurs::WriteItem(int index)
{
    const TResponsableEmployeur *r = GetItem(index);
    // Read from the employer at writing time: a contact entered under a new employer gets the
    // number that employer received when it was saved just before.
    Query->FieldByName(StagesCol("EMPLOYEUR_ID")).SetAsInteger(m_employeur->Id);
    for (const auto &[colonne, champ] : ColonnesResponsable())
        SetFieldText(Query->FieldByName(StagesCol(colonne)), r->*champ);
}

TResponsableEmployeur *TResponsablesEmployeurs::FindById(int id) const
{
    return FindItemById<TResponsableEmployeur>(Items, id);
}

bool TResponsablesEmployeurs::NomAdmis(const TResponsableEmployeur *responsable) const
{
    const QString cle = Cle(responsable->NOM);
    if (cle.isEmpty())
        return false;
    // The contact itself is skipped, or Modifie would refuse every contact already in the list.
    // Only NOM counts: with "Dupont" Anne listed, "dupont" Marc is refused although the first
    // names differ.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i) != responsable && Cle(GetItem(i)->NOM) == cle)
            return false;
    return true;
}

TResponsableEmployeur *TResponsablesEmployeurs::Add(std::unique_ptr<TResponsableEmployeur> responsable)
{
    // A missing, blank or repeated name gives null, and the contact is freed with its unique_ptr.
    if (!responsable || !NomAdmis(responsable.get()))
        return nullptr;
    return static_cast<TResponsableEmployeur *>(TDistributor::Add(responsable.release()));
}

TResponsableEmployeur *TResponsablesEmployeurs::Modifie(TResponsableEmployeur *responsable)
{
    // Membership comes first because NomAdmis reads the contact, which must not happen with a
    // foreign or null pointer.
    if (!Items.contains(responsable) || !NomAdmis(responsable))
        return nullptr;
    return static_cast<TResponsableEmployeur *>(TDistributor::Add(responsable));
}

// ---------------------------------------------------------------- sector links

TSecteursActivitesEntreprise::TSecteursActivitesEntreprise(TEmployeur *employeur) : m_employeur(employeur)
{
    Load();
}

void TSecteursActivitesEntreprise::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = :iEmployeur");
    // The key is the sector's number, which already exists, so no counter is named here as it is
    // for the other lists.
    KeyField = QStringLiteral("SECTEUR_ID");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEmployeur")).SetAsInteger(m_employeur->Id);
}

void TSecteursActivitesEntreprise::LoadItems()
{
    // Links are resolved in the sector list of the employer's own TEmployeurs, so HasSecteur can
    // compare pointers. An employer outside any list has no reference and gets no links.
    const TSecteursActivites *reference =
        m_employeur->Employeurs ? m_employeur->Employeurs->GetSecteursActivites() : nullptr;
    if (!reference)
        return;
    while (!Query->Eof()) {
        // A sector gone from the list keeps its row but is not offered.
        if (const TSecteurActivite *secteur = reference->FindById(Query->FieldByName(KeyField).AsInteger())) {
            auto *lien = new TSecteurActiviteEntreprise;
            Items.append(lien);
            // Id repeats the sector's number, the one FindSecteurById looks for and STAGE stores.
            lien->Id = secteur->Id;
            lien->Secteur = secteur;
        }
        Query->Next();
    }
}

void TSecteursActivitesEntreprise::WriteItem(int index)
{
    Query->FieldByName(StagesCol("SECTEUR_ID")).SetAsInteger(GetItem(index)->Secteur->Id);
    Query->FieldByName(StagesCol("EMPLOYEUR_ID")).SetAsInteger(m_employeur->Id);
}

TSecteurActiviteEntreprise *TSecteursActivitesEntreprise::Add(std::unique_ptr<TSecteurActiviteEntreprise> lien)
{
    if (!lien || !lien->Secteur)
        return nullptr;
    // The pair of employer and sector is the whole content of a link, so a second one for the same
    // sector is refused and freed.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Secteur == lien->Secteur)
            return nullptr;
    // Set here so that a new link has the same kind of Id as a loaded one, whatever the caller put
    // in.
    lien->Id = lien->Secteur->Id;
    return static_cast<TSecteurActiviteEntreprise *>(TDistributor::Add(lien.release()));
}

void TSecteursActivitesEntreprise::RemoveSecteur(const TSecteurActivite *secteur)
{
    // Backwards, because Delete takes the entry out of Items: going forwards, the next one would
    // slide into the freed place and be skipped.
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->Secteur == secteur)
            Delete(GetItem(i));
}

// ---------------------------------------------------------------- internships

QString TStage::GetDateRuptureTexte() const
{
    return IsRompu() ? FormatDateShort(DATE_RUPTURE) : QString();
}

void TStage::SetRupture(const QString &commentaire, TDateTime date)
{
    // Changes only the object; both values reach the row when TStages is saved.
    COMMENTAIRE_RUPTURE = commentaire;
    DATE_RUPTURE = date;
}

TStages::TStages(int eleveId, int anneeScolaire, TEmployeurs *employeurs, std::shared_ptr<TEmployeurs> garde)
    : EleveId(eleveId), AnneeScolaire(anneeScolaire), m_employeurs(employeurs), m_garde(std::move(garde))
{
    // A caller without a list to lend passes null and a shared one instead. This must precede
    // Load, because a row whose employer cannot be found is skipped.
    if (!m_employeurs)
        m_employeurs = m_garde.get();
    Load();
}

// Does not load: Precharge adds the rows itself. m_employeurs must stay declared before m_garde,
// since members are set in declaration order and the move empties the pointer that get() reads.
// Year 0 keeps WriteItem from stamping a year on new internships.
TStages::TStages(TPrecharge, int eleveId, std::shared_ptr<TEmployeurs> employeurs)
    : TDistributor(true), EleveId(eleveId), AnneeScolaire(0), m_employeurs(employeurs.get()),
      m_garde(std::move(employeurs))
{
}

void TStages::SetSQL()
{
    // The year is not in the condition: the list holds the pupil's internships of all years,
    // latest start first. STAGE_ID settles equal dates, so the order is the same at each reading.
    SelectSQL =
        QStringLiteral("SELECT * FROM STAGE WHERE ELEVE_ID = :iEleve ORDER BY DATE_DEBUT DESC, STAGE_ID");
    KeyField = QStringLiteral("STAGE_ID");
    CounterName = QStringLiteral("STAGE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

void TStages::AjouteLigne(TQuery &q)
{
    // Expects q to stand on a row and does not advance it; LoadItems and Precharge each run their
    // own loop. Both statements select all columns, as needed here.
    TEmployeur *employeur =
        m_employeurs ? m_employeurs->FindById(q.FieldByName(StagesCol("EMPLOYEUR_ID")).AsInteger()) : nullptr;
    // Without its employer the row is not shown, so a loaded internship has a non-null Employeur.
    // The row itself stays in the table.
    if (!employeur)
        return;
    auto *s = new TStage;
    Items.append(s);
    s->Id = q.FieldByName(StagesCol("STAGE_ID")).AsInteger();
    s->ELEVE_ID = q.FieldByName(StagesCol("ELEVE_ID")).AsInteger();
    s->ANNEE_SCOLAIRE = q.FieldByName(StagesCol("ANNEE_SCOLAIRE")).AsInteger();
    s->EMPLOYEUR_ID = employeur->Id;
    s->Employeur = employeur;
    s->DATE_DEBUT = DateStage(q.FieldByName(StagesCol("DATE_DEBUT")));
    s->DATE_FIN = DateStage(q.FieldByName(StagesCol("DATE_FIN")));
    s->DUREE = q.FieldByName(StagesCol("DUREE")).AsInteger();
    s->PERIODE_ESSAI_M = q.FieldByName(StagesCol("PERIODE_ESSAI_M")).AsInteger();
    s->SALAIRE_MENSUEL = q.FieldByName(StagesCol("SALAIRE_MENSUEL")).AsFloat();
    s->PREMIER_PAIEMENT = DateStage(q.FieldByName(StagesCol("PREMIER_PAIEMENT")));
    s->DATE_SIGNATURE = DateStage(q.FieldByName(StagesCol("DATE_SIGNATURE")));
    s->DOCS_ID = q.FieldByName(StagesCol("DOCS_ID")).AsInteger();
    s->NB_HEURE_ENTREPRISE = q.FieldByName(StagesCol("NB_HEURE_ENTREPRISE")).AsInteger();
    s->NB_HEURE_FORMATION = q.FieldByName(StagesCol("NB_HEURE_FORMATION")).AsInteger();
    s->PROF_ID = q.FieldByName(StagesCol("PROF_ID")).AsInteger();
    s->LIEU_ID = q.FieldByName(StagesCol("LIEU_ID")).AsInteger();
    s->DATE_RUPTURE = DateStage(q.FieldByName(StagesCol("DATE_RUPTURE")));
    s->COMMENTAIRE_RUPTURE = q.FieldByName(StagesCol("COMMENTAIRE_RUPTURE")).AsString();
    const int tuteur = q.FieldByName(StagesCol("TUTEUR_ID")).AsInteger();
    const int representant = q.FieldByName(StagesCol("REPRESENTANT_ID")).AsInteger();
    // The contacts are read only if the row names one, which spares a query for employers whose
    // contacts are not needed. A number no longer among them gives null.
    if (tuteur > 0 || representant > 0) {
        TResponsablesEmployeurs *contacts = employeur->GetResponsables();
        s->Tuteur = tuteur > 0 ? contacts->FindById(tuteur) : nullptr;
        s->Representant = representant > 0 ? contacts->FindById(representant) : nullptr;
    }
    const int secteur = q.FieldByName(StagesCol("SECTEUR_ACTIVITE_ELEVE_ID")).AsInteger();
    // Searched among this employer's links, not in the full sector list, so a sector since removed
    // from the employer gives null.
    if (secteur > 0)
        s->Secteur = employeur->FindSecteurById(secteur);
}

void TStages::LoadItems()
{
    while (!Query->Eof()) {
        AjouteLigne(*Query);
        Query->Next();
    }
}

namespace {
void EcritDate(TField &champ, TDateTime date)
{
    // An empty date has the value 0 and is stored as NULL; written as a date, it would come back
    // as a real day.
    if (date.Value() > 0)
        champ.SetAsDateTime(date);
    else
        champ.Clear();
}

void EcritContact(TField &champ, const TResponsableEmployeur *contact)
{
    // A contact without a row yet has no number to refer to, so NULL is written, the same as for
    // no contact.
    if (contact && contact->Id > 0)
        champ.SetAsInteger(contact->Id);
    else
        champ.Clear();
}
} // namespace

void TStages::WriteItem(int index)
{
    TStage *s = GetItem(index);
    s->ELEVE_ID = EleveId;
    // Only a new internship takes the list's year. The list spans all years, so stamping every
    // item would move an edited older internship into the current one.
    if (s->State == osNew && AnneeScolaire > 0)
        s->ANNEE_SCOLAIRE = AnneeScolaire;
    // Taken from the object at writing time, so an employer saved after it was chosen gives its
    // real number.
    if (s->Employeur)
        s->EMPLOYEUR_ID = s->Employeur->Id;
    // The explicit return type keeps the reference; without it the lambda would return a copy of
    // the field.
    auto champ = [this](const char *nom) -> TField & { return Query->FieldByName(StagesCol(nom)); };
    champ("ELEVE_ID").SetAsInteger(s->ELEVE_ID);
    champ("ANNEE_SCOLAIRE").SetAsInteger(s->ANNEE_SCOLAIRE);
    champ("EMPLOYEUR_ID").SetAsInteger(s->EMPLOYEUR_ID);
    EcritDate(champ("DATE_DEBUT"), s->DATE_DEBUT);
    EcritDate(champ("DATE_FIN"), s->DATE_FIN);
    champ("DUREE").SetAsInteger(s->DUREE);
    champ("PERIODE_ESSAI_M").SetAsInteger(s->PERIODE_ESSAI_M);
    champ("SALAIRE_MENSUEL").SetAsFloat(s->SALAIRE_MENSUEL);
    EcritDate(champ("PREMIER_PAIEMENT"), s->PREMIER_PAIEMENT);
    EcritDate(champ("DATE_SIGNATURE"), s->DATE_SIGNATURE);
    champ("DOCS_ID").SetAsInteger(s->DOCS_ID);
    champ("NB_HEURE_ENTREPRISE").SetAsInteger(s->NB_HEURE_ENTREPRISE);
    champ("NB_HEURE_FORMATION").SetAsInteger(s->NB_HEURE_FORMATION);
    EcritContact(champ("TUTEUR_ID"), s->Tuteur);
    EcritContact(champ("REPRESENTANT_ID"), s->Representant);
    // Without a sector the stored one stays: the link may only be missing
    // from the employer's sectors as read now.
    if (s->Secteur)
        champ("SECTEUR_ACTIVITE_ELEVE_ID").SetAsInteger(s->Secteur->Id);
    champ("PROF_ID").SetAsInteger(s->PROF_ID);
    // Any negative value is written as 0, so the column has one way to say that no separate place
    // is given.
    champ("LIEU_ID").SetAsInteger(s->LIEU_ID > 0 ? s->LIEU_ID : 0);
    // A date left in an internship that IsRompu does not count as broken off is not stored; the
    // column becomes NULL.
    EcritDate(champ("DATE_RUPTURE"), s->IsRompu() ? s->DATE_RUPTURE : TDateTime());
    SetFieldText(champ("COMMENTAIRE_RUPTURE"), s->COMMENTAIRE_RUPTURE);
}

TStage *TStages::FindById(int id) const
{
    return FindItemById<TStage>(Items, id);
}

void TStages::Precharge(const QList<TEleve *> &eleves)
{
    QList<TEleve *> aLire;
    // Leaves out null pupils, those whose list is already cached, whose unsaved changes must
    // survive, and repeats, whose second Put would replace a list just made.
    for (TEleve *e : eleves)
        if (e && e->Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).IsEmpty() && !aLire.contains(e))
            aLire << e;
    if (aLire.isEmpty())
        return;
    // One list serves all these pupils. Each TStages holds a share of it, so it lives until the
    // last of them is released. It is created only once there is someone to read for.
    const auto employeurs = std::make_shared<TEmployeurs>();
    // Built once for the full batch size and reused by every statement and every later call.
    static const TListeEntiersSql places(QStringLiteral("e"), kStagesParLecture);
    // 600 pupils are read in three rounds of 256, 256 and 88, as mid gives what is left when fewer
    // remain.
    for (qsizetype debut = 0; debut < aLire.size(); debut += kStagesParLecture) {
        const QList<TEleve *> lot = aLire.mid(debut, kStagesParLecture);
        QHash<int, TStages *> parEleve;
        // The lists go into the cache before the query, so a pupil without any internship gets an
        // empty list too, and GetStages need not ask the database again. The hash keeps plain
        // pointers; the cache owns the lists.
        for (TEleve *e : lot)
            parEleve.insert(e->ELEVE_ID, e->Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages)
                                             .Put(std::unique_ptr<TStages>(
                                                 new TStages(TPrecharge{}, e->ELEVE_ID, employeurs))));
        TQueryInternal q;
        q.SetRequestLive(false);
        // Within a pupil the order is the one of TStages::SetSQL, so a preloaded list looks the
        // same as one loaded alone.
        q.SQL().Add(QStringLiteral("SELECT * FROM STAGE WHERE ELEVE_ID IN (") + places.Places() +
                    QStringLiteral(") ORDER BY ELEVE_ID, DATE_DEBUT DESC, STAGE_ID"));
        places.Lie(q, lot.size(), [&lot](int i) { return lot[i]->ELEVE_ID; });
        q.Open();
        while (!q.Eof()) {
            // The hash gives null for a number it does not hold, and such a row is passed over.
            if (TStages *stages = parEleve.value(q.FieldByName(StagesCol("ELEVE_ID")).AsInteger()))
                stages->AjouteLigne(q);
            q.Next();
        }
    }
}

// ---------------------------------------------------------------- the pupil and the year

TStages *TEleve::GetStages()
{
    return Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).GetOrCreate<TStages>([this] {
        // With a school its employers' list is only borrowed, so that list must outlive this one.
        // Without a school a private list is created and kept by the shared pointer, and year 0
        // leaves the year of new internships to the caller.
        if (Ecole)
            return std::make_unique<TStages>(ELEVE_ID, Ecole->AnneeScolaire, Ecole->GetEmployeurs());
        return std::make_unique<TStages>(ELEVE_ID, 0, nullptr, std::make_shared<TEmployeurs>());
    });
}

void TEleve::ReleaseStages()
{
    // Empties this slot alone, so the grades in the same group stay loaded, unlike with
    // ReleaseStagesEpreuves.
    Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).Release();
}

TEleve::TAccompagnateur TEleve::GetAccompagnateur() const
{
    TAccompagnateur a;
    // A pupil without a class and a class without a code are treated alike: the empty record is
    // returned without a query.
    const QString code = Classe ? Classe->GetAccompagnateur().trimmed() : QString();
    if (code.isEmpty())
        return a;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOM, PRENOM, TELEPHONE, MAIL FROM UTILISATEUR WHERE USER_CODE = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    // A code that matches no user also gives the empty record, so callers test the fields rather
    // than an error.
    if (q.Eof())
        return a;
    a.NOM = q.FieldByName(QStringLiteral("NOM")).AsString().trimmed();
    a.PRENOM = q.FieldByName(QStringLiteral("PRENOM")).AsString().trimmed();
    a.TELEPHONE = q.FieldByName(QStringLiteral("TELEPHONE")).AsString().trimmed();
    a.MAIL = q.FieldByName(QStringLiteral("MAIL")).AsString().trimmed();
    return a;
}

TEmployeurs *TEcole::GetEmployeurs()
{
    // Every TStages built by GetStages points into this list, so the pupils' lists must go before
    // it does.
    return Cache(TCacheEcole::Employeurs).GetOrCreate<TEmployeurs>([] { return std::make_unique<TEmployeurs>(); });
}
