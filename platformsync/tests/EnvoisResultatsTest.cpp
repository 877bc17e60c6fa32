// Year-end results and learning adjustments against the fake platform: the
// result types by level and teaching type, restrictions and authorised
// forms, certificates of the year, pupils without session left out, the
// second session without deferred subjects; the adjustments' two passes, and
// nothing asked of the platform while the module is off.

#include "platformsync/tests/EnvoisFixture.h"

#include "model/student/Class_Eleve.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/FichierPlateforme.h"
#include "reportcard/DecisionsFinAnnee.h"

namespace {


// Writes year-end decisions and learning adjustments straight into the database, runs
// EnvoieResultats or EnvoieAmenagements, and compares what the fake platform received with records
// spelled out byte for byte. Present picks the pupils by level and Decision stores their outcome,
// both working on the data that the inherited SetUp built. The SQL goes round the m_ecole already
// opened, so a test whose send depends on changed rows calls OuvreEcole first and takes its pupil
// pointers from the new school. Where earlier traffic could be counted by mistake, the platform's
// journal is emptied before the send.
class EnvoisResultats : public envoistest::EnvoisFixture
{
protected:
    // Pupils in every secondary year.
    int NombreEleves() const override { return 60; }
    // A present pupil of a class of that level, the rang-th one.
    int Present(int niveau, int rang = 0) const
    {
        // n goes up only for a pupil who meets every other condition, because && stops at the
        // first false one. With rang 1, the first match compares 0 with 1 and moves n to 1, and
        // the second match is returned.
        int n = 0;
        for (int id : m_ecoleFixture.studentIds)
            if (TEleve *e = m_ecole->GetEleveById(id); e && !e->FlgSortie && e->Classe && e->Classe->Niveau == niveau &&
                                                       e->Classe->TypeEnseignement != 10 && e->Classe->TypeEnseignement != 11 &&
                                                       n++ == rang)
                return id;
        // No pupil has the id 0 as far as callers are concerned: it means that too few pupils fit,
        // which is why the results test asserts its four ids before using them.
        return 0;
    }
    // Stores the outcome in the pupil's 2024 row of ETUDES, session going to RESULTAT. formes is a
    // set of bits: (1 << 1) | (1 << 3) is stored as 10. Being an UPDATE, it changes nothing for a
    // pupil without a row for that year.
    void Decision(int eleveId, int type, int session, int formes = 0)
    {
        ExecSql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = %1, RESULTAT = %2, FORME_SECTION_AUTORISE = %3 "
                               "WHERE ELEVE_ID = %4 AND ANNEE_SCOLAIRE = 2024")
                    .arg(type)
                    .arg(session)
                    .arg(formes)
                    .arg(eleveId));
    }
};

TEST(ResultatEnAttente, NoSessionOrNoDecisionIsPending)
{
    // One field at zero is enough to leave the result pending, whichever it is; the last two cases
    // have both set.
    const struct
    {
        int type, session;
        bool attente;
    } cas[] = {{0, 0, true}, {1, 0, true}, {0, 1, true}, {1, 1, false}, {15, 2, false}};
    for (const auto &c : cas) {
        tEtudeEleve e;
        e.TYPE_RESULTAT = c.type;
        e.RESULTAT = c.session;
        EXPECT_EQ(IsResultatEnAttente(e), c.attente) << c.type << " " << c.session;
    }
}

TEST_F(EnvoisResultats, ResultTypesRestrictionsAndCertificates)
{
    // The four levels differ, so the four pupils are distinct and sit in different classes.
    // Changing the teaching type of the first one's class therefore leaves the others' expected
    // results alone.
    const int sixiemeA = Present(6, 0), sixiemeB = Present(5, 0), autre = Present(2, 0), sansSession = Present(3, 0);
    ASSERT_TRUE(sixiemeA && sixiemeB && autre && sansSession);
    const struct
    {
        // The same stored decision, type 1, is sent as 101 or 201 for the level 6 pupil, depending
        // on the teaching type of the class: 1 and 4 give 101, 2 and 3 give 201.
        int typeEnseignement;
        const char *attendu;
    } cas[] = {{1, "101"}, {3, "201"}, {2, "201"}, {4, "101"}};
    Decision(sixiemeA, 1, 1);
    Decision(sixiemeB, 15, 2, (1 << 1) | (1 << 3));
    Decision(autre, 3, 1);
    Decision(sansSession, 1, 0);
    // Two of these four certificates must reach the file, as "4,12": 7003 belongs to 2023, and
    // 7002 is of the year but has a TYPE_RESULTAT of 4.
    ExecSql(QStringLiteral("INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, TYPE_CERTIFICAT, TYPE_RESULTAT) "
                           "VALUES (7001, %1, 2024, 4, 1), (7002, %1, 2024, 7, 4), (7003, %1, 2023, 9, 1), "
                           "(7004, %1, 2024, 12, 1)")
                .arg(sixiemeA));
    // The class code is copied out now because the loop destroys this TEcole when it opens the
    // school again.
    const QString classe6 = m_ecole->GetEleveById(sixiemeA)->CLASSE_CODE;
    for (const auto &c : cas) {
        ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = %1 WHERE CLASSE_CODE = '%2'").arg(c.typeEnseignement).arg(classe6));
        OuvreEcole();
        m_plateforme->EffaceJournal();
        // Looked up again in each pass, since the pupils of the previous TEcole went with it.
        const QList<TEleve *> eleves{m_ecole->GetEleveById(sixiemeA), m_ecole->GetEleveById(sixiemeB),
                                     m_ecole->GetEleveById(autre), m_ecole->GetEleveById(sansSession)};
        ASSERT_TRUE(EnvoieResultats(*m_moteur, *m_ecole, eleves)) << c.typeEnseignement;
        const auto fichiers = Fichiers();
        ASSERT_EQ(fichiers.size(), 1u);
        EXPECT_EQ(fichiers[0].first, QByteArray("resultats.xml"));
        const QByteArray &f = fichiers[0].second;
        const auto [code, dit] = envoistest::Xmllint("resultats.xsd", f);
        EXPECT_EQ(code, 0) << dit.toStdString();
        // Four pupils are passed and three come out: the one with decision 1 and session 0 is
        // still pending.
        ASSERT_EQ(envoistest::Enregistrements(f).size(), 3) << c.typeEnseignement;
        EXPECT_EQ(envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(sixiemeA) + "</ideleve>"),
                  "<data>\r\n<ideleve>" + QByteArray::number(sixiemeA) +
                      "</ideleve>\r\n<session>1</session>\r\n<type_resultat>" + c.attendu +
                      "</type_resultat>\r\n<type_exception>0</type_exception>\r\n<restriction></restriction>\r\n"
                      "<matiere_ajournee></matiere_ajournee>\r\n<certificat>4,12</certificat>\r\n</data>\r\n")
            << c.typeEnseignement;
    }
    // The journal still holds the last pass, in which only the level 6 class had its teaching type
    // changed.
    const QByteArray f = Fichiers().at(0).second;
    // The authorised forms of a restricted decision, and no deferred
    // subjects in the second session.
    const QByteArray restreint = envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(sixiemeB) + "</ideleve>");
    EXPECT_TRUE(restreint.contains("<type_resultat>15</type_resultat>\r\n"));
    // Having certificat follow restriction directly is what proves that matiere_ajournee is
    // absent; in the first session the element is written even when empty. The expected text goes
    // through the same conversion functions, so the check does not depend on the wording of the
    // forms.
    EXPECT_TRUE(restreint.contains(QByteArray("<restriction>" +
                                              TexteFichierPlateforme(TexteFormesSections((1 << 1) | (1 << 3))) +
                                              "</restriction>\r\n<certificat></certificat>")))
        << restreint.constData();
    // At level 2 the decision type is sent as stored, without the 101 or 201 form seen at level 6.
    EXPECT_TRUE(envoistest::Enregistrement(f, "<ideleve>" + QByteArray::number(autre) + "</ideleve>").contains("<type_resultat>3</type_resultat>"));
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("Résultats synchronisés"));
}

TEST_F(EnvoisResultats, AdjustmentsOffAskNothingOfThePlatform)
{
    synchrotest::Param(QStringLiteral("LMV_AMENAG"), QStringLiteral("0"));
    // An adjustment exists to be sent, so the silence checked below comes from the switch and not
    // from a lack of data.
    ExecSql(QStringLiteral("INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID, AMENAGEMENT_MATERIEL) "
                           "VALUES (601, %1, 'Ordinateur')")
                .arg(Present(2)));
    m_plateforme->EffaceJournal();
    EXPECT_TRUE(EnvoieAmenagements(*m_moteur, *m_ecole));
    EXPECT_TRUE(m_plateforme->Journal().empty());
}

TEST_F(EnvoisResultats, AdjustmentsInTwoPassesAndTheirDateStored)
{
    synchrotest::Param(QStringLiteral("LMV_AMENAG"), QStringLiteral("1"));
    // A known old date, so that the comparison at the end can show it was replaced.
    synchrotest::Param(QStringLiteral("SYNCH_AMEN"), QStringLiteral("2024-09-01 08:00:00"));
    const int avec = Present(2, 0), sans = Present(3, 0), autre = Present(4, 0);
    ExecSql(QStringLiteral("INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID, TYPE_INTEGRATION, "
                           "AMENAGEMENT_MATERIEL, AMENAGEMENT_ORGANISAT, AMENAGEMENT_PEDA) "
                           "VALUES (611, %1, 2, 'Ordinateur & casque', 'Temps <majoré>', 'Consignes lues')")
                .arg(avec));
    // A row with no adjustment filled in: it is sent with its two ids and statut 9, and nothing
    // between them.
    ExecSql(QStringLiteral("INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID) VALUES (612, %1)").arg(sans));
    OuvreEcole();
    ASSERT_TRUE(EnvoieAmenagements(*m_moteur, *m_ecole)) << m_refus.join(QLatin1Char('\n')).toStdString();
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(fichiers[0].first, QByteArray("amenagement.xml"));
    const QByteArray &f = fichiers[0].second;
    EXPECT_EQ(envoistest::Xmllint("amenagement.xsd", f).first, 0);
    // List equality also fixes the order, filled-in adjustments before empty ones. The text is
    // escaped for XML and written in Latin-1, where é is the single byte E9, and the
    // TYPE_INTEGRATION of 2 comes out as type_amenagement 1.
    EXPECT_EQ(envoistest::Enregistrements(f),
              (QList<QByteArray>{"<data>\r\n<id_amenagement>611</id_amenagement>\r\n<id_eleve>" + QByteArray::number(avec) +
                                     "</id_eleve>\r\n<type_amenagement>1</type_amenagement>\r\n"
                                     "<amenagement_materiel>Ordinateur &amp; casque</amenagement_materiel>\r\n"
                                     "<amenagement_organisationel>Temps &lt;major\xE9&gt;</amenagement_organisationel>\r\n"
                                     "<amenagement_pedagogique>Consignes lues</amenagement_pedagogique>\r\n"
                                     "<statut>1</statut>\r\n</data>\r\n",
                                 "<data>\r\n<id_amenagement>612</id_amenagement>\r\n<id_eleve>" + QByteArray::number(sans) +
                                     "</id_eleve>\r\n<statut>9</statut>\r\n</data>\r\n"}));
    // A pupil without a row in INFO_APPRENTISSAGE is not mentioned at all, unlike the one whose
    // row is empty.
    EXPECT_FALSE(f.contains(QByteArray("<id_eleve>" + QByteArray::number(autre) + "</id_eleve>")));
    EXPECT_NE(synchrotest::ValeurParam(QStringLiteral("SYNCH_AMEN")), QStringLiteral("2024-09-01 08:00:00"));
    EXPECT_EQ(synchrotest::LignesLog().front().Message, QStringLiteral("Historique des aménagements raisonnables synchronisés"));
    EXPECT_EQ(synchrotest::LignesLog().front().Module, 46);
}

} // namespace
