// The school file of the offline tablets: written from the demo school and
// read back equal, rebuilt or brought up to date by its rules, refused when
// torn or foreign; the model's navigation by level and class.

#include "kiosks/tablets/tests/TabletteRepasFixture.h"
#include "platform/TFileTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

namespace {

// Gives each test the demo school loaded for the year, its present pupils, three photos and the
// path of the file. The tests write through Ecrit and look at the result either as pupils and
// classes, through TOffLineEcole, or as raw rows, through Lignes.
class HorsLigne : public TabletteRepasDb
{
protected:
    HorsLigne()
    {
        // The order counts: the pupils come from the loaded school, and the photos are given to
        // the first of them. The photos are dated one day back, a TDateTime counting in days, so
        // that a later write finds them older than the first one.
        ecole = LoadYear();
        presents = Presents(*ecole);
        // Photos for the first three present pupils, one of them a PNG.
        for (int i = 0; i < 3; ++i)
            SetPhoto(presents[i]->ELEVE_ID,
                     Encode(Image(120, 150, qRgb(200, 40 * i, 90)), i == 1 ? "PNG" : "JPG"),
                     TDateTime(Clock::Now().Value() - 1));
        chemin = Chemin(kHorsLigneFichier);
    }

    // Without a site the pupils of all sites are written. The result says whether the file was
    // rebuilt and why, and how many rows and photos were written.
    TEcritureHorsLigne Ecrit(const QString &site = QString())
    {
        return EcritFichierHorsLigne(ecole.get(), chemin, site);
    }

    // The rows of the file, by ID.
    QHash<int, int> Lignes(TFileTable &t) const
    {
        // The fields are declared before the load, which compares them with those of the file. The
        // table belongs to the caller and stays loaded, so a test can go on to edit it. The ID is
        // the key of the result: two rows with the same ID would give one entry, the later row.
        AjouteChampsHorsLigne(t);
        t.LoadFromFile(chemin);
        QHash<int, int> lignes;
        for (int r = 0; r < t.RecordCount(); ++r)
            lignes.insert(t.Value(r, QStringLiteral("ID")).toInt(), r);
        return lignes;
    }

    std::unique_ptr<TEcole> ecole;
    // Plain pointers into the school held by `ecole`. Whenever that school is loaded anew this
    // list has to be taken again, as the loop over the rebuild cases does.
    QList<TEleve *> presents;
    QString chemin;
};

} // namespace

// Every present pupil once, with the class of the year; classes by level
// then label, pupils by name then first name; photos as JPEG of quality 80.
TEST_F(HorsLigne, WrittenAndReadBackEqual)
{
    ASSERT_GE(presents.size(), 3);
    // Without at least one pupil who left, the search for them further down would check nothing.
    ASSERT_FALSE(school.leftIds.isEmpty());
    const TEcritureHorsLigne bilan = Ecrit();
    EXPECT_TRUE(bilan.reconstruit);
    EXPECT_EQ(bilan.ajoutes, presents.size());
    EXPECT_EQ(bilan.photos, 3);
    // The write notes its school year and its time in the registry. The next write relies on both:
    // the year decides whether the file can be kept, the time which photos are new.
    EXPECT_EQ(ReadRegistryInteger(kHorsLigneAnnee), kYear);
    EXPECT_DOUBLE_EQ(ReadRegistryFloat(kHorsLigneLastUpdate), Clock::Now().Value());

    const TOffLineEcole lu(QStringLiteral("école"), chemin);
    EXPECT_EQ(lu.NbEleves(), presents.size());
    for (TEleve *e : std::as_const(presents)) {
        SCOPED_TRACE(e->ELEVE_ID);
        // Classes are looked up by id and not by label, since two classes may share a label.
        const TOffLineClasse *c = lu.FindClasseById(e->Classe->CleClasse);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->CLASSELIB, e->Classe->GetLibelle());
        EXPECT_EQ(c->Annee, e->Classe->Niveau);
        const TOffLineEleve *o = c->FindEleve(e->ELEVE_ID);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->NOM, e->GetNomMajuscule());
        EXPECT_EQ(o->PRENOM, e->PRENOM);
        EXPECT_FALSE(o->Radie);
    }
    for (int id : school.leftIds)
        for (int c = 0; c < lu.NbClasses(); ++c)
            EXPECT_FALSE(lu.GetClasse(c)->FindEleve(id)) << "left pupil " << id;

    // The order of the reader.
    for (int c = 1; c < lu.NbClasses(); ++c) {
        const TOffLineClasse *a = lu.GetClasse(c - 1), *b = lu.GetClasse(c);
        // Strictly before: two classes of the same level and label next to each other would fail
        // here. The pupils below are allowed to be equal, as two of them may share both name and
        // first name.
        EXPECT_TRUE(a->Annee < b->Annee || (a->Annee == b->Annee && a->CLASSELIB < b->CLASSELIB))
            << a->CLASSELIB.toStdString() << " before " << b->CLASSELIB.toStdString();
    }
    for (int c = 0; c < lu.NbClasses(); ++c) {
        const TOffLineClasse *k = lu.GetClasse(c);
        for (int i = 1; i < k->Count(); ++i) {
            const TOffLineEleve *a = k->GetEleve(i - 1), *b = k->GetEleve(i);
            EXPECT_TRUE(a->NOM < b->NOM || (a->NOM == b->NOM && a->PRENOM <= b->PRENOM))
                << a->NOM.toStdString() << " before " << b->NOM.toStdString();
        }
    }

    // Photos: the stored picture decoded and encoded at quality 80, none for the others.
    for (int i = 0; i < presents.size(); ++i) {
        const TOffLineEleve *o =
            lu.FindClasseById(presents[i]->Classe->CleClasse)->FindEleve(presents[i]->ELEVE_ID);
        if (i >= 3) {
            EXPECT_FALSE(o->HasPhoto()) << presents[i]->ELEVE_ID;
            continue;
        }
        // JPEG loses detail at each encoding, so the expected bytes must follow the same path as
        // the stored photo: encoded as the fixture did, decoded, then encoded at 80. Encoding the
        // drawn image directly would not give the same bytes for the pictures stored as JPEG.
        QImage source;
        source.loadFromData(Encode(Image(120, 150, qRgb(200, 40 * i, 90)), i == 1 ? "PNG" : "JPG"));
        EXPECT_EQ(o->PhotoJpeg, Encode(source, "JPG", 80)) << i;
        EXPECT_EQ(o->Photo().size(), QSize(120, 150));
    }
}

// The rules of a second write: rebuilt from scratch (every photo) for a
// file of another year, of an older form, torn, or whose pupils are not the
// school's (also at an equal count); otherwise only the changes.
TEST_F(HorsLigne, RebuildRulesAgainstAnUpdate)
{
    // `avant` runs between two writes and spoils one thing; the other members are what the second
    // write must then report.
    struct Cas
    {
        const char *nom;
        std::function<void()> avant;
        bool reconstruit;
        int modifies;
        int photos;
    };
    // Changes the saved rows without going through the writer, so the year and time noted in the
    // registry stay those of the last real write. The cases hold this lambda by reference, so it
    // has to be declared before them and live as long.
    const auto fichierRetouche = [this](const std::function<void(TFileTable &)> &change) {
        TFileTable t;
        Lignes(t);
        change(t);
        t.SaveToFile(chemin);
    };
    const std::vector<Cas> cas = {
        {"nothing changed", [] {}, false, 0, 0},
        {"another school year", [] { WriteRegistryInteger(kHorsLigneAnnee, kYear - 1); }, true, 0, 3},
        {"no year noted", [] { WriteRegistryInteger(kHorsLigneAnnee, 0); }, true, 0, 3},
        {"older form without RADIE",
         [this] {
             // An empty table with the right year still noted: its fields alone, one fewer than
             // today's, must be enough to have the file made again.
             TFileTable t;
             for (const char *c : {"ID", "NOM", "PRENOM", "CLASSEID", "CLASSELIB", "ANNEE"})
                 t.AddField(
                     QLatin1String(c),
                     QLatin1String(c) == QLatin1String("ID") || QLatin1String(c) == QLatin1String("ANNEE")
                         ? TFieldType::ftInteger
                         : TFieldType::ftString,
                     QLatin1String(c) == QLatin1String("ID") || QLatin1String(c) == QLatin1String("ANNEE")
                         ? 0
                         : 50);
             t.SaveToFile(chemin);
         },
         true, 0, 3},
        {"an unreadable year noted",
         [] { WriteRegistryString(kHorsLigneAnnee, QStringLiteral("deux mille")); }, true, 0, 3},
        // Taken as never written: the file is kept, every photo written again.
        {"an unreadable last write",
         [] { WriteRegistryString(kHorsLigneLastUpdate, QStringLiteral("hier")); }, false, 0, 3},
        {"torn file",
         [this] {
             // Cut to half its size in place. The noted year and time are still good, so only an
             // attempt to read the file can reveal the damage.
             QFile file(chemin);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(file.size() / 2);
         },
         true, 0, 3},
        {"a pupil left", [this] { presents.last()->FlgSortie = true; }, true, 0, 3},
        {"same count, another pupil",
         [this, &fichierRetouche] {
             // The last row takes the ID of a pupil who left, so the number of rows still equals
             // the number of present pupils. Comparing counts would let the file pass; only
             // comparing the IDs shows the difference.
             fichierRetouche([this](TFileTable &t) {
                 t.SetRecNo(t.RecordCount() - 1);
                 t.Edit();
                 t.SetValue(QStringLiteral("ID"), school.leftIds.first());
                 t.Post();
             });
         },
         true, 0, 3},
        {"a pupil changed class",
         [&fichierRetouche] {
             // Only a label differs and the IDs are those of the school, so the file is kept and
             // exactly one row is corrected.
             fichierRetouche([](TFileTable &t) {
                 t.SetRecNo(0);
                 t.Edit();
                 t.SetValue(QStringLiteral("CLASSELIB"), QStringLiteral("Ancienne classe"));
                 t.Post();
             });
         },
         false, 1, 0},
        {"a photo changed since",
         [this] {
             // The clock moves on one day and the photo is dated at that moment, after the noted
             // write. The three photos of the fixture are older than that write and are not sent
             // again, hence a count of 1.
             Clock::SetFixed(TDateTime(Clock::Now().Value() + 1));
             SetPhoto(presents[5]->ELEVE_ID, Encode(Image(60, 80, qRgb(1, 2, 3)), "JPG"), Clock::Now());
         },
         false, 0, 1},
        {"a photo without a change date",
         [this] { SetPhoto(presents[6]->ELEVE_ID, Encode(Image(60, 80, qRgb(9, 9, 9)), "JPG"), {}); }, false,
         0, 1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from the same state: no file, a freshly loaded school, which undoes a
        // pupil marked as gone in memory, and a fixed time. The first write then also puts back
        // good values for the year and time in the registry.
        QFile::remove(chemin);
        ecole = LoadYear();
        presents = Presents(*ecole);
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        // The last cases store photos in the base, which a reload does not undo. The one dated 16
        // January at 22:00 would still be newer than the next case's first write, on 15 January at
        // 10:00, and would be counted a second time.
        for (int i = 5; i < 7; ++i)
            ExecSql(QStringLiteral("DELETE FROM PHOTO_ELEVE WHERE ELEVE_ID = %1").arg(presents[i]->ELEVE_ID));
        ASSERT_TRUE(Ecrit().reconstruit);
        // Half a day later, 22:00 on the same date, so that the second write happens at a time
        // clearly after the one noted by the first.
        Clock::SetFixed(TDateTime(Clock::Now().Value() + 0.5));
        c.avant();
        const TEcritureHorsLigne bilan = Ecrit();
        EXPECT_EQ(bilan.reconstruit, c.reconstruit) << bilan.raison.toStdString();
        // A reason is given exactly when the file is rebuilt, never for a simple update.
        EXPECT_EQ(bilan.reconstruit, !bilan.raison.isEmpty());
        // Stays at 0 for a rebuild, whose rows are all written as new and not as corrected ones.
        EXPECT_EQ(bilan.modifies, c.modifies);
        EXPECT_EQ(bilan.photos, c.photos);
        // Whatever the way, the file ends as the school is.
        const TOffLineEcole lu(QStringLiteral("école"), chemin);
        // The pupils are asked for again and not taken from `presents`, which still holds the one
        // a case has just marked as gone.
        EXPECT_EQ(lu.NbEleves(), Presents(*ecole).size());
        for (TEleve *e : Presents(*ecole)) {
            const TOffLineClasse *k = lu.FindClasseById(e->Classe->CleClasse);
            ASSERT_TRUE(k && k->FindEleve(e->ELEVE_ID)) << e->ELEVE_ID;
            EXPECT_EQ(k->CLASSELIB, e->Classe->GetLibelle());
        }
    }
}

// The school's site setting keeps the other site's pupils out.
TEST_F(HorsLigne, OneSiteOnly)
{
    ASSERT_NE(school.secondarySite, school.fundamentalSite);
    Ecrit(school.fundamentalSite);
    const TOffLineEcole lu(QStringLiteral("école"), chemin);
    int attendus = 0;
    // Checking each class alone would not notice pupils of the other site. The total compared
    // after the loop does: one pupil too many makes it differ.
    for (TEleve *e : std::as_const(presents))
        if (e->Classe->CodeImplantation == school.fundamentalSite) {
            ++attendus;
            EXPECT_TRUE(lu.FindClasseById(e->Classe->CleClasse));
        }
    // If the site had no pupil, an empty file would satisfy the comparison that follows.
    EXPECT_GT(attendus, 0);
    EXPECT_EQ(lu.NbEleves(), attendus);
    // Back to every site: the set differs, the file is made again whole.
    EXPECT_TRUE(Ecrit().reconstruit);
    EXPECT_EQ(TOffLineEcole(QStringLiteral("école"), chemin).NbEleves(), presents.size());
}

// A file the reader cannot use: a French message that names it; a file the
// writer cannot replace leaves the old one whole.
TEST_F(HorsLigne, TornForeignOrMissingFileRefused)
{
    Ecrit();
    // Called on the spot, so that the bytes can be kept in a constant. They are read once, before
    // the loop starts to overwrite the file.
    const QByteArray bon = [this] {
        QFile f(chemin);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const std::pair<const char *, QByteArray> cas[] = {
        {"torn", bon.left(bon.size() / 3)},
        {"foreign", QByteArray("1234;DUPONT;Jean;1A\r\n")},
        {"empty", QByteArray()},
    };
    for (const auto &[nom, octets] : cas) {
        SCOPED_TRACE(nom);
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(octets);
        // Closed by hand because `f` is still in scope while the reader opens the same path: bytes
        // waiting in its buffer would otherwise not be in the file yet.
        f.close();
        try {
            TOffLineEcole lu(QStringLiteral("école"), chemin);
            ADD_FAILURE() << "read";
        } catch (const EOffLineFichier &e) {
            EXPECT_TRUE(e.Message().contains(kHorsLigneFichier)) << e.Message().toStdString();
        }
    }
    // An absent file is tried apart from the others because its message has to say that it was not
    // found, and not merely name it.
    QFile::remove(chemin);
    try {
        TOffLineEcole lu(QStringLiteral("école"), chemin);
        ADD_FAILURE() << "read";
    } catch (const EOffLineFichier &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("introuvable"))) << e.Message().toStdString();
    }
}

// An existing file whose pupil ids past an int wrap round to the school's
// own would pass for up to date and keep its rows: it is made again.
TEST_F(HorsLigne, AFileWithNumbersPastAnIntIsRebuilt)
{
    Ecrit();
    {
        TFileTable t;
        Lignes(t);
        // The second row is the one changed below, so the file must have at least two.
        ASSERT_GT(t.RecordCount(), 1);
        t.SetRecNo(1);
        t.Edit();
        // Adding 2^32 leaves the 32 low bits as they were: cut to an int, the number is again this
        // pupil's own ID. A comparison made on ints would find the right set of pupils and keep
        // the row.
        t.SetValue(QStringLiteral("ID"), (qint64(1) << 32) + t.Value(1, QStringLiteral("ID")).toLongLong());
        t.SetValue(QStringLiteral("ANNEE"),
                   (qint64(1) << 32) + t.Value(1, QStringLiteral("ANNEE")).toLongLong());
        t.Post();
        t.SaveToFile(chemin);
    }
    const TEcritureHorsLigne bilan = Ecrit();
    EXPECT_TRUE(bilan.reconstruit);
    // Rows are numbered from 0 in the table and from 1 in the message, so row 1 is record 2. The
    // level is out of range as well, but the ID is the field named.
    EXPECT_TRUE(bilan.raison.contains(QStringLiteral("enregistrement 2, champ ID")))
        << bilan.raison.toStdString();
    EXPECT_EQ(bilan.ajoutes, presents.size());
    TFileTable t;
    const QHash<int, int> lignes = Lignes(t);
    EXPECT_EQ(lignes.size(), presents.size());
    // Read as 64-bit numbers on purpose. Lignes turns the IDs into ints, so a row left with its
    // number past an int could still pass the check on the size just above.
    for (int r = 0; r < t.RecordCount(); ++r)
        EXPECT_LE(t.Value(r, QStringLiteral("ID")).toLongLong(), std::numeric_limits<int>::max());
    EXPECT_EQ(TOffLineEcole(QStringLiteral("école"), chemin).NbEleves(), presents.size());
}

namespace {

// 64-bit members, so that a test can carry numbers that fit no int as far as the file.
struct HorsLigneLigne
{
    qint64 id;
    qint64 annee;
    qint64 radie;
};

void HorsLigneEcritBrut(const QString &chemin, const QList<HorsLigneLigne> &lignes)
{
    TFileTable t;
    AjouteChampsHorsLigne(t);
    for (const HorsLigneLigne &l : lignes) {
        t.Append();
        t.SetValue(QStringLiteral("ID"), l.id);
        t.SetValue(QStringLiteral("NOM"), QStringLiteral("DUPONT"));
        t.SetValue(QStringLiteral("PRENOM"), QStringLiteral("Jean"));
        // The class id is made from the pupil's number, K5 for pupil 5, so rows with different
        // numbers fall into different classes although they share one label.
        t.SetValue(QStringLiteral("CLASSEID"), QStringLiteral("K%1").arg(l.id));
        t.SetValue(QStringLiteral("CLASSELIB"), QStringLiteral("1A"));
        t.SetValue(QStringLiteral("ANNEE"), l.annee);
        t.SetValue(QStringLiteral("RADIE"), l.radie);
        t.Post();
    }
    t.SaveToFile(chemin);
}

} // namespace

// Numbers past an int once read back wrapped: pupil 4294967301 became
// pupil 5 of level 1, struck off. The file is refused naming the record and
// the field, and kept; the limits themselves are read.
TEST(OffLineEcoleFichier, NumbersPastAnIntAreRefusedNamingRecordAndField)
{
    // Each bad value is this plus or minus something small, so that cut to 32 bits it would look
    // quite ordinary: -4294967296 + 1 = -4294967295 would become level 1.
    const qint64 auDela = qint64(1) << 32;
    const struct
    {
        const char *nom;
        HorsLigneLigne ligne;
        const char *attendu;
    } cas[] = {
        {"id, level and flag",
         {auDela + 5, auDela + 1, auDela + 1},
         "enregistrement 2, champ ID : la valeur 4294967301"},
        {"level", {6, -auDela + 1, 0}, "enregistrement 2, champ ANNEE : la valeur -4294967295"},
        {"flag", {6, 1, auDela + 1}, "enregistrement 2, champ RADIE : la valeur 4294967297"},
        {"one past the largest id",
         {qint64(std::numeric_limits<int>::max()) + 1, 1, 0},
         "enregistrement 2, champ ID : la valeur 2147483648"},
    };
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(kHorsLigneFichier);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // A good record comes first, so the message has to give the number 2 and cannot simply
        // name the first row. In the first case all three numbers are out of range and the ID is
        // the one reported. Every case writes the same path again.
        HorsLigneEcritBrut(chemin, {{5, 1, 0}, c.ligne});
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray avant = f.readAll();
        f.close();
        try {
            const TOffLineEcole lu(QStringLiteral("école"), chemin);
            ADD_FAILURE() << "read " << lu.NbEleves() << " pupils";
        } catch (const EOffLineFichier &e) {
            // The beginning is the same for all the cases; the record, the field and the full
            // 64-bit value are checked apart, just below.
            EXPECT_TRUE(
                e.Message().startsWith(QStringLiteral("Le fichier « horsligne.qio » n'a pas pu être lu")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.attendu))) << e.Message().toStdString();
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), avant);
        // The exact list also excludes any file that opening the base might have left beside it,
        // hidden ones included.
        EXPECT_EQ(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{kHorsLigneFichier});
    }

    // The range includes both its ends: 2147483647 as ID and -2147483648 as level are read
    // unchanged, whereas 2147483648 is refused above. No try here, so a refusal would fail the
    // test.
    HorsLigneEcritBrut(chemin, {{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 1}});
    const TOffLineEcole lu(QStringLiteral("école"), chemin);
    ASSERT_EQ(lu.NbEleves(), 1);
    const TOffLineClasse *k = lu.GetClasse(0);
    EXPECT_EQ(k->Annee, std::numeric_limits<int>::min());
    EXPECT_EQ(k->GetEleve(0)->ID, std::numeric_limits<int>::max());
    EXPECT_TRUE(k->GetEleve(0)->Radie);
}

// The model: classes found by id or label (the first of a label), added
// once, listed by level and label; levels in the order of the classes.
TEST(OffLineEcoleModele, NavigationByLevelAndClass)
{
    TOffLineEcole ecole(QStringLiteral("école"));
    struct C
    {
        const char *id;
        int annee;
        const char *lib;
    };
    // Added out of order, 1B before 1A and level 3 before level 2, so that the checks below can
    // tell a sorted answer from the order of adding.
    for (const C c : {C{"A1B", 1, "1B"}, C{"A1A", 1, "1A"}, C{"A3X", 3, "Même"}, C{"A2X", 2, "Même"},
                      C{"A1C", 1, "1C"}, C{"A9Z", 9, "9Z"}})
        EXPECT_TRUE(ecole.AddClasse(
            std::make_unique<TOffLineClasse>(QLatin1String(c.id), c.annee, QString::fromUtf8(c.lib))));
    // The id alone decides: another level and another label do not make this a new class, and the
    // count stays at six.
    EXPECT_FALSE(
        ecole.AddClasse(std::make_unique<TOffLineClasse>(QStringLiteral("A1A"), 4, QStringLiteral("x"))));
    EXPECT_EQ(ecole.NbClasses(), 6);
    // Two classes carry this label. The one added first is returned, although the other has the
    // lower level.
    EXPECT_EQ(ecole.FindClasse(QStringLiteral("Même"))->CLASSEID, QStringLiteral("A3X"));
    EXPECT_EQ(ecole.FindClasseById(QStringLiteral("A2X"))->Annee, 2);
    EXPECT_EQ(ecole.FindClasseById(QStringLiteral("nope")), nullptr);
    QStringList libelles;
    for (const TOffLineClasse *c : ecole.ListClassesOfAnnee(1))
        libelles << c->CLASSELIB;
    EXPECT_EQ(libelles, (QStringList{QStringLiteral("1A"), QStringLiteral("1B"), QStringLiteral("1C")}));
    EXPECT_TRUE(ecole.ListClassesOfAnnee(5).isEmpty());
    // Levels come in the order in which they are first met among the classes, each once, and are
    // not sorted: 3 stands before 2. The classes within one level, just above, are sorted by
    // label.
    EXPECT_EQ(ecole.Annees(), (QList<int>{1, 3, 2, 9}));

    TOffLineClasse *k = ecole.GetClasse(0);
    EXPECT_TRUE(k->AddEleve(
        std::make_unique<TOffLineEleve>(7, false, QStringLiteral("Léa"), QStringLiteral("NOËL"))));
    // Refused for the number 7 alone, in spite of other names and another flag. The first name
    // read back below shows that the earlier pupil was kept and not replaced.
    EXPECT_FALSE(
        k->AddEleve(std::make_unique<TOffLineEleve>(7, true, QStringLiteral("x"), QStringLiteral("y"))));
    EXPECT_EQ(k->Count(), 1);
    EXPECT_EQ(k->FindEleve(7)->PRENOM, QStringLiteral("Léa"));
    // An index past the end gives a null pointer and no exception, so callers have to test what
    // they get.
    EXPECT_EQ(k->GetEleve(1), nullptr);
    EXPECT_TRUE(k->GetEleve(0)->Photo().isNull());
}

// Labels and colours of the level panels, past the tables' end included;
// classes per page of a column.
TEST(OffLineEcoleModele, LevelLabelsColoursAndPaging)
{
    // The rows show how levels outside the tables are treated. The colours start over every eight
    // levels: 8 has those of 0, and 10 those of 2. A negative level takes the colours and the
    // label of 0. Only the colours repeat: the label goes on counting, up to "10e année" here.
    const struct
    {
        int niveau;
        const char *libelle;
        QColor repas, presence;
    } cas[] = {
        {0, "Non défini", {52, 152, 219}, {136, 180, 227}},
        {1, "1re année", {52, 152, 219}, {140, 219, 212}},
        {2, "2e année", {155, 89, 182}, {0, 169, 176}},
        {7, "7e année", {241, 165, 186}, {212, 141, 212}},
        {8, "8e année", {52, 152, 219}, {136, 180, 227}},
        {10, "10e année", {155, 89, 182}, {0, 169, 176}},
        {-1, "Non défini", {52, 152, 219}, {136, 180, 227}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.niveau);
        EXPECT_EQ(LibelleAnneeHorsLigne(c.niveau), QString::fromUtf8(c.libelle));
        EXPECT_EQ(CouleurAnneeTabletteRepas(c.niveau), c.repas);
        EXPECT_EQ(CouleurAnneePresenceTab(c.niveau), c.presence);
    }
    // (column - bars) div 52 - 1, at least one.
    EXPECT_EQ(ClassesParPageHorsLigne(600, 40, 40), 9);
    // Worked out: 520 / 52 = 10, less one is 9. The line above reaches the same 520 after taking
    // off two bars of 40. Below, 100 - 80 = 20 gives 0 - 1 = -1, which is raised to 1, so that a
    // page is never without a class.
    EXPECT_EQ(ClassesParPageHorsLigne(520, 0, 0), 9);
    EXPECT_EQ(ClassesParPageHorsLigne(100, 40, 40), 1);
}
