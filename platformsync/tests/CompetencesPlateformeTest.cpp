// Competences, the pupils' evaluations and the company pathway sent to the
// platform: the rows since SYNCH_EVAL or never dated, the date the three
// evaluation steps share within one engine, the company-pathway results by
// day, the compulsory indicators without class, and the two company-pathway
// steps run from the pathway window's upload thread on its own connection.

#include "platformsync/tests/CotesPlateformeFixture.h"

#include "core/ParamValues.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "pedagogy/ThreadSynchro.h"
#include "platformsync/CompetencesPlateforme.h"

namespace {

using fakeplatform::Statut;
using notesplateforme::NotesElement;
using notesplateforme::NotesEnregistrement;
using notesplateforme::NotesNombreDonnees;
using notesplateforme::NotesXmllint;
using synchrotest::Param;
using synchrotest::ValeurParam;

// Fixture for the competence, evaluation and company-pathway uploads: it sets the two dates of
// last exchange, inserts rows straight into the tables, runs the export steps on the engine
// m_moteur and reads back what the fake platform received. The tests judge three traces of a run:
// the files uploaded, the messages logged, and the parameters SYNCH_EVAL and SYNCH_PVE. A row's
// modification date against those two parameters decides whether it is sent, so the dates given to
// the helpers below are the real inputs of each test.
class CompetencesPlateforme : public notesplateforme::NotesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: m_moteur and m_plateforme, used just below, are inherited
        // from it.
        NotesFixture::SetUp();
        Param(QStringLiteral("SYNCH_EVAL"), QStringLiteral("2024-10-01 12:00:00"));
        Param(QStringLiteral("SYNCH_PVE"), QStringLiteral("2024-10-10 15:00:00"));
        // The two dates have just been written to the parameters, so the engine has to reload them
        // before a step compares rows with them.
        m_moteur->RechargeParametres();
        m_plateforme->Repond(QStringLiteral("download"), {200, Statut(200, "0")});
    }
    // An empty QVariant for modif is bound as NULL, which is how a test makes a row that was never
    // dated. The study code 1G and OBSOLETE 0 are the same for each row.
    static void Competence(int id, int matiere, const char *numero, const QString &libelle, const QVariant &modif)
    {
        Sql(QStringLiteral("INSERT INTO COMPETENCE_MATIERE (COMPETENCE_MATIERE_ID, MATIERE_ID, CODE_ETUDE, NUMERO, "
                           "LIBELLE, OBSOLETE, DATE_MODIF) VALUES (:i, :m, '1G', :n, :l, 0, :d)"),
            {{QStringLiteral("i"), id},
             {QStringLiteral("m"), matiere},
             {QStringLiteral("n"), QString::fromLatin1(numero)},
             {QStringLiteral("l"), libelle},
             {QStringLiteral("d"), modif}});
    }
    // evaluation is the id of an EVALUATION_ELEVE row, not of an EVALUATION_MATIERE one. A NULL
    // resultat is allowed, and so is a NULL modif.
    static void ResultatCompetence(int id, int evaluation, int competence, const QVariant &resultat,
                                   const QVariant &modif)
    {
        Sql(QStringLiteral("INSERT INTO EVALUATION_ELEVE_COMPETENCE (EVALUATION_ELEVE_COMPETENCE_ID, "
                           "EVALUATION_ELEVE_ID, COMPETENCE_MATIERE_ID, RESULTAT, DATE_MODIF) VALUES (:i, :e, :c, :r, "
                           ":d)"),
            {{QStringLiteral("i"), id},
             {QStringLiteral("e"), evaluation},
             {QStringLiteral("c"), competence},
             {QStringLiteral("r"), resultat},
             {QStringLiteral("d"), modif}});
    }
    // points is text and may carry a decimal comma, as in 15,5. evaluationMatiere points to the
    // row that holds the subject, period, label and maximum, so EvaluationMatiere has to supply
    // that id for the exported record to be complete.
    static void Evaluation(int id, int eleve, int annee, const QString &points, int evaluationMatiere,
                           const QVariant &modif)
    {
        Sql(QStringLiteral("INSERT INTO EVALUATION_ELEVE (EVALUATION_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, POINTS, "
                           "EVALUATION_MATIERE_ID, DATE_MODIF) VALUES (:i, :e, :a, :p, :m, :d)"),
            {{QStringLiteral("i"), id},
             {QStringLiteral("e"), eleve},
             {QStringLiteral("a"), annee},
             {QStringLiteral("p"), points},
             {QStringLiteral("m"), evaluationMatiere},
             {QStringLiteral("d"), modif}});
    }
    static void EvaluationMatiere(int id, int annee)
    {
        // The label holds <, > and & on purpose, so that a file built from it is well formed only
        // if the export escapes them. Subject 71, period 2, number 3 and maximum 20 come back in
        // the record expected by the first test.
        Sql(QStringLiteral("INSERT INTO EVALUATION_MATIERE (EVALUATION_MATIERE_ID, ANNEE_SCOLAIRE, MATIERE_ID, "
                           "PERIODE_NUM, LIBELLE, DATE_EVALUATION, POINT_MAX, CLASSE_CODE, SOUS_CLASSE, "
                           "EVALUATION_NUM, TYPE_EVALUATION) VALUES (:i, :a, 71, 2, 'Interro <1> & co', :d, 20, "
                           "'1G', 'A', 3, 1)"),
            {{QStringLiteral("i"), id}, {QStringLiteral("a"), annee}, {QStringLiteral("d"), Dt("2024-11-04 08:30:00")}});
    }
    // The three steps of one engine, in their order.
    bool TroisEtapes(TFrmSynchronisationAutomatique &moteur)
    {
        // The order counts: the competences' step reads the time that the pupils' evaluations step
        // stores at the end. && stops at the first step that fails, so a later step never runs
        // after a refusal.
        return EnvoieCompetencesMatieres(moteur) && EnvoieEvaluationsCompetences(moteur) &&
               EnvoieEvaluationsEleves(moteur);
    }
    // Returns the content of the first upload with that name, or an empty array when no such file
    // was sent.
    QByteArray FichierNomme(const char *nom) const
    {
        for (const auto &[n, contenu] : Fichiers())
            if (n == QLatin1String(nom))
                return contenu;
        return {};
    }
    static TDateTime LitDate(const char *code)
    {
        bool ok = false;
        // A parameter that doesn't exist is parsed as an empty text, and ok stays local: callers
        // judge by the date alone.
        return ParseParamDateTime(ValeurParam(QString::fromLatin1(code)).value_or(QString()), &ok);
    }
};

// Each table gets rows on both sides of SYNCH_EVAL, 2024-10-01 12:00:00, and the files must hold
// just the newer or undated ones. The same run then checks the XML text, the schemas, the closings
// and the new date.
TEST_F(CompetencesPlateforme, RowsChangedSinceTheDateOrNeverDatedInTheirFiles)
{
    Competence(1, 71, "1.a", QStringLiteral("Lire & écrire"), {});
    // Dated exactly at SYNCH_EVAL, so it stays out: the comparison is strict. Competence 3, one
    // second later, goes.
    Competence(2, 71, "1.b", QStringLiteral("Déjà envoyée"), Dt("2024-10-01 12:00:00"));
    Competence(3, 72, "2", QStringLiteral("Compter"), Dt("2024-10-01 12:00:01"));
    ResultatCompetence(10, 200, 1, {}, {});
    ResultatCompetence(11, 200, 3, 2, Dt("2024-09-30 08:00:00"));
    // Goes although its evaluation 201 stays behind: results are chosen by their own date, not by
    // that of the evaluation they belong to.
    ResultatCompetence(12, 201, 3, 4, Dt("2024-10-02 08:00:00"));
    EvaluationMatiere(50, 2024);
    EvaluationMatiere(51, 2023);
    Evaluation(200, 1001, 2024, QStringLiteral("15,5"), 50, {});
    Evaluation(201, 1002, 2024, QStringLiteral("12"), 50, Dt("2024-09-01 08:00:00"));
    // Undated like evaluation 200, but of 2023: having no date doesn't bring in a row of another
    // school year. With 201 dated before SYNCH_EVAL, only 200 is left.
    Evaluation(202, 1001, 2023, QStringLiteral("9"), 51, {});

    const TDateTime avant = m_moteur->HeureServeur();
    ASSERT_TRUE(TroisEtapes(*m_moteur));

    const QByteArray competences = FichierNomme("competence_matiere.xml");
    ASSERT_EQ(NotesNombreDonnees(competences), 2);
    // The accented letter is expected as the single character E9. The literal is cut after it
    // because the c of "crire" is also a hexadecimal digit and would be read as part of the
    // escape.
    EXPECT_EQ(NotesEnregistrement(competences, 0),
              (QStringList{QStringLiteral("id_competence_matiere=1"), QStringLiteral("id_matiere=71"),
                           QStringLiteral("numero=1.a"), QStringLiteral("libelle=Lire &amp; \xE9") +
                                                              QStringLiteral("crire"),
                           QStringLiteral("statut=1")}));
    EXPECT_EQ(NotesElement(competences, 1, "id_competence_matiere"), QStringLiteral("3"));
    const QByteArray resultats = FichierNomme("evaluation_eleve_competence.xml");
    ASSERT_EQ(NotesNombreDonnees(resultats), 2);
    // Result 10 was inserted with a NULL RESULTAT and is written as 0.
    EXPECT_EQ(NotesEnregistrement(resultats, 0),
              (QStringList{QStringLiteral("id_evaluation_eleve_competence=10"), QStringLiteral("id_eleve_evaluation=200"),
                           QStringLiteral("id_matiere_competence=1"), QStringLiteral("resultat=0")}));
    const QByteArray evaluations = FichierNomme("evaluation_eleve.xml");
    ASSERT_EQ(NotesNombreDonnees(evaluations), 1);
    // The record joins two tables: pupil, year and cote come from EVALUATION_ELEVE, while period,
    // subject, number, label, date, type and maximum come from EVALUATION_MATIERE 50. The comma of
    // 15,5 is kept as typed.
    EXPECT_EQ(NotesEnregistrement(evaluations, 0),
              (QStringList{QStringLiteral("id_evaluation_eleve=200"), QStringLiteral("id_eleve=1001"),
                           QStringLiteral("annee_scolaire=2024"), QStringLiteral("periode=2"),
                           QStringLiteral("id_matiere=71"), QStringLiteral("num_evaluation=3"),
                           QStringLiteral("libelle=Interro &lt;1&gt; &amp; co"),
                           QStringLiteral("date_eval=2024-11-04 08:30:00"), QStringLiteral("type_eval=1"),
                           QStringLiteral("max_cote=20"), QStringLiteral("cote=15,5")}));
    // An exit code of 0 from xmllint means the file is valid against its schema; otherwise its
    // output is shown with the failure.
    for (const auto &[xsd, contenu] : {std::pair{"competence_matiere.xsd", competences},
                                       {"evaluation_eleve_competence.xsd", resultats},
                                       {"evaluation_eleve.xsd", evaluations}}) {
        const auto [code, sortie] = NotesXmllint(QString::fromLatin1(xsd), contenu);
        EXPECT_EQ(code, 0) << xsd << sortie.toStdString();
    }
    // The competences' step sends no closing; the chunked ones do.
    EXPECT_EQ(Demandes(QStringLiteral("setstatut")),
              (QStringList{QStringLiteral("evaluation_eleve_competence ok"), QStringLiteral("evaluation_eleve ok")}));
    EXPECT_TRUE(MessagesLog(26).contains(QStringLiteral("2 Compétences synchronisées")));
    // The date is the time read when the competences were written.
    const TDateTime stockee = LitDate("SYNCH_EVAL");
    // A TDateTime counts in days, so 2.0 / 86400 is two seconds. The margin is needed because the
    // parameter's text stops at whole seconds and can fall just before avant.
    EXPECT_GE(stockee.Value(), avant.Value() - 2.0 / 86400);
    EXPECT_LE(stockee.Value(), m_moteur->HeureServeur().Value());
}

// The time belongs to the engine that ran the competences' step, and reaches SYNCH_EVAL only when
// that same engine has its evaluations accepted. Storing it in any other case would move the limit
// past competences that were never sent.
TEST_F(CompetencesPlateforme, TheDateIsOnlyStoredByTheEngineThatWroteTheCompetences)
{
    EvaluationMatiere(50, 2024);
    Evaluation(200, 1001, 2024, QStringLiteral("15"), 50, {});

    // Another engine's evaluations alone leave the date as it is.
    ASSERT_TRUE(EnvoieCompetencesMatieres(*m_moteur));
    const TDateTime lue = HeureExportEvaluations(*m_moteur);
    EXPECT_FALSE(lue.IsZero());
    auto autre = NouveauMoteur();
    // This engine sends evaluation 200 with success but has read no time of its own, so it has
    // nothing to store.
    EXPECT_TRUE(EnvoieEvaluationsEleves(*autre));
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_EVAL")), QStringLiteral("2024-10-01 12:00:00"));

    // A refused file keeps it too.
    m_plateforme->Repond(QStringLiteral("upload"), {200, Statut(605)});
    EXPECT_FALSE(EnvoieEvaluationsEleves(*m_moteur));
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_EVAL")), QStringLiteral("2024-10-01 12:00:00"));

    // Accepted by the engine of the competences: its own time.
    m_plateforme->Repond(QStringLiteral("upload"), {200, Statut(200)});
    // The step runs again and the time is read again after it, so relue is the value the next call
    // has to store.
    ASSERT_TRUE(EnvoieCompetencesMatieres(*m_moteur));
    const TDateTime relue = HeureExportEvaluations(*m_moteur);
    ASSERT_TRUE(EnvoieEvaluationsEleves(*m_moteur));
    // Compared as text, since the stored form has no fraction of a second.
    EXPECT_EQ(ValeurParam(QStringLiteral("SYNCH_EVAL")), FormatParamDateTime(relue));
}

// SYNCH_PVE is 2024-10-10 15:00:00, but the selection starts at midnight of that day, and one of
// the three dates is enough to bring a result in. Results of pupils outside the year's classes are
// counted in the log instead of being sent.
TEST_F(CompetencesPlateforme, PathwayResultsFromTheDayOfTheLastExchangeOfPupilsOfTheYear)
{
    // Pupil 1002 gets two studies in the same year, 4P then 5P, to stand for a change of class.
    for (const auto &[etude, eleve, classe, grille] :
         {std::tuple{1, 1001, "4P", "G4"}, {2, 1002, "4P", "G4"}, {3, 1002, "5P", "G5"}})
        Sql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE) VALUES "
                           "(%1, %2, 2024, '%3', '%4')")
                .arg(etude)
                .arg(eleve)
                .arg(QLatin1String(classe), QLatin1String(grille)));
    // Day zero of TDateTime, the stored form of a date that was never set. The export writes it as
    // 0000-00-00 00:00:00.
    const QDateTime zero = Dt("1899-12-30 00:00:00");
    // Only the id, the pupil and the three dates vary; the year, the period, the indicator and the
    // results A, B and C are shared, so a row's dates and pupil alone decide its fate.
    const auto resultat = [&](int id, int eleve, const QDateTime &e, const QDateTime &s, const QDateTime &f) {
        Sql(QStringLiteral("INSERT INTO EVALUATION_PVE_ELEVE (EVALUATION_PVE_ELEVE_ID, ELEVE_ID, TYPE_ETUDE, "
                           "NUM_OPTION, ANNEE_SCOLAIRE, PERIODE, INDICATEUR_ID, RESULTAT_ELEVE, RESULTAT_ECOLE, "
                           "RESULTAT_ENTREPRISE, DATE_MODIF_ELEVE, DATE_MODIF_ECOLE, DATE_MODIF_ENTREPRISE) VALUES "
                           "(:i, :e, 'P', '1', 2024, 2, 77, 'A', 'B', 'C', :de, :ds, :df)"),
            {{QStringLiteral("i"), id},
             {QStringLiteral("e"), eleve},
             {QStringLiteral("de"), e},
             {QStringLiteral("ds"), s},
             {QStringLiteral("df"), f}});
    };
    // One second before the day of the last exchange, so it stays out.
    resultat(1, 1001, Dt("2024-10-09 23:59:59"), Dt("2024-10-09 10:00:00"), zero);
    // Goes although 08:00 is earlier than the 15:00 of SYNCH_PVE, because the day is the same.
    // Only the company's date is set.
    resultat(2, 1001, zero, zero, Dt("2024-10-10 08:00:00"));
    resultat(3, 1002, Dt("2024-10-12 08:00:00"), zero, zero);
    resultat(4, 1003, zero, Dt("2024-10-11 08:00:00"), zero); // not in the year's classes
    auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(), std::nullopt, false);

    const TDateTime avant = m_moteur->HeureServeur();
    ASSERT_TRUE(SynchroniseEvaluationsPVE(*m_moteur, *ecole));

    const QByteArray f = FichierNomme("evaluation_eleve_pve.xml");
    // Results 2 and 3. The two studies of pupil 1002 must not double the record, which a plain
    // join on ETUDES would do.
    ASSERT_EQ(NotesNombreDonnees(f), 2);
    EXPECT_EQ(NotesEnregistrement(f, 0),
              (QStringList{QStringLiteral("id_eleve=1001"), QStringLiteral("code_classe=4P"),
                           QStringLiteral("code_grille=G4"), QStringLiteral("niveau=4"),
                           QStringLiteral("annee_scolaire=2024"), QStringLiteral("periode=2"),
                           QStringLiteral("id_indicateur=77"), QStringLiteral("resultat_eleve=A"),
                           QStringLiteral("resultat_ecole=B"), QStringLiteral("resultat_entreprise=C"),
                           QStringLiteral("date_modif_eleve=0000-00-00 00:00:00"),
                           QStringLiteral("date_modif_ecole=0000-00-00 00:00:00"),
                           QStringLiteral("date_modif_entreprise=2024-10-10 08:00:00")}));
    // After a class change, the pupil's class of the end of the year.
    EXPECT_EQ(NotesElement(f, 1, "code_classe"), QStringLiteral("5P"));
    EXPECT_EQ(NotesXmllint(QStringLiteral("evaluation_eleve_pve.xsd"), f).first, 0);
    // The one result counted is number 4, of pupil 1003. Result 1, left out by its date, isn't
    // part of the count.
    EXPECT_EQ(MessagesLog(40).last(),
              QStringLiteral("Evaluation élève PVE synchronisés (1 résultat(s) d'élèves hors des classes de l'année "
                             "non envoyé(s))"));
    EXPECT_GE(LitDate("SYNCH_PVE").Value(), avant.Value() - 2.0 / 86400);
}

// Both steps work from a snapshot filled in memory, without any row inserted for them. The second
// grid line differs from the first by its false flag, and that is what empties its codes.
TEST_F(CompetencesPlateforme, CompulsoryIndicatorsWithoutAClassGoWithEmptyCodes)
{
    TInstantanePVE instantane;
    instantane.Indicateurs = {{11, 3, QStringLiteral("1"), QStringLiteral("Sécurité & hygiène"), false}};
    instantane.Grille = {{1, QStringLiteral("P"), QStringLiteral("1"), 5, 11, true, QStringLiteral("5P"),
                          QStringLiteral("G5")},
                         {2, QStringLiteral("T"), QStringLiteral("2"), 6, 11, false, QStringLiteral("6T"),
                          QStringLiteral("G6")}};
    ASSERT_TRUE(EnvoieIndicateurs(*m_moteur, instantane));
    ASSERT_TRUE(EnvoieEvaluationsOBG(*m_moteur, instantane));

    const QByteArray indicateurs = FichierNomme("indicateur.xml");
    EXPECT_EQ(NotesEnregistrement(indicateurs, 0),
              (QStringList{QStringLiteral("id_indicateur=11"), QStringLiteral("id_uaa_critere=3"),
                           QStringLiteral("libelle=S\xE9") + QStringLiteral("curit\xE9 &amp; hygi\xE8ne"),
                           QStringLiteral("statut=1")}));
    const QByteArray obg = FichierNomme("evaluation_pve_obg.xml");
    ASSERT_EQ(NotesNombreDonnees(obg), 2);
    EXPECT_EQ(NotesElement(obg, 0, "code_classe"), QStringLiteral("5P"));
    // The snapshot does hold 6T and G6 for this line, but they are left out of the file; the level
    // 6 is still sent.
    EXPECT_EQ(NotesElement(obg, 1, "code_classe"), QString());
    EXPECT_EQ(NotesElement(obg, 1, "code_grille"), QString());
    EXPECT_EQ(NotesElement(obg, 1, "niveau"), QStringLiteral("6"));
    EXPECT_EQ(NotesXmllint(QStringLiteral("indicateur.xsd"), indicateurs).first, 0);
    EXPECT_EQ(NotesXmllint(QStringLiteral("evaluation_pve_obg.xsd"), obg).first, 0);
    // The count in brackets is that of the lines sent with empty codes, here the second one.
    EXPECT_EQ(MessagesLog(39).last(), QStringLiteral("Evaluation OBG synchronisés (1 sans classe de l'année : codes "
                                                     "de classe et de grille vides)"));
}

// The job gets a copy of what it needs to log in, the profile and the user, rather than the test's
// connection: a Qt database connection may only be used in the thread that created it.
TEST_F(CompetencesPlateforme, PathwayWindowUploadRunsOnItsThreadAndConnection)
{
    // The thread builds its engine through this factory, so it has to be in place before start().
    InstallSynchronisationPlateforme([] { return std::make_unique<TFrmSynchronisationAutomatique>(); });
    Param(QStringLiteral("LMV_INDICA"), QStringLiteral("1"));
    TInstantanePVE instantane;
    instantane.Indicateurs = {{11, 3, QStringLiteral("1"), QStringLiteral("Hygiène"), false}};
    instantane.Grille = {{1, QStringLiteral("P"), QStringLiteral("1"), 5, 11, true, QStringLiteral("5P"),
                          QStringLiteral("G5")}};
    TThreadSynchro job({true, true, instantane, DataModule1->DBItm->Profile(), DataModule1->DBItm->LoginUser()});
    job.start();
    // Blocks until the thread has ended, so that Reussi and the rows can be read without a race,
    // and the factory isn't withdrawn while it is still in use.
    job.wait();
    InstallSynchronisationPlateforme(nullptr);

    EXPECT_TRUE(job.Reussi);
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 2u);
    // The indicators go first, then the compulsory evaluations that refer to them by id.
    EXPECT_EQ(fichiers[0].first, QStringLiteral("indicateur.xml"));
    EXPECT_EQ(fichiers[1].first, QStringLiteral("evaluation_pve_obg.xml"));
    // Set to 1 above, the parameter is back to 0 once the upload has succeeded.
    EXPECT_EQ(ValeurParam(QStringLiteral("LMV_INDICA")), QStringLiteral("0"));
    // Its rows were written through the thread's own connection, committed.
    EXPECT_EQ(MessagesLog(38), QStringList{QStringLiteral("Indicateurs synchronisés")});
    // No bracketed count this time, since the only grid line has its class.
    EXPECT_EQ(MessagesLog(39), QStringList{QStringLiteral("Evaluation OBG synchronisés")});
    EXPECT_TRUE(m_refus.isEmpty());
}

// The platform answers with 2023 while the data here are of 2024. The step has to fail before it
// opens an exchange, which is why no startsynchro request may be seen.
TEST_F(CompetencesPlateforme, APlatformInAnotherYearRefusesTheThreadSteps)
{
    m_plateforme->Annee(2023);
    TInstantanePVE instantane;
    // This overload takes the connection instead of an engine, as the thread's steps do.
    EXPECT_FALSE(EnvoieIndicateurs(instantane, *DataModule1->DBItm));
    EXPECT_TRUE(Demandes(QStringLiteral("startsynchro")).isEmpty());
}

} // namespace
