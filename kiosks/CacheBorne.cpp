#include "kiosks/CacheBorne.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/FileRoutines.h"
#include "core/base/Folders.h"
#include "core/base/TextRoutines.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TFileTable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <filesystem>
#include <limits>

namespace {

// The new files are built here, then moved over the old ones; the marker
// says they are all complete, so that a stop during the moves is finished at
// the next start instead of mixing two caches.
const QString kCacheBorneStaging = QStringLiteral("CacheBorneNeuf");
const QString kCacheBorneComplet = QStringLiteral("complet");

// Field positions: the kiosk also reads the tables by position.
enum CacheBorneEleve {
    ceId, ceNom, cePrenom, ceClasse, ceMatricule, cePhoto, ceClasseId, ceInterne, ceBalance, ceSession2,
    ceFacturer, ceTypeEleve, ceRfid, ceMatriculeQuio, ceIsFondamental
};
enum CacheBornePersonnel {
    cpId, cpNom, cpPrenom, cpMatricule, cpPhoto, cpTypePersonnel, cpBalance, cpRepasGratuit, cpRfid,
    cpTypeTarif, cpFlagFacturer
};

// At start-up the year's payment collection holds exactly the stored
// payments, so summing them in the database gives its total.
void CacheBorneSomme(TSoldesRepasAnnee &soldes, const QString &sql, int annee, bool cout)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    TField &eleve = q.Fields(0);
    TField &personnel = q.Fields(1);
    TField &somme = q.Fields(2);
    for (; !q.Eof(); q.Next()) {
        const Currency montant = somme.IsNull() ? Currency() : somme.AsCurrency();
        const auto ajoute = [&](Currency &solde) { solde = cout ? solde - montant : solde + montant; };
        if (const int id = eleve.AsInteger(); id != 0)
            ajoute(soldes.eleves[id]);
        if (const int id = personnel.AsInteger(); id != 0)
            ajoute(soldes.personnels[id]);
    }
}

// Quality 80 is zlib's fastest level for Qt's PNG writer: a fifth of the
// default level's time for a file a fifth larger, at every start.
constexpr int kCacheBornePngQualite = 80;

QByteArray CacheBornePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", kCacheBornePngQualite))
        return {};
    return png;
}

// Stored photos are mostly JPEG: decoded once here so that the offline
// kiosk shows them as they were, without a second lossy pass.
QByteArray CacheBornePhoto(const QByteArray &stockee)
{
    static const QByteArray signaturePng = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    if (stockee.startsWith(signaturePng))
        return stockee;
    QImage image;
    if (stockee.isEmpty() || !image.loadFromData(stockee))
        return {};
    return CacheBornePng(image);
}

// Puts the photos of `sql` (identifier, picture) into the rows of their person.
void CacheBorneMetPhotos(TFileTable &table, int champ, const QHash<int, QList<int>> &lignes, const QString &sql,
                         std::optional<int> annee)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    if (annee)
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(*annee);
    q.Open();
    TField &id = q.Fields(0);
    TField &photo = q.Fields(1);
    for (; !q.Eof(); q.Next()) {
        const auto it = lignes.constFind(id.AsInteger());
        if (it == lignes.constEnd() || photo.IsNull())
            continue;
        const QByteArray png = CacheBornePhoto(photo.AsBytes());
        if (png.isEmpty())
            continue;
        for (int ligne : *it) {
            table.SetRecNo(ligne);
            table.Edit();
            table.SetValue(champ, png);
            table.Post();
        }
    }
}

void CacheBorneAjouteEleve(TFileTable &t, TEleve &e, const TSoldesRepasAnnee &soldes, bool session2)
{
    TClasse *classe = e.Classe;
    t.Append();
    t.SetValue(ceId, e.ELEVE_ID);
    t.SetValue(ceNom, e.GetNomMajuscule());
    t.SetValue(cePrenom, e.PRENOM);
    t.SetValue(ceClasse, classe ? classe->GetLibelle() : QString());
    t.SetValue(ceMatricule, e.GetMatricule());
    t.SetValue(ceClasseId, classe ? classe->CleClasse : QString());
    t.SetValue(ceInterne, e.FlgInterne ? QStringLiteral("I") : QStringLiteral("E"));
    t.SetValue(ceBalance, soldes.eleves.value(e.ELEVE_ID).ToDouble());
    t.SetValue(ceSession2, session2 ? 1 : 0);
    t.SetValue(ceFacturer, e.HasOrganisme());
    t.SetValue(ceMatriculeQuio, e.MATRICULE_QUIO);
    if (!session2) {
        t.SetValue(ceTypeEleve, e.GetCategorieTarif());
        t.SetValue(ceRfid, e.CODE_CARTE);
        t.SetValue(ceIsFondamental, classe && classe->IsFondamental());
    }
    t.Post();
}

TEleveCds CacheBorneEleveDuModele(TEleve &e)
{
    TEleveCds r;
    r.Id = e.ELEVE_ID;
    r.Nom = e.GetNomMajuscule();
    r.Prenom = e.PRENOM;
    r.Classe = e.Classe ? e.Classe->GetLibelle() : QString();
    r.Matricule = e.GetMatricule();
    r.Interne = e.FlgInterne;
    r.Facturer = e.HasOrganisme();
    r.TypeEleve = e.GetCategorieTarif();
    r.IsFondamental = e.Classe && e.Classe->IsFondamental();
    return r;
}

TPersonnelCds CacheBornePersonnelDuModele(const TPersonnel &p)
{
    TPersonnelCds r;
    r.Id = p.Id;
    r.Nom = p.Nom;
    r.Prenom = p.Prenom;
    r.Matricule = p.Matricule;
    r.TypePersonnel = p.TypePersonnel;
    r.TypeTarif = p.TypeTarif;
    r.RepasGratuit = p.RepasGratuit;
    r.FlagFacturer = p.Facturer;
    return r;
}

QString CacheBorneSansEspaces(const QString &texte)
{
    QString s = texte;
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

bool CacheBornePhotoLigne(TFileTable &table, int id, QImage &photo)
{
    photo = QImage();
    bool trouve = table.Locate(QStringLiteral("ID"), id);
    if (!trouve && table.Filtered()) {
        table.ClearFilter();
        trouve = table.Locate(QStringLiteral("ID"), id);
    }
    if (!trouve || table.IsNull(table.RecNo(), QStringLiteral("PHOTO")))
        return false;
    if (!photo.loadFromData(table.Value(table.RecNo(), QStringLiteral("PHOTO")).toByteArray())) {
        photo = QImage();
        return false;
    }
    return true;
}

// Moves the complete new files over the old ones and removes the folder.
void CacheBorneDeplace(const QString &staging, const QString &folder)
{
    const QDir dir(staging);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name == kCacheBorneComplet || name.startsWith(QLatin1Char('.')))
            continue;
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(dir.filePath(name)).toStdString(),
                                QFile::encodeName(folder + QLatin1Char('/') + name).toStdString(), ec);
        if (ec)
            throw EKioskCache(QStringLiteral("Le fichier « %1 » du cache n'a pas pu être remplacé : %2")
                                  .arg(name, QString::fromLocal8Bit(ec.message().c_str())));
    }
    QFile::remove(dir.filePath(kCacheBorneComplet));
    DeleteFolderTree(staging);
}

} // namespace

QString PremiereValeurHorsLimites(const TFileTable &t)
{
    const QStringList champs = t.FieldNames();
    for (int r = 0; r < t.RecordCount(); ++r)
        for (int f = 0; f < t.FieldCount(); ++f) {
            const QVariant v = t.Value(r, f);
            if (VariantConv::IsNull(v))
                continue;
            QString valeur;
            if (t.FieldType(f) == TFieldType::ftInteger) {
                const qlonglong n = v.toLongLong();
                if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                    valeur = QString::number(n);
            } else if (t.FieldType(f) == TFieldType::ftFloat) {
                bool ok = false;
                Currency::FromDouble(v.toDouble(), &ok);
                if (!ok)
                    valeur = QString::number(v.toDouble(), 'g', 15);
            }
            if (!valeur.isEmpty())
                return QStringLiteral("enregistrement %1, champ %2 : la valeur %3 est hors limites.")
                    .arg(r + 1)
                    .arg(champs.at(f), valeur);
        }
    return QString();
}

void ChargeTableBorne(TFileTable &table, const QString &dossier, const char *nom)
{
    try {
        table.LoadFromFile(dossier + QLatin1Char('/') + QLatin1String(nom));
    } catch (const EInOutError &e) {
        throw EKioskCache(e.Message());
    }
    const QString refus = PremiereValeurHorsLimites(table);
    if (!refus.isEmpty()) {
        table.EmptyDataSet();
        throw EKioskCache(
            QStringLiteral("Le fichier « %1 » n'a pas pu être lu : %2").arg(QLatin1String(nom), refus));
    }
}

TSoldesRepasAnnee LitSoldesRepasAnnee(const TEcole &ecole)
{
    const QString repas = ecole.AnneePassee && GlobalParams.ARCHIV_REP ? QStringLiteral("ARCHIVES_REPAS_ELEVE")
                                                                       : QStringLiteral("REPAS_ELEVE");
    TSoldesRepasAnnee soldes;
    CacheBorneSomme(soldes,
                    QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(MONTANT) FROM REPAS_PAIEMENT "
                                   "WHERE ANNEE_SCOLAIRE = :iAnnee GROUP BY ELEVE_ID, PERSONNEL_ID"),
                    ecole.AnneeScolaire, false);
    CacheBorneSomme(soldes,
                    QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(COUT) FROM ") + repas +
                        QStringLiteral(" WHERE ANNEE_SCOLAIRE = :iAnnee GROUP BY ELEVE_ID, PERSONNEL_ID"),
                    ecole.AnneeScolaire, true);
    return soldes;
}

TCacheBorne::TCacheBorne(TEcole *ecole, const TContexteCache &contexte, const QString &folder)
    : m_ecole(ecole), m_contexte(contexte), m_folder(folder.isEmpty() ? GetAppDataFolder() : folder)
{
    DefineTables();
    FinishSwap();
}

TCacheBorne::~TCacheBorne() = default;

void TCacheBorne::DefineTables()
{
    m_typesRepas = std::make_unique<TFileTable>();
    TFileTable &t = *m_typesRepas;
    t.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
    t.AddField(QStringLiteral("LIBELLE"), TFieldType::ftString, 80);
    t.AddField(QStringLiteral("TYPE_FAMILLE"), TFieldType::ftInteger);
    t.AddField(QStringLiteral("MONTANT"), TFieldType::ftFloat);
    for (const char *f : {"INTERNE", "EXTERNE", "PERSONNEL", "FACTURER", "FLG_RESTO"})
        t.AddField(QLatin1String(f), TFieldType::ftInteger);
    for (const char *f : {"TARIF_1", "TARIF_2", "TARIF_3", "TARIF_4"})
        t.AddField(QLatin1String(f), TFieldType::ftFloat);
    t.AddField(QStringLiteral("TYPE_REPAS"), TFieldType::ftInteger);
    t.AddField(QStringLiteral("VISITEUR"), TFieldType::ftInteger);
    t.AddField(QStringLiteral("TARIF_5"), TFieldType::ftFloat);
    t.AddField(QStringLiteral("TARIF_6"), TFieldType::ftFloat);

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
    e.AddField(QStringLiteral("TYPE_ELEVE"), TFieldType::ftInteger);
    e.AddField(QStringLiteral("RFID"), TFieldType::ftString, 20);
    e.AddField(QStringLiteral("MATRICULE_QUIO"), TFieldType::ftString, 20);
    e.AddField(QStringLiteral("IS_FONDAMENTAL"), TFieldType::ftBoolean);

    m_classes = std::make_unique<TFileTable>();
    TFileTable &c = *m_classes;
    c.AddField(QStringLiteral("NOM"), TFieldType::ftString, 255);
    c.AddField(QStringLiteral("NIVEAU"), TFieldType::ftInteger);
    c.AddField(QStringLiteral("ID"), TFieldType::ftString, 255);
    c.AddField(QStringLiteral("FLG_DASPA"), TFieldType::ftBoolean);
    c.AddField(QStringLiteral("FLG_FONDAMENTAL"), TFieldType::ftBoolean);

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
    p.AddField(QStringLiteral("RFID"), TFieldType::ftString, 20);
    p.AddField(QStringLiteral("TYPE_TARIF"), TFieldType::ftInteger);
    p.AddField(QStringLiteral("FLAG_FACTURER"), TFieldType::ftBoolean);
}

void TCacheBorne::CreateDataSets()
{
    DefineTables();
    m_hasFondamental = false;
    m_hasDaspa = false;
}

void TCacheBorne::FinishSwap()
{
    const QString staging = m_folder + QLatin1Char('/') + kCacheBorneStaging;
    if (!QFileInfo::exists(staging))
        return;
    if (QFileInfo::exists(staging + QLatin1Char('/') + kCacheBorneComplet))
        CacheBorneDeplace(staging, m_folder);
    else
        DeleteFolderTree(staging); // an unfinished build: the old cache stands
}

void TCacheBorne::SaveTable(const TFileTable &table, const char *name) const
{
    const QString folder = m_staging.isEmpty() ? m_folder : m_staging;
    try {
        table.SaveToFile(folder + QLatin1Char('/') + QLatin1String(name));
    } catch (const EInOutError &e) {
        throw EKioskCache(e.Message());
    }
}

void TCacheBorne::LoadTable(TFileTable &table, const char *name)
{
    ChargeTableBorne(table, m_folder, name);
}

bool TCacheBorne::OfflineFilesPresent() const
{
    if (!m_contexte.HorsConnexion)
        return true;
    for (const char *name : {FichierTypesRepas, FichierEleves, FichierClasses, FichierPersonnels})
        if (!QFileInfo(m_folder + QLatin1Char('/') + QLatin1String(name)).isFile())
            return false;
    return true;
}

void TCacheBorne::FillDataSets(const std::function<void(const QString &)> &progress,
                               const std::function<void()> &writeStartDate)
{
    if (m_contexte.HorsConnexion) {
        FillTypesRepas();
        FillEleves(progress);
        FillElevesAnneePrecedente();
        FillClasses();
        FillPersonnels();
    } else {
        FinishSwap();
        const QString staging = m_folder + QLatin1Char('/') + kCacheBorneStaging;
        if (!QDir().mkpath(staging))
            throw EKioskCache(QStringLiteral("Le dossier « %1 » n'a pas pu être créé.").arg(staging));
        QFile::setPermissions(staging, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_staging = staging;
        try {
            FillTypesRepas();
            // The pupils' file is written once, after the retake pupils.
            m_differeEleves = true;
            FillEleves(progress);
            m_differeEleves = false;
            FillElevesAnneePrecedente();
            FillClasses();
            FillPersonnels();
            QFile marque(staging + QLatin1Char('/') + kCacheBorneComplet);
            if (!marque.open(QIODevice::WriteOnly))
                throw EKioskCache(QStringLiteral("Le cache de la borne n'a pas pu être terminé : %1")
                                      .arg(marque.errorString()));
            marque.close();
        } catch (...) {
            m_differeEleves = false;
            m_staging.clear();
            DeleteFolderTree(staging);
            throw;
        }
        m_staging.clear();
        // A failure from here on leaves the marked folder: the next start
        // finishes the moves.
        CacheBorneDeplace(staging, m_folder);
    }
    if (writeStartDate)
        writeStartDate();
}

void TCacheBorne::FillTypesRepas()
{
    if (m_contexte.HorsConnexion) {
        LoadTable(*m_typesRepas, FichierTypesRepas);
        return;
    }
    TFileTable &t = *m_typesRepas;
    t.EmptyDataSet();
    const int groupe = m_contexte.GroupeProduit;
    std::unique_ptr<TGroupesRepas> liens;
    if (groupe > 0)
        liens = std::make_unique<TGroupesRepas>();
    const TTypesRepas *types = groupe >= 0 ? m_ecole->GetTypesRepas() : nullptr;
    for (int i = 0; types && i < types->Count(); ++i) {
        const TTypeRepas *r = types->GetItem(i);
        if (r->FLG_OBSOLETE || r->TYPE_SUPPLEMENT != 0)
            continue;
        if (liens && !liens->FindByGroupeAndType(groupe, r->Id))
            continue;
        t.Append();
        int f = 0;
        t.SetValue(f++, r->Id);
        t.SetValue(f++, r->LIBELLE);
        t.SetValue(f++, r->TYPE_FAMILLE);
        t.SetValue(f++, r->MONTANT.ToDouble());
        for (bool flag : {r->FLG_INTERNE, r->FLG_EXTERNE, r->FLG_PERSONNEL, r->FLG_FACTURER, r->FLG_RESTO})
            t.SetValue(f++, flag ? 1 : 0);
        for (const Currency &tarif : {r->TARIF_1, r->TARIF_2, r->TARIF_3, r->TARIF_4})
            t.SetValue(f++, tarif.ToDouble());
        t.SetValue(f++, int(r->TYPE_REPAS));
        t.SetValue(f++, r->FLG_VISITEUR ? 1 : 0);
        t.SetValue(f++, r->TARIF_5.ToDouble());
        t.SetValue(f++, r->TARIF_6.ToDouble());
        t.Post();
    }
    SaveTable(t, FichierTypesRepas);
}

void TCacheBorne::FillEleves(const std::function<void(const QString &)> &progress)
{
    if (m_contexte.ModeEnReseau)
        return;
    if (m_contexte.HorsConnexion) {
        LoadTable(*m_eleves, FichierEleves);
        return;
    }
    TFileTable &t = *m_eleves;
    t.EmptyDataSet();
    const TSoldesRepasAnnee soldes = LitSoldesRepasAnnee(*m_ecole);
    QHash<int, QList<int>> lignes;
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        TClasse *classe = m_ecole->GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie)
                continue;
            if (progress)
                progress(QStringLiteral("Mémorisation ") + e->GetNomPrenom());
            lignes[e->ELEVE_ID] << t.RecordCount();
            CacheBorneAjouteEleve(t, *e, soldes, false);
        }
    }
    CacheBorneMetPhotos(t, cePhoto, lignes,
                        QStringLiteral("SELECT P.ELEVE_ID, P.PHOTO FROM PHOTO_ELEVE P WHERE P.PHOTO IS NOT NULL "
                                       "AND EXISTS (SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID "
                                       "AND E.ANNEE_SCOLAIRE = :iAnnee)"),
                        m_ecole->AnneeScolaire);
    if (progress)
        progress(QStringLiteral("Sauvegarde des fichiers..."));
    if (!m_differeEleves)
        SaveTable(t, FichierEleves);
}

void TCacheBorne::FillElevesAnneePrecedente()
{
    if (m_contexte.ModeEnReseau || m_contexte.HorsConnexion)
        return;
    TFileTable &t = *m_eleves;
    // The previous year is loaded only within its retake period: its bounds
    // are its first day and the 15 September after it, which need no load.
    const TDateTime septembre = TDateTime::EncodeDate(m_ecole->AnneeScolaire - 1, 9, 1);
    const TDateTime aujourdhui = DateOnly(Clock::Today());
    if (DateOnly(SchoolYearStartDate(septembre)) <= aujourdhui &&
        aujourdhui <= DateOnly(NextSchoolYearSeptember15(septembre))) {
        TEcole *precedente = nullptr;
        try {
            precedente = m_ecole->GetEcolePrecedente();
        } catch (const Exception &) {
        }
        if (!precedente)
            throw EKioskCache(QStringLiteral("Une erreur s'est produite pendant l'ouverture du programme, quio "
                                             "va se fermer.\r\nVeuillez redémarrer le programme"));
        struct Libere
        {
            TEcole *ecole;
            ~Libere() { ecole->EcolePrecedente.reset(); }
        } libere{m_ecole};
        QSet<QString> matricules;
        for (int r = 0; r < t.RecordCount(); ++r)
            matricules.insert(t.AsString(r, QStringLiteral("MATRICULE")));
        const TSoldesRepasAnnee soldes = LitSoldesRepasAnnee(*precedente);
        for (int c = 0; c < precedente->NbClasses(); ++c) {
            TClasse *classe = precedente->GetClasse(c);
            for (int i = 0; i < classe->NbEleves(); ++i) {
                TEleve *e = classe->GetEleve(i);
                if (!e || e->FlgSortie || matricules.contains(e->GetMatricule().left(20)) ||
                    !e->IsResultatEnAttente())
                    continue;
                matricules.insert(e->GetMatricule().left(20));
                CacheBorneAjouteEleve(t, *e, soldes, true);
                QImage photo;
                if (e->GetPhoto(photo)) {
                    t.Edit();
                    t.SetValue(cePhoto, CacheBornePng(photo));
                    t.Post();
                }
            }
        }
    }
    SaveTable(t, FichierEleves);
}

void TCacheBorne::FillClasses()
{
    m_hasFondamental = false;
    m_hasDaspa = false;
    if (m_contexte.HorsConnexion) {
        LoadTable(*m_classes, FichierClasses);
        for (const TClasseCds &c : ClassesCds()) {
            m_hasDaspa = m_hasDaspa || c.FlgDaspa;
            m_hasFondamental = m_hasFondamental || c.FlgFondamental;
        }
        return;
    }
    TFileTable &t = *m_classes;
    t.EmptyDataSet();
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        const TClasse *classe = m_ecole->GetClasse(c);
        if (classe->TousSortis())
            continue;
        const bool daspa = classe->IsCodeDASPA();
        const bool fondamental = classe->IsFondamental();
        m_hasDaspa = m_hasDaspa || daspa;
        m_hasFondamental = m_hasFondamental || fondamental;
        t.Append();
        t.SetValue(0, classe->GetLibelle());
        t.SetValue(1, classe->Niveau);
        t.SetValue(2, classe->CleClasse);
        t.SetValue(3, daspa);
        t.SetValue(4, fondamental);
        t.Post();
    }
    SaveTable(t, FichierClasses);
}

void TCacheBorne::FillPersonnels()
{
    if (m_contexte.ModeEnReseau)
        return;
    if (m_contexte.HorsConnexion) {
        LoadTable(*m_personnels, FichierPersonnels);
        return;
    }
    TFileTable &t = *m_personnels;
    t.EmptyDataSet();
    const TSoldesRepasAnnee soldes = LitSoldesRepasAnnee(*m_ecole);
    const TPersonnels *personnels = m_ecole->GetPersonnels();
    QHash<int, QList<int>> lignes;
    for (int i = 0; personnels && i < personnels->Count(); ++i) {
        const TPersonnel *p = personnels->GetItem(i);
        if (p->Archiver)
            continue;
        lignes[p->Id] << t.RecordCount();
        t.Append();
        t.SetValue(cpId, p->Id);
        t.SetValue(cpNom, p->Nom);
        t.SetValue(cpPrenom, p->Prenom);
        t.SetValue(cpMatricule, CacheBorneSansEspaces(p->Matricule));
        t.SetValue(cpTypePersonnel, p->TypePersonnel);
        t.SetValue(cpBalance, soldes.personnels.value(p->Id).ToDouble());
        t.SetValue(cpRepasGratuit, p->RepasGratuit);
        t.SetValue(cpRfid, p->CodeCarte);
        t.SetValue(cpTypeTarif, p->TypeTarif);
        t.SetValue(cpFlagFacturer, p->Facturer);
        t.Post();
    }
    CacheBorneMetPhotos(t, cpPhoto, lignes,
                        QStringLiteral("SELECT PERSONNEL_ID, PHOTO FROM PERSONNEL WHERE PHOTO IS NOT NULL"),
                        std::nullopt);
    SaveTable(t, FichierPersonnels);
}

std::optional<TEleveCds> TCacheBorne::FindStudent(const QString &code) const
{
    if (m_contexte.ModeEnReseau) {
        TEleve *e = nullptr;
        try {
            if (GlobalParams.RFID_REPAS)
                e = m_ecole->GetEleveByCodeCarte(code);
            if (!e)
                e = m_ecole->GetEleveByMatricule(code);
            if (!e)
                e = m_ecole->GetEleveByMatriculeQuio(code);
        } catch (const Exception &) {
            e = nullptr;
        }
        if (!e)
            return std::nullopt;
        return CacheBorneEleveDuModele(*e);
    }
    if (code.isEmpty())
        return std::nullopt;
    TFileTable &t = *m_eleves;
    t.ClearFilter();
    if (!t.Locate(QStringLiteral("MATRICULE"), code, true) && !t.Locate(QStringLiteral("RFID"), code, true) &&
        !t.Locate(QStringLiteral("MATRICULE_QUIO"), code, true))
        return std::nullopt;
    const int r = t.RecNo();
    const auto texte = [&](const char *f) { return t.AsString(r, QLatin1String(f)); };
    const auto entier = [&](const char *f) { return t.Value(r, QLatin1String(f)).toInt(); };
    TEleveCds e;
    e.Id = entier("ID");
    e.Nom = texte("NOM");
    e.Prenom = texte("PRENOM");
    e.Classe = texte("CLASSE");
    e.Matricule = texte("MATRICULE");
    e.Balance = Currency::FromDouble(t.Value(r, QStringLiteral("BALANCE")).toDouble());
    e.Facturer = entier("FACTURER") != 0;
    e.TypeEleve = entier("TYPE_ELEVE");
    e.IsFondamental = entier("IS_FONDAMENTAL") != 0;
    e.Session2 = entier("SESSION2") == 1;
    e.Interne = texte("INTERNE") == QLatin1String("I");
    return e;
}

std::optional<TPersonnelCds> TCacheBorne::FindStaff(const QString &code) const
{
    if (m_contexte.ModeEnReseau) {
        const TPersonnel *p = nullptr;
        try {
            const TPersonnels *personnels = m_ecole->GetPersonnels();
            if (GlobalParams.RFID_REPAS)
                p = personnels->FindByCodeCarte(code);
            if (!p)
                p = personnels->FindByMatricule(code);
        } catch (const Exception &) {
            p = nullptr;
        }
        if (!p || p->Archiver)
            return std::nullopt;
        return CacheBornePersonnelDuModele(*p);
    }
    TFileTable &t = *m_personnels;
    t.ClearFilter();
    const QString cherche = CacheBorneSansEspaces(code);
    if (cherche.isEmpty())
        return std::nullopt;
    if (!t.Locate(QStringLiteral("MATRICULE"), cherche, true) && !t.Locate(QStringLiteral("RFID"), cherche, true))
        return std::nullopt;
    const int r = t.RecNo();
    const auto entier = [&](const char *f) { return t.Value(r, QLatin1String(f)).toInt(); };
    TPersonnelCds p;
    p.Id = entier("ID");
    p.Nom = t.AsString(r, QStringLiteral("NOM"));
    p.Prenom = t.AsString(r, QStringLiteral("PRENOM"));
    p.Matricule = t.AsString(r, QStringLiteral("MATRICULE"));
    p.TypePersonnel = entier("TYPE_PERSONNEL");
    p.TypeTarif = entier("TYPE_TARIF");
    p.Balance = t.Value(r, QStringLiteral("BALANCE")).toDouble();
    p.RepasGratuit = entier("REPAS_GRATUIT") != 0;
    p.FlagFacturer = entier("FLAG_FACTURER") != 0;
    return p;
}

bool TCacheBorne::LoadPhotoEleve(const TEleveCds &eleve, QImage &photo) const
{
    if (m_contexte.ModeEnReseau) {
        photo = QImage();
        const TEleve *e = m_ecole ? m_ecole->GetEleveById(eleve.Id) : nullptr;
        return e && e->GetPhoto(photo);
    }
    return CacheBornePhotoLigne(*m_eleves, eleve.Id, photo);
}

bool TCacheBorne::LoadPhotoPersonnel(const TPersonnelCds &personnel, QImage &photo) const
{
    if (m_contexte.ModeEnReseau) {
        photo = QImage();
        const TPersonnels *personnels = m_ecole ? m_ecole->GetPersonnels() : nullptr;
        const TPersonnel *p = personnels ? personnels->GetById(personnel.Id) : nullptr;
        return p && p->GetPhoto(photo);
    }
    return CacheBornePhotoLigne(*m_personnels, personnel.Id, photo);
}

QList<TClasseCds> TCacheBorne::ClassesCds() const
{
    QList<TClasseCds> classes;
    const TFileTable &t = *m_classes;
    for (int r = 0; r < t.RecordCount(); ++r) {
        TClasseCds c;
        c.Nom = t.AsString(r, QStringLiteral("NOM"));
        c.Niveau = t.Value(r, QStringLiteral("NIVEAU")).toInt();
        c.Id = t.AsString(r, QStringLiteral("ID"));
        c.FlgDaspa = t.Value(r, QStringLiteral("FLG_DASPA")).toInt() != 0;
        c.FlgFondamental = t.Value(r, QStringLiteral("FLG_FONDAMENTAL")).toInt() != 0;
        classes << c;
    }
    return classes;
}

TEleveCds TCacheBorne::EleveDuModele(TEleve &eleve)
{
    return CacheBorneEleveDuModele(eleve);
}

TPersonnelCds TCacheBorne::PersonnelDuModele(const TPersonnel &personnel)
{
    return CacheBornePersonnelDuModele(personnel);
}
