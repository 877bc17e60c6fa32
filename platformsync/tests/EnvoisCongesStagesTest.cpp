// Holidays and internships against the fake platform: one-day holidays,
// holidays of one level left out, broken-off internships, employers without
// representative, and lines the writer cannot follow skipped and logged.

#include "platformsync/tests/EnvoisFixture.h"

#include "platformsync/EnvoisCongesStages.h"
#include "platformsync/FichierPlateforme.h"

namespace {


// The tests insert their rows with ExecSql, call one sending function on m_moteur and m_ecole, and
// then read what the fake platform received and what went into the log. Rows that the school has
// to know about go in before OuvreEcole, and the sending comes after it. SeulFichier checks that
// exactly one file arrived, under the right name and valid against its schema, and hands its bytes
// on for the record comparisons. Present picks the pupils that the internship rows are tied to.
class EnvoisCongesStages : public envoistest::EnvoisFixture
{
protected:
    // The checks are EXPECT and not ASSERT because googletest's fatal assertions need a function
    // returning void, and this one returns the bytes.
    QByteArray SeulFichier(const char *nom, const char *xsd)
    {
        const auto fichiers = Fichiers();
        EXPECT_EQ(fichiers.size(), 1u);
        // EXPECT_EQ lets the run go on, so an empty list has to leave here before fichiers[0] is
        // read.
        if (fichiers.empty())
            return {};
        EXPECT_EQ(fichiers[0].first, QByteArray(nom));
        const auto [code, dit] = envoistest::Xmllint(xsd, fichiers[0].second);
        EXPECT_EQ(code, 0) << dit.toStdString();
        return fichiers[0].second;
    }
    // Returns the id of the pupil at zero-based rank rang among those not exited, or 0 when there
    // are too few.
    int Present(int rang) const
    {
        int n = 0;
        // The && chain stops early, so n only advances for a pupil who was found and has not left.
        // With the first id exited and the next two present, rank 1 gives the third id.
        for (int id : m_ecoleFixture.studentIds)
            if (TEleve *e = m_ecole->GetEleveById(id); e && !e->FlgSortie && n++ == rang)
                return id;
        return 0;
    }
};

// Three rows are stored and two are sent: row 803, with teaching type 2, must show up neither in
// the progress steps nor in the file.
TEST_F(EnvoisCongesStages, HolidaysOfEveryLevelWithOneDayOnesEndingTheSameDay)
{
    // The file's record list is compared whole, so holidays already in the table would break the
    // match.
    ExecSql(QStringLiteral("DELETE FROM CONGES"));
    ExecSql(QStringLiteral("INSERT INTO CONGES (CONGE_ID, DATE_DEBUT, DATE_FIN, LIBELLE, TYPE_ENSEIGNEMENT_CONCERNE) VALUES "
                           "(801, '2024-10-28 00:00:00', '2024-11-08 00:00:00', 'Automne & Toussaint', 0)"));
    // DATE_FIN is NULL here; the record must then repeat the start, 2024-11-11, as its end.
    ExecSql(QStringLiteral("INSERT INTO CONGES (CONGE_ID, DATE_DEBUT, DATE_FIN, LIBELLE, TYPE_ENSEIGNEMENT_CONCERNE) VALUES "
                           "(802, '2024-11-11 00:00:00', NULL, 'Armistice', 0)"));
    ExecSql(QStringLiteral("INSERT INTO CONGES (CONGE_ID, DATE_DEBUT, DATE_FIN, LIBELLE, TYPE_ENSEIGNEMENT_CONCERNE) VALUES "
                           "(803, '2024-12-02 00:00:00', NULL, 'Journée pédagogique du secondaire', 2)"));
    OuvreEcole();
    QStringList progression;
    // The two texts go into one arg(e, t) call, so a percent sign inside the first is not taken
    // for a place marker.
    m_moteur->OnProgression = [&](int p, int m, const QString &e, const QString &t) {
        progression << QStringLiteral("%1/%2 %3 | %4").arg(p).arg(m).arg(e, t);
    };
    ASSERT_TRUE(EnvoieConges(*m_moteur, *m_ecole));
    // The maximum stays 3, although only two holidays report a step. The closing step has an empty
    // first text, which leaves two spaces after 99/99.
    EXPECT_EQ(progression, (QStringList{QStringLiteral("1/3 Automne & Toussaint | Création de la liste des congés"),
                                        QStringLiteral("2/3 Armistice | Création de la liste des congés"),
                                        QStringLiteral("99/99  | Envoi de la liste des congés")}));
    const QByteArray f = SeulFichier("conges.xml", "conges.xsd");
    // Comparing full records also fixes their order, the CRLF line ends, the escaped ampersand and
    // the dates without their time.
    EXPECT_EQ(envoistest::Enregistrements(f),
              (QList<QByteArray>{"<data>\r\n<id_conge>801</id_conge>\r\n<libelle>Automne &amp; Toussaint</libelle>\r\n"
                                 "<date_debut>2024-10-28</date_debut>\r\n<date_fin>2024-11-08</date_fin>\r\n</data>\r\n",
                                 "<data>\r\n<id_conge>802</id_conge>\r\n<libelle>Armistice</libelle>\r\n"
                                 "<date_debut>2024-11-11</date_debut>\r\n<date_fin>2024-11-11</date_fin>\r\n</data>\r\n"}));
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("Congés synchronisés"));
    EXPECT_EQ(synchrotest::LignesLog().front().Module, 33);
}

// Of four internships, 91 and 92 reach the file while 93 and 94 are only logged, and EnvoieStages
// still returns true.
TEST_F(EnvoisCongesStages, InternshipsWithBreaksPeopleAndLinesThatCannotBeFollowed)
{
    // Different ranks give different pupils, so each internship's outcome can be traced to its own
    // row.
    const int a = Present(0), b = Present(1), c = Present(2);
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (71, 'Garage <Dupont> & fils')"));
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (72, 'Boulangerie')"));
    ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM, TELEPHONE) "
                           "VALUES (81, 71, 'Martin', 'Luc', '04/123')"));
    // The empty telephone of 82 must come out as an empty tel_tuteur element, not as a missing
    // one.
    ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM, TELEPHONE) "
                           "VALUES (82, 71, 'Claes', 'Ine', '')"));
    // Broken off, with representative and tutor.
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, DATE_FIN, "
                           "DATE_RUPTURE, REPRESENTANT_ID, TUTEUR_ID) VALUES (91, %1, 2024, 71, '2024-09-16 00:00:00', "
                           "'2025-06-30 00:00:00', '2025-01-10 00:00:00', 81, 82)")
                .arg(a));
    // Without representative nor tutor.
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, DATE_FIN) "
                           "VALUES (92, %1, 2024, 72, '2024-10-01 00:00:00', '2024-12-20 00:00:00')")
                .arg(b));
    // An employer the school no longer has: the pupil's list leaves it out.
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, DATE_FIN) "
                           "VALUES (93, %1, 2024, 79, '2024-10-01 00:00:00', NULL)")
                .arg(c));
    // A pupil the year does not hold.
    ExecSql(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM) VALUES (88888, 'Ailleurs', 'Zoé')"));
    // Employer 72 exists, so the pupil is the only reason for leaving this internship out.
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT, DATE_FIN) "
                           "VALUES (94, 88888, 2024, 72, '2024-10-01 00:00:00', '2024-12-20 00:00:00')"));
    OuvreEcole();
    ASSERT_TRUE(EnvoieStages(*m_moteur, *m_ecole)) << m_refus.join(QLatin1Char('\n')).toStdString();
    const QByteArray f = SeulFichier("stages.xml", "stages.xsd");
    ASSERT_EQ(envoistest::Enregistrements(f).size(), 2);
    // The labels go through TexteFichierPlateforme so that the expected bytes have the same form
    // as the text in the file.
    const QByteArray classeA = TexteFichierPlateforme(m_ecole->GetEleveById(a)->Classe->GetLibelle());
    const QByteArray classeB = TexteFichierPlateforme(m_ecole->GetEleveById(b)->Classe->GetLibelle());
    // The break replaces the planned end: DATE_FIN is 2025-06-30, yet date_fin carries 2025-01-10,
    // the same day as date_rupture.
    EXPECT_EQ(envoistest::Enregistrement(f, "<id>91</id>"),
              "<data>\r\n<id>91</id>\r\n<id_eleve>" + QByteArray::number(a) + "</id_eleve>\r\n<classe_eleve>" + classeA +
                  "</classe_eleve>\r\n<employeur>Garage &lt;Dupont&gt; &amp; fils</employeur>\r\n"
                  "<date_debut>2024-09-16</date_debut>\r\n<date_rupture>2025-01-10</date_rupture>\r\n"
                  "<date_fin>2025-01-10</date_fin>\r\n<nom_representant>Martin Luc</nom_representant>\r\n"
                  "<tel_representant>04/123</tel_representant>\r\n<nom_tuteur>Claes Ine</nom_tuteur>\r\n"
                  "<tel_tuteur></tel_tuteur>\r\n<statut>1</statut>\r\n</data>\r\n");
    // Without a break, date_rupture is 0000-00-00 and the planned end stays; the four elements for
    // the two people remain, empty.
    EXPECT_EQ(envoistest::Enregistrement(f, "<id>92</id>"),
              "<data>\r\n<id>92</id>\r\n<id_eleve>" + QByteArray::number(b) + "</id_eleve>\r\n<classe_eleve>" + classeB +
                  "</classe_eleve>\r\n<employeur>Boulangerie</employeur>\r\n"
                  "<date_debut>2024-10-01</date_debut>\r\n<date_rupture>0000-00-00</date_rupture>\r\n"
                  "<date_fin>2024-12-20</date_fin>\r\n<nom_representant></nom_representant>\r\n"
                  "<tel_representant></tel_representant>\r\n<nom_tuteur></nom_tuteur>\r\n"
                  "<tel_tuteur></tel_tuteur>\r\n<statut>1</statut>\r\n</data>\r\n");
    // The total of two, with one match for each number, shows that each skipped internship is
    // logged exactly once.
    QStringList raisons;
    for (const auto &l : synchrotest::LignesLog())
        if (l.Module == 37 && l.Statut == StatutSynchro::Quio)
            raisons << l.Message;
    EXPECT_EQ(raisons.size(), 2) << raisons.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(raisons.filter(QStringLiteral("Stage 93")).size(), 1);
    EXPECT_EQ(raisons.filter(QStringLiteral("Stage 94")).size(), 1);
}

// Having nothing to send is a success: the file still goes out, valid against the schema but
// without a record.
TEST_F(EnvoisCongesStages, NoInternshipSendsAnEmptyFile)
{
    ExecSql(QStringLiteral("DELETE FROM STAGE"));
    ASSERT_TRUE(EnvoieStages(*m_moteur, *m_ecole));
    EXPECT_TRUE(envoistest::Enregistrements(SeulFichier("stages.xml", "stages.xsd")).isEmpty());
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("Stages synchronisés"));
}

} // namespace
