// The technician's grade comparison: the command file, the four fetch steps
// against the fake platform (each failure reported, the old file put
// aside), the comparison of a grade file with one pupil's card (differences,
// blanks filled, refused values, the evaluation grade by model type), the
// statistics and the status call.

#include "platformsync/tests/CotesPlateformeFixture.h"

#include "core/Secrets.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/RecuperationLumeval.h"
#include "platformsync/SynchroCotes.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

using fakeplatform::Statut;
using notesplateforme::NotesTexte;
using notesplateforme::NotesXmllint;
using synchrotest::Param;

// The year occurs twice in the fixture: as this number for the school and the card periods, and as
// the text "2024" in the ANNEE parameter. Changing one means changing the other.
constexpr int kScAnnee = 2024;
constexpr int kScMaths = 9301;
constexpr int kScFrancais = 9302;
// Grade files name a subject by its general identifier (9301), while BULLETIN_ELEVE_MATIERE keeps
// the identifier of the subject within the class (5301). Records are therefore built with
// kScMaths, and stored values are set and read with kScMathsClasse.
constexpr int kScMathsClasse = 5301;
constexpr int kScFrancaisClasse = 5302;

// Gives every test one pupil with an empty card in two subjects, plus helpers that write a grade
// file, run the comparison and read the result back from the database. Setup goes through SQL and
// the model objects alike, so the objects must be reloaded with Relit() after each direct SQL
// change.
class SynchroCotes : public notesplateforme::NotesFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: m_plateforme and m_moteur are used further down.
        NotesFixture::SetUp();
        // A key of its own: never the workstation's.
        ASSERT_TRUE(m_cles.isValid());
        // Set before any test calls Secrets::Encrypt, so that encrypting and decrypting use the
        // same temporary key.
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
        BuildSchoolFixture({.students = 4, .year = kScAnnee});
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        const BulletinsBuilder::EleveGrille premier = BulletinsBuilder::PremierEleveGeneral(kScAnnee);
        m_eleveId = premier.eleveId;
        m_classe = premier.classe;
        m_grille = premier.grille;
        BulletinsBuilder::InsereMatiere({kScMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatiere({kScFrancais, QStringLiteral("Français"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatieresClasse(m_classe, m_grille, kScAnnee,
                                               {{kScMathsClasse, kScMaths, 1, 0, 0, 0, false},
                                                {kScFrancaisClasse, kScFrancais, 2, 0, 0, 0, false}});
        // The model identifier is 420 plus its type, giving 420, 431 and 432 for types 0, 11 and
        // 12. Tests pass these identifiers to Carte().
        for (const int type : {0, 11, 12})
            BulletinsBuilder::InsereModele({420 + type, QStringLiteral("Modèle %1").arg(type), type,
                                            BulletinsBuilder::TroisPeriodes(kScAnnee), {}, false, false, {}});
        // The WEB_URL and ANNEE parameters were written after the base set up the engine, so it
        // has to read them again before a fetch.
        m_moteur->RechargeParametres();
        Carte(420);
    }
    void TearDown() override
    {
        // The pupil pointer comes from m_ecole, so it is cleared before the school is destroyed,
        // and the school goes before the base fixture is torn down.
        m_eleve = nullptr;
        m_ecole.reset();
        // QSettings outlives the test object. Dropping the whole group keeps the access key,
        // password and public address of one test from reaching the next.
        QSettings().remove(QStringLiteral("Deploiement"));
        Secrets::SetSchoolKeyFile(QString());
        NotesFixture::TearDown();
    }
    // Replaces all cards with a blank one built from the given model. It can be called several
    // times in a test, and whatever was obtained from m_ecole or m_eleve before the call must be
    // fetched again.
    void Carte(int modele)
    {
        for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE", "BULLETIN_ELEVE",
                                  "BULLETIN_CLASSE_PERIODE", "BULLETIN_CLASSE"})
            Sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // The rows were deleted behind the model's back; a fresh school keeps the old cards from
        // surviving in memory.
        Relit();
        TClassesBulletins *definitions = m_ecole->GetClassesBulletins();
        // The class definition has to be saved before the pupil's card is created from it.
        definitions->CreeDepuisModele(m_classe, m_grille, m_ecole->GetModelesBulletins()->FindById(modele));
        ASSERT_TRUE(definitions->Save());
        ASSERT_NE(m_eleve->CreeBulletin(), nullptr);
        // The second reload makes the tests start from the card as stored, not from the objects
        // that created it.
        Relit();
    }
    void Relit()
    {
        m_eleve = nullptr;
        // The old school is released before the new one is built. With the assignment alone, both
        // would exist for a moment, since the right-hand side is evaluated first.
        m_ecole.reset();
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), kScAnnee, QString(), false, TDateTime(), std::nullopt,
                                           false);
        m_eleve = m_ecole->GetEleveById(m_eleveId);
    }
    // Stored columns of the period-1 line of a class subject, set directly.
    void Ligne(int matiereClasse, const QString &colonnes)
    {
        // The text goes into the SQL as it stands, so the caller supplies the quotes, as in COTE =
        // '14'. There is no filter on the pupil: the update relies on Carte() having left a single
        // card.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET %1 WHERE PERIODE_NUM = 1 AND MATIEREID = %2")
                .arg(colonnes)
                .arg(matiereClasse));
        // Without this the comparison would still see the values loaded before the update.
        Relit();
    }
    // Reads the database and not the model objects, so an expected value proves that the grade was
    // really stored. A missing line gives "<absent>", which keeps it apart from a line whose
    // column is empty: a test expecting an empty string fails if the line does not exist.
    QString Valeur(int matiereClasse, const char *colonne, int periode = 1)
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        // A column name cannot be a bound parameter, hence the text substitution; the period and
        // the subject are bound.
        q.SQL().Add(QStringLiteral("SELECT %1 FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = :p AND MATIEREID = :m")
                        .arg(QLatin1String(colonne)));
        q.ParamByName(QStringLiteral("p")).SetAsInteger(periode);
        q.ParamByName(QStringLiteral("m")).SetAsInteger(matiereClasse);
        q.Open();
        return q.Eof() ? QStringLiteral("<absent>") : q.Fields(0).AsString();
    }
    // Writes the records under one fixed name, so a second call in the same test replaces the
    // first file. The record_count attribute follows the list size, even when a record is
    // deliberately malformed.
    QString Fichier(const QStringList &records)
    {
        const QString chemin = m_dossier.filePath(QStringLiteral("points.xml"));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<points record_count=\"%1\">\n%2\n</points>\n")
                    .arg(records.size())
                    .arg(records.join(QLatin1Char('\n')))
                    .toUtf8());
        // Closing flushes the content before the caller opens the path for reading.
        f.close();
        return chemin;
    }
    QString Record(int eleve, int periode, int matiere, const QString &cote, const QString &comport = {},
                   const QString &rem = {})
    {
        // Values are not escaped, so callers write XML entities themselves. The three texts are
        // substituted in a single call, so a percent sign followed by a digit in a grade or remark
        // is not taken for a placeholder.
        return QStringLiteral("<point eleve=\"%1\" periode=\"%2\" matiere=\"%3\" cote=\"%4\" comport=\"%5\" rem=\"%6\"/>")
            .arg(eleve)
            .arg(periode)
            .arg(matiere)
            .arg(cote, comport, rem);
    }
    // Runs on the school as last loaded by Relit(). It does not reload afterwards, which is why
    // results are checked with Valeur().
    TComparaisonCotes Compare(const QStringList &records)
    {
        return ImportPointsFile(*m_ecole, *DataModule1->DBItm, Fichier(records));
    }

    int m_eleveId = 0;
    QString m_classe, m_grille;
    std::unique_ptr<TEcole> m_ecole;
    // Not owned: looked up in m_ecole by Relit() and to be used no longer than that school.
    TEleve *m_eleve = nullptr;
    QTemporaryDir m_dossier;
    QTemporaryDir m_cles;
};

TEST_F(SynchroCotes, CommandFileIsTheFixedRequestAndFitsItsSchema)
{
    const QByteArray commande = FichierCommandePoints();
    // Compared byte for byte, including the CRLF line ends and the declared encoding; an
    // equivalent XML document laid out differently would fail.
    EXPECT_EQ(commande, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database name=\"zedazad\">\r\n"
                                   "<table>\r\n<table_action>upload</table_action>\r\n<table_name>points</table_name>\r\n"
                                   "<table_version>V0100</table_version>\r\n</table>\r\n</database>\r\n"));
    // xmllint exits with 0 when the document is valid against the schema; its output is shown if
    // it is not.
    const auto [code, sortie] = NotesXmllint(QStringLiteral("commande_points.xsd"), commande);
    EXPECT_EQ(code, 0) << NotesTexte(sortie);
}

TEST_F(SynchroCotes, FetchSendsTheCommandAsksTheImportAndDownloadsIntoTheWorkFolder)
{
    QSettings().setValue(QStringLiteral("Deploiement/AccesImportPlateforme"), QStringLiteral("k"));
    // The passkey is stored encrypted and the access key in clear. The ampersand in the password
    // is there to exercise the form encoding checked below.
    QSettings().setValue(QStringLiteral("Deploiement/PasseImportPlateforme"), Secrets::Encrypt(QStringLiteral("s&cret")));
    const QByteArray points = "<points record_count=\"0\"></points>";
    m_plateforme->Fichier(QStringLiteral("points.xml"), points);
    m_plateforme->Chemin("/xml/import_url_handler.php", {200, {}});
    QStringList etapes;
    const QStringList echecs = FetchPointsFile(*m_moteur, [&](const QString &t) { etapes << t; });
    EXPECT_TRUE(echecs.isEmpty()) << NotesTexte(echecs);
    // The callback receives each step label in order, and the closing label after the last step.
    EXPECT_EQ(etapes, (QStringList{QStringLiteral("Création du fichier de commande"),
                                   QStringLiteral("Envoi du fichier de commande"),
                                   QStringLiteral("Exécution du fichier de commande"),
                                   QStringLiteral("Téléchargement du fichier de points"),
                                   QStringLiteral("fin de la procédure")}));
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(fichiers[0].first, QStringLiteral("fichier.xml"));
    EXPECT_EQ(fichiers[0].second, FichierCommandePoints());
    QByteArray corpsImport;
    // The loop keeps the body of the last call to the import address.
    for (const auto &r : m_plateforme->Journal())
        if (r.Chemin == "/xml/import_url_handler.php")
            corpsImport = r.Corps;
    // The stored password arrives decrypted and percent-encoded: s&cret becomes s%26cret. A bare
    // ampersand would end the passkey field after the "s".
    EXPECT_EQ(corpsImport, QByteArray("accesskey=k&passkey=s%26cret"));
    QFile recu(QDir(m_moteur->GetDossierSynchro()).filePath(QStringLiteral("points.xml")));
    ASSERT_TRUE(recu.open(QIODevice::ReadOnly));
    EXPECT_EQ(recu.readAll(), points);
    // The engine's own folder, never the shared temporary one.
    EXPECT_NE(QFileInfo(recu).absolutePath(), QDir::tempPath());
}

TEST_F(SynchroCotes, FetchReportsEveryFailedStepAndNeverKeepsTheOldFile)
{
    // Same folder and name as the download target, so this plays the file left by an earlier run.
    const QString ancien = QDir(m_moteur->GetDossierSynchro()).filePath(QStringLiteral("points.xml"));
    {
        QFile f(ancien);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<points record_count=\"1\"><p eleve=\"1\" periode=\"1\" matiere=\"1\" cote=\"9\"/></points>");
    }
    // All three requests are set to fail at once. The three messages below show that a failed
    // upload does not stop the import call or the download from being tried.
    m_plateforme->Chemin("/xml/upload_handler.php", {500, "panne"});
    m_plateforme->Chemin("/xml/import_url_handler.php", {404, "introuvable"});
    m_plateforme->Fichier(QStringLiteral("points.xml"), "introuvable", 404);
    const QStringList echecs = FetchPointsFile(*m_moteur);
    EXPECT_EQ(echecs, (QStringList{QStringLiteral("L'envoi du fichier de commande a échoué (500)."),
                                   QStringLiteral("L'exécution du fichier de commande a échoué (404)."),
                                   QStringLiteral("Le téléchargement du fichier de points a échoué.")}));
    // The download failed, yet the old file is gone from its usual name, so a comparison started
    // now cannot take last time's grades for new ones.
    EXPECT_FALSE(QFile::exists(ancien));
    // The old file is kept aside under a dated name, not lost.
    const QStringList gardes =
        QDir(m_moteur->GetDossierSynchro()).entryList({QStringLiteral("points-*.xml")}, QDir::Files);
    EXPECT_EQ(gardes.size(), 1) << NotesTexte(gardes);
}

TEST_F(SynchroCotes, ComparisonListsDifferencesFillsBlanksAndReportsRefusals)
{
    Ligne(kScMathsClasse, QStringLiteral("COTE = '14'"));
    Ligne(kScFrancaisClasse, QStringLiteral("COTE = 'NC', REMARQUE1 = 'Bien'"));
    const int inconnu = 999999;
    // Six records, one situation each: a different grade with a blank behaviour grade to fill, an
    // equal grade in another case, an unknown subject, an unknown pupil, another period, and a
    // record holding nothing but spaces.
    const TComparaisonCotes r = Compare({
        Record(m_eleveId, 1, kScMaths, QStringLiteral("15"), QStringLiteral("7")),
        Record(m_eleveId, 1, kScFrancais, QStringLiteral("nc"), QString(), QStringLiteral("Autre &amp;amp; texte")),
        Record(m_eleveId, 1, 4242, QStringLiteral("12")),
        Record(inconnu, 1, kScMaths, QStringLiteral("10")),
        Record(m_eleveId, 2, kScMaths, QStringLiteral("11")),
        Record(m_eleveId, 1, kScMaths, QString(), QString(), QStringLiteral("  ")),
    });
    struct Attendu
    {
        QString eleve, matiere, remarques;
        int icone;
    };
    const QString nom = m_eleve->GetNomPrenom();
    // Five lines for six records, as the empty record yields none. The pupil column holds the name
    // when the record could be matched to the card's period, and the bare identifier for the
    // unknown pupil and for the other period.
    const std::vector<Attendu> attendus = {
        {nom, QStringLiteral("Mathématiques"), QString(), IconeComparaison::Difference},
        {nom, QStringLiteral("Français"), QStringLiteral("Autre &amp; texte"), IconeComparaison::Egal},
        {nom, QStringLiteral("Matière inconnue (4242)"), QString(), IconeComparaison::Attente},
        {QString::number(inconnu), QStringLiteral("Mathématiques"), QStringLiteral("Eleve Inconnu"),
         IconeComparaison::Inconnu},
        {QString::number(m_eleveId), QStringLiteral("Mathématiques"), QStringLiteral("Periode différente"),
         IconeComparaison::Inconnu},
    };
    // A fatal check, because the loop below indexes both lists with the same position.
    ASSERT_EQ(r.Lignes.size(), attendus.size());
    for (size_t i = 0; i < attendus.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Lignes[i].Eleve, attendus[i].eleve);
        EXPECT_EQ(r.Lignes[i].Matiere, attendus[i].matiere);
        EXPECT_EQ(r.Lignes[i].Remarques, attendus[i].remarques);
        EXPECT_EQ(r.Lignes[i].Icone, attendus[i].icone);
    }
    // 14 against 15 is listed, never written; the blank behaviour grade is.
    EXPECT_EQ(Valeur(kScMathsClasse, "COTE"), QStringLiteral("14"));
    EXPECT_EQ(Valeur(kScMathsClasse, "COTE_COMPORTEMENT"), QStringLiteral("7"));
    // NC and nc are one grade; a remark already there is kept.
    EXPECT_EQ(Valeur(kScFrancaisClasse, "REMARQUE1"), QStringLiteral("Bien"));
    // The other period is never written.
    EXPECT_EQ(Valeur(kScMathsClasse, "COTE", 2), QString());
    EXPECT_TRUE(r.Differences.contains(QStringLiteral("->") + nom +
                                       QStringLiteral(" : Mathématiques -> cote différente : QUIO=14  Web=15")))
        << NotesTexte(r.Differences);
    EXPECT_EQ(r.Ecrites, QStringList{QStringLiteral("Mathématiques (comportement)")});
    // Records counts what was read, including the empty record and the refused ones.
    EXPECT_EQ(r.Records, 6);
    EXPECT_EQ(r.CotesDifferentes, 1);
    EXPECT_EQ(r.NouvellesEntrees, 1);
    EXPECT_EQ(r.MatieresTraitees, 2);
    // The summary is the last seven entries of Differences, after the individual messages. It
    // gives three pupils although the file holds two distinct identifiers: the known pupil comes
    // back after the unknown one, so this figure is not a count of distinct pupils.
    EXPECT_EQ(r.Differences.mid(r.Differences.size() - 7),
              (QStringList{QStringLiteral("6 cotes totales"), QStringLiteral("3 élèves traités"),
                           QStringLiteral("2 matières traités"), QStringLiteral("1 cote différentes"),
                           QStringLiteral("0 remarques différentes"), QStringLiteral("0 comportement différents"),
                           QStringLiteral("1 nouvelles entrées")}));
}

TEST_F(SynchroCotes, BlankLocalValuesAreWrittenAndARefusedGradeIsListed)
{
    const TComparaisonCotes r = Compare({
        Record(m_eleveId, 1, kScMaths, QStringLiteral("12"), QString(), QStringLiteral("Bon travail &amp;amp; soin")),
        Record(m_eleveId, 1, kScFrancais, QStringLiteral("abc")),
    });
    EXPECT_EQ(Valeur(kScMathsClasse, "COTE"), QStringLiteral("12"));
    // Decoded twice in all: &amp;amp; in the file, &amp; after the XML reader, & on the card.
    EXPECT_EQ(Valeur(kScMathsClasse, "REMARQUE1"), QStringLiteral("Bon travail & soin"));
    EXPECT_EQ(Valeur(kScFrancaisClasse, "COTE"), QString());
    EXPECT_EQ(r.Ecrites, (QStringList{QStringLiteral("Mathématiques (cote)"), QStringLiteral("Mathématiques (remarque)")}));
    ASSERT_EQ(r.Lignes.size(), 2u);
    // A blank that was just filled counts as equal, while the refused "abc" is marked as a
    // difference and leaves the card's grade empty.
    EXPECT_EQ(r.Lignes[0].Icone, IconeComparaison::Egal);
    EXPECT_EQ(r.Lignes[1].Icone, IconeComparaison::Difference);
    ASSERT_FALSE(r.Differences.isEmpty());
    EXPECT_TRUE(r.Differences.first().startsWith(QStringLiteral("[ERREUR]  ")) &&
                r.Differences.first().contains(QStringLiteral(" -> cote matières=abc")))
        << NotesTexte(r.Differences);
    // The grade and the remark of the one mathematics record count separately, 1 + 1 = 2; the
    // refused French grade adds nothing.
    EXPECT_EQ(r.NouvellesEntrees, 2);
}

TEST_F(SynchroCotes, EvaluationGradeFollowsTheModelType)
{
    struct Cas
    {
        int modele;
        QString comport;
        QString cote3, comportement;
        bool erreur;
    };
    // The same comport attribute lands in different columns. Type 0 stores 7 as the behaviour
    // grade alone, type 11 stores it in COTE_3 as well, and type 12 turns "tb" into TB in COTE_3
    // while the behaviour column refuses it, which gives the error entry.
    const Cas cas[] = {
        {420, QStringLiteral("7"), QString(), QStringLiteral("7"), false},
        {431, QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7"), false},
        {432, QStringLiteral("tb"), QStringLiteral("TB"), QString(), true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.modele);
        // A new card for each case, so that the columns are blank again and the import may fill
        // them.
        Carte(c.modele);
        const TComparaisonCotes r = Compare({Record(m_eleveId, 1, kScMaths, QString(), c.comport)});
        EXPECT_EQ(Valeur(kScMathsClasse, "COTE_3"), c.cote3);
        EXPECT_EQ(Valeur(kScMathsClasse, "COTE_COMPORTEMENT"), c.comportement);
        EXPECT_EQ(r.Differences.first().startsWith(QStringLiteral("[ERREUR]")), c.erreur) << NotesTexte(r.Differences);
    }
    // A local evaluation grade that differs is counted with the behaviour.
    Carte(431);
    Ligne(kScMathsClasse, QStringLiteral("COTE_3 = '5'"));
    const TComparaisonCotes r = Compare({Record(m_eleveId, 1, kScMaths, QString(), QStringLiteral("6"))});
    // COTE_3 holds 5 against 6 in the file. The behaviour column of this new card is blank and has
    // nothing to differ from, so the count is 1 and not 2.
    EXPECT_EQ(r.ComportementsDifferents, 1);
    EXPECT_EQ(r.Lignes.at(0).Icone, IconeComparaison::Evaluation);
}

TEST_F(SynchroCotes, StatisticsCountTheGradesOfTheYearBeforeAndAfter)
{
    Ligne(kScMathsClasse, QStringLiteral("COTE = '14'"));
    EXPECT_EQ(CountCotes(*DataModule1->DBItm, kScAnnee, 1), 1);
    // The following year has no grades, which shows that the count is limited to the year asked
    // for.
    EXPECT_EQ(CountCotes(*DataModule1->DBItm, kScAnnee + 1, 1), 0);
    const TComparaisonCotes r = Compare({Record(m_eleveId, 1, kScFrancais, QStringLiteral("16"))});
    // The mathematics grade set above is the 1 counted before the import; the French 16 fills a
    // blank and brings the new total to 2.
    EXPECT_EQ(r.Statistiques,
              (QStringList{QStringLiteral("Nombre d'éléments en entrée: 1"), QStringLiteral("Récupération de la période: 1"),
                           QStringLiteral("Nombre de cotes dans QUIO : 1"),
                           QStringLiteral("Nombre d'éléments dans le tableau: 1"),
                           QStringLiteral("Nouveau total de cotes dans QUIO : 2")}));
}

TEST_F(SynchroCotes, ABadFileStopsWithAMessageAndKeepsWhatWasWritten)
{
    // The order matters: the valid record comes first, so it is already written when the
    // non-numeric pupil identifier in the second raises the exception.
    const QString chemin = Fichier({Record(m_eleveId, 1, kScMaths, QStringLiteral("13")),
                                    QStringLiteral("<point eleve=\"x\" periode=\"1\" matiere=\"1\" cote=\"1\"/>")});
    try {
        ImportPointsFile(*m_ecole, *DataModule1->DBItm, chemin);
        FAIL() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("eleve"))) << NotesTexte(e.Message());
    }
    // Nothing is rolled back: the 13 written before the failure stays on the card.
    EXPECT_EQ(Valeur(kScMathsClasse, "COTE"), QStringLiteral("13"));
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    // Cut off in the middle of a tag, so here the XML itself is unreadable, unlike the well-formed
    // file with a bad value above.
    f.write("<points record_count=\"1\"><p");
    f.close();
    EXPECT_THROW(ImportPointsFile(*m_ecole, *DataModule1->DBItm, chemin), Exception);
}

TEST_F(SynchroCotes, StatusCallNamesTheSchoolKeyAndReadsTheAnswer)
{
    QSettings().setValue(QStringLiteral("Deploiement/AdressePubliquePlateforme"),
                         QStringLiteral("https://127.0.0.1:%1").arg(m_plateforme->Port()));
    m_plateforme->Chemin("/api/private/statut-synchro.php", {200, Statut(200)});
    EXPECT_TRUE(SetStatutSynchro(*m_moteur, QStringLiteral("ok")));
    const auto journal = m_plateforme->Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().Query.value(QStringLiteral("accesskey")), QStringLiteral("127"));
    EXPECT_EQ(journal.back().Query.value(QStringLiteral("action")), QStringLiteral("ok"));
    // The HTTP status is still 200 and the body alone carries 500, so the result depends on the
    // answer's content and not just on the transport.
    m_plateforme->Chemin("/api/private/statut-synchro.php", {200, Statut(500)});
    EXPECT_FALSE(SetStatutSynchro(*m_moteur, QStringLiteral("ok")));
    QSettings().remove(QStringLiteral("Deploiement/AdressePubliquePlateforme"));
    // With no public address configured there is no school key to send: the call throws instead of
    // returning false.
    EXPECT_THROW(SetStatutSynchro(*m_moteur, QStringLiteral("ok")), Exception);
}

} // namespace

// The recovery's grades and comments pages on the same card.
namespace {

using namespace recuperation;

// Inherits the card and the helpers unchanged; the separate type gives the recovery tests a suite
// name of their own.
class RecuperationPoints : public SynchroCotes
{
};

TEST_F(RecuperationPoints, GradesCheckListsAnomaliesAndInjectsWhatTheCardHolds)
{
    const int inconnu = 999999;
    // Fields are pupil, subject, period, grade, behaviour grade and remark. The lines cover a good
    // record, a refused grade, an unknown pupil twice, an unknown subject and a period the card
    // does not have.
    std::vector<TPointFichier> points = LitPoints({
        QStringLiteral("%1|%2|1|12|7|Bon trimestre").arg(m_eleveId).arg(kScMaths),
        QStringLiteral("%1|%2|1|abc|8| Soigné ").arg(m_eleveId).arg(kScFrancais),
        QStringLiteral("%1|%2|1|10||").arg(inconnu).arg(kScMaths),
        QStringLiteral("%1|%2|2|10||").arg(inconnu).arg(kScMaths),
        QStringLiteral("%1|4242|1|10||").arg(m_eleveId),
        QStringLiteral("%1|%2|7|10||").arg(m_eleveId).arg(kScMaths),
    });
    // Without injection nothing is written.
    auto anomalies = VerifiePoints(*m_ecole, points, false, false);
    EXPECT_EQ(Valeur(kScMathsClasse, "COTE"), QString());
    anomalies = VerifiePoints(*m_ecole, points, true, false);
    std::vector<std::pair<QString, QString>> vus;
    for (const TAnomalie &a : anomalies)
        vus.emplace_back(a.Eleve, a.Texte);
    // Six lines give four anomalies: the first is correct, and the second line of the unknown
    // pupil is not reported again.
    EXPECT_EQ(vus, (std::vector<std::pair<QString, QString>>{
                       {QString::number(m_eleveId), QStringLiteral("Cote incorrecte : abc")},
                       {QString::number(inconnu), QStringLiteral("Eleve ID inconnu")},
                       {QString::number(m_eleveId), QStringLiteral("Matiere ID inconnue")},
                       {QString::number(m_eleveId), QStringLiteral("Matiere non reprise au bulletin")}}));
    EXPECT_EQ(Valeur(kScMathsClasse, "COTE"), QStringLiteral("12"));
    EXPECT_EQ(Valeur(kScMathsClasse, "COTE_COMPORTEMENT"), QStringLiteral("7"));
    EXPECT_EQ(Valeur(kScMathsClasse, "REMARQUE1"), QStringLiteral("Bon trimestre"));
    // A refused grade leaves the behaviour grade and the remark written.
    EXPECT_EQ(Valeur(kScFrancaisClasse, "COTE"), QString());
    EXPECT_EQ(Valeur(kScFrancaisClasse, "COTE_COMPORTEMENT"), QStringLiteral("8"));
    // The spaces around the remark in the file are trimmed before it is stored.
    EXPECT_EQ(Valeur(kScFrancaisClasse, "REMARQUE1"), QStringLiteral("Soigné"));
    // The check also sets the icon in the caller's own list, which is why points is not const.
    EXPECT_EQ(points[0].Icone, IconeOk);
    EXPECT_EQ(points[2].Icone, IconeManquant);
    // "Uniquement cote incorrecte" leaves out the lines the card lacks.
    Relit();
    EXPECT_EQ(VerifiePoints(*m_ecole, points, false, true).size(), 2u);
    // Printed: the pupil's name and the subject's label for known identifiers.
    const auto imprimees = AnomaliesAImprimer(*m_ecole, anomalies);
    EXPECT_EQ(imprimees[0].Eleve, m_ecole->GetEleveById(m_eleveId)->GetNomPrenom());
    EXPECT_EQ(imprimees[0].Matiere, QStringLiteral("Français"));
    EXPECT_EQ(imprimees[1].Eleve, QString::number(inconnu));
}

TEST_F(RecuperationPoints, CommentsCheckFillsThePeriodAndListsAnomalies)
{
    // Fields are pupil, period and two comments, with no subject. The second line names a period
    // absent from the card, the third an unknown pupil.
    std::vector<TCommentaireFichier> commentaires = LitCommentaires({
        QStringLiteral("%1|1| Attentif |Calme").arg(m_eleveId),
        QStringLiteral("%1|7|x|y").arg(m_eleveId),
        QStringLiteral("999999|1|x|y"),
    });
    const auto anomalies = VerifieCommentaires(*m_ecole, commentaires, true);
    ASSERT_EQ(anomalies.size(), 2u);
    // A missing period gets the same wording as a missing subject, although these lines carry no
    // subject.
    EXPECT_EQ(anomalies[0].Texte, QStringLiteral("Matiere non reprise au bulletin"));
    EXPECT_EQ(anomalies[0].Periode, QStringLiteral("7"));
    EXPECT_EQ(anomalies[1].Texte, QStringLiteral("Eleve ID inconnu"));
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // No filter on the pupil is needed, since the fixture leaves a single card. The third field of
    // the file goes to the first column and the fourth to the second, both trimmed.
    q.SQL().Add(QStringLiteral("SELECT REMARQUES_EDUCATEUR, REMCOMPETDISCIPLINE FROM BULLETIN_ELEVE_PERIODE WHERE "
                               "PERIODE_NUM = 1"));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("Attentif"));
    EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("Calme"));
}

} // namespace
