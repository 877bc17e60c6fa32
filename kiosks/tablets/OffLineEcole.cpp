/*
 * Writes the pupils of a loaded school year, with class and photo, to one table file and reads
 * that file back into a tree of classes and pupils. AjouteChampsHorsLigne fixes the field layout
 * for both directions and must run on a table before it is loaded or filled. EcritFichierHorsLigne
 * decides between a rebuild and an update, brings the rows in line with the school, then adds
 * photos from the database, saves, and stamps two workstation values that steer its next run. The
 * reading constructor sorts the rows first, so classes and pupils come out ordered without later
 * sorting. The remaining functions serve the year panels and the column paging.
 */
#include "kiosks/tablets/OffLineEcole.h"

#include "core/TBaseClasse.h"
#include "core/WorkstationSettings.h"
#include "core/base/Clock.h"
#include "core/base/FileRoutines.h"
#include "kiosks/CacheBorne.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TFileTable.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// Field positions in the order AjouteChampsHorsLigne adds them. They also index the valeurs array
// in EcritFichierHorsLigne, so a change of order has to be made in the three places together.
enum OffLineEcoleChamp { oecId, oecNom, oecPrenom, oecClasseId, oecClasseLib, oecAnnee, oecRadie, oecPix };

// A JPEG of the school's quality; empty for bytes that are no picture.
QByteArray OffLineEcoleJpeg(const QByteArray &stockee)
{
    // The stored bytes may be in any format Qt can decode; they are always encoded again, so the
    // file holds JPEG only, which Photo() relies on when it names that format.
    QImage image;
    if (stockee.isEmpty() || !image.loadFromData(stockee))
        return {};
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    if (!image.save(&b, "JPG", kHorsLigneQualitePhoto))
        return {};
    return jpeg;
}

// One pupil to write, with its class. The pointers belong to the TEcole, which must outlive the
// list.
struct OffLineEcoleVoulu
{
    TEleve *eleve;
    TClasse *classe;
    int libelle; // index in the labels of the classes
};

double OffLineEcoleLitDernier()
{
    // A value another program left unreadable counts as never written: the
    // file is then rebuilt, which is always safe.
    try {
        // A negative value or a NaN fails the test and becomes 0, which makes the photo query take
        // the whole year instead of the changes since a date.
        const double v = ReadRegistryFloat(kHorsLigneLastUpdate);
        return v > 0 ? v : 0;
    } catch (const Exception &) {
        return 0;
    }
}

int OffLineEcoleLitAnnee()
{
    try {
        // A failed read gives 0, which matches no real school year and so leads
        // EcritFichierHorsLigne to rebuild.
        return ReadRegistryInteger(kHorsLigneAnnee);
    } catch (const Exception &) {
        return 0;
    }
}

// Reads the file whole, or raises EOffLineFichier naming it.
void OffLineEcoleCharge(TFileTable &t, const QString &fichier)
{
    // The table must already have its fields. Whatever the load raises is turned into the one
    // exception type that callers of the reading constructor have to handle.
    try {
        t.LoadFromFile(fichier);
    } catch (const Exception &e) {
        throw EOffLineFichier(e.Message());
    }
    const QString refus = PremiereValeurHorsLimites(t);
    if (!refus.isEmpty()) {
        // Emptied before the throw, so a caller that catches and goes on with the same table does
        // not carry over refused rows.
        t.EmptyDataSet();
        throw EOffLineFichier(QStringLiteral("Le fichier « %1 » n'a pas pu être lu : %2")
                                  .arg(QFileInfo(fichier).fileName(), refus));
    }
}

} // namespace

void AjouteChampsHorsLigne(TFileTable &table)
{
    // The order is part of the file format and must match the enum above. The text length of 50
    // also matters to the comparison in EcritFichierHorsLigne, which cuts to the field size.
    table.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
    table.AddField(QStringLiteral("NOM"), TFieldType::ftString, 50);
    table.AddField(QStringLiteral("PRENOM"), TFieldType::ftString, 50);
    table.AddField(QStringLiteral("CLASSEID"), TFieldType::ftString, 50);
    table.AddField(QStringLiteral("CLASSELIB"), TFieldType::ftString, 50);
    table.AddField(QStringLiteral("ANNEE"), TFieldType::ftInteger);
    table.AddField(QStringLiteral("RADIE"), TFieldType::ftInteger);
    table.AddField(QStringLiteral("PIX"), TFieldType::ftBlob);
}

// ---- model

TOffLineEleve::TOffLineEleve(int id, bool radie, const QString &prenom, const QString &nom)
    : ID(id), NOM(nom), PRENOM(prenom), Radie(radie)
{
}

QImage TOffLineEleve::Photo() const
{
    // Decoded again at each call and not kept, so a caller that repaints often should hold on to
    // the image.
    QImage image;
    if (!PhotoJpeg.isEmpty())
        image.loadFromData(PhotoJpeg, "JPG");
    return image;
}

TOffLineClasse::TOffLineClasse(const QString &classeId, int annee, const QString &libelle)
    : CLASSEID(classeId), CLASSELIB(libelle), Annee(annee)
{
}

TOffLineEleve *TOffLineClasse::GetEleve(int index) const
{
    return index >= 0 && index < Count() ? m_eleves[std::size_t(index)].get() : nullptr;
}

TOffLineEleve *TOffLineClasse::FindEleve(int id) const
{
    // A linear search, run by AddEleve for each pupil added; the cost stays small because it
    // covers one class only.
    for (const auto &e : m_eleves)
        if (e->ID == id)
            return e.get();
    return nullptr;
}

bool TOffLineClasse::AddEleve(std::unique_ptr<TOffLineEleve> eleve)
{
    // IDs are unique within a class, not across the school: the same pupil may stand in two
    // classes.
    if (!eleve || FindEleve(eleve->ID))
        return false;
    m_eleves.push_back(std::move(eleve));
    return true;
}

TOffLineEcole::TOffLineEcole(const QString &nom) : Nom(nom) {}

TOffLineEcole::TOffLineEcole(const QString &nom, const QString &fichier) : Nom(nom)
{
    TFileTable t;
    AjouteChampsHorsLigne(t);
    OffLineEcoleCharge(t, fichier);
    // Record numbers are sorted rather than the records, which leaves the table itself untouched.
    QList<int> ordre;
    ordre.reserve(t.RecordCount());
    for (int r = 0; r < t.RecordCount(); ++r)
        ordre.append(r);
    const QString cAnnee = QStringLiteral("ANNEE"), cLib = QStringLiteral("CLASSELIB"),
                  cNom = QStringLiteral("NOM"), cPrenom = QStringLiteral("PRENOM");
    // Level, class label, name, first name. The texts compare by character code, so "Z" comes
    // before "a" and before "É". Rows equal on the four keys keep their file order.
    std::stable_sort(ordre.begin(), ordre.end(), [&](int a, int b) {
        const int na = t.Value(a, cAnnee).toInt(), nb = t.Value(b, cAnnee).toInt();
        if (na != nb)
            return na < nb;
        for (const QString &c : {cLib, cNom, cPrenom}) {
            const int d = QString::compare(t.AsString(a, c), t.AsString(b, c));
            if (d != 0)
                return d < 0;
        }
        return false;
    });
    for (int r : std::as_const(ordre)) {
        const QString classeId = t.AsString(r, QStringLiteral("CLASSEID"));
        // Classes are told apart by CLASSEID alone. The level and label come from the first sorted
        // row of that id; later rows only add pupils.
        TOffLineClasse *classe = FindClasseById(classeId);
        if (!classe) {
            auto c =
                std::make_unique<TOffLineClasse>(classeId, t.Value(r, cAnnee).toInt(), t.AsString(r, cLib));
            // The raw pointer is taken before the move, since c is empty afterwards. AddClasse
            // cannot refuse here: the search just above found no class of that id.
            classe = c.get();
            AddClasse(std::move(c));
        }
        const int id = t.Value(r, int(oecId)).toInt();
        // Of two rows with the same pupil in one class, the first in sorted order is kept.
        if (classe->FindEleve(id))
            continue;
        auto e = std::make_unique<TOffLineEleve>(id, t.Value(r, QStringLiteral("RADIE")).toInt() == 1,
                                                 t.AsString(r, cPrenom), t.AsString(r, cNom));
        // A null PIX leaves PhotoJpeg empty, which is what HasPhoto() tests.
        if (!t.IsNull(r, QStringLiteral("PIX")))
            e->PhotoJpeg = t.Value(r, QStringLiteral("PIX")).toByteArray();
        classe->AddEleve(std::move(e));
    }
}

TOffLineClasse *TOffLineEcole::GetClasse(int index) const
{
    return index >= 0 && index < NbClasses() ? m_classes[std::size_t(index)].get() : nullptr;
}

TOffLineClasse *TOffLineEcole::FindClasseById(const QString &classeId) const
{
    for (const auto &c : m_classes)
        if (c->CLASSEID == classeId)
            return c.get();
    return nullptr;
}

TOffLineClasse *TOffLineEcole::FindClasse(const QString &libelle) const
{
    for (const auto &c : m_classes)
        if (c->CLASSELIB == libelle)
            return c.get();
    return nullptr;
}

bool TOffLineEcole::AddClasse(std::unique_ptr<TOffLineClasse> classe)
{
    // Keeps CLASSEID unique, so FindClasseById has at most one answer. Labels are not checked, and
    // FindClasse returns the first of several equal ones.
    if (!classe || FindClasseById(classe->CLASSEID))
        return false;
    m_classes.push_back(std::move(classe));
    return true;
}

QList<TOffLineClasse *> TOffLineEcole::ListClassesOfAnnee(int annee) const
{
    // The pointers stay owned by the school and must not be used after it is destroyed.
    QList<TOffLineClasse *> liste;
    for (const auto &c : m_classes)
        if (c->Annee == annee)
            liste.append(c.get());
    std::stable_sort(liste.begin(), liste.end(), [](const TOffLineClasse *a, const TOffLineClasse *b) {
        return QString::compare(a->CLASSELIB, b->CLASSELIB) < 0;
    });
    return liste;
}

QList<int> TOffLineEcole::Annees() const
{
    QList<int> annees;
    for (const auto &c : m_classes)
        if (!annees.contains(c->Annee))
            annees.append(c->Annee);
    return annees;
}

int TOffLineEcole::NbEleves() const
{
    int n = 0;
    for (const auto &c : m_classes)
        n += c->Count();
    return n;
}

// ---- panels

QString LibelleAnneeHorsLigne(int annee)
{
    if (annee <= 0)
        return QStringLiteral("Non défini");
    if (annee == 1)
        return QStringLiteral("1re année");
    return QStringLiteral("%1e année").arg(annee);
}

QColor CouleurAnneeTabletteRepas(int annee)
{
    static const QColor couleurs[] = {{52, 152, 219}, {52, 152, 219}, {155, 89, 182}, {46, 204, 113},
                                      {26, 188, 156}, {231, 76, 60},  {230, 126, 34}, {241, 165, 186}};
    // A negative level is taken as 0. Level 9 gives 9 % 8 = 1, the colour of level 1.
    return couleurs[std::max(annee, 0) % 8];
}

QColor CouleurAnneePresenceTab(int annee)
{
    static const QColor couleurs[] = {{136, 180, 227}, {140, 219, 212}, {0, 169, 176},   {176, 255, 105},
                                      {78, 222, 105},  {140, 188, 129}, {241, 165, 186}, {212, 141, 212}};
    // Same rule as the meal tablet on another table: level 8 falls back on the colour of level 0.
    return couleurs[std::max(annee, 0) % 8];
}

int ClassesParPageHorsLigne(int hauteurColonne, int hauteurBarreHaut, int hauteurBarreBas)
{
    // At least one class a page: a column squeezed by a small window still pages.
    return std::max(1, (hauteurColonne - hauteurBarreHaut - hauteurBarreBas) / kHorsLignePanneauPas - 1);
}

// ---- writing

TEcritureHorsLigne EcritFichierHorsLigne(TEcole *ecole, const QString &chemin, const QString &site,
                                         const TProgressionHorsLigne &progres)
{
    TEcritureHorsLigne bilan;
    // Taken before anything is read, because it becomes the next run's starting date: a photo
    // changed while this run is working is then later than the stamp and is picked up next time.
    const TDateTime debut = Clock::Now();
    double dernier = OffLineEcoleLitDernier();
    const int anneeFichier = OffLineEcoleLitAnnee();
    // A blank site turns the filter off.
    const QString siteFiltre = site.trimmed();

    // The pupils the file must hold, in class order.
    QList<OffLineEcoleVoulu> voulus;
    QStringList libelles; // a class's label is looked up once, not per pupil
    int tous = 0;
    for (int c = 0; c < ecole->NbClasses(); ++c) {
        TClasse *classe = ecole->GetClasse(c);
        // Added for each class, even one without pupils, so the index in libelles stays equal to
        // the class index c stored with the pupil.
        libelles.append(classe->GetLibelle());
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e)
                continue;
            ++tous;
            // Pupils who left are not written, which is why RADIE is always 0 in the values
            // further down.
            if (e->FlgSortie || (!siteFiltre.isEmpty() && classe->CodeImplantation != siteFiltre))
                continue;
            voulus.append({e, classe, c});
        }
    }

    TFileTable t;
    AjouteChampsHorsLigne(t);
    const QString nomFichier = QFileInfo(chemin).fileName();
    // The tests go from cheapest to dearest, and the first that fails gives the reason. The file
    // is loaded only when it exists and belongs to this school year.
    if (!QFileInfo::exists(chemin)) {
        bilan.reconstruit = true;
        bilan.raison = QStringLiteral("Le fichier %1 n'existe pas encore.").arg(nomFichier);
    } else if (anneeFichier != ecole->AnneeScolaire) {
        bilan.reconstruit = true;
        bilan.raison = QStringLiteral("Le fichier %1 est celui d'une autre année scolaire.").arg(nomFichier);
    } else {
        try {
            // A file that cannot be read is no error for the writer: it is caught here and leads
            // to a rebuild.
            OffLineEcoleCharge(t, chemin);
        } catch (const Exception &e) {
            bilan.reconstruit = true;
            bilan.raison =
                QStringLiteral("Le fichier %1 est d'une forme ancienne ou illisible : il est refait. (%2)")
                    .arg(nomFichier, e.Message());
        }
        if (!bilan.reconstruit) {
            QSet<int> dansFichier, attendus;
            for (int r = 0; r < t.RecordCount(); ++r)
                dansFichier.insert(t.Value(r, int(oecId)).toInt());
            for (const OffLineEcoleVoulu &v : std::as_const(voulus))
                attendus.insert(v.eleve->ELEVE_ID);
            // The second test finds duplicates that the sets hide: IDs 5, 7, 7 make a set of 2 for
            // 3 records. A pupil who only changed class passes both tests and is handled row by
            // row below.
            if (dansFichier != attendus || dansFichier.size() != t.RecordCount()) {
                bilan.reconstruit = true;
                bilan.raison =
                    QStringLiteral("Les élèves du fichier %1 ne sont plus ceux de l'école : il est refait.")
                        .arg(nomFichier);
            }
        }
    }
    if (bilan.reconstruit) {
        // Starting from no rows means no photos are left either, so the date goes back to 0 to
        // fetch those of the whole year again.
        t.EmptyDataSet();
        dernier = 0;
    }

    // Pupil ID to record number. It finds the row to update, and later tells which photos belong
    // in the file.
    QHash<int, int> lignes;
    for (int r = 0; r < t.RecordCount(); ++r)
        lignes.insert(t.Value(r, int(oecId)).toInt(), r);
    int rang = 0;
    for (const OffLineEcoleVoulu &v : std::as_const(voulus)) {
        TEleve &e = *v.eleve;
        const QString nom = e.GetNomMajuscule();
        if (progres)
            progres(rang, tous, QStringLiteral("Sauvegarde des informations élèves"),
                    v.classe->CleClasse + QLatin1Char('\\') + nom);
        ++rang;
        // In field order, so valeurs[f] goes to field f. The photo has no entry here, and
        // rewriting a row's texts leaves its PIX alone.
        const QVariant valeurs[] = {
            e.ELEVE_ID, nom, e.PRENOM, v.classe->CleClasse, libelles.at(v.libelle), v.classe->Niveau, 0};
        const auto it = lignes.constFind(e.ELEVE_ID);
        // Reached only after a rebuild, since otherwise the IDs of the file and of the school are
        // the same. A pupil listed in two classes is added once; the second pass finds that row
        // and updates it to the later class.
        if (it == lignes.constEnd()) {
            t.Append();
            for (int f = oecId; f <= oecRadie; ++f)
                t.SetValue(f, valeurs[f]);
            t.Post();
            lignes.insert(e.ELEVE_ID, t.RecordCount() - 1);
            ++bilan.ajoutes;
            continue;
        }
        bool change = false;
        // Starts after the ID, which is already known to match, and stops at the first difference.
        // A label of 60 characters is stored as 50; compared uncut, it would mark its row as
        // changed on each run.
        for (int f = oecNom; f <= oecRadie && !change; ++f) {
            const QVariant lu = t.Value(*it, f);
            // Texts are kept cut to their field: compared as they were stored.
            change = f >= oecAnnee ? lu.toInt() != valeurs[f].toInt()
                                   : lu.toString() != valeurs[f].toString().left(t.FieldSize(f));
        }
        if (change) {
            t.SetRecNo(*it);
            t.Edit();
            for (int f = oecNom; f <= oecRadie; ++f)
                t.SetValue(f, valeurs[f]);
            t.Post();
            ++bilan.modifies;
        }
    }

    // Photos changed since the last write, or without a change date; every
    // photo of the year for a new file.
    TQueryInternal q;
    q.SetRequestLive(false);
    // A positive date means the rows kept from the file still hold their photos, so only newer or
    // undated ones are fetched.
    if (dernier > 0) {
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, PHOTO FROM PHOTO_ELEVE WHERE PHOTO IS NOT NULL "
                                   "AND (DATE_MODIF IS NULL OR DATE_MODIF > :dDepuis)"));
        q.ParamByName(QStringLiteral("dDepuis")).SetAsDateTime(TDateTime(dernier));
    } else {
        // EXISTS returns a photo once even when the pupil has several ETUDES rows for the year,
        // where a join would repeat it.
        q.SQL().Add(QStringLiteral("SELECT P.ELEVE_ID, P.PHOTO FROM PHOTO_ELEVE P WHERE P.PHOTO IS NOT NULL "
                                   "AND EXISTS (SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID "
                                   "AND E.ANNEE_SCOLAIRE = :iAnnee)"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole->AnneeScolaire);
    }
    q.Open();
    QList<QPair<int, QByteArray>> photos;
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        // The query knows nothing of the site or of pupils who left; a photo without a row in the
        // file is dropped here.
        if (lignes.contains(id))
            photos.append({id, q.Fields(1).AsBytes()});
    }
    q.Close();
    const int nPhotos = static_cast<int>(photos.size());
    for (int i = 0; i < nPhotos; ++i) {
        const int r = lignes.value(photos[i].first);
        // The maximum is the last index, so five photos run from 0 to 4 of 4.
        if (progres)
            progres(i, std::max(nPhotos - 1, 0), QStringLiteral("Sauvegarde des photos des élèves"),
                    t.AsString(r, QStringLiteral("PRENOM")) + QLatin1Char(' ') +
                        t.AsString(r, QStringLiteral("NOM")));
        const QByteArray jpeg = OffLineEcoleJpeg(photos[i].second);
        t.SetRecNo(r);
        t.Edit();
        // A picture that cannot be decoded clears the field, replacing an older photo, and is not
        // counted.
        t.SetValue(oecPix, jpeg.isEmpty() ? QVariant() : QVariant(jpeg));
        t.Post();
        if (!jpeg.isEmpty())
            ++bilan.photos;
    }

    // Saved before the two values are written: if this raises, the old date stays and the next run
    // fetches the same photos again.
    t.SaveToFile(chemin);
    if (progres)
        progres(100, 100, QString(), QString());
    WriteRegistryFloat(kHorsLigneLastUpdate, debut.Value());
    WriteRegistryInteger(kHorsLigneAnnee, ecole->AnneeScolaire);
    return bilan;
}
