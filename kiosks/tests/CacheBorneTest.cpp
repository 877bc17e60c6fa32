// The kiosk's four tables: filled from the small demo school, written to the
// kiosk folder and read back offline; the searches of a scanned code; the
// previous year's pupils awaiting their retake; network mode; damaged and
// interrupted caches.

#include "kiosks/CacheBorne.h"
#include "meals/Class_RepasServices.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "platform/TFileTable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <limits>
#include <sqlite3.h>

namespace {

// Names only, without the folder, so that a test can check, snapshot or put back the whole cache
// in one loop.
const QStringList kCacheBorneFichiers = {QLatin1String(TCacheBorne::FichierTypesRepas),
                                         QLatin1String(TCacheBorne::FichierEleves),
                                         QLatin1String(TCacheBorne::FichierClasses),
                                         QLatin1String(TCacheBorne::FichierPersonnels)};

// Draws a test picture whose parts differ, so a blank or swapped photo cannot compare equal. At 24
// by 32 the green rectangle starts at (6, 8) and measures 12 by 10.
QImage CacheBorneImage(int w, int h, QRgb couleur)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A QImage made from a size holds uninitialised pixels; without this fill two pictures of the
    // same colour could differ at random.
    image.fill(couleur);
    QPainter p(&image);
    p.fillRect(w / 4, h / 4, w / 2, h / 3, Qt::darkGreen);
    p.drawLine(0, 0, w - 1, h - 1);
    return image;
}

// Encodes in memory, giving the bytes stored in a photo column. JPG loses detail, so a test must
// compare with the decoded JPG; PNG gives the exact pixels back.
QByteArray CacheBorneEncode(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer b(&data);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return data;
}

// Reads the raw bytes for before-and-after comparisons. A file that cannot be opened gives an
// empty array, just as an empty file does.
QByteArray CacheBorneLit(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One statement with named values; a QDateTime is bound as a date, bytes as a blob.
void CacheBorneSql(const QString &sql, const QList<QPair<const char *, QVariant>> &valeurs = {})
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    for (const auto &[nom, v] : valeurs) {
        TParam &p = q.ParamByName(QLatin1String(nom));
        // The exact type held by the variant picks the setter, so a date must be passed as a
        // QDateTime; a QDate would fall through to SetValue.
        if (v.typeId() == QMetaType::QDateTime)
            p.SetAsDateTime(TDateTime::FromDateTime(v.toDateTime()));
        else if (v.typeId() == QMetaType::QByteArray)
            p.SetAsBytes(v.toByteArray());
        else
            p.SetValue(v);
    }
    // Only the database is written here. The tests therefore load their school with LoadYear after
    // these statements, so that the model is built from the new rows.
    q.ExecSQL();
}

// A statement run on a table file behind the kiosk's back.
void CacheBorneRetouche(const QString &chemin, const QString &sql)
{
    sqlite3 *db = nullptr;
    // ASSERT_EQ leaves only this helper, not the calling test, which goes on with the file
    // unchanged.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(chemin).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // Each statement commits by itself, so the change is in the file once the handle is closed and
    // the kiosk can open it.
    sqlite3_close(db);
}

// Compares two tables cell by cell at the same row number, so a different row order fails too.
void CacheBorneEgales(const TFileTable &a, const TFileTable &b, const QString &nom)
{
    SCOPED_TRACE(nom.toStdString());
    // Row counts and field names are asserted first because the loops below index both tables with
    // the counts and names of the first.
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    ASSERT_EQ(a.FieldNames(), b.FieldNames());
    for (int r = 0; r < a.RecordCount(); ++r)
        for (int f = 0; f < a.FieldCount(); ++f) {
            const QString champ = a.FieldNames().at(f);
            EXPECT_TRUE(VariantConv::SameValue(a.Value(r, champ), b.Value(r, champ), a.FieldType(f)))
                << "row " << r << " " << champ.toStdString();
        }
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty kiosk folder and
// looks up its own present pupil.
class CacheBorne : public RepasAnneeDb
{
protected:
    CacheBorne()
    {
        folder = dir.path();
        // This runs after the base constructor but before any SetUp, so the lookup can rely only
        // on what the base constructor has prepared.
        present = FirstPresent(0);
    }

    // The i-th present pupil (not the boarder) in creation order.
    int FirstPresent(int i) const
    {
        // The school is loaded anew at each call, so the answer follows the database as it is now.
        // An index can therefore name another pupil after an update.
        auto ecole = LoadYear();
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            // The countdown stands last in the condition, so only pupils who pass the other checks
            // use it up: FirstPresent(2) passes over two suitable pupils and returns the third. A
            // matricule is required because the tests scan it.
            if (e && !e->FlgSortie && id != school.boarderId && !e->MATRICULE.isEmpty() && i-- == 0)
                return id;
        }
        // No pupil is left at that index; 0 stands for nobody throughout these tests.
        return 0;
    }

    QString Chemin(const char *fichier) const { return folder + QLatin1Char('/') + QLatin1String(fichier); }

    // The identifier must belong to the loaded year, since the pointer is used without a check.
    // Pupils who have left are found too, as the retake test relies on.
    QString Matricule(int eleveId) const
    {
        auto ecole = LoadYear();
        return ecole->GetEleveById(eleveId)->GetMatricule();
    }

    // The three context values are, in order, offline, network mode and product group. The cache
    // gets a plain pointer to the school, so the caller keeps the school alive; offline caches get
    // none and must work from the files.
    std::unique_ptr<TCacheBorne> Cache(TEcole *ecole, bool horsConnexion, bool reseau = false, int groupe = 0) const
    {
        return std::make_unique<TCacheBorne>(ecole, TContexteCache{horsConnexion, reseau, groupe}, folder);
    }

    // A staff member who is neither archived nor the counter customer.
    int Staff(int i) const
    {
        // Counts down as FirstPresent does: the index moves only on staff members who pass both
        // exclusions.
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId && i-- == 0)
                return id;
        return 0;
    }

    // Deletes the folder and its files when the fixture is destroyed, so no cache passes from one
    // test to the next.
    QTemporaryDir dir;
    QString folder;
    int present = 0;
};

// Needs no database: each case puts two numbers in a study record and checks the three answers
// derived from them.
TEST(ResultatEnAttente, TheJuneDecisionPostponesAndSeptemberHasNone)
{
    struct Cas
    {
        int resultat, typeResultat;
        bool attente;
        int juin, septembre;
    };
    // With RESULTAT 2 the June answer is 3 and TYPE_RESULTAT is September's; with RESULTAT 0
    // TYPE_RESULTAT is June's and September gives 0. A pupil waits when June is 3 and September 0,
    // so 2/0 and 0/3 wait while 2/1 does not.
    const Cas cas[] = {
        {2, 0, true, 3, 0},  // moved to September, not decided yet
        {2, 1, false, 3, 1}, // decided in September
        {0, 3, true, 3, 0},  // "Ajourné" in June
        {0, 1, false, 1, 0}, // passed in June
        {0, 0, false, 0, 0}, // nothing decided
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(testing::Message() << c.resultat << "/" << c.typeResultat);
        TEleve e(2023);
        tEtudeEleve etude;
        etude.INSCRIPTION_DATE = TDateTime::EncodeDate(2023, 9, 1); // read, not to be fetched
        etude.RESULTAT = c.resultat;
        etude.TYPE_RESULTAT = c.typeResultat;
        e.SetEtude(etude);
        EXPECT_EQ(e.IsResultatEnAttente(), c.attente);
        EXPECT_EQ(e.GetResultatSeptembre(), c.septembre);
        EXPECT_EQ(TEleve::ResultatJuin(etude), c.juin);
    }
}

// Makes the full round trip: rows go into the database, an online cache fills its tables from the
// model and saves them, then an offline cache without a school must give back equal tables,
// balances and photos.
TEST_F(CacheBorne, TheSchoolIsCachedSavedAndReadBackOffline)
{
    const int staff = Staff(0);
    const int archived = school.archivedStaffId;
    const QImage visage = CacheBorneImage(24, 32, qRgb(200, 120, 40));
    CacheBorneSql(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, DATE_MODIF) VALUES (:i, :p, :d)"),
                  {{"i", present}, {"p", CacheBorneEncode(visage, "JPG")}, {"d", QDateTime(QDate(2024, 9, 2), {})}});
    const QImage portrait = CacheBorneImage(20, 20, qRgb(10, 90, 195));
    // The number is stored with blanks on purpose: the cache must find this person by 98765 and
    // hand the number back without them.
    CacheBorneSql(QStringLiteral("UPDATE PERSONNEL SET PHOTO = :p, MATRICULE = :m WHERE PERSONNEL_ID = :i"),
                  {{"p", CacheBorneEncode(portrait, "PNG")}, {"m", QStringLiteral(" 98 765 ")}, {"i", staff}});
    // A payment and two meals of the pupil, one meal of the staff member.
    CacheBorneSql(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                                 "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (1, :e, 0, 20, 1, :d, 2024)"),
                  {{"e", present}, {"d", QDateTime(QDate(2024, 9, 2), {})}});
    int repasId = 1;
    // Each pair names either a pupil or a staff member, with 0 for the other. The pupil ends at 20
    // - 2 x 3.50 = 13 and the staff member, who paid nothing, at -3.50.
    for (const auto &[eleve, personnel] : {std::pair{present, 0}, std::pair{present, 0}, std::pair{0, staff}})
        CacheBorneSql(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                                     "PERSONNEL_ID, COUT, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) "
                                     "VALUES (:r, :d, :t, :e, :p, 3.5, 1, 2024)"),
                      {{"r", repasId++},
                       {"d", QDateTime(QDate(2024, 9, 3), {})},
                       {"t", repas.id},
                       {"e", eleve},
                       {"p", personnel}});

    // Loaded only now, so that the model knows the photos, the payment and the meals inserted
    // above.
    auto ecole = LoadYear();
    auto enLigne = Cache(ecole.get(), false);
    QStringList textes;
    int demarrages = 0;
    // The first callback receives progress texts; the second must run exactly once in a complete
    // fill.
    enLigne->FillDataSets([&](const QString &t) { textes << t; }, [&] { ++demarrages; });
    EXPECT_EQ(demarrages, 1);
    for (const QString &f : kCacheBorneFichiers)
        EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + f).isFile()) << f.toStdString();
    // Hidden entries are counted as well, so four means that no staging folder or temporary file
    // is left beside the tables.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
    EXPECT_TRUE(enLigne->HasClasseFondamentale());

    // Present pupils in class order, as the model holds them.
    QList<int> attendus;
    // Builds the expected list from the model, class by class and without those who have left.
    for (int c = 0; c < ecole->NbClasses(); ++c)
        for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
            if (const TEleve *e = ecole->GetClasse(c)->GetEleve(i); !e->FlgSortie)
                attendus << e->ELEVE_ID;
    const TFileTable &eleves = enLigne->Eleves();
    QList<int> lus;
    for (int r = 0; r < eleves.RecordCount(); ++r) {
        const int id = eleves.Value(r, QStringLiteral("ID")).toInt();
        lus << id;
        TEleve *e = ecole->GetEleveById(id);
        // The cached balance must equal the one the model computes for the same pupil, whatever
        // that amount is.
        EXPECT_DOUBLE_EQ(eleves.Value(r, QStringLiteral("BALANCE")).toDouble(), e->ComputeSoldeRepas().ToDouble());
        EXPECT_EQ(eleves.AsString(r, QStringLiteral("CLASSE_ID")), e->Classe->CleClasse);
        EXPECT_EQ(eleves.AsString(r, QStringLiteral("INTERNE")) == QLatin1String("I"), id == school.boarderId);
        EXPECT_EQ(eleves.IsNull(r, QStringLiteral("PHOTO")), id != present);
    }
    // Comparing the lists catches a wrong order, a missing pupil and a repeated one at once.
    EXPECT_EQ(lus, attendus);
    // The first text names the first pupil, so the steps before the pupils must not send one.
    EXPECT_EQ(textes.first(), QStringLiteral("Mémorisation ") + ecole->GetEleveById(attendus.first())->GetNomPrenom());
    EXPECT_TRUE(textes.contains(QStringLiteral("Sauvegarde des fichiers...")));

    // Offline, the same four tables come back from the files.
    auto horsLigne = Cache(nullptr, true);
    // This cache has no school, so whatever it shows below can come only from the four files.
    ASSERT_TRUE(horsLigne->OfflineFilesPresent());
    horsLigne->FillDataSets();
    CacheBorneEgales(horsLigne->TypesRepas(), enLigne->TypesRepas(), QStringLiteral("types"));
    CacheBorneEgales(horsLigne->Eleves(), enLigne->Eleves(), QStringLiteral("eleves"));
    CacheBorneEgales(horsLigne->Classes(), enLigne->Classes(), QStringLiteral("classes"));
    CacheBorneEgales(horsLigne->Personnels(), enLigne->Personnels(), QStringLiteral("personnel"));
    EXPECT_EQ(horsLigne->HasClasseFondamentale(), enLigne->HasClasseFondamentale());
    EXPECT_EQ(horsLigne->HasClasseDaspa(), enLigne->HasClasseDaspa());

    const std::optional<TEleveCds> eleve = horsLigne->FindStudent(Matricule(present));
    ASSERT_TRUE(eleve);
    EXPECT_EQ(eleve->Balance, Currency::FromInt(13)); // 20 paid, two meals of 3.50
    QImage photo;
    ASSERT_TRUE(horsLigne->LoadPhotoEleve(*eleve, photo));
    // JPG does not keep the exact pixels, so the expected picture is decoded from the same bytes
    // instead of using the drawn one. Both are converted to one format because QImage also
    // compares formats.
    QImage jpeg;
    jpeg.loadFromData(CacheBorneEncode(visage, "JPG"));
    EXPECT_EQ(photo.convertToFormat(QImage::Format_RGB32), jpeg.convertToFormat(QImage::Format_RGB32));

    const std::optional<TPersonnelCds> membre = horsLigne->FindStaff(QStringLiteral("98765"));
    ASSERT_TRUE(membre);
    EXPECT_EQ(membre->Id, staff);
    EXPECT_EQ(membre->Matricule, QStringLiteral("98765"));
    EXPECT_DOUBLE_EQ(membre->Balance, -3.5);
    ASSERT_TRUE(horsLigne->LoadPhotoPersonnel(*membre, photo));
    // PNG loses nothing, so the stored portrait can be compared with the drawn picture itself.
    EXPECT_EQ(photo.convertToFormat(QImage::Format_RGB32), portrait);
    const TFileTable &personnels = horsLigne->Personnels();
    for (int r = 0; r < personnels.RecordCount(); ++r)
        EXPECT_NE(personnels.Value(r, QStringLiteral("ID")).toInt(), archived);
}

// Checks which meal types reach the table for a given product group, and that the saved file holds
// the same selection.
TEST_F(CacheBorne, MealTypesFollowTheKiosksProductGroup)
{
    const TypeFixture ancien = AddType("Ancien menu", kTypeRepasRepas, 0, 300);
    CacheBorneSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_OBSOLETE = 1 WHERE REPAS_TYPE_ID = :i"), {{"i", ancien.id}});
    {
        TGroupesRepas liens;
        // Three types are linked to group 7 but only the sandwich may appear: one is marked
        // obsolete, and crudites is absent even when no group is asked for.
        for (int type : {sandwich.id, crudites.id, ancien.id}) {
            auto *l = new TGroupeRepas;
            l->GROUPE_PRODUIT_ID = 7;
            l->REPAS_TYPE_ID = type;
            liens.Add(l);
        }
        liens.Save();
    }
    struct Cas
    {
        int groupe;
        QList<int> types;
    };
    // Group 0 puts no restriction and gives both types; group 7 keeps the linked one; 8 and -1
    // have no link and must give an empty table, not the full one.
    const Cas cas[] = {{0, {repas.id, sandwich.id}}, {7, {sandwich.id}}, {8, {}}, {-1, {}}};
    auto ecole = LoadYear();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.groupe);
        auto cache = Cache(ecole.get(), false, false, c.groupe);
        cache->FillTypesRepas();
        QList<int> ids;
        const TFileTable &t = cache->TypesRepas();
        for (int r = 0; r < t.RecordCount(); ++r)
            ids << t.Value(r, QStringLiteral("ID")).toInt();
        EXPECT_EQ(ids, c.types);
        // The file follows at once, as the meal pages rebuild the table.
        auto horsLigne = Cache(nullptr, true);
        // This cache is created with group 0, yet must show as many types as the online one kept:
        // the selection is made when the file is written. An empty table must read back as well.
        horsLigne->FillTypesRepas();
        EXPECT_EQ(horsLigne->TypesRepas().RecordCount(), c.types.size());
    }
}

TEST_F(CacheBorne, ScannedCodesFindPupilsByMatriculeThenCardThenProgramNumber)
{
    // All four pupils are picked before the updates. The last one loses the matricule below, and
    // FirstPresent would then skip that pupil and shift the indexes.
    const int a = present, b = FirstPresent(1), c = FirstPresent(2), sansMatricule = FirstPresent(3);
    const QString matA = Matricule(a);
    // One pupil's card code is made equal to another's matricule, and further down a program
    // number equals a card code except for case. Each clash shows which search must win.
    CacheBorneSql(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = :k WHERE ELEVE_ID = :i"), {{"k", matA}, {"i", c}});
    CacheBorneSql(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = 'carte-1' WHERE ELEVE_ID = :i"), {{"i", b}});
    CacheBorneSql(QStringLiteral("UPDATE ELEVES SET MATRICULE_QUIO = 'CARTE-1' WHERE ELEVE_ID = :i"), {{"i", c}});
    CacheBorneSql(QStringLiteral("UPDATE ELEVES SET MATRICULE_QUIO = 'Q-7' WHERE ELEVE_ID = :i"), {{"i", a}});
    // With no matricule, this pupil can be found only through the CTI_ID value, which a scan must
    // accept in its place.
    CacheBorneSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL, CTI_ID = 'CTI-55' WHERE ELEVE_ID = :i"),
                  {{"i", sansMatricule}});
    const int s1 = Staff(0), s2 = Staff(1);
    CacheBorneSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = '12 345', CODE_CARTE = NULL WHERE PERSONNEL_ID = :i"),
                  {{"i", s1}});
    CacheBorneSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'P-2', CODE_CARTE = :k WHERE PERSONNEL_ID = :i"),
                  {{"k", QStringLiteral("CARTE-1")}, {"i", s2}});

    auto ecole = LoadYear();
    auto cache = Cache(ecole.get(), false);
    cache->FillDataSets();
    struct Cas
    {
        QString code;
        int eleve, personnel; // 0: none
    };
    // Pupil codes ignore case but keep their blanks, so a trailing one finds nobody. Staff codes
    // lose theirs on both sides: a scan of "1 2345" and the stored "12 345" both become 12345. An
    // empty code must find nobody, although one staff member has no card code.
    const Cas cas[] = {
        {matA.toLower(), a, 0},         // matricule before another pupil's card code, case ignored
        {QStringLiteral("CARTE-1"), b, s2}, // card code before program number; a staff card too
        {QStringLiteral("q-7"), a, 0},
        {QStringLiteral("CTI-55"), sansMatricule, 0},
        {matA + QLatin1Char(' '), 0, 0}, // compared as scanned
        {QString(), 0, 0},
        {QStringLiteral("12345"), 0, s1},
        {QStringLiteral(" 12 345 "), 0, s1},
        {QStringLiteral("1 2345"), 0, s1},
        {QStringLiteral("p-2"), 0, s2},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.code.toStdString());
        // Both searches run on each code, because one card may belong to a pupil and a staff
        // member at once; an absent result is compared as 0.
        const std::optional<TEleveCds> e = cache->FindStudent(k.code);
        EXPECT_EQ(e ? e->Id : 0, k.eleve);
        const std::optional<TPersonnelCds> p = cache->FindStaff(k.code);
        EXPECT_EQ(p ? p->Id : 0, k.personnel);
    }
    // A filter of the search pages does not hide anyone from a scan or a photo.
    cache->Eleves().SetFilter([](const TFileTable &, int) { return false; });
    EXPECT_TRUE(cache->FindStudent(matA));
    const std::optional<TEleveCds> interne = cache->FindStudent(Matricule(school.boarderId));
    ASSERT_TRUE(interne);
    EXPECT_TRUE(interne->Interne);
    EXPECT_FALSE(interne->Session2);
}

// The previous year's pupils awaiting their retake join the pupils up to
// 15 September of the new year.
TEST_F(CacheBorne, PreviousYearPupilsAwaitingTheRetakeUntilTheFifteenthOfSeptember)
{
    // Stops the test before the two indexes below could read past the end of the list.
    ASSERT_GE(school.leftIds.size(), 2);
    // Pupils who left this year are chosen because they are not listed as present, so only the
    // retake rule can bring them into the table.
    const int attente = school.leftIds[0], decide = school.leftIds[1];
    const SchoolFixtureClass &classe = school.classList.first();
    int etude = 90000;
    // Adds a 2023 study by copying class and grid from the pupil's 2024 row and replacing site,
    // dates and results. The pupil must have a 2024 row, otherwise the SELECT finds nothing and no
    // row is inserted.
    const auto ligne2023 = [&](int eleveId, int resultat, int typeResultat) {
        CacheBorneSql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                                     "SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE, DATE_MAJ, RESULTAT, "
                                     "TYPE_RESULTAT) SELECT :n, :e, 2023, CLASSE_CODE, GRILLE_CODE, :s, :c, :d, :d, "
                                     ":r, :t FROM ETUDES WHERE ELEVE_ID = :e2 AND ANNEE_SCOLAIRE = 2024"),
                      {{"n", etude++},
                       {"e", eleveId},
                       {"s", classe.subClass},
                       {"c", classe.site},
                       {"d", QDateTime(QDate(2023, 9, 1), {})},
                       {"r", resultat},
                       {"t", typeResultat},
                       {"e2", eleveId}});
    };
    // As in the first test, 2/0 still waits for September and 2/1 is decided, so of the two who
    // left only the first may be added.
    ligne2023(attente, 2, 0);
    ligne2023(decide, 2, 1);
    ligne2023(present, 2, 0); // also a pupil of this year: listed once

    struct Cas
    {
        int jour;
        bool ajoute;
    };
    // The two sides of the limit: the 15th still counts as awaiting, the 16th no longer does.
    for (const Cas &c : {Cas{15, true}, Cas{16, false}}) {
        SCOPED_TRACE(c.jour);
        // The date is fixed before the school is loaded and the cache filled, so that both see the
        // same day.
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 9, c.jour, 7, 0, 0));
        auto ecole = LoadYear();
        auto cache = Cache(ecole.get(), false);
        cache->FillDataSets();
        QList<int> session2;
        int presentLignes = 0;
        const TFileTable &t = cache->Eleves();
        for (int r = 0; r < t.RecordCount(); ++r) {
            const int id = t.Value(r, QStringLiteral("ID")).toInt();
            if (t.Value(r, QStringLiteral("SESSION2")).toInt() == 1)
                session2 << id;
            // Counts the rows of the pupil who is in both years; a second row would mean that the
            // previous year was added without checking the current one.
            presentLignes += id == present ? 1 : 0;
        }
        EXPECT_EQ(session2, c.ajoute ? QList<int>{attente} : QList<int>{});
        EXPECT_EQ(presentLignes, 1);
        EXPECT_FALSE(ecole->EcolePrecedente); // released
        const std::optional<TEleveCds> e = cache->FindStudent(Matricule(attente));
        EXPECT_EQ(e.has_value(), c.ajoute);
        if (e) {
            EXPECT_TRUE(e->Session2);
            EXPECT_FALSE(e->Classe.isEmpty());
            // FindStudent leaves the table on the row it found, which is why RecNo gives this
            // pupil's row. Another search in between would move it.
            EXPECT_TRUE(t.IsNull(t.RecNo(), QStringLiteral("RFID")));
        }
        // Saved in every online case: the offline kiosk knows the same pupils.
        auto horsLigne = Cache(nullptr, true);
        horsLigne->FillEleves();
        EXPECT_EQ(horsLigne->Eleves().RecordCount(), t.RecordCount());
    }
}

TEST_F(CacheBorne, NetworkModeLeavesThePupilAndStaffFilesAlone)
{
    // Files of another day, not tables at all: neither read nor written.
    for (const char *f : {TCacheBorne::FichierEleves, TCacheBorne::FichierPersonnels}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These bytes are no database, so reading either file would make the fill fail and writing
        // it would change the content checked below.
        file.write("ancien");
    }
    CacheBorneSql(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = 'R-1' WHERE ELEVE_ID = :i"), {{"i", present}});
    auto ecole = LoadYear();
    auto cache = Cache(ecole.get(), false, true);
    cache->FillDataSets();
    EXPECT_EQ(CacheBorneLit(Chemin(TCacheBorne::FichierEleves)), QByteArray("ancien"));
    EXPECT_EQ(CacheBorneLit(Chemin(TCacheBorne::FichierPersonnels)), QByteArray("ancien"));
    EXPECT_TRUE(QFileInfo::exists(Chemin(TCacheBorne::FichierClasses)));
    EXPECT_TRUE(QFileInfo::exists(Chemin(TCacheBorne::FichierTypesRepas)));
    // The pupil table stays empty in this mode, so the searches below must get their answers from
    // the loaded school.
    EXPECT_EQ(cache->Eleves().RecordCount(), 0);

    for (bool rfid : {true, false}) {
        SCOPED_TRACE(rfid);
        // The setting changes after the fill and on the same cache, so the search has to read it
        // at each scan. Without it the card code finds nobody, while the matricule still works.
        GlobalParams.RFID_REPAS = rfid;
        const std::optional<TEleveCds> parCarte = cache->FindStudent(QStringLiteral("R-1"));
        EXPECT_EQ(parCarte.has_value(), rfid);
        const std::optional<TEleveCds> e = cache->FindStudent(Matricule(present));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Id, present);
        EXPECT_EQ(e->Nom, ecole->GetEleveById(present)->GetNomMajuscule());
        EXPECT_EQ(e->Balance, Currency());
    }
    EXPECT_FALSE(cache->FindStaff(QStringLiteral("inconnu")));

    // Offline and network mode together: the pupil and staff files still hold unreadable bytes, so
    // a start without an exception shows that they are left unread.
    auto horsLigne = Cache(nullptr, true, true);
    EXPECT_NO_THROW(horsLigne->FillDataSets());
}

TEST_F(CacheBorne, ADamagedOrMissingFileStopsTheOfflineStartWithAMessage)
{
    auto ecole = LoadYear();
    Cache(ecole.get(), false)->FillDataSets();
    // Online, the presence check answers yes even without a school, and below also with a file
    // missing; only an offline start depends on the files.
    EXPECT_TRUE(Cache(nullptr, false)->OfflineFilesPresent());

    QFile::remove(Chemin(TCacheBorne::FichierClasses));
    // One missing file out of four is enough to refuse the offline start.
    EXPECT_FALSE(Cache(nullptr, true)->OfflineFilesPresent());
    EXPECT_TRUE(Cache(nullptr, false)->OfflineFilesPresent());

    Cache(ecole.get(), false)->FillDataSets();
    QFile eleves(Chemin(TCacheBorne::FichierEleves));
    // ReadWrite keeps the rest of the file; WriteOnly alone would empty it first and test another
    // kind of damage.
    ASSERT_TRUE(eleves.open(QIODevice::ReadWrite));
    eleves.seek(0);
    // An SQLite file starts with a fixed header, which these zeros cover, so the file is no longer
    // recognised as a database.
    eleves.write(QByteArray(64, '\0'));
    eleves.close();
    auto horsLigne = Cache(nullptr, true);
    // Uses try rather than EXPECT_THROW so that the wording can be checked too: the message must
    // name the damaged file.
    try {
        horsLigne->FillDataSets();
        ADD_FAILURE() << "a damaged file was read";
    } catch (const EKioskCache &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le fichier « DataSetEleve » n'a pas pu être lu")))
            << e.Message().toStdString();
    }
}

// Numbers the files hold but the kiosk cannot use: an identifier or a level
// past an int would wrap round to another one, an amount past the money
// limits once went through the start and stopped the pupil's first scan.
TEST_F(CacheBorne, NumbersPastTheirLimitsStopTheOfflineStartNamingFileRecordAndField)
{
    auto ecole = LoadYear();
    Cache(ecole.get(), false)->FillDataSets();
    // Keeps the good bytes of each file, so every case starts from an intact cache without
    // building it again.
    QHash<QString, QByteArray> bons;
    for (const QString &f : kCacheBorneFichiers)
        bons.insert(f, CacheBorneLit(folder + QLatin1Char('/') + f));
    // Two to the power 32: added to an identifier, it disappears when cut to 32 bits. With 12, the
    // value 4294967308 would become 12 again and pass as the right pupil.
    const qint64 auDela = qint64(1) << 32;
    // C0, C1 and so on are the fields by position, C0 being ID in the pupil and staff files. An
    // UPDATE without WHERE changes every row, and the message must then name record 1, the first
    // one read. Cut to an int, -8589934592 and 1099511627776 would both become a harmless-looking
    // 0.
    const struct
    {
        const char *fichier;
        QString sql;
        QString attendu; // after "n'a pas pu être lu : "
    } cas[] = {
        {TCacheBorne::FichierEleves,
         QStringLiteral("UPDATE ROWS SET C0 = %1 WHERE rowid = 2").arg(auDela + present),
         QStringLiteral("enregistrement 2, champ ID : la valeur %1 est hors limites.").arg(auDela + present)},
        {TCacheBorne::FichierEleves, QStringLiteral("UPDATE ROWS SET C8 = 1e300 WHERE rowid = 3"),
         QStringLiteral("enregistrement 3, champ BALANCE : la valeur 1e+300 est hors limites.")},
        {TCacheBorne::FichierEleves, QStringLiteral("UPDATE ROWS SET C11 = -8589934592"),
         QStringLiteral("enregistrement 1, champ TYPE_ELEVE : la valeur -8589934592 est hors limites.")},
        {TCacheBorne::FichierPersonnels, QStringLiteral("UPDATE ROWS SET C6 = -1e18"),
         QStringLiteral("enregistrement 1, champ BALANCE : la valeur -1e+18 est hors limites.")},
        {TCacheBorne::FichierPersonnels, QStringLiteral("UPDATE ROWS SET C0 = 2147483648"),
         QStringLiteral("enregistrement 1, champ ID : la valeur 2147483648 est hors limites.")},
        {TCacheBorne::FichierTypesRepas, QStringLiteral("UPDATE ROWS SET C12 = 1e20"),
         QStringLiteral("enregistrement 1, champ TARIF_4 : la valeur 1e+20 est hors limites.")},
        {TCacheBorne::FichierClasses, QStringLiteral("UPDATE ROWS SET C1 = 1099511627776"),
         QStringLiteral("enregistrement 1, champ NIVEAU : la valeur 1099511627776 est hors limites.")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.attendu.toStdString());
        // Puts all four files back, or the damage of the previous case would be reported instead.
        // Each file is closed at the end of its turn, before SQLite opens it.
        for (const QString &f : kCacheBorneFichiers) {
            QFile bon(folder + QLatin1Char('/') + f);
            ASSERT_TRUE(bon.open(QIODevice::WriteOnly | QIODevice::Truncate));
            bon.write(bons.value(f));
        }
        CacheBorneRetouche(Chemin(c.fichier), c.sql);
        // Taken after the change, to check below that a refused start leaves the damaged file
        // exactly as it was.
        const QByteArray avant = CacheBorneLit(Chemin(c.fichier));
        auto horsLigne = Cache(nullptr, true);
        try {
            horsLigne->FillDataSets();
            ADD_FAILURE() << "read";
        } catch (const EKioskCache &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Le fichier « %1 » n'a pas pu être lu : %2")
                                       .arg(QLatin1String(c.fichier), c.attendu));
        }
        EXPECT_EQ(CacheBorneLit(Chemin(c.fichier)), avant);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
    }

    // An id and a type at the int's limits, a large balance within the money
    // limits: read, and the scan finds the pupil with them.
    for (const QString &f : kCacheBorneFichiers) {
        QFile bon(folder + QLatin1Char('/') + f);
        ASSERT_TRUE(bon.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bon.write(bons.value(f));
    }
    // Only this pupil's row changes and the matricule stays, so the scan can still find the row
    // whose identifier is now the largest int.
    CacheBorneRetouche(
        Chemin(TCacheBorne::FichierEleves),
        QStringLiteral("UPDATE ROWS SET C0 = 2147483647, C8 = -922337203685, C11 = -2147483648 "
                       "WHERE C0 = %1")
            .arg(present));
    auto horsLigne = Cache(nullptr, true);
    ASSERT_NO_THROW(horsLigne->FillDataSets());
    const std::optional<TEleveCds> e = horsLigne->FindStudent(Matricule(present));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Id, std::numeric_limits<int>::max());
    EXPECT_EQ(e->TypeEleve, std::numeric_limits<int>::min());
    EXPECT_EQ(e->Balance, Currency::FromInt(-922337203685));
}

TEST_F(CacheBorne, AnInterruptedBuildKeepsTheOldCacheAndAFinishedOneIsSwappedIn)
{
    auto ecole = LoadYear();
    Cache(ecole.get(), false)->FillDataSets();
    // Byte copies of the finished cache, against which both the interrupted build and the
    // recoveries are compared.
    QHash<QString, QByteArray> avant;
    for (const QString &f : kCacheBorneFichiers)
        avant.insert(f, CacheBorneLit(folder + QLatin1Char('/') + f));

    // The meal types are written, then the pupils stop half-way.
    CacheBorneSql(QStringLiteral("UPDATE REPAS_TYPE SET LIBELLE = 'Nouveau' WHERE REPAS_TYPE_ID = :i"), {{"i", repas.id}});
    auto ecole2 = LoadYear();
    int vus = 0;
    // The meal type was renamed just before, so if the new file had already replaced the old one,
    // the byte comparison below would show it.
    EXPECT_THROW(Cache(ecole2.get(), false)->FillDataSets([&](const QString &) {
        // Throws from the progress callback at the fifth text, while the pupils are being filled
        // and before the class and staff tables are done.
        if (++vus == 5)
            throw Exception(QStringLiteral("arrêt"));
    }),
                 Exception);
    for (const QString &f : kCacheBorneFichiers)
        EXPECT_EQ(CacheBorneLit(folder + QLatin1Char('/') + f), avant.value(f)) << f.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);

    // A build stopped while its complete files were moving in is finished
    // at the next start; one without its mark is dropped.
    QTemporaryDir autre;
    // A full build in another folder supplies real new files, with the renamed meal type, to lay
    // in the staging folder by hand.
    TCacheBorne neuf(ecole2.get(), TContexteCache{}, autre.path());
    neuf.FillDataSets();
    const QString staging = folder + QStringLiteral("/CacheBorneNeuf");
    // The unmarked case comes first because it must leave the old meal types in place; the marked
    // one replaces them for good.
    for (bool complet : {false, true}) {
        SCOPED_TRACE(complet);
        ASSERT_TRUE(QDir().mkpath(staging));
        // Only two of the four files are laid down, as if the others had already been moved in
        // when the build stopped.
        for (const char *f : {TCacheBorne::FichierTypesRepas, TCacheBorne::FichierEleves})
            QFile::copy(autre.filePath(QLatin1String(f)), staging + QLatin1Char('/') + QLatin1String(f));
        // The mark is an empty file: opening it for writing creates it, and the temporary QFile
        // closes it at the end of the statement.
        if (complet)
            QFile(staging + QStringLiteral("/complet")).open(QIODevice::WriteOnly);
        // Creating the cache is enough to finish or drop the staged build: the staging folder must
        // be gone before any table is filled.
        auto horsLigne = Cache(nullptr, true);
        EXPECT_FALSE(QFileInfo::exists(staging));
        horsLigne->FillTypesRepas();
        EXPECT_EQ(horsLigne->TypesRepas().AsString(0, QStringLiteral("LIBELLE")),
                  complet ? QStringLiteral("Nouveau") : QStringLiteral("Repas chaud"));
        // The class file was not staged, so it must keep its bytes in both cases; finishing a
        // build may replace only the files it finds.
        EXPECT_EQ(CacheBorneLit(Chemin(TCacheBorne::FichierClasses)),
                  avant.value(QLatin1String(TCacheBorne::FichierClasses)));
    }
}

// Random damage to the pupils' and the staff's files, photos among their
// bytes: the offline start either stops with the damaged file's message, or
// every person of the tables is found by the code a scan gives, and a photo
// is either shown or said absent.
TEST_F(CacheBorne, FichiersHorsConnexionAbimesAuHasard)
{
    const int staff = Staff(0);
    CacheBorneSql(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, DATE_MODIF) VALUES (:i, :p, :d)"),
                  {{"i", present},
                   {"p", CacheBorneEncode(CacheBorneImage(24, 32, qRgb(200, 120, 40)), "JPG")},
                   {"d", QDateTime(QDate(2024, 9, 2), {})}});
    CacheBorneSql(QStringLiteral("UPDATE PERSONNEL SET PHOTO = :p WHERE PERSONNEL_ID = :i"),
                  {{"p", CacheBorneEncode(CacheBorneImage(20, 20, qRgb(10, 90, 195)), "PNG")}, {"i", staff}});
    auto ecole = LoadYear();
    Cache(ecole.get(), false)->FillDataSets();
    const char *fichiers[] = {TCacheBorne::FichierEleves, TCacheBorne::FichierPersonnels};
    QHash<QString, QByteArray> bons;
    for (const char *f : fichiers)
        bons.insert(QLatin1String(f), CacheBorneLit(Chemin(f)));
    // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    QRandomGenerator random(1999);
    int lus = 0, refuses = 0, photos = 0;
    for (int round = 0; round < 300; ++round) {
        for (const char *f : fichiers) {
            QFile bon(Chemin(f));
            ASSERT_TRUE(bon.open(QIODevice::WriteOnly | QIODevice::Truncate));
            bon.write(bons.value(QLatin1String(f)));
        }
        // The rounds alternate between the two files, 150 each. Only the chosen one is damaged;
        // the other has just been put back intact.
        const QString cible = QLatin1String(fichiers[round % 2]);
        QByteArray octets = bons.value(cible);
        // One to three bytes are changed in each round.
        const int mutations = 1 + random.bounded(3);
        for (int m = 0; m < mutations; ++m) {
            int at = random.bounded(int(octets.size()));
            while (octets.at(at) == 0) // the free space's zeros mean nothing
                at = random.bounded(int(octets.size()));
            // Half the time the byte gets a random value, which may be the old one; otherwise a
            // single bit flips, as 0x41 with bit 3 becomes 0x49.
            octets[at] = random.bounded(2) ? char(random.bounded(256))
                                           : char(octets.at(at) ^ (1 << random.bounded(8)));
        }
        QFile abime(folder + QLatin1Char('/') + cible);
        ASSERT_TRUE(abime.open(QIODevice::WriteOnly | QIODevice::Truncate));
        abime.write(octets);
        abime.close();
        auto cache = Cache(nullptr, true);
        try {
            cache->FillDataSets();
        } catch (const EKioskCache &e) {
            // A refusal is a correct outcome, provided the message names the file damaged in this
            // round and not the intact one.
            ++refuses;
            EXPECT_TRUE(
                e.Message().startsWith(QStringLiteral("Le fichier « %1 » n'a pas pu être lu : ").arg(cible)))
                << e.Message().toStdString();
            continue;
        } catch (const Exception &e) {
            ADD_FAILURE() << "not the file's message: " << e.Message().toStdString();
            continue;
        }
        ++lus;
        const TFileTable &eleves = cache->Eleves();
        for (int r = 0; r < eleves.RecordCount(); ++r) {
            // The code is taken from the table as read, so a matricule changed by the damage is
            // searched in its changed form. A row left without one cannot be scanned and is
            // skipped.
            const QString matricule = eleves.AsString(r, QStringLiteral("MATRICULE"));
            if (matricule.isEmpty())
                continue;
            const std::optional<TEleveCds> e = cache->FindStudent(matricule);
            ASSERT_TRUE(e) << matricule.toStdString();
            // Compares the code rather than the row, because damage can give two pupils the same
            // matricule and the search may then return either.
            EXPECT_EQ(e->Matricule.compare(matricule, Qt::CaseInsensitive), 0);
            QImage photo;
            const bool vue = cache->LoadPhotoEleve(*e, photo);
            // The picture starts out null for each person, so the answer and the picture must
            // agree: true with an image, false with none.
            EXPECT_EQ(vue, !photo.isNull());
            photos += vue;
        }
        const TFileTable &personnels = cache->Personnels();
        for (int r = 0; r < personnels.RecordCount(); ++r) {
            const QString matricule = personnels.AsString(r, QStringLiteral("MATRICULE"));
            // The scanned code loses its blanks.
            if (matricule.isEmpty() || matricule.contains(QLatin1Char(' ')))
                continue;
            const std::optional<TPersonnelCds> p = cache->FindStaff(matricule);
            ASSERT_TRUE(p) << matricule.toStdString();
            QImage photo;
            const bool vue = cache->LoadPhotoPersonnel(*p, photo);
            EXPECT_EQ(vue, !photo.isNull());
            photos += vue;
        }
    }
    // Both sides were met often, and photos were shown.
    EXPECT_GT(lus, 50);
    // These minimums keep the test meaningful: if nearly all rounds were refused, or nearly all
    // read, one of the two outcomes would go almost unchecked.
    EXPECT_GT(refuses, 50);
    EXPECT_GT(photos, 50);
}

} // namespace
