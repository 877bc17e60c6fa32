// The report-card exchange of the first platform generation on one pupil's
// card of three periods: the missing grid codes, the cards of class changes,
// the connection, the points received with each state icon, the council
// comments, the titular comments of the first period, the changed grades sent
// class by class, SYNCH_PTS stored only at the end; the two readers fed
// damaged files.

#include "platformsync/tests/CotesPlateformeFixture.h"

#include "core/Droits.h"
#include "core/ParamValues.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/BulletinsWeb.h"
#include "platformsync/SynchroCotes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <random>

namespace {

using fakeplatform::Statut;
using notesplateforme::NotesElement;
using notesplateforme::NotesNombreDonnees;
using notesplateforme::NotesTexte;
using notesplateforme::NotesXmllint;
using synchrotest::Param;
using synchrotest::ValeurParam;

// The tests write this school year by hand in several places as 2024 (the ANNEE parameter, the
// council rows, the ETUDES update), so a change here has to be carried there too.
constexpr int kBwtAnnee = 2024;
constexpr int kBwtMaths = 9401;
constexpr int kBwtFrancais = 9402;
// Inserted as a subject but never given to the class, so a grade received for it names a known
// subject that has no line on the pupil's card.
constexpr int kBwtGym = 9403;
// Two sets of ids are in play. The points files carry the subject id (9401), while the card lines
// are stored and looked up by the id of the subject within the class (5401). Point takes the first
// kind, Ligne and LigneCarte the second.
constexpr int kBwtMathsClasse = 5401;
constexpr int kBwtFrancaisClasse = 5402;
constexpr int kBwtModele = 440;

// What the callbacks of the operation received.
struct BwtVu
{
    // For example "Connexion à Lumeval...|25|1": the step's title, the percentage it runs to, then
    // 1 when the bar starts again from zero.
    QStringList Etapes; // "title|end|fromZero"
    QStringList Progressions;
    QStringList Erreurs;
    QStringList Avertissements;
    QStringList Informations;
    // Holds just the rows added since the list was last emptied, because the ViderListe callback
    // clears it.
    std::vector<TLigneBulletinWeb> Lignes;
    // Counted apart from the rows: an empty Lignes alone could not tell a list that was emptied
    // from one that was never touched.
    int Vidages = 0;
};

// Gives each test a fresh school in which one pupil has a card of three periods and two subjects,
// plus a fake platform that accepts everything. Tests prepare the database by SQL, run the
// exchange through Contexte, then reload the card with Relit and compare. m_ecole owns the objects
// behind m_eleve and m_carte, so whatever releases or replaces it must refresh both pointers.
class BulletinsWeb : public notesplateforme::NotesFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below already use its platform, engine and
        // database.
        NotesFixture::SetUp();
        m_ecoleFixture = BuildSchoolFixture({.students = 4, .year = kBwtAnnee});
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        Param(QStringLiteral("SYNCH_CDC"), QStringLiteral("1"));
        Param(QStringLiteral("SYNCH_COM"), QStringLiteral("1"));
        // The sending bound lies half an hour before this date, at 09:50:00. Of the two grades
        // written at the end of SetUp, the one of 10 November at 10:00:00 therefore falls in the
        // window and the one of 20 September does not.
        Param(QStringLiteral("SYNCH_PTS"), QStringLiteral("2024-11-10 10:20:00"));
        // The validation step needs this address. It is written again before each test, so the
        // test that removes it does not affect the others.
        QSettings().setValue(QStringLiteral("Deploiement/UrlApiPlateforme"),
                             QString(QStringLiteral("https://") + m_plateforme->WebUrl()));
        const BulletinsBuilder::EleveGrille premier = BulletinsBuilder::PremierEleveGeneral(kBwtAnnee);
        m_eleveId = premier.eleveId;
        m_classe = premier.classe;
        m_grille = premier.grille;
        BulletinsBuilder::InsereMatiere({kBwtMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatiere({kBwtFrancais, QStringLiteral("Français"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatiere({kBwtGym, QStringLiteral("Éducation physique"), 0, 0, {}, {}});
        // Only mathematics and French go on the class list. With the three periods of the model,
        // the card has six lines, the number found again when a whole year is sent.
        BulletinsBuilder::InsereMatieresClasse(m_classe, m_grille, kBwtAnnee,
                                               {{kBwtMathsClasse, kBwtMaths, 1, 0, 0, 0, false},
                                                {kBwtFrancaisClasse, kBwtFrancais, 2, 0, 0, 0, false}});
        BulletinsBuilder::InsereModele({kBwtModele,
                                        QStringLiteral("Secondaire"),
                                        0,
                                        BulletinsBuilder::TroisPeriodes(kBwtAnnee),
                                        {},
                                        false,
                                        false,
                                        {}});
        // Two codes travel in each answer: the HTTP status, then the status written in the reply's
        // body. Both are good here, and the failure tests spoil one or the other separately.
        m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(200)});
        m_plateforme->Chemin("/api/private/statut-synchro.php", {200, Statut(200)});
        m_plateforme->Chemin("/api/private/commentaire-titulaire.php", {200, Statut(200)});
        // The engine works on parameters it has already read, so this has to follow the Param
        // calls above. A test that changes a parameter the engine uses calls it again for the same
        // reason.
        m_moteur->RechargeParametres();
        // The card must exist before the updates below, which act on its lines: run earlier, they
        // would find none to date.
        Carte();
        // Every line dated before any window, then two grades of the card.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = :d"),
            {{QStringLiteral("d"), Dt("2024-08-01 00:00:00")}});
        // These two grades are the reference of the sending tests: with the stored SYNCH_PTS the
        // pupil sends "2:15" and not "1:13".
        Ligne(1, kBwtMathsClasse, QStringLiteral("COTE = '13'"), Dt("2024-09-20 10:00:00"));
        Ligne(2, kBwtMathsClasse, QStringLiteral("COTE = '15'"), Dt("2024-11-10 10:00:00"));
    }
    void TearDown() override
    {
        // Both pointers lead into objects reached through m_ecole, so they are dropped before it
        // is destroyed. The school itself goes before the base fixture takes down what it was
        // built on.
        m_carte = nullptr;
        m_eleve = nullptr;
        m_ecole.reset();
        NotesFixture::TearDown();
    }

    void Carte()
    {
        // The school is read after SetUp has written the subjects, the class list and the model to
        // the database, since the definition below is made from them.
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), kBwtAnnee, QString(), false, TDateTime(),
                                           std::nullopt, false);
        m_eleve = m_ecole->GetEleveById(m_eleveId);
        TClassesBulletins *definitions = m_ecole->GetClassesBulletins();
        // A pupil's card is made from the definition of his class and grid, which comes from the
        // model. It is saved before CreeBulletin is called, so that the card refers to a stored
        // definition.
        definitions->CreeDepuisModele(m_classe, m_grille,
                                      m_ecole->GetModelesBulletins()->FindById(kBwtModele));
        ASSERT_TRUE(definitions->Save());
        m_carte = m_eleve->CreeBulletin();
        ASSERT_NE(m_carte, nullptr);
    }
    void Ligne(int periode, int matiereClasse, const QString &colonnes, const QDateTime &modif)
    {
        // The columns are a ready SQL fragment placed before the date: "COTE = '13'" gives "SET
        // COTE = '13', DATE_MODIF = :d", and an empty text changes the date alone. Writing by SQL
        // lets the test choose DATE_MODIF, on which both the reading and the sending depend.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET %1 DATE_MODIF = :d WHERE BULLETINID = :b AND "
                           "PERIODE_NUM = :p AND MATIEREID = :m")
                .arg(colonnes.isEmpty() ? QString() : colonnes + QLatin1Char(',')),
            {{QStringLiteral("d"), modif},
             {QStringLiteral("b"), m_carte->Id},
             {QStringLiteral("p"), periode},
             {QStringLiteral("m"), matiereClasse}});
        // The update went past the objects in memory, so the card is loaded again, or the next
        // reading would compare with the old grade and date.
        Relit();
    }
    void Relit()
    {
        // Releasing first forces the card to be read from the database again. Line or period
        // pointers taken from the former card must not be used after this call, which is why
        // m_carte is reassigned at once.
        m_eleve->ReleaseBulletins();
        m_carte = m_eleve->GetBulletin();
    }
    TBulletinEleveMatiere *LigneCarte(int periode, int matiereClasse)
    {
        // The period and the subject must exist on the card, as nothing is checked along the
        // chain. The returned line lasts until the next Relit.
        return m_carte->GetPeriodes()->GetByNum(periode)->GetMatieres()->GetByMatiereClasseId(matiereClasse);
    }
    // Every stored value of the year's cards, to see that nothing moved.
    static QString Etat()
    {
        QStringList out;
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        // The fixed order makes two snapshots comparable as plain text: they differ only if a
        // value, a date or the number of lines has changed. DATE_MODIF is included, so rewriting
        // the same grade with a new date shows as well.
        q.SQL().Add(
            QStringLiteral("SELECT BULLETINID, PERIODE_NUM, MATIEREID, COTE, COTE_COMPORTEMENT, REMARQUE1, "
                           "DATE_MODIF FROM BULLETIN_ELEVE_MATIERE ORDER BY 1, 2, 3"));
        q.Open();
        for (; !q.Eof(); q.Next())
            for (int i = 0; i < 7; ++i)
                out << q.Fields(i).AsString();
        TQuery p(DataModule1->DBItm);
        p.SetRequestLive(false);
        // Titular comments are counted, not copied. After Remet has blanked them all, a single
        // comment written raises the count, which is enough to betray a partial write.
        p.SQL().Add(
            QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_PERIODE WHERE REMCOMPETTRANSVERS <> ''"));
        p.Open();
        out << p.Fields(0).AsString();
        return out.join(QLatin1Char('|'));
    }
    QString Fichier(const QByteArray &contenu)
    {
        // Each call makes a new name, recu-1.xml, then recu-2.xml, so several files of one test
        // never collide. The archive check relies on the first one being recu-1.
        const QString chemin = m_dossier.filePath(QStringLiteral("recu-%1.xml").arg(++m_fichiers));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
        // The local QFile closes, and so flushes, when it is destroyed on return: the reader
        // called next finds the whole content.
        return chemin;
    }
    static QByteArray Xml(const char *racine, const QList<QStringList> &enregistrements,
                          const char *element = "point")
    {
        // The announced count matches the records given. The damaged-file tests obtain a wrong
        // count by replacing this attribute afterwards.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + QByteArray(racine) +
                         " record_count=\"" + QByteArray::number(enregistrements.size()) + "\">\n";
        for (const QStringList &e : enregistrements) {
            xml += "<" + QByteArray(element);
            for (const QString &a : e) {
                // The split is at the first equals sign, so a value may contain others. Values are
                // copied without escaping: a caller wanting a special character writes the entity
                // himself, which also lets a test send a doubly escaped or broken one.
                const qsizetype egal = a.indexOf(QLatin1Char('='));
                xml += " " + a.left(egal).toUtf8() + "=\"" + a.mid(egal + 1).toUtf8() + "\"";
            }
            xml += "/>\n";
        }
        return xml + "</" + QByteArray(racine) + ">\n";
    }
    static QStringList Point(int eleve, int periode, int matiere, const char *cote, const char *date,
                             const char *comport = "", const char *rem = "", const char *conseil = "")
    {
        // All eight attributes are written even when empty, so a record without a grade has
        // cote="" and not a missing attribute. The missing case is made by hand in the damaged
        // files.
        return {QStringLiteral("eleve=%1").arg(eleve),
                QStringLiteral("periode=%1").arg(periode),
                QStringLiteral("matiere=%1").arg(matiere),
                QStringLiteral("cote=") + QString::fromUtf8(cote),
                QStringLiteral("comport=") + QString::fromUtf8(comport),
                QStringLiteral("rem=") + QString::fromUtf8(rem),
                QStringLiteral("d_cote=") + QString::fromLatin1(date),
                QStringLiteral("cmt_cdc=") + QString::fromUtf8(conseil)};
    }
    static QStringList Commentaire(int eleve, int periode, const char *texte)
    {
        // The pupil is called ideleve here but eleve in the points file, so the two record types
        // are not interchangeable.
        return {QStringLiteral("ideleve=%1").arg(eleve), QStringLiteral("periode=%1").arg(periode),
                QStringLiteral("remarques=") + QString::fromUtf8(texte)};
    }
    TContexteBulletinsWeb Contexte(BwtVu &vu)
    {
        // The callbacks keep a reference to vu, so it must live at least as long as the context;
        // the tests declare it just before. EleveConserve is left unset, and a test that needs a
        // pupil kept loaded sets it itself.
        TContexteBulletinsWeb c(*m_moteur);
        c.Ecole = m_ecole.get();
        c.DebutEtape = [&vu](const QString &t, int fin, bool zero) {
            vu.Etapes << QStringLiteral("%1|%2|%3").arg(t).arg(fin).arg(zero ? 1 : 0);
        };
        c.Progression = [&vu](const QString &d, int p, int m) {
            vu.Progressions << QStringLiteral("%1 %2/%3").arg(d).arg(p).arg(m);
        };
        c.Erreur = [&vu](const QString &m) { vu.Erreurs << m; };
        c.Avertissement = [&vu](const QString &m) { vu.Avertissements << m; };
        c.Information = [&vu](const QString &m) { vu.Informations << m; };
        c.AjouteLigne = [&vu](const TLigneBulletinWeb &l) { vu.Lignes.push_back(l); };
        c.ViderListe = [&vu] {
            vu.Lignes.clear();
            ++vu.Vidages;
        };
        return c;
    }
    static QString Texte(const TLigneBulletinWeb &l)
    {
        // Class and sub-elements are filled in by one call, so a percent sign inside a remark is
        // not taken for a place marker. A taken grade reads
        // "5|class|pupil|subject|12.5|8|remark|council comment".
        return QStringLiteral("%1|%2|%3").arg(l.Etat).arg(l.Classe, l.SousElements.join(QLatin1Char('|')));
    }
    // The grades sent for the card's pupil, "period:grade", and the files.
    QStringList CotesEnvoyees() const
    {
        // Files are taken in the order received and records in file order, so tests can compare
        // the exact list. A line sent without a grade gives "1:", with nothing after the colon.
        QStringList out;
        for (const auto &[nom, contenu] : Fichiers())
            for (int i = 0; i < NotesNombreDonnees(contenu); ++i)
                if (NotesElement(contenu, i, "ideleve") == QString::number(m_eleveId))
                    out << NotesElement(contenu, i, "periode") + QLatin1Char(':') +
                               NotesElement(contenu, i, "cote");
        return out;
    }
    QStringList Appels() const
    {
        // Uploads are left out, since Fichiers already covers them. The action is appended only
        // when the query has one: the validation reads
        // "/api/private/statut-synchro.php?action=ok", while the comments request stays a bare
        // path.
        QStringList out;
        for (const auto &r : m_plateforme->Journal())
            if (r.Chemin.startsWith("/api/private/") || r.Chemin.startsWith("/data/xml/") ||
                r.Chemin == "/xml/import_url_handler.php")
                out << QString::fromLatin1(r.Chemin) + (r.Query.contains(QStringLiteral("action"))
                                                            ? QStringLiteral("?action=") + r.Action()
                                                            : QString());
        return out;
    }
    QStringList FichiersDossier() const
    {
        // This is the engine's own exchange folder, where downloaded files land, not the temporary
        // folder in which Fichier writes.
        return QDir(m_moteur->GetDossierSynchro()).entryList(QDir::Files, QDir::Name);
    }
    void PlateformeComplete(const QByteArray &points, const QByteArray &commentaires)
    {
        // A complete exchange downloads both files. Calling this again also replaces a damaged
        // answer left on either path by an earlier case.
        m_plateforme->Fichier(QStringLiteral("points.xml"), points);
        m_plateforme->Fichier(QStringLiteral("commentaires.xml"), commentaires);
    }
    QString NomEleve() const { return m_eleve->GetNomPrenom(); }
    QString LibelleClasse() const { return m_eleve->Classe->GetLibelle(); }

    SchoolFixtureResult m_ecoleFixture;
    std::unique_ptr<TEcole> m_ecole;
    // Borrowed from m_ecole, like the card below: both become invalid when the school is replaced.
    TEleve *m_eleve = nullptr;
    TBulletinEleve *m_carte = nullptr;
    int m_eleveId = 0;
    QString m_classe, m_grille;
    QTemporaryDir m_dossier;
    int m_fichiers = 0;
};

TEST_F(BulletinsWeb, MissingGridCodesStopBeforeAnythingIsAsked)
{
    // The check starts with nothing missing, so the warning further down can only come from the
    // row deleted next.
    EXPECT_TRUE(CodesGrillesManquantsWeb(*DataModule1->DBItm, kBwtAnnee).isEmpty());
    Sql(QStringLiteral("DELETE FROM GRILLE WHERE CLASSE_CODE = :c AND GRILLE_CODE = :g"),
        {{QStringLiteral("c"), m_classe}, {QStringLiteral("g"), m_grille}});
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    EXPECT_FALSE(OperationBulletins(c));
    // The pair is listed as class code, space, grid code, between the two fixed parts of the
    // message.
    const QString attendu =
        QStringLiteral("Les codes grilles suivants sont manquants : \n\n") + m_classe + QLatin1Char(' ') +
        m_grille +
        QStringLiteral("\nCeux-ci ont dû accidentellement être renommés ou effacés.\n\nAfin de "
                       "continuer la procédure, veuillez recréer ces codes dans VWTLTZVTZ -> "
                       "Gestion des codes grille.");
    // A missing code is reported as a warning and not as an error, and the empty journal below
    // shows that the operation stopped before its first request.
    EXPECT_EQ(NotesTexte(vu.Avertissements), NotesTexte(attendu));
    EXPECT_TRUE(vu.Erreurs.isEmpty());
    EXPECT_TRUE(m_plateforme->Journal().empty());
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PTS")), QStringLiteral("2024-11-10 10:20:00"));
}

TEST_F(BulletinsWeb, APupilWithoutACardForHisClassGetsOneAndTheKeptPupilStaysLoaded)
{
    const int carteAvant = m_carte->Id;
    // Lines, then periods, then cards: the rows that depend on others are deleted first. The
    // cached card is released afterwards, otherwise the pupil would still seem to have one.
    Sql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE"));
    Sql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE"));
    Sql(QStringLiteral("DELETE FROM BULLETIN_ELEVE"));
    m_eleve->ReleaseBulletins();
    m_carte = nullptr;
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    // Naming the pupil as kept is what leaves his cards loaded after the creation. The next test
    // leaves this unset and finds them released.
    c.EleveConserve = m_eleve;
    // Every present pupil of the grid that has a class report card.
    const int attendus =
        FirstValue(QStringLiteral("SELECT COUNT(DISTINCT ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 "
                                  "AND DATE_SORTIE IS NULL AND CLASSE_CODE = '%2' AND GRILLE_CODE = '%3'")
                       .arg(kBwtAnnee)
                       .arg(m_classe, m_grille))
            .toInt();
    // With no pupil expected, the comparisons below would hold even if nothing had been created.
    ASSERT_GE(attendus, 1);
    EXPECT_EQ(CreeBulletinsChangementsClasse(c), attendus);
    EXPECT_EQ(FirstValue(QStringLiteral(
                             "SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE ELEVEID = %1 AND ANNEESCOLAIRE = %2")
                             .arg(m_eleveId)
                             .arg(kBwtAnnee))
                  .toInt(),
              1);
    // The total equals the number expected, so no pupil outside the grid received a card and none
    // received two.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE")).toInt(), attendus);
    // The new card is the one the kept pupil holds.
    EXPECT_FALSE(m_eleve->Cache.Slot(TCacheEleve::Bulletins).IsEmpty());
    // GetBulletin would load the card into an empty cache, so the cache is tested before this call
    // and not after. The different number shows a new card and not the deleted one.
    EXPECT_NE(m_eleve->GetBulletin()->Id, carteAvant);
    // Nothing left to create a second time.
    EXPECT_EQ(CreeBulletinsChangementsClasse(c), 0);
}

TEST_F(BulletinsWeb, AGridChangeGivesACardForTheNewGridAndKeepsTheOldOne)
{
    // The other pupils of the grid first have theirs.
    {
        BwtVu vu;
        TContexteBulletinsWeb c = Contexte(vu);
        CreeBulletinsChangementsClasse(c);
        // A second pass creates nothing, so the single card counted after the grid change belongs
        // to the pupil who was moved.
        EXPECT_EQ(CreeBulletinsChangementsClasse(c), 0);
    }
    Sql(QStringLiteral(
            "INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF) VALUES (:c, 'XBW', 'Option')"),
        {{QStringLiteral("c"), m_classe}});
    // The new grid has one subject where the old one has two. The last check of the test uses this
    // difference to recognise the card that was loaded.
    BulletinsBuilder::InsereMatieresClasse(m_classe, QStringLiteral("XBW"), kBwtAnnee,
                                           {{5411, kBwtMaths, 1, 0, 0, 0, false}});
    Sql(QStringLiteral("UPDATE ETUDES SET GRILLE_CODE = 'XBW' WHERE ELEVE_ID = :e AND ANNEE_SCOLAIRE = 2024"),
        {{QStringLiteral("e"), m_eleveId}});
    // The pupil's grid was changed by SQL, so the school is rebuilt to see it. The old card
    // pointer is dropped first, as the object behind it disappears with the former school.
    m_carte = nullptr;
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), kBwtAnnee, QString(), false, TDateTime(),
                                       std::nullopt, false);
    m_eleve = m_ecole->GetEleveById(m_eleveId);
    TClassesBulletins *definitions = m_ecole->GetClassesBulletins();
    definitions->CreeDepuisModele(m_classe, QStringLiteral("XBW"),
                                  m_ecole->GetModelesBulletins()->FindById(kBwtModele));
    ASSERT_TRUE(definitions->Save());
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    EXPECT_EQ(CreeBulletinsChangementsClasse(c), 1);
    // The first count is the cards on the new grid, the second all the pupil's cards: 1 and 2 mean
    // that one was added and the old one kept.
    EXPECT_EQ(
        NotesTexte(QStringList{
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE b JOIN BULLETIN_CLASSE k ON "
                                      "k.BULLETINCLASSEID = b.BULLETINCLASSEID WHERE b.ELEVEID = %1 AND "
                                      "k.CODEGRILLE = 'XBW'")
                           .arg(m_eleveId))
                .toString(),
            FirstValue(
                QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(m_eleveId))
                .toString()}),
        NotesTexte(QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Released: the next reading finds the new card from the base.
    EXPECT_TRUE(m_eleve->Cache.Slot(TCacheEleve::Bulletins).IsEmpty());
    // One subject in the period, not two: the card now found is that of the new grid.
    EXPECT_EQ(m_eleve->GetBulletin()->GetPeriodes()->GetByNum(1)->GetMatieres()->Count(), 1);
}

TEST_F(BulletinsWeb, AFailedConnectionStepEndsTheOperation)
{
    const struct
    {
        const char *cas;
        QByteArray chemin;
        int status;
    } cas[] = {
        {"upload refused", "/xml/upload_handler.php", 500},
        {"no points file", "/data/xml/points.xml", 404},
    };
    // The served points file is set before the failing answer because the second case replaces
    // that same path. The last line of the loop makes the path work again, so each case fails by
    // its own step alone.
    for (const auto &k : cas) {
        m_plateforme->EffaceJournal();
        m_plateforme->Fichier(QStringLiteral("points.xml"), Xml("points", {}));
        m_plateforme->Chemin(k.chemin, {k.status, "non"});
        BwtVu vu;
        TContexteBulletinsWeb c = Contexte(vu);
        EXPECT_FALSE(OperationBulletins(c)) << k.cas;
        EXPECT_EQ(NotesTexte(vu.Erreurs), NotesTexte(MessageBulletinsWeb::Connexion)) << k.cas;
        // Connection is the last step announced: the taking in of the points never began.
        EXPECT_EQ(vu.Etapes.last(), QStringLiteral("Connexion à Lumeval...|25|1")) << k.cas;
        EXPECT_FALSE(Appels().contains(QStringLiteral("/api/private/statut-synchro.php?action=ok"))) << k.cas;
        // An unchanged date means the next exchange starts from the same bound, so no changed
        // grade is passed over because of a failed run.
        EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PTS")), QStringLiteral("2024-11-10 10:20:00")) << k.cas;
        m_plateforme->Chemin(k.chemin, {200, Statut(200)});
    }
}

TEST_F(BulletinsWeb, ReceivedPointsShowTheirStateAndOnlyTheTakenOnesAreWritten)
{
    // These two lines test the date rule against grades received for 08:00:00. The first has
    // exactly that second and the other one second more, and both stay. The mathematics line of
    // period 1, dated 20 September, is older than its received grade and is replaced.
    Ligne(1, kBwtFrancaisClasse, QStringLiteral("COTE = '9'"), Dt("2024-11-12 08:00:00"));
    Ligne(3, kBwtFrancaisClasse, QStringLiteral("COTE = '7'"), Dt("2024-11-12 08:00:01"));
    // The first remark is escaped twice: the XML parser turns "C&amp;apos;est bien" into
    // "C&apos;est bien", and a second decoding by the reader gives "C'est bien". The other records
    // each lead to one outcome: too old, refused grade, unknown pupil, unknown period, subject
    // absent from the card, unknown subject, wholly empty, and remark alone.
    const QString chemin = Fichier(
        Xml("points",
            {
                Point(m_eleveId, 1, kBwtMaths, "12.5", "2024-11-10 10:00:01", "8", "C&amp;apos;est bien"),
                Point(m_eleveId, 1, kBwtFrancais, "16", "2024-11-12 08:00:00"),
                Point(m_eleveId, 3, kBwtFrancais, "16", "2024-11-12 08:00:00"),
                Point(m_eleveId, 2, kBwtFrancais, "abc", "2024-11-12 08:00:00", "7", "Trop tard"),
                Point(m_eleveId, 3, kBwtMaths, "25", "2024-11-12 08:00:00"),
                Point(999999, 1, kBwtMaths, "10", "2024-11-12 08:00:00"),
                Point(m_eleveId, 9, kBwtMaths, "10", "2024-11-12 08:00:00"),
                Point(m_eleveId, 1, kBwtGym, "10", "2024-11-12 08:00:00"),
                Point(m_eleveId, 1, 7777, "10", "2024-11-12 08:00:00"),
                Point(m_eleveId, 2, kBwtMaths, "", "2024-11-12 08:00:00"),
                Point(m_eleveId, 3, kBwtMaths, "", "2024-11-12 08:00:00", "", "Absent"),
            }));
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    QString motif;
    ASSERT_TRUE(LitPointsWeb(c, chemin, &motif)) << motif.toStdString();

    const QString k = LibelleClasse(), n = NomEleve();
    // Builds the expected rows in the same form as Texte, so that the two lists can be compared as
    // text.
    const auto l = [](int etat, const QString &classe, const QStringList &sous) {
        return QStringLiteral("%1|%2|%3").arg(etat).arg(classe, sous.join(QLatin1Char('|')));
    };
    const QString maths = QStringLiteral("Mathématiques"), francais = QStringLiteral("Français");
    QStringList lues;
    for (const TLigneBulletinWeb &ligne : vu.Lignes)
        lues << Texte(ligne);
    // State 5 marks a record taken, 6 a subject without a line on the card, 7 an unknown pupil or
    // period, 8 a record not taken because the card's line is as recent or a value was refused.
    // State 7 rows have no class and show the pupil's number instead of his name. Eleven records
    // give ten rows, because the wholly empty one is passed over.
    EXPECT_EQ(
        NotesTexte(lues),
        NotesTexte(QStringList{
            l(5, k,
              {n, maths, QStringLiteral("12.5"), QStringLiteral("8"), QStringLiteral("C'est bien"), {}}),
            // Changed here at the same second, or later: kept.
            l(8, k, {n, francais, QStringLiteral("16"), {}, {}, {}}),
            l(8, k, {n, francais, QStringLiteral("16"), {}, {}, {}}),
            // Refused by the setters.
            l(8, k,
              {n, francais, QStringLiteral("abc"), QStringLiteral("7"), QStringLiteral("Trop tard"), {}}),
            l(8, k, {n, maths, QStringLiteral("25"), {}, {}, {}}),
            l(7, {},
              {QStringLiteral("999999"),
               maths,
               QStringLiteral("10"),
               {},
               QStringLiteral("Eleve Inconnu"),
               {}}),
            l(7, {},
              {QString::number(m_eleveId),
               maths,
               QStringLiteral("10"),
               {},
               QStringLiteral("Periode inconnue: 9"),
               {}}),
            l(6, k, {n, QStringLiteral("Éducation physique"), QStringLiteral("10"), {}, {}, {}}),
            l(6, k, {n, QStringLiteral("Matière inconnue (7777)"), QStringLiteral("10"), {}, {}, {}}),
            l(5, k, {n, maths, {}, {}, QStringLiteral("Absent"), {}}),
        }));
    // Only the two rows of state 5 count: the grade 12.5 and the remark "Absent", which came
    // without a grade.
    EXPECT_EQ(c.NbCotesRecues, 2);
    // The checks below read the card again from the database, so they prove what was stored and
    // not just what was changed in memory.
    Relit();
    // The file writes the decimal with a point and the card stores it with a comma.
    EXPECT_EQ(NotesTexte(LigneCarte(1, kBwtMathsClasse)->COTE), NotesTexte(QStringLiteral("12,5")));
    EXPECT_EQ(NotesTexte(LigneCarte(1, kBwtMathsClasse)->COTE_COMPORTEMENT), NotesTexte(QStringLiteral("8")));
    EXPECT_EQ(NotesTexte(LigneCarte(1, kBwtMathsClasse)->GetRemarques()),
              NotesTexte(QStringLiteral("C'est bien")));
    EXPECT_EQ(NotesTexte(LigneCarte(1, kBwtFrancaisClasse)->COTE), NotesTexte(QStringLiteral("9")));
    EXPECT_EQ(NotesTexte(LigneCarte(3, kBwtFrancaisClasse)->COTE), NotesTexte(QStringLiteral("7")));
    // A refused grade leaves the whole line, its remark included.
    EXPECT_EQ(NotesTexte(LigneCarte(2, kBwtFrancaisClasse)->COTE), NotesTexte(QString()));
    EXPECT_EQ(NotesTexte(LigneCarte(2, kBwtFrancaisClasse)->GetRemarques()), NotesTexte(QString()));
    EXPECT_EQ(NotesTexte(LigneCarte(3, kBwtMathsClasse)->COTE), NotesTexte(QString()));
    EXPECT_EQ(NotesTexte(LigneCarte(3, kBwtMathsClasse)->GetRemarques()),
              NotesTexte(QStringLiteral("Absent")));
    // The record for this line was empty and more recent, yet the 15 stays: an empty record does
    // not erase a grade.
    EXPECT_EQ(NotesTexte(LigneCarte(2, kBwtMathsClasse)->COTE), NotesTexte(QStringLiteral("15")));
    // Read once: renamed with its date, in its own folder.
    EXPECT_FALSE(QFile::exists(chemin));
    const QStringList archives =
        QDir(m_dossier.path()).entryList({QStringLiteral("recu-1-*.xml")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    // The date and time are added between the name and the extension. Month, day, hour, minute and
    // second may have one digit or two, so these names do not always sort by date.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^recu-1-\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}h\\d{1,2}min\\d{1,2}s\\.xml$"))
                    .match(archives.first())
                    .hasMatch())
        << archives.first().toStdString();
}

// Models 11 and 12 send their third grade as the behaviour grade, so it
// comes back into that column; other models keep their behaviour grade.
TEST_F(BulletinsWeb, TheBehaviourGradeComesBackIntoTheColumnItsModelSends)
{
    struct Cas
    {
        int typeTotal;
        int periode;
        const char *comportement;
        const char *cote3;
    };
    // The same behaviour grade, 8, is sent in both cases, and only the total type of the model
    // decides which column receives it. Each case has its own period, so the second starts from a
    // line that is still blank and old.
    for (const Cas &cas : {Cas{0, 1, "8", ""}, Cas{11, 3, "", "8"}}) {
        SCOPED_TRACE(cas.typeTotal);
        // The model is changed only in memory, through the card that leads to it. That is enough
        // because the reading works on the same school, and nothing is written to the model's
        // table.
        auto *modele = const_cast<TModeleBulletin *>(m_carte->GetModeleBulletin());
        ASSERT_NE(modele, nullptr);
        modele->TYPE_TOTAL = cas.typeTotal;
        const QString chemin = Fichier(
            Xml("points", {Point(m_eleveId, cas.periode, kBwtFrancais, "14", "2024-11-12 08:00:00", "8")}));
        BwtVu vu;
        TContexteBulletinsWeb c = Contexte(vu);
        QString motif;
        ASSERT_TRUE(LitPointsWeb(c, chemin, &motif)) << motif.toStdString();
        Relit();
        const TBulletinEleveMatiere *ligne = LigneCarte(cas.periode, kBwtFrancaisClasse);
        EXPECT_EQ(ligne->COTE, QStringLiteral("14"));
        EXPECT_EQ(ligne->COTE_COMPORTEMENT, QString::fromLatin1(cas.comportement));
        EXPECT_EQ(ligne->COTE_3, QString::fromLatin1(cas.cote3));
    }
}

TEST_F(BulletinsWeb, TheKeptPupilsCardIsNeverReleasedWhileReading)
{
    // Any pupil other than the card's own: the second of the list when ours is the first,
    // otherwise the first.
    const int autre =
        m_ecoleFixture.studentIds.value(m_ecoleFixture.studentIds.indexOf(m_eleveId) == 0 ? 1 : 0);
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    c.EleveConserve = m_eleve;
    // This pointer is held across the reading, as a screen showing the card would do. A second
    // pupil's record follows ours in the file, so moving on to him gives the reader an occasion to
    // release the first.
    TBulletinEleve *tenue = m_eleve->GetBulletin();
    ASSERT_TRUE(
        LitPointsWeb(c, Fichier(Xml("points", {Point(m_eleveId, 1, kBwtMaths, "14", "2024-11-12 08:00:00"),
                                               Point(autre, 1, kBwtMaths, "", "2024-11-12 08:00:00")}))));
    // The same object, not merely an equal card. The grade is then read through the held pointer
    // without a reload, so the reader must have worked on that very card.
    EXPECT_EQ(m_eleve->GetBulletin(), tenue);
    EXPECT_EQ(
        NotesTexte(
            tenue->GetPeriodes()->GetByNum(1)->GetMatieres()->GetByMatiereClasseId(kBwtMathsClasse)->COTE),
        NotesTexte(QStringLiteral("14")));
}

TEST_F(BulletinsWeb, CouncilCommentsGoToTheCouncilOfTheEnginesWindowAndCountOnce)
{
    // Today is taken from the engine's server time and not from the local clock, because the
    // council window is placed from it. Ten days ahead falls inside that window.
    const TDateTime aujourdhui = TDateTime::FromDate(m_moteur->HeureServeur().ToDate());
    // One council in the window with a follow-up already written, one from the
    // old fixed week, outside it.
    Sql(QStringLiteral(
            "INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, DATE_CONSEIL) "
            "VALUES (900001, :e, 2024, :d)"),
        {{QStringLiteral("e"), m_eleveId}, {QStringLiteral("d"), (aujourdhui + 10).ToDateTime()}});
    Sql(QStringLiteral(
            "INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, DATE_CONSEIL) "
            "VALUES (900002, :e, 2024, :d)"),
        {{QStringLiteral("e"), m_eleveId}, {QStringLiteral("d"), Dt("2018-03-20 10:00:00")}});
    // A follow-up exists for French and none for mathematics, so the test covers both an
    // observation replaced and one created.
    Sql(QStringLiteral(
            "INSERT INTO SUIVI_SCOLAIRE (SUIVI_SCOLAIRE_ID, CONSEIL_CLASSE_ID, MATIERE_ID, OBSERVATION) "
            "VALUES (900001, 900001, :m, 'Déjà dit')"),
        {{QStringLiteral("m"), kBwtFrancais}});
    // The first record has a council comment but neither grade nor date, which is accepted. The
    // last names an unknown pupil and has only a comment: it gives no row, whereas a grade for an
    // unknown pupil gives one of state 7.
    const QString chemin = Fichier(
        Xml("points", {Point(m_eleveId, 1, kBwtMaths, "", "", "", "", "Doit s&#233;rieusement r&#233;viser"),
                       Point(m_eleveId, 1, kBwtFrancais, "17", "2024-11-12 08:00:00", "", "", "Autre avis"),
                       Point(999999, 1, kBwtMaths, "", "", "", "", "Personne")}));
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    ASSERT_TRUE(LitPointsWeb(c, chemin));
    QStringList lues;
    for (const TLigneBulletinWeb &ligne : vu.Lignes)
        lues << Texte(ligne);
    const QString k = LibelleClasse(), n = NomEleve();
    EXPECT_EQ(NotesTexte(lues),
              NotesTexte(QStringList{
                  QStringLiteral("5|%1|%2|Mathématiques||||Doit sérieusement réviser").arg(k, n),
                  QStringLiteral("5|%1|%2|Français|17|||Autre avis").arg(k, n),
              }));
    // The comment and the grade of one record count once.
    EXPECT_EQ(c.NbCotesRecues, 2);
    // Bound to council 900001, so a comment written to the other council would not be found here.
    const auto observation = [](int matiere) {
        return FirstValue(
                   QStringLiteral("SELECT OBSERVATION FROM SUIVI_SCOLAIRE s JOIN CONSEIL_CLASSE c ON "
                                  "c.CONSEIL_CLASSE_ID = s.CONSEIL_CLASSE_ID WHERE c.CONSEIL_CLASSE_ID = "
                                  "900001 AND s.MATIERE_ID = %1")
                       .arg(matiere))
            .toString();
    };
    EXPECT_EQ(observation(kBwtMaths), QStringLiteral("Doit sérieusement réviser"));
    EXPECT_EQ(observation(kBwtFrancais), QStringLiteral("Autre avis"));
    // The council of 2018 belongs to the same pupil and year, so only its date can have kept it
    // out.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = 900002"))
            .toInt(),
        0);

    // Off: no council touched, the grade alone counted.
    Param(QStringLiteral("SYNCH_CDC"), QStringLiteral("0"));
    // The setting reaches the engine only through this reload. The record sent next holds nothing
    // but a council comment, so with the setting off it leaves no row and no count, and the former
    // observation stays.
    m_moteur->RechargeParametres();
    BwtVu vu2;
    TContexteBulletinsWeb c2 = Contexte(vu2);
    ASSERT_TRUE(
        LitPointsWeb(c2, Fichier(Xml("points", {Point(m_eleveId, 1, kBwtMaths, "", "", "", "", "Encore")}))));
    EXPECT_TRUE(vu2.Lignes.empty());
    EXPECT_EQ(c2.NbCotesRecues, 0);
    EXPECT_EQ(observation(kBwtMaths), QStringLiteral("Doit sérieusement réviser"));
}

// The first record fixes the period for the whole file, and records of another period are passed
// over. In the second case period 2 comes first, so "Deuxième" is written and "Premier" ignored
// although period 1 is empty too.
TEST_F(BulletinsWeb, CommentsOfTheFirstRecordsPeriodFillOnlyEmptyComments)
{
    const struct
    {
        const char *cas;
        const char *existant;
        QList<QStringList> recus;
        const char *periode1;
        const char *periode2;
    } cas[] = {
        {"empty filled",
         "",
         {Commentaire(m_eleveId, 1, "Bon trimestre"), Commentaire(m_eleveId, 2, "Autre")},
         "Bon trimestre",
         ""},
        {"other period first",
         "",
         {Commentaire(m_eleveId, 2, "Deuxième"), Commentaire(m_eleveId, 1, "Premier")},
         "",
         "Deuxième"},
        {"kept", "Déjà écrit", {Commentaire(m_eleveId, 1, "Nouveau")}, "Déjà écrit", "Déjà écrit"},
        {"blank skipped", "", {Commentaire(m_eleveId, 1, "   "), Commentaire(999999, 1, "Inconnu")}, "", ""},
    };
    for (const auto &k : cas) {
        // The starting text is put in all periods of all cards, which is why the case "kept"
        // expects it in both periods checked.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_PERIODE SET REMCOMPETTRANSVERS = :t"),
            {{QStringLiteral("t"), QString::fromUtf8(k.existant)}});
        Relit();
        BwtVu vu;
        TContexteBulletinsWeb c = Contexte(vu);
        const QString chemin = Fichier(Xml("commentaires", k.recus, "commentaire"));
        QString motif;
        ASSERT_TRUE(LitCommentairesWeb(c, chemin, &motif)) << k.cas << motif.toStdString();
        // The file is renamed once read, even when nothing in it was used: the last case has only
        // a blank comment and an unknown pupil.
        EXPECT_FALSE(QFile::exists(chemin)) << k.cas;
        Relit();
        EXPECT_EQ(NotesTexte(m_carte->GetPeriodes()->GetByNum(1)->GetCommentaireTitulaire()),
                  NotesTexte(QString::fromUtf8(k.periode1)))
            << k.cas;
        EXPECT_EQ(NotesTexte(m_carte->GetPeriodes()->GetByNum(2)->GetCommentaireTitulaire()),
                  NotesTexte(QString::fromUtf8(k.periode2)))
            << k.cas;
    }
}

TEST_F(BulletinsWeb, TheWholeOperationTakesInThenSendsAndStoresTheDateLast)
{
    // The platform serves one grade and one comment for our pupil, enough to follow each of them
    // to the card.
    PlateformeComplete(Xml("points", {Point(m_eleveId, 1, kBwtFrancais, "16", "2024-11-12 08:00:00")}),
                       Xml("commentaires", {Commentaire(m_eleveId, 1, "Bon trimestre")}, "commentaire"));
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    // The other pupils' cards made beforehand and dated long ago: made during
    // the run, their lines would be sent or not depending on the second the
    // server time is read in.
    CreeBulletinsChangementsClasse(c);
    // All cards but our pupil's are dated before the window, so the sending involves his class
    // alone and the number of files below is known.
    Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = :d WHERE BULLETINID <> :b"),
        {{QStringLiteral("d"), Dt("2024-08-01 00:00:00")}, {QStringLiteral("b"), m_carte->Id}});
    Relit();
    // Noted before the run, to show further down that the stored date is that of this exchange and
    // not the one written by SetUp.
    const TDateTime avant = m_moteur->HeureServeur();
    ASSERT_TRUE(OperationBulletins(c)) << NotesTexte(vu.Erreurs);
    EXPECT_TRUE(vu.Erreurs.isEmpty());
    // The second number is where the bar must stand at the end of the step. It rises to 100, and
    // only the connection starts again from zero.
    EXPECT_EQ(NotesTexte(vu.Etapes), NotesTexte(QStringList{
                                         QStringLiteral("Vérification du paramètrage Quio...|-1|0"),
                                         QStringLiteral("Vérification des changements de classe|10|0"),
                                         QStringLiteral("Connexion à Lumeval...|25|1"),
                                         QStringLiteral("Intégration des points dans Quio|50|0"),
                                         QStringLiteral("Validation des points|51|0"),
                                         QStringLiteral("Récupération des commentaires|61|0"),
                                         QStringLiteral("Intégration des commentaires|71|0"),
                                         QStringLiteral("Intégration des points sur la plateforme|100|0"),
                                     }));
    for (const char *etape :
         {"Création du fichier de commande 0/4", "Envoi du fichier de commande 1/4",
          "Exécution du fichier de commande 2/4", "Téléchargement du fichier de points 3/4", " 4/4"})
        EXPECT_TRUE(vu.Progressions.contains(QString::fromUtf8(etape))) << etape;
    // The command file first, then the points, the validation, the comments.
    const auto fichiers = Fichiers();
    ASSERT_FALSE(fichiers.empty());
    EXPECT_EQ(fichiers.front().second, FichierCommandePoints());
    // The import address appears twice, first for the command file and last for the points. The
    // validation comes only after the points file has been fetched, and the comments are requested
    // before their file is downloaded.
    EXPECT_EQ(NotesTexte(Appels()),
              NotesTexte(QStringList{QStringLiteral("/xml/import_url_handler.php"),
                                     QStringLiteral("/data/xml/points.xml"),
                                     QStringLiteral("/api/private/statut-synchro.php?action=ok"),
                                     QStringLiteral("/api/private/commentaire-titulaire.php"),
                                     QStringLiteral("/data/xml/commentaires.xml"),
                                     QStringLiteral("/xml/import_url_handler.php")}));
    for (const auto &r : m_plateforme->Journal())
        if (r.Chemin.startsWith("/api/private/"))
            EXPECT_EQ(r.Query.value(QStringLiteral("accesskey")), QStringLiteral("127"))
                << r.Cible.constData();
    // Only the pupil's class had changes: one points file after the command.
    ASSERT_EQ(int(fichiers.size()), 2);
    // The sent file must also satisfy the points schema: 0 is the result of xmllint when the
    // document is valid.
    EXPECT_TRUE(fichiers.back().first.endsWith(QLatin1String("fichier.xml.gz")));
    EXPECT_EQ(NotesXmllint(QStringLiteral("points.xsd"), fichiers.back().second).first, 0);
    // The grade changed since the last exchange; the one just received may
    // follow when saved within the second noted before the reading.
    const QStringList envoyees = CotesEnvoyees();
    // The bound is 09:50:00 on 10 November: the 15 written at 10:00:00 that day goes, the 13 of
    // September stays.
    EXPECT_TRUE(envoyees.contains(QStringLiteral("2:15"))) << NotesTexte(envoyees);
    EXPECT_FALSE(envoyees.contains(QStringLiteral("1:13"))) << NotesTexte(envoyees);
    EXPECT_EQ(c.NbCotesRecues, 1);
    EXPECT_EQ(c.NbCotesEnvoyees, int(envoyees.size()));
    Relit();
    EXPECT_EQ(NotesTexte(LigneCarte(1, kBwtFrancaisClasse)->COTE), NotesTexte(QStringLiteral("16")));
    EXPECT_EQ(NotesTexte(m_carte->GetPeriodes()->GetByNum(1)->GetCommentaireTitulaire()),
              NotesTexte(QStringLiteral("Bon trimestre")));
    bool ok = false;
    const TDateTime stockee =
        ParseParamDateTime(ValeurParam(QStringLiteral("SYNCH_PTS")).value_or(QString()), &ok);
    ASSERT_TRUE(ok);
    // These values count days, so 1.5 / 86400 is one and a half seconds. The parameter is stored
    // as text to the second, so it cannot equal the server time exactly.
    EXPECT_NEAR(stockee.Value(), c.DateServeur.Value(), 1.5 / 86400);
    EXPECT_GE(stockee.Value(), avant.Value() - 2.0 / 86400);
    // The date held in memory must follow the stored one, or a second exchange in the same session
    // would start from the old bound.
    EXPECT_NEAR(GlobalParams.SYNCH_PTS.Value(), c.DateServeur.Value(), 1.5 / 86400);
    // Both received files kept only under their dated names.
    const QStringList dossier = FichiersDossier();
    EXPECT_FALSE(dossier.contains(QStringLiteral("points.xml")));
    EXPECT_FALSE(dossier.contains(QStringLiteral("commentaires.xml")));
    EXPECT_EQ(dossier.filter(QRegularExpression(QStringLiteral("^points-.*\\.xml$"))).size(), 1);
    EXPECT_EQ(dossier.filter(QRegularExpression(QStringLiteral("^commentaires-.*\\.xml$"))).size(), 1);
}

TEST_F(BulletinsWeb, WithoutCommentsSettingTheOperationGoesStraightToSending)
{
    Param(QStringLiteral("SYNCH_COM"), QStringLiteral("0"));
    m_moteur->RechargeParametres();
    // The comments file is served all the same, so if it is not fetched the setting is the reason
    // and not a missing file.
    PlateformeComplete(Xml("points", {}),
                       Xml("commentaires", {Commentaire(m_eleveId, 1, "Bon trimestre")}, "commentaire"));
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    ASSERT_TRUE(OperationBulletins(c)) << NotesTexte(vu.Erreurs);
    EXPECT_FALSE(Appels().contains(QStringLiteral("/api/private/commentaire-titulaire.php")));
    EXPECT_FALSE(Appels().contains(QStringLiteral("/data/xml/commentaires.xml")));
    // Nothing was received here, so the exact list can be checked, unlike in the whole exchange,
    // where the grade just taken in may follow.
    EXPECT_EQ(CotesEnvoyees(), QStringList{QStringLiteral("2:15")});
    Relit();
    EXPECT_TRUE(m_carte->GetPeriodes()->GetByNum(1)->GetCommentaireTitulaire().isEmpty());
    // An empty points file: read at once, the list left empty.
    EXPECT_TRUE(vu.Lignes.empty());
    // The list is emptied once even when the file has no record, so rows of an earlier reading
    // would not remain on display.
    EXPECT_EQ(vu.Vidages, 1);
    EXPECT_TRUE(vu.Progressions.contains(QStringLiteral(" 1/1")));
}

TEST_F(BulletinsWeb, AFailingLaterStepLeavesSynchPtsAsItWas)
{
    const struct
    {
        const char *cas;
        QByteArray chemin;
        fakeplatform::Reponse reponse;
        // The expected message is that of the step that failed. The first and last cases answer
        // HTTP 200 with a bad status in the body, so the body must be read as well. The comments
        // request is made to fail by its HTTP status, because the body's status does not stop that
        // step.
        QString message;
    } cas[] = {
        {"validation refused",
         "/api/private/statut-synchro.php",
         {200, Statut(500)},
         MessageBulletinsWeb::Validation},
        {"comments request lost",
         "/api/private/commentaire-titulaire.php",
         {404, "<html>introuvable</html>"},
         MessageBulletinsWeb::RecuperationCommentaires},
        {"comments file damaged",
         "/data/xml/commentaires.xml",
         {200, "<commentaires record_count=\"1\"><c ideleve="},
         MessageBulletinsWeb::InjectionCommentaires},
        {"points file damaged",
         "/data/xml/points.xml",
         {200, "<points record_count=\"x\"/>"},
         MessageBulletinsWeb::InjectionPoints},
        {"points import refused",
         "/xml/import_url_handler.php",
         {200, Statut(403)},
         MessageBulletinsWeb::EnvoiPoints},
    };
    for (const auto &k : cas) {
        // Both files are served afresh before the failing answer is set, since two cases damage
        // one of these very paths. This also removes the damage of the case before; the three
        // handlers are restored at the end of the loop.
        PlateformeComplete(Xml("points", {}), Xml("commentaires", {}, "commentaire"));
        m_plateforme->Chemin(k.chemin, k.reponse);
        m_plateforme->EffaceJournal();
        BwtVu vu;
        TContexteBulletinsWeb c = Contexte(vu);
        EXPECT_FALSE(OperationBulletins(c)) << k.cas;
        ASSERT_FALSE(vu.Erreurs.isEmpty()) << k.cas;
        // Only the last error is compared, because a step may first report the platform's reply
        // and then its own message.
        EXPECT_TRUE(vu.Erreurs.last().startsWith(k.message)) << k.cas << " " << NotesTexte(vu.Erreurs);
        EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PTS")), QStringLiteral("2024-11-10 10:20:00")) << k.cas;
        m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(200)});
        m_plateforme->Chemin("/api/private/statut-synchro.php", {200, Statut(200)});
        m_plateforme->Chemin("/api/private/commentaire-titulaire.php", {200, Statut(200)});
    }
    // The refused import names its code and the platform's reply before the
    // step's own message.
    PlateformeComplete(Xml("points", {}), Xml("commentaires", {}, "commentaire"));
    // The command file goes through this same address and gets the same 403, yet the operation
    // carries on to the sending of the points. Only there does the refusal end it, which explains
    // the two errors expected.
    m_plateforme->Chemin("/xml/import_url_handler.php", {200, Statut(403)});
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    EXPECT_FALSE(OperationBulletins(c));
    ASSERT_EQ(vu.Erreurs.size(), 2);
    // The 200 is the HTTP code, while the refusal itself is the 403 inside the reply. The message
    // gives both, as the first alone would look like a success.
    EXPECT_TRUE(vu.Erreurs.first().contains(QStringLiteral("(Code Erreur : 200)"))) << NotesTexte(vu.Erreurs);
    EXPECT_TRUE(vu.Erreurs.first().contains(QStringLiteral("status_code = \"403\"")))
        << NotesTexte(vu.Erreurs);
}

TEST_F(BulletinsWeb, TheCommentsFileIsTakenWhateverThePlatformAnsweredToItsRequest)
{
    PlateformeComplete(Xml("points", {}),
                       Xml("commentaires", {Commentaire(m_eleveId, 1, "Bon trimestre")}, "commentaire"));
    // Status 500 in the body with a good HTTP answer. The same reply stops the validation step,
    // but here the comments file is fetched and used anyway.
    m_plateforme->Chemin("/api/private/commentaire-titulaire.php", {200, Statut(500)});
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    ASSERT_TRUE(OperationBulletins(c)) << NotesTexte(vu.Erreurs);
    Relit();
    EXPECT_EQ(NotesTexte(m_carte->GetPeriodes()->GetByNum(1)->GetCommentaireTitulaire()),
              NotesTexte(QStringLiteral("Bon trimestre")));
}

TEST_F(BulletinsWeb, WithoutTheApiSettingTheValidationSaysWhichSettingIsMissing)
{
    QSettings().remove(QStringLiteral("Deploiement/UrlApiPlateforme"));
    PlateformeComplete(Xml("points", {}), Xml("commentaires", {}, "commentaire"));
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    EXPECT_FALSE(OperationBulletins(c));
    // A single error: the steps before the validation do without this setting, and nothing is
    // attempted after it.
    ASSERT_EQ(vu.Erreurs.size(), 1);
    EXPECT_TRUE(vu.Erreurs.first().startsWith(MessageBulletinsWeb::Validation));
    EXPECT_TRUE(vu.Erreurs.first().contains(QStringLiteral("UrlApiPlateforme"))) << NotesTexte(vu.Erreurs);
}

TEST_F(BulletinsWeb, ChangedGradesGoClassByClassBetweenTheBounds)
{
    const struct
    {
        const char *cas;
        // BorneBassePointsWeb turns this text into the lower bound. "10:20:00" gives 09:50:00, so
        // only the 15 goes. An empty text gives the whole year: three periods of two subjects,
        // hence six lines, blank ones included. A date after both grades gives nothing.
        const char *synchPts;
        QStringList envoyees;
    } cas[] = {
        {"half an hour before the last exchange", "2024-11-10 10:20:00", {QStringLiteral("2:15")}},
        {"never exchanged: the whole year",
         "",
         {QStringLiteral("1:13"), QStringLiteral("1:"), QStringLiteral("2:15"), QStringLiteral("2:"),
          QStringLiteral("3:"), QStringLiteral("3:")}},
        {"nothing since", "2024-12-01 10:00:00", {}},
    };
    for (const auto &k : cas) {
        m_plateforme->EffaceJournal();
        BwtVu vu;
        TContexteBulletinsWeb c = Contexte(vu);
        ASSERT_TRUE(EnvoiePointsModifiesWeb(c, BorneBassePointsWeb(QString::fromLatin1(k.synchPts)),
                                            m_moteur->HeureServeur()))
            << k.cas << NotesTexte(vu.Erreurs);
        EXPECT_EQ(CotesEnvoyees(), k.envoyees) << k.cas;
        EXPECT_EQ(c.NbCotesEnvoyees, int(k.envoyees.size())) << k.cas;
        // Only a class with records sends a file; every class is reported.
        EXPECT_EQ(int(Fichiers().size()), k.envoyees.isEmpty() ? 0 : 1) << k.cas;
        // Messages ending with the number of classes are counted. Each class gives one, and a
        // class that sends a file gives two more, so the total is the number of classes, or that
        // number plus two.
        EXPECT_EQ(int(vu.Progressions.filter(QStringLiteral("/%1").arg(m_ecole->NbClasses())).size()),
                  m_ecole->NbClasses() + (k.envoyees.isEmpty() ? 0 : 2))
            << k.cas;
        Relit();
    }
    // With one class, the checks on files and messages above would not show that classes without
    // changes are passed over.
    ASSERT_GE(m_ecole->NbClasses(), 2);
    // The pupil is found by the lines of [lower + 1 s, upper); the lines sent
    // are those of [lower, upper].
    Ligne(1, kBwtFrancaisClasse, QStringLiteral("COTE = '11'"), Dt("2024-11-10 09:50:00"));
    m_plateforme->EffaceJournal();
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    // The lower bound is 09:50:00. The French line, dated exactly then, is too early for a search
    // that starts at 09:50:01, and the mathematics line of 10:00:00 is shut out by the upper
    // bound. The pupil is not found, so nothing goes.
    ASSERT_TRUE(EnvoiePointsModifiesWeb(c, BorneBassePointsWeb(QStringLiteral("2024-11-10 10:20:00")),
                                        TDateTime::FromDateTime(Dt("2024-11-10 10:00:00"))));
    EXPECT_TRUE(CotesEnvoyees().isEmpty());
    // One second more and the mathematics line finds the pupil. His lines are then chosen with
    // both bounds included, so the French 11 of 09:50:00 goes along with the 15.
    ASSERT_TRUE(EnvoiePointsModifiesWeb(c, BorneBassePointsWeb(QStringLiteral("2024-11-10 10:20:00")),
                                        TDateTime::FromDateTime(Dt("2024-11-10 10:00:01"))));
    EXPECT_EQ(CotesEnvoyees(), (QStringList{QStringLiteral("1:11"), QStringLiteral("2:15")}));
}

TEST_F(BulletinsWeb, SynchPtsWithoutItsRowIsReported)
{
    // Without a value the parameter's row is removed, which differs from an empty text in an
    // existing row.
    Param(QStringLiteral("SYNCH_PTS"), std::nullopt);
    m_moteur->RechargeParametres();
    PlateformeComplete(Xml("points", {}), Xml("commentaires", {}, "commentaire"));
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    EXPECT_FALSE(OperationBulletins(c));
    // The date is stored after the sending, so the grades have already gone when this error is
    // reported. The operation still returns false, and the missing row is not created.
    EXPECT_EQ(NotesTexte(vu.Erreurs), NotesTexte(MessageBulletinsWeb::DateSynchro));
    // No row: the whole year went.
    EXPECT_EQ(CotesEnvoyees(),
              (QStringList{QStringLiteral("1:13"), QStringLiteral("1:"), QStringLiteral("2:15"),
                           QStringLiteral("2:"), QStringLiteral("3:"), QStringLiteral("3:")}));
    EXPECT_FALSE(ValeurParam(QStringLiteral("SYNCH_PTS")).has_value());
}

TEST_F(BulletinsWeb, AChosenPointsFileIsTakenInWithoutTheExchange)
{
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    // The record is the one used for the whole exchange and is taken the same way, but an
    // information closes the import and the platform is never called.
    EXPECT_TRUE(ImporteFichierPointsWeb(
        c, Fichier(Xml("points", {Point(m_eleveId, 1, kBwtFrancais, "16", "2024-11-12 08:00:00")}))));
    EXPECT_EQ(vu.Informations, QStringList{QStringLiteral("L'opération est terminée")});
    EXPECT_TRUE(m_plateforme->Journal().empty());
    Relit();
    EXPECT_EQ(NotesTexte(LigneCarte(1, kBwtFrancaisClasse)->COTE), NotesTexte(QStringLiteral("16")));

    BwtVu vu2;
    TContexteBulletinsWeb c2 = Contexte(vu2);
    // A file that cannot be opened gives one error, with the step's message followed by the file's
    // name, and no closing information.
    EXPECT_FALSE(ImporteFichierPointsWeb(c2, m_dossier.filePath(QStringLiteral("absent.xml"))));
    ASSERT_EQ(vu2.Erreurs.size(), 1);
    EXPECT_TRUE(vu2.Erreurs.first().startsWith(MessageBulletinsWeb::InjectionPoints));
    EXPECT_TRUE(vu2.Erreurs.first().contains(QStringLiteral("absent.xml")));
    EXPECT_TRUE(vu2.Informations.isEmpty());
}

TEST_F(BulletinsWeb, WithoutTheReportCardRightNothingIsWritten)
{
    // The user is a global shared by all tests, so it is copied here and put back before the
    // checks. The rights set below allow changes in general but cover a single module, which is
    // not enough to write report cards.
    const TUser avant = CurrentUser;
    CurrentUser.SessionOuverte = true;
    CurrentUser.DroitModification = true;
    CurrentUser.Autorisation = qint64(1) << ModuleDroit::Lumeval;
    const QString etat = Etat();
    BwtVu vu;
    TContexteBulletinsWeb c = Contexte(vu);
    const QString chemin =
        Fichier(Xml("points", {Point(m_eleveId, 1, kBwtFrancais, "16", "2024-11-12 08:00:00")}));
    // The reader called directly throws the refusal. The whole operation, called next, catches it,
    // hands its text to the error callback and returns false.
    EXPECT_THROW(LitPointsWeb(c, chemin), EDroitRefuse);
    EXPECT_FALSE(OperationBulletins(c));
    CurrentUser = avant;
    EXPECT_EQ(NotesTexte(vu.Erreurs), NotesTexte(kRefusDroit));
    EXPECT_TRUE(m_plateforme->Journal().empty());
    EXPECT_EQ(Etat(), etat);
    // The refusal comes before the file is used: it keeps its name and can be read later by
    // someone who has the right.
    EXPECT_TRUE(QFile::exists(chemin));
}

// ------------------------------------------------------------ damaged files

class BulletinsWebEndommages : public BulletinsWeb
{
protected:
    // Each case from the same cards: the lines blank and old.
    void Remet()
    {
        // Dates before those of the test files let every valid grade be taken, and blank values
        // make any write visible in Etat. Without this, a case would start from the grades left by
        // the one before.
        Sql(QStringLiteral(
                "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '', COTE_COMPORTEMENT = '', REMARQUE1 = '', "
                "DATE_MODIF = :d"),
            {{QStringLiteral("d"), Dt("2024-08-01 00:00:00")}});
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_PERIODE SET REMCOMPETTRANSVERS = ''"));
        Relit();
    }
    // Read or refused with a reason; refused: nothing moved.
    void Verifie(const QByteArray &contenu, bool commentaires, const std::string &cas)
    {
        // The cards are reset before the snapshot is taken, so the comparison at the end covers
        // this one reading.
        Remet();
        const QString avant = Etat();
        BwtVu vu;
        TContexteBulletinsWeb c = Contexte(vu);
        QString motif;
        const QString chemin = Fichier(contenu);
        // The reader must refuse by returning false with a reason. An exception of any kind fails
        // the test, and the case is then counted neither as read nor as refused.
        bool lu = false;
        try {
            lu = commentaires ? LitCommentairesWeb(c, chemin, &motif) : LitPointsWeb(c, chemin, &motif);
        } catch (const std::exception &x) {
            ADD_FAILURE() << cas << ": " << x.what();
            return;
        } catch (...) {
            ADD_FAILURE() << cas << ": exception";
            return;
        }
        // A damaged file may still be readable, and what was taken from it is not examined here:
        // callers that know the expected outcome compare the counters.
        if (lu) {
            ++m_lus;
            return;
        }
        ++m_refuses;
        EXPECT_FALSE(motif.trimmed().isEmpty()) << cas;
        // Refused means refused whole. A fault in the third record must leave the first two
        // unwritten, so the file has to be checked to its end before the first write.
        EXPECT_EQ(Etat(), avant) << cas;
        EXPECT_TRUE(vu.Lignes.empty()) << cas;
        // The file is renamed only when it has been read, so a refused one stays in place under
        // its own name.
        EXPECT_TRUE(QFile::exists(chemin)) << cas;
    }
    QByteArray PointsSains() const
    {
        // The cases below damage this text by replacing pieces of it, so those pieces must stay
        // unique. The seconds 00, 01 and 02 let a case spoil the date of one chosen record. The
        // records also bring a behaviour grade, an escaped remark and a council comment.
        return Xml("points",
                   {Point(m_eleveId, 1, kBwtMaths, "14", "2024-11-12 08:00:00", "7", "Bien &amp; plus"),
                    Point(m_eleveId, 2, kBwtFrancais, "12", "2024-11-12 08:00:01"),
                    Point(m_eleveId, 3, kBwtMaths, "9", "2024-11-12 08:00:02", "", "", "Avis")});
    }
    QByteArray CommentairesSains() const
    {
        // One record for each of two periods, with an escaped character in the first, so that
        // damage can also fall inside an entity.
        return Xml("commentaires",
                   {Commentaire(m_eleveId, 1, "Bon &amp; sérieux"), Commentaire(m_eleveId, 2, "Autre")},
                   "commentaire");
    }
    // Both counters add up over a whole test. A single case is judged by whether m_refuses has
    // grown during it.
    int m_lus = 0;
    int m_refuses = 0;
};

TEST_F(BulletinsWebEndommages, HostileFilesAreReadOrRefusedWholeNeverHalfWritten)
{
    const QByteArray sains = PointsSains();
    const QByteArray dates = sains;
    const struct
    {
        const char *cas;
        QByteArray contenu;
        // The announced count must be a number that is not negative but need not match the
        // records: 99999 or 1 for three records is still read. A pupil of -5 is a valid number
        // that matches nobody, so it is read as unknown, whereas "x" before the number refuses the
        // file. The cut 30 bytes from the end falls in the third record, after two complete ones,
        // and still refuses everything.
        bool refuse;
    } cas[] = {
        {"empty", "", true},
        {"no root", "<?xml version=\"1.0\"?>", true},
        {"cut in the last record", sains.left(sains.size() - 30), true},
        {"cut in the first record", sains.left(sains.indexOf("periode")), true},
        {"no count", QByteArray(sains).replace("record_count=\"3\"", ""), true},
        {"count not a number", QByteArray(sains).replace("record_count=\"3\"", "record_count=\"trois\""),
         true},
        {"negative count", QByteArray(sains).replace("record_count=\"3\"", "record_count=\"-1\""), true},
        {"count too high", QByteArray(sains).replace("record_count=\"3\"", "record_count=\"99999\""), false},
        {"count too low", QByteArray(sains).replace("record_count=\"3\"", "record_count=\"1\""), false},
        {"pupil not a number", QByteArray(sains).replace("eleve=\"", "eleve=\"x"), true},
        {"period beyond int", QByteArray(sains).replace("periode=\"2\"", "periode=\"99999999999\""), true},
        {"subject empty", QByteArray(sains).replace("matiere=\"9402\"", "matiere=\"\""), true},
        {"date out of range", QByteArray(dates).replace("2024-11-12 08:00:01", "2024-13-45 99:99:99"), true},
        {"date cut", QByteArray(dates).replace("2024-11-12 08:00:02", "2024-11"), true},
        {"date missing on a grade", QByteArray(dates).replace("d_cote=\"2024-11-12 08:00:01\"", ""), true},
        {"huge remark", QByteArray(sains).replace("Bien &amp; plus", QByteArray(200000, 'r')), false},
        {"unknown entity", QByteArray(sains).replace("&amp;", "&zz;"), true},
        {"control character", QByteArray(sains).replace("Bien", "Bi\x01n"), true},
        {"negative pupil",
         QByteArray(sains).replace(QByteArray("eleve=\"" + QByteArray::number(m_eleveId) + "\""),
                                   QByteArray("eleve=\"-5\"")),
         false},
    };
    for (const auto &k : cas) {
        // Verifie returns nothing, so the counter noted before the call tells which way the case
        // went.
        const int refusesAvant = m_refuses;
        Verifie(k.contenu, false, k.cas);
        EXPECT_EQ(m_refuses > refusesAvant, k.refuse) << k.cas;
    }
    const QByteArray commentaires = CommentairesSains();
    // Comments follow the same rules: a cut file, a bad pupil number or a missing period refuses
    // the whole, while a count of 0 with two records present is still read.
    for (const auto &[nom, contenu, refuse] : std::vector<std::tuple<const char *, QByteArray, bool>>{
             {"comments cut", commentaires.left(commentaires.size() / 2), true},
             {"comments pupil not a number", QByteArray(commentaires).replace("ideleve=\"", "ideleve=\"?"),
              true},
             {"comments period missing", QByteArray(commentaires).replace("periode=\"1\"", ""), true},
             {"comments count zero",
              QByteArray(commentaires).replace("record_count=\"2\"", "record_count=\"0\""), false}}) {
        const int refusesAvant = m_refuses;
        Verifie(contenu, true, nom);
        EXPECT_EQ(m_refuses > refusesAvant, refuse) << nom;
    }
}

TEST_F(BulletinsWebEndommages, RandomByteDamageNeverCrashesNorHalfWrites)
{
    // The fixed seed gives the same sequence at each run, so the case number in a failure message
    // is enough to find the damage again.
    std::mt19937 hasard(149);
    const QByteArray points = PointsSains(), commentaires = CommentairesSains();
    for (int i = 0; i < 120; ++i) {
        // One case in three damages the comments file, so 40 of the 120 go to its reader and 80 to
        // the points reader.
        const bool estCommentaire = i % 3 == 2;
        QByteArray contenu = estCommentaire ? commentaires : points;
        // From one to six damages are piled up on the same text, each one changing, removing or
        // inserting bytes.
        const int degats = 1 + int(hasard() % 6);
        for (int d = 0; d < degats; ++d) {
            // The size is read again at each turn because the text grows or shrinks. Six removals
            // of at most eight bytes take 48 away, far less than the shortest text, so the
            // division is never by zero.
            const int position = int(hasard() % unsigned(contenu.size()));
            switch (hasard() % 3) {
            case 0:
                contenu[position] = char(hasard() % 256);
                break;
            case 1:
                contenu.remove(position, 1 + int(hasard() % 8));
                break;
            default:
                contenu.insert(position, char(hasard() % 256));
                break;
            }
        }
        Verifie(contenu, estCommentaire, "random case " + std::to_string(i));
    }
    // The damage is real: some files are refused, some still read.
    EXPECT_GT(m_refuses, 10);
    EXPECT_GT(m_lus, 0);
}

} // namespace
