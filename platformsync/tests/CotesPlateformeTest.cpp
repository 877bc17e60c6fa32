// The grade exchange with the platform on a pupil's card of three periods:
// received grades kept or written by the newer side, refused values, the
// class-council comments, the result list; the changed lines sent class by
// class with the elements of the card's model; the general comments both
// ways; the module results completed.

#include "platformsync/tests/CotesPlateformeFixture.h"

#include "core/ParamValues.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/CotesPlateforme.h"
#include "platformsync/FichierPlateforme.h"

#include <QDirIterator>

namespace {

using fakeplatform::Statut;
using notesplateforme::NotesElement;
using notesplateforme::NotesEnregistrement;
using notesplateforme::NotesNombreDonnees;
using notesplateforme::NotesTexte;
using notesplateforme::NotesXmllint;
using synchrotest::Param;
using synchrotest::ValeurParam;

constexpr int kCotesAnnee = 2024;
constexpr int kCotesMaths = 9201;
constexpr int kCotesFrancais = 9202;
// Known to the school but not given to the class in SetUp, so a grade for it must be refused.
constexpr int kCotesGym = 9203;
// Class subjects numbered apart from their subjects.
constexpr int kCotesMathsClasse = 5201;
constexpr int kCotesFrancaisClasse = 5202;

// Keeps one pupil's card, made from a chosen model, beside the files that the platform would send.
// Tests set stored lines and their dates by SQL, run an exchange, then call Relit to see what
// reached the database. m_eleve and m_carte point into m_ecole, so code that replaces the school
// or releases the cards must set them again.
class CotesPlateforme : public notesplateforme::NotesFixture
{
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        m_ecoleFixture = BuildSchoolFixture({.students = 4, .year = kCotesAnnee});
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        Param(QStringLiteral("SYNCH_CDC"), QStringLiteral("1"));
        const BulletinsBuilder::EleveGrille premier = BulletinsBuilder::PremierEleveGeneral(kCotesAnnee);
        m_eleveId = premier.eleveId;
        m_classe = premier.classe;
        m_grille = premier.grille;
        BulletinsBuilder::InsereMatiere({kCotesMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatiere({kCotesFrancais, QStringLiteral("Français"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatiere({kCotesGym, QStringLiteral("Éducation physique"), 0, 0, {}, {}});
        BulletinsBuilder::InsereMatieresClasse(m_classe, m_grille, kCotesAnnee,
                             {{kCotesMathsClasse, kCotesMaths, 1, 0, 0, 0, false},
                              {kCotesFrancaisClasse, kCotesFrancais, 2, 1, 0, 0, false}});
        // The model number is 320 plus the type, which gives 320, 331, 332 and 333.
        for (const int type : {0, 11, 12, 13})
            BulletinsBuilder::InsereModele({320 + type, QStringLiteral("Modèle %1").arg(type), type,
                                            BulletinsBuilder::TroisPeriodes(kCotesAnnee), {}, false, false, {}});
        // Behaviour graded by appreciation.
        QList<BulletinsBuilder::PeriodeModele> appreciations = BulletinsBuilder::TroisPeriodes(kCotesAnnee);
        for (BulletinsBuilder::PeriodeModele &p : appreciations)
            p.typeComportement = 2;
        // Same type as model 331, but with behaviour type 2 in its three periods, so that the two
        // differ in that setting.
        BulletinsBuilder::InsereModele({351, QStringLiteral("Modèle 11 appréciations"), 11, appreciations, {}, false,
                                        false, {}});
        // The parameters above were written after the base SetUp made the engine, which has to
        // read them again.
        m_moteur->RechargeParametres();
        Carte(320);
    }
    void TearDown() override
    {
        // Both pointers lead into the school, so they are cleared before it is destroyed; the
        // school in turn goes before the base takes down what it set up.
        m_carte = nullptr;
        m_eleve = nullptr;
        m_ecole.reset();
        NotesFixture::TearDown();
    }

    // The pupil's card made again from a model, the year read again.
    void Carte(int modele)
    {
        // Lines go before periods and periods before cards, so that no row outlives the one it
        // belongs to. The class definitions go too, since the new model replaces them.
        for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE", "BULLETIN_ELEVE",
                                  "BULLETIN_CLASSE_PERIODE", "BULLETIN_CLASSE"})
            Sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        m_carte = nullptr;
        m_eleve = nullptr;
        m_ecole.reset();
        // A new school object is needed because the old one may still hold the cards and
        // definitions just deleted.
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), kCotesAnnee, QString(), false, TDateTime(),
                                           std::nullopt, false);
        m_eleve = m_ecole->GetEleveById(m_eleveId);
        TClassesBulletins *definitions = m_ecole->GetClassesBulletins();
        // The class definition takes its settings from the model and is saved before the pupil's
        // card is made.
        definitions->CreeDepuisModele(m_classe, m_grille, m_ecole->GetModelesBulletins()->FindById(modele));
        ASSERT_TRUE(definitions->Save());
        m_carte = m_eleve->CreeBulletin();
        ASSERT_NE(m_carte, nullptr);
    }
    // A line's stored columns set directly, the card read again after.
    void Ligne(int periode, int matiereClasse, const QString &colonnes, const QDateTime &modif)
    {
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET %1 DATE_MODIF = :d WHERE BULLETINID = :b AND "
                           "PERIODE_NUM = :p AND MATIEREID = :m")
                .arg(colonnes.isEmpty() ? QString() : colonnes + QLatin1Char(',')),
            {{QStringLiteral("d"), modif},
             {QStringLiteral("b"), m_carte->Id},
             {QStringLiteral("p"), periode},
             {QStringLiteral("m"), matiereClasse}});
        Relit();
    }
    // Every line of the year dated before any window, so that only what a
    // test changes moves.
    void LignesAnciennes()
    {
        // There is no WHERE, so this must come before the calls to Ligne, whose dates it would
        // overwrite.
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = :d"),
            {{QStringLiteral("d"), Dt("2024-08-01 00:00:00")}});
        Relit();
    }
    void Relit()
    {
        // Releasing the cards forces a read from the database. A line obtained earlier through
        // LigneCarte must be fetched again afterwards.
        m_eleve->ReleaseBulletins();
        m_carte = m_eleve->GetBulletin();
    }
    // The period and the class subject must exist on the card; the chain does not check for a
    // missing one.
    TBulletinEleveMatiere *LigneCarte(int periode, int matiereClasse)
    {
        return m_carte->GetPeriodes()->GetByNum(periode)->GetMatieres()->GetByMatiereClasseId(matiereClasse);
    }
    // Writes one point element per record. Values go in as they are, so callers escape them:
    // "C&amp;apos;est bien" in the file reaches an XML reader as "C&apos;est bien", still encoded
    // once.
    QString FichierPoints(const QList<QStringList> &enregistrements)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<points record_count=\"" +
                         QByteArray::number(enregistrements.size()) + "\">\n";
        for (const QStringList &e : enregistrements) {
            xml += "<point";
            for (const QString &a : e) {
                // Splits at the first equals sign, so a value may contain others.
                const qsizetype egal = a.indexOf(QLatin1Char('='));
                xml += " " + a.left(egal).toUtf8() + "=\"" + a.mid(egal + 1).toUtf8() + "\"";
            }
            xml += "/>\n";
        }
        xml += "</points>\n";
        // The counter gives each file its own name, points-1.xml and then points-2.xml, so one
        // test can hold several.
        const QString chemin = m_dossier.filePath(QStringLiteral("points-%1.xml").arg(++m_fichiers));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        // The QFile is closed when it goes out of scope, so the caller finds the whole content on
        // disk.
        return chemin;
    }
    // Builds the attributes of one received record. matiere is the subject number, such as 9201,
    // unlike Ligne, which takes the class subject. Texts left out are still sent, as empty
    // attributes; conseil travels as cmt_cdc and is given before coteMax.
    static QStringList Recu(int eleve, int periode, int matiere, const char *cote, const char *date,
                            const char *comport = "", const char *rem = "", const char *conseil = "",
                            const char *coteMax = "")
    {
        return {QStringLiteral("eleve=%1").arg(eleve),
                QStringLiteral("periode=%1").arg(periode),
                QStringLiteral("matiere=%1").arg(matiere),
                QStringLiteral("cote=") + QString::fromUtf8(cote),
                QStringLiteral("comport=") + QString::fromUtf8(comport),
                QStringLiteral("rem=") + QString::fromUtf8(rem),
                QStringLiteral("d_cote=") + QString::fromLatin1(date),
                QStringLiteral("cote_max=") + QString::fromUtf8(coteMax),
                QStringLiteral("cmt_cdc=") + QString::fromUtf8(conseil)};
    }
    // Counts the whole table, so it gives the refusals of one test only when that test starts from
    // an empty table.
    int Rejets() const { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_REJET")).toInt(); }
    QString NomEleve() const { return m_eleve->GetNomPrenom(); }
    QString LibelleClasse() const { return m_eleve->Classe->GetLibelle(); }
    // A pupil of the school other than the card's, without any card.
    int AutreEleve() const
    {
        // An id of the fixture may have no pupil in the school as read, hence the lookup. 0 means
        // that none was found, which callers must check.
        for (const int id : m_ecoleFixture.studentIds)
            if (id != m_eleveId && m_ecole->GetEleveById(id))
                return id;
        return 0;
    }

    SchoolFixtureResult m_ecoleFixture;
    // Owns the objects that m_eleve and m_carte point to.
    std::unique_ptr<TEcole> m_ecole;
    TEleve *m_eleve = nullptr;
    TBulletinEleve *m_carte = nullptr;
    int m_eleveId = 0;
    QString m_classe, m_grille;
    QTemporaryDir m_dossier;
    // Number of the last file written by FichierPoints.
    int m_fichiers = 0;
};

TEST_F(CotesPlateforme, ReceivedGradesWrittenKeptOrRefusedLineByLine)
{
    LignesAnciennes();
    // These two lines get a local grade dated 10 November at 10:00:00, to meet one record of the
    // same second and one from the day before.
    Ligne(2, kCotesMathsClasse, QStringLiteral("COTE = '11'"), Dt("2024-11-10 10:00:00"));
    Ligne(1, kCotesFrancaisClasse, QStringLiteral("COTE = '9'"), Dt("2024-11-10 10:00:00"));
    const int autre = AutreEleve();
    ASSERT_NE(autre, 0);
    // The first record is newer than its line and is written. The second has exactly the stored
    // date, and on a tie the local grade stays; the third is older. Then come five refusals: an
    // unreadable grade, an unknown pupil, unknown subject 7777, a subject the class does not have
    // and a pupil without a card. The last record has a remark without a grade and is still
    // accepted.
    const QString chemin = FichierPoints({
        Recu(m_eleveId, 1, kCotesMaths, "12.5", "2024-11-10 10:00:01", "8", "C&amp;apos;est bien", "", "tb"),
        Recu(m_eleveId, 2, kCotesMaths, "15", "2024-11-10 10:00:00"),
        Recu(m_eleveId, 1, kCotesFrancais, "16", "2024-11-09 18:00:00"),
        Recu(m_eleveId, 2, kCotesFrancais, "abc", "2024-11-12 08:00:00", "7", "Trop tard"),
        Recu(999999, 1, kCotesMaths, "10", "2024-11-12 08:00:00"),
        Recu(m_eleveId, 1, 7777, "10", "2024-11-12 08:00:00"),
        Recu(m_eleveId, 1, kCotesGym, "10", "2024-11-12 08:00:00"),
        Recu(autre, 1, kCotesMaths, "10", "2024-11-12 08:00:00"),
        Recu(m_eleveId, 3, kCotesMaths, "", "2024-11-12 08:00:00", "", "Absent"),
    });
    QStringList resultats;
    ASSERT_TRUE(IntegrePointsFichier(*m_moteur, *m_ecole, chemin, resultats));

    const QString classe = LibelleClasse(), nom = NomEleve();
    // A result line has nine fields joined by bars: class, pupil, subject, period, grade,
    // behaviour, remark, council comment (empty here) and status. Status 1 is written, 2 is kept
    // as it was and 3 is refused.
    const auto ligne = [&](const QString &c, const QString &n, const char *sujet, int periode, const char *cote,
                           const char *comport, const QString &rem, const char *statut) {
        return QStringList{c, n, QString::fromUtf8(sujet), QString::number(periode), QString::fromUtf8(cote),
                           QString::fromUtf8(comport), rem, QString(), QString::fromLatin1(statut)}
            .join(QLatin1Char('|'));
    };
    const QString autreNom = m_ecole->GetEleveById(autre)->GetNomPrenom();
    const QString autreClasse = m_ecole->GetEleveById(autre)->Classe->GetLibelle();
    EXPECT_EQ(NotesTexte(resultats),
              NotesTexte(QStringList{
                  ligne(classe, nom, "Mathématiques", 1, "12.5", "8", QStringLiteral("C&apos;est bien"), "1"),
                  ligne(classe, nom, "Mathématiques", 2, "15", "", {}, "2"),
                  ligne(classe, nom, "Français", 1, "16", "", {}, "2"),
                  ligne(classe, nom, "Français", 2, "abc", "7", QStringLiteral("Trop tard"), "3"),
                  ligne({}, QStringLiteral("999999"), "Mathématiques", 1, "10", "", QStringLiteral("Eleve Inconnu"), "3"),
                  ligne(classe, nom, "Matiere non attribuée : Matière inconnue (7777)", 1, "10", "", {}, "3"),
                  ligne(classe, nom, "Matiere non attribuée : Éducation physique", 1, "10", "", {}, "3"),
                  ligne(autreClasse, autreNom, "Mathématiques", 1, "10", "",
                        QStringLiteral("Impossible de traiter le bulletin de ") + autreNom + QStringLiteral(" : ") +
                            autreClasse,
                        "3"),
                  ligne(classe, nom, "Mathématiques", 3, "", "", QStringLiteral("Absent"), "1"),
              }));
    Relit();
    // The stored form differs from the received one: 12.5 takes a decimal comma and tb becomes TB.
    // The remark is decoded once more, so the card holds an apostrophe where the result line still
    // shows its entity.
    EXPECT_EQ(NotesTexte(LigneCarte(1, kCotesMathsClasse)->COTE), NotesTexte(QStringLiteral("12,5")));
    EXPECT_EQ(NotesTexte(LigneCarte(1, kCotesMathsClasse)->COTE_COMPORTEMENT), NotesTexte(QStringLiteral("8")));
    EXPECT_EQ(NotesTexte(LigneCarte(1, kCotesMathsClasse)->COTE_AT), NotesTexte(QStringLiteral("TB")));
    EXPECT_EQ(NotesTexte(LigneCarte(1, kCotesMathsClasse)->GetRemarques()), NotesTexte(QStringLiteral("C'est bien")));
    // The two local grades survive although the platform sent 15 and 16.
    EXPECT_EQ(NotesTexte(LigneCarte(2, kCotesMathsClasse)->COTE), NotesTexte(QStringLiteral("11")));
    EXPECT_EQ(NotesTexte(LigneCarte(1, kCotesFrancaisClasse)->COTE), NotesTexte(QStringLiteral("9")));
    // The refused grade left the whole line as it was, its remark included.
    EXPECT_EQ(NotesTexte(LigneCarte(2, kCotesFrancaisClasse)->COTE), NotesTexte(QString()));
    EXPECT_EQ(NotesTexte(LigneCarte(2, kCotesFrancaisClasse)->GetRemarques()), NotesTexte(QString()));
    EXPECT_EQ(NotesTexte(LigneCarte(2, kCotesFrancaisClasse)->COTE_COMPORTEMENT), NotesTexte(QString()));
    EXPECT_EQ(NotesTexte(LigneCarte(3, kCotesMathsClasse)->GetRemarques()), NotesTexte(QStringLiteral("Absent")));
    // One row for each result of status 3; the two records with status 2 are not rejections.
    EXPECT_EQ(Rejets(), 5);
    // The list is kept in the work folder under its archived name.
    QDirIterator it(m_moteur->GetDossierSynchro());
    QStringList archives;
    while (it.hasNext())
        if (const QString n = QFileInfo(it.next()).fileName(); n.startsWith(QLatin1String("log_fichier_point_web-")))
            archives << n;
    // One integration leaves exactly one archived list.
    ASSERT_EQ(archives.size(), 1);
}

TEST_F(CotesPlateforme, BehaviourGoesToTheThirdGradeOnTheModelsThatHaveOne)
{
    const struct
    {
        int modele;
        const char *recu;
        // Value expected in the third grade; the one after it is expected in the behaviour column.
        // Models 320 and 333 fill the behaviour, 331 and 332 the third grade, where a received b
        // is stored as B.
        const char *cote3;
        const char *comportement;
    } cas[] = {{320, "7", "", "7"}, {331, "7", "7", ""}, {332, "b", "B", ""}, {333, "7", "", "7"}};
    for (const auto &c : cas) {
        // A fresh card per model, so that a value written in one round cannot satisfy the checks
        // of the next.
        Carte(c.modele);
        // Needed for the record of 12 November to be newer than the line and so be written.
        LignesAnciennes();
        QStringList resultats;
        ASSERT_TRUE(IntegrePointsFichier(
            *m_moteur, *m_ecole, FichierPoints({Recu(m_eleveId, 1, kCotesMaths, "14", "2024-11-12 08:00:00", c.recu)}),
            resultats));
        Relit();
        EXPECT_EQ(NotesTexte(LigneCarte(1, kCotesMathsClasse)->COTE_3), NotesTexte(QString::fromLatin1(c.cote3))) << c.modele;
        EXPECT_EQ(NotesTexte(LigneCarte(1, kCotesMathsClasse)->COTE_COMPORTEMENT), NotesTexte(QString::fromLatin1(c.comportement)))
            << c.modele;
    }
}

TEST_F(CotesPlateforme, CouncilCommentGoesOnlyIntoAnEmptyFollowUp)
{
    // Midnight of the day on the engine's own clock. The council is placed ten days later, so it
    // lies ahead whenever the test runs.
    const TDateTime aujourdhui = TDateTime::FromDate(m_moteur->HeureServeur().ToDate());
    Sql(QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, DATE_CONSEIL) "
                       "VALUES (900001, :e, 2024, :d)"),
        {{QStringLiteral("e"), m_eleveId}, {QStringLiteral("d"), (aujourdhui + 10).ToDateTime()}});
    // French already has a remark for this council, while mathematics has no follow-up row at all.
    Sql(QStringLiteral("INSERT INTO SUIVI_SCOLAIRE (SUIVI_SCOLAIRE_ID, CONSEIL_CLASSE_ID, MATIERE_ID, OBSERVATION) "
                       "VALUES (900001, 900001, :m, 'Déjà dit')"),
        {{QStringLiteral("m"), kCotesFrancais}});
    QStringList resultats;
    ASSERT_TRUE(IntegrePointsFichier(
        *m_moteur, *m_ecole,
        FichierPoints({Recu(m_eleveId, 1, kCotesMaths, "", "2024-11-12 08:00:00", "", "", "Doit s&#233;rieusement r&#233;viser"),
                       Recu(m_eleveId, 1, kCotesFrancais, "", "2024-11-12 08:00:00", "", "", "Autre avis")}),
        resultats));

    // One line is expected for two records: the French comment is dropped without a result line.
    // The council comment is the eighth field, with its numeric entities decoded.
    const QString attendue = QStringList{LibelleClasse(), NomEleve(), QStringLiteral("Mathématiques"),
                                         QStringLiteral("1"), QString(), QString(), QString(),
                                         QStringLiteral("Doit sérieusement réviser"), QStringLiteral("1")}
                                 .join(QLatin1Char('|'));
    EXPECT_EQ(NotesTexte(resultats), NotesTexte(attendue));
    // No row existed for mathematics, so finding the text proves that the follow-up was created.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT OBSERVATION FROM SUIVI_SCOLAIRE WHERE MATIERE_ID = %1").arg(kCotesMaths))
                  .toString(),
              QStringLiteral("Doit sérieusement réviser"));
    // The remark already present is neither replaced nor added to.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT OBSERVATION FROM SUIVI_SCOLAIRE WHERE MATIERE_ID = %1").arg(kCotesFrancais))
                  .toString(),
              QStringLiteral("Déjà dit"));
    // Nothing of the card moved.
    Relit();
    EXPECT_EQ(NotesTexte(LigneCarte(1, kCotesMathsClasse)->COTE), NotesTexte(QString()));
}

TEST_F(CotesPlateforme, SentLinesCarryTheElementsOfTheirModel)
{
    // Two elements that several models share, named to keep the table below readable.
    const QString pp = QStringLiteral("type_cote=0"), d = QStringLiteral("max_cote=20");
    const struct
    {
        int modele;
        int matiere;
        QStringList elements; // between cote and remarques
    } cas[] = {
        {320, kCotesMathsClasse,
         {pp, QStringLiteral("comportement=7"), QStringLiteral("type_comportement=0"), d,
          QStringLiteral("max_cote_comportement=10")}},
        {331, kCotesMathsClasse,
         {pp, d, QStringLiteral("comportement=B"), QStringLiteral("type_comportement=0"),
          QStringLiteral("max_cote_comportement=20")}},
        {351, kCotesMathsClasse,
         {pp, d, QStringLiteral("comportement=B"), QStringLiteral("type_comportement=2"),
          QStringLiteral("max_cote_comportement=TB")}},
        {332, kCotesMathsClasse,
         {QStringLiteral("max_cote=TB"), QStringLiteral("max_cote=0"), QStringLiteral("comportement=B"),
          QStringLiteral("type_comportement=1"), QStringLiteral("max_cote_comportement=TB"), pp, d,
          QStringLiteral("comportement=B"), QStringLiteral("type_comportement=0"),
          QStringLiteral("max_cote_comportement=20")}},
        {332, kCotesFrancaisClasse,
         {QStringLiteral("max_cote=TB"), QStringLiteral("max_cote=0"), QStringLiteral("comportement=B"),
          QStringLiteral("type_comportement=1"), QStringLiteral("max_cote_comportement=TB")}},
        {333, kCotesMathsClasse,
         {QStringLiteral("type_cote="), QStringLiteral("comportement=7"), QStringLiteral("type_comportement="),
          QStringLiteral("max_cote=18"), QStringLiteral("max_cote_comportement="), pp,
          QStringLiteral("comportement=7"), QStringLiteral("type_comportement=0"), d,
          QStringLiteral("max_cote_comportement=10")}},
    };
    for (const auto &c : cas) {
        Carte(c.modele);
        LignesAnciennes();
        // The stored values are the same in each case, so a difference in the output comes from
        // the model or the subject. Models 320 and 333 send the 7 of COTE_COMPORTEMENT as
        // behaviour, the others the B of COTE_3. Model 333 also sends 18, the value of COTE_AT, as
        // a maximum.
        Ligne(1, c.matiere,
              QStringLiteral("COTE = '14', COTE_3 = 'B', COTE_COMPORTEMENT = '7', COTE_AT = '18', REMARQUE1 = 'A & B'"),
              Dt("2024-11-10 10:00:00"));
        const QString chemin = m_dossier.filePath(QStringLiteral("envoi.xml"));
        int n = 0;
        {
            // The inner block destroys the writer before the file is opened again for reading.
            TFichierPlateforme f(chemin, QStringLiteral("points"));
            // The end of the window comes before its start in the arguments. The line of 10:00:00
            // lies between 09:59:59 and 10:00:01, while the others date from August, hence a count
            // of 1.
            n = EcritPointsClasse(*m_ecole, f, *m_eleve->Classe, {m_eleveId},
                                  TDateTime::FromDateTime(Dt("2024-11-10 10:00:01")),
                                  TDateTime::FromDateTime(Dt("2024-11-10 09:59:59")));
            f.Termine();
        }
        QFile lu(chemin);
        lu.open(QIODevice::ReadOnly);
        const QByteArray contenu = lu.readAll();
        ASSERT_EQ(n, 1) << c.modele;
        // The file names the subject, not the class subject: 5201 on the card is sent as 9201.
        const int matiere = c.matiere == kCotesMathsClasse ? kCotesMaths : kCotesFrancais;
        // The elements common to the models surround those of the case. The remark is expected
        // with its ampersand escaped, because NotesEnregistrement returns the raw text.
        const QStringList attendu =
            QStringList{QStringLiteral("id=0"), QStringLiteral("ideleve=%1").arg(m_eleveId),
                        QStringLiteral("idmatiere=%1").arg(matiere), QStringLiteral("periode=1"),
                        QStringLiteral("cote=14")} +
            c.elements +
            QStringList{QStringLiteral("remarques=A &amp; B"), QStringLiteral("date_cote=2024-11-10 10:00:00")};
        // The whole record is compared in order, since an element may come more than once: on
        // model 332 mathematics sends max_cote three times, and NotesElement would see only the
        // first.
        EXPECT_EQ(NotesTexte(NotesEnregistrement(contenu, 0)), NotesTexte(attendu)) << c.modele << " " << c.matiere;
        const auto [code, sortie] = NotesXmllint(QStringLiteral("points.xsd"), contenu);
        EXPECT_EQ(code, 0) << sortie.toStdString();
    }
}

// Sets the dates for the upload window: one grade of 20 September, one of 10 November at 10:00,
// and a last exchange at 10:20 that day. Going back half an hour reaches 09:50, which takes in the
// second grade and leaves out the first.
class CotesEchange : public CotesPlateforme
{
protected:
    void SetUp() override
    {
        CotesPlateforme::SetUp();
        LignesAnciennes();
        Ligne(1, kCotesMathsClasse, QStringLiteral("COTE = '13'"), Dt("2024-09-20 10:00:00"));
        Ligne(2, kCotesMathsClasse, QStringLiteral("COTE = '15'"), Dt("2024-11-10 10:00:00"));
        Param(QStringLiteral("SYNCH_PTS"), QStringLiteral("2024-11-10 10:20:00"));
        // The engine must read its parameters again to see the new SYNCH_PTS.
        m_moteur->RechargeParametres();
    }
    // The grades sent for the card's pupil, "period:grade".
    QStringList CotesEnvoyees() const
    {
        QStringList out;
        for (const auto &[nom, contenu] : Fichiers())
            for (int i = 0; i < NotesNombreDonnees(contenu); ++i)
                if (NotesElement(contenu, i, "ideleve") == QString::number(m_eleveId))
                    out << NotesElement(contenu, i, "periode") + QLatin1Char(':') + NotesElement(contenu, i, "cote");
        return out;
    }
};

TEST_F(CotesEchange, TheUploadWindowStartsAtTheYearOrHalfAnHourBeforeTheLastExchange)
{
    // The platform announces nothing to fetch, so what follows comes from the sending half alone.
    m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
    QStringList resultats;
    // Taken before the exchange, as the lower bound for the date that it stores.
    const TDateTime avant = m_moteur->HeureServeur();
    ASSERT_TRUE(SynchronisePoints(*m_moteur, *m_ecole, resultats, false));
    // The grade of 20 September lies before 09:50 on 10 November and is not sent.
    EXPECT_EQ(CotesEnvoyees(), QStringList{QStringLiteral("2:15")});
    // One compressed file per class with changes, then the exchange closed.
    for (const auto &r : m_plateforme->Televersements())
        EXPECT_TRUE(notesplateforme::NotesContenuEnvoye(r.Corps).first.endsWith("points.xml.gz"));
    for (const auto &[nom, contenu] : Fichiers())
        EXPECT_EQ(NotesXmllint(QStringLiteral("points.xsd"), contenu).first, 0);
    EXPECT_EQ(Demandes(QStringLiteral("setstatut")), QStringList{QStringLiteral("points ok")});
    // One upload request per file received, so none was sent twice.
    EXPECT_EQ(int(Demandes(QStringLiteral("upload")).size()), int(m_plateforme->Televersements().size()));
    EXPECT_TRUE(MessagesLog(1).contains(QStringLiteral("Pas de nouvelles cotes disponibles")));
    bool ok = false;
    // TDateTime counts in days, so 2.0 / 86400 is two seconds, allowed because the stored text may
    // have lost part of a second.
    EXPECT_GE(ParseParamDateTime(ValeurParam(QStringLiteral("SYNCH_PTS")).value_or(QString()), &ok).Value(),
              avant.Value() - 2.0 / 86400);

    // Without this, the grades sent by the first run would be counted again.
    m_plateforme->EffaceJournal();
    // With true the window starts at the school year instead of the last exchange. Both grades go
    // out, the second one again although the first run had moved the date on; the lines of 1
    // August still fall outside.
    ASSERT_TRUE(SynchronisePoints(*m_moteur, *m_ecole, resultats, true));
    EXPECT_EQ(CotesEnvoyees(), (QStringList{QStringLiteral("1:13"), QStringLiteral("2:15")}));
}

TEST_F(CotesEchange, NothingChangedSendsNoFileAndStillClosesTheExchange)
{
    m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
    // The last exchange is later than every line.
    Param(QStringLiteral("SYNCH_PTS"), QStringLiteral("2030-01-01 00:00:00"));
    m_moteur->RechargeParametres();
    QStringList resultats;
    // An empty window counts as success, not as a failure.
    ASSERT_TRUE(SynchronisePoints(*m_moteur, *m_ecole, resultats, false));
    EXPECT_TRUE(m_plateforme->Televersements().empty());
    EXPECT_TRUE(Demandes(QStringLiteral("upload")).isEmpty());
    EXPECT_EQ(Demandes(QStringLiteral("setstatut")), QStringList{QStringLiteral("points ok")});
    EXPECT_TRUE(MessagesLog(2).contains(QStringLiteral("Pas de cote envoyée")));
}

TEST_F(CotesEchange, TheDateMovesOnlyOnceThePlatformClosedTheExchange)
{
    m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
    // The grades are uploaded, but the closing request gets a status other than 200.
    m_plateforme->Repond(QStringLiteral("setstatut"), {200, Statut(605)});
    QStringList resultats;
    EXPECT_FALSE(SynchronisePoints(*m_moteur, *m_ecole, resultats, false));
    // The old date stays, so the next exchange starts from the same point and sends these grades
    // again.
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PTS")), QStringLiteral("2024-11-10 10:20:00"));
    EXPECT_TRUE(MessagesLog(2).last().startsWith(QStringLiteral("Erreur lors de la validation du fichier de points")));

    // A refused class upload stops before the closing.
    m_plateforme->Repond(QStringLiteral("setstatut"), {200, Statut(200)});
    m_plateforme->Repond(QStringLiteral("upload"), {200, Statut(605)});
    m_plateforme->EffaceJournal();
    EXPECT_FALSE(SynchronisePoints(*m_moteur, *m_ecole, resultats, false));
    // No closing request at all, unlike the exchange with nothing to send, which is still closed.
    EXPECT_TRUE(Demandes(QStringLiteral("setstatut")).isEmpty());
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_PTS")), QStringLiteral("2024-11-10 10:20:00"));
}

TEST_F(CotesEchange, ReceivedGradesAreCountedAndTheirAnomaliesLogged)
{
    // One good record dated 2030, newer than the line it meets, then two unknown pupils and an
    // unknown subject: three anomalies out of four.
    QFile recu(FichierPoints({Recu(m_eleveId, 3, kCotesMaths, "17", "2030-01-01 08:00:00"),
                              Recu(999998, 1, kCotesMaths, "10", "2024-11-12 08:00:00"),
                              Recu(999999, 1, kCotesMaths, "10", "2024-11-12 08:00:00"),
                              Recu(m_eleveId, 1, 7777, "10", "2024-11-12 08:00:00")}));
    recu.open(QIODevice::ReadOnly);
    m_plateforme->Fichier(QStringLiteral("points.xml"), recu.readAll());
    m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "4")});
    QStringList resultats;
    ASSERT_TRUE(SynchronisePoints(*m_moteur, *m_ecole, resultats, false));
    // Refused records have their result line too, so the size is 4 and not 1.
    EXPECT_EQ(resultats.size(), 4);
    const QStringList messages = MessagesLog(1);
    EXPECT_TRUE(messages.contains(QStringLiteral("4 enregistrements traités")));
    EXPECT_TRUE(messages.contains(QStringLiteral("Anomalies pendant l'intégration des points d'Lumeval vers Quio.3 "
                                                 "enregistrements en anomalies")))
        << messages.join(QLatin1Char('\n')).toStdString();
    // The grade taken in is a change of its own, sent with the others.
    EXPECT_TRUE(CotesEnvoyees().contains(QStringLiteral("3:17")));
}

TEST_F(CotesPlateforme, MissingCardsAreMadePupilByPupilAndAFailureIsLogged)
{
    // A second pupil in the card's grid, the year read again.
    Sql(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = :c, GRILLE_CODE = :g, SOUS_CLASSE = (SELECT MIN(SOUS_CLASSE) "
                       "FROM ETUDES WHERE ELEVE_ID = :m AND ANNEE_SCOLAIRE = 2024) WHERE ELEVE_ID = :e AND "
                       "ANNEE_SCOLAIRE = 2024"),
        {{QStringLiteral("c"), m_classe},
         {QStringLiteral("g"), m_grille},
         {QStringLiteral("m"), m_eleveId},
         {QStringLiteral("e"), AutreEleve()}});
    // Deletes the cards and makes just that of the first pupil, so the second pupil now lacks one
    // in a grid that has a definition.
    Carte(320);
    const int avant = FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE")).toInt();
    const int faits = CreeBulletinsManquants(*m_moteur, *m_ecole);
    EXPECT_GE(faits, 1);
    // The other pupils of the card's grid.
    EXPECT_EQ(faits, FirstValue(QStringLiteral("SELECT COUNT(DISTINCT ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 "
                                               "AND DATE_SORTIE IS NULL AND CLASSE_CODE = '%1' AND GRILLE_CODE = '%2'")
                                    .arg(m_classe, m_grille))
                             .toInt() -
                         1);
    // The count returned must match the rows really added.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE")).toInt(), avant + faits);
    // Every present pupil has a card now, or a row saying why not; the
    // grids without a model do not stop the others.
    const QStringList messages = MessagesLog(2);
    int sansCarte = 0;
    for (const int id : m_ecoleFixture.studentIds) {
        TEleve *e = m_ecole->GetEleveById(id);
        if (!e || e->FlgSortie)
            continue;
        if (FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(id)).toInt() > 0)
            continue;
        ++sansCarte;
        // Exactly one message per pupil, so a failure is neither lost nor logged twice.
        EXPECT_EQ(messages.filter(QStringLiteral("Bulletin de %1 non complété").arg(e->GetNomPrenom())).size(), 1)
            << id;
    }
    // Makes sure that the failing path was taken at least once; otherwise the loop would have
    // checked nothing.
    EXPECT_GT(sansCarte, 0);
    // Nothing else is logged under this module, in particular no row for a card that was made.
    EXPECT_EQ(messages.size(), sansCarte);
    // A second run has nothing left to make.
    EXPECT_EQ(CreeBulletinsManquants(*m_moteur, *m_ecole), 0);
}

TEST_F(CotesPlateforme, CommentsTheNewerSideWinsByDateAndTime)
{
    TBulletinElevePeriodes *periodes = m_carte->GetPeriodes();
    periodes->GetByNum(1)->SetCommentaireTitulaire(QStringLiteral("Ancien"));
    periodes->GetByNum(2)->SetCommentaireTitulaire(QStringLiteral("Ici"));
    periodes->Add(periodes->GetByNum(1));
    periodes->Add(periodes->GetByNum(2));
    periodes->Save();
    // The dates are set by SQL after Save, so the comparisons to the second do not depend on when
    // the test runs. Period 3 is dated before the last exchange to keep it out of the upload.
    for (const auto &[p, d] : {std::pair{1, "2024-11-10 10:00:00"}, {2, "2024-11-10 10:00:00"}, {3, "2024-08-01 00:00:00"}})
        Sql(QStringLiteral("UPDATE BULLETIN_ELEVE_PERIODE SET DATE_MODIF = :d WHERE BULLETINID = :b AND PERIODE_NUM = :p"),
            {{QStringLiteral("d"), Dt(d)}, {QStringLiteral("b"), m_carte->Id}, {QStringLiteral("p"), p}});
    Relit();
    Param(QStringLiteral("SYNCH_COMM"), QStringLiteral("2024-11-01 00:00:00"));
    // For period 1 the platform is an hour older than the 10:00:00 stored here, so the local text
    // stays. For period 2 it is one second newer and wins. The ampersand is encoded twice and has
    // to be decoded twice.
    m_plateforme->Fichier(
        QStringLiteral("commentaires.xml"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<commentaires record_count=\"2\">\n"
                       "<c ideleve=\"%1\" periode=\"1\" date=\"2024-11-10 09:00:00\" remarques=\"Plus ancien\"/>\n"
                       "<c ideleve=\"%1\" periode=\"2\" date=\"2024-11-10 10:00:01\" remarques=\"Très &amp;amp; bien\"/>\n"
                       "</commentaires>\n")
            .arg(m_eleveId)
            .toUtf8());
    const TDateTime avant = m_moteur->HeureServeur();
    QStringList resultats;
    ASSERT_TRUE(SynchroniseCommentaires(*m_moteur, *m_ecole, resultats));

    // The comment that lost by date is left out of the results.
    EXPECT_EQ(resultats, QStringList{QStringLiteral("Très & bien")});
    Relit();
    EXPECT_EQ(m_carte->GetPeriodes()->GetByNum(1)->GetCommentaireTitulaire(), QStringLiteral("Ancien"));
    EXPECT_EQ(m_carte->GetPeriodes()->GetByNum(2)->GetCommentaireTitulaire(), QStringLiteral("Très & bien"));
    // The line takes the platform's date, not the time of the exchange, so a later comparison
    // still tells which side is newer.
    EXPECT_EQ(m_carte->GetPeriodes()->GetByNum(2)->DATE_MODIF, TDateTime::FromDateTime(Dt("2024-11-10 10:00:01")));
    // The changed periods go back with their own dates.
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    const QByteArray f = fichiers[0].second;
    // Periods 1 and 2 are later than 1 November; the one just received is sent back as well.
    ASSERT_EQ(NotesNombreDonnees(f), 2);
    EXPECT_EQ(NotesEnregistrement(f, 0), (QStringList{QStringLiteral("ideleve=%1").arg(m_eleveId), QStringLiteral("periode=1"),
                                                 QStringLiteral("comportement="), QStringLiteral("remarques=Ancien"),
                                                 QStringLiteral("date_modif=2024-11-10 10:00:00")}));
    EXPECT_EQ(NotesXmllint(QStringLiteral("commentaires.xsd"), f).first, 0);
    EXPECT_EQ(Demandes(QStringLiteral("setstatut")), QStringList{QStringLiteral("commentaires ok")});
    // Receiving and sending log under separate modules, 14 and 15: one comment taken in, two sent
    // out.
    EXPECT_TRUE(MessagesLog(14).contains(QStringLiteral("1 enregistrement traité")));
    EXPECT_TRUE(MessagesLog(15).contains(QStringLiteral("2 commentaires envoyés")));
    bool ok = false;
    EXPECT_GE(ParseParamDateTime(ValeurParam(QStringLiteral("SYNCH_COMM")).value_or(QString()), &ok).Value(),
              avant.Value() - 2.0 / 86400);
}

TEST_F(CotesPlateforme, ACommentFileThatCannotBeWrittenFailsTheStepWithoutADate)
{
    Param(QStringLiteral("SYNCH_COMM"), QStringLiteral("2024-11-01 00:00:00"));
    // Nothing to receive, so the failure can come only from the sending half.
    m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
    // The file's name taken by a folder: no user, not even root, writes it.
    ASSERT_TRUE(QDir(m_moteur->GetDossierSynchro()).mkdir(QStringLiteral("commentaires.xml")));
    QStringList resultats;
    EXPECT_FALSE(SynchroniseCommentaires(*m_moteur, *m_ecole, resultats));
    // The exchange is still closed, but with nok in place of ok.
    EXPECT_EQ(Demandes(QStringLiteral("setstatut")), QStringList{QStringLiteral("commentaires nok")});
    // The date does not move, so the unsent comments stay within the next window.
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_COMM")), QStringLiteral("2024-11-01 00:00:00"));
    EXPECT_TRUE(MessagesLog(15).last().startsWith(QStringLiteral("Erreur lors de la création du fichier commentaire")));
}

TEST_F(CotesPlateforme, ModuleResultsCompletedUpToTheSubjectsModules)
{
    // SEUIL gives the number of modules to reach, here 3. Module 2 alone is inserted below, which
    // leaves a gap before it and one after.
    Sql(QStringLiteral("UPDATE MATIERES_CLASSES SET SEUIL = 3 WHERE MATIERESCLASSEID = %1").arg(kCotesMathsClasse));
    Sql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_MODUL (BULLETIN_ELEV_MAT_MODUL_ID, BULLETIN_ID, MATIERE_ID, "
                       "MODULE_NUM, POURCENTAGE) VALUES (900000, %1, %2, 2, '70')")
            .arg(m_carte->Id)
            .arg(kCotesMathsClasse));
    Relit();
    // The id is copied beforehand so that the queries below do not depend on m_carte after the
    // call.
    const int carte = m_carte->Id;
    ASSERT_TRUE(CreeResultatsModules(*m_moteur, *m_ecole, false));

    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT MODULE_NUM, POURCENTAGE FROM BULLETIN_ELEVE_MATIERE_MODUL WHERE BULLETIN_ID = "
                               ":b AND MATIERE_ID = :m ORDER BY MODULE_NUM"));
    q.ParamByName(QStringLiteral("b")).SetAsInteger(carte);
    q.ParamByName(QStringLiteral("m")).SetAsInteger(kCotesMathsClasse);
    q.Open();
    QStringList modules;
    for (; !q.Eof(); q.Next())
        modules << q.Fields(0).AsString() + QLatin1Char(':') + q.Fields(1).AsString();
    // The missing modules 1 and 3 are added without a percentage, and the 70 of module 2 is left
    // alone.
    EXPECT_EQ(modules, (QStringList{QStringLiteral("1:"), QStringLiteral("2:70"), QStringLiteral("3:")}));
    // A second run adds nothing.
    ASSERT_TRUE(CreeResultatsModules(*m_moteur, *m_ecole, false));
    // The count covers the whole card, so the first run added no module for another subject
    // either.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_MODUL WHERE BULLETIN_ID = %1")
                             .arg(carte))
                  .toInt(),
              3);
}

} // namespace
