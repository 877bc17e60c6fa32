// The common-core report card: letters to levels, the units of each subject,
// the period comments and the print data, the last against
// golden/tronc_commun_s1.xml through the printing bridge's test seam.

#include "reportcard/tests/TroncCommunFixture.h"

#include "core/Droits.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/MatriceFastRepport.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_GrillesEvaluations.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/BulletinTroncCommun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// One table for both scales; the cells and the buttons read the same.
TEST(LettresTroncCommun, BothScalesMapToTheLevels)
{
    // Each row gives the level in both scales, 0 where the letter does not belong to the scale.
    // "B" is 4 in the first and 1 in the second, so the flag cannot be left out. Blanks around the
    // letter and its case do not matter, but "BB" is no letter.
    const struct
    {
        const char *lettre;
        int bvjo, abcd;
    } cas[] = {
        {"B", 4, 1},   {"V", 1, 0}, {"J", 2, 0}, {"O", 3, 0},  {"A", 0, 4},  {"C", 0, 2}, {"D", 0, 3},
        {" j ", 2, 0}, {"b", 4, 1}, {"", 0, 0},  {"NC", 0, 0}, {"BB", 0, 0}, {"E", 0, 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.lettre);
        EXPECT_EQ(NiveauLettreTroncCommun(QString::fromUtf8(c.lettre), false), c.bvjo);
        EXPECT_EQ(NiveauLettreTroncCommun(QString::fromUtf8(c.lettre), true), c.abcd);
    }
    // The way back: each level from 1 to 4 must give a letter that reads as the same level in its
    // scale, and level 0 gives no letter.
    for (const bool abcd : {false, true})
        for (int niveau = 0; niveau <= 4; ++niveau) {
            const QString lettre = LettreNiveauTroncCommun(niveau, abcd);
            EXPECT_EQ(lettre.isEmpty(), niveau == 0);
            if (niveau)
                EXPECT_EQ(NiveauLettreTroncCommun(lettre, abcd), niveau) << niveau << " " << abcd;
        }
    // In this scale the levels do not follow the alphabet: A is 4, then B, C and D are 1, 2 and 3.
    EXPECT_EQ(LettreNiveauTroncCommun(4, true), QStringLiteral("A"));
    EXPECT_EQ(LettreNiveauTroncCommun(1, true), QStringLiteral("B"));
    EXPECT_EQ(LettreNiveauTroncCommun(2, true), QStringLiteral("C"));
    EXPECT_EQ(LettreNiveauTroncCommun(3, true), QStringLiteral("D"));
}

// What the library got in each call: the run folder's files during it.
struct AppelImpression
{
    QString titre;
    // Kept so that the test can check, once the printing has returned, that the folder is gone.
    QString dossier;
    // File name to content. The map sorts its keys, so the list of names can be compared whatever
    // the order of writing.
    QMap<QString, QByteArray> fichiers;
};

// The recorder is a bare C function with no context argument, so its calls are gathered in this
// static list. It outlives each test, hence the clearing in the fixture's constructor.
QList<AppelImpression> &AppelsTC()
{
    static QList<AppelImpression> appels;
    return appels;
}

// Takes the place of the library's entry point. It has to read the files during the call, because
// the run folder no longer exists when the printing returns.
extern "C" void EnregistreShowRepportTC(const char16_t *title, const char16_t *, const char16_t *dataPath,
                                        int32_t, int32_t)
{
    AppelImpression appel;
    appel.titre = QString::fromUtf16(title);
    appel.dossier = QFileInfo(QString::fromUtf16(dataPath)).absolutePath();
    for (const QFileInfo &f : QDir(appel.dossier).entryInfoList(QDir::Files, QDir::Name)) {
        QFile fichier(f.filePath());
        // A file that cannot be opened gets no entry, which then shows as a missing name in the
        // test's list.
        if (fichier.open(QIODevice::ReadOnly))
            appel.fichiers.insert(f.fileName(), fichier.readAll());
    }
    AppelsTC() << appel;
}

// Sends the temporary files to a folder of its own and the printing to the recorder above, around
// a school read from the fixture's database. googletest makes a new object per test, so each
// starts with no recorded call.
class TroncCommun : public ::testing::Test
{
protected:
    // The old TEMP is saved in the initialiser list, before the body overwrites it.
    TroncCommun() : tempSauve(qgetenv("TEMP"))
    {
        qputenv("TEMP", temp.path().toUtf8());
        AppelsTC().clear();
        SetPrintingLibraryLoaderForTests([] {
            return std::optional<TPrintingLibraryEntries>({&EnregistreShowRepportTC, nullptr});
        });
        // Made in the body, when the fixture member f is already complete and its rows can be
        // read.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), TroncCommunFixture::kAnnee, QString(), false,
                                         TDateTime(), std::nullopt, false);
    }
    // The school goes first, while the fixture it was built on still lives; the loader and TEMP,
    // which are global to the process, are then put back for the next test.
    ~TroncCommun() override
    {
        ecole.reset();
        SetPrintingLibraryLoaderForTests({});
        qputenv("TEMP", tempSauve);
    }

    // Looks in the current school, so after a test has replaced it, pupils must be fetched again.
    TEleve *Eleve(int id) const { return ecole->GetEleveById(id); }

    // The pupils' elements of the data: each one's attributes and its
    // subjects' and units' attributes, in order.
    struct ElementXml
    {
        QString nom;
        QMap<QString, QString> attributs;
    };
    // Flattens the tree into document order and drops the Root element. Nesting is lost, so a unit
    // belongs to the last subject before it. The reader has already resolved the escapes, and the
    // values can be compared with plain text.
    static QList<ElementXml> Elements(const QByteArray &xml)
    {
        QList<ElementXml> elements;
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() != QLatin1String("Root")) {
                ElementXml e{r.name().toString(), {}};
                for (const QXmlStreamAttribute &a : r.attributes())
                    e.attributs.insert(a.name().toString(), a.value().toString());
                elements << e;
            }
        // The loop also ends on malformed data, since atEnd() turns true after an error; without
        // this check a truncated list would pass for the whole.
        EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
        return elements;
    }

    // Members are destroyed in reverse order, so the folder is removed last, after the database
    // fixture and the school.
    QTemporaryDir temp;
    QByteArray tempSauve;
    TroncCommunFixture f;
    std::unique_ptr<TEcole> ecole;
};

// Type-7 lines in their order, each with the grid's units of its official
// code in unit order, linked to the result of that number; a subject without
// unit has none; another type is not shown.
TEST_F(TroncCommun, UnitsOfEachSubjectWithTheirResults)
{
    TBulletinEleve *bulletin = Eleve(f.eleveS1)->GetBulletin();
    ASSERT_NE(bulletin, nullptr);
    const QList<TMatiereTroncCommun> matieres = ChargeUnitesTroncCommun(*ecole, *bulletin);
    const struct
    {
        const char *matiere;
        QStringList codes;
        QStringList lettres; // "-": no result
        QList<int> niveaux;
    } attendu[] = {
        {"Français", {"FR-U1", "FR-U2", "FR-U3"}, {"B", " j ", "NC"}, {4, 2, 0}},
        {"Mathématiques", {"MA-U1", "MA-U2"}, {"O", "-"}, {3, 0}},
        {"Éveil", {}, {}, {}},
    };
    // Indexing below needs exactly three, and the count also shows that the line of another type
    // was left out.
    ASSERT_EQ(matieres.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(attendu[i].matiere);
        EXPECT_EQ(matieres[i].Ligne->GetLibelleMatiere(), QString::fromUtf8(attendu[i].matiere));
        QStringList codes, lettres;
        QList<int> niveaux;
        for (const TUniteTroncCommun &u : matieres[i].Unites) {
            codes << u.Unite->CodeUnite;
            // Module is null for a unit without a result: "MA-U2" gives "-" and level 0. The
            // letter is compared as stored, so " j " keeps its blanks here while its level is
            // still 2.
            lettres << (u.Module ? u.Module->POURCENTAGE : QStringLiteral("-"));
            niveaux << (u.Module ? NiveauLettreTroncCommun(u.Module->POURCENTAGE, false) : 0);
        }
        EXPECT_EQ(codes, attendu[i].codes);
        EXPECT_EQ(lettres, attendu[i].lettres);
        EXPECT_EQ(niveaux, attendu[i].niveaux);
    }
}

// The three refusals, then a pupil who can be shown.
TEST_F(TroncCommun, PupilsOutsideTheCommonCoreAreRefused)
{
    // MIN picks one pupil of the class, the same on each run. If none matched, the result would
    // read as 0 and the check below would stop the test.
    const int sansBulletin =
        FirstValue(
            QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND CLASSE_CODE = "
                           "'1G' AND SOUS_CLASSE = 'A' AND DATE_SORTIE IS NULL")
                .arg(TroncCommunFixture::kAnnee))
            .toInt();
    ASSERT_NE(sansBulletin, 0);
    // Moved to the common core, this pupil passes the check on the year and so reaches the one on
    // the missing card.
    ExecSql(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = 'S1' WHERE ELEVE_ID = %1").arg(sansBulletin));
    // The school was built before the update; a new one is needed to see the pupil in the new
    // class. The pointers in the table are fetched after this for the same reason.
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), TroncCommunFixture::kAnnee, QString(), false,
                                     TDateTime(), std::nullopt, false);
    const struct
    {
        TEleve *eleve;
        const char *motif;
    } cas[] = {
        {nullptr, "Veuillez sélectionner un élève dans l'arborescence"},
        {Eleve(f.eleveAutre), "Veuillez sélectionner un élève de 1re année secondaire du tronc commun"},
        {Eleve(sansBulletin), "Aucun bulletin n'est attribué à cet élève"},
        {Eleve(f.eleveS1), ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.motif);
        EXPECT_EQ(MotifBulletinTroncCommunIndisponible(c.eleve), QString::fromUtf8(c.motif));
    }
}

// A selection of three pupils, one outside the common core: the library gets
// two elements, the photo and the signature as files of its own folder, the
// data file as in golden/ (Latin-1, references beyond it, every value
// escaped, units without letter or with "NC" left out); nothing is left.
TEST_F(TroncCommun, PrintDataMatchTheGoldenFileAndLeaveNothing)
{
    GlobalParams.SIGNATU_ON = true;
    // The unusual size is what identifies the picture again in signature.jpg further down.
    GlobalParams.Signature = QImage(40, 20, QImage::Format_RGB32);
    GlobalParams.Signature.fill(Qt::blue);
    ScriptedMessageResponder boites;
    // The pupil to be skipped stands between the two others, so leaving one out must not end the
    // run.
    const QList<TEleve *> eleves{Eleve(f.eleveS1), Eleve(f.eleveAutre), Eleve(f.eleveS1Bis)};
    ASSERT_TRUE(ImprimeSelectionTroncCommun(*ecole, eleves, eleves[0], kRepportApercu));
    EXPECT_TRUE(boites.Shown().isEmpty());
    // One call serves the whole selection; the pupils are elements of the same data file.
    ASSERT_EQ(AppelsTC().size(), 1);
    const AppelImpression &appel = AppelsTC()[0];
    EXPECT_EQ(appel.titre, QStringLiteral("Bulletin Tronc Commun - S1"));
    const QString photo = QString::number(f.eleveS1) + QStringLiteral(".jpg");
    // Digits sort before letters, so the photo comes first. The exact list also shows that no
    // photo was written for the other two pupils.
    EXPECT_EQ(appel.fichiers.keys(),
              (QStringList{photo, QStringLiteral("bulletin.json"), QStringLiteral("data.xml"),
                           QStringLiteral("signature.jpg")}));
    // JPEG loses detail, so the colour is checked within a margin: red may lie between 189 and 211
    // around the expected 200.
    const QImage lue = QImage::fromData(appel.fichiers.value(photo), "JPG");
    ASSERT_EQ(lue.size(), f.photo.size());
    EXPECT_LT(qAbs(QColor(lue.pixel(30, 40)).red() - 200), 12);
    EXPECT_EQ(QImage::fromData(appel.fichiers.value(QStringLiteral("signature.jpg")), "JPG").size(),
              QSize(40, 20));
    EXPECT_EQ(appel.fichiers.value(QStringLiteral("bulletin.json")),
              TdmMatriceFastRepport::Modele(kModeleBulletinTroncCommun));

    // The identifiers come from the fixture's counters.
    QByteArray donnees = appel.fichiers.value(QStringLiteral("data.xml"));
    // Builds the attribute with both its quotes, for example EleveID="12", so that replacing pupil
    // 12 cannot touch pupil 123.
    const auto champ = [](const char *nom, int id, const char *suite = "") -> QByteArray {
        return nom + QByteArrayLiteral("=\"") + QByteArray::number(id) + suite + '"';
    };
    // The placeholders go into this copy; the recorded bytes keep the real identifiers and are
    // parsed again below.
    donnees.replace(champ("EleveID", f.eleveS1), QByteArrayLiteral("EleveID=\"{ELEVE1}\""));
    donnees.replace(champ("EleveID", f.eleveS1Bis), QByteArrayLiteral("EleveID=\"{ELEVE2}\""));
    donnees.replace(champ("FichierPhotoEleve", f.eleveS1, ".jpg"),
                    QByteArrayLiteral("FichierPhotoEleve=\"{ELEVE1}.jpg\""));
    const QString chemin =
        QStringLiteral(QUIO_ROOT_DIR "/reportcard/tests") + QStringLiteral("/golden/tronc_commun_s1.xml");
    // With this variable set the reference is rewritten from the current run, and the comparison
    // that follows then passes by construction. The inner block closes the file before it is read
    // back.
    if (qEnvironmentVariableIsSet("QUIO_WRITE_GOLDEN")) {
        QFile sortie(chemin);
        ASSERT_TRUE(sortie.open(QIODevice::WriteOnly));
        sortie.write(donnees);
    }
    QFile golden(chemin);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << chemin.toStdString();
    // Latin-1 gives one character per byte, so this still compares every byte, while a failure
    // prints readable UTF-8.
    EXPECT_EQ(QString::fromLatin1(donnees).toStdString(),
              QString::fromLatin1(golden.readAll()).toStdString());

    const QList<ElementXml> elements = Elements(appel.fichiers.value(QStringLiteral("data.xml")));
    QStringList noms;
    for (const ElementXml &e : elements)
        noms << e.nom;
    // The first pupil's subjects keep 2, 1 and 0 units: of the five units "FR-U3" drops out for
    // its "NC" and "MA-U2" for having no result. The second pupil therefore starts at index 7.
    EXPECT_EQ(noms, (QStringList{"Eleve", "Matiere", "Unite", "Unite", "Matiere", "Unite", "Matiere", "Eleve",
                                 "Matiere", "Unite", "Matiere", "Matiere"}));
    EXPECT_EQ(elements[0].attributs.value("RemarqueTitulaire"),
              QStringLiteral("Synthèse <\"bonne\"> & 'sérieuse'"));
    // "Œ" and "≥" do not exist in Latin-1; they travel as character references and the reader
    // turns them back.
    EXPECT_EQ(elements[0].attributs.value("VieScolaire"), QStringLiteral("Vie scolaire : Œuvre commune ≥ 2"));
    // For a pupil without photo the attribute is absent, not empty.
    EXPECT_FALSE(elements[7].attributs.contains("FichierPhotoEleve"));
    EXPECT_EQ(elements[7].attributs.value("Signature"), QStringLiteral("signature.jpg"));

    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Checked by its own path too, so a run folder made outside TEMP could not go unnoticed.
    EXPECT_FALSE(QFileInfo::exists(appel.dossier));
}

// With TC_NO_NOTE the point repeats the letter; without, the mark out of 20,
// or nothing when no mark was typed. No signature without SIGNATU_ON.
TEST_F(TroncCommun, UnitPointFollowsTheNoMarkSetting)
{
    // The points belong to the units printed, in order: "FR-U1", "FR-U2" and "MA-U1". The last has
    // a letter but no mark, hence the blank. As a letter, the stored " j " comes out trimmed.
    const struct
    {
        bool sansNote;
        QStringList points;
    } cas[] = {{false, {"17 / 20", "11 / 20", ""}}, {true, {"B", "j", "O"}}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.sansNote);
        GlobalParams.TC_NO_NOTE = c.sansNote;
        QStringList lignes;
        QList<TRepportImage> images;
        GenereXML(*ecole, {Eleve(f.eleveS1)}, lignes, images);
        ASSERT_EQ(lignes.size(), 1);
        QStringList points;
        // GenereXML gives one fragment per pupil, without a single root of its own; the reader
        // needs one, and Elements() skips it again.
        for (const ElementXml &e :
             Elements(QStringLiteral("<Root>\r\n%1\r\n</Root>").arg(lignes[0]).toUtf8()))
            if (e.nom == QLatin1String("Unite"))
                points << e.attributs.value("ResultatUnitePoint");
        EXPECT_EQ(points, c.points);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0].Nom, QString::number(f.eleveS1) + QStringLiteral(".jpg"));
    }
}

// Nothing to print: the box, and the library is never called; an empty
// selection says so once.
TEST_F(TroncCommun, NothingToPrintIsTold)
{
    // The two texts differ by their final " !", which tells a selection with no printable pupil
    // from an empty one.
    const struct
    {
        QList<TEleve *> eleves;
        const char *boite;
    } cas[] = {
        {{Eleve(f.eleveAutre)}, "Aucune information à imprimer"},
        {{}, "Aucune information à imprimer !"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.boite);
        // A new responder in each round keeps the count of boxes at one per case.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(ImprimeSelectionTroncCommun(*ecole, c.eleves, nullptr, kRepportApercu));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QString::fromUtf8(c.boite));
        // The list was cleared when the fixture was made, so it being empty after both rounds
        // proves that the library was not called.
        EXPECT_TRUE(AppelsTC().isEmpty());
    }
}

// A period's two texts are stored in their period and read back from the
// database; a period the card lacks stores nothing; without the report
// cards' right nothing changes.
TEST_F(TroncCommun, PeriodCommentsAreStoredWithTheRight)
{
    // This pointer comes from the current school and must not be used after the school is replaced
    // below.
    TBulletinEleve *bulletin = Eleve(f.eleveS1)->GetBulletin();
    const struct
    {
        TCommentairePeriode champ;
        int periode;
        QString texte;
    } cas[] = {
        {TCommentairePeriode::Synthese, 2, QStringLiteral("Bon trimestre « réel »")},
        {TCommentairePeriode::VieScolaire, 3, QStringLiteral("Serviable")},
        {TCommentairePeriode::VieScolaire, 2, QString(300, QLatin1Char('x'))},
    };
    for (const auto &c : cas)
        ASSERT_TRUE(EnregistreCommentairePeriodeTroncCommun(*bulletin, c.periode, c.champ, c.texte));
    // A missing period is answered with false, not with an exception.
    EXPECT_FALSE(EnregistreCommentairePeriodeTroncCommun(*bulletin, 4, TCommentairePeriode::Synthese, "x"));

    // The user may modify data but holds the absences module alone, which shows that the general
    // right to modify does not open the report cards.
    CurrentUser.SessionOuverte = true;
    CurrentUser.DroitModification = true;
    CurrentUser.Autorisation = 1 << ModuleDroit::Absences;
    EXPECT_THROW(
        EnregistreCommentairePeriodeTroncCommun(*bulletin, 2, TCommentairePeriode::Synthese, "refusé"),
        EDroitRefuse);
    // The user is global: left in place, it would affect the reads below and the tests that
    // follow. The period must still hold its earlier text, so the refusal came before any change.
    CurrentUser = TUser{};
    EXPECT_EQ(bulletin->GetPeriodes()->FindPeriode(2)->GetCommentaireTitulaire(),
              QStringLiteral("Bon trimestre « réel »"));

    // A new school has none of the objects just changed, so what it shows comes from the database.
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), TroncCommunFixture::kAnnee, QString(), false,
                                     TDateTime(), std::nullopt, false);
    TBulletinElevePeriodes *relues = Eleve(f.eleveS1)->GetBulletin()->GetPeriodes();
    EXPECT_EQ(CommentairePeriodeTroncCommun(*relues->FindPeriode(2), TCommentairePeriode::Synthese),
              QStringLiteral("Bon trimestre « réel »"));
    EXPECT_EQ(CommentairePeriodeTroncCommun(*relues->FindPeriode(3), TCommentairePeriode::VieScolaire),
              QStringLiteral("Serviable"));
    // The text of 300 characters comes back cut to its first 255.
    EXPECT_EQ(CommentairePeriodeTroncCommun(*relues->FindPeriode(2), TCommentairePeriode::VieScolaire),
              QString(255, QLatin1Char('x')));
    // Period 1 was never written here and keeps the fixture's text, so the writes stayed within
    // their own period.
    EXPECT_EQ(CommentairePeriodeTroncCommun(*relues->FindPeriode(1), TCommentairePeriode::Synthese),
              QStringLiteral("Synthèse <\"bonne\"> & 'sérieuse'"));
}

} // namespace
