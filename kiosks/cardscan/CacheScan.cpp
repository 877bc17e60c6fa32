/*
 * Fills the card-scan kiosk's four in-memory tables (pupils, classes, staff, meal types) and
 * answers its lookups from them. Online, each load empties its table, refills it from the school
 * year and normally saves it to the kiosk folder; offline, the same load reads that file back.
 * LoadDataSets fixes the order: the pupils come first, because AddElevesSession2 appends last
 * year's retake pupils to the same table. Searches by identifier or matricule go through two row
 * indexes, which each load of pupils or staff discards and the next search rebuilds. Results are
 * copies of rows, while balance changes go to the table in memory.
 */
#include "kiosks/cardscan/CacheScan.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/FileRoutines.h"
#include "core/base/Folders.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TFileTable.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <limits>

namespace {

// Field positions of this kiosk's tables.
enum CacheScanEleve {
    // These values are the positions given to SetValue, so they must follow the order of the
    // AddField calls for m_eleves in DefineTables: ID is 0, PHOTO is 5, FACTURER is 10. The
    // readers below go by field name instead, so a shifted position would put a value under the
    // wrong name.
    seId,
    seNom,
    sePrenom,
    seClasse,
    seMatricule,
    sePhoto,
    seClasseId,
    seInterne,
    seBalance,
    seSession2,
    seFacturer
};
// Same rule for m_personnels: the order is that of its AddField calls, from ID at 0 to
// REPAS_GRATUIT at 7.
enum CacheScanPersonnel {
    spId,
    spNom,
    spPrenom,
    spMatricule,
    spPhoto,
    spTypePersonnel,
    spBalance,
    spRepasGratuit
};

// The photos as stored (JPEG mostly), read in one statement: the kiosk
// decodes one when it shows it.
void CacheScanMetPhotos(TFileTable &table, int champ, const QHash<int, int> &lignes, const QString &sql,
                        std::optional<int> annee)
{
    // `lignes` gives the row of each identifier, noted while the table was being filled. One pass
    // over the result set then places each photo directly, instead of running one query per
    // person.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    // The staff statement has no :iAnnee parameter and passes nullopt, so the parameter is bound
    // for the pupils' statement alone.
    if (annee)
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(*annee);
    q.Open();
    TField &id = q.Fields(0);
    TField &photo = q.Fields(1);
    for (; !q.Eof(); q.Next()) {
        const auto it = lignes.constFind(id.AsInteger());
        // The statements select more people than the table holds, for example pupils who have left
        // or belong to another site; an identifier without a row is passed over.
        if (it == lignes.constEnd() || photo.IsNull())
            continue;
        table.SetRecNo(*it);
        table.Edit();
        table.SetValue(champ, photo.AsBytes());
        table.Post();
    }
}

// Encodes the image in memory as PNG, a lossless format that CacheScanPhoto can read back. A
// failed encoding gives an empty array.
QByteArray CacheScanPng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

// Drops the spaces inside the text as well as around it, so "12 34 5" becomes "12345"; trimmed()
// then takes off other white space at the ends, such as a tab or line break. Stored staff
// matricules and scanned codes both pass through here, which is what makes them comparable.
QString CacheScanSansEspaces(const QString &texte)
{
    QString s = texte;
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

// The pupil's site: the study's, read only when the kiosk keeps one site.
bool CacheScanDuSite(TEleve &e, const QString &site)
{
    return site.isEmpty() || e.GetEtude().CODE_IMPLANTATION == site;
}

// Appends one pupil and posts the row, with PHOTO left unset for the caller to fill afterwards. A
// pupil without a class gets an empty class name and key. The balance is a parameter because its
// source differs between this year's pupils and the retake pupils.
void CacheScanAjouteEleve(TFileTable &t, TEleve &e, Currency balance, bool session2)
{
    TClasse *classe = e.Classe;
    t.Append();
    t.SetValue(seId, e.ELEVE_ID);
    t.SetValue(seNom, e.GetNomMajuscule());
    t.SetValue(sePrenom, e.PRENOM);
    t.SetValue(seClasse, classe ? classe->GetLibelle() : QString());
    t.SetValue(seMatricule, e.GetMatricule());
    t.SetValue(seClasseId, classe ? classe->CleClasse : QString());
    // CacheScanEleveLigne tests for the letter "I"; another value reads as not boarding in the
    // Interne flag, so both places must keep the same letter.
    t.SetValue(seInterne, e.FlgInterne ? QStringLiteral("I") : QStringLiteral("E"));
    t.SetValue(seBalance, balance.ToDouble());
    t.SetValue(seSession2, session2 ? 1 : 0);
    t.SetValue(seFacturer, e.HasOrganisme());
    t.Post();
}

// Builds a detached copy of row `r`, which must be a valid row, without moving the table's current
// record. The photo is left out: it is fetched separately by LoadPhotoEleve when it is to be
// shown. A balance changed later in the table does not reach copies already handed out.
TEleveCds CacheScanEleveLigne(const TFileTable &t, int r)
{
    TEleveCds e;
    e.Id = t.Value(r, QStringLiteral("ID")).toInt();
    e.Nom = t.AsString(r, QStringLiteral("NOM"));
    e.Prenom = t.AsString(r, QStringLiteral("PRENOM"));
    e.Classe = t.AsString(r, QStringLiteral("CLASSE"));
    e.Matricule = t.AsString(r, QStringLiteral("MATRICULE"));
    e.Interne = t.AsString(r, QStringLiteral("INTERNE")) == QLatin1String("I");
    e.Balance = Currency::FromDouble(t.Value(r, QStringLiteral("BALANCE")).toDouble());
    e.Session2 = t.Value(r, QStringLiteral("SESSION2")).toInt() == 1;
    e.Facturer = t.Value(r, QStringLiteral("FACTURER")).toBool();
    return e;
}

// Staff counterpart of CacheScanEleveLigne. Balance stays a double in this record, so callers
// convert it with Currency::FromDouble before calculating with it.
TPersonnelCds CacheScanPersonnelLigne(const TFileTable &t, int r)
{
    TPersonnelCds p;
    p.Id = t.Value(r, QStringLiteral("ID")).toInt();
    p.Nom = t.AsString(r, QStringLiteral("NOM"));
    p.Prenom = t.AsString(r, QStringLiteral("PRENOM"));
    p.Matricule = t.AsString(r, QStringLiteral("MATRICULE"));
    p.TypePersonnel = t.Value(r, QStringLiteral("TYPE_PERSONNEL")).toInt();
    p.Balance = t.Value(r, QStringLiteral("BALANCE")).toDouble();
    p.RepasGratuit = t.Value(r, QStringLiteral("REPAS_GRATUIT")).toBool();
    return p;
}

// Accepts the -1 of a failed index lookup as well as a row without a photo. The image is emptied
// first and again after a failed decoding, so false goes with a null image and not with the
// previous person's picture.
bool CacheScanPhoto(const TFileTable &t, int r, QImage &photo)
{
    photo = QImage();
    if (r < 0 || t.IsNull(r, QStringLiteral("PHOTO")))
        return false;
    // No format is named, so Qt recognises it from the bytes; the column can hold photos as stored
    // in the database and the PNG ones written by AddElevesSession2.
    if (!photo.loadFromData(t.Value(r, QStringLiteral("PHOTO")).toByteArray())) {
        photo = QImage();
        return false;
    }
    return true;
}

} // namespace

// The site code is trimmed so that a setting made of blanks counts as no site. The tables are
// created here, empty but with their fields, so the accessors have something to refer to before
// the first load.
TCacheScan::TCacheScan(TEcole *ecole, bool horsConnexion, const QString &codeImplantation,
                       const QString &folder)
    : m_ecole(ecole), m_horsConnexion(horsConnexion), m_codeImplantation(codeImplantation.trimmed()),
      m_folder(folder.isEmpty() ? GetAppDataFolder() : folder)
{
    DefineTables();
}

// Defined here, where TFileTable is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete the tables.
TCacheScan::~TCacheScan() = default;

// Creates the four tables and their fields. For pupils and staff the order of the calls is tied to
// the position enums above; for classes and meal types it is tied to the literal positions and the
// counter used in their loads.
void TCacheScan::DefineTables()
{
    m_typesRepas = std::make_unique<TFileTable>();
    TFileTable &t = *m_typesRepas;
    t.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
    t.AddField(QStringLiteral("LIBELLE"), TFieldType::ftString, 80);
    t.AddField(QStringLiteral("TYPE_FAMILLE"), TFieldType::ftInteger);
    t.AddField(QStringLiteral("MONTANT"), TFieldType::ftFloat);
    // These five flags are integers holding 0 or 1. LoadDataSetTypeRepas writes them with a
    // running position, so its list of flags must keep this same order.
    for (const char *f : {"INTERNE", "EXTERNE", "PERSONNEL", "FACTURER", "FLG_RESTO"})
        t.AddField(QLatin1String(f), TFieldType::ftInteger);

    m_eleves = std::make_unique<TFileTable>();
    TFileTable &e = *m_eleves;
    e.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
    e.AddField(QStringLiteral("NOM"), TFieldType::ftString, 30);
    e.AddField(QStringLiteral("PRENOM"), TFieldType::ftString, 30);
    e.AddField(QStringLiteral("CLASSE"), TFieldType::ftString, 30);
    e.AddField(QStringLiteral("MATRICULE"), TFieldType::ftString, 20);
    e.AddField(QStringLiteral("PHOTO"), TFieldType::ftBlob);
    e.AddField(QStringLiteral("CLASSE_ID"), TFieldType::ftString, 255);
    e.AddField(QStringLiteral("INTERNE"), TFieldType::ftString, 1);
    e.AddField(QStringLiteral("BALANCE"), TFieldType::ftFloat);
    e.AddField(QStringLiteral("SESSION2"), TFieldType::ftInteger);
    e.AddField(QStringLiteral("FACTURER"), TFieldType::ftBoolean);

    m_classes = std::make_unique<TFileTable>();
    TFileTable &c = *m_classes;
    c.AddField(QStringLiteral("NOM"), TFieldType::ftString, 255);
    c.AddField(QStringLiteral("NIVEAU"), TFieldType::ftInteger);
    c.AddField(QStringLiteral("ID"), TFieldType::ftString, 255);

    m_personnels = std::make_unique<TFileTable>();
    TFileTable &p = *m_personnels;
    p.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
    p.AddField(QStringLiteral("NOM"), TFieldType::ftString, 30);
    p.AddField(QStringLiteral("PRENOM"), TFieldType::ftString, 30);
    p.AddField(QStringLiteral("MATRICULE"), TFieldType::ftString, 20);
    p.AddField(QStringLiteral("PHOTO"), TFieldType::ftBlob);
    p.AddField(QStringLiteral("TYPE_PERSONNEL"), TFieldType::ftInteger);
    p.AddField(QStringLiteral("BALANCE"), TFieldType::ftFloat);
    p.AddField(QStringLiteral("REPAS_GRATUIT"), TFieldType::ftBoolean);
}

// Turns a file error into EKioskCache, keeping its text, so that a caller of the loads has one
// kind of error for the kiosk's files.
void TCacheScan::SaveTable(const TFileTable &table, const char *name) const
{
    try {
        table.SaveToFile(m_folder + QLatin1Char('/') + QLatin1String(name));
    } catch (const EInOutError &e) {
        throw EKioskCache(e.Message());
    }
}

void TCacheScan::LoadTable(TFileTable &table, const char *name)
{
    ChargeTableBorne(table, m_folder, name);
}

bool TCacheScan::DataSetsExist() const
{
    if (!m_horsConnexion)
        return true;
    // One absent file is enough to answer false, and a folder bearing the name does not count as a
    // file. The contents are not examined here; that happens when the table is loaded.
    for (const char *name : {FichierTypesRepas, FichierEleves, FichierClasses, FichierPersonnels})
        if (!QFileInfo(m_folder + QLatin1Char('/') + QLatin1String(name)).isFile())
            return false;
    return true;
}

// The sequence matters for the pupils: LoadDataSetEleve empties the table, so AddElevesSession2
// has to come after it, and it also needs this year's matricules to tell who is already there. An
// exception from any step leaves the later ones undone.
void TCacheScan::LoadDataSets(const std::function<void(const QString &)> &progress)
{
    if (progress)
        progress(QStringLiteral("Chargement des élèves..."));
    LoadDataSetEleve(progress);
    if (progress)
        progress(QStringLiteral("Traitement des élèves..."));
    AddElevesSession2();
    if (progress)
        progress(QStringLiteral("Chargement du personnel..."));
    LoadDataSetClasse();
    LoadDataSetTypeRepas();
    LoadDataSetPersonnel();
}

void TCacheScan::LoadDataSetEleve(const std::function<void(const QString &)> &progress)
{
    // The index holds row numbers, which mean nothing once the table is refilled. It is dropped
    // before either path, file or school year, touches the table.
    m_indexEleves = TIndexScan();
    if (m_horsConnexion) {
        LoadTable(*m_eleves, FichierEleves);
        return;
    }
    TFileTable &t = *m_eleves;
    t.EmptyDataSet();
    // Without a site the year's account of every pupil in two statements;
    // with one the live balance, the outside body's share taken off.
    const bool site = !m_codeImplantation.isEmpty();
    const TSoldesRepasAnnee soldes = site ? TSoldesRepasAnnee() : LitSoldesRepasAnnee(*m_ecole);
    QHash<int, int> lignes;
    // Walks class by class, so the rows end up grouped in the order of the year's classes, the
    // order in which ElevesClasse returns them.
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        TClasse *classe = m_ecole->GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie || !CacheScanDuSite(*e, m_codeImplantation))
                continue;
            if (progress)
                progress(QStringLiteral("Mémorisation ") + e->GetNomPrenom());
            // RecordCount before the append is the number the new row will get: 0 for the first
            // pupil, 1 for the second. It must therefore be read before CacheScanAjouteEleve.
            lignes.insert(e->ELEVE_ID, t.RecordCount());
            CacheScanAjouteEleve(t, *e, site ? e->GetSoldeRepas() : soldes.eleves.value(e->ELEVE_ID), false);
        }
    }
    CacheScanMetPhotos(
        t, sePhoto, lignes,
        QStringLiteral("SELECT P.ELEVE_ID, P.PHOTO FROM PHOTO_ELEVE P WHERE P.PHOTO IS NOT NULL "
                       "AND EXISTS (SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID "
                       "AND E.ANNEE_SCOLAIRE = :iAnnee)"),
        m_ecole->AnneeScolaire);
    if (progress)
        progress(QStringLiteral("Sauvegarde des fichiers..."));
    // This first save holds the current year's pupils. AddElevesSession2 writes the file again if
    // it appends someone.
    SaveTable(t, FichierEleves);
}

void TCacheScan::AddElevesSession2()
{
    // Offline there is nothing to add: the file read by LoadDataSetEleve already contains the
    // retake pupils that the online start saved with the others.
    if (m_horsConnexion)
        return;
    m_indexEleves = TIndexScan();
    TFileTable &t = *m_eleves;
    // The previous year is opened only within its retake period: from its
    // first day to the 15 September after it.
    const TDateTime septembre = TDateTime::EncodeDate(m_ecole->AnneeScolaire - 1, 9, 1);
    // With AnneeScolaire 2024, `septembre` is 1 September 2023, so the window closes on 15
    // September 2024. Both ends are compared as whole days and are included.
    const TDateTime aujourdhui = DateOnly(Clock::Today());
    if (!(DateOnly(SchoolYearStartDate(septembre)) <= aujourdhui &&
          aujourdhui <= DateOnly(NextSchoolYearSeptember15(septembre))))
        return;
    TEcole *precedente = nullptr;
    try {
        // An exception and a null result are treated alike: both end in the start-up error below,
        // since the retake pupils cannot be determined without last year.
        precedente = m_ecole->GetEcolePrecedente();
    } catch (const Exception &) {
    }
    if (!precedente)
        throw EKioskCache(
            QStringLiteral("Une erreur s'est produite pendant l'ouverture du programme, quio va se "
                           "fermer.\r\nVeuillez redémarrer le programme"));
    // Releases last year when the function is left, by return or by exception. What is needed from
    // it is copied into the table, so no pointer taken from `precedente` may outlive this
    // function.
    struct Libere
    {
        TEcole *ecole;
        ~Libere() { ecole->EcolePrecedente.reset(); }
    } libere{m_ecole};
    // The matricules already in the table, in upper case. Each pupil added below joins the set, so
    // someone met in two of last year's classes gets a single row.
    QSet<QString> matricules;
    for (int r = 0; r < t.RecordCount(); ++r)
        matricules.insert(t.AsString(r, QStringLiteral("MATRICULE")).toUpper());
    const TSoldesRepasAnnee soldes = LitSoldesRepasAnnee(*precedente);
    bool ajoute = false;
    for (int c = 0; c < precedente->NbClasses(); ++c) {
        TClasse *classe = precedente->GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie)
                continue;
            // MATRICULE is declared with 20 characters, so the code is cut to 20 before it is
            // compared with the values read back from the table. Without the cut, a longer one
            // would not match its own stored form.
            const QString matricule = e->GetMatricule().left(20).toUpper();
            if (matricules.contains(matricule) || !e->IsResultatEnAttente() ||
                !CacheScanDuSite(*e, m_codeImplantation))
                continue;
            matricules.insert(matricule);
            CacheScanAjouteEleve(t, *e, soldes.eleves.value(e->ELEVE_ID), true);
            QImage photo;
            if (e->GetPhoto(photo)) {
                // The row just posted is still the current record, so the photo goes to this
                // pupil. Nothing may move the table between the append and this edit.
                t.Edit();
                t.SetValue(sePhoto, CacheScanPng(photo));
                t.Post();
            }
            ajoute = true;
        }
    }
    // The file is rewritten only when a row was added; otherwise the one saved by LoadDataSetEleve
    // already matches the table.
    if (ajoute)
        SaveTable(t, FichierEleves);
}

void TCacheScan::LoadDataSetClasse()
{
    if (m_horsConnexion) {
        LoadTable(*m_classes, FichierClasses);
        return;
    }
    TFileTable &t = *m_classes;
    t.EmptyDataSet();
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        const TClasse *classe = m_ecole->GetClasse(c);
        // A class whose pupils have all left is dropped, so the search pages do not offer an empty
        // class.
        if (classe->TousSortis())
            continue;
        if (!m_codeImplantation.isEmpty() && classe->CodeImplantation != m_codeImplantation)
            continue;
        // Positions 0, 1 and 2 are NOM, NIVEAU and ID, as declared in DefineTables. ID is the
        // class key that pupils carry in CLASSE_ID, and ElevesClasse relies on the two being
        // equal.
        t.Append();
        t.SetValue(0, classe->GetLibelle());
        t.SetValue(1, classe->Niveau);
        t.SetValue(2, classe->CleClasse);
        t.Post();
    }
    SaveTable(t, FichierClasses);
}

void TCacheScan::LoadDataSetTypeRepas(bool save)
{
    if (m_horsConnexion) {
        LoadTable(*m_typesRepas, FichierTypesRepas);
        return;
    }
    TFileTable &t = *m_typesRepas;
    t.EmptyDataSet();
    const TTypesRepas *types = m_ecole->GetTypesRepas();
    // A year without a type list leaves the table empty rather than failing; the kiosk then has no
    // meal to offer.
    for (int i = 0; types && i < types->Count(); ++i) {
        const TTypeRepas *r = types->GetItem(i);
        if (r->TYPE_SUPPLEMENT != 0)
            continue;
        t.Append();
        // The position advances with each value, in the order of the AddField calls; the flags of
        // the inner loop take the last five positions.
        int f = 0;
        t.SetValue(f++, r->Id);
        t.SetValue(f++, r->LIBELLE);
        t.SetValue(f++, r->TYPE_FAMILLE);
        t.SetValue(f++, r->MONTANT.ToDouble());
        for (bool flag : {r->FLG_INTERNE, r->FLG_EXTERNE, r->FLG_PERSONNEL, r->FLG_FACTURER, r->FLG_RESTO})
            t.SetValue(f++, flag ? 1 : 0);
        t.Post();
    }
    if (save)
        SaveTable(t, FichierTypesRepas);
}

void TCacheScan::LoadDataSetPersonnel()
{
    // Dropped for the same reason as the pupils' index: the row numbers are about to change.
    m_indexPersonnels = TIndexScan();
    if (m_horsConnexion) {
        LoadTable(*m_personnels, FichierPersonnels);
        return;
    }
    TFileTable &t = *m_personnels;
    t.EmptyDataSet();
    const TSoldesRepasAnnee soldes = LitSoldesRepasAnnee(*m_ecole);
    const TPersonnels *personnels = m_ecole->GetPersonnels();
    QHash<int, int> lignes;
    for (int i = 0; personnels && i < personnels->Count(); ++i) {
        const TPersonnel *p = personnels->GetItem(i);
        // Archived staff are left out, so their card is unknown to the kiosk from the next load
        // on.
        if (p->Archiver)
            continue;
        lignes.insert(p->Id, t.RecordCount());
        t.Append();
        t.SetValue(spId, p->Id);
        t.SetValue(spNom, p->Nom);
        t.SetValue(spPrenom, p->Prenom);
        // Stored without spaces because FindPersonnelCds strips them from the scanned code too;
        // both sides must follow the same rule.
        t.SetValue(spMatricule, CacheScanSansEspaces(p->Matricule));
        t.SetValue(spTypePersonnel, p->TypePersonnel);
        t.SetValue(spBalance, soldes.personnels.value(p->Id).ToDouble());
        t.SetValue(spRepasGratuit, p->RepasGratuit);
        t.Post();
    }
    CacheScanMetPhotos(t, spPhoto, lignes,
                       QStringLiteral("SELECT PERSONNEL_ID, PHOTO FROM PERSONNEL WHERE PHOTO IS NOT NULL"),
                       std::nullopt);
    SaveTable(t, FichierPersonnels);
}

// Builds the index at the first search after a load and returns the same one afterwards. If an
// identifier occurs twice the last row wins, since insert replaces; for a matricule the first row
// wins, through the contains test. Empty matricules are not indexed. Changing a balance does not
// disturb the index, but adding or moving rows requires a reset.
const TCacheScan::TIndexScan &TCacheScan::Index(const TFileTable &table, TIndexScan &index) const
{
    if (index.Pret)
        return index;
    for (int r = 0; r < table.RecordCount(); ++r) {
        index.ParId.insert(table.Value(r, QStringLiteral("ID")).toInt(), r);
        const QString m = table.AsString(r, QStringLiteral("MATRICULE")).toUpper();
        if (!m.isEmpty() && !index.ParMatricule.contains(m))
            index.ParMatricule.insert(m, r);
    }
    index.Pret = true;
    return index;
}

// Upper-cases the code as Index did with the matricules. A failed lookup yields -1, since 0 is a
// valid row.
std::optional<TEleveCds> TCacheScan::FindEleveCds(const QString &code) const
{
    if (code.isEmpty())
        return std::nullopt;
    // The search pages' filter never hides a scanned pupil.
    m_eleves->ClearFilter();
    const int r = Index(*m_eleves, m_indexEleves).ParMatricule.value(code.toUpper(), -1);
    if (r < 0)
        return std::nullopt;
    return CacheScanEleveLigne(*m_eleves, r);
}

std::optional<TPersonnelCds> TCacheScan::FindPersonnelCds(const QString &code) const
{
    // A code made only of spaces becomes empty here and finds nobody.
    const QString cherche = CacheScanSansEspaces(code);
    if (cherche.isEmpty())
        return std::nullopt;
    m_personnels->ClearFilter();
    const int r = Index(*m_personnels, m_indexPersonnels).ParMatricule.value(cherche.toUpper(), -1);
    if (r < 0)
        return std::nullopt;
    return CacheScanPersonnelLigne(*m_personnels, r);
}

// Returns the row as it stands now, including a balance changed by SetBalanceEleve since the load;
// the controller uses it to refresh a record obtained earlier.
std::optional<TEleveCds> TCacheScan::EleveById(int id) const
{
    const int r = Index(*m_eleves, m_indexEleves).ParId.value(id, -1);
    if (r < 0)
        return std::nullopt;
    return CacheScanEleveLigne(*m_eleves, r);
}

std::optional<TPersonnelCds> TCacheScan::PersonnelById(int id) const
{
    const int r = Index(*m_personnels, m_indexPersonnels).ParId.value(id, -1);
    if (r < 0)
        return std::nullopt;
    return CacheScanPersonnelLigne(*m_personnels, r);
}

// An unknown identifier gives row -1, which CacheScanPhoto answers with false and a null image.
bool TCacheScan::LoadPhotoEleve(int eleveId, QImage &photo) const
{
    return CacheScanPhoto(*m_eleves, Index(*m_eleves, m_indexEleves).ParId.value(eleveId, -1), photo);
}

bool TCacheScan::LoadPhotoPersonnel(int personnelId, QImage &photo) const
{
    return CacheScanPhoto(*m_personnels, Index(*m_personnels, m_indexPersonnels).ParId.value(personnelId, -1),
                          photo);
}

// Replaces the balance, it does not add to it: the caller works out the new amount first. An
// identifier without a row is ignored. The edit moves the table's current record to that row.
void TCacheScan::SetBalanceEleve(int eleveId, Currency balance)
{
    const int r = Index(*m_eleves, m_indexEleves).ParId.value(eleveId, -1);
    if (r < 0)
        return;
    TFileTable &t = *m_eleves;
    t.SetRecNo(r);
    t.Edit();
    t.SetValue(seBalance, balance.ToDouble());
    t.Post();
}

void TCacheScan::SetBalancePersonnel(int personnelId, Currency balance)
{
    const int r = Index(*m_personnels, m_indexPersonnels).ParId.value(personnelId, -1);
    if (r < 0)
        return;
    TFileTable &t = *m_personnels;
    t.SetRecNo(r);
    t.Edit();
    t.SetValue(spBalance, balance.ToDouble());
    t.Post();
}

// Stops as soon as `limite` classes are found, so later classes of the same level are left out;
// with a limit of 0 the list is empty.
QList<TClasseCds> TCacheScan::ClassesNiveau(int niveau, int limite) const
{
    QList<TClasseCds> classes;
    const TFileTable &t = *m_classes;
    for (int r = 0; r < t.RecordCount() && classes.size() < limite; ++r) {
        if (t.Value(r, QStringLiteral("NIVEAU")).toInt() != niveau)
            continue;
        TClasseCds c;
        c.Nom = t.AsString(r, QStringLiteral("NOM"));
        c.Niveau = niveau;
        c.Id = t.AsString(r, QStringLiteral("ID"));
        classes << c;
    }
    return classes;
}

// Compares the class key exactly, case included, and reads the whole table, since there is no
// index by class.
QList<TEleveCds> TCacheScan::ElevesClasse(const QString &classeId) const
{
    QList<TEleveCds> eleves;
    const TFileTable &t = *m_eleves;
    for (int r = 0; r < t.RecordCount(); ++r)
        if (t.AsString(r, QStringLiteral("CLASSE_ID")) == classeId)
            eleves << CacheScanEleveLigne(t, r);
    return eleves;
}

QList<TPersonnelCds> TCacheScan::PersonnelsType(int typePersonnel) const
{
    QList<TPersonnelCds> personnels;
    const TFileTable &t = *m_personnels;
    for (int r = 0; r < t.RecordCount(); ++r)
        if (t.Value(r, QStringLiteral("TYPE_PERSONNEL")).toInt() == typePersonnel)
            personnels << CacheScanPersonnelLigne(t, r);
    return personnels;
}

// Stops at the first match, so it is cheaper than asking PersonnelsType for a list and testing
// whether it is empty.
bool TCacheScan::HasPersonnelType(int typePersonnel) const
{
    const TFileTable &t = *m_personnels;
    for (int r = 0; r < t.RecordCount(); ++r)
        if (t.Value(r, QStringLiteral("TYPE_PERSONNEL")).toInt() == typePersonnel)
            return true;
    return false;
}

// Rebuilds the list from the table at each call, so prices read again at a scan show up at once.
// Any non-zero integer in a flag field counts as true.
QList<TTypeRepasScan> TCacheScan::TypesRepasCds() const
{
    QList<TTypeRepasScan> types;
    const TFileTable &t = *m_typesRepas;
    for (int r = 0; r < t.RecordCount(); ++r) {
        TTypeRepasScan y;
        y.Id = t.Value(r, QStringLiteral("ID")).toInt();
        y.Libelle = t.AsString(r, QStringLiteral("LIBELLE"));
        y.TypeFamille = t.Value(r, QStringLiteral("TYPE_FAMILLE")).toInt();
        y.Montant = Currency::FromDouble(t.Value(r, QStringLiteral("MONTANT")).toDouble());
        y.Interne = t.Value(r, QStringLiteral("INTERNE")).toInt() != 0;
        y.Externe = t.Value(r, QStringLiteral("EXTERNE")).toInt() != 0;
        y.Personnel = t.Value(r, QStringLiteral("PERSONNEL")).toInt() != 0;
        y.Facturer = t.Value(r, QStringLiteral("FACTURER")).toInt() != 0;
        y.FlgResto = t.Value(r, QStringLiteral("FLG_RESTO")).toInt() != 0;
        types << y;
    }
    return types;
}

// The loop runs over a temporary list that lives until the loop ends, and the match is returned by
// copy, so nothing refers to it afterwards.
std::optional<TTypeRepasScan> TCacheScan::TypeRepas(int id) const
{
    for (const TTypeRepasScan &y : TypesRepasCds())
        if (y.Id == id)
            return y;
    return std::nullopt;
}
