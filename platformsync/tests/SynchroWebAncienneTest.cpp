// The older six-step upload against the fake platform: the steps in order
// with the tables the platform received and the dialog's totals, the steps a
// technician left unticked, a failed step followed by the next, the
// attribution counter of one open dialog, the photo records and the grade
// files class by class.

#include "platformsync/tests/CotesPlateformeFixture.h"

#include "core/Droits.h"
#include "core/Secrets.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/SynchroWebAncienne.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using fakeplatform::Statut;
using notesplateforme::NotesTexte;
using synchrotest::Param;

constexpr int kSwAnnee = 2024;
constexpr int kSwModele = 420;

// What the dialog would have shown during one run.
struct SwVu
{
    // progressions leaves out a text equal to the one just before it, so a text repeated for each
    // record appears once. The same text coming back after another one is kept again.
    QStringList etapes, memo, erreurs, progressions;
    QList<int> coches, casesCachees;
    QMap<int, bool> gras; // the last state of each label
    // The sum of the steps given to AvanceGlobal. Six completed steps make 96 and two make 32, so
    // each one is worth 16.
    int global = 0;
    QString derniereProgression;
    bool remis = false;
};

// Prepares a school whose counts are known in advance: one report card, two subjects, two
// teachers, three periods. The totals the tests expect, such as 6 points, follow from these
// numbers.
class SynchroWebAncienne : public notesplateforme::NotesFixture
{
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        ASSERT_TRUE(m_cles.isValid());
        // Comes before the Encrypt call below, so that the password is encrypted under a key file
        // in the temporary folder and can be read back during the same test.
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
        m_fixture = BuildSchoolFixture({.students = 4, .year = kSwAnnee});
        // Written once the school is built, so that these values hold whatever the builder put
        // into PARAM.
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        // This number and the password below come back in the body of each import request, as
        // accesskey=7&passkey=cle-secrete.
        QSettings().setValue(QStringLiteral("Deploiement/AccesImportPlateforme"), QStringLiteral("7"));
        QSettings().setValue(QStringLiteral("Deploiement/PasseImportPlateforme"),
                             Secrets::Encrypt(QStringLiteral("cle-secrete")));
        // The default answer is an accepted import. The tests of refusals replace it for the same
        // path.
        m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(200)});

        // One pupil's card of two subjects, each taught by its own teacher:
        // the year's only two effective teachers.
        const BulletinsBuilder::EleveGrille premier = BulletinsBuilder::PremierEleveGeneral(kSwAnnee);
        m_eleveId = premier.eleveId;
        m_profs = {m_fixture.teacherIds.at(0), m_fixture.teacherIds.at(1)};
        // Clears the subjects the builder gave to classes, so that the two rows inserted below are
        // the only ones and their two teachers the only ones who teach.
        Sql(QStringLiteral("DELETE FROM MATIERES_CLASSES"));
        BulletinsBuilder::InsereMatiere({9401, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatiere({9402, QStringLiteral("Français"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatieresClasse(
            premier.classe, premier.grille, kSwAnnee,
            {{5401, 9401, 1, 0, 0, m_profs[0], false}, {5402, 9402, 2, 0, 0, m_profs[1], false}});
        // The model's three periods, times the two subjects of the card, give the 6 grade records
        // expected throughout.
        BulletinsBuilder::InsereModele({kSwModele,
                                        QStringLiteral("Modèle"),
                                        0,
                                        BulletinsBuilder::TroisPeriodes(kSwAnnee),
                                        {},
                                        false,
                                        false,
                                        {}});
        // The rows above went in by SQL, so the school is read again before the card is built from
        // them.
        Relit();
        TEleve *eleve = m_ecole->GetEleveById(m_eleveId);
        ASSERT_NE(eleve, nullptr);
        TClassesBulletins *definitions = m_ecole->GetClassesBulletins();
        // The class needs its definitions, made from the model and saved, before CreeBulletin can
        // build a pupil's card on them.
        definitions->CreeDepuisModele(premier.classe, premier.grille,
                                      m_ecole->GetModelesBulletins()->FindById(kSwModele));
        ASSERT_TRUE(definitions->Save());
        ASSERT_NE(eleve->CreeBulletin(), nullptr);
        // Only subject 5401 gets a grade. The tests still expect 6 records, so the subject left
        // without one is sent as well.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '14' WHERE MATIEREID = 5401"));
        m_moteur->RechargeParametres();
        Relit();
        // Taken after the last Relit, which destroyed the school that the earlier pupil and
        // definitions belonged to. A class pointer taken before it would dangle.
        m_classeCarte = m_ecole->GetEleveById(m_eleveId)->Classe;
        m_logique = std::make_unique<TSynchroWebAncienne>(*m_moteur);
        m_logique->Init(m_ecole.get());
        // A fixed instant instead of the clock, so that the date_cote written in the grade files
        // can be compared exactly.
        m_logique->Maintenant = TDateTime::FromDateTime(Dt("2024-11-05 10:30:00"));
    }
    void TearDown() override
    {
        // The upload logic was given the engine and the school without owning them, so it goes
        // before either. The base TearDown then releases the rest.
        m_logique.reset();
        m_ecole.reset();
        Secrets::SetSchoolKeyFile(QString());
        NotesFixture::TearDown();
    }
    void Relit()
    {
        // Frees the old school before the new one is read, so two never exist at once. Pointers
        // into the old one, m_classeCarte included, are invalid from here on.
        m_ecole.reset();
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), kSwAnnee, QString(), false, TDateTime(),
                                           std::nullopt, false);
    }
    // Runs the steps for which `demandee` answers true (all when empty).
    SwVu Lance(const std::function<bool(int)> &demandee = {})
    {
        // The callbacks below write into this local by reference. That works because Execute has
        // finished with them when it returns, before the record is handed back.
        SwVu vu;
        TAffichageWebAncien a;
        a.EtapeDemandee = demandee;
        // Overwrites the earlier state, so after the run the map tells whether a label ended bold,
        // not whether it ever was.
        a.LibelleGras = [&](int n, bool g) { vu.gras[n] = g; };
        a.AfficheCoche = [&](int n) { vu.coches << n; };
        a.CacheCaseACocher = [&](int n) { vu.casesCachees << n; };
        a.Etape = [&](const QString &t) { vu.etapes << t; };
        a.Progression = [&](const QString &t) {
            vu.derniereProgression = t;
            if (vu.progressions.isEmpty() || vu.progressions.last() != t)
                vu.progressions << t;
        };
        a.AvanceGlobal = [&](int pas) { vu.global += pas; };
        a.RemiseProcess = [&] { vu.remis = true; };
        a.LigneMemo = [&](const QString &l) { vu.memo << l; };
        a.Erreur = [&](const QString &m) { vu.erreurs << m; };
        m_logique->Execute(a);
        return vu;
    }
    // Reads the first element of that name, up to the next '<'. In
    // "<table_name>points</table_name>" the tag is found at 0, the value starts at 12 and the next
    // '<' is at 18, which gives "points". A missing element gives a visible marker, so it cannot
    // pass for an empty one.
    static QString Element(const QByteArray &fichier, const char *element)
    {
        const QByteArray ouvre = "<" + QByteArray(element) + ">";
        const qsizetype d = fichier.indexOf(ouvre);
        if (d < 0)
            return QStringLiteral("<absent>");
        const qsizetype v = d + ouvre.size();
        return QString::fromLatin1(fichier.mid(v, fichier.indexOf('<', v) - v));
    }
    // "table action" of each file received.
    QStringList Tables() const
    {
        QStringList out;
        for (const auto &[nom, contenu] : Fichiers())
            out << Element(contenu, "table_name") + QLatin1Char(' ') + Element(contenu, "table_action");
        return out;
    }
    // Keeps the import requests in the order of the journal, leaving out the uploads and whatever
    // else was asked of the platform.
    std::vector<fakeplatform::RequeteRecue> Imports() const
    {
        std::vector<fakeplatform::RequeteRecue> out;
        for (const auto &r : m_plateforme->Journal())
            if (r.Chemin == "/xml/import_url_handler.php")
                out.push_back(r);
        return out;
    }
    // A pupil marked as having left is not counted, in line with the photo and pupil files, which
    // hold present pupils only.
    int ElevesPresents() const
    {
        int n = 0;
        for (int c = 0; c < m_ecole->NbClasses(); ++c)
            for (int i = 0; i < m_ecole->GetClasse(c)->NbEleves(); ++i)
                n += m_ecole->GetClasse(c)->GetEleve(i)->FlgSortie ? 0 : 1;
        return n;
    }
    TEleve *ElevePresent(int rang) const
    {
        // Walks class by class, the order in which the photo files are sent. The rank is lowered
        // only for a present pupil, since && stops earlier for one who left: with a departed pupil
        // first, rank 0 is the second of the list. A rank beyond the last gives nullptr.
        for (int c = 0; c < m_ecole->NbClasses(); ++c)
            for (int i = 0; i < m_ecole->GetClasse(c)->NbEleves(); ++i)
                if (TEleve *e = m_ecole->GetClasse(c)->GetEleve(i); !e->FlgSortie && rang-- == 0)
                    return e;
        return nullptr;
    }
    static void Photo(int eleveId, const QByteArray &octets)
    {
        TQuery q(DataModule1->DBItm);
        // The flag is stored as 0, and the tests still expect the picture to be sent: this older
        // upload does not use the flag to choose its photos.
        q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) "
                                   "VALUES (:i, :p, 0, :d)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("p")).SetAsBytes(octets);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::FromDateTime(Dt("2024-10-01 09:00:00")));
        q.ExecSQL();
    }
    static QByteArray Jpeg()
    {
        // A real encoded image, because the photo step fails on bytes it cannot read as one.
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QByteArray octets;
        QBuffer b(&octets);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "JPEG");
        return octets;
    }
    static std::function<bool(int)> Seules(QList<int> etapes)
    {
        // The list is captured by value, so the returned function stays valid after the argument
        // is gone.
        return [etapes](int n) { return etapes.contains(n); };
    }

    QTemporaryDir m_cles;
    SchoolFixtureResult m_fixture;
    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TSynchroWebAncienne> m_logique;
    TClasse *m_classeCarte = nullptr;
    int m_eleveId = 0;
    QList<int> m_profs;
};

TEST_F(SynchroWebAncienne, SixStepsRunInOrderWithTheirFilesAndTotals)
{
    const int presents = ElevesPresents();
    // At least two present pupils are needed, because the photo goes to rank 1 and one pupil must
    // remain without a photo.
    ASSERT_GT(presents, 1);
    TEleve *avecPhoto = ElevePresent(1);
    Photo(avecPhoto->ELEVE_ID, Jpeg());

    const SwVu vu = Lance();

    EXPECT_TRUE(vu.erreurs.isEmpty()) << NotesTexte(vu.erreurs);
    EXPECT_EQ(vu.etapes,
              QStringList({"Etape 1/6", "Etape 2/6", "Etape 3/6", "Etape 4/6", "Etape 5/6", "Etape 6/6"}));
    EXPECT_EQ(vu.coches, QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(vu.global, 96);
    EXPECT_EQ(vu.derniereProgression, QStringLiteral("Opération terminée"));
    EXPECT_TRUE(vu.remis);
    // A label is bold while its step runs and goes back to normal on success, so none may be left
    // bold here.
    for (int n = 0; n < NbEtapesWebAncienne; ++n)
        EXPECT_FALSE(vu.gras.value(n)) << n;
    // Each step's title, then its transfer and import texts (once a class for the grades).
    QStringList textes(
        {"Synchronisation des professeurs", "Transfert des professeurs vers la plateforme web",
         "Intégration des professeurs sur la plateforme web", "Synchronisation des matières",
         "Transfert des matières vers la plateforme web", "Intégration des matières sur la plateforme web",
         "Synchronisation des élèves", "Transfert des élèves vers la plateforme web",
         "Intégration des élèves sur la plateforme web", "Synchronisation des photos d'élèves",
         "Synchronisation des attributions", "Transfert des attributions vers la plateforme web",
         "Traitement des attributions sur la plateforme web"});
    // The two texts alternate from class to class, so dropping equal neighbours in Lance removes
    // none of them and each class keeps its pair.
    for (int c = 0; c < m_ecole->NbClasses(); ++c)
        textes << QStringLiteral("Transfert des points vers la plateforme web")
               << QStringLiteral("Traitement des points sur la plateforme web");
    textes << QStringLiteral("Opération terminée");
    EXPECT_EQ(NotesTexte(vu.progressions), NotesTexte(textes));

    // The photo files come between the pupils and the attributions, one "eleves update" for each
    // present pupil, with or without a photo. The grades close the list, one file a class.
    QStringList attendues = {"professeurs fullsync", "matieres fullsync", "eleves fullsync"};
    for (int i = 0; i < presents; ++i)
        attendues << QStringLiteral("eleves update");
    attendues << QStringLiteral("attribution fullsync");
    for (int c = 0; c < m_ecole->NbClasses(); ++c)
        attendues << QStringLiteral("points fullsync");
    EXPECT_EQ(Tables(), attendues);

    // Pupils and attributions and grades go compressed, the others as they are.
    const auto fichiers = Fichiers();
    ASSERT_EQ(int(fichiers.size()), attendues.size());
    // The positions follow the sending order: 0 teachers, 1 subjects, 2 pupils, then the photos
    // from 3, the attributions at 3 + presents and the grades after them. With 3 present pupils
    // the attributions are at 6 and the grades start at 7.
    EXPECT_EQ(fichiers[0].first, QStringLiteral("fichier.xml"));
    EXPECT_EQ(fichiers[2].first, QStringLiteral("fichier.xml.gz"));
    EXPECT_EQ(fichiers[3].first, QStringLiteral("fichier.xml"));
    EXPECT_EQ(fichiers[3 + presents].first, QStringLiteral("fichier.xml.gz"));
    EXPECT_EQ(fichiers.back().first, QStringLiteral("fichier.xml.gz"));

    // Each file as the first generation's reader expects it.
    const QHash<QString, QString> schemas = {
        {"professeurs fullsync", "web_professeurs.xsd"}, {"matieres fullsync", "web_matieres.xsd"},
        {"eleves fullsync", "web_eleves_ancien.xsd"},    {"eleves update", "photos.xsd"},
        {"attribution fullsync", "web_attribution.xsd"}, {"points fullsync", "web_points_ancien.xsd"}};
    QSet<QString> validees;
    for (int i = 0; i < int(fichiers.size()); ++i) {
        // One file of each kind is enough for the schema, except for the grades: those of a class
        // without a card are empty while another holds records, so each is checked.
        if (validees.contains(attendues[i]) && attendues[i] != QLatin1String("points fullsync"))
            continue;
        validees << attendues[i];
        const auto [code, sortie] =
            notesplateforme::NotesXmllint(schemas.value(attendues[i]), fichiers[i].second);
        EXPECT_EQ(code, 0) << NotesTexte(attendues[i]) << " " << NotesTexte(sortie);
    }

    const auto donnees = [&](int i) { return notesplateforme::NotesNombreDonnees(fichiers[i].second); };
    int points = 0;
    // Adds up the grade files alone, which start right after the attributions.
    for (size_t i = 4 + presents; i < fichiers.size(); ++i)
        points += donnees(int(i));
    EXPECT_EQ(points, 6); // one card, three periods, two subjects
    EXPECT_GT(donnees(3 + presents), 0);
    // The totals are compared with the records counted in the files themselves, so a total that
    // drifts from what was sent shows up. "Prof Num" is the attribution counter as it stood when
    // the step began.
    EXPECT_EQ(vu.memo,
              QStringList({QStringLiteral("Total Prof : %1").arg(donnees(0)),
                           QStringLiteral("Total Matieres : %1").arg(donnees(1)),
                           QStringLiteral("Total Eleve : %1").arg(donnees(2)),
                           QStringLiteral("Total Photo : %1").arg(presents), QStringLiteral("Prof Num : 1"),
                           QStringLiteral("Total Attribution : %1").arg(donnees(3 + presents)),
                           QStringLiteral("Total Classes : %1").arg(m_ecole->NbClasses()),
                           QStringLiteral("Total Points : 6")}));
    EXPECT_EQ(donnees(2), presents);
    EXPECT_EQ(m_logique->NbPhotos(), presents);
    EXPECT_EQ(m_logique->NbPoints(), 6);
    // It started at 1 and the accepted attribution step raised it by one.
    EXPECT_EQ(m_logique->CompteurAttributions, 2);

    // Each upload was followed by its import, with the deployment's values.
    const auto imports = Imports();
    // The photos count here too: each has its own import request, not one for the whole step.
    ASSERT_EQ(imports.size(), fichiers.size());
    EXPECT_EQ(imports.front().Corps, QByteArray("accesskey=7&passkey=cle-secrete"));
    // Nothing is left in the engine's folder.
    EXPECT_FALSE(QFile::exists(QDir(m_moteur->GetDossierSynchro()).filePath(QStringLiteral("fichier.xml"))));
    EXPECT_FALSE(
        QFile::exists(QDir(m_moteur->GetDossierSynchro()).filePath(QStringLiteral("fichier.xml.gz"))));
}

TEST_F(SynchroWebAncienne, PhotosGoOneByOneAPupilWithoutPhotoWithAnEmptyPicture)
{
    TEleve *avecPhoto = ElevePresent(0);
    Photo(avecPhoto->ELEVE_ID, Jpeg());
    const SwVu vu = Lance(Seules({EtapeWebPhotos}));
    ASSERT_TRUE(vu.erreurs.isEmpty()) << NotesTexte(vu.erreurs);
    const auto fichiers = Fichiers();
    ASSERT_EQ(int(fichiers.size()), ElevesPresents());
    // File i belongs to the present pupil of rank i, so this also checks the order of sending.
    for (int i = 0; i < int(fichiers.size()); ++i) {
        const QByteArray &f = fichiers[i].second;
        const TEleve *e = ElevePresent(i);
        EXPECT_EQ(notesplateforme::NotesNombreDonnees(f), 1);
        EXPECT_EQ(Element(f, "ideleve"), QString::number(e->ELEVE_ID));
        // Comparing addresses is enough, as both pointers come from the same m_ecole and no Relit
        // happens in between.
        if (e == avecPhoto)
            EXPECT_TRUE(f.contains("<picture>data:image/jpeg;base64,")) << f.left(400).toStdString();
        else
            EXPECT_TRUE(f.contains("<picture></picture>")) << f.toStdString();
    }
    EXPECT_EQ(vu.coches, QList<int>({EtapeWebPhotos}));
    // Counts the files sent, including those with an empty picture, not just the one real photo.
    EXPECT_EQ(vu.memo, QStringList({QStringLiteral("Total Photo : %1").arg(ElevesPresents())}));
}

TEST_F(SynchroWebAncienne, UntickedStepsAreSkippedAndTheirBoxesStay)
{
    // The dialog's choice is asked step by step: a step answered false gives no title, no file and
    // no tick.
    const SwVu vu = Lance(Seules({EtapeWebMatieres, EtapeWebAttributions}));
    EXPECT_TRUE(vu.erreurs.isEmpty()) << NotesTexte(vu.erreurs);
    EXPECT_EQ(vu.etapes, QStringList({"Etape 2/6", "Etape 5/6"}));
    EXPECT_EQ(Tables(), QStringList({"matieres fullsync", "attribution fullsync"}));
    EXPECT_EQ(vu.coches, QList<int>({EtapeWebMatieres, EtapeWebAttributions}));
    EXPECT_FALSE(vu.casesCachees.contains(EtapeWebProfesseurs));
    EXPECT_FALSE(vu.casesCachees.contains(EtapeWebPoints));
    // Two steps at 16 each. The four skipped ones do not move the overall bar.
    EXPECT_EQ(vu.global, 32);
}

TEST_F(SynchroWebAncienne, AFailedStepIsShownAndTheNextStillRuns)
{
    // The HTTP code of this answer is 200 and the refusal lies in the body. That is why the
    // expected message says "Code Erreur : 200" and then quotes the body.
    const QByteArray refus = Statut(500) + " import impossible";
    const QString reponse = QString::fromLatin1(refus);
    const struct
    {
        const char *cas;
        fakeplatform::Reponse envoi, import;
        QStringList erreurs;
        // After a refused upload no import is asked for, hence 0. In the other case both uploads
        // pass and both imports are refused, hence 2.
        int imports;
    } cas[] = {
        {"upload refused",
         {503, "occupé"},
         {200, Statut(200)},
         {QStringLiteral(
              "Une erreur s'est produite durant le transfert de vos informations vers le web (Code "
              "Erreur : 503)"),
          QStringLiteral(
              "Une erreur s'est produite durant le transfert de vos informations vers le web (Code "
              "Erreur : 503)")},
         0},
        {"import refused",
         {200, {}},
         {200, refus},
         {QStringLiteral(
              "Une erreur s'est produite durant le traitement des professeurs sur le web (Code Erreur : "
              "200)\r\n") +
              reponse,
          QStringLiteral(
              "Une erreur s'est produite durant le traitement des matières sur le web (Code Erreur : "
              "200)\r\n") +
              reponse},
         2},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        // Both cases share one platform and one dialog, so the journal of the first must not be
        // counted in the second.
        m_plateforme->EffaceJournal();
        m_plateforme->Chemin("/xml/upload_handler.php", c.envoi);
        m_plateforme->Chemin("/xml/import_url_handler.php", c.import);
        const SwVu vu = Lance(Seules({EtapeWebProfesseurs, EtapeWebMatieres}));
        EXPECT_EQ(vu.erreurs, c.erreurs);
        // The platform records a file even when it answers with an error, so this shows that both
        // steps tried to send.
        EXPECT_EQ(Tables(), QStringList({"professeurs fullsync", "matieres fullsync"}));
        EXPECT_EQ(int(Imports().size()), c.imports);
        EXPECT_TRUE(vu.coches.isEmpty());
        // The label of a failed step stays bold.
        EXPECT_TRUE(vu.gras.value(EtapeWebProfesseurs));
        EXPECT_EQ(vu.etapes, QStringList({"Etape 1/6", "Etape 2/6"}));
    }
}

TEST_F(SynchroWebAncienne, AnUnreadablePhotoEndsItsStepAndTheAttributionsStillGo)
{
    TEleve *premier = ElevePresent(0);
    // Placed on the first pupil, so the step ends before it sends any photo and the file list
    // below holds no "eleves update".
    Photo(premier->ELEVE_ID, QByteArray("ceci n'est pas une image"));
    const SwVu vu = Lance(Seules({EtapeWebPhotos, EtapeWebAttributions}));
    ASSERT_EQ(vu.erreurs.size(), 1);
    EXPECT_TRUE(vu.erreurs[0].startsWith(QStringLiteral("L'erreur suivante s'est produite :\r\n")))
        << NotesTexte(vu.erreurs);
    EXPECT_TRUE(vu.memo.contains(
        QStringLiteral("Une erreur s'est produite durant la création de la photo de l'élève ") +
        premier->GetNomPrenom() + QLatin1Char(' ') + QString::number(premier->ELEVE_ID)))
        << NotesTexte(vu.memo);
    // The total is written only when the step reaches its end.
    EXPECT_FALSE(vu.memo.join(QLatin1Char('\n')).contains(QStringLiteral("Total Photo")));
    EXPECT_EQ(Tables(), QStringList({"attribution fullsync"}));
    EXPECT_EQ(vu.coches, QList<int>({EtapeWebAttributions}));
}

TEST_F(SynchroWebAncienne, GradesRefusedForEveryClassAreEachShownAndTheStepIsNotTicked)
{
    m_plateforme->Chemin("/xml/upload_handler.php", {500, {}});
    const SwVu vu = Lance(Seules({EtapeWebPoints}));
    // A refused class does not hold back the next one.
    EXPECT_EQ(vu.erreurs.size(), m_ecole->NbClasses());
    // Each class is still tried after the previous one was refused, and none of them reaches its
    // import.
    EXPECT_EQ(int(m_plateforme->Televersements().size()), m_ecole->NbClasses());
    EXPECT_TRUE(Imports().empty());
    EXPECT_TRUE(vu.coches.isEmpty());
    // The points are counted as the files are prepared, not as the platform accepts them, so the
    // total is 6 although each upload was refused.
    EXPECT_EQ(vu.memo, QStringList({QStringLiteral("Total Classes : %1").arg(m_ecole->NbClasses()),
                                    QStringLiteral("Total Points : 6")}));
}

TEST_F(SynchroWebAncienne, GradesGoClassByClassWithTheInstantOfTheRun)
{
    const SwVu vu = Lance(Seules({EtapeWebPoints}));
    ASSERT_TRUE(vu.erreurs.isEmpty()) << NotesTexte(vu.erreurs);
    const auto fichiers = Fichiers();
    ASSERT_EQ(int(fichiers.size()), m_ecole->NbClasses());
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        const QByteArray &f = fichiers[c].second;
        // Only the class of the pupil with the card has records: 3 periods times 2 subjects. The
        // other classes still send a file, with no record in it.
        const int attendu = m_ecole->GetClasse(c) == m_classeCarte ? 6 : 0;
        EXPECT_EQ(notesplateforme::NotesNombreDonnees(f), attendu)
            << m_ecole->GetClasse(c)->GetLibelle().toStdString();
        for (int i = 0; i < attendu; ++i) {
            EXPECT_EQ(notesplateforme::NotesElement(f, i, "id"), QStringLiteral("0"));
            EXPECT_EQ(notesplateforme::NotesElement(f, i, "ideleve"), QString::number(m_eleveId));
            EXPECT_EQ(notesplateforme::NotesElement(f, i, "date_cote"),
                      QStringLiteral("2024-11-05 10:30:00"));
        }
    }
    EXPECT_EQ(vu.coches, QList<int>({EtapeWebPoints}));
}

TEST_F(SynchroWebAncienne, TheAttributionCounterOfOneDialogStopsTheRecordsAtTheTeachersCount)
{
    // The number of teachers who really teach is the limit the attribution counter is measured
    // against, so the test first makes sure it is 2.
    TProfesseursEffectifs effectifs(m_ecole.get(), m_ecole->GetMatieres());
    QList<QPair<QString, TProfesseur *>> liste;
    effectifs.GetListeProfesseurs(liste);
    ASSERT_EQ(liste.size(), 2);

    // Clears the journal on each call, so the file it counts belongs to that run. A count of -1
    // means no file was sent at all, which differs from an empty file with 0.
    const auto attributions = [&] {
        m_plateforme->EffaceJournal();
        const SwVu vu = Lance(Seules({EtapeWebAttributions}));
        EXPECT_TRUE(vu.erreurs.isEmpty()) << NotesTexte(vu.erreurs);
        const auto f = Fichiers();
        return std::make_pair(vu.memo,
                              f.empty() ? -1 : notesplateforme::NotesNombreDonnees(f.front().second));
    };
    // First run: the counter is 1, below the 2 teachers, so the records are written, and success
    // takes it to 2. The second run finds 2, writes none, and still takes it to 3.
    const auto [memo1, records1] = attributions();
    EXPECT_GT(records1, 0);
    EXPECT_EQ(memo1, QStringList({QStringLiteral("Prof Num : 1"),
                                  QStringLiteral("Total Attribution : %1").arg(records1)}));
    // The second start of the same dialog: the counter is 2, the file the frame alone.
    const auto [memo2, records2] = attributions();
    EXPECT_EQ(records2, 0);
    EXPECT_EQ(memo2, QStringList({"Prof Num : 2", "Total Attribution : 0"}));
    EXPECT_EQ(m_logique->CompteurAttributions, 3);

    // A refused import leaves the counter as it was.
    m_logique->DebutFenetre();
    // DebutFenetre has put the counter back to 1. The refused import must leave it there, so that
    // trying again sends the full records, as the last check confirms.
    m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(500)});
    m_plateforme->EffaceJournal();
    const SwVu refuse = Lance(Seules({EtapeWebAttributions}));
    EXPECT_EQ(refuse.erreurs.size(), 1);
    EXPECT_EQ(m_logique->CompteurAttributions, 1);
    EXPECT_EQ(notesplateforme::NotesNombreDonnees(Fichiers().front().second), records1);
}

TEST_F(SynchroWebAncienne, WithoutThePlatformRightNothingIsSent)
{
    // CurrentUser is a global, so it is saved here and given back right after the run, before the
    // results are examined.
    const TUser garde = CurrentUser;
    TUser sansModule = UtilisateurTousDroits();
    // Clears one bit and leaves the others: for a module numbered 3 the mask would be ~8. The 1 is
    // widened to 64 bits first, to match the field for high module numbers.
    sansModule.Autorisation &= ~(qint64(1) << ModuleDroit::Lumeval);
    CurrentUser = sansModule;
    ASSERT_FALSE(PeutEcrire({.Module = ModuleDroit::Lumeval}));
    const SwVu vu = Lance();
    CurrentUser = garde;
    EXPECT_EQ(vu.erreurs, QStringList({kRefusDroit}));
    EXPECT_TRUE(vu.etapes.isEmpty());
    // The right is checked before the first request, so the platform saw nothing at all, not even
    // a refused upload.
    EXPECT_TRUE(m_plateforme->Journal().empty());
}

} // namespace
